#include "phosphor/services/Numerics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

TEST(Numerics, ParkMillerMinimalStandard) {
    // Park and Miller (1988): from seed 1 the 10,000th value is 1043618065.
    Trandom fromOne(1);
    for (int i = 0; i < 10000; ++i)
        fromOne.Next();
    EXPECT_EQ(fromOne.Seed(), 1043618065);

    Trandom fresh;
    const double first = fresh.Next();
    EXPECT_DOUBLE_EQ(first, 28.0 * 16807 / 2147483647);
    const long long second = (28LL * 16807 % 2147483647) * 16807 % 2147483647;
    EXPECT_DOUBLE_EQ(fresh.Next(), static_cast<double>(second) / 2147483647);
}

// The generator's numbers and the directions made from them follow their laws:
// Pearson's chi-square over 100 equal bins (99 degrees of freedom, 148.2 is the
// 0.999 quantile) and Kolmogorov-Smirnov bounds (1.95/sqrt(n) at the 0.001
// level), with the module's own seed so the test is reproducible.
TEST(Numerics, NumbersAndDirectionsFollowTheirLaws) {
    Trandom random;
    const int n = 1'000'000, bins = 100;
    std::vector<int> counts(bins, 0);
    for (int i = 0; i < n; ++i) {
        const double u = random.Next();
        ASSERT_GT(u, 0);
        ASSERT_LT(u, 1);
        ++counts[static_cast<std::size_t>(u * bins)];
    }
    const double expected = static_cast<double>(n) / bins;
    double chi2 = 0;
    for (int c : counts)
        chi2 += (c - expected) * (c - expected) / expected;
    EXPECT_LT(chi2, 148.2);

    // Kolmogorov-Smirnov distance of sorted samples from a cumulative law.
    auto ksDistance = [](std::vector<double> samples, auto law) {
        std::sort(samples.begin(), samples.end());
        const double m = static_cast<double>(samples.size());
        double d = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double f = law(samples[i]);
            d = std::max({d, f - i / m, (i + 1) / m - f});
        }
        return d;
    };
    const int m = 100'000;
    const double bound = 1.95 / std::sqrt(m);
    std::vector<double> isoZ, isoPhi, lambertZ;
    for (int i = 0; i < m; ++i) {
        const Tdirection iso = IsotropicDirection(random.Next(), random.Next());
        isoZ.push_back(iso.z);
        isoPhi.push_back(std::atan2(iso.y, iso.x));
        lambertZ.push_back(LambertianDirection(random.Next(), random.Next(), 1).z);
    }
    // Uniform over the sphere: z uniform on [-1, 1], the azimuth on [-π, π].
    EXPECT_LT(ksDistance(isoZ, [](double z) { return (z + 1) / 2; }), bound);
    EXPECT_LT(ksDistance(isoPhi, [](double phi) { return (phi + std::numbers::pi) / (2 * std::numbers::pi); }), bound);
    // Cosine law about +z: P(cos θ <= c) = c².
    EXPECT_LT(ksDistance(lambertZ, [](double z) { return z * z; }), bound);
}

TEST(Numerics, InterpolationAndIntervals) {
    EXPECT_EQ(InterpolationFraction(5, 1, 1), 0.5);
    EXPECT_EQ(InterpolationFraction(-3, 0, 2), 0);
    EXPECT_EQ(InterpolationFraction(7, 0, 2), 1);
    EXPECT_DOUBLE_EQ(InterpolationFraction(0.5, 0, 2), 0.25);

    const double v[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(FindInterval(0, 4, v, 3.5), 3);
    EXPECT_EQ(FindInterval(0, 4, v, 1.0), 1);
    EXPECT_EQ(FindInterval(0, 4, v, 5.0), 4);
    EXPECT_EQ(FindInterval(0, 4, v, 4.5), 4);
    EXPECT_EQ(FindInterval(0, 4, v, 0.5), -1);
    EXPECT_EQ(FindInterval(0, 4, v, 5.5), -1);
    EXPECT_EQ(FindInterval(3, 2, v, 3.0), -1);
    EXPECT_EQ(FindInterval(0, 0, v, 1.0), -1);
    // Every interval of a long ascending table is found.
    double many[1001];
    for (int i = 0; i <= 1000; ++i)
        many[i] = i * 0.5;
    for (int i = 1; i <= 1000; ++i)
        EXPECT_EQ(FindInterval(0, 1000, many, (i - 0.5) * 0.5), i);
}

TEST(Numerics, SmallHelpers) {
    EXPECT_NEAR(PhotonEnergy(620), 1.998, 5e-4);
    EXPECT_EQ(PhotonEnergy(0), 0);
    EXPECT_EQ(SafeSqrt(-4), 0);
    EXPECT_EQ(SafeSqrt(4), 2);
}

TEST(Numerics, RotateDirectionKeepsUnitLengthAndAngle) {
    Tdirection down{0, 0, -1};
    RotateDirection(down, 1, 0.3);
    EXPECT_NEAR(down.x, 0, 1e-15);
    EXPECT_NEAR(down.y, 0, 1e-15);
    EXPECT_EQ(down.z, -1);

    Trandom random(7);
    for (int i = 0; i < 2000; ++i) {
        Tdirection before = IsotropicDirection(random.Next(), random.Next());
        if (i % 7 == 0)
            before = {0, 0, i % 2 ? 1.0 : -1.0};
        const double c = 2 * random.Next() - 1;
        const double phi = 2 * std::numbers::pi * random.Next();
        Tdirection after = before;
        RotateDirection(after, c, phi);
        const double length = std::sqrt(after.x * after.x + after.y * after.y + after.z * after.z);
        EXPECT_NEAR(length, 1, 1e-12);
        const double cosine = before.x * after.x + before.y * after.y + before.z * after.z;
        EXPECT_NEAR(cosine, c, 1e-12);
    }
}

TEST(Numerics, DirectionSamplers) {
    Tdirection d = IsotropicDirection(0.25, 1);
    EXPECT_NEAR(d.z, 1, 1e-15);
    d = IsotropicDirection(0.25, 0.5);
    EXPECT_NEAR(d.y, 1, 1e-15);
    d = LambertianDirection(0.64, 0, 1);
    EXPECT_NEAR(d.z, 0.8, 1e-15);
    EXPECT_NEAR(d.x, 0.6, 1e-15);
    d = LambertianDirection(0.64, 0, 0.2);
    EXPECT_NEAR(d.z, -0.8, 1e-15);
    // The cosine law: the mean of z over the upper side is 2/3.
    Trandom random;
    double sum = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i)
        sum += LambertianDirection(random.Next(), random.Next(), 1).z;
    EXPECT_NEAR(sum / n, 2.0 / 3.0, 3e-3);
}

}  // namespace
