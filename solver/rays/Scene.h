#pragma once

#include "solver/model/GridModel.h"
#include "solver/model/ValueGroup.h"
#include "solver/rays/Emitter.h"
#include "solver/rays/SegmentHit.h"

#include <cstdint>
#include <string>
#include <vector>

// The ray tracer's scene: every bound of the axisymmetric lamp grid turned into
// a surface of revolution about the lamp's axis, with its optical record, a
// three-dimensional surface grid and the tallies the ray walk adds to.
//
// Scene coordinates: x, y horizontal, z the profile height; a profile point
// (radius r, height h) turned by phi is (r cos phi, r sin phi, h). Lengths mm,
// areas mm^2, powers W, wavelengths nm. Lists count from 1 (material optics
// from 0: entry 0 is the space around the lamp). The scene owns its surfaces
// and optical records; it refers to the lamp grid, which the solver owns.
// During a ray pass only the tallies and the surfaces' "W" change: by atomic
// additions, or from the ray threads' own tallies after the pass; everything
// else is read-only then.

// The optical material of one block (entry 0: the space around the lamp).
struct TMaterialOptics {
    void Init() { *this = TMaterialOptics(); }

    double n = 1.0;
    double k = 0.1;  // 1/cm
    // User-function indexes of k and n: > 0 a function, < 0 a constant (0 is neither).
    int kFunction = -1;
    int nFunction = -1;
    std::uint8_t opaque = 0;
    int medium = -1;  // 0-based index of the conversion medium filling the block
};

enum BoundOpticsKind : int { OpticsSmooth = 0, OpticsMirror = 1, OpticsMatched = 2, OpticsLayer = 3 };

// The optical kind of one bound.
struct TBoundOptics {
    void Init() { *this = TBoundOptics(); }
    void Destroy() { Init(); }

    int kind = OpticsSmooth;
    int medium = -1;  // set for the heterostructure's layer before a pass
    std::u16string mediumName;
    double thickness = 0;  // micrometres
    double layerN = 1.0;
    double layerK = 0;  // 1/cm
    double R = 0.99;
    double A = 0.01;
    double T = 0;
    double D = 0;
};

enum SurfaceKind : int { SurfaceCircular = 0, SurfaceFlatTransition = 1, SurfaceFaceted = 2 };

// The surface of revolution of one bound.
class TSurface {
  public:
    void Init();
    void Destroy() { Init(); }
    void Clear() { Init(); }
    // n profile nodes, n - 1 segments and (n - 1) x sectors tally entries.
    void Allocate(int n, int sectors);
    // Edge vectors; the side letter of an external surface ('A' on the axis).
    void Classify();
    // Segments and the surface grid of (n - 1) x p cells, p = nEff x b.
    void BuildGrid(int nEff, int b);
    // "I", "Flow", "Qsurf", "T", "Ncell", "x", "y", "z", "S" and "W" per grid cell.
    void CreateValues();

    TPoint SegmentNormal(int s, const TPoint &point) const;
    TPoint FacetNormal(int s, const TPoint &point, int nFacets) const;
    // Nearest hit over the segments with t >= threshold: true with t > 0; the
    // hit segment goes to the ray (-1 when none).
    bool Intersect(TRayState &ray, double threshold, double &t) const;
    // The same with the ray's line made before (one for many surfaces).
    bool Intersect(TRayState &ray, const TRayLine &line, double threshold, double &t) const;
    bool IntersectFaceted(TRayState &ray, int nFacets, double threshold, double &t) const;

    // Power that reaches the surface grid cell under the ray (atomic).
    void TallyCell(const TRayState &ray, int s, double powerScale);
    // Energy absorbed on segment s in sector k (atomic).
    void AddAbsorbed(int s, int k, double energy);
    // Where those two tallies go, for a ray thread that keeps its own: the
    // entry of "W" under the ray on segment s (0 none) and its power; the entry
    // of the absorbed tally (-1 none).
    int TallyCellIndex(const TRayState &ray, int s) const;
    static double TallyCellPower(const TRayState &ray, double powerScale);
    int AbsorbedIndex(int s, int k) const;
    // target[s + (n-1)(k-1)] = x tally (entries below 1e-12 dropped first).
    void TransferAbsorbed(double x, int sectors, TValue &target);
    // Intensity I = x W / S per cell, and the surface's intensity sum.
    void FinishIntensity(double x);

