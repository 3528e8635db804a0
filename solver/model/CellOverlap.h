#pragma once

#include "solver/model/GridModel.h"

#include <vector>

// The overlap of dice-grid cells with the rings (and ring sectors) that the
// segments of the heterostructure bound sweep about the lamp's axis, and the
// exact plane geometry behind it: the area of a polygonal cell inside a disc, a
// ring, a disc sector and a ring sector. Angles in radians, counter-clockwise
// from the x axis; a negative area means that the cell does not overlap.

// The shares of one cell: per ring segment and sector, the area of the cell inside.
struct TCellOverlapEntry {
    void Init() { Destroy(); }
    void Destroy();

    int count = 0;
    int capacity = 0;
    std::vector<int> rings;
    std::vector<int> sectors;
    double cellArea = 0;
    std::vector<double> areas;
};

// The map of all dice-grid cells (entries 1..cell count).
class TCellOverlap {
  public:
    void Resize(int n);
    void Destroy();
    // Stores a share: false for an area of 0 or less, and (with a warning to the
    // host) for a ring and sector already listed.
    static bool Add(int ring, int sector, double area, TCellOverlapEntry &entry);
    // Scales each cell's shares to its area (warning for mismatches above 10 %)
    // and compares the sum with total; false when too many cells mismatch or the
    // sum is off by more than 1 %.
    bool CheckAreas(double total);

    int NCells() const { return nCells; }
    TCellOverlapEntry &Entry(int i) { return entries[static_cast<std::size_t>(i)]; }

  private:
    int nCells = 0;
    std::vector<TCellOverlapEntry> entries = std::vector<TCellOverlapEntry>(1);
};

double CellRingOverlap(const TCell &cell, const TPoint &centre, double r1, double r2, const TGridBlock &block);
double CellRingSectorOverlap(const TCell &cell, const TPoint &centre, double r1, double r2, double phi0, double dphi,
                             const TGridBlock &block);
double CellDiscOverlap(const TGridBlock &block, const TCell &cell, const TPoint &centre, double radius);
double CellDiscSectorOverlap(const TGridBlock &block, const TCell &cell, const TPoint &centre, double radius,
                             double phi0, double dphi);

// Geometric routines.
bool SegmentsIntersect(const TPoint &a1, const TPoint &a2, const TPoint &b1, const TPoint &b2, TPoint &point);
// The part of the segment a-b inside the circle as up to two points (appended);
// returns the number of true crossings of the circle, count the points given.
int SegmentCircleIntersect(const TPoint &centre, double radius, const TPoint &a, const TPoint &b,
                           std::vector<TPoint> &points, int &count);
bool AddDistinctPoint(const TPoint &point, std::vector<TPoint> &list, double tolerance);
// Positive for a counter-clockwise triangle.
double TriangleSignedArea(const TPoint &a, const TPoint &b, const TPoint &c);
// The piece of the disc cut off by the chord p-q that borders the region: by the
// centre (larger piece when the disc's centre is in the cell) when reference is
// null, else the piece on the far side of the chord from reference whose arc
// midpoint lies in the cell; -1 when p or q is not on the circle or no arc fits.
double CircleSegmentArea(const TPoint &p, const TPoint &q, const TPoint &centre, double radius, const TCell &cell,
                         const TGridBlock &block, const TPoint *reference);
// The active point nearest to the pivot (the first of equals) for which all other
// points lie on one side of the line from the pivot through it, or -1.
int FindSupportPoint(const std::vector<TPoint> &points, const std::vector<bool> &active, const TPoint &pivot,
                     double tolerance);
