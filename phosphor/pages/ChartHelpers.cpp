/*
 * Sets up and fills QCustomPlot charts, both ordinary axis charts and polar ones built from line
 * segments. Axis settings are checked as a whole before any is applied, and AdjustAxisLabels then
 * settles ranges and number formats. TSeriesArray manages graphs by index, while TArrowSeriesArray
 * also keeps the raw polar data so that it can redraw it on a logarithmic scale. A polar chart
 * needs AttachChart first, then SetCount, then SetData; resizes and new data start a timer whose
 * Tick refits the axes. The rest exports a chart as a text table and paints a colour strip for a
 * wavelength axis.
 */
#include "phosphor/pages/ChartHelpers.h"

#include "foundation/ChartTicker.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Wstring.h"
#include "platform/SafeFile.h"
#include "platform/Utf16.h"

#include <QEvent>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Degree = Pi / 180;

// A number as the settings dialog stores it ("," or "."); false for anything else.
bool ParseNumber(const std::u16string &text, double &value) {
    // Works on an ASCII copy with the comma turned into a point, so "1,5" is read as "1.5". Any
    // character beyond ASCII fails the whole text.
    std::string ascii;
    for (char16_t c : text) {
        if (c > 127)
            return false;
        ascii += c == u',' ? '.' : static_cast<char>(c);
    }
    const std::size_t first = ascii.find_first_not_of(' ');
    if (first == std::string::npos)
        return false;
    const char *begin = ascii.c_str() + first;
    char *end = nullptr;
    value = std::strtod(begin, &end);
    while (end && *end == ' ')
        ++end;
    // The number must fill the text apart from blanks around it: "12 " passes, "12 nm" fails. The
    // finite test also turns away "inf", "nan" and overflowing input such as "1e999".
    return end != begin && end && *end == '\0' && std::isfinite(value);
}

// Only the exact value "Y" is true; a missing key is false.
bool Flag(const Wstring_base &text, const char16_t *key) {
    std::u16string value;
    return text.GetParam(key, value) && value == u"Y";
}

// A fixed bound: absent is 0, anything that is no number fails.
bool Bound(const Wstring_base &text, const char16_t *key, double &value) {
    std::u16string field;
    if (!text.GetParam(key, field)) {
        value = 0;
        return true;
    }
    return ParseNumber(field, value);
}

// The fallback for refused settings: default bounds and a linear scale on both axes, whatever was
// set before.
void MakeAutomaticLinear(QCustomPlot &chart) {
    for (QCPAxis *axis : {chart.xAxis, chart.yAxis}) {
        SetBounds(*axis, AxisBounds{});
        SetAxisLogarithmic(*axis, false);
    }
}

std::u16string ToU16(const QString &text) { return text.toStdU16String(); }

// A title as one word of the table header.
QString HeaderWord(QString title) {
    // The table separates its columns by blanks, so a title must not contain one. "Power, W"
    // becomes "Power__W", as the comma and the blank are each replaced.
    title = title.trimmed();
    title.replace(QLatin1Char(' '), QLatin1Char('_'));
    title.replace(QLatin1Char(','), QLatin1Char('_'));
    return title;
}

// Hidden graphs, empty graphs and those measured on another value axis stay out of the table.
bool IsTableSeries(QCustomPlot &chart, const QCPGraph *graph) {
    return graph && graph->visible() && graph->valueAxis() == chart.yAxis && !graph->data()->isEmpty();
}

// The angle runs from the upward direction towards the right: 0 degrees gives (0, r), 90 gives (r,
// 0) and 180 gives (0, -r).
QPointF PolarPoint(double angleDeg, double radius) {
    return {radius * std::sin(angleDeg * Degree), radius * std::cos(angleDeg * Degree)};
}

// Polar data covers one side only, 0 to 180 degrees at most; the other side is its reflection in
// the vertical axis.
void AddMirrored(ChartSegments &segments, QPointF a, QPointF b) {
    segments.Add(a.x(), a.y(), b.x(), b.y());
    segments.Add(-a.x(), a.y(), -b.x(), b.y());
}

void StyleSegments(ChartSegments *segments, std::uint32_t bgr, int width, Qt::PenStyle style) {
    if (!segments || !segments->Curve())
        return;
    QPen pen(ColourFromBgr(bgr));
    pen.setWidth(width);
    pen.setStyle(style);
    segments->Curve()->setPen(pen);
}

} // namespace

