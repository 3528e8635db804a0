// The restarted, preconditioned BiCGStab against a dense Gaussian elimination,
// and its blending, skipping and stopping rules.

#include "solver/heat/BiCGStab.h"

#include "solver/heat/SparseMatrix.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using Dense = std::vector<std::vector<double>>;

// x with A x + c = 0 for the rows 1..n (all other unknowns held at their rows'
// x), by Gaussian elimination with partial pivoting.
std::vector<double> DenseSolve(const TSparseMatrix &m, int n) {
    Dense a(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n) + 1, 0.0));
    for (int i = 1; i <= n; ++i) {
        const TSparseRow &row = m.Row(i);
        auto &line = a[static_cast<std::size_t>(i - 1)];
        line[static_cast<std::size_t>(i - 1)] += row.d;
        line[static_cast<std::size_t>(n)] = -row.c;
        for (int j = 0; j < row.Count(); ++j) {
            const int k = row.Key(j);
            if (k <= n)
                line[static_cast<std::size_t>(k - 1)] += row.Coefficient(j);
            else
                line[static_cast<std::size_t>(n)] -= row.Coefficient(j) * m.Row(k).x;
        }
    }
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int i = col + 1; i < n; ++i)
            if (std::fabs(a[i][col]) > std::fabs(a[pivot][col]))
                pivot = i;
        std::swap(a[col], a[pivot]);
        for (int i = col + 1; i < n; ++i) {
            const double f = a[i][col] / a[col][col];
            for (int k = col; k <= n; ++k)
                a[i][k] -= f * a[col][k];
        }
    }
    std::vector<double> x(static_cast<std::size_t>(n) + 1, 0.0);
    for (int i = n - 1; i >= 0; --i) {
        double sum = a[i][n];
        for (int k = i + 1; k < n; ++k)
            sum -= a[i][k] * x[static_cast<std::size_t>(k + 1)];
        x[static_cast<std::size_t>(i + 1)] = sum / a[i][i];
    }
    return x;
}

double ResidualNorm(const TSparseMatrix &m, int n) {
    double sum = 0;
    for (int i = 1; i <= n; ++i) {
        const TSparseRow &row = m.Row(i);
        double ri = row.d * row.x + row.c;
        for (int j = 0; j < row.Count(); ++j)
            ri += row.Coefficient(j) * m.Row(row.Key(j)).x;
        sum += ri * ri;
    }
    return std::sqrt(sum);
}

// A random sparse system of n rows with about five neighbours each, diagonally
// dominant: symmetric with a negative diagonal (the heat rows' signs; sign = 1
// flips it to positive definite), or non-symmetric with coefficients of both
// signs (an upwinded transport term).
void MakeSystem(TSparseMatrix &m, int n, bool symmetric, unsigned seed, double sign = -1) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    ASSERT_TRUE(m.Resize(n, 0));
    for (int i = 1; i <= n; ++i)
        ASSERT_TRUE(m.Row(i).SetCapacity(4));
    for (int i = 1; i <= n; ++i) {
        for (int e = 0; e < 3; ++e) {
            const int k = 1 + static_cast<int>(random() % static_cast<unsigned>(n));
            if (k == i)
                continue;
            const double g = 0.1 + unit(random);
            if (symmetric) {
                m.Row(i).Add(g, k);
                m.Row(i).d -= g;
                m.Row(k).Add(g, i);
                m.Row(k).d -= g;
            } else {
                const double a = (unit(random) < 0.3 ? -1 : 1) * g;
                m.Row(i).Add(a, k);
                m.Row(i).d -= std::fabs(a) + 0.5 * unit(random);
            }
        }
        m.Row(i).d -= 0.05;
        m.Row(i).c = 10 * (unit(random) - 0.3);
        m.Row(i).x = 300 + unit(random);
    }
    if (sign > 0) {
        for (int i = 1; i <= n; ++i) {
            TSparseRow &row = m.Row(i);
            row.d = -row.d;
            for (int j = 0; j < row.Count(); ++j)
                row.Add(-2 * row.Coefficient(j), row.Key(j));
        }
    }
}

struct SystemCase {
    const char *name;
    bool symmetric;
    double sign;
    int preconditioner;
};

