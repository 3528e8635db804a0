#!/usr/bin/env bash
# Builds the suite in Release and runs the main job on the shipped example.
# Today the furthest step of the main road is meshing: the example lamp profile
# is meshed by trimoraw; the mesh and the plot file are left in ./results/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

dir=build-release
scripts/configure.sh "$dir" Release -DLUCIDRA_TESTS=OFF
cmake --build "$dir" -j "$(nproc)"

out=$PWD/results
mkdir -p "$out"
cp examples/mesher/Grid_In.lamp "$out/Grid_In.\$\$\$"
(cd "$out" && rm -f "Grid_Out.\$\$\$" && "../$dir/bin/trimoraw" "Grid_In.\$\$\$" "Grid_Out.\$\$\$" -t)
if [ -f "$out/Grid_Out.\$\$\$" ]; then
    echo "Mesh written to $out/Grid_Out.\$\$\$ (plot: $out/trimoraw_output.plt)"
else
    echo "Meshing failed; see $out/trimoraw_error.log" >&2
    exit 1
fi
