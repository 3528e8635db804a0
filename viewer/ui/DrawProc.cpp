/*
 * Turns the main window's mouse events into selecting, drawing, text editing and moving on the
 * view. Send passes an event to the handler of the current mode, which reads the mouse position
 * from the main window, changes the view and asks it to redraw. Switch ends one mode with End
 * before it begins the next with Start, so a handler can undo in End what it set up in Start, such
 * as the ban on picture drags. The area rectangle and the line band are drawn by a transparent
 * overlay above the picture, so they can change without the picture being drawn anew. StandingArea
 * keeps the size and corner of the area rectangle between events.
 */
#include "viewer/ui/DrawProc.h"

#include "foundation/FDialogs.h"
#include "foundation/MouseUtils.h"
#include "viewer/model/Utils.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/SlotPaintBox.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <utility>

namespace viewer {

namespace {

// A local static is built at the first call, so it can be used whatever the order in which global
// objects are built. It is shared by the MouseTools objects, and SetTextInput replaces it for all
// of them.
TextInputProc &TextInput() {
    static TextInputProc proc;
    return proc;
}

}  // namespace

void StandingArea::Restart(QPoint mouse) {
    corner = last = mouse;
    standing = false;
}

void StandingArea::Follow(QPoint mouse) {
    // The position is noted even while the rectangle stands, so the next drag is measured from
    // here and does not begin with a jump.
    last = mouse;
    if (!standing)
        corner = mouse;
}

// With width 10 and the last mouse x at 100, a drag to 103 gives 13, and a drag to 90 gives 0,
// which is raised to 5. The upper limit is itself raised to MinimumSize, because std::clamp needs
// a lower limit that is not above the upper one.
void StandingArea::Grow(QPoint mouse, QPoint topLeft, QSize most, bool stand) {
    // The bottom right corner moves by the drag, not to the mouse: the press
    // of a double click inside the rectangle may tremble by a pixel.
    width = std::clamp(width + mouse.x() - last.x(), MinimumSize, std::max(most.width(), MinimumSize));
    height = std::clamp(height + mouse.y() - last.y(), MinimumSize, std::max(most.height(), MinimumSize));
    // The mouse is noted even when the size was clamped. After a drag beyond a limit, moving back
    // changes the size at once instead of first making up the distance lost.
    last = mouse;
    // The corner is worked out from the fixed top left corner and the new size, so it may differ
    // from the mouse position once the size has been clamped.
    corner = topLeft + QPoint(width, height);
    standing = stand;
}

// The rubber band, the area rectangle and the view's selected area over the
// picture; mouse events pass through. It covers the picture at every size.
class MouseTools::Overlay : public QWidget {
  public:
    Overlay(QWidget *picture, const ViewComplete &view) : QWidget(picture), view(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName("MouseToolOverlay");
        // The overlay watches its parent's events to learn of a resize, since a child widget is
        // not resized along with its parent unless a layout does it.
        picture->installEventFilter(this);
    }
    void Follow() { setGeometry(parentWidget()->rect()); }
    // The overlay is hidden when none of the three things it draws is shown. Whoever changes one
    // of them has to call this, or the overlay stays in its old state.
    void UpdateVisible() { setVisible(!area.isEmpty() || bandShown || view.selectedAreaShown); }
    QLine band;
    bool bandRectangle = false, bandShown = false;
    QRect area;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            Follow();
        // The event is only looked at. Returning true here would keep the resize from the picture
        // itself.
        return false;
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        if (bandShown) {
            if (bandRectangle)
                painter.drawRect(QRect(band.p1(), band.p2()).normalized());
            else
                painter.drawLine(band);
        }
        if (!area.isEmpty())
            painter.drawRect(area);
        view.DrawSelectedArea(painter);
    }

  private:
    const ViewComplete &view;
};

MouseTools::MouseTools(TFormFieldscopeDraw &main) : main(main), view(main.View()) {}

MouseTools::~MouseTools() = default;

void MouseTools::SetTextInput(TextInputProc proc) { TextInput() = std::move(proc); }

bool MouseTools::HasTextInput() { return bool(TextInput()); }

// The order matters: the old mode gets End while it is still current, its owner is told before the
// new mode starts, and Start goes out last. The callback is taken out of `lost` before it is
// called, so a callback that switches modes itself does not call itself again.
void MouseTools::Switch(Mode newMode, std::function<void()> newLost) {
    Send(End);
    std::function<void()> told = std::exchange(lost, std::move(newLost));
    if (mode == Mode::Custom && newMode != Mode::Custom) {
        // This is done only on the way out of Custom. When the new mode is Custom as well,
        // `custom` already holds the procedure that Install has just stored, and clearing it would
        // leave the new window without events.
        custom = nullptr;
        ShowAreaRect(QRect());
    }
    mode = newMode;
    // A line probe's first end, picked before, is no start of anything now.
    main.CancelLineProbeStart();
    if (told)
        told();
    Send(Start);
}

