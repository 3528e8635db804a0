#pragma once

// Geometry of a region and its triangles as an independent library sees it:
// exact orientation and containment predicates of a computational-geometry
// library on the literal coordinates of the input and of the mesh file. The
// mesher's own kernel is not used here. Only the tests link this unit; it is
// the one place of the mesher's tests that includes the library.

#include <vector>

namespace mesh_reference {

struct Point {
    double x = 0, y = 0;
};

// A region under the even-odd rule: an outline and its holes, in any orientation.
using Ring = std::vector<Point>;

// The area of the region: each ring's area taken as inside or as a hole by
// how many other rings hold it.
double RegionArea(const std::vector<Ring> &rings);

// Whether p lies strictly inside the region (inside an odd number of rings,
// on none of them).
bool StrictlyInside(const std::vector<Ring> &rings, const Point &p);

// The sign of the orientation of a, b, c: 1 counter-clockwise, -1 clockwise, 0 on a line.
int Orientation(const Point &a, const Point &b, const Point &c);

// The circle through a, b, c: its centre and squared radius.
void Circumcircle(const Point &a, const Point &b, const Point &c, Point &centre, double &radius2);

}  // namespace mesh_reference
