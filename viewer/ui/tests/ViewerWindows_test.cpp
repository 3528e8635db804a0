// The tool-window registry and the pop-up table: translucency, disabling
// around long operations, closing by level.

#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/tests/ScratchFolder.h"
#include "viewer/ui/Blend.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/ViewerIni.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/WndPos.h"

#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QSlider>
#include <QWidget>

#include <vector>

namespace viewer {
namespace {

// Registers plain windows for the first n commands, with every hook, and
// forgets them after.
class FakeWindows {
  public:
    // The hooks capture this object and count into it, so it has to outlive its registrations. The
    // counters start at zero: made counts windows created, refreshed counts refresh calls over all
    // the windows together.
    explicit FakeWindows(int n) : n(n) {
        for (int i = 0; i < n; ++i) {
            ToolWindowEntry entry;
            entry.create = [this](TFormFieldscopeDraw &) {
                ++made;
                return new QWidget;
            };
            entry.refresh = [this](QWidget &) { ++refreshed; };
            entry.reload = [](QWidget &) {};
            entry.position = [](QWidget &, int) {};
            entry.positionName = [](QWidget &, const std::string &) {};
            entry.showStatus = [](QWidget &) {};
            entry.counting = [](QWidget &, bool) {};
            entry.progress = [](QWidget &, double) {};
            EXPECT_TRUE(RegisterToolWindow(ViewerTool(i), entry));
        }
    }
    // The registry lasts longer than one test, so each command is closed and then unregistered
    // here; otherwise a later test would find hooks that point to a dead object. Events still
    // pending run while the counters exist.
    ~FakeWindows() {
        for (int i = 0; i < n; ++i) {
            CloseToolWindow(ViewerTool(i));
            UnregisterToolWindow(ViewerTool(i));
        }
        QApplication::processEvents();
    }
    int n, made = 0, refreshed = 0;
};

class ViewerWindowsTest : public ::testing::Test {
  protected:
    // The work folder and BsInit come before the main window is made. The pop-up table is then
    // given that window, because EnablePopUps disables it along with the tool windows.
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        main = std::make_unique<TFormFieldscopeDraw>();
        InitPopUps(main.get());
    }
    // The window goes first, then the table is set up again with null so that it does not keep a
    // pointer to the deleted window.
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
    // This has to be asked before anything registers the command, and it relies on earlier tests
    // having cleaned up the shared registry.
    EXPECT_FALSE(IsToolWindowRegistered(ViewerTool::Contours));
    EXPECT_EQ(ShowToolWindow(ViewerTool::Contours, Main()), nullptr);

    FakeWindows fakes(1);
    QWidget *first = ShowToolWindow(ViewerTool(0), Main());
    ASSERT_NE(first, nullptr);
    // A second command returns the open window without calling create again, so made stays at 1.
    EXPECT_EQ(ShowToolWindow(ViewerTool(0), Main()), first);
    EXPECT_EQ(fakes.made, 1);
    EXPECT_TRUE(IsPopUpRegistered(first));

