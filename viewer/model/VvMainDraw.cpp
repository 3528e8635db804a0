// The base layer's drawing side: the slot of the main paint box, the pass
// guard and the primitive drawing operations.
#include "viewer/model/VvMain.h"

#include "platform/Clock.h"
#include "viewer/ui/Dib.h"

#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace viewer {

namespace {

constexpr TColor Black = 0;
// PassCancelled tests for more than this, so a tick exactly 100 ms after the last pump does not
// pump yet.
constexpr std::uint32_t PumpIntervalMs = 100;

}  // namespace

// A model-only view takes no slot in BindPaintBox, so it has none to give back. The canvas was
// handed out by the slot, so its pointer is dropped as well.
void ViewMain::Destroy() {
    if (!modelOnly)
        ReleaseDrawingSlot(drawSlot);
    canvas = nullptr;
}

// The first call takes a slot for the box; a later call keeps that slot and points it at the new
// box. When no slot is obtained the number is 0 and the drawing methods return without drawing.
void ViewMain::BindPaintBox(PaintBox &box) {
    if (modelOnly)
        return;
    paintBox = &box;
    if (!drawSlot)
        drawSlot = TakeDrawingSlot(box);
    else
        drawSlot->SetSlotPaintBox(box);
    slot = std::uint16_t(drawSlot ? drawSlot->Number() : 0);
    currentColor = 0;
    currentWidth = 0;
}

void ViewMain::RebindPaintBox(PaintBox &box) { BindPaintBox(box); }

// A stale pass returns before anything changes, so the clip box and axis of a newer pass survive.
void ViewMain::BeginPass(int pass) {
    if (!drawSlot || !drawSlot->IsCurrentSlotPass(pass))
        return;
    drawSlot->SetSlotOwnersValid(false);
    canvas = drawSlot->PrepareSlotCanvas();
    const QSize size = paintBox ? paintBox->PaintBoxSize() : QSize();
    clipBox[0] = 0;
    clipBox[1] = size.width();
    clipBox[2] = 0;
    clipBox[3] = size.height();
    // The offset is rounded half to even, 100.5 to 100 and 101.5 to 102, and kept for the pass:
    // both halves are laid out from this one whole pixel, which keeps them exact mirror images.
    axisPixel = std::int32_t(std::nearbyint(xOffset));
}

bool ViewMain::PassCancelled(int pass) {
    // The mask keeps the tick count non-negative in 32 signed bits. When it wraps from 0x7FFFFFFF
    // to 0 the tick is smaller than lastPump, and the second test pumps at once instead of waiting
    // for the count to catch up.
    const std::int32_t tick = std::int32_t(platform::TickCountMs() & 0x7FFFFFFFu);
    if (tick - lastPump > std::int32_t(PumpIntervalMs) || tick < lastPump) {
        // Stored before the pump runs, so a handler that itself calls PassCancelled does not pump
        // again straight away.
        lastPump = tick;
        if (messagePump)
            messagePump();
    }
    // Asked after the pump, because a handler may just have started a newer pass. A view without a
    // slot counts as cancelled, which ends a caller's loop early.
    return !drawSlot || !drawSlot->IsCurrentSlotPass(pass);
}

namespace {

// Calls draw(x1, x2) with absolute columns for each half that is asked for and shown.
template <class Draw>
void ForHalves(const ViewMain &view, int halves, std::int32_t x1, std::int32_t x2, Draw draw) {
    // With the axis at 200, offsets 10 and 30 become 210 and 230 on the right, and 190 and 170 on
    // the left, so the mirrored pair runs the other way.
    for (bool right : {true, false})
        if (view.HalfWanted(halves, right))
            draw(view.HalfColumn(right, x1), view.HalfColumn(right, x2));
}

}  // namespace

void ViewMain::DrawSegment(int pass, int halves, TColor color, std::int32_t x1, std::int32_t y1,
                           std::int32_t x2, std::int32_t y2, int width) {
    DrawGradientSegmentWide(pass, halves, color, color, x1, y1, x2, y2, width);
}

void ViewMain::DrawGradientSegment(int pass, int halves, TColor color1, TColor color2,
                                   std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                   std::int32_t y2) {
    DrawGradientSegmentWide(pass, halves, color1, color2, x1, y1, x2, y2, 0);
}

void ViewMain::DrawGradientSegmentWide(int pass, int halves, TColor color1, TColor color2,
                                       std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                       std::int32_t y2, int width) {
    if (!drawSlot)
        return;
    ForHalves(*this, halves, x1, x2, [&](std::int32_t a1, std::int32_t a2) {
        // ClipSegment changes its arguments in place. The rows are copied afresh for each half,
        // and the columns arrive by value, so cutting the right half's segment leaves the left
        // half's ends untouched.
        std::int32_t b1 = y1, b2 = y2;
        // Clipping may swap nothing, so the colours keep their ends.
        if (ClipSegment(a1, b1, a2, b2))
            drawSlot->DrawSlotGradientLine(pass, a1, b1, a2, b2, color1, color2, width);
    });
}

