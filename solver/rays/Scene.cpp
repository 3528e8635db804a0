/*
 * Turns profile lines into surfaces of revolution, finds where rays meet them, sums what the rays
 * leave there and writes the results. A surface is prepared in a fixed order: Allocate, then its
 * nodes and block numbers are filled in, then Classify, BuildGrid and CreateValues, each step
 * reading what the earlier ones left. In a ray pass NearestSurface moves the ray onto a surface
 * and notes the segment hit, which is the number the normal and tally methods take. After the pass
 * TransferAbsorbed and FinishIntensity turn the raw tallies into the numbers that the writers
 * print. Profile nodes, segments, grid cells and surfaces count from 1, with entry 0 as an unused
 * placeholder.
 */
#include "solver/rays/Scene.h"

#include "phosphor/services/Wstring.h"
#include "platform/Utf16.h"
#include "solver/model/ResultOutput.h"
#include "solver/model/SolverChannel.h"
#include "solver/model/SolverUtils.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

// Relaxed order is enough because threads only add to a sum and read nothing else through it.
// Plain reads or writes of the same number must wait until the threads are done.
void AtomicAdd(double &target, double x) { std::atomic_ref<double>(target).fetch_add(x, std::memory_order_relaxed); }

// The cut at 10 also keeps a wavelength of zero out of the division. A wavelength of 500 gives
// 1239 / 500 = 2.478.
double PhotonEnergy(double wavelengthNm) { return wavelengthNm < 10 ? 0 : 1239 / wavelengthNm; }

// The callers number facets and cells by this angle from 0 up to a full turn, so they need it in 0
// to 2 pi, not in -pi to pi.
double PolarAngle(double x, double y) {
    TPoint p;
    p.x = x;
    p.y = y;
    p.UpdatePolar();
    return p.phi;
}

}  // namespace

// ---- intersections ------------------------------------------------------------------

bool IntersectSegment(const TSurfaceSegment &segment, const TRayState &ray, double &t) {
    return IntersectSegment(segment, TRayLine(ray), t);
}

// Treats each facet as a plane, keeps the nearest hit inside the facet's height, angle and radius
// limits, and leaves t at -1 when there is none (0 when nFacets is below 1). Facet centres lie at
// odd multiples of a = pi / nFacets: four facets give 45, 135, 225 and 315 degrees.
bool IntersectFacets(const TSurfaceSegment &segment, const TRayState &ray, int nFacets, double &t) {
    t = 0;
    if (nFacets < 1)
        return false;
    const double a = Pi / nFacets;
    const double zMin = std::min(segment.z1, segment.z2), zMax = std::max(segment.z1, segment.z2);
    const double rMin = std::min(segment.r1, segment.r2), rMax = std::max(segment.r1, segment.r2);
    const TPoint &P = ray.position;
    const TPoint &d = ray.direction;
    const double dz = segment.z2 - segment.z1, dr = segment.r2 - segment.r1;
    double best = -1;
    for (int facet = 0; facet < nFacets; ++facet) {
        const double phi = a * (2 * facet + 1);
        const double c = std::cos(phi), sn = std::sin(phi);
        // The facet's centre line runs outward by dr cos(a) while it climbs by dz, so (dz, -dr
        // cos(a)) in the radial plane is at right angles to it. The normal is not of unit length;
        // that cancels in tc, which has it above and below the division.
        const double nx = c * dz, ny = sn * dz, nz = -dr * std::cos(a);
        const double nd = nx * d.x + ny * d.y + nz * d.z;
        if (std::fabs(nd) < 1e-12)
            continue;
        // A point of the facet's centre line.
        const double q = segment.r1 * std::cos(a);
        const double qx = q * c, qy = q * sn, qz = segment.z1;
        const double tc = (nx * (qx - P.x) + ny * (qy - P.y) + nz * (qz - P.z)) / nd;
        // Drops planes behind the ray and the one it stands on, which rounding could otherwise
        // report as a new hit.
        if (tc < 1e-8)
            continue;
        const double hx = P.x + tc * d.x, hy = P.y + tc * d.y, hz = P.z + tc * d.z;
        if (hz < zMin - 1e-6 || hz > zMax + 1e-6)
            continue;
        const double theta = PolarAngle(hx, hy);
        // Both limits are inclusive, so a hit right on the edge between two facets is not lost;
        // both may accept it, and the smaller distance is kept.
        if (theta < phi - a || theta > phi + a)
            continue;
        // The radius of a polygon changes with the angle, so the segment's end radii are scaled by
        // the table value at the hit's own angle before they are compared.
        const double L = LensTableValue(theta);
        const double rho = std::hypot(hx, hy);
        if (rho < L * (rMin - 1e-6) || rho > L * (rMax + 1e-6))
            continue;
        if (best < 0 || tc < best)
            best = tc;
    }
    t = best;
    return best > 0;
}

