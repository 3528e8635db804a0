#include "solver/rays/RayWalk.h"

#include "phosphor/model/Convers.h"
#include "phosphor/services/Numerics.h"
#include "solver/model/SolverChannel.h"
#include "solver/model/SolverUtils.h"
#include "solver/rays/BoundInteraction.h"
#include "solver/rays/Optics.h"
#include "solver/rays/RayEmission.h"
#include "solver/rays/RaySpectral.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2 * Pi;
// Interactions with bounds after which a ray is dropped.
constexpr int MaxInteractions = 500000;
// Bounds of the walk, so that every ray ends whatever the mesh does to it: a
// ray that steps from cell to cell without advancing (round a node where many
// cells meet, or back and forth between a cell without exit and its
// neighbour where two sides touch), that meets bounds again and again at one
// point, or that walks on without end is lost.
// Cell steps in a row shorter than the cell's smallest hit distance, retries
// counted with them.
constexpr int MaxStalledSteps = 1000;
// Retries of a cell without exit in one ray's life.
constexpr int MaxRetries = 1000;
// Interactions in a row within ProgressLength (mm) of the point of the first.
constexpr int MaxStalledInteractions = 1000;
constexpr double ProgressLength = 1e-6;

std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

void AtomicAdd(double &target, double x) { std::atomic_ref<double>(target).fetch_add(x, std::memory_order_relaxed); }

double PolarAngle(const TPoint &p) {
    TPoint q;
    q.x = p.x;
    q.y = p.y;
    q.UpdatePolar();
    return q.phi;
}

// Sector 1..S of an azimuth in [0, 2 pi).
int SectorOf(double phi, int sectors) {
    if (sectors <= 1)
        return 1;
    const int k = 1 + static_cast<int>(std::floor(sectors * phi / TwoPi));
    return std::clamp(k, 1, sectors);
}

// Sector 1..S of a point; one sector needs no azimuth (an acos per call).
int SectorAt(const TPoint &p, int sectors) { return sectors <= 1 ? 1 : SectorOf(PolarAngle(p), sectors); }

// The energy lost on a path inside a cell, split over the azimuthal sectors it
// crosses: addAt(entry of the grid's "W", energy) per piece.
template <typename Add>
void SplitPath(const TPoint &start, const TScene &scene, const TPoint &end, const TPoint &direction, int cell,
               double energy, double path, Add &&addAt) {
    if (!scene.cellW || !scene.grid)
        return;
    const TValue &w = *scene.cellW;
    const int nCells = scene.grid->whole.NCells();
    const int sectors = std::max(scene.sectors, 1);
    auto add = [&](int k, double e) {
        const long long at = cell + static_cast<long long>(k - 1) * nCells;
        if (cell >= 1 && cell <= nCells && at < w.Count())
            addAt(static_cast<std::size_t>(at), e);
    };
    const int first = SectorAt(start, sectors);
    const int last = SectorAt(end, sectors);
    if (sectors == 1 || first == last || !(path > 0)) {
        add(first, energy);
        return;
    }
    // The azimuth along a straight line changes monotonically, the way the
    // line's moment about the axis turns it.
    const double moment = start.x * direction.y - start.y * direction.x;
    const double planar = direction.x * direction.x + direction.y * direction.y;
    if (std::fabs(moment) <= 1e-15 * std::sqrt(planar) * std::hypot(start.x, start.y) || planar <= 0) {
        // Straight through the axis: the azimuth jumps where the path meets it.
        const double tAxis = planar > 0 ? -(start.x * direction.x + start.y * direction.y) / planar : -1;
        const double before = std::clamp(tAxis, 0.0, path);
        add(first, energy * before / path);
        add(last, energy * (path - before) / path);
        return;
    }
    const bool increasing = moment > 0;
    const double width = TwoPi / sectors;
    int k = first;
    double done = 0;
    for (int step = 0; step <= sectors && k != last; ++step) {
        const double angle = (increasing ? k : k - 1) * width;
        const double t = SectorPlaneDistance(angle, direction, start);
        const double hx = start.x + t * direction.x, hy = start.y + t * direction.y;
        // The plane's half on the sector's side, ahead of the last cut and
        // within the path.
        if (!(t > done) || !(t < path) || std::cos(angle) * hx + std::sin(angle) * hy <= 0)
            break;
        add(k, energy * (t - done) / path);
        done = t;
        k = increasing ? k % sectors + 1 : (k == 1 ? sectors : k - 1);
    }
    add(k, energy * (path - done) / path);
}

