// The drawing side of the mesh layer: the frame painted into the view's slot
// in six passes per half, the status text of the variable and its limits, the
// contour table and the boundary-data curves.
#include "viewer/model/VvBlocks.h"

#include "viewer/model/ClrUtils.h"
#include "viewer/model/RdData.h"
#include "viewer/model/Utils.h"
#include "viewer/ui/Dib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace viewer {

namespace {

constexpr TColor Black = 0x000000;
constexpr TColor White = 0xFFFFFF;
constexpr TColor Navy = 0x800000;
constexpr TColor Yellow = 0x00FFFF;
// These index halfItems; they are not the bits of HalvesMask, which go to the drawing calls.
constexpr std::size_t LeftHalf = 0, RightHalf = 1;
// Cells between two looks at the pass: the clock is read far less often than
// once per cell, yet a stale pass stops within microseconds.
constexpr std::int32_t CellsPerCheck = 32;

// AppendLimitsStatus also compares these texts, so two pairs of limits count as equal when they
// look alike after formatting, even if the numbers differ slightly.
std::string LimitsText(double minimum, double maximum) {
    return "{B+}" + FormatFloat4(minimum) + "{B-} to {B+}" + FormatFloat4(maximum) + "{B-}";
}

// Bit 1 is the left half and 2 the right; they combine, so DrawSelectedBlockFrame passes 3 to
// reach both at once.
int HalvesMask(bool right) { return right ? 2 : 1; }

}  // namespace

// Goes from model coordinates to pixels in two steps, projection first and then the screen
// mapping.
void ViewBlocks::ModelToPixel(double x, double y, std::int32_t &column, std::int32_t &row) const {
    double u, v;
    Project(x, y, u, v);
    WorldToScreen(u, v, column, row);
}

// Parses the active variable's isoValues, one level per line: a Y, the level, then optionally a
// bar and a colour. "Y0,5|255" gives level 0.5 with own colour 255, and "Y2" gives level 2 with
// ownColor -1. Lines that do not start with Y are passed over.
void ViewBlocks::BuildContourTable() {
    contourTable.clear();
    // With materials displayed the table stays empty, and DrawContours relies on that: it returns
    // on an empty table before it asks ActiveItem for a variable that does not exist.
    if (activeVariable < 0 || activeVariable >= VariableCount())
        return;
    const std::string &list = ActiveItem().isoValues;
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        std::string line = list.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] != 'Y')
            continue;
        const std::string rest = line.substr(1);
        const std::size_t bar = rest.find('|');
        std::string levelText = rest.substr(0, bar);
        const std::string colorText = bar == std::string::npos ? "" : rest.substr(bar + 1);
        if (const std::size_t comma = levelText.find(','); comma != std::string::npos)
            levelText[comma] = '.';
        ContourEntryType entry;
        // A level that cannot be read drops the line, so selectedContour counts accepted levels,
        // not the lines of isoValues.
        if (!TokenToDouble(levelText, entry.level))
            continue;
        char *parsed = nullptr;
        const long long color = std::strtoll(colorText.c_str(), &parsed, 10);
        // strtoll leaves parsed at the start of the text when there are no digits; that case and a
        // negative number both mean no own colour. Zero is a real colour, black, so it cannot mark
        // the absence.
        entry.ownColor = parsed != colorText.c_str() && color >= 0 ? color : -1;
        entry.levelColor = ValueColor(entry.level);
        contourTable.push_back(entry);
    }
}

void ViewBlocks::AppendLimitsStatus() {
    std::string text;
    if (activeVariable < 0 || activeVariable >= VariableCount()) {
        text = "{B+S}Materials{B-S}";
    } else {
        std::string name = VariableName(activeVariable + 1);
        if (name.size() >= 31)
            name = name.substr(0, 30) + "...";
        text = "{B-S}Variable {B+}" + name + "{B-S}";
        if (ActiveItem().valuesValid) {
            double minimum, maximum;
            GetVariableLimits(true, activeVariable + 1, minimum, maximum);
            const std::string all = LimitsText(minimum, maximum);
            text += "Actual limits: " + all + "{S}";
            std::string frame;
            // The frame's text is made even when it is not shown, because the display limits are
            // compared with it below.
            GetVariableLimits(false, activeVariable + 1, minimum, maximum);
            frame = LimitsText(minimum, maximum);
            if (severalFrames && severalFrames())
                text += "This frame: " + (frame == all ? std::string("actual ones") : frame) + "{S}";
            ActiveValueRange(minimum, maximum);
            const std::string display = LimitsText(minimum, maximum);
            text += "Limits for display: " +
                    (display == all     ? std::string("actual ones")
                     : display == frame ? std::string("by frame")
                                        : display) +
                    "{S}";
        }
    }
    if (!statusText.empty())
        statusText += "  ";
    statusText += text;
}

