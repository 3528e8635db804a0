#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Sparse linear systems assembled row by row. Row i (1..n) stands for
//
//   d_i x_i + sum_k a_ik x_k + c_i = 0,
//
// with d the diagonal, c the constant (the accumulator of key 0) and a short
// list of off-diagonal entries keyed by the number of the unknown they multiply,
// in the order the keys were first added. Each row also carries the current
// value x of its unknown (start of the next solution, receiver of its result)
// and two saved pairs of diagonal and constant.
//
// Assembly stays cheap and local (a finite-volume row has a handful of
// neighbours); before solving, the matrix compresses the entries into one
// contiguous, column-sorted array (rebuilt only when an entry changed since),
// which is what the iteration streams through. When the rows hold the same keys
// in the same order as at the last compression (a matrix assembled again for the
// next step), only the values are written into their places.

class TSparseRow {
  public:
    TSparseRow() = default;
    TSparseRow(const TSparseRow &) = delete;
    TSparseRow &operator=(const TSparseRow &) = delete;
    TSparseRow(TSparseRow &&) = default;
    TSparseRow &operator=(TSparseRow &&) = default;

    // Empty row: no entries, capacity 0, x = 0.
    void Init();
    // Drops the entries and makes room for m of them; count, keys, coefficients,
    // c and d become 0. False when the allocation fails (the row is then empty).
    bool SetCapacity(int m);
    // Count 0, all slots of the capacity 0, c = d = 0; the capacity stays.
    void Clear();
    // Key 0 adds to c; a present key adds to its coefficient; a new key is
    // appended, growing the capacity by 4 when it is full. False only when that
    // growth fails to allocate (the row is then unchanged).
    bool Add(double value, std::int32_t key);
    // |sum of the coefficients| <= 1.00000001 (|d| + 1e-12), with d finite and
    // not 0 (a row with d = 0 cannot be preconditioned).
    bool Check() const;
    // Frees the entry arrays.
    void Destroy();

    int Count() const { return count; }
    int Capacity() const { return capacity; }
    // Entry j, 0 <= j < Count().
    std::int32_t Key(int j) const { return keys[static_cast<std::size_t>(j)]; }
    double Coefficient(int j) const { return coefficients[static_cast<std::size_t>(j)]; }
    // The coefficient of key, 0 when absent.
    double CoefficientOf(std::int32_t key) const;

    std::int32_t number = 0;
    double x = 0;
    double d = 0;
    double c = 0;
    // Slot A (SaveDiagonal) and slot B (kept by the heat step between its inner
    // iterations).
    double dA = 0;
    double cA = 0;
    double dB = 0;
    double cB = 0;

  private:
    friend class TSparseMatrix;
    void Touch() {
        if (stamp)
            ++*stamp;
    }

    int capacity = 0;
    int count = 0;
    std::unique_ptr<std::int32_t[]> keys;
    std::unique_ptr<double[]> coefficients;
    // The owning matrix's change counter (null for a row on its own).
    std::uint64_t *stamp = nullptr;
};

// The entries of rows 1..n in compressed form, split into the strictly lower
// part (columns below the row) and the strictly upper part, each sorted by
// column and stored contiguously, so that a Gauss-Seidel sweep streams through
// only the half it needs. The lower entries of row i are lowerStart[i] ..
// lowerStart[i + 1] - 1, likewise the upper ones. An entry whose key is the
// row's own unknown is folded into diagonalShift; entries on unknowns outside
// 1..n are kept apart in outside.
struct TCompressedRows {
    struct Outside {
        std::int32_t row;
        std::int32_t key;
        double coefficient;
    };

    int n = 0;
    std::vector<std::int64_t> lowerStart;  // n + 2
    std::vector<std::int32_t> lowerColumn;
    std::vector<double> lowerValue;
    std::vector<std::int64_t> upperStart;  // n + 2
    std::vector<std::int32_t> upperColumn;
    std::vector<double> upperValue;
    // Sum of own-key coefficients per row (n + 1).
    std::vector<double> diagonalShift;
    std::vector<Outside> outside;

    // Where each row entry went, in row order (row i's entries from
    // entryStart[i]): its key, and the index into the part that holds it.
    enum class Part : std::uint8_t { Lower, Upper, Diagonal, Outside };
    std::vector<std::int64_t> entryStart;  // n + 2
    std::vector<std::int32_t> entryKey;
    std::vector<Part> entryPart;
    std::vector<std::int64_t> entrySlot;
};

class TSparseMatrix {
  public:
    TSparseMatrix();
    TSparseMatrix(const TSparseMatrix &) = delete;
    TSparseMatrix &operator=(const TSparseMatrix &) = delete;

    // Clears, then makes rows 0..n; row j gets number j and x = x0, no entry
    // room; order[j] = j. False (matrix cleared) when an allocation fails.
    bool Resize(int n, double x0);
    // Frees all rows; count 0.
    void Clear();
    // TSparseRow::Check on rows 1..n, or on rows 1..limit when limit >= 0
    // (at most n); false at the first row that fails.
    bool Check(int limit) const;
    // The first row (1..) that Check would fail, 0 when none.
    int FirstFailingRow(int limit) const;
    // d and c of every row into slot A, or back from it.
    void SaveDiagonal();
    void RestoreDiagonal();
    // The same with slot B.
    void SaveDiagonalB();
    void RestoreDiagonalB();
    // For rows 1..n: c -= f d x, then d *= 1 + f. The solution is unchanged at
    // convergence and each solution moves less.
    void Relax(double f, int n);

    int Count() const { return count; }
    TSparseRow &Row(int i) { return rows[static_cast<std::size_t>(i)]; }
    const TSparseRow &Row(int i) const { return rows[static_cast<std::size_t>(i)]; }
    // The row that holds the equation of unknown u (row 0 for u = 0).
    TSparseRow &RowOf(int u) { return rows[static_cast<std::size_t>(order[static_cast<std::size_t>(u)])]; }
    int Order(int u) const { return order[static_cast<std::size_t>(u)]; }

    // The entries of rows 1..n compressed, rebuilt when any entry changed since
    // the last call or n differs. False when the memory is not there.
    bool Compress(int n);
    const TCompressedRows &Compressed() const { return compressed; }

  private:
    // Rebuilds the compressed rows from scratch.
    void Rebuild(int n);
    // Writes the values into the places of the last compression; false when the
    // keys of some row differ from that compression's.
    bool Refill(int n);

    int count = 0;
    std::vector<TSparseRow> rows;
    std::vector<std::int32_t> order;
    // Bumped by every entry change of an owned row; heap-held so that the rows'
    // pointer to it stays valid.
    std::unique_ptr<std::uint64_t> stamp;
    std::uint64_t compressedStamp = ~std::uint64_t(0);
    TCompressedRows compressed;
};
