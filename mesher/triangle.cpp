/*
 * Models one cell of a planar triangle mesh: its geometry, its links to neighbours, and the local
 * edits that insert, flip and remove nodes. Face i lies opposite node i and joins the next two
 * nodes in cyclic order; neighbour pointers and fixed flags share that index. An edit must leave
 * neighbour links and fixed flags matching on both sides of a face, and a node pointing at a cell
 * that holds it. Edits queue the altered faces on the owning surface for its flip queue, and call
 * touch so that cached area and circumcentre are recomputed.
 */
#include "mesher/triangle.h"

#include "mesher/contour.h"
#include "mesher/errors.h"
#include "mesher/predicates.h"
#include "mesher/segment.h"
#include "mesher/surface.h"
#include "mesher/vertex.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace trimora {

namespace {

// Shared by both constructors and counted from 1, so no cell gets the id 0; CellIdentity prints
// "0" where a neighbour is null.
std::uint64_t NextCellId = 1;

std::string CellIdentity(const Triangle *c) { return c ? c->identity() : std::string("0"); }

// Distance of p from the line through a and b. The earlier created node is taken
// as the base, so both cells of a face compute the same number.
double DistanceFromLine(const Vertex *a, const Vertex *b, const Vec3 &p) {
    if (b->id() < a->id())
        std::swap(a, b);
    // Rounding depends on which end the subtraction starts from. Without the swap above, two cells
    // could disagree on whether a point within a hair of the tolerance lies on their common face.
    Vec3 d = b->get_coor() - a->get_coor();
    double l = length(d);
    // If both nodes coincide there is no line to measure from, so the distance to the node itself
    // is returned instead of dividing by zero.
    return l > 0 ? std::fabs(cross(d, p - a->get_coor()).z) / l : distance(p, a->get_coor());
}

}  // namespace

Triangle::Triangle(Surface *owner, Vertex *a, Vertex *b, Vertex *c)
    : id_(NextCellId++), owner_(owner), vrtx_{a, b, c} {}

Triangle::Triangle(Surface *owner, Vertex *a, Vertex *b, Vertex *c, Triangle *n0, Triangle *n1,
                   Triangle *n2)
    : id_(NextCellId++), owner_(owner), vrtx_{a, b, c}, nghbr_{n0, n1, n2} {}

Triangle::~Triangle() = default;

// Marks the cell and counts it once with the owner, however often it is called. Neighbours and
// nodes are not unlinked here; merge_three and insert_on_curved_boundary do that themselves around
// the call.
void Triangle::set_deleted() {
    if (!(flags_ & Deleted))
        owner_->note_deleted();
    flags_ |= Deleted;
}

void Triangle::set_active(bool on) {
    // The owner hears only of the change from inactive to active, so repeated calls do not report
    // the cell twice. The test must therefore come before the flag is written.
    if (on && !(flags_ & Active))
        owner_->note_active(this);
    flags_ = on ? (flags_ | Active) : (flags_ & ~unsigned(Active));
}

// Must follow any change of a node or of a node's position: it drops the cached area and
// circumcentre, which compute_volume and compute_center would otherwise keep returning, and it
// makes the cell active again.
void Triangle::touch() {
    if (!(flags_ & Active))
        owner_->note_active(this);
    flags_ = (flags_ & ~unsigned(VolumeCached | CenterCached)) | Active;
}

Vertex *Triangle::get_v(int n) const {
    TRIMORA_ASSERT(n >= 0 && n < 3, "n>=0 && n<3");
    return vrtx_[n];
}

Triangle *Triangle::neighbour(int n) const {
    TRIMORA_ASSERT(n >= 0 && n < 3, "n>=0 && n<3");
    return nghbr_[n];
}

void Triangle::set_neighbour(int n, Triangle *c) {
    TRIMORA_ASSERT(n >= 0 && n < 3, "n>=0 && n<3");
    nghbr_[n] = c;
}

// Compares pointers, not coordinates. The result -1 means the node is not in the cell, and callers
// must test for it before using the result as an index.
int Triangle::get_vnum(const Vertex *v) const {
    for (int i = 0; i < 3; ++i)
        if (vrtx_[i] == v)
            return i;
    return -1;
}

// With a null argument this finds the first face without a neighbour. Callers pass a real cell to
// learn which face it shares with this one.
int Triangle::get_nbnum(const Triangle *c) const {
    for (int i = 0; i < 3; ++i)
        if (nghbr_[i] == c)
            return i;
    return -1;
}

void Triangle::set_fixed_face(int i, bool on) {
    TRIMORA_ASSERT(i >= 0 && i < 3, "n>=0 && n<3");
    fixed_ = on ? (fixed_ | (1u << i)) : (fixed_ & ~(1u << i));
}

Vec3 Triangle::compute_volume() const {
    if (!(flags_ & VolumeCached)) {
        // Signed area: positive when the nodes run counterclockwise, negative when clockwise. For
        // (0,0), (2,0), (0,2) the cross product is 4 and the stored value 2.
        volumeZ_ = fresh_volume().z;
        flags_ |= VolumeCached;
    }
    // In the plane the area vector has no x and y.
    return {0, 0, volumeZ_};
}

// Bypasses the cache on purpose, so that is_spoiled can compare the present node positions with
// the area remembered from before a move.
Vec3 Triangle::fresh_volume() const {
    const Vec3 &a = vrtx_[0]->get_coor();
    return cross(vrtx_[1]->get_coor() - a, vrtx_[2]->get_coor() - a) / 2;
}

bool Triangle::is_spoiled() const {
    const Vec3 now = fresh_volume();
    // A negative product means the cell has turned over since its area was cached. That works only
    // if the area was cached before the nodes moved and touch was not called in between; otherwise
    // the cache is filled from the present positions and only the flatness test can succeed.
    return dot(now, compute_volume()) < 0 || length(now) < owner_->get_gparam().flat_eps;
}

Vec3 Triangle::compute_center() const {
    if (!(flags_ & CenterCached)) {
        // The circumcentre in the plane of the cell: a + (|ac|^2 (n x ab) + |ab|^2 (ac x n)) / (2 |n|^2).
        const Vec3 &a = vrtx_[0]->get_coor();
        Vec3 ab = vrtx_[1]->get_coor() - a, ac = vrtx_[2]->get_coor() - a;
        Vec3 n = cross(ab, ac);
        // For a=(0,0), b=(2,0), c=(0,2): n=(0,0,4), the two terms are 4*(0,8) and 4*(8,0), their
        // sum (32,32) is divided by 2*16, and the centre is (1,1). The formula holds for either
        // orientation, because n enters twice above and twice below the line.
        const Vec3 center = a + (dot(ac, ac) * cross(n, ab) + dot(ab, ab) * cross(ac, n)) / (2 * dot(n, n));
        centerX_ = center.x;
        centerY_ = center.y;
        flags_ |= CenterCached;
    }
    return {centerX_, centerY_, 0};
}

