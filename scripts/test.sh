#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite. The tests
# start their own private MariaDB server and stop it at the end.
#
# The suite must pass on any machine, whatever its name: where it may (as
# root, which CI is), it runs under another host name, with a hosts file
# that names localhost only, so that a test leaning on this machine's name
# or on its own hosts entries fails here first. VORLAN_TEST_HOST_AS_IS=1
# runs it on the machine as it stands.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" -DVORLAN_BUILD_TESTS=ON
cd "$root/build"
suite=(ctest --output-on-failure --timeout 300 "$@")
if [ "${VORLAN_TEST_HOST_AS_IS:-}" != 1 ] && [ "$(id -u)" = 0 ] && command -v unshare >/dev/null \
    && unshare --uts --mount true 2>/dev/null; then
    hosts=$(mktemp)
    trap 'rm -f "$hosts"' EXIT
    printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$hosts"
    echo "Running the suite as host vorlan-outra-maquina, with a hosts file that names localhost only"
    unshare --uts --mount --propagation private sh -c \
        'hostname vorlan-outra-maquina && mount --bind "$0" /etc/hosts && exec "$@"' \
        "$hosts" "${suite[@]}"
else
    echo "Running the suite under this machine's own name and hosts file"
    "${suite[@]}"
fi