// The tallies of the ray walk: the thread's own during a pass, else the scene's.
void AddCellW(TRayThread &thread, const TPoint &start, const TPoint &end, const TPoint &direction, int cell,
              double energy, double path) {
    const TScene &scene = *thread.pass->scene;
    if (!thread.tallies) {
        SplitOverSectors(start, scene, end, direction, cell, energy, path);
        return;
    }
    TTallyBuffer &w = thread.tallies->cellW;
    if (scene.sectors <= 1 && scene.cellW && scene.grid) {
        // One sector: the cell takes it all.
        if (cell >= 1 && cell <= scene.grid->whole.NCells() && cell < scene.cellW->Count())
            w.Add(static_cast<std::size_t>(cell), energy);
        return;
    }
    SplitPath(start, scene, end, direction, cell, energy, path, [&w](std::size_t at, double e) { w.Add(at, e); });
}

void AddSurfaceAbsorbed(TRayThread &thread, int s, int segment, int sector, double energy) {
    TSurface &surface = thread.pass->scene->Surface(s);
    if (!thread.tallies) {
        surface.AddAbsorbed(segment, sector, energy);
        return;
    }
    const int at = surface.AbsorbedIndex(segment, sector);
    if (at >= 0)
        thread.tallies->surfaceAbsorbed[static_cast<std::size_t>(s)].Add(static_cast<std::size_t>(at), energy);
}

void TallySurfaceCell(TRayThread &thread, int s, const TRayState &ray, int segment) {
    TSurface &surface = thread.pass->scene->Surface(s);
    if (!thread.tallies) {
        surface.TallyCell(ray, segment, thread.pass->powerScale);
        return;
    }
    if (const int cell = surface.TallyCellIndex(ray, segment))
        thread.tallies->surfaceW[static_cast<std::size_t>(s)].Add(static_cast<std::size_t>(cell),
                                                                 TSurface::TallyCellPower(ray, thread.pass->powerScale));
}

bool Ends(TRayThread &thread, RayOutcome outcome, bool result) {
    thread.outcome = outcome;
    return result;
}

bool IsSet(const std::atomic<bool> *flag) { return flag && flag->load(std::memory_order_relaxed); }

// A stop of the run, of the pass or of the loop.
bool StopRequested(const TRayPass &pass) {
    return IsSet(pass.stopAll) || IsSet(pass.stopRayPass) || IsSet(pass.stopLoop);
}

bool IsLensBlock(const TRayPass &pass, int block) {
    return block >= 1 && block < static_cast<int>(pass.lensBlocks.size()) && pass.lensBlocks[Ix(block)] != 0;
}

// A surface met outside its segments can only come from a broken scene: said
// once per pass, and the ray counts as failed.
void ReportInternalError(const TRayPass &pass) {
    if (!pass.internalErrorSent.exchange(true))
        SendMessageText(u"Error: Internal error in the ray walk: a bound was met outside its segments; "
                        u"such rays are counted as failed.");
}

bool RefreshOptics(TRayThread &thread, double wavelengthNm) {
    const TRayPass &pass = *thread.pass;
    if (pass.spectral)
        return pass.spectral->Fill(thread.materials, wavelengthNm, *pass.scene, pass.refractiveIndex,
                                   pass.temperatureK);
    return SpectralIndex(thread.materials, wavelengthNm, *pass.scene, pass.refractiveIndex, pass.temperatureK);
}

double BlockAbsorption(const TRayPass &pass, int block, double wavelengthNm) {
    return pass.spectral ? pass.spectral->Absorption(block, wavelengthNm, *pass.scene, pass.temperatureK)
                         : MaterialAbsorption(block, wavelengthNm, *pass.scene, pass.temperatureK);
}

double BlockRefraction(const TRayPass &pass, int block, double wavelengthNm) {
    if (block >= 0 && block <= pass.scene->NMaterials() && pass.scene->Material(block).opaque)
        return -1;
    return pass.spectral ? pass.spectral->Refraction(block, wavelengthNm, *pass.scene, pass.temperatureK)
                         : MaterialRefraction(block, wavelengthNm, *pass.scene, pass.temperatureK);
}

const TMaterialOptics &CopyEntry(const TRayThread &thread, int block) {
    const std::vector<TMaterialOptics> &copy = thread.materials;
    return copy[Ix(std::clamp(block, 0, static_cast<int>(copy.size()) - 1))];
}

// The segment of bound b (1 .. count) between the cell and the cell across
// (a bound of one side: the cell's alone); -1 none.
int BoundSegmentOf(int b, int cell, int across, const TGrid &grid) {
    if (b < 1 || b > grid.bounds.Count())
        return -1;
    const TBound &bound = grid.bounds.At(b);
    const int count = bound.N();
    for (int j = 1; j < count; ++j) {
        const int c1 = j < static_cast<int>(bound.side1Cells.size()) ? bound.side1Cells[Ix(j)] : 0;
        if (bound.sides < 2) {
            if (c1 == cell)
                return j;
            continue;
        }
        const int c2 = j < static_cast<int>(bound.side2Cells.size()) ? bound.side2Cells[Ix(j)] : 0;
        if ((c1 == cell && c2 == across) || (c2 == cell && c1 == across))
            return j;
    }
    return -1;
}

