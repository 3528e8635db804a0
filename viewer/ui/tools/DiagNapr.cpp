/*
 * Keeps a list of rays through the centre of the picture and charts a chosen variable along the
 * selected one. The view owns the rays and numbers them from 1, while the list widget mirrors them
 * from row 0. After an addition or deletion FillList rebuilds the list, selects a ray in the view,
 * redraws and calls ShowProbeChart; a change of row or tab by the user reaches the same chart
 * through signals. ShowProbeChart samples the view and raises a counter meanwhile, which holds off
 * deletion and closing.
 */
#include "viewer/ui/tools/DiagNapr.h"

#include "foundation/FDialogs.h"
#include "platform/IniFile.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/tools/FrChart.h"
#include "viewer/ui/tools/ProbeTable.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace viewer {

namespace {

// A QPointer turns null by itself when the window is destroyed, so Instance() cannot return a
// dangling pointer.
QPointer<TFormDiagNapr> instance;
const char *const IniSection = "Directional Diagram";
constexpr double Pi = 3.14159265358979323846;
constexpr int Samples = 200;

}  // namespace

// The distance gives the size of the angle and x gives its side: with radius 1, (0.5, 0) yields 30
// and (-0.5, 0) yields -30. On the rim the held sine gives about 89.999 degrees, which still
// rounds to 90. A point with x exactly 0 yields 0 whatever its y.
double DiagramAbscissa(double x, double y, double radius) {
    const double q = std::clamp(std::hypot(x, y) / radius, -0.9999999999, 0.9999999999);
    const double sign = x > 0 ? 1 : x < 0 ? -1 : 0;
    return std::nearbyint(10 * sign * std::asin(q) * 180 / Pi) / 10;
}

