/*
 * Checks how a view is fitted into its window and how moved probes are redrawn. The fit is
 * computed from numbers alone, without a picture; the probe test binds a view to a picture box and
 * compares bitmaps and pass numbers between a partial and a full redraw.
 */
#include "viewer/model/VvComplete.h"

#include "viewer/model/tests/PictureBox.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

TEST(ComputeFit, ScaleAndOffsets) {
    // Extents are x0, y0, x1, y1 in a 400 x 300 window, of which 380 x 285 is used. For "plain"
    // the width allows 380 / 10 = 38 and the height 285 / 5 = 57, and the smaller wins. Then
    // xOffset is 10 - 2 * 38 = -66 and yOffset (300 - 5 * 38) / 2 = 55. With both halves shown the
    // width counts twice, giving 19.
    const struct {
        const char *name;
        bool symmetric, right, left;
        float extents[4];
        float scale, xOffset, yOffset;
    } cases[] = {
        {"both halves", true, true, true, {0, 0, 10, 5}, 19, 200, 102},
        // Nothing right of the axis: fitted by height alone.
        {"symmetric, x1 below 0", true, true, true, {-3, 0, -1, 5}, 57, 200, 8},
        {"symmetric, x1 at 0", true, true, true, {0, 0, 0, 5}, 57, 200, 8},
        {"plain", false, true, true, {2, 0, 12, 5}, 38, -66, 55},
        {"left half only", true, false, true, {0, 0, 10, 5}, 38, 390, 55},
        {"right half only", true, true, false, {0, 0, 10, 5}, 38, 10, 55},
        {"no size", false, true, true, {1, 1, 1.0005f, 1.0005f}, -1, 7, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ViewComplete view;
        view.symmetric = c.symmetric;
        view.rightHalfShown = c.right;
        view.leftHalfShown = c.left;
        // Start values that no fit produces: "no size" must leave both alone and report -1 as the
        // scale.
        view.xOffset = 7;
        view.yOffset = 9;
        view.ComputeFit(400, 300, c.extents);
        EXPECT_FLOAT_EQ(view.scale, c.scale);
        EXPECT_FLOAT_EQ(view.xOffset, c.xOffset);
        EXPECT_FLOAT_EQ(view.yOffset, c.yOffset);
    }
}

// A probe that moves is drawn again over the picture saved before the probes:
// no new pass, and the same picture a full pass gives.
TEST(RedrawProbes, DrawsTheProbesOverTheSavedPicture) {
    // Declared before the view, so the box outlives the view bound to it.
    testing::PictureBox box{200, 120};
    ViewComplete view;
    view.Create(false, nullptr);
    view.BindPaintBox(box);
    view.contentKind = ViewMain::ContentResults;
    view.symmetric = false;
    view.scale = view.fitScale = 1;
    view.xOffset = 0;
    view.yOffset = 60;
    view.ActiveProbeKind = ViewProbes::ProbePoint;
    view.AddPointProbe(SideRight, 50, 0);
    view.Redraw();
    const int pass = view.Slot()->SlotPass();
    // A deep copy, so that later drawing into the slot's bitmap cannot change it.
    const QImage before = view.Slot()->SlotBitmap().copy();

    // Probes are numbered from 1.
    view.SelectPointProbe(1);
    view.MoveSelectedPointProbe(SideRight, 120, 10);
    view.RedrawProbes();
    EXPECT_EQ(view.Slot()->SlotPass(), pass);
    const QImage moved = view.Slot()->SlotBitmap().copy();
    EXPECT_NE(moved, before);
    // A full redraw takes a new pass number, yet must give the same pixels as the partial one.
    view.Redraw();
    EXPECT_NE(view.Slot()->SlotPass(), pass);
    EXPECT_EQ(view.Slot()->SlotBitmap(), moved);
    view.Destroy();
}

}  // namespace
}  // namespace viewer
