/*
 * Computes the plane faces cut out by a set of segments, arcs and circles, as a reference to
 * compare other results with. Curves become exact rationals, CGAL splits them into an arrangement,
 * and each bounded face is then measured by walking its boundaries. Every decision on where curves
 * meet is made exactly; doubles appear only afterwards, in areas, lengths and reported points.
 * Each edge keeps the indices of its input curves, from which the meetings are found at the end.
 */
#include "geometry/model/tests/RegionReference.h"

#include <CGAL/Arr_circle_segment_traits_2.h>
#include <CGAL/Arr_consolidated_curve_data_traits_2.h>
#include <CGAL/Arrangement_2.h>
#include <CGAL/Cartesian.h>
#include <CGAL/Exact_rational.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace region_reference {

namespace {

using Rational = CGAL::Exact_rational;
using Kernel = CGAL::Cartesian<Rational>;
using CircleSegmentTraits = CGAL::Arr_circle_segment_traits_2<Kernel>;
// Each curve carries the indices of the input curves it came from.
using Traits = CGAL::Arr_consolidated_curve_data_traits_2<CircleSegmentTraits, int>;
using Arrangement = CGAL::Arrangement_2<Traits>;
using RationalPoint = Kernel::Point_2;
using ArcPoint = CircleSegmentTraits::Point_2;

// A finite double is itself a rational, so nothing is rounded here: 0.1 enters as the double
// nearest to it, not as 1/10.
RationalPoint Exact(Point p) { return RationalPoint(Rational(p.x), Rational(p.y)); }

double Double(const ArcPoint::CoordNT &value) { return CGAL::to_double(value); }

// The halfedge's share of the face's signed area, by Green's theorem: a chord
// p-q gives (px qy - qx py) / 2, an arc round c adds r^2 dtheta / 2 with the
// chord taken from c: (cx dy - cy dx + r^2 dtheta) / 2. An x-monotone arc
// spans at most half a turn, so dtheta follows from its chord.
double HalfedgeArea(Arrangement::Halfedge_const_handle he) {
    const ArcPoint &s = he->source()->point(), &t = he->target()->point();
    const double px = Double(s.x()), py = Double(s.y()), qx = Double(t.x()), qy = Double(t.y());
    const auto &cv = he->curve();
    if (!cv.is_circular()) return (px * qy - qx * py) / 2;
    const auto &circle = cv.supporting_circle();
    const double cx = CGAL::to_double(circle.center().x()), cy = CGAL::to_double(circle.center().y());
    const double r2 = CGAL::to_double(circle.squared_radius());
    // An edge's two halfedges share one curve, so the arc's stored orientation must be flipped
    // when this halfedge runs against the curve.
    const bool alongCurve = (he->direction() == CGAL::ARR_LEFT_TO_RIGHT) == cv.is_directed_right();
    const bool counterclockwise = (cv.orientation() == CGAL::COUNTERCLOCKWISE) == alongCurve;
    const double chord = std::hypot(qx - px, qy - py);
    // Rounding can push the chord just past the diameter on a half turn, where asin would give
    // NaN; hence the min.
    const double turn = 2 * std::asin(std::min(1.0, chord / (2 * std::sqrt(r2))));
    // For the upper half of the unit circle, from (1,0) to (-1,0), this gives pi / 2, and the
    // lower half adds the rest.
    return (cx * (qy - py) - cy * (qx - px) + r2 * (counterclockwise ? turn : -turn)) / 2;
}

// The length of a halfedge: its chord, or the arc over it.
double HalfedgeLength(Arrangement::Halfedge_const_handle he) {
    const ArcPoint &s = he->source()->point(), &t = he->target()->point();
    const double chord = std::hypot(Double(t.x()) - Double(s.x()), Double(t.y()) - Double(s.y()));
    if (!he->curve().is_circular()) return chord;
    const double r = std::sqrt(CGAL::to_double(he->curve().supporting_circle().squared_radius()));
    return 2 * r * std::asin(std::min(1.0, chord / (2 * r)));
}

// Adds to what the face already holds, so outer boundary and holes sum up. An edge dangling into
// the face is walked both ways: its area cancels, its length counts twice.
void AddCcb(Arrangement::Ccb_halfedge_const_circulator first, Face &face) {
    auto he = first;
    do {
        face.area += HalfedgeArea(he);
        face.perimeter += HalfedgeLength(he);
    } while (++he != first);
}

}  // namespace