    // Closing deletes it and leaves the pop-up table; the next command makes a new one.
    first->close();
    // Pending events run before the checks, so that the closed window is really gone from both the
    // registry and the pop-up table.
    QApplication::processEvents();
    EXPECT_EQ(OpenedToolWindow(ViewerTool(0)), nullptr);
    EXPECT_TRUE(PopUpWindows().empty());
    ShowToolWindow(ViewerTool(0), Main());
    EXPECT_EQ(fakes.made, 2);
}

TEST_F(ViewerWindowsTest, EveryToolWindowIsTranslucentAndDisabledAlsoTheEleventh) {
    // Twelve windows go past ten, so a table limited to ten entries would show up in the size
    // check or in the loops below.
    FakeWindows fakes(12);
    std::vector<QWidget *> windows;
    for (int i = 0; i < 12; ++i)
        windows.push_back(ShowToolWindow(ViewerTool(i), Main()));
    ASSERT_EQ(PopUpWindows().size(), 12u);

    // The first value is for the active window and the second for the others, out of 255: 200
    // gives about 0.78 and 100 about 0.39. Which window is active depends on the platform, so the
    // expected value is chosen for each window.
    SetBlendValues(200, 100);
    for (QWidget *w : windows)
        EXPECT_NEAR(w->windowOpacity(), w->isActiveWindow() ? 200 / 255.0 : 100 / 255.0, 0.01);

    // Disabling reaches the main window as well as the tool windows, and enabling has to bring
    // back every one of them.
    EnablePopUps(false);
    EXPECT_FALSE(main->isEnabled());
    for (QWidget *w : windows)
        EXPECT_FALSE(w->isEnabled());
    EnablePopUps(true);
    for (QWidget *w : windows)
        EXPECT_TRUE(w->isEnabled());

    // 254 and 255 switch translucency off everywhere.
    SetBlendValues(254, 255);
    // 254 already counts as opaque, so the opacity must be exactly 1.0 and not 254 / 255.
    EXPECT_FALSE(BlendInUse());
    for (QWidget *w : windows)
        EXPECT_EQ(w->windowOpacity(), 1.0);

    RefreshToolWindows();
    EXPECT_EQ(fakes.refreshed, 12);
    // The counter goes from 12 to 19: this call refreshes seven of the twelve windows, while
    // RefreshToolWindows reached all of them.
    RefreshAllProbes();
    // The six probe windows and the boundary values.
    EXPECT_EQ(fakes.refreshed, 12 + 7);
}

TEST_F(ViewerWindowsTest, LevelZeroClosesOnlyTheDataViews) {
    FakeWindows data(2);
    ShowToolWindow(ViewerTool(0), Main());
    ShowToolWindow(ViewerTool(1), Main());
    // Watch gets nothing but create, which is enough for a kind that needs no hooks.
    ToolWindowEntry watch;
    watch.create = [](TFormFieldscopeDraw &) { return new QWidget; };
    RegisterToolWindow(ViewerTool::Watch, watch);
    ShowToolWindow(ViewerTool::Watch, Main());

    // Level 0 takes the two data windows and leaves Watch open; CloseAllProbes below then closes
    // Watch too.
    CloseToolWindows(0);
    EXPECT_EQ(OpenedToolWindow(ViewerTool(0)), nullptr);
    EXPECT_NE(OpenedToolWindow(ViewerTool::Watch), nullptr);
    CloseAllProbes();
    EXPECT_EQ(OpenedToolWindow(ViewerTool::Watch), nullptr);

    // Watch was closed by the step before, so it is opened again to show that level 2 includes it.
    ShowToolWindow(ViewerTool::Watch, Main());
    CloseToolWindows(2);
    EXPECT_EQ(OpenedToolWindow(ViewerTool::Watch), nullptr);
    // FakeWindows covers commands 0 and 1 here, so Watch has to be unregistered by hand.
    UnregisterToolWindow(ViewerTool::Watch);
}

// The picture drives these kinds through their hooks: a registration without
// one would lose the user's clicks, so it is refused.
TEST_F(ViewerWindowsTest, AWindowWithoutAHookItsKindNeedsIsRefused) {
    using Names = std::vector<std::string>;
    // The missing names are compared as vectors, so their order counts as well as their presence.
    const struct {
        const char *name;
        ViewerTool which;
        Names missing;
    } cases[] = {
        {"point probe", ViewerTool::PointProbe, {"refresh", "reload", "position"}},
        {"line probe", ViewerTool::LineProbe, {"refresh", "reload", "position", "showStatus"}},
        {"frame probe", ViewerTool::FrameProbe, {"refresh", "reload", "position"}},
        {"trace probe", ViewerTool::TraceProbe, {"refresh", "reload", "position", "counting", "progress"}},
        {"radiation pattern", ViewerTool::RadiationPattern, {"refresh", "position"}},
        {"boundary values", ViewerTool::BoundaryValues, {"refresh", "reload"}},
        {"blocks", ViewerTool::BlocksList, {"position"}},
        {"materials", ViewerTool::MaterialColors, {"positionName"}},
        {"contrast", ViewerTool::Contrast, {"contrastAllowed"}},
    };
    // With nothing but create set, the answer for each kind is the full list of hooks it needs.
    ToolWindowEntry bare;
    bare.create = [](TFormFieldscopeDraw &) { return new QWidget; };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MissingToolWindowHooks(c.which, bare), c.missing);
    }
    // Three of the four hooks of a line probe are filled in, so showStatus alone must be reported.
    ToolWindowEntry line = bare;
    line.refresh = line.reload = [](QWidget &) {};
    line.position = [](QWidget &, int) {};
    EXPECT_EQ(MissingToolWindowHooks(ViewerTool::LineProbe, line), Names{"showStatus"});
#if defined(LUCIDRA_CHECKS)
    // With checks compiled in, the refusal ends the process. The threadsafe style runs the death
    // test in a freshly started process, which suits a program whose libraries may have started
    // threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(RegisterToolWindow(ViewerTool::LineProbe, line), "check failed");
#else
    EXPECT_FALSE(RegisterToolWindow(ViewerTool::LineProbe, line));
#endif
    // This holds in both builds: the refused call returned false, or it died in the child process
    // and left this registry as it was.
    EXPECT_FALSE(IsToolWindowRegistered(ViewerTool::LineProbe));
}