// The profile segment of a cell edge from the nodes' |x| and y.
TSurfaceSegment EdgeSegment(const TPoint &a, const TPoint &b) {
    TSurfaceSegment s;
    s.r1 = std::fabs(a.x);
    s.r2 = std::fabs(b.x);
    s.dr = std::fabs(s.r1 - s.r2);
    s.z1 = a.y;
    s.z2 = b.y;
    s.dz = std::fabs(s.z1 - s.z2);
    s.slope = s.dz <= 1e-16 ? 1e16 : (s.r1 - s.r2) / (s.z1 - s.z2);
    return s;
}

// The nearest edge of the cell the ray leaves through: its distance (-1 when
// none) and the edge. An edge just crossed (towards the previous cell, or any
// edge right after a reflection in this cell) counts only from eps on; the
// entry edge is not tested at all when the ray came straight through it and
// cannot meet it again (skipEdge, 0 none). again: whether the ray may meet
// its exit edge once more further on.
double ExitSearch(const TRayState &ray, const TDirectionTerms &direction, int c, const TRayPass &pass, bool lens,
                  int facets, int skipEdge, int &exitEdge, bool &again) {
    const TCell &cell = pass.scene->grid->whole.CellAt(c);
    const TRayPass::TCellEdge *edges = pass.cellEdges.data() + pass.edgeStart[Ix(c)];
    const double eps = std::min(1e-4 * cell.equivalentRadius, 1e-5);
    const TRayLine line(ray, direction);
    double s = -1;
    exitEdge = 0;
    again = true;
    for (int i = 1; i <= cell.n; ++i) {
        if (i == skipEdge)
            continue;
        const TRayPass::TCellEdge &edge = edges[i - 1];
        double t = 0;
        bool ahead = true;
        const bool hit = lens ? IntersectFacets(edge.segment, ray, facets, t)
                              : IntersectSegment(edge.segment, edge.terms, line, t, ahead);
        if (!hit)
            continue;
        const bool counts = (edge.across != ray.previousCellMark && c != ray.previousCellMark) || t >= eps;
        if (counts && (s < 0 || t < s)) {
            s = t;
            exitEdge = i;
            again = lens || ahead;
        }
    }
    return s;
}

// The edge table of the lamp grid's cells (see TRayPass::cellEdges).
void BuildCellEdges(TRayPass &pass, const TGrid &grid) {
    const TGridBlock &whole = grid.whole;
    pass.cellEdges.clear();
    pass.edgeStart.assign(Ix(whole.NCells()) + 1, 0);
    for (int c = 1; c <= whole.NCells(); ++c) {
        const TCell &cell = whole.CellAt(c);
        pass.edgeStart[Ix(c)] = pass.cellEdges.size();
        for (int i = 1; i <= cell.n; ++i) {
            pass.cellEdges.emplace_back(EdgeSegment(whole.NodeAt(cell.Node(i)), whole.NodeAt(cell.Node(i + 1))),
                                        cell.neighbours[Ix(i)]);
        }
    }
    // The back edge joins the same two nodes the other way round.
    for (int c = 1; c <= whole.NCells(); ++c) {
        const TCell &cell = whole.CellAt(c);
        for (int i = 1; i <= cell.n; ++i) {
            const int across = cell.neighbours[Ix(i)];
            TRayPass::TCellEdge &edge = pass.cellEdges[pass.edgeStart[Ix(c)] + Ix(i) - 1];
            edge.bound = i < static_cast<int>(cell.edgeBounds.size()) ? cell.edgeBounds[Ix(i)] : 0;
            if (edge.bound > 0)
                edge.boundSegment = BoundSegmentOf(edge.bound, c, across, grid);
            if (across < 1 || across > whole.NCells())
                continue;
            const TCell &other = whole.CellAt(across);
            for (int k = 1; k <= other.n; ++k)
                if (other.Node(k) == cell.Node(i + 1) && other.Node(k + 1) == cell.Node(i))
                    edge.backEdge = k;
        }
    }
}

// Energy lost over the path from start along the direction inside the cell: the
// attenuated part along the path, a remainder at its end.
void TallyPath(TRayThread &thread, const TPoint &start, const TPoint &end, const TPoint &direction, int cell,
               double alongPath, double atEnd, double path) {
    if (alongPath != 0)
        AddCellW(thread, start, end, direction, cell, alongPath, path);
    if (atEnd != 0)
        AddCellW(thread, end, end, direction, cell, atEnd, 0);
}

