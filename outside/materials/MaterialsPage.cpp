/*
 * Shows a MaterialSet as a list with property fields for the selected material, and writes edits
 * back to it. Typing only sets edited; StorePending runs when a field is left or the current row
 * changes, has ComposeValues turn the fields into key and value pairs, and passes them to the set.
 * shownRow holds the row the fields belong to, since the list's current row may already have moved
 * on. FillList rebuilds the list with its signals blocked, so its callers select a row or call
 * ShowSelected themselves when the fields must follow.
 */
#include "outside/materials/MaterialsPage.h"

#include "outside/materials/MaterialSet.h"
#include "foundation/LeavingField.h"
#include "outside/pagekit/FieldEdits.h"
#include "outside/pagekit/NameRule.h"
#include "outside/pagekit/ValueField.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

struct FieldSpec {
    const char *key;
    const char *caption;
};
// The order here ties each key to the field with the same index, and the loops over k rely on
// there being five entries.
const FieldSpec Fields[5] = {{"COND", "Thermal conductivity, W/m/K"},
                             {"RHO", "Density, kg/m³"},
                             {"CP", "Specific heat, J/kg/K"},
                             {"RERFINDEX", "Refractive index"},
                             {"ABSORINDEX", "Absorption coefficient, 1/cm"}};

// Group number of "Materials" (x, y, T) among the hub's user-function groups.
constexpr int MaterialsGroup = 1;

}  // namespace