std::uint32_t SeriesColorOf(int i) {
    // The bytes run blue, green, red from the high end, so 0x0000FF is red and 0xFF0000 is blue.
    static const std::uint32_t Colours[10] = {0x0000FF, 0xFF0000, 0x00FF00, 0x000080, 0x0080FF,
                                              0x008080, 0x808080, 0x804000, 0xFF8000, 0x000000};
    // The remainder of a negative number is negative in C++, so 10 is added before the second one.
    // Index -1 gives 9, the last colour, and 12 gives 2.
    return Colours[((i % 10) + 10) % 10];
}

// Reports the first problem only, X before Y. ApplyChartSettings relies on an empty answer meaning
// that each fixed bound can be read as a number.
std::u16string ChartSettingsRefusal(const Wstring_base &text) {
    for (const char16_t *axis : {u"X", u"Y"}) {
        const std::u16string name = std::u16string(axis) + u" Axis, ";
        double value[2] = {0, 0};
        bool fixed[2] = {false, false};
        std::u16string field[2];
        const char16_t *const ends[2] = {u"Min", u"Max"};
        for (int i = 0; i < 2; ++i) {
            const std::u16string key = axis + std::u16string(ends[i]);
            // An automatic bound is not checked at all, so leftover text in its field does no
            // harm.
            fixed[i] = !Flag(text, (key + u"Auto").c_str());
            text.GetParam(key.c_str(), field[i]);
            if (fixed[i] && !Bound(text, key.c_str(), value[i]))
                return name + ends[i] + u": \"" + field[i] + u"\" is not a number.";
        }
        // Applies only when both ends are fixed, and refuses equal bounds too, as 5 to 5 spans
        // nothing.
        if (fixed[0] && fixed[1] && !(value[1] > value[0]))
            return std::u16string(axis) + u" Axis: Max " + field[1] + u" is not above Min " + field[0] + u".";
        // Zero and negative values have no logarithm. An empty field at this point can only be a
        // missing key, since a blank text has already failed as a number; it counts as 0 and is
        // shown as "0".
        if (Flag(text, (std::u16string(axis) + u"Log").c_str()))
            for (int i = 0; i < 2; ++i)
                if (fixed[i] && !(value[i] > 0))
                    return name + ends[i] + u": " + (field[i].empty() ? u"0" : field[i]) +
                           u" is out of range for a logarithmic axis (above 0).";
    }
    return u"";
}

bool ApplyChartSettings(const Wstring_base &text, QCustomPlot *chart) {
    if (!chart)
        return false;
    // Refused settings still leave the chart in a usable state. The false result tells the caller
    // that its settings were not applied.
    if (!ChartSettingsRefusal(text).empty()) {
        MakeAutomaticLinear(*chart);
        AdjustAxisLabels(*chart);
        return false;
    }
    AxisBounds x, y;
    x.autoMin = Flag(text, u"XMinAuto");
    x.autoMax = Flag(text, u"XMaxAuto");
    y.autoMin = Flag(text, u"YMinAuto");
    y.autoMax = Flag(text, u"YMaxAuto");
    const bool xLog = Flag(text, u"XLog");
    const bool yLog = Flag(text, u"YLog");
    // Fixed bounds only: the refusal above has read them as numbers.
    if (!x.autoMin)
        Bound(text, u"XMin", x.min);
    if (!x.autoMax)
        Bound(text, u"XMax", x.max);
    if (!y.autoMin)
        Bound(text, u"YMin", y.min);
    if (!y.autoMax)
        Bound(text, u"YMax", y.max);
    SetAxisLogarithmic(*chart->xAxis, xLog);
    SetAxisLogarithmic(*chart->yAxis, yLog);
    SetAxisLabels(*chart->xAxis, xLog ? QStringLiteral("0.0E+0") : QStringLiteral("##0.###"), true);
    SetBounds(*chart->xAxis, x);
    SetBounds(*chart->yAxis, y);
    // Must come after the scales and bounds are set, because it reads both back from the axes.
    AdjustAxisLabels(*chart);
    return true;
}

void ResetZoomOnDoubleClick(QCustomPlot &chart) {
    // The chart is also the context object, so the connection ends with it and the captured
    // pointer is not used afterwards.
    QObject::connect(&chart, &QCustomPlot::mouseDoubleClick, &chart, [plot = &chart] {
        AdjustAxisLabels(*plot);
        plot->replot();
    });
}

