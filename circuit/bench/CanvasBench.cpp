// Speed of the circuit canvas on a large circuit: 5,000 nodes and 5,000 elements
// of every kind, on a full-HD paint box. RenderCanvas alone (with and without the
// numbers), one edit as the page runs it (a node moved, the history state
// recorded, the back buffer redrawn and presented) and the history state alone.
#include "circuit/OSettings.h"
#include "circuit/bench/LargeCircuit.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>

namespace {

struct LargeCanvas {
    LargeCanvas() {
        BuildLargeCircuit(net);
        canvas.net = &net;
        canvas.linc = &linc;
        canvas.BindCanvas(1920, 1080);
        canvas.SaveSnapshot();
    }
    ONet net;
    OLedLinc linc;
    OSettings canvas;
};

void BM_RenderCanvas(benchmark::State &state) {
    LargeCanvas large;
    large.canvas.showNodeNumbers = large.canvas.showContactNumbers = state.range(0) != 0;
    for (auto _ : state) {
        large.canvas.RenderCanvas();
        benchmark::DoNotOptimize(large.canvas.backBuffer.constBits());
    }
    state.counters["elements"] = large.net.NContacts();
    state.counters["nodes"] = large.net.NNodes();
}
BENCHMARK(BM_RenderCanvas)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_EditLargeCircuit(benchmark::State &state) {
    LargeCanvas large;
    int step = 0;
    for (auto _ : state) {
        ONode &node = large.net.Node(3 + step % 100);
        node.y += (++step % 2 ? 1 : -1) * 0.002;
        large.canvas.SaveSnapshot();
        large.canvas.RenderCanvas();
        large.canvas.dirty = true;
        large.canvas.PresentCanvas();
        benchmark::DoNotOptimize(large.canvas.screen.constBits());
    }
}
BENCHMARK(BM_EditLargeCircuit)->Unit(benchmark::kMillisecond);

void BM_SnapshotLargeCircuit(benchmark::State &state) {
    LargeCanvas large;
    for (auto _ : state)
        large.canvas.SaveSnapshot();
}
BENCHMARK(BM_SnapshotLargeCircuit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
