/*
 * Holds the mesh of one frame as flat tables of points, cells and blocks, and answers searches,
 * value queries and range queries on it. Reading a frame fills the tables, validates them, and
 * rebuilds the lists of cells around each point and the search index. A search picks a cell
 * through the index, splits it into triangles and interpolates there. Limits are kept per block,
 * for the current frame and over all frames, and feed the range provider. Cell and point numbers
 * count from 1, while block numbers in cells and the cell ranges of blocks count from 0.
 */
#include "viewer/model/VvBlocks.h"

#include "viewer/model/RWUtils.h"
#include "viewer/model/TrigUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace viewer {

namespace {

// An empty range has its minimum above its maximum, so the first real value replaces both without
// a special case.
constexpr double EmptyMinimum = 1e308;
constexpr double EmptyMaximum = -1e308;

BlockLimitsType EmptyLimits() {
    BlockLimitsType l;
    l.allMin.fill(EmptyMinimum);
    l.frameMin.fill(EmptyMinimum);
    l.allMax.fill(EmptyMaximum);
    l.frameMax.fill(EmptyMaximum);
    return l;
}

// A 16-bit count in the stream, or a 32-bit one from version 15.
void CountField(std::uint16_t version, std::int32_t &count) {
    if (version >= 15) {
        BsInteger(count);
    } else {
        std::uint16_t word = std::uint16_t(count);
        BsWord(word);
        // The narrowed value goes back into count when writing too, so the caller's loop writes
        // exactly as many items as the stream announces.
        count = word;
    }
}

}  // namespace

void ViewBlocks::Create(bool modelOnly, platform::IniFile *settings) {
    ViewTrigs::Create(modelOnly, settings);
    // The callback holds this object's address, so the object must not be moved or copied while
    // the callback is in use.
    rangeProvider = [this](bool allFrames, int variable, double &minimum, double &maximum) {
        GetVariableLimits(allFrames, variable, minimum, maximum);
    };
    valueSource = 1;
    threeD = false;
    ClearTables();
}

void ViewBlocks::Destroy() {
    ClearTables();
    ViewTrigs::Destroy();
}

// Drops what belongs to one frame. Block switches and limits are left alone, because
// ReadWriteFrame calls this before each frame it reads and they have to survive that.
void ViewBlocks::ClearTables() {
    materialList.clear();
    points.clear();
    nPointValues = 0;
    pointValues.clear();
    pointCellStart.clear();
    pointCells.clear();
    boundaries.clear();
    blocks.clear();
    cuvetteBoundaries.clear();
    cells.clear();
    cellVertices.clear();
    nCellValues = 0;
    cellValues.clear();
    boundsData.clear();
    markPoints.clear();
    cellIndex.clear();
    meanCellSize = 0;
}

void ViewBlocks::Clear(int level) {
    ViewTrigs::Clear(level);
    // The display switches go back to their defaults at these two levels only; the tables, limits
    // and selections below are dropped at every level.
    if (level == ClearAll || level == ClearData) {
        valueSource = 1;
        threeD = false;
        for (HalfItemsType &half : halfItems) {
            half.fill = true;
            half.isolines = false;
            half.geometry = true;
            half.grid = false;
            half.vectors = false;
            half.traces = false;
            half.bounds = false;
        }
    }
    ClearTables();
    // The limits over all frames and the block switches outlive a frame's tables.
    limits.clear();
    blockOn.clear();
    selectedBoundsData = 0;
    selectedBlock = -1;
    frameSelectedBlock = highlightSelectedBlock = false;
    // The remembered cell number would otherwise point into the next mesh.
    lastFoundCell = 0;
}

void ViewBlocks::AppendCell(float cx, float cy, const std::int32_t *vertices, int n) {
    CellItemType cell;
    cell.cx = cx;
    cell.cy = cy;
    cell.n = std::uint16_t(n);
    // Each cell owns n + 1 entries: its last vertex, then all n in order. Vertices 5, 8, 9 are
    // stored as 9, 5, 8, 9, so edge k runs from entry k - 1 to entry k and the closing edge needs
    // no special case. n must be at least 1.
    cell.vertexStart = std::int32_t(cellVertices.size());
    cellVertices.push_back(vertices[n - 1]);
    cellVertices.insert(cellVertices.end(), vertices, vertices + n);
    // NCells() before the push is the zero-based index of the new cell. The blocks must already
    // carry their cell ranges here, or the cell falls to block 0.
    cell.block = std::uint16_t(BlockOfCell(NCells()));
    cells.push_back(cell);
}

// ---- Blocks ----

void ViewBlocks::EnsureBlockFlags() {
    // The switches only grow: blocks that appear later start switched on, and the existing
    // switches keep their state.
    if (blockOn.size() < blocks.size())
        blockOn.resize(blocks.size(), true);
}

bool ViewBlocks::IsBlockOn(int block) {
    EnsureBlockFlags();
    return block >= 0 && block < int(blockOn.size()) && blockOn[std::size_t(block)];
}

void ViewBlocks::SetBlockOn(int block, bool on) {
    EnsureBlockFlags();
    if (block >= 0 && block < int(blockOn.size()))
        blockOn[std::size_t(block)] = on;
}

bool ViewBlocks::IsCellBlockOn(std::int32_t cell) {
    if (cell < 1 || cell > NCells())
        return false;
    // The cell number counts from 1 and its block number from 0, which is what IsBlockOn expects.
    return IsBlockOn(cells[std::size_t(cell - 1)].block);
}

void ViewBlocks::SetAllBlocksOn() {
    EnsureBlockFlags();
    std::fill(blockOn.begin(), blockOn.end(), true);
    vectorLengthsStale = true;
}

int ViewBlocks::BlockOfCell(std::int32_t cellIndex) const {
    // Blocks hold consecutive ranges: the last one starting at or before the
    // cell holds it, unless blocks without cells lie between.
    auto after = std::upper_bound(blocks.begin(), blocks.end(), cellIndex,
                                  [](std::int32_t i, const BlockItemType &b) { return i < b.firstCell; });
    // A block without cells ends before it starts and is stepped over; a block with cells that
    // ends too early stops the walk. With ranges 0 to 9 and 10 to 19, index 12 is found in the
    // second block at the first step.
    for (auto it = after; it != blocks.begin() && (it - 1)->firstCell <= cellIndex;) {
        --it;
        if (it->lastCell >= cellIndex)
            return int(it - blocks.begin());
        if (it->cellCount > 0)
            break;
    }
    // The plain scan covers tables whose blocks do not ascend by first cell. An index in no block
    // gets block 0.
    for (std::size_t b = 0; b < blocks.size(); ++b)
        if (blocks[b].firstCell <= cellIndex && cellIndex <= blocks[b].lastCell)
            return int(b);
    return 0;
}