void AddEmptyChartNote(QCustomPlot &chart, const QString &text) {
    // The chart owns its items and deletes the note, so no pointer needs to be kept.
    auto *note = new QCPItemText(&chart);
    note->setObjectName("EmptyChartNote");
    // Coordinates are fractions of the axis rectangle, which keeps the note centred whatever range
    // the axes show.
    note->position->setType(QCPItemPosition::ptAxisRectRatio);
    note->position->setCoords(0.5, 0.5);
    note->setPositionAlignment(Qt::AlignCenter);
    note->setText(text);
    note->setColor(QColor(0x80, 0x80, 0x80));
    note->setSelectable(false);
    // Decided at every replot, so that each way of clearing or filling a series counts.
    QObject::connect(&chart, &QCustomPlot::beforeReplot, note, [plot = &chart, note] {
        bool empty = true;
        // One point in any series ends the search, even if that series is hidden. A plottable
        // without a one-dimensional data interface counts as empty.
        for (int i = 0; i < plot->plottableCount() && empty; ++i)
            empty = plot->plottable(i)->interface1D() == nullptr || plot->plottable(i)->interface1D()->dataCount() == 0;
        note->setVisible(empty);
    });
}

void AdjustAxisLabels(QCustomPlot &chart) {
    // Comes first, because the ranges read below are the starting values for choosing the label
    // formats.
    RescaleChartAxes(chart);
    QCPAxis &left = *chart.yAxis;
    QCPAxis &bottom = *chart.xAxis;
    const AxisBounds leftBounds = BoundsOf(left);
    double ymin = left.range().lower, ymax = left.range().upper;
    double xmin = bottom.range().lower, xmax = bottom.range().upper;
    int i = 0;
    for (int p = 0; p < chart.plottableCount(); ++p) {
        const QCPAbstractPlottable *series = chart.plottable(p);
        if (series->valueAxis() != &left || !series->visible())
            continue;
        bool foundY = false, foundX = false;
        const QCPRange yr = series->getValueRange(foundY);
        const QCPRange xr = series->getKeyRange(foundX);
        if (!foundY || !foundX)
            continue;
        // With an automatic bound, the first series that counts replaces the axis limit and later
        // ones widen it. With a fixed bound the limit is only widened: a maximum of 5 and data up
        // to 8 give 8. These extremes choose the number format and do not normally change the axis
        // range.
        ymax = (i == 0 && leftBounds.autoMax) ? yr.upper : std::max(ymax, yr.upper);
        ymin = (i == 0 && leftBounds.autoMin) ? yr.lower : std::min(ymin, yr.lower);
        xmax = std::max(xmax, xr.upper);
        xmin = std::min(xmin, xr.lower);
        // Counts only series that passed the tests above, so that a hidden or empty one cannot use
        // up the first place.
        ++i;
    }
    const double my = std::max(std::fabs(ymax), std::fabs(ymin));
    const double mx = std::max(std::fabs(xmax), std::fabs(xmin));
    // Large or tiny magnitudes get exponents: a largest value of 12000 or 0.005 does, 250 does
    // not. An axis whose extremes are both 0 falls under the small case.
    if (my > 9999 || my < 0.01 || IsLogarithmic(left)) {
        SetAxisLabels(left, IsLogarithmic(left) ? QStringLiteral("0E+0") : QStringLiteral("0.00E+0"), false);
        const double c = (ymax + ymin) / 2;
        // Large values that are equal to double precision would give a range with no height, so it
        // is opened by 5 percent each way: 20000 shows 19000 to 21000. For a negative centre 1.05
        // * c is the lower end, hence min and max.
        if (std::fabs(c) > 9999 && ymax - ymin < 1e-16 * std::fabs(c))
            left.setRange(std::min(0.95 * c, 1.05 * c), std::max(0.95 * c, 1.05 * c));
    } else {
        SetAxisLabels(left, QStringLiteral("##0.###"), true);
    }
    if (mx > 9999 || mx < 0.01 || IsLogarithmic(bottom))
        SetAxisLabels(bottom, QStringLiteral("0E+0"), false);
    else
        SetAxisLabels(bottom, QStringLiteral("##0.###"), true);
}

