/*
 * Assembles the finite-volume heat equations of a grid into sparse rows and turns a temperature
 * field back into node, wall, flow and gradient values. AllocateMatrix fixes the numbering and
 * comes first; the Add methods then accumulate into the rows, so ResetMatrix has to precede a new
 * assembly. InitBound goes before the AddBound methods, which read its half-cell conductances and
 * update the wall coefficients kept in TBound. ComputeNodeTemperatures needs the rows of
 * BuildNodeRows and those wall coefficients, and ComputeBoundFlows needs the wall temperatures it
 * writes.
 */
#include "solver/heat/HeatProblem.h"

#include "solver/model/GridModel.h"
#include "solver/model/SolverChannel.h"
#include "solver/model/SolverUtils.h"
#include "solver/model/ValueGroup.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double Pi = 3.141592653589793;
// Below these a sum of conductances counts as none.
constexpr double TinyConductance = 1e-16;
constexpr double TinyExchange = 1e-12;
// Stefan-Boltzmann constant, W/m^2/K^4, as the surface balance uses it.
constexpr double Sigma = 5.6693e-8;

// Turns a 1-based int index into a container index; nothing is subtracted, so slot 0 of the arrays
// stays unused.
std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

// The signed area of the triangle a, b, c, counter-clockwise positive.
double SignedArea(const TPoint &a, const TPoint &b, const TPoint &c) {
    // Half the cross product of b - a and c - a: (0,0), (1,0), (0,1) gives 0.5, and swapping a and
    // b gives -0.5.
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// The distance from p to the foot of its perpendicular on the edge a-b (to the
// edge's midpoint when the foot falls outside it).
double EdgeDistance(const TPoint &a, const TPoint &b, const TPoint &p) {
    TPoint foot = p;
    // The foot starts as a copy of p and is overwritten, so p itself is still there for the
    // distance.
    ProjectOnSegment(a, foot, b);
    return std::hypot(p.x - foot.x, p.y - foot.y);
}

// The conductivity across an edge of direction (dx, dy).
double NormalConductivity(double dx, double dy, double kx, double ky) {
    const double l2 = dx * dx + dy * dy;
    // The normal of (dx, dy) is (dy, -dx), hence kx goes with dy^2: a vertical edge (0, 2) gives 4
    // kx / 4 = kx. An edge of no length has no normal and falls back to kx.
    return l2 > 0 ? (dx * dx * ky + dy * dy * kx) / l2 : kx;
}

// Null when the group has no such column; callers test for it directly or through Holds.
TValue *Column(TValueGroup &group, const char16_t *name) {
    const int i = group.IndexOf(name);
    return i >= 0 ? &group.Item(i) : nullptr;
}

// Strictly greater because slot 0 is unused: 3 sectors of 100 cells need indices up to 300, so a
// Count() of at least 301. A null column holds nothing.
bool Holds(const TValue *column, long long entries) { return column && column->Count() > entries; }

void Post(const std::string &line) { SendMessageUtf8(line); }

}  // namespace

// Puts the settings back to their defaults, including one sector. A different sector count must
// therefore be set after this call and before AllocateMatrix, which sizes the matrix by it.
void THeatProblem::Init(char problemTag) {
    Destroy();
    sectors = 1;
    iterationLimit = 200;
    tolerance = 1e-5;
    relaxation = 0.9999;
    unknownCount = 0;
    work.preconditioner = 2;
    discretisation = 'C';
    tag = problemTag;
    cellCount = 0;
    diceCount = 0;
}

// Releases the storage only; the cell and dice counts and the settings stay until Init resets
// them.
void THeatProblem::Destroy() {
    matrix.Clear();
    nodeMatrix.Clear();
    work.Destroy();
}

double THeatProblem::FaceFactor(double xa, double xb) const {
    // The arc of one sector at the edge's mean radius, 2 Pi (xa + xb) / 2 / sectors: radii 1 and 3
    // with 4 sectors give Pi. Multiplied by the edge length it is the face area.
    return tag == 'Z' ? Pi * (xa + xb) / sectors : 1.0;
}

// Enters g in both rows with the same size, so the heat one unknown gains is what the other loses,
// and equal temperatures at u and v exchange nothing.
void THeatProblem::AddConductance(int u, int v, double g) {
    TSparseRow &a = matrix.RowOf(u);
    TSparseRow &b = matrix.RowOf(v);
    a.d -= g;
    a.Add(g, v);
    b.d -= g;
    b.Add(g, u);
}

