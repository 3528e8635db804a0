/*
 * Holds a linear system as separately growing rows and turns it into compact lower and upper
 * arrays for a solver. Each row keeps its diagonal d, constant c and unknown x apart from the list
 * of off-diagonal coefficients, in the sense d * x + sum(a * x) + c = 0. Rows are counted from 1,
 * which frees key 0 to mean the constant. A stamp shared by the rows and the matrix tells Compress
 * whether its arrays are still current. These arrays hold no d, c or x, so the diagonals can be
 * saved, restored and relaxed without compressing again.
 */
#include "solver/heat/SparseMatrix.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Growth of a full row: a finite-volume row has only a few neighbours.
constexpr int RowGrowth = 4;

}  // namespace

// ---- TSparseRow ------------------------------------------------------------------

void TSparseRow::Init() {
    Destroy();
    x = 0;
    d = 0;
    c = 0;
}

// Drops the old entries, d and c but keeps x. A capacity of 0 is valid and gives an empty row,
// while a negative one returns false. After a failed allocation the row is empty yet usable, since
// Add can grow it from nothing.
bool TSparseRow::SetCapacity(int m) {
    Destroy();
    d = 0;
    c = 0;
    Touch();
    if (m <= 0)
        return m == 0;
    std::unique_ptr<std::int32_t[]> newKeys(new (std::nothrow) std::int32_t[static_cast<std::size_t>(m)]());
    std::unique_ptr<double[]> newCoefficients(new (std::nothrow) double[static_cast<std::size_t>(m)]());
    if (!newKeys || !newCoefficients)
        return false;
    // The members change only after both allocations have succeeded, so keys and coefficients
    // always have the same length.
    keys = std::move(newKeys);
    coefficients = std::move(newCoefficients);
    capacity = m;
    return true;
}

// Keeps the storage, so a row can be refilled without allocating, and leaves x alone.
void TSparseRow::Clear() {
    std::fill_n(keys.get(), capacity, 0);
    std::fill_n(coefficients.get(), capacity, 0.0);
    count = 0;
    c = 0;
    d = 0;
    Touch();
}

// Collects contributions: a key already present has its coefficient increased, so Add(2, 7) and
// Add(3, 7) leave one entry of 5. New keys go to the end, and Refill depends on that order being
// repeated. On a failed allocation the row stays as it was and false is returned.
bool TSparseRow::Add(double value, std::int32_t key) {
    if (key == 0) {
        // No Touch is needed, as the constant is not part of the compressed arrays.
        c += value;
        return true;
    }
    for (int j = 0; j < count; ++j) {
        if (keys[static_cast<std::size_t>(j)] == key) {
            coefficients[static_cast<std::size_t>(j)] += value;
            Touch();
            return true;
        }
    }
    if (count >= capacity) {
        const int grown = capacity + RowGrowth;
        std::unique_ptr<std::int32_t[]> newKeys(new (std::nothrow) std::int32_t[static_cast<std::size_t>(grown)]());
        std::unique_ptr<double[]> newCoefficients(new (std::nothrow) double[static_cast<std::size_t>(grown)]());
        if (!newKeys || !newCoefficients)
            return false;
        std::copy_n(keys.get(), count, newKeys.get());
        std::copy_n(coefficients.get(), count, newCoefficients.get());
        keys = std::move(newKeys);
        coefficients = std::move(newCoefficients);
        capacity = grown;
    }
    keys[static_cast<std::size_t>(count)] = key;
    coefficients[static_cast<std::size_t>(count)] = value;
    ++count;
    Touch();
    return true;
}

bool TSparseRow::Check() const {
    if (!std::isfinite(d) || d == 0)
        return false;
    double sum = 0;
    for (int j = 0; j < count; ++j)
        sum += coefficients[static_cast<std::size_t>(j)];
    // A NaN sum fails the comparison.
    return std::fabs(sum) / (std::fabs(d) + 1e-12) <= 1.00000001;
}

void TSparseRow::Destroy() {
    keys.reset();
    coefficients.reset();
    capacity = 0;
    count = 0;
    Touch();
}

