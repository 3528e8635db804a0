/*
 * Keeps the arcs and circles of a drawing in a table counted from 1, each record naming its points
 * by index; a start point of 0 makes it a circle with its centre in MiddlePoint and a rim point in
 * EndPoint. Centre, radius and angles are worked out from the points by ComputeArcGeometry and
 * cached in the record until the points move. Drawing, areas and contour tests then step along the
 * curve with BeginArcWalk and NextArcPoint. Many members run the DwgLines version first and add
 * the arcs' share. Changes to the shape end in ChangedGeometry.
 */
#include "geometry/model/DwArcs.h"

#include "foundation/ClrScheme.h"
#include "foundation/CrcSum.h"
#include "foundation/RWUtils.h"
#include "foundation/Utils.h"
#include "geometry/model/EdgeWalks.h"
#include "platform/Check.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2 * Pi;
constexpr double HalfPi = Pi / 2;
// One degree reckoned with pi = 3.14: the smallest walk step.
constexpr double MinWalkStep = 0.017444445;
// 15 degrees reckoned with pi = 3.14: below it the chord to the middle point stands
// in for the tangent at a contour joint.
constexpr double TangentChordLimit = 0.26166667;
// More chords than this never make an export closer to its arc.
constexpr int MaxExportPoints = 100000;

QString SegmentNumberText(double v) {
    return QString::fromStdString(platform::FormatFixed(v, 6)).trimmed();
}

// Model y grows downwards and the exported y upwards, hence the two sign changes.
QString SegmentLine(double x1, double y1, double x2, double y2) {
    return SegmentNumberText(x1) + QLatin1Char(' ') + SegmentNumberText(-y1) + QLatin1Char(' ') +
           SegmentNumberText(x2) + QLatin1Char(' ') + SegmentNumberText(-y2);
}

// Smallest angle between two directions.
double AngleGap(double a, double b) {
    // Takes the short way round: 350 and 10 degrees differ by 340, which gives 20.
    double d = std::fmod(std::fabs(a - b), TwoPi);
    return d > Pi ? TwoPi - d : d;
}

// Whole degrees of an angle, halves to even; a whole turn reads 0.
int WholeDegrees(double angle) {
    const int d = int(std::nearbyint(angle / Pi * 180.0));
    return (d == 360 || d == -360) ? 0 : d;
}

// How far off a line, in pixels, a clicked position may be and still lie on it: a
// click is known to a pixel either way.
constexpr double ClickPixels = 2;

QString NoArcThroughPoints() {
    return QStringLiteral("No arc passes through these points: they lie on one line or the ends meet.");
}

}  // namespace

// One slot more than MaxArcs, because slot 0 stays unused and 0 can mean "no arc". The table has
// its full size from the start and only ArcCount changes, so a reference to a record stays valid
// while arcs are added.
DwgArcs::DwgArcs(GeomEditorServices *editor, ProjectHubServices *hub,
                 const platform::IniFile *settings)
    : EdgeLayer(editor, hub, settings), Arcs(MaxArcs + 1) {}

// Both entries are filled even for a circle, whose start is then 0; the result tells whether they
// are real ends.
bool DwgArcs::EdgeEnds(int n, std::uint16_t ends[2]) const {
    const ArcRecType &a = Arcs[n];
    ends[0] = a.StartPoint;
    ends[1] = a.EndPoint;
    return !a.IsCircle();
}

// Lists the points in use without the 0 of a circle: middle and end for a circle, start, middle
// and end for an arc. Callers tell the two apart by the count, 2 or 3, and rely on this order.
int DwgArcs::ArcPointRefs(int n, std::uint16_t refs[3]) const {
    const ArcRecType &a = Arcs[n];
    int k = 0;
    if (!a.IsCircle()) refs[k++] = a.StartPoint;
    refs[k++] = a.MiddlePoint;
    refs[k++] = a.EndPoint;
    return k;
}

// ---------------------------------------------------------------------------
// Table

int DwgArcs::FindArcById(std::int32_t id) const {
    // The sign of an id is the direction an edge is taken in, so both signs find the same arc, and
    // 0 finds none. The search closes in from both ends of the table: with five arcs it looks at 1
    // and 5, 2 and 4, then 3. A late arc is thus found as fast as an early one.
    if (id == 0) return 0;
    // Not std::llabs: g++ 12.2 -O2 turned that, inlined into some callers, into a
    // neg + cmov that gave -id for every positive id.
    const std::int64_t a = std::int64_t(id) * (id < 0 ? -1 : 1);
    for (int i = 1, j = ArcCount; i <= j; ++i, --j) {
        if (Arcs[i].Id == a) return i;
        if (Arcs[j].Id == a) return j;
    }
    return 0;
}

int DwgArcs::FindArcByPoint(int p) const {
    for (int i = 1; i <= ArcCount; ++i) {
        const ArcRecType &a = Arcs[i];
        if (a.StartPoint == p || a.MiddlePoint == p || a.EndPoint == p) return i;
    }
    return 0;
}

int DwgArcs::FindFirstSelectedArc() const {
    for (int i = 1; i <= ArcCount; ++i)
        if (HasMark(Arcs[i].Flags, Of::Selected)) return i;
    return 0;
}

bool DwgArcs::IsCircle(std::int32_t id) const {
    const int n = FindArcById(id);
    return n != 0 && Arcs[n].IsCircle();
}

// The one place where a record is added, for arcs and, with start 0, for circles. A full table
// gives an error text, but an invalid point index returns with the text empty. Callers that must
// know whether an arc was made therefore also compare ArcCount before and after.
void DwgArcs::AddArcByPoints(int start, int middle, int end, QString &error) {
    error.clear();
    if (ArcCount >= MaxArcs) {
        error = QStringLiteral("Too many arcs.");
        return;
    }
    LUCIDRA_CHECK((start == 0 || ValidPoint(start)) && ValidPoint(middle) && ValidPoint(end));
    if ((start != 0 && !ValidPoint(start)) || !ValidPoint(middle) || !ValidPoint(end)) return;
    // Without a hook the id is the new arc's place in the table, so it has to be taken before
    // ArcCount goes up.
    const std::int32_t id = HookNewId ? HookNewId() : ArcCount + 1;
    ArcRecType &a = Arcs[++ArcCount];
    a = ArcRecType();
    a.Id = id;
    a.StartPoint = std::uint16_t(start);
    a.MiddlePoint = std::uint16_t(middle);
    a.EndPoint = std::uint16_t(end);
    a.Frame = CurrentFrame;
    a.Colour = CurrentColour;
    a.Width = CurrentWidth;
    // The serial tells this arc from a later one that was given the same id; pasting depends on
    // it.
    a.Serial = NewSerial();
    ChangedGeometry();
}

// An arc of the current frame with these ends (either way round) whose curve passes
// through the middle position: the same arc, whichever point of it was clicked.
bool DwgArcs::ArcDuplicateAt(float x1, float y1, float xm, float ym, float x2, float y2) const {
    const double zero2 = double(GeomZero) * GeomZero;
    for (int i = 1; i <= ArcCount; ++i) {
        const ArcRecType &a = Arcs[i];
        if (a.IsCircle() || a.Frame != CurrentFrame) continue;
        // Squared distances for both pairings of the ends, since an arc drawn from the other end
        // is still the same arc. Squares are compared with squares, so no root is needed.
        const double s1 = PointDistSqr(a.StartPoint, x1, y1), e2 = PointDistSqr(a.EndPoint, x2, y2);
        const double s2 = PointDistSqr(a.StartPoint, x2, y2), e1 = PointDistSqr(a.EndPoint, x1, y1);
        if (!((s1 < zero2 && e2 < zero2) || (s2 < zero2 && e1 < zero2))) continue;
        double measure = 0;
        // Tests whether the position lies on the curve instead of comparing middle points. Two
        // arcs with the same ends on opposite sides are thereby kept apart.
        if (HitTestArc(i, xm, ym, GeomZero, measure)) return true;
    }
    return false;
}

// A circle of the current frame with this centre and radius.
bool DwgArcs::CircleDuplicateAt(float cx, float cy, float r) const {
    for (int i = 1; i <= ArcCount; ++i) {
        if (!Arcs[i].IsCircle() || Arcs[i].Frame != CurrentFrame) continue;
        float x, y, radius;
        GetCircleGeometry(i, x, y, radius);
        if (std::fabs(x - cx) < GeomZero && std::fabs(y - cy) < GeomZero && std::fabs(radius - r) < GeomZero)
            return true;
    }
    return false;
}

// Whether an arc made on these positions could be drawn: ends closer than GeomZero
// are found as one point, and three points on one line make no circle.
bool DwgArcs::ArcPassesThrough(const ModelPoint (&p)[3]) const {
    const double dx = double(p[2].X) - p[0].X, dy = double(p[2].Y) - p[0].Y;
    if (dx * dx + dy * dy < double(GeomZero) * GeomZero) return false;
    ArcGeometryType g;
    return ArcBy3Points(p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y, g);
}

// A middle clicked that close to the line through the ends lies on it: an arc
// through it would be a circle of any size.
bool DwgArcs::MiddleOnEndsLine(int s, int m, int e) const {
    const double ex = double(Points[e].X) - Points[s].X, ey = double(Points[e].Y) - Points[s].Y;
    const double mx = double(Points[m].X) - Points[s].X, my = double(Points[m].Y) - Points[s].Y;
    const double chord = std::hypot(ex, ey);
    // The cross product divided by the chord length is the distance of the middle from the line.
    // With Scale 100 the limit is 0.02 units: for ends (0, 0) and (4, 0) and a middle at (2, 0.01)
    // the distance is 0.04 / 4 = 0.01, so the middle counts as on the line.
    return chord > 0 && std::fabs(ex * my - ey * mx) / chord < ClickPixels / Scale;
}

// Makes an arc from three clicked positions. Points are added first and the checks run on the
// points actually used, because an end may have been joined to a point nearby. If any check fails,
// the points added here are taken away again, so a refused arc leaves the drawing as it was.
void DwgArcs::AddArcBy3Points(QString &error, float x1, float y1, float xm, float ym, float x2,
                              float y2) {
    error.clear();
    if (ArcCount >= MaxArcs) {
        error = QStringLiteral("Too many arcs.");
        return;
    }
    BeginUpdate();
    // The points are drawn only once the arc is known to be taken.
    ++RedrawSuspend;
    const int pointsBefore = PointCount;
    int s = 0, m = 0, e = 0;
    FindOrAddPoint(s, error, x1, y1);
    // AppendPoint has no way to report a full table, so the room for the middle point is checked
    // here.
    if (error.isEmpty() && PointCount >= MaxPoints) error = QStringLiteral("Too many points.");
    if (error.isEmpty()) {
        AppendPoint(xm, ym);
        m = PointCount;
        FindOrAddPoint(e, error, x2, y2);
    }
    --RedrawSuspend;
    ArcGeometryType g;
    // Both ends can be found as one point although their positions differ, which leaves no arc.
    // The pixel test against the line is skipped in ExactMode, where coordinates were typed and
    // not clicked.
    if (error.isEmpty() && (s == e || !ArcBy3Points(Points[s].X, Points[s].Y, Points[m].X, Points[m].Y,
                                                   Points[e].X, Points[e].Y, g) ||
                            (!ExactMode && MiddleOnEndsLine(s, m, e))))
        error = NoArcThroughPoints();
    // The middle point is always a new one, so only positions can tell a duplicate.
    if (error.isEmpty() && DuplicateCheck &&
        ArcDuplicateAt(Points[s].X, Points[s].Y, Points[m].X, Points[m].Y, Points[e].X,
                       Points[e].Y))
        error = QStringLiteral("This arc already exists.");
    if (error.isEmpty()) AddArcByPoints(s, m, e, error);
    if (error.isEmpty()) {
        // Only done for an arc that was taken, so a refused one does not widen the box of new
        // objects.
        for (int p : {s, m, e}) ExtendNewObjectsBox(Points[p].X, Points[p].Y);
        DrawArc(0, ArcCount);
        for (int p : {s, m, e}) DrawPoint(0, p);
        ChangedGeometry();
    } else {
        // Points found rather than added have numbers up to pointsBefore and stay.
        DropPointsAbove(pointsBefore);
    }
    EndUpdate();
}

// Stores a circle as two points: the centre and a rim point straight to its left. The rim point
// only carries the radius, so it is flagged as inner and hidden.
void DwgArcs::AddCircle(QString &error, float cx, float cy, float r) {
    error.clear();
    if (ArcCount >= MaxArcs) {
        error = QStringLiteral("Too many arcs.");
        return;
    }
    if (DuplicateCheck) {
        for (int i = 1; i <= ArcCount; ++i) {
            const ArcRecType &a = Arcs[i];
            if (!a.IsCircle() || a.Frame != CurrentFrame) continue;
            // Refreshes the cached centre and radius from the points before comparing, as the
            // cache may be older than the last move.
            GetCircleGeometry(i, a.CentreX, a.CentreY, a.Radius);
            if (std::fabs(a.CentreX - cx) < GeomZero && std::fabs(a.CentreY - cy) < GeomZero &&
                std::fabs(a.Radius - r) < GeomZero) {
                error = QStringLiteral("This circle already exists.");
                return;
            }
        }
    }
    // Holds back drawing while the two points are added, because the rim point gets its hidden
    // mark only afterwards.
    ++RedrawSuspend;
    int c = 0, q = 0;
    AddPoint(error, cx, cy);
    if (error.isEmpty()) {
        c = PointCount;
        AddPoint(error, float(double(cx) - r), cy);
    }
    if (error.isEmpty()) {
        q = PointCount;
        IncludeMark(Points[q].Flags, Of::InnerPoint);
        IncludeMark(Points[q].Flags, Of::HiddenPoint);
        AddArcByPoints(0, c, q, error);
    }
    --RedrawSuspend;
    if (!error.isEmpty()) return;
    DrawArc(0, ArcCount);
    ChangedGeometry();
}

