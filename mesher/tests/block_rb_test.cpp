// The second stage: encroached faces, node spacing and boundary refinement.

#include "mesher/errors.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace trimora;
using trimora::testing::ExpectValidCells;
using trimora::testing::ExpectValidMesh;
using trimora::testing::MeshFromText;
using trimora::testing::SurfaceOf;

constexpr unsigned Triangulated = 0x12, Refined = 0x32;

std::vector<const Vertex *> ChainNodes(const Contour &c) {
    std::vector<const Vertex *> nodes;
    for (const Segment *s = c.first_segment(); s; s = s->next())
        nodes.push_back(s->get_v(0));
    nodes.push_back(c.last_segment()->get_v(1));
    return nodes;
}

std::size_t NodeCount(const Mesh &mesh) {
    std::size_t n = mesh.end_nodes().size();
    for (const auto &c : mesh.contours())
        n += c->inner_nodes().size();
    return n;
}

TEST(block_rb, EvenBoundaryWithoutObtuseCellsStaysAsItIs) {
    auto mesh = MeshFromText("0 0 1 0 0 4 1 1\n1 0 1 1 0 4 2 1\n1 1 0 1 0 4 3 1\n0 1 0 0 0 4 4 1\n", Refined);
    const Surface &s = SurfaceOf(*mesh);
    EXPECT_EQ(NodeCount(*mesh), 16u);
    EXPECT_EQ(s.state() & (StateEncroachedFixed | StateSpacingDerived), unsigned(StateEncroachedFixed | StateSpacingDerived));
    for (const auto &c : mesh->contours())
        for (const Vertex *v : ChainNodes(*c))
            EXPECT_DOUBLE_EQ(v->spacing(), 0.25);
    ExpectValidMesh(s);
}

TEST(block_rb, EncroachedFacesAreSplit) {
    // A flat triangle: the apex lies inside the diametral circle of the base.
    auto mesh = MeshFromText("0 0 10 0 0 1 1 1\n10 0 5 1 0 1 2 1\n5 1 0 0 0 1 3 1\n", Triangulated);
    Surface &s = SurfaceOf(*mesh);
    EXPECT_TRUE(s.fix_encroached_faces());
    EXPECT_GT(mesh->contours()[0]->n_segments(), 1);
    for (const auto &c : mesh->contours())
        for (const Segment *seg = c->first_segment(); seg; seg = seg->next()) {
            auto [cell, f] = seg->find_edge();
            ASSERT_NE(cell, nullptr);
            EXPECT_FALSE(cell->is_face_encroached(f) && !cell->in_sharp_corner());
        }
    ExpectValidMesh(s);
    EXPECT_FALSE(s.fix_encroached_faces());
}

// A segment of length 10 between nodes of spacing 1 is halved until each piece is
// shorter than the spacings of its ends, which are graded by the ratio 1.25.
TEST(block_rb, LongSegmentIsGraded) {
    auto mesh = MeshFromText("0 0 10 0 0 1 1 1\n10 0 5 8.660254037844 0 10 2 1\n5 8.660254037844 0 0 0 10 3 1\n",
                             Refined);
    const Contour &base = *mesh->contours()[0];
    const std::vector<const Vertex *> nodes = ChainNodes(base);
    ASSERT_GT(nodes.size(), 8u);
    EXPECT_NEAR(nodes.front()->spacing(), 1.0, 1e-6);
    EXPECT_NEAR(nodes.back()->spacing(), 1.0, 1e-6);
    const double g = 1.25;
    double total = 0;
    for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
        const double len = distance(nodes[k]->get_coor(), nodes[k + 1]->get_coor());
        total += len;
        EXPECT_LT(len, nodes[k]->spacing() + nodes[k + 1]->spacing() - 1e-12);
        // The spacing grows at most by the ratio over its own length.
        for (const Vertex *r : {nodes[k], nodes[k + 1]}) {
            const Vertex *p = r == nodes[k] ? nodes[k + 1] : nodes[k];
            EXPECT_LE(p->spacing(), (r->spacing() + (g - 1) * len) / g * (1 + 1e-12));
        }
        EXPECT_LE(len, 1.25 + 1e-9);
        // Spacings grow toward the middle.
        if (2 * k + 2 < nodes.size()) {
            EXPECT_LT(nodes[k]->spacing(), nodes[k + 1]->spacing());
        }
    }
    EXPECT_NEAR(total, 10.0, 1e-9);
    EXPECT_GT(nodes[nodes.size() / 2]->spacing(), 1.1);
    ExpectValidMesh(SurfaceOf(*mesh));
}

