// The vector field's settings, magnitudes and arrows.
#include "viewer/model/VvVectors.h"

#include "viewer/model/RdData.h"
#include "viewer/model/Utils.h"
#include "viewer/ui/Dib.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace viewer {

namespace {

// Keeps one settings record for each vector pair, measures the active pair in each cell and draws
// it as arrows. SetActivePair picks the pair and marks the lengths stale; ComputeLengths fills the
// sorted magnitudes and their extremes, from which DefaultVectorSize derives a first scale.
// DrawVectors recomputes stale lengths, then walks the sorted list so that long arrows claim the
// space first. ScaleLength and the pixel conversions read the active pair's record, so their
// results change with activePair.
constexpr double UniformPixels = 20;
constexpr std::size_t RightHalf = 1, LeftHalf = 0;

}  // namespace

bool ViewVectors::AddVectorPair(const std::string &vx, const std::string &vy) {
    if (int(vectorPairs.size()) >= MaxVectorPairs)
        return false;
    vectorPairs.emplace_back(vx, vy);
    // Keeps both lists the same length; the new record has its automatic size still pending.
    vectorParams.resize(vectorPairs.size());
    return true;
}

// Pair numbers are 1-based. A NULL component passes without a lookup, so a pair with one real
// variable is valid; an unknown name makes SetActivePair select none.
bool ViewVectors::VectorPairValid(int n) const {
    if (n < 1 || n > int(vectorPairs.size()))
        return false;
    const auto &[vx, vy] = vectorPairs[std::size_t(n - 1)];
    auto known = [&](const std::string &name) { return IsNullName(name) || VariableExists(name); };
    return known(vx) && known(vy);
}

void ViewVectors::VectorPairIndices(int n, int &xIndex, int &yIndex) const {
    xIndex = yIndex = -1;
    if (n < 1 || n > int(vectorPairs.size()))
        return;
    const auto &[vx, vy] = vectorPairs[std::size_t(n - 1)];
    // With -1, CellVector reads the component as 0 and DrawVectors leaves it out of the presence
    // bits.
    xIndex = IsNullName(vx) ? -1 : FindVariable(vx);
    yIndex = IsNullName(vy) ? -1 : FindVariable(vy);
}

std::string ViewVectors::VectorPairCaption(int n) const {
    if (n < 1 || n > int(vectorPairs.size()))
        return "";
    return "( " + vectorPairs[std::size_t(n - 1)].first + ", " +
           vectorPairs[std::size_t(n - 1)].second + " )";
}

std::string ViewVectors::VectorsReport() const {
    std::string report = vectorPairs.empty() ? "Vectors: <none>" : "Vectors: ";
    for (int n = 1; n <= int(vectorPairs.size()); ++n)
        report += "\n" + VectorPairCaption(n) + (n == activePair ? " <active>" : "");
    return report;
}

VectParamType *ViewVectors::ActiveVectorParams() {
    // vectorPairs is public and can grow without its records, so missing ones get the defaults
    // here. The pointer returned holds only until a pair is added or removed.
    vectorParams.resize(vectorPairs.size());
    return activePair >= 1 && activePair <= vectorParams.size() ? &vectorParams[activePair - 1u]
                                                                : nullptr;
}

namespace {
double ZoomOf(const ViewVectors &view) {
    return view.scale > 0 && view.fitScale > 0 ? view.ZoomFactor() : 1;
}
}  // namespace

double ViewVectors::VectorScale() {
    const VectParamType *p = ActiveVectorParams();
    if (!p)
        return 0;
    return p->relativeSize ? p->relativeScale : p->uniformScale;
}

void ViewVectors::SetVectorScale(double value) {
    VectParamType *p = ActiveVectorParams();
    if (!p)
        return;
    (p->relativeSize ? p->relativeScale : p->uniformScale) = value;
    SetModified();
}

// Without an active pair VectorScale gives 0, but SetVectorScale returns before storing it.
void ViewVectors::MultiplyVectorScale(double factor) { SetVectorScale(VectorScale() * factor); }

double ViewVectors::ValueToPixels(double value) {
    const VectParamType *p = ActiveVectorParams();
    return p ? value * p->relativeScale * ZoomOf(*this) : 0;
}

double ViewVectors::PixelsToValue(double pixels) {
    const VectParamType *p = ActiveVectorParams();
    // Inverse of ValueToPixels: at relative scale 0.2 and zoom 2, value 10 is 4 pixels, and 4 /
    // 0.4 gives 10 again.
    const double per = p ? ZoomOf(*this) * p->relativeScale : 0;
    return per != 0 ? pixels / per : 0;
}

std::string ViewVectors::RefVectorText() {
    const VectParamType *p = ActiveVectorParams();
    if (p && !p->referenceValue.empty())
        return p->referenceValue;
    return FormatG12(largestMagnitude);
}

void ViewVectors::SetRefVectorText(const std::string &text) {
    if (VectParamType *p = ActiveVectorParams())
        p->referenceValue = text;
}