// Works from the sines of the three angles, which equals the circumradius divided by twice the
// inradius. An equilateral cell gives 1, a right isosceles one about 1.21, and the value grows
// without bound as the cell flattens.
double Triangle::aspect_ratio() const {
    const Vec3 &a = vrtx_[0]->get_coor(), &b = vrtx_[1]->get_coor(), &c = vrtx_[2]->get_coor();
    Vec3 e0 = unit(a - b), e1 = unit(b - c), e2 = unit(c - a);
    double s0 = length(cross(-e0, e1)), s1 = length(cross(-e1, e2)), s2 = length(cross(-e2, e0));
    return (s0 + s1 + s2) / (4 * s0 * s1 * s2);
}

double Triangle::cell_size() const {
    const Vec3 &a = vrtx_[0]->get_coor(), &b = vrtx_[1]->get_coor(), &c = vrtx_[2]->get_coor();
    return (distance(a, b) + distance(c, a) + distance(b, c)) / 3;
}

int Triangle::orientation() const {
    return orient_2d(vrtx_[0]->get_coor(), vrtx_[1]->get_coor(), vrtx_[2]->get_coor());
}

// Classifies p as inside (the default Location), on a face (kind 2) or outside (kind 5). Outside,
// i is a face that p lies beyond and j a second such face, or -1 if there is no other.
Location Triangle::find_relative_loc(const Vec3 &p) const {
    const double t = owner_->get_gparam().eps.val;
    // The side signs are multiplied by the orientation, so the test works for clockwise and
    // counterclockwise cells alike.
    const int o = orientation();
    int side[3];
    for (int f = 0; f < 3; ++f) {
        const Vertex *a = vrtx_[mod3[f + 1]], *b = vrtx_[mod3[f + 2]];
        // Positive on the side of the opposite vertex.
        int s = orient_2d(a->get_coor(), b->get_coor(), p) * o;
        // The tolerance widens each face into a band: a point nearer to the line than t counts as
        // on it, from either side.
        side[f] = (s == 0 || DistanceFromLine(a, b, p) <= t) ? 0 : s;
    }
    Location loc;
    if (side[0] > 0 && side[1] > 0 && side[2] > 0)
        return loc;
    // Being beyond one face outweighs lying on another. A point on the extension of face 0 but
    // past face 1 gives side {0, -1, 1} and is outside with i=1, not on face 0.
    if (side[0] < 0 || side[1] < 0 || side[2] < 0) {
        loc.kind = 5;
        if (side[2] < 0) {
            if (side[0] < 0)
                loc.i = 2, loc.j = 0;
            else if (side[1] < 0)
                loc.i = 1, loc.j = 2;
            else
                loc.i = 2;
        } else if (side[0] < 0) {
            loc.i = 0;
            loc.j = side[1] < 0 ? 1 : -1;
        } else {
            loc.i = 1;
        }
        // Prefer a face that the walk may cross.
        if (loc.j != -1 && is_fixed_face(loc.i))
            loc.i = loc.j, loc.j = -1;
        return loc;
    }
    loc.kind = 2;
    // Near a node two faces are within tolerance at once; the first in the order 2, 0, 1 is taken.
    for (int f : {2, 0, 1})
        if (side[f] == 0) {
            loc.i = f;
            break;
        }
    return loc;
}

bool Triangle::is_face_encroached(int i) const {
    // A free face between two cells can still be flipped, so only fixed faces and faces without a
    // neighbour can be encroached.
    if (nghbr_[i] && !is_fixed_face(i))
        return false;
    // |M - o| < |M - a| with M the face's midpoint is (a - o) . (b - o) < 0:
    // the opposite vertex lies strictly inside the diametral circle.
    const Vec3 &o = vrtx_[i]->get_coor();
    return dot(vrtx_[mod3[i + 1]]->get_coor() - o, vrtx_[mod3[i + 2]]->get_coor() - o) < 0;
}

bool Triangle::in_sharp_corner() const {
    // A fixed flag alone is not enough: the two nodes of the face must also be joined by a contour
    // segment.
    auto onSegment = [this](int f) { return is_fixed_face(f) && face_segment(f) != nullptr; };
    // Each pair of faces meets in one node, and the arguments are the two far ends. Faces 0 and 1
    // meet at node 2, so nodes 1 and 0 are passed.
    return (onSegment(0) && onSegment(1) && sharp_corner(vrtx_[1], vrtx_[0])) ||
           (onSegment(1) && onSegment(2) && sharp_corner(vrtx_[2], vrtx_[1])) ||
           (onSegment(2) && onSegment(0) && sharp_corner(vrtx_[0], vrtx_[2]));
}

// One step of the walk in find_encroached_face: e is the face through which the walk entered. Of
// the other two faces, the first that p sees under an obtuse angle is returned with the cosine of
// that angle.
std::pair<int, double> Triangle::obtuse_exit(const Vec3 &p, int e) const {
    Vec3 u0 = unit(vrtx_[e]->get_coor() - p);
    Vec3 u1 = unit(vrtx_[mod3[e + 1]]->get_coor() - p);
    Vec3 u2 = unit(vrtx_[mod3[e + 2]]->get_coor() - p);
    if (double d = dot(u0, u2); d < 0)
        return {mod3[e + 1], d};
    if (double d = dot(u1, u0); d < 0)
        return {mod3[e + 2], d};
    // The cosine 1.0 can never beat the caller's best value, which is 0 or less, so this result
    // ends the walk and the face -1 is never used as an index.
    return {-1, 1.0};
}

