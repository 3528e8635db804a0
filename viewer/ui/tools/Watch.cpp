/*
 * Shows a watch window with two pages: a grid of names and values, and a checklist that picks what
 * the grid holds. The checklist feeds the chosen flags, FillVariables lays out one grid row per
 * chosen entry, and DisplayVariables later writes values into those rows in the same order, so
 * both must walk the entries alike. Entry 0 is the material and the variables follow it. Font,
 * column widths and the list of unchosen names are read from the settings on opening and written
 * back on closing.
 */
#include "viewer/ui/tools/Watch.h"

#include "platform/IniFile.h"
#include "viewer/model/FntUtils.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"

#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace viewer {

namespace {

// Becomes null by itself when the window is destroyed, so the next ShowFormWatch builds a new one.
QPointer<TFormWatch> instance;
// Limits the variables looked up for one point; the material row is not counted.
constexpr int MaxWatched = 100;

}  // namespace

TFormWatch::TFormWatch(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolWindow(view, std::move(redraw), "Watch", parent) {
    setObjectName("FormWatch");
    setWindowTitle("Watch");
    setMinimumSize(204, 130);
    pages = new QTabWidget(this);
    pages->setObjectName("PageControlVariables");
    auto *values = new QWidget(pages);
    values->setObjectName("TabSheet1");
    grid = new QTableWidget(2, 2, values);
    grid->setObjectName("StringGridWatch");
    grid->setHorizontalHeaderLabels({"Name", "Value"});
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setColumnWidth(0, 89);
    grid->horizontalHeader()->setStretchLastSection(true);
    panelNoVars = new QLabel("No variables selected.", values);
    panelNoVars->setObjectName("PanelNoVars");
    panelNoVars->setStyleSheet("background: red; color: white;");
    panelNoVars->setAlignment(Qt::AlignCenter);
    auto *valuesLayout = new QVBoxLayout(values);
    valuesLayout->setContentsMargins(2, 2, 2, 2);
    valuesLayout->addWidget(panelNoVars);
    valuesLayout->addWidget(grid, 1);
    auto *listPage = new QWidget(pages);
    listPage->setObjectName("TabSheet2");
    list = new QListWidget(listPage);
    list->setObjectName("ListBoxVariables");
    auto *selectAll = new QToolButton(listPage);
    selectAll->setObjectName("SpeedButtonSelectAll");
    selectAll->setText("Select all");
    auto *unselectAll = new QToolButton(listPage);
    unselectAll->setObjectName("SpeedButtonUnselectAll");
    unselectAll->setText("Unselect all");
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(selectAll);
    listButtons->addWidget(unselectAll);
    listButtons->addStretch(1);
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(2, 2, 2, 2);
    listLayout->addWidget(list, 1);
    listLayout->addLayout(listButtons);
    pages->addTab(values, "Values");
    pages->addTab(listPage, "Variables list");

    auto *font = new QToolButton(this);
    font->setObjectName("SpeedButtonFont");
    font->setText("Font");
    applyButton = new QPushButton("Apply", this);
    applyButton->setObjectName("BitBtnApply");
    auto *close = new QPushButton("Close", this);
    close->setObjectName("BitBtnClose");
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(font);
    bottom->addStretch(1);
    bottom->addWidget(applyButton);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addLayout(bottom);
    resize(260, 300);

    // The material takes index 0 even when there are no variables, so variable entries start at 1.
    entries << "Material";
    const QString names = QString::fromStdString(view.VisibleVariableNames());
    if (!names.isEmpty())
        entries << names.split('\n');
    const platform::IniFile *settings = Settings();
    fontText = settings ? settings->ReadString("Watch", "Font", DefaultFontText()) : DefaultFontText();
    // The settings hold the names left out, not those picked, so a variable they have never listed
    // starts out chosen.
    const int n = settings ? settings->ReadInteger("Watch Vars", "NVars", 0) : 0;
    for (int i = 1; i <= n; ++i)
        unchosen << QString::fromStdString(
            settings->ReadString("Watch Vars", "Var" + std::to_string(i), ""));
    // Kept as read, before FillVariables rebuilds unchosen, so that Closing can tell whether the
    // choice differs from the saved one.
    unchosenAtOpen = unchosen;
    for (int k = 0; k < entries.size() && k < 256; ++k)
        chosen[std::size_t(k)] = !unchosen.contains(entries[k]);
    // A choice of nothing is no use at the next opening.
    if (chosen.none())
        for (int k = 0; k < entries.size() && k < 256; ++k)
            chosen.set(std::size_t(k));
    // The items are filled before itemChanged is connected. Otherwise setting the flags of a new
    // item would already run ReadChoiceFromList, which would read it as unchecked and overwrite
    // its chosen flag before the check state is set from it.
    for (int k = 0; k < entries.size() && k < 256; ++k) {
        auto *item = new QListWidgetItem(entries[k], list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen[std::size_t(k)] ? Qt::Checked : Qt::Unchecked);
    }
    SetWatchFont(fontText);
    FillVariables();
    InspectScreen();

    connect(list, &QListWidget::itemChanged, this, [this] { ReadChoiceFromList(); });
    // Each item that changes state emits itemChanged, so the chosen flags follow without further
    // work here.
    auto checkAll = [this](bool on) {
        for (int k = 0; k < list->count(); ++k)
            list->item(k)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    connect(selectAll, &QToolButton::clicked, this, [checkAll] { checkAll(true); });
    connect(unselectAll, &QToolButton::clicked, this, [checkAll] { checkAll(false); });
    // Going back to the values page applies the ticks just as Apply does. Until FirstShow has run,
    // a page change only updates the Apply button.
    connect(pages, &QTabWidget::currentChanged, this, [this] {
        if (shown)
            FillVariables();
        InspectScreen();
    });
    connect(applyButton, &QPushButton::clicked, this, [this] {
        FillVariables();
        pages->setCurrentIndex(0);
    });
    connect(font, &QToolButton::clicked, this, [this] {
        FontSpec spec;
        TextToFont(fontText, spec);
        bool ok = false;
        spec.font = QFontDialog::getFont(&ok, spec.font, this, "Font");
        if (!ok)
            return;
        // The colour is fixed at 0 before the font is turned into text, whatever the old text
        // held.
        spec.color = 0;
        SetWatchFont(FontToText(spec));
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

TFormWatch *TFormWatch::ShowFormWatch(ViewComplete &view, std::function<void()> redraw) {
    // An open window is returned as it is, and the arguments of this call are then unused.
    if (!instance) {
        instance = new TFormWatch(view, std::move(redraw));
        instance->show();
    }
    return instance;
}

void TFormWatch::CloseFormWatch() {
    if (instance)
        instance->close();
}

TFormWatch *TFormWatch::Instance() { return instance; }

void TFormWatch::FirstShow() {
    if (const platform::IniFile *settings = Settings()) {
        const int first = settings->ReadInteger("WatchList", "Column1", 0);
        const int second = settings->ReadInteger("WatchList", "Column2", 0);
        // Both widths must be stored and positive, or the constructor's layout stays. Stored
        // values from 1 to 4 are raised to 5 so that a column can still be seen.
        if (first > 0 && second > 0) {
            grid->setColumnWidth(0, std::max(first, 5));
            grid->setColumnWidth(1, std::max(second, 5));
        }
    }
    shown = true;
}

// Copies the whole list rather than one item, so it can be called at any time, with or without a
// change.
void TFormWatch::ReadChoiceFromList() {
    for (int k = 0; k < list->count(); ++k)
        chosen[std::size_t(k)] = list->item(k)->checkState() == Qt::Checked;
}

// Apply is offered on the variables list alone, which is page 1.
void TFormWatch::InspectScreen() { applyButton->setVisible(pages->currentIndex() == 1); }

// Rebuilds the grid and the unchosen names from the ticks. With Material, A and B listed and A
// unticked, row 0 is Material, row 1 is B and unchosen holds A.
void TFormWatch::FillVariables() {
    ReadChoiceFromList();
    int rows = 0;
    for (int k = 0; k < entries.size(); ++k)
        rows += chosen[std::size_t(k)];
    // One empty row remains when nothing is chosen, under the red notice that is then shown.
    grid->setRowCount(std::max(rows, 1));
    grid->clearContents();
    unchosen.clear();
    int row = 0;
    for (int k = 0; k < entries.size(); ++k) {
        if (chosen[std::size_t(k)])
            grid->setItem(row++, 0, new QTableWidgetItem(entries[k]));
        else
            unchosen << entries[k];
    }
    panelNoVars->setVisible(row == 0);
    // clearContents has removed the value cells too, so ClearValues has nothing to blank until
    // DisplayVariables writes again.
    valuesShown = false;
}

void TFormWatch::DisplayVariables(std::int32_t cell, double x, double y) {
    std::vector<FoundValueType> items;
    // Entry k >= 1 is the (k - 1)-th shown variable; hidden ones are skipped.
    int shownIndex = 0;
    // Maps positions among the shown variables to indices in the full list. If P, Q and R exist
    // and Q is hidden, this holds 0 and 2, so entry 2, which is R, has shownIndex 1 and leads to
    // variable 2.
    std::vector<int> shownVariables;
    for (int v = 0; v < view.VariableCount(); ++v)
        if (!ViewParam::IsHiddenVariable(view.variables[std::size_t(v)].name))
            shownVariables.push_back(v);
    // shownIndex advances for unticked entries as well, since it counts positions in the list and
    // not rows of the grid.
    for (int k = 1; k < entries.size() && items.size() < MaxWatched; ++k, ++shownIndex)
        if (chosen[std::size_t(k)] && shownIndex < int(shownVariables.size())) {
            FoundValueType item;
            item.variable = shownVariables[std::size_t(shownIndex)];
            items.push_back(item);
        }
    std::int32_t foundCell = 0, c1 = 0, c2 = 0, c3 = 0;
    bool found = false;
    // Called even when no variable is chosen, because the material row needs foundCell.
    view.FindValuesAt(cell, int(items.size()), x, y, items.data(), foundCell, c1, c2, c3, found);
    if (!found) {
        ClearValues();
        return;
    }
    // More entries can be ticked than the grid has rows until FillVariables runs again, and values
    // beyond the last row are dropped. A cell is created on its first value and afterwards touched
    // only when its text differs.
    auto write = [this](int row, const QString &text) {
        if (row >= grid->rowCount())
            return;
        QTableWidgetItem *item = grid->item(row, 1);
        if (!item)
            grid->setItem(row, 1, new QTableWidgetItem(text));
        else if (item->text() != text)
            item->setText(text);
    };
    // Follows the row order of FillVariables: material first if chosen, then the variables.
    int row = 0;
    if (chosen[0])
        write(row++, QString::fromStdString(view.GetCellMaterialName(foundCell)));
    for (const FoundValueType &item : items)
        write(row++, QString::fromStdString(FormatFloat4(item.value)));
    valuesShown = true;
}

void TFormWatch::ClearValues() {
    // Repeated calls away from the mesh cost nothing once the values are blank.
    if (!valuesShown)
        return;
    for (int row = 0; row < grid->rowCount(); ++row)
        if (QTableWidgetItem *item = grid->item(row, 1))
            item->setText("");
    valuesShown = false;
}

QString TFormWatch::Cell(int row, int column) const {
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

int TFormWatch::DataRows() const { return grid->rowCount(); }

void TFormWatch::SetWatchFont(const std::string &text) {
    fontText = text;
    FontSpec spec;
    TextToFont(text, spec);
    grid->setFont(spec.font);
    list->setFont(spec.font);
    const int height = QFontMetrics(spec.font).height();
    // Row height follows the font, with one pixel to spare, so that larger text is not cut off.
    grid->verticalHeader()->setDefaultSectionSize(height + 1);
}

void TFormWatch::Closing() {
    platform::IniFile *settings = Settings();
    // The callback runs before the settings test, so it is told of the closing even when there are
    // none to write.
    if (closed)
        closed();
    if (!settings)
        return;
    settings->WriteString("Watch", "Font", fontText);
    settings->WriteInteger("WatchList", "Column1", grid->columnWidth(0));
    settings->WriteInteger("WatchList", "Column2", grid->columnWidth(1));
    // Brings unchosen up to date with ticks that were never applied, so they are saved too.
    FillVariables();
    if (unchosen == unchosenAtOpen)
        return;
    // The old section goes first; a shorter list would otherwise leave stale entries behind, such
    // as Var3 after a change from three names to two.
    settings->EraseSection("Watch Vars");
    settings->WriteInteger("Watch Vars", "NVars", int(unchosen.size()));
    for (int i = 0; i < unchosen.size(); ++i)
        settings->WriteString("Watch Vars", "Var" + std::to_string(i + 1), unchosen[i].toStdString());
}

}  // namespace viewer
