// The third and fourth stages: advancing front, filtering and smoothing.

#include "mesher/errors.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using namespace trimora;
using trimora::testing::ExpectValidCells;
using trimora::testing::ExpectValidMesh;
using trimora::testing::MeshFromText;
using trimora::testing::Patch;
using trimora::testing::SurfaceOf;

// The lengths of the edges between two inner nodes, each edge once.
std::vector<double> InnerEdgeLengths(const Surface &s) {
    std::set<std::pair<const Vertex *, const Vertex *>> seen;
    std::vector<double> lengths;
    for (const auto &c : s.cells())
        for (int f = 0; f < 3; ++f) {
            auto edge = c->face_nodes(f);
            if (edge.first->get_segment() || edge.second->get_segment() || !seen.insert(edge).second)
                continue;
            lengths.push_back(distance(edge.first->get_coor(), edge.second->get_coor()));
        }
    return lengths;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string UnitSquare(int intervals) {
    const std::string n = std::to_string(intervals);
    return "0 0 1 0 0 " + n + " 1 1\n1 0 1 1 0 " + n + " 2 1\n1 1 0 1 0 " + n + " 3 1\n0 1 0 0 0 " + n + " 4 1\n";
}

std::unique_ptr<Mesh> Meshed(const std::string &text, bool grow, double factor, unsigned flags = 0xF2) {
    auto mesh = std::make_unique<Mesh>(GParam(2));
    std::istringstream in(text);
    auto params = std::make_unique<GParam>(2);
    params->grow_sizes = grow;
    params->front_growth = factor;
    mesh->read("test", in, std::move(params), true, false);
    mesh->generate(flags);
    return mesh;
}

TEST(block_in, FrontFillsTheSquareAtTheBoundarySpacing) {
    auto mesh = MeshFromText(UnitSquare(10), 0xF2);
    const Surface &s = SurfaceOf(*mesh);
    ExpectValidCells(s);
    const std::vector<double> lengths = InnerEdgeLengths(s);
    ASSERT_GT(lengths.size(), 100u);
    EXPECT_NEAR(Median(lengths), 0.1, 0.015);
    for (double l : lengths) {
        EXPECT_GT(l, 0.05);
        EXPECT_LT(l, 0.17);
    }
    // Every inner node's spacing is the boundary spacing, interpolated.
    for (const auto &v : s.own_nodes())
        EXPECT_NEAR(v->spacing(), 0.1, 1e-9);
    // No two nodes closer than close_ratio times the spacing before smoothing moved them.
    auto unsmoothed = MeshFromText(UnitSquare(10), 0x72);
    const Surface &u = SurfaceOf(*unsmoothed);
    for (const auto &c : u.cells())
        for (int f = 0; f < 3; ++f) {
            auto [a, b] = c->face_nodes(f);
            if (!a->get_segment() || !b->get_segment()) {
                EXPECT_GE(distance(a->get_coor(), b->get_coor()), 0.7 * 0.1 - 1e-12);
            }
        }
    ExpectValidMesh(u);
}

TEST(block_in, GrowthMakesTheInsideCoarser) {
    const std::string square = UnitSquare(20);
    auto plain = Meshed(square, false, 1.25);
    auto grown = Meshed(square, true, 1.6);
    const Surface &p = SurfaceOf(*plain), &g = SurfaceOf(*grown);
    ExpectValidCells(g);
    EXPECT_LT(g.cells().size(), p.cells().size() * 2 / 3);
    EXPECT_GT(Median(InnerEdgeLengths(g)), 1.3 * Median(InnerEdgeLengths(p)));
    // The first inner nodes are 1.6 times the interpolated boundary spacing.
    for (const auto &v : g.own_nodes())
        EXPECT_GE(v->spacing(), 1.6 * 0.05 - 1e-9);
    // Nodes made from the first inner nodes grow once more. (Where they end up
    // after smoothing depends on how smoothing spreads so few nodes.)
    double largest = 0;
    for (const auto &v : g.own_nodes())
        largest = std::max(largest, v->spacing());
    EXPECT_GE(largest, 1.6 * 1.6 * 0.05 - 1e-9);
}

TEST(block_in, FixedContoursKeepTheirNodesAgainstTheFront) {
    // A coarse fixed side next to fine free sides: candidates that would land on
    // it are dropped, never split it.
    auto mesh = MeshFromText("0 0 1 0 0 2 1 10\n1 0 1 1 0 20 2 1\n1 1 0 1 0 20 3 1\n0 1 0 0 0 20 4 1\n", 0xF2);
    EXPECT_EQ(mesh->contours()[0]->n_segments(), 2);
    ExpectValidCells(SurfaceOf(*mesh));
}

TEST(block_in, PointEncroachingAFixedContourIsDropped) {
    auto mesh = MeshFromText("0 0 1 0 0 1 1 10\n1 0 1 1 0 1 2 1\n1 1 0 1 0 1 3 1\n0 1 0 0 0 1 4 1\n", 0x12);
    Surface &s = SurfaceOf(*mesh);
    Triangle *c = s.cells().front().get();
    // Seen from the point, the fixed base spans an obtuse angle.
    EXPECT_EQ(c->insert_point(Vec3(0.5, 0.01)), nullptr);
    EXPECT_EQ(mesh->contours()[0]->n_segments(), 1);
    EXPECT_TRUE(s.own_nodes().empty());
    // The same next to a free side splits that side instead.
    Vertex *n = c->insert_point(Vec3(0.99, 0.5));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->get_coor(), Vec3(1, 0.5));
    EXPECT_EQ(mesh->contours()[1]->n_segments(), 2);
    s.run_flip_queue();
    ExpectValidMesh(s);
}

