/*
 * Numeric helpers for table search, random numbers and unit directions. Only Trandom keeps state;
 * the direction functions take their random numbers as arguments, so the caller controls the order
 * of the draws.
 */
#include "phosphor/services/Numerics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double SafeSqrt(double x) { return x > 0 ? std::sqrt(x) : 0; }

double InterpolationFraction(double x, double a, double b) {
    if (std::fabs(b - a) < 1e-16)
        return 0.5;
    return std::clamp((x - a) / (b - a), 0.0, 1.0);
}

int FindInterval(int lo, int hi, const double *values, double x) {
    if (lo > hi || !values)
        return -1;
    int a = lo;
    int b = hi - 1;
    int m = (lo + hi - 1) / 2;
    // Bisection only gets near the interval, and the check below settles it. For values 1, 2, 3, 4
    // with lo 0, hi 3 and x 2.5, m ends at 1; index 1 fails and index 2 matches.
    while (b - a > 1) {
        m = (a + b) / 2;
        if (values[m] < x)
            a = m;
        else
            b = m;
    }
    if (m < 1)
        m = 1;
    // The candidate and the next two intervals; nothing beyond hi counts.
    for (int i = m; i <= m + 2; ++i) {
        if (i < lo + 1 || i > hi)
            continue;
        if (values[i - 1] <= x && x <= values[i])
            return i;
    }
    return -1;
}

double PhotonEnergy(double wavelengthNm) { return wavelengthNm >= 1e-8 ? 1239.0 / wavelengthNm : 0; }

double Trandom::Next() {
    // The default seed 28 becomes 470596, giving about 0.000219. A seed of 0 would stay 0 for
    // good.
    seed = (multiplier * seed) % modulus;
    return static_cast<double>(seed) / static_cast<double>(modulus);
}

void RotateDirection(Tdirection &d, double c, double phi) {
    // Keeps rounding errors in c from making the root's argument negative.
    c = std::clamp(c, -1.0, 1.0);
    const double s = std::sqrt(1 - c * c);
    const double a = s * std::cos(phi);
    const double b = s * std::sin(phi);
    const double rho = std::sqrt(d.x * d.x + d.y * d.y);
    if (rho > 1e-12) {
        // Frame turned so that the old direction is the new polar axis.
        const double t = SafeSqrt(1 - d.z * d.z);
        const double u = d.x, v = d.y, w = d.z;
        d.x = (w * u * a - v * b + c * u * t) / rho;
        d.y = (w * v * a + u * b + c * v * t) / rho;
        d.z = -a * t + c * w;
    } else {
        // Near the z axis rho is too small to divide by. A direction pointing down with c 0.5 gets
        // z -0.5.
        d.z = d.z > 0 ? c : (d.z < 0 ? -c : c);
        d.x = a;
        d.y = b;
    }
}

Tdirection IsotropicDirection(double ua, double ub) {
    const double phi = 2 * std::numbers::pi * ua;
    // Equal steps in z cover equal areas of the sphere, so z is drawn evenly: ub 0.75 gives 0.5.
    const double z = 2 * ub - 1;
    const double r = SafeSqrt(1 - z * z);
    return {std::cos(phi) * r, std::sin(phi) * r, z};
}

Tdirection LambertianDirection(double ua, double ub, double side) {
    // The root makes the density proportional to the cosine: ua 0.25 gives z 0.5.
    const double z = SafeSqrt(ua);
    const double r = SafeSqrt(1 - ua);
    const double phi = 2 * std::numbers::pi * ub;
    return {std::cos(phi) * r, std::sin(phi) * r, side < 0.5 ? -z : z};
}
