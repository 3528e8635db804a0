/*
 * Draws one list of points as a line, bar or polar chart and lists it as text. ShowChartPoints
 * stores the points and flags and has the picture painted into an off-screen image; the paint
 * boxes copy that image to the screen and redraw it after a resize or click. DrawChart also leaves
 * behind the pixel scales that the mouse readout inverts. Changes to the point count go out
 * through onNewCount, the step buttons by way of a short countdown. Init returns the frame to its
 * hidden starting state, and the axis part counts and forced Y limits given before a draw take
 * effect in it.
 */
#include "viewer/ui/tools/FrChart.h"

#include "foundation/FDialogs.h"
#include "viewer/model/Utils.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace viewer {

namespace {

// Background and curve colours on screen. CopyChart draws with white and black instead.
const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor Yellow(0xFF, 0xFF, 0x00);
// An absolute limit, not relative to the values: a range narrower than this counts as a single
// value, so that no scale divides by almost zero.
constexpr double DegenerateRange = 1e-20;
constexpr double Pi = 3.14159265358979323846;

// Indexes into the tab bar and the page stack alike, so they must follow the order in which
// BuildLayout adds the tabs and the pages.
enum { TabChart = 0, TabPoints = 1, TabPolar = 2 };

// One axis label: position is the pixel row or column of its grid line, box the rectangle its text
// would fill. The boxes of all labels are worked out before any is written, because the overlap
// test looks at the last one too.
struct AxisLabel {
    QString text;
    int position = 0;
    QRect box;
};

QString G12(double x) { return QString::fromStdString(FormatG12(x)); }

// Rounds to the nearest pixel, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int Round(double x) { return int(std::lround(x)); }

QToolButton *MakeButton(QWidget *parent, const char *name, const QString &text,
                        const QString &hint) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

}  // namespace

// A box that shows the frame's prepared picture and passes mouse moves and
// clicks on.
class TFrameChart::PaintBox : public QWidget {
  public:
    // Mouse tracking delivers moves with no button held, which the coordinate readout relies on.
    // BuildLayout later moves the box under its page, so the frame is kept as a reference and not
    // looked up through the parent.
    PaintBox(TFrameChart &frame, bool polar) : QWidget(&frame), frame(frame), polar(polar) {
        setMouseTracking(true);
        setMinimumSize(200, 120);
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        polar ? frame.PaintPolarBox(painter) : frame.PaintChartBox(painter);
    }
    // The chart redraw is skipped while paintAllowed is off; the size check in PaintChartBox then
    // catches up at the next paint.
    void resizeEvent(QResizeEvent *) override {
        polar ? frame.RedrawPolar() : frame.RedrawChart();
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        if (!polar)
            frame.ChartMouseMove(event->position().toPoint());
    }
    void mousePressEvent(QMouseEvent *) override {
        polar ? frame.RedrawPolar() : frame.RedrawChart();
    }

  private:
    TFrameChart &frame;
    bool polar;
};

// The widgets must exist before Init, which hides tabs and panels and stops the timer.
TFrameChart::TFrameChart(QWidget *parent) : QWidget(parent) {
    setObjectName("FrameChart");
    BuildLayout();
    Init();
}

