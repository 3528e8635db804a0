/*
 * Linear turns a number of intervals or an interval length into cut parameters from 0 to 1, and
 * these tests fix the rounding of the count, the exact floating-point sums and the conditions that
 * refuse empty distributions. The defaults of GParam and the decimal rounding of points by
 * round_point are fixed too.
 */
#include "mesher/linear.h"

#include "mesher/errors.h"
#include "mesher/gparam.h"

#include <gtest/gtest.h>

namespace {

using namespace trimora;

TEST(Linear, CutPointParameters) {
    struct Case {
        const char *name;
        Linear distribution;
        double length;
        int smallest;
        std::vector<double> expected;
    };
    // With length 1 and interval 0.3 the count is 3.83 cut to 3, so the intervals come out as 1/3,
    // longer than asked for.
    const Case cases[] = {
        {"four intervals", Linear::by_number(4), 7.5, 1, {0, 0.25, 0.5, 0.75, 1}},
        {"an arc never has fewer than two", Linear::by_number(1), 3, 2, {0, 0.5, 1}},
        {"by length: 1 / 0.3 + 0.5 truncated", Linear::by_length(0.3), 1.0, 1, {0, 1.0 / 3, 2.0 / 3, 1}},
        {"one interval", Linear::by_number(1), 1, 1, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> t = c.distribution.parameters(c.length, c.smallest);
        ASSERT_EQ(t.size(), c.expected.size());
        for (std::size_t i = 0; i < t.size(); ++i)
            EXPECT_NEAR(t[i], c.expected[i], 1e-15);
    }
    // Inner parameters are sums of 1/n, as the cut points of stored meshes are.
    std::vector<double> t = Linear::by_number(10).parameters(1, 1);
    double sum = 0;
    for (int i = 1; i < 10; ++i) {
        sum += 0.1;
        // Compared exactly: three additions of 0.1 give 0.30000000000000004, which 3.0 / 10 would
        // not.
        EXPECT_EQ(t[std::size_t(i)], sum);
    }
}

TEST(Linear, RefusesEmptyDistributions) {
    struct Case {
        const char *name;
        std::function<void()> make;
        const char *condition;
    };
    // NaN compares false with every number, so a condition written as length > 0.0 refuses it
    // together with 0.
    const Case cases[] = {{"count 0", [] { Linear::by_number(0); }, "interval_number > 0"},
                          {"negative count", [] { Linear::by_number(-3); }, "interval_number > 0"},
                          {"length 0", [] { Linear::by_length(0.0); }, "interval_length > 0.0"},
                          {"length NaN", [] { Linear::by_length(std::nan("")); }, "interval_length > 0.0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.make();
            ADD_FAILURE();
        } catch (const internal_error &e) {
            EXPECT_STREQ(e.what(), "assertion failed");
            EXPECT_EQ(e.condition(), c.condition);
            EXPECT_EQ(e.position().rfind("file: linear.cpp, line: ", 0), 0u);
        }
    }
    // The length itself is accepted; only parameters, which knows that 1 / 1e-9 means 1e9
    // intervals, throws.
    EXPECT_THROW(Linear::by_length(1e-9).parameters(1, 1), input_error);
}

TEST(GParam, DefaultsAndRounding) {
    GParam p(2);
    EXPECT_EQ(p.eps.val, 1e-12);
    EXPECT_EQ(p.eps.digits, 11);
    EXPECT_EQ(p.contour_eps.val, 1e-7);
    EXPECT_EQ(p.contour_eps.digits, 6);
    EXPECT_EQ(p.flat_eps, 1e-12);
    EXPECT_EQ(p.turn_cos, 0.7071067811865476);
    EXPECT_FALSE(p.grow_sizes);
    EXPECT_EQ(p.front_growth, 1.25);
    EXPECT_EQ(p.front, 1);

    Vec3 r = round_point(Vec3(1.23456749, -2.0000005, 0.1234565), Tolerance{0, 6});
    EXPECT_DOUBLE_EQ(r.x, 1.234567);
    EXPECT_DOUBLE_EQ(r.y, -2.0);  // floor(-2000000.5 + 0.5)
    EXPECT_DOUBLE_EQ(r.z, 0.123457);
    // Halves go up, not away from zero: floor(2.5 + 0.5) is 3 and floor(-2.5 + 0.5) is -2.
    EXPECT_EQ(round_point(Vec3(2.5, -2.5), Tolerance{0, 0}), Vec3(3, -2));
}

}  // namespace
