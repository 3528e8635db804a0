// The three-dimensional windows on a real OpenGL context (Xvfb, Mesa's software
// renderer): pixels are read back from the frame buffer.
#include "platform/IniFile.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/model/tests/ScratchFolder.h"
#include "viewer/ui/media/Form3D.h"
#include "viewer/ui/media/Form3DLed.h"
#include "viewer/ui/media/ScenePlanes.h"
#include "viewer/ui/media/Scene3dView.h"
#include "viewer/ui/media/ViewTransform3d.h"
#include "viewer/ui/media/tests/Scene3dSample.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace viewer {
namespace {

using testing::Scene3dFile;

// Gives each test its own scratch work folder and an empty view. A test reads a scene into the
// view, builds a window on it and examines the rendered pixels or the shared state.
class Window3d : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        view.Create(false, nullptr);
    }
    void TearDown() override {
        view.Destroy();
        BsInit();
    }
    // Replaces the view's data with the given text by way of a real file. A failed ASSERT leaves
    // Read() but not the calling test.
    void Read(const std::string &text) {
        const std::string file = scratch.Root() + "scene.cgs";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is read. Binary mode keeps the line ends as given.
        std::ofstream(file, std::ios::binary) << text;
        view.Clear(ViewMain::ClearAll);
        std::string error;
        view.ReadResultsFile(file, "", error, false);
        ASSERT_EQ(error, "");
    }
    // Leaves the form shown, so a test may also call it just to get a live window.
    static QImage Picture(TForm3D &form) {
        form.show();
        // The window must be on screen before its frame buffer is worth reading. EXPECT is used
        // because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        return form.View()->grabFramebuffer();
    }

    // Declared before the view, so the folder outlives it on destruction.
    testing::ScratchFolder scratch;
    ViewComplete view;
};

TEST_F(Window3d, ShowsTheSceneOnWhiteAboveItsButtons) {
    Read(Scene3dFile);
    ASSERT_TRUE(view.Has3dData());
    ASSERT_EQ(view.pyramids.size(), 1u);
    TForm3D form(view, nullptr);
    form.resize(700, 500);
    const QImage picture = Picture(form);
    ASSERT_FALSE(picture.isNull());
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    // Limits instead of an exact colour: (230, 40, 40) passes, white fails on green and blue.
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
    EXPECT_LT(centre.blue(), 60);
    for (QPoint corner : {QPoint(2, 2), QPoint(picture.width() - 3, picture.height() - 3)})
        EXPECT_EQ(picture.pixelColor(corner), QColor(Qt::white));
    // Searches every second pixel for a strong blue, such as (20, 20, 230), and stops at the first
    // hit, as both loops test the flag.
    bool blue = false;
    for (int y = 0; y < picture.height() && !blue; y += 2)
        for (int x = 0; x < picture.width() && !blue; x += 2) {
            const QColor c = picture.pixelColor(x, y);
            blue = c.blue() > 200 && c.red() < 60;
        }
    EXPECT_TRUE(blue);
    // The picture is the client area above the button strip.
    QWidget *panel = form.findChild<QWidget *>("PanelButtons");
    // bottom() is the last row inside the rectangle, so a view that ends right above the strip
    // gives top() - 1.
    EXPECT_LE(form.View()->geometry().bottom(), panel->geometry().top());
}

TEST_F(Window3d, EmptySceneIsWhite) {
    // Cuts the sample from its first "#3D" to the end, leaving a readable file without a scene.
    // The marker must exist in the sample, or replace() throws.
    Read(std::string(Scene3dFile).replace(std::string(Scene3dFile).find("#3D"), std::string::npos, ""));
    TForm3D form(view, nullptr);
    const QImage picture = Picture(form);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::white));
}

TEST_F(Window3d, LeftDragTurnsAndZScaleStaysInItsRange) {
    Read(Scene3dFile);
    TForm3D form(view, nullptr);
    // Called to show the window; the image is not needed.
    Picture(form);
    QWidget *picture = form.View();
    // A reference to the live transform, so it follows the drag, while before is a copy of the
    // starting angle.
    const ViewTransform3d &t = View3dTransform();
    const float before = t.angle[2];
    const QPoint from(100, 100), to(110, 100);
    // The events are built by hand so that the move reports the left button as held, which makes
    // it a drag.
    QMouseEvent press(QEvent::MouseButtonPress, from, picture->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(picture, &press);
    QMouseEvent move(QEvent::MouseMove, to, picture->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &move);
    // Ten pixels to the right turn the scene by 1, a tenth per pixel.
    EXPECT_FLOAT_EQ(t.angle[2], before + 1);
    QMouseEvent release(QEvent::MouseButtonRelease, to, picture->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(picture, &release);

    auto *minus = form.findChild<QPushButton *>("SpeedButtonMinus1");
    auto *plus = form.findChild<QPushButton *>("SpeedButtonPlus1");
    // Minus ends at 1, the bottom of the range, and plus then leads to 2. The label shows one
    // decimal after a leading blank.
    QTest::mouseClick(minus, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view.zFactor, 1);
    EXPECT_EQ(form.findChild<QLabel *>("PanelScale")->text(), " 1.0");
    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view.zFactor, 2);
    // Set directly to get near the top without hundreds of clicks. The two clicks after it must
    // end at 500 and not beyond.
    view.zFactor = 499;
    QTest::mouseClick(plus, Qt::LeftButton);
    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view.zFactor, 500);
    EXPECT_EQ(form.findChild<QLabel *>("PanelScale")->text(), " 500.0");
}

