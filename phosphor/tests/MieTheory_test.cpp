#include "phosphor/model/MieTheory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// Sets the inputs so that the sphere has size parameter x and relative index
// m = re - i·im in a matrix of index 1 (the wavelength 2000π nm makes x = r in µm).
void SetSphere(TMieTheory &mie, double re, double im, double x) {
    mie.matrixIndex = 1;
    mie.wavelengthNm = 2000 * Pi;
    mie.radiusUm = x;
    mie.particleIndex = re;
    mie.absorptionPerCm = im * 4 * Pi / (mie.wavelengthNm * 1e-7);
}

// ∫ P(θ) sin θ dθ over [0, π] by Simpson's rule on the 181 pattern points.
double PatternIntegral(const Tarray_one &pattern) {
    const int n = pattern.N;
    const double h = Pi / n;
    double sum = 0;
    for (int j = 0; j <= n; ++j) {
        const double w = (j == 0 || j == n) ? 1 : (j % 2 ? 4 : 2);
        sum += w * pattern.values[j] * std::sin(j * h);
    }
    return sum * h / 3;
}

TEST(MieTheory, PublishedReferenceValues) {
    // Wiscombe, NCAR/TN-140+STR (1979, rev. 1996), MIEV0 test cases; Bohren and
    // Huffman (1983), appendix A (BHMIE). NaN marks a value not checked.
    const double none = std::nan("");
    struct Case {
        const char *name;
        double re, im, x;
        double qext, qsca, gqsca;
    };
    const Case cases[] = {
        {"m=0.75, x=10", 0.75, 0, 10, 2.232265, 2.232265, 2.001164},
        {"m=1.33-1e-5i, x=100", 1.33, 1e-5, 100, 2.101321, 2.096594, 1.821854},
        {"m=1.33-1e-5i, x=10000", 1.33, 1e-5, 10000, 2.004089, 1.723857, none},
        {"m=1.5-1i, x=1", 1.5, 1, 1, 2.336321, 0.6634538, none},
        {"m=10-10i, x=100", 10, 10, 100, 2.071124, none, none},
        {"m=1.5-1i, x=100", 1.5, 1, 100, 2.097502, 1.283697, none},
        {"m=1.5-1i, x=10000", 1.5, 1, 10000, 2.004368, 1.236574, none},
        {"m=0.75, x=1000", 0.75, 0, 1000, 1.997908, 1.997908, none},
    };
    TMieTheory mie;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetSphere(mie, c.re, c.im, c.x);
        ASSERT_EQ(mie.Compute(false), TMieTheory::Status::Ok);
        EXPECT_NEAR(mie.x, c.x, 1e-12 * c.x);
        EXPECT_NEAR(mie.Qext, c.qext, 1e-6 * c.qext);
        if (!std::isnan(c.qsca)) {
            EXPECT_NEAR(mie.Qsca, c.qsca, 1e-6 * c.qsca);
        }
        if (!std::isnan(c.gqsca)) {
            EXPECT_NEAR(mie.g * mie.Qsca, c.gqsca, 1e-6 * c.gqsca);
        }
        const double area = Pi * c.x * c.x;
        EXPECT_NEAR(mie.Cext, area * mie.Qext, 1e-12 * mie.Cext);
        EXPECT_NEAR(mie.Cabs, area * (mie.Qext - mie.Qsca), 1e-9 * mie.Cext);
    }
}

TEST(MieTheory, BohrenHuffmanExampleWithBackscatter) {
    // Bohren and Huffman (1983), appendix A, the example run of BHMIE: a sphere of
    // radius 0.525 µm and index 1.55 in air at 632.8 nm gives Qsca = Qext =
    // 3.10543, Qback = 2.92534 and g = 0.63314 (five printed digits).
    TMieTheory mie;
    mie.wavelengthNm = 632.8;
    mie.radiusUm = 0.525;
    mie.particleIndex = 1.55;
    mie.absorptionPerCm = 0;
    mie.matrixIndex = 1;
    ASSERT_EQ(mie.Compute(true), TMieTheory::Status::Ok);
    EXPECT_NEAR(mie.x, 5.21282, 1e-5);
    EXPECT_NEAR(mie.Qsca, 3.10543, 1e-5);
    EXPECT_NEAR(mie.Qext, 3.10543, 1e-5);
    EXPECT_NEAR(mie.g, 0.63314, 1e-5);
    // Qback = 4|S1(180°)|²/x², and the pattern there is 2|S1|²/(x²·Qsca).
    EXPECT_NEAR(2 * mie.pattern.values[180] * mie.Qsca, 2.92534, 1e-5);
}

TEST(MieTheory, DefaultsAndSeriesLength) {
    TMieTheory mie;
    ASSERT_EQ(mie.Compute(false), TMieTheory::Status::Ok);
    EXPECT_NEAR(mie.x, 2 * Pi * 1000 / 460, 1e-12);
    EXPECT_EQ(TMieTheory::SeriesLength(mie.x), 33);
    EXPECT_GT(mie.Cabs, 0);
    EXPECT_GT(mie.g, 0);
    EXPECT_LT(mie.g, 1);
}

