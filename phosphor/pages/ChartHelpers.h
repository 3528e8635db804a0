#pragma once

#include "foundation/ChartParts.h"
#include "phosphor/services/Tables.h"

#include <QImage>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Wstring_base;

// The charts of the phosphor and conversion pages: per-chart settings texts,
// automatic axis label formats, charts saved as text tables, polar drawings of
// angular patterns, arrays of curves and the strip of visible-spectrum colours.
// Everything works on an off-screen QCustomPlot as well as on a shown one.
// Colours are 0x00BBGGRR.

constexpr std::uint32_t DrawnSeriesColour = 0x0000FF;  // red
constexpr std::uint32_t StaleSeriesColour = 0xC0C0C0;  // silver

// Ten series colours by i mod 10: red, blue, green, maroon, orange, olive, grey,
// navy, azure, black.
std::uint32_t SeriesColorOf(int i);

// The settings text's automatic, logarithmic and fixed bounds onto the chart
// (keys "XMinAuto" ... "YLog" as "Y"/"N", "XMin" ... "YMax" numbers), then
// AdjustAxisLabels. A bound that is no number, fixed bounds that cross, or a
// non-positive fixed bound of a logarithmic axis leave both axes automatic and
// linear and give false.
bool ApplyChartSettings(const Wstring_base &text, QCustomPlot *chart);

// Why ApplyChartSettings would refuse the text, naming the axis and the bound
// ("Y Axis, Min: 0 is out of range for a logarithmic axis (above 0)."); empty
// when the text applies.
std::u16string ChartSettingsRefusal(const Wstring_base &text);

// Rescales the chart and picks the label formats from the data: exponent labels
// beyond 9999 or below 0.01 and on logarithmic axes; a flat curve at a large
// value gets ±5 % around it.
void AdjustAxisLabels(QCustomPlot &chart);

// The chart as a text table: a header of the bottom axis title (cut at its last
// ",") and the series titles, blanks and commas turned into "_", then one line per
// point of the first active series with the x and every series' y. A series with
// fewer points writes "nan" for the missing ones. UTF-8, lines ended with CR LF;
// empty when no series is active, on the left axis and holds points.
std::string ChartTextTable(QCustomPlot &chart);

// Writes the table to the file whole or not at all (an empty file when no series
// holds a table; nothing for a chart without series): on a failure the earlier
// file stays byte for byte and *error, when given, says why.
enum class ChartTextResult { Written, NoSeries, WriteFailed };
ChartTextResult SaveChartText(const char16_t *fileName, QCustomPlot &chart, std::string *error = nullptr);

// The chart table under a name the user chose: ".txt" added to a name without a
// dot; a file that cannot be written gives a box with the reason (caption
// "Phosphor").
void SaveChartAs(QString name, QCustomPlot &chart);

// A double click on the chart undoes the user's zooming and dragging: the range
// goes back to what its settings make (fixed ends as set, the others from the
// data), with the labels adjusted.
void ResetZoomOnDoubleClick(QCustomPlot &chart);

// A short grey note in the middle of the chart, shown while none of its series
// holds a point.
void AddEmptyChartNote(QCustomPlot &chart, const QString &text);

// A line series of a chart for Tarray_one::ShowInSeries.
class GraphSink : public ChartLineSink {
  public:
    explicit GraphSink(QCPGraph *graph) : graph(graph) {}
    void ClearPoints() override;
    void AddPoint(double x, double y) override;
    void SetColour(std::uint32_t bgr) override;

  private:
    QCPGraph *graph;
};

// The series of a graph, colour and width.
void SetGraphColour(QCPAbstractPlottable *series, std::uint32_t bgr);
void SetGraphPenWidth(QCPAbstractPlottable *series, int width);

// Polar charts: angles in degrees from the upward vertical toward the right,
// drawn symmetric about the vertical axis.
void SetupPolarChart(QCustomPlot &chart, ChartLabels *labels, ChartSegments *grid, ChartSegments *line);
// a sectors, b circles up to radius r, the full circle or the upper half.
void DrawPolarGrid(ChartLabels *labels, ChartSegments *grid, ChartSegments *line, int a, int b, double r,
                   bool full);