// Builds the three pages, the floating wait panel and the timer, and connects the signals last,
// when the widgets they use have been created.
void TFrameChart::BuildLayout() {
    auto *tabs = new QTabBar(this);
    tabs->setObjectName("TabControlChart");
    tabs->addTab("Chart");
    tabs->addTab("Points");
    tabs->addTab("Polar");
    auto *pages = new QStackedWidget(this);
    connect(tabs, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);

    // Chart page: the picture above its axis and count groups.
    auto *chartPage = new QWidget(pages);
    paintBoxChart = new PaintBox(*this, false);
    paintBoxChart->setObjectName("PaintBoxChart");
    paintBoxChart->setParent(chartPage);
    groupBoxX = new QGroupBox("X axis", chartPage);
    groupBoxX->setObjectName("GroupBoxXAxis");
    xMinus = MakeButton(groupBoxX, "SpeedButtonXMinus", "-", "Fewer X labels");
    xPlus = MakeButton(groupBoxX, "SpeedButtonXPlus", "+", "More X labels");
    auto *xRow = new QHBoxLayout(groupBoxX);
    xRow->addWidget(xMinus);
    xRow->addWidget(xPlus);
    groupBoxY = new QGroupBox("Y axis", chartPage);
    groupBoxY->setObjectName("GroupBoxYAxis");
    yMinus = MakeButton(groupBoxY, "SpeedButtonYMinus", "-", "Fewer Y labels");
    yPlus = MakeButton(groupBoxY, "SpeedButtonYPlus", "+", "More Y labels");
    auto *yRow = new QHBoxLayout(groupBoxY);
    yRow->addWidget(yMinus);
    yRow->addWidget(yPlus);
    groupBoxNPoints = new QGroupBox("Number of points", chartPage);
    groupBoxNPoints->setObjectName("GroupBoxNPoints");
    editNPoints = new QLineEdit(groupBoxNPoints);
    editNPoints->setObjectName("EditNPoints");
    // Room for five digits plus a little for the edit's own frame.
    editNPoints->setFixedWidth(editNPoints->fontMetrics().horizontalAdvance("00000") + 12);
    applyNPoints = MakeButton(groupBoxNPoints, "SpeedButtonApplyNPoints", "Apply",
                              "Apply number of points");
    auto *nRow = new QHBoxLayout(groupBoxNPoints);
    const std::pair<const char *, int> steps[] = {
        {"SpeedButtonMinus10", -10}, {"SpeedButtonMinus1", -1}};
    // The init capture copies the step into each button's handler; the loop's own binding is gone
    // by the time a button is clicked.
    for (const auto &[name, step] : steps) {
        auto *button = MakeButton(groupBoxNPoints, name, QString::number(step), "");
        connect(button, &QToolButton::clicked, this, [this, step = step] { PlusMinusPoints(step); });
        nRow->addWidget(button);
    }
    nRow->addWidget(editNPoints);
    const std::pair<const char *, int> upSteps[] = {
        {"SpeedButtonPlus1", 1}, {"SpeedButtonPlus10", 10}};
    for (const auto &[name, step] : upSteps) {
        auto *button = MakeButton(groupBoxNPoints, name, "+" + QString::number(step), "");
        connect(button, &QToolButton::clicked, this, [this, step = step] { PlusMinusPoints(step); });
        nRow->addWidget(button);
    }
    nRow->addWidget(applyNPoints);
    auto *copyChart = MakeButton(chartPage, "SpeedButtonCopyChart", "Copy", "Copy to clipboard");
    panelChartXY = new QLabel(chartPage);
    panelChartXY->setObjectName("PanelChartXY");
    // Reserves room for two full-length values, so the readout does not change the layout as the
    // mouse moves.
    panelChartXY->setMinimumWidth(panelChartXY->fontMetrics().horizontalAdvance(
        " X=-0.00000E-000  Y=-0.00000E-000"));
    auto *controls = new QHBoxLayout;
    controls->addWidget(groupBoxX);
    controls->addWidget(groupBoxY);
    controls->addWidget(groupBoxNPoints);
    controls->addWidget(copyChart, 0, Qt::AlignBottom);
    controls->addWidget(panelChartXY, 1, Qt::AlignBottom);
    auto *chartLayout = new QVBoxLayout(chartPage);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(paintBoxChart, 1);
    chartLayout->addLayout(controls);

    auto *pointsPage = new QWidget(pages);
    memoPoints = new QPlainTextEdit(pointsPage);
    memoPoints->setObjectName("MemoPoints");
    memoPoints->setReadOnly(true);
    memoPoints->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *pointsToClipboard = new QPushButton("Copy to clipboard", pointsPage);
    pointsToClipboard->setObjectName("BitBtnPointsToClipboard");
    auto *pointsLayout = new QVBoxLayout(pointsPage);
    pointsLayout->setContentsMargins(0, 0, 0, 0);
    pointsLayout->addWidget(memoPoints, 1);
    pointsLayout->addWidget(pointsToClipboard, 0, Qt::AlignLeft);

    auto *polarPage = new QWidget(pages);
    paintBoxPolar = new PaintBox(*this, true);
    paintBoxPolar->setObjectName("PaintBoxPolar");
    paintBoxPolar->setParent(polarPage);
    auto *polarToClipboard =
        MakeButton(polarPage, "SpeedButtonPolarToClipboard", "Copy", "Copy to clipboard");
    auto *polarLayout = new QVBoxLayout(polarPage);
    polarLayout->setContentsMargins(0, 0, 0, 0);
    polarLayout->addWidget(paintBoxPolar, 1);
    polarLayout->addWidget(polarToClipboard, 0, Qt::AlignLeft);

    // Same order as the tabs above, since the tab index is passed straight on as the page index.
    pages->addWidget(chartPage);
    pages->addWidget(pointsPage);
    pages->addWidget(polarPage);
    tabControlChart = tabs;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(tabs);
    layout->addWidget(pages, 1);

    // Belongs to no layout: it floats over the pages, and the methods that show it move it to the
    // top right corner first.
    panelWait = new QFrame(this);
    panelWait->setObjectName("PanelWait");
    static_cast<QFrame *>(panelWait)->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto *waitLabel = new QLabel("Wait...", panelWait);
    progressBar = new QProgressBar(panelWait);
    progressBar->setObjectName("ProgressBarWait");
    progressBar->setRange(0, 100);
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(10);
    auto *waitLayout = new QVBoxLayout(panelWait);
    waitLayout->addWidget(waitLabel, 0, Qt::AlignHCenter);
    waitLayout->addWidget(progressBar);
    panelWait->setFixedSize(160, 55);

    timerApplyNPoints = new QTimer(this);
    timerApplyNPoints->setObjectName("TimerApplyNPoints");
    // Four ticks of 100 ms make up the delay counted in TimerApplyNPointsTimer.
    timerApplyNPoints->setInterval(100);
    connect(timerApplyNPoints, &QTimer::timeout, this, &TFrameChart::TimerApplyNPointsTimer);

    connect(xMinus, &QToolButton::clicked, this, [this] { ChangeXParts(-1); });
    connect(xPlus, &QToolButton::clicked, this, [this] { ChangeXParts(1); });
    connect(yMinus, &QToolButton::clicked, this, [this] { ChangeYParts(-1); });
    connect(yPlus, &QToolButton::clicked, this, [this] { ChangeYParts(1); });
    // Typing enables Apply. Text written by the code itself, under countWriting, does not, as it
    // is no new request by the user.
    connect(editNPoints, &QLineEdit::textChanged, this, [this] {
        if (!countWriting)
            applyNPoints->setEnabled(true);
    });
    connect(applyNPoints, &QToolButton::clicked, this, &TFrameChart::ApplyNPoints);
    connect(copyChart, &QToolButton::clicked, this, [this] { CopyChart(false); });
    connect(polarToClipboard, &QToolButton::clicked, this, [this] { CopyChart(true); });
    connect(pointsToClipboard, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(memoPoints->toPlainText());
        InfoBox(this, "Points list has been copied to clipboard.", "Chart");
    });
}

