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
        {"an open chain", "0 0 1 0 0 1 1 1\n1 0 1 1 0 1 2 1\n", "\nbad contour data - open contour\ncontour 1"},
        {"a node on another contour", std::string(Square) + "0.5 0 0.5 0.5 0 1 5 -1\n",
         "\nbad contour data - crossing contours\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string log = ErrorText([&] { MeshFromText(c.text); });
        EXPECT_EQ(log.rfind(c.log, 0), 0u) << log;
    }
}

// Issue 8: random regions whose curves keep clear of each other, but a fixed arc
// keeps its few chords and a chord runs across another contour. Recovery by flips
// alternated with the halving of the crossing segment until a node landed on the
// chord, where the trace of the chord stopped with "impossible point reached".
TEST(Surface, Issue8FixedArcChordAcrossAnotherContour) {
    const std::string issueRegion =
        "0.0361867109581 0.603655760738 23.8550214426 104.908911035 0.729270239252 5 1 2\n"
        "3.81982040384 -2.72290311753 134.570308566 161.970823011 5.65881057373 1 2 20\n"
        "-1.71152215019 1.51643483357 -86.5409146696 -14.3523683379 2.49246985462 %d 3 20\n"
        "0 0 0 360 0.204235 9 4 2\n";
    auto withIntervals = [&](int n) {
        std::string text = issueRegion;
        text.replace(text.find("%d"), 2, std::to_string(n));
        return text;
    };
    struct Case {
        const char *name;
        std::string text;
        std::string log;
    };
    const Case cases[] = {
        // The chords of contour 3 cross the circle from 4 up to 12 intervals.
        {"the reported region", withIntervals(4), "\nbad contour data - crossing contours\ncontour 3"},
        {"12 intervals", withIntervals(12), "\nbad contour data - crossing contours\ncontour 3"},
        {"a chord across a line near its corner",
         "0.493321120009 0.181160443987 0.657409959719 0.498460088476 0 3 1 10\n"
         "-0.0140267636021 0.414902991973 7.09371716962 96.257066272 0.676615889408 1 2 2\n"
         "-0.0496525361634 0.88827317332 100.832169127 204.008404432 0.202829073225 3 3 2\n"
         "1.60287676097 0.256395986303 163.357726043 231.361432605 1.91815954658 1 4 20\n"
         "0.405167354396 -1.24187909643 0.0984044614425 -0.80848966509 0 3 5 10\n"
         "0.0984044614425 -0.80848966509 0.493321120009 0.181160443987 0 3 6 1\n"
         "0 0 0 360 0.135882 9 7 20\n",
         "\nbad contour data - crossing contours\ncontour 4"},
        {"chords across an arc and a line",
         "-1.15654452252 0.246626789497 23.2981502329 40.6864905348 1.91008733669 2 1 2\n"
         "-1.02172844145 0.281156375955 42.6659817573 -44.3195289369 1.78641342865 1 2 20\n"
         "0.97764641648 -0.810720685718 -167.779400497 -246.46018181 0.738000273287 6 3 20\n"
         "0.682899224354 -0.134134773874 0.597792670814 1.00209660748 0 11 4 1\n",
         "\nbad contour data - crossing contours\ncontour 2"},
        // A node lands 1.2e-12 beside the chord: farther than the point tolerance,
        // but the cell it would make with the chord is too flat to flip to.
        {"a node nearly on a chord",
         "-0.22909968239 0.706254780349 -46.5931323441 -15.3633418496 0.813589332512 2 1 2\n"
         "0.555416125748 0.490703049295 -0.327032801472 1.41905114451 0 3 2 10\n"
         "4.19963503072 -2.11603610938 142.012053004 160.030151811 5.743480091 2 3 2\n"
         "-1.19850383592 -0.15449071554 -0.578261380106 -0.177993658371 0 1 4 10\n"
         "0.312658463467 2.71049040028 -107.141779604 -72.0000299104 3.02276005081 2 5 20\n"
         "1.24674118833 -0.16432573086 0.51282841354 -0.0806979680153 0 3 6 1\n"
         "1.00189451884 0.559104882894 -127.394341726 -146.548363919 0.805315679338 2 7 2\n"
         "0 0 0 360 0.272912 5 8 2\n",
         "\nbad contour data - crossing contours\ncontour 5"},
        // Line 4 crosses a chord of arc 2, which crosses a chord of arc 1: the
        // recovery of arc 2 finds the fixed chord of arc 1 in its way.
        {"nodes crowded beside a chord",
         "-0.873061700653 2.09760178705 -83.9580788668 -62.2885898769 1.36197337823 1 1 20\n"
         "-0.303546937625 0.145647588232 85.1109651894 185.745780283 0.748922615276 2 2 20\n"
         "-0.454146905274 -0.642418818889 129.820733759 299.502538585 0.928437572227 2 3 20\n"
         "0.00307343185805 -1.45046949108 -0.729705709669 0.743193967058 0 2 4 1\n",
         "\nbad contour data - crossing contours\ncontour 2"},
        {"nodes crowded beside a fixed line",
         "-1.29305851938 -0.00387391143213 -0.720097931294 -0.0439866133804 0 1 1 1\n"
         "-0.720097931294 -0.0439866133804 -0.805996204138 -0.60033314732 0 3 2 10\n"
         "-3.04457678881 -2.32849917861 37.6678490264 22.5575876864 2.82803834234 1 3 2\n"
         "-0.432899123873 -1.24363022789 -0.19774567494 -0.821759265993 0 1 4 1\n"
         "-1.03742888857 -0.803899145409 -1.21850149661 107.720082615 0.839873135153 2 5 20\n",
         "\nbad contour data - crossing contours\ncontour 5"},
        // The same state at once: a node exactly on a fixed segment.
        {"a node on a fixed two-sided line",
         std::string(Square) + "0.2 0.5 0.8 0.5 0 1 5 -10\n0.5 0.3 0.5 0.7 0 2 6 -1\n",
         "\nbad contour data - crossing contours\ncontour 5"},
        {"a fixed diagonal through a node",
         "0 0 1 0 0 1 1 10\n1 0 1 1 0 1 2 10\n1 1 0 1 0 1 3 10\n0 1 0 0 0 1 4 10\n0 0 1 1 0 1 5 -10\n"
         "0.3 0.7 0.7 0.3 0 2 6 -1\n",
         "\nbad contour data - crossing contours\ncontour 5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorText([&] { MeshFromText(c.text, 0xF2); }), c.log);
    }

    // From 18 intervals on the chords clear the circle and the region meshes.
    for (int n : {18, 24}) {
        SCOPED_TRACE(n);
        std::unique_ptr<Mesh> mesh;
        ASSERT_NO_THROW(mesh = MeshFromText(withIntervals(n), 0xF2));
        const Surface &s = SurfaceOf(*mesh);
        trimora::testing::ExpectValidCells(s);
        EXPECT_EQ(mesh->contours()[2]->n_segments(), n);
        for (const auto &c : mesh->contours())
            for (const Segment *seg = c->first_segment(); seg; seg = seg->next())
                EXPECT_NE(seg->find_edge().first, nullptr);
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
