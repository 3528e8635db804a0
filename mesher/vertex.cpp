/*
 * Builds the identity, number and position texts of mesh nodes and collects the cells around a
 * node. The collecting walk starts at the node's cell link and spreads from neighbour to
 * neighbour. It marks the cells it takes so that none is taken twice, and clears the marks before
 * it returns.
 */
#include "mesher/vertex.h"

#include "mesher/segment.h"
#include "mesher/triangle.h"

#include <charconv>

namespace trimora {

namespace {
std::uint64_t NextVertexId = 1;
}

Vertex::Vertex(const Vec3 &position) : id_(NextVertexId++), position_(position) {}

std::string Vertex::identity() const { return "v" + std::to_string(id_); }

std::string number_text(double value, int significantDigits) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::general, significantDigits);
    // Text that does not fit the buffer gives "?" and not a cut number.
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

std::string point_text(const Vec3 &p) {
    return "(" + number_text(p.x, 15) + " " + number_text(p.y, 15) + " " + number_text(p.z, 15) +
           ")";
}

void Vertex::print(std::ostream &os) const {
    os << identity() << ' ' << point_text(position_) << " s="
       << (segment_ ? segment_->identity() : std::string("0"))
       << " 2=" << (cell_ ? cell_->identity() : std::string("0")) << " 3=0";
}

std::vector<RingEntry> ring_of(const Vertex *v) {
    std::vector<RingEntry> ring;
    ring.reserve(8);
    ring_of(v, ring);
    return ring;
}

void ring_of(const Vertex *v, std::vector<RingEntry> &ring) {
    ring.clear();
    Triangle *start = v->get_polygon();
    if (!start)
        return;
    // The mesher is single-threaded; the stack is kept between calls.
    static std::vector<Triangle *> stack;
    stack.clear();
    ring.push_back({start, start->get_vnum(v)});
    start->set_mark(true);
    stack.push_back(start);
    while (!stack.empty()) {
        Triangle *c = stack.back();
        stack.pop_back();
        for (int i = 0; i < 3; ++i) {
            Triangle *n = c->neighbour(i);
            if (!n || n->has_mark())
                continue;
            // A negative index means that the cell does not have v. It is neither marked nor
            // entered, so the walk stays around the node.
            int k = n->get_vnum(v);
            if (k < 0)
                continue;
            ring.push_back({n, k});
            n->set_mark(true);
            stack.push_back(n);
        }
    }
    // The marks live in the cells, so one left set would make the next walk skip that cell.
    for (const RingEntry &e : ring)
        e.cell->set_mark(false);
}

}  // namespace trimora