// Finds the fixed face that p encroaches most, starting from the cell that holds p. When one is
// found, loc is set to it and its cell is returned; otherwise loc stays as it was and this cell
// comes back, so callers detect a hit by looking at loc.
Triangle *Triangle::find_encroached_face(const Vec3 &p, Location &loc) {
    TRIMORA_ASSERT(!find_relative_loc(p).is_outside(), "!find_relative_loc(coor).is_outside()");
    Vec3 u[3];
    for (int k = 0; k < 3; ++k)
        u[k] = unit(vrtx_[k]->get_coor() - p);
    // d[t] is the cosine of the angle under which p sees face t, and it is negative exactly when p
    // is inside the face's diametral circle. For a face from (-1,0) to (1,0), p=(0,0.5) gives -0.6
    // and p=(0,2) gives 0.6.
    const double d[3] = {dot(u[1], u[2]), dot(u[2], u[0]), dot(u[0], u[1])};
    // The walk may circle round a node, so the number of cells bounds its steps.
    const std::size_t maxSteps = owner_->cells().size();
    const double reach = owner_->encroachment_reach();
    double best = 0;
    Triangle *result = this;
    for (int t = 0; t < 3; ++t) {
        if (!(d[t] < best))
            continue;
        if (is_fixed_face(t)) {
            loc = {2, t, -1, -1};
            best = d[t];
            result = this;
            continue;
        }
        Triangle *prev = this, *n = nghbr_[t];
        for (std::size_t steps = 0; n && steps < maxSteps; ++steps) {
            auto [f, dn] = n->obtuse_exit(p, n->get_nbnum(prev));
            // Also stops where the view is no more obtuse than the best fixed face found so far.
            // Free faces do not update best; only a fixed face is a result.
            if (!(dn < best))
                break;
            if (n->is_fixed_face(f)) {
                loc = {2, f, -1, -1};
                best = dn;
                result = n;
                break;
            }
            // A segment that p encroaches lies within half its length of p, so
            // the walk stops beyond a face whose line runs farther from p than
            // half the longest segment: among long thin cells it would otherwise
            // cross the whole region for every point. Checked against the
            // unbounded walk on many regions, not proved: the walk may turn
            // round a node's fan and come back nearer to p.
            if (DistanceFromLine(n->vrtx_[mod3[f + 1]], n->vrtx_[mod3[f + 2]], p) > reach)
                break;
            prev = n;
            n = n->nghbr_[f];
        }
    }
    return result;
}

int Triangle::face_of(const Segment *s) const {
    int i0 = get_vnum(s->get_v(0)), i1 = get_vnum(s->get_v(1));
    // The three node indices add up to 3, so the face opposite the two segment nodes is what
    // remains: nodes 0 and 2 give face 1.
    return (i0 >= 0 && i1 >= 0) ? 3 - i0 - i1 : -1;
}

Segment *Triangle::face_segment(int i) const {
    return segment_between(vrtx_[mod3[i + 1]], vrtx_[mod3[i + 2]]);
}

std::pair<Vertex *, Vertex *> Triangle::face_nodes(int i) const {
    Vertex *a = vrtx_[mod3[i + 1]], *b = vrtx_[mod3[i + 2]];
    // Ordering by id gives both cells of a face the same pair, although they list its nodes in
    // opposite order.
    return a->id() < b->id() ? std::make_pair(a, b) : std::make_pair(b, a);
}

void Triangle::bind_nodes() {
    for (Vertex *v : vrtx_)
        v->set_polygon(this);
}

void Triangle::queue_face(int i) { owner_->queue_face(this, i); }

// ---------------------------------------------------------------- check and dump

// The conditions of check in their cheapest form; check reports which failed.
bool Triangle::passes_quickly() const {
    // A false result here only sends check on to its full tests; it is not yet a failure. Some
    // conditions are stricter than in check, such as the one on the longest side.
    if (is_deleted())
        return false;
    const Vertex *a = vrtx_[0], *b = vrtx_[1], *c = vrtx_[2];
    if (!a->get_polygon() || !b->get_polygon() || !c->get_polygon() || a == b || b == c || c == a)
        return false;
    int nFixed = 0;
    for (int k = 0; k < 3; ++k) {
        const Triangle *n = nghbr_[k];
        nFixed += is_fixed_face(k);
        if (!n) {
            if (!is_fixed_face(k))
                return false;
            continue;
        }
        if (n == nghbr_[mod3[k + 1]])
            return false;
        // The link must be mutual, with the same fixed flag and the same two nodes seen from both
        // sides.
        const int i = n->get_nbnum(this);
        if (i < 0 || is_fixed_face(k) != n->is_fixed_face(i) ||
            !Vertex::is_same_segment(vrtx_[mod3[k + 1]], vrtx_[mod3[k + 2]], n->vrtx_[mod3[i + 1]], n->vrtx_[mod3[i + 2]]))
            return false;
    }
    // A two-sided contour may legally keep a neighbour across a face of a fully fixed cell.
    // Telling that apart needs the segments, so the decision is left to check.
    if (nFixed == 3 && (nghbr_[0] || nghbr_[1] || nghbr_[2]))
        return false;
    const double eps = owner_->get_gparam().eps.val;
    const double ab = distance(a->get_coor(), b->get_coor()), bc = distance(b->get_coor(), c->get_coor()),
                 ca = distance(c->get_coor(), a->get_coor());
    // Written as negated comparisons so that a NaN from bad coordinates also counts as a failure.
    if (!(ab > eps && bc > eps && ca > eps) || !(length(compute_volume()) > eps * eps))
        return false;
    // The circumradius is at least half the longest side.
    return std::max({ab, bc, ca}) > 2 * eps;
}

