// Colorimetry against published references: CIE 015:2004 (colour-matching
// functions, illuminant A, the F-series illuminants and their correlated
// colour temperatures, Table T.8), CIE 13.3-1995 (colour rendering).

#include "solver/photometry/Colorimetry.h"

#include "solver/photometry/AngularBin.h"
#include "solver/photometry/CieTables.h"
#include "solver/photometry/tests/FluorescentIlluminants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A bin of 1-nm samples holding spectrum(k + 0.5) for k = first..last.
TAngularBin SampledBin(int first, int last, const std::function<double(double)> &spectrum) {
    TAngularBin bin;
    for (int k = first; k <= last; ++k)
        bin.AddSample(k, spectrum(k + 0.5));
    return bin;
}

// CIE illuminant A: Planck's law with c2 = 1.435e-2 m K at 2848 K, relative to
// 560 nm (CIE 015:2004, eq. 3.1).
double IlluminantA(double nm) {
    const double c = 1.435e7 / 2848;
    return 100 * std::pow(560 / nm, 5) * std::expm1(c / 560) / std::expm1(c / nm);
}

}  // namespace

TEST(Colorimetry, ColourMatchingTable) {
    EXPECT_EQ(CieYBar[555 - CieFirstNm], 1.0);
    EXPECT_DOUBLE_EQ(CieXBar[0], 0.0001299);
    EXPECT_DOUBLE_EQ(CieZBar[CieCount - 1], 0.0);
    double sx = 0, sy = 0, sz = 0;
    for (int j = 0; j < CieCount; ++j) {
        sx += CieXBar[j];
        sy += CieYBar[j];
        sz += CieZBar[j];
    }
    // Sums of the 1-nm table (CIE 015:2004): the equal-energy white point.
    EXPECT_NEAR(sx, 106.8655, 1e-3);
    EXPECT_NEAR(sy, 106.8570, 1e-3);
    EXPECT_NEAR(sz, 106.8923, 1e-3);
}

TEST(Colorimetry, PlanckianLocusTable) {
    struct Row {
        double t, u, v;
        bool positiveSlope;
    };
    // Rows of the locus as published; the slopes are tested for their sign
    // (they change sign where the locus turns, between 1600 K and 1700 K).
    const Row rows[] = {{1000, 0.4481, 0.35461, true},    {1500, 0.35791, 0.36032, true},
                        {1600, 0.34503, 0.36053, true},   {1700, 0.33352, 0.36048, false},
                        {1800, 0.32313, 0.36019, false},  {4000, 0.22513, 0.33441, false},
                        {6500, 0.2004, 0.31039, false},   {30000, 0.18234, 0.27219, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.t);
        const TPlanckRow *found = nullptr;
        for (const TPlanckRow &r : PlanckLocus)
            if (r.temperatureK == row.t)
                found = &r;
        ASSERT_NE(found, nullptr);
        EXPECT_NEAR(found->u, row.u, 1.5e-4);
        EXPECT_NEAR(found->v, row.v, 1.5e-4);
        EXPECT_EQ(found->t > 0, row.positiveSlope);
    }
    for (int i = 1; i < PlanckRows; ++i)
        EXPECT_LT(PlanckLocus[i - 1].temperatureK, PlanckLocus[i].temperatureK);
    EXPECT_EQ(PlanckLocus[0].temperatureK, 1000);
    EXPECT_EQ(PlanckLocus[PlanckRows - 1].temperatureK, 30000);
}

