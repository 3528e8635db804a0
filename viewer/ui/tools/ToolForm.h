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
// view model that takes part in the pop-up table (translucency, disabling
// around long work), restores its bounds from its own settings section on
// the first show and saves them when it closes, and refuses to close
// (silently) while CanClose says no. The window deletes itself on close; each
// kind keeps at most one open (its Show... function or the window registry).
class ToolForm : public QWidget {
  public:
    ToolForm(ViewComplete &view, std::function<void()> redraw, const char *section,
             QWidget *parent = nullptr);
    ~ToolForm() override;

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

    // Redraws the main picture (the owner's callback, or the view itself).
    void RedrawView();
    // The viewer's settings file.
    platform::IniFile *Settings() const;

    ViewComplete &view;

  private:
    std::function<void()> redraw;
    std::string section;
    bool firstShowDone = false;
};

}  // namespace viewer
