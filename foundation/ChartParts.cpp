/*
 * Sets axis ranges from stored bounds and visible data, and draws segments and labels as objects
 * of the plot. SetBounds only stores values on the axis; the range changes when RescaleChartAxes
 * reads them back and combines them with DataRangeAlong. ChartSegments and ChartLabels hold their
 * plot objects through QPointer, so the plot may be destroyed before or after them.
 */
#include "foundation/ChartParts.h"

#include "foundation/ChartTicker.h"

#include <cmath>
#include <limits>

namespace {

// The axis ends live on the axis itself, so that every chart carries its own.
const char *const AutoMinKey = "lucidraAutoMin";
const char *const AutoMaxKey = "lucidraAutoMax";
const char *const MinKey = "lucidraMin";
const char *const MaxKey = "lucidraMax";

// A property that was never set is invalid, so an axis without SetBounds reads as automatic at
// both ends.
QVariant PropertyOr(const QCPAxis &axis, const char *key, const QVariant &fallback) {
    const QVariant value = axis.property(key);
    return value.isValid() ? value : fallback;
}

} // namespace

QColor ColourFromBgr(std::uint32_t bgr) {
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

void SetupChartFrame(QCustomPlot &plot) {
    QFont font(QStringLiteral("DejaVu Sans"), 8);
    plot.setFont(font);
    for (QCPAxis *axis : {plot.xAxis, plot.yAxis}) {
        axis->setTickLabelFont(font);
        axis->setLabelFont(font);
        // Called for its side effect: the axis gets a ChartAxisTicker if it has none yet.
        AxisTickerOf(*axis);
    }
    plot.legend->setFont(font);
    plot.legend->setVisible(false);
    plot.setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot.setSelectionRectMode(QCP::srmZoom);
    plot.setBackground(Qt::white);
}

AxisBounds BoundsOf(const QCPAxis &axis) {
    AxisBounds bounds;
    bounds.autoMin = PropertyOr(axis, AutoMinKey, true).toBool();
    bounds.autoMax = PropertyOr(axis, AutoMaxKey, true).toBool();
    bounds.min = PropertyOr(axis, MinKey, 0.0).toDouble();
    bounds.max = PropertyOr(axis, MaxKey, 1.0).toDouble();
    return bounds;
}

void SetBounds(QCPAxis &axis, const AxisBounds &bounds) {
    axis.setProperty(AutoMinKey, bounds.autoMin);
    axis.setProperty(AutoMaxKey, bounds.autoMax);
    axis.setProperty(MinKey, bounds.min);
    axis.setProperty(MaxKey, bounds.max);
}

void SetAxisLogarithmic(QCPAxis &axis, bool logarithmic) {
    axis.setScaleType(logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    // The ticker keeps its own flag, so it must change together with the scale, or the ticks would
    // not suit the axis.
    AxisTickerOf(axis).SetLogarithmic(logarithmic);
}

bool IsLogarithmic(const QCPAxis &axis) { return axis.scaleType() == QCPAxis::stLogarithmic; }

bool DataRangeAlong(QCustomPlot &plot, const QCPAxis &axis, QCPRange &range) {
    const QCP::SignDomain domain = IsLogarithmic(axis) ? QCP::sdPositive : QCP::sdBoth;
    bool any = false;
    for (int i = 0; i < plot.plottableCount(); ++i) {
        const QCPAbstractPlottable *plottable = plot.plottable(i);
        if (!plottable->visible())
            continue;
        bool found = false;
        QCPRange part;
        if (plottable->keyAxis() == &axis)
            part = plottable->getKeyRange(found, domain);
        else if (plottable->valueAxis() == &axis)
            part = plottable->getValueRange(found, domain);
        // A plottable on other axes, or without usable data in the domain, leaves found false and
        // does not count.
        if (!found)
            continue;
        // The first range replaces the caller's value instead of extending it; otherwise a default
        // range of 0..0 would pull zero into the result.
        if (any)
            range.expand(part);
        else
            range = part;
        any = true;
    }
    return any;
}

void RescaleChartAxes(QCustomPlot &plot) {
    for (QCPAxis *axis : {plot.xAxis, plot.yAxis}) {
        const AxisBounds bounds = BoundsOf(*axis);
        QCPRange data;
        const bool haveData = DataRangeAlong(plot, *axis, data);
        const bool logarithmic = IsLogarithmic(*axis);
        // An automatic end without data keeps the axis' present end, so an empty chart does not
        // jump.
        double lower = bounds.autoMin ? (haveData ? data.lower : axis->range().lower) : bounds.min;
        double upper = bounds.autoMax ? (haveData ? data.upper : axis->range().upper) : bounds.max;
        // The negated comparison also catches NaN, since any comparison with NaN is false.
        if (!(upper > lower) || !std::isfinite(lower) || !std::isfinite(upper)) {
            // A flat curve or bounds that cross: widen around what there is.
            if (!std::isfinite(lower))
                lower = 0;
            // Two ends at 10 become 1..100. A lower end of 0 or less has no logarithm, so the
            // range becomes 0.1..10.
            if (logarithmic) {
                lower = lower > 0 ? lower / 10 : 0.1;
                upper = lower * 100;
            } else {
                // Only the lower end is used as the centre: 100..100 becomes 95..105, and crossed
                // bounds 5..2 become 4.5..5.5. The minimum of 0.5 keeps the range open around
                // zero.
                const double half = std::max(std::fabs(lower) * 0.05, 0.5);
                const double centre = lower;
                lower = centre - half;
                upper = centre + half;
            }
        }
        // Reached when the range is in order but starts at zero or below, which a logarithmic axis
        // cannot show: 0..1000 becomes 1..1000.
        if (logarithmic && !(lower > 0))
            lower = upper / 1000;
        axis->setRange(lower, upper);
    }
}

int AxisStartPixel(const QCPAxis &axis) {
    const QCPAxisRect *rect = axis.axisRect();
    return axis.orientation() == Qt::Horizontal ? rect->left() : rect->top();
}

int AxisPixelLength(const QCPAxis &axis) {
    const QCPAxisRect *rect = axis.axisRect();
    return axis.orientation() == Qt::Horizontal ? rect->width() : rect->height();
}

int AxisTitleBottomPixel(const QCPAxis &axis) {
    const QCPAxisRect *rect = axis.axisRect();
    // With automatic margins the bottom margin includes the axis padding under the title, so the
    // padding is taken off again.
    return rect->bottom() + rect->margins().bottom() - axis.padding();
}

ChartSegments::ChartSegments(QCustomPlot &plot, QCPAxis *keyAxis, QCPAxis *valueAxis)
    : curve(new QCPCurve(keyAxis ? keyAxis : plot.xAxis, valueAxis ? valueAxis : plot.yAxis)) {
    curve->setLineStyle(QCPCurve::lsLine);
    curve->removeFromLegend();
}

ChartSegments::~ChartSegments() {
    // If the plot went first it deleted the curve and the pointer is null; otherwise
    // removePlottable deletes the curve here.
    if (curve && curve->parentPlot())
        curve->parentPlot()->removePlottable(curve);
}

void ChartSegments::Clear() {
    segments.clear();
    if (curve)
        curve->data()->clear();
}

void ChartSegments::Add(double x0, double y0, double x1, double y1) {
    // The list is filled even when the curve is gone, so Count and Segment do not depend on the
    // plot.
    segments.emplace_back(x0, y0, x1, y1);
    if (!curve)
        return;
    // The curve orders its points by the sort key, so each segment gets three.
    const double t = static_cast<double>(curve->data()->size());
    const double gap = std::numeric_limits<double>::quiet_NaN();
    // Points are added in threes, so the present point count is the next free key: the third
    // segment takes 6, 7 and 8.
    curve->addData(t, x0, y0);
    curve->addData(t + 1, x1, y1);
    curve->addData(t + 2, gap, gap);
}

ChartLabels::ChartLabels(QCustomPlot &owner) : plot(&owner) {}

ChartLabels::~ChartLabels() { Clear(); }

void ChartLabels::Clear() {
    // Items deleted elsewhere read as null and are skipped; removeItem deletes the others.
    for (const QPointer<QCPItemText> &item : items)
        if (item && plot)
            plot->removeItem(item);
    items.clear();
}

void ChartLabels::Add(double x, double y, const QString &text) {
    if (!plot)
        return;
    auto *item = new QCPItemText(plot);
    item->position->setType(QCPItemPosition::ptPlotCoords);
    item->position->setCoords(x, y);
    item->setPositionAlignment(Qt::AlignCenter);
    item->setText(text);
    item->setFont(plot->font());
    // A label may stand outside the axis rectangle, where clipping would hide it.
    item->setClipToAxisRect(false);
    items.emplace_back(item);
}

int ChartLabels::Count() const { return static_cast<int>(items.size()); }

// The index must lie in 0..Count()-1 and is not checked. A label whose item was deleted still
// counts and gives an empty text.
QString ChartLabels::Text(int i) const {
    const QCPItemText *item = items[static_cast<std::size_t>(i)];
    return item ? item->text() : QString();
}

QPointF ChartLabels::Position(int i) const {
    const QCPItemText *item = items[static_cast<std::size_t>(i)];
    return item ? item->position->coords() : QPointF();
}
