/*
 * Keeps the straight lines of a drawing in a 1-based table whose records name their two ends by
 * point number, so moving a point moves the lines that meet there. The class sits on top of
 * DwgPoints: many methods run the point version first and then walk the lines. New lines go
 * through AddLine, which appends at the end, and DeleteLine closes the gap, so line numbers shift
 * while ids stay. Callers outside the table use ids, where a negative id means the line walked
 * from P2 to P1. Selection passes through SelectLine, which keeps flags, point use counts and the
 * screen in step.
 */
#include "geometry/model/DwLines.h"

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

QString SegmentNumberText(double v) {
    return QString::fromStdString(platform::FormatFixed(v, 6)).trimmed();
}

}  // namespace

// The table gets its full size here and slot 0 stays unused, so line number 0 can mean "no line".
// Nothing below resizes it, which is why references into Lines stay valid while AddLine appends.
DwgLines::DwgLines(GeomEditorServices *editor, ProjectHubServices *hub,
                   const platform::IniFile *settings)
    : DwgPoints(editor, hub, settings), Lines(MaxLines + 1) {}

// ---------------------------------------------------------------------------
// Adding

void DwgLines::AddLine(int a, int b, QString &error) {
    error.clear();
    if (a == b) return;
    LUCIDRA_CHECK(ValidPoint(a) && ValidPoint(b));
    if (!ValidPoint(a) || !ValidPoint(b)) return;
    if (LineCount >= MaxLines) {
        error = QStringLiteral("Too many lines.");
        return;
    }
    // A line with the same two points in either direction counts as the same line, but only within
    // the current frame. AddRectangle switches this test off and removes duplicates afterwards.
    if (DuplicateCheck) {
        for (int i = 1; i <= LineCount; ++i) {
            const LineRecType &l = Lines[i];
            if (l.Frame == CurrentFrame &&
                ((l.P1 == a && l.P2 == b) || (l.P1 == b && l.P2 == a))) {
                error = QStringLiteral("This line already exists.");
                return;
            }
        }
    }
    // Without the hook the id is simply the next line number, for example 8 when 7 lines exist.
    const std::int32_t id = HookNewId ? HookNewId() : LineCount + 1;
    LineRecType &l = Lines[++LineCount];
    l = LineRecType();
    l.Id = id;
    l.Frame = CurrentFrame;
    l.Colour = CurrentColour;
    l.Width = CurrentWidth;
    l.P1 = std::uint16_t(a);
    l.P2 = std::uint16_t(b);
    // The serial tells this line apart from a later one that receives the same id; PasteFromBuffer
    // compares both.
    l.Serial = NewSerial();
    ChangedGeometry();
}

// Expects exactly two point numbers in SelectedPoints: "3,7" gives a line from point 3 to point 7.
// Any other count is reported as an error.
void DwgLines::AddLineBySelectedPoints(QString &error) {
    error.clear();
    const QStringList items = SelectedPoints.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (items.size() != 2) {
        error = QStringLiteral("Two points required.");
        return;
    }
    // Both numbers are taken out of the list before the points are unselected, so a change to the
    // selection cannot affect which line is built.
    const int a = items[0].toInt(), b = items[1].toInt();
    SelectPoint('N', a);
    SelectPoint('N', b);
    AddLine(a, b, error);
}

// Finds or creates the two end points and joins them. An error from the first point skips the
// second, and an error from either skips the line.
void DwgLines::AddLineByCoords(QString &error, float x1, float y1, float x2, float y2) {
    error.clear();
    // Tested before the points are looked up, so a full line table does not leave new points
    // without a line.
    if (LineCount >= MaxLines) {
        error = QStringLiteral("Too many lines.");
        return;
    }
    BeginUpdate();
    int a = 0, b = 0;
    FindOrAddPoint(a, error, x1, y1);
    if (error.isEmpty()) FindOrAddPoint(b, error, x2, y2);
    if (error.isEmpty()) {
        const int before = LineCount;
        AddLine(a, b, error);
        // Both conditions are needed: AddLine returns without an error when the two coordinates
        // resolved to the same point.
        if (error.isEmpty() && LineCount > before) {
            ExtendNewObjectsBox(Points[a].X, Points[a].Y);
            ExtendNewObjectsBox(Points[b].X, Points[b].Y);
            DrawLine(0, LineCount);
            ChangedGeometry();
        }
    }
    EndUpdate();
}

// Builds four sides from two opposite corners, or a single line when the box is too thin in one
// direction. The corners run (x1,y1), (x2,y1), (x2,y2), (x1,y2), so consecutive corners share a
// side.
void DwgLines::AddRectangle(QString &error, float x1, float y1, float x2, float y2) {
    error.clear();
    const std::uint16_t keptPoints = PointCount;
    const int keptLines = LineCount;
    // Takes back the points added since entry by cutting the table at its old count. This works
    // because new points are appended and no line refers to them yet at the places where it is
    // called.
    auto dropNewPoints = [&]() {
        for (int i = keptPoints + 1; i <= PointCount; ++i) Points[i] = PointRecType();
        if (PointCount > keptPoints) IdsReleased = true;
        PointCount = keptPoints;
    };
    // With the check on, a side that already exists would raise an error and leave the rectangle
    // open. Off, the side is added twice and RemoveBadObjects below drops the later copy.
    DuplicateCheck = false;
    const float cx[4] = {x1, x2, x2, x1}, cy[4] = {y1, y1, y2, y2};
    int c[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && error.isEmpty(); ++i) FindOrAddPoint(c[i], error, cx[i], cy[i]);
    if (error.isEmpty()) {
        if (c[0] == c[1] && c[1] == c[2] && c[2] == c[3]) {
            dropNewPoints();
        } else {
            // A direction counts when both of its sides measure at least 5 after scaling. With
            // Scale 2, corners at X 10 and 13 give 3 * 2 = 6 and pass, while 10 and 12 give 4 and
            // fail. The point coordinates are measured, not the arguments, since the point lookup
            // may have returned an existing point nearby.
            const bool horizontal = std::fabs(double(Points[c[0]].X) - Points[c[1]].X) * Scale >= 5 &&
                                    std::fabs(double(Points[c[2]].X) - Points[c[3]].X) * Scale >= 5;
            const bool vertical = std::fabs(double(Points[c[0]].Y) - Points[c[2]].Y) * Scale >= 5 &&
                                  std::fabs(double(Points[c[1]].Y) - Points[c[3]].Y) * Scale >= 5;
            if (horizontal && vertical) {
                for (int i = 0; i < 4 && error.isEmpty(); ++i) AddLine(c[i], c[(i + 1) % 4], error);
            } else if (horizontal || vertical) {
                // The four corner points are dropped first and only the two that are needed are
                // looked up again; otherwise the unused corners would stay behind as loose points.
                dropNewPoints();
                // Corner 1 differs from corner 0 in X alone and corner 3 in Y alone, so the line
                // follows the direction that is long enough.
                const int other = horizontal ? 1 : 3;
                int a = 0, b = 0;
                FindOrAddPoint(a, error, cx[0], cy[0]);
                if (error.isEmpty()) FindOrAddPoint(b, error, cx[other], cy[other]);
                if (error.isEmpty()) AddLine(a, b, error);
            } else {
                dropNewPoints();
            }
        }
    }
    DuplicateCheck = true;
    bool removed = false;
    RemoveBadObjects(removed);
    if (error.isEmpty()) {
        BeginUpdate();
        for (int i = keptLines + 1; i <= LineCount; ++i) DrawLine(0, i);
        EndUpdate();
    }
    // Drawing the new lines is enough only when four were added and none removed. In the other
    // cases something already on the screen may be gone, so everything is redrawn, unless a redraw
    // is already in progress.
    if ((LineCount - keptLines < 4 || removed) && RedrawState == RsIdle) FullRedraw();
}

// Draws the band with the pen the caller has set. Under the inverting pen a second call with
// unchanged coordinates erases the first, so RubberX1 to RubberY2 must not change between drawing
// and erasing.
void DwgLines::DrawRubber() {
    int sx1, sy1, sx2, sy2;
    ModelToScreen(RubberX1, RubberY1, sx1, sy1);
    ModelToScreen(RubberX2, RubberY2, sx2, sy2);
    if (RubberKind == 2) {
        DrawLine(sx1, sy1, sx2, sy1);
        DrawLine(sx2, sy1, sx2, sy2);
        DrawLine(sx2, sy2, sx1, sy2);
        DrawLine(sx1, sy2, sx1, sy1);
    } else {
        DrawLine(sx1, sy1, sx2, sy2);
    }
}

// Follows the mouse: the first call fixes the start and later calls move the other end.
// RubberShown tells the two cases apart and also records that a band is on the screen.
void DwgLines::TrackRubberBand(int mouseX, int mouseY) {
    BeginUpdate();
    SetPen(PmNot, PsSolid, SchemeColor(6), 0);
    float x, y;
    ScreenToModel(mouseX, mouseY, x, y);
    if (!RubberShown) {
        RubberShown = true;
        // A hovered point gives its exact position, so no snapping is applied; only a free start
        // is snapped.
        if (ValidPoint(HoveredPoint)) {
            x = Points[HoveredPoint].X;
            y = Points[HoveredPoint].Y;
        } else {
            SnapIfActive(x, y);
            SnapToAxis(x);
        }
        RubberX1 = RubberX2 = x;
        RubberY1 = RubberY2 = y;
        DrawRubber();
    } else {
        // Kind 1 holds the band horizontal or vertical, whichever the mouse has moved further
        // along. From (0,0) to (3,7) the X distance is smaller, so x goes back to 0 and the band
        // ends at (0,7). Equal distances give a horizontal band.
        if (RubberKind == 1) {
            if (std::fabs(x - RubberX1) < std::fabs(y - RubberY1))
                x = RubberX1;
            else
                y = RubberY1;
        }
        // Erases the band at its old end before the new end is stored, then draws it again.
        // Storing first would leave the old band on the screen.
        DrawRubber();
        RubberX2 = x;
        RubberY2 = y;
        DrawRubber();
    }
    EndUpdate();
}

