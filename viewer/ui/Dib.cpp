/*
 * Draws pixels, blended lines and hatches into an off-screen image and keeps matching per-pixel
 * data beside it. A caller takes a slot, starts a pass, prepares the canvas, draws with that pass
 * number and then shows the slot; writes carrying an older pass number are dropped. Blended and
 * contrast lines read their background from backup copy 1, so the picture beneath them has to be
 * saved there first. Freeing the images sets the size to zero, which turns later pixel writes into
 * no-ops through the bounds check.
 */
#include "viewer/ui/Dib.h"

#include "foundation/ClrUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace viewer {
namespace {

constexpr TColor White = 0xFFFFFF;
constexpr TColor Black = 0x000000;
// Text on the canvas is sized in points at the screen's 96 dots per inch.
constexpr int DotsPerMeter96Dpi = 3780;

// Numbers of the slots in use: entry n - 1 holds slot n, null when free.
std::vector<const DrawingSlot *> &SlotNumbers() {
    static std::vector<const DrawingSlot *> numbers;
    return numbers;
}

int TakeSlotNumber(const DrawingSlot *slot) {
    auto &numbers = SlotNumbers();
    // Reuses the lowest gap: with slots 1, 2 and 3 taken and 2 freed, the next slot gets number 2.
    auto free = std::find(numbers.begin(), numbers.end(), nullptr);
    if (free != numbers.end()) {
        *free = slot;
        return int(free - numbers.begin()) + 1;
    }
    numbers.push_back(slot);
    return int(numbers.size());
}

// The entry is cleared, not erased, because erasing would shift the numbers of the slots behind
// it. Number 0 is ignored.
void FreeSlotNumber(int number) {
    auto &numbers = SlotNumbers();
    if (number >= 1 && number <= int(numbers.size()))
        numbers[std::size_t(number) - 1] = nullptr;
}

// alpha/256 of color over under per channel, truncated; opaque from 256 (the
// model's BlendColor arithmetic; this library sits below the model).
TColor BlendOver(int alpha, TColor color, TColor under) {
    if (alpha >= 256)
        return color;
    std::uint32_t result = 0;
    for (int shift : {0, 8, 16}) {
        const int c = int((std::uint32_t(color) >> shift) & 0xFF);
        const int u = int((std::uint32_t(under) >> shift) & 0xFF);
        // The signed difference lets a channel move either way: 200 over 100 at alpha 128 gives
        // 100 + 100 * 128 / 256 = 150. At alpha 255, 255 over 0 gives only 254, which is why full
        // opacity is 256.
        result |= std::uint32_t(u + (c - u) * alpha / 256) << shift;
    }
    return TColor(result);
}

// Steps from (x1, y1) to (x2, y2) along the major axis with Bresenham's error
// term: plot(x, y) for each pixel but the last, then step(diagonal) after it;
// the end pixel is plotted last. Both ends must differ.
template <class Plot, class Step>
void WalkLine(int x1, int y1, int x2, int y2, Plot plot, Step step) {
    // Widened before subtracting, since the difference of two far-apart int coordinates can
    // overflow an int.
    const std::int64_t dx = std::int64_t(x2) - x1, dy = std::int64_t(y2) - y1;
    const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    // From (0, 0) to (4, 2) the error starts at 2 * 2 - 4 = 0 and the pixels are (0, 0), (1, 1),
    // (2, 1), (3, 2) and the end (4, 2).
    std::int64_t e = 2 * minor - major;
    int x = x1, y = y1;
    for (std::int64_t i = 0; i < major; ++i) {
        plot(x, y);
        if (xMajor)
            x += sx;
        else
            y += sy;
        if (e < 0) {
            e += 2 * minor;
            step(false);
        } else {
            e += 2 * minor - 2 * major;
            if (xMajor)
                y += sy;
            else
                x += sx;
            step(true);
        }
    }
    plot(x2, y2);
}

// Must use the same tie rule as WalkLine, where equal distances count as x-major; otherwise wide
// lines would be widened along their direction instead of across it.
bool XMajor(int x1, int y1, int x2, int y2) {
    return std::llabs(std::int64_t(x2) - x1) >= std::llabs(std::int64_t(y2) - y1);
}

// Offsets of the extra pixels of a wide line: +1, -1, +2, -2, ...
int WidthOffset(int k) { return (k % 2 == 1) ? (k + 1) / 2 : -(k / 2); }

}  // namespace