// Moves a ray that found no exit to just inside its cell, next to the node it
// is at; false when it is near no node.
bool PullIntoCell(TRayState &ray, const TCell &cell, const TGridBlock &whole, bool lens) {
    TPoint p = ray.position;
    p.UpdatePolar();
    const double lensFactor = lens ? LensTableValue(p.phi) : 1;
    const double r = lens && lensFactor > 0 ? p.length / lensFactor : p.length;
    const double limit = 0.001 * std::sqrt(std::max(cell.area, 0.0));
    const TPoint *near = nullptr;
    for (int k = 1; k <= cell.n && !near; ++k) {
        const TPoint &node = whole.NodeAt(cell.Node(k));
        if (std::hypot(node.x - r, node.y - ray.position.z) < limit)
            near = &node;
    }
    if (!near)
        return false;
    ray.position.z = 0.99999 * near->y + 1e-5 * cell.centre.y;
    if (r > 1e-16) {
        double radius = 0.99999 * near->x + 1e-5 * cell.centre.x;
        if (lens && lensFactor > 0)
            radius *= lensFactor;
        const double scale = radius / p.length;
        ray.position.x *= scale;
        ray.position.y *= scale;
    }
    return true;
}

// FindBoundSegment, from the edge table when the ray left its cell through
// an edge on bound s.
int MetSegment(int s, const TRayState &ray, const TRayPass &pass) {
    const TGridBlock &whole = pass.scene->grid->whole;
    if (ray.cell >= 1 && ray.cell <= whole.NCells() && Ix(ray.cell) < pass.edgeStart.size() && ray.exitEdge >= 1 &&
        ray.exitEdge <= whole.CellAt(ray.cell).n) {
        const TRayPass::TCellEdge &edge = pass.cellEdges[pass.edgeStart[Ix(ray.cell)] + Ix(ray.exitEdge) - 1];
        if (edge.bound == s)
            return edge.boundSegment;
    }
    return FindBoundSegment(s, ray, *pass.scene);
}

enum BoundStep { StepOn, StepEndNormal, StepEndFailed };

// The ray at bound s: the bound's optics act on it, what it loses goes to the
// surface's tally, and a transmitted ray moves into the block and cell across.
BoundStep MeetBound(TRayState &ray, int s, TRayThread &thread) {
    const TRayPass &pass = *thread.pass;
    TScene &scene = *pass.scene;
    TSurface &surface = scene.Surface(s);
    const TGrid &grid = *scene.grid;
    const TGridBlock &whole = grid.whole;
    const int segment = MetSegment(s, ray, pass);
    if (segment == -1) {
        thread.outcome = RayOutcome::NoSegment;
        return StepEndFailed;
    }
    if (segment < 1 || segment > surface.NSegments() || s > grid.bounds.Count()) {
        ReportInternalError(pass);
        thread.outcome = RayOutcome::InternalError;
        return StepEndFailed;
    }
    const TBound &bound = grid.bounds.At(s);

    int from, to;
    if (surface.kind == SurfaceFlatTransition && ray.cell == 0) {
        from = 0;
        to = IsLensBlock(pass, surface.block1) ? surface.block2 : surface.block1;
    } else if ((ray.cell != 0 ? ray.block : 0) == surface.block2) {
        from = surface.block2;
        to = surface.block1;
    } else {
        from = surface.block1;
        to = surface.block2;
    }

    const TPoint normal = surface.kind == SurfaceFaceted ? surface.FacetNormal(segment, ray.position, scene.facets)
                                                         : surface.SegmentNormal(segment, ray.position);
    const TBoundOptics &optics = surface.optics ? *surface.optics : scene.BoundOptics(s);
    const double e0 = ray.weight * RayPhotonEnergy(ray.wavelength);
    const int result = SurfaceInteraction(optics, ray, from, to, normal, thread.materials, thread);
    const double e1 = ray.weight * RayPhotonEnergy(ray.wavelength);
    if (std::fabs(e0 - e1) > 1e-16)
        AddSurfaceAbsorbed(thread, s, segment, SectorAt(ray.position, scene.sectors), e0 - e1);
    if (result == BoundAbsorbed) {
        ray.weight = 0;
        thread.outcome = RayOutcome::Absorbed;
        return StepEndNormal;
    }
    if (result != BoundTransmitted)
        return StepOn;

    ray.block = to;
    const int toSide = to == surface.block1 ? 1 : 2;
    auto sideCell = [&](int side, int at) {
        const std::vector<int> &cells = side == 1 ? bound.side1Cells : bound.side2Cells;
        return at >= 1 && at < static_cast<int>(cells.size()) ? cells[Ix(at)] : 0;
    };
    if (surface.kind == SurfaceFlatTransition) {
        // Find the transition again from a little behind, for the cell pair at
        // the segment hit.
        AdvanceRay(ray, -0.1);
        double t = 0;
        const bool hit = IsLensBlock(pass, to) ? surface.IntersectFaceted(ray, scene.facets, 0, t)
                                               : surface.Intersect(ray, 0, t);
        AdvanceRay(ray, 0.100001);
        if (!hit) {
            ray.block = 0;
        } else {
            const int fromCell = sideCell(3 - toSide, ray.hitSegment);
            const int toCell = sideCell(toSide, ray.hitSegment);
            ray.cell = fromCell;
            ray.previousCellMark = fromCell;
            ray.exitEdge = 0;
            if (fromCell >= 1 && fromCell <= whole.NCells()) {
                const TCell &cell = whole.CellAt(fromCell);
                for (int k = 1; k <= cell.n && ray.exitEdge == 0; ++k)
                    if (cell.neighbours[Ix(k)] == toCell)
                        ray.exitEdge = k;
            }
        }
    }
    if (ray.block == 0) {
        TallySurfaceCell(thread, s, ray, segment);
        ray.cell = 0;
        return StepOn;
    }
    if (ray.cell != 0) {
        int next = 0;
        if (ray.cell >= 1 && ray.cell <= whole.NCells()) {
            const TCell &cell = whole.CellAt(ray.cell);
            if (ray.exitEdge >= 1 && ray.exitEdge <= cell.n)
                next = cell.neighbours[Ix(ray.exitEdge)];
        }
        // An edge on the bound that does not name the cell across falls back to
        // the bound's own list.
        ray.cell = next >= 1 && next <= whole.NCells() ? next : sideCell(toSide, segment);
    } else {
        ray.cell = sideCell(toSide, segment);
        ray.previousCellMark = -s;
    }
    return StepOn;
}

}  // namespace

