// One mode owns the picture's mouse: each mode of the main window started
// while another is active ends the other cleanly, its button up and its
// window closed or as it was before the mode began.
#include "viewer/ui/DrawProc.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/media/MainAnimation.h"
#include "viewer/ui/media/MainRecorder.h"
#include "viewer/ui/media/MediaWindows.h"
#include "viewer/ui/tests/MainWindowFixture.h"
#include "viewer/ui/tools/Probe2d.h"
#include "viewer/ui/tools/RegisterTools.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace viewer {
namespace {

const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";

enum class Mode { Area, Probe2d, LineProbe, LineTool, PointProbe };

const char *Name(Mode m) {
    switch (m) {
    case Mode::Area: return "Select area";
    case Mode::Probe2d: return "2D probe";
    case Mode::LineProbe: return "line probe start";
    case Mode::LineTool: return "line tool band";
    case Mode::PointProbe: return "point probe";
    }
    return "";
}

class MouseModesTest : public testing::MainWindowTest {
  protected:
    void SetUp() override {
        RegisterMediaWindows();
        RegisterToolsWindows();
        MainWindowTest::SetUp();
        AddAnimationCommands(*window);
        window->OpenFileByExt(NstFile);
        ASSERT_TRUE(window->HasData()) << BoxTexts();
        Ticks(5);
    }
    void TearDown() override {
        EndAll();
        MainWindowTest::TearDown();
    }
    TRecorderPanel *Recorder() { return dynamic_cast<TRecorderPanel *>(OpenedToolWindow(ViewerTool::Recorder)); }
    QPoint Right() const { return box->rect().center() + QPoint(120, 0); }
    void Menu(const char *item) {
        auto *action = Find<QAction>(item);
        if (action->isEnabled())
            action->trigger();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Presses a button as the user would; a disabled or hidden one does nothing.
    void Press(QAbstractButton *button) {
        ASSERT_NE(button, nullptr);
        if (button->isEnabled() && button->isVisible())
            button->click();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Starts the mode as the user does; false when its control is disabled now.
    bool Start(Mode m) {
        switch (m) {
        case Mode::Area:
            if (Recorder() == nullptr)
                Menu("MenuItemRecordAnimation");
            if (Recorder() == nullptr)
                return false;
            Press(Recorder()->findChild<QToolButton *>("SpeedButtonSelAniRect"));
            QTest::mouseMove(box, Right());
            return true;
        case Mode::Probe2d:
            Menu("MenuItemProbe2d");
            return true;
        case Mode::LineProbe:
            Menu("MenuItemLineProbe");
            ClickPicture(Right(), Qt::ShiftModifier);
            return true;
        case Mode::LineTool: {
            auto *drawTools = Find<QToolButton>("SpeedButtonDrawTools");
            if (!drawTools->isEnabled())
                return false;
            Press(drawTools);
            Press(Find<QToolButton>("SpeedButtonLine"));
            ClickPicture(Right());
            SendToPicture(QEvent::MouseMove, Right() + QPoint(40, 30), Qt::NoButton, Qt::NoButton);
            return true;
        }
        case Mode::PointProbe:
            Menu("MenuItemPointProbe");
            ClickPicture(Right() + QPoint(0, 40), Qt::ShiftModifier);
            return true;
        }
        return false;
    }
    bool Active(Mode m) {
        ViewComplete &view = window->View();
        MouseTools &tools = window->Tools();
        switch (m) {
        case Mode::Area: {
            TRecorderPanel *panel = Recorder();
            return panel != nullptr && panel->State() == 'S' &&
                   panel->findChild<QToolButton *>("SpeedButtonSelAniRect")->isChecked() &&
                   tools.Current() == MouseTools::Mode::AnimationArea;
        }
        case Mode::Probe2d: {
            auto *form = dynamic_cast<TFormProbe2d *>(OpenedToolWindow(ViewerTool::Probe2d));
            return form != nullptr && form->State() == TFormProbe2d::Placing &&
                   tools.Current() == MouseTools::Mode::Custom && !window->pictureDragAllowed;
        }
        case Mode::LineProbe:
            return OpenedToolWindow(ViewerTool::LineProbe) != nullptr && view.LinePlacing == 1;
        case Mode::LineTool:
            return tools.Current() == MouseTools::Mode::Line && tools.CurrentPrompt() == 2 && tools.BandLive();
        case Mode::PointProbe:
            return OpenedToolWindow(ViewerTool::PointProbe) != nullptr;
        }
        return false;
    }
    // Nothing of the mode is left where another took the mouse.
    void ExpectEnded(Mode m) {
        MouseTools &tools = window->Tools();
        switch (m) {
        case Mode::Area:
            if (TRecorderPanel *panel = Recorder()) {
                EXPECT_EQ(panel->State(), 'N');
                EXPECT_FALSE(panel->findChild<QToolButton *>("SpeedButtonSelAniRect")->isChecked());
            }
            EXPECT_NE(tools.Current(), MouseTools::Mode::AnimationArea);
            break;
        case Mode::Probe2d:
            EXPECT_EQ(OpenedToolWindow(ViewerTool::Probe2d), nullptr);
            EXPECT_NE(tools.Current(), MouseTools::Mode::Custom);
            break;
        case Mode::LineProbe:
            EXPECT_EQ(window->View().LinePlacing, 0);
            break;
        case Mode::LineTool:
            EXPECT_NE(tools.Current(), MouseTools::Mode::Line);
            EXPECT_FALSE(tools.BandLive());
            break;
        case Mode::PointProbe:
            break;
        }
    }
    void EndAll() {
        if (TRecorderPanel *panel = Recorder()) {
            panel->close();
            delete panel;
        }
        CloseAllProbes();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (window && window->DrawToolsVisible())
            Press(Find<QToolButton>("SpeedButtonCloseTools"));
        if (window)
            QTest::keyClick(window.get(), Qt::Key_Escape);
    }
};

TEST_F(MouseModesTest, EachModeStartedWhileAnotherIsActiveEndsTheOther) {
    const Mode modes[] = {Mode::Area, Mode::Probe2d, Mode::LineProbe, Mode::LineTool, Mode::PointProbe};
    // The drawing tools are off while the recorder's panel is open.
    auto refused = [](Mode a, Mode b) { return a == Mode::Area && b == Mode::LineTool; };
    // One after another in one window: each pair meets what the last one left.
    for (Mode a : modes)
        for (Mode b : modes) {
            if (a == b)
                continue;
            SCOPED_TRACE(std::string(Name(b)) + " started while " + Name(a) + " is active");
            ASSERT_TRUE(Start(a));
            ASSERT_TRUE(Active(a));
            if (refused(a, b)) {
                EXPECT_FALSE(Start(b));
                EXPECT_TRUE(Active(a));
            } else {
                ASSERT_TRUE(Start(b));
                EXPECT_TRUE(Active(b));
                ExpectEnded(a);
                EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
            }
            EndAll();
            EXPECT_EQ(window->Tools().Current(), MouseTools::Mode::Idle);
            EXPECT_TRUE(window->pictureDragAllowed);
        }
}

// The 2D probe's rectangle is the only one: pressing "Select area" while it
// is fixed closes the probe, so that Apply XY draws nothing beside the area.
TEST_F(MouseModesTest, SelectAreaAfterAFixedTwoDProbeRectangle) {
    Start(Mode::Probe2d);
    auto *form = dynamic_cast<TFormProbe2d *>(OpenedToolWindow(ViewerTool::Probe2d));
    ASSERT_NE(form, nullptr);
    QTest::mouseMove(box, Right());
    QTest::mouseDClick(box, Qt::LeftButton, {}, Right());
    ASSERT_EQ(form->State(), TFormProbe2d::Fixed);
    ASSERT_TRUE(window->View().selectedAreaShown);

    Start(Mode::Area);
    EXPECT_TRUE(Active(Mode::Area));
    EXPECT_EQ(OpenedToolWindow(ViewerTool::Probe2d), nullptr);
    EXPECT_FALSE(window->View().selectedAreaShown);

    // The area is fixed as usual, and the recorder's closing leaves the mouse idle.
    QTest::mouseDClick(box, Qt::LeftButton, {}, Right());
    EXPECT_EQ(Recorder()->State(), 'F');
    Start(Mode::Probe2d);
    EXPECT_TRUE(Active(Mode::Probe2d));
    // Closing the panel keeps the 2D probe's mouse.
    Recorder()->close();
    EXPECT_TRUE(Active(Mode::Probe2d));
}

// Esc ends the area choice as starting another mode does, and again after
// the area is chosen anew: no rectangle follows the mouse with the button down.
TEST_F(MouseModesTest, EscEndsTheAreaChoice) {
    for (int time = 0; time < 2; ++time) {
        ASSERT_TRUE(Start(Mode::Area));
        ASSERT_TRUE(Active(Mode::Area));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        ExpectEnded(Mode::Area);
        EXPECT_TRUE(window->pictureDragAllowed);
        SendToPicture(QEvent::MouseMove, Right() + QPoint(12, 12), Qt::NoButton, Qt::NoButton);
        EXPECT_TRUE(window->Tools().AreaRect().isEmpty());
    }
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
}

}  // namespace
}  // namespace viewer
