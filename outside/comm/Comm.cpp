// Comm: the host's common services for the editor libraries (CommExports.h).
// Widgets are touched on the GUI thread only. The wait panel, the progress marks,
// enabling the main window and the halt may be asked for from a worker thread
// (progress reports of long runs): the work is posted to the GUI thread. The
// counts may be used from any thread. Other exports refuse other threads.

#include "outside/comm/CommExports.h"

#include "outside/comm/EventHooks.h"
#include "outside/comm/HostMenu.h"
#include "outside/comm/WaitPanel.h"
#include "outside/comm/WindowTies.h"
#include "platform/Export.h"
#include "platform/PostedHandOver.h"
#include "platform/Utf16.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace {

// The one state behind the exports. The two atomics are set and read on the calling thread itself,
// worker or not. Widgets are held through QPointers, which turn null when Qt destroys the widget.
struct Module {
    QPointer<QMainWindow> host;
    QPointer<QWidget> storedMain;
    int nStarts = 0;
    std::atomic<int> nCounts = 0;
    std::atomic<bool> waitShown = false;
    bool processing = false;
    comm::WaitPanel waitPanel;
    comm::HostMenu menu;
    // Qt objects, made when first needed under a QApplication.
    std::unique_ptr<comm::WindowTies> ties;
    std::unique_ptr<comm::EventHooks> hooks;
    QPointer<QProgressBar> statusProgress;
    QPointer<QProgressBar> statusBusy;
};

// Made on the first call, not when the library is loaded.
Module &State() {
    // Initialisation of a function static is thread-safe, so the first call may come from a worker
    // thread.
    static Module module;
    return module;
}

// Widgets may be touched: a QApplication exists and this is its thread.
bool OnGuiThread() {
    // The cast gives null for a plain QCoreApplication, under which no widget may exist.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// Runs the work now on the GUI thread (or without an application, where it can
// only keep state), else posts it to the GUI thread and reports it done.
std::int32_t OnGui(std::function<std::int32_t()> work) {
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application the work runs on whichever thread called, so work that touches
    // widgets has to ask OnGuiThread itself.
    if (!app || QThread::currentThread() == app->thread())
        return work();
    // Called before the event is queued; AfterPost gets the same app once the work starts on the
    // GUI thread.
    platform::BeforePost(app);
    // With app as context the work runs on app's thread. The caller does not wait, so the 1 below
    // says only that the work was posted; what work() returns there is dropped.
    QMetaObject::invokeMethod(
        app,
        [app, work] {
            platform::AfterPost(app);
            work();
        },
        Qt::QueuedConnection);
    return 1;
}

QWidget *MainWindow() {
    Module &m = State();
    if (m.host)
        return m.host.data();
    return m.storedMain.data();
}

comm::WindowTies &Ties() {
    Module &m = State();
    if (!m.ties)
        m.ties = std::make_unique<comm::WindowTies>();
    return *m.ties;
}

comm::EventHooks &Hooks() {
    Module &m = State();
    if (!m.hooks)
        m.hooks = std::make_unique<comm::EventHooks>();
    return *m.hooks;
}

QString ToQString(const char16_t *text) {
    return QString::fromUtf16(text ? text : u"", static_cast<qsizetype>(platform::Utf16Length(text)));
}

// A progress bar in the host's status bar, made on first use.
QProgressBar *StatusBar(QPointer<QProgressBar> &bar, const char *name, bool busy) {
    auto *host = State().host.data();
    if (!host)
        return nullptr;
    // A bar made for an earlier host sits in another window, so a new one is made for the current
    // host. If the host was destroyed, its bar went with it and the pointer is null.
    if (!bar || bar->window() != host) {
        bar = new QProgressBar(host->statusBar());
        bar->setObjectName(name);
        bar->setMaximumWidth(bar->fontMetrics().averageCharWidth() * 30);
        // In Qt a range of 0 to 0 turns the bar into a moving busy mark without a percentage.
        bar->setRange(0, busy ? 0 : 100);
        bar->setTextVisible(!busy);
        host->statusBar()->addPermanentWidget(bar);
    }
    return bar.data();
}

}  // namespace

// ---- host ------------------------------------------------------------------