// Fixes the numbering used by the other methods: with 3 sectors, 100 cells and 5 dice cells there
// are 305 unknowns, the dice at 301 to 305. The counts are stored before the allocation, as
// Unknown needs cellCount; after a false return they already describe the new grid.
bool THeatProblem::AllocateMatrix(const TGridBlock &whole, char kind, int diceCells) {
    discretisation = kind;
    cellCount = whole.NCells();
    diceCount = std::max(diceCells, 0);
    const int n = std::max(sectors, 1);
    unknownCount = n * cellCount + diceCount;
    if (!matrix.Resize(unknownCount, 0))
        return false;
    for (int k = 1; k <= n; ++k) {
        for (int j = 1; j <= cellCount; ++j) {
            // A cell has as many edges as corners, so at most that many neighbours in the plane;
            // the two extra places are for the sectors before and after it.
            const int corners = whole.CellAt(j).NNodes();
            if (!matrix.RowOf(Unknown(j, k)).SetCapacity(n >= 2 ? corners + 2 : corners))
                return false;
        }
    }
    for (int i = 1; i <= diceCount; ++i)
        matrix.RowOf(n * cellCount + i).Clear();
    return true;
}

void THeatProblem::ResetMatrix() {
    for (int u = 1; u <= matrix.Count(); ++u)
        matrix.Row(u).Clear();
}

// Joins two cells by the conductances of their halves in series. An inner edge is met twice, once
// from each cell, and each visit fills one row.
bool THeatProblem::AddPlaneConduction(const TGridBlock &whole, const double *kx, const double *ky) {
    for (int k = 1; k <= sectors; ++k) {
        for (int j = 1; j <= cellCount; ++j) {
            const TCell &cell = whole.CellAt(j);
            for (int i = 1; i <= cell.n; ++i) {
                const int m = cell.neighbours[Ix(i)];
                // Grid borders have no cell beyond them, and edges between two blocks are left to
                // the bound methods; joining them here as well would count the same conductance
                // twice.
                if (m < 1 || m > cellCount || whole.CellAt(m).block != cell.block)
                    continue;
                const TPoint &a = whole.NodeAt(cell.Node(i));
                const TPoint &b = whole.NodeAt(cell.Node(i + 1));
                const double g1 = SignedArea(a, b, cell.centre);
                // The edge is reversed because the neighbour lies on its other side; with both
                // centroids where they belong, both areas come out positive.
                const double g2 = SignedArea(b, a, whole.CellAt(m).centre);
                // A zero area would give an infinite conductance: refused with
                // the negative ones.
                if (!(g1 > 0) || !(g2 > 0)) {
                    Post("Error: negative area.");
                    return false;
                }
                const double dx = b.x - a.x, dy = b.y - a.y;
                // The bracket is L^2 k_n and twice the area is L h, so this is k_n L / h without
                // computing h. A vertical edge of length 2 with the centroid 1 away has area 1,
                // and kx = 10 gives 4 * 10 / 2 = 20.
                const double u = (dy * dy * kx[j] + dx * dx * ky[j]) / (2 * g1);
                const double v = (dy * dy * kx[m] + dx * dx * ky[m]) / (2 * g2);
                // Two conductances in series: 20 and 5 give 100 / 25 = 4, less than the smaller
                // one. When both vanish the quotient would be 0 / 0, so the edge is taken as
                // insulating.
                const double g = std::fabs(u + v) <= TinyConductance ? 0 : FaceFactor(a.x, b.x) * u * v / (u + v);
                // Only this cell's row: the neighbour enters the mirror term when
                // its own edge is visited.
                TSparseRow &row = matrix.RowOf(Unknown(j, k));
                row.d -= g;
                row.Add(g, Unknown(m, k));
            }
        }
    }
    return true;
}

bool THeatProblem::AddAzimuthalConduction(const TGridBlock &whole, const double *k) {
    // With one sector the next sector would be the cell itself, so there is nothing to couple.
    if (sectors <= 1)
        return true;
    for (int s = 1; s <= sectors; ++s) {
        // The last sector closes the ring to the first. With two sectors the pair is joined twice,
        // 1 to 2 and 2 to 1, because they meet at two faces.
        const int next = s == sectors ? 1 : s + 1;
        for (int j = 1; j <= cellCount; ++j) {
            const TCell &cell = whole.CellAt(j);
            // Face: the cell's meridian area; distance: the arc between the
            // sector middles at the centroid's radius.
            const double g = k[j] * cell.area / (2 * Pi * cell.centre.x / sectors);
            AddConductance(Unknown(j, s), Unknown(j, next), g);
        }
    }
    return true;
}

