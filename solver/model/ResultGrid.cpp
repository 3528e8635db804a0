/*
 * Turns one grid with its flagged value columns into a text frame, and reads such a frame back
 * into a block and a single column. The writer builds the whole frame in memory and hands it over
 * in one call, so sections appear in the order of the code. The reader only moves forward through
 * its cursor and relies on that same order: version line, frame line, category, points, cells,
 * cell values. Node, cell and value numbers start at 1 on both sides, and entry 0 of a column
 * stays unused.
 */
#include "solver/model/ResultGrid.h"

#include "phosphor/services/Wstring.h"
#include "platform/TextCursor.h"
#include "platform/Utf16.h"
#include "solver/model/ResultOutput.h"

#include <cmath>
#include <numbers>

namespace {

// The frame text is built with "\n" line ends and written with CR LF.
class FrameText {
  public:
    void Put(std::u16string_view text) { utf16 += text; }
    void Format(std::u16string_view pattern, std::initializer_list<FormatArg> args) {
        utf16 += FormatPattern(pattern, args);
    }
    // Carriage returns are added after the conversion to UTF-8. That is exact byte by byte,
    // because no multi-byte UTF-8 sequence contains the byte of "\n". The extra sixteenth in
    // reserve is only an estimate; the string still grows if there are more lines.
    std::string Bytes() const {
        const std::string utf8 = platform::Utf16ToUtf8(utf16);
        std::string bytes;
        bytes.reserve(utf8.size() + utf8.size() / 16);
        for (char c : utf8) {
            if (c == '\n')
                bytes += '\r';
            bytes += c;
        }
        return bytes;
    }

  private:
    std::u16string utf16;
};

// An empty text counts as blank too; a tab does not.
bool IsBlankText(const std::u16string &text) {
    for (char16_t c : text)
        if (c != u' ')
            return false;
    return true;
}

// Entry i of a column, or 0 when the column is shorter.
double Entry(const TValue &column, int i) {
    return i >= 0 && i < column.Count() ? column.data[static_cast<std::size_t>(i)] : 0;
}

// Flagged columns of a group in order, and their count.
std::vector<const TValue *> Flagged(const TValueGroup &group) {
    // The pointers refer to the group's own columns, so the group must not change while the list
    // is in use.
    std::vector<const TValue *> columns;
    for (int i = 0; i < group.Count(); ++i)
        if (group.Item(i).outputFlag == 1)
            columns.push_back(&group.Item(i));
    return columns;
}

void PutValues(FrameText &out, const std::vector<const TValue *> &columns, int element,
               int nElements, int sector, int nSectors) {
    for (const TValue *column : columns) {
        int i = element;
        // A column long enough for every sector holds the sectors one after another. With 100
        // elements and 4 sectors it has at least 401 entries, and element 7 of sector 3 is entry 2
        // * 100 + 7 = 207. A shorter column is shared by the sectors and gives entry 7 in each.
        if (sector >= 1 && column->Count() - 1 >= nElements * nSectors)
            i = (sector - 1) * nElements + element;
        out.Format(u" %6.4e ", {Entry(*column, i)});
    }
    out.Put(u"\n");
}

bool ReadInt(TextCursor &in, int &value) {
    std::string token;
    return in.ReadToken(token) && ParseIntToken(token, value);
}

bool ReadReal(TextCursor &in, double &value) {
    std::string token;
    return in.ReadToken(token) && ParseRealToken(token, value);
}

}  // namespace

