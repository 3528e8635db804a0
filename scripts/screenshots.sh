#!/usr/bin/env bash
# screenshots.sh [build dir]: builds the screenshot program and writes pictures of
# casedeck's windows on the example lamp to <build dir>/screenshots/ (offscreen,
# DejaVu fonts). Fails when a picture is missing or of one colour.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
"$root/scripts/configure.sh" "$build" RelWithDebInfo
cmake --build "$build" -j4 --target casedeck_screenshots
rm -rf "$build/screenshots"
QT_QPA_PLATFORM=offscreen "$build/bin/casedeck_screenshots" "$build/screenshots" \
    "$root/examples/lamp/blue_white.kvr"
