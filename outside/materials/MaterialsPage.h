#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class MaterialSet;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pagekit {
class ValueField;
}

// The Materials page: the list of materials (New, Rename, Copy, Delete take the
// name typed in "EditName") and the properties of the selected one, applied with
// "ButtonApply". A property typed and not applied is stored when its field is
// left, when another material is chosen and before a save (StorePending), and
// counts as a change until then (HasPending). Refusals are shown in
// "LabelMessage" and handed to the message callback (the host's stop box).
class TFormMaterials : public QWidget {
  public:
    using MessageFn = std::function<void(const std::u16string &)>;

    TFormMaterials(MaterialSet &set, MessageFn message, QWidget *parent = nullptr);
    ~TFormMaterials() override;
    // The set changed outside the page (load, clear).
    void Reload();
    // The selected material's name ("" for none); selecting a name the set lacks
    // leaves the selection as it is.
    std::u16string SelectedName() const;
    void SelectName(const std::u16string &name);
    // Re-reads the user functions offered in the value fields.
    void RefreshFunctions();
    // Whether the properties shown hold edits that are not stored.
    bool HasPending() const { return edited; }
    // Stores them; a value the material cannot take is refused (one box) and
    // its field shows the stored value again.
    void StorePending();

  private:
    void FillList();
    void ShowSelected();
    void Refuse(const std::u16string &text);
    void OnNew();
    void OnRename();
    void OnCopy();
    void OnDelete();
    void OnApply();
    // The property values typed for the material at row, with the fields whose
    // text is no value; false when the fields hold nothing new.
    bool ComposeValues(int row, std::vector<std::pair<std::string, std::u16string>> &values,
                       std::vector<int> &refused) const;
    void UpdateControls();
    int Selected() const;

    MaterialSet &set;
    MessageFn message;
    QListWidget *list;
    QLineEdit *nameEdit;
    QPushButton *newButton, *renameButton, *copyButton, *deleteButton, *applyButton;
    pagekit::ValueField *fields[5];
    QCheckBox *opaque;
    QLabel *messageLabel;
    // The material whose properties the fields show, and whether the user
    // edited them since.
    int shownRow = -1;
    bool edited = false;
    bool storing = false;
};