// Shows or hides one tab, and the whole tab bar once no tab is left, so a plain chart without a
// points list stands without tabs.
void TFrameChart::ShowTab(int tab, bool visible) {
    tabControlChart->setTabVisible(tab, visible);
    bool any = false;
    for (int i = 0; i < tabControlChart->count(); ++i)
        any = any || tabControlChart->isTabVisible(i);
    tabControlChart->setVisible(any);
}

// Drops the points, the forced Y limits and a pending count change, and sets four labels per axis.
// Call it before setting limits or axis parts for a new chart, not after, or they are lost.
void TFrameChart::Init() {
    paintAllowed = true;
    applyCountdown = -1;
    timerApplyNPoints->stop();
    xParts = yParts = 4;
    yMinForced = yMaxForced = false;
    drawAttempt = 0;
    points.clear();
    hide();
    for (int tab : {TabChart, TabPoints, TabPolar})
        ShowTab(tab, false);
    // Set after the hiding loop, because QTabBar may choose another current tab when the current
    // one is hidden.
    tabControlChart->setCurrentIndex(TabChart);
    panelWait->hide();
    progressBar->hide();
    groupBoxNPoints->hide();
}

void TFrameChart::Done() { points.clear(); }

// Takes a new list and shows it. Fewer than two points make no chart: the frame is hidden and the
// earlier points stay stored. Count and flags are stored first because the drawing reads them.
void TFrameChart::ShowChartPoints(std::uint16_t count, std::uint8_t chartFlags,
                                  const std::vector<ChartXYListType> &list) {
    shownCount = count;
    flags = chartFlags;
    if (list.size() > 1) {
        points = list;
        // Holds back RedrawChart, which a resize may call while tabs appear. DrawChartDefault
        // below is called directly and so is not held back.
        paintAllowed = false;
        if (flags & FlagPointsList)
            PointsToMemo();
        if (flags & FlagPolar) {
            ShowTab(TabPolar, true);
            tabControlChart->setCurrentIndex(TabPolar);
            RedrawPolar();
        } else {
            DrawChartDefault();
        }
        paintAllowed = true;
    }
    panelChartXY->clear();
    // Comes last, so the frame appears with its picture already prepared.
    setVisible(list.size() >= 2);
}

// Zero keeps the present number of labels for that axis; other values are held to 2 to 100, so 1
// becomes 2 and 200 becomes 100. At least two are needed, as DrawChart divides by the number less
// one.
void TFrameChart::SetChartAxisParts(std::uint16_t x, std::uint16_t y) {
    if (x != 0)
        xParts = std::clamp<std::uint16_t>(x, 2, 100);
    if (y != 0)
        yParts = std::clamp<std::uint16_t>(y, 2, 100);
}

void TFrameChart::GetChartAxisParts(std::uint16_t &x, std::uint16_t &y) const {
    x = xParts;
    y = yParts;
}