// ---- surfaces -------------------------------------------------------------------------

void TSurface::Init() { *this = TSurface(); }

// Init comes first and puts every field back to its default, so kind, block numbers and the like
// must be set after this call. With count 5 and 2 sectors there are nodes 1..5, segments 1..4 and
// absorbed entries 1..8. The hit terms made here come from an empty segment, which counts as lying
// on the axis and is not hit until BuildGrid replaces it.
void TSurface::Allocate(int count, int sectors) {
    Init();
    n = std::max(count, 0);
    const int s = sectors > 0 ? sectors : 1;
    nodes.assign(Ix(n) + 1, TPoint());
    segments.assign(Ix(std::max(n, 1)), TSurfaceSegment());
    hitTerms.assign(segments.size(), TSegmentTerms(TSurfaceSegment()));
    edges.assign(Ix(std::max(n, 1)), TPoint());
    absorbed.assign(Ix(std::max(n - 1, 0) * s) + 1, 0.0);
}

void TSurface::Classify() {
    for (int i = 1; i < n; ++i) {
        TPoint &e = edges[Ix(i)];
        e.x = nodes[Ix(i + 1)].x - nodes[Ix(i)].x;
        e.y = nodes[Ix(i + 1)].y - nodes[Ix(i)].y;
        e.z = nodes[Ix(i + 1)].z - nodes[Ix(i)].z;
        e.length = std::hypot(e.x, e.y);
    }
    // Only a surface with nothing behind it (block2 is 0) is external; the others keep the side
    // letter they have.
    if (block2 != 0)
        return;
    double sx = 0, sy = 0;
    for (int i = 1; i <= n; ++i) {
        sx += std::fabs(nodes[Ix(i)].x);
        sy += std::fabs(nodes[Ix(i)].y);
    }
    // The comparison is relative, so it does not depend on the lamp's size: radii that sum to 0
    // against heights that sum to 30 give 'A'. The strict sign makes a profile whose radii and
    // heights are all zero an 'E'.
    side = sx < 1e-6 * sy ? 'A' : 'E';
}

