#pragma once

#include "viewer/ui/tools/ToolForm.h"

#include <QPointer>
#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QTimer;
class QToolButton;

namespace viewer {

class RadioGroup;
class TFrameColor;
class TFrameWidth;

// "Vector": chooses the active vector pair and edits how it is drawn
// (spacing, length, size mode, scale, colour, contrast, skipping of short
// vectors) and the reference vector. At most one exists.
class TFormVector : public ToolForm {
  public:
    TFormVector(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);
    ~TFormVector() override;
    static TFormVector *Instance();

    // The main window's reference-vector frame and the value window.
    std::function<bool()> refFrameVisible;
    std::function<void(bool)> showRefFrame;
    std::function<void()> openValueWindow;
    std::function<void()> closeValueWindow;
    // Asks for a new pair (the add window); false when cancelled.
    std::function<bool(QWidget *owner, std::string &vx, std::string &vy)> askPair;

    // After a redraw: the pairs list, the largest magnitude and the reference controls.
    void RefreshFormVector();
    void CheckVectPairsChanged();
    void DisplayVectorsParam();
    void DisplayVectorMaxLen();
    void DisplayRefVectParam();

    void ApplyVectPair(int n);
    void AddVector();
    void DeleteVector();
    // '+' widens the spacing, '-' narrows it; Shift takes bigger steps.
    void ChangeDensity(char sign, bool shift);
    bool ApplyDensity();
    bool ApplyScale();
    void ChangeScale(bool up, bool shift);
    bool ApplyMinLen();
    void VectorsOff();

    // The 100 ms and 1 s timers' steps (tests call them directly).
    void TimerShiftTick(bool shiftDown);
    void TimerHideHintTick();
    void TimerRedrawOnContrastTick();

  protected:
    void FirstShow() override;
    void Closing() override;
    bool CanClose() const override;
    void changeEvent(QEvent *event) override;

  private:
    void FillPairs();
    void ShowShiftLabel(QLabel *label);
    void SizeModeClick();
    void ScaleKindClick();
    void ColorClick();
    void RefWidthClick();
    void RefFontClick();
    void CloseValueWindow();
    void Changed();

    QString listedPairs;
    bool loaded = false;
    bool shiftShown = false;
    int busy = 0;
    int hintCountdown = -1;
    int contrastCountdown = -1;

    QComboBox *comboPairs = nullptr;
    QToolButton *addButton = nullptr, *deleteButton = nullptr;
    QLineEdit *editDensity = nullptr, *editScale = nullptr;
    QLabel *labelShiftDensity = nullptr, *labelShiftSize = nullptr, *labelDensity = nullptr;
    QList<QWidget *> pairControls;
    RadioGroup *sizeMode = nullptr, *scaleKind = nullptr, *colorMode = nullptr;  // owned by their boxes
    TFrameColor *frameColor = nullptr;
    QSlider *trackContrast = nullptr;
    QLabel *labelMaxValue = nullptr;
    QComboBox *comboMinLen = nullptr;
    QToolButton *refButton = nullptr, *refFont = nullptr, *refValue = nullptr;
    QRadioButton *refFixLength = nullptr, *refFixValue = nullptr;
    TFrameWidth *frameWidthRef = nullptr;
    QTimer *timerShift = nullptr, *timerHideHint = nullptr, *timerContrast = nullptr;
};

}  // namespace viewer
