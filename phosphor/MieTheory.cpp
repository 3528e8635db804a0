/*
 * Sums the Mie series for one homogeneous sphere, giving efficiencies, cross-sections, the
 * asymmetry factor and, on request, the angular pattern and the series coefficients. Compute turns
 * the input fields into a size parameter and a relative index, has SeriesLength and Prepare bound
 * and allocate the work, fills two tables of logarithmic derivatives downward and then sums upward
 * order by order. The figures and the pattern are written to the members only after the sums have
 * proved finite, so a refused call leaves the earlier ones in place. RayleighSmallSphere stands
 * apart: a closed formula for spheres much smaller than the wavelength.
 */
#include "phosphor/MieTheory.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Complex = std::complex<double>;

constexpr double Pi = std::numbers::pi;

// Spheres smaller than this size parameter do not scatter measurably (Qsca ~ x⁴).
constexpr double VanishingSize = 1e-12;

}  // namespace

// For x = 100 the estimate is 100 + 35.9 + 2, cut to 137 if the cap allows it. Past the cap the
// answer is MaxTerms + 1, so the cast never meets a huge number and the caller detects the excess
// by comparing with MaxTerms.
int TMieTheory::SeriesLength(double x) {
    const double n = x + 7.5 * std::pow(x, 0.34) + 2;
    return n > MaxTerms ? MaxTerms + 1 : static_cast<int>(n);
}

// The tables only grow. Old contents need no clearing on reuse, because Compute rewrites every
// entry from 0 to n + 1 before reading it; that range is why n + 2 elements are allocated.
bool TMieTheory::Prepare(int n) {
    if (n > MaxTerms || n < 1)
        return false;
    if (allocatedTerms >= n)
        return true;
    const std::size_t size = static_cast<std::size_t>(n) + 2;
    logDerivative.assign(size, Complex());
    realLogDerivative.assign(size, 0.0);
    allocatedTerms = n;
    return true;
}

