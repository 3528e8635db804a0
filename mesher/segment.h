#pragma once

#include "mesher/vec3.h"

#include <cstdint>
#include <string>
#include <utility>

namespace trimora {

class Contour;
class Triangle;
class Vertex;

// A boundary edge between two nodes of a contour's chain: node 0 toward the
// contour's start, node 1 toward its end. Owned by its contour.
class Segment {
public:
    Segment(Contour *contour, Vertex *a, Vertex *b);

    std::string identity() const { return "s" + std::to_string(id_); }
    Vertex *get_v(int n) const;
    Segment *next() const { return next_; }
    Segment *previous() const { return previous_; }
    Contour *contour() const { return contour_; }
    double length() const;

    // The cell of the triangulation that has this segment as a face, and the face
    // number; (nullptr, -1) when the segment is no edge.
    std::pair<Triangle *, int> find_edge() const;
    // Makes the segment an edge of the triangulation: by flips alone for a fixed
    // contour or when asked, otherwise by splitting it and inserting the new node,
    // which is returned.
    Vertex *recover(bool flipsOnly);

private:
    friend class Contour;
    friend void split_at(Segment *s, Vertex *n);
    void recover_by_flips();

    std::uint64_t id_;
    Vertex *v_[2];
    Segment *next_ = nullptr;
    Segment *previous_ = nullptr;
    Contour *contour_;
};

// Makes s end at n and inserts the segment from n to s's old end after s.
void split_at(Segment *s, Vertex *n);
// Splits s at the contour point between its nodes; returns the new node.
Vertex *split(Segment *s);
// The contour point between the nodes of s.
Vec3 point_between(const Segment *s);
// The segment with end nodes a and b, or nullptr.
Segment *segment_between(const Vertex *a, const Vertex *b);
// Inner nodes of two contours that share an end node, seen from it under less than 60 degrees.
bool sharp_corner(const Vertex *a, const Vertex *b);
// True when p0p1 and q0q1 cross farther than tol from all four ends; x receives the crossing.
bool crossing(const Vec3 &p0, const Vec3 &p1, const Vec3 &q0, const Vec3 &q1, double tol,
              Vec3 *x = nullptr);
// The centre of the circle through three points; p when they are collinear.
Vec3 circle_centre(const Vec3 &p, const Vec3 &q, const Vec3 &r);

}  // namespace trimora
