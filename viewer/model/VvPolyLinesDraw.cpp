// Drawing the objects of a drawing-object group: polylines and splines with
// their titles, texts and rulers.
#include "viewer/model/VvPolyLines.h"

#include "foundation/ClrUtils.h"
#include "viewer/model/TxtUtils.h"
#include "viewer/model/Utils.h"
#include "viewer/ui/Dib.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <cstdio>
#include <regex>

namespace viewer {

namespace {

constexpr TColor Black = 0;
// A long spline can be abandoned part way, without paying for the cancel test at each point.
constexpr int PointsPerCheck = 100;
constexpr int RightOnly = 2;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    // The comparisons are inclusive, so boxes that merely touch count as overlapping: one ending
    // at column 40 and one starting at 40 do.
    bool Overlaps(const Box &o) const {
        return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
    }
};

// "%" and a ruler's format ("8.3F"); a format that is not a width, decimals and
// one of F, E, G is shown as "%g" rather than handed to printf.
std::string FormatRulerValue(const std::string &format, double value) {
    // The match has to cover the whole format, so no second conversion can slip in: "8.3F" becomes
    // "%8.3F", while "8.3d" and an empty format fall back to "%g".
    static const std::regex valid("[0-9]{0,2}(\\.[0-9]{1,2})?[FEGfeg]");
    const std::string spec = std::regex_match(format, valid) ? "%" + format : "%g";
    char text[128];
    // A value near 1e300 printed with F needs some 300 digits; snprintf cuts it to the buffer.
    std::snprintf(text, sizeof text, spec.c_str(), value);
    return TidyFloatText(text);
}

}  // namespace

char ViewPolyLines::CurrentMirror() const {
    // Groups count from 1; with none selected, or a number past the table, no mirrored copy is
    // drawn.
    return currentGroup >= 1 && currentGroup <= groups.size() ? groups[currentGroup - 1u].mirror
                                                              : 'N';
}

void ViewPolyLines::Draw(int pass) {
    if (statusSink)
        statusSink("");
    // One sweep per kind puts polylines over texts and rulers over both, whatever their order in
    // the table. Within a kind the table order decides.
    for (int kind : {PolyObjectType::Text, PolyObjectType::Polyline, PolyObjectType::Ruler})
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (objects[i].kind != kind)
                continue;
            if (PassCancelled(pass))
                return;
            if (kind == PolyObjectType::Text)
                DrawPolyText(i);
            else if (kind == PolyObjectType::Polyline)
                DrawPolyline(pass, i);
            else
                DrawRuler(pass, i);
        }
}

