#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;

namespace platform {
class IniFile;
}

namespace viewer {

class RadioGroup;

// What the player asks of the main window for each step, and its answer.
struct PlayStepRequest {
    bool first = false;           // the first step of a play
    bool fromFirstFrame = true;   // start at the first frame, else at the current one
    bool selectedOnly = false;    // only the frames marked in the list
    bool scaleByCurrentFrame = false;
    int frameNamePosition = 0;    // 0 none, 1 left bottom, 2 right bottom, 3 left top, 4 right top
    std::string frameNameFont;
};
struct PlayStepResult {
    double progress = 0;  // 0..1 over all frames
    bool finished = false;
    QString info;
    // The frame could not be shown and the play ends; a box has told why.
    bool refused = false;
};
using PlayStep = std::function<PlayStepResult(const PlayStepRequest &)>;

// "Play": shows the frames one after another through the main window's step,
// with a delay of 0 to 1 s, from the first or the current frame, over all or
// the selected frames, optionally writing the frame name into a corner. The
// play runs on a timer reading the platform clock: Tick() is one beat.
class TFormAutoMove : public QDialog {
  public:
    TFormAutoMove(PlayStep step, platform::IniFile *settings, QWidget *owner = nullptr);

    enum State { Idle = 0, Playing = 1, StopRequested = 2, CloseRequested = 3 };
    State PlayState() const { return state; }
    bool IsPlaying() const { return state != Idle; }
    void SetPlayAllowed(bool allowed) { playAllowed = allowed; }
    // Called when the frame-name overlay must go (play ended or stopped).
    std::function<void()> clearFrameName;

    void Play();
    void Stop();
    void Tick();
    void InspectScreen();
    int DelayMs() const;

  protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    bool boundsRestored = false;
    void StepOnce(bool first);
    void Finish();
    void WriteSettings();

    PlayStep step;
    platform::IniFile *settings;
    State state = Idle;
    bool playAllowed = true;
    std::uint32_t stepTick = 0;
    std::uint32_t pausedElapsed = 0;
    bool wasPaused = false;
    bool stepping = false;
    // The last step could not show its frame (its box told why).
    bool refused = false;
    QString info;
    std::string frameNameFont;

    QPushButton *play = nullptr, *pause = nullptr, *stop = nullptr, *closeButton = nullptr;
    RadioGroup *frames = nullptr, *start = nullptr;  // owned by their boxes
    QComboBox *frameName = nullptr;
    QPushButton *font = nullptr;
    QCheckBox *scaleCurrent = nullptr;
    QGroupBox *speed = nullptr;
    QSlider *delay = nullptr;
    QProgressBar *delayStage = nullptr;
    QProgressBar *total = nullptr;
    QLabel *infoLabel = nullptr;
    QTimer *timer = nullptr;
};

}  // namespace viewer
