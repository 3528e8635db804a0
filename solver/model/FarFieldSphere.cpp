/*
 * Meshes the unit disc in two passes over one square lattice: the lattice nodes are tested against
 * the circle and numbered, then a square with a corner inside becomes a polygon whose outside
 * corners give way to points on the circle. Both kinds of node share one list, lattice nodes
 * first, so neighbouring polygons meet at the same node numbers. Heights are set before the cell
 * geometry is computed, because the cell weight needs the mean z, and the weight goes in last
 * because the geometry step writes a plane area to the same field.
 */
#include "solver/model/FarFieldSphere.h"

#include <cmath>

namespace {

// Just under 1, so that lattice nodes on the circle count as outside and come back through the
// crossing search. With n = 2 only the centre node is inside, and (1, 0) is made as a crossing.
constexpr double DiscRadius = 0.9999999999;

struct SquareNode {
    double x = 0;
    double y = 0;
    int number = 0;  // 1..n when inside the disc, else 0
};

// Rounding can put a circle point a hair beyond radius 1; it then gets height 0 instead of the
// root of a negative number.
double DiscZ(double x, double y) {
    const double r2 = x * x + y * y;
    return r2 >= 1 ? 0 : std::sqrt(1 - r2);
}

}  // namespace

void BuildFarFieldSphere(std::vector<int> &table, TGridBlock &grid, int n) {
    grid.Clear();
    table.assign(n > 0 ? static_cast<std::size_t>(n) * n + 1 : 1, 0);
    if (n < 1)
        return;
    const int side = n + 1;
    auto nodeIndex = [side](int row, int col) { return row * side + col; };

    std::vector<SquareNode> square(static_cast<std::size_t>(side) * side);
    int nInside = 0;
    for (int row = 0; row <= n; ++row) {
        for (int col = 0; col <= n; ++col) {
            SquareNode &node = square[static_cast<std::size_t>(nodeIndex(row, col))];
            node.x = 2.0 * col / n - 1;
            node.y = 2.0 * row / n - 1;
            if (std::sqrt(node.x * node.x + node.y * node.y) <= DiscRadius)
                node.number = ++nInside;
        }
    }

    // Result nodes: the inside nodes first, crossing points after them.
    std::vector<TPoint> points(static_cast<std::size_t>(nInside) + 1);
    for (const SquareNode &node : square) {
        if (node.number) {
            TPoint &p = points[static_cast<std::size_t>(node.number)];
            p.x = node.x;
            p.y = node.y;
        }
    }
    const double near = 0.01 / n;
    // Lattice edges run along x or y, so the outside corner gives one coordinate and the circle
    // the other: from (0.5, 0.5) to (1, 0.5) the crossing is (0.866, 0.5).
    auto crossing = [&](const SquareNode &inside, const SquareNode &outside) {
        TPoint p;
        // The crossing lies between the corners, on the outside corner's side of
        // the axis (which also holds when the inside corner is on an axis).
        if (std::fabs(outside.x - inside.x) < near) {
            p.x = outside.x;
            p.y = std::copysign(std::sqrt(std::max(0.0, 1 - outside.x * outside.x)), outside.y);
        } else {
            p.x = std::copysign(std::sqrt(std::max(0.0, 1 - outside.y * outside.y)), outside.x);
            p.y = outside.y;
        }
        // Two squares that share a cut edge ask for the same crossing; the second must get the
        // first's number, or the mesh would have a seam there.
        for (std::size_t i = static_cast<std::size_t>(nInside) + 1; i < points.size(); ++i)
            if (std::hypot(points[i].x - p.x, points[i].y - p.y) < near)
                return static_cast<int>(i);
        points.push_back(p);
        return static_cast<int>(points.size()) - 1;
    };

    std::vector<TCell> cells(1);
    for (int g = 1; g <= n; ++g) {
        for (int j = 1; j <= n; ++j) {
            const int h = j + n * (g - 1);
            const SquareNode *corner[4] = {&square[static_cast<std::size_t>(nodeIndex(g - 1, j - 1))],
                                           &square[static_cast<std::size_t>(nodeIndex(g - 1, j))],
                                           &square[static_cast<std::size_t>(nodeIndex(g, j))],
                                           &square[static_cast<std::size_t>(nodeIndex(g, j - 1))]};
            if (!corner[0]->number && !corner[1]->number && !corner[2]->number && !corner[3]->number)
                continue;
            // Codes of the edges leaving corners 1..4: bottom, right, top, left.
            const int code[4] = {g == 1 ? -1 : h - n, j == n ? -2 : h + 1, g == n ? -3 : h + n,
                                 j == 1 ? -4 : h - 1};
            std::vector<int> polygon, codes;
            for (int c = 0; c < 4; ++c) {
                if (corner[c]->number) {
                    polygon.push_back(corner[c]->number);
                    codes.push_back(code[c]);
                    continue;
                }
                const SquareNode *previous = corner[(c + 3) % 4];
                const SquareNode *next = corner[(c + 1) % 4];
                if (previous->number) {
                    polygon.push_back(crossing(*previous, *corner[c]));
                    codes.push_back(-1);  // along the circle
                }
                // With both neighbours inside, an outside corner yields two points, so a square
                // with three corners inside becomes a polygon of five nodes.
                if (next->number) {
                    polygon.push_back(crossing(*next, *corner[c]));
                    codes.push_back(code[c]);
                }
            }
            TCell cell;
            cell.SetNodeCount(static_cast<int>(polygon.size()));
            for (std::size_t k = 0; k < polygon.size(); ++k) {
                cell.nodes[k + 1] = polygon[k];
                cell.neighbours[k + 1] = codes[k];
            }
            cells.push_back(std::move(cell));
            table[static_cast<std::size_t>(h)] = static_cast<int>(cells.size()) - 1;
        }
    }

    grid.nodes = std::move(points);
    for (int i = 1; i <= grid.NNodes(); ++i) {
        TPoint &p = grid.NodeAt(i);
        p.id = i;
        p.z = DiscZ(p.x, p.y);
    }
    grid.cells = std::move(cells);
    grid.ComputeCellGeometry();
    for (int c = 1; c <= grid.NCells(); ++c) {
        TCell &cell = grid.CellAt(c);
        cell.id = c;
        // With n = 2 a cell is a triangle of heights 1, 0 and 0: z_c = 1/3 and the weight is 1 /
        // (4 / 3) = 0.75.
        cell.area = cell.centre.z > 0 ? 1.0 / (static_cast<double>(n) * n * cell.centre.z) : 0;
    }
}
