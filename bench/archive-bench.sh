#!/bin/sh
# Archive benchmark: a private MariaDB in a temp dir with a generated archive
# of N recordings (default 1,000,000), then the grid, export and repair
# timings of bench_archive beside the mariadb client running the same
# statement to /dev/null (buffering, and streaming with --quick).
#   bench/archive-bench.sh BUILD_DIR [RECORDINGS]
# RECORDINGS up to 10,000,000 (generation takes minutes). PARTS picks the
# measurements (default "all kinds export repair"; "all" is Todas Gravações),
# RUNS the turns of client and grid (default 3), POOL the server's InnoDB
# buffer pool (default 1G: the machine is shared).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:?usage: $0 BUILD_DIR [RECORDINGS]}
n=${2:-1000000}
bench="$build/bench/bench_archive"
[ -x "$bench" ] || { echo "configure $build with -DVORLAN_BUILD_BENCHMARKS=ON and build the bench_archive target first" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen

tmp=$(mktemp -d /tmp/archive-bench.XXXXXX)
export XDG_RUNTIME_DIR="$tmp"
trap '"$root/scripts/mariadb/server.sh" stop "$tmp/db" >/dev/null 2>&1; rm -rf "$tmp"' EXIT INT TERM
port=34061
while ss -ltn 2>/dev/null | awk '{print $4}' | grep -q "[:.]$port\$"; do
    port=$((port + 1))
done
VORLAN_MARIADB_POOL=${POOL:-1G} "$root/scripts/mariadb/server.sh" start "$tmp/db" "$port" registro >/dev/null
sock="$tmp/db/mysqld.sock"
admin() { mariadb --no-defaults --protocol=socket --socket="$sock" -u"$(id -un)" vorlan "$@"; }

# Server-side generation from the Sequence engine: 1000 recordings a day
# from 2015-01-01, ten extensions 1000..1009, a comment on every tenth.
t0=$(date +%s.%N)
# A larger redo log (dynamic since MariaDB 10.9) spares the bulk insert the
# checkpoints of the fixture's 16 MB one.
admin -e "SET GLOBAL innodb_log_file_size = 1024 * 1024 * 1024" 2>/dev/null || true
admin >/dev/null <<SQL
SET NAMES utf8mb4;
SET unique_checks = 0;
ALTER TABLE registro DISABLE KEYS;
ALTER TABLE integra DISABLE KEYS;
INSERT INTO registro (id, data_ini, hora_ini, path, obs, sentido, busy)
SELECT seq, DATE('2015-01-01') + INTERVAL (seq DIV 1000) DAY,
       SEC_TO_TIME(28800 + (seq * 37) % 36000),
       CONCAT('C:\\\\Gravacoes\\\\', 2015 + (seq DIV 365000), '\\\\', seq, '.wav'),
       IF(seq % 10 = 0, CONCAT('Cliente pediu retorno ', seq), NULL),
       IF(seq % 2 = 0, 'Entrada', 'Saída'), 'NÃO'
FROM seq_1_to_$n;
INSERT INTO integra (id_reg, ramal, duracao, numero, bilhete)
SELECT seq, CONCAT('100', seq % 10), TIME_FORMAT(SEC_TO_TIME(seq % 600), '%H:%i:%s'),
       CONCAT('1198', LPAD(seq % 1000000, 7, '0')), CONCAT('B', seq)
FROM seq_1_to_$n;
ALTER TABLE registro ENABLE KEYS;
ALTER TABLE integra ENABLE KEYS;
ANALYZE TABLE registro, integra;
SQL

t1=$(date +%s.%N)
echo "generated $n recordings in $(echo "$t1 - $t0" | bc) s"

# Runs the statement of KIND through the mariadb client to /dev/null, twice:
# - buffering (the client's default: the whole result is read into memory
#   before the first row is printed): the peer for memory, since the grid
#   also holds every row of the list, which a streaming client never does;
# - streaming (--quick, each row printed as it arrives): the fair peer for
#   time, since the grid also shows rows as they arrive.
# Wall time and peak resident size of each.
client() {
    "$bench" sql "$@" >"$tmp/stmt.sql"
    /usr/bin/time -f "client_total=%e s client_peak_rss=%M KB client_cpu=%U+%S s" \
        mariadb --no-defaults -h127.0.0.1 -P"$port" -uvorlan -pvorlan vorlan \
        <"$tmp/stmt.sql" >/dev/null 2>"$tmp/time.txt"
    cat "$tmp/time.txt"
    /usr/bin/time -f "client_quick_total=%e s client_quick_peak_rss=%M KB client_quick_cpu=%U+%S s" \
        mariadb --no-defaults --quick -h127.0.0.1 -P"$port" -uvorlan -pvorlan vorlan \
        <"$tmp/stmt.sql" >/dev/null 2>"$tmp/time.txt"
    cat "$tmp/time.txt"
    # First row: the client streaming (--quick) until its first byte.
    s=$(date +%s.%N)
    mariadb --no-defaults --quick -h127.0.0.1 -P"$port" -uvorlan -pvorlan vorlan \
        <"$tmp/stmt.sql" 2>/dev/null | head -c 1 >/dev/null
    echo "client_first_row=$(echo "$(date +%s.%N) - $s" | bc) s"
}

# The grid, with its process's CPU time beside the client's.
grid() {
    /usr/bin/time -f "grid_cpu=%U+%S s" "$bench" search "$port" "$@" 2>&1 | grep -v QStandardPaths
}

# Client and grid take turns, RUNS times each (default 3), so that load from
# elsewhere on the machine falls on both alike; compare the best of each.
runs=${RUNS:-3}
parts=${PARTS:-all kinds stall export repair}
has() { case " $parts " in *" $1 "*) return 0 ;; esac; return 1; }
# One search by the client, then by the grid, RUNS times.
both() {
    for _ in $(seq "$runs"); do
        client "$@"
        grid "$@"
    done
}
last=$(admin -N -e "SELECT MAX(data_ini) FROM registro")
if has all; then
    echo "== plan of Todas Gravações =="
    "$bench" sql 7 "" 2015-01-01 "$last" | sed 's/^/EXPLAIN /' | admin -t
    echo "== Todas Gravações (kind 7), $n rows (goals: first screen < 1 s, total <= 1.2x client --quick, peak RSS <= 0.6x buffering client) =="
    both 7 "" 2015-01-01 "$last"
