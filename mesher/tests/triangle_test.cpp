/*
 * Exercises single cells and pairs of neighbouring cells on triangulations small enough to work
 * out by hand. Tests build nodes and cells in a Patch; those that need neighbours then call
 * connect(), which links cells sharing two nodes and fixes the faces left over, so it has to
 * follow the last cell. The first half covers measures, point location, walking, node rings, the
 * consistency check and its printed form. The second half inserts nodes and flips faces: these
 * operations put faces on the surface's flip queue, which the tests mostly inspect, and run only
 * for the curved boundary. Throughout, face f is the side opposite vertex f.
 */
#include "mesher/triangle.h"

#include "mesher/errors.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

namespace {

using namespace trimora;
using trimora::testing::Patch;

// The expected quality is R / (2r), circumradius over twice the inradius, which is 1 for the
// equilateral cell and grows as a cell flattens. Right isosceles with legs 1: R = 0.7071 and r =
// 0.2929, giving 1.2071. 30-30-120: area 0.4330 and s = 1.8660 give r = 0.2321, so 1 / 0.4641 =
// 2.1547.
TEST(Triangle, Measures) {
    Patch p;
    const double h = std::sqrt(3.0) / 2;
    struct Case {
        const char *name;
        Vec3 a, b, c;
        double quality;
    };
    // 30-30-120: R = 1 for sides 1, 1, sqrt(3); r = area / s.
    const Case cases[] = {{"equilateral", {0, 0}, {1, 0}, {0.5, h}, 1.0},
                          {"right isosceles", {0, 0}, {1, 0}, {0, 1}, 1.2071},
                          {"30-30-120", {0, 0}, {std::sqrt(3.0), 0}, {std::sqrt(3.0) / 2, 0.5}, 2.1547}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Triangle *t = p.cell(p.node(c.a.x, c.a.y), p.node(c.b.x, c.b.y), p.node(c.c.x, c.c.y));
        EXPECT_NEAR(t->aspect_ratio(), c.quality, 1e-4);
        // Equal distance to the three vertices is what makes this the circumcentre; a centroid
        // would pass for the equilateral cell only.
        Vec3 centre = t->compute_center();
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(distance(centre, t->get_v(k)->get_coor()), distance(centre, t->get_v(0)->get_coor()), 1e-12);
    }
    // Sides 2, 1 and sqrt(5) enclose an area of 1. The area comes in the z component, positive
    // because the nodes run counter-clockwise, and the cell size is the mean side length.
    Triangle *t = p.cell(p.node(0, 0), p.node(2, 0), p.node(0, 1));
    EXPECT_DOUBLE_EQ(t->compute_volume().z, 1.0);
    EXPECT_DOUBLE_EQ(t->cell_size(), (2 + 1 + std::sqrt(5.0)) / 3);
    EXPECT_EQ(t->orientation(), 1);
}

// The cell (0,0), (4,0), (0,4): face 0 is the hypotenuse, face 1 the side x = 0,
// face 2 the side y = 0.
TEST(Triangle, LocatesPoints) {
    // The first number of a Location is 1 for inside, 2 for on a face and 5 for outside. After it
    // come the face concerned and, for a point beyond two faces, the second one; -1 fills unused
    // places. The fixed field is a bit mask in which bit f fixes face f, so 2 means face 1 and 4
    // means face 2.
    struct Case {
        const char *name;
        double x, y;
        unsigned fixed;
        Location expected;
    };
    // Points beyond two faces name them in cyclic order: 1 then 2, 2 then 0, 0 then 1. A fixed
    // first face gives way to the second: (-1,-1) yields 1, 2 on an open cell but just 2 once face
    // 1 is fixed. The tolerance cases show that 1e-13 off a side still counts as on it, while
    // 1e-11 does not.
    const Case cases[] = {
        {"inside", 1, 1, 0, {1, -1, -1, -1}},
        {"on face 2", 2, 0, 0, {2, 2, -1, -1}},
        {"on face 0", 2, 2, 0, {2, 0, -1, -1}},
        {"on face 1", 0, 2, 0, {2, 1, -1, -1}},
        {"within eps below face 2", 2, -1e-13, 0, {2, 2, -1, -1}},
        {"within eps above face 2", 2, 1e-13, 0, {2, 2, -1, -1}},
        {"beyond eps above face 2", 2, 1e-11, 0, {1, -1, -1, -1}},
        {"on vertex 0: face 2 first", 0, 0, 0, {2, 2, -1, -1}},
        {"on vertex 1: face 2 first", 4, 0, 0, {2, 2, -1, -1}},
        {"on vertex 2: face 0 before 1", 0, 4, 0, {2, 0, -1, -1}},
        {"beyond face 2", 2, -1, 0, {5, 2, -1, -1}},
        {"beyond faces 2 and 0", 6, -1, 0, {5, 2, 0, -1}},
        {"beyond faces 2 and 1", -1, -1, 0, {5, 1, 2, -1}},
        {"beyond face 0", 3, 3, 0, {5, 0, -1, -1}},
        {"beyond faces 0 and 1", -1, 6, 0, {5, 0, 1, -1}},
        {"beyond face 1", -1, 1, 0, {5, 1, -1, -1}},
        {"first face fixed: the second", -1, -1, 2, {5, 2, -1, -1}},
        {"first face fixed: the second (2, 0)", 6, -1, 4, {5, 0, -1, -1}},
        {"second face fixed: unchanged", -1, -1, 4, {5, 1, 2, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Patch p;
        Triangle *t = p.cell(p.node(0, 0), p.node(4, 0), p.node(0, 4));
        for (int f = 0; f < 3; ++f)
            if (c.fixed & (1u << f))
                t->set_fixed_face(f, true);
        EXPECT_EQ(t->find_relative_loc(Vec3(c.x, c.y)), c.expected);
    }
    // The same cell taken clockwise, (0,0), (0,4), (4,0): face 1 is now y = 0
    // and face 2 is x = 0; the sides are told by the opposite vertex, not the turn.
    const Case clockwise[] = {
        {"inside", 1, 1, 0, {1, -1, -1, -1}},
        {"on y = 0", 2, 0, 0, {2, 1, -1, -1}},
        {"beyond y = 0", 2, -1, 0, {5, 1, -1, -1}},
        {"beyond x = 0", -1, 1, 0, {5, 2, -1, -1}},
        {"beyond both", -1, -1, 0, {5, 1, 2, -1}},
        {"beyond the hypotenuse", 3, 3, 0, {5, 0, -1, -1}},
    };
    for (const Case &c : clockwise) {
        SCOPED_TRACE(std::string("clockwise ") + c.name);
        Patch p;
        Triangle *t = p.cell(p.node(0, 0), p.node(0, 4), p.node(4, 0));
        EXPECT_EQ(t->orientation(), -1);
        EXPECT_EQ(t->find_relative_loc(Vec3(c.x, c.y)), c.expected);
    }
}

// A 2 x 2 square of eight cells with its outer faces fixed.
struct Grid : Patch {
    // v[i][j] is the node at (i, j), so tests can name a node by its position.
    Vertex *v[3][3];
    Grid() {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                v[i][j] = node(i, j);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                // Both halves share the diagonal from (i, j) to (i+1, j+1) and list their nodes
                // counter-clockwise, so the whole grid has one orientation.
                cell(v[i][j], v[i + 1][j], v[i + 1][j + 1]);
                cell(v[i][j], v[i + 1][j + 1], v[i][j + 1]);
            }
        // Runs after all eight cells exist: a face whose partner had not been built yet would be
        // taken for an outer one and fixed.
        connect();
    }
};

// The walk starts in the cell (0,0), (1,0), (1,1) and has to cross several cells to reach the far
// corner square. The cells are checked afterwards to show that walking leaves them consistent.
TEST(Triangle, WalksToPoints) {
    Grid g;
    Triangle *start = g.surface.cells().front().get();
    Location loc;
    Triangle *end = walk_to(start, Vec3(1.8, 1.6), loc);
    EXPECT_TRUE(loc.is_inside());
    // get_vnum gives a negative number for a node the cell does not have. Both cells of the corner
    // square contain (2,2), so this accepts either.
    EXPECT_GE(end->get_vnum(g.v[2][2]), 0);
    for (const auto &c : g.surface.cells())
        EXPECT_NO_THROW(c->check());

    // A point beyond the boundary: the walk stops at a boundary cell, outside,
    // and names the fixed face it would have to cross.
    end = walk_to(start, Vec3(1.5, 3.0), loc);
    EXPECT_TRUE(loc.is_outside());
    EXPECT_TRUE(end->is_fixed_face(loc.i));
    EXPECT_EQ(end->neighbour(loc.i), nullptr);
    // Both ends at y = 2 place the face on the top side, the one between the grid and (1.5, 3).
    auto [a, b] = end->face_nodes(loc.i);
    EXPECT_EQ(a->get_coor().y, 2);
    EXPECT_EQ(b->get_coor().y, 2);
}

// Six cells fan out around an inner node, with the index taken modulo 6 so that the last cell
// closes the ring on the first. The ring is then a full turn with no boundary to stop at.
TEST(Triangle, RingOfANode) {
    Patch p;
    Vertex *centre = p.node(0, 0);
    Vertex *around[6];
    for (int k = 0; k < 6; ++k)
        around[k] = p.node(std::cos(k * std::numbers::pi / 3), std::sin(k * std::numbers::pi / 3));
    for (int k = 0; k < 6; ++k)
        p.cell(centre, around[k], around[(k + 1) % 6]);
    p.connect();
    Triangle *own = p.surface.cells()[3].get();
    // The ring is expected to begin at the cell the node points to. Setting that cell here keeps
    // the test independent of which one the node was bound to while the fan was built.
    centre->set_polygon(own);
    std::vector<RingEntry> ring = ring_of(centre);
    ASSERT_EQ(ring.size(), 6u);
    EXPECT_EQ(ring.front().cell, own);
    std::set<Triangle *> distinct;
    // Each entry pairs a cell with the centre's index in it. No mark may remain on a cell after
    // the traversal, and six distinct cells in a ring of six rule out a repeated visit.
    for (const RingEntry &e : ring) {
        EXPECT_EQ(e.cell->get_v(e.index), centre);
        EXPECT_FALSE(e.cell->has_mark());
        distinct.insert(e.cell);
    }
    EXPECT_EQ(distinct.size(), 6u);
}

TEST(Triangle, CheckReportsTheLastFailingCondition) {
    // spoil damages a sound pair of cells, given as the patch, the checked cell t and its
    // neighbour o. condition is the exact text check() must report, or null when it must pass.
    struct Case {
        const char *name;
        std::function<void(Patch &, Triangle *, Triangle *)> spoil;
        const char *condition;
    };
    // The texts carry t's face numbers: its shared side is face 1, opposite (1,0), and its face 0
    // is the outer side x = 1. Renumbering the nodes below would therefore change the expected
    // strings.
    const Case cases[] = {
        {"consistent", [](Patch &, Triangle *, Triangle *) {}, nullptr},
        {"deleted", [](Patch &, Triangle *t, Triangle *) { t->set_deleted(); }, "!is_deleted()"},
        {"node without cell", [](Patch &, Triangle *t, Triangle *) { t->get_v(1)->set_polygon(nullptr); },
         "vrtx[1]->get_polygon() != 0"},
        {"all faces fixed with a neighbour",
         [](Patch &, Triangle *t, Triangle *o) {
             // Both cells are changed so that the shared face is fixed from either side; otherwise
             // the condition on one-sided fixing would fail as well.
             for (int f = 0; f < 3; ++f) {
                 t->set_fixed_face(f, true);
                 o->set_fixed_face(f, true);
             }
         },
         "(nghbr[0]==nghbr[1] && nghbr[0]==nghbr[2] && nghbr[0]==0) || (!is_fixed_face(0) || "
         "!is_fixed_face(1) || !is_fixed_face(2))"},
        {"fixed on one side only",
         [](Patch &, Triangle *t, Triangle *o) { t->set_fixed_face(t->get_nbnum(o), true); },
         "nghbr[1]==0 || (is_fixed_face(1)==nghbr[1]->is_fixed_face(nghbr[1]->get_nbnum(this)))"},
        {"open face without neighbour",
         [](Patch &, Triangle *t, Triangle *) { t->set_fixed_face(0, false); }, "nghbr[0]!=0 || is_fixed_face(0)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Patch p;
        // A unit square cut along the diagonal a-d, which is face 1 of t and face 2 of o.
        Vertex *a = p.node(0, 0), *b = p.node(1, 0), *d = p.node(1, 1), *e = p.node(0, 1);
        Triangle *t = p.cell(a, b, d);
        Triangle *o = p.cell(a, d, e);
        p.connect();
        c.spoil(p, t, o);
        if (!c.condition) {
            EXPECT_NO_THROW(t->check());
            continue;
        }
        try {
            t->check();
            ADD_FAILURE() << "no error";
        } catch (const bad_element_error &err) {
            EXPECT_STREQ(err.what(), "bad element found");
            EXPECT_EQ(err.condition(), c.condition);
            // rfind from position 0 matches only at the start, so this is a prefix test. It stops
            // before the neighbours' values; DumpLayout pins down the full layout.
            EXPECT_EQ(err.name().rfind("\ntriangle : " + t->identity() + " id=-1 nb0=", 0), 0u) << err.name();
        }
    }
    // A cell whose three faces are fixed passes only without neighbours.
    Patch p;
    Triangle *lone = p.cell(p.node(0, 0), p.node(1, 0), p.node(0, 1));
    // With no other cell to pair with, connect() fixes all three faces and leaves the neighbours
    // null.
    p.connect();
    EXPECT_NO_THROW(lone->check());
}

// The numbers follow from legs of length 2: the circumcentre is the middle of the hypotenuse,
// (1,1), the area is 2, and the quality is (1 + sqrt(2)) / 2 in 15 significant digits. ff=111
// comes from connect(), which fixes the three faces of a lone cell.
TEST(Triangle, DumpLayout) {
    Patch p;
    Triangle *t = p.cell(p.node(0, 0), p.node(2, 0), p.node(0, 2));
    p.connect();
    std::ostringstream os;
    t->dump(os);
    const std::string v0 = t->get_v(0)->identity();
    EXPECT_EQ(os.str(), "\ntriangle : " + t->identity() + " id=-1 nb0=0 nb1=0 nb2=0\n v0 : " + v0 +
                            " (0 0 0) s=0 2=" + t->identity() + " 3=0\n v1 : " + t->get_v(1)->identity() +
                            " (2 0 0) s=0 2=" + t->identity() + " 3=0\n v2 : " + t->get_v(2)->identity() +
                            " (0 2 0) s=0 2=" + t->identity() +
                            " 3=0\nff=111 st=--c cen=(1 1 0) vol=(0 0 2) asprat=1.20710678118655");
}

TEST(Triangle, EncroachmentIsStrict) {
    Patch p;
    // The opposite vertex on the diametral circle of face 2 does not encroach it.
    Triangle *onCircle = p.cell(p.node(-1, 0), p.node(1, 0), p.node(0, 1));
    // The same base of half-length 1, moved up: this apex is 0.9 from the base's midpoint, hence
    // inside the circle of radius 1, and the next one is 1.5 away, hence outside.
    Triangle *inside = p.cell(p.node(-1, 5), p.node(1, 5), p.node(0, 5.9));
    Triangle *outside = p.cell(p.node(-1, 10), p.node(1, 10), p.node(0, 11.5));
    p.connect();
    EXPECT_FALSE(onCircle->is_face_encroached(2));
    EXPECT_TRUE(inside->is_face_encroached(2));
    EXPECT_FALSE(outside->is_face_encroached(2));
}

// Valid indices are 0 to 2, and a breach throws internal_error with the failed condition as text.
// Insertion likewise refuses a Location of kind 5, since a node outside the cell gives it nothing
// to split.
TEST(Triangle, IndexErrors) {
    Patch p;
    Triangle *t = p.cell(p.node(0, 0), p.node(1, 0), p.node(0, 1));
    try {
        t->get_v(3);
        ADD_FAILURE();
    } catch (const internal_error &e) {
        EXPECT_EQ(e.condition(), "n>=0 && n<3");
        // Only the text before the line number is compared, so edits to triangle.cpp do not break
        // the test.
        EXPECT_EQ(e.position().rfind("file: triangle.cpp, line: ", 0), 0u);
    }
    EXPECT_THROW(t->neighbour(-1), internal_error);
    EXPECT_THROW(t->insert_at(p.node(0.2, 0.2), Location{5, 0, -1, -1}), internal_error);
}

// ---------------------------------------------------------------- insertion and flips

// The queued faces that lie opposite p, as pairs of node positions.
std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> QueuedOpposite(const Block &b,
                                                                                        const Vertex *p) {
    // Being a set, this merges a face queued twice; callers compare queue_size() as well where
    // duplicates matter.
    std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> faces;
    for (auto [cell, f] : b.flip_queue())
        if (cell->get_v(f) == p) {
            auto [u, w] = cell->face_nodes(f);
            auto key = [](const Vertex *v) { return std::make_pair(v->get_coor().x, v->get_coor().y); };
            // Sorting the two ends makes the face the same whichever cell names it. minmax returns
            // references to the temporary keys, so the insertion must stay in this statement,
            // where they are still alive.
            faces.insert(std::minmax(key(u), key(w)));
        }
    return faces;
}

TEST(Triangle, InsertsInsideACell) {
    Patch p;
    Triangle *t = p.cell(p.node(0, 0), p.node(4, 0), p.node(0, 4));
    p.connect();
    Vertex *v = p.node(1, 1);
    Location loc = t->find_relative_loc(v->get_coor());
    ASSERT_TRUE(loc.is_inside());
    t->insert_at(v, loc);
    // One cell becomes a fan of three around the new node, each keeping one side of the old cell.
    ASSERT_EQ(p.surface.cells().size(), 3u);
    for (const auto &c : p.surface.cells()) {
        EXPECT_EQ(c->orientation(), 1);
        EXPECT_GE(c->get_vnum(v), 0);
        EXPECT_NO_THROW(c->check());
    }
    // Each face opposite the node once, and nothing else.
    EXPECT_EQ(p.surface.queue_size(), 3u);
    EXPECT_EQ(QueuedOpposite(p.surface, v).size(), 3u);
    // The outer faces stay fixed, the new inner ones are not.
    int fixedFaces = 0;
    // Faces are counted per cell, so an inner face wrongly fixed from both sides would add 2 to
    // the three outer ones.
    for (const auto &c : p.surface.cells())
        for (int f = 0; f < 3; ++f)
            fixedFaces += c->is_fixed_face(f) ? 1 : 0;
    EXPECT_EQ(fixedFaces, 3);
}

TEST(Triangle, InsertsOnAnInnerFace) {
    Patch p;
    Vertex *a = p.node(0, 0), *b = p.node(2, 0), *c = p.node(2, 2), *d = p.node(0, 2);
    Triangle *t = p.cell(a, b, c);
    p.cell(a, c, d);
    p.connect();
    Vertex *v = p.node(1, 1);
    Location loc = t->find_relative_loc(v->get_coor());
    ASSERT_TRUE(loc.is_face());
    t->insert_at(v, loc);
    // The node (1,1) halves the shared diagonal, so each of the two cells is split in two.
    ASSERT_EQ(p.surface.cells().size(), 4u);
    for (const auto &cell : p.surface.cells()) {
        EXPECT_EQ(cell->orientation(), 1);
        EXPECT_NO_THROW(cell->check());
    }
    auto opposite = QueuedOpposite(p.surface, v);
    EXPECT_EQ(opposite.size(), 4u);  // the four sides of the square
    // A side of the square has equal x or equal y at its ends; a diagonal has neither.
    for (const auto &[u, w] : opposite)
        EXPECT_TRUE(u.first == w.first || u.second == w.second);
}

TEST(Triangle, InsertsOnAFixedFaceWithoutNeighbour) {
    Patch p;
    Triangle *t = p.cell(p.node(0, 0), p.node(4, 0), p.node(0, 4));
    p.connect();
    Vertex *v = p.node(2, 0);
    Location loc = t->find_relative_loc(v->get_coor());
    ASSERT_EQ(loc, (Location{2, 2, -1, -1}));
    t->insert_at(v, loc);
    // Without a neighbour there is only the one cell to split. The side from 0 to 4 becomes two
    // halves meeting at x = 2, and both have to inherit the fixed flag, or the boundary would be
    // open there.
    ASSERT_EQ(p.surface.cells().size(), 2u);
    int halves = 0;
    for (const auto &c : p.surface.cells()) {
        EXPECT_NO_THROW(c->check());
        for (int f = 0; f < 3; ++f) {
            auto [u, w] = c->face_nodes(f);
            if (u->get_coor().y == 0 && w->get_coor().y == 0) {
                EXPECT_TRUE(c->is_fixed_face(f));
                EXPECT_EQ(c->neighbour(f), nullptr);
                ++halves;
            }
        }
    }
    EXPECT_EQ(halves, 2);
}

TEST(Triangle, FlipsByTheDelaunayTest) {
    struct Case {
        const char *name;
        Vec3 far;  // the node of the second cell opposite the shared face
        bool wants;
    };
    // The first cell (0,0), (4,0), (2,1) has its circumcentre at (2,-1.5), radius 2.5.
    const Case cases[] = {
        {"convex, well inside", {2, -1}, true},
        {"on the circle", {2, -4}, false},
        {"just inside by less than eps", {2, -4 + 1e-13}, false},
        {"outside", {2, -4.5}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Patch p;
        Vertex *a = p.node(0, 0), *b = p.node(4, 0), *top = p.node(2, 1), *far = p.node(c.far.x, c.far.y);
        Triangle *t = p.cell(a, b, top);
        // Takes the shared nodes in reverse order, b then a, so that this cell too is
        // counter-clockwise with its far node below.
        Triangle *o = p.cell(b, a, far);
        p.connect();
        // The face each cell turns towards the other. Both are taken before the flip, which
        // renumbers the faces.
        int i = t->get_nbnum(o), j = o->get_nbnum(t);
        EXPECT_EQ(t->wants_flip(i, j), c.wants);
        EXPECT_EQ(o->wants_flip(j, i), c.wants);
        if (!c.wants)
            continue;
        // The shared side changes from a-b to top-far, so afterwards each cell holds both of those
        // nodes.
        t->flip(i, j);
        EXPECT_NO_THROW(t->check());
        EXPECT_NO_THROW(o->check());
        EXPECT_GE(t->get_vnum(top), 0);
        EXPECT_GE(t->get_vnum(far), 0);
        EXPECT_GE(o->get_vnum(top), 0);
        EXPECT_GE(o->get_vnum(far), 0);
        EXPECT_EQ(t->orientation(), 1);
        EXPECT_EQ(o->orientation(), 1);
        // The four outer sides of the pair are queued, even though connect() has fixed them here.
        EXPECT_EQ(p.surface.queue_size(), 4u);
        // Flipping back is refused by the same test.
        int k = t->get_nbnum(o);
        // If both diagonals of a pair were wanted, the queue could flip it to and fro without end.
        EXPECT_FALSE(t->wants_flip(k, o->get_nbnum(t)));
    }
}

TEST(Triangle, NeverFlipsANonConvexPair) {
    Patch p;
    // The quadrilateral (0,0), (5,-0.1)... is reflex at (4,0): the new diagonal
    // would leave the pair.
    Vertex *a = p.node(0, 0), *b = p.node(4, 0), *c = p.node(1, 3), *d = p.node(5, -0.1);
    Triangle *t = p.cell(a, b, c);
    Triangle *o = p.cell(b, a, d);
    p.connect();
    int i = t->get_nbnum(o);
    EXPECT_FALSE(t->can_flip(i, -1));
    EXPECT_FALSE(t->wants_flip(i, -1));
    // Nor a pair whose new cell would be flat, nor across a fixed face.
    Patch q;
    Vertex *e = q.node(0, 0), *f = q.node(2, 0), *g = q.node(1, 1), *h = q.node(1, -1);
    Triangle *u = q.cell(e, f, g);
    Triangle *w = q.cell(f, e, h);
    q.connect();
    int k = u->get_nbnum(w);
    // This pair is convex and may flip, so the refusal below can come only from the fixed flag.
    // The index -1 shows that the caller need not look up the other cell's face.
    EXPECT_TRUE(u->can_flip(k, -1));
    u->set_fixed_face(k, true);
    w->set_fixed_face(w->get_nbnum(u), true);
    EXPECT_FALSE(u->can_flip(k, -1));
    // flip() guards itself, so a caller that skips can_flip() gets an error instead of a lost
    // boundary face.
    EXPECT_THROW(u->flip(k, w->get_nbnum(u)), internal_error);
    Patch flat;
    // The line from (1,1) to (3,-1) passes exactly through n at (2,0), so one of the new cells
    // would have no area.
    Vertex *m = flat.node(0, 0), *n = flat.node(2, 0), *top = flat.node(1, 1), *bottom = flat.node(3, -1);
    Triangle *x = flat.cell(m, n, top);
    flat.cell(n, m, bottom);
    flat.connect();
    EXPECT_FALSE(x->can_flip(x->get_nbnum(flat.surface.cells()[1].get()), -1));
}

TEST(Triangle, CoCircularNodesKeepTheirDiagonal) {
    Patch p;
    Vertex *a = p.node(0, 0), *b = p.node(1, 0), *c = p.node(1, 1), *d = p.node(0, 1);
    Triangle *t = p.cell(a, b, c);
    Triangle *o = p.cell(a, c, d);
    p.connect();
    // The refusal is the same from both cells, and can_flip() still allows the change, so it is
    // the circle test that decides and not the shape of the pair.
    EXPECT_FALSE(t->wants_flip(t->get_nbnum(o), -1));
    EXPECT_FALSE(o->wants_flip(o->get_nbnum(t), -1));
    EXPECT_TRUE(t->can_flip(t->get_nbnum(o), -1));
}

// A boundary arc from (-1,0) through (0,0.3) to (1,0) bulges into the region
// above it. The cell on its first chord is a sliver whose far node o lies almost
// on the chord's line, so the arc point of the chord lies beyond the sliver's
// side p-o: a straight split would turn a cell over.
TEST(Triangle, InsertsOnACurvedBoundary) {
    // Both runs take the same steps; they differ in what lies below the chord, which is nothing
    // for a one-sided contour and another cell for a two-sided one.
    for (bool twoSided : {false, true}) {
        SCOPED_TRACE(twoSided ? "two-sided" : "one-sided");
        Patch p;
        ContourList contours;
        contours.push_back(std::make_unique<ArcContour>(Vec3(-1, 0), Vec3(0, 0.3), Vec3(1, 0), 5, false,
                                                        twoSided, Linear::by_number(1)));
        GParam params;
        params.contour_eps.val = 1e-3;
        VertexList ends;
        Contour *arc = contours.front().get();
        arc->discretise(EndNodeIndex(params.contour_eps.val), params, ends);
        // One interval is requested, yet the test needs two segments: its cells stand on the first
        // chord, which ends at the arc's inner node.
        ASSERT_EQ(arc->n_segments(), 2);
        arc->add_owner(&p.surface);
        p.surface.add_contour(arc);
        Segment *chord = arc->first_segment();
        Vertex *a = chord->get_v(0), *m = chord->get_v(1);
        // The line from (-1,0) through (0,0.3) reaches 0.9 at x = 2, so o lies just 0.05 above it.
        // The middle of the arc over that chord is near (-0.52, 0.22), where side a-o is only at
        // about 0.15.
        Vertex *o = p.node(2, 0.95), *top = p.node(0.5, 2);
        Triangle *t = p.cell(a, m, o);
        p.cell(a, o, top);
        // A two-sided contour has cells on its other side too; its faces are fixed.
        Triangle *below = twoSided ? p.cell(a, p.node(-0.5, -1), m) : nullptr;
        p.connect();
        t->bind_nodes();
        ASSERT_EQ(t->face_of(chord), 2);
        // Has to follow connect(), which finds a partner across the chord and therefore clears the
        // fixed flag on both sides.
        if (below) {
            t->set_fixed_face(2, true);
            below->set_fixed_face(below->face_of(chord), true);
        }

        Vertex *v = split(chord);
        // The location is given by hand as face 2, the chord: the new node lies on the arc, off
        // the straight side, so locating it by its coordinates would not yield that face.
        t->insert_at(v, Location{2, 2, -1, -1});
        p.surface.run_flip_queue();

        // The old segment object serves as the first half and its successor as the second; each
        // must be found as a fixed face of some cell.
        for (Segment *half : {chord, chord->next()}) {
            auto [cell, f] = half->find_edge();
            ASSERT_NE(cell, nullptr);
            EXPECT_TRUE(cell->is_fixed_face(f));
        }
        // Deleted cells stay in the list until purge_deleted_cells(), so they can be counted here.
        // One may be deleted only if it spans the old chord and the new node.
        int deleted = 0, withChord = 0;
        for (const auto &c : p.surface.cells()) {
            bool chordCell = c->get_vnum(a) >= 0 && c->get_vnum(m) >= 0;
            if (c->is_deleted()) {
                ++deleted;
                EXPECT_TRUE(chordCell && c->get_vnum(v) >= 0);
                continue;
            }
            // Caught by hand so that the failure message carries the error's full printed text.
            try {
                c->check();
            } catch (const gen_error &e) {
                std::ostringstream os;
                e.print(os);
                ADD_FAILURE() << os.str();
            }
            withChord += chordCell ? 1 : 0;
        }
        // One-sided: the sliver between the chord and the arc is removed. Two-sided:
        // every cell stays, and the chord, no longer a segment, may be flipped away.
        EXPECT_EQ(deleted, twoSided ? 0 : 1);
        if (!twoSided) {
            EXPECT_EQ(withChord, 0);
        }
        // check() rejects a deleted cell, so the loop after this also shows that the purge removed
        // them.
        p.surface.purge_deleted_cells();
        for (const auto &c : p.surface.cells())
            EXPECT_NO_THROW(c->check());
    }
}

}  // namespace
