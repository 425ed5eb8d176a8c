# Shared by the tests' fixture scripts (sourced, with $here set to this
# folder): the command line, a fresh folder, a free port and the client.

# fixture_begin CMD DIR: "stop" stops the server in DIR and ends the script;
# "start" stops any server left in DIR and empties it.
fixture_begin() {
    if [ "$1" = stop ]; then
        exec "$here/server.sh" stop "$2"
    fi
    "$here/server.sh" stop "$2" >/dev/null 2>&1 || true
    rm -rf "$2"
    mkdir -p "$2"
}

# free_port FIRST: the first port from FIRST on that nothing listens on.
free_port() {
    p=$1
    while ss -ltn 2>/dev/null | awk '{print $4}' | grep -q "[:.]$p\$"; do
        p=$((p + 1))
    done
    echo "$p"
}

# fixture_client DIR [ARGS]: the mariadb client as the server's owner, over
# the socket of the server in DIR.
fixture_client() {
    d=$1
    shift
    mariadb --no-defaults --protocol=socket --socket="$d/mysqld.sock" -u"$(id -un)" "$@"
}

# schema VARIANT: the tables with busy in VARIANT (integra|registro|none).
schema() {
    cat "$here/schema.sql" "$here/schema-busy-$1.sql"
}
