/*
 * Keeps the drawing's splines and polylines, each a list of numbers into the shared point table,
 * and adds them to the operations of the DwgArcs layer beneath, whose method generally runs first.
 * Points move without telling the objects on them, so UpdateSplineGeometry compares a checksum of
 * the coordinates and renews the cached steps, length, middle and bounds when it differs.
 * BeginSplineWalk and NextSplinePoint then turn an object into a run of chords for drawing,
 * picking, measuring and grid nodes. There is one walk state for the whole layer and
 * UpdateSplineGeometry uses it too, so the update must come before the walk begins, and two walks
 * cannot be interleaved. Numbers of splines, nodes and segments start at 1, with 0 for none.
 */
#include "geometry/model/DwSpln.h"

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
// Upper bound for the point count that ExportSegments tries on one curve. Each try evaluates the
// whole curve again, so the bound also ends the search when the tolerance is never met.
constexpr int MaxExportPoints = 100000;
// The nearest-point search of a segment gives up after this many probes.
constexpr int MaxDistanceProbes = 10000;

QString SegmentNumberText(double v) {
    return QString::fromStdString(platform::FormatFixed(v, 6)).trimmed();
}

// Both Y values change sign on the way out, so a segment from (1, 2) to (3, 4) is written with the
// values 1, -2, 3 and -4. Polylines and curves both go through here and so keep the same
// orientation.
QString SegmentLine(double x1, double y1, double x2, double y2) {
    return SegmentNumberText(x1) + QLatin1Char(' ') + SegmentNumberText(-y1) + QLatin1Char(' ') +
           SegmentNumberText(x2) + QLatin1Char(' ') + SegmentNumberText(-y2);
}

// Uniform Catmull-Rom segment from E1 to E2 with the neighbours E0 and E3
// (Catmull & Rom 1974; the matrix form of Foley et al., Computer Graphics, 11.2).
SplineCubic CatmullRom(const ModelPoint &e0, const ModelPoint &e1, const ModelPoint &e2,
                       const ModelPoint &e3) {
    // The coefficients belong to A t^3 + B t^2 + C t + D. D is e1, and A + B + C + D comes to e2,
    // so the segment meets both nodes exactly. Evenly spaced X values 0, 1, 2, 3 give Ax = 0, Bx =
    // 0, Cx = 1, Dx = 1, a straight run from 1 to 2.
    SplineCubic c;
    c.Ax = (-double(e0.X) + 3.0 * e1.X - 3.0 * e2.X + e3.X) / 2;
    c.Ay = (-double(e0.Y) + 3.0 * e1.Y - 3.0 * e2.Y + e3.Y) / 2;
    c.Bx = (2.0 * e0.X - 5.0 * e1.X + 4.0 * e2.X - e3.X) / 2;
    c.By = (2.0 * e0.Y - 5.0 * e1.Y + 4.0 * e2.Y - e3.Y) / 2;
    // The cast widens the float coordinates before the subtraction; without it the difference
    // would be rounded to float first.
    c.Cx = (double(e2.X) - e0.X) / 2;
    c.Cy = (double(e2.Y) - e0.Y) / 2;
    c.Dx = e1.X;
    c.Dy = e1.Y;
    return c;
}

// A straight segment in the same form as a curve, so callers evaluate both kinds alike. Only C and
// D are set, which relies on A and B starting at zero in SplineCubic.
SplineCubic Chord(const ModelPoint &a, const ModelPoint &b) {
    SplineCubic c;
    c.Cx = double(b.X) - a.X;
    c.Cy = double(b.Y) - a.Y;
    c.Dx = a.X;
    c.Dy = a.Y;
    return c;
}

// A uniform Catmull-Rom curve through nodes (both ends repeated) at the global
// parameter u in 0..n-1: segment floor(u), parameter u - floor(u).
struct CurveXy {
    double x = 0, y = 0;
};

// Needs at least one node. Segments count from 0 here, one less than in the DwgSplains methods.
// With four nodes, u = 2.25 is segment 2 at t = 0.25, and u = 3 is held to segment 2 at t = 1,
// which is the last node; values outside the range stop at the ends.
CurveXy CurveAt(const std::vector<CurveXy> &nodes, double u) {
    const int n = int(nodes.size());
    if (n == 1) return nodes.front();
    const int k = std::clamp(int(std::floor(u)), 0, n - 2);
    const double t = std::clamp(u - k, 0.0, 1.0);
    // Repeats the end nodes by clamping the index, the same rule as in SegmentCubic. The two must
    // agree, or a split would be fitted to a curve other than the one drawn.
    auto e = [&](int i) { return nodes[std::size_t(std::clamp(i, 0, n - 1))]; };
    const CurveXy e0 = e(k - 1), e1 = e(k), e2 = e(k + 1), e3 = e(k + 2);
    auto c = [t](double p0, double p1, double p2, double p3) {
        return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                      (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
    };
    return {c(e0.x, e1.x, e2.x, e3.x), c(e0.y, e1.y, e2.y, e3.y)};
}

// The distance from q to the curve between the parameters ua and ub, and the
// parameter of the nearest point: samples, then a ternary search around the best.
std::pair<double, double> NearestOnCurve(const std::vector<CurveXy> &nodes, CurveXy q, double ua, double ub) {
    // Squared distances are enough for comparing; the root is taken once, on the result.
    auto dist2 = [&](double u) {
        const CurveXy c = CurveAt(nodes, u);
        return (c.x - q.x) * (c.x - q.x) + (c.y - q.y) * (c.y - q.y);
    };
    // A ternary search finds the minimum only where the distance falls and then rises. The samples
    // pick the right valley first, since a bending segment can come near q more than once.
    constexpr int Samples = 32;
    int best = 0;
    // Sample 0 is the starting best and the comparison is strict, so the earliest of equally near
    // samples wins.
    for (int i = 1; i <= Samples; ++i)
        if (dist2(ua + (ub - ua) * i / Samples) < dist2(ua + (ub - ua) * best / Samples)) best = i;
    // The bracket reaches one sample to each side of the best and is cut off at the ends of the
    // range. For ua = 2, ub = 3 and best = 8 it runs from 2.21875 to 2.28125.
    double lo = ua + (ub - ua) * std::max(0, best - 1) / Samples;
    double hi = ua + (ub - ua) * std::min(Samples, best + 1) / Samples;
    // Each round keeps two thirds of the bracket, so 50 rounds shrink it by a factor of more than
    // 10^8.
    for (int i = 0; i < 50; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (dist2(m1) < dist2(m2))
            hi = m2;
        else
            lo = m1;
    }
    const double u = (lo + hi) / 2;
    return {std::sqrt(dist2(u)), u};
}

// One node of a spline piece: where it lies on the original curve (its global
// parameter), its position, and its point number (0 for a node still to be made).
struct PieceNode {
    double u = 0;
    CurveXy at;
    // SplitSpline looks for the zeros after refinement, adds a point for each and writes its
    // number here.
    int pointNo = 0;
};

// A piece of a uniform Catmull-Rom curve through the original's nodes ends with
// its own repeated end, so the segments beside the split bend away from the
// original. Nodes taken from the original curve are added in those segments, in
// halves of their parameter span, until every piece segment lies within the
// tolerance of the original curve between its nodes' parameters.
void RefinePiece(const std::vector<CurveXy> &original, std::vector<PieceNode> &piece, double tolerance,
                 double minChord) {
    // Bounds the nodes added to one piece. A batch of splits that would pass the limit is dropped
    // whole and the piece stays as the previous pass left it.
    constexpr int MaxAddedNodes = 256;
    // A span of exactly 1/1024 still passes the test below, so a whole segment can be halved
    // eleven times at most, down to 1/2048.
    constexpr double MinSpan = 1.0 / 1024;
    constexpr int Samples = 16;
    // Measured against the original between the piece's own ends only: a piece
    // that runs on past the split would cross the other piece.
    const double first = piece.front().u, last = piece.back().u;
    const std::size_t limit = piece.size() + MaxAddedNodes;
    // The piece's curve is built anew in each pass, because an inserted node also changes the
    // shape of the segments next to it and a segment that fitted before may no longer do so.
    for (;;) {
        std::vector<CurveXy> nodes;
        for (const PieceNode &n : piece) nodes.push_back(n.at);
        std::vector<std::size_t> split;
        for (std::size_t i = 0; i + 1 < piece.size(); ++i) {
            const double ua = piece[i].u, ub = piece[i + 1].u, span = ub - ua;
            // Nodes closer than a few zeros would be cleaned away or read as a touch.
            if (span < MinSpan || std::hypot(piece[i + 1].at.x - piece[i].at.x, piece[i + 1].at.y - piece[i].at.y) <
                                      2 * minChord)
                continue;
            double worst = 0;
            // Only the 15 inner samples are measured, as the nodes themselves lie on the original
            // or are the split point. The loop ends at the first sample beyond the tolerance,
            // since one is enough to ask for a split.
            for (int j = 1; j < Samples && worst <= tolerance; ++j) {
                // The piece's own curve counts its nodes 0, 1, 2 and so on, whatever their
                // parameters on the original. That is why the sample sits at i + j/16 and not
                // between ua and ub.
                const CurveXy q = CurveAt(nodes, double(i) + double(j) / Samples);
                // Equal fractions of the two curves do not fall on the same place, so the search
                // window is half a span wider on each side. For a segment from 2 to 2.5 it covers
                // 1.75 to 2.75, unless the piece ends earlier.
                worst = std::max(worst, NearestOnCurve(original, q, std::max(first, ua - span / 2),
                                                       std::min(last, ub + span / 2)).first);
            }
            // Neighbours more than twice as long or short in parameter make the
            // uniform curve overshoot its nodes (a loop at a short end segment).
            const bool graded = (i == 0 || span <= 2 * (ua - piece[i - 1].u)) &&
                                (i + 2 >= piece.size() || span <= 2 * (piece[i + 2].u - ub));
            // Spans of 1 and 0.3 side by side fail the grading, since 1 is more than 0.6. Halving
            // the longer one leaves 0.5, 0.5 and 0.3, which passes.
            if (worst > tolerance || !graded) split.push_back(i);
        }
        if (split.empty() || piece.size() + split.size() > limit) return;
        // Insertion runs from the back, so the smaller indexes still to be handled stay valid. For
        // splits at 0 and 2 the node after 2 goes in first and leaves index 0 where it was.
        for (auto it = split.rbegin(); it != split.rend(); ++it) {
            PieceNode added;
            // The middle is taken in the parameter of the original, and the new node lies on the
            // original curve and not on the piece's approximation of it. Each added node therefore
            // pulls the piece back towards the curve.
            added.u = (piece[*it].u + piece[*it + 1].u) / 2;
            const CurveXy c = CurveAt(original, added.u);
            // Where the new point will be stored.
            added.at = {double(float(c.x)), double(float(c.y))};
            piece.insert(piece.begin() + std::ptrdiff_t(*it + 1), added);
        }
    }
}

}  // namespace

// The table gets its full size here and slot 0 stays unused, so 0 can mean no spline. NewSpline
// fills the next slot without growing the vector, so a reference to a record stays on the same
// slot.
DwgSplains::DwgSplains(GeomEditorServices *editor, ProjectHubServices *hub,
                       const platform::IniFile *settings)
    : EdgeLayer(editor, hub, settings), Splines(MaxSplines + 1) {}

// Gives the first and last point numbers in stored order and needs a valid n. False means an empty
// list, with ends untouched; a single point fills both places.
bool DwgSplains::EdgeEnds(int n, std::uint16_t ends[2]) const {
    const SplainRecType &s = Splines[n];
    if (s.Points.empty()) return false;
    ends[0] = s.Points.front().PointNo;
    ends[1] = s.Points.back().PointNo;
    return true;
}

// Returns a copy, so the caller can change or delete the spline while it uses the numbers. A
// closed spline lists its shared end point twice. An invalid n gives an empty list.
std::vector<std::uint16_t> DwgSplains::SplinePointNumbers(int n) const {
    std::vector<std::uint16_t> list;
    if (!ValidSpline(n)) return list;
    list.reserve(Splines[n].Points.size());
    for (const SplainNodeRecType &node : Splines[n].Points) list.push_back(node.PointNo);
    return list;
}

// Every node starts afresh, without the step and quarter points of the old list. Use counts,
// cleaning and the change notice are left to the caller, which must also pass a valid n.
void DwgSplains::SetPointList(int n, const std::vector<std::uint16_t> &points) {
    std::vector<SplainNodeRecType> &list = Splines[n].Points;
    list.assign(points.size(), SplainNodeRecType());
    for (std::size_t i = 0; i < points.size(); ++i) list[i].PointNo = points[i];
}

// ---------------------------------------------------------------------------
// Table and point lists

int DwgSplains::FindSplineById(std::int32_t id) const {
    // The sign of an id carries a walking direction, so -12 and 12 find the same spline. The
    // 64-bit value below also takes the smallest 32-bit number, whose opposite does not fit in 32
    // bits.
    if (id == 0) return 0;
    // Not std::llabs: g++ 12.2 -O2 turned that, inlined into some callers, into a
    // neg + cmov that gave -id for every positive id.
    const std::int64_t a = std::int64_t(id) * (id < 0 ? -1 : 1);
    // Searches from both ends at once. With five splines the order is 1, 5, 2, 4 and then 3, so
    // old and newly added objects are both found early.
    for (int i = 1, j = SplineCount; i <= j; ++i, --j) {
        if (Splines[i].Id == a) return i;
        if (Splines[j].Id == a) return j;
    }
    return 0;
}

// Closed means that the first and last nodes share one point number. Two separate points at the
// same place do not close a spline, and a single node is not closed although it equals itself.
bool DwgSplains::IsClosedSpline(int n) const {
    if (!ValidSpline(n)) return false;
    const auto &p = Splines[n].Points;
    return p.size() >= 2 && p.front().PointNo == p.back().PointNo;
}

// Takes the next slot, gives it the current drawing options and makes it the current spline, still
// without points. Callers that need another colour, width, kind or frame set the options
// beforehand or overwrite the record afterwards. When the table is full, error is set and nothing
// changes.
void DwgSplains::NewSpline(QString &error) {
    error.clear();
    if (SplineCount >= MaxSplines) {
        error = QStringLiteral("Too many splines or polylines.");
        return;
    }
    const std::int32_t id = HookNewId ? HookNewId() : SplineCount + 1;
    SplainRecType &s = Splines[++SplineCount];
    s = SplainRecType();
    s.Id = id;
    s.IsPolyline = SplineKindMode == 2;
    s.Frame = CurrentFrame;
    s.Colour = CurrentColour;
    s.Width = CurrentWidth;
    CurrentSpline = SplineCount;
    DrawSpline(0, SplineCount);
}

