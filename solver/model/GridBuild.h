#pragma once

#include "solver/model/GridModel.h"

#include <vector>

// Helpers of grid building: sortable chain points, the comparison of the two
// sides of a bound and a local right-handed frame around a direction.

struct TChainPoint {
    double key = 0;  // arc length along side 1
    TPoint point;
};

// Points 1..count; a new point nearer than the tolerance to a listed one is refused.
class TChainPointList {
  public:
    void SetCapacity(int n);
    // Appends the point with key 0 (unless refused; force skips the test).
    bool Add(const TPoint &point, bool force);
    void SetLastKey(double key) { points.back().key = key; }
    // Sorts points first..last by key (equal keys keep their order).
    void SortByKey(int first, int last);
    int Count() const { return static_cast<int>(points.size()) - 1; }
    const TChainPoint &At(int i) const { return points[static_cast<std::size_t>(i)]; }

    double tolerance = 0;

  private:
    std::vector<TChainPoint> points = std::vector<TChainPoint>(1);
};

// 1 when block bounds b1 and b2 of the merged grid run node for node in the same
// direction, -1 in opposite directions, 0 when they differ (other line, other
// cell count, or the same stretch). Two closed loops (a closed polyline) match
// from whatever node each starts at.
int CompareBoundSides(int b1, TGridBlock &whole, int b2);

// A right-handed frame: z along a given direction, y perpendicular to it.
struct TLocalFrame {
    // false (frame unfinished, with a warning) when no perpendicular is found.
    bool Build(const TPoint &zAxis, const TPoint &yHint);
    void ToLocal(TPoint &v) const;
    void ToGlobal(TPoint &v) const;

    TPoint z;
    TPoint y;
    double x[3] = {0, 0, 0};
    double matrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};
