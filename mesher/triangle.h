#pragma once

#include "mesher/vec3.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

namespace trimora {

class Segment;
class Surface;
class Vertex;
struct RingEntry;

// Where a point lies relative to a cell. kind: 1 strictly inside; 2 on face i;
// 3 on vertex i; 5 outside, beyond face i and, when j is not -1, also beyond face j.
struct Location {
    int kind = 1;
    int i = -1;
    int j = -1;
    int k = -1;

    bool is_inside() const { return kind == 1; }
    bool is_face() const { return kind == 2; }
    bool is_vertex() const { return kind == 3; }
    bool is_outside() const { return kind == 5; }
    bool operator==(const Location &o) const = default;
};

constexpr int mod3[5] = {0, 1, 2, 0, 1};

// The cell of the planar mesh: three nodes, three neighbours (neighbour i lies
// across face i, the side opposite vertex i), a word of fixed faces and cached
// measures. Cells are owned by their block's cell list; a changed cell loses its
// caches and becomes active. All cells of a block have one orientation, that of
// the enclosing triangle; the predicates here work for either.
class Triangle {
public:
    enum : unsigned {
        Deleted = 1,
        Mark = 2,
        Active = 4,
        VolumeCached = 16,
        CenterCached = 32,
    };

    Triangle(Surface *owner, Vertex *a, Vertex *b, Vertex *c);
    Triangle(Surface *owner, Vertex *a, Vertex *b, Vertex *c, Triangle *n0, Triangle *n1,
             Triangle *n2);
    ~Triangle();
    Triangle(const Triangle &) = delete;
    Triangle &operator=(const Triangle &) = delete;

    std::uint64_t id() const { return id_; }
    // A number that a writer gives the cell while it writes a file.
    int file_number() const { return fileNumber_; }
    void set_file_number(int n) const { fileNumber_ = n; }
    std::string identity() const { return "t" + std::to_string(id_); }
    Surface *get_owner() const { return owner_; }

    Vertex *get_v(int n) const;
    Triangle *neighbour(int n) const;
    void set_neighbour(int n, Triangle *c);
    int get_vnum(const Vertex *v) const;
    // Face across which c lies; with nullptr a face without neighbour; -1 when none.
    int get_nbnum(const Triangle *c) const;

    unsigned flags() const { return flags_; }
    bool is_deleted() const { return flags_ & Deleted; }
    // The owner counts deleted cells and, during node insertion, logs cells that
    // become active, so that neither has to scan the whole cell list.
    void set_deleted();
    bool has_mark() const { return flags_ & Mark; }
    void set_mark(bool on) { flags_ = on ? (flags_ | Mark) : (flags_ & ~unsigned(Mark)); }
    bool is_active() const { return flags_ & Active; }
    void set_active(bool on);
    // Drops the cached measures and makes the cell active.
    void touch();

    bool is_fixed_face(int i) const { return (fixed_ >> i) & 1u; }
    void set_fixed_face(int i, bool on);
    unsigned fixed_faces() const { return fixed_; }

    // The area vector from the present coordinates, bypassing the cache.
    Vec3 fresh_volume() const;
    // The cell turned over or became flat since its area vector was cached.
    bool is_spoiled() const;
    // Area vector (b - a) x (c - a) / 2 and circumcentre (both cached), quality
    // (circumradius over twice the inradius: 1 for the equilateral triangle) and
    // mean edge length (asked for rarely, so not kept).
    Vec3 compute_volume() const;
    Vec3 compute_center() const;
    double aspect_ratio() const;
    double cell_size() const;
    // Exact orientation of the vertex order in the plane: +1, -1 or 0.
    int orientation() const;

    // Location of p with the tolerance eps.val of the block; sides are decided by
    // exact orientation signs, the tolerance only widens "on the face".
    Location find_relative_loc(const Vec3 &p) const;
    bool is_face_encroached(int i) const;
    bool in_sharp_corner() const;
    Triangle *find_encroached_face(const Vec3 &p, Location &loc);
    std::pair<int, double> obtuse_exit(const Vec3 &p, int e) const;