// The old mode is ended and its owner told while `custom` still holds the old procedure. The mode
// then passes through Idle, so the End that Switch sends reaches nobody, and the first event the
// new procedure gets from here is Start.
void MouseTools::Install(std::function<void(int event)> proc, std::function<void()> newLost) {
    Send(End);
    std::function<void()> told = std::exchange(lost, nullptr);
    if (mode == Mode::Custom)
        ShowAreaRect(QRect());
    mode = Mode::Idle;
    if (told)
        told();
    custom = std::move(proc);
    Switch(Mode::Custom, std::move(newLost));
}

void MouseTools::Release() {
    // The callback is cleared first, because Switch would otherwise tell the owner that is itself
    // giving up the mode. The mode's handler still gets its End.
    lost = nullptr;
    Switch(Mode::Idle);
}

bool MouseTools::HoldsPicture() const {
    return mode == Mode::Line || mode == Mode::SelectRect || mode == Mode::AnimationArea || mode == Mode::Custom;
}

void MouseTools::Yield() {
    // Modes that hold nothing on the picture go on undisturbed. For the others Switch is used
    // rather than Release, so the owner of the mode is told that it has lost the mouse.
    if (HoldsPicture())
        Switch(main.DrawToolsVisible() ? Mode::Select : Mode::Idle);
}

void MouseTools::Send(int event) {
    switch (mode) {
    case Mode::Idle:
        break;
    case Mode::Select:
        SelectEvent(event);
        break;
    case Mode::SelectRect:
        SelectRectEvent(event, false);
        break;
    case Mode::AnimationArea:
        SelectRectEvent(event, true);
        break;
    case Mode::Line:
        LineEvent(event);
        break;
    case Mode::Text:
        TextEvent(event);
        break;
    case Mode::EditText:
        EditTextEvent(event);
        break;
    case Mode::Move:
        MoveEvent(event);
        break;
    case Mode::Custom:
        if (custom)
            custom(event);
        break;
    }
}

// Prompts are numbered from 1 to 4 and slot 0 of the array stays unused. Other numbers are
// ignored. The stage title does not change until ShowPrompt is called.
void MouseTools::SetPrompt(int n, const QString &text) {
    if (n >= 1 && n <= 4)
        prompts[std::size_t(n)] = text;
}

void MouseTools::ShowPrompt(int n) {
    // A number outside 1 to 4 means no prompt and clears the stage title. shownPrompt is more than
    // display: LineEvent and AutoScroll read it to know which end of the line is awaited.
    shownPrompt = n >= 1 && n <= 4 ? n : 0;
    main.SetStageTitle(1, shownPrompt == 0 ? QString() : "  " + prompts[std::size_t(n)]);
}

void MouseTools::ForgetLastAdded() {
    view.justAddedText = 0;
    view.firstAdded = view.lastAdded = 0;
}

void MouseTools::Redraw() { view.Redraw(); }

void MouseTools::SelectEvent(int event) {
    if (event == Start) {
        ForgetLastAdded();
    } else if (event == Click) {
        // Texts are tried before lines. A click that hits a text does not reach SelectLineAt, so a
        // line beneath a text stays as it was.
        if (view.SelectTextAt(true, main.MouseX(), main.MouseY()) ||
            view.SelectLineAt(main.MouseX(), main.MouseY()))
            Redraw();
    }
}

QRect MouseTools::AreaRect() const {
    if (overlay && !overlay->area.isEmpty())
        return overlay->area;
    return view.SelectedAreaPixels();
}

QRect MouseTools::AreaAt(int x, int y) const {
    // The given point is the bottom right corner. With a size of 10 by 10 and the point (50, 40)
    // the rectangle starts at (40, 30).
    const QRect area(x - this->area.width, y - this->area.height, this->area.width, this->area.height);
    if (mode != Mode::AnimationArea)
        return area;
    // Only a rectangle on the picture can be recorded: one reaching past it is moved back in.
    const QSize picture = main.PaintBoxMain().size();
    // On a picture 200 pixels wide, a width of 50 with its corner at x = 30 would start at -20 and
    // is moved to 0. A width of 300 is cut to 200; the inner max then keeps the upper limit of the
    // clamp from falling below 0.
    const int w = std::min(area.width(), picture.width()), h = std::min(area.height(), picture.height());
    return {std::clamp(area.left(), 0, std::max(picture.width() - w, 0)),
            std::clamp(area.top(), 0, std::max(picture.height() - h, 0)), w, h};
}

