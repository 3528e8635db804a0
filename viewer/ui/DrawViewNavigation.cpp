// Zoom, pan, cursor values and the routing of mouse input to the drawing tools.
#include "viewer/ui/DrawView.h"

#include "foundation/KbdUtils.h"
#include "foundation/MouseUtils.h"
#include "viewer/model/Utils.h"
#include "viewer/ui/DrawProc.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/SlotPaintBox.h"
#include "viewer/ui/frames/FrLegend.h"
#include "viewer/ui/frames/FrRefVect.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>
#include <utility>

namespace viewer {

namespace {

// Turns mouse, wheel and key events on the picture into pans, zooms, clicks and messages for the
// mouse tools, and shows the model coordinates and the value under the pointer. The event filter
// records positions and buttons, and ProceedMove does the work of a move. Pans, wheel steps and
// button-drag zooms draw a quick picture and set delayedRedrawTicks to 0; TimerTick counts it up
// and draws the full picture later. timerDepth is shared by ProceedMove and TimerTick, so neither
// runs inside the other: a move that arrives meanwhile is recorded in movePending and replayed at
// the end of a tick.
constexpr double WheelStep = 1.26;
constexpr double KeyZoom = 1.2;
constexpr int WheelGapMs = 100;

// Swallows the user's input to every window while it exists.
class InputDrop : public QObject {
  public:
    // A filter on the application object sees events before the receiving widget does, so
    // returning true there keeps them from any window.
    InputDrop() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputDrop() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputDrop(const InputDrop &) = delete;
    InputDrop &operator=(const InputDrop &) = delete;

  protected:
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            return true;
        // Paint, timer and other events still pass, so the program goes on working while input is
        // dropped.
        default:
            return false;
        }
    }
};

// The number is padded to 10 characters and then trimmed, so 3.5 on axis "X=" gives "X=3.50".
// snprintf cuts anything beyond 31 characters.
QString CoordinateText(const char *axis, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%10.2f", value);
    return QString(axis) + QString(text).trimmed();
}

}  // namespace

bool TFormFieldscopeDraw::eventFilter(QObject *watched, QEvent *event) {
    // A key with Shift in the frames list anchors a range of frames.
    if (watched == listBoxFrames && event->type() == QEvent::KeyPress &&
        (static_cast<QKeyEvent *>(event)->modifiers() & Qt::ShiftModifier)) {
        // Taken before the list handles the key, so it is the row the selection starts from. It is
        // stored 1-based because 0 means no anchor; with no current row, -1 + 1 gives 0 as well.
        // The next mouse move over the picture clears it.
        framesMarkAnchor = listBoxFrames->currentRow() + 1;
        return false;
    }
    if (watched != paintBoxMain)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        PaintBoxMouseMove(static_cast<QMouseEvent *>(event));
        return false;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        mouseButtons = mouse->buttons();
        // Qt sends press, release, double click, release. The flag set by the double click must
        // reach only that last release, so a fresh press clears it.
        releaseEndsDoubleClick = false;
        lastMoveX = mouseX = int(mouse->position().x());
        lastMoveY = mouseY = int(mouse->position().y());
        lastMoveTime = GetTicks();
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Read before PaintBoxMouseUp, which clears panHappened on a left release; afterwards the
        // end of a pan would look like a click.
        const bool panned = panHappened;
        const bool endsDoubleClick = std::exchange(releaseEndsDoubleClick, false);
        PaintBoxMouseUp(mouse);
        // The second click of a double click is not a click of its own: a
        // Shift+double click would add a second probe at the same point.
        if (mouse->button() == Qt::LeftButton && !panned && !endsDoubleClick)
            PaintBoxClick();
        return false;
    }
    case QEvent::MouseButtonDblClick:
        releaseEndsDoubleClick = true;
        PaintBoxDblClick();
        return false;
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Only the vertical wheel zooms: a tilted wheel or a sideways swipe turns mostly across.
        const QPoint turn = wheel->angleDelta();
        // A turn of (120, 120) or (0, 0) does not zoom, as the vertical part must be strictly
        // larger.
        if (std::abs(turn.y()) > std::abs(turn.x()))
            MouseWheel(int(wheel->position().x()), int(wheel->position().y()), turn.y());
        if (QWidget *focused = focusWidget())
            focused->clearFocus();
        return true;
    }
    case QEvent::Leave:
        // Only the flag changes here; the next TimerTick that runs hides the labels and tells the
        // mouse tools.
        mouseOverPicture = false;
        return false;
    case QEvent::Resize:
        // A smaller picture must not leave the floating frames outside it.
        frameLegend->FitInScreen();
        frameRefVect->FitInScreen();
        return false;
    default:
        return false;
    }
}

