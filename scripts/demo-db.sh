#!/bin/sh
# A private MariaDB server with a demo archive for trying the client:
# 127.0.0.1:3307, user vorlan, password vorlan, database vorlan, and A-law
# recordings under DEMO_DIR/recordings. Running it again does nothing
# unless the number of calls changed.
# VORLAN_DEMO_RECORDINGS sets the number of calls (default 3000; 1000000
# makes the archive of a busy call centre's two years, whose rows share
# 3000 recording files).
#   demo-db.sh start DEMO_DIR   prints the value for PathGravacoes
#   demo-db.sh stop DEMO_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cmd=${1:-}
demo=${2:-}
[ -n "$cmd" ] && [ -n "$demo" ] || { echo "usage: $0 start|stop DEMO_DIR" >&2; exit 2; }
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
port=3307
count=${VORLAN_DEMO_RECORDINGS:-3000}

if [ "$cmd" = stop ]; then
    "$here/mariadb/server.sh" stop "$demo/db" >/dev/null
    exit 0
fi
[ "$cmd" = start ] || { echo "unknown command $cmd" >&2; exit 2; }

# The demo-loaded mark holds what was loaded: another count (or a demo of an
# older version) loads again.
loaded="$count calls, voices 1"
"$here/mariadb/server.sh" start "$demo/db" "$port" registro >&2
if [ "$(cat "$demo/db/demo-loaded" 2>/dev/null)" != "$loaded" ]; then
    echo "loading $count demo calls (first start only)" >&2
    rec="$demo/recordings"
    mkdir -p "$rec/.voices"
    [ -f "$rec/.voices/voice023.wav" ] || perl "$here/mariadb/make-waves.pl" "$rec/.voices" 24
    "$here/mariadb/demo-data.sh" "$count" "$demo/db/files.txt" 24 >"$demo/db/demo.sql"
    sql() { mariadb --no-defaults --protocol=socket --socket="$demo/db/mysqld.sock" -u"$(id -un)" vorlan "$@"; }
    sql -e "TRUNCATE TABLE integra; TRUNCATE TABLE registro;"
    sql <"$demo/db/demo.sql"
    # The recordings share a few spoken exchanges through hard links.
    perl -MFile::Path=make_path -MFile::Basename=dirname -e '
        my ($rec, $list) = @ARGV;
        open(my $in, "<", $list) or die "$!\n";
        while (<$in>) {
            my ($file, $voice) = split;
            make_path(dirname("$rec/$file"));
            unlink "$rec/$file";
            link(sprintf("%s/.voices/voice%03d.wav", $rec, $voice), "$rec/$file") or die "$file: $!\n";
        }' "$rec" "$demo/db/files.txt"
    rm -f "$demo/db/demo.sql"
    echo "$loaded" >"$demo/db/demo-loaded"
fi
echo "$demo/recordings"
