/*
 * Draws the canvas object's ready picture and passes size and pointer events on to callbacks; no
 * circuit is drawn here. Each callback is optional, and an event whose function is empty is
 * dropped.
 */
#include "circuit/ui/PaintBox.h"

#include "circuit/OSettings.h"

#include <QMouseEvent>
#include <QPainter>

TPaintBox::TPaintBox(OSettings &canvas, QWidget *parent) : QWidget(parent), canvas(canvas) {
    setObjectName(QStringLiteral("PaintBox1"));
    // Without tracking, Qt sends moves only while a button is held, and onMove would miss a
    // hovering pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

void TPaintBox::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Before the canvas has a picture, plain grey fills the widget.
    if (canvas.screen.isNull())
        painter.fillRect(rect(), Qt::lightGray);
    else
        painter.drawImage(0, 0, canvas.screen);
}

void TPaintBox::resizeEvent(QResizeEvent *) {
    if (onResized)
        onResized();
}

void TPaintBox::mousePressEvent(QMouseEvent *event) {
    if (onPress)
        onPress(event);
}

void TPaintBox::mouseMoveEvent(QMouseEvent *event) {
    if (onMove)
        onMove(event);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent *event) {
    if (onRelease)
        onRelease(event);
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent *event) {
    if (onDoubleClick)
        onDoubleClick(event);
}

void TPaintBox::enterEvent(QEnterEvent *) {
    if (onEnter)
        onEnter();
}

void TPaintBox::leaveEvent(QEvent *) {
    if (onLeave)
        onLeave();
}
