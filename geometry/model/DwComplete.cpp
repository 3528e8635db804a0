/*
 * Joins the drawing layers into one document object, on top of DwgTopLayer. The constructor
 * installs the callbacks through which lower layers reach document-wide operations, and many
 * methods wrap a layer operation with selection, point-mark, redraw and notification steps. Undo
 * writes the whole document through Exchange into a ring of memory streams, and going back or
 * forth clears the drawing and reads one of them. Edits raise RedrawSuspend while tables are half
 * changed and lower it before one final Redraw. Deletions set IdsReleased so that NewId searches
 * again from the start, and screen distances become model distances by dividing by Scale.
 */
#include "geometry/model/DwComplete.h"

#include "foundation/ClrScheme.h"
#include "foundation/FDialogs.h"
#include "foundation/KbdUtils.h"
#include "foundation/Utils.h"
#include "geometry/model/GridPanel.h"
#include "platform/Clock.h"
#include "platform/SafeFile.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numeric>

DwgComplete::DwgComplete(GeomEditorServices *editor, ProjectHubServices *hub,
                         const platform::IniFile *settings)
    : DwgTopLayer(editor, hub, settings) {
    // ringOrder maps an undo position to the index of its stream. It starts as the identity; a
    // full ring later rotates these small numbers instead of moving the streams themselves.
    std::iota(ringOrder.begin(), ringOrder.end(), std::uint16_t(0));
    // The callbacks capture this, so they belong to the object at this address: a copy of them
    // held by another document would still act on this one.
    HookNewId = [this]() { return NewId(); };
    HookRedraw = [this]() { Redraw(); };
    HookClearMark = [this](int element) { ClearMark(element); };
    HookUnselectAll = [this](bool redraw) { UnselectAll(redraw); };
    HookPointUse = [this](int n, bool &inner, int &count) { PointUse(n, inner, count); };
    HookObjectWithPointsExists = [this](const ModelPoint *positions, int highestIndex) {
        bool exists = false;
        ObjectWithPointsExists(positions, highestIndex, exists);
        return exists;
    };
    HookPointDeleted = [this](int n) { DeletePoint(n); };
}

// ---------------------------------------------------------------------------
// Life and section

void DwgComplete::Clear(int level) {
    DwgTopLayer::Clear(level);
    // Level 0 empties the drawing but keeps the undo store. RestoreSnapshot relies on that, since
    // it clears the drawing just before it reads from one of these streams.
    if (level >= 1) {
        for (MemoryStream &s : undoStreams) s.Clear();
        std::iota(ringOrder.begin(), ringOrder.end(), std::uint16_t(0));
        UndoPosition = 0;
        UndoTop = 0;
        JustStored = false;
        withdrawal.possible = false;
        withdrawal.replaced.Clear();
        LastRedrawTime = 0;
        selectionRectShown = false;
    }
}

// Sets the display and picking switches from the editor_switches values. Nothing is redrawn here,
// so a caller that wants the change on the screen has to redraw.
void DwgComplete::ResetEditorSwitches() {
    ShowPoints = editor_switches::ShowPoints;
    MarkNearPoints = editor_switches::MarkNearPoints;
    PointsPickable = editor_switches::PointsPickable;
    ObjectsPickable = editor_switches::ObjectsPickable;
    ShowPointIds = editor_switches::ShowPointIds;
    ShowObjectIds = editor_switches::ShowObjectIds;
    ShowLeftSide = editor_switches::ShowLeftSide;
    ShowRightSide = editor_switches::ShowRightSide;
    AlignToGrid = editor_switches::AlignToGrid;
    ShownInfo = editor_switches::ShownInfo;
    ColourGridsByMaterial = editor_switches::ColourGridsByMaterial;
}

bool DwgComplete::IsEmpty() const {
    bool empty = true;
    DwgTopLayer::IsEmpty(empty);
    return empty;
}

// After a read the point marks are worked out anew from the loaded objects, without drawing them;
// a write changes nothing, so it skips this. Undo and Redo call Exchange directly and therefore
// update the marks themselves.
void DwgComplete::ExchangeDocument() {
    if (!SerOk()) return;
    Exchange();
    const int mode = SerMode();
    if (SerOk() && (mode == SerTextRead || mode == SerStreamRead)) UpdatePointMarks(false);
}

// Looks for a free id in a window of 31 ids, with one mask bit for each. With idWindowStart 1 and
// ids 1 and 2 in use, bit 3 is the first clear one and the result is 1 + 3 - 1 = 3. A full mask
// moves the window on to start at 32, and IdsReleased sends it back to 1 so that freed ids are
// found again.
std::int32_t DwgComplete::NewId() {
    while (IdsReleased || idWindowMask == 0x7FFFFFFFu) {
        idWindowStart = IdsReleased ? 1 : idWindowStart + 31;
        IdsReleased = false;
        idWindowMask = 0;
        CollectUsedIds(idWindowStart, idWindowStart + 31, idWindowMask);
    }
    for (int i = 1; i <= 31; ++i) {
        const std::uint32_t bit = BitMask(std::uint16_t(i));
        if (!(idWindowMask & bit)) {
            // The id is marked as taken at once, so a second call made before the new object is in
            // its table gets a different id.
            idWindowMask |= bit;
            return idWindowStart + i - 1;
        }
    }
    return idWindowStart;  // not reached: the loop above leaves a free bit
}

// ---------------------------------------------------------------------------
// Undo store

void DwgComplete::StoreUndo() {
    // Without a waiting change there is nothing to store. storeBusy turns away a second call that
    // arrives while the first is still running, for example from the callback or the window calls
    // below; it would otherwise move the position in the middle of a write.
    if (!UndoPending || storeBusy) return;
    storeBusy = true;
    Editor().CmEnableMainWindow(0);
    // WithdrawUndo needs the state from before the store, so all of it is recorded ahead of the
    // first change to the position, the top or the ring.
    withdrawal.possible = true;
    withdrawal.position = UndoPosition;
    withdrawal.top = UndoTop;
    withdrawal.justStored = JustStored;
    withdrawal.rotated = UndoPosition >= UndoDepth;
    // Position 0 of the ring stays out of the rotation. In a ring 0 1 2 3 4 with UndoDepth 4, a
    // store at position 4 gives 0 2 3 4 1: the position stays 4 but now names stream 1, which held
    // the oldest snapshot, and the other snapshots each move down one position.
    if (UndoPosition < UndoDepth) {
        ++UndoPosition;
    } else {
        // The oldest snapshot's stream takes the newest one.
        std::rotate(ringOrder.begin() + 1, ringOrder.begin() + 2, ringOrder.end());
    }
    // A new snapshot ends the redo branch: redo must never jump over this edit.
    UndoTop = UndoPosition;
    // The stream written over is kept aside until the next store.
    std::swap(withdrawal.replaced, undoStreams[ringOrder[UndoPosition]]);
    SerResetStreamSize();
    SerOpen(SerStreamWrite, QString(), QString(), &undoStreams[ringOrder[UndoPosition]]);
    Exchange();
    SerClose();
    UndoPending = false;
    JustStored = true;
    if (OnUndoStateChanged) OnUndoStateChanged();
    Editor().CmEnableMainWindow(1);
    Editor().FocusEditorWindow();
    storeBusy = false;
}

// Takes back the last store as if it had not happened. It works for one store and only until a new
// change is waiting, because the document would then no longer match the snapshot being withdrawn.
void DwgComplete::WithdrawUndo() {
    if (!withdrawal.possible || UndoPending) return;
    withdrawal.possible = false;
    // The swap comes before the rotation because the stream was replaced under the rotated order.
    // Turning back then moves the last entry to position 1, so 0 2 3 4 1 becomes 0 1 2 3 4 again.
    std::swap(withdrawal.replaced, undoStreams[ringOrder[UndoPosition]]);
    if (withdrawal.rotated) std::rotate(ringOrder.begin() + 1, ringOrder.end() - 1, ringOrder.end());
    UndoPosition = withdrawal.position;
    UndoTop = withdrawal.top;
    JustStored = withdrawal.justStored;
    // The store took place only because a change was waiting for it.
    UndoPending = true;
    if (OnUndoStateChanged) OnUndoStateChanged();
}

