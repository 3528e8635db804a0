/*
 * Checks the document's view mapping, its ids and counters, its settings and what it draws on an
 * off-screen image. The fixture is used as it comes, so a test that needs a plane drawing, another
 * scale or another origin sets it itself. The numeric tests go through tables of inputs and
 * expected results. The drawing tests change the document, call Redraw or a drawing method, and
 * then look at single pixels or compare the whole bitmap with an earlier copy. Where repaints are
 * counted, the counter is set to 0 just before the calls that matter.
 */
#include "geometry/model/tests/DocFixture.h"

#include "platform/IniFile.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <cmath>

using DwMain = DocTest;

// With the axis at pixel 200, the columns 230 and 170 both lie 30 px away and both give x = 3, as
// a radius has no sign. Going back, side 2 puts x = 3 at 200 - 30 = 170.
TEST_F(DwMain, AxisymmetricScreenPositionsMirrorAboutTheAxis) {
    doc->Scale = 10;
    doc->ViewOrigin = {200, 50};
    float xr, yr, xl, yl;
    doc->ScreenToModel(230, 70, xr, yr);
    doc->ScreenToModel(170, 70, xl, yl);
    EXPECT_FLOAT_EQ(xr, 3);
    EXPECT_FLOAT_EQ(xl, 3);
    EXPECT_FLOAT_EQ(yr, 2);
    int sx, sy, px, py;
    doc->ModelToScreen(3, 2, sx, sy);
    doc->SideToScreen(2, sx, sy, px, py);
    EXPECT_EQ(px, 170);
    EXPECT_EQ(py, 70);
    // Plane drawings carry the origin in ModelToScreen and map sides unchanged.
    doc->AxisSym = false;
    doc->ModelToScreen(-3, 2, sx, sy);
    EXPECT_EQ(sx, 170);
    EXPECT_FALSE(doc->IsSideShown(2));
}

TEST_F(DwMain, UserCoordinatesInvertModelCoordinates) {
    const struct {
        float ax, ay, yScale;
        bool set;
    } cases[] = {{0, 0, 1, false}, {1.5f, -2, 1, true}, {-3, 4, 2.5f, true}, {7, 7, -1, true}};
    // The table covers origins on both sides of zero, and a negative as well as a stretched y
    // scale. The results are compared with a tolerance because the values pass through float.
    for (const auto &c : cases) {
        doc->AxisOrigin = {c.ax, c.ay};
        doc->AxisOriginSet = c.set;
        doc->YScale = c.yScale;
        for (float x : {0.0f, 1.25f, -8.0f}) {
            double ux, uy;
            doc->ModelToUser(x, 3.5, ux, uy);
            float bx, by;
            doc->UserToModel(ux, uy, bx, by);
            EXPECT_NEAR(bx, x, 1e-6);
            EXPECT_NEAR(by, 3.5, 1e-6);
        }
    }
    // A round trip would also succeed if both directions left out the same step. This fixed value
    // pins the direction of y: model 2 becomes user -2 when no origin is set and the scale is 1.
    doc->AxisOriginSet = false;
    doc->YScale = 1;
    double ux, uy;
    doc->ModelToUser(1, 2, ux, uy);
    EXPECT_EQ(uy, -2);
}

// With frame 1 current, frame 0 gives state 1 in view mode 0 but state 0 in modes 1 and 2.
// ShowOtherFrames moves frame 2 from state 2 to state 1 in modes 0 and 2, yet has no effect in
// mode 1.
TEST_F(DwMain, FrameStateByViewMode) {
    const struct {
        int viewMode, frame;
        bool showOthers;
        int state;
    } cases[] = {
        {0, 1, false, 0}, {0, 0, false, 1}, {0, 2, false, 2}, {0, 2, true, 1},
        {1, 0, false, 0}, {1, 2, true, 2},  {2, 0, false, 0}, {2, 2, false, 2},
        {2, 2, true, 1},
    };
    doc->CurrentFrame = 1;
    for (const auto &c : cases) {
        doc->ViewMode = std::uint8_t(c.viewMode);
        doc->ShowOtherFrames = c.showOthers;
        EXPECT_EQ(doc->FrameState(c.frame), c.state)
            << "view " << c.viewMode << " frame " << c.frame << " others " << c.showOthers;
    }
}

