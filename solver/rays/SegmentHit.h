#pragma once

#include "solver/model/GridModel.h"
#include "solver/rays/Emitter.h"

#include <algorithm>
#include <cmath>

// The hit test of a ray with one profile segment turned about the axis (a
// cone, a cylinder or a flat annulus), inline: the cell walk makes it for
// every edge of every cell a ray crosses.

// Profile segment s, between profile nodes s and s + 1.
struct TSurfaceSegment {
    double r1 = 0;
    double r2 = 0;
    double dr = 0;
    double z1 = 0;
    double z2 = 0;
    double dz = 0;
    double slope = 0;  // dr/dz; 1e16 for a flat segment
    double minimumHit = 1e-8;
    // How far past its ends (as a share of dz) a hit still counts, so that a
    // ray through the joint of two segments meets one of them.
    double slack = 0.001;
};

// What the hit test derives from a segment alone, worked out once where the
// same segment is tested again and again (the cell walk's edge table).
struct TSegmentTerms {
    enum Kind : int { OnAxis, Flat, Cone };
    explicit TSegmentTerms(const TSurfaceSegment &segment)
        : kind(segment.r1 < 1e-12 && segment.r2 <= 1e-12 ? OnAxis
               : segment.dz < 1e-8                       ? Flat
                                                         : Cone) {
        const double zMin = std::min(segment.z1, segment.z2), zMax = std::max(segment.z1, segment.z2);
        // The height window of the quick rejection, widened well past the
        // slack and rounding.
        const double pad = segment.slack * segment.dz + 1e-9 * (segment.dz + std::fabs(zMin) + std::fabs(zMax));
        zLow = zMin - pad;
        zHigh = zMax + pad;
        heightSlack = -segment.slack * segment.dz;
        slope2 = segment.slope * segment.slope;
        r2Slope = segment.r2 * segment.slope;
        const double inner = std::min(segment.r1, segment.r2), outer = std::max(segment.r1, segment.r2);
        inner2 = inner * inner;
        outer2 = outer * outer;
    }

    Kind kind;
    double zLow = 0;
    double zHigh = 0;
    double heightSlack = 0;  // -slack dz
    double slope2 = 0;
    double r2Slope = 0;
    double inner2 = 0;  // smaller end radius squared
    double outer2 = 0;
};

// The terms of a line that depend on its direction alone, kept while the
// direction stays (a ray's straight flight through many cells).
struct TDirectionTerms {
    // Made again when the direction differs from the last one.
    void Follow(const TPoint &direction) {
        if (known && direction.x == d.x && direction.y == d.y && direction.z == d.z)
            return;
        d = direction;
        planar = d.x * d.x + d.y * d.y;
        inverseDz = std::fabs(d.z) > 1e-12 ? 1 / d.z : 0;
        known = true;
    }

    TPoint d;
    double planar = 0;     // dx^2 + dy^2
    double inverseDz = 0;  // 1 / dz, 0 for a line nearly level
    bool known = false;
};

// A ray's line with the sums that the hit tests of every segment share, made
// once per step of the ray.
struct TRayLine {
    explicit TRayLine(const TRayState &ray)
        : p(ray.position), d(ray.direction), planar(d.x * d.x + d.y * d.y), along(p.x * d.x + p.y * d.y),
          radius2(p.x * p.x + p.y * p.y), inverseDz(std::fabs(d.z) > 1e-12 ? 1 / d.z : 0) {}
    // The same, with the direction's terms made before (for the ray's direction).
    TRayLine(const TRayState &ray, const TDirectionTerms &direction)
        : p(ray.position), d(ray.direction), planar(direction.planar), along(p.x * d.x + p.y * d.y),
          radius2(p.x * p.x + p.y * p.y), inverseDz(direction.inverseDz) {}

    const TPoint &p;
    const TPoint &d;
    double planar;     // dx^2 + dy^2
    double along;      // px dx + py dy
    double radius2;    // px^2 + py^2
    double inverseDz;  // 1 / dz, 0 for a line nearly level
};

// Where the line runs through a cone's height window (widened well past its
// slack and rounding), from just behind the start on: the line's distances
// lo and hi, false for a nearly level line (whose window is not worked out).
inline bool HeightWindowSpan(const TSegmentTerms &terms, const TRayLine &line, double &lo, double &hi) {
    if (line.inverseDz == 0)
        return false;
    lo = (terms.zLow - line.p.z) * line.inverseDz;
    hi = (terms.zHigh - line.p.z) * line.inverseDz;
    if (lo > hi)
        std::swap(lo, hi);
    lo = std::max(lo, -1e-6 * (hi - lo) - 1e-12);
    return true;
}

// True when the quadratic A t^2 + 2 B t + C of a cone keeps its sign over the
// window's span [lo, hi] (hi > lo): no hit can be there, and the roots need
// not be computed.
inline bool NoRootInSpan(double lo, double hi, double A, double B, double C) {
    const double gLo = (A * lo + 2 * B) * lo + C;
    const double gHi = (A * hi + 2 * B) * hi + C;
    // Same sign at both ends with the vertex -B/A outside: monotone between
    // (both tested, for one branch less).
    return (gLo * gHi > 0) & ((B + A * lo) * (B + A * hi) > 0);
}

// The height window of a segment: a point counts when it lies within the
// segment's height range or outside it by at most half its slack times the
// range.
inline bool InHeightWindow(const TSurfaceSegment &segment, const TSegmentTerms &terms, double z) {
    const double w = segment.dz - std::fabs(segment.z1 - z) - std::fabs(z - segment.z2);
    return w >= terms.heightSlack;
}

