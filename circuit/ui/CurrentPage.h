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
    ~TCurrentPage() override;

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
    // The selected block takes the page's values, the chart time its edit (before
    // a save); a value the field cannot take is refused and shows the stored one.
    void StorePage();
    int SelectedBlock() const { return selectedBlock; }
    // The "Time, ms:" edit from the module's chart time.
    void ShowChartTime();
    // Lets the application's messages run while a long preview is drawn (every
    // 100 points; not while a list click is handled); tests replace it.
    std::function<void()> processEvents;

  protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    QWidget *MakeBlocksGroup();
    QWidget *MakeParametersGroup();
    QWidget *MakeChart();
    void ListBoxBlocksClick();
    void BitBtnMultyClick();
    void AChangeCurrent();
    void RadioGroup1Click();
    // The edits as wide as ten digits of their font.
    void FitEditsToFont();
    // The selected block still names one of the blocks (the Link button may
    // have read a shorter list meanwhile).
    bool HasSelectedBlock() const;
    // Why the text of edit i (0..4) is no value of its field under the shown
    // waveform type; empty when it is one (or the edit is hidden).
    std::u16string Refusal(int i) const;
    // Edit i shows the selected block's value again, or its default when the
    // block's value does not hold under the shown type.
    void ShowStoredValue(int i);
    // Every shown edit that fails is refused (one box naming them) and shows the
    // stored value again, its typing no change; then the selected block takes
    // the page's values. False when something was refused.
    bool StoreShown();
    // The chart time from "Time, ms:", or refused with the stored one shown again.
    bool StoreChartTime();
    // A click on a waveform type: stored at once, the values it shows checked.
    void TypeClicked();
    void Refuse(const std::u16string &text);
    // The values and chart time the page shows, as the preview would draw them.
    std::u16string ShownWave();
    // Apply is offered only while the shown values differ from the drawn preview.
    void UpdateApply();

    ElectricModule &module;
    // The form that rests while the preview is drawn (this page without one).
    QPointer<QWidget> form;
    int selectedBlock = 0;
    bool drawing = false;
    bool clicking = false;
    bool sameSettings = true;
    bool closing = false;
    // Changes counted for typing in each edit (the five, then "Time, ms:") since
    // it was last stored: a refused text takes them back.
    int unstored[6] = {};
    // ShownWave() when the preview was last drawn.
    std::u16string drawnWave;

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
