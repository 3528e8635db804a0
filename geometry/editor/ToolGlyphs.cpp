/*
 * Draws the tool button pictures and part of the editor's cursors from plain painter strokes.
 * ToolGlyph prepares a transparent pixmap, antialiasing and a font, then DrawGlyph picks the
 * strokes by words found in the button's name. EditorCursor maps a number either to one of Qt's
 * own cursor shapes or to DrawnCursor. Nothing is cached, so each glyph or drawn cursor is painted
 * anew on every call.
 */
#include "geometry/editor/ToolGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The strokes in DrawGlyph use fixed coordinates for a 20 pixel square, so changing this value
// alone crops or pads the pictures instead of scaling them.
constexpr int GlyphSize = 20;

// The save and restore keep the black brush from filling shapes the caller draws afterwards; the
// outline uses the caller's pen.
void Dot(QPainter &p, int x, int y) {
    p.save();
    p.setBrush(Qt::black);
    p.drawEllipse(QPoint(x, y), 2, 2);
    p.restore();
}

// d is the unit vector along the shaft and n is d turned by 90 degrees. From (3, 10) to (17, 10) d
// is (1, 0) and n is (0, 1), so the head's strokes end at (13, 13) and (13, 7). The lower limit of
// 1.0 prevents a division by zero when both points coincide.
void Arrow(QPainter &p, QPoint from, QPoint to) {
    p.drawLine(from, to);
    const QPointF d = QPointF(to - from) / std::max(1.0, std::hypot(double(to.x() - from.x()), double(to.y() - from.y())));
    const QPointF n(-d.y(), d.x());
    p.drawLine(QPointF(to), QPointF(to) - 4 * d + 3 * n);
    p.drawLine(QPointF(to), QPointF(to) - 4 * d - 3 * n);
}