TEST_F(DwMain, NewIdTakesTheLowestFreeIdAndReusesReleasedOnes) {
    for (int i = 0; i < 4; ++i) Point(*doc, float(i), 0);
    // Ids 1..4; delete id 3, then ids 1, 2 and 4 are in use.
    doc->DeletePoint(3);
    EXPECT_EQ(doc->NewId(), 3);
    // Id 3 counts as taken from the moment it is handed out, though no object carries it yet. With
    // 1 to 4 all in use, the next one is 5.
    EXPECT_EQ(doc->NewId(), 5);
    doc->DeletePoint(1);
    EXPECT_EQ(doc->NewId(), 1);
    // A full window of 31 moves on to the next one.
    auto d = MakeDoc();
    // No objects are made here, so the ids differ only because the document remembers the ones it
    // gave out.
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(d->NewId(), i);
    EXPECT_EQ(d->NewId(), 32);
}

TEST_F(DwMain, ChangeCountingAndSelectionOrder) {
    EXPECT_EQ(doc->ChangeCount, 0);
    doc->ChangedGeometry();
    doc->ChangedGeometry();
    EXPECT_EQ(doc->ChangeCount, 2);
    doc->Clear(1);
    EXPECT_EQ(doc->ChangeCount, 0);
    // Clear resets the count but leaves the changed flag up, so the two must not be taken for one
    // another.
    EXPECT_TRUE(doc->GeometryChanged);

    ObjectFlags flags = 0;
    std::uint16_t order = 0;
    // 65534 is one below the largest 16-bit value. The first selection gets 65535 and the second
    // gets 65535 again; wrapping round to 0 would give a selected object the order of an
    // unselected one.
    doc->SelectionCounter = 65534;
    doc->SetSelected(true, order, flags);
    EXPECT_EQ(order, 65535);
    std::uint16_t second = 0;
    ObjectFlags flags2 = 0;
    doc->SetSelected(true, second, flags2);
    EXPECT_EQ(second, 65535);
    doc->SetSelected(false, second, flags2);
    EXPECT_EQ(doc->SelectionCounter, 65534);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(HasMark(flags2, Of::Selected));
    doc->UnselectAll(false);
    EXPECT_EQ(doc->SelectionCounter, 0);
}

