/*
 * Fills triangles given by pixel corners into a slot picture and checks two things for the pixels:
 * their colour and the id of their owner. The fixture opens a pass on an unpainted picture with no
 * owners; each fill test then calls FillTriangle and reads colours and owners back. A test that
 * changes the geometry has to begin the pass again. The last test needs no view: it checks where a
 * level line crosses a triangle.
 */
#include "viewer/model/VvTrig.h"

#include "viewer/model/tests/PictureBox.h"

#include <gtest/gtest.h>

#include <set>

namespace viewer {
namespace {

constexpr TColor White = 0xFFFFFF;

// A view of 40 x 30 pixels with one variable shown over 0..4; the axis at column 0.
class TriangleFillTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.Create(false, nullptr);
        view.BindPaintBox(box);
        view.AddVariable("T", "");
        view.SetActiveVariable(1);
        // This is a copy, so the range reaches the view only through PutActiveParamItem, and that
        // has to happen before the pass begins. The limits are text; the corner values in the fill
        // tests, 0.5 to 3.9, lie inside them.
        ParamItemType item = view.GetActiveParamItem();
        item.rangeMode = 2;
        item.manualMinimum = "0";
        item.manualMaximum = "4";
        view.PutActiveParamItem(item);
        pass = view.Slot()->NewSlotPass();
        view.BeginPass(pass);
        // The owners are emptied and declared valid by hand, so a pixel carries a test's id only
        // if FillTriangle put it there.
        view.Slot()->ClearSlotOwners();
        view.Slot()->SetSlotOwnersValid(true);
    }
    void TearDown() override { view.Destroy(); }

    // Every pixel owned by the id.
    std::vector<std::pair<int, int>> Owned(std::int32_t id) const {
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < box.size.height(); ++y)
            for (int x = 0; x < box.size.width(); ++x)
                if (view.Slot()->GetSlotOwner(x, y) == id)
                    out.push_back({x, y});
        return out;
    }

    testing::PictureBox box{40, 30};
    ViewTrigs view;
    int pass = 0;
};

TEST_F(TriangleFillTest, CornerPixelsTakeTheirCornersColour) {
    const PixelCornerType corners[3] = {{2, 2, 1}, {37, 5, 2}, {10, 27, 3}};
    TriangleFillType fill;
    fill.ownerId = 7;
    view.FillTriangle(pass, 2, corners, fill);
    for (const PixelCornerType &c : corners) {
        EXPECT_EQ(testing::PixelAt(*view.Slot(), c.x, c.y), view.ValueColor(c.value));
        EXPECT_EQ(view.Slot()->GetSlotOwner(c.x, c.y), 7);
    }
    // Inside, the colour follows the plane: three or more colours, none white.
    std::set<TColor> colours;
    for (auto [x, y] : Owned(7))
        colours.insert(testing::PixelAt(*view.Slot(), x, y));
    // More than three means at least four, so colours from between the corners must appear as
    // well.
    EXPECT_GT(colours.size(), 3u);
    EXPECT_EQ(colours.count(White), 0u);
    testing::KeepPicture(*view.Slot(), "triangle-gradient");
}

TEST_F(TriangleFillTest, CornersOfOneStepAreFilledUniformly) {
    ParamItemType item = view.GetActiveParamItem();
    item.smooth = false;
    // Four steps over 0..4 are each 1 wide, so 1.1, 1.5 and 1.9 all fall in the step from 1 to 2
    // and share one colour.
    item.steps = 4;
    view.PutActiveParamItem(item);
    const PixelCornerType corners[3] = {{2, 2, 1.1}, {37, 5, 1.5}, {10, 27, 1.9}};
    TriangleFillType fill;
    fill.ownerId = 3;
    view.FillTriangle(pass, 2, corners, fill);
    const auto owned = Owned(3);
    // An empty list would pass the loop below; the triangle covers about 425 pixels.
    ASSERT_GT(owned.size(), 100u);
    for (auto [x, y] : owned)
        ASSERT_EQ(testing::PixelAt(*view.Slot(), x, y), view.ValueColor(1.1)) << x << "," << y;
}

TEST_F(TriangleFillTest, CollinearCornersLeaveANeighboursPixels) {
    // At row 10 this triangle reaches from x = 5 to 30 - 25 * 5 / 20 = 23.75. Columns 21 to 25,
    // around the slanted edge, are left unchecked below.
    const PixelCornerType neighbour[3] = {{5, 5, 0.5}, {30, 5, 0.5}, {5, 25, 0.5}};
    TriangleFillType fill;
    fill.ownerId = 1;
    view.FillTriangle(pass, 2, neighbour, fill);
    const TColor neighbourColour = testing::PixelAt(*view.Slot(), 6, 6);
    // A flat triangle along row 10 through the neighbour and out of it.
    const PixelCornerType flat[3] = {{0, 10, 3}, {20, 10, 3.5}, {39, 10, 3.9}};
    fill.ownerId = 2;
    view.FillTriangle(pass, 2, flat, fill);
    for (int x = 0; x < 40; ++x) {
        const std::int32_t owner = view.Slot()->GetSlotOwner(x, 10);
        if (x >= 5 && x <= 20) {
            EXPECT_EQ(owner, 1) << x;
            EXPECT_EQ(testing::PixelAt(*view.Slot(), x, 10), neighbourColour) << x;
        } else if (x > 25) {
            EXPECT_EQ(owner, 2) << x;
            EXPECT_NE(testing::PixelAt(*view.Slot(), x, 10), White) << x;
        }
    }
    // The pixel at a corner takes that corner's value.
    EXPECT_EQ(testing::PixelAt(*view.Slot(), 39, 10), view.ValueColor(3.9));
}

