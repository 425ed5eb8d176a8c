#!/usr/bin/env bash
# Installs what is missing, builds the program without its tests into
# build-package/ (two jobs) and packs the Debian packages there:
# vorlan-client_<version>_amd64.deb and vorlan-sim_<version>_amd64.deb.
#   scripts/package.sh [BUILD_DIR]
# Install with: apt install ./build-package/vorlan-client_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-package}"
"$root/scripts/install-deps.sh"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLAN_BUILD_TESTS=OFF \
    "${launcher[@]}"
cmake --build "$build" -j2
cd "$build"
cpack -G DEB
ls -1 "$build"/*.deb
