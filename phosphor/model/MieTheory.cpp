#include "phosphor/model/MieTheory.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Complex = std::complex<double>;

constexpr double Pi = std::numbers::pi;

// Spheres smaller than this size parameter do not scatter measurably (Qsca ~ x⁴).
constexpr double VanishingSize = 1e-12;

// a/b by Smith's algorithm (Commun. ACM 5 (1962) 435): scaled so that no
// intermediate overflows, and inlined, unlike the library's NaN-aware division,
// which dominated the cost of the series.
inline Complex Div(Complex a, Complex b) {
    const double br = b.real(), bi = b.imag();
    if (std::fabs(br) >= std::fabs(bi)) {
        const double r = bi / br;
        const double d = br + bi * r;
        return {(a.real() + a.imag() * r) / d, (a.imag() - a.real() * r) / d};
    }
    const double r = br / bi;
    const double d = bi + br * r;
    return {(a.real() * r + a.imag()) / d, (a.imag() * r - a.real()) / d};
}

inline Complex Inverse(Complex b) { return Div(Complex(1, 0), b); }

}  // namespace

int TMieTheory::SeriesLength(double x) {
    const double n = x + 7.5 * std::pow(x, 0.34) + 2;
    return n > MaxTerms ? MaxTerms + 1 : static_cast<int>(n);
}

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

namespace {

struct SphereSize {
    double x;
    std::complex<double> m;
};

SphereSize SizeOf(double wavelengthNm, double particleIndex, double absorptionPerCm, double radiusUm,
                  double matrixIndex) {
    const double size = 2 * Pi * matrixIndex * radiusUm * 1000 / wavelengthNm;
    const double kappa = absorptionPerCm * wavelengthNm * 1e-7 / (4 * Pi);
    return {size, Complex(particleIndex / matrixIndex, -kappa / matrixIndex)};
}

// Start of the downward recurrences: so far above both N and |mx| that the start's
// error has died away before n = N. Past n = |z| the unwanted solution falls off
// like exp(-(4/3)·sqrt(2/|z|)·(n - |z|)^1.5), so |z| + 8·|z|^(1/3) + 16 leaves far
// less than rounding. (Starting at N+1 is too low once |mx| > N; Wiscombe 1980
// asks for max(N, |mx|) + 16 at least.)
double RecurrenceStart(int n, double z) { return std::max<double>(n, z + 8 * std::cbrt(z)) + 16; }

}  // namespace

TMieTheory::Status TMieTheory::CheckSize() const {
    const SphereSize s = SizeOf(wavelengthNm, particleIndex, absorptionPerCm, radiusUm, matrixIndex);
    if (!std::isfinite(s.x) || !std::isfinite(s.m.real()) || !std::isfinite(s.m.imag()) || s.x < 0)
        return Status::NotFinite;
    if (s.x < VanishingSize)
        return Status::Ok;
    const int n = SeriesLength(s.x);
    if (n > MaxTerms || RecurrenceStart(n, std::abs(s.m * s.x)) > 4.0 * MaxTerms)
        return Status::TooManyTerms;
    return Status::Ok;
}

