/*
 * Shows the frame probes in a grid and, for the current one, charts a variable over the frames and
 * writes a table of all counted variables. The model object view holds the probes; the grid is a
 * copy that FillList rewrites, and actions on a probe change the model first and then refresh
 * grid, picture and chart. Rows and probes are linked by number: grid row r stands for probe r +
 * 1. The quiet flag mutes the grid and tab handlers while code moves the selection, so those paths
 * call ShowProbeChart themselves. InspectScreen derives the state of the controls from the probe
 * count and editMode, and so has to run after either changes.
 */
#include "viewer/ui/tools/FrameProbe.h"

#include "foundation/FDialogs.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/WaitPanel.h"
#include "viewer/ui/WndPos.h"
#include "viewer/ui/frames/FrPickers.h"
#include "viewer/ui/tools/FrChart.h"
#include "viewer/ui/tools/ProbeTable.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace viewer {

namespace {

// A QPointer becomes null by itself when the window is destroyed, so Instance() does not return a
// dangling pointer and nothing has to reset it.
QPointer<TFormFrameProbe> instance;

QToolButton *Tool(QWidget *parent, const char *name, const QString &text, const QString &hint) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

QPushButton *Push(QWidget *parent, const char *name, const QString &text) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

TFormFrameProbe::TFormFrameProbe(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolForm(view, std::move(redraw), "FrameProbe", parent) {
    instance = this;
    setObjectName("FormFrameProbe");
    setWindowTitle("Frame probe");
    view.ActiveProbeKind = ViewProbes::ProbeFrame;

    panelTop = new QWidget(this);
    panelTop->setObjectName("PanelTop");
    const ProbeChartPages top = BuildProbeChartPages(panelTop, "PageControlVars", "FrameChartFrameProbe");
    pages = top.pages;
    tabVariables = top.tabVariables;
    chart = top.chart;
    memoTable = top.memoTable;

    panelBottom = new QWidget(this);
    panelBottom->setObjectName("PanelBottom");
    gridProbes = ProbeGrid(panelBottom, "StringGridProbes", {"N", "X", "Y"});
    gridProbes->setColumnWidth(1, 110);
    groupMove = new QGroupBox("Move point", panelBottom);
    groupMove->setObjectName("GroupBoxMove");
    frameMove = new TFrameMove(groupMove);
    frameMove->setObjectName("FrameMoveFrameProbe");
    frameMove->Init();
    frameMove->setMinimumSize(72, 72);
    (new QVBoxLayout(groupMove))->addWidget(frameMove);
    editButton = Push(panelBottom, "BitBtnEdit", "Begin edit XY");
    applyButton = Push(panelBottom, "BitBtnApplyEdit", "Apply edit");
    cancelButton = Push(panelBottom, "BitBtnCancelEdit", "Cancel edit");
    deleteButton = Tool(panelBottom, "SpeedButtonDelete", "Delete", "Delete value");
    deleteAllButton = Tool(panelBottom, "SpeedButtonDeleteAll", "Delete all", "Clear all");
    auto *editColumn = new QVBoxLayout;
    editColumn->addWidget(editButton);
    editColumn->addWidget(applyButton);
    editColumn->addWidget(cancelButton);
    editColumn->addWidget(deleteButton);
    editColumn->addWidget(deleteAllButton);
    editColumn->addStretch(1);
    auto *bottomLayout = new QHBoxLayout(panelBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(gridProbes, 1);
    bottomLayout->addWidget(groupMove, 0, Qt::AlignTop);
    bottomLayout->addLayout(editColumn);

    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName("Splitter");
    splitter->addWidget(panelTop);
    splitter->addWidget(panelBottom);
    splitter->setChildrenCollapsible(false);
    panelBottom->setMinimumHeight(100);
    panelTop->setMinimumHeight(200);

    panelStatus = new QLabel(this);
    panelStatus->setObjectName("PanelStatus");
    checkAutohide = new QCheckBox("Auto hide bottom list", this);
    checkAutohide->setObjectName("CheckBoxAutohide");
    auto *close = Push(this, "BitBtnClose", "Close");
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(panelStatus, 1);
    statusRow->addWidget(checkAutohide);
    statusRow->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(statusRow);
    splitter->setSizes({400, 160});
    resize(600, 600);

    menuVariables = new QMenu(this);
    menuVariables->setObjectName("PopupMenuVariables");
    // The helper takes references to both panels, the status label and the check box, so it can be
    // made only after them.
    autohide = new BottomListAutohide(*this, *panelTop, *panelBottom, *panelStatus, *checkAutohide);

    chart->Init();
    frameMove->onMove = [this](int dx, int dy) { ApplyMoveProc(dx, dy); };
    // The grid keeps one blank row when there are no probes, so the row is checked against the
    // model's count and not the grid's. In edit mode a change of cell is just the user moving
    // between inputs and must not refill anything. The lambda writes this->view because the bare
    // name would mean the constructor's parameter, which it does not capture.
    connect(gridProbes, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (quiet || editMode || row < 0 || row >= this->view.GetFrameProbesCount())
            return;
        this->view.SelectFrameProbe(row + 1);
        RedrawView();
        ShowProbeChart();
    });
    connect(tabVariables, &QTabBar::currentChanged, this, [this] {
        if (!quiet)
            ShowProbeChart();
    });
    ConnectVariablesMenu(*tabVariables, *menuVariables);
    connect(editButton, &QPushButton::clicked, this, &TFormFrameProbe::EditXY);
    connect(applyButton, &QPushButton::clicked, this, &TFormFrameProbe::ApplyEdit);
    connect(cancelButton, &QPushButton::clicked, this, &TFormFrameProbe::CancelEdit);
    connect(deleteButton, &QToolButton::clicked, this, &TFormFrameProbe::DeleteCurrent);
    connect(deleteAllButton, &QToolButton::clicked, this, &TFormFrameProbe::DeleteAll);
    connect(top.copy, &QPushButton::clicked, this,
            [this] { CopyTableToClipboard(this, memoTable->toPlainText()); });
    connect(top.save, &QPushButton::clicked, this, [this] { AskAndSaveTable(this, TableLines()); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

TFormFrameProbe::~TFormFrameProbe() = default;

TFormFrameProbe *TFormFrameProbe::Instance() { return instance; }

// The tabs come before the list because the chart needs a current tab to know its variable.
// FillList moves to row 1 silently, so the probe is selected in the model and the picture redrawn
// here by hand.
void TFormFrameProbe::FirstShow() {
    FillTabs();
    RestoreColumnWidths(gridProbes, "FrameProbe-XY");
    FillList(1);
    if (view.GetFrameProbesCount() > 0) {
        view.SelectFrameProbe(1);
        RedrawView();
        ShowProbeChart();
    }
}

void TFormFrameProbe::FillTabs() {
    // The list is kept as a member because RefreshProbesList later compares it with the model's
    // names to see whether the tabs are out of date.
    variableNames = QString::fromStdString(view.VisibleVariableNames()).split('\n', Qt::SkipEmptyParts);
    quiet = true;
    FillVariableTabs(*tabVariables, *menuVariables, variableNames);
    quiet = false;
}

// Rebuilds the grid from the model and makes the given 1-based probe current. The number is
// clamped, so callers may pass one that no longer exists: 5 with three probes left gives probe 3,
// grid row 2. The chart is not recomputed here, only hidden when no probe remains.
void TFormFrameProbe::FillList(int current) {
    quiet = true;
    const int n = view.GetFrameProbesCount();
    gridProbes->setRowCount(std::max(n, 1));
    gridProbes->clearContents();
    for (int i = 1; i <= n; ++i) {
        float x = 0, y = 0;
        view.GetFrameProbeXY(i, x, y);
        auto *number = new QTableWidgetItem(QString::number(i));
        // The number column shows the position in the list and is not data, so it stays read-only
        // even while the grid is being edited.
        number->setFlags(number->flags() & ~Qt::ItemIsEditable & ~Qt::ItemIsSelectable);
        gridProbes->setItem(i - 1, 0, number);
        gridProbes->setItem(i - 1, 1, new QTableWidgetItem(CoordinateText(x)));
        // The grid shows y with the opposite sign to the model. Each place that writes a cell or
        // reads one back has to flip it, as ApplyEdit and ApplyMoveProc do; a missed flip would
        // mirror the probe.
        gridProbes->setItem(i - 1, 2, new QTableWidgetItem(CoordinateText(-y)));
    }
    if (n > 0)
        gridProbes->setCurrentCell(std::clamp(current, 1, n) - 1, 1);
    quiet = false;
    if (n == 0)
        chart->hide();
    InspectScreen();
}

// Shows or enables each control from two facts, whether there are probes and whether the grid is
// being edited. Moving and deleting are barred during an edit, since both rewrite cells and would
// overwrite what the user has typed.
void TFormFrameProbe::InspectScreen() {
    const bool any = view.GetFrameProbesCount() > 0;
    if (!any)
        pages->setCurrentIndex(0);
    pages->setEnabled(any);
    tabVariables->setEnabled(any);
    groupMove->setVisible(any && !editMode);
    editButton->setVisible(any);
    editButton->setEnabled(!editMode);
    applyButton->setVisible(editMode);
    cancelButton->setVisible(editMode);
    deleteButton->setEnabled(any && !editMode);
    deleteAllButton->setEnabled(any && !editMode);
    panelStatus->setText(QString(" Shift+Click picture to add point") +
                         (any ? "; Alt+Click to move point" : "") + ".");
}

// Returns the 1-based probe number, or 0 when the grid has no current cell because Qt then reports
// row -1. With an empty list the blank row can still give 1, so callers also compare the result
// with the probe count.
int TFormFrameProbe::CurrentRow() const { return gridProbes->currentRow() + 1; }

int TFormFrameProbe::TabVariable() const { return ShownVariable(view, tabVariables->currentIndex()); }

// Fills the chart and the table for the current probe from values already counted per frame, and
// does nothing when the row has no probe. The order matters: the values are brought up to date
// first, then read.
void TFormFrameProbe::ShowProbeChart() {
    const int probe = CurrentRow();
    if (view.GetFrameProbesCount() == 0 || probe < 1 || probe > view.GetFrameProbesCount())
        return;
    // Counting goes through the frames and may take long, so it runs only when the model marks the
    // values as out of date. Pop-ups are off and a wait panel is shown for that time; both must be
    // restored before going on.
    if (view.FrameValuesDirty) {
        EnablePopUps(false);
        ShowWaitPanel(this, "Counting...");
        view.CountFrameProbeValues();
        HideWaitPanel();
        EnablePopUps(true);
    }
    chart->PreparePanelWait();
    // The reference is taken after the counting, so it sees the new values. The early return above
    // guarantees that probe - 1 is a valid index.
    const FrameProbeType &p = view.frameProbes[std::size_t(probe - 1)];
    const int frames = int(view.frames.size());
    // The count covers the first 100 variables.
    const int variables = std::min(view.VariableCount(), 100);
    // The tab gives a variable index from 0, while the loops and the value lookup below count
    // variables from 1.
    const int charted = TabVariable() + 1;
    // Finds one value in the probe's flat array, or null when there is none. FrameValueIndex
    // counts from 1, hence the - 1, and the bounds test covers an array shorter than expected. A
    // variable past the counted ones gives null too, so a tab beyond the limit charts no values.
    const auto valueOf = [&](int frame, int variable) -> const FrameProbeValueType * {
        const int index = view.FrameValueIndex(frame, variable) - 1;
        return variable <= variables && index >= 0 && index < int(p.values.size())
                   ? &p.values[std::size_t(index)]
                   : nullptr;
    };

    std::vector<ChartXYListType> points;
    QStringList header;
    QList<int> widths;
    for (int v = 1; v <= variables; ++v) {
        header << QString::fromStdString(view.VariableLongName(v));
        // Column widths are counted in characters and start at the header's length. A header of 8
        // characters over values of up to 14 ends as 14, which later sets the tab stops.
        widths << int(header.back().size());
    }
    QStringList lines{header.join('\t')};
    for (int f = 1; f <= frames; ++f) {
        const FrameProbeValueType *value = valueOf(f, charted);
        // Every frame adds a point even without a value, so x stays equal to the frame number. The
        // last field marks such a point invalid, and its y of 0 is only a filler.
        points.push_back({double(f), value ? value->value : 0, 2, value && value->found});
        QStringList line;
        for (int v = 1; v <= variables; ++v) {
            const FrameProbeValueType *item = valueOf(f, v);
            line << (item && item->found ? QString::fromStdString(FormatE30(item->value)) : QString("N/A"));
            widths[v - 1] = std::max(widths[v - 1], int(line.back().size()));
        }
        lines << line.join('\t');
    }
    memoTable->setPlainText(lines.join('\n'));
    chart->ShowChartPoints(std::uint16_t(frames),
                           TFrameChart::FlagBars | TFrameChart::FlagPointsList | TFrameChart::FlagNoXAxis,
                           points);
    SetMemoTabStops(*memoTable, widths);
    chart->HidePanelWait();
}

QStringList TFormFrameProbe::TableLines() const { return memoTable->toPlainText().split('\n'); }

bool TFormFrameProbe::SaveTable(const QString &fileName) {
    return SaveTableLines(this, fileName, TableLines());
}

// editMode is set before InspectScreen because that method reads it to swap the edit button for
// the apply and cancel buttons.
void TFormFrameProbe::EditXY() {
    if (view.GetFrameProbesCount() == 0)
        return;
    editMode = true;
    SetGridEditing(*gridProbes, true);
    InspectScreen();
}

// Writes the edited grid to the model, or nothing at all if one cell is bad. On an error the
// cursor goes to the wrong cell and edit mode stays on, so the user can correct it without losing
// the other entries. A symmetric view also rejects a negative X.
bool TFormFrameProbe::ApplyEdit() {
    const int n = view.GetFrameProbesCount();
    std::vector<std::pair<double, double>> xy(std::size_t(std::max(n, 0)));
    // Every row is checked before any is written.
    for (int row = 0; row < n; ++row) {
        double x = 0, y = 0;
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
        xy[std::size_t(row)] = {x, -y};
    }
    for (int row = 0; row < n; ++row)
        view.SetFrameProbeXY(row + 1, xy[std::size_t(row)].first, xy[std::size_t(row)].second);
    const int current = CurrentRow();
    // Besides leaving edit mode this refills the grid from the model, so it may run only after the
    // new coordinates have been stored.
    CancelEdit();
    FillList(current);
    RedrawView();
    ShowProbeChart();
    return true;
}

// Typed text lives only in the grid, so reading the cells again from the model is all it takes to
// drop it.
void TFormFrameProbe::CancelEdit() {
    editMode = false;
    SetGridEditing(*gridProbes, false);
    FillList(CurrentRow());
}

void TFormFrameProbe::DeleteCurrent() {
    const int n = CurrentRow();
    if (n < 1 || n > view.GetFrameProbesCount())
        return;
    view.DeleteFrameProbe(n);
    view.SetModified();
    RedrawView();
    // The row above the deleted one becomes current: after deleting probe 3 it is 2, and after
    // deleting probe 1 the max keeps it at 1. The row is set silently, so the model is told of the
    // selection just below.
    FillList(std::max(n - 1, 1));
    if (view.GetFrameProbesCount() > 0) {
        view.SelectFrameProbe(CurrentRow());
        ShowProbeChart();
    }
}

void TFormFrameProbe::DeleteAll() {
    if (YesNoBox(this, "Delete all probes ?", "Probes") != MrYes)
        return;
    view.DeleteAllFrameProbes();
    view.SetModified();
    RedrawView();
    FillList(1);
}

// Moves the current probe by a step from the move control. A step of 0, 0 moves nothing and
// recomputes the chart; other steps update just the two cells and the drawn probes, which keeps a
// continued move quick.
void TFormFrameProbe::ApplyMoveProc(int dx, int dy) {
    const int n = CurrentRow();
    if (n < 1 || n > view.GetFrameProbesCount())
        return;
    if (dx == 0 && dy == 0) {
        ShowProbeChart();
        return;
    }
    view.ShiftFrameProbe(n, dx, dy);
    view.SetModified();
    float x = 0, y = 0;
    view.GetFrameProbeXY(n, x, y);
    gridProbes->item(n - 1, 1)->setText(CoordinateText(x));
    gridProbes->item(n - 1, 2)->setText(CoordinateText(-y));
    view.RedrawProbes();
}

// Rereads the list and goes to its last probe. With an empty list FillList has already hidden the
// chart, so there is nothing to select.
void TFormFrameProbe::ReloadProbesList() {
    const int n = view.GetFrameProbesCount();
    FillList(n);
    if (n == 0)
        return;
    view.SelectFrameProbe(n);
    ShowProbeChart();
}

// Compares the names on the tabs with the model's current ones. A difference of 2 closes the
// window, 1 rebuilds the tabs, and other results leave them alone. The closing flag keeps a call
// that arrives during Closing from starting a second close.
void TFormFrameProbe::RefreshProbesList() {
    if (closing)
        return;
    const int difference = CompareShownNames(
        variableNames, QString::fromStdString(view.VisibleVariableNames()).split('\n', Qt::SkipEmptyParts));
    if (difference == 2)
        close();
    else if (difference == 1)
        FillTabs();
}

// Moves the grid to a probe without selecting it in the model or redrawing the picture, which the
// muted handler would otherwise do.
void TFormFrameProbe::PositionList(int n) {
    if (n < 1 || n > view.GetFrameProbesCount())
        return;
    quiet = true;
    gridProbes->setCurrentCell(n - 1, 1);
    quiet = false;
    ShowProbeChart();
}

void TFormFrameProbe::ShowBottomList(bool visible) { autohide->ShowList(visible); }

void TFormFrameProbe::TimerAutohideTick(QPoint globalMouse) { autohide->Tick(globalMouse); }

bool TFormFrameProbe::CanClose() const { return ToolForm::CanClose() && !frameMove->Moving(); }

// The flag goes up first so that calls caused by the steps below find it set. The probe kind and
// the selection are reset before RedrawView, because the redraw has to show the picture without
// them. Widths are saved while the grid still exists.
void TFormFrameProbe::Closing() {
    closing = true;
    autohide->Stop();
    hide();
    view.ActiveProbeKind = ViewProbes::ProbeNone;
    view.SelectFrameProbe(0);
    RedrawView();
    SaveColumnWidths(gridProbes, "FrameProbe-XY");
    menuVariables->clear();
    chart->Done();
}

}  // namespace viewer