DrawingSlot::DrawingSlot(PaintBox &paintBox) : paintBox(&paintBox) {}

// A slot destroyed while in use would otherwise leave a dangling pointer in the number table and
// keep its number taken.
DrawingSlot::~DrawingSlot() {
    if (inUse)
        FreeSlotNumber(number);
}

DrawingSlot *TakeDrawingSlot(PaintBox &paintBox) {
    DrawingSlot &slot = paintBox.OwnSlot();
    // Taking a slot that is already in use keeps its number but still resets its pass and images.
    if (!slot.inUse) {
        slot.inUse = true;
        slot.number = TakeSlotNumber(&slot);
    }
    // Undoes any earlier binding to another paint box.
    slot.paintBox = &paintBox;
    slot.pass = 0;
    slot.FreeSlotImages();
    return &slot;
}

void ReleaseDrawingSlot(DrawingSlot *&slot) {
    if (!slot)
        return;
    slot->pass = 0;
    slot->FreeSlotImages();
    // The number has to be given back before it is set to 0 below.
    if (slot->inUse)
        FreeSlotNumber(slot->number);
    slot->inUse = false;
    slot->number = 0;
    slot = nullptr;
}

void DrawingSlot::FreeSlotImages() {
    // The painter must go before the image it paints on.
    canvas.reset();
    image = QImage();
    pixels = nullptr;
    width = height = 0;
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    for (auto &copy : copies)
        std::vector<std::uint32_t>().swap(copy);
    std::vector<std::int32_t>().swap(owners);
    std::vector<std::uint8_t>().swap(mask);
    ownersValid = false;
}

void DrawingSlot::SetSlotPaintBox(PaintBox &other) { paintBox = &other; }

void DrawingSlot::SlotOwnersSize(int &aWidth, int &aHeight) const {
    aWidth = width;
    aHeight = height;
}

bool DrawingSlot::SlotSizeChanged() const { return paintBox->PaintBoxSize() != QSize(width, height); }

int DrawingSlot::NewSlotPass() {
    // Wraps to 1 instead of overflowing; 0 is left to a slot on which no pass has started.
    pass = (pass == std::numeric_limits<std::int32_t>::max()) ? 1 : pass + 1;
    return pass;
}

QPainter *DrawingSlot::PrepareSlotCanvas() {
    if (!inUse)
        return nullptr;
    const QSize size = paintBox->PaintBoxSize();
    if (!pixels || size != QSize(width, height)) {
        FreeSlotImages();
        // The old image is already gone here, so a paint box without area leaves a slot that
        // ignores writes.
        if (size.width() <= 0 || size.height() <= 0)
            return nullptr;
        QImage made(size, QImage::Format_RGB32);
        if (made.isNull())
            return nullptr;  // too large to allocate: no picture, every write ignored
        made.setDotsPerMeterX(DotsPerMeter96Dpi);
        made.setDotsPerMeterY(DotsPerMeter96Dpi);
        // The painter is opened only after the move, so that canvas and pixels both work on the
        // member image.
        image = std::move(made);
        canvas = std::make_unique<QPainter>(&image);
        // Rows of 32-bit pixels are never padded, so pixel i = x + y * width.
        pixels = reinterpret_cast<std::uint32_t *>(image.bits());
        width = size.width();
        height = size.height();
    }
    // All bits set is opaque white in this format. With an unchanged size only the picture is
    // wiped; copies, owners and mask survive.
    std::memset(pixels, 0xFF, std::size_t(width) * std::size_t(height) * 4);
    return canvas.get();
}

void DrawingSlot::ShowSlot() {
    if (inUse && pixels)
        paintBox->ShowSlotPicture();
}

