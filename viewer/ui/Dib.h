#pragma once

#include "foundation/ColorType.h"

#include <QImage>
#include <QPainter>
#include <QSize>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace viewer {

class DrawingSlot;

// What a drawing slot draws for: a paint box whose size is read whenever the
// slot needs it, and which shows the slot's picture when asked. The paint box
// owns its slot, so slots never run out.
class PaintBox {
public:
    virtual QSize PaintBoxSize() const = 0;
    // The picture is complete: show the slot's image (repaint from it).
    virtual void ShowSlotPicture() = 0;
    virtual DrawingSlot &OwnSlot() = 0;

protected:
    ~PaintBox() = default;
};

// An off-screen picture of one paint box: Format_RGB32 pixels written directly
// through the image memory, with a QPainter canvas on the same image for text
// and pens; an owner id per pixel for picking, a one-bit mask for thinning
// arrows, and four backup copies of the pixels.
//
// Colours are 0x00BBGGRR. Every drawing call names its pass and does nothing
// once a newer pass has started, or when (x, y) lies outside the image; a
// slot that is not in use, or has no image yet, ignores every write. Numbers
// 1, 2, ... name the slots in use (lowest free first); 0 means none.
class DrawingSlot {
public:
    explicit DrawingSlot(PaintBox &paintBox);
    ~DrawingSlot();
    DrawingSlot(const DrawingSlot &) = delete;
    DrawingSlot &operator=(const DrawingSlot &) = delete;

    bool InUse() const { return inUse; }
    int Number() const { return number; }

    void FreeSlotImages();
    // Binds the slot to another paint box's size (the slot stays owned by its
    // own paint box; bind it back before that other box goes away).
    void SetSlotPaintBox(PaintBox &paintBox);
    const QImage &SlotBitmap() const { return image; }
    void SlotOwnersSize(int &width, int &height) const;
    bool SlotSizeChanged() const;

    int NewSlotPass();
    int SlotPass() const { return pass; }
    bool IsCurrentSlotPass(int aPass) const { return aPass == pass; }
    // A white image of the paint box's size (re-created, with owners, mask and
    // copies dropped, when the size changed) and its canvas; nullptr when the
    // paint box has no area or the image cannot be made.
    QPainter *PrepareSlotCanvas();
    void ShowSlot();
    void CopySlotToPicture(QImage &picture) const;

    void SaveSlotPixels(int aPass, int copy);
    void RestoreSlotPixels(int aPass, int copy);
    // A copy of the present picture's size was saved.
    bool HasSlotPixels(int copy) const;
    // White when the copy does not exist, n is not 1..4 or (x, y) is outside.
    TColor GetSavedPixel(int copy, int x, int y) const;

    void SetSlotPixel(int aPass, int x, int y, TColor color, std::int32_t ownerId) {
        if (aPass != pass || !Inside(x, y))
            return;
        const std::size_t i = Index(x, y);
        pixels[i] = ToPixel(color);
        if (ownerId > 0 && !owners.empty())
            owners[i] = ownerId;
    }
    void SetSlotOwner(int aPass, int x, int y, std::int32_t ownerId);
    // pattern: 64 characters "0"/"1", 8 rows of 8; "1" selects color1.
    void SetSlotHatchPixel(int aPass, int x, int y, std::int32_t ownerId, TColor color0,
                           TColor color1, std::string_view pattern);
    void ClearSlotOwners();
    void FreeSlotOwners();
    void SetSlotOwnersValid(bool valid) { ownersValid = valid; }
    bool SlotOwnersValid() const { return ownersValid; }
    std::int32_t GetSlotOwner(int x, int y) const;
    bool HasSlotOwner(int x, int y) const;

    void ClearSlotMask();
    void MarkSlotMaskDisc(int aPass, int x, int y, int radius);
    bool IsSlotMaskSet(int x, int y) const;

    // Lines include both ends; widths below 2 draw one pixel. Owners never change.
    // Every step of a line is walked, so callers clip long lines to the picture.
    void DrawSlotGradientLine(int aPass, int x1, int y1, int x2, int y2, TColor color1,
                              TColor color2, int width);
    void DrawSlotDashedLine(int aPass, int x1, int y1, int x2, int y2, int width, int dash);
    // Opacity 0..255 blends over backup copy 1 (white where there is none); 256 is opaque.
    void DrawSlotBlendLine(int aPass, int x1, int y1, int x2, int y2, TColor color, int width,
                           int opacity);
    void DrawSlotContrastLine(int aPass, int x1, int y1, int x2, int y2, int width, int opacity);

    void WidenSlotPixel(int aPass, int x, int y, TColor color, int width, bool acrossRows);
    void BlendSlotPixel(int aPass, int x, int y, TColor color, int opacity);
    void BlendWideSlotPixel(int aPass, int x, int y, TColor color, int opacity, int width,
                            bool acrossRows);

private:
    friend DrawingSlot *TakeDrawingSlot(PaintBox &paintBox);
    friend void ReleaseDrawingSlot(DrawingSlot *&slot);

    static constexpr int NCopies = 4;

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::size_t Index(int x, int y) const { return std::size_t(x) + std::size_t(y) * width; }
    // 0x00BBGGRR to the image's 0xFFRRGGBB.
    static std::uint32_t ToPixel(TColor color) {
        const auto c = std::uint32_t(color);
        return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    }
    static TColor FromPixel(std::uint32_t pixel) {
        return TColor(((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16));
    }
    TColor SavedUnder(int x, int y) const { return GetSavedPixel(1, x, y); }

    PaintBox *paintBox;
    bool inUse = false;
    int number = 0;
    std::int32_t pass = 0;
    QImage image;
    std::unique_ptr<QPainter> canvas;
    std::uint32_t *pixels = nullptr;
    int width = 0;
    int height = 0;
    std::array<std::vector<std::uint32_t>, NCopies> copies;
    std::vector<std::int32_t> owners;
    bool ownersValid = false;
    std::vector<std::uint8_t> mask;
};

// The paint box's own slot, marked in use with pass 0, no image and the lowest
// free number.
DrawingSlot *TakeDrawingSlot(PaintBox &paintBox);
// Frees the slot's images, marks it free and sets the caller's pointer to null;
// a null slot is left alone.
void ReleaseDrawingSlot(DrawingSlot *&slot);

}  // namespace viewer
