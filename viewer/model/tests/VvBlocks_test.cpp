#include "viewer/model/VvBlocks.h"

#include "viewer/model/RWUtils.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

// Fills the tables as the results reader does, then builds the derived data.
void Finish(ViewBlocks &view) {
    view.ComputeBlockBoxes();
    view.FindBorderEdges();
    view.BuildCellIndex();
    view.SortPointCells();
    view.SetAllBlocksOn();
    view.UpdateBlockLimits(0);
}

void AddBlock(ViewBlocks &view, int material, int cellCount) {
    BlockItemType block;
    block.material = std::uint16_t(material);
    block.cellCount = cellCount;
    block.firstCell = view.blocks.empty() ? 0 : view.blocks.back().lastCell + 1;
    block.lastCell = block.firstCell + cellCount - 1;
    view.blocks.push_back(block);
}

// Block 0 (material 1): a quadrilateral and two triangles; block 1 (material 2,
// which the table lacks): a pentagon. Point variable 0 is x + 10 y; cell
// variable 1 exists only for cells (10 x the cell number).
class ViewBlocksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.Create(false, nullptr);
        view.AddVariables("A\nB");
        view.materialList.push_back({1, "Copper"});
        const float xy[][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1},
                               {2, 1}, {3, 0.5f}, {2.5f, 0}, {2.5f, 1}};
        for (const auto &p : xy) {
            PointItemType point;
            point.x = p[0], point.y = p[1];
            view.points.push_back(point);
            view.pointValues.push_back(p[0] + 10 * p[1]);
        }
        view.nPointValues = 1;
        AddBlock(view, 1, 3);
        AddBlock(view, 2, 1);
        const std::int32_t quad[] = {1, 2, 5, 4}, t1[] = {2, 3, 6}, t2[] = {2, 6, 5},
                           penta[] = {3, 8, 7, 9, 6};
        view.AppendCell(0.5f, 0.5f, quad, 4);
        view.AppendCell(1.7f, 0.3f, t1, 3);
        view.AppendCell(1.3f, 0.7f, t2, 3);
        view.AppendCell(2.4f, 0.5f, penta, 5);
        view.nCellValues = 2;
        for (double cellValue : {5.5, 15.0, 16.0, 99.0}) {
            view.cellValues.push_back(cellValue);
            view.cellValues.push_back(10.0 * double(view.cellValues.size() / 2 + 1));
        }
        Finish(view);
    }

    struct Found {
        bool found;
        std::int32_t cell, c1, c2, c3;
        double value;
        std::string text;
    };
    Found Find(double x, double y, int variable = 0, std::int32_t hint = 0) {
        Found f{};
        FoundValueType item;
        item.variable = variable;
        view.FindValuesAt(hint, 1, x, y, &item, f.cell, f.c1, f.c2, f.c3, f.found);
        f.value = item.value;
        f.text = item.text;
        return f;
    }

    ViewBlocks view;
};

