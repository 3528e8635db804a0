/*
 * Keeps one slot per ViewerTool in a shared table: the registered entry with its hooks, and a
 * guarded pointer to the window while it exists. Registration fills the entry, ShowToolWindow
 * makes the window from it on first demand, and the hook calls reach the window through the same
 * slot. The closing and refreshing functions go through the table and choose by the kind of tool,
 * so registration has to come before the first ShowToolWindow.
 */
#include "viewer/ui/ViewerWindows.h"

#include "platform/Check.h"
#include "viewer/ui/PopUpWnd.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>

#include <array>

namespace viewer {

namespace {

struct Entry {
    ToolWindowEntry entry;
    bool registered = false;
    // Becomes null by itself when the window is deleted, so no window has to report its end to the
    // table.
    QPointer<QWidget> window;
};

std::array<Entry, std::size_t(ViewerTool::Count)> &Table() {
    // Built at the first call, so a registration can come at any time, even before main.
    static std::array<Entry, std::size_t(ViewerTool::Count)> table;
    return table;
}

// The index is not checked: which must be a real tool, not Count.
Entry &SlotOf(ViewerTool which) { return Table()[std::size_t(which)]; }

template <class Wanted> void CloseWhere(Wanted wanted) {
    for (int i = 0; i < int(ViewerTool::Count); ++i) {
        Entry &slot = SlotOf(ViewerTool(i));
        // Tested afresh in each pass, since closing one window may delete another. close() only
        // asks; a window that refuses keeps its slot.
        if (slot.window && wanted(ViewerTool(i)))
            slot.window->close();
    }
    // Pending events are handled before the caller goes on, so other handlers may run inside this
    // call.
    QCoreApplication::processEvents();
}

}  // namespace

CloseGroup CloseGroupOf(ViewerTool which) {
    switch (which) {
    case ViewerTool::DisplayParameters:
    case ViewerTool::BoundaryValues:
    case ViewerTool::Contours:
    case ViewerTool::Vectors:
    case ViewerTool::ReferenceValue:
    case ViewerTool::BlocksList:
    case ViewerTool::MaterialColors:
        return CloseGroup::DataViews;
    // A new tool lands here unless it is listed above, and then stays open at level 0.
    default:
        return CloseGroup::Session;
    }
}

bool IsProbeWindow(ViewerTool which) {
    switch (which) {
    case ViewerTool::PointProbe:
    case ViewerTool::LineProbe:
    case ViewerTool::FrameProbe:
    case ViewerTool::TraceProbe:
    case ViewerTool::RadiationPattern:
    case ViewerTool::Probe2d:
        return true;
    default:
        return false;
    }
}

// Names come in the order of the tests: a line probe with only refresh and reload gives "position"
// and "showStatus". The create function is not tested here; RegisterToolWindow looks at it
// separately.
std::vector<std::string> MissingToolWindowHooks(ViewerTool which, const ToolWindowEntry &entry) {
    std::vector<std::string> missing;
    const auto need = [&missing](bool present, const char *name) {
        if (!present)
            missing.push_back(name);
    };
    switch (which) {
    case ViewerTool::PointProbe:
    case ViewerTool::LineProbe:
    case ViewerTool::FrameProbe:
    case ViewerTool::TraceProbe:
        need(bool(entry.refresh), "refresh");
        need(bool(entry.reload), "reload");
        need(bool(entry.position), "position");
        if (which == ViewerTool::LineProbe)
            need(bool(entry.showStatus), "showStatus");
        if (which == ViewerTool::TraceProbe) {
            need(bool(entry.counting), "counting");
            need(bool(entry.progress), "progress");
        }
        break;
    case ViewerTool::RadiationPattern:
        need(bool(entry.refresh), "refresh");
        need(bool(entry.position), "position");
        break;
    case ViewerTool::BoundaryValues:
        need(bool(entry.refresh), "refresh");
        need(bool(entry.reload), "reload");
        break;
    case ViewerTool::BlocksList:
        need(bool(entry.position), "position");
        break;
    case ViewerTool::MaterialColors:
        need(bool(entry.positionName), "positionName");
        break;
    case ViewerTool::Contrast:
        need(bool(entry.contrastAllowed), "contrastAllowed");
        break;
    // The remaining kinds, Watch or Integral for example, may have hooks but need none.
    default:
        break;
    }
    return missing;
}

bool RegisterToolWindow(ViewerTool which, ToolWindowEntry entry) {
    // Checked before the slot is touched, so a refused entry leaves an earlier registration of the
    // same tool in place.
    const std::vector<std::string> missing = MissingToolWindowHooks(which, entry);
    if (!missing.empty()) {
        QStringList names;
        for (const std::string &name : missing)
            names << QString::fromStdString(name);
        // Logged ahead of the check below, so that the names are out even if the check ends the
        // program.
        qWarning("Tool window %d registered without its %s; not registered.", int(which),
                 qPrintable(names.join(", ")));
        LUCIDRA_CHECK(missing.empty());
        return false;
    }
    Entry &slot = SlotOf(which);
    slot.entry = std::move(entry);
    // Asks slot.entry because entry has been moved from. An entry without create passes the hook
    // test but stays unregistered, and false is returned without a message.
    slot.registered = bool(slot.entry.create);
    return slot.registered;
}

// With the entry emptied, an open window no longer gets any hook call and ShowToolWindow returns
// nullptr for it, but the closing functions still find it.
void UnregisterToolWindow(ViewerTool which) {
    Entry &slot = SlotOf(which);
    slot.entry = {};
    slot.registered = false;
}

bool IsToolWindowRegistered(ViewerTool which) { return SlotOf(which).registered; }

QWidget *ShowToolWindow(ViewerTool which, TFormFieldscopeDraw &main) {
    Entry &slot = SlotOf(which);
    if (!slot.registered)
        return nullptr;
    if (!slot.window) {
        // When create gives nullptr the slot stays empty, and the next command tries again.
        QWidget *window = slot.entry.create(main);
        if (window == nullptr)
            return nullptr;
        // Deletion on closing is what empties the slot; the next ShowToolWindow then makes a new
        // window.
        window->setAttribute(Qt::WA_DeleteOnClose);
        slot.window = window;
        // Done once for each window made, not when an open one is merely raised.
        RegisterPopUp(slot.entry.translucent, window);
    }
    // The same steps serve a new window and one that is already open, perhaps hidden or behind
    // others.
    slot.window->show();
    slot.window->raise();
    slot.window->activateWindow();
    return slot.window;
}

QWidget *OpenedToolWindow(ViewerTool which) { return SlotOf(which).window; }

void CloseToolWindow(ViewerTool which) {
    if (QWidget *window = SlotOf(which).window)
        window->close();
}

void CloseToolWindows(int level) {
    // Any level above 0 accepts every tool before its group is looked at, so levels 1 and 2 act
    // alike here.
    CloseWhere([level](ViewerTool which) { return level > 0 || CloseGroupOf(which) == CloseGroup::DataViews; });
}

void CloseAllProbes() {
    CloseWhere([](ViewerTool which) {
        // Watch and the boundary values are no probes by IsProbeWindow, so they are named here.
        return IsProbeWindow(which) || which == ViewerTool::Watch || which == ViewerTool::BoundaryValues;
    });
}

void DestroyToolWindows() {
    // Deleting sends no close event, so a window cannot refuse. Empty slots give nullptr, which
    // delete ignores, and each pointer clears itself.
    for (Entry &slot : Table())
        delete slot.window.data();
}

void RefreshAllProbes() {
    for (int i = 0; i < int(ViewerTool::Count); ++i) {
        const ViewerTool which = ViewerTool(i);
        Entry &slot = SlotOf(which);
        // Unlike CloseAllProbes this leaves Watch out; its refresh, if it has one, comes from
        // RefreshToolWindows.
        if (slot.window && slot.entry.refresh && (IsProbeWindow(which) || which == ViewerTool::BoundaryValues))
            slot.entry.refresh(*slot.window);
    }
}

void RefreshToolWindows() {
    for (Entry &slot : Table())
        if (slot.window && slot.entry.refresh)
            slot.entry.refresh(*slot.window);
}

namespace {

// Calls the window's own hook; a kind that is driven this way was refused at
// registration without it.
template <class Member, class... Args> void CallHook(ViewerTool which, Member member, Args... args) {
    // member picks the hook to call, so one function serves all the calls below.
    Entry &slot = SlotOf(which);
    if (!slot.window)
        return;
    // A hook the kind does not need may be empty; the call then does nothing, as with a closed
    // window.
    if (const auto &call = slot.entry.*member)
        call(*slot.window, args...);
}

}  // namespace

void RefreshToolWindow(ViewerTool which) { CallHook(which, &ToolWindowEntry::refresh); }

void ReloadToolWindow(ViewerTool which) { CallHook(which, &ToolWindowEntry::reload); }

void PositionToolWindow(ViewerTool which, int n) {
    CallHook(which, &ToolWindowEntry::position, n);
}

void PositionToolWindow(ViewerTool which, const std::string &name) {
    // CallHook takes its arguments by value, so the hook works on a copy of the name even if the
    // caller's string changes meanwhile.
    CallHook(which, &ToolWindowEntry::positionName, name);
}

void ShowToolWindowStatus(ViewerTool which) { CallHook(which, &ToolWindowEntry::showStatus); }

void ShowToolWindowCounting(ViewerTool which, bool on) { CallHook(which, &ToolWindowEntry::counting, on); }

void ShowToolWindowProgress(ViewerTool which, double fraction) {
    // The fraction is handed on as given, without being limited to 0..1.
    CallHook(which, &ToolWindowEntry::progress, fraction);
}

void AllowToolWindowContrast(ViewerTool which, bool allowed) {
    CallHook(which, &ToolWindowEntry::contrastAllowed, allowed);
}

}  // namespace viewer
