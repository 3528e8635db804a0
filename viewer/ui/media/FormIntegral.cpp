/*
 * Presents a ViewIntegral as a table and as a chart whose tab picks a row of the Tabs array. The
 * constructor fills both once; afterwards a tab change refills only the chart. Copying and saving
 * read the text from the table widget rather than from the view, so they give what FillTable last
 * put there. The view is held by reference and must outlive the dialog, and its series and points
 * are numbered from 1.
 */
#include "viewer/ui/media/FormIntegral.h"

#include "foundation/ChartParts.h"
#include "foundation/ChartTicker.h"
#include "foundation/FDialogs.h"
#include "platform/SafeFile.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VVInteg.h"
#include "viewer/ui/frames/CommonDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace viewer {

void IntegralAxisRange(double minimum, double maximum, double &lower, double &upper) {
    lower = minimum - 0.1 * std::fabs(minimum);
    upper = maximum + 0.1 * std::fabs(maximum);
    // For ordered input this is reached when widening adds nothing, as with 0..0, which becomes
    // -0.5..0.5. A constant 5 has already become 4.5..5.5 above.
    if (!(upper > lower)) {
        lower = minimum - 0.5;
        upper = minimum + 0.5;
    }
}

QString IntegralHeader(const QString &name) {
    static const struct {
        const char *name, *caption, *unit;
    } headers[] = {{"U", "Bias", "V"},
                   {"J", "Current", "mA"},
                   {"OutputPower", "Output Power", "mW"},
                   {"WPEff", "Wall-Plug Eff.", ""},
                   {"Eff", "Ext. Eff.", ""},
                   {"Tmax", "T max", "K"},
                   {"Tav", "T av", "K"},
                   {"jmax", "j max", "A/cm^2"},
                   {"jav", "j av", "A/cm^2"},
                   {"R", "Diff. Res.", "Ohm"},
                   {"ROLD", "Diff. Res.", "Ohm"}};
    // Case is ignored, so "TMAX" gives "T max, K" just as "Tmax" does. An empty unit leaves out
    // the comma as well, as in "Ext. Eff.".
    for (const auto &h : headers)
        if (name.compare(h.name, Qt::CaseInsensitive) == 0)
            return *h.unit ? QString("%1, %2").arg(h.caption, h.unit) : QString(h.caption);
    return {};
}

