#!/bin/sh
# The tests' private server: picks a free port, loads the schema and the seed
# into three databases (busy in registro, in integra, none) and writes the
# port to DIR/port.
#   test-fixture.sh start DIR | stop DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fixture-lib.sh"
dir=$2
fixture_begin "$1" "$dir"
"$here/server.sh" start "$dir" "$(free_port 33061)" registro
load() { fixture_client "$dir" "$@"; }
load -e "CREATE DATABASE vorlan_integra CHARACTER SET latin1; CREATE DATABASE vorlan_none CHARACTER SET latin1;"
schema integra | load vorlan_integra
schema none | load vorlan_none
for v in registro integra none; do
    db=vorlan_$v
    [ $v = registro ] && db=vorlan
    load "$db" <"$here/seed.sql"
    load "$db" <"$here/busy-$v.sql"
done