TEST(block_rb, FixedContoursKeepTheirNodes) {
    // The base is fixed and far too long for its neighbours' spacing, and the
    // apex encroaches upon it.
    auto mesh = MeshFromText("0 0 10 0 0 1 1 10\n10 0 5 1 0 10 2 1\n5 1 0 0 0 10 3 1\n", Refined);
    EXPECT_EQ(mesh->contours()[0]->n_segments(), 1);
    auto [cell, f] = mesh->contours()[0]->first_segment()->find_edge();
    EXPECT_TRUE(cell->is_face_encroached(f));
    ExpectValidMesh(SurfaceOf(*mesh));
}

TEST(block_rb, SharpCornersDoNotShrinkEachOther) {
    // Two lines from the origin 10 degrees apart, closed by an arc.
    const std::string wedge = "0 0 1 0 0 10 1 1\n0 0 0 10 1 2 2 2\n0.984807753012 0.173648177667 0 0 0 10 3 1\n";
    auto mesh = MeshFromText(wedge, Triangulated);
    Surface &s = SurfaceOf(*mesh);
    s.derive_node_spacing();
    // The first inner node of the lower line, 0.1 from the apex: the node across the
    // wedge is 0.0174 away, but only its own line's neighbours count (graded down a
    // little from the arc's finer nodes).
    const Vertex *v = ChainNodes(*mesh->contours()[0])[1];
    ASSERT_NEAR(v->get_coor().x, 0.1, 1e-12);
    EXPECT_GT(v->spacing(), 0.09);
    EXPECT_LE(v->spacing(), 0.1);
    // The whole stage ends, and the cells in the corner stay unsplit.
    auto refined = MeshFromText(wedge, 0xF2);
    ExpectValidCells(SurfaceOf(*refined));
}

TEST(block_rb, SpacingIsTheSameInEveryUpdateOrder) {
    // The spacings are the fixed point of a monotone update; a plain sweep in
    // list order until nothing changes must give exactly what the stage gave.
    auto mesh = MeshFromText("0 0 0 360 1 40 1 2\n0.5 0 0 360 0.2 6 2 2\n-0.9 0 -0.3 0 0 9 3 -1\n", Triangulated);
    Surface &s = SurfaceOf(*mesh);
    s.derive_node_spacing();
    std::vector<Vertex *> nodes = s.collect_boundary_nodes();
    std::vector<double> derived;
    for (Vertex *v : nodes) {
        derived.push_back(v->spacing());
        v->set_spacing(-1);
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            changed |= s.lower_spacing(*it);
    }
    for (std::size_t k = 0; k < nodes.size(); ++k)
        EXPECT_EQ(nodes[k]->spacing(), derived[k]) << k;
}

// A node beyond a cut face (an arc bulging out of the region) next to a cell so
// thin that the straight split of the face would turn a cell over: the cell
// between the face and the node is added outside.
TEST(block_rb, OutwardNodeNextToAThinCell) {
    trimora::testing::Patch p;
    Vertex *o = p.node(-1, 0.05), *a = p.node(0, 0), *b = p.node(1, 0);
    Triangle *t = p.cell(o, a, b);
    p.connect();
    Vertex *n = p.node(0.5, -0.1);
    t->insert_at(n, {2, 0, -1, -1});
    p.surface.run_flip_queue();
    ExpectValidMesh(p.surface);
    EXPECT_NEAR(trimora::testing::MeshArea(p.surface), 0.025 + 0.05, 1e-15);
    // The two halves of the face are cut faces; the old face is an inner one.
    int cut = 0;
    for (const auto &c : p.surface.cells())
        for (int f = 0; f < 3; ++f)
            cut += c->is_fixed_face(f) && !c->neighbour(f);
    EXPECT_EQ(cut, 4);
}

TEST(block_rb, OutwardArcsMesh) {
    // A sliver: an arc that bulges out, between a line that almost continues its
    // chord and a long line back.
    const std::string text = "-1 0.05 0 0 0 4 1 1\n0.5 1.8660254037844386 -105 -75 1.9318516525781366 4 2 2\n"
                             "1 0 -1 0.05 0 8 3 1\n";
    ExpectValidCells(SurfaceOf(*MeshFromText(text, 0xF2)));
}

}  // namespace
