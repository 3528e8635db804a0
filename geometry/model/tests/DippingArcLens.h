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

// Two objects cutting across each other within the zero in a box (2.5, 0.3) to
// (2.6, 0.375), turned about (2.565, 0.3): with sag > 0, the lens above on a
// floor split at x = 2.55 whose right part is an arc sagging by sag, the lens's
// return arc following that floor from the split point a hair under it (0.6 to
// 0.8 um) and crossing it at x = 2.55 + along; with sag 0, an unsplit floor and
// a lens whose bottom arc, sharing no end with it, dips 0.6 um under it.
struct CrossingWithinZero {
    double turn;  // degrees
    double sag;
    double along = 0.0112;
    double out = 0;  // moved along x, mm

    std::pair<double, double> At(double x, double y) const {
        const double a = turn * M_PI / 180, u = x - 2.565, v = y - 0.3;
        return {2.565 + out + u * std::cos(a) - v * std::sin(a), 0.3 + u * std::sin(a) + v * std::cos(a)};
    }
    std::pair<double, double> InLens() const { return sag > 0 ? At(2.565, 0.312) : At(2.565, 0.304); }
    std::pair<double, double> InBox() const { return At(2.52, 0.35); }

    // The arcs that cross, by three points each, and the floor line when one of them is that.
    std::vector<Arc> Crossers() const {
        std::vector<Arc> arcs;
        auto arc = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
            const auto [p1, q1] = At(x1, y1);
            const auto [p2, q2] = At(x2, y2);
            const auto [p3, q3] = At(x3, y3);
            arcs.push_back(ArcThrough(p1, q1, p2, q2, p3, q3));
        };
        if (sag > 0) {
            arc(2.55, 0.3, 2.575, 0.3 - sag, 2.6, 0.3);
            // The floor's point at the crossing.
            const double r = (0.025 * 0.025 + sag * sag) / (2 * sag), x = 2.55 + along;
            arc(2.575, 0.325, x, 0.3 - sag + r - std::sqrt(r * r - (x - 2.575) * (x - 2.575)), 2.55, 0.3);
        } else {
            arc(2.555, 0.302, 2.565, 0.2994, 2.575, 0.302);
        }
        return arcs;
    }

    // Where the two cross, with y up.
    std::vector<std::pair<double, double>> Crossings() const {
        const std::vector<Arc> k = Crossers();
        std::vector<std::pair<double, double>> at;
        if (k.size() == 2) {
            const Arc &p = k[0], &q = k[1];
            const double d = std::hypot(q.xc - p.xc, q.yc - p.yc), ux = (q.xc - p.xc) / d, uy = (q.yc - p.yc) / d;
            const double l = (d * d + p.r * p.r - q.r * q.r) / (2 * d), h = std::sqrt(p.r * p.r - l * l);
            for (double sign : {-1.0, 1.0}) at.push_back({p.xc + l * ux - sign * h * uy, p.yc + l * uy + sign * h * ux});
        } else {
            const auto [fx, fy] = At(2.565, 0.3);
            const double ux = std::cos(turn * M_PI / 180), uy = std::sin(turn * M_PI / 180);
            const double along = (k[0].xc - fx) * ux + (k[0].yc - fy) * uy;
            const double ox = fx + along * ux, oy = fy + along * uy, d = std::hypot(k[0].xc - ox, k[0].yc - oy);
            const double h = std::sqrt(k[0].r * k[0].r - d * d);
            for (double sign : {-1.0, 1.0}) at.push_back({ox + sign * h * ux, oy + sign * h * uy});
        }
        return at;
    }

    std::vector<std::pair<char, std::string>> Objects() const {
        std::vector<std::pair<char, std::string>> objects;
        auto line = [&](double x1, double y1, double x2, double y2) {
            const auto [p, q] = At(x1, y1);
            const auto [r, s] = At(x2, y2);
            objects.push_back({'L', "X1=" + Typed(p) + " Y1=" + Typed(q) + " X2=" + Typed(r) + " Y2=" + Typed(s)});
        };
        auto arc = [&](const Arc &k) {
            objects.push_back({'A', "Xc=" + Typed(k.xc) + " Yc=" + Typed(k.yc) + " R=" + Typed(k.r) +
                                        " A1=" + Typed(k.a1) + " A2=" + Typed(k.a2)});
        };
        auto through = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
            const auto [p1, q1] = At(x1, y1);
            const auto [p2, q2] = At(x2, y2);
            const auto [p3, q3] = At(x3, y3);
            arc(ArcThrough(p1, q1, p2, q2, p3, q3));
        };
        const std::vector<Arc> k = Crossers();
        if (sag > 0) {
            line(2.5, 0.3, 2.55, 0.3);
            arc(k[0]);
            through(2.55, 0.3, 2.555, 0.32, 2.575, 0.325);
            arc(k[1]);
        } else {
            line(2.5, 0.3, 2.6, 0.3);
            arc(k[0]);
            through(2.575, 0.302, 2.565, 0.31, 2.555, 0.302);
        }
        line(2.6, 0.3, 2.6, 0.375);
        line(2.6, 0.375, 2.5, 0.375);
        line(2.5, 0.375, 2.5, 0.3);
        return objects;
    }
};

}  // namespace lens_testing
