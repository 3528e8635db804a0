/*
 * Tests the Comm shared library through entries looked up by name in the loaded library. The
 * fixture loads them and shows a host window, and the tests that need a host hand it over with
 * CmSetHost, since others run without one. Results are read back through Qt: child widgets by
 * object name, menu actions, close requests and typed keys. Work that Comm posts to the GUI thread
 * shows only after processEvents, so the place of that call in a test matters. The callbacks are
 * plain functions and record what they get in globals of this file.
 */
#include "outside/comm/CommExports.h"
#include "outside/tests/OutsideTesting.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace outside_testing;

// Comm's entries as the editor libraries and the host bind them.
struct CommLibrary {
    platform::SharedLibrary library;
// ENTRY(CmHalt) gives the member "CmHaltFn CmHalt = nullptr". The null lets SetUp and TearDown
// tell whether Load found the entry.
#define ENTRY(name) name##Fn name = nullptr
    ENTRY(CmSetHost);
    ENTRY(CmAddMenuItem);
    ENTRY(CmHalt);
    ENTRY(CmShowWaitPanel);
    ENTRY(CmHideWaitPanel);
    ENTRY(CmIsWaitPanelVisible);
    ENTRY(CmSetWaitPanelProgress);
    ENTRY(CmBeginCounts);
    ENTRY(CmEndCounts);
    ENTRY(CmCanClose);
    ENTRY(CmRegWindowAsParentFit);
    ENTRY(CmRegWindowAsParent);
    ENTRY(CmUnRegWindow);
    ENTRY(CmProcessMessages);
    ENTRY(CmAddProcOnKeybord);
    ENTRY(CmAddProcOnMessage);
    ENTRY(CmStartComm);
    ENTRY(CmStopComm);
    ENTRY(CmEnableMainWindow);
    ENTRY(CmShowProgress);
#undef ENTRY

    // Every ENTRY above needs its BIND here, else the pointer stays null and the first call
    // through it crashes.
    void Load() {
        LoadLibrary(library, "Comm");
// The member, its function type and the exported symbol share one name: BIND(CmHalt) becomes
// CmHalt = Entry<CmHaltFn>(library, "CmHalt").
#define BIND(name) name = Entry<name##Fn>(library, #name)
        BIND(CmSetHost);
        BIND(CmAddMenuItem);
        BIND(CmHalt);
        BIND(CmShowWaitPanel);
        BIND(CmHideWaitPanel);
        BIND(CmIsWaitPanelVisible);
        BIND(CmSetWaitPanelProgress);
        BIND(CmBeginCounts);
        BIND(CmEndCounts);
        BIND(CmCanClose);
        BIND(CmRegWindowAsParentFit);
        BIND(CmRegWindowAsParent);
        BIND(CmUnRegWindow);
        BIND(CmProcessMessages);
        BIND(CmAddProcOnKeybord);
        BIND(CmAddProcOnMessage);
        BIND(CmStartComm);
        BIND(CmStopComm);
        BIND(CmEnableMainWindow);
        BIND(CmShowProgress);
#undef BIND
    }
};

// The click callback receives only the path and no context pointer, so clicks are gathered here;
// SetUp empties the list for each test.
std::vector<std::string> clicks;
void RecordClick(const char16_t *path) { clicks.push_back(Text(path)); }

// A host whose close asks first, as the shell's does: it refuses while told to.
class Host : public QMainWindow {
  public:
    // Refused requests count too, so a test can tell a close that was refused from one that never
    // arrived.
    int nCloseRequests = 0;
    bool refuse = true;

