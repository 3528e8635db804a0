/*
 * Gives tool windows their shared life cycle: bounds restored on the first show, opacity switched
 * with the focus, closing refused while CanClose says no, bounds saved on an accepted close.
 * Subclasses join in through CanClose, FirstShow and Closing, and redraw the picture through
 * RedrawView. The two blend values are shared by the windows, while the section name and the
 * first-show flag belong to each one. The settings pointer comes from the view and may be null, in
 * which case bounds are neither read nor written.
 */
#include "viewer/ui/tools/ToolWindow.h"

#include "platform/IniFile.h"
#include "viewer/model/VvComplete.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace viewer {

namespace {

int activeBlend = 255;
int inactiveBlend = 255;

}  // namespace

ToolWindow::ToolWindow(ViewComplete &view, std::function<void()> redraw, const char *section,
                       QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), view(view),
      redraw(std::move(redraw)), section(section) {
    setAttribute(Qt::WA_DeleteOnClose);
}

// Windows already open are not touched; they pick up the new values at their next activation
// change.
void ToolWindow::SetBlendValues(int active, int inactive) {
    activeBlend = std::clamp(active, 25, 255);
    inactiveBlend = std::clamp(inactive, 25, 255);
}

int ToolWindow::ActiveBlend() { return activeBlend; }
int ToolWindow::InactiveBlend() { return inactiveBlend; }

bool ToolWindow::CanClose() const { return !view.IsBusy(); }

void ToolWindow::showEvent(QShowEvent *event) {
    // Qt sends a show event after every hide and show, so the flag keeps a later one from moving
    // the window back to its saved bounds.
    if (!firstShowDone) {
        firstShowDone = true;
        RestoreWindowPos(*this, Settings(), section);
        FirstShow();
        ApplyBlend(isActiveWindow());
    }
    QWidget::showEvent(event);
}

void ToolWindow::closeEvent(QCloseEvent *event) {
    if (!CanClose()) {
        event->ignore();
        return;
    }
    Closing();
    SaveWindowPos(*this, Settings(), section);
    event->accept();
}

void ToolWindow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange)
        ApplyBlend(isActiveWindow());
    QWidget::changeEvent(event);
}

void ToolWindow::ApplyBlend(bool active) {
    const double opacity = (active ? activeBlend : inactiveBlend) / 255.0;
    if (windowOpacity() != opacity)
        setWindowOpacity(opacity);
}

void ToolWindow::RedrawView() {
    if (redraw)
        redraw();
    else
        view.Redraw();
}

platform::IniFile *ToolWindow::Settings() const { return view.settings; }

void RestoreWindowPos(QWidget &window, const platform::IniFile *settings,
                      const std::string &section) {
    if (!settings)
        return;
    const char *keys[4] = {"Window-X", "Window-Y", "Window-W", "Window-H"};
    int values[4];
    for (int i = 0; i < 4; ++i) {
        // A missing key or one that is no integer leaves the designed bounds.
        const int a = settings->ReadInteger(section, keys[i], 1);
        // The two reads differ only in their default: a missing key gives 1 and 2, a stored 40
        // gives 40 twice.
        const int b = settings->ReadInteger(section, keys[i], 2);
        if (a != b)
            return;
        values[i] = a;
    }
    int left = values[0], top = values[1];
    const int width = std::max(values[2], 100), height = std::max(values[3], 100);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        if (left + width > area.width())
            left = area.width() - width;
        if (top + height > area.height())
            top = area.height() - height;
    }
    // On a screen 1920 wide, a left of 1800 with width 400 becomes 1520. A window wider than the
    // screen would get a negative left, so it starts at 0.
    window.setGeometry(std::max(left, 0), std::max(top, 0), width, height);
}

void SaveWindowPos(const QWidget &window, platform::IniFile *settings,
                   const std::string &section) {
    if (!settings)
        return;
    const QRect bounds = window.geometry();
    settings->WriteInteger(section, "Window-X", bounds.x());
    settings->WriteInteger(section, "Window-Y", bounds.y());
    settings->WriteInteger(section, "Window-W", bounds.width());
    settings->WriteInteger(section, "Window-H", bounds.height());
}

}  // namespace viewer
