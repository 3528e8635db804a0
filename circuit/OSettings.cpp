/*
 * Draws the circuit in two layers. A new size runs through BindCanvas, FitToCanvas and
 * RenderCanvas, which repaints backBuffer with grid, elements, node markers, sources and numbers
 * and then rebuilds the element list. PresentCanvas copies that buffer to screen and paints
 * selection and hover over the copy, so a hover change needs only dirty set, not a full render.
 * RenderCanvas does not set dirty itself, so code that calls it directly must do so before
 * PresentCanvas shows the result. Symbols come from one shared shape per ShapeId, placed afresh
 * for each element just before it is drawn.
 */
#include "circuit/OSettings.h"

#include "circuit/WText.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The lowest byte is red: 0x00FFFF gives red 255, green 255, blue 0, which is yellow.
QColor ToQColor(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Pens draw as GDI pens do: solid, round ends, no antialiasing.
QPen Pen(std::uint32_t colour, int width) {
    QPen pen(ToQColor(colour));
    pen.setWidth(width < 1 ? 1 : width);
    pen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::SquareCap);
    return pen;
}

// Numbers and blanks only: ASCII, widened as it is.
std::u16string Formatted(const char *format, auto... values) {
    char buffer[64];
    // snprintf returns the length the full text would have had, or a negative number on failure.
    // The clamp turns these into at most 63 characters and an empty string.
    const int n = std::snprintf(buffer, sizeof buffer, format, values...);
    return std::u16string(buffer, buffer + std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1));
}

const QFont &NumberFont() {
    // Built on the first call rather than at program start, because a QFont needs the Qt
    // application object to exist.
    static const QFont font(QStringLiteral("DejaVu Sans"), 8);
    return font;
}

// Numbers are digits: each one is copied from a strip of the ten digits drawn
// once per colour on the background, far cheaper than laying out thousands of
// texts. Other texts (a sign) are drawn as text.
class DigitStrip {
  public:
    // The advances are summed first because their total is the width of the image. Digit d then
    // occupies advance[d] pixels from left[d], with its baseline at the font's ascent, so row 0 of
    // the strip is the top of the text.
    DigitStrip(const QColor &ink, const QColor &background) : metrics(NumberFont()) {
        int x = 0;
        for (int d = 0; d < 10; ++d) {
            left[d] = x;
            advance[d] = metrics.horizontalAdvance(QChar(u'0' + d));
            x += advance[d];
        }
        strip = QImage(x, metrics.height(), QImage::Format_RGB32);
        strip.fill(background);
        QPainter painter(&strip);
        painter.setFont(NumberFont());
        painter.setPen(ink);
        for (int d = 0; d < 10; ++d)
            painter.drawText(QPoint(left[d], metrics.ascent()), QString(QChar(u'0' + d)));
    }
    int Height() const { return metrics.height(); }
    // Adds up the same advances that Draw steps by, so a caller can centre a text with Width / 2.
    int Width(const QString &text) const {
        int width = 0;
        for (QChar c : text)
            width += IsDigit(c) ? advance[c.unicode() - u'0'] : metrics.horizontalAdvance(c);
        return width;
    }
    // (x, y) is the top left corner of the text, not its baseline. The painter must already carry
    // the number font and pen, which only the characters other than digits use.
    void Draw(QPainter &painter, int x, int y, const QString &text) const {
        for (QChar c : text) {
            if (!IsDigit(c)) {
                painter.drawText(QRect(x, y, Width(QString(c)), Height()), Qt::AlignLeft | Qt::AlignTop, QString(c));
                x += metrics.horizontalAdvance(c);
                continue;
            }
            const int d = c.unicode() - u'0';
            // The strip is opaque, so each digit also covers the lines beneath it with the
            // background colour.
            painter.drawImage(QPoint(x, y), strip, QRect(left[d], 0, advance[d], strip.height()));
            x += advance[d];
        }
    }

  private:
    static bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
    QFontMetrics metrics;
    QImage strip;
    int left[10] = {};
    int advance[10] = {};
};

}  // namespace

OSettings::OSettings() {
    // The array index is the enum value, which Shape(id) relies on.
    for (int i = 0; i < static_cast<int>(ShapeId::Count); ++i)
        shapes[static_cast<std::size_t>(i)] = MakeShape(static_cast<ShapeId>(i));
}

int OSettings::PixelX(double x) const { return TruncPixel(x * scale + offsetX); }

