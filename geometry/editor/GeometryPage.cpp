/*
 * Shows an off-screen image kept at the widget's size. A resize first replaces the image and then
 * calls the owner, which draws the new content; painting only copies it to the screen.
 */
#include "geometry/editor/GeometryPage.h"

#include <QPainter>
#include <QResizeEvent>

GeometryPage::GeometryPage(std::function<void()> resized) : onResized(std::move(resized)) {
    setObjectName(QStringLiteral("GeometryPage"));
    // Every pixel comes from the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GeometryPage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Qt does not erase an opaque widget, so the area must be filled here while no picture exists
    // yet.
    if (picture.isNull())
        painter.fillRect(rect(), Qt::white);
    else
        painter.drawImage(0, 0, picture);
}

void GeometryPage::resizeEvent(QResizeEvent *event) {
    const QSize size = event->size();
    // The new QImage starts with undefined pixels, which the callback has to draw over. A width or
    // height of zero keeps the old picture.
    if (size.width() > 0 && size.height() > 0 && picture.size() != size)
        picture = QImage(size, QImage::Format_RGB32);
    if (onResized) onResized();
}