// The kind is part of the checksum in UpdateSplineGeometry, so the cached length, steps and bounds
// are renewed at the next use without being cleared here.
void DwgSplains::SetSplineKind(int n, bool polyline) {
    if (!ValidSpline(n)) return;
    Splines[n].IsPolyline = polyline;
    ChangedGeometry();
}

// With several selected the one with the highest number decides. False also stands for no
// selection.
bool DwgSplains::GetSelectedSplineKind() const {
    for (int i = SplineCount; i >= 1; --i)
        if (HasMark(Splines[i].Flags, Of::Selected)) return Splines[i].IsPolyline;
    return false;
}

void DwgSplains::SetSelectedSplineKind(bool polyline) {
    for (int i = 1; i <= SplineCount; ++i) {
        SplainRecType &s = Splines[i];
        if (!HasMark(s.Flags, Of::Selected)) continue;
        // Unselected quietly, but the points' use counts go down with it, or a
        // later move would still drag them.
        SetSelected(false, s.SelOrder, s.Flags);
        const std::vector<std::uint16_t> points = SplinePointNumbers(i);
        ChangeUseCount(false, points);
        s.IsPolyline = polyline;
    }
    ChangedGeometry();
}

// Cleaning follows at once, so a point at the same place as the last one does not lengthen the
// list. Use counts and the change notice are not handled here; AppendPointToCurrent does both.
void DwgSplains::AppendPointToSpline(int n, int p) {
    if (!ValidSpline(n) || !ValidPoint(p)) return;
    SplainNodeRecType node;
    node.PointNo = std::uint16_t(p);
    Splines[n].Points.push_back(node);
    CleanSplinePoints(n);
}

void DwgSplains::AppendPointToCurrent(int p) {
    if (!ValidSpline(CurrentSpline) || !ValidPoint(p)) return;
    AppendPointToSpline(CurrentSpline, p);
    HighlightPoint = std::uint16_t(p);
    // The points of a selected spline carry a use count, so one that joins an already selected
    // spline needs its count raised here.
    if (HasMark(Splines[CurrentSpline].Flags, Of::Selected)) {
        const std::uint16_t refs[1] = {std::uint16_t(p)};
        ChangeUseCount(true, refs);
    }
    ChangedGeometry();
}

// Segment k lies between nodes k and k + 1. The point is added before the list is touched, so a
// failure there leaves the spline as it was.
void DwgSplains::InsertPointInSpline(QString &error, float x, float y) {
    error.clear();
    int n = 0, k = 0;
    FindSplineAt(false, 0, k, n, x, y);
    if (n == 0 || k < 1) return;
    int near = 0;
    // The radius is 8 screen units turned into model units by Scale, the same reach that
    // FindSplineAt uses for the curve itself.
    FindNearestPoint(near, 8.0f / Scale, x, y);
    if (HoveredPoint != 0 || near != 0) {
        error = QStringLiteral("Too close to another point.");
        return;
    }
    AddPoint(error, x, y);
    if (!error.isEmpty()) return;
    SplainNodeRecType node;
    node.PointNo = PointCount;
    auto &list = Splines[n].Points;
    // Index k, counted from 0, is the place just before node k + 1. A hit on segment 2 of the
    // points 5, 9, 7 gives 5, 9, new, 7.
    list.insert(list.begin() + std::min<int>(k, int(list.size())), node);
    // A point of a selected object moves with it.
    if (HasMark(Splines[n].Flags, Of::Selected)) {
        const std::uint16_t refs[1] = {PointCount};
        ChangeUseCount(true, refs);
    }
    CleanSplinePoints(n);
    UpdateSplineGeometry(n);
    ChangedGeometry();
}

void DwgSplains::ExtendCurrentSpline(QString &error, float x, float y) {
    error.clear();
    if (!ValidSpline(CurrentSpline) || Splines[CurrentSpline].Points.empty()) return;
    int q = 0;
    FindOrAddPoint(q, error, x, y);
    if (!error.isEmpty()) return;
    SplainRecType &s = Splines[CurrentSpline];
    const PointRecType &f = Points[s.Points.front().PointNo], &l = Points[s.Points.back().PointNo];
    SplainNodeRecType node;
    node.PointNo = std::uint16_t(q);
    // The point joins the nearer end, and equal distances go to the back. With ends at 0 and 10 on
    // a line, 12 compares 144 with 4 and is appended; -3 compares 9 with 169 and goes in front.
    if (DistSqr(f.X, f.Y, x, y) >= DistSqr(l.X, l.Y, x, y))
        s.Points.push_back(node);
    else
        s.Points.insert(s.Points.begin(), node);
    if (HasMark(s.Flags, Of::Selected)) {
        const std::uint16_t refs[1] = {std::uint16_t(q)};
        ChangeUseCount(true, refs);
    }
    CleanSplinePoints(CurrentSpline);
    if (OnSelectionChanged) OnSelectionChanged();
    ChangedGeometry();
}

// Removes neighbours that coincide. Appending, point replacement and point deletion can all bring
// two nodes together, so the editing methods end with this call. It changes only the list, not the
// use counts.
void DwgSplains::CleanSplinePoints(int n) {
    if (!ValidSpline(n)) return;
    auto &list = Splines[n].Points;
    std::size_t i = 0;
    while (i + 1 < list.size()) {
        const PointRecType &a = Points[list[i].PointNo], &b = Points[list[i + 1].PointNo];
        // Two nodes are distinct as soon as one coordinate differs by GeomZero or more, so the
        // test measures a square and not a circle.
        if (std::fabs(a.X - b.X) >= GeomZero || std::fabs(a.Y - b.Y) >= GeomZero) {
            ++i;
            continue;
        }
        // The earlier of the two goes and i stays, so the survivor is compared with its next
        // neighbour as well. With only two nodes left the last one goes, and the single node
        // remaining makes the spline a case for DeleteDegenerateSplines.
        if (list.size() > 2)
            list.erase(list.begin() + std::ptrdiff_t(i));
        else
            list.pop_back();
    }
}

// Later splines move down by one, so numbers held by a caller above n are no longer right and a
// loop must look at the same number again. Deleting 3 of 5 moves 4 to 3 and 5 to 4 and empties
// slot 5.
void DwgSplains::DeleteSpline(int n) {
    LUCIDRA_CHECK(ValidSpline(n));
    if (!ValidSpline(n)) return;
    // The hook and the marking of points that may become unused both read the record, so they must
    // come before the move overwrites it.
    if (HookObjectDeleted) HookObjectDeleted(Splines[n].Id);
    MarkDeletionCandidates(SplinePointNumbers(n));
    std::move(Splines.begin() + n + 1, Splines.begin() + SplineCount + 1, Splines.begin() + n);
    Splines[SplineCount] = SplainRecType();
    --SplineCount;
    // The object being drawn keeps its number in step.
    if (CurrentSpline == n)
        CurrentSpline = 0;
    else if (CurrentSpline > n)
        --CurrentSpline;
    ChangedGeometry();
    IdsReleased = true;
}

void DwgSplains::DeleteDegenerateSplines() {
    if (ValidSpline(CurrentSpline) && Splines[CurrentSpline].Points.size() <= 1) CurrentSpline = 0;
    // The index advances only when nothing was deleted, because DeleteSpline puts the next spline
    // in the same slot.
    for (int i = 1; i <= SplineCount;) {
        if (Splines[i].Points.size() <= 1)
            DeleteSpline(i);
        else
            ++i;
    }
}

// Both results are 0 for an invalid or empty spline, and the same number for a single point or a
// closed spline.
void DwgSplains::GetSplineEnds(int n, int &first, int &last) const {
    first = last = 0;
    if (!ValidSpline(n) || Splines[n].Points.empty()) return;
    first = Splines[n].Points.front().PointNo;
    last = Splines[n].Points.back().PointNo;
}

void DwgSplains::ReadSplineText(const QString &text, std::vector<ModelPoint> &userPoints, QString &error) {
    // Each point takes two equals signs, one for X and one for Y. The text X1=0 Y1=0 X2=5 Y2=1 has
    // four and asks for two points; an odd number is rounded up, so five signs ask for three.
    int signs = int(text.count(QLatin1Char('=')));
    if (signs % 2 != 0) ++signs;
    const int count = signs / 2;
    ReadCommandPoints(text, count, userPoints, error);
    if (error.isEmpty() && count < 2) error = QStringLiteral("At least two points needed.");
}

// ---------------------------------------------------------------------------
// Curve evaluation

SplineCubic DwgSplains::SegmentCubic(int n, int k) const {
    // Builds the segment from the point table and leaves the shared walk alone, so it can be used
    // while a walk is in progress. k must lie in 1 to count - 1. On three nodes the first segment
    // is made from nodes 1, 1, 2, 3 and the second from 1, 2, 3, 3.
    const auto &list = Splines[n].Points;
    const int count = int(list.size());
    // E[0] = E[1] and E[n+1] = E[n]: the end points repeated.
    auto e = [&](int i) {
        const PointRecType &p = Points[list[std::clamp(i, 1, count) - 1].PointNo];
        return ModelPoint{p.X, p.Y};
    };
    if (Splines[n].IsPolyline) return Chord(e(k), e(k + 1));
    return CatmullRom(e(k - 1), e(k), e(k + 1), e(k + 2));
}

// Call UpdateSplineGeometry first: the walk takes its steps from the nodes, and that method would
// overwrite a walk already begun. Coordinates are copied into the walk here, while the steps are
// read as it goes.
void DwgSplains::BeginSplineWalk(int n) const {
    walk.Spline = n;
    walk.Segment = 0;
    walk.CoeffSegment = 0;
    walk.T = 0;
    walk.Step = 0.5f;
    walk.Count = 0;
    // Starting as done means that an invalid spline, or one with fewer than two nodes, yields no
    // point at all.
    walk.Done = true;
    if (!ValidSpline(n)) return;
    const SplainRecType &s = Splines[n];
    walk.IsPolyline = s.IsPolyline;
    const int count = s.NPoints();
    walk.Count = count;
    // The work array only grows, so repeated walks do not allocate again. The two extra places
    // hold the repeated end nodes.
    if (int(walk.Points.size()) < count + 2) walk.Points.resize(count + 2);
    for (int i = 1; i <= count; ++i) {
        const PointRecType &p = Points[s.Points[i - 1].PointNo];
        walk.Points[i] = {p.X, p.Y};
    }
    if (count > 0) {
        walk.Points[0] = walk.Points[1];
        walk.Points[count + 1] = walk.Points[count];
    }
    walk.Done = count < 2;
}

// Keeps the coefficients of one segment until another is asked for; CoeffSegment 0 means none yet.
// A k out of range leaves the previous coefficients in place, so callers must stay within 1 to
// Count - 1.
void DwgSplains::SplineSegmentCoefficients(int k) const {
    if (k == walk.CoeffSegment || k < 1 || k >= walk.Count) return;
    walk.CoeffSegment = k;
    const std::vector<ModelPoint> &e = walk.Points;
    walk.Coeff = walk.IsPolyline ? Chord(e[k], e[k + 1]) : CatmullRom(e[k - 1], e[k], e[k + 1], e[k + 2]);
}

// Can be used without NextSplinePoint, but only after BeginSplineWalk for the same spline, whose
// nodes it evaluates.
void DwgSplains::SplinePointAt(int k, double t, float &x, float &y) const {
    SplineSegmentCoefficients(k);
    double px, py;
    walk.Coeff.At(t, px, py);
    x = float(px);
    y = float(py);
}

// Yields each segment from t = 0 to t = 1, so an inner node comes twice, as the end of one segment
// and the start of the next. Two segments at step 0.25 give ten points. Callers that divide by a
// chord's length must pass over the empty chord this makes.
bool DwgSplains::NextSplinePoint(float &x, float &y) const {
    if (walk.Done) return false;
    walk.T += walk.Step;
    // Half a step of slack keeps rounding in T from dropping the point at t = 1. At step 0.25 the
    // value 1 is accepted and 1.25, being above 1.125, moves on to the next segment. Segment 0
    // forces the move on the first call.
    if (walk.Segment == 0 || walk.T > 1 + walk.Step / 2) {
        if (walk.Segment + 1 >= walk.Count) {
            walk.Done = true;
            return false;
        }
        ++walk.Segment;
        SplineSegmentCoefficients(walk.Segment);
        const auto &nodes = Splines[walk.Spline].Points;
        const float step =
            walk.Segment <= int(nodes.size()) ? nodes[walk.Segment - 1].Step : 1.0f;
        // A step that is not a positive fraction of the segment could never end it.
        walk.Step = step > 0 && step <= 1 ? step : 1.0f;
        walk.T = 0;
    }
    SplinePointAt(walk.Segment, walk.T, x, y);
    return true;
}

