#pragma once

// A lens of two arcs on the split floor of a small box, its return arc leaving
// the split point below the floor, dipping 0.86 um under it (within the zero)
// and crossing it again 0.0117 mm on; mirrored across the upright through the
// split point, then turned about it and placed there. The seven objects as
// "New object" takes them, in millimetres with y up. Shared by the model's
// tests and the window's.

#include "geometry/model/tests/TurnedSplineLens.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace lens_testing {

// An arc typed by its centre, radius and angles (degrees, counter-clockwise from A1 to A2).
struct Arc {
    double xc, yc, r, a1, a2;
};

// The arc through three points, from the first through the second to the third.
inline Arc ArcThrough(double x1, double y1, double x2, double y2, double x3, double y3) {
    const double d = 2 * (x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
    const double s1 = x1 * x1 + y1 * y1, s2 = x2 * x2 + y2 * y2, s3 = x3 * x3 + y3 * y3;
    Arc a;
    a.xc = (s1 * (y2 - y3) + s2 * (y3 - y1) + s3 * (y1 - y2)) / d;
    a.yc = (s1 * (x3 - x2) + s2 * (x1 - x3) + s3 * (x2 - x1)) / d;
    a.r = std::hypot(x1 - a.xc, y1 - a.yc);
    auto angle = [&](double x, double y) {
        const double t = std::atan2(y - a.yc, x - a.xc) * 180 / M_PI;
        return t < 0 ? t + 360 : t;
    };
    double t1 = angle(x1, y1), t2 = angle(x2, y2), t3 = angle(x3, y3);
    // Counter-clockwise from A1 to A2 through the middle point.
    auto ccw = [](double from, double to) { return std::fmod(to - from + 720, 360); };
    if (ccw(t1, t2) > ccw(t1, t3)) std::swap(t1, t3);
    a.a1 = t1;
    a.a2 = t3 < t1 ? t3 + 360 : t3;
    return a;
}

struct DippingArcLens {
    double x, y;     // the split point of the floor
    double turn;     // degrees, about the split point
    bool mirrored;   // across the upright through it, before the turn

    // Where a point given beside the split point (u along the floor, v up from it) lies.
    std::pair<double, double> At(double u, double v) const {
        const double a = turn * M_PI / 180, c = std::cos(a), s = std::sin(a);
        if (mirrored) u = -u;
        return {x + u * c - v * s, y + u * s + v * c};
    }

    // Where the return arc's circle crosses the floor again.
    std::pair<double, double> Crossing() const { return At(2 * 0.0058333333333333, 0); }
    // Inside the lens, and inside the rest of the box.
    std::pair<double, double> InLens() const { return At(0.015, 0.012); }
    std::pair<double, double> InBox() const { return At(-0.03, 0.05); }

    // The box's five sides ('L'), then the arc up and the arc back ('A').
    std::vector<std::pair<char, std::string>> Objects() const {
        std::vector<std::pair<char, std::string>> objects;
        const double box[][2] = {{-0.05, 0}, {0, 0}, {0.05, 0}, {0.05, 0.075}, {-0.05, 0.075}};
        for (int i = 0; i < 5; ++i) {
            const auto [x1, y1] = At(box[i][0], box[i][1]);
            const auto [x2, y2] = At(box[(i + 1) % 5][0], box[(i + 1) % 5][1]);
            objects.push_back({'L', "X1=" + Typed(x1) + " Y1=" + Typed(y1) + " X2=" + Typed(x2) + " Y2=" + Typed(y2)});
        }
        const double arcs[][6] = {{0, 0, 0.005, 0.02, 0.025, 0.025}, {0.025, 0.025, 0.02, 0.005, 0, 0}};
        for (const auto &p : arcs) {
            const auto [x1, y1] = At(p[0], p[1]);
            const auto [x2, y2] = At(p[2], p[3]);
            const auto [x3, y3] = At(p[4], p[5]);
            const Arc a = ArcThrough(x1, y1, x2, y2, x3, y3);
            objects.push_back({'A', "Xc=" + Typed(a.xc) + " Yc=" + Typed(a.yc) + " R=" + Typed(a.r) +
                                        " A1=" + Typed(a.a1) + " A2=" + Typed(a.a2)});
        }
        return objects;
    }
};

}  // namespace lens_testing
