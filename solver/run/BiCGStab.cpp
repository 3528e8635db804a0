/*
 * Solves A x + c = 0 for unknowns 1 to n by preconditioned BiCGStab and blends the result into the
 * matrix rows. The solver compresses the matrix, copies the rows' diagonals, constants and start
 * values into the work vectors, and iterates there through the raw pointers of one Operator. The
 * rows stay untouched until the closing blend, which is skipped when the solution is not finite.
 * The return value is the residual norm at the start; the outcome, the last measured norm and the
 * scalars are left in the work object.
 */
#include "solver/run/BiCGStab.h"

#include "solver/run/SparseMatrix.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace {

// Below these the iteration has nothing left to do (breakdown of (r^, A p^),
// no change of x, a vanishing or negative omega).
constexpr double BreakdownLimit = 1e-64;
// Compared with the largest absolute step of x, not a relative one. Near x = 300 neighbouring
// doubles lie about 6e-14 apart, so such a step no longer alters x there.
constexpr double StagnationLimit = 1e-16;
// The blend never takes the new solution whole.
constexpr double MaxRelaxation = 0.9999;
// Below this relaxation nothing is solved.
constexpr double MinRelaxation = 1e-5;

// The compressed matrix with the diagonal and constant of this solution, as raw
// arrays for the inner loops.
struct Operator {
    // Unknowns count from 1; element 0 of the vectors is unused.
    int n = 0;
    // Row i holds its off-diagonal entries from start[i] up to, but not including, start[i + 1].
    const std::int64_t *start = nullptr;
    // Parts row i: entries before split[i] serve the forward sweep of Precondition, those from it
    // on the backward sweep.
    const std::int64_t *split = nullptr;
    const std::int32_t *column = nullptr;
    const double *value = nullptr;
    const double *diagonal = nullptr;
    const double *inverse = nullptr;
    const double *constant = nullptr;

    double Sum(const double *y, std::int64_t from, std::int64_t to) const {
        double sum = 0;
        for (std::int64_t k = from; k < to; ++k)
            sum += value[k] * y[column[k]];
        return sum;
    }
    // (A y)_i without the constant.
    double Product(const double *y, int i) const { return diagonal[i] * y[i] + Sum(y, start[i], start[i + 1]); }
};

// r = r^ = -(A x + c); returns ||r||.
double StartResidual(const Operator &a, const double *x, double *r, double *rHat) {
    double sum = 0;
    for (int i = 1; i <= a.n; ++i) {
        const double ri = -(a.Product(x, i) + a.constant[i]);
        r[i] = ri;
        // The shadow residual r^ stays fixed until the next restart, while r is updated in each
        // pass.
        rHat[i] = ri;
        sum += ri * ri;
    }
    return std::sqrt(sum);
}

// ||A x + c||.
double ResidualNorm(const Operator &a, const double *x) {
    double sum = 0;
    for (int i = 1; i <= a.n; ++i) {
        const double ri = a.Product(x, i) + a.constant[i];
        sum += ri * ri;
    }
    return std::sqrt(sum);
}

// out = M^-1 z with z_i = source(i), asked for once per i in increasing order,
// so the source may compute (and store) the vector as it goes.
template <typename Source>
void Precondition(int kind, const Operator &a, Source &&source, double *out) {
    const int n = a.n;
    if (kind == 1) {
        for (int i = 1; i <= n; ++i)
            out[i] = source(i) * a.inverse[i];
    } else if (kind == 2) {
        // Symmetric Gauss-Seidel, forward half: row i uses the entries of out already computed in
        // this sweep. With diagonals 2, off-diagonals 1 and z = (2, 3) it gives out = (1, 1).
        for (int i = 1; i <= n; ++i)
            out[i] = (source(i) - a.Sum(out, a.start[i], a.split[i])) * a.inverse[i];
        // The backward half corrects out in place from the last row up, without asking the source
        // again. The example's (1, 1) becomes (0.5, 1).
        for (int i = n; i >= 1; --i)
            out[i] -= a.Sum(out, a.split[i], a.start[i + 1]) * a.inverse[i];
    } else {
        for (int i = 1; i <= n; ++i)
            out[i] = source(i);
    }
}

// y = A z; returns (w, y).
double ProductDot(const Operator &a, const double *z, double *y, const double *w) {
    double dot = 0;
    for (int i = 1; i <= a.n; ++i) {
        const double yi = a.Product(z, i);
        y[i] = yi;
        dot += w[i] * yi;
    }
    return dot;
}

}  // namespace