TEST_F(TriangleFillTest, InactiveBlocksAndOwnersOnly) {
    view.inactiveBlockColor = 0x00C0C0C0;
    const PixelCornerType left[3] = {{1, 1, 1}, {18, 1, 2}, {1, 28, 3}};
    const PixelCornerType right[3] = {{21, 1, 1}, {38, 1, 2}, {21, 28, 3}};
    TriangleFillType inactive;
    inactive.ownerId = 4;
    inactive.active = false;
    // A fixed colour and a pattern are given too, to show that neither gets past the inactive
    // colour.
    inactive.fixedColor = 0x0000FF;
    inactive.pattern = std::string(32, '1') + std::string(32, '0');
    view.FillTriangle(pass, 2, left, inactive);
    for (auto [x, y] : Owned(4))
        ASSERT_EQ(testing::PixelAt(*view.Slot(), x, y), view.inactiveBlockColor) << x << "," << y;

    TriangleFillType ownersOnly;
    ownersOnly.ownerId = 5;
    // With draw off the owner ids are still written while the pixels stay white.
    ownersOnly.draw = false;
    view.FillTriangle(pass, 2, right, ownersOnly);
    const auto owned = Owned(5);
    ASSERT_GT(owned.size(), 100u);
    EXPECT_EQ(view.Slot()->GetSlotOwner(25, 5), 5);
    for (auto [x, y] : owned)
        ASSERT_EQ(testing::PixelAt(*view.Slot(), x, y), White);
}

TEST_F(TriangleFillTest, MirroredHalfOfASymmetricPicture) {
    view.symmetric = true;
    view.xOffset = 20;
    // SetUp began the pass before the mirror settings were changed, so it is begun again and the
    // owners are emptied again.
    view.BeginPass(pass);
    view.Slot()->ClearSlotOwners();
    view.Slot()->SetSlotOwnersValid(true);
    const PixelCornerType corners[3] = {{2, 2, 1}, {15, 5, 2}, {6, 25, 3}};
    TriangleFillType fill;
    fill.ownerId = 9;
    view.FillTriangle(pass, 3, corners, fill);
    // One call paints both halves about column 20: the corner (15, 5) shows at column 35 and at
    // column 5.
    for (const PixelCornerType &c : corners) {
        EXPECT_EQ(testing::PixelAt(*view.Slot(), 20 + c.x, c.y), view.ValueColor(c.value));
        EXPECT_EQ(testing::PixelAt(*view.Slot(), 20 - c.x, c.y), view.ValueColor(c.value));
    }
    view.leftHalfShown = false;
    const int next = view.Slot()->NewSlotPass();
    view.BeginPass(next);
    view.FillTriangle(next, 3, corners, fill);
    // Column 14 = 20 - 6 was painted in the first pass and has to be white in the new one, while
    // its twin 26 = 20 + 6 is filled.
    EXPECT_EQ(testing::PixelAt(*view.Slot(), 14, 8), White);
    EXPECT_NE(testing::PixelAt(*view.Slot(), 26, 8), White);
}

TEST(ContourInTriangle, LevelsAgainstCorners) {
    const ValuePointType corners[3] = {{0, 0, 1}, {4, 0, 2}, {0, 4, 3}};
    ValuePointType a, b;
    // Through the minimum corner: both ends there.
    ASSERT_TRUE(ViewTrigs::ContourInTriangle(corners, 1, a, b));
    EXPECT_DOUBLE_EQ(a.x, 0);
    EXPECT_DOUBLE_EQ(a.y, 0);
    EXPECT_DOUBLE_EQ(b.x, 0);
    EXPECT_DOUBLE_EQ(b.y, 0);
    // Halfway from the middle to the maximum corner.
    ASSERT_TRUE(ViewTrigs::ContourInTriangle(corners, 2.5, a, b));
    // From 3 down to 1 the level 2.5 lies a quarter of the way, so y = 4 - 1 = 3; from 3 down to 2
    // it lies halfway, which gives (2, 2).
    EXPECT_DOUBLE_EQ(a.y, 3);  // on the edge from 3 down to 1
    EXPECT_DOUBLE_EQ(b.x, 2);
    EXPECT_DOUBLE_EQ(b.y, 2);
    EXPECT_FALSE(ViewTrigs::ContourInTriangle(corners, 0.5, a, b));
    EXPECT_FALSE(ViewTrigs::ContourInTriangle(corners, 3.5, a, b));
    const ValuePointType flat[3] = {{0, 0, 2}, {4, 0, 2}, {0, 4, 2}};
    EXPECT_FALSE(ViewTrigs::ContourInTriangle(flat, 2, a, b));
    // Equal values on an edge: the corner farther from the origin.
    const ValuePointType p = ViewTrigs::ContourCrossing({1, 0, 2}, {3, 0, 2}, 2);
    EXPECT_DOUBLE_EQ(p.x, 3);
}

}  // namespace
}  // namespace viewer
