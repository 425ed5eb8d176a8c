#!/bin/sh
# A private server whose start-up runs out of time is stopped again, by the
# process id server.sh started: nothing is left running on its data folder.
# A timeout of 0 s gives up at the first check that finds no answer.
set -eu
scripts=$1
work=$(mktemp -d)
trap '"$scripts/server.sh" stop "$work" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
here=$scripts
. "$scripts/fixture-lib.sh"
port=$(free_port 33261)
left() {
    for c in /proc/[0-9]*/cmdline; do
        { tr '\0' ' ' <"$c"; } 2>/dev/null | grep -q -- "--datadir=$work/data" && echo "${c%/cmdline}"
    done
    return 0
}
if VORLAN_MARIADB_START_TIMEOUT=0 "$scripts/server.sh" start "$work" "$port" 2>"$work/said"; then
    echo "start succeeded although it had no time"
    exit 1
fi
cat "$work/said"
grep -q "was stopped" "$work/said" || { echo "no word of the stop"; exit 1; }
running=$(left)
[ -z "$running" ] || { echo "still running: $running"; exit 1; }
[ ! -f "$work/port" ] || { echo "a port was written"; exit 1; }
# The same folder then starts normally.
"$scripts/server.sh" start "$work" "$port"
"$scripts/server.sh" stop "$work"
[ -z "$(left)" ] || { echo "the stop left a server"; exit 1; }
echo "ok"