std::string ViewBlocks::GetBlockMaterialName(int block) const {
    if (block < 0 || block >= NBlocks())
        return "???";
    for (const MaterialItemType &m : materialList)
        if (m.number == blocks[std::size_t(block)].material)
            return m.name;
    return "???";
}

std::string ViewBlocks::GetCellMaterialName(std::int32_t cell) const {
    if (cell < 1 || cell > NCells())
        return "";
    return GetBlockMaterialName(cells[std::size_t(cell - 1)].block);
}

void ViewBlocks::CheckCellNumber(std::int32_t &cell) const {
    if (cell > NCells() || cell < 0)
        cell = 0;
}

std::string ViewBlocks::GetUserVariablesList() const {
    std::string list;
    for (int i = fileVariables; i < VariableCount(); ++i)
        list += variables[std::size_t(i)].name + "\n";
    return list;
}

// ---- Values ----

double ViewBlocks::GetValue(int variable, std::int32_t point, std::int32_t cell) const {
    // With source 2 the point is ignored and the cell's own value returned. The variable counts
    // from 0 here, while the limit routines below count from 1.
    if (valueSource == 2)
        return variable >= 0 && std::size_t(variable) < nCellValues ? CellValue(cell, variable) : 0;
    if (valueSource != 1 || variable < 0)
        return 0;
    // Point values have priority; the cells are averaged only for a variable the points do not
    // have. That needs the lists built by SortPointCells.
    if (std::size_t(variable) < nPointValues)
        return PointValue(point, variable);
    if (std::size_t(variable) >= nCellValues)
        return 0;
    // A variable of the cells only: the mean over the point's cells.
    const std::int32_t *first = PointCellsBegin(point), *last = PointCellsEnd(point);
    std::ptrdiff_t count = last - first;
    if (count == 0)
        return 0;
    double sum = 0;
    for (const std::int32_t *c = first; c != last; ++c)
        sum += CellValue(*c, variable);
    // The rounded factor for three cells shows in the result: three values of 3 give 2.99999997.
    // Exact division would change those digits.
    static const double factors[] = {0, 1, 0.5, 0.33333333, 0.25};
    return count <= 4 ? sum * factors[count] : sum / double(count);
}

double ViewBlocks::CellSize(std::int32_t cell) const {
    const CellItemType &c = cells[std::size_t(cell - 1)];
    // The box built by BuildCellIndex includes its margin, so the size is about 2 percent above
    // the true extent.
    return std::max(c.box[2] - c.box[0], c.box[3] - c.box[1]);
}

bool ViewBlocks::TestCell(std::int32_t cell, bool givenMode, double x, double y, int itemCount,
                          FoundValueType *items, std::int32_t &corner1, std::int32_t &corner2,
                          std::int32_t &corner3) {
    // The given mode is for a cell the caller has already chosen: the point may lie outside, the
    // box is not tested, and some triangle is picked. Otherwise the cell must contain the point.
    // Corners and items are written only on success.
    ++cellsTested;
    const CellItemType &c = cells[std::size_t(cell - 1)];
    // Written as a negated "inside" test, so a coordinate that is not a number is rejected as
    // well.
    if (!givenMode && !(c.box[0] <= x && x <= c.box[2] && c.box[1] <= y && y <= c.box[3]))
        return false;
    const int n = c.n;
    // A triangle stays whole, a quadrilateral is split along the diagonal from entry 1 to entry 3,
    // and other cells become a fan of n triangles around the centre.
    const int trigCount = n == 3 ? 1 : n == 4 ? 2 : n;
    // Corners as vertex-list entries; -1 is the cell centre.
    auto cornersOf = [&](int t, int k[3]) {
        if (n == 3) {
            k[0] = 1, k[1] = 2, k[2] = 3;
        } else if (n == 4) {
            k[0] = 1, k[1] = t == 0 ? 2 : 4, k[2] = 3;
        } else {
            // The fan starts at entry 0, the repeated last vertex, so its first triangle covers
            // the closing edge.
            k[0] = -1, k[1] = t, k[2] = t + 1;
        }
    };
    auto coords = [&](int k[3], double tx[3], double ty[3]) {
        for (int i = 0; i < 3; ++i) {
            if (k[i] < 0) {
                tx[i] = c.cx, ty[i] = c.cy;
            } else {
                const PointItemType &p = points[std::size_t(CellVertex(cell, k[i]) - 1)];
                tx[i] = p.x, ty[i] = p.y;
            }
        }
    };
    int chosen = -1;
    if (givenMode && n == 3) {
        // A given triangle needs no test; a point outside it gets the value of the extended plane.
        chosen = 0;
    } else {
        // The loop does not stop at a hit, so a point on the shared diagonal of a quadrilateral
        // goes to the second triangle.
        for (int t = 0; t < trigCount; ++t) {
            int k[3];
            double tx[3], ty[3];
            cornersOf(t, k);
            coords(k, tx, ty);
            if (PointInTriangle(!givenMode, tx, ty, x, y))
                chosen = t;
        }
        // When no triangle of a given cell holds the point, the one with the nearest centroid is
        // taken.
        if (chosen < 0 && givenMode) {
            double best = std::numeric_limits<double>::max();
            for (int t = 0; t < trigCount; ++t) {
                int k[3];
                double tx[3], ty[3];
                cornersOf(t, k);
                coords(k, tx, ty);
                double d = CentroidDistance2(tx, ty, x, y);
                if (d < best) {
                    best = d;
                    chosen = t;
                }
            }
        }
    }
    if (chosen < 0)
        return false;
    int k[3];
    cornersOf(chosen, k);
    std::int32_t corner[3];
    // Corner 0 in the result stands for the cell centre, which is no mesh point.
    for (int i = 0; i < 3; ++i)
        corner[i] = k[i] < 0 ? 0 : CellVertex(cell, k[i]);
    corner1 = corner[0], corner2 = corner[1], corner3 = corner[2];
    for (int item = 0; item < itemCount; ++item) {
        FoundValueType &it = items[item];
        // A negative variable asks for the material name; the value of that item is not touched.
        if (it.variable < 0) {
            it.text = GetBlockMaterialName(c.block);
            continue;
        }
        TTriangle triangle;
        coords(k, triangle.x, triangle.y);
        // The centre takes the cell's own value, and 0 when the cells do not have the variable.
        // With source 2 all corners get the cell value, so the result is constant over the cell.
        for (int i = 0; i < 3; ++i)
            triangle.value[i] = corner[i] == 0
                                    ? (std::size_t(it.variable) < nCellValues
                                           ? CellValue(cell, it.variable)
                                           : 0)
                                    : GetValue(it.variable, corner[i], cell);
        it.value = InterpolateInTriangle(triangle, x, y);
    }
    return true;
}