// With scale 500, offset 0 and h 400, y = 0.1 becomes 400 - 50 = 350. Truncation comes before the
// flip, as in OLineList::DrawShape, so markers and symbols land on the same pixel.
int OSettings::PixelY(double y, int h) const { return h - TruncPixel(y * scale + offsetY); }

void OSettings::BindCanvas(int width, int height) {
    canvasWidth = width > 0 ? width : 0;
    canvasHeight = height > 0 ? height : 0;
    FitToCanvas();
}

void OSettings::FitToCanvas() {
    const int shorter = std::min(canvasWidth, canvasHeight);
    // Model length 1 then spans the shorter side. An empty canvas keeps the previous scale, so
    // PixelToModel never gets a zero divisor from here.
    if (shorter > 0)
        scale = shorter;
    RenderCanvas();
    dirty = true;
}

// Inverse of PixelX and PixelY except for the fraction they cut off, so a round trip can differ by
// up to a pixel.
void OSettings::PixelToModel(int px, int py, double &x, double &y) const {
    x = (px - offsetX) / scale;
    y = ((canvasHeight - py) - offsetY) / scale;
}

void OSettings::SnapToGrid(double &x, double &y) const {
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!(gridStep > 0))
        return;
    // For coordinates from 0 up this picks the nearest grid line: with step 0.025, x = 0.06 gives
    // 2.4 + 0.5 = 2.9, cut to 2, so 0.05.
    x = std::trunc(x / gridStep + 0.5) * gridStep;
    y = std::trunc(y / gridStep + 0.5) * gridStep;
}

void OSettings::RenderCanvas() {
    const int w = canvasWidth, h = canvasHeight;
    if (w <= 0 || h <= 0) {
        backBuffer = QImage();
        return;
    }
    // The image is allocated again only when the size changes; otherwise its old pixels are
    // overwritten by the fill.
    if (backBuffer.width() != w || backBuffer.height() != h)
        backBuffer = QImage(w, h, QImage::Format_RGB32);
    backBuffer.fill(ToQColor(backgroundColor));

    // Dots closer than 2 pixels would only grey the picture (and number millions
    // at a far zoom-out): none then.
    const double spacing = gridStep * scale;
    if (showGrid && std::isfinite(spacing) && spacing >= 2) {
        double xMin, yMin, xMax, yMax;
        // Pixel (0, h) is the lower left corner and (w, 0) the upper right one, since y points up
        // in the model. They therefore give the minima and the maxima.
        PixelToModel(0, h, xMin, yMin);
        PixelToModel(w, 0, xMax, yMax);
        // The index range may reach past the canvas, and the pixel checks below drop the excess.
        // With scale 500, offset 0, step 0.025 and w = 800, xMax is 1.6, so i1 = 65, whose dot at
        // pixel 812 is skipped.
        const long long i0 = static_cast<long long>(xMin / gridStep + 1), i1 = static_cast<long long>(xMax / gridStep + 1);
        const long long j0 = static_cast<long long>(yMin / gridStep + 1), j1 = static_cast<long long>(yMax / gridStep + 1);
        const QRgb black = qRgb(0, 0, 0);
        for (long long j = j0; j <= j1; ++j) {
            const int py = h - TruncPixel(j * gridStep * scale + offsetY);
            if (py < 0 || py >= h)
                continue;
            // Writing to the row directly is valid because Format_RGB32 stores one 32-bit QRgb per
            // pixel. The range checks on py and px are what keep these writes inside the image.
            auto *row = reinterpret_cast<QRgb *>(backBuffer.scanLine(py));
            for (long long i = i0; i <= i1; ++i) {
                const int px = TruncPixel(i * gridStep * scale + offsetX);
                if (px >= 0 && px < w)
                    row[px] = black;
            }
        }
    }
    if (!net)
        return;
    {
        QPainter painter(&backBuffer);
        painter.setPen(Pen(lineColor, lineWidth));
        for (int i = 1; i <= net->NContacts(); ++i)
            DrawElement(i, painter, h);
        markerHalfSize = 4;
        // Markers are filled with the background so that they hide the lead ends meeting at the
        // node, which is why they follow the elements. The brush is cleared afterwards so that the
        // circles of source symbols stay hollow.
        painter.setBrush(ToQColor(backgroundColor));
        DrawNodeMarkers(painter, h);
        painter.setBrush(Qt::NoBrush);
        for (int i = 1; i <= net->NSources(); ++i)
            DrawNodeSource(i, painter, h);
        DrawNumbers(painter, h);
    }
    FillElementList();
}