namespace {

// One chart tab: the quantities are names looked up in the view, while name1 and name2 are the
// curves' legend texts. The formats belong to the left and right axis labels, and a null
// rightTitle leaves the right axis untitled.
struct ChartTab {
    const char *tab, *title, *leftFormat, *rightFormat;
    bool legend;
    const char *name1, *quantity1, *name2, *quantity2, *leftTitle, *rightTitle;
};

// The row order is the tab order, since FillChart indexes this array with the current tab. Row 0
// is special there: its second curve uses the right axis, so moving that row means changing
// FillChart too.
const ChartTab Tabs[] = {
    {"I-V Characteristic", "Current-Voltage and Light-Current characteristics", "0.00", "0.0", true, "Voltage", "U",
     "Power", "OutputPower", "Forward Voltage, V", "Output Power, mW"},
    {"Efficiency", "External and Wall-Plug Efficiency", "0.00", "0.00", true, "External", "Eff", "Wall-Plug", "WPeff",
     "Efficiency", nullptr},
    {"Current density", "Current Density", "0.0", "0.0", true, "Maximum", "JMax", "Average", "Jav",
     "Current Density, A/cm^2", nullptr},
    {"Temperature", "Active Region Temperature", "0", "0", true, "Maximum", "TMax", "Average", "Tav",
     "Temperature, K", nullptr},
    {"Differential Resistance", "Differential Resistance", "0.00", "0", false, "Differential Resistance, Ohm", "R",
     "Differential Resistance, Ohm", "ROLD", "Differential Resistance, Ohm", nullptr},
};

QPushButton *Button(QWidget *parent, const char *name, const QString &text) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

TFormIntegral::TFormIntegral(const ViewIntegral &integral, QWidget *owner) : QDialog(owner), view(integral) {
    setObjectName("FormIntegral");
    setWindowTitle("Integral characteristics");
    pages = new QTabWidget(this);
    pages->setObjectName("PageControlMain");

    auto *chartPage = new QWidget(pages);
    chartPage->setObjectName("TabSheetChart");
    auto *chartLayout = new QVBoxLayout(chartPage);
    chartTabs = new QTabBar(chartPage);
    chartTabs->setObjectName("TabControlChart");
    for (const ChartTab &t : Tabs)
        chartTabs->addTab(t.tab);
    chart = new QCustomPlot(chartPage);
    chart->setObjectName("Chart1");
    SetupChartFrame(*chart);
    // With interactions and the selection rectangle off, the mouse cannot drag or zoom the chart,
    // and its ranges stay as FillChart sets them.
    chart->setInteractions({});
    chart->setSelectionRectMode(QCP::srmNone);
    // The new top row pushes the axis rectangle down to row 1. The title then occupies cell (0,
    // 0), where FillChart fetches it and casts it to QCPTextElement.
    chart->plotLayout()->insertRow(0);
    chart->plotLayout()->addElement(0, 0, new QCPTextElement(chart, "", QFont("DejaVu Sans", 10, QFont::Bold)));
    chart->xAxis->setLabel("Current, mA");
    for (QCPAxis *axis : {chart->yAxis2}) {
        axis->setTickLabelFont(chart->yAxis->tickLabelFont());
        axis->setLabelFont(chart->yAxis->labelFont());
    }
    chart->legend->setVisible(true);
    chart->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignLeft | Qt::AlignTop);
    series1 = chart->addGraph();
    series1->setObjectName("Series1");
    series2 = chart->addGraph();
    series2->setObjectName("Series2");
    for (auto [graph, colour] : {std::pair{series1, QColor(Qt::red)}, std::pair{series2, QColor(Qt::blue)}}) {
        graph->setPen(QPen(colour, 2));
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, colour, colour, 6));
    }
    chartLayout->addWidget(chartTabs);
    chartLayout->addWidget(chart, 1);
    pages->addTab(chartPage, "Chart");

    auto *tablePage = new QWidget(pages);
    tablePage->setObjectName("TabSheetTable");
    auto *tableLayout = new QVBoxLayout(tablePage);
    table = new QTableWidget(tablePage);
    table->setObjectName("StringGridTable");
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    tableLayout->addWidget(table, 1);
    auto *save = Button(tablePage, "BitBtnPointsSaveToFile", "Save to file");
    auto *saveRow = new QHBoxLayout;
    saveRow->addWidget(save);
    saveRow->addStretch(1);
    tableLayout->addLayout(saveRow);
    pages->addTab(tablePage, "Table");

    auto *copy = Button(this, "BitBtnPointsToClipboard", "Copy to clipboard");
    auto *close = Button(this, "BitBtnClose", "Close");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(copy);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);

    // Connected only after the tabs exist: adding the first tab to a QTabBar makes it current and
    // emits this signal, which would run FillChart before the chart and its series are created.
    connect(chartTabs, &QTabBar::currentChanged, this, [this] { FillChart(); });
    connect(copy, &QPushButton::clicked, this, [this] { CopyToClipboard(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(save, &QPushButton::clicked, this, [this] {
        const QString name = CommonDialogs().SaveFileName(this, "Save", QString(), "Text files (*.txt)");
        if (!name.isEmpty())
            SaveTableTo(name);
    });

    resize(720, 520);
    FillTable();
    FillChart();
    pages->setCurrentIndex(0);
}

// Moves the view's 1-based numbering to the widget's 0-based one: Value(3, 1) lands in row 0,
// column 2. Each cell and header gets an item, which SetTableColWidth and TableText rely on, as
// they use the item pointers without a null check. Clearing first lets the method be called again.
void TFormIntegral::FillTable() {
    const int columns = view.seriesCount, rows = view.pointCount;
    table->clear();
    table->setColumnCount(columns);
    table->setRowCount(rows);
    QStringList headers;
    // A name IntegralHeader does not know yields an empty caption but still takes its place, which
    // keeps the later headers over their own columns.
    for (int s = 1; s <= columns; ++s)
        headers << IntegralHeader(QString::fromStdString(view.series[std::size_t(s - 1)].name));
    table->setHorizontalHeaderLabels(headers);
    for (int s = 1; s <= columns; ++s)
        for (int k = 1; k <= rows; ++k)
            table->setItem(k - 1, s - 1, new QTableWidgetItem(QString::fromStdString(FormatG12(view.Value(s, k)))));
    SetTableColWidth();
}

// Sizes each column to its widest text, header included, plus 16 pixels. It needs the items in
// place, so FillTable calls it last. The dialog only ever grows here: at a width of 720, a total
// of 700 widens it to 760, while a total of 500 changes nothing.
void TFormIntegral::SetTableColWidth() {
    const QFontMetrics metrics(table->font());
    int total = 0;
    for (int c = 0; c < table->columnCount(); ++c) {
        int widest = metrics.horizontalAdvance(table->horizontalHeaderItem(c)->text());
        for (int r = 0; r < table->rowCount(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(table->item(r, c)->text()));
        table->setColumnWidth(c, widest + 8 + 8);
        total += table->columnWidth(c) + 1;
    }
    if (width() < total + 60)
        resize(total + 60, height());
}

void TFormIntegral::FillChart() {
    const ChartTab &t = Tabs[std::max(0, chartTabs->currentIndex())];
    const bool first = chartTabs->currentIndex() == 0;
    const int j = view.FindQuantity("J");
    struct Range {
        double min = 0, max = 0;
        bool any = false;
    };
    // Loads one curve against "J" and returns the extent of its values. The old points go first,
    // so when the quantity or "J" is not found (index 0) the curve is left empty instead of
    // showing the previous tab's data, and the returned range has any = false.
    auto fill = [&](QCPGraph *graph, const char *name, const char *quantity) {
        graph->data()->clear();
        graph->setName(name);
        Range range;
        const int q = view.FindQuantity(quantity);
        if (q == 0 || j == 0)
            return range;
        for (int k = 1; k <= view.pointCount; ++k) {
            const double y = view.Value(q, k);
            graph->addData(view.Value(j, k), y);
            // The first point sets both ends. Starting from the default 0 would pull zero into the
            // range, turning values 3 and 5 into 0..5 instead of 3..5.
            range.min = range.any ? std::min(range.min, y) : y;
            range.max = range.any ? std::max(range.max, y) : y;
            range.any = true;
        }
        return range;
    };
    const Range r1 = fill(series1, t.name1, t.quantity1);
    // The graph object is shared by the tabs, so its axis has to be set on each fill. On the first
    // tab the curves are in volts and milliwatts and need separate scales; elsewhere both share
    // the left one.
    series2->setValueAxis(first ? chart->yAxis2 : chart->yAxis);
    const Range r2 = fill(series2, t.name2, t.quantity2);
    // The Differential Resistance tab names both curves alike: one legend entry would do, so none is shown.
    chart->legend->setVisible(t.legend);
    static_cast<QCPTextElement *>(chart->plotLayout()->element(0, 0))->setText(t.title);
    chart->yAxis->setLabel(t.leftTitle);
    chart->yAxis2->setVisible(first);
    chart->yAxis2->setLabel(t.rightTitle ? t.rightTitle : "");
    SetAxisLabels(*chart->yAxis, t.leftFormat, true);
    SetAxisLabels(*chart->yAxis2, t.rightFormat, true);

    // Merges the ranges that hold points and applies the result to the axis. Skipping empty ones
    // stops their 0..0 from stretching the scale; if none holds points, 0..0 remains and the axis
    // becomes -0.5..0.5.
    auto range = [](std::initializer_list<Range> ranges, QCPAxis *axis) {
        Range all;
        for (const Range &r : ranges)
            if (r.any) {
                all.min = all.any ? std::min(all.min, r.min) : r.min;
                all.max = all.any ? std::max(all.max, r.max) : r.max;
                all.any = true;
            }
        double lower, upper;
        IntegralAxisRange(all.min, all.max, lower, upper);
        axis->setRange(lower, upper);
        axis->ticker()->setTickCount(5);
    };
    if (first) {
        range({r1}, chart->yAxis);
        range({r2}, chart->yAxis2);
    } else {
        range({r1, r2}, chart->yAxis);
        range({r1, r2}, chart->yAxis2);
    }
    // Comes after both fills because rescale works from the points now in the graphs. A margin of
    // 5% is then added on each side, so 0..100 becomes -5..105; the 1e-9 floor keeps the margin
    // above zero for a range without width.
    chart->xAxis->rescale();
    const QCPRange x = chart->xAxis->range();
    chart->xAxis->setRange(x.lower - 0.05 * std::max(x.size(), 1e-9), x.upper + 0.05 * std::max(x.size(), 1e-9));
    chart->replot();
}

QString TFormIntegral::TableText() const {
    QString text;
    // Row -1 stands for the header line, so three data rows give four lines, and a table without
    // rows still gives its headers.
    for (int r = -1; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (r < 0 ? table->horizontalHeaderItem(c)->text() : table->item(r, c)->text());
        text += cells.join('\t') + "\r\n";
    }
    return text;
}

void TFormIntegral::CopyToClipboard() {
    // The visible page decides what is copied: index 1 is the table, added second in the
    // constructor, and otherwise the chart goes out as a picture.
    if (pages->currentIndex() == 1) {
        QApplication::clipboard()->setText(TableText());
        InfoBox(this, "Table has been copied to clipboard.", "Integral");
        return;
    }
    chart->replot();
    QApplication::clipboard()->setPixmap(chart->toPixmap());
    InfoBox(this, "Chart has been copied to clipboard.", "Integral");
}

bool TFormIntegral::SaveTableTo(const QString &fileName) {
    // Written whole or not at all: a failed write keeps an earlier file as it was.
    const QByteArray text = TableText().toUtf8();
    platform::SafeFile file;
    // The chain stops at the first step that fails, and the same file object then supplies the
    // cause for the error box.
    if (file.Open(fileName.toStdString()) &&
        file.Write(std::string_view(text.constData(), std::size_t(text.size()))) && file.Commit())
        return true;
    ErrorBox(this, "Cannot write the file " + fileName + ": " + QString::fromStdString(file.Cause()) + ".",
             "Integral");
    return false;
}

}  // namespace viewer
