#pragma once

#include "viewer/ui/Dib.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <functional>
#include <string>

namespace viewer::testing {

// A paint box of a fixed size for off-screen passes; counts how often it was
// asked to show its picture.
class PictureBox : public PaintBox {
  public:
    PictureBox(int width, int height) : size(width, height) {}
    QSize PaintBoxSize() const override { return size; }
    void ShowSlotPicture() override { ++shown; }
    DrawingSlot &OwnSlot() override { return slot; }

    QSize size;
    int shown = 0;

  private:
    DrawingSlot slot{*this};
};

// The pixel as a model colour 0x00BBGGRR.
inline TColor PixelAt(const DrawingSlot &slot, int x, int y) {
    const QRgb rgb = slot.SlotBitmap().pixel(x, y);
    return TColor(std::uint32_t(qRed(rgb)) | std::uint32_t(qGreen(rgb)) << 8 |
                  std::uint32_t(qBlue(rgb)) << 16);
}

// Keeps the picture for review as screenshots/fieldscope-model-<name>.png.
inline void KeepPicture(const DrawingSlot &slot, const std::string &name) {
    QDir().mkpath(VIEWER_SCREENSHOT_DIR);
    slot.SlotBitmap().save(QString::fromStdString(std::string(VIEWER_SCREENSHOT_DIR) +
                                                  "/fieldscope-model-" + name + ".png"));
}

}  // namespace viewer::testing
