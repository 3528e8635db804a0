/*
 * Edits and converts text, handles flag bits, answers questions of plane geometry and draws
 * aligned text, mostly in free functions that keep no state between calls. Results come back
 * through reference parameters, often beside a bool that tells whether they can be used. Parameter
 * strings hold "key=value;" entries and are edited in place, as are the separated lists. The
 * geometry takes float coordinates, calculates in double and rounds at the end. Its routines build
 * on one another: LineCoefs feeds IntersectLines, which serves PerpendicularFoot, and
 * CircleBy3Points supplies the circle of ArcBy3Points.
 */
#include "foundation/Utils.h"

#include "platform/Clock.h"
#include "platform/NumberText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

QString HostEditorName;
QString HostLengthUnit;
QString HostEpLibrary;
std::int32_t HostPageWidth = 0;
std::int32_t HostPageHeight = 0;
std::int32_t HostDigits = 0;

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr double HalfPi = 1.5707963267948966;
// Candidates whose turns differ by less than 5 degrees count as a near tie.
constexpr double NearTieAngle = 0.08726646259971647;

// Number parsers take 8-bit text; anything outside ASCII cannot be part of a number.
bool ToAscii(const QString &text, std::string &out) {
    // On failure out holds the characters before the first non-ASCII one, so callers must look at
    // the result before using it.
    out.clear();
    out.reserve(std::size_t(text.size()));
    for (QChar c : text) {
        if (c.unicode() > 127)
            return false;
        out.push_back(char(c.unicode()));
    }
    return true;
}

template <typename Int>
QString IntegerText(Int value) {
    // The longest 64-bit integer takes 20 characters with its sign, so 24 are enough; to_chars
    // writes no terminating zero, hence the explicit length.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString();
}

// Index in text of the value of key, or -1 when the key is absent.
qsizetype ParamValueStart(const QString &key, const QString &text) {
    // The semicolon put before both strings makes a key match only at the start of an entry, so
    // "B" is not found inside "BB=2". For key "BB" in "A=1;BB=2;" the probe is found at 4 and has
    // 4 characters; 4 + 4 - 1 = 7 is the index of "2" in the text without the added semicolon.
    const QString probe = QLatin1Char(';') + key + QLatin1Char('=');
    const qsizetype at = (QLatin1Char(';') + text).indexOf(probe);
    return at < 0 ? -1 : at + probe.size() - 1;
}

qsizetype ParamValueEnd(const QString &text, qsizetype start) {
    // The last value may lack its closing semicolon and then runs to the end of the text.
    const qsizetype end = text.indexOf(QLatin1Char(';'), start);
    return end < 0 ? text.size() : end;
}

bool StrictlyOpposite(double s1, double s2) { return (s1 > 0 && s2 < 0) || (s1 < 0 && s2 > 0); }

// Cross product (A - O) x (B - O): its sign tells the side of B relative to line OA.
double Cross(double ox, double oy, double ax, double ay, double bx, double by) {
    return (ax - ox) * (by - oy) - (ay - oy) * (bx - ox);
}

}  // namespace

// ---------------------------------------------------------------------------
// Parameter strings

void SetParamStr(const QString &key, const QString &value, QString &text) {
    QString cleaned = value.trimmed();
    // A semicolon inside the value would end the entry early, so "a;b" is stored as "a,b".
    cleaned.replace(QLatin1Char(';'), QLatin1Char(','));
    const qsizetype start = ParamValueStart(key, text);
    if (start < 0) {
        text += key + QLatin1Char('=') + cleaned + QLatin1Char(';');
        return;
    }
    // Replaces the value of the first entry with this key, the same one GetParamStr reads; the
    // order of the entries stays as it was.
    text.replace(start, ParamValueEnd(text, start) - start, cleaned);
}

void SetParam(const QString &key, const QString &value, QString &text) {
    SetParamStr(key, value, text);
}

QString GetParamStr(const QString &key, const QString &defaultValue, const QString &text) {
    const qsizetype start = ParamValueStart(key, text);
    if (start < 0)
        return defaultValue;
    return text.mid(start, ParamValueEnd(text, start) - start);
}

// An absent key and an entry with an empty value both give an empty string here; GetParamStr with
// a distinctive default tells them apart.
QString GetParam(const QString &key, const QString &text) { return GetParamStr(key, QString(), text); }