// A fan of n cells around an inner node c, the ring's nodes on the unit circle.
struct Fan {
    Patch p;
    Vertex *centre;
    explicit Fan(int n, double cx = 0, double cy = 0) {
        centre = p.node(cx, cy);
        std::vector<Vertex *> ring;
        for (int k = 0; k < n; ++k)
            ring.push_back(p.node(std::cos(2 * M_PI * k / n), std::sin(2 * M_PI * k / n)));
        for (int k = 0; k < n; ++k)
            p.cell(centre, ring[std::size_t(k)], ring[std::size_t((k + 1) % n)]);
        p.connect();
    }
    int live() const {
        int n = 0;
        for (const auto &c : p.surface.cells())
            n += c->is_deleted() ? 0 : 1;
        return n;
    }
};

TEST(block_in, RemovesANodeWithFourCells) {
    Fan fan(4, 0.1, 0.05);
    Triangle *own = fan.centre->get_polygon();
    own->reduce_to_three(fan.centre);
    EXPECT_EQ(ring_of(fan.centre).size(), 3u);
    fan.centre->get_polygon()->merge_three(fan.centre);
    EXPECT_EQ(fan.live(), 2);
    for (const auto &c : fan.p.surface.cells()) {
        if (!c->is_deleted()) {
            EXPECT_EQ(c->get_vnum(fan.centre), -1);
            EXPECT_NO_THROW(c->check());
        }
    }
}

TEST(block_in, StuckNodeMovesToTheCentroid) {
    // A non-convex ring: each flip at the node would turn a cell over, so the
    // node moves into one of its cells first.
    Patch p;
    Vertex *v = p.node(0, 0);
    Vertex *a = p.node(1, 0), *b = p.node(0, 1), *c = p.node(-1, 0), *d = p.node(0, -0.2);
    p.cell(v, a, b);
    p.cell(v, b, c);
    p.cell(v, c, d);
    p.cell(v, d, a);
    p.connect();
    v->get_polygon()->reduce_to_three(v);
    EXPECT_EQ(ring_of(v).size(), 3u);
    v->get_polygon()->merge_three(v);
    for (const auto &cell : p.surface.cells()) {
        if (!cell->is_deleted()) {
            EXPECT_NO_THROW(cell->check());
        }
    }
}

