#include "viewer/ui/ViewerWindows.h"

#include "viewer/ui/PopUpWnd.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <array>

namespace viewer {

namespace {

struct Entry {
    ToolWindowEntry entry;
    bool registered = false;
    QPointer<QWidget> window;
};

std::array<Entry, std::size_t(ViewerTool::Count)> &Table() {
    static std::array<Entry, std::size_t(ViewerTool::Count)> table;
    return table;
}

Entry &SlotOf(ViewerTool which) { return Table()[std::size_t(which)]; }

template <class Wanted> void CloseWhere(Wanted wanted) {
    for (Entry &slot : Table())
        if (slot.window && wanted(slot))
            slot.window->close();
    QCoreApplication::processEvents();
}

}  // namespace

void RegisterToolWindow(ViewerTool which, ToolWindowEntry entry) {
    Entry &slot = SlotOf(which);
    slot.entry = std::move(entry);
    slot.registered = bool(slot.entry.create);
}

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
        QWidget *window = slot.entry.create(main);
        if (window == nullptr)
            return nullptr;
        window->setAttribute(Qt::WA_DeleteOnClose);
        slot.window = window;
        RegisterPopUp(slot.entry.translucent, window);
    }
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
    CloseWhere([level](const Entry &slot) {
        return level > 0 || slot.entry.group == CloseGroup::DataViews;
    });
}

void CloseAllProbes() {
    CloseWhere([](const Entry &slot) {
        return slot.entry.probe || &slot == &SlotOf(ViewerTool::Watch) ||
               &slot == &SlotOf(ViewerTool::BoundaryValues);
    });
}

void RefreshAllProbes() {
    for (Entry &slot : Table())
        if (slot.window && slot.entry.refresh &&
            (slot.entry.probe || &slot == &SlotOf(ViewerTool::BoundaryValues)))
            slot.entry.refresh(*slot.window);
}

void RefreshToolWindows() {
    for (Entry &slot : Table())
        if (slot.window && slot.entry.refresh)
            slot.entry.refresh(*slot.window);
}

namespace {

// Calls the window's own entry, or its refresh when it has none.
template <class Member, class... Args>
void CallOrRefresh(ViewerTool which, Member member, Args... args) {
    Entry &slot = SlotOf(which);
    if (!slot.window)
        return;
    if (const auto &call = slot.entry.*member)
        call(*slot.window, args...);
    else if (slot.entry.refresh)
        slot.entry.refresh(*slot.window);
}

}  // namespace

void ReloadToolWindow(ViewerTool which) { CallOrRefresh(which, &ToolWindowEntry::reload); }

void PositionToolWindow(ViewerTool which, int n) {
    CallOrRefresh(which, &ToolWindowEntry::position, n);
}

void PositionToolWindow(ViewerTool which, const std::string &name) {
    CallOrRefresh(which, &ToolWindowEntry::positionName, name);
}

void ShowToolWindowStatus(ViewerTool which) { CallOrRefresh(which, &ToolWindowEntry::showStatus); }

void ShowToolWindowCounting(ViewerTool which, bool on) {
    Entry &slot = SlotOf(which);
    if (slot.window && slot.entry.counting)
        slot.entry.counting(*slot.window, on);
}

void ShowToolWindowProgress(ViewerTool which, double fraction) {
    Entry &slot = SlotOf(which);
    if (slot.window && slot.entry.progress)
        slot.entry.progress(*slot.window, fraction);
}

}  // namespace viewer