// Ties dice cells directly to lamp cells: the only resistance counted is the half cell between the
// bound and the lamp centroid. The share's area is used as it stands, without edge length or face
// factor.
bool THeatProblem::AddDiceCoupling(const TGridBlock &whole, const TBound &bound, const double *k,
                                   const std::vector<TDiceShare> &shares) {
    const int n = bound.N();
    bool ok = true;
    for (const TDiceShare &share : shares) {
        // An unusable share is passed over and the rest are still entered, so a false return
        // leaves a partly coupled matrix.
        if (share.cell < 1 || share.cell > diceCount || share.ring < 1 || share.ring >= n || share.sector < 1 ||
            share.sector > sectors || bound.sides != 2) {
            ok = false;
            continue;
        }
        // Dice unknowns follow the lamp cells of all sectors.
        const int dice = sectors * cellCount + share.cell;
        const TPoint &a = bound.chain[Ix(share.ring)];
        const TPoint &b = bound.chain[Ix(share.ring + 1)];
        for (int side = 1; side <= 2; ++side) {
            const int c = bound.SideCell(side, share.ring);
            if (c < 1 || c > cellCount)
                continue;
            const double h = EdgeDistance(a, b, whole.CellAt(c).centre);
            if (h > 0)
                AddConductance(dice, Unknown(c, share.sector), k[c] / h * share.area);
        }
    }
    return ok;
}

// Both q and the volumes are indexed by unknown, so each sector has its own values. A missing or
// short "Volume" adds nothing and returns 0, the same result as a source of zero.
double THeatProblem::AddVolumeSource(TGrid &lamp, const double *q, double scale) {
    const TValue *volume = Column(lamp.cellValues, u"Volume");
    if (!Holds(volume, static_cast<long long>(sectors) * cellCount))
        return 0;
    double sum = 0;
    for (int k = 1; k <= sectors; ++k) {
        for (int j = 1; j <= cellCount; ++j) {
            const int u = Unknown(j, k);
            const double term = volume->data[Ix(u)] * scale * q[u];
            matrix.RowOf(u).c += term;
            sum += term;
        }
    }
    return sum;
}

// Adds the stored heat as m (T_old - T) / dt: the old temperature goes to the constant and the new
// one to the diagonal. Dice rows get no such term and stay steady-state.
bool THeatProblem::AddTransientTerms(TGrid &lamp, double dt) {
    const TValue *volume = Column(lamp.cellValues, u"Volume");
    const TValue *tau = Column(lamp.cellValues, u"tau");
    const TValue *old = Column(lamp.cellValues, u"T_old");
    const long long lampUnknowns = static_cast<long long>(sectors) * cellCount;
    // Everything is checked before a row is touched, so a false return leaves the matrix as it
    // was. Writing !(dt > 0) also refuses NaN. "tau" needs one value per cell, the other two one
    // per cell and sector.
    if (!Holds(volume, lampUnknowns) || !Holds(tau, cellCount) || !Holds(old, lampUnknowns) || !(dt > 0))
        return false;
    for (int k = 1; k <= sectors; ++k) {
        for (int j = 1; j <= cellCount; ++j) {
            const int u = Unknown(j, k);
            // The factor keeps the scale of the conductances: 10 mm^3 at 2e6 J/K/m^3 gives m =
            // 20000, and a step of 5 ms gives m / dt = 4000, which is 1000 times 0.02 J/K / 0.005
            // s = 4 W/K.
            const double m = volume->data[Ix(u)] * tau->data[Ix(j)] * 0.001;
            TSparseRow &row = matrix.RowOf(u);
            row.c += m * old->data[Ix(u)] / dt;
            row.d -= m / dt;
        }
    }
    return true;
}