// Without a preconditioner a negative-definite system makes omega negative at
// once, which ends the iteration; the heat rows are always preconditioned.
const SystemCase systemCases[] = {
    {"symmetric positive-definite, none", true, 1, 0},
    {"symmetric positive-definite, Jacobi", true, 1, 1},
    {"symmetric positive-definite, Gauss-Seidel", true, 1, 2},
    {"symmetric negative-definite, Jacobi", true, -1, 1},
    {"symmetric negative-definite, Gauss-Seidel", true, -1, 2},
    {"non-symmetric, Jacobi", false, -1, 1},
    {"non-symmetric, Gauss-Seidel", false, -1, 2},
};

TEST(BiCGStab, MatchesDenseSolveAndBlendsWithTheOldValues) {
    const int n = 80;
    for (const SystemCase &c : systemCases) {
        SCOPED_TRACE(c.name);
        TSparseMatrix m;
        MakeSystem(m, n, c.symmetric, 7, c.sign);
        const std::vector<double> exact = DenseSolve(m, n);
        std::vector<double> old(static_cast<std::size_t>(n) + 1);
        for (int i = 1; i <= n; ++i)
            old[static_cast<std::size_t>(i)] = m.Row(i).x;

        TSolveWork work;
        ASSERT_TRUE(work.Init(n));
        work.preconditioner = c.preconditioner;
        // w = 1 is clipped: the rows get 0.9999 of the solution and 0.0001 of
        // their old value.
        const double r0 = SolveBiCGStab(m, 400, 400, 1e-13, 1.0, n, work);
        EXPECT_GT(r0, 0);
        EXPECT_EQ(work.status, SolveStatus::Converged);
        EXPECT_LE(work.iterations, 400);
        double xMax = -1e300, xMin = 1e300, dxMax = 0;
        for (int i = 1; i <= n; ++i) {
            const double expected = 0.9999 * exact[static_cast<std::size_t>(i)] + 0.0001 * old[static_cast<std::size_t>(i)];
            EXPECT_NEAR(m.Row(i).x, expected, 1e-9 * (1 + std::fabs(expected))) << "row " << i;
            xMax = std::max(xMax, m.Row(i).x);
            xMin = std::min(xMin, m.Row(i).x);
            dxMax = std::max(dxMax, std::fabs(m.Row(i).x - old[static_cast<std::size_t>(i)]));
        }
        EXPECT_DOUBLE_EQ(work.xMax, xMax);
        EXPECT_DOUBLE_EQ(work.xMin, xMin);
        EXPECT_NEAR(work.dxMax, dxMax, 1e-12 * dxMax);
    }
}

TEST(BiCGStab, RelaxationBelowTheLimitSolvesNothing) {
    const int n = 30;
    TSparseMatrix m;
    MakeSystem(m, n, true, 3);
    std::vector<double> old;
    for (int i = 0; i <= n; ++i)
        old.push_back(m.Row(i).x);
    const double expected = ResidualNorm(m, n);
    TSolveWork work;
    ASSERT_TRUE(work.Init(n));
    work.dxMax = 5;
    const double r0 = SolveBiCGStab(m, 200, 200, 1e-5, 0.0, n, work);
    EXPECT_NEAR(r0, expected, 1e-12 * expected);
    EXPECT_EQ(work.dxMax, 0);
    EXPECT_EQ(work.xMax, 300);
    EXPECT_EQ(work.status, SolveStatus::Skipped);
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(m.Row(i).x, old[static_cast<std::size_t>(i)]);
}

TEST(BiCGStab, SolvedSystemStopsAtTheBreakdownTestInTheFirstIteration) {
    // Two cells at 350 K joined to each other, the second also to 350 K ambient.
    TSparseMatrix m;
    ASSERT_TRUE(m.Resize(2, 350));
    m.Row(1).Add(2.0, 2);
    m.Row(1).d = -2;
    m.Row(2).Add(2.0, 1);
    m.Row(2).d = -3;
    m.Row(2).c = 350;
    TSolveWork work;
    ASSERT_TRUE(work.Init(2));
    EXPECT_EQ(SolveBiCGStab(m, 200, 200, 1e-5, 0.99, 2, work), 0);
    EXPECT_EQ(work.iterations, 1);
    EXPECT_EQ(work.status, SolveStatus::Breakdown);
    EXPECT_EQ(m.Row(1).x, 350);
    EXPECT_EQ(m.Row(2).x, 350);
    EXPECT_EQ(work.dxMax, 0);
}