// Axes over ±1.05 r with one unit equally long on both; nothing before layout.
void FitPolarAxes(QCustomPlot &chart, double r, bool full);
// The curve (v sin θ, v cos θ), k = 0..n, and its mirror, closed at the top
// and at the bottom unless it starts at 0° or ends at 180°.
void DrawPolarCurve(const double *angles, const double *values, int n, ChartSegments &series);

// Line series on one chart, each coloured SeriesColorOf(i). Index -1 means all;
// an index outside -1..count-1 does nothing.
class TSeriesArray {
  public:
    explicit TSeriesArray(QCustomPlot &chart) : chart(&chart) {}
    ~TSeriesArray();
    TSeriesArray(const TSeriesArray &) = delete;
    TSeriesArray &operator=(const TSeriesArray &) = delete;

    void SetCount(int n);
    void Clear(int i);
    void SetColor(int i, std::uint32_t bgr);
    void SetPenWidth(int i, int width);
    void SetActive(int i, bool active);
    void Attach(int i, bool attached);
    void SetData(int i, const double *x, const double *y, int first, int last);
    void SetTitle(int i, const QString &title);
    void RestoreColors();
    int Count() const { return static_cast<int>(series.size()); }
    QCPGraph *Series(int i) const { return series[static_cast<std::size_t>(i)]; }

  private:
    template <class F> void ForEach(int i, F &&f);
    QPointer<QCustomPlot> chart;
    std::vector<QPointer<QCPGraph>> series;
};

// The polar drawing of a chart: its grid, angle labels and horizontal line, and
// curves of segments. A resize of the chart starts a 100 ms timer whose tick
// refits the axes, so that circles stay round.
class TArrowSeriesArray : public QObject {
  public:
    TArrowSeriesArray();
    ~TArrowSeriesArray() override;

    void AttachChart(QCustomPlot &chart, bool full = true);
    void SetCount(int n);
    void Clear(int i);
    void SetColor(int i, std::uint32_t bgr);
    void SetPenWidth(int i, int width);
    void SetActive(int i, bool active);
    void Attach(int i, bool attached);
    void SetTitle(int i, const QString &title);
    void RestoreColors();
    void SetData(int i, const double *angles, const double *values, int n);
    // Every active curve redrawn with radii ln r scaled from its smallest to its
    // largest radius onto 0..1; a flat curve is drawn at radius 1.
    void ToLogarithmic();
    bool IsLogarithmic() const { return logarithmic; }
    void ResetLogarithmic() { logarithmic = false; }
    void StartTimer() { timer.start(); }
    // The timer's work: stops it and refits the axes.
    void Tick();

    int Count() const { return static_cast<int>(curves.size()); }
    ChartSegments &Curve(int i) { return *curves[static_cast<std::size_t>(i)].segments; }
    ChartSegments *Grid() { return grid.get(); }
    ChartLabels *Labels() { return labels.get(); }
    ChartSegments *Line() { return line.get(); }
    QTimer &Timer() { return timer; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    struct Polar {
        std::unique_ptr<ChartSegments> segments;
        std::vector<double> angles;
        std::vector<double> values;
        bool active = true;
    };
    template <class F> void ForEach(int i, F &&f);
    void Draw(Polar &curve, const std::vector<double> &radii);

    bool logarithmic = false;
    bool full = true;
    QTimer timer;
    QPointer<QCustomPlot> chart;
    std::unique_ptr<ChartSegments> line;
    std::unique_ptr<ChartSegments> grid;
    std::unique_ptr<ChartLabels> labels;
    std::vector<Polar> curves;
};

// Visible-spectrum colours for 370, 372, ..., 780 nm (206 entries).
constexpr int SpectrumColourCount = 206;
std::uint32_t SpectrumColour(int index);

// Where the strip goes under a chart's bottom axis: the axis' pixel extent, 10
// pixels high, 5 pixels below the axis title.
QRect SpectrumStripPlace(QCustomPlot &chart);
// The strip of a wavelength range in a picture of the given size: a grey frame,
// the background, and 2 nm bars of colour between 380 and 720 nm. A range of no
// width paints only the frame.
QImage SpectrumStripPaint(QSize size, double xmin, double xmax, QColor background);
