/*
 * Turns lines and arcs into linked chains of segments. A contour's discretise rounds its defining
 * points, takes parameters from its distribution and hands the resulting points to build_chain,
 * which reuses end nodes found in the EndNodeIndex and then splits a single segment point by
 * point; an arc is afterwards split further where it turns too sharply. The index knows just the
 * contours already added to it, so the order of discretisation decides which nodes are shared.
 * build_chain also records how far each end moved, and the check for merged ends reads these
 * shifts once the chains exist.
 */
#include "mesher/contour.h"

#include "mesher/block.h"
#include "mesher/errors.h"
#include "mesher/segment.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace trimora {

namespace {

std::uint64_t NextContourSerial = 1;

// Arc refinement halves the turn with every split; a contour that still turns after
// this many splits is degenerate (its points collapsed in rounding).
constexpr int MaxTurnSplits = 100000;
// Contour points are rounded to millionths, so an arc's turns carry noise of that
// order: a turn this close to the limit counts as at the limit.
constexpr double TurnMargin = 1e-6;

std::string ContourName(const Contour &c) { return "contour " + std::to_string(c.get_id()); }

// Rounding can lift the dot product of two unit vectors just above 1, where acos gives NaN; the
// clamp turns that into an angle of 0.
double ClampedAcos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

double DistanceToSegment(const Vec3 &p, const Vec3 &a, const Vec3 &b) {
    const Vec3 d = b - a;
    const double ll = dot(d, d);
    // The clamp keeps the foot of the perpendicular on the segment. With a = (0,0), b = (2,0) and
    // p = (5,4), t is 10/4 = 2.5 and becomes 1, so the distance is taken to b and is 5. When a and
    // b coincide, t is 0 and the distance to a is left.
    const double t = ll > 0 ? std::clamp(dot(p - a, d) / ll, 0.0, 1.0) : 0.0;
    return distance(p, a + t * d);
}

// The node next to the given end node along the contour's chain.
Vertex *NeighbourOfEnd(const Contour *c, const Vertex *end) {
    // Needs a chain of at least one segment. The comparison is unambiguous because build_chain
    // refuses a contour with both ends on one node.
    return end == c->start_node() ? c->first_segment()->get_v(1) : c->last_segment()->get_v(0);
}

}  // namespace

Contour::Contour(int id, bool fixed, bool twoSided, Linear distribution)
    : Boundary(id, fixed, twoSided), serial_(NextContourSerial++), distribution_(distribution) {}

// Defined here because destroying the owned segments needs the full Segment type, which the header
// only declares.
Contour::~Contour() = default;

Vertex *Contour::start_node() const { return first_ ? first_->get_v(0) : nullptr; }

Vertex *Contour::end_node() const { return last_ ? last_->get_v(1) : nullptr; }

Vertex *Contour::new_inner_node(const Vec3 &p) {
    innerNodes_.push_back(std::make_unique<Vertex>(p));
    return innerNodes_.back().get();
}

Segment *Contour::append_segment(Vertex *a, Vertex *b) {
    segments_.push_back(std::make_unique<Segment>(this, a, b));
    Segment *s = segments_.back().get();
    s->previous_ = last_;
    if (last_)
        last_->next_ = s;
    else
        first_ = s;
    last_ = s;
    ++nSegments_;
    return s;
}

// The new segment goes to the back of the storage but directly behind the given one in the links,
// so storage order is not chain order. The nodes of the given segment stay as they are; fitting
// them to the new segment is left to the caller.
Segment *Contour::insert_segment_after(Segment *after, Vertex *a, Vertex *b) {
    segments_.push_back(std::make_unique<Segment>(this, a, b));
    Segment *s = segments_.back().get();
    s->previous_ = after;
    s->next_ = after->next_;
    if (after->next_)
        after->next_->previous_ = s;
    else
        last_ = s;
    after->next_ = s;
    ++nSegments_;
    return s;
}

EndNodeIndex::EndNodeIndex(double tolerance) : tolerance_(tolerance) {}

