// The main window keeps its size while a recording area is fixed on its
// picture, so that the area stays where the user put it.
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/media/MainAnimation.h"
#include "viewer/ui/media/MainRecorder.h"
#include "viewer/ui/media/MediaWindows.h"
#include "viewer/ui/tests/MainWindowFixture.h"

#include <QAction>
#include <QTest>
#include <QToolButton>

namespace viewer {
namespace {

// A results file from the example lamp's folder, which the build passes in as LAMP_RESULTS_DIR.
const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";

// Runs the main window with the recorder panel available and its animation commands added.
class FixedAreaTest : public testing::MainWindowTest {
  protected:
    void SetUp() override {
        RegisterMediaWindows();
        MainWindowTest::SetUp();
        AddAnimationCommands(*window);
    }
    void TearDown() override {
        // A panel is still open here if a test stopped early at an ASSERT. It is removed before
        // the base class takes the main window down.
        if (QWidget *open = OpenedToolWindow(ViewerTool::Recorder)) {
            open->close();
            delete open;
        }
        MainWindowTest::TearDown();
    }
};

TEST_F(FixedAreaTest, TheWindowCannotBeResizedWhileTheAreaIsFixed) {
    window->OpenFileByExt(NstFile);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    // Taken before the area is fixed, to show at the end that the original limit is restored.
    const QSize minimum = window->minimumSize();
    Find<QAction>("MenuItemRecordAnimation")->trigger();
    auto *panel = dynamic_cast<TRecorderPanel *>(OpenedToolWindow(ViewerTool::Recorder));
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel->findChild<QToolButton *>("SpeedButtonSelAniRect"), Qt::LeftButton);
    const QPoint centre = box->rect().center();
    QTest::mouseMove(box, centre);
    // The double click in the middle of the picture fixes the area; the size checks mean nothing
    // unless state 'F' is reached.
    QTest::mouseDClick(box, Qt::LeftButton, {}, centre);
    ASSERT_EQ(panel->State(), 'F');

    const QSize fixed = window->size();
    // Tried both smaller and larger, since a lower and an upper limit are needed to hold the size.
    window->resize(fixed - QSize(200, 100));
    QApplication::processEvents();
    EXPECT_EQ(window->size(), fixed);
    window->resize(fixed + QSize(100, 50));
    QApplication::processEvents();
    EXPECT_EQ(window->size(), fixed);

    // Closed, the panel gives the window's size back to the user.
    panel->close();
    // processEvents() does not deliver deferred deletions outside a running event loop, so they
    // are sent explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window->resize(fixed - QSize(100, 100));
    QApplication::processEvents();
    EXPECT_EQ(window->size(), fixed - QSize(100, 100));
    EXPECT_EQ(window->minimumSize(), minimum);
}

}  // namespace
}  // namespace viewer
