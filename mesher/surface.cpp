/*
 * Holds the cells of one meshed region and the contours that bound it, from the triangle that
 * encloses all nodes to the insertion of nodes that later splits add to the contours. prepare
 * points the contours' nodes at segments and cells of this surface, and absorb_boundary_nodes
 * starts its walks from those links. Deleted cells stay in cells_ until purge_deleted_cells drops
 * them, so loops over the cells test is_deleted first. A node where contours meet belongs to
 * several of them and is gathered in a set, so it is handled once.
 */
#include "mesher/surface.h"

#include "mesher/errors.h"
#include "mesher/segment.h"

#include <algorithm>
#include <cmath>

namespace trimora {

Surface::Surface(std::unique_ptr<GParam> params, ProgressReporter *progress)
    : Block(std::move(params), progress), Boundary(-1, false, false) {}

Surface::~Surface() = default;

// A cell goes back to the pool of the surface that owns it, so it must be released while that
// surface still exists.
void CellRelease::operator()(Triangle *cell) const { cell->get_owner()->cellPool_.release(cell); }

// Only the pointer is kept: the contour must outlive its use here.
void Surface::add_contour(Contour *c) { contours_.push_back(c); }

Triangle *Surface::new_cell(Vertex *a, Vertex *b, Vertex *c) {
    CellPtr cell(cellPool_.make(this, a, b, c));
    cells_.push_back(std::move(cell));
    note_active(cells_.back().get());
    return cells_.back().get();
}

Triangle *Surface::new_cell(Vertex *a, Vertex *b, Vertex *c, Triangle *n0, Triangle *n1,
                            Triangle *n2) {
    CellPtr cell(cellPool_.make(this, a, b, c, n0, n1, n2));
    cells_.push_back(std::move(cell));
    note_active(cells_.back().get());
    return cells_.back().get();
}

Triangle *Surface::first_live_cell() const {
    for (const auto &c : cells_)
        if (!c->is_deleted())
            return c.get();
    return nullptr;
}

// End nodes wait in the set until all contours are seen. Calling f per contour would reach a
// shared end twice, and the mappings below would transform it twice. The corners of the enclosing
// triangle are not visited.
void Surface::for_each_node(const std::function<void(Vertex *)> &f) {
    std::set<Vertex *, ByCreation> ends;
    for (Contour *c : contours_) {
        for (const auto &v : c->inner_nodes())
            f(v.get());
        if (c->first_segment()) {
            ends.insert(c->start_node());
            ends.insert(c->end_node());
        }
    }
    for (Vertex *v : ends)
        f(v);
    for (const auto &v : ownNodes_)
        f(v.get());
}

// Overwrites the coordinates in place, so each call needs its map_nodes_to_global before the next
// one.
void Surface::map_nodes_to_local() {
    for_each_node([this](Vertex *v) { v->set_coor(to_local(v->get_coor())); });
}

void Surface::map_nodes_to_global() {
    for_each_node([this](Vertex *v) { v->set_coor(to_global(v->get_coor())); });
}

void Surface::prepare() {
    for (Contour *c : contours_) {
        if (!c->first_segment())
            continue;
        // At an end shared by several contours the last one in the list wins; segment_between
        // allows for links that name another contour.
        c->start_node()->set_segment(c->first_segment());
        c->end_node()->set_segment(c->last_segment());
    }
    for (const auto &cell : cells_) {
        if (cell->is_deleted())
            continue;
        for (int k = 0; k < 3; ++k)
            if (cell->get_v(k)->get_segment())
                cell->get_v(k)->set_polygon(cell.get());
    }
    add_state(StatePrepared);
}

// Inserts the nodes of changed contours that have no cell here yet. Segments are taken from the
// contour's start, so a already has a cell when b is located: it was there before or was inserted
// one step earlier.
void Surface::absorb_boundary_nodes() {
    if (cells_.empty())
        return;
    bool inserted = false;
    std::vector<RingEntry> ring;
    for (Contour *c : changed_) {
        for (Segment *s = c->first_segment(); s; s = s->next()) {
            Vertex *a = s->get_v(0), *b = s->get_v(1);
            // A node on a contour shared with another surface may hold a cell of that one, so the
            // owner is compared too.
            if (b->get_polygon() && b->get_polygon()->get_owner() == this)
                continue;
            Location loc;
            Triangle *cell = walk_to(a->get_polygon(), b->get_coor(), loc);
            if (loc.is_inside()) {
                // The new node belongs on the boundary; rounding can place it just inside, so a
                // face without neighbour is preferred to splitting the interior.
                int boundary = cell->get_nbnum(nullptr);
                if (boundary >= 0)
                    loc = {2, boundary, -1, -1};
            } else if (loc.is_outside()) {
                Triangle *last = cell;
                Location lastLoc = loc;
                bool onFace = false;
                // Where the region pinches at a, the walk may have started in the wrong fan. Each
                // cell around a is tried until one has b on a face; failing that, the last walk's
                // exit face is used.
                ring_of(a, ring);
                for (const RingEntry &e : ring) {
                    last = walk_to(e.cell, b->get_coor(), lastLoc);
                    if (lastLoc.is_face()) {
                        onFace = true;
                        break;
                    }
                }
                cell = last;
                loc = onFace ? lastLoc : Location{2, lastLoc.i, -1, -1};
            }
            // The face that joins a and the next node of the contour found in the cell.
            int ia = cell->get_vnum(a);
            // Several new nodes may follow one another, so the search runs on to the first later
            // node that the cell holds. A face has the number of the vertex opposite it and the
            // three numbers add up to 3: with a at 0 and that node at 2, the face is 3 - 0 - 2 =
            // 1.
            for (Segment *t = s->next(); t && ia >= 0; t = t->next()) {
                int k = cell->get_vnum(t->get_v(1));
                if (k >= 0) {
                    loc = {2, 3 - ia - k, -1, -1};
                    break;
                }
            }
            cell->insert_at(b, loc);
            inserted = true;
        }
    }
    if (inserted)
        run_flip_queue();
    changed_.clear();
}

// The queues and node links are cleared first, since their tests read the deleted cells; the cells
// themselves go last.
void Surface::purge_deleted_cells() {
    if (nDeleted_ == 0)
        return;
    nDeleted_ = 0;
    // Nothing may keep pointing at a cell that is destroyed.
    std::erase_if(flipQueue_, [](const std::pair<Triangle *, int> &q) { return q.first->is_deleted(); });
    std::erase_if(activated_, [](const Triangle *t) { return t->is_deleted(); });
    for (const auto &cell : cells_) {
        if (!cell->is_deleted())
            continue;
        for (int k = 0; k < 3; ++k)
            if (cell->get_v(k)->get_polygon() == cell.get())
                cell->get_v(k)->set_polygon(nullptr);
    }
    std::erase_if(cells_, [](const CellPtr &c) { return c->is_deleted(); });
}

std::vector<Vertex *> Surface::collect_boundary_nodes() const {
    std::vector<Vertex *> nodes;
    std::set<Vertex *, ByCreation> ends;
    for (Contour *c : contours_) {
        for (const auto &v : c->inner_nodes())
            nodes.push_back(v.get());
        if (c->first_segment()) {
            ends.insert(c->start_node());
            ends.insert(c->end_node());
        }
    }
    nodes.insert(nodes.end(), ends.begin(), ends.end());
    return nodes;
}

// Destroys the corners of an earlier call, so no cell in use may still refer to them.
std::array<Vertex *, 3> Surface::make_enclosing_cells(const std::vector<Vertex *> &nodes) {
    const double eps = get_gparam().eps.val;
    Vec3 c;
    for (Vertex *v : nodes)
        c += v->get_coor();
    if (!nodes.empty())
        c = c / double(nodes.size());
    double r = 0;
    for (Vertex *v : nodes)
        r = std::max(r, distance(v->get_coor(), c));

    // Directions from the centre; a node at the centre gives no direction and is
    // passed over, so the triangle never degenerates.
    Vec3 u(1, 0, 0);
    if (!nodes.empty()) {
        Vec3 d = unit(nodes.front()->get_coor() - c);
        if (length(d) > 0)
            u = d;
    }
    Vec3 v(0, 1, 0);
    for (std::size_t k = 1; k < nodes.size(); ++k) {
        Vec3 d = unit(nodes[k]->get_coor() - c);
        if (length(d) > 0 && std::fabs(dot(d, unit(u))) < 1 - eps)
            v = d;
    }
    Vec3 m = cross(u, v);
    if (length(m) > 0)
        m = unit(m);
    Vec3 w = cross(m, u);
    // When all nodes lie on a line parallel to the default v, the cross products vanish and u
    // turned by a quarter serves instead.
    w = length(w) > 0 ? unit(w) : Vec3(-u.y, u.x, 0);

    corners_.clear();
    // With c at the origin, r = 1, u = (1, 0) and w = (0, 1) the corners are (-8, 0), (4, 4) and
    // (4, -4). The nearest side is about 2.5 from the centre, so all nodes, at most 1 away, lie
    // well inside.
    for (const Vec3 &p : {c - 8 * r * u, c + 4 * r * (u + w), c + 4 * r * (u - w)})
        corners_.push_back(std::make_unique<Vertex>(p));
    Vertex *cc = corners_[0].get(), *b = corners_[1].get(), *a = corners_[2].get();
    Triangle *cell = new_cell(cc, b, a);
    // Fixed faces keep flips from removing the outer sides.
    for (int k = 0; k < 3; ++k)
        cell->set_fixed_face(k, true);
    cell->bind_nodes();
    return {cc, b, a};
}

Segment *Surface::single_segment_between(const Vertex *a, const Vertex *b) {
    if (!singlesIndexed_) {
        for (Contour *c : contours_)
            if (c->n_segments() == 1) {
                Segment *s = c->first_segment();
                singles_.emplace(edge_key(s->get_v(0), s->get_v(1)), s);
            }
        singlesIndexed_ = true;
    }
    auto it = singles_.find(edge_key(a, b));
    // The index is built once, and a split since then leaves its entry behind: the segment now
    // ends at the new node, so the count is checked again.
    if (it == singles_.end() || it->second->contour()->n_segments() != 1)
        return nullptr;
    return it->second;
}

}  // namespace trimora
