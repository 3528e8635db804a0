#include "solver/model/CellOverlap.h"

#include "phosphor/Wstring.h"
#include "solver/model/SolverChannel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 2 * Pi;

TPoint At(double x, double y) {
    TPoint p;
    p.x = x;
    p.y = y;
    return p;
}

// The angle of p around the centre in [0, 2 pi).
double AngleAround(const TPoint &p, const TPoint &centre) {
    double a = std::atan2(p.y - centre.y, p.x - centre.x);
    if (a < 0)
        a += TwoPi;
    return a >= TwoPi ? 0 : a;
}

const TPoint &Corner(const TGridBlock &block, const TCell &cell, int k) { return block.NodeAt(cell.Node(k)); }

// The area of a polygon of points in list order, with the circle segments of
// every pair of consecutive points (the last with the first) that an arc of the
// region joins; the reference for the arcs is the mean of the points.
// A fallback serves where the mean lies on a chord (all points on one line, as
// for a half disc): a point on the polygon's side of that chord.
double PolygonWithArcs(const std::vector<TPoint> &points, const TPoint &centre, double radius, const TCell &cell,
                       const TGridBlock &block, const TPoint *fallback) {
    const std::size_t n = points.size();
    double twice = 0;
    TPoint mean;
    for (std::size_t i = 0; i < n; ++i) {
        const TPoint &a = points[i];
        const TPoint &b = points[(i + 1) % n];
        twice += a.x * b.y - b.x * a.y;
        mean.x += a.x / static_cast<double>(n);
        mean.y += a.y / static_cast<double>(n);
    }
    double area = std::fabs(twice) / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const TPoint &p = points[i];
        const TPoint &q = points[(i + 1) % n];
        const double chord = std::hypot(q.x - p.x, q.y - p.y);
        const bool onChord = std::fabs(2 * TriangleSignedArea(mean, p, q)) <= 1e-12 * radius * chord;
        const TPoint &reference = onChord && fallback ? *fallback : mean;
        const double piece = CircleSegmentArea(p, q, centre, radius, cell, block, &reference);
        if (piece > 0)
            area += piece;
    }
    return area;
}

// The reach test of the ring overlaps: the cell holds the ring's centre, or
// its centre lies near enough to the ring (judged at the first node that is
// not far inside the inner circle).
bool MayReachRing(const TCell &cell, const TPoint &centre, double rMin, double rMax, const TGridBlock &block) {
    if (PointInCell(centre, cell, block))
        return true;
    const double width = rMax - rMin;
    const double d = std::hypot(cell.centre.x - centre.x, cell.centre.y - centre.y);
    for (int k = 1; k <= cell.n; ++k) {
        const TPoint &node = Corner(block, cell, k);
        if (std::hypot(node.x - centre.x, node.y - centre.y) >= rMin - width)
            return d < rMax + cell.reach + 0.001 * width;
    }
    return false;
}

}  // namespace

// ---- the map ----------------------------------------------------------------------

void TCellOverlapEntry::Destroy() {
    rings.clear();
    sectors.clear();
    areas.clear();
    count = 0;
    capacity = 0;
    cellArea = 0;
}

void TCellOverlap::Resize(int n) {
    nCells = std::max(n, 0);
    entries.assign(static_cast<std::size_t>(nCells) + 1, TCellOverlapEntry());
}

void TCellOverlap::Destroy() {
    nCells = 0;
    entries.assign(1, TCellOverlapEntry());
}

bool TCellOverlap::Add(int ring, int sector, double area, TCellOverlapEntry &entry) {
    if (!(area > 0))
        return false;
    for (int i = 0; i < entry.count; ++i) {
        if (entry.rings[static_cast<std::size_t>(i)] == ring && entry.sectors[static_cast<std::size_t>(i)] == sector) {
            SendMessageText(u"Warnung: cell already included.");
            return false;
        }
    }
    if (entry.count == entry.capacity) {
        entry.capacity += 5;
        entry.rings.resize(static_cast<std::size_t>(entry.capacity));
        entry.sectors.resize(static_cast<std::size_t>(entry.capacity));
        entry.areas.resize(static_cast<std::size_t>(entry.capacity));
    }
    const std::size_t at = static_cast<std::size_t>(entry.count);
    entry.rings[at] = ring;
    entry.sectors[at] = sector;
    entry.areas[at] = area;
    ++entry.count;
    return true;
}

