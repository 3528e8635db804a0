// Reading of the grid sections of a project file: "%GRIDS" (one mesh per block,
// with its boundary stretches), "%BLOCKS" (lines, material, name and features per
// block) and the two parameter sections. Counts and numbers are checked before
// they are followed: a corrupted file gives an error text, never a write past an
// array.

#include "solver/model/GridModel.h"

#include "phosphor/services/SectionReader.h"
#include "phosphor/services/Wstring.h"
#include "platform/BlockMaterial.h"
#include "platform/DiceDrawing.h"
#include "platform/DrawingParameters.h"
#include "platform/GridBody.h"
#include "platform/SectionText.h"
#include "platform/TextCursor.h"
#include "platform/Utf16.h"
#include "solver/model/SolverChannel.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char16_t *const ErrBlockEnd = u"Error: Invalid end of block section.";

// A mesh read whole, made the block's at the scale.
void TakeBlockMesh(const platform::GridMesh &mesh, TGridBlock &block, double scale) {
    const int k = mesh.nodesPerCell;
    block.rectangles = k == 4 ? 1 : 0;
    const int nNodes = static_cast<int>(mesh.x.size()) - 1;
    block.SetNodeCount(nNodes);
    for (int i = 1; i <= nNodes; ++i) {
        TPoint &p = block.NodeAt(i);
        p.x = mesh.x[static_cast<std::size_t>(i)] * scale;
        p.y = mesh.y[static_cast<std::size_t>(i)] * scale;
    }
    const int nCells = static_cast<int>(mesh.cellNodes.size()) - 1;
    block.SetCellCount(nCells);
    for (int c = 1; c <= nCells; ++c) {
        TCell &cell = block.CellAt(c);
        cell.SetNodeCount(k);
        const auto &nodes = mesh.cellNodes[static_cast<std::size_t>(c)];
        const auto &codes = mesh.neighbours[static_cast<std::size_t>(c)];
        for (int j = 1; j <= k; ++j) {
            cell.nodes[static_cast<std::size_t>(j)] = nodes[static_cast<std::size_t>(j - 1)];
            cell.neighbours[static_cast<std::size_t>(j)] = codes[static_cast<std::size_t>(j - 1)];
        }
    }
    const int nBounds = static_cast<int>(mesh.bounds.size()) - 1;
    block.SetBoundCount(nBounds);
    for (int b = 1; b <= nBounds; ++b) {
        const std::vector<int> &cells = mesh.bounds[static_cast<std::size_t>(b)];
        TBlockBound &bound = block.BoundAt(b);
        bound.m = static_cast<int>(cells.size()) - 1;
        bound.cells = cells;
        bound.codes.assign(cells.size(), 0);
        for (std::size_t l = 1; l < cells.size(); ++l)
            bound.codes[l] = -b;
    }
}

std::u16string RestOfLineText(TextCursor &in) {
    std::string rest;
    in.ReadLine(rest);
    if (!rest.empty())
        rest.erase(0, 1);  // the separator after the token
    return platform::Utf8ToUtf16(rest);
}

}  // namespace

