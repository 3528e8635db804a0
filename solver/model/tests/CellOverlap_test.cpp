/*
 * Checks the areas that grid cells share with discs, rings and sectors, first against closed
 * formulas and then against a separate polygon calculation. OneCell builds a block holding a
 * single cell, which goes to the overlap functions together with a centre, radii and angles. For
 * the reference value, Sector draws the disc as a many-sided polygon, Clip cuts it by the cell and
 * PolygonArea measures what is left. The last test also collects the shares in a TCellOverlap and
 * lets CheckAreas compare them with the cell areas. Warnings are part of the expected results, so
 * a MessageCapture has to exist before the call whose text is compared.
 */
#include "solver/model/CellOverlap.h"

#include "solver/model/tests/SolverTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

using namespace solver_testing;

namespace {

constexpr double Pi = std::numbers::pi;

struct XY {
    double x, y;
};

// A block of one cell with the given corners.
TGridBlock OneCell(const std::vector<XY> &corners) {
    TGridBlock block;
    const int n = static_cast<int>(corners.size());
    block.SetNodeCount(n);
    block.SetCellCount(1);
    // Nodes are numbered from 1 in the block and the corners from 0 in the vector, hence the k -
    // 1.
    for (int k = 1; k <= n; ++k) {
        block.NodeAt(k).x = corners[static_cast<std::size_t>(k - 1)].x;
        block.NodeAt(k).y = corners[static_cast<std::size_t>(k - 1)].y;
    }
    TCell &cell = block.CellAt(1);
    cell.SetNodeCount(n);
    // The cell lists its nodes in the order of the corners, so the caller's turning sense becomes
    // that of the cell. Positions in this list also count from 1.
    for (int k = 1; k <= n; ++k)
        cell.nodes[static_cast<std::size_t>(k)] = k;
    block.ComputeCellGeometry();
    // The reach becomes the distance from the cell's centre to its farthest corner. It is measured
    // from cell.centre, so this loop has to follow ComputeCellGeometry.
    for (int k = 1; k <= n; ++k)
        cell.reach = std::max(cell.reach, std::hypot(block.NodeAt(k).x - cell.centre.x, block.NodeAt(k).y - cell.centre.y));
    return block;
}

// With x0 < x1 and y0 < y1 the corners run counter-clockwise.
TGridBlock Square(double x0, double y0, double x1, double y1) { return OneCell({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }

TPoint Origin() { return TPoint(); }

TEST(CellOverlap, AnalyticAreas) {
    const TPoint o = Origin();
    // The overlap functions take their arguments in different orders, so each case wraps its call
    // in a lambda. The lambdas capture nothing, which is what lets them convert to the plain
    // function pointer area_of.
    struct Case {
        const char *name;
        TGridBlock block;
        double area;
        double (*area_of)(const TGridBlock &, const TPoint &);
    };
    // The segment beyond a chord at distance d from the centre of a unit circle has the area
    // acos(d) - d * sqrt(1 - d * d). For d = 0.5 this is Pi / 3 - 0.5 * sqrt(0.75), about 0.614.
    const double segment = Pi / 3 - 0.5 * std::sqrt(0.75);  // R = 1 cut at distance 0.5
    // A ring from 1 to 2 has the area Pi * (4 - 1), and a sector 0.5 * R * R * dphi. The sector
    // starting at 5.9 with width 0.8 ends at 6.7, past 2 Pi (about 6.283), so the angle has to
    // wrap. The sector from Pi / 4 to 3 Pi / 4 is halved by the cell's edge x = 0, which leaves Pi
    // / 8.
    const Case cases[] = {
        {"unit square inside a large disc", Square(-0.5, -0.5, 0.5, 0.5), 1,
         [](const TGridBlock &b, const TPoint &c) { return CellDiscOverlap(b, b.CellAt(1), c, 10); }},
        {"small disc inside the square", Square(-0.5, -0.5, 0.5, 0.5), Pi * 0.01,
         [](const TGridBlock &b, const TPoint &c) { return CellDiscOverlap(b, b.CellAt(1), c, 0.1); }},
        {"one edge cuts a circular segment", Square(-2, 0.5, 2, 3), segment,
         [](const TGridBlock &b, const TPoint &c) { return CellDiscOverlap(b, b.CellAt(1), c, 1); }},
        {"the larger piece when the cell holds the centre", Square(-2, -3, 2, 0.5), Pi - segment,
         [](const TGridBlock &b, const TPoint &c) { return CellDiscOverlap(b, b.CellAt(1), c, 1); }},
        {"a corner inside the disc", Square(0, 0, 3, 3), Pi / 4,
         [](const TGridBlock &b, const TPoint &c) { return CellDiscOverlap(b, b.CellAt(1), c, 1); }},
        {"a cell inside the disc without its centre", Square(1, 1, 2, 2), 1,
         [](const TGridBlock &b, const TPoint &c) { return CellDiscOverlap(b, b.CellAt(1), c, 10); }},
        {"ring in a 10 x 10 cell", Square(-5, -5, 5, 5), 3 * Pi,
         [](const TGridBlock &b, const TPoint &c) { return CellRingOverlap(b.CellAt(1), c, 1, 2, b); }},
        {"ring radii in either order", Square(-5, -5, 5, 5), 3 * Pi,
         [](const TGridBlock &b, const TPoint &c) { return CellRingOverlap(b.CellAt(1), c, 2, 1, b); }},
        {"sector inside a cell", Square(-5, -5, 5, 5), 0.5 * 1.2,
         [](const TGridBlock &b, const TPoint &c) { return CellDiscSectorOverlap(b, b.CellAt(1), c, 1, 0.3, 1.2); }},
        {"sector across the zero angle", Square(-5, -5, 5, 5), 0.5 * 4 * 0.8,
         [](const TGridBlock &b, const TPoint &c) { return CellDiscSectorOverlap(b, b.CellAt(1), c, 2, 5.9, 0.8); }},
        {"ring sector inside a cell", Square(-5, -5, 5, 5), 3 * Pi / 4,
         [](const TGridBlock &b, const TPoint &c) { return CellRingSectorOverlap(b.CellAt(1), c, 1, 2, 1, Pi / 2, b); }},
        {"quarter of a sector cut by a cell", Square(0, 0, 3, 3), Pi / 4,
         [](const TGridBlock &b, const TPoint &c) { return CellDiscSectorOverlap(b, b.CellAt(1), c, 1, 0, Pi / 2); }},
        {"sector half in the cell", Square(0, -3, 3, 3), Pi / 8,
         [](const TGridBlock &b, const TPoint &c) { return CellDiscSectorOverlap(b, b.CellAt(1), c, 1, Pi / 4, Pi / 2); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.area_of(c.block, o), c.area, 1e-12);
    }

    // No overlap at all.
    const TGridBlock far = Square(5, 5, 6, 6);
    // A miss is reported as exactly -1, not as 0. Code that sums or compares shares therefore has
    // to raise negative results to 0 first, as the later tests do with std::max.
    EXPECT_EQ(CellDiscOverlap(far, far.CellAt(1), o, 1), -1);
    EXPECT_EQ(CellRingOverlap(far.CellAt(1), o, 1, 2, far), -1);
    EXPECT_EQ(CellDiscSectorOverlap(far, far.CellAt(1), o, 1, 0, 1), -1);
}

TEST(CellOverlap, HalfDiscSectorPostsItsMessage) {
    const TGridBlock block = Square(-5, -5, 5, 5);
    MessageCapture messages;
    // A sector of 180 degrees is warned about but still computed: both halves return Pi / 2. Each
    // call posts its own warning, so two equal lines are expected.
    EXPECT_NEAR(CellDiscSectorOverlap(block, block.CellAt(1), Origin(), 1, 0, Pi), Pi / 2, 1e-12);
    EXPECT_NEAR(CellDiscSectorOverlap(block, block.CellAt(1), Origin(), 1, Pi, Pi), Pi / 2, 1e-12);
    EXPECT_EQ(messages.Take(),
              std::vector<std::string>(2, "Warning: Sector angle of 180 degrees or more."));
}

// A concave cell, whose centre of nodes lies outside one of its corners'
// triangles, is named in words with its block.
TEST(CellOverlap, ANegativePartialAreaNamesTheCellAndItsBlock) {
    // The mean of the four nodes is (1.25, 1.25), beyond the inward corner (1, 1). The triangles
    // it forms with the two edges meeting at that corner both have the signed area -0.5, yet a
    // single warning is expected for the cell.
    TGridBlock block = OneCell({{0, 0}, {4, 0}, {1, 1}, {0, 4}});
    block.name = u"Lens";
    block.blockId = 2;
    MessageCapture messages;
    block.ComputeCellCentroids();
    EXPECT_EQ(messages.Take(),
              std::vector<std::string>{"Warning: Negative partial area at cell No. 1 of block \"Lens\" (ID=2)."});
}

TEST(CellOverlap, GeometricRoutines) {
    auto p = [](double x, double y) {
        TPoint t;
        t.x = x;
        t.y = y;
        return t;
    };
    TPoint crossing;
    // The two diagonals of a 2 x 2 square meet at (1, 1).
    ASSERT_TRUE(SegmentsIntersect(p(0, 0), p(2, 2), p(0, 2), p(2, 0), crossing));
    EXPECT_DOUBLE_EQ(crossing.x, 1);
    EXPECT_FALSE(SegmentsIntersect(p(0, 0), p(1, 1), p(0, 1), p(1, 2), crossing));  // parallel
    // The lines would meet at x = 2, but the first segment ends at x = 1. In the next check they
    // meet exactly at that end, which counts as a crossing.
    EXPECT_FALSE(SegmentsIntersect(p(0, 0), p(1, 0), p(2, -1), p(2, 1), crossing));  // beyond the end
    EXPECT_TRUE(SegmentsIntersect(p(0, 0), p(1, 0), p(1, -1), p(1, 1), crossing));   // at the end

    std::vector<TPoint> points;
    int count = 0;
    // Two numbers come back: the result counts the meetings with the circle itself, while count is
    // the number of points delivered, which includes segment ends lying inside the disc. A segment
    // wholly inside thus gives 0 and 2, and one starting inside gives 1 and 2 with its start as
    // the first point.
    EXPECT_EQ(SegmentCircleIntersect(Origin(), 1, p(-2, 0), p(2, 0), points, count), 2);
    EXPECT_EQ(count, 2);
    EXPECT_DOUBLE_EQ(points[0].x, -1);
    EXPECT_DOUBLE_EQ(points[1].x, 1);
    points.clear();
    EXPECT_EQ(SegmentCircleIntersect(Origin(), 1, p(0, 0), p(2, 0), points, count), 1);  // start inside
    EXPECT_EQ(count, 2);
    EXPECT_EQ(points[0].x, 0);
    points.clear();
    EXPECT_EQ(SegmentCircleIntersect(Origin(), 1, p(-0.5, 0), p(0.5, 0), points, count), 0);  // all inside
    EXPECT_EQ(count, 2);
    points.clear();
    EXPECT_EQ(SegmentCircleIntersect(Origin(), 1, p(-2, 1), p(2, 1), points, count), 1);  // tangent
    EXPECT_EQ(count, 1);
    EXPECT_EQ(points[0].x, 0);
    points.clear();
    MessageCapture messages;
    // Two equal points define no direction, so the answer is 0 together with a warning.
    EXPECT_EQ(SegmentCircleIntersect(Origin(), 1, p(3, 3), p(3, 3), points, count), 0);
    EXPECT_EQ(messages.Take(), std::vector<std::string>{"Warning: Points are equal."});

    std::vector<TPoint> list;
    // A point is refused when it lies within the tolerance of one already listed: 1e-7 away is too
    // close for 1e-6, while 2e-6 away is kept.
    EXPECT_TRUE(AddDistinctPoint(p(1, 1), list, 1e-6));
    EXPECT_FALSE(AddDistinctPoint(p(1 + 1e-7, 1), list, 1e-6));
    EXPECT_TRUE(AddDistinctPoint(p(1, 1 + 2e-6), list, 1e-6));

    // Signed area: the sign gives the turning sense, for every placement.
    EXPECT_DOUBLE_EQ(TriangleSignedArea(p(0, 0), p(1, 0), p(0, 1)), 0.5);
    EXPECT_DOUBLE_EQ(TriangleSignedArea(p(0, 0), p(0, 1), p(1, 1)), -0.5);
    // The triangle of the line above moved by (5, 5); the area and its sign must not change.
    EXPECT_DOUBLE_EQ(TriangleSignedArea(p(5, 5), p(5, 6), p(6, 6)), -0.5);

    const std::vector<TPoint> square = {p(0, 0), p(1, 0), p(1, 1), p(0, 1)};
    std::vector<bool> active = {false, true, true, true};
    // The result is an index from 0 into the list, and points whose flag is false are passed over.
    // The line from the given point to the result leaves the other active points on one side: from
    // (0, 0) through point 1, then from (1, 0) through point 2 once point 1 is switched off.
    EXPECT_EQ(FindSupportPoint(square, active, p(0, 0), 1e-9), 1);
    active[1] = false;
    EXPECT_EQ(FindSupportPoint(square, active, p(1, 0), 1e-9), 2);
    // Collinear support points: the nearest comes first.
    const std::vector<TPoint> line = {p(0, 0), p(2, 0), p(1, 0), p(1, -1)};
    // Points 1 and 2 lie in the same direction at distances 2 and 1, so the nearer one wins
    // although it comes later in the list.
    EXPECT_EQ(FindSupportPoint(line, {false, true, true, true}, p(0, 0), 1e-9), 2);
}

TEST(CellOverlap, SharesAndTheirCheck) {
    TCellOverlap map;
    map.Resize(2);
    ASSERT_EQ(map.NCells(), 2);
    TCellOverlapEntry &entry = map.Entry(1);
    // A share of zero area is refused and leaves nothing behind, as the count of 7 after the seven
    // additions below confirms.
    EXPECT_FALSE(TCellOverlap::Add(1, 1, 0, entry));
    for (int ring = 1; ring <= 7; ++ring)
        EXPECT_TRUE(TCellOverlap::Add(ring, 1, 0.1 * ring, entry));
    EXPECT_EQ(entry.count, 7);
    EXPECT_EQ(entry.capacity, 10);
    MessageCapture messages;
    // Ring and sector together identify a share. Repeating ring 3 of sector 1 is refused with a
    // warning and keeps the stored area, while ring 3 of sector 2 is a new share and adds
    // silently.
    EXPECT_FALSE(TCellOverlap::Add(3, 1, 5, entry));
    EXPECT_EQ(entry.areas[2], 0.1 * 3);
    EXPECT_TRUE(TCellOverlap::Add(3, 2, 5, entry));
    EXPECT_EQ(messages.Take(), std::vector<std::string>{"Warnung: cell already included."});

    // 200 cells: three mismatches are tolerated, a fourth is not.
    for (int mismatched : {3, 4}) {
        SCOPED_TRACE(mismatched);
        TCellOverlap cells;
        cells.Resize(200);
        for (int i = 1; i <= 200; ++i) {
            cells.Entry(i).cellArea = 1;
            // A share of 0.5 in a cell of area 1 is a mismatch; 1.00001 is off by only 1e-5 and
            // passes without a message.
            TCellOverlap::Add(1, 1, i <= mismatched ? 0.5 : 1.00001, cells.Entry(i));
        }
        EXPECT_EQ(cells.CheckAreas(200), mismatched == 3);
        // Take also empties the capture, so the second pass counts only its own four messages.
        const std::vector<std::string> lines = messages.Take();
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(mismatched));
        EXPECT_EQ(lines.front(), "Warning: Area mismatch in cell 1.");
        EXPECT_DOUBLE_EQ(cells.Entry(1).areas[0], 1);  // scaled to the cell's area
    }
    TCellOverlap whole;
    whole.Resize(1);
    whole.Entry(1).cellArea = 2;
    TCellOverlap::Add(1, 1, 2.000001, whole.Entry(1));
    EXPECT_TRUE(whole.CheckAreas(2));
    EXPECT_EQ(whole.Entry(1).areas[0], 2.000001);  // within 1e-4: left as it is
    // The argument is the area expected for the whole map. The cell still agrees with its own area
    // of 2, but a total of 2.1 makes the check fail.
    EXPECT_FALSE(whole.CheckAreas(2.1));
}

// ---- random polygons against a fine polygonal approximation -----------------------

using Polygon = std::vector<XY>;

// Shoelace formula: the modulo joins the last corner to the first, and fabs makes the turning
// sense irrelevant. An empty polygon, which Clip returns when nothing overlaps, gives 0.
double PolygonArea(const Polygon &p) {
    double twice = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const XY &a = p[i], &b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

// Sutherland-Hodgman: the subject clipped by a convex counter-clockwise polygon
// (the many-sided disc is clipped by the cell, for speed).
Polygon Clip(Polygon subject, const Polygon &convex) {
    // Each pass cuts the subject by the line through one edge of the convex polygon and hands the
    // result to the next pass. The loop ends early once nothing is left.
    for (std::size_t i = 0; i < convex.size() && !subject.empty(); ++i) {
        const XY a = convex[i], b = convex[(i + 1) % convex.size()];
        // Inside means to the left of the edge or on it, which is why the convex polygon has to
        // run counter-clockwise.
        auto inside = [&](const XY &p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) >= 0; };
        auto cut = [&](const XY &p, const XY &q) {
            const double dp = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            const double dq = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
            // cut is called only for a pair with one point inside and one outside, so dp and dq
            // cannot be equal and the division is defined. With dp = 1 and dq = -3 the crossing
            // lies at t = 0.25 from p to q.
            const double t = dp / (dp - dq);
            return XY{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
        };
        Polygon out;
        for (std::size_t k = 0; k < subject.size(); ++k) {
            const XY &p = subject[k], &q = subject[(k + 1) % subject.size()];
            // On entering, the crossing is stored before q, which keeps the corners in order along
            // the outline. On leaving, only the crossing is stored.
            if (inside(q)) {
                if (!inside(p))
                    out.push_back(cut(p, q));
                out.push_back(q);
            } else if (inside(p)) {
                out.push_back(cut(p, q));
            }
        }
        subject = out;
    }
    return subject;
}

// A disc or sector as a polygon of many sides (the sector from its centre).
Polygon Sector(double radius, double phi0, double dphi, int n) {
    Polygon p;
    // A full disc needs no centre corner, and its last point is left out because it would repeat
    // the first. A sector gets the centre plus n + 1 points on the arc, both ends included. A
    // radius of 0 puts all points at the centre and gives the area 0.
    const bool whole = dphi >= 2 * Pi;
    if (!whole)
        p.push_back({0, 0});
    for (int i = 0; i <= n - (whole ? 1 : 0); ++i) {
        const double a = phi0 + dphi * i / n;
        p.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return p;
}

// A random convex polygon: the convex hull of random points in a box.
Polygon RandomConvex(std::mt19937 &random) {
    std::uniform_real_distribution<double> centre(-1.5, 1.5), size(0.05, 1.5);
    std::uniform_int_distribution<int> count(3, 9);
    // The declarators are evaluated from left to right, as are the braces in the loop below, so
    // the order of the draws is fixed. The standard leaves the distributions' algorithm open,
    // however, so another library may produce other polygons from the same seed.
    const double cx = centre(random), cy = centre(random), s = size(random);
    std::uniform_real_distribution<double> offset(-s, s);
    std::vector<XY> points(static_cast<std::size_t>(count(random)));
    for (XY &p : points)
        p = {cx + offset(random), cy + offset(random)};
    // Andrew's monotone chain.
    std::sort(points.begin(), points.end(), [](const XY &a, const XY &b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](const XY &o, const XY &a, const XY &b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    Polygon hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Dropping the middle point when the turn is zero or to the right leaves only strict left
        // turns, so the hull runs counter-clockwise as Clip requires.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The way back starts at the last point but one, since i-- lowers i before the body runs. The
    // limit t keeps the end of the lower chain from being removed.
    for (std::size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The way back ends at the starting point, which is then stored twice; the last copy is
    // dropped.
    hull.resize(k - 1);
    return hull;
}

TEST(CellOverlap, RandomConvexCellsAgainstFinePolygons) {
    std::mt19937 random(20240607);
    const int fine = 20000;  // the inscribed polygon misses about 2 pi^3 R^2 / (3 fine^2)
    // The largest radius below is 0.4 + 0.02 * 39 = 1.18, for which the formula above gives about
    // 7e-8, well inside this tolerance.
    const double tolerance = 2e-7;
    int checked = 0;
    for (int trial = 0; trial < 150; ++trial) {
        const Polygon cell = RandomConvex(random);
        // Hulls that collapse to a line or a sliver are skipped. The count checked at the end
        // makes sure that enough real cells remain.
        if (cell.size() < 3 || PolygonArea(cell) < 1e-3)
            continue;
        const TGridBlock block = OneCell(cell);
        const TCell &c = block.CellAt(1);
        SCOPED_TRACE(trial);

        const double radius = 0.4 + 0.02 * (trial % 40);
        const double disc = PolygonArea(Clip(Sector(radius, 0, 2 * Pi, fine), cell));
        const double exact = CellDiscOverlap(block, c, Origin(), radius);
        EXPECT_NEAR(std::max(exact, 0.0), disc, tolerance);

        const double inner = PolygonArea(Clip(Sector(0.5 * radius, 0, 2 * Pi, fine), cell));
        const double ring = CellRingOverlap(c, Origin(), 0.5 * radius, radius, block);
        // The reference ring is the difference of two polygon areas, so twice the tolerance is
        // allowed. A negative result claims no overlap, and then the reference has to vanish as
        // well.
        if (ring >= 0)
            EXPECT_NEAR(ring, disc - inner, 2 * tolerance);
        else
            EXPECT_NEAR(disc - inner, 0, tolerance);

        // Between 2 and 8 sectors. With 2 the width is 180 degrees, which posts a warning; the
        // capture below takes it up.
        const int sectors = 2 + trial % 7;
        const double dphi = 2 * Pi / sectors;
        const double phi0 = dphi * (trial % sectors);
        const double sector = PolygonArea(Clip(Sector(radius, phi0, dphi, fine), cell));
        MessageCapture messages;
        const double exactSector = CellDiscSectorOverlap(block, c, Origin(), radius, phi0, dphi);
        EXPECT_NEAR(std::max(exactSector, 0.0), sector, tolerance) << "sector " << phi0 << " + " << dphi;

        ++checked;
    }
    EXPECT_GT(checked, 100);
}

// Dice meshed with a node at the die's centre and their outline on the circle of
// the heterostructure, placed as the start-up places them (micrometres read
// with the factor 0.001 and centred on their bounding box): every ring-sector
// share equals the area of the cell inside it, and the shares of each cell add
// up to the cell's area. The four-triangle die is the example lamp's square
// die (corners 0 and 565.685425, centre node 282.842712): its centre node lies
// 5e-10 mm off the axis, and the overlap of its cells with the sectors of 5, 8
// and 16 did not add up ("Grid compare failed.").
TEST(CellOverlap, DiceWithACentreNode) {
    struct Die {
        const char *name;
        std::vector<XY> nodes;  // micrometres
        std::vector<std::vector<int>> cells;
    };
    // A 3 x 3 grid whose outer nodes are moved out to the radius 400. Since j is the outer loop,
    // the fifth node is the centre, and the cell lists below rely on that numbering.
    std::vector<XY> octagon;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const double length = std::hypot(i, j);
            octagon.push_back(length > 0 ? XY{400 * i / length, 400 * j / length} : XY{0, 0});
        }
    const Die dice[] = {
        {"four triangles",
         {{0, 0}, {565.685425, 0}, {565.685425, 565.685425}, {0, 565.685425}, {282.842712, 282.842712}},
         {{1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}}},
        {"2 x 2 quadrilaterals", octagon, {{1, 2, 5, 4}, {2, 3, 6, 5}, {4, 5, 8, 7}, {5, 6, 9, 8}}},
    };
    // The outermost radius matches the dice: half the diagonal of the square, 565.685425 /
    // sqrt(2), is 400 micrometres or 0.4 mm. The rings therefore cover the cells out to their
    // corners, and the shares can add up to the full area.
    const double radii[] = {0, 0.1, 0.2, 0.3, 0.4};  // the example lamp's heterostructure
    // Fewer sides suffice here: at R = 0.4 the polygon misses about 2e-7, against the tolerance of
    // 1e-6 used below.
    const int fine = 4000;
    for (const Die &die : dice) {
        SCOPED_TRACE(die.name);
        double xMin = 1e300, xMax = -1e300, yMin = 1e300, yMax = -1e300;
        for (const XY &p : die.nodes) {
            xMin = std::min(xMin, 0.001 * p.x), xMax = std::max(xMax, 0.001 * p.x);
            yMin = std::min(yMin, 0.001 * p.y), yMax = std::max(yMax, 0.001 * p.y);
        }
        for (int sectors : {1, 3, 4, 5, 8, 16}) {
            SCOPED_TRACE(sectors);
            const double dphi = 2 * Pi / sectors;
            TCellOverlap map;
            map.Resize(static_cast<int>(die.cells.size()));
            double total = 0;
            for (std::size_t c = 0; c < die.cells.size(); ++c) {
                Polygon corners;
                for (int node : die.cells[c]) {
                    const XY &p = die.nodes[static_cast<std::size_t>(node - 1)];
                    // The middle of the box is 0.2828427125 and the centre node reads 0.282842712,
                    // so the node ends up at -5e-10 in x and y instead of on the axis.
                    corners.push_back({0.001 * p.x - (xMin + xMax) / 2, 0.001 * p.y - (yMin + yMax) / 2});
                }
                const TGridBlock block = OneCell(corners);
                const TCell &cell = block.CellAt(1);
                TCellOverlapEntry &entry = map.Entry(static_cast<int>(c) + 1);
                entry.cellArea = cell.area;
                total += cell.area;
                double sum = 0;
                for (int s = 1; s <= sectors; ++s) {
                    for (int k = 1; k <= 4; ++k) {
                        const double r1 = radii[k - 1], r2 = radii[k];
                        // A single sector would span the full circle, so the ring function without
                        // angles is used for it.
                        const double share = sectors == 1
                                                 ? CellRingOverlap(cell, Origin(), r1, r2, block)
                                                 : CellRingSectorOverlap(cell, Origin(), r1, r2, (s - 1) * dphi,
                                                                         dphi, block);
                        const double expected = PolygonArea(Clip(Sector(r2, (s - 1) * dphi, dphi, fine), corners)) -
                                                PolygonArea(Clip(Sector(r1, (s - 1) * dphi, dphi, fine), corners));
                        EXPECT_NEAR(std::max(share, 0.0), expected, 1e-6) << "cell " << c + 1 << " sector " << s
                                                                          << " ring " << k;
                        // The share is passed on as returned, even when it is -1 for a miss, while
                        // sum counts it as 0. A miss must therefore leave the entry unchanged, or
                        // CheckAreas below would report a mismatch.
                        TCellOverlap::Add(k, s, share, entry);
                        sum += std::max(share, 0.0);
                    }
                }
                // Far stricter than the comparison with the polygons: neighbouring rings and
                // sectors must divide the cell without gaps or double counting, down to rounding.
                EXPECT_NEAR(sum, cell.area, 1e-12 * cell.area) << "cell " << c + 1;
            }
            MessageCapture messages;
            EXPECT_TRUE(map.CheckAreas(total));
            EXPECT_EQ(messages.Take(), std::vector<std::string>{});
        }
    }
}

}  // namespace
