/*
 * Walks a list of points either straight from point to point or along a cubic through them,
 * handing out one position per call. BeginCurve copies the points and resets the walk, then
 * NextCurvePoint is called until it returns false. On a spline it advances t within a segment and
 * has SegmentCoefficients work out new cubics each time it enters the next one.
 */
#include "viewer/model/VvSpln.h"

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

constexpr double FixedStep = 0.005;
constexpr double SmallestStep = 1e-4;

}  // namespace

void ViewSplains::BeginCurve(bool spline, int mode, const std::vector<PolyPointType> &points) {
    splineWalk = spline;
    stepMode = mode;
    segment = 0;
    heldSegment = 0;
    t = 0;
    dt = 0.5;
    count = int(points.size());
    // Two extra entries let segment s read work[s - 1] to work[s + 2] without bounds checks, since
    // s stops at count - 1.
    work.resize(std::size_t(count) + 2);
    if (count == 0)
        return;
    work[0] = points.front();
    std::copy(points.begin(), points.end(), work.begin() + 1);
    work[std::size_t(count) + 1] = points.back();
}

void ViewSplains::SegmentCoefficients(int s) {
    if (s == heldSegment)
        return;
    heldSegment = s;
    const PolyPointType &p0 = work[std::size_t(s - 1)], &p1 = work[std::size_t(s)];
    const PolyPointType &p2 = work[std::size_t(s + 1)], &p3 = work[std::size_t(s + 2)];
    const float x[4] = {p0.x, p1.x, p2.x, p3.x}, y[4] = {p0.y, p1.y, p2.y, p3.y};
    for (int k = 0; k < 2; ++k) {
        const float *v = k == 0 ? x : y;
        // At t = 0 the cubic gives v[1] and at t = 1 it gives v[2], so neighbouring segments meet
        // at the listed points.
        a[k] = (-v[0] + 3 * v[1] - 3 * v[2] + v[3]) / 2;
        b[k] = (2 * v[0] - 5 * v[1] + 4 * v[2] - v[3]) / 2;
        c[k] = (v[2] - v[0]) / 2;
        d[k] = v[1];
    }
}

bool ViewSplains::NextCurvePoint(double &x, double &y) {
    if (!splineWalk) {
        if (segment >= count)
            return false;
        ++segment;
        x = work[std::size_t(segment)].x;
        y = work[std::size_t(segment)].y;
        return true;
    }
    t += dt;
    // Half a step of slack absorbs rounding in t: at dt = 0.005 the limit is 1.0025, so the end
    // near t = 1 is still returned.
    if (segment == 0 || t > 1 + dt / 2) {
        if (segment + 1 >= count)
            return false;
        ++segment;
        SegmentCoefficients(segment);
        if (stepMode == StepFixed) {
            dt = FixedStep;
        } else {
            // The first g = 1, 1/2, 1/4 ... whose point lies within a pixel of the start.
            const double pixels = std::abs(double(scale));
            double g = 1;
            auto offset = [&](int k) { return std::abs(((a[k] * g + b[k]) * g + c[k]) * g) * pixels; };
            while (g >= SmallestStep && (offset(0) > 1 || offset(1) > 1))
                g /= 2;
            dt = std::max(g, SmallestStep);
        }
        t = 0;
    }
    x = ((a[0] * t + b[0]) * t + c[0]) * t + d[0];
    y = ((a[1] * t + b[1]) * t + c[1]) * t + d[1];
    return true;
}

}  // namespace viewer
