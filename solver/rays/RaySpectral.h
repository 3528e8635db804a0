#pragma once

#include "solver/rays/Scene.h"

#include <vector>

class TConversList;

// Refractive index and absorption coefficient of the blocks whose materials are
// user functions of wavelength, tabulated once before a ray pass so that the
// ray threads read them without a lock. The function library keeps its
// variables globally, so evaluating it takes the spectral lock; a pass with
// many conversions would otherwise queue every thread on that lock.
//
// The tables hold n and k (1/cm) on a uniform wavelength grid at the pass's
// temperature and are read by linear interpolation (0.1 nm apart by default:
// far below the resolution of any measured dispersion). A wavelength outside
// the grid is evaluated as before, under the lock. Read-only once prepared.
class TSpectralTable {
  public:
    static constexpr double DefaultStepNm = 0.1;
    static constexpr int MaxPoints = 200001;

    // Evaluates every block that is not opaque and has an n or k function over
    // [lo, hi] nm (widened to one step when empty). Nothing to tabulate, or no
    // usable range, leaves the table empty (every lookup then evaluates).
    void Prepare(const TScene &scene, double loNm, double hiNm, double temperatureK,
                 double stepNm = DefaultStepNm);
    void Clear();
    bool Covers(double wavelengthNm) const;

    // The ray's copy at the wavelength: entry 0 gets refractiveIndex, every
    // function block its n and k. False, with the error posted as SpectralIndex
    // posts it, when a value is not positive.
    bool Fill(std::vector<TMaterialOptics> &copy, double wavelengthNm, const TScene &scene,
              double refractiveIndex, double temperatureK) const;
    // k (1/cm) and n of block i at the wavelength (constants as they are).
    double Absorption(int i, double wavelengthNm, const TScene &scene, double temperatureK) const;
    double Refraction(int i, double wavelengthNm, const TScene &scene, double temperatureK) const;

  private:
    struct Column {
        std::vector<double> n;  // empty when n is a constant
        std::vector<double> k;
    };
    // Interpolated value of a column at the wavelength (inside the grid).
    double Interpolate(const std::vector<double> &values, double wavelengthNm) const;

    std::vector<int> columnOf;  // per block, -1 without a column
    std::vector<Column> columns;
    double lo = 0;
    double step = 0;
    int nPoints = 0;
};

// The wavelengths that rays can have in a pass: the photon sampling tables of
// the emitting dice and the emission sampling tables of the conversion media in
// use (media may be null). False when there is none.
bool PassWavelengthRange(const TEmitter &emitter, const TConversList *media, double &loNm, double &hiNm);