void SetParamFlag(const QString &key, bool flag, QString &text) {
    SetParamStr(key, flag ? QStringLiteral("Y") : QStringLiteral("N"), text);
}

bool GetParamFlag(const QString &key, bool defaultFlag, const QString &text) {
    // The default counts only when the key is absent. A stored value other than exactly "Y", such
    // as "y" or an empty one, reads as false even if the default is true.
    return GetParamStr(key, defaultFlag ? QStringLiteral("Y") : QStringLiteral("N"), text) ==
           QLatin1String("Y");
}

// ---------------------------------------------------------------------------
// Tokens and text

bool NextToken(int &position, const QString &text, QChar separator, QString &token) {
    // position is the 1-based place of the last separator consumed, so a scan starts with 0 and
    // passes the same variable on. With "a,,b" the calls give "a" (position 2), an empty token (3)
    // and "b" (4), then false. An empty token between separators still returns true, so the loop
    // must test the result and not the token. A separator at the very end yields no further token.
    token.clear();
    if (position < 0)
        position = 0;
    ++position;
    const qsizetype n = text.size();
    if (position > n)
        return false;
    const qsizetype start = position;  // 1-based
    for (qsizetype i = start; i <= n; ++i) {
        if (text[i - 1] == separator) {
            token = text.mid(start - 1, i - start);
            position = int(i);
            return true;
        }
    }
    token = text.mid(start - 1);
    position = int(n);
    return !token.isEmpty();
}

void SplitAt(const QString &text, QChar c, QString &head, QString &tail) {
    const qsizetype at = text.indexOf(c);
    if (at < 0) {
        // head is assigned before tail is cleared, because text may be the same string as tail.
        head = text;
        tail.clear();
        return;
    }
    const QString source = text;  // text may be head or tail itself
    head = source.left(at);
    tail = source.mid(at + 1);
}

void ReplaceCharBySpace(QChar c, QString &text) { text.replace(c, QLatin1Char(' ')); }

void TabsToBlanks(QString &text) { ReplaceCharBySpace(QLatin1Char('\t'), text); }

QString RemoveSpaces(const QString &text) {
    QString result = text;
    result.remove(QLatin1Char(' '));
    return result;
}

// ---------------------------------------------------------------------------
// Number text

void ParseCardinal(const QString &text, std::uint32_t &value, bool &ok) {
    // Characters that are not digits clear ok but do not stop the scan: "1a2" gives 12 with ok
    // false. An empty text gives 0 with ok true.
    value = 0;
    ok = true;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            value = value * 10u + std::uint32_t(c.unicode() - '0');  // wraps modulo 2^32
        else
            ok = false;
    }
}

QString CardinalToStr(std::uint32_t value) { return IntegerText(value); }

QString FloatToTextN(int decimals, double value) {
    if (std::fabs(value) <= 1e-5)
        return QStringLiteral("0");
    // Keeps the number of decimals handed to the formatter within 0 to 18.
    decimals = std::clamp(decimals, 0, 18);
    std::string text = platform::FormatFixed(value, decimals);
    // Without decimals there is no fraction to trim, and the loop below would cut "100" down to
    // "1".
    if (decimals != 0) {
        // Keep up to the last significant digit; a point never ends the text.
        std::ptrdiff_t mark = -1;
        // A point sets the mark back to the digit before it, and later non-zero digits move it on.
        // "1.500" ends with mark 2 and becomes "1.5"; "10.00" ends with mark 1 and becomes "10",
        // keeping the zero of the whole part.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '.' || text[i] == ',')
                mark = std::ptrdiff_t(i) - 1;
            else if (text[i] != '0')
                mark = std::ptrdiff_t(i);
        }
        text.resize(std::size_t(mark + 1));
    }
    if (text == "-0")  // a tiny negative value rounded away
        return QStringLiteral("0");
    return QString::fromLatin1(text);
}

QString FloatToText(double value) { return FloatToTextN(4, value); }

void TextToDouble(const QString &text, double &value, bool &ok) {
    QString cleaned = text.trimmed();
    // Accepts a decimal comma, so "1,5" reads as 1.5.
    cleaned.replace(QLatin1Char(','), QLatin1Char('.'));
    std::string ascii;
    double parsed = 0;
    ok = ToAscii(cleaned, ascii) && platform::ParseDouble(ascii, parsed);
    value = ok ? parsed : 0.0;
}

