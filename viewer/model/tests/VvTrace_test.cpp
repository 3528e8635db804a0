// Traces along vector fields of a generated results file: a square grid over
// [-1, 1] x [-1, 1] with a rotating field V = (-y, x) and a uniform one U = (1, 0).

#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/model/tests/PictureBox.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace viewer {
namespace {

// 40 x 40 cells over a width of 2 are 0.05 wide each and have 41 x 41 = 1681 points.
constexpr int GridCells = 40;
constexpr double CellWidth = 2.0 / GridCells;

// Writes one complete record. number serves only as the frame's name and uSpeed as the length of
// the uniform field, so frames made with different arguments share the same mesh and the same
// rotating field.
std::string GridFrame(int number, double uSpeed) {
    std::ostringstream t;
    // 17 significant digits are enough to read back the same double.
    t.precision(17);
    const int side = GridCells + 1;
    t << "#version 5\r\nP f" << number << "\r\nCat\r\n#materials\r\n1\r\n1 Glass\r\n#end\r\n";
    t << "#points\r\n" << side * side << "\r\n";
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            t << -1 + i * CellWidth << " " << -1 + j * CellWidth << "\r\n";
    t << "#end\r\n#blocks\r\n1\r\nID=1 B1 kind=1 mat=1 NCells=" << GridCells * GridCells
      << "\r\n#end\r\n#boundaries\r\n0\r\n#end\r\n#cuvette' boundaries\r\n0\r\n#end\r\n";
    t << "#cells\r\n" << GridCells * GridCells << "\r\n";
    // The points above were written row by row and count from 1, so column i of row j is point j *
    // side + i + 1. The first cell gets the vertices 1, 2, 43 and 42, in order around the square;
    // a change in the order of the points has to be followed here.
    for (int j = 0; j < GridCells; ++j)
        for (int i = 0; i < GridCells; ++i)
            t << -1 + (i + 0.5) * CellWidth << " " << -1 + (j + 0.5) * CellWidth << " 4 "
              << j * side + i + 1 << " " << j * side + i + 2 << " " << (j + 1) * side + i + 2
              << " " << (j + 1) * side + i + 1 << "\r\n";
    t << "#end\r\n#points_values\r\n4 Vx Vy Ux Uy\r\n";
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const double x = -1 + i * CellWidth, y = -1 + j * CellWidth;
            t << -y << " " << x << " " << uSpeed << " 0\r\n";
        }
    t << "#end\r\n#cells_values\r\n0\r\n#end\r\n#BOUNDARIES\r\n0\r\n#end\r\n";
    t << "#vectors\r\nVx Vy Ux Uy #end\r\n";
    return t.str();
}

class TraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        view.Create(false, nullptr);
        // The three frames differ in the speed of the uniform field: 1, 2 and 3. Frame 1 is loaded
        // explicitly below, because the reader ends on the last one.
        std::ofstream(file, std::ios::binary) << GridFrame(1, 1) + GridFrame(2, 2) + GridFrame(3, 3);
        std::string error;
        view.ReadResultsFile(file, "", error, false);
        ASSERT_EQ(error, "");
        ASSERT_EQ(view.LoadCategory(1), "");
        ASSERT_EQ(view.LoadFrame(1), "");
        ASSERT_EQ(view.vectorPairs.size(), 2u);
    }
    void TearDown() override {
        view.Destroy();
        BsInit();
    }
    // A probe of the given pair at a physical point (model y is negated).
    int Probe(int pair, double x, double y) {
        // The probe takes the pair that is active when it is added, so the pair is set first. The
        // returned number counts from 1.
        view.SetActivePair(pair);
        return view.AddTraceProbe(x, -y);
    }
    // The index counts from 1, and 0 means that the probe has no trace. ASSERT cannot be used in a
    // function that returns a value, so std::max keeps a 0 from wrapping round to a huge subscript
    // after the failed check. The result refers into the table, so fetch it again after counting.
    const TraceValuesType &Trace(int n) {
        const int index = view.TraceValuesIndex(n);
        EXPECT_GT(index, 0);
        return view.traceValues[std::size_t(std::max(index, 1) - 1)];
    }

    testing::ScratchFolder scratch;
    testing::RecordingDialogs dialogs;
    std::string file = scratch.Root() + "grid.cgs";
    testing::PictureBox box{200, 200};
    ViewComplete view;
};

