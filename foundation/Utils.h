#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;
class QRect;

// General text, number and plane-geometry routines of the suite. Texts are UTF-16
// (QString), positions in them 1-based as the callers count. Number text never
// depends on the user's locale: "." is written, "," is also accepted on reading.
// Geometry works on 32-bit floats in model units (intermediate values in double);
// tolerances are absolute. Nothing here throws; failures come back as flags.

// ---------------------------------------------------------------------------
// Host settings: filled by the geometry editor when the host opens it, fixed
// while it is open.
extern QString HostEditorName;  // editor name, also its settings section ("Geometry")
extern QString HostLengthUnit;  // label of the length unit ("mm", "um")
extern QString HostEpLibrary;   // file name of the block-parameter editor library
extern std::int32_t HostPageWidth;
extern std::int32_t HostPageHeight;
extern std::int32_t HostDigits;  // default decimals of coordinates, 0..65535

// ---------------------------------------------------------------------------
// Parameter strings: items "key=value;" one after another. Keys match whole and
// case-sensitively; a value never holds ";".

// Sets the key to the value with blanks at both ends removed and every ";" turned
// into ","; replaces the old value or appends "key=value;".
void SetParamStr(const QString &key, const QString &value, QString &text);
void SetParam(const QString &key, const QString &value, QString &text);
// The value of the key (possibly empty), or the default when the key is absent.
QString GetParamStr(const QString &key, const QString &defaultValue, const QString &text);
QString GetParam(const QString &key, const QString &text);
void SetParamFlag(const QString &key, bool flag, QString &text);
// True only for a stored "Y"; an absent key gives the default.
bool GetParamFlag(const QString &key, bool defaultFlag, const QString &text);

// ---------------------------------------------------------------------------
// Tokens and text.

// Walks text token by token. position is 1-based, on the last character consumed
// (start at 0). Returns the characters up to the next separator (possibly none) and
// leaves position on it; at the end of the text returns the rest, true only when
// it is not empty; past the end false.
bool NextToken(int &position, const QString &text, QChar separator, QString &token);
// head: text before the first c (the whole text without one); tail: text after it.
void SplitAt(const QString &text, QChar c, QString &head, QString &tail);
void ReplaceCharBySpace(QChar c, QString &text);
void TabsToBlanks(QString &text);
QString RemoveSpaces(const QString &text);

// ---------------------------------------------------------------------------
// Number text.

// Accumulates every decimal digit modulo 2^32; any other character clears ok
// (the scan goes on). An empty text is 0 and ok.
void ParseCardinal(const QString &text, std::uint32_t &value, bool &ok);
QString CardinalToStr(std::uint32_t value);
// Fixed notation with the given decimals (0..18), trailing zeros and a bare point
// cut; "0" when |value| <= 1e-5.
QString FloatToTextN(int decimals, double value);
QString FloatToText(double value);
// Trimmed text, "," read as "."; ok only when the whole text is a finite real
// (a float's range for TextToSingle). On failure the value is 0.
void TextToSingle(const QString &text, float &value, bool &ok);
void TextToDouble(const QString &text, double &value, bool &ok);
void TryTextToSingle(const QString &text, float &value, bool &ok);
// Decimal digits only, 0..32767; otherwise ok is false and the value 0.
void TextToSmallInt(const QString &text, std::int16_t &value, bool &ok);
// Tidies a number text: trimmed, first "," to ".", exponent without "+" and leading
// zeros, mantissa without trailing zeros or a bare point: 1.500000000E+000 -> 1.5E0.
QString NormalizeNumberText(const QString &text);

// ---------------------------------------------------------------------------
// Lists.

// Appends "," and the item; no comma on an empty list or one already ending in ",".
void AddListItem(QString &list, const QString &item);
bool InSepList(const QString &item, QChar separator, const QString &list);
bool InCommaList(const QString &item, const QString &list);
bool InLineList(const QString &item, const QString &list);  // line-feed separated
// Appends a line feed (unless the text is empty) and the line.
void AppendLine(QString &text, const QString &line);
void RemoveFromCommaList(const QString &item, QString &list);

// ---------------------------------------------------------------------------
// Swaps, bits and time. Flag words are 32-bit sets: element n is bit value 1 << n.

void SwapStrings(QString &a, QString &b);
void SwapSmallInt(std::int16_t &a, std::int16_t &b);
void SwapInteger(std::int32_t &a, std::int32_t &b);
void SwapByte(std::uint8_t &a, std::uint8_t &b);
void SwapSingle(float &a, float &b);
// 0 for n = 0, 2^(n-1) for n = 1..32, 0 beyond.
std::uint32_t BitMask(std::uint16_t n);
// Clearing step of a layer's clear-selection; changed only ever becomes true.
void ResetMarkFlags(std::uint32_t &flags, bool &changed);
// Copies element n (0..16) of source into target; true when target changed.
bool SyncFlagBit(int n, std::uint32_t source, std::uint32_t &target);
// True when more than intervalMs passed since storedTick on the 32-bit millisecond
// counter (modular, so the wrap of the counter does not matter). The caller
// stores the new tick itself.
bool IntervalPassed(std::uint32_t &storedTick, std::uint32_t intervalMs);

