/*
 * Keeps the drawing's points in a table indexed from 1, where index 0 stands for no point,
 * together with three markers and three cross marks placed on the drawing. Edges refer to points
 * by index, so removing a point shifts the higher ones down and those references have to be
 * renumbered as well. A point counts as marked for moving, snapping or copying when it carries the
 * Selected flag or when its UseCount is not zero; SelectPoint keeps the flag, the selection order
 * and the comma list SelectedPoints in step. Saving and loading run through one Exchange routine,
 * while copied pieces go through WriteFragment and, for pasting, through BeginFragmentRead,
 * ReadFragment and EndFragmentRead in that order.
 */
#include "geometry/model/DwPoints.h"

#include "foundation/ClrScheme.h"
#include "foundation/CrcSum.h"
#include "foundation/FDialogs.h"
#include "foundation/RWUtils.h"
#include "foundation/Utils.h"
#include "platform/Check.h"
#include "platform/IniFile.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Number text of a checksum: field of 20, 4 decimals, leading blanks kept.
// A zero comes back from the file with the sign the file's reading gives it
// (x as 0, y as -0: the file keeps y upwards), whatever sign it was made with;
// its text takes that sign, so saving and reopening never changes a sum.
QString ChecksumNumberText(float v, bool negativeZero) {
    QString s = QString::fromStdString(platform::FormatFixed(v, 4));
    // The rounded text is tested, not v itself, so a tiny value counts as zero too: -0.00003 is
    // formatted as a zero and takes the sign asked for.
    if (s == QStringLiteral("0.0000") || s == QStringLiteral("-0.0000"))
        s = negativeZero ? QStringLiteral("-0.0000") : QStringLiteral("0.0000");
    // The blanks enter the checksum as well, so the width must not change. A text longer than 20
    // characters is kept whole, since rightJustified does not cut by default.
    return s.rightJustified(20, QLatin1Char(' '));
}

}  // namespace

// The table gets its full size here, one slot more than MaxPoints because slot 0 is not used.
// Nothing below resizes it, so a reference to a point stays valid while others are appended.
DwgPoints::DwgPoints(GeomEditorServices *editor, ProjectHubServices *hub,
                     const platform::IniFile *settings)
    : DwgMaterials(editor, hub, settings), Points(MaxPoints + 1) {}

// An asterisk in kinds stands for every kind of object, so "*" and "LP" both match the letter P.
bool DwgPoints::KindIn(const QString &kinds, char letter) {
    return kinds.contains(QLatin1Char('*')) || kinds.contains(QLatin1Char(letter));
}

void DwgPoints::ReadSettings(const platform::IniFile &settings) {
    DwgMain::ReadSettings(settings);
    const std::string section = HostEditorName.toStdString();
    // The shape is the one value taken without limits: drawing treats 1 as a circle and any other
    // number as a square, so no value is out of range.
    PointShape = settings.ReadInteger(section, "Points shape", 1);
    PointSize = std::clamp(settings.ReadInteger(section, "Points size", 3), 0, 100);
    PointWidth = std::clamp(settings.ReadInteger(section, "Points width", 1), 0, 100);
    LineMark = std::clamp(settings.ReadInteger(section, "Points line mark", 8), 0, 1000);
}

// ---------------------------------------------------------------------------
// Table access

void DwgPoints::AppendPoint(float x, float y) {
    // Raw append without message, drawing or change notice. Callers test for a full table first
    // and report it; the test here keeps the index inside the table if one does not.
    LUCIDRA_CHECK(PointCount < MaxPoints);
    if (PointCount >= MaxPoints) return;
    PointRecType &p = Points[++PointCount];
    p = PointRecType();
    p.X = x;
    p.Y = y;
    // With a hook set, the id comes from it; without one the new index serves as the id.
    p.Id = HookNewId ? HookNewId() : PointCount;
    p.Frame = CurrentFrame;
    p.Flags = MarkSet(Of::FreeEnd);
}

// Cuts the table back to count points and resets the freed slots. When count is not below
// PointCount nothing happens, and IdsReleased stays as it was.
void DwgPoints::DropPointsAbove(int count) {
    if (count >= PointCount) return;
    for (int i = count + 1; i <= PointCount; ++i) Points[i] = PointRecType();
    PointCount = std::uint16_t(count);
    IdsReleased = true;
}

// An empty error on return means success, and the new point is then the last one, at index
// PointCount. The callers below rely on both.
void DwgPoints::AddPoint(QString &error, float x, float y) {
    error.clear();
    if (PointCount >= MaxPoints) {
        error = QStringLiteral("Too many points.");
        return;
    }
    AppendPoint(x, y);
    ExtendNewObjectsBox(x, y);
    DrawPoint(0, PointCount);
    ChangedGeometry();
}

// StandAlone marks a point that exists for itself and not as the end of an edge:
// MarkDeletionCandidates spares it, and SelectInRect picks no others.
void DwgPoints::AddFreePoint(QString &error, float x, float y) {
    AddPoint(error, x, y);
    if (error.isEmpty()) Points[PointCount].StandAlone = true;
}

// The position is snapped before the search, so the distance is measured from where the point
// would really lie and not from the mouse.
void DwgPoints::AddPointAtScreen(int mouseX, int mouseY, QString &error) {
    error.clear();
    float x, y;
    ScreenToModel(mouseX, mouseY, x, y);
    SnapIfActive(x, y);
    SnapToAxis(x);
    int n = 0;
    // 8 / Scale is eight pixels in model units; at Scale 4 that is 2 units. The search passes over
    // other frames and points flagged InnerPoint, so these do not block a new point.
    FindNearestPoint(n, 8.0f / Scale, x, y);
    if (n != 0) {
        error = QStringLiteral("Too close to another point.");
        return;
    }
    AddPoint(error, x, y);
    if (error.isEmpty()) Points[PointCount].StandAlone = true;
}

// Points above n move down by one, and the selection list follows: deleting 3 turns "2,3,5" into
// "2,4". References held by edges are not touched here; RenumberRef makes the matching shift for
// one reference.
void DwgPoints::DeletePoint(int n) {
    LUCIDRA_CHECK(ValidPoint(n));
    if (!ValidPoint(n)) return;
    // Drop n from the selection list and renumber the entries above it.
    QString list;
    int pos = 0;
    QString token;
    while (NextToken(pos, SelectedPoints, QLatin1Char(','), token)) {
        const int k = token.toInt();
        if (k == n) continue;
        AddListItem(list, QString::number(k > n ? k - 1 : k));
    }
    SelectedPoints = list;
    // The ranges overlap, which std::move allows because the target starts before the source.
    // Afterwards the old last slot still holds a leftover record, so it is reset before the count
    // drops. For the last point the range is empty.
    std::move(Points.begin() + n + 1, Points.begin() + PointCount + 1, Points.begin() + n);
    Points[PointCount] = PointRecType();
    --PointCount;
    ChangedGeometry();
    IdsReleased = true;
}

// The range tested is the whole table, not just the points in use. Outside it a message shows the
// number, and x and y keep what the caller had in them.
void DwgPoints::GetPointXY(int n, float &x, float &y) const {
    if (n < 1 || n > MaxPoints) {
        ShowDialogBox(nullptr, DlgError, QString::number(n), QString());
        return;
    }
    x = Points[n].X;
    y = Points[n].Y;
}