void MouseTools::ShowArea(bool visible) {
    ShowAreaRect(visible ? AreaAt(area.Corner().x(), area.Corner().y()) : QRect());
}

// The overlay is made at the first call that finds the picture. Until then nothing is drawn, but
// `area` keeps its state. An empty rectangle takes the area away; the overlay itself stays visible
// if a band or the view's selected area still needs it.
void MouseTools::ShowAreaRect(const QRect &rect) {
    auto *picture = main.findChild<SlotPaintBox *>("PaintBoxMain");
    if (!overlay && picture != nullptr)
        overlay = std::make_unique<Overlay>(picture, view);
    if (!overlay)
        return;
    overlay->Follow();
    overlay->area = rect;
    overlay->UpdateVisible();
    overlay->raise();
    overlay->update();
}

void MouseTools::SelectRectEvent(int event, bool animationArea) {
    const int x = main.MouseX(), y = main.MouseY();
    switch (event) {
    case Start:
        SetPrompt(1, animationArea ? "The area's bottom right corner follows the mouse; drag to size it, and it "
                                     "stays there. Double click to fix area."
                                   : "Double click to select objects.");
        ShowPrompt(1);
        // A drag now sizes the rectangle, so the main window must not move the picture with it.
        // End and Esc give the permission back.
        main.pictureDragAllowed = false;
        area.Restart({x, y});
        Redraw();
        ShowArea(true);
        break;
    case Move:
        area.Follow({x, y});
        ShowArea(true);
        break;
    case Drag: {
        // The animation area grows no further than the picture's edge and
        // stands where it was dragged to.
        const QRect shown = AreaAt(area.Corner().x(), area.Corner().y());
        const QSize picture = main.PaintBoxMain().size();
        // For the animation area the room is measured from the top left corner as shown. With the
        // picture 800 wide and the rectangle starting at 300, the width can grow to 500. The
        // selection area has no such limit and may reach past the picture.
        const QSize most = animationArea ? QSize(picture.width() - shown.left(), picture.height() - shown.top())
                                         : QSize(INT_MAX, INT_MAX);
        area.Grow({x, y}, shown.topLeft(), most, animationArea);
        ShowArea(true);
        break;
    }
    // Only the drawing goes away when the mouse leaves. The mode and the size stay, and the next
    // Move shows the rectangle again.
    case Left:
        ShowArea(false);
        break;
    case DoubleClick:
        if (!animationArea) {
            // The corner goes to the mouse and the rectangle no longer stands, so the area
            // searched below is the one whose bottom right corner is under the pointer.
            area.Restart({x, y});
            const QRect selected = AreaAt(x, y);
            const double pixel = view.scale > 0 ? double(view.scale) : 1;
            // Pixels become picture units by taking off the offset and dividing by the scale. With
            // an offset of 100 and a scale of 2, pixel 140 becomes 20. A scale that is not
            // positive counts as 1, which avoids a division by zero.
            view.SelectInArea("*", 'Y', float((selected.left() - view.xOffset) / pixel),
                              float((selected.top() - view.yOffset) / pixel),
                              float((x - view.xOffset) / pixel), float((y - view.yOffset) / pixel));
            Redraw();
            ShowArea(true);
        } else {
            // Fixed where it stands: a double click inside the rectangle does not move it.
            const QRect fixed = AreaAt(area.Corner().x(), area.Corner().y());
            Send(End);
            if (areaFixed)
                areaFixed(fixed);
        }
        break;
    case End:
    case Esc:
        ShowPrompt(0);
        ShowArea(false);
        main.pictureDragAllowed = true;
        break;
    default:
        break;
    }
    // Click, Left and the other events that did not set the position themselves are noted here, so
    // a drag that follows is measured from the last place the mouse was seen.
    area.Note({x, y});
}

// The area rectangle and the band share one overlay. ShowArea(false) takes the rectangle away and
// also creates the overlay if this is its first use. The band's state is then copied from the
// view, which owns it.
void MouseTools::ShowBand() {
    ShowArea(false);
    if (!overlay)
        return;
    overlay->bandShown = view.bandActive;
    overlay->bandRectangle = view.drawKind == ViewLines::DrawKindRectangle;
    overlay->band = QLine(view.bandStart[0], view.bandStart[1], view.bandLast[0], view.bandLast[1]);
    overlay->UpdateVisible();
    overlay->update();
}

