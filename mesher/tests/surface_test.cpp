#include "mesher/surface.h"

#include "mesher/errors.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using namespace trimora;
using trimora::testing::ExpectValidMesh;
using trimora::testing::MeshArea;
using trimora::testing::MeshFromText;
using trimora::testing::SurfaceOf;

// Signed area of the closed chains of the given contours (shoelace over segments).
double ChainArea(const Mesh &mesh, int fromContour, int toContour) {
    double twice = 0;
    for (int k = fromContour; k <= toContour; ++k)
        for (const Segment *s = mesh.contours()[std::size_t(k)]->first_segment(); s; s = s->next()) {
            const Vec3 &a = s->get_v(0)->get_coor(), &b = s->get_v(1)->get_coor();
            twice += a.x * b.y - b.x * a.y;
        }
    return twice / 2;
}

std::string ErrorText(const std::function<void()> &run) {
    try {
        run();
    } catch (const gen_error &e) {
        std::ostringstream os;
        e.print(os);
        return os.str();
    }
    return "no error";
}

const char *const Square = "0 0 1 0 0 4 1 1\n1 0 1 1 0 4 2 1\n1 1 0 1 0 4 3 1\n0 1 0 0 0 4 4 1\n";

TEST(Surface, TriangularRegionKeepsOneCell) {
    auto mesh = MeshFromText("0 0 3 0 0 1 1 1\n3 0 0 2 0 1 2 1\n0 2 0 0 0 1 3 1\n");
    const Surface &s = SurfaceOf(*mesh);
    ASSERT_EQ(s.cells().size(), 1u);
    const Triangle *t = s.cells().front().get();
    for (int f = 0; f < 3; ++f) {
        EXPECT_TRUE(t->is_fixed_face(f));
        EXPECT_EQ(t->neighbour(f), nullptr);
    }
    EXPECT_NO_THROW(t->check());
    EXPECT_DOUBLE_EQ(MeshArea(s), 3.0);
}

TEST(Surface, EnclosingTriangleOfTheUnitSquare) {
    trimora::testing::Patch p;
    std::vector<Vertex *> nodes = {p.node(0, 0), p.node(1, 0), p.node(1, 1), p.node(0, 1)};
    std::array<Vertex *, 3> corners = p.surface.make_enclosing_cells(nodes);
    const Vec3 c(0.5, 0.5);
    const double r = std::sqrt(0.5);
    EXPECT_NEAR(distance(corners[0]->get_coor(), c), 8 * r, 1e-12);  // C
    EXPECT_NEAR(distance(corners[1]->get_coor(), c), 4 * std::sqrt(2.0) * r, 1e-12);
    EXPECT_NEAR(distance(corners[2]->get_coor(), c), 4 * std::sqrt(2.0) * r, 1e-12);
    ASSERT_EQ(p.surface.cells().size(), 1u);
    const Triangle *t = p.surface.cells().front().get();
    EXPECT_EQ(t->get_v(0), corners[0]);
    EXPECT_EQ(t->fixed_faces(), 7u);
    for (Vertex *v : corners)
        EXPECT_EQ(v->get_polygon(), t);
    for (Vertex *v : nodes)
        EXPECT_TRUE(t->find_relative_loc(v->get_coor()).is_inside());
}

TEST(Surface, AnnulusLosesItsHole) {
    auto mesh = MeshFromText("0 0 0 360 2 24 1 2\n0 0 0 360 1 12 2 2\n");
    const Surface &s = SurfaceOf(*mesh);
    ExpectValidMesh(s);
    // Outer circle clockwise (two halves), inner circle clockwise too: the region's
    // area is the difference of the two polygons.
    double outer = std::fabs(ChainArea(*mesh, 0, 1)), inner = std::fabs(ChainArea(*mesh, 2, 3));
    EXPECT_NEAR(MeshArea(s), outer - inner, 1e-12 * outer);
    // With no node inside, a region with one hole has as many cells as boundary nodes.
    EXPECT_EQ(s.cells().size(), 36u);
    for (const auto &c : s.cells()) {
        Vec3 centroid = (c->get_v(0)->get_coor() + c->get_v(1)->get_coor() + c->get_v(2)->get_coor()) / 3;
        EXPECT_GT(length(centroid), std::cos(M_PI / 12));
    }
}