// Moves the part of the edge flux that depends on the temperature difference along the edge into
// the constants. It uses given node temperatures, so the matrix entries do not change and the term
// is only as current as nodeT.
bool THeatProblem::AddCrossDiffusion(const TGridBlock &whole, const double *kx, const double *ky,
                                     const double *nodeT) {
    const int nNodes = whole.NNodes();
    // Accepts nodes whose ring of cells is marked closed; the bounds test guards against a
    // nodeCells shorter than the node numbering.
    auto inner = [&](int node) {
        return node >= 1 && node < static_cast<int>(whole.nodeCells.size()) && whole.nodeCells[Ix(node)].closed;
    };
    for (int k = 1; k <= sectors; ++k) {
        // Shifted to the sector's slice, so t[1] is its first node.
        const double *t = nodeT + static_cast<std::size_t>(k - 1) * nNodes;
        for (int c1 = 1; c1 <= cellCount; ++c1) {
            const TCell &cell = whole.CellAt(c1);
            for (int i = 1; i <= cell.n; ++i) {
                const int c2 = cell.neighbours[Ix(i)];
                const int s = cell.Node(i), e = cell.Node(i + 1);
                if (c2 < 1 || c2 > cellCount || !inner(s) || !inner(e))
                    continue;
                const TPoint &ps = whole.NodeAt(s);
                const TPoint &pt = whole.NodeAt(e);
                const TPoint &o1 = cell.centre;
                const TPoint &o2 = whole.CellAt(c2).centre;
                const double s1 = SignedArea(ps, pt, o1);
                const double s2 = SignedArea(pt, ps, o2);
                // Opposite signs mean that the two centroids do not lie on opposite sides of the
                // edge. The assembly stops here, and corrections already entered remain.
                if (s1 * s2 < 0) {
                    Post("Warning: negative area.");
                    return false;
                }
                if (s1 < 0 && s2 < 0)
                    Post("Warning: S1<0, S2<0, cell1=" + std::to_string(c1) + ", cell2=" + std::to_string(c2) +
                         ", node1=" + std::to_string(s) + ", node2=" + std::to_string(e));
                // A centroid on the edge line has no height to divide by.
                if (s1 == 0 || s2 == 0)
                    continue;
                const double fx = pt.x - ps.x, fy = pt.y - ps.y;
                const double gx = o2.x - o1.x, gy = o2.y - o1.y;
                // For equal kx and ky the numerator is k times the dot product of edge and centre
                // line, so it vanishes when they are perpendicular. Edge (0, 2), centre line (2,
                // 1), k = 10 and area 1 give 20 / 2 = 10; two such halves in series give 5 in a
                // plane, and a node difference of 4 K takes 20 off the constant.
                const double g1 = (fy * gy * kx[c1] + fx * gx * ky[c1]) / (2 * s1);
                const double g2 = (fy * gy * kx[c2] + fx * gx * ky[c2]) / (2 * s2);
                const double g =
                    std::fabs(g1 + g2) <= TinyConductance ? 0 : FaceFactor(ps.x, pt.x) * g1 * g2 / (g1 + g2);
                // Seen from the neighbour, edge and centre line both reverse, which keeps g, while
                // s and e swap. The two rows thus get opposite terms and the correction creates no
                // heat.
                matrix.RowOf(Unknown(c1, k)).c -= g * (t[e] - t[s]);
            }
        }
    }
    return true;
}

// Prepares the bound for the AddBound methods, which multiply these conductances by the length and
// face factor themselves. Run again after a change of conductivity, it also resets the wall
// coefficients.
void THeatProblem::InitBound(const TGridBlock &whole, const double *kx, const double *ky, TBound &bound) {
    const int n = bound.N();
    for (int e = 1; e < n; ++e) {
        const TPoint &a = bound.chain[Ix(e)];
        const TPoint &b = bound.chain[Ix(e + 1)];
        // With constant 0 and weight 1 the wall of a one-sided bound takes its cell's temperature,
        // so its flow is zero: left like this, the bound is insulated.
        bound.heatWall[Ix(e)] = 0;
        bound.heatWeights[Ix(e)] = 1;
        bound.heatExtra[Ix(e)] = 1;
        for (int side = 1; side <= bound.sides && side <= 2; ++side) {
            const int c = bound.SideCell(side, e);
            double g = 0;
            if (c >= 1 && c <= whole.NCells()) {
                const double h = EdgeDistance(a, b, whole.CellAt(c).centre);
                const double kn = NormalConductivity(b.x - a.x, b.y - a.y, kx[c], ky[c]);
                // A conductance per unit area, unlike the half-cell values in AddPlaneConduction,
                // which include the edge length. It stays 0 where the side has no cell or the
                // centroid lies on the edge.
                g = h > 0 ? kn / h : 0;
            }
            (side == 1 ? bound.heatConductance1 : bound.heatConductance2)[Ix(e)] = g;
        }
    }
}

// Eliminates the wall temperature from k1 (T1 - Tw) = k2 (Tw - T2), leaving one series conductance
// between the cells. The wall constant is not set here and keeps the 0 of InitBound.
bool THeatProblem::AddBoundContinuity(const TGridBlock &, TBound &bound) {
    if (bound.sides != 2)
        return true;
    for (int e = 1; e < bound.N(); ++e) {
        const TPoint &a = bound.chain[Ix(e)];
        const TPoint &b = bound.chain[Ix(e + 1)];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double w = bound.heatConductance1[Ix(e)] * length;
        const double v = bound.heatConductance2[Ix(e)] * length;
        double sum = w + v;
        double g = 0;
        if (std::fabs(sum) > TinyConductance)
            g = FaceFactor(a.x, b.x) * w * v / sum;
        else
            sum = 1;
        // The better conducting side pulls the wall towards its cell: conductances 30 and 10 give
        // 0.75 and 0.25, so cells at 400 and 300 put the wall at 375.
        bound.heatWeights[Ix(e)] = w / sum;
        bound.heatExtra[Ix(e)] = v / sum;
        const int c1 = bound.SideCell(1, e), c2 = bound.SideCell(2, e);
        if (c1 < 1 || c1 > cellCount || c2 < 1 || c2 > cellCount)
            continue;
        for (int k = 1; k <= sectors; ++k)
            AddConductance(Unknown(c1, k), Unknown(c2, k), g);
    }
    return true;
}

