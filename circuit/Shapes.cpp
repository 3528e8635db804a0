/*
 * Holds the symbol pictures as lists of primitives and turns them into pixels. MakeShape copies a
 * picture from the table; PlaceShape or PlaceShapeAtPoint then resets the placed coordinates and
 * transforms them, and DrawShape paints the result. The pristine coordinates are never changed, so
 * one shape can be placed any number of times without rounding errors building up. Placed
 * coordinates keep y upward, and the flip happens only while drawing. DrawShape paints the last
 * placement, so a shape must be placed first.
 */
#include "circuit/Shapes.h"

#include <cmath>
#include <cstdlib>

namespace {

// These shorthands fill the kind and the pristine fields in the order of OLine. The placed fields
// stay zero until RestoreShape copies into them.
OLine S(double x1, double y1, double x2, double y2) { return {0, x1, y1, x2, y2, 0}; }
OLine K(double x1, double y1, double x2, double y2) { return {2, x1, y1, x2, y2, 0}; }
OLine C(double x, double y, double r) { return {1, x, y, 0, 0, r}; }
OLine D(double x, double y) { return {3, x, y, 0, 0, 0}; }

// LED light arrows over a diode whose bar stands at x.
void Arrows(std::vector<OLine> &v, double x) {
    // The arrows are written for a bar at 1.5, so x = 1.5 shifts them by 0 and x = -1.5 by -3.
    const double d = x - 1.5;
    for (const OLine &l : {S(0, 1.5, 1.5, 3), S(-0.5, 2, 1, 3.5), S(1.5, 3, 1, 2.7), S(1.5, 3, 1.2, 2.5),
                           S(1, 3.5, 0.5, 3.2), S(1, 3.5, 0.7, 3)})
        v.push_back(S(l.x1 + d, l.y1, l.x2 + d, l.y2));
}

// Two-terminal symbols lie along the x axis with their middle at the origin. Order matters:
// PlaceShape moves the start of the first entry and the end of the last one to the terminals, so a
// detail added in front of the opening lead or behind the closing one would be stretched across
// the picture.
std::vector<OLine> Table(ShapeId id) {
    switch (id) {
    case ShapeId::Wire:
        return {S(-5, 0, 5, 0)};
    case ShapeId::Resistance:
        return {S(-5, 0, -3, 0), S(-3, -1, -3, 1), S(-3, 1, 3, 1), S(-3, -1, 3, -1), S(3, -1, 3, 1), S(3, 0, 5, 0)};
    case ShapeId::Capacity:
        return {S(-5, 0, -1, 0), S(-1, -2, -1, 2), S(1, -2, 1, 2), S(1, 0, 5, 0)};
    case ShapeId::Diode:
        return {S(-5, 0, -1.5, 0),   S(-1.5, -2, -1.5, 2), S(-1.5, 2, 1.5, 0),
                S(-1.5, -2, 1.5, 0), S(1.5, -2, 1.5, 2),   S(1.5, 0, 5, 0)};
    case ShapeId::Led: {
        std::vector<OLine> v{S(-5, 0, -1.5, 0), S(-1.5, -2, -1.5, 2), S(-1.5, 2, 1.5, 0), S(-1.5, -2, 1.5, 0),
                             S(1.5, -2, 1.5, 2)};
        Arrows(v, 1.5);
        // The closing lead goes in after the arrows because the last entry is the one pinned to a
        // terminal.
        v.push_back(S(1.5, 0, 5, 0));
        return v;
    }
    case ShapeId::DiodeSeries:
        return {S(-5, 0, -4.5, 0),  S(-4.5, -2, -4.5, 2), S(-4.5, 2, -1.5, 0), S(-4.5, -2, -1.5, 0),
                S(-1.5, -2, -1.5, 2), D(-0.75, 0),        D(0, 0),             D(0.75, 0),
                S(1.5, -2, 1.5, 2), S(1.5, 2, 4.5, 0),    S(1.5, -2, 4.5, 0),  S(4.5, -2, 4.5, 2),
                S(4.5, 0, 5, 0)};
    case ShapeId::LedSeries: {
        std::vector<OLine> v{S(-5, 0, -4.5, 0), S(-4.5, -2, -4.5, 2), S(-4.5, 2, -1.5, 0), S(-4.5, -2, -1.5, 0),
                             S(-1.5, -2, -1.5, 2)};
        Arrows(v, -1.5);
        for (const OLine &l : {D(-0.75, 0), D(0, 0), D(0.75, 0), S(1.5, -2, 1.5, 2), S(1.5, 2, 4.5, 0),
                               S(1.5, -2, 4.5, 0), S(4.5, -2, 4.5, 2)})
            v.push_back(l);
        Arrows(v, 4.5);
        v.push_back(S(4.5, 0, 5, 0));
        return v;
    }
    case ShapeId::Inductance:
        return {S(-5, 0, -3, 0),     S(-3, 0, -2.5, 1),   S(-2.5, 1, -1.5, -1), S(-1.5, -1, -0.5, 1), S(-0.5, 1, 0.5, -1),
                S(0.5, -1, 1.5, 1),  S(1.5, 1, 2.5, -1),  S(2.5, -1, 3, 0),     S(3, 0, 5, 0)};
    case ShapeId::Source:
        return {S(3, 0, 2, 0), C(0, 0, 2), S(2, 0, -2, 0), S(2, 0, 1, 0.5), S(2, 0, 1, -0.5), S(-2, 0, -3, 0)};
    case ShapeId::SupplyAlternating:
        return {S(-3, 0, -1, 0),         S(-1, 1.6, -1, 0),          C(-1, 2, 0.4),
                S(0, 2.5, -0.17, 2.33),  S(-0.17, 2.33, -0.17, 2.17), S(-0.17, 2.17, 0, 2),
                S(0, 1.5, 0.17, 1.67),   S(0.17, 1.67, 0.17, 1.83),   S(0.17, 1.83, 0, 2),
                C(1, 2, 0.4),            S(1, 1.6, 1, 0),             S(1, 0, 3, 0)};
    case ShapeId::SupplyConstant:
        return {S(-3, 0, -1, 0),    S(-1, 1.6, -1, 0), C(-1, 2, 0.4),   S(1, 3.3, 1, 2.7), S(0.7, 3, 1.3, 3),
                S(-1, 3.3, -1, 2.7), C(1, 2, 0.4),     S(1, 1.6, 1, 0), S(1, 0, 3, 0)};
    case ShapeId::Lock:
        return {S(-5, 0, -1.5, 0), S(1, 2, -1.5, 0), S(1.5, 0, 5, 0)};
    // Ground and SourceGround have their origin at the node and hang below it, so they suit
    // PlaceShapeAtPoint, which does not turn them.
    case ShapeId::Ground:
        return {S(0, 0, 0, -3), S(-2, -3, 2, -3), S(-1, -3.5, 1, -3.5), S(-0.2, -4, 0.2, -4)};
    case ShapeId::SourceGround:
        return {C(0, -3, 2),
                S(0, 0, 0, -1),
                K(-0.9, -3, -0.75, -2.75),
                K(-0.75, -2.75, -0.5, -2.7),
                K(-0.5, -2.7, -0.25, -2.75),
                K(-0.25, -2.75, 0.25, -3.25),
                K(0.25, -3.25, 0.5, -3.3),
                K(0.5, -3.3, 0.75, -3.25),
                K(0.75, -3.25, 0.9, -3),
                S(0, -5, 0, -7),
                S(-2, -7, 2, -7),
                S(-1, -7.5, 1, -7.5),
                S(-0.2, -8, 0.2, -8)};
    case ShapeId::Count:
        break;
    }
    return {};
}

}  // namespace

