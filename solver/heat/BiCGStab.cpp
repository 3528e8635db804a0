#include "solver/heat/BiCGStab.h"

#include "solver/heat/SparseMatrix.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <omp.h>

namespace {

// Below these the iteration has nothing left to do (breakdown of (r^, A p^),
// no change of x, a vanishing or negative omega).
constexpr double BreakdownLimit = 1e-64;
constexpr double StagnationLimit = 1e-16;
// The blend never takes the new solution whole.
constexpr double MaxRelaxation = 0.9999;
// Below this relaxation nothing is solved.
constexpr double MinRelaxation = 1e-5;

// Four partial sums, so that a long sum is not one chain of dependent
// additions (the order of the additions is fixed, so results do not vary).
struct Sum4 {
    void Add(int i, double x) { lane[i & 3] += x; }
    double Total() const { return (lane[0] + lane[1]) + (lane[2] + lane[3]); }
    double lane[4] = {0, 0, 0, 0};
};

// The rows are cut into blocks of a fixed length, whatever the number of
// threads; a sum is made per block and the blocks' sums are added in block
// order, so every result is the same on any number of threads.
constexpr int BlockRows = 4096;
// Below this the threads cost more than they save.
constexpr int ParallelRows = 3 * BlockRows;

int BlockCount(int n) { return (n + BlockRows - 1) / BlockRows; }

// One shared run over the row blocks. The region takes its task from here
// rather than from the runtime's own hand-over of the caller's variables,
// which ThreadSanitizer cannot see (the runtime is not instrumented); the
// atomics show it the hand-over to the threads and back. One region at a time.
struct BlockTask {
    int n = 0;
    int blocks = 0;
    void (*run)(const void *body, int block, int first, int last) = nullptr;
    const void *body = nullptr;
    std::atomic<int> finished{0};
};

std::mutex blockTaskLock;
std::atomic<BlockTask *> currentBlockTask{nullptr};

void RunBlockTask(BlockTask &task) {
    const std::lock_guard<std::mutex> lock(blockTaskLock);
    currentBlockTask.store(&task, std::memory_order_release);
#pragma omp parallel
    {
        BlockTask *t = currentBlockTask.load(std::memory_order_acquire);
        // Blocks go to whichever thread is free: on a busy machine a thread
        // may lose its core, and the others take its share.
#pragma omp for schedule(dynamic, 1)
        for (int b = 0; b < t->blocks; ++b)
            t->run(t->body, b, 1 + b * BlockRows, std::min(t->n, (b + 1) * BlockRows));
        t->finished.fetch_add(1, std::memory_order_release);
    }
    (void)task.finished.load(std::memory_order_acquire);
}

// body(block, first row, last row) for every block of rows 1..n.
template <typename Body>
void ForEachBlock(int n, const Body &body) {
    const int blocks = BlockCount(n);
    // A team of one is made and freed by the runtime at every region: the
    // loop runs bare instead.
    if (n < ParallelRows || omp_get_max_threads() == 1) {
        for (int b = 0; b < blocks; ++b)
            body(b, 1 + b * BlockRows, std::min(n, (b + 1) * BlockRows));
        return;
    }
    BlockTask task;
    task.n = n;
    task.blocks = blocks;
    task.body = &body;
    task.run = [](const void *f, int block, int first, int last) {
        (*static_cast<const Body *>(f))(block, first, last);
    };
    RunBlockTask(task);
}

// The blocks' partial results: up to SumsPerBlock per block.
struct Partials {
    double *value;
    int blocks;
    double &At(int block, int m) const { return value[block * TSolveWork::SumsPerBlock + m]; }
    double Total(int m) const {
        double total = 0;
        for (int b = 0; b < blocks; ++b)
            total += At(b, m);
        return total;
    }
    double Max(int m) const {
        double largest = 0;
        for (int b = 0; b < blocks; ++b)
            largest = std::max(largest, At(b, m));
        return largest;
    }
};

// sum_i term(i) over rows 1..n, by blocks.
template <typename Term>
double BlockSum(int n, const Partials &partials, Term &&term) {
    ForEachBlock(n, [&](int b, int first, int last) {
        Sum4 sum;
        for (int i = first; i <= last; ++i)
            sum.Add(i, term(i));
        partials.At(b, 0) = sum.Total();
    });
    return partials.Total(0);
}

// The compressed matrix with the diagonal and constant of this solution, as raw
// arrays for the inner loops. The sweeps use the entries divided by their
// row's diagonal, so that each row adds one multiply-add to the chain of
// dependent rows, the neighbour it waits for coming last.
struct Operator {
    int n = 0;
    const std::int64_t *lowerStart = nullptr;
    const std::int32_t *lowerColumn = nullptr;
    const double *lowerValue = nullptr;
    const double *lowerScaled = nullptr;
    const std::int64_t *upperStart = nullptr;
    const std::int32_t *upperColumn = nullptr;
    const double *upperValue = nullptr;
    const double *upperScaled = nullptr;
    const double *diagonal = nullptr;
    const double *inverse = nullptr;
    const double *constant = nullptr;

