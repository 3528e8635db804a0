#pragma once

#include <cstdint>

// Small numeric helpers of the optics code, the Park-Miller generator and the
// operations that produce or turn unit directions.

// sqrt(x) for x > 0, else 0.
double SafeSqrt(double x);
// (x - a)/(b - a) clamped to [0, 1]; 0.5 when |b - a| < 1e-16.
double InterpolationFraction(double x, double a, double b);
// For ascending values[lo..hi]: an index i with values[i-1] <= x <= values[i]
// (found by bisection and a check of the neighbours), or -1.
int FindInterval(int lo, int hi, const double *values, double x);
// Photon energy in eV of a wavelength in nm (1239/wavelength); 0 below 1e-8 nm.
double PhotonEnergy(double wavelengthNm);

// Park and Miller's minimal standard generator (Commun. ACM 31 (1988) 1192):
// seed = 16807·seed mod (2^31 - 1). Not locked: one thread per instance.
class Trandom {
  public:
    explicit Trandom(std::int64_t initialSeed = 28) : seed(initialSeed) {}

    // The next number in (0, 1).
    double Next();
    std::int64_t Seed() const { return seed; }

  private:
    std::int64_t seed;
    std::int64_t multiplier = 16807;
    std::int64_t modulus = 2147483647;
};

// A unit direction.
struct Tdirection {
    double x = 0;
    double y = 0;
    double z = 1;
};

// Turns a unit direction by the polar angle θ (given as cos θ) and the azimuth φ.
void RotateDirection(Tdirection &direction, double cosTheta, double phi);
// A direction uniform over the sphere from two uniform numbers.
Tdirection IsotropicDirection(double ua, double ub);
// A cosine-distributed direction about +z (side >= 0.5) or -z.
Tdirection LambertianDirection(double ua, double ub, double side);
