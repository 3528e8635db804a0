/*
 * Turns contour records into contours, lets one Surface mesh the region between them and writes
 * the result as text. The calls go in the order read, generate, writer: both writers use the first
 * block, which exists only once read has succeeded. The mesh owns the end nodes that contours
 * share, each contour its inner nodes, and the block its cells and own nodes, so a writer gathers
 * nodes from three places. write_mesh keeps its numbering inside the nodes and cells although it
 * is const, so two calls on one mesh must not overlap.
 */
#include "mesher/mesh.h"

#include "mesher/errors.h"
#include "mesher/segment.h"
#include "mesher/surface.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <unordered_map>

namespace trimora {

namespace {

// Two arc angles this close (degrees) are one angle; a sweep this close to 360
// degrees is a full circle, whatever the radius.
constexpr double AngleTolerance = 1e-9;

std::string ContourName(int id) { return "contour " + std::to_string(id); }

// The last real of a record is either an interval length or an interval count, which is cut to a
// whole number: 7.9 gives 7. With halve each half circle gets half the count, rounded down, so 7
// asks for 3 and 3.
Linear Distribution(double r6, bool countsAsNumbers, bool halve) {
    if (!countsAsNumbers)
        return Linear::by_length(r6);
    // This has to come before the conversion, as turning a double beyond the range of int into an
    // int is undefined. 1000000.5 still passes and is cut to 1000000.
    if (r6 >= double(MaxIntervals) + 1)
        throw input_error("bad contour data - too many intervals", " ");
    // Large negative values are raised to -1 for the same reason; -0.5 becomes 0.
    int n = r6 <= -1 ? -1 : int(r6);
    if (halve)
        n /= 2;
    // A count below 1 ends in an internal error from Linear: -1 fails the check of by_number, 0
    // that of by_length. Halving turns 1 into 0, so a full circle needs a count of at least 2.
    return n != 0 ? Linear::by_number(n) : Linear::by_length(0.0);
}

Vec3 OnCircle(const Vec3 &c, double r, double angle) {
    return {c.x + r * std::cos(angle), c.y + r * std::sin(angle), 0};
}

// p turned by -90 degrees about c.
Vec3 TurnedBack(const Vec3 &p, const Vec3 &c) { return {c.x + (p.y - c.y), c.y - (p.x - c.x), 0}; }

// Reals of the mesh file: general notation with 12 significant digits.
std::string Real(double v) { return number_text(v, 12); }

}  // namespace

ContourList read_contours(std::istream &in, bool countsAsNumbers, bool ignoreSign) {
    ContourList contours;
    while (in) {
        double r[6];
        int id = 0, code = 0;
        in >> r[0] >> r[1] >> r[2] >> r[3] >> r[4] >> r[5] >> id >> code;
        // The stream must be cleared before ignore can skip anything. At the end of the stream
        // ignore meets the end again and the loop stops; otherwise reading goes on with the next
        // line. Since extraction treats line ends as white space, a record with too few values
        // takes the missing ones from the line below.
        if (in.fail()) {
            in.clear();
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            if (in.eof())
                break;
            continue;
        }
        // The code packs three facts: the sign, the kind (1 line, 2 arc) and an optional trailing
        // 0 for fixed. So -20 is a fixed two-sided arc and 1 a plain line, while 0 and 100 are
        // refused, as they leave 0 and 10. The value is widened first because the smallest int has
        // no positive counterpart.
        long long t = std::llabs(static_cast<long long>(code));
        const bool fixed = t % 10 == 0;
        if (t >= 10)
            t /= 10;
        if (t != 1 && t != 2)
            throw input_error("bad contour data - unknown type", " ");
        const bool twoSided = !ignoreSign && code < 0;
        // The mesh file tells a neighbour from a contour by the sign.
        if (id <= 0)
            throw input_error("bad contour data - bad identifier", ContourName(id));

        // A line takes its two end points from the first four reals; the fifth is read but not
        // used.
        if (t == 1) {
            contours.push_back(std::make_unique<LineContour>(
                Vec3(r[0], r[1]), Vec3(r[2], r[3]), id, fixed, twoSided,
                Distribution(r[5], countsAsNumbers, false)));
        } else {
            // For an arc the reals are the centre, the start and end angle in degrees, and the
            // radius.
            const Vec3 c(r[0], r[1]);
            const double radius = r[4], sweep = r[3] - r[2];
            // A full circle is told by its angles, not by the distance of its ends,
            // which grows with the radius.
            const bool full = std::fabs(std::fabs(sweep) - 360) <= AngleTolerance;
            // Written as a negation so that a radius that is not a number is refused too. The
            // sweep may be negative; beyond a full turn it is refused.
            if (!(radius > 0) || std::fabs(sweep) <= AngleTolerance ||
                (!full && std::fabs(sweep) > 360))
                throw input_error("bad contour data - bad arc", ContourName(id));
            const double toRad = std::numbers::pi / 180;
            const double a1 = r[2] * toRad, a2 = r[3] * toRad, am = (a1 + a2) / 2;
            // The point at the middle angle tells the arc which way round to go, since the two
            // ends alone fit two arcs.
            const Vec3 s = OnCircle(c, radius, a1), m = OnCircle(c, radius, am);
            if (!full) {
                contours.push_back(std::make_unique<ArcContour>(
                    s, m, OnCircle(c, radius, a2), id, fixed, twoSided,
                    Distribution(r[5], countsAsNumbers, false)));
            } else {
                // Two clockwise halves; the second ends where the first began.
                Linear half = Distribution(r[5], countsAsNumbers, true);
                // With centre (0, 0), radius 1 and angles 0 to 360, the first half runs from (1,
                // 0) through (0, -1) to (-1, 0) and the second back through (0, 1). The end points
                // s and m are passed to both halves, not computed again, so the halves meet
                // exactly. The sign of the sweep has no effect here.
                contours.push_back(
                    std::make_unique<ArcContour>(s, TurnedBack(s, c), m, id, fixed, twoSided, half));
                contours.push_back(
                    std::make_unique<ArcContour>(m, TurnedBack(m, c), s, id, fixed, twoSided, half));
            }
        }
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    if (contours.empty())
        throw input_error("bad contour data - nothing read", " ");
    return contours;
}

Mesh::Mesh(const GParam &defaults, ProgressReporter *progress) : params_(defaults), progress_(progress) {}

Mesh::~Mesh() {
    // Cells first, then the contours (segments, inner nodes), then the end nodes.
    blocks_.clear();
    contours_.clear();
    endNodes_.clear();
}

void Mesh::read(const std::string &name, std::istream &in, std::unique_ptr<GParam> blockParams,
                bool countsAsNumbers, bool ignoreSign) {
    name_ = name;
    contours_ = read_contours(in, countsAsNumbers, ignoreSign);
    auto surface = std::make_unique<Surface>(std::move(blockParams), progress_);
    for (const auto &c : contours_) {
        // The surface keeps plain pointers to the contours; they stay valid because contours_
        // holds each contour through its own pointer.
        surface->add_contour(c.get());
        c->add_owner(surface.get());
    }
    blocks_.push_back(std::move(surface));
}

// Finds the shortest chord, derives the matching distance from it and then cuts the contours one
// by one. A shortest chord of 0.5 gives 0.02 * 0.5 = 0.01. Full circles were read as two halves,
// so their chords are diameters and do not pull the distance to zero. Only the mesh's own
// parameters change, not those handed to the block.
void Mesh::place_contours() {
    double chord = -1;
    for (const auto &c : contours_) {
        double d = distance(c->point(0), c->point(c->n_points() - 1));
        if (d < chord || chord < 0)
            chord = d;
    }
    params_.contour_eps.val = merged_ends_distance(chord);
    // New end nodes are created in order and each is an end of its contour, so
    // the list is the set of distinct end nodes in creation order.
    EndNodeIndex ends(params_.contour_eps.val);
    // The order counts: each contour is matched against the ends of those before it, and adds its
    // own only after it has been cut.
    for (const auto &c : contours_) {
        c->discretise(ends, params_, endNodes_);
        ends.add(c.get());
    }
}

// The program passes 0xF2: bit 2 is set, and 0xF2 / 16 = 15 turns on all four block stages. The
// contours must have their nodes before the stages run.
void Mesh::generate(unsigned flags) {
    if (flags & 2) {
        place_contours();
        check_merged_ends(contours_);
    }
    if (unsigned stages = (flags / 16) & 15)
        run_blocks(blocks_, stages);
}

void Mesh::write(std::ostream &os) const {
    const std::string text = mesh_text();
    os.write(text.data(), std::streamsize(text.size()));
}

std::string Mesh::mesh_text() const {
    std::string all;
    write_mesh([&all](std::string_view piece) { all.append(piece); });
    return all;
}

void Mesh::write_mesh(const TextSink &sink) const {
    const auto &surface = static_cast<const Surface &>(*blocks_.front());

    // Numbers live in the nodes and cells while the file is written: 0 means none
    // yet (a node) or no cell of this block.
    std::vector<const Vertex *> nodes;
    // Without this reset a second write would take the numbers of the first for its own and leave
    // the nodes out of the list.
    auto reset = [&](const Vertex *v) { v->set_file_number(0); };
    for (const auto &v : endNodes_)
        reset(v.get());
    for (const auto &c : contours_)
        for (const auto &v : c->inner_nodes())
            reset(v.get());
    for (const auto &v : surface.own_nodes())
        reset(v.get());
    auto number = [&](const Vertex *v) {
        if (v->file_number() == 0) {
            nodes.push_back(v);
            v->set_file_number(int(nodes.size()));
        }
    };
    for (const auto &v : endNodes_)
        number(v.get());
    for (const auto &c : contours_)
        for (const auto &v : c->inner_nodes())
            number(v.get());
    for (const auto &v : surface.own_nodes())
        number(v.get());

    std::vector<const Triangle *> cells;
    cells.reserve(surface.cells().size());
    // Deleted cells keep 0, so a link to one is written as no neighbour. All cells are numbered
    // before any line is written, because a cell may border one that comes later.
    for (const auto &c : surface.cells()) {
        c->set_file_number(0);
        if (!c->is_deleted()) {
            cells.push_back(c.get());
            c->set_file_number(int(cells.size()));
        }
    }
    auto cellNo = [](const Triangle *c) { return c ? c->file_number() : 0; };

    constexpr std::size_t PieceSize = std::size_t(1) << 20;
    std::string text;
    text.reserve(PieceSize + 4096);
    // Called after each line or list item, all far shorter than the reserve's margin.
    auto flushIfFull = [&] {
        // The sink gets a view into text, which is emptied right after, so it must use or copy the
        // piece before it returns.
        if (text.size() >= PieceSize) {
            sink(text);
            text.clear();
        }
    };
    // A long long takes at most 20 characters, so the conversion cannot run out of room and its
    // error code is not looked at.
    char buffer[32];
    auto integer = [&](long long n) {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
        text.append(buffer, end);
    };
    integer(static_cast<long long>(nodes.size()));
    text += '\n';
    for (const Vertex *v : nodes) {
        text += Real(v->get_coor().x);
        text += ' ';
        text += Real(v->get_coor().y);
        text += '\n';
        flushIfFull();
    }

    integer(static_cast<long long>(cells.size()));
    text += '\n';
    for (const Triangle *t : cells) {
        for (int k = 0; k < 3; ++k) {
            // A failure here may come after pieces have gone to the sink, so a caller must be
            // ready to drop a partial file.
            TRIMORA_ASSERT(t->get_v(k)->file_number() > 0, "node numbered");
            integer(t->get_v(k)->file_number());
            text += ' ';
        }
        for (int f = 0; f < 3; ++f) {
            // Only a fixed face can lie on a contour segment.
            const Segment *s = t->is_fixed_face(f) ? t->face_segment(f) : nullptr;
            // One number tells what lies across the face: -3 is contour 3, 17 is cell 17, and 0 is
            // neither. This works only because identifiers below 1 were refused on reading.
            integer(s ? -s->contour()->get_id() : cellNo(t->neighbour(f)));
            text += ' ';
        }
        text += '\n';
        flushIfFull();
    }

    // The groups: contours by identifier in increasing order, the two-sided apart.
    for (bool twoSided : {false, true}) {
        std::map<int, std::vector<int>> groups;
        std::map<int, int> counts;
        for (const auto &c : contours_) {
            if (c->is_two_sided() != twoSided)
                continue;
            // Contours with the same identifier share a group, which also brings the two halves of
            // a full circle together again.
            std::vector<int> &list = groups[c->get_id()];
            // The count is of segments, not of list entries: a two-sided group of 8 segments
            // writes 8 and then 16 cell numbers, one for each side.
            counts[c->get_id()] += c->n_segments();
            for (const Segment *s = c->first_segment(); s; s = s->next()) {
                const auto [cell, face] = s->find_edge();
                list.push_back(cellNo(cell));
                if (twoSided)
                    list.push_back(cell ? cellNo(cell->neighbour(face)) : 0);
            }
        }
        // Written even when it is 0, so that both sections are present in the file.
        integer(static_cast<long long>(groups.size()));
        text += '\n';
        for (const auto &[id, list] : groups) {
            integer(counts[id]);
            text += '\n';
            for (int n : list) {
                integer(n);
                text += ' ';
                flushIfFull();
            }
            text += '\n';
        }
    }
    sink(text);
}

// Numbers the nodes in a map of its own and leaves the file numbers alone. The order differs from
// the mesh file: inner contour nodes, then end nodes, then the block's own, so node numbers of the
// two files do not match.
void Mesh::write_plot(std::ostream &os) const {
    const auto &surface = static_cast<const Surface &>(*blocks_.front());
    std::unordered_map<const Vertex *, int> nodeNumber;
    std::vector<const Vertex *> nodes;
    auto number = [&](const Vertex *v) {
        // The number is worked out before the node is appended, so the first node gets 1; a node
        // met again keeps its number.
        if (nodeNumber.emplace(v, int(nodes.size()) + 1).second)
            nodes.push_back(v);
    };
    for (Contour *c : surface.contours())
        for (const auto &v : c->inner_nodes())
            number(v.get());
    // Neighbouring contours share end nodes. The set drops the repeats, and ordering by creation
    // instead of by address keeps the output the same from run to run.
    std::set<const Vertex *, ByCreation> ends;
    for (Contour *c : surface.contours())
        if (c->first_segment()) {
            ends.insert(c->start_node());
            ends.insert(c->end_node());
        }
    for (const Vertex *v : ends)
        number(v);
    for (const auto &v : surface.own_nodes())
        number(v.get());

    // The zone header states the number of cells ahead of them, so the live ones are counted
    // first.
    std::size_t nCells = 0;
    for (const auto &c : surface.cells())
        nCells += c->is_deleted() ? 0 : 1;

    os << "VARIABLES = \"X\", \"Y\", \"Z\", \"D\"\n";
    os << "ZONE N=" << nodes.size() << ", E=" << nCells << ", F=FEPOINT, ET=TRIANGLE\n";
    for (const Vertex *v : nodes)
        os << number_text(v->get_coor().x, 6) << ' ' << number_text(v->get_coor().y, 6) << ' '
           << number_text(v->get_coor().z, 6) << ' ' << number_text(v->spacing(), 6) << '\n';
    for (const auto &c : surface.cells())
        if (!c->is_deleted())
            os << nodeNumber.at(c->get_v(0)) << ' ' << nodeNumber.at(c->get_v(1)) << ' '
               << nodeNumber.at(c->get_v(2)) << '\n';
}

}  // namespace trimora
