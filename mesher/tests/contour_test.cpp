/*
 * Contour records given as text are read, discretised and split, and the outcome is compared with
 * values worked out by hand. The reading tests stop at the ContourList from read_contours, while
 * later ones take the contours of a built mesh, with shared end nodes and chains of segments. One
 * test drives discretise and the EndNodeIndex directly, because there the order of matching and
 * adding is what matters.
 */
#include "mesher/contour.h"

#include "mesher/errors.h"
#include "mesher/mesh.h"
#include "mesher/segment.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using namespace trimora;

ContourList Read(const std::string &text) {
    std::istringstream in(text);
    return read_contours(in, true, false);
}

// Only gen_error is turned into text; an exception of another kind passes through and fails the
// test. A run that throws nothing gives "no error", so a missing error shows up as a readable
// mismatch.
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

TEST(contour, DecodesTheCode) {
    struct Case {
        int code;
        bool arc, fixed, twoSided;
    };
    // The sign carries two-sidedness and the magnitude the rest: 10 and 20 are a fixed line and a
    // fixed arc, while 15 and 27 are a plain line and a plain arc. So -20 is an arc that is both
    // fixed and two-sided.
    const Case cases[] = {{1, false, false, false},  {10, false, true, false}, {-1, false, false, true},
                          {2, true, false, false},   {20, true, true, false},  {-20, true, true, true},
                          {15, false, false, false}, {27, true, false, false}, {-10, false, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const std::string numbers = c.arc ? "0 0 0 90 1 4 7 " : "0 0 1 0 0 4 7 ";
        ContourList list = Read(numbers + std::to_string(c.code) + "\n");
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(dynamic_cast<ArcContour *>(list[0].get()) != nullptr, c.arc);
        EXPECT_EQ(list[0]->is_fixed(), c.fixed);
        EXPECT_EQ(list[0]->is_two_sided(), c.twoSided);
        EXPECT_EQ(list[0]->get_id(), 7);
    }
    for (int code : {0, 3, 9, 30, -30, 100}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ErrorText([&] { Read("0 0 1 0 0 4 7 " + std::to_string(code)); }),
                  "\nbad contour data - unknown type\n ");
    }
    // Signs are not read as two-sided when the reader is told to ignore them.
    std::istringstream in("0 0 1 0 0 4 7 -1\n");
    EXPECT_FALSE(read_contours(in, true, true).front()->is_two_sided());
}