TEST_F(DwMain, SettingsAreReadAndClamped) {
    platform::IniFile ini;
    // A missing grid step gives 10, but one that is present and unusable, such as 0 or abc, gives
    // 5. A decimal comma is accepted, so 2,5 reads as 2.5. Geom Zero is raised to 0.001 when it is
    // smaller.
    const struct {
        const char *text;
        float gridStep, geomZero;
        int pointSize;
    } cases[] = {
        {"", 10, 0.001f, 3},
        {"[Geometry]\nGrid step=2,5\nGeom Zero=0.01\nPoints size=6\n", 2.5f, 0.01f, 6},
        {"[Geometry]\nGrid step=0\nGeom Zero=0.0001\n", 5, 0.001f, 3},
        {"[Geometry]\nGrid step=abc\nGeom Zero=x\n", 5, 0.001f, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ini.SetText(c.text);
        // The same document serves all the cases, so the point size of 6 from the second one must
        // fall back to 3 in the third, where the key is absent.
        doc->ReadSettings(ini);
        EXPECT_FLOAT_EQ(doc->GridStep, c.gridStep);
        EXPECT_FLOAT_EQ(doc->GeomZero, c.geomZero);
        EXPECT_EQ(doc->PointSize, c.pointSize);
        EXPECT_EQ(doc->PointWidth, 1);
    }
}

TEST_F(DwMain, ZoomStaysWithinItsBoundsAndKeepsThePointUnderTheMouse) {
    doc->Scale = 2;
    doc->ViewOrigin = {100, 100};
    float x0, y0;
    doc->ScreenToModel(300, 150, x0, y0);
    // The model point under the mouse is (100, 25) before and after. At the new scale of 8, the
    // tolerance of 0.2 is 1.6 px, which leaves room for an origin in whole pixels.
    doc->ZoomAt(300, 150, 4);
    float x1, y1;
    doc->ScreenToModel(300, 150, x1, y1);
    EXPECT_NEAR(x1, x0, 0.2);
    EXPECT_NEAR(y1, y0, 0.2);
    // Wheel steps one after another from a far view: the point stays within a
    // pixel of the mouse at the last scale, the pixel rounding of each step
    // never adding up.
    doc->Scale = 3.7f;
    doc->ViewOrigin = {113, 97};
    // Worked out in double from the starting values and not through ScreenToModel, so that the
    // target itself is free of float rounding.
    const double ux = (301 - 113) / 3.7, uy = (149 - 97) / 3.7;
    // An error of a pixel's fraction that stays in is magnified 1.25 times by each further step,
    // so over 40 steps it would grow far beyond the one pixel allowed below.
    for (int i = 0; i < 40; ++i) doc->ZoomAt(301, 149, 1.25);
    EXPECT_LT(std::fabs(doc->ViewOrigin.X + ux * doc->Scale - 301), 1);
    EXPECT_LT(std::fabs(doc->ViewOrigin.Y + uy * doc->Scale - 149), 1);
    doc->ZoomAt(0, 0, 1e9);
    EXPECT_EQ(doc->Scale, MaxScale);
    doc->ZoomAt(0, 0, 1e-30);
    EXPECT_EQ(doc->Scale, MinScale);
    // Comparisons with NaN are false, so a plain clamp can let it through. The scale must stay
    // where the call before left it.
    doc->ZoomAt(0, 0, std::nan(""));
    EXPECT_EQ(doc->Scale, MinScale);
}

// With three digits set, a value that rounds to nothing is written in the short form 0.0, while
// 2.0004 keeps its three zeros.
TEST_F(DwMain, FormatCoordUsesTheDocumentsDigits) {
    doc->NDigitsXY = 3;
    EXPECT_EQ(doc->FormatCoord(0.000001), QStringLiteral("0.0"));
    EXPECT_EQ(doc->FormatCoord(-1.25), QStringLiteral("-1.250"));
    EXPECT_EQ(doc->FormatCoord(2.0004), QStringLiteral("2.000"));
}

// ---------------------------------------------------------------------------
// Drawing on the off-screen image

namespace {

// Compares the whole QRgb including alpha, so the colour passed in must be opaque to match opaque
// pixels, and a blended shade is not counted.
int CountPixels(const QImage &image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour) ++n;
    return n;
}

}  // namespace

TEST_F(DwMain, SelectionRectangleDrawnTwiceRestoresThePixels) {
    doc->Redraw();
    const QImage before = editor.bitmap.copy();
    doc->DrawSelectionRect(20, 30, 120, 90);
    // Inverting a pixel twice restores it, so a corner covered by two sides would vanish. That is
    // why the four corners are looked at one by one.
    EXPECT_NE(editor.bitmap, before);
    // Every corner shows.
    for (QPoint p : {QPoint(20, 30), QPoint(120, 30), QPoint(120, 90), QPoint(20, 90)})
        EXPECT_NE(editor.bitmap.pixel(p), before.pixel(p)) << p.x() << "," << p.y();
    doc->DrawSelectionRect(20, 30, 120, 90);  // erases the old one, draws the new
    doc->EraseSelectionRect();
    EXPECT_EQ(editor.bitmap, before);
}

