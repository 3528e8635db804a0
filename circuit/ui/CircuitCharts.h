#pragma once

#include <QColor>
#include <QString>

class QCustomPlot;
class QCPGraph;
class QWidget;

// The circuit windows' charts: the chart frame of the suite with a title row and
// the axis titles, and line series named for tests and tables.
QCustomPlot *MakeCircuitChart(const char *name, const QString &title, const QString &xTitle, const QString &yTitle,
                              QWidget *parent = nullptr);
void SetChartTitle(QCustomPlot &chart, const QString &title);
QString ChartTitle(const QCustomPlot &chart);
// A line series; a grey one is dotted.
QCPGraph *AddLineSeries(QCustomPlot &chart, const char *name, const QColor &colour, bool dotted = false);
// Both axes fitted to the data, the value axis kept from collapsing on a flat line.
void FitChart(QCustomPlot &chart);
