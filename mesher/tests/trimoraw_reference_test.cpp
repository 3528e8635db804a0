// trimoraw run as a process on regions at the limits, its mesh file judged by
// an independent reader and a computational-geometry library's exact
// predicates on the input's own coordinates: the triangles fill the region and
// nothing else, every contour is made of mesh edges, faces off the contours
// pass the empty-circle test, no inner node keeps four cells or fewer, and the
// angles stay within the bounds a lamp engineer can run rays through.

#include "mesher/tests/MeshJudge.h"
#include "trimoraw_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace trimora::testing;
using trimora::testing::Folder;
using trimora::testing::MeshFile;
using trimora::testing::RunTrimoraw;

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
        // The file's twelve digits leave six decimals here.
        {"a million from the origin", Outline(Box(1e6, 1e6, 1e6 + 1, 1e6 + 1), 20, 1), {Box(1e6, 1e6, 1e6 + 1, 1e6 + 1)},
         35, 1e-6},
        // The corner's own angle is the smallest there can be.
        {"a narrow wedge", Outline({{0, 0}, {10, 0}, {10, 0.9}}, 10, 1), {{{0, 0}, {10, 0}, {10, 0.9}}}, 5.1},
        // Its sides' first nodes each encroach on the other side's first face:
        // splitting there would halve both sides towards the corner for ever,
        // so the corner's cell keeps its obtuse angle.
        {"a narrow wedge with sides of unequal intervals",
         {Line({0, 0}, {10, 0}, 10, 1), Line({10, 0}, {10, 0.9}, 1, 2), Line({10, 0.9}, {0, 0}, 11, 3)},
         {{{0, 0}, {10, 0}, {10, 0.9}}}, 5.1, 1e-9, 0, 0, 1e300, 1e300, 135},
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
        char figures[200];
        std::snprintf(figures, sizeof figures, "%d nodes (%d inner), %d cells, angles %.2f to %.2f, edges %.4g to %.4g",
                      fig.nodes, fig.innerNodes, fig.triangles, fig.minAngle, fig.maxAngle, fig.minEdge, fig.maxEdge);
        SCOPED_TRACE(figures);
        EXPECT_GE(fig.minAngle, c.minAngle);
        EXPECT_LE(fig.maxAngle, c.maxAngle);
        EXPECT_LE(fig.notDelaunay, c.notDelaunay);
        EXPECT_EQ(fig.fewCells, 0);
        EXPECT_GE(fig.minEdge, c.edgeLo);
        EXPECT_LE(fig.maxEdge, c.edgeHi);
        EXPECT_LE(fig.maxContourEdge, c.contourEdgeHi);
    }
}


// A triangle of one interval a side with no obtuse angle is one cell, its
// three sides on the contours; the unit square of one interval a side is two,
// whichever diagonal its four nodes on one circle keep.
TEST(trimorawReference, CoarseRegionsKeepTheirCorners) {
    const std::vector<std::pair<std::vector<Point>, std::size_t>> cases = {
        {{{0, 0}, {3, 0}, {1.2, 2}}, 1}, {Box(0, 0, 1, 1), 2}};
    for (const auto &[corners, cells] : cases) {
        SCOPED_TRACE(cells);
        const std::vector<Curve> curves = Outline(corners, 1, 1);
        const MeshFile mesh = Mesh(curves);
        Judge(mesh, curves, {corners}, 1e-12);
        EXPECT_EQ(mesh.nodes.size(), corners.size());
        EXPECT_EQ(mesh.triangles.size(), cells);
    }
}

