/*
 * Stores window, frame and column geometry in the viewer's settings file and reads it back. Window
 * and frame calls go on to the frames code with that file added, while column widths are read and
 * written here under keys that must match in both directions.
 */
#include "viewer/ui/WndPos.h"

#include "platform/IniFile.h"
#include "viewer/ui/ViewerIni.h"
#include "viewer/ui/frames/FramePlacement.h"

#include <QTableWidget>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace viewer {

// The bounds are kept by the frames' placement code; these take the viewer's
// settings file.
void RestoreWindowPos(QWidget *window, const std::string &section) {
    frames::RestoreWindowBounds(FieldscopeIni(), section, *window);
}

void SaveWindowPos(const QWidget *window, const std::string &section) {
    frames::SaveWindowBounds(FieldscopeIni(), section, *window);
}

bool FitFrameInParent(const QWidget *frame, bool keepInside, int &left, int &top, int &width,
                      int &height) {
    const QWidget *parent = frame->parentWidget();
    // Without a parent there is nothing to fit into: the bounds stay as they are and the result is
    // true.
    return parent == nullptr || frames::FitFrameInParent(parent->size(), keepInside, left, top, width, height);
}

void RestoreFramePos(QWidget *frame, const std::string &section) {
    frames::RestoreFramePos(FieldscopeIni(), section, *frame);
}

void SaveFramePos(const QWidget *frame, const std::string &section) {
    frames::SaveFramePos(FieldscopeIni(), section, *frame);
}

void RestoreColumnWidths(QTableWidget *grid, const std::string &section) {
    const int n = std::min(grid->columnCount(), 101);
    std::vector<int> widths;
    // Keys count from 1, columns from 0. The widths are gathered before one is set, so a missing
    // key leaves the grid untouched: 80, 3, 120 becomes 80, 5, 120, but 80, 0, 120 changes
    // nothing.
    for (int c = 1; c <= n; ++c) {
        const int w = FieldscopeIni().ReadInteger(section, "Column#" + std::to_string(c), 0);
        if (w <= 0)
            return;
        widths.push_back(std::max(w, 5));
    }
    for (int c = 0; c < n; ++c)
        grid->setColumnWidth(c, widths[std::size_t(c)]);
}

void SaveColumnWidths(const QTableWidget *grid, const std::string &section) {
    // The same limit as in RestoreColumnWidths; columns after the 101st are not stored.
    const int n = std::min(grid->columnCount(), 101);
    for (int c = 1; c <= n; ++c)
        FieldscopeIni().WriteInteger(section, "Column#" + std::to_string(c),
                                     grid->columnWidth(c - 1));
}

}  // namespace viewer
