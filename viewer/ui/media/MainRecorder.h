#pragma once

#include "viewer/ui/media/AnimationRecorder.h"

#include <QGroupBox>
#include <QPointer>
#include <QRect>

#include <functional>

class QProgressBar;
class QToolButton;

namespace viewer {

class TFormFieldscopeDraw;

// "Record animation": the main window's recording panel. "Select area" lets
// the area tool choose the recorded rectangle, "Options" edits the AVI
// options, "Start record" records the marked frames of the list into an AVI
// file, "Close recording" leaves the panel. The panel lives in the main
// window's top row while it is open; the window is in its recording state 2.
class TRecorderPanel : public QGroupBox {
  public:
    // 'N' open, 'S' choosing the area, 'F' area fixed, 'R' recording,
    // 'C' last recording completed, 'A' last recording aborted.
    TRecorderPanel(TFormFieldscopeDraw &main, QWidget *parent);
    ~TRecorderPanel() override;

    char State() const { return state; }
    QRect Area() const { return area; }
    // The buttons for the state; prompt shows the panel's own prompt in 'N'.
    void InspectAnimation(char newState, bool prompt = true);
    void SelectArea(bool on);
    void AreaFixed(QRect fixed);
    void StartRecord();

    // After frame k is in the AVI file (tests press Esc there).
    static std::function<void(int k)> &FrameRecorded();
    // The options of the recordings while the program runs.
    static AviOptions &Options();
    // Whether the frame player may play now (not while choosing or recording).
    static bool PlayAllowed();

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    // Another mode took the mouse while the area was chosen: back to 'N',
    // its button up, with the new mode's prompt.
    void MouseLost();
    QImage RecordFrame(int k);
    bool EscPressed();

    TFormFieldscopeDraw &main;
    char state = 'N';
    QRect area;
    QRect recordRect;
    bool escPressed = false;
    bool frameFailed = false;
    float keptScale = 0, keptOffsetX = 0, keptOffsetY = 0;
    QToolButton *selectArea = nullptr, *options = nullptr, *startRecord = nullptr, *closeRecording = nullptr;
    class AreaMark;
    QPointer<AreaMark> areaMark;
    class EscFilter;
};

// The status bar's "Recording... Esc to cancel." panel and its progress bar.
QWidget *BuildPanelRecording(QWidget *parent);

}  // namespace viewer
