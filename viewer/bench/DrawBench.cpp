// Speed of drawing a frame: a filled colour map of 10^6 triangles (a 1000 x 500
// grid of squares, each split in two) with a value per point, drawn into a
// 1920 x 1080 slot by the full pass, and the quick picture drawn while the user
// pans or zooms (geometry lines only).
#include "viewer/model/VvComplete.h"
#include "viewer/ui/Dib.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace viewer;

class BenchBox : public PaintBox {
  public:
    QSize PaintBoxSize() const override { return {1920, 1080}; }
    void ShowSlotPicture() override {}
    DrawingSlot &OwnSlot() override { return slot; }

  private:
    DrawingSlot slot{*this};
};

void BuildColourMap(ViewComplete &view, int nx, int ny) {
    view.contentKind = ViewMain::ContentResults;
    view.materialList.push_back({1, "Glass"});
    BlockItemType block;
    block.id = 1;
    block.material = 1;
    block.cellCount = 2 * nx * ny;
    block.lastCell = block.cellCount - 1;
    view.blocks.push_back(block);
    auto point = [&](int i, int j) { return j * (nx + 1) + i + 1; };
    view.nPointValues = 1;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            PointItemType p;
            p.x = float(i);
            p.y = float(j);
            view.points.push_back(p);
            view.pointValues.push_back(std::sin(i * 0.01) * std::cos(j * 0.013) * 100);
        }
    view.nCellValues = 1;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const std::int32_t lower[3] = {point(i, j), point(i + 1, j), point(i + 1, j + 1)};
            const std::int32_t upper[3] = {point(i, j), point(i + 1, j + 1), point(i, j + 1)};
            view.AppendCell(float(i + 0.67), float(j + 0.33), lower, 3);
            view.AppendCell(float(i + 0.33), float(j + 0.67), upper, 3);
            view.cellValues.push_back(view.pointValues[std::size_t(lower[0] - 1)]);
            view.cellValues.push_back(view.pointValues[std::size_t(upper[0] - 1)]);
        }
    // The outline as block borders.
    auto border = [&](std::int32_t a, std::int32_t b) { view.boundaries.push_back({a, b, 0}); };
    for (int i = 0; i < nx; ++i) {
        border(point(i, 0), point(i + 1, 0));
        border(point(i, ny), point(i + 1, ny));
    }
    for (int j = 0; j < ny; ++j) {
        border(point(0, j), point(0, j + 1));
        border(point(nx, j), point(nx, j + 1));
    }
    view.AddVariable("T", "");
    view.SetActiveVariable(1);
}

void DrawColourMap(benchmark::State &state, bool quick) {
    BenchBox box;
    ViewComplete view;
    view.Create(false, nullptr);
    view.BindPaintBox(box);
    BuildColourMap(view, 1000, 500);
    view.Redraw();  // fits the picture and makes the slot's image
    view.quickDraw = quick;
    for (auto _ : state)
        view.Redraw();
    state.counters["triangles"] = double(view.NCells());
    view.Destroy();
}

void BM_FullPassOfAColourMap(benchmark::State &state) { DrawColourMap(state, false); }
void BM_QuickPictureOfAColourMap(benchmark::State &state) { DrawColourMap(state, true); }

BENCHMARK(BM_FullPassOfAColourMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickPictureOfAColourMap)->Unit(benchmark::kMillisecond);

}  // namespace
