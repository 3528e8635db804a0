// The tool-window registry and the pop-up table: translucency, disabling
// around long operations, closing by level.

#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/tests/ScratchFolder.h"
#include "viewer/ui/Blend.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/ViewerWindows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QSlider>
#include <QWidget>

#include <vector>

namespace viewer {
namespace {

// Registers plain windows for the first n commands and forgets them after.
class FakeWindows {
  public:
    explicit FakeWindows(int n, CloseGroup group = CloseGroup::Session) : n(n) {
        for (int i = 0; i < n; ++i)
            RegisterToolWindow(ToolWindow(i), {[this](TFormFieldscopeDraw &) {
                                                   ++made;
                                                   return new QWidget;
                                               },
                                               group, i % 2 == 1, true,
                                               [this](QWidget &) { ++refreshed; }});
    }
    ~FakeWindows() {
        for (int i = 0; i < n; ++i) {
            CloseToolWindow(ToolWindow(i));
            UnregisterToolWindow(ToolWindow(i));
        }
        QApplication::processEvents();
    }
    int n, made = 0, refreshed = 0;
};

class ViewerWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        main = std::make_unique<TFormFieldscopeDraw>();
        InitPopUps(main.get());
    }
    void TearDown() override {
        main.reset();
        InitPopUps(nullptr);
        BsInit();
    }
    TFormFieldscopeDraw &Main() { return *main; }
    testing::ScratchFolder scratch;
    std::unique_ptr<TFormFieldscopeDraw> main;
};

TEST_F(ViewerWindowsTest, AnUnregisteredCommandOpensNothingAndAWindowExistsOnce) {
    EXPECT_FALSE(IsToolWindowRegistered(ToolWindow::Contours));
    EXPECT_EQ(ShowToolWindow(ToolWindow::Contours, Main()), nullptr);

    FakeWindows fakes(1);
    QWidget *first = ShowToolWindow(ToolWindow(0), Main());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ShowToolWindow(ToolWindow(0), Main()), first);
    EXPECT_EQ(fakes.made, 1);
    EXPECT_TRUE(IsPopUpRegistered(first));

    // Closing deletes it and leaves the pop-up table; the next command makes a new one.
    first->close();
    QApplication::processEvents();
    EXPECT_EQ(OpenedToolWindow(ToolWindow(0)), nullptr);
    EXPECT_TRUE(PopUpWindows().empty());
    ShowToolWindow(ToolWindow(0), Main());
    EXPECT_EQ(fakes.made, 2);
}

TEST_F(ViewerWindowsTest, EveryToolWindowIsTranslucentAndDisabledAlsoTheEleventh) {
    FakeWindows fakes(12);
    std::vector<QWidget *> windows;
    for (int i = 0; i < 12; ++i)
        windows.push_back(ShowToolWindow(ToolWindow(i), Main()));
    ASSERT_EQ(PopUpWindows().size(), 12u);

    SetBlendValues(200, 100);
    for (QWidget *w : windows)
        EXPECT_NEAR(w->windowOpacity(), w->isActiveWindow() ? 200 / 255.0 : 100 / 255.0, 0.01);

    EnablePopUps(false);
    EXPECT_FALSE(main->isEnabled());
    for (QWidget *w : windows)
        EXPECT_FALSE(w->isEnabled());
    EnablePopUps(true);
    for (QWidget *w : windows)
        EXPECT_TRUE(w->isEnabled());

    // 254 and 255 switch translucency off everywhere.
    SetBlendValues(254, 255);
    EXPECT_FALSE(BlendInUse());
    for (QWidget *w : windows)
        EXPECT_EQ(w->windowOpacity(), 1.0);

    RefreshToolWindows();
    EXPECT_EQ(fakes.refreshed, 12);
    RefreshAllProbes();
    // The odd ones are probes; the boundary values (4) follow the probes too.
    EXPECT_EQ(fakes.refreshed, 12 + 7);
}

TEST_F(ViewerWindowsTest, LevelZeroClosesOnlyTheDataViews) {
    FakeWindows data(2, CloseGroup::DataViews);
    ShowToolWindow(ToolWindow(0), Main());
    ShowToolWindow(ToolWindow(1), Main());
    ToolWindowEntry watch;
    watch.create = [](TFormFieldscopeDraw &) { return new QWidget; };
    RegisterToolWindow(ToolWindow::Watch, watch);
    ShowToolWindow(ToolWindow::Watch, Main());

    CloseToolWindows(0);
    EXPECT_EQ(OpenedToolWindow(ToolWindow(0)), nullptr);
    EXPECT_NE(OpenedToolWindow(ToolWindow::Watch), nullptr);
    CloseAllProbes();
    EXPECT_EQ(OpenedToolWindow(ToolWindow::Watch), nullptr);

    ShowToolWindow(ToolWindow::Watch, Main());
    CloseToolWindows(2);
    EXPECT_EQ(OpenedToolWindow(ToolWindow::Watch), nullptr);
    UnregisterToolWindow(ToolWindow::Watch);
}

TEST_F(ViewerWindowsTest, AWindowOpenedWhileOthersAreDisabledJoinsThem) {
    FakeWindows fakes(1);
    EnablePopUps(false);
    QWidget *w = ShowToolWindow(ToolWindow(0), Main());
    EXPECT_FALSE(w->isEnabled());
    EnablePopUps(true);
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(ViewerWindowsTest, TheTranslucencyWindowSetsTheValuesAfterSixQuietTicks) {
    auto *command = main->findChild<QAction *>("MenuItemBlend");
    ASSERT_NE(command, nullptr);
    main->InspectScreen(1);
    EXPECT_FALSE(command->isEnabled()) << "not registered yet";
    RegisterBlendWindow();
    main->InspectScreen(1);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    auto *blend = dynamic_cast<TFormBlend *>(OpenedToolWindow(ToolWindow::Translucency));
    ASSERT_NE(blend, nullptr);
    EXPECT_TRUE(IsPopUpRegistered(blend));

    auto *active = blend->findChild<QSlider *>("TrackBarOnActive");
    auto *inactive = blend->findChild<QSlider *>("TrackBarOnInactive");
    active->setValue(80);  // 280 - 80 = 200
    inactive->setValue(230);
    // The sample shows at once on the window itself; the values wait.
    EXPECT_NEAR(blend->windowOpacity(), 200 / 255.0, 0.01);
    int a = 0, i = 0;
    for (int tick = 1; tick <= 5; ++tick)
        blend->TimerRepaintTick();
    GetBlendValues(a, i);
    EXPECT_EQ(a, 255);
    EXPECT_FALSE(blend->close()) << "a change still counting down";
    blend->TimerRepaintTick();
    GetBlendValues(a, i);
    EXPECT_EQ(a, 200);
    EXPECT_EQ(i, 50);
    EXPECT_TRUE(BlendInUse());

    // Both ends opaque: no translucency anywhere.
    active->setValue(25);
    inactive->setValue(26);
    for (int tick = 1; tick <= 6; ++tick)
        blend->TimerRepaintTick();
    EXPECT_FALSE(BlendInUse());
    EXPECT_TRUE(blend->close());
    UnregisterToolWindow(ToolWindow::Translucency);
}

}  // namespace
}  // namespace viewer
