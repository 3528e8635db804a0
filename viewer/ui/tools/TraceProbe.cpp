/*
 * Runs the window that lists the start points of traces and sets how traces look. The view owns
 * the probes; the grid is a copy that FillProbesList rebuilds, and a row is turned into a probe
 * number through the view whenever one is needed. Edits, deletions and the end of a move run
 * inside Counting, which shows progress and keeps the window from closing. The look controls all
 * end in ApplyParam, the sliders after a short delay. While code itself fills controls, ready is
 * lowered so that their signals are not taken for the user's input.
 */
#include "viewer/ui/tools/TraceProbe.h"

#include "foundation/FDialogs.h"
#include "foundation/Utils.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/WndPos.h"
#include "viewer/ui/frames/FrPickers.h"
#include "viewer/ui/tools/Pickers.h"
#include "viewer/ui/tools/ProbeTable.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace viewer {

namespace {

// Goes back to null by itself when the window is destroyed, so Instance never returns a dangling
// pointer.
QPointer<TFormTraceProbe> instance;

// ApplyEdit compares cell texts with the output of this function to find edited rows, so the grid
// must be filled with the same format.
QString Coordinate(double value) { return QString::fromStdString(FormatFloatG(2, value)); }

// The counts' progress goes to the window's bar, and on to the sink that was there.
class TraceProgress final : public ReadProgressSink {
  public:
    // next may be null, when the view had no sink before; each call is passed on only if there is
    // one.
    TraceProgress(TFormTraceProbe &form, ReadProgressSink *next) : form(form), next(next) {}
    void ShowBar(float fraction) override {
        form.DisplayProgress(fraction);
        if (next)
            next->ShowBar(fraction);
    }
    // The window has a bar but no title of its own to change, so titles only travel on to the next
    // sink.
    void ShowTitle(const std::string &base, int percent) override {
        if (next)
            next->ShowTitle(base, percent);
    }
    void RestoreTitle() override {
        if (next)
            next->RestoreTitle();
    }

