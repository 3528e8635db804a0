/*
 * Checks the walk along a curve and the pixels that polylines and rulers leave in the picture.
 * BeginCurve loads the points and NextCurvePoint hands them out until it returns false. For
 * pictures, objects are added to the layer, a slot pass is started, Draw paints them and the tests
 * read single pixels back. Each redraw in a loop clears the objects and begins a new pass first,
 * so nothing of the previous case remains.
 */
#include "viewer/model/VvPolyLines.h"

#include "viewer/model/tests/PictureBox.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace viewer {
namespace {

constexpr TColor White = 0xFFFFFF;
// Red sits in the low byte of a colour.
constexpr TColor Red = 0x0000FF;

TEST(CurveWalk, SplinesAndStraightPieces) {
    ViewPolyLines view;
    view.Create(false, nullptr);
    view.scale = 100;
    // Two points: the repeated ends make the spline a line, walked in 1/64 steps.
    view.BeginCurve(true, ViewSplains::StepAdaptive, {{0, 0}, {1, 0}});
    std::vector<double> xs;
    double x, y;
    while (view.NextCurvePoint(x, y)) {
        EXPECT_DOUBLE_EQ(y, 0);
        xs.push_back(x);
    }
    // 64 steps and the starting point.
    ASSERT_EQ(xs.size(), 65u);
    EXPECT_DOUBLE_EQ(xs.front(), 0);
    EXPECT_NEAR(xs.back(), 1, 1e-6);
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));

    view.BeginCurve(false, ViewSplains::StepAdaptive, {{0, 0}, {1, 2}, {3, 4}});
    int n = 0;
    while (view.NextCurvePoint(x, y))
        ++n;
    // Without the spline each given point comes out once, and the call that returns false leaves x
    // and y at the last one.
    EXPECT_EQ(n, 3);
    EXPECT_DOUBLE_EQ(x, 3);
    // A single point makes no curve.
    view.BeginCurve(true, ViewSplains::StepAdaptive, {{1, 1}});
    EXPECT_FALSE(view.NextCurvePoint(x, y));
    view.Destroy();
}

// One model unit is 10 pixels and model y = 0 lies on row 50. The group has to exist before lines
// are added, because they join currentGroup.
class PolylinePictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.Create(false, nullptr);
        view.BindPaintBox(box);
        view.scale = 10;
        view.xOffset = 0;
        view.yOffset = 50;
        pass = view.Slot()->NewSlotPass();
        view.BeginPass(pass);
        view.currentGroup = std::uint16_t(view.AddGroup("Plot", 'N'));
    }
    void TearDown() override { view.Destroy(); }
    TColor At(int x, int y) const { return testing::PixelAt(*view.Slot(), x, y); }
    // Adds one red polyline; it is measured only after its last point is in, and drawn by the
    // caller.
    void Line(std::vector<PolyPointType> points) {
        view.AddPolyline(0, 0, Red, false, "", 0);
        for (const PolyPointType &p : points)
            view.AddPolylinePoint(p.x, p.y);
        view.MeasurePolyline();
    }

    testing::PictureBox box{100, 100};
    ViewPolyLines view;
    int pass = 0;
};

// A last piece of one pixel must not be dropped as too short: the line has to reach column 16 and
// stop there.
TEST_F(PolylinePictureTest, TheLastShortPieceIsJoined) {
    // 1.0 to 1.5 units is 5 pixels, 1.5 to 1.6 one more.
    Line({{1, 0}, {1.5f, 0}, {1.6f, 0}});
    view.Draw(pass);
    EXPECT_EQ(At(10, 50), Red);
    EXPECT_EQ(At(15, 50), Red);
    EXPECT_EQ(At(16, 50), Red);
    EXPECT_EQ(At(17, 50), White);
}

TEST_F(PolylinePictureTest, MirrorModes) {
    const struct {
        char mode;
        int x, y;  // where the copy of (30, 30) lands
    } cases[] = {{'N', -1, -1}, {'L', -1, -1}, {'U', 30, 70}, {'D', 30, 70}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // Clearing the objects keeps the groups, so the mirror mode can be set on the group made
        // in SetUp.
        view.ClearObjects();
        view.groups.back().mirror = c.mode;
        view.xOffset = 0;
        pass = view.Slot()->NewSlotPass();
        view.BeginPass(pass);
        // Up and down mirror about row 50, which takes row 30 to 70. The left copy would lie at
        // negative columns with the axis at column 0, so nothing of it is visible.
        Line({{2, -2}, {4, -2}});  // row 30, columns 20..40
        view.Draw(pass);
        EXPECT_EQ(At(30, 30), Red);
        if (c.x >= 0)
            EXPECT_EQ(At(c.x, c.y), Red);
        else
            EXPECT_EQ(At(30, 70), White);
    }
    // Left or right: about the symmetry axis.
    view.ClearObjects();
    view.groups.back().mirror = 'R';
    view.xOffset = 50;
    pass = view.Slot()->NewSlotPass();
    view.BeginPass(pass);
    Line({{2, -2}, {4, -2}});
    view.Draw(pass);
    // The axis is now at column 50: the line covers columns 70 to 90 and its copy 10 to 30.
    EXPECT_EQ(At(80, 30), Red);
    EXPECT_EQ(At(20, 30), Red);
    testing::KeepPicture(*view.Slot(), "polyline-mirror");
}

}  // namespace
}  // namespace viewer

namespace viewer {
namespace {

TEST_F(PolylinePictureTest, RulerLabelsKeepClearOfEachOther) {
    // Along row 60 from column 10 to 90, ticks every 8 pixels, labels far wider.
    for (const char *format : {"8.3F", "5n%s"}) {  // a format printf must never see
        SCOPED_TRACE(format);
        view.ClearObjects();
        pass = view.Slot()->NewSlotPass();
        view.BeginPass(pass);
        view.AddRuler(3, 1, 1, 9, 1, 0, 1000, 10, format);
        view.Draw(pass);
        int longTicks = 0;
        for (int i = 0; i <= 10; ++i) {
            const int x = 10 + 8 * i;
            // All eleven ticks reach at least 5 pixels below the ruler; the long ones reach 10.
            ASSERT_EQ(At(x, 65), 0u) << i;
            longTicks += At(x, 70) == 0;
        }
        // The labels are judged by the long ticks: some must be left out for lack of room, but
        // both ends keep theirs.
        EXPECT_GE(longTicks, 2);
        EXPECT_LE(longTicks, 6);
        EXPECT_EQ(At(10, 70), 0u);
        EXPECT_EQ(At(90, 70), 0u);
    }
    testing::KeepPicture(*view.Slot(), "ruler");
}

}  // namespace
}  // namespace viewer
