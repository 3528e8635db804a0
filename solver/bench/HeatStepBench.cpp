// Speed of one heat step on a lamp grid of 10^4, 10^5 and 10^6 cells, and (when
// built with Eigen) of Eigen's BiCGSTAB with IncompleteLUT on the matrix of that
// step.
//
// The lamp: a meridian section 1 mm <= x <= 21 mm, 0 <= y <= 12 mm meshed in
// rectangles, an aluminium base (200 W/m/K, y < 3) under a polymer body
// (0.2 W/m/K), the base held at 350 K from below, the other outer faces cooled
// by air (10 W/m^2/K, 300 K). A heat step from 300 K makes three inner
// solutions (each up to 200 BiCGStab iterations, tolerance 1e-5) with the node
// temperatures and the cross-diffusion correction between them.
//
// The step runs on one thread at every size and on eight at 10^6 unknowns;
// after the runs the program prints the ratios: our step against Eigen at each
// size, and the parallel efficiency on eight threads with both iteration
// counts. OpenMP waits passively (the program sets OMP_WAIT_POLICY=passive
// unless it is set), which keeps waiting threads off a shared machine's cores.
//
//   solver_heat_bench --benchmark_filter=/1000000

#include "platform/OpenMpWait.h"
#include "platform/Utf16.h"
#include "solver/model/GridModel.h"
#include "solver/heat/HeatRun.h"

#include <benchmark/benchmark.h>
#include <omp.h>
#ifdef LUCIDRA_WITH_EIGEN
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#endif

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double StartK = 300;

// The geometry section of one structured block of nx by ny rectangles (edges
// 1 to 4: bottom, right, top, left), as the geometry editor writes it.
std::string LampProject(int nx, int ny) {
    const int p = nx + 1, q = ny + 1;
    std::string s = "%Geometry\n%END\n%GRIDS\n%GRID1\npoints=" + std::to_string(p * q) +
                    "\ncells=" + std::to_string(nx * ny) + "\ntype=rectangle\n";
    char number[64];
    for (int i = 0; i < q; ++i) {
        for (int j = 0; j < p; ++j) {
            std::snprintf(number, sizeof number, "%.9g %.9g ", 1.0 + 20.0 * j / nx, 12.0 * i / ny);
            s += number;
        }
        s += '\n';
    }
    s += "%\n";
    auto cell = [nx](int i, int j) { return (i - 1) * nx + j; };
    for (int i = 1; i <= ny; ++i) {
        for (int j = 1; j <= nx; ++j) {
            const int n = (i - 1) * p + j;
            s += std::to_string(n) + " " + std::to_string(n + 1) + " " + std::to_string(n + 1 + p) + " " +
                 std::to_string(n + p) + " " + std::to_string(i == 1 ? -1 : cell(i - 1, j)) + " " +
                 std::to_string(j == nx ? -2 : cell(i, j + 1)) + " " + std::to_string(i == ny ? -3 : cell(i + 1, j)) +
                 " " + std::to_string(j == 1 ? -4 : cell(i, j - 1)) + "\n";
        }
    }
    s += "%\n4\n";
    auto side = [&s](const std::vector<int> &cells) {
        s += std::to_string(cells.size()) + "\n";
        for (int c : cells) {
            s += ' ';
            s += std::to_string(c);
        }
        s += "\n";
    };
    std::vector<int> bottom, right, top, left;
    for (int t = 1; t <= nx; ++t)
        bottom.push_back(t);
    for (int t = 1; t <= ny; ++t)
        right.push_back(cell(t, nx));
    for (int t = nx; t >= 1; --t)
        top.push_back(cell(ny, t));
    for (int t = ny; t >= 1; --t)
        left.push_back(cell(t, 1));
    side(bottom);
    side(right);
    side(top);
    side(left);
    s += "0\n%END\n%BLOCKS\n#BLOCK_1\n#LINES  1 2 3 4\n#WHAT Lamp\n#NAME -\n#FEATURES slvLED\n#GRID #GR1\n%END\n";
    return s;
}

struct Lamp {
    TGrid grid;
    TGrid dice;
    THeatRun run{grid, dice};
};