bool TCellOverlap::CheckAreas(double total) {
    const int limit = nCells / 100 + 1;
    int mismatches = 0;
    double sum = 0;
    for (int i = 1; i <= nCells; ++i) {
        TCellOverlapEntry &entry = Entry(i);
        double s = 0;
        for (int k = 0; k < entry.count; ++k)
            s += entry.areas[static_cast<std::size_t>(k)];
        const double a = entry.cellArea;
        if (std::fabs(s - a) > 0.1 * a) {
            SendMessageText(FormatPattern(u"Warning: Area mismatch in cell %i.", {i}));
            ++mismatches;
        }
        // The shares are made to sum to the cell's area (nothing to scale without shares).
        if (std::fabs(s - a) > 0.0001 * a && s > 0)
            for (int k = 0; k < entry.count; ++k)
                entry.areas[static_cast<std::size_t>(k)] *= a / s;
        sum += s;
        if (mismatches > limit)
            return false;
    }
    return std::fabs(sum - total) <= 0.01 * total;
}

// ---- geometry ---------------------------------------------------------------------

bool SegmentsIntersect(const TPoint &a1, const TPoint &a2, const TPoint &b1, const TPoint &b2, TPoint &point) {
    // a1 + s (a2 - a1) = b1 + u (b2 - b1), by Cramer's rule.
    const double ax = a2.x - a1.x, ay = a2.y - a1.y;
    const double bx = b2.x - b1.x, by = b2.y - b1.y;
    const double cx = b1.x - a1.x, cy = b1.y - a1.y;
    const double det = bx * ay - ax * by;
    const double ns = bx * cy - by * cx;
    const double nu = ax * cy - ay * cx;
    // Parallel lines, or |s| or |u| above 1: no crossing.
    if (std::fabs(det) < 1e-120 || std::fabs(det) < std::fabs(ns) || std::fabs(det) < std::fabs(nu))
        return false;
    const double s = ns / det;
    const double u = nu / det;
    if (!(s >= 0 && s <= 1 && u >= 0 && u <= 1))
        return false;
    point = a1;
    point.x = a1.x + s * ax;
    point.y = a1.y + s * ay;
    return true;
}

int SegmentCircleIntersect(const TPoint &centre, double radius, const TPoint &a, const TPoint &b,
                           std::vector<TPoint> &points, int &count) {
    count = 0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double u = dx * dx + dy * dy;
    if (u < 1e-32) {
        SendMessageText(u"Warning: Points are equal.");
        return 0;
    }
    const double ex = a.x - centre.x, ey = a.y - centre.y;
    const double h = dx * ex + dy * ey;
    const double q = h * h - u * (ex * ex + ey * ey - radius * radius);
    auto along = [&](double t) { return At(a.x + t * dx, a.y + t * dy); };
    int crossings = 0;
    if (std::fabs(q) < 1e-16) {
        const double t = -h / u;
        if (t >= 0 && t <= 1) {
            points.push_back(along(t));
            ++count;
            ++crossings;
        }
        return crossings;
    }
    if (q < 0)
        return 0;
    const double root = std::sqrt(q);
    const double t1 = (-root - h) / u;
    const double t2 = (root - h) / u;
    if (t1 <= 0 && 0 < t2) {
        points.push_back(a);
        ++count;
    } else if (0 < t1 && t1 <= 1) {
        points.push_back(along(t1));
        ++count;
        ++crossings;
    }
    if (t2 >= 1 && t1 < 1) {
        points.push_back(b);
        ++count;
    } else if (0 <= t2 && t2 < 1) {
        points.push_back(along(t2));
        ++count;
        ++crossings;
    }
    return crossings;
}

bool AddDistinctPoint(const TPoint &point, std::vector<TPoint> &list, double tolerance) {
    for (const TPoint &p : list)
        if (std::fabs(p.x - point.x) < tolerance && std::fabs(p.y - point.y) < tolerance)
            return false;
    list.push_back(point);
    return true;
}

