#!/usr/bin/env bash
# Builds the suite and runs every test. SANITIZE=1 ./test.sh does the same in a
# separate AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

jobs=$(nproc)
# Line tables are enough for the backtraces of a failing test; full debug
# information made a sixth of the build's time.
fast=(-DLUCIDRA_CHECKS=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
if [ "${SANITIZE:-0}" = 1 ]; then
    dir=build-asan
    scripts/configure.sh "$dir" RelWithDebInfo "${fast[@]}" -DSANITIZE=ON
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
    dir=build
    scripts/configure.sh "$dir" RelWithDebInfo "${fast[@]}"
fi
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