// Pulls model points from the curve one by one, projects them to the screen and draws a piece once
// it is long enough to see. The model length covered so far is summed on the way to find the
// title's place.
void ViewPolyLines::DrawPolyline(int pass, std::size_t index) {
    const PolyObjectType &line = objects[index];
    const char mirror = CurrentMirror();
    // DrawSegment gets colour and width with each call. CanvasSegment gets neither, so for dotted
    // and dashed lines the pen must be set beforehand. A spline counts as solid whatever its
    // style.
    const bool solid = line.spline || line.style == 0;
    if (!solid && canvas) {
        QPen pen(ToQColor(line.color));
        // Width 0 is Qt's cosmetic pen, one pixel wide under any transformation.
        pen.setWidth(line.width < 2 ? 0 : line.width);
        pen.setStyle(line.style == 1 ? Qt::DotLine : Qt::DashLine);
        canvas->setPen(pen);
    }
    auto segment = [&](std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
        auto one = [&](std::int32_t a1, std::int32_t b1, std::int32_t a2, std::int32_t b2) {
            if (solid)
                DrawSegment(pass, RightOnly, line.color, a1, b1, a2, b2, line.width);
            else
                CanvasSegment(pass, RightOnly, a1, b1, a2, b2);
        };
        one(x1, y1, x2, y2);
        // Left and right mirror about the symmetry axis; up and down about the
        // horizontal axis (model y = 0), so the copy lies in the picture.
        const std::int32_t axisRow = std::int32_t(std::nearbyint(2 * double(yOffset)));
        // Columns count from the symmetry axis, so a change of sign mirrors them. Rows need twice
        // the axis row: with yOffset 200, row 150 maps to 400 - 150 = 250, equally far on the
        // other side.
        if (mirror == 'L' || mirror == 'R')
            one(-x1, y1, -x2, y2);
        else if (mirror == 'U' || mirror == 'D')
            one(x1, axisRow - y1, x2, axisRow - y2);
    };

    // Sets up the curve that NextCurvePoint then steps through, so it has to precede the loop.
    BeginCurve(line.spline, StepAdaptive, line.points);
    double x, y, lastX = 0, lastY = 0, sum = 0;
    std::int32_t joinedX = 0, joinedY = 0, column = 0, row = 0;
    bool titlePlaced = false;
    std::int32_t titleX = 0, titleY = 0;
    int n = 0;
    while (NextCurvePoint(x, y)) {
        if (++n % PointsPerCheck == 0 && PassCancelled(pass))
            return;
        double u, v;
        Project(x, y, u, v);
        WorldToScreen(u, v, column, row);
        if (n == 1) {
            joinedX = column;
            joinedY = row;
        } else {
            sum += std::hypot(x - lastX, y - lastY);
            // The joined point stays put while steps are under two pixels, so small steps add up:
            // columns 10, 11, 12 in one row give a single piece from 10 to 12.
            if (std::abs(column - joinedX) >= 2 || std::abs(row - joinedY) >= 2) {
                segment(joinedX, joinedY, column, row);
                joinedX = column;
                joinedY = row;
            }
            // t is a share of the measured length: with length 50 and t 0.5 the title goes where
            // the sum first reaches 25. The test for a tiny length comes first to avoid dividing
            // by zero.
            if (!titlePlaced && (line.length < 1e-10 || sum / line.length >= line.t)) {
                titlePlaced = true;
                titleX = joinedX;
                titleY = joinedY;
            }
        }
        lastX = x;
        lastY = y;
    }
    // The last short piece still reaches the curve's end.
    if (n > 1 && (column != joinedX || row != joinedY))
        segment(joinedX, joinedY, column, row);
    if (titlePlaced && !line.title.empty() && canvas && drawSlot->IsCurrentSlotPass(pass)) {
        // Its lower right corner at the anchor.
        int height = 0, width = 0;
        // The first call only measures; the second draws, moved up and left by the measured size.
        DrawMarkupText(false, *canvas, line.title, height, width, 0, 0, ZoomFactor());
        int bottom = 0, right = 0;
        DrawMarkupText(true, *canvas, line.title, bottom, right, titleY - height,
                       axisPixel + titleX - width, ZoomFactor());
    }
}

void ViewPolyLines::DrawPolyText(std::size_t index) {
    const PolyObjectType &text = objects[index];
    if (!canvas || text.points.empty())
        return;
    std::int32_t column, row;
    double u, v;
    Project(text.points[0].x, text.points[0].y, u, v);
    WorldToScreen(u, v, column, row);
    int bottom = 0, right = 0;
    DrawMarkupText(false, *canvas, text.text, bottom, right, 0, 0, ZoomFactor());
    // The measuring call started at column 0, so its right edge is the width.
    const int width = right;
    int left = axisPixel + column;
    // A text 60 pixels wide starts 30 left of its point when centred, 60 left when
    // right-justified, and at the point otherwise. The point's row is the top of the text.
    if (text.style == 2)
        left -= width / 2;
    else if (text.style == 1)
        left -= width;
    bottom = right = 0;
    DrawMarkupText(true, *canvas, text.text, bottom, right, row, left, ZoomFactor());
}