// Replaces the lowest value found in the data from the next draw on, and holds until Init.
void TFrameChart::ForceChartYMin(double value) {
    forcedYMin = value;
    yMinForced = true;
}

void TFrameChart::ForceChartYMax(double value) {
    forcedYMax = value;
    yMaxForced = true;
}

// Starts a new attempt and returns its number. DrawChart notes the number current at its start and
// passes it to DrawAttemptOk to learn whether to go on.
std::int32_t TFrameChart::GetDrawAttempt() {
    progressBar->setValue(0);
    return ++drawAttempt;
}

// Arms the wait panel without showing it: SetProgressBar stays silent for the first 500 ticks, so
// a short calculation never flashes the panel.
void TFrameChart::PreparePanelWait() {
    panelWait->move(width() - panelWait->width() - 4, 4);
    waitTick = GetTicks();
    waitInterval = 500;
}

// Called with the share done, 0 to 1; values outside are clamped, so 0.456 shows 46 and 1.7 shows
// 100. After the first showing, updates closer than 200 ticks apart are dropped to keep the
// calculation from being slowed by painting.
void TFrameChart::SetProgressBar(double fraction) {
    if (GetTicks() - waitTick < waitInterval)
        return;
    panelWait->move(width() - panelWait->width() - 4, 4);
    progressBar->setValue(Round(std::clamp(fraction, 0.0, 1.0) * 100));
    progressBar->show();
    panelWait->show();
    panelWait->raise();
    waitTick = GetTicks();
    waitInterval = 200;
}

void TFrameChart::HidePanelWait() { panelWait->hide(); }

// Shows the frame and its wait panel at once, without the delay of SetProgressBar. repaint draws
// immediately, where update would wait for the event loop.
void TFrameChart::ShowAnyway() {
    panelWait->move(width() - panelWait->width() - 4, 4);
    panelWait->show();
    panelWait->raise();
    show();
    panelWait->repaint();
}

// Closing must wait for a running draw and for a step button's countdown that has yet to call
// onNewCount.
bool TFrameChart::CanCloseChart() const { return busy == 0 && applyCountdown < 0; }

void TFrameChart::RedrawChart() {
    if (paintAllowed)
        DrawChartDefault();
}

// Paints into a fresh image and replaces the shown one when finished. An empty box is left out
// because a painter cannot start on a null image.
void TFrameChart::DrawChartDefault() {
    const QSize size = paintBoxChart->size();
    if (size.isEmpty())
        return;
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawChart(painter, size, Silver, Yellow);
    // The painter must be done before the image is assigned; QImage makes a deep copy of an image
    // still being painted.
    painter.end();
    chartImage = image;
    paintBoxChart->update();
}

// Unlike RedrawChart this does not look at paintAllowed, so ShowChartPoints can call it while that
// is off.
void TFrameChart::RedrawPolar() {
    const QSize size = paintBoxPolar->size();
    if (size.isEmpty())
        return;
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawPolar(painter, size, Silver, Yellow);
    painter.end();
    polarImage = image;
    paintBoxPolar->update();
}

// Only a changed size is noticed here. After a change of data, flags or axis parts the caller has
// to redraw.
void TFrameChart::PaintChartBox(QPainter &painter) {
    if (chartImage.size() != paintBoxChart->size())
        DrawChartDefault();
    painter.drawImage(0, 0, chartImage);
}

void TFrameChart::PaintPolarBox(QPainter &painter) {
    if (polarImage.size() != paintBoxPolar->size())
        RedrawPolar();
    painter.drawImage(0, 0, polarImage);
}