void ViewBlocks::FindValuesAt(std::int32_t hintCell, int itemCount, double x, double y,
                              FoundValueType *items, std::int32_t &cell, std::int32_t &corner1,
                              std::int32_t &corner2, std::int32_t &corner3, bool &found) {
    // A symmetric model holds the half with positive x, so a point on the other side is mirrored
    // into it.
    if (symmetric)
        x = std::abs(x);
    // At most 100 items are cleared and filled; entries beyond that are left as the caller passed
    // them.
    itemCount = std::clamp(itemCount, 0, 100);
    for (int i = 0; i < itemCount; ++i) {
        items[i].value = 0;
        items[i].text.clear();
    }
    found = false;
    cell = corner1 = corner2 = corner3 = 0;
    cellsTested = 0;
    const std::int32_t n = NCells();
    auto tryCell = [&](std::int32_t c, bool given) {
        if (TestCell(c, given, x, y, itemCount, items, corner1, corner2, corner3)) {
            found = true;
            cell = c;
        }
        return found;
    };
    // A hint of 1 or more limits the search to that cell, and a number past the last cell finds
    // nothing. Without a hint the last found cell is tried first, since neighbouring queries often
    // hit the same cell.
    if (hintCell >= 1) {
        if (hintCell <= n)
            tryCell(hintCell, true);
    } else if (!(lastFoundCell >= 1 && lastFoundCell <= n && tryCell(lastFoundCell, false)) &&
               !cellIndex.empty()) {
        SortCellIndex();
        const float r2 = float(x * x + y * y);
        std::int32_t low = 0, high = std::int32_t(cellIndex.size()) - 1, start = 0;
        // Halves the index by squared distance from the origin; start is the last entry compared.
        // With distances 1, 4, 9, 16, 25 and r2 = 10 the middle entries tried are 9 and then 16,
        // so start is 3.
        while (high - low > 1) {
            std::int32_t mid = (low + high) / 2;
            if (r2 < cellIndex[std::size_t(mid)].distance2)
                high = mid;
            else
                low = mid;
            start = mid;
        }
        std::int32_t down = start, up = start + 1;
        const std::int32_t size = std::int32_t(cellIndex.size());
        // Walks outwards from start in both directions, in the example 16, 25, 9, 4, 1. The
        // distance only orders the candidates, so a point in no cell costs a test of the whole
        // index, though the box check ends most of these early.
        while (down >= 0 || up < size) {
            if (down >= 0 && tryCell(cellIndex[std::size_t(down--)].cell, false))
                break;
            if (up < size && tryCell(cellIndex[std::size_t(up++)].cell, false))
                break;
        }
    }
    if (!found)
        corner1 = corner2 = corner3 = 0;
    // A miss also forgets the remembered cell, so the next search goes straight to the index.
    lastFoundCell = found ? cell : 0;
}

void ViewBlocks::ValueAtPoint(std::int32_t hintCell, int variable, double x, double y,
                              double &value, bool &found) {
    FoundValueType item;
    item.variable = variable;
    std::int32_t cell, c1, c2, c3;
    FindValuesAt(hintCell, 1, x, y, &item, cell, c1, c2, c3, found);
    // FindValuesAt zeroes the item before it searches, so value is 0 when found comes back false.
    value = item.value;
}

// Splits a cell for drawing with corner values of the active variable, and returns the number of
// triangles. The caller provides room for one or two triangles, or for n with other cells. As a
// side effect the colours cached in the cell's points are refreshed, so a point shared by several
// cells keeps the colour written last.
int ViewBlocks::TriangulateCell(std::int32_t cell, TColor defaultColor, bool with3d,
                                std::array<TrigCornerType, 3> *triangles) {
    const CellItemType &c = cells[std::size_t(cell - 1)];
    const int n = std::min<int>(c.n, MaxCellVertices);
    const int active = activeVariable;
    auto corner = [&](int k) {
        TrigCornerType t;
        if (k < 0) {
            t.x = c.cx, t.y = c.cy;
            t.value = active >= 0 && std::size_t(active) < nCellValues ? CellValue(cell, active) : 0;
            return t;
        }
        std::int32_t p = CellVertex(cell, k);
        PointItemType &point = points[std::size_t(p - 1)];
        t.x = point.x, t.y = point.y;
        if (active >= 0) {
            t.value = GetValue(active, p, cell);
            point.colorCache = ValueColor(t.value);
        } else {
            point.colorCache = defaultColor;
        }
        // Space coordinates are copied for cells of up to four vertices; larger ones are drawn
        // around a centre that has plane coordinates only.
        if (with3d && n <= 4)
            t.X = point.X, t.Y = point.Y, t.Z = point.Z;
        return t;
    };
    if (n == 3) {
        triangles[0] = {corner(1), corner(2), corner(3)};
        return 1;
    }
    if (n == 4) {
        triangles[0] = {corner(1), corner(2), corner(3)};
        // The diagonal is the one TestCell uses, so painted surfaces and queried values agree.
        triangles[1] = {corner(1), corner(4), corner(3)};
        return 2;
    }
    for (int k = 1; k <= n; ++k)
        triangles[k - 1] = {corner(-1), corner(k - 1), corner(k)};
    return n;
}

// ---- Limits ----