TFormMaterials::TFormMaterials(MaterialSet &set, MessageFn message, QWidget *parent)
    : QWidget(parent), set(set), message(std::move(message)) {
    setObjectName("TFormMaterials");
    list = new QListWidget(this);
    list->setObjectName("ListMaterials");
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName("EditName");
    nameEdit->setPlaceholderText(tr("Name"));
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    newButton = button("ButtonNew", tr("New"));
    renameButton = button("ButtonRename", tr("Rename"));
    copyButton = button("ButtonCopy", tr("Copy"));
    deleteButton = button("ButtonDelete", tr("Delete"));
    applyButton = button("ButtonApply", tr("Apply"));

    auto *listBox = new QGroupBox(tr("Materials"), this);
    auto *listLayout = new QGridLayout(listBox);
    listLayout->addWidget(list, 0, 0, 1, 4);
    listLayout->addWidget(nameEdit, 1, 0, 1, 4);
    listLayout->addWidget(newButton, 2, 0);
    listLayout->addWidget(renameButton, 2, 1);
    listLayout->addWidget(copyButton, 2, 2);
    listLayout->addWidget(deleteButton, 2, 3);

    auto *propertyBox = new QGroupBox(tr("Properties"), this);
    auto *form = new QFormLayout(propertyBox);
    for (int k = 0; k < 5; ++k) {
        fields[k] = new pagekit::ValueField(Fields[k].key, propertyBox);
        form->addRow(QString("%1 (%2)").arg(tr(Fields[k].caption), Fields[k].key), fields[k]);
    }
    opaque = new QCheckBox(tr("Opaque"), propertyBox);
    opaque->setObjectName("OPAQUE");
    form->addRow(QString(), opaque);
    form->addRow(QString(), applyButton);

    messageLabel = new QLabel(this);
    messageLabel->setObjectName("LabelMessage");
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet("color: #b00000;");

    auto *columns = new QHBoxLayout;
    columns->addWidget(listBox, 2);
    columns->addWidget(propertyBox, 3);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(columns, 1);
    outer->addWidget(messageLabel);

    // The edits belong to the material shown so far.
    connect(list, &QListWidget::currentRowChanged, this, [this] {
        // The list already reports the new row here, while shownRow still names the old one.
        // Storing has to come first, because ShowSelected moves shownRow, refills the fields and
        // clears edited.
        StorePending();
        ShowSelected();
    });
    for (pagekit::ValueField *field : fields) {
        pagekit::OnUserEdit(field, [this] { edited = true; });
        OnLeavingField(field, [this] { StorePending(); });
    }
    // The box only marks the page as edited; its state is stored with the next StorePending or
    // Apply, not when the box is left.
    pagekit::OnUserEdit(opaque, [this] { edited = true; });
    connect(newButton, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(renameButton, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(copyButton, &QPushButton::clicked, this, [this] { OnCopy(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(applyButton, &QPushButton::clicked, this, [this] { OnApply(); });
    RefreshFunctions();
    Reload();
}

TFormMaterials::~TFormMaterials() {
    // A field that goes with the focus reports leaving: not to a page half gone.
    storing = true;
    // The fields are deleted while the page's members still exist. Left to the QWidget base, they
    // would go only after those members were destroyed, and their leave handlers use the members.
    // A deleted child takes itself off its parent, so it is not deleted twice.
    for (pagekit::ValueField *&field : fields) {
        delete field;
        field = nullptr;
    }
}

int TFormMaterials::Selected() const { return list->currentRow(); }

std::u16string TFormMaterials::SelectedName() const {
    const int row = Selected();
    // The set can be shorter than the list for a moment, as between clearing the set and Reload,
    // so the row is checked against the set too.
    return row >= 0 && row < set.Count() ? set.Name(row) : std::u16string();
}

void TFormMaterials::SelectName(const std::u16string &name) {
    const int row = name.empty() ? -1 : set.IndexOf(name);
    // An empty or unknown name, or the row already selected, leaves the page as it is.
    if (row < 0 || row == Selected())
        return;
    list->setCurrentRow(row);
    ShowSelected();
}

void TFormMaterials::Reload() {
    // What the fields held belongs to the set before.
    edited = false;
    shownRow = -1;
    FillList();
    list->setCurrentRow(set.Count() > 0 ? 0 : -1);
    // Needed besides the row change: FillList may already have made row 0 current with signals
    // blocked, and then setCurrentRow(0) reports nothing and the fields would keep the old values.
    ShowSelected();
}

void TFormMaterials::RefreshFunctions() {
    const QStringList names = pagekit::FunctionNames(MaterialsGroup);
    for (pagekit::ValueField *field : fields)
        field->SetFunctions(names);
}

void TFormMaterials::FillList() {
    // Read before clear, which takes the current row away.
    const int row = list->currentRow();
    // Without the blocker, clearing and reselecting would run StorePending and ShowSelected
    // against a half-filled list.
    const QSignalBlocker blocker(list);
    list->clear();
    for (int i = 0; i < set.Count(); ++i) {
        const std::u16string name = set.Name(i);
        auto *item = new QListWidgetItem(QString::fromStdU16String(name), list);
        // Names read from a file that break the name rule are kept but marked.
        if (!pagekit::IsValidName(name)) {
            // The mark is only in the item's text. Names are read from the set by row, so it does
            // not get into a material.
            item->setText(item->text() + tr("  (invalid name)"));
            item->setForeground(QColor(176, 0, 0));
            item->setToolTip(QString::fromStdU16String(pagekit::NameRefusal));
        }
    }
    // The row stays where it was if it can: after deleting the last of three, min(2, 1) selects
    // row 1. An empty set gives -1, which means no selection.
    list->setCurrentRow(std::min(row, set.Count() - 1));
}

void TFormMaterials::ShowSelected() {
    const int i = Selected();
    shownRow = i;
    edited = false;
    for (int k = 0; k < 5; ++k) {
        std::u16string value;
        // Without a selection value stays empty, which blanks the field.
        if (i >= 0)
            set.Get(i, Fields[k].key, value);
        fields[k]->SetValue(value);
    }
    std::u16string opaqueValue;
    // The same reading as in OpticalRefusal: a missing key or "N" means not opaque, and other
    // values mean opaque.
    opaque->setChecked(i >= 0 && set.Get(i, "OPAQUE", opaqueValue) && opaqueValue != u"N");
    // Without a selection the name field keeps its text, so it can still be used for New.
    if (i >= 0)
        nameEdit->setText(QString::fromStdU16String(set.Name(i)));
    UpdateControls();
}

void TFormMaterials::UpdateControls() {
    const bool any = Selected() >= 0;
    renameButton->setEnabled(any);
    copyButton->setEnabled(any);
    deleteButton->setEnabled(any);
    applyButton->setEnabled(any);
    for (pagekit::ValueField *field : fields)
        field->setEnabled(any);
    opaque->setEnabled(any);
}

void TFormMaterials::Refuse(const std::u16string &text) {
    // The label keeps the text after the message box is closed, until a later action succeeds and
    // clears it.
    messageLabel->setText(QString::fromStdU16String(text));
    if (message)
        message(text);
}

void TFormMaterials::OnNew() {
    std::u16string error;
    if (!set.Add(nameEdit->text().toStdU16String(), error))
        return Refuse(error);
    messageLabel->clear();
    FillList();
    // The row change runs the handler, which stores typing for the material shown before and then
    // shows the new one. This works after the Add because appending does not move the old row.
    list->setCurrentRow(set.Count() - 1);
}

void TFormMaterials::OnRename() {
    std::u16string error;
    if (!set.Rename(Selected(), nameEdit->text().toStdU16String(), error))
        return Refuse(error);
    messageLabel->clear();
    // The row stays the same and no signal is sent, so values typed and not yet stored remain in
    // the fields as pending.
    FillList();
}

void TFormMaterials::OnCopy() {
    // The copy takes what the fields show.
    StorePending();
    std::u16string error;
    const int i = Selected();
    if (!set.Copy(i, nameEdit->text().toStdU16String(), error))
        return Refuse(error);
    messageLabel->clear();
    FillList();
    // FillList leaves the source selected; moving to the copy behind it runs the handler that
    // fills the fields.
    list->setCurrentRow(i + 1);
}

void TFormMaterials::OnDelete() {
    if (!set.Remove(Selected()))
        return;
    // Typing for the deleted material has to be dropped. After the removal its row number means
    // the next material, and a later StorePending would write the values there.
    edited = false;
    shownRow = -1;
    messageLabel->clear();
    FillList();
    ShowSelected();
}

namespace {

std::u16string InvalidValueText(const char *key) {
    return u"Invalid value of " + QString(key).toStdU16String() + u": a number or #function expected.";
}

}  // namespace

bool TFormMaterials::ComposeValues(int row, std::vector<std::pair<std::string, std::u16string>> &values,
                                   std::vector<int> &refused) const {
    for (int k = 0; k < 5; ++k) {
        std::u16string value;
        // A value left as it was stays as stored ("," included): only edits count.
        if (set.Get(row, Fields[k].key, value) && value == fields[k]->Value())
            continue;
        // Refused fields are collected and the loop goes on, so StorePending can reset each of
        // them while the good values are still stored. On success value holds the text to store.
        if (pagekit::ParseNumberOrFunction(fields[k]->Value(), value))
            values.emplace_back(Fields[k].key, value);
        else
            refused.push_back(k);
    }
    // A key the line lacks is only added when checked: absence also means not opaque.
    std::u16string opaqueValue;
    const bool hasOpaque = set.Get(row, "OPAQUE", opaqueValue);
    // A stored value other than "N" is kept while the box stays checked, so "T" is not rewritten
    // to "Y". Unchecking writes "N", and an unchecked box adds nothing to a line without the key.
    if (opaque->isChecked() || hasOpaque)
        values.emplace_back("OPAQUE", opaque->isChecked() ? (hasOpaque && opaqueValue != u"N" ? opaqueValue : u"Y") : u"N");
    return !values.empty() || !refused.empty();
}

void TFormMaterials::OnApply() {
    std::vector<std::pair<std::string, std::u16string>> values;
    std::vector<int> refused;
    ComposeValues(Selected(), values, refused);
    // One bad field stops the whole Apply and leaves the typed text in place to be corrected,
    // whereas StorePending stores the good fields and resets the bad ones.
    if (!refused.empty())
        return Refuse(InvalidValueText(Fields[refused.front()].key));
    std::u16string error;
    if (!set.SetValues(Selected(), values, error))
        return Refuse(error);
    messageLabel->clear();
    // Reads the values back from the set, so the fields show them as stored, and clears edited.
    ShowSelected();
}

void TFormMaterials::StorePending() {
    // storing is set while a store runs and during destruction, so a leave report set off by
    // either does not start another store.
    if (storing || !edited)
        return;
    const int row = shownRow;
    // Cleared before anything else, so a call that comes while Refuse shows its message finds
    // nothing to store.
    edited = false;
    // Without a valid row there is no material to take the typing, and it is dropped.
    if (row < 0 || row >= set.Count())
        return;
    storing = true;
    std::vector<std::pair<std::string, std::u16string>> values;
    std::vector<int> refused;
    // With COND typed as 35 and RHO as abc, COND is passed on to the set and RHO goes back to its
    // stored value with a message.
    ComposeValues(row, values, refused);
    std::u16string refusal;
    // A field that holds no value shows its stored one again, as the box says.
    for (int k : refused) {
        refusal += (refusal.empty() ? u"" : u"\n") + InvalidValueText(Fields[k].key);
        std::u16string stored;
        set.Get(row, Fields[k].key, stored);
        fields[k]->SetValue(stored);
    }
    std::u16string error;
    if (!set.SetValues(row, values, error)) {
        // The material refused the values together: the fields show what it keeps.
        refusal += (refusal.empty() ? u"" : u"\n") + error;
        // SetValues takes all the pairs or none, so all fields are reset, including those whose
        // own value was fine.
        for (int k = 0; k < 5; ++k) {
            std::u16string stored;
            set.Get(row, Fields[k].key, stored);
            fields[k]->SetValue(stored);
        }
        std::u16string opaqueValue;
        opaque->setChecked(set.Get(row, "OPAQUE", opaqueValue) && opaqueValue != u"N");
    }
    storing = false;
    // Reported only now, when the fields match the set again and storing is off; a store without a
    // refusal removes an older message.
    if (!refusal.empty())
        Refuse(refusal);
    else
        messageLabel->clear();
}