// Draws in a fixed order: value limits, label texts, the plot frame sized from those texts, grid,
// scales, then data. Besides the canvas it sets the edit, the group boxes and the frame's scales
// and areas, so a draw into any canvas changes what ChartMouseMove reads.
void TFrameChart::DrawChart(QPainter &canvas, QSize size, QColor background, QColor line) {
    ++busy;
    countWriting = true;
    const std::int32_t attempt = drawAttempt;
    editNPoints->setText(QString::number(shownCount));
    applyNPoints->setEnabled(false);
    groupBoxNPoints->setVisible(flags & FlagNPoints);
    panelChartXY->clear();
    const int width = size.width(), height = size.height();
    canvas.setBrush(background);
    canvas.setPen(Qt::gray);
    canvas.drawRect(0, 0, width - 1, height - 1);
    const int n = int(points.size());
    // Every way out must run this, or busy stays raised and the frame can neither close nor apply
    // a step. The wait panel is left up when a newer attempt has taken over, as it then belongs to
    // that one.
    auto finish = [&] {
        --busy;
        countWriting = false;
        if (DrawAttemptOk(attempt))
            HidePanelWait();
    };
    if (n < 2) {
        finish();
        return;
    }

    double xMin = points[0].x, xMax = points[0].x;
    // Starting limits are reversed so that the first valid point replaces both. If no point is
    // valid they stay reversed and become 0 and 0 below, giving a single label.
    double yMin = std::numeric_limits<double>::max(), yMax = -yMin;
    // Invalid points still count for the X range, so a gap at either end keeps its place on the
    // axis; their y is ignored.
    for (const ChartXYListType &p : points) {
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
        if (p.valid) {
            yMin = std::min(yMin, p.y);
            yMax = std::max(yMax, p.y);
        }
    }
    if (yMin > yMax)
        yMin = yMax = 0;
    if (yMinForced)
        yMin = forcedYMin;
    if (yMaxForced)
        yMax = forcedYMax;
    // Tested after the forced limits, which can therefore make a flat curve scalable or the
    // reverse.
    yDegenerate = std::fabs(yMax - yMin) < DegenerateRange;
    // Equal x have no scale: they stand at the middle of a unit range around the value.
    if (std::fabs(xMax - xMin) < DegenerateRange) {
        xMin -= 0.5;
        xMax += 0.5;
    }
    const bool noX = flags & FlagNoXAxis;
    groupBoxX->setEnabled(!noX);
    groupBoxY->setEnabled(!yDegenerate);
    groupBoxX->setVisible(!(flags & FlagNoAxisGroups));
    groupBoxY->setVisible(!(flags & FlagNoAxisGroups));

    QFont font = this->font();
    font.setPointSize(10);
    canvas.setFont(font);
    const QFontMetrics metrics(font);
    const int textHeight = metrics.height();

    // Labels run from the top down: with four parts and values 0 to 9 they are 9, 6, 3, 0. A
    // degenerate range has one label, its middle value.
    std::vector<AxisLabel> yLabels(yDegenerate ? 1 : yParts);
    int widestY = 0;
    for (std::size_t j = 0; j < yLabels.size(); ++j) {
        const double value =
            yDegenerate ? (yMin + yMax) / 2 : yMax - (yMax - yMin) / (yParts - 1) * double(j);
        yLabels[j].text = G12(value);
        widestY = std::max(widestY, metrics.horizontalAdvance(yLabels[j].text));
    }
    std::vector<AxisLabel> xLabels(noX ? 0 : xParts);
    for (std::size_t k = 0; k < xLabels.size(); ++k)
        xLabels[k].text = G12(xMin + (xMax - xMin) / (xParts - 1) * double(k));
    const int lastXWidth = xLabels.empty() ? 0 : metrics.horizontalAdvance(xLabels.back().text);

    // The margins come from the texts. On the left, a label starts at 5 and ends at widestY + 5,
    // and its tick starts at widestY + 10. On the right, half the last label is kept free because
    // it is centred on the frame's edge. Below, the X labels end 5 pixels above the picture's
    // edge.
    plotFrame = QRect(QPoint(widestY + 20, textHeight + 5),
                      QPoint(width - lastXWidth / 2 - 5, height - textHeight - 20));
    const int left = plotFrame.left(), right = plotFrame.right(), top = plotFrame.top(),
              bottom = plotFrame.bottom();
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(Qt::black, 2));
    canvas.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    // Half the width each point has to itself: a frame 400 pixels wide with 10 points gives 20.
    const int halfSlot = Round(double(right - left) / n / 2);
    dataArea = plotFrame;
    // Bars are centred on their points, so the data area is drawn in by half a slot to keep the
    // first and last inside the frame. The 15 pixels at the bottom leave the smallest value a
    // visible bar.
    if (flags & FlagBars)
        dataArea.adjust(halfSlot, 0, -halfSlot, -15);
    const int dataBottom = dataArea.bottom();

    // Labels lie evenly from one limit to the other; inner labels that would
    // touch their neighbours are left out, the first and last always written.
    canvas.setPen(QPen(Qt::black, 1));
    const int middleRow = (top + dataBottom) / 2;
    for (std::size_t j = 0; j < yLabels.size(); ++j) {
        AxisLabel &label = yLabels[j];
        label.position =
            yDegenerate ? middleRow
                        : Round(top + double(dataBottom - top) / (yParts - 1) * double(j));
        label.box = QRect(5, label.position - textHeight / 2,
                          metrics.horizontalAdvance(label.text), textHeight);
    }
    const AxisLabel *lastWritten = nullptr;
    for (std::size_t j = 0; j < yLabels.size() && DrawAttemptOk(attempt); ++j) {
        const AxisLabel &label = yLabels[j];
        const bool edge = j == 0 || j + 1 == yLabels.size();
        // The first label counts as an edge, so lastWritten is set before it is read. Each inner
        // label must clear both the last one written and the final one, which will be written in
        // any case.
        const bool written = edge || (label.box.top() >= lastWritten->box.bottom() + 2 &&
                                      label.box.bottom() <= yLabels.back().box.top() - 2);
        if (written) {
            canvas.drawText(label.box, Qt::AlignLeft | Qt::AlignVCenter, label.text);
            lastWritten = &label;
        }
        // The grid line is drawn even when its label is left out; only the tick outside the frame
        // is missing.
        canvas.drawLine(written ? left - 10 : left, label.position, right, label.position);
    }
    for (std::size_t k = 0; k < xLabels.size(); ++k) {
        AxisLabel &label = xLabels[k];
        label.position = Round(dataArea.left() + double(dataArea.right() - dataArea.left()) /
                                                     (xParts - 1) * double(k));
        const int textWidth = metrics.horizontalAdvance(label.text);
        label.box = QRect(label.position - textWidth / 2, bottom + 15, textWidth, textHeight);
    }
    lastWritten = nullptr;
    for (std::size_t k = 0; k < xLabels.size() && DrawAttemptOk(attempt); ++k) {
        const AxisLabel &label = xLabels[k];
        const bool edge = k == 0 || k + 1 == xLabels.size();
        // The same test as for Y, with a wider gap of 10 pixels, since these texts stand side by
        // side.
        const bool written = edge || (label.box.left() >= lastWritten->box.right() + 10 &&
                                      label.box.right() <= xLabels.back().box.left() - 10);
        if (written) {
            canvas.drawText(label.box, Qt::AlignCenter, label.text);
            lastWritten = &label;
        }
        canvas.drawLine(label.position, written ? bottom + 10 : bottom, label.position, top);
    }

    // Pixel = value * scale + offset. With a data area from 100 to 500 and x from 0 to 10 the
    // scale is 40 and the offset 100, so x = 5 lands on 300. The range cannot be zero after the
    // widening above.
    xScale = (dataArea.right() - dataArea.left()) / (xMax - xMin);
    xOffset = dataArea.left() - xMin * xScale;
    // A zero scale puts every point on the middle row, level with the single label.
    if (yDegenerate) {
        yScale = 0;
        yOffset = middleRow;
    } else {
        // Negative when yMax is above yMin, because pixel rows grow downwards.
        yScale = (top - dataBottom) / (yMax - yMin);
        yOffset = dataBottom - yMin * yScale;
    }
    auto pixel = [&](const ChartXYListType &p) {
        return QPoint(Round(p.x * xScale + xOffset), Round(p.y * yScale + yOffset));
    };
    // A point is plotted only with valid neighbours on both sides.
    auto plotted = [&](int i) {
        return points[std::size_t(i)].valid && (i == 0 || points[std::size_t(i - 1)].valid) &&
               (i == n - 1 || points[std::size_t(i + 1)].valid);
    };

    // Labels may have been cut short by now, so no data is drawn over an unfinished grid.
    if (!DrawAttemptOk(attempt)) {
        finish();
        return;
    }
    if (flags & FlagBars) {
        // Each bar fills 70 percent of its slot: a half slot of 20 gives bars reaching 14 pixels
        // to either side.
        const int half = Round(0.7 * halfSlot);
        canvas.setPen(QPen(Qt::black, 1));
        // Stays yellow in the clipboard copy too; the line parameter colours only curves.
        canvas.setBrush(Yellow);
        // Bars need only their own point to be valid; the neighbour rule of plotted holds for
        // curves and markers. They reach down to the frame, past the data area.
        for (const ChartXYListType &p : points)
            if (p.valid) {
                const QPoint at = pixel(p);
                canvas.drawRect(QRect(QPoint(at.x() - half, at.y()), QPoint(at.x() + half, bottom)));
            }
    } else {
        canvas.setPen(QPen(line, 2));
        // True while no line is open, so the next plotted point starts one. With six points of
        // which number 3, counted from 0, is invalid, 2 and 4 drop out as its neighbours: a line
        // joins 0 and 1, and 5 stands alone.
        bool lifted = true;
        QPoint last;
        for (int i = 0; i < n; ++i) {
            if (!plotted(i)) {
                lifted = true;
                continue;
            }
            const QPoint at = pixel(points[std::size_t(i)]);
            if (lifted) {
                lifted = false;
                last = at;
                // A run of one point would otherwise leave no trace, as a line needs two.
                if (i == n - 1 || !plotted(i + 1))
                    canvas.drawPoint(at);
            } else if (at != last || i == n - 1) {
                // Points falling on the same pixel as the last are skipped, which saves work on
                // dense data; the final point is drawn regardless.
                canvas.drawLine(last, at);
                last = at;
            }
        }
    }
    if (flags & (FlagMarkers | FlagOwnMarkers)) {
        canvas.setPen(QPen(Qt::black, 1));
        canvas.setBrush(Qt::red);
        for (int i = 0; i < n; ++i)
            if (plotted(i)) {
                // Half the side of the square: 3 for all points with FlagMarkers, which wins if
                // both flags are set, otherwise the point's own size.
                const int half = (flags & FlagMarkers) ? 3 : points[std::size_t(i)].size;
                const QPoint at = pixel(points[std::size_t(i)]);
                canvas.drawRect(QRect(at.x() - half, at.y() - half, 2 * half, 2 * half));
            }
    }
    finish();
}