// An absent key gives 0, the same as a stored zero. The constant cannot be read this way, because
// Add never stores key 0 in the list.
double TSparseRow::CoefficientOf(std::int32_t key) const {
    for (int j = 0; j < count; ++j)
        if (keys[static_cast<std::size_t>(j)] == key)
            return coefficients[static_cast<std::size_t>(j)];
    return 0;
}

// ---- TSparseMatrix ---------------------------------------------------------------

TSparseMatrix::TSparseMatrix() : stamp(std::make_unique<std::uint64_t>(0)) {}

// Builds n + 1 rows so that row numbers serve as indices, with row 0 as a placeholder. Old rows
// are discarded first, so nothing carries over, and after a failure the matrix is empty.
bool TSparseMatrix::Resize(int n, double x0) {
    Clear();
    if (n < 0)
        return false;
    try {
        rows.resize(static_cast<std::size_t>(n) + 1);
        order.resize(static_cast<std::size_t>(n) + 1);
    } catch (const std::bad_alloc &) {
        Clear();
        return false;
    }
    for (int j = 0; j <= n; ++j) {
        TSparseRow &row = rows[static_cast<std::size_t>(j)];
        // The stamp lives in its own heap allocation, so this pointer does not depend on where the
        // matrix object itself lies.
        row.stamp = stamp.get();
        row.number = j;
        row.x = j == 0 ? 0 : x0;
        order[static_cast<std::size_t>(j)] = j;
    }
    count = n;
    ++*stamp;
    return true;
}

void TSparseMatrix::Clear() {
    // Assigning fresh vectors gives the memory back, which clear() would not do.
    rows = std::vector<TSparseRow>();
    order = std::vector<std::int32_t>();
    compressed = TCompressedRows();
    count = 0;
    ++*stamp;
}

// Row numbers start at 1, so 0 can mean that no row fails. A negative limit covers all rows and
// one above the row count is cut down to it.
int TSparseMatrix::FirstFailingRow(int limit) const {
    const int last = limit >= 0 ? std::min(limit, count) : count;
    for (int i = 1; i <= last; ++i)
        if (!rows[static_cast<std::size_t>(i)].Check())
            return i;
    return 0;
}

bool TSparseMatrix::Check(int limit) const { return FirstFailingRow(limit) == 0; }

// The A and B snapshots are independent and cover only d and c. A coefficient added to the list
// after saving stays there when the diagonals are restored.
void TSparseMatrix::SaveDiagonal() {
    for (TSparseRow &row : rows) {
        row.dA = row.d;
        row.cA = row.c;
    }
}

void TSparseMatrix::RestoreDiagonal() {
    for (TSparseRow &row : rows) {
        row.d = row.dA;
        row.c = row.cA;
    }
}

void TSparseMatrix::SaveDiagonalB() {
    for (TSparseRow &row : rows) {
        row.dB = row.d;
        row.cB = row.c;
    }
}

void TSparseMatrix::RestoreDiagonalB() {
    for (TSparseRow &row : rows) {
        row.d = row.dB;
        row.c = row.cB;
    }
}

// Strengthens the diagonal without moving the solution, by taking the added part back through c at
// the current x. With d = -2, x = 300 and f = 0.5, c rises by 300 and d becomes -3: -900 + 300
// equals the former -600.
void TSparseMatrix::Relax(double f, int n) {
    const int last = std::min(n, count);
    for (int i = 1; i <= last; ++i) {
        TSparseRow &row = rows[static_cast<std::size_t>(i)];
        // Must come before d is scaled, since the correction uses the old diagonal.
        row.c -= f * row.d * row.x;
        row.d *= 1 + f;
    }
}

// Takes the cheapest way that is valid: nothing if the stamp and size are unchanged, new values
// alone if the pattern of keys is the same, and otherwise a full rebuild.
bool TSparseMatrix::Compress(int n) {
    n = std::clamp(n, 0, count);
    if (compressedStamp == *stamp && compressed.n == n && !compressed.lowerStart.empty())
        return true;
    if (compressed.n == n && !compressed.lowerStart.empty() && Refill(n)) {
        compressedStamp = *stamp;
        return true;
    }
    try {
        Rebuild(n);
    } catch (const std::bad_alloc &) {
        compressed = TCompressedRows();
        // Rebuild may have stopped halfway, so the arrays are dropped and the stamp is set to a
        // value the counter does not reach in practice.
        compressedStamp = ~std::uint64_t(0);
        return false;
    }
    compressedStamp = *stamp;
    return true;
}