  protected:
    // Qt keeps the window shown when the event is ignored and hides it when accepted, so isVisible
    // tells the tests how a close ended.
    void closeEvent(QCloseEvent *event) override {
        ++nCloseRequests;
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

class Comm : public ::testing::Test {
  protected:
    // The host is shown but not yet given to Comm; that is left to each test. The two menus are
    // there so that a test can see an added menu land between them.
    void SetUp() override {
        comm.Load();
        ASSERT_NE(comm.CmSetHost, nullptr);
        host.resize(800, 600);
        host.menuBar()->addMenu("&File");
        host.menuBar()->addMenu("&Help");
        host.show();
        clicks.clear();
    }
    // GoogleTest calls this even when an assertion in SetUp failed, hence the null check. The host
    // and the click callback are taken back before the host is destroyed.
    void TearDown() override {
        if (comm.CmSetHost)
            comm.CmSetHost(nullptr, nullptr);
        host.refuse = false;
    }

    // Members are destroyed in reverse order, so the host window goes while the library object
    // still exists.
    CommLibrary comm;
    Host host;
};

// Binders refuse the whole library when one entry they require is missing.
TEST_F(Comm, ExportsEveryEntryItsCallersBind) {
    // This list is wider than CommLibrary: CmAnimation, CmFitWindows, CmProcessTimer and some
    // others are checked only for being exported, not called.
    const char *entries[] = {
        "CmRegWindowAsParentFit", "CmRegWindowAsParent", "CmUnRegWindow",      "CmShowProgress",
        "CmBeginCounts",          "CmEndCounts",         "CmCanClose",         "CmShowWaitPanel",
        "CmHideWaitPanel",        "CmAnimation",         "CmSetWaitPanelProgress",
        "CmIsWaitPanelVisible",   "CmAddProcOnMessage",  "CmAddProcOnKeybord", "CmHalt",
        "CmStoreMainHandle",      "CmStartComm",         "CmStopComm",         "CmFitWindows",
        "CmProcessTimer",         "CmPaintCaptions",     "CmGetWindowXY",      "CmSetWindowXY",
        "CmEnableMainWindow",     "CmProcessMessages",   "CmAddMenuItem",      "CmSetHost"};
    // EXPECT rather than ASSERT, so one run names every missing entry.
    for (const char *entry : entries)
        EXPECT_NE(comm.library.Symbol(entry), nullptr) << entry;
}

TEST_F(Comm, WaitPanelShowsItsTextAndProgressOverTheMiddleOfTheMainWindow) {
    comm.CmSetHost(&host, nullptr);
    EXPECT_EQ(comm.CmIsWaitPanelVisible(), 0);
    EXPECT_EQ(comm.CmHideWaitPanel(), 1);  // hiding a panel never shown is fine

    comm.CmShowWaitPanel(u"Creating grid...");
    EXPECT_EQ(comm.CmIsWaitPanelVisible(), 1);
    // The panel must be a descendant of the host with this object name; the label and the bar are
    // found in the same way.
    auto *panel = host.findChild<QWidget *>("PanelWait");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(host.findChild<QLabel *>("LabelWait")->text(), "Creating grid...");
    // A distance of 2 allows one pixel of rounding in x and one in y when odd and even sizes are
    // halved.
    EXPECT_LE((panel->geometry().center() - host.rect().center()).manhattanLength(), 2);

    auto *progress = host.findChild<QProgressBar *>("ProgressWait");
    ASSERT_NE(progress, nullptr);
    // Pairs of the percent given and the value shown: 150 is held at 100 and -5 at 0.
    const std::pair<int, int> percents[] = {{40, 40}, {150, 100}, {-5, 0}};
    for (auto [given, shown] : percents) {
        comm.CmSetWaitPanelProgress(given);
        EXPECT_EQ(progress->value(), shown) << given;
    }

    // The host's centre goes from (399, 299) to (499, 349), so a panel left where it was would be
    // 150 off.
    host.resize(1000, 700);  // the panel stays in the middle
    EXPECT_LE((panel->geometry().center() - host.rect().center()).manhattanLength(), 2);

    comm.CmShowWaitPanel(u"Writing...");  // again: the text is replaced, one panel
    EXPECT_EQ(host.findChild<QLabel *>("LabelWait")->text(), "Writing...");
    EXPECT_EQ(host.findChildren<QWidget *>("PanelWait").size(), 1);

    comm.CmHideWaitPanel();
    EXPECT_EQ(comm.CmIsWaitPanelVisible(), 0);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(Comm, WithoutAHostNothingCrashes) {
    // No host is set from here on, though the fixture's window is open on the screen.
    comm.CmSetHost(nullptr, nullptr);
    comm.CmShowWaitPanel(u"Analyzing...");  // a panel of its own
    EXPECT_EQ(comm.CmIsWaitPanelVisible(), 1);
    comm.CmSetWaitPanelProgress(50);
    comm.CmHideWaitPanel();
    EXPECT_EQ(comm.CmIsWaitPanelVisible(), 0);
    // Entries that need a host window answer 0 without one.
    EXPECT_EQ(comm.CmEnableMainWindow(0), 0);
    EXPECT_EQ(comm.CmShowProgress(30), 0);
    EXPECT_EQ(comm.CmAddMenuItem(u"Tools;Functions", u"Ctrl+F"), 0);  // kept for a host
    // A null window is refused even though the page is valid.
    EXPECT_EQ(comm.CmRegWindowAsParentFit(nullptr, &host), 0);
    EXPECT_EQ(comm.CmHalt(), 1);  // the open windows are asked
    QCoreApplication::processEvents();
    // The host was never handed to Comm, yet as an open window it gets the close request, and
    // refuses it.
    EXPECT_EQ(host.nCloseRequests, 1);
    EXPECT_TRUE(host.isVisible());
}

// Long runs report progress from their worker threads.
TEST_F(Comm, ProgressAndCountsFromAWorkerThreadReachTheGuiThread) {
    comm.CmSetHost(&host, nullptr);
    comm.CmShowWaitPanel(u"Calculations...");
    std::thread worker([this] {
        comm.CmBeginCounts();
        comm.CmShowWaitPanel(u"Writing...");
        comm.CmSetWaitPanelProgress(70);
    });
    // The GUI thread waits here without running events, so an entry that waited for the GUI thread
    // would hang the test.
    worker.join();
    // The count and the visible state are read before events run, so they must already hold when
    // the worker's calls return. The label and bar are read only after processEvents, as Qt
    // widgets may be touched only in the GUI thread.
    EXPECT_EQ(comm.CmCanClose(), 0);
    EXPECT_EQ(comm.CmIsWaitPanelVisible(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.findChild<QLabel *>("LabelWait")->text(), "Writing...");
    EXPECT_EQ(host.findChild<QProgressBar *>("ProgressWait")->value(), 70);
    std::thread([this] { comm.CmEndCounts(); comm.CmHideWaitPanel(); }).join();
    EXPECT_EQ(comm.CmCanClose(), 1);
    EXPECT_EQ(comm.CmIsWaitPanelVisible(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(host.findChild<QWidget *>("PanelWait")->isVisible());
}

TEST_F(Comm, ComputationCountsNestAndCanCloseOnlyWhenAllEnded) {
    EXPECT_EQ(comm.CmCanClose(), 1);
    // If the count fell to -1 here, two begins would bring it to 1 and the next end to 0, and
    // CmCanClose would answer 1 while one computation still runs.
    comm.CmEndCounts();  // an end without a begin does not go below zero
    comm.CmBeginCounts();
    comm.CmBeginCounts();
    EXPECT_EQ(comm.CmCanClose(), 0);
    comm.CmEndCounts();
    EXPECT_EQ(comm.CmCanClose(), 0);
    comm.CmEndCounts();
    EXPECT_EQ(comm.CmCanClose(), 1);
}

TEST_F(Comm, MenuItemJoinsTheHostMenuBeforeHelpAndReportsClicksAndItsShortcut) {
    // Added before the host is known, as a library may do.
    EXPECT_EQ(comm.CmAddMenuItem(u"Tools;Functions", u"Ctrl+F"), 0);
    EXPECT_EQ(comm.CmAddMenuItem(u"Functions", u""), 0);  // no menu in the path: refused
    // Setting the host puts the kept item into its menu bar; the refused one must not turn up in
    // the titles below.
    comm.CmSetHost(&host, &RecordClick);

    QStringList titles;
    for (QAction *action : host.menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, QStringList({"&File", "Tools", "&Help"}));
    // The action's object name is its whole path, while its text is only the last part.
    auto *item = host.findChild<QAction *>("Tools;Functions");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Functions");
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));

    item->trigger();
    EXPECT_EQ(clicks, std::vector<std::string>({"Tools;Functions"}));

    // Qt delivers a shortcut only to an active window, so the key is sent after the activation is
    // confirmed.
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QTest::keyClick(&host, Qt::Key_F, Qt::ControlModifier);
    // One click from trigger and one from the shortcut.
    EXPECT_EQ(clicks.size(), 2u);

    // A second item goes into the same menu.
    EXPECT_EQ(comm.CmAddMenuItem(u"&Tools;Options", u""), 1);
    // Still File, Tools and Help: "&Tools" is matched to "Tools" without regard to the ampersand.
    EXPECT_EQ(host.menuBar()->actions().size(), 3);
}

// Each host window runs the libraries' menu set-up again: one entry per path,
// else its shortcut is ambiguous and does nothing.
TEST_F(Comm, AMenuItemAddedAgainStaysOneEntryInEveryHost) {
    comm.CmSetHost(&host, &RecordClick);
    EXPECT_EQ(comm.CmAddMenuItem(u"Tools;Functions", u"Ctrl+F"), 1);
    // Adding a known path succeeds but changes nothing: Ctrl+F stays and Ctrl+G is dropped.
    EXPECT_EQ(comm.CmAddMenuItem(u"&Tools;Functions", u"Ctrl+G"), 1);
    ASSERT_EQ(host.findChildren<QAction *>("Tools;Functions").size(), 1);
    EXPECT_EQ(host.findChild<QAction *>("Tools;Functions")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));

    Host second;
    second.menuBar()->addMenu("&File");
    second.menuBar()->addMenu("&Help");
    second.show();
    comm.CmSetHost(&second, &RecordClick);
    EXPECT_EQ(comm.CmAddMenuItem(u"Tools;Functions", u"Ctrl+F"), 1);
    // Detaching and attaching the same host must not add its items a second time.
    comm.CmSetHost(nullptr, nullptr);  // and the same host given again
    comm.CmSetHost(&second, &RecordClick);
    EXPECT_EQ(second.findChildren<QAction *>("Tools;Functions").size(), 1);
    EXPECT_EQ(second.menuBar()->actions().size(), 3);

    second.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    QTest::keyClick(&second, Qt::Key_F, Qt::ControlModifier);
    // A single entry proves that the shortcut was not ambiguous and that the click was reported
    // once.
    EXPECT_EQ(clicks, std::vector<std::string>({"Tools;Functions"}));
    // The second host is local and dies before TearDown runs, so it is detached here.
    comm.CmSetHost(nullptr, nullptr);
    second.refuse = false;
}

// A halt must not end the process: it closes through the host's own close,
// which asks to save and may refuse.
TEST_F(Comm, HaltPostsACloseThatTheHostMayRefuse) {
    comm.CmSetHost(&host, nullptr);
    EXPECT_EQ(comm.CmHalt(), 1);
    EXPECT_EQ(host.nCloseRequests, 0);  // posted, not run inside the caller
    QCoreApplication::processEvents();
    EXPECT_EQ(host.nCloseRequests, 1);
    EXPECT_TRUE(host.isVisible());

    host.refuse = false;
    // A refused halt leaves nothing behind that blocks the next one: the second request reaches
    // the host as well.
    comm.CmHalt();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.nCloseRequests, 2);
    EXPECT_FALSE(host.isVisible());
}

TEST_F(Comm, FittedWindowFillsItsPageAndFollowsItsSizeUntilUnregistered) {
    auto *page = new QWidget(&host);
    page->setGeometry(10, 30, 400, 300);
    page->show();
    auto *editor = new QWidget;  // a top-level window of an editor library
    editor->resize(50, 50);
    // Registering turns the top-level window into a frameless child of the page and stretches it
    // from 50x50 to the page's 400x300.
    ASSERT_EQ(comm.CmRegWindowAsParentFit(editor, page), 1);
    editor->show();
    EXPECT_EQ(editor->parentWidget(), page);
    EXPECT_FALSE(editor->isWindow());
    EXPECT_TRUE(editor->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(editor->geometry(), page->rect());

    page->resize(640, 480);
    EXPECT_EQ(editor->size(), QSize(640, 480));

    // Once unregistered the editor keeps 640x480 although the page shrinks to 300x200.
    comm.CmUnRegWindow(editor);
    page->resize(300, 200);
    EXPECT_EQ(editor->size(), QSize(640, 480));

    // A tool window belongs to the page's top-level window and keeps its size.
    QWidget tool;
    tool.resize(120, 90);
    ASSERT_EQ(comm.CmRegWindowAsParent(&tool, page), 1);
    EXPECT_TRUE(tool.isWindow());
    EXPECT_EQ(tool.parentWidget(), &host);
    EXPECT_EQ(tool.size(), QSize(120, 90));

    // Positions: moved, read back; a window Comm never saw reads as unknown.
    auto setXY = Entry<CmSetWindowXYFn>(comm.library, "CmSetWindowXY");
    auto getXY = Entry<CmGetWindowXYFn>(comm.library, "CmGetWindowXY");
    ASSERT_TRUE(setXY && getXY);
    EXPECT_EQ(setXY(&tool, 30, 40), 1);
    std::int32_t x = -1, y = -1;
    EXPECT_EQ(getXY(&tool, &x, &y), 1);
    EXPECT_EQ(QPoint(x, y), QPoint(30, 40));
    QWidget unseen;
    // x and y still hold 30 and 40 from the call before, so reading (0, 0) shows that the entry
    // writes both even when it answers 0.
    EXPECT_EQ(getXY(&unseen, &x, &y), 0);
    EXPECT_EQ(QPoint(x, y), QPoint(0, 0));
    tool.setParent(nullptr);
}

TEST_F(Comm, ProcessMessagesIgnoresANestedCall) {
    // -1 tells a timer that never fired from a nested call that was refused with 0.
    int nested = -1;
    // The timer fires inside the outer CmProcessMessages, which makes the call in the lambda a
    // nested one.
    QTimer::singleShot(0, [&] { nested = comm.CmProcessMessages(); });
    EXPECT_EQ(comm.CmProcessMessages(), 1);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(comm.CmProcessMessages(), 1);  // and works again afterwards
}

std::u16string typed;
std::int32_t TakeKeys(char16_t key) {
    typed += key;
    return key == u'x' ? 1 : 0;  // "x" is handled: the field never sees it
}
int nCustom = 0;
// Qt leaves the types from QEvent::User up to applications, so this one does not clash with Qt's
// own events.
constexpr std::uint32_t CustomEvent = QEvent::User + 7;
// Claims only the test's own event and answers 0 for any other type.
std::int32_t TakeCustom(std::uint32_t message, std::intptr_t, std::intptr_t) {
    if (message != CustomEvent)
        return 0;
    ++nCustom;
    return 1;
}

TEST_F(Comm, HooksSeeTypedKeysOnceAndMessagesUntilTheServiceStops) {
    comm.CmStartComm();
    comm.CmAddProcOnKeybord(&TakeKeys);
    comm.CmAddProcOnKeybord(&TakeKeys);  // once only
    comm.CmAddProcOnMessage(&TakeCustom);
    auto *field = new QLineEdit(&host);
    field->show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    field->setFocus();
    typed.clear();
    // "a" is not claimed, so a hook registered twice would see it twice and typed would begin with
    // "aa".
    QTest::keyClicks(field, "axb");
    EXPECT_EQ(typed, u"axb");
    EXPECT_EQ(field->text(), "ab");

    QObject target;
    // postEvent takes ownership of the event, so it is not deleted here.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(CustomEvent)));
    QCoreApplication::processEvents();
    EXPECT_EQ(nCustom, 1);

    // Starts are counted: this makes two, the first stop leaves one and the hooks stay, and the
    // second stop ends them.
    comm.CmStartComm();  // a second editor
    comm.CmStopComm();
    QTest::keyClicks(field, "x");
    EXPECT_EQ(typed, u"axbx");  // still hooked
    comm.CmStopComm();
    QTest::keyClicks(field, "x");
    EXPECT_EQ(typed, u"axbx");
    // With the hooks gone nothing claims the last "x", so it reaches the field.
    EXPECT_EQ(field->text(), "abx");
}

}  // namespace
