/*
 * Repairs a mesh text in which a triangle has more than one side on the same boundary stretch.
 * ReadMesh parses the text into tables numbered from 1, SplitBoundaryEars replaces each such
 * triangle by three around its centroid, WalkStretch puts every stretch's cell list in order
 * again, and Text writes the result. The caller's text is assigned only after every step has
 * succeeded, so a refusal at any point leaves it as it was.
 */
#include "geometry/editor/BoundaryEars.h"

#include "platform/NumberText.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Side k joins nodes k+1 and k+2 (modulo 3). A positive neighbour is a triangle number; a negative
// one, -g, says that the side lies on stretch g.
struct Triangle {
    std::array<long long, 3> nodes{};
    std::array<long long, 3> neighbours{};  // across the side opposite each node
};

struct Side {
    long long from = 0, to = 0;  // node numbers
    long long owner = 0;         // triangle number after the split
};

// nodeLines and nodes must grow together, as must counts and stretches. The node lines are kept as
// text so that old nodes are written back with their original digits.
struct Mesh {
    std::vector<std::string> nodeLines;
    std::vector<std::array<double, 2>> nodes;
    std::vector<Triangle> triangles;  // numbered from 1: entry 0 unused
    std::vector<long long> counts;    // per stretch: its segment count
    std::vector<std::vector<long long>> stretches;
    std::string rest;                 // the two-sided groups, kept as they are
};

// On false the mesh may be partly filled and must be thrown away.
bool ReadMesh(const std::string &text, Mesh &mesh) {
    std::istringstream in(text);
    std::string line;
    // Takes the first number of a line and ignores what follows it; a negative count is refused.
    auto count = [&](long long &n) {
        if (!std::getline(in, line)) return false;
        std::istringstream words(line);
        return bool(words >> n) && n >= 0;
    };
    long long nNodes = 0, nCells = 0, nStretches = 0;
    if (!count(nNodes)) return false;
    for (long long i = 0; i < nNodes; ++i) {
        if (!std::getline(in, line)) return false;
        // Text ends each line with a plain newline, so a carriage return kept here would reach the
        // output.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string x, y;
        std::array<double, 2> p{};
        if (!(words >> x >> y) || !platform::ParseDouble(x, p[0]) || !platform::ParseDouble(y, p[1])) return false;
        mesh.nodeLines.push_back(line);
        mesh.nodes.push_back(p);
    }
    if (!count(nCells)) return false;
    mesh.triangles.resize(std::size_t(nCells) + 1);
    for (long long i = 1; i <= nCells; ++i) {
        if (!std::getline(in, line)) return false;
        std::istringstream words(line);
        Triangle &t = mesh.triangles[std::size_t(i)];
        for (long long &n : t.nodes)
            if (!(words >> n) || n < 1 || n > nNodes) return false;
        // Only the upper limit is tested, because negative values are stretch codes.
        for (long long &n : t.neighbours)
            if (!(words >> n) || n > nCells) return false;
    }
    if (!count(nStretches)) return false;
    for (long long g = 0; g < nStretches; ++g) {
        long long k = 0;
        // Lists are read word by word, so one list may run over several lines.
        if (!(in >> k) || k < 1) return false;
        std::vector<long long> cells(std::size_t(k), 0);
        for (long long &c : cells)
            if (!(in >> c) || c < 1 || c > nCells) return false;
        mesh.counts.push_back(k);
        mesh.stretches.push_back(std::move(cells));
    }
    std::getline(in, line);  // the end of the last list's line
    std::ostringstream rest;
    rest << in.rdbuf();
    mesh.rest = rest.str();
    return true;
}

// The sides of a triangle on the stretch with the code (a negative neighbour).
std::vector<int> SidesOn(const Triangle &t, long long code) {
    std::vector<int> sides;
    for (int k = 0; k < 3; ++k)
        if (t.neighbours[std::size_t(k)] == code) sides.push_back(k);
    return sides;
}

// Neighbours {-2, 5, -2} make an ear, with two sides on stretch 2. Neighbours {-1, -2, 7} do not:
// that cell sits where two stretches meet and has one side on each.
bool IsEar(const Triangle &t) {
    for (int k = 0; k < 3; ++k)
        if (t.neighbours[std::size_t(k)] < 0 && SidesOn(t, t.neighbours[std::size_t(k)]).size() > 1) return true;
    return false;
}