bool TSolveWork::Init(int n) {
    // The old vectors go first, so a failed Init leaves the work empty with size 0.
    Destroy();
    if (n < 0)
        return false;
    try {
        for (std::vector<double> *vector : {&x, &r, &rHat, &p, &pHat, &s, &sHat, &t, &v, &diagonal,
                                            &inverseDiagonal, &constant})
            vector->assign(static_cast<std::size_t>(n) + 1, 0.0);
    } catch (const std::bad_alloc &) {
        Destroy();
        return false;
    }
    size = n;
    return true;
}

void TSolveWork::Destroy() {
    // Assigning an empty vector gives up the memory, which clear() would keep.
    for (std::vector<double> *vector :
         {&x, &r, &rHat, &p, &pHat, &s, &sHat, &t, &v, &diagonal, &inverseDiagonal, &constant})
        *vector = std::vector<double>();
    size = 0;
}

double SolveBiCGStab(TSparseMatrix &matrix, int maxIterations, int restart, double tolerance,
                     double relaxation, int n, TSolveWork &work) {
    n = std::clamp(n, 0, matrix.Count());
    work.first = 1;
    work.last = n;
    work.iterations = 0;
    // The vectors only grow: a smaller n reuses them with old contents, so whatever is read below
    // must be written first. The 0 returned on failure is also a possible residual; only the
    // status tells them apart.
    if ((work.size < n && !work.Init(n)) || !matrix.Compress(n)) {
        work.status = SolveStatus::NoMemory;
        return 0;
    }
    const TCompressedRows &z = matrix.Compressed();

    // The diagonal and constant of this solution: entries on the row's own
    // unknown join the diagonal, entries on unknowns outside 1..n count with
    // their rows' current values.
    for (int i = 1; i <= n; ++i) {
        const TSparseRow &row = matrix.Row(i);
        const double d = row.d + z.diagonalShift[static_cast<std::size_t>(i)];
        work.diagonal[static_cast<std::size_t>(i)] = d;
        work.inverseDiagonal[static_cast<std::size_t>(i)] = 1.0 / d;
        work.constant[static_cast<std::size_t>(i)] = row.c;
        // The iteration starts from the rows' present values.
        work.x[static_cast<std::size_t>(i)] = row.x;
    }
    for (const TCompressedRows::Outside &entry : z.outside)
        if (entry.key >= 1 && entry.key <= matrix.Count())
            work.constant[static_cast<std::size_t>(entry.row)] += entry.coefficient * matrix.Row(entry.key).x;

    Operator a;
    a.n = n;
    // These pointers hold only while the matrix is not compressed again and the work vectors are
    // not resized.
    a.start = z.start.data();
    a.split = z.split.data();
    a.column = z.column.data();
    a.value = z.value.data();
    a.diagonal = work.diagonal.data();
    a.inverse = work.inverseDiagonal.data();
    a.constant = work.constant.data();

    double *x = work.x.data();
    double *r = work.r.data();
    double *rHat = work.rHat.data();
    double *p = work.p.data();
    double *pHat = work.pHat.data();
    double *s = work.s.data();
    double *sHat = work.sHat.data();
    double *t = work.t.data();
    double *v = work.v.data();
    const int kind = work.preconditioner;

    const double r0 = StartResidual(a, x, r, rHat);
    work.residual = r0;
    if (!std::isfinite(r0)) {
        work.status = SolveStatus::NotFinite;
        return r0;
    }
    // Negated so that a NaN relaxation is skipped too.
    if (!(relaxation >= MinRelaxation)) {
        work.dxMax = 0;
        work.xMax = 300;
        work.status = SolveStatus::Skipped;
        return r0;
    }

    const int cycle = restart >= 1 ? restart : INT_MAX;
    int budget = maxIterations;
    int j = 1;
    int q = 0;
    double rho = 0;
    double alpha = work.alpha;
    double omega = work.omega;
    double rhoOld = work.rhoOld;
    double beta = work.beta;
    bool rhoKnown = false;
    SolveStatus status = SolveStatus::MaxIterations;
    while (budget >= j) {
        if (q == cycle) {
            // The result is dropped on purpose: r0 stays the norm of the first start, so the
            // tolerance keeps its reference across restarts.
            StartResidual(a, x, r, rHat);
            j = 1;
            q = 0;
            budget -= cycle;
            rhoKnown = false;
        } else {
            ++q;
        }
        ++work.iterations;
        if (!rhoKnown) {
            rho = 0;
            for (int i = 1; i <= n; ++i)
                rho += rHat[i] * r[i];
        }

        // p^ = M^-1 p, with p = r or p = r + beta (p - omega v) made on the way.
        if (j == 1) {
            Precondition(kind, a, [&](int i) { return p[i] = r[i]; }, pHat);
        } else {
            // Needs alpha, omega and rhoOld of the previous pass, so it comes before they are
            // replaced. Omega is not zero here, as that would have ended the previous pass.
            beta = (rho / rhoOld) * (alpha / omega);
            Precondition(kind, a, [&](int i) { return p[i] = r[i] + beta * (p[i] - omega * v[i]); }, pHat);
        }
        const double g = ProductDot(a, pHat, v, rHat);
        // Leaves before x is touched, so the blend takes the x of the last finished pass. A zero
        // start residual ends here too, since r^ is then zero.
        if (std::fabs(g) < BreakdownLimit) {
            status = SolveStatus::Breakdown;
            break;
        }
        alpha = rho / g;
        Precondition(kind, a, [&](int i) { return s[i] = r[i] - alpha * v[i]; }, sHat);

        double tt = 0;
        double ts = 0;
        for (int i = 1; i <= n; ++i) {
            const double ti = a.Product(sHat, i);
            t[i] = ti;
            tt += ti * ti;
            ts += ti * s[i];
        }
        // The tiny addend turns 0 / 0 into omega = 0 when t vanishes; x still takes the alpha step
        // before the stagnation test ends the loop.
        omega = ts / (tt + 1e-300);
        rhoOld = rho;

        double dxMax = 0;
        double rhoNext = 0;
        for (int i = 1; i <= n; ++i) {
            const double dx = alpha * pHat[i] + omega * sHat[i];
            x[i] += dx;
            const double ri = s[i] - omega * t[i];
            r[i] = ri;
            rhoNext += rHat[i] * ri;
            // A NaN dx compares false and leaves dxMax as it was, so a step of NaNs looks like
            // stagnation. The scan after the loop turns that into NotFinite.
            dxMax = std::max(dxMax, std::fabs(dx));
        }
        rho = rhoNext;
        rhoKnown = true;
        if (dxMax < StagnationLimit || omega < BreakdownLimit) {
            status = SolveStatus::Stagnation;
            break;
        }
        // Measured afresh from x, at the cost of another matrix product, so that rounding drift in
        // the updated r does not decide convergence.
        const double rr = ResidualNorm(a, x);
        work.residual = rr;
        if (!std::isfinite(rr)) {
            status = SolveStatus::NotFinite;
            break;
        }
        ++j;
        // Relative to the start: with r0 = 50 and tolerance 0.001 the loop ends once the norm is
        // below 0.05.
        if (rr / r0 < tolerance) {
            status = SolveStatus::Converged;
            break;
        }
    }
    work.rho = rho;
    work.rhoOld = rhoOld;
    work.alpha = alpha;
    work.beta = beta;
    work.omega = omega;
    // An overflow may leave no trace in the tests above: never blend a
    // non-finite value into the rows.
    for (int i = 1; i <= n && status != SolveStatus::NotFinite; ++i)
        if (!std::isfinite(x[i]))
            status = SolveStatus::NotFinite;
    work.status = status;
    if (status == SolveStatus::NotFinite)
        return r0;

    // With relaxation 1 the weight is 0.9999: a row at 300 and a solution of 310 give 309.999.
    const double weight = std::min(relaxation, MaxRelaxation);
    double xMax = -HUGE_VAL;
    double xMin = HUGE_VAL;
    double dxMax = 0;
    for (int i = 1; i <= n; ++i) {
        TSparseRow &row = matrix.Row(i);
        const double xNew = weight * x[i] + (1 - weight) * row.x;
        xMax = std::max(xMax, xNew);
        xMin = std::min(xMin, xNew);
        // The change this whole call makes to the rows, not the last iteration's step; it must be
        // read before row.x is overwritten.
        dxMax = std::max(dxMax, std::fabs(xNew - row.x));
        row.x = xNew;
    }
    // Without unknowns the infinite start values would remain, so 0 is reported.
    work.xMax = n > 0 ? xMax : 0;
    work.xMin = n > 0 ? xMin : 0;
    work.dxMax = dxMax;
    return r0;
}
