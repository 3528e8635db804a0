/*
 * Replays mouse and wheel input on the drawing box against a clock that the tests advance by hand,
 * and checks what reaches the mode and how the view changes. The adapter reports to ModeProcedure,
 * which here appends each event to one shared list. Delayed work runs on countdowns that move only
 * when a test calls TimerStep, so no test waits for real time.
 */
#include "geometry/editor/tests/DrawingHost.h"

#include <vector>

namespace {

// Global because RecordEvents is a plain function with no object to store into.
std::vector<int> events;
void RecordEvents(std::uint8_t event) { events.push_back(event); }

bool Has(int event) { return std::find(events.begin(), events.end(), event) != events.end(); }

class AdapterTest : public DrawingTest {
  protected:
    void SetUp() override {
        DrawingTest::SetUp();
        ModeProcedure = RecordEvents;
        // The list outlives each test, so events of the previous one have to go.
        events.clear();
    }
};

struct HoldCase {
    const char *what;
    Qt::MouseButton button;
    bool leftTiming;     // the mode leaves left-button timing on
    std::uint32_t hold;  // ms between press and the move (and the release)
    int wantEvent;       // sent to the mode on the move (0: none)
    bool wantPan;
    bool wantClick;
};

TEST_F(AdapterTest, HoldsClicksAndPansFollowTheClock) {
    // The right button pans only when held for more than 200 ms: 200 still drags, 201 pans. For
    // the left button a pan also swallows the click, and with left timing off even 500 ms gives a
    // drag and a click.
    const HoldCase cases[] = {
        {"quick left drag", Qt::LeftButton, true, 100, MeLeftDrag, false, true},
        {"left held 300 ms pans, no click", Qt::LeftButton, true, 300, 0, true, false},
        {"left drag of a drawing mode never pans", Qt::LeftButton, false, 500, MeLeftDrag, false, true},
        {"quick right move", Qt::RightButton, true, 150, MeRightDrag, false, false},
        {"right held over 200 ms pans", Qt::RightButton, true, 201, 0, true, false},
        {"right held exactly 200 ms does not", Qt::RightButton, true, 200, MeRightDrag, false, false},
    };
    for (const HoldCase &c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        adapter.LeftTimingAllowed = c.leftTiming;
        const ScreenPoint origin = doc->ViewOrigin;
        const QPoint start(200, 200);
        Move(start);
        // The move that brings the mouse to the start sends events too, and they must not count
        // for the case.
        events.clear();
        Press(start, c.button);
        Advance(c.hold);
        Move(start + QPoint(12, 7));
        Release(start + QPoint(12, 7), c.button);
        const bool panned = doc->ViewOrigin.X != origin.X || doc->ViewOrigin.Y != origin.Y;
        EXPECT_EQ(panned, c.wantPan);
        if (c.wantPan) {
            // The view follows the mouse pixel for pixel, so the move by (12, 7) shifts the origin
            // by the same amount.
            EXPECT_EQ(doc->ViewOrigin.X, origin.X + 12);
            EXPECT_EQ(doc->ViewOrigin.Y, origin.Y + 7);
        }
        // Says nothing when no event is expected, as both sides are then false; the next check
        // rules out drag events during a pan.
        EXPECT_EQ(c.wantEvent != 0 && Has(c.wantEvent), c.wantEvent != 0);
        EXPECT_FALSE(c.wantPan && (Has(MeLeftDrag) || Has(MeRightDrag)));
        EXPECT_EQ(Has(MeClick), c.wantClick);
        EXPECT_TRUE(Has(MeButtonUp));
        // Put back so that every case starts from the same view.
        doc->ViewOrigin = origin;
    }
}

TEST_F(AdapterTest, ClickHeldTooLongIsDropped) {
    const QPoint p(200, 200);
    Move(p);
    Press(p);
    // 300 ms is too long for a click, while the 250 ms below still counts.
    Advance(300);
    Release(p);
    EXPECT_FALSE(Has(MeClick));
    Press(p);
    Advance(250);
    Release(p);
    EXPECT_TRUE(Has(MeClick));
    events.clear();
    DoubleClick(p);
    EXPECT_EQ(std::count(events.begin(), events.end(), MeClick), 1);
    EXPECT_TRUE(Has(MeDoubleClick));
}

TEST_F(AdapterTest, MiddleDragZoomsOneStepPerMoveAboutTheCentre) {
    const QPoint p(200, 200);
    Move(p);
    Press(p, Qt::MiddleButton);
    const float scale = doc->Scale;
    Move(p + QPoint(0, 1));
    EXPECT_FLOAT_EQ(doc->Scale, scale * 1.005f);
    // The direction of the move counts, not its length: 80 pixels down multiply by 1.005 just as 1
    // pixel did, and moving up later divides by it once.
    Move(p + QPoint(0, 80));
    EXPECT_NEAR(doc->Scale, scale * 1.005 * 1.005, 1e-4);
    Move(p + QPoint(30, 80));  // same y: nothing
    EXPECT_NEAR(doc->Scale, scale * 1.005 * 1.005, 1e-4);
    Move(p + QPoint(30, 10));
    EXPECT_NEAR(doc->Scale, scale * 1.005, 1e-4);
    Release(p + QPoint(30, 10), Qt::MiddleButton);
    EXPECT_TRUE(doc->FastMode);
    // The clean redraw comes from the timer, four steps later.
    EXPECT_EQ(adapter.RedrawCountdown, 0);
    // The release set the countdown to 0; the fourth step does the redraw and puts it back to -1,
    // its idle value.
    for (int i = 0; i < 4; ++i) adapter.TimerStep();
    EXPECT_FALSE(doc->FastMode);
    EXPECT_EQ(adapter.RedrawCountdown, -1);
}

TEST_F(AdapterTest, WheelForwardDividesTheScaleKeepingThePointUnderTheMouse) {
    const QPoint p(300, 150);
    Move(p);
    float x0, y0;
    // The model point under the mouse before zooming, compared below with the one found there
    // afterwards.
    doc->ScreenToModel(p.x(), p.y(), x0, y0);
    const float scale = doc->Scale;
    adapter.WheelZoom(true);
    EXPECT_NEAR(doc->Scale, scale / 1.206, 1e-4);
    float x1, y1;
    doc->ScreenToModel(p.x(), p.y(), x1, y1);
    EXPECT_NEAR(x1, x0, 0.1);
    EXPECT_NEAR(y1, y0, 0.1);
    adapter.WheelZoom(false);
    EXPECT_NEAR(doc->Scale, scale, 1e-3);
    // The page's own wheel reaches the adapter too.
    QWheelEvent wheel(QPointF(p), QPointF(Box()->mapToGlobal(p)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Qt gives the angle in eighths of a degree, so 120 is 15 degrees, one notch of a common
    // wheel. Its positive sign has the same effect as WheelZoom(true).
    QCoreApplication::sendEvent(page, &wheel);
    EXPECT_NEAR(doc->Scale, scale / 1.206, 1e-3);
}

TEST_F(AdapterTest, OutsideTheActiveAreaOnlyTheReadOutMoves) {
    int readouts = 0;
    adapter.OnMouseMove = [&] { ++readouts; };
    adapter.SetActiveArea(0, 0, 100, 100);
    Move(QPoint(100, 100));  // edges included
    EXPECT_TRUE(Has(MeMove));
    events.clear();
    Move(QPoint(150, 50));
    EXPECT_FALSE(adapter.MouseInArea);
    // Outside the area the mode hears nothing, though OnMouseMove is still called.
    EXPECT_TRUE(events.empty());
    Click(QPoint(150, 50));
    EXPECT_FALSE(Has(MeClick));
    EXPECT_GE(readouts, 2);
    // Disabled: nothing at all.
    adapter.Enabled = false;
    readouts = 0;
    Move(QPoint(50, 50));
    EXPECT_EQ(readouts, 0);
}

TEST_F(AdapterTest, SnapCountdownRoundsTheDraggedPointsToTheGrid) {
    QString error;
    doc->GridStep = 1;
    doc->GridShown = true;
    doc->AlignToGrid = true;
    doc->AddPoint(error, 1.3f, -2.6f);
    doc->SelectPoint('Y', 1);
    doc->SetDragMode(true);
    adapter.SnapCountdown = 0;
    // Five steps leave the points alone and the sixth snaps them, ends drag mode and sets the
    // countdown to -1. Rounding is to the nearest grid line: 1.3 becomes 1 and -2.6 becomes -3.
    for (int i = 0; i < 5; ++i) adapter.TimerStep();
    EXPECT_FLOAT_EQ(doc->Points[1].X, 1.3f);
    adapter.TimerStep();
    EXPECT_EQ(adapter.SnapCountdown, -1);
    EXPECT_FALSE(doc->DragMode);
    EXPECT_FLOAT_EQ(doc->Points[1].X, 1.0f);
    EXPECT_FLOAT_EQ(doc->Points[1].Y, -3.0f);
}

}  // namespace
