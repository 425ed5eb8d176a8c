#!/bin/sh
# Loads a small demo archive into a scratch database of the test server and
# checks that every generated row arrived with its texts intact, that the
# calls run up to today with unanswered ones among them, and that the
# recordings are A-law speech with the recorder's header.
set -eu
scripts=$1
dir=$2
port=$(cat "$dir/port")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sql() { mariadb --no-defaults -h127.0.0.1 -P"$port" -uvorlan -pvorlan -N -B "$@"; }
sql -e "DROP DATABASE IF EXISTS vorlan_demo; CREATE DATABASE vorlan_demo CHARACTER SET latin1;"
cat "$scripts/schema.sql" "$scripts/schema-busy-registro.sql" | sql vorlan_demo
"$scripts/demo-data.sh" 300 "$work/files.txt" 2 | sql vorlan_demo
join="FROM integra JOIN registro ON integra.id_reg=registro.id"
rows=$(sql vorlan_demo -e "SELECT COUNT(*) $join")
busy=$(sql vorlan_demo -e "SELECT COUNT(*) FROM registro WHERE busy NOT IN ('NÃO','SIM')")
unanswered=$(sql vorlan_demo -e "SELECT COUNT(*) $join WHERE registro.path = 'Não Atendida'")
last=$(sql vorlan_demo -e "SELECT MAX(data_ini) FROM registro")
future=$(sql vorlan_demo -e "SELECT COUNT(*) FROM registro WHERE data_ini > CURDATE()")
files=$(wc -l <"$work/files.txt")
perl "$scripts/make-waves.pl" "$work" 2
header=$(od -An -tx1 -j8 -N32 "$work/voice000.wav" | tr -d ' \n')
size=$(stat -c %s "$work/voice000.wav")
# Speech, not a tone or silence: many distinct A-law codes.
codes=$(od -An -v -tu1 -j44 "$work/voice000.wav" | tr -s ' ' '\n' | sort -u | wc -l)
sql -e "DROP DATABASE vorlan_demo;"
echo "rows=$rows busy-other=$busy unanswered=$unanswered last=$last future=$future files=$files size=$size codes=$codes"
[ "$rows" = 300 ] && [ "$busy" = 0 ] && [ "$files" -gt 100 ] && [ "$unanswered" -gt 5 ] || exit 1
[ "$last" = "$(date +%Y-%m-%d)" ] && [ "$future" = 0 ] || { echo "the calls do not run up to today"; exit 1; }
# WAVE fmt of 16 bytes: A-law (6), mono, 8000 Hz, 8000 bytes/s, align 1, 8 bits, then data.
[ "$header" = "57415645666d74201000000006000100401f0000401f00000100080064617461" ] || { echo "header $header"; exit 1; }
[ "$size" -gt 40000 ] && [ "$codes" -gt 100 ] || exit 1
