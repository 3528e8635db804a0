/*
 * Computes the position in screen coordinates, limits it to the primary screen's size and converts
 * it only at the end for child widgets.
 */
#include "foundation/CentWnd.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// A widget's rectangle in screen coordinates, its frame included for windows.
QRect ScreenRect(const QWidget *w) {
    if (w->isWindow())
        return w->frameGeometry();
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

QSize ScreenSize() {
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(0, 0);
}

}  // namespace

void CenterWindow(QWidget *owner, QWidget *window) {
    if (!window)
        return;
    const QSize screen = ScreenSize();
    const QRect ownerRect = owner ? ScreenRect(owner) : QRect(QPoint(0, 0), screen);
    const QRect rect = ScreenRect(window);
    // Centres by halving with truncation toward zero.
    const int centerX = (ownerRect.left() + ownerRect.left() + ownerRect.width()) / 2;
    const int centerY = (ownerRect.top() + ownerRect.top() + ownerRect.height()) / 2;
    // An owner at 100 with width 400 has centerX 300; a window 200 wide then starts at 200.
    int x = centerX - rect.width() / 2;
    int y = centerY - rect.height() / 2;
    if (x + rect.width() > screen.width())
        x = screen.width() - rect.width();
    if (y + rect.height() > screen.height())
        y = screen.height() - rect.height();
    // These limits come last, so a window larger than the screen keeps its top left corner
    // visible: width 1000 on a screen of 800 gives -200, then 0.
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (window->isWindow() || !window->parentWidget())
        window->move(x, y);
    else
        window->move(window->parentWidget()->mapFromGlobal(QPoint(x, y)));
}
