#include "mesher/segment.h"

#include "mesher/block.h"
#include "mesher/contour.h"
#include "mesher/errors.h"
#include "mesher/surface.h"
#include "mesher/triangle.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace trimora {

namespace {

std::uint64_t NextSegmentId = 1;

std::string ContourName(const Contour *c) { return "contour " + std::to_string(c->get_id()); }

bool IsEndOfChain(const Vertex *v, const Segment *s) {
    return (s->get_v(0) == v && !s->previous()) || (s->get_v(1) == v && !s->next());
}

bool HasNode(const Segment *s, const Vertex *v) { return s && (s->get_v(0) == v || s->get_v(1) == v); }

// True when p lies on the segment from a to b for the mesher: between the ends
// (farther than tol from both along it) and either no farther than tol from its
// line, as cell location has it, or so near that the cell (a, b, p) would be flat
// by the flip test (area below tol). In the second case no flip can make ab an
// edge: any cell on ab on p's side that leaves p out is flatter still.
bool LiesOnSegment(const Vec3 &p, const Vec3 &a, const Vec3 &b, double tol) {
    const Vec3 d = b - a;
    const double l = length(d);
    if (!(l > 0))
        return false;
    const double along = dot(p - a, d) / l;
    const double twiceArea = std::fabs(cross(d, p - a).z);
    return along > tol && along < l - tol && (twiceArea / l <= tol || twiceArea / 2 < tol);
}

}  // namespace

Segment::Segment(Contour *contour, Vertex *a, Vertex *b)
    : id_(NextSegmentId++), v_{a, b}, contour_(contour) {}

Vertex *Segment::get_v(int n) const {
    TRIMORA_ASSERT(n >= 0 && n < 2, "n>=0 && n<2");
    return v_[n];
}

double Segment::length() const { return distance(v_[0]->get_coor(), v_[1]->get_coor()); }

std::pair<Triangle *, int> Segment::find_edge() const {
    Triangle *cell = v_[0]->get_polygon();
    TRIMORA_ASSERT(cell && !cell->is_deleted(), "!vrtx[0]->get_polygon()->is_deleted()");
    static std::vector<RingEntry> ring;
    // Where contours meet at a node the region may pinch there: the node's cells
    // then make more than one fan, and its cell may lie in a fan without this
    // edge. The other end's ring finds it then, unless both ends pinch (a side
    // of one interval between two such nodes): then the block's cells are
    // searched. A ring cut by no boundary is every cell of its node, so a miss
    // there is no edge.
    bool cut = false;
    for (const Vertex *end : v_) {
        if (!end->get_polygon() || end->get_polygon()->is_deleted())
            continue;
        ring_of(end, ring);
        for (const RingEntry &e : ring) {
            int f = e.cell->face_of(this);
            if (f >= 0)
                return {e.cell, f};
            cut = cut || !e.cell->neighbour(mod3[e.index + 1]) || !e.cell->neighbour(mod3[e.index + 2]);
        }
    }
    if (cut)
        for (const auto &c : cell->get_owner()->cells())
            if (!c->is_deleted())
                if (int f = c->face_of(this); f >= 0)
                    return {c.get(), f};
    return {nullptr, -1};
}

namespace {

// Whether inserting p at loc in c makes a cell whose area is no more than the
// cell check allows (eps squared): inside, the three cells about p; on face i,
// the halves of c and of the cell across it.
bool SplitWouldBeFlat(const Triangle *c, const Location &loc, const Vec3 &p, double eps) {
    const auto flat = [&](const Triangle *t, int j, int k) {
        const Vec3 &a = t->get_v(mod3[j])->get_coor(), &b = t->get_v(mod3[k])->get_coor();
        return length(cross(b - a, p - a)) / 2 <= eps * eps;
    };
    if (loc.is_inside())
        return flat(c, 1, 2) || flat(c, 2, 0) || flat(c, 0, 1);
    if (!loc.is_face())
        return false;
    const auto halves = [&](const Triangle *t, int i) { return flat(t, i, i + 1) || flat(t, i + 2, i); };
    const Triangle *x = c->neighbour(loc.i);
    return halves(c, loc.i) || (x && halves(x, x->get_nbnum(c)));
}

}  // namespace

