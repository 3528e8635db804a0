/*
 * Checks the arithmetic on one-dimensional tables, the search for the range around a peak and the
 * conversion of an angular pattern into a sampling table. The inputs are small enough to work out
 * by hand. IsOk marks a table as filled, and the sampling step refuses a pattern without it.
 */
#include "solver/model/TableOps.h"

#include "phosphor/services/Tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The size counts intervals, one less than the number of values: {0, 1, 2, 1} gives N = 3.
Tarray_one Table(double min, double max, std::vector<double> values) {
    Tarray_one t;
    t.min = min;
    t.max = max;
    t.SetSize(static_cast<int>(values.size()) - 1);
    t.values = std::move(values);
    t.IsOk = true;
    return t;
}

TEST(TableOps, SpectraAddScaleAndIntegrate) {
    Tarray_one target = Table(0, 1, {1, 1});
    AddTo(Table(400, 700, {}), target);  // nothing to add
    EXPECT_EQ(target.values, (std::vector<double>{1, 1}));
    Tarray_one source = Table(400, 700, {0, 1, 2, 1});
    // The old contents {1, 1} are dropped and range and step come from the source: (700 - 400) / 3
    // = 100.
    AddTo(source, target);  // other size: re-sized to the source's
    EXPECT_EQ(target.N, 3);
    EXPECT_EQ(target.min, 400);
    EXPECT_DOUBLE_EQ(target.step, 100);
    EXPECT_EQ(target.values, (std::vector<double>{0, 1, 2, 1}));
    // Sizes match now, so the values are added entry by entry.
    AddTo(source, target);
    EXPECT_EQ(target.values, (std::vector<double>{0, 2, 4, 2}));
    Scale(target, 0.5);
    EXPECT_EQ(target.values, (std::vector<double>{0, 1, 2, 1}));
    // Trapezoid rule: the means of neighbouring values are 0.5, 1.5 and 1.5, times the step of 100
    // gives 350.
    EXPECT_DOUBLE_EQ(Integral(target), 100 * (0.5 + 1.5 + 1.5));
    EXPECT_EQ(Integral(Tarray_one()), 0);
}

TEST(TableOps, LevelRangeEnclosesThePeak) {
    const Tarray_one t = Table(0, 6, {0, 0, 1, 3, 1, 0, 0});
    int first = -1, last = -1;
    // Entries 2 to 4 lie above the level, and the range takes one more on either side, 1 to 5. The
    // result is last minus first.
    EXPECT_EQ(LevelRange(1e-6, t, first, last), 4);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 5);
    // No entry reaches 10, so first and last stay at the opposite ends and the result is 0 - 6.
    // Callers can tell an empty range by the negative sign.
    EXPECT_EQ(LevelRange(10, t, first, last), -6);
    EXPECT_EQ(first, 6);
    EXPECT_EQ(last, 0);
}

TEST(TableOps, AngleSamplingOfAnIsotropicPattern) {
    Tarray_two pattern;
    pattern.SetSize(90, 1);
    pattern.SetXRange(0, 90);
    pattern.SetPRange(400, 500);
    for (int i = 0; i <= 1; ++i)
        for (int j = 0; j <= 90; ++j)
            pattern.At(i, j) = 1;
    EXPECT_FALSE(BuildAngleSampling(pattern));  // not built yet
    pattern.IsOk = true;
    ASSERT_TRUE(BuildAngleSampling(pattern));
    // The 90 angle steps are replaced by 1000 probability steps, so the column index divided by
    // 1000 is the probability.
    EXPECT_EQ(pattern.Nx, 1000);
    EXPECT_EQ(pattern.Np, 1);
    // Uniform over the hemisphere: the cosine is uniform, 1 - probability.
    EXPECT_NEAR(pattern.At(0, 0), 1, 1e-3);
    // Half of the rays lie within 60 degrees, where the cosine is 0.5.
    EXPECT_NEAR(pattern.At(1, 500), 0.5, 2e-3);
    EXPECT_NEAR(pattern.At(0, 1000), 0, 1e-3);

    Tarray_two empty;
    empty.SetSize(10, 0);
    empty.IsOk = true;  // all zeros: no weight
    EXPECT_FALSE(BuildAngleSampling(empty));
    // A refused pattern keeps its old size.
    EXPECT_EQ(empty.Nx, 10);
}

}  // namespace