// Moves the picture on when the end of a line is dragged to its border. This needs a band that is
// following the mouse towards its second point; rectangles do not scroll.
void MouseTools::AutoScroll() {
    if (view.drawKind == ViewLines::DrawKindRectangle || shownPrompt != 2 || bandState != 2)
        return;
    const QSize size = view.paintBox ? view.paintBox->PaintBoxSize() : QSize();
    const int x = main.MouseX(), y = main.MouseY();
    // In a picture 800 wide, x = 795 lies in the right border and gives -100, so the picture moves
    // left and shows more on its right. x = 5 gives +100. Between 10 and 790 there is no movement.
    const int dx = x > size.width() - 10 ? -100 : x <= 9 ? 100 : 0;
    const int dy = y > size.height() - 10 ? -100 : y <= 9 ? 100 : 0;
    if ((dx == 0 && dy == 0) || view.IsBusy() || !TicksPassed(lastScrollTick, 250))
        return;
    // State 1 makes LineEvent ignore mouse moves that come in while the picture is drawn or the
    // pointer is set. Without it they would change the band halfway through the step.
    bandState = 1;
    view.Pan(dx, dy);
    Redraw();
    int px = 0, py = 0;
    GetMousePos(px, py);
    // The pointer is taken 40 pixels back from the border, in the direction the picture moved.
    // That brings it out of the border zone, so scrolling goes on only if the user moves there
    // again.
    SetMousePos(px + (dx < 0 ? -40 : dx > 0 ? 40 : 0), py + (dy < 0 ? -40 : dy > 0 ? 40 : 0));
    view.RubberBandStart(x + dx, y + dy);
    ShowBand();
    lastScrollTick = GetTicks();
    // The band counts as idle until the next Move. As prompt 2 is still shown, that Move sets the
    // state back to 2 and the band follows again.
    bandState = 0;
}

// The tool's progress is held in two values. shownPrompt is 1 while the first point is awaited and
// 2 for the second. bandState is 0 without a following band, 1 during an automatic scroll and 2
// while the band follows the mouse.
void MouseTools::LineEvent(int event) {
    switch (event) {
    case Start:
        ForgetLastAdded();
        if (view.DeselectAll())
            Redraw();
        SetPrompt(1, "Select start point.");
        SetPrompt(2, "Select end point.");
        ShowPrompt(1);
        bandState = 0;
        lastScrollTick = 0;
        main.pictureDragAllowed = false;
        break;
    case Move:
    case Drag:
        // A plain move changes the band only once the first point is set. A drag does so at either
        // prompt.
        if (((event == Drag && shownPrompt != 0) || (event == Move && shownPrompt == 2)) &&
            bandState != 1) {
            view.RubberBandStart(main.MouseX(), main.MouseY());
            bandState = 2;
            ShowBand();
        }
        AutoScroll();
        break;
    case Click:
        if (shownPrompt == 1) {
            // The band starts here.
            view.RubberBandStart(main.MouseX(), main.MouseY());
            bandState = 2;
            ShowPrompt(2);
        } else if (shownPrompt == 2) {
            // With prompt 0 set, moves and drags that arrive while the line is stored or the error
            // box is open leave the band alone. Prompt 1 returns afterwards, so several lines can
            // be drawn in a row.
            ShowPrompt(0);
            if (view.bandActive) {
                view.RubberBandStart(main.MouseX(), main.MouseY());
                std::string error;
                view.RubberBandEnd(true, error);
                ShowBand();
                if (!error.empty())
                    ErrorBox(&main, QString::fromStdString(error), QString());
            }
            bandState = 0;
            Redraw();
            ShowPrompt(1);
        }
        break;
    case End:
    case Esc: {
        ShowPrompt(0);
        std::string ignored;
        // False drops the unfinished line instead of storing it. There is nothing to report in
        // that case, so the error text is not looked at.
        view.RubberBandEnd(false, ignored);
        bandState = 0;
        ShowBand();
        ForgetLastAdded();
        main.pictureDragAllowed = true;
        // Back to selecting, without starting it.
        mode = Mode::Select;
        break;
    }
    default:
        break;
    }
}

