#!/usr/bin/env bash
# Builds the suite in Release and runs the main job on the shipped example: the
# example lamp (a blue die under a phosphor layer in a reflector cup with a lens)
# has its driving circuit run and is ray-traced by beamrun; the results land in
# ./results/, and the output ends with the drive of the die and the lamp's figures.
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
"$dir/bin/beamrun" --circuit "$out/blue_white.kvr"
echo "The viewer reads blue_white_rtr.cgs; blue_white.ies is the lamp's photometric file;"
echo "blue_white_circuit.txt holds the driving circuit's results."
echo
# The ray-tracing run last: it ends with the drive and the lamp's figures.
"$dir/bin/beamrun" --Nray=1000000 "$out/blue_white.kvr"
echo
echo "Show the results in the viewer:"
echo "    $dir/bin/fieldscope results/blue_white_rtr.cgs"