void ViewPolyLines::DrawRuler(int pass, std::size_t index) {
    const PolyObjectType &ruler = objects[index];
    if (ruler.points.size() < 2 || !drawSlot || !drawSlot->IsCurrentSlotPass(pass))
        return;
    std::int32_t x1, y1, x2, y2;
    double u, v;
    Project(ruler.points[0].x, ruler.points[0].y, u, v);
    WorldToScreen(u, v, x1, y1);
    Project(ruler.points[1].x, ruler.points[1].y, u, v);
    WorldToScreen(u, v, x2, y2);
    DrawSegment(pass, RightOnly, Black, x1, y1, x2, y2, 0);

    QFont font("Ms Sans Seriff");
    font.setPointSize(8);
    const QFontMetrics metrics(font, canvas ? canvas->device() : nullptr);
    const int intervals = std::max(ruler.intervals, 0);
    // Four intervals give five ticks, at 0, 0.25, 0.5, 0.75 and 1 of the way. Zero or a negative
    // count leaves one tick, at the first end with the minimum.
    const int ticks = intervals + 1;
    // Each tick's pixel, label text and label box.
    struct Tick {
        std::int32_t x, y;
        std::string text;
        Box box;
    };
    std::vector<Tick> all;
    for (int i = 1; i <= ticks; ++i) {
        const double f = intervals == 0 ? 0 : double(i - 1) / intervals;
        Tick tick;
        // Ticks are kept in canvas columns because the labels are drawn there directly; axisPixel
        // is taken off again for DrawSegment.
        tick.x = axisPixel + std::int32_t(std::nearbyint(x1 + f * (x2 - x1)));
        tick.y = std::int32_t(std::nearbyint(y1 + f * (y2 - y1)));
        tick.text = FormatRulerValue(ruler.text, ruler.minimum + f * (ruler.maximum - ruler.minimum));
        const QString label = QString::fromStdString(tick.text);
        const int w = metrics.horizontalAdvance(label), h = metrics.height();
        int left = 0, top = 0;
        switch (ruler.style) {
        case 3:  // bottom
            left = tick.x - w / 2, top = tick.y + 10;
            break;
        case 2:  // top
            left = tick.x - w / 2, top = tick.y - 10 - h;
            break;
        case 0:  // left
            left = tick.x - 10 - w, top = tick.y - h / 2;
            break;
        default:  // right
            left = tick.x + 10, top = tick.y - h / 2;
            break;
        }
        // Two pixels of air on each side keep neighbouring labels apart; drawing the text adds
        // them back.
        tick.box = {left - 2, top - 2, left + w + 2, top + h + 2};
        all.push_back(tick);
    }
    // The two end labels first, then the inner ones that keep clear of them
    // and of the inner label drawn before.
    std::vector<bool> shown(all.size(), false);
    auto inClip = [&](const Box &b) { return BoxInClip(b.left, b.top, b.bottom, b.right); };
    shown.front() = inClip(all.front().box);
    shown.back() = inClip(all.back().box);
    int previous = -1;
    for (std::size_t i = 1; i + 1 < all.size(); ++i) {
        const Box &b = all[i].box;
        // Comparing with the last shown label is enough among the inner ones, since the ticks
        // advance in one direction along the ruler.
        if (!inClip(b) || b.Overlaps(all.front().box) || b.Overlaps(all.back().box) ||
            (previous >= 0 && b.Overlaps(all[std::size_t(previous)].box)))
            continue;
        shown[i] = true;
        previous = int(i);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        // A tick whose label was dropped is drawn at half length.
        const int length = shown[i] ? 10 : 5;
        const Tick &t = all[i];
        const std::int32_t x = t.x - axisPixel;
        const std::int32_t dx = ruler.style == 0 ? -length : ruler.style == 1 ? length : 0;
        const std::int32_t dy = ruler.style == 2 ? -length : ruler.style == 3 ? length : 0;
        DrawSegment(pass, RightOnly, Black, x, t.y, x + dx, t.y + dy, 0);
        if (shown[i] && canvas) {
            canvas->setFont(font);
            canvas->setPen(Qt::black);
            // drawText takes the baseline, so the ascent is added to the label's top.
            canvas->drawText(t.box.left + 2, t.box.top + 2 + metrics.ascent(),
                             QString::fromStdString(t.text));
        }
    }
}

}  // namespace viewer
