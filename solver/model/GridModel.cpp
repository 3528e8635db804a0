/*
 * Keeps the basic records of a grid model consistent: points, cells, blocks, parameter records and
 * the grid that holds them. The size setters rebuild arrays with slot 0 unused, Renumber makes ids
 * equal positions, and the copy routines carry a record over while the target keeps some fields of
 * its own. ComputeOffsets turns per-block numbers into running ones, so it belongs after the last
 * block is added. Values derived from coordinates, such as angles and the bounding box, are
 * stored, so moving a point leaves them stale until their routine runs again.
 */
#include "solver/model/GridModel.h"

#include "platform/LampSize.h"
#include "phosphor/services/Wstring.h"
#include "solver/model/SolverChannel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Signed area from the trapezoids under the edges: positive for counter-clockwise corners. (0,0),
// (1,0), (0,1) gives 0.5, and swapping two corners gives -0.5.
double TriangleArea(double xa, double ya, double xb, double yb, double xc, double yc) {
    return 0.5 * ((ya + yb) * (xa - xb) + (yb + yc) * (xb - xc) + (yc + ya) * (xc - xa));
}

}  // namespace

// ---- TPoint -------------------------------------------------------------------

void TPoint::UpdatePolar() {
    length = std::sqrt(x * x + y * y);
    if (length < 1e-32) {
        phi = 0;
        return;
    }
    // Rounding can push the ratio just past 1, where acos would return NaN.
    const double c = std::clamp(x / length, -1.0, 1.0);
    phi = std::acos(c);
    // acos covers only the upper half plane, so points below the x axis are mirrored: (0, -1)
    // gives pi/2, then 3 pi/2.
    if (y < 0)
        phi = 2 * std::numbers::pi - phi;
}

// Overwrites the length and phi that UpdatePolar also sets, here with the three-dimensional
// length.
void TPoint::UpdateSpherical() {
    length = std::sqrt(x * x + y * y + z * z);
    if (length < 1e-16) {
        length = theta = phi = 0;
        return;
    }
    const double cz = z / length;
    theta = cz >= 1 ? 0 : cz <= -1 ? std::numbers::pi : std::acos(cz);
    const double rho = std::sqrt(x * x + y * y);
    // On the z axis the x-y direction is undefined and x / rho could divide by zero, so a fixed
    // angle is used.
    if (rho < 1e-16) {
        phi = std::numbers::pi / 2;
    } else {
        const double cx = x / rho;
        phi = cx >= 1 ? 0 : cx <= -1 ? std::numbers::pi : std::acos(cx);
    }
    if (y < 0)
        phi = 2 * std::numbers::pi - phi;
}

void TPoint::Clear() { x = y = z = length = theta = phi = 0; }

