/*
 * Plots the results of a circuit run on tabbed charts, shows the report as text and saves the
 * active chart as a table. FillRunResults and ShowElementResults copy values from the shared
 * result object into the graphs. ShowPage decides which tabs to offer from the graphs that hold
 * points, so it has to come after them. Saving reads the graphs too, and so writes what is
 * plotted. Whether the window is on screen depends on two things together: the wanted flag, set by
 * ShowPage and cleared by Withdraw, and the owner being shown.
 */
#include "circuit/ui/FormResults.h"

#include "circuit/Binders.h"
#include "circuit/OResult.h"
#include "circuit/WText.h"
#include "circuit/ui/CircuitCharts.h"
#include "platform/SafeFile.h"
#include "platform/Utf16.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Why the text-file library failed on a file it answers only yes or no for.
std::string FailureCause(const std::string &file) {
    const std::string cause = platform::WriteFailureCause(file);
    // An empty cause falls back to the system's text for an I/O error, so the message to the user
    // always gives a reason.
    return cause.empty() ? std::strerror(EIO) : cause;
}

QString Q(const std::u16string &text) { return QString::fromStdU16String(text); }

template <typename W>
W *Named(W *widget, const char *name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// An index outside the series reads as 0, so a series shorter than the run is plotted with zeros
// at its end.
double At(const std::vector<double> &series, int j) {
    return j >= 0 && j < static_cast<int>(series.size()) ? series[static_cast<std::size_t>(j)] : 0.0;
}

const std::vector<double> &SeriesOf(const std::vector<std::vector<double>> &all, int k) {
    // The empty series is static because a reference to it is returned. Read through At, a missing
    // series gives zeros.
    static const std::vector<double> none;
    return k >= 0 && k < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(k)] : none;
}

bool HasPoints(const QCPGraph *graph) { return graph && !graph->data()->isEmpty(); }

std::u16string Numbers(std::initializer_list<double> values) {
    std::string line;
    char number[32];
    for (double value : values) {
        // Twelve characters hold a positive value exactly: 0.5 becomes 5.000000e-01. A minus sign
        // makes it one wider.
        std::snprintf(number, sizeof number, "%12.6e", value);
        line += line.empty() ? number : std::string(" ") + number;
    }
    return ToU16(line);
}

}  // namespace

TForm1::TForm1(const OResult &results, electric::TRwLib &rw, Warn warn, QWidget *owner)
    : QWidget(owner, Qt::Tool), owner(owner), results(results), rw(rw), warn(std::move(warn)) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Results"));
    setMinimumSize(320, 240);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);

    pages = Named(new QTabWidget, "PageControl1");
    pages->setTabPosition(QTabWidget::South);
    // The tabs are added in the order of the Page enum, whose values serve as tab indexes. That is
    // why Watch is added and then hidden: without it the later pages would move down by one.
    pages->addTab(MakeContactPage(), QStringLiteral("Contact"));
    pages->addTab(Named(new QWidget, "TabSheet2"), QStringLiteral("Watch"));
    chart4 = MakeCircuitChart("Chart4", QStringLiteral("Light Power"), QStringLiteral("Time, ms"),
                              QStringLiteral("Power, W"));
    series4 = AddLineSeries(*chart4, "Series4", Qt::red);
    series3 = AddLineSeries(*chart4, "Series3", Qt::blue);
    pages->addTab(chart4, QStringLiteral("LED Power"));
    chart5 = MakeCircuitChart("Chart5", QString(), QStringLiteral("Wavelength, nm"), QStringLiteral("Intensity"));
    series5 = AddLineSeries(*chart5, "Series5", QColor(0, 0, 160));
    pages->addTab(chart5, QStringLiteral("Spectrum"));
    memo = Named(new QPlainTextEdit, "Memo1");
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
    pages->addTab(memo, QStringLiteral("Result"));
    pages->setTabVisible(Watch, false);
    layout->addWidget(pages, 1);
    for (QCustomPlot *chart : {chart1, chart2, chart4, chart5})
        AddSaveMenu(chart);
    askFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save"), QString(), QStringLiteral("Text File (*.txt)"));
    };
    hide();
}

QWidget *TForm1::MakeContactPage() {
    auto *splitter = Named(new QSplitter(Qt::Vertical), "TabSheet1");
    chart1 = MakeCircuitChart("Chart1", QStringLiteral("Voltage"), QStringLiteral("Time, ms"),
                              QStringLiteral("U, V"));
    series1 = AddLineSeries(*chart1, "Series1", Qt::red);
    series2 = AddLineSeries(*chart1, "Series2", Qt::gray, true);
    chart2 = MakeCircuitChart("Chart2", QStringLiteral("Current"), QStringLiteral("Time, ms"),
                              QStringLiteral("I, mA"));
    fastLine1 = AddLineSeries(*chart2, "FastLineSeries1", QColor(0, 0, 200));
    fastLine2 = AddLineSeries(*chart2, "FastLineSeries2", Qt::gray, true);
    splitter->addWidget(chart1);
    splitter->addWidget(chart2);
    // This name replaces the one given above; PlaceOnOwner finds the splitter by it.
    splitter->setObjectName(QStringLiteral("Splitter1"));
    auto *page = Named(new QWidget, "TabSheet1");
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    return page;
}

