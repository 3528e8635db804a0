// Speed of the drawing's full redraw (Google Benchmark): 50,000 points and 20,000
// lines with 2,000 arcs and 500 splines into a 1600 x 1000 bitmap, with the points
// shown and hidden, in fast mode, zoomed in so that most objects lie outside the
// view, and one drag step of a selection. Runs on the offscreen platform.
#include "foundation/ClrScheme.h"
#include "foundation/Utils.h"
#include "geometry/model/DwComplete.h"
#include "geometry/model/tests/TestServices.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <memory>

namespace {

constexpr int Columns = 250;
constexpr int Rows = 200;
// Lattice spacing in model units; 10 pixels a unit fit the lattice to the bitmap.
constexpr float Dx = 0.64f;
constexpr float Dy = 0.5f;

int Point(int row, int column) { return row * Columns + column + 1; }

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
        QString error;
        for (int row = 0; row < Rows; ++row)
            for (int column = 0; column < Columns; ++column) d.AppendPoint(Dx * column, Dy * row);
        // Neighbours along the rows.
        for (int k = 0; k < MaxLines; ++k) {
            const int first = Point(k / (Columns - 1), k % (Columns - 1));
            d.AddLine(first, first + 1, error);
        }
        for (int k = 0; k < 2000; ++k) {
            const int row = k % (Rows - 1), column = (k * 7) % (Columns - 2);
            d.AddArcByPoints(Point(row, column), Point(row + 1, column + 1), Point(row, column + 2), error);
        }
        for (int k = 0; k < 500; ++k) {
            const int row = (k * 3) % (Rows - 1), column = (k * 11) % (Columns - 4);
            d.NewSpline(error);
            for (int i = 0; i < 5; ++i) d.AppendPointToCurrent(Point(row + i % 2, column + i));
        }
        d.UpdatePointMarks(false);
        FitAll();
    }

    void FitAll() {
        doc->Scale = 10;
        doc->ViewOrigin = {0, 0};
        doc->FastMode = false;
        doc->ShowPoints = true;
    }
};

// Share of the bitmap's pixels that differ from its corner: shows that the
// objects were drawn in view.
double Ink(const QImage &image) {
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    long long ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) ink += line[x] != background;
    }
    return double(ink) / (double(image.width()) * image.height());
}

Drawing &TheDrawing() {
    static Drawing drawing;
    return drawing;
}

void BM_FullRedraw(benchmark::State &state) {
    Drawing &drawing = TheDrawing();
    drawing.FitAll();
    drawing.doc->ShowPoints = state.range(0) != 0;
    for (auto _ : state) drawing.doc->Redraw();
    state.counters["ink"] = Ink(drawing.editor.bitmap);
    state.SetLabel(state.range(0) != 0 ? "points shown" : "points hidden");
}
BENCHMARK(BM_FullRedraw)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FastRedraw(benchmark::State &state) {
    Drawing &drawing = TheDrawing();
    drawing.FitAll();
    drawing.doc->FastMode = true;
    for (auto _ : state) drawing.doc->Redraw();
    state.counters["ink"] = Ink(drawing.editor.bitmap);
    drawing.doc->FastMode = false;
}
BENCHMARK(BM_FastRedraw)->Unit(benchmark::kMillisecond);

// Zoomed in four times: about a sixteenth of the drawing is in view.
void BM_ZoomedRedraw(benchmark::State &state) {
    Drawing &drawing = TheDrawing();
    drawing.FitAll();
    drawing.doc->Scale = 40;
    drawing.doc->ViewOrigin = {-1600, -1000};
    for (auto _ : state) drawing.doc->Redraw();
    state.counters["ink"] = Ink(drawing.editor.bitmap);
}
BENCHMARK(BM_ZoomedRedraw)->Unit(benchmark::kMillisecond);

// One step of a mouse drag of 200 selected lines in drag drawing.
void BM_DragStep(benchmark::State &state) {
    Drawing &drawing = TheDrawing();
    drawing.FitAll();
    DwgComplete &d = *drawing.doc;
    d.UnselectAll(false);
    for (int n = 1; n <= 200; ++n) d.SelectLine('Y', n * 50);
    d.SetDragMode(true);
    int step = 1;
    for (auto _ : state) {
        d.BeginUpdate();
        d.DrawSelected();
        d.MoveSelectedByPixels(step, 0);
        d.DrawSelected();
        d.EndUpdate();
        step = -step;
    }
    d.SetDragMode(false);
    d.UnselectAll(false);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
