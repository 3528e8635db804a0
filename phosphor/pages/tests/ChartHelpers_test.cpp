/*
 * Checks the chart helpers on real QCustomPlot widgets: axis settings and number formats, text
 * export, the polar curve and its grid, coloured series, and the spectrum strip under an axis.
 * Each test builds its own plot, calls a helper and reads the result back from the plot, the
 * segment and label holders, a written file or a painted image. Expected values are worked out by
 * hand from small inputs. Tests that measure in pixels give the plot a size and redraw it before
 * they read positions.
 */
#include "phosphor/pages/ChartHelpers.h"

#include "foundation/ChartTicker.h"
#include "phosphor/services/Wstring.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A chart of one red line through the points.
void AddLine(QCustomPlot &plot, const QVector<double> &x, const QVector<double> &y, const QString &name) {
    QCPGraph *graph = plot.addGraph();
    graph->setData(x, y);
    graph->setName(name);
}

} // namespace

TEST(ChartHelpers, ApplyChartSettingsSetsBoundsOrFallsBackToAutomatic) {
    struct Case {
        const char *name;
        const char16_t *text;
        bool ok;
        bool xAutoMin;
        double xMin;
        bool yLog;
        const char16_t *refusal;  // what the settings dialog says
    };
    // An absent "...Auto" key means a fixed bound and an absent bound reads as 0. That is why the
    // second row is fixed at 0, and why the last row, which has neither YMaxAuto nor YMax, is
    // refused for a maximum of 0 on a logarithmic axis.
    const Case cases[] = {
        {"no XMinAuto fixes the bottom minimum", u"XMaxAuto=Y;YMinAuto=Y;YMaxAuto=Y;XMin=400;", true, false, 400, false,
         u""},
        {"absent XMin is 0", u"XMaxAuto=Y;YMinAuto=Y;YMaxAuto=Y;", true, false, 0, false, u""},
        {"logarithmic left axis", u"XMinAuto=Y;XMaxAuto=Y;YMinAuto=Y;YMaxAuto=Y;YLog=Y;", true, true, 0, true, u""},
        {"bound that is no number", u"XMinAuto=N;XMaxAuto=Y;YMinAuto=Y;YMaxAuto=Y;XMin=abc;", false, true, 0, false,
         u"X Axis, Min: \"abc\" is not a number."},
        {"crossing fixed bounds", u"YMinAuto=Y;YMaxAuto=Y;XMin=5;XMax=1;", false, true, 0, false,
         u"X Axis: Max 1 is not above Min 5."},
        {"log axis fixed at 0", u"XMinAuto=Y;XMaxAuto=Y;YMaxAuto=Y;YLog=Y;YMin=0;", false, true, 0, false,
         u"Y Axis, Min: 0 is out of range for a logarithmic axis (above 0)."},
        {"an empty fixed maximum", u"XMinAuto=Y;XMaxAuto=Y;YMinAuto=Y;YMax=;", false, true, 0, false,
         u"Y Axis, Max: \"\" is not a number."},
        {"log axis with no maximum", u"XMinAuto=Y;XMaxAuto=Y;YMinAuto=Y;YLog=Y;", false, true, 0, false,
         u"Y Axis, Max: 0 is out of range for a logarithmic axis (above 0)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChartSettingsRefusal(Wstring(c.text)), c.refusal);
        QCustomPlot plot;
        plot.resize(400, 300);
        AddLine(plot, {450, 500, 700}, {0.1, 1, 0.5}, "a");
        // Must agree with the refusal text: settings with a refusal return false and leave the
        // chart automatic and linear, even where the text asked for XMin=5 or YLog=Y.
        EXPECT_EQ(ApplyChartSettings(Wstring(c.text), &plot), c.ok);
        const AxisBounds x = BoundsOf(*plot.xAxis);
        EXPECT_EQ(x.autoMin, c.xAutoMin);
        // An automatic minimum follows the data, so the 0 in those rows is not compared.
        if (!c.xAutoMin) {
            EXPECT_DOUBLE_EQ(x.min, c.xMin);
            EXPECT_DOUBLE_EQ(plot.xAxis->range().lower, c.xMin);
        }
        EXPECT_EQ(IsLogarithmic(*plot.yAxis), c.yLog);
        if (!c.ok) {
            EXPECT_FALSE(IsLogarithmic(*plot.xAxis));
        }
    }
    EXPECT_FALSE(ApplyChartSettings(Wstring(u""), nullptr));
}

TEST(ChartHelpers, AdjustAxisLabelsPicksFormatsAndWidensAFlatCurve) {
    QCustomPlot plot;
    plot.resize(400, 300);
    AddLine(plot, {400, 500, 600}, {5e5, 5e5, 5e5}, "flat");
    AdjustAxisLabels(plot);
    // A flat curve has no height to scale to, so its range is opened by 5 % of the value on each
    // side: 5e5 minus and plus 2.5e4.
    EXPECT_DOUBLE_EQ(plot.yAxis->range().lower, 4.75e5);
    EXPECT_DOUBLE_EQ(plot.yAxis->range().upper, 5.25e5);
    EXPECT_EQ(AxisTickerOf(*plot.yAxis).ValueFormat(), "0.00E+0");
    EXPECT_FALSE(AxisTickerOf(*plot.yAxis).RoundFirstLabel());
    EXPECT_EQ(AxisTickerOf(*plot.xAxis).ValueFormat(), "##0.###");

    QCustomPlot small;
    small.resize(400, 300);
    AddLine(small, {1e-3, 2e-3}, {0.5, 1}, "small x");
    AdjustAxisLabels(small);
    EXPECT_EQ(AxisTickerOf(*small.xAxis).ValueFormat(), "0E+0");
    EXPECT_EQ(AxisTickerOf(*small.yAxis).ValueFormat(), "##0.###");
    EXPECT_TRUE(AxisTickerOf(*small.yAxis).RoundFirstLabel());
}

TEST(ChartHelpers, SaveChartTextWritesTheHeaderAndColumns) {
    QTemporaryDir dir;
    QCustomPlot plot;
    plot.xAxis->setLabel("Wavelength, nm");
    // Has to run before the first AddLine, since it is the missing graph that gives NoSeries.
    EXPECT_EQ(SaveChartText(u"unused.txt", plot), ChartTextResult::NoSeries);

    AddLine(plot, {400, 500, 600}, {1, 2, 3}, "Forward");
    AddLine(plot, {400, 500}, {4, 5}, "Backward");
    const QString file = dir.filePath("chart.txt");
    ASSERT_EQ(SaveChartText(file.toStdU16String().c_str(), plot), ChartTextResult::Written);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts);
    // One header and three rows: the longer series sets the row count. "Backward" has no third
    // point, so its column is filled with nan and the columns stay aligned. The header takes the
    // axis label without its unit.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Wavelength Forward Backward");
    EXPECT_EQ(lines[1].simplified(), "4.000000e+02 1.000000e+00 4.000000e+00");
    EXPECT_EQ(lines[3].simplified(), "6.000000e+02 3.000000e+00 nan");

    const QString blocked = dir.filePath("no-such-folder/chart.txt");
    EXPECT_EQ(SaveChartText(blocked.toStdU16String().c_str(), plot), ChartTextResult::WriteFailed);
    EXPECT_FALSE(QFile::exists(blocked));
}

