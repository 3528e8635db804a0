// Reading of the grid sections of a project file: "%GRIDS" (one mesh per block,
// with its boundary stretches), "%BLOCKS" (lines, material, name and features per
// block) and the two parameter sections. Counts and numbers are checked before
// they are followed: a corrupted file gives an error text, never a write past an
// array.

#include "solver/model/GridModel.h"

#include "phosphor/services/SectionReader.h"
#include "phosphor/services/Wstring.h"
#include "platform/DrawingParameters.h"
#include "platform/SectionText.h"
#include "platform/Utf16.h"
#include "solver/model/SolverChannel.h"
#include "solver/model/TextCursor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

const char16_t *const ErrPoints = u"Error: Points not found.";
const char16_t *const ErrCells = u"Error: Cells not found.";
const char16_t *const ErrType = u"Error: Grid type not found.";
const char16_t *const ErrPointEnd = u"Error: Invalid end of point section.";
const char16_t *const ErrCellEnd = u"Error: Invalid end of cell section.";
const char16_t *const ErrNoBounds = u"Error: Invalid project file. Block without boundaries found.";
const char16_t *const ErrEmptyBound = u"Error: Ivalid project file. Boundary without cells found.";
const char16_t *const ErrBoundCell = u"Error: invalid cell in bound";
const char16_t *const ErrBlockEnd = u"Error: Invalid end of block section.";

