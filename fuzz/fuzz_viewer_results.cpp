// A results text as the viewer opens it: read into a complete view; every
// category and frame loaded, parked and loaded back with the same mesh and
// values; the last frame of each category drawn; the values under the cursor
// at every cell's centre and a point probe there.

#include "fuzz/ViewerSupport.h"

#include <cstring>
#include <vector>

namespace {

// What a frame holds in the layers.
std::string Signature(const viewer::ViewComplete &v) {
    // The counts come first as text, closed by a bar, and the raw bytes follow, so equal strings
    // mean equal sizes and equal contents.
    std::string s = std::to_string(v.NPoints()) + " " + std::to_string(v.NCells()) + " " +
                    std::to_string(v.VariableCount()) + "|";
    // Bytes are compared, not numbers: a NaN matches itself, and 0.0 differs from -0.0.
    auto append = [&s](const void *data, std::size_t size) {
        s.append(static_cast<const char *>(data), size);
    };
    // Field by field rather than whole structs, so that padding and members not listed here cannot
    // make two equal frames differ.
    for (const viewer::PointItemType &p : v.points) {
        append(&p.x, sizeof p.x);
        append(&p.y, sizeof p.y);
    }
    for (const viewer::CellItemType &c : v.cells) {
        append(&c.cx, sizeof c.cx);
        append(&c.cy, sizeof c.cy);
        append(&c.n, sizeof c.n);
    }
    append(v.pointValues.data(), v.pointValues.size() * sizeof(double));
    append(v.cellValues.data(), v.cellValues.size() * sizeof(double));
    return s;
}

// An empty string is success. The first pass uses it too: once the text has been accepted, a
// category or frame that does not load is a failure.
void LoadOrFail(const std::string &error, const char *what) {
    if (!error.empty())
        fuzz::Fail(std::string("a parked ") + what + " does not load back: " + error);
}

void Probe(viewer::ViewComplete &v) {
    // At most 50 cells are probed, which bounds the time spent on a large mesh.
    const int nCells = std::min<int>(v.NCells(), 50);
    for (std::int32_t c = 1; c <= nCells; ++c) {
        const viewer::CellItemType &cell = v.cells[std::size_t(c - 1)];
        const int n = std::min(v.VariableCount(), 4);
        // One item more than the variables asked for: item 0 has -1, item k has variable k - 1,
        // counted from 0. Three variables give -1, 0, 1, 2, and the call is told n + 1 = 4. With
        // no variables one item is still there.
        std::vector<viewer::FoundValueType> items(std::size_t(n) + 1);
        items[0].variable = -1;
        for (int k = 1; k <= n; ++k)
            items[std::size_t(k)].variable = k - 1;
        std::int32_t found = 0, k1 = 0, k2 = 0, k3 = 0;
        bool inside = false;
        v.FindValuesAt(0, n + 1, cell.cx, cell.cy, items.data(), found, k1, k2, k3, inside);
        // Here all variables are asked for, not just the first four, with the cell number as the
        // search left it.
        for (int k = 0; k < v.VariableCount(); ++k) {
            double value = 0;
            v.ValueAtPoint(found, k, cell.cx, cell.cy, value, inside);
        }
    }
    if (nCells > 0) {
        const viewer::CellItemType &cell = v.cells[0];
        // A positive result is the number of the new probe; otherwise there is nothing to look up
        // or delete.
        const int n = v.AddPointProbe(viewer::SideRight, cell.cx, cell.cy);
        if (n > 0) {
            float x = 0, y = 0;
            v.GetPointProbeXY(n, x, y);
            // The search uses the position the view gives back, not the cell centre that was
            // passed in. The probe is deleted last, so the next category starts without it.
            v.FindPointProbeAt(x, y);
            v.CountFrameProbeValues();
            v.DeletePointProbe(n);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::FuzzView fv;
    viewer::ViewComplete &v = fv.view;
    const std::string path = fuzz::WriteFile("input.cgs", fuzz::Bytes(data, size));
    std::string error;
    v.ReadResultsFile(path, "", error, false);
    if (!error.empty())
        return 0;
    const int nCategories = int(v.categories.size());
    // Categories are numbered from 1, so entry 0 stays empty.
    std::vector<std::vector<std::string>> signatures(std::size_t(nCategories) + 1);
    for (int c = 1; c <= nCategories; ++c) {
        LoadOrFail(v.LoadCategory(c), "category");
        for (int f = 1; f <= int(v.frames.size()); ++f) {
            LoadOrFail(v.LoadFrame(f), "frame");
            signatures[std::size_t(c)].push_back(Signature(v));
        }
        // The inner loop has left the last frame loaded, and that is the one drawn and probed. A
        // category without frames has nothing to draw.
        if (!v.frames.empty()) {
            v.Redraw();
            Probe(v);
        }
    }
    // Back through every category and frame in the other order.
    for (int c = nCategories; c >= 1; --c) {
        // With three categories the loads run 1, 2, 3 and then 3, 2, 1, so each is reached again
        // from another neighbour than the first time.
        LoadOrFail(v.LoadCategory(c), "category");
        const auto &expected = signatures[std::size_t(c)];
        if (expected.size() != v.frames.size())
            fuzz::Fail("a category came back with another number of frames");
        for (int f = int(v.frames.size()); f >= 1; --f) {
            LoadOrFail(v.LoadFrame(f), "frame");
            // Frames count from 1 and the stored signatures from 0.
            if (Signature(v) != expected[std::size_t(f - 1)])
                fuzz::Fail("a frame came back with another mesh or other values");
        }
    }
    return 0;
}