TEST(Surface, TwoSidedContourKeepsBothSides) {
    auto mesh = MeshFromText(std::string(Square) + "0.25 0.5 0.75 0.5 0 2 9 -1\n");
    const Surface &s = SurfaceOf(*mesh);
    ExpectValidMesh(s);
    EXPECT_NEAR(MeshArea(s), 1.0, 1e-14);
    const Contour &inner = *mesh->contours().back();
    EXPECT_TRUE(inner.is_two_sided());
    for (const Segment *seg = inner.first_segment(); seg; seg = seg->next()) {
        auto [cell, f] = seg->find_edge();
        ASSERT_NE(cell, nullptr);
        const Triangle *other = cell->neighbour(f);
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(cell->is_fixed_face(f));
        EXPECT_TRUE(other->is_fixed_face(other->get_nbnum(cell)));
    }
}

TEST(Surface, CellsWithContoursOnEverySide) {
    // A two-sided line splits a triangle into two cells fixed on all sides; each
    // keeps its neighbour across the line and passes the check.
    auto mesh = MeshFromText("0 0 1 0 0 1 1 1\n1 0 2 0 0 1 2 1\n2 0 1 1 0 1 3 1\n1 1 0 0 0 1 4 1\n1 0 1 1 0 1 5 -1\n",
                             0xF2);
    const Surface &s = SurfaceOf(*mesh);
    ASSERT_EQ(s.cells().size(), 2u);
    for (const auto &c : s.cells()) {
        EXPECT_EQ(c->fixed_faces(), 7u);
        EXPECT_NO_THROW(c->check());
        EXPECT_NE(c->get_nbnum(s.cells().front().get() == c.get() ? s.cells().back().get() : s.cells().front().get()), -1);
    }
}

TEST(Surface, CoCircularNodesKeepTheFirstDiagonal) {
    auto mesh = MeshFromText("0 0 1 0 0 1 1 1\n1 0 1 1 0 1 2 1\n1 1 0 1 0 1 3 1\n0 1 0 0 0 1 4 1\n");
    const Surface &s = SurfaceOf(*mesh);
    ASSERT_EQ(s.cells().size(), 2u);
    ExpectValidMesh(s);
}

// A segment from (0,0) to (10,0) with nodes of other contours at (5,1) and (5,-1):
// every circle through its ends holds one of them, so it is no Delaunay edge.
TEST(Surface, RecoversMissingSegments) {
    const std::string frame = "-1 -3 11 -3 0 1 1 1\n11 -3 11 3 0 1 2 1\n11 3 -1 3 0 1 3 1\n-1 3 -1 -3 0 1 4 1\n"
                              "5 1 5 2 0 1 5 -1\n5 -1 5 -2 0 1 6 -1\n";
    struct Case {
        const char *code;
        std::size_t innerNodes;
    };
    for (const Case &c : {Case{"-1", 1}, Case{"-10", 0}}) {
        SCOPED_TRACE(c.code);
        auto mesh = MeshFromText(frame + "0 0 10 0 0 1 7 " + c.code + "\n");
        const Surface &s = SurfaceOf(*mesh);
        ExpectValidMesh(s);
        const Contour &segment = *mesh->contours().back();
        EXPECT_EQ(segment.inner_nodes().size(), c.innerNodes);
        for (const Segment *seg = segment.first_segment(); seg; seg = seg->next())
            EXPECT_NE(seg->find_edge().first, nullptr);
        EXPECT_NEAR(MeshArea(s), 72.0, 1e-12);
    }
}

TEST(Surface, FirstNodeAtTheCentreOfAllNodes) {
    // The first node collected lies at the centroid: the enclosing triangle must
    // still have a direction.
    auto mesh = MeshFromText("-0.5 0 0.5 0 0 2 9 -1\n"
                             "-1 -1 1 -1 0 1 1 1\n1 -1 1 1 0 1 2 1\n1 1 -1 1 0 1 3 1\n-1 1 -1 -1 0 1 4 1\n");
    const Surface &s = SurfaceOf(*mesh);
    ExpectValidMesh(s);
    EXPECT_NEAR(MeshArea(s), 4.0, 1e-14);
}

