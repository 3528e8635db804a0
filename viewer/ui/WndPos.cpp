#include "viewer/ui/WndPos.h"

#include "platform/IniFile.h"
#include "viewer/ui/ViewerIni.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace viewer {

namespace {

constexpr int Missing = std::numeric_limits<int>::min();

// The four bounds keys; false unless all are integers.
bool ReadBounds(const std::string &section, int bounds[4]) {
    static const char *const keys[4] = {"Window-X", "Window-Y", "Window-W", "Window-H"};
    for (int i = 0; i < 4; ++i) {
        bounds[i] = FieldscopeIni().ReadInteger(section, keys[i], Missing);
        if (bounds[i] == Missing)
            return false;
    }
    return true;
}

void WriteBounds(const std::string &section, const QRect &r) {
    platform::IniFile &ini = FieldscopeIni();
    ini.WriteString(section, "Window-X", std::to_string(r.left()));
    ini.WriteString(section, "Window-Y", std::to_string(r.top()));
    ini.WriteString(section, "Window-W", std::to_string(r.width()));
    ini.WriteString(section, "Window-H", std::to_string(r.height()));
}

QSize ScreenSize(const QWidget *window) {
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1920, 1080);
}

}  // namespace

void RestoreWindowPos(QWidget *window, const std::string &section) {
    int b[4];
    if (!ReadBounds(section, b))
        return;
    int &left = b[0], &top = b[1], &width = b[2], &height = b[3];
    // A window that cannot be resized keeps its own size.
    if (window->minimumSize() == window->maximumSize()) {
        width = window->width();
        height = window->height();
    }
    const QSize screen = ScreenSize(window);
    if (left + width > screen.width())
        left = screen.width() - width;
    if (top + height > screen.height())
        top = screen.height() - height;
    left = std::max(left, 0);
    top = std::max(top, 0);
    width = std::max(width, 100);
    height = std::max(height, 100);
    window->setGeometry(left, top, width, height);
}

void SaveWindowPos(const QWidget *window, const std::string &section) {
    WriteBounds(section, window->geometry());
}

bool FitFrameInParent(const QWidget *frame, bool keepInside, int &left, int &top, int &width,
                      int &height) {
    const QWidget *parent = frame->parentWidget();
    if (parent == nullptr)
        return true;
    const int l = left, t = top, w = width, h = height;
    const int pw = parent->width(), ph = parent->height();
    width = std::max(std::min(width, pw - 10), 50);
    height = std::max(std::min(height, ph - 10), 20);
    left = std::min(std::max(left, 0), pw - 30);
    top = std::min(std::max(top, 0), ph - 30);
    if (keepInside) {
        if (left + width > pw)
            left = pw - width;
        if (top + height > ph)
            top = ph - height;
    }
    return l == left && t == top && w == width && h == height;
}

void RestoreFramePos(QWidget *frame, const std::string &section) {
    int b[4];
    if (!ReadBounds(section, b))
        return;
    FitFrameInParent(frame, true, b[0], b[1], b[2], b[3]);
    frame->setGeometry(b[0], b[1], b[2], b[3]);
}

void SaveFramePos(const QWidget *frame, const std::string &section) {
    WriteBounds(section, frame->geometry());
}

void RestoreColumnWidths(QTableWidget *grid, const std::string &section) {
    const int n = std::min(grid->columnCount(), 101);
    std::vector<int> widths;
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
    const int n = std::min(grid->columnCount(), 101);
    for (int c = 1; c <= n; ++c)
        FieldscopeIni().WriteInteger(section, "Column#" + std::to_string(c),
                                     grid->columnWidth(c - 1));
}

}  // namespace viewer
