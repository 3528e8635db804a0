#pragma once

#include <cstdint>
#include <vector>

class TSparseMatrix;

// Why the last solution stopped. Every reason but NotFinite and NoMemory ends
// the same way: the result is blended into the rows' x.
enum class SolveStatus {
    Converged,      // fresh residual / start residual below the tolerance
    MaxIterations,  // the iteration budget is spent
    Breakdown,      // |(r^, A p^)| < 1e-64 (also: the system was already solved)
    Stagnation,     // largest change below 1e-16, or omega below 1e-64
    NotFinite,      // NaN or infinity in the residual: the rows are left as they were
    Skipped,        // relaxation w < 1e-5: nothing solved
    NoMemory        // the work vectors or the compressed rows could not be made
};

// The work area of SolveBiCGStab for one problem: the vectors of the iteration
// (indexed by unknown, 1..size), its scalars, and the statistics of the last
// solution. Preconditioner kind: 0 none, 1 diagonal (Jacobi), 2 a forward and a
// backward Gauss-Seidel sweep (symmetric Gauss-Seidel).
class TSolveWork {
  public:
    // Makes the vectors for unknowns 1..n; false when the memory is not there.
    bool Init(int n);
    void Destroy();

    int size = 0;
    std::vector<double> x, r, rHat, p, pHat, s, sHat, t, v, y;
    // The diagonal, its inverse and the constant as the iteration uses them;
    // the compressed entries divided by their row's diagonal (for the sweeps).
    std::vector<double> diagonal, inverseDiagonal, constant;
    std::vector<double> lowerScaled, upperScaled;
    // The sums of each block of rows, added in block order afterwards.
    static constexpr int SumsPerBlock = 2;
    std::vector<double> partials;
    double rho = 0;
    double rhoOld = 0;
    double alpha = 0;
    double beta = 0;
    double omega = 0;
    // Of the last solution: largest and smallest new x, largest |change| of x.
    double xMax = 0;
    double xMin = 0;
    double dxMax = 0;
    int preconditioner = 2;
    int first = 1;
    int last = 0;
    // Of the last solution: iterations made, why it stopped and the last fresh
    // residual norm ||A x + c||.
    int iterations = 0;
    SolveStatus status = SolveStatus::Converged;
    double residual = 0;
};

// Solves rows 1..n of the matrix by BiCGStab (van der Vorst 1992, SIAM J. Sci.
// Stat. Comput. 13, 631) with the work's preconditioner, starting from the rows'
// x, restarting every R iterations (each restart takes R from the budget M, so
// no more than M iterations are made), and stopping when ||A x + c|| falls below
// tol times its start value. The rows then receive w' x_new + (1 - w') x_old
// with w' = min(w, 0.9999); with w < 1e-5 nothing is solved (largest change 0,
// largest x 300). Returns the residual norm at the start (NaN when the memory
// for the work was not there).
double SolveBiCGStab(TSparseMatrix &matrix, int maxIterations, int restart, double tolerance,
                     double relaxation, int n, TSolveWork &work);