TEST(block_in, SmoothingNeverTurnsACellOver) {
    Fan fan(6, 0.5, 0.0);
    fan.centre->set_spacing(1);
    Surface &s = fan.p.surface;
    std::vector<RingEntry> ring = ring_of(fan.centre);
    // A move that folds the fan is refused; the node stays.
    EXPECT_FALSE(s.move_node(fan.centre, Vec3(1.5, 0), ring));
    EXPECT_EQ(fan.centre->get_coor(), Vec3(0.5, 0));
    // The mean of the ring is accepted.
    EXPECT_TRUE(s.move_node(fan.centre, Vec3(0, 0), ring));
    EXPECT_EQ(fan.centre->get_coor(), Vec3(0, 0));
    for (const RingEntry &e : ring)
        EXPECT_TRUE(e.cell->is_active());
}

TEST(block_in, ImproveLeavesContourNodesAndKeepsValence) {
    auto before = MeshFromText(UnitSquare(8), 0x72);
    auto after = MeshFromText(UnitSquare(8), 0xF2);
    const Surface &s = SurfaceOf(*after);
    ExpectValidCells(s);
    for (std::size_t k = 0; k < after->contours().size(); ++k) {
        const auto &x = before->contours()[k]->inner_nodes(), &y = after->contours()[k]->inner_nodes();
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_EQ(x[i]->get_coor(), y[i]->get_coor());
    }
    for (const auto &v : s.own_nodes())
        EXPECT_GT(ring_of(v.get()).size(), 4u);
    EXPECT_LE(s.own_nodes().size(), SurfaceOf(*before).own_nodes().size());
}

double SmallestAngleDegrees(const Surface &s) {
    double smallest = 180;
    for (const auto &c : s.cells())
        for (int k = 0; k < 3; ++k) {
            const Vec3 &a = c->get_v(k)->get_coor();
            const Vec3 u = c->get_v((k + 1) % 3)->get_coor() - a, w = c->get_v((k + 2) % 3)->get_coor() - a;
            smallest = std::min(smallest, std::acos(dot(u, w) / (length(u) * length(w))) * 180 / M_PI);
        }
    return smallest;
}

TEST(block_in, SmoothingKeepsTheCellsNextToACurvedContourWide) {
    // Plain Laplacian smoothing left cells of about 30 degrees beside the circle.
    const std::string disk = "0 0 0 360 1 400 1 2\n";
    auto mesh = MeshFromText(disk, 0xF2);
    const Surface &s = SurfaceOf(*mesh);
    ExpectValidCells(s);
    EXPECT_NEAR(trimora::testing::MeshArea(s), M_PI, 1e-3);
    EXPECT_GT(SmallestAngleDegrees(s), 35.0);
    std::ostringstream first, second;
    mesh->write(first);
    MeshFromText(disk, 0xF2)->write(second);
    EXPECT_EQ(first.str(), second.str());
}

TEST(block_in, CandidatesBeyondTheBoundaryAreNeverInserted) {
    // A thin strip: the equilateral apex over a long side falls outside.
    auto mesh = MeshFromText("0 0 10 0 0 10 1 1\n10 0 10 0.5 0 1 2 1\n10 0.5 0 0.5 0 10 3 1\n0 0.5 0 0 0 1 4 1\n",
                             0xF2);
    const Surface &s = SurfaceOf(*mesh);
    ExpectValidCells(s);
    for (const auto &v : s.own_nodes()) {
        EXPECT_GT(v->get_coor().y, 0);
        EXPECT_LT(v->get_coor().y, 0.5);
    }
    EXPECT_NEAR(trimora::testing::MeshArea(s), 5.0, 1e-12);
}

}  // namespace