// Replaces the drawing by the snapshot at a position and reports whether that worked. UndoPosition
// is left alone: Undo and Redo move it themselves after a true result, so a refused restore leaves
// the store as it was.
bool DwgComplete::RestoreSnapshot(int position) {
    // The present state goes to the scratch stream first, so a damaged snapshot can
    // be backed out of without a trace.
    SerResetStreamSize();
    SerOpen(SerStreamWrite, QString(), QString(), &scratchStream);
    Exchange();
    SerClose();
    if (!SerOk()) return false;

    Clear(0);
    SerOpen(SerStreamRead, QString(), QString(), &undoStreams[ringOrder[position]]);
    Exchange();
    SerClose();
    if (SerOk()) return true;

    // A failed read may have left part of the snapshot in the tables, so they are emptied again
    // before the scratch copy is read back.
    Clear(0);
    SerOpen(SerStreamRead, QString(), QString(), &scratchStream);
    Exchange();
    SerClose();
    return false;
}

// Goes one snapshot back. At position 3 with a change waiting, the present state is first stored
// as 4 and then 3 is read, so Redo can return to 4. At position 3 with nothing waiting, the
// document already matches 3 and snapshot 2 is read.
bool DwgComplete::Undo() {
    // At the oldest state there is nothing to go back to: no store, no move.
    if (!CanUndo()) return false;
    // Once the position moves, withdrawing the earlier store would put its kept stream into the
    // wrong place of the ring.
    withdrawal.possible = false;
    // The view is held across the clearing and reading and put back on success and on refusal
    // alike, so that undo changes the drawing without moving the picture.
    const float keptScale = Scale;
    const ScreenPoint keptOrigin = ViewOrigin;
    if (UndoPending) {
        // The present state becomes the snapshot Redo comes back to.
        StoreUndo();
        withdrawal.possible = false;
        // StoreUndo returns with the change still waiting when another store is in progress. The
        // present state is then in no snapshot, and going back would lose it.
        if (UndoPending) return false;
    }
    // The snapshot that matches the document now, to fall back to.
    const std::uint16_t current = UndoPosition;
    if (!RestoreSnapshot(current - 1)) {
        // Refused: the document stays as it is, and so does the store.
        Scale = keptScale;
        ViewOrigin = keptOrigin;
        return false;
    }
    UndoPosition = std::uint16_t(current - 1);
    if (OnSelectionChanged) OnSelectionChanged();
    // The document now equals a stored snapshot, so no change is waiting. Left set, the flag would
    // make the next StoreUndo write the same state again and cut off the redo branch.
    UndoPending = false;
    GeometryChanged = true;
    Scale = keptScale;
    ViewOrigin = keptOrigin;
    UpdatePointMarks(false);
    Redraw();
    // The restored drawing may use other ids than the one it replaced, so the mask kept by NewId
    // no longer fits and has to be collected again.
    IdsReleased = true;
    JustStored = false;
    if (OnUndoStateChanged) OnUndoStateChanged();
    return true;
}

// The counterpart of Undo, without a store beforehand: it reads the snapshot one above
// UndoPosition and steps up only after the read succeeded. StoreUndo sets UndoTop to the new
// position, so snapshots above it from an abandoned branch stay out of reach.
bool DwgComplete::Redo() {
    if (!CanRedo()) return false;
    withdrawal.possible = false;
    const float keptScale = Scale;
    const ScreenPoint keptOrigin = ViewOrigin;
    if (!RestoreSnapshot(UndoPosition + 1)) {
        Scale = keptScale;
        ViewOrigin = keptOrigin;
        return false;
    }
    ++UndoPosition;
    UndoPending = false;
    Scale = keptScale;
    ViewOrigin = keptOrigin;
    UpdatePointMarks(false);
    Redraw();
    JustStored = false;
    IdsReleased = true;
    GeometryChanged = true;
    if (OnUndoStateChanged) OnUndoStateChanged();
    if (OnSelectionChanged) OnSelectionChanged();
    return true;
}

// ---------------------------------------------------------------------------
// Fragments and paste buffer

void DwgComplete::WriteFragment(float x1, float y1, float x2, float y2) {
    DwgTopLayer::WriteFragment(x1, y1, x2, y2);
}

void DwgComplete::ReadFragment(QString &error, float dx, float dy) {
    // RedrawSuspend is a counter, so suspended operations can nest. Redraw returns at once while
    // it is not zero, which is why the count goes down before the final Redraw call.
    ++RedrawSuspend;
    UnselectAll(false);
    BeginFragmentRead();
    // What the objects appended before a failure counted is taken back with them.
    const std::int32_t changes = ChangeCount;
    const bool pending = UndoPending, geometryChanged = GeometryChanged;
    error.clear();
    DwgTopLayer::ReadFragment(error, dx, dy);
    // Either sign of trouble is enough to reject the fragment: a failed stream, or an error text
    // from a layer while the stream itself was read without fault.
    const bool success = SerOk() && error.isEmpty();
    EndFragmentRead(success);
    if (!success) {
        UnselectAll(false);
        IdsReleased = true;
        ChangeCount = changes;
        GeometryChanged = geometryChanged;
        // The appended objects turned Redo off; the window hears it back on.
        if (UndoPending != pending) {
            UndoPending = pending;
            if (OnUndoStateChanged) OnUndoStateChanged();
        }
    }
    UpdatePointMarks(false);
    // A rejected fragment leaves the drawing as it was, so it must not count as a change of
    // geometry.
    if (success) ChangedGeometry();
    --RedrawSuspend;
    Redraw();
}

void DwgComplete::CopyToPasteBuffer() {
    // A copy replaces the buffer: a paste brings the objects of the last copy only.
    PasteIds.clear();
    PasteItems.clear();
    PasteBox = ModelBox();
    // PasteFromBuffer compares this frame with the one current at that time to decide whether the
    // objects are shifted to the paste position.
    PasteFrame = CurrentFrame;
    // These kinds are not pasted. They are counted now because the selection can be a different
    // one by the time a paste reports what it left out.
    PasteCurvesLeftOut = CountSelected(QStringLiteral("S"));
    PasteTextsLeftOut = CountSelected(QStringLiteral("T"));
    PasteFlagsLeftOut = CountSelected(QStringLiteral("F"));
    PastePointsLeftOut = CountBareSelectedPoints();
    DwgTopLayer::CopyToPasteBuffer();
}

// Counts the selected points that belong to no selected line, arc or spline. With a selected line
// on points 3 and 4 and points 3, 4 and 7 selected, the result is 1.
int DwgComplete::CountBareSelectedPoints() const {
    std::vector<bool> used(std::size_t(PointCount) + 1, false);
    // Point numbers start at 1, hence the table of PointCount + 1 entries. The range test also
    // drops the 0 that a circle has as its start point.
    auto use = [&](int p) {
        if (p >= 1 && p <= PointCount) used[std::size_t(p)] = true;
    };
    for (int i = 1; i <= LineCount; ++i)
        if (HasMark(Lines[i].Flags, Of::Selected)) {
            use(Lines[i].P1);
            use(Lines[i].P2);
        }
    for (int i = 1; i <= ArcCount; ++i)
        if (HasMark(Arcs[i].Flags, Of::Selected))
            for (int p : {int(Arcs[i].StartPoint), int(Arcs[i].MiddlePoint), int(Arcs[i].EndPoint)}) use(p);
    for (int i = 1; i <= SplineCount; ++i)
        if (HasMark(Splines[i].Flags, Of::Selected))
            for (const SplainNodeRecType &node : Splines[i].Points) use(node.PointNo);
    int n = 0;
    for (int i = 1; i <= PointCount; ++i)
        if (HasMark(Points[i].Flags, Of::Selected) && !used[std::size_t(i)]) ++n;
    return n;
}

