// Zoom, pan and the cursor values of the picture; the drawing tools.

#include "viewer/ui/tests/MainWindowFixture.h"
#include "viewer/ui/tests/PictureUser.h"

#include "viewer/ui/DrawProc.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>
#include <utility>

namespace viewer {
namespace {

using testing::RtrFile;

// Sends wheel, mouse and key input to the picture of an open results file and checks the scale,
// offsets, labels, lines and texts that follow. SetUp opens the file before a test body runs, and
// the helpers pass most input on to `user`, while the wheel goes straight to `box`. Time stands
// still unless a test moves `now`, which decides whether a wheel step counts, and delayed work
// happens when a test calls the window's timer tick. Input is either sent, so that its effect can
// be checked on the next line, or posted, so that it waits in the queue for the code under test to
// let it in.
class NavigationTest : public testing::MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window->OpenFileByExt(RtrFile);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can take
        // loaded data for granted.
        ASSERT_TRUE(window->HasData()) << BoxTexts();
    }
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        user.Send(type, at, button, buttons);
    }
    void MoveTo(QPoint at, Qt::MouseButtons buttons = Qt::NoButton) { user.MoveTo(at, buttons); }
    void Drag(QPoint from, QPoint to) { user.Drag(from, to); }
    void Click(QPoint at) { user.Click(at); }
    void Wheel(QPoint at, int delta) { Wheel(at, QPoint(0, delta)); }
    // sendEvent returns after the event has been handled, so the view can be checked right away.
    // The turn is passed as the angle delta, where 120 is one notch of an ordinary wheel, and the
    // pixel delta stays empty.
    void Wheel(QPoint at, QPoint turn) {
        QWheelEvent event(at, box->mapToGlobal(at), {}, turn, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(box, &event);
    }
    // A pixel over a cell of the mesh, found through the picture's owners.
    QPoint OverACell() { return testing::OverACell(*box, window->View(), box->rect().center()); }
    QToolButton *Tool(const char *name) { return Find<QToolButton>(name); }
    testing::PictureUser user{box, now};
};

// Traced through: one notch of -120 takes the ratio to 1.26, the dropped notch leaves it there,
// and a notch of +120 divides by the same factor and brings it back to 1.0.
TEST_F(NavigationTest, AWheelStepZoomsBy126AndTheFullPictureFollowsFourTicksLater) {
    ViewComplete &view = window->View();
    const QPoint centre = box->rect().center();
    MoveTo(centre);
    const double before = view.scale;
    Wheel(centre, -120);  // toward the user
    EXPECT_NEAR(view.scale / before, 1.26, 1e-5);
    EXPECT_TRUE(view.quickDraw);

    // A step within 100 ms is dropped, one after it counts.
    now += 50;
    Wheel(centre, -120);
    EXPECT_NEAR(view.scale / before, 1.26, 1e-5);
    // This step comes 151 ms after the one that counted and 101 ms after the dropped one, so it is
    // past the limit measured from either.
    now += 101;
    Wheel(centre, 120);
    EXPECT_NEAR(view.scale / before, 1.0, 1e-5);

    // Both sides of the change are checked: quick drawing is still on after the third tick and off
    // after the fourth.
    window->TimerTick();
    window->TimerTick();
    window->TimerTick();
    EXPECT_TRUE(view.quickDraw);
    window->TimerTick();
    EXPECT_FALSE(view.quickDraw);
}

// A tilted wheel or a sideways swipe on a touchpad scrolls across, not up or down.
TEST_F(NavigationTest, OnlyTheVerticalWheelZooms) {
    ViewComplete &view = window->View();
    const QPoint centre = box->rect().center();
    MoveTo(centre);
    const double before = view.scale;
    // The last turn, (-90, 8), has a small vertical part as well. The larger horizontal part
    // decides, so it must not zoom either.
    for (const QPoint turn : {QPoint(120, 0), QPoint(-120, 0), QPoint(-90, 8)}) {
        // 200 ms is past the limit for wheel steps, so an unchanged scale cannot come from a step
        // dropped for being too early.
        now += 200;
        Wheel(centre, turn);
        EXPECT_EQ(view.scale, before) << turn.x() << "," << turn.y();
    }
    now += 200;
    // The mirror case: a mostly vertical turn zooms by a full step in spite of its small sideways
    // part.
    Wheel(centre, QPoint(8, -120));
    EXPECT_NEAR(view.scale / before, 1.26, 1e-5);
}

