/*
 * Holds the state shared by the view layers, above all the scale and offsets between picture units
 * and pixels, with the geometry built on them. Project takes data coordinates to the picture
 * plane, and scale and offsets lead from there to pixels; Pan and Zoom change nothing but these
 * values. Clear sets the starting state and ReadWrite moves the lasting part of it to or from the
 * file. The clip tests work on whole pixels against a box stored as left, right, top, bottom.
 */
#include "viewer/model/VvMain.h"

#include "viewer/model/RWUtils.h"
#include "viewer/ui/Dib.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace viewer {

namespace {

// Converting a double that is out of range or not a number to an integer is undefined in C++, so
// such values are caught first: NaN gives 0 and the rest stops at the nearest limit. Halves go to
// the even neighbour, 2.5 to 2 and 3.5 to 4.
std::int32_t Saturated(double value) {
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(value))
        return 0;
    // Half to even, as the rest of the viewer rounds.
    double rounded = std::nearbyint(value);
    if (rounded <= low)
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= high)
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(rounded);
}

}  // namespace

void ViewMain::Create(bool onlyModel, platform::IniFile *settingsFile) {
    // Must be set before Clear, which reads it to decide whether the drawing slot is touched.
    modelOnly = onlyModel;
    settings = settingsFile;
    panAllowed = true;
    Clear(ClearAll);
}

// ClearAll resets everything here, ClearData just the scale, projection and offsets. Any other
// level leaves both groups alone and merely marks the vector lengths as stale.
void ViewMain::Clear(int level) {
    if (!modelOnly && drawSlot)
        drawSlot->SetSlotOwnersValid(false);
    if (level == ClearAll) {
        symmetric = false;
        modified = false;
        contentKind = ContentNone;
        currentCategory = currentFrame = currentGroup = 0;
        rightHalfShown = leftHalfShown = true;
        selectionHighlight = false;
        readFromResults = false;
        ownersWanted = true;
        lastPump = 0;
    }
    if (level == ClearAll || level == ClearData) {
        // A negative value marks a scale that has not been set yet.
        scale = fitScale = -1;
        projection = 0;
        xOffset = yOffset = 0;
        axisPixel = 0;
    }
    vectorLengthsStale = true;
}

void ViewMain::ReadWrite(int kind) {
    if (kind == KindFrame) {
        for (float &e : extents)
            BsSingle(e);
    } else if (kind == KindCategory || kind == KindPolylines) {
        BsBeginSection("GParam");
        BsBoolean(symmetric);
        // Files of version 22 and below have no such field; the projection then keeps the value it
        // had before reading.
        if (fileVersion > 22) {
            // The word is unsigned, and the cast back restores the sign: -1 is written as 65535
            // and read as -1.
            std::uint16_t word = std::uint16_t(projection);
            BsWord(word);
            projection = std::int16_t(word);
        }
        BsSingle(scale);
        BsSingle(fitScale);
        BsSingle(xOffset);
        BsSingle(yOffset);
        BsEndSection();
    }
}

void ViewMain::Project(double x, double y, double &u, double &v) const {
    if (projection == 1) {
        // Projection 1 lays the y axis at 45 degrees, moving the point left and up the v axis by
        // the same amount: (10, 10) becomes about (2.929, 7.071).
        double d = y * 0.707106;
        u = x - d;
        v = d;
    } else {
        u = x;
        v = y;
    }
}

void ViewMain::Unproject(double u, double v, double &x, double &y) const {
    if (projection == 1) {
        x = u + v;
        // The factor is the rounded inverse of the one in Project, so a round trip returns y to
        // within about two millionths of its size.
        y = v * 1.414213;
    } else {
        x = u;
        y = v;
    }
}

int ViewMain::PixelOf(double value) {
    if (std::isnan(value))
        return 0;
    return int(std::clamp(std::nearbyint(value), -double(PixelLimit), double(PixelLimit)));
}

// The column is measured without xOffset while the row includes yOffset; ScreenToPicture expects
// its arguments in the same form.
void ViewMain::WorldToScreen(double u, double v, std::int32_t &column, std::int32_t &row) const {
    column = Saturated(u * scale);
    row = Saturated(v * scale + yOffset);
}

void ViewMain::ScreenToPicture(double column, double row, double &u, double &v) const {
    u = column / scale;
    v = (row - yOffset) / scale;
}

void ViewMain::AddToExtents(double x, double y) {
    double u, v;
    Project(x, y, u, v);
    // The first point sets both minimum and maximum, so old extents have no influence. The flag
    // must be set again before a new set of points is collected.
    if (extentsFirst) {
        extents[0] = extents[2] = float(u);
        extents[1] = extents[3] = float(v);
        extentsFirst = false;
        return;
    }
    extents[0] = std::min(extents[0], float(u));
    extents[1] = std::min(extents[1], float(v));
    extents[2] = std::max(extents[2], float(u));
    extents[3] = std::max(extents[3], float(v));
}

void ViewMain::Pan(double dx, double dy) {
    if (!panAllowed)
        return;
    xOffset = float(xOffset + dx);
    yOffset = float(yOffset + dy);
}

