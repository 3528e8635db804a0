#!/usr/bin/env bash
# screenshots.sh [build dir]: builds the screenshot programs and writes pictures of
# casedeck's windows on the example lamp and of the viewer's windows on its
# results (a short ray-tracing run and a transient heat run made here) to
# <build dir>/screenshots/ (offscreen, DejaVu fonts). Fails when a picture is
# missing or of one colour.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
"$root/scripts/configure.sh" "$build" RelWithDebInfo
# Absolute from here on: the results run below changes folder.
build=$(cd "$build" && pwd)
cmake --build "$build" -j4 --target casedeck_screenshots fieldscope_screenshots viewer_media_screenshots beamrun trimoraw
rm -rf "$build/screenshots"
QT_QPA_PLATFORM=offscreen "$build/bin/casedeck_screenshots" "$build/screenshots" \
    "$root/examples/lamp/blue_white.kvr"

# beamrun writes beside the project, so it runs on a copy. The heat run's
# frames are what the frame and trace probes are pictured on.
lamp=$build/screenshot_results
if [ ! -f "$lamp/blue_white_nst.cgs" ]; then
    rm -rf "$lamp"
    mkdir -p "$lamp"
    cp "$root/examples/lamp/blue_white.kvr" "$lamp/"
    (cd "$lamp" && "$build/bin/beamrun" --Nray=20000 --threads 1 --no-progress blue_white.kvr >/dev/null)
    (cd "$lamp" && "$build/bin/beamrun" --heat 2 --TimeMax=5 --no-progress blue_white.kvr >/dev/null)
fi
results=$lamp/blue_white_rtr.cgs
QT_QPA_PLATFORM=offscreen "$build/bin/fieldscope_screenshots" "$build/screenshots" "$results"
# The viewer's periphery windows; the OpenGL ones need a display: Xvfb with
# Mesa's software renderer.
xvfb-run -a env QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 \
    "$build/bin/viewer_media_screenshots" "$build/screenshots" "$results"