void TextToSingle(const QString &text, float &value, bool &ok) {
    double parsed = 0;
    TextToDouble(text, parsed, ok);
    // The range is tested before the cast, since converting a double beyond the float range is
    // undefined in C++. A text such as "1e39" therefore fails and gives 0.
    if (ok && std::fabs(parsed) > double(std::numeric_limits<float>::max()))
        ok = false;
    value = ok ? float(parsed) : 0.0f;
}

void TryTextToSingle(const QString &text, float &value, bool &ok) { TextToSingle(text, value, ok); }

void TextToSmallInt(const QString &text, std::int16_t &value, bool &ok) {
    const QString trimmed = text.trimmed();
    value = 0;
    ok = false;
    if (trimmed.isEmpty())
        return;
    std::int32_t number = 0;
    for (QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return;
        // The limit is tested after each digit, so number stays below 327680 before a return and
        // cannot overflow 32 bits. "32768" fails at its last digit; signs are refused as
        // non-digits, so no negative value gets through.
        number = number * 10 + (c.unicode() - '0');
        if (number > std::numeric_limits<std::int16_t>::max())
            return;
    }
    value = std::int16_t(number);
    ok = true;
}

QString NormalizeNumberText(const QString &text) {
    QString t = text.trimmed();
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0)
        t[comma] = QLatin1Char('.');
    // Only a capital E starts an exponent here; a text without one is returned with just the
    // trimming and the comma replaced.
    qsizetype e = t.indexOf(QLatin1Char('E'));
    if (e < 0)
        return t;
    // Exponent: drop "+" and leading zeros, step over "-", keep the last character.
    qsizetype i = e + 1;
    // "1.500E+03" loses "+" and "0" here and becomes "1.500E3"; the loop stops before the last
    // character, so an exponent of all zeros keeps one digit.
    while (i < t.size() - 1) {
        const QChar c = t[i];
        if (c == QLatin1Char('+') || c == QLatin1Char('0'))
            t.remove(i, 1);
        else if (c == QLatin1Char('-'))
            ++i;
        else
            break;
    }
    // Mantissa: trailing zeros of the fraction only, so "10E3" and "0E0" keep their value.
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0 && dot < e) {
        // Each removal shifts the E one place left, so e has to follow. "1.500E3" becomes "1.5E3",
        // and "2.00E5" becomes "2.E5", whose bare point is dropped below.
        while (e - 1 > dot && t[e - 1] == QLatin1Char('0')) {
            t.remove(e - 1, 1);
            --e;
        }
        if (t[e - 1] == QLatin1Char('.'))
            t.remove(e - 1, 1);
    }
    return t;
}

// ---------------------------------------------------------------------------
// Lists

void AddListItem(QString &list, const QString &item) {
    // A list that already ends in a comma gets no second one, which would create an empty item.
    if (!list.isEmpty() && !list.endsWith(QLatin1Char(',')))
        list += QLatin1Char(',');
    list += item;
}

bool InSepList(const QString &item, QChar separator, const QString &list) {
    // Without this test an empty item would be found in an empty list, since both would turn into
    // two separators.
    if (list.isEmpty())
        return false;
    // The separators around both strings force whole-item matches: "b" is not found in "ab,c".
    return (separator + list + separator).contains(separator + item + separator);
}

bool InCommaList(const QString &item, const QString &list) {
    return InSepList(item, QLatin1Char(','), list);
}

bool InLineList(const QString &item, const QString &list) {
    return InSepList(item, QLatin1Char('\n'), list);
}

void AppendLine(QString &text, const QString &line) {
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    text += line;
}

void RemoveFromCommaList(const QString &item, QString &list) {
    const qsizetype at =
        (QLatin1Char(',') + list + QLatin1Char(',')).indexOf(QLatin1Char(',') + item + QLatin1Char(','));
    if (at < 0)
        return;
    // The comma added in front for the search makes the found index equal to the item's index in
    // the list itself. Removing "b" from "a,b,c" leaves "a,,c", and the next step drops the
    // doubled comma. Only the first occurrence goes.
    list.remove(at, item.size());
    if (at < list.size() - 1 && list[at] == QLatin1Char(','))
        list.remove(at, 1);
    // After the last item is removed its leading comma remains, so "a,b" without "b" is "a," until
    // this loop. Commas that already ended the list go too.
    while (list.endsWith(QLatin1Char(',')))
        list.chop(1);
}

