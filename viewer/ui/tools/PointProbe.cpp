/*
 * Lists the point probes of a view, lets the user type, nudge or delete them, and tabulates the
 * shown variables at the current one. The probes live in the view; the grids hold text copies, so
 * a change goes to the view first and the grids are refreshed from it. Probes are numbered from 1
 * while grid rows start at 0, and y has the opposite sign in the grid. Two flags steer the
 * selection handler: quiet mutes it while code moves the selection, editMode while coordinates are
 * typed.
 */
#include "viewer/ui/tools/PointProbe.h"

#include "foundation/FDialogs.h"
#include "foundation/Scale.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/WndPos.h"
#include "viewer/ui/frames/FrPickers.h"
#include "viewer/ui/tools/ProbeTable.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

// A QPointer turns null by itself when the window is destroyed, so Instance() cannot return a
// dangling pointer.
QPointer<TFormPointProbe> instance;

// One width for the column of buttons beside the probe list.
template <class Button> Button *ColumnButton(QWidget *parent, const char *name, const QString &text,
                                             const QString &hint = {}) {
    auto *button = new Button(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return button;
}

}  // namespace

TFormPointProbe::TFormPointProbe(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolForm(view, std::move(redraw), "PointProbe", parent) {
    instance = this;
    setObjectName("FormPointProbe");
    setWindowTitle("Point probe");
    // Set before the window first appears; Closing puts it back to ProbeNone.
    view.ActiveProbeKind = ViewProbes::ProbePoint;
    resize(460, 560);

    auto *values = new QGroupBox("Values", this);
    values->setObjectName("GroupBoxValues");
    groupValues = values;
    gridValues = ProbeGrid(values, "StringGridValues", {"Name", "Value"});
    gridValues->setColumnWidth(0, 140);
    gridValues->setSelectionMode(QAbstractItemView::NoSelection);
    gridValues->setFocusPolicy(Qt::NoFocus);
    (new QVBoxLayout(values))->addWidget(gridValues);
    auto *panelTop = new QWidget(this);
    panelTop->setObjectName("PanelTop");
    auto *topLayout = new QVBoxLayout(panelTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(values);

    auto *panelBottom = new QWidget(this);
    panelBottom->setObjectName("PanelBottom");
    auto *probes = new QGroupBox("ProbesList", panelBottom);
    probes->setObjectName("GroupBoxPobes");
    gridProbes = ProbeGrid(probes, "StringGridProbes", {"N", "X", "Y"});
    gridProbes->setColumnWidth(1, 110);
    panelMove = new QGroupBox("Move point", probes);
    panelMove->setObjectName("PanelMovePoint");
    frameMove = new TFrameMove(panelMove);
    frameMove->setObjectName("FrameMovePointProbe");
    frameMove->Init();
    frameMove->setMinimumSize(72, 72);
    (new QVBoxLayout(panelMove))->addWidget(frameMove);
    editButton = ColumnButton<QPushButton>(probes, "BitBtnEdit", "Edit XY");
    applyButton = ColumnButton<QPushButton>(probes, "BitBtnApplyEdit", "Apply XY");
    cancelButton = ColumnButton<QPushButton>(probes, "BitBtnCancelEdit", "Cancel");
    deleteButton = ColumnButton<QToolButton>(probes, "SpeedButtonDelete", "Delete", "Delete value");
    deleteAllButton = ColumnButton<QToolButton>(probes, "SpeedButtonDeleteAll", "Delete all", "Clear all");
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(editButton);
    buttons->addWidget(applyButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(deleteButton);
    buttons->addWidget(deleteAllButton);
    buttons->addStretch(1);
    auto *probesLayout = new QHBoxLayout(probes);
    probesLayout->addWidget(gridProbes, 1);
    probesLayout->addWidget(panelMove, 0, Qt::AlignTop);
    probesLayout->addLayout(buttons);
    auto *bottomLayout = new QVBoxLayout(panelBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(probes);
    // The list takes 122 design pixels, never less than 160.
    const int listHeight = std::max(int(std::nearbyint(GetScaleFactor() * 122)), 160);
    QSplitter *splitter = ProbeListSplitter(*this, *panelTop, *panelBottom, listHeight, 160, 200);

    panelStatus = new QLabel(this);
    panelStatus->setObjectName("PanelStatus");
    auto *close = new QPushButton("Close", this);
    close->setObjectName("BitBtnClose");
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(panelStatus, 1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    frameMove->onMove = [this](int dx, int dy) { ApplyMoveProc(dx, dy); };
    connect(gridProbes, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Changes made by code are skipped under quiet, and moving between cells while editing
        // must not reselect probes. The count check matters for an empty list, whose single blank
        // row has no probe behind it.
        if (quiet || editMode || row < 0 || row >= this->view.GetPointProbesCount())
            return;
        this->view.SelectPointProbe(row + 1);
        RedrawView();
        ShowProbeValues();
    });
    connect(editButton, &QPushButton::clicked, this, &TFormPointProbe::EditXY);
    connect(applyButton, &QPushButton::clicked, this, &TFormPointProbe::ApplyEdit);
    connect(cancelButton, &QPushButton::clicked, this, &TFormPointProbe::CancelEdit);
    connect(deleteButton, &QToolButton::clicked, this, &TFormPointProbe::DeleteCurrent);
    connect(deleteAllButton, &QToolButton::clicked, this, &TFormPointProbe::DeleteAll);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

TFormPointProbe::~TFormPointProbe() = default;

TFormPointProbe *TFormPointProbe::Instance() { return instance; }

void TFormPointProbe::FirstShow() {
    // Read before FillList, which ends in ShowProbeValues: that method takes its rows from these
    // names.
    variableNames = QString::fromStdString(view.VisibleVariableNames()).split('\n', Qt::SkipEmptyParts);
    RestoreColumnWidths(gridProbes, "PointProbe-XY");
    RestoreColumnWidths(gridValues, "PointProbe-Values");
    FillList(1);
    if (view.GetPointProbesCount() > 0) {
        // FillList moves the grid's selection under quiet, so the handler did not pass it on; the
        // view has to be told here.
        view.SelectPointProbe(1);
        RedrawView();
    }
}

// Rebuilds the probe list from the view and makes probe current (1-based) the selected one, then
// brings the buttons and the value table in line. Text typed but not applied is lost, which is
// what CancelEdit relies on.
void TFormPointProbe::FillList(int current) {
    quiet = true;
    const int n = view.GetPointProbesCount();
    // With no probes one blank row is kept, so the grid's row count is not the number of probes;
    // code that needs that number asks the view.
    gridProbes->setRowCount(std::max(n, 1));
    gridProbes->clearContents();
    for (int i = 1; i <= n; ++i) {
        float x = 0, y = 0;
        view.GetPointProbeXY(i, x, y);
        auto *number = new QTableWidgetItem(QString::number(i));
        // The number is the probe's position in the view, not data, so it stays fixed even while
        // the coordinates are being edited.
        number->setFlags(number->flags() & ~Qt::ItemIsEditable & ~Qt::ItemIsSelectable);
        gridProbes->setItem(i - 1, 0, number);
        gridProbes->setItem(i - 1, 1, new QTableWidgetItem(CoordinateText(x)));
        // The sign is turned here and turned back in ApplyEdit: a probe stored at y = -2.5 is
        // listed as 2.5.
        gridProbes->setItem(i - 1, 2, new QTableWidgetItem(CoordinateText(-y)));
    }
    // The clamp lets callers pass a row that no longer exists: with 2 probes left, current = 3
    // selects probe 2, which is grid row 1.
    if (n > 0)
        gridProbes->setCurrentCell(std::clamp(current, 1, n) - 1, 1);
    quiet = false;
    InspectScreen();
    ShowProbeValues();
}

// Derives the state of every control from two facts, whether there are probes and whether they are
// being edited. It has to be called after either changes. Moving and deleting are off during an
// edit, so the rows keep matching the probes they were filled from.
void TFormPointProbe::InspectScreen() {
    const bool any = view.GetPointProbesCount() > 0;
    groupValues->setVisible(any);
    panelMove->setVisible(any && !editMode);
    editButton->setVisible(any);
    editButton->setEnabled(!editMode);
    applyButton->setVisible(editMode);
    cancelButton->setVisible(editMode);
    deleteButton->setEnabled(any && !editMode);
    deleteAllButton->setEnabled(any && !editMode);
    panelStatus->setText(QString(" Shift+Click picture to add point") +
                         (any ? "; Alt+Click to move selected point" : "") + ".");
}

// The 1-based number of the current probe; 0 when the grid has no current cell, because Qt then
// reports row -1.
int TFormPointProbe::CurrentRow() const { return gridProbes->currentRow() + 1; }

// Fills one row for each shown name with the variable's value at the current probe. Without a
// probe, without a matching variable or where no value is found, the row stays and reads "Not
// available.".
void TFormPointProbe::ShowProbeValues() {
    gridValues->setRowCount(int(variableNames.size()));
    const int n = CurrentRow();
    float x = 0, y = 0;
    const bool probe = view.GetPointProbeXY(n, x, y);
    for (int shown = 0; shown < variableNames.size(); ++shown) {
        // A place in the list of shown names is not a variable's index in the view, so it is
        // translated first; a negative result means there is nothing to look up.
        const int v = ShownVariable(view, shown);
        double value = 0;
        bool found = false;
        if (probe && v >= 0)
            view.ValueAtPoint(0, v, x, y, value, found);
        auto *name = new QTableWidgetItem(variableNames[shown]);
        name->setToolTip(variableNames[shown]);
        gridValues->setItem(shown, 0, name);
        gridValues->setItem(shown, 1, new QTableWidgetItem(
                                          found ? QString::fromStdString(FormatE30(value))
                                                : QString("Not available.")));
    }
    // Names keep their room, however narrow the column was left.
    const int kept = gridValues->columnWidth(0);
    // Fitting may narrow the column as well as widen it, so the larger width wins: kept at 140,
    // names needing 180 give 180, names needing 90 leave 140.
    gridValues->resizeColumnToContents(0);
    gridValues->setColumnWidth(0, std::max(kept, gridValues->columnWidth(0)));
}

QString TFormPointProbe::ValueText(int row) const {
    const QTableWidgetItem *item = gridValues->item(row, 1);
    return item ? item->text() : QString();
}

// With no probes the only row is the blank one, and there would be nothing to write back.
void TFormPointProbe::EditXY() {
    if (view.GetPointProbesCount() == 0)
        return;
    editMode = true;
    SetGridEditing(*gridProbes, true);
    InspectScreen();
}

// Works in two passes, so a bad cell in the last row leaves all probes as they were. On failure
// the window stays in edit mode with the offending cell current, ready to be corrected.
bool TFormPointProbe::ApplyEdit() {
    const int n = view.GetPointProbesCount();
    std::vector<std::pair<double, double>> xy(std::size_t(std::max(n, 0)));
    // Every row is checked before any is written.
    for (int row = 0; row < n; ++row) {
        double x = 0, y = 0;
        // In a symmetric view x may not be negative; zero, on the axis, is accepted.
        if (!CellNumber(*gridProbes, row, 1, x) || (view.symmetric && x < 0)) {
            gridProbes->setCurrentCell(row, 1);
            ErrorBox(this, "Invalid \"X\" value.", "Probes");
            return false;
        }
        if (!CellNumber(*gridProbes, row, 2, y)) {
            gridProbes->setCurrentCell(row, 2);
            ErrorBox(this, "Invalid \"Y\" value.", "Probes");
            return false;
        }
        // Back to the sign used by the view; FillList turned it for display.
        xy[std::size_t(row)] = {x, -y};
    }
    for (int row = 0; row < n; ++row)
        view.SetPointProbeXY(row + 1, xy[std::size_t(row)].first, xy[std::size_t(row)].second);
    const int current = CurrentRow();
    // Must follow the writing loop: leaving edit mode refills the grid from the view, and before
    // the loop that would bring back the old coordinates.
    CancelEdit();
    FillList(current);
    RedrawView();
    return true;
}

// Nothing typed has reached the view yet, so refilling the list from it is enough to undo the
// edit. ApplyEdit also leaves edit mode through here.
void TFormPointProbe::CancelEdit() {
    editMode = false;
    SetGridEditing(*gridProbes, false);
    FillList(CurrentRow());
}

void TFormPointProbe::DeleteCurrent() {
    const int n = CurrentRow();
    // Rejects both the absence of a current cell (0) and the blank row of an empty list (1 with a
    // count of 0).
    if (n < 1 || n > view.GetPointProbesCount())
        return;
    view.DeletePointProbe(n);
    view.SetModified();
    RedrawView();
    // The probe before the deleted one becomes current: deleting 3 selects 2, deleting 1 selects
    // the new 1.
    FillList(std::max(n - 1, 1));
}

void TFormPointProbe::DeleteAll() {
    if (YesNoBox(this, "Delete all probes ?", "Probes") != MrYes)
        return;
    view.DeleteAllPointProbes();
    view.SetModified();
    RedrawView();
    FillList(1);
}

// The arrow pad's step for the current probe. Only its two cells are rewritten, not the list, so
// the selection stays put during a run of steps.
void TFormPointProbe::ApplyMoveProc(int dx, int dy) {
    const int n = CurrentRow();
    if (n < 1 || n > view.GetPointProbesCount() || (dx == 0 && dy == 0))
        return;
    view.ShiftPointProbe(n, dx, dy);
    float x = 0, y = 0;
    // The position is read back from the view rather than computed here, so the cells show what
    // the view really holds after the shift.
    view.GetPointProbeXY(n, x, y);
    gridProbes->item(n - 1, 1)->setText(CoordinateText(x));
    gridProbes->item(n - 1, 2)->setText(CoordinateText(-y));
    view.RedrawProbes();
    // While the view is busy the value table keeps its previous contents; the coordinates are
    // updated regardless.
    if (!view.IsBusy())
        ShowProbeValues();
}

// Makes the last probe current, in the grid and in the view. The second step is needed because
// FillList does not pass its selection on.
void TFormPointProbe::ReloadProbesList() {
    FillList(view.GetPointProbesCount());
    if (view.GetPointProbesCount() > 0)
        view.SelectPointProbe(view.GetPointProbesCount());
}

void TFormPointProbe::RefreshProbesList() {
    const QStringList shown =
        QString::fromStdString(view.VisibleVariableNames()).split('\n', Qt::SkipEmptyParts);
    // Other variables close the window; the same ones named the other way
    // (names only, or names and units) are shown with their new names.
    if (CompareShownNames(variableNames, shown) == 2) {
        close();
        return;
    }
    // Replaced before the table is refilled, since both the row count and the name column come
    // from this list.
    variableNames = shown;
    ShowProbeValues();
}

// Follows a selection made elsewhere. The handler is muted, so the view is neither asked to select
// the probe again nor redrawn; an unknown number is ignored.
void TFormPointProbe::PositionList(int n) {
    if (n < 1 || n > view.GetPointProbesCount())
        return;
    quiet = true;
    gridProbes->setCurrentCell(n - 1, 1);
    quiet = false;
    ShowProbeValues();
}

bool TFormPointProbe::CanClose() const { return ToolForm::CanClose() && !frameMove->Moving(); }

void TFormPointProbe::Closing() {
    hide();
    // Both the probe kind and the selection are reset before the redraw, so that the new picture
    // is drawn without them.
    view.ActiveProbeKind = ViewProbes::ProbeNone;
    view.SelectPointProbe(0);
    RedrawView();
    SaveColumnWidths(gridProbes, "PointProbe-XY");
    SaveColumnWidths(gridValues, "PointProbe-Values");
}

}  // namespace viewer