// Renews the cached values only, which is why it can be const. With fewer than two nodes it
// returns without touching them, so callers check NPoints before reading the length, middle or
// bounds.
void DwgSplains::UpdateSplineGeometry(int n) const {
    if (!ValidSpline(n)) return;
    const SplainRecType &s = Splines[n];
    const int count = s.NPoints();
    if (count < 2) return;
    std::uint32_t crc = 0;
    // The coordinates go into the checksum and not just the point numbers, so a point moved by any
    // other object or tool is noticed here.
    for (const SplainNodeRecType &node : s.Points) PointCoordChecksum(node.PointNo, crc);
    const unsigned char kind = s.IsPolyline ? 1 : 0;
    // The same nodes have another length and other bounds as a polyline than as a curve, so the
    // kind must change the checksum too.
    CrcUpdate(&kind, 1, crc);
    // A checksum of 0 cannot tell a cached state from an empty one.
    if (crc == s.PointsCrc && crc != 0) return;

    double length = 0;
    if (s.IsPolyline) {
        for (int k = 1; k < count; ++k) {
            // A step of 1 makes the walk return just the two ends of each straight segment.
            s.Points[k - 1].Step = 1.0f;
            length += GetSegmentChordLength(n, k);
        }
        s.Points[count - 1].Step = 1.0f;
    } else {
        BeginSplineWalk(n);
        for (int k = 1; k < count; ++k) {
            SplineSegmentCoefficients(k);
            const SplineCubic &c = walk.Coeff;
            // Halve the step until every chord's midpoint lies within 1 % of its length of
            // the curve; a step below 0.01 is taken untested.
            double step = 0.25, segment = 0;
            // Tries steps of 1/4, 1/8, 1/16, 1/32 and 1/64 and settles for 1/128 without a test,
            // so a segment has from 4 to 128 chords. The length starts again from zero with each
            // step, and only the last sum is kept.
            for (;;) {
                const int samples = int(std::nearbyint(1.0 / step));
                const bool tested = step >= 0.01;
                bool fail = false;
                segment = 0;
                double px, py;
                c.At(0, px, py);
                for (int j = 1; j <= samples; ++j) {
                    double x, y;
                    c.At(j * step, x, y);
                    const double chord = std::hypot(x - px, y - py);
                    segment += chord;
                    // A chord of almost no length is not tested, as its 1 % limit would be next to
                    // nothing and would force the finest step.
                    if (tested && !fail && chord > 1e-20) {
                        double mx, my;
                        c.At((j - 0.5) * step, mx, my);
                        if (std::hypot((px + x) / 2 - mx, (py + y) / 2 - my) > 0.01 * chord)
                            fail = true;
                    }
                    px = x;
                    py = y;
                }
                if (!tested || !fail) break;
                step /= 2;
            }
            // The step belongs to the node that starts the segment, which is where NextSplinePoint
            // looks for it. The quarter points below serve the quick outline in DrawSpline.
            const SplainNodeRecType &node = s.Points[k - 1];
            node.Step = float(step);
            length += segment;
            for (int q = 0; q < 3; ++q) {
                double x, y;
                c.At(0.25 * (q + 1), x, y);
                node.QuarterPoints[q] = {float(x), float(y)};
            }
        }
        s.Points[count - 1].Step = 1.0f;
    }
    s.Length = float(length);

    // The middle: the point at half the length along the walk.
    BeginSplineWalk(n);
    // This walk must follow the loop above, since it reads the steps just stored there. Its chords
    // then add up to the same length, apart from rounding to float.
    float px, py, x, y;
    NextSplinePoint(px, py);
    // The first point stands in as the middle, so a spline of no length still has a usable place
    // for its label and marks.
    s.MidX = px;
    s.MidY = py;
    const double half = length / 2;
    double walked = 0;
    while (NextSplinePoint(x, y)) {
        const double chord = std::hypot(double(x) - px, double(y) - py);
        if (chord > 1e-30) {
            // With chords of 3 and 5 the half is 4. The first chord reaches 3 and is passed; the
            // second would reach 8, so f = (4 - 3) / 5 = 0.2 and the middle lies a fifth of the
            // way along it.
            if (walked + chord > half) {
                const double f = (half - walked) / chord;
                s.MidX = float(px + (double(x) - px) * f);
                s.MidY = float(py + (double(y) - py) * f);
                break;
            }
            walked += chord;
        }
        px = x;
        py = y;
    }

    // The bounds come from the cubics themselves and not from the walk's chords, so they also hold
    // the small bulges that the chords cut off.
    ModelBox box;
    for (int k = 1; k < count; ++k) GetSplineSegmentBounds(n, k, box);
    s.MinX = box.minX;
    s.MaxX = box.maxX;
    s.MinY = box.minY;
    s.MaxY = box.maxY;
    // Stored only now, when every value it vouches for has been computed.
    s.PointsCrc = crc;
}

void DwgSplains::UpdateAllSplines() const {
    for (int i = 1; i <= SplineCount; ++i) UpdateSplineGeometry(i);
}

// Enlarges the box and does not reset it, so calls for all segments of a spline add up to its
// bounds. An invalid segment leaves the box unchanged.
void DwgSplains::GetSplineSegmentBounds(int n, int k, ModelBox &box) const {
    if (!ValidSpline(n) || k < 1 || k >= Splines[n].NPoints()) return;
    const SplineCubic c = SegmentCubic(n, k);
    double x, y;
    c.At(0, x, y);
    box.Extend(x, y);
    c.At(1, x, y);
    box.Extend(x, y);
    if (Splines[n].IsPolyline) return;
    // The extrema of each coordinate: roots of the derivative inside the segment.
    const double coeffs[2][3] = {{3 * c.Ax, 2 * c.Bx, c.Cx}, {3 * c.Ay, 2 * c.By, c.Cy}};
    // The ends alone are not enough, because a curve can swing beyond its nodes. Heights 0, 1, 1,
    // 0 give a middle segment that rises to 1.125 at t = 0.5.
    for (const auto &q : coeffs) {
        double t0, t1;
        if (!SolveQuadratic(q[0], q[1], q[2], &t0, &t1)) continue;
        for (double t : {t0, t1}) {
            // Written as a negated range test, so a root that is not a number is passed over as
            // well.
            if (!(t >= 0 && t <= 1)) continue;
            c.At(t, x, y);
            box.Extend(x, y);
        }
    }
}

// Both vectors point along the stored direction, so the second one leads out of the spline at its
// end. Only their directions are comparable: at the repeated end of a curve the slope is half the
// chord to the next node, on a polyline the whole chord.
void DwgSplains::GetSplineEndTangents(int n, double &dx0, double &dy0, double &dx1,
                                      double &dy1) const {
    dx0 = dy0 = dx1 = dy1 = 0;
    if (!ValidSpline(n) || Splines[n].NPoints() < 2) return;
    const int count = Splines[n].NPoints();
    SegmentCubic(n, 1).Slope(0, dx0, dy0);
    SegmentCubic(n, count - 1).Slope(1, dx1, dy1);
}

// Returns the square of the distance, or -1 when there is no segment to measure. Each segment is
// searched by itself and the smallest result is kept.
double DwgSplains::SplineDistSqr(int n, float x, float y) const {
    double result = -1;
    if (!ValidSpline(n)) return result;
    const int count = Splines[n].NPoints();
    for (int k = 1; k < count; ++k) {
        const SplineCubic c = SegmentCubic(n, k);
        auto dist2 = [&](double t) {
            double px, py;
            c.At(t, px, py);
            return (px - x) * (px - x) + (py - y) * (py - y);
        };
        // Local search around the segment's middle (Hooke & Jeeves style probing).
        double t = 0.5, dt = 0.1, spread = 1, best = -1;
        // The probes move to the better side and halve their distance only when neither side
        // improves. The search ends when the two probed places are within 0.001 of each other,
        // measured as the sum of the X and Y differences.
        for (int probes = 0; spread > 0.001 && probes < MaxDistanceProbes; ++probes) {
            const double tp = std::min(t + dt, 1.0), tm = std::max(t - dt, 0.0);
            double xp, yp, xm, ym;
            c.At(tp, xp, yp);
            c.At(tm, xm, ym);
            bool improved = false;
            const double dp = dist2(tp);
            // A negative best means nothing measured yet, so the first probe is always accepted.
            if (best < 0 || dp < best) {
                best = dp;
                t = tp;
                improved = true;
            }
            const double dm = dist2(tm);
            if (dm < best) {
                best = dm;
                t = tm;
                improved = true;
            }
            spread = std::fabs(xp - xm) + std::fabs(yp - ym);
            if (!improved) dt /= 2;
        }
        if (best >= 0 && (result < 0 || best < result)) result = best;
    }
    return result;
}

void DwgSplains::GetSplineMidPoint(int n, float &x, float &y) const {
    x = y = 0;
    if (!ValidSpline(n)) return;
    UpdateSplineGeometry(n);
    x = Splines[n].MidX;
    y = Splines[n].MidY;
}

// Measures straight from node to node, also for a curve, where it is therefore not the length
// along the segment. Used for polylines, whose segments are their chords.
double DwgSplains::GetSegmentChordLength(int n, int k) const {
    if (!ValidSpline(n) || k < 1 || k >= Splines[n].NPoints()) return 0;
    const PointRecType &a = Points[Splines[n].Points[k - 1].PointNo];
    const PointRecType &b = Points[Splines[n].Points[k].PointNo];
    return std::hypot(double(b.X) - a.X, double(b.Y) - a.Y);
}

// ---------------------------------------------------------------------------
// Queries, picking and drawing

void DwgSplains::FindSplineAt(bool select, int mode, int &segment, int &n, float x, float y) {
    // Takes the first spline by number that passes within reach, not the nearest one. Both outputs
    // stay 0 when nothing is hit, and in that case CurrentSpline and the selection stay untouched
    // too.
    segment = n = 0;
    // A reach of 8 screen units in model units: at Scale 4 it is 2. The box test further down uses
    // the plain value, the chord test its square.
    const float t = 8.0f / Scale;
    const double t2 = double(t) * t;
    for (int i = 1; i <= SplineCount && n == 0; ++i) {
        const SplainRecType &s = Splines[i];
        if (FrameState(s.Frame) != 0) continue;
        if (mode == 2 && !HasMark(s.Flags, Of::GridBlockEdge)) continue;
        if (mode == 3 && HasMark(s.Flags, Of::AutoCoinside)) continue;
        if (mode == 5 && !HasMark(s.Flags, Of::Selected)) continue;
        if ((SplineKindMode == 1 && s.IsPolyline) || (SplineKindMode == 2 && !s.IsPolyline)) continue;
        if (s.NPoints() < 2) continue;
        UpdateSplineGeometry(i);
        // The cheap box test spares the walk for splines that lie elsewhere. The box must be
        // widened by the reach, or a straight horizontal spline could be hit only exactly on its
        // line.
        if (x < s.MinX - t || x > s.MaxX + t || y < s.MinY - t || y > s.MaxY + t) continue;
        BeginSplineWalk(i);
        float px, py, qx, qy;
        NextSplinePoint(px, py);
        while (NextSplinePoint(qx, qy)) {
            if (SegmentDistSqr(x, y, px, py, qx, qy) < t2) {
                n = i;
                segment = WalkSegment();
                break;
            }
            px = qx;
            py = qy;
        }
    }
    if (n == 0) return;
    if (mode == 1 && HookUnselectAll) HookUnselectAll(true);
    CurrentSpline = 0;
    if (select) SelectSpline('*', n);
    // The current spline becomes the selected one with the highest number, which need not be the
    // one just hit. With nothing selected it stays 0, even though n and segment are returned.
    for (int i = SplineCount; i >= 1; --i)
        if (HasMark(Splines[i].Flags, Of::Selected)) {
            CurrentSpline = std::uint16_t(i);
            break;
        }
}

bool DwgSplains::HitTestSpline(int n, float tolerance, float x, float y) const {
    if (!ValidSpline(n)) return false;
    const SplainRecType &s = Splines[n];
    // The nodes are tested before the length check, so a spline with a single point can still be
    // hit. The reach here is a square around the node.
    for (const SplainNodeRecType &node : s.Points) {
        const PointRecType &p = Points[node.PointNo];
        if (std::fabs(p.X - x) < tolerance && std::fabs(p.Y - y) < tolerance) return true;
    }
    if (s.NPoints() < 2) return false;
    UpdateSplineGeometry(n);
    if (x < s.MinX - tolerance || x > s.MaxX + tolerance || y < s.MinY - tolerance ||
        y > s.MaxY + tolerance)
        return false;
    BeginSplineWalk(n);
    float px, py, qx, qy;
    NextSplinePoint(px, py);
    while (NextSplinePoint(qx, qy)) {
        if (NearSegment(tolerance, x, y, px, py, qx, qy) != 0) return true;
        px = qx;
        py = qy;
    }
    return false;
}

// Prefers the middle by length and falls back on the parameter middle of each segment in turn, so
// a long spline keeps its label while only part of it is in view. False means that no such place
// shows the whole label rectangle test as visible, and x and y are then not set.
bool DwgSplains::GetSplineLabelPlace(int n, const QString &text, float &x, float &y) {
    if (!ValidSpline(n) || Splines[n].NPoints() < 2) return false;
    UpdateSplineGeometry(n);
    const SplainRecType &s = Splines[n];
    if (RectVisible(LabelRect(text, s.MidX, s.MidY))) {
        x = s.MidX;
        y = s.MidY;
        return true;
    }
    BeginSplineWalk(n);
    for (int k = 1; k < s.NPoints(); ++k) {
        float px, py;
        SplinePointAt(k, 0.5, px, py);
        if (!RectVisible(LabelRect(text, px, py))) continue;
        x = px;
        y = py;
        return true;
    }
    return false;
}

// 'Y' selects, 'N' unselects and any other letter, such as '*', toggles.
void DwgSplains::SelectSpline(char mode, int n) {
    LUCIDRA_CHECK(ValidSpline(n));
    if (!ValidSpline(n)) return;
    SplainRecType &s = Splines[n];
    const bool was = HasMark(s.Flags, Of::Selected);
    const bool now = mode == 'Y' ? true : mode == 'N' ? false : !was;
    // Without this return a second 'Y' would raise the use counts of the points again, and a
    // single 'N' later would not bring them back to where they were.
    if (now == was) return;
    SetSelected(now, s.SelOrder, s.Flags);
    ChangeUseCount(now, SplinePointNumbers(n));
    DrawSpline(0, n);
    DrawSplineMark(n);
}