double RayPhotonEnergy(double wavelengthNm) { return wavelengthNm < 10 ? 0 : 1239 / wavelengthNm; }

void PrepareRayPass(TRayPass &pass, TSpectralTable *table) {
    pass.lensBlocks.clear();
    pass.layerMedium = nullptr;
    pass.spectral = nullptr;
    pass.internalErrorSent.store(false);
    if (!pass.scene)
        return;
    TScene &scene = *pass.scene;
    pass.cellEdges.clear();
    pass.edgeStart.clear();
    if (scene.grid) {
        BuildCellEdges(pass, *scene.grid);
        pass.lensBlocks.assign(Ix(scene.grid->NBlocks()) + 1, 0);
        for (int b = 1; b <= scene.grid->NBlocks(); ++b)
            pass.lensBlocks[Ix(b)] =
                scene.facets > 0 && scene.grid->Block(b).features.find(u"slvLENS") != std::u16string::npos;
    }
    const int h = scene.heterostructure;
    if (pass.media && h >= 1 && h < static_cast<int>(scene.boundOptics.size())) {
        const TBoundOptics &optics = scene.boundOptics[Ix(h)];
        if (optics.kind == OpticsLayer && optics.medium >= 0 && optics.medium < pass.media->Count())
            pass.layerMedium = &pass.media->Item(optics.medium);
    }
    if (table) {
        table->Clear();
        double lo = 0, hi = 0;
        if (scene.anyFunction && PassWavelengthRange(scene.emitter, pass.media, lo, hi)) {
            table->Prepare(scene, lo, hi, pass.temperatureK);
            pass.spectral = table;
        }
    }
}

void TRayTallies::Begin(const TScene &scene) {
    cellW.Reset(scene.cellW ? scene.cellW->data.size() : 0);
    const std::size_t n = Ix(std::max(scene.NSurfaces(), 0)) + 1;
    surfaceW.clear();
    surfaceW.resize(n);
    surfaceAbsorbed.clear();
    surfaceAbsorbed.resize(n);
    for (int i = 1; i <= scene.NSurfaces(); ++i) {
        const TSurface &surface = scene.Surface(i);
        surfaceW[Ix(i)].Reset(surface.w ? surface.w->data.size() : 0);
        surfaceAbsorbed[Ix(i)].Reset(surface.absorbed.size());
    }
}

void TRayTallies::Zero() {
    cellW.Zero();
    for (TTallyBuffer &buffer : surfaceW)
        buffer.Zero();
    for (TTallyBuffer &buffer : surfaceAbsorbed)
        buffer.Zero();
}

void TRayTallies::AddTo(TScene &scene) const {
    if (scene.cellW)
        cellW.AddTo(scene.cellW->data.data(), scene.cellW->data.size());
    for (int i = 1; i <= scene.NSurfaces() && Ix(i) < surfaceW.size(); ++i) {
        TSurface &surface = scene.Surface(i);
        if (surface.w)
            surfaceW[Ix(i)].AddTo(surface.w->data.data(), surface.w->data.size());
        surfaceAbsorbed[Ix(i)].AddTo(surface.absorbed.data(), surface.absorbed.size());
    }
}

double SectorPlaneDistance(double phi, const TPoint &direction, const TPoint &point) {
    const double c = std::cos(phi), s = std::sin(phi);
    const double denominator = c * direction.y - s * direction.x;
    if (std::fabs(denominator) < 1e-32)
        return -1;
    return (s * point.x - c * point.y) / denominator;
}

