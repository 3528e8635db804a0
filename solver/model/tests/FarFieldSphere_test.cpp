#include "solver/model/FarFieldSphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Plane area of a cell from its nodes (the stored area is the direction weight).
double PlaneArea(const TGridBlock &grid, const TCell &cell) {
    double area = 0;
    for (int k = 1; k <= cell.n; ++k) {
        const TPoint &a = grid.NodeAt(cell.Node(k));
        const TPoint &b = grid.NodeAt(cell.Node(k + 1));
        area += 0.5 * (a.y + b.y) * (a.x - b.x);
    }
    return area;
}

TEST(FarFieldSphere, CountsForTwentyCells) {
    const int n = 20;
    std::vector<int> table;
    TGridBlock grid;
    BuildFarFieldSphere(table, grid, n);
    ASSERT_EQ(table.size(), static_cast<std::size_t>(n * n + 1));

    // Inside nodes and cells that reach into the disc, counted here directly.
    auto inside = [n](int row, int col) {
        const double x = 2.0 * col / n - 1, y = 2.0 * row / n - 1;
        return std::sqrt(x * x + y * y) <= 0.9999999999;
    };
    int nInside = 0, nCells = 0, nFull = 0;
    for (int row = 0; row <= n; ++row)
        for (int col = 0; col <= n; ++col)
            nInside += inside(row, col);
    for (int g = 1; g <= n; ++g) {
        for (int j = 1; j <= n; ++j) {
            const int corners = inside(g - 1, j - 1) + inside(g - 1, j) + inside(g, j) + inside(g, j - 1);
            const int h = j + n * (g - 1);
            if (corners == 0) {
                EXPECT_EQ(table[static_cast<std::size_t>(h)], 0);
                continue;
            }
            ++nCells;
            EXPECT_EQ(table[static_cast<std::size_t>(h)], nCells);
            if (corners == 4) {
                ++nFull;
                EXPECT_EQ(grid.CellAt(nCells).n, 4);
            }
        }
    }
    EXPECT_EQ(nInside, 305);
    EXPECT_EQ(nCells, 344);
    EXPECT_EQ(grid.NCells(), nCells);
    EXPECT_EQ(nFull, 268);
    EXPECT_EQ(table[1], 0);
    EXPECT_EQ(table[static_cast<std::size_t>(n * n)], 0);

    // Crossing points lie on the circle with z = 0; the four axis points of the
    // square are among them once.
    int nAxisPoints = 0;
    for (int i = nInside + 1; i <= grid.NNodes(); ++i) {
        const TPoint &p = grid.NodeAt(i);
        EXPECT_NEAR(p.x * p.x + p.y * p.y, 1, 1e-12);
        EXPECT_NEAR(p.z, 0, 1e-7);
        EXPECT_EQ(p.id, i);
        nAxisPoints += (std::fabs(p.x) < 1e-15 || std::fabs(p.y) < 1e-15);
    }
    EXPECT_EQ(nAxisPoints, 4);
    EXPECT_EQ(grid.NNodes(), nInside + 68);

    double discArea = 0, weight = 0;
    for (int c = 1; c <= grid.NCells(); ++c) {
        const TCell &cell = grid.CellAt(c);
        EXPECT_GT(PlaneArea(grid, cell), 0) << "cell " << c;
        EXPECT_EQ(cell.id, c);
        EXPECT_NEAR(cell.area, 1.0 / (n * n * cell.centre.z), 1e-15);
        discArea += PlaneArea(grid, cell);
        weight += cell.area;
    }
    // The cut cells cover the disc up to the chords of the circle.
    EXPECT_NEAR(discArea, std::numbers::pi, 1e-2);
    EXPECT_LT(discArea, std::numbers::pi);
    EXPECT_TRUE(std::isfinite(weight));
}

// With two cells a side only the centre is inside: the crossings must lie on the
// side of each cell's own quadrant.
TEST(FarFieldSphere, TwoCellsKeepEachQuadrant) {
    std::vector<int> table;
    TGridBlock grid;
    BuildFarFieldSphere(table, grid, 2);
    ASSERT_EQ(grid.NCells(), 4);
    EXPECT_EQ(grid.NNodes(), 5);
    const double sx[4] = {-1, 1, -1, 1}, sy[4] = {-1, -1, 1, 1};
    for (int c = 1; c <= 4; ++c) {
        const TCell &cell = grid.CellAt(c);
        ASSERT_EQ(cell.n, 3);
        EXPECT_NEAR(PlaneArea(grid, cell), 0.5, 1e-15);
        for (int k = 1; k <= 3; ++k) {
            const TPoint &p = grid.NodeAt(cell.Node(k));
            EXPECT_GE(p.x * sx[c - 1], 0);
            EXPECT_GE(p.y * sy[c - 1], 0);
        }
    }
}

TEST(FarFieldSphere, NoCellsForNoSize) {
    std::vector<int> table;
    TGridBlock grid;
    BuildFarFieldSphere(table, grid, 0);
    EXPECT_EQ(grid.NCells(), 0);
    EXPECT_EQ(table.size(), 1u);
}

}  // namespace
