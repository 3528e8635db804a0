#pragma once

// The regions of a drawing as an independent library sees them: the bounded
// faces of the exact arrangement of its straight segments and circular arcs.
// The geometry model's own contour search is judged against it, so nothing of
// the model is used here: the input is the drawing's literal coordinates.
// Coordinates are taken as exact rationals (every double is one); an arc is
// the exact circle through its three points, so its ends lie on it exactly.
// Only the tests link this unit; it is the one place that includes CGAL.

#include <vector>

namespace region_reference {

struct Point {
    double x = 0, y = 0;
};

// A straight segment a-b, an arc from a through m to b, or a circle round c
// through a.
struct Curve {
    enum Kind { Segment, Arc, Circle } kind = Segment;
    Point a, m, b;  // a circle: m is its centre
    // Whether a and b are ends of the object the curve belongs to (a corner
    // inside a polyline is not).
    bool endA = true, endB = true;
};

// A point where curves meet other than end to end: the curves (indices into
// the input) that pass through it without their object ending there, and all
// those that pass through it.
struct Meeting {
    Point at;
    std::vector<int> through;  // curves it lies inside of
    std::vector<int> all;      // every curve through it
};

struct Face {
    double area = 0;       // holes taken out
    double perimeter = 0;  // of its outline and its holes
};

struct Faces {
    std::vector<Face> faces;  // the bounded faces, by ascending area
    std::vector<Meeting> meetings;
    int nVertices = 0, nEdges = 0;
};

// The bounded faces of the arrangement of the curves (physical coordinates,
// y up). Degenerate curves (a segment of one point, an arc through three
// points on a line) are left out.
Faces BoundedFaces(const std::vector<Curve> &curves);

}  // namespace region_reference
