#include "solver/photometry/Colorimetry.h"

#include "solver/photometry/AngularBin.h"
#include "solver/photometry/CieTables.h"

#include <cmath>

namespace {

struct TXyz {
    double x = 0;
    double y = 0;
    double z = 0;
};

// The colour-matching functions at a wavelength strictly inside (360, 830),
// linear between the 1-nm entries.
TXyz MatchingAt(double wavelengthNm) {
    const int j = static_cast<int>(wavelengthNm);
    const double f = wavelengthNm - j;
    const int i = j - CieFirstNm;
    const std::size_t a = static_cast<std::size_t>(i);
    const std::size_t b = a + 1;
    return {(1 - f) * CieXBar[a] + f * CieXBar[b], (1 - f) * CieYBar[a] + f * CieYBar[b],
            (1 - f) * CieZBar[a] + f * CieZBar[b]};
}

bool InsideWindow(double wavelengthNm) { return wavelengthNm > CieFirstNm && wavelengthNm < CieLastNm; }

// Reflectance of test sample n (0: the perfect white) at a wavelength, linear
// between the 5-nm rows; 0 outside the table.
double Reflectance(int n, double wavelengthNm) {
    if (n == 0)
        return 1.0;
    const double offset = wavelengthNm - CieFirstNm;
    const int d = static_cast<int>(std::floor(offset / 5));
    if (d < 0 || d > TestSampleRows - 2)
        return 0.0;
    const double f = (offset - 5 * d) / 5;
    const std::size_t row = static_cast<std::size_t>(d);
    return (1 - f) * TestSampleReflectance[row][n] + f * TestSampleReflectance[row + 1][n];
}

// One sample colour: tristimulus values, CIE 1960 u, v and CIE 1964 W*, U*, V*.
struct TSampleColour {
    TXyz xyz;
    double u = 0;
    double v = 0;
    double w = 0;
    double uStar = 0;
    double vStar = 0;
};

constexpr int NColours = TestSampleCount + 1;

void UcsOf(TSampleColour &c) {
    const double q = c.xyz.x + 15 * c.xyz.y + 3 * c.xyz.z;
    if (q > 1e-16) {
        c.u = 4 * c.xyz.x / q;
        c.v = 6 * c.xyz.y / q;
    } else {
        c.u = c.v = 0;
    }
}

// W*, U*, V* of samples 1..8 relative to the white (record 0) of the same set
// (CIE 13.3-1995, eq. 5; Wyszecki & Stiles, Color Science, 2nd ed., 3.3.7).
void UniformColours(TSampleColour (&set)[NColours]) {
    for (TSampleColour &c : set)
        UcsOf(c);
    const double uw = set[0].u;
    const double vw = set[0].v;
    for (int n = 1; n < NColours; ++n) {
        TSampleColour &c = set[n];
        c.w = 25 * std::cbrt(c.xyz.y) - 17;
        c.uStar = 13 * c.w * (c.u - uw);
        c.vStar = 13 * c.w * (c.v - vw);
    }
}

// Sums s x rho_n x (x, y, z) over a spectrum and scales each record so that the
// white's Y is 100; a white sum below 1e-16 leaves every record zero.
template <typename ForEachLine>
void ColoursUnder(TSampleColour (&set)[NColours], ForEachLine &&forEachLine) {
    double white = 0;
    forEachLine([&](double wavelengthNm, double power) {
        const TXyz m = MatchingAt(wavelengthNm);
        white += power * m.y;
        for (int n = 0; n < NColours; ++n) {
            const double p = power * Reflectance(n, wavelengthNm);
            set[n].xyz.x += p * m.x;
            set[n].xyz.y += p * m.y;
            set[n].xyz.z += p * m.z;
        }
    });
    if (white < 1e-16) {
        for (TSampleColour &c : set)
            c = TSampleColour();
        return;
    }
    const double scale = 100 / white;
    for (TSampleColour &c : set) {
        c.xyz.x *= scale;
        c.xyz.y *= scale;
        c.xyz.z *= scale;
    }
}

// Visits the bin's samples that fall inside the colour-matching window.
template <typename Fn>
void ForEachLineOf(const TAngularBin &bin, Fn &&fn) {
    bin.ForEachSample([&](int k, double value) {
        const double wavelengthNm = (k + 0.5) * bin.width;
        if (InsideWindow(wavelengthNm))
            fn(wavelengthNm, value);
    });
}

}  // namespace

double PlanckRadiance(double wavelengthNm, double temperatureK) {
    return 3.7415e15 / std::expm1(1.4388e7 / (wavelengthNm * temperatureK)) / std::pow(wavelengthNm, 5);
}