// Removes one arc and closes the gap, keeping the order of the rest. Arcs behind it get a number
// one lower, so a loop that deletes must run downwards or stay at the same index.
void DwgArcs::DeleteArc(int n) {
    LUCIDRA_CHECK(ValidArc(n));
    if (!ValidArc(n)) return;
    // Called while the record is still in place, so the receiver can still look the arc up by its
    // id.
    if (HookObjectDeleted) HookObjectDeleted(Arcs[n].Id);
    std::uint16_t refs[3];
    const int k = ArcPointRefs(n, refs);
    // Must come before the shift below: afterwards slot n holds another arc's points.
    MarkDeletionCandidates(PointRefs(refs, k));
    // With five arcs and n = 2, records 3 to 5 move to 2 to 4, and the old last slot is then
    // reset.
    std::move(Arcs.begin() + n + 1, Arcs.begin() + ArcCount + 1, Arcs.begin() + n);
    Arcs[ArcCount] = ArcRecType();
    --ArcCount;
    ChangedGeometry();
    IdsReleased = true;
}

// Closes up the table in one pass by copying the kept records forward. It reads only the cached
// state, so an arc whose geometry has not been computed yet is kept; ComputeArcGeometry has to run
// first for a bad one to go.
void DwgArcs::DeleteDegenerateArcs() {
    int kept = 0;
    for (int i = 1; i <= ArcCount; ++i)
        if (Arcs[i].GeomState != AgsDegenerate) Arcs[++kept] = Arcs[i];
    if (kept == ArcCount) return;
    for (int i = kept + 1; i <= ArcCount; ++i) Arcs[i] = ArcRecType();
    ArcCount = std::uint16_t(kept);
    IdsReleased = true;
}

// ---------------------------------------------------------------------------
// Geometry cache and walk

bool DwgArcs::ComputeArcGeometry(int n) const {
    if (!ValidArc(n)) return false;
    const ArcRecType &a = Arcs[n];
    std::uint32_t crc = 0;
    if (!a.IsCircle()) PointCoordChecksum(a.StartPoint, crc);
    PointCoordChecksum(a.MiddlePoint, crc);
    PointCoordChecksum(a.EndPoint, crc);
    // The checksum of the coordinates tells when a point has moved, so code that moves points need
    // not know which arcs use them. A state of AgsNone forces the work even if the checksum
    // happens to match.
    if (crc != a.PointsCrc || a.GeomState == AgsNone) {
        bool ok = false;
        const bool refsOk = (a.IsCircle() || ValidPoint(a.StartPoint)) && ValidPoint(a.MiddlePoint) &&
                            ValidPoint(a.EndPoint);
        if (refsOk && a.IsCircle()) {
            GetCircleGeometry(n, a.CentreX, a.CentreY, a.Radius);
            // A circle always runs from 0 to a full turn, so the walks and length sums need no
            // special case for it.
            a.StartAngle = 0;
            a.EndAngle = FullTurn;
            // A circle of no size has no outline to walk.
            ok = a.Radius > 0 && std::isfinite(a.Radius);
        } else if (refsOk) {
            const PointRecType &s = Points[a.StartPoint], &m = Points[a.MiddlePoint],
                               &e = Points[a.EndPoint];
            ArcGeometryType g;
            ok = ArcBy3Points(s.X, s.Y, m.X, m.Y, e.X, e.Y, g);
            if (ok) {
                a.CentreX = g.cx;
                a.CentreY = g.cy;
                a.Radius = g.r;
                a.StartAngle = g.angle1;
                a.EndAngle = g.angle2;
            }
        }
        // Stored for a degenerate arc as well, so it is not tried again until one of its points
        // moves.
        a.PointsCrc = crc;
        a.GeomState = ok ? AgsValid : AgsDegenerate;
    }
    return a.GeomState == AgsValid;
}

// Needed after reading a table: the records then hold new points, and the old state must not pass
// for theirs.
void DwgArcs::InvalidateArcGeometry() {
    for (int i = 1; i <= ArcCount; ++i) {
        Arcs[i].PointsCrc = 0;
        Arcs[i].GeomState = AgsNone;
    }
}

// Works straight from the points and not from the cache, so it is right even in the middle of a
// change. A bad index or reference gives zeros.
void DwgArcs::GetCircleGeometry(int n, float &cx, float &cy, float &r) const {
    cx = cy = r = 0;
    if (!ValidArc(n)) return;
    const ArcRecType &a = Arcs[n];
    if (!ValidPoint(a.MiddlePoint) || !ValidPoint(a.EndPoint)) return;
    cx = Points[a.MiddlePoint].X;
    cy = Points[a.MiddlePoint].Y;
    r = Dist(cx, cy, Points[a.EndPoint].X, Points[a.EndPoint].Y);
}

// Reads the cached circle, so ComputeArcGeometry must have succeeded before. The sine is
// subtracted because y grows downwards; angles thus run anticlockwise on the screen.
void DwgArcs::ArcPointAtAngle(int n, double angle, float &x, float &y) const {
    const ArcRecType &a = Arcs[n];
    x = float(a.CentreX + a.Radius * std::cos(angle));
    y = float(a.CentreY - a.Radius * std::sin(angle));
}

// Prepares a walk from the start to the end of an arc; false means there is nothing to walk. There
// is a single walk state for the whole layer, so a walk must be finished or given up before
// another begins, and a DrawArc in between would replace it.
bool DwgArcs::BeginArcWalk(int n, int mode) const {
    if (!ComputeArcGeometry(n)) return false;
    const ArcRecType &a = Arcs[n];
    walk.Cx = a.CentreX;
    walk.Cy = a.CentreY;
    walk.R = a.Radius;
    walk.StartAngle = a.StartAngle;
    walk.EndAngle = a.EndAngle;
    if (a.IsCircle()) {
        // The walk of a circle starts and ends at angle 0, the rightmost point, and not at the
        // stored rim point.
        walk.FirstX = walk.LastX = float(walk.Cx + walk.R);
        walk.FirstY = walk.LastY = float(walk.Cy);
    } else {
        // The ends come from the points themselves, not from the rounded centre and radius, so
        // neighbouring edges meet exactly.
        walk.FirstX = Points[a.StartPoint].X;
        walk.FirstY = Points[a.StartPoint].Y;
        walk.LastX = Points[a.EndPoint].X;
        walk.LastY = Points[a.EndPoint].Y;
    }
    // Mode 1 cuts the sweep into 100 steps whatever the zoom. Otherwise a step covers about 3
    // pixels: a radius of 100 pixels gives asin(0.03), about 0.03 radians or some 210 steps for a
    // circle. The cap of 0.5 keeps tiny circles to steps of 30 degrees at most.
    double step = mode == 1 ? std::fabs(walk.EndAngle - walk.StartAngle) / 100
                            : std::asin(std::min(3.0 / (walk.R * Scale), 0.5));
    // Written as a negation so that a step that is not a number is replaced too. The floor also
    // applies to mode 1: a sweep of 1 radian would ask for steps of 0.01 and gets about 0.0174, so
    // fewer than 100.
    if (!(step >= MinWalkStep)) step = MinWalkStep;
    // Angles fall on a clockwise arc, and the step takes that sign.
    walk.Step = walk.EndAngle < walk.StartAngle ? -step : step;
    walk.Angle = walk.StartAngle;
    walk.Phase = 0;
    return true;
}

// Gives the points one by one: phase 0 is the exact start, phase 1 the points between, phase 2 the
// end of the walk. The step that would pass the end angle returns the exact end point instead, so
// the last piece is usually shorter. After that it returns false and leaves x and y alone.
bool DwgArcs::NextArcPoint(float &x, float &y) const {
    if (walk.Phase == 0) {
        x = walk.FirstX;
        y = walk.FirstY;
        walk.Phase = 1;
        return true;
    }
    if (walk.Phase != 1) return false;
    walk.Angle += walk.Step;
    const bool passed = walk.Step > 0 ? walk.Angle > walk.EndAngle : walk.Angle < walk.EndAngle;
    if (!passed) {
        x = float(walk.Cx + walk.R * std::cos(walk.Angle));
        y = float(walk.Cy - walk.R * std::sin(walk.Angle));
        return true;
    }
    x = walk.LastX;
    y = walk.LastY;
    walk.Phase = 2;
    return true;
}

// The place for marks and labels, which must lie on the outline. A circle therefore gives its
// topmost point and not its centre, and an arc the point at half its sweep, which need not be the
// stored middle point. A degenerate arc still gets a place, its middle point, so its fault mark
// can be drawn.
void DwgArcs::GetArcMidPoint(int n, float &x, float &y) const {
    x = y = 0;
    if (!ValidArc(n)) return;
    const ArcRecType &a = Arcs[n];
    if (a.IsCircle()) {
        float cx, cy, r;
        GetCircleGeometry(n, cx, cy, r);
        x = cx;
        y = cy - r;
    } else if (ComputeArcGeometry(n)) {
        ArcPointAtAngle(n, (double(a.StartAngle) + a.EndAngle) / 2, x, y);
    } else if (ValidPoint(a.MiddlePoint)) {
        x = Points[a.MiddlePoint].X;
        y = Points[a.MiddlePoint].Y;
    }
}

// Here t runs from 0 at the start to 1 at the end. The cached geometry must be up to date.
void DwgArcs::GetArcPointAt(int n, double t, float &x, float &y) const {
    const ArcRecType &a = Arcs[n];
    ArcPointAtAngle(n, a.StartAngle + (double(a.EndAngle) - a.StartAngle) * t, x, y);
}

// ---------------------------------------------------------------------------
// Queries

bool DwgArcs::HitTestArc(int n, float x, float y, float tolerance, double &measure) const {
    measure = 0;
    if (!ComputeArcGeometry(n)) return false;
    const ArcRecType &a = Arcs[n];
    const double r = a.Radius, t = tolerance;
    // A cheap box test rejects far positions before any angle is worked out.
    if (x < a.CentreX - (r + t) || x > a.CentreX + (r + t) || y < a.CentreY - (r + t) ||
        y > a.CentreY + (r + t))
        return false;
    measure = CircleDistSqr(a.Radius, a.CentreX, a.CentreY, x, y);
    if (measure > t * t) return false;
    if (a.IsCircle()) return true;
    // Near one of its three points the arc is hit at once. Without this a position at the very end
    // could fail the angle test by rounding, or by lying just past the end.
    for (std::uint16_t p : {a.StartPoint, a.MiddlePoint, a.EndPoint})
        if (std::fabs(double(Points[p].X) - x) < t && std::fabs(double(Points[p].Y) - y) < t)
            return true;
    const double u = DirectionAngle(float(double(x) - a.CentreX), float(double(a.CentreY) - y));
    const double lo = std::min(a.StartAngle, a.EndAngle), hi = std::max(a.StartAngle, a.EndAngle);
    if (u >= lo && u <= hi) return true;
    // The sweep may reach below 0 or past a full turn, so the direction is tried once more a turn
    // away. For an arc from -30 to 60 degrees, a direction of 345 becomes -15 and counts as on it.
    const double u2 = u >= 0 ? u - TwoPi : u + TwoPi;
    return u2 >= lo && u2 <= hi;
}

// The box of the three points widened by the circle's extreme in every axis
// direction k*pi/2 that the arc's angle range holds, so an arc of more than 270
// degrees gets all the extremes it passes.
BoundsType DwgArcs::GetArcBounds(int n) const {
    ModelBox box;
    if (!ValidArc(n)) return box;
    const ArcRecType &a = Arcs[n];
    if (a.IsCircle()) {
        // Writes the circle's centre and radius into its cached fields without touching the
        // checksum; the values come from the current points.
        GetCircleGeometry(n, a.CentreX, a.CentreY, a.Radius);
        box.Extend(double(a.CentreX) - a.Radius, double(a.CentreY) - a.Radius);
        box.Extend(double(a.CentreX) + a.Radius, double(a.CentreY) + a.Radius);
        return box;
    }
    std::uint16_t refs[3];
    const int k = ArcPointRefs(n, refs);
    ExtendBoundsByPoints(PointRefs(refs, k), box);
    if (!ComputeArcGeometry(n)) return box;
    // The cached angles are floats: an extreme at an end's angle is that end,
    // whose exact position is in the box already (the top of a dome ending on
    // the axis would otherwise put the float centre's hair of x into it).
    constexpr double EndAngleTolerance = 1e-5;
    const double lo = std::min(a.StartAngle, a.EndAngle), hi = std::max(a.StartAngle, a.EndAngle);
    const double cx = a.CentreX, cy = a.CentreY, r = a.Radius;
    // Nine quarter turns from -360 to 360 degrees cover sweeps on either side of 0. An arc from 45
    // to 135 degrees holds only q = 1, so only the top is added.
    for (int q = -4; q <= 4; ++q) {
        const double angle = q * HalfPi;
        if (angle < lo + EndAngleTolerance || angle > hi - EndAngleTolerance) continue;
        // The remainder in C++ keeps the sign, so 4 is added before taking it again: q = -1 gives
        // 3, the bottom.
        switch (((q % 4) + 4) % 4) {
        case 0: box.Extend(cx + r, cy); break;  // right
        case 1: box.Extend(cx, cy - r); break;  // top (y taken upwards)
        case 2: box.Extend(cx - r, cy); break;  // left
        default: box.Extend(cx, cy + r); break;  // bottom
        }
    }
    return box;
}

// Looks for a place on the arc where the whole label is visible: the middle first, then places
// from the start towards the end. False means no label is drawn and x and y are unchanged.
bool DwgArcs::GetArcLabelPlace(int n, const QString &text, float &x, float &y) {
    if (!ComputeArcGeometry(n)) return false;
    static const double fractions[] = {0.5, 0.1, 0.2, 0.3, 0.4, 0.6, 0.7, 0.8, 0.9};
    for (double t : fractions) {
        float px, py;
        GetArcPointAt(n, t, px, py);
        if (!RectVisible(LabelRect(text, px, py))) continue;
        x = px;
        y = py;
        return true;
    }
    return false;
}

// The order is left, right, top, bottom. For an unknown id the array is left as it was.
void DwgArcs::GetCircleExtremePoints(std::int32_t id, ModelPoint points[4]) const {
    const int n = FindArcById(id);
    if (!n) return;
    float cx, cy, r;
    GetCircleGeometry(n, cx, cy, r);
    points[0] = {cx - r, cy};
    points[1] = {cx + r, cy};
    points[2] = {cx, cy - r};
    points[3] = {cx, cy + r};
}

