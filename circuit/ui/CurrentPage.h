#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class ElectricModule;
class QCheckBox;
class QCustomPlot;
class QCPGraph;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDiceHighlights;
class TRadioGroup;

// The "Current" page: the die blocks, the waveform editor of the selected ones
// (reached by name through the module's control registry), the dice map with the
// selection outlined, and a preview chart of the waveform.
class TCurrentPage : public QWidget {
  public:
    explicit TCurrentPage(ElectricModule &module, QWidget *parent = nullptr);

    // The page's values into the settings text ("c=..;a=..;...;abs=N;"), or a
    // settings text onto the page (counting suspended; a missing key shows its
    // default).
    std::u16string PageSettings();
    void ShowSettings(const std::u16string &settings);
    // The list from the blocks; the one at the 1-based position (else the first)
    // becomes selected and shown.
    void FillDieList(int position = 1);
    // The list from the blocks with nothing selected (after a load or a clear).
    void ShowBlocks();
    // Highlights the selected blocks on the map; the 1-based last selected entry.
    int MarkSelectedDice();
    void SelectDie(int position);
    void EnableCurrentEditor(bool on);
    void DrawCurrentPreview();
    // The selected block takes the page's values, the chart time its edit (before a save).
    void StorePage();
    int SelectedBlock() const { return selectedBlock; }
    // The "Time, ms:" edit from the module's chart time.
    void ShowChartTime();
    // Lets the application's messages run while a long preview is drawn (every
    // 100 points; not while a list click is handled); tests replace it.
    std::function<void()> processEvents;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    QWidget *MakeBlocksGroup();
    QWidget *MakeParametersGroup();
    QWidget *MakeChart();
    void ListBoxBlocksClick();
    void BitBtnMultyClick();
    void AChangeCurrent();
    void RadioGroup1Click();
    void PlaceLabels();
    // The selected block still names one of the blocks (the Link button may
    // have read a shorter list meanwhile).
    bool HasSelectedBlock() const;
    // Every edit on show holds a number, and a direct current is not negative;
    // else the first edit that fails is named in a box and false returned.
    bool ShownValuesHold();
    void RefuseValue(const QString &field);

    ElectricModule &module;
    // The form that rests while the preview is drawn (this page without one).
    QPointer<QWidget> form;
    int selectedBlock = 0;
    bool drawing = false;
    bool clicking = false;
    bool sameSettings = true;

    QListWidget *list = nullptr;
    QWidget *multyPanel = nullptr;
    QPushButton *multyButton = nullptr;
    QLabel *warning = nullptr;
    TRadioGroup *typeGroup = nullptr;
    QLineEdit *edits[5] = {};
    QLabel *labels[5] = {};
    QCheckBox *rectifier = nullptr;
    TDiceHighlights *diceMap = nullptr;
    QCustomPlot *chart = nullptr;
    QCPGraph *seriesZero = nullptr;
    QCPGraph *seriesCurrent = nullptr;
    QLineEdit *timeEdit = nullptr;
    QPushButton *applyButton = nullptr;
};