int TruncPixel(double value) {
    constexpr double Limit = 1 << 28;
    if (!(value > -Limit))  // also NaN
        return -(1 << 28);
    if (value > Limit)
        return 1 << 28;
    return static_cast<int>(value);
}

OLineList MakeShape(ShapeId id) { return OLineList(Table(id)); }

// Must open every placement: the three transforms below work in place and would otherwise add to
// the previous one.
void OLineList::RestoreShape() {
    for (OLine &l : lines) {
        l.px1 = l.x1;
        l.py1 = l.y1;
        l.px2 = l.x2;
        l.py2 = l.y2;
        l.pr = l.r;
    }
}

// Turns about the origin, so it has to run before TranslateShape. A positive angle turns clockwise
// with y upward: a quarter turn takes (1, 0) to (0, -1).
void OLineList::RotateShape(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    for (OLine &l : lines) {
        // These segments are not turned about the origin either, so they keep their place in the
        // symbol as well as their direction.
        if (l.kind == 2)
            continue;
        // Both new coordinates are worked out before either is stored, because each needs the old
        // x and y.
        const double x1 = l.px1 * c + l.py1 * s, y1 = -l.px1 * s + l.py1 * c;
        const double x2 = l.px2 * c + l.py2 * s, y2 = -l.px2 * s + l.py2 * c;
        l.px1 = x1;
        l.py1 = y1;
        l.px2 = x2;
        l.py2 = y2;
    }
}

