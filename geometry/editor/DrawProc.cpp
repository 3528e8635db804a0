/*
 * Runs the drawing tools of the geometry page. Each tool is a function that takes event codes and
 * works as a small state machine. SendModeEvent passes an event to the function held in
 * ModeProcedure, and InstallMode closes the old tool with MeLeave before it opens the new one with
 * MeEnter. The tools share one set of state: the stage that ShowPrompt sets says which click is
 * awaited, and the last mouse position gives drags their step. Edits go to the document behind
 * D(), in general after an undo snapshot that RefuseWith takes back on an error. InitDrawModes has
 * to run first, because D() dereferences the document pointer unchecked.
 */
#include "geometry/editor/DrawProc.h"

#include "foundation/FDialogs.h"
#include "foundation/KbdUtils.h"
#include "foundation/MouseUtils.h"
#include "foundation/Utils.h"
#include "geometry/editor/DrawGeom.h"
#include "geometry/editor/MoveRot.h"
#include "geometry/editor/PBoxEvents.h"
#include "geometry/model/DwComplete.h"
#include "platform/Clock.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

#include <cmath>

// Starts at IdleMode, which ignores its event, so events that arrive before a tool is chosen do
// nothing.
TModeProcedure ModeProcedure = IdleMode;
// The tool that SetAxisMode gives the slot back to when it ends. Null means there is none, and
// SelectMode takes over instead.
TModeProcedure SavedModeProcedure = nullptr;
int PickMode = 0;
// What the read-out measures: 0 nothing, 1 the displacement of a move drag, 2 the line being
// drawn. A tool that sets it has to put it back to 0 when its step ends or is cancelled.
int ReadoutMode = 0;
// Start of the measured distance in user coordinates, filled by StartReadout.
double ReadoutStartX = 0;
double ReadoutStartY = 0;

namespace {

// Set together by InitDrawModes, and nothing here deletes them. The box and the page may be null
// and are tested before a call through them; the document is tested in SendModeEvent, so the modes
// themselves use D() freely.
DwgComplete *doc = nullptr;
TPBoxEv *box = nullptr;
TFormGeom *page = nullptr;
// A QPointer turns null by itself when the label is destroyed, so ShowPrompt and ShowNote then
// fall back to the page's own status panel instead of writing to a dead widget.
QPointer<QLabel> otherStatusLine;

// Indexed by stage, 1 to 3. Slot 0 is not shown: ShowPrompt writes an empty text for stage 0.
QString prompts[4];
// The click the current tool waits for: 1 to 3, or 0 while none is awaited. Apart from the reset
// in InitDrawModes it changes only through ShowPrompt, so showing a prompt is also the step from
// one state of a tool to the next.
int stage = 0;
// Mouse position at the end of the last event of a dragging tool, kept by KeepMouse. The next drag
// event takes its step from here.
int previousX = 0;
int previousY = 0;
// Size in pixels of the selection rectangle that hangs up and to the left of the mouse. It
// outlives single events, so a drag can change it step by step.
int rectW = 10;
int rectH = 10;
// Time of the last drag step that still waits to be snapped. Zero means nothing waits, which is
// why the places that store a time raise it to at least 1.
std::uint32_t lastMoveTime = 0;
// True until the first real step of a drag has stored its undo snapshot. One snapshot then covers
// the many small steps that follow.
bool firstChange = false;
// Set by the line, arc and circle tools that collect several clicks before they add an object.
// IsToolInProgress combines it with the stage.
bool multiClick = false;
// True while a drag step is at work, so a step that arrives from inside the drawing calls is
// dropped rather than nested.
bool moveGuard = false;
int rubberState = 0;  // 0 idle, 1 panning, 2 tracking
std::uint32_t lastPanTime = 0;
// Numbers of the arc and the end point being edited; 0 means none is held.
int heldArc = 0;
int heldPoint = 0;
bool curveStarted = false;
// The cursor saved by "Move Origin".
int savedCursor = 2;
// The last shape asked for through Cursor, kept so that SetAxisMode can save it and put it back.
int currentCursor = 2;

// Auto-panning of the elastic line: shift, edge band, cursor step (pixels), interval.
constexpr int AutoPanShift = 100;
constexpr int AutoPanEdge = 10;
constexpr int AutoPanCursorStep = 40;
constexpr std::uint32_t AutoPanInterval = 250;
constexpr std::uint32_t SnapRestInterval = 300;
constexpr int MinSelectionRect = 5;
constexpr int MergeNearRadius = 12;

const QString Geom = QStringLiteral("Geom");

DwgComplete &D() { return *doc; }
int MX() { return box ? box->MouseX() : 0; }
int MY() { return box ? box->MouseY() : 0; }

// Gives the mouse position in model coordinates, as the tools hand them to markers and to the
// calls that add objects.
void MouseModel(float &x, float &y) { D().ScreenToModel(MX(), MY(), x, y); }

// A tool that was refused changed nothing: it leaves no undo step, and says why.
void RefuseWith(const QString &error) {
    // An empty text means the tool went through, so the undo step stays. The tools can therefore
    // call this at their end without testing the error themselves.
    if (error.isEmpty()) return;
    D().WithdrawUndo();
    ErrorBox(page, error, Geom);
}

void Cursor(int n) {
    currentCursor = n;
    if (page) page->SetCursorShape(n);
}

// Does nothing without a page or when the page has no button of that name, so tools can release
// their button without checks.
void SetButton(const QString &name, bool down) {
    if (!page) return;
    if (QAbstractButton *b = page->Button(name)) {
        // Releasing a button of an exclusive group needs the group's exclusivity off.
        b->setChecked(down);
    }
}

// Tools that use the left drag for themselves turn panning off, otherwise the same drag would also
// move the view. Each of them has to turn it on again on every way out, or the next tool starts
// without it.
void PanningOn(bool on) {
    if (box) box->LeftTimingAllowed = on;
}

// Has to run after an event has used the old position. With the mouse at 100 and then at 104 the
// next step is 4; if it were skipped, the following step would count those 4 pixels again.
void KeepMouse() {
    previousX = MX();
    previousY = MY();
}

void StartReadout() {
    D().MouseToUser(MX(), MY(), ReadoutStartX, ReadoutStartY);
}

// "End": cursor 2, no prompt, SelectMode in the slot; Esc also presses Select.
void EndMode(std::uint8_t event) {
    Cursor(2);
    ShowPrompt(0);
    // The slot is set directly and not through InstallMode, because that would send MeLeave back
    // into the tool that is just ending. Only Esc goes on to EnterSelectMode; on a plain leave the
    // caller fills the slot next.
    ModeProcedure = SelectMode;
    if (event == MeEsc) EnterSelectMode();
}

void SetLinePrompts() {
    if (D().RubberKind == 2) {
        SetPrompt(1, QStringLiteral("Specify top-left corner."));
        SetPrompt(2, QStringLiteral("Specify bottom-right cornert."));
    } else {
        SetPrompt(1, QStringLiteral("Specify starting point."));
        SetPrompt(2, QStringLiteral("Specify ending point."));
    }
}

// Names the button that belongs to the current RubberKind. Both line tools use it to release and
// press their button, so the kind must not change between the two.
QString LineToolButton() {
    switch (D().RubberKind) {
    case 1: return QStringLiteral("SpeedButtonLineFixed");
    case 2: return QStringLiteral("SpeedButtonRect");
    default: return QStringLiteral("SpeedButtonLineFree");
    }
}

void ClearPrompts() {
    for (QString &p : prompts) p.clear();
}

// Rounds the selected points to the grid once the drag has rested.
void SnapAfterMove() {
    // Safe to call repeatedly: without a move since the last snap it returns at once, and it
    // clears the time at its end. It works on the selection, so callers have to run it before they
    // unselect.
    if (lastMoveTime == 0) return;
    // The grid holds only outside drag drawing; the next drag step turns it on again.
    const bool dragging = D().DragMode;
    if (dragging) D().SetDragMode(false);
    D().SnapSelectedToGridAndAxis();
    if (dragging) D().Redraw();
    lastMoveTime = 0;
}

// One drag step of the move modes; mirror: negate dx on the mirrored half.
void DragStep(int dx, int dy, bool snapshot) {
    // A zero step is dropped before anything else happens, so a press without movement neither
    // starts drag drawing nor uses up the undo snapshot.
    if ((dx == 0 && dy == 0) || moveGuard) return;
    moveGuard = true;
    if (!D().DragMode) D().SetDragMode(true);
    if (box) box->SnapCountdown = -1;
    // The snapshot has to be taken before the points move. The flag then stays down, so later
    // steps and later drags share this undo step until MoveMode is entered again, Undo or Redo
    // runs, or SetFirstChange raises the flag.
    if (snapshot && firstChange) {
        D().StoreUndo();
        firstChange = false;
    }
    // The selection is drawn, moved and drawn again within one update, so the three belong
    // together and the move must stay between the two drawings.
    D().BeginUpdate();
    D().DrawSelected();
    D().MoveSelectedByPixels(dx, dy);
    D().DrawSelected();
    D().EndUpdate();
    if (box) box->MovedByDrag = true;
    moveGuard = false;
    // A tick count of 0 would read as "nothing to snap", so it is stored as 1.
    lastMoveTime = std::max<std::uint32_t>(1, platform::TickCountMs());
    if (box) box->SnapCountdown = 0;
}

// Takes the step from the last kept mouse position and drops the axis the direction forbids. From
// (100, 50) to (107, 58) MoveX gives (7, 0), MoveY gives (0, 8) and free movement (7, 8). With
// mirror set and the mouse on side 2, dx changes its sign, so 7 becomes -7.
void MoveDelta(int direction, bool mirror, int &dx, int &dy) {
    dx = direction == MoveY ? 0 : MX() - previousX;
    dy = direction == MoveX ? 0 : MY() - previousY;
    if (mirror && box && box->MouseSide() == 2) dx = -dx;
}

// A drag event of the move modes: the read-out shows the displacement from the
// drag's start and the selection follows the mouse. MoveMode mirrors on the left
// half and stores the first step's undo snapshot; the preset copy stored its own.
void MoveDragEvent(int direction, bool moveMode) {
    // Mode 1 marks a drag that is already running. A move without the button sets it back to 0, so
    // the next drag measures from its own start and not from the previous one's.
    if (ReadoutMode != 1) {
        StartReadout();
        ReadoutMode = 1;
    }
    int dx, dy;
    MoveDelta(direction, moveMode, dx, dy);
    DragStep(dx, dy, moveMode);
}

// The moved points go to the grid once the mouse rested after the last step.
void SnapAfterRest() {
    if (lastMoveTime == 0) return;
    // A copy is handed over so that lastMoveTime keeps the time of the last step whatever the call
    // does with its argument; SnapAfterMove still needs it to be non-zero.
    std::uint32_t t = lastMoveTime;
    if (IntervalPassed(t, SnapRestInterval)) SnapAfterMove();
}

// Leaves early when drag drawing is already off, so no needless redraw happens. Callers that
// redraw by themselves right afterwards pass false.
void DragDrawingOff(bool redraw) {
    if (!D().DragMode) return;
    D().SetDragMode(false);
    if (redraw) D().Redraw();
}

}  // namespace