TFormDiagNapr::TFormDiagNapr(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolForm(view, std::move(redraw), IniSection, parent) {
    instance = this;
    setObjectName("FormDiagNapr");
    setWindowTitle("Radiation Pattern");
    view.ActiveProbeKind = ViewProbes::ProbeDiagram;
    // Rays added later use the extents of the opening.
    view.ComputeExtents();
    x0 = (view.extents[0] + view.extents[2]) / 2.0;
    y0 = (view.extents[1] + view.extents[3]) / 2.0;
    // Half the width in x serves as the radius for both directions. The tiny lower bound keeps the
    // division in DiagramAbscissa defined when the extents have no width.
    radius = std::max((view.extents[2] - view.extents[0]) / 2.0, 1e-30);

    resize(620, 620);
    auto *panelTop = new QWidget(this);
    panelTop->setObjectName("PanelTop");
    tabVariables = new QTabBar(panelTop);
    tabVariables->setObjectName("TabControlVariables");
    tabVariables->setContextMenuPolicy(Qt::CustomContextMenu);
    menuVariables = new QMenu(this);
    menuVariables->setObjectName("PopupMenuVariables");
    FillVariableTabs(*tabVariables, *menuVariables,
                     QString::fromStdString(view.VisibleVariableNames()).split('\n', Qt::SkipEmptyParts));
    chart = new TFrameChart(panelTop);
    chart->setObjectName("FrameChartDiagNapr");
    auto *topLayout = new QVBoxLayout(panelTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(tabVariables);
    topLayout->addWidget(chart, 1);
    auto *panelBottom = new QWidget(this);
    panelBottom->setObjectName("PanelBottom");
    auto *list = new QGroupBox("Angles", panelBottom);
    list->setObjectName("GroupBoxList");
    listProbes = new QListWidget(list);
    listProbes->setObjectName("ListBoxProbes");
    deleteButton = new QToolButton(list);
    deleteButton->setObjectName("SpeedButtonDelete");
    deleteButton->setText("Delete");
    deleteAllButton = new QToolButton(list);
    deleteAllButton->setObjectName("SpeedButtonDeleteAll");
    deleteAllButton->setText("Delete all");
    auto *listButtons = new QVBoxLayout;
    listButtons->addWidget(deleteButton);
    listButtons->addWidget(deleteAllButton);
    listButtons->addStretch(1);
    auto *listLayout = new QHBoxLayout(list);
    listLayout->addWidget(listProbes, 1);
    listLayout->addLayout(listButtons);
    auto *add = new QGroupBox("Add angle to list", panelBottom);
    add->setObjectName("GroupBoxAdd");
    groupAdd = add;
    // Presses on the group's own surface pass through eventFilter, which needs groupAdd to be set.
    add->installEventFilter(this);
    editAngle = new QLineEdit("0", add);
    editAngle->setObjectName("EditAngle");
    auto *addButton = new QToolButton(add);
    addButton->setObjectName("SpeedButtonAdd");
    addButton->setText("Add");
    auto *addLayout = new QHBoxLayout(add);
    addLayout->addWidget(editAngle);
    addLayout->addWidget(addButton);
    auto *side = new QVBoxLayout;
    side->addWidget(add);
    side->addStretch(1);
    auto *bottom = new QHBoxLayout(panelBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(list, 1);
    bottom->addLayout(side);
    QSplitter *splitter = ProbeListSplitter(*this, *panelTop, *panelBottom, 160, 120, 400);

    panelStatus = new QLabel(" Click a ray on the picture to chart it.", this);
    panelStatus->setObjectName("PanelStatus");
    checkAutohide = new QCheckBox("Auto hide bottom list", this);
    checkAutohide->setObjectName("CheckBoxAutohide");
    auto *close = new QPushButton("Close", this);
    close->setObjectName("BitBtnClose");
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(panelStatus, 1);
    statusRow->addWidget(checkAutohide);
    statusRow->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(statusRow);
    autohide = new BottomListAutohide(*this, *panelTop, *panelBottom, *panelStatus, *checkAutohide);

    // The signals are connected after the tabs have been filled, so building the window does not
    // start a chart before there is a ray list.
    connect(addButton, &QToolButton::clicked, this, &TFormDiagNapr::AddByAngleValue);
    connect(editAngle, &QLineEdit::returnPressed, this, &TFormDiagNapr::AddByAngleValue);
    connect(deleteButton, &QToolButton::clicked, this, &TFormDiagNapr::DeleteSelected);
    connect(deleteAllButton, &QToolButton::clicked, this, &TFormDiagNapr::DeleteAll);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(tabVariables, &QTabBar::currentChanged, this, [this] { ShowProbeChart(); });
    ConnectVariablesMenu(*tabVariables, *menuVariables);
    // Row -1 means that no row is current, so there is no ray to select. The lambda writes
    // this->view because the plain name would mean the constructor's parameter, which it does not
    // capture.
    connect(listProbes, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        this->view.SelectDiagramProbe(row + 1);
        RedrawView();
        ShowProbeChart();
    });
}

TFormDiagNapr *TFormDiagNapr::Instance() { return instance; }

bool TFormDiagNapr::eventFilter(QObject *watched, QEvent *event) {
    // A click on the group is meant for its angle field.
    if (watched == groupAdd && event->type() == QEvent::MouseButtonPress) {
        editAngle->setFocus(Qt::MouseFocusReason);
        editAngle->selectAll();
    }
    // The press is passed on after the focus has moved, not swallowed.
    return ToolForm::eventFilter(watched, event);
}

// Rays already in the view are kept, so 0 and 90 are added only where absent. The list is filled
// before the saved setting may hide it.
void TFormDiagNapr::FirstShow() {
    for (int angle : {0, 90})
        if (!view.DiagramProbeExists(angle))
            AddByAngle(angle);
    FillList(1);
    if (platform::IniFile *settings = Settings())
        checkAutohide->setChecked(settings->ReadBool(IniSection, "HideBottom", false));
    if (checkAutohide->isChecked())
        autohide->ShowList(false);
}

// The ends lie opposite each other at one radius from the centre. Angle 0 runs from x0 - radius to
// x0 + radius; angle 90 makes b = -90 degrees and runs from y0 + radius down to y0 - radius. The
// start of the ray becomes the first sample of the chart.
void TFormDiagNapr::AddByAngle(int angle) {
    const double b = -angle * Pi / 180;
    view.AddDiagramProbe(angle, x0 - radius * std::cos(b), y0 - radius * std::sin(b),
                         x0 + radius * std::cos(b), y0 + radius * std::sin(b));
}

// Takes a ray number counted from 1 and clamps it to the list, so callers may pass a number that a
// deletion has just made too large. Signals stay blocked for the whole rebuild; otherwise clearing
// and filling would select and chart rays on the way. For that reason the selection, redraw and
// chart are done explicitly at the end.
void TFormDiagNapr::FillList(int current) {
    const QSignalBlocker quiet(listProbes);
    listProbes->clear();
    for (int n = 1; n <= view.GetDiagramProbesCount(); ++n)
        listProbes->addItem(QString::number(view.GetDiagramProbeAngle(n)));
    const bool any = listProbes->count() > 0;
    deleteButton->setEnabled(any);
    deleteAllButton->setEnabled(any);
    chart->setVisible(any);
    if (!any) {
        // The last ray leaves the picture with its row.
        view.SelectDiagramProbe(0);
        RedrawView();
        return;
    }
    listProbes->setCurrentRow(std::clamp(current, 1, listProbes->count()) - 1);
    view.SelectDiagramProbe(listProbes->currentRow() + 1);
    RedrawView();
    ShowProbeChart();
}

bool TFormDiagNapr::AddByAngleValue() {
    bool ok = false;
    const int angle = editAngle->text().trimmed().toInt(&ok);
    if (!ok || angle < -360 || angle > 360) {
        ErrorBox(this, "Invalid angle.", "Probes");
        editAngle->setFocus();
        return false;
    }
    if (view.DiagramProbeExists(angle)) {
        ErrorBox(this, "Angle '" + QString::number(angle) + "' already in list.", "Probes");
        editAngle->setFocus();
        return false;
    }
    AddByAngle(angle);
    // Looks up where the view has placed the new ray instead of assuming that it is the last. The
    // search stops at the last ray, so n stays a usable number.
    int n = 1;
    while (n < view.GetDiagramProbesCount() && view.GetDiagramProbeAngle(n) != angle)
        ++n;
    FillList(n);
    return true;
}

// Refused while a drawing pass or a chart computation is running, since both may still be using
// the rays.
void TFormDiagNapr::DeleteSelected() {
    if (view.drawPassCount != 0 || computing > 0) {
        ErrorBox(this, "Program in busy.", "Probes");
        return;
    }
    const int row = listProbes->currentRow();
    if (row < 0)
        return;
    view.DeleteDiagramProbe(row + 1);
    view.SetModified();
    // The zero-based row equals the number of the ray above the deleted one: deleting ray 4 (row
    // 3) selects ray 3. Deleting the first ray selects the new first.
    FillList(std::max(row, 1));
}

void TFormDiagNapr::DeleteAll() {
    if (view.drawPassCount != 0 || computing > 0) {
        ErrorBox(this, "Program in busy.", "Probes");
        return;
    }
    if (YesNoBox(this, "Delete all diagrams ?", "Probes") != MrYes)
        return;
    view.DeleteAllDiagramProbes();
    view.SetModified();
    FillList(1);
}

// Changing the row emits currentRowChanged, which selects the ray and charts it. A number outside
// the list is ignored, and asking for the current row again emits nothing.
void TFormDiagNapr::PositionDiagramWindow(int n) {
    if (n >= 1 && n <= listProbes->count())
        listProbes->setCurrentRow(n - 1);
}

QStringList TFormDiagNapr::Angles() const {
    QStringList angles;
    for (int i = 0; i < listProbes->count(); ++i)
        angles << listProbes->item(i)->text();
    return angles;
}

int TFormDiagNapr::CurrentRow() const { return listProbes->currentRow(); }

void TFormDiagNapr::ShowProbeChart() {
    const int n = listProbes->currentRow() + 1;
    if (n < 1 || view.GetDiagramProbesCount() == 0)
        return;
    // A counter and not a flag, so that if runs overlap it returns to 0 only when the last one has
    // finished. No path may leave between here and the decrement, or the window could no longer be
    // closed.
    ++computing;
    const std::int32_t attempt = chart->GetDrawAttempt();
    chart->PreparePanelWait();
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    view.GetDiagramProbeLine(n, x1, y1, x2, y2);
    // The tab's variable among the shown ones.
    int variable = -1;
    // Hidden variables have no tab, so shown advances only on visible ones; the short circuit
    // skips the increment for the rest. With variables A (hidden), B and C, tab 1 leads to index
    // 2. Without a current tab nothing matches, variable stays -1 and no point is sampled.
    for (int v = 0, shown = -1; v < view.VariableCount(); ++v)
        if (!ViewParam::IsHiddenVariable(view.variables[std::size_t(v)].name) &&
            ++shown == tabVariables->currentIndex()) {
            variable = v;
            break;
        }
    std::vector<ChartXYListType> points;
    // The attempt number is tested before each sample, so a run that the chart no longer accepts
    // stops early. The divisor Samples - 1 puts the first sample at t = 0 and the 200th at t = 1,
    // both ends of the ray included.
    for (int j = 1; j <= Samples && variable >= 0 && chart->DrawAttemptOk(attempt); ++j) {
        const double t = double(j - 1) / (Samples - 1);
        const double x = x1 + (x2 - x1) * t, y = y1 + (y2 - y1) * t;
        double value = 0;
        bool found = false;
        view.ValueAtPoint(0, variable, x, y, value, found);
        // Places where the view finds no value are left out, so there may be fewer points than
        // samples.
        if (found)
            points.push_back({DiagramAbscissa(x, y, radius), value, 0, true});
        chart->SetProgressBar(t);
    }
    // A run that has lost its attempt must not show its incomplete points.
    if (chart->DrawAttemptOk(attempt)) {
        chart->SetChartAxisParts(7, 5);
        chart->ShowChartPoints(Samples, 200, points);
    }
    --computing;
}

// The chart is asked last, and only when no computation is running and the base class agrees.
bool TFormDiagNapr::CanClose() const {
    return computing == 0 && ToolForm::CanClose() && chart->CanCloseChart();
}

void TFormDiagNapr::Closing() {
    // The list is shown again first, so that the saved height includes it.
    autohide->Stop();
    hide();
    view.ActiveProbeKind = ViewProbes::ProbeNone;
    // Rays are numbered from 1, so 0 leaves none selected; the redraw must follow to show the
    // picture in that state.
    view.SelectDiagramProbe(0);
    RedrawView();
    if (platform::IniFile *settings = Settings())
        settings->WriteBool(IniSection, "HideBottom", checkAutohide->isChecked());
    menuVariables->clear();
}

}  // namespace viewer