double Distance(const TPoint *a, const TPoint *b) {
    if (!a || !b) {
        SendMessageText(u"Warning: NULL pointer.");
        return 0;
    }
    const double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// With a = (0,0) and b = (4,0), p = (1,3) has dot 4 and len2 16, so t = 0.25 and p becomes (1,0).
// For p = (6,3) dot is 24, so p becomes the midpoint (2,0).
bool ProjectOnSegment(const TPoint &a, TPoint &p, const TPoint &b) {
    const double ux = b.x - a.x, uy = b.y - a.y;
    const double len2 = ux * ux + uy * uy;
    const double dot = (p.x - a.x) * ux + (p.y - a.y) * uy;
    // Coinciding ends have len2 = 0 and must not reach the division; they take the midpoint
    // branch.
    if (len2 > 0 && std::fabs(dot) <= len2) {
        const double t = dot / len2;
        if (t >= 0 && t <= 1) {
            p.x = a.x + t * ux;
            p.y = a.y + t * uy;
            return true;
        }
    }
    p.x = (a.x + b.x) / 2;
    p.y = (a.y + b.y) / 2;
    return false;
}

// Joins p to each edge and compares the summed triangle areas with the stored cell area, which
// must be up to date. In a unit square the centre gives 4 x 0.25 = 1; the point (2, 0.5) gives
// 0.25 + 0.5 + 0.25 + 1 = 2 and is outside. The test holds for convex cells.
bool PointInCell(const TPoint &p, const TCell &cell, const TGridBlock &block) {
    double s = 0;
    for (int k = 1; k <= cell.n; ++k) {
        const TPoint &a = block.NodeAt(cell.Node(k));
        const TPoint &b = block.NodeAt(cell.Node(k + 1));
        s += std::fabs(TriangleArea(p.x, p.y, a.x, a.y, b.x, b.y));
    }
    // The tolerance is relative to the cell's area, so it works alike for tiny and large cells.
    return std::fabs(s - cell.area) <= 1e-8 * cell.area;
}

// ---- TCell, TNodeCells ------------------------------------------------------------

void TCell::SetNodeCount(int count) {
    n = count > 0 ? count : 0;
    nodes.assign(static_cast<std::size_t>(n) + 1, 0);
    neighbours.assign(static_cast<std::size_t>(n) + 1, 0);
    nodeNumbers.assign(static_cast<std::size_t>(n) + 1, 0);
    edgeBounds.clear();
}

void TCell::CopyFrom(const TCell &source) {
    const std::int32_t keepBlock = block;
    const std::uint8_t keepFlag = outputFlag;
    // Moved out first, because the whole-record assignment below would overwrite the target's
    // list.
    std::vector<int> keepEdges = std::move(edgeBounds);
    *this = source;
    block = keepBlock;
    outputFlag = keepFlag;
    edgeBounds = std::move(keepEdges);
}

bool TNodeCells::AddCell(int cell, double weight) {
    // Starts at 1 so that the unused slot 0 is not taken for a listed cell. The weight of a
    // duplicate is dropped and the first one stays.
    for (std::size_t i = 1; i < cells.size(); ++i)
        if (cells[i] == cell)
            return false;
    cells.push_back(cell);
    weights.push_back(weight);
    return true;
}

// ---- TGridBlock -----------------------------------------------------------------

void TGridBlock::Clear() {
    nodes.clear();
    cells.clear();
    blockBounds.clear();
    lineIds.clear();
    nodeCells.clear();
    extra.clear();
    extraCapacity = 0;
    nodeOffset = cellOffset = boundOffset = 0;
}

bool TGridBlock::SetNodeCount(int n) {
    // Replaces the old nodes rather than resizing, so earlier coordinates are lost; a negative
    // count gives an empty list.
    nodes.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, TPoint());
    return true;
}

bool TGridBlock::SetCellCount(int n) {
    cells.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, TCell());
    return true;
}

bool TGridBlock::SetBoundCount(int n) {
    blockBounds.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, TBlockBound());
    lineIds.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
    return true;
}

void TGridBlock::Renumber() {
    for (int i = 1; i <= NNodes(); ++i)
        NodeAt(i).id = i;
    for (int i = 1; i <= NCells(); ++i)
        CellAt(i).id = i;
    for (int i = 1; i <= NBounds(); ++i)
        BoundAt(i).number = i;
}

void TGridBlock::CopyFrom(TGridBlock &source) {
    if (this == &source)
        return;
    // This changes the ids in the source as well, which is why it is not const.
    source.Renumber();
    const std::u16string keepName = name;
    std::vector<TNodeCells> keepNodeCells = std::move(nodeCells);
    *this = source;
    name = keepName;
    nodeCells = std::move(keepNodeCells);
    // The copied list counts as full, so the next AddExtraNode raises the capacity by its step.
    extraCapacity = NExtra();
}

// Node and centre must shift together. Areas do not change, but the box keeps its old values until
// UpdateBounds runs.
void TGridBlock::Translate(const TPoint &v) {
    for (int i = 1; i <= NNodes(); ++i) {
        NodeAt(i).x += v.x;
        NodeAt(i).y += v.y;
        NodeAt(i).z += v.z;
    }
    for (int i = 1; i <= NCells(); ++i) {
        CellAt(i).centre.x += v.x;
        CellAt(i).centre.y += v.y;
        CellAt(i).centre.z += v.z;
    }
}

double TGridBlock::CornerDistance() const { return platform::LampSize({xMin, xMax, yMin, yMax, false}); }

std::u16string FarFieldRadiusRefusal(double radius, TGridBlock &whole) {
    // CornerDistance reads the stored box, so this has to come first.
    whole.UpdateBounds();
    return FarFieldRadiusRefusal(radius, whole.CornerDistance());
}

// A radius equal to the lamp size is accepted. A size of 120.3 with a radius of 100 is refused,
// and the text asks for at least 121.
std::u16string FarFieldRadiusRefusal(double radius, double lampSize) {
    if (!(lampSize > radius))
        return u"";
    // Whole millimetres, rounded up, so the radius named holds the lamp.
    const double enough = std::ceil(lampSize);
    return FormatPattern(u"Far-field radius (%lf mm) is smaller than the lamp dimensions (%lf mm). Give a far-field "
                         u"radius of at least %.0lf mm (\"Far-field radius, mm\" on the Solver page, or beamrun's "
                         u"--Radius).",
                         {radius, lampSize, enough});
}

