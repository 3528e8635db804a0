/*
 * Checks plane-geometry helpers against values worked out by hand: the points of a pixel line, an
 * arc tangent with a guard near zero, the point-in-triangle test and interpolation between corner
 * values. A byte swap with a size limit is tested here too.
 */
#include "viewer/model/TrigUtils.h"

#include "viewer/model/DebugProc.h"
#include "viewer/model/ExchUtl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace viewer {
namespace {

TEST(TrigUtils, LinePointsIncludeBothEndsAndStopAt5000) {
    // The longer direction sets the count: 3 steps in x and 1 in y give 3 + 1 = 4 points.
    std::vector<TIntPoint> points = LinePoints(0, 0, 3, -1);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points.front().x, 0);
    EXPECT_EQ(points.back().x, 3);
    EXPECT_EQ(points.back().y, -1);

    // The full line would have 10001 points. Entries 0 to 4998 advance by one pixel, and the last
    // of the 5000 is the end point itself, so x jumps from 4998 to 10000.
    points = LinePoints(0, 0, 10000, 0);
    ASSERT_EQ(points.size(), 5000u);
    EXPECT_EQ(points[4998].x, 4998);
    EXPECT_EQ(points[4999].x, 10000);
    EXPECT_EQ(LinePoints(7, 7, 7, 7).size(), 1u);
}

TEST(TrigUtils, SafeArcTan2) {
    // An x of 1e-12 counts as zero; a plain atan2 would miss -pi/2 by about 5e-13 and fail the
    // exact comparison.
    EXPECT_EQ(SafeArcTan2(-2, 1e-12), -std::numbers::pi / 2);
    EXPECT_EQ(SafeArcTan2(2, 0), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(SafeArcTan2(1, 1), std::numbers::pi / 4);
}

TEST(TrigUtils, PointInTriangle) {
    // With edge set, the sides belong to the triangle and a small tolerance applies: 0.0001
    // outside passes, 0.02 outside does not.
    const double x[3] = {0, 10, 0}, y[3] = {0, 0, 10};
    const struct {
        bool edge;
        double px, py;
        bool in;
    } cases[] = {
        {false, 2, 2, true},     {false, 8, 8, false},   {true, 5, 5, true},
        {true, 5, 0, true},      {true, 0, 3, true},     {true, 5, -0.02, false},
        {true, -0.0001, 5, true}, {false, -1, -1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PointInTriangle(c.edge, x, y, c.px, c.py), c.in) << c.px << "," << c.py;
    EXPECT_DOUBLE_EQ(CentroidDistance2(x, y, 0, 0), 2 * (10.0 / 3) * (10.0 / 3));
}

TEST(TrigUtils, InterpolationUsesThePlaneOrTheNearestCorners) {
    TTriangle plane;
    const double xs[3] = {0, 1, 0}, ys[3] = {0, 0, 1}, vs[3] = {1, 3, 5};
    for (int i = 0; i < 3; ++i) {
        plane.x[i] = xs[i];
        plane.y[i] = ys[i];
        plane.value[i] = vs[i];
    }
    // The plane through the corners is 1 + 2x + 4y, which gives 4 at (0.5, 0.5).
    EXPECT_DOUBLE_EQ(InterpolateInTriangle(plane, 0.5, 0.5), 1 + 2 * 0.5 + 4 * 0.5);

    TTriangle flat;  // collinear corners
    const double fx[3] = {0, 1, 2}, fv[3] = {10, 20, 40};
    for (int i = 0; i < 3; ++i) {
        flat.x[i] = fx[i];
        flat.value[i] = fv[i];
    }
    // No plane fits collinear corners, so the two nearest ones are used: 10 + 0.25 * (20 - 10) =
    // 12.5.
    EXPECT_DOUBLE_EQ(InterpolateInTriangle(flat, 0.25, 0), 12.5);
    EXPECT_FALSE(flat.planeValid);
    EXPECT_DOUBLE_EQ(TriangleInterpolate(flat, 0, 0), 10);
}

TEST(ExchUtl, SwapBytesUpTo100) {
    double a[2] = {1, 2}, b[2] = {3, 4};
    SwapBytes(a, b, sizeof a);
    EXPECT_EQ(a[1], 4);
    EXPECT_EQ(b[0], 1);
    char big1[101], big2[101];
    EXPECT_THROW(SwapBytes(big1, big2, 101), FatalErrorException);
}

}  // namespace
}  // namespace viewer