// ---------------------------------------------------------------------------
// Slot and status line

void InitDrawModes(DwgComplete *document, TPBoxEv *adapter, TFormGeom *form) {
    // Binds the tools to a document and its widgets and puts the shared state back. The former
    // tool gets no MeLeave, so its button and cursor stay as they are. Values not reset here, such
    // as the held arc or the started curve, are set by their own tools on MeEnter.
    doc = document;
    box = adapter;
    page = form;
    otherStatusLine = nullptr;
    ModeProcedure = IdleMode;
    SavedModeProcedure = nullptr;
    ClearPrompts();
    stage = 0;
    rectW = rectH = 10;
    lastMoveTime = 0;
    firstChange = multiClick = moveGuard = false;
    rubberState = 0;
    ReadoutMode = 0;
}

void SendModeEvent(std::uint8_t event) {
    // Without a document the event is dropped, since nearly every mode would dereference it
    // through D().
    if (ModeProcedure && doc) ModeProcedure(event);
}

// The order matters: on MeLeave most tools put SelectMode into the slot themselves, so the new
// mode has to be written after that event, and MeEnter must follow once it is in place.
void InstallMode(TModeProcedure mode) {
    SendModeEvent(MeLeave);
    ModeProcedure = mode;
    SendModeEvent(MeEnter);
}

void SetPrompt(int n, const QString &text) {
    // Numbers outside 1 to 3 are ignored, so a wrong one cannot write past the array.
    if (n >= 1 && n <= 3) prompts[n] = text;
}

void SetStatusLine(QLabel *line) { otherStatusLine = line; }

void ShowPrompt(int n) {
    // A number out of range counts as 0, which clears the line. The stage changes even when there
    // is no label to write to, so the tools work the same without a status line.
    if (n < 0 || n > 3) n = 0;
    stage = n;
    // Comes after the stage is set, so code that asks CurrentStage or IsToolInProgress from here
    // already gets the new state.
    if (page) page->InspectUndoRedo();
    QLabel *line = otherStatusLine ? otherStatusLine.data() : page ? page->PanelStatus() : nullptr;
    if (line) {
        line->setText(QLatin1Char(' ') + (n == 0 ? QString() : prompts[n]));
        // Paints at once instead of waiting for the event loop, so the text is visible even when
        // the tool goes straight on to longer work or opens a dialog.
        line->repaint();
    }
}

// A word on what the last click did, in the prompt's place until the next prompt.
void ShowNote(const QString &text) {
    // Leaves the stage alone, unlike ShowPrompt: the tool still waits for the same click while the
    // note is on show.
    QLabel *line = otherStatusLine ? otherStatusLine.data() : page ? page->PanelStatus() : nullptr;
    if (line) {
        line->setText(QLatin1Char(' ') + text);
        line->repaint();
    }
}

int CurrentStage() { return stage; }

// True only between the first and the last click of a tool that sets multiClick. A circle with its
// centre given is at stage 2 and counts; ContinueCurveMode at stage 2 does not, because it leaves
// the flag down.
bool IsToolInProgress() { return multiClick && stage > 1; }

// Makes the next drag step store a fresh undo snapshot.
void SetFirstChange() { firstChange = true; }

void ClearErrorMarks() {
    if (doc) doc->ClearErrorDisplay();
}

// Presses the Select button and starts SelectMode without sending MeLeave to the tool in the slot.
// A tool that is still open has to be closed first, as CancelTool does.
void EnterSelectMode() {
    if (!doc) return;
    SetButton(QStringLiteral("SpeedButtonSelect"), true);
    // Kept because the MeEnter sent below runs ClearErrorMarks, which would otherwise lose the
    // setting merely by returning to Select.
    const bool shown = doc->ErrorsShown;
    ModeProcedure = SelectMode;
    SendModeEvent(MeEnter);
    // The errors come back at the next redraw.
    doc->ErrorsShown = shown;
}

// Both steps are needed: MeLeave lets the tool tidy up its markers, button and panning but only
// places SelectMode in the slot, and EnterSelectMode then really starts it, with button and
// prompt. A tool may call this from its own Esc branch, since the event comes back to it as
// MeLeave.
void CancelTool() {
    SendModeEvent(MeLeave);
    EnterSelectMode();
}

// ---------------------------------------------------------------------------
// Modes

void IdleMode(std::uint8_t) {}

// A mode laid over another one. It stays active after a click, so the origin can be set several
// times, and on its way out it gives the slot back to the tool it interrupted.
void SetAxisMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        // Has to be read before the next line, which overwrites currentCursor.
        savedCursor = currentCursor;
        Cursor(7);
        D().UnselectAll(true);
        break;
    case MeClick:
        D().SetAxisOrigin(MX(), MY());
        D().Redraw();
        if (box && box->OnMouseMove) box->OnMouseMove();
        break;
    case MeAxesHidden:
    case MeLeave:
    case MeEsc:
        SetButton(QStringLiteral("SpeedButtonSetAxis"), false);
        // The saved tool gets the slot back without MeEnter, so it goes on at the stage it had
        // instead of starting over. The saved pointer is cleared at once, so a later exit cannot
        // bring back an old tool.
        ModeProcedure = SavedModeProcedure ? SavedModeProcedure : SelectMode;
        SavedModeProcedure = nullptr;
        Cursor(savedCursor);
        break;
    default:
        break;
    }
}

// The mode the other tools fall back to. On MeLeave it only clears the prompt and leaves the slot
// alone, because InstallMode writes the next mode there right afterwards.
void SelectMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Click - select an individual object; Shift-Click - select a "
                                    "closed contour by clicking on its boundary."));
        ShowPrompt(1);
        Cursor(2);
        break;
    case MeClick:
        if (page) page->SelectDrawObjects();
        break;
    case MeSpace:
        D().UnselectAll(true);
        break;
    case MeLeave:
        ShowPrompt(0);
        break;
    default:
        break;
    }
}

// Selects what lies in a rectangle whose bottom-right corner is the mouse. Plain moves carry it
// along, a left drag changes its size and a double-click applies it. With the mouse at (200, 150)
// and the starting size of 35 it spans (165, 115) to (200, 150).
void SelectRectMode(std::uint8_t event) {
    auto draw = [] { D().DrawSelectionRect(MX() - rectW, MY() - rectH, MX(), MY()); };
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        if (page) page->ClearBlinkingPoint();
        PanningOn(false);
        rectW = rectH = 35;
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Move mouse keeping left button pressed - specify the rectangle "
                                    "size; Double-Click - apply selection; Ctrl + Double-Click - "
                                    "deselect; Esc-cancel."));
        ShowPrompt(1);
        Cursor(2);
        break;
    case MeMove:
        draw();
        break;
    case MeLeftDrag:
        // The size grows by the same step as the mouse, so the top-left corner stays put: from 200
        // to 210 the width goes from 35 to 45 and the left edge remains at 165. Below the minimum
        // of 5 the size stops shrinking and the whole rectangle moves instead.
        rectW = std::max(MinSelectionRect, rectW + MX() - previousX);
        rectH = std::max(MinSelectionRect, rectH + MY() - previousY);
        draw();
        break;
    case MeDoubleClick: {
        QString kinds;
        // Builds the list of kinds to pick from the two filters. With points and objects both
        // allowed it is "P,F,T,S,L,A", with objects alone "F,T,S,L,A".
        if (D().PointsPickable) kinds = QStringLiteral("P");
        if (D().ObjectsPickable) {
            if (!kinds.isEmpty()) kinds += QLatin1Char(',');
            kinds += QStringLiteral("F,T,S,L,A");
        }
        // The rectangle is taken off before the selection changes and drawn again afterwards, all
        // within one update.
        D().BeginUpdate();
        D().EraseSelectionRect();
        D().SelectInScreenRect(kinds, IsCtrlDown() ? 'N' : 'Y', MX() - rectW, MY() - rectH, MX(),
                               MY());
        draw();
        D().EndUpdate();
        break;
    }
    case MeSpace:
        D().UnselectAll(true);
        break;
    case MeEsc:
    case MeLeave:
        // The rectangle must be erased and panning allowed again on both ways out. Only Esc goes
        // on to start SelectMode in full.
        ShowPrompt(0);
        D().BeginUpdate();
        D().EraseSelectionRect();
        D().EndUpdate();
        PanningOn(true);
        ModeProcedure = SelectMode;
        Cursor(2);
        if (event == MeEsc) EnterSelectMode();
        return;
    default:
        break;
    }
    KeepMouse();
}

