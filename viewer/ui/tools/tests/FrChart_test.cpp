// The chart frame on small hand-made point lists: what it plots, the scales
// it must not divide by zero, its labels and its count editor.

#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/ui/tools/FrChart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace viewer {
namespace {

// Tests the chart frame by reading back the images it draws. Show hands points to a frame of fixed
// size, FindLine then finds the extent of the pixels in this colour, and the tests compare it with
// positions derived from DataArea and PlotFrame, mostly within one pixel for rounding. The last
// test leaves the pixels aside and drives the count editor, whose timer is ticked by hand so that
// no real time passes.
const QRgb LineColour = qRgb(255, 255, 0);

// Columns and rows that hold the line colour.
struct LinePixels {
    // The minima start huge and the maxima at -1, so the first hit replaces them all. With no hit
    // the extents mean nothing, which is why tests check `count` before using them.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1, count = 0;
};

// Only exact matches count, so pixels of the grid, the labels or a blended edge do not widen the
// extent.
LinePixels FindLine(const QImage &image) {
    LinePixels found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == LineColour) {
                found.minX = std::min(found.minX, x);
                found.maxX = std::max(found.maxX, x);
                found.minY = std::min(found.minY, y);
                found.maxY = std::max(found.maxY, y);
                ++found.count;
            }
    return found;
}

// All points start out valid; a test that needs a gap clears the flag itself.
std::vector<ChartXYListType> Points(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<ChartXYListType> points;
    for (const auto &[x, y] : xy)
        points.push_back({x, y, 3, true});
    return points;
}

class FrChartTest : public ::testing::Test {
  protected:
    // The frame is shown and its events are run first, so that the layout is settled before
    // anything is measured.
    void SetUp() override {
        frame.resize(520, 380);
        frame.show();
        QApplication::processEvents();
    }
    void Show(std::uint8_t flags, const std::vector<ChartXYListType> &points) {
        frame.ShowChartPoints(std::uint16_t(points.size()), flags, points);
        QApplication::processEvents();
    }
    // The column where x should be drawn, by linear scaling over the data area: 4 in the range 1
    // to 5 lies three quarters of the way across. It reads the current area, so call it after
    // Show.
    int Column(double x, double xMin, double xMax) {
        const QRect area = frame.DataArea();
        return int(std::lround(area.left() + (x - xMin) / (xMax - xMin) * (area.right() - area.left())));
    }

    testing::RecordingDialogs dialogs;
    TFrameChart frame;
};

TEST_F(FrChartTest, OnePointHidesTheFrameAndOneYGivesAFlatMiddleLine) {
    // A single point makes no line, so the whole frame hides. The next Show with two points must
    // bring it back.
    Show(0, Points({{1, 2}}));
    EXPECT_FALSE(frame.isVisible());

    Show(0, Points({{0, 7}, {10, 7}}));
    ASSERT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.YDegenerate());
    const LinePixels line = FindLine(frame.ChartImage());
    ASSERT_GT(line.count, 0);
    // With all Y equal there is no range to divide by. The line is expected halfway between the
    // top of the plot frame and the bottom of the data area.
    const int middle = (frame.PlotFrame().top() + frame.DataArea().bottom()) / 2;
    EXPECT_LE(std::abs(line.minY - middle), 1);
    EXPECT_LE(std::abs(line.maxY - middle), 1);
    EXPECT_LE(std::abs(line.minX - frame.DataArea().left()), 1);
    EXPECT_LE(std::abs(line.maxX - frame.DataArea().right()), 1);

    // The readout keeps its text over a chart without a Y scale.
    auto *readout = frame.findChild<QLabel *>("PanelChartXY");
    readout->setText("kept");
    QWidget *box = frame.findChild<QWidget *>("PaintBoxChart");
    // Without a Y range a pointer row cannot be turned into a value, so moving over the chart must
    // leave the text alone.
    QTest::mouseMove(box, frame.DataArea().center());
    EXPECT_EQ(readout->text(), "kept");
}