TEST_F(Window3d, SizeIsKeptInItsSettingsSection) {
    Read(Scene3dFile);
    platform::IniFile settings;
    // The starting size differs from the one set later, and the reads at the end default to 0, so
    // neither an old nor a missing entry can pass.
    settings.WriteInteger("3D View", "Width", 700);
    settings.WriteInteger("3D View", "Height", 500);
    TForm3D form(view, &settings);
    EXPECT_EQ(form.size(), QSize(700, 500));
    form.show();
    form.resize(720, 540);
    // The new size is looked up in the settings after closing.
    form.close();
    EXPECT_EQ(settings.ReadInteger("3D View", "Width", 0), 720);
    EXPECT_EQ(settings.ReadInteger("3D View", "Height", 0), 540);
}

// White, greys and near-black do not count: grey (128, 128, 128) has saturation 0, while (200, 40,
// 40) has saturation 204 and value 200. Every second pixel is enough to find a surface.
bool HasColouredPixel(const QImage &picture) {
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2) {
            const QColor c = picture.pixelColor(x, y);
            if (c.saturation() > 100 && c.value() > 80)
                return true;
        }
    return false;
}

// Looks at every pixel, unlike the search above, because a single coloured one must be found.
bool AllWhite(const QImage &picture) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) != QColor(Qt::white))
                return false;
    return true;
}

// The example lamp's surfaces in space (the "View3D" category of its ray tracing).
TEST_F(Window3d, LedViewShowsTheCheckedFramesAndNothingWhenNoneIs) {
    std::string error;
    view.ReadResultsFile(LAMP_RESULTS_DIR "/blue_white_rtr.cgs", "", error, false);
    ASSERT_EQ(error, "");
    ASSERT_EQ(view.LoadCategory(4), "");
    // Frame 2 is made current so that the check below can show that building the scene leaves the
    // current frame as it was. An empty return text means success.
    ASSERT_EQ(view.LoadFrame(2), "");
    // The window writes its choice back into this string, so the string must outlive it.
    std::string chosen;
    // Held by pointer so that the window can be destroyed in the middle of the test.
    auto form = std::make_unique<TForm3DLed>(view, chosen, nullptr);
    form->resize(700, 500);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->BuildError(), "");
    EXPECT_EQ(view.currentFrame, 2);
    // Either kind of surface will do; the check fails when both lists are empty.
    EXPECT_FALSE(Scene3d().Quads().empty() && Scene3d().Triangles().empty());
    EXPECT_GT(Scene3d().Scale(), 0);
    EXPECT_TRUE(HasColouredPixel(form->View()->grabFramebuffer()));

    QTest::mouseClick(form->findChild<QPushButton *>("SpeedButtonNoneSel"), Qt::LeftButton);
    // The change is applied by the timer handler, which is called by hand here instead of waiting
    // for real time to pass.
    for (int tick = 0; tick < 6; ++tick)
        form->TimerApplyBlocksTimer();
    // A dash records that no frame is checked, as distinct from a list of numbers.
    EXPECT_EQ(chosen, "-");
    EXPECT_TRUE(AllWhite(form->View()->grabFramebuffer()));

    // The choice is remembered by the next opening; the scene lists go with the window.
    form.reset();
    EXPECT_TRUE(Scene3d().Triangles().empty() && Scene3d().Quads().empty());
    // The numbers count from one: "1,3" checks rows 0 and 2 and leaves row 1 unchecked.
    chosen = "1,3";
    TForm3DLed again(view, chosen, nullptr);
    auto *frames = again.findChild<QListWidget *>("CheckListBoxFrames");
    ASSERT_EQ(frames->count(), 24);
    EXPECT_EQ(frames->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(frames->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(frames->item(2)->checkState(), Qt::Checked);
}

}  // namespace
}  // namespace viewer
