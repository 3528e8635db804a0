// trimoraw run as a process on regions at the limits, its mesh file judged by
// an independent reader and a computational-geometry library's exact
// predicates on the input's own coordinates: the triangles fill the region and
// nothing else, every contour is made of mesh edges, faces off the contours
// pass the empty-circle test, no inner node keeps four cells or fewer, and the
// angles stay within the bounds a lamp engineer can run rays through.

#include "mesh_file.h"
#include "mesher/tests/MeshReference.h"
#include "trimoraw_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using mesh_reference::Point;
using mesh_reference::Ring;
using trimora::testing::Folder;
using trimora::testing::MeshFile;
using trimora::testing::RunTrimoraw;

// One record of the contour file: a line from a to b, or an arc about the
// centre a from angle `from` to `to` (degrees) with radius r.
struct Curve {
    bool arc = false;
    Point a, b;
    double from = 0, to = 0, r = 0;
    int intervals = 1, id = 1, code = 1;

    double length() const {
        return arc ? std::fabs(to - from) * M_PI / 180 * r : std::hypot(b.x - a.x, b.y - a.y);
    }
    Point at(double t) const {
        if (!arc)
            return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        const double angle = (from + t * (to - from)) * M_PI / 180;
        return {a.x + r * std::cos(angle), a.y + r * std::sin(angle)};
    }
    // Distance of p from the curve (from its line or circle, within its span).
    double distance(const Point &p) const {
        if (arc)
            return std::fabs(std::hypot(p.x - a.x, p.y - a.y) - r);
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0);
        return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
    }
    std::string record() const {
        std::ostringstream os;
        os.precision(17);
        if (arc)
            os << a.x << ' ' << a.y << ' ' << from << ' ' << to << ' ' << r;
        else
            os << a.x << ' ' << a.y << ' ' << b.x << ' ' << b.y << " 0";
        os << ' ' << intervals << ' ' << id << ' ' << code << '\n';
        return os.str();
    }
};

Curve Line(Point a, Point b, int intervals, int id, int code = 1) { return {false, a, b, 0, 0, 0, intervals, id, code}; }
Curve Arc(Point centre, double r, double from, double to, int intervals, int id, int code = 2) {
    return {true, centre, {}, from, to, r, intervals, id, code};
}

// A closed outline of lines through the corners, with ids from firstId on.
std::vector<Curve> Outline(const std::vector<Point> &corners, int intervals, int firstId, int code = 1) {
    std::vector<Curve> curves;
    for (std::size_t k = 0; k < corners.size(); ++k)
        curves.push_back(Line(corners[k], corners[(k + 1) % corners.size()], intervals, firstId + int(k), code));
    return curves;
}

std::vector<Point> Box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// A circle as the reference sees it: a polygon of many sides just outside it,
// so that the mesh's chords lie inside.
Ring Circle(Point centre, double r, int sides = 720) {
    Ring ring;
    const double outer = r / std::cos(M_PI / sides);
    for (int k = 0; k < sides; ++k)
        ring.push_back({centre.x + outer * std::cos(2 * M_PI * k / sides), centre.y + outer * std::sin(2 * M_PI * k / sides)});
    return ring;
}

struct Figures {
    int nodes = 0, triangles = 0, innerNodes = 0;
    int notDelaunay = 0;   // inner faces whose far node lies inside the circle
    int fewCells = 0;      // inner nodes with four cells or fewer
    double minAngle = 180, maxAngle = 0;  // degrees
    double minEdge = 1e300, maxEdge = 0;  // of the edges off the contours
    double maxContourEdge = 0;
};

double Angle(const Point &p, const Point &q, const Point &r) {
    const double ux = q.x - p.x, uy = q.y - p.y, vx = r.x - p.x, vy = r.y - p.y;
    return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180 / M_PI;
}

