#pragma once

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <qcustomplot.h>

#include <cstdint>
#include <vector>

// The chart adapter over QCustomPlot: what the program's charts need beyond the
// plain widget. Axis ends that are each automatic or fixed, logarithmic axes with
// our label formats, series of separate segments and text marks at points. The
// plottables and items stay owned by their QCustomPlot.

// A colour given as 0x00BBGGRR.
QColor ColourFromBgr(std::uint32_t bgr);

// White frame, DejaVu text, drag and wheel zoom, rubber-band zoom with the left
// button, no legend.
void SetupChartFrame(QCustomPlot &plot);

// Each end of an axis is automatic (follows the data) or fixed.
struct AxisBounds {
    bool autoMin = true;
    bool autoMax = true;
    double min = 0;
    double max = 1;
};
AxisBounds BoundsOf(const QCPAxis &axis);
void SetBounds(QCPAxis &axis, const AxisBounds &bounds);

// Logarithmic scale with decade ticks in the axis' label format, or linear.
void SetAxisLogarithmic(QCPAxis &axis, bool logarithmic);
bool IsLogarithmic(const QCPAxis &axis);

// The range of the visible plottables' data along the axis (positive values only
// on a logarithmic axis); false when there is none.
bool DataRangeAlong(QCustomPlot &plot, const QCPAxis &axis, QCPRange &range);

// Sets the automatic ends of both axes from the data and the fixed ends from
// their values. A range that would be empty or reversed is widened.
void RescaleChartAxes(QCustomPlot &plot);

// Pixel extent of an axis: its start and its length (0 before the first layout).
int AxisStartPixel(const QCPAxis &axis);
int AxisPixelLength(const QCPAxis &axis);
// The pixel row just below a bottom axis' title.
int AxisTitleBottomPixel(const QCPAxis &axis);

// Many separate segments as one curve broken by NaN points, so that a polar grid
// of a thousand segments stays one plottable. Owns nothing: the plot owns the curve.
class ChartSegments {
  public:
    ChartSegments(QCustomPlot &plot, QCPAxis *keyAxis, QCPAxis *valueAxis);
    ~ChartSegments();
    ChartSegments(const ChartSegments &) = delete;
    ChartSegments &operator=(const ChartSegments &) = delete;

    void Clear();
    void Add(double x0, double y0, double x1, double y1);
    int Count() const { return static_cast<int>(segments.size()); }
    const QLineF &Segment(int i) const { return segments[static_cast<std::size_t>(i)]; }
    QCPCurve *Curve() const { return curve; }

  private:
    QPointer<QCPCurve> curve;
    std::vector<QLineF> segments;
};

// Texts at points of the plot's coordinates, centred on the point.
class ChartLabels {
  public:
    explicit ChartLabels(QCustomPlot &plot);
    ~ChartLabels();
    ChartLabels(const ChartLabels &) = delete;
    ChartLabels &operator=(const ChartLabels &) = delete;

    void Clear();
    void Add(double x, double y, const QString &text);
    int Count() const;
    QString Text(int i) const;
    QPointF Position(int i) const;

  private:
    QPointer<QCustomPlot> plot;
    std::vector<QPointer<QCPItemText>> items;
};