void Triangle::check() const {
    if (passes_quickly())
        return;
    // These tables hold the condition texts for the exception. They are indexed by the same k as
    // the loops below and must be kept in step with the tests.
    static const char *const HasCell[3] = {"vrtx[0]->get_polygon() != 0", "vrtx[1]->get_polygon() != 0",
                                           "vrtx[2]->get_polygon() != 0"};
    static const char *const FixedOrNeighbour[3] = {"nghbr[0]!=0 || is_fixed_face(0)",
                                                    "nghbr[1]!=0 || is_fixed_face(1)",
                                                    "nghbr[2]!=0 || is_fixed_face(2)"};
    static const char *const SeesBack[3] = {"nghbr[0]==0 || nghbr[0]->get_nbnum(this)!=-1",
                                            "nghbr[1]==0 || nghbr[1]->get_nbnum(this)!=-1",
                                            "nghbr[2]==0 || nghbr[2]->get_nbnum(this)!=-1"};
    static const char *const EdgeLength[3] = {"!(vrtx[0]->get_coor() - vrtx[1]->get_coor()) > eps",
                                              "!(vrtx[1]->get_coor() - vrtx[2]->get_coor()) > eps",
                                              "!(vrtx[2]->get_coor() - vrtx[0]->get_coor()) > eps"};
    static const char *const SameFace[3] = {
        "nghbr[0]==0 || (i = nghbr[0]->get_nbnum(this), Vertex::is_same_segment(vrtx[1], vrtx[2], "
        "nghbr[0]->get_v(mod3[i+1]), nghbr[0]->get_v(mod3[i+2])))",
        "nghbr[1]==0 || (i = nghbr[1]->get_nbnum(this), Vertex::is_same_segment(vrtx[2], vrtx[0], "
        "nghbr[1]->get_v(mod3[i+1]), nghbr[1]->get_v(mod3[i+2])))",
        "nghbr[2]==0 || (i = nghbr[2]->get_nbnum(this), Vertex::is_same_segment(vrtx[0], vrtx[1], "
        "nghbr[2]->get_v(mod3[i+1]), nghbr[2]->get_v(mod3[i+2])))"};
    static const char *const SameFixed[3] = {
        "nghbr[0]==0 || (is_fixed_face(0)==nghbr[0]->is_fixed_face(nghbr[0]->get_nbnum(this)))",
        "nghbr[1]==0 || (is_fixed_face(1)==nghbr[1]->is_fixed_face(nghbr[1]->get_nbnum(this)))",
        "nghbr[2]==0 || (is_fixed_face(2)==nghbr[2]->is_fixed_face(nghbr[2]->get_nbnum(this)))"};

    const double eps = owner_->get_gparam().eps.val;
    const char *failed = nullptr;
    // A later failure overwrites an earlier one, so the exception names the last failing condition
    // in the order below.
    auto test = [&failed](bool ok, const char *text) {
        if (!ok)
            failed = text;
    };
    test(!is_deleted(), "!is_deleted()");
    for (int k = 0; k < 3; ++k)
        test(vrtx_[k]->get_polygon() != nullptr, HasCell[k]);
    // A cell fixed on all sides is cut off on each of them, except where a
    // two-sided contour keeps the cell across it.
    auto cutOff = [this](int k) {
        if (!nghbr_[k])
            return true;
        const Segment *s = face_segment(k);
        return s && s->contour()->is_two_sided();
    };
    test((cutOff(0) && cutOff(1) && cutOff(2)) ||
             (!is_fixed_face(0) || !is_fixed_face(1) || !is_fixed_face(2)),
         "(nghbr[0]==nghbr[1] && nghbr[0]==nghbr[2] && nghbr[0]==0) || (!is_fixed_face(0) || "
         "!is_fixed_face(1) || !is_fixed_face(2))");
    for (int k = 0; k < 3; ++k)
        test(nghbr_[k] != nullptr || is_fixed_face(k), FixedOrNeighbour[k]);
    test(vrtx_[0] != vrtx_[1] && vrtx_[1] != vrtx_[2] && vrtx_[2] != vrtx_[0],
         "vrtx[0]!=vrtx[1] && vrtx[1]!=vrtx[2] && vrtx[2]!=vrtx[0]");
    for (int k = 0; k < 3; ++k)
        test(nghbr_[k] == nullptr || nghbr_[k]->get_nbnum(this) != -1, SeesBack[k]);
    test((nghbr_[0] != nghbr_[1] || nghbr_[0] == nullptr) &&
             (nghbr_[1] != nghbr_[2] || nghbr_[1] == nullptr) &&
             (nghbr_[2] != nghbr_[0] || nghbr_[2] == nullptr),
         "(nghbr[0]!=nghbr[1] || nghbr[0]==0) && (nghbr[1]!=nghbr[2] || nghbr[1]==0) && "
         "(nghbr[2]!=nghbr[0] || nghbr[2]==0)");
    test(length(compute_volume()) > eps * eps, "!compute_volume() > eps*eps");
    test(distance(compute_center(), vrtx_[0]->get_coor()) > eps,
         "!(compute_center() - vrtx[0]->get_coor()) > eps");
    for (int k = 0; k < 3; ++k)
        test(distance(vrtx_[k]->get_coor(), vrtx_[mod3[k + 1]]->get_coor()) > eps, EdgeLength[k]);
    for (int k = 0; k < 3; ++k) {
        const Triangle *n = nghbr_[k];
        int i = n ? n->get_nbnum(this) : -1;
        // The test i >= 0 must come first: with i = -1 the neighbour does not point back, and its
        // face nodes cannot be looked up.
        test(!n || (i >= 0 && Vertex::is_same_segment(vrtx_[mod3[k + 1]], vrtx_[mod3[k + 2]],
                                                       n->vrtx_[mod3[i + 1]], n->vrtx_[mod3[i + 2]])),
             SameFace[k]);
    }
    for (int k = 0; k < 3; ++k) {
        const Triangle *n = nghbr_[k];
        int i = n ? n->get_nbnum(this) : -1;
        test(!n || (i >= 0 && is_fixed_face(k) == n->is_fixed_face(i)), SameFixed[k]);
    }
    if (failed)
        fail_check(failed, __LINE__);
}

void Triangle::fail_check(const char *condition, int line) const {
    std::ostringstream dumped;
    // Keeps the digit grouping and decimal sign of the program's global locale out of the stream.
    dumped.imbue(std::locale::classic());
    dump(dumped);
    throw bad_element_error("bad element found", __FILE__, line, condition, dumped.str());
}

void Triangle::dump(std::ostream &os) const {
    // Reading the centre and the area may fill the caches, so even a dump can set the cache flags
    // of a cell.
    os << "\ntriangle : " << identity() << " id=" << owner_->get_id() << " nb0=" << CellIdentity(nghbr_[0])
       << " nb1=" << CellIdentity(nghbr_[1]) << " nb2=" << CellIdentity(nghbr_[2]);
    for (int k = 0; k < 3; ++k) {
        os << "\n v" << k << " : ";
        vrtx_[k]->print(os);
    }
    os << "\nff=" << (is_fixed_face(0) ? '1' : '0') << (is_fixed_face(1) ? '1' : '0')
       << (is_fixed_face(2) ? '1' : '0') << " st=" << (is_deleted() ? 'd' : '-')
       << (has_mark() ? 'v' : '-') << (is_active() ? 'c' : '-') << " cen=" << point_text(compute_center())
       << " vol=" << point_text(compute_volume()) << " asprat=" << number_text(aspect_ratio(), 15);
}

// ---------------------------------------------------------------- insertion and flips

void Triangle::insert_at(Vertex *v, const Location &loc) {
    if (loc.is_inside()) {
        split_in_three(v);
    } else if (loc.is_face()) {
        const int i = loc.i;
        if (!is_fixed_face(i) || split_keeps_orientation(v, i))
            split_edge(v, i, true);
        else if (!nghbr_[i] && orient_2d(vrtx_[mod3[i + 1]]->get_coor(), vrtx_[mod3[i + 2]]->get_coor(),
                                         v->get_coor()) *
                                       orientation() < 0)
            attach_ear(v, i);
        else
            insert_on_curved_boundary(v, i);
    } else {
        TRIMORA_IMPOSSIBLE();
    }
}

