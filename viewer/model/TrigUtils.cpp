/*
 * Walks integer lines and answers point-in-triangle and interpolation questions. PointInTriangle
 * uses NearLine for the sides and a sum of angles for the inside. Interpolation takes two steps:
 * TrianglePlane fits a plane and records whether it could, then TriangleInterpolate evaluates it
 * or falls back on the two nearest corners. A caller that runs the two steps itself must keep that
 * order.
 */
#include "viewer/model/TrigUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace viewer {

std::vector<TIntPoint> LinePoints(int x1, int y1, int x2, int y2) {
    // LinePointsInto does not check the room it writes to, so the vector gets its full size first
    // and is cut to the returned count afterwards.
    std::vector<TIntPoint> points(MaxLinePoints);
    points.resize(std::size_t(LinePointsInto(x1, y1, x2, y2, points.data())));
    return points;
}

int LinePointsInto(int x1, int y1, int x2, int y2, TIntPoint *out) {
    int count = 0;
    long dx = std::labs(long(x2) - x1), dy = -std::labs(long(y2) - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    long error = dx + dy;
    int x = x1, y = y1;
    while (true) {
        // The last slot is reserved for the end point, so count never passes MaxLinePoints.
        if (count == MaxLinePoints - 1) {
            out[count++] = {x2, y2};
            break;
        }
        out[count++] = {x, y};
        if (x == x2 && y == y2)
            break;
        long twice = 2 * error;
        // Both tests use the same doubled error, so one step can move x and y together. From (0,0)
        // to (3,1) the error starts at 2 and the walk gives (0,0), (1,0), (2,1), (3,1).
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
    return count;
}

double SafeArcTan2(double a, double b) {
    if (std::fabs(b) < 1e-10)
        return a < 0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
    return std::atan2(a, b);
}

bool NearLine(double x1, double y1, double x2, double y2, double px, double py, double tolerance) {
    double dx = x2 - x1, dy = y2 - y1;
    double length = std::hypot(dx, dy);
    if (length < 1e-10) {
        dx = dy = std::numbers::sqrt2 / 2;
    } else {
        dx /= length;
        dy /= length;
    }
    double cross = dx * (py - y1) - dy * (px - x1);
    // The direction has unit length, so cross is the signed distance; a tolerance of 0.01 accepts
    // points up to 0.1 away.
    return cross * cross < tolerance;
}

bool PointInTriangle(bool edgeOption, const double x[3], const double y[3], double px, double py) {
    if (edgeOption) {
        double shortest = HUGE_VAL;
        for (int i = 0; i < 3; ++i) {
            int j = (i + 1) % 3;
            shortest = std::min(shortest, std::fabs(x[j] - x[i]) + std::fabs(y[j] - y[i]));
        }
        double t = 0.001 * shortest;
        // NearLine measures to the endless line through two corners, so this box has to reject
        // points beyond the ends of a side first.
        if (px < *std::min_element(x, x + 3) - t || px > *std::max_element(x, x + 3) + t ||
            py < *std::min_element(y, y + 3) - t || py > *std::max_element(y, y + 3) + t)
            return false;
        for (int i = 0; i < 3; ++i) {
            int j = (i + 1) % 3;
            if (NearLine(x[i], y[i], x[j], y[j], px, py, t))
                return true;
        }
    }
    double angle[3];
    for (int i = 0; i < 3; ++i)
        angle[i] = std::atan2(y[i] - py, x[i] - px);
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        double d = angle[(i + 1) % 3] - angle[i];
        // Turns are brought into (-pi, pi]: from 170 to -170 degrees is 20, not -340. Around an
        // inside point they add up to a full circle of either sign, outside they cancel.
        while (d > std::numbers::pi)
            d -= 2 * std::numbers::pi;
        while (d <= -std::numbers::pi)
            d += 2 * std::numbers::pi;
        sum += d;
    }
    return std::fabs(std::fabs(sum) - 2 * std::numbers::pi) <= 0.1;
}

double CentroidDistance2(const double x[3], const double y[3], double px, double py) {
    double cx = (x[0] + x[1] + x[2]) / 3, cy = (y[0] + y[1] + y[2]) / 3;
    return (px - cx) * (px - cx) + (py - cy) * (py - cy);
}

void TrianglePlane(TTriangle &t) {
    double x21 = t.x[1] - t.x[0], y21 = t.y[1] - t.y[0], v21 = t.value[1] - t.value[0];
    double x31 = t.x[2] - t.x[0], y31 = t.y[2] - t.y[0], v31 = t.value[2] - t.value[0];
    double det = x21 * y31 - x31 * y21;
    // The determinant is twice the signed area; when it is too small, a, b and c keep their old
    // values and must not be used.
    t.planeValid = std::fabs(det) >= 1e-10;
    if (!t.planeValid)
        return;
    t.a = (v21 * y31 - v31 * y21) / det;
    t.b = (x21 * v31 - x31 * v21) / det;
    t.c = t.value[0] - t.a * t.x[0] - t.b * t.y[0];
}

double TriangleInterpolate(const TTriangle &t, double x, double y) {
    if (t.planeValid)
        return t.a * x + t.b * y + t.c;
    // Degenerate: the two nearest corners, weighted inversely by distance.
    int order[3] = {0, 1, 2};
    double distance[3];
    for (int i = 0; i < 3; ++i)
        distance[i] = std::hypot(t.x[i] - x, t.y[i] - y);
    std::sort(order, order + 3, [&](int i, int j) { return distance[i] < distance[j]; });
    double p = t.value[order[0]], q = t.value[order[1]];
    double dp = distance[order[0]], dq = distance[order[1]];
    if (dp + dq <= 1e-10)
        return (p + q) / 2;
    // Each value is weighted by the other corner's distance: 10 at distance 1 and 20 at distance 3
    // give (30 + 20) / 4 = 12.5.
    return (p * dq + q * dp) / (dp + dq);
}

double InterpolateInTriangle(TTriangle &triangle, double x, double y) {
    TrianglePlane(triangle);
    return TriangleInterpolate(triangle, x, y);
}

}  // namespace viewer