// The menu saves the active page, not the chart it was opened on, so both charts of the Contact
// page give the same table.
void TForm1::AddSaveMenu(QCustomPlot *chart) {
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chart, &QWidget::customContextMenuRequested, this, [this, chart](const QPoint &at) {
        QMenu menu(this);
        QAction *save = menu.addAction(QStringLiteral("Save"));
        save->setObjectName(QStringLiteral("SaveChart"));
        connect(save, &QAction::triggered, this, &TForm1::SaveChartClick);
        menu.exec(chart->mapToGlobal(at));
    });
}

void TForm1::PlaceOnOwner() {
    if (!owner)
        return;
    // An owner of 1000 by 800 gives a window of 450 by 520 with its left edge at 1000 - 450 - 5 =
    // 545. The minimum size wins when the owner is small.
    const int width = std::max(owner->width() * 45 / 100, minimumWidth());
    const int height = std::max(owner->height() * 65 / 100, minimumHeight());
    // A window of its own: the owner's corner in screen coordinates.
    setGeometry(QRect(owner->mapToGlobal(QPoint(owner->width() - width - 5, 5)), QSize(width, height)));
    if (auto *splitter = findChild<QSplitter *>(QStringLiteral("Splitter1")))
        splitter->setSizes({1, 1});
}

void TForm1::ClearCurves() {
    for (QCPGraph *graph : {series1, series2, fastLine1, fastLine2, series3, series4, series5})
        graph->data()->clear();
    for (QCustomPlot *chart : {chart1, chart2, chart4, chart5})
        chart->replot();
}

