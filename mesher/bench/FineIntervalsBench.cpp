// Speed of meshing a region whose edges carry many intervals (Google Benchmark):
// a square of side 10 with n intervals on each side, and the same square with a
// square hole of a quarter of its side, n / 4 intervals on each of its sides.
// The mesh has about n^2 nodes, so a refiner that costs n log n in its nodes
// costs about n^2 log n here: doubling n should take four times as long and a
// little more. The counters give the nodes and cells made.
#include "mesher/gparam.h"
#include "mesher/mesh.h"
#include "mesher/surface.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

// A square's four line contours from (x0, y0), side a, identifiers from id.
void Square(std::ostringstream &text, double x0, double y0, double a, int n, int id) {
    const double x[5] = {x0, x0 + a, x0 + a, x0, x0};
    const double y[5] = {y0, y0, y0 + a, y0 + a, y0};
    for (int k = 0; k < 4; ++k)
        text << x[k] << ' ' << y[k] << ' ' << x[k + 1] << ' ' << y[k + 1] << " 0 " << n << ' ' << id + k << " 1\n";
}

std::string Region(int n, bool hole) {
    std::ostringstream text;
    text.precision(17);
    Square(text, -5, -5, 10, n, 1);
    if (hole)
        Square(text, -1.25, -1.25, 2.5, n / 4 > 0 ? n / 4 : 1, 5);
    return text.str();
}

void Mesh(benchmark::State &state, bool hole) {
    const std::string input = Region(int(state.range(0)), hole);
    std::size_t nodes = 0, cells = 0;
    for (auto _ : state) {
        const trimora::GParam defaults(2);
        trimora::Mesh mesh(defaults, nullptr);
        std::istringstream in(input);
        mesh.read("bench", in, std::make_unique<trimora::GParam>(defaults), true, false);
        mesh.generate(0xF2);
        const auto &surface = static_cast<const trimora::Surface &>(*mesh.blocks().front());
        cells = surface.cells().size();
        nodes = surface.own_nodes().size();
        for (const auto &c : mesh.contours())
            nodes += c->inner_nodes().size();
        nodes += mesh.end_nodes().size();
        benchmark::DoNotOptimize(cells);
    }
    state.counters["nodes"] = double(nodes);
    state.counters["cells"] = double(cells);
}

void BM_Square(benchmark::State &state) { Mesh(state, false); }
void BM_SquareWithHole(benchmark::State &state) { Mesh(state, true); }

BENCHMARK(BM_Square)->RangeMultiplier(2)->Range(125, 2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SquareWithHole)->RangeMultiplier(2)->Range(125, 2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