Lamp &GetLamp(int n) {
    static std::map<int, std::unique_ptr<Lamp>> lamps;
    std::unique_ptr<Lamp> &lamp = lamps[n];
    if (lamp)
        return *lamp;
    lamp = std::make_unique<Lamp>();
    const int nx = static_cast<int>(std::lround(std::sqrt(n * 20.0 / 12.0)));
    const int ny = n / nx;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("lucidra_heat_bench_" + std::to_string(::getpid()) + ".kvr");
    std::ofstream(file, std::ios::binary) << LampProject(nx, ny);
    TGrid &grid = lamp->grid;
    grid.ReadGrid(file.string(), u"%Geometry", 1);
    std::filesystem::remove(file);
    grid.Build();
    grid.AddHeatValues(0, 1, StartK);
    grid.materials.Add(u"NAME=Lamp;COND=0.2;RHO=1200;CP=1500;");
    grid.Block(1).materialIndex = 1;
    lamp->run.settings.alpha = 10;
    TBound &bottom = grid.bounds.At(1);
    bottom.heatKind = 3;
    bottom.heatValue1 = 350;
    bottom.heatValue2 = 100000;
    lamp->run.InitTemperatures();
    lamp->run.SetupHeat(true);
    // The aluminium base, over the material's conductivity.
    TValue &kapa = grid.cellValues.Item(grid.cellValues.IndexOf(u"kapa"));
    for (int c = 1; c <= grid.whole.NCells(); ++c)
        if (grid.whole.CellAt(c).centre.y < 3)
            kapa.data[static_cast<std::size_t>(c)] = 200;
    // Assembled again with kapa as set: UpdateMaterialProperties would
    // overwrite it, so the conduction is rebuilt here directly.
    THeatProblem &problem = lamp->run.lampProblem;
    problem.ResetMatrix();
    problem.AddPlaneConduction(grid.whole, kapa.data.data(), kapa.data.data());
    problem.BuildNodeRows(grid.whole, kapa.data.data(), kapa.data.data(), false);
    const double *t = grid.cellValues.Item(grid.cellValues.IndexOf(u"T")).data.data();
    for (int j = 1; j <= grid.bounds.Count(); ++j) {
        TBound &bound = grid.bounds.At(j);
        problem.InitBound(grid.whole, kapa.data.data(), kapa.data.data(), bound);
        if (bound.heatKind == 3)
            problem.AddBoundHeatExchange(grid.whole, bound, bound.heatValue1, bound.heatValue2, 0, t);
        else
            problem.AddBoundAmbient(grid.whole, bound, StartK, 10);
    }
    problem.matrix.SaveDiagonal();
    return *lamp;
}

void ResetTemperature(Lamp &lamp) {
    TValue &t = lamp.grid.cellValues.Item(lamp.grid.cellValues.IndexOf(u"T"));
    std::fill(t.data.begin(), t.data.end(), StartK);
}

// ||A T + c|| of the assembled matrix (slot A) over its value at the start.
double RelativeResidual(Lamp &lamp, double start) {
    lamp.run.lampProblem.matrix.RestoreDiagonal();
    const TValue &t = lamp.grid.cellValues.Item(lamp.grid.cellValues.IndexOf(u"T"));
    return lamp.run.lampProblem.ResidualNorm(t.data.data()) / start;
}

void BM_HeatStep(benchmark::State &state) {
    Lamp &lamp = GetLamp(static_cast<int>(state.range(0)));
    const int threads = static_cast<int>(state.range(1));
    omp_set_num_threads(threads);
    double start = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetTemperature(lamp);
        lamp.run.lampProblem.matrix.RestoreDiagonal();
        start = lamp.run.lampProblem.ResidualNorm(
            lamp.grid.cellValues.Item(lamp.grid.cellValues.IndexOf(u"T")).data.data());
        state.ResumeTiming();
        lamp.run.HeatStep(false, 3, -11, 1, 0);
    }
    state.counters["unknowns"] = lamp.run.lampProblem.unknownCount;
    state.counters["threads"] = threads;
    state.counters["lastSolveIterations"] = lamp.run.lampProblem.work.iterations;
    state.counters["relResidual"] = RelativeResidual(lamp, start);
}

BENCHMARK(BM_HeatStep)
    ->ArgNames({"n", "threads"})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({1000000, 8})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

