/*
 * Lets the user define, change and delete calculated variables over a loaded result, and repairs
 * the variables that depend on a changed one. The list holds the variables after the ones read
 * from file, so a row and a variable number differ by a fixed offset. Adding, editing and deleting
 * follow one path: the controls are locked, the view does the count under a busy cursor, the list
 * is refilled, AfterChange makes a variable active and redraws, and the controls are unlocked.
 * Errors come back from the view as text, empty meaning success. A small modal dialog with the
 * help text closes the file.
 */
#include "viewer/ui/tools/VarsList.h"

#include "foundation/CentWnd.h"
#include "foundation/FDialogs.h"
#include "viewer/model/DebugProc.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace viewer {

namespace {

// The pointer turns null by itself when the window is destroyed, so the static functions never
// meet a dangling window.
QPointer<TFormVarsList> instance;

const QString Caption = "Variables";

// The tail of a refusal message, with the verb and noun matching the count: 1 gives "there is 1
// dependence.", 3 gives "there are 3 dependencies."
QString DependenceText(int count) {
    return count == 1 ? QString("there is 1 dependence.")
                      : "there are " + QString::number(count) + " dependencies.";
}

// Turns text such as "7, 9,,12" into 7, 9, 12: empty parts are skipped and blanks trimmed. A part
// that is not a number becomes 0, so the input must be a plain list of variable numbers.
std::vector<int> NumberList(const std::string &commaList) {
    std::vector<int> numbers;
    for (const QString &part : QString::fromStdString(commaList).split(',', Qt::SkipEmptyParts))
        numbers.push_back(part.trimmed().toInt());
    return numbers;
}

// The busy cursor for the length of a count.
class BusyCursor {
  public:
    // Qt stacks override cursors, so each set needs one restore. Tying the pair to a scope keeps
    // them balanced on every way out, continue included.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

// Builds the controls and wires them. The list stays empty here; FirstShow fills it and sets which
// buttons are usable.
TFormVarsList::TFormVarsList(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolForm(view, std::move(redraw), "VariablesList", parent) {
    instance = this;
    setObjectName("FormVarsList");
    setWindowTitle(Caption);
    setMinimumSize(485, 140);
    listVariables = new QListWidget(this);
    listVariables->setObjectName("ListBoxVariables");
    QFont bold = listVariables->font();
    bold.setBold(true);
    listVariables->setFont(bold);
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    newButton = button("BitBtnNew", "New");
    editButton = button("BitBtnEdit", "Edit");
    deleteButton = button("BitBtnDelete", "Delete");
    helpButton = button("BitBtnHelp", "Help");
    closeButton = button("BitBtnClose", "Close");
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {newButton, editButton, deleteButton, helpButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(listVariables, 1);
    layout->addLayout(buttons);
    resize(520, 220);

    connect(newButton, &QPushButton::clicked, this, &TFormVarsList::NewVariable);
    connect(editButton, &QPushButton::clicked, this, &TFormVarsList::EditVariable);
    // A double click runs the same path as the Edit button; the click has already made the item
    // current, and EditVariable works on the current row.
    connect(listVariables, &QListWidget::itemDoubleClicked, this, &TFormVarsList::EditVariable);
    connect(deleteButton, &QPushButton::clicked, this, &TFormVarsList::DeleteVariable);
    connect(helpButton, &QPushButton::clicked, this, [this] {
        TFormShHelp help(this);
        help.exec();
    });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

// While a window exists both arguments are ignored and that window is returned as it is. Only a
// new one takes the view and the redraw callback.
TFormVarsList *TFormVarsList::ShowFormVarsList(ViewComplete &view, std::function<void()> redraw) {
    if (!instance) {
        instance = new TFormVarsList(view, std::move(redraw));
        instance->show();
    }
    return instance;
}

void TFormVarsList::CloseFormVarsList() {
    if (instance)
        instance->close();
}

TFormVarsList *TFormVarsList::Instance() { return instance; }

// The order matters: InspectScreen looks at the length of the list to decide on Edit and Delete,
// so the list must be filled first.
void TFormVarsList::FirstShow() {
    FillVarsList(0);
    InspectScreen(1);
}

// Variables are numbered from 1 with the file's own first. With 5 file variables, row 0 is
// variable 6 and row 2 is variable 8.
int TFormVarsList::VariableNumber(int row) const { return view.fileVariables + row + 1; }

// Rebuilds the list from the view and selects the k-th entry, counted from 1. A k of 0 or less
// selects the first, and one past the end the last: with 3 entries, k = 5 gives row 2. An empty
// list keeps no current row, which EditVariable and DeleteVariable test for.
void TFormVarsList::FillVarsList(int k) {
    listVariables->clear();
    for (int n = view.fileVariables + 1; n <= view.VariableCount(); ++n) {
        auto *item = new QListWidgetItem(QString::fromStdString(view.VariableName(n)));
        // An invalid variable (its values zeroed) is marked.
        if (!view.VariableValid(LeadingName(view.VariableName(n))))
            item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        listVariables->addItem(item);
    }
    if (listVariables->count() > 0)
        listVariables->setCurrentRow(k > 0 ? std::min(k, listVariables->count()) - 1 : 0);
}

// State 1 is idle, any other value means work is under way and locks all the controls. Edit and
// Delete also need an entry to act on, so this must follow FillVarsList whenever the list may have
// changed.
void TFormVarsList::InspectScreen(int state) {
    const bool idle = state == 1;
    const bool any = listVariables->count() > 0;
    for (QWidget *control : std::initializer_list<QWidget *>{newButton, helpButton, closeButton,
                                                             listVariables})
        control->setEnabled(idle);
    editButton->setEnabled(idle && any);
    deleteButton->setEnabled(idle && any);
}

// Common end of every change: makes the variable of this number active, through the owner's
// callback if there is one, then brings the scale up to date before the redraw uses it.
void TFormVarsList::AfterChange(int number) {
    if (variablesChanged)
        variablesChanged(number);
    else
        view.SetActiveVariable(number);
    view.RefreshActiveScale();
    RedrawView();
}

void TFormVarsList::NewVariable() {
    InspectScreen(2);
    // The limit counts file variables as well as the user's, and is tested before the user types
    // anything.
    if (view.VariableCount() >= ViewComplete::MaxValueColumns) {
        ErrorBox(this, "Too many variables.", Caption);
        InspectScreen(1);
        return;
    }
    // Kept outside the loop so that a refused definition is offered again for correction instead
    // of being lost.
    QString text;
    for (;;) {
        bool ok = false;
        InputText(this, "Variable", "Expression", ok, text);
        if (!ok)
            break;
        const std::string definition = text.toStdString();
        if (view.IsNameUsed(definition)) {
            ErrorBox(this, "Name " + QString::fromStdString(LeadingName(definition)) + " already used.",
                     Caption);
            continue;
        }
        std::string error;
        // The count of fatal boxes is noted before the work; if it has grown afterwards, the user
        // has already seen the failure and a second box is left out.
        const int boxes = FatalBoxesShown();
        {
            // The inner block ends the busy cursor before an error box can open.
            BusyCursor busy;
            error = view.AddUserVariable(definition);
        }
        if (!error.empty()) {
            // The work folder's own box has told it already.
            if (FatalBoxesShown() == boxes)
                ErrorBox(this, QString::fromStdString(error), Caption);
            continue;
        }
        // The new variable is the last one, so the length of the user part is also its place in
        // the list, counted from 1.
        FillVarsList(view.VariableCount() - view.fileVariables);
        AfterChange(view.VariableCount());
        break;
    }
    InspectScreen(1);
}

// Asks for a definition until one passes the check or the user cancels, then counts the variable
// and its dependants. After that point errors no longer return to the prompt; they are gathered
// and told in one report at the end.
void TFormVarsList::EditVariable() {
    const int row = listVariables->currentRow();
    if (row < 0)
        return;
    InspectScreen(2);
    const int v = VariableNumber(row);
    QString text = QString::fromStdString(view.VariableName(v));
    const std::string oldName = LeadingName(text.toStdString());
    QStringList recounted, zeroed;
    QString errorText;
    bool counted = false;
    while (!counted) {
        bool ok = false;
        InputText(this, "Variable", "Expression", ok, text);
        if (!ok)
            break;
        const std::string definition = text.toStdString();
        const std::string newName = LeadingName(definition);
        QString error;
        // The name tests run only for a rename. Changing "A=T-273" to "A=T-273.16" skips them,
        // while changing it to "B=T-273" needs B to be free and A to have no dependants.
        if (newName != oldName) {
            if (view.IsNameUsed(definition))
                error = "Name " + QString::fromStdString(newName) + " already used.";
            else if (const int c = view.UsageCount(oldName); c > 0)
                error = "Can not rename variable " + QString::fromStdString(oldName) + " to " +
                        QString::fromStdString(newName) + ":\n" + DependenceText(c);
        }
        const int boxes = FatalBoxesShown();
        // With false the view is asked about the definition before anything is committed here; the
        // call with true below does the count. An error at this stage leads back to the prompt.
        if (error.isEmpty())
            error = QString::fromStdString(view.EditUserVariable(false, v, definition));
        if (!error.isEmpty()) {
            if (FatalBoxesShown() == boxes)
                ErrorBox(this, error, Caption);
            continue;
        }
        counted = true;
        BusyCursor busy;
        // Names whose values failed: every variable using one of them is
        // zeroed, every other dependant recounted from its own definition.
        std::set<std::string> failed;
        const std::string ownError = view.EditUserVariable(true, v, definition);
        if (!ownError.empty()) {
            errorText = QString::fromStdString(ownError);
            failed.insert(newName);
        }
        // A variable only uses variables defined before it, so counting in
        // number order counts every input first.
        std::vector<int> dependants = NumberList(view.DependentVariables(v));
        std::sort(dependants.begin(), dependants.end());
        // Example: b uses the edited a, and c uses b. If recounting b fails, b joins the failed
        // names, so c is zeroed without being tried. If b succeeds, c is counted from b's new
        // values.
        for (int d : dependants) {
            const std::string name = LeadingName(view.VariableName(d));
            bool usesFailed = false;
            // Variable numbers start at 1 and the vector at 0, hence d - 1. Both sides are cut to
            // their leading name, so that they compare alike.
            for (const QString &used :
                 QString::fromStdString(view.variables[std::size_t(d - 1)].usedNames).split(','))
                usesFailed = usesFailed || failed.count(LeadingName(used.toStdString())) > 0;
            if (usesFailed) {
                view.ClearUserVariable(d);
                failed.insert(name);
                zeroed << QString::fromStdString(name);
                continue;
            }
            const std::string recountError = view.EditUserVariable(true, d, view.VariableName(d));
            if (recountError.empty()) {
                recounted << QString::fromStdString(name);
                continue;
            }
            failed.insert(name);
            zeroed << QString::fromStdString(name);
            if (!errorText.isEmpty())
                errorText += "\r";
            errorText += "Recounting variable " + QString::fromStdString(name) + " failed.\r" +
                         QString::fromStdString(recountError);
        }
        // The row is counted from 0 and FillVarsList from 1, so this selects the edited variable
        // again.
        FillVarsList(row + 1);
        AfterChange(v);
    }
    // Stays empty after a cancel, and after a successful edit without dependants, so no box
    // appears then.
    QString report = errorText;
    if (!recounted.isEmpty() || !zeroed.isEmpty()) {
        if (!errorText.isEmpty())
            report += "\r\r";
        report += "Information:\r";
        if (recounted.size() > 1)
            report += "variables " + recounted.join(",") + "\rhave been recounted as depended ones.";
        else if (recounted.size() == 1)
            report += "variable " + recounted[0] + " has been recounted as depended one.";
        if (!zeroed.isEmpty())
            report += QString(recounted.isEmpty() ? "" : "\r\r") +
                      "Some variables were set to zero due to computational errors.\r" +
                      zeroed.join(",");
    }
    if (!report.isEmpty()) {
        // A variable is zeroed only after some failure has put text into errorText, so the
        // information box appears only when every recount succeeded.
        if (errorText.isEmpty())
            InfoBox(this, report, Caption);
        else
            ErrorBox(this, report, Caption);
    }
    InspectScreen(1);
}

void TFormVarsList::DeleteVariable() {
    const int row = listVariables->currentRow();
    if (row < 0)
        return;
    const int v = VariableNumber(row);
    const QString name = QString::fromStdString(LeadingName(view.VariableName(v)));
    // The refusal comes before the question, so the user is never asked to confirm a deletion that
    // cannot be done.
    if (const int c = view.UsageCount(name.toStdString()); c > 0) {
        ErrorBox(this, "Can not delete variable " + name + ":\n" + DependenceText(c), Caption);
        return;
    }
    if (YesNoBox(this, "Delete variable " + name + " ?", Caption) != MrYes)
        return;
    InspectScreen(2);
    std::string error;
    const int boxes = FatalBoxesShown();
    {
        BusyCursor busy;
        error = view.DeleteUserVariable(v);
    }
    if (!error.empty() && FatalBoxesShown() == boxes)
        ErrorBox(this, QString::fromStdString(error), Caption);
    // The row counted from 0 is passed as a place counted from 1, which selects the entry above
    // the deleted one: deleting row 2 selects row 1. Deleting row 0 selects the new first entry.
    FillVarsList(row);
    // With no user variable left, variable 1 becomes active, or 0 if there are no variables at
    // all.
    AfterChange(listVariables->count() > 0 ? VariableNumber(listVariables->currentRow())
                                           : std::min(view.VariableCount(), 1));
    InspectScreen(1);
}

// A read-only text with a Close button, meant to be run modally over its owner.
TFormShHelp::TFormShHelp(QWidget *owner) : QDialog(owner) {
    setObjectName("FormShHelp");
    setWindowTitle("Help");
    auto *memo = new QPlainTextEdit(this);
    memo->setObjectName("MemoHelp");
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setPlainText(
        "The Calculator option allows the user to compute and display a new\n"
        "variable. Use the following instructions to do it:\n"
        " \n"
        "- choose the Calculator option;\n"
        " \n"
        "- press the New button and enter an assignment expression using the\n"
        "available computational data displayed on the Variable tab.\n"
        "For example:\n"
        " \n"
        "New_TC=T-273.16\n"
        "mod_V=sqrt(U^2+V^2)\n"
        " \n"
        "- the variable name is arbitrary but should not coincide with the\n"
        "names already used by the code;\n"
        "  \n"
        "- the name of the available data should be absolutely correspond to\n"
        "the name on the Variable tab except units;\n"
        " \n"
        "The new variable defined by the way described above will be added to the\n"
        "Variable tab. Introduced expressions can be edit by the user.");
    auto *close = new QPushButton("Close", this);
    close->setObjectName("BitBtnClose");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(memo, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(memo->fontMetrics().horizontalAdvance(QString(76, 'n')), 380);
    // Centred last, since the place depends on the size set just above.
    if (owner)
        CenterWindow(owner, this);
}

}  // namespace viewer