void ViewVectors::SetActivePair(int n) {
    activePair = std::uint16_t(VectorPairValid(n) ? n : 0);
    vectorLengthsStale = true;
    VectParamType *p = ActiveVectorParams();
    if (p && p->autoSizePending) {
        // DefaultVectorSize reads largestMagnitude, so the lengths come first. Clearing the flag
        // afterwards keeps a scale set later from being replaced at the next selection.
        ComputeLengths();
        DefaultVectorSize();
        p->autoSizePending = false;
    }
}

void ViewVectors::CellVector(std::int32_t cell, int xIndex, int yIndex, double &vx,
                             double &vy) const {
    auto component = [&](int index) {
        if (index < 0)
            return 0.0;
        // Cell variables are numbered first, then point variables, with nPointValues as the end of
        // the whole range. With nCellValues 2 and nPointValues 5, indices 0 and 1 are cell values,
        // 2 to 4 are averaged over the corners, and 5 reads 0.
        if (std::size_t(index) < nCellValues)
            return CellValue(cell, index);
        if (std::size_t(index) >= nPointValues)
            return 0.0;
        // A point variable: the mean over the cell's corners.
        const CellItemType &c = cells[std::size_t(cell - 1)];
        double sum = 0;
        for (int k = 1; k <= c.n; ++k)
            sum += PointValue(CellVertex(cell, k), index);
        return c.n > 0 ? sum / c.n : 0.0;
    };
    vx = component(xIndex);
    vy = component(yIndex);
}

void ViewVectors::ComputeLengths() {
    int xIndex, yIndex;
    VectorPairIndices(activePair, xIndex, yIndex);
    magnitudes.clear();
    magnitudes.reserve(std::size_t(NCells()));
    bool any = false;
    smallestMagnitude = largestMagnitude = 0;
    for (std::int32_t cell = 1; cell <= NCells(); ++cell) {
        double vx, vy;
        CellVector(cell, xIndex, yIndex, vx, vy);
        const double m = std::sqrt(vx * vx + vy * vy);
        // Cells of switched-off blocks get an entry too, because DrawVectors compares the entry
        // count with NCells. They stay out of the extremes, so hidden blocks do not affect the
        // scaling.
        magnitudes.push_back({cell, m});
        if (!IsBlockOn(cells[std::size_t(cell - 1)].block))
            continue;
        smallestMagnitude = any ? std::min(smallestMagnitude, m) : m;
        largestMagnitude = any ? std::max(largestMagnitude, m) : m;
        any = true;
    }
    // Equal magnitudes stay in cell order, which keeps the choice of arrows repeatable when
    // DrawVectors thins them.
    std::stable_sort(magnitudes.begin(), magnitudes.end(),
                     [](const MagnitudeEntry &a, const MagnitudeEntry &b) {
                         return a.magnitude > b.magnitude;
                     });
    vectorLengthsStale = false;
}

double ViewVectors::ScaleLength(double x) const {
    const VectParamType *p = activePair >= 1 && activePair <= vectorParams.size()
                                 ? &vectorParams[activePair - 1u]
                                 : nullptr;
    if (!p || !p->logScale)
        return x;
    // Cut to 0 below 1 so that no length turns negative: 100 gives about 4.6, 0.5 gives 0.
    return x >= 1 ? std::log(x) : 0;
}

void ViewVectors::DefaultVectorSize() {
    VectParamType *p = ActiveVectorParams();
    if (!p || largestMagnitude < 0)
        return;
    const double zoom = scale > 0 && fitScale > 0 ? ZoomFactor() : 1;
    if (p->relativeSize) {
        p->relativeScale = 1;
        // A longest arrow of no scaled length keeps scale 1: its arrows get
        // the 20-pixel length when drawn.
        const double longest = ScaleLength(largestMagnitude);
        // Zoom is divided out because drawing multiplies by it: a longest of 50 at zoom 2 gives 20
        // / 2 / 50 = 0.2, drawn as 50 x 0.2 x 2 = 20 pixels.
        if (std::abs(largestMagnitude) > 1e-100 && longest > 0)
            p->relativeScale = UniformPixels / zoom / longest;
    } else {
        p->uniformScale = 1 / zoom;
    }
}

