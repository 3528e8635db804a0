/*
 * Keeps one program-wide table of tool windows and applies translucency and enabling to them as a
 * group. Registration installs a shared event filter, which sets a window's opacity whenever it is
 * activated or deactivated. The main window is held apart from the entries: it is enabled and
 * disabled with them but never blended. The table does not own the windows, so entries whose
 * window has been destroyed are purged before loops that use the pointers unchecked. A resize soon
 * after a registration suspends blending for one window until a later RestoreSuspendedBlend call.
 */
#include "viewer/ui/PopUpWnd.h"

#include "viewer/model/Utils.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace viewer {

namespace {

// The QPointer turns null by itself when the window is destroyed; the entry then stays until
// DropDeadEntries removes it.
struct PopUpEntry {
    QPointer<QWidget> window;
    bool translucent = false;
};

// Activation of a registered window applies its translucency.
class BlendFilter : public QObject {
  public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *window = qobject_cast<QWidget *>(watched);
        if (window != nullptr && event->type() == QEvent::WindowActivate)
            ApplyActiveBlend(window);
        else if (window != nullptr && event->type() == QEvent::WindowDeactivate)
            ApplyInactiveBlend(window);
        // The event is only watched, so the window still handles it.
        return false;
    }
};

// `suspendTick` has a meaning only while `suspended` is set, which is why InitPopUps can leave it
// alone.
struct PopUpTable {
    QPointer<QWidget> main;
    std::vector<PopUpEntry> entries;  // tool windows only
    int active = 255, inactive = 255;
    bool enabled = true;
    QPointer<QWidget> focusBeforeDisable;
    std::int32_t lastRegistrationTick = 0;
    QPointer<QWidget> suspended;
    std::int32_t suspendTick = 0;
    BlendFilter filter;
};

PopUpTable &Table() {
    static PopUpTable table;
    return table;
}

// The pointer goes into the vector, so it must not be kept across a registration or removal.
PopUpEntry *FindEntry(const QWidget *window) {
    for (PopUpEntry &entry : Table().entries)
        if (entry.window == window)
            return &entry;
    return nullptr;
}

void DropDeadEntries() {
    auto &entries = Table().entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const PopUpEntry &e) { return e.window.isNull(); }),
                  entries.end());
}

void SetOpacity(QWidget *window, int value) {
    // With blending in use, 204 gives an opacity of 0.8. With both values at 254 blending is off
    // and the result is 1.0, not 254/255.
    const double opacity = BlendInUse() ? value / 255.0 : 1.0;
    if (window->windowOpacity() != opacity)
        window->setWindowOpacity(opacity);
}

}  // namespace

void InitPopUps(QWidget *main) {
    PopUpTable &table = Table();
    // The filter outlives a reset of the table, so it has to be taken off the old windows or they
    // would go on calling it.
    for (PopUpEntry &entry : table.entries)
        if (entry.window)
            entry.window->removeEventFilter(&table.filter);
    table.entries.clear();
    table.main = main;
    table.active = table.inactive = 255;
    table.enabled = true;
    table.focusBeforeDisable = nullptr;
    table.lastRegistrationTick = 0;
    table.suspended = nullptr;
}

// A null or already registered window is ignored; a second call therefore does not change
// `translucent`.
void RegisterPopUp(bool translucent, QWidget *window) {
    if (window == nullptr || FindEntry(window) != nullptr)
        return;
    PopUpTable &table = Table();
    DropDeadEntries();
    table.entries.push_back({window, translucent});
    window->installEventFilter(&table.filter);
    if (translucent)
        SetOpacity(window, table.active);
    // A window opened while the others are disabled joins them.
    if (!table.enabled)
        window->setEnabled(false);
    table.lastRegistrationTick = GetTicks();
}

void UnregisterPopUp(QWidget *window) {
    PopUpTable &table = Table();
    auto &entries = table.entries;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->window == window) {
            window->removeEventFilter(&table.filter);
            entries.erase(it);
            return;
        }
}