void SplitOverSectors(const TPoint &start, const TScene &scene, const TPoint &end, const TPoint &direction,
                      int cell, double energy, double path) {
    if (!scene.cellW)
        return;
    double *w = scene.cellW->data.data();
    SplitPath(start, scene, end, direction, cell, energy, path, [w](std::size_t at, double e) { AtomicAdd(w[at], e); });
}

int FindBoundSegment(int b, const TRayState &ray, const TScene &scene) {
    if (!scene.grid || b < 1 || b > scene.grid->bounds.Count())
        return -1;
    if (ray.cell == 0)
        return ray.hitSegment;
    const TGridBlock &whole = scene.grid->whole;
    if (ray.cell < 1 || ray.cell > whole.NCells())
        return -1;
    const TCell &cell = whole.CellAt(ray.cell);
    const int across = ray.exitEdge >= 1 && ray.exitEdge <= cell.n ? cell.neighbours[Ix(ray.exitEdge)] : 0;
    return BoundSegmentOf(b, ray.cell, across, *scene.grid);
}

int WalkCells(TRayState &ray, double kappa, TRayThread &thread) {
    const TRayPass &pass = *thread.pass;
    const TScene &scene = *pass.scene;
    const TGridBlock &whole = scene.grid->whole;
    TRandomStream &random = thread.Random();
    bool missed = false;
    // The entry edge of a cell the ray came into straight through it.
    int skipEdge = 0;
    int stalled = 0;
    TDirectionTerms direction;
    while (ray.cell != 0 && ray.weight > pass.iMin) {
        if (StopRequested(pass)) {
            thread.outcome = RayOutcome::Stopped;
            return 0;
        }
        if (++thread.walkSteps > MaxWalkSteps || stalled > MaxStalledSteps) {
            // A ray that spent its walk scattering in a medium is no fault of the mesh.
            const bool scattering = thread.walkSteps > MaxWalkSteps && 2 * thread.mediumEvents > MaxWalkSteps;
            thread.outcome = scattering ? RayOutcome::EndlessScattering : RayOutcome::Stalled;
            return 0;
        }
        const int c = ray.cell;
        if (c < 1 || c > whole.NCells() || Ix(c) >= pass.edgeStart.size())
            return 0;
        const TCell &cell = whole.CellAt(c);
        const bool lens = IsLensBlock(pass, ray.block);
        int exitEdge = 0;
        bool again = true;
        direction.Follow(ray.direction);
        const double s = ExitSearch(ray, direction, c, pass, lens, scene.facets, skipEdge, exitEdge, again);
        ray.exitEdge = exitEdge;
        skipEdge = 0;

        const TMaterialOptics &material = CopyEntry(thread, ray.block);
        if (material.opaque) {
            // No ray should be inside an opaque block; if one is, it ends there.
            AddCellW(thread, ray.position, ray.position, ray.direction, c,
                     ray.weight * RayPhotonEnergy(ray.wavelength), 0);
            ray.weight = 0;
            return 0;
        }

        if (material.medium >= 0 && s > 0 && pass.media && material.medium < pass.media->Count()) {
            if (ray.wavelength < 1)
                return 0;
            double path = 1000 * s;  // micrometres
            double temperature = pass.temperatureK;
            if (pass.conversionAtCellTemperature && scene.cellT && c < scene.cellT->Count())
                temperature = scene.cellT->data[Ix(c)];
            double cosine = 0.99;
            const double oldWavelength = ray.wavelength;
            const int code =
                pass.media->Item(material.medium).Interact(path, ray.wavelength, cosine, temperature, random,
                                                           thread.extinction);
            if (path < 0 || s < 0.0009 * path)
                return 0;
            if (code != InteractNone) {
                ++thread.mediumEvents;
                thread.scatteringMedium = &pass.media->Item(material.medium);
                const double d = 0.001 * path;
                const TPoint start = ray.position;
                AdvanceRay(ray, d);
                const double oldWeight = ray.weight;
                const double kept = oldWeight * std::exp(-kappa * d);
                const double alongPath = RayPhotonEnergy(oldWavelength) * (oldWeight - kept);
                if (code == InteractAbsorbed) {
                    TallyPath(thread, start, ray.position, ray.direction, c, alongPath,
                              RayPhotonEnergy(oldWavelength) * kept, d);
                    ray.weight = 0;
                    return 0;
                }
                ray.weight = kept;
                TallyPath(thread, start, ray.position, ray.direction, c, alongPath,
                          kept * (RayPhotonEnergy(oldWavelength) - RayPhotonEnergy(ray.wavelength)), d);
                if (code == InteractScattered) {
                    Tdirection t{ray.direction.x, ray.direction.y, ray.direction.z};
                    RotateDirection(t, cosine, TwoPi * random.Next());
                    ray.direction.x = t.x;
                    ray.direction.y = t.y;
                    ray.direction.z = t.z;
                } else {
                    const double u = random.Next();
                    const double cz = random.Next();
                    const double side = random.Next();
                    DirectionFromAngles(ray.direction, u, cz, side);
                    if (scene.anyFunction)
                        kappa = 0.1 * BlockAbsorption(pass, ray.block, ray.wavelength);
                }
                ray.previousCellMark = 0;
                missed = false;
                continue;
            }
        }

        if (s >= 0) {
            const TPoint start = ray.position;
            const double kept = ray.weight * std::exp(-kappa * s);
            AdvanceRay(ray, s);
            TallyPath(thread, start, ray.position, ray.direction, c,
                      RayPhotonEnergy(ray.wavelength) * (ray.weight - kept), 0, s);
            ray.weight = kept;
            missed = false;
            stalled = s >= std::min(1e-4 * cell.equivalentRadius, 1e-5) ? 0 : stalled + 1;
            if (exitEdge < 1) {
                ray.cell = 0;
                return 0;
            }
            const TRayPass::TCellEdge &exit = pass.cellEdges[pass.edgeStart[Ix(c)] + Ix(exitEdge) - 1];
            const int next = exit.across;
            if (next > whole.NCells())
                return 0;
            ray.previousCellMark = c;
            if (exit.bound > 0)
                return exit.bound;
            if (next <= 0)
                return 0;
            if (!again)
                skipEdge = exit.backEdge;
            ray.cell = next;
            continue;
        }

        // No way out: a ray sitting on a corner is pulled a little into the
        // cell; one on an edge (scattered closer to it than the smallest hit
        // distance, heading out through it) is taken back a little along its
        // path. Either tries again, once.
        if (missed)
            return 0;
        if (++thread.retries > MaxRetries) {
            thread.outcome = RayOutcome::Stalled;
            return 0;
        }
        ++stalled;
        if (!PullIntoCell(ray, cell, whole, lens))
            AdvanceRay(ray, -std::max(1e-7, 1e-6 * cell.equivalentRadius));
        missed = true;
        ray.previousCellMark = 0;
    }
    return 0;
}

