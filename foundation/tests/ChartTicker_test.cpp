/*
 * Tests the text of axis values and the placing of ticks. FormatAxisValue is checked alone against
 * a table of formats; the other tests set up an axis with SetAxisLabels, replot, and read back the
 * tick values and labels.
 */
#include "foundation/ChartTicker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ChartTicker, FormatsValuesLikeTheAxisFormats) {
    // Rounding comes before the exponent is settled: 9.996E+5 would round to 10.00E+5, so it
    // becomes 1.00E+6. A negative value that rounds to zero loses its sign, and "E-0" writes no
    // plus for a positive exponent.
    struct Case {
        double value;
        const char *format;
        const char *text;
    } cases[] = {
        {0, "##0.###", "0"},
        {12.5, "##0.###", "12.5"},
        {0.12349, "##0.###", "0.123"},
        {0.0004, "##0.###", "0"},
        {-0.0004, "##0.###", "0"},
        {-3.25, "##0.###", "-3.25"},
        {1234.0, "##0.###", "1234"},
        {1500, "0.00E+0", "1.50E+3"},
        {0.001, "0.00E+0", "1.00E-3"},
        {-25000, "0.00E+0", "-2.50E+4"},
        {0, "0.00E+0", "0.00E+0"},
        {9.996e5, "0.00E+0", "1.00E+6"},
        {5e5, "0E+0", "5E+5"},
        {1e-7, "0E+0", "1E-7"},
        {1, "0E+0", "1E+0"},
        {450, "0.0E+0", "4.5E+2"},
        {1500, "0.0E-0", "1.5E3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.value));
        EXPECT_EQ(FormatAxisValue(c.value, QString::fromLatin1(c.format)).toStdString(), c.text);
    }
    EXPECT_FALSE(FormatAxisValue(std::numeric_limits<double>::quiet_NaN(), "0.00E+0").isEmpty());
}

namespace {

struct Ticks {
    QVector<double> values;
    QVector<QString> labels;
};

Ticks TicksOf(QCustomPlot &plot, QCPAxis &axis) {
    // The axis computes its tick vectors during a replot, so without this call they would not
    // reflect the range and format just set.
    plot.replot();
    return {axis.tickVector(), axis.tickVectorLabels()};
}

} // namespace

TEST(ChartTicker, LabelsTheAxisOffScreenWithItsFormat) {
    QCustomPlot plot;
    plot.resize(500, 400);
    plot.xAxis->setRange(0, 5e5);
    SetAxisLabels(*plot.xAxis, "0E+0", true);
    Ticks ticks = TicksOf(plot, *plot.xAxis);
    ASSERT_GE(ticks.labels.size(), 2);
    EXPECT_EQ(ticks.labels.front(), "0E+0");
    EXPECT_EQ(ticks.labels.back(), "5E+5");

    // A second call reuses the installed ticker.
    ChartAxisTicker *installed = &AxisTickerOf(*plot.xAxis);
    SetAxisLabels(*plot.xAxis, "##0.###", true);
    EXPECT_EQ(&AxisTickerOf(*plot.xAxis), installed);
    EXPECT_EQ(installed->ValueFormat(), "##0.###");
}

TEST(ChartTicker, FirstLabelRoundedOrAtTheMinimum) {
    QCustomPlot plot;
    plot.resize(500, 400);
    plot.yAxis->setRange(0.13, 1.07);

    SetAxisLabels(*plot.yAxis, "##0.###", true);
    Ticks rounded = TicksOf(plot, *plot.yAxis);
    ASSERT_GE(rounded.values.size(), 2);
    double step = rounded.values[1] - rounded.values[0];
    EXPECT_GE(rounded.values.front(), 0.13 - 1e-12);
    // std::remainder measures the distance to the nearest multiple of the step, so a tick slightly
    // below a multiple gives about 0, where fmod would give nearly a whole step.
    EXPECT_NEAR(std::remainder(rounded.values.front(), step), 0, 1e-9);

    SetAxisLabels(*plot.yAxis, "##0.###", false);
    Ticks unrounded = TicksOf(plot, *plot.yAxis);
    ASSERT_GE(unrounded.values.size(), 2);
    EXPECT_DOUBLE_EQ(unrounded.values.front(), 0.13);
    EXPECT_EQ(unrounded.labels.front(), "0.13");
    // Without rounding only the starting point moves to the range minimum, 0.13; the spacing must
    // equal that of the rounded run.
    EXPECT_NEAR(unrounded.values[1] - unrounded.values[0], step, 1e-12);
    EXPECT_LE(unrounded.values.back(), 1.07 + 1e-12);
}
