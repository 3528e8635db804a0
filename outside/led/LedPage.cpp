/*
 * Edits a set of LED types: the selected type's parameters and I-V tables are copied into
 * controls, and Compose turns the controls back into a parameter text and a table, which Store
 * writes to the set. The flag showing mutes change signals while the page fills its own controls,
 * and edited says that the user has changed something since. shownRow is the type the controls
 * belong to; it lags behind the list's current row while the selection moves, so pending edits
 * still reach their own type. Apply stops at the first fault, whereas StorePending puts refused
 * values back and stores the rest.
 */
#include "outside/led/LedPage.h"

#include "outside/led/LedCheck.h"
#include "outside/led/LedSet.h"
#include "foundation/LeavingField.h"
#include "outside/pagekit/FieldEdits.h"
#include "outside/pagekit/NameRule.h"
#include "outside/pagekit/ValueField.h"
#include "platform/NumberText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// User-function groups as the hub numbers them (declaration order).
constexpr int WavelengthGroup = 2;   // wl, T
constexpr int DiagramGroup = 3;      // fi, g
constexpr int TemperatureGroup = 5;  // T
constexpr int CharacteristicGroup = 7;  // I, T
constexpr int SpectrumGroup = 8;     // wl, T, I

// Each entry is both the row label and the parameter key on the physical model page. A key added
// here gets its field, and ShowSelected and Compose then read and store it without further code.
const char *const PhysicalKeys[] = {"Thick", "Area", "BRad", "CAu", "EgWl", "Io", "Tau", "Rs", "NiF"};

QString Text(const std::u16string &text) { return QString::fromStdU16String(text); }

std::u16string Param(const Wstring &parameters, const char *key) {
    std::u16string value;
    parameters.GetParam(QString(key).toStdU16String().c_str(), value);
    return value;
}

// Param alone cannot tell a key stored with an empty value from a missing key. Compose needs the
// difference: a field the user cleared is stored as empty, while a blank field of a key the type
// lacks adds nothing.
bool HasParam(const Wstring &parameters, const char *key) {
    std::u16string value;
    return parameters.GetParam(QString(key).toStdU16String().c_str(), value);
}

// The points of a type's table as text, to see whether an apply changes them.
std::string TableText(const TIvTable &table) {
    std::string text;
    for (int c = 0; c < table.Count(); ++c) {
        const Ttivc &curve = table.Curve(c);
        // The temperature opens each curve, so a point moved to another curve alters the text too.
        // One curve at 300 K with the point 3 V, 20 mA, 30 mW, 0.5 gives ";T300 3,20,30,0.5". The
        // valid flags and ranges are not part of the comparison.
        text += ";T" + platform::FormatShortest(curve.T);
        for (int k = 0; k < curve.N(); ++k) {
            const auto at = static_cast<std::size_t>(k);
            text += " " + platform::FormatShortest(curve.V[at]) + "," + platform::FormatShortest(curve.I[at]) + "," +
                    platform::FormatShortest(curve.P[at]) + "," + platform::FormatShortest(curve.WPE[at]);
        }
    }
    return text;
}

}  // namespace