// nEff is the number of flat sides and b the number of cells across each. With b = 1 every grid
// node lies on the profile circle, so a round surface is nEff = p sides of one cell each. The
// reach is only widened here; Init, through Allocate, is what resets it.
void TSurface::BuildGrid(int nEff, int b) {
    nEff = std::max(nEff, 1);
    b = std::max(b, 1);
    p = std::max(nEff * b, 3);
    for (int s = 1; s < n; ++s) {
        TSurfaceSegment &segment = segments[Ix(s)];
        segment = TSurfaceSegment();
        segment.r1 = nodes[Ix(s)].x;
        segment.r2 = nodes[Ix(s + 1)].x;
        segment.dr = std::fabs(segment.r1 - segment.r2);
        segment.z1 = nodes[Ix(s)].y;
        segment.z2 = nodes[Ix(s + 1)].y;
        segment.dz = std::fabs(segment.z1 - segment.z2);
        // dr and dz are stored without sign, but the slope keeps its sign: negative when the
        // radius shrinks as the height grows. 1e16 marks a level segment, which the hit test
        // handles as a flat annulus without using the slope.
        segment.slope = segment.dz <= 1e-16 ? 1e16 : (segment.r1 - segment.r2) / (segment.z1 - segment.z2);
        // Rays in the air meet surfaces. Past a joint or a corner, a cell
        // edge's slack would let a ray that has just left through the
        // neighbouring segment (or bound) meet this one's extension, and go
        // back and forth between the two for ever: a surface needs room for
        // rounding only.
        segment.slack = 1e-9;
        // The terms copy the slope and slack, so they must be made after the segment is complete,
        // and again whenever it changes.
        hitTerms[Ix(s)] = TSegmentTerms(segment);
        reach.Include(segment);
    }

    grid.Clear();
    grid.SetNodeCount(n * p);
    const double half = Pi / nEff;
    for (int i = 1; i <= n; ++i) {
        for (int j = 0; j < p; ++j) {
            const double angle = j * 2 * Pi / p;
            // Nodes of a faceted surface lie on the polygon whose corners are on
            // the circle of the profile radius.
            const double rho = nodes[Ix(i)].x * std::cos(half) / std::cos(half - (j % b) * 2 * Pi / p);
            TPoint &node = grid.NodeAt((i - 1) * p + j + 1);
            node.x = rho * std::cos(angle);
            node.y = rho * std::sin(angle);
            node.z = nodes[Ix(i)].y;
        }
    }
    const int nCells = std::max(n - 1, 0) * p;
    grid.SetCellCount(nCells);
    for (int i = 1; i < n; ++i) {
        for (int k = 1; k <= p; ++k) {
            // Cells run round the axis first, then along the profile, and the last cell of a ring
            // closes on the first. With p = 4 and n = 3, cell 4 has nodes 4, 1, 5, 8 and
            // neighbours -1, 1, 8, 3. The codes -1 and -2 mark the open rims at the first and last
            // profile node. TallyCellIndex relies on this numbering.
            const int c = (i - 1) * p + k;
            TCell &cell = grid.CellAt(c);
            cell.SetNodeCount(4);
            cell.nodes[1] = (i - 1) * p + k;
            cell.nodes[2] = k == p ? (i - 1) * p + 1 : (i - 1) * p + k + 1;
            cell.nodes[3] = k == p ? i * p + 1 : i * p + k + 1;
            cell.nodes[4] = i * p + k;
            cell.neighbours[1] = c - p < 1 ? -1 : c - p;
            cell.neighbours[2] = k == p ? c - p + 1 : c + 1;
            cell.neighbours[3] = c + p > nCells ? -2 : c + p;
            cell.neighbours[4] = k == 1 ? c + p - 1 : c - 1;
        }
    }
    grid.Renumber();
    grid.ComputeCellGeometry3D();
    area = 0;
    for (int c = 1; c <= nCells; ++c)
        area += grid.CellAt(c).area;
}

// Needs the finished grid, since the cell centres and areas are copied from it. Each column has
// nCells + 1 entries so that cell numbers index it directly; the columns not known yet start at
// zero.
void TSurface::CreateValues() {
    const int nCells = grid.NCells();
    values.SetCapacity(10);
    struct Column {
        const char16_t *name;
        const char16_t *unit;
        const char16_t *defineName;
    };
    const Column columns[] = {{u"I", u"[W/mm^2]", u"Intensity"}, {u"Flow", u"[W/mm^2]", u"HeatFlux"},
                              {u"Qsurf", u"[W/mm^2]", u"Qsurf"},  {u"T", u"[K]", u"T"},
                              {u"Ncell", u"[]", u"Ncell"},         {u"x", u"[mm]", u"x"},
                              {u"y", u"[mm]", u"y"},               {u"z", u"[mm]", u"z"},
                              {u"S", u"[mm^2]", u"S"},             {u"W", u"[W]", u"W"}};
    std::vector<double> column(Ix(nCells) + 1, 0.0);
    for (const Column &c : columns) {
        const std::u16string name = c.name;
        for (int j = 1; j <= nCells; ++j) {
            const TCell &cell = grid.CellAt(j);
            double &x = column[Ix(j)];
            x = name == u"Ncell" ? j
                : name == u"x"   ? cell.centre.x
                : name == u"y"   ? cell.centre.y
                : name == u"z"   ? cell.centre.z
                : name == u"S"   ? cell.area
                                 : 0.0;
        }
        values.Add(name, name, c.unit, c.defineName, column.data(), nCells + 1);
    }
    values.MarkForOutput(u"S", 1);
    values.MarkForOutput(u"Ncell", 1);
    // Taken after the last Add because it points into the group. Whoever rebuilds the values must
    // fetch it again, and copying a surface copies the pointer as it is.
    w = values.Get(u"W");
}