// Draws one line from the stored start to the mouse without erasing an earlier band, so it suits
// the moment when none is on the screen. It sets RubberShown so that TrackRubberBand and
// FinishRubberBand erase this line later.
void DwgLines::ShowRubberLine(int mouseX, int mouseY) {
    float x, y;
    ScreenToModel(mouseX, mouseY, x, y);
    RubberX2 = x;
    RubberY2 = y;
    BeginUpdate();
    SetPen(PmNot, PsSolid, SchemeColor(6), 0);
    int sx1, sy1, sx2, sy2;
    ModelToScreen(RubberX1, RubberY1, sx1, sy1);
    ModelToScreen(x, y, sx2, sy2);
    DrawLine(sx1, sy1, sx2, sy2);
    EndUpdate();
    RubberShown = true;
}

// Erases the band and, when apply is set, turns it into a line or a rectangle. With no band
// showing it does nothing and leaves error empty.
void DwgLines::FinishRubberBand(bool apply, QString &error) {
    error.clear();
    if (!RubberShown) return;
    BeginUpdate();
    SetPen(PmNot, PsSolid, SchemeColor(6), 0);
    // Must come before the snapping below, which changes the very coordinates that the erase has
    // to repeat.
    DrawRubber();
    RubberShown = false;
    if (apply) {
        SnapIfActive(RubberX1, RubberY1);
        SnapToAxis(RubberX1);
        SnapIfActive(RubberX2, RubberY2);
        SnapToAxis(RubberX2);
        // Guards against a click without a real drag: at least one direction must measure 5 after
        // scaling. With Scale 10, a drag of 0.4 gives 4 and adds nothing.
        const bool longEnough = std::fabs(double(RubberX2) - RubberX1) * Scale >= 5 ||
                                std::fabs(double(RubberY2) - RubberY1) * Scale >= 5;
        if (longEnough) {
            if (RubberKind == 2)
                AddRectangle(error, RubberX1, RubberY1, RubberX2, RubberY2);
            else
                AddLineByCoords(error, RubberX1, RubberY1, RubberX2, RubberY2);
        }
    }
    EndUpdate();
}

// ---------------------------------------------------------------------------
// Access

void DwgLines::GetLinePoints(int n, int &p1, int &p2) const {
    p1 = p2 = 0;
    if (!ValidLine(n)) return;
    p1 = Lines[n].P1;
    p2 = Lines[n].P2;
}

// The point numbers are stored as given, in 16 bits, without a test or a geometry-change notice;
// the caller must pass existing points.
void DwgLines::SetLinePoints(int n, int p1, int p2) {
    LUCIDRA_CHECK(ValidLine(n));
    if (!ValidLine(n)) return;
    Lines[n].P1 = std::uint16_t(p1);
    Lines[n].P2 = std::uint16_t(p2);
}

// Gives four zeros for an invalid line number. LineBounds and LineMidpoint build on this, so they
// need a valid number: otherwise the origin would enter the result.
void DwgLines::GetLineCoords(int n, float &x1, float &y1, float &x2, float &y2) const {
    x1 = y1 = x2 = y2 = 0;
    if (!ValidLine(n)) return;
    const PointRecType &a = Points[Lines[n].P1], &b = Points[Lines[n].P2];
    x1 = a.X;
    y1 = a.Y;
    x2 = b.X;
    y2 = b.Y;
}

// Accepts a signed id and ignores its sign, so callers can pass contour edges as they are. Returns
// the line number, or 0 when the id is 0 or unknown. Widening to 64 bits first lets even the
// smallest 32-bit value be negated without overflow.
int DwgLines::FindLineById(std::int32_t id) const {
    if (id == 0) return 0;
    // Not std::llabs: g++ 12.2 -O2 turned that, inlined into some callers, into a
    // neg + cmov that gave -id for every positive id.
    const std::int64_t a = std::int64_t(id) * (id < 0 ? -1 : 1);
    // From both ends at once: ids are unique.
    for (int i = 1, j = LineCount; i <= j; ++i, --j) {
        if (Lines[i].Id == a) return i;
        if (Lines[j].Id == a) return j;
    }
    return 0;
}

// Matches the two positions in either direction and returns the lowest matching line number, or 0.
// Frames are not considered, and a difference must be below GeomZero in X and in Y.
void DwgLines::FindLineByCoords(int &n, float x1, float y1, float x2, float y2) const {
    n = 0;
    auto near = [this](float ax, float ay, float bx, float by) {
        return std::fabs(ax - bx) < GeomZero && std::fabs(ay - by) < GeomZero;
    };
    for (int i = 1; i <= LineCount; ++i) {
        float a1, b1, a2, b2;
        GetLineCoords(i, a1, b1, a2, b2);
        if ((near(a1, b1, x1, y1) && near(a2, b2, x2, y2)) ||
            (near(a1, b1, x2, y2) && near(a2, b2, x1, y1))) {
            n = i;
            return;
        }
    }
}

void DwgLines::LineBounds(int n, ModelBox &box) const {
    float x1, y1, x2, y2;
    GetLineCoords(n, x1, y1, x2, y2);
    box.Extend(x1, y1);
    box.Extend(x2, y2);
}

// The sum is formed in double so that halving does not lose digits of large float coordinates.
void DwgLines::LineMidpoint(int n, float &x, float &y) const {
    float x1, y1, x2, y2;
    GetLineCoords(n, x1, y1, x2, y2);
    x = float((double(x1) + x2) / 2);
    y = float((double(y1) + y2) / 2);
}

// ---------------------------------------------------------------------------
// Selecting and picking

void DwgLines::SelectLine(char mode, int n) {
    LUCIDRA_CHECK(ValidLine(n));
    if (!ValidLine(n)) return;
    LineRecType &l = Lines[n];
    const bool was = HasMark(l.Flags, Of::Selected);
    const bool now = mode == 'Y' ? true : mode == 'N' ? false : !was;
    if (now == was) return;
    SetSelected(now, l.SelOrder, l.Flags);
    const std::uint16_t ends[2] = {l.P1, l.P2};
    ChangeUseCount(now, ends);
    DrawLine(0, n);
    DrawLineMark(n);
}

int DwgLines::HitTestLine(int n, float tolerance, float x, float y) const {
    float x1, y1, x2, y2;
    GetLineCoords(n, x1, y1, x2, y2);
    return NearSegment(tolerance, x, y, x1, y1, x2, y2);
}

