#include "viewer/model/VvPolyLines.h"

#include "viewer/model/RWUtils.h"

#include <algorithm>
#include <cmath>

namespace viewer {

void ViewPolyLines::Create(bool modelOnly, platform::IniFile *settings) {
    ViewParam::Create(modelOnly, settings);
}

void ViewPolyLines::Destroy() {
    groups.clear();
    objects.clear();
    ViewParam::Destroy();
}

void ViewPolyLines::Clear(int level) {
    ViewParam::Clear(level);
    if (level == ClearAll)
        groups.clear();
    if (level == ClearAll || level == ClearData)
        objects.clear();
}

int ViewPolyLines::AddGroup(const std::string &title, char mirror) {
    if (int(groups.size()) >= MaxGroups)
        return 0;
    groups.push_back(PolyGroupType{title, mirror, 0});
    return int(groups.size());
}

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
    object.width = std::uint16_t(std::clamp(width, 0, 65535));
    object.color = color;
    object.spline = spline;
    object.title = title;
    object.t = t;
    objects.push_back(std::move(object));
}

bool ViewPolyLines::AddPolylinePoint(double x, double y) {
    if (objects.empty() || objects.back().kind != PolyObjectType::Polyline)
        return false;
    std::vector<PolyPointType> &points = objects.back().points;
    if (int(points.size()) >= MaxPolylinePoints)
        return false;
    points.push_back({float(x), float(y)});
    return true;
}

void ViewPolyLines::MeasurePolyline() {
    if (objects.empty())
        return;
    PolyObjectType &object = objects.back();
    // Along the curve as it is drawn: a spline is longer than its chords.
    double sum = 0, x0 = 0, y0 = 0, x, y;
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
    for (const PolyObjectType &object : objects)
        for (const PolyPointType &p : object.points)
            AddToExtents(p.x, p.y);
}

void ViewPolyLines::ReadWrite(int kind) {
    ViewParam::ReadWrite(kind);
    if (kind != KindPolylines)
        return;
    BsBeginSection("PolyObjects");
    std::int32_t count = std::int32_t(objects.size());
    BsInteger(count);
    if (BsMode() == BsRead)
        objects.clear();
    for (std::int32_t i = 0; i < count && BsOk(); ++i) {
        PolyObjectType scratch;
        PolyObjectType &object = BsMode() == BsRead ? scratch : objects[std::size_t(i)];
        BsByte(object.kind);
        BsByte(object.style);
        BsWord(object.width);
        BsInteger(object.color);
        BsBoolean(object.spline);
        BsString(object.title);
        BsString(object.text);
        BsDouble(object.t);
        BsDouble(object.minimum);
        BsDouble(object.maximum);
        BsInteger(object.intervals);
        BsDouble(object.length);
        std::int32_t n = std::int32_t(object.points.size());
        BsInteger(n);
        for (std::int32_t k = 0; k < n && BsOk(); ++k) {
            PolyPointType p = BsMode() == BsRead ? PolyPointType{} : object.points[std::size_t(k)];
            BsSingle(p.x);
            BsSingle(p.y);
            if (BsMode() == BsRead && BsOk())
                object.points.push_back(p);
        }
        if (BsMode() == BsRead && BsOk())
            objects.push_back(std::move(scratch));
    }
    BsEndSection();
}

}  // namespace viewer