bool DwgArcs::IsPointInsideCircle(std::int32_t id, float x, float y) const {
    const int n = FindArcById(id);
    if (!n) return false;
    float cx, cy, r;
    GetCircleGeometry(n, cx, cy, r);
    const double dx = double(x) - cx, dy = double(y) - cy;
    return dx * dx + dy * dy < double(r) * r;
}

// Marks pairs of circles that all but coincide. All four extreme points must lie within 5 percent
// of the smaller radius of each other: radii 10 and 10.2 round one centre differ by 0.2 against a
// limit of 0.5 and are marked, while 10 and 11 are not.
bool DwgArcs::MarkOverlappingCircles(int frame) {
    bool any = false;
    for (int i = 1; i <= ArcCount; ++i) {
        if (!Arcs[i].IsCircle() || Arcs[i].Frame != frame || !ComputeArcGeometry(i)) continue;
        for (int j = i + 1; j <= ArcCount; ++j) {
            if (!Arcs[j].IsCircle() || Arcs[j].Frame != frame || !ComputeArcGeometry(j)) continue;
            const ArcRecType &a = Arcs[i], &b = Arcs[j];
            const double s = 0.05 * std::min(a.Radius, b.Radius);
            auto close = [s](double x1, double y1, double x2, double y2) {
                return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2) < s * s;
            };
            const double ax = a.CentreX, ay = a.CentreY, ar = a.Radius;
            const double bx = b.CentreX, by = b.CentreY, br = b.Radius;
            if (close(ax + ar, ay, bx + br, by) && close(ax, ay + ar, bx, by + br) &&
                close(ax - ar, ay, bx - br, by) && close(ax, ay - ar, bx, by - br)) {
                IncludeMark(Arcs[i].Flags, Of::Faulty);
                IncludeMark(Arcs[j].Flags, Of::Faulty);
                any = true;
            }
        }
    }
    return any;
}

// ---------------------------------------------------------------------------
// Selecting and drawing

void DwgArcs::SelectArc(char mode, int n) {
    LUCIDRA_CHECK(ValidArc(n));
    if (!ValidArc(n)) return;
    ArcRecType &a = Arcs[n];
    const bool was = HasMark(a.Flags, Of::Selected);
    const bool now = mode == 'Y' ? true : mode == 'N' ? false : !was;
    // Needed for more than speed: the use counts of the points go up on selecting and down on
    // unselecting, so a repeated 'Y' would leave them too high.
    if (now == was) return;
    SetSelected(now, a.SelOrder, a.Flags);
    std::uint16_t refs[3];
    const int k = ArcPointRefs(n, refs);
    ChangeUseCount(now, PointRefs(refs, k));
    DrawArc(0, n);
    DrawArcMark(n);
}

// Draws one arc in about 3-pixel steps. Nothing is drawn while redrawing is suspended or for a
// degenerate arc.
void DwgArcs::DrawArc(int drawType, int n) {
    if (RedrawSuspend != 0 || DrawingSuspended() || !ValidArc(n)) return;
    if (!BeginArcWalk(n, 2)) return;
    const ArcRecType &a = Arcs[n];
    const int state = FrameState(a.Frame);
    const bool selected = HasMark(a.Flags, Of::Selected);
    const TColor colour = (state == 1 && !selected) || state == 2
                              ? SchemeColor(11)
                              : ObjectColour(drawType, selected, a.Colour);
    // Width 0 gives the thin pen, used instead of the arc's own width while the view is moving or
    // fast drawing is on.
    int mode = PmCopy, style = PsSolid, width = (FastMode || MouseViewChange) ? 0 : a.Width;
    if (DragMode) {
        std::uint16_t refs[3];
        const int k = ArcPointRefs(n, refs);
        // Inverting pixels twice restores them, so an arc that moves with the drag can be wiped by
        // drawing it again. This includes an unselected arc with one point on a selected object.
        if (AnySelectedOrUsed(PointRefs(refs, k))) mode = PmNot;
        if (selected) style = PsDot;
    }
    BeginUpdate();
    SetPen(mode, style, colour, width);
    float x = 0, y = 0;
    NextArcPoint(x, y);
    int lx, ly;
    ModelToScreen(x, y, lx, ly);
    int sx = lx, sy = ly;
    bool lastDrawn = true;
    while (NextArcPoint(x, y)) {
        ModelToScreen(x, y, sx, sy);
        // Steps of at most 2 pixels both ways are gathered into the next line, with lx, ly staying
        // at the last drawn place.
        lastDrawn = std::abs(sx - lx) > 2 || std::abs(sy - ly) > 2;
        if (!lastDrawn) continue;
        DrawLine(lx, ly, sx, sy);
        lx = sx;
        ly = sy;
    }
    // If the walk ended on such a skipped step, the last piece is drawn here; otherwise the arc
    // would stop short of its end.
    if (!lastDrawn && (sx != lx || sy != ly)) DrawLine(lx, ly, sx, sy);
    EndUpdate();
    IdsPending = true;
}

void DwgArcs::DrawArcMark(int n) {
    if (!ValidArc(n) || Arcs[n].Frame != CurrentFrame) return;
    const ArcRecType &a = Arcs[n];
    int state = 0;
    // Marks belong to two view modes and give way while objects or points are shown as found by
    // id. The automatic mark wins when an arc has both kinds.
    if ((ViewMode == 1 || ViewMode == 2) && !ObjectsFoundById && !PointsFoundById) {
        if (HasMark(a.Flags, Of::AutoCoinside) && ShowAutoCoinsideMarks)
            state = 1;
        else if (a.Coinside && ShowCoinsideMarks)
            state = 2;
    }
    if (state == 0) return;
    float x, y;
    GetArcMidPoint(n, x, y);
    DrawPointMarker(state, x, y);
}

void DwgArcs::DrawCircleCentre(int n) {
    if (ValidArc(n) && Arcs[n].IsCircle()) DrawPoint(0, Arcs[n].MiddlePoint);
}

void DwgArcs::DrawArcLabel(int n) {
    if (!ValidArc(n)) return;
    const QString text = QString::number(Arcs[n].Id);
    float x, y;
    if (GetArcLabelPlace(n, text, x, y))
        DrawIdLabel(HasMark(Arcs[n].Flags, Of::FoundById), text, x, y);
}

// ---------------------------------------------------------------------------
// Drawing tools