void DwgSplains::DrawSpline(int drawType, int n) {
    if (RedrawSuspend != 0 || DrawingSuspended() || !ValidSpline(n)) return;
    UpdateSplineGeometry(n);
    const SplainRecType &s = Splines[n];
    const int count = s.NPoints();
    if (count < 2) return;
    const int state = FrameState(s.Frame);
    const bool selected = HasMark(s.Flags, Of::Selected);
    const TColor colour = state == 1 ? SchemeColor(11) : ObjectColour(drawType, selected, s.Colour);
    int mode = PmCopy, style = PsSolid, width = (FastMode || MouseViewChange) ? 0 : s.Width;
    // While dragging, objects that are selected or hang on a used point are drawn with the
    // inverting pen, where drawing the same line again restores what was beneath.
    if (DragMode) {
        if (AnySelectedOrUsed(SplinePointNumbers(n))) mode = PmNot;
        if (selected) style = PsDot;
    }
    BeginUpdate();
    SetPen(mode, style, colour, width);
    int lx, ly, sx, sy;
    // A curve through two nodes needs no walk: with both ends repeated, its four control points
    // lie on one line and the segment is that line.
    if (s.IsPolyline || count == 2) {
        PointScreenXY(s.Points[0].PointNo, lx, ly);
        for (int i = 1; i < count; ++i) {
            PointScreenXY(s.Points[i].PointNo, sx, sy);
            DrawLine(lx, ly, sx, sy);
            lx = sx;
            ly = sy;
        }
    } else if (FastMode) {
        // A quick outline while objects are dragged: the points and quarter points.
        PointScreenXY(s.Points[0].PointNo, lx, ly);
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                PointScreenXY(s.Points[i].PointNo, sx, sy);
                DrawLine(lx, ly, sx, sy);
                lx = sx;
                ly = sy;
            }
            if (i == count - 1) break;
            for (const ModelPoint &q : s.Points[i].QuarterPoints) {
                ModelToScreen(q.X, q.Y, sx, sy);
                DrawLine(lx, ly, sx, sy);
                lx = sx;
                ly = sy;
            }
        }
    } else {
        BeginSplineWalk(n);
        float x, y;
        NextSplinePoint(x, y);
        ModelToScreen(x, y, lx, ly);
        // Checked at every point, so a long curve can be broken off midway. EndUpdate below is
        // still reached and pairs with BeginUpdate.
        while (RedrawState != RsAbort && NextSplinePoint(x, y)) {
            ModelToScreen(x, y, sx, sy);
            // Steps within one pixel are dropped and the old start is kept, so short moves add up
            // until they show. This also swallows the node that the walk returns twice.
            if (sx == lx && sy == ly) continue;
            DrawLine(lx, ly, sx, sy);
            lx = sx;
            ly = sy;
        }
    }
    EndUpdate();
    IdsPending = true;
}

void DwgSplains::DrawSplineMark(int n) {
    if (!ValidSpline(n) || Splines[n].Frame != CurrentFrame) return;
    const SplainRecType &s = Splines[n];
    int state = 0;
    if ((ViewMode == 1 || ViewMode == 2) && !ObjectsFoundById && !PointsFoundById) {
        // The automatic mark comes first. A spline with both marks still shows the second kind
        // when the automatic marks are switched off.
        if (HasMark(s.Flags, Of::AutoCoinside) && ShowAutoCoinsideMarks)
            state = 1;
        else if (s.Coinside && ShowCoinsideMarks)
            state = 2;
    }
    if (state == 0) return;
    UpdateSplineGeometry(n);
    DrawPointMarker(state, s.MidX, s.MidY);
}

void DwgSplains::DrawSplineLabel(int n) {
    if (!ValidSpline(n)) return;
    const QString text = QString::number(Splines[n].Id);
    float x, y;
    if (GetSplineLabelPlace(n, text, x, y))
        DrawIdLabel(HasMark(Splines[n].Flags, Of::FoundById), text, x, y);
}

// ---------------------------------------------------------------------------
// Life, ids and objects by id

void DwgSplains::Clear(int level) {
    DwgArcs::Clear(level);
    for (int i = 1; i <= SplineCount; ++i) Splines[i] = SplainRecType();
    SplineCount = 0;
    CurrentSpline = 0;
    // Level 0 empties the table but keeps the drawing mode and the chosen kind; from level 1 on
    // these go back to their starting values.
    if (level >= 1) {
        SplineDrawing = false;
        SplineKindMode = 0;
    }
}

// Both kinds answer 'S' here. The coordinate texts tell them apart, with 'E' for a polyline.
char DwgSplains::ObjectKindLetter(std::int32_t id) const {
    return FindSplineById(id) ? 'S' : DwgArcs::ObjectKindLetter(id);
}

void DwgSplains::ObjectChecksum(std::int32_t id, std::uint32_t &crc) const {
    DwgArcs::ObjectChecksum(id, crc);
    const int n = FindSplineById(id);
    if (!n) return;
    const SplainRecType &s = Splines[n];
    // The id is split into bytes from the lowest up, so the checksum does not depend on the byte
    // order of the machine. An id of 258 gives 2, 1, 0, 0, followed by the kind.
    const unsigned char bytes[5] = {std::uint8_t(s.Id), std::uint8_t(s.Id >> 8),
                                    std::uint8_t(s.Id >> 16),
                                    std::uint8_t(std::uint32_t(s.Id) >> 24),
                                    std::uint8_t(s.IsPolyline ? 1 : 0)};
    CrcUpdate(bytes, 5, crc);
    for (const SplainNodeRecType &node : s.Points) PointChecksum(node.PointNo, crc);
}

void DwgSplains::GetObjectBounds(std::int32_t id, ModelBox &box) const {
    DwgArcs::GetObjectBounds(id, box);
    const int n = FindSplineById(id);
    if (!n || Splines[n].NPoints() < 2) return;
    UpdateSplineGeometry(n);
    box.Extend(Splines[n].MinX, Splines[n].MinY);
    box.Extend(Splines[n].MaxX, Splines[n].MaxY);
}

void DwgSplains::GetObjectMidpoint(std::int32_t id, float &x, float &y) const {
    DwgArcs::GetObjectMidpoint(id, x, y);
    const int n = FindSplineById(id);
    if (n) GetSplineMidPoint(n, x, y);
}

void DwgSplains::GetObjectLength(std::int32_t id, double &length) const {
    DwgArcs::GetObjectLength(id, length);
    const int n = FindSplineById(id);
    if (!n) return;
    UpdateSplineGeometry(n);
    // Tested here because UpdateSplineGeometry leaves the old length in place when fewer than two
    // nodes remain.
    length = Splines[n].NPoints() < 2 ? 0.0 : Splines[n].Length;
}

void DwgSplains::ObjectShoelaceTerm(std::int32_t id, double &term) const {
    DwgArcs::ObjectShoelaceTerm(id, term);
    const int n = FindSplineById(id);
    if (!n) return;
    // The sum runs over the walk's chords in the stored direction, whatever the sign of id, since
    // the lookup ignores the sign. A spline without a walk contributes 0.
    term = 0;
    UpdateSplineGeometry(n);
    BeginSplineWalk(n);
    float px, py, x, y;
    if (!NextSplinePoint(px, py)) return;
    while (NextSplinePoint(x, y)) {
        term += ShoelaceTerm(px, py, x, y);
        px = x;
        py = y;
    }
}

void DwgSplains::GetObjectStyle(std::int32_t id, std::uint8_t &colour, std::uint8_t &width) const {
    DwgArcs::GetObjectStyle(id, colour, width);
    const int n = FindSplineById(id);
    if (!n) return;
    colour = Splines[n].Colour;
    width = Splines[n].Width;
}

void DwgSplains::GetFlaggedBounds(int element, ModelBox &box) const {
    DwgArcs::GetFlaggedBounds(element, box);
    for (int i = 1; i <= SplineCount; ++i) {
        const SplainRecType &s = Splines[i];
        if (!HasMark(s.Flags, element) || s.NPoints() < 2) continue;
        UpdateSplineGeometry(i);
        box.Extend(s.MinX, s.MinY);
        box.Extend(s.MaxX, s.MaxY);
    }
}

void DwgSplains::ShowAllBounds(ModelBox &box) const {
    DwgArcs::ShowAllBounds(box);
    for (int i = 1; i <= SplineCount; ++i) {
        const SplainRecType &s = Splines[i];
        if (FrameState(s.Frame) == 2 || s.NPoints() < 2) continue;
        UpdateSplineGeometry(i);
        box.Extend(s.MinX, s.MinY);
        box.Extend(s.MaxX, s.MaxY);
    }
}

// ---------------------------------------------------------------------------
// Section, fragments, exports, coordinate texts

void DwgSplains::Exchange() {
    // One routine serves reading and writing, as text and as a stream: each Ser call moves its
    // value whichever way the mode says. The order of the calls is therefore the format, and a
    // change on one side is a change on both.
    DwgArcs::Exchange();
    const int mode = SerMode();
    const bool reading = mode == SerTextRead || mode == SerStreamRead;
    const bool streamMode = mode == SerStreamRead || mode == SerStreamWrite;
    SerKey("Number of splains");
    std::uint16_t count = SplineCount;
    SerWord(count);
    if (reading) {
        // The count is checked before it is used as an index, as the table holds no more than
        // MaxSplines records.
        if (count > MaxSplines) {
            SerSetError(SerInvalidFormat);
            count = 0;
        }
        for (int i = count + 1; i <= SplineCount; ++i) Splines[i] = SplainRecType();
        SplineCount = count;
    }
    for (int i = 1; i <= SplineCount && SerOk(); ++i) {
        SplainRecType &s = Splines[i];
        SerKey(QStringLiteral("Splain#") + QString::number(i));
        SerInteger(s.Id);
        SerBoolean(s.IsPolyline);
        std::uint16_t np = std::uint16_t(std::min<std::size_t>(s.Points.size(), 65535));
        SerWord(np);
        // The list gets its size before its numbers are read. If reading the count failed it is
        // left empty and the loop below does not run.
        if (reading) s.Points.assign(SerOk() ? np : 0, SplainNodeRecType());
        bool pointsOk = true;
        for (int k = 0; k < np && SerOk(); ++k) {
            SerWord(s.Points[k].PointNo);
            if (reading && !ValidPoint(s.Points[k].PointNo)) pointsOk = false;
        }
        SerWord(s.Frame);
        SerByte(s.Colour);
        SerByte(s.Width);
        SerBoolean(s.Coinside);
        if (streamMode) {
            // Flags and the selection order travel only in the stream form; an object read from
            // text starts unselected. The order is stored only for selected splines, so the flags
            // have to come first.
            SerRuntimeInt(s.Flags);
            if (HasMark(s.Flags, Of::Selected)) SerWord(s.SelOrder);
        } else if (reading) {
            s.Flags = 0;
            s.SelOrder = 0;
        }
        // Clearing the checksum forces new geometry, since the record may still hold cached values
        // from the object that used this slot before.
        if (reading) s.PointsCrc = 0;
        // Version 10 has a string at this place, which must be read to stay in step and is then
        // dropped. Later versions hold the key, and earlier ones have nothing here.
        if (Version == 10) {
            QString dropped;
            SerString(dropped);
        } else if (Version > 10) {
            SerWord(s.BoundKey);
        } else {
            s.BoundKey = 0;
        }
        // Points must be of the table just read; an edge's sign is its
        // direction, so its id is above 0.
        if (reading && SerOk() && (!pointsOk || s.Id <= 0)) SerSetError(SerInvalidFormat);
    }
    if (streamMode && SerOk()) {
        SerBoolean(SplineDrawing);
        SerWord(CurrentSpline);
        if (reading) {
            if (CurrentSpline > SplineCount) SerSetError(SerInvalidFormat);
            // The highlighted point is not stored but found again: it is the last node of the
            // spline being drawn, or 0 when none is.
            HighlightPoint = 0;
            if (SerOk() && SplineDrawing && ValidSpline(CurrentSpline) &&
                !Splines[CurrentSpline].Points.empty())
                HighlightPoint = Splines[CurrentSpline].Points.back().PointNo;
        }
    }
    // Only after a successful read, because the update uses the point numbers as indexes and these
    // have then been checked.
    if (reading && SerOk()) UpdateAllSplines();
}

void DwgSplains::WriteFragment(float x1, float y1, float x2, float y2) {
    DwgArcs::WriteFragment(x1, y1, x2, y2);
    // The number of selected splines is written ahead of them, as ReadFragment needs it for its
    // loop. The keys are numbered 1, 2, 3 over the selected ones and not by their place in the
    // table.
    std::uint16_t n = 0;
    for (int i = 1; i <= SplineCount; ++i)
        if (HasMark(Splines[i].Flags, Of::Selected)) ++n;
    SerKey("Number of splains");
    SerWord(n);
    int k = 0;
    for (int i = 1; i <= SplineCount && SerOk(); ++i) {
        const SplainRecType &s = Splines[i];
        if (!HasMark(s.Flags, Of::Selected)) continue;
        SerKey(QStringLiteral("Splain#") + QString::number(++k));
        std::uint16_t np = std::uint16_t(std::min<std::size_t>(s.Points.size(), 65535));
        std::uint8_t colour = s.Colour;
        bool polyline = s.IsPolyline;
        SerWord(np);
        SerByte(colour);
        SerBoolean(polyline);
        for (int j = 0; j < np; ++j) {
            std::uint16_t index = std::uint16_t(FragmentIndex(s.Points[j].PointNo));
            SerWord(index);
        }
    }
}

void DwgSplains::ReadFragment(QString &error, float dx, float dy) {
    DwgArcs::ReadFragment(error, dx, dy);
    if (!SerOk() || !error.isEmpty()) return;
    std::uint16_t n = 0;
    SerKey("Number of splains");
    SerWord(n);
    for (int i = 1; i <= n && SerOk() && error.isEmpty(); ++i) {
        std::uint16_t np = 0;
        std::uint8_t colour = 0;
        bool polyline = false;
        SerKey(QStringLiteral("Splain#") + QString::number(i));
        SerWord(np);
        SerByte(colour);
        SerBoolean(polyline);
        std::vector<std::uint16_t> points(np, 0);
        for (int j = 0; j < np && SerOk(); ++j) SerWord(points[j]);
        if (!SerOk()) break;
        // Points of this fragment only.
        for (std::uint16_t &p : points) {
            // Fragment numbers start at 1 and count from FragmentBase. With a base of 40 and 45
            // points, 3 becomes point 43, while 6 would be 46 and is refused.
            if (p == 0 || FragmentBase + p > PointCount) {
                SerSetError(SerInvalidFormat);
                break;
            }
            p = std::uint16_t(FragmentBase + p);
        }
        if (!SerOk()) break;
        // NewSpline copies the current colour into the record, so it must be set first. The kind
        // is written afterwards, because NewSpline takes it from the drawing mode.
        CurrentColour = colour;
        NewSpline(error);
        if (!error.isEmpty()) break;
        Splines[SplineCount].IsPolyline = polyline;
        SetPointList(SplineCount, points);
        // Selecting comes after the list is filled, since it raises the use counts of the points
        // found in it.
        SelectSpline('Y', SplineCount);
    }
    if (SerOk() && error.isEmpty()) UpdateAllSplines();
}

// Reading a fragment only appends splines, so this count is all that EndFragmentRead needs to drop
// them again.
void DwgSplains::BeginFragmentRead() {
    DwgArcs::BeginFragmentRead();
    keptSplineCount = SplineCount;
}