// Turns (a, b, c) into (a, p, c), kept in this object, plus cellA (a, b, p) and cellB (p, b, c).
// This cell keeps its old face 1; the old faces 2 and 0 pass to cellA and cellB with their
// neighbours and fixed flags.
void Triangle::split_in_three(Vertex *p) {
    TRIMORA_CHECK_CELL(this);
    Vertex *a = vrtx_[0], *b = vrtx_[1], *c = vrtx_[2];
    Triangle *na = nghbr_[0], *nc = nghbr_[2];
    Triangle *cellA = owner_->new_cell(a, b, p, nullptr, this, nc);
    Triangle *cellB = owner_->new_cell(p, b, c, na, this, cellA);
    // Could not be passed to the constructor, because cellB did not exist yet.
    cellA->nghbr_[0] = cellB;
    p->set_polygon(cellA);
    // This cell is about to lose b, so b must point to a cell that still has it. The nodes a and c
    // stay in this cell.
    b->set_polygon(cellA);
    // The back links are found by searching for this cell, so each one is looked up before it is
    // overwritten.
    if (nc)
        nc->nghbr_[nc->get_nbnum(this)] = cellA;
    if (na)
        na->nghbr_[na->get_nbnum(this)] = cellB;
    vrtx_[1] = p;
    nghbr_[0] = cellB;
    nghbr_[2] = cellA;
    if (is_fixed_face(0))
        cellB->set_fixed_face(0, true), set_fixed_face(0, false);
    if (is_fixed_face(2))
        cellA->set_fixed_face(2, true), set_fixed_face(2, false);
    // Only the three outer faces are queued; they now face the new node and may need a flip.
    queue_face(1);
    cellA->queue_face(2);
    cellB->queue_face(0);
    touch();
    TRIMORA_CHECK_CELL(this);
    TRIMORA_CHECK_CELL(cellA);
    TRIMORA_CHECK_CELL(cellB);
}

// Tests whether joining p to the opposite node, on both sides of face i, leaves every part with
// its old orientation. A flat part (sign 0) is accepted, as for a p that lies exactly on the line.
bool Triangle::split_keeps_orientation(const Vertex *p, int i) const {
    // The two cells that split_edge makes of t: (a, b, p) and (a, p, c).
    auto keeps = [p](const Triangle *t, int f) {
        const int o = t->orientation();
        const Vec3 &a = t->vrtx_[f]->get_coor(), &b = t->vrtx_[mod3[f + 1]]->get_coor(),
                   &c = t->vrtx_[mod3[f + 2]]->get_coor();
        return orient_2d(a, b, p->get_coor()) * o >= 0 && orient_2d(a, p->get_coor(), c) * o >= 0;
    };
    if (!keeps(this, i))
        return false;
    const Triangle *x = nghbr_[i];
    return !x || keeps(x, x->get_nbnum(this));
}

// Splits face i at p. With a = node i, this cell becomes (a, b, p) and the new cell n is (a, p,
// c). The cell across the face is split by a nested call with outermost false, and the halves are
// then joined in pairs.
void Triangle::split_edge(Vertex *p, int i, bool outermost) {
    const int i1 = mod3[i + 1], i2 = mod3[i + 2];
    Triangle *x = nghbr_[i];
    Vertex *a = vrtx_[i], *c = vrtx_[i2];
    Triangle *n = owner_->new_cell(a, p, c, nghbr_[i], nghbr_[i1], this);
    p->set_polygon(n);
    c->set_polygon(n);
    if (Triangle *outer = nghbr_[i1])
        outer->nghbr_[outer->get_nbnum(this)] = n;
    vrtx_[i2] = p;
    nghbr_[i1] = n;
    queue_face(i);
    queue_face(i2);
    n->queue_face(0);
    n->queue_face(1);
    if (is_fixed_face(i))
        n->set_fixed_face(0, true);
    // The outer face between c and a has moved to n, and its fixed flag goes with it. Face i is
    // different: both halves stay fixed, so the flag is copied and not cleared.
    if (is_fixed_face(i1))
        n->set_fixed_face(1, true), set_fixed_face(i1, false);
    touch();
    // By now this cell holds p, so the nested call sees p in its own neighbour and does not
    // recurse back.
    if (x && x->get_vnum(p) < 0) {
        const int k = x->get_nbnum(this);
        x->split_edge(p, k, false);
        // The cell across may have kept either end of the old face, and halves are paired by that
        // end. When both cells run the same way round, x keeps c, so the other branch links x with
        // n and the new half of x with this cell.
        if (x->get_vnum(vrtx_[i1]) >= 0) {
            Triangle *xn = x->nghbr_[mod3[k + 1]];
            n->nghbr_[0] = xn;
            xn->nghbr_[0] = n;
        } else {
            x->nghbr_[k] = n;
            nghbr_[i] = x->nghbr_[mod3[k + 1]];
        }
    }
    // In the nested call the links across the split face are still incomplete and would fail the
    // checks; the outer call checks all the cells when they are joined.
    if (!outermost)
        return;
    TRIMORA_CHECK_CELL(this);
    TRIMORA_CHECK_CELL(n);
    if (nghbr_[i])
        TRIMORA_CHECK_CELL(nghbr_[i]);
    if (n->nghbr_[0])
        TRIMORA_CHECK_CELL(n->nghbr_[0]);
}

// A node beyond a cut face (an arc bulging out of the region) next to a cell
// too thin to be split straight: the new cell between the chord and the arc is
// added outside, and the flips make the pair Delaunay.
void Triangle::attach_ear(Vertex *v, int i) {
    TRIMORA_CHECK_CELL(this);
    Vertex *a = vrtx_[mod3[i + 1]], *b = vrtx_[mod3[i + 2]];
    // The face is listed as b, a, the reverse of its order in this cell, so the new cell on the
    // far side gets the same orientation. Its face 0 is the shared one; faces 1 and 2 become the
    // new border.
    Triangle *ear = owner_->new_cell(v, b, a, this, nullptr, nullptr);
    ear->set_fixed_face(1, true);
    ear->set_fixed_face(2, true);
    v->set_polygon(ear);
    nghbr_[i] = ear;
    // The old chord is now interior: it must be free on this side, as it is on the new cell, or
    // the flip queued below could not happen.
    set_fixed_face(i, false);
    touch();
    queue_face(i);
    TRIMORA_CHECK_CELL(this);
    TRIMORA_CHECK_CELL(ear);
}

