#include "platform/GridBody.h"

#include "platform/SectionText.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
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
    for (int b = 1; b <= nBounds; ++b) {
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

std::vector<GridFault> ReadGridsSection(std::string_view file, std::string_view drawingSection,
                                        const std::vector<std::string> &labels,
                                        const std::function<void(const std::string &, GridMesh &)> &took,
                                        bool stopAtFirst) {
    std::vector<GridFault> faults;
    const std::string_view stretch = SectionStretch(file, drawingSection);
    const SectionBody grids = FindSectionBody(stretch, "%GRIDS");
    if (!grids.found)
        return faults;
    const auto lineOf = [&](std::string_view body, std::size_t position) {
        return LineNumberAt(file, static_cast<std::size_t>(body.data() - file.data()) + position);
    };

    // Each grid label's block in "%BLOCKS": its ID and the count of its "#LINES".
    struct Lines {
        int blockId = 0;
        int count = -1;
        int line = 0;
    };
    std::map<std::string, Lines> linesOf;
    if (const SectionBody blocks = FindSectionBody(stretch, "%BLOCKS"); blocks.found) {
        TextCursor in;
        in.OpenText(std::string(blocks.body));
        Lines current;
        std::string token;
        while (in.ReadToken(token) && token != "%END") {
            if (token.find("#BLOCK") != std::string::npos) {
                const std::size_t cut = token.find('_');
                current = {cut == std::string::npos ? 0 : LeadingInt(std::string_view(token).substr(cut + 1)), -1, 0};
            } else if (token == "#LINES") {
                current.line = lineOf(blocks.body, in.Position());
                std::string rest;
                in.ReadLine(rest);
                std::istringstream numbers(rest);
                current.count = 0;
                for (std::string number; numbers >> number;)
                    ++current.count;
            } else if (token == "#GRID") {
                std::string name;
                in.ReadToken(name);
                linesOf.emplace(GridLabelOfName(name), current);
            }
        }
    }

    // The labels the blocks of "%BLOCKS" name, as the solver takes them.
    std::vector<std::string> wanted = labels;
    if (!linesOf.empty()) {
        wanted.clear();
        for (const auto &[label, lines] : linesOf)
            wanted.push_back(label);
    }
    const auto isLabel = [](const std::string &token) {
        return token.size() > 5 && std::equal(token.begin(), token.begin() + 5, "%GRID", [](char a, char b) {
                   return std::toupper(static_cast<unsigned char>(a)) == b;
               });
    };

    TextCursor in;
    in.OpenText(std::string(grids.body));
    std::map<std::string, int> readAt;  // label to the line it was read at
    std::string token;
    while (in.ReadToken(token) && token != "%END" && !(stopAtFirst && !faults.empty())) {
        const bool isWanted = std::find(wanted.begin(), wanted.end(), token) != wanted.end();
        if (!isWanted && (linesOf.empty() || !isLabel(token)))
            continue;
        const int line = lineOf(grids.body, in.Position() - 1);
        if (!isWanted) {
            // An edited label, or a block's "#GRID" edited or deleted: the mesh would be lost without a word.
            faults.push_back({token, "Error: Invalid project file. Grid " + token +
                                         " is named by no block of %BLOCKS. Section %GRIDS, line " +
                                         std::to_string(line) + "."});
            continue;
        }
        if (const auto seen = readAt.find(token); seen != readAt.end()) {
            faults.push_back({token, "Error: Invalid project file. Grid " + token + " found twice (lines " +
                                         std::to_string(seen->second) + " and " + std::to_string(line) +
                                         "). Section %GRIDS, line " + std::to_string(line) + "."});
            continue;
        }
        readAt[token] = line;
        GridMesh mesh;
        if (std::string error = ReadGridMesh(in, file, grids.body, token, &mesh); !error.empty()) {
            faults.push_back({token, std::move(error)});
            continue;
        }
        const auto lines = linesOf.find(token);
        const int stretches = static_cast<int>(mesh.bounds.size()) - 1;
        if (lines != linesOf.end() && lines->second.count >= 0 && lines->second.count != stretches) {
            faults.push_back({token, "Error: Invalid project file. Grid " + token + " has " +
                                         std::to_string(stretches) + " boundary stretches, but block ID=" +
                                         std::to_string(lines->second.blockId) + " has " +
                                         std::to_string(lines->second.count) + " lines (section %BLOCKS, line " +
                                         std::to_string(lines->second.line) + "). Section %GRIDS, line " +
                                         std::to_string(line) + "."});
            continue;
        }
        if (took)
            took(token, mesh);
    }
    return faults;
}

std::vector<GridFault> CheckGridsSection(std::string_view file, std::string_view drawingSection,
                                         const std::vector<std::string> &labels) {
    return ReadGridsSection(file, drawingSection, labels, nullptr, false);
}

}  // namespace platform