// Paints the steps one over the other and gives up once the pass is cancelled. In a quick pass the
// fill, grid, contours, curves and marking points return at once, which leaves the geometry and
// the selected block's frame.
void ViewBlocks::DrawBlocks(int pass) {
    if (contentKind != ContentResults || !drawSlot || PassCancelled(pass))
        return;
    if (!quickDraw)
        AppendLimitsStatus();
    const bool recordOwners = !quickDraw && ownersWanted;
    if (recordOwners)
        drawSlot->ClearSlotOwners();
    // Owners stay invalid until the whole pass is through, so a pass that stops halfway does not
    // offer a partly filled owner table as complete.
    drawSlot->SetSlotOwnersValid(false);
    BuildContourTable();
    EnsureBlockFlags();

    using Step = void (ViewBlocks::*)(int, bool);
    const Step steps[] = {&ViewBlocks::DrawCellFill,  &ViewBlocks::DrawGeometry,
                          &ViewBlocks::DrawGrid,      &ViewBlocks::DrawContours,
                          &ViewBlocks::DrawBoundsData, &ViewBlocks::DrawMarkPoints};
    // A step finishes both halves, the right one first, before the next step begins.
    for (Step step : steps)
        for (bool right : {true, false}) {
            if (PassCancelled(pass))
                return;
            if (HalfWanted(HalvesMask(right), right))
                (this->*step)(pass, right);
        }
    if (PassCancelled(pass))
        return;
    DrawSelectedBlockFrame(pass);
    if (recordOwners && drawSlot->IsCurrentSlotPass(pass))
        drawSlot->SetSlotOwnersValid(true);
}

// With materials a whole block gets one fixed colour and pattern; with a variable fixedColor stays
// -1 and the corner values go along with each triangle.
void ViewBlocks::DrawCellFill(int pass, bool right) {
    if (quickDraw)
        return;
    const HalfItemsType &half = halfItems[right ? RightHalf : LeftHalf];
    const bool materials = activeVariable < 0 || activeVariable >= VariableCount();
    std::array<TrigCornerType, 3> triangles[MaxCellVertices];
    TriangleFillType fill;
    fill.draw = half.fill;
    // No 16-bit block index equals -1, so the first cell always sets up the fill. After that the
    // setup is repeated just where the block changes from one cell to the next.
    int block = -1;
    bool highlight = false;
    TColor materialColor = 0;
    for (std::int32_t cell = 1; cell <= NCells(); ++cell) {
        if (cell % CellsPerCheck == 0 && PassCancelled(pass))
            return;
        const int cellBlock = cells[std::size_t(cell - 1)].block;
        if (cellBlock != block) {
            block = cellBlock;
            highlight = highlightSelectedBlock && block == selectedBlock;
            // A switched-off block is still handed to FillTriangle, marked inactive, whereas the
            // grid and contour steps skip its cells.
            fill.active = IsBlockOn(block);
            fill.pattern.clear();
            fill.fixedColor = -1;
            bool markedBlockMaterial = false;
            if (materials) {
                const std::string name = GetBlockMaterialName(block);
                MaterialColor(name, materialColor, fill.pattern);
                fill.fixedColor = std::int64_t(materialColor);
                // markedMaterial is an index into materialList, but blocks are matched by name, so
                // every block whose material bears the marked name is highlighted.
                for (std::size_t m = 0; m < materialList.size(); ++m)
                    if (std::int32_t(m) == markedMaterial && materialList[m].name == name)
                        markedBlockMaterial = true;
            }
            fill.highlight = highlight || markedBlockMaterial;
        }
        fill.ownerId = ownersWanted ? cell : 0;
        const int n = TriangulateCell(cell, materialColor, false, triangles);
        for (int t = 0; t < n; ++t) {
            PixelCornerType corners[3];
            for (int k = 0; k < 3; ++k) {
                const TrigCornerType &c = triangles[t][std::size_t(k)];
                ModelToPixel(c.x, c.y, corners[k].x, corners[k].y);
                corners[k].value = c.value;
            }
            FillTriangle(pass, HalvesMask(right), corners, fill);
        }
    }
}