void DrawingSlot::CopySlotToPicture(QImage &picture) const {
    if (!pixels || picture.isNull())
        return;
    // Drawn unscaled from the top left corner: a smaller target cuts the picture off, and a larger
    // one keeps its own content beyond it.
    QPainter painter(&picture);
    painter.drawImage(0, 0, image);
}

void DrawingSlot::SaveSlotPixels(int aPass, int copy) {
    if (aPass != pass || copy < 1 || copy > NCopies || !pixels)
        return;
    copies[std::size_t(copy) - 1].assign(pixels, pixels + std::size_t(width) * std::size_t(height));
}

void DrawingSlot::RestoreSlotPixels(int aPass, int copy) {
    if (aPass != pass || copy < 1 || copy > NCopies || !pixels)
        return;
    const auto &saved = copies[std::size_t(copy) - 1];
    // A copy that was never saved is empty and fails this test, so the picture stays as it is.
    if (saved.size() == std::size_t(width) * std::size_t(height))
        std::copy(saved.begin(), saved.end(), pixels);
}

bool DrawingSlot::HasSlotPixels(int copy) const {
    return copy >= 1 && copy <= NCopies && pixels &&
           copies[std::size_t(copy) - 1].size() == std::size_t(width) * std::size_t(height);
}

TColor DrawingSlot::GetSavedPixel(int copy, int x, int y) const {
    // White matches a freshly prepared canvas, so blending without a backup behaves as if over an
    // empty picture.
    if (copy < 1 || copy > NCopies || !Inside(x, y))
        return White;
    const auto &saved = copies[std::size_t(copy) - 1];
    const std::size_t i = Index(x, y);
    return i < saved.size() ? FromPixel(saved[i]) : White;
}

void DrawingSlot::SetSlotOwner(int aPass, int x, int y, std::int32_t ownerId) {
    if (aPass == pass && ownerId > 0 && !owners.empty() && Inside(x, y))
        owners[Index(x, y)] = ownerId;
}

void DrawingSlot::SetSlotHatchPixel(int aPass, int x, int y, std::int32_t ownerId, TColor color0,
                                    TColor color1, std::string_view pattern) {
    if (aPass != pass || !Inside(x, y))
        return;
    // The tile is anchored at the image origin, so neighbouring hatched areas line up: (10, 3)
    // reads character 3 * 8 + 2 = 26. Positions past the end of a short pattern count as unset.
    const std::size_t at = std::size_t(y % 8) * 8 + std::size_t(x % 8);
    const bool set = at < pattern.size() && pattern[at] == '1';
    SetSlotPixel(aPass, x, y, set ? color1 : color0, ownerId);
}

// This also allocates the owner array; until it is called, owner ids passed to the drawing calls
// are dropped.
void DrawingSlot::ClearSlotOwners() {
    owners.assign(std::size_t(width) * std::size_t(height), 0);
}

void DrawingSlot::FreeSlotOwners() { std::vector<std::int32_t>().swap(owners); }

std::int32_t DrawingSlot::GetSlotOwner(int x, int y) const {
    if (owners.empty() || !ownersValid || !Inside(x, y))
        return 0;
    return owners[Index(x, y)];
}

// Unlike GetSlotOwner this does not ask for the valid flag, so it also answers while the owners
// are still being filled in.
bool DrawingSlot::HasSlotOwner(int x, int y) const {
    return !owners.empty() && Inside(x, y) && owners[Index(x, y)] > 0;
}

void DrawingSlot::ClearSlotMask() {
    // One bit per pixel, with an extra byte for the remainder: 10 by 3 pixels need 30 bits and get
    // 30 / 8 + 1 = 4 bytes.
    mask.assign(std::size_t(width) * std::size_t(height) / 8 + 1, 0);
}

