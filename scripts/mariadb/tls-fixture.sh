#!/bin/sh
# The tests' private server with TLS: a fresh CA and a server certificate for
# 127.0.0.1 (made with openssl), a second unrelated CA, and the seed loaded
# into the database vorlan. The server also listens on 127.0.0.2, an address
# its certificate does not name.
#   tls-fixture.sh start DIR | stop DIR
# DIR/port holds the port; DIR/tls holds ca.pem and other-ca.pem.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fixture-lib.sh"
dir=$2
fixture_begin "$1" "$dir"
mkdir -p "$dir/tls"
tls="$dir/tls"
quiet() { "$@" >"$tls/openssl.log" 2>&1 || { cat "$tls/openssl.log" >&2; exit 1; }; }
quiet openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Vorlan Test CA" \
    -keyout "$tls/ca.key" -out "$tls/ca.pem"
quiet openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Other Test CA" \
    -keyout "$tls/other-ca.key" -out "$tls/other-ca.pem"
quiet openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$tls/server.key" -out "$tls/server.csr"
printf 'subjectAltName=IP:127.0.0.1\n' >"$tls/server.ext"
quiet openssl x509 -req -days 30 -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" \
    -CAcreateserial -extfile "$tls/server.ext" -out "$tls/server.pem"
VORLAN_MARIADB_TLS="$tls" VORLAN_MARIADB_BIND=127.0.0.1,127.0.0.2 \
    "$here/server.sh" start "$dir" "$(free_port 33161)" registro
load() { fixture_client "$dir" vorlan "$@"; }
load <"$here/seed.sql"
load <"$here/busy-registro.sql"