    // (L y)_i and (U y)_i, the strictly lower and upper parts of row i.
    double Lower(const double *y, int i) const {
        double sum = 0;
        for (std::int64_t k = lowerStart[i]; k < lowerStart[i + 1]; ++k)
            sum += lowerValue[k] * y[lowerColumn[k]];
        return sum;
    }
    double Upper(const double *y, int i) const {
        double sum = 0;
        for (std::int64_t k = upperStart[i]; k < upperStart[i + 1]; ++k)
            sum += upperValue[k] * y[upperColumn[k]];
        return sum;
    }
    // (A y)_i without the constant.
    double Product(const double *y, int i) const { return diagonal[i] * y[i] + Lower(y, i) + Upper(y, i); }

    // y_i = z_i / d_i - sum_(k < i) (a_ik / d_i) y_k, columns ascending.
    double Forward(double zi, const double *y, int i) const {
        double acc = zi * inverse[i];
        for (std::int64_t k = lowerStart[i]; k < lowerStart[i + 1]; ++k)
            acc -= lowerScaled[k] * y[lowerColumn[k]];
        return acc;
    }
    // out_i = y_i - sum_(k > i) (a_ik / d_i) out_k, columns descending.
    double Backward(double yi, const double *out, int i) const {
        double acc = yi;
        for (std::int64_t k = upperStart[i + 1] - 1; k >= upperStart[i]; --k)
            acc -= upperScaled[k] * out[upperColumn[k]];
        return acc;
    }
};

// r = r^ = -(A x + c); returns ||r||.
double StartResidual(const Operator &a, const Partials &partials, const double *x, double *r, double *rHat) {
    return std::sqrt(BlockSum(a.n, partials, [&](int i) {
        const double ri = -(a.Product(x, i) + a.constant[i]);
        r[i] = ri;
        rHat[i] = ri;
        return ri * ri;
    }));
}

// ||A x + c||.
double ResidualNorm(const Operator &a, const Partials &partials, const double *x) {
    return std::sqrt(BlockSum(a.n, partials, [&](int i) {
        const double ri = a.Product(x, i) + a.constant[i];
        return ri * ri;
    }));
}

// out = M^-1 z with z_i = source(i), asked for once per i (in increasing order
// with the Gauss-Seidel sweeps, so the source may make and store the vector as
// it goes); then consume(i, (A out)_i, sums) for every i, block by block, the
// block's Sum4s left in its partials. y is a sweep buffer. The sweeps are
// sequential (each row waits for the rows before it); the rest runs by blocks.
//
// The symmetric Gauss-Seidel preconditioner M = (D + L) D^-1 (D + U) is applied
// as y = (D + L)^-1 z, out = (D + U)^-1 D y. Since (D + U) out = D y, the
// product A out = D y + L out needs only the lower part (Eisenstat 1981, SIAM J.
// Sci. Stat. Comput. 2, 1): a sweep and a half instead of two full products.
template <int Sums, typename Source, typename Consumer>
void PreconditionedProduct(int kind, const Operator &a, const Partials &partials, Source &&source, double *out,
                           double *y, Consumer &&consume) {
    const int n = a.n;
    auto consumeBlocks = [&](auto &&product) {
        ForEachBlock(n, [&](int b, int first, int last) {
            Sum4 sums[Sums];
            for (int i = first; i <= last; ++i)
                consume(i, product(i), sums);
            for (int m = 0; m < Sums; ++m)
                partials.At(b, m) = sums[m].Total();
        });
    };
    if (kind == 2) {
        for (int i = 1; i <= n; ++i)
            y[i] = a.Forward(source(i), y, i);
        for (int i = n; i >= 1; --i)
            out[i] = a.Backward(y[i], out, i);
        consumeBlocks([&](int i) { return a.diagonal[i] * y[i] + a.Lower(out, i); });
        return;
    }
    ForEachBlock(n, [&](int, int first, int last) {
        for (int i = first; i <= last; ++i)
            out[i] = kind == 1 ? source(i) * a.inverse[i] : source(i);
    });
    consumeBlocks([&](int i) { return a.Product(out, i); });
}

}  // namespace