void ViewMain::DrawDashedSegment(int pass, int halves, std::int32_t x1, std::int32_t y1,
                                 std::int32_t x2, std::int32_t y2, int width, int dash) {
    if (!drawSlot)
        return;
    ForHalves(*this, halves, x1, x2, [&](std::int32_t a1, std::int32_t a2) {
        std::int32_t b1 = y1, b2 = y2;
        if (ClipSegment(a1, b1, a2, b2))
            drawSlot->DrawSlotDashedLine(pass, a1, b1, a2, b2, width, dash);
    });
}

void ViewMain::DrawBlendSegment(int pass, int halves, TColor color, std::int32_t x1,
                                std::int32_t y1, std::int32_t x2, std::int32_t y2, int width,
                                int opacity) {
    if (!drawSlot)
        return;
    ForHalves(*this, halves, x1, x2, [&](std::int32_t a1, std::int32_t a2) {
        std::int32_t b1 = y1, b2 = y2;
        if (ClipSegment(a1, b1, a2, b2))
            drawSlot->DrawSlotBlendLine(pass, a1, b1, a2, b2, color, width, opacity);
    });
}

void ViewMain::DrawContrastSegment(int pass, int halves, std::int32_t x1, std::int32_t y1,
                                   std::int32_t x2, std::int32_t y2, int width, int opacity) {
    if (!drawSlot)
        return;
    ForHalves(*this, halves, x1, x2, [&](std::int32_t a1, std::int32_t a2) {
        std::int32_t b1 = y1, b2 = y2;
        if (ClipSegment(a1, b1, a2, b2))
            drawSlot->DrawSlotContrastLine(pass, a1, b1, a2, b2, width, opacity);
    });
}

void ViewMain::CanvasSegment(int pass, int halves, std::int32_t x1, std::int32_t y1,
                             std::int32_t x2, std::int32_t y2) {
    // QPainter knows nothing of passes, unlike the slot calls, which are given the pass number.
    // The check here keeps a stale pass from painting over a newer one.
    if (!drawSlot || !canvas || !drawSlot->IsCurrentSlotPass(pass))
        return;
    ForHalves(*this, halves, x1, x2, [&](std::int32_t a1, std::int32_t a2) {
        std::int32_t b1 = y1, b2 = y2;
        if (ClipSegment(a1, b1, a2, b2))
            canvas->drawLine(a1, b1, a2, b2);
    });
}

void ViewMain::DrawRectangle(int pass, int halves, TColor color, std::int32_t x1,
                             std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    DrawSegment(pass, halves, color, x1, y1, x2, y1, 0);
    DrawSegment(pass, halves, color, x2, y1, x2, y2, 0);
    DrawSegment(pass, halves, color, x2, y2, x1, y2, 0);
    DrawSegment(pass, halves, color, x1, y2, x1, y1, 0);
}

void ViewMain::DrawAxis(int pass) {
    if (!drawSlot || !symmetric || axisPixel < clipBox[0] || axisPixel > clipBox[1])
        return;
    std::int32_t column, top, bottom;
    WorldToScreen(extents[0], extents[1], column, top);
    WorldToScreen(extents[2], extents[3], column, bottom);
    std::int32_t x1 = axisPixel, x2 = axisPixel;
    if (ClipSegment(x1, top, x2, bottom))
        drawSlot->DrawSlotDashedLine(pass, x1, top, x2, bottom, 0, 1);
}

void ViewMain::DrawArrow(int pass, int halves, TColor color, int opacity, bool contrast,
                         double angle, int length, std::int32_t x, std::int32_t y) {
    if (!drawSlot)
        return;
    constexpr double Barb = 2.9670572;  // 170 degrees off the shaft
    // Barbs are half the arrow's length, held within 4 and 15 pixels: length 20 gives 10, length
    // 60 gives 15 and length 6 gives 4.
    int head = std::min(length / 2, 15);
    if (head < 4)
        head = 4;
    for (bool right : {true, false}) {
        if (!HalfWanted(halves, right))
            continue;
        // Taking the angle from pi negates the cosine and keeps the sine, so the mirrored arrow
        // points the other way across and the same way down. Angle 0 and length 20 reach 20 pixels
        // right, or 20 pixels left in the mirrored half.
        const double a = right ? angle : 3.14159 - angle;
        const std::int32_t bx = HalfColumn(right, x), by = y;
        const std::int32_t tx = bx + std::int32_t(std::lround(std::cos(a) * length));
        const std::int32_t ty = by + std::int32_t(std::lround(std::sin(a) * length));
        if (!BoxInClip(std::min(bx, tx), std::min(by, ty), std::max(by, ty), std::max(bx, tx)))
            continue;
        auto line = [&](std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
            if (!ClipSegment(x1, y1, x2, y2))
                return;
            if (contrast)
                drawSlot->DrawSlotContrastLine(pass, x1, y1, x2, y2, 0, opacity);
            else
                drawSlot->DrawSlotBlendLine(pass, x1, y1, x2, y2, color, 0, opacity);
        };
        line(bx, by, tx, ty);
        for (double side : {Barb, -Barb})
            line(tx, ty, tx + std::int32_t(std::lround(std::cos(a + side) * head)),
                 ty + std::int32_t(std::lround(std::sin(a + side) * head)));
    }
}

