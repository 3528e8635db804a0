#pragma once

#include "viewer/model/VvParam.h"
#include "viewer/ui/tools/ToolForm.h"

#include <QPointer>

#include <bitset>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

namespace viewer {

class RadioGroup;
class TFrameSize;
class TFrameWidth;

// "Flood options": how the active variable is painted (colours, scale, fill,
// range, legend) and the shape of the colour spectrum, plus the geometry line
// width and the marking-point size of the view. Edits a copy; nothing reaches
// the view before OK or Apply. At most one exists (ShowFormParams).
class TFormParams : public ToolForm {
  public:
    TFormParams(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);
    ~TFormParams() override;

    static TFormParams *ShowFormParams(ViewComplete &view, std::function<void()> redraw);
    static void CloseFormParams();
    static TFormParams *Instance();

    // Follows the view's geometry width and legend cursor without marking a change.
    void RefreshParam();
    // Validates and applies; false (with a box) on bad input.
    bool ApplyParam();
    // The blink timer's step (every 100 ms).
    void TimerApplyTimer();

    // Spectrum marks of the window (1-based) and their rows on the spectrum box.
    double Mark(int k) const { return marks[k - 1]; }
    int MarkRow(int k) const { return rows[k - 1]; }
    bool MarkSelected(int k) const { return selected[std::size_t(k)]; }
    bool Changed() const { return changed; }

  protected:
    void FirstShow() override;

  private:
    class SpectrumBox;
    friend class SpectrumBox;

    void BuildLayout();
    void AnyChanges();
    void InspectScreen();
    void CopyLimit(bool maximum);
    void ComputeRows();
    void DrawSpectr(QPainter &painter, bool full);
    void SpectrumPress(QPoint at, bool shift);
    void SpectrumMove(QPoint at, bool leftDown);
    int SpectrumTop() const;
    int SpectrumBottom() const;
    void ChooseLegendFont();

    bool variableShown = false;
    // The variable whose settings the window shows; no other one takes them.
    int shownVariable = -1;
    bool loaded = false;
    bool changed = false;
    bool dragged = false;
    int blink = 0;
    double marks[ViewParam::MarkCount] = {};
    int rows[ViewParam::MarkCount] = {};
    std::bitset<ViewParam::MarkCount + 1> selected;
    std::string legendFont;

    QGroupBox *groupBoxParam = nullptr;
    RadioGroup *colorKind = nullptr;
    RadioGroup *scaleKind = nullptr;
    QRadioButton *fillSmooth = nullptr, *fillByStep = nullptr;
    QLabel *labelMainStep = nullptr;
    QLineEdit *editMainStep = nullptr;
    QCheckBox *revSpectr = nullptr;
    QRadioButton *rangesAllFrames = nullptr, *rangesSepMinMax = nullptr, *rangeManual = nullptr;
    QLineEdit *editValueMin = nullptr, *editValueMax = nullptr;
    QLabel *labelMin = nullptr, *labelMax = nullptr;
    QToolButton *copyMin = nullptr, *copyMax = nullptr;
    RadioGroup *keepRanges = nullptr;
    QLineEdit *editNPartsLegend = nullptr;
    QLabel *labelIntervals = nullptr, *labelDigits = nullptr;
    QComboBox *comboNDigits = nullptr;
    QToolButton *legendFontButton = nullptr;
    QCheckBox *legendArrow = nullptr;
    TFrameWidth *geomWidth = nullptr;
    TFrameSize *markPointsSize = nullptr;
    QToolButton *spectrButton = nullptr;
    QGroupBox *groupBoxSpectr = nullptr;
    SpectrumBox *paintBoxSpectr = nullptr;
    QFrame *bevelApply = nullptr;
    QPushButton *applyButton = nullptr, *okButton = nullptr;
    QTimer *timerApply = nullptr;
};

}  // namespace viewer