void DwgSplains::EndFragmentRead(bool keep) {
    DwgArcs::EndFragmentRead(keep);
    if (keep) return;
    // The splines added since BeginFragmentRead are emptied, and the current one is let go if it
    // was among them.
    for (int i = keptSplineCount + 1; i <= SplineCount; ++i) Splines[i] = SplainRecType();
    SplineCount = std::min(SplineCount, keptSplineCount);
    if (CurrentSpline > SplineCount) CurrentSpline = 0;
}

// Curves are written first and polylines second, each group under its own heading with its own
// count. Only the objects of the given frame are counted and written, so count and lines agree.
void DwgSplains::ExportText(int frame) {
    DwgArcs::ExportText(frame);
    for (const bool polylines : {false, true}) {
        int count = 0;
        for (int i = 1; i <= SplineCount; ++i)
            if (Splines[i].Frame == frame && Splines[i].IsPolyline == polylines) ++count;
        const QString name = polylines ? QStringLiteral("Polylines") : QStringLiteral("Splines");
        OutputTextFile.WriteLine(QStringLiteral("* Number of ") + name);
        OutputTextFile.WriteLine(QString::number(count));
        OutputTextFile.WriteLine(QStringLiteral("* ") + name +
                                 QStringLiteral(" (ID, NPoints, ID_Point1, ID_Point2, ... Color, Width)"));
        for (int i = 1; i <= SplineCount; ++i) {
            const SplainRecType &s = Splines[i];
            if (s.Frame != frame || s.IsPolyline != polylines) continue;
            QString line = QString::number(s.Id) + QLatin1Char(' ') + QString::number(s.NPoints()) +
                           QLatin1Char(' ');
            for (const SplainNodeRecType &node : s.Points)
                line += QString::number(GetPointId(node.PointNo)) + QLatin1Char(' ');
            line += QLatin1Char(' ') + QString::number(EntityColor(s.Colour)) + QLatin1Char(' ') +
                    QString::number(s.Width);
            OutputTextFile.WriteLine(line);
        }
    }
}

void DwgSplains::ExportSegments(OutputTextFileType &file, bool &ok, double tolerance) const {
    DwgArcs::ExportSegments(file, ok, tolerance);
    if (!ok) return;
    UpdateAllSplines();
    for (int i = 1; i <= SplineCount && ok; ++i) {
        const SplainRecType &s = Splines[i];
        const int count = s.NPoints();
        if (FrameState(s.Frame) == 2 || count < 2) continue;
        if (s.IsPolyline) {
            for (int k = 1; k < count && ok; ++k) {
                const PointRecType &a = Points[s.Points[k - 1].PointNo], &b = Points[s.Points[k].PointNo];
                file.WriteLine(SegmentLine(a.X, a.Y, b.X, b.Y));
                ok = file.Ok();
            }
            continue;
        }
        // n points at equal steps of the curve parameter over all segments, n grown until
        // the chords approach the curve length.
        const int segments = count - 1;
        std::vector<SplineCubic> cubics;
        for (int k = 1; k <= segments; ++k) cubics.push_back(SegmentCubic(i, k));
        auto pointAt = [&](int j, int n, double &x, double &y) {
            // Spreads n points evenly over the parameter of all segments together. With 3 segments
            // and n = 5, point 2 has u = 1.5, the middle of the second cubic. The last point has u
            // = 3 and is held to the last cubic at t = 1.
            const double u = double(j) * segments / (n - 1);
            const int k = std::min(int(u), segments - 1);
            cubics[k].At(u - k, x, y);
        };
        const double length = s.Length;
        int n = 2;
        // Starts with a single chord and adds one point at a time, which ends with the smallest
        // count that fits. A curve of almost no length skips the loop, whose test divides by the
        // length.
        while (length >= 0.00001 && n < MaxExportPoints) {
            double chords = 0, px, py, x, y;
            pointAt(0, n, px, py);
            for (int j = 1; j < n; ++j) {
                pointAt(j, n, x, y);
                chords += std::hypot(x - px, y - py);
                px = x;
                py = y;
            }
            // The tolerance is relative: for a length of 10 and chords adding up to 9.92 the error
            // is 0.008, which passes at 0.01.
            if (std::fabs((length - chords) / length) < tolerance) break;
            ++n;
        }
        double px, py, x, y;
        pointAt(0, n, px, py);
        for (int j = 1; j < n && ok; ++j) {
            pointAt(j, n, x, y);
            file.WriteLine(SegmentLine(px, py, x, y));
            ok = file.Ok();
            px = x;
            py = y;
        }
    }
}

// The selected spline with the lowest number provides the text and replaces what the arc layer
// gave. Each point is written with two equals signs, the count from which ReadSplineText finds the
// number of points.
void DwgSplains::GetSelectedCoordsText(char &kind, QString &text) const {
    DwgArcs::GetSelectedCoordsText(kind, text);
    for (int i = 1; i <= SplineCount; ++i) {
        const SplainRecType &s = Splines[i];
        if (!HasMark(s.Flags, Of::Selected)) continue;
        kind = s.IsPolyline ? 'E' : 'S';
        text.clear();
        for (int j = 1; j <= s.NPoints(); ++j) {
            const PointRecType &p = Points[s.Points[j - 1].PointNo];
            double ux, uy;
            ModelToUser(p.X, p.Y, ux, uy);
            text += QStringLiteral("X") + QString::number(j) + QLatin1Char('=') + FormatCoord(ux) +
                    QStringLiteral(" Y") + QString::number(j) + QLatin1Char('=') + FormatCoord(uy) +
                    QLatin1Char(' ');
        }
        return;
    }
}

void DwgSplains::EditSelectedByText(const QString &command, QString &error) {
    DwgArcs::EditSelectedByText(command, error);
    int n = 0;
    for (int i = 1; i <= SplineCount && n == 0; ++i)
        if (HasMark(Splines[i].Flags, Of::Selected)) n = i;
    if (n == 0) return;
    std::vector<ModelPoint> userPoints;
    ReadSplineText(command, userPoints, error);
    if (!error.isEmpty()) return;
    const int m = int(userPoints.size());
    const std::vector<std::uint16_t> old = SplinePointNumbers(n);
    if (old.empty()) return;
    // Old points that only this object uses may become unused.
    std::vector<std::uint16_t> collected;
    // These are only candidates, since the new list may take some of them up again; their use is
    // counted a second time at the end. A point that a closed spline lists twice is collected
    // once.
    for (std::uint16_t p : old) {
        bool inner = false;
        int uses = 0;
        if (HookPointUse)
            HookPointUse(p, inner, uses);
        else
            PointUse(p, inner, uses);
        if (uses == 1 && std::find(collected.begin(), collected.end(), p) == collected.end())
            collected.push_back(p);
    }
    const int first = old.front(), last = old.back();
    // The object is selected: its old points give back their use, the new ones take it.
    ChangeUseCount(false, old);
    std::vector<std::uint16_t> list(m, 0);
    const bool oldExact = ExactMode;
    // Applies to typed coordinates only, so the previous mode is put back right after the loop, on
    // success and on error alike.
    ExactMode = true;
    for (int j = 1; j <= m && error.isEmpty(); ++j) {
        float x, y;
        UserToModel(userPoints[j - 1].X, userPoints[j - 1].Y, x, y);
        int p = 0;
        // The two ends keep their point numbers and are moved, so objects joined to them stay
        // joined. Inner points are looked up or added at their new places.
        if (j == 1) {
            p = first;
            SetPointXY(p, x, y);
        } else if (j == m) {
            p = last;
            SetPointXY(p, x, y);
        } else {
            FindOrAddPoint(p, error, x, y);
        }
        if (error.isEmpty()) {
            list[j - 1] = std::uint16_t(p);
            ExtendNewObjectsBox(x, y);
        }
    }
    ExactMode = oldExact;
    if (!error.isEmpty()) {
        // The old list is still in the record at this point, so its use counts are given back to
        // match it.
        ChangeUseCount(true, old);
        return;
    }
    SetPointList(n, list);
    ChangeUseCount(true, list);
    // Highest number first, because deleting a point lowers all numbers above it. With 7 and 12 to
    // delete, taking 7 first would turn 12 into 11.
    std::sort(collected.begin(), collected.end(), std::greater<>());
    for (std::uint16_t p : collected) {
        bool inner = false;
        int uses = 0;
        if (HookPointUse)
            HookPointUse(p, inner, uses);
        else
            PointUse(p, inner, uses);
        if (uses != 0 || inner) continue;
        if (HookPointDeleted)
            HookPointDeleted(p);
        else
            DeletePoint(p);
    }
    ChangedGeometry();
}

void DwgSplains::AddObjectByText(char kind, const QString &command, QString &error) {
    DwgArcs::AddObjectByText(kind, command, error);
    // The arc layer has already seen the command; only 'E' for a polyline and 'S' for a curve go
    // on from here.
    if (kind != 'E' && kind != 'S') return;
    std::vector<ModelPoint> positions;
    ReadSplineText(command, positions, error);
    if (!error.isEmpty()) return;
    const int m = int(positions.size());
    for (ModelPoint &p : positions) UserToModel(p.X, p.Y, p.X, p.Y);
    bool exists = false;
    // The second argument is the highest index and not the count, so three positions pass 2.
    if (HookObjectWithPointsExists)
        exists = HookObjectWithPointsExists(positions.data(), m - 1);
    else
        ObjectWithPointsExists(positions.data(), m - 1, exists);
    if (exists) {
        error = QStringLiteral("Object based on these points already exists.");
        return;
    }
    NewSpline(error);
    if (!error.isEmpty()) return;
    const int n = SplineCount;
    // The kind asked for, whichever drawing tool is active.
    SetSplineKind(n, kind == 'E');
    const bool oldExact = ExactMode;
    ExactMode = true;
    // The points are looked up or added one by one, and the loop stops at the first error.
    // Positions that coincide with their predecessor are dropped by the cleaning in
    // AppendPointToSpline.
    for (int j = 0; j < m && error.isEmpty(); ++j) {
        int p = 0;
        FindOrAddPoint(p, error, positions[j].X, positions[j].Y);
        if (error.isEmpty()) {
            AppendPointToSpline(n, p);
            ExtendNewObjectsBox(positions[j].X, positions[j].Y);
        }
    }
    ExactMode = oldExact;
    DrawSpline(0, n);
    ChangedGeometry();
}

// ---------------------------------------------------------------------------
// Points, editing and deleting

void DwgSplains::RemoveBadObjects(bool &changed) {
    DwgArcs::RemoveBadObjects(changed);
    // Cleaning has to come first, as it can leave a spline with a single node, which the next call
    // then deletes.
    for (int i = 1; i <= SplineCount; ++i) CleanSplinePoints(i);
    DeleteDegenerateSplines();
}

void DwgSplains::MarkUsedPoints(int element) {
    DwgArcs::MarkUsedPoints(element);
    for (int i = 1; i <= SplineCount; ++i) MarkPoints(element, SplinePointNumbers(i));
}

// Raises the counts of the nodes of selected splines, once per occurrence, so the shared end of a
// closed spline counts twice. The count stops at 65535 and does not wrap to 0.
void DwgSplains::CountPointUse() {
    DwgArcs::CountPointUse();
    for (int i = 1; i <= SplineCount; ++i) {
        if (!HasMark(Splines[i].Flags, Of::Selected)) continue;
        for (const SplainNodeRecType &node : Splines[i].Points)
            if (ValidPoint(node.PointNo) && Points[node.PointNo].UseCount < 65535)
                ++Points[node.PointNo].UseCount;
    }
}

// Counts the splines that hold the point and not its occurrences. Here inner says that a holding
// spline has at least two nodes, wherever the point stands in it.
void DwgSplains::PointUse(int n, bool &inner, int &count) const {
    DwgArcs::PointUse(n, inner, count);
    for (int i = 1; i <= SplineCount; ++i) {
        const auto &list = Splines[i].Points;
        const bool holds = std::any_of(list.begin(), list.end(),
                                       [n](const SplainNodeRecType &node) { return node.PointNo == n; });
        if (!holds) continue;
        ++count;
        if (list.size() >= 2) inner = true;
    }
}

// An end of a spline adds to count, and any other position sets the inner mark. A closed spline
// adds two for its shared point, just as two separate objects meeting there would.
void DwgSplains::PointDisplayFlags(int n, ObjectFlags &flags, int &count) const {
    DwgArcs::PointDisplayFlags(n, flags, count);
    for (int i = 1; i <= SplineCount; ++i) {
        const SplainRecType &s = Splines[i];
        if (s.Frame != CurrentFrame) continue;
        const int last = s.NPoints() - 1;
        for (int j = 0; j <= last; ++j) {
            if (s.Points[j].PointNo != n) continue;
            if (j == 0 || j == last)
                ++count;
            else
                IncludeMark(flags, Of::InnerPoint);
        }
    }
}

// Applies the rule of PointDisplayFlags to all points in one pass over the splines. Both arrays
// are indexed by point number and need PointCount + 1 entries. A change in one of the two methods
// belongs in the other as well.
void DwgSplains::PointDisplayFlagsAll(std::vector<ObjectFlags> &flags,
                                      std::vector<int> &counts) const {
    DwgArcs::PointDisplayFlagsAll(flags, counts);
    for (int i = 1; i <= SplineCount; ++i) {
        const SplainRecType &s = Splines[i];
        if (s.Frame != CurrentFrame) continue;
        const int last = s.NPoints() - 1;
        for (int j = 0; j <= last; ++j) {
            const int p = s.Points[j].PointNo;
            if (!ValidPoint(p)) continue;
            if (j == 0 || j == last)
                ++counts[p];
            else
                IncludeMark(flags[p], Of::InnerPoint);
        }
    }
}

void DwgSplains::AnyObjectWithTwoSelectedPoints(bool &any) const {
    DwgArcs::AnyObjectWithTwoSelectedPoints(any);
    for (int i = 1; i <= SplineCount && !any; ++i) {
        const auto &list = Splines[i].Points;
        if (list.empty()) continue;
        if (HasMark(Points[list.front().PointNo].Flags, Of::Selected) &&
            HasMark(Points[list.back().PointNo].Flags, Of::Selected))
            any = true;
    }
}

