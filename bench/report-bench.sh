#!/bin/sh
# Reports benchmark: a private MariaDB in a temp dir with a generated archive
# of N calls (default 1,000,000; up to 10,000,000 takes many minutes), then,
# without and with the recommended indexes:
# - the report of the whole archive and of one month, by the page through
#   the database worker (bench_reports) and by the mariadb client running
#   the same statements one after the other;
# - every search kind by the mariadb client (bench_archive sql).
#   bench/report-bench.sh BUILD_DIR [CALLS]
# RUNS the turns of each (default 3; compare the best), POOL the server's
# InnoDB buffer pool (default 1G), PASSES "without with" (the indexes) and
# PARTS "report kinds" pick what runs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:?usage: $0 BUILD_DIR [CALLS]}
n=${2:-1000000}
runs=${RUNS:-3}
reports="$build/bench/bench_reports"
archive="$build/bench/bench_archive"
for b in "$reports" "$archive"; do
    [ -x "$b" ] || { echo "configure $build with -DVORLAN_BUILD_BENCHMARKS=ON and build bench_reports and bench_archive first" >&2; exit 2; }
done
export QT_QPA_PLATFORM=offscreen

tmp=$(mktemp -d /tmp/report-bench.XXXXXX)
export XDG_RUNTIME_DIR="$tmp"
trap '"$root/scripts/mariadb/server.sh" stop "$tmp/db" >/dev/null 2>&1; rm -rf "$tmp"' EXIT INT TERM
port=34161
while ss -ltn 2>/dev/null | awk '{print $4}' | grep -q "[:.]$port\$"; do
    port=$((port + 1))
done
VORLAN_MARIADB_POOL=${POOL:-1G} "$root/scripts/mariadb/server.sh" start "$tmp/db" "$port" registro >/dev/null
sock="$tmp/db/mysqld.sock"
admin() { mariadb --no-defaults --protocol=socket --socket="$sock" -u"$(id -un)" vorlan "$@"; }

# Server-side generation: 1000 calls a day from 2015-01-01 over the day's
# hours, forty extensions, one call in twelve unanswered, one duration in
# fifty missing and one in a hundred unreadable.
t0=$(date +%s.%N)
admin -e "SET GLOBAL innodb_log_file_size = 1024 * 1024 * 1024" 2>/dev/null || true
admin >/dev/null <<SQL
SET NAMES utf8mb4;
SET unique_checks = 0;
INSERT INTO registro (id, data_ini, hora_ini, path, obs, sentido, busy)
SELECT seq, DATE('2015-01-01') + INTERVAL (seq DIV 1000) DAY,
       SEC_TO_TIME(25200 + (seq * 7919) % 43200),
       IF(seq % 12 = 0, 'Não Atendida', CONCAT('D:\\\\Gravacoes\\\\', seq, '.wav')),
       IF(seq % 10 = 0, CONCAT('Cliente pediu retorno ', seq), NULL),
       IF(seq % 2 = 0, 'Entrada', 'Saída'), 'NÃO'
FROM seq_1_to_$n;
INSERT INTO integra (id_reg, ramal, duracao, numero, bilhete)
SELECT seq, CONCAT('20', LPAD(seq % 40, 2, '0')),
       CASE WHEN seq % 50 = 0 THEN NULL WHEN seq % 100 = 1 THEN 'x'
            ELSE TIME_FORMAT(SEC_TO_TIME((seq * 31) % 1500), '%H:%i:%s') END,
       CONCAT('1198', LPAD(seq % 1000000, 7, '0')), CONCAT('B', seq)
FROM seq_1_to_$n;
-- The recorder's tables as they come: no index beyond the keys.
ALTER TABLE integra DROP INDEX id_reg, DROP INDEX ramal;
ALTER TABLE registro DROP INDEX data_ini;
ANALYZE TABLE registro, integra;
SQL
t1=$(date +%s.%N)
echo "generated $n calls in $(echo "$t1 - $t0" | bc) s"
last=$(admin -N -e "SELECT MAX(data_ini) FROM registro")
month_from=$(admin -N -e "SELECT DATE_FORMAT('$last' - INTERVAL 1 MONTH, '%Y-%m-01')")
month_to=$(admin -N -e "SELECT LAST_DAY('$month_from')")

# The same statements by the mariadb client, one after the other.
client() {
    "$reports" sql "$1" "$2" 2>/dev/null >"$tmp/report.sql"
    s=$(date +%s.%N)
    mariadb --no-defaults -h127.0.0.1 -P"$port" -uvorlan -pvorlan vorlan <"$tmp/report.sql" >/dev/null
    echo "client_total=$(echo "$(date +%s.%N) - $s" | bc) s"
}
page() {
    "$reports" report "$port" "$1" "$2" 1 2>&1 | grep -v QStandardPaths
}
report() {
    echo "== report $1..$2 =="
    for _ in $(seq "$runs"); do
        client "$1" "$2"
        page "$1" "$2"
    done
}
kinds() {
    # Every search kind by the client (ramal 2003, one month, a telephone and
    # a comment), to /dev/null.
    for k in 0 1 2 3 4 5 6 7 8 9; do
        case $k in
        1 | 3 | 4) v=2003 ;;
        5 | 6) v=4567 ;;
        8) v="retorno 12345" ;;
        *) v="" ;;
        esac
        # Kinds 2 and 3 take the hours 08:00 to 12:59.
        "$archive" sql "$k" "$v" "$month_from" "$month_to" 2>/dev/null \
            | sed "s/:pHoraIni/'08:00:00'/; s/:pHoraFin/'12:59:59'/" >"$tmp/kind.sql"
        best=""
        for _ in $(seq "$runs"); do
            s=$(date +%s.%N)
            mariadb --no-defaults -h127.0.0.1 -P"$port" -uvorlan -pvorlan vorlan <"$tmp/kind.sql" >/dev/null \
                || echo "kind $k failed"
            t=$(echo "$(date +%s.%N) - $s" | bc)
            if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
        done
        echo "kind $k: best $best s"
    done
}

for pass in ${PASSES:-without with}; do
    if [ $pass = with ]; then
        s=$(date +%s.%N)
        admin <"$root/scripts/mariadb/indices-recomendados.sql"
        echo "indexes created in $(echo "$(date +%s.%N) - $s" | bc) s"
        admin -e "ANALYZE TABLE registro, integra" >/dev/null
    fi
    echo "===== $pass the recommended indexes ====="
    case " ${PARTS:-report kinds} " in *" report "*)
        report 2015-01-01 "$last"
        report "$month_from" "$month_to" ;;
    esac
    case " ${PARTS:-report kinds} " in *" kinds "*) kinds ;; esac
done
