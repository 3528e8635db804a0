/*
 * Moves window and frame rectangles between widgets and four integer keys of a settings section.
 * Both restore paths read the keys first, correct the numbers and then apply them in one
 * setGeometry call, so a widget stays untouched when reading fails. Windows are fitted to the
 * screen size, frames to their parent's size. Saving writes geometry(), the same client rectangle
 * that setGeometry takes, so the title bar adds no drift.
 */
#include "viewer/ui/frames/FramePlacement.h"

#include "platform/IniFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <charconv>

namespace viewer::frames {

namespace {

// The whole text must be a number: "12px" stops the parse before the end and fails, as does an
// empty or missing key. On failure bounds may be partly filled, so callers must drop it.
bool ReadBounds(const platform::IniFile &settings, const std::string &section, int bounds[4]) {
    const char *keys[4] = {"Window-X", "Window-Y", "Window-W", "Window-H"};
    for (int i = 0; i < 4; ++i) {
        const std::string text = settings.ReadString(section, keys[i], "");
        const char *end = text.data() + text.size();
        if (text.empty() || std::from_chars(text.data(), end, bounds[i]).ptr != end)
            return false;
    }
    return true;
}

void WriteBounds(platform::IniFile &settings, const std::string &section, const QRect &r) {
    settings.WriteInteger(section, "Window-X", r.x());
    settings.WriteInteger(section, "Window-Y", r.y());
    settings.WriteInteger(section, "Window-W", r.width());
    settings.WriteInteger(section, "Window-H", r.height());
}

}  // namespace

bool RestoreWindowBounds(const platform::IniFile &settings, const std::string &section,
                         QWidget &window) {
    int b[4];
    if (!ReadBounds(settings, section, b))
        return false;
    if (window.minimumSize() == window.maximumSize()) {
        b[2] = window.width();
        b[3] = window.height();
    }
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->geometry().size() : QSize(1024, 768);
    // With an area 1024 wide, x 900 and width 400 give x 624. A window wider than the area gets a
    // negative x here, which the max with 0 below corrects.
    if (b[0] + b[2] > area.width())
        b[0] = area.width() - b[2];
    if (b[1] + b[3] > area.height())
        b[1] = area.height() - b[3];
    window.setGeometry(std::max(b[0], 0), std::max(b[1], 0), std::max(b[2], 100),
                       std::max(b[3], 100));
    return true;
}

void SaveWindowBounds(platform::IniFile &settings, const std::string &section,
                      const QWidget &window) {
    WriteBounds(settings, section, window.geometry());
}

bool FitFrameInParent(QSize parent, bool keepInside, int &left, int &top, int &width,
                      int &height) {
    const int l = left, t = top, w = width, h = height;
    // Size comes before position because keepInside uses the corrected size. In a parent 400 wide,
    // left 380 and width 500 become width 390 and left 370, then left 10 with keepInside.
    width = std::max(std::min(width, parent.width() - 10), 50);
    height = std::max(std::min(height, parent.height() - 10), 20);
    left = std::min(std::max(left, 0), parent.width() - 30);
    top = std::min(std::max(top, 0), parent.height() - 30);
    if (keepInside) {
        if (left + width > parent.width())
            left = std::max(parent.width() - width, 0);
        if (top + height > parent.height())
            top = std::max(parent.height() - height, 0);
    }
    return l == left && t == top && w == width && h == height;
}

bool RestoreFramePos(const platform::IniFile &settings, const std::string &section,
                     QWidget &frame) {
    int b[4];
    if (!ReadBounds(settings, section, b) || !frame.parentWidget())
        return false;
    FitFrameInParent(frame.parentWidget()->size(), true, b[0], b[1], b[2], b[3]);
    frame.setGeometry(b[0], b[1], b[2], b[3]);
    return true;
}

void SaveFramePos(platform::IniFile &settings, const std::string &section, const QWidget &frame) {
    WriteBounds(settings, section, frame.geometry());
}

}  // namespace viewer::frames
