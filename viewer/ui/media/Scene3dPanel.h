#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace platform {
class IniFile;
}

namespace viewer {

class ViewTransform3d;

// The button strip both three-dimensional windows share: "Default View", the
// "Move" and "Zoom" groups and "Close"; each button changes the view transform
// and calls `redraw`. Windows add their own groups to Row() before the close button.
class Scene3dPanel : public QWidget {
  public:
    Scene3dPanel(ViewTransform3d &transform, std::function<void()> redraw, QWidget *parent);
    QHBoxLayout *Row() const { return row; }
    // Inserts a group before the stretch that keeps "Close" at the right.
    void AddGroup(QWidget *group);

  private:
    QHBoxLayout *row = nullptr;
    int groups = 0;
};

// A window's saved size from its ini section ("Width", "Height"), limited to the
// screen's work area less 40 pixels each way, and its writing back.
QSize Saved3dWindowSize(const platform::IniFile *settings, const char *section, QSize fallback, const QWidget &window);
void Save3dWindowSize(platform::IniFile *settings, const char *section, const QWidget &window);

}  // namespace viewer