bool IsPopUpRegistered(const QWidget *window) { return FindEntry(window) != nullptr; }

// A snapshot in order of registration; the pointers are not owned by the caller.
std::vector<QWidget *> PopUpWindows() {
    DropDeadEntries();
    std::vector<QWidget *> windows;
    for (const PopUpEntry &entry : Table().entries)
        windows.push_back(entry.window);
    return windows;
}

bool BlendInUse() { return Table().active < 254 || Table().inactive < 254; }

// A suspended window is skipped here and in ApplyInactiveBlend, so that a change of activation
// does not end the suspension early.
void ApplyActiveBlend(QWidget *window) {
    const PopUpEntry *entry = FindEntry(window);
    if (entry != nullptr && entry->translucent && Table().suspended != window)
        SetOpacity(window, Table().active);
}

void ApplyInactiveBlend(QWidget *window) {
    const PopUpEntry *entry = FindEntry(window);
    if (entry != nullptr && entry->translucent && Table().suspended != window)
        SetOpacity(window, Table().inactive);
}

void SetBlendValues(int active, int inactive) {
    PopUpTable &table = Table();
    // Stored before the loop, because SetOpacity asks BlendInUse, which reads the new values from
    // the table.
    table.active = std::clamp(active, 0, 255);
    table.inactive = std::clamp(inactive, 0, 255);
    DropDeadEntries();
    for (const PopUpEntry &entry : table.entries)
        if (entry.translucent)
            SetOpacity(entry.window, entry.window->isActiveWindow() ? table.active
                                                                     : table.inactive);
}

void GetBlendValues(int &active, int &inactive) {
    active = Table().active;
    inactive = Table().inactive;
}

// Not counted: after two disabling calls a single enabling call enables everything.
void EnablePopUps(bool enable) {
    PopUpTable &table = Table();
    DropDeadEntries();
    // Only the change from enabled to disabled records the active window; a repeated disabling
    // call keeps the first one. It is taken before the windows are disabled.
    if (!enable && table.enabled)
        table.focusBeforeDisable = QApplication::activeWindow();
    if (table.main)
        table.main->setEnabled(enable);
    for (const PopUpEntry &entry : table.entries)
        entry.window->setEnabled(enable);
    // The window must be enabled before it is activated, and `table.enabled` must still hold the
    // old value for this test.
    if (enable && !table.enabled && table.focusBeforeDisable)
        table.focusBeforeDisable->activateWindow();
    table.enabled = enable;
}

bool PopUpsEnabled() { return Table().enabled; }

bool PointInPopUp(QPoint screenPoint) {
    // Dead entries are skipped here instead of purged. Hidden windows do not count, and the frame
    // geometry includes title bar and borders.
    for (const PopUpEntry &entry : Table().entries)
        if (entry.window && entry.window->isVisible() &&
            entry.window->frameGeometry().contains(screenPoint))
            return true;
    return false;
}

void SuspendBlendOnResize(QWidget *window) {
    PopUpTable &table = Table();
    const PopUpEntry *entry = FindEntry(window);
    std::int32_t since = table.lastRegistrationTick;
    // For a registration at tick 5000, a resize at 5400 suspends the blend and one at 6500 does
    // nothing. The registration may be that of another window.
    if (!BlendInUse() || entry == nullptr || TicksPassed(since, 1000))
        return;
    table.suspended = window;
    // Each further resize within that time restarts the wait.
    table.suspendTick = GetTicks();
    if (entry->translucent) {
        window->setWindowOpacity(1.0);
        window->update();
    }
}

void RestoreSuspendedBlend() {
    PopUpTable &table = Table();
    if (!table.suspended || !TicksPassed(table.suspendTick, 1000))
        return;
    QWidget *window = table.suspended;
    // Cleared first, so the wait ends even if the window has left the table meanwhile.
    table.suspended = nullptr;
    const PopUpEntry *entry = FindEntry(window);
    if (entry != nullptr && entry->translucent)
        SetOpacity(window, table.active);
}

}  // namespace viewer
