// Building of a grid model after reading: the merged grid of all blocks, cell
// geometry, the bounds between blocks with node chains that both sides share,
// node links and kinds, the cells around every node with interpolation weights
// and the bound of every cell edge.

#include "solver/model/GridBuild.h"

#include "phosphor/services/Wstring.h"
#include "solver/model/SolverChannel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

double Det3(const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// adj(m): the transposed cofactor matrix, so that m adj(m) = det(m) I.
void Adjugate(const double m[3][3], double a[3][3]) {
    a[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    a[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    a[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    a[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    a[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    a[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    a[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    a[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    a[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
}

// Signed area, positive when a, b, c turn counter-clockwise: (0, 0), (1, 0), (0, 1) gives 0.5, the
// reverse order -0.5.
double Shoelace(const TPoint &a, const TPoint &b, const TPoint &c) {
    return 0.5 * ((a.y + b.y) * (a.x - b.x) + (b.y + c.y) * (b.x - c.x) + (c.y + a.y) * (c.x - a.x));
}

// Clockwise cells of up to four nodes turn counter-clockwise: nodes 2 and n swap
// and every edge keeps its code (code i takes the old code n + 1 - i).
void MakeCounterClockwise(TCell &cell) {
    const int n = cell.n;
    // One swap reverses the order for three or four nodes (1 2 3 4 becomes 1 4 3 2). With five it
    // would give 1 5 3 4 2, which is no reversal, so longer cells stay as they are.
    if (n > 4)
        return;
    std::swap(cell.nodes[Ix(2)], cell.nodes[Ix(n)]);
    // The stored numbers and edge bounds are filled in later steps, so they turn along only when
    // they already have an entry for each node.
    if (static_cast<int>(cell.nodeNumbers.size()) > n)
        std::swap(cell.nodeNumbers[Ix(2)], cell.nodeNumbers[Ix(n)]);
    // After the swap edge 1 runs from node 1 to the old node n, which was edge n, so reversing the
    // codes keeps each one with its edge. Slot 0 is unused and stays in place.
    std::reverse(cell.neighbours.begin() + 1, cell.neighbours.end());
    if (static_cast<int>(cell.edgeBounds.size()) > n)
        std::reverse(cell.edgeBounds.begin() + 1, cell.edgeBounds.end());
}

// The edge k of the cell (node k to node k + 1) whose code is code; 0 when none.
int EdgeWithCode(const TCell &cell, int code) {
    // A corner cell may carry the same code on two edges; this finds the lower one, so callers
    // that need both loop over the edges themselves.
    for (int k = 1; k <= cell.n; ++k)
        if (cell.neighbours[Ix(k)] == code)
            return k;
    return 0;
}

// The callers take a hundredth of this as their tolerance for coinciding nodes, so that nodes next
// to each other on a side are not merged. A chain of fewer than two nodes gives infinity, which
// leaves a minimum with another side unchanged.
double ShortestSegment(const TGridBlock &whole, const TBlockBound &bound) {
    double shortest = std::numeric_limits<double>::infinity();
    for (int i = 1; i < static_cast<int>(bound.nodes.size()); ++i)
        shortest = std::min(shortest, Distance(whole.NodeAt(bound.nodes[Ix(i - 1)]),
                                               whole.NodeAt(bound.nodes[Ix(i)])));
    return shortest;
}

// A stretch of m edges has m + 1 nodes. BuildBoundNodes clears the nodes when it fails, so a
// failed chain is told from a complete one here.
bool HasChain(const TBlockBound &bound) {
    return bound.m > 0 && static_cast<int>(bound.nodes.size()) == bound.m + 1;
}

TPoint Midpoint(const TPoint &a, const TPoint &b) {
    TPoint p;
    p.x = (a.x + b.x) / 2;
    p.y = (a.y + b.y) / 2;
    p.z = (a.z + b.z) / 2;
    return p;
}

// c is written while a and b are still being read, so it must be a different point from both.
void Cross(const TPoint &a, const TPoint &b, TPoint &c) {
    c.x = a.y * b.z - a.z * b.y;
    c.y = a.z * b.x - a.x * b.z;
    c.z = a.x * b.y - a.y * b.x;
}

}  // namespace

// ---- TChainPointList -----------------------------------------------------------

void TChainPointList::SetCapacity(int n) {
    // Slot 0 is a placeholder, so that points count from 1 like nodes and cells. The number given
    // only reserves room; the list starts empty.
    points.assign(1, TChainPoint());
    points.reserve(static_cast<std::size_t>(std::max(n, 0)) + 1);
}

// Rejects a point closer than the tolerance to one already listed and tells the caller so, which
// then leaves the keys alone. Force skips the test: the last node of a closed loop lies on the
// first and must still be added.
bool TChainPointList::Add(const TPoint &point, bool force) {
    if (!force)
        for (int i = 1; i <= Count(); ++i)
            if (Distance(points[Ix(i)].point, point) < tolerance)
                return false;
    TChainPoint chainPoint;
    chainPoint.point = point;
    points.push_back(chainPoint);
    return true;
}

// Sorts the points first to last, both included, after clamping them to the list. The sort is
// stable, so points with equal keys stay in the order they were added.
void TChainPointList::SortByKey(int first, int last) {
    first = std::max(first, 1);
    last = std::min(last, Count());
    if (last <= first)
        return;
    std::stable_sort(points.begin() + first, points.begin() + last + 1,
                     [](const TChainPoint &a, const TChainPoint &b) { return a.key < b.key; });
}

// ---- TLocalFrame -------------------------------------------------------------------

bool TLocalFrame::Build(const TPoint &zAxis, const TPoint &yHint) {
    // Builds a right-handed frame whose z axis is fixed and whose y axis comes as near to the hint
    // as a right angle to z allows. Vectors within 1e-4 of unit length are taken as they are.
    z = zAxis;
    y = yHint;
    z.length = std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z);
    y.length = std::sqrt(y.x * y.x + y.y * y.y + y.z * y.z);
    if (std::fabs(z.length - 1) > 1e-4)
        z.Normalize();
    if (std::fabs(y.length - 1) > 1e-4)
        y.Normalize();
    const double c = z.x * y.x + z.y * y.y + z.z * y.z;
    // The hint is nearly parallel to z and leaves no usable direction, so a perpendicular is made
    // by dividing by the largest component of z, which keeps the quotient within 1. For z = (0, 1,
    // 0) and the same hint, y becomes (1, 0, 0).
    if (std::fabs(c) >= 0.9999) {
        const double ax = std::fabs(z.x), ay = std::fabs(z.y), az = std::fabs(z.z);
        const double largest = std::max({ax, ay, az});
        if (largest < 1e-16) {
            SendMessageText(u"Warning: Divided by zero. //G659");
            return false;
        }
        if (largest == ax) {
            y.x = -z.y / z.x;
            y.y = 1;
            y.z = 0;
        } else if (largest == ay) {
            y.x = 1;
            y.y = -z.x / z.y;
            y.z = 0;
        } else {
            y.x = 0;
            y.y = 1;
            y.z = -z.y / z.z;
        }
    } else {
        // Taking off the part of the hint along z leaves it at right angles to z but shorter,
        // hence the Normalize that follows.
        y.x -= c * z.x;
        y.y -= c * z.y;
        y.z -= c * z.z;
    }
    y.Normalize();
    TPoint xAxis;
    Cross(y, z, xAxis);
    x[0] = xAxis.x;
    x[1] = xAxis.y;
    x[2] = xAxis.z;
    // The axes are the rows, so the matrix times a global vector gives its components along x, y
    // and z. ToLocal relies on this, and ToGlobal on the rows being orthonormal.
    const double rows[3][3] = {{x[0], x[1], x[2]}, {y.x, y.y, y.z}, {z.x, z.y, z.z}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            matrix[r][k] = rows[r][k];
    return true;
}

// A pure rotation with no shift of origin. That is enough for areas and directions, which do not
// depend on where the origin lies.
void TLocalFrame::ToLocal(TPoint &v) const {
    const double in[3] = {v.x, v.y, v.z};
    double out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = matrix[r][0] * in[0] + matrix[r][1] * in[1] + matrix[r][2] * in[2];
    v.x = out[0];
    v.y = out[1];
    v.z = out[2];
}

// Uses the transposed matrix, which is the inverse for orthonormal rows, so it undoes ToLocal.
void TLocalFrame::ToGlobal(TPoint &v) const {
    const double in[3] = {v.x, v.y, v.z};
    double out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = matrix[0][r] * in[0] + matrix[1][r] * in[1] + matrix[2][r] * in[2];
    v.x = out[0];
    v.y = out[1];
    v.z = out[2];
}

// ---- cell geometry ------------------------------------------------------------------

void TGridBlock::ComputeCellGeometry() {
    // Works in the x-y plane: z enters the centre but not the area. The centre is the plain mean
    // of the nodes; in the merged grid ComputeCellCentroids later replaces it by the area
    // centroid.
    for (int c = 1; c <= NCells(); ++c) {
        TCell &cell = CellAt(c);
        cell.centre.x = cell.centre.y = cell.centre.z = 0;
        cell.normal.x = cell.normal.y = 0;
        cell.normal.z = 1;
        cell.area = 0;
        for (int k = 1; k <= cell.n; ++k) {
            const TPoint &a = NodeAt(cell.Node(k));
            const TPoint &b = NodeAt(cell.Node(k + 1));
            cell.centre.x += a.x / cell.n;
            cell.centre.y += a.y / cell.n;
            cell.centre.z += a.z / cell.n;
            // The trapezoid between the edge and the x axis, signed so that counter-clockwise
            // cells sum to a positive area. For the unit square from (0, 0) only the top edge
            // counts: 0.5 * (1 + 1) * (1 - 0) = 1.
            cell.area += 0.5 * (a.y + b.y) * (a.x - b.x);
        }
        // Later steps rely on one sense of turning: BuildBoundNodes to string edges together and
        // BuildNodeCells to walk round a node.
        if (cell.area < 0) {
            MakeCounterClockwise(cell);
            cell.area = -cell.area;
        }
        cell.equivalentRadius = std::sqrt(cell.area / std::numbers::pi);
    }
}

// Finds each cell's plane first, then turns its nodes into a frame with z along the normal, where
// the area is the same trapezoid sum as in the plane case. A cell with fewer than three nodes or
// without a plane keeps zero area and offset and a default centre.
void TGridBlock::ComputeCellGeometry3D() {
    for (int c = 1; c <= NCells(); ++c) {
        TCell &cell = CellAt(c);
        cell.centre = TPoint();
        cell.normal = TPoint();
        cell.area = 0;
        cell.planeOffset = 0;
        const int n = cell.n;
        if (n < 3)
            continue;
        auto plane3 = [&](const TPoint &p1, const TPoint &p2, const TPoint &p3) {
            TPoint u, v, w;
            u.x = p2.x - p1.x, u.y = p2.y - p1.y, u.z = p2.z - p1.z;
            v.x = p3.x - p1.x, v.y = p3.y - p1.y, v.z = p3.z - p1.z;
            Cross(u, v, w);
            w.length = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
            // The length is twice the area of the triangle; near zero the three points lie on one
            // line or coincide, and no normal can be taken from them.
            if (w.length < 1e-12)
                return false;
            cell.normal.x = w.x / w.length;
            cell.normal.y = w.y / w.length;
            cell.normal.z = w.z / w.length;
            cell.planeOffset = cell.normal.x * p1.x + cell.normal.y * p1.y + cell.normal.z * p1.z;
            return true;
        };
        const TPoint &p1 = NodeAt(cell.Node(1));
        const TPoint &p2 = NodeAt(cell.Node(2));
        const TPoint &p3 = NodeAt(cell.Node(3));
        bool hasPlane = false;
        if (n == 3) {
            hasPlane = plane3(p1, p2, p3);
        } else {
            // Least squares a x + b y + c z = 1 through the nodes (Cramer's rule).
            double m[3][3] = {}, r[3] = {};
            // Sums the normal equations of the fit: m gathers the products of the coordinates and
            // r their sums, the right-hand side being 1 for each node.
            for (int k = 1; k <= n; ++k) {
                const TPoint &p = NodeAt(cell.Node(k));
                const double v[3] = {p.x, p.y, p.z};
                for (int i = 0; i < 3; ++i) {
                    r[i] += v[i];
                    for (int j = 0; j < 3; ++j)
                        m[i][j] += v[i] * v[j];
                }
            }
            const double d = Det3(m);
            // A plane through the origin cannot be written as a x + b y + c z = 1 and makes the
            // matrix singular. A cell lying in z = 0 does so, for its third row and column are
            // zero. Three of its nodes then give the plane.
            if (std::fabs(d) < 1e-16) {
                // The first three nodes that differ from the earlier ones.
                std::vector<const TPoint *> distinct;
                for (int k = 1; k <= n && distinct.size() < 3; ++k) {
                    const TPoint &p = NodeAt(cell.Node(k));
                    // A cell may repeat a corner, and a triangle with two equal nodes has no
                    // normal, so repeats are passed over before three points are picked.
                    bool repeated = false;
                    for (const TPoint *q : distinct)
                        if (std::fabs(q->x - p.x) < 1e-16 && std::fabs(q->y - p.y) < 1e-16 &&
                            std::fabs(q->z - p.z) < 1e-16)
                            repeated = true;
                    if (!repeated)
                        distinct.push_back(&p);
                }
                if (distinct.size() == 3)
                    hasPlane = plane3(*distinct[0], *distinct[1], *distinct[2]);
            } else {
                double abc[3];
                for (int col = 0; col < 3; ++col) {
                    double mc[3][3];
                    // Column col is replaced by the right-hand side; its determinant over d is
                    // that coefficient.
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 3; ++j)
                            mc[i][j] = j == col ? r[i] : m[i][j];
                    abc[col] = Det3(mc) / d;
                }
                const double len = std::sqrt(abc[0] * abc[0] + abc[1] * abc[1] + abc[2] * abc[2]);
                if (len < 1e-12) {
                    hasPlane = plane3(p1, p2, p3);
                } else {
                    cell.normal.x = abc[0] / len;
                    cell.normal.y = abc[1] / len;
                    cell.normal.z = abc[2] / len;
                    cell.planeOffset = -1 / len;
                    hasPlane = true;
                }
            }
        }
        if (!hasPlane)
            continue;
        TLocalFrame frame;
        TPoint yHint;
        yHint.y = 1;
        if (!frame.Build(cell.normal, yHint))
            continue;
        for (int k = 1; k <= n; ++k) {
            const TPoint &a = NodeAt(cell.Node(k));
            cell.centre.x += a.x / n;
            cell.centre.y += a.y / n;
            cell.centre.z += a.z / n;
            TPoint la = a, lb = NodeAt(cell.Node(k + 1));
            // In the local frame the plane's normal is z, so local x and y hold the cell's true
            // shape. The sum is positive when the nodes turn counter-clockwise about the normal.
            frame.ToLocal(la);
            frame.ToLocal(lb);
            cell.area += 0.5 * (la.y + lb.y) * (la.x - lb.x);
        }
        // The fitted normal points away from the origin whatever the node order, so the sum can
        // come out negative here. With three nodes the normal follows the node order and the sum
        // is positive.
        if (cell.area < 0) {
            MakeCounterClockwise(cell);
            cell.area = -cell.area;
        }
        cell.equivalentRadius = std::sqrt(cell.area / std::numbers::pi);
    }
}

// Splits the cell into triangles from the mean of its nodes to each edge and averages their
// centroids by area. For (0, 0), (2, 0), (1, 1), (0, 1) the mean is (0.75, 0.5), but the centroid
// is (0.778, 0.444). Nodes added along an edge shift the mean but not the centroid.
void TGridBlock::ComputeCellCentroids() {
    for (int c = 1; c <= NCells(); ++c) {
        TCell &cell = CellAt(c);
        if (cell.n < 1)
            continue;
        TPoint c0;
        for (int k = 1; k <= cell.n; ++k) {
            c0.x += NodeAt(cell.Node(k)).x / cell.n;
            c0.y += NodeAt(cell.Node(k)).y / cell.n;
        }
        double area = 0, sx = 0, sy = 0;
        bool negative = false;
        for (int k = 1; k <= cell.n; ++k) {
            const TPoint &a = NodeAt(cell.Node(k));
            const TPoint &b = NodeAt(cell.Node(k + 1));
            const double ak = Shoelace(a, b, c0);
            // A negative triangle means that the node mean lies on the outer side of that edge, as
            // it can in a cell with a dent. Its signed area still goes into the sums, so the total
            // stays right.
            negative = negative || ak < 0;
            area += ak;
            sx += ak * (a.x + b.x + c0.x) / 3;
            sy += ak * (a.y + b.y + c0.y) / 3;
        }
        // Once a cell, however many of its corners' triangles turn. The lamp's
        // merged grid has no block of its own to name: its cells count on over
        // every block.
        if (negative && blockId == 0 && name.empty())
            SendMessageText(FormatPattern(u"Warning: Negative partial area at cell No. %i of the lamp's merged grid.", {c}));
        else if (negative)
            SendMessageText(FormatPattern(u"Warning: Negative partial area at cell No. %i of block \"%ls\" (ID=%i).",
                                          {c, name.empty() ? std::u16string(u"No Name") : name, blockId}));
        TPoint centre;
        // Without area the weighted sums cannot be divided, so the mean of the nodes stands in as
        // the centre.
        if (area != 0) {
            centre.x = sx / area;
            centre.y = sy / area;
        } else {
            centre.x = c0.x;
            centre.y = c0.y;
        }
        cell.area = area;
        cell.centre = centre;
    }
}

// ---- merging -------------------------------------------------------------------------

bool TGrid::MergeBlocks() {
    if (NBlocks() < 1)
        return false;
    // The offsets must be current before anything is sized or copied: the last block's offsets
    // plus its own counts are the totals of the merged grid.
    ComputeOffsets();
    const TGridBlock &lastBlock = Block(NBlocks());
    whole.Clear();
    whole.SetNodeCount(lastBlock.nodeOffset + lastBlock.NNodes());
    whole.SetCellCount(lastBlock.cellOffset + lastBlock.NCells());
    whole.SetBoundCount(lastBlock.boundOffset + lastBlock.NBounds());
    for (int i = 1; i <= NBlocks(); ++i) {
        // A merged number is the block's offset plus the local number: with a node offset of 10,
        // node 3 of the block becomes node 13. Nodes on a line between two blocks are still
        // separate here, one for each block; LinkBoundNodes joins them later.
        const TGridBlock &block = Block(i);
        for (int j = 1; j <= block.NNodes(); ++j) {
            TPoint &node = whole.NodeAt(block.nodeOffset + j);
            node = block.NodeAt(j);
            node.id = block.nodeOffset + j;
        }
        for (int b = 1; b <= block.NBounds(); ++b) {
            const TBlockBound &source = block.BoundAt(b);
            TBlockBound &target = whole.BoundAt(block.boundOffset + b);
            target = TBlockBound();
            target.m = source.m;
            target.number = block.boundOffset + b;
            target.block = i;
            target.referencePoint = source.referencePoint;
            target.cells.assign(Ix(source.m) + 1, 0);
            // In merged numbering the bound's code is its number made negative, the same value its
            // cell edges get below.
            target.codes.assign(Ix(source.m) + 1, -target.number);
            for (int l = 1; l <= source.m; ++l)
                target.cells[Ix(l)] = block.cellOffset + source.cells[Ix(l)];
            whole.lineIds[Ix(target.number)] = block.lineIds[Ix(b)];
        }
        for (int c = 1; c <= block.NCells(); ++c) {
            const TCell &source = block.CellAt(c);
            TCell &target = whole.CellAt(block.cellOffset + c);
            target.CopyFrom(source);
            for (int k = 1; k <= target.n; ++k) {
                target.nodes[Ix(k)] = block.nodeOffset + source.nodes[Ix(k)];
                // The sign tells what lies across the edge: a positive code is a cell, a negative
                // one a bound. With a cell offset of 20 and a bound offset of 4, code 7 becomes 27
                // and code -2 becomes -6.
                int &code = target.neighbours[Ix(k)];
                // Code 0 is a boundary edge of no stretch: it stays 0.
                if (code > 0)
                    code += block.cellOffset;
                else if (code < 0)
                    code -= block.boundOffset;
            }
            target.id = block.cellOffset + c;
            target.block = i;
        }
    }
    whole.Renumber();
    // The cells were copied before any were turned, so the blocks and the merged grid each compute
    // their own geometry; the same cells turn in both.
    for (int i = 1; i <= NBlocks(); ++i)
        Block(i).ComputeCellGeometry();
    whole.ComputeCellGeometry();
    // A cell without area has no centre, weights or inside: the build cannot go on.
    for (int c = 1; c <= whole.NCells(); ++c) {
        const TCell &cell = whole.CellAt(c);
        // Written as a negated comparison so that an area that is not a number is refused as well
        // as zero. The number reported is the cell's own within its block.
        if (!(cell.area > 0) || !std::isfinite(cell.area)) {
            const TGridBlock &block = Block(cell.block);
            SendMessageText(FormatPattern(u"Error: Invalid geometry \u2013 cell %i of block %i has zero area.",
                                          {c - block.cellOffset, cell.block}));
            return false;
        }
    }
    return whole.NNodes() > 0 && whole.NCells() > 0 && whole.NBounds() > 0;
}

// ---- chains and bounds ---------------------------------------------------------------

void TGridBlock::BuildBoundNodes(int b) {
    // Strings the cell edges of one stretch into a chain of m + 1 nodes. It looks up the edges by
    // the code -b and needs the cells of the stretch listed in order along it.
    if (b < 1 || b > NBounds())
        return;
    TBlockBound &bound = BoundAt(b);
    // Once RewriteNeighbours has put cell numbers in place of the code -b, the edges can no longer
    // be found, so the chain built before is kept.
    if (bound.m < 1 || bound.rewritten)
        return;
    std::vector<int> chain(Ix(bound.m) + 1, 0);
    for (int l = 1; l <= bound.m; ++l) {
        const int cellNumber = bound.cells[Ix(l)];
        const int edge = cellNumber >= 1 && cellNumber <= NCells() ? EdgeWithCode(CellAt(cellNumber), -b) : 0;
        if (edge == 0) {
            SendMessageText(u"Warning: Bound error.//G423");
            bound.nodes.clear();
            return;
        }
        const TCell &cell = CellAt(cellNumber);
        const int start = cell.Node(edge), end = cell.Node(edge + 1);
        if (l == 1) {
            chain[0] = start;
            chain[1] = end;
        } else if (start == chain[Ix(l - 1)]) {
            // Cells turn the same way, so the edges of a stretch all run along the chain or all
            // against it. The second edge decides: after 7 to 8, the edge 6 to 7 does not start at
            // 8, so 6 is appended and the first pair swaps, giving 8, 7, 6.
            chain[Ix(l)] = end;
        } else {
            chain[Ix(l)] = start;
            if (l == 2)
                std::swap(chain[0], chain[1]);
        }
    }
    bound.nodes = std::move(chain);
}

// Only reserves room and leaves the list empty behind its placeholder; the bounds themselves come
// from Add.
void TBoundList::SetCount(int n) {
    bounds.assign(1, TBound());
    bounds.reserve(static_cast<std::size_t>(std::max(n, 0)) + 1);
}

// Pairs the stretches by the absolute value of their line ID. The first one seen opens a one-sided
// bound, the second becomes its side 2: stretches 3 and 7 with IDs 12 and -12 give one bound with
// sides 3 and 7. A third is refused, as a line can part two blocks at most.
bool TBoundList::Add(int lineId, int blockBound) {
    const int id = std::abs(lineId);
    for (int i = 1; i <= Count(); ++i) {
        TBound &bound = At(i);
        if (bound.id != id)
            continue;
        if (bound.sides >= 2) {
            SendMessageText(u"Error: ID corresponding more then two bounds.");
            return false;
        }
        bound.side2 = blockBound;
        bound.sides = 2;
        return true;
    }
    bounds.emplace_back();
    TBound &bound = bounds.back();
    bound.id = id;
    bound.sides = 1;
    bound.side1 = blockBound;
    return true;
}

// Tells whether two stretches of the same line have matching nodes: 1 when they run the same way,
// -1 when they run opposite ways, 0 when they do not match or cannot be compared. Missing chains
// are built on the way, so the merged grid may change.
int CompareBoundSides(int b1, TGridBlock &whole, int b2) {
    if (b1 == b2 || b1 < 1 || b2 < 1 || b1 > whole.NBounds() || b2 > whole.NBounds())
        return 0;
    if (std::abs(whole.lineIds[Ix(b1)]) != std::abs(whole.lineIds[Ix(b2)]) ||
        whole.BoundAt(b1).m != whole.BoundAt(b2).m)
        return 0;
    if (!HasChain(whole.BoundAt(b1)))
        whole.BuildBoundNodes(b1);
    if (!HasChain(whole.BoundAt(b2)))
        whole.BuildBoundNodes(b2);
    const TBlockBound &s1 = whole.BoundAt(b1);
    const TBlockBound &s2 = whole.BoundAt(b2);
    if (!HasChain(s1) || !HasChain(s2))
        return 0;
    double smallest = std::numeric_limits<double>::infinity();
    for (const TBlockBound *side : {&s1, &s2})
        for (int l = 1; l <= side->m; ++l)
            smallest = std::min(smallest, std::fabs(whole.CellAt(side->cells[Ix(l)]).area));
    // A hundredth of the side of a square as large as the smallest cell on either side: an area of
    // 0.04 gives 0.002. The distances of all node pairs together must stay below it.
    const double tolerance = std::sqrt(smallest) / 100;
    const int m = s1.m;
    auto node = [&](const TBlockBound &side, int i) -> const TPoint & { return whole.NodeAt(side.nodes[Ix(i)]); };
    // Side 2 read from node `start` on, a step of +1 or -1 at a time (round a
    // closed loop when `period` is m), against side 1 node for node.
    auto matches = [&](int start, int step, int period) {
        double sum = 0;
        for (int i = 0; i <= m && sum < tolerance; ++i) {
            int k = start + step * i;
            // The remainder of a negative number is negative in C++, hence the second step: with a
            // period of 4, k = -2 becomes 2. The period is m, not m + 1, because the last node of
            // a loop repeats the first.
            if (period > 0)
                k = ((k % period) + period) % period;
            sum += Distance(node(s1, i), node(s2, k));
        }
        return sum < tolerance;
    };
    if (matches(0, 1, 0))
        return 1;
    if (matches(m, -1, 0))
        return -1;
    // A closed loop may start at another node on each side.
    const bool closed = m >= 2 && Distance(node(s1, 0), node(s1, m)) < tolerance &&
                        Distance(node(s2, 0), node(s2, m)) < tolerance;
    // Starts at 1, since the two calls above cover a loop that begins at the same node on both
    // sides. The distance test spares the full comparison for starts that cannot match.
    for (int start = 1; closed && start < m; ++start) {
        if (!(Distance(node(s1, 0), node(s2, start)) < tolerance))
            continue;
        if (matches(start, 1, m))
            return 1;
        if (matches(start, -1, m))
            return -1;
    }
    return 0;
}

void TBound::SetNodeCount(int n) {
    n = std::max(n, 0);
    // Chain nodes use slots 1 to n and segments 1 to n - 1, so the segment arrays need n entries.
    // Everything stored for the bound before is cleared, values included.
    chain.assign(Ix(n) + 1, TPoint());
    side1Cells.assign(Ix(n), 0);
    side2Cells.assign(Ix(n), 0);
    heatWeights.assign(Ix(n), 0.0);
    heatConductance1.assign(Ix(n), 0.0);
    heatConductance2.assign(Ix(n), 0.0);
    heatWall.assign(Ix(n), 0.0);
    heatExtra.assign(Ix(n), 0.0);
    values.SetCapacity(0);
}

bool TBound::AddValues(int nSectors) {
    values.SetCapacity(4);
    // One entry for each chain segment in each sector: a chain of 5 nodes and 2 sectors gives
    // count - 1 = 2 * 4 = 8.
    const int count = nSectors * (N() - 1) + 1;
    values.AddConst(u"Flow", 0, u"[W/mm^2]", count - 1);
    values.AddConst(u"Tw", 0, u"[K]", count - 1);
    values.AddConst(u"S", 0, u"[-]", count - 1);
    values.AddConst(u"W", 0, u"[W]", count - 1);
    return true;
}

// Only a one-sided bound can be on the axis. Comparing the sum of |x| with that of |y| makes the
// test independent of the size of the drawing.
bool TBound::IsOnAxis() const {
    if (sides != 1)
        return false;
    double sx = 0, sy = 0;
    for (int i = 1; i <= N(); ++i) {
        sx += std::fabs(chain[Ix(i)].x);
        sy += std::fabs(chain[Ix(i)].y);
    }
    return N() >= 1 && sx < 1e-6 * sy;
}

// Compares each segment with the straight line from the first node to the last; a cosine below
// 0.99, about 8 degrees, makes the bound bent. With two nodes or more, direction is set even when
// the answer is false, and parallelX is then 0.
bool TBound::CheckStraight() {
    const int n = N();
    if (n < 2)
        return false;
    direction = TPoint();
    direction.x = chain[Ix(n)].x - chain[1].x;
    direction.y = chain[Ix(n)].y - chain[1].y;
    direction.z = chain[Ix(n)].z - chain[1].z;
    direction.Normalize();
    parallelX = 0;
    for (int i = 1; i < n; ++i) {
        TPoint u;
        u.x = chain[Ix(i + 1)].x - chain[Ix(i)].x;
        u.y = chain[Ix(i + 1)].y - chain[Ix(i)].y;
        u.z = chain[Ix(i + 1)].z - chain[Ix(i)].z;
        u.Normalize();
        if (u.x * direction.x + u.y * direction.y + u.z * direction.z < 0.99)
            return false;
    }
    parallelX = std::fabs(direction.x) > 0.99 ? 1 : 0;
    return true;
}

// Gives both sides of a bound one common node chain, finds the cell that owns each chain segment
// on either side, and puts the missing nodes into the cells. BuildBoundNodes must have run.
// Afterwards a chain segment corresponds to one cell edge on each side, which RewriteNeighbours
// depends on.
bool TBound::Transform(TGridBlock &whole) {
    if (side1 < 1 || side1 > whole.NBounds())
        return false;
    TBlockBound &s1 = whole.BoundAt(side1);
    if (!HasChain(s1))
        return false;
    // Sides that match node for node need no merging: side 1's nodes then serve as the chain. The
    // comparison also builds side 2's chain if it is absent.
    const bool merging = sides == 2 && CompareBoundSides(side1, whole, side2) == 0;
    TBlockBound *s2 = nullptr;
    if (merging) {
        if (side2 < 1 || side2 > whole.NBounds() || !HasChain(whole.BoundAt(side2)))
            return false;
        s2 = &whole.BoundAt(side2);
    }
    const int count = merging ? s1.m + s2->m + 2 : s1.m + 1;
    double shortest = ShortestSegment(whole, s1);
    if (merging)
        shortest = std::min(shortest, ShortestSegment(whole, *s2));
    const double t = shortest / 100;

    TChainPointList list;
    list.SetCapacity(count);
    list.tolerance = t;
    const TPoint &first1 = whole.NodeAt(s1.nodes[0]);
    // A loop ends where it starts. Its last node must be forced into the list below, or the
    // tolerance would drop it and the chain would lack its closing segment.
    const bool closed = Distance(whole.NodeAt(s1.nodes[Ix(s1.m)]), first1) < t;
    // Keys are arc lengths along side 1.
    std::vector<double> arcs(Ix(s1.m) + 1, 0.0);
    for (int i = 1; i <= s1.m; ++i)
        arcs[Ix(i)] = arcs[Ix(i - 1)] + Distance(whole.NodeAt(s1.nodes[Ix(i - 1)]), whole.NodeAt(s1.nodes[Ix(i)]));
    if (merging) {
        // Side 2's nodes where they lie along side 1, whatever node side 2
        // starts at and whichever way it runs (a closed loop too): on a node
        // of side 1 at its place (a loop's start at 0), else at the foot on
        // the nearest segment.
        for (int i = 0; i <= s2->m; ++i) {
            const TPoint &p = whole.NodeAt(s2->nodes[Ix(i)]);
            double key = 0;
            int on = -1;
            for (int k = 0; k <= s1.m && on < 0; ++k)
                if (Distance(whole.NodeAt(s1.nodes[Ix(k)]), p) < t)
                    on = k;
            if (on >= 0) {
                key = arcs[Ix(on)];
            } else {
                double nearest = std::numeric_limits<double>::infinity();
                for (int k = 1; k <= s1.m; ++k) {
                    const TPoint &a = whole.NodeAt(s1.nodes[Ix(k - 1)]);
                    const TPoint &b = whole.NodeAt(s1.nodes[Ix(k)]);
                    // The projection changes foot. Where it finds no foot on the segment, the
                    // nearer end stands in, so that a node slightly past a corner still gets a
                    // key.
                    TPoint foot = p;
                    if (!ProjectOnSegment(a, foot, b))
                        foot = Distance(p, a) <= Distance(p, b) ? a : b;
                    if (Distance(foot, p) < nearest) {
                        nearest = Distance(foot, p);
                        key = arcs[Ix(k - 1)] + Distance(a, foot);
                    }
                }
            }
            if (list.Add(p, false))
                list.SetLastKey(key);
        }
    }
    // Side 1's nodes come after side 2's and are dropped where one already lies there. With side 1
    // at 0, 1, 2 and side 2 at 0, 0.5, 2, this loop adds just the node at 1, and sorting gives 0,
    // 0.5, 1, 2. The last node of a loop has the full length as its key and so sorts to the end.
    for (int i = 0; i <= s1.m; ++i)
        if (list.Add(whole.NodeAt(s1.nodes[Ix(i)]), closed && i == s1.m))
            list.SetLastKey(arcs[Ix(i)]);
    list.SortByKey(1, list.Count());
    const int n = list.Count();
    // This also sets the owners of all segments to 0, so it must come before the search for them.
    SetNodeCount(n);
    for (int i = 1; i <= n; ++i)
        chain[Ix(i)] = list.At(i).point;

    // The owner of every chain segment on each side.
    for (int side = 1; side <= sides; ++side) {
        const TBlockBound &sb = whole.BoundAt(side == 1 ? side1 : side2);
        std::vector<int> &owners = side == 1 ? side1Cells : side2Cells;
        if (!HasChain(sb))
            return false;
        for (int r = 1; r < n; ++r) {
            // The midpoint stands for the segment, because its ends may be shared with the next
            // edge and would not tell the two apart.
            const TPoint mid = Midpoint(chain[Ix(r)], chain[Ix(r + 1)]);
            // The nearest edge: at a corner the next leg's first segment also
            // projects onto the end of the edge before the corner.
            double nearest = std::numeric_limits<double>::infinity();
            for (int k = 1; k <= sb.m; ++k) {
                const TPoint &a = whole.NodeAt(sb.nodes[Ix(k - 1)]);
                const TPoint &b = whole.NodeAt(sb.nodes[Ix(k)]);
                const double length = Distance(a, b);
                TPoint foot = mid;
                if (!ProjectOnSegment(a, foot, b))
                    continue;
                const double off = Distance(foot, mid);
                // The foot must lie between the ends within t: its distances to a and b then add
                // up to the edge's length. A segment that finds no edge keeps owner 0, which
                // LinkBoundCells does not accept as a cell.
                if (length >= off && length - Distance(foot, b) - Distance(foot, a) > -t && off < nearest) {
                    owners[Ix(r)] = sb.cells[Ix(k)];
                    nearest = off;
                }
            }
        }
    }

    // Cells of a side with fewer nodes than the chain get the chain's nodes.
    for (int side = 1; side <= sides; ++side) {
        const TBlockBound &sb = whole.BoundAt(side == 1 ? side1 : side2);
        const std::vector<int> &owners = side == 1 ? side1Cells : side2Cells;
        // A side with as many nodes as the chain already has them all, so its cells need no new
        // ones.
        if (sb.m < 1 || sb.m + 1 == n)
            continue;
        for (int k = 1; k <= sb.m; ++k) {
            const int cellNumber = sb.cells[Ix(k)];
            TChainPointList points;
            points.SetCapacity(4);
            points.tolerance = t;
            // Collects the ends of the chain segments this cell owns; the tolerance drops the end
            // that two adjoining segments share. Fewer than two points means that the cell owns no
            // segment, and the bound fails.
            for (int r = 1; r < n; ++r) {
                if (owners[Ix(r)] != cellNumber)
                    continue;
                points.Add(chain[Ix(r)], false);
                points.Add(chain[Ix(r + 1)], false);
            }
            TCell &cell = whole.CellAt(cellNumber);
            if (EdgeWithCode(cell, -sb.number) == 0 || points.Count() < 2)
                return false;
            // Every point that is no end of the cell's edges on the bound goes
            // into the nearest of those edges, in order from the edge's start
            // (whichever way the chain runs); a cell with two edges on the
            // bound (a corner) gets each edge's own points.
            std::vector<std::vector<std::pair<double, const TPoint *>>> inner(Ix(cell.n) + 1);
            for (int i = 1; i <= points.Count(); ++i) {
                const TPoint &p = points.At(i).point;
                int edge = 0;
                double nearest = std::numeric_limits<double>::infinity();
                bool atEnd = false;
                for (int e = 1; e <= cell.n; ++e) {
                    if (cell.neighbours[Ix(e)] != -sb.number)
                        continue;
                    const TPoint &a = whole.NodeAt(cell.Node(e));
                    const TPoint &b = whole.NodeAt(cell.Node(e + 1));
                    // A point at an end of one of these edges is already a node of the cell.
                    // Adding it again would make an edge of no length.
                    if (Distance(p, a) < t || Distance(p, b) < t) {
                        atEnd = true;
                        break;
                    }
                    TPoint foot = p;
                    if (!ProjectOnSegment(a, foot, b))
                        foot = Distance(p, a) <= Distance(p, b) ? a : b;
                    if (Distance(foot, p) < nearest) {
                        nearest = Distance(foot, p);
                        edge = e;
                    }
                }
                if (!atEnd && edge > 0)
                    inner[Ix(edge)].emplace_back(Distance(whole.NodeAt(cell.Node(edge)), p), &p);
            }
            // From the last edge back, so that the earlier edges keep their places.
            for (int e = cell.n; e >= 1; --e) {
                std::vector<std::pair<double, const TPoint *>> &on = inner[Ix(e)];
                std::stable_sort(on.begin(), on.end(),
                                 [](const auto &a, const auto &b) { return a.first < b.first; });
                for (std::size_t j = 0; j < on.size(); ++j) {
                    const TPoint &p = *on[j].second;
                    // New nodes go right after node e: points p and q on edge 2 turn 1 2 3 4 into
                    // 1 2 p q 3 4. The bound's code is inserted at the same places, so edge e and
                    // the new edges all still lie on the bound.
                    const std::size_t where = Ix(e + 1) + j;
                    cell.nodes.insert(cell.nodes.begin() + static_cast<std::ptrdiff_t>(where), p.id);
                    cell.neighbours.insert(cell.neighbours.begin() + static_cast<std::ptrdiff_t>(where), -sb.number);
                    cell.nodeNumbers.insert(cell.nodeNumbers.begin() + static_cast<std::ptrdiff_t>(where),
                                            whole.AddExtraNode(n, p.id));
                    ++cell.n;
                }
            }
        }
    }
    return true;
}

// Replaces the bound's code on the cell edges by the number of the cell across, so that cells of
// two blocks become ordinary neighbours. It needs the chain and owners from Transform and applies
// to two-sided bounds only.
bool TBound::RewriteNeighbours(TGridBlock &whole) {
    const int n = N();
    if (sides != 2 || n < 2)
        return false;
    TBlockBound &s1 = whole.BoundAt(side1);
    TBlockBound &s2 = whole.BoundAt(side2);
    const double t = std::min(ShortestSegment(whole, s1), ShortestSegment(whole, s2)) / 100;
    for (int side = 1; side <= 2; ++side) {
        const TBlockBound &sb = side == 1 ? s1 : s2;
        // The cell across an edge of one side is the owner of the same chain segment on the other
        // side.
        const std::vector<int> &across = side == 1 ? side2Cells : side1Cells;
        for (int k = 1; k <= sb.m; ++k) {
            TCell &cell = whole.CellAt(sb.cells[Ix(k)]);
            for (int e = 1; e <= cell.n; ++e) {
                if (cell.neighbours[Ix(e)] != -sb.number)
                    continue;
                const TPoint &a = whole.NodeAt(cell.Node(e));
                const TPoint &b = whole.NodeAt(cell.Node(e + 1));
                int segment = 0;
                for (int d = 1; d < n && segment == 0; ++d) {
                    const TPoint &p = chain[Ix(d)];
                    const TPoint &q = chain[Ix(d + 1)];
                    // Ends are compared both ways round, because the cells on the two sides of a
                    // bound run along it in opposite directions.
                    if ((Distance(p, a) < t && Distance(q, b) < t) || (Distance(p, b) < t && Distance(q, a) < t))
                        segment = d;
                }
                // An edge that matches no chain segment fails the bound. Edges handled before it
                // are already rewritten, and the bound is not marked as such.
                if (segment == 0)
                    return false;
                cell.neighbours[Ix(e)] = across[Ix(segment)];
            }
        }
    }
    // The codes that BuildBoundNodes searches for are gone from these cells, so the marks keep it
    // from building the chains again.
    s1.rewritten = 1;
    s2.rewritten = 1;
    rewritten = 1;
    return true;
}

// ---- node cells, links, kinds, weights ----------------------------------------------

std::u16string TGridBlock::BuildNodeCells() {
    // Lists the cells that meet at each node, then puts them in order round it by stepping from a
    // cell to its neighbour. The weights hold distances to the cell centres for now;
    // ComputeNodeWeights replaces them in the merged grid. Nodes that no cell uses keep an empty
    // record.
    std::u16string text;
    nodeCells.assign(Ix(NNodes()) + 1, TNodeCells());
    for (int i = 1; i <= NCells(); ++i) {
        const TCell &cell = CellAt(i);
        for (int k = 1; k <= cell.n; ++k) {
            const int node = cell.nodes[Ix(k)];
            if (node < 1 || node > NNodes())
                continue;
            TNodeCells &record = nodeCells[Ix(node)];
            record.AddCell(i, Distance(NodeAt(node), cell.centre));
            record.node = node;
            record.block = cell.block;
        }
    }
    for (int k = 1; k <= NNodes(); ++k) {
        TNodeCells &record = nodeCells[Ix(k)];
        const int count = record.Count();
        if (count < 1)
            continue;
        record.closed = 0;
        for (int pos = 1;; ++pos) {
            const TCell &cell = CellAt(record.cells[Ix(pos)]);
            int m = 0;
            for (int j = 1; j <= cell.n && m == 0; ++j)
                if (cell.nodes[Ix(j)] == k)
                    m = j;
            if (m == 0) {
                text = u"Warning: node not found";
                record.closed = 0;
                break;
            }
            // The edge that ends at the node. In a counter-clockwise cell, crossing it leads to
            // the next cell counter-clockwise round the node.
            const int f = cell.neighbours[Ix(m == 1 ? cell.n : m - 1)];
            if (pos == count) {
                // The ring is closed when the last cell leads back to the first; a node on the
                // outer edge has no such way round.
                record.closed = f == record.cells[1] ? 1 : 0;
                break;
            }
            int found = 0;
            for (int q = pos + 1; q <= count && found == 0; ++q)
                if (record.cells[Ix(q)] == f)
                    found = q;
            // The step leads to a bound or to a cell not left in the list, so the ring is open.
            // The cells not reached yet keep the places they have.
            if (found == 0) {
                record.closed = 0;
                break;
            }
            // The neighbour is brought next in line together with its weight: for cells 4, 9, 6,
            // where 4 leads to 6, the order becomes 4, 6, 9.
            std::swap(record.cells[Ix(pos + 1)], record.cells[Ix(found)]);
            std::swap(record.weights[Ix(pos + 1)], record.weights[Ix(found)]);
        }
    }
    return text;
}

// Joins nodes of different stretches of one line that lie at the same place: the cells of the
// later node take the number of the earlier, and the later node keeps a link to it. The cell lists
// round the nodes are out of date afterwards and must be built again.
void TGridBlock::LinkBoundNodes() {
    const int nb = NBounds();
    SetProgress(0, std::max(nb, 1));
    if (nodeCells.size() != Ix(NNodes()) + 1)
        BuildNodeCells();
    for (int j = 1; j <= nb; ++j) {
        SetProgressDone(j);
        const TBlockBound &bj = BoundAt(j);
        if (!HasChain(bj))
            continue;
        for (int k = j + 1; k <= nb; ++k) {
            const TBlockBound &bk = BoundAt(k);
            if (!HasChain(bk) || std::abs(lineIds[Ix(j)]) != std::abs(lineIds[Ix(k)]))
                continue;
            const double t = 0.01 * std::min(ShortestSegment(*this, bj), ShortestSegment(*this, bk));
            for (int a = 0; a <= bj.m; ++a) {
                for (int b = 0; b <= bk.m; ++b) {
                    const int f = bj.nodes[Ix(a)], g = bk.nodes[Ix(b)];
                    if (f == g || !(Distance(NodeAt(f), NodeAt(g)) < t))
                        continue;
                    // If f is itself linked, its target is taken, so that g points straight at the
                    // node the cells use and not at one already replaced.
                    const int target = NodeAt(f).link ? NodeAt(f).link : f;
                    if (target == g)
                        continue;
                    const int previous = NodeAt(g).link;
                    // These lists were made before any node was joined, so they still name g's own
                    // cells. Where g had been joined to another node, those cells hold that number
                    // now, hence the test for previous.
                    for (int c : nodeCells[Ix(g)].cells) {
                        if (c < 1)
                            continue;
                        TCell &cell = CellAt(c);
                        for (int q = 1; q <= cell.n; ++q) {
                            int &ref = cell.nodes[Ix(q)];
                            if (ref == g || (previous && ref == previous))
                                ref = target;
                        }
                    }
                    NodeAt(g).link = target;
                }
            }
        }
    }
}

// Gives each merged node a letter from the bounds it lies on: 'N' on none, 'E' on a one-sided
// bound, 'I' between blocks of one material, 'D' between different materials, 'B' where the chain
// has more nodes than a side had. At a node shared by several bounds the last one decides. The
// arguments also choose nodes whose ring of cells is to count as open.
void TGrid::MarkBoundNodes(bool flag, int activeBound) {
    for (int i = 1; i <= whole.NNodes(); ++i)
        whole.NodeAt(i).kind = 'N';
    auto closeRecord = [&](int node) {
        if (node >= 1 && node < static_cast<int>(whole.nodeCells.size()))
            whole.nodeCells[Ix(node)].closed = 0;
    };
    for (int j = 1; j <= bounds.Count(); ++j) {
        const TBound &bound = bounds.At(j);
        bool different = false;
        int m1 = 0, m2 = 0;
        if (bound.side1 >= 1)
            m1 = whole.BoundAt(bound.side1).m;
        if (bound.sides == 2 && bound.side2 >= 1) {
            m2 = whole.BoundAt(bound.side2).m;
            const int b1 = whole.BoundAt(bound.side1).block, b2 = whole.BoundAt(bound.side2).block;
            if (b1 >= 1 && b1 <= NBlocks() && b2 >= 1 && b2 <= NBlocks())
                different = Block(b1).materialIndex != Block(b2).materialIndex;
        }
        for (int i = 1; i <= bound.N(); ++i) {
            int c = bound.chain[Ix(i)].id;
            if (c < 1 || c > whole.NNodes())
                continue;
            // The cells refer to the joined node, so the kind goes there.
            if (whole.NodeAt(c).link)
                c = whole.NodeAt(c).link;
            char kind = 'I';
            if (bound.sides == 1) {
                kind = 'E';
            } else {
                if (different)
                    kind = 'D';
                // Tested last, so it overrides 'D'. Sides of 4 and 5 nodes with a common chain of
                // 6 are such a case, and so is a chain equal to just one side.
                if (bound.N() != m1 + 1 || bound.N() != m2 + 1)
                    kind = 'B';
            }
            whole.NodeAt(c).kind = kind;
            if (j == activeBound)
                closeRecord(c);
        }
    }
    if (flag)
        for (int i = 1; i <= whole.NNodes(); ++i)
            if (whole.NodeAt(i).kind != 'N' && whole.NodeAt(i).kind != 'I')
                closeRecord(i);
}

// Finds the weights that carry cell values to a node: the value is the sum of weight times cell
// value, divided by weightSum. The weights are not normalised. The cell centres must be final
// before this runs.
void TGrid::ComputeNodeWeights() {
    for (int i = 1; i <= whole.NNodes(); ++i) {
        const TPoint &node = whole.NodeAt(i);
        // No cell refers to a linked node any more; the node it points to carries the weights.
        if (node.link || Ix(i) >= whole.nodeCells.size())
            continue;
        TNodeCells &record = whole.nodeCells[Ix(i)];
        const int k = record.Count();
        if (k < 1)
            continue;
        const double v[3] = {node.x, node.y, 1};
        double d = 0;
        if (k == 3) {
            double p[3][3], a[3][3];
            for (int j = 0; j < 3; ++j) {
                const TPoint &c = whole.CellAt(record.cells[Ix(j + 1)]).centre;
                p[0][j] = c.x;
                p[1][j] = c.y;
                p[2][j] = 1;
            }
            // Three centres give the exact linear interpolation, with the determinant as the
            // common divisor. For centres (0, 0), (1, 0), (0, 1) and a node at (0.25, 0.25) the
            // weights are 0.5, 0.25, 0.25 and their sum is 1.
            d = Det3(p);
            Adjugate(p, a);
            for (int j = 0; j < 3; ++j)
                record.weights[Ix(j + 1)] = a[j][0] * v[0] + a[j][1] * v[1] + a[j][2] * v[2];
        } else {
            // Least-squares plane v = a x + b y + c through the centres.
            double m[3][3] = {}, a[3][3];
            for (int j = 1; j <= k; ++j) {
                const TPoint &c = whole.CellAt(record.cells[Ix(j)]).centre;
                const double w[3] = {c.x, c.y, 1};
                for (int r = 0; r < 3; ++r)
                    for (int s = 0; s < 3; ++s)
                        m[r][s] += w[r] * w[s];
            }
            // With one or two cells, or with all centres on one line, no single plane fits and the
            // determinant vanishes; the inverse distances below take over.
            d = Det3(m);
            Adjugate(m, a);
            for (int j = 1; j <= k; ++j) {
                const TPoint &c = whole.CellAt(record.cells[Ix(j)]).centre;
                const double w[3] = {c.x, c.y, 1};
                double sum = 0;
                for (int r = 0; r < 3; ++r)
                    for (int s = 0; s < 3; ++s)
                        sum += v[r] * a[r][s] * w[s];
                record.weights[Ix(j)] = sum;
            }
        }
        // The determinant serves as the divisor, so it must stay clear of zero.
        if (std::fabs(d) > 1e-5) {
            record.weightSum = d;
            continue;
        }
        // Inverse distances; a centre on the node takes all the weight.
        double sum = 0;
        int onNode = 0;
        for (int j = 1; j <= k; ++j) {
            const double dist = Distance(node, whole.CellAt(record.cells[Ix(j)]).centre);
            if (dist <= 0) {
                onNode = j;
                break;
            }
            record.weights[Ix(j)] = 1 / dist;
            sum += 1 / dist;
        }
        if (onNode) {
            for (int j = 1; j <= k; ++j)
                record.weights[Ix(j)] = j == onNode ? 1 : 0;
            sum = 1;
        }
        record.weightSum = sum;
    }
}

// Notes on every cell edge that lies on a bound the number of that bound. It also checks the
// result of the earlier steps: a chain segment whose cells or edges cannot be found ends the
// build.
bool TGrid::LinkBoundCells() {
    // Sized here because Transform may have given cells more edges; 0 marks an edge on no bound.
    for (int c = 1; c <= whole.NCells(); ++c)
        whole.CellAt(c).edgeBounds.assign(Ix(whole.CellAt(c).n) + 1, 0);
    auto validCell = [&](int c) { return c >= 1 && c <= whole.NCells(); };
    for (int j = 1; j <= bounds.Count(); ++j) {
        const TBound &bound = bounds.At(j);
        for (int l = 1; l < bound.N(); ++l) {
            if (bound.sides == 1) {
                const int c = bound.side1Cells[Ix(l)];
                // Edges of a one-sided bound still carry its negative code, since
                // RewriteNeighbours leaves such bounds alone.
                const int e = validCell(c) ? EdgeWithCode(whole.CellAt(c), -whole.BoundAt(bound.side1).number) : 0;
                if (e == 0) {
                    SendMessageText(u"Error: Invalid geometry \u2013 incorrect bound.");
                    return false;
                }
                whole.CellAt(c).edgeBounds[Ix(e)] = j;
            } else {
                const int c1 = bound.side1Cells[Ix(l)], c2 = bound.side2Cells[Ix(l)];
                // On a two-sided bound the edges now hold each other's cell number, so each cell
                // must be found as the neighbour of the other.
                const int e1 = validCell(c1) && validCell(c2) ? EdgeWithCode(whole.CellAt(c1), c2) : 0;
                const int e2 = validCell(c1) && validCell(c2) ? EdgeWithCode(whole.CellAt(c2), c1) : 0;
                if (e1 == 0 || e2 == 0) {
                    SendMessageText(u"Error: Invalid geometry \u2013 incorrect cell.");
                    return false;
                }
                whole.CellAt(c1).edgeBounds[Ix(e1)] = j;
                whole.CellAt(c2).edgeBounds[Ix(e2)] = j;
            }
        }
    }
    return true;
}

// Searches the blocks' own cells and returns the merged number by adding the offset. The box test
// skips blocks far from the point. For a point that several cells would accept, the first block
// and cell in order win; outside them all, the result and block are 0.
int TGrid::FindCell(int &block, const TPoint &p) const {
    block = 0;
    for (int i = 1; i <= NBlocks(); ++i) {
        const TGridBlock &b = Block(i);
        if (b.NCells() < 1 || p.x < b.xMin || p.x > b.xMax || p.y < b.yMin || p.y > b.yMax)
            continue;
        for (int c = 1; c <= b.NCells(); ++c) {
            if (PointInCell(p, b.CellAt(c), b)) {
                block = i;
                return b.cellOffset + c;
            }
        }
    }
    return 0;
}

// ---- the pipeline ------------------------------------------------------------------------

bool TGrid::Build() {
    // The steps depend on each other and must stay in this order. A failed merge or a failed cell
    // link ends the build at once, while a failed bound only clears ok, so that one run reports
    // all the bounds that fail.
    if (!MergeBlocks())
        return false;
    // The chains need the turned cells of the merge and the bound codes that RewriteNeighbours
    // later replaces.
    for (int k = 1; k <= whole.NBounds(); ++k)
        whole.BuildBoundNodes(k);
    bounds.SetCount(whole.NBounds());
    bool ok = true;
    for (int k = 1; k <= whole.NBounds(); ++k)
        if (!whole.BoundAt(k).rewritten && !bounds.Add(whole.lineIds[Ix(k)], k))
            ok = false;  // a third stretch of one line: no sound bound can be made
    SetProgress(0, std::max(bounds.Count(), 1));
    // Transform inserts entries into these numbers at the same places as into the nodes, so they
    // must be filled before the first bound is handled.
    whole.StoreCellNodeNumbers();
    // A failed bound is followed by the blocks it lies on: its ID alone names an
    // edge of the drawing, not where to look.
    const auto sayBlocks = [this](const TBound &bound) {
        std::u16string blocks;
        for (const int side : {bound.side1, bound.side2}) {
            if (side < 1 || side > whole.NBounds())
                continue;
            const int b = whole.BoundAt(side).block;
            if (b < 1 || b > NBlocks())
                continue;
            blocks += (blocks.empty() ? u"" : u" and ") +
                      FormatPattern(u"block \"%ls\" (ID=%i)", {Block(b).name, Block(b).blockId});
        }
        if (!blocks.empty())
            SendMessageText(FormatPattern(u"Error: Bound ID=%i lies on %ls.", {bound.id, blocks}));
    };
    for (int l = 1; l <= bounds.Count(); ++l) {
        TBound &bound = bounds.At(l);
        // Transform comes first, because it splits the cell edges at the chain's nodes; before
        // that a long edge would match no single segment.
        if (!bound.Transform(whole)) {
            SendMessageText(FormatPattern(u"Error: failed to tranform bound ID=%i.", {bound.id}));
            sayBlocks(bound);
            ok = false;
        } else if (bound.sides == 2 && !bound.RewriteNeighbours(whole)) {
            SendMessageText(FormatPattern(u"Error: Failed to rewrite cells neighbours in bound ID=%i.", {bound.id}));
            sayBlocks(bound);
            ok = false;
        } else {
            SetProgressDone(l);
        }
    }
    std::u16string text = whole.BuildNodeCells();
    if (!text.empty())
        SendMessageText(text);
    // Needs the lists built just above to find the cells of a joined node. The second build then
    // gathers the cells of both blocks under the common node, so that a ring can close across the
    // bound.
    whole.LinkBoundNodes();
    text = whole.BuildNodeCells();
    if (!text.empty())
        SendMessageText(text);
    MarkBoundNodes(false, -1);
    whole.UpdateBounds();
    for (int i = 1; i <= NBlocks(); ++i) {
        Block(i).UpdateBounds();
        // The blocks keep records in their own numbering, apart from those of the merged grid.
        Block(i).BuildNodeCells();
    }
    // By now the cells have their final nodes. The centroids must come before the node weights,
    // which are computed from them.
    whole.ComputeCellCentroids();
    ComputeNodeWeights();
    if (!LinkBoundCells())
        return false;
    return ok;
}