void DwgPoints::SetPointXY(int n, float x, float y) {
    LUCIDRA_CHECK(ValidPoint(n));
    if (!ValidPoint(n)) return;
    Points[n].X = x;
    Points[n].Y = y;
    ChangedGeometry();
}

// Unlike SetPointXY this does not call ChangedGeometry; EditSelectedByText does so itself
// afterwards.
void DwgPoints::SetPointFromUser(int n, double ux, double uy) {
    LUCIDRA_CHECK(ValidPoint(n));
    if (!ValidPoint(n)) return;
    UserToModel(ux, uy, Points[n].X, Points[n].Y);
}

// Returns 0 for an invalid index, a value that FindPointById in turn answers with no point.
std::int32_t DwgPoints::GetPointId(int n) const {
    LUCIDRA_CHECK(ValidPoint(n));
    return ValidPoint(n) ? Points[n].Id : 0;
}

// Searches by magnitude, so -7 and 7 both find the point with id 7. The product is formed in 64
// bits because the lowest 32-bit number has no positive counterpart in 32 bits.
int DwgPoints::FindPointById(std::int32_t id) const {
    if (id == 0) return 0;
    // Not std::llabs: g++ 12.2 -O2 turned that, inlined into some callers, into a
    // neg + cmov that gave -id for every positive id.
    const std::int64_t a = std::int64_t(id) * (id < 0 ? -1 : 1);
    for (int i = 1; i <= PointCount; ++i)
        if (Points[i].Id == a) return i;
    return 0;
}

// Compares the id as it stands, sign included: -7 does not find the point with id 7 here.
int DwgPoints::FindPointByIdExact(std::int32_t id) const {
    for (int i = 1; i <= PointCount; ++i)
        if (Points[i].Id == id) return i;
    return 0;
}

// An invalid index also gives 0, which cannot be told from a point lying exactly at x, y, so the
// index has to be checked by the caller.
float DwgPoints::PointDistSqr(int n, float x, float y) const {
    if (!ValidPoint(n)) return 0;
    return DistSqr(Points[n].X, Points[n].Y, x, y);
}

void DwgPoints::PointScreenXY(int n, int &sx, int &sy) const {
    if (!ValidPoint(n)) {
        sx = sy = 0;
        return;
    }
    ModelToScreen(Points[n].X, Points[n].Y, sx, sy);
}

// Tells whether going from a to b runs towards smaller x; a negative signedId reverses the answer.
// From x = 5 to x = 2 dx is -3, so the result is true, and with id -12 it is false. A difference
// below 1e-5 counts as vertical and therefore as forward before the sign is applied.
bool DwgPoints::IsBackward(int a, int b, std::int32_t signedId) const {
    if (a == 0 || b == 0 || !ValidPoint(a) || !ValidPoint(b)) return false;
    const double dx = double(Points[b].X) - Points[a].X;
    bool backward = dx < 0 && std::fabs(dx) >= 1e-5;
    if (signedId < 0) backward = !backward;
    return backward;
}

// ---------------------------------------------------------------------------
// Searching

void DwgPoints::FindPointWithin(int &n, float x, float y, float tolerance) const {
    // Takes the first point in table order inside a square around x, y, not the nearest one. The
    // second condition still finds a coinciding point when the tolerance is zero or smaller than
    // GeomZero.
    n = 0;
    for (int i = 1; i <= PointCount; ++i) {
        const PointRecType &p = Points[i];
        if (p.Frame != CurrentFrame) continue;
        const float ax = std::fabs(p.X - x), ay = std::fabs(p.Y - y);
        if ((ax < tolerance && ay < tolerance) || (ax < GeomZero && ay < GeomZero)) {
            n = i;
            return;
        }
    }
}

void DwgPoints::FindNearestPoint(int &n, float distance, float x, float y) const {
    n = 0;
    double best = -1;
    const double d2 = double(distance) * distance;
    // SearchFrom is 1 except while a fragment is being read. Then it lies just above the old
    // points, so that pasted geometry joins only points of its own and not those already in the
    // drawing.
    for (int i = std::max<int>(1, SearchFrom); i <= PointCount; ++i) {
        const PointRecType &p = Points[i];
        if (p.Frame != CurrentFrame || HasMark(p.Flags, Of::InnerPoint)) continue;
        // A cheap square test first; the circle decides below. With distance 5, an offset of 4 and
        // 4 passes here but fails there, since 32 is more than 25.
        if (std::fabs(p.X - x) > distance || std::fabs(p.Y - y) > distance) continue;
        const double dx = double(p.X) - x, dy = double(p.Y) - y;
        const double s = dx * dx + dy * dy;
        // Both comparisons are strict: a point exactly at the limit is not found, a distance of 0
        // finds nothing, and of two equally near points the lower index wins.
        if (s < d2 && (best < 0 || s < best)) {
            best = s;
            n = i;
        }
    }
}

void DwgPoints::FindOrAddPoint(int &n, QString &error, float x, float y) {
    error.clear();
    // An end typed or drawn a hair off the axis (a dome's top computed from its
    // angle) is on it: otherwise the check finds it crossing the axis.
    SnapZeroToAxis(x);
    const float distance = ExactMode ? GeomZero : 8.0f / Scale;
    FindNearestPoint(n, distance, x, y);
    if (n != 0) return;
    // A full table is an error only when a new point is needed; reusing a near one still works.
    if (PointCount >= MaxPoints) {
        error = QStringLiteral("Too many points.");
        return;
    }
    // In exact mode typed coordinates must not be pulled by the wider snap to the axis; the small
    // correction above has been made in both modes.
    if (!ExactMode) SnapToAxis(x);
    AppendPoint(x, y);
    n = PointCount;
    SnapIfActive(Points[n].X, Points[n].Y);
    if (ShowPoints) DrawPoint(0, n);
}

// ---------------------------------------------------------------------------
// Selection

void DwgPoints::SelectPoint(char mode, int n) {
    // Mode 'Y' selects, 'N' deselects and any other letter toggles, such as the '*' passed by
    // SelectNear.
    LUCIDRA_CHECK(ValidPoint(n));
    if (!ValidPoint(n)) return;
    PointRecType &p = Points[n];
    const bool was = HasMark(p.Flags, Of::Selected);
    const bool now = mode == 'Y' ? true : mode == 'N' ? false : !was;
    // Leaving when nothing changes keeps a point from being entered twice in SelectedPoints and
    // from getting a new place in the selection order.
    if (now == was) return;
    SetSelected(now, p.SelOrder, p.Flags);
    if (now)
        AddListItem(SelectedPoints, QString::number(n));
    else
        RemoveFromCommaList(QString::number(n), SelectedPoints);
    if (ShowPoints) DrawPoint(0, n);
}

void DwgPoints::SelectAllPoints(bool on) {
    for (int i = 1; i <= PointCount; ++i) SelectPoint(on ? 'Y' : 'N', i);
}

// Gives the selected point with the lowest index, whatever the order of selection.
void DwgPoints::FindFirstSelectedPoint(int &n) const {
    n = 0;
    for (int i = 1; i <= PointCount; ++i)
        if (HasMark(Points[i].Flags, Of::Selected)) {
            n = i;
            return;
        }
}

// Takes the head of the selection list, not the lowest index: with "7,3" it gives 7, where
// FindFirstSelectedPoint gives 3. An entry that names no valid point gives 0.
void DwgPoints::FirstSelectedPoint(int &n) const {
    n = 0;
    int pos = 0;
    QString token;
    if (NextToken(pos, SelectedPoints, QLatin1Char(','), token)) n = token.toInt();
    if (!ValidPoint(n)) n = 0;
}