void Triangle::insert_on_curved_boundary(Vertex *v, int i) {
    Surface *owner = owner_;
    if (Triangle *x = nghbr_[i]) {
        // The chord stops being a boundary, so both sides are released together; the walk below
        // can then cross it.
        set_fixed_face(i, false);
        x->set_fixed_face(x->get_nbnum(this), false);
    }
    Location loc;
    Triangle *c = walk_to(this, v->get_coor(), loc);
    // The node may lie on either side of the chord, so a walk that ends outside is repeated from
    // the cell across it.
    if (nghbr_[i] && loc.is_outside())
        c = walk_to(nghbr_[i], v->get_coor(), loc);
    // The walk stops only at a fixed face: the refined boundary would cross it.
    // A fixed contour keeps its chord, so at that resolution the contours cross.
    if (loc.is_outside())
        throw input_error("bad contour data - crossing contours",
                          "contour " + std::to_string(v->get_segment()->contour()->get_id()));
    // Landing on the same face again would send insert_at back here with the same data, without
    // end.
    TRIMORA_ASSERT(c != this || loc.i != i || loc.is_inside(), "c!=this || loc.i!=i");
    c->insert_at(v, loc);
    owner->run_flip_queue();

    // The two halves of the split segment, made edges and fixed on both sides.
    Segment *s1 = v->get_segment();
    // Both segments share v: if v starts s1 the other half is the previous segment, otherwise the
    // next one.
    Segment *s2 = s1->get_v(0) == v ? s1->previous() : s1->next();
    TRIMORA_ASSERT(s2 != nullptr, "s2 != 0");
    std::pair<Triangle *, int> edge[2];
    Segment *halves[2] = {s1, s2};
    for (int h = 0; h < 2; ++h) {
        edge[h] = halves[h]->find_edge();
        // The flips do not guarantee that both halves are edges of the mesh. A missing one is
        // forced in by recover and then looked up again.
        if (!edge[h].first) {
            halves[h]->recover(true);
            edge[h] = halves[h]->find_edge();
        }
        TRIMORA_ASSERT(edge[h].first != nullptr, "c != 0");
        auto [cell, f] = edge[h];
        cell->set_fixed_face(f, true);
        if (Triangle *o = cell->nghbr_[f])
            o->set_fixed_face(o->get_nbnum(cell), true);
    }
    if (s1->contour()->is_two_sided())
        return;

    // The cell between the old straight face and the two new edges lies outside.
    Triangle *ec = edge[0].first;
    Triangle *c2 = edge[1].first, *o2 = c2->nghbr_[edge[1].second];
    // The cell to be cut off touches both halves, so it is one of the two cells at the second
    // half. If the cell found at the first half is neither of them, the one across that half must
    // be.
    if (ec != c2 && ec != o2) {
        ec = ec->nghbr_[edge[0].second];
        TRIMORA_ASSERT(ec != nullptr && (ec == c2 || ec == o2), "ec != 0");
    }
    Vertex *far1 = s1->get_v(0) == v ? s1->get_v(1) : s1->get_v(0);
    Vertex *far2 = s2->get_v(0) == v ? s2->get_v(1) : s2->get_v(0);
    const int i0 = ec->get_vnum(far1), i1 = ec->get_vnum(far2), iv = ec->get_vnum(v);
    // A node of a contour between the old chord and the two halves: the refined
    // boundary passes on the far side of it, so the contours cross or touch.
    if (i0 < 0 || i1 < 0 || iv < 0)
        for (const Vertex *w : ec->vrtx_)
            if (w != far1 && w != far2 && w != v && w->get_segment())
                throw input_error("bad contour data - crossing contours",
                                  "contour " + std::to_string(s1->contour()->get_id()));
    // Three different indices from 0 to 2 always add up to 3, so this confirms that the cell
    // consists of exactly v and the two far ends.
    TRIMORA_ASSERT(i0 >= 0 && i1 >= 0 && iv >= 0 && i0 + i1 + iv == 3,
                   "i0 + i1 + ec->get_vnum(new_v) == 3");
    const int f1 = ec->face_of(s1), f2 = ec->face_of(s2);
    Triangle *across1 = ec->nghbr_[f1], *across2 = ec->nghbr_[f2];
    // Nodes that point to the doomed cell are moved to a cell across one of the new edges before
    // the links are cut.
    if (far1->get_polygon() == ec)
        far1->set_polygon(across1);
    if (v->get_polygon() == ec)
        v->set_polygon(across2);
    if (far2->get_polygon() == ec)
        far2->set_polygon(across2);
    for (int f : {f1, f2}) {
        // The link is cleared on both sides, so that no living cell still refers to the deleted
        // one.
        if (Triangle *o = ec->nghbr_[f])
            o->nghbr_[o->get_nbnum(ec)] = nullptr;
        ec->nghbr_[f] = nullptr;
    }
    ec->set_deleted();
}

// Tells whether the diagonal of the two cells at face i may be exchanged. The argument j is the
// matching face in the neighbour; -1 means look it up.
bool Triangle::can_flip(int i, int j) const {
    if (is_fixed_face(i))
        return false;
    const Triangle *o = nghbr_[i];
    if (!o)
        return false;
    if (j == -1)
        j = o->get_nbnum(this);
    const Vec3 &ti = vrtx_[i]->get_coor(), &ti1 = vrtx_[mod3[i + 1]]->get_coor(),
               &ti2 = vrtx_[mod3[i + 2]]->get_coor(), &ov = o->vrtx_[j]->get_coor();
    const double eps = owner_->get_gparam().eps.val;
    // The two new cells must not be flat...
    if (length(cross(ti1 - ti, ov - ti)) / 2 < eps || length(cross(ti2 - ov, ti - ov)) / 2 < eps)
        return false;
    // ...and must keep the orientation: the pair is strictly convex.
    const int ref = orientation();
    // With shared nodes (-1,0) and (1,0) and far nodes (3,2) and (3,-1), the new diagonal would
    // pass at x=3, outside the shared face. The second new cell then gets the opposite sign and
    // the flip is refused.
    return orient_2d(ti, ti1, ov) == ref && orient_2d(ov, ti2, ti) == ref;
}

bool Triangle::wants_flip(int i, int j) const {
    const Triangle *o = nghbr_[i];
    if (!o)
        return false;
    if (j == -1)
        j = o->get_nbnum(this);
    const double eps = owner_->get_gparam().eps.val;
    const Vec3 c = compute_center(), co = o->compute_center();
    const double r = distance(c, vrtx_[0]->get_coor()), ro = distance(co, o->vrtx_[0]->get_coor());
    const Vec3 &opposite = o->vrtx_[j]->get_coor();
    // Each circle must hold the other cell's far node by more than eps.
    if (!(distance(opposite, c) < r - eps) || !(distance(vrtx_[i]->get_coor(), co) < ro - eps))
        return false;
    // The rounded circumcentres can be far off for flat cells: the exact in-circle
    // sign must agree, so every flip is a strict Delaunay improvement and the flip
    // queue always ends.
    if (in_circle(vrtx_[0]->get_coor(), vrtx_[1]->get_coor(), vrtx_[2]->get_coor(), opposite) *
            orientation() <= 0)
        return false;
    return can_flip(i, j);
}

