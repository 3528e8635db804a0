#pragma once

// A mesh file judged against the curves that bound its region, by an
// independent reader and a computational-geometry library's exact predicates
// on the curves' own coordinates: the triangles fill the region and nothing
// else, every curve is made of mesh edges from end to end, and the figures a
// lamp engineer asks of a mesh (angles, edge lengths, faces off the contours
// that fail the empty-circle test, inner nodes with four cells or fewer).

#include "mesher/tests/MeshReference.h"
#include "mesher/tests/mesh_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace trimora::testing {

using mesh_reference::Point;
using mesh_reference::Ring;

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

inline Curve Line(Point a, Point b, int intervals, int id, int code = 1) { return {false, a, b, 0, 0, 0, intervals, id, code}; }
inline Curve Arc(Point centre, double r, double from, double to, int intervals, int id, int code = 2) {
    return {true, centre, {}, from, to, r, intervals, id, code};
}

// A closed outline of lines through the corners, with ids from firstId on.
inline std::vector<Curve> Outline(const std::vector<Point> &corners, int intervals, int firstId, int code = 1) {
    std::vector<Curve> curves;
    for (std::size_t k = 0; k < corners.size(); ++k)
        curves.push_back(Line(corners[k], corners[(k + 1) % corners.size()], intervals, firstId + int(k), code));
    return curves;
}

inline std::vector<Point> Box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// A circle as the reference sees it: a polygon of many sides just outside it,
// so that the mesh's chords lie inside.
inline Ring Circle(Point centre, double r, int sides = 720) {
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

inline double Angle(const Point &p, const Point &q, const Point &r) {
    const double ux = q.x - p.x, uy = q.y - p.y, vx = r.x - p.x, vy = r.y - p.y;
    return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180 / M_PI;
}

// Checks the mesh against the curves that bound it and the region they bound
// (its area to areaTolerance, relative). Nodes count as on a curve within
// nodeTolerance times the longest curve. A curve of id 0 stands for a contour
// of any identifier and of any intervals: its nodes are not looked for, and a
// mesh judged with such curves alone comes without boundary groups.
inline Figures Judge(const MeshFile &mesh, const std::vector<Curve> &curves, const std::vector<Ring> &rings,
                     double areaTolerance, double nodeTolerance = 1e-10) {
    Figures fig;
    std::set<int> oneSided, twoSided;
    double scale = 0;
    for (const Curve &c : curves) {
        if (c.id != 0)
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
    const double tolerance = nodeTolerance * scale;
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
                    onCurve |= (c.id == -nb || c.id == 0) && c.distance(node(a)) < tolerance && c.distance(node(b)) < tolerance;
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
    // Every curve is covered by the contour edges on it from end to end, and a
    // fixed one keeps its intervals.
    std::set<std::pair<int, int>> contourEdges;
    for (const auto &[id, edges] : edgesOf)
        contourEdges.insert(edges.begin(), edges.end());
    for (const auto &[a, b] : contourEdges)
        fig.maxContourEdge = std::max(fig.maxContourEdge, std::hypot(node(a).x - node(b).x, node(a).y - node(b).y));
    for (const Curve &c : curves) {
        SCOPED_TRACE("contour " + std::to_string(c.id));
        double length = 0;
        int n = 0;
        for (const auto &[a, b] : contourEdges)
            if (c.distance(node(a)) < tolerance && c.distance(node(b)) < tolerance) {
                length += std::hypot(node(a).x - node(b).x, node(a).y - node(b).y);
                ++n;
            }
        // Chords of an arc are shorter than the arc, by at most a sagitta's share.
        EXPECT_NEAR(length, c.length(), (c.arc ? 2e-2 : 1e-9 + 4 * nodeTolerance) * c.length());
        if (c.code % 10 == 0 && c.id != 0) {
            EXPECT_EQ(n, c.intervals);
        }
    }
    std::vector<Point> sorted;
    for (const auto &[x, y] : mesh.nodes)
        sorted.push_back({x, y});
    std::sort(sorted.begin(), sorted.end(), [](const Point &p, const Point &q) { return p.x < q.x; });
    for (const Curve &c : curves) {
        if (c.id == 0)
            continue;
        for (int k = 0; k <= c.intervals; ++k) {
            const Point p = c.at(double(k) / c.intervals);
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

}  // namespace trimora::testing
