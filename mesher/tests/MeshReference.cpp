/*
 * Answers area, containment, orientation and circumcircle questions by converting points and rings
 * to CGAL types on each call. Predicates decide exactly on the given doubles, while constructed
 * areas and circle centres are rounded.
 */
#include "mesher/tests/MeshReference.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>

#include <cmath>

namespace mesh_reference {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using KPoint = Kernel::Point_2;
using Polygon = CGAL::Polygon_2<Kernel>;

KPoint K(const Point &p) { return KPoint(p.x, p.y); }

Polygon PolygonOf(const Ring &ring) {
    Polygon polygon;
    for (const Point &p : ring)
        polygon.push_back(K(p));
    return polygon;
}

}  // namespace

double RegionArea(const std::vector<Ring> &rings) {
    double area = 0;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        const Polygon polygon = PolygonOf(rings[i]);
        // Held by an odd number of other rings: a hole.
        int holders = 0;
        // The first vertex of ring i stands for the whole ring, which holds only while rings
        // neither cross nor touch. A 4 by 4 outline with a 1 by 1 hole gives 16 - 1 = 15.
        for (std::size_t j = 0; j < rings.size(); ++j)
            if (j != i && PolygonOf(rings[j]).bounded_side(polygon[0]) == CGAL::ON_BOUNDED_SIDE)
                ++holders;
        // A clockwise ring has a negative area, so fabs leaves the sign to the nesting alone.
        area += (holders % 2 ? -1 : 1) * std::fabs(CGAL::to_double(polygon.area()));
    }
    return area;
}

bool StrictlyInside(const std::vector<Ring> &rings, const Point &p) {
    int holders = 0;
    for (const Ring &ring : rings) {
        switch (PolygonOf(ring).bounded_side(K(p))) {
        case CGAL::ON_BOUNDARY:
            return false;
        case CGAL::ON_BOUNDED_SIDE:
            ++holders;
            break;
        default:
            break;
        }
    }
    return holders % 2 == 1;
}

int Orientation(const Point &a, const Point &b, const Point &c) {
    switch (CGAL::orientation(K(a), K(b), K(c))) {
    case CGAL::LEFT_TURN:
        return 1;
    case CGAL::RIGHT_TURN:
        return -1;
    default:
        return 0;
    }
}

void Circumcircle(const Point &a, const Point &b, const Point &c, Point &centre, double &radius2) {
    // The points must not be collinear, as no circle passes through them then.
    const KPoint o = CGAL::circumcenter(K(a), K(b), K(c));
    centre = {o.x(), o.y()};
    radius2 = CGAL::squared_distance(o, K(a));
}

}  // namespace mesh_reference
