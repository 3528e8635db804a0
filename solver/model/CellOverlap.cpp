#include "solver/model/CellOverlap.h"

#include "phosphor/services/Wstring.h"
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

// Plane points relative to a centre, for the clipping below.
struct Vec {
    double x, y;
};

double Cross(const Vec &a, const Vec &b) { return a.x * b.y - a.y * b.x; }
double Dot(const Vec &a, const Vec &b) { return a.x * b.x + a.y * b.y; }

// The cell's corners relative to the centre, in the cell's own order. An edge
// of no length posts the warning that the circle crossing of such an edge has
// always posted.
std::vector<Vec> CornersAround(const TGridBlock &block, const TCell &cell, const TPoint &centre) {
    std::vector<Vec> corners;
    corners.reserve(static_cast<std::size_t>(std::max(cell.n, 0)));
    for (int k = 1; k <= cell.n; ++k) {
        const TPoint &a = Corner(block, cell, k);
        const TPoint &b = Corner(block, cell, k + 1);
        const double dx = b.x - a.x, dy = b.y - a.y;
        if (dx * dx + dy * dy < 1e-32)
            SendMessageText(u"Warning: Points are equal.");
        corners.push_back({a.x - centre.x, a.y - centre.y});
    }
    return corners;
}

// Sutherland-Hodgman: the polygon cut to the half-plane left of the line through
// the origin along the direction (Cross(direction, p) >= 0). The polygon need
// not be convex; the half-plane is, so the signed area of the result is exact.
std::vector<Vec> ClipToLeftOf(const std::vector<Vec> &polygon, const Vec &direction) {
    std::vector<Vec> out;
    const std::size_t n = polygon.size();
    out.reserve(n + 2);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec &p = polygon[i];
        const Vec &q = polygon[(i + 1) % n];
        const double dp = Cross(direction, p), dq = Cross(direction, q);
        if (dp >= 0)
            out.push_back(p);
        if ((dp >= 0) != (dq >= 0)) {
            const double t = dp / (dp - dq);
            out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
        }
    }
    return out;
}

// Signed area of the triangle (origin, p, q) inside the disc of the radius
// about the origin: straight pieces of the edge inside the circle, circular
// sectors where it runs outside.
double TriangleInDisc(const Vec &p, const Vec &q, double radius) {
    const double r2 = radius * radius;
    auto sector = [r2](const Vec &a, const Vec &b) { return 0.5 * r2 * std::atan2(Cross(a, b), Dot(a, b)); };
    const Vec d{q.x - p.x, q.y - p.y};
    const double a = Dot(d, d);
    if (!(a > 0))
        return 0;
    // |p + t d|^2 = R^2: a t^2 + 2 b t + c = 0, roots by the cancellation-free form.
    const double b = Dot(p, d);
    const double c = Dot(p, p) - r2;
    const double discriminant = b * b - a * c;
    if (!(discriminant > 0))
        return sector(p, q);
    const double h = -(b + std::copysign(std::sqrt(discriminant), b));
    double t1 = h / a, t2 = h != 0 ? c / h : -t1;
    if (t1 > t2)
        std::swap(t1, t2);
    if (t2 <= 0 || t1 >= 1)
        return sector(p, q);
    const double s1 = std::max(t1, 0.0), s2 = std::min(t2, 1.0);
    const Vec in{p.x + s1 * d.x, p.y + s1 * d.y};
    const Vec out{p.x + s2 * d.x, p.y + s2 * d.y};
    double area = 0.5 * Cross(in, out);
    if (t1 > 0)
        area += sector(p, in);
    if (t2 < 1)
        area += sector(out, q);
    return area;
}

// Area of the polygon (about the origin) inside the disc; -1 when none.
double PolygonInDisc(const std::vector<Vec> &polygon, double radius) {
    double area = 0;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i)
        area += TriangleInDisc(polygon[i], polygon[(i + 1) % n], radius);
    area = std::fabs(area);
    return area > 0 ? area : -1;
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

// The cell is clipped to the sector's wedge and the remaining polygon
// integrated edge by edge against the circle (the area of a polygon inside a
// disc as a sum of signed triangle-disc areas). No point of the cell, the wedge
// or the circle needs to be classified as inside or outside, so cells with a
// corner on the centre, edges along the wedge's radii or corners on the circle
// (a die meshed with a node at its centre and its outline on the circle) come
// out as exactly as any other.
double CellDiscOverlap(const TGridBlock &block, const TCell &cell, const TPoint &centre, double radius) {
    return PolygonInDisc(CornersAround(block, cell, centre), radius);
}

double CellDiscSectorOverlap(const TGridBlock &block, const TCell &cell, const TPoint &centre, double radius,
                             double phi0, double dphi) {
    if (dphi * 180 / Pi > 179.999999)
        SendMessageText(u"Warning: Sector angle of 180 degrees or more.");
    const std::vector<Vec> corners = CornersAround(block, cell, centre);
    if (!(dphi < TwoPi))
        return PolygonInDisc(corners, radius);
    if (!(dphi > 0))
        return -1;
    // A wedge of at most pi is the meeting of two half-planes; a wider one is
    // taken in pieces of at most pi.
    const int pieces = static_cast<int>(std::ceil(dphi / Pi - 1e-12));
    const double width = dphi / std::max(pieces, 1);
    double area = 0;
    for (int i = 0; i < std::max(pieces, 1); ++i) {
        const double from = phi0 + i * width, to = from + width;
        std::vector<Vec> wedge = ClipToLeftOf(corners, {std::cos(from), std::sin(from)});
        wedge = ClipToLeftOf(wedge, {-std::cos(to), -std::sin(to)});
        if (wedge.size() >= 3)
            area += std::max(PolygonInDisc(wedge, radius), 0.0);
    }
    return area > 0 ? area : -1;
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