std::string Text(const Mesh &mesh) {
    std::string text = std::to_string(mesh.nodeLines.size()) + "\n";
    for (const std::string &line : mesh.nodeLines) text += line + "\n";
    // One less than the size, since entry 0 is no triangle.
    text += std::to_string(mesh.triangles.size() - 1) + "\n";
    for (std::size_t i = 1; i < mesh.triangles.size(); ++i) {
        for (long long n : mesh.triangles[i].nodes) text += std::to_string(n) + " ";
        for (long long n : mesh.triangles[i].neighbours) text += std::to_string(n) + " ";
        text += "\n";
    }
    text += std::to_string(mesh.stretches.size()) + "\n";
    for (std::size_t g = 0; g < mesh.stretches.size(); ++g) {
        text += std::to_string(mesh.counts[g]) + "\n";
        for (long long c : mesh.stretches[g]) text += std::to_string(c) + " ";
        text += "\n";
    }
    return text + mesh.rest;
}

bool Touches(const Side &side, long long node) { return side.from == node || side.to == node; }

// The sides on the stretch with the code, walked from one end (or round) so
// that the i-th side's triangle was the i-th entry of the old list; false
// when no walk does.
bool WalkStretch(const Mesh &mesh, long long code, const std::vector<long long> &original,
                 const std::vector<long long> &oldList, std::vector<long long> &walked) {
    // Gathers the sides from the triangles as they are after the split; k+1 and k+2 give the end
    // nodes of side k.
    std::vector<Side> sides;
    for (std::size_t t = 1; t < mesh.triangles.size(); ++t) {
        const Triangle &cell = mesh.triangles[t];
        for (int k : SidesOn(cell, code))
            sides.push_back({cell.nodes[std::size_t((k + 1) % 3)], cell.nodes[std::size_t((k + 2) % 3)],
                             static_cast<long long>(t)});
    }
    const std::size_t n = oldList.size();
    // A split hands every outer side on to exactly one piece, so the number of sides must still
    // equal the length of the old list.
    if (sides.size() != n) return false;
    // Every side whose original triangle is the list's first entry is tried as a start, in both
    // directions, because a split triangle offers several candidates. Within one try the first
    // fitting side is taken without stepping back; a dead end moves on to the next try.
    for (std::size_t first = 0; first < n; ++first) {
        if (original[std::size_t(sides[first].owner)] != oldList[0]) continue;
        for (bool forward : {true, false}) {
            std::vector<bool> used(n, false);
            used[first] = true;
            walked.assign(1, sides[first].owner);
            // The node at the free end of the walk, where the next side has to join.
            long long at = forward ? sides[first].to : sides[first].from;
            for (std::size_t p = 1; p < n; ++p) {
                // n means that no side was found. A side fits when it is unused, touches the free
                // end and comes from the old entry at p. With triangle 4 split into 4, 10 and 11,
                // an old list 4 4 7 can become 10 11 7.
                std::size_t next = n;
                for (std::size_t i = 0; i < n && next == n; ++i)
                    if (!used[i] && Touches(sides[i], at) && original[std::size_t(sides[i].owner)] == oldList[p])
                        next = i;
                if (next == n) break;
                used[next] = true;
                walked.push_back(sides[next].owner);
                at = sides[next].from == at ? sides[next].to : sides[next].from;
            }
            if (walked.size() == n) return true;
        }
    }
    return false;
}

}  // namespace

