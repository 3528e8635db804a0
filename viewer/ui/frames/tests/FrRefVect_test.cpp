/*
 * Checks the reference vector window: the arithmetic that splits an area into margins, shaft and
 * arrow head, and the window that applies it to a view. The fixture gives the view one vector pair
 * at one pixel per unit, so lengths in values and in pixels can be compared directly. Tests change
 * the view's fields, open the frame, then read back its width, the text it stored in the view, or
 * the pixels it drew.
 */
#include "viewer/ui/frames/FrRefVect.h"

#include "platform/IniFile.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace viewer {
namespace {

class RefVectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.Create(false, nullptr);
        view.vectorPairs = {{"Vx", "Vy"}};
        view.vectorParams.resize(1);
        view.vectorParams[0].autoSizePending = false;
        view.vectorParams[0].relativeScale = 1;  // one pixel per unit at zoom 1
        // Pairs are counted from one here, so 1 goes with vectorPairs[0] and vectorParams[0].
        view.activePair = 1;
        picture.resize(900, 600);
        picture.show();
    }
    void TearDown() override { view.Destroy(); }

    ViewComplete view;
    QWidget picture;
    platform::IniFile settings;
};

// The margins shrink as the area grows: 120 leaves no shaft (120 - 2 * 60), 220 leaves 152 and 600
// leaves 590. A head is two thirds of its shaft, 12 giving 8, but stops at 10 pixels.
TEST(RefVectGeometry, MarginsAndHeads) {
    const int margins[][2] = {{120, 60}, {220, 34}, {320, 7}, {321, 5}, {600, 5}};
    for (auto [w, m] : margins) {
        SCOPED_TRACE(w);
        EXPECT_EQ(TFrameRefVect::GetMargin(120, w), m);
    }
    const int heads[][2] = {{12, 8}, {15, 10}, {16, 10}, {3, 2}, {300, 10}};
    for (auto [shaft, head] : heads) {
        SCOPED_TRACE(shaft);
        EXPECT_EQ(TFrameRefVect::HeadLength(shaft), head);
    }
}

TEST_F(RefVectTest, FixedValueSizesTheAreaUpTo590Pixels) {
    TFrameRefVect frame(view, &settings, &picture);
    int width;
    bool clipped;
    frame.GetWidthByValue("300", width, clipped);
    EXPECT_FALSE(clipped);
    // The narrowest area whose inner length holds 300 pixels.
    EXPECT_GE(width - 2 * TFrameRefVect::GetMargin(120, width), 300);
    // One pixel less must no longer fit, which proves the width is minimal and not merely
    // sufficient.
    EXPECT_LT(width - 1 - 2 * TFrameRefVect::GetMargin(120, width - 1), 300);
    frame.GetWidthByValue("1000", width, clipped);
    EXPECT_TRUE(clipped);
    EXPECT_EQ(width, 590);

    // With the length not fixed, the area follows the reference value. 1000 units would need more
    // than the limit, so the width stops at 590.
    view.refVectorFixedLength = false;
    view.vectorParams[0].referenceValue = "1000";
    frame.OpenVectScale();
    ASSERT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.GetAreaWidth(), 590);
    // The label is the drawn length's value, not the reference value.
    EXPECT_EQ(view.refVectorDrawnText, FormatG12(590 - 2 * 5));
    EXPECT_EQ(view.RefVectorText(), FormatG12(580));
}

// The image is created uninitialised, so the light pixels checked here have to come from
// DrawVectScale. The shaft runs from 58 to 70; the head's back edge is at 62, two pixels to either
// side, and at 61 the shaft row alone may be dark.
TEST_F(RefVectTest, AShaftOf12PixelsGetsAn8PixelHead) {
    TFrameRefVect frame(view, &settings, &picture);
    // An area of 128 has margins of 58: a 12-pixel shaft.
    QImage image(128, 60, QImage::Format_RGB32);
    int needed;
    {
        QPainter canvas(&image);
        needed = frame.DrawVectScale(canvas, image.rect());
    }
    const int shaftRow = needed - 16 + 6;
    const int x2 = 128 - 58;
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    EXPECT_TRUE(dark(58, shaftRow));
    EXPECT_TRUE(dark(x2, shaftRow));
    EXPECT_TRUE(dark(x2 - 8, shaftRow + 2));
    EXPECT_TRUE(dark(x2 - 8, shaftRow - 2));
    for (int y = shaftRow - 3; y <= shaftRow + 3; ++y)
        EXPECT_FALSE(y != shaftRow && dark(x2 - 9, y)) << y;
}

// The correction is written back to the view, not just used for drawing.
TEST_F(RefVectTest, ABadLineWidthBecomesThinnest) {
    view.refVectorWidth = "x";
    TFrameRefVect frame(view, &settings, &picture);
    frame.OpenVectScale();
    EXPECT_EQ(view.refVectorWidth, "0");
}

TEST_F(RefVectTest, RightEdgeDragsOnlyInFixedLength) {
    TFrameRefVect frame(view, &settings, &picture);
    view.refVectorFixedLength = false;
    view.vectorParams[0].referenceValue = "200";
    frame.OpenVectScale();
    // Pending events are delivered before the paint box's width is read for the edge position.
    QApplication::processEvents();
    const int area = frame.GetAreaWidth();
    const QPoint edge(frame.findChild<QWidget *>("PaintBoxScale")->width() - 3, 20);
    // Each drag is three moves: one without the button over the edge, one with it pressed there,
    // and one 40 pixels further right.
    frame.PaintBoxScaleMouseMove(false, edge);
    frame.PaintBoxScaleMouseMove(true, edge);
    frame.PaintBoxScaleMouseMove(true, edge + QPoint(40, 0));
    EXPECT_EQ(frame.GetAreaWidth(), area);

    frame.MenuItemFixedLengthClick();
    const std::string before = view.refVectorDrawnText;
    frame.PaintBoxScaleMouseMove(false, edge);
    frame.PaintBoxScaleMouseMove(true, edge);
    frame.PaintBoxScaleMouseMove(true, edge + QPoint(40, 0));
    EXPECT_EQ(frame.GetAreaWidth(), area + 40);
    EXPECT_NE(view.refVectorDrawnText, before);
}

// Locked blocks opening and closing alike. Once unlocked, a redraw that finds no vector pairs
// hides the window by itself.
TEST_F(RefVectTest, OpensOnlyWithVectorsAndStaysWhileLocked) {
    TFrameRefVect frame(view, &settings, &picture);
    frame.Locked = true;
    frame.OpenVectScale();
    EXPECT_FALSE(frame.isVisible());
    frame.Locked = false;
    frame.OpenVectScale();
    EXPECT_TRUE(view.refVectorVisible);
    frame.Locked = true;
    frame.CloseVectScale(true);
    EXPECT_TRUE(frame.isVisible());
    frame.Locked = false;
    view.vectorPairs.clear();
    frame.RedrawVectScale();
    EXPECT_FALSE(frame.isVisible());
    TFrameRefVect none(view, &settings, &picture);
    none.OpenVectScale();
    EXPECT_FALSE(none.isVisible());
}

}  // namespace
}  // namespace viewer