TEST(Colorimetry, CorrelatedColourTemperatureOfChromaticities) {
    struct Case {
        const char *name;
        double x, y, cct, tolerance;
    };
    const Case cases[] = {
        {"D65 white point", 0.3127, 0.3290, 6505, 3},
        {"illuminant A, rounded", 0.4476, 0.4074, 2856, 3},
        {"illuminant A (CIE 015:2004)", 0.44757, 0.40745, 2856, 2},
        {"no light", 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(CorrelatedColourTemperature(c.x, c.y), c.cct, c.tolerance);
    }
}

TEST(Colorimetry, BlackBodiesRenderPerfectly) {
    for (double t : {2700.0, 4000.0, 6500.0}) {
        SCOPED_TRACE(t);
        TAngularBin bin = SampledBin(300, 899, [t](double nm) { return PlanckRadiance(nm, t); });
        ComputeCri(bin, true);
        EXPECT_NEAR(bin.temperature, t, 2);
        EXPECT_GT(bin.cri, 99.9);
    }
}

// The first pair of locus rows counts: black bodies between 1000 K and 1200 K
// get their temperature (and a rendering index), not 0.
TEST(Colorimetry, LowestRowPairIsSearched) {
    TAngularBin bin = SampledBin(300, 899, [](double nm) { return PlanckRadiance(nm, 1100); });
    ComputeCri(bin, true);
    EXPECT_NEAR(bin.temperature, 1100, 10);
    EXPECT_GT(bin.cri, 90);

    TAngularBin cold = SampledBin(300, 899, [](double nm) { return PlanckRadiance(nm, 900); });
    ComputeCri(cold, true);
    EXPECT_EQ(cold.temperature, 0);
    EXPECT_EQ(cold.cri, 0);
}

TEST(Colorimetry, EqualEnergyAndSingleLine) {
    TAngularBin flat = SampledBin(300, 899, [](double) { return 1.0; });
    ComputeCri(flat, true);
    EXPECT_NEAR(flat.x, 0.3333, 2e-4);
    EXPECT_NEAR(flat.y, 0.3333, 2e-4);
    EXPECT_NEAR(flat.temperature, 5460, 10);
    EXPECT_NEAR(flat.cri, 96, 0.5);

    TAngularBin line;
    line.AddSample(550, 1.0);
    ComputeCri(line, true);
    EXPECT_NEAR(line.temperature, 5900, 50);
    EXPECT_LT(line.cri, 0);
}

TEST(Colorimetry, DarkBins) {
    TAngularBin empty;
    TAngularBin outside;
    outside.AddSample(100, 5.0);    // 100.5 nm
    outside.AddSample(359, 5.0);    // 359.5 nm
    outside.AddSample(830, 5.0);    // 830.5 nm
    for (TAngularBin *bin : {&empty, &outside}) {
        ComputeCri(*bin, true);
        EXPECT_EQ(bin->x, 0);
        EXPECT_EQ(bin->y, 0);
        EXPECT_EQ(bin->temperature, 0);
        EXPECT_EQ(bin->cri, 0);
    }
}

// Illuminant A is rendered as by the black body at its own temperature.
TEST(Colorimetry, IlluminantA) {
    TAngularBin bin = SampledBin(300, 899, IlluminantA);
    ComputeCri(bin, true);
    EXPECT_NEAR(bin.x, 0.44757, 5e-5);
    EXPECT_NEAR(bin.y, 0.40745, 5e-5);
    EXPECT_NEAR(bin.temperature, 2856, 2);
    EXPECT_NEAR(bin.cri, 100, 0.1);
    // Illuminant A is a black body at 2856 K.
    double x = 0, y = 0;
    PlanckChromaticity(2856, x, y);
    EXPECT_NEAR(x, 0.44757, 5e-5);
    EXPECT_NEAR(y, 0.40745, 5e-5);
}

// F1 to F12, resampled linearly to 1 nm: the correlated colour temperatures of
// CIE 015:2004 Table T.8 within 20 K. The rendering indices are near the
// published Ra (CIE 13.3 adapts the test colours by von Kries and uses a
// daylight reference from 5000 K; this index does neither), so within 4.
TEST(Colorimetry, FluorescentIlluminants) {
    const double cct[FluorescentCount] = {6430, 4230, 3450, 2940, 6350, 4150,
                                          6500, 5000, 4150, 5000, 4000, 3000};
    const double ra[FluorescentCount] = {76, 64, 57, 51, 72, 59, 90, 95, 90, 81, 83, 83};
    for (int f = 0; f < FluorescentCount; ++f) {
        SCOPED_TRACE("F" + std::to_string(f + 1));
        TAngularBin bin = SampledBin(380, 779, [f](double nm) {
            const double position = (nm - 380) / 5;
            const int d = static_cast<int>(position);
            const double t = position - d;
            return (1 - t) * FluorescentSpd[f][d] + t * FluorescentSpd[f][d + 1];
        });
        ComputeCri(bin, true);
        EXPECT_NEAR(bin.temperature, cct[f], 20);
        EXPECT_NEAR(bin.cri, ra[f], 4);
    }
}

TEST(Colorimetry, PhotopicEfficiency) {
    struct Case {
        double nm, v, tolerance;
    };
    // CIE 1988 V_M (CIE 86-1990).
    const Case cases[] = {{555, 1.0, 0},       {555.999, 1.0, 2e-4}, {379.99, 0, 0},   {380, 0.0002, 0},
                          {400, 0.0028, 0},    {450, 0.0468, 0},     {500, 0.323, 0},  {600, 0.631, 0},
                          {700, 0.0041, 2e-6}, {780, 1.5e-5, 1e-8},  {780.5, 0, 0},    {-1, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nm);
        EXPECT_NEAR(PhotopicEfficiency(c.nm), c.v, c.tolerance);
    }
    EXPECT_EQ(PhotopicEfficiency(std::nan("")), 0);
    EXPECT_EQ(PhotonEnergyEv(9.9), 0);
    EXPECT_NEAR(PhotonEnergyEv(620), 1.998387, 1e-6);
}