TEST_F(TraceTest, RotatingFieldStaysOnItsCircleAndStopsWhenItComesBack) {
    const int n = Probe(1, 0.5, 0.01);
    view.CountTrace(n);
    const TraceValuesType &t = Trace(n);
    const double radius = std::hypot(0.5, 0.01);
    for (const std::vector<TracePointType> *list : {&t.forward, &t.backward}) {
        ASSERT_GT(list->size(), 50u);
        EXPECT_FLOAT_EQ(list->front().x, 0.5f);
        for (const TracePointType &p : *list)
            ASSERT_NEAR(std::hypot(p.x, p.y), radius, 0.01 * radius);
        // Around the circle and stopped near the start, in a cell it had passed.
        const TracePointType &last = list->back();
        // The start is at y = -0.01 in the model, hence the plus sign. The trace may end up to
        // three cells, 0.15, away from it.
        EXPECT_LT(std::hypot(last.x - 0.5, last.y + 0.01), 3 * CellWidth);
    }
    // Forward turns counterclockwise in physical terms: physical y grows first.
    EXPECT_LT(t.forward[1].y, t.forward[0].y);
    EXPECT_GT(t.backward[1].y, t.backward[0].y);
    EXPECT_FALSE(view.traceProbes[std::size_t(n - 1)].needsRecount);
}

TEST_F(TraceTest, ATraceLeavingTheMeshEndsInsideIt) {
    const int n = Probe(2, 0.1, 0.013);
    view.CountTrace(n);
    const TraceValuesType &t = Trace(n);
    ASSERT_FALSE(t.forward.empty());
    ASSERT_FALSE(t.backward.empty());
    // The field runs along x, so both ends are known: the forward one lies between 0.9 and 1 and
    // the backward one between -1 and -0.9, at most two cells from the edge.
    EXPECT_GT(t.forward.back().x, 1 - 2 * CellWidth);
    EXPECT_LE(t.forward.back().x, 1.0f);
    EXPECT_LT(t.backward.back().x, -1 + 2 * CellWidth);
    EXPECT_GE(t.backward.back().x, -1.0f);
    EXPECT_FLOAT_EQ(t.xmin, t.backward.back().x);
    EXPECT_FLOAT_EQ(t.xmax, t.forward.back().x);
}

TEST_F(TraceTest, NoTraceOutsideTheMeshOrWhereTheFieldVanishes) {
    int n = Probe(2, 3, 0);
    view.CountTrace(n);
    EXPECT_EQ(view.TraceValuesIndex(n), 0);
    // The centre of the rotating field has no speed: an earlier trace loses its points.
    n = Probe(1, 0.5, 0);
    view.CountTrace(n);
    ASSERT_GT(view.TraceValuesIndex(n), 0);
    // The probe is moved in the table itself, so the trace counted at the old place is still
    // there. Counting again keeps its entry and empties both lists, whereas the probe outside the
    // mesh never got an entry.
    view.traceProbes[std::size_t(n - 1)].x = 0;
    view.traceProbes[std::size_t(n - 1)].y = 0;
    view.CountTrace(n);
    ASSERT_GT(view.TraceValuesIndex(n), 0);
    EXPECT_TRUE(Trace(n).forward.empty());
    EXPECT_TRUE(Trace(n).backward.empty());
}