std::string ChartTextTable(QCustomPlot &chart) {
    std::vector<const QCPGraph *> columns;
    for (int g = 0; g < chart.graphCount(); ++g)
        if (IsTableSeries(chart, chart.graph(g)))
            columns.push_back(chart.graph(g));
    if (columns.empty())
        return {};
    std::u16string text;
    auto line = [&text](const std::u16string &row) { text += row + u"\r\n"; };
    QString axisTitle = chart.xAxis->label();
    // Cuts the unit after the last comma, so "Wavelength, nm" heads its column as "Wavelength".
    const int comma = axisTitle.lastIndexOf(QLatin1Char(','));
    if (comma >= 0)
        axisTitle.truncate(comma);
    QString header = HeaderWord(axisTitle);
    for (const QCPGraph *graph : columns)
        header += QLatin1Char(' ') + HeaderWord(graph->name());
    line(ToU16(header));
    // The first series supplies the key column and the number of rows. The others are matched by
    // point index, not by key, so the table is meaningful only for series that share their x
    // values. Points beyond the length of the first series are not written.
    const QCPGraph *reference = columns.front();
    const int nPoints = reference->data()->size();
    for (int k = 0; k < nPoints; ++k) {
        std::u16string row = FormatPattern(u"%12.6e ", {reference->data()->at(k)->key});
        for (const QCPGraph *graph : columns) {
            // A series that has run out is filled with "nan", padded to the 13 characters of a
            // normal cell so that the columns stay aligned.
            if (k < graph->data()->size())
                row += FormatPattern(u" %12.6e", {graph->data()->at(k)->value});
            else
                row += u"          nan";
        }
        line(row);
    }
    return platform::Utf16ToUtf8(text);
}

ChartTextResult SaveChartText(const char16_t *fileName, QCustomPlot &chart, std::string *error) {
    // A chart without graphs returns before the file is touched.
    if (chart.graphCount() == 0)
        return ChartTextResult::NoSeries;
    // Whole or not at all: a cut table never replaces the file the user had.
    const std::string table = ChartTextTable(chart);
    std::string failure;
    if (!platform::WriteFileWhole(platform::Utf16ToUtf8(fileName ? fileName : u""), table, &failure)) {
        if (error)
            *error = failure;
        return ChartTextResult::WriteFailed;
    }
    return table.empty() ? ChartTextResult::NoSeries : ChartTextResult::Written;
}

void SaveChartAs(QString name, QCustomPlot &chart) {
    // Looks at the last path component only, so a dot in a folder name does not count. "run1"
    // becomes "run1.txt", while "run1.dat" stays as it is.
    if (!QFileInfo(name).fileName().contains(QLatin1Char('.')))
        name += QStringLiteral(".txt");
    // The user chose the name: a file that cannot be written is said so.
    std::string error;
    // A chart with nothing to save is passed over silently; only a failed write brings up the
    // message.
    if (SaveChartText(name.toStdU16String().c_str(), chart, &error) == ChartTextResult::WriteFailed)
        ModuleDialogLib().Exclamation(platform::Utf8ToUtf16(error).c_str(), u"Phosphor");
}

// Without a graph the sink's calls do nothing. None of them replots, so the caller decides when
// the changes appear.
void GraphSink::ClearPoints() {
    if (graph)
        graph->data()->clear();
}

void GraphSink::AddPoint(double x, double y) {
    if (graph)
        graph->addData(x, y);
}

void GraphSink::SetColour(std::uint32_t bgr) { SetGraphColour(graph, bgr); }

void SetGraphColour(QCPAbstractPlottable *series, std::uint32_t bgr) {
    if (!series)
        return;
    // Changes a copy of the current pen, so width and line style survive. SetGraphPenWidth does
    // the same for the colour, and the two can be called in either order.
    QPen pen = series->pen();
    pen.setColor(ColourFromBgr(bgr));
    series->setPen(pen);
}

void SetGraphPenWidth(QCPAbstractPlottable *series, int width) {
    if (!series)
        return;
    QPen pen = series->pen();
    pen.setWidth(width);
    series->setPen(pen);
}

void SetupPolarChart(QCustomPlot &chart, ChartLabels *labels, ChartSegments *grid, ChartSegments *line) {
    (void)labels;
    // The polar grid replaces the ordinary axes. They stay in use, hidden, as the coordinate
    // system for the segments.
    for (QCPAxis *axis : {chart.xAxis, chart.yAxis, chart.xAxis2, chart.yAxis2})
        axis->setVisible(false);
    // Automatic margins would overwrite the fixed ones set next.
    chart.axisRect()->setAutoMargins(QCP::msNone);
    // Room for the angle labels, which stand just outside the grid.
    chart.axisRect()->setMargins(QMargins(30, 30, 30, 30));
    StyleSegments(grid, 0x808080, 1, Qt::DotLine);
    StyleSegments(line, 0x000000, 3, Qt::SolidLine);
}