void TFormFieldscopeDraw::PaintBoxMouseMove(QMouseEvent *event) {
    mouseX = int(event->position().x());
    mouseY = int(event->position().y());
    mouseButtons = event->buttons();
    if (framesMarkAnchor != 0) {
        framesMarkAnchor = 0;
        listBoxFrames->viewport()->update();
    }
    // Several moves during a tick or a trace count collapse into one, since only the latest
    // position and buttons are kept.
    if (timerDepth != 0)
        movePending = true;
    else
        ProceedMove(mouseX, mouseY, mouseButtons);
}

void TFormFieldscopeDraw::ProceedMove(int x, int y, Qt::MouseButtons buttons) {
    if (timerDepth != 0)
        return;
    ++timerDepth;
    if (mouseEnabled) {
        mouseOverPicture = true;
        // sideX is the distance from the axis, not the pixel column, and mouseSide tells the half.
        // With both halves shown and the axis at pixel 300, x = 250 gives sideX = 50 on the left
        // half. Clicks and the cursor values start from this pair.
        const int a = view.axisPixel;
        bool right = true;
        if (view.RightHalfShown() && !view.LeftHalfShown()) {
            sideX = x - a;
        } else if (view.LeftHalfShown() && !view.RightHalfShown()) {
            sideX = a - x;
            right = false;
        } else if (view.LeftHalfShown() && view.RightHalfShown()) {
            right = x > a;
            sideX = right ? x - a : a - x;
        } else {
            sideX = x;
        }
        sideY = y;
        view.SetMouseSide(right);
    }
    // Measured from the last processed move, not from the button press.
    const int dx = x - lastMoveX, dy = y - lastMoveY;
    const bool left = buttons & Qt::LeftButton, rightButton = buttons & Qt::RightButton;
    // TicksPassed gets a copy, so lastMoveTime keeps its value until the end of this move.
    std::int32_t since = lastMoveTime;
    // Exactly one of the left and right buttons pans, and only if the previous move or press was
    // less than about a second ago. Both together, or the middle button, zoom below.
    const bool dragPan = !(buttons & Qt::MiddleButton) && pictureDragAllowed && view.panAllowed &&
                         !TicksPassed(since, 1000) && (left != rightButton);
    if (dragPan) {
        // While this is off, a click that arrives during the redraw is ignored by PaintBoxClick.
        // The old value is put back rather than true, since the mouse may have been disabled
        // already.
        const bool enabled = mouseEnabled;
        mouseEnabled = false;
        // A pan needs at least 2 pixels, so a click that trembles stays a click.
        if (std::abs(dx) >= 2 || std::abs(dy) >= 2) {
            // -1 stops the countdown to the full redraw while the quick one runs; 0 starts it
            // afresh, so the full picture waits until the drag pauses.
            delayedRedrawTicks = -1;
            view.quickDraw = true;
            view.Pan(dx, dy);
            view.Redraw();
            delayedRedrawTicks = 0;
            panHappened = true;
        }
        mouseEnabled = enabled;
    } else if (left && !rightButton) {
        mouseTools->Send(MouseTools::Drag);
    }
    if ((buttons & Qt::MiddleButton) || (left && rightButton)) {
        // Only the direction counts, not the distance: one move down zooms by 1.05 and one move up
        // by 1 / 1.05, so equal numbers of both cancel out. The centre of the picture stays the
        // fixed point.
        if (y != lastMoveY) {
            delayedPopupTicks = delayedRedrawTicks = -1;
            view.quickDraw = true;
            view.Zoom(paintBoxMain->width() / 2, paintBoxMain->height() / 2,
                      y > lastMoveY ? 1.05 : 1 / 1.05);
            view.Redraw();
            delayedPopupTicks = delayedRedrawTicks = 0;
        }
    }
    if (mouseEnabled)
        mouseTools->Send(MouseTools::Move);
    lastMoveX = x;
    lastMoveY = y;
    lastMoveTime = GetTicks();
    --timerDepth;
    DisplayMouseXY();
    movePending = false;
}