bool THeatProblem::AddBoundResistance(const TGridBlock &, TBound &bound, double resistance) {
    // A negative resistance would make the series conductance infinite or
    // negative: the set-up must stop instead.
    if (!std::isfinite(resistance) || resistance < 0) {
        Post("Error: Invalid thermal resistance of bound ID=" + std::to_string(bound.id) + ".");
        return false;
    }
    if (bound.sides != 2)
        return true;
    for (int e = 1; e < bound.N(); ++e) {
        const TPoint &a = bound.chain[Ix(e)];
        const TPoint &b = bound.chain[Ix(e + 1)];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double w = bound.heatConductance1[Ix(e)];
        const double v = bound.heatConductance2[Ix(e)];
        double sum = w + v;
        double g = 0;
        // Equals length times face factor / (1/w + 1/v + 1000 R) without dividing by a conductance
        // that may be 0. With w = 30, v = 10 and R = 1e-4 it is 300 / (40 + 30) = 4.29 per unit
        // face, against 7.5 for R = 0, where it matches AddBoundContinuity.
        if (std::fabs(sum) > TinyConductance)
            g = length * FaceFactor(a.x, b.x) * w * v / (sum + w * v * 1000 * resistance);
        else
            sum = 1;
        bound.heatWeights[Ix(e)] = w / sum;
        bound.heatExtra[Ix(e)] = v / sum;
        const int c1 = bound.SideCell(1, e), c2 = bound.SideCell(2, e);
        if (c1 < 1 || c1 > cellCount || c2 < 1 || c2 > cellCount)
            continue;
        for (int k = 1; k <= sectors; ++k)
            AddConductance(Unknown(c1, k), Unknown(c2, k), g);
    }
    return true;
}

// Works on side 1 and adds the heat kk (Ts - T), with Ts replaced by its tangent at cellT. The
// terms are exact at cellT and approximate away from it, so they have to be built anew as the
// temperatures change.
bool THeatProblem::AddBoundHeatExchange(const TGridBlock &, TBound &bound, double t0, double alpha, double eps,
                                        const double *cellT) {
    const double a = alpha * 0.001;
    const double e = eps * 0.001;
    for (int s = 1; s < bound.N(); ++s) {
        const int c = bound.SideCell(1, s);
        if (c < 1 || c > cellCount)
            continue;
        const TPoint &pa = bound.chain[Ix(s)];
        const TPoint &pb = bound.chain[Ix(s + 1)];
        const double length = std::hypot(pb.x - pa.x, pb.y - pa.y);
        const double g = bound.heatConductance1[Ix(s)];
        const double kk = g * length * FaceFactor(pa.x, pb.x);
        for (int k = 1; k <= sectors; ++k) {
            const int u = Unknown(c, k);
            const double tc = cellT[u];
            // The wall balance G (Tc - Ts) = a (Ts - T0) + e sigma (Ts^4 - T0^4),
            // linearised about its solution: Ts = (Ts - M Tc) + M Tc.
            const double ts = SurfaceTemperature(t0, a, e, tc, g);
            // The slope dTs/dTc of the balance: its derivative by Ts is the sum, by Tc it is g.
            // When nothing conducts or exchanges heat the slope is set to 1, so the wall moves
            // with the cell.
            const double sum = 4 * e * Sigma * ts * ts * ts + g + a;
            const double m = sum < TinyConductance ? 1 : g / sum;
            bound.heatWall[Ix(s)] = ts - m * tc;
            bound.heatWeights[Ix(s)] = m;
            TSparseRow &row = matrix.RowOf(u);
            // From kk (Ts - T) with Ts = (ts - m tc) + m T. Without radiation, g = 2, a = 0.5, t0
            // = 300 and tc = 400 give ts = 380, m = 0.8 and a constant of 60: the row gets -0.2 kk
            // T + 60 kk, at T = 400 a loss of 20 kk, the same as kk (380 - 400).
            row.d -= kk * (1 - m);
            row.c += kk * (ts - m * tc);
        }
    }
    return true;
}

// Without radiation the wall temperature is linear in the cell's, so no cell temperatures are
// needed and the terms do not go stale as these change.
bool THeatProblem::AddBoundAmbient(const TGridBlock &, TBound &bound, double ambientK, double alpha) {
    const double a = alpha * 0.001;
    for (int s = 1; s < bound.N(); ++s) {
        const int c = bound.SideCell(1, s);
        if (c < 1 || c > cellCount)
            continue;
        const TPoint &pa = bound.chain[Ix(s)];
        const TPoint &pb = bound.chain[Ix(s + 1)];
        const double length = std::hypot(pb.x - pa.x, pb.y - pa.y);
        const double g = bound.heatConductance1[Ix(s)];
        double f = g + a;
        if (std::fabs(f) <= TinyExchange)
            f = 1;
        // The wall is (a ambientK + g T) / (g + a): g = 2 and a = 0.5 give 0.2 ambientK + 0.8 T.
        // If both are negligible, the divisor 1 avoids 0 / 0.
        bound.heatWall[Ix(s)] = ambientK * a / f;
        bound.heatWeights[Ix(s)] = g / f;
        // Half cell and surface film in series; for g = 2 and a = 0.5 this is 1 / 2.5 = 0.4 per
        // unit face.
        const double kk = a * g * length * FaceFactor(pa.x, pb.x) / f;
        for (int k = 1; k <= sectors; ++k) {
            TSparseRow &row = matrix.RowOf(Unknown(c, k));
            row.d -= kk;
            row.c += ambientK * kk;
        }
    }
    return true;
}