TEST_F(FrChartTest, OnlyPointsWithValidNeighboursArePlotted) {
    // valid, invalid, valid, valid, valid: the line runs from the fourth to the fifth.
    std::vector<ChartXYListType> points = Points({{1, 1}, {2, 5}, {3, 2}, {4, 3}, {5, 4}});
    // The first and third points are valid but stand next to the invalid one, so they drop out
    // too. The expected columns still use the range 1 to 5, so points left out of the line count
    // for the scale.
    points[1].valid = false;
    Show(0, points);
    const LinePixels line = FindLine(frame.ChartImage());
    ASSERT_GT(line.count, 0);
    EXPECT_LE(std::abs(line.minX - Column(4, 1, 5)), 1);
    EXPECT_LE(std::abs(line.maxX - Column(5, 1, 5)), 1);
}

TEST_F(FrChartTest, EqualXStandInTheMiddleOfAUnitRange) {
    Show(0, Points({{3, 1}, {3, 2}, {3, 4}}));
    ASSERT_TRUE(frame.isVisible());
    const LinePixels line = FindLine(frame.ChartImage());
    ASSERT_GT(line.count, 0);
    // Equal X values get the range 3 - 0.5 to 3 + 0.5, which avoids a zero width and puts the line
    // in the middle column.
    const int middle = Column(3, 2.5, 3.5);
    EXPECT_LE(std::abs(line.minX - middle), 1);
    EXPECT_LE(std::abs(line.maxX - middle), 1);
    // Y still has its full range here, so the line must be tall and not a dot.
    EXPECT_GT(line.maxY - line.minY, 50);
}

TEST_F(FrChartTest, PolarDiagramWithoutPositiveRadiusShowsOnlyItsGrid) {
    const std::uint8_t radiation = 200;
    // Angles with zero radii: the largest radius is 0 and cannot serve as a divisor for the scale.
    Show(radiation, Points({{-90, 0}, {0, 0}, {90, 0}}));
    const QImage grid = frame.PolarImage();
    ASSERT_FALSE(grid.isNull());
    EXPECT_EQ(FindLine(grid).count, 0);
    int black = 0;
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x)
            black += grid.pixel(x, y) == qRgb(0, 0, 0);
    // Counting black pixels proves that the grid was drawn, so the missing line is not due to an
    // empty image.
    EXPECT_GT(black, 200);

    Show(radiation, Points({{-90, -1}, {0, -2}}));
    EXPECT_EQ(FindLine(frame.PolarImage()).count, 0);

    // The counterpart with positive radii shows that FindLine does see a polar line when there is
    // one.
    Show(radiation, Points({{-90, 1}, {0, 2}, {90, 1}}));
    EXPECT_GT(FindLine(frame.PolarImage()).count, 50);
}

TEST_F(FrChartTest, CrowdedAxesKeepTheirFirstAndLastLabels) {
    // A hundred parts per axis is far more than a frame of 520 by 380 has room to label. The
    // setting itself is kept at 100, and only the drawing leaves labels out.
    frame.SetChartAxisParts(100, 100);
    std::uint16_t x = 0, y = 0;
    frame.GetChartAxisParts(x, y);
    EXPECT_EQ(x, 100);
    Show(0, Points({{0, 0}, {1000, 1000}}));
    const QImage &image = frame.ChartImage();
    const QRect plot = frame.PlotFrame();
    // A written label has a tick out of the frame: left of it for Y, below for X.
    std::vector<int> yTicks, xTicks;
    // Samples one column 6 pixels left of the plot frame, where only ticks with a label reach.
    // Rows run downwards, so the first hit belongs to the top label and the last to the bottom
    // one.
    for (int row = 0; row < image.height(); ++row)
        if (image.pixel(plot.left() - 6, row) == qRgb(0, 0, 0))
            yTicks.push_back(row);
    // The same below the frame, from the left label to the right one.
    for (int column = 0; column < image.width(); ++column)
        if (image.pixel(column, plot.bottom() + 6) == qRgb(0, 0, 0))
            xTicks.push_back(column);
    ASSERT_GE(yTicks.size(), 2u);
    EXPECT_LT(yTicks.size(), 50u);
    EXPECT_LE(std::abs(yTicks.front() - plot.top()), 1);
    EXPECT_LE(std::abs(yTicks.back() - frame.DataArea().bottom()), 1);
    ASSERT_GE(xTicks.size(), 2u);
    EXPECT_LT(xTicks.size(), 50u);
    EXPECT_LE(std::abs(xTicks.front() - frame.DataArea().left()), 1);
    EXPECT_LE(std::abs(xTicks.back() - frame.DataArea().right()), 1);
}