void DrawPolarGrid(ChartLabels *labels, ChartSegments *grid, ChartSegments *line, int a, int b, double r,
                   bool full) {
    if (grid)
        grid->Clear();
    if (labels)
        labels->Clear();
    // A full grid runs from 0 to 180 degrees on each side, a half grid from 0 to 90.
    const double f = full ? 1.0 : 0.5;
    if (grid) {
        for (int i = 1; i <= b; ++i) {
            const double radius = r * i / b;
            // The number of chords grows with the radius, so small circles cost less. In a full
            // grid with b = 10 the outer circle takes 90 chords of 2 degrees per side and the
            // innermost 9 chords of 20 degrees.
            const int m = static_cast<int>(90 * f * i / b);
            QPointF previous = PolarPoint(0, radius);
            for (int s = 1; s <= m; ++s) {
                const QPointF next = PolarPoint(f * 180.0 * s / m, radius);
                AddMirrored(*grid, previous, next);
                previous = next;
            }
        }
    }
    // Spokes reach 1 percent past the outer circle, and the labels stand another 6 percent further
    // out.
    const double d = 1.01 * r;
    for (int j = 0; j < a; ++j) {
        const double phi = f * 180.0 * j / a;
        const QPointF end = PolarPoint(phi, d);
        // The upward spoke is its own mirror image. In a full grid its partner is used for the
        // downward spoke instead, which is labelled 180.
        const bool bottom = j == 0 && full;
        const QPointF mirror = bottom ? QPointF(0, -d) : QPointF(-end.x(), end.y());
        if (grid) {
            grid->Add(end.x(), end.y(), 0, 0);
            grid->Add(mirror.x(), mirror.y(), 0, 0);
        }
        if (labels) {
            // Rounds to whole degrees: a half grid with a = 12 steps by 7.5, and its second spoke
            // reads 8.
            const int degrees = static_cast<int>(phi + 0.5);
            labels->Add(1.06 * end.x(), 1.06 * end.y(), QString::number(degrees));
            labels->Add(1.06 * mirror.x(), 1.06 * mirror.y(), QString::number(bottom ? 180 - degrees : degrees));
        }
    }
    if (line) {
        line->Clear();
        line->Add(-d, 0, d, 0);
    }
}

void FitPolarAxes(QCustomPlot &chart, double r, bool full) {
    const int width = AxisPixelLength(*chart.xAxis);
    const int height = AxisPixelLength(*chart.yAxis);
    // Before the first layout the axes may have no length, and the ratio below would divide by
    // zero.
    if (width == 0 || height == 0)
        return;
    // Keeps one unit equally long in both directions so that circles stay round. A half chart
    // shows only the upper radius, so its ratio is halved. A full chart of 600 by 300 pixels gives
    // c = 2, hence x from -2rr to 2rr and y from -rr to rr.
    double c = std::fabs(static_cast<double>(width) / height);
    if (!full)
        c /= 2;
    const double rr = 1.05 * r;
    if (c > 1) {
        chart.xAxis->setRange(-c * rr, c * rr);
        chart.yAxis->setRange(full ? -rr : 0, rr);
    } else {
        chart.yAxis->setRange(full ? -rr / c : 0, rr / c);
        chart.xAxis->setRange(-rr, rr);
    }
}

void DrawPolarCurve(const double *angles, const double *values, int n, ChartSegments &series) {
    // Clears before the checks, so missing data or a negative n removes the old curve.
    series.Clear();
    if (!angles || !values || n < 0)
        return;
    auto point = [&](int k) { return PolarPoint(angles[k], values[k]); };
    // A pattern that starts away from 0 degrees would leave a gap between its two sides; a level
    // line joins them. The same is done at the far end when the data stops short of 180, for
    // instance along the base at 90.
    if (angles[0] > 1e-7) {
        const QPointF first = point(0);
        series.Add(-first.x(), first.y(), first.x(), first.y());
    }
    // n is the last index, not the count: both arrays must hold n + 1 values.
    for (int k = 1; k <= n; ++k)
        AddMirrored(series, point(k - 1), point(k));
    if (angles[n] < 179.999999) {
        const QPointF last = point(n);
        series.Add(last.x(), last.y(), -last.x(), last.y());
    }
}

TSeriesArray::~TSeriesArray() {
    // A graph already deleted by the chart reads as null through its QPointer, so it is not
    // removed twice.
    for (const QPointer<QCPGraph> &graph : series)
        if (graph && chart)
            chart->removeGraph(graph);
}

template <class F> void TSeriesArray::ForEach(int i, F &&f) {
    // An index of -1 addresses each series and any other index outside the list none. The setters
    // below share this rule through here.
    if (i < -1 || i >= Count())
        return;
    for (int k = 0; k < Count(); ++k)
        if ((i == -1 || k == i) && series[static_cast<std::size_t>(k)])
            f(*series[static_cast<std::size_t>(k)], k);
}

