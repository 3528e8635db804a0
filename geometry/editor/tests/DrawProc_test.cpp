/*
 * Drives the editor's drawing page with simulated clicks, drags, tool buttons and mode events,
 * then checks the document's counts, coordinates and selection. At() takes user coordinates, where
 * y grows upwards and one unit is 10 pixels; calls that go straight to the document, such as
 * AddLineByCoords, take y downwards. Points, lines, arcs and texts are numbered from 1. Message
 * and input boxes go through `boxes`, which supplies the answers and records what was shown, and
 * Advance moves the clock. Steps inside a test build on the document and tool left by the steps
 * before them, so their order matters.
 */
#include "geometry/editor/tests/DrawingHost.h"
#include "foundation/KbdUtils.h"
#include "foundation/MouseUtils.h"
#include "geometry/editor/FMeasure.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>

#include <cmath>

namespace {

// Adds short checks to the shared drawing fixture. The tests read the page through them after each
// input, so a failure points at the step that caused it.
class DrawModesTest : public DrawingTest {
  protected:
    // The tolerance of a thousandth of a unit absorbs the rounding between pixels, stored
    // coordinates and user coordinates.
    void ExpectPoint(QPointF got, double x, double y) {
        EXPECT_NEAR(got.x(), x, 1e-3);
        EXPECT_NEAR(got.y(), y, 1e-3);
    }
    QString Status() const { return page->PanelStatus()->text(); }
    // The button is looked up by its object name and used without a null check, so the name must
    // exist on the page.
    bool Down(const char *button) const { return page->Button(QLatin1String(button))->isChecked(); }
};

// The status text shows the stage: a finished line brings back the prompt for a starting point, so
// the tool stays active for the next line.
TEST_F(DrawModesTest, LinesByClicksAndByDragInUserCoordinates) {
    Tool("SpeedButtonLineFree");
    EXPECT_TRUE(Down("SpeedButtonLineFree"));
    EXPECT_EQ(Status(), " Specify starting point.");
    Click(At(1, 1));
    EXPECT_EQ(Status(), " Specify ending point.");
    Move(At(3, 2));
    Move(At(4, 3));
    Click(At(4, 3));
    ASSERT_EQ(doc->LineCount, 1);
    ExpectPoint(LineEnd(1, 1), 1, 1);
    ExpectPoint(LineEnd(1, 2), 4, 3);
    EXPECT_EQ(Status(), " Specify starting point.");

    // A left drag draws the line from press to release.
    Drag(At(10, 0), At(10, 6));
    ASSERT_EQ(doc->LineCount, 2);
    ExpectPoint(LineEnd(2, 1), 10, 0);
    ExpectPoint(LineEnd(2, 2), 10, 6);

    // A band under 5 pixels both ways adds nothing.
    Click(QPoint(400, 100));
    // The band is 4 pixels wide and 4 high here, just below the limit in both directions.
    Move(QPoint(404, 96));
    Click(QPoint(404, 96));
    EXPECT_EQ(doc->LineCount, 2);
}

// The fixed line keeps only the larger of the two offsets. From (0,0) to (3,3) they are equal and
// the horizontal one wins, giving (3,0); from (0,5) to (1,9) the offsets are 1 and 4, giving
// (0,9).
TEST_F(DrawModesTest, FixedLineTiesGoHorizontalAndRectangleMakesFourSides) {
    Tool("SpeedButtonLineFixed");
    Click(At(0, 0));
    Move(At(3, 3));
    Click(At(3, 3));
    ASSERT_EQ(doc->LineCount, 1);
    ExpectPoint(LineEnd(1, 2), 3, 0);
    Click(At(0, 5));
    Move(At(1, 9));
    Click(At(1, 9));
    ASSERT_EQ(doc->LineCount, 2);
    ExpectPoint(LineEnd(2, 2), 0, 9);

    Tool("SpeedButtonRect");
    EXPECT_EQ(Status(), " Specify top-left corner.");
    Click(At(20, 10));
    Move(At(24, 7));
    Click(At(24, 7));
    EXPECT_EQ(doc->LineCount, 6);
    // The two separate lines own two points each. The rectangle adds only four, because
    // neighbouring sides share their corners.
    EXPECT_EQ(doc->PointCount, 4 + 4);
}

TEST_F(DrawModesTest, ArcsCirclesSplinesTextsAndFlags) {
    // This arc takes its two ends first and the middle point last, as the prompt after the second
    // click shows.
    Tool("SpeedButtonToolArc");
    Click(At(0, 0));
    Click(At(4, 0));
    EXPECT_EQ(Status(), " Specify middle point (Esc-cancel)");
    Move(At(2, 2));
    Click(At(2, 2));
    ASSERT_EQ(doc->ArcCount, 1);
    ExpectPoint(UserPoint(doc->Arcs[1].MiddlePoint), 2, 2);

    Tool("SpeedButtonToolArcByCenter");
    Click(At(10, 0));
    // Both this click and the last one lie 3 units from the first click at (10,0).
    Click(At(13, 0));
    Move(At(10, 3));
    Click(At(10, 3));
    EXPECT_EQ(doc->ArcCount, 2);

    Tool("SpeedButtonToolCircle");
    Click(At(20, 5));
    // At stage 2 a right-button move (a pan starting) adds nothing.
    Press(At(22, 5), Qt::RightButton);
    Move(At(23, 5));
    Release(At(23, 5), Qt::RightButton);
    EXPECT_EQ(doc->ArcCount, 2);
    Move(At(23, 5));
    Click(At(23, 5));
    ASSERT_EQ(doc->ArcCount, 3);
    // For a circle the middle point holds the centre and the end point lies on the rim, so their
    // distance is the radius: 23 - 20 = 3.
    const ArcRecType &circle = doc->Arcs[3];
    EXPECT_TRUE(circle.IsCircle());
    const QPointF c = UserPoint(circle.MiddlePoint), e = UserPoint(circle.EndPoint);
    ExpectPoint(c, 20, 5);
    EXPECT_NEAR(std::hypot(e.x() - c.x(), e.y() - c.y()), 3, 1e-3);

    Tool("SpeedButtonSplain");
    Click(At(0, 10));
    Click(At(2, 12));
    Click(At(4, 10));
    // The two Esc events do different things: the first keeps the three clicked points as a
    // spline, and only the second returns to the select tool.
    SendModeEvent(MeEsc);  // finishes this spline
    SendModeEvent(MeEsc);  // ends the tool
    ASSERT_EQ(doc->SplineCount, 1);
    EXPECT_EQ(doc->Splines[1].NPoints(), 3);
    EXPECT_FALSE(doc->Splines[1].IsPolyline);
    EXPECT_TRUE(Down("SpeedButtonSelect"));

    // The answer must be queued before the click that opens the input box. Its outer spaces are
    // trimmed before the text is stored, while the inner one stays.
    boxes.inputs = {QStringLiteral("  Lamp body ")};
    Tool("SpeedButtonText");
    Click(At(30, 10));
    ASSERT_EQ(doc->TextCount, 1);
    EXPECT_EQ(doc->Texts[1].Text, QStringLiteral("Lamp body"));
    EXPECT_EQ(boxes.inputCaptions, std::vector<std::string>{"Text"});

    Tool("SpeedButtonFlag");
    Click(At(35, 2));
    ASSERT_EQ(doc->FlagCount, 1);
    // Covers the whole test so far: none of the tools above raised a message.
    EXPECT_TRUE(boxes.boxes.empty());
}

// With a grid step of 1 the click at (1.3, 2.2) lands on (1, 2). The second click is 4 pixels
// across and 1 pixel up from that point, inside the 8 pixel limit, so it is refused with a message
// and the count stays at 1.
TEST_F(DrawModesTest, PointsSnapToTheGridWhenAligning) {
    doc->GridStep = 1;
    doc->GridShown = true;
    doc->AlignToGrid = true;
    doc->Redraw();
    Tool("SpeedButtonToolPoint");
    Click(At(1.3, 2.2));
    ASSERT_EQ(doc->PointCount, 1);
    ExpectPoint(UserPoint(1), 1, 2);
    // Within 8 pixels of a point: refused.
    Click(At(1.4, 2.1));
    EXPECT_EQ(doc->PointCount, 1);
    EXPECT_EQ(boxes.boxes, std::vector<std::string>{"Too close to another point.|Geom"});
}

TEST_F(DrawModesTest, UndoRedoAndSpaceFinishedLineIsUndoable) {
    Tool("SpeedButtonLineFree");
    Click(At(0, 0));
    Move(At(5, 0));
    Click(At(5, 0));
    ASSERT_EQ(doc->LineCount, 1);
    // A second line finished with Space.
    Click(At(0, 5));
    Move(At(5, 5));
    // Space ends the line at the last mouse position without a second click. It must store its own
    // undo step, otherwise the first undo below would not go from two lines to exactly one.
    SendModeEvent(MeSpace);
    ASSERT_EQ(doc->LineCount, 2);
    Tool("SpeedButtonUndo");
    EXPECT_EQ(doc->LineCount, 1);
    Tool("SpeedButtonUndo");
    EXPECT_EQ(doc->LineCount, 0);
    Tool("SpeedButtonRedo");
    EXPECT_EQ(doc->LineCount, 1);
}

// With PickMode 1 each click of the arc tool sets a marker and raises the stage. Undo and Esc both
// take back one click and its marker; Esc at stage 1 has nothing left to take back and leaves the
// tool.
TEST_F(DrawModesTest, EscAndUndoStepBackAMultiClickTool) {
    PickMode = 1;
    Tool("SpeedButtonToolArc");
    Click(At(0, 0));
    Click(At(4, 0));
    EXPECT_EQ(CurrentStage(), 3);
    EXPECT_TRUE(doc->IsMarkerSet(2));
    // Undo past the first click steps back instead of undoing the document.
    Tool("SpeedButtonUndo");
    // The stage falls from 3 to 2 and marker 2 goes with it, while the first click still counts.
    EXPECT_EQ(CurrentStage(), 2);
    EXPECT_FALSE(doc->IsMarkerSet(2));
    SendModeEvent(MeEsc);
    EXPECT_EQ(CurrentStage(), 1);
    EXPECT_FALSE(doc->IsMarkerSet(1));
    SendModeEvent(MeEsc);
    EXPECT_EQ(ModeProcedure, SelectMode);
    EXPECT_TRUE(Down("SpeedButtonSelect"));
    EXPECT_FALSE(Down("SpeedButtonToolArc"));
    EXPECT_EQ(doc->ArcCount, 0);

    // Point to point lines: the second click adds the line.
    Tool("SpeedButtonLineFree");
    Click(At(0, 0));
    // No mouse move is needed before this click, since this variant takes the end from the click
    // itself.
    Click(At(6, 2));
    ASSERT_EQ(doc->LineCount, 1);
    ExpectPoint(LineEnd(1, 2), 6, 2);
    // Switching the pick mode swaps the tool for its other variant at stage 1.
    Click(At(0, 8));
    PickMode = 0;
    SendModeEvent(MePickModeChanged);
    EXPECT_EQ(ModeProcedure, ElasticLineMode);
    EXPECT_EQ(CurrentStage(), 1);
    EXPECT_TRUE(Down("SpeedButtonLineFree"));
    PickMode = 0;
}

TEST_F(DrawModesTest, SelectByClickShiftAndRectangle) {
    QString error;
    // The first four lines close a square; the fifth line and the free point lie apart from it, so
    // that a selection that reaches too far would show in the counts.
    doc->AddLineByCoords(error, 0, 0, 5, 0);    // user (0,0)-(5,0)
    doc->AddLineByCoords(error, 5, 0, 5, -5);   // user (5,0)-(5,5)
    doc->AddLineByCoords(error, 5, -5, 0, -5);
    doc->AddLineByCoords(error, 0, -5, 0, 0);
    doc->AddLineByCoords(error, 20, 0, 25, 0);
    doc->AddFreePoint(error, 12, -8);  // user (12, 8)
    doc->Redraw();
    Click(At(2.5, 0));
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 1);
    // A second click on a selected line takes it out of the selection again.
    Click(At(2.5, 0));
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 0);
    // Shift: the closed contour through the clicked edge.
    {
        // Shift is given both by this source and with the click. The block ends the source's
        // scope, so later steps do not run with Shift held.
        ScopedModifierSource shift([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
        Click(At(2.5, 0), Qt::ShiftModifier);
    }
    // Four and not five: the contour follows edges that share end points and does not reach the
    // separate line.
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 4);
    SendModeEvent(MeSpace);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("*")), 0);

    Tool("SpeedButtonSelectRect");
    // The rectangle ends at the mouse and grows with a left drag: 35 + 200 by 35 + 30 pixels.
    Drag(At(20, 0), At(40, -3), 2);
    DoubleClick(At(40, -3));
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 1);
    {
        ScopedModifierSource ctrl([] { return Qt::KeyboardModifiers(Qt::ControlModifier); });
        // The same double click with Ctrl removes what the rectangle holds from the selection.
        DoubleClick(At(40, -3));
    }
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 0);
    // Shrinking stops at 5 by 5 pixels: a rectangle of 4 by 4 would miss the point.
    Drag(At(40, -3), At(12, 8), 3);
    // The corner is now 4.5 pixels right of and below the point at (12,8). A side of 5 pixels
    // reaches back to 11.95 and up to 8.05, so it just covers the point.
    Move(At(12.45, 7.55));
    DoubleClick(At(12.45, 7.55));
    EXPECT_EQ(doc->CountSelected(QStringLiteral("P")), 1);
    SendModeEvent(MeEsc);
    EXPECT_TRUE(Down("SpeedButtonSelect"));
}

