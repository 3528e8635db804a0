#pragma once

#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class QLabel;
class QWidget;

// Pieces shared by the frames that float over the viewer's picture (legend,
// reference vector): the title row, dragging by the mouse, and keeping the
// frame within the picture.
namespace viewer::frames {

// The green title row: the caption label ("PanelTitle", returned in title) and
// a close button ("SpeedButtonClose" in "PanelBtnClose") that calls onClose.
// The row and its children are owned by parent.
QFrame *MakeFrameTitleRow(QWidget *parent, const QString &caption, std::function<void()> onClose,
                          QLabel *&title);

// The offset by which a mouse move at point drags a frame. Without the left
// button the point becomes the drag start and nothing moves; a move more than
// 1.5 s after the last one moves nothing either, so a stale press never makes
// the frame jump. lastMoveMs becomes now.
QPoint FrameDragOffset(bool leftDown, QPoint point, QPoint &dragStart, std::uint32_t &lastMoveMs);

// r kept within the frame's parent (FitFrameInParent, keeping it inside); r
// itself when the frame has no parent.
QRect FrameBoundsInParent(const QWidget &frame, QRect r);
// Moves a shown frame back within its parent when it has left it.
void KeepFrameInParent(QWidget &frame);

// A frame over the picture that the mouse drags by its title or body. A right
// click or a double click opens its menu; moves on the body go to the frame's
// own handler, which resizes it from the body's edges or drags it.
class FloatingFrame : public QFrame {
  public:
    explicit FloatingFrame(QWidget *picture);

    // The mouse is over the frame, no longer over the picture.
    std::function<void()> mouseLeftPicture;

    // Mouse on the title or body away from the edges: moves the frame. Public
    // so that tests drive it.
    void AnyMouseMove(bool leftDown, QPoint point);

  protected:
    // Routes the mouse over title and body through eventFilter.
    void WatchMouse(QWidget *title, QWidget *body);
    bool eventFilter(QObject *watched, QEvent *event) override;

    virtual void BodyMouseMove(bool leftDown, QPoint point) = 0;
    virtual void BodyReleased() = 0;
    virtual void ShowMenu() = 0;

    int resizeZone = 0;
    bool resizeDragging = false;
    QPoint dragStart;
    std::uint32_t moveTime = 0;  // tick of the last move over the frame

  private:
    QWidget *mouseBody = nullptr;
};

}  // namespace viewer::frames
