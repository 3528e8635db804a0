// Speed of one hover search (Google Benchmark): the edge within 3 pixels, then the
// block under the mouse, on a drawing of 50,000 points, 20,000 lines and 1000
// blocks (40 x 25 twenty-sided blocks and 30,000 stand-alone points) shown whole in
// a 1600 x 1000 view. The search runs on the hover thread every 20 ms at most; it
// holds the search lock meanwhile, so it should stay well below that.
#include "foundation/ClrScheme.h"
#include "foundation/Utils.h"
#include "geometry/editor/InfBlocks.h"
#include "geometry/model/DwComplete.h"
#include "geometry/model/tests/TestServices.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int Columns = 40;
constexpr int Rows = 25;
constexpr int Sides = 20;
constexpr float Pitch = 4.0f;
constexpr float Radius = 1.6f;

struct Drawing {
    TestEditor editor{1600, 1000};
    TestHub hub;
    std::unique_ptr<DwgComplete> doc;

    Drawing() {
        HostLengthUnit = QStringLiteral("mm");
        SetColorScheme(1);
        doc = std::make_unique<DwgComplete>(&editor, &hub);
        DwgComplete &d = *doc;
        d.Clear(1);
        d.AxisSym = false;
        d.DuplicateCheck = false;
        d.CurrentFrame = 1;
        QString error;
        for (int row = 0; row < Rows; ++row)
            for (int column = 0; column < Columns; ++column) {
                const int first = d.PointCount + 1;
                for (int k = 0; k < Sides; ++k) {
                    const double a = 2 * M_PI * k / Sides;
                    d.AppendPoint(float(Pitch * column + Radius * std::cos(a)), float(Pitch * row + Radius * std::sin(a)));
                }
                for (int k = 0; k < Sides; ++k) d.AddLine(first + k, first + (k + 1) % Sides, error);
            }
        // Stand-alone points between the blocks.
        for (int k = 0; d.PointCount < 50000; ++k)
            d.AppendPoint(Pitch * (k % 200) / 5.0f - Pitch / 2, Pitch * (k / 200) / 6.0f - Pitch / 2);
        d.FindContours();
        d.Scale = 10;
        d.ViewOrigin = {30, 30};
    }
    // A block's centre and a point on its right edge, in pixels.
    void Points(QPoint &centre, QPoint &edge) const {
        int x, y;
        doc->ModelToScreen(Pitch * 20, Pitch * 12, x, y);
        centre = {x, y};
        doc->ModelToScreen(Pitch * 20 + Radius, Pitch * 12, x, y);
        edge = {x, y};
    }
};

Drawing &TheDrawing() {
    static Drawing drawing;
    return drawing;
}

void BM_HoverSearch(benchmark::State &state) {
    Drawing &drawing = TheDrawing();
    QPoint centre, edge;
    drawing.Points(centre, edge);
    const QPoint at = state.range(0) ? edge : centre;
    int block = 0;
    std::uint16_t key = 0;
    HoverSearch::State found = HoverSearch::Nothing;
    for (auto _ : state) {
        found = HoverSearch::Search(*drawing.doc, at.x(), at.y(), 0x1F, block, key);
        benchmark::DoNotOptimize(found);
    }
    if (found != (state.range(0) ? HoverSearch::Bound : HoverSearch::Block)) state.SkipWithError("nothing found");
    state.counters["blocks"] = drawing.doc->ContourCount;
    state.counters["lines"] = drawing.doc->LineCount;
    state.counters["points"] = drawing.doc->PointCount;
    state.SetLabel(state.range(0) ? "over an edge" : "inside a block (every edge tried first)");
}
BENCHMARK(BM_HoverSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