// During the drag the line follows the mouse by its offset from the press, off the grid. Only a
// tick after more than 300 ms of rest snaps it: at exactly 300 nothing happens, at 301 the end
// (2.3, 0.6) becomes (2, 1).
TEST_F(DrawModesTest, MoveDragSnapsAfterRest) {
    doc->GridStep = 1;
    doc->GridShown = true;
    doc->AlignToGrid = true;
    QString error;
    doc->AddLineByCoords(error, 0, 0, 5, 0);
    doc->Redraw();
    Click(At(2.5, 0));
    ASSERT_EQ(doc->CountSelected(QStringLiteral("L")), 1);
    Tool("SpeedButtonMoveXY");
    EXPECT_FALSE(adapter.LeftTimingAllowed);
    Move(At(2.5, 0));
    Press(At(2.5, 0));
    Move(At(2.5 + 1.3, 0.4));
    Move(At(2.5 + 2.3, 0.6));
    ExpectPoint(LineEnd(1, 1), 2.3, 0.6);
    // The drag rests: before 300 ms the points stay where they are.
    Advance(300);
    SendModeEvent(MeTick);
    ExpectPoint(LineEnd(1, 1), 2.3, 0.6);
    Advance(1);
    SendModeEvent(MeTick);
    ExpectPoint(LineEnd(1, 1), 2, 1);
    // The other end moves with it from (7.3, 0.6) to (7, 1), so the line keeps its length and
    // direction.
    ExpectPoint(LineEnd(1, 2), 7, 1);
    Release(At(2.5 + 2.3, 0.6));
    // One undo restores the line before the drag.
    SendModeEvent(MeEsc);
    SendModeEvent(MeEsc);
    EXPECT_TRUE(Down("SpeedButtonSelect"));
    // The drag moves and the later snap form a single undo step, so the line returns to where it
    // started.
    Tool("SpeedButtonUndo");
    ExpectPoint(LineEnd(1, 1), 0, 0);
}

