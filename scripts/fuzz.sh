#!/usr/bin/env bash
# fuzz.sh [TARGET] [SECONDS]: builds the fuzz targets with clang, libFuzzer and
# the address and undefined-behaviour sanitizers (in build-fuzz/), then runs one
# target (ini, trimoraw, ...; all when TARGET is "all" or missing) for SECONDS
# each (default 60). New inputs that reach new code join fuzz/corpus/<target>/;
# a crash, sanitizer report or failed check leaves its input in
# build-fuzz/findings/<target>/ and ends the script with exit code 1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-all}
seconds=${2:-60}
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-4}

# clang and its libFuzzer runtime (part of Debian's clang package).
if ! command -v clang++ >/dev/null; then
    sudo=$([ "$(id -u)" -eq 0 ] && echo "" || echo sudo)
    $sudo apt-get install -y clang
fi
runtime=$(dirname "$(clang++ -print-file-name=libclang_rt.asan-x86_64.so)")

# Every library the targets load is instrumented; the shared ASan runtime lets
# the project's shared libraries link with --no-undefined.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
links="-shared-libasan -Wl,-rpath,$runtime"
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DFUZZ=ON -DLUCIDRA_TESTS=OFF -DLUCIDRA_CHECKS=ON \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$links" -DCMAKE_SHARED_LINKER_FLAGS="$links" >/dev/null
fi
cmake --build "$build" -j"$jobs" --target fuzz_targets

if [ "$target" = all ]; then
    targets=$(ls "$root/fuzz/corpus")
else
    targets=$target
fi
status=0
export QT_QPA_PLATFORM=offscreen
# The shared runtime may come after other libraries in the load order.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:verify_asan_link_order=0}
for t in $targets; do
    corpus=$root/fuzz/corpus/$t
    findings=$build/findings/$t
    mkdir -p "$findings"
    echo "== fuzz_$t for $seconds s"
    # New inputs go to a scratch folder first, then the corpus keeps only those
    # that add coverage (merge), so it stays small.
    scratch=$(mktemp -d)
    if ! "$build/bin/fuzz_$t" "$scratch" "$corpus" -max_total_time="$seconds" -timeout=25 \
        -rss_limit_mb=2048 -max_len=16384 -artifact_prefix="$findings/" -print_final_stats=1; then
        echo "fuzz_$t found a fault: see $findings/"
        status=1
    fi
    "$build/bin/fuzz_$t" -merge=1 "$corpus" "$scratch" >/dev/null 2>&1 || true
    rm -rf "$scratch"
done
exit $status