void OSettings::DrawNumbers(QPainter &painter, int h) {
    painter.setFont(NumberFont());
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(ToQColor(backgroundColor));
    if (showNodeNumbers) {
        painter.setPen(Pen(nodeNumberColor, 1));
        const DigitStrip digits(ToQColor(nodeNumberColor), ToQColor(backgroundColor));
        for (int i = 1; i <= net->NNodes(); ++i) {
            const ONode &n = net->Node(i);
            const QString text = QString::number(n.id);
            // Centred over the node, with the bottom of the text 4 pixels above it, which is the
            // half size of the marker.
            digits.Draw(painter, PixelX(n.x) - digits.Width(text) / 2, PixelY(n.y, h) - digits.Height() - 4, text);
        }
    }
    if (showContactNumbers) {
        painter.setPen(Pen(contactNumberColor, 1));
        const DigitStrip digits(ToQColor(contactNumberColor), ToQColor(backgroundColor));
        for (int i = 1; i <= net->NContacts(); ++i) {
            const OContact &c = net->Contact(i);
            const ONode &a = net->Node(c.first), &b = net->Node(c.second);
            const QString text = QString::number(c.id);
            digits.Draw(painter, PixelX((a.x + b.x) / 2) - digits.Width(text) / 2,
                        PixelY((a.y + b.y) / 2, h) - digits.Height() / 2, text);
        }
    }
    painter.setBackgroundMode(Qt::TransparentMode);
}

// Uses whatever pen and brush the painter holds, so the same code draws the plain, selected and
// hovered element. Placing overwrites the coordinates of the shared shape, so placing and drawing
// must stay together.
void OSettings::DrawElement(int element, QPainter &painter, int h) {
    if (!net || element < 1 || element > net->NContacts())
        return;
    const OContact &c = net->Contact(element);
    const ONode &a = net->Node(c.first), &b = net->Node(c.second);
    const double size = c.symbolSize > 0 ? c.symbolSize : pictureSize;
    ShapeId id = ShapeId::Wire;
    int orientation = c.direction;
    switch (c.kind) {
    case 0: id = ShapeId::Wire; break;
    case 1: id = ShapeId::Resistance; break;
    case 2: id = ShapeId::Capacity; break;
    case 3:
        id = c.led ? (c.count != 1 ? ShapeId::LedSeries : ShapeId::Led)
                   : (c.count != 1 ? ShapeId::DiodeSeries : ShapeId::Diode);
        // The diode symbols point from first to second when placed with orientation 1. The negated
        // direction turns them round, so direction 1 points from second to first.
        orientation = -c.direction;
        break;
    case 4: id = ShapeId::Inductance; break;
    case 5: id = ShapeId::Source; break;
    case 6: id = c.waveform == 1 ? ShapeId::SupplyConstant : ShapeId::SupplyAlternating; break;
    case 7:
        id = ShapeId::Lock;
        // This symbol ignores the element's direction and always runs from first to second.
        orientation = 1;
        break;
    default:
        return;
    }
    OLineList &shape = Shape(id);
    // Nothing is drawn when both nodes fall on the same point, since no angle can be derived
    // there.
    if (shape.PlaceShape(a.x * scale + offsetX, a.y * scale + offsetY, b.x * scale + offsetX, b.y * scale + offsetY,
                         size, orientation))
        shape.DrawShape(painter, h);
}

void OSettings::DrawNodeSource(int source, QPainter &painter, int h) {
    if (!net || source < 1 || source > net->NSources())
        return;
    const ONode &node = net->Node(net->SourceNode(source));
    OLineList &shape = Shape(node.sourceKind == 0 ? ShapeId::Ground : ShapeId::SourceGround);
    shape.PlaceShapeAtPoint(node.x * scale + offsetX, node.y * scale + offsetY, pictureSize);
    // The larger h moves the whole symbol 2 pixels down from the node.
    shape.DrawShape(painter, h + 2);
}

void OSettings::DrawNodeMarker(int node, QPainter &painter, int h) const {
    if (!net || node < 1 || node > net->NNodes())
        return;
    const ONode &n = net->Node(node);
    const int m = markerHalfSize;
    painter.drawEllipse(QRect(PixelX(n.x) - m, PixelY(n.y, h) - m, 2 * m, 2 * m));
}