TEST_F(DrawModesTest, MergeAsksBeyondThirtyPixels) {
    struct Case {
        // Divided by 10 below to give document units, so 31 becomes 3.1.
        float gap;  // pixels between the two points
        int answer;
        // Null when the merge must go through without a question.
        const char *box;
        // A merge leaves one point; answering no leaves both.
        int pointsAfter;
    };
    const Case cases[] = {
        {30, MrYes, nullptr, 1},
        {31, MrNo, "Points selected are rather far form each other.\nStill merge ?|Geom", 2},
        {31, MrYes, "Points selected are rather far form each other.\nStill merge ?|Geom", 1},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty document and a reset view, so its two points are again
        // numbers 1 and 2 and the gap keeps its size in pixels.
        doc->Clear(1);
        doc->AxisSym = false;
        SetView();
        QString error;
        doc->AddFreePoint(error, 1, -1);
        doc->AddFreePoint(error, 1 + c.gap / 10, -1);
        doc->SelectPoint('Y', 1);
        doc->SelectPoint('Y', 2);
        boxes.boxes.clear();
        boxes.answer = c.answer;
        Tool("SpeedButtonLink");
        EXPECT_EQ(boxes.boxes.empty() ? std::string() : boxes.boxes[0], c.box ? c.box : "") << c.gap;
        EXPECT_EQ(doc->PointCount, c.pointsAfter) << c.gap;
    }
    // One point selected: refused.
    doc->UnselectAll(false);
    doc->SelectPoint('Y', 1);
    boxes.boxes.clear();
    Tool("SpeedButtonLink");
    // Aligning has the same minimum of two points as merging, so the same message is recorded
    // twice.
    Tool("SpeedButtonAlignH");
    EXPECT_EQ(boxes.boxes, (std::vector<std::string>{"Select two or more points before using this tool.|Geom",
                                                     "Select two or more points before using this tool.|Geom"}));
}