TEST_F(DwMain, GridIsDrawnOnlyBetweenItsThresholds) {
    doc->GridShown = true;
    doc->AlignToGrid = true;
    doc->GridContrast = 100;  // dots in the background's contrast colour: black on white
    doc->ViewOrigin = {0, 0};
    doc->AxisSym = false;
    const QRgb dot = ToQRgb(0x000000);
    // The spacing on screen is scale times step: 2.9 px is too dense, 10 and 200 px are drawn, 201
    // px is too coarse. A grid too dense to draw still snaps, but one that is too coarse does not.
    const struct {
        float scale, step;
        int state;
        bool dots, snapping;
    } cases[] = {
        {1, 2.9f, GsTooDense, false, true},
        {10, 1, GsDrawn, true, true},
        {1, 200, GsDrawn, true, true},
        {1, 201, GsTooCoarse, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        doc->Scale = c.scale;
        doc->GridStep = c.step;
        doc->PageSize = {0, 0, 0};
        doc->Redraw();
        EXPECT_EQ(doc->GridState, c.state);
        EXPECT_EQ(doc->GridSnapActive(), c.snapping);
        const int dots = CountPixels(editor.bitmap, dot);
        if (c.dots)
            EXPECT_GT(dots, 0);
        else
            EXPECT_EQ(dots, 0);
    }
    // 10 px apart: a dot at every grid node.
    doc->Scale = 10;
    doc->GridStep = 1;
    doc->Redraw();
    // Pixel (50, 40) is the node (5, 4); (55, 40) lies halfway between two nodes.
    EXPECT_EQ(editor.bitmap.pixel(50, 40), dot);
    EXPECT_NE(editor.bitmap.pixel(55, 40), dot);
}

TEST_F(DwMain, OnlyTheOutermostBatchRepaints) {
    editor.repaints = 0;
    doc->BeginUpdate();
    doc->BeginUpdate();
    doc->EndUpdate();
    EXPECT_EQ(editor.repaints, 0);
    doc->EndUpdate();
    EXPECT_EQ(editor.repaints, 1);
    // A full redraw repaints once, however much it draws.
    const int a = Point(*doc, 1, 1), b = Point(*doc, 5, 3);
    Line(*doc, a, b);
    // Adding the points and the line may repaint on its own, so the count starts again here.
    editor.repaints = 0;
    doc->Redraw();
    EXPECT_EQ(editor.repaints, 1);
}

TEST_F(DwMain, SuspendedRedrawLeavesTheScreenUntouched) {
    // Magenta stands out from what a redraw paints, so an untouched bitmap and a redrawn one can't
    // be confused.
    editor.bitmap.fill(Qt::magenta);
    const QImage before = editor.bitmap.copy();
    doc->RedrawSuspend = 1;
    doc->Redraw();
    EXPECT_EQ(editor.bitmap, before);
    EXPECT_TRUE(editor.hoverSearch);
    doc->RedrawSuspend = 0;
    doc->Redraw();
    EXPECT_NE(editor.bitmap, before);
    EXPECT_TRUE(editor.hoverSearch);
    // No paint box: nothing is drawn and nothing breaks.
    TestEditor none(100, 100, false);
    // headless keeps a pointer to none. Declared after it, it is destroyed first, so the pointer
    // stays valid for its whole life.
    DwgComplete headless(&none, &hub);
    headless.Redraw();
    EXPECT_EQ(none.repaints, 0);
}

TEST_F(DwMain, LinesAreDrawnOnEveryShownSide) {
    doc->Scale = 10;
    // The line spans 50 to 150 px from the axis at height 20 + 50 = 70. The pixels looked at are
    // in its middle, 100 px to either side of 200.
    doc->ViewOrigin = {200, 20};
    doc->CurrentColour = 10;  // blue
    const int a = Point(*doc, 5, 5), b = Point(*doc, 15, 5);
    Line(*doc, a, b);
    const QRgb blue = ToQRgb(EntityColor(10));
    doc->Redraw();
    EXPECT_EQ(editor.bitmap.pixel(300, 70), blue);  // right side: 200 + 100
    EXPECT_EQ(editor.bitmap.pixel(100, 70), blue);  // left side, mirrored
    doc->ShowLeftSide = false;
    doc->Redraw();
    EXPECT_EQ(editor.bitmap.pixel(300, 70), blue);
    EXPECT_NE(editor.bitmap.pixel(100, 70), blue);
    // The mouse counts only on the shown half.
    EXPECT_EQ(editor.activeArea[0], 200);
}

TEST_F(DwMain, TextOnTheLeftSideEndsAtItsPosition) {
    doc->ShowRightSide = false;
    doc->ViewOrigin = {300, 0};
    doc->Redraw();
    // Only pixels that differ from this copy count as text, so whatever else the redraw put there
    // doesn't disturb the measurement.
    const QImage before = editor.bitmap.copy();
    doc->SetLabelFont(0x000000);
    doc->BeginUpdate();
    doc->SetPen(PmCopy, PsSolid, 0x000000, 0);
    doc->TextOnSide(2, 100, 50, QStringLiteral("WWW"));
    doc->EndUpdate();
    int rightmost = -1, leftmost = 10000;
    for (int y = 40; y < 80; ++y)
        for (int x = 0; x < editor.bitmap.width(); ++x)
            if (editor.bitmap.pixel(x, y) != before.pixel(x, y)) {
                rightmost = std::max(rightmost, x);
                leftmost = std::min(leftmost, x);
            }
    // With the axis at 300, x = 100 on the left side is pixel 200. The text must end there or up
    // to 10 px before it, which allows for blank space beside the last letter. If nothing was
    // drawn, rightmost is still -1 and the test stops here.
    ASSERT_GE(rightmost, 0);
    EXPECT_LE(rightmost, 200);
    EXPECT_GE(rightmost, 190);
    EXPECT_LT(leftmost, 190);
}

// A redraw inside a drawing batch after the paint box changed size (a window that
// opened beside it) draws on the new bitmap.
TEST_F(DwMain, RedrawInsideABatchFollowsANewBitmapSize) {
    doc->Redraw();
    doc->BeginUpdate();
    // The size changes while the batch is open, so a painter started on the old bitmap must not be
    // used further.
    editor.width = 520;
    editor.height = 330;
    doc->Redraw();
    doc->EndUpdate();
    EXPECT_EQ(editor.bitmap.size(), QSize(520, 330));
    // This is the last pixel of the new size; a redraw bound to the old size would not have filled
    // it.
    EXPECT_EQ(editor.bitmap.pixel(519, 329), ToQRgb(SchemeColor(1)));
}

TEST_F(DwMain, SmallEllipsesFromSpritesMatchStrokedOnes) {
    // Point marks of every size, pen width and brush, copied from sprites, must
    // give the pixels that stroking them directly gives.
    struct Case {
        int half, width;
        bool clear;
    };
    const Case cases[] = {{3, 2, false}, {1, 0, false}, {6, 3, false}, {4, 2, true}};
    doc->AxisSym = false;
    doc->Redraw();  // sizes the bitmap and the clip rectangle
    for (const Case &c : cases) {
        editor.bitmap.fill(Qt::white);
        doc->BeginUpdate();
        // Colours are written here with red in the lowest byte: 0x0000FF is the QColor(255, 0, 0)
        // of the direct drawing below.
        doc->SetPen(PmCopy, PsSolid, 0x0000FF, c.width);
        if (c.clear)
            doc->SetBrushClear();
        else
            doc->SetBrush(0x00FF00);
        doc->DrawEllipseRect(50 - c.half, 40 - c.half, 50 + c.half + 1, 40 + c.half + 1);
        // The same ellipse at a second place, so that an image kept from the first call is used
        // again. The right and bottom edges are exclusive: with half = 3 the first rectangle runs
        // from 47 to 54 and covers pixels 47 to 53.
        doc->DrawEllipseRect(120 - c.half, 90 - c.half, 120 + c.half + 1, 90 + c.half + 1);
        doc->EndUpdate();

        // Size and format must be the same, as QImage treats images of different formats as
        // unequal.
        QImage direct(editor.bitmap.size(), editor.bitmap.format());
        direct.fill(Qt::white);
        QPainter p(&direct);
        QPen pen(QColor(255, 0, 0));
        // Width 0 gives Qt's cosmetic pen, one pixel wide at any scale, and stands here for the
        // widths 0 and 1.
        pen.setWidth(c.width <= 1 ? 0 : c.width);
        pen.setCapStyle(c.width <= 1 ? Qt::SquareCap : Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(c.clear ? QBrush(Qt::NoBrush) : QBrush(QColor(0, 255, 0)));
        for (QPoint at : {QPoint(50, 40), QPoint(120, 90)})
            p.drawEllipse(at.x() - c.half, at.y() - c.half, 2 * c.half, 2 * c.half);
        p.end();
        EXPECT_EQ(editor.bitmap, direct) << c.half << " " << c.width;
    }
}
