/*
 * Fills triangles row by row and finds where a level line crosses them. FillTriangle shifts the
 * corners into each wanted half and passes them to ScanTriangle, which traces the three sides into
 * the shared edge buffers, picks a fill mode and then writes the pixels between the outermost edge
 * points of each row. The buffers get their size in Create and are overwritten by each scanned
 * triangle, so one object can't scan two triangles at once. Isolines take a separate path: the
 * crossing is worked out in model coordinates, and its two ends are projected to the screen and
 * drawn as a segment.
 */
#include "viewer/model/VvTrig.h"

#include "viewer/model/ClrUtils.h"
#include "viewer/ui/Dib.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace viewer {

namespace {

constexpr TColor White = 0xFFFFFF;
constexpr TColor Black = 0x000000;
constexpr TColor Yellow = 0x00FFFF;

// Plane interpolates the value over the triangle, Degenerate stands in for it when the corners lie
// on one line and no plane exists, Uniform uses one colour, and Hatch takes its pixels from the
// pattern.
enum FillMode { Plane, Degenerate, Uniform, Hatch };

}  // namespace

// With onlyModel set the edge buffers stay unsized, and ScanTriangle then returns at its check for
// empty points.
void ViewTrigs::Create(bool onlyModel, platform::IniFile *settingsFile) {
    ViewPolyLines::Create(onlyModel, settingsFile);
    if (!onlyModel)
        for (EdgeBuffer &edge : edges)
            edge.points.assign(MaxLinePoints, {});
}

void ViewTrigs::Destroy() {
    for (EdgeBuffer &edge : edges) {
        edge.points.clear();
        edge.points.shrink_to_fit();
    }
    ViewPolyLines::Destroy();
}

void ViewTrigs::FillTriangle(int pass, int halves, const PixelCornerType corners[3],
                             const TriangleFillType &fill) {
    for (bool right : {true, false}) {
        if (!HalfWanted(halves, right))
            continue;
        // The shift goes into a copy, because the second half has to start again from the
        // unshifted offsets.
        PixelCornerType placed[3];
        std::int32_t x[3], y[3];
        for (int i = 0; i < 3; ++i) {
            placed[i] = corners[i];
            placed[i].x = x[i] = HalfColumn(right, corners[i].x);
            y[i] = corners[i].y;
        }
        if (TriangleInClip(x, y))
            ScanTriangle(pass, placed, fill);
    }
}