void TFormFieldscopeDraw::PaintBoxMouseUp(QMouseEvent *event) {
    // Starts the 200 ms in which PaintBoxClick ignores clicks after a pan.
    if (panHappened)
        panEndTime = GetTicks();
    if (event->button() == Qt::LeftButton)
        panHappened = false;
    mouseButtons = event->buttons();
}

void TFormFieldscopeDraw::PaintBoxClick() {
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    std::int32_t since = panEndTime;
    if (!mouseEnabled || panHappened || !TicksPassed(since, 200))
        return;
    double u = 0, v = 0;
    // Uses the position from the last processed move, already measured from the axis.
    view.ScreenToPicture(sideX, sideY, u, v);
    // Read before the probe step, which can show an error box or count a trace for a long time;
    // Shift may be up by then.
    const bool shift = IsShiftDown();
    if (speedButtonBounds->isChecked())
        SelectBoundsAt(u, v);
    ProceedAddOrSelectProbe(u, v);
    if (!shift)
        mouseTools->Send(MouseTools::Click);
    else
        SelectCellUnderMouse();
}

void TFormFieldscopeDraw::PaintBoxDblClick() {
    // With a probe kind active, clicks with these keys add, move or toggle probes, so the double
    // click must not act as well.
    if (view.ActiveProbeKind != ViewProbes::ProbeNone &&
        (IsShiftDown() || IsCtrlDown() || IsAltDown()))
        return;
    if (!mouseTools->AreaRect().isEmpty())
        mouseTools->Send(MouseTools::DoubleClick);
    else if (mouseEnabled)
        view.RestorePendingFrame();
}

void TFormFieldscopeDraw::MouseWheel(int x, int y, int delta) {
    if (!mouseOverPicture || !view.panAllowed)
        return;
    std::int32_t since = lastWheelTime;
    // Steps closer than 100 ms are dropped: a fast wheel would queue slow redraws.
    if (lastWheelTime == 0 || TicksPassed(since, WheelGapMs)) {
        delayedRedrawTicks = -1;
        view.quickDraw = true;
        view.Zoom(x, y, delta <= 0 ? WheelStep : 1 / WheelStep);
        view.Redraw();
        delayedRedrawTicks = 0;
        // Makes TimerTick stamp lastWheelTime again after the full redraw, so steps and keys that
        // queued during it are dropped too.
        wheelRedrawPending = true;
    }
    // 0 means that the wheel was never used, so a tick count of 0 is stored as 1.
    lastWheelTime = std::max(GetTicks(), 1);
}

void TFormFieldscopeDraw::ZoomAbout(int x, int y, double factor) {
    // Factors within about 1% of 1 are ignored; the keys' 1.2 and 1 / 1.2 = 0.83 pass.
    if (!view.panAllowed || std::abs(factor - 1) <= 0.01)
        return;
    if (view.IsBusy()) {
        view.quickDraw = true;
        delayedRedrawTicks = 0;
    }
    view.Zoom(x, y, factor);
    view.Redraw();
    DisplayMouseXY();
}

