/*
 * Checks the chart helpers on real QCustomPlot objects that are never shown. Axis settings are
 * applied first, then a replot or RescaleChartAxes turns them into ticks and ranges, which are
 * read back from the axes. The segment and label holders are tested for what they add to the plot
 * and for removing it again when they are destroyed.
 */
#include "foundation/ChartParts.h"

#include "foundation/ChartTicker.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ChartParts, LogarithmicAxisTicksOnDecadesInItsFormat) {
    QCustomPlot plot;
    plot.resize(500, 400);
    SetAxisLogarithmic(*plot.yAxis, true);
    SetAxisLabels(*plot.yAxis, "0E+0", false);
    // The range holds the four decades 1, 10, 100 and 1000; both ends lie between decades, so
    // neither gets a tick.
    plot.yAxis->setRange(0.5, 2e3);
    plot.replot();
    EXPECT_TRUE(IsLogarithmic(*plot.yAxis));
    const QVector<double> ticks = plot.yAxis->tickVector();
    const QVector<QString> labels = plot.yAxis->tickVectorLabels();
    ASSERT_EQ(ticks.size(), 4);
    EXPECT_DOUBLE_EQ(ticks.front(), 1);
    EXPECT_EQ(labels.front(), "1E+0");
    EXPECT_EQ(labels.back(), "1E+3");

    SetAxisLogarithmic(*plot.yAxis, false);
    EXPECT_FALSE(AxisTickerOf(*plot.yAxis).Logarithmic());
}

TEST(ChartParts, RescaleKeepsFixedEndsAndFollowsTheDataElsewhere) {
    QCustomPlot plot;
    plot.addGraph()->setData({400, 500, 700}, {0.2, 0.9, 0.4});
    // The two flags let an end follow the data: here the lower end stays at 300 although the data
    // starts at 400, and the upper end comes from the largest key, 700.
    SetBounds(*plot.xAxis, AxisBounds{false, true, 300, 0});
    SetBounds(*plot.yAxis, AxisBounds{false, false, 0, 1});
    RescaleChartAxes(plot);
    EXPECT_DOUBLE_EQ(plot.xAxis->range().lower, 300);
    EXPECT_DOUBLE_EQ(plot.xAxis->range().upper, 700);
    EXPECT_DOUBLE_EQ(plot.yAxis->range().upper, 1);

    // A fixed minimum above all data still gives a usable range.
    SetBounds(*plot.xAxis, AxisBounds{false, true, 800, 0});
    RescaleChartAxes(plot);
    EXPECT_GT(plot.xAxis->range().upper, plot.xAxis->range().lower);

    // Only visible series count.
    plot.graph(0)->setVisible(false);
    QCPRange range;
    EXPECT_FALSE(DataRangeAlong(plot, *plot.yAxis, range));
}

TEST(ChartParts, SegmentsAreOneCurveBrokenBetweenThem) {
    QCustomPlot plot;
    {
        ChartSegments segments(plot, plot.xAxis, plot.yAxis);
        segments.Add(0, 0, 1, 1);
        segments.Add(2, 2, 3, 1);
        EXPECT_EQ(segments.Count(), 2);
        EXPECT_EQ(plot.plottableCount(), 1);
        // Each segment takes three entries, its two ends and a NaN point that breaks the line, so
        // index 2 is the first break and index 4 the end (3, 1) of the second segment.
        ASSERT_EQ(segments.Curve()->data()->size(), 6);
        EXPECT_TRUE(std::isnan(segments.Curve()->data()->at(2)->key));
        EXPECT_DOUBLE_EQ(segments.Curve()->data()->at(4)->value, 1);
        EXPECT_EQ(segments.Segment(1), QLineF(2, 2, 3, 1));
        segments.Clear();
        EXPECT_EQ(segments.Curve()->data()->size(), 0);

        ChartLabels labels(plot);
        labels.Add(1, 2, "90");
        EXPECT_EQ(plot.itemCount(), 1);
        EXPECT_EQ(labels.Text(0), "90");
        EXPECT_EQ(labels.Position(0), QPointF(1, 2));
    }
    // Both give their parts back to the plot.
    EXPECT_EQ(plot.plottableCount(), 0);
    EXPECT_EQ(plot.itemCount(), 0);
}

TEST(ChartParts, ColoursAreGivenAsBgr) {
    EXPECT_EQ(ColourFromBgr(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColourFromBgr(0x804000), QColor(0, 0x40, 0x80));
}
