#pragma once

#include "viewer/ui/tools/ToolForm.h"

#include <QPointer>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QToolButton;
class QGroupBox;

namespace viewer {

class ColorPicker;
class RadioGroup;
class TFrameWidth;

// "Contours": the contour levels of the active variable as a checked list
// (each level with an optional own colour), filled from a range by a step or
// a number of intervals, with the contour colour, colour mode and width.
// Every change goes at once into the variable's display record and redraws.
// At most one exists (ShowFormIzolines).
class TFormIzolines : public ToolForm {
  public:
    TFormIzolines(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);
    ~TFormIzolines() override;

    static TFormIzolines *ShowFormIzolines(ViewComplete &view, std::function<void()> redraw);
    static void CloseFormIzolines();
    static TFormIzolines *Instance();

    // Level texts of the list, in order, with their checks and colour texts.
    QStringList LevelTexts() const;
    QString ColorText(int row) const;

    void ApplyParam();
    void SortList();
    void SaveIzolinesColors();
    QString GetColorByValue(const QString &level) const;
    void PositionList(double value);
    void SetSelectedIzoline(bool redraw);
    void InspectScreen();

  protected:
    void FirstShow() override;
    void Closing() override;

  private:
    void BuildLayout();
    void FillValues();
    void AddOneValue();
    void DeleteSelected();
    void ApplyOneLineColor();
    void DisplaySelectedLineColor();
    void CopyLimit(bool maximum);
    void SwitchStepKind();
    QListWidgetItem *NewItem(const QString &level, const QString &color, bool checked);
    std::string ListText() const;

    bool loading = true;
    QString deltaText, intervalsText;

    QLineEdit *editOneValue = nullptr;
    QPushButton *addOneValue = nullptr;
    QLineEdit *editValueMin = nullptr, *editValueMax = nullptr, *editStep = nullptr;
    QRadioButton *radioDelta = nullptr, *radioIntervals = nullptr;
    QListWidget *listValues = nullptr;
    QToolButton *selAll = nullptr, *unselAll = nullptr, *deleteValue = nullptr,
                *deleteAll = nullptr, *colorsEach = nullptr;
    QWidget *panelColorOneLine = nullptr;
    ColorPicker *colorOneLine = nullptr;
    QGroupBox *groupColor = nullptr;
    ColorPicker *colorIzln = nullptr;
    TFrameWidth *widthIzln = nullptr;
    RadioGroup *colorMode = nullptr;
};

}  // namespace viewer
