// The vector and probe windows opened from the main window's menus.

#include "viewer/model/Utils.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/frames/FrRefVect.h"
#include "viewer/ui/tests/MainWindowFixture.h"
#include "viewer/ui/tools/FrameProbe.h"
#include "viewer/ui/tools/LinProbe.h"
#include "viewer/ui/tools/RefVectInput.h"
#include "viewer/ui/tools/RegisterTools.h"
#include "viewer/ui/tools/VectParam.h"

#include <QAction>
#include <QToolButton>

namespace viewer {
namespace {

// Opens tool windows through the main window's menu actions and follows what passes between them:
// translucency, stored bounds and the reference vector. The tool windows are registered and a
// results file is loaded before any action is triggered. Command triggers an action and looks up
// the window it opened. Closed windows are checked only after their deferred deletion has been
// carried out.
class VectorProbeMenusTest : public testing::MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        RegisterToolsWindows();
        window->OpenAnyCgsFile(std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs");
        Ticks(5);
        ASSERT_TRUE(window->HasData());
    }
    QWidget *Command(const char *action, ViewerTool which) {
        Find<QAction>(action)->trigger();
        QApplication::processEvents();
        return OpenedToolWindow(which);
    }
};

TEST_F(VectorProbeMenusTest, WindowsKeepTheirBoundsAndFollowTheTranslucency) {
    struct Case {
        const char *action;
        ViewerTool which;
        const char *section;
    } cases[] = {
        {"MenuItemVectors", ViewerTool::Vectors, "Vectors"},
        {"MenuItemLineProbe", ViewerTool::LineProbe, "LinProbe"},
        {"MenuItemFrameProbe", ViewerTool::FrameProbe, "FrameProbe"},
    };
    for (const Case &c : cases) {
        QWidget *form = Command(c.action, c.which);
        ASSERT_NE(form, nullptr) << c.action;
        EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
        SetBlendValues(200, 100);
        // The first blend value is for the active window, the second for the others: 200 / 255 is
        // about 0.78 and 100 / 255 about 0.39. Which one applies depends on whether the platform
        // has activated the form.
        EXPECT_NEAR(form->windowOpacity(), form->isActiveWindow() ? 200 / 255.0 : 100 / 255.0, 0.01);
        // The blend values are shared, so full opacity is set again before the next window.
        SetBlendValues(255, 255);
        form->move(form->x() + 10, form->y() + 10);
        form->close();
        // Deferred deletions are delivered by hand, because processEvents alone may leave them
        // waiting outside a running event loop.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(OpenedToolWindow(c.which), nullptr) << c.action;
        EXPECT_TRUE(FieldscopeIni().ValueExists(c.section, "Window-X")) << c.section;
    }
}

TEST_F(VectorProbeMenusTest, VectorWindowOpensTheReferenceFrameAndItsValueWindow) {
    ViewComplete &view = window->View();
    const QStringList shown = QString::fromStdString(view.VisibleVariableNames()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(shown.size(), 2);
    view.AddVectorPair(LeadingName(shown[0].toStdString()), LeadingName(shown[1].toStdString()));
    // The cast is unchecked and relies on TFormVector being registered for ViewerTool::Vectors.
    auto *form = static_cast<TFormVector *>(Command("MenuItemVectors", ViewerTool::Vectors));
    ASSERT_NE(form, nullptr);
    form->ApplyVectPair(int(view.vectorPairs.size()));
    form->findChild<QToolButton *>("SpeedButtonRefVector")->click();
    EXPECT_TRUE(window->RefVect().isVisible());
    form->findChild<QAbstractButton *>("RadioButtonRefVectFixValue")->click();
    form->findChild<QToolButton *>("SpeedButtonRefVectValue")->click();
    QApplication::processEvents();
    // The cast gives null both for no window and for one of another type, so one check covers
    // both.
    EXPECT_NE(dynamic_cast<TFormRefVectInput *>(OpenedToolWindow(ViewerTool::ReferenceValue)), nullptr);
    // Choosing fixed length drops the value window.
    form->findChild<QAbstractButton *>("RadioButtonRefVectFixLength")->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenedToolWindow(ViewerTool::ReferenceValue), nullptr);
    EXPECT_TRUE(view.refVectorFixedLength);
}

}  // namespace
}  // namespace viewer
