#pragma once

#include "viewer/ui/Dib.h"

#include <QWidget>

#include <functional>

namespace viewer {

// The paint box of a results picture: a widget that owns one drawing slot and
// shows the slot's image. Its owner may hook the paint event (to redraw a slot
// whose size no longer fits, say); the slot's picture is drawn after the hook.
class SlotPaintBox : public QWidget, public PaintBox {
public:
    explicit SlotPaintBox(QWidget *parent = nullptr);
    ~SlotPaintBox() override;

    QSize PaintBoxSize() const override { return size(); }
    void ShowSlotPicture() override;
    DrawingSlot &OwnSlot() override { return slot; }

    void SetPaintHandler(std::function<void()> handler) { paintHandler = std::move(handler); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DrawingSlot slot;
    std::function<void()> paintHandler;
    bool painting = false;
};

}  // namespace viewer