// One glyph per kind of command; names share words, so the tests go from the
// most particular to the most general.
void DrawGlyph(QPainter &p, const QString &name) {
    // The match is case-sensitive and accepts the word anywhere in the name. A new test must stand
    // before any shorter word it contains: "SplainPolyline" has to precede both "Splain" and
    // "Polyline", or their pictures would be drawn instead.
    const auto has = [&](const char *word) { return name.contains(QLatin1String(word)); };
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::NoBrush);
    if (has("SelectRect")) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(3, 3, 14, 14);
    } else if (has("Unselect")) {
        p.drawLine(4, 4, 16, 16);
        p.drawLine(16, 4, 4, 16);
    } else if (has("Select")) {
        Arrow(p, {15, 15}, {4, 4});
    } else if (has("PointToGrid")) {
        p.setPen(QPen(Qt::gray, 1));
        for (int v = 4; v <= 16; v += 6) p.drawLine(2, v, 18, v), p.drawLine(v, 2, v, 18);
        Dot(p, 10, 10);
    } else if (has("PointsList")) {
        for (int y = 5; y <= 15; y += 5) p.drawLine(3, y, 17, y);
    } else if (has("ToolPoint")) {
        Dot(p, 10, 10);
    } else if (has("LineFixed")) {
        p.drawLine(3, 16, 17, 16);
        p.drawLine(3, 3, 3, 16);
    } else if (has("LineFree") || has("LineByPoints")) {
        p.drawLine(3, 16, 17, 4);
        Dot(p, 3, 16);
        Dot(p, 17, 4);
    } else if (has("Rect")) {
        p.drawRect(3, 5, 14, 10);
    } else if (has("ArcByCenter")) {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
        // 0 to 180 * 16 is the upper half.
        p.drawArc(3, 3, 14, 14, 0, 180 * 16);
        Dot(p, 10, 10);
    } else if (has("ToolArc")) {
        p.drawArc(3, 5, 14, 14, 0, 180 * 16);
    } else if (has("Circle")) {
        p.drawEllipse(3, 3, 14, 14);
    } else if (has("TwoArcs")) {
        p.drawArc(2, 2, 16, 16, 0, 180 * 16);
        p.drawArc(6, 6, 8, 8, 0, 180 * 16);
    } else if (has("MoveByArc")) {
        p.drawArc(3, 5, 14, 14, 0, 180 * 16);
        Dot(p, 17, 12);
    } else if (has("DeltaRadius")) {
        p.drawArc(3, 5, 14, 14, 0, 180 * 16);
        // The arrow starts at the arc's centre (10, 12) and is about 8.5 long, so its tip passes
        // the radius of 7.
        Arrow(p, {10, 12}, {16, 6});
    } else if (has("PerpLineBreak") || has("PerpBreakOnly")) {
        p.drawLine(2, 15, 18, 15);
        p.drawLine(10, 4, 10, 15);
    } else if (has("Break")) {
        p.drawLine(2, 10, 8, 10);
        p.drawLine(12, 10, 18, 10);
        Dot(p, 10, 10);
    } else if (has("InsSplain")) {
        QPainterPath path({3, 15});
        path.cubicTo(7, 2, 13, 18, 17, 5);
        p.drawPath(path);
        // The dot lies on the curve: at its halfway parameter x is (3 + 3 * 7 + 3 * 13 + 17) / 8 =
        // 10 and y is (15 + 3 * 2 + 3 * 18 + 5) / 8 = 10.
        Dot(p, 10, 10);
    } else if (has("ProlongSplain")) {
        QPainterPath path({3, 15});
        path.cubicTo(6, 5, 10, 5, 12, 10);
        p.drawPath(path);
        Arrow(p, {12, 10}, {18, 14});
    } else if (has("SplainPolyline")) {
        p.drawLine(3, 15, 8, 5);
        p.drawLine(8, 5, 12, 15);
        QPainterPath path({12, 15});
        path.cubicTo(14, 3, 16, 3, 18, 8);
        p.drawPath(path);
    } else if (has("Splain")) {
        QPainterPath path({3, 15});
        path.cubicTo(7, 2, 13, 18, 17, 5);
        p.drawPath(path);
    } else if (has("Polyline")) {
        p.drawPolyline(QPolygon({QPoint(3, 15), QPoint(7, 5), QPoint(12, 13), QPoint(17, 4)}));
    } else if (has("TextCallOut")) {
        p.drawRect(8, 3, 10, 7);
        p.drawLine(8, 10, 3, 17);
    } else if (has("EditText")) {
        p.drawText(QRect(0, 0, 14, 20), Qt::AlignCenter, QStringLiteral("T"));
        p.drawLine(12, 17, 18, 11);
    } else if (has("ScaleTextsPlus")) {
        p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("T+"));
    } else if (has("ScaleTextsMinus")) {
        p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("T-"));
    } else if (has("Text")) {
        p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("T"));
    } else if (has("CopyMoveXY") || has("CopyMoveX") || has("CopyMoveY") || has("CopyToPoint") ||
               has("CopySelected")) {
        // Tested before the plain moves, because "CopyMoveX" also contains "MoveX".
        p.drawRect(3, 7, 8, 8);
        p.drawRect(9, 3, 8, 8);
    } else if (has("MoveDxDy")) {
        p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("dx"));
    } else if (has("MoveXY")) {
        Arrow(p, {10, 10}, {17, 10});
        Arrow(p, {10, 10}, {10, 3});
    } else if (has("MoveX")) {
        Arrow(p, {3, 10}, {17, 10});
    } else if (has("MoveY")) {
        Arrow(p, {10, 17}, {10, 3});
    } else if (has("Flag")) {
        p.drawLine(5, 17, 5, 3);
        p.drawRect(5, 3, 10, 6);
    } else if (has("LinkRect")) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(3, 3, 14, 14);
        Dot(p, 9, 10);
        Dot(p, 11, 10);
    } else if (has("Unlink")) {
        p.drawLine(3, 16, 9, 10);
        p.drawLine(11, 10, 17, 16);
    } else if (has("Link")) {
        p.drawLine(3, 16, 10, 10);
        p.drawLine(10, 10, 17, 16);
        Dot(p, 10, 10);
    } else if (has("AlignH")) {
        Dot(p, 4, 10);
        Dot(p, 16, 10);
        p.drawLine(4, 10, 16, 10);
    } else if (has("AlignV")) {
        Dot(p, 10, 4);
        Dot(p, 10, 16);
        p.drawLine(10, 4, 10, 16);
    } else if (has("Measure")) {
        Arrow(p, {4, 16}, {16, 4});
        Arrow(p, {16, 4}, {4, 16});
    } else if (has("1Contact")) {
        p.drawLine(3, 10, 14, 10);
        p.drawEllipse(QPoint(15, 10), 3, 3);
    } else if (has("Delete")) {
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(4, 4, 16, 16);
        p.drawLine(16, 4, 4, 16);
    } else if (has("Undo")) {
        Arrow(p, {16, 12}, {4, 12});
    } else if (has("Redo")) {
        Arrow(p, {4, 12}, {16, 12});
    } else {
        // A name that matches no word still gets a mark, its last two characters, rather than a
        // blank button.
        p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, name.right(2));
    }
}

