// Rows and matrix of the sparse solver: entry bookkeeping, capacity growth, the
// diagonal-dominance check, saved diagonals, relaxation and the compressed form.

#include "solver/heat/SparseMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Returns the keys in storage order, so one vector comparison checks the number of entries, the
// keys and their order together.
std::vector<int> Keys(const TSparseRow &row) {
    std::vector<int> keys;
    for (int j = 0; j < row.Count(); ++j)
        keys.push_back(row.Key(j));
    return keys;
}

TEST(SparseRow, AddSumsRepeatedKeysAndKeyZeroGoesToConstant) {
    TSparseRow row;
    ASSERT_TRUE(row.SetCapacity(4));
    row.d = -3;
    row.Add(1.5, 7);
    row.Add(2.0, 7);
    row.Add(0.25, 0);
    row.Add(0.5, 0);
    EXPECT_EQ(row.Count(), 1);
    EXPECT_DOUBLE_EQ(row.CoefficientOf(7), 3.5);
    EXPECT_DOUBLE_EQ(row.c, 0.75);
    // Add writes either to an entry or to c; d is set by assignment alone and must come through
    // all four calls unchanged.
    EXPECT_DOUBLE_EQ(row.d, -3);
    // A key without an entry reads as 0, so a caller need not ask first whether it is present.
    EXPECT_DOUBLE_EQ(row.CoefficientOf(8), 0);
}

TEST(SparseRow, GrowsByFourAndKeepsEntriesInOrder) {
    TSparseRow row;
    ASSERT_TRUE(row.SetCapacity(4));
    // Unsorted keys tell insertion order from key order: a row that sorted itself would give 1, 3,
    // 5, 9, 12 further down.
    const int keys[] = {9, 3, 12, 5};
    for (int j = 0; j < 4; ++j)
        row.Add(j + 1.0, keys[j]);
    EXPECT_EQ(row.Capacity(), 4);
    // The fifth distinct key meets a full row of 4. Growth to 8 has to carry over both keys and
    // coefficients, since either could be lost when the storage moves.
    row.Add(10.0, 1);
    EXPECT_EQ(row.Capacity(), 8);
    EXPECT_EQ(Keys(row), (std::vector<int>{9, 3, 12, 5, 1}));
    for (int j = 0; j < 4; ++j)
        EXPECT_DOUBLE_EQ(row.Coefficient(j), j + 1.0);
    EXPECT_DOUBLE_EQ(row.Coefficient(4), 10.0);

    // A row without room (the dice rows) grows from nothing.
    TSparseRow empty;
    empty.Init();
    empty.Add(1.0, 2);
    EXPECT_EQ(empty.Capacity(), 4);
    EXPECT_EQ(Keys(empty), (std::vector<int>{2}));
}

TEST(SparseRow, SetCapacityAndClearEmptyTheRow) {
    TSparseRow row;
    row.Init();
    row.x = 310;
    row.Add(1.0, 2);
    row.Add(1.0, 0);
    row.d = -1;
    // The first Add already gave the row room for 4, so this call also shrinks it. The new
    // capacity is exactly 3, not a multiple of four.
    ASSERT_TRUE(row.SetCapacity(3));
    EXPECT_EQ(row.Count(), 0);
    EXPECT_EQ(row.Capacity(), 3);
    EXPECT_EQ(row.c, 0);
    EXPECT_EQ(row.d, 0);
    // x is the value of the unknown, not a part of its equation, and survives when the equation is
    // dropped.
    EXPECT_EQ(row.x, 310);

    row.Add(2.0, 4);
    row.Add(2.0, 0);
    row.d = -2;
    // Unlike SetCapacity, Clear leaves the room as it was, so a row can be assembled again without
    // growing.
    row.Clear();
    EXPECT_EQ(row.Count(), 0);
    EXPECT_EQ(row.Capacity(), 3);
    EXPECT_EQ(row.c, 0);
    EXPECT_EQ(row.d, 0);
    // Only the new key may show; the old key 4 would reappear if Clear left the count standing.
    row.Add(1.0, 6);
    EXPECT_EQ(Keys(row), (std::vector<int>{6}));
}

// The cases fit a comparison of the signed coefficient sum with the magnitude of d, equality
// allowed. With d = -1 the pair 3 and -2.5 sums to 0.5 and passes, though the magnitudes sum to
// 5.5; with d = -2 the sum 2.5 fails.
TEST(SparseRow, CheckAcceptsConductionRowsAndRefusesWeakOrEmptyDiagonals) {
    struct Case {
        const char *name;
        double d;
        std::vector<double> coefficients;
        bool pass;
    };
    // Comparisons with NaN are false, so a check that merely refuses a sum above the diagonal
    // would let NaN through. An infinite diagonal would likewise beat any finite sum.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"pure conduction: coefficients sum to -d", -3.0, {1.0, 1.5, 0.5}, true},
        {"convection adds to the diagonal", -4.0, {1.0, 1.5, 0.5}, true},
        {"positive diagonal", 2.0, {-1.0, -1.0}, true},
        {"coefficients above the diagonal", -2.0, {1.5, 1.0}, false},
        {"mixed signs cancel", -1.0, {3.0, -2.5}, true},
        // A row with d = 0 cannot be preconditioned, even without entries.
        {"empty row", 0.0, {}, false},
        {"zero diagonal with zero entries", 0.0, {0.0}, false},
        {"NaN diagonal", nan, {1.0}, false},
        {"NaN coefficient", -2.0, {nan}, false},
        {"infinite diagonal", std::numeric_limits<double>::infinity(), {1.0}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSparseRow row;
        row.Init();
        // Keys count up from 2 so that each coefficient gets its own entry; key 0 would go to c
        // and equal keys would be summed.
        int key = 2;
        for (double a : c.coefficients)
            row.Add(a, key++);
        row.d = c.d;
        EXPECT_EQ(row.Check(), c.pass);
    }
}

