// The host shell over the build's real libraries, and over recording fakes where
// a test needs to see the calls or to make changes no real page makes yet.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "outside/comm/CommExports.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <filesystem>

using namespace shell_testing;
using Lines = std::vector<std::string>;

namespace {

// The tests open this shipped example in place, so one that saves must go through SaveProjectAs to
// a TempPath, as AfterOpenOrSaveExitAsksNothing does, or it would overwrite the example.
const std::string Example = LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";
const char *Running = "A computation is running. Stop it first.";

// The captions come in tab order, so comparing the list checks the order of the pages as well as
// their names.
QStringList TabCaptions(const CasedeckWindow &window) {
    QStringList captions;
    for (int i = 0; i < window.Tabs()->count(); ++i)
        captions << window.Tabs()->tabText(i);
    return captions;
}

// The running test's name and the process id go into the file name, so test processes running side
// by side do not share files: "p.kvr" in NewAsksToSaveAndYesSavesFirst under process 4711 becomes
// "lucidra_casedeck_NewAsksToSaveAndYesSavesFirst_4711_p.kvr". It works only inside a running
// test, as current_test_info() is null elsewhere. The file is not created here, and removing it is
// left to the caller.
std::string TempPath(const std::string &name) {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return (std::filesystem::temp_directory_path() /
            (std::string("lucidra_casedeck_") + info->name() + "_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

}  // namespace

TEST(CasedeckWindow, ShowsOneTabPerPageAndNamesMissingLibraries) {
    ScriptedDialogs dialogs;
    CasedeckWindow window(RealLibraries());
    EXPECT_EQ(TabCaptions(window), (QStringList{"Lamp", "Dice", "Materials", "LED Characteristics",
                                                "Phosphor", "Conversion", "Circuit", "Solver"}));
    // One entry per tab, in the order of the captions above: Glowmix stands twice because it
    // serves both Phosphor and Conversion. A page added or moved needs the same change in both
    // lists.
    const char *libraries[] = {"Geometry", "Rotashape", "Materials", "LED",
                               "Glowmix",  "Glowmix",   "Electric",  "Solver"};
    const std::string bin = LUCIDRA_BIN_DIR;
    for (int i = 0; i < window.Tabs()->count(); ++i) {
        SCOPED_TRACE(libraries[i]);
        const std::string file = std::string("lib") + libraries[i] + ".so";
        auto *notice = window.Tabs()->widget(i)->findChild<QLabel *>("LabelPageNotice");
        // What is expected depends on the build's folder: a library that is there must give a page
        // without a notice, and one that is absent must be named in its tab together with the
        // folder searched.
        if (std::filesystem::exists(bin + "/" + file)) {
            EXPECT_EQ(notice, nullptr);
        } else {
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(notice->text().toStdString(), file + " not found in " + bin + ".");
        }
    }
    EXPECT_TRUE(window.windowTitle().startsWith("Casedeck 2.0   (18-APR-2012) - Untitled.kvr"));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The window is resized twice after it is shown, so a page that takes its size only when docked
// does not pass.
TEST(CasedeckWindow, DockedPagesKeepTheTabsSizeWhenTheWindowIsResized) {
    CasedeckWindow window(RealLibraries());
    window.show();
    window.resize(900, 600);
    QApplication::processEvents();
    window.resize(1300, 900);
    QApplication::processEvents();
    int nDocked = 0;
    for (int i = 0; i < window.Tabs()->count(); ++i) {
        // Widgets on a tab that is not current are not visible and would be skipped below, so each
        // tab is brought to the front before its page is measured.
        window.Tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget *page = window.Tabs()->widget(i);
        // Direct children only: the docked window must fill the page, while the controls inside it
        // have sizes of their own.
        for (QWidget *child : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->objectName() == "LabelPageNotice" || !child->isVisible())
                continue;
            SCOPED_TRACE(window.Tabs()->tabText(i).toStdString());
            EXPECT_EQ(child->size(), page->size());
            ++nDocked;
        }
    }
    // With no docked window the loop has compared nothing, so the test reports itself skipped
    // instead of passing.
    if (nDocked == 0)
        GTEST_SKIP() << "no editor page in the program folder docks a window yet";
}

TEST(CasedeckWindow, AfterOpenOrSaveExitAsksNothing) {
    ScriptedDialogs dialogs;
    CasedeckWindow window(RealLibraries());
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(Example)));
    // An opened file is expected under its canonical path, with links and dots resolved; the name
    // given to SaveProjectAs below is expected back just as it was passed.
    EXPECT_EQ(window.FileName().toStdString(), std::filesystem::canonical(Example).string());
    EXPECT_FALSE(window.IsModified());
    EXPECT_TRUE(window.windowTitle().contains("blue_white.kvr"));

    const std::string copy = TempPath("saved.kvr");
    ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(copy)));
    EXPECT_EQ(window.FileName().toStdString(), copy);
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
    std::filesystem::remove(copy);
}