// Where the segments of a surface can be met: no farther from the axis than
// rMax2 (squared) and between the heights zLow and zHigh, both padded far past
// the hit tests' slack and rounding. The default reaches everywhere.
struct TProfileReach {
    // Widened to take the segment in.
    void Include(const TSurfaceSegment &segment) {
        const double rMax = std::max(std::fabs(segment.r1), std::fabs(segment.r2));
        const double zMin = std::min(segment.z1, segment.z2), zMax = std::max(segment.z1, segment.z2);
        const double pad = 1e-6 * (1 + zMax - zMin + std::fabs(zMin) + std::fabs(zMax));
        const double r = rMax * (1 + 1e-6) + 1e-6;
        if (!any) {
            rMax2 = r * r;
            zLow = zMin - pad;
            zHigh = zMax + pad;
            any = true;
            return;
        }
        rMax2 = std::max(rMax2, r * r);
        zLow = std::min(zLow, zMin - pad);
        zHigh = std::max(zHigh, zMax + pad);
    }

    double rMax2 = HUGE_VAL;
    double zLow = -HUGE_VAL;
    double zHigh = HUGE_VAL;
    bool any = false;
};

// True when the line, from its start on, stays farther from the axis than the
// reach wherever it runs between the reach's heights: it meets none of the
// segments there.
inline bool OutOfReach(const TProfileReach &reach, const TRayLine &line) {
    double lo = 0, hi = HUGE_VAL;
    if (line.inverseDz != 0) {
        const double a = (reach.zLow - line.p.z) * line.inverseDz;
        const double b = (reach.zHigh - line.p.z) * line.inverseDz;
        lo = std::max(std::min(a, b), 0.0);
        hi = std::max(a, b);
        if (hi < lo)
            return true;
    }
    // The distance from the axis squared is a convex quadratic in t: its least
    // value over the window.
    const double t = line.planar > 0 ? std::clamp(-line.along / line.planar, lo, hi) : lo;
    return (line.planar * t + 2 * line.along) * t + line.radius2 > reach.rMax2;
}

// True with the distance t along the line when it meets the segment; ahead
// tells whether the line may meet it again further on (a cone's second root
// inside the window, or a nearly linear case where that is not worked out).
[[gnu::always_inline]] inline bool IntersectSegment(const TSurfaceSegment &segment, const TSegmentTerms &terms,
                                                   const TRayLine &line, double &t, bool &ahead) {
    t = 0;
    ahead = false;
    // A segment on the axis has no area.
    if (terms.kind == TSegmentTerms::OnAxis)
        return false;
    const TPoint &P = line.p;
    const TPoint &d = line.d;
    if (terms.kind == TSegmentTerms::Flat) {
        // A flat annulus: the hit's radius strictly between the segment's ends,
        // compared squared.
        if (std::fabs(d.z) < 1e-16)
            return false;
        t = line.inverseDz != 0 ? (segment.z1 - P.z) * line.inverseDz : (segment.z1 - P.z) / d.z;
        if (t < segment.minimumHit)
            return false;
        const double hx = P.x + t * d.x, hy = P.y + t * d.y;
        const double rho2 = hx * hx + hy * hy;
        return rho2 > terms.inner2 && rho2 < terms.outer2;
    }
    // The cone rho(z) = r2 + slope (z - z2): A t^2 + 2 B t + C = 0.
    const double s = segment.slope;
    const double sdz = s * d.z;
    const double A = line.planar - sdz * sdz;
    const bool linear = std::fabs(A) <= 1e-8;
    // Away from the nearly linear case, a window wholly behind the start
    // (hi < lo) has no hit, before the rest of the quadratic is made.
    double lo = 0, hi = 0;
    const bool span = !linear && HeightWindowSpan(terms, line, lo, hi);
    if (span && hi < lo)
        return false;
    const double pz = P.z - segment.z2;
    const double rz = s * pz + segment.r2;
    const double B = line.along - terms.slope2 * pz * d.z - terms.r2Slope * d.z;
    const double C = line.radius2 - rz * rz;
    if (linear) {
        if (std::fabs(B) < 1e-15)
            return false;
        t = -C / (2 * B);
        ahead = true;
    } else {
        if (span && hi > lo && NoRootInSpan(lo, hi, A, B, C))
            return false;
        const double D = B * B - A * C;
        if (D < 0)
            return false;
        const double root = std::sqrt(D);
        const double inverse = 1 / A;
        const double t1 = (root - B) * inverse;
        const double t2 = (-root - B) * inverse;
        t = std::min(t1, t2);
        if (t <= segment.minimumHit)
            t = std::max(t1, t2);
        if (t1 > 0 && t2 > 0) {
            const bool in1 = InHeightWindow(segment, terms, P.z + t1 * d.z);
            const bool in2 = InHeightWindow(segment, terms, P.z + t2 * d.z);
            if (!in1 && !in2)
                return false;
            if (in2 && !in1)
                t = t2;
            else if (in1 && !in2)
                t = t1;
            ahead = in1 && in2 && t < std::max(t1, t2);
            return true;
        }
    }
    return InHeightWindow(segment, terms, P.z + t * d.z) && t > segment.minimumHit;
}

[[gnu::always_inline]] inline bool IntersectSegment(const TSurfaceSegment &segment, const TRayLine &line, double &t,
                                                   bool &ahead) {
    return IntersectSegment(segment, TSegmentTerms(segment), line, t, ahead);
}

[[gnu::always_inline]] inline bool IntersectSegment(const TSurfaceSegment &segment, const TRayLine &line, double &t) {
    bool ahead = false;
    return IntersectSegment(segment, line, t, ahead);
}