// UseCount counts how often a point has been listed by callers that add it. A point listed twice
// stands at 2 and stays marked until it has been taken off twice. Its own selection is dropped in
// either case, and outside view mode 0 nothing is counted.
void DwgPoints::ChangeUseCount(bool add, PointRefs list) {
    if (ViewMode != 0) return;
    for (std::uint16_t n : list) {
        if (!ValidPoint(n)) continue;
        SelectPoint('N', n);
        PointRecType &p = Points[n];
        if (add) {
            // Stops at the top of the 16-bit range; wrapping round to 0 would make a point in use
            // look free.
            if (p.UseCount < 65535) ++p.UseCount;
        } else if (p.UseCount > 0) {
            --p.UseCount;
        }
        DrawPoint(0, n);
    }
}

bool DwgPoints::AnySelectedOrUsed(PointRefs list) const {
    for (std::uint16_t n : list)
        if (ValidPoint(n) && (HasMark(Points[n].Flags, Of::Selected) || Points[n].UseCount != 0))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Marks

void DwgPoints::MarkPoints(int element, PointRefs list) {
    for (std::uint16_t n : list)
        if (ValidPoint(n)) IncludeMark(Points[n].Flags, element);
}

void DwgPoints::UnmarkPoints(int element, PointRefs list) {
    for (std::uint16_t n : list)
        if (ValidPoint(n)) ExcludeMark(Points[n].Flags, element);
}

void DwgPoints::ClearMarkAll(int element) {
    for (int i = 1; i <= PointCount; ++i) ExcludeMark(Points[i].Flags, element);
}

bool DwgPoints::AnyMarked(PointRefs list) const {
    for (std::uint16_t n : list)
        if (ValidPoint(n) && HasMark(Points[n].Flags, Of::WorkMark)) return true;
    return false;
}

// An empty list gives true, while an invalid reference gives false. AnyMarked answers false for an
// empty list.
bool DwgPoints::AllMarked(PointRefs list) const {
    for (std::uint16_t n : list)
        if (!ValidPoint(n) || !HasMark(Points[n].Flags, Of::WorkMark)) return false;
    return true;
}

bool DwgPoints::AnyFreeEnd(PointRefs list) const {
    for (std::uint16_t n : list)
        if (ValidPoint(n) && HasMark(Points[n].Flags, Of::FreeEnd)) return true;
    return false;
}

// Puts the work mark on the listed points that could go along with a deleted object; points placed
// on their own are left out.
void DwgPoints::MarkDeletionCandidates(PointRefs list) {
    for (std::uint16_t n : list)
        if (ValidPoint(n) && !Points[n].StandAlone) IncludeMark(Points[n].Flags, Of::WorkMark);
}

// Starts a spread along connected edges from the two points of the last pick. ConnectPoints then
// carries the mark from one end of an edge to the other.
void DwgPoints::SeedConnected() {
    ClearMarkAll(Of::Connected);
    if (ValidPoint(LastPickP1)) IncludeMark(Points[LastPickP1].Flags, Of::Connected);
    if (ValidPoint(LastPickP2)) IncludeMark(Points[LastPickP2].Flags, Of::Connected);
}

// True means that the edge belongs to the marked group, not that a mark was added, so it cannot
// serve as the sign that a pass changed something. In a chain 1-2-3 with 1 marked, visiting 2-3
// before 1-2 needs a second pass to reach 3.
bool DwgPoints::ConnectPoints(int element, int a, int b) {
    if (!ValidPoint(a) || !ValidPoint(b)) return false;
    if (!HasMark(Points[a].Flags, element) && !HasMark(Points[b].Flags, element)) return false;
    IncludeMark(Points[a].Flags, element);
    IncludeMark(Points[b].Flags, element);
    return true;
}

// ---------------------------------------------------------------------------
// Editing positions

void DwgPoints::SnapSelectedToGrid() {
    if (!GridSnapActive()) return;
    for (int i = 1; i <= PointCount; ++i) {
        PointRecType &p = Points[i];
        if (HasMark(p.Flags, Of::Selected) || p.UseCount != 0) SnapToGrid(p.X, p.Y);
    }
}

void DwgPoints::SnapSelectedToGridAndAxis() {
    for (int i = 1; i <= PointCount; ++i) {
        PointRecType &p = Points[i];
        if (!HasMark(p.Flags, Of::Selected) && p.UseCount == 0) continue;
        SnapIfActive(p.X, p.Y);
        // The axis comes after the grid and so has the last word on x. It is applied whether or
        // not the grid is active.
        SnapToAxis(p.X);
    }
}

// The head of the selection list is the reference and stays where it is. Axis 'X' gives the others
// its X, so they end up one above the other; any other letter gives them its Y. Points that are
// merely in use by an object do not move.
void DwgPoints::AlignSelectedPoints(char axis) {
    int first = 0;
    FirstSelectedPoint(first);
    if (first == 0) return;
    for (int i = 1; i <= PointCount; ++i) {
        PointRecType &p = Points[i];
        if (i == first || !HasMark(p.Flags, Of::Selected)) continue;
        float &coord = axis == 'X' ? p.X : p.Y;
        const float target = axis == 'X' ? Points[first].X : Points[first].Y;
        // A point aligned already is no change.
        if (coord == target) continue;
        coord = target;
        ChangedGeometry();
    }
}

void DwgPoints::SnapPointToGrid(int n) {
    if (!ValidPoint(n)) return;
    float x = Points[n].X, y = Points[n].Y;
    SnapToGrid(x, y);
    // A point already on the grid stays as saved: no change, no Undo step.
    if (x == Points[n].X && y == Points[n].Y) return;
    Points[n].X = x;
    Points[n].Y = y;
    ChangedGeometry();
}

// UseCount is tested only against zero, so a corner shared by three selected edges still moves
// once. With nothing marked no change is reported.
void DwgPoints::MoveMarkedPoints(float dx, float dy) {
    for (int i = 1; i <= PointCount; ++i) {
        PointRecType &p = Points[i];
        if (!HasMark(p.Flags, Of::Selected) && p.UseCount == 0) continue;
        p.X += dx;
        p.Y += dy;
        ChangedGeometry();
    }
}

// Each coordinate becomes scale times old value plus offset, the offset being applied last. To
// scale by 2 about x = 10, pass ox = -10: then 10 stays 10 and 12 becomes 14. No change is
// reported from here.
void DwgPoints::ScalePoints(bool selectedOnly, float sx, float ox, float sy, float oy) {
    for (int i = 1; i <= PointCount; ++i) {
        PointRecType &p = Points[i];
        if (selectedOnly && !HasMark(p.Flags, Of::Selected) && p.UseCount == 0) continue;
        p.X = float(double(sx) * p.X + ox);
        p.Y = float(double(sy) * p.Y + oy);
    }
}

// Changes one coordinate pair according to mode: 'C' shifts by dx, dy, 'H' mirrors x about cx, 'V'
// mirrors y about cy and 'R' turns by angle degrees about cx, cy. An unknown letter leaves the
// pair as it is.
void DwgPoints::TransformXY(char mode, float &x, float &y, double angle, double cx, double cy,
                            double dx, double dy) {
    switch (mode) {
    case 'C':
        x = float(x + dx);
        y = float(y + dy);
        break;
    case 'H':
        // With cx = 10, an x of 7 becomes 13.
        x = float(cx - (x - cx));
        break;
    case 'V':
        y = float(cy - (y - cy));
        break;
    case 'R': {
        // Clockwise on the screen for a positive angle (model y runs downwards).
        const double a = angle * Pi / 180.0;
        // Both old values are needed for each new one, so they are kept before x is overwritten.
        // Turning (1, 0) by 90 degrees about the origin gives (0, 1), which is downwards in the
        // model.
        const double ox = x, oy = y;
        x = float(cx + (ox - cx) * std::cos(a) + (cy - oy) * std::sin(a));
        y = float(cy + (ox - cx) * std::sin(a) - (cy - oy) * std::cos(a));
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Geometry queries

void DwgPoints::ExtendBoundsByPoints(PointRefs list, ModelBox &box) const {
    // The box is only ever enlarged, so the caller has to start it and may collect several lists
    // in one box.
    for (std::uint16_t n : list)
        if (ValidPoint(n)) box.Extend(Points[n].X, Points[n].Y);
}

// Takes in the points of every frame, not just those of the current one.
void DwgPoints::GetPointsBounds(ModelBox &box) const {
    for (int i = 1; i <= PointCount; ++i) box.Extend(Points[i].X, Points[i].Y);
}

// The borders belong to the box. Its corners must be in order; with minX above maxX no point lies
// inside.
bool DwgPoints::PointInRect(float x, float y, const BoundsType &box) {
    return x >= box.minX && x <= box.maxX && y >= box.minY && y <= box.maxY;
}

// A hovered point takes precedence over the grid, and its coordinates are copied unchanged, so
// what is drawn there meets the point exactly even when it lies off the grid.
void DwgPoints::GetHoveredOrSnapped(float &x, float &y) const {
    if (ValidPoint(HoveredPoint)) {
        x = Points[HoveredPoint].X;
        y = Points[HoveredPoint].Y;
    } else {
        SnapIfActive(x, y);
    }
}

// Adds the id and the coordinates as four-decimal texts, so a shift that does not alter the
// rounded text leaves the sum alone. The id bytes go in lowest first, independent of the machine's
// byte order.
void DwgPoints::PointChecksum(int n, std::uint32_t &crc) const {
    if (!ValidPoint(n)) return;
    const PointRecType &p = Points[n];
    const std::int32_t id = p.Id;
    const unsigned char bytes[4] = {std::uint8_t(id), std::uint8_t(id >> 8), std::uint8_t(id >> 16),
                                    std::uint8_t(std::uint32_t(id) >> 24)};
    CrcUpdate(bytes, 4, crc);
    CrcOfString(ChecksumNumberText(p.X, false), crc);
    CrcOfString(ChecksumNumberText(p.Y, true), crc);
}

// Unlike PointChecksum this leaves out the id and uses the exact bits of the coordinates, so even
// the smallest shift, or 0 against -0, changes the sum.
void DwgPoints::PointCoordChecksum(int n, std::uint32_t &crc) const {
    if (n == 0 || !ValidPoint(n)) return;
    std::uint32_t x, y;
    std::memcpy(&x, &Points[n].X, 4);
    std::memcpy(&y, &Points[n].Y, 4);
    const unsigned char bytes[8] = {std::uint8_t(x),       std::uint8_t(x >> 8),
                                    std::uint8_t(x >> 16), std::uint8_t(x >> 24),
                                    std::uint8_t(y),       std::uint8_t(y >> 8),
                                    std::uint8_t(y >> 16), std::uint8_t(y >> 24)};
    CrcUpdate(bytes, 8, crc);
}

// ---------------------------------------------------------------------------
// References of the edge layers

void DwgPoints::RenumberRef(std::uint16_t &ref, int oldN, int newN) {
    // Adjusts one reference after point oldN has been removed and its place taken by newN. With
    // oldN 4 and newN 2, 4 becomes 2, 7 becomes 6 and 3 stays. newN is stored as given, so it must
    // already be counted without the removed point. A reference of 0 stays no point.
    if (ref == 0) return;
    if (ref == oldN)
        ref = std::uint16_t(newN);
    else if (ref > oldN)
        --ref;
}

// Separates edges that share a point with the work mark. The caller passes the same counter for
// one reference after another: the first keeps the point, and each later one is given a new point
// nearby.
void DwgPoints::UnlinkRef(int &counter, std::uint16_t &ref, QString &error) {
    if (!error.isEmpty() || !ValidPoint(ref)) return;
    if (!HasMark(Points[ref].Flags, Of::WorkMark)) return;
    if (++counter < 2) return;
    const float x0 = Points[ref].X, y0 = Points[ref].Y;
    // Five pixels in model units, used both as the step outwards and as the clearance from
    // existing points. At Scale 1 the first candidate lies at (-5, -5) from the point, about 7.1
    // away. Once a copy stands there, the next reference moves on to (-5, +5).
    const double h = 5.0 / Scale;
    // Diagonal candidates at growing distances; the first free one takes the copy.
    for (int k = 1; k <= MaxPoints; ++k) {
        const double v = h * k;
        const double cand[4][2] = {{x0 - v, y0 - v}, {x0 - v, y0 + v}, {x0 + v, y0 - v},
                                   {x0 + v, y0 + v}};
        for (const auto &c : cand) {
            bool free = true;
            for (int i = 1; i <= PointCount && free; ++i) {
                const double dx = Points[i].X - c[0], dy = Points[i].Y - c[1];
                if (dx * dx + dy * dy < h * h) free = false;
            }
            if (!free) continue;
            AddPoint(error, float(c[0]), float(c[1]));
            if (!error.isEmpty()) return;
            ref = PointCount;
            // Marks the copy as in use, so it can be moved at once like the points of a selected
            // object.
            Points[PointCount].UseCount = 1;
            return;
        }
    }
}

// Valid for the last WriteFragment: turns a table index into the number the point has in the
// fragment. An index outside that table gives 0.
int DwgPoints::FragmentIndex(int n) const {
    if (n < 1 || n >= int(fragmentIndex.size())) return 0;
    return fragmentIndex[n];
}

// ---------------------------------------------------------------------------
// Members of the document-wide operations

void DwgPoints::Clear(int level) {
    DwgMaterials::Clear(level);
    for (int i = 1; i <= PointCount; ++i) Points[i] = PointRecType();
    PointCount = 0;
    HoveredPoint = 0;
    HighlightPoint = 0;
    SearchFrom = 1;
    SelectedPoints.clear();
    // Level 0 removes the points but leaves the markers and cross marks standing.
    if (level >= 1) {
        CrossMarkCount = 0;
        for (MarkerType &m : Markers) m = MarkerType();
        MarkerArrowShown = false;
    }
}

// Can only turn the answer to false, so what the layer below found is never overwritten.
void DwgPoints::IsEmpty(bool &empty) const {
    DwgMaterials::IsEmpty(empty);
    if (PointCount > 0) empty = false;
}

// Records which ids from low up to but not including high are taken. With low = 100, id 102 sets
// BitMask(3). Bits are only added, so several layers can fill one mask, and the loop ends once all
// 31 bits are set.
void DwgPoints::CollectUsedIds(std::int32_t low, std::int32_t high, std::uint32_t &mask) const {
    for (int i = 1; i <= PointCount && mask != 0x7FFFFFFFu; ++i) {
        const std::int32_t id = Points[i].Id;
        if (id >= low && id < high) mask |= BitMask(std::uint16_t(id - low + 1));
    }
}

// Result 0 means no such id, 1 found and marked, 2 found in another frame and 3 found while the
// view mode is not 0. Only result 1 sets a mark.
void DwgPoints::MarkById(std::int32_t id, int &result) {
    result = 0;
    for (int i = 1; i <= PointCount; ++i) {
        if (Points[i].Id != id) continue;
        if (ViewMode != 0) {
            result = 3;
        } else if (Points[i].Frame == CurrentFrame) {
            IncludeMark(Points[i].Flags, Of::FoundById);
            PointsFoundById = true;
            result = 1;
        } else {
            result = 2;
        }
        return;
    }
}

// One routine serves reading and writing, in text and in stream form, so the order of the Ser
// calls is the layout itself: a field moved or added here changes both directions. The display
// settings travel only in the text form.
void DwgPoints::Exchange() {
    DwgMaterials::Exchange();
    const int mode = SerMode();
    const bool textMode = mode == SerTextRead || mode == SerTextWrite;
    const bool streamMode = !textMode;
    if (textMode) {
        SerKey("Points Param");
        std::int32_t v[4] = {PointShape, PointSize, PointWidth, LineMark};
        for (std::int32_t &x : v) SerInteger(x);
        // The settings are taken over only when all four were read, so a failed read leaves the
        // present ones in force.
        if (mode == SerTextRead && SerOk()) {
            PointShape = v[0];
            PointSize = std::clamp(v[1], 0, 100);
            PointWidth = std::clamp(v[2], 0, 100);
            LineMark = std::clamp(v[3], 0, 1000);
        }
    }
    const bool reading = mode == SerTextRead || mode == SerStreamRead;
    SerKey("Number of points");
    std::uint16_t count = PointCount;
    SerWord(count);
    if (reading) {
        // A count beyond the table would run the loop below past its end; the read is marked as
        // failed and goes on with no points.
        if (count > MaxPoints) {
            SerSetError(SerInvalidFormat);
            count = 0;
        }
        // Slots above the new count are reset, so no old point is left behind the end. Reading 5
        // points over 8 clears slots 6 to 8.
        for (int i = count + 1; i <= PointCount; ++i) Points[i] = PointRecType();
        PointCount = count;
    }
    for (int i = 1; i <= PointCount && SerOk(); ++i) {
        PointRecType &p = Points[i];
        SerKey(QStringLiteral("Point#") + QString::number(i));
        SerInteger(p.Id);
        SerPoint(p.X, p.Y);
        SerBoolean(p.StandAlone);
        SerByte(p.Frame);
        // The stream form also carries the selection state. The text form leaves it out, and
        // reading text therefore resets it.
        if (streamMode) {
            SerWord(p.UseCount);
            SerRuntimeInt(p.Flags);
            // SelOrder is present only for selected points. The flags must come first, since on
            // reading they decide whether this word follows.
            if (HasMark(p.Flags, Of::Selected)) SerWord(p.SelOrder);
        } else if (reading) {
            p.UseCount = 0;
            p.SelOrder = 0;
            p.Flags = 0;
        }
    }
    if (reading) {
        // The selection list follows the flags read.
        SelectedPoints.clear();
        if (streamMode) {
            // Sorting by selection order, with the index as second key, restores the list in the
            // order of selection: orders 9 for point 2 and 4 for point 6 give "6,2".
            std::vector<std::pair<int, int>> order;
            for (int i = 1; i <= PointCount; ++i)
                if (HasMark(Points[i].Flags, Of::Selected)) order.emplace_back(Points[i].SelOrder, i);
            std::stable_sort(order.begin(), order.end());
            for (const auto &o : order) AddListItem(SelectedPoints, QString::number(o.second));
        }
        SearchFrom = 1;
        // After a read with fewer points these indices may lie past the end.
        if (!ValidPoint(HoveredPoint)) HoveredPoint = 0;
        if (!ValidPoint(HighlightPoint)) HighlightPoint = 0;
    }
}

void DwgPoints::WriteFragment(float x1, float y1, float x2, float y2) {
    float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
    SerKey("Sizes");
    SerSingle(w);
    SerSingle(h);
    // The count is written ahead of the points, so a first pass numbers them. With 2 and 5 marked,
    // the entries for 1 to 5 are 0, 1, 1, 1, 2: an unmarked point repeats the number before it, so
    // only the entries of marked points are meaningful.
    fragmentIndex.assign(PointCount + 1, 0);
    std::uint16_t n = 0;
    for (int i = 1; i <= PointCount; ++i) {
        if (HasMark(Points[i].Flags, Of::Selected) || Points[i].UseCount != 0) ++n;
        fragmentIndex[i] = n;
    }
    SerKey("Number of points");
    SerWord(n);
    int k = 0;
    for (int i = 1; i <= PointCount && SerOk(); ++i) {
        PointRecType &p = Points[i];
        if (!HasMark(p.Flags, Of::Selected) && p.UseCount == 0) continue;
        SerKey(QStringLiteral("Point#") + QString::number(++k));
        // Copies are handed over because the Ser calls take variables they can also write to.
        float x = p.X, y = p.Y;
        bool standAlone = p.StandAlone;
        SerPoint(x, y);
        SerBoolean(standAlone);
    }
}

// Appends the fragment's points, shifted by dx, dy. After BeginFragmentRead, point i of the
// fragment stands at FragmentBase + i: with 40 points before, the first becomes 41.
void DwgPoints::ReadFragment(QString &error, float dx, float dy) {
    float w = 0, h = 0;
    SerKey("Sizes");
    SerSingle(w);
    SerSingle(h);
    std::uint16_t n = 0;
    SerKey("Number of points");
    SerWord(n);
    if (!SerOk()) return;
    // Checked for the whole fragment before the first point is added, so a fragment that does not
    // fit leaves the table untouched.
    if (int(PointCount) + n > MaxPoints) {
        error = QStringLiteral("Too many points.");
        return;
    }
    for (int i = 1; i <= n && SerOk() && error.isEmpty(); ++i) {
        float x = 0, y = 0;
        bool standAlone = false;
        SerKey(QStringLiteral("Point#") + QString::number(i));
        SerPoint(x, y);
        SerBoolean(standAlone);
        // Points read before a failure stay in the table; EndFragmentRead with keep false takes
        // them out.
        if (!SerOk()) break;
        AppendPoint(float(double(x) + dx), float(double(y) + dy));
        Points[PointCount].StandAlone = standAlone;
    }
}

// Remembers where the old points end, for a possible withdrawal, and confines FindNearestPoint to
// the points that follow.
void DwgPoints::BeginFragmentRead() {
    FragmentBase = PointCount;
    SearchFrom = std::uint16_t(PointCount + 1);
}

// Must follow each BeginFragmentRead, on failure too: until SearchFrom is back at 1, the
// nearest-point search does not see the older points.
void DwgPoints::EndFragmentRead(bool keep) {
    if (!keep) DropPointsAbove(FragmentBase);
    SearchFrom = 1;
}

void DwgPoints::ExportText(int frame) {
    int n = 0;
    for (int i = 1; i <= PointCount; ++i)
        if (Points[i].Frame == frame) ++n;
    OutputTextFile.WriteLine(QStringLiteral("* Number of points"));
    OutputTextFile.WriteLine(QString::number(n));
    OutputTextFile.WriteLine(QStringLiteral("* Points (ID,X,Y)"));
    for (int i = 1; i <= PointCount; ++i) {
        const PointRecType &p = Points[i];
        if (p.Frame != frame) continue;
        // The sign of y is turned because model y runs downwards and the exported y upwards; a
        // model y of -12 is written as 12.
        OutputTextFile.WriteLine(QString::number(p.Id) + QLatin1Char(' ') + FormatCoord(p.X) +
                                 QLatin1Char(' ') + FormatCoord(-double(p.Y)));
    }
}

void DwgPoints::CountSelected(const QString &kinds, int &count) const {
    count = 0;
    if (!KindIn(kinds, 'P')) return;
    for (int i = 1; i <= PointCount; ++i)
        if (HasMark(Points[i].Flags, Of::Selected)) ++count;
}

// Picks only points placed on their own, and only while points are shown. The mode goes on to
// SelectPoint, so a letter other than 'Y' or 'N' toggles.
void DwgPoints::SelectInRect(const QString &kinds, char mode, const BoundsType &box) {
    if (!KindIn(kinds, 'P') || !ShowPoints) return;
    for (int i = 1; i <= PointCount; ++i) {
        const PointRecType &p = Points[i];
        if (p.StandAlone && p.Frame == CurrentFrame && PointInRect(p.X, p.Y, box))
            SelectPoint(mode, i);
    }
}

// Looks for points within 8 pixels in mode 0 and 12 pixels otherwise. found is only ever set to
// true, so a hit by another layer survives. Modes 0 and 1 also toggle the nearest point; other
// modes just report.
void DwgPoints::SelectNear(const QString &kinds, int mode, bool &found, float x, float y) {
    if (!KindIn(kinds, 'P') || !ShowPoints) return;
    const double tol = (mode == 0 ? 8.0 : 12.0) / Scale;
    int best = 0;
    double bestD = -1;
    for (int i = 1; i <= PointCount; ++i) {
        PointRecType &p = Points[i];
        // Done before the tests below so that the work mark is removed from points that are then
        // skipped as well.
        ExcludeMark(p.Flags, Of::WorkMark);
        if (HasMark(p.Flags, Of::InnerPoint) && !ShowAuxiliary) continue;
        // A point of a selected object is picked too: it is the point the hover lights up.
        if (HasMark(p.Flags, Of::HiddenPoint) || p.Frame != CurrentFrame) continue;
        if (std::fabs(double(p.X) - x) >= tol || std::fabs(double(p.Y) - y) >= tol) continue;
        found = true;
        const double dx = double(p.X) - x, dy = double(p.Y) - y;
        const double d = dx * dx + dy * dy;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    if (best != 0 && (mode == 0 || mode == 1)) {
        SelectPoint('*', best);
        RememberPick('P', best);
    }
}

void DwgPoints::GetFlaggedBounds(int element, ModelBox &box) const {
    for (int i = 1; i <= PointCount; ++i)
        if (HasMark(Points[i].Flags, element)) box.Extend(Points[i].X, Points[i].Y);
}

// changed is set when something really was cleared and never reset, so the caller can gather it
// over several layers. Comparing the flags before and after makes a removed FoundById mark count
// too.
void DwgPoints::ClearSelection(bool &changed) {
    if (!SelectedPoints.isEmpty()) changed = true;
    SelectedPoints.clear();
    for (int i = 1; i <= PointCount; ++i) {
        PointRecType &p = Points[i];
        const ObjectFlags before = p.Flags;
        if (HasMark(p.Flags, Of::Selected) && !HasMark(p.Flags, Of::Highlighted)) {
            ExcludeMark(p.Flags, Of::Selected);
            ExcludeMark(p.Flags, Of::BaseEdge);
            p.SelOrder = 0;
        }
        ExcludeMark(p.Flags, Of::FoundById);
        if (p.Flags != before) changed = true;
        if (p.UseCount != 0) {
            p.UseCount = 0;
            changed = true;
        }
    }
    PointsFoundById = false;
}

// Finds the earliest or the latest selected point by its order: of 4, 2 and 9, first gives 2 and
// otherwise 9. BestSelOrder outlives the call, so a search can go on over other objects from the
// best so far; it has to be negative at the start, and id changes only for a better candidate.
void DwgPoints::FindSelectedByOrder(bool first, std::int32_t &id) {
    for (int i = 1; i <= PointCount; ++i) {
        const PointRecType &p = Points[i];
        if (!HasMark(p.Flags, Of::Selected)) continue;
        if (BestSelOrder < 0 || (first ? p.SelOrder < BestSelOrder : p.SelOrder > BestSelOrder)) {
            BestSelOrder = p.SelOrder;
            id = p.Id;
        }
    }
}

// Only sets the counts to zero; nothing is counted at this level.
void DwgPoints::CountPointUse() {
    for (int i = 1; i <= PointCount; ++i) Points[i].UseCount = 0;
}

void DwgPoints::DrawSelected() {
    for (int i = 1; i <= PointCount; ++i)
        if (HasMark(Points[i].Flags, Of::Selected) || Points[i].UseCount != 0) DrawPoint(0, i);
}

// Puts the work mark on every point; no search for a shared one takes place at this level.
void DwgPoints::MarkCommonPoint() {
    for (int i = 1; i <= PointCount; ++i) IncludeMark(Points[i].Flags, Of::WorkMark);
}

// Without a selected point the text is empty and kind keeps the caller's value.
void DwgPoints::GetSelectedCoordsText(char &kind, QString &text) const {
    text.clear();
    int n = 0;
    FindFirstSelectedPoint(n);
    if (n == 0) return;
    double ux, uy;
    ModelToUser(Points[n].X, Points[n].Y, ux, uy);
    kind = 'P';
    text = QStringLiteral("X=") + FormatCoord(ux) + QStringLiteral(" Y=") + FormatCoord(uy);
}

void DwgPoints::EditSelectedByText(const QString &command, QString &error) {
    int n = 0;
    FindFirstSelectedPoint(n);
    if (n == 0) return;
    error.clear();
    float x = 0, y = 0;
    ReadCommandParam(command, 1, false, error, x, QStringLiteral("X"));
    if (error.isEmpty()) ReadCommandParam(command, 2, true, error, y, QStringLiteral("Y"));
    // Both numbers are read before the point is touched, so a bad Y does not leave it with only
    // its X changed.
    if (!error.isEmpty()) return;
    SetPointFromUser(n, x, y);
    ExtendNewObjectsBox(Points[n].X, Points[n].Y);
    ChangedGeometry();
}

void DwgPoints::AddObjectByText(char kind, const QString &command, QString &error) {
    if (kind != 'P') return;
    float ux = 0, uy = 0;
    ReadCommandParam(command, 1, false, error, ux, QStringLiteral("X"));
    if (error.isEmpty()) ReadCommandParam(command, 2, true, error, uy, QStringLiteral("Y"));
    if (error.isEmpty()) {
        float x, y;
        UserToModel(ux, uy, x, y);
        AddPoint(error, x, y);
        if (error.isEmpty()) {
            Points[PointCount].StandAlone = true;
            DrawPoint(0, PointCount);
        }
    }
    ChangedGeometry();
}

// ---------------------------------------------------------------------------
// Display

void DwgPoints::DrawPoint(int drawType, int n) {
    // drawType 0 draws the point as its state demands, 1 paints outline and fill in scheme colour
    // 1, and 2 forces the outline of a point in use.
    if (DrawingSuspended() || !ValidPoint(n)) return;
    const PointRecType &p = Points[n];
    if (HasMark(p.Flags, Of::HiddenPoint)) return;
    const bool selected = HasMark(p.Flags, Of::Selected);
    const bool selectedOrUsed = selected || p.UseCount != 0;
    int sx, sy;
    ModelToScreen(p.X, p.Y, sx, sy);
    // Shared by the two drawing blocks below: whichever draws first begins the update, and the
    // call at the end closes it. A point with nothing to show starts none.
    bool started = false;
    if (ShowPoints && !(HasMark(p.Flags, Of::InnerPoint) && !ShowAuxiliary)) {
        bool nearMarker = false;
        // Within 3 pixels of a marker in both directions the point takes the marker's fill, so
        // that the two read as one spot.
        for (int m = 1; m <= 3; ++m)
            if (Markers[m].Set && std::fabs(double(Markers[m].X) - p.X) * Scale < 3 &&
                std::fabs(double(Markers[m].Y) - p.Y) * Scale < 3)
                nearMarker = true;
        int type = drawType;
        if (type == 0 && p.UseCount != 0) type = 2;
        const bool current = p.Frame == CurrentFrame;
        // Points of other frames get a thin outline and at least a half size of 1, so they remain
        // visible when PointSize is 0.
        const int half = current ? PointSize : std::max(PointSize, 1);
        const int width = current ? PointWidth : 0;
        const TColor pen = type == 1   ? SchemeColor(1)
                           : type == 2 ? SchemeColor(5)
                           : selected  ? SchemeColor(6)
                                       : SchemeColor(4);
        const bool dragged = DragMode && selectedOrUsed;
        if (dragged)
            SetPen(PmNot, PsDot, pen, 1);
        else
            SetPen(PmCopy, PsSolid, pen, width);
        // Later tests override earlier ones, so their order is the priority. A free end near a
        // marker ends up with 0xFF0000 and not 0x0000FF, and dragging or drawType 1 overrides
        // everything else.
        TColor fill = 0x00FF00;
        if (HasMark(p.Flags, Of::FreeEnd)) fill = 0x0000FF;
        if (HasMark(p.Flags, Of::InnerPoint)) fill = 0xC0C0C0;
        if (HasMark(p.Flags, Of::CentrePoint)) fill = 0x808080;
        if (nearMarker) fill = 0xFF0000;
        if (n == HighlightPoint) fill = 0xFF0000;
        if (!current) fill = SchemeColor(11);
        if (dragged || drawType == 1) fill = SchemeColor(1);
        SetBrush(fill);
        BeginUpdateOnce(started);
        if (PointShape == 1)
            DrawEllipseRect(sx - half, sy - half, sx + half + 1, sy + half + 1);
        else
            DrawRect(sx - half, sy - half, sx + half + 1, sy + half + 1);
    }
    if (HasMark(p.Flags, Of::NearPoint) && ViewMode == 0 && ShowPoints && !DragMode &&
        !MouseViewChange) {
        const int half = PointSize + 3;
        SetPen(PmCopy, PsSolid, drawType == 1 ? SchemeColor(1) : 0x000000, 1);
        BeginUpdateOnce(started);
        DrawSquareFrame(sx, sy, half);
    }
    EndUpdateOnce(started);
}

void DwgPoints::DrawAllPoints() {
    if (ViewMode != 0) return;
    bool started = false;
    BeginUpdateOnce(started);
    for (int i = 1; i <= PointCount; ++i)
        if (Points[i].Frame == CurrentFrame) DrawPoint(0, i);
    EndUpdateOnce(started);
}

// Unlike DrawAllPoints this can stop early when an abort is pending. The cross marks are drawn in
// either case.
void DwgPoints::Redraw() {
    if (ViewMode != 0) return;
    for (int i = 1; i <= PointCount && !AbortPending(); ++i)
        if (Points[i].Frame == CurrentFrame) DrawPoint(0, i);
    DrawCrossMarks();
}

void DwgPoints::DrawPointId(int n) {
    if (!ValidPoint(n)) return;
    const PointRecType &p = Points[n];
    DrawPointIdLabel(HasMark(p.Flags, Of::FoundById), QString::number(p.Id), p.X, p.Y);
}

void DwgPoints::DrawIds() {
    if (ViewMode != 0) return;
    for (int i = 1; i <= PointCount && !AbortPending(); ++i)
        if (Points[i].Frame == CurrentFrame && !HasMark(Points[i].Flags, Of::HiddenPoint))
            DrawPointId(i);
}

// A point within 8 pixels decides the position, and only without one is the grid used, so
// measuring from a point off the grid gives its true coordinates.
void DwgPoints::SetMarker(int n, float x, float y) {
    LUCIDRA_CHECK(n >= 1 && n <= 3);
    if (n < 1 || n > 3) return;
    SnapToAxis(x);
    int k = 0;
    FindNearestPoint(k, 8.0f / Scale, x, y);
    if (k != 0) {
        x = Points[k].X;
        y = Points[k].Y;
    } else {
        SnapIfActive(x, y);
    }
    Markers[n] = {true, x, y};
    DrawMarkers();
}

// Only the Set flag is cleared; the coordinates remain. Clearing a marker that is not set causes
// no redraw.
void DwgPoints::ClearMarker(int n) {
    if (n < 1 || n > 3 || !Markers[n].Set) return;
    Markers[n].Set = false;
    FullRedraw();
}

void DwgPoints::ClearMarkers() {
    const bool shown = AnyMarkerSet() || MarkerArrowShown;
    for (MarkerType &m : Markers) m.Set = false;
    MarkerArrowShown = false;
    if (shown) FullRedraw();
}

bool DwgPoints::AnyMarkerSet() const { return Markers[1].Set || Markers[2].Set || Markers[3].Set; }

bool DwgPoints::IsMarkerSet(int n) const { return n >= 1 && n <= 3 && Markers[n].Set; }

// Gives the stored coordinates without asking whether the marker is set; IsMarkerSet answers that.
// For a number outside 1 to 3, x and y stay unchanged.
void DwgPoints::GetMarker(int n, float &x, float &y) const {
    if (n < 1 || n > 3) return;
    x = Markers[n].X;
    y = Markers[n].Y;
}

void DwgPoints::DrawMarkers() {
    if (DrawingSuspended()) return;
    BeginUpdate();
    for (int m = 1; m <= 3; ++m) {
        if (!Markers[m].Set) continue;
        int sx, sy;
        ModelToScreen(Markers[m].X, Markers[m].Y, sx, sy);
        const int h = PointSize;
        SetPen(PmCopy, PsSolid, SchemeColor(4), 0);
        SetBrush(0xFF0000);
        if (PointShape == 1)
            DrawEllipseRect(sx - h, sy - h, sx + h + 1, sy + h + 1);
        else
            DrawRect(sx - h, sy - h, sx + h + 1, sy + h + 1);
        SetPen(PmCopy, PsSolid, SchemeColor(14), 0);
        // The four arms start just outside the symbol and are LineMark pixels long: with PointSize
        // 3 and LineMark 8 they run from 4 to 12 pixels from the centre.
        const int a = PointSize + 1, b = PointSize + 1 + LineMark;
        DrawLine(sx - a, sy, sx - b, sy);
        DrawLine(sx + a, sy, sx + b, sy);
        DrawLine(sx, sy - a, sx, sy - b);
        DrawLine(sx, sy + a, sx, sy + b);
    }
    EndUpdate();
}

// Draws with an inverting pen, so a second call at the same position takes the arrow off again.
// MarkerArrowShown flips with each drawing and tells which state the screen is in; moving a marker
// while the arrow is shown would leave the old one behind.
void DwgPoints::DrawMarkerArrow() {
    if (DrawingSuspended() || !Markers[1].Set || !Markers[2].Set) return;
    int x1, y1, x2, y2;
    ModelToScreen(Markers[1].X, Markers[1].Y, x1, y1);
    ModelToScreen(Markers[2].X, Markers[2].Y, x2, y2);
    BeginUpdate();
    SetPen(PmNot, PsSolid, 0, 0);
    DrawLine(x1, y1, x2, y2);
    // Direction from marker 2 back to marker 1, in user orientation (y up).
    const double a = double(DirectionAngle(Markers[2].X - Markers[1].X,
                                           -(Markers[2].Y - Markers[1].Y))) + Pi;
    // 10 degrees in radians: the two strokes of the head lie that far to either side of the shaft,
    // each 15 pixels long.
    const double spread = 0.17453292;
    for (double s : {a - spread, a + spread}) {
        const int ex = int(std::nearbyint(x2 + 15 * std::cos(s)));
        // Subtracted because screen y grows downwards while the angle is measured with y upwards.
        const int ey = int(std::nearbyint(y2 - 15 * std::sin(s)));
        DrawLine(x2, y2, ex, ey);
    }
    EndUpdate();
    MarkerArrowShown = !MarkerArrowShown;
}

void DwgPoints::AddCrossMark(int mouseX, int mouseY) { AddCrossMarkSided(0, mouseX, mouseY); }

void DwgPoints::AddCrossMarkSided(int side, int mouseX, int mouseY) {
    LUCIDRA_CHECK(CrossMarkCount < 3);
    if (CrossMarkCount >= 3) return;
    CrossMarkType &c = CrossMarks[++CrossMarkCount];
    ScreenToModel(mouseX, mouseY, c.X, c.Y);
    // Bit 1 stands for side 1 and bit 2 for side 2, as DrawCrossMarks tests them: side 1 gives
    // 0x2, side 2 gives 0x4, and 0 gives 0x6 for both.
    c.Sides = side == 0 ? 0x6 : std::uint8_t(1u << side);
    DrawCrossMarks();
}

void DwgPoints::DrawCrossMarks() {
    if (DrawingSuspended() || CrossMarkCount == 0) return;
    BeginUpdate();
    SetPen(PmCopy, PsSolid, SchemeColor(14), 0);
    for (int i = 1; i <= CrossMarkCount; ++i) {
        int sx, sy;
        ModelToScreen(CrossMarks[i].X, CrossMarks[i].Y, sx, sy);
        for (int side = 1; side <= 2; ++side) {
            if (!(CrossMarks[i].Sides & (1u << side))) continue;
            DrawLineOnSide(side, sx - 8, sy, sx + 8, sy);
            DrawLineOnSide(side, sx, sy + 8, sx, sy - 8);
        }
    }
    EndUpdate();
}

// Describes the way from marker 1 to marker 2 in user coordinates. It does not test whether the
// markers are set, so that is up to the caller. Carriage returns part the lines, but a line feed
// stands before the angle.
QString DwgPoints::GetMeasureText() const {
    double x1, y1, x2, y2;
    ModelToUser(Markers[1].X, Markers[1].Y, x1, y1);
    ModelToUser(Markers[2].X, Markers[2].Y, x2, y2);
    const double dx = x2 - x1, dy = y2 - y1, d = std::sqrt(dx * dx + dy * dy);
    const QString u = HostLengthUnit;
    const QChar cr(13), lf(10);
    int a = 0;
    // Markers that coincide have no direction, so the angle stays 0. Otherwise it is rounded to
    // whole degrees: Dx = 3 and Dy = 4 give a distance of 5 and an angle of 53.
    if (d > 1e-5) a = int(std::nearbyint(double(VectorAngle(float(dx), float(dy))) * 180.0 / Pi));
    return QStringLiteral("X1=") + FormatCoord(x1) + QLatin1Char(' ') + u + QStringLiteral(" Y1=") +
           FormatCoord(y1) + QLatin1Char(' ') + u + cr + QStringLiteral("X2=") + FormatCoord(x2) +
           QLatin1Char(' ') + u + QStringLiteral(" Y2=") + FormatCoord(y2) + QLatin1Char(' ') + u +
           cr + QStringLiteral("Dx=") + FormatCoord(dx) + QLatin1Char(' ') + u + cr +
           QStringLiteral("Dy=") + FormatCoord(dy) + QLatin1Char(' ') + u + cr +
           QStringLiteral("Distance=") + FormatCoord(d) + QLatin1Char(' ') + u + lf +
           QStringLiteral("Angle=") + QString::number(a) + QStringLiteral(" deg.");
}

// Counts points inside a square of the given pixel radius around the mouse and stops at the
// second, since only the difference between one and several matters.
bool DwgPoints::SeveralPointsNear(int radius, int mouseX, int mouseY) const {
    float x, y;
    ScreenToModel(mouseX, mouseY, x, y);
    const double r = double(radius) / Scale;
    int count = 0;
    for (int i = 1; i <= PointCount; ++i) {
        if (std::fabs(double(Points[i].X) - x) < r && std::fabs(double(Points[i].Y) - y) < r &&
            ++count >= 2)
            return true;
    }
    return false;
}

void DwgPoints::SelectPointsNear(int radius, int mouseX, int mouseY) {
    if (PointCount == 0) return;
    float x, y;
    ScreenToModel(mouseX, mouseY, x, y);
    const double r = double(radius) / Scale;
    int best = 0;
    double bestD = -1;
    for (int i = 1; i <= PointCount; ++i) {
        PointRecType &p = Points[i];
        if (p.Frame != CurrentFrame) continue;
        if (std::fabs(double(p.X) - x) >= r || std::fabs(double(p.Y) - y) >= r) continue;
        IncludeMark(p.Flags, Of::Selected);
        const double dx = double(p.X) - x, dy = double(p.Y) - y;
        const double d = dx * dx + dy * dy;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    SelectedPoints = best ? QString::number(best) : QString();
}

// Colour -1 asks for a flickering mark, larger than the plain one, whose shade is drawn anew on
// each call.
void DwgPoints::DrawProgressMark(TColor colour, float x, float y) {
    if (!DrawingSuspended()) {
        int sx, sy;
        ModelToScreen(x, y, sx, sy);
        BeginUpdate();
        if (colour == -1) {
            // Static, so the sequence goes on from call to call; a generator made anew each time
            // would give the same shade every time and no flicker.
            static std::minstd_rand random(12345);
            const bool dark = int(random() % 100) <= 50;
            SetPen(PmCopy, PsSolid, dark ? 0x000080 : 0x0000FF, 0);
            DrawSquareFrame(sx, sy, 8);
        } else {
            SetPen(PmCopy, PsSolid, colour, 2);
            DrawSquareFrame(sx, sy, 5);
        }
        EndUpdate();
    }
    // Runs even while drawing is suspended, so a long calculation that reports its progress here
    // still lets messages through.
    Editor().CmProcessMessages();
}