// Changes the scale while the picture point under the mouse stays in place, to within the rounding
// of the offsets to whole pixels.
void ViewMain::Zoom(std::int32_t column, std::int32_t row, double factor) {
    if (!panAllowed)
        return;
    bool right = axisPixel < column;
    double d = std::abs(double(column) - axisPixel);
    bool shown = right ? RightHalfShown() : LeftHalfShown();
    // In a hidden half the distance counts as 0, so the axis stays where it is instead of the
    // point under the mouse.
    double l = shown ? d / scale : 0;
    double m = right ? xOffset + scale * l : xOffset - scale * l;
    double v = (row - yOffset) / scale;
    double oldScale = scale;
    scale = float(scale * factor);
    // With axis and xOffset at 100, column 300, scale 2 and factor 2, l is 100 and m is 300; the
    // new offset is 300 - 400 = -100, and -100 + 4 * 100 is column 300 again.
    xOffset = float(std::nearbyint(right ? m - scale * l : m + scale * l));
    yOffset = float(std::nearbyint(yOffset + oldScale * v - v * scale));
}

// Shortens the segment to the part inside the clip box and returns false when nothing is left. The
// ends may have been moved even then, so they should not be used after false.
bool ViewMain::ClipSegment(std::int32_t &x1, std::int32_t &y1, std::int32_t &x2,
                           std::int32_t &y2) const {
    const std::int32_t l = clipBox[0], r = clipBox[1], t = clipBox[2], b = clipBox[3];
    auto inside = [&](std::int32_t x, std::int32_t y) {
        return l <= x && x <= r && t <= y && y <= b;
    };
    auto rejected = [&] {
        return (x1 < l && x2 < l) || (y1 < t && y2 < t) || (x1 > r && x2 > r) ||
               (y1 > b && y2 > b);
    };
    if (inside(x1, y1) && inside(x2, y2))
        return true;
    if (rejected())
        return false;
    // Each side in turn moves the end that lies beyond it onto it.
    auto cutX = [&](std::int32_t side, bool beyondLow) {
        // A vertical segment never crosses a left or right side, and the division below would be
        // by zero.
        if (x1 == x2)
            return;
        // The share of the way from the first end to the side. From (-50,0) to (50,100) with the
        // left side at 0 it is 0.5, so the first end moves to (0,50).
        double t = double(side - x1) / double(x2 - x1);
        if (t < 0 || t > 1)
            return;
        std::int32_t y = Saturated(y1 + t * (y2 - y1));
        if (beyondLow ? x1 < side : x1 > side) {
            x1 = side;
            y1 = y;
        } else if (beyondLow ? x2 < side : x2 > side) {
            x2 = side;
            y2 = y;
        }
    };
    auto cutY = [&](std::int32_t side, bool beyondLow) {
        if (y1 == y2)
            return;
        double t = double(side - y1) / double(y2 - y1);
        if (t < 0 || t > 1)
            return;
        std::int32_t x = Saturated(x1 + t * (x2 - x1));
        if (beyondLow ? y1 < side : y1 > side) {
            y1 = side;
            x1 = x;
        } else if (beyondLow ? y2 < side : y2 > side) {
            y2 = side;
            x2 = x;
        }
    };
    cutX(l, true);
    cutX(r, false);
    cutY(t, true);
    cutY(b, false);
    // Tested again because a segment can pass a corner outside. In a box from 0 to 100, (-50,60)
    // to (50,160) is cut to (0,110) on the left, and then both ends lie below the bottom.
    return !rejected();
}

// Rejects a triangle when all three corners lie beyond the same side. True is no proof of overlap,
// as a triangle passing a corner of the box also gets it.
bool ViewMain::TriangleInClip(const std::int32_t x[3], const std::int32_t y[3]) const {
    auto all = [&](auto test) { return test(0) && test(1) && test(2); };
    return !(all([&](int i) { return x[i] < clipBox[0]; }) ||
             all([&](int i) { return x[i] > clipBox[1]; }) ||
             all([&](int i) { return y[i] < clipBox[2]; }) ||
             all([&](int i) { return y[i] > clipBox[3]; }));
}

// Mind the order of the arguments, with bottom before right. Both edges are compared with each
// side, so swapped edges give the same answer.
bool ViewMain::BoxInClip(std::int32_t left, std::int32_t top, std::int32_t bottom,
                         std::int32_t right) const {
    return !((left < clipBox[0] && right < clipBox[0]) ||
             (left > clipBox[1] && right > clipBox[1]) ||
             (top < clipBox[2] && bottom < clipBox[2]) ||
             (top > clipBox[3] && bottom > clipBox[3]));
}

// Grows by 3 per unit on top of a base of 2: 0 gives 2 and 1 gives 5.
std::int32_t ViewMain::MarkerSize(double t) { return Saturated(3 * t) + 2; }

void ViewMain::ReadWriteSide(bool &side) {
    char c = side ? 'R' : 'L';
    BsChar(c);
    // Any letter other than 'L' is read as the right side.
    if (BsMode() == BsRead)
        side = c != 'L';
}

}  // namespace viewer