void DwgArcs::DrawPreviewFigure() {
    const std::int32_t *f = ArcPreviewFigure;
    if (ArcPreviewState == 1)
        DwgMain::DrawArc(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
    else if (ArcPreviewState == 2)
        DrawCircle(f[0], f[1], f[2], f[3]);
}

// Wipes either kind of preview. The figure is kept in whole pixels, so drawing it again with the
// inverting pen hits the same pixels and restores the screen.
void DwgArcs::ErasePreview() {
    if (ArcPreviewState != 0) {
        BeginUpdate();
        SetPen(PmNot, PsSolid, SchemeColor(6), 0);
        DrawPreviewFigure();
        EndUpdate();
    }
    ArcPreviewState = 0;
}

void DwgArcs::EraseArcPreview() {
    // Set even when there is nothing to wipe, because the callers draw the new preview with this
    // pen.
    SetPen(PmNot, PsSolid, SchemeColor(6), 0);
    if (ArcPreviewState != 1) return;
    DrawPreviewFigure();
    ArcPreviewState = 0;
}

// Previews the arc between the two placed markers through the mouse position. It is worked out in
// pixels, not model units. With the mouse on the line through the markers there is no arc, and the
// preview stays empty until the next move.
void DwgArcs::DrawArcPreview(float x, float y) {
    BeginUpdate();
    EraseArcPreview();
    int s1x, s1y, mx, my, s2x, s2y;
    ModelToScreen(Markers[1].X, Markers[1].Y, s1x, s1y);
    ModelToScreen(x, y, mx, my);
    ModelToScreen(Markers[2].X, Markers[2].Y, s2x, s2y);
    ArcGeometryType g;
    if (ArcBy3Points(float(s1x), float(s1y), float(mx), float(my), float(s2x), float(s2y), g)) {
        auto round = [](double v) { return std::int32_t(std::nearbyint(v)); };
        // The layout DrawPreviewFigure expects: box corners first, then the ends in the order
        // ArcBy3Points gives them.
        const std::int32_t figure[8] = {round(g.cx - g.r), round(g.cy - g.r), round(g.cx + g.r),
                                        round(g.cy + g.r), round(g.firstX),  round(g.firstY),
                                        round(g.secondX),  round(g.secondY)};
        std::copy(figure, figure + 8, ArcPreviewFigure);
        ArcPreviewState = 1;
        DrawPreviewFigure();
    }
    EndUpdate();
}

void DwgArcs::DrawCirclePreview(float x, float y) {
    BeginUpdate();
    SetPen(PmNot, PsSolid, SchemeColor(6), 0);
    if (ArcPreviewState == 2) {
        DrawPreviewFigure();
        ArcPreviewState = 0;
    }
    // Rounded once here, so the circle is drawn and later wiped with the same radius in pixels.
    const int r = int(std::nearbyint(Dist(Markers[1].X, Markers[1].Y, x, y) * double(Scale)));
    int sx, sy;
    ModelToScreen(Markers[1].X, Markers[1].Y, sx, sy);
    const std::int32_t figure[4] = {sx - r, sy - r, sx + r, sy + r};
    std::copy(figure, figure + 4, ArcPreviewFigure);
    ArcPreviewState = 2;
    DrawPreviewFigure();
    EndUpdate();
}

void DwgArcs::ResetArcTracking() {
    TrackFirstMove = true;
    TrackFlip = 0;
    TrackLastDy = 0;
}

// Tool that draws an arc from its centre: the first marker is the centre, the second fixes the
// radius and the start, and the mouse gives only the direction of the end. Each mouse move shows a
// preview; with apply set the arc is added. As two ends leave two possible arcs, the tracking
// fields remember which side the user swung to.
void DwgArcs::TrackArcByCentre(int mouseX, int mouseY, QString &error, bool apply) {
    error.clear();
    BeginUpdate();
    EraseArcPreview();
    const double cx = Markers[1].X, cy = Markers[1].Y;
    const double sxm = Markers[2].X, sym = Markers[2].Y;
    float mx, my;
    ScreenToModel(mouseX, mouseY, mx, my);
    const double r = std::hypot(sxm - cx, sym - cy);
    const double aS = VectorAngle(float(sxm - cx), float(cy - sym));
    const double aM = VectorAngle(float(mx - cx), float(cy - my));
    const double dy = cy - my;
    // The arc swings to the other side whenever the mouse passes the horizontal
    // through the centre on its right.
    if (std::fabs(dy) * Scale > 0.9 || std::fabs(TrackLastDy) * Scale > 0.9) {
        if (!TrackFirstMove && mx > cx) {
            // The mouse came up from below the centre: the flip rises by one, from -1 to 0 or from
            // 0 to 1. Going down lowers it by one in the same way, so crossing back undoes a
            // crossing.
            if (dy >= 0 && TrackLastDy * Scale <= -0.9) {
                if (TrackFlip == -1)
                    TrackFlip = 0;
                else if (TrackFlip == 0)
                    TrackFlip = 1;
            } else if (dy * Scale < -0.9 && TrackLastDy >= 0) {
                if (TrackFlip == 0)
                    TrackFlip = -1;
                else if (TrackFlip == 1)
                    TrackFlip = 0;
            }
        }
        TrackFirstMove = false;
        TrackLastDy = float(dy);
    }
    // Halfway between both directions lies one arc, half a turn further the other. With the start
    // at 0 and the mouse at 90 degrees the middle is at 45, or at 225 after a flip, which gives
    // the long way round.
    const double aMid = (aS + aM) / 2 + (TrackFlip != 0 ? Pi : 0);
    auto at = [&](double a, float &x, float &y) {
        x = float(cx + r * std::cos(a));
        y = float(cy - r * std::sin(a));
    };
    float p1x, p1y, pmx, pmy, p2x, p2y;
    at(aS, p1x, p1y);
    at(aMid, pmx, pmy);
    at(aM, p2x, p2y);
    // Ends less than 16 pixels apart are taken as no arc yet: nothing is previewed and nothing is
    // added.
    const bool apart = Dist(p1x, p1y, p2x, p2y) * double(Scale) >= 16;
    if (apart && !apply) {
        ArcGeometryType g;
        if (ArcBy3Points(p1x, p1y, pmx, pmy, p2x, p2y, g)) {
            int csx, csy, fx, fy, gx, gy;
            ModelToScreen(g.cx, g.cy, csx, csy);
            ModelToScreen(g.firstX, g.firstY, fx, fy);
            ModelToScreen(g.secondX, g.secondY, gx, gy);
            const int rp = int(std::nearbyint(double(g.r) * Scale));
            const std::int32_t figure[8] = {csx - rp, csy - rp, csx + rp, csy + rp, fx, fy, gx, gy};
            std::copy(figure, figure + 8, ArcPreviewFigure);
            ArcPreviewState = 1;
            DrawPreviewFigure();
        }
    }
    // Without a preview the next move starts afresh. On applying this is harmless, as the middle
    // angle was worked out above.
    if (ArcPreviewState != 1) ResetArcTracking();
    if (apply && apart) {
        ArcPreviewState = 0;
        // The three points must lie on the circle just computed; snapping them to the grid would
        // change the radius. The old setting comes back below, also after an error.
        const bool align = AlignToGrid;
        AlignToGrid = false;
        int a = 0, m = 0, b = 0;
        FindOrAddPoint(a, error, p1x, p1y);
        if (error.isEmpty()) FindOrAddPoint(m, error, pmx, pmy);
        if (error.isEmpty()) FindOrAddPoint(b, error, p2x, p2y);
        if (error.isEmpty()) AddArcByPoints(a, m, b, error);
        if (error.isEmpty()) DrawArc(0, ArcCount);
        AlignToGrid = align;
        ResetArcTracking();
        ChangedGeometry();
    }
    EndUpdate();
}

// Changes the radius by as much as the mouse moved away from or towards the centre, so the curve
// need not be grabbed exactly: a radius of 10 with the mouse going from 12 to 15 becomes 13. It
// never goes below 5 pixels.
void DwgArcs::ChangeArcRadius(int n, int prevX, int prevY, int curX, int curY) {
    if (!ComputeArcGeometry(n)) return;
    const ArcRecType &a = Arcs[n];
    // Copied before any point moves, because moving a point can refresh the cached centre through
    // a recompute.
    const double cx = a.CentreX, cy = a.CentreY;
    float px, py, qx, qy;
    ScreenToModel(curX, curY, qx, qy);
    ScreenToModel(prevX, prevY, px, py);
    const double d0 = std::hypot(qx - cx, qy - cy), d1 = std::hypot(px - cx, py - cy);
    const double r = std::max(double(a.Radius) + d0 - d1, 5.0 / Scale);
    if (a.IsCircle()) {
        SetPointXY(a.EndPoint, float(cx + r), float(cy));
    } else {
        for (std::uint16_t p : {a.StartPoint, a.MiddlePoint, a.EndPoint}) {
            // Each point keeps its direction from the centre, so the arc keeps its angles and only
            // grows or shrinks.
            const double angle = std::atan2(cy - Points[p].Y, double(Points[p].X) - cx);
            SetPointXY(p, float(cx + r * std::cos(angle)), float(cy - r * std::sin(angle)));
        }
    }
    ChangedGeometry();
}

// Slides one point of an arc along its own circle by a mouse shift in pixels. The shifted position
// is pulled back to the radius, so centre and radius hold while the ends or the middle travel.
void DwgArcs::MovePointAlongArc(int n, int p, int dx, int dy) {
    if ((dx == 0 && dy == 0) || !ValidArc(n) || !ValidPoint(p)) return;
    const ArcRecType &a = Arcs[n];
    // A circle's centre is not on its circle.
    if (p != a.StartPoint && p != a.EndPoint && (p != a.MiddlePoint || a.IsCircle())) return;
    if (!ComputeArcGeometry(n)) return;
    BeginUpdate();
    DrawArc(1, n);
    DrawPoint(1, p);
    const double cx = a.CentreX, cy = a.CentreY, r = a.Radius;
    const double tx = Points[p].X + dx / double(Scale) - cx;
    const double ty = Points[p].Y + dy / double(Scale) - cy;
    const double d = std::hypot(tx, ty);
    // A target exactly on the centre has no direction; the point then stays where it is.
    if (d > 0) SetPointXY(p, float(cx + tx / d * r), float(cy + ty / d * r));
    DrawArc(0, n);
    DrawPoint(0, p);
    EndUpdate();
    ChangedGeometry();
}

// Moves b so that its centre falls on that of a. All its points get the same shift, which keeps
// its radius and angles; another object sharing one of these points is pulled along at that point.
void DwgArcs::MakeConcentric(int a, int b) {
    if (!ComputeArcGeometry(a) || !ComputeArcGeometry(b)) return;
    const double dx = double(Arcs[a].CentreX) - Arcs[b].CentreX;
    const double dy = double(Arcs[a].CentreY) - Arcs[b].CentreY;
    std::uint16_t refs[3];
    const int k = ArcPointRefs(b, refs);
    for (int i = 0; i < k; ++i)
        SetPointXY(refs[i], float(Points[refs[i]].X + dx), float(Points[refs[i]].Y + dy));
    ChangedGeometry();
}

// ---------------------------------------------------------------------------
// Life, ids and objects by id

void DwgArcs::Clear(int level) {
    DwgLines::Clear(level);
    for (int i = 1; i <= ArcCount; ++i) Arcs[i] = ArcRecType();
    ArcCount = 0;
    ArcPreviewState = 0;
}

char DwgArcs::ObjectKindLetter(std::int32_t id) const {
    const int n = FindArcById(id);
    if (n) return Arcs[n].IsCircle() ? 'C' : 'A';
    return DwgLines::ObjectKindLetter(id);
}

void DwgArcs::ObjectChecksum(std::int32_t id, std::uint32_t &crc) const {
    DwgLines::ObjectChecksum(id, crc);
    const int n = FindArcById(id);
    if (!n) return;
    const ArcRecType &a = Arcs[n];
    // The bytes are taken out one at a time, lowest first, so the sum does not depend on the byte
    // order of the machine.
    const unsigned char bytes[4] = {std::uint8_t(a.Id), std::uint8_t(a.Id >> 8),
                                    std::uint8_t(a.Id >> 16),
                                    std::uint8_t(std::uint32_t(a.Id) >> 24)};
    CrcUpdate(bytes, 4, crc);
    if (!a.IsCircle()) PointChecksum(a.StartPoint, crc);
    PointChecksum(a.MiddlePoint, crc);
    PointChecksum(a.EndPoint, crc);
}

void DwgArcs::GetObjectBounds(std::int32_t id, ModelBox &box) const {
    DwgLines::GetObjectBounds(id, box);
    const int n = FindArcById(id);
    if (!n) return;
    const BoundsType b = GetArcBounds(n);
    box.Extend(b.minX, b.minY);
    box.Extend(b.maxX, b.maxY);
}

void DwgArcs::GetObjectMidpoint(std::int32_t id, float &x, float &y) const {
    DwgLines::GetObjectMidpoint(id, x, y);
    const int n = FindArcById(id);
    if (n) GetArcMidPoint(n, x, y);
}

void DwgArcs::GetObjectLength(std::int32_t id, double &length) const {
    DwgLines::GetObjectLength(id, length);
    const int n = FindArcById(id);
    if (!n) return;
    // Radius times sweep: radius 2 over half a turn gives about 6.28. A degenerate arc counts as
    // 0.
    length = ComputeArcGeometry(n)
                 ? double(Arcs[n].Radius) * std::fabs(double(Arcs[n].EndAngle) - Arcs[n].StartAngle)
                 : 0.0;
}

// Sums the area terms of the chords along the curve from start to end. Added to the terms of the
// other edges of a contour this gives its area, up to the small slivers between chords and arc.
void DwgArcs::ObjectShoelaceTerm(std::int32_t id, double &term) const {
    DwgLines::ObjectShoelaceTerm(id, term);
    const int n = FindArcById(id);
    if (!n) return;
    term = 0;
    if (!BeginArcWalk(n, 1)) return;
    float px, py, x, y;
    NextArcPoint(px, py);
    while (NextArcPoint(x, y)) {
        term += ShoelaceTerm(px, py, x, y);
        px = x;
        py = y;
    }
}

void DwgArcs::GetObjectStyle(std::int32_t id, std::uint8_t &colour, std::uint8_t &width) const {
    DwgLines::GetObjectStyle(id, colour, width);
    const int n = FindArcById(id);
    if (!n) return;
    colour = Arcs[n].Colour;
    width = Arcs[n].Width;
}

void DwgArcs::GetFlaggedBounds(int element, ModelBox &box) const {
    DwgLines::GetFlaggedBounds(element, box);
    for (int i = 1; i <= ArcCount; ++i) {
        if (!HasMark(Arcs[i].Flags, element)) continue;
        const BoundsType b = GetArcBounds(i);
        box.Extend(b.minX, b.minY);
        box.Extend(b.maxX, b.maxY);
    }
}

void DwgArcs::ShowAllBounds(ModelBox &box) const {
    DwgLines::ShowAllBounds(box);
    for (int i = 1; i <= ArcCount; ++i) {
        // Arcs in frames of state 2 are not drawn, so they do not count for the view either.
        if (FrameState(Arcs[i].Frame) == 2) continue;
        const BoundsType b = GetArcBounds(i);
        box.Extend(b.minX, b.minY);
        box.Extend(b.maxX, b.maxY);
    }
}

// ---------------------------------------------------------------------------
// Section, fragments, paste buffer, exports

void DwgArcs::Exchange() {
    DwgLines::Exchange();
    const int mode = SerMode();
    const bool reading = mode == SerTextRead || mode == SerStreamRead;
    const bool streamMode = mode == SerStreamRead || mode == SerStreamWrite;
    SerKey("Number of arcs");
    std::uint16_t count = ArcCount;
    SerWord(count);
    if (reading) {
        // A count beyond the table marks the input as bad, and the loop then runs over no arcs.
        if (count > MaxArcs) {
            SerSetError(SerInvalidFormat);
            count = 0;
        }
        // A shorter list leaves old records behind its end; they are reset so the slots beyond
        // ArcCount stay empty.
        for (int i = count + 1; i <= ArcCount; ++i) Arcs[i] = ArcRecType();
        ArcCount = count;
    }
    for (int i = 1; i <= ArcCount && SerOk(); ++i) {
        ArcRecType &a = Arcs[i];
        SerKey(QStringLiteral("Arc#") + QString::number(i));
        SerInteger(a.Id);
        SerWord(a.StartPoint);
        SerWord(a.MiddlePoint);
        SerWord(a.EndPoint);
        SerByte(a.Frame);
        SerByte(a.Colour);
        SerByte(a.Width);
        SerBoolean(a.Coinside);
        if (streamMode) {
            SerRuntimeInt(a.Flags);
            // Written only for a selected arc, so the flags have to come first: the reader decides
            // by them whether the field is there.
            if (HasMark(a.Flags, Of::Selected)) SerWord(a.SelOrder);
            SerRuntimeInt(a.Serial);
        } else if (reading) {
            // The text form does not carry the serial, flags or selection, so a loaded arc gets a
            // fresh serial and starts unselected.
            a.Serial = NewSerial();
            a.Flags = 0;
            a.SelOrder = 0;
        }
        // The record ends differently by version: version 10 has a text here that is read past,
        // later ones a key, and earlier ones nothing. Skipping the text would put every following
        // field out of step.
        if (Version == 10) {
            QString dropped;
            SerString(dropped);
        } else if (Version > 10) {
            SerWord(a.BoundKey);
        } else {
            a.BoundKey = 0;
        }
        // Points must be of the table just read; only the start may be 0 (a circle).
        // An edge's sign is its direction, so its id is above 0.
        if (reading && SerOk() &&
            (a.Id <= 0 || (a.StartPoint != 0 && !ValidPoint(a.StartPoint)) || !ValidPoint(a.MiddlePoint) ||
             !ValidPoint(a.EndPoint)))
            SerSetError(SerInvalidFormat);
    }
    // The points behind the same numbers are new, so the cached geometry is dropped.
    if (reading) InvalidateArcGeometry();
}

// Writes the selected arcs after the points and lines. The number has to stand before the list,
// hence the extra counting pass. Points are written by their place in the fragment, not in the
// drawing, so the reader can add its own base.
void DwgArcs::WriteFragment(float x1, float y1, float x2, float y2) {
    DwgLines::WriteFragment(x1, y1, x2, y2);
    std::uint16_t n = 0;
    for (int i = 1; i <= ArcCount; ++i)
        if (HasMark(Arcs[i].Flags, Of::Selected)) ++n;
    SerKey("Number of arcs");
    SerWord(n);
    int k = 0;
    for (int i = 1; i <= ArcCount && SerOk(); ++i) {
        const ArcRecType &a = Arcs[i];
        if (!HasMark(a.Flags, Of::Selected)) continue;
        SerKey(QStringLiteral("Arc#") + QString::number(++k));
        std::uint16_t s = a.IsCircle() ? 0 : std::uint16_t(FragmentIndex(a.StartPoint));
        std::uint16_t m = std::uint16_t(FragmentIndex(a.MiddlePoint));
        std::uint16_t e = std::uint16_t(FragmentIndex(a.EndPoint));
        std::uint8_t colour = a.Colour;
        SerWord(s);
        SerWord(m);
        SerWord(e);
        SerByte(colour);
    }
}

void DwgArcs::ReadFragment(QString &error, float dx, float dy) {
    DwgLines::ReadFragment(error, dx, dy);
    if (!SerOk() || !error.isEmpty()) return;
    std::uint16_t n = 0;
    SerKey("Number of arcs");
    SerWord(n);
    for (int i = 1; i <= n && SerOk() && error.isEmpty(); ++i) {
        std::uint16_t s = 0, m = 0, e = 0;
        std::uint8_t colour = 0;
        SerKey(QStringLiteral("Arc#") + QString::number(i));
        SerWord(s);
        SerWord(m);
        SerWord(e);
        SerByte(colour);
        if (!SerOk()) break;
        // Points of this fragment only; a start of 0 stays 0 (a circle).
        const int ps = s == 0 ? 0 : FragmentBase + s;
        const int pm = FragmentBase + m, pe = FragmentBase + e;
        if (m == 0 || e == 0 || ps > PointCount || pm > PointCount || pe > PointCount) {
            SerSetError(SerInvalidFormat);
            break;
        }
        CurrentColour = colour;
        const int before = ArcCount;
        AddArcByPoints(ps, pm, pe, error);
        // The count is checked too, since AddArcByPoints can refuse without an error text; the
        // last arc would then be an older one.
        if (error.isEmpty() && ArcCount > before) SelectArc('Y', ArcCount);
    }
}

void DwgArcs::BeginFragmentRead() {
    DwgLines::BeginFragmentRead();
    // Marks where the arcs of the fragment will start, so that EndFragmentRead can drop them again
    // if the read is not kept.
    keptArcCount = ArcCount;
}

void DwgArcs::EndFragmentRead(bool keep) {
    DwgLines::EndFragmentRead(keep);
    if (keep) return;
    for (int i = keptArcCount + 1; i <= ArcCount; ++i) Arcs[i] = ArcRecType();
    ArcCount = std::min(ArcCount, keptArcCount);
}

void DwgArcs::CopyToPasteBuffer() {
    DwgLines::CopyToPasteBuffer();
    for (int i = 1; i <= ArcCount; ++i) {
        if (!HasMark(Arcs[i].Flags, Of::Selected)) continue;
        // The box starts afresh only if nothing is in the buffer yet; after lines were copied the
        // arcs widen their box.
        if (PasteIds.isEmpty()) PasteBox = ModelBox();
        const BoundsType b = GetArcBounds(i);
        PasteBox.Extend(b.minX, b.minY);
        PasteBox.Extend(b.maxX, b.maxY);
        AddToPasteBuffer(Arcs[i].Id, Arcs[i].Serial);
    }
}

// Adds shifted copies of the buffered arcs and selects them. A single copy that is refused goes to
// PasteRefusals with its reason and the rest are still pasted; only a lack of points stops the
// whole paste with an error.
void DwgArcs::PasteFromBuffer(QString &error, float dx, float dy) {
    DwgLines::PasteFromBuffer(error, dx, dy);
    if (!error.isEmpty()) return;
    // Only the copied arcs themselves: their ids may have gone to later objects.
    const int existing = ArcCount;
    for (const PasteItem &item : PasteItems) {
        int n = 0;
        for (int i = 1; i <= existing && n == 0; ++i)
            if (Arcs[i].Id == item.Id && Arcs[i].Serial == item.Serial) n = i;
        if (n == 0) continue;
        std::uint16_t refs[3] = {0, 0, 0};
        const int k = ArcPointRefs(n, refs);
        // Checked for the whole arc before its first point, so no arc is left half copied.
        if (PointCount + k > MaxPoints) {
            error = QStringLiteral("Too many points.");
            return;
        }
        const bool circle = k == 2;
        const int pointsBefore = PointCount;
        int copies[3] = {0, 0, 0};
        for (int j = 0; j < k; ++j) {
            // New points are appended even where one already lies, so the copies stay free of the
            // objects underneath.
            AppendPoint(float(double(Points[refs[j]].X) + dx), float(double(Points[refs[j]].Y) + dy));
            copies[j] = PointCount;
        }
        // A copy on an arc or circle of the frame would be the same object twice.
        QString refused;
        if (DuplicateCheck && circle) {
            const PointRecType &c = Points[copies[0]];
            if (CircleDuplicateAt(c.X, c.Y, Dist(c.X, c.Y, Points[copies[1]].X, Points[copies[1]].Y)))
                refused = QStringLiteral("This circle already exists.");
        } else if (DuplicateCheck) {
            const PointRecType &s = Points[copies[0]], &m = Points[copies[1]], &e = Points[copies[2]];
            if (ArcDuplicateAt(s.X, s.Y, m.X, m.Y, e.X, e.Y)) refused = QStringLiteral("This arc already exists.");
        }
        const int before = ArcCount;
        if (refused.isEmpty()) {
            if (circle)
                AddArcByPoints(0, copies[0], copies[1], refused);
            else
                AddArcByPoints(copies[0], copies[1], copies[2], refused);
        }
        if (ArcCount > before) {
            SelectArc('Y', ArcCount);
        } else {
            // No arc was made, so its points go as well; they are the last ones in the table.
            DropPointsAbove(pointsBefore);
            if (!refused.isEmpty()) PasteRefusals.push_back({circle ? 'C' : 'A', refused});
        }
    }
}

// Writes the arcs and circles of one frame as two lists. Each list is headed by its length, so
// both kinds are counted first. Points are named by their ids, matching the points written before.
void DwgArcs::ExportText(int frame) {
    DwgLines::ExportText(frame);
    int arcs = 0, circles = 0;
    for (int i = 1; i <= ArcCount; ++i) {
        if (Arcs[i].Frame != frame) continue;
        if (Arcs[i].IsCircle())
            ++circles;
        else
            ++arcs;
    }
    auto tail = [this](const ArcRecType &a) {
        return QString::number(EntityColor(a.Colour)) + QLatin1Char(' ') + QString::number(a.Width);
    };
    OutputTextFile.WriteLine(QStringLiteral("* Number of Arcs"));
    OutputTextFile.WriteLine(QString::number(arcs));
    OutputTextFile.WriteLine(QStringLiteral(
        "* Arcs (ID, ID_PointStart, ID_PointMiddle, ID_PointEnd, Color, Width)"));
    for (int i = 1; i <= ArcCount; ++i) {
        const ArcRecType &a = Arcs[i];
        if (a.Frame != frame || a.IsCircle()) continue;
        OutputTextFile.WriteLine(QString::number(a.Id) + QLatin1Char(' ') +
                                 QString::number(GetPointId(a.StartPoint)) + QLatin1Char(' ') +
                                 QString::number(GetPointId(a.MiddlePoint)) + QLatin1Char(' ') +
                                 QString::number(GetPointId(a.EndPoint)) + QLatin1Char(' ') + tail(a));
    }
    OutputTextFile.WriteLine(QStringLiteral("* Number of Circles"));
    OutputTextFile.WriteLine(QString::number(circles));
    OutputTextFile.WriteLine(
        QStringLiteral("* Circles (ID, ID_PointCener, Id_PointOnCircle, Color, Width)"));
    for (int i = 1; i <= ArcCount; ++i) {
        const ArcRecType &a = Arcs[i];
        if (a.Frame != frame || !a.IsCircle()) continue;
        OutputTextFile.WriteLine(QString::number(a.Id) + QLatin1Char(' ') +
                                 QString::number(GetPointId(a.MiddlePoint)) + QLatin1Char(' ') +
                                 QString::number(GetPointId(a.EndPoint)) + QLatin1Char(' ') + tail(a));
    }
}

// Writes each arc as straight segments, as few as keep the summed chord length within the relative
// tolerance of the arc length. Arcs in frames of state 2 and degenerate ones are left out, and
// writing stops at the first file error.
void DwgArcs::ExportSegments(OutputTextFileType &file, bool &ok, double tolerance) const {
    DwgLines::ExportSegments(file, ok);
    for (int i = 1; i <= ArcCount && ok; ++i) {
        if (FrameState(Arcs[i].Frame) == 2 || !ComputeArcGeometry(i)) continue;
        const ArcRecType &a = Arcs[i];
        const double sweep = double(a.EndAngle) - a.StartAngle;
        const double la = double(a.Radius) * std::fabs(sweep);
        // The chord polygon through n points at equal angle steps approaches the arc length.
        int n = 2;
        while (la >= 0.00001 && n < MaxExportPoints) {
            // Here n points make n - 1 chords. For a full circle and a tolerance of 0.05, five
            // chords fall short by about 6.5 percent and six by 4.5, so the search stops at n = 7.
            // Lengths under 0.00001 skip it and give a single chord.
            const double lc = (n - 1) * 2.0 * a.Radius * std::sin(std::fabs(sweep) / (2.0 * (n - 1)));
            if (std::fabs((la - lc) / la) < tolerance) break;
            ++n;
        }
        float px, py;
        // The walk serves only for the exact first and last points; those between lie at equal
        // angles.
        BeginArcWalk(i, 1);
        NextArcPoint(px, py);  // the exact start (a circle's point at angle 0)
        const float lastX = walk.LastX, lastY = walk.LastY;
        for (int k = 1; k < n && ok; ++k) {
            float x, y;
            // The last segment ends on the stored point, so it meets the next edge without a
            // rounding gap.
            if (k == n - 1) {
                x = lastX;
                y = lastY;
            } else {
                ArcPointAtAngle(i, a.StartAngle + sweep * k / (n - 1), x, y);
            }
            file.WriteLine(SegmentLine(px, py, x, y));
            ok = file.Ok();
            px = x;
            py = y;
        }
    }
}

void DwgArcs::GetSelectedCoordsText(char &kind, QString &text) const {
    DwgLines::GetSelectedCoordsText(kind, text);
    const int n = FindFirstSelectedArc();
    if (!n) return;
    const ArcRecType &a = Arcs[n];
    if (a.IsCircle()) {
        float cx, cy, r;
        GetCircleGeometry(n, cx, cy, r);
        double ux, uy;
        ModelToUser(cx, cy, ux, uy);
        kind = 'C';
        text = QStringLiteral("Xc=") + FormatCoord(ux) + QStringLiteral(" Yc=") + FormatCoord(uy) +
               QStringLiteral(" R=") + FormatCoord(r) + QLatin1Char(' ');
        return;
    }
    if (!ComputeArcGeometry(n)) return;
    double ux, uy;
    // The text shows user coordinates, while the table holds model coordinates. The angles are
    // rounded to whole degrees.
    ModelToUser(a.CentreX, a.CentreY, ux, uy);
    kind = 'A';
    text = QStringLiteral("Xc=") + FormatCoord(ux) + QStringLiteral(" Yc=") + FormatCoord(uy) +
           QStringLiteral(" R=") + FormatCoord(a.Radius) + QStringLiteral(" A1=") +
           QString::number(WholeDegrees(a.StartAngle)) + QStringLiteral(" A2=") +
           QString::number(WholeDegrees(a.EndAngle));
}

// Xc, Yc, R (and A1, A2 for an arc) of a coordinate text: the centre in model
// coordinates, the angles in radians. An empty error when the values make a figure.
void DwgArcs::ReadArcText(const QString &command, bool circle, ArcTextValues &arc, QString &error) const {
    float v[5] = {0, 0, 0, 0, 0};
    ReadCommandParams(command, {"Xc", "Yc", "R", "A1", "A2"}, circle ? 3 : 5, v, error);
    if (!error.isEmpty()) return;
    // Also refuses a radius that is not a number, for which a plain "<= 0" would be false.
    if (!(v[2] > 0)) {
        error = QStringLiteral("Invalid radius.");
        return;
    }
    // Ends a whole number of turns apart meet: no arc runs between them.
    if (!circle && std::fabs(std::remainder(double(v[4]) - v[3], 360.0)) < 1e-6) {
        error = QStringLiteral("Invalid arc angles: A1 and A2 must not be equal or whole turns apart.");
        return;
    }
    UserToModel(v[0], v[1], arc.CentreX, arc.CentreY);
    arc.Radius = v[2];
    const double a1 = v[3] * Pi / 180, a2 = v[4] * Pi / 180;
    // The middle is the plain mean, so the values decide which way the arc runs: 350 to 370 passes
    // through 0 and is short, while 350 to 10 passes through 180 and is long.
    const double angles[3] = {a1, (a1 + a2) / 2, a2};
    for (int k = 0; k < 3; ++k)
        arc.Points[k] = {float(arc.CentreX + arc.Radius * std::cos(angles[k])),
                         float(arc.CentreY - arc.Radius * std::sin(angles[k]))};
    SnapZeroToAxis(arc.Points[0].X);
    SnapZeroToAxis(arc.Points[2].X);
}

// Gives the first selected arc the typed values by moving its points. Everything is read and
// checked before the first point moves, so a bad text leaves the arc as it was.
void DwgArcs::EditSelectedByText(const QString &command, QString &error) {
    DwgLines::EditSelectedByText(command, error);
    const int n = FindFirstSelectedArc();
    if (!n) return;
    error.clear();
    ArcRecType &a = Arcs[n];
    ArcTextValues arc;
    ReadArcText(command, a.IsCircle(), arc, error);
    if (!error.isEmpty()) return;
    // Refused as making it would be: an arc that cannot be drawn goes at the next check.
    if (!a.IsCircle() && !ArcPassesThrough(arc.Points)) {
        error = NoArcThroughPoints();
        return;
    }
    if (a.IsCircle()) {
        SetPointXY(a.MiddlePoint, arc.CentreX, arc.CentreY);
        SetPointXY(a.EndPoint, float(arc.CentreX + arc.Radius), arc.CentreY);
    } else {
        const std::uint16_t refs[3] = {a.StartPoint, a.MiddlePoint, a.EndPoint};
        for (int k = 0; k < 3; ++k) SetPointXY(refs[k], arc.Points[k].X, arc.Points[k].Y);
    }
    // Forces a recompute at the next use without waiting for the checksum to differ.
    a.GeomState = AgsNone;
    std::uint16_t refs[3];
    const int k = ArcPointRefs(n, refs);
    for (int i = 0; i < k; ++i) ExtendNewObjectsBox(Points[refs[i]].X, Points[refs[i]].Y);
    ChangedGeometry();
}

void DwgArcs::AddObjectByText(char kind, const QString &command, QString &error) {
    DwgLines::AddObjectByText(kind, command, error);
    if (kind != 'A' && kind != 'C') return;
    error.clear();
    ArcTextValues arc;
    ReadArcText(command, kind == 'C', arc, error);
    if (!error.isEmpty()) return;
    const int before = ArcCount;
    if (kind == 'C') {
        AddCircle(error, arc.CentreX, arc.CentreY, float(arc.Radius));
    } else {
        const ModelPoint *p = arc.Points;
        bool exists = false;
        // If the hook is set, its answer replaces the check of this layer and the ones below.
        if (HookObjectWithPointsExists)
            exists = HookObjectWithPointsExists(p, 2);
        else
            ObjectWithPointsExists(p, 2, exists);
        if (exists) {
            error = QStringLiteral("Object based on these points already exists.");
            return;
        }
        const bool oldExact = ExactMode;
        // Typed coordinates are taken as they are: AddArcBy3Points then leaves out its pixel test
        // for a middle close to the line. The old mode is restored afterwards.
        ExactMode = true;
        AddArcBy3Points(error, p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y);
        ExactMode = oldExact;
    }
    if (error.isEmpty() && ArcCount > before) {
        DrawArc(0, ArcCount);
        ChangedGeometry();
    }
}

// ---------------------------------------------------------------------------
// Points, editing and deleting

void DwgArcs::RemoveBadObjects(bool &changed) {
    DwgLines::RemoveBadObjects(changed);
    for (int i = 1; i <= ArcCount;) {
        if (!ComputeArcGeometry(i)) {
            // The next arc moves into slot i, so i must not advance. The inner loop below treats j
            // the same way.
            DeleteArc(i);
            changed = true;
        } else {
            ++i;
        }
    }
    const double t = std::min(double(GeomZero), 0.001);
    auto position = [this](std::uint16_t p) {
        // A circle has no start point; both circles of a pair get the same default position, so
        // the start never tells them apart.
        return p == 0 ? ModelPoint{} : ModelPoint{Points[p].X, Points[p].Y};
    };
    auto close = [t](const ModelPoint &a, const ModelPoint &b) {
        return std::fabs(double(a.X) - b.X) < t && std::fabs(double(a.Y) - b.Y) < t;
    };
    for (int i = 1; i <= ArcCount; ++i) {
        for (int j = i + 1; j <= ArcCount;) {
            const ArcRecType &a = Arcs[i], &b = Arcs[j];
            bool duplicate = false;
            if (a.Frame == b.Frame && a.IsCircle() == b.IsCircle()) {
                const ModelPoint as = position(a.StartPoint), am = position(a.MiddlePoint),
                                 ae = position(a.EndPoint);
                const ModelPoint bs = position(b.StartPoint), bm = position(b.MiddlePoint),
                                 be = position(b.EndPoint);
                // Four ways to be the same: equal point numbers or equal places, each in the same
                // or the opposite direction.
                duplicate = (a.StartPoint == b.StartPoint && a.MiddlePoint == b.MiddlePoint &&
                             a.EndPoint == b.EndPoint) ||
                            (a.StartPoint == b.EndPoint && a.MiddlePoint == b.MiddlePoint &&
                             a.EndPoint == b.StartPoint) ||
                            (close(as, bs) && close(am, bm) && close(ae, be)) ||
                            (close(as, be) && close(am, bm) && close(ae, bs));
            }
            if (duplicate) {
                DeleteArc(j);
                changed = true;
            } else {
                ++j;
            }
        }
    }
}

void DwgArcs::MarkUsedPoints(int element) {
    DwgLines::MarkUsedPoints(element);
    for (int i = 1; i <= ArcCount; ++i) {
        std::uint16_t refs[3];
        const int k = ArcPointRefs(i, refs);
        MarkPoints(element, PointRefs(refs, k));
    }
}

void DwgArcs::CountPointUse() {
    DwgLines::CountPointUse();
    for (int i = 1; i <= ArcCount; ++i) {
        if (!HasMark(Arcs[i].Flags, Of::Selected)) continue;
        std::uint16_t refs[3];
        const int k = ArcPointRefs(i, refs);
        for (int j = 0; j < k; ++j)
            if (ValidPoint(refs[j]) && Points[refs[j]].UseCount < 65535) ++Points[refs[j]].UseCount;
    }
}

void DwgArcs::PointUse(int n, bool &inner, int &count) const {
    DwgLines::PointUse(n, inner, count);
    for (int i = 1; i <= ArcCount; ++i) {
        const ArcRecType &a = Arcs[i];
        if (a.StartPoint == n || a.EndPoint == n) ++count;
        if (a.MiddlePoint == n) inner = true;
    }
}

void DwgArcs::PointDisplayFlags(int n, ObjectFlags &flags, int &count) const {
    DwgLines::PointDisplayFlags(n, flags, count);
    for (int i = 1; i <= ArcCount; ++i) {
        const ArcRecType &a = Arcs[i];
        if (a.IsCircle()) {
            if (a.MiddlePoint == n) IncludeMark(flags, Of::CentrePoint);
            if (a.EndPoint == n) {
                IncludeMark(flags, Of::InnerPoint);
                IncludeMark(flags, Of::HiddenPoint);
            }
        } else if (a.Frame == CurrentFrame) {
            if (a.StartPoint == n) ++count;
            if (a.EndPoint == n) ++count;
            if (a.MiddlePoint == n) IncludeMark(flags, Of::InnerPoint);
        }
    }
}

// The same rules as PointDisplayFlags, but for all points in one pass over the arcs, so a full
// redraw need not search the arcs for each point. The two must be changed together. Both vectors
// are indexed by point number.
void DwgArcs::PointDisplayFlagsAll(std::vector<ObjectFlags> &flags,
                                   std::vector<int> &counts) const {
    DwgLines::PointDisplayFlagsAll(flags, counts);
    for (int i = 1; i <= ArcCount; ++i) {
        const ArcRecType &a = Arcs[i];
        if (!ValidPoint(a.MiddlePoint) || !ValidPoint(a.EndPoint)) continue;
        if (a.IsCircle()) {
            IncludeMark(flags[a.MiddlePoint], Of::CentrePoint);
            IncludeMark(flags[a.EndPoint], Of::InnerPoint);
            IncludeMark(flags[a.EndPoint], Of::HiddenPoint);
        } else if (a.Frame == CurrentFrame && ValidPoint(a.StartPoint)) {
            ++counts[a.StartPoint];
            ++counts[a.EndPoint];
            IncludeMark(flags[a.MiddlePoint], Of::InnerPoint);
        }
    }
}

void DwgArcs::AnyObjectWithTwoSelectedPoints(bool &any) const {
    DwgLines::AnyObjectWithTwoSelectedPoints(any);
    for (int i = 1; i <= ArcCount && !any; ++i) {
        const ArcRecType &a = Arcs[i];
        if (!a.IsCircle() && HasMark(Points[a.StartPoint].Flags, Of::Selected) &&
            HasMark(Points[a.MiddlePoint].Flags, Of::Selected))
            any = true;
    }
}

// Here highestIndex is the last index of the positions, so 2 means three of them, and arcs answer
// only to that. Each point of the arc must lie within GeomZero of some position, in any order.
void DwgArcs::ObjectWithPointsExists(const ModelPoint *positions, int highestIndex,
                                     bool &exists) const {
    DwgLines::ObjectWithPointsExists(positions, highestIndex, exists);
    if (highestIndex != 2) return;
    auto onSome = [&](std::uint16_t p) {
        for (int k = 0; k < 3; ++k)
            if (std::hypot(double(Points[p].X) - positions[k].X,
                           double(Points[p].Y) - positions[k].Y) <= GeomZero)
                return true;
        return false;
    };
    for (int i = 1; i <= ArcCount && !exists; ++i) {
        const ArcRecType &a = Arcs[i];
        if (a.IsCircle() || FrameState(a.Frame) != 0) continue;
        if (onSome(a.StartPoint) && onSome(a.MiddlePoint) && onSome(a.EndPoint)) exists = true;
    }
}

// Closes the gap left in the point table: after point 5 goes, a reference to 7 becomes 6. The
// start 0 of a circle is never above n and stays 0.
void DwgArcs::DeletePoint(int n) {
    DwgLines::DeletePoint(n);
    for (int i = 1; i <= ArcCount; ++i) {
        ArcRecType &a = Arcs[i];
        if (a.StartPoint > n) --a.StartPoint;
        if (a.MiddlePoint > n) --a.MiddlePoint;
        if (a.EndPoint > n) --a.EndPoint;
    }
}

void DwgArcs::ReplacePoint(int oldN, int newN) {
    DwgLines::ReplacePoint(oldN, newN);
    for (int i = 1; i <= ArcCount; ++i) {
        RenumberRef(Arcs[i].StartPoint, oldN, newN);
        RenumberRef(Arcs[i].MiddlePoint, oldN, newN);
        RenumberRef(Arcs[i].EndPoint, oldN, newN);
    }
}

void DwgArcs::MarkCommonPoint() {
    DwgLines::MarkCommonPoint();
    // A point keeps WorkMark only when it belongs to every selected arc.
    std::vector<int> uses(PointCount + 1, 0);
    int selected = 0;
    for (int i = 1; i <= ArcCount; ++i) {
        if (!HasMark(Arcs[i].Flags, Of::Selected)) continue;
        ++selected;
        std::uint16_t refs[3];
        const int k = ArcPointRefs(i, refs);
        for (int j = 0; j < k; ++j) {
            bool repeated = false;
            // A point an arc names twice counts once; otherwise it could reach the number of
            // selected arcs without belonging to all of them.
            for (int m = 0; m < j; ++m) repeated = repeated || refs[m] == refs[j];
            if (ValidPoint(refs[j]) && !repeated) ++uses[refs[j]];
        }
    }
    // With no arc selected the marks left by the lines stand. This part only takes marks away.
    if (selected == 0) return;
    for (int p = 1; p <= PointCount; ++p)
        if (uses[p] < selected) ExcludeMark(Points[p].Flags, Of::WorkMark);
}

void DwgArcs::IsPointUsedByUnselected(int n, bool &used) const {
    DwgLines::IsPointUsedByUnselected(n, used);
    for (int i = 1; i <= ArcCount && !used; ++i) {
        const ArcRecType &a = Arcs[i];
        if (!HasMark(a.Flags, Of::Selected) &&
            (a.StartPoint == n || a.MiddlePoint == n || a.EndPoint == n))
            used = true;
    }
}

void DwgArcs::UnlinkPoint(int &counter, int n, QString &error) {
    DwgLines::UnlinkPoint(counter, n, error);
    for (int i = 1; i <= ArcCount && error.isEmpty(); ++i) {
        ArcRecType &a = Arcs[i];
        if (!HasMark(a.Flags, Of::Selected)) continue;
        // Uses pointers to the record's own fields, so that UnlinkRef can put another point number
        // in place of n.
        for (std::uint16_t *ref : {&a.StartPoint, &a.MiddlePoint, &a.EndPoint})
            if (*ref == n && error.isEmpty()) UnlinkRef(counter, *ref, error);
    }
}

void DwgArcs::MoveSelected(float dx, float dy) {
    // A circle moves whole with its centre: a rim that would stay goes along by
    // the same shift. Nothing cached is read here: the move's first change may
    // redraw (clearing Check's marks), which refreshes each circle's cache from
    // a centre already moved and a rim not yet.
    std::vector<std::uint16_t> rims;
    // A point moves if it is selected itself or belongs to a selected object.
    auto moves = [&](std::uint16_t p) {
        return HasMark(Points[p].Flags, Of::Selected) || Points[p].UseCount != 0;
    };
    for (int i = 1; i <= ArcCount; ++i) {
        const ArcRecType &a = Arcs[i];
        if (!a.IsCircle() || !ValidPoint(a.MiddlePoint) || !ValidPoint(a.EndPoint)) continue;
        // A rim point shared by two circles is listed once; listed twice it would be shifted
        // twice.
        if (moves(a.MiddlePoint) && !moves(a.EndPoint) &&
            std::find(rims.begin(), rims.end(), a.EndPoint) == rims.end())
            rims.push_back(a.EndPoint);
    }
    DwgLines::MoveSelected(dx, dy);
    for (const std::uint16_t p : rims) SetPointXY(p, Points[p].X + dx, Points[p].Y + dy);
}

// Copies the selected arcs through the transformation given by mode, with the colour and width of
// each original. A copy that would fall on an arc or circle of the current frame is passed over
// without an error. Draw options and ExactMode are saved before the loop and put back after it.
void DwgArcs::CopySelected(char mode, QString &error, double angle, double cx, double cy,
                           double dx, double dy) {
    DwgLines::CopySelected(mode, error, angle, cx, cy, dx, dy);
    SaveDrawOptions();
    const bool oldExact = ExactMode;
    ExactMode = true;
    // New copies go to the end of the table; stopping at the old count keeps them from being
    // copied in turn.
    const int existing = ArcCount;
    const double zero2 = double(GeomZero) * GeomZero;
    for (int i = 1; i <= existing && error.isEmpty(); ++i) {
        const ArcRecType &a = Arcs[i];
        if (!HasMark(a.Flags, Of::Selected)) continue;
        SetDrawOptions(a.Colour, a.Width, false);
        if (a.IsCircle()) {
            float c[2] = {Points[a.MiddlePoint].X, Points[a.MiddlePoint].Y};
            float q[2] = {Points[a.EndPoint].X, Points[a.EndPoint].Y};
            TransformXY(mode, c[0], c[1], angle, cx, cy, dx, dy);
            TransformXY(mode, q[0], q[1], angle, cx, cy, dx, dy);
            // Taken from the transformed points, so it is right whatever the transformation did to
            // the size.
            const float r = Dist(c[0], c[1], q[0], q[1]);
            bool exists = false;
            for (int j = 1; j <= ArcCount && !exists; ++j) {
                if (!Arcs[j].IsCircle() || Arcs[j].Frame != CurrentFrame) continue;
                float jx, jy, jr;
                GetCircleGeometry(j, jx, jy, jr);
                exists = std::fabs(jx - c[0]) < GeomZero && std::fabs(jy - c[1]) < GeomZero &&
                         std::fabs(jr - r) < GeomZero;
            }
            if (exists) continue;
            int pc = 0, pq = 0;
            AddPoint(error, c[0], c[1]);
            if (error.isEmpty()) {
                pc = PointCount;
                AddPoint(error, q[0], q[1]);
            }
            if (error.isEmpty()) {
                pq = PointCount;
                AddArcByPoints(0, pc, pq, error);
            }
            continue;
        }
        ModelPoint p[3] = {{Points[a.StartPoint].X, Points[a.StartPoint].Y},
                           {Points[a.MiddlePoint].X, Points[a.MiddlePoint].Y},
                           {Points[a.EndPoint].X, Points[a.EndPoint].Y}};
        for (ModelPoint &q : p) TransformXY(mode, q.X, q.Y, angle, cx, cy, dx, dy);
        bool exists = false;
        for (int j = 1; j <= ArcCount && !exists; ++j) {
            const ArcRecType &b = Arcs[j];
            if (b.IsCircle() || b.Frame != CurrentFrame) continue;
            const double m = PointDistSqr(b.MiddlePoint, p[1].X, p[1].Y);
            // The middle points themselves are compared here, unlike in ArcDuplicateAt: an arc on
            // the same curve with its middle elsewhere does not count as the same.
            if (m >= zero2) continue;
            exists = (PointDistSqr(b.StartPoint, p[0].X, p[0].Y) < zero2 &&
                      PointDistSqr(b.EndPoint, p[2].X, p[2].Y) < zero2) ||
                     (PointDistSqr(b.StartPoint, p[2].X, p[2].Y) < zero2 &&
                      PointDistSqr(b.EndPoint, p[0].X, p[0].Y) < zero2);
        }
        if (exists) continue;
        int refs[3] = {0, 0, 0};
        // Reuses points that are already there, so copied arcs join each other and their new
        // neighbours at the ends.
        for (int k = 0; k < 3 && error.isEmpty(); ++k) FindOrAddPoint(refs[k], error, p[k].X, p[k].Y);
        if (error.isEmpty()) AddArcByPoints(refs[0], refs[1], refs[2], error);
    }
    ExactMode = oldExact;
    RestoreDrawOptions();
}

void DwgArcs::SetSelectedColor(int code) {
    DwgLines::SetSelectedColor(code);
    for (int i = 1; i <= ArcCount; ++i) {
        if (!HasMark(Arcs[i].Flags, Of::Selected)) continue;
        Arcs[i].Colour = std::uint8_t(code);
        // Unselecting also redraws the arc, so the new colour shows instead of the selection's.
        SelectArc('N', i);
        Changed();
    }
}

void DwgArcs::SetSelectedWidth(int width) {
    DwgLines::SetSelectedWidth(width);
    for (int i = 1; i <= ArcCount; ++i) {
        if (!HasMark(Arcs[i].Flags, Of::Selected)) continue;
        Arcs[i].Width = std::uint8_t(width);
        // The arc stays selected here, so it has to be redrawn explicitly.
        DrawArc(0, i);
        Changed();
    }
}

void DwgArcs::DeleteByFlagBit(int element) {
    DwgLines::DeleteByFlagBit(element);
    // Runs downwards because DeleteArc shifts the later arcs; going up would skip the one after
    // each deleted arc.
    for (int i = ArcCount; i >= 1; --i)
        if (HasMark(Arcs[i].Flags, element)) DeleteArc(i);
}

bool DwgArcs::ArcPassesThrough(int n, float x, float y) const {
    double measure = 0;
    return HitTestArc(n, x, y, GeomZero, measure);
}

namespace {

// The angle of (x, y) on an arc whose geometry is computed, within its sweep
// where it lies there.
double SplitAngle(const ArcRecType &a, float x, float y) {
    double u = DirectionAngle(float(x - a.CentreX), float(a.CentreY - y));
    if (a.IsCircle()) return u;
    const double lo = std::min(a.StartAngle, a.EndAngle), hi = std::max(a.StartAngle, a.EndAngle);
    // Brings the direction into the sweep by one turn: on an arc from -60 to 40 degrees, 330
    // becomes -30. Without this the middles of the two halves would fall on the wrong side.
    if (u < lo)
        u += TwoPi;
    else if (u > hi)
        u -= TwoPi;
    return u;
}

}  // namespace

// Tries both halves as SplitAtPoint would make them, with their middles rounded to float as stored
// points are. Where rounding flattens a half onto its chord, ArcBy3Points fails and the split is
// refused.
bool DwgArcs::ArcHalvesBend(int n, float x, float y) const {
    if (!ComputeArcGeometry(n)) return false;
    const ArcRecType &a = Arcs[n];
    if (a.IsCircle()) return true;
    const double u = SplitAngle(a, x, y);
    auto bends = [&](int end, double endAngle) {
        const double m = (u + endAngle) / 2;
        ArcGeometryType g;
        return ArcBy3Points(Points[end].X, Points[end].Y, float(a.CentreX + a.Radius * std::cos(m)),
                            float(a.CentreY - a.Radius * std::sin(m)), x, y, g);
    };
    return bends(a.StartPoint, a.StartAngle) && bends(a.EndPoint, a.EndAngle);
}

// Splits the arcs flagged with element at point p, adding two halves for each. The original is not
// deleted here: it keeps its flag, while an arc that cannot be split loses it, so the flag
// afterwards names the arcs that have been replaced.
void DwgArcs::SplitAtPoint(int element, int p, QString &error) {
    DwgLines::SplitAtPoint(element, p, error);
    if (!error.isEmpty() || !ValidPoint(p)) return;
    SaveDrawOptions();
    // The halves are appended behind this number and are not looked at again.
    const int existing = ArcCount;
    for (int i = 1; i <= existing && error.isEmpty(); ++i) {
        ArcRecType &a = Arcs[i];
        if (!HasMark(a.Flags, element)) continue;
        // An arc is split only where it passes, and never at its own end (nor at
        // another point at the place of its end): there the halves would sweep the
        // rest of the circle. A circle is split wherever it passes, its own point too.
        if (a.Frame != CurrentFrame || !ComputeArcGeometry(i) || !ArcPassesThrough(i, Points[p].X, Points[p].Y) ||
            (!a.IsCircle() && (a.StartPoint == p || a.EndPoint == p || SamePlace(a.StartPoint, p) ||
                               SamePlace(a.EndPoint, p)))) {
            ExcludeMark(a.Flags, element);
            continue;
        }
        // Halves too short to bend would be dropped, the arc with them: it stays whole.
        if (!ArcHalvesBend(i, Points[p].X, Points[p].Y)) {
            ExcludeMark(a.Flags, element);
            continue;
        }
        SetDrawOptions(a.Colour, a.Width, AlignToGrid);
        const double cx = a.CentreX, cy = a.CentreY, r = a.Radius;
        double u = SplitAngle(a, Points[p].X, Points[p].Y);
        auto addAt = [&](double angle, int &n) {
            AddPoint(error, float(cx + r * std::cos(angle)), float(cy - r * std::sin(angle)));
            if (error.isEmpty()) n = PointCount;
        };
        const int before = ArcCount;
        if (!a.IsCircle()) {
            int m1 = 0, m2 = 0;
            // Each half gets a new middle at half its own sweep: an arc from 0 to 90 degrees split
            // at 30 gets middles at 15 and 60. Each half runs from an old end to p.
            addAt((u + a.StartAngle) / 2, m1);
            if (error.isEmpty()) addAt((u + a.EndAngle) / 2, m2);
            if (error.isEmpty()) AddArcByPoints(a.StartPoint, m1, p, error);
            if (error.isEmpty()) AddArcByPoints(a.EndPoint, m2, p, error);
        } else {
            // The point opposite is one already there only when it lies on the
            // circle: a point caught within the mouse's snap would bend the halves.
            int opposite = 0, q1 = 0, q2 = 0;
            const float ox = float(cx + r * std::cos(u - Pi)), oy = float(cy - r * std::sin(u - Pi));
            FindNearestPoint(opposite, GeomZero, ox, oy);
            if (opposite == 0) addAt(u - Pi, opposite);
            // A circle falls into two half turns between p and the point opposite. The middles a
            // quarter turn to either side make them take different sides.
            if (error.isEmpty()) addAt(u + HalfPi, q1);
            if (error.isEmpty()) addAt(u - HalfPi, q2);
            if (error.isEmpty()) AddArcByPoints(p, q1, opposite, error);
            if (error.isEmpty()) AddArcByPoints(opposite, q2, p, error);
        }
        // Keys and the hook only follow when both halves exist; an error may have left fewer.
        if (ArcCount == before + 2) {
            for (int k = before + 1; k <= before + 2; ++k) {
                Arcs[k].Coinside = a.Coinside;
                Arcs[k].BoundKey = a.BoundKey;
            }
            if (HookObjectSplit) HookObjectSplit(a.Id, Arcs[before + 1].Id, Arcs[before + 2].Id);
        }
        RestoreDrawOptions();
    }
}

// ---------------------------------------------------------------------------
// Selection, coincide marks and keys

void DwgArcs::SelectNear(const QString &kinds, int mode, bool &found, float x, float y) {
    DwgLines::SelectNear(kinds, mode, found, x, y);
    if (found || !KindIn(kinds, 'A') || (!ObjectsPickable && mode == 0)) return;
    const float tol = 8.0f / Scale;
    int best = 0;
    double bestD = -1;
    for (int i = 1; i <= ArcCount; ++i) {
        const ArcRecType &a = Arcs[i];
        if (FrameState(a.Frame) != 0) continue;
        if (mode == 2 && !HasMark(a.Flags, Of::GridBlockEdge)) continue;
        if (mode == 3 && HasMark(a.Flags, Of::AutoCoinside)) continue;
        if (mode == 5 && !HasMark(a.Flags, Of::Selected)) continue;
        double d = 0;
        if (!HitTestArc(i, x, y, tol, d)) continue;
        found = true;
        // A best distance of -1 means none yet; measures are squared distances and never negative.
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    if (best == 0) return;
    ArcRecType &a = Arcs[best];
    RememberPick('A', best);
    if (mode == 1) {
        if (HookUnselectAll) HookUnselectAll(true);
        SelectArc('Y', best);
    } else if (mode == 5) {
        // Read before the marks are cleared, as clearing takes it from this arc too. Picking the
        // base edge again thus turns it off.
        const bool had = HasMark(a.Flags, Of::BaseEdge);
        if (HookClearMark)
            HookClearMark(Of::BaseEdge);
        else
            ClearMark(Of::BaseEdge);
        if (!had) {
            IncludeMark(a.Flags, Of::BaseEdge);
            if (SelectionCounter < 65535) ++SelectionCounter;
            a.SelOrder = SelectionCounter;
        }
    } else {
        SelectArc('*', best);
        const bool now = HasMark(a.Flags, Of::Selected);
        // For a circle both values are 0, as it has no ends to go on from.
        RememberPickEnds(now, a.StartPoint, a.IsCircle() ? 0 : a.EndPoint);
        PickedBoundKey = a.BoundKey;
        PickedKeySelected = now;
    }
}

void DwgArcs::SelectInRect(const QString &kinds, char mode, const BoundsType &box) {
    DwgLines::SelectInRect(kinds, mode, box);
    if (!KindIn(kinds, 'A') || !ObjectsPickable) return;
    for (int i = 1; i <= ArcCount; ++i) {
        if (FrameState(Arcs[i].Frame) != 0) continue;
        const BoundsType b = GetArcBounds(i);
        // Both corners of the arc's own box must lie inside, so the whole curve is in the
        // rectangle, not just its points.
        if (PointInRect(b.minX, b.minY, box) && PointInRect(b.maxX, b.maxY, box)) SelectArc(mode, i);
    }
}

void DwgArcs::MarkObjectsNearMouse(int &count, float x, float y) {
    DwgLines::MarkObjectsNearMouse(count, x, y);
    const float tol = 12.0f / Scale;
    for (int i = 1; i <= ArcCount; ++i) {
        ArcRecType &a = Arcs[i];
        // Old marks go from every arc first, including those of other frames, so only this call's
        // finds remain.
        ExcludeMark(a.Flags, Of::NearMouse);
        if (a.Frame != CurrentFrame) continue;
        double d = 0;
        if (HitTestArc(i, x, y, tol, d)) {
            IncludeMark(a.Flags, Of::NearMouse);
            ++count;
        }
    }
}

void DwgArcs::FindBoundAtScreenPoint(double &best, std::uint16_t &key, float x, float y,
                                     float tolerance) const {
    DwgLines::FindBoundAtScreenPoint(best, key, x, y, tolerance);
    for (int i = 1; i <= ArcCount; ++i) {
        if (FrameState(Arcs[i].Frame) != 0) continue;
        double d = 0;
        if (!HitTestArc(i, x, y, tolerance, d)) continue;
        // A negative best means nothing found so far. The value carries over from the lines, so an
        // arc wins only if it is nearer than every line.
        if (best < 0 || d < best) {
            best = d;
            key = Arcs[i].BoundKey;
        }
    }
}

// Spreads the selection, or with another direction than '+' the unselecting, along arcs joined to
// points already reached. An arc handled here may connect one passed earlier in the loop, and
// changed tells the caller that another round may find more.
void DwgArcs::GrowConnected(int mode, bool &changed) {
    DwgLines::GrowConnected(mode, changed);
    const bool selecting = LastPickDirection == '+';
    for (int i = 1; i <= ArcCount; ++i) {
        const ArcRecType &a = Arcs[i];
        if (a.IsCircle() || a.Frame != CurrentFrame) continue;
        if (mode == 2 && !HasMark(a.Flags, Of::GridBlockEdge)) continue;
        // The arc is already in the wanted state.
        if (HasMark(a.Flags, Of::Selected) == selecting) continue;
        if (!ConnectPoints(Of::Connected, a.StartPoint, a.EndPoint)) continue;
        SelectArc(selecting ? 'Y' : 'N', i);
        changed = true;
    }
}

// ---------------------------------------------------------------------------
// Drawing members

void DwgArcs::Redraw(int pass) {
    DwgLines::Redraw(pass);
    for (int i = 1; i <= ArcCount && !AbortPending(); ++i) {
        const ArcRecType &a = Arcs[i];
        const int state = FrameState(a.Frame);
        if (state == 2) continue;
        const bool selected = HasMark(a.Flags, Of::Selected);
        // Three passes give the order on the screen: unselected arcs of state 1 frames at the
        // back, unselected ones of state 0 frames next, selected ones on top.
        if ((pass == 0 && !selected && state == 1) || (pass == 1 && !selected && state == 0) ||
            (pass == 2 && selected))
            DrawArc(0, i);
    }
}

void DwgArcs::DrawSelected() {
    DwgLines::DrawSelected();
    for (int i = 1; i <= ArcCount; ++i) {
        if (FrameState(Arcs[i].Frame) == 2) continue;
        std::uint16_t refs[3];
        const int k = ArcPointRefs(i, refs);
        // Includes unselected arcs that share a point with the selection, since they change shape
        // when it moves.
        if (AnySelectedOrUsed(PointRefs(refs, k))) DrawArc(0, i);
    }
}

void DwgArcs::DrawMarks() {
    DwgLines::DrawMarks();
    for (int i = 1; i <= ArcCount; ++i) DrawArcMark(i);
}

void DwgArcs::DrawBaseEdgeMarks() {
    DwgLines::DrawBaseEdgeMarks();
    for (int i = 1; i <= ArcCount; ++i) {
        const ArcRecType &a = Arcs[i];
        if (!HasMark(a.Flags, Of::BaseEdge)) continue;
        if (!a.IsCircle()) {
            DrawDotMarker(Points[a.StartPoint].X, Points[a.StartPoint].Y);
            DrawDotMarker(Points[a.EndPoint].X, Points[a.EndPoint].Y);
        }
        float x, y;
        GetArcMidPoint(i, x, y);
        DrawDotMarker(x, y);
    }
}

void DwgArcs::DrawFaultyMarks() {
    DwgLines::DrawFaultyMarks();
    for (int i = 1; i <= ArcCount; ++i) {
        if (!HasMark(Arcs[i].Flags, Of::Faulty)) continue;
        float x, y;
        GetArcMidPoint(i, x, y);
        DrawWarningMarker(x, y);
    }
}

void DwgArcs::DrawIds() {
    DwgLines::DrawIds();
    for (int i = 1; i <= ArcCount && !AbortPending(); ++i)
        if (FrameState(Arcs[i].Frame) != 2) DrawArcLabel(i);
}

// ---------------------------------------------------------------------------
// Contours, validation, break points

void DwgArcs::ClearContourTags() {
    DwgLines::ClearContourTags();
    for (int i = 1; i <= ArcCount; ++i) Arcs[i].ContourTag = 0;
}

// Takes one arc into the group per call and reports it through found, so the caller repeats until
// nothing is found. A seed call accepts the first arc without a tag; later calls need an end
// already marked. Marking both ends lets the next call go on from there. A circle is closed in
// itself and takes no part.
void DwgArcs::TagContourGroup(bool seed, std::uint16_t tag, bool &found) {
    DwgLines::TagContourGroup(seed, tag, found);
    if (found) return;
    for (int i = 1; i <= ArcCount; ++i) {
        ArcRecType &a = Arcs[i];
        if (a.IsCircle() || a.Frame != CurrentFrame || a.ContourTag != 0) continue;
        const std::uint16_t ends[2] = {a.StartPoint, a.EndPoint};
        if (!seed && !AnyMarked(ends)) continue;
        a.ContourTag = tag;
        MarkPoints(Of::WorkMark, ends);
        found = true;
        return;
    }
}

// Offers the arcs that leave point n as the next edge of a contour. With turn 0 it gives the
// candidate numbered index; otherwise the leaving directions are compared by TurnAngleCandidate,
// which carries its best so far in state across lines and arcs. The result is a signed id, the
// point reached and the direction for the next step.
void DwgArcs::NextContourEdge(std::uint16_t tag, int n, std::int32_t skipId,
                              const QString &allowedIds, int turn, float referenceAngle,
                              ContourStepState &state, int index, bool &found,
                              std::int32_t &signedId, int &nextPoint, float &angle) {
    DwgLines::NextContourEdge(tag, n, skipId, allowedIds, turn, referenceAngle, state, index, found,
                              signedId, nextPoint, angle);
    // Widened before the sign change, so the lowest 32-bit value does not overflow.
    const std::int64_t skip = std::int64_t(skipId) * (skipId < 0 ? -1 : 1);
    for (int i = 1; i <= ArcCount; ++i) {
        if (found && turn == 0) return;
        const ArcRecType &a = Arcs[i];
        if (a.IsCircle() || a.Frame != CurrentFrame || a.Id == skip || a.ContourTag != tag) continue;
        if (a.StartPoint != n && a.EndPoint != n) continue;
        if (!allowedIds.isEmpty() && !InCommaList(QString::number(a.Id), allowedIds)) continue;
        if (!ComputeArcGeometry(i)) continue;
        // Taken backwards when the end is n (this wins when both ends are n).
        const bool backward = a.EndPoint == n;
        const PointRecType &nearP = Points[backward ? a.EndPoint : a.StartPoint];
        const PointRecType &farP = Points[backward ? a.StartPoint : a.EndPoint];
        const PointRecType &midP = Points[a.MiddlePoint];
        auto polar = [&a](const PointRecType &p) {
            return double(VectorAngle(float(double(p.X) - a.CentreX), float(double(a.CentreY) - p.Y)));
        };
        auto chord = [](const PointRecType &from, const PointRecType &to) {
            return double(VectorAngle(float(double(to.X) - from.X), float(double(from.Y) - to.Y)));
        };
        const double g = polar(nearP), m = polar(midP);
        double e = polar(farP);
        const bool between = std::min(g, e) < m && m < std::max(g, e);
        // Finds the direction of travel from the middle point. From 0 to 90 degrees with the
        // middle at 45 the arc runs anticlockwise; with the middle at 200 it is not between them,
        // so the arc goes the other way round.
        const bool clockwise = (g < e) != between;
        double leave;
        if (!allowedIds.isEmpty()) {
            // With a list of allowed ids the arc is treated as its straight chord, for leaving and
            // for arriving.
            leave = chord(nearP, farP);
            e = leave;
        } else {
            // The tangent is at right angles to the radius: a quarter turn ahead for an
            // anticlockwise arc, three quarters for a clockwise one.
            const double turnBy = HalfPi + (clockwise ? Pi : 0);
            leave = NormalizeAngle(float(g + turnBy));
            const double toMiddle = chord(nearP, midP);
            // On a flat arc the chord to the middle point is nearly the tangent and comes from
            // stored points, not from the computed centre, so it is used instead.
            if (AngleGap(leave, toMiddle) < TangentChordLimit) leave = toMiddle;
            e = NormalizeAngle(float(e + turnBy));
        }
        bool take = false;
        if (turn == 0)
            take = ++state.Counter == index;
        else
            TurnAngleCandidate(a.Id, turn, state.Have, take, state.Best, state.NearList,
                               float(leave), referenceAngle);
        if (!take) continue;
        found = true;
        signedId = backward ? -a.Id : a.Id;
        nextPoint = backward ? a.StartPoint : a.EndPoint;
        // Turned round by half a turn: the direction looking back along the edge just taken, which
        // is what the next turn is measured from.
        angle = NormalizeAngle(float(e + Pi));
    }
}

// A negative id means the arc is taken from its end to its start.
void DwgArcs::GetOrientedEnds(std::int32_t signedId, int &a, int &b) const {
    DwgLines::GetOrientedEnds(signedId, a, b);
    const int n = FindArcById(signedId);
    if (!n) return;
    a = signedId > 0 ? Arcs[n].StartPoint : Arcs[n].EndPoint;
    b = signedId > 0 ? Arcs[n].EndPoint : Arcs[n].StartPoint;
}

// Sums the angle through which the curve turns as seen from (x, y). Over a closed contour these
// sums give a full turn for a position inside and 0 outside. Whether the position lies on the arc
// itself is reported apart, since the sum settles nothing there.
void DwgArcs::EdgeWindingAngle(std::int32_t signedId, double &angle, bool &on, float x,
                               float y) const {
    DwgLines::EdgeWindingAngle(signedId, angle, on, x, y);
    const int n = FindArcById(signedId);
    if (!n) return;
    const ArcRecType &a = Arcs[n];
    auto near = [&](std::uint16_t p) {
        return p != 0 && std::fabs(Points[p].X - x) < GeomZero && std::fabs(Points[p].Y - y) < GeomZero;
    };
    double measure = 0;
    on = near(a.StartPoint) || near(a.EndPoint) || HitTestArc(n, x, y, GeomZero, measure);
    double sum = 0;
    if (BeginArcWalk(n, 1)) {
        float px = 0, py = 0;
        NextArcPoint(px, py);
        double previous = VectorAngle(px - x, py - y);
        while (NextArcPoint(px, py)) {
            const double current = VectorAngle(px - x, py - y);
            // Each small change is brought into half a turn either way: from 170 to -170 degrees
            // the difference of 340 becomes -20. Otherwise a step across the cut would add a whole
            // turn.
            double d = previous - current;
            while (d > Pi) d -= TwoPi;
            while (d < -Pi) d += TwoPi;
            sum += d;
            previous = current;
        }
    }
    angle = sum;
}

void DwgArcs::AddEdgePolyPoints(std::int32_t signedId, PolyPointsType &polygon,
                                int &count) const {
    DwgLines::AddEdgePolyPoints(signedId, polygon, count);
    const int n = FindArcById(signedId);
    if (!n || !BeginArcWalk(n, 1)) return;
    // Remembers where this arc starts in the polygon, so only its own points are reversed for a
    // negative id.
    const int from = count + 1;
    float x, y;
    int lx = 0, ly = 0;
    bool first = true;
    while (NextArcPoint(x, y)) {
        int sx, sy;
        ModelToScreen(x, y, sx, sy);
        // Points within 3 pixels of the last one add nothing to a filled shape and are dropped.
        if (!first && std::abs(sx - lx) <= 3 && std::abs(sy - ly) <= 3) continue;
        AddPolyPoint(sx, sy, count, polygon);
        lx = sx;
        ly = sy;
        first = false;
    }
    if (signedId < 0) ReversePolyPoints(from, count, polygon);
}

// Draws the grid nodes along an arc or adds them to a list. Without intervals there are no nodes,
// and drawing puts a single marker at the middle instead.
void DwgArcs::EdgeGridNodes(bool draw, std::int32_t signedId, GridPointsType &list, int &count,
                            const EdgeGridRecType &setting) {
    DwgLines::EdgeGridNodes(draw, signedId, list, count, setting);
    const int n = FindArcById(signedId);
    if (!n) return;
    const ArcRecType &a = Arcs[n];
    if (setting.Intervals == 0) {
        if (draw && !ObjectsFoundById) {
            float x, y;
            GetArcMidPoint(n, x, y);
            DrawHexMarker(x, y);
        }
        return;
    }
    if (!ComputeArcGeometry(n)) return;
    const bool backward = !a.IsCircle() && IsBackward(a.StartPoint, a.MiddlePoint, signedId);
    const bool selected = HasMark(a.Flags, Of::Selected);
    int k = 0;
    float s = 0;
    while (NextNodeFraction(k, backward, setting, s)) {
        float x, y;
        GetArcPointAt(n, s, x, y);
        const int end = NodeEndFlag(k, setting);
        // The first and last nodes take the stored end points, so they agree exactly with the
        // nodes of the edges that meet there.
        if (!a.IsCircle() && end < 0) x = Points[a.StartPoint].X, y = Points[a.StartPoint].Y;
        if (!a.IsCircle() && end > 0) x = Points[a.EndPoint].X, y = Points[a.EndPoint].Y;
        if (draw)
            DrawSmallSquare(selected, x, y);
        else
            AppendGridPoint(count, list, x, y);
    }
}

void DwgArcs::ClearErrorFlags() {
    DwgLines::ClearErrorFlags();
    for (int i = 1; i <= ArcCount; ++i) {
        ExcludeMark(Arcs[i].Flags, Of::InContour);
        ExcludeMark(Arcs[i].Flags, Of::Faulty);
    }
}

void DwgArcs::MarkOutOfContours(int &count, int &frame) {
    DwgLines::MarkOutOfContours(count, frame);
    for (int i = 1; i <= ArcCount; ++i) {
        ArcRecType &a = Arcs[i];
        // Relies on ClearErrorFlags and the contour search having run before; what the search did
        // not reach is counted and marked.
        if (HasMark(a.Flags, Of::InContour)) continue;
        IncludeMark(a.Flags, Of::Faulty);
        ++count;
        // Keeps the frame of the first faulty object, which may already have come from the lines.
        if (frame == 0) frame = a.Frame;
    }
}

void DwgArcs::MarkLeftOfAxis(bool &any) {
    DwgLines::MarkLeftOfAxis(any);
    for (int i = 1; i <= ArcCount; ++i) {
        if (Arcs[i].Frame != CurrentFrame) continue;
        // The margin lets an arc touch the axis despite rounding. The bounds are tested, not the
        // points, because an arc can bulge past the axis between two points on its right.
        if (GetArcBounds(i).minX < -1e-10) {
            IncludeMark(Arcs[i].Flags, Of::Faulty);
            any = true;
        }
    }
}

// Used twice: mode 1 only counts the points so that the list can be sized, mode 2 fills it. Both
// must work out n in the same way.
void DwgArcs::CollectBoundarySegments(int mode,
                                      std::vector<std::pair<std::int32_t, ModelPoint>> &list,
                                      int &count, int frame) const {
    DwgLines::CollectBoundarySegments(mode, list, count, frame);
    for (int i = 1; i <= ArcCount; ++i) {
        const ArcRecType &a = Arcs[i];
        if (a.Frame != frame || !ComputeArcGeometry(i)) continue;
        const double sweep = double(a.EndAngle) - a.StartAngle;
        // About one point for 10 degrees: a quarter turn gives 9 points 11.25 degrees apart. The
        // minimum of 2 keeps both ends and the division by n - 1 valid.
        const int n = std::max(2, int(std::nearbyint(std::fabs(sweep) / Pi * 180.0 / 10.0)));
        if (mode == 1) {
            count += n;
        } else if (mode == 2) {
            for (int k = 0; k < n && count < int(list.size()); ++k) {
                float x, y;
                ArcPointAtAngle(i, a.StartAngle + k * sweep / (n - 1), x, y);
                list[count++] = {a.Id, ModelPoint{x, y}};
            }
        }
    }
}

void DwgArcs::CollectNearObjects(int &count, std::vector<NearObjectRef> &table) const {
    DwgLines::CollectNearObjects(count, table);
    for (int i = 1; i <= ArcCount; ++i) {
        if (!HasMark(Arcs[i].Flags, Of::NearMouse)) continue;
        ++count;
        // The count goes on past the limit while the table does not, so the caller can see there
        // were too many; readers of the table must check its size as well.
        if (count <= MaxNearObjects) {
            if (int(table.size()) < count) table.resize(count);
            table[count - 1] = {'A', i};
        }
    }
}

// Adds the squared distances from (x, y) to the full circles of the listed arcs, for a search for
// a common point. Degenerate arcs add nothing.
void DwgArcs::SumSqDistances(int count, const std::vector<NearObjectRef> &table, double &sum,
                             float x, float y) const {
    DwgLines::SumSqDistances(count, table, sum, x, y);
    for (int k = 0; k < count && k < int(table.size()); ++k) {
        const int n = table[k].Number;
        if (table[k].Kind != 'A' || !ValidArc(n) || !ComputeArcGeometry(n)) continue;
        sum += CircleDistSqr(Arcs[n].Radius, Arcs[n].CentreX, Arcs[n].CentreY, x, y);
    }
}

void DwgArcs::FarthestNearObject(double &best, std::int32_t &id, float x, float y) const {
    DwgLines::FarthestNearObject(best, id, x, y);
    for (int i = 1; i <= ArcCount; ++i) {
        if (!HasMark(Arcs[i].Flags, Of::NearMouse) || !ComputeArcGeometry(i)) continue;
        const double d = CircleDistSqr(Arcs[i].Radius, Arcs[i].CentreX, Arcs[i].CentreY, x, y);
        // The best value carries over from the lines, so an arc takes the place only if it is
        // farther off than they are.
        if (d > best) {
            best = d;
            id = Arcs[i].Id;
        }
    }
}

void DwgArcs::DropNearMark(std::int32_t id) {
    DwgLines::DropNearMark(id);
    const int n = FindArcById(id);
    if (n) ExcludeMark(Arcs[n].Flags, Of::NearMouse);
}

// Gives the place on the first selected arc nearest to point n, by trying the points of a walk.
// The result is thus one of those points, close to the true foot but not exact. Without a usable
// arc x and y keep what the lines gave.
void DwgArcs::ProjectOnSelected(int n, float &x, float &y) const {
    DwgLines::ProjectOnSelected(n, x, y);
    const int a = FindFirstSelectedArc();
    if (!a || !ValidPoint(n) || !BeginArcWalk(a, 1)) return;
    double best = -1;
    float px, py;
    while (NextArcPoint(px, py)) {
        const double d = DistSqr(px, py, Points[n].X, Points[n].Y);
        if (best < 0 || d < best) {
            best = d;
            x = px;
            y = py;
        }
    }
}
