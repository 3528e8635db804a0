/*
 * Checks the small helpers of the solver: number and file name texts, the random sequence,
 * geometry and heat formulas, and the progress value. The random numbers, the lens table and the
 * progress are state that outlives a call, so the order of calls matters in those tests.
 */
#include "solver/model/SolverUtils.h"

#include "solver/model/GridModel.h"
#include "solver/model/SolverChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(SolverUtils, NumberAndNameTexts) {
    EXPECT_EQ(FormatNumber(0), u"0");
    EXPECT_EQ(FormatNumber(0.0012), u"0.0012");
    // The plain form ends just above 0.001 and just below 10000; both limits already use the
    // exponent form, while 0 stays "0".
    EXPECT_EQ(FormatNumber(0.001), u"1.000e-03");
    EXPECT_EQ(FormatNumber(10000), u"1.000e+04");
    EXPECT_EQ(FormatNumber(1e-5), u"1.000e-05");
    EXPECT_EQ(FormatNumber(-2.5), u"-2.5");

    std::u16string name = u"/data/lamp.v2/project";
    ReplaceExtension(name, u"kvr");
    EXPECT_EQ(name, u"/data/lamp.v2/project.kvr");  // a folder's dot is no extension
    name = u"/data/lamp.v2/project.txt";
    ReplaceExtension(name, u"kvr");
    EXPECT_EQ(name, u"/data/lamp.v2/project.kvr");
    name = u"lamp";
    ReplaceExtension(name, u".kvr");
    EXPECT_EQ(name, u"lamp.kvr");

    std::u16string line = u"text\n";
    StripNewline(line);
    EXPECT_EQ(line, u"text");
    StripNewline(line);
    EXPECT_EQ(line, u"text");

    std::string narrow;
    EXPECT_TRUE(NarrowText(u"abc", narrow));
    EXPECT_FALSE(NarrowText(u"a\u00e9b", narrow));
    // The result is filled even on failure, with "?" for the character that does not fit.
    EXPECT_EQ(narrow, "a?b");
}

TEST(SolverUtils, RandomSequenceFromTheProcessSeed) {
    // The first draw of the process (nothing else in this test program draws).
    EXPECT_DOUBLE_EQ(RandomUniform(), 28.0 * 16807 / 2147483647);
    const double second = RandomUniform();
    // The sequence multiplies by 16807 modulo 2^31 - 1. The product 7,909,306,972 needs 64 bits
    // and leaves 1,466,856,031.
    EXPECT_DOUBLE_EQ(second, static_cast<double>((28LL * 16807 * 16807) % 2147483647) / 2147483647);
}

TEST(SolverUtils, GeometryHelpers) {
    TPoint d;
    DirectionFromAngles(d, 0.3, 1, 0.2);
    EXPECT_NEAR(d.x, 0, 1e-15);
    EXPECT_EQ(d.z, -1);
    // Only the last argument differs from the call above: 0.2 gave z = -1 and 0.5 gives z = 1.
    DirectionFromAngles(d, 0.3, 1, 0.5);
    EXPECT_EQ(d.z, 1);

    // The table holds the distance from the centre to the side of a regular polygon with corners
    // at distance 1. For a square that is 1 at the corners and cos(pi/4) = 0.707 halfway. Each
    // build replaces the table before.
    BuildLensTable(4);
    EXPECT_NEAR(LensTableValue(0), 1, 1e-12);
    EXPECT_NEAR(LensTableValue(std::numbers::pi / 2), 1, 1e-12);
    EXPECT_NEAR(LensTableValue(std::numbers::pi / 4), std::sqrt(0.5), 1e-4);
    // One or two corners enclose no area, and the table reads 0.
    for (int n : {1, 2}) {
        BuildLensTable(n);
        EXPECT_EQ(LensTableValue(1.0), 0);
    }
    BuildLensTable(3);
    EXPECT_NEAR(LensTableValue(std::numbers::pi / 3), 0.5, 1e-4);  // cos(pi/3) mid-side

    // With both loss coefficients 0 the surface takes the inner temperature of 350.
    EXPECT_DOUBLE_EQ(SurfaceTemperature(300, 0, 0, 350, 2), 350);
    const double t = SurfaceTemperature(300, 10, 0.8, 400, 5);
    const double sigma = 5.6693e-8;
    // Puts the result back into the heat balance: radiation plus convection to the outside at 300
    // equals the heat arriving from 400.
    EXPECT_NEAR(0.8 * sigma * (std::pow(t, 4) - std::pow(300.0, 4)) + 10 * (t - 300), 5 * (400 - t), 1e-6);

    // Interval i runs from v[i-1] to v[i]. An inner grid point belongs to the upper interval, the
    // last point to the last one, and values outside give -1.
    const double v[] = {0, 1, 2};
    EXPECT_EQ(FindGridInterval(v, 0.5, 2), 1);
    EXPECT_EQ(FindGridInterval(v, 1, 2), 2);
    EXPECT_EQ(FindGridInterval(v, 2, 2), 2);
    EXPECT_EQ(FindGridInterval(v, 2.5, 2), -1);
    EXPECT_EQ(FindGridInterval(v, -0.1, 2), -1);
    EXPECT_EQ(FindGridInterval(v, 0.5, 0), -1);
}

TEST(SolverChannel, ProgressIsSixtyFourBit) {
    SetProgress(30'000'000'000LL, 60'000'000'000LL);
    EXPECT_EQ(ProgressPercent(), 50);
    SetProgress(25'000'000, 100'000'000);  // x 100 passes 2^31
    EXPECT_EQ(ProgressPercent(), 25);
    // A total of 0 must give 0 percent and not divide by it.
    SetProgress(5, 0);
    EXPECT_EQ(ProgressPercent(), 0);
}

}  // namespace