// Checks the mesh against the curves that made it and the region they bound;
// area: the region's area, or NaN to take it from the rings.
Figures Judge(const MeshFile &mesh, const std::vector<Curve> &curves, const std::vector<Ring> &rings,
              double areaTolerance) {
    Figures fig;
    std::set<int> oneSided, twoSided;
    double scale = 0;
    for (const Curve &c : curves) {
        (c.code < 0 ? twoSided : oneSided).insert(c.id);
        scale = std::max(scale, c.length());
    }
    const double area = mesh.validate({oneSided.begin(), oneSided.end()}, {twoSided.begin(), twoSided.end()});
    const double regionArea = mesh_reference::RegionArea(rings);
    EXPECT_NEAR(area, regionArea, areaTolerance * regionArea);
    // A file the reader refused, or numbers out of range, is judged no further.
    for (const auto &tri : mesh.triangles)
        for (int k = 0; k < 3; ++k)
            if (tri[std::size_t(k)] < 1 || tri[std::size_t(k)] > int(mesh.nodes.size()) ||
                tri[std::size_t(3 + k)] > int(mesh.triangles.size()))
                return fig;
    if (!mesh.error.empty() || mesh.triangles.empty())
        return fig;
    fig.nodes = int(mesh.nodes.size());
    fig.triangles = int(mesh.triangles.size());

    auto node = [&](int k) {
        const auto &[x, y] = mesh.nodes[std::size_t(k - 1)];
        return Point{x, y};
    };
    const double tolerance = 1e-10 * scale;
    std::vector<int> cellsAt(mesh.nodes.size() + 1, 0);
    std::vector<bool> onContour(mesh.nodes.size() + 1, false);
    std::map<int, std::set<std::pair<int, int>>> edgesOf;  // contour id -> its edges in the mesh
    int orientation = 0;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto &tri = mesh.triangles[t];
        const Point p[3] = {node(tri[0]), node(tri[1]), node(tri[2])};
        // Orientation by exact predicates: one sign, never flat.
        const int o = mesh_reference::Orientation(p[0], p[1], p[2]);
        EXPECT_NE(o, 0) << "triangle " << t + 1;
        if (orientation == 0)
            orientation = o;
        EXPECT_EQ(o, orientation) << "triangle " << t + 1;
        const Point centroid{(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3};
        EXPECT_TRUE(mesh_reference::StrictlyInside(rings, centroid))
            << "triangle " << t + 1 << " at " << centroid.x << ", " << centroid.y << " lies outside the region";
        for (int k = 0; k < 3; ++k) {
            ++cellsAt[std::size_t(tri[std::size_t(k)])];
            const double angle = Angle(p[k], p[(k + 1) % 3], p[(k + 2) % 3]);
            fig.minAngle = std::min(fig.minAngle, angle);
            fig.maxAngle = std::max(fig.maxAngle, angle);
        }
        for (int f = 0; f < 3; ++f) {
            const int a = tri[std::size_t((f + 1) % 3)], b = tri[std::size_t((f + 2) % 3)], nb = tri[std::size_t(3 + f)];
            if (nb < 0) {
                // A face on a contour lies on one of that contour's curves.
                bool onCurve = false;
                for (const Curve &c : curves)
                    onCurve |= c.id == -nb && c.distance(node(a)) < tolerance && c.distance(node(b)) < tolerance;
                EXPECT_TRUE(onCurve) << "triangle " << t + 1 << " face " << f << " off contour " << -nb;
                edgesOf[-nb].insert(std::minmax(a, b));
                onContour[std::size_t(a)] = onContour[std::size_t(b)] = true;
                continue;
            }
            const double edge = std::hypot(node(a).x - node(b).x, node(a).y - node(b).y);
            fig.minEdge = std::min(fig.minEdge, edge);
            fig.maxEdge = std::max(fig.maxEdge, edge);
            // The empty-circle test of every face off the contours.
            const auto &other = mesh.triangles[std::size_t(nb - 1)];
            int far = 0;
            for (int k = 0; k < 3; ++k)
                if (other[std::size_t(k)] != a && other[std::size_t(k)] != b)
                    far = other[std::size_t(k)];
            Point centre;
            double r2 = 0;
            mesh_reference::Circumcircle(p[0], p[1], p[2], centre, r2);
            const double d2 = std::pow(node(far).x - centre.x, 2) + std::pow(node(far).y - centre.y, 2);
            if (d2 < r2 * (1 - 1e-9))
                ++fig.notDelaunay;
        }
    }
    for (std::size_t k = 1; k < cellsAt.size(); ++k)
        if (!onContour[k]) {
            ++fig.innerNodes;
            fig.fewCells += cellsAt[k] <= 4;
        }
    // Every contour is covered by its edges from end to end, and keeps the
    // nodes of its intervals.
    std::map<int, double> lengthOf, edgeLength;
    for (const Curve &c : curves)
        lengthOf[c.id] += c.length();
    for (const auto &[id, edges] : edgesOf)
        for (const auto &[a, b] : edges) {
            const double length = std::hypot(node(a).x - node(b).x, node(a).y - node(b).y);
            edgeLength[id] += length;
            fig.maxContourEdge = std::max(fig.maxContourEdge, length);
        }
    for (const auto &[id, length] : lengthOf) {
        SCOPED_TRACE("contour " + std::to_string(id));
        // Chords of an arc are shorter than the arc, by at most its sagitta's share.
        EXPECT_LE(edgeLength[id], length * (1 + 1e-12));
        EXPECT_GE(edgeLength[id], length * (1 - 2e-2));
    }
    for (const Curve &c : curves) {
        // A fixed contour keeps its intervals: none is split.
        if (c.code % 10 == 0)
            EXPECT_EQ(edgesOf[c.id].size(), std::size_t(c.intervals)) << "contour " << c.id;
        if (c.arc)
            continue;
        EXPECT_NEAR(edgeLength[c.id], c.length(), 1e-9 * c.length()) << "contour " << c.id;
    }
    std::vector<Point> sorted;
    for (const auto &[x, y] : mesh.nodes)
        sorted.push_back({x, y});
    std::sort(sorted.begin(), sorted.end(), [](const Point &p, const Point &q) { return p.x < q.x; });
    for (const Curve &c : curves) {
        const int nodes = c.arc && std::fabs(c.to - c.from) >= 360 ? c.intervals / 2 : c.intervals;
        for (int k = 0; k <= nodes; ++k) {
            const Point p = c.at(double(k) / nodes);
            auto it = std::lower_bound(sorted.begin(), sorted.end(), p.x - tolerance,
                                       [](const Point &q, double x) { return q.x < x; });
            bool found = false;
            for (; it != sorted.end() && it->x <= p.x + tolerance; ++it)
                found |= std::fabs(it->y - p.y) <= tolerance;
            EXPECT_TRUE(found) << "contour " << c.id << " lost its node " << k << " at " << p.x << ", " << p.y;
        }
    }
    return fig;
}