TEST(ChartHelpers, PolarCurveIsClosedOnlyWhereItStopsShortOfTheAxis) {
    QCustomPlot plot;
    ChartSegments segments(plot, plot.xAxis, plot.yAxis);
    const double half[] = {0, 90, 180};
    const double quarter[] = {10, 50, 90};
    const double radii[] = {1, 0.5, 0.25};

    // The third argument is the last index, not the count: 2 for three points. This curve starts
    // and ends on the axis, where a point and its mirror coincide, so no closing segment is
    // needed.
    DrawPolarCurve(half, radii, 2, segments);
    EXPECT_EQ(segments.Count(), 4);  // two steps and their mirrors, nothing closing

    // Drawing again replaces the earlier segments: 4 steps and mirrors plus 2 closing ones make 6,
    // not 10. Angles are measured from the vertical, x = r sin and y = r cos, so the end at 90°
    // with radius 0.25 closes from x = 0.25 to -0.25.
    DrawPolarCurve(quarter, radii, 2, segments);
    ASSERT_EQ(segments.Count(), 6);
    // Closed at the top (mirror of the first point to the first) and at the end.
    const double s10 = std::sin(10 * M_PI / 180), c10 = std::cos(10 * M_PI / 180);
    EXPECT_NEAR(segments.Segment(0).x1(), -s10, 1e-12);
    EXPECT_NEAR(segments.Segment(0).x2(), s10, 1e-12);
    EXPECT_NEAR(segments.Segment(0).y2(), c10, 1e-12);
    EXPECT_NEAR(segments.Segment(5).x1(), 0.25, 1e-12);
    EXPECT_NEAR(segments.Segment(5).x2(), -0.25, 1e-12);
}