  private:
    TFormTraceProbe &form;
    ReadProgressSink *next;
};

// Row icons: trace shown or hidden, probe of all frames or of one frame.
void DrawShownIcon(QPainter &painter, QRect r, bool shown) {
    // A shown trace is a green diagonal with a filled dot at its lower left end; a hidden one is
    // grey with a hollow dot and a red stroke across it.
    painter.setPen(QPen(shown ? QColor(0, 110, 0) : QColor(150, 150, 150), 2));
    painter.drawLine(r.left() + 2, r.bottom() - 3, r.right() - 2, r.top() + 3);
    painter.setBrush(shown ? QColor(0, 160, 0) : Qt::transparent);
    painter.drawEllipse(r.left() + 1, r.bottom() - 6, 5, 5);
    if (!shown) {
        painter.setPen(QPen(QColor(200, 0, 0), 1.5));
        painter.drawLine(r.topLeft() + QPoint(2, 2), r.bottomRight() - QPoint(2, 2));
    }
}

void DrawFramesIcon(QPainter &painter, QRect r, bool allFrames) {
    painter.setPen(QColor(40, 40, 120));
    painter.setBrush(QColor(200, 210, 240));
    const int layers = allFrames ? 3 : 1;
    // Drawn from the back sheet to the front one, since each filled square covers part of the one
    // before. With three layers the back sheet lies 6 pixels to the right of the front one and 6
    // pixels higher.
    for (int i = layers - 1; i >= 0; --i)
        painter.drawRect(r.left() + 2 + 3 * i, r.top() + 2 + 3 * (layers - 1 - i), 8, 8);
}

// Takes colours and icons from the view at paint time, not from the grid's items. After a change
// of such a state it is therefore enough to update the viewport, without refilling the list.
class ProbeRowDelegate final : public QStyledItemDelegate {
  public:
    ProbeRowDelegate(ViewComplete &view, QObject *parent) : QStyledItemDelegate(parent), view(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Visible numbers start at 1 and grid rows at 0. The blank row kept for an empty list has
        // no probe, and then n <= 0 leads to plain painting.
        const int n = view.TraceProbeByVisibleNumber(index.row() + 1);
        bool hasPoints = false, shown = true;
        int frame = 0;
        if (n > 0)
            view.GetTraceProbeState(n, hasPoints, frame, shown);
        // A probe without a trace in this frame is written in red.
        if (n > 0 && !hasPoints) {
            opt.palette.setColor(QPalette::Text, Qt::red);
            opt.palette.setColor(QPalette::HighlightedText, QColor(255, 160, 160));
        }
        if (index.column() != 0 || n <= 0) {
            QStyledItemDelegate::paint(painter, opt, index);
            return;
        }
        // Two 16-pixel icons at offsets 2 and 20 end at 36, so the number starts at 38; with a
        // single frame the frames icon is left out and 20 is enough.
        const int indent = view.frames.size() >= 2 ? 38 : 20;
        const QString text = opt.text;
        // With the text removed, the base class paints only the cell's background and selection.
        // The number is drawn further down, to the right of the icons; otherwise it would also
        // appear beneath them.
        opt.text.clear();
        QStyledItemDelegate::paint(painter, opt, index);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Centres the icons in the row: a row 24 pixels high puts them 4 pixels below its top.
        const int top = opt.rect.top() + (opt.rect.height() - 16) / 2;
        DrawShownIcon(*painter, QRect(opt.rect.left() + 2, top, 16, 16), shown);
        if (indent == 38)
            DrawFramesIcon(*painter, QRect(opt.rect.left() + 20, top, 16, 16), frame == 0);
        painter->restore();
        const bool selected = opt.state & QStyle::State_Selected;
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(opt.rect.adjusted(indent, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }

  private:
    ViewComplete &view;
};

QSlider *TrackBar(QWidget *parent, const char *name, int minimum, int maximum) {
    auto *bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(minimum, maximum);
    return bar;
}

// The layout makes the control a child of the box, so the box is what callers place on the page.
// Disabling the control later leaves the caption as it is.
QWidget *Captioned(QWidget *parent, const QString &caption, QWidget *control) {
    auto *box = new QGroupBox(caption, parent);
    (new QVBoxLayout(box))->addWidget(control);
    return box;
}

}  // namespace

// Works in a fixed order: build the controls, load them from the view, connect the signals, and
// raise ready last. Loading after connecting would start the parameter countdown or write
// half-loaded values back to the view.
TFormTraceProbe::TFormTraceProbe(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolForm(view, std::move(redraw), "TraceProbe", parent) {
    instance = this;
    setObjectName("FormTraceProbe");
    setWindowTitle("Trace probes");
    // Holds for as long as the window is open; Closing sets it back to ProbeNone.
    view.ActiveProbeKind = ViewProbes::ProbeTrace;

    comboVectPair = new QComboBox(this);
    comboVectPair->setObjectName("ComboBoxVectPair");
    auto *pairRow = new QHBoxLayout;
    pairRow->addWidget(new QLabel("Vectors:", this));
    pairRow->addWidget(comboVectPair, 1);

    gridProbes = new QTableWidget(0, 3, this);
    gridProbes->setObjectName("StringGridProbes");
    gridProbes->setHorizontalHeaderLabels({" N", " X", " Y"});
    gridProbes->verticalHeader()->hide();
    gridProbes->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridProbes->setSelectionMode(QAbstractItemView::SingleSelection);
    gridProbes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridProbes->horizontalHeader()->setStretchLastSection(true);
    // At least 20 pixels, so that the 16-pixel icons of the first column fit even with a small
    // font.
    gridProbes->verticalHeader()->setDefaultSectionSize(std::max(gridProbes->fontMetrics().height() + 6, 20));
    gridProbes->setColumnWidth(0, 70);
    gridProbes->setColumnWidth(1, 110);
    gridProbes->setItemDelegate(new ProbeRowDelegate(view, gridProbes));
    // Mouse presses in a table are delivered to its viewport, so a filter on the table itself
    // would not see the clicks on the icons.
    gridProbes->viewport()->installEventFilter(this);

    auto *points = BuildPointsGroup();
    auto *pages = new QTabWidget(this);
    pages->setObjectName("PageControlTrace");
    pages->addTab(BuildColorPage(), "Color, width");
    pages->addTab(BuildArrowPage(), "Format arrow");

    auto *status = new QWidget(this);
    status->setObjectName("PanelStatus");
    auto *statusLayout = new QVBoxLayout(status);
    statusLayout->setContentsMargins(4, 2, 4, 2);
    statusLayout->setSpacing(1);
    auto label = [status, statusLayout](const char *name, const QString &text) {
        auto *l = new QLabel(text, status);
        l->setObjectName(name);
        statusLayout->addWidget(l);
        return l;
    };
    labelAdd = label("LabelStatusAdd", "Shift+Click picture to add point.");
    labelMove = label("LabelStatusMove", "Alt+Click to move selected point.");
    labelOnOff = label("LabelStatusOnOff", "Ctrl+Click to switch trace on/off.");
    panelNoTraces = label("PanelNoTraces", QString());
    panelNoTraces->setStyleSheet("background: #d00000; color: white; padding: 3px;");
    panelNoTraces->setAlignment(Qt::AlignCenter);
    panelNoTraces->hide();
    // Room for three lines is reserved, so the layout does not jump when DisplayStatus hides some
    // of the labels.
    status->setMinimumHeight(3 * (fontMetrics().height() + 1) + 6);

    panelWorking = new QWidget(this);
    panelWorking->setObjectName("PanelWorking");
    panelWorking->setAutoFillBackground(true);
    panelWorking->setStyleSheet("#PanelWorking { background: #ffff80; }");
    auto *working = new QHBoxLayout(panelWorking);
    working->addWidget(new QLabel("Working...", panelWorking));
    progressBar = new QProgressBar(panelWorking);
    progressBar->setObjectName("ProgressBarCount");
    progressBar->setRange(0, 100);
    working->addWidget(progressBar, 1);
    panelWorking->hide();

    auto *close = new QPushButton("Close", this);
    close->setObjectName("BitBtnClose");
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(status, 1);
    bottom->addWidget(close, 0, Qt::AlignBottom);

    auto *middle = new QHBoxLayout;
    middle->addWidget(gridProbes, 1);
    middle->addWidget(points);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pairRow);
    layout->addLayout(middle, 1);
    layout->addWidget(pages);
    layout->addWidget(panelWorking);
    layout->addLayout(bottom);
    resize(470, 600);

    timerApplyParam = new QTimer(this);
    timerApplyParam->setObjectName("TimerApplyParam");
    timerApplyParam->setInterval(100);
    connect(timerApplyParam, &QTimer::timeout, this, &TFormTraceProbe::TimerApplyParamTick);

    // The controls take the view's trace parameters.
    if (view.frames.size() > 1) {
        // Item 0 is "All frames" and item 1 "Current frame"; the click handler below relies on the
        // same order.
        framesMode->SetItemIndex(view.TraceAllFrames ? 0 : 1);
    } else {
        // With at most one frame the choice means nothing, so the flag is forced on and the group
        // disabled.
        view.TraceAllFrames = true;
        framesMode->Box()->setEnabled(false);
    }
    colorMode->SetItemIndex(view.TraceColorMode);
    widthPicker->SetSelectedWidth(view.TraceWidth);
    colorPicker->SetSelectedColor(view.TraceColor);
    contrast->setValue(view.TraceContrast);
    arrowSize->setValue(view.TraceArrowLength);
    arrowAngle->setValue(view.TraceArrowAngle);
    // The slider shows density, the reverse of the step: a step of 500 stands at 100, and moving
    // right shortens the step. ApplyParam does the same subtraction backwards, so both places must
    // use the same 600.
    arrowDist->setValue(600 - view.TraceArrowStep);
    FillVectPairs();

    // activated is sent only for a choice made by the user, so setting the index in code does not
    // come back into ChooseVectPair.
    connect(comboVectPair, &QComboBox::activated, this, &TFormTraceProbe::ChooseVectPair);
    // This signal also comes when code moves the cursor, hence the test of ready. In edit mode
    // moving between cells must not select another probe or redraw the picture.
    connect(gridProbes, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!ready || editMode || row < 0)
            return;
        // Plain view would name the constructor's parameter, which the lambda does not capture, so
        // the member is reached through this.
        const int n = this->view.TraceProbeByVisibleNumber(row + 1);
        if (n <= 0)
            return;
        this->view.SelectTraceProbe(n);
        this->view.SetPointedTraceProbe(n);
        RedrawView();
    });
    // A drag sends many values, so the sliders only restart a countdown, while the single clicks
    // on the pickers and the colour mode below apply at once.
    for (QSlider *bar : {contrast, arrowSize, arrowDist, arrowAngle})
        connect(bar, &QSlider::valueChanged, this, [this] {
            if (ready)
                StartParamCountdown();
        });
    colorMode->onClick = [this] { ApplyParam(); };
    colorPicker->onPick = [this] { ApplyParam(); };
    widthPicker->onPick = [this] { ApplyParam(); };
    // Only decides where new traces go, so nothing that is already drawn has to be redrawn.
    framesMode->onClick = [this] { this->view.TraceAllFrames = framesMode->ItemIndex() == 0; };
    frameMove->onMove = [this](int dx, int dy) { ApplyMoveProc(dx, dy); };
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    ready = true;
}