// Takes x as an angle in degrees, 0 upwards and positive to the right, and y as the radius. The
// valid marks of the points are not consulted, and neither the scales nor the count edit are
// touched.
void TFrameChart::DrawPolar(QPainter &canvas, QSize size, QColor background, QColor line) {
    const int width = size.width(), height = size.height();
    canvas.setBrush(background);
    canvas.setPen(Qt::gray);
    canvas.drawRect(0, 0, width - 1, height - 1);
    canvas.setBrush(Qt::NoBrush);
    QFont font = this->font();
    font.setPointSize(8);
    canvas.setFont(font);
    const QFontMetrics metrics(font);
    canvas.setPen(QPen(Qt::black, 1));

    double rMax = -std::numeric_limits<double>::max();
    for (const ChartXYListType &p : points)
        rMax = std::max(rMax, p.y);
    // Without a positive radius there is no curve to scale: the grid alone.
    const bool curve = !points.empty() && rMax > 0 && std::isfinite(rMax);
    if (!curve)
        rMax = 0;
    QString labels[6];
    int widest = 0;
    // Six scale values from 0 to rMax, measured first because the widest decides where the radius
    // axis stands.
    for (int k = 0; k <= 5; ++k) {
        labels[k] = G12(k / 5.0 * rMax);
        widest = std::max(widest, metrics.horizontalAdvance(labels[k]));
    }
    const int axis = widest + 25;
    const int innerLeft = axis + 30, right = width - 30, top = 30, bottom = height - 30;
    // A half circle is twice as wide as it is high, hence the halved width: 400 across and 260
    // down give a radius of 200. A box too small for the margins gives 0, not a negative radius.
    const int radius = std::max(0, std::min((right - innerLeft) / 2, bottom - top));
    const int cx = (right + innerLeft) / 2, cy = bottom - 10;

    canvas.drawLine(axis, cy, axis, cy - radius);
    for (int k = 0; k <= 5; ++k) {
        const int row = Round(cy - k / 5.0 * radius);
        canvas.drawLine(axis - 10, row, axis, row);
        const int textWidth = metrics.horizontalAdvance(labels[k]);
        canvas.drawText(QRect(axis - 15 - textWidth, row - metrics.height() / 2, textWidth,
                              metrics.height()),
                        Qt::AlignRight | Qt::AlignVCenter, labels[k]);
    }
    // Whole pixels: a radius of 203 gives steps of 40 and arcs at 203, 163, 123, 83 and 43.
    const int step = radius / 5;
    for (int i = 0; i < 5; ++i) {
        const int r = radius - i * step;
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right, so this is
        // the upper half.
        canvas.drawArc(QRect(cx - r, cy - r, 2 * r, 2 * r), 0, 180 * 16);
        canvas.drawLine(cx - r, cy, cx + r, cy);
    }
    // Moves the angle numbers clear of the outer arc by the width of two digits.
    const int labelRadius = radius + metrics.horizontalAdvance("99");
    for (int angle = -90; angle <= 90; angle += 15) {
        const double a = angle * Pi / 180;
        canvas.drawLine(cx, cy, Round(cx + radius * std::sin(a)), Round(cy - radius * std::cos(a)));
        if (angle % 30 == 0) {
            const QPoint at(Round(cx + labelRadius * std::sin(a)),
                            Round(cy - labelRadius * std::cos(a)));
            canvas.drawText(QRect(at.x() - 30, at.y() - metrics.height() / 2, 60, metrics.height()),
                            Qt::AlignCenter, QString::number(angle));
        }
    }
    // The largest radius reaches the outer arc: x = 90 with y = rMax falls on (cx + radius, cy),
    // the right end of the base line.
    if (curve) {
        canvas.setPen(QPen(line, 2));
        QPolygon polyline;
        for (const ChartXYListType &p : points) {
            const double a = p.x * Pi / 180, r = radius * p.y / rMax;
            polyline << QPoint(Round(cx + std::sin(a) * r), Round(cy - std::cos(a) * r));
        }
        canvas.drawPolyline(polyline);
    }
    HidePanelWait();
}