LUCIDRA_EXPORT std::int32_t CmSetHost(void *mainWindow, CmMenuClickFn onMenuClick) {
    try {
        if (!OnGuiThread())
            return 0;
        Module &m = State();
        m.host = static_cast<QMainWindow *>(mainWindow);
        m.menu.SetHost(m.host.data(), onMenuClick);
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmAddMenuItem(const char16_t *itemPath, const char16_t *shortcut) {
    try {
        if (!OnGuiThread())
            return 0;
        return State().menu.Add(ToQString(itemPath), ToQString(shortcut)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// A close posted to the main window, which may ask to save and refuse: stopping
// the process here would lose the unsaved edits of every page.
LUCIDRA_EXPORT std::int32_t CmHalt() {
    try {
        return OnGui([] {
            if (!OnGuiThread())
                return 0;
            // Queued even on the GUI thread, so the window gets the close only when events are
            // processed again. The 1 means that the call was queued, not that the window agreed to
            // close.
            if (QWidget *main = MainWindow())
                return QMetaObject::invokeMethod(main, "close", Qt::QueuedConnection) ? 1 : 0;
            return QMetaObject::invokeMethod(qApp, "closeAllWindows", Qt::QueuedConnection) ? 1 : 0;
        });
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmStoreMainHandle(void *mainWindow) {
    try {
        if (!OnGuiThread())
            return 0;
        State().storedMain = static_cast<QWidget *>(mainWindow);
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmStartComm() {
    try {
        ++State().nStarts;
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmStopComm() {
    try {
        Module &m = State();
        // The test before the decrement keeps an extra stop from taking the count below 0. With
        // two starts the first stop leaves 1, and the second reaches 0 and clears the hooks.
        // m.hooks is tested directly, since Hooks() would create the object just to empty it.
        if (m.nStarts > 0 && --m.nStarts == 0 && m.hooks && OnGuiThread())
            m.hooks->Clear();
        return 1;
    } catch (...) {
        return 0;
    }
}

// ---- hooks -----------------------------------------------------------------

LUCIDRA_EXPORT std::int32_t CmAddProcOnMessage(CmMessageProc procedure) {
    try {
        if (!procedure || !OnGuiThread())
            return 0;
        Hooks().AddMessageProc(procedure);
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmAddProcOnKeybord(CmKeyProc procedure) {
    try {
        if (!procedure || !OnGuiThread())
            return 0;
        Hooks().AddKeyProc(procedure);
        return 1;
    } catch (...) {
        return 0;
    }
}

// ---- windows ---------------------------------------------------------------

LUCIDRA_EXPORT std::int32_t CmRegWindowAsParentFit(void *window, void *parent) {
    try {
        if (!window || !parent || window == parent || !OnGuiThread())
            return 0;
        Ties().TieFitted(static_cast<QWidget *>(window), static_cast<QWidget *>(parent));
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmRegWindowAsParent(void *window, void *parent) {
    try {
        if (!window || !parent || window == parent || !OnGuiThread())
            return 0;
        Ties().TieTool(static_cast<QWidget *>(window), static_cast<QWidget *>(parent));
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmUnRegWindow(void *window) {
    try {
        if (!window || !OnGuiThread())
            return 0;
        Ties().Untie(static_cast<QWidget *>(window));
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmFitWindows() {
    try {
        if (!OnGuiThread())
            return 0;
        Ties().FitAll();
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmProcessTimer() { return CmFitWindows(); }

LUCIDRA_EXPORT std::int32_t CmGetWindowXY(void *window, std::int32_t *x, std::int32_t *y) {
    try {
        QPoint position;
        // The order of the conditions keeps Ties() from being reached for a null window or off the
        // GUI thread. position then stays (0, 0), so the outputs are written even when 0 is
        // returned. Either output pointer may be null.
        const bool known = window && OnGuiThread() &&
                           Ties().Position(static_cast<const QWidget *>(window), position);
        if (x)
            *x = position.x();
        if (y)
            *y = position.y();
        return known ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmSetWindowXY(void *window, std::int32_t x, std::int32_t y) {
    try {
        if (!window || !OnGuiThread())
            return 0;
        Ties().Move(static_cast<QWidget *>(window), QPoint(x, y));
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmPaintCaptions() {
    try {
        if (!OnGuiThread())
            return 0;
        Ties().RepaintAll();
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmEnableMainWindow(std::int32_t flag) {
    try {
        return OnGui([flag] {
            // Asked again here because OnGui also runs the work when there is no application; main
            // is then null and the result 0.
            QWidget *main = OnGuiThread() ? MainWindow() : nullptr;
            if (!main)
                return 0;
            main->setEnabled(flag != 0);
            return 1;
        });
    } catch (...) {
        return 0;
    }
}

// ---- wait panel and progress -----------------------------------------------

LUCIDRA_EXPORT std::int32_t CmShowWaitPanel(const char16_t *text) {
    try {
        // Set before the work is handed over, so CmIsWaitPanelVisible can answer 1 while a
        // worker's panel is still waiting to be shown.
        State().waitShown = true;
        // The text is copied into a QString now, as a worker's buffer may be gone when the posted
        // work runs.
        return OnGui([panelText = ToQString(text)] {
            State().waitPanel.Show(OnGuiThread() ? MainWindow() : nullptr, panelText);
            return 1;
        });
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmHideWaitPanel() {
    try {
        // Show and hide calls from one worker are posted to the same object and run in the order
        // they were made.
        State().waitShown = false;
        return OnGui([] {
            State().waitPanel.Hide();
            return 1;
        });
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmIsWaitPanelVisible() {
    try {
        return State().waitShown ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmSetWaitPanelProgress(std::int32_t percent) {
    try {
        return OnGui([percent] {
            State().waitPanel.SetProgress(percent);
            return 1;
        });
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmShowProgress(std::int32_t percent) {
    try {
        return OnGui([percent] {
            Module &m = State();
            if (!OnGuiThread())
                return 0;
            // Hiding uses the bar only if one exists; StatusBar is not asked, as it would create
            // one just to hide it.
            if (percent < 0) {
                if (m.statusProgress)
                    m.statusProgress->hide();
                return 1;
            }
            // Null without a host: a window from CmStoreMainHandle is kept as a plain QWidget,
            // which has no status bar.
            QProgressBar *bar = StatusBar(m.statusProgress, "ProgressStatus", false);
            if (!bar)
                return 0;
            bar->setValue(std::clamp(percent, 0, 100));
            bar->show();
            return 1;
        });
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmAnimation(std::int32_t on) {
    try {
        return OnGui([on] {
            Module &m = State();
            if (!OnGuiThread())
                return 0;
            if (on == 0) {
                if (m.statusBusy)
                    m.statusBusy->hide();
                return 1;
            }
            // A bar of its own, so the busy mark and the percentage can be shown side by side.
            QProgressBar *bar = StatusBar(m.statusBusy, "ProgressBusy", true);
            if (!bar)
                return 0;
            bar->show();
            return 1;
        });
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmProcessMessages() {
    try {
        Module &m = State();
        // An event handler run by processEvents below may call this again. It finds processing set
        // and gets 0, so event processing does not nest through this call.
        if (m.processing || !QCoreApplication::instance() ||
            QThread::currentThread() != QCoreApplication::instance()->thread())
            return 0;
        m.processing = true;
        // The destructor clears the flag on each way out, also when processEvents throws; a flag
        // left set would refuse later calls.
        struct Reset {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{m.processing};
        QCoreApplication::processEvents();
        return 1;
    } catch (...) {
        State().processing = false;
        return 0;
    }
}

// ---- running computations --------------------------------------------------

LUCIDRA_EXPORT std::int32_t CmBeginCounts() {
    try {
        ++State().nCounts;
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmEndCounts() {
    try {
        std::atomic<int> &n = State().nCounts;
        int value = n.load();
        // A failed exchange loads the current count into value, so the test for > 0 is repeated on
        // fresh data. If two threads end the last open count together, one takes 1 to 0 and the
        // other sees 0 and stops, where a plain decrement would give -1.
        while (value > 0 && !n.compare_exchange_weak(value, value - 1)) {
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t CmCanClose() {
    try {
        // Two begins and one end leave 1, so the answer is still 0.
        return State().nCounts == 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