TEST(BiCGStab, RestartsStayWithinTheBudget) {
    const int n = 200;
    for (int preconditioner : {1, 2}) {
        SCOPED_TRACE(preconditioner);
        TSparseMatrix m;
        MakeSystem(m, n, false, 11);
        const std::vector<double> exact = DenseSolve(m, n);
        TSolveWork work;
        work.preconditioner = preconditioner;
        // The work area grows to the system when it was made smaller.
        ASSERT_TRUE(work.Init(5));
        SolveBiCGStab(m, 7, 3, 1e-30, 0.9999, n, work);
        EXPECT_EQ(work.status, SolveStatus::MaxIterations);
        EXPECT_LE(work.iterations, 7);
        // Short restarted cycles still converge, only more slowly.
        for (int pass = 0; pass < 200 && ResidualNorm(m, n) > 1e-10; ++pass)
            SolveBiCGStab(m, 12, 4, 1e-12, 0.9999, n, work);
        for (int i = 1; i <= n; ++i)
            EXPECT_NEAR(m.Row(i).x, exact[static_cast<std::size_t>(i)], 1e-8);
    }
}

TEST(BiCGStab, SolvesLeadingRowsWithTheOthersHeld) {
    const int n = 40;
    TSparseMatrix m;
    MakeSystem(m, n, true, 5);
    // Row 1 also carries an entry on its own unknown, which joins the diagonal.
    m.Row(1).Add(-0.5, 1);
    const int part = 25;
    std::vector<double> exact = DenseSolve(m, part);
    std::vector<double> held;
    for (int i = part + 1; i <= n; ++i)
        held.push_back(m.Row(i).x);
    TSolveWork work;
    ASSERT_TRUE(work.Init(n));
    std::vector<double> old;
    for (int i = 0; i <= part; ++i)
        old.push_back(m.Row(i).x);
    SolveBiCGStab(m, 300, 300, 1e-13, 0.9999, part, work);
    EXPECT_EQ(work.last, part);
    for (int i = 1; i <= part; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        EXPECT_NEAR(m.Row(i).x, 0.9999 * exact[k] + 0.0001 * old[k], 1e-9 * exact[k]) << i;
    }
    for (int i = part + 1; i <= n; ++i)
        EXPECT_EQ(m.Row(i).x, held[static_cast<std::size_t>(i - part - 1)]);
}

TEST(BiCGStab, NonFiniteSystemsLeaveTheRowsAlone) {
    const int n = 20;
    TSparseMatrix m;
    MakeSystem(m, n, true, 9);
    m.Row(4).c = std::numeric_limits<double>::quiet_NaN();
    TSolveWork work;
    ASSERT_TRUE(work.Init(n));
    const double r0 = SolveBiCGStab(m, 200, 200, 1e-5, 0.99, n, work);
    EXPECT_TRUE(std::isnan(r0));
    EXPECT_EQ(work.status, SolveStatus::NotFinite);
    for (int i = 1; i <= n; ++i)
        EXPECT_TRUE(std::isfinite(m.Row(i).x));

    // A zero diagonal that slipped past the check makes the preconditioner
    // divide by zero: the iterate is thrown away instead of blended in.
    MakeSystem(m, n, false, 9);
    m.Row(6).d = 0;
    work.preconditioner = 2;
    SolveBiCGStab(m, 200, 200, 1e-5, 0.99, n, work);
    EXPECT_EQ(work.status, SolveStatus::NotFinite);
    for (int i = 1; i <= n; ++i)
        EXPECT_TRUE(std::isfinite(m.Row(i).x));
}

// The rows are shared among threads in fixed blocks and the sums added in
// block order: one thread and several give the same bits.
TEST(BiCGStab, SameResultOnAnyNumberOfThreads) {
    const int n = 40000;
    std::vector<double> reference;
    int referenceIterations = 0;
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        TSparseMatrix m;
        MakeSystem(m, n, false, 7);
        TSolveWork work;
        work.preconditioner = 2;
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        SolveBiCGStab(m, 30, 30, 1e-12, 0.9, n, work);
        omp_set_num_threads(saved);
        std::vector<double> x(static_cast<std::size_t>(n) + 1);
        for (int i = 1; i <= n; ++i)
            x[static_cast<std::size_t>(i)] = m.Row(i).x;
        if (reference.empty()) {
            reference = x;
            referenceIterations = work.iterations;
            continue;
        }
        EXPECT_EQ(work.iterations, referenceIterations);
        EXPECT_TRUE(x == reference);
    }
}

}  // namespace