// ---------------------------------------------------------------------------
// Swaps, bits and time

void SwapStrings(QString &a, QString &b) { a.swap(b); }
void SwapSmallInt(std::int16_t &a, std::int16_t &b) { std::swap(a, b); }
void SwapInteger(std::int32_t &a, std::int32_t &b) { std::swap(a, b); }
void SwapByte(std::uint8_t &a, std::uint8_t &b) { std::swap(a, b); }
void SwapSingle(float &a, float &b) { std::swap(a, b); }

std::uint32_t BitMask(std::uint16_t n) {
    // Bits are numbered from 1 here: n = 1 gives 1 and n = 32 the top bit. Other values give 0,
    // which also avoids a shift by 32 or more, undefined for this type.
    if (n == 0 || n > 32)
        return 0;
    return std::uint32_t(1) << (n - 1);
}

void ResetMarkFlags(std::uint32_t &flags, bool &changed) {
    // Bit value 1 without 2 clears both 1 and 4, so flags 5 becomes 0 while 7 stays 7. changed is
    // only ever set to true, so the caller initialises it and can collect the outcome of several
    // calls.
    if ((flags & 1u) && !(flags & 2u)) {
        flags &= ~5u;
        changed = true;
    }
    if (flags & 8u) {
        flags &= ~8u;
        changed = true;
    }
}

bool SyncFlagBit(int n, std::uint32_t source, std::uint32_t &target) {
    if (n < 0 || n > 16)
        return false;
    // Bits are numbered from 0 here, unlike in BitMask. The bit is copied whether it is set or
    // clear, so source 0 clears it in target; other bits of target stay.
    const std::uint32_t bit = std::uint32_t(1) << n;
    const std::uint32_t updated = (target & ~bit) | (source & bit);
    const bool changed = updated != target;
    target = updated;
    return changed;
}

bool IntervalPassed(std::uint32_t &storedTick, std::uint32_t intervalMs) {
    // Unsigned difference: right across the wrap of the counter after 49.7 days.
    const std::uint32_t elapsed = platform::TickCountMs() - storedTick;
    // The comparison is strict: with an interval of 500, exactly 500 ms is not enough. storedTick
    // is left unchanged, so starting the next interval is up to the caller.
    return elapsed > intervalMs;
}

// ---------------------------------------------------------------------------
// Plane geometry

float DistSqr(float x1, float y1, float x2, float y2) {
    // The subtraction is done in double, so nearby points with large coordinates do not lose
    // digits before squaring.
    const double dx = double(x1) - x2, dy = double(y1) - y2;
    return float(dx * dx + dy * dy);
}

float Dist(float x1, float y1, float x2, float y2) {
    return float(std::hypot(double(x1) - x2, double(y1) - y2));
}

void OrderPair(float a, float b, float &smaller, float &larger) {
    // a and b are copies, so smaller and larger may be the caller's own input variables.
    if (a < b) {
        smaller = a;
        larger = b;
    } else {
        smaller = b;
        larger = a;
    }
}

void ExtendBounds(bool &started, BoundsType &box, float x, float y) {
    // The first point sets all four limits, so box needs no initial value, but started must be
    // false before the first call.
    if (!started) {
        box = {x, x, y, y};
        started = true;
        return;
    }
    box.minX = std::min(box.minX, x);
    box.maxX = std::max(box.maxX, x);
    box.minY = std::min(box.minY, y);
    box.maxY = std::max(box.maxY, y);
}

void ExtendBoundsBySegment(bool &started, BoundsType &box, float x1, float y1, float x2,
                           float y2) {
    ExtendBounds(started, box, x1, y1);
    ExtendBounds(started, box, x2, y2);
}

float SegmentDistSqr(float px, float py, float ax, float ay, float bx, float by) {
    const double abx = double(bx) - ax, aby = double(by) - ay;
    const double length2 = abx * abx + aby * aby;
    // A segment this short is treated as the point A, which also avoids dividing by almost zero.
    if (length2 < 1e-5)
        return DistSqr(px, py, ax, ay);
    // t is the place of the foot of the perpendicular along AB, 0 at A and 1 at B. For A (0,0), B
    // (10,0) and P (3,4) it is 0.3, the foot is (3,0) and the result 16. Outside 0 to 1 the nearer
    // end decides.
    const double t = ((double(px) - ax) * abx + (double(py) - ay) * aby) / length2;
    if (t >= 0 && t <= 1) {
        const double dx = double(px) - (ax + t * abx), dy = double(py) - (ay + t * aby);
        return float(dx * dx + dy * dy);
    }
    return std::min(DistSqr(px, py, ax, ay), DistSqr(px, py, bx, by));
}

