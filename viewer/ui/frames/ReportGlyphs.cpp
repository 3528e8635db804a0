/*
 * Paints 16 by 16 pixel icons in code. ReportGlyph hands a painter on a transparent pixmap to
 * Draw, which picks the picture by exact name and builds it from lines, rectangles and the small
 * helpers. Draw leaves pen, brush and render hints changed, which does no harm because the painter
 * serves one picture only. An unmatched name draws nothing and ends as a null icon.
 */
#include "viewer/ui/frames/ReportGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cstring>

namespace viewer {

namespace {

constexpr int Size = 16;
const QColor Ink(40, 40, 40);
const QColor Paper(255, 255, 255);
const QColor Folder(230, 190, 80);
const QColor Disk(60, 90, 160);

// The one-pixel outline adds to the size: w 8 at x 1 covers the columns 1 to 9. Pen and brush stay
// changed for whatever is drawn next.
void Page(QPainter &p, int x, int y, int w, int h) {
    p.setPen(Ink);
    p.setBrush(Paper);
    p.drawRect(x, y, w, h);
}

void TextLines(QPainter &p, int left, int right, int top, int count, int step = 3) {
    p.setPen(Ink);
    for (int i = 0; i < count; ++i)
        p.drawLine(left, top + i * step, right, top + i * step);
}

// Four lines of text, ragged on the side the alignment leaves free.
void Aligned(QPainter &p, int alignment) {
    const int widths[4] = {13, 9, 13, 7};
    for (int i = 0; i < 4; ++i) {
        const int w = widths[i];
        // Alignment 0 is left, 1 centre, otherwise right. With w = 9 the line covers the columns 1
        // to 9, 3 to 11 or 6 to 14, so one column stays free at either edge.
        const int left = alignment == 0 ? 1 : alignment == 1 ? (Size - w) / 2 : Size - 1 - w;
        p.drawLine(left, 3 + i * 3, left + w - 1, 3 + i * 3);
    }
}

bool Draw(QPainter &p, const char *name) {
    const auto is = [name](const char *n) { return std::strcmp(name, n) == 0; };
    p.setPen(Ink);
    if (is("Open")) {
        p.setBrush(Folder);
        p.drawRect(1, 4, 13, 9);
        p.drawRect(1, 3, 5, 1);
        // The lighter front is drawn last so that it covers the back of the folder.
        p.setBrush(Folder.lighter(120));
        p.drawPolygon(QPolygon({QPoint(1, 13), QPoint(4, 7), QPoint(15, 7), QPoint(14, 13)}));
    } else if (is("Save")) {
        p.setBrush(Disk);
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Paper);
        p.drawRect(4, 1, 7, 5);
        p.fillRect(5, 10, 6, 4, QColor(190, 190, 190));
    } else if (is("Print")) {
        Page(p, 4, 1, 7, 5);
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(1, 6, 13, 6);
        Page(p, 4, 10, 7, 4);
        p.fillRect(11, 8, 2, 1, QColor(40, 160, 40));
    } else if (is("Cut")) {
        p.setRenderHint(QPainter::Antialiasing);
        p.drawLine(5, 1, 10, 10);
        p.drawLine(10, 1, 5, 10);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 10, 4, 4));
        p.drawEllipse(QRectF(9, 10, 4, 4));
    } else if (is("Copy")) {
        Page(p, 1, 1, 8, 10);
        // Drawn second to overlap the first page; its text rows are 8, 11 and 14.
        Page(p, 6, 5, 8, 10);
        TextLines(p, 8, 12, 8, 3);
    } else if (is("Paste")) {
        p.setBrush(QColor(160, 110, 60));
        p.drawRect(1, 2, 10, 12);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(4, 1, 4, 2);
        Page(p, 6, 6, 8, 9);
        TextLines(p, 8, 12, 9, 2);
    } else if (is("Undo")) {
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Ink, 1.6);
        p.setPen(pen);
        QPainterPath arc;
        arc.moveTo(4, 6);
        arc.cubicTo(9, 2, 15, 6, 12, 12);
        p.drawPath(arc);
        p.setBrush(Ink);
        p.drawPolygon(QPolygonF({QPointF(1, 6), QPointF(6, 2.5), QPointF(6, 9)}));
    } else if (is("SelectAll")) {
        QPen dashed(Ink);
        dashed.setStyle(Qt::DotLine);
        p.setPen(dashed);
        p.drawRect(1, 1, 13, 13);
        p.setPen(Ink);
        TextLines(p, 4, 11, 5, 3);
    } else if (is("AlignLeft")) {
        Aligned(p, 0);
    } else if (is("AlignCenter")) {
        Aligned(p, 1);
    } else if (is("AlignRight")) {
        Aligned(p, 2);
    } else if (is("Bullets")) {
        for (int i = 0; i < 3; ++i) {
            p.fillRect(1, 3 + i * 4, 2, 2, Ink);
            p.drawLine(5, 4 + i * 4, 14, 4 + i * 4);
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

QIcon ReportGlyph(const char *name) {
    QPixmap picture(Size, Size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const bool known = Draw(painter, name);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return known ? QIcon(picture) : QIcon();
}

}  // namespace viewer