void ViewVectors::DrawVectors(int pass) {
    if (quickDraw || !drawSlot)
        return;
    if (activePair > vectorPairs.size())
        activePair = 0;
    VectParamType *p = ActiveVectorParams();
    if (!p || !VectorPairValid(activePair))
        return;
    int xIndex, yIndex;
    VectorPairIndices(activePair, xIndex, yIndex);
    const int presence = (xIndex >= 0 ? 1 : 0) + (yIndex >= 0 ? 2 : 0);
    const double lengthCap =
        10.0 * std::max(clipBox[1] - clipBox[0], clipBox[3] - clipBox[2]);
    if (!statusText.empty())
        statusText += "  ";
    statusText += "{B-}Vectors: {B+}" + VectorPairCaption(activePair) + "{B-S}";
    drawSlot->ClearSlotMask();
    const bool right = RightHalfShown() && halfItems[RightHalf].vectors;
    const bool left = LeftHalfShown() && halfItems[LeftHalf].vectors;
    if (!right && !left)
        return;
    if (vectorLengthsStale || magnitudes.size() != std::size_t(NCells()))
        ComputeLengths();
    // Below 1 the log scale would turn every length into 0, so it is switched off in the pair's
    // own settings. This must precede the ScaleLength calls that follow.
    if (largestMagnitude < 1 && p->relativeSize && p->logScale)
        p->logScale = false;

    // Relative magnitudes 0..1; ends that scale alike (the log scale makes
    // every magnitude below 1 zero) all count as the longest.
    const double sLargest = ScaleLength(largestMagnitude);
    const double sSpan = sLargest - ScaleLength(smallestMagnitude);
    double slope = 0, offset = 1;
    // Maps the smallest magnitude to 0 and the largest to 1: for 2 and 8 on the linear scale,
    // slope is 1/6 and offset -1/3.
    if (std::abs(largestMagnitude - smallestMagnitude) > 1e-100 && std::abs(sSpan) > 0) {
        slope = 1 / sSpan;
        offset = 1 - sLargest * slope;
    }
    // Not above 0, so an empty minimum skips nothing. A minimum of 0.1 with a longest of 50 gives
    // 5.0005 instead, and unreadable text counts as 1e-6.
    double threshold = -largestMagnitude * 1.0001;
    if (!p->minimumLength.empty()) {
        double fraction;
        if (!TokenToDouble(p->minimumLength, fraction))
            fraction = 1e-6;
        threshold = fraction * largestMagnitude * 1.0001;
    }
    const double zoom = scale > 0 && fitScale > 0 ? ZoomFactor() : 1;
    const int radius = int(std::nearbyint(zoom * p->density));
    arrowsDrawn = 0;

    for (std::size_t i = 0; i < magnitudes.size(); ++i) {
        if (i % 64 == 0 && PassCancelled(pass))
            return;
        const auto [cell, m] = magnitudes[i];
        if (cell < 1 || cell > NCells() || !IsBlockOn(cells[std::size_t(cell - 1)].block))
            continue;
        const CellItemType &c = cells[std::size_t(cell - 1)];
        double u, v;
        Project(c.cx, c.cy, u, v);
        std::int32_t column, row;
        WorldToScreen(u, v, column, row);
        int halves = (right ? 2 : 0) | (left ? 1 : 0);
        // Each half is thinned by itself: it drops the arrow when the base lies outside the clip
        // box or inside a disc marked by an earlier arrow. With radius 0 neither test is made.
        if (radius > 0)
            for (bool r : {true, false}) {
                const int bit = r ? 2 : 1;
                if (!(halves & bit))
                    continue;
                const std::int32_t x = HalfColumn(r, column);
                if (x < clipBox[0] || x > clipBox[1] || row < clipBox[2] || row > clipBox[3] ||
                    drawSlot->IsSlotMaskSet(x, row))
                    halves &= ~bit;
            }
        if (halves == 0 || m < threshold)
            continue;
        const double relative = ScaleLength(m) * slope + offset;
        double pixels;
        if (!p->relativeSize)
            pixels = UniformPixels * p->uniformScale * zoom;
        else if (sLargest <= 0)
            pixels = UniformPixels * zoom;
        else
            pixels = ScaleLength(m) * p->relativeScale * zoom;
        // The cap is applied before rounding, so a huge scale cannot overflow the int.
        const int length = int(std::nearbyint(std::min(pixels, lengthCap)));
        double vx, vy;
        CellVector(cell, xIndex, yIndex, vx, vy);
        double angle;
        // A positive vy gives a negative angle: vx = vy = 1 gives -pi/4. With a single real
        // component only its sign matters.
        if (presence == 1)
            angle = vx >= 0 ? 0 : std::numbers::pi;
        else if (presence == 2)
            angle = vy >= 0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
        else if (std::abs(vx) <= 1e-30)
            angle = vy >= 0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
        else
            angle = std::atan2(-vy, vx);
        const TColor color = p->colorMode == 2 ? BaseSpectrumColor(relative) : p->color;
        int opacity = 256;
        // Longer arrows are more opaque: base 56 at relative 0.5 gives 200 x 0.5 + 56 = 156, and
        // the longest reaches 256.
        if (p->baseOpacity < 256)
            opacity = std::clamp(
                int(std::nearbyint((256 - p->baseOpacity) * relative + p->baseOpacity)), 0, 256);
        DrawArrow(pass, halves, color, opacity, p->colorMode == 1, angle, length, column, row);
        ++arrowsDrawn;
        // Only arrows really drawn take up space, and only in the halves that show them; those
        // below the threshold leave the spot free.
        if (radius > 0)
            for (bool r : {true, false})
                if (halves & (r ? 2 : 1))
                    drawSlot->MarkSlotMaskDisc(pass, HalfColumn(r, column), row, radius);
    }
}

}  // namespace viewer
