// Opening a large circuit and stepping its history: a "%Electric" section of n
// unconnected nodes (n, then "i+1 i 0 0" per node, no elements, no sources) read
// from memory, and one undo plus one redo on it (each restores a whole snapshot).
#include "circuit/CircuitSections.h"
#include "circuit/OSettings.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::u16string UnconnectedNodes(int n) {
    std::string text = "%Electric\nVersion=6\n" + std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i)
        text += std::to_string(i + 1) + " " + std::to_string(i) + " 0 0\n";
    text += "0\n0\n%END\n";
    return std::u16string(text.begin(), text.end());
}

void BM_OpenUnconnectedNodes(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const std::u16string text = UnconnectedNodes(n);
    ONet net;
    for (auto _ : state) {
        TextSectionSource source(text);
        benchmark::DoNotOptimize(ReadCircuitSection(net, source, u"%Electric"));
    }
    state.counters["nodes"] = net.NNodes();
}
BENCHMARK(BM_OpenUnconnectedNodes)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The canvas is not bound to a paint box, so only the history and the model count.
void BM_UndoRedoUnconnectedNodes(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    ONet net;
    OLedLinc linc;
    TextSectionSource source(UnconnectedNodes(n));
    ReadCircuitSection(net, source, u"%Electric");
    OSettings canvas;
    canvas.net = &net;
    canvas.linc = &linc;
    canvas.SaveSnapshot();
    net.AddNode(-1, -1);
    canvas.SaveSnapshot();
    for (auto _ : state) {
        canvas.StepHistory(-1);
        canvas.StepHistory(1);
    }
    state.counters["nodes"] = net.NNodes();
}
BENCHMARK(BM_UndoRedoUnconnectedNodes)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