void MoveMode(std::uint8_t event) {
    // Read again at each event, so a change of direction takes effect with the next drag step.
    const int direction = page ? page->MoveDirectionSetting : MoveXY;
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Select objects; move objects with the left button."));
        ShowPrompt(1);
        lastMoveTime = 0;
        firstChange = true;
        PanningOn(false);
        Cursor(direction == MoveX ? 9 : direction == MoveY ? 10 : 8);
        break;
    case MeMove:
        // A move without the button means the drag is over, so the next one starts its own
        // read-out.
        ReadoutMode = 0;
        break;
    case MeLeftDrag:
        MoveDragEvent(direction, true);
        break;
    case MeTick:
        SnapAfterRest();
        break;
    case MeClick:
        // A click after a drag first ends drag drawing and puts the moved points on the grid, and
        // only then changes the selection. The other way round, the snap would reach the newly
        // selected objects and miss the moved ones.
        if (D().DragMode) {
            D().SetDragMode(false);
            if (D().ViewMode == 0) D().SnapSelectedToGrid();
            D().Redraw();
        }
        if (page) page->SelectDrawObjects();
        break;
    case MeSpace:
        // The snap works on the selected points, so it has to come before they are unselected.
        SnapAfterMove();
        D().UnselectAll(true);
        DragDrawingOff(true);
        break;
    case MeUndoRedo:
        // The step that was stored has just been used, so the next drag needs a snapshot of its
        // own.
        firstChange = true;
        DragDrawingOff(true);
        break;
    case MeEsc:
        SnapAfterMove();
        // Esc works in two steps. While drag drawing is on, it only ends that and the tool stays;
        // the next Esc falls through and leaves it.
        if (D().DragMode) {
            DragDrawingOff(true);
            break;
        }
        [[fallthrough]];
    case MeLeave: {
        SnapAfterMove();
        // Redrawing is spared unless unused points were removed or the drag drawing has to be
        // replaced by the normal one.
        bool any = false;
        D().DeleteUnusedPoints(any);
        const bool wasDragging = D().DragMode;
        D().SetDragMode(false);
        if (any || wasDragging) D().Redraw();
        ShowPrompt(0);
        ReadoutMode = 0;
        PanningOn(true);
        ModeProcedure = SelectMode;
        if (event == MeEsc) EnterSelectMode();
        if (D().ViewMode != 0) D().UnselectAll(true);
        Cursor(2);
        break;
    }
    default:
        break;
    }
    KeepMouse();
}

// Copies the selection as soon as it is entered and then lets the left drag move the copies. It
// passes false to MoveDragEvent, so its drags neither mirror nor store a snapshot.
void PresetCopyMode(std::uint8_t event) {
    const int direction = page ? page->MoveDirectionSetting : MoveXY;
    switch (event) {
    case MeEnter: {
        // The copy is set off by 50 pixels along the allowed axes so that it does not cover its
        // source. Dividing by the scale turns pixels into model units: at a scale of 2 the offset
        // is 25.
        const int px = direction == MoveY ? 0 : 50;
        const int py = direction == MoveX ? 0 : -50;
        const double dx = px / double(D().Scale), dy = py / double(D().Scale);
        QString error;
        // The suspension is a counter, raised and lowered in pairs, so the copying and selecting
        // show up in the single redraw after it.
        D().RedrawSuspend++;
        // Has to come before the copy: SelectAddedObjects relies on the counts remembered here to
        // tell the new objects from the old. The old selection is dropped first, so the following
        // drags move the copies alone.
        D().RememberCounts();
        D().CopySelected('C', error, 0, 0, 0, dx, dy);
        D().UnselectAll(false);
        D().SelectAddedObjects();
        D().RedrawSuspend--;
        D().Redraw();
        RefuseWith(error);
        Cursor(-3);
        lastMoveTime = 0;
        PanningOn(false);
        break;
    }
    case MeMove:
        ReadoutMode = 0;
        break;
    case MeLeftDrag:
        MoveDragEvent(direction, false);
        break;
    case MeTick:
        SnapAfterRest();
        break;
    case MeSpace:
        SnapAfterMove();
        break;
    case MeEsc:
    case MeLeave: {
        SnapAfterMove();
        static const char *buttons[] = {"SpeedButtonCopyMoveX", "SpeedButtonCopyMoveY",
                                        "SpeedButtonCopyMoveXY"};
        // The direction serves as the index, so the table has to stay in the order of its values.
        // The clamp keeps any other value within the three names.
        SetButton(QLatin1String(buttons[std::clamp(direction, 0, 2)]), false);
        ReadoutMode = 0;
        D().SetDragMode(false);
        D().Redraw();
        Cursor(2);
        ModeProcedure = SelectMode;
        if (event == MeEsc) EnterSelectMode();
        PanningOn(true);
        break;
    }
    default:
        break;
    }
    KeepMouse();
}

// Adds one point per click and stays at stage 1, so points can be set one after another. Each has
// its own undo step, which RefuseWith takes back when the point is refused.
void PointMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Specify point location."));
        ShowPrompt(1);
        Cursor(-3);
        if (page) page->ShowPoints();
        break;
    case MeClick:
        // A negative mouse X adds nothing.
        if (MX() >= 0) {
            QString error;
            D().StoreUndo();
            D().AddPointAtScreen(MX(), MY(), error);
            D().UpdatePointMarks(true);
            RefuseWith(error);
        }
        break;
    case MeLeave:
    case MeEsc:
        SetButton(QStringLiteral("SpeedButtonToolPoint"), false);
        EndMode(event);
        break;
    default:
        break;
    }
}

void PointToGridMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Select point."));
        ShowPrompt(1);
        Cursor(2);
        if (page) page->ShowPoints();
        break;
    case MeClick: {
        // The point under the mouse is the one to snap: a selection left by
        // another tool, or given back by Undo, would put another point first.
        D().UnselectAll(true);
        bool changed = false;
        D().SelectAtScreenPoint(QStringLiteral("P"), 0, changed, MX(), MY());
        // The snapshot is taken only once a point was picked, so a click beside all points leaves
        // no empty undo step.
        if (changed) {
            D().StoreUndo();
            int n = 0;
            D().FindFirstSelectedPoint(n);
            if (n != 0) {
                D().SelectPoint('N', n);
                D().SnapPointToGrid(n);
                D().Redraw();
            }
        }
        break;
    }
    case MePointsSwitched:
    case MeLeave:
    case MeEsc:
        SetButton(QStringLiteral("SpeedButtonPointToGrid"), false);
        // Switching the points off while this tool runs is treated like Esc, so the Select button
        // is pressed and SelectMode is started in full.
        EndMode(event == MePointsSwitched ? std::uint8_t(MeEsc) : event);
        break;
    default:
        break;
    }
}

// ---- Lines ----

void ElasticLineMode(std::uint8_t event) {
    // Draws a line or rectangle with a band that follows the mouse. It can be used by two clicks
    // or by a drag: the first click or the first drag step moves it from stage 1 to 2, and the
    // next click, or Space, finishes it. The error is shared with finishBand below.
    QString error;
    const auto cancelBand = [&] {
        QString ignored;
        D().FinishRubberBand(false, ignored);
    };
    const auto finishBand = [&] {
        // Without a band on show nothing is stored or added, so Space at stage 1 leaves no undo
        // step.
        if (!D().RubberShown) return;
        D().BeginUpdate();
        D().StoreUndo();
        D().FinishRubberBand(true, error);
        D().UpdatePointMarks(true);
        D().DrawIds();
        D().EndUpdate();
        RefuseWith(error);
    };
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        D().ClearMarkers();
        D().UnselectAll(true);
        ClearPrompts();
        SetLinePrompts();
        ShowPrompt(1);
        Cursor(-3);
        rubberState = 0;
        lastPanTime = 0;
        PanningOn(false);
        return;
    case MeClick:
        if (stage == 1) {
            // The band starts where the user clicked.
            StartReadout();
            ShowPrompt(2);
            ReadoutMode = 2;
            D().TrackRubberBand(MX(), MY());
            rubberState = 2;
        } else if (stage == 2) {
            // Stage 0 while the band is being finished keeps a mouse event that arrives in between
            // from tracking it again. Stage 1 follows once the line is in, ready for the next one.
            ShowPrompt(0);
            ReadoutMode = 0;
            finishBand();
            rubberState = 0;
            ShowPrompt(1);
        }
        return;
    case MeRightDrag:
        ShowPrompt(0);
        ReadoutMode = 0;
        // A right drag drops the band without adding a line, and the tool starts over at stage 1.
        cancelBand();
        rubberState = 0;
        ShowPrompt(1);
        return;
    case MeSpace:
        // Finished like a click, undo snapshot included.
        ReadoutMode = 0;
        finishBand();
        rubberState = 0;
        ShowPrompt(1);
        return;
    case MeUndoRedo:
        ShowPrompt(0);
        ReadoutMode = 0;
        cancelBand();
        rubberState = 0;
        ShowPrompt(1);
        return;
    case MePickModeChanged:
    case MeEsc:
    case MeLeave:
        ReadoutMode = 0;
        Cursor(2);
        ShowPrompt(0);
        cancelBand();
        rubberState = 0;
        SetButton(LineToolButton(), false);
        PanningOn(true);
        ModeProcedure = SelectMode;
        if (event == MeEsc) EnterSelectMode();
        // The pick mode switch hands over to the click-by-click variant of the same tool. The
        // button was released above and is pressed again for the new owner, and MeEnter is sent by
        // hand because the slot is set directly.
        if (event == MePickModeChanged) {
            SetButton(LineToolButton(), true);
            ModeProcedure = PointToPointLineMode;
            SendModeEvent(MeEnter);
        }
        return;
    default:
        break;
    }
    // State 1 means the view is being panned below; events raised by that pan or by moving the
    // cursor must not track the band. Otherwise a drag tracks from any stage but 0, while a plain
    // move needs a band already started.
    if (rubberState != 1 && ((event == MeLeftDrag && stage != 0) || (event == MeMove && stage == 2))) {
        if (stage != 2) {
            ShowPrompt(2);
            StartReadout();
            // A drag starts where the button went down, not at its first step.
            if (!D().RubberShown) D().TrackRubberBand(previousX, previousY);
        }
        ReadoutMode = 2;
        D().TrackRubberBand(MX(), MY());
        rubberState = 2;
    }
    // Auto-panning near the edges of the drawing.
    if (stage == 2 && D().RubberKind != 2 && box) {
        const int w = box->Width(), h = box->Height();
        // Within 10 pixels of an edge the drawing moves 100 pixels the other way. In a box 800
        // wide a mouse at 795 gives -100, at 5 gives +100 and at 400 gives 0. The height is
        // treated alike, and rectangles (kind 2) do not pan.
        const int sx = MX() > w - AutoPanEdge ? -AutoPanShift : MX() < AutoPanEdge ? AutoPanShift : 0;
        const int sy = MY() > h - AutoPanEdge ? -AutoPanShift : MY() < AutoPanEdge ? AutoPanShift : 0;
        std::uint32_t last = lastPanTime;
        if ((sx != 0 || sy != 0) && D().RedrawSuspend == 0 && rubberState == 2 &&
            (lastPanTime == 0 || IntervalPassed(last, AutoPanInterval))) {
            // Marks the pan as running until the cursor has been moved, which blocks both the
            // tracking above and a second pan.
            rubberState = 1;
            D().Pan(sx, sy);
            D().Redraw();
            int cx, cy;
            GetMousePos(cx, cy);
            // The cursor goes along with the drawing and so leaves the edge band: from 795 it
            // moves to 755. If it stayed, the next event would pan again as soon as the interval
            // had passed.
            SetMousePos(cx + (sx > 0 ? AutoPanCursorStep : sx < 0 ? -AutoPanCursorStep : 0),
                        cy + (sy > 0 ? AutoPanCursorStep : sy < 0 ? -AutoPanCursorStep : 0));
            D().ShowRubberLine(MX(), MY());
            lastPanTime = std::max<std::uint32_t>(1, platform::TickCountMs());
            // Back to idle, so another pan has to wait for an event that tracks the band and sets
            // state 2 again.
            rubberState = 0;
        }
    }
    KeepMouse();
}

