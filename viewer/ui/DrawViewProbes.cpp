// Placing, moving and selecting probes by clicks on the picture.
#include "viewer/ui/DrawView.h"

#include "foundation/FDialogs.h"
#include "foundation/KbdUtils.h"
#include "viewer/ui/Dib.h"
#include "viewer/ui/DrawProc.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/ViewerWindows.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace viewer {

namespace {

// Watches for Esc while a trace count runs. The count pumps only non-input
// events, so each check lets the queued input through here: Esc is noted;
// other input and closing are refused, so that nothing starts new work or
// frees the view inside the count.
class EscapeWatch : public QObject {
  public:
    EscapeWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~EscapeWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    EscapeWatch(const EscapeWatch &) = delete;
    EscapeWatch &operator=(const EscapeWatch &) = delete;

    // True once Esc was pressed since the last call.
    bool Pressed() {
        QCoreApplication::processEvents();
        const bool was = pressed;
        pressed = false;
        return was;
    }

  protected:
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                pressed = true;
            return true;
        case QEvent::Close:
            event->ignore();
            return true;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }

  private:
    bool pressed = false;
};

// Passes the count's progress to the trace probe window, then on.
class TraceCountProgress final : public ReadProgressSink {
  public:
    explicit TraceCountProgress(ReadProgressSink *next) : next(next) {}
    void ShowBar(float fraction) override {
        ShowToolWindowProgress(ViewerTool::TraceProbe, fraction);
        if (next)
            next->ShowBar(fraction);
    }
    void ShowTitle(const std::string &base, int percent) override {
        if (next)
            next->ShowTitle(base, percent);
    }
    void RestoreTitle() override {
        if (next)
            next->RestoreTitle();
    }

  private:
    ReadProgressSink *next;
};

// Traces are drawn on the shown halves unless one of them draws them already.
void ShowTraces(ViewComplete &view) {
    HalfItemsType &left = view.halfItems[0], &right = view.halfItems[1];
    if ((view.LeftHalfShown() && left.traces) || (view.RightHalfShown() && right.traces))
        return;
    left.traces = left.traces || view.LeftHalfShown();
    right.traces = right.traces || view.RightHalfShown();
}

const char *const ProbesCaption = "Probes";
const char *const LineAcrossAxisText =
    "A line probe can not cross the axis: both its ends lie on one half of the picture.";
const char *const SecondEndText = "\nPick the second end on the half of the first, or press Esc to drop the first end.";

// Ends on the two halves, neither on the axis itself.
bool AcrossAxis(std::uint8_t side, double x, std::uint8_t otherSide, double otherX) {
    return side != otherSide && x > 0 && otherX > 0;
}

double DistanceSquared(double x1, double y1, double x2, double y2) {
    return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}

}  // namespace

bool TFormFieldscopeDraw::CountTraceFromPicture(int n, bool mayAbort) {
    if (view.messagePump)
        view.messagePump();
    // The timer's steps (reloads, delayed redraws) and painting wait for the
    // count: a redraw inside it would draw, and store, a frame half switched.
    ++timerDepth;
    ++view.redrawLock;
    EnablePopUps(false);
    ShowToolWindowCounting(ViewerTool::TraceProbe, true);
    TraceCountProgress sink(view.progress);
    ReadProgressSink *previousProgress = view.progress;
    view.progress = &sink;
    EscapeWatch escape;
    std::function<bool()> previousEscape = std::move(view.escapePressed);
    view.escapePressed = [&escape] { return escape.Pressed(); };
    const bool completed = view.CountTraceProbe(n, mayAbort);
    view.escapePressed = std::move(previousEscape);
    view.progress = previousProgress;
    ShowToolWindowCounting(ViewerTool::TraceProbe, false);
    EnablePopUps(true);
    --view.redrawLock;
    --timerDepth;
    return completed;
}

