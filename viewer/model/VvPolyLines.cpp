/*
 * Keeps the drawn annotations of a picture, which are texts, polylines and rulers, in one list,
 * and reads and writes them. A polyline is built in steps: AddPolyline starts it, AddPolylinePoint
 * extends it and MeasurePolyline stores its length. The last two work on the last object of the
 * list, so nothing else may be added in between. ReadWrite describes the stored layout once for
 * both directions, and hands over to ReadEarlierObjects when it meets the older section. After a
 * failed read the list is empty rather than half filled.
 */
#include "viewer/model/VvPolyLines.h"

#include "viewer/model/RWUtils.h"
#include "viewer/model/TxtUtils.h"
#include "viewer/model/Utils.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace viewer {

void ViewPolyLines::Create(bool modelOnly, platform::IniFile *settings) {
    ViewParam::Create(modelOnly, settings);
}

void ViewPolyLines::Destroy() {
    groups.clear();
    objects.clear();
    ViewParam::Destroy();
}

// ClearData removes the objects but keeps the groups; ClearAll removes both.
void ViewPolyLines::Clear(int level) {
    ViewParam::Clear(level);
    if (level == ClearAll)
        groups.clear();
    if (level == ClearAll || level == ClearData)
        objects.clear();
}

// Returns the 1-based number of the new group, or 0 when the table is full.
int ViewPolyLines::AddGroup(const std::string &title, char mirror) {
    if (int(groups.size()) >= MaxGroups)
        return 0;
    groups.push_back(PolyGroupType{StripQuotes(title), mirror, 0});
    return int(groups.size());
}

// The style of a text is its justification, numbered by position in Justifications: 0 is L, 1 is R
// and 2 is C.
void ViewPolyLines::AddPolyText(int justify, double x, double y, const std::string &text) {
    PolyObjectType object;
    object.kind = PolyObjectType::Text;
    object.style = std::uint8_t(justify);
    object.text = text;
    object.points.push_back({float(x), float(y)});
    objects.push_back(std::move(object));
}

void ViewPolyLines::AddPolyline(int style, int width, TColor color, bool spline,
                                const std::string &title, double t) {
    PolyObjectType object;
    object.kind = PolyObjectType::Polyline;
    object.style = std::uint8_t(style);
    // Without the clamp the 16-bit cast would wrap: -1 would become 65535 and 70000 would become
    // 4464.
    object.width = std::uint16_t(std::clamp(width, 0, 65535));
    object.color = color;
    object.spline = spline;
    object.title = title;
    object.t = t;
    objects.push_back(std::move(object));
}

// Returns false, adding nothing, when the last object is not a polyline or already has
// MaxPolylinePoints points. Coordinates are rounded to single precision.
bool ViewPolyLines::AddPolylinePoint(double x, double y) {
    if (objects.empty() || objects.back().kind != PolyObjectType::Polyline)
        return false;
    std::vector<PolyPointType> &points = objects.back().points;
    if (int(points.size()) >= MaxPolylinePoints)
        return false;
    points.push_back({float(x), float(y)});
    return true;
}

// Sums the distances between successive curve points: (0,0), (3,4) and (3,10) add 5 and 6, giving
// 11. Call it after the last point is added, since the length is not updated by itself.
void ViewPolyLines::MeasurePolyline() {
    if (objects.empty())
        return;
    PolyObjectType &object = objects.back();
    // Along the curve as it is drawn: a spline is longer than its chords.
    double sum = 0, x0 = 0, y0 = 0, x, y;
    // The first point has no predecessor; without this flag the distance from (0,0) would be
    // counted too.
    bool first = true;
    BeginCurve(object.spline, StepFixed, object.points);
    while (NextCurvePoint(x, y)) {
        if (!first)
            sum += std::hypot(x - x0, y - y0);
        first = false;
        x0 = x;
        y0 = y;
    }
    object.length = sum;
}

