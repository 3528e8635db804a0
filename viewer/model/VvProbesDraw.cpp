// Marks of the probes of the active kind and the computed traces, drawn over
// the picture in each shown half; every probe, tick and trace asks whether a
// newer pass has started.

#include "viewer/model/VvProbes.h"

#include "viewer/model/TrigUtils.h"

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

constexpr TColor Black = 0x000000;
constexpr TColor White = 0xFFFFFF;

// The result is a bit mask of picture halves, 1 for the left and 2 for the right; DrawTrace passes
// 3 to draw in both.
int HalvesOf(std::uint8_t side) { return side == SideLeft ? 1 : 2; }

}  // namespace

// Without a drawSlot nothing is drawn. The lambdas below take model coordinates and convert to
// pixels themselves, so the cases of the switch pass probe coordinates unchanged.
void ViewProbes::DrawProbes(int pass) {
    if (!drawSlot)
        return;
    auto pixel = [&](double x, double y, std::int32_t &column, std::int32_t &row) {
        double u, v;
        Project(x, y, u, v);
        WorldToScreen(u, v, column, row);
    };
    auto cross = [&](int halves, int flags, double x, double y) {
        std::int32_t column, row;
        pixel(x, y, column, row);
        DrawPointCross(pass, halves, flags, column, row);
    };
    // Square ticks along a segment; the ends carry crosses, so ticks too near
    // the second end or to the previous tick are left out.
    auto ticks = [&](int halves, double x1, double y1, double x2, double y2, int count,
                     auto position) {
        // The last tick position starts at the first end, so a tick at t = 0 has distance 0 and is
        // dropped, just as one at t = 1 is dropped by the test against the second end.
        std::int32_t lastX, lastY, endX, endY;
        pixel(x1, y1, lastX, lastY);
        pixel(x2, y2, endX, endY);
        for (int k = 1; k <= count; ++k) {
            if (PassCancelled(pass))
                return;
            const double t = position(k);
            std::int32_t tx, ty;
            pixel(x1 + t * (x2 - x1), y1 + t * (y2 - y1), tx, ty);
            const std::int32_t a = MarkerSize(t);
            // Distances are compared squared, which needs no square root. With a = 3 the gap is
            // 49, so a tick exactly 7 pixels from the previous one is skipped, while one exactly 7
            // pixels from the second end is still drawn.
            const double gap = (2.0 * a + 1) * (2.0 * a + 1);
            const double fromLast = double(tx - lastX) * (tx - lastX) + double(ty - lastY) * (ty - lastY);
            const double fromEnd = double(tx - endX) * (tx - endX) + double(ty - endY) * (ty - endY);
            if (fromLast <= gap || fromEnd < gap)
                continue;
            DrawRectangle(pass, halves, Black, tx - a, ty - a, tx + a, ty + a);
            if (!quickDraw)
                DrawRectangle(pass, halves, White, tx - a - 1, ty - a - 1, tx + a + 1, ty + a + 1);
            // The position moves on only when a tick is drawn. Crowded ticks are therefore
            // measured from the last visible one, and on a short segment every few positions still
            // yield a tick.
            lastX = tx, lastY = ty;
        }
    };
    auto dashed = [&](int halves, double x1, double y1, double x2, double y2) {
        std::int32_t c1, r1, c2, r2;
        pixel(x1, y1, c1, r1);
        pixel(x2, y2, c2, r2);
        DrawDashedSegment(pass, halves, c1, r1, c2, r2, 1, 5);
    };

    switch (ActiveProbeKind) {
    case ProbePoint:
    case ProbeFrame: {
        const bool points = ActiveProbeKind == ProbePoint;
        const std::size_t count = points ? pointProbes.size() : frameProbes.size();
        // Selections are 1-based and 0 means none, hence the comparison with i + 1 in the loop.
        const int selected = points ? selectedPointProbe : selectedFrameProbe;
        for (std::size_t i = 0; i < count && !PassCancelled(pass); ++i) {
            const std::uint8_t side = points ? pointProbes[i].side : frameProbes[i].side;
            const float x = points ? pointProbes[i].x : frameProbes[i].x;
            const float y = points ? pointProbes[i].y : frameProbes[i].y;
            cross(HalvesOf(side), int(i + 1) == selected ? 2 : 0, x, y);
        }
        break;
    }
    case ProbeTrace:
        for (int n = 1; n <= int(traceProbes.size()); ++n) {
            if (PassCancelled(pass))
                return;
            if (!IsTraceProbeVisible(n))
                continue;
            const TraceProbeType &p = traceProbes[std::size_t(n - 1)];
            bool hasPoints, shown;
            int frame;
            GetTraceProbeState(n, hasPoints, frame, shown);
            // A trace probe stores no side, so its cross is drawn in each wanted half, but it is
            // marked selected only in the half given by selectedTraceHalf.
            for (std::uint8_t side : {SideLeft, SideRight}) {
                if (!HalfWanted(HalvesOf(side), side == SideRight))
                    continue;
                int flags = (n == selectedTraceProbe && side == selectedTraceHalf) ? 2 : 0;
                // The states combine as bits: a selected probe whose trace is hidden and has no
                // points gets 2 + 1 + 4 = 7. A newly placed probe replaces the whole set with 8
                // instead of adding to it.
                flags |= (shown ? 0 : 1) | (hasPoints ? 0 : 4);
                if (n == newTraceProbe)
                    flags = 8;
                cross(HalvesOf(side), flags, p.x, p.y);
            }
        }
        break;
    case ProbeLine:
        for (int n = 1; n <= int(lineProbes.size()); ++n) {
            if (PassCancelled(pass))
                return;
            const LineProbeType &p = lineProbes[std::size_t(n - 1)];
            const int halves = HalvesOf(p.side);
            const int flags = n == selectedLineProbe ? 2 : 0;
            dashed(halves, p.x1, p.y1, p.x2, p.y2);
            cross(halves, flags, p.x1, p.y1);
            cross(halves, flags, p.x2, p.y2);
            if (n != selectedLineProbe)
                continue;
            // Taking at least 2 points keeps m from going negative. With 2 points m is 0 and the
            // tick loop does not run; with 3 points m is 1, and the position function returns 0.5
            // because m - 1 would be a zero divisor.
            const int m = std::max<int>(p.points, 2) - 2;
            ticks(halves, p.x1, p.y1, p.x2, p.y2, m,
                  [m](int k) { return m == 1 ? 0.5 : double(k - 1) / (m - 1); });
        }
        // While the second end is still to be placed the line is not in the table yet, so its
        // first end is drawn from the lineStart fields, with the selected look.
        if (LinePlacing == 1)
            cross(HalvesOf(lineStartSide), 2, lineStartX, lineStartY);
        break;
    case ProbeDiagram:
        for (int n = 1; n <= int(diagramProbes.size()); ++n) {
            if (PassCancelled(pass))
                return;
            const DiagramProbeType &p = diagramProbes[std::size_t(n - 1)];
            // Rays have no side and go to the right half only. The selected one gets 20 positions
            // from t = 0 to t = 1, of which at most 18 show because both end positions are dropped
            // in ticks.
            dashed(2, p.x1, p.y1, p.x2, p.y2);
            if (n == selectedDiagramProbe)
                ticks(2, p.x1, p.y1, p.x2, p.y2, 20, [](int k) { return (k - 1) / 19.0; });
        }
        break;
    default:
        break;
    }
}