void ViewTrigs::ScanTriangle(int pass, const PixelCornerType c[3], const TriangleFillType &fill) {
    DrawingSlot *const s = drawSlot;
    if (!s || !s->IsCurrentSlotPass(pass) || edges[0].points.empty())
        return;
    const ValueColorScale scale = ActiveColorScale();
    auto shade = [&](TColor color, int x, int y) {
        return fill.highlight ? CrossHatchPixel(color, x, y) : color;
    };
    // With draw off, pixels get their owner recorded but no colour.
    auto put = [&](int x, int y, TColor color) {
        if (fill.draw)
            s->SetSlotPixel(pass, x, y, color, fill.ownerId);
        else
            s->SetSlotOwner(pass, x, y, fill.ownerId);
    };

    // All corners share one pixel, so it is written directly, without tracing sides or solving a
    // plane.
    if (c[0].x == c[1].x && c[0].x == c[2].x && c[0].y == c[1].y && c[0].y == c[2].y) {
        TColor color = fill.fixedColor >= 0 ? TColor(fill.fixedColor)
                       : !fill.active      ? inactiveBlockColor
                                           : scale.Color(c[0].value);
        put(c[0].x, c[0].y, shade(color, c[0].x, c[0].y));
        return;
    }

    // Each side is traced from its upper to its lower corner, so its rows never decrease and the
    // cursor can walk forward once while the rows are scanned.
    const std::pair<int, int> ends[3] = {{0, 1}, {1, 2}, {2, 0}};
    for (int e = 0; e < 3; ++e) {
        const PixelCornerType *a = &c[ends[e].first], *b = &c[ends[e].second];
        if (b->y < a->y)
            std::swap(a, b);
        edges[std::size_t(e)].count = LinePointsInto(a->x, a->y, b->x, b->y,
                                                     edges[std::size_t(e)].points.data());
        edges[std::size_t(e)].cursor = 0;
    }

    // Later tests override earlier ones: a pattern beats a fixed colour, and an inactive triangle
    // beats both. Corner values matter just when none of them applied, and three equal corner
    // colours then avoid the per-pixel interpolation.
    FillMode mode = Plane;
    TColor uniform = 0;
    if (fill.fixedColor >= 0) {
        mode = Uniform;
        uniform = TColor(fill.fixedColor);
    }
    if (!fill.pattern.empty())
        mode = Hatch;
    if (!fill.active) {
        mode = Uniform;
        uniform = inactiveBlockColor;
    }
    if (mode == Plane) {
        const TColor c0 = scale.Color(c[0].value);
        if (scale.Color(c[1].value) == c0 && scale.Color(c[2].value) == c0) {
            mode = Uniform;
            uniform = c0;
        }
    }
    // Solves the plane through the corners for the change of value per column and per row. Corners
    // (0,0), (10,0), (0,10) with values 0, 10, 20 give d = 100, dzdx = 1 and dzdy = 2. Collinear
    // corners make d zero, which would divide by zero.
    double dzdx = 0, dzdy = 0;
    if (mode == Plane) {
        const double x1 = c[0].x, y1 = c[0].y, z1 = c[0].value;
        const double dx2 = c[1].x - x1, dy2 = c[1].y - y1, dz2 = c[1].value - z1;
        const double dx3 = c[2].x - x1, dy3 = c[2].y - y1, dz3 = c[2].value - z1;
        const double d = dx2 * dy3 - dx3 * dy2;
        if (std::abs(d) < 1e-20) {
            mode = Degenerate;
        } else {
            dzdx = (dz2 * dy3 - dz3 * dy2) / d;
            dzdy = (dz3 * dx2 - dz2 * dx3) / d;
        }
    }

    const QImage &image = s->SlotBitmap();
    const int width = image.width(), height = image.height();
    // Only the rows of the picture are scanned: a triangle of a damaged file may
    // span billions of rows. Points of the edges above it are passed over.
    const int first = std::max(std::min({c[0].y, c[1].y, c[2].y}), 0);
    const int last = std::min(std::max({c[0].y, c[1].y, c[2].y}), height - 1);
    for (EdgeBuffer &edge : edges)
        while (edge.cursor < edge.count && edge.points[std::size_t(edge.cursor)].y < first)
            ++edge.cursor;
    for (int row = first; row <= last; ++row) {
        // A row can hold several points of one side, for example on a flat side, so the span is
        // the minimum and maximum over all of them, and the order of the corners doesn't matter.
        int left = 0, right = -1;
        bool any = false;
        for (EdgeBuffer &edge : edges)
            while (edge.cursor < edge.count && edge.points[std::size_t(edge.cursor)].y == row) {
                const int x = edge.points[std::size_t(edge.cursor++)].x;
                left = any ? std::min(left, x) : x;
                right = any ? std::max(right, x) : x;
                any = true;
            }
        if (!any || row < 0 || row >= height || right < 0 || left >= width)
            continue;
        const int from = std::max(left, 0), to = std::min(right, width - 1);
        if (!fill.draw) {
            for (int x = from; x <= to; ++x)
                s->SetSlotOwner(pass, x, row, fill.ownerId);
            continue;
        }
        switch (mode) {
        case Plane: {
            // The start value is taken at the clipped column, not at the true left edge, so a
            // triangle that begins outside the picture keeps its gradient. Each further column
            // just adds dzdx.
            double value = c[0].value + (from - c[0].x) * dzdx + (row - c[0].y) * dzdy;
            for (int x = from; x <= to; ++x, value += dzdx)
                s->SetSlotPixel(pass, x, row, shade(scale.Color(value), x, row), fill.ownerId);
            break;
        }
        case Degenerate:
            for (int x = from; x <= to; ++x) {
                // A triangle squeezed into a line leaves pixels that already have an owner as they
                // are.
                if (s->HasSlotOwner(x, row))
                    continue;
                double distance[3];
                for (int i = 0; i < 3; ++i)
                    distance[i] = std::hypot(double(x - c[i].x), double(row - c[i].y));
                int order[3] = {0, 1, 2};
                std::sort(order, order + 3, [&](int i, int j) { return distance[i] < distance[j]; });
                // The two nearest corners are weighted by closeness: distances 1 and 3 with values
                // 10 and 20 give 10 * 0.75 + 20 * 0.25 = 12.5. If both corners lie on the pixel
                // the weights can't be formed, so the plain mean is used.
                const double da = distance[order[0]], db = distance[order[1]];
                const double va = c[order[0]].value, vb = c[order[1]].value;
                const double sum = da + db;
                const double value = sum <= 1e-10 ? (va + vb) / 2
                                                  : va * (1 - da / sum) + vb * (1 - db / sum);
                s->SetSlotPixel(pass, x, row, shade(scale.Color(value), x, row), fill.ownerId);
            }
            break;
        case Uniform:
            for (int x = from; x <= to; ++x)
                s->SetSlotPixel(pass, x, row, shade(uniform, x, row), fill.ownerId);
            break;
        // Highlighting changes the colour passed with the pattern here, instead of going through
        // shade.
        case Hatch:
            for (int x = from; x <= to; ++x)
                s->SetSlotHatchPixel(pass, x, row, fill.ownerId, fill.highlight ? Yellow : White,
                                     Black, fill.pattern);
            break;
        }
    }
}

