/*
 * Lets the mouse drag a frame over the picture while keeping it inside its parent. Title and body
 * send their mouse events to eventFilter, which passes title moves to AnyMouseMove and body moves
 * to the derived class. FrameDragOffset turns a move into an offset, and FrameBoundsInParent
 * limits the resulting rectangle before it is set. These steps share the drag start and the time
 * of the last move.
 */
#include "viewer/ui/frames/FloatingFrame.h"

#include "platform/Clock.h"
#include "viewer/ui/frames/FramePlacement.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

namespace viewer::frames {

namespace {

constexpr std::uint32_t MoveGapMs = 1500;
const QColor MoneyGreen(0xC0, 0xDC, 0xC0);

}  // namespace

QFrame *MakeFrameTitleRow(QWidget *parent, const QString &caption, std::function<void()> onClose,
                          QLabel *&title) {
    auto *titleRow = new QFrame(parent);
    titleRow->setObjectName("PanelTitleRow");
    titleRow->setAutoFillBackground(true);
    QPalette green = titleRow->palette();
    green.setColor(QPalette::Window, MoneyGreen);
    titleRow->setPalette(green);
    title = new QLabel(caption, titleRow);
    title->setObjectName("PanelTitle");
    auto *panelBtnClose = new QWidget(titleRow);
    panelBtnClose->setObjectName("PanelBtnClose");
    auto *close = new QToolButton(panelBtnClose);
    close->setObjectName("SpeedButtonClose");
    close->setText(QString(QChar(0x00D7)));
    close->setAutoRaise(true);
    close->setFixedSize(16, 16);
    // The row is the context object, so the connection ends when the row is deleted.
    QObject::connect(close, &QToolButton::clicked, titleRow, std::move(onClose));
    auto *closeLayout = new QHBoxLayout(panelBtnClose);
    closeLayout->setContentsMargins(0, 0, 0, 0);
    closeLayout->addWidget(close);
    auto *titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(2, 1, 1, 1);
    titleLayout->addWidget(title, 1);
    titleLayout->addWidget(panelBtnClose);
    return titleRow;
}

QPoint FrameDragOffset(bool leftDown, QPoint point, QPoint &dragStart, std::uint32_t &lastMoveMs) {
    QPoint offset;
    // dragStart stays put during a drag, because the point is relative to a widget that moves with
    // the frame: grabbed at (10, 5) and moved to (14, 5), the frame goes 4 right and the mouse is
    // at (10, 5) again.
    if (leftDown)
        offset = point - dragStart;
    else
        dragStart = point;
    const std::uint32_t now = platform::TickCountMs();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const bool fresh = now - lastMoveMs < MoveGapMs;
    lastMoveMs = now;
    return fresh ? offset : QPoint();
}

QRect FrameBoundsInParent(const QWidget &frame, QRect r) {
    if (!frame.parentWidget())
        return r;
    int l = r.x(), t = r.y(), w = r.width(), h = r.height();
    FitFrameInParent(frame.parentWidget()->size(), true, l, t, w, h);
    return QRect(l, t, w, h);
}

void KeepFrameInParent(QWidget &frame) {
    if (frame.isHidden())
        return;
    const QRect checked = FrameBoundsInParent(frame, frame.geometry());
    if (checked != frame.geometry())
        frame.setGeometry(checked);
}

FloatingFrame::FloatingFrame(QWidget *picture) : QFrame(picture) {}

void FloatingFrame::WatchMouse(QWidget *title, QWidget *body) {
    mouseBody = body;
    for (QWidget *w : {title, body}) {
        // Needed to get moves without a button pressed; over the title these keep the drag start
        // and the move time current.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

void FloatingFrame::AnyMouseMove(bool leftDown, QPoint point) {
    if (mouseLeftPicture)
        mouseLeftPicture();
    const QPoint offset = FrameDragOffset(leftDown, point, dragStart, moveTime);
    if (!offset.isNull())
        setGeometry(FrameBoundsInParent(*this, geometry().translated(offset)));
}

bool FloatingFrame::eventFilter(QObject *watched, QEvent *event) {
    const auto *mouse = dynamic_cast<QMouseEvent *>(event);
    if (!mouse)
        return false;
    const bool leftDown = mouse->buttons() & Qt::LeftButton;
    const QPoint point = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseMove:
        if (watched == mouseBody)
            BodyMouseMove(leftDown, point);
        else
            AnyMouseMove(leftDown, point);
        return true;
    case QEvent::MouseButtonDblClick:
        ShowMenu();
        return true;
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::RightButton) {
            ShowMenu();
            return true;
        }
        // A drag counts from the press, so its first move has an offset if it comes within 1.5 s.
        dragStart = point;
        moveTime = platform::TickCountMs();
        return false;
    case QEvent::MouseButtonRelease:
        // Called before resizeDragging is cleared, so the derived class can still read it.
        if (watched == mouseBody)
            BodyReleased();
        resizeDragging = false;
        return false;
    default: return false;
    }
}

}  // namespace viewer::frames