// Exchanges the diagonal: (ti, ti1, ti2) and (ov, ti2, ti1) become (ti, ti1, ov) in this cell and
// (ov, ti2, ti) in o. It checks only that the face is free; callers must have asked can_flip or
// wants_flip first, or the cells could overlap.
void Triangle::flip(int i, int j) {
    Triangle *o = nghbr_[i];
    TRIMORA_ASSERT(o && !is_fixed_face(i) && !o->is_fixed_face(j),
                   "!is_fixed_face(i) && !opp->is_fixed_face(oi)");
    TRIMORA_CHECK_CELL(this);
    TRIMORA_CHECK_CELL(o);
    const int i1 = mod3[i + 1], i2 = mod3[i + 2], j1 = mod3[j + 1], j2 = mod3[j + 2];
    Vertex *ti = vrtx_[i], *ti1 = vrtx_[i1], *ti2 = vrtx_[i2], *ov = o->vrtx_[j];
    // Outer neighbours and their flags are read before anything is overwritten, since each moves
    // to the other cell.
    Triangle *tOuter = nghbr_[i1], *oOuter = o->nghbr_[j1];
    const bool tOuterFixed = is_fixed_face(i1), oOuterFixed = o->is_fixed_face(j1);

    vrtx_[i2] = ov;
    o->vrtx_[j2] = ti;
    nghbr_[i] = oOuter;
    o->nghbr_[j] = tOuter;
    // The new diagonal is face i1 here and face j1 in o, no longer i and j.
    nghbr_[i1] = o;
    o->nghbr_[j1] = this;
    if (tOuter)
        tOuter->nghbr_[tOuter->get_nbnum(this)] = o;
    if (oOuter)
        oOuter->nghbr_[oOuter->get_nbnum(o)] = this;
    set_fixed_face(i, oOuterFixed);
    o->set_fixed_face(j, tOuterFixed);
    set_fixed_face(i1, false);
    o->set_fixed_face(j1, false);
    // This cell has lost ti2 and o has lost ti1, so these two nodes are bound to the cells that
    // keep them; ti and ov are in both.
    ti1->set_polygon(this);
    ti2->set_polygon(o);
    queue_face(i);
    queue_face(i2);
    o->queue_face(j);
    o->queue_face(j2);
    touch();
    o->touch();
    TRIMORA_CHECK_CELL(this);
    TRIMORA_CHECK_CELL(o);
}

// ---------------------------------------------------------------- advancing front

bool Triangle::is_small_enough() const {
    const double ratio = owner_->get_gparam().front_ratio;
    for (int f = 0; f < 3; ++f) {
        const Vertex *a = vrtx_[mod3[f + 1]], *b = vrtx_[mod3[f + 2]];
        if (!(distance(a->get_coor(), b->get_coor()) < ratio * (a->spacing() + b->spacing()) / 2))
            return false;
    }
    return true;
}

// Proposes a node for a cell on the front. A face belongs to the front if it is fixed or its
// neighbour is already small enough. The proposal is stored only if it falls inside a cell and
// encroaches no fixed face.
void Triangle::make_candidate() {
    const GParam &g = owner_->get_gparam();
    // sqrt(3) / 2: the apex of the equilateral triangle of side h over a face.
    constexpr double Apex = 0.8660254037844386;
    Vec3 points[3];
    int nFront = 0;
    for (int i = 0; i < 3; ++i) {
        if (!is_fixed_face(i) && !(nghbr_[i] && nghbr_[i]->is_small_enough()))
            continue;
        const Vertex *a = vrtx_[mod3[i + 1]], *b = vrtx_[mod3[i + 2]], *o = vrtx_[i];
        const Vec3 m = (a->get_coor() + b->get_coor()) / 2;
        const Vec3 w = a->get_coor() - b->get_coor();
        const Vec3 e = unit(o->get_coor() - b->get_coor());
        const Vec3 normal = unit(cross(w, e));
        // Crossing twice gives the direction perpendicular to the face on the side of the opposite
        // node, whichever way the cell is oriented.
        const Vec3 d = unit(cross(normal, unit(w)));
        // Without face_spacing the step is limited by the face's own length: spacings of 3, a face
        // of length 2 and a growth ratio of 1.2 give h = min(3, 2.4) = 2.4, and the point lies
        // about 2.08 from the face.
        const double h = g.face_spacing
                             ? (a->spacing() + b->spacing()) / 2
                             : std::min((o->spacing() + a->spacing() + b->spacing()) / 3, length(w) * g.growth_ratio);
        points[nFront++] = m + Apex * h * d;
    }
    // With no front face there is nothing to advance from; with three, the cell is enclosed and
    // needs no node. With two, the midpoint of both proposals serves them together.
    if (nFront == 0 || nFront == 3)
        return;
    const Vec3 p = nFront == 1 ? points[0] : (points[0] + points[1]) / 2;
    Location loc;
    Triangle *c = walk_to(this, p, loc);
    if (!loc.is_inside())
        return;
    // Only loc matters here: it changes from inside to a face when p encroaches one, and the
    // proposal is then dropped.
    c->find_encroached_face(p, loc);
    if (!loc.is_inside())
        return;
    double spacing = c->spacing_at(p);
    if (g.grow_sizes)
        spacing *= g.front_growth;
    candidate_ = std::make_unique<Vertex>(p);
    candidate_->set_polygon(this);
    candidate_->set_spacing(spacing);
}

// Hands the candidate over to the caller and leaves this cell without one. Passing null as
// expected skips the identity check.
std::unique_ptr<Vertex> Triangle::take_candidate(const Vertex *expected) {
    TRIMORA_ASSERT(expected == nullptr || expected == candidate_.get(), "v==0||v==cand");
    return std::move(candidate_);
}

// Looks at the cell's nodes, then its own candidate, then those across free faces, and returns the
// first that is too close, not the nearest. The larger of the two spacings sets the limit. A
// returned candidate still belongs to its cell.
Vertex *Triangle::find_close_node(const Vertex *p) const {
    const double ratio = owner_->get_gparam().close_ratio;
    auto isClose = [&](const Vertex *r) {
        return r != p && distance(r->get_coor(), p->get_coor()) < ratio * std::max(p->spacing(), r->spacing());
    };
    for (Vertex *v : vrtx_)
        if (isClose(v))
            return v;
    if (candidate_ && isClose(candidate_.get()))
        return candidate_.get();
    for (int f = 0; f < 3; ++f)
        if (!is_fixed_face(f) && nghbr_[f] && nghbr_[f]->candidate_ && isClose(nghbr_[f]->candidate_.get()))
            return nghbr_[f]->candidate_.get();
    return nullptr;
}

double Triangle::spacing_at(const Vec3 &p) const {
    const double eps = owner_->get_gparam().eps.val;
    double sum = 0, weights = 0;
    for (const Vertex *v : vrtx_) {
        const double d = distance(p, v->get_coor());
        if (d < eps)
            return v->spacing();
        // Weights by inverse distance: spacings 1, 2, 4 at distances 1, 2, 2 give
        // (1+1+2)/(1+0.5+0.5) = 2. Points within eps of a node take its spacing directly, which
        // avoids dividing by zero.
        sum += v->spacing() / d;
        weights += 1 / d;
    }
    return sum / weights;
}