// Input that queued while a file was read is dropped, not acted on once the
// read is over: here a wheel turned over the picture during a reload.
TEST_F(NavigationTest, AWheelTurnedWhileAFileIsReadIsDropped) {
    ViewComplete &view = window->View();
    const QPoint centre = box->rect().center();
    MoveTo(centre);
    bool reading = true;
    // A copy of the callback, so that the replacement below can still do the real redraw before it
    // adds its events.
    const std::function<void()> refresh = view.refreshCallbacks;
    // The wheel arrives as the read ends: with the picture's first redraw.
    view.refreshCallbacks = [&] {
        refresh();
        // exchange returns the old value and stores false, so the events are posted at the first
        // redraw and later redraws return here.
        if (!std::exchange(reading, false))
            return;
        // postEvent queues the event and takes ownership of it, so nothing here deletes it. The
        // move goes in ahead of the wheel.
        QCoreApplication::postEvent(box, new QMouseEvent(QEvent::MouseMove, centre, box->mapToGlobal(centre),
                                                         Qt::NoButton, Qt::NoButton, Qt::NoModifier));
        QCoreApplication::postEvent(box, new QWheelEvent(centre, box->mapToGlobal(centre), {}, {0, -120},
                                                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
    };
    now += 1000;
    Tool("SpeedButtonReload")->click();
    // The flag is down only if the callback ran, which proves that the wheel was really queued
    // during the reload.
    ASSERT_FALSE(reading);
    // The scale is taken after the reload, so the comparison does not depend on what the reload
    // itself did to it.
    const double read = view.scale;
    QApplication::processEvents();
    EXPECT_EQ(view.scale, read);

    // Afterwards the wheel zooms again.
    now += 1000;
    MoveTo(centre);
    Wheel(centre, -120);
    EXPECT_NEAR(view.scale / read, 1.26, 1e-5);
}

// Beyond the threshold the offsets follow the mouse pixel for pixel: a drag by (30, -20) adds 30
// to xOffset and takes 20 from yOffset. The first drag must leave no trace, as the second is
// measured from the same start values.
TEST_F(NavigationTest, ADragOfOnePixelDoesNotPan) {
    ViewComplete &view = window->View();
    const QPoint from = box->rect().center();
    const float x0 = view.xOffset, y0 = view.yOffset;
    Drag(from, from + QPoint(1, 1));
    EXPECT_EQ(view.xOffset, x0);
    EXPECT_EQ(view.yOffset, y0);
    Drag(from, from + QPoint(30, -20));
    EXPECT_EQ(view.xOffset, x0 + 30);
    EXPECT_EQ(view.yOffset, y0 - 20);
}

// A zoom survives the drawing tools, a resize of the window and a visit to
// another category; each category comes back with its own view.
TEST_F(NavigationTest, AZoomIsKeptOverResizesAndPerCategory) {
    ViewComplete &view = window->View();
    // Lets pending layout and resize events through, paints at once, and then gives five ticks,
    // one more than the full picture needs after a zoom.
    auto settle = [this] {
        QApplication::processEvents();
        box->repaint();
        Ticks(5);
    };
    Tool("SpeedButtonZoomIn")->click();
    settle();
    const float zoomed = view.scale;
    const QSize before = box->size();
    Tool("SpeedButtonDrawTools")->click();
    settle();
    // Without a real change of size the scale check below would prove nothing.
    ASSERT_NE(box->size(), before);
    EXPECT_EQ(view.scale, zoomed);
    window->resize(900, 620);
    settle();
    EXPECT_EQ(view.scale, zoomed);

    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    ASSERT_GT(categories->count(), 1);
    categories->setCurrentIndex(1);
    settle();
    // Two steps out here against one step in for the first category, so the two scales differ and
    // a mix-up would show.
    Tool("SpeedButtonZoomOut")->click();
    Tool("SpeedButtonZoomOut")->click();
    settle();
    const float second = view.scale;
    EXPECT_NE(second, zoomed);
    categories->setCurrentIndex(0);
    settle();
    EXPECT_EQ(view.scale, zoomed);
    categories->setCurrentIndex(1);
    settle();
    EXPECT_EQ(view.scale, second);
}

TEST_F(NavigationTest, CursorLabelsShowModelCoordinatesAndTheValueLabelFollowsTheVariable) {
    ViewComplete &view = window->View();
    auto *labelX = Find<QLabel>("LabelCursorX");
    auto *labelY = Find<QLabel>("LabelCursorY");
    auto *value = Find<QLabel>("LabelValue");
    const QPoint at = OverACell();
    ASSERT_GE(at.x(), 0);
    MoveTo(at);
    ASSERT_TRUE(labelY->isVisible());
    // The expected text is worked out from the window's own cursor position, taken to picture and
    // then to model coordinates. The label shows y with its sign turned: a y of -12.5 reads
    // "Y=12.50".
    double u = 0, v = 0, x = 0, y = 0;
    view.ScreenToPicture(window->SideX(), window->SideY(), u, v);
    view.Unproject(u, v, x, y);
    EXPECT_EQ(labelY->text(), "Y=" + QString::number(-y, 'f', 2));
    EXPECT_TRUE(labelX->text().startsWith("X="));

    ASSERT_TRUE(value->isVisible());
    const QString first = value->text();
    ASSERT_GT(tabs->count(), 1);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // Back to the same pixel after the click on the tab, so that a different text can only come
    // from the other variable.
    MoveTo(at);
    EXPECT_TRUE(value->isVisible());
    EXPECT_NE(value->text(), first);

    // The cursor leaves the picture: the labels go with the next tick.
    QCursor::setPos(window->mapToGlobal(QPoint(-500, -500)));
    window->TimerTick();
    EXPECT_FALSE(value->isVisible());
    EXPECT_FALSE(labelX->isVisible());
}

// The prompt number follows the tool: 1 before the first point, 2 before the second, 0 once Esc
// has gone back to Select. Offsets of 3 and 4 pixels make a length of 5, which is still refused
// and returns the prompt to 1, while a length of 60 is added.
TEST_F(NavigationTest, LinesShorterThanFivePixelsAreNotAddedAndEscCancelsTheBand) {
    ViewComplete &view = window->View();
    Tool("SpeedButtonDrawTools")->click();
    Tool("SpeedButtonLine")->click();
    ASSERT_EQ(window->Tools().Current(), MouseTools::Mode::Line);
    EXPECT_EQ(window->Tools().CurrentPrompt(), 1);
    const QPoint a = box->rect().center();
    Click(a);
    EXPECT_EQ(window->Tools().CurrentPrompt(), 2);
    MoveTo(a + QPoint(3, 4));
    Click(a + QPoint(3, 4));
    EXPECT_TRUE(view.lines.empty());
    EXPECT_EQ(window->Tools().CurrentPrompt(), 1);

    Click(a);
    Click(a + QPoint(60, 0));
    EXPECT_EQ(view.lines.size(), 1u);

    // This click opens another line, and the band is live until a second point or Esc. Esc must
    // drop the open line and keep the finished one.
    Click(a);
    MoveTo(a + QPoint(40, 40));
    EXPECT_TRUE(window->Tools().BandLive());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(view.bandActive);
    EXPECT_EQ(window->Tools().Current(), MouseTools::Mode::Select);
    EXPECT_EQ(window->Tools().CurrentPrompt(), 0);
    EXPECT_FALSE(Find<QLabel>("PanelStage")->isVisible());
    EXPECT_EQ(view.lines.size(), 1u);
}

TEST_F(NavigationTest, MovingVerticallyIgnoresHorizontalDrags) {
    ViewComplete &view = window->View();
    Tool("SpeedButtonDrawTools")->click();
    Tool("SpeedButtonLine")->click();
    const QPoint a = box->rect().center();
    Click(a);
    Click(a + QPoint(80, 0));
    ASSERT_EQ(view.lines.size(), 1u);
    // The line is marked as selected directly in the data, so the test needs no click that hits
    // it.
    view.lines[0].selection = UserLineItem::Whole;
    Tool("SpeedButtonMoveV")->click();
    const UserLineItem before = view.lines[0];
    Drag(a, a + QPoint(40, 0));
    EXPECT_EQ(view.lines[0].x1, before.x1);
    EXPECT_EQ(view.lines[0].y1, before.y1);
    // The release was a click that toggled the selection.
    view.lines[0].selection = UserLineItem::Whole;
    Drag(a, a + QPoint(0, 40));
    EXPECT_EQ(view.lines[0].x1, before.x1);
    EXPECT_NE(view.lines[0].y1, before.y1);
}

TEST_F(NavigationTest, TheTextToolAddsOnceAndChangesOnEveryFurtherApply) {
    ViewComplete &view = window->View();
    int shown = 0, flags = -1;
    // Stands in for the text dialog and applies three times in one showing. The first apply adds
    // the text and the next two change it, so one text with "label 3" remains. `flags` starts at
    // -1 so that the expected 0 must have been passed in.
    MouseTools::SetTextInput([&](QWidget *, int f, const TextParamType &, const ApplyTextProc &apply) {
        ++shown;
        flags = f;
        TextParamType p;
        for (int i = 1; i <= 3; ++i) {
            p.textTemplate = "label " + std::to_string(i);
            apply(i, true, p);
        }
    });
    window->InspectScreen(1);
    Tool("SpeedButtonDrawTools")->click();
    Tool("SpeedButtonText")->click();
    Click(box->rect().center());
    // The input function is set on the class and refers to locals of this test, so it is cleared
    // before the assertions, one of which may return early.
    MouseTools::SetTextInput({});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(flags, 0);
    ASSERT_EQ(view.texts.size(), 1u);
    EXPECT_EQ(view.texts[0].textTemplate, "label 3");
}

// A pass that lasts gives the user's wheel and Esc a say: the wheel zooms and
// its newer pass supersedes the old one, Esc ends the pass.
TEST_F(NavigationTest, AWheelOrEscDuringALongPassSupersedesIt) {
    ViewComplete &view = window->View();
    const QPoint centre = box->rect().center();
    MoveTo(centre);
    now += 1000;
    const double before = view.scale;
    // Each half of the test raises this count by two: one for the pass that Redraw starts and one
    // for what interrupts it. The wheel therefore gives pass + 2 and Esc pass + 4.
    const int pass = box->OwnSlot().SlotPass();
    // Posted, not sent: the event stays in the queue until the running pass lets input in, so the
    // zoom has to happen inside Redraw.
    QCoreApplication::postEvent(box, new QWheelEvent(centre, box->mapToGlobal(centre), {}, {0, -120}, Qt::NoButton,
                                                     Qt::NoModifier, Qt::NoScrollPhase, false));
    view.Redraw();
    EXPECT_NEAR(view.scale / before, 1.26, 1e-5) << "zoomed during the pass";
    EXPECT_EQ(box->OwnSlot().SlotPass(), pass + 2);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor went with the pass";

    now += 1000;
    QCoreApplication::postEvent(window.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    view.Redraw();
    EXPECT_EQ(box->OwnSlot().SlotPass(), pass + 4) << "Esc ended the pass";
}

}  // namespace
}  // namespace viewer
