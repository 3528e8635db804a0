// The second stage of a surface: the boundary made fine enough for good cells.

#include "mesher/errors.h"
#include "mesher/segment.h"
#include "mesher/surface.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <unordered_map>

namespace trimora {

namespace {

// Boundary refinement may make this many times the nodes that the interval
// counts and the region's area call for. Valid regions stay far below it; a
// sliver of almost no area between contours that nearly coincide would be split
// into millions of nodes.
constexpr double BoundarySplitFactor = 100;
constexpr double MinBoundarySplits = 10000;

}  // namespace

double Surface::boundary_split_budget() const {
    double nodes = 0, shortest = 0;
    for (const Contour *c : contours_)
        for (const Segment *s = c->first_segment(); s; s = s->next()) {
            const double l = s->length();
            if (l > 0 && (l < shortest || shortest == 0))
                shortest = l;
            ++nodes;
        }
    double area = 0;
    for (const auto &t : cells_)
        if (!t->is_deleted())
            area += std::fabs(t->fresh_volume().z);
    // The nodes of a mesh of the region at the finest interval of its contours.
    const double inner = shortest > 0 ? area / (shortest * shortest) : 0;
    return BoundarySplitFactor * std::min(nodes + inner, 1e15) + MinBoundarySplits;
}

void Surface::spend_boundary_split(const Contour *c) {
    if (boundarySplitsLeft_ < 0)
        boundarySplitsLeft_ = boundary_split_budget();
    if (boundarySplitsLeft_ < 1)
        throw input_error("bad contour data - boundary refinement does not end",
                          "contour " + std::to_string(c->get_id()));
    boundarySplitsLeft_ -= 1;
}

void Surface::refine_boundary() {
    report_stage("Refining boundary...");
    if (cells_.empty())
        return;
    fix_encroached_faces();
    derive_node_spacing();
    refine_boundary_faces();
    purge_deleted_cells();
}

bool Surface::fix_encroached_faces() {
    report_stage("Fixing encroached faces...");
    bool any = false;
    while (!cells_.empty()) {
        report_pass();
        bool changed = false;
        for (Contour *c : contours_) {
            for (Segment *s = c->first_segment(); s; s = s->next()) {
                report_step("face");
                auto [cell, i] = s->find_edge();
                TRIMORA_ASSERT(cell != nullptr, "c != 0");
                bool encroached = cell->is_face_encroached(i) && !cell->in_sharp_corner();
                // A two-sided contour has a cell on each side; either may encroach.
                if (!encroached && c->is_two_sided()) {
                    if (Triangle *other = cell->neighbour(i)) {
                        const int j = other->get_nbnum(cell);
                        if (other->is_face_encroached(j) && !other->in_sharp_corner()) {
                            cell = other;
                            i = j;
                            encroached = true;
                        }
                    }
                }
                if (!encroached)
                    continue;
                if (!c->is_fixed())
                    spend_boundary_split(c);
                bool removed = false;
                Vertex *n = cell->split_encroached_face(i, removed);
                if (removed)
                    TRIMORA_IMPOSSIBLE();
                if (n)
                    changed = true;
            }
        }
        purge_deleted_cells();
        if (!changed)
            break;
        any = true;
    }
    add_state(StateEncroachedFixed);
    return any;
}

bool Surface::lower_spacing(Vertex *p) {
    const double g = get_gparam().growth_ratio;
    const double old = p->spacing();
    double spacing = old;
    static std::vector<RingEntry> ring;
    ring_of(p, ring);
    for (const RingEntry &e : ring) {
        for (int k = 0; k < 3; ++k) {
            const Vertex *r = e.cell->get_v(k);
            if (r == p || sharp_corner(p, r))
                continue;
            const double d = distance(p->get_coor(), r->get_coor());
            if (d < spacing || spacing < 0)
                spacing = d;
            // At most (r's spacing + (g - 1) d) / g: the spacing grows by the ratio g
            // over a distance equal to itself.
            if (r->spacing() > 0 && r->spacing() < spacing) {
                const double t = (r->spacing() - (1 - g) * d) / g;
                if (t < spacing)
                    spacing = t;
            }
        }
    }
    p->set_spacing(spacing);
    return old < 0 || spacing < old;
}

void Surface::derive_node_spacing() {
    const std::vector<Vertex *> nodes = collect_boundary_nodes();
    std::unordered_map<const Vertex *, bool> queued;  // contour node -> waiting in the queue
    queued.reserve(nodes.size());
    for (Vertex *v : nodes) {
        v->set_spacing(-1);
        queued.emplace(v, true);
    }
    // Spacings only fall, and each is the minimum of terms that grow with the
    // neighbours' spacings: every order of updates ends in the same values. So
    // after one sweep in list order only the neighbours of a node whose spacing
    // fell are looked at again, instead of sweeping the whole boundary.
    for (Vertex *v : nodes)
        lower_spacing(v);
    std::deque<Vertex *> queue(nodes.begin(), nodes.end());
    std::vector<RingEntry> ring;
    while (!queue.empty()) {
        Vertex *p = queue.front();
        queue.pop_front();
        queued[p] = false;
        if (!lower_spacing(p))
            continue;
        ring_of(p, ring);
        for (const RingEntry &e : ring)
            for (int k = 0; k < 3; ++k) {
                Vertex *r = e.cell->get_v(k);
                auto it = queued.find(r);
                if (it != queued.end() && !it->second) {
                    it->second = true;
                    queue.push_back(r);
                }
            }
    }
    add_state(StateSpacingDerived);
}

bool Surface::refine_boundary_faces() {
    const GParam &g = get_gparam();
    bool any = false;
    while (!cells_.empty()) {
        report_pass();
        bool changed = false;
        for (Contour *c : contours_) {
            if (c->is_fixed())
                continue;
            for (Segment *s = c->first_segment(); s;) {
                report_step("segment");
                Vertex *a = s->get_v(0), *b = s->get_v(1);
                if (a->spacing() + b->spacing() - g.eps.val > s->length()) {
                    s = s->next();
                    continue;
                }
                auto [cell, i] = s->find_edge();
                TRIMORA_ASSERT(cell != nullptr, "c != 0");
                spend_boundary_split(c);
                Vertex *n = split(s);
                n->set_coor(round_point(n->get_coor(), g.eps));
                cell->insert_at(n, {2, i, -1, -1});
                run_flip_queue();
                n->set_spacing(-1);
                lower_spacing(n);
                lower_spacing(a);
                lower_spacing(b);
                // The same segment, now its first half, is tested again.
                changed = true;
            }
        }
        if (!changed)
            break;
        any = true;
    }
    return any;
}

}  // namespace trimora