TEST_F(ViewBlocksTest, CellLookupAndInterpolation) {
    // On the diagonal shared by the quadrilateral's two triangles: the second wins.
    Found f = Find(0.5, 0.5);
    ASSERT_TRUE(f.found);
    EXPECT_EQ(f.cell, 1);
    EXPECT_EQ(f.c1, 1);
    EXPECT_EQ(f.c2, 4);
    EXPECT_EQ(f.c3, 5);
    EXPECT_NEAR(f.value, 5.5, 1e-6);
    EXPECT_EQ(view.lastFoundCell, 1);

    // At a mesh point and inside a triangle the values are the plane's.
    EXPECT_NEAR(Find(2, 1).value, 12, 1e-6);
    EXPECT_NEAR(Find(1.8, 0.2).value, 3.8, 1e-6);
    // The fan's centre corner carries the cell value.
    f = Find(2.4, 0.5);
    EXPECT_EQ(f.cell, 4);
    EXPECT_EQ(f.c1, 0);
    EXPECT_NEAR(f.value, 99, 1e-6);
    EXPECT_EQ(Find(2.4, 0.5, -1).text, "???");
    EXPECT_EQ(Find(0.2, 0.2, -1).text, "Copper");

    // A symmetric picture answers x < 0 with the values at |x|.
    view.symmetric = true;
    EXPECT_NEAR(Find(-0.2, 0.7).value, 7.2, 1e-6);
    view.symmetric = false;

    // Outside the mesh: nothing found, values 0, last cell forgotten.
    f = Find(5, 5);
    EXPECT_FALSE(f.found);
    EXPECT_EQ(f.value, 0);
    EXPECT_EQ(f.cell, 0);
    EXPECT_EQ(view.lastFoundCell, 0);

    // A given cell is taken even for a point beside it.
    f = Find(1.0, 1.2, 0, 3);
    EXPECT_TRUE(f.found);
    EXPECT_EQ(f.cell, 3);

    // Values per cell: the cell's value everywhere in it.
    view.valueSource = 2;
    EXPECT_NEAR(Find(0.2, 0.7).value, 5.5, 1e-9);
}

TEST_F(ViewBlocksTest, ValuesAtPointsAndLimits) {
    // A cell-only variable at a point is the mean over its cells (point 2: cells 1, 2, 3).
    EXPECT_DOUBLE_EQ(view.GetValue(1, 2, 1), (10 + 20 + 30) * 0.33333333);
    EXPECT_DOUBLE_EQ(view.GetValue(1, 4, 1), 10);

    double lo, hi;
    view.GetVariableLimits(false, 1, lo, hi);
    EXPECT_EQ(lo, 0);   // point 1
    EXPECT_EQ(hi, 99);  // the pentagon's cell value
    view.GetBlockVariableRange(2, 1, lo, hi);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 30);
    for (int b = 0; b < view.NBlocks(); ++b)
        view.SetBlockOn(b, false);
    view.GetVariableLimits(false, 1, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
}

TEST_F(ViewBlocksTest, TrianglesOfCellsForDrawing) {
    view.rangeProvider = [](bool, int, double &lo, double &hi) { lo = 0, hi = 12; };
    view.ViewParam::SetActiveVariable(1);
    std::array<TrigCornerType, 3> triangles[ViewBlocks::MaxCellVertices];
    ASSERT_EQ(view.TriangulateCell(1, 0, false, triangles), 2);
    EXPECT_EQ(triangles[1][1].x, 0);  // entries 1, 4, 3
    EXPECT_EQ(triangles[1][1].y, 1);
    EXPECT_EQ(view.points[3].colorCache, view.ValueColor(10));
    // A fan around the centre, whose corner carries the cell value.
    ASSERT_EQ(view.TriangulateCell(4, 0, false, triangles), 5);
    EXPECT_EQ(triangles[2][0].value, 99);
    EXPECT_EQ(triangles[2][2].x, 3);  // entries 2 and 3: points 8 and 7
    // The materials picture: no values, the default colour.
    view.ShowMaterials();
    view.TriangulateCell(2, 0x123456, false, triangles);
    EXPECT_EQ(triangles[0][0].value, 0);
    EXPECT_EQ(view.points[2].colorCache, 0x123456);
    std::int32_t owner = 7;
    view.CheckCellNumber(owner);
    EXPECT_EQ(owner, 0);
}