// Writes one row per node whose keys are cell numbers, not unknowns, so the same rows serve all
// sectors.
bool THeatProblem::BuildNodeRows(const TGridBlock &whole, const double *kx, const double *ky, bool firstTime) {
    const int nNodes = whole.NNodes();
    // A changed node count forces a new allocation even when the caller does not ask for one.
    if (firstTime || nodeMatrix.Count() != nNodes) {
        if (!nodeMatrix.Resize(nNodes, 0))
            return false;
        firstTime = true;
    }
    const int nCells = whole.NCells();
    for (int j = 1; j <= nNodes; ++j) {
        TSparseRow &row = nodeMatrix.Row(j);
        // Nodes outside nodeCells keep an empty row, which ComputeNodeTemperatures turns into 0.
        if (j >= static_cast<int>(whole.nodeCells.size())) {
            row.Clear();
            continue;
        }
        const TNodeCells &around = whole.nodeCells[Ix(j)];
        const int count = around.Count();
        if (firstTime)
            row.SetCapacity(count);
        else
            row.Clear();
        const TPoint &node = whole.NodeAt(j);
        // The dual area through the centroids of the node's cells.
        double dual = 0;
        for (int i = 1; i <= count; ++i) {
            const TPoint &p = whole.CellAt(around.cells[Ix(i)]).centre;
            const TPoint &q = whole.CellAt(around.cells[Ix(i == count ? 1 : i + 1)]).centre;
            dual += 0.5 * (p.x * q.y - q.x * p.y);
        }
        // A closed node gets the value that balances conduction around it, built from the
        // triangles it forms with successive cell centroids. Open nodes, and all nodes when a
        // conductivity array is missing, use the stored weights.
        if (around.closed && kx && ky && count >= 2) {
            const double r = tag == 'Z' ? node.x : 1.0;
            for (int i = 1; i <= count; ++i) {
                const int c1 = around.cells[Ix(i)];
                const int c2 = around.cells[Ix(i == count ? 1 : i + 1)];
                if (c1 < 1 || c1 > nCells || c2 < 1 || c2 > nCells)
                    continue;
                const TCell &cell1 = whole.CellAt(c1);
                const TCell &cell2 = whole.CellAt(c2);
                const double area = SignedArea(node, cell1.centre, cell2.centre);
                if (area <= 0)
                    Post("Warning: Negative volume of cell (node=" + std::to_string(j) +
                         ", cell1=" + std::to_string(c1) + ", cell2=" + std::to_string(c2) + ").");
                const double s1 = cell1.area, s2 = cell2.area;
                const double kxp = (kx[c1] * s1 + kx[c2] * s2) / (s1 + s2);
                const double kyp = (ky[c1] * s1 + ky[c2] * s2) / (s1 + s2);
                const double p = cell1.centre.x - cell2.centre.x;
                const double q = cell1.centre.y - cell2.centre.y;
                // The dual area and r are common to the whole row, so they cancel in -sum / d and
                // affect its scale, not the node temperature.
                const double v = 4 * area * dual;
                if (v == 0)
                    continue;
                // The three terms of a triangle add up to zero, so a uniform field is reproduced
                // exactly. For k = 1 and centroids at (1,0), (0,1), (-1,0), (0,-1) around a node
                // at the origin, the four triangles give d = 8 and -2 for each cell before
                // scaling: the plain mean.
                row.d += r * (p * p * kyp + q * q * kxp) / v;
                row.Add(r * (q * kxp * (cell2.centre.y - node.y) + p * kyp * (cell2.centre.x - node.x)) / v, c1);
                row.Add(r * (q * kxp * (node.y - cell1.centre.y) + p * kyp * (node.x - cell1.centre.x)) / v, c2);
            }
        } else {
            // Negative so that -sum / d gives the weighted sum divided by weightSum.
            row.d -= around.weightSum;
            for (int i = 1; i <= count; ++i)
                row.Add(around.weights[Ix(i)], around.cells[Ix(i)]);
        }
    }
    return true;
}