void DrawingSlot::MarkSlotMaskDisc(int aPass, int x, int y, int radius) {
    if (aPass != pass || mask.empty() || radius < 0)
        return;
    // The octagon |i| <= r, |j| <= r, |i| + |j| <= r + 5r/12, clipped to the image.
    const std::int64_t r = radius, f = r + (5 * r) / 12;
    const std::int64_t top = std::max<std::int64_t>(std::int64_t(y) - r, 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(y) + r, height - 1);
    for (std::int64_t row = top; row <= bottom; ++row) {
        const std::int64_t j = row - y;
        // For radius 12 the limit f is 17: rows up to 5 away from the centre reach the full 12
        // columns, while the outermost rows reach 17 - 12 = 5.
        const std::int64_t reach = std::min<std::int64_t>(r, f - std::llabs(j));
        const std::int64_t left = std::max<std::int64_t>(std::int64_t(x) - reach, 0);
        const std::int64_t right = std::min<std::int64_t>(std::int64_t(x) + reach, width - 1);
        for (std::int64_t col = left; col <= right; ++col) {
            const std::size_t i = std::size_t(col) + std::size_t(row) * std::size_t(width);
            mask[i / 8] |= std::uint8_t(1u << (i % 8));
        }
    }
}

bool DrawingSlot::IsSlotMaskSet(int x, int y) const {
    if (mask.empty() || !Inside(x, y))
        return false;
    // Same layout as the marking: pixel index 13 is bit 5 of byte 1.
    const std::size_t i = Index(x, y);
    return (mask[i / 8] >> (i % 8)) & 1u;
}

void DrawingSlot::WidenSlotPixel(int aPass, int x, int y, TColor color, int lineWidth,
                                 bool acrossRows) {
    SetSlotPixel(aPass, x, y, color, 0);
    // Width 4 adds the offsets +1, -1 and +2, so an even width leans to the positive side.
    for (int k = 1; k < lineWidth; ++k) {
        const int off = WidthOffset(k);
        if (acrossRows)
            SetSlotPixel(aPass, x, y + off, color, 0);
        else
            SetSlotPixel(aPass, x + off, y, color, 0);
    }
}

void DrawingSlot::BlendSlotPixel(int aPass, int x, int y, TColor color, int opacity) {
    // The background comes from the saved copy, not the live picture, so a pixel hit twice by a
    // wide line or by crossing lines gets the same colour and does not build up.
    if (aPass == pass && Inside(x, y))
        SetSlotPixel(aPass, x, y, BlendOver(opacity, color, SavedUnder(x, y)), 0);
}

void DrawingSlot::BlendWideSlotPixel(int aPass, int x, int y, TColor color, int opacity,
                                     int lineWidth, bool acrossRows) {
    BlendSlotPixel(aPass, x, y, color, opacity);
    for (int k = 1; k < lineWidth; ++k) {
        const int off = WidthOffset(k);
        if (acrossRows)
            BlendSlotPixel(aPass, x, y + off, color, opacity);
        else
            BlendSlotPixel(aPass, x + off, y, color, opacity);
    }
}

void DrawingSlot::DrawSlotGradientLine(int aPass, int x1, int y1, int x2, int y2, TColor color1,
                                       TColor color2, int lineWidth) {
    if (aPass != pass)
        return;
    if (x1 == x2 && y1 == y2) {
        // A line without length has no direction to widen across, so it becomes a cross with arms
        // both ways.
        WidenSlotPixel(aPass, x1, y1, color1, lineWidth, true);
        WidenSlotPixel(aPass, x1, y1, color1, lineWidth, false);
        return;
    }
    const bool xMajor = XMajor(x1, y1, x2, y2);
    const std::int64_t major = xMajor ? std::llabs(std::int64_t(x2) - x1) : std::llabs(std::int64_t(y2) - y1);
    // At least two steps are needed, because the division below is by major - 1.
    const bool gradient = color1 != color2 && major > 1;
    // Channels in 16.16 fixed point, each growing by an equal step per pixel.
    std::int64_t channel[3], delta[3];
    for (int c = 0; c < 3; ++c) {
        const std::int64_t from = (std::uint32_t(color1) >> (8 * c)) & 0xFF;
        const std::int64_t to = (std::uint32_t(color2) >> (8 * c)) & 0xFF;
        channel[c] = from << 16;
        // Going from 0 to 255 over 6 steps adds 51 per pixel: 0, 51, 102, 153, 204, 255, then the
        // end pixel in color2. The division truncates towards zero, so a channel cannot overshoot
        // its target and spill into its neighbour.
        delta[c] = gradient ? ((to << 16) - (from << 16)) / (major - 1) : 0;
    }
    std::int64_t plotted = 0;
    WalkLine(
        x1, y1, x2, y2,
        [&](int x, int y) {
            TColor color = color2;  // the end pixel
            if (plotted++ < major) {
                color = TColor((channel[0] >> 16) | ((channel[1] >> 16) << 8) | ((channel[2] >> 16) << 16));
                for (int c = 0; c < 3; ++c)
                    channel[c] += delta[c];
            }
            WidenSlotPixel(aPass, x, y, color, lineWidth, xMajor);
        },
        [](bool) {});
}