TEST_F(ViewBlocksTest, DerivedStructures) {
    // Point 2's cells, ascending; every point lists exactly the cells naming it.
    EXPECT_EQ(std::vector<std::int32_t>(view.PointCellsBegin(2), view.PointCellsEnd(2)),
              (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(view.PointCellsEnd(7) - view.PointCellsBegin(7), 1);

    // Edges shared inside a block are no border; 3-6 lies between the blocks.
    const std::pair<std::int32_t, std::int32_t> borders[] = {{4, 5}, {3, 6}, {5, 6}, {7, 9}};
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(view.cells[std::size_t(c - 1)].border[0], borders[c - 1].first) << c;
        EXPECT_EQ(view.cells[std::size_t(c - 1)].border[1], borders[c - 1].second) << c;
    }
    EXPECT_EQ(view.blocks[1].box[0], 2);
    EXPECT_EQ(view.blocks[1].box[2], 3);
    // Boxes carry a 1 % margin.
    EXPECT_FLOAT_EQ(view.cells[0].box[0], -0.01f);
    EXPECT_FLOAT_EQ(view.cells[0].box[3], 1.01f);
}

TEST(ViewBlocksIndex, ALookupTestsFewCells) {
    ViewBlocks view;
    view.Create(false, nullptr);
    const int n = 100;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            PointItemType p;
            p.x = float(i), p.y = float(j);
            view.points.push_back(p);
            view.pointValues.push_back(i + j);
        }
    view.nPointValues = 1;
    AddBlock(view, 1, n * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            std::int32_t first = j * (n + 1) + i + 1;
            const std::int32_t quad[] = {first, first + 1, first + n + 2, first + n + 1};
            view.AppendCell(float(i + 0.5), float(j + 0.5), quad, 4);
            view.cellValues.push_back(i + j + 1);
        }
    view.nCellValues = 1;
    Finish(view);

    FoundValueType item;
    std::int32_t cell, c1, c2, c3;
    bool found;
    view.FindValuesAt(0, 1, 61.25, 37.5, &item, cell, c1, c2, c3, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(cell, 37 * n + 61 + 1);
    EXPECT_NEAR(item.value, 98.75, 1e-9);
    EXPECT_LT(view.cellsTested, n * n / 10);
    // The next query nearby starts in the last cell found.
    view.FindValuesAt(0, 1, 61.75, 37.25, &item, cell, c1, c2, c3, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(view.cellsTested, 1);
}

TEST_F(ViewBlocksTest, FrameStreamRoundTripAndDamage) {
    testing::ScratchFolder scratch;
    testing::RecordingDialogs dialogs;
    BsInit();
    const std::string file = scratch.Root() + "frame.bin";
    view.markPoints.push_back({1, 2, 0xFF, 3});
    view.boundsData.push_back({"T", "Temperature", 2, 1, {"x", "T"}, {0.5, 300}});
    view.threeD = true;
    BsOpen(BsWrite, file);
    view.ReadWrite(ViewMain::KindFrame);
    BsClose();

    ViewBlocks back;
    back.Create(false, nullptr);
    back.threeD = true;
    back.fileVersion = ViewMain::CurrentFileVersion;
    BsOpen(BsRead, file);
    back.ReadWrite(ViewMain::KindFrame);
    BsClose();
    ASSERT_TRUE(BsOk());
    EXPECT_EQ(back.NPoints(), view.NPoints());
    EXPECT_EQ(back.pointValues, view.pointValues);
    EXPECT_EQ(back.cellValues, view.cellValues);
    EXPECT_EQ(back.cellVertices, view.cellVertices);
    EXPECT_EQ(back.pointCells, view.pointCells);
    EXPECT_EQ(back.boundsData[0].values, view.boundsData[0].values);
    EXPECT_EQ(back.markPoints[0].color, 0xFF);
    EXPECT_EQ(back.blocks[1].lastCell, 3);
    EXPECT_EQ(back.cells[3].border[1], 9);
    EXPECT_EQ(back.cellIndex.size(), 4u);

    // A vertex number outside the points: the stream is refused, tables empty.
    view.cellVertices[2] = 0;
    BsOpen(BsWrite, file);
    view.ReadWrite(ViewMain::KindFrame);
    BsClose();
    BsOpen(BsRead, file);
    back.ReadWrite(ViewMain::KindFrame);
    BsRelease();
    EXPECT_EQ(BsStatus(), BsBadFormat);
    EXPECT_EQ(back.NCells(), 0);
    EXPECT_EQ(back.NPoints(), 0);
    BsInit();
}

}  // namespace
}  // namespace viewer
