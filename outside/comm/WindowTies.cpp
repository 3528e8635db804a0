/*
 * Keeps a list of window and parent pairs and reacts to their events through one shared filter. A
 * parent's resize refits its fitted windows, and a tied window's move updates the stored position.
 * The list holds guarded pointers, so entries of destroyed widgets go null and are dropped by
 * Prune before the loops over all ties.
 */
#include "outside/comm/WindowTies.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace comm {

void WindowTies::Prune() {
    std::erase_if(ties, [](const TieEntry &t) { return !t.window || !t.parent; });
}

void WindowTies::Add(QWidget *window, QWidget *parent, bool fitted) {
    // A window tied again, perhaps to another parent, replaces its old entry.
    Untie(window);
    ties.push_back({window, parent, fitted});
    // Installing the filter again on the same object keeps one entry.
    parent->installEventFilter(this);
    window->installEventFilter(this);
    positions[window] = window->pos();
}

void WindowTies::TieFitted(QWidget *window, QWidget *parent) {
    // Reparenting hides a widget, so its visibility is read first and restored at the end.
    const bool visible = window->isVisible();
    window->setParent(parent, Qt::Widget);
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    Add(window, parent, true);
    Fit(ties.back());
    if (visible)
        window->show();
}

void WindowTies::TieTool(QWidget *window, QWidget *parent) {
    // Read before reparenting, which can move the window.
    const QPoint position = window->pos();
    const bool visible = window->isVisible();
    // Swaps just the window type bits for Tool; the other flags stay.
    window->setParent(parent->window(), (window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
    window->move(position);
    Add(window, parent, false);
    if (visible)
        window->show();
}

void WindowTies::Untie(QWidget *window) {
    // The parent's filter stays: it only acts for windows still tied.
    std::erase_if(ties, [window](const TieEntry &t) { return t.window == window; });
}

void WindowTies::Fit(const TieEntry &tie) {
    if (tie.fitted && tie.window && tie.parent)
        tie.window->setGeometry(tie.parent->rect());
}

void WindowTies::FitAll() {
    Prune();
    for (const TieEntry &t : ties)
        Fit(t);
}

void WindowTies::RepaintAll() {
    // Needed here, as the loop uses the window pointer without a test.
    Prune();
    for (const TieEntry &t : ties)
        t.window->update();
}

bool WindowTies::Position(const QWidget *window, QPoint &position) const {
    for (const TieEntry &t : ties) {
        if (t.window == window) {
            position = t.window->pos();
            return true;
        }
    }
    // The pointer is only a map key here and is not dereferenced, so the window may already be
    // destroyed.
    auto found = positions.find(window);
    if (found == positions.end())
        return false;
    position = found->second;
    return true;
}

void WindowTies::Move(QWidget *window, QPoint position) {
    window->move(position);
    // Stored directly, since an untied window has no filter to record its move.
    positions[window] = position;
}

bool WindowTies::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Resize:
        for (const TieEntry &t : ties)
            if (t.parent == watched)
                Fit(t);
        break;
    case QEvent::Move:
        for (const TieEntry &t : ties)
            if (t.window == watched)
                positions[t.window] = t.window->pos();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace comm