void DrawingSlot::DrawSlotDashedLine(int aPass, int x1, int y1, int x2, int y2, int lineWidth,
                                     int dash) {
    if (aPass != pass)
        return;
    TColor color = Black;
    int counter = 0;
    auto nextColor = [&] {
        // With dash 4 a straight run changes colour after 4 pixels and a diagonal one after 2,
        // because diagonal steps count double; this keeps dashes of similar length at any slope. A
        // dash of 0 or less changes at every pixel, beginning with white.
        if (counter >= dash) {
            color = (color == Black) ? White : Black;
            counter = 0;
        }
        return color;
    };
    if (x1 == x2 && y1 == y2) {
        // Fetched once so that both arms of the cross share a colour.
        const TColor c = nextColor();
        WidenSlotPixel(aPass, x1, y1, c, lineWidth, true);
        WidenSlotPixel(aPass, x1, y1, c, lineWidth, false);
        return;
    }
    const bool xMajor = XMajor(x1, y1, x2, y2);
    WalkLine(
        x1, y1, x2, y2,
        [&](int x, int y) { WidenSlotPixel(aPass, x, y, nextColor(), lineWidth, xMajor); },
        [&](bool diagonal) { counter += diagonal ? 2 : 1; });
}

void DrawingSlot::DrawSlotBlendLine(int aPass, int x1, int y1, int x2, int y2, TColor color,
                                    int lineWidth, int opacity) {
    if (aPass != pass)
        return;
    if (x1 == x2 && y1 == y2) {
        BlendWideSlotPixel(aPass, x1, y1, color, opacity, lineWidth, true);
        return;
    }
    const bool xMajor = XMajor(x1, y1, x2, y2);
    WalkLine(
        x1, y1, x2, y2,
        [&](int x, int y) { BlendWideSlotPixel(aPass, x, y, color, opacity, lineWidth, xMajor); },
        [](bool) {});
}

void DrawingSlot::DrawSlotContrastLine(int aPass, int x1, int y1, int x2, int y2, int lineWidth,
                                       int opacity) {
    if (aPass != pass)
        return;
    auto contrastAt = [&](int x, int y) {
        // Judged against the saved copy, so pixels this line has already drawn do not affect the
        // choice. The pixels added for width take the colour found at the centre.
        const TColor under = SavedUnder(x, y);
        const TColor color = ContrastTextColor(under);
        return opacity < 256 ? BlendOver(opacity, color, under) : color;
    };
    if (x1 == x2 && y1 == y2) {
        const TColor c = contrastAt(x1, y1);
        WidenSlotPixel(aPass, x1, y1, c, lineWidth, true);
        WidenSlotPixel(aPass, x1, y1, c, lineWidth, false);
        return;
    }
    const bool xMajor = XMajor(x1, y1, x2, y2);
    WalkLine(
        x1, y1, x2, y2,
        [&](int x, int y) { WidenSlotPixel(aPass, x, y, contrastAt(x, y), lineWidth, xMajor); },
        [](bool) {});
}

}  // namespace viewer
