#!/usr/bin/env bash
# Builds the tests of the threaded subsystems with ThreadSanitizer into
# build-tsan/ (two jobs) and runs them:
#   scripts/tsan.sh [test folder ...]       (default: archive monitor)
#   VORLAN_TSAN_ONLY=<regex> scripts/tsan.sh   (only the tests it matches)
# Advisory: Debian's Qt is not built with ThreadSanitizer, so the locks and
# atomics inside Qt are invisible to it. scripts/tsan.supp lists the false
# reports that follow from that, by Qt's own frames only; a report that
# names our code is a race to fix. Every report fails the test that made it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VORLAN_TSAN_BUILD_DIR:-$root/build-tsan}"
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(archive monitor)

# -O1: quicker to build than -O2 and the reports keep their lines.
flags="-fsanitize=thread -fno-omit-frame-pointer -O1"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Paths relative to the checkout, so another worktree's build finds these
# objects in the cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Debug \
    -DVORLAN_BUILD_TESTS=ON -DVORLAN_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
    -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null

# Only the executables of the chosen folders' tests are built (a test that
# needs the simulator builds it).
only="${VORLAN_TSAN_ONLY:-.}"
targets=()
for folder in "${folders[@]}"; do
    while read -r name; do
        targets+=("$name")
    done < <(ctest --test-dir "$build/tests/$folder" -N -R "$only" \
        | sed -n 's/^ *Test *#[0-9]*: \(tst_[A-Za-z0-9_]*\)$/\1/p')
done
cmake --build "$build" -j2 --target "${targets[@]}"

# ignore_noninstrumented_modules: the C library calls that Qt, GLib and
# GStreamer make are not checked (their locks are invisible anyway);
# die_after_fork=0: tests start helper processes (a private sound server)
# from a process that already runs threads.
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp:ignore_noninstrumented_modules=1:die_after_fork=0:halt_on_error=0:exitcode=66:second_deadlock_stack=1:history_size=4:print_suppressions=0"
# From the top of the build, so that the database fixtures (set up in
# tests/archive) start for the tests that need them.
names=$(IFS='|'; echo "${targets[*]}")
ctest --test-dir "$build" -R "^($names)\$" --output-on-failure --timeout 600
