#!/bin/sh
# The tests' private server with TLS: a fresh CA and a server certificate for
# 127.0.0.1 (made with openssl), a second unrelated CA, and the seed loaded
# into the database vorlan. The server also listens on 127.0.0.2, an address
# its certificate does not name.
#   tls-fixture.sh start DIR | stop DIR
# DIR/port holds the port; DIR/tls holds ca.pem and other-ca.pem.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cmd=$1
dir=$2
if [ "$cmd" = stop ]; then
    exec "$here/server.sh" stop "$dir"
fi
"$here/server.sh" stop "$dir" >/dev/null 2>&1 || true
rm -rf "$dir"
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
port=33161
while ss -ltn 2>/dev/null | awk '{print $4}' | grep -q "[:.]$port\$"; do
    port=$((port + 1))
done
VORLAN_MARIADB_TLS="$tls" VORLAN_MARIADB_BIND=127.0.0.1,127.0.0.2 \
    "$here/server.sh" start "$dir" "$port" registro
load() {
    mariadb --no-defaults --protocol=socket --socket="$dir/mysqld.sock" -u"$(id -un)" vorlan "$@"
}
load <"$here/seed.sql"
load <"$here/busy-registro.sql"
