#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class QFrame;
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

}  // namespace viewer::frames
