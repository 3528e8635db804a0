#include "viewer/model/VvLines.h"

#include "viewer/model/tests/PictureBox.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

// Picture-plane unit = 2 pixels; picture point (0, 0) at pixel (100, 100).
class UserLinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.Create(false, nullptr);
        view.BindPaintBox(box);
        view.scale = 2;
        view.xOffset = 100;
        view.yOffset = 100;
        view.currentColor = 0x0000FF;
        view.currentWidth = 2;
    }
    void TearDown() override { view.Destroy(); }
    std::string Drag(std::int32_t c1, std::int32_t r1, std::int32_t c2, std::int32_t r2) {
        std::string error;
        view.RubberBandStart(c1, r1);
        view.RubberBandStart(c2, r2);
        view.RubberBandEnd(true, error);
        return error;
    }

    testing::PictureBox box{200, 200};
    ViewLines view;
};

TEST_F(UserLinesTest, DragsAndTheTableLimit) {
    EXPECT_EQ(Drag(100, 100, 104, 104), "");
    EXPECT_TRUE(view.lines.empty());
    EXPECT_EQ(Drag(100, 100, 105, 100), "");
    ASSERT_EQ(view.lines.size(), 1u);
    const UserLineItem &l = view.lines[0];
    EXPECT_FLOAT_EQ(l.x1, 0);
    EXPECT_FLOAT_EQ(l.x2, 2.5f);
    EXPECT_EQ(l.color, 0x0000FFu);
    EXPECT_EQ(l.width, 2);
    EXPECT_FALSE(l.rectangle);
    // A straight line snaps to the start row.
    view.drawKind = ViewLines::DrawKindStraight;
    EXPECT_EQ(Drag(100, 100, 140, 110), "");
    EXPECT_FLOAT_EQ(view.lines[1].y2, 0);
    view.drawKind = ViewLines::DrawKindRectangle;
    EXPECT_EQ(Drag(100, 100, 140, 120), "");
    EXPECT_TRUE(view.lines[2].rectangle);

    // A transient clear drops selections only; a data clear the lines.
    view.lines[0].selection = UserLineItem::Whole;
    view.Clear(ViewMain::ClearTransient);
    ASSERT_EQ(view.lines.size(), 3u);
    EXPECT_EQ(view.lines[0].selection, 0);
    view.Clear(ViewMain::ClearData);
    EXPECT_TRUE(view.lines.empty());

    std::string error;
    while (view.lines.size() < 1000)
        view.AddLine(false, error, 0, 0, 1, 1);
    EXPECT_EQ(Drag(100, 100, 140, 120), "Too many lines.");
    EXPECT_EQ(view.lines.size(), 1000u);
}

TEST_F(UserLinesTest, SelectingWholeLinesEndsAndCorners) {
    std::string error;
    view.AddLine(false, error, 0, 0, 40, 0);  // pixels (100, 100) to (180, 100)
    ASSERT_TRUE(view.SelectLineAt(140, 102));
    EXPECT_EQ(view.lines[0].selection, UserLineItem::Whole);
    ASSERT_TRUE(view.SelectLineAt(140, 102));
    EXPECT_EQ(view.lines[0].selection, 0);
    EXPECT_FALSE(view.SelectLineAt(140, 110));

    // Near the end: only the end, and a move takes only the end along.
    ASSERT_TRUE(view.SelectLineAt(178, 101));
    EXPECT_EQ(view.lines[0].selection, 1 << 2);
    view.MoveSelected(5, 5);
    EXPECT_FLOAT_EQ(view.lines[0].x1, 0);
    EXPECT_FLOAT_EQ(view.lines[0].x2, 45);
    EXPECT_FLOAT_EQ(view.lines[0].y2, 5);

    // The end of a rectangle's fourth side is its corner 1.
    view.AddLine(true, error, -40, -40, -20, -20);  // pixels (20, 20) to (60, 60)
    ASSERT_TRUE(view.SelectLineAt(20, 22));
    EXPECT_EQ(view.lines[1].selection, 1 << 1);
    view.MoveSelected(-1, -1);
    EXPECT_FLOAT_EQ(view.lines[1].x1, -41);
    EXPECT_FLOAT_EQ(view.lines[1].x2, -20);

    // Drawn in picture-plane units: after a zoom the line is still on its spot.
    view.DeselectAll();
    view.scale = 4;
    view.Slot()->NewSlotPass();
    view.BeginPass(view.Slot()->SlotPass());
    view.Draw(view.Slot()->SlotPass());
    EXPECT_EQ(testing::PixelAt(*view.Slot(), 101, 100), 0x0000FFu);
    testing::KeepPicture(*view.Slot(), "user-lines");
}

}  // namespace
}  // namespace viewer