Faces BoundedFaces(const std::vector<Curve> &curves) {
    std::vector<Traits::Curve_2> input;
    // The ends of each input curve, exactly; none for a circle.
    std::vector<std::vector<RationalPoint>> ends(curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const Curve &c = curves[i];
        const RationalPoint a = Exact(c.a), m = Exact(c.m), b = Exact(c.b);
        switch (c.kind) {
        case Curve::Segment:
            // A skipped curve still uses up its index, so the indices reported in meetings stay
            // those of the input.
            if (a == b) continue;
            input.emplace_back(CircleSegmentTraits::Curve_2(Kernel::Segment_2(a, b)), int(i));
            // An end whose flag is off is not recorded, and the curve then counts as passing
            // through there.
            if (c.endA) ends[i].push_back(a);
            if (c.endB) ends[i].push_back(b);
            break;
        case Curve::Arc:
            if (a == b || CGAL::collinear(a, m, b)) continue;
            input.emplace_back(CircleSegmentTraits::Curve_2(a, m, b), int(i));
            if (c.endA) ends[i].push_back(a);
            if (c.endB) ends[i].push_back(b);
            break;
        case Curve::Circle:
            if (a == m) continue;
            // The squared radius stays rational where the radius may not: centre (0,0) and point
            // (1,1) give 2.
            input.emplace_back(CircleSegmentTraits::Curve_2(Kernel::Circle_2(m, CGAL::squared_distance(m, a))),
                               int(i));
            break;
        }
    }
    Arrangement arrangement;
    // Overlapping stretches become one edge that carries the indices of all its curves.
    CGAL::insert(arrangement, input.begin(), input.end());

    Faces out;
    // Circles are split at their leftmost and rightmost points, so a lone circle counts two
    // vertices and two edges.
    out.nVertices = int(arrangement.number_of_vertices());
    out.nEdges = int(arrangement.number_of_edges());
    for (auto f = arrangement.faces_begin(); f != arrangement.faces_end(); ++f) {
        if (f->is_unbounded()) continue;
        // The outer boundary runs counterclockwise and each hole clockwise.
        Face face;
        AddCcb(f->outer_ccb(), face);
        // Holes subtract area but add length: a unit circle inside a 4 by 4 square leaves 16 - pi,
        // with perimeter 16 + 2 pi.
        for (auto hole = f->holes_begin(); hole != f->holes_end(); ++hole) AddCcb(*hole, face);
        out.faces.push_back(face);
    }
    std::sort(out.faces.begin(), out.faces.end(), [](const Face &a, const Face &b) { return a.area < b.area; });

    for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
        std::set<int> all;
        if (v->degree() > 0) {
            auto he = v->incident_halfedges(), first = he;
            do {
                for (auto d = he->curve().data().begin(); d != he->curve().data().end(); ++d) all.insert(*d);
            } while (++he != first);
        }
        // Drops the points where a single curve was merely split or ends alone.
        if (all.size() < 2) continue;
        Meeting meeting;
        meeting.at = {Double(v->point().x()), Double(v->point().y())};
        for (int i : all) {
            meeting.all.push_back(i);
            bool end = false;
            for (const RationalPoint &e : ends[std::size_t(i)])
                end |= ArcPoint(e.x(), e.y()) == v->point();
            // If segment 1 starts in the middle of segment 0, only 0 is through; at a corner of
            // two recorded ends nothing is, and no meeting is reported.
            if (!end) meeting.through.push_back(i);
        }
        if (!meeting.through.empty()) out.meetings.push_back(meeting);
    }
    return out;
}

}  // namespace region_reference