void TFormFieldscopeDraw::ProceedAddOrSelectProbe(double u, double v) {
    const std::uint8_t kind = view.ActiveProbeKind;
    if (kind == ViewProbes::ProbeNone || !dataLoaded)
        return;
    double x = 0, y = 0;
    view.Unproject(u, v, x, y);
    const std::uint8_t side = view.mouseSide ? SideRight : SideLeft;
    // A probe placed or moved takes the mouse from a band or an area.
    if (IsShiftDown() || IsAltDown())
        mouseTools->Yield();
    if (IsShiftDown())
        AddProbeAt(kind, side, x, y);
    else if (IsAltDown())
        MoveProbeTo(kind, side, x, y);
    else
        SelectProbeAt(kind, x, y);
}

void TFormFieldscopeDraw::AddProbeAt(std::uint8_t kind, std::uint8_t side, double x, double y) {
    switch (kind) {
    case ViewProbes::ProbePoint:
        if (view.AddPointProbe(side, x, y) > 0) {
            view.Redraw();
            ReloadToolWindow(ViewerTool::PointProbe);
        }
        break;
    case ViewProbes::ProbeFrame:
        if (view.AddFrameProbe(side, x, y) > 0) {
            view.Redraw();
            ReloadToolWindow(ViewerTool::FrameProbe);
        }
        break;
    case ViewProbes::ProbeLine:
        if (view.LinePlacing == 1) {
            // A line probe lies on one half: its ends on both would be
            // sampled as the mirror of one of them.
            if (AcrossAxis(side, x, view.lineStartSide, view.lineStartX)) {
                ErrorBox(this, QString(LineAcrossAxisText) + SecondEndText, ProbesCaption);
                return;
            }
            view.LinePlacing = 0;
            // An end on the axis lies on both halves: the probe keeps the half of the other.
            view.AddLineProbe(view.lineStartX, view.lineStartY, x, y, x > 0 ? side : view.lineStartSide);
            ReloadToolWindow(ViewerTool::LineProbe);
        } else {
            view.SetLineProbeStart(x, y);
            view.LinePlacing = 1;
            view.SelectLineProbe(0);
        }
        view.Redraw();
        ShowToolWindowStatus(ViewerTool::LineProbe);
        break;
    case ViewProbes::ProbeTrace:
        AddTraceProbeAt(x, y);
        break;
    default:
        break;
    }
}

void TFormFieldscopeDraw::AddTraceProbeAt(double x, double y) {
    if (view.CheckTraceVectors() != 0)
        return;
    ShowTraces(view);
    const int n = view.AddTraceProbe(x, y);
    if (n == 0)
        return;
    // Esc stops the count over the frames; the probe goes with it.
    if (!CountTraceFromPicture(n, true))
        view.DeleteTraceProbe(n);
    view.Redraw();
    ReloadToolWindow(ViewerTool::TraceProbe);
    activateWindow();
}

void TFormFieldscopeDraw::MoveProbeTo(std::uint8_t kind, std::uint8_t side, double x, double y) {
    switch (kind) {
    case ViewProbes::ProbePoint: {
        const int n = view.selectedPointProbe;
        if (n == 0)
            return;
        view.MoveSelectedPointProbe(side, x, y);
        view.Redraw();
        // The window's reload selects the last probe; the moved one stays selected.
        ReloadToolWindow(ViewerTool::PointProbe);
        view.SelectPointProbe(n);
        PositionToolWindow(ViewerTool::PointProbe, n);
        break;
    }
    case ViewProbes::ProbeFrame: {
        const int n = view.selectedFrameProbe;
        if (n == 0)
            return;
        view.MoveSelectedFrameProbe(side, x, y);
        view.Redraw();
        ReloadToolWindow(ViewerTool::FrameProbe);
        view.SelectFrameProbe(n);
        PositionToolWindow(ViewerTool::FrameProbe, n);
        break;
    }
    case ViewProbes::ProbeLine: {
        const int n = view.selectedLineProbe;
        if (view.LinePlacing == 1 || n == 0)
            return;
        // The end that stays is the one farther from the click.
        const LineProbeType &p = view.lineProbes[std::size_t(n - 1)];
        const bool first = DistanceSquared(p.x1, p.y1, x, y) < DistanceSquared(p.x2, p.y2, x, y);
        if (AcrossAxis(side, x, p.side, first ? p.x2 : p.x1)) {
            ErrorBox(this, LineAcrossAxisText, ProbesCaption);
            return;
        }
        view.MoveSelectedLineProbeEnd(x > 0 ? side : p.side, x, y);
        view.SetModified();
        view.Redraw();
        ReloadToolWindow(ViewerTool::LineProbe);
        view.SelectLineProbe(n);
        PositionToolWindow(ViewerTool::LineProbe, n);
        break;
    }
    case ViewProbes::ProbeTrace: {
        const int n = view.GetSelectedTraceProbe();
        if (n == 0)
            return;
        view.SetTraceProbeXY(n, x, y);
        // A probe of every frame is counted again in every frame, so that the
        // other frames do not keep the trace of the old start.
        CountTraceFromPicture(n, false);
        view.Redraw();
        ReloadToolWindow(ViewerTool::TraceProbe);
        view.SelectTraceProbe(n);
        PositionToolWindow(ViewerTool::TraceProbe, n);
        break;
    }
    default:
        break;
    }
}