// Evaluates one sector at a time, in the order interpolation, linked nodes, walls, wall nodes. It
// needs BuildNodeRows for this grid, and returns false if the row count does not match.
bool THeatProblem::ComputeNodeTemperatures(TGrid &grid, const double *cellValues, double *nodeValues,
                                           bool wallNodes, int sector) {
    if (!cellValues || !nodeValues)
        return false;
    TGridBlock &whole = grid.whole;
    const int nNodes = whole.NNodes();
    const int nCells = whole.NCells();
    if (nodeMatrix.Count() != nNodes)
        return false;
    const double *cells = cellValues + static_cast<std::size_t>(sector - 1) * nCells;
    double *nodes = nodeValues + static_cast<std::size_t>(sector - 1) * nNodes;
    for (int j = 1; j <= nNodes; ++j) {
        if (whole.NodeAt(j).link)
            continue;
        TSparseRow &row = nodeMatrix.Row(j);
        double sum = row.c;
        for (int i = 0; i < row.Count(); ++i)
            sum += row.Coefficient(i) * cells[row.Key(i)];
        nodes[j] = row.d != 0 ? -sum / row.d : 0;
    }
    // A separate pass, because a linked node may have a lower number than the node it copies. The
    // row's x receives the value before the wall override below, which goes to nodeValues alone.
    for (int j = 1; j <= nNodes; ++j) {
        const int link = whole.NodeAt(j).link;
        if (link >= 1 && link <= nNodes)
            nodes[j] = nodes[link];
        nodeMatrix.Row(j).x = nodes[j];
    }

    for (int b = 1; b <= grid.bounds.Count(); ++b) {
        TBound &bound = grid.bounds.At(b);
        TValue *wall = Column(bound.values, u"Tw");
        const int edges = bound.N() - 1;
        if (edges < 1 || !Holds(wall, static_cast<long long>(sector) * edges))
            continue;
        double *tw = wall->data.data() + static_cast<std::size_t>(sector - 1) * edges;
        for (int e = 1; e <= edges; ++e) {
            // Rebuilds the wall temperature from the coefficients left by the bound methods; the
            // second weight counts for two-sided bounds only.
            double t = bound.heatWall[Ix(e)];
            const int c1 = bound.SideCell(1, e);
            if (c1 >= 1 && c1 <= nCells)
                t += bound.heatWeights[Ix(e)] * cells[c1];
            if (bound.sides == 2) {
                const int c2 = bound.SideCell(2, e);
                if (c2 >= 1 && c2 <= nCells)
                    t += bound.heatExtra[Ix(e)] * cells[c2];
            }
            tw[e] = t;
        }
        if (!wallNodes || bound.sides != 1 || bound.IsOnAxis())
            continue;
        // The two end points of the chain have an edge on one side only and keep their
        // interpolated value.
        for (int e = 2; e <= edges; ++e) {
            const TPoint &p0 = bound.chain[Ix(e - 1)];
            const TPoint &p1 = bound.chain[Ix(e)];
            const TPoint &p2 = bound.chain[Ix(e + 1)];
            const double l0 = std::hypot(p1.x - p0.x, p1.y - p0.y);
            const double l1 = std::hypot(p2.x - p1.x, p2.y - p1.y);
            if (l0 + l1 <= 0)
                continue;
            // Linear between the middles of the two edges, so the shorter edge weighs more:
            // lengths 1 and 3 with walls at 300 and 400 give (3 * 300 + 400) / 4 = 325.
            const double t = (l1 * tw[e - 1] + l0 * tw[e]) / (l0 + l1);
            const int node = p1.id;
            if (node < 1 || node > nNodes)
                continue;
            nodes[node] = t;
            const int link = whole.NodeAt(node).link;
            if (link >= 1 && link <= nNodes)
                nodes[link] = t;
        }
    }
    return true;
}

// Uses "Tw" as stored, so ComputeNodeTemperatures must have run for all sectors with the same cell
// temperatures.
void THeatProblem::ComputeBoundFlows(TGrid &grid, const double *cellT) {
    for (int b = 1; b <= grid.bounds.Count(); ++b) {
        TBound &bound = grid.bounds.At(b);
        // Cleared before the column checks, so a bound that is skipped reports 0 and not an
        // earlier total.
        bound.heatFlow = 0;
        TValue *wall = Column(bound.values, u"Tw");
        TValue *flow = Column(bound.values, u"Flow");
        const int edges = bound.N() - 1;
        if (edges < 1 || !Holds(wall, static_cast<long long>(sectors) * edges) ||
            !Holds(flow, static_cast<long long>(sectors) * edges))
            continue;
        for (int k = 1; k <= sectors; ++k) {
            for (int e = 1; e <= edges; ++e) {
                const int at = e + (k - 1) * edges;
                const int c1 = bound.SideCell(1, e);
                const TPoint &a = bound.chain[Ix(e)];
                const TPoint &p = bound.chain[Ix(e + 1)];
                double f = 0;
                if (c1 >= 1 && c1 <= cellCount) {
                    const double length = std::hypot(p.x - a.x, p.y - a.y);
                    const double face = tag == 'Z' ? 2 * Pi * 0.5 * (a.x + p.x) / sectors : 1.0;
                    // Positive when the wall is hotter than the side 1 cell, that is, for heat
                    // entering that cell. For a two-sided bound this is the flow on side 1, not a
                    // sum over both sides.
                    f = length * face * (wall->data[Ix(at)] - cellT[Unknown(c1, k)]) * bound.heatConductance1[Ix(e)];
                }
                flow->data[Ix(at)] = f;
                bound.heatFlow += f;
            }
        }
    }
}