#ifdef LUCIDRA_WITH_EIGEN
// Eigen on the matrix of the step (slot A: conduction and bounds), from 300 K
// to 1e-5 of the start residual, factorisation included.
void BM_HeatStepEigenIlut(benchmark::State &state) {
    // Single-threaded, as the heat runs are (the library links OpenMP).
    Eigen::setNbThreads(1);
    Lamp &lamp = GetLamp(static_cast<int>(state.range(0)));
    TSparseMatrix &m = lamp.run.lampProblem.matrix;
    m.RestoreDiagonal();
    const int n = m.Count();
    std::vector<Eigen::Triplet<double>> entries;
    Eigen::VectorXd b(n);
    for (int i = 1; i <= n; ++i) {
        const TSparseRow &row = m.Row(i);
        entries.emplace_back(i - 1, i - 1, row.d);
        for (int e = 0; e < row.Count(); ++e)
            entries.emplace_back(i - 1, row.Key(e) - 1, row.Coefficient(e));
        b[i - 1] = -row.c;
    }
    Eigen::SparseMatrix<double, Eigen::RowMajor> a(n, n);
    a.setFromTriplets(entries.begin(), entries.end());
    const Eigen::VectorXd x0 = Eigen::VectorXd::Constant(n, StartK);
    const double start = (a * x0 - b).norm();
    Eigen::BiCGSTAB<Eigen::SparseMatrix<double, Eigen::RowMajor>, Eigen::IncompleteLUT<double>> solver;
    solver.setTolerance(1e-5 * start / b.norm());
    solver.setMaxIterations(20000);
    Eigen::VectorXd x;
    for (auto _ : state) {
        solver.compute(a);
        x = solver.solveWithGuess(b, x0);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["unknowns"] = n;
    state.counters["iterations"] = static_cast<double>(solver.iterations());
    state.counters["relResidual"] = (a * x - b).norm() / start;
}

BENCHMARK(BM_HeatStepEigenIlut)
    ->ArgNames({"n"})
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
#endif

// The console's report, with each run's time per iteration and iteration
// counter kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Figures {
        double seconds = 0;
        double cpuSeconds = 0;
        double iterations = 0;
    };

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            Figures &f = figures[run.benchmark_name()];
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            // The best of repetitions: the least disturbed on a shared machine.
            if (f.seconds == 0 || seconds < f.seconds) {
                f.seconds = seconds;
                f.cpuSeconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            }
            const auto counter = run.counters.find("lastSolveIterations");
            if (counter != run.counters.end())
                f.iterations = counter->second;
        }
    }

    const Figures *Find(const std::string &name) const {
        const auto it = figures.find(name);
        return it == figures.end() ? nullptr : &it->second;
    }

  private:
    std::map<std::string, Figures> figures;
};

void PrintRatios(const RatioReporter &reporter) {
    // On a machine shared with other work the CPU time of a one-thread run is
    // the steadier figure; both are printed.
    std::printf("\nheat step, one thread, against Eigen BiCGSTAB + ILUT (goal: ratio <= 1)\n");
    for (const char *n : {"10000", "100000", "1000000"}) {
        const auto *ours = reporter.Find(std::string("BM_HeatStep/n:") + n + "/threads:1/real_time");
        const auto *eigen = reporter.Find(std::string("BM_HeatStepEigenIlut/n:") + n + "/real_time");
        if (ours && eigen)
            std::printf("  %8s unknowns: CPU %8.3f s against %8.3f s, ratio %.2f; wall %8.3f s against %8.3f s, "
                        "ratio %.2f\n",
                        n, ours->cpuSeconds, eigen->cpuSeconds, ours->cpuSeconds / eigen->cpuSeconds, ours->seconds,
                        eigen->seconds, ours->seconds / eigen->seconds);
        else if (ours)
            std::printf("  %8s unknowns: CPU %8.3f s, wall %8.3f s (no Eigen run)\n", n, ours->cpuSeconds,
                        ours->seconds);
    }
    const auto *one = reporter.Find("BM_HeatStep/n:1000000/threads:1/real_time");
    const auto *eight = reporter.Find("BM_HeatStep/n:1000000/threads:8/real_time");
    if (one && eight)
        std::printf("heat step, 10^6 unknowns, 8 threads against 1 (goal: efficiency >= 70 %%, iterations within "
                    "2 %%)\n  %.3f s against %.3f s: speed-up %.2f, efficiency %.0f %%; last solve's iterations "
                    "%.0f against %.0f\n",
                    eight->seconds, one->seconds, one->seconds / eight->seconds,
                    100 * one->seconds / eight->seconds / 8, eight->iterations, one->iterations);
}

}  // namespace

int main(int argc, char **argv) {
    platform::PreferPassiveOpenMpWait(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