void ViewBlocks::GetBlockVariableRange(int variable, int block, double &minimum,
                                       double &maximum) const {
    // Block and variable count from 1 here. A block without cells, or a variable found in neither
    // table, leaves 0 for both ends.
    minimum = maximum = 0;
    if (block < 1 || block > NBlocks() || variable < 1)
        return;
    const BlockItemType &b = blocks[std::size_t(block - 1)];
    bool first = true;
    auto take = [&](double v) {
        if (first) {
            minimum = maximum = v;
            first = false;
        } else {
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
    };
    const std::size_t v = std::size_t(variable - 1);
    // The block stores zero-based, inclusive cell ends, so both are shifted by one: 0 to 3 means
    // cells 1 to 4.
    for (std::int32_t c = b.firstCell + 1; c <= b.lastCell + 1 && c <= NCells(); ++c) {
        // Cell and point values both enter the range, so it covers the colours of either value
        // source.
        if (v < nCellValues)
            take(CellValue(c, int(v)));
        if (v < nPointValues)
            for (int k = 0; k < cells[std::size_t(c - 1)].n; ++k)
                take(PointValue(CellVertex(c, k), int(v)));
    }
}

void ViewBlocks::UpdateBlockLimits(int variable) {
    int count = int(std::min<std::size_t>(nCellValues, MaxLimitVariables));
    // Variable 0 means all of them, up to the number of cell values or the width of the limit
    // table.
    int from = variable == 0 ? 1 : variable, to = variable == 0 ? count : variable;
    to = std::min(to, MaxLimitVariables);
    if (limits.size() < blocks.size())
        limits.resize(blocks.size(), EmptyLimits());
    for (BlockLimitsType &l : limits)
        for (int v = std::max(from, 1); v <= to; ++v) {
            // The frame columns start afresh while the all-frames columns are kept, so calling
            // this for frame after frame widens the latter step by step.
            l.frameMin[std::size_t(v)] = EmptyMinimum;
            l.frameMax[std::size_t(v)] = EmptyMaximum;
        }
    for (int v = std::max(from, 1); v <= to; ++v)
        for (int b = 1; b <= NBlocks(); ++b) {
            BlockItemType &block = blocks[std::size_t(b - 1)];
            // A block without cells would report 0 to 0 and pull a false zero into its limits.
            if (block.cellCount <= 0)
                continue;
            double lo, hi;
            GetBlockVariableRange(v, b, lo, hi);
            BlockLimitsType &l = limits[std::size_t(b - 1)];
            l.frameMin[std::size_t(v)] = std::min(l.frameMin[std::size_t(v)], lo);
            l.allMin[std::size_t(v)] = std::min(l.allMin[std::size_t(v)], lo);
            l.frameMax[std::size_t(v)] = std::max(l.frameMax[std::size_t(v)], hi);
            l.allMax[std::size_t(v)] = std::max(l.allMax[std::size_t(v)], hi);
        }
}

void ViewBlocks::GetVariableLimits(bool allFrames, int variable, double &minimum,
                                   double &maximum) const {
    minimum = maximum = 0;
    if (variable < 1 || variable > MaxLimitVariables)
        return;
    // severalFrames is a callback that may be unset, so it is tested before it is called. With a
    // single frame the frame limits are used even when all frames are asked for.
    bool useAll = allFrames && severalFrames && severalFrames();
    bool any = false;
    for (std::size_t b = 0; b < limits.size() && b < blocks.size(); ++b) {
        // A block whose switch does not exist yet counts as on, in agreement with
        // EnsureBlockFlags.
        if (b < blockOn.size() && !blockOn[b])
            continue;
        const BlockLimitsType &l = limits[b];
        double lo = useAll ? l.allMin[std::size_t(variable)] : l.frameMin[std::size_t(variable)];
        double hi = useAll ? l.allMax[std::size_t(variable)] : l.frameMax[std::size_t(variable)];
        if (!any) {
            minimum = lo, maximum = hi, any = true;
        } else {
            // A block without cells still holds the empty pair, which never wins against a real
            // range.
            minimum = std::min(minimum, lo), maximum = std::max(maximum, hi);
        }
    }
}

void ViewBlocks::ResetVariableLimits(int variable) {
    if (variable < 1 || variable > MaxLimitVariables)
        return;
    for (BlockLimitsType &l : limits) {
        // With the empty pair back in place, the next UpdateBlockLimits starts the range from its
        // own values, without a trace of the old ones.
        l.allMin[std::size_t(variable)] = l.frameMin[std::size_t(variable)] = EmptyMinimum;
        l.allMax[std::size_t(variable)] = l.frameMax[std::size_t(variable)] = EmptyMaximum;
    }
}

void ViewBlocks::ZeroVariableLimits(int variable) {
    if (variable < 1 || variable > MaxLimitVariables)
        return;
    // Unlike a reset, zeros are real limits: later updates can widen the all-frames range but it
    // keeps including 0.
    for (BlockLimitsType &l : limits)
        l.allMin[std::size_t(variable)] = l.frameMin[std::size_t(variable)] =
            l.allMax[std::size_t(variable)] = l.frameMax[std::size_t(variable)] = 0;
}

void ViewBlocks::DeleteLimitsColumn(int index) {
    // The index counts from 0 and the columns from 1, so deleting variable 2 moves column 4 into
    // column 3 and so on. The frame limits stay in place; UpdateBlockLimits computes those anew.
    for (BlockLimitsType &l : limits)
        for (int v = index + 1; v < MaxLimitVariables; ++v) {
            l.allMin[std::size_t(v)] = l.allMin[std::size_t(v + 1)];
            l.allMax[std::size_t(v)] = l.allMax[std::size_t(v + 1)];
        }
}

void ViewBlocks::SetActiveVariable(int variable) {
    // The limits are refreshed first, so the range provider already has the variable's range when
    // the base layer takes it over.
    UpdateBlockLimits(variable);
    ViewParam::SetActiveVariable(variable);
}

// ---- Derived structures ----

void ViewBlocks::ComputeBlockBoxes() {
    for (BlockItemType &b : blocks) {
        bool first = true;
        // The range is also bounded by NCells(), so a block whose cells are not all present does
        // not lead past the table. A block without cells keeps the box it had.
        for (std::int32_t c = b.firstCell + 1; c <= b.lastCell + 1 && c <= NCells(); ++c)
            for (int k = 0; k <= cells[std::size_t(c - 1)].n; ++k) {
                const PointItemType &p = points[std::size_t(CellVertex(c, k) - 1)];
                if (first) {
                    b.box[0] = b.box[2] = p.x;
                    b.box[1] = b.box[3] = p.y;
                    first = false;
                } else {
                    b.box[0] = std::min(b.box[0], p.x), b.box[2] = std::max(b.box[2], p.x);
                    b.box[1] = std::min(b.box[1], p.y), b.box[3] = std::max(b.box[3], p.y);
                }
            }
    }
}

void ViewBlocks::FindBorderEdges() {
    // An edge is a border when it occurs once among the cells of its block; the
    // cells that could hold it are those of its lower point. Of several border
    // edges a cell keeps the greatest by (second point, first point).
    SortPointCells();
    // Counts an edge in either direction within one cell; neighbouring cells may run along it in
    // opposite senses.
    auto occurrences = [&](std::int32_t cell, std::int32_t a, std::int32_t b) {
        const CellItemType &c = cells[std::size_t(cell - 1)];
        int count = 0;
        for (int k = 1; k <= c.n; ++k) {
            std::int32_t p = CellVertex(cell, k - 1), q = CellVertex(cell, k);
            count += (p == a && q == b) || (p == b && q == a) ? 1 : 0;
        }
        return count;
    };
    for (std::int32_t cell = 1; cell <= NCells(); ++cell) {
        CellItemType &c = cells[std::size_t(cell - 1)];
        // A pair of zeros marks a cell without a border edge, and any real edge compares greater.
        c.border[0] = c.border[1] = 0;
        for (int k = 1; k <= c.n; ++k) {
            std::int32_t p = CellVertex(cell, k - 1), q = CellVertex(cell, k);
            std::int32_t a = std::min(p, q), b = std::max(p, q);
            int count = 0;
            std::int32_t previous = 0;
            // Two occurrences already prove an inner edge, so the scan stops there. The lower
            // point is enough, because a cell with this edge lists both of its ends.
            for (const std::int32_t *other = PointCellsBegin(a); other != PointCellsEnd(a) && count < 2;
                 ++other) {
                // The list ascends by cell, so a cell that names the point twice shows up in
                // adjacent entries and is counted once.
                if (*other == previous || cells[std::size_t(*other - 1)].block != c.block)
                    continue;
                previous = *other;
                count += occurrences(*other, a, b);
            }
            // Of the border edges (3, 7) and (5, 7) the second is kept: the greater points are
            // equal, so the lower ones decide.
            bool greater = b > c.border[1] || (b == c.border[1] && a > c.border[0]);
            if (count == 1 && greater) {
                c.border[0] = a;
                c.border[1] = b;
            }
        }
    }
}

void ViewBlocks::BuildCellIndex() {
    cellIndex.resize(cells.size());
    double sum = 0;
    for (std::int32_t c = 1; c <= NCells(); ++c) {
        CellItemType &cell = cells[std::size_t(c - 1)];
        float box[4] = {0, 0, 0, 0};
        for (int k = 0; k <= cell.n; ++k) {
            const PointItemType &p = points[std::size_t(CellVertex(c, k) - 1)];
            if (k == 0) {
                box[0] = box[2] = p.x;
                box[1] = box[3] = p.y;
            } else {
                box[0] = std::min(box[0], p.x), box[2] = std::max(box[2], p.x);
                box[1] = std::min(box[1], p.y), box[3] = std::max(box[3], p.y);
            }
        }
        float dx = box[2] - box[0], dy = box[3] - box[1];
        // The mean size is summed from the true extents, before the margin is added.
        sum += std::max(dx, dy);
        // The margin keeps points on shared edges inside both neighbours' boxes.
        cell.box[0] = box[0] - 0.01f * dx;
        cell.box[2] = box[2] + 0.01f * dx;
        cell.box[1] = box[1] - 0.01f * dy;
        cell.box[3] = box[3] + 0.01f * dy;
        float cx = (cell.box[0] + cell.box[2]) / 2, cy = (cell.box[1] + cell.box[3]) / 2;
        // The key is the squared distance of the box centre from the origin, the same measure
        // FindValuesAt takes of its point: a box from (3, 2) to (5, 4) has its centre at (4, 3)
        // and the key 25.
        cellIndex[std::size_t(c - 1)] = {cx * cx + cy * cy, c};
    }
    meanCellSize = cells.empty() ? 0 : float(sum / double(cells.size()));
    // Sorted by the first search: a frame loaded for a count over all frames
    // never needs it.
    cellIndexSorted = false;
}

void ViewBlocks::SortCellIndex() {
    if (cellIndexSorted)
        return;
    std::sort(cellIndex.begin(), cellIndex.end(), [](const IndexEntry &l, const IndexEntry &r) {
        // Equal distances are ordered by cell number, so the search order does not depend on the
        // sorting algorithm.
        return l.distance2 != r.distance2 ? l.distance2 < r.distance2 : l.cell < r.cell;
    });
    cellIndexSorted = true;
}

void ViewBlocks::SortPointCells() {
    // Counting by point keeps each list in ascending cell order without a sort.
    pointCellStart.assign(points.size() + 1, 0);
    // Counts go into the slot of the one-based point number, which leaves slot 0 at zero. Entries
    // 0 to n - 1 name each vertex once, since entry 0 repeats the last.
    for (std::int32_t c = 1; c <= NCells(); ++c)
        for (int k = 0; k < cells[std::size_t(c - 1)].n; ++k)
            ++pointCellStart[std::size_t(CellVertex(c, k))];
    // The running sums turn counts into starts. For cells {1, 2, 3} and {2, 3, 4} the counts 1, 2,
    // 2, 1 become 0, 1, 3, 5, 6, so the cells of point 2 lie in entries 1 and 2.
    for (std::size_t p = 1; p < pointCellStart.size(); ++p)
        pointCellStart[p] += pointCellStart[p - 1];
    pointCells.assign(std::size_t(pointCellStart.back()), 0);
    // The write positions move forward during filling, so they are a copy and the starts stay
    // intact.
    std::vector<std::int32_t> fill(pointCellStart.begin(), pointCellStart.end() - 1);
    for (std::int32_t c = 1; c <= NCells(); ++c)
        for (int k = 0; k < cells[std::size_t(c - 1)].n; ++k)
            pointCells[std::size_t(fill[std::size_t(CellVertex(c, k) - 1)]++)] = c;
}

void ViewBlocks::ComputeExtents() {
    extentsFirst = true;
    EnsureBlockFlags();
    bool allOn = true;
    for (std::int32_t c = 1; c <= NCells(); ++c) {
        const CellItemType &cell = cells[std::size_t(c - 1)];
        // The switch is read without a range check: each cell's block number must lie below the
        // number of blocks, as FrameTablesValid ensures for a frame read from a stream.
        if (!blockOn[cell.block]) {
            allOn = false;
            continue;
        }
        for (int k = 1; k <= cell.n; ++k) {
            const PointItemType &p = points[std::size_t(CellVertex(c, k) - 1)];
            AddToExtents(p.x, p.y);
        }
    }
    // Boundaries belong to no block, so they count only while no cell is hidden; otherwise the
    // extents would not shrink to the visible blocks. A switched-off block without cells does not
    // matter here.
    if (allOn) {
        for (const BoundaryItemType &b : boundaries)
            for (std::int32_t p : {b.point1, b.point2})
                if (p >= 1 && p <= NPoints())
                    AddToExtents(points[std::size_t(p - 1)].x, points[std::size_t(p - 1)].y);
        for (const CuvetteItemType &c : cuvetteBoundaries) {
            AddToExtents(c.x1, c.y1);
            AddToExtents(c.x2, c.y2);
        }
    }
    for (const MarkPointItemType &m : markPoints)
        AddToExtents(m.x, m.y);
}

// ---- Streams ----

void ViewBlocks::ReadWrite(int kind) {
    // The base layer comes first in the stream, so its part must be read or written before
    // anything below.
    ViewTrigs::ReadWrite(kind);
    const bool reading = BsMode() == BsRead;
    if (kind == KindCategory) {
        // Each field is touched only from the version that introduced it; for older data the
        // current value stays.
        if (fileVersion >= 22)
            BsWord(valueSource);
        if (fileVersion >= 30)
            BsBoolean(threeD);
        if (reading && earlierLayout)
            ReadEarlierBlockState();
    } else if (kind == KindFrame) {
        ReadWriteFrame();
        if (reading) {
            // Other routines index the tables without checks, so a frame that fails here is
            // dropped whole and leaves an empty mesh behind, not a partly usable one.
            if (!BsOk() || !FrameTablesValid()) {
                BsSetError(BsBadFormat);
                ClearTables();
            }
            // The point lists are rebuilt even after a failure, which makes them match the emptied
            // tables.
            SortPointCells();
            if (!modelOnly)
                BuildCellIndex();
        }
    }
}

void ViewBlocks::ReadWriteBlockOff() {
    const bool reading = BsMode() == BsRead;
    BsBeginSection("BlockOff");
    std::int32_t count = std::int32_t(blockOn.size());
    BsInteger(count);
    // Nothing is allocated from a count beyond the table.
    if (reading && (count < 0 || count > MaxBlocks))
        BsSetError(BsBadFormat);
    // The switches are gathered aside, so a stream that breaks off leaves the present ones
    // unchanged.
    std::vector<bool> switches;
    for (std::int32_t b = 0; b < count && BsOk(); ++b) {
        bool on = reading ? true : bool(blockOn[std::size_t(b)]);
        BsBoolean(on);
        switches.push_back(on);
    }
    BsEndSection();
    if (!reading || !BsOk())
        return;
    // A model of other results switches every block on.
    if (applyingModel && switches.size() != blockOn.size())
        std::fill(blockOn.begin(), blockOn.end(), true);
    else
        blockOn = switches;
}

// Writes or reads the limits as a table of blocks by used columns. The same loops serve both
// directions, working on the live table or on a fresh one that replaces it only when the reading
// succeeded.
void ViewBlocks::ReadWriteBlockLimits(bool allFrames) {
    const bool reading = BsMode() == BsRead;
    std::int32_t nBlocks = std::int32_t(limits.size());
    std::int32_t columns = 0;
    // Looks for the highest column in use in any block; higher, still empty columns are not
    // written. The threshold lies just inside the empty marks of 1e308, so an untouched column
    // never counts as used.
    if (!reading)
        for (const BlockLimitsType &l : limits)
            for (int v = MaxLimitVariables; v > columns; --v)
                if (l.allMin[std::size_t(v)] < 9.8e307 || l.allMax[std::size_t(v)] > -9.8e307) {
                    columns = v;
                    break;
                }
    BsInteger(nBlocks);
    BsInteger(columns);
    // Both counts are checked before the table is allocated from them.
    if (reading && (nBlocks < 0 || nBlocks > MaxBlocks || columns < 0 ||
                    columns > MaxLimitVariables))
        BsSetError(BsBadFormat);
    if (!BsOk())
        return;
    std::vector<BlockLimitsType> read;
    std::vector<BlockLimitsType> &table = reading ? read : limits;
    if (reading)
        read.assign(std::size_t(nBlocks), EmptyLimits());
    for (BlockLimitsType &l : table)
        for (int v = 1; v <= columns; ++v) {
            BsDouble(allFrames ? l.allMin[std::size_t(v)] : l.frameMin[std::size_t(v)]);
            BsDouble(allFrames ? l.allMax[std::size_t(v)] : l.frameMax[std::size_t(v)]);
        }
    // After the pair chosen by allFrames all four columns follow. On reading, this second pass
    // overwrites what the first one stored, so both must be kept for the stream position to stay
    // right.
    for (BlockLimitsType &l : table)
        for (int v = 1; v <= columns; ++v)
            for (auto *column : {&l.allMin, &l.allMax, &l.frameMin, &l.frameMax})
                BsDouble((*column)[std::size_t(v)]);
    if (!reading || !BsOk())
        return;
    // Limits over all frames replace the table as a whole. Limits of one frame copy just the frame
    // columns, so the ranges gathered over all frames are kept.
    if (allFrames) {
        limits = std::move(read);
        return;
    }
    if (limits.size() < read.size())
        limits.resize(read.size(), EmptyLimits());
    for (std::size_t b = 0; b < read.size(); ++b) {
        limits[b].frameMin = read[b].frameMin;
        limits[b].frameMax = read[b].frameMax;
    }
}

// The previous release kept the switches and all four limits of each block
// in one section with the category.
void ViewBlocks::ReadEarlierBlockState() {
    BsBeginSection("BlockState");
    std::uint16_t count = 0;
    BsWord(count);
    std::vector<bool> switches;
    // The count comes from a 16-bit word, and the loop ends at the first failed read, so the list
    // grows no further than the data lasts.
    for (int b = 0; b < count && BsOk(); ++b) {
        bool on = true;
        BsBoolean(on);
        switches.push_back(on);
    }
    // The limits carry a count of their own, separate from that of the switches.
    BsWord(count);
    std::vector<BlockLimitsType> read;
    for (int b = 0; b < count && BsOk(); ++b) {
        BlockLimitsType l = EmptyLimits();
        // Whole columns are read here, entry 0 included, while ReadWriteBlockLimits starts at
        // entry 1.
        for (auto *column : {&l.allMin, &l.allMax, &l.frameMin, &l.frameMax})
            for (double &value : *column)
                BsDouble(value);
        if (BsOk())
            read.push_back(l);
    }
    BsEndSection();
    if (!BsOk())
        return;
    if (applyingModel && switches.size() != blockOn.size())
        std::fill(blockOn.begin(), blockOn.end(), true);
    else
        blockOn = switches;
    // A model's limits belong to other results.
    if (!applyingModel && !modelOnly)
        limits = std::move(read);
}

bool ViewBlocks::FrameTablesValid() const {
    // Values lie in one flat array with a fixed stride, so 3 values for each of 100 points must
    // make exactly 300 entries; otherwise PointValue would reach past the end.
    if (nPointValues != 0 && pointValues.size() != nPointValues * points.size())
        return false;
    if (nCellValues != 0 && cellValues.size() != nCellValues * cells.size())
        return false;
    std::int64_t total = 0;
    for (const BlockItemType &b : blocks) {
        // Blocks must follow each other without gap or overlap: 4 and 3 cells give the ranges 0 to
        // 3 and 4 to 6. An empty block next would start at 7 and end at 6.
        if (b.cellCount < 0 || b.firstCell != total || b.lastCell != b.firstCell + b.cellCount - 1)
            return false;
        total += b.cellCount;
    }
    if (total != NCells())
        return false;
    for (const CellItemType &c : cells) {
        if (c.n < 1 || c.n > MaxCellVertices || c.block >= blocks.size())
            return false;
        // Entry 0 is checked as well, because the edge loops read the repeated last vertex.
        for (int k = 0; k <= c.n; ++k) {
            std::int32_t p = cellVertices[std::size_t(c.vertexStart + k)];
            if (p < 1 || p > NPoints())
                return false;
        }
    }
    for (const BoundaryItemType &b : boundaries)
        if (b.point1 < 1 || b.point1 > NPoints() || b.point2 < 1 || b.point2 > NPoints())
            return false;
    return true;
}

// One routine serves both directions: each stream call reads or writes by the current mode, so the
// order of the calls is the layout of the frame. While reading, an item is built in a scratch
// object and joins its table only when all of its fields arrived; while writing, the same
// reference stands for the stored item. Each loop ends at the first failure, and validation is
// left to the caller.
void ViewBlocks::ReadWriteFrame() {
    const bool reading = BsMode() == BsRead;
    const std::uint16_t version = fileVersion;
    if (reading)
        ClearTables();
    BsBeginSection("GBlocks");
    BsMark("BlocksData");
    if (version < 22)
        BsSkip(2);

    BsMark("Material");
    std::uint16_t wordCount = std::uint16_t(materialList.size());
    BsWord(wordCount);
    for (int i = 0; i < wordCount && BsOk(); ++i) {
        MaterialItemType scratch;
        MaterialItemType &m = reading ? scratch : materialList[std::size_t(i)];
        BsInteger(m.number);
        BsString(m.name);
        if (reading && BsOk())
            materialList.push_back(std::move(scratch));
    }

    BsMark("Points");
    std::int32_t count = NPoints();
    CountField(version, count);
    for (std::int32_t i = 0; i < count && BsOk(); ++i) {
        PointItemType scratch;
        PointItemType &p = reading ? scratch : points[std::size_t(i)];
        BsSingle(p.x);
        BsSingle(p.y);
        // The stream does not repeat this switch in the frame, so the category with threeD must
        // have been read before.
        if (threeD) {
            BsSingle(p.X);
            BsSingle(p.Y);
            BsSingle(p.Z);
        }
        std::uint16_t nValues = std::uint16_t(nPointValues);
        BsWord(nValues);
        if (reading) {
            // The first point fixes the number of values and later points must agree, because the
            // flat array has a single stride.
            if (i == 0)
                nPointValues = nValues;
            else if (nValues != nPointValues)
                BsSetError(BsBadFormat);
            if (BsOk()) {
                const std::size_t at = pointValues.size();
                // The array grows point by point, so a large count in a damaged stream cannot
                // reserve memory for data that never comes.
                pointValues.resize(at + nValues);
                BsDoubles(pointValues.data() + at, nValues);
            }
        } else {
            BsDoubles(pointValues.data() + std::size_t(i) * nPointValues, nPointValues);
        }
        // Each point's cells are rebuilt after reading; only the count travels back.
        std::uint16_t nCells = 0;
        // The lists are written only when they match the points; otherwise each point gets a count
        // of 0. The count is capped because the stream holds it in 16 bits.
        if (!reading && pointCellStart.size() == points.size() + 1)
            nCells = std::uint16_t(std::min<std::ptrdiff_t>(
                PointCellsEnd(i + 1) - PointCellsBegin(i + 1), 65535));
        BsWord(nCells);
        if (reading) {
            // The cell numbers are read into a scratch buffer to move past them; SortPointCells
            // builds the real lists from the cells.
            pointCellsScratch.resize(nCells);
            BsIntegers(pointCellsScratch.data(), nCells);
        } else if (nCells > 0) {
            // The index i counts from 0, and the start table keeps the list of point i + 1 at
            // exactly that slot.
            BsIntegers(pointCells.data() + pointCellStart[std::size_t(i)], nCells);
        }
        if (reading && BsOk())
            points.push_back(scratch);
    }

    BsMark("Boundaries");
    count = std::int32_t(boundaries.size());
    CountField(version, count);
    for (std::int32_t i = 0; i < count && BsOk(); ++i) {
        BoundaryItemType scratch;
        BoundaryItemType &b = reading ? scratch : boundaries[std::size_t(i)];
        BsInteger(b.point1);
        BsInteger(b.point2);
        BsInteger(b.reserved);
        if (reading && BsOk())
            boundaries.push_back(scratch);
    }

    BsMark("BlocksList");
    wordCount = std::uint16_t(blocks.size());
    BsWord(wordCount);
    for (int i = 0; i < wordCount && BsOk(); ++i) {
        BlockItemType scratch;
        BlockItemType &b = reading ? scratch : blocks[std::size_t(i)];
        BsWord(b.id);
        BsString(b.name);
        BsWord(b.material);
        BsWord(b.kind);
        BsInteger(b.cellCount);
        BsInteger(b.firstCell);
        BsInteger(b.lastCell);
        if (version < 3)
            BsSkip(1);
        for (float &f : b.box)
            BsSingle(f);
        if (reading && BsOk())
            blocks.push_back(std::move(scratch));
    }

    BsMark("CuvBounds");
    wordCount = std::uint16_t(cuvetteBoundaries.size());
    BsWord(wordCount);
    for (int i = 0; i < wordCount && BsOk(); ++i) {
        CuvetteItemType scratch;
        CuvetteItemType &c = reading ? scratch : cuvetteBoundaries[std::size_t(i)];
        BsSingle(c.x1);
        BsSingle(c.y1);
        BsSingle(c.x2);
        BsSingle(c.y2);
        if (reading && BsOk())
            cuvetteBoundaries.push_back(scratch);
    }

    BsMark("Cells");
    count = NCells();
    CountField(version, count);
    for (std::int32_t i = 0; i < count && BsOk(); ++i) {
        CellItemType scratch;
        CellItemType &c = reading ? scratch : cells[std::size_t(i)];
        BsSingle(c.cx);
        BsSingle(c.cy);
        // Older streams carry no box; it is computed by BuildCellIndex, which also replaces a box
        // that was read.
        if (version >= 7)
            for (float &f : c.box)
                BsSingle(f);
        BsWord(c.n);
        BsWord(c.block);
        BsWord(c.reserved);
        std::uint16_t nVertices = std::uint16_t(c.n + 1);
        BsWord(nVertices);
        if (reading) {
            // The repeated last vertex makes the list one longer than n, so a cell with n = 4 must
            // bring 5 entries. The check comes before the entries are allocated.
            if (nVertices != c.n + 1 || c.n == 0 || c.n > MaxCellVertices)
                BsSetError(BsBadFormat);
            // The start is not part of the stream but follows from the entries gathered so far, so
            // cells must be read in order.
            c.vertexStart = std::int32_t(cellVertices.size());
            if (BsOk()) {
                cellVertices.resize(cellVertices.size() + nVertices);
                BsIntegers(cellVertices.data() + c.vertexStart, nVertices);
            }
        } else {
            BsIntegers(cellVertices.data() + c.vertexStart, std::size_t(c.n) + 1);
        }
        std::uint16_t nValues = std::uint16_t(nCellValues);
        BsWord(nValues);
        if (reading) {
            // Cell values follow the same rule as point values: the first cell sets the count, the
            // others must match.
            if (i == 0)
                nCellValues = nValues;
            else if (nValues != nCellValues)
                BsSetError(BsBadFormat);
            if (BsOk()) {
                const std::size_t at = cellValues.size();
                cellValues.resize(at + nValues);
                BsDoubles(cellValues.data() + at, nValues);
            }
        } else {
            BsDoubles(cellValues.data() + std::size_t(i) * nCellValues, nCellValues);
        }
        // A list of reserved integers follows from version 12; it is written empty, and whatever
        // it holds is read and dropped to keep the position.
        if (version >= 12) {
            std::uint16_t nReserved = 0;
            BsWord(nReserved);
            for (int k = 0; k < nReserved && BsOk(); ++k) {
                std::int32_t ignored = 0;
                BsInteger(ignored);
            }
        }
        // The border edge travels with the cell, so a frame that was read has it without running
        // FindBorderEdges.
        BsInteger(c.border[0]);
        BsInteger(c.border[1]);
        if (reading && BsOk())
            cells.push_back(scratch);
    }

    BsMark("BoundsData");
    wordCount = std::uint16_t(boundsData.size());
    BsWord(wordCount);
    for (int i = 0; i < wordCount && BsOk(); ++i) {
        BoundsDataItemType scratch;
        BoundsDataItemType &d = reading ? scratch : boundsData[std::size_t(i)];
        BsString(d.name);
        BsString(d.caption);
        BsInteger(d.columns);
        BsInteger(d.rows);
        std::uint16_t nNames = std::uint16_t(d.columnNames.size());
        BsWord(nNames);
        for (int k = 0; k < nNames && BsOk(); ++k) {
            std::string name = reading ? "" : d.columnNames[std::size_t(k)];
            BsString(name);
            if (reading)
                d.columnNames.push_back(name);
        }
        std::int32_t nValues = std::int32_t(d.values.size());
        BsInteger(nValues);
        // The values are appended one at a time, so a wrong count ends at the first failed read
        // and not in a huge allocation; a negative count reads nothing.
        for (std::int32_t k = 0; k < nValues && BsOk(); ++k) {
            double value = reading ? 0 : d.values[std::size_t(k)];
            BsDouble(value);
            if (reading)
                d.values.push_back(value);
        }
        if (reading && BsOk())
            boundsData.push_back(std::move(scratch));
    }
    BsEndSection();

    // The mark points stand after the end of the section and exist only from version 31; for older
    // frames the list stays as ClearTables left it, empty.
    if (version >= 31) {
        BsMark("MarkPoints");
        wordCount = std::uint16_t(markPoints.size());
        BsWord(wordCount);
        for (int i = 0; i < wordCount && BsOk(); ++i) {
            MarkPointItemType scratch;
            MarkPointItemType &m = reading ? scratch : markPoints[std::size_t(i)];
            BsSingle(m.x);
            BsSingle(m.y);
            BsByte(m.code);
            // The colour passes through an unsigned 32-bit copy, the type BsCardinal works on, and
            // is stored back after the call in both directions.
            std::uint32_t color = std::uint32_t(m.color);
            BsCardinal(color);
            m.color = TColor(color);
            if (reading && BsOk())
                markPoints.push_back(scratch);
        }
    }
}

}  // namespace viewer