void NearestOnSegment(float px, float py, float x1, float y1, float x2, float y2, float &x,
                      float &y) {
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    const double length2 = dx * dx + dy * dy;
    if (length2 <= 1e-10) {
        x = x1;
        y = y1;
        return;
    }
    // Clamping t moves a foot beyond the segment to the nearer end: for (0,0)-(10,0) and P (12,5),
    // t = 1.2 becomes 1 and the result is (10,0).
    const double t =
        std::clamp(((double(px) - x1) * dx + (double(py) - y1) * dy) / length2, 0.0, 1.0);
    x = float(x1 + t * dx);
    y = float(y1 + t * dy);
}

float CircleDistSqr(float r, float cx, float cy, float px, float py) {
    // Measures to the circle line, not to the disc: with r = 5, a point 3 from the centre gives d
    // = -2 and the result 4.
    const double d = std::hypot(double(px) - cx, double(py) - cy) - r;
    return float(d * d);
}

void LineCoefs(float x1, float y1, float x2, float y2, float &a, float &b, float &c) {
    // Gives a*x + b*y + c = 0 with the larger of a and b scaled to 1, so neither exceeds 1 in size
    // whatever the length of the segment. The points (0,0) and (4,2) give a = -0.5, b = 1, c = 0,
    // that is y = x / 2. If the points nearly coincide, a and b both stay 1.
    const double dx = double(x1) - x2, dy = double(y2) - y1;
    double ca = 1, cb = 1;
    if (std::fabs(dx) > std::fabs(dy) && std::fabs(dx) > 1e-5)
        ca = dy / dx;
    if (std::fabs(dy) >= std::fabs(dx) && std::fabs(dy) > 1e-5)
        cb = dx / dy;
    a = float(ca);
    b = float(cb);
    c = float(-(ca * x1 + cb * y1));
}

bool IntersectLines(float a1, float b1, float c1, float a2, float b2, float c2, float &x,
                    float &y) {
    const double det = double(a1) * b2 - double(a2) * b1;
    // Parallel or nearly parallel lines have no usable crossing; x and y are then left untouched.
    // The fixed limit suits coefficients from LineCoefs, whose larger one is 1.
    if (std::fabs(det) <= 1e-5)
        return false;
    // x by Cramer's rule, y from the line that depends on it more strongly.
    const double xx = (double(b1) * c2 - double(b2) * c1) / det;
    // b1 and b2 cannot both be 0 here, as the determinant would be 0 too, so the larger one is a
    // valid divisor.
    const double yy = std::fabs(b1) >= std::fabs(b2) ? -(a1 * xx + c1) / b1 : -(a2 * xx + c2) / b2;
    x = float(xx);
    y = float(yy);
    return true;
}

bool IntersectLinesByPoints(float x1, float y1, float x2, float y2, float x3, float y3,
                            float x4, float y4, float &x, float &y) {
    // The lines are taken as endless, so the crossing may lie outside both segments; SegmentsCross
    // answers the narrower question.
    float a1, b1, c1, a2, b2, c2;
    LineCoefs(x1, y1, x2, y2, a1, b1, c1);
    LineCoefs(x3, y3, x4, y4, a2, b2, c2);
    return IntersectLines(a1, b1, c1, a2, b2, c2, x, y);
}

bool SegmentsCross(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                   float y4) {
    // Each segment must have its ends strictly on opposite sides of the other's line. Segments
    // that merely touch, or lie on one line, give zero products and count as not crossing.
    return StrictlyOpposite(Cross(x1, y1, x2, y2, x3, y3), Cross(x1, y1, x2, y2, x4, y4)) &&
           StrictlyOpposite(Cross(x3, y3, x4, y4, x1, y1), Cross(x3, y3, x4, y4, x2, y2));
}