// Compares node by node in stored order, starting at the first. Each distance may be up to
// GeomZero, and hidden frames are left out. The result of the arc layer is kept when it is already
// true.
void DwgSplains::ObjectWithPointsExists(const ModelPoint *positions, int highestIndex,
                                        bool &exists) const {
    DwgArcs::ObjectWithPointsExists(positions, highestIndex, exists);
    if (highestIndex < 0) return;
    for (int i = 1; i <= SplineCount && !exists; ++i) {
        const SplainRecType &s = Splines[i];
        if (FrameState(s.Frame) == 2 || s.NPoints() < highestIndex + 1) continue;
        bool all = true;
        for (int k = 0; k <= highestIndex && all; ++k) {
            const PointRecType &p = Points[s.Points[k].PointNo];
            all = std::hypot(double(p.X) - positions[k].X, double(p.Y) - positions[k].Y) <= GeomZero;
        }
        exists = all;
    }
}

// Numbers above n go down by one to follow the closed gap in the point table. Nodes equal to n are
// not changed, so a point must have left every spline before it is deleted; EditSelectedByText
// checks the use for that reason.
void DwgSplains::DeletePoint(int n) {
    DwgArcs::DeletePoint(n);
    for (int i = 1; i <= SplineCount; ++i) {
        for (SplainNodeRecType &node : Splines[i].Points)
            if (node.PointNo > n) --node.PointNo;
        CleanSplinePoints(i);
    }
}

// Renumbering can give two neighbours the same point, hence the cleaning. It can also close a
// spline, when one end is replaced by the other.
void DwgSplains::ReplacePoint(int oldN, int newN) {
    DwgArcs::ReplacePoint(oldN, newN);
    for (int i = 1; i <= SplineCount; ++i) {
        for (SplainNodeRecType &node : Splines[i].Points) RenumberRef(node.PointNo, oldN, newN);
        CleanSplinePoints(i);
    }
}

// Leaves the work mark only on points that all selected splines share. For selected lists 3, 5, 3
// and 3, 8 the uses are 2 for point 3 and 1 for 5 and 8, so only 3 keeps its mark.
void DwgSplains::MarkCommonPoint() {
    DwgArcs::MarkCommonPoint();
    std::vector<int> uses(PointCount + 1, 0);
    std::vector<int> seenBy(PointCount + 1, 0);
    int selected = 0;
    for (int i = 1; i <= SplineCount; ++i) {
        if (!HasMark(Splines[i].Flags, Of::Selected)) continue;
        ++selected;
        for (const SplainNodeRecType &node : Splines[i].Points) {
            const int p = node.PointNo;
            // Remembers the last spline that counted the point, so a closed one does not count its
            // shared end twice.
            if (!ValidPoint(p) || seenBy[p] == i) continue;
            seenBy[p] = i;
            ++uses[p];
        }
    }
    // With no spline selected, the marks left by the arc layer stand.
    if (selected == 0) return;
    for (int p = 1; p <= PointCount; ++p)
        if (uses[p] < selected) ExcludeMark(Points[p].Flags, Of::WorkMark);
}

void DwgSplains::UnlinkPoint(int &counter, int n, QString &error) {
    DwgArcs::UnlinkPoint(counter, n, error);
    for (int i = 1; i <= SplineCount && error.isEmpty(); ++i) {
        if (!HasMark(Splines[i].Flags, Of::Selected)) continue;
        for (SplainNodeRecType &node : Splines[i].Points)
            if (node.PointNo == n && error.isEmpty()) UnlinkRef(counter, node.PointNo, error);
        CleanSplinePoints(i);
    }
}

void DwgSplains::CopySelected(char mode, QString &error, double angle, double cx, double cy,
                              double dx, double dy) {
    DwgArcs::CopySelected(mode, error, angle, cx, cy, dx, dy);
    SaveDrawOptions();
    const bool oldExact = ExactMode;
    ExactMode = true;
    // The count is taken before the loop, because the copies are appended to the same table and
    // are selected in turn; without a fixed end they would be copied again.
    const int existing = SplineCount;
    for (int i = 1; i <= existing && error.isEmpty(); ++i) {
        if (!HasMark(Splines[i].Flags, Of::Selected)) continue;
        // NewSpline takes colour and width from the current options, so those of the source are
        // set first. RestoreDrawOptions puts the user's own back after the loop.
        SetDrawOptions(Splines[i].Colour, Splines[i].Width, false);
        NewSpline(error);
        if (!error.isEmpty()) break;
        const int copy = SplineCount;
        Splines[copy].IsPolyline = Splines[i].IsPolyline;
        for (std::size_t j = 0; j < Splines[i].Points.size() && error.isEmpty(); ++j) {
            const PointRecType &p = Points[Splines[i].Points[j].PointNo];
            // The coordinates are copied out before they are transformed, so the source point
            // stays where it is.
            float x = p.X, y = p.Y;
            TransformXY(mode, x, y, angle, cx, cy, dx, dy);
            int q = 0;
            FindOrAddPoint(q, error, x, y);
            if (error.isEmpty()) AppendPointToSpline(copy, q);
        }
        CleanSplinePoints(copy);
        // A new curve on points found or appended: a change, with its Undo step.
        ChangedGeometry();
        // The selection passes from the source to its copy, so a following operation acts on the
        // copies.
        SelectSpline('N', i);
        SelectSpline('Y', copy);
    }
    ExactMode = oldExact;
    RestoreDrawOptions();
}

void DwgSplains::SetSelectedColor(int code) {
    DwgArcs::SetSelectedColor(code);
    for (int i = 1; i <= SplineCount; ++i) {
        if (!HasMark(Splines[i].Flags, Of::Selected)) continue;
        Splines[i].Colour = std::uint8_t(code);
        // Unselecting through SelectSpline also lowers the points' use counts and redraws the
        // spline in its new colour. SetSelectedWidth below keeps the selection and therefore draws
        // the spline itself.
        SelectSpline('N', i);
        ChangedGeometry();
    }
}

void DwgSplains::SetSelectedWidth(int width) {
    DwgArcs::SetSelectedWidth(width);
    for (int i = 1; i <= SplineCount; ++i) {
        if (!HasMark(Splines[i].Flags, Of::Selected)) continue;
        Splines[i].Width = std::uint8_t(width);
        DrawSpline(0, i);
        Changed();
    }
}

// Acts on the current frame only. The index stays after a deletion, because the next spline has
// moved into the slot. Splines that lose their nodes here may be left with one or none;
// RemoveBadObjects clears those away.
void DwgSplains::DeleteByFlagBit(int element) {
    DwgArcs::DeleteByFlagBit(element);
    for (int i = 1; i <= SplineCount;) {
        SplainRecType &s = Splines[i];
        if (s.Frame != CurrentFrame) {
            ++i;
            continue;
        }
        if (HasMark(s.Flags, element)) {
            DeleteSpline(i);
            continue;
        }
        // The object survives the deletion of its selected points. A deletion by
        // another mark (the split tool's) leaves the points alone.
        for (std::size_t j = 0; element == Of::Selected && j < s.Points.size();) {
            if (HasMark(Points[s.Points[j].PointNo].Flags, Of::Selected)) {
                s.Points.erase(s.Points.begin() + std::ptrdiff_t(j));
                ChangedGeometry();
            } else {
                ++j;
            }
        }
        ++i;
    }
}

// Finer than SplineDistSqr, whose probes stop a good part of GeomZero short of the
// nearest point: each segment is sampled, then the best sample's bracket narrowed.
bool DwgSplains::SplinePassesThrough(int n, float x, float y) const {
    if (!ValidSpline(n)) return false;
    const SplainRecType &s = Splines[n];
    const double zero2 = double(GeomZero) * GeomZero;
    for (int k = 1; k < s.NPoints(); ++k) {
        const PointRecType &a = Points[s.Points[k - 1].PointNo], &b = Points[s.Points[k].PointNo];
        if (s.IsPolyline) {
            // A straight segment has an exact distance, so the sampling is needed for curves only.
            if (double(SegmentDistSqr(x, y, a.X, a.Y, b.X, b.Y)) <= zero2) return true;
            continue;
        }
        const SplineCubic c = SegmentCubic(n, k);
        auto dist2 = [&](double t) {
            double px, py;
            c.At(t, px, py);
            return (px - x) * (px - x) + (py - y) * (py - y);
        };
        constexpr int Samples = 64;
        int best = 0;
        for (int i = 1; i <= Samples; ++i)
            if (dist2(double(i) / Samples) < dist2(double(best) / Samples)) best = i;
        // The bracket lies one sample to each side of the best and within 0 to 1. The 60 rounds
        // below narrow it far beyond what float coordinates can show.
        double lo = std::max(0.0, (best - 1.0) / Samples), hi = std::min(1.0, (best + 1.0) / Samples);
        for (int i = 0; i < 60; ++i) {
            const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
            if (dist2(m1) < dist2(m2))
                hi = m2;
            else
                lo = m1;
        }
        if (dist2((lo + hi) / 2) <= zero2) return true;
    }
    // On the chords of its walk (what is drawn and meshed; a normal's foot lies there).
    if (s.IsPolyline) return false;
    // A second chance on the drawn chords, which may lie off the true curve by more than GeomZero.
    // It reads the stored steps, so the geometry must be up to date; SplitSpline sees to that
    // before calling.
    BeginSplineWalk(n);
    float px, py, qx, qy;
    if (!NextSplinePoint(px, py)) return false;
    while (NextSplinePoint(qx, qy)) {
        if (double(SegmentDistSqr(x, y, px, py, qx, qy)) <= zero2) return true;
        px = qx;
        py = qy;
    }
    return false;
}

// Adds two new splines that meet at p and leaves the original in the table with its mark, by which
// DeleteByFlagBit can take it out. p must be a valid point, and the colour and width of the pieces
// come from the options that SplitAtPoint has set.
void DwgSplains::SplitSpline(int i, int element, int p, QString &error) {
    SplainRecType &s = Splines[i];
    const int count = s.NPoints();
    if (!HasMark(s.Flags, element)) return;
    // A node is the split point itself when it lies at its place (the clean-up's
    // measure); every other node stays, so the pieces keep the corners.
    auto isP = [&](int index) {
        const int q = s.Points[index - 1].PointNo;
        return q == p || SamePlace(q, p);
    };
    UpdateSplineGeometry(i);
    const PointRecType &target = Points[p];
    // A split at an end would give an empty piece, and one off the curve has no place. The mark is
    // removed in these cases, so a later deletion by that mark spares the spline.
    if (count < 2 || isP(1) || isP(count) || !SplinePassesThrough(i, target.X, target.Y)) {
        ExcludeMark(s.Flags, element);
        return;
    }
    // At a node the pieces meet there; else in the segment that passes nearest.
    int node = 0;
    // Only inner nodes can be the meeting place. If several lie within the clean-up's measure, the
    // one nearest to p is taken.
    double nodeBest = -1;
    for (int j = 2; j < count; ++j) {
        if (!isP(j)) continue;
        const PointRecType &q = Points[s.Points[j - 1].PointNo];
        const double d = DistSqr(q.X, q.Y, target.X, target.Y);
        if (node == 0 || d < nodeBest) {
            node = j;
            nodeBest = d;
        }
    }
    // The curve as its nodes give it.
    std::vector<CurveXy> original;
    for (const SplainNodeRecType &e : s.Points) original.push_back({Points[e.PointNo].X, Points[e.PointNo].Y});
    int k = 1;
    if (node == 0 && s.IsPolyline) {
        double best = -1;
        for (int j = 1; j < count; ++j) {
            const PointRecType &a = Points[s.Points[j - 1].PointNo], &b = Points[s.Points[j].PointNo];
            const double d = SegmentDistSqr(target.X, target.Y, a.X, a.Y, b.X, b.Y);
            if (best < 0 || d < best) {
                best = d;
                k = j;
            }
        }
    } else if (node == 0) {
        // The segment whose curve passes nearest to p; the earliest among equals.
        // (The nearest walk point may lie in the next segment when p is near a node.)
        double best = -1;
        for (int j = 1; j < count; ++j) {
            // Segment j covers the global parameters j - 1 to j of the curve through the original
            // nodes.
            const double d = NearestOnCurve(original, {target.X, target.Y}, j - 1.0, double(j)).first;
            if (best < 0 || d < best) {
                best = d;
                k = j;
            }
        }
    }
    // With five nodes, a split at node 3 gives 1, 2, p and p, 4, 5, so p takes the place of the
    // node. A split inside segment 2 gives 1, 2, p and p, 3, 4, 5.
    const int lastOfFirst = node != 0 ? node - 1 : k, firstOfSecond = node != 0 ? node + 1 : k + 1;
    std::vector<std::uint16_t> firstPiece, secondPiece;
    for (int j = 1; j <= lastOfFirst; ++j)
        if (!isP(j)) firstPiece.push_back(s.Points[j - 1].PointNo);
    firstPiece.push_back(std::uint16_t(p));
    secondPiece.push_back(std::uint16_t(p));
    for (int j = firstOfSecond; j <= count; ++j)
        if (!isP(j)) secondPiece.push_back(s.Points[j - 1].PointNo);

    if (!s.IsPolyline) {
        // The pieces keep the curve: nodes of the original curve are added beside
        // the split. A p off the curve (a normal's foot on the walk's chords)
        // widens the tolerance to twice its distance.
        const CurveXy at{target.X, target.Y};
        const int segment = node != 0 ? node - 1 : k;
        // Named, not bound: clang 14 lets no lambda capture a structured binding.
        const std::pair<double, double> nearest =
            node != 0 ? std::pair<double, double>{0.0, double(node - 1)}
                      : NearestOnCurve(original, at, double(segment - 1), double(segment));
        const double offCurve = nearest.first, uP = nearest.second;
        // The floor of half a GeomZero applies when p lies on the curve. A p that is 3 GeomZero
        // off raises the tolerance to 6, as no piece that passes through p could come closer
        // there.
        const double tolerance = std::max(0.5 * GeomZero, 2 * offCurve);
        auto makePiece = [&](const std::vector<std::uint16_t> &list, int fromNode) {
            std::vector<PieceNode> piece;
            int j = fromNode;
            for (std::uint16_t q : list) {
                PieceNode n;
                n.pointNo = q;
                n.at = {Points[q].X, Points[q].Y};
                if (q == p) {
                    n.u = uP;
                } else {
                    while (j <= count && isP(j)) ++j;
                    // Finds the original index again for each number in the list. The nodes at p
                    // were left out when the lists were built, so they are stepped over here by
                    // the same test; otherwise the parameters would shift by one.
                    n.u = double(j - 1);
                    ++j;
                }
                piece.push_back(n);
            }
            RefinePiece(original, piece, tolerance, 2.0 * GeomZero);
            return piece;
        };
        // Both pieces are fitted before any point is added, so the table of points grows only by
        // the nodes finally wanted.
        std::vector<PieceNode> pieces[2] = {makePiece(firstPiece, 1), makePiece(secondPiece, firstOfSecond)};
        std::vector<std::uint16_t> *lists[2] = {&firstPiece, &secondPiece};
        for (int q = 0; q < 2; ++q) {
            lists[q]->clear();
            for (PieceNode &n : pieces[q]) {
                if (n.pointNo == 0) {
                    AddPoint(error, float(n.at.x), float(n.at.y));
                    if (!error.isEmpty()) return;
                    n.pointNo = PointCount;
                    // The new points belong to the frame of the object, which need not be the
                    // current one.
                    Points[PointCount].Frame = s.Frame;
                }
                lists[q]->push_back(std::uint16_t(n.pointNo));
            }
        }
    }

    const std::int32_t oldId = s.Id;
    const bool coinside = s.Coinside, polyline = s.IsPolyline;
    const std::uint16_t key = s.BoundKey, frame = s.Frame;
    int pieces[2] = {0, 0};
    const std::vector<std::uint16_t> *lists[2] = {&firstPiece, &secondPiece};
    for (int q = 0; q < 2; ++q) {
        NewSpline(error);
        if (!error.isEmpty()) return;
        pieces[q] = SplineCount;
        SplainRecType &piece = Splines[pieces[q]];
        piece.Coinside = coinside;
        piece.BoundKey = key;
        // The pieces stay where the object was.
        piece.Frame = frame;
        SetSplineKind(pieces[q], polyline);
        SetPointList(pieces[q], *lists[q]);
    }
    // Reported only when both pieces have their ids and their point lists.
    if (HookObjectSplit) HookObjectSplit(oldId, Splines[pieces[0]].Id, Splines[pieces[1]].Id);
    UpdateSplineGeometry(pieces[0]);
    UpdateSplineGeometry(pieces[1]);
}