// Compares the keys of all rows before it writes a value, so a false result leaves the arrays
// untouched. Both the keys and their order within each row must match the last rebuild.
bool TSparseMatrix::Refill(int n) {
    TCompressedRows &z = compressed;
    for (int i = 1; i <= n; ++i) {
        const TSparseRow &row = rows[static_cast<std::size_t>(i)];
        const std::int64_t first = z.entryStart[static_cast<std::size_t>(i)];
        if (z.entryStart[static_cast<std::size_t>(i) + 1] - first != row.count)
            return false;
        for (int j = 0; j < row.count; ++j)
            if (z.entryKey[static_cast<std::size_t>(first + j)] != row.keys[static_cast<std::size_t>(j)])
                return false;
    }
    for (int i = 1; i <= n; ++i) {
        const TSparseRow &row = rows[static_cast<std::size_t>(i)];
        const std::int64_t first = z.entryStart[static_cast<std::size_t>(i)];
        // Diagonal entries are summed below, so the old total has to go first; the other parts are
        // simply overwritten.
        z.diagonalShift[static_cast<std::size_t>(i)] = 0;
        for (int j = 0; j < row.count; ++j) {
            const std::size_t e = static_cast<std::size_t>(first + j);
            const std::size_t slot = static_cast<std::size_t>(z.entrySlot[e]);
            const double a = row.coefficients[static_cast<std::size_t>(j)];
            switch (z.entryPart[e]) {
            case TCompressedRows::Part::Lower:
                z.lowerValue[slot] = a;
                break;
            case TCompressedRows::Part::Upper:
                z.upperValue[slot] = a;
                break;
            case TCompressedRows::Part::Diagonal:
                z.diagonalShift[slot] += a;
                break;
            case TCompressedRows::Part::Outside:
                z.outside[slot].coefficient = a;
                break;
            }
        }
    }
    return true;
}

