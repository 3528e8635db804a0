// The third and fourth stages of a surface: inner nodes by the advancing front,
// then filtering and smoothing.

#include "mesher/errors.h"
#include "mesher/segment.h"
#include "mesher/surface.h"

#include <algorithm>
#include <cmath>

namespace trimora {

namespace {

// Squared cosine of a cell's smallest angle, which lies opposite its shortest side
// (law of cosines); that cosine is at least 1/2, so squaring keeps the order.
double smallest_angle_cosine2(const Triangle *t) {
    const Vec3 &a = t->get_v(0)->get_coor();
    const Vec3 &b = t->get_v(1)->get_coor();
    const Vec3 &c = t->get_v(2)->get_coor();
    const double x = dot(b - c, b - c), y = dot(c - a, c - a), z = dot(a - b, a - b);
    const double s = std::min({x, y, z});
    const double p = x + y + z - s;  // the two longer sides' squares, summed
    if (!(s > 0.0))
        return 1.0;
    const double q = (x * y * z) / s;  // and multiplied
    const double n = p - s;
    return n * n / (4.0 * q);
}

// The ring's worst cell: the largest of those squared cosines.
double worst_cosine2(const std::vector<RingEntry> &ring) {
    double worst = 0.0;
    for (const RingEntry &e : ring)
        worst = std::max(worst, smallest_angle_cosine2(e.cell));
    return worst;
}

}  // namespace

void Surface::insert_nodes() {
    for (const auto &cell : cells_)
        cell->touch();
    if (cells_.empty())
        return;
    if (!(state() & StateEncroachedFixed))
        fix_encroached_faces();
    if (get_gparam().front == 1) {
        if (!(state() & StateSpacingDerived))
            derive_node_spacing();
        insert_nodes_front();
    }
    purge_deleted_cells();
}

bool Surface::insert_nodes_front() {
    report_stage("Inserting nodes - advancing front...");
    const GParam &g = get_gparam();
    // Cells are created at the tail of the list and keep their order, so the list
    // order is the creation order: the active cells of a pass, in list order, are
    // the logged ones sorted by creation. A pass costs what its front costs, not
    // what the whole mesh does.
    activated_.clear();
    for (const auto &cell : cells_)
        if (!cell->is_deleted() && cell->is_active())
            activated_.push_back(cell.get());
    logActive_ = true;
    double longest = 0;
    for (const Contour *c : contours_)
        for (const Segment *s = c->first_segment(); s; s = s->next())
            longest = std::max(longest, s->length());
    encroachmentReach_ = longest / 2;
    std::vector<Triangle *> active, holders;
    bool any = false;
    for (int pass = 1;; ++pass) {
        if (g.front_passes != 0 && pass > g.front_passes)
            break;
        report_pass();
        active.swap(activated_);
        activated_.clear();
        std::sort(active.begin(), active.end(), [](const Triangle *a, const Triangle *b) { return a->id() < b->id(); });
        active.erase(std::unique(active.begin(), active.end()), active.end());
        holders.clear();
        for (Triangle *t : active) {
            if (t->is_deleted() || !t->is_active())
                continue;
            if (t->is_small_enough()) {
                t->set_active(false);
                continue;
            }
            t->make_candidate();
            activated_.push_back(t);
            if (t->has_candidate())
                holders.push_back(t);
        }
        // Cells appended during this sweep hold no candidate.
        bool inserted = false;
        for (Triangle *t : holders) {
            if (t->is_deleted() || !t->has_candidate())
                continue;
            report_step("vertex");
            std::unique_ptr<Vertex> candidate = t->take_candidate();
            Triangle *c = accept_candidate(candidate.get());
            if (!c)
                continue;
            Location loc;
            Triangle *test = walk_to(c, candidate->get_coor(), loc);
            TRIMORA_ASSERT(test == c, "test == outcell");
            Vertex *n = c->insert_point(candidate->get_coor());
            // A point on a fixed contour is dropped: that contour keeps its nodes.
            if (!n)
                continue;
            n->set_spacing(candidate->spacing());
            run_flip_queue();
            inserted = true;
        }
        purge_deleted_cells();
        if (!inserted)
            break;
        any = true;
    }
    logActive_ = false;
    encroachmentReach_ = HUGE_VAL;
    activated_.clear();
    return any;
}

Triangle *Surface::accept_candidate(Vertex *p) {
    const GParam &g = get_gparam();
    Location loc;
    Triangle *c = walk_to(p->get_polygon(), p->get_coor(), loc);
    if (loc.is_outside())
        return nullptr;
    while (true) {
        Vertex *r = c->find_close_node(p);
        if (!r)
            return c;
        if (c->get_vnum(r) >= 0)
            return nullptr;
        // r is another candidate, held by the cell that made it.
        Triangle *holder = r->get_polygon();
        if (g.merge_midpoint) {
            p->set_coor((p->get_coor() + r->get_coor()) / 2);
            p->set_spacing((p->spacing() + r->spacing()) / 2);
        } else if (r->spacing() < p->spacing()) {
            return nullptr;
        }
        holder->take_candidate(r);
        c = walk_to(c, p->get_coor(), loc);
        if (loc.is_outside())
            return nullptr;
    }
}

void Surface::improve() {
    if (!cells_.empty()) {
        filter();
        for (int k = 0; k < 3; ++k)
            smooth();
    }
    purge_deleted_cells();
    removed_.clear();
}

bool Surface::filter() {
    report_stage("Filtering...");
    bool any = false;
    std::vector<RingEntry> ring;
    while (true) {
        report_pass();
        bool removed = false;
        for (auto &slot : ownNodes_) {
            Vertex *v = slot.get();
            if (!v)
                continue;
            report_step("vertex");
            ring_of(v, ring);
            if (int(ring.size()) > filter_valence_limit())
                continue;
            ring.front().cell->reduce_to_three(v);
            v->get_polygon()->merge_three(v);
            run_flip_queue();
            // The deleted cells still name the node until they are purged.
            removed_.push_back(std::move(slot));
            removed = true;
        }
        std::erase(ownNodes_, nullptr);
        if (!removed)
            break;
        any = true;
    }
    return any;
}

bool Surface::smooth() {
    report_stage("Smoothing...");
    bool moved = false;
    std::vector<RingEntry> ring;
    for (const auto &node : ownNodes_) {
        Vertex *p = node.get();
        ring_of(p, ring);
        Vec3 sum;
        int n = 0;
        for (const RingEntry &e : ring)
            for (int k = 0; k < 3; ++k)
                if (k != e.index) {
                    sum += e.cell->get_v(k)->get_coor();
                    ++n;
                }
        if (n == 0)
            continue;
        moved = smooth_node(p, sum / double(n), ring);
    }
    run_flip_queue();
    return moved;
}

bool Surface::smooth_node(Vertex *p, const Vec3 &mean, const std::vector<RingEntry> &ring) {
    // Plain Laplacian smoothing can pull a node next to a curved contour so close
    // to it that the cells there get thin, so a move is kept only when the smallest
    // angle around the node does not get worse (Freitag, Jones & Plassmann 1995,
    // "smart" Laplacian smoothing). When the worst angle stays small, the
    // node's worst cell is reshaped directly.
    const Vec3 old = p->get_coor();
    const double before = worst_cosine2(ring);
    double best = before;
    Vec3 target = old;
    auto attempt = [&](const Vec3 &q) {
        if (!move_node(p, q, ring))
            return;
        const double now = worst_cosine2(ring);
        p->set_coor(old);
        if (now < best) {
            best = now;
            target = q;
        }
    };
    attempt(mean);
    // cos^2 40 degrees: nodes whose worst angle stays below it get a second try.
    if (best > 0.5868240888334652) {
        // Pull the node part of the way towards the apex of the equilateral cell on
        // the far side of its worst cell.
        const Vec3 base = target;
        p->set_coor(base);
        const RingEntry *worst = nullptr;
        double worst_cos = -1.0;
        for (const RingEntry &e : ring) {
            const double c = smallest_angle_cosine2(e.cell);
            if (c > worst_cos) {
                worst_cos = c;
                worst = &e;
            }
        }
        const Vec3 &a = worst->cell->get_v((worst->index + 1) % 3)->get_coor();
        const Vec3 &b = worst->cell->get_v((worst->index + 2) % 3)->get_coor();
        const Vec3 normal = cross(a - base, b - base);
        const Vec3 apex = (a + b) / 2 + cross(normal, b - a) * (std::sqrt(3.0) / 2 / length(normal));
        p->set_coor(old);
        for (double f : {0.5, 0.25, 0.125})
            attempt(base + (apex - base) * f);
    }
    if (best >= before)
        return false;
    p->set_coor(target);
    // A refused last try cached measures of the old place.
    for (const RingEntry &e : ring)
        e.cell->touch();
    return true;
}

bool Surface::move_node(Vertex *p, const Vec3 &q, const std::vector<RingEntry> &ring) {
    // The cached area vectors keep the orientation before the move.
    for (const RingEntry &e : ring)
        e.cell->compute_volume();
    const Vec3 old = p->get_coor();
    p->set_coor(q);
    for (const RingEntry &e : ring)
        if (e.cell->is_spoiled()) {
            p->set_coor(old);
            return false;
        }
    for (const RingEntry &e : ring)
        e.cell->touch();
    return true;
}

}  // namespace trimora
