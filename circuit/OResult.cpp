/*
 * Sizes, zero-fills and frees the result arrays of a run. Negative counts are taken as 0, and each
 * array has one entry more than its count.
 */
#include "circuit/OResult.h"

void OResult::AllocResultSeries(int nPoints, int nNodes, int nElements) {
    ClearResults();
    T = nPoints > 0 ? nPoints : 0;
    n = nNodes > 0 ? nNodes : 0;
    m = nElements > 0 ? nElements : 0;
    const std::vector<double> zeros(static_cast<std::size_t>(T) + 1, 0.0);
    nodeSeries.assign(static_cast<std::size_t>(n) + 1, zeros);
    elementSeries.assign(static_cast<std::size_t>(m) + 1, zeros);
}

void OResult::AllocSpectrum(int nPoints) {
    N = nPoints > 0 ? nPoints : 0;
    spectrum.assign(static_cast<std::size_t>(N) + 1, 0.0);
}

void OResult::ClearResults() {
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<std::vector<double>>().swap(nodeSeries);
    std::vector<std::vector<double>>().swap(elementSeries);
    std::vector<double>().swap(spectrum);
    N = T = n = m = 0;
}