void TSeriesArray::SetCount(int n) {
    // An unchanged count keeps the graphs with their titles and pens and drops only the data. Any
    // other count rebuilds them all with default colours and a width of 1.
    if (n == Count()) {
        Clear(-1);
        return;
    }
    for (const QPointer<QCPGraph> &graph : series)
        if (graph && chart)
            chart->removeGraph(graph);
    series.clear();
    // Without a chart the list stays empty, and the setters then find nothing to change.
    if (!chart)
        return;
    for (int i = 0; i < std::max(n, 0); ++i) {
        QCPGraph *graph = chart->addGraph();
        SetGraphColour(graph, SeriesColorOf(i));
        SetGraphPenWidth(graph, 1);
        series.emplace_back(graph);
    }
}

void TSeriesArray::Clear(int i) {
    ForEach(i, [](QCPGraph &graph, int) { graph.data()->clear(); });
}

void TSeriesArray::SetColor(int i, std::uint32_t bgr) {
    ForEach(i, [bgr](QCPGraph &graph, int) { SetGraphColour(&graph, bgr); });
}

void TSeriesArray::SetPenWidth(int i, int width) {
    ForEach(i, [width](QCPGraph &graph, int) { SetGraphPenWidth(&graph, width); });
}

// Changes visibility only; Attach changes the legend entry as well.
void TSeriesArray::SetActive(int i, bool active) {
    ForEach(i, [active](QCPGraph &graph, int) { graph.setVisible(active); });
}

void TSeriesArray::Attach(int i, bool attached) {
    ForEach(i, [attached](QCPGraph &graph, int) {
        graph.setVisible(attached);
        if (attached)
            graph.addToLegend();
        else
            graph.removeFromLegend();
    });
}

void TSeriesArray::SetData(int i, const double *x, const double *y, int first, int last) {
    ForEach(i, [&](QCPGraph &graph, int) {
        graph.data()->clear();
        // Both ends are included, so 0 to 3 copies four points. A range of a single point, or a
        // reversed one, leaves the graph empty.
        if (!x || !y || last <= first)
            return;
        QVector<double> keys, values;
        for (int k = first; k <= last; ++k) {
            keys.append(x[k]);
            values.append(y[k]);
        }
        graph.setData(keys, values);
    });
}

void TSeriesArray::SetTitle(int i, const QString &title) {
    ForEach(i, [&title](QCPGraph &graph, int) { graph.setName(title); });
}

void TSeriesArray::RestoreColors() {
    ForEach(-1, [](QCPGraph &graph, int k) { SetGraphColour(&graph, SeriesColorOf(k)); });
}

TArrowSeriesArray::TArrowSeriesArray() {
    // Starting a running timer begins its wait again, so a burst of resizes or data changes ends
    // in one Tick, 100 ms after the last of them.
    timer.setInterval(100);
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &TArrowSeriesArray::Tick);
}

// The chart can outlive this object and must not go on sending it events.
TArrowSeriesArray::~TArrowSeriesArray() {
    if (chart)
        chart->removeEventFilter(this);
}

void TArrowSeriesArray::AttachChart(QCustomPlot &target, bool fullCircle) {
    chart = &target;
    full = fullCircle;
    line = std::make_unique<ChartSegments>(target, target.xAxis, target.yAxis);
    grid = std::make_unique<ChartSegments>(target, target.xAxis, target.yAxis);
    labels = std::make_unique<ChartLabels>(target);
    target.installEventFilter(this);
    // The line and grid segments must exist by now, because their pens are set here.
    SetupPolarChart(target, labels.get(), grid.get(), line.get());
    // Twelve spokes per side, every 15 degrees on a full chart, and ten circles up to a radius of
    // 1.05.
    DrawPolarGrid(labels.get(), grid.get(), line.get(), 12, 10, 1.05, full);
}

// Only watches: the event goes on to the chart. The refit waits for the timer because the new size
// has not been laid out yet.
bool TArrowSeriesArray::eventFilter(QObject *watched, QEvent *event) {
    if (watched == chart && event->type() == QEvent::Resize)
        timer.start();
    return QObject::eventFilter(watched, event);
}

void TArrowSeriesArray::Tick() {
    timer.stop();
    if (!chart)
        return;
    // The layout gives the axes their pixel lengths first.
    chart->replot();
    // The 5 percent that FitPolarAxes adds to radius 1 gives 1.05, the radius of the grid, so the
    // outer circle meets the edge of the plot and the labels fall into the margins.
    FitPolarAxes(*chart, 1, full);
    chart->replot(QCustomPlot::rpQueuedReplot);
}