// The I-V table of one temperature. A cell being typed in keeps its text in
// the cell's editor until Return or a click elsewhere; a save, an Exit or a
// page switch takes it from here first.
class TIvGrid final : public QTableWidget {
  public:
    using QTableWidget::QTableWidget;
    // An editor is open on a cell and holds a text other than the cell's.
    bool CellTyped() const {
        const QLineEdit *editor = OpenEditor();
        if (!editor)
            return false;
        // A cell of a row just inserted has no item yet. It counts as empty text, so an editor
        // opened there and left blank is not taken for typing.
        const QTableWidgetItem *cell = currentItem();
        return editor->text() != (cell ? cell->text() : QString());
    }
    // The open editor's text goes into its cell and the editor closes.
    void CommitCell() {
        if (QLineEdit *editor = OpenEditor()) {
            // The commit writes the text into the item and so raises itemChanged, which marks the
            // page as edited. It has to come before closeEditor, which gives the editor up.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

  private:
    // QAbstractItemView keeps state(), commitData and closeEditor protected, hence the derived
    // class. The editor that the default delegate opens on a text cell is a QLineEdit, and
    // indexWidget returns it while the cell is being edited.
    QLineEdit *OpenEditor() const {
        return state() == EditingState ? qobject_cast<QLineEdit *>(indexWidget(currentIndex())) : nullptr;
    }
};

TFormLED::TFormLED(LedSet &set, MessageFn message, QWidget *parent)
    : QWidget(parent), set(set), message(std::move(message)) {
    setObjectName("TFormLED");
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    list = new QListWidget(this);
    list->setObjectName("ListTypes");
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName("EditName");
    nameEdit->setPlaceholderText(tr("Name"));
    newButton = button("ButtonNew", tr("New"));
    renameButton = button("ButtonRename", tr("Rename"));
    deleteButton = button("ButtonDelete", tr("Delete"));
    applyButton = button("ButtonApply", tr("Apply"));
    checkButton = button("ButtonCheck", tr("Check"));

    auto *listBox = new QGroupBox(tr("LED types"), this);
    auto *listLayout = new QGridLayout(listBox);
    listLayout->addWidget(list, 0, 0, 1, 3);
    listLayout->addWidget(nameEdit, 1, 0, 1, 3);
    listLayout->addWidget(newButton, 2, 0);
    listLayout->addWidget(renameButton, 2, 1);
    listLayout->addWidget(deleteButton, 2, 2);

    // The three Build functions create the choices and fill the vector fields, so they must run
    // before the connections below, which go through both.
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName("TabsCharacteristics");
    tabs->addTab(BuildPatternTab(), tr("Radiation pattern"));
    tabs->addTab(BuildSpectrumTab(), tr("Spectrum"));
    tabs->addTab(BuildIvTab(), tr("I-V characteristic"));

    temp = new QLineEdit(this);
    temp->setObjectName("Temp");
    curr = new QLineEdit(this);
    curr->setObjectName("Curr");
    checkLabel = new QLabel(this);
    checkLabel->setObjectName("LabelCheck");
    checkLabel->setWordWrap(true);
    auto *checkRow = new QHBoxLayout;
    checkRow->addWidget(new QLabel(tr("T, K"), this));
    checkRow->addWidget(temp);
    checkRow->addWidget(new QLabel(tr("I, mA"), this));
    checkRow->addWidget(curr);
    checkRow->addWidget(checkButton);
    checkRow->addWidget(checkLabel, 1);
    checkRow->addWidget(applyButton);

    messageLabel = new QLabel(this);
    messageLabel->setObjectName("LabelMessage");
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet("color: #b00000;");

    auto *right = new QVBoxLayout;
    right->addWidget(tabs, 1);
    right->addLayout(checkRow);
    auto *columns = new QHBoxLayout;
    columns->addWidget(listBox, 1);
    columns->addLayout(right, 3);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(columns, 1);
    outer->addWidget(messageLabel);

    // The edits belong to the type shown so far.
    connect(list, &QListWidget::currentRowChanged, this, [this] {
        // The list has already moved, so Selected() is the new row here. StorePending writes to
        // shownRow, which ShowSelected changes only afterwards; in the other order the edits would
        // be overwritten by the new type's values.
        StorePending();
        ShowSelected();
    });
    connect(newButton, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(renameButton, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(applyButton, &QPushButton::clicked, this, [this] { Apply(); });
    connect(checkButton, &QPushButton::clicked, this, [this] { OnCheck(); });
    // currentIndexChanged also fires when the page sets a choice itself. That does no harm, as
    // UpdateControls enables controls and turns the I-V page but changes no value.
    for (QComboBox *choice : {ptDesc, spDesc, ivDesc, lpfMode})
        connect(choice, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    std::vector<QWidget *> typed{temp, curr, quiroFile};
    for (const Field &f : fields)
        typed.push_back(f.field);
    // Text fields are stored as soon as they are left. The choices further down only mark the
    // page: a new PtDesc waits until a text field is left, another type is selected or Apply is
    // pressed.
    for (QWidget *field : typed) {
        pagekit::OnUserEdit(field, [this] { MarkEdited(); });
        OnLeavingField(field, [this] { StorePending(); });
    }
    for (QWidget *control : std::initializer_list<QWidget *>{ptDesc, spDesc, ivDesc, lpfMode, quiroSide})
        pagekit::OnUserEdit(control, [this] { MarkEdited(); });
    RefreshFunctions();
    Reload();
}

TFormLED::~TFormLED() {
    // A field that goes with the focus reports leaving: not to a page half gone.
    storing = true;
    // Deleted here while the other members still exist. Left to ~QWidget, they would go after the
    // members, and a focused field would then report to destroyed data. With storing set,
    // StorePending returns at once, so edits to be kept must be stored before the page is
    // destroyed.
    for (Field &f : fields)
        delete f.field;
    fields.clear();
    for (QLineEdit *edit : {temp, curr, quiroFile})
        delete edit;
}

// Table cells raise itemChanged also when the page fills them, so changes made while showing is
// set are not counted as edits.
void TFormLED::MarkEdited() {
    if (!showing)
        edited = true;
}

// The entry in fields is what brings a control to life: RefreshFunctions, ShowSelected,
// UpdateControls and Compose all walk that vector. With functionOnly the field takes a bare
// function name, otherwise a number or #function.
pagekit::ValueField *TFormLED::AddField(const char *key, int group, bool functionOnly, QWidget *parent) {
    auto *field = new pagekit::ValueField(key, parent);
    fields.push_back({field, group, functionOnly});
    return field;
}

// The position of an item is the number stored under the key, and the digit in the caption is just
// text. Picking "3 Function of angle and g" stores PtDesc 3, so items must not be reordered and
// new ones belong at the end.
QComboBox *TFormLED::AddChoice(const char *key, const QStringList &items, QWidget *parent) {
    auto *choice = new QComboBox(parent);
    choice->setObjectName(key);
    choice->addItems(items);
    return choice;
}

QWidget *TFormLED::BuildPatternTab() {
    auto *tab = new QWidget(this);
    auto *form = new QFormLayout(tab);
    ptDesc = AddChoice("PtDesc",
                       {tr("0 Lambertian"), tr("1 Isotropic"), tr("2 Along the axis"), tr("3 Function of angle and g"),
                        tr("4 Ray file")},
                       tab);
    form->addRow(tr("Pattern (PtDesc)"), ptDesc);
    form->addRow(tr("Pattern function of fi, g (PFunct)"), AddField("PFunct", DiagramGroup, true, tab));
    form->addRow(tr("g of wl, T (GFunct)"), AddField("GFunct", WavelengthGroup, false, tab));
    quiroFile = new QLineEdit(tab);
    quiroFile->setObjectName("QuiroFile");
    auto *choose = new QPushButton(tr("..."), tab);
    choose->setObjectName("ButtonQuiroFile");
    connect(choose, &QPushButton::clicked, this, [this] { OnChooseRayFile(); });
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(quiroFile, 1);
    fileRow->addWidget(choose);
    form->addRow(tr("Ray file (QuiroFile)"), fileRow);
    quiroSide = new QCheckBox(tr("Side flag (QuiroSide)"), tab);
    quiroSide->setObjectName("QuiroSide");
    form->addRow(QString(), quiroSide);
    return tab;
}

QWidget *TFormLED::BuildSpectrumTab() {
    auto *tab = new QWidget(this);
    auto *form = new QFormLayout(tab);
    spDesc = AddChoice("SpDesc", {tr("0 Analytic"), tr("1 Function of wl, T"), tr("2 Function of wl, T, I")}, tab);
    form->addRow(tr("Spectrum (SpDesc)"), spDesc);
    form->addRow(tr("Peak wavelength, nm (WlMax)"), AddField("WlMax", CharacteristicGroup, false, tab));
    form->addRow(tr("Long-wave width, nm (Delta1)"), AddField("Delta1", CharacteristicGroup, false, tab));
    form->addRow(tr("Short-wave width, nm (Delta2)"), AddField("Delta2", CharacteristicGroup, false, tab));
    form->addRow(tr("Shape exponent (Gamma)"), AddField("Gamma", CharacteristicGroup, false, tab));
    form->addRow(tr("Function of wl, T (SFunct)"), AddField("SFunct", WavelengthGroup, true, tab));
    form->addRow(tr("Function of wl, T, I (CSFunct)"), AddField("CSFunct", SpectrumGroup, true, tab));
    return tab;
}

QWidget *TFormLED::BuildIvTab() {
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    auto *head = new QFormLayout;
    ivDesc = AddChoice("IvDesc", {tr("0 Physical model"), tr("1 User functions"), tr("2 Measured tables")}, tab);
    head->addRow(tr("Characteristic (IvDesc)"), ivDesc);
    layout->addLayout(head);
    // UpdateControls uses the index of ivDesc as the page index, so the pages must be added in the
    // order of its items: model, functions, tables.
    ivPages = new QStackedWidget(tab);
    layout->addWidget(ivPages, 1);

    auto *model = new QWidget(ivPages);
    auto *modelForm = new QFormLayout(model);
    for (const char *key : PhysicalKeys)
        modelForm->addRow(key, AddField(key, TemperatureGroup, false, model));
    modelForm->addRow("Eff", AddField("Eff", CharacteristicGroup, false, model));
    ivPages->addWidget(model);

    auto *functions = new QWidget(ivPages);
    auto *functionForm = new QFormLayout(functions);
    functionForm->addRow(tr("Voltage of I, T (IVFunc)"), AddField("IVFunc", CharacteristicGroup, true, functions));
    lpfMode = AddChoice("LPFMode", {tr("0 Light power function"), tr("1 Efficiency function")}, functions);
    functionForm->addRow(tr("Light given by (LPFMode)"), lpfMode);
    functionForm->addRow(tr("Light power of I, T (LPFunc)"), AddField("LPFunc", CharacteristicGroup, true, functions));
    functionForm->addRow(tr("Efficiency of I, T (IEFunc)"), AddField("IEFunc", CharacteristicGroup, true, functions));
    ivPages->addWidget(functions);

    auto *measured = new QWidget(ivPages);
    auto *grid = new QGridLayout(measured);
    tables = new QTabWidget(measured);
    tables->setObjectName("TabIvTables");
    curveT = new QLineEdit(measured);
    curveT->setObjectName("EditCurveT");
    curveT->setPlaceholderText(tr("T, K"));
    auto button = [measured](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, measured);
        b->setObjectName(name);
        return b;
    };
    addCurveButton = button("ButtonAddCurve", tr("Add T"));
    deleteCurveButton = button("ButtonDeleteCurve", tr("Delete T"));
    addRowButton = button("ButtonAddRow", tr("Add row"));
    deleteRowButton = button("ButtonDeleteRow", tr("Delete row"));
    grid->addWidget(tables, 0, 0, 1, 5);
    grid->addWidget(curveT, 1, 0);
    grid->addWidget(addCurveButton, 1, 1);
    grid->addWidget(deleteCurveButton, 1, 2);
    grid->addWidget(addRowButton, 1, 3);
    grid->addWidget(deleteRowButton, 1, 4);
    ivPages->addWidget(measured);

    connect(addCurveButton, &QPushButton::clicked, this, [this] { OnAddCurve(); });
    connect(deleteCurveButton, &QPushButton::clicked, this, [this] {
        if (QWidget *page = tables->currentWidget()) {
            // Deleting the page widget also takes its tab out of the QTabWidget. No itemChanged
            // comes from this, so the edit is marked by hand, as for inserted and removed rows.
            delete page;
            MarkEdited();
        }
    });
    connect(addRowButton, &QPushButton::clicked, this, [this] {
        if (auto *table = qobject_cast<QTableWidget *>(tables->currentWidget())) {
            // The new row goes below the current one, or to the end when there is none. It starts
            // without items, and ComposeTable skips a blank row, so a row added and not filled in
            // stores no point.
            table->insertRow(table->currentRow() < 0 ? table->rowCount() : table->currentRow() + 1);
            MarkEdited();
        }
    });
    connect(deleteRowButton, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when no cell is current; nothing is removed then.
        if (auto *table = qobject_cast<QTableWidget *>(tables->currentWidget()); table && table->currentRow() >= 0) {
            table->removeRow(table->currentRow());
            MarkEdited();
        }
    });
    return tab;
}

// List rows and set indices are the same numbers, -1 meaning no selection. The list must therefore
// be filled again after each change of the set's order or length.
int TFormLED::Selected() const { return list->currentRow(); }

std::u16string TFormLED::SelectedName() const {
    const int row = Selected();
    return row >= 0 && row < set.Count() ? set.Type(row).name : std::u16string();
}

void TFormLED::SelectName(const std::u16string &name) {
    const int row = name.empty() ? -1 : set.IndexOf(name);
    if (row < 0 || row == Selected())
        return;
    // Raises currentRowChanged, so the edits of the type shown so far are stored before the named
    // one appears. An empty or unknown name leaves the selection alone.
    list->setCurrentRow(row);
}

void TFormLED::Reload() {
    // What the controls held belongs to the set before.
    edited = false;
    // A cell editor still open can set edited again when the row changes below. With shownRow at
    // -1, StorePending then drops that text instead of writing it into a type of the new set.
    shownRow = -1;
    FillList();
    list->setCurrentRow(set.Count() > 0 ? 0 : -1);
    // Called explicitly, because setCurrentRow raises no signal when FillList has already left
    // that row current, and the controls would go on showing the old set.
    ShowSelected();
}

void TFormLED::RefreshFunctions() {
    for (const Field &f : fields)
        f.field->SetFunctions(pagekit::FunctionNames(f.group));
}

void TFormLED::FillList() {
    const int row = list->currentRow();
    // clear() drops the current row, and its signal would store edits and show another type in the
    // middle of the refill. Callers that need another type shown must see to it themselves.
    const QSignalBlocker blocker(list);
    list->clear();
    for (int i = 0; i < set.Count(); ++i) {
        const std::u16string &name = set.Type(i).name;
        auto *item = new QListWidgetItem(Text(name), list);
        // Names read from a file that break the name rule are kept but marked.
        if (!pagekit::IsValidName(name)) {
            item->setText(item->text() + tr("  (invalid name)"));
            item->setForeground(QColor(176, 0, 0));
            item->setToolTip(Text(pagekit::NameRefusal));
        }
    }
    // Keeps the row, or moves to the new last one: with row 2 current and the last of three types
    // removed, min(2, 1) selects row 1. An empty set gives -1, and no selection before stays no
    // selection.
    list->setCurrentRow(std::min(row, set.Count() - 1));
}

QTableWidget *TFormLED::AddCurveTab(double temperatureK) {
    // The columns are voltage, current, light power and efficiency. ShowTable, ComposeTable and
    // PutBackCell index them by the same numbers, so a change of order must be made in all of
    // them.
    auto *table = new TIvGrid(0, 4, tables);
    table->setObjectName(QString("TableIv%1").arg(QString::fromStdString(platform::FormatShortest(temperatureK))));
    table->setHorizontalHeaderLabels({tr("U, V"), tr("I, mA"), tr("P, mW"), tr("WPE")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The exact temperature travels in this property. ComposeTable, PutBackCell and the duplicate
    // test in OnAddCurve read it from here, and the tab's caption is only for display.
    table->setProperty("temperature", temperatureK);
    connect(table, &QTableWidget::itemChanged, this, [this] { MarkEdited(); });
    // Tabs in ascending temperature, as the section keeps them.
    int at = 0;
    // Stops at the first tab that is not colder: with tabs at 300 K and 350 K, a new 320 K table
    // goes to index 1.
    while (at < tables->count() && tables->widget(at)->property("temperature").toDouble() < temperatureK)
        ++at;
    tables->insertTab(at, table, QString("T=%1 K").arg(QString::fromStdString(platform::FormatShortest(temperatureK))));
    tables->setCurrentIndex(at);
    return table;
}

void TFormLED::ShowTable(const TIvTable &table) {
    // Deleting a page removes its tab, so index 0 is the next one until no tab is left.
    while (tables->count() > 0)
        delete tables->widget(0);
    for (int c = 0; c < table.Count(); ++c) {
        const Ttivc &curve = table.Curve(c);
        QTableWidget *widget = AddCurveTab(curve.T);
        widget->setRowCount(curve.N());
        for (int k = 0; k < curve.N(); ++k) {
            const auto at = static_cast<std::size_t>(k);
            const double values[4] = {curve.V[at], curve.I[at], curve.P[at], curve.WPE[at]};
            for (int col = 0; col < 4; ++col)
                widget->setItem(k, col, new QTableWidgetItem(QString::fromStdString(platform::FormatShortest(values[col]))));
        }
    }
    // AddCurveTab makes each tab it inserts the current one, so the first has to be selected
    // again.
    if (tables->count() > 0)
        tables->setCurrentIndex(0);
}

void TFormLED::ShowSelected() {
    const int i = Selected();
    // From here until the flag is cleared, changes of the controls come from the page and must not
    // count as edits.
    showing = true;
    Wstring parameters;
    // Works on a copy of the parameter text. Without a selection it stays empty, and the fields
    // are blanked by the same code.
    if (i >= 0)
        parameters.Assign(set.Type(i).parameters.Text());
    for (const Field &f : fields)
        f.field->SetValue(Param(parameters, f.field->Key().toUtf8().constData()));
    auto choose = [&parameters](QComboBox *choice, const char *key) {
        int value = 0;
        parameters.GetParamInt(QString(key).toStdU16String().c_str(), value);
        // A missing key or a number outside the list shows the first item: PtDesc 7 against five
        // items appears as 0. Compose writes the index shown, so the next store puts that 0 into
        // the type.
        choice->setCurrentIndex(value >= 0 && value < choice->count() ? value : 0);
    };
    choose(ptDesc, "PtDesc");
    choose(spDesc, "SpDesc");
    choose(ivDesc, "IvDesc");
    choose(lpfMode, "LPFMode");
    quiroFile->setText(Text(Param(parameters, "QuiroFile")));
    quiroSide->setChecked(Param(parameters, "QuiroSide") == u"Y");
    temp->setText(Text(Param(parameters, "Temp")));
    curr->setText(Text(Param(parameters, "Curr")));
    if (i >= 0) {
        ShowTable(set.Type(i).iv);
        nameEdit->setText(Text(set.Type(i).name));
    } else {
        ShowTable(TIvTable());
    }
    checkLabel->clear();
    // Needed even though the choices are connected to it: setting a choice to the index it already
    // has raises no signal, while the change between a type and no type must still enable or
    // disable the controls.
    UpdateControls();
    showing = false;
    shownRow = i;
    edited = false;
}

void TFormLED::UpdateControls() {
    const bool any = Selected() >= 0;
    for (QWidget *w : std::initializer_list<QWidget *>{renameButton, deleteButton, applyButton, checkButton, ptDesc,
                                                       spDesc, ivDesc, temp, curr})
        w->setEnabled(any);
    const int pattern = ptDesc->currentIndex(), spectrum = spDesc->currentIndex();
    // Keys not named in the chain, such as IVFunc and the physical model's, depend on the
    // selection alone, as ivPages already shows just the page of the chosen mode. Disabling does
    // not remove a value: Compose reads disabled fields too, so changing a mode and back loses
    // nothing.
    for (const Field &f : fields) {
        const QString key = f.field->Key();
        bool on = any;
        if (key == "PFunct")
            on = on && pattern == 3;
        else if (key == "GFunct")
            on = on && pattern == 3;
        else if (key == "WlMax" || key == "Delta1" || key == "Delta2" || key == "Gamma")
            on = on && spectrum == 0;
        else if (key == "SFunct")
            on = on && spectrum == 1;
        else if (key == "CSFunct")
            on = on && spectrum == 2;
        else if (key == "LPFunc")
            on = on && lpfMode->currentIndex() == 0;
        else if (key == "IEFunc")
            on = on && lpfMode->currentIndex() != 0;
        f.field->setEnabled(on);
    }
    quiroFile->setEnabled(any && pattern == 4);
    quiroSide->setEnabled(any && pattern == 4);
    // A choice without a current item has index -1, which max turns into the first page.
    ivPages->setCurrentIndex(std::max(0, ivDesc->currentIndex()));
    ivPages->setEnabled(any);
}

// The label shows the text in every case, the message function is called only if one was given.
// Returning nothing lets the slots write "return Refuse(...)".
void TFormLED::Refuse(const std::u16string &text) {
    messageLabel->setText(Text(text));
    if (message)
        message(text);
}

// Reads the tabs into table and stops at the first fault. cell then names its tab and row, with
// column -1 when the row as a whole is incomplete. Callers pass a fresh table, because points are
// appended to its curves.
bool TFormLED::ComposeTable(TIvTable &table, std::u16string &error, CellRef *cell) const {
    const auto at = [cell](int tab, int row, int column) {
        if (cell)
            *cell = CellRef{tab, row, column};
        return false;
    };
    const int n = tables->count();
    table.Resize(n);
    for (int c = 0; c < n; ++c) {
        auto *widget = static_cast<QTableWidget *>(tables->widget(c));
        Ttivc &curve = table.Curve(c);
        curve.T = widget->property("temperature").toDouble();
        std::vector<std::array<double, 4>> points;
        for (int row = 0; row < widget->rowCount(); ++row) {
            std::array<double, 4> point{};
            int filled = 0;
            for (int col = 0; col < 4; ++col) {
                const QTableWidgetItem *item = widget->item(row, col);
                const QString text = item ? item->text().trimmed() : QString();
                std::u16string normalized;
                // A blank cell is not an error by itself; it is just not counted. The count then
                // separates a blank row (0), which is skipped, from an incomplete one (1 to 3),
                // which is refused.
                if (text.isEmpty())
                    continue;
                if (!pagekit::ParseDecimal(text.toStdU16String(), point[static_cast<std::size_t>(col)], normalized)) {
                    error = u"Invalid number in the I-V table at " + tables->tabText(c).toStdU16String() +
                            u", row " + QString::number(row + 1).toStdU16String() + u".";
                    return at(c, row, col);
                }
                ++filled;
            }
            if (filled == 0)
                continue;  // an empty row is no point
            if (filled < 4) {
                error = u"Incomplete row in the I-V table at " + tables->tabText(c).toStdU16String() + u", row " +
                        QString::number(row + 1).toStdU16String() + u".";
                return at(c, row, -1);
            }
            points.push_back(point);
        }
        // Points are kept in ascending current.
        std::stable_sort(points.begin(), points.end(), [](const auto &a, const auto &b) { return a[1] < b[1]; });
        // The page has the voltage first but Append takes the current first, so the row 3, 20, 30,
        // 0.5 is appended as 20, 3, 30, 0.5. Points of equal current keep the order of their rows.
        for (const auto &p : points)
            curve.Append(p[1], p[0], p[2], p[3]);
        curve.valid = true;
        curve.UpdateRanges();
    }
    // Only a page without tabs gives a table that is not valid. A tab with nothing but blank rows
    // still counts as a curve, one without points.
    table.valid = n > 0;
    table.UpdateRanges();
    return true;
}

// Builds what the page holds without touching the set, so a caller can drop the result. It returns
// at the first fault, with error set; refused and cell are optional and name the place for
// StorePending, which puts the stored value back there.
bool TFormLED::Compose(int row, Wstring &parameters, TIvTable &table, std::u16string &error,
                       QWidget **refused, CellRef *cell) const {
    const auto refuse = [&](QWidget *control, const std::u16string &text) {
        error = text;
        if (refused)
            *refused = control;
        return false;
    };
    // Starts from the stored text, so parameters without a control on this page survive a store.
    parameters.Assign(set.Type(row).parameters.Text());
    auto setParam = [&parameters](const QString &key, const std::u16string &value) {
        parameters.SetParam(key.toStdU16String().c_str(), value.c_str());
    };
    for (const Field &f : fields) {
        const QString key = f.field->Key();
        const std::u16string text = f.field->Value();
        std::u16string value;
        // A value left as it was stays as stored ("," and blanks included): only
        // edits count.
        if (HasParam(parameters, key.toUtf8().constData()) && text == Param(parameters, key.toUtf8().constData()))
            continue;
        if (f.functionOnly) {
            // Blanks at the ends are cut first; a blank, one of ; | = or a line break inside the
            // name is refused.
            value = QString::fromStdU16String(text).trimmed().toStdU16String();
            if (value.find_first_of(u"; |=\r\n") != std::u16string::npos)
                return refuse(f.field, u"Invalid function name in " + key.toStdU16String() + u".");
        } else if (!QString::fromStdU16String(text).trimmed().isEmpty() &&
                   !pagekit::ParseNumberOrFunction(text, value)) {
            return refuse(f.field,
                          u"Invalid value of " + key.toStdU16String() + u": a number or #function expected.");
        }
        // An empty value is written only over a key that exists: clearing a stored Rs stores it as
        // empty, while a blank Rs the type never had adds no key.
        if (!value.empty() || HasParam(parameters, key.toUtf8().constData()))
            setParam(key, value);
    }
    // The object names of these two fields serve as their parameter keys, so renaming the widgets
    // would change what is stored.
    for (QLineEdit *edit : {temp, curr}) {
        std::u16string value;
        double number = 0;
        if (HasParam(parameters, edit->objectName().toUtf8().constData()) &&
            edit->text().toStdU16String() == Param(parameters, edit->objectName().toUtf8().constData()))
            continue;
        const bool empty = edit->text().trimmed().isEmpty();
        if (!empty && !pagekit::ParseDecimal(edit->text().toStdU16String(), number, value))
            return refuse(edit, u"Invalid value of " + edit->objectName().toStdU16String() + u": a number expected.");
        if (!empty || HasParam(parameters, edit->objectName().toUtf8().constData()))
            setParam(edit->objectName(), value);
    }
    const std::u16string path = quiroFile->text().toStdU16String();
    if (path.find_first_of(u";\r\n") != std::u16string::npos)
        return refuse(quiroFile, u"Invalid value of QuiroFile: the path must not contain ; characters.");
    // These three are written on each compose, so a type that lacked them gains them with its
    // first store. The optional keys below are added only when the chosen mode uses them, and are
    // kept up to date where they already exist.
    parameters.SetParamInt(u"PtDesc", ptDesc->currentIndex());
    parameters.SetParamInt(u"SpDesc", spDesc->currentIndex());
    parameters.SetParamInt(u"IvDesc", ivDesc->currentIndex());
    if (ivDesc->currentIndex() == 1 || HasParam(parameters, "LPFMode"))
        parameters.SetParamInt(u"LPFMode", lpfMode->currentIndex());
    if (ptDesc->currentIndex() == 4 || HasParam(parameters, "QuiroFile"))
        setParam("QuiroFile", path);
    if (ptDesc->currentIndex() == 4 || HasParam(parameters, "QuiroSide"))
        parameters.SetParamBool(u"QuiroSide", quiroSide->isChecked());
    // Checked last, so a fault in a parameter is reported before one in a table. The control named
    // is then the tab widget, and cell tells which cell or row is meant.
    if (!ComposeTable(table, error, cell))
        return refuse(tables, error);
    return true;
}

void TFormLED::Apply() {
    // Text in an open cell editor is not in the table yet, and ComposeTable would read the cell's
    // old content.
    CommitTyping();
    const int i = Selected();
    if (i < 0)
        return;
    Wstring parameters;
    TIvTable table;
    std::u16string error;
    // On a refusal nothing is stored, edited stays set and the controls keep what was typed, so
    // the user can correct it.
    if (!Compose(i, parameters, table, error))
        return Refuse(error);
    messageLabel->clear();
    Store(i, parameters, table);
    if (i == shownRow)
        edited = false;
}

void TFormLED::Store(int row, const Wstring &parameters, const TIvTable &table) {
    TLed &type = set.Type(row);
    const bool tableChanged = TableText(table) != TableText(type.iv);
    // An apply without a difference must not count: the change count is compared elsewhere to see
    // whether the list changed, and the built spectrum and pattern would be dropped for nothing.
    if (parameters.Str() == type.parameters.Str() && !tableChanged)
        return;
    type.parameters.Assign(parameters.Text());
    if (tableChanged) {
        TLed scratch;
        scratch.name = type.name;
        scratch.iv.Resize(table.Count());
        for (int c = 0; c < table.Count(); ++c)
            scratch.iv.Curve(c).CopyFrom(table.Curve(c));
        scratch.iv.valid = table.valid;
        CopyLedType(scratch, type);
        // Assigned again after the copy, because scratch was given only the name and the table;
        // its own parameters were never set.
        type.parameters.Assign(parameters.Text());
    }
    // Built tables belong to the old description.
    type.spectrum.Clear();
    type.pattern.Clear();
    // One store counts as one change, also when both the parameters and the table differ.
    set.CountChange();
}

// Puts the stored value back into one refused control, with showing set so that this is no new
// edit. For tables it rebuilds every tab and so drops whatever was typed in them; StorePending
// therefore prefers PutBackCell when the cell is known.
void TFormLED::ShowStored(int row, QWidget *control) {
    const Wstring &parameters = set.Type(row).parameters;
    showing = true;
    if (control == tables)
        ShowTable(set.Type(row).iv);
    else if (auto *field = dynamic_cast<pagekit::ValueField *>(control))
        field->SetValue(Param(parameters, field->Key().toUtf8().constData()));
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(Text(Param(parameters, edit->objectName().toUtf8().constData())));
    showing = false;
}

bool TFormLED::HasPending() const {
    if (edited)
        return true;
    // A cell still being typed in has raised no itemChanged, so edited does not know of it and the
    // open editors are asked as well.
    for (int c = 0; c < tables->count(); ++c)
        if (auto *grid = dynamic_cast<const TIvGrid *>(tables->widget(c)); grid && grid->CellTyped())
            return true;
    return false;
}

void TFormLED::CommitTyping() {
    // While the page is filling or storing, it is changing the tables itself, and a commit from a
    // nested call would interfere.
    if (storing || showing)
        return;
    for (int c = 0; c < tables->count(); ++c)
        if (auto *grid = dynamic_cast<TIvGrid *>(tables->widget(c)))
            grid->CommitCell();
}

void TFormLED::StorePending() {
    // Comes before the test of edited, since committing an open cell is what may set that flag.
    CommitTyping();
    if (storing || !edited)
        return;
    const int row = shownRow;
    // Cleared before the work, so edits that belong to no valid row are dropped here and do not
    // turn up again at the next call.
    edited = false;
    if (row < 0 || row >= set.Count())
        return;
    // A nested call, for instance from a field that reports leaving while values are put back,
    // returns at once as long as this is set.
    storing = true;
    std::u16string refusal;
    std::size_t nCells = 0;
    // Bounds the faults the tables can give: four cells per row and one more for the row being
    // incomplete, so a tab of 3 rows counts 15. The loop normally ends at the first Compose that
    // succeeds; the bound stops it should a value put back be refused again.
    for (int c = 0; c < tables->count(); ++c)
        nCells += static_cast<std::size_t>(static_cast<QTableWidget *>(tables->widget(c))->rowCount()) * 5;
    // Each control or cell at fault shows its stored value again and the rest is
    // stored; a stored value never fails, so every round leaves one fault fewer.
    for (std::size_t round = 0; round <= fields.size() + nCells + 4; ++round) {
        // Fresh in each round, because ComposeTable appends its points and a refused round leaves
        // a partly filled table behind.
        Wstring parameters;
        TIvTable table;
        std::u16string error;
        QWidget *refused = nullptr;
        CellRef cell;
        if (Compose(row, parameters, table, error, &refused, &cell)) {
            Store(row, parameters, table);
            break;
        }
        refusal += (refusal.empty() ? u"" : u"\n") + error;
        if (!refused)
            break;
        if (refused == tables && cell.tab >= 0)
            PutBackCell(cell);
        else
            ShowStored(row, refused);
    }
    storing = false;
    // The refusals are gathered and told once after the loop: two bad fields give one message of
    // two lines, with both already showing their stored values.
    if (!refusal.empty())
        Refuse(refusal);
    else
        messageLabel->clear();
}

void TFormLED::PutBackCell(const CellRef &cell) {
    auto *grid = static_cast<QTableWidget *>(tables->widget(cell.tab));
    if (!grid || shownRow < 0 || shownRow >= set.Count())
        return;
    // The stored point of the same place: a row the type lacks has none.
    TIvTable &stored = set.Type(shownRow).iv;
    // Looked up by temperature and not by tab index, since tabs added or deleted on the page shift
    // the indices against the stored curves.
    const int curve = stored.FindByTemperature(grid->property("temperature").toDouble());
    const Ttivc *points = curve >= 0 && curve < stored.Count() ? &stored.Curve(curve) : nullptr;
    const bool kept = points && cell.row < points->N();
    showing = true;
    for (int column = 0; column < 4; ++column) {
        // A column of -1 stands for an incomplete row, and all four cells are put back. Where the
        // type has no such point they become blank, and ComposeTable then skips the row.
        if (cell.column >= 0 && column != cell.column)
            continue;
        QString text;
        if (kept) {
            const auto at = static_cast<std::size_t>(cell.row);
            const double values[4] = {points->V[at], points->I[at], points->P[at], points->WPE[at]};
            text = QString::fromStdString(platform::FormatShortest(values[column]));
        }
        // An existing item is overwritten even with empty text, otherwise the refused text would
        // stay. A missing item is created only when there is a value to show.
        if (QTableWidgetItem *item = grid->item(cell.row, column))
            item->setText(text);
        else if (!text.isEmpty())
            grid->setItem(cell.row, column, new QTableWidgetItem(text));
    }
    showing = false;
}

std::u16string TFormLED::PendingText() const {
    return HasPending() ? u"Values typed on the LED Characteristics page are not stored yet." : u"";
}

// Checks the values as they stand on the page, stored or not. The work is done on a scratch type,
// so the tables built by the check and its temperature and current do not reach the set.
void TFormLED::OnCheck() {
    CommitTyping();
    const int i = Selected();
    if (i < 0)
        return;
    Wstring parameters;
    TIvTable table;
    std::u16string error;
    if (!Compose(i, parameters, table, error))
        return Refuse(error);
    TLed scratch;
    scratch.name = set.Type(i).name;
    scratch.iv.Resize(table.Count());
    for (int c = 0; c < table.Count(); ++c)
        scratch.iv.Curve(c).CopyFrom(table.Curve(c));
    scratch.iv.valid = table.valid;
    scratch.iv.UpdateRanges();
    scratch.parameters.Assign(parameters.Text());
    // Without "Temp" and "Curr" the type is checked at 300 K and 0 mA.
    double temperatureK = 300, currentMA = 0;
    // The default is set again after a failed read, so the result does not depend on what the
    // failed call left in the variable.
    if (!parameters.GetParamDouble(u"Temp", temperatureK))
        temperatureK = 300;
    if (!parameters.GetParamDouble(u"Curr", currentMA))
        currentMA = 0;
    checkLabel->setText(Text(CheckLedType(scratch, temperatureK, currentMA).text));
}

void TFormLED::OnAddCurve() {
    double t = 0;
    std::u16string normalized;
    // The negated comparison refuses zero, negative numbers and also NaN, for which t > 0 is
    // false.
    if (!pagekit::ParseDecimal(curveT->text().toStdU16String(), t, normalized) || !(t > 0))
        return Refuse(u"Invalid value of the temperature: a number above 0 K expected.");
    // Temperatures closer than DefaultTolerance count as the same curve, so two tabs cannot be
    // told apart by less than that.
    for (int c = 0; c < tables->count(); ++c)
        if (std::abs(tables->widget(c)->property("temperature").toDouble() - t) < TIvTable::DefaultTolerance)
            return Refuse(u"A table for this temperature exists.");
    // Gives one blank row to type into. Setting the row count raises no itemChanged, hence the
    // explicit mark.
    AddCurveTab(t)->setRowCount(1);
    MarkEdited();
}

void TFormLED::OnChooseRayFile() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Ray file"), quiroFile->text());
    // An empty path means that the dialog was cancelled, and the old path stays. Text set by the
    // program does not count as typing, so the edit is marked by hand.
    if (!path.isEmpty()) {
        quiroFile->setText(path);
        MarkEdited();
    }
}

void TFormLED::OnNew() {
    std::u16string error;
    if (!set.Add(nameEdit->text().toStdU16String(), error))
        return Refuse(error);
    messageLabel->clear();
    FillList();
    // FillList has kept the old row without a signal, so this is the step that stores the edits of
    // the type shown before and then shows the new one, which stands last in the set.
    list->setCurrentRow(set.Count() - 1);
}

void TFormLED::OnRename() {
    std::u16string error;
    if (!set.Rename(Selected(), nameEdit->text().toStdU16String(), error))
        return Refuse(error);
    messageLabel->clear();
    // The row stays the same and no signal is raised, so shownRow and edits not yet stored remain
    // valid for the renamed type.
    FillList();
}

void TFormLED::OnDelete() {
    if (!set.Remove(Selected()))
        return;
    edited = false;
    // The next type has moved into the removed row: after deleting row 1 of three, the former row
    // 2 is row 1. Dropping the flag and the row keeps the removed type's edits from being stored
    // there.
    shownRow = -1;
    messageLabel->clear();
    FillList();
    // FillList changes the row with signals blocked, so the type now selected has to be shown
    // explicitly.
    ShowSelected();
}
