/*
 * Builds QCustomPlot charts with a heading above the plot and adjusts them later. The heading is
 * not stored anywhere: it is found again by its place in the top left layout cell, so code that
 * rearranges the layout would cut off SetChartTitle and ChartTitle.
 */
#include "circuit/ui/CircuitCharts.h"

#include "foundation/ChartParts.h"

namespace {

// Null when that cell holds something other than a text element, so both callers test the result.
QCPTextElement *TitleOf(const QCustomPlot &chart) {
    return qobject_cast<QCPTextElement *>(chart.plotLayout()->element(0, 0));
}

}  // namespace

QCustomPlot *MakeCircuitChart(const char *name, const QString &title, const QString &xTitle, const QString &yTitle,
                              QWidget *parent) {
    auto *chart = new QCustomPlot(parent);
    chart->setObjectName(QString::fromLatin1(name));
    SetupChartFrame(*chart);
    // The axis rectangle occupies cell (0, 0) by default; the new row pushes it down and frees the
    // cell for the heading.
    chart->plotLayout()->insertRow(0);
    auto *heading = new QCPTextElement(chart, title, QFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold));
    chart->plotLayout()->addElement(0, 0, heading);
    chart->xAxis->setLabel(xTitle);
    chart->yAxis->setLabel(yTitle);
    chart->setMinimumSize(200, 150);
    return chart;
}

void SetChartTitle(QCustomPlot &chart, const QString &title) {
    if (QCPTextElement *heading = TitleOf(chart))
        heading->setText(title);
}

QString ChartTitle(const QCustomPlot &chart) {
    const QCPTextElement *heading = TitleOf(chart);
    return heading ? heading->text() : QString();
}

QCPGraph *AddLineSeries(QCustomPlot &chart, const char *name, const QColor &colour, bool dotted) {
    QCPGraph *graph = chart.addGraph();
    graph->setName(QString::fromLatin1(name));
    graph->setObjectName(QString::fromLatin1(name));
    QPen pen(colour, dotted ? 1 : 2);
    if (dotted)
        pen.setStyle(Qt::DotLine);
    graph->setPen(pen);
    return graph;
}

void FitChart(QCustomPlot &chart) {
    chart.rescaleAxes();
    const QCPRange range = chart.yAxis->range();
    // A range below 1e-12 gets 5% of its centre on either side, at least 0.001: 200 gives 190 to
    // 210, and 0 gives -0.001 to 0.001. Otherwise the range grows by a tenth about its centre, so
    // 0 to 10 becomes -0.5 to 10.5.
    if (range.size() < 1e-12) {
        const double margin = std::max(std::abs(range.center()) * 0.05, 1e-3);
        chart.yAxis->setRange(range.center() - margin, range.center() + margin);
    } else {
        chart.yAxis->scaleRange(1.1, range.center());
    }
    chart.replot();
}