MeshFile Mesh(const std::vector<Curve> &curves, const std::vector<std::string> &words = {}) {
    Folder f;
    std::string text;
    for (const Curve &c : curves)
        text += c.record();
    f.write("Grid_In.$$$", text);
    std::vector<std::string> all = {"Grid_In.$$$", "Grid_Out.$$$"};
    all.insert(all.end(), words.begin(), words.end());
    EXPECT_EQ(RunTrimoraw(f, all), 0);
    EXPECT_FALSE(f.has("trimoraw_error.log")) << f.read("trimoraw_error.log");
    return MeshFile(f.read("Grid_Out.$$$"));
}

struct Case {
    const char *name;
    std::vector<Curve> curves;
    std::vector<Ring> rings;
    double minAngle;  // degrees: the smallest angle any cell may have
    double areaTolerance = 1e-9;
    int notDelaunay = 0;  // faces smoothing may leave outside the empty-circle test
    // Lengths of the edges off the contours and the longest contour edge.
    double edgeLo = 0, edgeHi = 1e300, contourEdgeHi = 1e300;
    double maxAngle = 120;  // degrees: the largest angle any cell may have
};

std::vector<Curve> Join(std::vector<Curve> a, const std::vector<Curve> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(trimorawReference, RegionsAtTheLimits) {
    const std::vector<Case> cases = {
        // Inner nodes about one interval apart, as the advancing front places them.
        {"square of 20 intervals a side", Outline(Box(0, 0, 1, 1), 20, 1), {Box(0, 0, 1, 1)}, 35, 1e-9, 0, 0.04, 0.075},
        {"sliver 10 by 0.02", Join(Join({Line({0, 0}, {10, 0}, 200, 1)}, {Line({10, 0}, {10, 0.02}, 1, 2)}),
                                     {Line({10, 0.02}, {0, 0.02}, 200, 3), Line({0, 0.02}, {0, 0}, 1, 4)}),
         {Box(0, 0, 10, 0.02)}, 30},
        // Each long side one segment: the boundary is refined from the short sides.
        {"sliver with one interval a side", Outline(Box(0, 0, 10, 0.05), 1, 1), {Box(0, 0, 10, 0.05)}, 30, 1e-9, 0, 0,
         0.1, 0.2},
        {"square with a square hole", Join(Outline(Box(0, 0, 4, 4), 12, 1), Outline(Box(1, 1.5, 3, 2.5), 6, 5)),
         {Box(0, 0, 4, 4), Box(1, 1.5, 3, 2.5)}, 35},
        {"square with a round hole", Join(Outline(Box(-2, -2, 2, 2), 8, 1), {Arc({0.3, 0}, 1, 0, 360, 24, 5)}),
         {Box(-2, -2, 2, 2), Circle({0.3, 0}, 1)}, 35, 2e-2},
        {"a disk", {Arc({0, 0}, 1, 0, 360, 32, 1)}, {Circle({0, 0}, 1)}, 35, 1e-2},
        {"an island in a hole and a second piece",
         Join(Join(Outline(Box(0, 0, 4, 4), 8, 1), {Arc({2, 2}, 1.5, 0, 360, 24, 5), Arc({2, 2}, 0.7, 0, 360, 12, 6)}),
              Outline({{10, 0}, {12, 0}, {11, 2}}, 4, 7)),
         {Box(0, 0, 4, 4), Circle({2, 2}, 1.5), Circle({2, 2}, 0.7), {{10, 0}, {12, 0}, {11, 2}}}, 30, 2e-2},
        {"a line ending near the boundary",
         Join(Outline(Box(0, 0, 1, 1), 10, 1), {Line({0.5, 1e-3}, {0.5, 0.6}, 6, 5, -1)}), {Box(0, 0, 1, 1)}, 25,
         1e-9, 8},
        {"a hole near the boundary", Join(Outline(Box(0, 0, 1, 1), 10, 1), Outline(Box(0.2, 1e-3, 0.8, 0.3), 6, 5)),
         {Box(0, 0, 1, 1), Box(0.2, 1e-3, 0.8, 0.3)}, 12, 1e-9, 8, 0, 1e300, 1e300, 150},
        {"very fine intervals", Outline(Box(0, 0, 1, 1), 150, 1), {Box(0, 0, 1, 1)}, 35, 1e-9, 0, 0.005, 0.01},
        {"very coarse intervals", Outline(Box(0, 0, 100, 100), 1, 1), {Box(0, 0, 100, 100)}, 45},
        {"a tiny block", Outline(Box(0, 0, 1e-3, 1e-3), 20, 1), {Box(0, 0, 1e-3, 1e-3)}, 35, 1e-9, 0, 4e-5, 7.5e-5},
        {"a large block", Outline(Box(-5e3, -5e3, 5e3, 5e3), 20, 1), {Box(-5e3, -5e3, 5e3, 5e3)}, 35, 1e-9, 0, 400, 750},
        {"far from the origin", Outline(Box(1000, -2000, 1001, -1999), 20, 1), {Box(1000, -2000, 1001, -1999)}, 35},
        // The corner's own angle is the smallest there can be.
        {"a narrow wedge", Outline({{0, 0}, {10, 0}, {10, 0.9}}, 10, 1), {{{0, 0}, {10, 0}, {10, 0.9}}}, 5.1},
        // Its long side is encroached by the far corner and split there, though no
        // spacing asks for it.
        {"an obtuse triangle", Outline({{0, 0}, {1, 0}, {0.5, 0.1}}, 1, 1), {{{0, 0}, {1, 0}, {0.5, 0.1}}}, 10},
        // Every circle through the ends of the long line holds a node of a short
        // one: the line is no edge of the first triangulation and is recovered,
        // by flips alone where it is fixed.
        {"a line no circle leaves empty",
         Join(Outline(Box(-1, -3, 11, 3), 1, 1),
              {Line({5, 1}, {5, 2}, 1, 5, -1), Line({5, -1}, {5, -2}, 1, 6, -1), Line({0, 0}, {10, 0}, 1, 7, -1)}),
         {Box(-1, -3, 11, 3)}, 10},
        {"a fixed line no circle leaves empty",
         Join(Outline(Box(-1, -3, 11, 3), 1, 1),
              {Line({5, 1}, {5, 2}, 1, 5, -1), Line({5, -1}, {5, -2}, 1, 6, -1), Line({0, 0}, {10, 0}, 1, 7, -10)}),
         {Box(-1, -3, 11, 3)}, 5, 1e-9, 0, 0, 1e300, 1e300, 160},
        {"fixed contours keep their nodes", Outline(Box(0, 0, 3, 1), 3, 1, 10), {Box(0, 0, 3, 1)}, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MeshFile mesh = Mesh(c.curves);
        const Figures fig = Judge(mesh, c.curves, c.rings, c.areaTolerance);
        std::printf("%-36s nodes %6d cells %6d inner %6d notDel %4d few %3d angles %6.2f..%6.2f edges %.4g..%.4g\n", c.name,
                    fig.nodes, fig.triangles, fig.innerNodes, fig.notDelaunay, fig.fewCells, fig.minAngle, fig.maxAngle, fig.minEdge,
                    fig.maxEdge);
        EXPECT_GE(fig.minAngle, c.minAngle);
        EXPECT_LE(fig.maxAngle, c.maxAngle);
        EXPECT_LE(fig.notDelaunay, c.notDelaunay);
        EXPECT_EQ(fig.fewCells, 0);
        EXPECT_GE(fig.minEdge, c.edgeLo);
        EXPECT_LE(fig.maxEdge, c.edgeHi);
        EXPECT_LE(fig.maxContourEdge, c.contourEdgeHi);
    }
}

}  // namespace