namespace {

// A ray whose weight fell to the minimum intensity ends where it is: what it
// still carries is absorbed there (in the cell it is in), not counted as light
// that left the lamp in the direction it last had.
bool Faded(TRayState &ray, TRayThread &thread) {
    if (!(ray.weight > 0))
        return Ends(thread, RayOutcome::Absorbed, true);
    if (ray.cell > 0)
        AddCellW(thread, ray.position, ray.position, ray.direction, ray.cell,
                 ray.weight * RayPhotonEnergy(ray.wavelength), 0);
    ray.weight = 0;
    return Ends(thread, RayOutcome::Faded, true);
}

}  // namespace

bool TraceOneRay(TRayState &ray, TRayThread &thread) {
    const TRayPass &pass = *thread.pass;
    TScene &scene = *pass.scene;
    thread.outcome = RayOutcome::Running;
    thread.walkSteps = 0;
    thread.retries = 0;
    thread.mediumEvents = 0;
    thread.scatteringMedium = nullptr;
    if (!scene.grid)
        return Ends(thread, RayOutcome::Lost, false);
    ray.previousCellMark = 0;
    ray.interactions = 0;
    std::vector<TMaterialOptics> &copy = thread.materials;
    copy.assign(scene.materials.begin(), scene.materials.end());
    if (copy.empty())
        copy.resize(1);
    copy[0].n = pass.refractiveIndex;
    double opticsWavelength = ray.wavelength;
    if (scene.anyFunction && !RefreshOptics(thread, ray.wavelength)) {
        if (pass.stopAll)
            pass.stopAll->store(true);
        return Ends(thread, RayOutcome::SpectralError, false);
    }
    int last = 0;
    // Where the ray was when it last moved on by more than ProgressLength.
    TPoint anchor = ray.position;
    int stalled = 0;
    while (ray.block >= 0 && ray.weight > pass.iMin) {
        if (StopRequested(pass))
            return Ends(thread, RayOutcome::Stopped, false);
        int s;
        if (ray.cell == 0) {
            AdvanceRay(ray, scene.step);
            s = scene.NearestSurface(ray, last, pass.farFieldRadius);
        } else {
            s = WalkCells(ray, 0.1 * CopyEntry(thread, ray.block).k, thread);
        }
        last = s;
        if (s == -2)
            return Ends(thread, RayOutcome::Left, true);
        if (ray.weight <= pass.iMin)
            return Faded(ray, thread);
        if (s == 0)
            return Ends(thread, thread.outcome == RayOutcome::Running ? RayOutcome::Lost : thread.outcome, false);
        if (++ray.interactions > MaxInteractions) {
            ray.weight = 0;
            return Ends(thread, RayOutcome::TooManyInteractions, false);
        }
        const double dx = ray.position.x - anchor.x, dy = ray.position.y - anchor.y, dz = ray.position.z - anchor.z;
        if (dx * dx + dy * dy + dz * dz > ProgressLength * ProgressLength) {
            anchor = ray.position;
            stalled = 0;
        } else if (++stalled > MaxStalledInteractions) {
            return Ends(thread, RayOutcome::Stalled, false);
        }
        if (scene.anyFunction && std::fabs(ray.wavelength - opticsWavelength) > 0.001) {
            if (!RefreshOptics(thread, ray.wavelength))
                return Ends(thread, RayOutcome::SpectralError, false);
            opticsWavelength = ray.wavelength;
        }
        if (s < 1 || s > scene.NSurfaces()) {
            ReportInternalError(pass);
            return Ends(thread, RayOutcome::InternalError, false);
        }
        if (scene.Surface(s).side == 'A') {
            AdvanceRay(ray, 2 * scene.step);
            continue;
        }
        const BoundStep step = MeetBound(ray, s, thread);
        if (step == StepEndFailed)
            return false;
        if (step == StepEndNormal)
            return true;
    }
    if (ray.weight <= pass.iMin)
        return Faded(ray, thread);
    return Ends(thread, RayOutcome::Faded, true);
}

