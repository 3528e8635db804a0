/*
 * Tabulates n and k of materials given as functions of wavelength and reads them back by linear
 * interpolation. PassWavelengthRange finds the span from the sampling tables, Prepare fills one
 * column per function block over it, and Fill, Absorption and Refraction look values up. Where the
 * grid has no answer, they turn to SpectralIndex, MaterialAbsorption and MaterialRefraction.
 * Prepare must finish before threads read, because the table lookups take no lock and rely on the
 * columns staying unchanged.
 */
#include "solver/rays/RaySpectral.h"

#include "phosphor/model/Convers.h"
#include "solver/model/Dice.h"
#include "solver/rays/Optics.h"

#include <algorithm>
#include <cmath>

namespace {

std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

bool HasFunction(const TMaterialOptics &m) { return !m.opaque && (m.nFunction > 0 || m.kFunction > 0); }

// any tells whether lo and hi hold a value yet; the first usable one overwrites them, so they may
// come in uninitialised.
void Widen(const std::vector<double> &values, double &lo, double &hi, bool &any) {
    for (double v : values) {
        if (!(v >= 1) || !std::isfinite(v))
            continue;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
}

}  // namespace

void TSpectralTable::Clear() {
    columnOf.clear();
    columns.clear();
    lo = step = 0;
    nPoints = 0;
}

void TSpectralTable::Prepare(const TScene &scene, double loNm, double hiNm, double temperatureK, double stepNm) {
    Clear();
    if (!std::isfinite(loNm) || !std::isfinite(hiNm) || !(stepNm > 0))
        return;
    if (hiNm < loNm)
        std::swap(loNm, hiNm);
    // One point for the start and one more to reach hiNm or beyond: 400 to 700.05 nm at 0.1 gives
    // 3002 points, the last at 700.1.
    double points = std::floor((hiNm - loNm) / stepNm) + 2;
    if (points > MaxPoints) {
        // The capped grid still spans the whole range, with a wider step.
        stepNm = (hiNm - loNm) / (MaxPoints - 1);
        points = MaxPoints;
    }
    const int nBlocks = scene.NMaterials();
    // Blocks count from 1, so entry 0 stays -1.
    columnOf.assign(Ix(std::max(nBlocks, 0)) + 1, -1);
    for (int b = 1; b <= nBlocks; ++b) {
        const TMaterialOptics &m = scene.Material(b);
        if (!HasFunction(m))
            continue;
        columnOf[Ix(b)] = static_cast<int>(columns.size());
        Column column;
        const int n = static_cast<int>(points);
        for (int i = 0; i < n; ++i) {
            const double wavelength = loNm + i * stepNm;
            if (m.nFunction > 0)
                column.n.push_back(MaterialRefraction(b, wavelength, scene, temperatureK));
            if (m.kFunction > 0)
                column.k.push_back(MaterialAbsorption(b, wavelength, scene, temperatureK));
        }
        columns.push_back(std::move(column));
    }
    if (columns.empty()) {
        Clear();
        return;
    }
    lo = loNm;
    step = stepNm;
    nPoints = static_cast<int>(points);
}

bool TSpectralTable::Covers(double wavelengthNm) const {
    return nPoints >= 2 && wavelengthNm >= lo && wavelengthNm <= lo + (nPoints - 1) * step;
}

double TSpectralTable::Interpolate(const std::vector<double> &values, double wavelengthNm) const {
    const double t = (wavelengthNm - lo) / step;
    // At the upper end t is nPoints - 1; the clamp keeps i + 1 inside the column and f becomes 1.
    // With lo 400 and step 0.1, 450.04 nm gives i = 500 and f = 0.4.
    const int i = std::clamp(static_cast<int>(t), 0, nPoints - 2);
    const double f = t - i;
    return (1 - f) * values[Ix(i)] + f * values[Ix(i) + 1];
}

bool TSpectralTable::Fill(std::vector<TMaterialOptics> &copy, double wavelengthNm, const TScene &scene,
                          double refractiveIndex, double temperatureK) const {
    if (copy.empty())
        return false;
    if (!Covers(wavelengthNm))
        return SpectralIndex(copy, wavelengthNm, scene, refractiveIndex, temperatureK);
    copy[0].n = refractiveIndex;
    // The copy, the scene and the table may differ in length; the smallest count keeps every index
    // valid.
    const int nBlocks = std::min({static_cast<int>(copy.size()) - 1, scene.NMaterials(),
                                  static_cast<int>(columnOf.size()) - 1});
    for (int b = 1; b <= nBlocks; ++b) {
        TMaterialOptics &optics = copy[Ix(b)];
        const int c = columnOf[Ix(b)];
        // Blocks passed over here keep the values already in the copy.
        if (c < 0 || !HasFunction(optics))
            continue;
        const Column &column = columns[Ix(c)];
        if (!column.k.empty())
            optics.k = Interpolate(column.k, wavelengthNm);
        if (!column.n.empty())
            optics.n = Interpolate(column.n, wavelengthNm);
        // A value that is not positive is evaluated again, which posts the error.
        if (!(optics.k >= 1e-16) || !(optics.n > 1e-16))
            return SpectralIndex(copy, wavelengthNm, scene, refractiveIndex, temperatureK);
    }
    return true;
}

double TSpectralTable::Absorption(int i, double wavelengthNm, const TScene &scene, double temperatureK) const {
    // An index outside the table, a constant k or a wavelength off the grid falls through to the
    // direct evaluation.
    if (i >= 1 && i < static_cast<int>(columnOf.size()) && columnOf[Ix(i)] >= 0 && Covers(wavelengthNm)) {
        const Column &column = columns[Ix(columnOf[Ix(i)])];
        if (!column.k.empty())
            return Interpolate(column.k, wavelengthNm);
    }
    return MaterialAbsorption(i, wavelengthNm, scene, temperatureK);
}

double TSpectralTable::Refraction(int i, double wavelengthNm, const TScene &scene, double temperatureK) const {
    if (i >= 1 && i < static_cast<int>(columnOf.size()) && columnOf[Ix(i)] >= 0 && Covers(wavelengthNm)) {
        const Column &column = columns[Ix(columnOf[Ix(i)])];
        if (!column.n.empty())
            return Interpolate(column.n, wavelengthNm);
    }
    return MaterialRefraction(i, wavelengthNm, scene, temperatureK);
}

// When nothing usable is found, loNm and hiNm keep the caller's values.
bool PassWavelengthRange(const TEmitter &emitter, const TConversList *media, double &loNm, double &hiNm) {
    bool any = false;
    for (int b = 1; b <= emitter.NBlocks(); ++b) {
        const TDie *die = emitter.blocks[Ix(b)].die;
        // A die without a share of the emission adds no wavelengths.
        if (die && emitter.blocks[Ix(b)].share > 0)
            Widen(die->spectrum.values, loNm, hiNm, any);
    }
    for (int i = 0; media && i < media->Count(); ++i) {
        const TConvers &medium = media->Item(i);
        if (!medium.used)
            continue;
        for (const TPhosphorBase *base : medium.links)
            if (base)
                Widen(base->emissionSampling.values, loNm, hiNm, any);
    }
    return any;
}
