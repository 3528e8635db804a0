#pragma once

#include "phosphor/services/Numerics.h"
#include "phosphor/services/Tables.h"

#include <complex>
#include <vector>

// Scattering of light by one homogeneous absorbing sphere in a non-absorbing
// matrix by the Mie series: efficiencies, cross-sections, asymmetry factor and,
// when asked, the angular pattern over 181 polar angles (1 degree apart).
//
// Inputs: vacuum wavelength (nm), particle refractive index and absorption
// coefficient (1/cm), radius (µm) and matrix index. Outputs: g, Csca, Cabs, Cext
// (µm²) and the pattern P(θ), normalised so that ∫ P(θ) sin θ dθ over [0, π] is 1.
//
// The coefficients follow Bohren and Huffman, "Absorption and Scattering of Light
// by Small Particles" (1983), ch. 4, with the convention m = n - iκ and the ratio
// form of Wiscombe, "Improved Mie scattering algorithms", Appl. Opt. 19 (1980)
// 1505. The angular functions are carried per angle along the series (O(181) per
// term), so memory stays linear in the number of terms and no table of terms by
// angles is ever made.
class TMieTheory {
  public:
    enum class Status { Ok, TooManyTerms, NotFinite };

    // Longest series computed; a larger sphere is refused (TooManyTerms).
    static constexpr int MaxTerms = 2'000'000;

    // Terms of the series for a size parameter: trunc(x + 7.5·x^0.34 + 2).
    static int SeriesLength(double x);
    // Makes room for n terms; false when n is beyond MaxTerms.
    bool Prepare(int n);
    // Whether the current inputs can be computed: TooManyTerms for a sphere whose
    // series or downward recurrence would exceed the limits, NotFinite for inputs
    // that are not numbers. Cheap: nothing is computed.
    Status CheckSize() const;
    // Computes for the current inputs. On any status but Ok the results of the
    // previous computation stay as they were.
    Status Compute(bool pattern);

    int nAngleIntervals = 180;
    double wavelengthNm = 460;
    double particleIndex = 2.5;
    double absorptionPerCm = 4e5 * 3.14159265358979323846 / 460;
    double radiusUm = 1.0;
    double matrixIndex = 1.0;

    double g = 0;
    double Csca = 0;
    double Cabs = 0;
    double Cext = 0;
    Tarray_one pattern;

    int nTerms = 0;
    double x = 0;
    double Qext = 0;
    double Qsca = 0;

  private:
    int allocatedTerms = 0;
    std::vector<std::complex<double>> logDerivative;  // D_n(mx), n = 0..N
    std::vector<double> realLogDerivative;            // D_n(x), n = 0..N
    std::vector<double> s1re, s1im, s2re, s2im;       // amplitude sums per angle
    std::vector<double> mu, piPrevious, piCurrent;    // angular functions per angle
};

// Rayleigh (small-sphere) efficiencies for a relative index m = n - iκ and size
// parameter x: Qsca = 2.666667·(|K|·x²)², Qabs = -4x·Im K with K = (m²-1)/(m²+2).
struct RayleighEfficiencies {
    double Qsca;
    double Qabs;
};
RayleighEfficiencies RayleighSmallSphere(std::complex<double> m, double x);