// Gives a unit normal whose horizontal part points away from the axis, whichever way the profile
// runs. Level segments, and a surface without segments, give (0, 0, 1).
TPoint TSurface::SegmentNormal(int s, const TPoint &point) const {
    TPoint normal;
    normal.z = 1;
    if (s < 1 || s > n - 1) {
        SendMessageText(FormatPattern(u"Warning: Surface segment No. %i out of range; the last one is used.", {s}));
        s = n - 1;
        if (s < 1)
            return normal;
    }
    const TSurfaceSegment &segment = segments[Ix(s)];
    // The limit for a level segment grows with its height: near z = 100 a dz below about 0.0002
    // counts as level.
    if ((std::fabs(segment.z1) + 1e-6 + std::fabs(segment.z2)) * 1e-6 > segment.dz)
        return normal;
    normal.x = point.x;
    normal.y = point.y;
    normal.z = 0;
    // The horizontal part must have length 1 before the slope is put in, as the slope is a rise
    // per unit of radius. For point (3, 4) and slope 1 this gives (0.6, 0.8, -1), scaled to
    // (0.424, 0.566, -0.707).
    normal.Normalize();
    normal.z = -segment.slope;
    normal.Normalize();
    return normal;
}

TPoint TSurface::FacetNormal(int s, const TPoint &point, int nFacets) const {
    TPoint normal;
    normal.z = 1;
    if (s < 1 || s > n - 1) {
        SendMessageText(FormatPattern(u"Warning: Surface segment No. %i out of range; the last one is used.", {s}));
        s = n - 1;
        if (s < 1)
            return normal;
    }
    const TSurfaceSegment &segment = segments[Ix(s)];
    if ((std::fabs(segment.z1) + 1e-6 + std::fabs(segment.z2)) * 1e-6 > segment.dz || nFacets < 1)
        return normal;
    const double a = Pi / nFacets;
    const double theta = PolarAngle(point.x, point.y);
    // Rounds the angle down to a facet and takes that facet's centre: with 6 facets, a = 30
    // degrees and 100 degrees falls in facet 1, centred at 90. The sign of z2 - z1 carries into
    // the normal, so it points away from the axis only when the profile runs upward.
    const double phi = a * (1 + 2 * std::floor(theta / (2 * a)));
    normal.x = std::cos(phi) * (segment.z2 - segment.z1);
    normal.y = std::sin(phi) * (segment.z2 - segment.z1);
    normal.z = -std::cos(a) * (segment.r2 - segment.r1);
    normal.Normalize();
    return normal;
}

bool TSurface::Intersect(TRayState &ray, double threshold, double &t) const {
    return Intersect(ray, TRayLine(ray), threshold, t);
}

bool TSurface::Intersect(TRayState &ray, const TRayLine &line, double threshold, double &t) const {
    int winner = -1;
    double best = 0;
    // A line that passes clear of the whole surface skips the segment tests, but the code below
    // still runs, so the ray's hit segment becomes -1 and t becomes 0.
    const int count = OutOfReach(reach, line) ? 0 : n;
    for (int s = 1; s < count; ++s) {
        double ts = 0;
        bool ahead = false;
        if (IntersectSegment(segments[Ix(s)], hitTerms[Ix(s)], line, ts, ahead) && ts >= threshold &&
            (winner < 0 || ts < best)) {
            winner = s;
            best = ts;
        }
    }
    ray.hitSegment = winner;
    t = best;
    return winner > 0 && best > 0;
}