bool TSolveWork::Init(int n) {
    Destroy();
    if (n < 0)
        return false;
    try {
        for (std::vector<double> *vector : {&x, &r, &rHat, &p, &pHat, &s, &sHat, &t, &v, &y, &diagonal,
                                            &inverseDiagonal, &constant})
            vector->assign(static_cast<std::size_t>(n) + 1, 0.0);
        partials.assign(static_cast<std::size_t>(BlockCount(n)) * SumsPerBlock, 0.0);
    } catch (const std::bad_alloc &) {
        Destroy();
        return false;
    }
    size = n;
    return true;
}

void TSolveWork::Destroy() {
    for (std::vector<double> *vector :
         {&x, &r, &rHat, &p, &pHat, &s, &sHat, &t, &v, &y, &diagonal, &inverseDiagonal, &constant,
          &lowerScaled, &upperScaled, &partials})
        *vector = std::vector<double>();
    size = 0;
}

double SolveBiCGStab(TSparseMatrix &matrix, int maxIterations, int restart, double tolerance,
                     double relaxation, int n, TSolveWork &work) {
    n = std::clamp(n, 0, matrix.Count());
    work.first = 1;
    work.last = n;
    work.iterations = 0;
    // Without memory nothing is solved; NaN keeps a caller that only reads the
    // residual from taking that for convergence.
    const double failed = std::numeric_limits<double>::quiet_NaN();
    if ((work.size < n && !work.Init(n)) || !matrix.Compress(n)) {
        work.status = SolveStatus::NoMemory;
        return failed;
    }
    const TCompressedRows &z = matrix.Compressed();

    // The diagonal and constant of this solution: entries on the row's own
    // unknown join the diagonal, entries on unknowns outside 1..n count with
    // their rows' current values.
    ForEachBlock(n, [&](int, int first, int last) {
        for (int i = first; i <= last; ++i) {
            const TSparseRow &row = matrix.Row(i);
            const double d = row.d + z.diagonalShift[static_cast<std::size_t>(i)];
            work.diagonal[static_cast<std::size_t>(i)] = d;
            work.inverseDiagonal[static_cast<std::size_t>(i)] = 1.0 / d;
            work.constant[static_cast<std::size_t>(i)] = row.c;
            work.x[static_cast<std::size_t>(i)] = row.x;
        }
    });
    for (const TCompressedRows::Outside &entry : z.outside)
        if (entry.key >= 1 && entry.key <= matrix.Count())
            work.constant[static_cast<std::size_t>(entry.row)] += entry.coefficient * matrix.Row(entry.key).x;
    if (work.preconditioner == 2) {
        try {
            work.lowerScaled.resize(z.lowerValue.size());
            work.upperScaled.resize(z.upperValue.size());
        } catch (const std::bad_alloc &) {
            work.status = SolveStatus::NoMemory;
            return failed;
        }
        ForEachBlock(n, [&](int, int first, int last) {
            for (int i = first; i <= last; ++i) {
                const double inverse = work.inverseDiagonal[static_cast<std::size_t>(i)];
                for (std::int64_t k = z.lowerStart[static_cast<std::size_t>(i)];
                     k < z.lowerStart[static_cast<std::size_t>(i) + 1]; ++k)
                    work.lowerScaled[static_cast<std::size_t>(k)] =
                        z.lowerValue[static_cast<std::size_t>(k)] * inverse;
                for (std::int64_t k = z.upperStart[static_cast<std::size_t>(i)];
                     k < z.upperStart[static_cast<std::size_t>(i) + 1]; ++k)
                    work.upperScaled[static_cast<std::size_t>(k)] =
                        z.upperValue[static_cast<std::size_t>(k)] * inverse;
            }
        });
    }

    Operator a;
    a.n = n;
    a.lowerStart = z.lowerStart.data();
    a.lowerColumn = z.lowerColumn.data();
    a.lowerValue = z.lowerValue.data();
    a.lowerScaled = work.lowerScaled.data();
    a.upperStart = z.upperStart.data();
    a.upperColumn = z.upperColumn.data();
    a.upperValue = z.upperValue.data();
    a.upperScaled = work.upperScaled.data();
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
    double *y = work.y.data();
    const int kind = work.preconditioner;
    const Partials partials{work.partials.data(), BlockCount(n)};

    const double r0 = StartResidual(a, partials, x, r, rHat);
    work.residual = r0;
    if (!std::isfinite(r0)) {
        work.status = SolveStatus::NotFinite;
        return r0;
    }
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
            StartResidual(a, partials, x, r, rHat);
            j = 1;
            q = 0;
            budget -= cycle;
            rhoKnown = false;
        } else {
            ++q;
        }
        ++work.iterations;
        if (!rhoKnown)
            rho = BlockSum(n, partials, [&](int i) { return rHat[i] * r[i]; });

        // p^ = M^-1 p, with p = r or p = r + beta (p - omega v) made on the way;
        // v = A p^ and g = (r^, v).
        auto takeV = [&](int i, double vi, Sum4 *sums) {
            v[i] = vi;
            sums[0].Add(i, rHat[i] * vi);
        };
        if (j == 1) {
            PreconditionedProduct<1>(kind, a, partials, [&](int i) { return p[i] = r[i]; }, pHat, y, takeV);
        } else {
            beta = (rho / rhoOld) * (alpha / omega);
            PreconditionedProduct<1>(
                kind, a, partials, [&](int i) { return p[i] = r[i] + beta * (p[i] - omega * v[i]); }, pHat, y,
                takeV);
        }
        const double g = partials.Total(0);
        if (std::fabs(g) < BreakdownLimit) {
            status = SolveStatus::Breakdown;
            break;
        }
        alpha = rho / g;

        // s = r - alpha v, s^ = M^-1 s, t = A s^.
        PreconditionedProduct<2>(
            kind, a, partials, [&](int i) { return s[i] = r[i] - alpha * v[i]; }, sHat, y,
            [&](int i, double ti, Sum4 *sums) {
                t[i] = ti;
                sums[0].Add(i, ti * ti);
                sums[1].Add(i, ti * s[i]);
            });
        omega = partials.Total(1) / (partials.Total(0) + 1e-300);
        rhoOld = rho;

        ForEachBlock(n, [&](int b, int first, int last) {
            double largest = 0;
            Sum4 rhoNext;
            for (int i = first; i <= last; ++i) {
                const double dx = alpha * pHat[i] + omega * sHat[i];
                x[i] += dx;
                const double ri = s[i] - omega * t[i];
                r[i] = ri;
                rhoNext.Add(i, rHat[i] * ri);
                largest = std::max(largest, std::fabs(dx));
            }
            partials.At(b, 0) = rhoNext.Total();
            partials.At(b, 1) = largest;
        });
        rho = partials.Total(0);
        const double dxMax = partials.Max(1);
        rhoKnown = true;
        if (dxMax < StagnationLimit || omega < BreakdownLimit) {
            status = SolveStatus::Stagnation;
            break;
        }
        const double rr = ResidualNorm(a, partials, x);
        work.residual = rr;
        if (!std::isfinite(rr)) {
            status = SolveStatus::NotFinite;
            break;
        }
        ++j;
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

    const double weight = std::min(relaxation, MaxRelaxation);
    double xMax = -HUGE_VAL;
    double xMin = HUGE_VAL;
    double dxMax = 0;
    for (int i = 1; i <= n; ++i) {
        TSparseRow &row = matrix.Row(i);
        const double xNew = weight * x[i] + (1 - weight) * row.x;
        xMax = std::max(xMax, xNew);
        xMin = std::min(xMin, xNew);
        dxMax = std::max(dxMax, std::fabs(xNew - row.x));
        row.x = xNew;
    }
    work.xMax = n > 0 ? xMax : 0;
    work.xMin = n > 0 ? xMin : 0;
    work.dxMax = dxMax;
    return r0;
}