// Draws the boundaries between mesh points and the cuvette lines, which carry their own
// coordinates. The pixels are saved at the end even when this half shows no geometry.
void ViewBlocks::DrawGeometry(int pass, bool right) {
    const HalfItemsType &half = halfItems[right ? RightHalf : LeftHalf];
    const int halves = HalvesMask(right);
    if (half.geometry) {
        std::int32_t x1, y1, x2, y2;
        for (const BoundaryItemType &b : boundaries) {
            if (b.point1 < 1 || b.point1 > NPoints() || b.point2 < 1 || b.point2 > NPoints())
                continue;
            const PointItemType &p1 = points[std::size_t(b.point1 - 1)];
            const PointItemType &p2 = points[std::size_t(b.point2 - 1)];
            ModelToPixel(p1.x, p1.y, x1, y1);
            ModelToPixel(p2.x, p2.y, x2, y2);
            DrawSegment(pass, halves, Black, x1, y1, x2, y2, geometryLineWidth);
        }
        for (const CuvetteItemType &c : cuvetteBoundaries) {
            ModelToPixel(c.x1, c.y1, x1, y1);
            ModelToPixel(c.x2, c.y2, x2, y2);
            DrawSegment(pass, halves, Black, x1, y1, x2, y2, geometryLineWidth);
            if (NCells() == 0) {
                DrawRectangle(pass, halves, Black, x1 - 1, y1 - 1, x1 + 1, y1 + 1);
                DrawRectangle(pass, halves, Black, x2 - 1, y2 - 1, x2 + 1, y2 + 1);
            }
        }
    }
    // The line tools blend over the picture as it is after the geometry.
    drawSlot->SaveSlotPixels(pass, 1);
}

void ViewBlocks::DrawGrid(int pass, bool right) {
    const HalfItemsType &half = halfItems[right ? RightHalf : LeftHalf];
    if (quickDraw || !half.grid)
        return;
    for (std::int32_t cell = 1; cell <= NCells(); ++cell) {
        if (cell % CellsPerCheck == 0 && PassCancelled(pass))
            return;
        const CellItemType &c = cells[std::size_t(cell - 1)];
        if (!IsBlockOn(c.block))
            continue;
        // Entry 0 repeats entry n, so the loop closes the outline by itself: vertices 5, 8, 9 are
        // stored as 9, 5, 8, 9 and give the edges 9-5, 5-8 and 8-9.
        for (int k = 1; k <= c.n; ++k) {
            const PointItemType &a = points[std::size_t(CellVertex(cell, k - 1) - 1)];
            const PointItemType &b = points[std::size_t(CellVertex(cell, k) - 1)];
            // Over a fill the lines mix the points' cached colours with black; without one, white
            // takes the place of those colours. The two ends can differ, hence the gradient
            // segment.
            const TColor ca = BlendColor(gridIntensity, Black, half.fill ? a.colorCache : White);
            const TColor cb = BlendColor(gridIntensity, Black, half.fill ? b.colorCache : White);
            std::int32_t x1, y1, x2, y2;
            ModelToPixel(a.x, a.y, x1, y1);
            ModelToPixel(b.x, b.y, x2, y2);
            DrawGradientSegment(pass, HalvesMask(right), ca, cb, x1, y1, x2, y2);
        }
    }
}

void ViewBlocks::DrawContours(int pass, bool right) {
    const HalfItemsType &half = halfItems[right ? RightHalf : LeftHalf];
    if (quickDraw || !half.isolines || contourTable.empty())
        return;
    const ParamItemType &item = ActiveItem();
    std::array<TrigCornerType, 3> triangles[MaxCellVertices];
    for (std::int32_t cell = 1; cell <= NCells(); ++cell) {
        if (cell % CellsPerCheck == 0 && PassCancelled(pass))
            return;
        if (!IsBlockOn(cells[std::size_t(cell - 1)].block))
            continue;
        const int n = TriangulateCell(cell, 0, false, triangles);
        if (n < 1)
            continue;
        // A cell with one value at all corners has no contour crossing it, yet a level equal to
        // that value would pass the range test below for each of its triangles. Such cells are
        // left out first.
        const double first = triangles[0][0].value;
        bool flat = true;
        for (int t = 0; t < n && flat; ++t)
            for (const TrigCornerType &c : triangles[t])
                flat = flat && std::abs(c.value - first) < 1e-20;
        if (flat)
            continue;
        for (std::size_t e = 0; e < contourTable.size(); ++e) {
            const ContourEntryType &entry = contourTable[e];
            for (int t = 0; t < n; ++t) {
                ValuePointType corners[3];
                // A triangle is drawn if the level lies within its corner values, ends included:
                // corners 1, 2 and 4 accept levels 3 and 4 but not 5.
                double low = triangles[t][0].value, high = low;
                for (int k = 0; k < 3; ++k) {
                    const TrigCornerType &c = triangles[t][std::size_t(k)];
                    corners[k] = {c.x, c.y, c.value};
                    low = std::min(low, c.value);
                    high = std::max(high, c.value);
                }
                if (entry.level < low || entry.level > high)
                    continue;
                // A contour's own colour beats the item's settings. Otherwise mode 2 takes the
                // palette colour and other modes isoColor, with mode 1 also asking for contrast.
                TColor color = entry.ownColor >= 0 ? TColor(entry.ownColor)
                               : item.isoColorMode == 2 ? entry.levelColor
                                                        : TColor(item.isoColor);
                const bool contrast = entry.ownColor < 0 && item.isoColorMode == 1;
                int width = item.isoWidth;
                // The selected contour is at least 3 wide: width 1 becomes 3, width 2 becomes 4.
                // selectedContour counts from 1, so its -1 matches no entry.
                if (std::int32_t(e) + 1 == selectedContour)
                    width = std::max(3, 2 * width);
                DrawContourSegment(pass, HalvesMask(right), corners, entry.level, width, color,
                                   contrast);
            }
        }
    }
}