bool TSurface::IntersectFaceted(TRayState &ray, int nFacets, double threshold, double &t) const {
    int winner = -1;
    double best = 0;
    for (int s = 1; s < n; ++s) {
        double ts = 0;
        if (IntersectFacets(segments[Ix(s)], ray, nFacets, ts) && ts >= threshold && (winner < 0 || ts < best)) {
            winner = s;
            best = ts;
        }
    }
    ray.hitSegment = winner;
    t = best;
    return winner > 0 && best > 0;
}

// Inverts the cell numbering of BuildGrid. With p = 48, segment 2 and a quarter turn, 12 + 48 = 60
// gives cell 61, the 13th of the second ring. The minimum catches an angle of a full turn on the
// last ring. Entry 0 is never a cell, so 0 can mean that there is nothing to tally.
int TSurface::TallyCellIndex(const TRayState &ray, int s) const {
    if (!w || s < 1 || s >= n)
        return 0;
    const double theta = PolarAngle(ray.position.x, ray.position.y);
    const int nCells = grid.NCells();
    const int cell = std::min(nCells, static_cast<int>(std::floor(p * theta / (2 * Pi) + p * (s - 1))) + 1);
    return cell >= 1 && cell < w->Count() ? cell : 0;
}

double TSurface::TallyCellPower(const TRayState &ray, double powerScale) {
    return powerScale * ray.weight * PhotonEnergy(ray.wavelength);
}

void TSurface::TallyCell(const TRayState &ray, int s, double powerScale) {
    if (const int cell = TallyCellIndex(ray, s))
        AtomicAdd(w->data[Ix(cell)], TallyCellPower(ray, powerScale));
}

// Segments run fastest, then sectors: with n = 5, segment 2 in sector 3 is entry 2 + 4 * 2 = 10.
// The sector has no upper check of its own; the size of the list bounds it.
int TSurface::AbsorbedIndex(int s, int k) const {
    const int at = s + (n - 1) * (k - 1);
    return s >= 1 && s < n && k >= 1 && Ix(at) < absorbed.size() ? at : -1;
}

void TSurface::AddAbsorbed(int s, int k, double energy) {
    const int at = AbsorbedIndex(s, k);
    if (at >= 0)
        AtomicAdd(absorbed[Ix(at)], energy);
}

// Reads and changes the tallies without atomics, so it belongs after the ray pass. Entries below
// 1e-12, negative ones included, are zeroed in the tally itself. The target is overwritten, not
// added to, and entries that do not fit in it are left out of the absorption sum too.
void TSurface::TransferAbsorbed(double x, int sectors, TValue &target) {
    absorption = 0;
    const int s = sectors > 0 ? sectors : 1;
    for (int k = 1; k <= s; ++k) {
        for (int segment = 1; segment < n; ++segment) {
            const int at = segment + (n - 1) * (k - 1);
            if (Ix(at) >= absorbed.size() || at >= target.Count())
                continue;
            double &tally = absorbed[Ix(at)];
            if (tally < 1e-12)
                tally = 0;
            target.data[Ix(at)] = x * tally;
            absorption += x * tally;
        }
    }
}

// "W" itself stays unscaled, so a second call with the same x gives the same result. For W = 2, x
// = 3 and S = 4 the cell gets I = 1.5 and the surface's sum grows by 6: the sum is a power, not a
// power per area. If a column is missing, the old sum stays.
void TSurface::FinishIntensity(double x) {
    TValue *cellW = values.IndexOf(u"W") >= 0 ? &values.Item(values.IndexOf(u"W")) : nullptr;
    TValue *cellI = values.IndexOf(u"I") >= 0 ? &values.Item(values.IndexOf(u"I")) : nullptr;
    TValue *cellS = values.IndexOf(u"S") >= 0 ? &values.Item(values.IndexOf(u"S")) : nullptr;
    if (!cellW || !cellI || !cellS) {
        SendMessageText(u"Warning: Value in contur not found.");
        return;
    }
    intensity = 0;
    const int m = std::min({cellW->Count(), cellI->Count(), cellS->Count()});
    for (int j = 1; j < m; ++j) {
        const double power = x * cellW->data[Ix(j)];
        intensity += power;
        const double s = cellS->data[Ix(j)];
        // Cells between two profile nodes on the axis have no area, hence the test before
        // dividing.
        cellI->data[Ix(j)] = s > 0 ? power / s : 0;
    }
}