// "name=<count>" on a line of its own, with a count of at least 0; blanks
// around the name and the count and the name's case do not count. False when
// the name differs or the count is not a number.
bool ReadCount(TextCursor &in, const char *name, int &count) {
    const auto trimmed = [](std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
            text.remove_suffix(1);
        return text;
    };
    std::string line;
    do {
        if (!in.ReadLine(line))
            return false;
    } while (trimmed(line).empty());
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string_view key = trimmed(std::string_view(line).substr(0, eq));
    const std::string_view expected(name);
    if (key.size() != expected.size() ||
        !std::equal(key.begin(), key.end(), expected.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
        return false;
    return ParseIntToken(trimmed(std::string_view(line).substr(eq + 1)), count) && count >= 0;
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

// Digits from the start of the text up to the first non-digit; 0 for none.
int LeadingDigits(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && end < 9 && text[end] >= '0' && text[end] <= '9')
        ++end;
    int value = 0;
    return end > 0 && ParseIntToken(text.substr(0, end), value) ? value : 0;
}

// The mesh of one block, from the token after its "%GRID" label; lineAt gives
// the file's line of a position of in.
std::u16string ReadBlockMesh(TextCursor &in, TGridBlock &block, double scale,
                             const std::function<int(std::size_t)> &lineAt) {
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
    int k = 0;
    if (token == "type=rectangle") {
        k = 4;
        block.rectangles = 1;
    } else if (token == "type=triangle") {
        k = 3;
        block.rectangles = 0;
    } else {
        return ErrType;
    }

    block.SetNodeCount(nNodes);
    for (int i = 1; i <= nNodes; ++i) {
        TPoint &p = block.NodeAt(i);
        if (!ReadReal(in, p.x) || !ReadReal(in, p.y))
            return ErrPointEnd;
        p.x *= scale;
        p.y *= scale;
    }
    if (!ExpectToken(in, "%"))
        return ErrPointEnd;

    block.SetCellCount(nCells);
    std::vector<std::size_t> cellStarts(static_cast<std::size_t>(nCells) + 1, 0);
    for (int c = 1; c <= nCells; ++c) {
        TCell &cell = block.CellAt(c);
        cellStarts[static_cast<std::size_t>(c)] = in.Position();
        cell.SetNodeCount(k);
        for (int j = 1; j <= k; ++j) {
            int node = 0;
            if (!ReadInt(in, node) || node < 1 || node > nNodes)
                return ErrCellEnd;
            cell.nodes[static_cast<std::size_t>(j)] = node;
        }
        for (int j = 1; j <= k; ++j) {
            int code = 0;
            if (!ReadInt(in, code) || code > nCells)
                return ErrCellEnd;
            cell.neighbours[static_cast<std::size_t>(j)] = code;
        }
    }
    if (!ExpectToken(in, "%"))
        return ErrCellEnd;
    // Cells beside each other name each other: an edited neighbour would
    // send rays into the wrong cell without a word.
    for (int c = 1; c <= nCells; ++c)
        for (int j = 1; j <= k; ++j) {
            const int other = block.CellAt(c).neighbours[static_cast<std::size_t>(j)];
            if (other <= 0)
                continue;
            const auto &back = block.CellAt(other).neighbours;
            if (other != c && std::find(back.begin() + 1, back.end(), c) != back.end())
                continue;
            return FormatPattern(u"Error: Invalid project file. Cell %i (line %i) names cell %i (line %i) as its "
                                 u"neighbour, but that cell does not name it. Section %%GRIDS, %ls.",
                                 {c, lineAt(cellStarts[static_cast<std::size_t>(c)]), other,
                                  lineAt(cellStarts[static_cast<std::size_t>(other)]), block.label});
        }

    int nBounds = 0;
    if (!ReadCountAlone(in, nBounds) || nBounds < 1 || static_cast<std::size_t>(nBounds) > in.Remaining() / 2)
        return ErrNoBounds;
    block.SetBoundCount(nBounds);
    for (int b = 1; b <= nBounds; ++b) {
        int m = 0;
        if (!ReadCountAlone(in, m) || m < 1 || static_cast<std::size_t>(m) > in.Remaining() / 2)
            return ErrEmptyBound;
        TBlockBound &bound = block.BoundAt(b);
        bound.m = m;
        bound.codes.assign(static_cast<std::size_t>(m) + 1, 0);
        bound.cells.assign(static_cast<std::size_t>(m) + 1, 0);
        for (int l = 1; l <= m; ++l) {
            int cell = 0;
            if (!ReadInt(in, cell) || cell < 1 || cell > nCells)
                return ErrBoundCell;
            // A cell of a bound has an edge on it (or on no stretch, code 0): a
            // cell without one is a damaged line (an ID edited, a count one off
            // across lines).
            const auto &neighbours = block.CellAt(cell).neighbours;
            if (std::find(neighbours.begin() + 1, neighbours.end(), -b) == neighbours.end() &&
                std::find(neighbours.begin() + 1, neighbours.end(), 0) == neighbours.end())
                return ErrBoundCell;
            bound.cells[static_cast<std::size_t>(l)] = cell;
            bound.codes[static_cast<std::size_t>(l)] = -b;
        }
    }
    // A boundary code must name one of the block's stretches.
    for (int c = 1; c <= nCells; ++c)
        for (int j = 1; j <= k; ++j)
            if (block.CellAt(c).neighbours[static_cast<std::size_t>(j)] < -nBounds)
                return ErrBlockEnd;
    if (!ExpectToken(in, "0"))
        return ErrBlockEnd;
    return u"";
}

std::u16string RestOfLineText(TextCursor &in) {
    std::string rest;
    in.ReadLine(rest);
    if (!rest.empty())
        rest.erase(0, 1);  // the separator after the token
    return platform::Utf8ToUtf16(rest);
}

}  // namespace

std::u16string TGrid::ReadGrid(const std::string &file, const std::u16string &section, double scale) {
    const std::u16string file16 = platform::Utf8ToUtf16(file);
    TextCursor source;
    if (!source.Open(file))
        return FormatPattern(u"Error: File \"%ls\" not found.", {file16});
    fileName = file16;
    const std::string sectionKey = platform::Utf16ToUtf8(section);
    readSection = section;

    // The drawing's solver sections are read within its stretch of the file
    // only, each up to its own end: none runs into the next.
    const std::string_view stretch = platform::SectionStretch(source.Text(), sectionKey);
    if (stretch.empty())
        return u"Error: Invalid project file. Section not found.";
    readSection = u"%BLOCKS";
    const platform::SectionBody blocksBody = platform::FindSectionBody(stretch, "%BLOCKS");
    if (!blocksBody.found)
        return u"Error: Invalid project file. Section %BLOCK not found.";
    const platform::SectionBody gridsBody = platform::FindSectionBody(stretch, "%GRIDS");

    // First pass: one block per "#GRID" item of "%BLOCKS".
    TextCursor in;
    in.OpenText(std::string(blocksBody.body));
    // Each block's id and name, to name the blocks whose grid is missing.
    struct TNamed {
        int id = 0;
        std::u16string name;
    };
    std::vector<TNamed> named(1);
    TNamed current;
    std::string token;
    while (in.ReadToken(token) && token != "%END") {
        if (token.find("#BLOCK") != std::string::npos) {
            const std::size_t cut = token.find('_');
            current = {cut == std::string::npos ? 0 : LeadingInt(std::string_view(token).substr(cut + 1)), u""};
            continue;
        }
        if (token == "#NAME") {
            current.name = RestOfLineText(in);
            continue;
        }
        if (token != "#GRID")
            continue;
        std::string gridName;
        in.ReadToken(gridName);
        const int n = gridName.size() > 3 ? LeadingDigits(std::string_view(gridName).substr(3)) : 0;
        if (n == 0)
            SendMessageText(u"Warning: Invalid grid number.");
        TGridBlock block;
        block.label = FormatPattern(u"%%GRID%i", {n});
        AddBlock(block);
        named.push_back(current);
    }

    // Second pass: the meshes.
    readSection = u"%GRIDS";
    SetProgress(1, NBlocks() + 1);
    int nGrids = 0;
    std::vector<bool> meshed(static_cast<std::size_t>(NBlocks()) + 1, false);
    if (gridsBody.found) {
        in.OpenText(std::string(gridsBody.body));
        while (in.ReadToken(token) && token != "%END") {
            const std::u16string label = platform::Utf8ToUtf16(token);
            for (int i = 1; i <= NBlocks(); ++i) {
                if (Block(i).label != label)
                    continue;
                ++nGrids;
                meshed[static_cast<std::size_t>(i)] = true;
                // The line of the first token at or after a position.
                const auto lineAt = [&](std::size_t position) {
                    const std::string_view body = gridsBody.body;
                    while (position < body.size() && std::isspace(static_cast<unsigned char>(body[position])))
                        ++position;
                    return platform::LineNumberAt(
                        source.Text(),
                        static_cast<std::size_t>(gridsBody.body.data() - source.Text().data()) + position);
                };
                const std::u16string error = ReadBlockMesh(in, Block(i), scale, lineAt);
                if (error.find(u"Section %GRIDS") != std::u16string::npos)
                    return error;
                if (!error.empty()) {
                    // Named with the section and the line where the reading stopped.
                    const std::size_t at = static_cast<std::size_t>(gridsBody.body.data() - source.Text().data()) +
                                           (in.Position() > 0 ? in.Position() - 1 : 0);
                    return FormatPattern(error.back() == u'.' ? u"%ls Section %%GRIDS, line %i."
                                                              : u"%ls. Section %%GRIDS, line %i.",
                                         {error, platform::LineNumberAt(source.Text(), at)});
                }
                SetProgressDone(nGrids);
                break;
            }
        }
    }
    if (NBlocks() < 1)
        return u"Error: Geometry not found.";
    if (nGrids < 1)
        return u"Error: Grid not found.";
    if (nGrids != NBlocks()) {
        // The blocks by name and id, and where the user meshes them.
        std::u16string blocks;
        for (int i = 1; i <= NBlocks(); ++i) {
            if (meshed[static_cast<std::size_t>(i)])
                continue;
            const TNamed &block = named[static_cast<std::size_t>(i)];
            const std::u16string name = block.name.empty() || block.name == u"-" ? u"No Name" : block.name;
            blocks += (blocks.empty() ? u"" : u", ") + FormatPattern(u"\"%ls\" (ID=%i)", {name, block.id});
        }
        const std::u16string drawing = section == u"%ActiveGeometry" ? u"dice" : u"lamp";
        const int missing = NBlocks() - nGrids;
        return FormatPattern(missing == 1 ? u"Error: Grid in %i block not found: %ls. Mesh it on the Grids page of "
                                            u"the %ls geometry."
                                          : u"Error: Grid in %i blocks not found: %ls. Mesh them on the Grids page "
                                            u"of the %ls geometry.",
                             {missing, blocks, drawing});
    }

    // "%BLOCKS" again, after the grids: ids, lines, material, name, features.
    readSection = u"%BLOCKS";
    in.OpenText(std::string(blocksBody.body));
    int k = 0;
    while (in.ReadToken(token) && token != "%END") {
        if (token.find("#BLOCK") != std::string::npos) {
            const std::size_t cut = token.find('_');
            const int id = cut == std::string::npos ? 0 : LeadingInt(std::string_view(token).substr(cut + 1));
            if (++k > NBlocks())
                return FormatPattern(u"Error: Block ID=%i without grid found.", {id});
            Block(k).blockId = id;
        } else if (token == "#LINES") {
            TGridBlock &block = Block(k);
            for (int b = 1; b <= block.NBounds(); ++b) {
                int lineId = 0;
                if (!ReadInt(in, lineId))
                    return ErrBlockEnd;
                block.lineIds[static_cast<std::size_t>(b)] = std::abs(lineId);
            }
        } else if (token == "#WHAT") {
            Block(k).materialLine = platform::LineNumberAt(
                source.Text(), static_cast<std::size_t>(blocksBody.body.data() - source.Text().data()) + in.Position());
            // The writer trims the tag: blanks around it are a hand edit's.
            Block(k).material = TrimmedText(RestOfLineText(in));
        } else if (token == "#NAME") {
            std::u16string name = RestOfLineText(in);
            Block(k).name = name == u"-" ? u"No Name" : name;
        } else if (token == "#FEATURES") {
            std::string features;
            in.ReadToken(features);
            Block(k).features = platform::Utf8ToUtf16(features);
        }
    }
    return u"";
}

std::u16string TGrid::ReadParameterSection(std::string_view file, std::string_view stretch, bool forBlocks,
                                           const platform::DrawingParameterTable *drawing) {
    const char *header = forBlocks ? "%BLOCKSPARAMETERS" : "%BOUNDSPARAMETERS";
    const platform::SectionBody body = platform::FindSectionBody(stretch, header);
    if (!body.found)
        return forBlocks ? u"Error: Section %BLOCKSPARAMETERS not found in file."
                         : u"Error: Section %BOUNDSPARAMETERS not found in file.";
    const int nameLine = platform::LineNumberAt(file, static_cast<std::size_t>(stretch.data() - file.data())) +
                         body.line - 1;
    std::vector<platform::ParameterItem> items;
    std::string error;
    if (!platform::ReadParameterItems(header, body.body, nameLine, body.ended, &items, &error))
        return u"Error: Invalid project file. " + platform::Utf8ToUtf16(error);
    // The drawing's copy is the project's, as the geometry editor takes it on
    // open: where a hand edit made the section disagree, it is run, and said.
    std::vector<std::string> warnings;
    if (drawing && !platform::CompareWithDrawing(header, items, nameLine, *drawing, &warnings)) {
        for (const std::string &warning : warnings)
            SendMessageText((u"Warning: " + platform::Utf8ToUtf16(warning)).c_str());
        items = platform::DrawingItems(*drawing, items, nameLine);
    }
    // What the IDs may name: the blocks' numbers, or the edges of the blocks.
    std::vector<int> named;
    for (int b = 1; b <= NBlocks(); ++b) {
        if (forBlocks)
            named.push_back(Block(b).blockId);
        else if (Block(b).lineIds.size() > 1)
            named.insert(named.end(), Block(b).lineIds.begin() + 1, Block(b).lineIds.end());
    }
    std::sort(named.begin(), named.end());
    const std::u16string section = platform::Utf8ToUtf16(header);
    for (const platform::ParameterItem &item : items) {
        const int n = forBlocks ? AddBlockParameter() : AddBoundParameter();
        TParameter &record = forBlocks ? BlockParameter(n) : BoundParameter(n);
        record.text = platform::Utf8ToUtf16(item.text);
        record.line = item.line;
        for (const platform::ParameterItem::Id &id : item.ids) {
            if (!std::binary_search(named.begin(), named.end(), id.id))
                SendMessageText(FormatPattern(forBlocks ? u"Warning: Section %ls, line %i: ID %i names no block; "
                                                          u"its parameter is not used."
                                                        : u"Warning: Section %ls, line %i: ID %i names no edge of "
                                                          u"a block; its parameter is not used.",
                                              {section, id.line, id.id})
                                    .c_str());
            if (!record.AddId(id.id))
                return FormatPattern(u"Error: Invalid project file. Too many IDs in parameter %i of section %ls.",
                                     {n, section});
        }
    }
    return u"";
}

std::u16string TGrid::ReadParameterSections(std::string_view file, std::string_view drawing) {
    const std::string_view stretch = platform::SectionStretch(file, drawing);
    const platform::SectionBody geometry = platform::FindSectionBody(stretch, drawing);
    // The drawing's own tables and keys; a drawing without contours (no
    // drawing the geometry editor wrote) gives nothing to compare with.
    bool found = false;
    platform::DrawingParameterTable blockCopy, boundCopy;
    std::string unreadable;
    if (geometry.found) {
        const int nameLine =
            platform::LineNumberAt(file, static_cast<std::size_t>(stretch.data() - file.data())) + geometry.line - 1;
        if (!platform::ReadDrawingParameters(drawing, geometry.body, nameLine, &found, &blockCopy, &boundCopy, &unreadable))
            return u"Error: Invalid project file. " + platform::Utf8ToUtf16(unreadable);
    }
    for (bool blocks : {true, false}) {
        const platform::DrawingParameterTable *copy = !found ? nullptr : blocks ? &blockCopy : &boundCopy;
        if (std::u16string error = ReadParameterSection(file, stretch, blocks, copy); !error.empty())
            return error;
    }
    return u"";
}
