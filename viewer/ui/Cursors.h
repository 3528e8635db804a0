#pragma once

#include <QCursor>

class QWidget;

namespace viewer {

// The viewer's screen cursors, our own images in the resources: 1 "ARROWMAIN"
// (the picture), 2 "ARROWWAIT" (busy), 3 "MOVEALL", 4 "NOSIZEWE".
void InitCursors();
QCursor ScreenCursor(int number);

// The picture cursor and the busy cursor by number (1 and 2 at start).
void SetCursorPair(int picture, int busy);
// The main paint box gets the picture cursor; the busy one is taken off.
void ShowPictureCursor(QWidget *paintBox);
void ShowBusyCursor();
// The busy cursor is taken off, if shown.
void HideBusyCursor();

}  // namespace viewer