void ViewProbes::DrawTraces(int pass) {
    if (!drawSlot || quickDraw || (!RightHalfShown() && !LeftHalfShown()))
        return;
    for (int n = 1; n <= int(traceProbes.size()); ++n) {
        if (PassCancelled(pass))
            return;
        if (IsTraceProbeVisible(n) && traceProbes[std::size_t(n - 1)].shown)
            DrawTrace(pass, n);
    }
}

void ViewProbes::DrawTrace(int pass, int n) {
    // Index 0 means that no computed values are held for this probe. The test on scale also
    // protects the divisions by it below.
    const int index = TraceValuesIndex(n);
    if (!drawSlot || index == 0 || scale <= 0 || PassCancelled(pass))
        return;
    const TraceValuesType &trace = traceValues[std::size_t(index - 1)];
    // The magnitudes must be up to date before the smallest and largest are read, since they set
    // the colour and opacity range of the trace.
    if (vectorLengthsStale || magnitudes.size() != std::size_t(NCells()))
        ComputeLengths();
    const double vmin = smallestMagnitude, vmax = largestMagnitude;
    // When the speeds hardly differ, the division is avoided and every point takes the middle
    // value 0.5.
    const bool flat = std::abs(vmax - vmin) <= 1e-10;
    const double inv = flat ? 0 : 1 / (vmax - vmin);
    const double pixelSize = 1.0 / scale;
    // Converts the arrow step from pixels to model units: a step of 100 at scale 50 gives an arrow
    // every 2 units.
    const double spacing = TraceArrowStep / double(scale);
    const double barb = TraceArrowAngle * 3.14159 / 180;
    const int halves = 3;
    struct Segment {
        std::int32_t x1, y1, x2, y2;
    };
    // One trace point queues at most 7 segments: two barbs, four sides of the square and one piece
    // of line. The queue is emptied after every point, so 10 entries suffice; recheck this when
    // adding marks.
    Segment queue[10];
    int queued = 0;
    auto pixel = [&](const TracePointType &p, std::int32_t &column, std::int32_t &row) {
        double u, v;
        Project(p.x, p.y, u, v);
        WorldToScreen(u, v, column, row);
    };
    auto on = [&](const TracePointType &p) {
        // The range test comes first so that IsCellBlockOn is asked only about existing cells.
        return p.cell >= 1 && p.cell <= NCells() && IsCellBlockOn(p.cell);
    };

    for (int backward = 0; backward <= 1; ++backward) {
        const std::vector<TracePointType> &list = backward ? trace.backward : trace.forward;
        if (list.empty())
            continue;
        // These point into the list, which must not change during the loop. drawnTo is where the
        // drawn line ends, and mid trails behind to mark a place between two arrows.
        const TracePointType *previous = &list[0], *arrowFrom = &list[0], *drawnTo = &list[0];
        const TracePointType *mid = &list[0];
        double length = 0;
        for (std::size_t k = 1; k < list.size(); ++k) {
            if (PassCancelled(pass))
                return;
            const TracePointType &q = list[k];
            if (on(q) && on(*previous)) {
                const double dx = q.x - arrowFrom->x, dy = q.y - arrowFrom->y;
                // Length adds the two axis distances rather than the straight one: a step of (3,
                // 4) counts as 7, so arrows come closer together on diagonal stretches.
                length += std::abs(dx) + std::abs(dy);
                arrowFrom = &q;
                if (length < spacing / 2)
                    mid = &q;
                std::int32_t qx, qy;
                pixel(q, qx, qy);
                if (length > spacing) {
                    length = 0;
                    // The angle points back towards the preceding point, so the barbs trail behind
                    // the tip at q. The backward list runs against the field, so its angle is
                    // turned by half a circle to keep the arrows pointing along the field.
                    double a = SafeArcTan2(-dy, -dx);
                    if (backward) {
                        a += 3.14159265358979;
                        if (a > 2 * 3.14159265358979)
                            a -= 2 * 3.14159265358979;
                    }
                    for (double b : {a - barb, a + barb}) {
                        double u, v;
                        Project(TraceArrowLength * std::cos(b), TraceArrowLength * std::sin(b), u,
                                v);
                        queue[queued++] = {qx, qy, qx + std::int32_t(std::lround(u)),
                                           qy + std::int32_t(std::lround(v))};
                    }
                    if (n == pointedTraceProbe) {
                        // The trace under the pointer gets a square around mid with each arrow; an
                        // arrow length of 10 gives a half side of 5 pixels.
                        const std::int32_t s = std::max(3, TraceArrowLength / 2);
                        std::int32_t mx, my;
                        pixel(*mid, mx, my);
                        queue[queued++] = {mx - s, my - s, mx + s, my - s};
                        queue[queued++] = {mx + s, my - s, mx + s, my + s};
                        queue[queued++] = {mx + s, my + s, mx - s, my + s};
                        queue[queued++] = {mx - s, my + s, mx - s, my - s};
                    }
                }
                // Steps within one pixel on both axes are not drawn yet. As drawnTo stays put,
                // they add up into a later segment, and the last point forces out whatever is
                // left.
                if (std::abs(q.x - drawnTo->x) > pixelSize || std::abs(q.y - drawnTo->y) > pixelSize ||
                    k + 1 == list.size()) {
                    std::int32_t px, py;
                    pixel(*drawnTo, px, py);
                    queue[queued++] = {px, py, qx, qy};
                    drawnTo = &q;
                }
            } else {
                // Restarting the line here keeps it from bridging a stretch whose cells are
                // switched off.
                drawnTo = &q;
            }
            previous = &q;
            // Maps speed to 0..1 over the magnitude range. With magnitudes from 2 to 10, a speed
            // of 4 gives 0.25, and a TraceContrast of 128 then gives opacity 128 * 0.25 + 128 =
            // 160. The clamp covers speeds outside the range.
            const double u = flat ? 0.5 : (q.speed - vmin) * inv;
            int opacity = 256;
            if (TraceContrast < 256)
                opacity = std::clamp(
                    int(std::lround((256 - TraceContrast) * u + TraceContrast)), 0, 256);
            // Everything queued at this point, arrow and square included, takes the colour and
            // opacity of its speed, which is why drawing waits until u is known.
            for (int i = 0; i < queued; ++i) {
                const Segment &s = queue[i];
                if (TraceColorMode == 1)
                    DrawContrastSegment(pass, halves, s.x1, s.y1, s.x2, s.y2, TraceWidth, opacity);
                else
                    DrawBlendSegment(pass, halves,
                                     TraceColorMode == 2 ? BaseSpectrumColor(u) : TraceColor,
                                     s.x1, s.y1, s.x2, s.y2, TraceWidth, opacity);
            }
            queued = 0;
        }
    }
}

}  // namespace viewer