void THeatProblem::LoadTemperature(TGrid &grid) {
    const TValue *t = Column(grid.cellValues, u"T");
    if (!t)
        return;
    // Stops at the shorter of the two: when the column covers lamp cells only, the dice rows keep
    // the x they have.
    const int last = std::min(matrix.Count(), t->Count() - 1);
    for (int u = 1; u <= last; ++u)
        matrix.RowOf(u).x = t->data[Ix(u)];
}

bool THeatProblem::StoreTemperature(TGrid &grid) {
    TValue *t = Column(grid.cellValues, u"T");
    if (!t) {
        Post("ERROR: Value not found.");
        return false;
    }
    // Unknowns beyond the column's end are not stored and this still counts as success;
    // CopySolution delivers all of them.
    const int last = std::min(matrix.Count(), t->Count() - 1);
    for (int u = 1; u <= last; ++u)
        t->data[Ix(u)] = matrix.RowOf(u).x;
    return true;
}

// Order turns the unknown's number into the row's position, so the array comes out in unknown
// order. It needs Count() + 1 entries, and slot 0 is not written.
void THeatProblem::CopySolution(double *array) const {
    for (int u = 1; u <= matrix.Count(); ++u)
        array[u] = matrix.Row(matrix.Order(u)).x;
}

// Tests the given temperatures, not the rows' x. Run on a newly assembled matrix with the previous
// solution, it shows how far that solution is from satisfying the updated coefficients.
double THeatProblem::ResidualNorm(const double *temperatures) const {
    double sum = 0;
    for (int u = 1; u <= matrix.Count(); ++u) {
        const TSparseRow &row = matrix.Row(matrix.Order(u));
        double r = row.d * temperatures[u] + row.c;
        for (int i = 0; i < row.Count(); ++i) {
            const int v = row.Key(i);
            if (v >= 1 && v <= matrix.Count())
                r += row.Coefficient(i) * temperatures[v];
        }
        sum += r * r;
    }
    return std::sqrt(sum);
}

// Reads the grid's node column, so node temperatures of this sector must be there first.
bool ComputeGradient(TGrid &grid, int sector) {
    TGridBlock &whole = grid.whole;
    TValue *dx = Column(grid.cellValues, u"dTdx");
    TValue *dy = Column(grid.cellValues, u"dTdy");
    TValue *t = Column(grid.nodeValues, u"T");
    const int nCells = whole.NCells();
    const int nNodes = whole.NNodes();
    if (!Holds(dx, static_cast<long long>(sector) * nCells) || !Holds(dy, static_cast<long long>(sector) * nCells) ||
        !Holds(t, static_cast<long long>(sector) * nNodes)) {
        Post("Warning: Value not found.");
        return false;
    }
    const double *nodes = t->data.data() + static_cast<std::size_t>(sector - 1) * nNodes;
    for (int c = 1; c <= nCells; ++c) {
        const TCell &cell = whole.CellAt(c);
        double a2 = 0, sx = 0, sy = 0;
        for (int i = 1; i <= cell.n; ++i) {
            const int p = cell.Node(i), q = cell.Node(i + 1);
            const TPoint &a = whole.NodeAt(p);
            const TPoint &b = whole.NodeAt(q);
            // Adds up to twice the cell's area, and the sums below to twice the edge integrals of
            // T, so the factors of 2 cancel. A clockwise cell flips the sign of all three and
            // gives the same gradient.
            a2 += (b.y - a.y) * (a.x + b.x);
            sx += (nodes[p] + nodes[q]) * (b.y - a.y);
            sy += (nodes[p] + nodes[q]) * (b.x - a.x);
        }
        // A unit square with 300 on its left side and 310 on its right has sx = 620 - 600 = 20 and
        // a2 = 2, hence 10 K/mm, stored as 10000 K/m. A cell without area gets 0.
        const std::size_t at = Ix(c + (sector - 1) * nCells);
        // K/mm to K/m.
        dx->data[at] = a2 != 0 ? 1000 * sx / a2 : 0;
        dy->data[at] = a2 != 0 ? -1000 * sy / a2 : 0;
    }
    return true;
}