// Counts the entries to size the arrays, then sorts each row into them. It also records for every
// original entry which part and slot it went to, which is what lets Refill skip the sorting.
void TSparseMatrix::Rebuild(int n) {
    TCompressedRows &z = compressed;
    std::int64_t nLower = 0;
    std::int64_t nUpper = 0;
    std::int64_t nEntries = 0;
    for (int i = 1; i <= n; ++i) {
        const TSparseRow &row = rows[static_cast<std::size_t>(i)];
        nEntries += row.count;
        for (int j = 0; j < row.count; ++j) {
            const std::int32_t key = row.keys[static_cast<std::size_t>(j)];
            nLower += key >= 1 && key < i;
            nUpper += key > i && key <= n;
        }
    }
    z.n = n;
    // Size n + 2 leaves room for a closing start at n + 1, so the run of row i is always start[i]
    // up to start[i + 1].
    z.lowerStart.assign(static_cast<std::size_t>(n) + 2, 0);
    z.upperStart.assign(static_cast<std::size_t>(n) + 2, 0);
    z.lowerColumn.resize(static_cast<std::size_t>(nLower));
    z.lowerValue.resize(static_cast<std::size_t>(nLower));
    z.upperColumn.resize(static_cast<std::size_t>(nUpper));
    z.upperValue.resize(static_cast<std::size_t>(nUpper));
    z.diagonalShift.assign(static_cast<std::size_t>(n) + 1, 0.0);
    z.outside.clear();
    z.entryStart.assign(static_cast<std::size_t>(n) + 2, 0);
    z.entryKey.resize(static_cast<std::size_t>(nEntries));
    z.entryPart.resize(static_cast<std::size_t>(nEntries));
    z.entrySlot.resize(static_cast<std::size_t>(nEntries));

    // Insertion into the sorted run of the row (rows are short); the entries
    // already placed in the run follow their moved values.
    std::vector<std::int64_t> runEntry(8);
    auto insert = [&runEntry, &z](std::vector<std::int32_t> &column, std::vector<double> &value,
                                  std::int64_t first, std::int64_t &end, std::int32_t key, double a,
                                  std::int64_t entry) {
        if (static_cast<std::size_t>(end - first) >= runEntry.size())
            runEntry.resize(runEntry.size() * 2);
        std::int64_t p = end;
        // Shifts larger keys up by one: putting 4 into the run 2, 5, 9 moves 9 and then 5. Each
        // shifted entry gets its new slot recorded, or Refill would later write its value under
        // another column.
        while (p > first && column[static_cast<std::size_t>(p - 1)] > key) {
            column[static_cast<std::size_t>(p)] = column[static_cast<std::size_t>(p - 1)];
            value[static_cast<std::size_t>(p)] = value[static_cast<std::size_t>(p - 1)];
            const std::int64_t moved = runEntry[static_cast<std::size_t>(p - 1 - first)];
            runEntry[static_cast<std::size_t>(p - first)] = moved;
            z.entrySlot[static_cast<std::size_t>(moved)] = p;
            --p;
        }
        column[static_cast<std::size_t>(p)] = key;
        value[static_cast<std::size_t>(p)] = a;
        runEntry[static_cast<std::size_t>(p - first)] = entry;
        z.entrySlot[static_cast<std::size_t>(entry)] = p;
        ++end;
    };
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    std::int64_t entry = 0;
    for (int i = 1; i <= n; ++i) {
        const TSparseRow &row = rows[static_cast<std::size_t>(i)];
        const std::int64_t lowerFirst = lower;
        const std::int64_t upperFirst = upper;
        z.lowerStart[static_cast<std::size_t>(i)] = lower;
        z.upperStart[static_cast<std::size_t>(i)] = upper;
        z.entryStart[static_cast<std::size_t>(i)] = entry;
        // The lower run is complete before the upper one starts: each run keeps
        // its own record of which entry sits where.
        for (int pass = 0; pass < 2; ++pass) {
            for (int j = 0; j < row.count; ++j) {
                const std::int32_t key = row.keys[static_cast<std::size_t>(j)];
                const double a = row.coefficients[static_cast<std::size_t>(j)];
                const std::int64_t e = entry + j;
                // For row 2 with n = 3 and the keys 3, 1, 2 and 7, key 1 goes to the lower part, 3
                // to the upper, 2 to the diagonal shift and 7 to the outside list.
                const bool inside = key >= 1 && key <= n && key != i;
                if (pass == 0 && inside && key < i) {
                    z.entryPart[static_cast<std::size_t>(e)] = TCompressedRows::Part::Lower;
                    insert(z.lowerColumn, z.lowerValue, lowerFirst, lower, key, a, e);
                } else if (pass == 1 && inside && key > i) {
                    z.entryPart[static_cast<std::size_t>(e)] = TCompressedRows::Part::Upper;
                    insert(z.upperColumn, z.upperValue, upperFirst, upper, key, a, e);
                } else if (pass == 1 && key == i) {
                    z.entryPart[static_cast<std::size_t>(e)] = TCompressedRows::Part::Diagonal;
                    z.entrySlot[static_cast<std::size_t>(e)] = i;
                    // A row's own number may appear among its keys, as Add does not divert it to
                    // d; such coefficients are gathered separately here.
                    z.diagonalShift[static_cast<std::size_t>(i)] += a;
                } else if (pass == 1 && !inside && key != i) {
                    z.entryPart[static_cast<std::size_t>(e)] = TCompressedRows::Part::Outside;
                    z.entrySlot[static_cast<std::size_t>(e)] = static_cast<std::int64_t>(z.outside.size());
                    // Keys beyond the first n rows have no column in the arrays, so the
                    // coefficient is kept with its row and key.
                    z.outside.push_back({i, key, a});
                }
                if (pass == 1)
                    z.entryKey[static_cast<std::size_t>(e)] = key;
            }
        }
        entry += row.count;
    }
    // Closes the run of the last row; with n = 0 these are the only starts written after the zero
    // fill.
    z.lowerStart[static_cast<std::size_t>(n) + 1] = lower;
    z.upperStart[static_cast<std::size_t>(n) + 1] = upper;
    z.entryStart[static_cast<std::size_t>(n) + 1] = entry;
}
