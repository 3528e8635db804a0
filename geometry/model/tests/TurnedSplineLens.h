#pragma once

// A spline lens resting with its node on the floor of a small box, the floor a
// line or an arc, turned about its node (after a mirror across the upright
// through it): the six objects as "New object" takes them, in millimetres with
// y up. The node lies at (nodeX, NodeY); the bend of the spline beside its node
// is below the rounding of stored points far out, which is what the tests of
// the split at the node probe. Shared by the model's tests and the window's.

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace lens_testing {

// A number as typed into "New object".
inline std::string Typed(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", v);
    return std::string(buffer);
}

struct TurnedSplineLens {
    static constexpr double NodeY = 1.5;

    bool arc;       // the floor an arc (else a line)
    double turn;    // degrees, about the node
    bool mirrored;  // across the upright through the node, before the turn

    // Where a point given beside the node (x along the floor, y up from it) lies.
    std::pair<double, double> At(double nodeX, double x, double y) const {
        const double a = turn * M_PI / 180, c = std::cos(a), s = std::sin(a);
        const double u = mirrored ? -x : x;
        return {nodeX + u * c - y * s, NodeY + u * s + y * c};
    }

    // The floor ('A' or 'L'), the box's other three sides ('L'), the spline
    // ('S') and the line closing the lens ('L'), each with its typed text.
    std::vector<std::pair<char, std::string>> Objects(double nodeX) const {
        const auto points = [&](std::vector<std::pair<double, double>> ps) {
            std::string text;
            for (std::size_t i = 0; i < ps.size(); ++i) {
                const auto [x, y] = At(nodeX, ps[i].first, ps[i].second);
                const std::string n = std::to_string(i + 1);
                text += (i ? " X" : "X") + n + "=" + Typed(x) + " Y" + n + "=" + Typed(y);
            }
            return text;
        };
        // The arc floor: radius 2 about a centre 2 below the node, its ends at the box's sides.
        const auto [xc, yc] = At(nodeX, 0, -2);
        const double rim = arc ? 1.436491673 - 1.5 : 0;
        return {{arc ? 'A' : 'L', arc ? "Xc=" + Typed(xc) + " Yc=" + Typed(yc) + " R=2 A1=" +
                                            Typed(75.52248781 + turn) + " A2=" + Typed(104.4775122 + turn)
                                      : points({{-0.5, 0}, {0.5, 0}})},
                {'L', points({{0.5, rim}, {0.5, -0.3}})},
                {'L', points({{0.5, -0.3}, {-0.5, -0.3}})},
                {'L', points({{-0.5, -0.3}, {-0.5, rim}})},
                {'S', points({{-0.3, 0.2}, {0, 0}, {0.3, 0.2}})},
                {'L', points({{0.3, 0.2}, {-0.3, 0.2}})}};
    }
};

}  // namespace lens_testing