// The same line tool by separate clicks. Marker 1 keeps the first point between them, and since no
// drag is used, panning stays allowed.
void PointToPointLineMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        D().ClearMarkers();
        D().UnselectAll(true);
        ClearPrompts();
        SetLinePrompts();
        ShowPrompt(1);
        Cursor(-3);
        PanningOn(true);
        multiClick = true;
        break;
    case MeClick: {
        float x, y;
        MouseModel(x, y);
        if (stage == 1) {
            D().SetMarker(1, x, y);
            ShowPrompt(2);
            StartReadout();
            ReadoutMode = 2;
            break;
        }
        // At stage 0 the line is still being made, so a further click is ignored.
        if (stage != 2) break;
        QString error;
        D().BeginUpdate();
        ShowPrompt(0);
        D().StoreUndo();
        float x1, y1;
        D().GetMarker(1, x1, y1);
        float x2 = x, y2 = y;
        D().SnapToAxis(x1);
        D().SnapToAxis(x2);
        switch (D().RubberKind) {
        case 1:
            // The fixed line is made horizontal or vertical, whichever is longer. From (0, 0) a
            // click at (10, 3) gives the end (10, 0), and one at (2, 7) gives (0, 7). Equal
            // distances count as horizontal.
            if (std::fabs(x1 - x2) >= std::fabs(y1 - y2))
                y2 = y1;
            else
                x2 = x1;
            D().AddLineByCoords(error, x1, y1, x2, y2);
            break;
        case 2:
            D().AddRectangle(error, x1, y1, x2, y2);
            break;
        default:
            D().AddLineByCoords(error, x1, y1, x2, y2);
            break;
        }
        D().ClearMarkers();
        D().UpdatePointMarks(true);
        D().DrawIds();
        D().EndUpdate();
        RefuseWith(error);
        ReadoutMode = 0;
        ShowPrompt(1);
        break;
    }
    case MeUndoRedo:
        D().ClearMarkers();
        D().Redraw();
        ReadoutMode = 0;
        ShowPrompt(1);
        break;
    case MeEsc:
        D().ClearMarkers();
        D().Redraw();
        // The first Esc drops the starting point and keeps the tool; with no point given it falls
        // through and ends it.
        if (stage == 2) {
            ReadoutMode = 0;
            ShowPrompt(1);
            break;
        }
        [[fallthrough]];
    case MePickModeChanged:
    case MeLeave:
        multiClick = false;
        ReadoutMode = 0;
        Cursor(2);
        ShowPrompt(0);
        D().ClearMarkers();
        if (event != MeLeave) D().Redraw();
        SetButton(LineToolButton(), false);
        ModeProcedure = SelectMode;
        if (event == MeEsc) EnterSelectMode();
        if (event == MePickModeChanged) {
            SetButton(LineToolButton(), true);
            ModeProcedure = ElasticLineMode;
            SendModeEvent(MeEnter);
        }
        break;
    default:
        break;
    }
}

// ---- Arcs and circles ----

namespace {

void ArcBy3Enter(bool elastic) {
    ClearErrorMarks();
    D().ClearMarkers();
    D().UnselectAll(true);
    ClearPrompts();
    SetPrompt(1, QStringLiteral("Specify starting point."));
    SetPrompt(2, QStringLiteral("Specify ending point (Esc-cancel)"));
    SetPrompt(3, QStringLiteral("Specify middle point (Esc-cancel)"));
    ShowPrompt(1);
    Cursor(-3);
    multiClick = true;
    PanningOn(true);
    (void)elastic;
}

// Shared body of both three-point arc tools. The clicks give start, end and then middle point,
// with the first two kept as markers. The elastic variant also shows a preview while the middle
// point is sought.
void ArcBy3Mode(std::uint8_t event, bool elastic) {
    switch (event) {
    case MeEnter:
        ArcBy3Enter(elastic);
        break;
    case MeClick: {
        float x, y;
        MouseModel(x, y);
        if (stage == 1) {
            D().ClearMarkers();
            D().SetMarker(1, x, y);
            ShowPrompt(2);
        } else if (stage == 2) {
            D().SetMarker(2, x, y);
            ShowPrompt(3);
            // Panning goes off for the last point only, so that a left drag can shape the preview.
            if (elastic) PanningOn(false);
        } else if (stage == 3) {
            QString error;
            ShowPrompt(0);
            D().StoreUndo();
            D().BeginUpdate();
            if (elastic) D().ErasePreview();
            float x1, y1, x2, y2;
            D().GetMarker(1, x1, y1);
            D().GetMarker(2, x2, y2);
            // The elastic variant only aligns the three x values with the axis. The other one
            // sends its middle point through marker 3 and reads it back, so it gets what a marker
            // does to a point.
            if (elastic) {
                D().SnapToAxis(x1);
                D().SnapToAxis(x2);
                D().SnapToAxis(x);
            } else {
                // The middle point is snapped like the markers.
                D().SetMarker(3, x, y);
                D().GetMarker(3, x, y);
            }
            // The points go in along the arc, so the middle point, clicked last, stands between
            // the start and the end.
            D().AddArcBy3Points(error, x1, y1, x, y, x2, y2);
            D().UpdatePointMarks(true);
            D().ClearMarkers();
            D().EndUpdate();
            D().Redraw();
            RefuseWith(error);
            PanningOn(true);
            ShowPrompt(1);
        }
        break;
    }
    case MeLeftDrag:
    case MeMove:
        if (elastic && stage == 3) {
            float x, y;
            MouseModel(x, y);
            D().DrawArcPreview(x, y);
        }
        break;
    case MeSpace:
        if (!elastic) D().UnselectAll(true);
        break;
    case MeUndoRedo:
        ReadoutMode = 0;
        D().ClearMarkers();
        ShowPrompt(1);
        break;
    case MeEsc:
        // Esc takes back one click at a time. At stage 3 the end point is removed and asked for
        // again, at stage 2 the starting point, and at stage 1 the tool ends.
        if (stage == 3) {
            D().ErasePreview();
            D().ClearMarker(2);
            D().Redraw();
            PanningOn(true);
            ShowPrompt(2);
            break;
        }
        if (stage == 2) {
            D().ClearMarker(1);
            D().Redraw();
            ShowPrompt(1);
            break;
        }
        [[fallthrough]];
    case MePickModeChanged:
    case MeLeave:
        multiClick = false;
        PanningOn(true);
        D().ErasePreview();
        D().ClearMarkers();
        SetButton(QStringLiteral("SpeedButtonToolArc"), false);
        EndMode(event);
        // Hands over to the other variant, with the button pressed again after the release above.
        // EndMode has put SelectMode in the slot, so the new mode must be written after it.
        if (event == MePickModeChanged) {
            SetButton(QStringLiteral("SpeedButtonToolArc"), true);
            ModeProcedure = elastic ? PointToPointArcMode : ElasticArcMode;
            SendModeEvent(MeEnter);
        } else if (event != MeLeave) {
            D().Redraw();
        }
        break;
    default:
        break;
    }
}

}  // namespace

void ElasticArcMode(std::uint8_t event) { ArcBy3Mode(event, true); }
void PointToPointArcMode(std::uint8_t event) { ArcBy3Mode(event, false); }

