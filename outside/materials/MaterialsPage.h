#pragma once

#include <QWidget>

#include <functional>
#include <string>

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
// "ButtonApply". Refusals are shown in "LabelMessage" and handed to the message
// callback (the host's stop box).
class TFormMaterials : public QWidget {
  public:
    using MessageFn = std::function<void(const std::u16string &)>;

    TFormMaterials(MaterialSet &set, MessageFn message, QWidget *parent = nullptr);
    // The set changed outside the page (load, clear).
    void Reload();
    // The selected material's name ("" for none); selecting a name the set lacks
    // leaves the selection as it is.
    std::u16string SelectedName() const;
    void SelectName(const std::u16string &name);
    // Re-reads the user functions offered in the value fields.
    void RefreshFunctions();

  private:
    void FillList();
    void ShowSelected();
    void Refuse(const std::u16string &text);
    void OnNew();
    void OnRename();
    void OnCopy();
    void OnDelete();
    void OnApply();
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
};
