#!/usr/bin/env bash
# Builds the suite and runs every test. SANITIZE=1 ./test.sh does the same in a
# separate AddressSanitizer + UndefinedBehaviorSanitizer build, SANITIZE=thread in
# a ThreadSanitizer build (build-tsan/). TARGETS="a b" builds only those targets
# (say, the test programs of the label given to ctest).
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
    export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt
elif [ "${SANITIZE:-0}" = thread ]; then
    # clang with LLVM's OpenMP runtime: the Archer tool it loads tells the
    # sanitizer about OpenMP's barriers, locks and reductions, which GCC's
    # libgomp hides from it (every parallel loop would report false races).
    dir=build-tsan
    llvm=/usr/lib/llvm-14
    scripts/configure.sh "$dir" RelWithDebInfo -DLUCIDRA_CHECKS=ON -DSANITIZE_THREAD=ON \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
    export OMP_TOOL_LIBRARIES=$llvm/lib/libarcher.so
    # Archer wants interceptor calls from uninstrumented libraries unchecked,
    # as LLVM's OpenMP documentation sets it; without it, it prints a warning
    # into the output of every program that starts OpenMP, which the tests read.
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$PWD/scripts/tsan-suppressions.txt
else
    dir=build
    scripts/configure.sh "$dir" RelWithDebInfo "${fast[@]}"
fi
if [ -n "${TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$dir" -j "$jobs" --target $TARGETS
else
    cmake --build "$dir" -j "$jobs"
fi
ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