void TForm1::FillRunResults() {
    // The tabs are all shown first, since an earlier run may have hidden some; those without
    // content are hidden again below.
    for (int page : {LedPower, Spectrum, Result})
        pages->setTabVisible(page, true);
    series4->data()->clear();
    if (results.T > 0) {
        // Index 0 of the node series holds the times, and index 0 of the element series the total
        // light power.
        const std::vector<double> &time = SeriesOf(results.nodeSeries, 0);
        const std::vector<double> &power = SeriesOf(results.elementSeries, 0);
        // The solver sums the LEDs' light power from their I-V curves, in mW; the
        // chart and its table show watts, as the report does.
        double largest = 0;
        // Samples run from 1 to T; entry 0 is not plotted. A stored 250 mW is drawn as 0.25 W.
        for (int j = 1; j <= results.T; ++j) {
            const double watts = 0.001 * At(power, j);
            series4->addData(At(time, j), watts);
            largest = std::max(largest, watts);
        }
        // A run that stays below 1e-10 W counts as dark. The points are removed as well as the
        // tab, because ShowPage would bring the tab back if the curve still had any.
        if (largest < 1e-10) {
            series4->data()->clear();
            pages->setTabVisible(LedPower, false);
        }
        series5->data()->clear();
        if (results.N > 0 && !results.spectrum.empty()) {
            // Every value of the grid, its first end included.
            const double step = (results.spectrumMax - results.spectrumMin) / results.N;
            // N steps make N + 1 points: from 400 to 800 nm with N = 200 the step is 2, and j =
            // 200 lands on 800.
            for (int j = 0; j <= results.N; ++j)
                series5->addData(results.spectrumMin + j * step, At(results.spectrum, j));
            SetChartTitle(*chart5, QStringLiteral("Spectrum"));
        } else {
            pages->setTabVisible(Spectrum, false);
        }
        FitChart(*chart4);
        FitChart(*chart5);
    }
    QStringList lines;
    for (const std::u16string &line : results.report)
        lines << Q(line);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

// The voltage is node b minus node a, times direction: with 2 V at a and 5 V at b it is 3 V for
// direction 1 and -3 V for -1. Kind 3 has negative voltages cut to 0. The current goes from
// amperes to milliamperes, 0.02 A being drawn as 20.
void TForm1::ShowElementResults(int element, int a, int b, int kind, int direction, int id) {
    for (QCPGraph *graph : {series1, series2, fastLine1, fastLine2})
        graph->data()->clear();
    SetChartTitle(*chart1, id > 0 ? QStringLiteral("Voltage(ID=%1)").arg(id) : QStringLiteral("Voltage"));
    SetChartTitle(*chart2, id > 0 ? QStringLiteral("Current(ID=%1)").arg(id) : QStringLiteral("Current"));
    const std::vector<double> &time = SeriesOf(results.nodeSeries, 0);
    const std::vector<double> &va = SeriesOf(results.nodeSeries, a);
    const std::vector<double> &vb = SeriesOf(results.nodeSeries, b);
    const std::vector<double> &current = SeriesOf(results.elementSeries, element);
    for (int j = 1; j <= results.T; ++j) {
        const double t = At(time, j);
        double u = direction * (At(vb, j) - At(va, j));
        if (kind == 3 && u < 0)
            u = 0;
        series1->addData(t, u);
        fastLine1->addData(t, direction * 1000.0 * At(current, j));
        // Each value axis always holds zero and a small positive value.
        series2->addData(t, j == 1 ? 0.001 : 0.0);
        fastLine2->addData(t, j == 1 ? 0.001 : 0.0);
    }
    FitChart(*chart1);
    FitChart(*chart2);
}

bool TForm1::PageVisible(int page) const { return pages->isTabVisible(page); }

int TForm1::ActivePage() const { return pages->currentIndex(); }

// Without a run (T of 0) the window stays as it is. Otherwise the tabs are set from their content
// before one is chosen, so a preferred page that is empty gives way to the first filled one in the
// order Contact, Result, LedPower, Spectrum.
void TForm1::ShowPage(int preferred) {
    if (results.T == 0)
        return;
    pages->setTabVisible(Spectrum, HasPoints(series5));
    pages->setTabVisible(LedPower, HasPoints(series3) || HasPoints(series4));
    pages->setTabVisible(Result, !results.report.empty());
    pages->setTabVisible(Contact, HasPoints(series1) || HasPoints(fastLine1));
    // The preferred page, or (also when that one has nothing) the first with content.
    if (preferred >= 0 && preferred < pages->count() && pages->isTabVisible(preferred))
        pages->setCurrentIndex(preferred);
    else
        for (int page : {Contact, Result, LedPower, Spectrum})
            if (pages->isTabVisible(page)) {
                pages->setCurrentIndex(page);
                break;
            }
    // If no page has content the current one is not visible either, and the window stays hidden.
    wanted = pages->isTabVisible(pages->currentIndex());
    FollowOwner(!owner || owner->isVisible());
    raise();
}

// The wanted flag is left alone here, which lets the window return when the owner does.
void TForm1::FollowOwner(bool ownerShown) { setVisible(wanted && ownerShown); }

void TForm1::Withdraw() {
    wanted = false;
    hide();
}

bool TForm1::SaveChart(const std::u16string &file) {
    // The table goes to a temporary beside the file and replaces it only when
    // whole: a failed save keeps the earlier table.
    platform::SafeFile target;
    const bool opened = target.Open(QString::fromStdU16String(file).toStdString());
    const int number = opened ? rw.Open(QString::fromStdString(target.TemporaryPath()).toStdU16String(), u"w") : 0;
    bool written = number > 0;
    // After one failed write the remaining lines are skipped and written stays false.
    const auto line = [&](const std::u16string &text) { written = written && rw.WriteLine(text, number) > 0; };
    // A file that did not open takes the default branch, as does the Result page, which adds no
    // lines but is still committed.
    switch (written ? pages->currentIndex() : -1) {
    case Contact: {
        line(u"Time,ms    Current,mA    Voltage,V");
        const QCPGraphDataContainer &current = *fastLine1->data();
        // Current is paired with voltage by position, as ShowElementResults adds both curves point
        // by point in one loop.
        int i = 0;
        for (const QCPGraphData &point : *series1->data()) {
            const double mA = i < current.size() ? current.at(i)->value : 0.0;
            line(Numbers({point.key, mA, point.value}));
            ++i;
        }
        break;
    }
    case LedPower:
        line(u"Time,ms    LightPower,W");
        for (const QCPGraphData &point : *series4->data())
            line(Numbers({point.key, point.value}));
        break;
    case Spectrum:
        line(u"Wavelength,nm    Intensity");
        for (const QCPGraphData &point : *series5->data())
            line(Numbers({point.key, point.value}));
        break;
    default: break;
    }
    // Close stands first in the condition so that it runs even after a failed write, and it comes
    // before Commit so that the table is complete when it replaces the old file.
    if (number > 0)
        written = rw.Close(number) && written;
    // The text-file library answers yes or no: the disk tells why.
    if (!written && !target.Failed())
        target.Fail(FailureCause(target.TemporaryPath()));
    written = written && target.Commit();
    if (!written)
        warn(u"Failed to write file " + file + u": " + platform::Utf8ToUtf16(target.Cause()) + u".", u"Results");
    return written;
}

void TForm1::SaveChartClick() {
    QString name = askFile ? askFile() : QString();
    if (name.isEmpty())
        return;
    // A name without a suffix gets one: run1 becomes run1.txt, while run1.dat is kept.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    SaveChart(name.toStdU16String());
}

void TForm1::closeEvent(QCloseEvent *event) {
    // Ignoring the event stops Qt from closing the window. Withdraw hides it and clears wanted, so
    // the owner showing again does not bring it back.
    event->ignore();
    Withdraw();
}
