// Speed of the sparse solver on a heat matrix of a lamp cross-section, side by
// side with Eigen's BiCGSTAB and its incomplete-LU preconditioner (IncompleteLUT,
// Saad's ILUT) on the same matrix and to the same stopping rule:
// ||A x + c|| <= 1e-5 ||A x0 + c|| from the same start x0 = 300 K.
//
//   solver_sparse_bench --benchmark_filter=/1000000

#include "solver/heat/BiCGStab.h"
#include "solver/heat/SparseMatrix.h"

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Tolerance = 1e-5;
constexpr double StartK = 300;

// A meridian cross-section of an axisymmetric lamp, nx by ny cells on
// 1 mm <= x <= 21 mm, 0 <= y <= 12 mm: an aluminium base (200 W/m/K) below y = 3
// under a polymer body (0.2 W/m/K), a die source (W/mm^3) in the base near the
// axis; the bottom held by a heat sink (100000 W/m^2/K), the outer side and top
// cooled by air (10 W/m^2/K, 300 K), the inner side insulated. Conductances and
// sources are in the solver's units (lengths in mm, x 1000), as the heat
// assembly enters them: d -= G, a += G, c += P.
void BuildLampMatrix(TSparseMatrix &m, int nx, int ny) {
    const int n = nx * ny;
    m.Resize(n, StartK);
    const double x0 = 1.0, width = 20.0, height = 12.0;
    const double hx = width / nx, hy = height / ny;
    auto unknown = [nx](int i, int j) { return 1 + i + j * nx; };
    auto kapa = [hy](int j) { return (j + 0.5) * hy < 3.0 ? 200.0 : 0.2; };
    for (int u = 1; u <= n; ++u)
        m.Row(u).SetCapacity(4);
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const int u = unknown(i, j);
            TSparseRow &row = m.Row(u);
            const double xc = x0 + (i + 0.5) * hx;
            const double yc = (j + 0.5) * hy;
            const double k = kapa(j);
            auto join = [&](int v, double kOther, double length, double xFace, double distance) {
                // Harmonic mean of the two half-cell conductances, face swept by 2 pi.
                const double half = 0.5 * distance;
                const double g1 = k * length / half, g2 = kOther * length / half;
                const double g = 2 * Pi * xFace * g1 * g2 / (g1 + g2);
                row.d -= g;
                row.Add(g, v);
            };
            if (i > 0)
                join(unknown(i - 1, j), k, hy, xc - 0.5 * hx, hx);
            if (i + 1 < nx)
                join(unknown(i + 1, j), k, hy, xc + 0.5 * hx, hx);
            if (j > 0)
                join(unknown(i, j - 1), kapa(j - 1), hx, xc, hy);
            if (j + 1 < ny)
                join(unknown(i, j + 1), kapa(j + 1), hx, xc, hy);
            // Surface exchange: a = alpha 0.001, G = k / h, K = a G L face / (G + a).
            auto ambient = [&](double alpha, double length, double xFace, double h) {
                const double a = alpha * 0.001, g = k / h;
                const double kk = a * g * length * 2 * Pi * xFace / (g + a);
                row.d -= kk;
                row.c += StartK * kk;
            };
            if (j == 0)
                ambient(100000.0, hx, xc, 0.5 * hy);
            if (j + 1 == ny)
                ambient(10.0, hx, xc, 0.5 * hy);
            if (i + 1 == nx)
                ambient(10.0, hy, x0 + width, 0.5 * hx);
            if (xc < 3.0 && yc > 1.0 && yc < 2.0)
                row.c += 1000 * 0.05 * hx * hy * 2 * Pi * xc;  // 0.05 W/mm^3
        }
    }
}

struct Problem {
    TSparseMatrix matrix;
    Eigen::SparseMatrix<double, Eigen::RowMajor> a;
    Eigen::VectorXd b;
    double startResidual = 0;
};

// One problem per size, made once: building the 10^6 case takes longer than
// solving it.
Problem &GetProblem(int n) {
    static std::map<int, std::unique_ptr<Problem>> problems;
    std::unique_ptr<Problem> &p = problems[n];
    if (!p) {
        p = std::make_unique<Problem>();
        const int nx = static_cast<int>(std::lround(std::sqrt(n * 20.0 / 12.0)));
        const int ny = n / nx;
        BuildLampMatrix(p->matrix, nx, ny);
        const int size = p->matrix.Count();
        std::vector<Eigen::Triplet<double>> entries;
        p->b.resize(size);
        for (int i = 1; i <= size; ++i) {
            const TSparseRow &row = p->matrix.Row(i);
            entries.emplace_back(i - 1, i - 1, row.d);
            for (int e = 0; e < row.Count(); ++e)
                entries.emplace_back(i - 1, row.Key(e) - 1, row.Coefficient(e));
            p->b[i - 1] = -row.c;
        }
        p->a.resize(size, size);
        p->a.setFromTriplets(entries.begin(), entries.end());
        const Eigen::VectorXd x0 = Eigen::VectorXd::Constant(size, StartK);
        p->startResidual = (p->a * x0 - p->b).norm();
    }
    return *p;
}