    // For a segment whose two nodes are both in the cell, the face they make; else -1.
    int face_of(const Segment *s) const;
    Segment *face_segment(int i) const;
    // The nodes of face i, the earlier created first: an identity key of the edge.
    std::pair<Vertex *, Vertex *> face_nodes(int i) const;
    void bind_nodes();

    // Consistency check; raises bad_element_error with the failing condition and a dump.
    void check() const;
    void dump(std::ostream &os) const;

    // Puts an existing node into the mesh at a location found for this cell.
    void insert_at(Vertex *v, const Location &loc);
    // Delaunay test of face i (j: the face by which the neighbour sees this cell).
    bool wants_flip(int i, int j) const;
    bool can_flip(int i, int j) const;
    void flip(int i, int j);

    void queue_face(int i);

    // Advancing front. A cell holds at most one candidate node, which belongs to
    // no node list and dies with the cell unless it is taken out.
    bool is_small_enough() const;
    void make_candidate();
    bool has_candidate() const { return candidate_ != nullptr; }
    Vertex *candidate() const { return candidate_.get(); }
    std::unique_ptr<Vertex> take_candidate(const Vertex *expected = nullptr);
    // A node of this cell, this cell's candidate or a neighbour's candidate (across
    // a face that is not fixed) closer to p than close_ratio times the larger spacing.
    Vertex *find_close_node(const Vertex *p) const;
    // Inverse-distance weighted spacing of the three nodes at p.
    double spacing_at(const Vec3 &p) const;
    // Inserts a node at p starting from this cell, or splits the contour segment
    // that p lies on or encroaches upon. nullptr when that segment belongs to a
    // fixed contour: such a contour keeps its nodes, so the point is dropped.
    Vertex *insert_point(const Vec3 &p);

    // Splits the contour segment of face i, whose diametral circle holds the
    // opposite node; removes that node when it is no contour node (removed is
    // set). Returns the new node, nullptr for a fixed contour.
    Vertex *split_encroached_face(int i, bool &removed);
    // Node removal: flips until v has three cells (called on any cell of v), then
    // merges them into v's own cell (called on that cell).
    void reduce_to_three(Vertex *v);
    void merge_three(Vertex *v);

private:
    void split_in_three(Vertex *p);
    void split_edge(Vertex *p, int i, bool outermost);
    bool split_keeps_orientation(const Vertex *p, int i) const;
    void insert_on_curved_boundary(Vertex *v, int i);
    void attach_ear(Vertex *v, int i);
    void fail_check(const char *condition, int line) const;
    bool passes_quickly() const;

    std::uint64_t id_;
    Surface *owner_;
    Vertex *vrtx_[3];
    Triangle *nghbr_[3] = {nullptr, nullptr, nullptr};
    // The cached area vector's z and circumcentre's x and y: the rest is 0 in
    // the plane.
    mutable double volumeZ_ = 0, centerX_ = 0, centerY_ = 0;
    std::unique_ptr<Vertex> candidate_;
    mutable int fileNumber_ = 0;
    // Small words last, where they share the padding after fileNumber_.
    mutable std::uint8_t flags_ = Active;  // the cache bits change in const measures
    std::uint8_t fixed_ = 0;
};

// Gives a cell back to its owner's pool: the owner of a cell list of these.
struct CellRelease {
    void operator()(Triangle *cell) const;
};
using CellPtr = std::unique_ptr<Triangle, CellRelease>;

// Runs a check and, when it fails, names the caller's position too.
#define TRIMORA_CHECK_CELL(cell)                                 \
    do {                                                         \
        try {                                                    \
            (cell)->check();                                     \
        } catch (::trimora::bad_element_error & e_) {            \
            e_.add_caller(__FILE__, __LINE__);                   \
            throw;                                               \
        }                                                        \
    } while (0)

// The straight walk from a cell toward p: crosses the face that p lies beyond
// until p is in or on the current cell, or lies beyond a fixed face (then the
// location is "outside" and names that face).
Triangle *walk_to(Triangle *start, const Vec3 &p, Location &loc);
// The same walk, which gives nullptr where walk_to fails because the walk runs
// in a circle.
Triangle *try_walk_to(Triangle *start, const Vec3 &p, Location &loc);

}  // namespace trimora