// Interpolates linearly from b towards a: values a = 5 and b = 1 with level 3 give t = 0.5, the
// midpoint. With equal values t can't be computed, so the end farther from the origin is taken.
ValuePointType ViewTrigs::ContourCrossing(const ValuePointType &a, const ValuePointType &b,
                                          double level) {
    ValuePointType p;
    if (std::abs(a.value - b.value) >= 1e-20) {
        const double t = (level - b.value) / (a.value - b.value);
        p.x = b.x + t * (a.x - b.x);
        p.y = b.y + t * (a.y - b.y);
    } else {
        p = b.x * b.x + b.y * b.y > a.x * a.x + a.y * a.y ? b : a;
    }
    p.value = level;
    return p;
}

bool ViewTrigs::ContourInTriangle(const ValuePointType corners[3], double level,
                                  ValuePointType &end1, ValuePointType &end2) {
    ValuePointType sorted[3] = {corners[0], corners[1], corners[2]};
    std::sort(sorted, sorted + 3,
              [](const ValuePointType &a, const ValuePointType &b) { return a.value < b.value; });
    const ValuePointType &low = sorted[0], &middle = sorted[1], &high = sorted[2];
    // The level may touch the lowest or the highest corner, but a triangle whose three values are
    // equal gives no line, even at exactly that level.
    const bool crosses = (low.value <= level && level < high.value) ||
                         (low.value < level && level <= high.value);
    if (!crosses)
        return false;
    if (high.value - low.value < 1e-20) {
        end1.x = end2.x = (low.x + middle.x + high.x) / 3;
        end1.y = end2.y = (low.y + middle.y + high.y) / 3;
        end1.value = end2.value = level;
        return true;
    }
    // The side from low to high is always crossed, and the other end lies on the side next to the
    // middle corner. Values 0, 4, 10 at level 6 cross the long side at 0.6 of its length and the
    // middle-high side a third of the way up.
    end1 = ContourCrossing(high, low, level);
    end2 = ContourCrossing(middle, level >= middle.value ? high : low, level);
    return true;
}

// Draws nothing when the level misses the triangle. The color argument has no effect when contrast
// is set.
void ViewTrigs::DrawContourSegment(int pass, int halves, const ValuePointType corners[3],
                                   double level, int width, TColor color, bool contrast) {
    ValuePointType end1, end2;
    if (!ContourInTriangle(corners, level, end1, end2))
        return;
    double u, v;
    std::int32_t x1, y1, x2, y2;
    Project(end1.x, end1.y, u, v);
    WorldToScreen(u, v, x1, y1);
    Project(end2.x, end2.y, u, v);
    WorldToScreen(u, v, x2, y2);
    if (contrast)
        DrawContrastSegment(pass, halves, x1, y1, x2, y2, width, 256);
    else
        DrawSegment(pass, halves, color, x1, y1, x2, y2, width);
}

}  // namespace viewer
