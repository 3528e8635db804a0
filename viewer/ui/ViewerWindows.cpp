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

std::array<Entry, std::size_t(ToolWindow::Count)> &Table() {
    static std::array<Entry, std::size_t(ToolWindow::Count)> table;
    return table;
}

Entry &SlotOf(ToolWindow which) { return Table()[std::size_t(which)]; }

template <class Wanted> void CloseWhere(Wanted wanted) {
    for (Entry &slot : Table())
        if (slot.window && wanted(slot))
            slot.window->close();
    QCoreApplication::processEvents();
}

}  // namespace

void RegisterToolWindow(ToolWindow which, ToolWindowEntry entry) {
    Entry &slot = SlotOf(which);
    slot.entry = std::move(entry);
    slot.registered = bool(slot.entry.create);
}

void UnregisterToolWindow(ToolWindow which) {
    Entry &slot = SlotOf(which);
    slot.entry = {};
    slot.registered = false;
}

bool IsToolWindowRegistered(ToolWindow which) { return SlotOf(which).registered; }

QWidget *ShowToolWindow(ToolWindow which, TFormFieldscopeDraw &main) {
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

QWidget *OpenedToolWindow(ToolWindow which) { return SlotOf(which).window; }

void CloseToolWindow(ToolWindow which) {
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
        return slot.entry.probe || &slot == &SlotOf(ToolWindow::Watch) ||
               &slot == &SlotOf(ToolWindow::BoundaryValues);
    });
}

void RefreshAllProbes() {
    for (Entry &slot : Table())
        if (slot.window && slot.entry.refresh &&
            (slot.entry.probe || &slot == &SlotOf(ToolWindow::BoundaryValues)))
            slot.entry.refresh(*slot.window);
}

void RefreshToolWindows() {
    for (Entry &slot : Table())
        if (slot.window && slot.entry.refresh)
            slot.entry.refresh(*slot.window);
}

}  // namespace viewer
