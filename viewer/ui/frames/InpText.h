#pragma once

#include "viewer/model/VvText.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace viewer {

class ViewComplete;
class TFrameMove;
class TFrameWidth;

// Adds (count 1 of a new label) or changes the label in the view's text
// layer; redraw tells whether the view should be redrawn now.
using TextApplyStep = std::function<void(int applyCount, bool redraw, const TextParamType &)>;

// Dialog flags: the label has a pointer line; the value page is offered.
enum : int { TextInputLeader = 1, TextInputValuePage = 2 };

// Empties the text record kept between uses (the main window runs it at start).
void InitTextInput();
// The record the window edits, kept between uses.
TextParamType &TextInputParams();

// The window "Text" in which the user writes or edits a label of the main
// view: a pure text, or a variable's value with a text before and after it in
// a format; font, size, auto scaling, line width, the variable it is shown
// for and, for leader labels, moving the text, its middle or its end point.
// Every apply calls the step at once; OK applies and closes.
//
// The main window: calls InitTextInput at start and ShowTextInput from its
// text tools with its apply step; redrawView redraws the view.
class TFormInputText : public QDialog {
  public:
    TFormInputText(QWidget *owner, ViewComplete &view, int flags, const TextParamType &params,
                   TextApplyStep applyStep);

    // Applies the edits; false with "No text entered." for an empty text.
    bool ApplyEdit(bool redraw, std::string &error);
    void InspectScreen();
    bool NewLabel() const { return newLabel; }
    int ApplyCount() const { return applyCount; }
    // The sample text shown for format item i, "Undefined" without samples.
    QString SampleText(int i) const;

    std::function<void()> redrawView;

  protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int code) override;

  private:
    void BuildControls();
    void FillValues();
    void MakeValuesByFormat();
    void ApplyAtOnce();
    void ShowMore(bool shown);
    void ArrowMove(int dx, int dy);
    bool CanClose();

    ViewComplete &view;
    int flags;
    TextApplyStep applyStep;
    bool newLabel;
    int applyCount = 0;
    bool suspended = false;
    bool shownOnce = false;
    std::vector<QString> samples;
    bool samplesValid = false;

    QTabWidget *pageControlText = nullptr;
    QLineEdit *editPureText = nullptr;
    QLineEdit *editTextBefore = nullptr;
    QComboBox *comboBoxVarName = nullptr;
    QComboBox *comboBoxFormat = nullptr;
    QLineEdit *editTextAfter = nullptr;
    QCheckBox *checkBoxVisibleFor = nullptr;
    QToolButton *speedButtonMore = nullptr;
    QWidget *panelRight = nullptr;
    QRadioButton *autoScaleOn = nullptr;
    QGroupBox *groupWidth = nullptr;
    TFrameWidth *frameWidth = nullptr;
    QGroupBox *groupMove = nullptr;
    TFrameMove *frameMove = nullptr;
    QRadioButton *moveButtons[3] = {};
};

// Creates the window and shows it modally.
void ShowTextInput(QWidget *owner, ViewComplete &view, int flags, const TextParamType &params,
                   TextApplyStep applyStep, std::function<void()> redrawView);

}  // namespace viewer