TMieTheory::Status TMieTheory::Compute(bool withPattern) {
    const int nAngles = std::max(nAngleIntervals, 1);
    const Status check = CheckSize();
    if (check != Status::Ok)
        return check;
    const SphereSize sphere = SizeOf(wavelengthNm, particleIndex, absorptionPerCm, radiusUm, matrixIndex);
    const double size = sphere.x;
    const Complex m = sphere.m;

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
            std::fill(pattern.values.begin(), pattern.values.end(), 0.5);
            pattern.IsOk = true;
        }
        return Status::Ok;
    }

    // Series length with the early stop below.
    const int n = SeriesLength(size);
    const Complex mx = m * size;
    const int nStart = static_cast<int>(RecurrenceStart(n, std::abs(mx)));
    if (!Prepare(n))
        return Status::TooManyTerms;

    // D_n(mx) and D_n(x) downward from 0 at nStart, stored for n = 0..N+1.
    {
        Complex d(0, 0);
        double dr = 0;
        // k/(mx) by a division: for m = 1 both recurrences then agree exactly
        // and a sphere of the matrix's index scatters nothing at all.
        for (int k = nStart; k >= 1; --k) {
            const Complex kOverMx = Div(Complex(k, 0), mx);
            const double kOverX = k / size;
            if (k <= n + 1) {
                logDerivative[static_cast<std::size_t>(k)] = d;
                realLogDerivative[static_cast<std::size_t>(k)] = dr;
            }
            d = kOverMx - Inverse(d + kOverMx);
            dr = kOverX - 1.0 / (dr + kOverX);
        }
        logDerivative[0] = d;
        realLogDerivative[0] = dr;
    }

    if (withPattern) {
        const std::size_t nPoints = static_cast<std::size_t>(nAngles) + 1;
        s1re.assign(nPoints, 0.0);
        s1im.assign(nPoints, 0.0);
        s2re.assign(nPoints, 0.0);
        s2im.assign(nPoints, 0.0);
        mu.resize(nPoints);
        piPrevious.assign(nPoints, 0.0);
        piCurrent.assign(nPoints, 1.0);
        for (std::size_t j = 0; j < nPoints; ++j)
            mu[j] = std::cos(static_cast<double>(j) * Pi / nAngles);
    }

    // T_n = ψ_n/ξ_n with ξ = ψ + iχ (m = n - iκ convention); G_n = ξ'_n/ξ_n.
    const double psi1 = std::sin(size) / size - std::cos(size);
    const double chi1 = std::cos(size) / size + std::sin(size);
    Complex t = Div(Complex(psi1, 0), Complex(psi1, chi1));
    Complex gPrevious(0, -1);  // G_0
    Complex gCurrent = Inverse(1.0 / size - gPrevious) - 1.0 / size;
    const Complex inverseM = Inverse(m);

    double sumExt = 0, sumSca = 0, sumG = 0;
    Complex aPrevious, bPrevious;
    int last = 0;
    for (int k = 1; k <= n; ++k) {
        const double kd = k;
        const Complex dm = logDerivative[static_cast<std::size_t>(k)];
        const double dx = realLogDerivative[static_cast<std::size_t>(k)];
        const Complex dmOverM = dm * inverseM;
        const Complex an = Div(t * (dmOverM - dx), dmOverM - gCurrent);
        const Complex bn = Div(t * (m * dm - dx), m * dm - gCurrent);
        const double weight = 2 * kd + 1;
        sumExt += weight * (an.real() + bn.real());
        sumSca += weight * (std::norm(an) + std::norm(bn));
        if (k > 1) {
            sumG += ((kd - 1) * (kd + 1) / kd) *
                        (aPrevious * std::conj(an) + bPrevious * std::conj(bn)).real() +
                    ((2 * kd - 1) / ((kd - 1) * kd)) * (aPrevious * std::conj(bPrevious)).real();
        }
        if (withPattern) {
            // Amplitude sums and the angular functions' recurrences, one angle per
            // lane (real arrays so that the loop vectorises).
            const double c = weight / (kd * (kd + 1));
            const double car = c * an.real(), cai = c * an.imag();
            const double cbr = c * bn.real(), cbi = c * bn.imag();
            const double next = (kd + 1) / kd;
            const std::size_t nPoints = mu.size();
            double *__restrict s1r = s1re.data(), *__restrict s1i = s1im.data();
            double *__restrict s2r = s2re.data(), *__restrict s2i = s2im.data();
            double *__restrict piP = piPrevious.data(), *__restrict piC = piCurrent.data();
            const double *__restrict cosine = mu.data();
            for (std::size_t j = 0; j < nPoints; ++j) {
                const double p = piC[j];
                const double s = cosine[j] * p;
                const double u = s - piP[j];
                const double tau = kd * u - piP[j];
                s1r[j] += car * p + cbr * tau;
                s1i[j] += cai * p + cbi * tau;
                s2r[j] += car * tau + cbr * p;
                s2i[j] += cai * tau + cbi * p;
                piP[j] = p;
                piC[j] = s + u * next;
            }
        }
        aPrevious = an;
        bPrevious = bn;
        last = k;
        if (k == n)
            break;
        // Next ratio and next G; the series ends once ψ/ξ has died away.
        const double next = (kd + 1) / size;
        const Complex gNext = Inverse(next - gCurrent) - next;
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
        std::vector<double> row(mu.size());
        for (std::size_t j = 0; j < mu.size(); ++j) {
            // A sphere that does not scatter gets an isotropic pattern.
            const double intensity =
                s1re[j] * s1re[j] + s1im[j] * s1im[j] + s2re[j] * s2re[j] + s2im[j] * s2im[j];
            row[j] = qsca > 1e-32 ? intensity / (x2 * qsca) : 0.5;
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

RayleighEfficiencies RayleighSmallSphere(std::complex<double> m, double x) {
    const std::complex<double> m2 = m * m;
    const std::complex<double> k = (m2 - 1.0) / (m2 + 2.0);
    const double qsca = 2.666667 * std::pow(std::abs(k) * x * x, 2);
    const double qabs = -4 * x * k.imag();
    return {qsca, qabs};
}
