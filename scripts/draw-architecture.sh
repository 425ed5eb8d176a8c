#!/bin/sh
# Redraws docs/architecture.png from docs/architecture.dot. Needs Graphviz's
# dot (Debian: apt-get install graphviz); only this script does, so it is not
# in scripts/debian-packages.txt.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
command -v dot >/dev/null 2>&1 || { echo "dot not found: apt-get install graphviz" >&2; exit 1; }
dot -Tpng -Gdpi=96 "$top/docs/architecture.dot" -o "$top/docs/architecture.png"
echo "$top/docs/architecture.png"
