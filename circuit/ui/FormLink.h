#pragma once

#include <QDialog>

#include <functional>

class ElectricModule;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class TPaintBoxDice;

// Which LED of the circuit drives each die: the dice on the left, the LEDs that
// may drive the selected one on the right over a map showing that die. It edits
// the module's LED linking directly and marks the linked element on the canvas
// while open. Made for one opening; it deletes itself when closed.
class TFormLink : public QDialog {
  public:
    // redraw: the canvas shows the module's changed selection.
    TFormLink(ElectricModule &module, std::function<void()> redraw, QWidget *parent = nullptr);
    ~TFormLink() override;

    void done(int result) override;
    int SelectedBlock() const { return selectedBlock; }
    // The die outlined on the map: an index into the outline's blocks, 0 none.
    int HighlightedDie() const;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void FillBlockList(int block);
    void FillLedChoices(int block);
    void RefreshView(int block);
    void BlockClicked();
    void LedChosen(int index);
    void ClearClicked();
    // The canvas leaves the link view: no selection, mode 0.
    void ResetCanvas();

    ElectricModule &module;
    std::function<void()> redraw;
    int selectedBlock = 0;
    bool filling = false;
    bool splitPlaced = false;
    bool finished = false;
    QListWidget *list = nullptr;
    QComboBox *choices = nullptr;
    QPushButton *clearButton = nullptr;
    QLabel *label = nullptr;
    QSplitter *splitter = nullptr;
    QGroupBox *rightGroup = nullptr;
    TPaintBoxDice *map = nullptr;
};
