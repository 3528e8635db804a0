#pragma once

#include <QPainter>

#include <vector>

// One primitive of a symbol in symbol units: a segment (0), a circle (1: centre
// x1, y1 and radius r), a segment that keeps its direction when the symbol turns
// (2) or a dot (3). Placement copies the pristine coordinates and transforms them.
struct OLine {
    int kind = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, r = 0;  // pristine
    double px1 = 0, px2 = 0, py1 = 0, py2 = 0, pr = 0;  // placed, unflipped pixels
};

// One symbol: primitives counted from 1 in drawing order.
class OLineList {
  public:
    OLineList() = default;
    explicit OLineList(std::vector<OLine> lines) : lines(std::move(lines)) {}
    int Count() const { return static_cast<int>(lines.size()); }
    const OLine &Line(int i) const { return lines[static_cast<std::size_t>(i - 1)]; }

    void RestoreShape();
    void RotateShape(double angle);
    void ScaleShape(double factor);
    void TranslateShape(double dx, double dy);
    // A two-terminal symbol between the pixel points A and B (y upward), its leads
    // pinned to them (to B and A for an orientation below 1); false when A and B
    // are closer than 1e-8.
    bool PlaceShape(double x1, double y1, double x2, double y2, double size, int orientation);
    void PlaceShapeAtPoint(double x, double y, double size);
    // The placed primitives with the painter's pen and brush; y flipped to h - y.
    void DrawShape(QPainter &painter, int h) const;

  private:
    std::vector<OLine> lines;
};

enum class ShapeId {
    Wire,
    Resistance,
    Capacity,
    Diode,
    Led,
    DiodeSeries,
    LedSeries,
    Inductance,
    Source,
    SupplyAlternating,
    SupplyConstant,
    Lock,
    Ground,
    SourceGround,
    Count
};

// A fresh copy of a symbol from the shape table.
OLineList MakeShape(ShapeId id);

// Pixel numbers cut toward zero, kept inside a range where int arithmetic is safe.
int TruncPixel(double value);