// A sector of 1 or more selects the "#version 7" frame, and letter is used only in the other one.
// The flagged column counts of the grid are updated even when the write fails; a failure is also
// reported to the host.
bool TGrid::WriteResult(const std::string &file, const char *mode, int sector, char letter,
                        const std::u16string &frameName, const std::u16string &category,
                        const std::u16string &text) {
    const int nBlocks = NBlocks();
    const int nNodes = whole.NNodes();
    const int nExtra = whole.NExtra();
    const int nCells = whole.NCells();
    // At least one sector, so that the angle below never divides by zero.
    const int nSectors = sectors > 0 ? sectors : 1;
    const bool sectorFrame = sector >= 1;
    FrameText out;

    if (sectorFrame)
        out.Put(u"#version 7\n P ");
    else
        out.Format(u"#version 5\n %c ", {static_cast<int>(static_cast<unsigned char>(letter))});
    out.Put(frameName);
    out.Put(u" \n ");
    out.Put(category);
    out.Format(u" \n \n #materials \n %i \n", {nBlocks});
    for (int k = 1; k <= nBlocks; ++k) {
        const std::u16string &material = Block(k).material;
        if (IsBlankText(material))
            out.Format(u"%i none\n", {k});
        else
            out.Format(u"%i %ls\n", {k, material});
    }
    out.Put(u"  #end \n");

    out.Put(u"#points \n");
    out.Format(u"%i  \n", {nNodes + nExtra});
    // The angle of the sector's middle: with 4 sectors, sector 1 lies at 45 degrees and sector 3
    // at 225.
    const double phi = sectorFrame ? (sector - 0.5) * 2 * std::numbers::pi / nSectors : 0;
    // A sector frame writes five numbers per point: the plane pair, then the point turned about
    // the axis with x as radius. The point (2, 5) in sector 1 of 4 becomes 2 5 1.414 1.414 5.
    // ReadResultFrame depends on this count and order.
    auto putPoint = [&](const TPoint &p) {
        if (sectorFrame)
            out.Format(u"%lf %lf  %lf %lf %lf\n", {p.x, p.y, p.x * std::cos(phi), p.x * std::sin(phi), p.y});
        else
            out.Format(u"%lf  %lf \n", {p.x, p.y});
    };
    for (int i = 1; i <= nNodes; ++i)
        putPoint(whole.NodeAt(i));
    // Extra nodes follow the ordinary ones as copies of the node they name. A number out of range
    // still writes a default point, so the lines match the count above.
    for (int j = 1; j <= nExtra; ++j) {
        const int node = whole.ExtraNode(j);
        putPoint(node >= 1 && node <= nNodes ? whole.NodeAt(node) : TPoint());
    }
    out.Put(u"#end \n");

    out.Format(u"#blocks \n %i \n", {nBlocks});
    // mat repeats k because the materials list has one line per block, even where blocks share a
    // material.
    for (int k = 1; k <= nBlocks; ++k)
        out.Format(u" ID=%i %s kind=1 mat=%i Ncells=%i \n", {k, Block(k).label, k, Block(k).NCells()});
    out.Put(u" #end \n");

    out.Put(u"#boundaries \n");
    // A chain of N nodes has N - 1 segments. The max keeps an empty chain from lowering the total:
    // chains of 5 and 0 nodes give 4, not 3.
    int nSegments = 0;
    for (int j = 1; j <= bounds.Count(); ++j)
        nSegments += std::max(bounds.At(j).N() - 1, 0);
    out.Format(u"%i  \n", {nSegments});
    for (int j = 1; j <= bounds.Count(); ++j) {
        const TBound &bound = bounds.At(j);
        for (int e = 1; e < bound.N(); ++e)
            out.Format(u" %i %i ", {bound.chain[static_cast<std::size_t>(e)].id,
                                    bound.chain[static_cast<std::size_t>(e) + 1].id});
        out.Put(u"\n");
    }
    out.Put(u"#end \n");
    out.Put(u"\n#cuvette' boundaries\n 0 \n\n");
    out.Put(u"#end \n");

    out.Put(u"#cells \n");
    out.Format(u"%i  \n", {nCells});
    for (int c = 1; c <= nCells; ++c) {
        const TCell &cell = whole.CellAt(c);
        out.Format(u"%lf  %lf  %i ", {cell.centre.x, cell.centre.y, cell.n});
        // A node number the cell lacks is written as 0 to keep n numbers on the line.
        // ReadResultFrame refuses such a cell when it reads geometry.
        for (int k = 1; k <= cell.n; ++k)
            out.Format(u" %i ", {k < static_cast<int>(cell.nodeNumbers.size()) ? cell.nodeNumbers[static_cast<std::size_t>(k)] : 0});
        out.Put(u"\n");
    }
    out.Put(u"#end \n");

    const std::vector<const TValue *> nodeColumns = Flagged(nodeValues);
    flaggedNodeValues = static_cast<int>(nodeColumns.size());
    out.Format(u"#points_values \n %i ", {flaggedNodeValues});
    for (const TValue *column : nodeColumns)
        out.Format(u"%ls,%ls ", {column->defineName, column->unit});
    out.Put(u"\n ");
    for (int g = 1; g <= nNodes; ++g)
        PutValues(out, nodeColumns, g, nNodes, sector, nSectors);
    // Same order as the extra points above, so that value lines and point lines correspond.
    for (int j = 1; j <= nExtra; ++j)
        PutValues(out, nodeColumns, whole.ExtraNode(j), nNodes, sector, nSectors);
    out.Put(u"#end \n");

    const std::vector<const TValue *> cellColumns = Flagged(cellValues);
    flaggedCellValues = static_cast<int>(cellColumns.size());
    out.Format(u"#cells_values \n %i ", {flaggedCellValues});
    for (const TValue *column : cellColumns)
        out.Format(u"%ls,%ls ", {column->defineName, column->unit});
    out.Put(u"\n ");
    for (int c = 1; c <= nCells; ++c)
        PutValues(out, cellColumns, c, nCells, sector, nSectors);
    out.Put(u"#end \n");

    out.Put(u"#BOUNDARIES\n 0 \n #end\n #Vectors \n dTdx dTdy #end \n");
    out.Put(u" #TEXT \n");
    out.Put(text);
    out.Put(u"\n #end \n ");

    // A null mode counts as a first part, not as an append.
    const bool written = WriteResultBytes(file, mode && mode[0] == 'a', out.Bytes());
    if (!written)
        ReportResultWriteFailure();
    return written;
}

