/*
 * Draws small outlines into images and checks single pixels, with DiceScale turning drawing
 * coordinates into the pixels to probe. Outline builds a DwSystem by hand, box included, so no
 * file is read. Curves of kind 1 are set afterwards and need ComputeArc before the drawing, since
 * it fills their param from the points.
 */
#include "circuit/DiceMap.h"

#include <gtest/gtest.h>

namespace {

// Points joined by lines in order, closed when asked.
DwSystem Outline(std::vector<std::pair<double, double>> at, bool closed) {
    DwSystem dw;
    for (auto [x, y] : at)
        dw.points.push_back({dw.NPoints() + 1, dw.NPoints() + 1, x, y});
    const int n = dw.NPoints();
    // Curves refer to points by 1-based number. When closed, i % n + 1 leads the last line back to
    // the start: for n = 4, i = 4 it gives point 1.
    for (int i = 1; i < n + (closed ? 1 : 0); ++i)
        dw.curves.push_back({i, i, 0, u"", {i, i % n + 1}});
    // The box starts inside out so that the first point sets all four bounds.
    dw.xMin = dw.yMin = 1e300;
    dw.xMax = dw.yMax = -1e300;
    for (const DwPoint &p : dw.points) {
        dw.xMin = std::min(dw.xMin, p.x);
        dw.xMax = std::max(dw.xMax, p.x);
        dw.yMin = std::min(dw.yMin, p.y);
        dw.yMax = std::max(dw.yMax, p.y);
    }
    return dw;
}

const QRgb Black = qRgb(0, 0, 0), Grey = QColor(Qt::gray).rgb(), Lime = qRgb(0, 255, 0);

}  // namespace

TEST(DiceMap, ScalesCentresAndDraws) {
    DwSystem dw = Outline({{0, 0}, {1, 0}, {1, 0.5}, {0, 0.5}}, true);
    // The 1 x 0.5 box fills 90 % of the image: 0.9 * 200 / 1 = 180, and 0.9 * 100 / 0.5 is 180
    // too. That leaves 10 pixels at each side and 5 above and below. The y scale is negative
    // because image rows count downward.
    const Tscale s = DiceScale(dw, 200, 100);
    EXPECT_DOUBLE_EQ(s.xScale, 180);
    EXPECT_DOUBLE_EQ(s.yScale, -180);
    EXPECT_EQ(s.X(0), 10);
    EXPECT_EQ(s.X(1), 190);
    EXPECT_EQ(s.Y(0), 95);
    EXPECT_EQ(s.Y(0.5), 5);

    QImage map = DrawDiceMap(dw, 200, 100);
    ASSERT_EQ(map.size(), QSize(200, 100));
    EXPECT_EQ(map.pixel(10, 50), Black) << "left edge";
    EXPECT_EQ(map.pixel(100, 95), Black) << "bottom edge";
    EXPECT_EQ(map.pixel(100, 50), Grey);
    EXPECT_EQ(map.pixel(0, 50), Black) << "frame";

    // Curve 4 is the closing line from (0, 0.5) to (0, 0), the left edge, so only column 10 may
    // turn lime and the right edge at 190 stays black.
    dw.blocks.push_back({1, false, u"", {4}});
    HighlightDie(dw, 1, map);
    EXPECT_EQ(map.pixel(10, 50), Lime);
    EXPECT_EQ(map.pixel(190, 50), Black);
    // There is no second block; the call only has to return.
    HighlightDie(dw, 2, map);
}

TEST(DiceMap, FlatEmptyAndCollinearOutlines) {
    // No height: the scale is min(sx, 1), y upward, centred.
    const DwSystem flat = Outline({{0, 0}, {1, 0}}, false);
    const Tscale s = DiceScale(flat, 200, 100);
    EXPECT_DOUBLE_EQ(s.xScale, 1);
    EXPECT_DOUBLE_EQ(s.yScale, -1);
    EXPECT_EQ(s.Y(0), 50);

    EXPECT_TRUE(DrawDiceMap(flat, 0, 100).isNull());
    // Both points coincide. Even column 0, black as the frame in the first test, is grey here.
    const QImage point = DrawDiceMap(Outline({{2, 2}, {2, 2}}, false), 20, 10);
    ASSERT_FALSE(point.isNull());
    for (int x = 0; x < 20; ++x)
        ASSERT_EQ(point.pixel(x, 5), Grey) << "no extent, nothing drawn";

    // An arc through three points on a line is drawn as its chord.
    DwSystem straight = Outline({{0, 0}, {0.5, 0}, {1, 0}, {0, 1}}, false);
    // Point 4 is not on the arc; it only gives the box a height, without which the scale would be
    // 1 and the chord about a pixel long.
    straight.curves = {{1, 1, 1, u"", {1, 2, 3}}};
    ComputeArc(straight.curves[0], straight.points);
    ASSERT_TRUE(straight.curves[0].param.empty());
    const QImage map = DrawDiceMap(straight, 100, 100);
    const int y = DiceScale(straight, 100, 100).Y(0);
    EXPECT_EQ(map.pixel(50, y), Black);
}

TEST(DiceMap, ArcsRunTheirWay) {
    // The upper half of the unit circle, with the lower points in the box.
    DwSystem dw = Outline({{1, 0}, {0, 1}, {-1, 0}, {0, -1}}, false);
    dw.curves = {{1, 1, 1, u"", {1, 2, 3}}};
    ComputeArc(dw.curves[0], dw.points);
    const QImage map = DrawDiceMap(dw, 200, 200);
    const Tscale s = DiceScale(dw, 200, 200);
    // Looks at the 3 x 3 pixels around the spot, as rounding may shift the line by one. The scale
    // is 90 here, so the probed spots lie 10 pixels or more from the frame, which cannot be taken
    // for the arc.
    auto dark = [&](double x, double y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (map.pixel(s.X(x) + dx, s.Y(y) + dy) == Black)
                    return true;
        return false;
    };
    EXPECT_TRUE(dark(0, 1));
    EXPECT_TRUE(dark(-0.7071, 0.7071));
    EXPECT_FALSE(dark(0, -1));
}