TEST(SparseMatrix, ResizeNumbersRowsAndSetsTheStartValue) {
    TSparseMatrix m;
    ASSERT_TRUE(m.Resize(5, 300));
    EXPECT_EQ(m.Count(), 5);
    // The loop includes 5: Resize(5) gives rows 0 to 5, and Count() leaves out row 0.
    for (int j = 0; j <= 5; ++j) {
        EXPECT_EQ(m.Row(j).number, j);
        EXPECT_EQ(m.Order(j), j);
        // Rows start without room; the first Add or a SetCapacity provides it.
        EXPECT_EQ(m.Row(j).Capacity(), 0);
    }
    EXPECT_EQ(m.Row(3).x, 300);
    // A term for unknown 0 lands in row 0, which is no equation.
    m.RowOf(0).Add(1.0, 0);
    EXPECT_EQ(m.Row(0).c, 1.0);
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
    EXPECT_FALSE(m.Resize(-1, 0));
}

TEST(SparseMatrix, CheckCoversEveryRowUnlessLimited) {
    TSparseMatrix m;
    ASSERT_TRUE(m.Resize(4, 0));
    // Rows 1 to 3 are sound, with a coefficient of 1 against a diagonal of magnitude 2, which
    // leaves row 4 as the only one to fail.
    for (int i = 1; i <= 3; ++i) {
        m.Row(i).d = -2;
        m.Row(i).Add(1.0, i + 1);
    }
    // Row 4 stays empty with d = 0, like a dice row that nothing was coupled to.
    EXPECT_FALSE(m.Check(-1));
    EXPECT_EQ(m.FirstFailingRow(-1), 4);
    EXPECT_TRUE(m.Check(3));
    // A limit beyond the last row still covers row 4, so the check fails as it does without a
    // limit.
    EXPECT_FALSE(m.Check(10));
    m.Row(4).d = -1;
    EXPECT_TRUE(m.Check(-1));
    // Row 2 now sums to 1 + 5 = 6 against 2.
    m.Row(2).Add(5.0, 1);
    EXPECT_EQ(m.FirstFailingRow(-1), 2);
}

TEST(SparseMatrix, SavedDiagonalsAndRelaxation) {
    TSparseMatrix m;
    ASSERT_TRUE(m.Resize(3, 10));
    for (int i = 1; i <= 3; ++i) {
        m.Row(i).d = -2.0 * i;
        m.Row(i).c = 1.0 * i;
    }
    // Each save holds d and c together, and the two stores are independent: restoring the first
    // must leave the second intact for RestoreDiagonalB.
    m.SaveDiagonal();
    m.Row(2).d = 7;
    m.Row(2).c = 8;
    m.SaveDiagonalB();
    m.RestoreDiagonal();
    EXPECT_EQ(m.Row(2).d, -4);
    EXPECT_EQ(m.Row(2).c, 2);
    m.RestoreDiagonalB();
    EXPECT_EQ(m.Row(2).d, 7);
    EXPECT_EQ(m.Row(2).c, 8);

    // Puts back d = -2i and c = i, the values from which the relaxation below is worked out.
    m.RestoreDiagonal();
    // Rows 1..2 only: c -= f d x, d *= 1 + f.
    m.Relax(0.5, 2);
    // Row 1 gets c = 1 + 10 = 11 and d = -3. At x = 10 the added terms cancel, -1 * 10 + 10 = 0,
    // so relaxation does not move a solution already reached.
    EXPECT_DOUBLE_EQ(m.Row(1).c, 1.0 - 0.5 * -2.0 * 10);
    EXPECT_DOUBLE_EQ(m.Row(1).d, -3.0);
    EXPECT_DOUBLE_EQ(m.Row(2).c, 2.0 - 0.5 * -4.0 * 10);
    // Row 3 lies beyond the limit of 2 and keeps both values.
    EXPECT_DOUBLE_EQ(m.Row(3).d, -6.0);
    EXPECT_DOUBLE_EQ(m.Row(3).c, 3.0);
}