// Item and row are 1-based. The row's place in the table gives MarkerSize a fraction: with 5 rows,
// row 1 gives 0, row 3 gives 0.5 and row 5 gives 1. A table of one row takes 1, which avoids
// dividing by zero.
std::int32_t ViewBlocks::BoundsDataMarkSize(int item, int row) const {
    if (item < 1 || item > std::int32_t(boundsData.size()))
        return MarkerSize(1);
    const std::int32_t rows = boundsData[std::size_t(item - 1)].rows;
    return rows <= 1 ? MarkerSize(1) : MarkerSize(double(row - 1) / double(rows - 1));
}

void ViewBlocks::DrawBoundsData(int pass, bool right) {
    const HalfItemsType &half = halfItems[right ? RightHalf : LeftHalf];
    if (quickDraw || !half.bounds || !half.geometry)
        return;
    const int halves = HalvesMask(right);
    for (std::size_t i = 0; i < boundsData.size(); ++i) {
        const BoundsDataItemType &item = boundsData[i];
        if (item.columns < 2)
            continue;
        const bool selected = std::int32_t(i) + 1 == selectedBoundsData;
        // The first two columns are the coordinates, the second with its sign turned.
        // SelectBoundsDataAt turns it the same way, and the two must agree or picking would miss
        // the curve.
        auto pixel = [&](std::int32_t row, std::int32_t &x, std::int32_t &y) {
            const std::size_t at = std::size_t(row) * std::size_t(item.columns);
            ModelToPixel(item.values[at], -item.values[at + 1], x, y);
        };
        // Rows are limited to those really present: 20 values in 3 columns make at most 6 whole
        // rows, even if item.rows is larger.
        const std::int32_t rows =
            std::min<std::int32_t>(item.rows, std::int32_t(item.values.size() / std::size_t(item.columns)));
        for (std::int32_t r = 1; r < rows; ++r) {
            std::int32_t x1, y1, x2, y2;
            pixel(r - 1, x1, y1);
            pixel(r, x2, y2);
            // Nine copies shifted by up to one pixel make a dark band with the yellow line over
            // its middle. Yellow must follow the dark copies, as the unshifted one covers the same
            // pixels.
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    DrawSegment(pass, halves, selected ? Navy : Black, x1 + dx, y1 + dy, x2 + dx,
                                y2 + dy, 0);
                    DrawSegment(pass, halves, Yellow, x1, y1, x2, y2, 0);
                }
        }
        if (!selected || rows < 1)
            continue;
        std::int32_t lastX = 0, lastY = 0;
        for (std::int32_t r = 0; r < rows; ++r) {
            std::int32_t x, y;
            pixel(r, x, y);
            const std::int32_t s = BoundsDataMarkSize(std::int32_t(i) + 1, r + 1);
            const double dx = double(x) - lastX, dy = double(y) - lastY;
            // Marks are thinned: the first and last rows get one, others only when farther than s
            // + 1 pixels from the last mark drawn. With s = 4, a step of 3 by 4 pixels has the
            // square 25, not above 25, and is left out.
            if (r == 0 || r == rows - 1 || dx * dx + dy * dy > double(s + 1) * (s + 1)) {
                DrawRectangle(pass, halves, Black, x - s, y - s, x + s, y + s);
                lastX = x;
                lastY = y;
            }
        }
    }
}