TEST_F(DrawModesTest, FontSizeButtonsAreUndoableChanges) {
    Tool("SpeedButtonScaleTextsPlus");
    EXPECT_EQ(boxes.boxes, std::vector<std::string>{"No text selected.|Geom"});
    QString error;
    doc->AddText(1, 300, 200, error, QStringLiteral("T"), false);
    const float height = doc->Texts[1].Height;
    doc->SelectText('Y', 1);
    // Stored once the text exists and is selected, so that the undo below brings back its old
    // height and does not remove the text.
    doc->StoreUndo();
    // Taken before the button is pressed, to show that growing the text by a tenth also counts as
    // a change to the document.
    const std::int32_t changes = doc->ChangeCount;
    Tool("SpeedButtonScaleTextsPlus");
    EXPECT_NEAR(doc->Texts[1].Height, height * 1.1f, 1e-3);
    EXPECT_GT(doc->ChangeCount, changes);
    Tool("SpeedButtonUndo");
    EXPECT_NEAR(doc->Texts[1].Height, height, 1e-3);
}

}  // namespace

namespace {

TEST_F(DrawModesTest, CopiesMeasureAndCurveKind) {
    QString error;
    doc->AddLineByCoords(error, 0, 0, 5, 0);
    doc->Redraw();
    // Preset copy: 50 pixels to the right, the copy selected.
    Tool("SpeedButtonCopyMoveX");
    // Without a selection the copy tool reports it and hands back to the select tool, so the next
    // click can pick the line.
    EXPECT_EQ(boxes.boxes, std::vector<std::string>{"No object selected.|Geom"});
    EXPECT_TRUE(Down("SpeedButtonSelect"));
    Click(At(2.5, 0));
    Tool("SpeedButtonCopyMoveX");
    ASSERT_EQ(doc->LineCount, 2);
    ExpectPoint(LineEnd(2, 1), 5, 0);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 1);
    SendModeEvent(MeEsc);
    EXPECT_FALSE(Down("SpeedButtonCopyMoveX"));