double TriangleSignedArea(const TPoint &a, const TPoint &b, const TPoint &c) {
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

double CircleSegmentArea(const TPoint &p, const TPoint &q, const TPoint &centre, double radius, const TCell &cell,
                         const TGridBlock &block, const TPoint *reference) {
    const double rp = std::hypot(p.x - centre.x, p.y - centre.y);
    const double rq = std::hypot(q.x - centre.x, q.y - centre.y);
    if (std::fabs(rp - radius) > 1e-6 * radius || std::fabs(rq - radius) > 1e-6 * radius)
        return -1;
    const double phiP = AngleAround(p, centre);
    const double phiQ = AngleAround(q, centre);
    const double phiM = (phiP + phiQ) / 2;
    const double disc = Pi * radius * radius;
    // g: the sector between the two angles on the side of their mean angle;
    // first: the piece cut off by the chord on that side, second: the rest.
    const double g = disc * std::fabs(phiQ - phiP) / TwoPi;
    const double h = std::fabs(TriangleSignedArea(p, q, centre));
    const double first = g > disc - g ? g + h : g - h;
    const double second = g > disc - g ? disc - g - h : disc - g + h;
    if (!reference)
        return PointInCell(centre, cell, block) ? std::max(first, second) : std::min(first, second);
    const double side = TriangleSignedArea(*reference, p, q);
    auto borders = [&](const TPoint &m) {
        const double s = TriangleSignedArea(m, p, q);
        return s * side < 0 && PointInCell(m, cell, block);
    };
    const TPoint m = At(centre.x + radius * std::cos(phiM), centre.y + radius * std::sin(phiM));
    if (borders(m))
        return first;
    const TPoint opposite = At(centre.x - radius * std::cos(phiM), centre.y - radius * std::sin(phiM));
    if (borders(opposite))
        return second;
    return -1;
}

int FindSupportPoint(const std::vector<TPoint> &points, const std::vector<bool> &active, const TPoint &pivot,
                     double tolerance) {
    const std::size_t n = points.size();
    // Among several support points (collinear with the pivot, as the sector's
    // centre and the crossings on its radii are) the nearest one comes next, so
    // that the wrapping visits every point of a hull edge in order.
    int best = -1;
    double bestLength = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!active[i])
            continue;
        const TPoint &candidate = points[i];
        const double length = std::hypot(candidate.x - pivot.x, candidate.y - pivot.y);
        if (length <= 0)
            continue;
        bool left = false, right = false;
        for (std::size_t j = 0; j < n && !(left && right); ++j) {
            if (j == i)
                continue;
            const TPoint &other = points[j];
            if (std::fabs(other.x - pivot.x) < 1e-15 && std::fabs(other.y - pivot.y) < tolerance)
                continue;
            // Signed distance of the point from the line pivot-candidate.
            const double d = 2 * TriangleSignedArea(pivot, candidate, other) / length;
            if (d > tolerance)
                left = true;
            else if (d < -tolerance)
                right = true;
        }
        if (!(left && right) && (best < 0 || length < bestLength)) {
            best = static_cast<int>(i);
            bestLength = length;
        }
    }
    return best;
}

// ---- areas ------------------------------------------------------------------------

double CellDiscOverlap(const TGridBlock &block, const TCell &cell, const TPoint &centre, double radius) {
    const double disc = Pi * radius * radius;
    const double tolerance = 1e-8 * std::sqrt(std::min(disc, std::fabs(cell.area)));
    std::vector<TPoint> region;
    std::vector<TPoint> part;
    for (int k = 1; k <= cell.n; ++k) {
        part.clear();
        int count = 0;
        SegmentCircleIntersect(centre, radius, Corner(block, cell, k), Corner(block, cell, k + 1), part, count);
        for (const TPoint &p : part)
            AddDistinctPoint(p, region, tolerance);
    }
    if (region.size() < 2)
        return PointInCell(centre, cell, block) ? disc : -1;
    if (region.size() == 2)
        return CircleSegmentArea(region[0], region[1], centre, radius, cell, block, nullptr);
    return PolygonWithArcs(region, centre, radius, cell, block, nullptr);
}

