#include "solver/photometry/ColourStep.h"

#include "solver/model/SolverChannel.h"
#include "solver/photometry/Colorimetry.h"
#include "solver/photometry/FarField.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The polar histogram as intensity per solid angle, each total relative to the
// largest; the samples keep their per-solid-angle values.
void PolarPerSolidAngle(std::vector<TAngularBin> &polar, const double *edgesDeg) {
    const double toRad = std::numbers::pi / 180;
    double largest = 0;
    for (std::size_t i = 0; i < polar.size(); ++i) {
        TAngularBin &bin = polar[i];
        const double omega =
            2 * std::numbers::pi * (std::cos(edgesDeg[i] * toRad) - std::cos(edgesDeg[i + 1] * toRad));
        if (std::fabs(omega) > 1e-300)
            bin.total /= omega;
        if (omega >= 1e-16)
            bin.ScaleSamples(1 / omega);
        largest = std::max(largest, bin.total);
    }
    if (largest > 1e-16)
        for (TAngularBin &bin : polar)
            bin.total /= largest;
}

void SetColumn(TValueGroup &group, const char16_t *name, int c, double value) {
    const int i = group.IndexOf(name);
    if (i >= 0 && c < group.Item(i).Count())
        group.Item(i).data[static_cast<std::size_t>(c)] = value;
}

}  // namespace

void ComputeFarFieldColour(TFarField &farField, int nThreads, double rays) {
    farField.emitted.Update();
    farField.output.Update();
    farField.emittedResult = farField.emitted;
    farField.emittedResult.Normalize();
    farField.emittedResult.Update();
    farField.grid.UpdateBounds();

    farField.polarResult = farField.tallies.polar;
    PolarPerSolidAngle(farField.polarResult, farField.tallies.edges);

    std::vector<TAngularBin> &polar = farField.polarResult;
    std::vector<TAngularBin> &cells = farField.cellBins;
    const int nPolar = static_cast<int>(polar.size());
    const int nCells = std::max(0, static_cast<int>(cells.size()) - 1);
#pragma omp parallel num_threads(std::max(nThreads, 1))
    {
#pragma omp master
        SetProgress(0, nPolar);
#pragma omp barrier
#pragma omp for schedule(static)
        for (int i = 0; i < nPolar; ++i) {
            ComputeCri(polar[static_cast<std::size_t>(i)], true);
            AddProgressDone(1);
        }
#pragma omp master
        SetProgress(0, nCells < 2 ? 1 : nCells);
#pragma omp barrier
#pragma omp for schedule(static)
        for (int c = 1; c <= nCells; ++c) {
            ComputeCri(cells[static_cast<std::size_t>(c)], true);
            AddProgressDone(1);
        }
    }
    ComputeCri(farField.output, true);

    for (int c = 1; c <= nCells; ++c) {
        const TAngularBin &bin = cells[static_cast<std::size_t>(c)];
        SetColumn(farField.top, u"x", c, bin.x);
        SetColumn(farField.top, u"y", c, bin.y);
        SetColumn(farField.top, u"T", c, bin.temperature);
        SetColumn(farField.top, u"CRI", c, bin.cri);
    }
    FarFieldValues(rays > 0 ? 1 / rays : 1.0, farField);
}
