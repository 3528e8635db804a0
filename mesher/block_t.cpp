// The first stage of a surface: the constrained Delaunay triangulation of the
// contour nodes and the removal of the cells outside the region.

#include "mesher/errors.h"
#include "mesher/segment.h"
#include "mesher/surface.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace trimora {

namespace {

// Recovery that still changes the triangulation after this many passes is
// fighting itself: two contours cross.
constexpr int MaxRecoveryPasses = 100;

std::string ContourName(const Contour *c) { return "contour " + std::to_string(c->get_id()); }

// Boundaries longer than this are inserted in a biased randomised order.
constexpr std::size_t LongBoundary = 2048;

// Position of p along a Hilbert curve of 2^16 x 2^16 cells over the box.
std::uint64_t HilbertIndex(const Vec3 &p, const Vec3 &lo, double scale) {
    constexpr std::uint32_t N = 1u << 16;
    auto cell = [&](double v, double l) {
        const double c = (v - l) * scale;
        return c <= 0 ? 0u : (c >= N - 1 ? N - 1 : std::uint32_t(c));
    };
    std::uint32_t x = cell(p.x, lo.x), y = cell(p.y, lo.y);
    std::uint64_t d = 0;
    for (std::uint32_t s = N / 2; s > 0; s /= 2) {
        const std::uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
        d += std::uint64_t(s) * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = N - 1 - x;
                y = N - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

// Nodes taken in order along a straight contour make every insertion flip the
// fan of cells over the contours before it: quadratic in all. A fixed-seed
// shuffle split into rounds of doubling size, each round sorted along a Hilbert
// curve, costs n log n (Amenta, Choi and Rote, "Incremental constructions con
// BRIO", SoCG 2003). The Delaunay triangulation is the same; only where four or
// more nodes lie on one circle may another diagonal be kept.
std::vector<Vertex *> BiasedRandomOrder(const std::vector<Vertex *> &nodes) {
    std::vector<Vertex *> order = nodes;
    std::mt19937_64 random(20030608);
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[std::size_t(random() % i)]);
    Vec3 lo = order.front()->get_coor(), hi = lo;
    for (const Vertex *v : order) {
        const Vec3 &p = v->get_coor();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const double extent = std::max(hi.x - lo.x, hi.y - lo.y);
    const double scale = extent > 0 ? 65535.0 / extent : 0;
    std::vector<std::pair<std::uint64_t, Vertex *>> keyed;
    for (std::size_t begin = 0, end = std::min<std::size_t>(order.size(), 64); begin < order.size();
         begin = end, end = std::min(order.size(), 2 * end)) {
        keyed.clear();
        for (std::size_t k = begin; k < end; ++k)
            keyed.emplace_back(HilbertIndex(order[k]->get_coor(), lo, scale), order[k]);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (std::size_t k = begin; k < end; ++k)
            order[k] = keyed[k - begin].second;
    }
    return order;
}

std::string NodeName(const Vertex *v) {
    return v->get_segment() ? ContourName(v->get_segment()->contour()) : std::string(" ");
}

}  // namespace

void Surface::triangulate() {
    report_stage("Triangulating...");
    std::vector<Vertex *> nodes = collect_boundary_nodes();
    if (nodes.empty())
        return;
    std::array<Vertex *, 3> corners = make_enclosing_cells(nodes);
    insert_boundary_nodes(nodes);
    recover_boundary();
    remove_external_cells(corners[0]->get_polygon());
    purge_deleted_cells();
    corners_.clear();
}

void Surface::insert_boundary_nodes(const std::vector<Vertex *> &nodes) {
    report_stage("Inserting boundary nodes...");
    const double eps = get_gparam().eps.val;
    Triangle *start = cells_.front().get();
    for (Vertex *v : nodes.size() > LongBoundary ? BiasedRandomOrder(nodes) : nodes) {
        report_step("vertex");
        if (start->is_deleted())
            if (Triangle *live = first_live_cell())
                start = live;
        Location loc;
        Triangle *cell = walk_to(start, v->get_coor(), loc);
        TRIMORA_ASSERT(!loc.is_outside(), "!loc.is_outside()");
        // Two contour nodes on one point: the contours cross or overlap.
        for (int k = 0; k < 3; ++k)
            if (distance(cell->get_v(k)->get_coor(), v->get_coor()) <= eps)
                throw input_error("bad contour data - crossing contours", NodeName(v));
        cell->insert_at(v, loc);
        run_flip_queue();
        start = cell;
    }
}

void Surface::recover_boundary() {
    report_stage("Recovering boundary...");
    for (int pass = 1;; ++pass) {
        report_pass();
        bool changed = false;
        for (Contour *c : contours_) {
            for (Segment *s = c->first_segment(); s;) {
                report_step("face");
                if (s->find_edge().first) {
                    s = s->next();
                    continue;
                }
                // After a split the same segment, now its first half, is tested again.
                s->recover(false);
                if (c->is_fixed() && !s->find_edge().first)
                    throw input_error("bad contour data - crossing contours", ContourName(c));
                changed = true;
            }
        }
        if (!changed)
            return;
        if (pass >= MaxRecoveryPasses)
            throw input_error("bad contour data - crossing contours", " ");
    }
}

void Surface::remove_external_cells(Triangle *seed) {
    report_stage("Removing external cells...");
    struct Cut {
        Triangle *cell;
        int face;
        Triangle *other;
        int otherFace;
    };
    std::vector<Cut> cuts;
    for (Contour *c : contours_) {
        for (Segment *s = c->first_segment(); s; s = s->next()) {
            auto [cell, face] = s->find_edge();
            TRIMORA_ASSERT(cell != nullptr, "c != 0");
            Triangle *other = cell->neighbour(face);
            int otherFace = other ? other->get_nbnum(cell) : -1;
            cell->set_fixed_face(face, true);
            if (other)
                other->set_fixed_face(otherFace, true);
            if (!c->is_two_sided())
                cuts.push_back({cell, face, other, otherFace});
        }
    }
    for (const Cut &cut : cuts) {
        cut.cell->set_neighbour(cut.face, nullptr);
        if (cut.other)
            cut.other->set_neighbour(cut.otherFace, nullptr);
    }

    // Even-odd rule: the parts that the cuts separate, starting from the outside
    // (the seed touches a corner of the enclosing triangle), alternate between
    // outside and inside. So a region in several pieces keeps every piece, and
    // an island in a hole is kept too.
    std::unordered_map<const Triangle *, int> part;
    std::vector<Triangle *> stack;
    int nParts = 0;
    auto fill = [&](Triangle *start) {
        part.emplace(start, nParts);
        stack.push_back(start);
        while (!stack.empty()) {
            Triangle *c = stack.back();
            stack.pop_back();
            for (int f = 0; f < 3; ++f)
                if (Triangle *n = c->neighbour(f); n && part.emplace(n, nParts).second)
                    stack.push_back(n);
        }
        ++nParts;
    };
    fill(seed);  // part 0: the outside
    for (const auto &cell : cells_)
        if (!part.count(cell.get()))
            fill(cell.get());
    std::vector<std::vector<std::pair<int, const Cut *>>> across(static_cast<std::size_t>(nParts));
    for (const Cut &cut : cuts) {
        if (!cut.other)
            continue;
        const int a = part.at(cut.cell), b = part.at(cut.other);
        // A one-sided contour that ends inside a part separates nothing.
        if (a != b) {
            across[std::size_t(a)].emplace_back(b, &cut);
            across[std::size_t(b)].emplace_back(a, &cut);
        }
    }
    // No cut between the outside and another part: nothing is inside, so no
    // contour closes a region (a lone line, an open chain, two-sided lines alone).
    if (across[0].empty()) {
        const auto oneSided = std::find_if(contours_.begin(), contours_.end(),
                                           [](const Contour *c) { return !c->is_two_sided(); });
        const Contour *open = oneSided != contours_.end() ? *oneSided : contours_.front();
        throw input_error("bad contour data - open contour", ContourName(open));
    }
    std::vector<int> parity(std::size_t(nParts), -1);
    std::vector<int> queue = {0};
    parity[0] = 0;
    for (std::size_t k = 0; k < queue.size(); ++k) {
        const int a = queue[k];
        for (const auto &[b, cut] : across[std::size_t(a)]) {
            const int expected = 1 - parity[std::size_t(a)];
            if (parity[std::size_t(b)] < 0) {
                parity[std::size_t(b)] = expected;
                queue.push_back(b);
            } else if (parity[std::size_t(b)] != expected) {
                // Inside and outside at once: a chain of contours that does not close.
                const Segment *s = cut->cell->face_segment(cut->face);
                throw input_error("bad contour data - open contour",
                                  s ? ContourName(s->contour()) : std::string(" "));
            }
        }
    }
    for (const auto &cell : cells_)
        if (parity[std::size_t(part.at(cell.get()))] != 1)
            cell->set_deleted();
    for (const auto &cell : cells_) {
        if (!cell->is_deleted())
            continue;
        for (int k = 0; k < 3; ++k)
            if (cell->get_v(k)->get_polygon() == cell.get())
                cell->get_v(k)->set_polygon(nullptr);
    }
    for (const auto &cell : cells_)
        if (!cell->is_deleted())
            cell->bind_nodes();

    // Every contour bounds some inside part.
    for (Contour *c : contours_)
        for (Segment *s = c->first_segment(); s; s = s->next())
            for (int k = 0; k < 2; ++k)
                if (!s->get_v(k)->get_polygon())
                    throw input_error("bad contour data - contour outside the region", ContourName(c));
}

}  // namespace trimora