void DwgSplains::SplitAtPoint(int element, int p, QString &error) {
    DwgArcs::SplitAtPoint(element, p, error);
    if (!error.isEmpty() || !ValidPoint(p)) return;
    // The pieces are appended beyond this count and so are not split again in the same call.
    const int existing = SplineCount;
    for (int i = 1; i <= existing && error.isEmpty(); ++i) {
        SaveDrawOptions();
        // NewSpline gives the pieces the current colour and width, so the options of each spline
        // are set around its own split and restored even when it fails.
        SetDrawOptions(Splines[i].Colour, Splines[i].Width, AlignToGrid);
        SplitSpline(i, element, p, error);
        RestoreDrawOptions();
        CleanSplinePoints(i);
    }
}

// ---------------------------------------------------------------------------
// Selection, coincide marks and keys

void DwgSplains::SelectNear(const QString &kinds, int mode, bool &found, float x, float y) {
    DwgArcs::SelectNear(kinds, mode, found, x, y);
    // The arc layer has the first choice; splines are tried only when it found nothing.
    if (found || !KindIn(kinds, 'S') || !ObjectsPickable) return;
    int segment = 0, n = 0;
    FindSplineAt(false, mode, segment, n, x, y);
    if (n == 0) return;
    found = true;
    SplainRecType &s = Splines[n];
    RememberPick('S', n);
    if (mode == 1) {
        if (HookUnselectAll) HookUnselectAll(true);
        SelectSpline('Y', n);
        CurrentSpline = std::uint16_t(n);
    } else if (mode == 5) {
        // Read before the mark is cleared from all objects. A pick on the spline that already had
        // it thus removes the mark, while a pick on another one moves it there with a new
        // selection order.
        const bool had = HasMark(s.Flags, Of::BaseEdge);
        if (HookClearMark)
            HookClearMark(Of::BaseEdge);
        else
            ClearMark(Of::BaseEdge);
        if (!had) {
            IncludeMark(s.Flags, Of::BaseEdge);
            if (SelectionCounter < 65535) ++SelectionCounter;
            s.SelOrder = SelectionCounter;
        }
    } else {
        SelectSpline('*', n);
        // Read after the toggle, so what is remembered about the pick is the new state and not the
        // old one.
        const bool now = HasMark(s.Flags, Of::Selected);
        int first = 0, last = 0;
        GetSplineEnds(n, first, last);
        RememberPickEnds(now, std::uint16_t(first), std::uint16_t(last));
        PickedBoundKey = s.BoundKey;
        PickedKeySelected = now;
        if (now) CurrentSpline = std::uint16_t(n);
    }
}

void DwgSplains::SelectInRect(const QString &kinds, char mode, const BoundsType &box) {
    DwgArcs::SelectInRect(kinds, mode, box);
    if (!KindIn(kinds, 'S') || !ObjectsPickable) return;
    for (int i = 1; i <= SplineCount; ++i) {
        const SplainRecType &s = Splines[i];
        if (FrameState(s.Frame) != 0 || s.NPoints() < 2) continue;
        UpdateSplineGeometry(i);
        // Two opposite corners inside the rectangle mean that the whole box is, so only splines
        // that lie entirely inside are taken.
        if (PointInRect(s.MinX, s.MinY, box) && PointInRect(s.MaxX, s.MaxY, box)) SelectSpline(mode, i);
    }
    CurrentSpline = 0;
    for (int i = SplineCount; i >= 1; --i)
        if (HasMark(Splines[i].Flags, Of::Selected)) {
            CurrentSpline = std::uint16_t(i);
            break;
        }
}

void DwgSplains::MarkObjectsNearMouse(int &count, float x, float y) {
    DwgArcs::MarkObjectsNearMouse(count, x, y);
    const float tol = 12.0f / Scale;
    for (int i = 1; i <= SplineCount; ++i) {
        SplainRecType &s = Splines[i];
        // Old marks are removed on all frames, while new ones are set on the current frame only.
        ExcludeMark(s.Flags, Of::NearMouse);
        if (s.Frame != CurrentFrame) continue;
        if (HitTestSpline(i, tol, x, y)) {
            IncludeMark(s.Flags, Of::NearMouse);
            ++count;
        }
    }
}

// best is a squared distance, negative for none so far. It carries on from the arc layer, so a
// spline takes the key only when it is nearer than everything found before.
void DwgSplains::FindBoundAtScreenPoint(double &best, std::uint16_t &key, float x, float y,
                                        float tolerance) const {
    DwgArcs::FindBoundAtScreenPoint(best, key, x, y, tolerance);
    const double t2 = double(tolerance) * tolerance;
    for (int i = 1; i <= SplineCount; ++i) {
        const SplainRecType &s = Splines[i];
        if (FrameState(s.Frame) != 0 || s.NPoints() < 2) continue;
        UpdateSplineGeometry(i);
        if (x < s.MinX - tolerance || x > s.MaxX + tolerance || y < s.MinY - tolerance ||
            y > s.MaxY + tolerance)
            continue;
        BeginSplineWalk(i);
        float px, py, qx, qy;
        NextSplinePoint(px, py);
        while (NextSplinePoint(qx, qy)) {
            const double d = SegmentDistSqr(x, y, px, py, qx, qy);
            if (d < t2 && (best < 0 || d < best)) {
                best = d;
                key = s.BoundKey;
            }
            px = qx;
            py = qy;
        }
    }
}

void DwgSplains::GrowConnected(int mode, bool &changed) {
    DwgArcs::GrowConnected(mode, changed);
    const bool selecting = LastPickDirection == '+';
    for (int i = 1; i <= SplineCount; ++i) {
        const SplainRecType &s = Splines[i];
        if (s.Frame != CurrentFrame || s.Points.empty()) continue;
        if (mode == 2 && !HasMark(s.Flags, Of::GridBlockEdge)) continue;
        // Skips splines that already have the wanted state, so changed is set only for a real
        // change and a repeated call comes to an end.
        if (HasMark(s.Flags, Of::Selected) == selecting) continue;
        if (!ConnectPoints(Of::Connected, s.Points.front().PointNo, s.Points.back().PointNo)) continue;
        SelectSpline(selecting ? 'Y' : 'N', i);
        changed = true;
    }
}

// ---------------------------------------------------------------------------
// Drawing members

void DwgSplains::Redraw(int pass) {
    DwgArcs::Redraw(pass);
    if (RedrawSuspend != 0) return;
    // The walk's work array once for the longest list.
    std::size_t longest = 0;
    for (int i = 1; i <= SplineCount; ++i) longest = std::max(longest, Splines[i].Points.size());
    if (walk.Points.size() < longest + 2) walk.Points.resize(longest + 2);
    for (int i = 1; i <= SplineCount && !AbortPending(); ++i) {
        const SplainRecType &s = Splines[i];
        const int state = FrameState(s.Frame);
        if (state == 2) continue;
        const bool selected = HasMark(s.Flags, Of::Selected);
        // Pass 0 draws unselected splines in state 1, pass 1 unselected ones in state 0 and pass 2
        // the selected ones. Called in that order, the passes leave the selection on top.
        if ((pass == 0 && !selected && state == 1) || (pass == 1 && !selected && state == 0) ||
            (pass == 2 && selected))
            DrawSpline(0, i);
    }
}

void DwgSplains::DrawSelected() {
    DwgArcs::DrawSelected();
    for (int i = 1; i <= SplineCount; ++i) {
        if (FrameState(Splines[i].Frame) == 2) continue;
        if (AnySelectedOrUsed(SplinePointNumbers(i))) DrawSpline(0, i);
    }
}

void DwgSplains::DrawMarks() {
    DwgArcs::DrawMarks();
    for (int i = 1; i <= SplineCount; ++i) DrawSplineMark(i);
}

void DwgSplains::DrawBaseEdgeMarks() {
    DwgArcs::DrawBaseEdgeMarks();
    for (int i = 1; i <= SplineCount; ++i) {
        const SplainRecType &s = Splines[i];
        if (!HasMark(s.Flags, Of::BaseEdge) || s.Points.empty()) continue;
        const PointRecType &a = Points[s.Points.front().PointNo], &b = Points[s.Points.back().PointNo];
        DrawDotMarker(a.X, a.Y);
        DrawDotMarker(b.X, b.Y);
        UpdateSplineGeometry(i);
        DrawDotMarker(s.MidX, s.MidY);
    }
}

void DwgSplains::DrawFaultyMarks() {
    DwgArcs::DrawFaultyMarks();
    for (int i = 1; i <= SplineCount; ++i) {
        if (!HasMark(Splines[i].Flags, Of::Faulty)) continue;
        UpdateSplineGeometry(i);
        DrawWarningMarker(Splines[i].MidX, Splines[i].MidY);
    }
}

void DwgSplains::DrawIds() {
    DwgArcs::DrawIds();
    UpdateAllSplines();
    for (int i = 1; i <= SplineCount && !AbortPending(); ++i)
        if (FrameState(Splines[i].Frame) != 2) DrawSplineLabel(i);
}

// ---------------------------------------------------------------------------
// Contours, validation, break points

void DwgSplains::ClearContourTags() {
    DwgArcs::ClearContourTags();
    for (int i = 1; i <= SplineCount; ++i) {
        if (FrameState(Splines[i].Frame) == 2) continue;
        Splines[i].ContourTag = 0;
        ExcludeMark(Splines[i].Flags, Of::InContour);
    }
}

// Tags at most one spline per call and reports it through found. A seed call takes the first
// untagged one; the others need an end on a marked point. Marking both ends lets the next call go
// on from there.
void DwgSplains::TagContourGroup(bool seed, std::uint16_t tag, bool &found) {
    DwgArcs::TagContourGroup(seed, tag, found);
    if (found) return;
    for (int i = 1; i <= SplineCount; ++i) {
        SplainRecType &s = Splines[i];
        if (FrameState(s.Frame) == 2 || s.ContourTag != 0 || s.Points.empty()) continue;
        const std::uint16_t ends[2] = {s.Points.front().PointNo, s.Points.back().PointNo};
        if (!seed && !AnyMarked(ends)) continue;
        s.ContourTag = tag;
        MarkPoints(Of::WorkMark, ends);
        found = true;
        return;
    }
}

void DwgSplains::NextContourEdge(std::uint16_t tag, int n, std::int32_t skipId,
                                 const QString &allowedIds, int turn, float referenceAngle,
                                 ContourStepState &state, int index, bool &found,
                                 std::int32_t &signedId, int &nextPoint, float &angle) {
    DwgArcs::NextContourEdge(tag, n, skipId, allowedIds, turn, referenceAngle, state, index, found,
                             signedId, nextPoint, angle);
    const std::int64_t skip = std::int64_t(skipId) * (skipId < 0 ? -1 : 1);
    for (int i = 1; i <= SplineCount; ++i) {
        // With turn 0 the edges are only counted and the one at position index is taken. Any other
        // turn compares angles, so all candidates must be seen before the best is known.
        if (found && turn == 0) return;
        const SplainRecType &s = Splines[i];
        if (FrameState(s.Frame) == 2 || s.ContourTag != tag || s.NPoints() < 2) continue;
        const int first = s.Points.front().PointNo, last = s.Points.back().PointNo;
        if (first != n && last != n) continue;
        // A closed object that meets other edges at n leaves n both ways, as its
        // first and its last side drawn as lines would: only the way back along
        // the edge just walked is skipped. Any other object is skipped whole.
        const bool loop = first == n && last == n;
        if (s.Id == skip && !loop) continue;
        if (!allowedIds.isEmpty() && !InCommaList(QString::number(s.Id), allowedIds)) continue;
        double dx0, dy0, dx1, dy1;
        GetSplineEndTangents(i, dx0, dy0, dx1, dy1);
        // Y is negated before the angle is formed, the same reversal as in the segment export.
        // Both tangents follow the stored direction.
        const double startAngle = VectorAngle(float(dx0), float(-dy0));
        const double endAngle = VectorAngle(float(dx1), float(-dy1));
        // Walked backwards when the last point is n (first, when both are n).
        for (const bool backward : {last == n, false}) {
            if (found && turn == 0) return;
            const std::int32_t id = backward ? -s.Id : s.Id;
            if (s.Id == skip && id == -skipId) continue;
            // Leaving backwards from the last point means going against the end tangent, which is
            // half a turn further.
            const float leave = backward ? NormalizeAngle(float(endAngle + Pi)) : float(startAngle);
            bool take = false;
            if (turn == 0)
                take = ++state.Counter == index;
            else
                TurnAngleCandidate(s.Id, turn, state.Have, take, state.Best, state.NearList, leave,
                                   referenceAngle);
            if (take) {
                found = true;
                signedId = id;
                nextPoint = backward ? first : last;
                // The angle given back is the direction at the far end, looking back along the
                // edge. Arriving at the last point this is the end tangent turned round; arriving
                // at the first it is the start tangent as it stands.
                angle = backward ? float(startAngle) : NormalizeAngle(float(endAngle + Pi));
            }
            if (!loop) break;
        }
    }
}

