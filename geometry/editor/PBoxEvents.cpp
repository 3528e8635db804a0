/*
 * Turns the paint box's events into mode events, pans and zooms, and copies the offscreen bitmap
 * to the screen. The event filter hands paint and mouse events to the PaintBox methods, while
 * WheelZoom and TimerStep are called from outside. Panning and zooming may draw in FastMode and
 * set RedrawCountdown to 0; TimerStep counts on from there and makes the full redraw once the
 * input rests, with -1 meaning that no countdown runs. The time in buttonDownTime, 0 for no timed
 * press, separates a click from a pan.
 */
#include "geometry/editor/PBoxEvents.h"

#include "foundation/Utils.h"
#include "geometry/editor/DrawProc.h"
#include "geometry/editor/MntWindows.h"
#include "geometry/model/DwComplete.h"
#include "platform/Clock.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace {

// Intervals of the gestures (ms).
constexpr std::uint32_t ClickHoldLimit = 250;
constexpr std::uint32_t PanHoldDelay = 200;
constexpr std::uint32_t PanRedrawInterval = 50;
constexpr std::uint32_t SlowRedraw = 250;
// Timer steps (100 ms each) before the deferred full redraw and the snap to the grid.
constexpr int RedrawSteps = 3;
// The counter is raised before it is compared: a redraw countdown started at 0 runs 1, 2, 3 and
// fires at 4, on the fourth tick.
constexpr int SnapSteps = 5;
constexpr double WheelFactor = 1.2;

}  // namespace

TPBoxEv::TPBoxEv() = default;

TPBoxEv::~TPBoxEv() {
    if (paintBox) paintBox->removeEventFilter(this);
}