// Floor keeps the cells equally wide across zero: with tolerance 0.5, x = -0.2 falls in cell -1,
// not 0. The limit lies below the largest 64-bit integer, so both the conversion and the later
// step to a neighbouring cell stay in range. The negated comparisons also turn away NaN.
bool EndNodeIndex::cell_of(const Vec3 &p, std::int64_t &i, std::int64_t &j) const {
    constexpr double Limit = 4e18;
    double x = std::floor(p.x / tolerance_), y = std::floor(p.y / tolerance_);
    if (!(tolerance_ > 0) || !(std::fabs(x) < Limit) || !(std::fabs(y) < Limit))
        return false;
    i = std::int64_t(x);
    j = std::int64_t(y);
    return true;
}

// The contour must already have its chain, as both end nodes are dereferenced. Its position in the
// list is entered once per end, so one cell may hold it twice.
void EndNodeIndex::add(const Contour *c) {
    const std::size_t order = contours_.size();
    contours_.push_back(c);
    for (const Vertex *v : {c->start_node(), c->end_node()}) {
        std::int64_t i, j;
        if (cell_of(v->get_coor(), i, j))
            grid_[{i, j}].push_back(order);
        else
            unplaced_.push_back(order);
    }
}

// Two points closer than the tolerance differ by less than one cell width on each axis, so the
// cell of p and its eight neighbours suffice: at tolerance 1, x = 0.9 and x = 1.1 are near but lie
// in cells 0 and 1. Ends without a cell are candidates for every query.
std::vector<EndNodeIndex::Match> EndNodeIndex::matches(const Vec3 &p) const {
    std::vector<std::size_t> near = unplaced_;
    std::int64_t i, j;
    if (cell_of(p, i, j)) {
        for (std::int64_t di = -1; di <= 1; ++di)
            for (std::int64_t dj = -1; dj <= 1; ++dj)
                if (auto it = grid_.find({i + di, j + dj}); it != grid_.end())
                    near.insert(near.end(), it->second.begin(), it->second.end());
    } else {
        // A point beyond the grid is compared with every contour.
        for (std::size_t k = 0; k < contours_.size(); ++k)
            near.push_back(k);
    }
    // Sorting restores list order, on which match relies when it takes the first and last entries;
    // unique drops a contour met through both of its ends.
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    std::vector<Match> result;
    for (std::size_t k : near) {
        Vertex *s = contours_[k]->start_node(), *e = contours_[k]->end_node();
        if (distance(p, e->get_coor()) < tolerance_)
            result.push_back({k, e});
        else if (distance(p, s->get_coor()) < tolerance_)
            result.push_back({k, s});
    }
    return result;
}

// If one point has no match, the other takes its last match in the whole list. If both have one,
// later matches count only up to the stop: with p0 matching contours 1, 4 and 7 and pk matching 5,
// the stop is 5, so p0 gets the node of contour 4 and pk that of contour 5.
std::pair<Vertex *, Vertex *> EndNodeIndex::match(const Vec3 &p0, const Vec3 &pk) const {
    std::vector<Match> a = matches(p0), b = matches(pk);
    if (a.empty() || b.empty())
        return {a.empty() ? nullptr : a.back().node, b.empty() ? nullptr : b.back().node};
    // The scan stops at the contour where the second point found its first match.
    const std::size_t stop = std::max(a.front().order, b.front().order);
    auto lastUpTo = [stop](const std::vector<Match> &m) {
        Vertex *node = nullptr;
        for (const Match &x : m)
            if (x.order <= stop)
                node = x.node;
        return node;
    };
    return {lastUpTo(a), lastUpTo(b)};
}

