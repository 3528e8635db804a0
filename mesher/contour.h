#pragma once

#include "mesher/gparam.h"
#include "mesher/linear.h"
#include "mesher/vertex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace trimora {

class Block;
class Segment;

// What a contour and a block have in common: the identifier from the contour
// file (-1 for a block) and the two flags of the contour code.
class Boundary {
public:
    Boundary(int id, bool fixed, bool twoSided) : id_(id), fixed_(fixed), twoSided_(twoSided) {}
    int get_id() const { return id_; }
    // Recovery and refinement never split the segments of a fixed contour.
    bool is_fixed() const { return fixed_; }
    // The removal of outside cells does not cut along a two-sided contour.
    bool is_two_sided() const { return twoSided_; }

private:
    int id_;
    bool fixed_;
    bool twoSided_;
};

class Contour;
using ContourList = std::vector<std::unique_ptr<Contour>>;

// The end nodes of the contours discretised so far, found by position on a grid
// of the tolerance's size. match gives what a scan over those contours in list
// order gives: per contour the end node, else the start node, within the
// tolerance (strictly); a later contour's match replacing an earlier one until
// both points have a match.
class EndNodeIndex {
public:
    explicit EndNodeIndex(double tolerance);
    std::pair<Vertex *, Vertex *> match(const Vec3 &p0, const Vec3 &pk) const;
    // Enters a discretised contour; contours are added in list order.
    void add(const Contour *c);

private:
    struct Match {
        std::size_t order;
        Vertex *node;
    };
    std::vector<Match> matches(const Vec3 &p) const;
    bool cell_of(const Vec3 &p, std::int64_t &i, std::int64_t &j) const;

    double tolerance_;
    std::vector<const Contour *> contours_;
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>> grid_;
    std::vector<std::size_t> unplaced_;  // ends too far out for the grid
};

// One line or arc of the region's boundary as the contour file gives it. After
// discretisation it owns a chain of segments from its start to its end and the
// nodes strictly between its end nodes (in creation order); the end nodes
// themselves belong to the mesh. A contour may bound several blocks (its owners).
class Contour : public Boundary {
public:
    Contour(int id, bool fixed, bool twoSided, Linear distribution);
    virtual ~Contour();
    Contour(const Contour &) = delete;
    Contour &operator=(const Contour &) = delete;

    // Creation number: the order of contours in sets.
    std::uint64_t id() const { return serial_; }

    int n_segments() const { return nSegments_; }
    Segment *first_segment() const { return first_; }
    Segment *last_segment() const { return last_; }
    Vertex *start_node() const;
    Vertex *end_node() const;
    const VertexList &inner_nodes() const { return innerNodes_; }
    Vertex *new_inner_node(const Vec3 &p);
    const Linear &distribution() const { return distribution_; }
    // How far the contour tolerance moved the start (end 0) or the end (end 1)
    // onto an end node of an earlier contour; 0 when it met the node exactly.
    double end_shift(int end) const { return endShift_[end]; }

    const std::vector<Block *> &owners() const { return owners_; }
    void add_owner(Block *b) { owners_.push_back(b); }

    // The point of the contour between two of its points.
    virtual Vec3 point_between(const Vec3 &p, const Vec3 &q) const = 0;
    // Builds the segment chain; end points within the contour tolerance of an end
    // node of a contour discretised before reuse that node, new end nodes go to freeNodes.
    virtual void discretise(const EndNodeIndex &ends, const GParam &params,
                            VertexList &freeNodes) = 0;
    virtual int n_points() const = 0;
    virtual Vec3 point(int i) const = 0;

    // Chain storage for the segment operations.
    Segment *append_segment(Vertex *a, Vertex *b);
    Segment *insert_segment_after(Segment *s, Vertex *a, Vertex *b);

protected:
    void build_chain(const std::vector<Vec3> &points, const EndNodeIndex &ends, VertexList &freeNodes);

private:
    std::uint64_t serial_;
    Linear distribution_;
    std::vector<std::unique_ptr<Segment>> segments_;  // storage; the chain runs by links
    Segment *first_ = nullptr;
    Segment *last_ = nullptr;
    int nSegments_ = 0;
    VertexList innerNodes_;
    std::vector<Block *> owners_;
    double endShift_[2] = {0, 0};
};

// Fails with "bad contour data - crossing contours" when a contour whose end the
// contour tolerance moved runs, next to that node, within the shift of another
// contour there: the two are coincident or cross, and the sliver between them
// would be refined without end.
void check_merged_ends(const ContourList &contours);
// The first contour that check refuses and the contour it runs along, or nulls.
std::pair<const Contour *, const Contour *> merged_end_crossing(const ContourList &contours);

class LineContour : public Contour {
public:
    LineContour(const Vec3 &start, const Vec3 &end, int id, bool fixed, bool twoSided,
                Linear distribution);
    Vec3 point_between(const Vec3 &p, const Vec3 &q) const override;
    void discretise(const EndNodeIndex &ends, const GParam &params, VertexList &freeNodes) override;
    int n_points() const override { return 2; }
    Vec3 point(int i) const override { return i == 0 ? start_ : end_; }

private:
    Vec3 start_, end_;
};

// A circular arc through three points, from the start through the middle to the end.
class ArcContour : public Contour {
public:
    ArcContour(const Vec3 &start, const Vec3 &middle, const Vec3 &end, int id, bool fixed,
               bool twoSided, Linear distribution);
    Vec3 point_between(const Vec3 &p, const Vec3 &q) const override;
    void discretise(const EndNodeIndex &ends, const GParam &params, VertexList &freeNodes) override;
    int n_points() const override { return 3; }
    Vec3 point(int i) const override { return i == 0 ? start_ : (i == 1 ? middle_ : end_); }
    const Vec3 &centre() const { return centre_; }
    double radius() const { return radius_; }

private:
    // Splits until no two consecutive segments turn by more than acos(turnCos).
    void refine_by_turn(double turnCos, const Tolerance &t);

    Vec3 start_, middle_, end_;
    Vec3 centre_;
    double radius_ = 0;
};

}  // namespace trimora