void ResetStart(TSparseMatrix &m) {
    for (int i = 1; i <= m.Count(); ++i)
        m.Row(i).x = StartK;
}

// One solution as the heat step makes it: M = R = 200, tol 1e-5, w = 0.99,
// symmetric Gauss-Seidel.
void BM_BiCGStab(benchmark::State &state) {
    Problem &p = GetProblem(static_cast<int>(state.range(0)));
    const int n = p.matrix.Count();
    TSolveWork work;
    work.Init(n);
    work.preconditioner = 2;
    for (auto _ : state) {
        state.PauseTiming();
        ResetStart(p.matrix);
        state.ResumeTiming();
        SolveBiCGStab(p.matrix, 200, 200, Tolerance, 0.99, n, work);
    }
    state.counters["unknowns"] = n;
    state.counters["iterations"] = work.iterations;
    state.counters["relResidual"] = work.residual / p.startResidual;
}

// The same solver given as many iterations as it needs to reach the tolerance.
void BM_BiCGStabToTolerance(benchmark::State &state) {
    Problem &p = GetProblem(static_cast<int>(state.range(0)));
    const int n = p.matrix.Count();
    TSolveWork work;
    work.Init(n);
    work.preconditioner = 2;
    for (auto _ : state) {
        state.PauseTiming();
        ResetStart(p.matrix);
        state.ResumeTiming();
        SolveBiCGStab(p.matrix, 20000, 20000, Tolerance, 0.99, n, work);
    }
    state.counters["unknowns"] = n;
    state.counters["iterations"] = work.iterations;
    state.counters["relResidual"] = work.residual / p.startResidual;
}

// Eigen with IncompleteLUT: factorisation and solution, as a step on a matrix
// that was just assembled needs both.
// Eigen's default fill (droptol 1e-12, fill factor 10) and, with range(1) = 1, a
// light fill (droptol 1e-4, fill factor 1) close to the cost of our sweeps.
void BM_EigenIlut(benchmark::State &state) {
    Problem &p = GetProblem(static_cast<int>(state.range(0)));
    const Eigen::VectorXd x0 = Eigen::VectorXd::Constant(p.a.rows(), StartK);
    Eigen::BiCGSTAB<Eigen::SparseMatrix<double, Eigen::RowMajor>, Eigen::IncompleteLUT<double>> solver;
    if (state.range(1) == 1) {
        solver.preconditioner().setDroptol(1e-4);
        solver.preconditioner().setFillfactor(1);
    }
    // Eigen measures ||r|| / ||b||; this is the same rule as ours.
    solver.setTolerance(Tolerance * p.startResidual / p.b.norm());
    solver.setMaxIterations(20000);
    Eigen::VectorXd x;
    for (auto _ : state) {
        solver.compute(p.a);
        x = solver.solveWithGuess(p.b, x0);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["unknowns"] = static_cast<double>(p.a.rows());
    state.counters["iterations"] = static_cast<double>(solver.iterations());
    state.counters["relResidual"] = (p.a * x - p.b).norm() / p.startResidual;
}

// Eigen's solution alone, the factorisation made beforehand.
void BM_EigenIlutSolveOnly(benchmark::State &state) {
    Problem &p = GetProblem(static_cast<int>(state.range(0)));
    const Eigen::VectorXd x0 = Eigen::VectorXd::Constant(p.a.rows(), StartK);
    Eigen::BiCGSTAB<Eigen::SparseMatrix<double, Eigen::RowMajor>, Eigen::IncompleteLUT<double>> solver;
    solver.setTolerance(Tolerance * p.startResidual / p.b.norm());
    solver.setMaxIterations(20000);
    solver.compute(p.a);
    Eigen::VectorXd x;
    for (auto _ : state) {
        x = solver.solveWithGuess(p.b, x0);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["unknowns"] = static_cast<double>(p.a.rows());
    state.counters["iterations"] = static_cast<double>(solver.iterations());
    state.counters["relResidual"] = (p.a * x - p.b).norm() / p.startResidual;
}

BENCHMARK(BM_BiCGStab)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BiCGStabToTolerance)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenIlut)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"n", "light"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenIlutSolveOnly)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