void PlanckChromaticity(double temperatureK, double &x, double &y) {
    double X = 0, Y = 0, Z = 0;
    for (int j = 0; j < CieCount; ++j) {
        const double p = PlanckRadiance(CieFirstNm + j, temperatureK);
        X += p * CieXBar[j];
        Y += p * CieYBar[j];
        Z += p * CieZBar[j];
    }
    x = X / (X + Y + Z);
    y = Y / (X + Y + Z);
}

double CorrelatedColourTemperature(double x, double y) {
    const double c = 12 * y - 2 * x + 3;
    if (!std::isfinite(c) || std::fabs(c) < 1e-300)
        return 0;
    const double u = 4 * x / c;
    const double v = 6 * y / c;
    double d[PlanckRows];
    for (int i = 0; i < PlanckRows; ++i) {
        const TPlanckRow &row = PlanckLocus[i];
        d[i] = ((v - row.v) - row.t * (u - row.u)) / std::sqrt(1 + row.t * row.t);
    }
    int winner = -1;
    for (int i = 1; i < PlanckRows; ++i)
        if (d[i] * d[i - 1] * PlanckLocus[i].t * PlanckLocus[i - 1].t < 0)
            winner = i;
    if (winner < 0)
        return 0;
    const double a = std::fabs(d[winner - 1]);
    const double b = std::fabs(d[winner]);
    const double t0 = PlanckLocus[winner - 1].temperatureK;
    const double t1 = PlanckLocus[winner].temperatureK;
    return t0 + a * (t1 - t0) / (a + b);
}

void ComputeCri(TAngularBin &bin, bool withRendering) {
    TXyz sum;
    ForEachLineOf(bin, [&](double wavelengthNm, double value) {
        const TXyz m = MatchingAt(wavelengthNm);
        sum.x += value * m.x;
        sum.y += value * m.y;
        sum.z += value * m.z;
    });
    const double s = sum.x + sum.y + sum.z;
    if (NoVisibleLight(s)) {
        bin.x = bin.y = 0;
    } else {
        bin.x = sum.x / s;
        bin.y = sum.y / s;
    }
    bin.temperature = CorrelatedColourTemperature(bin.x, bin.y);
    if (!withRendering)
        return;
    bin.cri = 0;
    const double temperatureK = bin.temperature;
    if (temperatureK < 1000)
        return;

    TSampleColour reference[NColours];
    ColoursUnder(reference, [&](auto &&add) {
        for (int nm = 300; nm < 830; ++nm)
            if (InsideWindow(nm))
                add(nm, PlanckRadiance(nm, temperatureK));
    });
    TSampleColour test[NColours];
    ColoursUnder(test, [&](auto &&add) { ForEachLineOf(bin, add); });
    UniformColours(reference);
    UniformColours(test);

    double sumR = 0;
    for (int n = 1; n < NColours; ++n) {
        const double du = reference[n].uStar - test[n].uStar;
        const double dv = reference[n].vStar - test[n].vStar;
        const double dw = reference[n].w - test[n].w;
        sumR += 100 - 4.6 * std::sqrt(du * du + dv * dv + dw * dw);
    }
    bin.cri = sumR / TestSampleCount;
}

double PhotopicEfficiency(double wavelengthNm) {
    if (!(wavelengthNm >= PhotopicFirstNm && wavelengthNm <= PhotopicFirstNm + PhotopicCount - 1))
        return 0;
    const int i = static_cast<int>(wavelengthNm - PhotopicFirstNm + 0.01);
    return PhotopicTable[i < PhotopicCount ? i : PhotopicCount - 1];
}

double PhotonEnergyEv(double wavelengthNm) { return wavelengthNm < 10 ? 0 : 1239 / wavelengthNm; }

// Any ray that leaves adds a positive energy; a NaN is no light either.
bool NoLightLeft(double energyOut) { return !(energyOut > 0); }

bool NoVisibleLight(double tristimulusSum) { return !(tristimulusSum >= 1e-16) || !std::isfinite(tristimulusSum); }

const char *NoColourReason(double energyOut, double tristimulusSum) {
    if (NoLightLeft(energyOut))
        return NoLightReason;
    return NoVisibleLight(tristimulusSum) ? NoVisibleLightReason : "";
}

double TristimulusWeight(double wavelengthNm) {
    if (!InsideWindow(wavelengthNm))
        return 0;
    const TXyz m = MatchingAt(wavelengthNm);
    return m.x + m.y + m.z;
}

double TristimulusSum(const TAngularBin &bin) {
    double sum = 0;
    ForEachLineOf(bin, [&](double wavelengthNm, double value) { sum += value * TristimulusWeight(wavelengthNm); });
    return sum;
}
