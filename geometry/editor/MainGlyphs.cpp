/*
 * Draws small button pictures in code, so no image files are needed. A button name selects a
 * drawing function from a shared table, and that function paints on a fresh transparent pixmap
 * which becomes the icon. Coordinates are pixels on an 18 by 18 square with y growing downwards.
 * The drawings set their own pens and brushes, since nothing carries over from one picture to the
 * next.
 */
#include "geometry/editor/MainGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>

namespace {

// Ink draws the main shape of most pictures and Accent the detail that sets one apart; a change
// here recolours them all except the green tick.
const QColor Ink(20, 20, 90);
const QColor Accent(200, 30, 30);

using Draw = std::function<void(QPainter &)>;

void GridDots(QPainter &p) {
    p.setPen(QPen(Ink, 1.4));
    // Dots fall at 3, 7, 11 and 15 both ways, which makes 16 of them; the pen width sets their
    // size.
    for (int x = 3; x <= 15; x += 4)
        for (int y = 3; y <= 15; y += 4) p.drawPoint(QPointF(x, y));
}

// Painted after the dots so that it lies on top of them in the lower right corner. Both strokes
// are 6 long and cross at (14, 14).
void Sign(QPainter &p, bool plus) {
    p.setPen(QPen(Accent, 2));
    p.drawLine(QPointF(11, 14), QPointF(17, 14));
    if (plus) p.drawLine(QPointF(14, 11), QPointF(14, 17));
}

const std::map<QString, Draw> &Glyphs() {
    // Built at the first call and kept for the life of the library, so the references handed out
    // stay valid. The keys must match the button names exactly, case included.
    static const std::map<QString, Draw> glyphs{
        {"SpeedButtonPenWidth0", [](QPainter &p) { p.setPen(QPen(Ink, 1)); p.drawLine(2, 16, 16, 2); }},
        {"SpeedButtonPenWidth2", [](QPainter &p) { p.setPen(QPen(Ink, 2)); p.drawLine(2, 16, 16, 2); }},
        {"SpeedButtonPenWidth3", [](QPainter &p) { p.setPen(QPen(Ink, 3.2)); p.drawLine(2, 16, 16, 2); }},
        {"SpeedButtonPickOff",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1.4, Qt::DashLine));
             p.drawLine(3, 15, 15, 3);
             p.setPen(QPen(Accent, 1.4));
             p.drawLine(QPointF(15, 3), QPointF(11, 3));
             p.drawLine(QPointF(15, 3), QPointF(15, 7));
         }},
        {"SpeedButtonPickOn",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1.4));
             p.drawLine(3, 15, 15, 3);
             p.setBrush(Accent);
             // The line is already drawn, so the pen can be dropped here; the end dots are then
             // plain fills without an outline.
             p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(3, 15), 2.2, 2.2);
             p.drawEllipse(QPointF(15, 3), 2.2, 2.2);
         }},
        {"SpeedButtonGrid", [](QPainter &p) { GridDots(p); }},
        {"SpeedButtonAlignToGrid",
         [](QPainter &p) {
             GridDots(p);
             p.setPen(QPen(Accent, 1.6));
             // Centred on (11, 7), which is one of the grid dots, so the ring encloses that dot.
             p.drawEllipse(QPointF(11, 7), 2.5, 2.5);
         }},
        {"SpeedButtonGridMinus", [](QPainter &p) { GridDots(p); Sign(p, false); }},
        {"SpeedButtonGridPlus", [](QPainter &p) { GridDots(p); Sign(p, true); }},
        {"SpeedButtonShowPoints",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1));
             p.drawLine(3, 14, 15, 4);
             p.setPen(Qt::NoPen);
             p.setBrush(Accent);
             p.drawRect(QRectF(1.5, 12.5, 3.5, 3.5));
             p.drawRect(QRectF(13.5, 2.5, 3.5, 3.5));
         }},
        {"SpeedButtonMarkNearPoints",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1));
             p.drawRect(QRectF(4.5, 4.5, 9, 9));
             p.setPen(Qt::NoPen);
             p.setBrush(Accent);
             // The centres are 3 apart and the radii 1.8, so the two dots overlap by 0.6.
             p.drawEllipse(QPointF(7.5, 9), 1.8, 1.8);
             p.drawEllipse(QPointF(10.5, 9), 1.8, 1.8);
         }},
        {"SpeedButtonSelPointsOnly",
         [](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(Accent);
             p.drawRect(QRectF(7, 7, 4.5, 4.5));
             p.setPen(QPen(Ink, 1, Qt::DotLine));
             // Without this the Accent brush would still be active and would fill the dotted
             // frame, covering the small square drawn before it.
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(2.5, 2.5, 13, 13));
         }},
        {"SpeedButtonSelLinesOnly",
         [](QPainter &p) {
             p.setPen(QPen(Accent, 1.8));
             p.drawLine(5, 13, 13, 5);
             p.setPen(QPen(Ink, 1, Qt::DotLine));
             p.drawRect(QRectF(2.5, 2.5, 13, 13));
         }},
        {"SpeedButtonAxis",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1.4));
             p.drawLine(3, 15, 16, 15);
             p.drawLine(3, 15, 3, 2);
             // Each arrow head has one stroke only, on the inner side of the horizontal axis and
             // the outer side of the vertical one.
             p.drawLine(QPointF(16, 15), QPointF(13, 13));
             p.drawLine(QPointF(3, 2), QPointF(1, 5));
         }},
        {"SpeedButtonSetAxis",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1.2));
             p.drawLine(6, 12, 16, 12);
             p.drawLine(6, 12, 6, 2);
             p.setPen(QPen(Accent, 1.6));
             p.drawLine(QPointF(1.5, 16.5), QPointF(5, 13));
             p.drawLine(QPointF(5, 13), QPointF(2, 13.5));
         }},
        {"SpeedButtonAxisZero",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1.2));
             p.drawLine(3, 15, 16, 15);
             p.drawLine(3, 15, 3, 2);
             p.setPen(QPen(Accent, 1.6));
             // No brush is set, so this is an open ring around the origin (3, 15), where both axes
             // start.
             p.drawEllipse(QPointF(3, 15), 2.5, 2.5);
         }},
        {"SpeedButtonCheckGeom",
         [](QPainter &p) {
             p.setPen(QPen(QColor(0, 130, 0), 2.4));
             p.drawPolyline(QPolygonF({QPointF(3, 9), QPointF(7, 14), QPointF(15, 3)}));
         }},
        {"SpeedButtonSideLeft",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1, Qt::DashLine));
             // The dashed line and the box mirror those of SpeedButtonSideRight about x = 9: the
             // line at 13 becomes 5, and the box from 4 to 12 becomes 6 to 14. Move both pictures
             // together.
             p.drawLine(13, 1, 13, 17);
             p.setPen(QPen(Ink, 1.6));
             p.drawRect(QRectF(4, 5, 8, 8));
         }},
        {"SpeedButtonSidesBoth",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1, Qt::DashLine));
             p.drawLine(9, 1, 9, 17);
             p.setPen(QPen(Ink, 1.6));
             p.drawRect(QRectF(2, 5, 14, 8));
         }},
        {"SpeedButtonSideRight",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1, Qt::DashLine));
             p.drawLine(5, 1, 5, 17);
             p.setPen(QPen(Ink, 1.6));
             p.drawRect(QRectF(6, 5, 8, 8));
         }},
        {"SpeedButtonZoomIn",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1.6));
             p.drawEllipse(QPointF(7.5, 7.5), 5, 5);
             // The handle starts on the lens rim: at 45 degrees a radius of 5 around 7.5 reaches
             // about 11.04.
             p.drawLine(QPointF(11, 11), QPointF(16, 16));
             p.drawLine(QPointF(5, 7.5), QPointF(10, 7.5));
             p.drawLine(QPointF(7.5, 5), QPointF(7.5, 10));
         }},
        {"SpeedButtonZoomOut",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1.6));
             // Lens, handle and horizontal stroke repeat SpeedButtonZoomIn, so that only the
             // vertical stroke tells the two apart.
             p.drawEllipse(QPointF(7.5, 7.5), 5, 5);
             p.drawLine(QPointF(11, 11), QPointF(16, 16));
             p.drawLine(QPointF(5, 7.5), QPointF(10, 7.5));
         }},
        {"SpeedButtonShowAll",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1.4));
             p.drawRect(QRectF(2.5, 2.5, 13, 13));
             p.setPen(QPen(Accent, 1.4));
             // The last two arguments are radii, so the ellipse is 8 wide and 6 high and stays
             // clear of the frame.
             p.drawEllipse(QPointF(9, 9), 4, 3);
         }},
        {"SpeedButtonShowBounds",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1.4, Qt::DashLine));
             p.drawRect(QRectF(2.5, 2.5, 13, 13));
         }},
        {"SpeedButtonRefresh",
         [](QPainter &p) {
             p.setPen(QPen(Ink, 1.6));
             // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
             // The arc runs from 60 to 350 degrees and leaves a gap of 70, with the arrow head at
             // its 60 degree end near (12, 3).
             p.drawArc(QRectF(3, 3, 12, 12), 60 * 16, 290 * 16);
             p.drawLine(QPointF(12, 3), QPointF(15.5, 4.5));
             p.drawLine(QPointF(12, 3), QPointF(12.5, 7));
         }},
    };
    return glyphs;
}

}  // namespace

QIcon MainGlyph(const QString &buttonName) {
    const auto found = Glyphs().find(buttonName);
    // An unknown name gives a null icon, not an error, so a misspelt key shows up only as a button
    // without a picture.
    if (found == Glyphs().end()) return QIcon();
    QPixmap picture(18, 18);
    // A new pixmap has undefined content, so it is cleared before any painting.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    found->second(painter);
    // Painting must be finished before the pixmap is handed to the icon; the painter would
    // otherwise stay active on it until the function returns.
    painter.end();
    return QIcon(picture);
}