void OLineList::ScaleShape(double factor) {
    for (OLine &l : lines) {
        l.px1 *= factor;
        l.px2 *= factor;
        l.py1 *= factor;
        l.py2 *= factor;
        l.pr *= factor;
    }
}

void OLineList::TranslateShape(double dx, double dy) {
    for (OLine &l : lines) {
        l.px1 += dx;
        l.px2 += dx;
        l.py1 += dy;
        l.py2 += dy;
    }
}

bool OLineList::PlaceShape(double x1, double y1, double x2, double y2, double size, int orientation) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    // The negated test also refuses a NaN length. An empty list has to stop here because front()
    // and back() below need an element.
    if (!(length >= 1e-8) || lines.empty())
        return false;
    // Negated because RotateShape turns clockwise while atan2 measures counterclockwise.
    double angle = -std::atan2(dy, dx);
    if (orientation < 1)
        angle += M_PI;
    RestoreShape();
    RotateShape(angle);
    ScaleShape(size);
    // Only the leads stretch; the body keeps its size around the midpoint. For a Resistance from
    // (100, 100) to (300, 100) at size 10, the body spans x 170 to 230 and the leads run on to 100
    // and 300.
    TranslateShape((x1 + x2) / 2, (y1 + y2) / 2);
    OLine &first = lines.front();
    OLine &last = lines.back();
    // After the half turn the symbol's left end faces the second point, so the pinned ends swap as
    // well.
    const bool forward = orientation >= 1;
    first.px1 = forward ? x1 : x2;
    first.py1 = forward ? y1 : y2;
    last.px2 = forward ? x2 : x1;
    last.py2 = forward ? y2 : y1;
    return true;
}

void OLineList::PlaceShapeAtPoint(double x, double y, double size) {
    RestoreShape();
    ScaleShape(size);
    TranslateShape(x, y);
}

// A pen wider than one pixel is drawn as parallel one-pixel strokes (lines
// shifted across their main direction, circles nested), as fast as thin lines
// and as thick as the pen.
void OLineList::DrawShape(QPainter &painter, int h) const {
    const QPen pen = painter.pen();
    const int width = pen.width() > 1 ? pen.width() : 1;
    if (width > 1) {
        QPen thin = pen;
        thin.setWidth(1);
        painter.setPen(thin);
    }
    for (int k = 0; k < width; ++k) {
        // Spreads the strokes around the middle: width 2 gives shifts 0 and 1, width 3 gives -1, 0
        // and 1.
        const int shift = k - (width - 1) / 2;
        for (const OLine &l : lines) {
            switch (l.kind) {
            case 0:
            case 2: {
                const int x1 = TruncPixel(l.px1), y1 = h - TruncPixel(l.py1);
                const int x2 = TruncPixel(l.px2), y2 = h - TruncPixel(l.py2);
                // A mostly horizontal line is thickened vertically and any other horizontally, so
                // the strokes lie side by side instead of on top of each other.
                const bool flat = std::abs(x2 - x1) >= std::abs(y2 - y1);
                const int dx = flat ? 0 : shift, dy = flat ? shift : 0;
                painter.drawLine(x1 + dx, y1 + dy, x2 + dx, y2 + dy);
                break;
            }
            case 1: {
                // A positive shift moves all four sides inward and a negative one outward, which
                // nests the circles. A circle too small for the inner strokes skips them.
                const int left = TruncPixel(l.px1 - l.pr) + shift, top = h - TruncPixel(l.py1 + l.pr) + shift;
                const int right = TruncPixel(l.px1 + l.pr) - shift, bottom = h - TruncPixel(l.py1 - l.pr) - shift;
                if (right >= left && bottom >= top)
                    painter.drawEllipse(QRect(left, top, right - left, bottom - top));
                break;
            }
            case 3: {
                const int x = TruncPixel(l.px1), y = h - TruncPixel(l.py1);
                // A dot has a fixed size whatever the scale and pen width, so one pass is enough.
                if (k == 0)
                    painter.drawEllipse(QRect(x - 1, y - 1, 2, 2));
                break;
            }
            default:
                break;
            }
        }
    }
    // The next shape reads its thickness from this pen, so leaving the thin one in place would
    // make everything after it one pixel wide.
    painter.setPen(pen);
}