    int NNodes() const { return n; }
    int NSegments() const { return n > 0 ? n - 1 : 0; }
    const TSurfaceSegment &Segment(int s) const { return segments[static_cast<std::size_t>(s)]; }
    const TPoint &Node(int i) const { return nodes[static_cast<std::size_t>(i)]; }

    int kind = SurfaceCircular;
    double area = 0;
    double flow = 0;
    double intensity = 0;
    double absorption = 0;
    double power = 0;
    std::vector<TPoint> nodes;                 // 1..n
    std::vector<TPoint> edges;                 // 1..n-1
    std::vector<TSurfaceSegment> segments;     // 1..n-1
    // What the hit tests derive from the segments (1..n-1) and where they lie,
    // made with the segments.
    std::vector<TSegmentTerms> hitTerms;
    TProfileReach reach;
    std::vector<double> absorbed;              // 1..(n-1) x sectors
    std::uint8_t output = 1;
    char side = 'N';  // 'N' internal, 'E' external, 'A' external on the axis
    int n = 0;
    int p = 48;
    int block1 = 0;
    int block2 = 0;
    int index = 0;
    int boundId = 0;
    TValueGroup values;
    TValue *w = nullptr;
    TBoundOptics *optics = nullptr;
    TGridBlock grid;
};

// Hit test of one profile segment: true with the distance t along the ray
// (the line version, for many segments of one ray step, in SegmentHit.h).
bool IntersectSegment(const TSurfaceSegment &segment, const TRayState &ray, double &t);
bool IntersectFacets(const TSurfaceSegment &segment, const TRayState &ray, int nFacets, double &t);

class TScene {
  public:
    int NSurfaces() const { return static_cast<int>(surfaces.size()) - 1; }
    TSurface &Surface(int i) { return surfaces[static_cast<std::size_t>(i)]; }
    const TSurface &Surface(int i) const { return surfaces[static_cast<std::size_t>(i)]; }
    TBoundOptics &BoundOptics(int i) { return boundOptics[static_cast<std::size_t>(i)]; }
    TMaterialOptics &Material(int i) { return materials[static_cast<std::size_t>(i)]; }
    const TMaterialOptics &Material(int i) const { return materials[static_cast<std::size_t>(i)]; }
    int NMaterials() const { return static_cast<int>(materials.size()) - 1; }

    // Frees surfaces and optical records; one sector.
    void Reset();
    void Destroy() { Reset(); }
    void CreateValues();
    void ClearTallies();
    void ScaleSurfaceW(double x);
    void ClearOutputMarks();
    // The nearest surface ahead of the ray that bounds its block (or is a flat
    // transition): the ray moves onto it and the surface number is returned;
    // -2 when none lies within three far-field radii.
    int NearestSurface(TRayState &ray, int last, double farFieldRadius) const;

    bool anyFunction = false;
    int sectors = 1;
    int facets = 0;  // of a faceted lens, 0 none
    std::vector<TSurface> surfaces = std::vector<TSurface>(1);
    std::vector<TBoundOptics> boundOptics = std::vector<TBoundOptics>(1);
    TGrid *grid = nullptr;
    TValue *cellW = nullptr;
    TValue *cellT = nullptr;
    std::vector<TMaterialOptics> materials = std::vector<TMaterialOptics>(1);
    int heterostructure = 0;  // bound index, 0 none
    TEmitter emitter;
    double step = 1e-8;
};

// The results frame of one surface, appended to the results file (nothing for
// a surface on the axis); false when the file cannot be written.
bool WriteSurfaceGrid(const std::string &file, const TSurface &surface, const std::u16string &frameName,
                      const std::u16string &text);
// The surface's block of the run report, for run mode 1 to 7.
void WriteSurfaceReport(std::u16string &report, const TSurface &surface, int mode);