void DwgSplains::GetOrientedEnds(std::int32_t signedId, int &a, int &b) const {
    DwgArcs::GetOrientedEnds(signedId, a, b);
    const int n = FindSplineById(signedId);
    if (!n) return;
    int first = 0, last = 0;
    GetSplineEnds(n, first, last);
    // A spline with id 7 from point 3 to point 9 gives 3 and 9, while -7 gives 9 and 3.
    a = signedId > 0 ? first : last;
    b = signedId > 0 ? last : first;
}

// Adds up the turns of the line from (x, y) to the walk's points. Around a closed outline the sum
// is a full turn when the point is inside and 0 when it is outside. on reports only a place at one
// of the two ends.
void DwgSplains::EdgeWindingAngle(std::int32_t signedId, double &angle, bool &on, float x,
                                  float y) const {
    DwgArcs::EdgeWindingAngle(signedId, angle, on, x, y);
    const int n = FindSplineById(signedId);
    if (!n) return;
    on = false;
    angle = 0;
    const SplainRecType &s = Splines[n];
    if (s.Points.empty()) return;
    for (int p : {int(s.Points.front().PointNo), int(s.Points.back().PointNo)})
        if (std::fabs(Points[p].X - x) < GeomZero && std::fabs(Points[p].Y - y) < GeomZero) on = true;
    UpdateSplineGeometry(n);
    BeginSplineWalk(n);
    float px, py;
    if (!NextSplinePoint(px, py)) return;
    double previous = VectorAngle(px - x, py - y), sum = 0;
    while (NextSplinePoint(px, py)) {
        const double current = VectorAngle(px - x, py - y);
        // Angles jump at the end of their range, so each difference is brought back within half a
        // turn. Going from 3.0 to -3.0 gives 6.0, which becomes about -0.28, the short way round.
        double d = previous - current;
        while (d > Pi) d -= TwoPi;
        while (d < -Pi) d += TwoPi;
        sum += d;
        previous = current;
    }
    angle = sum;
}

void DwgSplains::AddEdgePolyPoints(std::int32_t signedId, PolyPointsType &polygon,
                                   int &count) const {
    DwgArcs::AddEdgePolyPoints(signedId, polygon, count);
    const int n = FindSplineById(signedId);
    if (!n) return;
    UpdateSplineGeometry(n);
    BeginSplineWalk(n);
    const int from = count + 1;
    float x, y;
    int lx = 0, ly = 0;
    bool first = true;
    while (NextSplinePoint(x, y)) {
        int sx, sy;
        ModelToScreen(x, y, sx, sy);
        // Points within 3 pixels of the last one kept are left out, which thins the outline and
        // drops the repeated nodes. The first point is always taken.
        if (!first && std::abs(sx - lx) <= 3 && std::abs(sy - ly) <= 3) continue;
        AddPolyPoint(sx, sy, count, polygon);
        lx = sx;
        ly = sy;
        first = false;
    }
    // Only the points added here are turned round; those of earlier edges in the polygon keep
    // their order.
    if (signedId < 0) ReversePolyPoints(from, count, polygon);
}

namespace {

// Merges the arc lengths of a polyline's inner corners into the ascending node
// targets (0 first, the length last). A target within a tenth of its interval
// of a corner moves onto it; the others stay, and the ends never move.
void AddCornerTargets(const std::vector<double> &corners, std::vector<double> &targets) {
    // A target that has taken a corner is fixed, so a second corner close by cannot pull it away.
    // The list of targets must not be empty.
    std::vector<bool> fixed(targets.size(), false);
    fixed.front() = fixed.back() = true;
    for (double corner : corners) {
        const auto above = std::upper_bound(targets.begin(), targets.end(), corner);
        if (above == targets.begin() || above == targets.end()) continue;
        const std::size_t j = std::size_t(above - targets.begin()) - 1;
        // For targets 0, 10, 20 a tenth of an interval is 1. A corner at 10.5 moves the 10 to
        // 10.5, one at 9.6 moves it to 9.6, and one at 14 is inserted and gives 0, 10, 14, 20.
        const double near = 0.1 * (targets[j + 1] - targets[j]);
        if (!fixed[j] && corner - targets[j] <= near) {
            targets[j] = corner;
            fixed[j] = true;
        } else if (!fixed[j + 1] && targets[j + 1] - corner <= near) {
            targets[j + 1] = corner;
            fixed[j + 1] = true;
        } else if (corner > targets[j]) {
            // Inserted only when it lies beyond the lower target, so a corner that equals a fixed
            // target does not give two nodes at one place. The flags are inserted alongside to
            // keep both lists in step.
            targets.insert(targets.begin() + std::ptrdiff_t(j + 1), corner);
            fixed.insert(fixed.begin() + std::ptrdiff_t(j + 1), true);
        }
    }
}

}  // namespace

void DwgSplains::EdgeGridNodes(bool draw, std::int32_t signedId, GridPointsType &list, int &count,
                               const EdgeGridRecType &setting) {
    DwgArcs::EdgeGridNodes(draw, signedId, list, count, setting);
    const int n = FindSplineById(signedId);
    if (!n || Splines[n].NPoints() < 2) return;
    const SplainRecType &s = Splines[n];
    UpdateSplineGeometry(n);
    // No division is set for this edge, so the drawing shows a marker at the middle and no nodes
    // are listed.
    if (setting.Intervals == 0) {
        if (draw && !ObjectsFoundById) DrawHexMarker(s.MidX, s.MidY);
        return;
    }
    int first = 0, last = 0;
    GetSplineEnds(n, first, last);
    // The nodes are always placed from the first point to the last; the direction matters only for
    // the fractions, whose spacing may differ between the ends.
    const bool backward = IsBackward(first, last, signedId);
    const bool selected = HasMark(s.Flags, Of::Selected);
    auto place = [&](float x, float y) {
        if (draw)
            DrawSmallSquare(selected, x, y);
        else
            AppendGridPoint(count, list, x, y);
    };
    std::vector<double> targets;
    int k = 0;
    float f = 0;
    while (NextNodeFraction(k, backward, setting, f)) targets.push_back(double(s.Length) * f);
    // A polyline's corners are grid nodes, as the ends of lines are: a block it
    // outlines meshes as the same outline drawn in lines, whatever the count.
    if (s.IsPolyline) {
        std::vector<double> corners;
        double along = 0;
        // Takes the inner corners only. Chords of 4, 6 and 5 give 4 and 10; the total of 15 is the
        // last target already.
        for (int c = 1; c + 1 < s.NPoints(); ++c) corners.push_back(along += GetSegmentChordLength(n, c));
        AddCornerTargets(corners, targets);
    }
    // Every node but the last at its arc length along the walk's chords.
    const std::size_t inner = targets.size() - 1;
    std::size_t j = 0;
    BeginSplineWalk(n);
    float px = 0, py = 0, x, y;
    NextSplinePoint(px, py);
    const float startX = px, startY = py;
    double walked = 0;
    while (j < inner && NextSplinePoint(x, y)) {
        const double chord = std::hypot(double(x) - px, double(y) - py);
        if (chord >= 1e-30) {
            // One chord can hold several nodes: with a first chord of 5, targets 2 and 4 are
            // placed at 0.4 and 0.8 of it. A target of 0 falls on the start of the first chord.
            while (j < inner && targets[j] <= walked + chord) {
                const double t = std::clamp((targets[j] - walked) / chord, 0.0, 1.0);
                place(float(px + (double(x) - px) * t), float(py + (double(y) - py) * t));
                ++j;
            }
            walked += chord;
        }
        px = x;
        py = y;
    }
    // Rounding may leave the last inner nodes just beyond the walked length.
    for (; j < inner; ++j) place(px, py);
    place(Points[last].X, Points[last].Y);
    // A closed spline gets its starting place once more at the end of the list, but not when
    // drawing, where the square is there already.
    if (!draw && IsClosedSpline(n)) AppendGridPoint(count, list, startX, startY);
}

void DwgSplains::ClearErrorFlags() {
    DwgArcs::ClearErrorFlags();
    for (int i = 1; i <= SplineCount; ++i) {
        ExcludeMark(Splines[i].Flags, Of::InContour);
        ExcludeMark(Splines[i].Flags, Of::Faulty);
    }
}

void DwgSplains::MarkOutOfContours(int &count, int &frame) {
    DwgArcs::MarkOutOfContours(count, frame);
    for (int i = 1; i <= SplineCount; ++i) {
        SplainRecType &s = Splines[i];
        if (HasMark(s.Flags, Of::InContour)) continue;
        IncludeMark(s.Flags, Of::Faulty);
        ++count;
        // Keeps the first frame reported, so a frame found by the arc layer is not replaced.
        if (frame == 0) frame = s.Frame;
    }
}

void DwgSplains::MarkLeftOfAxis(bool &any) {
    DwgArcs::MarkLeftOfAxis(any);
    for (int i = 1; i <= SplineCount; ++i) {
        SplainRecType &s = Splines[i];
        if (s.Frame != CurrentFrame || s.NPoints() < 2) continue;
        UpdateSplineGeometry(i);
        // The small margin keeps values that are negative only through rounding from counting as
        // left of the axis.
        if (s.MinX < -1e-10) {
            IncludeMark(s.Flags, Of::Faulty);
            any = true;
        }
    }
}

// Mode 1 counts the samples and mode 2 writes them, so the caller can size the list in between.
// Both must go through the same frames, segments and steps, or the counts would not match.
void DwgSplains::CollectBoundarySegments(int mode,
                                         std::vector<std::pair<std::int32_t, ModelPoint>> &list,
                                         int &count, int frame) const {
    DwgArcs::CollectBoundarySegments(mode, list, count, frame);
    for (int i = 1; i <= SplineCount; ++i) {
        const SplainRecType &s = Splines[i];
        const int points = s.NPoints();
        if (s.Frame != frame || points < 2) continue;
        UpdateSplineGeometry(i);
        if (mode == 2) BeginSplineWalk(i);
        for (int k = 1; k < points; ++k) {
            const float step = s.Points[k - 1].Step;
            // A step of 0.25 gives 5 samples, numbered 1 to 5. The first segment uses all of them
            // and each later one 4, so two such segments make 9.
            const int m = int(std::nearbyint(1.0 / (step > 0 ? step : 1.0f))) + 1;
            // The first sample of every later segment is the previous segment's last.
            const int from = k == 1 ? 1 : 2;
            if (mode == 1) {
                count += m - from + 1;
                continue;
            }
            if (mode != 2) continue;
            for (int c = from; c <= m && count < int(list.size()); ++c) {
                float x, y;
                SplinePointAt(k, double(c - 1) / (m - 1), x, y);
                // The id is stored with a minus sign. The test on the list's size above stops the
                // writing when the list is shorter than the count.
                list[count++] = {-s.Id, ModelPoint{x, y}};
            }
        }
    }
}

void DwgSplains::CollectNearObjects(int &count, std::vector<NearObjectRef> &table) const {
    DwgArcs::CollectNearObjects(count, table);
    for (int i = 1; i <= SplineCount; ++i) {
        if (!HasMark(Splines[i].Flags, Of::NearMouse)) continue;
        ++count;
        // count goes on beyond MaxNearObjects while the table does not, so a reader has to watch
        // the table's size too, as SumSqDistances does.
        if (count <= MaxNearObjects) {
            if (int(table.size()) < count) table.resize(count);
            table[count - 1] = {'S', i};
        }
    }
}

void DwgSplains::SumSqDistances(int count, const std::vector<NearObjectRef> &table, double &sum,
                                float x, float y) const {
    DwgArcs::SumSqDistances(count, table, sum, x, y);
    for (int k = 0; k < count && k < int(table.size()); ++k) {
        if (table[k].Kind != 'S' || !ValidSpline(table[k].Number)) continue;
        const double d = SplineDistSqr(table[k].Number, x, y);
        // The test also keeps out the -1 that SplineDistSqr returns for a spline without segments.
        if (d > 0) sum += d;
    }
}

void DwgSplains::FarthestNearObject(double &best, std::int32_t &id, float x, float y) const {
    DwgArcs::FarthestNearObject(best, id, x, y);
    for (int i = 1; i <= SplineCount; ++i) {
        if (!HasMark(Splines[i].Flags, Of::NearMouse)) continue;
        const double d = SplineDistSqr(i, x, y);
        if (d > best) {
            best = d;
            id = Splines[i].Id;
        }
    }
}

void DwgSplains::DropNearMark(std::int32_t id) {
    DwgArcs::DropNearMark(id);
    const int n = FindSplineById(id);
    if (n) ExcludeMark(Splines[n].Flags, Of::NearMouse);
}

// Uses only the selected spline with the lowest number, replacing what the arc layer found. The
// foot lies on the walk's chords and so may be slightly off the true curve, which is why
// SplinePassesThrough also accepts points on those chords.
void DwgSplains::ProjectOnSelected(int n, float &x, float &y) const {
    DwgArcs::ProjectOnSelected(n, x, y);
    if (!ValidPoint(n)) return;
    for (int i = 1; i <= SplineCount; ++i) {
        if (!HasMark(Splines[i].Flags, Of::Selected)) continue;
        UpdateSplineGeometry(i);
        BeginSplineWalk(i);
        const PointRecType &p = Points[n];
        double best = -1;
        float px, py, qx, qy;
        if (!NextSplinePoint(px, py)) return;
        while (NextSplinePoint(qx, qy)) {
            float fx, fy;
            NearestOnSegment(p.X, p.Y, px, py, qx, qy, fx, fy);
            const double d = DistSqr(fx, fy, p.X, p.Y);
            if (best < 0 || d < best) {
                best = d;
                x = fx;
                y = fy;
            }
            px = qx;
            py = qy;
        }
        return;
    }
}
