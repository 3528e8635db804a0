// Speed of the circuit canvas on a large circuit: 5,000 nodes and 5,000 elements
// of every kind, on a full-HD paint box. RenderCanvas alone (with and without the
// numbers), one edit as the page runs it (a node moved, the history state
// recorded, the back buffer redrawn and presented) and the history state alone.
#include "circuit/OSettings.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>

namespace {

// Nodes on a 100 x 50 lattice; each joined to its right neighbour, and every
// 50th also to the node above, with kinds cycling through the element kinds.
void BuildLargeCircuit(ONet &net) {
    constexpr int Columns = 100, Rows = 50;
    const int first = net.NNodes() + 1;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c)
            net.AddNode(0.05 + 1.6 * c / Columns, 0.05 + 0.85 * r / Rows);
    static constexpr int Kinds[] = {0, 1, 2, 3, 4, 5, 7};
    int k = 0;
    auto join = [&](int a, int b) {
        const int e = net.AddContact(a, b);
        OContact &c = net.Contact(e);
        c.kind = Kinds[k++ % 7];
        c.SetText(ContactText::C, u"5.6");
        c.count = k % 3 == 0 ? 3 : 1;
    };
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c + 1 < Columns; ++c)
            join(first + r * Columns + c, first + r * Columns + c + 1);
    for (int i = 0; net.NContacts() < 5000; i += 50)
        join(first + i, first + i + Columns);
    for (int i = 0; i < 200; ++i)
        net.AddSource(first + 37 * i, 0);
}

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