// The first click sets the centre as marker 1, the second fixes the radius as the distance from
// there: centre (0, 0) and a click at (3, 4) give 5. Between them moves draw a preview, with
// panning off.
void CircleMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        D().ClearMarkers();
        D().UnselectAll(true);
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Specify circle center."));
        SetPrompt(2, QStringLiteral("Specify a point on the circle."));
        SetPrompt(3, QStringLiteral("Specify a point on the circle."));
        ShowPrompt(1);
        Cursor(-3);
        multiClick = true;
        break;
    case MeClick: {
        float x, y;
        MouseModel(x, y);
        if (stage == 1) {
            D().BeginUpdate();
            D().ClearMarkers();
            D().SetMarker(1, x, y);
            D().EndUpdate();
            PanningOn(false);
            ShowPrompt(2);
        } else if (stage == 2) {
            // Only a click adds the circle: a right-button move is a pan starting.
            QString error;
            ShowPrompt(0);
            D().StoreUndo();
            D().BeginUpdate();
            D().ErasePreview();
            float cx, cy;
            D().GetMarker(1, cx, cy);
            D().AddCircle(error, cx, cy, Dist(cx, cy, x, y));
            D().UpdatePointMarks(true);
            D().ClearMarkers();
            D().EndUpdate();
            D().Redraw();
            RefuseWith(error);
            PanningOn(true);
            ShowPrompt(1);
        }
        break;
    }
    case MeMove:
        if (stage == 2) {
            float x, y;
            MouseModel(x, y);
            D().DrawCirclePreview(x, y);
        }
        break;
    case MeUndoRedo:
        ReadoutMode = 0;
        D().ClearMarkers();
        PanningOn(true);
        ShowPrompt(1);
        break;
    case MeEsc:
        if (stage == 2) {
            D().BeginUpdate();
            // The preview is erased while marker 1 is still set, and only then is the centre
            // removed. Panning must come back here too, because the tool stays active.
            D().ErasePreview();
            D().ClearMarker(1);
            D().EndUpdate();
            D().Redraw();
            PanningOn(true);
            ShowPrompt(1);
            break;
        }
        [[fallthrough]];
    case MePickModeChanged:
    case MeLeave:
        multiClick = false;
        PanningOn(true);
        D().ErasePreview();
        D().ClearMarkers();
        SetButton(QStringLiteral("SpeedButtonToolCircle"), false);
        EndMode(event == MePickModeChanged ? std::uint8_t(MeLeave) : event);
        if (event == MeEsc) D().Redraw();
        break;
    default:
        break;
    }
}

// Three clicks: centre, start and end of the arc. TrackArcByCentre follows the mouse with its last
// argument false for the preview, and makes the arc with true on the third click. Its tracking
// state is reset after each arc, so the next one does not go on from the last.
void ArcByCentreMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        D().ClearMarkers();
        D().UnselectAll(true);
        D().ResetArcTracking();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Specify center point."));
        SetPrompt(2, QStringLiteral("Specify starting arc point (Esc-cancel)"));
        SetPrompt(3, QStringLiteral("Specify ending arc point (Esc-cancel)"));
        ShowPrompt(1);
        Cursor(-3);
        multiClick = true;
        break;
    case MeClick: {
        float x, y;
        MouseModel(x, y);
        if (stage == 1) {
            D().ClearMarkers();
            D().SetMarker(1, x, y);
            ShowPrompt(2);
        } else if (stage == 2) {
            D().SetMarker(2, x, y);
            PanningOn(false);
            ShowPrompt(3);
        } else if (stage == 3) {
            QString error;
            ShowPrompt(0);
            D().StoreUndo();
            D().BeginUpdate();
            D().TrackArcByCentre(MX(), MY(), error, true);
            // Ends too close to make an arc leave no step either (a made arc keeps it).
            D().WithdrawUndo();
            D().UpdatePointMarks(true);
            D().ClearMarkers();
            D().ResetArcTracking();
            D().EndUpdate();
            D().Redraw();
            RefuseWith(error);
            PanningOn(true);
            ShowPrompt(1);
        }
        break;
    }
    case MeMove:
    case MeLeftDrag:
        if (stage == 3) {
            QString ignored;
            D().TrackArcByCentre(MX(), MY(), ignored, false);
        }
        break;
    case MeEsc:
        if (stage == 3 || stage == 2) {
            // Takes back the last click: at stage 3 marker 2 goes and the tool returns to stage 2,
            // at stage 2 marker 1 goes and it returns to stage 1.
            D().ClearMarker(stage == 3 ? 2 : 1);
            D().ResetArcTracking();
            D().EraseArcPreview();
            D().Redraw();
            PanningOn(true);
            ShowPrompt(stage - 1);
            break;
        }
        [[fallthrough]];
    case MeLeave:
        multiClick = false;
        PanningOn(true);
        D().EraseArcPreview();
        D().ResetArcTracking();
        D().ClearMarkers();
        SetButton(QStringLiteral("SpeedButtonToolArcByCenter"), false);
        EndMode(event);
        if (event == MeEsc) D().Redraw();
        break;
    default:
        break;
    }
}

// ---- Texts and flags ----

namespace {

// Shared body of the text and callout tools. A click marks the spot with a cross, asks for the
// words and adds them there, then waits for the next position.
void TextModeImpl(std::uint8_t event, bool callout) {
    const QString button = callout ? QStringLiteral("SpeedButtonTextCallOut") : QStringLiteral("SpeedButtonText");
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, callout ? QStringLiteral("Specify callout position.")
                             : QStringLiteral("Specify text position."));
        SetPrompt(2, QStringLiteral("Enter text."));
        ShowPrompt(1);
        Cursor(-3);
        break;
    case MeClick: {
        if (MX() <= 0) break;
        const int side = box ? box->MouseSide() : 1;
        // Position and side are kept before the dialog opens, since the mouse moves while the user
        // types and the text belongs where the click was.
        const int mx = MX(), my = MY();
        D().AddCrossMarkSided(callout ? 0 : side, mx, my);
        D().DrawCrossMarks();
        ShowPrompt(2);
        QString text;
        bool ok = false;
        InputText(page, QStringLiteral("Text"), QStringLiteral("Text"), ok, text);
        D().ClearCrossMarks();
        QString error;
        // Cancel adds nothing and stores no undo step; the error is then still empty, so
        // RefuseWith does nothing either.
        if (ok) {
            D().RedrawSuspend++;
            D().StoreUndo();
            D().AddText(side, mx, my, error, text.trimmed(), callout);
            D().RedrawSuspend--;
        }
        D().Redraw();
        RefuseWith(error);
        ShowPrompt(1);
        break;
    }
    case MeEsc:
    case MeLeave:
        SetButton(button, false);
        Cursor(2);
        ShowPrompt(0);
        ModeProcedure = SelectMode;
        break;
    default:
        break;
    }
}

}  // namespace

void TextMode(std::uint8_t event) { TextModeImpl(event, false); }
void CalloutMode(std::uint8_t event) { TextModeImpl(event, true); }

// Each click picks a text and opens it for editing, after which the tool waits for another.
void EditTextMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Select text."));
        SetPrompt(2, QStringLiteral("Edit text."));
        ShowPrompt(1);
        Cursor(2);
        break;
    case MeClick: {
        bool found = false;
        D().SelectAtScreenPoint(QStringLiteral("T"), 0, found, MX(), MY());
        if (!found || D().CurrentText == 0) break;
        ShowPrompt(2);
        // The old words are kept apart because the dialog writes into the text it is given, and
        // the two are compared afterwards.
        const QString before = D().GetCurrentText();
        QString text = before;
        bool ok = false;
        InputText(page, QStringLiteral("Text"), QStringLiteral("Text"), ok, text);
        // Cancel, or the same words again, is no edit: no change counted, no Undo step.
        if (ok && text != before) {
            D().StoreUndo();
            D().SetCurrentText(text, true);
        } else {
            D().SelectText('N', D().CurrentText);
        }
        D().Redraw();
        ShowPrompt(1);
        break;
    }
    case MeSpace:
        ShowPrompt(1);
        D().UnselectAll(true);
        break;
    case MeEsc:
        ShowPrompt(0);
        break;
    case MeLeave:
        SetButton(QStringLiteral("SpeedButtonEditText"), false);
        EndMode(event);
        break;
    default:
        break;
    }
}

// Each click stores its own undo step and adds one flag; the tool stays active until Esc or
// another tool ends it.
void FlagMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Specify flag position."));
        ShowPrompt(1);
        Cursor(-3);
        break;
    case MeClick: {
        QString error;
        D().StoreUndo();
        D().AddFlag(MX(), MY(), error);
        D().Redraw();
        RefuseWith(error);
        break;
    }
    case MeEsc:
    case MeLeave:
        SetButton(QStringLiteral("SpeedButtonFlag"), false);
        EndMode(event);
        break;
    default:
        break;
    }
}

// ---- Splines and polylines ----

