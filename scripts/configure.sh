#!/usr/bin/env bash
# configure.sh <build dir> <build type> [cmake options...]: configures once, then
# leaves an existing build alone so that repeated runs only rebuild what changed.
set -euo pipefail
dir=$1; type=$2; shift 2
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$(dirname "$0")/.." -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
fi