// ---- the scene ----------------------------------------------------------------------------

void TScene::Reset() {
    surfaces.assign(1, TSurface());
    boundOptics.assign(1, TBoundOptics());
    materials.assign(1, TMaterialOptics());
    sectors = 1;
    facets = 0;
    anyFunction = false;
    grid = nullptr;
    cellW = cellT = nullptr;
    heterostructure = 0;
    emitter.Init();
}

void TScene::CreateValues() {
    for (int i = 1; i <= NSurfaces(); ++i)
        Surface(i).CreateValues();
}

// Clears the absorbed energy only; the power in "W" is not touched here.
void TScene::ClearTallies() {
    for (int i = 1; i <= NSurfaces(); ++i)
        std::fill(Surface(i).absorbed.begin(), Surface(i).absorbed.end(), 0.0);
}

void TScene::ScaleSurfaceW(double x) {
    for (int i = 1; i <= NSurfaces(); ++i)
        Surface(i).values.Scale(u"W", u"W", x);
}

// Also removes the marks CreateValues set on "S" and "Ncell", so WriteSurfaceGrid writes no value
// columns until some are marked again.
void TScene::ClearOutputMarks() {
    for (int i = 1; i <= NSurfaces(); ++i) {
        TValueGroup &values = Surface(i).values;
        for (int k = 0; k < values.Count(); ++k)
            values.Item(k).outputFlag = 0;
    }
}

int TScene::NearestSurface(TRayState &ray, int last, double farFieldRadius) const {
    ray.hitSegment = -1;
    if (NSurfaces() < 1)
        return -2;
    double best = 3 * farFieldRadius;
    int result = -2, segment = -1;
    // The line refers to the ray's own position and direction and holds sums made from them, so
    // the ray must not move until the loop is over.
    const TRayLine line(ray);
    for (int i = 1; i <= NSurfaces(); ++i) {
        const TSurface &surface = Surface(i);
        if (surface.block1 != ray.block && surface.block2 != ray.block && surface.kind != SurfaceFlatTransition)
            continue;
        // The surface the ray has just left needs a larger distance, so that rounding does not
        // make the ray hit it again on the spot. It is not skipped outright, because a ray inside
        // a curved surface can meet the same one again.
        const double threshold = i == last ? 1e-7 : 1e-20;
        double t = 0;
        const bool hit = surface.kind == SurfaceFaceted ? surface.IntersectFaceted(ray, facets, threshold, t)
                                                         : surface.Intersect(ray, line, threshold, t);
        if (hit && t > 0 && t < best) {
            best = t;
            result = i;
            // Each surface test overwrites the ray's hit segment, even on a miss, so the best one
            // is saved here and put back at the end.
            segment = ray.hitSegment;
        }
    }
    ray.hitSegment = -1;
    if (result < 0)
        return -2;
    ray.position.x += best * ray.direction.x;
    ray.position.y += best * ray.direction.y;
    ray.position.z += best * ray.direction.z;
    ray.hitSegment = segment;
    return result;
}

// ---- writers --------------------------------------------------------------------------------