// Turns the mouse position back into values with the scales of the last DrawChart: with scale 40
// and offset 100, column 300 reads X = 5. A flat or missing curve leaves the readout as it is;
// outside the data area or under the wait panel it is cleared.
void TFrameChart::ChartMouseMove(QPoint at) {
    if (!isVisible() || yDegenerate || points.size() < 2)
        return;
    const QRect inside(dataArea.topLeft(), dataArea.bottomRight() + QPoint(1, 1));
    if (!panelWait->isHidden() || !inside.contains(at) || xScale == 0 || yScale == 0) {
        panelChartXY->clear();
        return;
    }
    QString text;
    if (!(flags & FlagNoXAxis))
        text = " X=" + G12((at.x() - xOffset) / xScale);
    text += "  Y=" + G12((at.y() - yOffset) / yScale);
    panelChartXY->setText(text);
}

// At two labels a minus click does nothing, not even a redraw. The sum is formed as int, so
// stepping down cannot wrap the unsigned count.
void TFrameChart::ChangeXParts(int step) {
    if (step < 0 && xParts < 3)
        return;
    xParts = std::uint16_t(std::clamp(xParts + step, 2, 100));
    RedrawChart();
}

void TFrameChart::ChangeYParts(int step) {
    yParts = std::uint16_t(std::clamp(yParts + step, 2, 100));
    RedrawChart();
}

