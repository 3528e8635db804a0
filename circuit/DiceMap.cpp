/*
 * Draws the outline held in a DwSystem as a picture and paints one block's boundary over it.
 * DrawDiceMap strokes the curves on a grey ground, and HighlightDie strokes a block's curves on
 * the same picture afterwards. Both get their transform from DiceScale, so the two drawings
 * coincide as long as the outline and the picture's size stay the same in between.
 */
#include "circuit/DiceMap.h"

#include "circuit/WText.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <numbers>

namespace {

constexpr double Tiny = 1e-16;

void DrawPolyline(const DwSystem &dw, const DwLine &curve, const Tscale &s, QPainter &painter) {
    QPolygon polygon;
    for (int p : curve.points) {
        // Point numbers are 1-based; ReadCurve lets through only those from 1 to the point count,
        // so p - 1 stays inside the vector.
        const DwPoint &point = dw.points[static_cast<std::size_t>(p - 1)];
        polygon << QPoint(s.X(point.x), s.Y(point.y));
    }
    painter.drawPolyline(polygon);
}

void DrawCurve(const DwSystem &dw, const DwLine &curve, const Tscale &s, QPainter &painter) {
    double xc = 0, yc = 0, r = 0, fi = 0, dfi = 0;
    // Three points on a line leave no arc parameters: the arc is drawn as its chord.
    if (curve.kind != 1 || !GetParamDouble(curve.param, u"r", r)) {
        DrawPolyline(dw, curve, s, painter);
        return;
    }
    GetParamDouble(curve.param, u"xc", xc);
    GetParamDouble(curve.param, u"yc", yc);
    GetParamDouble(curve.param, u"fi", fi);
    GetParamDouble(curve.param, u"dfi", dfi);
    const int left = s.X(xc - r), right = s.X(xc + r), top = s.Y(yc + r), bottom = s.Y(yc - r);
    const QRect box(QPoint(std::min(left, right), std::min(top, bottom)),
                    QPoint(std::max(left, right), std::max(top, bottom)));
    // Two points are a centre and a point on the rim, which ComputeArc stores as a full circle.
    if (curve.points.size() == 2) {
        painter.drawEllipse(box);
        return;
    }
    // With y upward turned downward on the screen, counter-clockwise stays so.
    const double toSixteenths = 180 / std::numbers::pi * 16;
    // Qt takes arc angles in sixteenths of a degree: a quarter turn of 1.5708 rad becomes 1440.
    painter.drawArc(box, static_cast<int>(std::lround(fi * toSixteenths)), static_cast<int>(std::lround(dfi * toSixteenths)));
}

void DrawCurves(const DwSystem &dw, const std::vector<int> &curves, const Tscale &s, QPainter &painter) {
    for (int c : curves)
        DrawCurve(dw, dw.curves[static_cast<std::size_t>(c - 1)], s, painter);
}

}  // namespace

Tscale DiceScale(const DwSystem &dw, int width, int height) {
    const int mx = static_cast<int>(0.05 * width), my = static_cast<int>(0.05 * height);
    const double dx = dw.xMax - dw.xMin, dy = dw.yMax - dw.yMin;
    const double sx = dx > Tiny ? (width - 2 * mx) / dx : 1;
    const double sy = dy > Tiny ? -(height - 2 * my) / dy : -1;
    // The smaller factor fits both axes. For a 200 x 100 picture and an outline from 0 to 10 both
    // ways, sx is 180 / 10 = 18 and -sy is 90 / 10 = 9, so s is 9 and x runs from pixel 55 to 145.
    const double s = std::min(sx, -sy);
    Tscale t;
    t.xScale = s;
    t.yScale = -s;
    t.xOffset = width / 2 - s * (dw.xMin + dw.xMax) / 2;
    t.yOffset = height / 2 + s * (dw.yMin + dw.yMax) / 2;
    return t;
}

QImage PrepareDicePicture(int width, int height) {
    if (width <= 0 || height <= 0)
        return QImage();
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    return picture;
}

QImage DrawDiceMap(const DwSystem &dw, int width, int height) {
    QImage picture = PrepareDicePicture(width, height);
    if (picture.isNull() || (dw.xMax - dw.xMin <= Tiny && dw.yMax - dw.yMin <= Tiny))
        return picture;
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::gray);
    // Qt's one-pixel frame falls on the far edges of the rectangle, so one is taken off to keep it
    // inside the picture.
    painter.drawRect(0, 0, width - 1, height - 1);
    painter.setBrush(Qt::NoBrush);
    std::vector<int> all(dw.curves.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i) + 1;
    DrawCurves(dw, all, DiceScale(dw, width, height), painter);
    return picture;
}

void HighlightDie(const DwSystem &dw, int block, QImage &picture) {
    // The -1 that FindDwBlock returns for an unknown id ends here, with the picture unchanged.
    if (picture.isNull() || block < 1 || block > static_cast<int>(dw.blocks.size()))
        return;
    QPainter painter(&picture);
    painter.setPen(QPen(QColor(0, 255, 0), 1));
    painter.setBrush(Qt::NoBrush);
    DrawCurves(dw, dw.blocks[static_cast<std::size_t>(block - 1)].curves,
               DiceScale(dw, picture.width(), picture.height()), painter);
}