void TFormFieldscopeDraw::SelectProbeAt(std::uint8_t kind, double x, double y) {
    int n = 0;
    ViewerTool window = ViewerTool::PointProbe;
    switch (kind) {
    case ViewProbes::ProbePoint:
        n = view.FindPointProbeAt(x, y);
        view.SelectPointProbe(n);
        break;
    case ViewProbes::ProbeFrame:
        n = view.FindFrameProbeAt(x, y);
        view.SelectFrameProbe(n);
        window = ViewerTool::FrameProbe;
        break;
    case ViewProbes::ProbeLine:
        CancelLineProbeStart();
        n = view.FindLineProbeAt(x, y);
        view.SelectLineProbe(n);
        window = ViewerTool::LineProbe;
        break;
    case ViewProbes::ProbeTrace: {
        n = view.FindTraceProbeAt(x, y);
        const bool changed = n != view.GetPointedTraceProbe();
        view.SelectTraceProbe(n);
        if (n > 0 && IsCtrlDown())
            view.ToggleTraceShown(n);
        view.SetPointedTraceProbe(n);
        window = ViewerTool::TraceProbe;
        if (!changed && n == 0)
            return;
        break;
    }
    case ViewProbes::ProbeDiagram:
        n = view.FindDiagramProbeAt(x, y);
        view.SelectDiagramProbe(n);
        window = ViewerTool::RadiationPattern;
        break;
    default:
        return;
    }
    view.Redraw();
    PositionToolWindow(window, n);
}

void TFormFieldscopeDraw::CancelLineProbeStart() {
    if (view.LinePlacing != 1)
        return;
    view.LinePlacing = 0;
    view.Redraw();
    ShowToolWindowStatus(ViewerTool::LineProbe);
}

void TFormFieldscopeDraw::SelectBoundsAt(double u, double v) {
    if (!dataLoaded)
        return;
    // The boundary curves are kept in model coordinates, which differ from
    // the picture's under the diametric projection.
    double x = 0, y = 0;
    view.Unproject(u, v, x, y);
    if (!view.SelectBoundsDataAt(x, y))
        return;
    view.Redraw();
    if (OpenedToolWindow(ViewerTool::BoundaryValues))
        ReloadToolWindow(ViewerTool::BoundaryValues);
    else
        ShowToolWindow(ViewerTool::BoundaryValues, *this);
}

void TFormFieldscopeDraw::SelectCellUnderMouse() {
    const bool blocks = OpenedToolWindow(ViewerTool::BlocksList) != nullptr;
    const bool materials = OpenedToolWindow(ViewerTool::MaterialColors) != nullptr;
    if (!dataLoaded || (!blocks && !materials) || view.Slot() == nullptr)
        return;
    // The owner map belongs to the shown frame: a count over the frames may
    // have left another frame's data in the layers.
    if (!view.RestorePendingFrame())
        return;
    std::int32_t cell = view.Slot()->GetSlotOwner(mouseX, mouseY);
    view.CheckCellNumber(cell);
    if (cell <= 0)
        return;
    if (blocks)
        PositionToolWindow(ViewerTool::BlocksList, view.cells[std::size_t(cell - 1)].block);
    if (materials)
        PositionToolWindow(ViewerTool::MaterialColors, view.GetCellMaterialName(cell));
}

}  // namespace viewer