// ---------------------------------------------------------------------------
// Plane geometry.

// Bounding box; the first point of ExtendBounds sets it and the started flag.
struct BoundsType {
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// Screen points of a polygon; the caller keeps the count, the list may be longer.
using PolyPointsType = std::vector<QPoint>;

// Centre, radius, bounding box and angles of an arc through three points. Angles are
// measured from +x with y growing downwards (model and screen convention), so an
// increasing angle runs counterclockwise as seen on the screen. The arc runs from
// angle1 (start) to angle2 (end), both within -2pi..2pi, and passes the middle point.
// first/second are the end points in the order of the counterclockwise sweep.
struct ArcGeometryType {
    float cx = 0, cy = 0, r = 0;
    BoundsType box;
    float angle1 = 0, angle2 = 0;
    float firstX = 0, firstY = 0, secondX = 0, secondY = 0;
};

float DistSqr(float x1, float y1, float x2, float y2);
float Dist(float x1, float y1, float x2, float y2);
// smaller <= larger; with equal values the second is returned as the smaller.
void OrderPair(float a, float b, float &smaller, float &larger);
void ExtendBounds(bool &started, BoundsType &box, float x, float y);
void ExtendBoundsBySegment(bool &started, BoundsType &box, float x1, float y1, float x2,
                           float y2);
// Squared distance from P to segment AB (a segment shorter than sqrt(1e-5) is A).
float SegmentDistSqr(float px, float py, float ax, float ay, float bx, float by);
// Projection of P clamped to the segment.
void NearestOnSegment(float px, float py, float x1, float y1, float x2, float y2, float &x,
                      float &y);
float CircleDistSqr(float r, float cx, float cy, float px, float py);

// Line a*x + b*y + c = 0 through two points, normalised so that max(|a|, |b|) = 1.
void LineCoefs(float x1, float y1, float x2, float y2, float &a, float &b, float &c);
// False for (nearly) parallel lines.
bool IntersectLines(float a1, float b1, float c1, float a2, float b2, float c2, float &x,
                    float &y);
bool IntersectLinesByPoints(float x1, float y1, float x2, float y2, float x3, float y3,
                            float x4, float y4, float &x, float &y);
// True only when each segment's ends lie strictly on opposite sides of the other's
// line; touching and collinear segments do not cross.
bool SegmentsCross(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                   float y4);
// Foot of the perpendicular from P on the segment. False for a degenerate segment
// (x, y untouched) or for a foot outside the segment (x, y the foot on its line).
bool PerpendicularFoot(float x1, float y1, float x2, float y2, float px, float py, float &x,
                       float &y);
// 0 not near, 1 near an end (within the tolerance in x and y), 2 near the segment.
int NearSegment(float tolerance, float px, float py, float x1, float y1, float x2, float y2);

// Angles in radians.
float NormalizeAngle(float a);                // into 0..2pi
float DirectionAngle(float dx, float dy);     // -pi..pi; +-pi/2 when |dx| < 1e-5
float VectorAngle(float dx, float dy);        // 0..2pi
float ShoelaceTerm(float x1, float y1, float x2, float y2);  // (x1*y2 - x2*y1) / 2

// Circle through three points; false when they are collinear.
bool CircleBy3Points(float x1, float y1, float x2, float y2, float x3, float y3, float &cx,
                     float &cy, float &r);
bool ArcBy3Points(float xs, float ys, float xm, float ym, float xe, float ye,
                  ArcGeometryType &arc);

// Contour walking: offers the candidate edge id leaving at angle against the
// reference. turn -1 keeps the largest turn, +1 the smallest (an equal turn keeps the
// earlier candidate). list collects the ids within 5 degrees of the kept turn.
void TurnAngleCandidate(std::int32_t id, int turn, bool &have, bool &taken, float &best,
                        QString &list, float angle, float reference);

// Appends (x, y) and returns its 0-based index; grows the list by 100 when full.
int AddPolyPoint(int x, int y, int &count, PolyPointsType &list);
// Reverses entries from..to (1-based, inclusive); indexes outside the list are ignored.
void ReversePolyPoints(int from, int to, PolyPointsType &list);

// Real roots of a*t^2 + b*t + c = 0 with *t0 <= *t1, by the cancellation-free form
// (Press et al., Numerical Recipes, 3rd ed., 5.6). A negligible a makes it linear,
// with both roots the same. False when there is no (finite) root.
bool SolveQuadratic(double a, double b, double c, double *t0, double *t1);

// ---------------------------------------------------------------------------
// Drawing.

// Fills rect with the painter's brush and draws the text vertically centred:
// 'L' one blank's width from the left, 'C' centred, 'R' ending one blank's width
// before the right edge, any other letter at the left edge; never left of rect.
void DrawAlignedText(QChar alignment, const QRect &rect, QPainter &canvas, const QString &text);