// Checks the typed count and hands it to onNewCount at once; it redraws nothing itself. A rejected
// text stays in the edit and the chart is left unchanged.
void TFrameChart::ApplyNPoints() {
    bool ok = false;
    const int count = editNPoints->text().trimmed().toInt(&ok);
    if (!ok) {
        ErrorBox(this, "Invalid number of points.", "Chart");
        return;
    }
    if (count < 2 || count > MaxPoints) {
        ErrorBox(this, "Number of points must be between 2 and " + QString::number(MaxPoints) + ".",
                 "Chart");
        return;
    }
    if (onNewCount)
        onNewCount(std::uint16_t(count));
}

// Shows the new count at once but puts off the work: each click restarts the countdown, so a quick
// run of clicks calls onNewCount once, with the last count. Text that is no number counts as 2, so
// +10 gives 12; 5 with -10 stops at 2.
void TFrameChart::PlusMinusPoints(int step) {
    bool ok = false;
    int count = editNPoints->text().trimmed().toInt(&ok);
    if (!ok)
        count = 2;
    count = std::clamp(count + step, 2, MaxPoints);
    countWriting = true;
    editNPoints->setText(QString::number(count));
    countWriting = false;
    ShowAnyway();
    // Called for its effect alone: the new number outdates a draw that noted an earlier one.
    GetDrawAttempt();
    // Kept apart from the edit, because a redraw during the countdown writes shownCount back
    // there.
    requestedCount = std::uint16_t(count);
    applyCountdown = 0;
    timerApplyNPoints->start();
}

// Counts 1, 2, 3 and acts on the fourth tick, about 400 ms after the last click. Ticks during a
// draw are not counted.
void TFrameChart::TimerApplyNPointsTimer() {
    if (busy > 0 || applyCountdown < 0)
        return;
    if (++applyCountdown < 4)
        return;
    // Cleared before the call, so a handler that lets events through cannot be started a second
    // time by the same request.
    applyCountdown = -1;
    timerApplyNPoints->stop();
    if (onNewCount)
        onNewCount(requestedCount);
}

// Writes one line per point, x and y parted by a tab and a space, with N/A for an invalid y.
// Making both tabs visible also brings up the tab bar, so the user can switch to the list.
void TFrameChart::PointsToMemo() {
    QString text;
    for (const ChartXYListType &p : points) {
        text += QString::fromStdString(FormatE30(p.x)) + "\t " +
                (p.valid ? QString::fromStdString(FormatE30(p.y)) : QString("N/A")) + "\n";
    }
    // Removes the last line break, which would show as an empty line.
    text.chop(1);
    memoPoints->setPlainText(text);
    ShowTab(TabChart, true);
    ShowTab(TabPoints, true);
}

// Draws anew in print colours into an image of its own, at the box's size, so the picture on
// screen is not disturbed.
void TFrameChart::CopyChart(bool polar) {
    QWidget *box = polar ? static_cast<QWidget *>(paintBoxPolar) : paintBoxChart;
    QImage image(box->size(), QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image goes to the clipboard.
        QPainter painter(&image);
        polar ? DrawPolar(painter, image.size(), Qt::white, Qt::black)
              : DrawChart(painter, image.size(), Qt::white, Qt::black);
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setImage(image);
    // setImage returns no result, so the clipboard is read back to learn whether the copy arrived.
    if (clipboard->image().isNull())
        ErrorBox(this, "Error on copy to clipboad.", "Chart");
    else
        InfoBox(this, "Chart has been copied to clipboad.", "Chart");
    polar ? RedrawPolar() : RedrawChart();
}

}  // namespace viewer