TMieTheory::Status TMieTheory::Compute(bool withPattern, bool keepCoefficients) {
    const int nAngles = std::max(nAngleIntervals, 1);
    // The factor 1000 turns µm into nm: a radius of 1 µm, index 1.5 and 450 nm give about 20.9.
    const double size = 2 * Pi * matrixIndex * radiusUm * 1000 / wavelengthNm;
    // Extinction index κ = αλ/(4π), with 1e-7 turning nm into cm: 10 per cm at 450 nm gives about
    // 3.6e-5. It enters m with a minus sign, and the formulas below rely on that convention.
    const double kappa = absorptionPerCm * wavelengthNm * 1e-7 / (4 * Pi);
    const Complex m(particleIndex / matrixIndex, -kappa / matrixIndex);
    // Also catches a zero wavelength or matrix index, whose divisions yield infinity or NaN.
    if (!std::isfinite(size) || !std::isfinite(m.real()) || !std::isfinite(m.imag()) || size < 0)
        return Status::NotFinite;

    // Handled apart because the series below divides by the size.
    if (size < VanishingSize) {
        x = size;
        nTerms = 0;
        Qext = Qsca = 0;
        g = 0;
        Csca = Cabs = Cext = 0;
        if (withPattern) {
            pattern.SetRange(0, Pi);
            if (pattern.N != nAngles || !pattern.HasValues())
                pattern.SetSize(nAngles);
            // 0.5 is the isotropic value when the pattern times sin θ integrates to 1 over 0 to π.
            std::fill(pattern.values.begin(), pattern.values.end(), 0.5);
            pattern.IsOk = true;
        }
        return Status::Ok;
    }

    // Series length with the early stop below.
    const int n = SeriesLength(size);
    if (n > MaxTerms)
        return Status::TooManyTerms;
    // The downward recurrences start from 0 so far above both N and |mx| that the
    // start's error has died away before n = N: past n = |z| the unwanted solution
    // falls off like exp(-(4/3)·sqrt(2/|z|)·(n - |z|)^1.5), so |z| + 8·|z|^(1/3) + 16
    // leaves far less than rounding. (Starting at N+1 is too low once |mx| > N;
    // Wiscombe 1980 asks for max(N, |mx|) + 16 at least.)
    const Complex mx = m * size;
    const double z = std::abs(mx);
    const double startEstimate = std::max<double>(n, z + 8 * std::cbrt(z)) + 16;
    // A large |mx| can demand a long downward run even when n itself is within the cap, so the
    // start is bounded separately.
    if (startEstimate > 4.0 * MaxTerms)
        return Status::TooManyTerms;
    const int nStart = static_cast<int>(startEstimate);
    if (!Prepare(n))
        return Status::TooManyTerms;

    // D_n(mx) and D_n(x) downward from 0 at nStart, stored for n = 0..N+1.
    {
        Complex d(0, 0);
        double dr = 0;
        for (int k = nStart; k >= 1; --k) {
            const Complex kOverMx = Complex(k, 0) / mx;
            const double kOverX = k / size;
            if (k <= n + 1) {
                logDerivative[static_cast<std::size_t>(k)] = d;
                realLogDerivative[static_cast<std::size_t>(k)] = dr;
            }
            // D_(k-1) = k/z - 1/(D_k + k/z). At the top of each pass d still holds D_k, so it must
            // be stored before this step; after the loop it holds D_0.
            d = kOverMx - 1.0 / (d + kOverMx);
            dr = kOverX - 1.0 / (dr + kOverX);
        }
        logDerivative[0] = d;
        realLogDerivative[0] = dr;
    }

    if (withPattern) {
        const std::size_t nPoints = static_cast<std::size_t>(nAngles) + 1;
        s1.assign(nPoints, Complex());
        s2.assign(nPoints, Complex());
        mu.resize(nPoints);
        // The angular functions start from π_0 = 0 and π_1 = 1.
        piPrevious.assign(nPoints, 0.0);
        piCurrent.assign(nPoints, 1.0);
        for (std::size_t j = 0; j < nPoints; ++j)
            mu[j] = std::cos(static_cast<double>(j) * Pi / nAngles);
    }
    if (keepCoefficients) {
        a.assign(static_cast<std::size_t>(n) + 1, Complex());
        b.assign(static_cast<std::size_t>(n) + 1, Complex());
    }

    // T_n = ψ_n/ξ_n with ξ = ψ + iχ (m = n - iκ convention); G_n = ξ'_n/ξ_n.
    const double psi1 = std::sin(size) / size - std::cos(size);
    const double chi1 = std::cos(size) / size + std::sin(size);
    Complex t = psi1 / Complex(psi1, chi1);
    Complex gPrevious(0, -1);  // G_0
    Complex gCurrent = 1.0 / (1.0 / size - gPrevious) - 1.0 / size;

    double sumExt = 0, sumSca = 0, sumG = 0;
    Complex aPrevious, bPrevious;
    int last = 0;
    for (int k = 1; k <= n; ++k) {
        const double kd = k;
        const Complex dm = logDerivative[static_cast<std::size_t>(k)];
        const double dx = realLogDerivative[static_cast<std::size_t>(k)];
        const Complex dmOverM = dm / m;
        // Both coefficients use only the ratio T and logarithmic derivatives, so ψ and ξ, which
        // shrink and grow steeply at high orders, are never formed separately.
        const Complex an = t * (dmOverM - dx) / (dmOverM - gCurrent);
        const Complex bn = t * (m * dm - dx) / (m * dm - gCurrent);
        const double weight = 2 * kd + 1;
        sumExt += weight * (an.real() + bn.real());
        sumSca += weight * (std::norm(an) + std::norm(bn));
        // Adds the asymmetry terms of order k - 1, which need the coefficients of order k as well.
        // At k = 2 both factors are 1.5.
        if (k > 1) {
            sumG += ((kd - 1) * (kd + 1) / kd) *
                        (aPrevious * std::conj(an) + bPrevious * std::conj(bn)).real() +
                    ((2 * kd - 1) / ((kd - 1) * kd)) * (aPrevious * std::conj(bPrevious)).real();
        }
        if (keepCoefficients) {
            a[static_cast<std::size_t>(k)] = an;
            b[static_cast<std::size_t>(k)] = bn;
        }
        if (withPattern) {
            const double c = weight / (kd * (kd + 1));
            const Complex ca = c * an, cb = c * bn;
            for (std::size_t j = 0; j < mu.size(); ++j) {
                const double p = piCurrent[j];
                const double s = mu[j] * p;
                const double u = s - piPrevious[j];
                // τ_k = kμπ_k - (k+1)π_(k-1), from values already at hand. At k = 1 this gives τ =
                // μ, and the update below gives π_2 = 3μ.
                const double tau = kd * u - piPrevious[j];
                s1[j] += ca * p + cb * tau;
                s2[j] += ca * tau + cb * p;
                piPrevious[j] = p;
                piCurrent[j] = s + u * (kd + 1) / kd;
            }
        }
        aPrevious = an;
        bPrevious = bn;
        last = k;
        if (k == n)
            break;
        // Next ratio and next G; the series ends once ψ/ξ has died away.
        const double next = (kd + 1) / size;
        const Complex gNext = 1.0 / (next - gCurrent) - next;
        // gNext must be computed first: the new ratio needs G of order k + 1, while gNext itself
        // is derived from G of order k.
        t = t * (next + gNext) / (next + realLogDerivative[static_cast<std::size_t>(k) + 1]);
        gCurrent = gNext;
        if (std::abs(t) < 1e-9)
            break;
    }
    // The a_N·conj(b_N) term of the last order, which the running sum does not reach.
    const double lastD = last;
    sumG += ((2 * lastD + 1) / (lastD * (lastD + 1))) * (aPrevious * std::conj(bPrevious)).real();

    const double x2 = size * size;
    const double qext = 2 * sumExt / x2;
    const double qsca = 2 * sumSca / x2;
    double asymmetry = 0;
    if (qsca > 1e-32)
        asymmetry = 4 * sumG / (x2 * qsca);
    if (!std::isfinite(qext) || !std::isfinite(qsca) || !std::isfinite(asymmetry))
        return Status::NotFinite;

    if (withPattern) {
        // Built in a separate row so that a value that is not finite leaves the old pattern
        // untouched.
        std::vector<double> row(mu.size());
        for (std::size_t j = 0; j < mu.size(); ++j) {
            // A sphere that does not scatter gets an isotropic pattern.
            row[j] = qsca > 1e-32 ? (std::norm(s1[j]) + std::norm(s2[j])) / (x2 * qsca) : 0.5;
            if (!std::isfinite(row[j]))
                return Status::NotFinite;
        }
        pattern.SetRange(0, Pi);
        if (pattern.N != nAngles || !pattern.HasValues())
            pattern.SetSize(nAngles);
        pattern.SetRange(0, Pi);
        std::copy(row.begin(), row.end(), pattern.values.begin());
        pattern.IsOk = true;
    }

    x = size;
    nTerms = last;
    Qext = qext;
    Qsca = qsca;
    g = asymmetry;
    const double area = Pi * radiusUm * radiusUm;
    Cext = area * Qext;
    Csca = area * Qsca;
    Cabs = area * (Qext - Qsca);
    return Status::Ok;
}

// Qsca = (8/3)|K|²x⁴ and Qabs = -4x·Im K with K = (m²-1)/(m²+2). The minus sign makes absorption
// positive for m = n - iκ. For m = 1.5 and x = 0.1, K is 0.294 and Qsca about 2.3e-5.
RayleighEfficiencies RayleighSmallSphere(std::complex<double> m, double x) {
    const std::complex<double> m2 = m * m;
    const std::complex<double> k = (m2 - 1.0) / (m2 + 2.0);
    const double qsca = 2.666667 * std::pow(std::abs(k) * x * x, 2);
    const double qabs = -4 * x * k.imag();
    return {qsca, qabs};
}