template <class F> void TArrowSeriesArray::ForEach(int i, F &&f) {
    // Follows the index rule of TSeriesArray::ForEach, and also skips entries whose segments have
    // no curve.
    if (i < -1 || i >= Count())
        return;
    for (int k = 0; k < Count(); ++k)
        if ((i == -1 || k == i) && curves[static_cast<std::size_t>(k)].segments->Curve())
            f(curves[static_cast<std::size_t>(k)], *curves[static_cast<std::size_t>(k)].segments->Curve(), k);
}

void TArrowSeriesArray::SetCount(int n) {
    if (n == Count()) {
        Clear(-1);
        return;
    }
    curves.clear();
    if (!chart)
        return;
    for (int i = 0; i < std::max(n, 0); ++i) {
        Polar polar;
        polar.segments = std::make_unique<ChartSegments>(*chart, chart->xAxis, chart->yAxis);
        QCPCurve *curve = polar.segments->Curve();
        // Curves are named from 1 until SetTitle gives them a title.
        curve->setName(QString::number(i + 1));
        curve->addToLegend();
        QPen pen(ColourFromBgr(SeriesColorOf(i)));
        pen.setWidth(1);
        curve->setPen(pen);
        curves.push_back(std::move(polar));
    }
}

void TArrowSeriesArray::Clear(int i) {
    ForEach(i, [](Polar &polar, QCPCurve &, int) {
        // The stored values go together with the drawing; otherwise ToLogarithmic would bring a
        // cleared curve back.
        polar.segments->Clear();
        polar.angles.clear();
        polar.values.clear();
    });
}

void TArrowSeriesArray::SetColor(int i, std::uint32_t bgr) {
    ForEach(i, [bgr](Polar &, QCPCurve &curve, int) { SetGraphColour(&curve, bgr); });
}

void TArrowSeriesArray::SetPenWidth(int i, int width) {
    ForEach(i, [width](Polar &, QCPCurve &curve, int) { SetGraphPenWidth(&curve, width); });
}

void TArrowSeriesArray::SetActive(int i, bool active) {
    ForEach(i, [active](Polar &polar, QCPCurve &curve, int) {
        // Remembered apart from the curve's visibility, because Attach and ToLogarithmic depend on
        // it.
        polar.active = active;
        curve.setVisible(active);
    });
}

void TArrowSeriesArray::Attach(int i, bool attached) {
    ForEach(i, [attached](Polar &polar, QCPCurve &curve, int) {
        // Attaching a curve that was made inactive does not show it, though it still gets its
        // legend entry.
        curve.setVisible(attached && polar.active);
        if (attached)
            curve.addToLegend();
        else
            curve.removeFromLegend();
    });
}

void TArrowSeriesArray::SetTitle(int i, const QString &title) {
    ForEach(i, [&title](Polar &, QCPCurve &curve, int) { curve.setName(title); });
}

void TArrowSeriesArray::RestoreColors() {
    ForEach(-1, [](Polar &, QCPCurve &curve, int k) { SetGraphColour(&curve, SeriesColorOf(k)); });
}

void TArrowSeriesArray::Draw(Polar &polar, const std::vector<double> &radii) {
    // DrawPolarCurve expects the last index, hence the -1; without angles it becomes negative and
    // just clears the curve. The radii must be as many as the angles.
    DrawPolarCurve(polar.angles.data(), radii.data(), static_cast<int>(polar.angles.size()) - 1,
                   *polar.segments);
}

void TArrowSeriesArray::SetData(int i, const double *angles, const double *values, int n) {
    ForEach(i, [&](Polar &polar, QCPCurve &, int) {
        polar.angles.clear();
        polar.values.clear();
        polar.segments->Clear();
        if (!angles || !values || n < 0)
            return;
        // Keeps the raw values, so a later logarithmic view starts from them and not from radii
        // already scaled. They are drawn unscaled, and since Tick fits the axes to radius 1,
        // larger values run out of the plot.
        polar.angles.assign(angles, angles + n + 1);
        polar.values.assign(values, values + n + 1);
        Draw(polar, polar.values);
    });
    timer.start();
}