void TPBoxEv::Attach(QWidget *box) {
    // Attaching the same widget again must not install the filter anew; only the redraw time is
    // reset.
    if (paintBox == box) {
        LastPaintRedraw = 0;
        return;
    }
    if (paintBox) paintBox->removeEventFilter(this);
    paintBox = box;
    if (box) {
        box->installEventFilter(this);
        box->setMouseTracking(true);
        // The bitmap covers the whole widget, so Qt need not erase the background first, which
        // would flicker.
        box->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    LastPaintRedraw = 0;
}

int TPBoxEv::Width() const { return paintBox ? paintBox->width() : 0; }
int TPBoxEv::Height() const { return paintBox ? paintBox->height() : 0; }

void TPBoxEv::FitBitmap() {
    if (!paintBox) return;
    // At least 1 by 1, because an image without area is null and cannot be painted on. A new size
    // drops the old picture and starts white; an unchanged size keeps the picture.
    const QSize size(std::max(1, Width()), std::max(1, Height()));
    if (bitmap.size() != size) {
        bitmap = QImage(size, QImage::Format_RGB32);
        bitmap.fill(Qt::white);
    }
}

void TPBoxEv::Repaint() {
    // Inside the paint event the copy happens at its end.
    if (PictureMode || !paintBox || painting) return;
    paintBox->update();
}

void TPBoxEv::SetActiveArea(int x1, int y1, int x2, int y2) {
    areaX1 = x1;
    areaY1 = y1;
    areaX2 = x2;
    areaY2 = y2;
}

void TPBoxEv::SetMirrorAxis(bool both, int axis) {
    bothSides = both;
    axisX = axis;
}

// Side 2 exists only with both sides shown and lies left of the axis; a mouse exactly on the axis
// is on side 1.
int TPBoxEv::MouseSide() const { return bothSides && mouseX < axisX ? 2 : 1; }

bool TPBoxEv::InActiveArea() const {
    return mouseX >= areaX1 && mouseX <= areaX2 && mouseY >= areaY1 && mouseY <= areaY2;
}

bool TPBoxEv::HeldTooLong() const {
    // The copy keeps the stored press time out of IntervalPassed's reach.
    std::uint32_t down = buttonDownTime;
    return IntervalPassed(down, ClickHoldLimit);
}

bool TPBoxEv::DocumentBusy() const { return document && document->RedrawState != RsIdle; }

void TPBoxEv::FullRedraw() {
    if (document) document->Redraw();
}

void TPBoxEv::SendModeEvent(std::uint8_t code) {
    if (ModeProcedure) ModeProcedure(code);
}

void TPBoxEv::FocusEditor() { FocusEditorWindow(); }

void TPBoxEv::ReplayMouseMove() {
    const QPoint global = QCursor::pos();
    // The offset comes from the last real move. If that was at 500,400 on the screen and 400,350
    // in the box, it is 100,50, and the present cursor position is converted with it.
    const QPoint local = global - screenOffset;
    PaintBoxMouseMove(Qt::NoButton, local.x(), local.y(), global);
}

// ---- Paint-box events ----

void TPBoxEv::PaintBoxPaint() {
    // While a countdown runs, TimerStep will redraw anyway, so a paint event does not start
    // another redraw.
    if (PictureMode || IsClosing() || RedrawCountdown >= 0) return;
    if (!paintBox) return;
    if (bitmap.size() == paintBox->size()) return;  // the paint event copies it
    if (Enabled && paintIdle && document && !DocumentBusy() && document->BatchDepth == 0) {
        // Keeps a paint event that arrives during the redraw from starting a second one.
        paintIdle = false;
        FullRedraw();
        paintIdle = true;
        LastPaintRedraw = platform::TickCountMs();
    }
}

void TPBoxEv::PaintBoxClick() {
    if (!Enabled) return;
    // The editor gets the focus even when the click is then dropped as held too long or outside
    // the active area.
    FocusEditor();
    if (buttonDownTime != 0 && HeldTooLong()) return;
    if (!InActiveArea()) return;
    const HoverPaused paused(*this);
    SendModeEvent(MeClick);
}

void TPBoxEv::PaintBoxDblClick() {
    if (!Enabled || !InActiveArea()) return;
    const HoverPaused paused(*this);
    SendModeEvent(MeDoubleClick);
}

void TPBoxEv::PaintBoxMouseDown(Qt::MouseButton button) {
    // A second button pressed during a timed press does not restart the time.
    if (!Enabled || buttonDownTime != 0) return;
    // A tick of exactly 0 would read as "no press".
    if (button == Qt::RightButton || (button == Qt::LeftButton && LeftTimingAllowed))
        buttonDownTime = std::max<std::uint32_t>(1, platform::TickCountMs());
}

void TPBoxEv::PaintBoxMouseUp() {
    if (!Enabled) return;
    // The mode is told first, so its handler can still ask how long the button was held.
    SendModeEvent(MeButtonUp);
    buttonDownTime = 0;
}

void TPBoxEv::PaintBoxMouseMove(Qt::MouseButtons buttons, int x, int y, QPoint global) {
    if (!Enabled || !movesAccepted || IsClosing()) return;
    insideMove = true;
    mouseX = x;
    mouseY = y;
    MouseInArea = InActiveArea();
    // With a button held the press has taken its point (a drag starts there).
    if (document && buttons == Qt::NoButton) document->FollowMouseForHover(x, y);
    if (OnMouseMove) OnMouseMove();

    const bool left = buttons & Qt::LeftButton;
    const bool right = buttons & Qt::RightButton;
    std::uint8_t event = MeMove;
    if (left) {
        event = MeLeftDrag;
        if (leftDragStart == 0) leftDragStart = std::max<std::uint32_t>(1, platform::TickCountMs());
    } else {
        leftDragStart = 0;
    }
    // With both buttons held the right one wins.
    if (right) event = MeRightDrag;

    if ((buttons & Qt::MiddleButton) && document && !DocumentBusy() && !timerRedraw) {
        const HoverPaused paused(*this);
        // Moves arriving while the zoom redraws are dropped, so the zoom cannot be entered again
        // from within itself.
        movesAccepted = false;
        document->FastMode = true;
        if (y != lastZoomY) {
            // Y grows downwards, so dragging down multiplies by ZoomStep and dragging up divides
            // by it, about the middle of the box. A purely sideways move changes nothing.
            const double factor = y > lastZoomY ? ZoomStep : 1.0 / ZoomStep;
            document->ZoomAt(Width() / 2, Height() / 2, factor);
            RedrawCountdown = -1;
            FullRedraw();
            RedrawCountdown = 0;
        }
        movesAccepted = true;
        lastZoomY = y;
    }

    // A left press that may not be timed can never become a pan. A move without either button also
    // clears the time, which covers a release that did not arrive here.
    if (left && !LeftTimingAllowed) buttonDownTime = 0;
    RightHeld = right;
    if (!left && !right) buttonDownTime = 0;

    bool pan = false;
    if (buttonDownTime != 0) {
        std::uint32_t down = buttonDownTime;
        pan = IntervalPassed(down, PanHoldDelay);
    }
    // A view change is already under way, so this move goes to the mode instead of panning again.
    if (pan && document && document->MouseViewChange) pan = false;

    if (!pan) {
        if (MouseInArea) SendModeEvent(event);
    } else if (document) {
        const HoverPaused paused(*this);
        pannedSincePress = true;
        document->MouseViewChange = true;
        // Only the first step of a pan switches to fast drawing.
        if (!document->FastMode) {
            document->FastMode = true;
            if (document->GridShown || document->ViewMode != 0) FullRedraw();
        }
        RedrawCountdown = 0;
        // The shift is the way since the previous move, 8 for an x going from 100 to 108. It is
        // applied on each pan move while the redraw is limited to one per interval; the countdown
        // set above draws whatever was left out.
        document->Pan(x - previousX, y - previousY);
        std::uint32_t last = LastPaintRedraw;
        if (IntervalPassed(last, PanRedrawInterval) && !DocumentBusy()) {
            FullRedraw();
            LastPaintRedraw = platform::TickCountMs();
        }
        document->MouseViewChange = false;
        movesAccepted = true;
    }

    // Kept on moves without a pan too, so that a pan starts from the last position and does not
    // jump.
    previousX = x;
    previousY = y;
    lastScreenPos = global;
    screenOffset = global - QPoint(x, y);
    insideMove = false;
}

void TPBoxEv::WheelZoom(bool forward) {
    if (!MouseInArea || IsClosing() || !document) return;
    FocusEditor();
    const HoverPaused paused(*this);
    // The running redraw is for the old scale, so it is stopped before the zoom.
    document->AbortRedraw();
    if (document->LastRedrawTime > SlowRedraw) document->FastMode = true;
    double factor = WheelFactor * ZoomStep;
    // Forward uses the reciprocal, so one step each way cancels out. With a ZoomStep of 1.1 the
    // factors would be 1.32 and about 0.758.
    if (forward) factor = 1.0 / factor;
    document->ZoomAt(mouseX, mouseY, factor);
    FullRedraw();
    if (document->FastMode) RedrawCountdown = 0;
    lastWheelZoom = platform::TickCountMs();
}

void TPBoxEv::TimerStep() {
    if (!Enabled || IsClosing()) return;
    if (!timerRedraw && RedrawCountdown >= 0) {
        ++RedrawCountdown;
        if (RedrawCountdown > RedrawSteps) {
            // If the document is busy the countdown stays above the limit and the next tick tries
            // again.
            if (document && !DocumentBusy()) {
                const HoverPaused paused(*this);
                timerRedraw = true;
                // Fast drawing is switched off before the pending drag is settled and the picture
                // redrawn.
                document->FastMode = false;
                if (MovedByDrag) {
                    document->MoveSelectedByPixels(0, 0);
                    MovedByDrag = false;
                }
                FullRedraw();
                timerRedraw = false;
                RedrawCountdown = -1;
            }
            FocusEditor();
        }
    }
    if (!insideMove) {
        // Leaving the box sends no move event, so a cursor that is no longer where the last move
        // left it counts as outside, and WheelZoom ignores the wheel until the next move.
        if (QCursor::pos() != lastScreenPos) MouseInArea = false;
        if (OnMouseMove) OnMouseMove();
    }
    if (SnapCountdown >= 0) {
        ++SnapCountdown;
        if (SnapCountdown > SnapSteps) {
            // Stopped before the redraw, so a tick arriving meanwhile does not snap a second time.
            SnapCountdown = -1;
            if (document) {
                document->SetDragMode(false);
                document->SnapSelectedToGrid();
                FullRedraw();
            }
        }
    }
}

bool TPBoxEv::eventFilter(QObject *watched, QEvent *event) {
    if (watched != paintBox) return false;
    switch (event->type()) {
    case QEvent::Resize:
        // A fitted drawing stays fitted when the window changes its size (say,
        // maximised), unless the user zoomed or panned since the fit.
        if (Enabled && document && !IsClosing() && !DocumentBusy() && document->BatchDepth == 0) {
            const HoverPaused paused(*this);
            document->RefitView();
        }
        return false;
    case QEvent::Paint: {
        PaintBoxPaint();
        painting = true;
        QPainter p(paintBox);
        if (!bitmap.isNull()) p.drawImage(0, 0, bitmap);
        painting = false;
        // The event ends here: the widget's own painting would cover the picture. The other events
        // return false and still reach the widget.
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) leftPressed = true;
        if (e->button() == Qt::MiddleButton) lastZoomY = int(e->position().y());
        if (e->button() == Qt::RightButton) pannedSincePress = false;
        PaintBoxMouseDown(e->button());
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton && leftPressed) {
            // A click needs press and release inside the box. It is delivered before
            // PaintBoxMouseUp, which clears the press time that PaintBoxClick checks.
            leftPressed = false;
            if (paintBox->rect().contains(e->position().toPoint())) PaintBoxClick();
        }
        PaintBoxMouseUp();
        // The popup opens on release, and not after a right-button pan.
        if (e->button() == Qt::RightButton) {
            RightHeld = false;
            if (!pannedSincePress && OnContextMenu) OnContextMenu(e->globalPosition().toPoint());
        }
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        // The second release of a double click then finds no press and sends no further click.
        leftPressed = false;
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) PaintBoxDblClick();
        return false;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        const QPoint local = e->position().toPoint();
        PaintBoxMouseMove(e->buttons(), local.x(), local.y(), e->globalPosition().toPoint());
        return false;
    }
    default:
        return false;
    }
}