fi
if has kinds; then
    echo "== Por Data Ramal (kind 1), ramal 1003, 2016-01-01 (goal: < 100 ms) =="
    both 1 1003 2016-01-01 2016-01-01
    echo "== Por Data Ramal (kind 1), ramal 1003, 2016-01-01..2016-03-31 =="
    both 1 1003 2016-01-01 2016-03-31
    # A text contained anywhere: the server reads every row (goal: <= 1.1x client).
    echo "== Por Telefone (kind 5), '%4567%' =="
    both 5 4567 2015-01-01 "$last"
    echo "== Por Comentário (kind 8), '%retorno 12345%' =="
    both 8 "retorno 12345" 2015-01-01 "$last"
fi
if has stall; then
    # The window's event loop while each of the ten searches runs (a 5 ms
    # timer's longest lateness), with the first screen and the total; then
    # the comment update with its refresh.
    echo "== Longest event-loop stall per search kind (goal: < 50 ms) =="
    for search in "0||2015-01-01|$last" "1|1003|2016-01-01|2016-03-31" "2||2016-01-01|2016-01-31" \
        "3|1003|2016-01-01|2016-03-31" "4|1003|2015-01-01|$last" "5|4567|2015-01-01|$last" \
        "6|4567|2016-01-01|2016-12-31" "7||2015-01-01|$last" "8|retorno 12345|2015-01-01|$last" \
        "9||2015-01-01|$last"; do
        IFS='|' read -r kind value from to <<EOF2
$search
EOF2
        echo "-- kind $kind"
        "$bench" search "$port" "$kind" "$value" "$from" "$to" 2>&1 \
            | grep -E '^(rows|first_rows|total|longest_loop_stall|most_running|peak_rss|failed)'
    done
    echo "-- comment update and refresh"
    "$bench" comment "$port" 2>&1 | grep -v QStandardPaths
fi
if has export; then
    # 100 recordings a day for each extension: 1,000 days give 100,000 rows.
    echo "== Export (kind 1, ramal 1005, 2015-01-01..2017-09-26) =="
    "$bench" export "$port" 1005 2015-01-01 2017-09-26 "$tmp/export.txt"
fi
if has repair; then
    echo "== Repair of a 50 MB file =="
    "$bench" repair "$tmp" 50
fi
