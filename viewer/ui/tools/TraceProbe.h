#pragma once

#include "viewer/ui/tools/ToolForm.h"

#include <QString>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QTableWidget;
class QTimer;
class QToolButton;

namespace viewer {

class ColorPicker;
class RadioGroup;
class TFrameMove;
class TFrameWidth;

// "Trace probes": the start points of the traces of the active vector pair
// that are visible in this frame (rows are visible numbers), the choice of the
// pair, switching single traces on and off, editing and moving start points
// (their traces are counted again, over every frame for probes of all
// frames), deleting, and how traces are drawn. At most one exists; while it
// does, the picture shows trace probes.
class TFormTraceProbe : public ToolForm {
  public:
    TFormTraceProbe(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);
    ~TFormTraceProbe() override;
    static TFormTraceProbe *Instance();

    // After a probe was added or moved on the picture.
    void ReloadProbesList();
    // After a frame, vector or variable change.
    void RefreshProbesList();
    // After probe n (table index) was selected on the picture.
    void PositionList(int n);
    // Around trace counts: the working panel with its progress bar.
    void DisplayCountingStatus(bool on);
    // Around trace counts the main window runs: busy and the working panel.
    void ShowTraceCounting(bool on);
    void DisplayProgress(double fraction);

    void EditXY();
    // Checks the changed rows, then moves and recounts only those; false
    // (with its box) on bad input, nothing changed.
    bool ApplyEdit();
    void CancelEdit();
    void DeleteCurrent();
    void DeleteAll();
    void ApplyMoveProc(int dx, int dy);
    void ChooseVectPair(int item);
    void ToggleTrace(int row);
    void ShowAllTraces(bool shown);
    // Applies the drawing controls to the view.
    void ApplyParam();
    // One 100 ms step of the track bars' merge timer.
    void TimerApplyParamTick();

    // The current row (a visible number from 1; 0 when none).
    int CurrentRow() const;
    QTableWidget &ProbesGrid() { return *gridProbes; }
    bool Busy() const { return busy; }

  protected:
    void FirstShow() override;
    void Closing() override;
    bool CanClose() const override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QWidget *BuildPointsGroup();
    QWidget *BuildColorPage();
    QWidget *BuildArrowPage();
    void FillVectPairs();
    void CheckVectPairsChanged();
    void FillProbesList(int current);
    void DisplayProbe(int row);
    void DisplayStatus();
    void InspectScreen();
    void SelectRow(int row);
    void ShowTraces();
    void StartParamCountdown();
    // Work that counts traces: busy, pop-ups disabled, the working panel shown.
    void Counting(const std::function<void()> &work);
    QString PairText() const;

    QString shownVx, shownVy, visibleList, pairsText;
    bool editMode = false;
    bool ready = false;
    bool busy = false;
    int countdown = -1;

    QComboBox *comboVectPair = nullptr;
    QTableWidget *gridProbes = nullptr;
    QLabel *labelAdd = nullptr, *labelMove = nullptr, *labelOnOff = nullptr;
    QLabel *panelNoTraces = nullptr;
    QWidget *panelWorking = nullptr;
    QProgressBar *progressBar = nullptr;
    QToolButton *allOnButton = nullptr, *allOffButton = nullptr;
    QToolButton *deleteButton = nullptr, *deleteAllButton = nullptr;
    QWidget *panelMove = nullptr;
    TFrameMove *frameMove = nullptr;
    QPushButton *editButton = nullptr, *applyButton = nullptr, *cancelButton = nullptr;
    RadioGroup *colorMode = nullptr, *framesMode = nullptr;
    ColorPicker *colorPicker = nullptr;
    TFrameWidth *widthPicker = nullptr;
    QSlider *contrast = nullptr, *arrowSize = nullptr, *arrowDist = nullptr, *arrowAngle = nullptr;
    QTimer *timerApplyParam = nullptr;
};

}  // namespace viewer