TEST(ChartHelpers, PolarGridHasItsSegmentsAndLabels) {
    QCustomPlot plot;
    ChartSegments grid(plot, plot.xAxis, plot.yAxis);
    ChartSegments line(plot, plot.xAxis, plot.yAxis);
    ChartLabels labels(plot);
    DrawPolarGrid(&labels, &grid, &line, 12, 10, 1, true);
    // Circle i has 9i steps and their mirrors; 12 spokes of two segments.
    EXPECT_EQ(grid.Count(), 2 * 9 * 55 + 24);
    // The spokes are 180 / 12 = 15° apart: one label each for 0 and 180, and a mirrored pair for
    // each of the 11 angles from 15 to 165, which gives 2 + 22.
    ASSERT_EQ(labels.Count(), 24);
    EXPECT_EQ(labels.Text(0), "0");
    EXPECT_EQ(labels.Text(1), "180");
    EXPECT_LT(labels.Position(1).y(), -1);
    EXPECT_EQ(labels.Text(2), "15");
    EXPECT_EQ(labels.Text(3), "15");
    EXPECT_DOUBLE_EQ(labels.Position(3).x(), -labels.Position(2).x());
    ASSERT_EQ(line.Count(), 1);
    EXPECT_DOUBLE_EQ(line.Segment(0).x1(), -1.01);

    // A null line is accepted. The grid is replaced, not added to: 2 * 245 + 24 = 514 segments
    // instead of the 1014 of the full circles.
    DrawPolarGrid(&labels, &grid, nullptr, 12, 10, 1, false);
    // The upper half: int(4.5 i) steps per circle.
    EXPECT_EQ(grid.Count(), 2 * (4 + 9 + 13 + 18 + 22 + 27 + 31 + 36 + 40 + 45) + 24);
}

TEST(ChartHelpers, PolarCirclesStayRoundAfterResizing) {
    QCustomPlot plot;
    TArrowSeriesArray polar;
    polar.AttachChart(plot);
    for (QSize size : {QSize(600, 300), QSize(250, 500)}) {
        plot.resize(size);
        plot.show();
        // Called directly so that the axis ranges are fitted to the new size without waiting for
        // the timer. The replot that follows brings coordToPixel up to date before the diameters
        // are measured.
        polar.Tick();
        plot.replot();
        const double width = plot.xAxis->coordToPixel(1) - plot.xAxis->coordToPixel(-1);
        // Pixel rows grow downwards, so the terms are swapped against the width to give a positive
        // height.
        const double height = plot.yAxis->coordToPixel(-1) - plot.yAxis->coordToPixel(1);
        EXPECT_NEAR(width, height, 1.0) << size.width() << "x" << size.height();
        EXPECT_FALSE(polar.Timer().isActive());
    }
}

TEST(ChartHelpers, LogarithmicPatternsScaleToUnitRadiusAndSurviveAFlatOne) {
    QCustomPlot plot;
    TArrowSeriesArray polar;
    polar.AttachChart(plot);
    polar.SetCount(2);
    const double angles[] = {0, 90, 180};
    const double shaped[] = {1, 10, 100};
    const double flat[] = {0.3, 0.3, 0.3};
    polar.SetData(0, angles, shaped, 2);
    polar.SetData(1, angles, flat, 2);
    // The logarithms 0, 1, 2 of the shaped pattern are divided by their span to give radii 0, 0.5,
    // 1. The flat pattern has a span of 0, which must not become a division: its points all go to
    // radius 1.
    polar.ToLogarithmic();
    EXPECT_TRUE(polar.IsLogarithmic());
    // Point 1 at 90° now has radius 0.5, point 0 at the top radius 0.
    EXPECT_NEAR(polar.Curve(0).Segment(0).y1(), 0, 1e-12);
    EXPECT_NEAR(polar.Curve(0).Segment(0).x2(), 0.5, 1e-12);
    for (int k = 0; k < polar.Curve(1).Count(); ++k) {
        const QLineF s = polar.Curve(1).Segment(k);
        EXPECT_NEAR(std::hypot(s.x1(), s.y1()), 1, 1e-12);
        EXPECT_TRUE(std::isfinite(s.x2()) && std::isfinite(s.y2()));
    }
}