bool EmitAtHeterostructure(TRayState &ray, TRayThread &thread) {
    // A ray's life starts here: no layer has yet seen it at its bound.
    thread.layerBoundMedium = nullptr;
    const TRayPass &pass = *thread.pass;
    TScene &scene = *pass.scene;
    const int h = scene.heterostructure;
    if (!scene.grid || h < 1 || h > scene.NSurfaces() || h > scene.grid->bounds.Count())
        return false;
    TGrid &grid = *scene.grid;
    TSurface &surface = scene.Surface(h);
    const TBound &bound = grid.bounds.At(h);
    const TGridBlock &whole = grid.whole;

    TPoint polar = ray.position;
    polar.UpdatePolar();
    double r = polar.length;
    if (surface.kind == SurfaceFaceted) {
        const double lensFactor = LensTableValue(polar.phi);
        if (lensFactor > 0)
            r /= lensFactor;
    }
    TPoint profile;
    profile.x = r;
    profile.y = ray.position.z;
    int segment = 0;
    for (int i = 1; i < bound.N() && segment == 0; ++i) {
        TPoint p = profile;
        if (ProjectOnSegment(bound.chain[Ix(i)], p, bound.chain[Ix(i) + 1]))
            segment = i;
    }
    if (segment == 0 || segment >= static_cast<int>(bound.side1Cells.size()))
        return false;
    TallySurfaceCell(thread, h, ray, segment);

    const int firstCell = bound.side1Cells[Ix(segment)];
    const double v = firstCell >= 1 && firstCell <= whole.NCells() ? whole.CellAt(firstCell).centre.y : 0;
    const double hs = (bound.chain[Ix(segment)].y + bound.chain[Ix(segment) + 1].y) / 2;
    const bool firstAbove = v > hs;
    const int upper = firstAbove ? surface.block1 : surface.block2;
    const int lower = firstAbove ? surface.block2 : surface.block1;

    const TBoundOptics &optics = surface.optics ? *surface.optics : scene.BoundOptics(h);
    if (optics.kind == OpticsLayer) {
        TPoint normal;
        normal.z = -1;
        const double e0 = ray.weight * RayPhotonEnergy(ray.wavelength);
        LayerTransport(ray, normal, optics.thickness, BlockRefraction(pass, lower, ray.wavelength),
                       BlockRefraction(pass, upper, ray.wavelength), optics.layerN, optics.layerK, pass.layerMedium,
                       thread);
        // What the layer kept (absorbed, or lost in conversion) is the
        // heterostructure's, like the losses of later crossings.
        const double e1 = ray.weight * RayPhotonEnergy(ray.wavelength);
        if (std::fabs(e0 - e1) > 1e-16)
            AddSurfaceAbsorbed(thread, h, segment, SectorOf(polar.phi, scene.sectors), e0 - e1);
    }

    if (ray.position.z <= hs)
        ray.position.z = hs + 1e-12;
    const int side = firstAbove ? 1 : 2;
    int block = upper;
    int cell = side == 1 ? bound.side1Cells[Ix(segment)]
                         : (segment < static_cast<int>(bound.side2Cells.size()) ? bound.side2Cells[Ix(segment)] : 0);
    profile.y = ray.position.z;
    if (cell >= 1 && cell <= whole.NCells() && PointInCell(profile, whole.CellAt(cell), whole))
        NudgeFromEmitter(ray, scene.emitter);
    else
        cell = grid.FindCell(block, profile);
    ray.cell = cell;
    ray.startBlock = block;
    ray.block = block;
    return block > 0 && block <= scene.NMaterials() && !scene.Material(block).opaque && cell > 0;
}