// An error can leave block and value partly filled, since both are changed while the text is still
// being read.
std::u16string ReadResultFrame(const std::u16string &category, const std::u16string &version,
                               TextCursor &in, const std::u16string &frameLine, TGridBlock *block,
                               TValue *value, bool readGeometry) {
    if (!value)
        return u"Error: Value not found.";
    if (!in.FindLineWith(platform::Utf16ToUtf8(version)))
        return u"Error: Version not found.";
    if (!in.FindLineWith(platform::Utf16ToUtf8(frameLine)))
        return u"Error: Section not found.";
    const std::string category8 = platform::Utf16ToUtf8(category);
    const bool activeRegion = category == u"Active Region";
    std::string line;
    bool found = false;
    while (!found && in.ReadLine(line))
        found = line.find(category8) != std::string::npos ||
                (activeRegion && line.find("Active Zone") != std::string::npos);
    if (!found)
        return u"Error: Frame not found.";
    if (!in.FindLineWith("#points"))
        return u"Error: Points section not found.";
    const bool threeD = version.find(u"#version 7") != std::u16string::npos;

    int nPoints = 0;
    if (readGeometry) {
        if (!block)
            return u"Error: Points not found.";
        // The count is held against what remains of the text before anything is allocated, so a
        // damaged number can't ask for a huge block.
        if (!ReadInt(in, nPoints) || nPoints < 1 || static_cast<std::size_t>(nPoints) > in.Remaining())
            return u"Error: Points not found.";
        block->Clear();
        block->SetNodeCount(nPoints);
        for (int i = 1; i <= nPoints; ++i) {
            TPoint &p = block->NodeAt(i);
            double r[5] = {};
            const int nReals = threeD ? 5 : 2;
            for (int k = 0; k < nReals; ++k)
                if (!ReadReal(in, r[k]))
                    return u"Error: Failed to read file.";
            // Of the five numbers only the last three, the turned position, are kept.
            if (threeD) {
                p.x = r[2];
                p.y = r[3];
                p.z = r[4];
            } else {
                p.x = r[0];
                p.y = r[1];
            }
        }
    }

    if (!in.FindLineWith("#cells"))
        return u"Error: Cells section not found.";
    int nCells = 0;
    if (!ReadInt(in, nCells) || nCells < 0)
        nCells = 0;
    if (readGeometry) {
        if (nCells == 0 || static_cast<std::size_t>(nCells) > in.Remaining())
            return u"Error: Cells not found.";
        block->SetCellCount(nCells);
        for (int c = 1; c <= nCells; ++c) {
            TCell &cell = block->CellAt(c);
            int k = 0;
            if (!ReadReal(in, cell.centre.x) || !ReadReal(in, cell.centre.y) || !ReadInt(in, k) || k < 1 ||
                static_cast<std::size_t>(k) > in.Remaining())
                return u"Error: Reading cells failed.";
            cell.SetNodeCount(k);
            for (int j = 1; j <= k; ++j) {
                int node = 0;
                // Points were stored in file order, so a file number up to nPoints is also a valid
                // node index of the block.
                if (!ReadInt(in, node) || node < 1 || node > nPoints)
                    return u"Error: Reading cells failed.";
                cell.nodes[static_cast<std::size_t>(j)] = node;
                cell.nodeNumbers[static_cast<std::size_t>(j)] = node;
            }
        }
    } else if (!block || nCells != block->NCells()) {
        return u"Error: Different number of cells.";
    }

    in.FindLineWith("#cells_values");
    int nColumns = 0;
    if (!ReadInt(in, nColumns) || nColumns < 0)
        nColumns = 0;
    int column = 0;
    std::string token;
    // A heading is one token such as "T,K", compared up to its comma. If several columns are named
    // "T", the last one is taken.
    for (int i = 1; i <= nColumns && in.ReadToken(token); ++i)
        if (token.substr(0, token.find(',')) == "T")
            column = i;
    if (nColumns < 1 || column == 0)
        return u"Error: Value with define name not found.";
    value->Resize(nCells + 1);
    for (int c = 1; c <= nCells; ++c) {
        // Every column of the row is read, wanted or not, because the next cell's numbers start
        // only after them. With 3 columns and "T" second, the first and third are dropped.
        for (int i = 1; i <= nColumns; ++i) {
            double x = 0;
            if (!ReadReal(in, x))
                return u"Error: Failed to read file.";
            if (i == column)
                value->data[static_cast<std::size_t>(c)] = x;
        }
    }
    if (readGeometry)
        block->Renumber();
    return u"";
}
