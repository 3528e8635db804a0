#include "mesher/predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace trimora;

TEST(predicates, PlainCases) {
    EXPECT_EQ(orient_2d({0, 0}, {1, 0}, {0, 1}), 1);
    EXPECT_EQ(orient_2d({0, 0}, {0, 1}, {1, 0}), -1);
    EXPECT_EQ(orient_2d({0, 0}, {1, 1}, {3, 3}), 0);
    EXPECT_EQ(in_circle({0, 0}, {1, 0}, {0, 1}, {0.5, 0.5}), 1);
    EXPECT_EQ(in_circle({0, 0}, {1, 0}, {0, 1}, {1, 1}), 0);
    EXPECT_EQ(in_circle({0, 0}, {1, 0}, {0, 1}, {2, 2}), -1);
    EXPECT_EQ(in_circle({0, 0}, {0, 1}, {1, 0}, {0.5, 0.5}), -1);  // clockwise
}

// Points near the line y = x, a ulp apart: the naive determinant gives wrong and
// inconsistent signs here (Kettner et al., "Classroom examples of robustness
// problems in geometric computations", 2008); the filtered form must not.
TEST(predicates, NearlyCollinearPointsAgreeWithExactArithmetic) {
    const Vec3 q(12, 12), r(24, 24);
    int disagreements = 0;
    double x0 = 0.5, y0 = 0.5;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) {
            Vec3 p(std::nextafter(x0, 1) + i * std::ldexp(1.0, -53), y0 + j * std::ldexp(1.0, -53));
            int exact = orient_2d_exact(p, q, r);
            EXPECT_EQ(orient_2d(p, q, r), exact);
            EXPECT_EQ(orient_2d(q, r, p), exact);
            EXPECT_EQ(orient_2d(r, q, p), -exact);
            double naive = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
            disagreements += (naive > 0 ? 1 : naive < 0 ? -1 : 0) != exact;
        }
    EXPECT_GT(disagreements, 0) << "the example should defeat plain floating point";
}

TEST(predicates, NearlyCoCircularPointsAgreeWithExactArithmetic) {
    // Points on the unit circle, rounded, and a fourth moved by a few ulps.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> angle(0, 6.283185307179586);
    for (int n = 0; n < 2000; ++n) {
        Vec3 p[4];
        for (Vec3 &v : p) {
            double a = angle(random);
            v = Vec3(1e3 + std::cos(a), -2e3 + std::sin(a));
        }
        p[3].x = std::nextafter(p[3].x, n % 2 ? 1e9 : -1e9);
        int exact = in_circle_exact(p[0], p[1], p[2], p[3]);
        EXPECT_EQ(in_circle(p[0], p[1], p[2], p[3]), exact);
        // The sign follows the orientation of the first three.
        EXPECT_EQ(in_circle(p[0], p[2], p[1], p[3]), -exact);
    }
    // Exactly co-circular: the corners of an axis-parallel rectangle.
    EXPECT_EQ(in_circle({0.1, 0.3}, {7.7, 0.3}, {7.7, 9.9}, {0.1, 9.9}), 0);
}

}  // namespace
