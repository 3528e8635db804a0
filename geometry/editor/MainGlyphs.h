#pragma once

#include <QIcon>
#include <QString>

// The pictures of the main window's buttons (pen widths, grid, points, filters,
// axes, sides, ids, zoom), drawn here with QPainter; a null icon for a name
// without one.
QIcon MainGlyph(const QString &buttonName);