TEST(contour, ReadsRecords) {
    // Four pieces of text give three contours: words after a complete record are dropped, a line
    // without numbers is passed over, and the second record continues across a line break.
    ContourList list = Read("0 0 1 0 0 4 7 1 trailing words are skipped\n"
                            "not a record at all\n"
                            "0 0\n1 1 0 2 8 1\n"
                            "0 0 0 90 1 8 3 2\n");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->point(0), Vec3(0, 0));
    EXPECT_EQ(list[0]->point(1), Vec3(1, 0));
    EXPECT_EQ(list[0]->distribution().number(), 4);
    EXPECT_EQ(list[1]->get_id(), 8);
    EXPECT_EQ(list[1]->distribution().number(), 2);
    // The quarter arc from (1,0) through the 45 degree point to (0,1).
    const Contour &arc = *list[2];
    EXPECT_NEAR(arc.point(0).x, 1, 1e-15);
    EXPECT_NEAR(arc.point(1).x, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(arc.point(1).y, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(arc.point(2).y, 1, 1e-15);

    EXPECT_EQ(ErrorText([] { Read(""); }), "\nbad contour data - nothing read\n ");
    EXPECT_EQ(ErrorText([] { Read("x y z\n1 2 3\n"); }), "\nbad contour data - nothing read\n ");
    EXPECT_EQ(ErrorText([] { Read("0 0 1 0 0 4 7 1\n0 0 1 0 0 4 7 30\n"); }),
              "\nbad contour data - unknown type\n ");
}

TEST(contour, FullCirclesAreTwoClockwiseHalves) {
    for (double radius : {1.0, 1e5}) {
        SCOPED_TRACE(radius);
        for (const char *angles : {"0 360", "360 0", "90 450"}) {
            SCOPED_TRACE(angles);
            ContourList list = Read("0 0 " + std::string(angles) + " " + std::to_string(radius) + " 12 3 2\n");
            ASSERT_EQ(list.size(), 2u);
            for (const auto &half : list) {
                EXPECT_EQ(half->get_id(), 3);
                EXPECT_EQ(half->distribution().number(), 6);
                // Start, middle, end: turning clockwise.
                EXPECT_EQ(orient_2d(half->point(0), half->point(1), half->point(2)), -1);
                EXPECT_NEAR(distance(half->point(0), half->point(2)), 2 * radius, 1e-9 * radius);
            }
            // Compared exactly, not within a tolerance: the halves must close on identical
            // coordinates, even at radius 1e5 where rounding errors are larger.
            EXPECT_EQ(list[0]->point(2), list[1]->point(0));
            EXPECT_EQ(list[1]->point(2), list[0]->point(0));
        }
    }
}

TEST(contour, RefusesBadRecords) {
    struct Case {
        const char *record;
        const char *log;
    };
    // The three arcs fail for different reasons: radius 0, a sweep of 0 degrees and one of 400,
    // which is more than a full turn. Errors tied to a contour end with its identifier, the count
    // error with a blank.
    const Case cases[] = {
        {"0 0 1 0 0 4 0 1", "\nbad contour data - bad identifier\ncontour 0"},
        {"0 0 1 0 0 4 -3 1", "\nbad contour data - bad identifier\ncontour -3"},
        {"0 0 0 90 0 4 3 2", "\nbad contour data - bad arc\ncontour 3"},
        {"0 0 45 45 1 4 3 2", "\nbad contour data - bad arc\ncontour 3"},
        {"0 0 0 400 1 4 3 2", "\nbad contour data - bad arc\ncontour 3"},
        {"0 0 1 0 0 1e9 3 1", "\nbad contour data - too many intervals\n "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(ErrorText([&] { Read(c.record); }), c.log);
    }
    // Counts that leave no interval end in the distribution's assertion.
    struct Count {
        const char *record;
        const char *condition;
    };
    // The count 0.5 and the negative count trip different conditions. In the last record one
    // interval divided between two half circles leaves 0 for each, whereas 12 intervals leave 6
    // for each.
    const Count counts[] = {{"0 0 1 0 0 0.5 3 1", "interval_length > 0.0"},
                            {"0 0 1 0 0 -2 3 1", "interval_number > 0"},
                            {"0 0 0 360 1 1 3 2", "interval_length > 0.0"}};
    for (const Count &c : counts) {
        SCOPED_TRACE(c.record);
        // rfind with position 0 can match only at the start, so this is a prefix test. The file
        // and line that follow the condition are left out, as they move with edits to that source.
        EXPECT_EQ(ErrorText([&] { Read(c.record); }).rfind(std::string("\nassertion failed\n") + c.condition, 0), 0u);
    }
}

// Discretises the contours of a text as the mesh does (flag 2 only).
std::unique_ptr<Mesh> Discretised(const std::string &text) { return trimora::testing::MeshFromText(text, 0x02); }

bool SurfaceOfChanged(const std::unique_ptr<Mesh> &mesh) {
    return !trimora::testing::SurfaceOf(*mesh).changed_contours().empty();
}

TEST(contour, SharesEndNodes) {
    auto mesh = Discretised("0 0 1 0 0 2 1 1\n"
                            "1 0 1 1 0 1 2 1\n"
                            "1.000001 1e-7 3 0 0 1 3 1\n");  // within 0.02 x the shortest chord
    const ContourList &c = mesh->contours();
    EXPECT_EQ(mesh->end_nodes().size(), 4u);
    EXPECT_EQ(c[0]->end_node(), c[1]->start_node());
    EXPECT_EQ(c[2]->start_node(), c[0]->end_node());
    EXPECT_EQ(c[0]->n_segments(), 2);
    ASSERT_EQ(c[0]->inner_nodes().size(), 1u);
    EXPECT_EQ(c[0]->inner_nodes()[0]->get_coor(), Vec3(0.5, 0));
    EXPECT_EQ(c[0]->inner_nodes()[0]->spacing(), -1);
    // Two contours with chords 4 and 0.5 give the contour tolerance 0.01.
    auto two = Discretised("0 0 4 0 0 1 1 1\n4 0 4 0.5 0 1 2 1\n");
    EXPECT_DOUBLE_EQ(two->get_gparam().contour_eps.val, 0.01);
    EXPECT_EQ(two->get_gparam().contour_eps.digits, 6);
}

// A point within the tolerance of the end nodes of two contours takes the later
// one, unless the scan had already stopped because both points had a match.
TEST(contour, EndNodeMatchingFollowsTheContourOrder) {
    GParam params;
    params.contour_eps.val = 0.1;
    auto line = [](Vec3 a, Vec3 b, int id) {
        return std::make_unique<LineContour>(a, b, id, false, false, Linear::by_number(1));
    };
    ContourList list;
    list.push_back(line({0, 0}, {1, 0}, 1));
    list.push_back(line({0.15, 0}, {0.15, 1}, 2));
    // (0.07,0) lies 0.07 from the first contour's start and 0.08 from the second's. The later
    // match wins although it is farther, because the end (0.5,2) found nothing and kept the scan
    // going.
    list.push_back(line({0.07, 0}, {0.5, 2}, 3));    // near both starts: the later one
    // The same start now stays with the first contour: the end (1.05,0) is 0.05 from (1,0), so
    // both points are matched there and the second contour is not looked at.
    list.push_back(line({0.07, 0}, {1.05, 0}, 4));   // both ends found in the first contour
    list.push_back(line({0.5, 2.05}, {0.15, 1.04}, 5));
    EndNodeIndex index(params.contour_eps.val);
    VertexList ends;
    for (const auto &c : list) {
        // A contour is added only after it has been discretised, so the index it searches holds
        // just the contours before it.
        c->discretise(index, params, ends);
        index.add(c.get());
    }
    EXPECT_EQ(list[2]->start_node(), list[1]->start_node());
    EXPECT_EQ(list[3]->start_node(), list[0]->start_node());
    EXPECT_EQ(list[3]->end_node(), list[0]->end_node());
    EXPECT_EQ(list[4]->start_node(), list[2]->end_node());
    EXPECT_EQ(list[4]->end_node(), list[1]->end_node());
    EXPECT_EQ(ends.size(), 5u);
}

TEST(contour, RefinesArcsByTheirTurn) {
    struct Case {
        const char *record;
        int segments;
        bool changed;
    };
    // A count of 1 still gives an arc two pieces. For 90 degrees they turn by 45, exactly the
    // limit, and stay; for 120 they turn by 60, so each is halved and four pieces of 30 remain.
    const Case cases[] = {{"0 0 0 60 1 1 1 2", 2, false},
                          {"0 0 0 120 1 1 1 2", 4, true},
                          {"0 0 0 90 1 1 1 2", 2, false},
                          {"0 0 0 180 1 1 1 2", 4, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        auto mesh = Discretised(c.record);
        const Contour &arc = *mesh->contours().front();
        EXPECT_EQ(arc.n_segments(), c.segments);
        EXPECT_EQ(SurfaceOfChanged(mesh), c.changed);
        double radius = static_cast<const ArcContour &>(arc).radius();
        EXPECT_NEAR(radius, 1, 1e-6);
        for (const Segment *s = arc.first_segment(); s; s = s->next()) {
            EXPECT_NEAR(distance(s->get_v(0)->get_coor(), Vec3()), 1, 1e-6);
            if (s->next()) {
                Vec3 d1 = unit(s->get_v(1)->get_coor() - s->get_v(0)->get_coor());
                Vec3 d2 = unit(s->next()->get_v(1)->get_coor() - s->next()->get_v(0)->get_coor());
                // The cosine of the turn between neighbouring chords must not drop below cos 45.
                // The slack keeps the 90 and 180 degree arcs, which sit right on that limit, from
                // failing on rounding.
                EXPECT_GE(dot(d1, d2), std::sqrt(0.5) - 1e-6);
            }
        }
    }
}

TEST(contour, SplitsKeepTheChain) {
    auto mesh = Discretised("0 0 4 0 0 2 1 1\n");
    Contour &c = *mesh->contours().front();
    Segment *first = c.first_segment();
    Vertex *n = split(first);
    EXPECT_EQ(n->get_coor(), Vec3(1, 0));
    EXPECT_EQ(n->spacing(), -1);  // the start node has no spacing yet
    EXPECT_EQ(c.n_segments(), 3);
    // split keeps the old segment as the half at the start node and links a new one behind it, so
    // a pointer to the old one stays usable but now ends at the new node.
    EXPECT_EQ(first->get_v(1), n);
    EXPECT_EQ(first->next()->get_v(0), n);
    EXPECT_EQ(segment_between(c.start_node(), n), first);
    EXPECT_EQ(segment_between(n, c.start_node()), first);

    // With a spacing at the start node the new node takes the shorter half.
    c.start_node()->set_spacing(0.3);
    Vertex *m = split(first);
    EXPECT_EQ(m->get_coor(), Vec3(0.5, 0));
    // The given 0.3 is not copied: the segment from 0 to 1 is cut into halves of 0.5, and that
    // length becomes the spacing.
    EXPECT_DOUBLE_EQ(m->spacing(), 0.5);
    Segment *seg = c.first_segment();
    EXPECT_THROW(seg->get_v(2), internal_error);
}

TEST(contour, Predicates) {
    Vec3 x;
    EXPECT_TRUE(crossing({0, 0}, {2, 2}, {0, 2}, {2, 0}, 1e-12, &x));
    EXPECT_NEAR(x.x, 1, 1e-15);
    EXPECT_NEAR(x.y, 1, 1e-15);
    EXPECT_FALSE(crossing({0, 0}, {2, 0}, {0, 1}, {2, 1}, 1e-12));      // parallel
    EXPECT_FALSE(crossing({0, 0}, {2, 0}, {1, 0}, {1, 3}, 1e-12));      // touches at an end
    EXPECT_FALSE(crossing({0, 0}, {2, 0}, {1, 1e-13}, {1, 3}, 1e-12));  // closer than tol to an end
    EXPECT_FALSE(crossing({0, 0}, {2, 0}, {3, -1}, {3, 1}, 1e-12));     // beyond the end
    Vec3 c = circle_centre({1, 0}, {0, 1}, {-1, 0});
    EXPECT_NEAR(c.x, 0, 1e-15);
    EXPECT_NEAR(c.y, 0, 1e-15);
    // Points on one line have no circumcentre; the first argument comes back instead.
    EXPECT_EQ(circle_centre({1, 1}, {2, 2}, {3, 3}), Vec3(1, 1));

    // Inner nodes of two contours meeting at (0,0) under 14 and under 90 degrees.
    auto mesh = Discretised("0 0 4 0 0 2 1 1\n0 0 4 1 0 2 2 1\n0 0 0 4 0 2 3 1\n");
    const ContourList &k = mesh->contours();
    Vertex *a = k[0]->inner_nodes()[0].get(), *b = k[1]->inner_nodes()[0].get(), *d = k[2]->inner_nodes()[0].get();
    EXPECT_TRUE(sharp_corner(a, b));
    EXPECT_TRUE(sharp_corner(b, a));
    EXPECT_FALSE(sharp_corner(a, d));
    EXPECT_FALSE(sharp_corner(a, k[0]->end_node()));  // an end node never is
}

}  // namespace
