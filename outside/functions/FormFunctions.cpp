/*
 * Edits a list of user functions arranged in groups, with a trial calculation. The drafts are the
 * working data: typing writes straight into them, and the list box shows those of the current
 * group through an index table. A group change rebuilds the table and the value grid, and a row
 * change refills the edit fields. Check has the backend evaluate one draft, while OK hands it the
 * whole list and closes only if it is accepted.
 */
#include "outside/functions/FormFunctions.h"

#include "platform/NumberText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace functions {

namespace {

QString Q(const std::string &text) { return QString::fromStdString(text); }

// "5;Temperature" shows as "Temperature"; a group without a caption by its text.
QString GroupCaption(const std::string &text) {
    // Cuts at the first semicolon, so "5;a;b" shows as "a;b"; for "5;" nothing follows and the
    // whole text is shown.
    const auto semicolon = text.find(';');
    const std::string caption = semicolon == std::string::npos ? text : text.substr(semicolon + 1);
    return Q(caption.empty() ? text : caption);
}

QString VariableList(const std::vector<std::string> &variables) {
    QStringList names;
    for (const std::string &v : variables)
        names << Q(v);
    return names.join(", ");
}

QPushButton *Button(QWidget *parent, const char *name, const QString &caption) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Enter in the expression field runs the check; an auto-default button would be pressed by the
    // same key.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The functions arrive by value and are edited in the dialog's own list, so Cancel simply drops
// the changes.
TFormFunctions::TFormFunctions(QWidget *parent, std::vector<FunctionEditorGroup> groups_,
                               std::vector<FunctionDraft> functions, int activeGroup,
                               FunctionEditorBackend &backend)
    : QDialog(parent), groups(std::move(groups_)), drafts(std::move(functions)), backend(backend) {
    setObjectName("FormFunctions");
    setWindowTitle(tr("User functions"));
    const int em = fontMetrics().averageCharWidth();

    comboGroups = new QComboBox(this);
    comboGroups->setObjectName("ComboGroups");
    for (const FunctionEditorGroup &g : groups)
        comboGroups->addItem(GroupCaption(g.text));
    labelVariables = new QLabel(this);
    labelVariables->setObjectName("LabelVariables");
    auto *top = new QFormLayout;
    top->addRow(tr("Group:"), comboGroups);
    top->addRow(tr("Variables:"), labelVariables);

    listFunctions = new QListWidget(this);
    listFunctions->setObjectName("ListFunctions");
    listFunctions->setMinimumWidth(em * 18);
    auto *buttonNew = Button(this, "BitBtnNew", tr("&New"));
    buttonDelete = Button(this, "BitBtnDelete", tr("&Delete"));
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(buttonNew);
    listButtons->addWidget(buttonDelete);
    auto *left = new QVBoxLayout;
    left->addWidget(listFunctions);
    left->addLayout(listButtons);

    editName = new QLineEdit(this);
    editName->setObjectName("EditName");
    editExpression = new QLineEdit(this);
    editExpression->setObjectName("EditExpression");
    editExpression->setMinimumWidth(em * 44);
    gridVariables = new QTableWidget(0, 2, this);
    gridVariables->setObjectName("GridVariables");
    gridVariables->setHorizontalHeaderLabels({tr("Variable"), tr("Value")});
    gridVariables->verticalHeader()->hide();
    gridVariables->horizontalHeader()->setStretchLastSection(true);
    gridVariables->setMinimumHeight(fontMetrics().height() * 6);
    buttonCheck = Button(this, "BitBtnCheck", tr("C&heck"));
    labelResult = new QLabel(this);
    labelResult->setObjectName("LabelResult");
    labelResult->setWordWrap(true);
    labelResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labelResult->setMinimumHeight(fontMetrics().height() * 2);
    auto *right = new QFormLayout;
    right->addRow(tr("Name:"), editName);
    right->addRow(tr("Expression:"), editExpression);
    right->addRow(tr("Values:"), gridVariables);
    right->addRow(QString(), buttonCheck);
    right->addRow(tr("Result:"), labelResult);

    auto *middle = new QHBoxLayout;
    middle->addLayout(left, 1);
    middle->addLayout(right, 2);

    auto *buttonOk = Button(this, "BitBtnOk", tr("OK"));
    auto *buttonCancel = Button(this, "BitBtnCancel", tr("Cancel"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(buttonOk);
    bottom->addWidget(buttonCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    // Connected after the combo box is filled and all the widgets exist. Adding the first group
    // already changes the current index, which would otherwise run ShowGroup too early.
    connect(comboGroups, &QComboBox::currentIndexChanged, this, [this] { ShowGroup(); });
    connect(listFunctions, &QListWidget::currentRowChanged, this, [this] { ShowFunction(); });
    // textEdited comes from typing and not from setText, so filling the fields in ShowFunction
    // does not write back to the drafts. The name is stored trimmed, the expression as typed.
    connect(editName, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (int d = SelectedDraft(); d >= 0) {
            drafts[d].name = text.trimmed().toStdString();
            listFunctions->currentItem()->setText(text.trimmed());
        }
    });
    connect(editExpression, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (int d = SelectedDraft(); d >= 0)
            drafts[d].body = text.toStdString();
    });
    connect(editExpression, &QLineEdit::returnPressed, this, [this] { Check(); });
    connect(buttonNew, &QPushButton::clicked, this, [this] { AddFunction(); });
    connect(buttonDelete, &QPushButton::clicked, this, [this] { DeleteFunction(); });
    connect(buttonCheck, &QPushButton::clicked, this, [this] { Check(); });
    connect(buttonOk, &QPushButton::clicked, this, [this] { Store(); });
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Groups are numbered from 1. A number out of range falls back to the first: with 3 groups, 5
    // becomes 1, combo index 0.
    const int active = activeGroup >= 1 && activeGroup <= static_cast<int>(groups.size()) ? activeGroup : 1;
    comboGroups->setCurrentIndex(groups.empty() ? -1 : active - 1);
    // Called explicitly because the combo box is already at index 0 after filling, and selecting
    // the first group again sends no signal.
    ShowGroup();
}

// With no group the index is -1 and the result 0, which callers test as "no group".
int TFormFunctions::CurrentGroup() const { return comboGroups->currentIndex() + 1; }

// Translates a list row to an index in the drafts. With drafts of groups 1, 2, 1 and group 1
// shown, listed is {0, 2}, so row 1 means draft 2. Returns -1 when no row is selected.
int TFormFunctions::SelectedDraft() const {
    const int row = listFunctions->currentRow();
    return row >= 0 && row < static_cast<int>(listed.size()) ? listed[row] : -1;
}

void TFormFunctions::ShowGroup() {
    const int group = CurrentGroup();
    const std::vector<std::string> variables =
        group >= 1 ? groups[group - 1].variables : std::vector<std::string>();
    labelVariables->setText(VariableList(variables));
    gridVariables->setRowCount(static_cast<int>(variables.size()));
    for (int i = 0; i < static_cast<int>(variables.size()); ++i) {
        auto *name = new QTableWidgetItem(Q(variables[i]));
        // Leaving out the editable flag keeps the variable names fixed; the value column stays
        // editable.
        name->setFlags(Qt::ItemIsEnabled);
        gridVariables->setItem(i, 0, name);
        // Trial values start again at 0 whenever the group is shown, also after a deletion.
        gridVariables->setItem(i, 1, new QTableWidgetItem("0"));
    }
    listed.clear();
    // Clearing and refilling would send row changes while the table and the list disagree. The
    // signals stay blocked to the end of the method, which is why ShowFunction is called by hand
    // below.
    const QSignalBlocker blocker(listFunctions);
    listFunctions->clear();
    for (int d = 0; d < static_cast<int>(drafts.size()); ++d) {
        if (drafts[d].group != group)
            continue;
        listed.push_back(d);
        listFunctions->addItem(Q(drafts[d].name));
    }
    listFunctions->setCurrentRow(listed.empty() ? -1 : 0);
    labelResult->clear();
    ShowFunction();
}

// Without a selection the fields are emptied and then disabled, so no typing can arrive without a
// draft to take it.
void TFormFunctions::ShowFunction() {
    const int d = SelectedDraft();
    editName->setText(d >= 0 ? Q(drafts[d].name) : QString());
    editExpression->setText(d >= 0 ? Q(drafts[d].body) : QString());
    UpdateControls();
}

void TFormFunctions::UpdateControls() {
    const bool selected = SelectedDraft() >= 0;
    editName->setEnabled(selected);
    editExpression->setEnabled(selected);
    buttonDelete->setEnabled(selected);
    buttonCheck->setEnabled(selected);
}

// Takes the first free number across the drafts of all groups: with f1 and f3 present the result
// is f2. The loop ends because the list is finite.
std::string TFormFunctions::UniqueName() const {
    for (int i = 1;; ++i) {
        const std::string name = "f" + std::to_string(i);
        if (std::none_of(drafts.begin(), drafts.end(),
                         [&name](const FunctionDraft &d) { return d.name == name; }))
            return name;
    }
}

void TFormFunctions::AddFunction() {
    const int group = CurrentGroup();
    if (group < 1)
        return;
    drafts.push_back({group, UniqueName(), std::string()});
    // Must come before the row is selected: the row change runs ShowFunction, which looks the new
    // draft up in this table.
    listed.push_back(static_cast<int>(drafts.size()) - 1);
    listFunctions->addItem(Q(drafts.back().name));
    listFunctions->setCurrentRow(listFunctions->count() - 1);
    labelResult->clear();
    // Works because selecting the row has just enabled the field; in an empty group it was
    // disabled before.
    editName->setFocus();
    editName->selectAll();
}

void TFormFunctions::DeleteFunction() {
    const int d = SelectedDraft();
    if (d < 0)
        return;
    // Moves later drafts down by one, so the index table is out of date until ShowGroup rebuilds
    // it.
    drafts.erase(drafts.begin() + d);
    // Read before the rebuild, which selects the first row.
    const int row = listFunctions->currentRow();
    ShowGroup();
    // The selection stays at the same place or moves to the new last row: after deleting row 2 of
    // three, min(2, 1) gives 1. When the list is empty, min(0, -1) gives -1, no row.
    listFunctions->setCurrentRow(std::min(row, listFunctions->count() - 1));
}

void TFormFunctions::Check() {
    const int d = SelectedDraft();
    if (d < 0)
        return;
    // Filled in grid order, which is the order of the group's variables; the backend gets the
    // values without names.
    std::vector<double> values;
    for (int i = 0; i < gridVariables->rowCount(); ++i) {
        const QString variable = gridVariables->item(i, 0)->text();
        // A cell that has no item counts as 0.
        QString text = gridVariables->item(i, 1) ? gridVariables->item(i, 1)->text().trimmed() : "0";
        // Accepts a decimal comma: "2,5" is read as 2.5.
        text.replace(',', '.');
        double value = 0;
        if (!platform::ParseDouble(text.toStdString(), value)) {
            // The first bad value ends the check, and the expression is not evaluated.
            labelResult->setText(tr("Invalid value of variable %1.").arg(variable));
            return;
        }
        values.push_back(value);
    }
    double value = 0;
    // An empty error string means success, and just then is the value shown, with up to 12
    // significant digits: one third appears as 0.333333333333.
    const std::string error = backend.Evaluate(drafts[d].group, drafts[d].body, values, value);
    labelResult->setText(error.empty() ? Q(drafts[d].name) + " = " + QString::number(value, 'g', 12)
                                       : Q(error));
}

void TFormFunctions::Store() {
    std::string error;
    // Passes the drafts of every group, not just the one shown, and does not require an earlier
    // check. If the backend refuses, the dialog stays open with its message so the user can
    // correct the entries.
    if (backend.Apply(drafts, error)) {
        accept();
        return;
    }
    labelResult->setText(Q(error));
}

}  // namespace functions
