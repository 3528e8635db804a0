#include "platform/GridBody.h"

#include "platform/SectionText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <sstream>

namespace platform {
namespace {

const char *const ErrPoints = "Error: Points not found.";
const char *const ErrCells = "Error: Cells not found.";
const char *const ErrType = "Error: Grid type not found.";
const char *const ErrPointEnd = "Error: Invalid end of point section.";
const char *const ErrCellEnd = "Error: Invalid end of cell section.";
const char *const ErrNoBounds = "Error: Invalid project file. Block without boundaries found.";
const char *const ErrEmptyBound = "Error: Ivalid project file. Boundary without cells found.";
const char *const ErrBoundCell = "Error: invalid cell in bound";
const char *const ErrBlockEnd = "Error: Invalid end of block section.";

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// "name=<count>" on a line of its own, with a count of at least 0; blanks
// around the name and the count and the name's case do not count. False when
// the name differs or the count is not a number.
bool ReadCount(TextCursor &in, const char *name, int &count) {
    std::string line;
    do {
        if (!in.ReadLine(line))
            return false;
    } while (Trimmed(line).empty());
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string_view key = Trimmed(std::string_view(line).substr(0, eq));
    const std::string_view expected(name);
    if (key.size() != expected.size() ||
        !std::equal(key.begin(), key.end(), expected.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
        return false;
    return ParseIntToken(Trimmed(std::string_view(line).substr(eq + 1)), count) && count >= 0;
}

bool ReadInt(TextCursor &in, int &value) {
    std::string token;
    return in.ReadToken(token) && ParseIntToken(token, value);
}

bool ReadReal(TextCursor &in, double &value) {
    std::string token;
    return in.ReadToken(token) && ParseRealToken(token, value);
}

bool ExpectToken(TextCursor &in, const char *expected) {
    std::string token;
    return in.ReadToken(token) && token == expected;
}

// A count of a block's bounds, or of a bound's cells, stands alone on its line
// as the writers put it: with a count one off the reader would take a cell for
// a count, which is then not alone on its line.
bool ReadCountAlone(TextCursor &in, int &value) {
    if (!ReadInt(in, value))
        return false;
    const std::string &text = in.Text();
    std::size_t start = std::min(in.Position(), text.size());
    while (start > 0 && text[start - 1] != ' ' && text[start - 1] != '\t' && text[start - 1] != '\n')
        --start;
    while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t'))
        --start;
    if (start > 0 && text[start - 1] != '\n')
        return false;
    std::string rest;
    return !in.ReadLine(rest) || rest.find_first_not_of(" \t\r") == std::string::npos;
}

// The reading itself; a fixed error text, or the neighbour error with its
// lines (lineAt gives the file's line of the first token at a body position).
template <class LineAt>
std::string ReadMesh(TextCursor &in, std::string_view label, const LineAt &lineAt, GridMesh &mesh) {
    int nNodes = 0, nCells = 0;
    // Every node, cell and stretch takes several bytes of the file: larger counts
    // are corrupt and are refused before anything is allocated.
    if (!ReadCount(in, "points", nNodes) || static_cast<std::size_t>(nNodes) > in.Remaining() / 4)
        return ErrPoints;
    if (!ReadCount(in, "cells", nCells) || static_cast<std::size_t>(nCells) > in.Remaining() / 12)
        return ErrCells;
    std::string token;
    if (!in.ReadToken(token))
        return ErrType;
    if (token == "type=rectangle")
        mesh.nodesPerCell = 4;
    else if (token == "type=triangle")
        mesh.nodesPerCell = 3;
    else
        return ErrType;
    const int k = mesh.nodesPerCell;

    mesh.x.assign(static_cast<std::size_t>(nNodes) + 1, 0.0);
    mesh.y.assign(static_cast<std::size_t>(nNodes) + 1, 0.0);
    for (std::size_t i = 1; i <= static_cast<std::size_t>(nNodes); ++i)
        if (!ReadReal(in, mesh.x[i]) || !ReadReal(in, mesh.y[i]))
            return ErrPointEnd;
    if (!ExpectToken(in, "%"))
        return ErrPointEnd;

    mesh.cellNodes.assign(static_cast<std::size_t>(nCells) + 1, {});
    mesh.neighbours.assign(static_cast<std::size_t>(nCells) + 1, {});
    std::vector<std::size_t> cellStarts(static_cast<std::size_t>(nCells) + 1, 0);
    for (std::size_t c = 1; c <= static_cast<std::size_t>(nCells); ++c) {
        cellStarts[c] = in.Position();
        for (int j = 0; j < k; ++j) {
            int &node = mesh.cellNodes[c][static_cast<std::size_t>(j)];
            if (!ReadInt(in, node) || node < 1 || node > nNodes)
                return ErrCellEnd;
        }
        for (int j = 0; j < k; ++j) {
            int &code = mesh.neighbours[c][static_cast<std::size_t>(j)];
            if (!ReadInt(in, code) || code > nCells)
                return ErrCellEnd;
        }
    }
    if (!ExpectToken(in, "%"))
        return ErrCellEnd;
    // Cells beside each other name each other: an edited neighbour would
    // send rays into the wrong cell without a word.
    const auto names = [&](int cell, int code) {
        const auto &codes = mesh.neighbours[static_cast<std::size_t>(cell)];
        return std::find(codes.begin(), codes.begin() + k, code) != codes.begin() + k;
    };
    for (int c = 1; c <= nCells; ++c)
        for (int j = 0; j < k; ++j) {
            const int other = mesh.neighbours[static_cast<std::size_t>(c)][static_cast<std::size_t>(j)];
            if (other <= 0 || (other != c && names(other, c)))
                continue;
            return "Error: Invalid project file. Cell " + std::to_string(c) + " (line " +
                   std::to_string(lineAt(cellStarts[static_cast<std::size_t>(c)])) + ") names cell " +
                   std::to_string(other) + " (line " +
                   std::to_string(lineAt(cellStarts[static_cast<std::size_t>(other)])) +
                   ") as its neighbour, but that cell does not name it. Section %GRIDS, " + std::string(label) + ".";
        }

    // A cell has distinct corners that enclose an area, and shares an edge
    // (two nodes) with each cell it names: a node number edited within range
    // passes every count, yet the solver cannot follow the cell's edges.
    const auto cellError = [&](int c, const std::string &what) {
        return "Error: Invalid project file. Cell " + std::to_string(c) + " (line " +
               std::to_string(lineAt(cellStarts[static_cast<std::size_t>(c)])) + ") " + what + ". Section %GRIDS, " +
               std::string(label) + ".";
    };
    for (int c = 1; c <= nCells; ++c) {
        const auto &nodes = mesh.cellNodes[static_cast<std::size_t>(c)];
        double twiceArea = 0;
        for (int j = 0; j < k; ++j) {
            const std::size_t a = static_cast<std::size_t>(nodes[static_cast<std::size_t>(j)]);
            const std::size_t b = static_cast<std::size_t>(nodes[static_cast<std::size_t>((j + 1) % k)]);
            twiceArea += mesh.x[a] * mesh.y[b] - mesh.x[b] * mesh.y[a];
            if (std::find(nodes.begin() + j + 1, nodes.begin() + k, nodes[static_cast<std::size_t>(j)]) !=
                nodes.begin() + k)
                return cellError(c, "names node " + std::to_string(a) + " twice");
        }
        if (twiceArea == 0)
            return cellError(c, "has zero area");
        for (int j = 0; j < k; ++j) {
            const int other = mesh.neighbours[static_cast<std::size_t>(c)][static_cast<std::size_t>(j)];
            if (other <= 0)
                continue;
            const auto &theirs = mesh.cellNodes[static_cast<std::size_t>(other)];
            const auto shared = std::count_if(nodes.begin(), nodes.begin() + k, [&](int node) {
                return std::find(theirs.begin(), theirs.begin() + k, node) != theirs.begin() + k;
            });
            if (shared < 2)
                return cellError(c, "names cell " + std::to_string(other) + " (line " +
                                        std::to_string(lineAt(cellStarts[static_cast<std::size_t>(other)])) +
                                        ") as its neighbour, but they share no edge");
        }
    }

    int nBounds = 0;
    if (!ReadCountAlone(in, nBounds) || nBounds < 1 || static_cast<std::size_t>(nBounds) > in.Remaining() / 2)
        return ErrNoBounds;
    mesh.bounds.assign(static_cast<std::size_t>(nBounds) + 1, {});
    mesh.boundLines.assign(static_cast<std::size_t>(nBounds) + 1, 0);
    for (int b = 1; b <= nBounds; ++b) {
        mesh.boundLines[static_cast<std::size_t>(b)] = lineAt(in.Position());
        int m = 0;
        if (!ReadCountAlone(in, m) || m < 1 || static_cast<std::size_t>(m) > in.Remaining() / 2)
            return ErrEmptyBound;
        std::vector<int> &cells = mesh.bounds[static_cast<std::size_t>(b)];
        cells.assign(static_cast<std::size_t>(m) + 1, 0);
        for (std::size_t l = 1; l <= static_cast<std::size_t>(m); ++l) {
            if (!ReadInt(in, cells[l]) || cells[l] < 1 || cells[l] > nCells)
                return ErrBoundCell;
            // A cell of a bound has an edge on it (or on no stretch, code 0): a
            // cell without one is a damaged line (an ID edited, a count one off
            // across lines).
            if (!names(cells[l], -b) && !names(cells[l], 0))
                return ErrBoundCell;
        }
    }
    // A boundary code must name one of the block's stretches.
    for (int c = 1; c <= nCells; ++c)
        for (int j = 0; j < k; ++j)
            if (mesh.neighbours[static_cast<std::size_t>(c)][static_cast<std::size_t>(j)] < -nBounds)
                return ErrBlockEnd;
    if (!ExpectToken(in, "0"))
        return ErrBlockEnd;
    return "";
}

}  // namespace

std::string ReadGridMesh(TextCursor &in, std::string_view file, std::string_view body, std::string_view label,
                         GridMesh *mesh) {
    const std::size_t bodyAt = static_cast<std::size_t>(body.data() - file.data());
    const auto lineAt = [&](std::size_t position) {
        while (position < body.size() && std::isspace(static_cast<unsigned char>(body[position])))
            ++position;
        return LineNumberAt(file, bodyAt + position);
    };
    const std::string error = ReadMesh(in, label, lineAt, *mesh);
    if (error.empty() || error.find("Section %GRIDS") != std::string::npos)
        return error;
    // Named with the section and the line where the reading stopped.
    const int line = LineNumberAt(file, bodyAt + (in.Position() > 0 ? in.Position() - 1 : 0));
    return error + (error.back() == '.' ? " Section %GRIDS, line " : ". Section %GRIDS, line ") +
           std::to_string(line) + ".";
}

std::string GridLabelOfName(std::string_view name) {
    std::size_t end = 3;
    while (end < name.size() && end < 12 && name[end] >= '0' && name[end] <= '9')
        ++end;
    int n = 0;
    if (name.size() <= 3 || end == 3 || !ParseIntToken(name.substr(3, end - 3), n))
        n = 0;
    return "%GRID" + std::to_string(n);
}

std::string BlocksWithoutGridText(const std::vector<std::string> &blocks, std::string_view drawingSection) {
    std::string list;
    for (const std::string &block : blocks)
        list += (list.empty() ? "" : ", ") + block;
    const bool one = blocks.size() == 1;
    return "Grid in " + std::to_string(blocks.size()) + (one ? " block" : " blocks") + " not found: " + list +
           (one ? ". Mesh it" : ". Mesh them") + " on the Grids page of the " +
           (drawingSection == "%ActiveGeometry" ? "dice" : "lamp") + " geometry.";
}

namespace {

struct Point {
    double x = 0, y = 0;
};

double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::string PointText(Point p) {
    const auto number = [](double v) {
        std::ostringstream out;
        out << v;
        return out.str();
    };
    return "(" + number(p.x) + ", " + number(p.y) + ")";
}

// The end points of the drawing's lines, arcs and splines by id, as its
// records give them: points count in the order of their records; an arc runs
// from its first to its last point, a full circle (first point 0) starts and
// ends at its point; a spline runs from its first to its last point. Records
// that cannot be read are left out: the drawing's own reader names them.
// With them the drawing's zero, the distance within which its points are one,
// taken as the drawing takes it (at least 0.001, which an older file without
// it has as well).
struct DrawnEdge {
    Point from, to;
    bool straight = false;
    int fromPoint = 0, toPoint = 0;  // the points' numbers
};
struct DrawnEdges {
    std::map<int, DrawnEdge> ends;
    double zero = 0.001;
};
DrawnEdges DrawingEdgeEnds(std::string_view body) {
    DrawnEdges drawn;
    std::vector<Point> points(1);
    struct Edge {
        int id, first, last;
        bool straight;
    };
    std::vector<Edge> edges;
    const auto numberAfter = [](const std::string &key, std::string_view name) {
        return key.size() > name.size() && key.compare(0, name.size(), name) == 0 &&
               key.find_first_not_of("0123456789", name.size()) == std::string::npos;
    };
    for (std::size_t at = 0; at < body.size();) {
        const TextLine line = LineAt(body, at);
        at = line.next;
        const std::size_t equals = line.text.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string key(Trimmed(line.text.substr(0, equals)));
        std::transform(key.begin(), key.end(), key.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        std::istringstream words{std::string(line.text.substr(equals + 1))};
        std::vector<std::string> tokens;
        for (std::string word; words >> word;)
            tokens.push_back(word);
        const auto integer = [&tokens](std::size_t i) {
            int value = -1;
            return i < tokens.size() && ParseIntToken(tokens[i], value) ? value : -1;
        };
        if (key == "geomzero") {
            double zero = 0;
            if (!tokens.empty() && ParseRealToken(tokens[0], zero) && std::isfinite(zero) && zero > drawn.zero)
                drawn.zero = zero;
        } else if (numberAfter(key, "point#")) {
            Point p;
            if (tokens.size() < 3 || !ParseRealToken(tokens[1], p.x) || !ParseRealToken(tokens[2], p.y))
                p = {std::nan(""), std::nan("")};
            points.push_back(p);
        } else if (numberAfter(key, "line#")) {
            edges.push_back({integer(0), integer(1), integer(2), true});
        } else if (numberAfter(key, "arc#")) {
            edges.push_back({integer(0), integer(1) == 0 ? integer(3) : integer(1), integer(3), false});
        } else if (numberAfter(key, "splain#")) {
            const int count = integer(2);
            edges.push_back(
                {integer(0), integer(3), count > 0 ? integer(2 + static_cast<std::size_t>(count)) : -1, false});
        }
    }
    const auto valid = [&points](int n) {
        return n > 0 && static_cast<std::size_t>(n) < points.size() &&
               !std::isnan(points[static_cast<std::size_t>(n)].x);
    };
    for (const Edge &edge : edges)
        if (edge.id > 0 && valid(edge.first) && valid(edge.last))
            drawn.ends.emplace(edge.id, DrawnEdge{points[static_cast<std::size_t>(edge.first)],
                                                  points[static_cast<std::size_t>(edge.last)], edge.straight,
                                                  edge.first, edge.last});
    return drawn;
}

// The distance of p from the segment a-b.
double DistanceFromSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return Distance(p, {a.x + t * dx, a.y + t * dy});
}

// Where a mesh's stretch b runs: the ends of the run its cells' edges coded -b
// make (the same point twice for a closed run) and its nodes. False when the
// edges make no single run.
bool StretchEnds(const GridMesh &mesh, int b, Point *first, Point *last, std::vector<Point> *nodes) {
    const int k = mesh.nodesPerCell;
    std::map<int, int> degree;
    int anyNode = 0;
    for (std::size_t c = 1; c < mesh.cellNodes.size(); ++c)
        for (int j = 0; j < k; ++j) {
            if (mesh.neighbours[c][static_cast<std::size_t>(j)] != -b)
                continue;
            const int from = mesh.cellNodes[c][static_cast<std::size_t>(j)];
            const int to = mesh.cellNodes[c][static_cast<std::size_t>((j + 1) % k)];
            ++degree[from];
            ++degree[to];
            anyNode = from;
        }
    std::vector<int> odd;
    for (const auto &[node, count] : degree) {
        if (count > 2)
            return false;
        if (count % 2 == 1)
            odd.push_back(node);
    }
    if (anyNode == 0 || (odd.size() != 2 && !odd.empty()))
        return false;
    nodes->clear();
    for (const auto &[node, count] : degree)
        nodes->push_back({mesh.x[static_cast<std::size_t>(node)], mesh.y[static_cast<std::size_t>(node)]});
    const int a = odd.empty() ? anyNode : odd[0], z = odd.empty() ? anyNode : odd[1];
    *first = {mesh.x[static_cast<std::size_t>(a)], mesh.y[static_cast<std::size_t>(a)]};
    *last = {mesh.x[static_cast<std::size_t>(z)], mesh.y[static_cast<std::size_t>(z)]};
    return true;
}

}  // namespace

std::vector<GridFault> ReadGridsSection(std::string_view file, std::string_view drawingSection,
                                        const std::vector<std::string> &labels,
                                        const std::function<void(const std::string &, GridMesh &)> &took,
                                        bool stopAtFirst, bool takeMisfits) {
    std::vector<GridFault> faults;
    const std::string_view stretch = SectionStretch(file, drawingSection);
    const SectionBody grids = FindSectionBody(stretch, "%GRIDS");
    if (!grids.found)
        return faults;
    const auto lineOf = [&](std::string_view body, std::size_t position) {
        return LineNumberAt(file, static_cast<std::size_t>(body.data() - file.data()) + position);
    };

    // The block items of "%BLOCKS": ID, name, lines and grid label.
    struct BlockItem {
        int blockId = 0;
        int line = 0;  // of "#BLOCK"; 0 for "#GRID" before any
        std::string name = "No Name";
        std::vector<int> lineIds;
        int linesCount = -1;
        int linesLine = 0;
        bool hasGrid = false;
    };
    std::vector<BlockItem> items;
    std::map<std::string, std::size_t> itemOf;  // grid label to its block item
    if (const SectionBody blocks = FindSectionBody(stretch, "%BLOCKS"); blocks.found) {
        TextCursor in;
        in.OpenText(std::string(blocks.body));
        std::string token;
        while (in.ReadToken(token) && token != "%END") {
            if (token.find("#BLOCK") != std::string::npos) {
                const std::size_t cut = token.find('_');
                items.push_back({});
                items.back().blockId =
                    cut == std::string::npos ? 0 : LeadingInt(std::string_view(token).substr(cut + 1));
                items.back().line = lineOf(blocks.body, in.Position() - 1);
            } else if (token == "#LINES") {
                if (items.empty())
                    continue;
                BlockItem &item = items.back();
                item.linesLine = lineOf(blocks.body, in.Position());
                std::string rest;
                in.ReadLine(rest);
                std::istringstream numbers(rest);
                item.linesCount = 0;
                item.lineIds.clear();
                for (std::string number; numbers >> number;) {
                    int id = 0;
                    item.lineIds.push_back(ParseIntToken(number, id) ? std::abs(id) : 0);
                    ++item.linesCount;
                }
            } else if (token == "#NAME") {
                std::string rest;
                in.ReadLine(rest);
                const std::string_view name = rest.empty() ? std::string_view() : std::string_view(rest).substr(1);
                if (!items.empty() && !name.empty() && name != "-")
                    items.back().name = std::string(name);
            } else if (token == "#GRID") {
                std::string name;
                in.ReadToken(name);
                if (items.empty())
                    items.push_back({});
                items.back().hasGrid = true;
                itemOf.emplace(GridLabelOfName(name), items.size() - 1);
            }
        }
    }

    // The labels the blocks of "%BLOCKS" name, as the solver takes them.
    std::vector<std::string> wanted = labels;
    if (!itemOf.empty()) {
        wanted.clear();
        for (const auto &[label, item] : itemOf)
            wanted.push_back(label);
    }
    const auto isLabel = [](const std::string &token) {
        return token.size() > 5 && std::equal(token.begin(), token.begin() + 5, "%GRID", [](char a, char b) {
                   return std::toupper(static_cast<unsigned char>(a)) == b;
               });
    };
    const SectionBody drawing = FindSectionBody(stretch, drawingSection);
    const DrawnEdges drawn = drawing.found ? DrawingEdgeEnds(drawing.body) : DrawnEdges();
    const std::map<int, DrawnEdge> &edgeEnds = drawn.ends;

    // Why a mesh that reads whole does not fit its block, or "": in the file's
    // words and, for a stretch off its edge, in words without file positions.
    struct Misfit {
        std::string error, plain;
    };
    const auto misfit = [&](const std::string &label, const GridMesh &mesh, int line) -> Misfit {
        const auto at = itemOf.find(label);
        if (at == itemOf.end())
            return {};
        const BlockItem &item = items[at->second];
        const int stretches = static_cast<int>(mesh.bounds.size()) - 1;
        if (item.linesCount >= 0 && item.linesCount != stretches)
            return {"Error: Invalid project file. Grid " + label + " has " + std::to_string(stretches) +
                   " boundary stretches, but block ID=" + std::to_string(item.blockId) + " has " +
                   std::to_string(item.linesCount) + " lines (section %BLOCKS, line " + std::to_string(item.linesLine) +
                   "). Section %GRIDS, line " + std::to_string(line) + ".", ""};
        // Each stretch runs along the drawing's edge that "#LINES" gives it, in
        // the same place: a grid of another block, or "#LINES" turned round,
        // would put the edges' bounds and parameters on other edges.
        if (edgeEnds.empty() || item.linesCount < 0)
            return {};
        const std::string opening = "Error: Section %GRIDS cannot be read: line ";
        const std::string block = "the grid " + label + " of block ID=" + std::to_string(item.blockId);
        for (int b = 1; b <= stretches; ++b) {
            const int id = item.lineIds[static_cast<std::size_t>(b - 1)];
            const std::string where = std::to_string(mesh.boundLines[static_cast<std::size_t>(b)]) + ": ";
            const std::string given = "edge " + std::to_string(id) +
                                      ", which \"#LINES\" gives it (section %BLOCKS, line " +
                                      std::to_string(item.linesLine) + "),";
            const auto edge = edgeEnds.find(id);
            if (edge == edgeEnds.end())
                return {opening + where + block + " does not fit the block: its boundary stretch " +
                            std::to_string(b) + " is " + given + " but the drawing (" + std::string(drawingSection) +
                            ") holds no line, arc or spline of that ID.",
                        ""};
            Point first, last;
            std::vector<Point> nodes;
            if (!StretchEnds(mesh, b, &first, &last, &nodes))
                return {opening + where + "boundary stretch " + std::to_string(b) + " of " + block +
                            " is not one run of cell edges.",
                        ""};
            const Point from = edge->second.from, to = edge->second.to;
            const bool straight = edge->second.straight;
            // Within the drawing's zero a point lies on its edge, as the drawing
            // itself takes it (a file rounded by another program fits).
            const double scale = std::abs(from.x) + std::abs(from.y) + std::abs(to.x) + std::abs(to.y);
            const double tolerance = std::max(drawn.zero, 1e-6 * scale);
            // A closed run fits a closed edge (a full circle, whose nodes need
            // not start at its point).
            const bool closed = Distance(first, last) <= tolerance;
            const bool along = Distance(first, from) <= tolerance && Distance(last, to) <= tolerance;
            const bool against = Distance(first, to) <= tolerance && Distance(last, from) <= tolerance;
            const std::string edgeText = "edge " + std::to_string(id);
            if (closed ? Distance(from, to) > tolerance : !along && !against) {
                const std::string runs = " does not fit the block: its boundary stretch " + std::to_string(b) +
                                         " runs between " + PointText(first) + " and " + PointText(last) + ", but ";
                const std::string edgeRuns = " runs between " + PointText(from) + " and " + PointText(to) + ".";
                return {opening + where + block + runs + given + edgeRuns, runs + edgeText + edgeRuns};
            }
            // A straight edge keeps every node of its stretch on it (the mesher
            // splits a line only along it); arcs and splines meet chords there.
            if (straight)
                for (const Point &node : nodes)
                    if (DistanceFromSegment(node, from, to) > tolerance) {
                        const std::string off = " does not fit the block: the node at " + PointText(node) +
                                                " of its boundary stretch " + std::to_string(b) + " lies off ";
                        const std::string line = " a straight line from " + PointText(from) + " to " +
                                                 PointText(to) + ".";
                        return {opening + where + block + off + given + line, off + edgeText + "," + line};
                    }
        }
        return {};
    };

    TextCursor in;
    in.OpenText(std::string(grids.body));
    std::map<std::string, int> readAt;  // label to the line it was read at
    std::string token;
    // The faults that end a reading stopped at the first: all but the misfits taken.
    std::size_t stopping = 0;
    while (in.ReadToken(token) && token != "%END" && !(stopAtFirst && stopping > 0)) {
        const bool isWanted = std::find(wanted.begin(), wanted.end(), token) != wanted.end();
        if (!isWanted && (itemOf.empty() || !isLabel(token)))
            continue;
        const int line = lineOf(grids.body, in.Position() - 1);
        if (!isWanted) {
            // An edited label, or a block's "#GRID" edited or deleted: the mesh would be lost without a word.
            faults.push_back({token, "Error: Invalid project file. Grid " + token +
                                         " is named by no block of %BLOCKS. Section %GRIDS, line " +
                                         std::to_string(line) + "."});
            ++stopping;
            continue;
        }
        if (const auto seen = readAt.find(token); seen != readAt.end()) {
            faults.push_back({token, "Error: Invalid project file. Grid " + token + " found twice (lines " +
                                         std::to_string(seen->second) + " and " + std::to_string(line) +
                                         "). Section %GRIDS, line " + std::to_string(line) + "."});
            ++stopping;
            continue;
        }
        readAt[token] = line;
        GridMesh mesh;
        if (std::string error = ReadGridMesh(in, file, grids.body, token, &mesh); !error.empty()) {
            faults.push_back({token, std::move(error)});
            ++stopping;
            continue;
        }
        if (Misfit off = misfit(token, mesh, line); !off.error.empty()) {
            const bool taken = takeMisfits && !off.plain.empty();
            faults.push_back({token, std::move(off.error)});
            faults.back().misfit = std::move(off.plain);
            if (!taken) {
                ++stopping;
                continue;
            }
        }
        if (took)
            took(token, mesh);
    }
    if (stopAtFirst && stopping > 0)
        return faults;
    // A block item without "#GRID", named under the label its writer gives it.
    for (const BlockItem &item : items)
        if (!item.hasGrid)
            faults.push_back({"%GRID" + std::to_string(item.blockId),
                              "Error: Section %BLOCKS cannot be read: line " + std::to_string(item.line) +
                                  ": Block ID=" + std::to_string(item.blockId) +
                                  " without grid found: the block has no \"#GRID\" line.",
                              false, "%BLOCKS"});
    // Blocks whose grid the section does not hold at all.
    for (const auto &[label, index] : itemOf) {
        if (readAt.count(label) != 0)
            continue;
        const BlockItem &item = items[index];
        const std::string block = "\"" + item.name + "\" (ID=" + std::to_string(item.blockId) + ")";
        faults.push_back({label, "Error: " + BlocksWithoutGridText({block}, drawingSection), true});
    }
    return faults;
}

std::map<int, std::array<DrawnEnd, 2>> DrawingEdgeEndsOf(std::string_view file, std::string_view drawingSection) {
    std::map<int, std::array<DrawnEnd, 2>> ends;
    const SectionBody drawing = FindSectionBody(SectionStretch(file, drawingSection), drawingSection);
    if (!drawing.found)
        return ends;
    for (const auto &[id, edge] : DrawingEdgeEnds(drawing.body).ends)
        ends[id] = {DrawnEnd{edge.from.x, edge.from.y, edge.fromPoint}, DrawnEnd{edge.to.x, edge.to.y, edge.toPoint}};
    return ends;
}

std::vector<GridFault> CheckGridsSection(std::string_view file, std::string_view drawingSection,
                                         const std::vector<std::string> &labels) {
    return ReadGridsSection(file, drawingSection, labels, nullptr, false, false);
}

}  // namespace platform