TEST_F(ViewerWindowsTest, AWindowOpenedWhileOthersAreDisabledJoinsThem) {
    FakeWindows fakes(1);
    // No tool window is open yet, so the disabled state has to be remembered and applied to the
    // window made next.
    EnablePopUps(false);
    QWidget *w = ShowToolWindow(ViewerTool(0), Main());
    EXPECT_FALSE(w->isEnabled());
    EnablePopUps(true);
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(ViewerWindowsTest, StoredBoundsAreKeptOnTheScreenAndInTheirParent) {
    platform::IniFile &ini = FieldscopeIni();
    const QSize screen = main->screen()->size();
    QWidget window;
    window.setGeometry(10, 10, 300, 200);
    // A missing key leaves the window where it is.
    ini.SetText("[W]\r\nWindow-X=40\r\nWindow-Y=50\r\nWindow-H=300\r\n");
    // Window-W is the missing key. The other three are present and still not applied, so bounds
    // are restored all together or not at all.
    RestoreWindowPos(&window, "W");
    EXPECT_EQ(window.geometry(), QRect(10, 10, 300, 200));
    // Too narrow and far right of the screen.
    ini.SetText("[W]\r\nWindow-X=" + std::to_string(screen.width() + 500) +
                "\r\nWindow-Y=-20\r\nWindow-W=50\r\nWindow-H=300\r\n");
    RestoreWindowPos(&window, "W");
    // The stored width of 50 is raised to 100. The left edge is brought back to 50 pixels before
    // the right end of the screen, so half of the window stays visible, and the top of -20 becomes
    // 0.
    EXPECT_EQ(window.width(), 100);
    EXPECT_EQ(window.geometry().left(), screen.width() - 50);
    EXPECT_EQ(window.geometry().top(), 0);
    // The bounds now in force are saved, so the stored width changes from 50 to 100.
    SaveWindowPos(&window, "W");
    EXPECT_EQ(ini.ReadString("W", "Window-W", ""), "100");

    // A frame inside a 400 x 300 parent.
    QWidget parent;
    parent.resize(400, 300);
    QWidget frame(&parent);
    // The four values go in and come back corrected; false says that something had to change. Left
    // 10 and width 390 together fill the parent's 400, top -5 becomes 0 and height 10 is raised to
    // 20.
    int left = 390, top = -5, width = 1000, height = 10;
    EXPECT_FALSE(FitFrameInParent(&frame, true, left, top, width, height));
    EXPECT_EQ(QRect(left, top, width, height), QRect(10, 0, 390, 20));
    left = 10, top = 10, width = 100, height = 100;
    EXPECT_TRUE(FitFrameInParent(&frame, true, left, top, width, height));
    // The settings are shared with other tests, so the text written here is cleared.
    ini.SetText("");
}

TEST_F(ViewerWindowsTest, TheTranslucencyWindowSetsTheValuesAfterSixQuietTicks) {
    auto *command = main->findChild<QAction *>("MenuItemBlend");
    ASSERT_NE(command, nullptr);
    // InspectScreen brings the menu command in line with the registry, so it is called again after
    // registering before the command can be triggered.
    main->InspectScreen(1);
    EXPECT_FALSE(command->isEnabled()) << "not registered yet";
    RegisterBlendWindow();
    main->InspectScreen(1);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    auto *blend = dynamic_cast<TFormBlend *>(OpenedToolWindow(ViewerTool::Translucency));
    ASSERT_NE(blend, nullptr);
    EXPECT_TRUE(IsPopUpRegistered(blend));

    auto *active = blend->findChild<QSlider *>("TrackBarOnActive");
    auto *inactive = blend->findChild<QSlider *>("TrackBarOnInactive");
    active->setValue(80);  // 280 - 80 = 200
    // The same reversed scale gives 280 - 230 = 50 for inactive windows.
    inactive->setValue(230);
    // The sample shows at once on the window itself; the values wait.
    EXPECT_NEAR(blend->windowOpacity(), 200 / 255.0, 0.01);
    int a = 0, i = 0;
    // Five ticks are one short of applying the change, so the active value is still 255 and the
    // window refuses to close.
    for (int tick = 1; tick <= 5; ++tick)
        blend->TimerRepaintTick();
    GetBlendValues(a, i);
    EXPECT_EQ(a, 255);
    EXPECT_FALSE(blend->close()) << "a change still counting down";
    // The sixth tick applies both values and ends the countdown.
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
    // No change is counting down after the six ticks, so this time closing is accepted.
    EXPECT_TRUE(blend->close());
    UnregisterToolWindow(ViewerTool::Translucency);
}

}  // namespace
}  // namespace viewer