TEST(SparseMatrix, CompressedRowsAreSortedSplitAndFollowChanges) {
    TSparseMatrix m;
    ASSERT_TRUE(m.Resize(4, 1));
    // Row 3 takes its keys in the order 4, 1, 3, 2; the compressed form must sort them into
    // columns 1 and 2 below the diagonal and 4 above it.
    m.Row(3).Add(1.0, 4);
    m.Row(3).Add(2.0, 1);
    m.Row(3).Add(0.5, 3);  // own unknown: joins the diagonal
    m.Row(3).Add(4.0, 2);
    m.Row(2).Add(8.0, 9);  // no such unknown within 1..4
    ASSERT_TRUE(m.Compress(4));
    const TCompressedRows &z = m.Compressed();
    // The entries of row i run from start[i] up to, not including, start[i + 1], so the last row
    // needs one start more.
    ASSERT_EQ(z.lowerStart[3 + 1] - z.lowerStart[3], 2);
    ASSERT_EQ(z.upperStart[3 + 1] - z.upperStart[3], 1);
    const std::int64_t b = z.lowerStart[3];
    EXPECT_EQ(z.lowerColumn[b], 1);
    EXPECT_EQ(z.lowerColumn[b + 1], 2);
    EXPECT_EQ(z.lowerValue[b + 1], 4.0);
    EXPECT_EQ(z.upperColumn[z.upperStart[3]], 4);
    EXPECT_EQ(z.diagonalShift[3], 0.5);
    // A term on an unknown out of range is kept with its row instead of being dropped.
    ASSERT_EQ(z.outside.size(), 1u);
    EXPECT_EQ(z.outside[0].row, 2);

    // This entry comes after a Compress, so the next one must notice the change and not hand back
    // the old layout.
    m.Row(1).Add(3.0, 2);
    ASSERT_TRUE(m.Compress(4));
    EXPECT_EQ(m.Compressed().upperStart[2] - m.Compressed().upperStart[1], 1);
    // A smaller system moves the entries on unknown 4 outside.
    ASSERT_TRUE(m.Compress(3));
    // The entry of row 3 on unknown 4 joins the one of row 2 on unknown 9.
    EXPECT_EQ(m.Compressed().outside.size(), 2u);
}

// A matrix assembled again with the same keys in the same order keeps its
// compressed layout and takes the new values; other keys rebuild it.
TEST(SparseMatrix, CompressionOfAReassembledMatrixMatchesAFreshOne) {
    // The scale changes values alone; swapped exchanges keys 1 and 2 of row 3. The set of keys
    // stays the same, but at scale 3 the lower values become 12, 6 instead of 6, 12, so a layout
    // reused unseen would put them in the wrong columns.
    auto assemble = [](TSparseMatrix &m, double scale, bool swapped) {
        for (int i = 1; i <= 4; ++i)
            m.Row(i).Clear();
        m.Row(3).Add(1.0 * scale, 4);
        m.Row(3).Add(2.0 * scale, swapped ? 2 : 1);
        m.Row(3).Add(0.5 * scale, 3);
        m.Row(3).Add(4.0 * scale, swapped ? 1 : 2);
        m.Row(2).Add(8.0 * scale, 9);
        m.Row(4).Add(3.0 * scale, 2);
    };
    auto same = [](const TCompressedRows &a, const TCompressedRows &b) {
        EXPECT_EQ(a.lowerStart, b.lowerStart);
        EXPECT_EQ(a.lowerColumn, b.lowerColumn);
        EXPECT_EQ(a.lowerValue, b.lowerValue);
        EXPECT_EQ(a.upperStart, b.upperStart);
        EXPECT_EQ(a.upperColumn, b.upperColumn);
        EXPECT_EQ(a.upperValue, b.upperValue);
        EXPECT_EQ(a.diagonalShift, b.diagonalShift);
        // ASSERT leaves the lambda when the sizes differ, so the loop does not index past the
        // shorter list.
        ASSERT_EQ(a.outside.size(), b.outside.size());
        for (std::size_t k = 0; k < a.outside.size(); ++k) {
            EXPECT_EQ(a.outside[k].row, b.outside[k].row);
            EXPECT_EQ(a.outside[k].key, b.outside[k].key);
            EXPECT_EQ(a.outside[k].coefficient, b.outside[k].coefficient);
        }
    };
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "other key order" : "same key order");
        TSparseMatrix reused;
        ASSERT_TRUE(reused.Resize(4, 1));
        // Room for 4 holds the longest row, so the second assembly does not grow it. The fresh
        // matrix grows from nothing, and the result must not depend on that.
        for (int i = 1; i <= 4; ++i)
            ASSERT_TRUE(reused.Row(i).SetCapacity(4));
        assemble(reused, 1, false);
        ASSERT_TRUE(reused.Compress(4));
        // A scale other than that of the first assembly makes values left over from it show up.
        assemble(reused, 3, swapped);
        ASSERT_TRUE(reused.Compress(4));

        TSparseMatrix fresh;
        ASSERT_TRUE(fresh.Resize(4, 1));
        assemble(fresh, 3, swapped);
        ASSERT_TRUE(fresh.Compress(4));
        same(reused.Compressed(), fresh.Compressed());
    }
}

}  // namespace