TEST_F(TraceTest, StepHalvingEndsAtAFieldThatIsNotFinite) {
    // A column of points with no finite value ahead of the start: the step
    // error there never meets the tolerance, however small the step.
    const int side = GridCells + 1;
    // Column 30 lies at x = -1 + 30 x 0.05 = 0.5, and value 2, counted from 0, is Ux. The start at
    // 0.1 is left of that column, so only the forward trace runs into it; the backward one has to
    // reach the edge as usual.
    for (int j = 0; j < side; ++j)
        view.pointValues[std::size_t(j * side + 30) * view.nPointValues + 2] =
            std::numeric_limits<double>::quiet_NaN();
    const int n = Probe(2, 0.1, 0.013);
    view.CountTrace(n);
    const TraceValuesType &t = Trace(n);
    ASSERT_FALSE(t.forward.empty());
    EXPECT_LT(t.forward.back().x, 0.5f);
    EXPECT_LT(t.backward.back().x, -0.9f);
}

TEST(TraceThinning, FiveThousandPointsAreStoredAsTwoThousandWithBothEnds) {
    std::vector<TracePointType> recorded;
    // The cell number carries k, so the order and the ends can be read back from the thinned list.
    // The start point passed to ThinTrace has cell 0 and is not among the recorded ones.
    for (int k = 1; k <= 5000; ++k)
        recorded.push_back({double(k), float(k), 0, k});
    std::vector<TracePointType> list;
    ViewProbes::ThinTrace(recorded, {1, 0, 0, 0}, list);
    ASSERT_EQ(list.size(), 2000u);
    EXPECT_EQ(list.front().cell, 0);
    EXPECT_EQ(list.back().cell, 5000);
    for (std::size_t k = 1; k < list.size(); ++k)
        ASSERT_GT(list[k].cell, list[k - 1].cell) << k;
    // Fewer than the cap keep every recorded point but the one before the last.
    recorded.resize(10);
    ViewProbes::ThinTrace(recorded, {1, 0, 0, 0}, list);
    // The start and ten recorded points would make 11. Without recorded point 9 the list holds the
    // cells 0 to 8 and 10, which is ten.
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[1].cell, 1);
    EXPECT_EQ(list.back().cell, 10);
}

TEST_F(TraceTest, AProbeOfAllFramesIsCountedInEveryFrame) {
    const int n = Probe(2, 0.1, 0.013);
    // One call counts the probe in all three frames and comes back to frame 1. The loop below only
    // loads the frames and never counts, so the traces it finds were stored with them.
    EXPECT_TRUE(view.CountTraceProbe(n, false));
    EXPECT_EQ(view.newTraceProbe, 0);
    EXPECT_EQ(view.currentFrame, 1);
    for (int f = 1; f <= 3; ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(view.LoadFrame(f), "");
        const TraceValuesType &t = Trace(n);
        ASSERT_FALSE(t.forward.empty());
        // Each frame's own speed: U = (f, 0).
        EXPECT_NEAR(t.forward.back().speed, f, 1e-9);
    }
}

TEST_F(TraceTest, TraceDrawingFollowsTheCountedPoints) {
    view.BindPaintBox(box);
    const int n = Probe(2, 0.1, 0.013);
    view.ActiveProbeKind = ViewProbes::ProbeTrace;
    view.TraceColor = 0x0000FF;
    view.TraceContrast = 256;
    view.CountTrace(n);
    view.Redraw();
    const DrawingSlot &slot = *view.Slot();
    // The red trace runs across the picture through the start point's row.
    std::int32_t column, row;
    double u, v;
    // x = 0.5 lies on the forward trace, 0.4 beyond the start, and y is the negated 0.013 of the
    // probe. The checked pixel is thus one the line has to cross.
    view.Project(0.5, -0.013, u, v);
    view.WorldToScreen(u, v, column, row);
    int red = 0;
    // Two rows on either side are accepted too, so that rounding to whole pixels does not decide
    // the test.
    for (int dy = -2; dy <= 2; ++dy)
        red += testing::PixelAt(slot, view.HalfColumn(true, column), row + dy) == 0x0000FF ? 1 : 0;
    EXPECT_GT(red, 0);
    testing::KeepPicture(slot, "trace");
}

}  // namespace
}  // namespace viewer