// Generated regions: star-shaped outlines of 3 to 12 corners at random radii,
// some with a hole, intervals from 1 to 8 a side, at random sizes and places.
// Each is a valid region, so each meshes in full; a fixed seed keeps the cases.
// Corners have six decimals, as the editor writes them; the nodes between them
// are rounded to six decimals too, so they lie within 1e-6 of their sides.
TEST(trimorawReference, GeneratedStarRegions) {
    std::mt19937 random(20261215);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    for (int run = 0; run < 40; ++run) {
        const int n = 3 + int(random() % 10);
        const double size = std::pow(10.0, uniform(-1, 2));
        const auto six = [](double v) { return std::round(v * 1e6) / 1e6; };
        const Point centre{uniform(-100, 100), uniform(-100, 100)};
        std::vector<Point> corners;
        for (int k = 0; k < n; ++k) {
            const double angle = 2 * M_PI * (k + uniform(0.1, 0.9)) / n, r = size * uniform(0.5, 1);
            corners.push_back({six(centre.x + r * std::cos(angle)), six(centre.y + r * std::sin(angle))});
        }
        std::vector<Curve> curves;
        for (int k = 0; k < n; ++k)
            curves.push_back(Line(corners[std::size_t(k)], corners[std::size_t((k + 1) % n)], 1 + int(random() % 8), k + 1));
        std::vector<Ring> rings = {corners};
        if (run % 3 == 0 && n >= 5) {
            // A square hole about the centre: with five corners or more no side
            // passes nearer the centre than 0.2 times the size.
            const double h = six(0.1 * size);
            const std::vector<Point> hole = Box(six(centre.x) - h, six(centre.y) - h, six(centre.x) + h, six(centre.y) + h);
            const std::vector<Curve> sides = Outline(hole, 1 + int(random() % 4), n + 1);
            curves.insert(curves.end(), sides.begin(), sides.end());
            rings.push_back(hole);
        }
        std::string text;
        for (const Curve &c : curves)
            text += c.record();
        SCOPED_TRACE(text);
        const MeshFile mesh = Mesh(curves);
        double longest = 0;
        for (const Curve &c : curves)
            longest = std::max(longest, c.length());
        const Figures fig = Judge(mesh, curves, rings, 1e-5, 1e-6 / longest);
        EXPECT_GT(fig.triangles, 0);
    }
}

// Generated outlines with a square or round hole as large as they are, so that
// the hole mostly crosses the outline: each run ends in a mesh that the
// judge passes or in the log as bad contour data, never in an internal error.
TEST(trimorawReference, GeneratedCrossingHolesAreBadContourData) {
    std::mt19937 random(20261216);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const auto six = [](double v) { return std::round(v * 1e6) / 1e6; };
    int refused = 0;
    for (int run = 0; run < 60; ++run) {
        const int n = 3 + int(random() % 10);
        const double size = std::pow(10.0, uniform(-1, 2));
        const Point centre{six(uniform(-100, 100)), six(uniform(-100, 100))};
        std::vector<Point> corners;
        for (int k = 0; k < n; ++k) {
            const double angle = 2 * M_PI * (k + uniform(0.1, 0.9)) / n, r = size * uniform(0.5, 1);
            corners.push_back({six(centre.x + r * std::cos(angle)), six(centre.y + r * std::sin(angle))});
        }
        std::vector<Curve> curves;
        for (int k = 0; k < n; ++k)
            curves.push_back(Line(corners[std::size_t(k)], corners[std::size_t((k + 1) % n)], 1 + int(random() % 8), k + 1));
        const double h = six(uniform(0.3, 0.9) * size);
        const Point at{six(centre.x + uniform(-0.3, 0.3) * size), six(centre.y + uniform(-0.3, 0.3) * size)};
        // A square hole, or every other run a round one.
        const bool round = run % 2 == 1;
        const Ring hole = round ? Circle(at, h) : Box(at.x - h, at.y - h, at.x + h, at.y + h);
        const std::vector<Curve> sides =
            round ? std::vector<Curve>{Arc(at, h, 0, 360, 2 * (3 + int(random() % 10)), n + 1)}
                  : Outline(hole, 1 + int(random() % 6), n + 1);
        curves.insert(curves.end(), sides.begin(), sides.end());
        std::string text;
        for (const Curve &c : curves)
            text += c.record();
        SCOPED_TRACE(text);
        Folder f;
        f.write("Grid_In.$$$", text);
        EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
        if (f.has("trimoraw_error.log")) {
            ++refused;
            EXPECT_EQ(f.read("trimoraw_error.log").rfind("\nbad contour data - ", 0), 0u) << f.read("trimoraw_error.log");
            EXPECT_FALSE(f.has("Grid_Out.$$$"));
            continue;
        }
        double longest = 0;
        for (const Curve &c : curves)
            longest = std::max(longest, c.length());
        Judge(MeshFile(f.read("Grid_Out.$$$")), curves, {corners, hole}, round ? 2e-2 : 1e-5, 1e-6 / longest);
    }
    EXPECT_GT(refused, 20);
}

}  // namespace
