// The 2D probe opened from the main window takes the picture's mouse while it exists.

#include "viewer/ui/tests/MainWindowFixture.h"

#include "viewer/ui/DrawProc.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/tools/Probe2d.h"
#include "viewer/ui/tools/RegisterTools.h"

#include <QAction>
#include <QLineEdit>
#include <QMouseEvent>

namespace viewer {
namespace {

class Probe2dMouseTest : public testing::MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        RegisterToolsWindows();
        window->OpenFileByExt(testing::RtrFile);
        ASSERT_TRUE(window->HasData()) << BoxTexts();
        Ticks(5);
    }
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, box->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(box, &event);
    }
};

TEST_F(Probe2dMouseTest, TheRectangleFollowsThePictureAndTheIdleMouseComesBack) {
    window->InspectScreenCallback();
    Find<QAction>("MenuItemProbe2d")->trigger();
    auto *form = static_cast<TFormProbe2d *>(OpenedToolWindow(ViewerTool::Probe2d));
    ASSERT_NE(form, nullptr);
    MouseTools &tools = window->Tools();
    EXPECT_EQ(tools.Current(), MouseTools::Mode::Custom);
    EXPECT_EQ(tools.CurrentPrompt(), 1);

    const QPoint at = box->rect().center() + QPoint(40, 0);
    Send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(tools.AreaRect().bottomRight(), form->RubberRect().bottomRight());
    EXPECT_EQ(form->RubberRect().bottomRight(), at);
    EXPECT_FALSE(form->findChild<QLineEdit *>("EditX1")->text().isEmpty());
    Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(form->State(), TFormProbe2d::Fixed);
    EXPECT_EQ(tools.CurrentPrompt(), 2);
    EXPECT_TRUE(form->findChild<QLineEdit *>("EditX1")->isEnabled());

    form->close();
    QApplication::processEvents();
    EXPECT_EQ(OpenedToolWindow(ViewerTool::Probe2d), nullptr);
    EXPECT_EQ(tools.Current(), MouseTools::Mode::Idle);
    EXPECT_EQ(tools.CurrentPrompt(), 0);
    EXPECT_TRUE(tools.AreaRect().isEmpty());
    EXPECT_TRUE(window->pictureDragAllowed);
}

}  // namespace
}  // namespace viewer