bool PerpendicularFoot(float x1, float y1, float x2, float y2, float px, float py, float &x,
                       float &y) {
    if (std::fabs(double(x1) - x2) < 1e-5 && std::fabs(double(y1) - y2) < 1e-5)
        return false;
    float a, b, c;
    LineCoefs(x1, y1, x2, y2, a, b, c);
    if (std::fabs(a) < 1e-5 && std::fabs(b) < 1e-5)
        return false;
    // The perpendicular through P: b*x - a*y + cp = 0.
    const double cp = -(double(b) * px - double(a) * py);
    if (!IntersectLines(a, b, c, b, -a, float(cp), x, y))
        return false;
    // The signs tell on which side of the perpendicular the two ends lie. If both are on one side,
    // the foot is outside the segment and the result is false, although x and y already hold it. A
    // foot exactly at an end gives a zero and counts as inside.
    const double s1 = double(b) * x1 - double(a) * y1 + cp;
    const double s2 = double(b) * x2 - double(a) * y2 + cp;
    return !((s1 > 0 && s2 > 0) || (s1 < 0 && s2 < 0));
}

int NearSegment(float tolerance, float px, float py, float x1, float y1, float x2, float y2) {
    float minX, maxX, minY, maxY;
    OrderPair(x1, x2, minX, maxX);
    OrderPair(y1, y2, minY, maxY);
    // A cheap rejection by the bounding box, widened by the tolerance, before any distance is
    // calculated.
    if (px < minX - tolerance || px > maxX + tolerance || py < minY - tolerance ||
        py > maxY + tolerance)
        return 0;
    auto nearEnd = [&](float ex, float ey) {
        return std::fabs(double(px) - ex) <= tolerance && std::fabs(double(py) - ey) <= tolerance;
    };
    // The ends are tested first, so a point close to both an end and the line reports 1, not 2.
    // The end zone is a square that includes its border, while the test below uses the true
    // distance and excludes it.
    if (nearEnd(x1, y1) || nearEnd(x2, y2))
        return 1;
    if (double(SegmentDistSqr(px, py, x1, y1, x2, y2)) < double(tolerance) * tolerance)
        return 2;
    return 0;
}

float NormalizeAngle(float a) {
    // Infinity and NaN are handed back unchanged, since fmod has no meaningful remainder for them.
    if (!std::isfinite(a))
        return a;
    double v = std::fmod(double(a), TwoPi);  // exact: whole turns only
    if (v < 0)
        v += TwoPi;
    return float(v);
}

float DirectionAngle(float dx, float dy) {
    // An almost vertical direction snaps to a quarter turn up or down. A zero vector also lands
    // here and gives -pi/2, so callers get a finite angle for it.
    if (std::fabs(dx) < 1e-5)
        return float(dy > 0 ? HalfPi : -HalfPi);
    return float(std::atan2(double(dy), double(dx)));
}

float VectorAngle(float dx, float dy) {
    const double a = DirectionAngle(dx, dy);
    // Moves the negative half of the range up by one turn: straight down, -pi/2, becomes 3*pi/2,
    // as does a zero vector.
    return float(a < 0 ? a + TwoPi : a);
}

float ShoelaceTerm(float x1, float y1, float x2, float y2) {
    // Multiplied out, this is (x1*y2 - x2*y1) / 2, the share of one edge in a polygon's signed
    // area. The edge (1,0)-(0,1) gives 0.5. Summing the edges of a closed outline gives its area,
    // with the sign showing the direction of travel.
    return float(((double(x1) - x2) * (double(y1) + y2) - (double(x1) + x2) * (double(y1) - y2)) /
                 4);
}