void MouseTools::TextEvent(int event) {
    if (event == Start) {
        ForgetLastAdded();
        return;
    }
    if (event != Click || !TextInput())
        return;
    double u = 0, v = 0;
    view.ScreenToPicture(main.SideX(), main.SideY(), u, v);
    view.SetMarker(view.mouseSide, u, v);
    const bool results = view.contentKind == ViewMain::ContentResults && main.HasData();
    // The value page, bit 1, is offered here only together with a leader: a note over results
    // gives 3, a plain text gives 0. EditCurrentText differs, as a plain text over results gives 2
    // there.
    const int flags = textLeader ? (1 | (results ? 2 : 0)) : 0;
    TextParamType params;
    params.leader = textLeader;
    TextInput()(&main, flags, params,
                [this](int applyCount, bool redraw, const TextParamType &applied) {
                    // The first Apply adds the text at the marker, and later ones change the text
                    // just added. The marker's position is read before TakeMarkerShown, and x is
                    // negated when the marker is on the left side.
                    if (applyCount == 1) {
                        const bool right = view.markerRight;
                        const double x = right ? view.markerX : -view.markerX;
                        const double y = view.markerY;
                        view.TakeMarkerShown();
                        std::string error;
                        view.AddText(applied, error, x, y);
                        if (!error.empty())
                            ErrorBox(nullptr, QString::fromStdString(error), QString());
                    } else if (view.justAddedText > 0) {
                        view.currentText = view.justAddedText;
                        view.SetCurrentTextParams(applied);
                    }
                    if (redraw)
                        Redraw();
                });
    // A marker that is still shown after the window closes means that no first Apply used it up.
    // It is taken away here and the picture drawn without it.
    if (view.TakeMarkerShown())
        Redraw();
}

void MouseTools::EditCurrentText() {
    // Texts are counted from 1, and 0 means none. The number is copied because currentText may
    // change while the text window is open.
    const int n = view.currentText;
    if (n < 1 || n > int(view.texts.size()) || !TextInput())
        return;
    Redraw();
    TextParamType params;
    view.GetCurrentTextParams(params);
    const bool results = view.contentKind == ViewMain::ContentResults && main.HasData();
    const int flags = (params.leader ? 1 : 0) | (results ? 2 : 0);
    TextInput()(&main, flags, params, [this, n](int, bool redraw, const TextParamType &applied) {
        // The list may have become shorter while the window was open, so the number is checked
        // again before it is used.
        if (n > int(view.texts.size()))
            return;
        view.currentText = std::uint16_t(n);
        view.SetCurrentTextParams(applied);
        if (redraw)
            Redraw();
    });
    view.DeselectAll();
    Redraw();
}

void MouseTools::EditTextEvent(int event) {
    if (event == Start) {
        ForgetLastAdded();
        int selected = 0, count = 0;
        for (int n = 1; n <= int(view.texts.size()); ++n)
            if (view.texts[std::size_t(n - 1)].selected) {
                selected = n;
                ++count;
            }
        // A single selected text is opened at once. With several selected it is unclear which one
        // is meant, so the selection is cleared and a click has to choose.
        if (count == 1) {
            view.currentText = std::uint16_t(selected);
            EditCurrentText();
        } else if (view.DeselectAll()) {
            Redraw();
        }
    } else if (event == Click) {
        if (view.SelectTextAt(false, main.MouseX(), main.MouseY()))
            EditCurrentText();
    }
}

void MouseTools::MoveEvent(int event) {
    const int x = main.MouseX(), y = main.MouseY();
    switch (event) {
    case Start:
        SetPrompt(1, "Select objects; move picture with the left button.");
        ShowPrompt(1);
        main.pictureDragAllowed = false;
        break;
    case Click:
        // The release that ends a drag is no click: it would unselect what was moved.
        if (std::exchange(dragMoved, false))
            break;
        if (view.SelectTextAt(true, x, y) || view.SelectLineAt(x, y))
            Redraw();
        break;
    case Drag: {
        const int dx = moveDirection == 0 || moveDirection == 2 ? x - lastX : 0;
        const int dy = moveDirection == 1 || moveDirection == 2 ? y - lastY : 0;
        // Redraw can let further mouse events in, and the guard drops a drag that arrives inside
        // another. x and y are those of the outer call, which stores them at the end, so the
        // distance dropped is made up by the next drag.
        if ((dx != 0 || dy != 0) && !moveGuard) {
            moveGuard = true;
            // Pixels are turned into picture units: at a scale of 2 a drag of 10 pixels moves the
            // objects by 5.
            const double k = view.scale > 0 ? 1.0 / view.scale : 1.0;
            view.MoveSelected(float(dx * k), float(dy * k));
            dragMoved = true;
            view.quickDraw = true;
            Redraw();
            main.delayedDragEndTicks = 0;
            moveGuard = false;
        }
        break;
    }
    case End:
        main.pictureDragAllowed = true;
        dragMoved = false;
        ShowPrompt(0);
        break;
    default:
        break;
    }
    // This is stored after every event, not only after drags, so the first drag is measured from
    // the press or move before it.
    lastX = x;
    lastY = y;
}

}  // namespace viewer