    // Copy by a vector of two clicks.
    Tool("SpeedButtonCopyToPoint");
    // The two clicks give the vector (0,3). It applies to the selected first copy, which starts at
    // (5,0), so the new line starts at (5,3); with the original still selected it would start at
    // (0,3).
    Click(At(0, 0));
    Click(At(0, 3));
    ASSERT_EQ(doc->LineCount, 3);
    ExpectPoint(LineEnd(3, 1), 5, 3);

    // Measure: the window shows the text after the second point; Esc hides it.
    Tool("SpeedButtonMeasure");
    Click(At(0, 0));
    Click(At(3, 4));
    ASSERT_NE(page->MeasureWindow(), nullptr);
    EXPECT_TRUE(page->MeasureWindow()->isVisible());
    // The first Esc only hides the window and keeps the tool; the second leaves the tool.
    SendModeEvent(MeEsc);
    EXPECT_FALSE(page->MeasureWindow()->isVisible());
    EXPECT_EQ(ModeProcedure, MeasureMode);
    SendModeEvent(MeEsc);
    EXPECT_EQ(ModeProcedure, SelectMode);

    // Spline to polyline through the popup, undoable.
    doc->UnselectAll(false);
    Tool("SpeedButtonSplain");
    Click(At(10, 10));
    Click(At(12, 12));
    Click(At(14, 10));
    SendModeEvent(MeEsc);
    SendModeEvent(MeEsc);
    ASSERT_EQ(doc->SplineCount, 1);
    // Stands in for the popup and triggers its second entry. It has to be set before the tool is
    // used.
    page->CurveKindMenuOverride = [](QMenu *menu) { menu->actions()[1]->trigger(); };
    Tool("SpeedButtonSplainPolyline");
    Click(At(12, 12));
    EXPECT_TRUE(doc->Splines[1].IsPolyline);
    Tool("SpeedButtonUndo");
    EXPECT_FALSE(doc->Splines[1].IsPolyline);
}

}  // namespace