bool CircleBy3Points(float x1, float y1, float x2, float y2, float x3, float y3, float &cx,
                     float &cy, float &r) {
    // Perpendicular bisectors of the chords P1P2 and P2P3, relative to P1 for accuracy:
    // d1 . C = e1, d2 . C = e2.
    const double ux = double(x2) - x1, uy = double(y2) - y1;
    const double vx = double(x3) - x1, vy = double(y3) - y1;
    const double d1x = ux, d1y = uy, d2x = vx - ux, d2y = vy - uy;
    const double det = d1x * d2y - d2x * d1y;
    // The determinant vanishes when the three points lie on one line or two of them coincide, so
    // no single circle exists.
    if (std::fabs(det) <= 1e-10)
        return false;
    const double e1 = (d1x * ux + d1y * uy) / 2;
    // The midpoint of P2P3 relative to P1 is (u + v) / 2, hence the sums. For (1,0), (0,1), (-1,0)
    // both e1 and e2 are 1, det is 2 and the offset is (-1,0), so the centre is (0,0).
    const double e2 = (d2x * (ux + vx) + d2y * (uy + vy)) / 2;
    const double ox = (e1 * d2y - e2 * d1y) / det;
    double oy;
    // Takes y from the equation with the larger y coefficient, which keeps the division accurate.
    if (std::fabs(d1y) >= std::fabs(d2y)) {
        if (std::fabs(d1y) <= 1e-10)
            return false;
        oy = (e1 - d1x * ox) / d1y;
    } else {
        if (std::fabs(d2y) <= 1e-10)
            return false;
        oy = (e2 - d2x * ox) / d2y;
    }
    cx = float(x1 + ox);
    cy = float(y1 + oy);
    // The radius is measured from the rounded centre, so it matches the cx and cy the caller
    // receives.
    r = Dist(x3, y3, cx, cy);
    return std::isfinite(cx) && std::isfinite(cy) && std::isfinite(r);
}

bool ArcBy3Points(float xs, float ys, float xm, float ym, float xe, float ye,
                  ArcGeometryType &arc) {
    float cx, cy, r;
    if (!CircleBy3Points(xs, ys, xm, ym, xe, ye, cx, cy, r))
        return false;
    arc.cx = cx;
    arc.cy = cy;
    arc.r = r;
    arc.box = {cx - r, cx + r, cy - r, cy + r};
    // The y difference is reversed because drawing coordinates grow downwards, while the angles
    // here grow counterclockwise as seen on screen.
    auto angleOf = [&](float x, float y) { return DirectionAngle(x - cx, cy - y); };
    const float as = angleOf(xs, ys), am = angleOf(xm, ym), ae = angleOf(xe, ye);
    // Order the ends so that the counterclockwise sweep from first to second passes
    // the middle: the middle lies between the two angles exactly when it is not
    // outside them.
    const bool middleOutside = (double(am) - as) * (double(am) - ae) >= 0;
    // With start 0, middle pi/2 and end pi, the middle is inside and as < ae, so the order is
    // kept. With start pi and end 0 the same middle makes keep false, and the given end becomes
    // the first point.
    const bool keep = (as >= ae) == middleOutside;
    float a1 = keep ? as : ae, a2 = keep ? ae : as;
    arc.firstX = keep ? xs : xe;
    arc.firstY = keep ? ys : ye;
    arc.secondX = keep ? xe : xs;
    arc.secondY = keep ? ye : ys;
    // A counterclockwise sweep needs a2 above a1, so one angle moves by a whole turn when the
    // sweep crosses the jump at pi. From 3 to -2, a2 becomes 4.28; from 2 to -3, a1 becomes -4.28.
    if (a2 < a1) {
        if (std::fabs(a2) >= std::fabs(a1))
            a1 = float(a1 - TwoPi);
        else
            a2 = float(a2 + TwoPi);
    }
    // Returns the angles to the caller's point order: angle1 belongs to the given start and angle2
    // to the given end, unlike the first and second points, which stay in counterclockwise order.
    if (!keep)
        std::swap(a1, a2);
    // Both angles move by the same turn, which brings them back towards zero without changing the
    // sweep between them.
    if (a1 > TwoPi || a2 > TwoPi) {
        a1 = float(a1 - TwoPi);
        a2 = float(a2 - TwoPi);
    } else if (a1 < -TwoPi || a2 < -TwoPi) {
        a1 = float(a1 + TwoPi);
        a2 = float(a2 + TwoPi);
    }
    arc.angle1 = a1;
    arc.angle2 = a2;
    return true;
}

