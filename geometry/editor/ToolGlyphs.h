#pragma once

#include <QCursor>
#include <QIcon>
#include <QString>

// The pictures of the drawing page's tool buttons and of the editor's cursors,
// drawn here with QPainter (no image resources).

// The glyph of a tool button, by the button's name.
QIcon ToolGlyph(const QString &buttonName);
// Cursor n of the editor (1..13), -3 the cross; anything else the arrow.
QCursor EditorCursor(int n);
