// Every control of the two three-dimensional windows, opened by "3 D" and
// "3D Led" of fieldscope's main window on a real OpenGL context (Xvfb): each
// changes the picture as read back from the frame buffer, or what it names.
#include "viewer/model/Vv3d.h"
#include "viewer/ui/media/Form3D.h"
#include "viewer/ui/media/Form3DLed.h"
#include "viewer/ui/media/Scene3dView.h"
#include "viewer/ui/media/tests/EveryControlFixture.h"
#include "viewer/ui/media/tests/Scene3dSample.h"

#include <QListWidget>
#include <QPointer>

namespace viewer {
namespace {

class EveryControl3d : public EveryControlTest {
  protected:
    QWidget *Open(const char *button, ViewerTool which) {
        Ticks(2);
        Press(button);
        QWidget *form = OpenedToolWindow(which);
        EXPECT_NE(form, nullptr);
        if (form != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        }
        return form;
    }
    static QImage Grab(QWidget &form) {
        QApplication::processEvents();
        return form.findChild<Scene3dView *>()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }
    // The buttons both windows share: each move and zoom changes the picture,
    // and "Default View" brings back the first one.
    void WalkMoveAndZoom(QWidget &form) {
        const QImage first = Grab(form);
        QImage before = first;
        for (const char *name : {"SpeedButtonLeft", "SpeedButtonUp", "SpeedButtonDown", "SpeedButtonRight",
                                 "SpeedButtonZoomIn", "SpeedButtonZoomOut"}) {
            SCOPED_TRACE(name);
            Click(form, name);
            const QImage now = Grab(form);
            EXPECT_GT(CountDifferent(now, before), 0);
            before = now;
        }
        Click(form, "SpeedButtonLeft");
        Click(form, "SpeedButtonZoomIn");
        ASSERT_GT(CountDifferent(Grab(form), first), 0);
        Click(form, "SpeedButtonReset");
        EXPECT_EQ(CountDifferent(Grab(form), first), 0) << "Default View";
    }
    // "Close" keeps the window's size in its settings section for the next opening.
    // The window may be gone once its close is handled: it is watched, never read.
    void CloseKeepingSize(QWidget &form, const char *section, QSize size) {
        form.resize(size);
        QApplication::processEvents();
        const QPointer<QWidget> closed(&form);
        Click(form, "BitBtnClose");
        QApplication::processEvents();
        EXPECT_TRUE(closed.isNull() || !closed->isVisible());
        EXPECT_EQ(FieldscopeIni().ReadInteger(section, "Width", 0), size.width());
        EXPECT_EQ(FieldscopeIni().ReadInteger(section, "Height", 0), size.height());
    }
};

bool AllWhite(const QImage &picture) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != QColor(Qt::white).rgb())
                return false;
    return true;
}

// "3 D" on a results file with a scene: the moves, the zoom and the heights.
TEST_F(EveryControl3d, EveryControlOfThe3dWindow) {
    window->OpenFileByExt(WriteFile("scene.cgs", testing::Scene3dFile));
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    QWidget *opened = Open("SpeedButton3D", ViewerTool::View3d);
    ASSERT_NE(opened, nullptr);
    QWidget &form = *opened;
    EXPECT_EQ(form.windowTitle().toStdString(), "3D View");
    EXPECT_TRUE(form.isModal());
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    ASSERT_FALSE(AllWhite(Grab(form)));
    WalkMoveAndZoom(form);
    {
        SCOPED_TRACE("Z-Scale");
        const QImage flat = Grab(form);
        auto *scale = form.findChild<QLabel *>("PanelScale");
        EXPECT_EQ(scale->text().toStdString(), " 1.0");
        Click(form, "SpeedButtonPlus1");
        EXPECT_EQ(scale->text().toStdString(), " 2.0");
        EXPECT_DOUBLE_EQ(window->View().zFactor, 2);
        EXPECT_GT(CountDifferent(Grab(form), flat), 0);
        Click(form, "SpeedButtonMinus1");
        EXPECT_EQ(scale->text().toStdString(), " 1.0");
        EXPECT_EQ(CountDifferent(Grab(form), flat), 0);
    }
    CloseKeepingSize(form, "3D View", QSize(610, 470));
    QWidget *again = Open("SpeedButton3D", ViewerTool::View3d);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->size(), QSize(610, 470));
    again->close();
    ExpectAllWalked(names);
}

// "3D Led" on the example lamp's surfaces in space: the moves and zoom, the
// grid, and the frames shown.
TEST_F(EveryControl3d, EveryControlOfTheLedWindow) {
    window->OpenFileByExt(testing::RtrFile);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    for (int i = 0; i < categories->count() && !window->View().threeD; ++i)
        categories->setCurrentIndex(i);
    ASSERT_TRUE(window->View().threeD);
    QWidget *opened = Open("SpeedButton3dLed", ViewerTool::Led3d);
    ASSERT_NE(opened, nullptr);
    QWidget &form = *opened;
    EXPECT_TRUE(form.isModal());
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    const QImage all = Grab(form);
    ASSERT_FALSE(AllWhite(all));
    WalkMoveAndZoom(form);
    {
        SCOPED_TRACE("Draw Grid");
        Click(form, "CheckBoxDrawGrid");
        EXPECT_TRUE(window->View().threeDGridLines);
        EXPECT_GT(CountDifferent(Grab(form), all), 0);
        Click(form, "CheckBoxDrawGrid");
        EXPECT_FALSE(window->View().threeDGridLines);
        EXPECT_EQ(CountDifferent(Grab(form), all), 0);
    }
    {
        SCOPED_TRACE("None, one frame checked, All");
        std::string &chosen = window->View().led3dFrames;
        Click(form, "SpeedButtonNoneSel");
        QTRY_VERIFY(chosen == "-");
        EXPECT_TRUE(AllWhite(Grab(form)));
        auto *frames = In<QListWidget>(form, "CheckListBoxFrames");
        const int count = frames->count();
        ASSERT_GT(count, 2);
        frames->item(1)->setCheckState(Qt::Checked);
        QTRY_VERIFY(chosen == "2");
        const QImage one = Grab(form);
        EXPECT_FALSE(AllWhite(one));
        Click(form, "SpeedButtonAllSel");
        std::string every;
        for (int n = 1; n <= count; ++n)
            every += (n > 1 ? "," : "") + std::to_string(n);
        QTRY_VERIFY(chosen == every);
        const QImage back = Grab(form);
        EXPECT_GT(CountDifferent(back, one), 0);
        EXPECT_EQ(CountDifferent(back, all), 0);
    }
    CloseKeepingSize(form, "3D View Led", QSize(780, 530));
    EXPECT_TRUE(window->isEnabled());
    ExpectAllWalked(names);
}

}  // namespace
}  // namespace viewer