namespace {

// The start point is kept in user coordinates, so the line still begins at (10,10) after the view
// has moved under it.
TEST_F(DrawModesTest, ElasticLinePansNearTheEdgesAtMostEvery250Ms) {
    Tool("SpeedButtonLineFree");
    Click(At(10, 10));
    const int right = Box()->width() - 5;
    int cx, cy;
    // A known cursor position makes its shift visible: the first move at the edge takes x from 500
    // to 460.
    SetMousePos(500, 300);
    Move(QPoint(right, 200));
    EXPECT_EQ(doc->ViewOrigin.X, 0);
    GetMousePos(cx, cy);
    EXPECT_EQ(cx, 460);
    // No time has passed since the last move, so the origin stays. After 251 ms the same move
    // shifts it by 100.
    Move(QPoint(right, 200));
    EXPECT_EQ(doc->ViewOrigin.X, 0);
    Advance(251);
    Move(QPoint(right, 200));
    EXPECT_EQ(doc->ViewOrigin.X, -100);
    // Away from the edges nothing pans; the band still ends at the mouse.
    Advance(251);
    Move(QPoint(300, 200));
    EXPECT_EQ(doc->ViewOrigin.X, -100);
    Click(QPoint(300, 200));
    ASSERT_EQ(doc->LineCount, 1);
    ExpectPoint(LineEnd(1, 1), 10, 10);
}

TEST_F(DrawModesTest, HoveredPointBlinks) {
    QString error;
    doc->AddFreePoint(error, 2, -2);
    doc->Redraw();
    // The mouse is 3 pixels from the point, near enough to count as hovering. The step is called
    // directly instead of waiting for a timer, and 0 means that no point is hovered.
    Move(At(2.3, 2));
    page->BlinkPointsStep();
    EXPECT_EQ(doc->HoveredPoint, 1);
    Move(At(20, 20));
    page->BlinkPointsStep();
    EXPECT_EQ(doc->HoveredPoint, 0);
    // No blinking while dragging.
    Move(At(2.3, 2));
    doc->SetDragMode(true);
    page->BlinkPointsStep();
    EXPECT_EQ(doc->HoveredPoint, 0);
}

}  // namespace
