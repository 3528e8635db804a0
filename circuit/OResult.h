#pragma once

#include <string>
#include <vector>

// Results of the last circuit run. Series are counted as the solver writes them:
// time points at 1..T (index 0 stays 0); node series 0 is the time and i the
// value of node i; element series j the value of element j and 0 the total light
// power of the LEDs. The spectrum (values 0..N) is scaled to a maximum of 1.
struct OResult {
    std::vector<std::u16string> report;
    int N = 0;
    std::vector<double> spectrum;
    double spectrumMax = 0;
    double spectrumMin = 0;
    int T = 0;
    int n = 0;
    int m = 0;
    std::vector<std::vector<double>> nodeSeries;
    std::vector<std::vector<double>> elementSeries;

    // Zero-filled series for T points of n nodes and m elements (old ones freed).
    void AllocResultSeries(int nPoints, int nNodes, int nElements);
    void AllocSpectrum(int nPoints);
    // Frees the series and the spectrum; the report keeps its lines.
    void ClearResults();
    bool HasSeries() const { return T > 0; }
};