void CurveMode(std::uint8_t event) {
    // Read at the start of the event because leaving sets SplineKindMode back to 0. Taken any
    // later, it would call a polyline a spline and release the wrong button.
    const bool spline = D().SplineKindMode != 2;
    const auto finishCurve = [] {
        D().UpdatePointMarks(false);
        D().DrawAllPoints();
        D().DeleteDegenerateSplines();
    };
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        D().UnselectAll(true);
        ClearPrompts();
        if (spline) {
            SetPrompt(1, QStringLiteral("New spline. Select point location; Esc-done."));
            SetPrompt(2, QStringLiteral("Spline drawing. Select point location; Esc-new spline."));
        } else {
            SetPrompt(1, QStringLiteral("New polyline. Select point location; Esc-done."));
            SetPrompt(2, QStringLiteral("Polyline drawing. Select point location; Esc-new polyline."));
        }
        ShowPrompt(1);
        Cursor(-3);
        curveStarted = false;
        break;
    case MeClick: {
        ShowPrompt(2);
        float x, y;
        MouseModel(x, y);
        // With axis symmetry a click at negative x adds no point.
        if (D().AxisSym && x < 0) break;
        QString error;
        if (!curveStarted) {
            // One undo step per curve: a step per click would give back curves
            // of one point, which the drawing then keeps and saves.
            D().StoreUndo();
            D().NewSpline(error);
            if (!error.isEmpty()) {
                RefuseWith(error);
                ShowPrompt(1);
                break;
            }
            curveStarted = true;
        }
        D().SnapToAxis(x);
        // The number stays 0 when no point could be found or made, and nothing is then appended to
        // the curve.
        int n = 0;
        D().FindOrAddPoint(n, error, x, y);
        if (n != 0) D().AppendPointToCurrent(n);
        D().UpdatePointMarks(false);
        D().Redraw();
        RefuseWith(error);
        break;
    }
    case MeSpace:
    case MeEsc:
        // At stage 2 Space and Esc only finish the current curve, and the tool waits for a new
        // one. At stage 1 Space does nothing, while Esc falls through and ends the tool.
        if (stage == 2) {
            D().BeginUpdate();
            finishCurve();
            ShowPrompt(1);
            // The next click starts the next curve, after its own undo step.
            curveStarted = false;
            if (event == MeEsc) D().DrawIds();
            D().EndUpdate();
            break;
        }
        if (event == MeSpace) break;
        [[fallthrough]];
    case MeLeave:
        D().SplineKindMode = 0;
        D().DeleteDegenerateSplines();
        curveStarted = false;
        if (D().CurrentSpline != 0) D().UpdateSplineGeometry(D().CurrentSpline);
        D().UpdatePointMarks(false);
        D().Redraw();
        SetButton(spline ? QStringLiteral("SpeedButtonSplain") : QStringLiteral("SpeedButtonPolyline"), false);
        EndMode(event);
        break;
    case MeUndoRedo:
        // The curve being drawn went with the step undone.
        curveStarted = false;
        ShowPrompt(1);
        break;
    default:
        break;
    }
}

// Each click inserts one point into a spline, under its own undo step, and a refusal takes that
// step back.
void InsertCurvePointMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Select point location closer to spline."));
        ShowPrompt(1);
        Cursor(-3);
        if (page) page->ShowPoints();
        break;
    case MeClick: {
        float x, y;
        MouseModel(x, y);
        QString error;
        D().StoreUndo();
        D().InsertPointInSpline(error, x, y);
        D().UpdatePointMarks(false);
        D().Redraw();
        RefuseWith(error);
        break;
    }
    case MeEsc:
        SetButton(QStringLiteral("SpeedButtonInsSplainPoint"), false);
        // CancelTool sends MeLeave back to this function, so the branch below does the closing
        // before SelectMode starts.
        CancelTool();
        break;
    case MeLeave:
        SetButton(QStringLiteral("SpeedButtonInsSplainPoint"), false);
        EndMode(event);
        break;
    default:
        break;
    }
}

void CurveKindMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Select spline or polyline."));
        ShowPrompt(1);
        Cursor(2);
        break;
    case MeClick: {
        // Earlier selections are dropped first, so the kind asked for below is that of the curve
        // just clicked.
        D().UnselectAll(true);
        bool found = false;
        D().SelectAtScreenPoint(QStringLiteral("S"), 0, found, MX(), MY());
        if (found && page) {
            int cx, cy;
            GetMousePos(cx, cy);
            page->PopupCurveKindMenu(!D().GetSelectedSplineKind(), cx + 10, cy);
        }
        break;
    }
    case MeUndoRedo:
        D().UnselectAll(true);
        break;
    case MeEsc:
        SetButton(QStringLiteral("SpeedButtonSplainPolyline"), false);
        CancelTool();
        break;
    case MeLeave:
        SetButton(QStringLiteral("SpeedButtonSplainPolyline"), false);
        EndMode(event);
        break;
    default:
        break;
    }
}

// Stage 1 picks a curve and stage 2 adds a point to it with each click, each with an undo step of
// its own. Blinking points are allowed at stage 2 alone while the tool runs.
void ContinueCurveMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        D().UnselectAll(true);
        if (page) page->SetBlinkingPointsAllowed(false);
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Select spline or polyline; Esc-cancel."));
        SetPrompt(2, QStringLiteral("Select point location; Esc - another spline or polyline."));
        ShowPrompt(1);
        Cursor(2);
        break;
    case MeClick:
        if (stage == 1) {
            bool found = false;
            D().SelectAtScreenPoint(QStringLiteral("S"), 0, found, MX(), MY());
            if (found) ShowPrompt(2);
        } else if (stage == 2) {
            float x, y;
            MouseModel(x, y);
            QString error;
            D().StoreUndo();
            D().ExtendCurrentSpline(error, x, y);
            D().UpdatePointMarks(false);
            D().Redraw();
            RefuseWith(error);
        }
        break;
    case MeSpace:
        if (stage == 2) {
            D().UpdatePointMarks(false);
            D().DrawAllPoints();
            ShowPrompt(1);
        }
        break;
    case MeUndoRedo:
        D().UnselectAll(true);
        ShowPrompt(1);
        break;
    case MeEsc:
        if (stage == 2) {
            ShowPrompt(1);
            D().UnselectAll(true);
            break;
        }
        [[fallthrough]];
    case MeLeave:
        D().SplineKindMode = 0;
        D().UpdatePointMarks(false);
        D().Redraw();
        if (page) page->SetBlinkingPointsAllowed(true);
        SetButton(QStringLiteral("SpeedButtonProlongSplain"), false);
        EndMode(event);
        // Returns here because the last line would switch the blinking points off again: EndMode
        // has changed the stage, and it is no longer 2.
        return;
    default:
        break;
    }
    if (page) page->SetBlinkingPointsAllowed(stage == 2);
}

// ---- Arc editing ----

void MoveArcPointMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Select ending arc point."));
        SetPrompt(2, QStringLiteral("Move the selected point along the arc; Esc-cancel."));
        ShowPrompt(1);
        Cursor(2);
        heldArc = heldPoint = 0;
        PanningOn(false);
        break;
    case MeClick:
        if (stage == 1) {
            // The point held before is unselected so that the new pick stands alone. The check
            // against PointCount is needed because the number may be past the end if points have
            // gone since.
            if (heldPoint != 0 && heldPoint <= D().PointCount) D().SelectPoint('N', heldPoint);
            bool found = false;
            D().SelectAtScreenPoint(QStringLiteral("P"), 0, found, MX(), MY());
            int p = 0;
            D().FindFirstSelectedPoint(p);
            // An arc is looked up only when exactly one point is selected. With none, with
            // several, or with a point on no arc the result is 0 and the selection is cleared.
            const int arc = p != 0 && D().CountSelected(QStringLiteral("P")) == 1 ? D().FindArcByPoint(p) : 0;
            if (arc != 0) {
                heldPoint = p;
                heldArc = arc;
                firstChange = true;
                ShowPrompt(2);
            } else {
                D().UnselectAll(true);
            }
        }
        break;
    case MeLeftDrag:
        if (stage == 2 && heldArc != 0) {
            if (box) box->RequestRedraw();
            // One snapshot for each point picked; the following drag steps along the arc belong to
            // the same undo step.
            if (firstChange) {
                D().StoreUndo();
                firstChange = false;
            }
            D().MovePointAlongArc(heldArc, heldPoint, MX() - previousX, MY() - previousY);
        }
        break;
    case MeSpace:
        D().UnselectAll(true);
        ShowPrompt(1);
        break;
    case MeUndoRedo:
        // Back at stage 1 the drag branch is closed, so the held numbers cannot be used until a
        // new point is picked.
        ShowPrompt(1);
        break;
    case MeEsc:
        D().UpdatePointMarks(true);
        if (stage == 2) {
            D().UnselectAll(true);
            ShowPrompt(1);
            break;
        }
        [[fallthrough]];
    case MeLeave:
        D().ClearCrossMarks();
        D().UpdatePointMarks(false);
        D().Redraw();
        PanningOn(true);
        SetButton(QStringLiteral("SpeedButtonMoveByArc"), false);
        EndMode(event);
        break;
    default:
        break;
    }
    KeepMouse();
}

// Stage 1 picks an arc, stage 2 changes its radius by dragging. Another click at stage 2 picks
// again, so the user can go from arc to arc without Esc.
void ArcRadiusMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Select arc."));
        SetPrompt(2, QStringLiteral("Edit radius; Esc-end"));
        ShowPrompt(1);
        Cursor(2);
        heldArc = 0;
        PanningOn(false);
        break;
    case MeClick: {
        DragDrawingOff(true);
        bool found = false;
        D().SelectAtScreenPoint(QStringLiteral("A"), 0, found, MX(), MY());
        // The tool goes on only with exactly one arc selected. Each successful pick raises
        // firstChange, so every pick gets its own undo step at its first drag.
        if (D().CountSelected(QStringLiteral("A")) == 1) {
            heldArc = D().FindFirstSelectedArc();
            firstChange = true;
            ShowPrompt(2);
        } else {
            ShowPrompt(1);
        }
        break;
    }
    case MeLeftDrag:
        // The guard plays the same part as in DragStep: a drag event that arrives while one is
        // being drawn is dropped.
        if (stage == 2 && heldArc != 0 && !moveGuard) {
            D().BeginUpdate();
            if (box) box->RequestRedraw();
            moveGuard = true;
            if (!D().DragMode) D().SetDragMode(true);
            if (box) box->SnapCountdown = -1;
            if (firstChange) {
                D().StoreUndo();
                firstChange = false;
            }
            D().DrawSelected();
            // Takes the last and the present mouse position, not their difference, so KeepMouse
            // must run after each event.
            D().ChangeArcRadius(heldArc, previousX, previousY, MX(), MY());
            D().DrawSelected();
            D().DrawCircleCentre(heldArc);
            D().EndUpdate();
            if (D().OnSelectionChanged) D().OnSelectionChanged();
            moveGuard = false;
            lastMoveTime = std::max<std::uint32_t>(1, platform::TickCountMs());
            if (box) box->SnapCountdown = 0;
        }
        break;
    case MeButtonUp:
        if (D().OnSelectionChanged) D().OnSelectionChanged();
        if (stage == 2) D().Redraw();
        break;
    case MeSpace:
        if (stage == 1) D().UnselectAll(true);
        break;
    case MeUndoRedo:
        ShowPrompt(1);
        break;
    case MeEsc:
        if (stage == 2) {
            // No redraw is asked for here, since the full one follows once the arc has been
            // unselected.
            DragDrawingOff(false);
            D().UnselectAll(true);
            D().Redraw();
            ShowPrompt(1);
            break;
        }
        [[fallthrough]];
    case MeLeave:
        DragDrawingOff(false);
        D().UpdatePointMarks(true);
        D().Redraw();
        PanningOn(true);
        SetButton(QStringLiteral("SpeedButtonDeltaRadius"), false);
        EndMode(event);
        break;
    default:
        break;
    }
    KeepMouse();
}