bool WriteSurfaceGrid(const std::string &file, const TSurface &surface, const std::u16string &frameName,
                      const std::u16string &text) {
    // A surface on the axis has no area to show. Skipping it counts as success, so the caller does
    // not take it for a write failure.
    if (surface.side == 'A')
        return true;
    const TGridBlock &grid = surface.grid;
    // The frame is built whole in memory and handed over in one write at the end.
    std::u16string out;
    auto put = [&out](std::u16string_view piece) { out += piece; };
    auto format = [&out](std::u16string_view pattern, std::initializer_list<FormatArg> args) {
        out += FormatPattern(pattern, args);
    };
    put(u"#version 7 \n P ");
    put(frameName);
    put(u" \n ");
    put(u"View3D");
    put(u"  \n \n #materials \n 1 \n 1 material \n #end \n");
    put(u"#points \n");
    format(u"%i  \n", {grid.NNodes()});
    for (int i = 1; i <= grid.NNodes(); ++i) {
        const TPoint &p = grid.NodeAt(i);
        format(u"%lf  %lf   %lf   %lf  %lf\n", {p.x, p.y, p.x, p.y, p.z});
    }
    put(u"#end \n");
    format(u"#blocks \n 1 \n ID=1 block kind=1 mat=1 Ncells=%i \n #end \n", {grid.NCells()});
    put(u"#boundaries \n");
    put(u"0  \n");
    put(u"#end \n");
    put(u"\n#cuvette' boundaries\n 0 \n\n");
    put(u"#end \n");
    put(u"#cells \n");
    format(u"%i  \n", {grid.NCells()});
    for (int c = 1; c <= grid.NCells(); ++c) {
        const TCell &cell = grid.CellAt(c);
        format(u"%lf  %lf  %i ", {cell.centre.x, cell.centre.y, cell.n});
        for (int k = 1; k <= cell.n; ++k)
            format(u" %i ", {cell.Node(k)});
        put(u"\n");
    }
    put(u"#end \n");
    put(u"#points_values \n 0 \n");
    put(u"#end \n");
    // Collected once, so that the heading and each cell's row list the same columns in the same
    // order.
    std::vector<const TValue *> flagged;
    for (int k = 0; k < surface.values.Count(); ++k)
        if (surface.values.Item(k).outputFlag == 1)
            flagged.push_back(&surface.values.Item(k));
    format(u"#cells_values \n %i ", {static_cast<int>(flagged.size())});
    for (const TValue *value : flagged)
        format(u"%ls,%ls ", {value->defineName, value->unit});
    put(u"\n ");
    for (int c = 1; c <= grid.NCells(); ++c) {
        // A column that is too short is filled with 0, which keeps the number of values per row
        // equal to the count in the heading.
        for (const TValue *value : flagged)
            format(u" %6.4e ", {c < value->Count() ? value->data[Ix(c)] : 0.0});
        put(u"\n");
    }
    put(u"#end \n");
    put(u"#BOUNDARIES\n 0 \n #end\n #Vectors \n  #end \n");
    put(u" #TEXT \n");
    put(text);
    put(u"\n");
    put(u" #end \n ");

    // The results file is written with CR LF line ends, as its grid frames are.
    const std::string utf8 = platform::Utf16ToUtf8(out);
    std::string bytes;
    bytes.reserve(utf8.size() + utf8.size() / 16);
    // Working on bytes is correct here because in UTF-8 the '\n' byte never forms part of a longer
    // character. The text passed in should use bare '\n', as an existing '\r' would be doubled.
    for (char c : utf8) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    const bool written = WriteResultBytes(file, true, bytes);
    if (!written)
        ReportResultWriteFailure();
    return written;
}

// The mode picks the lines: 1 and 2 print the flow, 3 to 6 add intensity and absorption, and 7
// prints those two without the flow.
void WriteSurfaceReport(std::u16string &report, const TSurface &surface, int mode) {
    report += FormatPattern(u"{B+CN}{10}ID=%i,  number=%i;{B-CB}\n", {surface.boundId, surface.index});
    switch (surface.side) {
    case 'E':
        report += u"{9} External Surface;{}\n";
        break;
    case 'A':
        report += u"{9} Z Axix{}\n";
        break;
    default:
        report += u"{9} Internal Surface;{}\n";
        break;
    }
    report += FormatPattern(u"{9} Area=%ls, [mm^2];\n", {FormatNumber(surface.area)});
    if (mode < 7)
        report += FormatPattern(u"{9} Flow=%ls, [W];\n", {FormatNumber(surface.flow)});
    if (mode > 2) {
        report += FormatPattern(u"{9} Intensity=%ls, [W];\n", {FormatNumber(surface.intensity)});
        report += FormatPattern(u"{9} Absorptoin=%ls, [W];\n", {FormatNumber(surface.absorption)});
    }
    // Surfaces without a power of their own get no power line, instead of one showing zero.
    if (mode < 7 && surface.power > 1e-16)
        report += FormatPattern(u"{9} Power=%ls, [W];\n", {FormatNumber(surface.power)});
}
