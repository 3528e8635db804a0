// Replot time of the page charts with the sizes circuit runs produce: ten series
// of 10^5 points and one of 10^6 points, drawn off-screen at a page's size.
#include "phosphor/pages/ChartHelpers.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

void FillChart(QCustomPlot &plot, int nSeries, int nPoints) {
    plot.resize(900, 600);
    for (int s = 0; s < nSeries; ++s) {
        QVector<double> x(nPoints), y(nPoints);
        for (int i = 0; i < nPoints; ++i) {
            x[i] = 100 + 900.0 * i / nPoints;
            y[i] = std::sin(0.001 * i * (s + 1)) + 0.1 * s;
        }
        QCPGraph *graph = plot.addGraph();
        graph->setData(x, y, true);
        SetGraphColour(graph, SeriesColorOf(s));
    }
    AdjustAxisLabels(plot);
}

void BM_Replot(benchmark::State &state) {
    QCustomPlot plot;
    FillChart(plot, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        plot.replot(QCustomPlot::rpImmediateRefresh);
    state.SetLabel(std::to_string(state.range(0)) + " series of " + std::to_string(state.range(1)) + " points");
}
BENCHMARK(BM_Replot)->Args({10, 100000})->Args({1, 1000000})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