TEST_F(FrChartTest, CountEditorRefusesOutOfRangeAndMergesQuickClicks) {
    std::vector<int> asked;
    // Records each count the frame passes on, so both the values and the number of calls can be
    // checked.
    frame.onNewCount = [&](std::uint16_t n) { asked.push_back(n); };
    Show(TFrameChart::FlagNPoints, Points({{0, 0}, {1, 1}}));
    auto *edit = frame.findChild<QLineEdit *>("EditNPoints");
    auto *apply = frame.findChild<QToolButton *>("SpeedButtonApplyNPoints");
    ASSERT_TRUE(edit && apply);
    // The editor takes over the number of points shown, and there is nothing to apply until the
    // text is changed.
    EXPECT_EQ(edit->text(), "2");
    EXPECT_FALSE(apply->isEnabled());

    const struct {
        const char *text, *message;
    } refused[] = {{"1", "Number of points must be between 2 and 1000."},
                   {"1001", "Number of points must be between 2 and 1000."},
                   {"ten", "Invalid number of points."}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.text);
        dialogs.shown.clear();
        edit->clear();
        QTest::keyClicks(edit, c.text);
        ASSERT_TRUE(apply->isEnabled());
        QTest::mouseClick(apply, Qt::LeftButton);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, c.message);
        EXPECT_EQ(dialogs.shown[0].caption, "Chart");
    }
    // None of the refused texts may reach the callback.
    EXPECT_TRUE(asked.empty());
    // The apply button passes the count on at once, without waiting for timer ticks.
    edit->setText("50");
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(asked, std::vector<int>{50});

    // +10, +10, -1 in quick succession: one callback with 69, on the fourth tick after the last.
    asked.clear();
    // The count goes 50, 60, 70, 69. Each click restarts the countdown, so the tick in this loop
    // is always the first. Without the restart the fourth tick overall would call back too early,
    // in the next loop.
    for (const char *name : {"SpeedButtonPlus10", "SpeedButtonPlus10", "SpeedButtonMinus1"}) {
        QTest::mouseClick(frame.findChild<QToolButton *>(name), Qt::LeftButton);
        frame.TimerApplyNPointsTimer();
        EXPECT_FALSE(frame.CanCloseChart());
    }
    EXPECT_EQ(edit->text(), "69");
    for (int tick = 2; tick <= 3; ++tick)
        frame.TimerApplyNPointsTimer();
    EXPECT_TRUE(asked.empty());
    frame.TimerApplyNPointsTimer();
    EXPECT_EQ(asked, std::vector<int>{69});
    // While a count is waiting the chart refuses to close, so the change is not lost; after the
    // callback it may close again.
    EXPECT_TRUE(frame.CanCloseChart());

    // The count stays within 2 .. 1000.
    edit->setText("995");
    // 995 + 10 would be 1005, so the step stops at the upper limit instead of being refused like a
    // typed number.
    frame.PlusMinusPoints(10);
    EXPECT_EQ(edit->text(), "1000");
}

}  // namespace
}  // namespace viewer
