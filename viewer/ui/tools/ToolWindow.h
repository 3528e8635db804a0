#pragma once

#include <QWidget>

#include <functional>
#include <string>

namespace platform {
class IniFile;
}

namespace viewer {

class ViewComplete;

// Base of the viewer's tool windows: a stay-on-top tool window over the one
// view model that restores its bounds from its own settings section on the
// first show and saves them when it closes, takes the active translucency
// while it has the focus and the inactive one otherwise, and refuses to close
// (silently) while CanClose says no. The window deletes itself on close; the
// owner keeps at most one of each kind through a QPointer.
class ToolWindow : public QWidget {
  public:
    ToolWindow(ViewComplete &view, std::function<void()> redraw, const char *section,
               QWidget *parent = nullptr);

    // Translucency of every tool window, 255 opaque (at least 25).
    static void SetBlendValues(int active, int inactive);
    static int ActiveBlend();
    static int InactiveBlend();

    const std::string &Section() const { return section; }

  protected:
    // False while a drawing pass or a count runs.
    virtual bool CanClose() const;
    // Called once before the first show (after the bounds are restored).
    virtual void FirstShow() {}
    // Called when the close is accepted, before the bounds are saved.
    virtual void Closing() {}

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Redraws the main picture (the owner's callback, or the view itself).
    void RedrawView();
    platform::IniFile *Settings() const;

    ViewComplete &view;

  private:
    void ApplyBlend(bool active);

    std::function<void()> redraw;
    std::string section;
    bool firstShowDone = false;
};

// Bounds of a window in a settings section ("Window-X" ... "Window-H"): only
// when all four are integers are they used; they are kept on the screen and at
// least 100 pixels wide and high.
void RestoreWindowPos(QWidget &window, const platform::IniFile *settings,
                      const std::string &section);
void SaveWindowPos(const QWidget &window, platform::IniFile *settings, const std::string &section);

}  // namespace viewer
