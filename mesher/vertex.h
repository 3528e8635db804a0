#pragma once

#include "mesher/vec3.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace trimora {

class Segment;
class Triangle;

// A node of the mesh. It knows one contour segment it lies on (contour nodes
// only) and one cell that has it as a vertex. Nodes are owned by node lists
// (the mesh's end nodes, a contour's inner nodes, a block's own nodes); the
// identity is a creation number, so every order that depends on nodes is the
// same from run to run.
class Vertex {
public:
    explicit Vertex(const Vec3 &position);

    std::uint64_t id() const { return id_; }
    std::string identity() const;

    const Vec3 &get_coor() const { return position_; }
    void set_coor(const Vec3 &p) { position_ = p; }
    // Wished edge length at the node; -1 until known.
    double spacing() const { return spacing_; }
    void set_spacing(double s) { spacing_ = s; }
    Segment *get_segment() const { return segment_; }
    void set_segment(Segment *s) { segment_ = s; }
    Triangle *get_polygon() const { return cell_; }
    void set_polygon(Triangle *c) { cell_ = c; }

    // True when (a, b) equals (c, d) in either order.
    static bool is_same_segment(const Vertex *a, const Vertex *b, const Vertex *c, const Vertex *d) {
        return (a == c && b == d) || (a == d && b == c);
    }

    // A number that a writer gives the node while it writes a file.
    int file_number() const { return fileNumber_; }
    void set_file_number(int n) const { fileNumber_ = n; }

    // Identity, position with 15 significant digits and the links, for error texts.
    void print(std::ostream &os) const;

private:
    std::uint64_t id_;
    Vec3 position_;
    double spacing_ = -1;
    Segment *segment_ = nullptr;
    Triangle *cell_ = nullptr;
    mutable int fileNumber_ = 0;
};

using VertexList = std::vector<std::unique_ptr<Vertex>>;

// Orders nodes by creation, for sets whose order reaches a file.
struct ByCreation {
    template <typename T>
    bool operator()(const T *a, const T *b) const { return a->id() < b->id(); }
};

// One cell around a node and the node's index in it.
struct RingEntry {
    Triangle *cell;
    int index;
};

// The cells that have the node as a vertex, found by a depth-first search from
// its cell link (which comes first), across faces 0, 1, 2 in that order.
std::vector<RingEntry> ring_of(const Vertex *v);
// The same into ring (cleared first), for loops that ask for many rings.
void ring_of(const Vertex *v, std::vector<RingEntry> &ring);

// Number text with the given significant digits, independent of the locale.
std::string number_text(double value, int significantDigits);
// "(x y z)" with 15 significant digits.
std::string point_text(const Vec3 &p);

}  // namespace trimora
