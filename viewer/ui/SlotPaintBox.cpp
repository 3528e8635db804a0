#include "viewer/ui/SlotPaintBox.h"

#include <QPainter>

namespace viewer {

SlotPaintBox::SlotPaintBox(QWidget *parent) : QWidget(parent), slot(*this) {
    // Every pixel comes from the slot's image: no background to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

SlotPaintBox::~SlotPaintBox() {
    DrawingSlot *own = &slot;
    if (slot.InUse())
        ReleaseDrawingSlot(own);
}

void SlotPaintBox::ShowSlotPicture() {
    // Inside our own paint event the picture is drawn once the handler returns.
    if (!painting)
        update();
}

void SlotPaintBox::paintEvent(QPaintEvent *) {
    painting = true;
    if (paintHandler)
        paintHandler();
    painting = false;
    QPainter painter(this);
    const QImage &image = slot.SlotBitmap();
    if (slot.InUse() && !image.isNull())
        painter.drawImage(0, 0, image);
    // Whatever the picture does not cover stays the window colour.
    const QRegion uncovered = QRegion(rect()).subtracted(QRect(QPoint(0, 0), image.size()));
    for (const QRect &part : uncovered)
        painter.fillRect(part, palette().window());
}

}  // namespace viewer