QCursor DrawnCursor(int n) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Black on a white outline, readable on any background.
    for (const QPen &pen : {QPen(Qt::white, 3), QPen(Qt::black, 1)}) {
        // The wide white pass has to come first: the thin black pass then leaves a white rim on
        // both sides, while the reverse order would cover the black.
        p.setPen(pen);
        switch (n) {
        case 1: p.drawRect(10, 10, 12, 12); p.drawLine(16, 4, 16, 28); p.drawLine(4, 16, 28, 16); break;
        case 3: p.drawLine(16, 4, 16, 28); p.drawLine(4, 16, 28, 16); p.drawLine(20, 8, 26, 2); break;
        case 4: p.drawEllipse(8, 8, 16, 16); p.drawLine(16, 13, 16, 20); break;
        case 5: case 6: p.drawRect(8, 8, 14, 14); p.drawLine(8, 22, 22, 8); break;
        case 7: p.drawLine(16, 2, 16, 30); p.drawLine(2, 16, 30, 16); p.drawEllipse(12, 12, 8, 8); break;
        case 11: p.drawLine(4, 16, 12, 16); p.drawLine(20, 16, 28, 16); p.drawEllipse(13, 13, 6, 6); break;
        case 12: case 13:
            p.drawLine(4, 22, 28, 22); p.drawLine(16, 4, 16, 22);
            if (n == 12) p.drawRect(16, 16, 6, 6);
            break;
        default: break;
        }
    }
    // The hot spot (16, 16) is where the cross lines of shapes 1, 3 and 7 meet, so moving those
    // strokes means moving it too.
    return QCursor(pixmap, 16, 16);
}

}  // namespace

QIcon ToolGlyph(const QString &buttonName) {
    QPixmap pixmap(GlyphSize, GlyphSize);
    // A new pixmap has undefined contents, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the letters in proportion to the glyph whatever the screen's
    // resolution in dots per inch.
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    DrawGlyph(p, buttonName);
    return QIcon(pixmap);
}

QCursor EditorCursor(int n) {
    switch (n) {
    case -3: return QCursor(Qt::CrossCursor);
    case 2: return QCursor(Qt::ArrowCursor);
    case 8: return QCursor(Qt::SizeAllCursor);
    case 9: return QCursor(Qt::SizeHorCursor);
    case 10: return QCursor(Qt::SizeVerCursor);
    // Each number listed here needs a case in DrawnCursor; without one its default branch draws
    // nothing and the cursor would be invisible.
    case 1: case 3: case 4: case 5: case 6: case 7: case 11: case 12: case 13: return DrawnCursor(n);
    default: return QCursor(Qt::ArrowCursor);
    }
}