// A ruler is its two end points. The number format goes into the text field, which a text object
// uses for its content.
void ViewPolyLines::AddRuler(int style, double x1, double y1, double x2, double y2,
                             double minimum, double maximum, int intervals,
                             const std::string &format) {
    PolyObjectType object;
    object.kind = PolyObjectType::Ruler;
    object.style = std::uint8_t(style);
    object.points = {{float(x1), float(y1)}, {float(x2), float(y2)}};
    object.minimum = minimum;
    object.maximum = maximum;
    object.intervals = intervals;
    object.text = format;
    objects.push_back(std::move(object));
}

void ViewPolyLines::ComputeObjectExtents() {
    // A text reaches half its size (measured at zoom 1) either side of its place.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter measure(&scratch);
    for (const PolyObjectType &object : objects) {
        if (object.kind == PolyObjectType::Text && !object.points.empty()) {
            int bottom = 0, right = 0;
            DrawMarkupText(false, measure, object.text, bottom, right, 0, 0, 1);
            const float x = object.points[0].x, y = object.points[0].y;
            // A text measured as 60 wide and 20 high at (100,50) covers x from 70 to 130 and y
            // from 40 to 60. Dividing by 2.0f keeps the half of odd sizes.
            AddToExtents(x - right / 2.0f, y - bottom / 2.0f);
            AddToExtents(x + right / 2.0f, y + bottom / 2.0f);
            continue;
        }
        // A text without points also gets here and adds nothing.
        for (const PolyPointType &p : object.points)
            AddToExtents(p.x, p.y);
    }
}

namespace {

// The stored letters of the objects' styles, in the order of their numbers.
constexpr char Justifications[] = "LRC";
constexpr char LineStyles[] = "SDH";
constexpr char RulerSides[] = "LRTB";

// A number past the end of the letters gives the first one, so the index stays inside the string.
char StyleLetter(const char *letters, std::uint8_t style) {
    const std::size_t n = std::strlen(letters);
    return letters[style < n ? style : 0];
}

// An unknown letter reads as the first style.
std::uint8_t StyleNumber(const char *letters, char letter) {
    // strchr also finds the closing zero of the string, so a zero letter needs its own test;
    // otherwise it would read as style 3 in "LRC".
    const char *at = std::strchr(letters, letter);
    return at != nullptr && letter != '\0' ? std::uint8_t(at - letters) : 0;
}

}  // namespace