bool SplitBoundaryEars(std::string &meshText) {
    Mesh mesh;
    if (!ReadMesh(meshText, mesh)) return false;
    // Two-sided groups (inner lines) would need the same renumbering: not done.
    if (mesh.rest.find_first_not_of(" \t\r\n") != mesh.rest.find('0') ||
        mesh.rest.find_first_not_of(" \t\r\n0") != std::string::npos)
        return false;
    // The count before any split. The loop below stops at it, since a new piece keeps just one
    // outer side and cannot be an ear.
    const long long nOld = static_cast<long long>(mesh.triangles.size()) - 1;
    // Stretch g (counted from 1) is the boundary code -g; a list that holds a
    // cell without a side on its stretch is not this layout.
    for (std::size_t g = 0; g < mesh.stretches.size(); ++g)
        for (long long c : mesh.stretches[g])
            if (SidesOn(mesh.triangles[std::size_t(c)], -static_cast<long long>(g + 1)).empty()) return false;

    // The sides each split triangle hands on, by the original number.
    std::vector<std::array<Side, 3>> handed(std::size_t(nOld) + 1);
    std::vector<bool> split(std::size_t(nOld) + 1, false);
    for (long long t = 1; t <= nOld; ++t) {
        if (!IsEar(mesh.triangles[std::size_t(t)])) continue;
        // A copy, because the slot is overwritten below and push_back may move the whole table.
        const Triangle old = mesh.triangles[std::size_t(t)];
        const long long a = old.nodes[0], b = old.nodes[1], c = old.nodes[2];
        std::array<double, 2> centre{};
        for (long long n : old.nodes)
            for (int d = 0; d < 2; ++d) centre[std::size_t(d)] += mesh.nodes[std::size_t(n - 1)][std::size_t(d)] / 3;
        mesh.nodes.push_back(centre);
        mesh.nodeLines.push_back(platform::FormatShortest(centre[0]) + " " + platform::FormatShortest(centre[1]));
        // The centre is already appended, so the size is its number counted from 1. The triangle
        // table has the unused entry 0, so its size is the next free number: with 9 triangles, t2
        // is 10 and t3 is 11.
        const long long m = static_cast<long long>(mesh.nodes.size());
        const long long t2 = static_cast<long long>(mesh.triangles.size()), t3 = t2 + 1;
        // Each keeps one side of the old triangle, opposite the centre.
        mesh.triangles[std::size_t(t)] = {{a, b, m}, {t2, t3, old.neighbours[2]}};
        // Neighbours stand opposite their nodes: across from b lies side c-m, shared with t3;
        // across from c lies m-b, shared with t; across from m lies the old side b-c. The node
        // order keeps the old triangle's sense of rotation.
        mesh.triangles.push_back({{b, c, m}, {t3, t, old.neighbours[0]}});
        mesh.triangles.push_back({{c, a, m}, {t, t2, old.neighbours[1]}});
        // The triangles beyond the sides that went to t2 and t3 must point back to the new
        // numbers. Side a-b stays with t, so its neighbour needs no change. If a neighbour was
        // split earlier, old already names the piece that owns the shared side.
        for (const auto &[neighbour, now] : {std::pair{old.neighbours[0], t2}, std::pair{old.neighbours[1], t3}})
            if (neighbour > 0)
                for (long long &back : mesh.triangles[std::size_t(neighbour)].neighbours)
                    if (back == t) back = now;
        handed[std::size_t(t)] = {Side{b, c, t2}, Side{c, a, t3}, Side{a, b, t}};
        split[std::size_t(t)] = true;
    }
    // No triangle was added, so there was no ear and nothing to rewrite.
    if (static_cast<long long>(mesh.triangles.size()) - 1 == nOld) return false;

    // Each stretch's list again: its sides walked end to end in the order of the
    // old list, each split triangle's entries given to its pieces.
    std::vector<long long> original(mesh.triangles.size());
    // Maps each triangle to the one it came from: itself, or the split triangle for its three
    // pieces. WalkStretch uses it to compare new sides with the old lists.
    for (std::size_t t = 1; t < mesh.triangles.size(); ++t) original[t] = static_cast<long long>(t);
    for (long long t = 1; t <= nOld; ++t)
        if (split[std::size_t(t)])
            for (const Side &s : handed[std::size_t(t)]) original[std::size_t(s.owner)] = t;
    for (std::size_t g = 0; g < mesh.stretches.size(); ++g) {
        std::vector<long long> walked;
        if (!WalkStretch(mesh, -static_cast<long long>(g + 1), original, mesh.stretches[g], walked)) return false;
        // The walked list is as long as the old one, so counts stays valid.
        mesh.stretches[g] = walked;
    }
    meshText = Text(mesh);
    return true;
}

bool SplitBoundaryEarsInFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    // False means that the text is unchanged, which for the file is success without writing.
    if (!SplitBoundaryEars(text)) return true;
    std::string error;
    return platform::WriteFileWhole(path, text, &error);
}
