#pragma once

#include "viewer/model/VvComplete.h"

#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QWidget;

namespace viewer {

class TFormFieldscopeDraw;

// The rectangle a mouse mode places on the picture (the selection area, the
// animation area, the 2D probe's rectangle), in pixels: its bottom right
// corner follows the mouse; a drag grows it from its top left corner by the
// mouse's movement, never below 5 by 5, and a rectangle that is to stand
// stays where the drag left it until the next drag or a new placing. A new
// placing starts at the mouse, so the next drag grows it under the pointer.
// The size is kept between uses.
class StandingArea {
  public:
    static constexpr int MinimumSize = 5;
    // Placing begins (again) with the corner at the mouse.
    void Restart(QPoint mouse);
    // The mouse moved without a button: the corner follows unless it stands.
    void Follow(QPoint mouse);
    // The mouse moved with the button held. topLeft is where the rectangle is
    // shown, most its largest size; stand keeps the corner there afterwards.
    void Grow(QPoint mouse, QPoint topLeft, QSize most, bool stand);
    // Where the mouse was last seen (the drag's movement is measured from it).
    void Note(QPoint mouse) { last = mouse; }
    QPoint Corner() const { return corner; }
    bool Standing() const { return standing; }

    int width = 10, height = 10;

  private:
    QPoint corner, last;
    bool standing = false;
};

// The text window of the drawing tools: shown modally with the dialog flags
// (bit 0 leader, bit 1 the variable-value page), the parameters, and the
// apply step, which gets the count of Applies so far and whether to redraw.
using ApplyTextProc = std::function<void(int applyCount, bool redraw, const TextParamType &)>;
using TextInputProc = std::function<void(QWidget *owner, int flags, const TextParamType &params,
                                         const ApplyTextProc &apply)>;

// The mouse tool modes of the main view: exactly one is current; the main
// window sends it the events below and it turns them into operations on the
// view and prompts in the stage title.
class MouseTools {
  public:
    enum Event : int {
        Start = 0, End = 1, Esc = 2, Move = 3, Drag = 4, DoubleClick = 5, Click = 7, Left = 8
    };
    enum class Mode { Idle, Select, SelectRect, Line, Text, EditText, Move, AnimationArea, Custom };

    explicit MouseTools(TFormFieldscopeDraw &main);
    ~MouseTools();

    // Ends the current mode (event 1), makes the new one current and starts
    // it. One mode owns the mouse: the owner of the mode ended (the recorder
    // choosing its area, a tool window with a mode of its own) is told through
    // the `lost` it gave with its mode, before the new mode starts, and puts
    // its window right; an owner that ends its own mode calls Release.
    void Switch(Mode mode, std::function<void()> lost = {});
    void Send(int event);
    Mode Current() const { return mode; }
    // A tool window's own mode: its procedure gets every event until another
    // mode is switched to (it gets End then, and `lost` is called).
    void Install(std::function<void(int event)> proc, std::function<void()> lost = {});
    // The owner ends its own mode: the picture goes back to the idle mode
    // without telling it.
    void Release();
    // Whether the mode holds a band or an area on the picture.
    bool HoldsPicture() const;
    // A probe placed by a click takes the mouse: a band or an area the
    // current mode holds ends, and the drawing tools go back to selecting.
    void Yield();
    // The area rectangle of a window's own mode; an empty one hides it.
    void ShowAreaRect(const QRect &rect);

    void SetPrompt(int n, const QString &text);
    void ShowPrompt(int n);
    int CurrentPrompt() const { return shownPrompt; }

    // 0 horizontal, 1 vertical, 2 both.
    int moveDirection = 2;
    bool textLeader = false;
    // The area of the rectangle modes, its size kept between uses; a tool
    // window's own rectangle mode shares it.
    StandingArea area;
    // The area rectangle on the picture (pixels), or else the view's selected
    // area where it is drawn now; empty when neither is drawn.
    QRect AreaRect() const;
    // The line band in pixels while one is live.
    bool BandLive() const { return bandState == 2; }

    // The text window (the frames of the viewer install theirs); without one
    // the text tools do nothing.
    static void SetTextInput(TextInputProc proc);
    static bool HasTextInput();
    // Called with the fixed area when the animation area mode ends by a double click.
    std::function<void(QRect)> areaFixed;

  private:
    void ForgetLastAdded();
    void SelectEvent(int event);
    void SelectRectEvent(int event, bool animationArea);
    void LineEvent(int event);
    void TextEvent(int event);
    void EditTextEvent(int event);
    void MoveEvent(int event);
    void EditCurrentText();
    // The area rectangle with its bottom right corner at (x, y).
    QRect AreaAt(int x, int y) const;
    void ShowArea(bool visible);
    void ShowBand();
    void AutoScroll();
    void Redraw();

    TFormFieldscopeDraw &main;
    ViewComplete &view;
    Mode mode = Mode::Idle;
    std::array<QString, 5> prompts;
    int shownPrompt = 0;
    int lastX = 0, lastY = 0;
    bool moveGuard = false;
    bool dragMoved = false;  // the drag under way moved the selection
    int bandState = 0;
    std::int32_t lastScrollTick = 0;
    class Overlay;
    std::unique_ptr<Overlay> overlay;
    std::function<void(int event)> custom;
    std::function<void()> lost;
};

}  // namespace viewer