// The first click picks the arc that will move, the second the one whose centre it takes over.
void ConcentricArcsMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        D().UnselectAll(true);
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Select arc or circle to move."));
        SetPrompt(2, QStringLiteral("Select source arc or circe."));
        ShowPrompt(1);
        Cursor(2);
        heldArc = 0;
        break;
    case MeClick: {
        bool found = false;
        D().SelectAtScreenPoint(QStringLiteral("A"), 0, found, MX(), MY());
        if (stage == 1) {
            if (D().CountSelected(QStringLiteral("A")) >= 1) {
                heldArc = D().FindFirstSelectedArc();
                ShowPrompt(2);
            }
        } else if (stage == 2 && found && D().LastPickKind == 'A' && D().LastPickNumber != heldArc) {
            const int source = D().LastPickNumber;
            D().StoreUndo();
            D().BeginUpdate();
            D().MakeConcentric(source, heldArc);
            D().UnselectAll(false);
            D().UpdatePointMarks(false);
            D().EndUpdate();
            D().Redraw();
            ShowPrompt(1);
        }
        break;
    }
    case MeSpace:
    case MeUndoRedo:
        D().UnselectAll(true);
        ShowPrompt(1);
        break;
    case MeEsc:
        if (stage == 2) {
            D().UnselectAll(true);
            ShowPrompt(1);
            break;
        }
        [[fallthrough]];
    case MeLeave:
        SetButton(QStringLiteral("SpeedButtonTwoArcs"), false);
        EndMode(event);
        break;
    default:
        break;
    }
}

// ---- Splitting ----

// The advice to zoom in, where the view can zoom in further.
QString OrZoomIn() { return D().Scale < MaxScale ? QStringLiteral(", or zoom in") : QString(); }

// Why a split click changed nothing: the objects near it that pass through the
// point it took all end there. Needs the objects near the click marked.
QString NothingSplitText(bool snapped, float x, float y) {
    // Messages give the point in user coordinates, the same ones the user reads, rather than in
    // model units.
    double ux = 0, uy = 0;
    D().ModelToUser(x, y, ux, uy);
    const QString at = QStringLiteral("X=") + D().FormatCoord(ux) + QStringLiteral(" Y=") + D().FormatCoord(uy);
    const QStringList ending = D().MarkedEndingAt(Of::NearMouse, x, y);
    if (ending.isEmpty())
        return QStringLiteral("Nothing split: no object near the click passes through ") + at +
               QStringLiteral(". Click on the object to split") + OrZoomIn() + QLatin1Char('.');
    // The click snapped to a lone end: one object ends there, and it is also the only one that
    // passes through the point, so there is nothing to divide.
    if (snapped && ending.size() == 1 && D().CountMarkedPassingThrough(Of::NearMouse, x, y) == 1)
        return QStringLiteral("Nothing split: the click snapped to the end of ") + ending.front() +
               QStringLiteral(" at ") + at +
               QStringLiteral(", which lies on no other object. Click farther from that end") + OrZoomIn() +
               QLatin1Char('.');
    QString names = ending.front();
    // Joins the names as a sentence does: one stays alone, two become "A and B", and three "A, B
    // and C".
    for (qsizetype i = 1; i < ending.size(); ++i)
        names += (i + 1 == ending.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + ending[i];
    QString text = QStringLiteral("Nothing split: ") + names +
                   (ending.size() == 1 ? QStringLiteral(" already ends at ") : QStringLiteral(" already end at ")) + at +
                   QLatin1Char('.');
    if (snapped)
        text += QStringLiteral(" The click snapped to that point: to split elsewhere, click farther from it") +
                OrZoomIn() + QLatin1Char('.');
    return text;
}

// What a split did: where it landed and, away from the click, why there (the
// corner it snapped to, or the point where the objects near the click meet).
QString SplitText(bool snapped, bool elsewhere, int nSplit, float x, float y) {
    double ux = 0, uy = 0;
    D().ModelToUser(x, y, ux, uy);
    const QString at = QStringLiteral("X=") + D().FormatCoord(ux) + QStringLiteral(" Y=") + D().FormatCoord(uy);
    const QString what = nSplit == 1 ? QStringLiteral("1 object") : QString::number(nSplit) + QStringLiteral(" objects");
    // The reason is given only when the split fell away from the click: first the snap to a
    // corner, then the meeting point of objects. A split under the mouse just states its place.
    if (elsewhere && snapped)
        return QStringLiteral("Split ") + what + QStringLiteral(" at the point ") + at +
               QStringLiteral(" near the click. To split elsewhere, click farther from that point") + OrZoomIn() +
               QLatin1Char('.');
    if (elsewhere)
        return QStringLiteral("Split ") + what + QStringLiteral(" at ") + at +
               QStringLiteral(", where the objects near the click meet.");
    return QStringLiteral("Split ") + what + QStringLiteral(" at ") + at + QLatin1Char('.');
}

void SplitMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Specify splitting point."));
        ShowPrompt(1);
        Cursor(11);
        D().StoreUndo();
        break;
    case MeClick: {
        int n = 0;
        // Marks the objects the Of::NearMouse calls below work on, so it has to come first.
        // Without any there is nothing to split.
        D().MarkObjectsNearMouse(MX(), MY(), n);
        if (n == 0) {
            ShowNote(QStringLiteral("Nothing split: no object near the click."));
            break;
        }
        // Where Check finds the objects stored too coarsely for the zero, a
        // split would land on a guess: Check's words and cure instead.
        if (QString far; D().TooFarToSplit(Of::NearMouse, far)) {
            D().Redraw();
            ShowNote(QStringLiteral("Nothing split: ") + far);
            break;
        }
        bool found = false;
        float x = 0, y = 0;
        float clickX = 0, clickY = 0;
        D().ScreenToModel(MX(), MY(), clickX, clickY);
        // A click within the snap of a corner or an end on the objects splits there,
        // unless the objects cross nearby where more of them pass than at the corner.
        D().ScreenToModel(MX(), MY(), x, y);
        // Eight pixels in model units: at a scale of 4 this reaches 2 units. The result is a point
        // number, 0 for none. It is kept because x and y are used again by the next call, and the
        // corner's place is read from Points later.
        const int corner = D().FindSplitPoint(Of::NearMouse, 8.0f / D().Scale, x, y);
        D().BreakObjectsAt(MX(), MY(), found, x, y);
        // Where objects touch or cross within the snap, the split lands on the
        // point Check computes for them.
        float tx = 0, ty = 0;
        D().ScreenToModel(MX(), MY(), tx, ty);
        bool touch = false;
        DwgKontur::TouchPick pick;
        // Two points where the objects meet, at distances from the click a hand
        // cannot tell apart at this scale: a split at either is a guess.
        if (D().FindTouchPoint(8.0 / D().Scale, 2.0 / D().Scale, tx, ty, &pick)) {
            if (pick.Ambiguous) {
                ShowNote(QStringLiteral("Nothing split: the objects near the click meet at more than one point within "
                                        "a pixel or two of it. ") +
                         (D().Scale < MaxScale ? QStringLiteral("Zoom in to split where you mean.")
                                               : QStringLiteral("Click nearer the one you mean.")));
                break;
            }
            if (pick.Joined) {
                ShowNote(QStringLiteral("Nothing split: Check mends the touch there by a join, not a split: join the "
                                        "ends beside it into one point with \"Merge All Points in the Rectangle\"."));
                break;
            }
            // A touch point replaces whatever BreakObjectsAt found. The corner is weighed against
            // it further down.
            x = tx;
            y = ty;
            found = touch = true;
        }
        bool snapped = false;
        if (corner != 0) {
            // The marks are set afresh before counting, so the counts below do not depend on what
            // the calls in between did to them.
            D().MarkObjectsNearMouse(MX(), MY(), n);
            const float cx = D().Points[corner].X, cy = D().Points[corner].Y;
            // A crossing the touch finder computed, or a place Check's cure splits,
            // beside a corner where the objects near the click only end keeps the
            // split: the corner would split nothing. Any other point where they
            // come within the zero of each other (tangent objects run together for
            // a stretch) is no place of its own. Where Check's cures split at both,
            // the one Check tells first keeps the split.
            const bool crossingWins =
                touch && (pick.Ordered || ((pick.Cure || D().CountMarkedSplitAt(Of::NearMouse, x, y) >= 2) &&
                                           D().CountMarkedSplitAt(Of::NearMouse, cx, cy) == 0));
            // The corner takes the split when no other point was found or when at least as many
            // objects pass through it. With 2 at the crossing and 2 or 3 at the corner the corner
            // wins; with 3 against 2 the crossing keeps it.
            if (!crossingWins && (!found || D().CountMarkedPassingThrough(Of::NearMouse, x, y) <=
                                                D().CountMarkedPassingThrough(Of::NearMouse, cx, cy))) {
                x = cx;
                y = cy;
                found = snapped = true;
            }
        }
        if (!found) {
            ShowNote(QStringLiteral("Nothing split: the objects near the click do not meet at one point there."));
            break;
        }
        // Every object near the click that passes through the point is split there.
        D().MarkObjectsNearMouse(MX(), MY(), n);
        QString error;
        D().StoreUndo();
        D().RedrawSuspend++;
        const int nSplit = D().SplitAtPoint(Of::NearMouse, error, x, y);
        D().RedrawSuspend--;
        D().Redraw();
        if (!error.isEmpty()) {
            // The last click's word would stand beside the box.
            ShowPrompt(1);
            RefuseWith(error);
            break;
        }
        // Nothing changed, so the undo step is taken back. The objects are marked once more
        // because NothingSplitText names them from those marks.
        if (nSplit == 0) {
            D().WithdrawUndo();
            D().MarkObjectsNearMouse(MX(), MY(), n);
            ShowNote(NothingSplitText(snapped, x, y));
            break;
        }
        // A split away from the click, beyond the hand's few pixels, says where and why.
        const double away = std::hypot(double(x) - clickX, double(y) - clickY) * D().Scale;
        ShowNote(SplitText(snapped, (snapped || touch) && away > 1, nSplit, x, y));
        break;
    }
    case MeEsc:
        SetButton(QStringLiteral("SpeedButtonBreak"), false);
        CancelTool();
        break;
    case MeLeave:
        SetButton(QStringLiteral("SpeedButtonBreak"), false);
        EndMode(event);
        break;
    default:
        break;
    }
}