// Picks the line closest to a position, after giving the points the first chance. What happens to
// it depends on mode: 1 replaces the selection, 5 moves the base edge mark, the others toggle the
// line.
void DwgLines::SelectNear(const QString &kinds, int mode, bool &found, float x, float y) {
    if (PointsPickable) {
        DwgPoints::SelectNear(kinds, mode, found, x, y);
        if (found) return;
    }
    if (!KindIn(kinds, 'L') || (!ObjectsPickable && mode == 0)) return;
    // The reach is 8 on the screen converted to model units: with Scale 4 a line within 2 units
    // can be hit.
    const float tol = 8.0f / Scale;
    int best = 0;
    double bestD = -1;
    for (int i = 1; i <= LineCount; ++i) {
        const LineRecType &l = Lines[i];
        if (FrameState(l.Frame) != 0) continue;
        // Modes narrow the candidates: 2 takes grid block edges, 3 leaves out automatically
        // coinciding lines, 5 takes lines that are already selected.
        if (mode == 2 && !HasMark(l.Flags, Of::GridBlockEdge)) continue;
        if (mode == 3 && HasMark(l.Flags, Of::AutoCoinside)) continue;
        if (mode == 5 && !HasMark(l.Flags, Of::Selected)) continue;
        if (HitTestLine(i, tol, x, y) == 0) continue;
        found = true;
        float x1, y1, x2, y2;
        GetLineCoords(i, x1, y1, x2, y2);
        const double d = SegmentDistSqr(x, y, x1, y1, x2, y2);
        // A negative bestD means that no candidate has been seen. The strict comparison keeps the
        // lower line number when two are equally near.
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    if (best == 0) return;
    LineRecType &l = Lines[best];
    RememberPick('L', best);
    if (mode == 1) {
        if (HookUnselectAll) HookUnselectAll(true);
        SelectLine('Y', best);
    } else if (mode == 5) {
        // The old mark is read before all base edge marks are cleared. Clicking the current base
        // edge therefore leaves none, and clicking another line moves the mark there.
        const bool had = HasMark(l.Flags, Of::BaseEdge);
        if (HookClearMark)
            HookClearMark(Of::BaseEdge);
        else
            ClearMark(Of::BaseEdge);
        if (!had) {
            IncludeMark(l.Flags, Of::BaseEdge);
            // The counter stops at 65535 because SelOrder has to hold it; wrapping to 0 would make
            // the newest pick look like the oldest.
            if (SelectionCounter < 65535) ++SelectionCounter;
            l.SelOrder = SelectionCounter;
        }
    } else {
        SelectLine('*', best);
        const bool now = HasMark(l.Flags, Of::Selected);
        RememberPickEnds(now, l.P1, l.P2);
        // Remembered for ApplyKeySelection, which receives the key of this line and whether the
        // click selected or unselected it.
        PickedBoundKey = l.BoundKey;
        PickedKeySelected = now;
    }
}

// A line is taken only when both ends lie in the box; one that merely crosses it is left alone.
void DwgLines::SelectInRect(const QString &kinds, char mode, const BoundsType &box) {
    if (PointsPickable) DwgPoints::SelectInRect(kinds, mode, box);
    if (!KindIn(kinds, 'L') || !ObjectsPickable) return;
    for (int i = 1; i <= LineCount; ++i) {
        const LineRecType &l = Lines[i];
        if (FrameState(l.Frame) != 0) continue;
        if (PointInRect(Points[l.P1].X, Points[l.P1].Y, box) &&
            PointInRect(Points[l.P2].X, Points[l.P2].Y, box))
            SelectLine(mode, i);
    }
}

// Marks the lines of the current frame within 12 screen units of the mouse and adds their number
// to count. CollectNearObjects and FarthestNearObject work from these marks.
void DwgLines::MarkObjectsNearMouse(int &count, float x, float y) {
    // Squared because SegmentDistSqr returns squared distances: with Scale 3 the reach is 4 model
    // units and the limit 16.
    const double limit = (12.0 / Scale) * (12.0 / Scale);
    for (int i = 1; i <= LineCount; ++i) {
        LineRecType &l = Lines[i];
        // Cleared before the frame test, so lines of other frames also lose marks left from an
        // earlier mouse position.
        ExcludeMark(l.Flags, Of::NearMouse);
        if (l.Frame != CurrentFrame) continue;
        float x1, y1, x2, y2;
        GetLineCoords(i, x1, y1, x2, y2);
        if (SegmentDistSqr(x, y, x1, y1, x2, y2) < limit) {
            IncludeMark(l.Flags, Of::NearMouse);
            ++count;
        }
    }
}

// best and key carry over between calls, so several kinds of objects can compete for the nearest
// hit. The caller starts with a negative best, meaning nothing found yet.
void DwgLines::FindBoundAtScreenPoint(double &best, std::uint16_t &key, float x, float y,
                                      float tolerance) const {
    for (int i = 1; i <= LineCount; ++i) {
        const LineRecType &l = Lines[i];
        if (FrameState(l.Frame) != 0 || HitTestLine(i, tolerance, x, y) == 0) continue;
        float x1, y1, x2, y2;
        GetLineCoords(i, x1, y1, x2, y2);
        const double d = SegmentDistSqr(x, y, x1, y1, x2, y2);
        if (best < 0 || d < best) {
            best = d;
            key = l.BoundKey;
        }
    }
}

// Makes one pass that spreads the last pick along touching lines, selecting after a '+' pick and
// unselecting otherwise. changed is set but not cleared here, so a caller can repeat the pass
// until it stays false.
void DwgLines::GrowConnected(int mode, bool &changed) {
    const bool selecting = LastPickDirection == '+';
    for (int i = 1; i <= LineCount; ++i) {
        LineRecType &l = Lines[i];
        // Only what the user sees joins the chain.
        if (FrameState(l.Frame) != 0) continue;
        if (mode == 2 && !HasMark(l.Flags, Of::GridBlockEdge)) continue;
        // Lines already in the wanted state are skipped; they would otherwise report a change on
        // each pass and a repeating caller would not finish.
        if (HasMark(l.Flags, Of::Selected) == selecting) continue;
        if (!ConnectPoints(Of::Connected, l.P1, l.P2)) continue;
        SelectLine(selecting ? 'Y' : 'N', i);
        changed = true;
    }
}

// Selects lines that have a free end. count also rises for lines that were selected before, so it
// is the number found, not the number newly selected.
void DwgLines::SelectOneContactObjects(int &count) {
    for (int i = 1; i <= LineCount; ++i) {
        const LineRecType &l = Lines[i];
        const int state = FrameState(l.Frame);
        if (state == 2) continue;
        const std::uint16_t ends[2] = {l.P1, l.P2};
        if (!AnyFreeEnd(ends)) continue;
        SelectLine('Y', i);
        ++count;
    }
}

void DwgLines::AnyObjectWithTwoSelectedPoints(bool &any) const {
    for (int i = 1; i <= LineCount && !any; ++i)
        if (HasMark(Points[Lines[i].P1].Flags, Of::Selected) &&
            HasMark(Points[Lines[i].P2].Flags, Of::Selected))
            any = true;
}

bool DwgLines::IsSelectedById(std::int32_t id) const {
    const int n = FindLineById(id);
    return n != 0 && HasMark(Lines[n].Flags, Of::Selected);
}

void DwgLines::SelectById(char mode, std::int32_t id) {
    const int n = FindLineById(id);
    if (n != 0) SelectLine(mode, n);
}

// New lines are appended, so those above rememberedCount are the added ones. This holds as long as
// no earlier line was deleted since the count was taken, because a deletion moves later lines
// down.
void DwgLines::SelectAddedObjects() {
    for (int i = rememberedCount + 1; i <= LineCount; ++i) SelectLine('Y', i);
}

void DwgLines::AnySelected(bool &any) const {
    if (!any) any = edge_walks::AnySelected(Lines, LineCount);
}

void DwgLines::FindBaseEdge(std::int32_t &id) const { id = edge_walks::FindBaseEdge(Lines, LineCount); }

void DwgLines::CountSelected(const QString &kinds, int &count) const {
    DwgPoints::CountSelected(kinds, count);
    if (KindIn(kinds, 'L')) count += edge_walks::CountSelected(Lines, LineCount);
}

// Also ends the state of showing objects found by id, which hides the coincide marks in
// DrawLineMark.
void DwgLines::ClearSelection(bool &changed) {
    DwgPoints::ClearSelection(changed);
    edge_walks::ClearSelection(Lines, LineCount, changed);
    ObjectsFoundById = false;
}

void DwgLines::HighlightSelected() { edge_walks::HighlightSelected(Lines, LineCount); }

void DwgLines::ClearHighlight() { edge_walks::ClearMark(Lines, LineCount, Of::Highlighted); }

// The points are searched first, and BestSelOrder is handed on without a reset so that lines and
// points are compared in one selection order.
void DwgLines::FindSelectedByOrder(bool first, std::int32_t &id) {
    DwgPoints::FindSelectedByOrder(first, id);
    edge_walks::FindSelectedByOrder(Lines, LineCount, first, BestSelOrder, id);
}

// Adds one use per end of each selected line, so a point shared by two selected lines gains 2.
// Counts stop at 65535, since wrapping to 0 would make a heavily used point look unused.
void DwgLines::CountPointUse() {
    DwgPoints::CountPointUse();
    for (int i = 1; i <= LineCount; ++i) {
        const LineRecType &l = Lines[i];
        if (!HasMark(l.Flags, Of::Selected)) continue;
        for (std::uint16_t p : {l.P1, l.P2})
            if (ValidPoint(p) && Points[p].UseCount < 65535) ++Points[p].UseCount;
    }
}

// Projects point n onto the first selected line in table order; further selected lines are
// ignored. Without a selected line, or with an invalid n, x and y keep their values.
void DwgLines::ProjectOnSelected(int n, float &x, float &y) const {
    for (int i = 1; i <= LineCount; ++i) {
        if (!HasMark(Lines[i].Flags, Of::Selected) || !ValidPoint(n)) continue;
        float x1, y1, x2, y2;
        GetLineCoords(i, x1, y1, x2, y2);
        NearestOnSegment(Points[n].X, Points[n].Y, x1, y1, x2, y2, x, y);
        return;
    }
}

// ---------------------------------------------------------------------------
// Style

void DwgLines::SetSelectedColor(int code) {
    for (int i = 1; i <= LineCount; ++i) {
        if (!HasMark(Lines[i].Flags, Of::Selected)) continue;
        Lines[i].Colour = std::uint8_t(code);
        // Unselecting redraws the line, which makes the new colour visible in place of the
        // selection colour. The width setter below keeps the selection and therefore has to redraw
        // by itself.
        SelectLine('N', i);
        Changed();
    }
}

void DwgLines::SetSelectedWidth(int width) {
    for (int i = 1; i <= LineCount; ++i) {
        if (!HasMark(Lines[i].Flags, Of::Selected)) continue;
        Lines[i].Width = std::uint8_t(width);
        DrawLine(0, i);
        Changed();
    }
}

// An unknown id, including 0, yields the style that the next new line would get.
void DwgLines::GetObjectStyle(std::int32_t id, std::uint8_t &colour, std::uint8_t &width) const {
    const int n = FindLineById(id);
    colour = n ? Lines[n].Colour : CurrentColour;
    width = n ? Lines[n].Width : CurrentWidth;
}

// ---------------------------------------------------------------------------
// Coincide marks

void DwgLines::SaveCoinsideMarks() { edge_walks::SaveCoinsideMarks(Lines, LineCount); }

void DwgLines::RestoreCoinsideMarks() { edge_walks::RestoreCoinsideMarks(Lines, LineCount); }

// A line counts as marked by hand or automatically. For an unknown id the argument is left alone,
// so the caller's starting value stands.
void DwgLines::GetCoinside(std::int32_t id, bool &marked) const {
    const int n = FindLineById(id);
    if (n) marked = Lines[n].Coinside || HasMark(Lines[n].Flags, Of::AutoCoinside);
}

// Automatically marked lines ignore the manual setting.
void DwgLines::SetCoinside(std::int32_t id, bool value) {
    const int n = FindLineById(id);
    if (n && !HasMark(Lines[n].Flags, Of::AutoCoinside)) Lines[n].Coinside = value;
}

void DwgLines::GetSelectedCoinsideState(int &state) const {
    edge_walks::GetSelectedCoinsideState(Lines, LineCount, state);
}

void DwgLines::SetSelectedCoinside(bool value) { edge_walks::SetSelectedCoinside(Lines, LineCount, value); }

// ---------------------------------------------------------------------------
// Bound-parameter keys

void DwgLines::GetSelectedBoundsParamKey(int &state, std::uint16_t &key) {
    BestSelOrder = -1;
    key = 0;
    edge_walks::GetSelectedBoundsParamKey(Lines, LineCount, state, key, BestSelOrder, LastKeySeen);
}

void DwgLines::SetSelectedBoundsParamKey(std::uint16_t key) {
    edge_walks::SetSelectedBoundsParamKey(Lines, LineCount, key);
}

void DwgLines::ApplyKeySelection() {
    edge_walks::ApplyKeySelection(Lines, LineCount, CurrentFrame, PickedBoundKey, PickedKeySelected);
}

void DwgLines::GetSelectedBoundsParamKeys(QString &list) const {
    edge_walks::GetSelectedBoundsParamKeys(Lines, LineCount, list);
}

void DwgLines::IsBoundsParamKeyUsed(std::uint16_t key, bool &used) const {
    if (!used) used = edge_walks::IsBoundsParamKeyUsed(Lines, LineCount, key);
}

// Selection numbering restarts from 0, so the order among the lines found here does not depend on
// earlier picks.
void DwgLines::SelectByBoundsParamKey(std::uint16_t key) {
    SelectionCounter = 0;
    edge_walks::SelectByBoundsParamKey(Lines, LineCount, CurrentFrame, key, SelectionCounter);
}

// ---------------------------------------------------------------------------
// Ids and objects by id

char DwgLines::ObjectKindLetter(std::int32_t id) const { return FindLineById(id) ? 'L' : '?'; }

void DwgLines::ObjectFrame(std::int32_t id, int &frame) const {
    const int n = FindLineById(id);
    frame = n ? Lines[n].Frame : 0;
}

// Steps through the table one line per call, with iteratorIndex holding the position in between.
// An id of 0 signals the end.
void DwgLines::NextId(std::int32_t &id) {
    id = 0;
    if (iteratorIndex < LineCount) id = Lines[++iteratorIndex].Id;
}

// The result is 0 for not found, 1 for found and marked, and 2 for a line whose frame is in state
// 2, which is not drawn and so gets no mark. A result from the points ends the search.
void DwgLines::MarkById(std::int32_t id, int &result) {
    DwgPoints::MarkById(id, result);
    if (result != 0) return;
    for (int i = 1; i <= LineCount; ++i) {
        LineRecType &l = Lines[i];
        if (l.Id != id) continue;
        if (FrameState(l.Frame) == 2) {
            result = 2;
        } else {
            IncludeMark(l.Flags, Of::FoundById);
            ObjectsFoundById = true;
            result = 1;
        }
        return;
    }
}

bool DwgLines::ObjectExists(std::int32_t id) const { return FindLineById(id) != 0; }

// Feeds the id and then both ends into the running checksum. The end points are fed in stored
// order, so P1 and P2 are not interchangeable here.
void DwgLines::LineChecksum(int n, std::uint32_t &crc) const {
    if (!ValidLine(n)) return;
    const std::int32_t id = Lines[n].Id;
    // The bytes are taken lowest first by shifting, so the checksum does not depend on the byte
    // order of the machine. Id 0x01020304 is fed as 04, 03, 02, 01.
    const unsigned char bytes[4] = {std::uint8_t(id), std::uint8_t(id >> 8), std::uint8_t(id >> 16),
                                    std::uint8_t(std::uint32_t(id) >> 24)};
    CrcUpdate(bytes, 4, crc);
    PointChecksum(Lines[n].P1, crc);
    PointChecksum(Lines[n].P2, crc);
}

void DwgLines::ObjectChecksum(std::int32_t id, std::uint32_t &crc) const {
    const int n = FindLineById(id);
    if (n) LineChecksum(n, crc);
}

void DwgLines::GetObjectBounds(std::int32_t id, ModelBox &box) const {
    const int n = FindLineById(id);
    if (n) LineBounds(n, box);
}

void DwgLines::GetObjectMidpoint(std::int32_t id, float &x, float &y) const {
    const int n = FindLineById(id);
    if (n) LineMidpoint(n, x, y);
}

// Sets the length to 0 before the lookup, unlike the bounds and midpoint queries above, which
// leave their arguments untouched for an unknown id.
void DwgLines::GetObjectLength(std::int32_t id, double &length) const {
    length = 0;
    const int n = FindLineById(id);
    if (!n) return;
    float x1, y1, x2, y2;
    GetLineCoords(n, x1, y1, x2, y2);
    length = std::hypot(double(x2) - x1, double(y2) - y1);
}

// Reports which ids from low up to but not including high are taken, one bit per id. With low 64,
// id 65 is passed to BitMask as 2. The walk stops once all 31 low bits are set, as nothing more
// can be learned. The caller must keep the range within what the mask holds.
void DwgLines::CollectUsedIds(std::int32_t low, std::int32_t high, std::uint32_t &mask) const {
    DwgPoints::CollectUsedIds(low, high, mask);
    for (int i = 1; i <= LineCount && mask != 0x7FFFFFFFu; ++i) {
        const std::int32_t id = Lines[i].Id;
        if (id >= low && id < high) mask |= BitMask(std::uint16_t(id - low + 1));
    }
}

// ---------------------------------------------------------------------------
// Deleting

void DwgLines::DeleteLine(int n) {
    LUCIDRA_CHECK(ValidLine(n));
    if (!ValidLine(n)) return;
    // The hook and the deletion candidates need the id and the ends, so both steps run while the
    // record is still in place.
    if (HookObjectDeleted) HookObjectDeleted(Lines[n].Id);
    const std::uint16_t ends[2] = {Lines[n].P1, Lines[n].P2};
    MarkDeletionCandidates(ends);
    // With 5 lines and n = 2, slots 3 to 5 move to 2 to 4, and slot 5 is then emptied so that no
    // old record remains beyond the count.
    std::move(Lines.begin() + n + 1, Lines.begin() + LineCount + 1, Lines.begin() + n);
    Lines[LineCount] = LineRecType();
    --LineCount;
    ChangedGeometry();
    IdsReleased = true;
}

void DwgLines::DeleteByFlagBit(int element) {
    // Runs from the end because a deletion shifts only the higher numbers, which have already been
    // visited. Going upwards would skip the line after each deleted one.
    for (int i = LineCount; i >= 1; --i)
        if (HasMark(Lines[i].Flags, element)) DeleteLine(i);
}

// The points above n have moved down by one, so references to them follow: after deleting point 4,
// an end at 7 becomes 6. An end at n itself is not changed and would name the point that took its
// place, so no line may still use n.
void DwgLines::DeletePoint(int n) {
    DwgPoints::DeletePoint(n);
    for (int i = 1; i <= LineCount; ++i) {
        if (Lines[i].P1 > n) --Lines[i].P1;
        if (Lines[i].P2 > n) --Lines[i].P2;
    }
}

// ---------------------------------------------------------------------------
// Drawing

void DwgLines::DrawLine(int drawType, int n) {
    if (DrawingSuspended() || !ValidLine(n)) return;
    const LineRecType &l = Lines[n];
    const int state = FrameState(l.Frame);
    const bool selected = HasMark(l.Flags, Of::Selected);
    int mode = PmCopy, style = PsSolid, width = MouseViewChange ? 0 : l.Width;
    if (DragMode) {
        const std::uint16_t ends[2] = {l.P1, l.P2};
        // During a drag, lines with a selected or used end are drawn with the inverting pen, so
        // the same call made twice removes them again.
        if (AnySelectedOrUsed(ends)) mode = PmNot;
        if (selected) {
            style = PsDot;
            width = 1;
        }
    }
    TColor colour;
    // Lines of a frame in state 2, and unselected lines of a frame in state 1, get the scheme's
    // subdued entry instead of their own colour.
    if (state == 2 || (state == 1 && !selected))
        colour = SchemeColor(11);
    else
        colour = ObjectColour(drawType, selected, l.Colour);
    BeginUpdate();
    SetPen(mode, style, colour, width);
    int sx1, sy1, sx2, sy2;
    PointScreenXY(l.P1, sx1, sy1);
    PointScreenXY(l.P2, sx2, sy2);
    DwgMain::DrawLine(sx1, sy1, sx2, sy2);
    EndUpdate();
}

// Pass 0 draws unselected lines of other frames, pass 1 unselected lines of the current frame and
// pass 2 the selected ones. Run in this order, the important lines end up on top, and no line
// belongs to two passes.
void DwgLines::Redraw(int pass) {
    for (int i = 1; i <= LineCount && !AbortPending(); ++i) {
        const LineRecType &l = Lines[i];
        if (FrameState(l.Frame) == 2) continue;
        const bool selected = HasMark(l.Flags, Of::Selected);
        const bool current = l.Frame == CurrentFrame;
        if ((pass == 0 && !selected && !current) || (pass == 1 && !selected && current) ||
            (pass == 2 && selected))
            DrawLine(0, i);
    }
}

// Includes unselected lines with a selected or used end, since they move along with that point.
// The points come last so that they lie over the lines.
void DwgLines::DrawSelected() {
    for (int i = 1; i <= LineCount; ++i) {
        const LineRecType &l = Lines[i];
        if (FrameState(l.Frame) == 2) continue;
        const std::uint16_t ends[2] = {l.P1, l.P2};
        if (AnySelectedOrUsed(ends)) DrawLine(0, i);
    }
    DwgPoints::DrawSelected();
}

// Shows at the midpoint whether the line may coincide with another. The automatic mark is
// preferred; when its display is off, a manual mark on the same line can still appear. Nothing is
// shown while objects or points found by id are displayed.
void DwgLines::DrawLineMark(int n) {
    if (!ValidLine(n) || Lines[n].Frame != CurrentFrame) return;
    const LineRecType &l = Lines[n];
    int state = 0;
    if ((ViewMode == 1 || ViewMode == 2) && !ObjectsFoundById && !PointsFoundById) {
        if (HasMark(l.Flags, Of::AutoCoinside) && ShowAutoCoinsideMarks)
            state = 1;
        else if (l.Coinside && ShowCoinsideMarks)
            state = 2;
    }
    if (state == 0) return;
    float x, y;
    LineMidpoint(n, x, y);
    DrawPointMarker(state, x, y);
}

void DwgLines::DrawMarks() {
    for (int i = 1; i <= LineCount; ++i) DrawLineMark(i);
}

void DwgLines::DrawBaseEdgeMarks() {
    for (int i = 1; i <= LineCount; ++i) {
        if (!HasMark(Lines[i].Flags, Of::BaseEdge)) continue;
        float x1, y1, x2, y2, mx, my;
        GetLineCoords(i, x1, y1, x2, y2);
        LineMidpoint(i, mx, my);
        DrawDotMarker(x1, y1);
        DrawDotMarker(x2, y2);
        DrawDotMarker(mx, my);
    }
}

void DwgLines::DrawFaultyMarks() {
    for (int i = 1; i <= LineCount; ++i) {
        if (!HasMark(Lines[i].Flags, Of::Faulty)) continue;
        float mx, my;
        LineMidpoint(i, mx, my);
        DrawWarningMarker(mx, my);
    }
}

// Places the id at the first position along the line where the whole label is visible, trying the
// middle first. On a line from X 0 to 100 the positions are 50, 10, 20, 30, 40, 60 and so on. If
// none fits, the line gets no label.
void DwgLines::DrawLineLabel(int n) {
    if (!ValidLine(n)) return;
    const LineRecType &l = Lines[n];
    const QString text = QString::number(l.Id);
    float x1, y1, x2, y2;
    GetLineCoords(n, x1, y1, x2, y2);
    static const double fractions[] = {0.5, 0.1, 0.2, 0.3, 0.4, 0.6, 0.7, 0.8, 0.9};
    for (double t : fractions) {
        const double x = x1 + t * (double(x2) - x1), y = y1 + t * (double(y2) - y1);
        const PixelRect r = LabelRect(text, x, y);
        // Inside the visible drawing area on every shown side.
        bool inside = false;
        for (int side = 1; side <= 2; ++side) {
            if (!IsSideShown(side)) continue;
            int ax, ay, bx, by;
            SideToScreen(side, r.Left, r.Top, ax, ay);
            SideToScreen(side, r.Right, r.Bottom, bx, by);
            // Both opposite corners of the label must be visible, and on both sides when both are
            // shown; one failure rejects the position. If no side is shown, inside stays false.
            inside = PixelVisible(ax, ay) && PixelVisible(bx, by);
            if (!inside) break;
        }
        if (!inside) continue;
        DrawIdLabel(HasMark(l.Flags, Of::FoundById), text, x, y);
        return;
    }
}

void DwgLines::DrawIds() {
    for (int i = 1; i <= LineCount && !AbortPending(); ++i)
        if (FrameState(Lines[i].Frame) != 2) DrawLineLabel(i);
}

// ---------------------------------------------------------------------------
// Commands by text

void DwgLines::GetSelectedCoordsText(char &kind, QString &text) const {
    DwgPoints::GetSelectedCoordsText(kind, text);
    for (int i = 1; i <= LineCount; ++i) {
        if (!HasMark(Lines[i].Flags, Of::Selected)) continue;
        float x1, y1, x2, y2;
        GetLineCoords(i, x1, y1, x2, y2);
        double ux1, uy1, ux2, uy2;
        ModelToUser(x1, y1, ux1, uy1);
        ModelToUser(x2, y2, ux2, uy2);
        kind = 'L';
        text = QStringLiteral("X1=") + FormatCoord(ux1) + QStringLiteral(" Y1=") + FormatCoord(uy1) +
               QStringLiteral(" X2=") + FormatCoord(ux2) + QStringLiteral(" Y2=") + FormatCoord(uy2);
        return;
    }
}

// Moves the ends of the first selected line to typed coordinates. The points themselves are moved,
// so other lines that share them follow.
void DwgLines::EditSelectedByText(const QString &command, QString &error) {
    DwgPoints::EditSelectedByText(command, error);
    for (int i = 1; i <= LineCount; ++i) {
        if (!HasMark(Lines[i].Flags, Of::Selected)) continue;
        // A message from the points pass is dropped, because a selected line makes this command
        // one for the line.
        error.clear();
        float v[4] = {0, 0, 0, 0};
        ReadCommandParams(command, {"X1", "Y1", "X2", "Y2"}, 4, v, error);
        // All four values are read before either end is touched, so a faulty command leaves the
        // line as it was.
        if (!error.isEmpty()) return;
        SetPointFromUser(Lines[i].P1, v[0], v[1]);
        SetPointFromUser(Lines[i].P2, v[2], v[3]);
        ExtendNewObjectsBox(Points[Lines[i].P1].X, Points[Lines[i].P1].Y);
        ExtendNewObjectsBox(Points[Lines[i].P2].X, Points[Lines[i].P2].Y);
        ChangedGeometry();
        return;
    }
}

void DwgLines::AddObjectByText(char kind, const QString &command, QString &error) {
    DwgPoints::AddObjectByText(kind, command, error);
    if (kind != 'L') return;
    error.clear();
    float v[4] = {0, 0, 0, 0};
    ReadCommandParams(command, {"X1", "Y1", "X2", "Y2"}, 4, v, error);
    if (!error.isEmpty()) return;
    ModelPoint ends[2];
    UserToModel(v[0], v[1], ends[0].X, ends[0].Y);
    UserToModel(v[2], v[3], ends[1].X, ends[1].Y);
    bool exists = false;
    // The hook, when set, decides whether an object with these ends exists; otherwise only the
    // lines are searched. The argument 1 is the highest index of the array, meaning two positions.
    if (HookObjectWithPointsExists)
        exists = HookObjectWithPointsExists(ends, 1);
    else
        ObjectWithPointsExists(ends, 1, exists);
    if (exists) {
        error = QStringLiteral("Object based on these points already exists.");
        return;
    }
    const bool oldExact = ExactMode;
    // Switched on only for the one call, so that the typed coordinates are handled in exact mode,
    // and then put back to what it was.
    ExactMode = true;
    const int before = LineCount;
    AddLineByCoords(error, ends[0].X, ends[0].Y, ends[1].X, ends[1].Y);
    ExactMode = oldExact;
    if (LineCount > before) DrawLine(0, LineCount);
    ChangedGeometry();
}

// ---------------------------------------------------------------------------
// Copying and pasting

void DwgLines::CopySelected(char mode, QString &error, double angle, double cx, double cy,
                            double dx, double dy) {
    // The loop changes the current colour, width and grid alignment for the copies; the matching
    // restore at the end gives the user's settings back.
    SaveDrawOptions();
    const bool oldExact = ExactMode;
    ExactMode = true;
    // The upper limit is fixed before copying, so lines added by the loop are not taken as
    // originals.
    const int existing = LineCount;
    const double zero2 = double(GeomZero) * GeomZero;
    for (int i = 1; i <= existing && error.isEmpty(); ++i) {
        if (!HasMark(Lines[i].Flags, Of::Selected)) continue;
        CurrentColour = Lines[i].Colour;
        CurrentWidth = Lines[i].Width;
        // Grid alignment would pull rotated or shifted ends away from their computed positions.
        AlignToGrid = false;
        float x1, y1, x2, y2;
        GetLineCoords(i, x1, y1, x2, y2);
        TransformXY(mode, x1, y1, angle, cx, cy, dx, dy);
        TransformXY(mode, x2, y2, angle, cx, cy, dx, dy);
        bool exists = false;
        // This search uses the live LineCount, so two originals that map to the same place produce
        // one copy.
        for (int j = 1; j <= LineCount && !exists; ++j) {
            const LineRecType &l = Lines[j];
            if (l.Frame != CurrentFrame) continue;
            // The a pair compares the ends in the same direction and the b pair in the opposite
            // one. All are squared distances, hence the squared limit.
            const double a1 = PointDistSqr(l.P1, x1, y1), a2 = PointDistSqr(l.P2, x2, y2);
            const double b1 = PointDistSqr(l.P1, x2, y2), b2 = PointDistSqr(l.P2, x1, y1);
            exists = (a1 < zero2 && a2 < zero2) || (b1 < zero2 && b2 < zero2);
        }
        if (exists) continue;
        int a = 0, b = 0;
        FindOrAddPoint(a, error, x1, y1);
        if (error.isEmpty()) FindOrAddPoint(b, error, x2, y2);
        if (error.isEmpty()) AddLine(a, b, error);
    }
    ExactMode = oldExact;
    RestoreDrawOptions();
}

void DwgLines::CopyToPasteBuffer() {
    for (int i = 1; i <= LineCount; ++i) {
        if (!HasMark(Lines[i].Flags, Of::Selected)) continue;
        // The first object put into an empty buffer starts a new box; later ones, of whatever
        // kind, extend it.
        if (PasteIds.isEmpty()) PasteBox = ModelBox();
        LineBounds(i, PasteBox);
        AddToPasteBuffer(Lines[i].Id, Lines[i].Serial);
    }
}

// Adds shifted copies of the buffered lines and selects them. Entries whose line has since been
// deleted are passed over. Copied points within 0.00001 of an existing one reuse it.
void DwgLines::PasteFromBuffer(QString &error, float dx, float dy) {
    // Only the copied lines themselves: their ids may have gone to later objects.
    const int existing = LineCount;
    for (const PasteItem &item : PasteItems) {
        int n = 0;
        for (int i = 1; i <= existing && n == 0; ++i)
            if (Lines[i].Id == item.Id && Lines[i].Serial == item.Serial) n = i;
        if (n == 0) continue;
        const int pointsBefore = PointCount;
        int ends[2] = {0, 0};
        const std::uint16_t refs[2] = {Lines[n].P1, Lines[n].P2};
        bool full = false;
        for (int k = 0; k < 2; ++k) {
            // The shift is added in double and rounded once to float, which keeps large
            // coordinates from losing more than needed.
            const float x = float(double(Points[refs[k]].X) + dx);
            const float y = float(double(Points[refs[k]].Y) + dy);
            FindPointWithin(ends[k], x, y, 0.00001f);
            if (ends[k] != 0) continue;
            if (PointCount >= MaxPoints) {
                full = true;
                break;
            }
            AppendPoint(x, y);
            ends[k] = PointCount;
        }
        if (full) {
            // Removes the points made for this one copy and stops. Lines pasted earlier in the
            // loop stay.
            DropPointsAbove(pointsBefore);
            error = QStringLiteral("Too many points.");
            return;
        }
        const int before = LineCount;
        QString refused;
        AddLine(ends[0], ends[1], refused);
        if (LineCount > before) {
            SelectLine('Y', LineCount);
        } else {
            DropPointsAbove(pointsBefore);  // a refused copy leaves no ends behind
            // A copy whose ends fell on the same point has no message and disappears quietly;
            // other refusals are collected so that the caller can report them.
            if (!refused.isEmpty()) PasteRefusals.push_back({'L', refused});
        }
    }
}

// ---------------------------------------------------------------------------
// Section, fragments, export

void DwgLines::Exchange() {
    DwgPoints::Exchange();
    const int mode = SerMode();
    const bool reading = mode == SerTextRead || mode == SerStreamRead;
    const bool streamMode = mode == SerStreamRead || mode == SerStreamWrite;
    SerKey("Number of lines");
    std::uint16_t count = LineCount;
    SerWord(count);
    if (reading) {
        // The count is checked before it is used as an index limit, because the table has a fixed
        // size.
        if (count > MaxLines) {
            SerSetError(SerInvalidFormat);
            count = 0;
        }
        // Slots beyond the new count are emptied, so that a shorter section leaves no old records
        // behind.
        for (int i = count + 1; i <= LineCount; ++i) Lines[i] = LineRecType();
        LineCount = count;
    }
    for (int i = 1; i <= LineCount && SerOk(); ++i) {
        LineRecType &l = Lines[i];
        SerKey(QStringLiteral("Line#") + QString::number(i));
        SerInteger(l.Id);
        SerWord(l.P1);
        SerWord(l.P2);
        SerByte(l.Frame);
        SerByte(l.Colour);
        SerByte(l.Width);
        SerBoolean(l.Coinside);
        if (streamMode) {
            SerRuntimeInt(l.Flags);
            // Reading and writing stay in step because the flags just handled decide, on both
            // sides, whether the order value is present.
            if (HasMark(l.Flags, Of::Selected)) SerWord(l.SelOrder);
            SerRuntimeInt(l.Serial);
        } else if (reading) {
            // Text data carries no run-time state, so a line read from it starts unselected and
            // receives a fresh serial.
            l.Flags = 0;
            l.SelOrder = 0;
            l.Serial = NewSerial();
        }
        // Version 10 has a text field at this place. It must still be consumed, or the next line
        // would be read from the wrong position.
        if (Version == 10) {
            QString dropped;
            SerString(dropped);
        } else if (Version > 10) {
            SerWord(l.BoundKey);
        } else {
            l.BoundKey = 0;
        }
        // The ends must be points of the table just read; an edge's sign is its
        // direction, so its id is above 0.
        if (reading && SerOk() && (l.Id <= 0 || !ValidPoint(l.P1) || !ValidPoint(l.P2)))
            SerSetError(SerInvalidFormat);
    }
}

// Writes the selected lines with ends and colour only; ids and widths are not part of a fragment.
// Ends are converted to positions within the fragment, since the table numbers mean nothing in
// another drawing.
void DwgLines::WriteFragment(float x1, float y1, float x2, float y2) {
    DwgPoints::WriteFragment(x1, y1, x2, y2);
    std::uint16_t n = 0;
    for (int i = 1; i <= LineCount; ++i)
        if (HasMark(Lines[i].Flags, Of::Selected)) ++n;
    SerKey("Number of lines");
    SerWord(n);
    int k = 0;
    for (int i = 1; i <= LineCount && SerOk(); ++i) {
        const LineRecType &l = Lines[i];
        if (!HasMark(l.Flags, Of::Selected)) continue;
        SerKey(QStringLiteral("Line#") + QString::number(++k));
        std::uint16_t a = std::uint16_t(FragmentIndex(l.P1)), b = std::uint16_t(FragmentIndex(l.P2));
        std::uint8_t colour = l.Colour;
        SerWord(a);
        SerWord(b);
        SerByte(colour);
    }
}

// Adds the lines of a fragment and selects them. The points must have been read before, because
// the line ends are counted from FragmentBase.
void DwgLines::ReadFragment(QString &error, float dx, float dy) {
    DwgPoints::ReadFragment(error, dx, dy);
    if (!SerOk() || !error.isEmpty()) return;
    std::uint16_t n = 0;
    SerKey("Number of lines");
    SerWord(n);
    for (int i = 1; i <= n && SerOk() && error.isEmpty(); ++i) {
        std::uint16_t a = 0, b = 0;
        std::uint8_t colour = 0;
        SerKey(QStringLiteral("Line#") + QString::number(i));
        SerWord(a);
        SerWord(b);
        SerByte(colour);
        if (!SerOk()) break;
        // The ends must be points of this fragment.
        const int pa = FragmentBase + a, pb = FragmentBase + b;
        if (a == 0 || b == 0 || pa > PointCount || pb > PointCount) {
            SerSetError(SerInvalidFormat);
            break;
        }
        CurrentColour = colour;
        const int before = LineCount;
        AddLine(pa, pb, error);
        if (error.isEmpty() && LineCount > before) SelectLine('Y', LineCount);
    }
}

void DwgLines::BeginFragmentRead() {
    DwgPoints::BeginFragmentRead();
    keptCount = LineCount;
}

// With keep false, the lines added since BeginFragmentRead are cut off again. The minimum covers
// the case where fewer lines are left than at the start, so the count cannot grow.
void DwgLines::EndFragmentRead(bool keep) {
    DwgPoints::EndFragmentRead(keep);
    if (keep) return;
    for (int i = keptCount + 1; i <= LineCount; ++i) Lines[i] = LineRecType();
    LineCount = std::min(LineCount, keptCount);
}

// Writes the lines of one frame, preceded by their count. Ends are given as point ids rather than
// table numbers, so the text does not depend on table order.
void DwgLines::ExportText(int frame) {
    DwgPoints::ExportText(frame);
    int n = 0;
    for (int i = 1; i <= LineCount; ++i)
        if (Lines[i].Frame == frame) ++n;
    OutputTextFile.WriteLine(QStringLiteral("* Number of lines"));
    OutputTextFile.WriteLine(QString::number(n));
    OutputTextFile.WriteLine(QStringLiteral("* Lines (ID, ID_Point1, ID_Point2, Color, Width)"));
    for (int i = 1; i <= LineCount; ++i) {
        const LineRecType &l = Lines[i];
        if (l.Frame != frame) continue;
        OutputTextFile.WriteLine(QString::number(l.Id) + QLatin1Char(' ') +
                                 QString::number(GetPointId(l.P1)) + QLatin1Char(' ') +
                                 QString::number(GetPointId(l.P2)) + QLatin1Char(' ') +
                                 QString::number(EntityColor(l.Colour)) + QLatin1Char(' ') +
                                 QString::number(l.Width));
    }
}

// ---------------------------------------------------------------------------
// Life

void DwgLines::Clear(int level) {
    DwgPoints::Clear(level);
    RubberShown = false;
    for (int i = 1; i <= LineCount; ++i) Lines[i] = LineRecType();
    LineCount = 0;
    if (level >= 1) RubberKind = 0;
}

void DwgLines::IsEmpty(bool &empty) const {
    DwgPoints::IsEmpty(empty);
    if (LineCount > 0) empty = false;
}

void DwgLines::GetFlaggedBounds(int element, ModelBox &box) const {
    DwgPoints::GetFlaggedBounds(element, box);
    for (int i = 1; i <= LineCount; ++i)
        if (HasMark(Lines[i].Flags, element)) LineBounds(i, box);
}

// ---------------------------------------------------------------------------
// Services for points, contours, validation and meshing

void DwgLines::MarkUsedPoints(int element) {
    DwgPoints::MarkUsedPoints(element);
    for (int i = 1; i <= LineCount; ++i) {
        const std::uint16_t ends[2] = {Lines[i].P1, Lines[i].P2};
        MarkPoints(element, ends);
    }
}

void DwgLines::MarkCommonPoint() {
    DwgPoints::MarkCommonPoint();
    // A point keeps WorkMark only when it is an end of every selected line.
    std::vector<int> ends(PointCount + 1, 0);
    int selected = 0;
    for (int i = 1; i <= LineCount; ++i) {
        const LineRecType &l = Lines[i];
        if (!HasMark(l.Flags, Of::Selected)) continue;
        ++selected;
        if (ValidPoint(l.P1)) ++ends[l.P1];
        // A line with both ends on one point adds only one here; counting it twice could make the
        // point seem common to two lines.
        if (ValidPoint(l.P2) && l.P2 != l.P1) ++ends[l.P2];
    }
    if (selected == 0) return;
    for (int p = 1; p <= PointCount; ++p)
        if (ends[p] < selected) ExcludeMark(Points[p].Flags, Of::WorkMark);
}

void DwgLines::IsPointUsedByUnselected(int n, bool &used) const {
    DwgPoints::IsPointUsedByUnselected(n, used);
    for (int i = 1; i <= LineCount && !used; ++i) {
        const LineRecType &l = Lines[i];
        if (!HasMark(l.Flags, Of::Selected) && (l.P1 == n || l.P2 == n)) used = true;
    }
}

// Gives the selected lines their own reference in place of shared point n, through UnlinkRef. The
// two ends are handled separately, and an error stops the walk, leaving earlier changes in place.
void DwgLines::UnlinkPoint(int &counter, int n, QString &error) {
    for (int i = 1; i <= LineCount && error.isEmpty(); ++i) {
        LineRecType &l = Lines[i];
        if (!HasMark(l.Flags, Of::Selected)) continue;
        if (l.P1 == n) UnlinkRef(counter, l.P1, error);
        if (l.P2 == n && error.isEmpty()) UnlinkRef(counter, l.P2, error);
    }
}

// Redirects references from one point to another. This can leave lines with equal ends or
// duplicates, which RemoveBadObjects clears up.
void DwgLines::ReplacePoint(int oldN, int newN) {
    for (int i = 1; i <= LineCount; ++i) {
        RenumberRef(Lines[i].P1, oldN, newN);
        RenumberRef(Lines[i].P2, oldN, newN);
    }
}

// Counts lines in all frames that end at n, a line with both ends there once. A line refers to
// nothing but its ends, so inner stays false.
void DwgLines::PointUse(int n, bool &inner, int &count) const {
    inner = false;
    count = 0;
    for (int i = 1; i <= LineCount; ++i)
        if (Lines[i].P1 == n || Lines[i].P2 == n) ++count;
}

void DwgLines::PointDisplayFlags(int n, ObjectFlags &flags, int &count) const {
    flags = 0;
    count = 0;
    // Stops at 2: the result tells none, one, or more than one line, not the full number.
    for (int i = 1; i <= LineCount && count < 2; ++i) {
        const LineRecType &l = Lines[i];
        if (l.Frame == CurrentFrame && (l.P1 == n || l.P2 == n)) ++count;
    }
}

// Does the counting for all points in one pass instead of one table walk per point, and without
// the limit of 2. Both vectors must be indexable by the highest point number.
void DwgLines::PointDisplayFlagsAll(std::vector<ObjectFlags> &flags, std::vector<int> &counts) const {
    DwgPoints::PointDisplayFlagsAll(flags, counts);
    for (int i = 1; i <= LineCount; ++i) {
        const LineRecType &l = Lines[i];
        if (l.Frame != CurrentFrame) continue;
        if (ValidPoint(l.P1)) ++counts[l.P1];
        if (ValidPoint(l.P2) && l.P2 != l.P1) ++counts[l.P2];
    }
}

// Looks for a line on two positions, in either direction, and skips frames in state 2. Any other
// highestIndex describes a different kind of object and is left unanswered.
void DwgLines::ObjectWithPointsExists(const ModelPoint *positions, int highestIndex,
                                      bool &exists) const {
    if (highestIndex != 1) return;
    auto near = [this](int p, const ModelPoint &q) {
        return std::hypot(double(Points[p].X) - q.X, double(Points[p].Y) - q.Y) <= GeomZero;
    };
    for (int i = 1; i <= LineCount && !exists; ++i) {
        const LineRecType &l = Lines[i];
        if (FrameState(l.Frame) == 2) continue;
        if ((near(l.P1, positions[0]) || near(l.P1, positions[1])) &&
            (near(l.P2, positions[0]) || near(l.P2, positions[1])))
            exists = true;
    }
}

bool DwgLines::SamePlace(int a, int b) const {
    return std::fabs(double(Points[a].X) - Points[b].X) < GeomZero &&
           std::fabs(double(Points[a].Y) - Points[b].Y) < GeomZero;
}

bool DwgLines::LinePassesThrough(int n, float x, float y) const {
    float x1, y1, x2, y2;
    GetLineCoords(n, x1, y1, x2, y2);
    return double(SegmentDistSqr(x, y, x1, y1, x2, y2)) <= double(GeomZero) * GeomZero;
}

void DwgLines::SplitAtPoint(int element, int n, QString &error) {
    SaveDrawOptions();
    const int existing = LineCount;
    for (int i = 1; i <= existing && error.isEmpty(); ++i) {
        LineRecType &l = Lines[i];
        if (!HasMark(l.Flags, element)) continue;
        // Only a line that passes through the point between its ends is split: a
        // split never moves an edge, nor cuts one off at its own end.
        if (l.P1 == n || l.P2 == n || l.Frame != CurrentFrame || SamePlace(l.P1, n) ||
            SamePlace(l.P2, n) || !LinePassesThrough(i, Points[n].X, Points[n].Y)) {
            ExcludeMark(l.Flags, element);
            continue;
        }
        CurrentColour = l.Colour;
        CurrentWidth = l.Width;
        const int before = LineCount;
        AddLine(l.P1, n, error);
        if (error.isEmpty()) AddLine(n, l.P2, error);
        // Properties are handed on, and the split reported, only when both halves exist. AddLine
        // refuses a half that is already in the table.
        if (LineCount == before + 2) {
            LineRecType &old = Lines[i];
            for (int k = before + 1; k <= before + 2; ++k) {
                Lines[k].Coinside = old.Coinside;
                Lines[k].BoundKey = old.BoundKey;
            }
            if (HookObjectSplit) HookObjectSplit(old.Id, Lines[before + 1].Id, Lines[before + 2].Id);
        }
    }
    RestoreDrawOptions();
}

// Deletes lines without length and duplicates within a frame. Of two equal lines the one with the
// lower number survives, so an older line keeps its id when a new one lands on it.
void DwgLines::RemoveBadObjects(bool &changed) {
    const double t = std::min(double(GeomZero), 0.001);
    auto close = [t](const PointRecType &a, const PointRecType &b) {
        return std::fabs(double(a.X) - b.X) < t && std::fabs(double(a.Y) - b.Y) < t;
    };
    for (int i = 1; i <= LineCount;) {
        const LineRecType &l = Lines[i];
        if (l.P1 == l.P2 || close(Points[l.P1], Points[l.P2])) {
            // The index is not advanced after a deletion, because the next line has moved into the
            // same slot. The loop over j below does the same.
            DeleteLine(i);
            changed = true;
        } else {
            ++i;
        }
    }
    for (int i = 1; i <= LineCount; ++i) {
        for (int j = i + 1; j <= LineCount;) {
            const LineRecType &a = Lines[i], &b = Lines[j];
            bool duplicate = false;
            if (a.Frame == b.Frame) {
                duplicate = (a.P1 == b.P1 && a.P2 == b.P2) || (a.P1 == b.P2 && a.P2 == b.P1) ||
                            (close(Points[a.P1], Points[b.P1]) && close(Points[a.P2], Points[b.P2])) ||
                            (close(Points[a.P1], Points[b.P2]) && close(Points[a.P2], Points[b.P1]));
            }
            if (duplicate) {
                DeleteLine(j);
                changed = true;
            } else {
                ++j;
            }
        }
    }
}

bool DwgLines::FindOverlaps(int frame) {
    // Two lines overlap when they lie on each other for more than a point: two ends, of
    // either line and apart from each other, each lie on the other line; or when both ends
    // of one lie at the other's ends. A line that only ends on another's middle touches
    // it; the crossing check refuses that, whichever of the two was drawn first.
    const double zero = GeomZero;
    auto onSegment = [zero](double px, double py, double ax, double ay, double bx, double by) {
        const double abx = bx - ax, aby = by - ay, length2 = abx * abx + aby * aby;
        // The projection is limited to the segment, so a point beyond an end is measured to that
        // end. A segment without length uses its start and avoids a division by zero.
        const double t = length2 > 0 ? std::clamp(((px - ax) * abx + (py - ay) * aby) / length2, 0.0, 1.0) : 0.0;
        return std::hypot(px - (ax + t * abx), py - (ay + t * aby)) < zero;
    };
    bool any = false;
    for (int i = 1; i <= LineCount; ++i) {
        if (Lines[i].Frame != frame) continue;
        float ax1, ay1, ax2, ay2;
        GetLineCoords(i, ax1, ay1, ax2, ay2);
        for (int j = i + 1; j <= LineCount; ++j) {
            if (Lines[j].Frame != frame) continue;
            float bx1, by1, bx2, by2;
            GetLineCoords(j, bx1, by1, bx2, by2);
            const double ends[4][2] = {{ax1, ay1}, {ax2, ay2}, {bx1, by1}, {bx2, by2}};
            bool on[4];
            for (int k = 0; k < 4; ++k)
                on[k] = k < 2 ? onSegment(ends[k][0], ends[k][1], bx1, by1, bx2, by2)
                              : onSegment(ends[k][0], ends[k][1], ax1, ay1, ax2, ay2);
            // Both ends of one line at the other's ends: a copy of it, or a line of no length.
            auto atEnd = [&](int k) {
                const int other = k < 2 ? 2 : 0;
                return std::hypot(ends[k][0] - ends[other][0], ends[k][1] - ends[other][1]) < zero ||
                       std::hypot(ends[k][0] - ends[other + 1][0], ends[k][1] - ends[other + 1][1]) < zero;
            };
            bool overlap = (atEnd(0) && atEnd(1)) || (atEnd(2) && atEnd(3));
            // Lines (0,0)-(10,0) and (5,0)-(15,0) overlap: the end at 10 lies on the second, the
            // start at 5 on the first, and they are 5 apart. With (10,0)-(20,0) as the second
            // line, both touching ends are the same place, the distance is 0, and nothing is
            // reported.
            for (int k = 0; k < 4 && !overlap; ++k)
                for (int m = k + 1; m < 4 && !overlap; ++m)
                    overlap = on[k] && on[m] &&
                              std::hypot(ends[k][0] - ends[m][0], ends[k][1] - ends[m][1]) >= zero;
            if (overlap) {
                IncludeMark(Lines[i].Flags, Of::Faulty);
                IncludeMark(Lines[j].Flags, Of::Faulty);
                any = true;
            }
        }
    }
    return any;
}

void DwgLines::MarkLeftOfAxis(bool &any) {
    for (int i = 1; i <= LineCount; ++i) {
        LineRecType &l = Lines[i];
        if (l.Frame != CurrentFrame) continue;
        // The small margin keeps ends that are on the axis apart from rounding from being marked.
        if (std::min(Points[l.P1].X, Points[l.P2].X) < -1e-10) {
            IncludeMark(l.Flags, Of::Faulty);
            any = true;
        }
    }
}

// Marks as faulty all lines without the InContour flag, so that flag must have been set
// beforehand. frame receives the frame of the first such line, but only if it came in as 0.
void DwgLines::MarkOutOfContours(int &count, int &frame) {
    for (int i = 1; i <= LineCount; ++i) {
        LineRecType &l = Lines[i];
        if (HasMark(l.Flags, Of::InContour)) continue;
        IncludeMark(l.Flags, Of::Faulty);
        ++count;
        if (frame == 0) frame = l.Frame;
    }
}

void DwgLines::ClearErrorFlags() {
    for (int i = 1; i <= LineCount; ++i) {
        ExcludeMark(Lines[i].Flags, Of::InContour);
        ExcludeMark(Lines[i].Flags, Of::Faulty);
    }
}

void DwgLines::SetFlagOfId(int element, std::int32_t id) {
    const int n = FindLineById(id);
    if (n) IncludeMark(Lines[n].Flags, element);
}

void DwgLines::ClearFlagOfId(int element, std::int32_t id) {
    const int n = FindLineById(id);
    if (n) ExcludeMark(Lines[n].Flags, element);
}

void DwgLines::ClearMark(int element) { edge_walks::ClearMark(Lines, LineCount, element); }

void DwgLines::ClearContourTags() {
    for (int i = 1; i <= LineCount; ++i) Lines[i].ContourTag = 0;
}

// Tags one line per call. A seed call takes the first untagged line of the current frame; later
// calls take one that touches a marked point and mark its ends in turn. Repeating until found
// stays false collects a connected group. The tag must not be 0, which means untagged.
void DwgLines::TagContourGroup(bool seed, std::uint16_t tag, bool &found) {
    if (found) return;
    for (int i = 1; i <= LineCount; ++i) {
        LineRecType &l = Lines[i];
        if (l.Frame != CurrentFrame || l.ContourTag != 0) continue;
        const std::uint16_t ends[2] = {l.P1, l.P2};
        if (!seed && !AnyMarked(ends)) continue;
        l.ContourTag = tag;
        MarkPoints(Of::WorkMark, ends);
        found = true;
        // Stopping after one line makes the next call start from the top again, where lines passed
        // over before may now touch a marked point.
        return;
    }
}

// Chooses the line by which a contour leaves point n, within one tag group and optionally a list
// of ids. It returns the signed id, the point reached and the direction looking back from there.
// skipId, normally signed, is compared without its sign.
void DwgLines::NextContourEdge(std::uint16_t tag, int n, std::int32_t skipId,
                               const QString &allowedIds, int turn, float referenceAngle,
                               ContourStepState &state, int index, bool &found,
                               std::int32_t &signedId, int &nextPoint, float &angle) {
    const std::int64_t skip = std::int64_t(skipId) * (skipId < 0 ? -1 : 1);
    for (int i = 1; i <= LineCount; ++i) {
        if (found && turn == 0) return;
        const LineRecType &l = Lines[i];
        if (l.Id == skip || (l.P1 != n && l.P2 != n)) continue;
        if (l.ContourTag != tag || FrameState(l.Frame) == 2) continue;
        if (!allowedIds.isEmpty() && !InCommaList(QString::number(l.Id), allowedIds)) continue;
        // Walked from n to the other end; P2 decides when both ends are n.
        const bool backward = l.P2 == n;
        const int other = backward ? l.P1 : l.P2;
        const double dx = double(Points[other].X) - Points[n].X;
        const double dy = double(Points[other].Y) - Points[n].Y;
        const float a = std::hypot(dx, dy) < 1e-5 ? 0.0f : VectorAngle(float(dx), float(-dy));
        bool take = false;
        if (turn == 0) {
            // With turn 0 the candidates are merely counted and the one at position index is
            // taken. The counter lives in state, so the numbering continues across calls that
            // share it.
            take = ++state.Counter == index;
        } else {
            // Otherwise each candidate is compared with the best so far. A later one can replace
            // it, so the loop runs to the end of the table.
            TurnAngleCandidate(l.Id, turn, state.Have, take, state.Best, state.NearList, a,
                               referenceAngle);
        }
        if (!take) continue;
        found = true;
        signedId = backward ? -l.Id : l.Id;
        nextPoint = other;
        // The opposite of the direction used above: for n at (0,0) and the other end at (3,4), the
        // candidate was judged by (3,-4) and the angle returned is that of (-3,4). A line without
        // length has no direction and gets 0.
        angle = std::hypot(dx, dy) < 1e-5 ? 0.0f : VectorAngle(float(-dx), float(dy));
    }
}

// Gives the angle under which the line is seen from a position, and whether the position lies on
// it. The angle runs from P1 to P2; the sign of signedId is not applied to it.
void DwgLines::EdgeWindingAngle(std::int32_t signedId, double &angle, bool &on, float x,
                                float y) const {
    const int n = FindLineById(signedId);
    if (!n) return;
    float x1, y1, x2, y2;
    GetLineCoords(n, x1, y1, x2, y2);
    const bool nearEnd = (std::fabs(x1 - x) < GeomZero && std::fabs(y1 - y) < GeomZero) ||
                         (std::fabs(x2 - x) < GeomZero && std::fabs(y2 - y) < GeomZero);
    on = nearEnd || HitTestLine(n, GeomZero, x, y) != 0;
    // The difference of two directions can exceed half a turn, so it is brought back to the short
    // way round. Directions 3.0 and -3.0 differ by 6.0, which becomes about -0.283.
    double a = double(VectorAngle(x1 - x, y1 - y)) - double(VectorAngle(x2 - x, y2 - y));
    while (a > Pi) a -= 2 * Pi;
    while (a < -Pi) a += 2 * Pi;
    angle = a;
}

// A negative id swaps the ends. For an unknown id, a and b stay as they were, which is why
// AddEdgePolyPoints starts them at 0 and tests a.
void DwgLines::GetOrientedEnds(std::int32_t signedId, int &a, int &b) const {
    const int n = FindLineById(signedId);
    if (!n) return;
    a = signedId > 0 ? Lines[n].P1 : Lines[n].P2;
    b = signedId > 0 ? Lines[n].P2 : Lines[n].P1;
}

void DwgLines::AddEdgePolyPoints(std::int32_t signedId, PolyPointsType &polygon,
                                 int &count) const {
    int a = 0, b = 0;
    GetOrientedEnds(signedId, a, b);
    if (!a) return;
    for (int p : {a, b}) {
        int sx, sy;
        PointScreenXY(p, sx, sy);
        AddPolyPoint(sx, sy, count, polygon);
    }
}

// Draws the grid nodes along a line or appends them to the list, in the walking direction given by
// the signed id. With 0 intervals there are no nodes, and drawing shows a single marker at the
// midpoint instead.
void DwgLines::EdgeGridNodes(bool draw, std::int32_t signedId, GridPointsType &list, int &count,
                             const EdgeGridRecType &setting) {
    const int n = FindLineById(signedId);
    if (!n) return;
    const LineRecType &l = Lines[n];
    if (setting.Intervals == 0) {
        if (draw && !ObjectsFoundById) {
            float x, y;
            LineMidpoint(n, x, y);
            DrawHexMarker(x, y);
        }
        return;
    }
    const bool backward = IsBackward(l.P1, l.P2, signedId);
    const PointRecType &a = Points[l.P1], &b = Points[l.P2];
    const bool selected = HasMark(l.Flags, Of::Selected);
    int k = 0;
    float s = 0;
    while (NextNodeFraction(k, backward, setting, s)) {
        float x = float(a.X + (double(b.X) - a.X) * s), y = float(a.Y + (double(b.Y) - a.Y) * s);
        // The first and last nodes take the stored end coordinates rather than computed ones, so
        // lines meeting at a point get exactly the same node there.
        const int end = NodeEndFlag(k, setting);
        if (end < 0) x = a.X, y = a.Y;
        if (end > 0) x = b.X, y = b.Y;
        if (draw)
            DrawSmallSquare(selected, x, y);
        else
            AppendGridPoint(count, list, x, y);
    }
}

void DwgLines::ObjectShoelaceTerm(std::int32_t id, double &term) const {
    const int n = FindLineById(id);
    if (!n) return;
    float x1, y1, x2, y2;
    GetLineCoords(n, x1, y1, x2, y2);
    term = ShoelaceTerm(x1, y1, x2, y2);
}

// Mode 1 adds the number of ends to count and mode 2 fills the list, two entries per line,
// starting at count. A caller can size the list with the first mode and must reset count before
// the second. Entries that do not fit are left out.
void DwgLines::CollectBoundarySegments(int mode,
                                       std::vector<std::pair<std::int32_t, ModelPoint>> &list,
                                       int &count, int frame) const {
    for (int i = 1; i <= LineCount; ++i) {
        const LineRecType &l = Lines[i];
        if (l.Frame != frame) continue;
        if (mode == 1) {
            count += 2;
        } else if (mode == 2) {
            for (int p : {int(l.P1), int(l.P2)}) {
                if (count >= int(list.size())) break;
                list[count++] = {l.Id, ModelPoint{Points[p].X, Points[p].Y}};
            }
        }
    }
}

// Writes one segment per row with Y negated, so a Y of 2.5 goes out as -2.5. The first failed
// write clears ok and ends the loop.
void DwgLines::ExportSegments(OutputTextFileType &file, bool &ok) const {
    for (int i = 1; i <= LineCount && ok; ++i) {
        if (FrameState(Lines[i].Frame) == 2) continue;
        float x1, y1, x2, y2;
        GetLineCoords(i, x1, y1, x2, y2);
        file.WriteLine(SegmentNumberText(x1) + QLatin1Char(' ') + SegmentNumberText(-double(y1)) +
                       QLatin1Char(' ') + SegmentNumberText(x2) + QLatin1Char(' ') +
                       SegmentNumberText(-double(y2)));
        ok = file.Ok();
    }
}

void DwgLines::WriteIdsWithParamKey(std::uint16_t key) {
    edge_walks::WriteIdsWithBoundKey(Lines, LineCount, key, OutputTextFile);
}

// Lists the lines marked by MarkObjectsNearMouse. count goes on rising past MaxNearObjects while
// the table stops growing, so count may be larger than the table.
void DwgLines::CollectNearObjects(int &count, std::vector<NearObjectRef> &table) const {
    for (int i = 1; i <= LineCount; ++i) {
        if (!HasMark(Lines[i].Flags, Of::NearMouse)) continue;
        ++count;
        if (count <= MaxNearObjects) {
            if (int(table.size()) < count) table.resize(count);
            table[count - 1] = {'L', i};
        }
    }
}

void DwgLines::SumSqDistances(int count, const std::vector<NearObjectRef> &table, double &sum,
                              float x, float y) const {
    // The table size is tested as well as count, since count may include objects that were not
    // stored. Entries of other kinds are passed over.
    for (int k = 0; k < count && k < int(table.size()); ++k) {
        if (table[k].Kind != 'L' || !ValidLine(table[k].Number)) continue;
        float x1, y1, x2, y2;
        GetLineCoords(table[k].Number, x1, y1, x2, y2);
        sum += SegmentDistSqr(x, y, x1, y1, x2, y2);
    }
}

// best and id carry over between calls, so other kinds of objects can take part in the search. The
// id found can go to DropNearMark to take that line out of the near set.
void DwgLines::FarthestNearObject(double &best, std::int32_t &id, float x, float y) const {
    for (int i = 1; i <= LineCount; ++i) {
        if (!HasMark(Lines[i].Flags, Of::NearMouse)) continue;
        float x1, y1, x2, y2;
        GetLineCoords(i, x1, y1, x2, y2);
        const double d = SegmentDistSqr(x, y, x1, y1, x2, y2);
        if (d > best) {
            best = d;
            id = Lines[i].Id;
        }
    }
}

void DwgLines::DropNearMark(std::int32_t id) {
    const int n = FindLineById(id);
    if (n) ExcludeMark(Lines[n].Flags, Of::NearMouse);
}
