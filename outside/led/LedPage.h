#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class LedSet;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class TIvTable;
class Wstring;

namespace pagekit {
class ValueField;
}

// The LED Characteristics page: the list of LED types (New, Rename, Delete take
// the name typed in "EditName") and, for the selected type, its radiation
// pattern, spectrum and I-V description, each control named by its key.
// "ButtonApply" stores the edits; a value typed and not applied (an I-V cell
// still being typed in too) is stored when its field is left, when another type
// is chosen, when the page is left and before a save (StorePending), and the
// edits count as a change until then (HasPending). "ButtonCheck" checks the type from the fields
// at "Temp"/"Curr" as a run takes it (CheckLedType) and shows the operating point
// with "OK" or the run's refusal, or the builder's message, in "LabelCheck". Refusals are shown in "LabelMessage" and handed to the
// message callback (the host's stop box).
class TFormLED : public QWidget {
  public:
    using MessageFn = std::function<void(const std::u16string &)>;

    TFormLED(LedSet &set, MessageFn message, QWidget *parent = nullptr);
    ~TFormLED() override;
    // The set changed outside the page (load, clear).
    void Reload();
    // The selected type's name ("" for none); selecting a name the set lacks
    // leaves the selection as it is.
    std::u16string SelectedName() const;
    void SelectName(const std::u16string &name);
    // Re-reads the user functions offered in the value fields.
    void RefreshFunctions();
    // Whether the controls hold edits of the shown type that are not stored (a
    // table cell still being typed in included).
    bool HasPending() const;
    // Stores them, a cell being typed in first; what the type cannot take is
    // refused (one box) and only its control, or its table cell, shows the
    // stored value again.
    void StorePending();
    // One line saying what waits ("" when nothing): typing, stored without asking.
    std::u16string PendingText() const;

  private:
    struct Field {
        pagekit::ValueField *field;
        int group;
        bool functionOnly;
    };

    QWidget *BuildPatternTab();
    QWidget *BuildSpectrumTab();
    QWidget *BuildIvTab();
    pagekit::ValueField *AddField(const char *key, int group, bool functionOnly, QWidget *parent);
    QComboBox *AddChoice(const char *key, const QStringList &items, QWidget *parent);

    void FillList();
    void ShowSelected();
    void ShowTable(const TIvTable &table);
    QTableWidget *AddCurveTab(double temperatureK);
    // A cell of the I-V tables: tab, row, column (-1: the whole row).
    struct CellRef {
        int tab = -1, row = -1, column = -1;
    };
    // The type at row as the controls give it; on a refusal *refused (when given)
    // is the control at fault, and *cell the cell when it is the tables.
    bool Compose(int row, Wstring &parameters, TIvTable &table, std::u16string &error,
                 QWidget **refused = nullptr, CellRef *cell = nullptr) const;
    bool ComposeTable(TIvTable &table, std::u16string &error, CellRef *cell = nullptr) const;
    // The refused cell (or row) shows the stored point's value at its place
    // again; a row the stored curve lacks is emptied.
    void PutBackCell(const CellRef &cell);
    void Apply();
    void Store(int row, const Wstring &parameters, const TIvTable &table);
    // The control shows the value the type at row keeps.
    void ShowStored(int row, QWidget *control);
    void MarkEdited();
    // The text of a table cell being typed in goes into the cell.
    void CommitTyping();
    void Refuse(const std::u16string &text);
    void OnNew();
    void OnRename();
    void OnDelete();
    void OnCheck();
    void OnAddCurve();
    void OnChooseRayFile();
    void UpdateControls();
    int Selected() const;

    LedSet &set;
    MessageFn message;
    QListWidget *list;
    QLineEdit *nameEdit;
    QPushButton *newButton, *renameButton, *deleteButton, *applyButton, *checkButton;
    QPushButton *addCurveButton, *deleteCurveButton, *addRowButton, *deleteRowButton;
    QComboBox *ptDesc, *spDesc, *ivDesc, *lpfMode;
    QLineEdit *quiroFile, *temp, *curr, *curveT;
    QCheckBox *quiroSide;
    QStackedWidget *ivPages;
    QTabWidget *tables;
    QLabel *checkLabel, *messageLabel;
    std::vector<Field> fields;
    // The type the controls show, and whether the user edited them since.
    int shownRow = -1;
    bool edited = false;
    bool storing = false;
    bool showing = false;
};
