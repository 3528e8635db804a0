#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class OSettings;
class ONet;
class QComboBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// The properties of one element (its kind, value, direction and LED settings),
// or of the built-in supply contact or a node source on the supply page. Every
// stored change is one history state of the canvas.
class TFormElement : public QDialog {
  public:
    // Refusals are shown through warn (text, caption).
    using Warn = std::function<void(const std::u16string &, const std::u16string &)>;
    TFormElement(OSettings &canvas, const std::vector<std::u16string> &ledTypes, Warn warn,
                 QWidget *parent = nullptr);

    // Loads (store false) or stores the element page; a store that is refused
    // returns false and leaves the element as it was.
    bool ShowElement(int element, bool store);
    bool ShowSource(int index, bool store, bool isElement);
    void SetupElementPage(int element, int kind);
    void ShowSourceFields(int waveform);

  private:
    QWidget *MakeElementPage();
    QWidget *MakeSupplyPage();
    void ApplyElement(bool close);
    void ApplySupply(bool close);
    int SelectedKind() const;

    OSettings &canvas;
    ONet &net;
    const std::vector<std::u16string> &ledTypes;
    Warn warn;
    int element = -1;
    bool loading = false;
    bool typePicked = false;

    QStackedWidget *pages = nullptr;
    QWidget *elementPanel = nullptr;
    QWidget *supplyPanel = nullptr;
    QComboBox *typeCombo = nullptr;
    QLabel *valueLabel = nullptr;
    QComboBox *valueCombo = nullptr;
    QLabel *valueLabel2 = nullptr;
    QLineEdit *valueEdit = nullptr;
    QGroupBox *radioGroup = nullptr;
    QRadioButton *radio0 = nullptr;
    QRadioButton *radio1 = nullptr;
    QCheckBox *ledBox = nullptr;
    QPushButton *elementApply = nullptr;
    QComboBox *supplyCombo = nullptr;
    QLineEdit *edits[3] = {};
    QLabel *editLabels[3] = {};
    QPushButton *supplyApply = nullptr;
};