void ViewMain::DrawCrossMark(int pass, std::int32_t column, std::int32_t row, int flags) {
    if (!drawSlot)
        return;
    // Flag 8 beats the other flags. Flag 2 swaps a white outline for black and the dark cores for
    // lighter ones; flag 1 dims a red core only together with flag 2.
    TColor outline = (flags & 2) ? Black : TColor(0xFFFFFF);
    TColor core = (flags & 2) ? ((flags & 1) ? ((flags & 4) ? 0x000080 : 0xC0C0C0)
                                             : ((flags & 4) ? 0x0000FF : 0xFFFFFF))
                              : ((flags & 4) ? 0x0000A0 : ((flags & 1) ? 0x808080 : 0));
    if (flags & 8) {
        outline = Black;
        core = 0x00FFFF;
    }
    auto plus = [&](int reach, int half, TColor color) {
        for (int along = -reach; along <= reach; ++along)
            for (int across = -half; across <= half; ++across) {
                drawSlot->SetSlotPixel(pass, column + along, row + across, color, 0);
                drawSlot->SetSlotPixel(pass, column + across, row + along, color, 0);
            }
    };
    // The outline arms are 17 by 5 pixels and the core arms 15 by 3, leaving a border one pixel
    // wide all round. The core must come second or the outline would cover it.
    plus(8, 2, outline);
    plus(7, 1, core);
}

void ViewMain::DrawPointCross(int pass, int halves, int flags, std::int32_t x, std::int32_t y) {
    for (bool right : {true, false}) {
        if (!HalfWanted(halves, right))
            continue;
        const std::int32_t column = HalfColumn(right, x);
        // The margin of 10 exceeds the reach of 8 of the mark's arms, so the box tested holds the
        // whole cross. DrawCrossMark itself makes no clip test.
        if (BoxInClip(column - 10, y - 10, y + 10, column + 10))
            DrawCrossMark(pass, column, y, flags);
    }
}

namespace {

// Writes the rows of a mark: row(j) gives the columns [from, to] of row j, or
// from > to for none; the first and last rows and each row's ends are black.
template <class Row>
void FillMark(DrawingSlot &slot, int pass, std::int32_t column, std::int32_t y, int firstRow,
              int lastRow, TColor color, Row row) {
    for (int j = firstRow; j <= lastRow; ++j) {
        int from, to;
        row(j, from, to);
        for (int i = from; i <= to; ++i) {
            const bool edge = j == firstRow || j == lastRow || i == from || i == to;
            slot.SetSlotPixel(pass, column + i, y + j, edge ? Black : color, 0);
        }
    }
}

}  // namespace

void ViewMain::FillOctagonMark(int pass, int halves, TColor color, int radius, std::int32_t x,
                               std::int32_t y) {
    if (!drawSlot)
        return;
    // Integer division sets where the corners are cut: radius 12 gives corner 17, so rows up to 5
    // from the centre reach 12 columns to each side and row 12 only 5. The sign of the radius is
    // ignored.
    const int r = std::abs(radius), corner = r + (5 * r) / 12;
    ForHalves(*this, halves, x, x, [&](std::int32_t column, std::int32_t) {
        FillMark(*drawSlot, pass, column, y, -r, r, color, [&](int j, int &from, int &to) {
            to = std::min(r, corner - std::abs(j));
            from = -to;
        });
    });
}

void ViewMain::FillSquareMark(int pass, int halves, TColor color, int halfSize, std::int32_t x,
                              std::int32_t y) {
    if (!drawSlot)
        return;
    const int r = std::abs(halfSize);
    ForHalves(*this, halves, x, x, [&](std::int32_t column, std::int32_t) {
        FillMark(*drawSlot, pass, column, y, -r, r, color, [&](int, int &from, int &to) {
            from = -r;
            to = r;
        });
    });
}

void ViewMain::FillTriangleMark(int pass, int halves, TColor color, int size, std::int32_t x,
                                std::int32_t y) {
    if (!drawSlot)
        return;
    const int c = std::abs(size);
    ForHalves(*this, halves, x, x, [&](std::int32_t column, std::int32_t) {
        // Row i = j + c spans -(i div 2)..(i div 2): a triangle pointing up.
        FillMark(*drawSlot, pass, column, y, -c, c, color, [&](int j, int &from, int &to) {
            // Size 4 runs over rows 0 to 8 with half widths 0, 0, 1, 1, 2, 2, 3, 3, 4, so the base
            // is 9 pixels wide, as much as the mark is high.
            to = (j + c) / 2;
            from = -to;
        });
    });
}

}  // namespace viewer