// Texts, polylines and rulers, each kind in a table of its own.
void ViewPolyLines::ReadWrite(int kind) {
    ViewParam::ReadWrite(kind);
    if (kind != KindPolylines)
        return;
    const bool reading = BsMode() == BsRead;
    if (reading && BsSectionFollows("PolyObjects")) {
        ReadEarlierObjects();
        return;
    }
    // Objects are collected here and replace the list only at the end, so the count and the loops
    // never see a half-read list.
    std::vector<PolyObjectType> read;
    std::vector<PolyObjectType> &table = reading ? read : objects;
    auto count = [&](std::uint8_t objectKind) {
        return std::uint16_t(std::count_if(objects.begin(), objects.end(), [&](const PolyObjectType &o) {
            return o.kind == objectKind;
        }));
    };
    // One kind's objects: written from the table, read onto its end.
    auto each = [&](std::uint8_t objectKind, auto &&field) {
        // The number of objects precedes each table. Objects keep their order within a kind but
        // not between kinds: a ruler, a text and a polyline come back as text, polyline, ruler.
        std::uint16_t n = reading ? 0 : count(objectKind);
        BsWord(n);
        if (!reading) {
            for (PolyObjectType &o : objects)
                if (o.kind == objectKind)
                    field(o);
            return;
        }
        for (std::uint16_t i = 0; i < n && BsOk(); ++i) {
            PolyObjectType o;
            o.kind = objectKind;
            field(o);
            // An object cut short by an error is dropped.
            if (BsOk())
                read.push_back(std::move(o));
        }
    };
    // When writing, the letter comes from the style; when reading, BsChar replaces it. Converting
    // back afterwards serves both directions, and also resets an out-of-range style in memory to
    // 0.
    auto styleChar = [&](PolyObjectType &o, const char *letters) {
        char letter = StyleLetter(letters, o.style);
        BsChar(letter);
        o.style = StyleNumber(letters, letter);
    };
    auto point = [&](PolyObjectType &o, std::size_t k) {
        // Makes room for the point when reading, as a new object has none.
        if (o.points.size() <= k)
            o.points.resize(k + 1);
        BsSingle(o.points[k].x);
        BsSingle(o.points[k].y);
    };
    BsBeginSection("Polylines");
    each(PolyObjectType::Text, [&](PolyObjectType &o) {
        point(o, 0);
        styleChar(o, Justifications);
        BsString(o.text);
    });
    each(PolyObjectType::Polyline, [&](PolyObjectType &o) {
        BsBoolean(o.spline);
        BsString(o.title);
        // Stored in single precision. The rounded value is copied back, so after writing, memory
        // holds the same value that was stored.
        float t = float(o.t);
        BsSingle(t);
        o.t = t;
        std::uint32_t color = std::uint32_t(o.color);
        BsCardinal(color);
        o.color = TColor(color);
        BsWord(o.width);
        styleChar(o, LineStyles);
        std::int32_t n = std::int32_t(o.points.size());
        BsInteger(n);
        // A count outside 0 to MaxPolylinePoints marks the input as bad before any point is read.
        if (reading && (n < 0 || n > MaxPolylinePoints))
            BsSetError(BsBadFormat);
        for (std::int32_t k = 0; k < n && BsOk(); ++k)
            point(o, std::size_t(k));
        float length = float(o.length);
        BsSingle(length);
        o.length = length;
    });
    each(PolyObjectType::Ruler, [&](PolyObjectType &o) {
        styleChar(o, RulerSides);
        point(o, 0);
        point(o, 1);
        BsDouble(o.minimum);
        BsDouble(o.maximum);
        // Limited to what the stored 16-bit word can hold; -5 is written as 0, and the object
        // takes that value too.
        std::uint16_t intervals = std::uint16_t(std::clamp(o.intervals, 0, 65535));
        BsWord(intervals);
        o.intervals = intervals;
        BsString(o.text);
    });
    BsEndSection();
    // Runs after all three tables, so an error in the last one also discards the texts and
    // polylines already read.
    if (reading)
        objects = BsOk() ? std::move(table) : std::vector<PolyObjectType>{};
}

// The previous release stored every object with all the fields of any kind,
// in the order they were drawn.
void ViewPolyLines::ReadEarlierObjects() {
    BsBeginSection("PolyObjects");
    std::int32_t count = 0;
    BsInteger(count);
    std::vector<PolyObjectType> read;
    // A negative count reads no objects, and an error ends the loop before the next one.
    for (std::int32_t i = 0; i < count && BsOk(); ++i) {
        PolyObjectType o;
        BsByte(o.kind);
        BsByte(o.style);
        BsWord(o.width);
        std::int32_t color = 0;
        BsInteger(color);
        o.color = TColor(color);
        BsBoolean(o.spline);
        BsString(o.title);
        BsString(o.text);
        BsDouble(o.t);
        BsDouble(o.minimum);
        BsDouble(o.maximum);
        BsInteger(o.intervals);
        BsDouble(o.length);
        std::int32_t n = 0;
        BsInteger(n);
        // The kind comes straight from the input, so it must lie between Text and Ruler before the
        // object is kept.
        if (o.kind < PolyObjectType::Text || o.kind > PolyObjectType::Ruler || n < 0 ||
            n > MaxPolylinePoints)
            BsSetError(BsBadFormat);
        for (std::int32_t k = 0; k < n && BsOk(); ++k) {
            PolyPointType p;
            BsSingle(p.x);
            BsSingle(p.y);
            o.points.push_back(p);
        }
        if (BsOk())
            read.push_back(std::move(o));
    }
    BsEndSection();
    objects = BsOk() ? std::move(read) : std::vector<PolyObjectType>{};
}

}  // namespace viewer