void TArrowSeriesArray::ToLogarithmic() {
    constexpr double Tiny = 1e-12;
    // Each active curve is scaled by its own extremes, so radii of different curves cannot be
    // compared. Values 0.01, 0.1 and 1 become 0, 0.5 and 1. New data from SetData is drawn
    // linearly until this is called again.
    for (Polar &polar : curves) {
        if (!polar.active || polar.values.empty())
            continue;
        double rmin = std::numeric_limits<double>::infinity(), rmax = 0;
        for (double r : polar.values) {
            rmin = std::min(rmin, r);
            rmax = std::max(rmax, r);
        }
        // A zero in the data would make the logarithm infinite, so the minimum is held at 1e-12.
        // If no value reaches that, the maximum is set to 1 and the points all land in the centre.
        rmin = std::max(rmin, Tiny);
        if (rmax < Tiny)
            rmax = 1;
        const double span = std::log(rmax) - std::log(rmin);
        std::vector<double> radii;
        for (double r : polar.values) {
            if (r < Tiny)
                radii.push_back(0);
            else if (!(span > 0))
                radii.push_back(1);  // a flat pattern has no scale of its own
            else
                radii.push_back((std::log(r) - std::log(rmin)) / span);
        }
        Draw(polar, radii);
    }
    logarithmic = true;
    timer.start();
}

std::uint32_t SpectrumColour(int index) {
    // Given rows, every 30 nm from 370 nm; the entries between are a linear ramp
    // per channel, and 670 nm and above stay red.
    struct Row {
        int wavelength;
        std::uint32_t bgr;
    };
    static const Row Rows[] = {{370, 0xFF0007}, {430, 0xFF0002}, {460, 0xFF0D00}, {490, 0xFFB900},
                               {520, 0x1FFF00}, {550, 0x00FF1F}, {580, 0x0089FF}, {610, 0x001AFF},
                               {640, 0x0005FF}, {670, 0x0000FF}};
    // An index outside the table gives black.
    if (index < 0 || index >= SpectrumColourCount)
        return 0;
    const int wavelength = 370 + 2 * index;
    // Besides fixing the colour, this keeps the search below inside the table: a wavelength under
    // 670 always finds a later row.
    if (wavelength >= 670)
        return 0x0000FF;
    int k = 0;
    while (Rows[k + 1].wavelength <= wavelength)
        ++k;
    const Row &a = Rows[k];
    const Row &b = Rows[k + 1];
    // The fraction of the way between two rows. Index 48 is 466 nm, so t is 0.2 between 460 and
    // 490; green goes from 13 towards 185 and becomes 47, giving 0xFF2F00.
    const double t = static_cast<double>(wavelength - a.wavelength) / (b.wavelength - a.wavelength);
    std::uint32_t colour = 0;
    // Blends the channels one at a time, since blending the packed number would carry from one
    // channel into the next.
    for (int shift = 0; shift <= 16; shift += 8) {
        const double ca = (a.bgr >> shift) & 0xFF;
        const double cb = (b.bgr >> shift) & 0xFF;
        colour |= static_cast<std::uint32_t>(std::lround(ca + t * (cb - ca))) << shift;
    }
    return colour;
}

QRect SpectrumStripPlace(QCustomPlot &chart) {
    const QCPAxis &axis = *chart.xAxis;
    // Takes its left edge and width from the x axis, so that a colour stands below its own
    // wavelength.
    return QRect(AxisStartPixel(axis), AxisTitleBottomPixel(axis) + 5, AxisPixelLength(axis), 10);
}

QImage SpectrumStripPaint(QSize size, double xmin, double xmax, QColor background) {
    // An image of no size cannot be painted on, so at least one pixel is made.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
    // An empty, reversed or infinite range would break the scaling below; only the frame is
    // returned.
    if (!(xmax > xmin) || !std::isfinite(xmin) || !std::isfinite(xmax))
        return image;
    const int w = image.width();
    const int h = image.height();
    const double last = std::min(xmax, 720.0);
    // Maps a wavelength to a pixel column: at 200 pixels for 400 to 800 nm, 500 nm falls on column
    // 50.
    auto column = [&](double wavelength) { return static_cast<int>(w * (wavelength - xmin) / (xmax - xmin)); };
    // Colours are painted between 380 and 720 nm only, and the rest of the strip keeps the
    // background. The extra 0.5 lets the last wavelength itself be painted.
    for (double wavelength = std::max(xmin, 380.0); wavelength < last + 0.5; wavelength += 2) {
        const int index = static_cast<int>((wavelength - 370) / 2);
        if (index < 0 || index >= SpectrumColourCount)
            continue;
        // Each bar reaches 1 nm to either side, half the step, so that neighbours meet without a
        // gap even on a wide strip.
        const int x0 = column(wavelength - 1);
        const int x1 = column(wavelength + 1);
        painter.fillRect(QRect(QPoint(x0, 2), QPoint(x1, h - 2)), ColourFromBgr(SpectrumColour(index)));
    }
    return image;
}