Vertex *Segment::recover(bool flipsOnly) {
    if (contour_->is_fixed() || flipsOnly) {
        recover_by_flips();
        return nullptr;
    }
    Triangle *start = v_[0]->get_polygon();
    Block *block = start->get_owner();
    // A segment that must be split below the point tolerance crosses another
    // contour (or touches it): halving would go on until the nodes coincide.
    Vec3 p = point_between(this);
    if (length() <= 4 * block->get_gparam().eps.val || p == v_[0]->get_coor() ||
        p == v_[1]->get_coor())
        throw input_error("bad contour data - crossing contours", ContourName(contour_));
    Vertex *n = split(this);
    Location loc;
    // The walk through the triangulation of contours that do not cross ends; it
    // runs in a circle here only among nodes that the halving brought within the
    // point tolerance of another contour.
    Triangle *c = try_walk_to(start, n->get_coor(), loc);
    if (!c)
        throw input_error("bad contour data - crossing contours", ContourName(contour_));
    TRIMORA_ASSERT(!loc.is_outside() && !loc.is_vertex(), "!loc.is_outside() && !loc.is_vertex()");
    const double eps = block->get_gparam().eps.val;
    for (int i = 0; i < 3; ++i)
        if (distance(c->get_v(i)->get_coor(), n->get_coor()) <= eps)
            throw input_error("bad contour data - crossing contours", ContourName(contour_));
    // Halving towards another contour ends with the node so near it that a cell
    // of the split would be flat.
    if (SplitWouldBeFlat(c, loc, n->get_coor(), eps))
        throw input_error("bad contour data - crossing contours", ContourName(contour_));
    c->insert_at(n, loc);
    block->run_flip_queue();
    return n;
}

void Segment::recover_by_flips() {
    Vertex *a = v_[0], *b = v_[1];
    const Vec3 pa = a->get_coor(), pb = b->get_coor();
    const double tol = a->get_polygon()->get_owner()->get_gparam().eps.val;
    const std::size_t nCells = a->get_polygon()->get_owner()->cells().size();

    auto crossesSide = [&](const Triangle *c, int face) {
        return crossing(pa, pb, c->get_v(mod3[face + 1])->get_coor(),
                        c->get_v(mod3[face + 2])->get_coor(), tol);
    };
    auto holdsEnd = [&](const Triangle *c) {
        for (int i = 0; i < 3; ++i)
            if (c->get_v(i) == b || distance(c->get_v(i)->get_coor(), pb) < tol)
                return true;
        return false;
    };
    // A node on the segment makes it an edge of no triangulation that the flips
    // may reach: the contours cross or touch. A contour that crosses a fixed one
    // gets there: every pass of the recovery halves its crossing segment, until a
    // new node lands on the fixed segment. The trace would then find no way on
    // (its crossing test ignores the sides at that node) or the flips none.
    auto refuseNodeOnSegment = [&](const Triangle *c) {
        for (int i = 0; i < 3; ++i) {
            const Vertex *v = c->get_v(i);
            if (v != a && v != b && LiesOnSegment(v->get_coor(), pa, pb, tol))
                throw input_error("bad contour data - crossing contours", ContourName(contour_));
        }
    };
    // No flip removes a fixed face or a segment of a fixed contour, so a segment
    // that crosses one can never become an edge: the contours cross.
    auto refuseFixedSide = [&](const Triangle *c, int face) {
        const Segment *s = segment_between(c->get_v(mod3[face + 1]), c->get_v(mod3[face + 2]));
        if (c->is_fixed_face(face) || (s && s->contour()->is_fixed()))
            throw input_error("bad contour data - crossing contours", ContourName(contour_));
    };
    // The cells that the segment passes through, from a's cell to b's.
    static std::vector<RingEntry> ring;
    auto trace = [&]() {
        std::vector<Triangle *> chain;
        Triangle *cur = nullptr;
        int face = -1;
        ring_of(a, ring);
        for (const RingEntry &e : ring)
            if (crossesSide(e.cell, e.index)) {
                cur = e.cell;
                face = e.index;
                break;
            }
        if (!cur) {
            for (const RingEntry &e : ring)
                refuseNodeOnSegment(e.cell);
            return chain;
        }
        refuseNodeOnSegment(cur);
        refuseFixedSide(cur, face);
        chain.push_back(cur);
        while (true) {
            Triangle *next = cur->neighbour(face);
            TRIMORA_ASSERT(next != nullptr, "curcell != 0");
            chain.push_back(next);
            if (holdsEnd(next))
                break;
            refuseNodeOnSegment(next);
            int back = next->get_nbnum(cur), f = -1;
            for (int k = 0; k < 3 && f < 0; ++k)
                if (k != back && crossesSide(next, k))
                    f = k;
            if (f < 0 || chain.size() > nCells)
                TRIMORA_IMPOSSIBLE();
            refuseFixedSide(next, f);
            cur = next;
            face = f;
        }
        return chain;
    };

    enum class Pass { Done, Changed, NoChange };
    auto pass = [&](bool forced) {
        std::vector<Triangle *> chain = trace();
        if (chain.size() < 2)
            return Pass::Done;
        bool changed = false;
        for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
            Triangle *c = chain[k], *d = chain[k + 1];
            int i = c->get_nbnum(d), j = d->get_nbnum(c);
            if (!c->can_flip(i, j))
                continue;
            bool stillCrosses = crossing(pa, pb, c->get_v(i)->get_coor(), d->get_v(j)->get_coor(), tol);
            if (!forced && stillCrosses)
                continue;
            c->flip(i, j);
            if (chain.size() == 2)
                return Pass::Done;
            std::vector<Triangle *> shorter = trace();
            if (!stillCrosses) {
                // One of the two new cells left the chain.
                if (shorter.size() + 1 != chain.size())
                    TRIMORA_IMPOSSIBLE();
                return Pass::Changed;
            }
            chain = std::move(shorter);
            changed = true;
        }
        return changed ? Pass::Changed : Pass::NoChange;
    };

    const std::size_t n = trace().size();
    for (std::size_t round = 0; round < n * n; ++round) {
        Pass r;
        while ((r = pass(false)) == Pass::Changed) {
        }
        if (r == Pass::Done)
            return;
        r = pass(true);
        if (r == Pass::Done)
            return;
        // Unless a node lies on the segment, some crossed side of the chain always
        // joins a strictly convex pair; when none may flip, each flip would make a
        // flat cell (or undo a fixed face): the halving of a contour across
        // another crowded its nodes beside the segment. Nothing changed, so no
        // later round can do better.
        if (r == Pass::NoChange)
            throw input_error("bad contour data - crossing contours", ContourName(contour_));
    }
    TRIMORA_IMPOSSIBLE();
}