TFormTraceProbe::~TFormTraceProbe() = default;

TFormTraceProbe *TFormTraceProbe::Instance() { return instance; }

// The buttons are connected here, but the callback of frameMove is set at the end of the
// constructor. Which of the controls are visible or enabled is left to InspectScreen.
QWidget *TFormTraceProbe::BuildPointsGroup() {
    auto *group = new QGroupBox("Start points", this);
    group->setObjectName("GroupBoxPoints");
    auto tool = [group](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(group);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    allOnButton = tool("SpeedButtonAllOn", "All on", "Enable all");
    allOffButton = tool("SpeedButtonAllOff", "All off", "Disable all");
    deleteButton = tool("SpeedButtonDelete", "Delete", "Delete value");
    deleteAllButton = tool("SpeedButtonDeleteAll", "Delete all", "Clear all");
    panelMove = new QGroupBox("Move point", group);
    panelMove->setObjectName("PanelMovePoint");
    frameMove = new TFrameMove(panelMove);
    frameMove->setObjectName("FrameMoveTraceProbe");
    frameMove->Init();
    frameMove->setMinimumSize(72, 72);
    (new QVBoxLayout(panelMove))->addWidget(frameMove, 0, Qt::AlignCenter);
    auto button = [group](const char *name, const QString &text) {
        auto *b = new QPushButton(text, group);
        b->setObjectName(name);
        return b;
    };
    editButton = button("BitBtnEdit", "Begin edit XY");
    applyButton = button("BitBtnApplyEdit", "Apply edit");
    cancelButton = button("BitBtnCancelEdit", "Cancel edit");
    auto *onOff = new QHBoxLayout;
    onOff->addWidget(allOnButton);
    onOff->addWidget(allOffButton);
    auto *deletes = new QHBoxLayout;
    deletes->addWidget(deleteButton);
    deletes->addWidget(deleteAllButton);
    auto *layout = new QVBoxLayout(group);
    layout->addLayout(onOff);
    layout->addLayout(deletes);
    layout->addWidget(panelMove);
    layout->addWidget(editButton);
    layout->addWidget(applyButton);
    layout->addWidget(cancelButton);
    layout->addStretch(1);
    connect(allOnButton, &QToolButton::clicked, this, [this] { ShowAllTraces(true); });
    connect(allOffButton, &QToolButton::clicked, this, [this] { ShowAllTraces(false); });
    connect(deleteButton, &QToolButton::clicked, this, &TFormTraceProbe::DeleteCurrent);
    connect(deleteAllButton, &QToolButton::clicked, this, &TFormTraceProbe::DeleteAll);
    connect(editButton, &QPushButton::clicked, this, &TFormTraceProbe::EditXY);
    connect(applyButton, &QPushButton::clicked, this, &TFormTraceProbe::ApplyEdit);
    connect(cancelButton, &QPushButton::clicked, this, &TFormTraceProbe::CancelEdit);
    return group;
}

// Creates the controls without values or handlers; the constructor loads them from the view first
// and connects them afterwards.
QWidget *TFormTraceProbe::BuildColorPage() {
    auto *page = new QWidget(this);
    page->setObjectName("TabSheetColor");
    // The doubled ampersand shows as a single one, because Qt takes a lone ampersand in a button's
    // text as the mark of a shortcut key.
    colorMode = new RadioGroup(page, "RadioGroupColorMode", "Color mode",
                               {"Selected color", "Black && white-adaptive", "Multi color"});
    colorPicker = new ColorPicker(page, "FrameColorTrace");
    widthPicker = new TFrameWidth(page);
    widthPicker->setObjectName("FrameWidthTrace");
    widthPicker->Init(6, 1);
    contrast = TrackBar(page, "TrackBarContrast", 0, 256);
    framesMode = new RadioGroup(page, "RadioGroupFramesMode", "Apply new trace to...",
                                {"All frames", "Current frame"});
    auto *pickers = new QVBoxLayout;
    pickers->addWidget(Captioned(page, "Color", colorPicker));
    pickers->addWidget(Captioned(page, "Width", widthPicker));
    auto *top = new QHBoxLayout;
    top->addWidget(colorMode->Box(), 1);
    top->addLayout(pickers);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Captioned(page, "Contrast", contrast), 1);
    bottom->addWidget(framesMode->Box(), 1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(bottom);
    return page;
}

QWidget *TFormTraceProbe::BuildArrowPage() {
    auto *page = new QWidget(this);
    page->setObjectName("TabSheetArrow");
    arrowSize = TrackBar(page, "TrackBarArrowSize", 0, 35);
    // The range limits what ApplyParam can store: 10 gives the longest step, 590, and 600 gives a
    // step of 0.
    arrowDist = TrackBar(page, "TrackBarArrowDist", 10, 600);
    arrowAngle = TrackBar(page, "TrackBarArrowAngle", 5, 45);
    auto *angle = Captioned(page, "Arrow angle", arrowAngle);
    angle->setObjectName("GroupBoxArrowAngle");
    // Lets eventFilter restart the countdown when a mouse press reaches the group box itself.
    angle->installEventFilter(this);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(Captioned(page, "Arrow size", arrowSize));
    layout->addWidget(Captioned(page, "Arrows density", arrowDist));
    layout->addWidget(angle);
    layout->addStretch(1);
    return page;
}

void TFormTraceProbe::FirstShow() {
    ShowTraces();
    FillProbesList(1);
    RestoreColumnWidths(gridProbes, "TraceProbe-XY");
    // FillProbesList places the cursor with ready lowered, so the view does not hear of it;
    // SelectRow passes the selection on.
    if (view.GetVisibleTraceProbesCount() > 0)
        SelectRow(1);
    RedrawView();
}

// Joins the pairs into one text, such as U;V and A;B on lines of their own. CheckVectPairsChanged
// compares it with the copy in pairsText to notice a changed list.
QString TFormTraceProbe::PairText() const {
    QString text;
    for (const auto &[vx, vy] : view.vectorPairs)
        text += QString::fromStdString(vx + ";" + vy + "\n");
    return text;
}

// Entry 0 stands for no vectors, so the index in the box equals activePair, and pair k is found at
// vectorPairs[k - 1].
void TFormTraceProbe::FillVectPairs() {
    const bool wasReady = ready;
    ready = false;
    comboVectPair->clear();
    comboVectPair->addItem("<No vectors>");
    for (const auto &[vx, vy] : view.vectorPairs)
        comboVectPair->addItem(QString::fromStdString(vx + " " + vy));
    pairsText = PairText();
    // An active pair beyond the list falls back to the last entry: with two pairs the box has
    // three entries and the highest index is 2.
    comboVectPair->setCurrentIndex(std::min<int>(view.activePair, comboVectPair->count() - 1));
    ready = wasReady;
}

void TFormTraceProbe::CheckVectPairsChanged() {
    if (PairText() != pairsText)
        FillVectPairs();
    else if (comboVectPair->currentIndex() != view.activePair)
        comboVectPair->setCurrentIndex(std::min<int>(view.activePair, comboVectPair->count() - 1));
}

// Rebuilds the whole grid and puts the cursor on row current, counted from 1. It also records the
// pair's names and the list of visible probes, which RefreshProbesList compares later to decide
// whether a rebuild is due.
void TFormTraceProbe::FillProbesList(int current) {
    const bool wasReady = ready;
    ready = false;
    shownVx.clear();
    shownVy.clear();
    if (view.activePair >= 1 && view.activePair <= view.vectorPairs.size()) {
        shownVx = QString::fromStdString(view.vectorPairs[view.activePair - 1u].first);
        shownVy = QString::fromStdString(view.vectorPairs[view.activePair - 1u].second);
    }
    const int count = view.GetVisibleTraceProbesCount();
    // The grid keeps one blank row when there are no probes, so a row in the grid does not prove
    // that a probe exists; CurrentRow checks the count for that reason.
    gridProbes->setRowCount(std::max(count, 1));
    gridProbes->clearContents();
    for (int row = 1; row <= count; ++row)
        DisplayProbe(row);
    visibleList = QString::fromStdString(view.GetVisibleTraceProbesList());
    // The clamp lets callers pass a row that is gone or 0: with 4 probes left, 5 becomes 4 and 0
    // becomes 1. In edit mode the cursor goes to the X column, as the number cannot be edited.
    if (count > 0)
        gridProbes->setCurrentCell(std::clamp(current, 1, count) - 1, editMode ? 1 : 0);
    ready = wasReady;
    DisplayStatus();
    InspectScreen();
}

// Writes fresh items into one row; the table owns them and deletes the ones they replace. If the
// view knows no such probe, the row stays as it is.
void TFormTraceProbe::DisplayProbe(int row) {
    const int n = view.TraceProbeByVisibleNumber(row);
    float x = 0, y = 0;
    if (n <= 0 || !view.GetTraceProbeXY(n, x, y))
        return;
    auto *number = new QTableWidgetItem(QString::number(row));
    number->setFlags(number->flags() & ~Qt::ItemIsEditable);
    gridProbes->setItem(row - 1, 0, number);
    gridProbes->setItem(row - 1, 1, new QTableWidgetItem(Coordinate(x)));
    // Y is shown with its sign reversed: a stored -12.5 reads 12.5. ApplyEdit reverses it again
    // before storing.
    gridProbes->setItem(row - 1, 2, new QTableWidgetItem(Coordinate(-y)));
}

void TFormTraceProbe::DisplayStatus() {
    const bool any = view.GetVisibleTraceProbesCount() > 0;
    labelMove->setVisible(any);
    labelOnOff->setVisible(any);
    switch (view.CheckTraceVectors()) {
    case 1:
        panelNoTraces->setText("No active vectors - can't draw traces.");
        panelNoTraces->show();
        break;
    case 2:
        panelNoTraces->setText("Can't draw traces for variable \"Null\".");
        panelNoTraces->show();
        break;
    default:
        panelNoTraces->hide();
        break;
    }
    // isHidden looks only at the panel's own flag. isVisible would also be false whenever the
    // window is off the screen, and the hint would then appear beside the warning.
    labelAdd->setVisible(panelNoTraces->isHidden());
}

// Sets the state of the controls from two facts, whether visible probes exist and whether the grid
// is being edited. It must run after each change of either, and after a change of the colour mode.
void TFormTraceProbe::InspectScreen() {
    const bool any = view.GetVisibleTraceProbesCount() > 0;
    panelMove->setVisible(any && !editMode);
    editButton->setVisible(any);
    editButton->setEnabled(!editMode);
    applyButton->setVisible(editMode);
    cancelButton->setVisible(editMode);
    for (QWidget *w : std::initializer_list<QWidget *>{allOnButton, allOffButton, deleteButton,
                                                       deleteAllButton, colorMode->Box(), contrast,
                                                       widthPicker, arrowSize, arrowDist, arrowAngle})
        w->setEnabled(any);
    // The picked colour matters only for item 0, "Selected color"; the other modes leave the
    // picker disabled.
    colorPicker->setEnabled(any && colorMode->ItemIndex() == 0);
}

// Rows count from 1 and 0 means none. No cursor gives -1 + 1 = 0, and the blank row of an empty
// list gives 1, which exceeds the count of 0 and becomes 0 as well.
int TFormTraceProbe::CurrentRow() const {
    const int row = gridProbes->currentRow() + 1;
    return row >= 1 && row <= view.GetVisibleTraceProbesCount() ? row : 0;
}

// With ready lowered the cursor handler stays quiet, so the view is told of the selection here.
// Unlike a click on a row, this does not redraw the picture; callers do that when they need it.
void TFormTraceProbe::SelectRow(int row) {
    const bool wasReady = ready;
    ready = false;
    gridProbes->setCurrentCell(row - 1, editMode ? 1 : 0);
    ready = wasReady;
    view.SelectTraceProbe(view.TraceProbeByVisibleNumber(row));
}

// Ends on the last row and selects its probe in the view; an empty list selects nothing.
void TFormTraceProbe::ReloadProbesList() {
    const int count = view.GetVisibleTraceProbesCount();
    FillProbesList(count);
    if (count > 0)
        SelectRow(count);
}

// Brings the window in line with a view that changed elsewhere, rebuilding the list only when the
// active pair or the visible probes differ from what was last shown.
void TFormTraceProbe::RefreshProbesList() {
    QString vx, vy;
    if (view.activePair >= 1 && view.activePair <= view.vectorPairs.size()) {
        vx = QString::fromStdString(view.vectorPairs[view.activePair - 1u].first);
        vy = QString::fromStdString(view.vectorPairs[view.activePair - 1u].second);
    }
    // A new pair starts the list at row 1, while a change of probes under the same pair keeps the
    // cursor's row. The first rebuild also renews visibleList, so the test below does not rebuild
    // a second time.
    if (vx != shownVx || vy != shownVy)
        FillProbesList(1);
    CheckVectPairsChanged();
    DisplayStatus();
    if (QString::fromStdString(view.GetVisibleTraceProbesList()) != visibleList)
        FillProbesList(CurrentRow());
    // Needed even without a rebuild, since the icons and the red text follow states that the
    // comparisons above may not cover.
    gridProbes->viewport()->update();
}

// Moves the cursor to probe n without selecting it in the view or redrawing; a probe that is not
// in the visible list is ignored. The current column is kept, with column 0 used when there is
// none.
void TFormTraceProbe::PositionList(int n) {
    const int row = view.TraceProbeVisibleNumber(n);
    if (row < 1 || row > view.GetVisibleTraceProbesCount())
        return;
    const bool wasReady = ready;
    ready = false;
    gridProbes->setCurrentCell(row - 1, gridProbes->currentColumn() < 0 ? 0 : gridProbes->currentColumn());
    ready = wasReady;
    gridProbes->viewport()->update();
}

// Switching off resets and hides the bar, and DisplayProgress shows it again with the first
// fraction. A later count that reports no progress thus shows only the "Working..." text.
void TFormTraceProbe::DisplayCountingStatus(bool on) {
    if (!on) {
        progressBar->reset();
        progressBar->hide();
    }
    panelWorking->setVisible(on);
    DisplayStatus();
    raise();
}

// Each call with true needs one with false after it, since CanClose refuses while busy is set.
// Unlike Counting, this leaves the view's progress sink and the pop-ups alone.
void TFormTraceProbe::ShowTraceCounting(bool on) {
    busy = on;
    DisplayCountingStatus(on);
}

// Turns a fraction into whole percent: 0.375 gives 38, and 1.2 is limited to 100.
void TFormTraceProbe::DisplayProgress(double fraction) {
    progressBar->show();
    progressBar->setValue(int(std::lround(100 * std::clamp(fraction, 0.0, 1.0))));
}

// Runs work to its end before returning, so the lambdas may capture local variables by reference.
// Meanwhile busy keeps the window open and opaque, and pop-ups are switched off.
void TFormTraceProbe::Counting(const std::function<void()> &work) {
    busy = true;
    EnablePopUps(false);
    DisplayCountingStatus(true);
    // The sink lives on this stack frame, so the earlier one must be put back before returning;
    // otherwise the view would keep a pointer to a dead object.
    TraceProgress sink(*this, view.progress);
    ReadProgressSink *previous = view.progress;
    view.progress = &sink;
    work();
    view.progress = previous;
    DisplayCountingStatus(false);
    EnablePopUps(true);
    busy = false;
}

// Switches traces on in the shown halves only if none of them shows any. With both halves shown
// and traces only in the left one, the right one stays without.
void TFormTraceProbe::ShowTraces() {
    HalfItemsType &left = view.halfItems[0], &right = view.halfItems[1];
    if ((view.LeftHalfShown() && left.traces) || (view.RightHalfShown() && right.traces))
        return;
    if (view.LeftHalfShown())
        left.traces = true;
    if (view.RightHalfShown())
        right.traces = true;
}

void TFormTraceProbe::EditXY() {
    if (view.GetVisibleTraceProbesCount() == 0)
        return;
    editMode = true;
    SetGridEditing(*gridProbes, true);
    InspectScreen();
}

// Works in two passes: all rows are read and checked first, and only then are the changes stored.
// A wrong value therefore leaves every probe as it was, with edit mode still on and the cursor on
// the cell at fault.
bool TFormTraceProbe::ApplyEdit() {
    const int count = view.GetVisibleTraceProbesCount();
    struct Change {
        int n;
        double x, y;
    };
    std::vector<Change> changes;
    QString error;
    for (int row = 0; row < count && error.isEmpty(); ++row) {
        const int n = view.TraceProbeByVisibleNumber(row + 1);
        float x0 = 0, y0 = 0;
        view.GetTraceProbeXY(n, x0, y0);
        const QString xText = gridProbes->item(row, 1) ? gridProbes->item(row, 1)->text() : QString();
        const QString yText = gridProbes->item(row, 2) ? gridProbes->item(row, 2)->text() : QString();
        // Rows left as shown keep their probes and traces.
        if (xText == Coordinate(x0) && yText == Coordinate(-y0))
            continue;
        double x = 0, y = 0;
        bool ok = false;
        TextToDouble(xText, x, ok);
        // A symmetric view takes no start point with a negative X, so such a value is refused like
        // text that is no number.
        if (!ok || (view.symmetric && x < 0)) {
            gridProbes->setCurrentCell(row, 1);
            error = "Invalid \"X\" value.";
            break;
        }
        TextToDouble(yText, y, ok);
        if (!ok) {
            gridProbes->setCurrentCell(row, 2);
            error = "Invalid \"Y\" value.";
            break;
        }
        // Returns Y to the view's sign: 3.5 typed in the grid is stored as -3.5.
        changes.push_back({n, x, -y});
    }
    if (!error.isEmpty()) {
        ErrorBox(this, error, "Probes");
        return false;
    }
    Counting([this, &changes] {
        for (const Change &c : changes) {
            view.SetTraceProbeXY(c.n, c.x, c.y);
            view.MarkTraceProbeChanged(c.n);
        }
        // The recount comes once, after all changed probes are stored and marked, and is skipped
        // when no row was edited.
        if (!changes.empty()) {
            view.SetModified();
            view.RecountTraces(false);
        }
    });
    const int current = std::max(CurrentRow(), 1);
    // Undoes nothing at this point: it leaves edit mode and refills the grid from the view, which
    // already holds the new values.
    CancelEdit();
    FillProbesList(current);
    RedrawView();
    return true;
}

// Typed text is dropped simply by refilling the grid from the view. editMode must be cleared
// before that, because FillProbesList chooses the cursor's column and the buttons by it.
void TFormTraceProbe::CancelEdit() {
    editMode = false;
    SetGridEditing(*gridProbes, false);
    FillProbesList(std::max(CurrentRow(), 1));
}

void TFormTraceProbe::DeleteCurrent() {
    const int row = CurrentRow();
    if (row < 1)
        return;
    Counting([this, row] {
        view.DeleteTraceProbe(view.TraceProbeByVisibleNumber(row));
        view.SetModified();
    });
    RedrawView();
    // The cursor goes to the row above the deleted one: after deleting row 3 it stands on 2, and
    // after row 1 it stays on 1.
    FillProbesList(std::max(row - 1, 1));
}

void TFormTraceProbe::DeleteAll() {
    if (view.GetVisibleTraceProbesCount() == 0)
        return;
    bool allFrames = true;
    // The choice between frames is offered only when other frames have probes too; otherwise a
    // plain yes or no is enough and allFrames stays true.
    if (view.HasTraceProbesOnOtherFrames()) {
        const int answer = AskWithButtons(this, "Delete traces visible for...",
                                          "Selected frame\\All frames\\Cancel", 1, "Probes");
        // Answers follow the order of the buttons from 1: 1 is the selected frame, 2 all frames,
        // and anything else cancels.
        if (answer != 1 && answer != 2)
            return;
        allFrames = answer == 2;
    } else if (YesNoBox(this, "Delete all traces ?", "Probes") != MrYes) {
        return;
    }
    Counting([this, allFrames] {
        view.DeleteTraceProbes(allFrames);
        view.SetModified();
    });
    RedrawView();
    FillProbesList(1);
}

void TFormTraceProbe::ApplyMoveProc(int dx, int dy) {
    const int row = CurrentRow();
    if (row < 1)
        return;
    const int n = view.TraceProbeByVisibleNumber(row);
    // Steps of a move shift the point and rewrite its row at once; a call with 0, 0 marks the end
    // of the move.
    if (dx != 0 || dy != 0) {
        view.ShiftTraceProbe(n, dx, dy);
        DisplayProbe(row);
    } else {
        // The pad was let go: the moved start gets its trace.
        Counting([this, n] { view.CountTraceProbe(n, false); });
    }
    RedrawView();
}

// item is the pair's number, with 0 for no vectors, and goes to the view unchanged.
void TFormTraceProbe::ChooseVectPair(int item) {
    if (!ready || item < 0)
        return;
    view.SetActivePair(item);
    if (item > 0) {
        HalfItemsType &left = view.halfItems[0], &right = view.halfItems[1];
        // If no shown half draws vectors, the chosen pair would stay unseen, so they are switched
        // on in each shown half. With only the left half shown, left becomes true and right false.
        if (!(view.LeftHalfShown() && left.vectors) && !(view.RightHalfShown() && right.vectors)) {
            left.vectors = view.LeftHalfShown();
            right.vectors = view.RightHalfShown();
        }
    }
    // Without the focus the box no longer takes arrow keys, which would otherwise go on changing
    // the pair.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    RedrawView();
    RefreshProbesList();
}

void TFormTraceProbe::ToggleTrace(int row) {
    const int n = view.TraceProbeByVisibleNumber(row);
    if (n <= 0)
        return;
    view.ToggleTraceShown(n);
    gridProbes->viewport()->update();
    RedrawView();
}

void TFormTraceProbe::ShowAllTraces(bool shown) {
    view.ShowAllTraces(shown);
    gridProbes->viewport()->update();
    RedrawView();
}

void TFormTraceProbe::StartParamCountdown() {
    // Every further move starts again from 0, and the sixth tick of 100 ms applies the values, so
    // a steady drag ends in one redraw.
    countdown = 0;
    timerApplyParam->start();
}

void TFormTraceProbe::TimerApplyParamTick() {
    // A negative countdown means nothing is waiting, so a late tick does nothing.
    if (countdown < 0)
        return;
    // About 0.6 s after the last move of a track bar.
    if (++countdown > 5) {
        countdown = -1;
        timerApplyParam->stop();
        ApplyParam();
    }
}

// Writes the values of all look controls to the view, whichever of them changed, so each must
// already hold the view's value before the first call.
void TFormTraceProbe::ApplyParam() {
    // With no item chosen the index could be -1, which would turn into 65535 in 16 bits; the lower
    // limit makes it 0.
    view.TraceColorMode = std::uint16_t(std::max(colorMode->ItemIndex(), 0));
    view.TraceWidth = std::uint16_t(widthPicker->SelectedCell());
    view.TraceColor = colorPicker->GetSelectedColor();
    view.TraceContrast = std::uint16_t(contrast->value());
    view.TraceArrowLength = arrowSize->value();
    view.TraceArrowAngle = arrowAngle->value();
    view.TraceArrowStep = 600 - arrowDist->value();
    // The colour mode may have changed, and with it whether the colour picker is enabled.
    InspectScreen();
    ShowTraces();
    RedrawView();
}

bool TFormTraceProbe::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (watched == gridProbes->viewport()) {
            // A press on a row's icon switches its trace.
            const QModelIndex index = gridProbes->indexAt(mouse->position().toPoint());
            // The column's position goes negative when the grid is scrolled sideways. With column
            // 0 moved 70 pixels out of view, a press at 5 counts as 75 and misses the icon.
            const int left = gridProbes->columnViewportPosition(0);
            if (mouse->button() == Qt::LeftButton && !editMode && index.isValid() &&
                mouse->position().x() - left < 16) {
                ToggleTrace(index.row() + 1);
                // The press is consumed, so clicking an icon switches the trace without also
                // selecting the row.
                return true;
            }
        } else if (ready) {
            StartParamCountdown();
        }
    }
    return ToolForm::eventFilter(watched, event);
}

void TFormTraceProbe::changeEvent(QEvent *event) {
    // The base handler runs first, or an opacity set there would replace the one chosen below.
    ToolForm::changeEvent(event);
    // While traces are counted the window stays as opaque as an active one.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && busy)
        ApplyActiveBlend(this);
}

// Closing during a count would destroy the window that the progress sink still refers to. A move
// in progress also blocks it, since its closing call with 0, 0 has yet to come.
bool TFormTraceProbe::CanClose() const {
    return ToolForm::CanClose() && !busy && !frameMove->Moving();
}

void TFormTraceProbe::Closing() {
    hide();
    view.ActiveProbeKind = ViewProbes::ProbeNone;
    // Probe numbers start at 1, so 0 selects none. This comes before the redraw, so the last
    // picture is drawn with no trace probe selected.
    view.SelectTraceProbe(0);
    RedrawView();
    SaveColumnWidths(gridProbes, "TraceProbe-XY");
}

}  // namespace viewer