void TFormFieldscopeDraw::ApplyMovePictureProc(int dx, int dy) {
    if (view.panAllowed && (dx != 0 || dy != 0)) {
        // One arrow key press moves by 100 pixels, in the same units as a mouse pan: Left gives
        // Pan(-100, 0).
        view.Pan(100.0 * dx, 100.0 * dy);
        view.Redraw();
        DisplayMouseXY();
    }
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
}

void TFormFieldscopeDraw::keyPressEvent(QKeyEvent *event) {
    std::int32_t since = lastWheelTime;
    // Keys pressed within about 100 ms of a wheel step go to the base class, as F3 and F4 do, and
    // so do not move or zoom the picture.
    if (event->key() == Qt::Key_F3 || event->key() == Qt::Key_F4 ||
        (lastWheelTime != 0 && !TicksPassed(since, WheelGapMs))) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    int dx = 0, dy = 0;
    double zoom = 1;
    switch (event->key()) {
    case Qt::Key_Escape:
        mouseTools->Send(MouseTools::Esc);
        // The recorder's area choice ends whole: its button comes up and the
        // rectangle no longer follows the mouse.
        if (mouseTools->Current() == MouseTools::Mode::AnimationArea)
            mouseTools->Switch(MouseTools::Mode::Idle);
        CancelLineProbeStart();
        return;
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    case Qt::Key_Plus:
        zoom = KeyZoom;
        break;
    case Qt::Key_Minus:
        zoom = 1 / KeyZoom;
        break;
    case Qt::Key_Space:
        if (view.DeselectAll())
            view.Redraw();
        return;
    default:
        QMainWindow::keyPressEvent(event);
        return;
    }
    // Accepted before the check below, so arrows and zoom keys are consumed even where panning is
    // not allowed.
    event->accept();
    if (!view.panAllowed)
        return;
    // zoom still at exactly 1 means that an arrow key was pressed.
    if (zoom != 1) {
        const QPoint at = mouseOverPicture ? QPoint(mouseX, mouseY) : paintBoxMain->rect().center();
        ZoomAbout(at.x(), at.y(), zoom);
    } else {
        ApplyMovePictureProc(dx, dy);
    }
}

void TFormFieldscopeDraw::EnableMouse(bool enable) {
    // Input that queued while reading is dropped, not acted on after the read.
    if (enable && !mouseEnabled) {
        // The filter lives only in this block. mouseEnabled stays false until the queue is empty,
        // so handlers run by processEvents still see the mouse as disabled.
        InputDrop drop;
        QCoreApplication::processEvents();
    }
    mouseEnabled = enable;
}

void TFormFieldscopeDraw::SetNavigationAllowed(bool allowed) {
    view.panAllowed = allowed;
    if (!allowed) {
        // Sets both the minimum and the maximum to the current size, which is why both are reset
        // when navigation is allowed again.
        setFixedSize(size());
        return;
    }
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The layout's minimum applies again.
    if (layout() != nullptr)
        layout()->activate();
}

void TFormFieldscopeDraw::HideCursorLabels() {
    labelCursorX->hide();
    labelCursorY->hide();
    labelValue->hide();
}