void split_at(Segment *s, Vertex *n) {
    Vertex *oldEnd = s->v_[1];
    Segment *added = s->contour()->insert_segment_after(s, n, oldEnd);
    s->v_[1] = n;
    n->set_segment(added);
    oldEnd->set_segment(added);
    if (s->v_[0]->spacing() > 0)
        n->set_spacing(std::min(added->length(), s->length()));
}

Vec3 point_between(const Segment *s) {
    return s->contour()->point_between(s->get_v(0)->get_coor(), s->get_v(1)->get_coor());
}

Vertex *split(Segment *s) {
    Contour *c = s->contour();
    for (Block *b : c->owners())
        b->add_changed_contour(c);
    Vertex *n = c->new_inner_node(point_between(s));
    split_at(s, n);
    return n;
}

Segment *segment_between(const Vertex *a, const Vertex *b) {
    Segment *sa = a->get_segment();
    Segment *sb = b->get_segment();
    if (!sa || !sb)
        return nullptr;
    if (sa == sb || HasNode(sa, b))
        return sa;
    if (HasNode(sb, a))
        return sb;
    for (Segment *s : {sa->next(), sa->previous()})
        if (HasNode(s, b))
            return s;
    for (Segment *s : {sb->next(), sb->previous()})
        if (HasNode(s, a))
            return s;
    // Two end nodes whose links name other contours: a contour of one segment.
    if (IsEndOfChain(a, sa) && IsEndOfChain(b, sb)) {
        Triangle *cell = a->get_polygon();
        TRIMORA_ASSERT(cell != nullptr, "v0->get_polygon()!=0");
        return cell->get_owner()->single_segment_between(a, b);
    }
    return nullptr;
}

bool sharp_corner(const Vertex *a, const Vertex *b) {
    Segment *sa = a->get_segment(), *sb = b->get_segment();
    if (!sa || !sb)
        return false;
    Contour *ca = sa->contour(), *cb = sb->contour();
    if (ca == cb)
        return false;
    if (a == ca->start_node() || a == ca->end_node() || b == cb->start_node() || b == cb->end_node())
        return false;
    const Vertex *shared = nullptr;
    for (const Vertex *p : {ca->start_node(), ca->end_node()})
        if (p == cb->start_node() || p == cb->end_node())
            shared = p;
    if (!shared)
        return false;
    const Vec3 &c = shared->get_coor();
    return dot(unit(a->get_coor() - c), unit(b->get_coor() - c)) > 0.5;
}

bool crossing(const Vec3 &p0, const Vec3 &p1, const Vec3 &q0, const Vec3 &q1, double tol, Vec3 *x) {
    Vec3 u = unit(p1 - p0), w = unit(q1 - q0);
    double det = u.x * w.y - u.y * w.x;
    if (det == 0)
        return false;
    Vec3 d = q0 - p0;
    double s = (d.x * w.y - d.y * w.x) / det;
    Vec3 cross = p0 + s * u;
    if (x)
        *x = cross;
    double lp = distance(p0, p1), lq = distance(q0, q1);
    return distance(cross, p0) <= lp - tol && distance(cross, p1) <= lp - tol &&
           distance(cross, q0) <= lq - tol && distance(cross, q1) <= lq - tol;
}

Vec3 circle_centre(const Vec3 &p, const Vec3 &q, const Vec3 &r) {
    Vec3 b = q - p, c = r - p;
    double d = 2 * (b.x * c.y - b.y * c.x);
    if (d == 0)
        return p;
    double bb = dot(b, b), cc = dot(c, c);
    return {p.x + (c.y * bb - b.y * cc) / d, p.y + (b.x * cc - c.x * bb) / d, p.z};
}

}  // namespace trimora
