/*
 * Tests points against segments by projecting the point onto the segment: with a (0,0), b (10,0)
 * and p (5,3) the nearest point is (5,0) and the squared distance 9.
 */
#include "viewer/model/MtUtils.h"

#include <algorithm>
#include <cmath>

namespace viewer {

float PointSegDistSqr(PointF a, PointF b, PointF p) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = dx * dx + dy * dy;
    float qx = a.x, qy = a.y;
    // Avoids dividing by a squared length near zero.
    if (length >= 1e-10f) {
        const float r = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0f, 1.0f);
        qx = a.x + r * dx;
        qy = a.y + r * dy;
    }
    return (p.x - qx) * (p.x - qx) + (p.y - qy) * (p.y - qy);
}

bool NearSegmentTest(PointF a, PointF b, PointF p, float tol) {
    auto nearEnd = [&](PointF e) { return std::abs(p.x - e.x) <= tol && std::abs(p.y - e.y) <= tol; };
    if (nearEnd(a) || nearEnd(b))
        return true;
    // Cheap rejection before the distance is worked out.
    if (p.x < std::min(a.x, b.x) - tol || p.x > std::max(a.x, b.x) + tol ||
        p.y < std::min(a.y, b.y) - tol || p.y > std::max(a.y, b.y) + tol)
        return false;
    return PointSegDistSqr(a, b, p) < tol * tol;
}

}  // namespace viewer