TEST(ChartHelpers, SeriesArraysColourAndFillTheirSeries) {
    QCustomPlot plot;
    TSeriesArray lines(plot);
    // Twelve series are enough to see the palette repeat: number 11 gets the blue of number 1.
    lines.SetCount(12);
    EXPECT_EQ(plot.graphCount(), 12);
    EXPECT_EQ(lines.Series(1)->pen().color(), QColor(0, 0, 255));
    EXPECT_EQ(lines.Series(11)->pen().color(), QColor(0, 0, 255));
    const double x[] = {0, 1, 2, 3};
    const double y[] = {5, 6, 7, 8};
    // Both bounds are inclusive, so 1 to 3 takes three points and the first value is y[1] = 6.
    lines.SetData(3, x, y, 1, 3);
    EXPECT_EQ(lines.Series(3)->data()->size(), 3);
    EXPECT_DOUBLE_EQ(lines.Series(3)->data()->at(0)->value, 6);
    // An index of -1 colours the whole array, which series 0 shows below.
    lines.SetColor(-1, StaleSeriesColour);
    lines.SetColor(12, DrawnSeriesColour);  // outside: nothing
    EXPECT_EQ(lines.Series(0)->pen().color(), QColor(0xC0, 0xC0, 0xC0));
    lines.RestoreColors();
    EXPECT_EQ(lines.Series(0)->pen().color(), QColor(255, 0, 0));
    lines.SetCount(12);  // the same count empties them
    EXPECT_EQ(lines.Series(3)->data()->size(), 0);
}

TEST(ChartHelpers, ShowInSeriesDrawsABuiltTableOnly) {
    QCustomPlot plot;
    QCPGraph *graph = plot.addGraph();
    GraphSink sink(graph);
    Tarray_one table;
    table.SetRange(100, 1000);
    // 900 steps over 100 to 1000 are 1 wide and have 901 points, so values[450] belongs to the key
    // 100 + 450 = 550. Until IsOk is set the table draws nothing, even though it holds a value.
    table.SetSize(900);
    table.values[450] = 3;
    table.ShowInSeries(sink, StaleSeriesColour);
    EXPECT_EQ(graph->data()->size(), 0);
    table.IsOk = true;
    table.ShowInSeries(sink, DrawnSeriesColour);
    ASSERT_EQ(graph->data()->size(), 901);
    EXPECT_DOUBLE_EQ(graph->data()->at(450)->key, 550);
    EXPECT_DOUBLE_EQ(graph->data()->at(450)->value, 3);
    EXPECT_EQ(graph->pen().color(), QColor(255, 0, 0));
}

TEST(ChartHelpers, SpectrumStripPaintsOnlyTheVisibleRange) {
    // The index counts steps of 2 nm from 370, so 205 is 780 nm and the last entry; 206 lies past
    // the end and gives 0. Colours have blue in the high byte, so 0x0000FF is red.
    EXPECT_EQ(SpectrumColour(0), 0xFF0007u);
    EXPECT_EQ(SpectrumColour((460 - 370) / 2), 0xFF0D00u);
    EXPECT_EQ(SpectrumColour((580 - 370) / 2), 0x0089FFu);
    EXPECT_EQ(SpectrumColour(205), 0x0000FFu);
    EXPECT_EQ(SpectrumColour(206), 0u);

    const QColor background(Qt::white);
    const QImage strip = SpectrumStripPaint(QSize(600, 10), 300, 900, background);
    // The strip is 600 pixels wide for 300 to 900 nm, one pixel per nm, so the column is the
    // wavelength minus 300. Row 5 keeps clear of the grey edge checked at (0, 0).
    auto at = [&](double wavelength) { return strip.pixelColor(static_cast<int>(wavelength - 300), 5); };
    EXPECT_EQ(at(370), background);
    EXPECT_EQ(at(376), background);
    EXPECT_EQ(at(725), background);
    EXPECT_EQ(at(850), background);
    EXPECT_NE(at(381), background);
    EXPECT_NE(at(500), background);
    EXPECT_EQ(at(700), ColourFromBgr(SpectrumColour((700 - 370) / 2)));
    EXPECT_EQ(strip.pixelColor(0, 0), QColor(0xC0, 0xC0, 0xC0));

    // A range of zero width has no scale from pixels to wavelengths, so the strip stays
    // background.
    const QImage flat = SpectrumStripPaint(QSize(100, 10), 500, 500, background);
    EXPECT_EQ(flat.pixelColor(50, 5), background);
}

TEST(ChartHelpers, SpectrumStripSitsUnderTheAxis) {
    QCustomPlot plot;
    plot.resize(500, 300);
    plot.xAxis->setLabel("Wavelength, nm");
    plot.xAxis->setPadding(20);
    plot.show();
    // The layout is computed on a replot; without it the axis rectangle would not yet match the
    // size, label and padding set above.
    plot.replot();
    const QRect place = SpectrumStripPlace(plot);
    EXPECT_EQ(place.left(), plot.axisRect()->left());
    EXPECT_EQ(place.width(), plot.axisRect()->width());
    EXPECT_EQ(place.height(), 10);
    EXPECT_GT(place.top(), plot.axisRect()->bottom() + 10);
    EXPECT_LT(place.bottom(), plot.height());
}