TEST(Surface, StagesReportInOrder) {
    struct Recorder : ProgressReporter {
        std::vector<std::string> stages;
        void stage(const std::string &text) override { stages.push_back(text); }
        void pass(int) override {}
        void step(const std::string &, double, double) override {}
    } recorder;
    auto mesh = MeshFromText(Square, 0x12, &recorder);
    const std::vector<std::string> expected = {"Triangulating...", "Inserting boundary nodes...",
                                               "Recovering boundary...", "Removing external cells..."};
    EXPECT_EQ(recorder.stages, expected);
}

TEST(Surface, ClosingExchangeEmptiesTheChangedContours) {
    // The 120 degree arc is split in discretisation, so the block learns of a
    // changed contour before it has cells; the exchange after the stages takes it.
    auto discretised = MeshFromText("0 0 0 120 1 1 1 2\n-0.5 0.866025403784 0 0 0 1 2 1\n0 0 1 0 0 1 3 1\n", 0x02);
    EXPECT_FALSE(SurfaceOf(*discretised).is_complete());
    auto mesh = MeshFromText("0 0 0 120 1 1 1 2\n-0.5 0.866025403784 0 0 0 1 2 1\n0 0 1 0 0 1 3 1\n", 0xF2);
    const Surface &s = SurfaceOf(*mesh);
    EXPECT_TRUE(s.is_complete());
    EXPECT_EQ(mesh->contours().front()->n_segments(), 4);
    ExpectValidMesh(s);
}

TEST(Surface, RefusesBadRegions) {
    struct Case {
        const char *name;
        std::string text;
        std::string log;
    };
    const Case cases[] = {
        {"crossing two-sided lines", std::string(Square) + "0.2 0.2 0.8 0.8 0 1 5 -1\n0.2 0.8 0.8 0.2 0 1 6 -1\n",
         "\nbad contour data - crossing contours\n"},
        {"crossing fixed lines", std::string(Square) + "0.2 0.2 0.8 0.8 0 1 5 -10\n0.2 0.8 0.8 0.2 0 1 6 -10\n",
         "\nbad contour data - crossing contours\n"},
        {"a one-sided line across the region", std::string(Square) + "0 0 1 1 0 1 5 1\n",
         "\nbad contour data - open contour\ncontour "},
        {"an open chain", "0 0 1 0 0 1 1 1\n1 0 1 1 0 1 2 1\n", "\nassertion failed\ninternal_cell != 0\nfile: "},
        {"a node on another contour", std::string(Square) + "0.5 0 0.5 0.5 0 1 5 -1\n",
         "\nbad contour data - crossing contours\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string log = ErrorText([&] { MeshFromText(c.text); });
        EXPECT_EQ(log.rfind(c.log, 0), 0u) << log;
    }
}

TEST(Surface, LongStraightBoundaries) {
    // 12000 nodes on straight sides: taken in chain order every node would flip the
    // fans over the sides before it; the biased randomised order keeps this quick.
    const std::string n = "3000";
    const std::string text = "0 0 1 0 0 " + n + " 1 1\n1 0 1 1 0 " + n + " 2 1\n1 1 0 1 0 " + n + " 3 1\n0 1 0 0 0 " + n +
                             " 4 1\n";
    auto mesh = MeshFromText(text);
    const Surface &s = SurfaceOf(*mesh);
    ExpectValidMesh(s);
    EXPECT_NEAR(MeshArea(s), 1.0, 1e-12);
    EXPECT_EQ(s.cells().size(), 11998u);
    std::ostringstream first, second;
    mesh->write(first);
    MeshFromText(text)->write(second);
    EXPECT_EQ(first.str(), second.str());
}

TEST(Surface, SameInputSameMesh) {
    std::string first;
    for (int run = 0; run < 5; ++run) {
        auto mesh = MeshFromText("0 0 0 360 2 24 1 2\n0.3 0.1 0 360 0.7 9 2 2\n-1.2 0 -1.5 0 0 3 3 -1\n", 0xF2);
        std::ostringstream os;
        mesh->write(os);
        if (run == 0)
            first = os.str();
        else
            EXPECT_EQ(os.str(), first);
    }
}

}  // namespace
