#pragma once

#include <string>

class QTableWidget;
class QWidget;

namespace viewer {

// Window bounds, floating-frame bounds and grid column widths kept in the
// viewer's settings file (FieldscopeIni) under the caller's section, with the
// keys "Window-X", "Window-Y", "Window-W", "Window-H" and "Column#<n>".

// Only when all four keys are integers: a window of fixed size keeps its own
// size, the rectangle is moved inside the screen (left and top at least 0),
// width and height become at least 100. Otherwise nothing changes.
void RestoreWindowPos(QWidget *window, const std::string &section);
void SaveWindowPos(const QWidget *window, const std::string &section);

// Fits a frame's bounds into its parent; true when nothing had to change.
bool FitFrameInParent(const QWidget *frame, bool keepInside, int &left, int &top, int &width,
                      int &height);
void RestoreFramePos(QWidget *frame, const std::string &section);
void SaveFramePos(const QWidget *frame, const std::string &section);

// Only when every column has a stored width above 0; widths below 5 become 5.
void RestoreColumnWidths(QTableWidget *grid, const std::string &section);
void SaveColumnWidths(const QTableWidget *grid, const std::string &section);

}  // namespace viewer