// Finds the curve nearest to a model point by its squared distance to each segment. A miss leaves
// the former selection as it is, and a table with fewer than two rows has no segment to hit.
bool ViewBlocks::SelectBoundsDataAt(double x, double y) {
    if (scale <= 0)
        return false;
    // The reach shrinks as the view is enlarged: scale 2 gives 5 model units, kept as 25. Starting
    // best at this limit rejects whatever lies farther away.
    const double limit = (10 / double(scale)) * (10 / double(scale));
    double best = limit;
    std::int32_t found = 0;
    for (std::size_t i = 0; i < boundsData.size(); ++i) {
        const BoundsDataItemType &item = boundsData[i];
        if (item.columns < 2)
            continue;
        const std::size_t rows =
            std::min<std::size_t>(std::size_t(std::max(item.rows, 0)), item.values.size() / std::size_t(item.columns));
        for (std::size_t r = 1; r < rows; ++r) {
            const double ax = item.values[(r - 1) * std::size_t(item.columns)];
            const double ay = -item.values[(r - 1) * std::size_t(item.columns) + 1];
            const double bx = item.values[r * std::size_t(item.columns)];
            const double by = -item.values[r * std::size_t(item.columns) + 1];
            const double vx = bx - ax, vy = by - ay, length2 = vx * vx + vy * vy;
            double px = ax, py = ay;
            if (length2 >= 1e-10) {
                // Clamping keeps the foot point on the segment. From (0,0) to (4,0), the point
                // (6,1) gives 1.5, cut to 1, so the nearest point is (4,0) and the squared
                // distance 5.
                const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / length2, 0.0, 1.0);
                px = ax + t * vx;
                py = ay + t * vy;
            }
            const double d2 = (x - px) * (x - px) + (y - py) * (y - py);
            if (d2 < best) {
                best = d2;
                found = std::int32_t(i) + 1;
            }
        }
    }
    if (found == 0)
        return false;
    selectedBoundsData = found;
    return true;
}

// Marking points obey no switch in halfItems; they appear in each half being drawn unless the pass
// is quick. A code outside 1 to 4 paints nothing.
void ViewBlocks::DrawMarkPoints(int pass, bool right) {
    if (quickDraw)
        return;
    const int halves = HalvesMask(right);
    const int s = markPointsSize;
    for (const MarkPointItemType &m : markPoints) {
        std::int32_t x, y;
        ModelToPixel(m.x, m.y, x, y);
        switch (m.code) {
        case 1:
            FillOctagonMark(pass, halves, m.color, s, x, y);
            break;
        case 2:
            DrawSegment(pass, halves, m.color, x - s, y, x + s, y, 0);
            DrawSegment(pass, halves, m.color, x, y - s, x, y + s, 0);
            break;
        case 3:
            FillTriangleMark(pass, halves, m.color, s, x, y);
            break;
        case 4:
            FillSquareMark(pass, halves, m.color, s, x, y);
            break;
        default:
            break;
        }
    }
}

// Runs once for both halves, unlike the steps before it, and ignores a selection outside the block
// list.
void ViewBlocks::DrawSelectedBlockFrame(int pass) {
    if (!frameSelectedBlock || selectedBlock < 0 || selectedBlock >= NBlocks())
        return;
    const float *box = blocks[std::size_t(selectedBlock)].box;
    std::int32_t left, top, right, bottom;
    ModelToPixel(box[0], box[1], left, top);
    ModelToPixel(box[2], box[3], right, bottom);
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // Small blocks get a frame of 20 pixels about their centre: 100 to 104 becomes 92 to 112. That
    // also leaves room for the four nested rectangles below.
    if (right - left < 20) {
        const std::int32_t centre = (left + right) / 2;
        left = centre - 10;
        right = centre + 10;
    }
    if (bottom - top < 20) {
        const std::int32_t centre = (top + bottom) / 2;
        top = centre - 10;
        bottom = centre + 10;
    }
    // Shifts the frame right by its overhang and keeps its width: -15 to 40 becomes 0 to 55.
    if (symmetric && left < 0) {
        right -= left;
        left = 0;
    }
    // White and black rectangles alternate, so the frame shows on light and dark pictures alike.
    for (int inset = 0; inset < 4; ++inset)
        DrawRectangle(pass, 3, inset % 2 == 0 ? White : Black, left + inset, top + inset,
                      right - inset, bottom - inset);
}

}  // namespace viewer