void Contour::build_chain(const std::vector<Vec3> &points, const EndNodeIndex &ends,
                          VertexList &freeNodes) {
    const Vec3 &p0 = points.front();
    const Vec3 &pk = points.back();
    auto [n0, nk] = ends.match(p0, pk);
    // Measured before new nodes are made, so an end that gets its own node has shift 0 and the
    // check for merged ends passes over it.
    endShift_[0] = n0 ? distance(p0, n0->get_coor()) : 0;
    endShift_[1] = nk ? distance(pk, nk->get_coor()) : 0;
    if (!n0) {
        freeNodes.push_back(std::make_unique<Vertex>(p0));
        n0 = freeNodes.back().get();
    }
    if (!nk) {
        freeNodes.push_back(std::make_unique<Vertex>(pk));
        nk = freeNodes.back().get();
    }
    // Both ends on one node: the contour has no length at the contour tolerance.
    if (n0 == nk)
        throw input_error("bad contour data - zero length", ContourName(*this));
    Segment *s = append_segment(n0, nk);
    n0->set_segment(s);
    nk->set_segment(s);
    // last_ is read anew for each point, so the chain grows towards its end: p0-p3 becomes p0-p1,
    // p1-p3 and then p0-p1, p1-p2, p2-p3.
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        split_at(last_, new_inner_node(points[i]));
}

std::pair<const Contour *, const Contour *> merged_end_crossing(const ContourList &contours) {
    // Filled from all contours before any is tested, so a moved end is also compared with contours
    // later in the list.
    std::unordered_map<const Vertex *, std::vector<const Contour *>> atNode;
    for (const auto &c : contours)
        if (c->first_segment())
            for (const Vertex *end : {c->start_node(), c->end_node()})
                atNode[end].push_back(c.get());
    for (const auto &c : contours) {
        if (!c->first_segment())
            continue;
        for (int k = 0; k < 2; ++k) {
            const double shift = c->end_shift(k);
            if (!(shift > 0))
                continue;
            const Vertex *end = k == 0 ? c->start_node() : c->end_node();
            const Vec3 &e = end->get_coor();
            const Vec3 &own = NeighbourOfEnd(c.get(), end)->get_coor();
            for (const Contour *d : atNode[end]) {
                if (d == c.get())
                    continue;
                const Vec3 &other = NeighbourOfEnd(d, end)->get_coor();
                // Both directions are needed because the segments may differ in length. With the
                // shared node at (0,0), own = (10,0), other = (1,0.001) and shift 0.002, own is
                // about 9 away from the short segment, but other is only 0.001 from the long one,
                // so the pair is reported.
                if (DistanceToSegment(own, e, other) <= shift || DistanceToSegment(other, e, own) <= shift)
                    return {c.get(), d};
            }
        }
    }
    return {nullptr, nullptr};
}

void check_merged_ends(const ContourList &contours) {
    if (const Contour *c = merged_end_crossing(contours).first)
        throw input_error("bad contour data - crossing contours", ContourName(*c));
}

LineContour::LineContour(const Vec3 &start, const Vec3 &end, int id, bool fixed, bool twoSided,
                         Linear distribution)
    : Contour(id, fixed, twoSided, distribution), start_(start), end_(end) {}

Vec3 LineContour::point_between(const Vec3 &p, const Vec3 &q) const { return (p + q) / 2; }

void LineContour::discretise(const EndNodeIndex &ends, const GParam &params, VertexList &freeNodes) {
    Vec3 start = round_point(start_, params.contour_eps);
    Vec3 end = round_point(end_, params.contour_eps);
    double l = distance(start, end);
    // Written as a negation so that a NaN length is refused too.
    if (!(l > 0))
        throw input_error("bad contour data - zero length", ContourName(*this));
    std::vector<double> t = distribution().parameters(l, 1);
    std::vector<Vec3> points;
    points.reserve(t.size());
    points.push_back(start);
    // The first and last parameters are skipped: the ends enter the list exactly as rounded, and
    // build_chain gets at least two points.
    for (std::size_t i = 1; i + 1 < t.size(); ++i)
        points.push_back(round_point((1 - t[i]) * start + t[i] * end, params.eps));
    points.push_back(end);
    build_chain(points, ends, freeNodes);
}

ArcContour::ArcContour(const Vec3 &start, const Vec3 &middle, const Vec3 &end, int id, bool fixed,
                       bool twoSided, Linear distribution)
    : Contour(id, fixed, twoSided, distribution), start_(start), middle_(middle), end_(end) {}