double CellDiscSectorOverlap(const TGridBlock &block, const TCell &cell, const TPoint &centre, double radius,
                             double phi0, double dphi) {
    if (dphi * 180 / Pi > 179.999999)
        SendMessageText(u"\u0423\u0433\u043e\u043b \u0441\u0435\u0433\u043c\u0435\u043d\u0442\u0430 "
                        u"\u0431\u043e\u043b\u044c\u0448\u0435 180 \u0433\u0440\u0430\u0434\u0443\u0441\u043e\u0432.");
    const double t = std::max(1e-6 * std::sqrt(std::min(Pi * radius * radius, std::fabs(cell.area))), 1e-6);
    const TPoint a0 = At(centre.x + radius * std::cos(phi0), centre.y + radius * std::sin(phi0));
    const TPoint a1 = At(centre.x + radius * std::cos(phi0 + dphi), centre.y + radius * std::sin(phi0 + dphi));
    std::vector<TPoint> region;
    for (int k = 1; k <= cell.n; ++k) {
        TPoint crossing;
        for (const TPoint *end : {&a0, &a1})
            if (SegmentsIntersect(Corner(block, cell, k), Corner(block, cell, k + 1), centre, *end, crossing))
                AddDistinctPoint(crossing, region, 0.001 * t);
    }
    for (const TPoint *p : {&centre, &a0, &a1})
        if (PointInCell(*p, cell, block))
            AddDistinctPoint(At(p->x, p->y), region, 0.001 * t);
    std::vector<TPoint> part;
    for (int k = 1; k <= cell.n; ++k) {
        part.clear();
        int count = 0;
        SegmentCircleIntersect(centre, radius, Corner(block, cell, k), Corner(block, cell, k + 1), part, count);
        for (const TPoint &p : part) {
            double relative = std::fmod(AngleAround(p, centre) - phi0 + 1e-5, TwoPi);
            if (relative < 0)
                relative += TwoPi;
            if (relative <= dphi + 2e-5)
                AddDistinctPoint(p, region, t);
        }
    }
    if (region.size() < 2)
        return -1;
    if (region.size() == 2)
        return CircleSegmentArea(region[0], region[1], centre, radius, cell, block, nullptr);

    // Convex-hull order by gift wrapping from the first collected point.
    std::vector<TPoint> ordered{region[0]};
    std::vector<bool> active(region.size(), true);
    active[0] = false;
    for (;;) {
        const int next = FindSupportPoint(region, active, ordered.back(), 0.0001 * t);
        if (next < 0)
            break;
        ordered.push_back(region[static_cast<std::size_t>(next)]);
        active[static_cast<std::size_t>(next)] = false;
    }
    // For a half disc every point lies on the diameter: the reference then lies
    // on the far side of it from the arc.
    const double bisector = phi0 + dphi / 2;
    const TPoint behind = At(centre.x - 0.5 * radius * std::cos(bisector), centre.y - 0.5 * radius * std::sin(bisector));
    return PolygonWithArcs(ordered, centre, radius, cell, block, &behind);
}

double CellRingOverlap(const TCell &cell, const TPoint &centre, double r1, double r2, const TGridBlock &block) {
    const double rMin = std::min(r1, r2), rMax = std::max(r1, r2);
    if (!MayReachRing(cell, centre, rMin, rMax, block))
        return -1;
    const double inner = std::max(CellDiscOverlap(block, cell, centre, rMin), 0.0);
    const double outer = CellDiscOverlap(block, cell, centre, rMax);
    return outer < 0 ? -1 : outer - inner;
}

double CellRingSectorOverlap(const TCell &cell, const TPoint &centre, double r1, double r2, double phi0, double dphi,
                             const TGridBlock &block) {
    const double rMin = std::min(r1, r2), rMax = std::max(r1, r2);
    if (!MayReachRing(cell, centre, rMin, rMax, block))
        return -1;
    const double inner = std::max(CellDiscSectorOverlap(block, cell, centre, rMin, phi0, dphi), 0.0);
    const double outer = CellDiscSectorOverlap(block, cell, centre, rMax, phi0, dphi);
    return outer < 0 ? -1 : outer - inner;
}