// Drops a perpendicular from a clicked point onto the selected object and splits the object at the
// foot. Kind 2 also draws the line between the two; any other kind only splits.
void NormalMode(std::uint8_t event) {
    const int kind = page ? page->NormalSplitKind : 2;
    const QString button = kind == 2 ? QStringLiteral("SpeedButtonPerpLineBreak")
                                     : QStringLiteral("SpeedButtonPerpBreakOnly");
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Select line, arc..."));
        SetPrompt(2, QStringLiteral("Specify the point."));
        ShowPrompt(1);
        Cursor(kind == 2 ? 12 : 13);
        break;
    case MeClick:
        if (stage == 1) {
            bool found = false;
            D().SelectAtScreenPoint(QStringLiteral("L,A,S"), 0, found, MX(), MY());
            if (D().CountSelected(QStringLiteral("L,A,S")) == 1) ShowPrompt(2);
        } else if (stage == 2) {
            // Checked again because the selection may have changed since the first click, and the
            // projection needs exactly one object.
            if (D().CountSelected(QStringLiteral("L,A,S")) != 1) break;
            QString error;
            D().StoreUndo();
            float x, y;
            MouseModel(x, y);
            int p = 0;
            D().FindOrAddPoint(p, error, x, y);
            if (p != 0 && error.isEmpty()) {
                D().RedrawSuspend++;
                float fx = 0, fy = 0;
                D().ProjectOnSelected(p, fx, fy);
                D().AddPoint(error, fx, fy);
                // Taken right after AddPoint, where the foot counts as the last point in the list.
                // Anything that adds a point in between would make the line end elsewhere.
                const int foot = D().PointCount;
                if (error.isEmpty() && kind == 2) D().AddLine(p, foot, error);
                // Each step runs only while there is no error, so a refused foot or line stops the
                // split, and RefuseWith then reports the first failure.
                if (error.isEmpty()) {
                    QString splitError;
                    D().SplitAtPoint(0, splitError, fx, fy);
                    if (error.isEmpty()) error = splitError;
                }
                D().UnselectAll(false);
                D().RedrawSuspend--;
            }
            D().Redraw();
            D().DrawIds();
            RefuseWith(error);
            ShowPrompt(1);
        }
        break;
    case MeSpace:
    case MeUndoRedo:
        D().UnselectAll(true);
        ShowPrompt(1);
        break;
    case MeEsc:
        if (stage == 2) {
            D().UnselectAll(true);
            ShowPrompt(1);
            break;
        }
        SetButton(button, false);
        CancelTool();
        break;
    case MeFilterChanged:
    case MeLeave:
        SetButton(button, false);
        EndMode(MeLeave);
        break;
    default:
        break;
    }
}

// ---- Measuring and copying ----

void MeasureMode(std::uint8_t event) {
    // Clears the shown text together with the markers, so the panel never keeps a distance whose
    // points are gone.
    const auto reset = [] {
        if (page) page->DisplayMeasureInfo(QString());
        D().ClearMarkers();
        D().Redraw();
    };
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Select first point."));
        SetPrompt(2, QStringLiteral("Select second point."));
        ShowPrompt(1);
        Cursor(-3);
        break;
    case MeClick: {
        float x, y;
        MouseModel(x, y);
        if (stage == 1) {
            if (page) page->DisplayMeasureInfo(QString());
            D().ClearMarkers();
            D().Redraw();
            D().SetMarker(1, x, y);
            ShowPrompt(2);
        } else if (stage == 2) {
            D().BeginUpdate();
            D().SetMarker(2, x, y);
            D().DrawMarkerArrow();
            D().EndUpdate();
            ShowPrompt(1);
            // The markers stay after the second click, so the arrow remains visible until the next
            // first click, Space or Esc clears it.
            if (page) page->DisplayMeasureInfo(D().GetMeasureText());
        }
        break;
    }
    case MeSpace:
    case MeUndoRedo:
    case MeMeasureClosed:
        // Without a marker there is nothing to clear, so the event causes no redraw.
        if (D().AnyMarkerSet()) {
            reset();
            ShowPrompt(1);
        }
        break;
    case MeEsc:
        if (D().AnyMarkerSet()) {
            reset();
            ShowPrompt(1);
            break;
        }
        [[fallthrough]];
    case MeLeave:
        reset();
        SetButton(QStringLiteral("SpeedButtonMeasure"), false);
        EndMode(event);
        break;
    default:
        break;
    }
}

// Copies the selection by a vector given with two clicks. Entering leaves the selection alone,
// unlike in the drawing tools, because it is what gets copied.
void CopyByVectorMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        D().ClearMarkers();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Specify first point of translation vector."));
        SetPrompt(2, QStringLiteral("Specify second point of translation vector."));
        ShowPrompt(1);
        Cursor(-3);
        break;
    case MeClick: {
        float x, y;
        MouseModel(x, y);
        if (stage == 1) {
            D().ClearMarkers();
            D().SetMarker(1, x, y);
            D().Redraw();
            ShowPrompt(2);
        } else if (stage == 2) {
            QString error;
            D().BeginUpdate();
            D().SetMarker(2, x, y);
            float x1, y1, x2, y2;
            D().GetMarker(1, x1, y1);
            D().GetMarker(2, x2, y2);
            D().ClearMarkers();
            D().StoreUndo();
            D().RememberCounts();
            // The shift is the second point less the first: from (2, 1) to (5, 3) it is (3, 2).
            D().CopySelected('C', error, 0, 0, 0, double(x2) - x1, double(y2) - y1);
            // The copies become the selection, so the next vector copies them and not the
            // originals, and a row can be built by repeating it.
            D().UnselectAll(false);
            D().SelectAddedObjects();
            D().Redraw();
            D().EndUpdate();
            RefuseWith(error);
            ShowPrompt(1);
        }
        break;
    }
    case MeEsc:
        if (stage == 2) {
            D().ClearMarkers();
            D().Redraw();
            ShowPrompt(1);
            break;
        }
        [[fallthrough]];
    case MeLeave:
        D().ClearMarkers();
        SetButton(QStringLiteral("SpeedButtonCopyToPoint"), false);
        EndMode(event);
        if (event == MeEsc) D().Redraw();
        break;
    default:
        break;
    }
}

void MergeNearMode(std::uint8_t event) {
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        SetPrompt(1, QStringLiteral("Select points."));
        ShowPrompt(1);
        Cursor(1);
        break;
    case MeClick:
        // Tested before the snapshot, so a click with fewer than several points in reach leaves
        // neither a change nor an undo step.
        if (D().SeveralPointsNear(MergeNearRadius, MX(), MY())) {
            D().StoreUndo();
            D().RedrawSuspend++;
            D().SelectPointsNear(MergeNearRadius, MX(), MY());
            D().MergeSelectedPoints();
            bool any = false;
            // Merging can leave points that nothing uses, and they are removed within the same
            // undo step.
            D().DeleteUnusedPoints(any);
            D().UnselectAll(false);
            D().UpdatePointMarks(false);
            D().RedrawSuspend--;
            D().Redraw();
        }
        break;
    case MeEsc:
    case MeLeave:
        SetButton(QStringLiteral("SpeedButtonLinkRect"), false);
        EndMode(event);
        break;
    default:
        break;
    }
}

void MultiplyMode(std::uint8_t event) {
    // Asked for anew at each event, since the window can be opened and closed while the mode runs.
    // It is null when there is none, and clicks then do nothing.
    TFormCopyRotate *window = page ? page->CopyWindow() : nullptr;
    switch (event) {
    case MeEnter:
        ClearErrorMarks();
        ClearPrompts();
        ShowPrompt(0);
        Cursor(2);
        if (page && !window) page->OpenCopyWindow();
        break;
    case MeClick:
        if (!window) break;
        // The stage comes from the copy window and not from the prompts here. At its stage 1 a
        // click selects objects, at stage 2 it sets marker 1.
        if (window->CopyStage() == 1) {
            bool found = false;
            D().SelectAtScreenPoint(QStringLiteral("L,A,S"), 0, found, MX(), MY());
        } else if (window->CopyStage() == 2) {
            float x, y;
            MouseModel(x, y);
            D().SetMarker(1, x, y);
            D().Redraw();
        }
        break;
    case MeSpace:
    case MeUndoRedo:
        if (window) window->SetCopyStage(1);
        break;
    case MeLeave:
        // Leaving also closes the copy window, so it does not stay open without the mode that
        // serves its clicks.
        D().ClearMarkers();
        D().Redraw();
        if (page) page->CloseCopyWindow();
        SetButton(QStringLiteral("SpeedButtonCopySelected"), false);
        EndMode(event);
        break;
    default:
        break;
    }
}