TEST(CasedeckWindow, AFileThatIsNoProjectKeepsTheOpenProject) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs hubMessages(LUCIDRA_BIN_DIR);
    CasedeckWindow window(libraries);
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(Example)));
    const std::string notProject = TempPath("notes.txt");
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the window opens it.
    std::ofstream(notProject) << "not a project\n";
    EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(notProject)));
    // The refusal is expected among the boxes recorded by hubMessages, with the path as it was
    // passed in.
    EXPECT_EQ(hubMessages.boxes, Lines{notProject + " is not a project file."});
    EXPECT_EQ(window.FileName().toStdString(), std::filesystem::canonical(Example).string());
    std::filesystem::remove(notProject);
}

TEST(CasedeckWindow, WhileAComputationRunsNewOpenAndExitAreRefused) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    // The test marks a computation as running through Comm's own begin and end functions, so no
    // real one is needed.
    auto begin = libraries.comm.Function<CmBeginCountsFn>("CmBeginCounts");
    auto end = libraries.comm.Function<CmEndCountsFn>("CmEndCounts");
    ASSERT_TRUE(begin && end);
    CasedeckWindow window(libraries);
    window.show();
    begin();
    EXPECT_FALSE(window.NewProject());
    EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(Example)));
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    // One box for each refused command: New, Open and Exit.
    EXPECT_EQ(dialogs.boxes, (Lines{Running, Running, Running}));
    EXPECT_TRUE(window.FileName().isEmpty());
    // Begin and end must be paired: the last close goes through only once the count is ended.
    end();
    EXPECT_TRUE(window.close());
}

TEST(CasedeckWindow, ToolsFunctionsReloadsTheFormulasAndUnsavedChangesAreAskedFor) {
    const std::string log = TempPath("calls.log");
    // Names the file in which the fakes record their calls, which ReadCalls then reads back.
    setenv("LUCIDRA_FAKE_LOG", log.c_str(), 1);
    ScriptedDialogs dialogs;
    CasedeckWindow window(FakeLibraries());
    window.show();
    // Qt delivers a menu shortcut only in the active window, so the test waits for activation
    // before it presses Ctrl+F.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Comm put the hub's entry into the Tools menu, in front of Help.
    const QList<QAction *> menus = window.menuBar()->actions();
    ASSERT_EQ(menus.size(), 4);
    EXPECT_EQ(menus[2]->text().remove('&'), "Tools");
    // Drops the calls logged while the window was being made, so that the exact comparison below
    // sees those of the shortcut alone.
    std::filesystem::remove(log);
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    // The order counts: the editor is shown first, and the two libraries reload their formulas
    // after it.
    EXPECT_EQ(ReadCalls(log), (Lines{"Functions FnShowFuncEditorModal", "Glowmix LmReloadFormulas",
                                     "LED LdReloadFormulas"}));
    ASSERT_TRUE(window.IsModified());

    dialogs.answer = MrCancel;
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(dialogs.boxes, Lines{"Save changes to Untitled.kvr?"});

    const std::string saved = TempPath("saved.kvr");
    ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
    // The question answered with Cancel is still recorded; without clearing it the check after the
    // second close would fail.
    dialogs.boxes.clear();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
    std::filesystem::remove(saved);
    std::filesystem::remove(log);
    unsetenv("LUCIDRA_FAKE_LOG");
}

// Two windows are made one after the other over the same libraries. An item left over from the
// first, or added twice, would show in the second pass as a second "Tools;Functions" action, or as
// a shortcut that does not call the editor exactly once.
TEST(CasedeckWindow, EveryWindowHasOneFunctionsItemWhoseShortcutWorks) {
    const std::string log = TempPath("calls.log");
    setenv("LUCIDRA_FAKE_LOG", log.c_str(), 1);
    ScriptedDialogs dialogs;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CasedeckWindow window(FakeLibraries());
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_EQ(window.findChildren<QAction *>("Tools;Functions").size(), 1);
        std::filesystem::remove(log);
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        const Lines calls = ReadCalls(log);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "Functions FnShowFuncEditorModal"), 1);
        dialogs.answer = MrNo;
    }
    std::filesystem::remove(log);
    unsetenv("LUCIDRA_FAKE_LOG");
}