// Picks the edge with the smallest turn from the reference direction for turn 1 and the largest
// for turn -1, one candidate per call. have must be false before the first call, and best, have
// and list are carried on. With turn 1 and reference 0, id 7 at 1.0 and then id 9 at 0.95 leave
// best 0.95 and the list "7,9", as they differ by less than the near-tie angle.
void TurnAngleCandidate(std::int32_t id, int turn, bool &have, bool &taken, float &best,
                        QString &list, float angle, float reference) {
    float d = float(double(angle) - reference);
    if (d < 0)
        d = float(d + TwoPi);
    // The earlier state is saved before best is overwritten, because the near-tie test compares
    // with the candidate held until now.
    const bool hadCandidate = have;
    const float previousBest = best;
    taken = (turn == -1 && (!have || d > best)) || (turn == 1 && (!have || d < best));
    if (taken) {
        best = d;
        have = true;
    }
    double delta = std::fabs(double(d) - previousBest);
    if (delta > TwoPi)
        delta -= TwoPi;
    // The near-tie list follows the kept candidate: a far candidate that was not
    // taken leaves it alone, so a second pass never loses the best edge.
    if (hadCandidate && delta < NearTieAngle)
        AddListItem(list, IntegerText(id));
    else if (taken)
        list = IntegerText(id);
}

int AddPolyPoint(int x, int y, int &count, PolyPointsType &list) {
    if (count < 0)
        count = 0;
    ++count;
    // The vector grows with 100 spare entries, so its size can exceed the number of points; count
    // is what tells how many are valid. The return value is the 0-based index of the new point.
    if (list.size() < std::size_t(count))
        list.resize(std::size_t(count) + 100);
    list[std::size_t(count) - 1] = QPoint(x, y);
    return count - 1;
}

void ReversePolyPoints(int from, int to, PolyPointsType &list) {
    // from and to are 1-based and both included: 2 to 4 turns a b c d e into a d c b e. Values
    // outside the list are cut to its ends, and a range of fewer than two points changes nothing.
    from = std::max(from, 1);
    to = int(std::min<std::size_t>(std::size_t(std::max(to, 0)), list.size()));
    if (from >= to)
        return;
    std::reverse(list.begin() + (from - 1), list.begin() + to);
}

bool SolveQuadratic(double a, double b, double c, double *t0, double *t1) {
    // When a is negligible beside b the equation is solved as a straight line, and both outputs
    // get the one root. With b also 0 there is no unique root and the result is false.
    if (std::fabs(a) <= 1e-12 * std::fabs(b) || a == 0) {
        if (b == 0)
            return false;
        const double t = -c / b;
        if (!std::isfinite(t))
            return false;
        *t0 = *t1 = t;
        return true;
    }
    // fma rounds b * b and the sum in one step, which keeps more digits when the two terms nearly
    // cancel.
    const double discriminant = std::fma(b, b, -4 * a * c);
    if (!(discriminant >= 0))
        return false;
    // copysign makes both terms in the bracket share a sign, so nothing cancels; the second root
    // then comes from c / q. For t*t - 5t + 6 the discriminant is 1, q is 3, and the roots 3 / 1
    // and 6 / 3 are put in order as 2 and 3.
    const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
    if (q == 0) {  // b = 0 and c = 0: the double root 0
        *t0 = *t1 = 0;
        return true;
    }
    double r0 = q / a, r1 = c / q;
    if (!std::isfinite(r0) || !std::isfinite(r1))
        return false;
    if (r0 > r1)
        std::swap(r0, r1);
    *t0 = r0;
    *t1 = r1;
    return true;
}

// ---------------------------------------------------------------------------
// Drawing

void DrawAlignedText(QChar alignment, const QRect &rect, QPainter &canvas, const QString &text) {
    // The background uses the painter's current brush, so the caller sets brush, pen and font
    // beforehand.
    canvas.fillRect(rect, canvas.brush());
    const QFontMetrics metrics = canvas.fontMetrics();
    const int textWidth = metrics.horizontalAdvance(text);
    const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
    const int left = rect.left();
    const int right = rect.left() + rect.width();  // first column past the rectangle
    int x = left;
    // "L" and "R" keep the width of one blank from their edge; a letter not listed starts right at
    // the left edge.
    switch (alignment.unicode()) {
    case 'L':
        x = left + blank;
        break;
    case 'C':
        x = left + (rect.width() - textWidth) / 2;
        break;
    case 'R':
        x = right - blank - textWidth;
        break;
    default:
        break;
    }
    // Text wider than the rectangle starts at its left edge and may run past the right one, so its
    // beginning stays visible.
    x = std::max(x, left);
    const int y = std::max(rect.top() + (rect.height() - metrics.height()) / 2, rect.top());
    // drawText expects the baseline, so the ascent is added to the top. In a rectangle 20 high, a
    // font height of 14 puts the text top 3 below the rectangle's.
    canvas.drawText(x, y + metrics.ascent(), text);
}