std::u16string TGrid::ReadGrid(const std::string &file, const std::u16string &section, double scale,
                               bool keepMisfits) {
    misfitError.clear();
    drawnEnds.clear();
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
        return u"Error: Invalid project file. Section not found." +
               platform::Utf8ToUtf16(platform::AbsentSectionNote(source.Text(), sectionKey));
    readSection = u"%BLOCKS";
    const platform::SectionBody blocksBody = platform::FindSectionBody(stretch, "%BLOCKS");
    if (!blocksBody.found)
        return u"Error: Invalid project file. Section %BLOCK not found." +
               platform::Utf8ToUtf16(platform::AbsentSectionNote(source.Text(), "%BLOCKS", sectionKey));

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
        const std::string label = platform::GridLabelOfName(gridName);
        if (label == "%GRID0")
            SendMessageText(u"Warning: Invalid grid number.");
        TGridBlock block;
        block.label = platform::Utf8ToUtf16(label);
        AddBlock(block);
        named.push_back(current);
    }

    // Second pass: the meshes.
    readSection = u"%GRIDS";
    SetProgress(1, NBlocks() + 1);
    int nGrids = 0;
    std::vector<bool> meshed(static_cast<std::size_t>(NBlocks()) + 1, false);
    // The reading and checks the geometry editor's open shares, so both name
    // a damaged mesh alike.
    std::vector<std::string> labels;
    for (int i = 1; i <= NBlocks(); ++i)
        labels.push_back(platform::Utf16ToUtf8(Block(i).label));
    const std::vector<platform::GridFault> faults = platform::ReadGridsSection(
        source.Text(), sectionKey, labels,
        [&](const std::string &label, platform::GridMesh &mesh) {
            // A label named by two blocks meshes the first, as the solver always has.
            const auto at = std::find(labels.begin(), labels.end(), label);
            const int i = static_cast<int>(at - labels.begin()) + 1;
            ++nGrids;
            meshed[static_cast<std::size_t>(i)] = true;
            TakeBlockMesh(mesh, Block(i), scale);
            SetProgressDone(nGrids);
        },
        true, keepMisfits);
    // Blocks whose grid is not there at all are named together below.
    for (const platform::GridFault &fault : faults) {
        if (keepMisfits && !fault.misfit.empty()) {
            if (misfitError.empty()) {
                misfitError = platform::Utf8ToUtf16(fault.error);
                for (const auto &[id, ends] : platform::DrawingEdgeEndsOf(source.Text(), sectionKey))
                    for (std::size_t e = 0; e < 2; ++e)
                        drawnEnds[id][e] = {ends[e].x * scale, ends[e].y * scale, ends[e].point};
            }
            continue;
        }
        if (!fault.missing) {
            readSection = platform::Utf8ToUtf16(fault.section);
            return platform::Utf8ToUtf16(fault.error);
        }
    }
    if (NBlocks() < 1)
        return u"Error: Geometry not found.";
    // No grid at all names every block, as one block without its grid is named.
    if (std::find(meshed.begin() + 1, meshed.end(), false) != meshed.end()) {
        // The blocks by name and id, and where the user meshes them.
        std::vector<std::string> blocks;
        for (int i = 1; i <= NBlocks(); ++i) {
            if (meshed[static_cast<std::size_t>(i)])
                continue;
            const TNamed &block = named[static_cast<std::size_t>(i)];
            const std::u16string name = block.name.empty() || block.name == u"-" ? u"No Name" : block.name;
            blocks.push_back(platform::Utf16ToUtf8(FormatPattern(u"\"%ls\" (ID=%i)", {name, block.id})));
        }
        return u"Error: " + platform::Utf8ToUtf16(platform::BlocksWithoutGridText(blocks, sectionKey) +
                                                  platform::AbsentSectionNote(source.Text(), "%GRIDS", sectionKey));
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
                std::string number;
                if (!in.ReadToken(number) || !ParseIntToken(number, lineId))
                    return ErrBlockEnd;
                block.lineIds[static_cast<std::size_t>(b)] = std::abs(lineId);
            }
        } else if (token == "#WHAT") {
            Block(k).materialLine = platform::LineNumberAt(
                source.Text(), static_cast<std::size_t>(blocksBody.body.data() - source.Text().data()) + in.Position());
            // The writer trims the tag: blanks around it are a hand edit's.
            Block(k).material = TrimmedText(RestOfLineText(in));
        } else if (token == "#NAME") {
            Block(k).nameLine = platform::LineNumberAt(
                source.Text(), static_cast<std::size_t>(blocksBody.body.data() - source.Text().data()) + in.Position());
            Block(k).name = platform::DieNameAsRead(RestOfLineText(in));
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
    // The stretch begins with its drawing's section line: the note names the drawing.
    const std::string_view drawingName = platform::SectionLineName(platform::LineAt(stretch, 0).text);
    if (!body.found)
        return (forBlocks ? u"Error: Section %BLOCKSPARAMETERS not found in file."
                          : u"Error: Section %BOUNDSPARAMETERS not found in file.") +
               platform::Utf8ToUtf16(platform::AbsentSectionNote(file, header, drawingName));
    const int nameLine = platform::LineNumberAt(file, static_cast<std::size_t>(stretch.data() - file.data())) +
                         body.line - 1;
    std::vector<platform::ParameterItem> items;
    std::string error;
    if (!platform::ReadParameterItems(header, body.body, nameLine, body.ended, &items, &error))
        return u"Error: Invalid project file. " + platform::Utf8ToUtf16(error);
    // The drawing's copy is the project's, as the geometry editor takes it on
    // open: where a hand edit made the section disagree, it is run, and said.
    std::vector<std::string> warnings;
    if (drawing && !drawing->keyed) {
        // The section is the only copy: an item that names nothing has no place to be kept.
        if (const std::string refusal = platform::IdNamingNothing(header, items, *drawing); !refusal.empty())
            return u"Error: Invalid project file. " + platform::Utf8ToUtf16(refusal);
    } else if (drawing && !platform::CompareWithDrawing(header, items, nameLine, *drawing, &warnings)) {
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
    // A lamp block's material, too: the drawing's "$M" is run where a hand
    // edit of "#WHAT" disagrees with it, and said.
    if (found)
        for (int b = 1; b <= NBlocks(); ++b) {
            TGridBlock &block = Block(b);
            for (const platform::DrawingParameterTable::Holder &holder : blockCopy.holders) {
                if (holder.id != block.blockId) continue;
                const std::string material = platform::DrawingMaterial(holder.description);
                const std::string warning = platform::MaterialDisagreement(
                    block.blockId, platform::Utf16ToUtf8(block.material), block.materialLine, material, drawing);
                if (!warning.empty()) {
                    SendMessageText((u"Warning: " + platform::Utf8ToUtf16(warning)).c_str());
                    block.material = material.empty() ? u"-" : platform::Utf8ToUtf16(material);
                }
                if (holder.line > 0) {
                    block.materialLine = holder.line;
                    block.materialSection = platform::Utf8ToUtf16(drawing);
                }
                break;
            }
        }
    // A block's name likewise: the drawing's "$N" where a hand edit of "#NAME" disagrees.
    if (found)
        for (int b = 1; b <= NBlocks(); ++b) {
            TGridBlock &block = Block(b);
            for (const platform::DrawingParameterTable::Holder &holder : blockCopy.holders) {
                if (holder.id != block.blockId) continue;
                const std::optional<std::u16string> name = platform::DrawingName(holder.description);
                if (!name) break;
                const std::u16string warning = platform::NameDisagreement(
                    block.blockId, block.name, block.nameLine, *name, platform::Utf8ToUtf16(drawing));
                if (!warning.empty()) {
                    SendMessageText((u"Warning: " + warning).c_str());
                    block.name = *name;
                }
                break;
            }
        }
    for (bool blocks : {true, false}) {
        const platform::DrawingParameterTable *copy = !found ? nullptr : blocks ? &blockCopy : &boundCopy;
        if (std::u16string error = ReadParameterSection(file, stretch, blocks, copy); !error.empty())
            return error;
    }
    return u"";
}
