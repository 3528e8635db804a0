#pragma once

#include <QSize>

#include <string>

class QWidget;

namespace platform {
class IniFile;
}

// Bounds of the viewer's windows and floating frames in the settings file,
// under "Window-X", "Window-Y", "Window-W" and "Window-H" of the caller's
// section. Kept apart from the main window's own placement code.
namespace viewer::frames {

// Reads the four keys; only when all are integers: a window that cannot be
// resized keeps its size, the rectangle is moved onto the screen and the size
// is at least 100 x 100. Returns false when nothing was applied.
bool RestoreWindowBounds(const platform::IniFile &settings, const std::string &section,
                         QWidget &window);
void SaveWindowBounds(platform::IniFile &settings, const std::string &section,
                      const QWidget &window);

// Keeps a frame's bounds within its parent: width at most parent - 10 and at
// least 50, height at most parent - 10 and at least 20, left and top from 0 to
// parent - 30; with keepInside also its right and bottom within the parent.
// Returns true when nothing had to change.
bool FitFrameInParent(QSize parent, bool keepInside, int &left, int &top, int &width,
                      int &height);
bool RestoreFramePos(const platform::IniFile &settings, const std::string &section,
                     QWidget &frame);
void SaveFramePos(platform::IniFile &settings, const std::string &section, const QWidget &frame);

}  // namespace viewer::frames
