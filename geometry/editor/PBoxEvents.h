#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>

class DwgComplete;
class QWidget;

// ModeEvent codes that the adapter sends to the current drawing mode.
enum : std::uint8_t {
    MeMove = 1,         // mouse moved, no button
    MeLeftDrag = 2,     // moved with the left button held
    MeRightDrag = 3,    // moved with the right button held (the first 200 ms; later it pans)
    MeClick = 4,        // left click inside the active area
    MeDoubleClick = 5,
    MeButtonUp = 7,
};

// TPBoxEv sits between the paint box of the page in front and the document: it
// owns the off-screen bitmap the document draws into, copies it to the screen,
// turns the paint box's mouse events into ModeEvent codes for the current
// drawing mode, and does the view gestures (middle-drag and wheel zoom, pan by a
// held button, a throttled full redraw after fast drawing). One per open editor.
// Every interval reads the platform tick source, so tests move a fake clock and
// call TimerStep themselves.
class TPBoxEv final : public QObject {
  public:
    TPBoxEv();
    ~TPBoxEv() override;

    // The document of the editor (made after the adapter); may be null.
    void SetDocument(DwgComplete *document) { this->document = document; }
    DwgComplete *Document() const { return document; }

    // Takes over the paint box's paint and mouse events (the previous one is let go).
    void Attach(QWidget *paintBox);
    QWidget *PaintBox() const { return paintBox; }
    bool HasPaintBox() const { return paintBox != nullptr; }

    // The off-screen bitmap (RGB32) and its upkeep.
    QImage *Bitmap() { return &bitmap; }
    // Resizes the bitmap to the paint box when the sizes differ.
    void FitBitmap();
    // Copies the bitmap to the paint box unless in picture mode.
    void Repaint();

    void SetActiveArea(int x1, int y1, int x2, int y2);
    void SetMirrorAxis(bool bothSides, int axisX);
    // 2 when both sides are shown and the mouse is left of the axis, else 1.
    int MouseSide() const;
    bool InActiveArea() const;
    // More than 250 ms since the button went down.
    bool HeldTooLong() const;
    int MouseX() const { return mouseX; }
    int MouseY() const { return mouseY; }
    int Width() const;
    int Height() const;
    // A move without buttons at the cursor's current position.
    void ReplayMouseMove();
    // A full redraw about 400 ms later.
    void RequestRedraw() { RedrawCountdown = 0; }
    // Every 100 ms from the main window's picture timer.
    void TimerStep();
    void WheelZoom(bool forward);

    // The paint box's events, also callable directly.
    void PaintBoxPaint();
    void PaintBoxClick();
    void PaintBoxDblClick();
    void PaintBoxMouseDown(Qt::MouseButton button);
    void PaintBoxMouseUp();
    // buttons: those held during the move; global: the cursor's screen position.
    void PaintBoxMouseMove(Qt::MouseButtons buttons, int x, int y, QPoint global);

    // ---- State the editor reads or sets ----
    bool Enabled = false;
    // While set the bitmap is not copied to the screen (a picture is being made).
    bool PictureMode = false;
    // Set by the drawing modes when objects were dragged.
    bool MovedByDrag = false;
    // Started by the drawing modes; -1 off.
    std::int32_t SnapCountdown = -1;
    // A full redraw is pending while not negative.
    std::int32_t RedrawCountdown = -1;
    bool RightHeld = false;
    bool MouseInArea = false;
    // Left-button timing (clicks held too long dropped, left-hold panning);
    // drawing modes that drag with the left button clear it.
    bool LeftTimingAllowed = true;
    // Zoom factor of one middle-drag step; the wheel uses 1.2 times it.
    float ZoomStep = 1.005f;
    // Kept by the editor's message hook.
    bool LeftHeld = false;
    std::uint32_t LastPaintRedraw = 0;
    // The main window's coordinate read-out.
    std::function<void()> OnMouseMove;
    // Pauses the hover search around clicks: returns its state, which the second puts back.
    std::function<bool()> PauseHoverSearch;
    std::function<void(bool)> ResumeHoverSearch;
    // The drawing's popup menu: a right click that did not pan, at a screen position.
    std::function<void(QPoint)> OnContextMenu;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // The hover search is paused for its life and then put back as it was.
    class HoverPaused {
      public:
        explicit HoverPaused(TPBoxEv &box)
            : box(box), previous(box.PauseHoverSearch ? box.PauseHoverSearch() : false) {}
        ~HoverPaused() {
            if (box.ResumeHoverSearch) box.ResumeHoverSearch(previous);
        }
        HoverPaused(const HoverPaused &) = delete;
        HoverPaused &operator=(const HoverPaused &) = delete;

      private:
        TPBoxEv &box;
        bool previous;
    };

    void FullRedraw();
    bool DocumentBusy() const;
    void SendModeEvent(std::uint8_t code);
    void FocusEditor();

    DwgComplete *document = nullptr;
    QPointer<QWidget> paintBox;
    QImage bitmap;

    std::uint32_t lastWheelZoom = 0;
    bool paintIdle = true;
    bool timerRedraw = false;
    std::uint32_t buttonDownTime = 0;
    std::uint32_t leftDragStart = 0;
    bool movesAccepted = true;
    bool insideMove = false;
    int mouseX = 0;
    int mouseY = 0;
    int previousX = 0;
    int previousY = 0;
    int lastZoomY = 0;
    QPoint lastScreenPos;
    QPoint screenOffset;
    bool bothSides = false;
    int axisX = 0;
    int areaX1 = 0, areaY1 = 0, areaX2 = 0, areaY2 = 0;
    // A left press on the paint box that may still become a click.
    bool leftPressed = false;
    bool pannedSincePress = false;
    // Inside the paint event: copies wait for its end.
    bool painting = false;
};