void TFormFieldscopeDraw::DisplayMouseXY() {
    if (!mouseOverPicture || view.redrawLock > 0 || !dataLoaded)
        return;
    double u = 0, v = 0, x = 0, y = 0;
    view.ScreenToPicture(sideX, sideY, u, v);
    view.Unproject(u, v, x, y);
    // Model y is stored negated.
    const double shownX = view.mouseSide ? x : -x;
    const double shownY = -y;
    for (auto [label, axis, value] :
         {std::tuple{labelCursorX, "X=", shownX}, std::tuple{labelCursorY, "Y=", shownY}}) {
        label->setText(CoordinateText(axis, value));
        label->setStyleSheet(value < 0 ? "color: #000080;" : "color: black;");
        label->show();
    }
    std::int32_t cell = 0;
    // While a quick picture is shown the cell stays 0, so no value is looked up and the value
    // label is hidden. The lookup takes the real pixel, not sideX.
    if (!view.quickDraw && view.Slot() != nullptr) {
        cell = view.Slot()->GetSlotOwner(mouseX, mouseY);
        view.CheckCellNumber(cell);
    }
    QString text;
    const bool legend = frameLegend->isVisible();
    bool ok = false;
    FoundValueType item;
    // An open legend needs the value for its mark even when the value label is switched off.
    if (cell > 0 && view.IsCellBlockOn(cell) && (speedButtonArrowValues->isChecked() || legend) &&
        view.activeVariable >= 0) {
        item.variable = view.activeVariable;
        std::int32_t found = 0, c1 = 0, c2 = 0, c3 = 0;
        view.FindValuesAt(cell, 1, x, y, &item, found, c1, c2, c3, ok);
        if (ok && speedButtonArrowValues->isChecked())
            text = QString::fromStdString(view.FormatActiveValue(item.value));
    }
    // Called on a failed lookup too, so that an old mark does not stay in the legend.
    ShowLegendMark(ok, item.value);
    if (text.isEmpty()) {
        labelValue->hide();
        return;
    }
    labelValue->setText(text);
    // The size must fit the new text before the height is used to centre the label beside the
    // pointer.
    labelValue->adjustSize();
    labelValue->move(mouseX + 12, mouseY - labelValue->height() / 2);
    labelValue->show();
    labelValue->repaint();
}

void TFormFieldscopeDraw::ShowLegendMark(bool found, double value) {
    if (!frameLegend->isVisible())
        return;
    if (found && view.dynamicLegendCursor)
        frameLegend->DrawLegendMark(value);
    else
        frameLegend->ClearLegendMark();
}

bool TFormFieldscopeDraw::MouseOverPanel() const {
    int x = 0, y = 0;
    GetMousePos(x, y);
    const QPoint at(x, y);
    // The panel is mapped to screen coordinates to match the mouse position; a pop-up lying over
    // the panel does not count as the picture.
    const QRect panel(panelUnderPaintBox->mapToGlobal(QPoint(0, 0)), panelUnderPaintBox->size());
    return panel.contains(at) && !PointInPopUp(at);
}

void TFormFieldscopeDraw::TimerTick() {
    if (timerDepth != 0 || view.fileWork > 0)
        return;
    ++timerDepth;
    // The counter starts at 0 and the redraw is due on the fourth tick. If the view is busy or
    // locked then, the count goes on and the first free tick draws.
    if (delayedRedrawTicks >= 0 && ++delayedRedrawTicks >= 4 && !view.IsBusy() &&
        view.redrawLock == 0) {
        // The full picture follows once the input has stopped.
        delayedRedrawTicks = -1;
        view.quickDraw = false;
        view.Redraw();
        if (wheelRedrawPending)
            lastWheelTime = std::max(GetTicks(), 1);
        wheelRedrawPending = false;
    }
    if (delayedPopupTicks >= 0 && ++delayedPopupTicks >= 4)
        delayedPopupTicks = -1;
    if (mouseOverPicture && !MouseOverPanel())
        mouseOverPicture = false;
    if (!mouseOverPicture) {
        HideCursorLabels();
        ShowLegendMark(false, 0);
        mouseTools->Send(MouseTools::Left);
    }
    RestoreSuspendedBlend();
    AutoReloadStep();
    // Also the fourth tick after the counter was set to 0.
    if (delayedDragEndTicks >= 0 && ++delayedDragEndTicks > 3) {
        delayedDragEndTicks = -1;
        view.quickDraw = false;
        view.SetDragging(false);
        view.Redraw();
    }
    // Must come down before the replay below, because ProceedMove returns at once while timerDepth
    // is not 0.
    --timerDepth;
    if (movePending)
        ProceedMove(mouseX, mouseY, mouseButtons);
}

}  // namespace viewer