// Inserts a node at the point, or splits a contour segment instead when the point falls on or
// encroaches a fixed face. The node returned may then lie elsewhere than asked, and null means
// nothing was inserted.
Vertex *Triangle::insert_point(const Vec3 &point) {
    Surface *owner = owner_;
    const Tolerance &eps = owner->get_gparam().eps;
    // Rounded before the search, so that the position that is located is also the one stored.
    const Vec3 p = round_point(point, eps);
    Location loc;
    Triangle *c = walk_to(this, p, loc);
    if (loc.is_outside())
        loc = {2, loc.i, -1, -1};
    if (loc.is_inside() || (loc.is_face() && !c->is_fixed_face(loc.i)))
        c = c->find_encroached_face(p, loc);
    if (loc.is_face() && c->is_fixed_face(loc.i)) {
        Segment *s = c->face_segment(loc.i);
        // A fixed contour keeps its nodes.
        if (!s || s->contour()->is_fixed())
            return nullptr;
        Vertex *n = split(s);
        n->set_coor(round_point(n->get_coor(), eps));
        c->insert_at(n, loc);
        return n;
    }
    Vertex *n = owner->new_own_node(p);
    c->insert_at(n, loc);
    return n;
}

// ---------------------------------------------------------------- encroachment and node removal

Vertex *Triangle::split_encroached_face(int i, bool &removed) {
    TRIMORA_CHECK_CELL(this);
    for (Triangle *n : nghbr_)
        if (n)
            TRIMORA_CHECK_CELL(n);
    Surface *owner = owner_;
    // Kept by pointer because the insertion below rearranges the cell, after which index i may
    // mean another node.
    Vertex *o = vrtx_[i];
    Segment *s = face_segment(i);
    Vertex *n = nullptr;
    if (s && !s->contour()->is_fixed()) {
        n = split(s);
        n->set_coor(round_point(n->get_coor(), owner->get_gparam().eps));
        insert_at(n, {2, i, -1, -1});
    }
    removed = false;
    if (!o->get_segment()) {
        // The node's cell is asked for again after the reduction, since the flips may have moved
        // the node to another cell.
        o->get_polygon()->reduce_to_three(o);
        o->get_polygon()->merge_three(o);
        removed = true;
    }
    owner->run_flip_queue();
    return n;
}

// Flips the edges that end at v until only three cells hold it, the state merge_three needs. Each
// flip takes v out of one cell.
void Triangle::reduce_to_three(Vertex *v) {
    // The mesher is single-threaded and this does not call itself: one ring
    // buffer serves every removal.
    static std::vector<RingEntry> ring;
    ring_of(v, ring);
    std::size_t count = ring.size();
    const double eps = owner_->get_gparam().eps.val;
    while (count > 3) {
        bool flipped = false;
        for (const RingEntry &e : ring) {
            Triangle *c = e.cell;
            const int b = c->get_vnum(v);
            if (b < 0)
                continue;
            // Of the two faces at v only this one is tried; the other is the corresponding face of
            // the next cell round v. Flipping it here makes c the cell that loses v and n the one
            // that keeps it.
            const int f = mod3[b + 1];
            Triangle *n = c->nghbr_[f];
            if (!n || n->get_vnum(v) < 0)
                continue;
            const int j = n->get_nbnum(c);
            if (!c->can_flip(f, j))
                continue;
            c->flip(f, j);
            // flip queues only the outer faces of the pair. The new diagonal is queued here
            // because it was made to free the node, not because it is Delaunay.
            n->queue_face(n->get_nbnum(c));
            c->queue_face(c->get_nbnum(n));
            --count;
            flipped = true;
            break;
        }
        if (flipped)
            continue;
        // Example: v at (0,0) inside the square of (1,0), (0,1), (-1,0), (0,-1). Each flip would
        // leave a flat cell along a diagonal. Moved to the centroid (1/3,1/3) of one cell, v can
        // lose its edge to (-1,0).
        TRIMORA_ASSERT(count == 4, "owners_left == 4");
        // No flip is allowed: move the node into one of its cells and try again.
        Triangle *last = nullptr;
        for (const RingEntry &e : ring)
            if (e.cell->get_vnum(v) >= 0)
                last = e.cell;
        const Vec3 cen = (last->vrtx_[0]->get_coor() + last->vrtx_[1]->get_coor() + last->vrtx_[2]->get_coor()) / 3;
        // A move shorter than eps would change nothing, and the loop would repeat the same
        // refusals.
        TRIMORA_ASSERT(distance(cen, v->get_coor()) >= eps,
                       "!(cen - old_v->get_coor()) >= get_owner()->get_gparam()->eps.val");
        v->set_coor(cen);
        // The move changes every cell that still holds v, so their cached areas and centres are
        // dropped before can_flip is asked again.
        for (const RingEntry &e : ring)
            if (e.cell->get_vnum(v) >= 0)
                e.cell->touch();
    }
}

// Removes v by growing this cell over the other two that hold it. Their outer faces, with
// neighbours and fixed flags, become faces f1 and f2 here.
void Triangle::merge_three(Vertex *v) {
    const int b = get_vnum(v);
    TRIMORA_ASSERT(b >= 0, "get_vnum(old_v) >= 0");
    const int f1 = mod3[b + 1], f2 = mod3[b + 2];
    Triangle *a = nghbr_[f1], *c = nghbr_[f2];
    TRIMORA_ASSERT(a && c && a->get_vnum(v) >= 0 && c->get_vnum(v) >= 0, "owners_left == 3");
    TRIMORA_CHECK_CELL(this);
    TRIMORA_CHECK_CELL(a);
    TRIMORA_CHECK_CELL(c);
    // The node of a opposite the shared face is the one corner of the surrounding triangle that
    // this cell lacks; it takes the place of v.
    vrtx_[b] = a->vrtx_[a->get_nbnum(this)];
    const int av = a->get_vnum(v), cv = c->get_vnum(v);
    Triangle *na = a->nghbr_[av], *nc = c->nghbr_[cv];
    nghbr_[f1] = na;
    if (na)
        na->nghbr_[na->get_nbnum(a)] = this;
    nghbr_[f2] = nc;
    if (nc)
        nc->nghbr_[nc->get_nbnum(c)] = this;
    if (a->is_fixed_face(av))
        set_fixed_face(f1, true);
    if (c->is_fixed_face(cv))
        set_fixed_face(f2, true);
    for (Triangle *gone : {a, c}) {
        gone->set_deleted();
        for (Triangle *&n : gone->nghbr_)
            n = nullptr;
    }
    touch();
    // The corners may still point to one of the deleted cells, so all three are bound to the
    // survivor.
    bind_nodes();
    queue_face(f1);
    queue_face(f2);
    TRIMORA_CHECK_CELL(this);
}

}  // namespace trimora