TEST(CasedeckWindow, NewAsksToSaveAndYesSavesFirst) {
    const std::string log = TempPath("calls.log");
    setenv("LUCIDRA_FAKE_LOG", log.c_str(), 1);
    ScriptedDialogs dialogs;
    CasedeckWindow window(FakeLibraries());
    const std::string file = TempPath("p.kvr");
    // Saving first gives the project a file name, so the question names that file and Yes has
    // somewhere to save.
    ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(file)));
    window.Tabs()->setCurrentIndex(0);
    auto menuClick = FakeLibraries().onMainMenuClick;
    // The menu callback is called directly, which makes the unsaved change without an active
    // window or a key press.
    menuClick(&window, u"Tools;Functions");
    ASSERT_TRUE(window.IsModified());

    std::filesystem::remove(log);
    dialogs.answer = MrYes;
    ASSERT_TRUE(window.NewProject());
    EXPECT_EQ(dialogs.boxes, Lines{"Save changes to " + file + "?"});
    const Lines calls = ReadCalls(log);
    ASSERT_FALSE(calls.empty());
    // The log was emptied just before New, so a save as its first call shows that the project was
    // written before Electric was cleared.
    EXPECT_EQ(calls.front(), "Geometry GmSaveToFile %Geometry");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Electric ElClear"), calls.end());
    EXPECT_TRUE(window.FileName().isEmpty());
    EXPECT_FALSE(window.IsModified());
    std::filesystem::remove(file);
    std::filesystem::remove(log);
    unsetenv("LUCIDRA_FAKE_LOG");
}

TEST(CasedeckWindow, HaltClosesTheNormalWayThatAsksToSave) {
    ScriptedDialogs dialogs;
    CasedeckWindow window(FakeLibraries());
    window.show();
    FakeLibraries().onMainMenuClick(&window, u"Tools;Functions");
    ASSERT_TRUE(window.IsModified());
    auto halt = FakeLibraries().comm.Function<CmHaltFn>("CmHalt");
    ASSERT_NE(halt, nullptr);

    dialogs.answer = MrCancel;
    halt();
    // Lets a close that was only posted to the event loop run before the window's visibility is
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(dialogs.boxes, Lines{"Save changes to Untitled.kvr?"});

    dialogs.answer = MrNo;
    halt();
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

TEST(CasedeckWindow, AFailedSaveKeepsTheFileNameAndTheUnsavedChanges) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = FakeLibraries();
    CapturedDialogs hubMessages(FakeFolder());
    CasedeckWindow window(libraries);
    // The change is made before the save, so that IsModified() still being true afterwards shows
    // the failed save did not clear it.
    FakeLibraries().onMainMenuClick(&window, u"Tools;Functions");
    // Makes the fake LED library fail its save; it is unset right after the call so that later
    // saves in this process are not affected.
    setenv("LUCIDRA_FAKE_FAIL", "LED", 1);
    const std::string file = TempPath("p.kvr");
    EXPECT_FALSE(window.SaveProjectAs(QString::fromStdString(file)));
    unsetenv("LUCIDRA_FAKE_FAIL");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(window.FileName().isEmpty());
    EXPECT_TRUE(window.IsModified());
    EXPECT_EQ(hubMessages.boxes,
              Lines{"libLED.so failed to save its sections. " + file + " was not written."});
}

TEST(CasedeckWindow, AFunctionAddedInToolsFunctionsIsAnUnsavedChange) {
    ScriptedDialogs dialogs;
    CasedeckWindow window(RealLibraries());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(window.NewProject());

    // The modal editor runs inside the key press: type a function there and press OK.
    bool edited = false;
    // Queued before the key press because keyClick returns only when the modal editor has closed;
    // the timer fires inside the editor's own event loop.
    QTimer::singleShot(0, [&] {
        auto *editor = window.findChild<QDialog *>("FormFunctions");
        ASSERT_NE(editor, nullptr);
        QTest::mouseClick(editor->findChild<QPushButton *>("BitBtnNew"), Qt::LeftButton);
        auto *name = editor->findChild<QLineEdit *>("EditName");
        // Selects whatever name the field already holds, so that the typed one replaces it.
        name->selectAll();
        QTest::keyClicks(name, "casedeckTest");
        QTest::keyClicks(editor->findChild<QLineEdit *>("EditExpression"), "400-0.1*T");
        QTest::mouseClick(editor->findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
        // OK is expected to close the editor. If it stays open, edited remains false and the
        // editor is rejected, since otherwise the key press would never return and the test would
        // hang instead of failing.
        edited = !editor->isVisible();
        if (editor->isVisible())
            editor->reject();
    });
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(edited);
    EXPECT_TRUE(window.IsModified());

    dialogs.answer = MrCancel;
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(dialogs.boxes, Lines{"Save changes to Untitled.kvr?"});
    // Cancel above kept the window open with its change; No lets New go ahead without a save.
    dialogs.answer = MrNo;
    EXPECT_TRUE(window.NewProject());
}
