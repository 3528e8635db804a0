/*
 * Shows the line probes in a grid and, for the current one, samples the view's variables along the
 * line, charts one of them and writes all to a table. ShowProbeChart is the centre: selection,
 * edits, moves, a new point count and model changes all end there. It may be overtaken by a newer
 * drawing attempt, so it checks its attempt number as it goes and drops stale results. The
 * computing counter keeps the window from closing or deleting probes meanwhile, and shownInputs
 * remembers what the finished chart was made from so that a needless refresh can be skipped. As
 * each probe stores its own variable, a change of probe also has to move the tab.
 */
#include "viewer/ui/tools/LinProbe.h"

#include "foundation/FDialogs.h"
#include "platform/IniFile.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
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
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace viewer {

namespace {

// Turns null by itself when the window is destroyed, so a caller of Instance() can test the result
// to learn whether the window exists.
QPointer<TFormLinProbe> instance;
// Passed to the base class and used for this window's own setting, so changing the text would lose
// what users have saved under it.
const char *const IniSection = "LinProbe";

QToolButton *Tool(QWidget *parent, const char *name, const QString &text, const QString &hint = {}) {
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

TFormLinProbe::TFormLinProbe(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolForm(view, std::move(redraw), IniSection, parent) {
    instance = this;
    setObjectName("FormLinProbe");
    setWindowTitle("Line probe");
    view.ActiveProbeKind = ViewProbes::ProbeLine;

    panelTop = new QWidget(this);
    panelTop->setObjectName("PanelTop");
    const ProbeChartPages top = BuildProbeChartPages(panelTop, "PageControlChartTable", "FrameChartLinProbe");
    pages = top.pages;
    tabVariables = top.tabVariables;
    chart = top.chart;
    memoTable = top.memoTable;

    panelBottom = new QWidget(this);
    panelBottom->setObjectName("PanelBottom");
    gridProbes = ProbeGrid(panelBottom, "StringGridProbes", {"N", "X1", "Y1", "X2", "Y2"});
    groupMove = new QGroupBox("Move line", panelBottom);
    groupMove->setObjectName("GroupBoxMoveLine");
    frameMove = new TFrameMove(groupMove);
    frameMove->setObjectName("FrameMoveLinProbes");
    frameMove->Init();
    frameMove->setMinimumSize(72, 72);
    // Radio buttons with the same parent exclude each other, so the three need no button group.
    // Only the first two are kept as members: when neither is checked, ApplyMoveProc takes it as
    // both ends.
    moveEnd1 = new QRadioButton("X1,Y1", groupMove);
    moveEnd1->setObjectName("RadioButtonMoveLine1");
    moveEnd2 = new QRadioButton("X2,Y2", groupMove);
    moveEnd2->setObjectName("RadioButtonMoveLine2");
    auto *moveBoth = new QRadioButton("Both", groupMove);
    moveBoth->setObjectName("RadioButtonMoveLine3");
    moveBoth->setChecked(true);
    auto *moveChoice = new QVBoxLayout;
    moveChoice->addWidget(moveEnd1);
    moveChoice->addWidget(moveEnd2);
    moveChoice->addWidget(moveBoth);
    auto *moveLayout = new QHBoxLayout(groupMove);
    moveLayout->addWidget(frameMove);
    moveLayout->addLayout(moveChoice);
    swapButton = Tool(panelBottom, "SpeedButtonSwapEnds", "Swap ends");
    checkRefine = new QCheckBox("Ends Refine", panelBottom);
    checkRefine->setObjectName("CheckBoxRefine");
    editButton = Push(panelBottom, "BitBtnEdit", "Edit XY");
    applyButton = Push(panelBottom, "BitBtnApplyEdit", "Apply XY");
    cancelButton = Push(panelBottom, "BitBtnCancelEdit", "Cancel");
    deleteButton = Tool(panelBottom, "SpeedButtonDelete", "Delete", "Delete value");
    deleteAllButton = Tool(panelBottom, "SpeedButtonDeleteAll", "Delete all", "Clear all");
    auto *editColumn = new QVBoxLayout;
    editColumn->addWidget(swapButton);
    editColumn->addWidget(checkRefine);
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
    splitter->setObjectName("SplitterXYList");
    splitter->addWidget(panelTop);
    splitter->addWidget(panelBottom);
    splitter->setChildrenCollapsible(false);
    panelBottom->setMinimumHeight(180);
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
    splitter->setSizes({380, 180});
    resize(640, 640);

    menuVariables = new QMenu(this);
    menuVariables->setObjectName("PopupMenuVariables");
    autohide = new BottomListAutohide(*this, *panelTop, *panelBottom, *panelStatus, *checkAutohide);

    chart->Init();
    chart->onNewCount = [this](std::uint16_t n) { ApplyNPointsProc(n); };
    frameMove->onMove = [this](int dx, int dy) { ApplyMoveProc(dx, dy); };
    // Runs when the user picks another row. SetActiveVariable comes before the chart, because the
    // chart takes its variable from the tab and would otherwise draw the previous probe's
    // variable.
    connect(gridProbes, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (quiet || editMode || row < 0 || row >= this->view.GetLineProbesCount())
            return;
        this->view.SelectLineProbe(row + 1);
        SetActiveVariable();
        RedrawView();
        ShowProbeChart();
    });
    // A tab picked by the user is stored in the probe by name rather than by index, so the choice
    // still fits after the tabs are rebuilt in another order. The row is checked because an empty
    // list still has a blank row.
    connect(tabVariables, &QTabBar::currentChanged, this, [this] {
        if (quiet)
            return;
        const int n = CurrentRow();
        if (n >= 1 && n <= this->view.GetLineProbesCount())
            this->view.SetLineProbeVariable(n, tabVariables->tabText(tabVariables->currentIndex()).toStdString());
        ShowProbeChart();
    });
    ConnectVariablesMenu(*tabVariables, *menuVariables);
    connect(editButton, &QPushButton::clicked, this, &TFormLinProbe::EditXY);
    connect(applyButton, &QPushButton::clicked, this, &TFormLinProbe::ApplyEdit);
    connect(cancelButton, &QPushButton::clicked, this, &TFormLinProbe::CancelEdit);
    connect(deleteButton, &QToolButton::clicked, this, &TFormLinProbe::DeleteCurrent);
    connect(deleteAllButton, &QToolButton::clicked, this, &TFormLinProbe::DeleteAll);
    connect(swapButton, &QToolButton::clicked, this, &TFormLinProbe::SwapEnds);
    // The clicked signal comes from the user and not from setChecked, so setting the box in code
    // would not recompute the chart.
    connect(checkRefine, &QCheckBox::clicked, this, [this] {
        if (this->view.GetLineProbesCount() > 0)
            ShowProbeChart();
    });
    connect(top.copy, &QPushButton::clicked, this,
            [this] { CopyTableToClipboard(this, memoTable->toPlainText()); });
    connect(top.save, &QPushButton::clicked, this, [this] { AskAndSaveTable(this, TableLines()); });
    connect(pages, &QTabWidget::currentChanged, this, [this] {
        if (QWidget *focused = focusWidget())
            focused->clearFocus();
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

TFormLinProbe::~TFormLinProbe() = default;

TFormLinProbe *TFormLinProbe::Instance() { return instance; }

// FillList and FillTabs work silently, so the selection, the tab and the redraw follow explicitly.
// The saved state of the check box is read last and hides the list only after it has been filled.
// Settings may be null, in which case the box stays as it was built.
void TFormLinProbe::FirstShow() {
    FillTabs();
    RestoreColumnWidths(gridProbes, "LinProbe-XY");
    FillList(1);
    if (view.GetLineProbesCount() > 0) {
        view.SelectLineProbe(CurrentRow());
        SetActiveVariable();
        RedrawView();
        ShowProbeChart();
    }
    if (platform::IniFile *settings = Settings())
        checkAutohide->setChecked(settings->ReadBool(IniSection, "HideBottom", false));
    if (checkAutohide->isChecked())
        ShowBottomList(false);
}

void TFormLinProbe::FillTabs() {
    variableNames = QString::fromStdString(view.VisibleVariableNames()).split('\n', Qt::SkipEmptyParts);
    quiet = true;
    FillVariableTabs(*tabVariables, *menuVariables, variableNames);
    quiet = false;
}

// Moves the tab to the variable stored in the current probe. A name that is not among the tabs
// falls back to tab 0. The handler is muted, so this fallback does not overwrite the stored name,
// and the variable is found again if it comes back.
void TFormLinProbe::SetActiveVariable() {
    const QString name = QString::fromStdString(view.GetLineProbeVariable(CurrentRow()));
    int tab = 0;
    for (int i = 0; i < tabVariables->count(); ++i)
        if (tabVariables->tabText(i) == name)
            tab = i;
    quiet = true;
    tabVariables->setCurrentIndex(tab);
    quiet = false;
}

// Rebuilds the grid from the model and makes the given 1-based probe current, clamped to the list:
// 4 with two probes gives row 1, the second probe. The blank row kept for an empty list is why
// other methods test the model's count.
void TFormLinProbe::FillList(int current) {
    quiet = true;
    const int n = view.GetLineProbesCount();
    gridProbes->setRowCount(std::max(n, 1));
    gridProbes->clearContents();
    for (int i = 1; i <= n; ++i) {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        view.GetLineProbeEnds(i, x1, y1, x2, y2);
        auto *number = new QTableWidgetItem(QString::number(i));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable & ~Qt::ItemIsSelectable);
        gridProbes->setItem(i - 1, 0, number);
        gridProbes->setItem(i - 1, 1, new QTableWidgetItem(CoordinateText(x1)));
        // Y is shown with its sign turned around, and ApplyEdit turns it back. Both ends need it,
        // so a change here has to be made in all four places that show or read Y.
        gridProbes->setItem(i - 1, 2, new QTableWidgetItem(CoordinateText(-y1)));
        gridProbes->setItem(i - 1, 3, new QTableWidgetItem(CoordinateText(x2)));
        gridProbes->setItem(i - 1, 4, new QTableWidgetItem(CoordinateText(-y2)));
    }
    if (n > 0)
        gridProbes->setCurrentCell(std::clamp(current, 1, n) - 1, 1);
    quiet = false;
    if (n == 0)
        chart->hide();
    InspectScreen();
}

void TFormLinProbe::InspectScreen() {
    const bool any = view.GetLineProbesCount() > 0;
    if (!any)
        pages->setCurrentIndex(0);
    pages->setEnabled(any);
    tabVariables->setEnabled(any);
    groupMove->setVisible(any && !editMode);
    editButton->setVisible(any);
    editButton->setEnabled(!editMode);
    applyButton->setVisible(editMode);
    cancelButton->setVisible(editMode);
    // The casts give the list a single element type; buttons and a check box have no common type
    // that the compiler would deduce by itself.
    for (QWidget *control : {static_cast<QWidget *>(deleteButton), static_cast<QWidget *>(deleteAllButton),
                             static_cast<QWidget *>(swapButton), static_cast<QWidget *>(checkRefine)})
        control->setEnabled(any && !editMode);
    DisplayPanelStatus();
}

// A line that has its first point but not its second takes precedence over the general hint,
// because the next click then means something else. The text is worked out afresh from the model
// on every call.
void TFormLinProbe::DisplayPanelStatus() {
    QString text = "Shift+Click picture to add first point";
    if (view.LinePlacing == 1)
        text = "Shift+Click picture to add second point (Esc-cancel)";
    else if (view.GetLineProbesCount() > 0)
        text += "; Alt+Click to move point";
    panelStatus->setText(" " + text + ".");
}

int TFormLinProbe::CurrentRow() const { return gridProbes->currentRow() + 1; }

int TFormLinProbe::TabVariable() const { return ShownVariable(view, tabVariables->currentIndex()); }

// Collects what the chart depends on, for comparison with the inputs of the last finished one.
// Anything new that affects the chart must be added here, or RefreshProbesList will keep an old
// chart on screen. Ends and point count are filled only for an existing probe.
TFormLinProbe::ChartInputs TFormLinProbe::CurrentChartInputs() const {
    ChartInputs inputs;
    inputs.values = view.valuesVersion;
    inputs.category = view.currentCategory;
    inputs.frame = view.currentFrame;
    inputs.valueSource = view.valueSource;
    inputs.names = view.VisibleVariableNames();
    inputs.probe = CurrentRow();
    if (inputs.probe >= 1 && inputs.probe <= view.GetLineProbesCount()) {
        view.GetLineProbeEnds(inputs.probe, inputs.ends[0], inputs.ends[1], inputs.ends[2], inputs.ends[3]);
        inputs.points = view.GetLineProbePoints(inputs.probe);
    }
    inputs.variable = TabVariable();
    inputs.refine = checkRefine->isChecked();
    return inputs;
}

// Samples the current line and shows the result. Every path after the counter goes up must reach
// the matching decrement at the end, or the window could never close again.
void TFormLinProbe::ShowProbeChart() {
    const int probe = CurrentRow();
    if (view.GetLineProbesCount() == 0 || probe < 1 || probe > view.GetLineProbesCount())
        return;
    // Taken before the sampling starts, so that what is remembered is the state the chart was made
    // from. The old record is dropped at once: if this run is abandoned, the next refresh finds no
    // match and recomputes.
    const ChartInputs inputs = CurrentChartInputs();
    shownInputs.reset();
    ++computing;
    // When the chart's own attempt number moves away from this one, the loop below stops and
    // neither the table nor the chart is replaced.
    const std::int32_t attempt = chart->GetDrawAttempt();
    chart->PreparePanelWait();
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    view.GetLineProbeEnds(probe, x1, y1, x2, y2);
    // At least two points are needed for a line. This also keeps the total of the steps at 20 or
    // more, so the division by it is never by zero.
    const int points = std::max(view.GetLineProbePoints(probe), 2);
    const double length = std::hypot(double(x2) - x1, double(y2) - y1);

    // The shown variables, and the charted one among them.
    std::vector<FoundValueType> items;
    // Hidden variables are left out, but each entry keeps its index in the full list. The charted
    // variable is matched by that index, not by its place among the shown ones.
    for (int v = 0; v < view.VariableCount(); ++v)
        if (!ViewParam::IsHiddenVariable(view.variables[std::size_t(v)].name))
            items.push_back({v, 0, {}});
    const int charted = TabVariable();

    QStringList lines;
    lines << (QStringList{"X", "Y"} + variableNames).join('\t');
    QList<int> widths(int(items.size()) + 2, 0);

    // Positions in twentieths of a step: whole numbers keep the count exact.
    const long last = 20L * (points - 1);
    const bool refine = checkRefine->isChecked();
    std::vector<long> steps;
    for (long n = 0; n <= last;) {
        steps.push_back(n);
        n += refine && (n <= 4L * (points - 1) || n >= 16L * (points - 1)) ? 1 : 20;
    }

    std::vector<ChartXYListType> samples;
    samples.reserve(steps.size());
    for (std::size_t k = 0; k < steps.size() && chart->DrawAttemptOk(attempt); ++k) {
        // The last sample is placed exactly on the second end instead of being calculated, which
        // avoids rounding and does not depend on the step number. With 2 refined points the steps
        // are 0 to 5, and the sample for step 5 becomes the end.
        const bool final = k + 1 == steps.size();
        const double t = double(steps[k]) / double(last);
        const double x = final ? x2 : x1 + (double(x2) - x1) * t;
        const double y = final ? y2 : y1 + (double(y2) - y1) * t;
        std::int32_t cell = 0, c1 = 0, c2 = 0, c3 = 0;
        bool found = false;
        // With no variables to look up the search is skipped and found stays false, so every
        // sample is marked as having no value.
        if (!items.empty())
            view.FindValuesAt(0, int(items.size()), x, y, items.data(), cell, c1, c2, c3, found);
        double value = 0;
        QStringList line{QString::fromStdString(FormatG12(x)), QString::fromStdString(FormatG12(-y))};
        for (const FoundValueType &item : items) {
            line << QString::fromStdString(FormatE30(item.value));
            if (item.variable == charted)
                value = item.value;
        }
        // A line has X, Y and one cell for each item, which is the size widths was created with,
        // so the index stays in range.
        for (int c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], int(line[c].size()));
        lines << line.join('\t');
        // The x of a sample is its distance from the first end, from 0 to the length of the line.
        // A sample where nothing was found is kept but marked invalid. Its marker size stays 0
        // until the pass below.
        samples.push_back({final ? length : t * length, value, 0, found});
        chart->SetProgressBar(t);
    }
    if (chart->DrawAttemptOk(attempt)) {
        // Markers every tenth of the chart's path, growing toward the second end.
        const auto segment = [&](std::size_t k) {
            const double dx = samples[k].x - samples[k - 1].x;
            // An invalid sample has no real y, so a step to or from it counts only by its
            // horizontal part. Using the stored number would add a jump that is not in the chart.
            const double dy = samples[k].valid && samples[k - 1].valid ? samples[k].y - samples[k - 1].y : 0;
            return std::sqrt(dx * dx + dy * dy);
        };
        double total = 0;
        for (std::size_t k = 1; k < samples.size(); ++k)
            total += segment(k);
        double sinceMarker = 0, fromStart = 0;
        for (std::size_t k = 0; k < samples.size(); ++k) {
            bool marker = k == 0 || k + 1 == samples.size();
            if (k > 0) {
                sinceMarker += segment(k);
                fromStart += segment(k);
                // The second test keeps the final marker from being crowded. On a flat chart of 25
                // even samples the path is 24 steps, so a marker needs more than 2.4 steps since
                // the last: samples 3, 6 and so on to 21 get one, as 21 is below 21.6. The two
                // ends are marked in any case.
                if (sinceMarker > 0.1 * total && fromStart < 0.9 * total) {
                    marker = true;
                    sinceMarker = 0;
                }
            }
            const double t = samples.size() > 1 ? double(k) / double(samples.size() - 1) : 0;
            samples[k].size = marker ? std::uint16_t(ViewMain::MarkerSize(t)) : 0;
        }
        memoTable->setPlainText(lines.join('\n'));
        // The count passed is the probe's own number of points, which the chart's count editor
        // works with. When the ends are refined the list of samples is longer than that.
        chart->ShowChartPoints(std::uint16_t(points), TFrameChart::FlagOwnMarkers | TFrameChart::FlagPointsList |
                                                          TFrameChart::FlagNPoints,
                               samples);
        SetMemoTabStops(*memoTable, widths);
        // Recorded only for a finished chart, so an abandoned run is not mistaken for an
        // up-to-date one.
        shownInputs = inputs;
    }
    // The wait panel is hidden and the counter lowered for an abandoned run as well.
    chart->HidePanelWait();
    --computing;
}

QStringList TFormLinProbe::TableLines() const { return memoTable->toPlainText().split('\n'); }

bool TFormLinProbe::SaveTable(const QString &fileName) {
    return SaveTableLines(this, fileName, TableLines());
}

void TFormLinProbe::EditXY() {
    if (view.GetLineProbesCount() == 0)
        return;
    editMode = true;
    SetGridEditing(*gridProbes, true);
    InspectScreen();
}

// Checks the whole grid before changing a probe, so one bad cell leaves the model as it was and
// the window in edit mode with the cursor on that cell.
bool TFormLinProbe::ApplyEdit() {
    const int n = view.GetLineProbesCount();
    struct Ends {
        double x1, y1, x2, y2;
    };
    std::vector<Ends> ends(std::size_t(std::max(n, 0)));
    static const char *const names[] = {"X1", "Y1", "X2", "Y2"};
    // Every row is checked before any is written.
    for (int row = 0; row < n; ++row) {
        double values[4] = {};
        for (int c = 0; c < 4; ++c) {
            const bool isX = c % 2 == 0;
            // Column 0 holds the number, so value c is in column c + 1: c = 2 is X2 in column 3.
            // In a symmetric view an X below zero is refused, while Y may have either sign.
            if (!CellNumber(*gridProbes, row, c + 1, values[c]) || (isX && view.symmetric && values[c] < 0)) {
                gridProbes->setCurrentCell(row, c + 1);
                ErrorBox(this, QString("Invalid \"") + names[c] + "\" value.", "Probes");
                return false;
            }
        }
        ends[std::size_t(row)] = {values[0], -values[1], values[2], -values[3]};
    }
    for (int row = 0; row < n; ++row) {
        const Ends &e = ends[std::size_t(row)];
        view.SetLineProbeEnds(row + 1, e.x1, e.y1, e.x2, e.y2);
    }
    const int current = CurrentRow();
    // Edit mode ends before FillList, because the InspectScreen call inside it sets the buttons
    // from this flag.
    editMode = false;
    SetGridEditing(*gridProbes, false);
    FillList(current);
    view.SetModified();
    RedrawView();
    ShowProbeChart();
    return true;
}

void TFormLinProbe::CancelEdit() {
    editMode = false;
    SetGridEditing(*gridProbes, false);
    FillList(CurrentRow());
}

// Returns true when nothing is being drawn or sampled; otherwise it tells the user and returns
// false. Callers must stop on false, as deleting a probe would change the list that a running
// calculation is reading.
bool TFormLinProbe::CheckBusy() {
    if (view.drawPassCount == 0 && computing == 0)
        return true;
    ErrorBox(this, "Program in busy.", "Probes");
    return false;
}

void TFormLinProbe::DeleteCurrent() {
    const int n = CurrentRow();
    // The range is tested before CheckBusy, so a click with no probe does nothing instead of
    // bringing up the busy message.
    if (n < 1 || n > view.GetLineProbesCount() || !CheckBusy())
        return;
    view.DeleteLineProbe(n);
    view.SetModified();
    RedrawView();
    // The probe above the deleted one is shown next, and deleting the first one stays at 1. The
    // grid moves silently, so selection, tab and chart follow by hand.
    FillList(std::max(n - 1, 1));
    if (view.GetLineProbesCount() > 0) {
        view.SelectLineProbe(CurrentRow());
        SetActiveVariable();
        ShowProbeChart();
    }
}

void TFormLinProbe::DeleteAll() {
    // The busy test comes first so that the user is not asked to confirm something that would then
    // be refused.
    if (!CheckBusy() || YesNoBox(this, "Delete all probes ?", "Probes") != MrYes)
        return;
    view.DeleteAllLineProbes();
    view.SetModified();
    RedrawView();
    FillList(1);
}

// The lookup's result also serves as the check that the probe exists. Both calls use the model's
// signs, so no Y is turned here. After the swap, distance on the chart is measured from the other
// end.
void TFormLinProbe::SwapEnds() {
    const int n = CurrentRow();
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!view.GetLineProbeEnds(n, x1, y1, x2, y2))
        return;
    view.SetLineProbeEnds(n, x2, y2, x1, y1);
    RedrawView();
    FillList(n);
    view.SetModified();
    ShowProbeChart();
}

void TFormLinProbe::ApplyMoveProc(int dx, int dy) {
    const int n = CurrentRow();
    if (n < 1 || n > view.GetLineProbesCount())
        return;
    // A step of 0, 0 carries no movement and is the call that recomputes the chart. Steps that do
    // move rewrite four cells and redraw the probes, since sampling the line at each one would be
    // slow.
    if (dx == 0 && dy == 0) {
        ShowProbeChart();
        return;
    }
    // The second argument selects what moves: 1 for the first end, 2 for the second and 3 for the
    // whole line.
    view.ShiftLineProbe(n, moveEnd1->isChecked() ? 1 : moveEnd2->isChecked() ? 2 : 3, dx, dy);
    view.SetModified();
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    view.GetLineProbeEnds(n, x1, y1, x2, y2);
    const double shown[] = {x1, -y1, x2, -y2};
    for (int c = 0; c < 4; ++c)
        gridProbes->item(n - 1, c + 1)->setText(CoordinateText(shown[c]));
    view.RedrawProbes();
    chart->ShowAnyway();
}

// Called by the chart when the user enters another number of points. The number belongs to the
// probe, so it is stored in the model, and ShowProbeChart reads it from there.
void TFormLinProbe::ApplyNPointsProc(int n) {
    const int probe = CurrentRow();
    if (probe < 1 || probe > view.GetLineProbesCount())
        return;
    view.SetLineProbePoints(probe, n);
    RedrawView();
    view.SetModified();
    ShowProbeChart();
}

void TFormLinProbe::ReloadProbesList() {
    const int n = view.GetLineProbesCount();
    FillList(n);
    if (n == 0)
        return;
    view.SelectLineProbe(n);
    // A probe without a variable takes the one on the current tab. This has to happen before
    // SetActiveVariable, which would find no match for the empty name and jump to the first tab.
    if (view.GetLineProbeVariable(n).empty() && tabVariables->count() > 0)
        view.SetLineProbeVariable(n, tabVariables->tabText(tabVariables->currentIndex()).toStdString());
    SetActiveVariable();
    ShowProbeChart();
}

// Decides how much to redo after the model may have changed. A difference of 2 in the names closes
// the window; 1 rebuilds the tabs and always recomputes. Otherwise the chart is redone only when
// its inputs differ from those of the one on screen, which spares a full sampling on each call.
void TFormLinProbe::RefreshProbesList() {
    if (closing)
        return;
    const int difference = CompareShownNames(
        variableNames, QString::fromStdString(view.VisibleVariableNames()).split('\n', Qt::SkipEmptyParts));
    if (difference == 2) {
        close();
        return;
    }
    if (difference == 1)
        FillTabs();
    else if (shownInputs == CurrentChartInputs())
        return;
    ShowProbeChart();
}

// Makes a probe current in the grid without selecting it in the model or redrawing the picture.
// Numbers outside the list are ignored.
void TFormLinProbe::PositionList(int n) {
    if (n < 1 || n > view.GetLineProbesCount())
        return;
    quiet = true;
    gridProbes->setCurrentCell(n - 1, 1);
    quiet = false;
    SetActiveVariable();
    ShowProbeChart();
}

void TFormLinProbe::ShowBottomList(bool visible) { autohide->ShowList(visible); }

void TFormLinProbe::TimerAutohideTick(QPoint globalMouse) { autohide->Tick(globalMouse); }

void TFormLinProbe::changeEvent(QEvent *event) {
    // Recomputes the chart the first time the window becomes active, and not again. The flag is
    // set before the call, so another activation event arriving during the sampling cannot start
    // it a second time.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated) {
        activated = true;
        ShowProbeChart();
    }
    ToolForm::changeEvent(event);
}

// Closing waits for a running ShowProbeChart, which goes on using the window's members after its
// loop, and for a chart or a move that is still in progress.
bool TFormLinProbe::CanClose() const {
    return computing == 0 && ToolForm::CanClose() && chart->CanCloseChart() && !frameMove->Moving();
}

// The closing flag comes first, so a refresh caused by the steps below returns at once. The probe
// kind, the pending point and the selection are all cleared before RedrawView, which then draws
// the picture without them.
void TFormLinProbe::Closing() {
    closing = true;
    autohide->Stop();
    hide();
    view.ActiveProbeKind = ViewProbes::ProbeNone;
    // A start left pending would make the line of a later window.
    view.LinePlacing = 0;
    view.SelectLineProbe(0);
    RedrawView();
    SaveColumnWidths(gridProbes, "LinProbe-XY");
    // Saved under the same key that FirstShow reads, so the next window starts with the list
    // hidden or shown as it was left. Without settings nothing is saved.
    if (platform::IniFile *settings = Settings())
        settings->WriteBool(IniSection, "HideBottom", checkAutohide->isChecked());
    menuVariables->clear();
    chart->Done();
}

}  // namespace viewer
