#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QListWidget;
class QTimer;

namespace platform {
class IniFile;
}

namespace viewer {

class ViewComplete;
class Scene3dView;

// "3D View" of three-dimensional results: the cells of the checked frames as
// one coloured surface, fitted into view when the window opens. Checking frames
// rebuilds the scene after a short pause (the apply timer); "Draw Grid" shows
// every cell edge. `chosenFrames` is the view's comma list of the frames shown
// here ("-" none, empty all); its size is kept in "3D View Led".
class TForm3DLed : public QDialog {
  public:
    TForm3DLed(ViewComplete &view, std::string &chosenFrames, platform::IniFile *settings,
               QWidget *owner = nullptr);
    ~TForm3DLed() override;

    void RedrawPicture();
    // One tick of the 100 ms apply timer.
    void TimerApplyBlocksTimer();
    Scene3dView *View() const { return picture; }
    // The failure of the last scene build, if any.
    const std::string &BuildError() const { return buildError; }

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void StartApply();
    void CheckAll(bool checked);
    void Rebuild(bool normalise);

    ViewComplete &view;
    std::string &chosenFrames;
    platform::IniFile *settings;
    Scene3dView *picture = nullptr;
    QListWidget *frames = nullptr;
    QCheckBox *drawGrid = nullptr;
    QTimer *applyTimer = nullptr;
    int applyCountdown = -1;
    bool applying = false;
    bool acting = false;
    std::string buildError;
};

}  // namespace viewer