// "The copied text is not pasted: ...", "The 2 copied texts and the copied point
// are not pasted: ...": what a paste never takes, each kind with its count.
QString DwgComplete::PasteLeftOutText() const {
    struct Kind {
        int n;
        const char *one, *many;
    };
    const Kind kinds[] = {{PasteCurvesLeftOut, "spline or polyline", "splines and polylines"},
                          {PasteTextsLeftOut, "text", "texts"},
                          {PasteFlagsLeftOut, "flag", "flags"},
                          {PastePointsLeftOut, "point", "points"}};
    QStringList parts;
    int total = 0;
    for (const Kind &k : kinds) {
        if (k.n <= 0) continue;
        total += k.n;
        parts << (k.n == 1 ? QStringLiteral("the copied %1").arg(QLatin1String(k.one))
                           : QStringLiteral("the %1 copied %2").arg(k.n).arg(QLatin1String(k.many)));
    }
    if (parts.isEmpty()) return QString();
    // The last part is taken off so that it can follow "and", while the others are joined by
    // commas. One text and one point give "The copied text and the copied point are not pasted",
    // with "are" because the total is 2 although each kind counts 1.
    QString list = parts.takeLast();
    if (!parts.isEmpty()) list = parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + list;
    list[0] = list[0].toUpper();
    return QStringLiteral("%1 %2 not pasted: a paste takes lines, arcs and circles.")
        .arg(list, total == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}

// What a paste left out: the one reason when it was the only copied object,
// else how many of the copies were left out and, for each reason, of which kind.
QString DwgComplete::PasteRefusalText(int nPasted) const {
    // The refusal list must not be empty here, which PasteFromBuffer checks before calling. With 3
    // refusals and 2 pasted objects the heading reads "3 of 5 copied objects were not pasted:".
    const int nRefused = int(PasteRefusals.size());
    if (nRefused == 1 && nPasted == 0) return PasteRefusals.front().Reason;
    QString text = QStringLiteral("%1 of %2 copied objects were not pasted:").arg(nRefused).arg(nRefused + nPasted);
    // Refusals with the same kind and reason are told once, in the order of their first
    // appearance. Two lines and one arc refused for one reason give two rows, one ending in "(2
    // lines)" and one in "(1 arc)".
    std::vector<bool> told(PasteRefusals.size(), false);
    for (std::size_t i = 0; i < PasteRefusals.size(); ++i) {
        if (told[i]) continue;
        const PasteRefusal &r = PasteRefusals[i];
        int n = 0;
        for (std::size_t j = i; j < PasteRefusals.size(); ++j)
            if (!told[j] && PasteRefusals[j].Kind == r.Kind && PasteRefusals[j].Reason == r.Reason) {
                told[j] = true;
                ++n;
            }
        const char *kind = r.Kind == 'L' ? "line" : r.Kind == 'C' ? "circle" : "arc";
        text += QStringLiteral("\n%1 (%2 %3%4)").arg(r.Reason).arg(n).arg(QLatin1String(kind),
                                                                         n == 1 ? QString() : QStringLiteral("s"));
    }
    return text;
}

void DwgComplete::PasteFromBuffer(QString &error, float x, float y) {
    error.clear();
    ++RedrawSuspend;
    UnselectAll(false);
    float dx = 0, dy = 0;
    // In the frame of the copy, the low corner of the copied box goes to (x, y): a box starting at
    // (10, 20) pasted at (50, 60) is shifted by (40, 40). In another frame the shift stays 0 and
    // the objects keep their coordinates.
    if (PasteFrame == CurrentFrame) {
        dx = float(double(x) - PasteBox.minX);
        dy = float(double(y) - PasteBox.minY);
    }
    // The counts from before the paste tell afterwards how many lines and arcs it appended, and
    // the old point count is the level to cut back to when it appended none.
    const int points = PointCount, lines = LineCount, arcs = ArcCount;
    PasteRefusals.clear();
    DwgTopLayer::PasteFromBuffer(error, dx, dy);
    // A paste that made no copy (refused, or its objects are gone) changes nothing.
    const int nPasted = (LineCount - lines) + (ArcCount - arcs);
    const bool pasted = nPasted > 0;
    if (!pasted) DropPointsAbove(points);
    QStringList said;
    if (!PasteRefusals.empty()) said << PasteRefusalText(nPasted);
    const QString leftOut = PasteLeftOutText();
    if (!leftOut.isEmpty()) said << leftOut;
    if (!error.isEmpty()) said << error;
    // Refusals, kinds left out and the layers' own error come back as one text. It can be filled
    // although objects were pasted, so a text here does not mean that the drawing is unchanged.
    error = said.join(QLatin1Char('\n'));
    UpdatePointMarks(false);
    if (pasted) ChangedGeometry();
    --RedrawSuspend;
    Redraw();
}

// ---------------------------------------------------------------------------
// Drawing

void DwgComplete::Redraw() {
    if (!Editor().HasPaintBox() || RedrawSuspend != 0) return;
    // A redraw inside a paused command must leave the search paused.
    const bool hoverWasOn = Editor().PauseHoverSearch();
    const std::uint32_t start = platform::TickCountMs();
    BeginUpdate();
    // The outline has to go before the background is painted. It is drawn by exclusive-or, so
    // erasing it later on the fresh picture would make it appear instead of vanish.
    EraseSelectionRect();
    // This state is also the way to stop: AbortRedraw changes it to RsAbort, and the stages below
    // test it before they start. The closing steps still run, so the update is ended and the hover
    // search set back in an aborted redraw too.
    RedrawState = RsDrawing;
    DrawnGridCells = 0;
    DrawBackground();
    if (RedrawState == RsDrawing) {
        // Blocks and grids lie under everything; texts of the current frame and
        // flags of every frame under the edges.
        BuildOrderTable();
        if (ViewMode == 1) {
            if (MaterialPattern)
                DrawMultiMaterialBlocks();
            else
                DrawBlocks();
        } else if (ViewMode == 2) {
            if (ColourGridsByMaterial) DrawBlocks();
            DrawGrids();
        }
        DwgFlags::Redraw();
        for (int pass = 0; pass <= 2 && RedrawState == RsDrawing; ++pass) DwgEdgeTop::Redraw(pass);
        if (ViewMode == 2 && RedrawState == RsDrawing) DrawEdgeNodes();
        if (!FastMode && RedrawState == RsDrawing) DwgPoints::Redraw();
        if (ViewMode == 2 && !FastMode && (ShowCoinsideMarks || ShowAutoCoinsideMarks)) DrawMarks();
        // The base edge that "Auto Grid By Blocks" measures its blocks' edges by.
        if (ViewMode == 2 && !FastMode && GridViewMode == GsmAutoByBlocks) DrawBaseEdgeMarks();
        if (RedrawState == RsDrawing) DrawMarkers();
        if (!ErrorsShown) DrawIds();
    }
    if (MarkerArrowShown) {
        // The arrow is drawn inverting: drawing it once more after the background shows it.
        MarkerArrowShown = false;
        DrawMarkerArrow();
    }
    if (ErrorsShown) DrawFaultyMarks();
    EndUpdate();
    const std::uint32_t now = platform::TickCountMs();
    // Only a full redraw that ran to its end is a usable measure of drawing time. The comparison
    // also leaves the old value in place when no tick passed or when the 32-bit tick counter
    // wrapped in between.
    if (!FastMode && RedrawState == RsDrawing && now > start) LastRedrawTime = now - start;
    RedrawState = RsIdle;
    IdsPending = false;
    if (!FastMode && OnAfterDraw) OnAfterDraw();
    Editor().SetHoverSearch(hoverWasOn);
}

void DwgComplete::AbortRedraw() {
    // Only a running redraw can be aborted. In the idle state the request is dropped, since an
    // RsAbort set there would make DrawSelectionRect refuse to draw until a Redraw set the state
    // back.
    if (RedrawState == RsDrawing) RedrawState = RsAbort;
}

void DwgComplete::DrawSelected() {
    BeginUpdate();
    DwgTopLayer::DrawSelected();
    EndUpdate();
}

void DwgComplete::DrawIds() {
    if (DragMode || AbortPending()) return;
    BeginUpdate();
    if (ShowObjectIds) DwgEdgeTop::DrawIds();
    if (ShowPointIds) DwgPoints::DrawIds();
    EndUpdate();
}

void DwgComplete::SetDragMode(bool on) {
    DragMode = on;
    // The hovered point is cleared before it is drawn again, so that DrawPoint no longer finds it
    // as the hovered one.
    if (on && HoveredPoint != 0) {
        const int n = HoveredPoint;
        HoveredPoint = 0;
        DrawPoint(0, n);
    }
}

void DwgComplete::SetSelectedColor(int code) {
    BeginUpdate();
    DwgTopLayer::SetSelectedColor(code);
    EndUpdate();
}

void DwgComplete::SetSelectedWidth(int width) {
    BeginUpdate();
    DwgTopLayer::SetSelectedWidth(width);
    EndUpdate();
}

// Every pixel of the outline exactly once, so an exclusive-or outline shows its
// corners and a second drawing takes it away again.
void DwgComplete::DrawOutlineOnce(const PixelRect &r) {
    // Each side stops one pixel short of the corner where the next begins. For a rectangle from
    // (0, 0) to (10, 5) they run (0,0)-(9,0), (10,0)-(10,4), (10,5)-(1,5) and (0,5)-(0,1). This
    // counts on DrawScreenLine painting both of its end pixels.
    DrawScreenLine(r.Left, r.Top, std::max(r.Left, r.Right - 1), r.Top);
    if (r.Bottom == r.Top) return;
    DrawScreenLine(r.Right, r.Top, r.Right, r.Bottom - 1);
    if (r.Right == r.Left) return;
    DrawScreenLine(r.Right, r.Bottom, r.Left + 1, r.Bottom);
    DrawScreenLine(r.Left, r.Bottom, r.Left, r.Top + 1);
}

void DwgComplete::DrawSelectionRect(int left, int top, int right, int bottom) {
    // The old outline is erased with its own stored corners, so this must come before
    // selectionRect is overwritten. If drawing is not possible now, selectionRectShown stays false
    // and a later erase does nothing.
    EraseSelectionRect();
    if (RedrawState != RsIdle || DrawingSuspended()) return;
    selectionRect = {std::min(left, right), std::min(top, bottom), std::max(left, right),
                     std::max(top, bottom)};
    BeginUpdate();
    SetPen(PmXor, PsSolid, SchemeColor(6), 0);
    DrawOutlineOnce(selectionRect);
    EndUpdate();
    selectionRectShown = true;
}

void DwgComplete::EraseSelectionRect() {
    if (!selectionRectShown) return;
    selectionRectShown = false;
    if (DrawingSuspended()) return;
    BeginUpdate();
    SetPen(PmXor, PsSolid, SchemeColor(6), 0);
    DrawOutlineOnce(selectionRect);
    EndUpdate();
}

// ---------------------------------------------------------------------------
// Selection

void DwgComplete::UnselectAll(bool redraw) {
    SelectionCounter = 0;
    bool changed = false;
    // Listeners hear of the call even when nothing was selected, but a redraw follows only if the
    // clearing really changed something.
    ClearSelection(changed);
    if (OnSelectionChanged) OnSelectionChanged();
    if (redraw && changed) Redraw();
}

int DwgComplete::CountSelected(const QString &kinds) const {
    int count = 0;
    DwgTopLayer::CountSelected(kinds, count);
    return count;
}

void DwgComplete::SelectAtScreenPoint(const QString &kinds, int mode, bool &found, int mouseX,
                                      int mouseY) {
    found = false;
    BeginUpdate();
    float x, y;
    ScreenToModel(mouseX, mouseY, x, y);
    SelectNear(kinds, mode, found, x, y);
    if (found) {
        ClearErrorDisplay();
        if (ShiftKeyDown() && (mode == 0 || mode == 2) && LastPickKind != 'P') {
            SeedConnected();
            // One round may add an object whose neighbours were already looked at in that round,
            // so rounds are repeated until one of them changes nothing.
            for (bool changed = true; changed;) {
                changed = false;
                GrowConnected(mode, changed);
            }
        }
    } else {
        LastPickP1 = LastPickP2 = 0;
    }
    DrawAllPoints();
    if (IdsPending && RedrawState == RsIdle) {
        DrawIds();
        IdsPending = false;
    }
    EndUpdate();
}

void DwgComplete::SelectInScreenRect(const QString &kinds, char mode, int left, int top,
                                     int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    bool onAxis = false;
    if (AxisSym) {
        const int ax = ViewOrigin.X;
        const bool right_ = IsSideShown(1), left_ = IsSideShown(2);
        // ViewOrigin.X is the screen column of the symmetry axis. With one side shown, the
        // rectangle is cut to that side, and one lying wholly on the hidden side selects nothing.
        if (right_ && !left_) {
            if (right <= ax) return;
            left = std::max(left, ax);
        } else if (left_ && !right_) {
            if (left >= ax) return;
            right = std::min(right, ax);
        } else if (left < ax && right > ax) {
            // With both sides shown, a rectangle across the axis keeps its wider part. From 80 to
            // 150 with the axis at 100, the parts are 20 and 50 wide, so left becomes 100.
            if (ax - left < right - ax)
                left = ax;
            else
                right = ax;
            onAxis = true;
        }
    }
    float x1, y1, x2, y2;
    ScreenToModel(left, top, x1, y1);
    ScreenToModel(right, bottom, x2, y2);
    BoundsType box;
    OrderPair(x1, x2, box.minX, box.maxX);
    OrderPair(y1, y2, box.minY, box.maxY);
    // Where the rectangle was cut at the axis, the low x of the box is put a hair below 0, so that
    // objects lying exactly on the axis are not lost to rounding.
    if (onAxis) box.minX = -1e-10f;
    BeginUpdate();
    SelectInRect(kinds, mode, box);
    DrawAllPoints();
    EndUpdate();
}

void DwgComplete::SelectOneContactObjects(int &n) {
    UnselectAll(true);
    n = 0;
    DwgTopLayer::SelectOneContactObjects(n);
}

void DwgComplete::FindBoundAtScreenPoint(int mouseX, int mouseY, std::uint16_t &key,
                                         bool &found) const {
    float x, y;
    ScreenToModel(mouseX, mouseY, x, y);
    // A negative best distance stands for no boundary found yet, and it is still negative at the
    // end when nothing lies within 3 pixels. At Scale 2 that reach is 1.5 model units.
    double best = -1;
    key = 0;
    DwgTopLayer::FindBoundAtScreenPoint(best, key, x, y, 3.0f / Scale);
    found = best >= 0;
}

void DwgComplete::MarkObjectsNearMouse(int mouseX, int mouseY, int &n) {
    float x, y;
    ScreenToModel(mouseX, mouseY, x, y);
    n = 0;
    DwgTopLayer::MarkObjectsNearMouse(n, x, y);
}

void DwgComplete::GetFlaggedBounds(int element, bool &any, ModelBox &box) const {
    box = ModelBox();
    DwgTopLayer::GetFlaggedBounds(element, box);
    any = box.Started;
}

void DwgComplete::GetSelectedCoordsText(char &kind, QString &text) const {
    kind = '-';
    text.clear();
    // A coordinate text describes a single object, so with none or several selected the caller
    // gets the kind '-' and an empty text.
    if (CountSelected(QStringLiteral("L,A,S,P")) != 1) return;
    DwgTopLayer::GetSelectedCoordsText(kind, text);
}

void DwgComplete::ClassifyIdList(const QString &idList, QString &notFound, QString &otherFrame,
                                 QString &outsideView) {
    notFound.clear();
    otherFrame.clear();
    outsideView.clear();
    int pos = 0;
    QString token;
    while (NextToken(pos, idList, QLatin1Char(','), token)) {
        bool ok = false;
        const int id = token.trimmed().toInt(&ok);
        // A token that is no id is reported with the ids not found.
        int result = 0;
        if (ok) MarkById(id, result);
        if (result == 0)
            AddListItem(notFound, token.trimmed());
        else if (result == 2)
            AddListItem(otherFrame, token.trimmed());
        else if (result == 3)
            AddListItem(outsideView, token.trimmed());
    }
}

// ---------------------------------------------------------------------------
// Editing

void DwgComplete::MoveSelected(float dx, float dy) {
    DwgTopLayer::MoveSelected(dx, dy);
    if (OnSelectionChanged) OnSelectionChanged();
}

void DwgComplete::MoveSelectedByPixels(int dx, int dy) {
    if (std::abs(dx) <= 0 && std::abs(dy) <= 0) return;
    // Pixels become model units by the scale: 10 pixels at Scale 4 move the objects by 2.5 units.
    MoveSelected(float(dx / double(Scale)), float(dy / double(Scale)));
}

void DwgComplete::CopySelected(char kind, QString &error, double angle, double a, double b,
                               double c, double d) {
    error.clear();
    DwgTopLayer::CopySelected(kind, error, angle, a, b, c, d);
    UpdatePointMarks(true);
}

// Removes points by two rules. A stand-alone point goes only when the caller asks for it, the
// point is selected and no object uses it; any other point goes as soon as no object uses it,
// selected or not. The result flag is set on a removal but not cleared first, so callers must
// start it at false.
void DwgComplete::DeletePointsWhere(bool selectedStandAloneToo, bool &any) {
    MarkUsedPoints(Of::UsedPoint);
    // A removal moves the following points down by one number, so the index stays where it is to
    // look at the point that took the place. PointCount is read anew in each round for the same
    // reason.
    for (int i = 1; i <= PointCount;) {
        PointRecType &p = Points[i];
        p.UseCount = 0;
        const bool used = HasMark(p.Flags, Of::UsedPoint);
        const bool remove = p.StandAlone
                                ? (selectedStandAloneToo && HasMark(p.Flags, Of::Selected) && !used)
                                : !used;
        if (remove) {
            HookPointDeleted(i);
            any = true;
        } else {
            ++i;
        }
    }
}

void DwgComplete::DeleteSelected(int mode) {
    (void)mode;
    ++RedrawSuspend;
    // Objects go before points: a point whose last object is deleted here is seen as unused by
    // DeletePointsWhere and goes with it.
    DeleteByFlagBit(Of::Selected);
    bool any = false;
    DeletePointsWhere(true, any);
    IdsReleased = true;
    UpdatePointMarks(false);
    if (OnSelectionChanged) OnSelectionChanged();
    --RedrawSuspend;
    Redraw();
}

void DwgComplete::DeleteUnusedPoints(bool &any) {
    any = false;
    bool changed = false;
    // Bad objects are removed first, because the points they alone were using become unused by it.
    RemoveBadObjects(changed);
    DeletePointsWhere(false, any);
}

// The result is 2 when one object has two of the selected points, which a merge would put into one
// place. It is 1 when two selected points lie more than 30 pixels apart on the screen, and 0
// otherwise. Points 0.5 units apart at Scale 100 are 50 pixels apart and give 1.
void DwgComplete::CheckPointsToMerge(int &result) const {
    result = 0;
    bool twoOnOne = false;
    AnyObjectWithTwoSelectedPoints(twoOnOne);
    if (twoOnOne) {
        result = 2;
        return;
    }
    double largest = 0;
    for (int i = 1; i <= PointCount; ++i) {
        if (!HasMark(Points[i].Flags, Of::Selected)) continue;
        for (int j = i + 1; j <= PointCount; ++j)
            if (HasMark(Points[j].Flags, Of::Selected))
                largest = std::max(largest, double(Dist(Points[i].X, Points[i].Y, Points[j].X,
                                                        Points[j].Y)));
    }
    if (largest * Scale > 30) result = 1;
}

void DwgComplete::MergeSelectedPoints() {
    int kept = 0;
    FirstSelectedPoint(kept);
    if (kept == 0) FindFirstSelectedPoint(kept);
    if (kept == 0) return;
    const std::int32_t keptId = Points[kept].Id;
    // Ids stay put while numbers shift under the removals.
    std::vector<std::int32_t> others;
    for (int i = 1; i <= PointCount; ++i)
        if (i != kept && HasMark(Points[i].Flags, Of::Selected)) others.push_back(Points[i].Id);
    for (std::int32_t id : others) {
        const int old = FindPointByIdExact(id);
        const int keptNow = FindPointByIdExact(keptId);
        if (old == 0 || keptNow == 0) continue;
        // Removing a lower number shifts the kept point down. With the kept point at 7, removing 3
        // makes it 6, while removing 9 leaves it at 7. ReplacePoint needs the number that holds
        // after the removal.
        const int keptAfter = keptNow > old ? keptNow - 1 : keptNow;
        // The table first: the splines clean their lists on the renumbered points.
        DwgPoints::DeletePoint(old);
        ReplacePoint(old, keptAfter);
    }
    IdsReleased = true;
    bool any = false;
    DeleteUnusedPoints(any);
    UnselectAll(false);
    CountPointUse();
    Redraw();
}

void DwgComplete::UnlinkAtCommonPoint(QString &error) {
    error.clear();
    if (CountSelected(QStringLiteral("L,A,S")) < 2) {
        error = QStringLiteral("Select two or more objects with common point before using this tool.");
        return;
    }
    MarkCommonPoint();
    // The count is fixed before the loop, so points that unlinking may append are not examined in
    // turn.
    const int n = PointCount;
    bool anyMarked = false;
    for (int i = 1; i <= n && error.isEmpty(); ++i) {
        if (!HasMark(Points[i].Flags, Of::WorkMark)) continue;
        anyMarked = true;
        bool used = false;
        IsPointUsedByUnselected(i, used);
        // The counter starts at 1 where an unselected object still holds the point and at 0 where
        // only selected ones do, so that UnlinkPoint can tell the two cases apart.
        int counter = used ? 1 : 0;
        UnlinkPoint(counter, i, error);
    }
    if (!anyMarked) {
        error = QStringLiteral("All objects selected must have one common point.");
        return;
    }
    if (!error.isEmpty()) return;
    CountPointUse();
    UnselectAll(false);
    Redraw();
}

int DwgComplete::CountMarkedPassingThrough(int element, float x, float y) const {
    int n = 0;
    for (int i = 1; i <= LineCount; ++i)
        n += HasMark(Lines[i].Flags, element) && Lines[i].Frame == CurrentFrame && LinePassesThrough(i, x, y);
    for (int i = 1; i <= ArcCount; ++i)
        n += HasMark(Arcs[i].Flags, element) && Arcs[i].Frame == CurrentFrame && ArcPassesThrough(i, x, y);
    for (int i = 1; i <= SplineCount; ++i) n += HasMark(Splines[i].Flags, element) && SplinePassesThrough(i, x, y);
    return n;
}

int DwgComplete::CountMarkedSplitAt(int element, float x, float y) const {
    // Those that pass through the point away from their own ends: a split there cuts them.
    const double zero2 = double(GeomZero) * GeomZero;
    // An end must lie farther than GeomZero from the place. A line from (0, 0) to (10, 0) counts
    // at (5, 0) but not at (10, 0). The missing point 0 counts as away, and circles skip the test
    // because they have no ends to be cut at.
    auto away = [&](int p) { return p == 0 || DistSqr(Points[p].X, Points[p].Y, x, y) > zero2; };
    int n = 0;
    for (int i = 1; i <= LineCount; ++i)
        n += HasMark(Lines[i].Flags, element) && Lines[i].Frame == CurrentFrame && LinePassesThrough(i, x, y) &&
             away(Lines[i].P1) && away(Lines[i].P2);
    for (int i = 1; i <= ArcCount; ++i)
        n += HasMark(Arcs[i].Flags, element) && Arcs[i].Frame == CurrentFrame && ArcPassesThrough(i, x, y) &&
             (Arcs[i].IsCircle() || (away(Arcs[i].StartPoint) && away(Arcs[i].EndPoint)));
    for (int i = 1; i <= SplineCount; ++i) {
        int first = 0, last = 0;
        GetSplineEnds(i, first, last);
        n += HasMark(Splines[i].Flags, element) && SplinePassesThrough(i, x, y) && away(first) && away(last);
    }
    return n;
}

// Names the marked objects of the current frame that have an end at the place. Circles are passed
// over because their EndPoint is a point on the circle and not an end.
QStringList DwgComplete::MarkedEndingAt(int element, float x, float y) const {
    // The split's own measure of an end at the place (SamePlace).
    auto at = [&](int p) {
        return p != 0 && std::fabs(double(Points[p].X) - x) < GeomZero && std::fabs(double(Points[p].Y) - y) < GeomZero;
    };
    QStringList names;
    for (int i = 1; i <= LineCount; ++i)
        if (HasMark(Lines[i].Flags, element) && Lines[i].Frame == CurrentFrame && (at(Lines[i].P1) || at(Lines[i].P2)))
            names << ObjectName(Lines[i].Id);
    for (int i = 1; i <= ArcCount; ++i)
        if (HasMark(Arcs[i].Flags, element) && Arcs[i].Frame == CurrentFrame && !Arcs[i].IsCircle() &&
            (at(Arcs[i].StartPoint) || at(Arcs[i].EndPoint)))
            names << ObjectName(Arcs[i].Id);
    for (int i = 1; i <= SplineCount; ++i) {
        int first = 0, last = 0;
        GetSplineEnds(i, first, last);
        if (HasMark(Splines[i].Flags, element) && Splines[i].Frame == CurrentFrame && (at(first) || at(last)))
            names << ObjectName(Splines[i].Id);
    }
    return names;
}

bool DwgComplete::MarkedObjectPassesThrough(int element, float x, float y) const {
    return CountMarkedPassingThrough(element, x, y) > 0;
}

// Picks the existing point at which a split near (x, y) should take place, or 0 when none fits.
// Points within the distance are collected first and then ranked by the number of marked objects
// through them: a point with 3 objects at 6 pixels wins over one with 2 objects at 1 pixel.
int DwgComplete::FindSplitPoint(int element, float distance, float x, float y) const {
    // Corners, ends and the points inside polylines count alike; a point that no
    // object to split passes through (a circle's centre, a point beside the edge)
    // would move the edge to it.
    std::vector<std::pair<double, int>> near;
    const double d2 = double(distance) * distance;
    for (int i = 1; i <= PointCount; ++i) {
        const PointRecType &p = Points[i];
        if (p.Frame != CurrentFrame) continue;
        if (std::fabs(p.X - x) > distance || std::fabs(p.Y - y) > distance) continue;
        const double dx = double(p.X) - x, dy = double(p.Y) - y;
        if (dx * dx + dy * dy < d2) near.emplace_back(dx * dx + dy * dy, i);
    }
    // Where more of the objects meet comes first (a foot beside a corner is where
    // the cure splits), then the nearest; none where fewer meet than at (x, y).
    const int need = std::max(1, CountMarkedPassingThrough(element, x, y));
    // A crossing beside a corner where the objects only end stays the crossing:
    // the corner would split nothing.
    const bool crossing = CountMarkedSplitAt(element, x, y) >= 2;
    int best = 0, bestCount = 0;
    double bestD = 0;
    const double zero2 = double(GeomZero) * GeomZero;
    for (const auto &[d, i] : near) {
        const int count = CountMarkedPassingThrough(element, Points[i].X, Points[i].Y);
        // An arc's middle point is a place to cut that arc alone: any other object
        // cut there would bend by as much as the point lies off it.
        bool inner = false;
        int ends = 0;
        PointUse(i, inner, ends);
        if (inner && ends == 0) {
            // count holds every marked object through the point, middleOf only the arcs that have
            // it as their middle point. A count of 2 with middleOf 1 means that some other object
            // passes there too, so the point is skipped.
            int middleOf = 0;
            for (int a = 1; a <= ArcCount; ++a)
                middleOf += Arcs[a].MiddlePoint == i && HasMark(Arcs[a].Flags, element) &&
                            Arcs[a].Frame == CurrentFrame && ArcPassesThrough(a, Points[i].X, Points[i].Y);
            if (count > middleOf) continue;
        }
        // A point at the place itself is the place.
        if (d <= zero2 && count > 0 && (best == 0 || bestD > zero2 || d < bestD)) {
            best = i;
            bestCount = count;
            bestD = d;
            continue;
        }
        // Once a point at the place itself is chosen, the ranking by count is over; only the test
        // above can still replace it, by a point that lies closer yet.
        if (best != 0 && bestD <= zero2) continue;
        if (crossing && CountMarkedSplitAt(element, Points[i].X, Points[i].Y) == 0) continue;
        if (count >= need && (best == 0 || count > bestCount || (count == bestCount && d < bestD))) {
            best = i;
            bestCount = count;
            bestD = d;
        }
    }
    return best;
}

int DwgComplete::SplitAtPoint(int mode, QString &error, float x, float y) {
    error.clear();
    // Both ways out of the method switch the check on again. A new return added below has to do so
    // too, or it stays off for later edits.
    DuplicateCheck = false;
    const int element = mode == 0 ? int(Of::Selected) : mode;
    int n = FindSplitPoint(element, 8.0f / Scale, x, y);
    // Where no object passes there is nothing to split, and no point is made.
    if (n == 0 && !MarkedObjectPassesThrough(element, x, y)) {
        DuplicateCheck = true;
        return 0;
    }
    // Each object split gives way to two. Counted before the cleanup: halves
    // lying on each other within the zero are made one there, yet both objects
    // were split.
    const int edgesBefore = LineCount + ArcCount + SplineCount;
    // The halves are appended while the split objects are still in their tables, so the counts
    // rise by 2 for each: 3 split objects give 6 more entries, and 6 / 2 = 3. The division must
    // therefore come before the deletion.
    int split = 0;
    if (n == 0) {
        AddPoint(error, x, y);
        if (error.isEmpty()) n = PointCount;
    }
    if (n != 0) {
        ++RedrawSuspend;
        // Mode 0 splits the selected objects; another mode names the mark that the
        // objects to split carry (the split tool marks those near the mouse).
        if (mode == 0) {
            DwgTopLayer::SplitAtPoint(Of::Selected, n, error);
            split = (LineCount + ArcCount + SplineCount - edgesBefore) / 2;
            DeleteSelected(mode);
        } else {
            DwgTopLayer::SplitAtPoint(mode, n, error);
            split = (LineCount + ArcCount + SplineCount - edgesBefore) / 2;
            DeleteByFlagBit(mode);
            // DeleteSelected sets this by itself in the other branch; DeleteByFlagBit is called
            // directly here, so the freed ids are announced by hand.
            IdsReleased = true;
        }
        bool any = false;
        DeleteUnusedPoints(any);
        UpdatePointMarks(false);
        --RedrawSuspend;
    }
    DuplicateCheck = true;
    Redraw();
    return split;
}

void DwgComplete::BreakObjectsAt(int mouseX, int mouseY, bool &found, float &x, float &y) {
    found = false;
    float px, py;
    ScreenToModel(mouseX, mouseY, px, py);
    // The click is the answer until something better is found, so a caller that gets found as
    // false still has a usable position.
    x = px;
    y = py;
    const double tol = 12.0 / Scale;
    int marked = 0;
    DwgTopLayer::MarkObjectsNearMouse(marked, px, py);
    // Each round tries to find one place common to all marked objects. If there is none, the
    // object farthest from the click loses its mark and the rest are tried, down to a single
    // object or none.
    for (;;) {
        int n = 0;
        std::vector<NearObjectRef> table;
        CollectNearObjects(n, table);
        if (n > MaxNearObjects) {
            ErrorBox(Editor().CurrentPageWindow(), QStringLiteral("Too many objects to break."),
                     QString());
            return;
        }
        if (n == 0) return;
        if (n == 1 && table[0].Kind == 'L') {
            float x1, y1, x2, y2;
            GetLineCoords(table[0].Number, x1, y1, x2, y2);
            found = PerpendicularFoot(x1, y1, x2, y2, px, py, x, y);
            return;
        }
        if (n == 1 && table[0].Kind == 'A' && ComputeArcGeometry(table[0].Number)) {
            // The point of the arc's circle towards the mouse.
            const ArcRecType &a = Arcs[table[0].Number];
            // The y difference is turned round because arc angles take y upwards. With the centre
            // at (10, 10), radius 5 and the mouse at (10, 2), the angle is a quarter turn and the
            // point becomes (10, 5), on the side of the mouse.
            const double u = DirectionAngle(float(double(px) - a.CentreX), float(double(a.CentreY) - py));
            x = float(a.CentreX + a.Radius * std::cos(u));
            y = float(a.CentreY - a.Radius * std::sin(u));
            found = true;
            return;
        }
        // Pattern search for the point nearest to all marked objects.
        auto f = [&](double qx, double qy) {
            double sum = 0;
            SumSqDistances(n, table, sum, float(qx), float(qy));
            return sum;
        };
        // The search starts at the click with a step of one pixel. It moves to the first of the
        // four neighbours with a smaller sum, and when none is smaller it divides the step by 4.
        // Trial points are held within 12 pixels of the click, so the result cannot wander off to
        // a distant crossing.
        double cx = px, cy = py, fc = f(cx, cy), step = 1.0 / Scale;
        int order[4] = {0, 1, 2, 3};
        static const int dirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        int divisions = 0;
        // At Scale 1 the step falls from 1 to below 1e-6 after 10 divisions. At least 4 divisions
        // are made even if the first step is already tiny, and guard ends the search should the
        // sum keep shrinking by minute amounts.
        for (int guard = 0; (step > 1e-6 || divisions < 4) && guard < 1000000; ++guard) {
            bool improved = false;
            for (int k = 0; k < 4 && !improved; ++k) {
                const int d = order[k];
                const double tx = std::clamp(cx + dirs[d][0] * step, px - tol, px + tol);
                const double ty = std::clamp(cy + dirs[d][1] * step, py - tol, py + tol);
                const double ft = f(tx, ty);
                if (ft < fc) {
                    cx = tx;
                    cy = ty;
                    fc = ft;
                    improved = true;
                    // The direction that helped is tried first next time: success at k = 2 turns
                    // the order 0 1 2 3 into 2 0 1 3. A long run in one direction then costs one
                    // evaluation for each step.
                    std::rotate(order, order + k, order + k + 1);
                }
            }
            if (!improved) {
                step /= 4;
                ++divisions;
            }
        }
        // They meet only where each passes within the zero of the point: a near
        // approach beside the click is no common point, and the click splits the
        // nearest object where it was clicked.
        if (fc < double(GeomZero) * GeomZero) {
            found = true;
            x = float(cx);
            y = float(cy);
            return;
        }
        // No common crossing: drop the farthest object and try the rest.
        double best = -1;
        std::int32_t id = 0;
        FarthestNearObject(best, id, px, py);
        if (id == 0) return;
        DropNearMark(id);
    }
}

void DwgComplete::EditSelectedByText(const QString &text, QString &error) {
    error.clear();
    // The box is emptied first, so that what an earlier command added has no influence on where
    // the view goes after this one.
    NewObjectsBox = ModelBox();
    DwgTopLayer::EditSelectedByText(text, error);
    UpdatePointMarks(true);
    if (error.isEmpty()) BringNewObjectsIntoView();
}

void DwgComplete::AddObjectByText(char kind, const QString &text, QString &error) {
    error.clear();
    NewObjectsBox = ModelBox();
    DwgTopLayer::AddObjectByText(kind, text, error);
    UpdatePointMarks(true);
    if (error.isEmpty()) BringNewObjectsIntoView();
}

void DwgComplete::SetAxisOrigin(int mouseX, int mouseY) {
    float x, y;
    ScreenToModel(mouseX, mouseY, x, y);
    GetHoveredOrSnapped(x, y);
    AxisOrigin = {x, y};
    ChangedGeometry();
}

void DwgComplete::ResetAxisOrigin() { AxisOrigin = {}; }

void DwgComplete::MouseToModel(int mouseX, int mouseY, float &x, float &y) const {
    ScreenToModel(mouseX, mouseY, x, y);
    // A hovered point takes precedence over the snapped position, so the result has exactly the
    // coordinates of that point.
    SnapIfActive(x, y);
    if (ValidPoint(HoveredPoint)) {
        x = Points[HoveredPoint].X;
        y = Points[HoveredPoint].Y;
    }
}

void DwgComplete::FollowMouseForHover(int mouseX, int mouseY) {
    if (!ValidPoint(HoveredPoint)) return;
    const int n = HoveredPoint;
    float x, y;
    ScreenToModel(mouseX, mouseY, x, y);
    const double reach = double(HoveredReach) / Scale;
    if (DistSqr(Points[n].X, Points[n].Y, x, y) < reach * reach) return;
    // Beyond HoveredReach pixels the point is let go. As in SetDragMode, the number is cleared
    // before drawing so the point is shown without its hover state.
    HoveredPoint = 0;
    BeginUpdate();
    DrawPoint(0, n);
    EndUpdate();
}

void DwgComplete::MouseToUser(int mouseX, int mouseY, double &ux, double &uy) const {
    float x, y;
    MouseToModel(mouseX, mouseY, x, y);
    ModelToUser(x, y, ux, uy);
}

// ---------------------------------------------------------------------------
// Point marks

void DwgComplete::UpdatePointMarks(bool draw) {
    const int n = PointCount;
    std::vector<std::uint8_t> nearMark(n + 1, 0);
    // -1 means that near points were not looked for, which differs from 0, looked for and none
    // found.
    NearPointsCount = -1;
    if (MarkNearPoints) {
        NearPointsCount = 0;
        // Sweep over the points of the current frame sorted by x.
        const double tol = 4.0 / Scale;
        std::vector<int> order;
        for (int i = 1; i <= n; ++i)
            if (Points[i].Frame == CurrentFrame) order.push_back(i);
        std::sort(order.begin(), order.end(),
                  [this](int a, int b) { return Points[a].X < Points[b].X; });
        // Keeps a point with several close neighbours from being counted more than once. If points
        // 2, 5 and 9 all lie within 4 pixels of each other, 2 and 5 get the mark, while 5 and 9
        // are counted, giving 2.
        std::vector<std::uint8_t> counted(n + 1, 0);
        for (std::size_t a = 0; a < order.size(); ++a) {
            const PointRecType &p = Points[order[a]];
            for (std::size_t b = a + 1; b < order.size(); ++b) {
                const PointRecType &q = Points[order[b]];
                // The points are sorted by x, so from here on each further one is at least as far
                // away and the inner loop can end. Without the sort this would miss pairs.
                if (double(q.X) - p.X >= tol) break;
                if (std::fabs(double(q.Y) - p.Y) >= tol) continue;
                // The earlier-numbered point of the pair is the one marked.
                const int lo = std::min(order[a], order[b]), hi = std::max(order[a], order[b]);
                nearMark[lo] = 1;
                if (!counted[hi]) {
                    counted[hi] = 1;
                    ++NearPointsCount;
                }
            }
        }
    }
    std::vector<ObjectFlags> objectFlags;
    std::vector<int> counts;
    PointDisplayFlagsAll(objectFlags, counts);
    bool started = false;
    for (int i = 1; i <= n; ++i) {
        ObjectFlags flags = objectFlags[i];
        // A point with fewer than two uses is a free end, so a point used by no object gets this
        // mark as well.
        if (counts[i] < 2) IncludeMark(flags, Of::FreeEnd);
        if (nearMark[i]) IncludeMark(flags, Of::NearPoint);
        bool changed = false;
        // SyncFlagBit stands before the ||, so it runs for each of the marks. The other way round,
        // the first difference would keep the remaining marks from being brought up to date.
        for (int e : {Of::InnerPoint, Of::CentrePoint, Of::FreeEnd, Of::HiddenPoint, Of::NearPoint})
            changed = SyncFlagBit(e, flags, Points[i].Flags) || changed;
        if (changed && draw && RedrawSuspend == 0) {
            BeginUpdateOnce(started);
            DrawPoint(0, i);
        }
    }
    EndUpdateOnce(started);
}

// ---------------------------------------------------------------------------
// View

void DwgComplete::ZoomAt(int mouseX, int mouseY, double factor) {
    if (!std::isfinite(factor) || factor <= 0) return;
    // Remembers the unrounded model position under the mouse. It is taken anew only if the mouse,
    // scale or origin changed since the last zoom, so a series of zooms in one place does not add
    // up the rounding of the origin to whole pixels.
    ZoomAnchor &a = zoomAnchor;
    if (a.Scale != Scale || a.MouseX != mouseX || a.MouseY != mouseY || a.Origin.X != ViewOrigin.X ||
        a.Origin.Y != ViewOrigin.Y)
        a = {mouseX, mouseY, (mouseX - double(ViewOrigin.X)) / Scale, (mouseY - double(ViewOrigin.Y)) / Scale};
    Scale = float(std::clamp(double(Scale) * factor, double(MinScale), double(MaxScale)));
    // Puts the anchor back under the mouse. With the mouse at 100, origin 20 and Scale 2, a.X is
    // 40; a factor of 1.5 gives Scale 3 and origin 100 - 120 = -20. Redrawing and the point marks
    // are left to the caller.
    ViewOrigin.X = int(std::nearbyint(mouseX - a.X * Scale));
    ViewOrigin.Y = int(std::nearbyint(mouseY - a.Y * Scale));
    a.Scale = Scale;
    a.Origin = ViewOrigin;
}

void DwgComplete::ZoomToBox(const ModelBox &boxIn) {
    if (!boxIn.Started) return;
    ModelBox box = boxIn;
    if (AxisSym) {
        // The model box is turned into what the screen shows. An x range of 2 to 10 becomes -10 to
        // -2 when only the left side is shown, and -10 to 10 when both are.
        if (ShowLeftSide && !ShowRightSide) {
            const float a = -box.maxX, b = -box.minX;
            box.minX = a;
            box.maxX = b;
        } else if (ShowLeftSide && ShowRightSide) {
            const float m = std::max(std::fabs(box.minX), std::fabs(box.maxX));
            box.minX = -m;
            box.maxX = m;
        }
    }
    const double w = Editor().PaintBoxWidth(), h = Editor().PaintBoxHeight();
    const double bw = double(box.maxX) - box.minX, bh = double(box.maxY) - box.minY;
    // A negative scale stands for no usable extent yet. A box flat in one direction is fitted by
    // the other alone, and one without any extent leaves the view as it is.
    double s = -1;
    if (bw > 1e-5 && w > 0) s = w / bw;
    if (bh > 1e-5 && h > 0) s = s < 0 ? h / bh : std::min(s, h / bh);
    if (s <= 0) return;
    // The factor 0.95 leaves a margin around the box. A box of 100 by 80 units in a window of 1000
    // by 400 gives 10 and 5; the smaller one fits both ways, so Scale becomes 4.75.
    Scale = float(std::clamp(0.95 * s, double(MinScale), double(MaxScale)));
    const double cx = (double(box.minX) + box.maxX) / 2, cy = (double(box.minY) + box.maxY) / 2;
    ViewOrigin.X = int(std::nearbyint(w / 2 - cx * Scale));
    ViewOrigin.Y = int(std::nearbyint(h / 2 - cy * Scale));
    UpdatePointMarks(false);
    Redraw();
}

void DwgComplete::ShowPage() {
    ModelBox box;
    // Page heights are negated because model y runs downwards.
    box.Extend(0, -double(PageSize.YTo));
    box.Extend(PageSize.Width, -double(PageSize.YFrom));
    ZoomToBox(box);
    NoteFit(box);
}

void DwgComplete::ShowAll() {
    ModelBox box;
    ShowAllBounds(box);
    if (!box.Started) return;
    ZoomToBox(box);
    NoteFit(box);
}

bool DwgComplete::ShowAllWhenOutOfView() {
    ModelBox box;
    ShowAllBounds(box);
    if (!box.Started || Editor().PaintBoxWidth() <= 1 || Editor().PaintBoxHeight() <= 1) return false;
    const ModelBox visible = VisibleModelBox();
    const bool inside = box.minX >= visible.minX && box.maxX <= visible.maxX && box.minY >= visible.minY &&
                        box.maxY <= visible.maxY;
    // As small as BringIntoView takes a box to be lost on the screen.
    const bool dot = (double(box.maxX) - box.minX) * Scale <= 40 && (double(box.maxY) - box.minY) * Scale <= 40;
    // A drawing that is fully visible but no more than 40 pixels wide and high counts as lost too.
    // The result tells the caller whether the view was fitted again.
    if (inside && !dot) return false;
    ShowAll();
    return true;
}

void DwgComplete::NoteFit(const ModelBox &box) {
    fittedBox = box;
    fittedScale = Scale;
    fittedOrigin = ViewOrigin;
}

bool DwgComplete::RefitView() {
    // Refits only if scale and origin are exactly those NoteFit recorded. Any zoom or scroll since
    // then means the user chose another view, which is kept.
    if (!fittedBox.Started || Scale != fittedScale || ViewOrigin.X != fittedOrigin.X ||
        ViewOrigin.Y != fittedOrigin.Y)
        return false;
    const ModelBox box = fittedBox;
    ZoomToBox(box);
    NoteFit(box);
    return true;
}

void DwgComplete::BringIntoView(const ModelBox &box) {
    if (!box.Started) return;
    const double w = Editor().PaintBoxWidth(), h = Editor().PaintBoxHeight();
    const double bw = double(box.maxX) - box.minX, bh = double(box.maxY) - box.minY;
    // The factor divides the scale: above 1 zooms out, below 1 zooms in, and 0 keeps the scale and
    // merely centres the box. A box 2000 pixels wide in a window of 1000 gives 2.1 and then fills
    // about 95 percent of the width.
    double factor = 0;
    if (w > 0 && bw * Scale > w) factor = std::max(factor, bw * Scale * 1.05 / w);
    if (h > 0 && bh * Scale > h) factor = std::max(factor, bh * Scale * 1.05 / h);
    // A tiny box is enlarged until its longer side takes 40 pixels: 10 pixels give 10 / 40 = 0.25,
    // which makes the scale 4 times as large. A box without any extent is left out, as no scale
    // could enlarge it.
    if (bw * Scale <= 40 && bh * Scale <= 40 && (bw > 0 || bh > 0)) {
        factor = std::max(factor, bw * Scale / 40);
        factor = std::max(factor, bh * Scale / 40);
    }
    if (factor > 1e-5) Scale = float(std::clamp(Scale / factor, double(MinScale), double(MaxScale)));
    const double cx = (double(box.minX) + box.maxX) / 2, cy = (double(box.minY) + box.maxY) / 2;
    ViewOrigin.X = int(std::nearbyint(w / 2 - cx * Scale));
    ViewOrigin.Y = int(std::nearbyint(h / 2 - cy * Scale));
}

void DwgComplete::BringNewObjectsIntoView() {
    if (!NewObjectsBox.Started || !Editor().HasPaintBox()) return;
    ModelBox visible = VisibleModelBox();
    if (NewObjectsBox.minX >= visible.minX && NewObjectsBox.maxX <= visible.maxX &&
        NewObjectsBox.minY >= visible.minY && NewObjectsBox.maxY <= visible.maxY)
        return;
    // The view is widened to hold both what was visible and the new objects, so the user keeps
    // sight of the surroundings.
    visible.Extend(NewObjectsBox.minX, NewObjectsBox.minY);
    visible.Extend(NewObjectsBox.maxX, NewObjectsBox.maxY);
    ZoomToBox(visible);
}

// ---------------------------------------------------------------------------
// Validation

void DwgComplete::AnalyzeGeometry(int mode, QString &message, QString &gridMessage,
                                  int &faultyFrame) {
    ValidateGeometry(mode == 1, message, gridMessage, faultyFrame);
    ModelBox box;
    bool any = false;
    GetFlaggedBounds(Of::Faulty, any, box);
    // The view changes only when faulty objects lie outside it. ZoomToBox redraws after it has set
    // the scale, so the Redraw below serves the view that stayed where it was.
    if (any && Editor().HasPaintBox() && !RectInView(box)) {
        ZoomToBox(box);
        return;
    }
    Redraw();
}

// ---------------------------------------------------------------------------
// Text export

QString DwgComplete::ExportToTextFile(const QString &fileName, int frame) {
    // The listing goes to a temporary beside the file, which replaces it only
    // when whole: a failed export keeps the earlier file.
    platform::SafeFile target;
    if (!target.Open(fileName.toStdString())) return QString::fromStdString(target.Error());
    bool ok = OutputTextFile.Rewrite(QString::fromStdString(target.TemporaryPath()));
    if (ok) ExportText(frame);
    // Close stands before the && so that it runs even after a failed Rewrite, and its own result
    // counts because an error may show only when the last data is written. It has to happen before
    // Commit puts the temporary in place of the file.
    ok = OutputTextFile.Close() && ok;
    if (!ok) {
        // The cause is handed to the target so that Error can return it after the Commit below.
        // The system's text for an input/output error serves when no better cause is known.
        const std::string cause = platform::WriteFailureCause(target.TemporaryPath());
        target.Fail(cause.empty() ? std::strerror(EIO) : cause);
    }
    if (!target.Commit()) return QString::fromStdString(target.Error());
    return QString();
}