void TGridBlock::UpdateBounds() {
    // Without nodes the previous box stays as it was.
    if (NNodes() < 1)
        return;
    xMin = xMax = NodeAt(1).x;
    yMin = yMax = NodeAt(1).y;
    for (int i = 2; i <= NNodes(); ++i) {
        const TPoint &p = NodeAt(i);
        if (!p.active)
            continue;
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
    }
}

// Copies node ids, not positions, so ids must be final before the call. The nodeNumbers slots come
// from TCell::SetNodeCount.
void TGridBlock::StoreCellNodeNumbers() {
    for (int c = 1; c <= NCells(); ++c) {
        TCell &cell = CellAt(c);
        for (int k = 1; k <= cell.n; ++k)
            cell.nodeNumbers[static_cast<std::size_t>(k)] = NodeAt(cell.nodes[static_cast<std::size_t>(k)]).id;
    }
}

int TGridBlock::AddExtraNode(int step, int node) {
    // Clear leaves the list without its slot 0, which has to exist before the first element is
    // added.
    if (extra.empty())
        extra.push_back(0);
    if (NExtra() >= extraCapacity)
        extraCapacity += step > 0 ? step : 1;
    extra.push_back(node);
    // With 10 nodes the first extra node gets 11. The number rests on the current node count, so
    // nodes must not be added afterwards.
    return NNodes() + NExtra();
}

// ---- TParameter ---------------------------------------------------------------------

bool TParameter::AddId(int id) {
    // A new record has capacity 0 and refuses every ID until SetCapacity is called.
    if (Count() >= capacity)
        return false;
    ids.push_back(id);
    return true;
}

namespace {

// Returns a view into the caller's characters, which must outlive it.
std::u16string_view TrimmedBlanks(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    // Folds A to Z only; other letters must match exactly.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

}  // namespace

// The first matching key wins. In "A = 1; b=2;" the key "B" gives "2". A key without "=" counts as
// found with an empty value, so the return value, not the text, tells whether it is present.
bool FindParamValue(std::u16string &value, const TParameter &record, const std::u16string &key) {
    value.clear();
    // Pairs are closed by ";": a last pair without one is not a pair.
    std::size_t start = 0;
    const std::u16string &text = record.text;
    while (start < text.size()) {
        const std::size_t end = text.find(u';', start);
        if (end == std::u16string::npos)
            break;
        const std::u16string_view pair(text.data() + start, end - start);
        // Splitting at the first "=" leaves later ones in the value: "a=b=c" gives "b=c".
        const std::size_t eq = pair.find(u'=');
        // A text edited by hand: blanks around a key or value and the key's case do not count.
        if (EqualsIgnoringCase(TrimmedBlanks(pair.substr(0, eq)), key)) {
            value = eq == std::u16string_view::npos ? std::u16string()
                                                    : std::u16string(TrimmedBlanks(pair.substr(eq + 1)));
            return true;
        }
        start = end + 1;
    }
    return false;
}

// ---- TGrid -----------------------------------------------------------------------

void TGrid::Clear() {
    misfitError.clear();
    drawnEnds.clear();
    blockParameters.assign(1, TParameter());
    boundParameters.assign(1, TParameter());
    materials.Destroy();
    whole.Clear();
    blocks.assign(1, TGridBlock());
    cellValues.SetCapacity(0);
    nodeValues.SetCapacity(0);
    sectors = 1;
}

bool TGrid::AddBlock(TGridBlock &block) {
    blocks.emplace_back();
    blocks.back().CopyFrom(block);
    // CopyFrom keeps the target's name, which is empty in a new block, so it is set separately.
    blocks.back().name = block.name;
    return true;
}

// Blocks of 4 and 6 nodes get node offsets 0 and 4, so node 1 of the second is number 5 overall.
// Run it again whenever a block's counts change.
void TGrid::ComputeOffsets() {
    int nodes = 0, cells = 0, bounds = 0;
    for (int i = 1; i <= NBlocks(); ++i) {
        TGridBlock &b = Block(i);
        b.Renumber();
        b.nodeOffset = nodes;
        b.cellOffset = cells;
        b.boundOffset = bounds;
        nodes += b.NNodes();
        cells += b.NCells();
        bounds += b.NBounds();
    }
}

int TGrid::AddBlockParameter() {
    blockParameters.emplace_back();
    blockParameters.back().SetCapacity(bounds.Count());
    return NBlockParameters();
}

int TGrid::AddBoundParameter() {
    boundParameters.emplace_back();
    // The limit is the bound count at this moment; bounds added later do not raise it.
    boundParameters.back().SetCapacity(bounds.Count());
    return NBoundParameters();
}