TEST(MieTheory, NonAbsorbingSphereHasNoAbsorption) {
    TMieTheory mie;
    for (double x : {0.5, 5.0, 50.0, 500.0}) {
        SetSphere(mie, 1.8, 0, x);
        ASSERT_EQ(mie.Compute(false), TMieTheory::Status::Ok);
        EXPECT_NEAR(mie.Qext, mie.Qsca, 1e-10 * mie.Qext);
        EXPECT_NEAR(mie.Cabs, 0, 1e-9 * mie.Cext);
    }
}

TEST(MieTheory, PatternIntegratesToOneAndPeaksForward) {
    TMieTheory mie;
    struct Case {
        double re, im, x;
    };
    const Case cases[] = {{1.33, 0, 0.1}, {1.5, 0.01, 3}, {1.2, 0, 30}, {1.8, 0.001, 120}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        SetSphere(mie, c.re, c.im, c.x);
        ASSERT_EQ(mie.Compute(true), TMieTheory::Status::Ok);
        ASSERT_EQ(mie.pattern.N, 180);
        // Simpson's rule on a 1-degree grid resolves the forward peak of x <= 30
        // well; the sharp peak of x = 120 leaves a few per cent.
        EXPECT_NEAR(PatternIntegral(mie.pattern), 1, c.x > 50 ? 0.05 : 1e-3);
    }
    // A large sphere scatters strongly forward.
    SetSphere(mie, 1.2, 0, 30);
    ASSERT_EQ(mie.Compute(true), TMieTheory::Status::Ok);
    EXPECT_GT(mie.pattern.values[0], 1000 * mie.pattern.values[180]);
    // The pattern's mean cosine agrees with g.
    SetSphere(mie, 1.5, 0.01, 3);
    ASSERT_EQ(mie.Compute(true), TMieTheory::Status::Ok);
    double meanCos = 0;
    const double h = Pi / 180;
    for (int j = 0; j <= 180; ++j) {
        const double w = (j == 0 || j == 180) ? 1 : (j % 2 ? 4 : 2);
        meanCos += w * mie.pattern.values[j] * std::sin(j * h) * std::cos(j * h);
    }
    EXPECT_NEAR(meanCos * h / 3, mie.g, 1e-4);
}

TEST(MieTheory, RayleighAgreesAtSmallSize) {
    // For x = 0.01 the Rayleigh efficiencies are the first terms of the Mie series.
    const std::complex<double> m(1.5, -0.01);
    const double x = 0.01;
    TMieTheory mie;
    SetSphere(mie, m.real(), -m.imag(), x);
    ASSERT_EQ(mie.Compute(true), TMieTheory::Status::Ok);
    const RayleighEfficiencies r = RayleighSmallSphere(m, x);
    EXPECT_NEAR(r.Qsca, mie.Qsca, 2e-4 * mie.Qsca);
    EXPECT_NEAR(r.Qabs, mie.Qext - mie.Qsca, 2e-4 * (mie.Qext - mie.Qsca));
    EXPECT_NEAR(mie.g, 0, 1e-4);
    // The Rayleigh pattern 0.375·(1 + cos²θ).
    for (int j = 0; j <= 180; j += 30)
        EXPECT_NEAR(mie.pattern.values[j], 0.375 * (1 + std::pow(std::cos(j * Pi / 180), 2)), 1e-4);
}

TEST(MieTheory, VanishingAndRefusedSpheres) {
    TMieTheory mie;
    // No index contrast, no absorption: nothing scatters; g is 0 and the pattern
    // isotropic (not 0/0).
    SetSphere(mie, 1, 0, 5);
    ASSERT_EQ(mie.Compute(true), TMieTheory::Status::Ok);
    EXPECT_EQ(mie.Qsca, 0);
    EXPECT_EQ(mie.g, 0);
    for (double v : mie.pattern.values)
        EXPECT_EQ(v, 0.5);
    SetSphere(mie, 1.5, 0, 0);
    ASSERT_EQ(mie.Compute(true), TMieTheory::Status::Ok);
    EXPECT_EQ(mie.Csca, 0);
    EXPECT_EQ(mie.g, 0);

    // A sphere beyond the longest series keeps the previous results.
    SetSphere(mie, 1.5, 0, 2);
    ASSERT_EQ(mie.Compute(false), TMieTheory::Status::Ok);
    const double qsca = mie.Qsca;
    SetSphere(mie, 1.5, 0, 1e7);
    EXPECT_EQ(mie.Compute(false), TMieTheory::Status::TooManyTerms);
    EXPECT_EQ(mie.Qsca, qsca);
    mie.wavelengthNm = 0;
    EXPECT_EQ(mie.Compute(false), TMieTheory::Status::NotFinite);
    EXPECT_EQ(mie.Qsca, qsca);
}

}  // namespace