// Pushes the middle of the chord out to the circle: around (0,0) with radius 5, (5,0) and (0,5)
// give (2.5,2.5) and then about (3.54,3.54). The result lies on the shorter arc, so the points
// must be less than half a turn apart, and discretise must have set the centre and radius.
Vec3 ArcContour::point_between(const Vec3 &p, const Vec3 &q) const {
    return centre_ + radius_ * unit((p + q) / 2 - centre_);
}

void ArcContour::discretise(const EndNodeIndex &ends, const GParam &params, VertexList &freeNodes) {
    Vec3 s = round_point(start_, params.contour_eps);
    Vec3 m = round_point(middle_, params.contour_eps);
    Vec3 e = round_point(end_, params.contour_eps);
    Vec3 c = round_point(circle_centre(s, m, e), params.eps);
    double r = distance(s, c);
    // Collinear or coincident points after rounding leave no circle.
    if (!(r > 0) || !std::isfinite(r))
        throw input_error("bad contour data - bad arc", ContourName(*this));
    centre_ = c;
    radius_ = r;

    // The two angles are taken apart, so the sweep may exceed 180 degrees.
    double sweep = ClampedAcos(dot(unit(s - c), unit(m - c))) + ClampedAcos(dot(unit(m - c), unit(e - c)));
    // The axis is oriented so that cross(v, axis) points from the start towards the middle point,
    // whichever way the arc runs. For s = (1,0), m = (0,1), e = (-1,0) around the origin the sweep
    // is 180 degrees, and t = 0.5 gives (0,1).
    Vec3 axis = unit(cross(m - c, s - c));
    std::vector<double> t = distribution().parameters(r * sweep, 2);
    std::vector<Vec3> points;
    points.reserve(t.size());
    points.push_back(s);
    Vec3 v = s - c;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        double a = t[i] * sweep;
        points.push_back(round_point(c + std::cos(a) * v + std::sin(a) * cross(v, axis), params.eps));
    }
    points.push_back(e);
    build_chain(points, ends, freeNodes);
    refine_by_turn(params.turn_cos, params.eps);
}

void ArcContour::refine_by_turn(double turnCos, const Tolerance &t) {
    int splits = 0;
    // A lone segment has no neighbour to turn against, so the turn between the two half chords
    // through the arc's own point stands in for it.
    if (n_segments() == 1) {
        Segment *s = first_segment();
        Vec3 a = s->get_v(0)->get_coor(), b = s->get_v(1)->get_coor();
        Vec3 m = trimora::point_between(s);
        if (dot(unit(m - a), unit(b - m)) < turnCos - TurnMargin) {
            Vertex *n = split(s);
            n->set_coor(round_point(n->get_coor(), t));
        }
    }
    // A pair that turns too much has both segments split and is tested again from the same s1. A
    // half circle in two segments turns by 90 degrees, cosine 0; with turnCos 0.5 both are split,
    // and the four new segments turn by 45 degrees, cosine 0.71, which passes.
    Segment *s1 = first_segment();
    while (s1 && s1->next()) {
        Segment *s2 = s1->next();
        Vec3 d1 = unit(s1->get_v(0)->get_coor() - s1->get_v(1)->get_coor());
        Vec3 d2 = unit(s2->get_v(0)->get_coor() - s2->get_v(1)->get_coor());
        TRIMORA_ASSERT(length(d2) > 0.0, "!s1_dir>0.0");
        // A quarter circle in two segments turns by the limit itself: rounding
        // noise must not decide whether it is split.
        if (dot(d1, d2) >= turnCos - TurnMargin) {
            s1 = s2;
            continue;
        }
        if ((splits += 2) > MaxTurnSplits)
            throw input_error("bad contour data - bad arc", ContourName(*this));
        // s2 was fetched before this split, so it still names the old neighbour, although the new
        // half of s1 now lies between them.
        split(s1);
        split(s2);
    }
}

}  // namespace trimora