// Takes pen and brush from the painter, so both must be set before the call. Node coordinates are
// truncated as in DrawNodeMarker, which keeps the highlights exactly over these markers.
void OSettings::DrawNodeMarkers(QPainter &painter, int h) {
    // Every marker is the same picture: drawn once, copied to each node.
    const int pad = markerHalfSize + lineWidth + 2;
    // The padding leaves room for the pen outside the circle. With half size 4 and line width 2 it
    // is 8, giving a 17 by 17 image with its centre at (8, 8). The transparent ground keeps the
    // corners from blotting out nearby lines.
    QImage sprite(2 * pad + 1, 2 * pad + 1, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    {
        QPainter spritePainter(&sprite);
        spritePainter.setPen(painter.pen());
        spritePainter.setBrush(painter.brush());
        const int m = markerHalfSize;
        spritePainter.drawEllipse(QRect(pad - m, pad - m, 2 * m, 2 * m));
    }
    for (int i = 1; i <= net->NNodes(); ++i) {
        const ONode &n = net->Node(i);
        painter.drawImage(QPoint(PixelX(n.x) - pad, PixelY(n.y, h) - pad), sprite);
    }
}

void OSettings::PresentCanvas() {
    if (!dirty)
        return;
    // QImage shares its pixels until one side is written to. Opening a painter on screen makes the
    // real copy, so the highlights never reach backBuffer.
    screen = backBuffer;
    if (!screen.isNull() && net) {
        const int h = canvasHeight;
        QPainter painter(&screen);
        painter.setPen(Pen(selectColor, lineWidth));
        painter.setBrush(ToQColor(backgroundColor));
        if (selectedElement > 0)
            DrawElement(selectedElement, painter, h);
        if (selectedNode > 0)
            DrawNodeMarker(selectedNode, painter, h);
        if (selectedSource > 0)
            DrawNodeSource(selectedSource, painter, h);
        // In these modes the first node of a two-click operation stays marked while the second is
        // awaited.
        if ((mode == 2 || mode == 7) && firstNode > 0)
            DrawNodeMarker(firstNode, painter, h);
        painter.setPen(Pen(hoverColor, 1));
        // DrawNodeMarker reads its size from this member. Hover markers are smaller than selection
        // markers, and the usual 4 is put back at the end.
        markerHalfSize = 3;
        if (hoverNode > 0 && mode != 8)
            DrawNodeMarker(hoverNode, painter, h);
        // What reacts to the pointer depends on the mode: nodes in all but 8, elements in 8, 3 and
        // those below 1, sources in 3 alone.
        if (hoverElement > 0 && (mode == 8 || mode == 3 || mode < 1))
            DrawElement(hoverElement, painter, h);
        if (hoverSource > 0 && mode == 3)
            DrawNodeSource(hoverSource, painter, h);
    }
    markerHalfSize = 4;
    dirty = false;
}

void OSettings::FillElementList() {
    elementList.clear();
    // Rebuilding drops the highlighted row, so a caller that wants to keep it must call
    // SelectElementEntry again after a render.
    elementListIndex = -1;
    if (!net)
        return;
    static const char16_t *const Prefixes[] = {u"", u"R=", u"C=", u"Diode=", u"L=", u"V=", u"V=", u"T="};
    for (int i = 1; i <= net->NContacts(); ++i) {
        const OContact &c = net->Contact(i);
        if (c.kind < 1)
            continue;
        // An element of kind 1 with id 7 and text 100 between nodes 2 and 3 reads "  7: R=100  (
        // 3-2 )", the second node first. SelectElementEntry parses the number before the colon, so
        // that part of the format must stay.
        std::u16string entry = Formatted("%3i: ", c.id);
        if (c.kind < 8)
            entry += Prefixes[c.kind];
        entry += c.kind == 5 || c.kind == 6 ? c.Text(ContactText::A) : c.Text(ContactText::C);
        entry += Formatted("  ( %i-%i )", net->Node(c.second).id, net->Node(c.first).id);
        elementList.push_back(std::move(entry));
    }
}

// Takes a circuit index, not a row. Kinds below 1 have no row, so rows and indexes drift apart and
// the entry is found by its id. When nothing matches, the current row is kept.
void OSettings::SelectElementEntry(int element) {
    if (!net || element < 1 || element > net->NContacts() || net->Contact(element).kind < 1)
        return;
    const int id = net->Contact(element).id;
    for (std::size_t i = 0; i < elementList.size(); ++i) {
        const std::u16string &entry = elementList[i];
        if (WTextToInt(entry.substr(0, entry.find(u':'))) == id) {
            elementListIndex = static_cast<int>(i);
            return;
        }
    }
}
