/*
 * Loads the cursor images and switches between a picture cursor on one widget and a busy cursor
 * over the whole application. A single shared table holds the images, the chosen pair and whether
 * the busy cursor is up. That flag pairs each override with one restore, because Qt stacks
 * override cursors. InitCursors has to run first; until then the lookups give default cursors.
 */
#include "viewer/ui/Cursors.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QWidget>

#include <array>

// The resource initialiser lives outside every namespace.
static void InitCursorResources() { Q_INIT_RESOURCE(cursors); }

namespace viewer {

namespace {

struct CursorTable {
    // Entry 0 stays unused, so cursor numbers index the array directly.
    std::array<QCursor, 5> cursors;
    int picture = 1, busy = 2;
    bool busyShown = false;
};

CursorTable &Table() {
    static CursorTable table;
    return table;
}

}  // namespace

void InitCursors() {
    InitCursorResources();
    static const char *const names[] = {"ARROWMAIN", "ARROWWAIT", "MOVEALL", "NOSIZEWE"};
    for (int i = 1; i <= 4; ++i) {
        const QPixmap image(QString(":/cursors/") + names[i - 1]);
        // An image that fails to load is replaced by the plain arrow; the others have their hot
        // spot at (16, 16).
        Table().cursors[std::size_t(i)] = image.isNull() ? QCursor(Qt::ArrowCursor)
                                                         : QCursor(image, 16, 16);
    }
}

QCursor ScreenCursor(int number) {
    return number >= 1 && number <= 4 ? Table().cursors[std::size_t(number)] : QCursor();
}

void SetCursorPair(int picture, int busy) {
    Table().picture = picture;
    Table().busy = busy;
}

void ShowPictureCursor(QWidget *paintBox) {
    if (paintBox != nullptr)
        paintBox->setCursor(ScreenCursor(Table().picture));
    if (Table().busyShown) {
        QGuiApplication::restoreOverrideCursor();
        Table().busyShown = false;
    }
    // Lets pending events through so the change can appear at once, while user input stays queued
    // and cannot re-enter the caller.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ShowBusyCursor() {
    if (Table().busyShown)
        return;
    QGuiApplication::setOverrideCursor(ScreenCursor(Table().busy));
    Table().busyShown = true;
}

void HideBusyCursor() {
    if (!Table().busyShown)
        return;
    QGuiApplication::restoreOverrideCursor();
    Table().busyShown = false;
}

}  // namespace viewer
