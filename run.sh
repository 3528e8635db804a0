#!/usr/bin/env bash
# Builds the suite in Release and runs the main job on the shipped example: the
# example lamp (a blue die under a phosphor layer in a reflector cup with a lens)
# is ray-traced by beamrun; the results land in ./results/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

dir=build-release
scripts/configure.sh "$dir" Release -DLUCIDRA_TESTS=OFF
cmake --build "$dir" -j "$(nproc)"

out=$PWD/results
mkdir -p "$out"
# Results are written beside the project, so the run works on a copy.
cp examples/lamp/blue_white.kvr "$out/"
"$dir/bin/beamrun" --Nray=1000000 "$out/blue_white.kvr"
echo "The viewer reads blue_white_rtr.cgs; blue_white.ies is the lamp's photometric file."
