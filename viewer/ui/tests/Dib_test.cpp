/*
 * Checks a drawing slot pixel by pixel: direct writes, lines, saved copies, owner map, mask, hatch
 * and the painter that draws on the same image. Nearly every test takes a slot for a paint box,
 * starts a pass, then prepares the canvas, which gives the image the box's size and clears it to
 * white. Writes carry the pass number, and those with an outdated number are dropped. Results are
 * read back from the slot's image as model colours, so the expected values are exact pixels. Slot
 * numbers are shared between paint boxes, so a test has to release what it takes.
 */
#include "viewer/ui/Dib.h"

#include "viewer/ui/SlotPaintBox.h"

#include <gtest/gtest.h>

#include <QFont>

#include <functional>
#include <string>

namespace viewer {
namespace {

// Model colours hold red in the lowest byte and blue in the highest, the reverse of QRgb: Red is
// 0x0000FF here and 0xFFFF0000 in the image.
constexpr TColor White = 0xFFFFFF;
constexpr TColor Black = 0x000000;
constexpr TColor Red = 0x0000FF;

// Stands in for a widget: it reports a size and counts the requests to show, without painting
// anything.
class FakeBox : public PaintBox {
public:
    explicit FakeBox(int w = 16, int h = 12) : size(w, h) {}
    QSize PaintBoxSize() const override { return size; }
    void ShowSlotPicture() override { ++shown; }
    DrawingSlot &OwnSlot() override { return slot; }

    // Open to the tests so that a box can change its size under a slot already prepared; the slot
    // takes the new size only at the next PrepareSlotCanvas.
    QSize size;
    int shown = 0;

private:
    DrawingSlot slot{*this};
};

// Goes through QColor, which drops the alpha byte and lets the result be compared with a TColor.
TColor PixelAt(const DrawingSlot &slot, int x, int y) {
    return FromQColor(QColor(slot.SlotBitmap().pixel(x, y)));
}

// Every non-white pixel as "x,y" in row order.
std::string Marked(const DrawingSlot &slot) {
    // Each pair is followed by a space, the last one too, so expected strings must end in one.
    // Pixels drawn in white don't show up here.
    std::string out;
    const QImage &image = slot.SlotBitmap();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (PixelAt(slot, x, y) != White)
                out += std::to_string(x) + "," + std::to_string(y) + " ";
    return out;
}

// Colours along a row (or column) from a to b as B/W/other letters.
std::string Colours(const DrawingSlot &slot, int x, int y, int dx, int dy, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        const TColor c = PixelAt(slot, x + i * dx, y + i * dy);
        // Any colour other than pure black or white becomes '?', so a blended pixel can't pass for
        // either.
        out += c == Black ? 'B' : c == White ? 'W' : '?';
    }
    return out;
}

// The box is declared before the slot because members are initialised in that order and the slot
// is taken for the finished box. The destructor body runs before the members go, so the slot is
// released while its box still exists, also when an ASSERT leaves the test early.
struct Fixture {
    FakeBox box;
    DrawingSlot *slot = TakeDrawingSlot(box);
    int pass = 0;
    Fixture(int w = 16, int h = 12) : box(w, h) {
        // The number taken here stays current through PrepareSlotCanvas; only another NewSlotPass
        // outdates it.
        pass = slot->NewSlotPass();
        slot->PrepareSlotCanvas();
    }
    ~Fixture() { ReleaseDrawingSlot(slot); }
};

TEST(Dib, PixelWritesAndTheirGuards) {
    Fixture f;
    DrawingSlot &s = *f.slot;
    // Cleared to all ones; a model colour lands with red in the image's red.
    EXPECT_EQ(s.SlotBitmap().pixel(0, 0), 0xFFFFFFFFu);
    s.SetSlotPixel(f.pass, 1, 1, Red, 0);
    EXPECT_EQ(s.SlotBitmap().pixel(1, 1), 0xFFFF0000u);
    s.SetSlotPixel(f.pass, 2, 1, 0x123456, 0);
    EXPECT_EQ(PixelAt(s, 2, 1), 0x123456);

    const std::string before = Marked(s);
    s.SetSlotPixel(f.pass, 16, 0, Black, 0);   // x = width
    s.SetSlotPixel(f.pass, 0, 12, Black, 0);   // y = height
    s.SetSlotPixel(f.pass, -1, 0, Black, 0);
    s.SetSlotOwner(f.pass, 16, 0, 5);
    const int stale = f.pass;
    // A new pass outdates the old number but leaves the image alone: the pixels at 1,1 and 2,1 are
    // still there in the comparison below.
    const int current = s.NewSlotPass();
    EXPECT_FALSE(s.IsCurrentSlotPass(stale));
    s.SetSlotPixel(stale, 3, 3, Black, 0);
    s.DrawSlotGradientLine(stale, 0, 5, 15, 5, Black, Black, 3);
    s.SaveSlotPixels(stale, 1);
    EXPECT_EQ(Marked(s), before);
    // Pixel 1,1 is red in the image, so a copy made by the stale call would give red, not white.
    EXPECT_EQ(s.GetSavedPixel(1, 1, 1), White);  // the stale save made no copy
    s.SetSlotPixel(current, 3, 3, Black, 0);
    EXPECT_EQ(PixelAt(s, 3, 3), Black);
}

TEST(Dib, LineShapes) {
    struct Case {
        const char *name;
        std::function<void(DrawingSlot &, int)> draw;
        const char *marked;
    };
    // An even width puts its extra pixel on the higher row or column. The diagonal rounds halves
    // up: y = x / 2 gives 0, 0.5, 1, 1.5, 2, drawn as 0, 1, 1, 2, 2. In the clipped case columns
    // 16 to 20 and the widened row 12 fall outside the 16 x 12 image, which leaves two pixels.
    const Case cases[] = {
        {"width 2 adds the row below",
         [](DrawingSlot &s, int p) { s.DrawSlotGradientLine(p, 2, 5, 4, 5, Black, Black, 2); },
         "2,5 3,5 4,5 2,6 3,6 4,6 "},
        {"width 3 adds the rows above and below",
         [](DrawingSlot &s, int p) { s.DrawSlotGradientLine(p, 2, 5, 3, 5, Black, Black, 3); },
         "2,4 3,4 2,5 3,5 2,6 3,6 "},
        {"a steep line widens across columns",
         [](DrawingSlot &s, int p) { s.DrawSlotGradientLine(p, 4, 1, 4, 2, Black, Black, 2); },
         "4,1 5,1 4,2 5,2 "},
        {"zero-length width 3 is a plus",
         [](DrawingSlot &s, int p) { s.DrawSlotGradientLine(p, 5, 5, 5, 5, Black, Black, 3); },
         "5,4 4,5 5,5 6,5 5,6 "},
        {"zero-length blend line widens across rows only",
         [](DrawingSlot &s, int p) { s.DrawSlotBlendLine(p, 5, 5, 5, 5, Black, 3, 256); },
         "5,4 5,5 5,6 "},
        {"Bresenham diagonal-ish",
         [](DrawingSlot &s, int p) { s.DrawSlotGradientLine(p, 0, 0, 4, 2, Black, Black, 1); },
         "0,0 1,1 2,1 3,2 4,2 "},
        {"width 1 and below draw one pixel",
         [](DrawingSlot &s, int p) { s.DrawSlotGradientLine(p, 1, 1, 2, 1, Black, Black, 0); },
         "1,1 2,1 "},
        {"lines are clipped at the image edge",
         [](DrawingSlot &s, int p) { s.DrawSlotGradientLine(p, 14, 11, 20, 11, Black, Black, 2); },
         "14,11 15,11 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh slot for each case, as Marked lists the whole image and would include the lines
        // before.
        Fixture f;
        c.draw(*f.slot, f.pass);
        EXPECT_EQ(Marked(*f.slot), c.marked);
    }
}

TEST(Dib, DashesAlternate) {
    Fixture f;
    DrawingSlot &s = *f.slot;
    // The last argument is the dash length, and a line starts with a black dash.
    s.DrawSlotDashedLine(f.pass, 0, 0, 7, 0, 1, 1);
    EXPECT_EQ(Colours(s, 0, 0, 1, 0, 8), "BWBWBWBW");
    s.DrawSlotDashedLine(f.pass, 0, 2, 9, 2, 1, 3);
    EXPECT_EQ(Colours(s, 0, 2, 1, 0, 10), "BBBWWWBBBW");
    // A diagonal step counts two, so every pixel switches even with dash 2.
    s.DrawSlotDashedLine(f.pass, 0, 4, 5, 9, 1, 2);
    // The count runs 0, 2, 4, 6 along the diagonal; divided by the dash of 2 it gives 0, 1, 2, 3,
    // where even is black and odd is white.
    EXPECT_EQ(Colours(s, 0, 4, 1, 1, 6), "BWBWBW");
}

TEST(Dib, GradientEndsExactly) {
    Fixture f;
    DrawingSlot &s = *f.slot;
    s.DrawSlotGradientLine(f.pass, 0, 0, 4, 0, Black, Red, 1);
    // 16.16 steps of (255 - 0) / (major - 1) per pixel; the end pixel is colour 2.
    const TColor reds[] = {0, 85, 170, 255, 255};
    for (int x = 0; x <= 4; ++x)
        EXPECT_EQ(PixelAt(s, x, 0), reds[x]) << x;
    // With both ends on one pixel the first colour wins.
    s.DrawSlotGradientLine(f.pass, 3, 3, 3, 3, Red, Black, 1);
    EXPECT_EQ(PixelAt(s, 3, 3), Red);
}

TEST(Dib, BlendAndContrastReadCopyOne) {
    Fixture f;
    DrawingSlot &s = *f.slot;
    // No copy saved: the blend goes over white.
    EXPECT_EQ(s.GetSavedPixel(1, 0, 0), White);
    s.DrawSlotBlendLine(f.pass, 0, 0, 2, 0, Black, 1, 128);
    // Weights run to 256, so 128 is half: black over white gives 127.5, stored as 0x80.
    EXPECT_EQ(PixelAt(s, 1, 0), 0x808080);

    for (int x = 0; x < 16; ++x)
        s.SetSlotPixel(f.pass, x, 5, Black, 0);
    s.SaveSlotPixels(f.pass, 1);
    EXPECT_EQ(s.GetSavedPixel(1, 3, 5), Black);
    EXPECT_EQ(s.GetSavedPixel(5, 3, 5), White);
    EXPECT_EQ(s.GetSavedPixel(1, 16, 5), White);
    // The contrast line inverts what copy 1 holds, at full weight here: the black of row 5 turns
    // white and the white of row 7 turns black.
    s.DrawSlotContrastLine(f.pass, 0, 5, 15, 5, 1, 256);
    EXPECT_EQ(Colours(s, 0, 5, 1, 0, 16), std::string(16, 'W'));
    s.DrawSlotContrastLine(f.pass, 0, 7, 3, 7, 1, 256);  // over saved white
    EXPECT_EQ(Colours(s, 0, 7, 1, 0, 4), "BBBB");

    // Restoring copy 1 wipes both contrast lines, since they went to the image and not to the
    // copy.
    s.RestoreSlotPixels(f.pass, 1);
    EXPECT_EQ(Colours(s, 0, 5, 1, 0, 4), "BBBB");
    EXPECT_EQ(Colours(s, 0, 7, 1, 0, 4), "WWWW");
}

TEST(Dib, OwnersMaskAndHatch) {
    Fixture f;
    DrawingSlot &s = *f.slot;
    // The pixel is drawn, but its owner is lost until ClearSlotOwners has set up the map.
    s.SetSlotPixel(f.pass, 1, 1, Black, 7);  // no owner map yet
    EXPECT_FALSE(s.HasSlotOwner(1, 1));
    s.ClearSlotOwners();
    s.SetSlotPixel(f.pass, 1, 1, Black, 7);
    s.SetSlotPixel(f.pass, 2, 1, Black, 0);
    s.SetSlotPixel(f.pass, 3, 1, Black, -4);
    s.SetSlotOwner(f.pass, 4, 1, 9);
    s.DrawSlotGradientLine(f.pass, 0, 1, 6, 1, Red, Red, 3);  // lines leave owners alone
    EXPECT_EQ(PixelAt(s, 4, 1), Red);
    // Recorded but not yet valid: picking sees nothing.
    EXPECT_TRUE(s.HasSlotOwner(1, 1));
    // HasSlotOwner looks at the map itself, while GetSlotOwner answers 0 until the owners are
    // declared valid. Zero and negative owners also read as 0, as does a point outside the image.
    EXPECT_EQ(s.GetSlotOwner(1, 1), 0);
    s.SetSlotOwnersValid(true);
    EXPECT_EQ(s.GetSlotOwner(1, 1), 7);
    EXPECT_EQ(s.GetSlotOwner(2, 1), 0);
    EXPECT_EQ(s.GetSlotOwner(3, 1), 0);
    EXPECT_EQ(s.GetSlotOwner(4, 1), 9);
    EXPECT_EQ(s.GetSlotOwner(16, 1), 0);

    // Octagon of radius 3: reach r + 5r/12 = 4 in |i| + |j|.
    EXPECT_FALSE(s.IsSlotMaskSet(8, 6));
    s.ClearSlotMask();
    s.MarkSlotMaskDisc(f.pass, 8, 6, 3);
    int set = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            set += s.IsSlotMaskSet(x, y);
    // The reach is 3 + 15 / 12 = 4 in whole numbers. At each corner the offsets 3,3 and 3,2 and
    // 2,3 sum to 6, 5 and 5 and drop out, while 2,2 stays: 49 - 12 = 37.
    EXPECT_EQ(set, 37);  // 7 x 7 less 3 pixels at each corner
    EXPECT_TRUE(s.IsSlotMaskSet(11, 7));
    EXPECT_FALSE(s.IsSlotMaskSet(11, 8));
    s.MarkSlotMaskDisc(f.pass, 0, 0, 2);  // clipped at the corner
    EXPECT_TRUE(s.IsSlotMaskSet(0, 0));
    EXPECT_FALSE(s.IsSlotMaskSet(-1, 0));

    // Eight rows of eight, indexed by (y mod 8) * 8 + x mod 8, with "1" choosing the second
    // colour. Pixel 9,1 reads index 9, a "1"; pixel 12,2 reads index 20, past the end of the
    // one-character pattern.
    const std::string pattern = "1000000001000000" + std::string(48, '0');
    s.SetSlotHatchPixel(f.pass, 8, 0, 3, White, Black, pattern);   // row 0, column 0: "1"
    s.SetSlotHatchPixel(f.pass, 9, 1, 3, White, Black, pattern);   // row 1, column 1: "1"
    s.SetSlotHatchPixel(f.pass, 10, 1, 3, Red, Black, pattern);    // "0"
    s.SetSlotHatchPixel(f.pass, 12, 2, 3, Red, Black, "1");        // short pattern reads "0"
    EXPECT_EQ(PixelAt(s, 8, 0), Black);
    EXPECT_EQ(PixelAt(s, 9, 1), Black);
    EXPECT_EQ(PixelAt(s, 10, 1), Red);
    EXPECT_EQ(PixelAt(s, 12, 2), Red);
    EXPECT_EQ(s.GetSlotOwner(10, 1), 3);
}

TEST(Dib, ResizeDiscardsOwnersMaskAndCopies) {
    Fixture f;
    DrawingSlot &s = *f.slot;
    s.ClearSlotOwners();
    s.ClearSlotMask();
    s.SetSlotPixel(f.pass, 2, 2, Black, 4);
    s.MarkSlotMaskDisc(f.pass, 2, 2, 1);
    s.SaveSlotPixels(f.pass, 1);
    s.SetSlotOwnersValid(true);
    EXPECT_FALSE(s.SlotSizeChanged());

    // Only the box changes here; the slot reports the difference but keeps its old image, maps and
    // copies until the canvas is prepared again.
    f.box.size = QSize(20, 12);
    EXPECT_TRUE(s.SlotSizeChanged());
    const int pass = s.NewSlotPass();
    ASSERT_NE(s.PrepareSlotCanvas(), nullptr);
    int w = 0, h = 0;
    s.SlotOwnersSize(w, h);
    EXPECT_EQ(QSize(w, h), QSize(20, 12));
    EXPECT_FALSE(s.HasSlotOwner(2, 2));
    EXPECT_FALSE(s.IsSlotMaskSet(2, 2));
    EXPECT_EQ(s.GetSavedPixel(1, 2, 2), White);
    s.SetSlotPixel(pass, 5, 5, Red, 0);
    s.RestoreSlotPixels(pass, 1);  // nothing to restore
    EXPECT_EQ(PixelAt(s, 5, 5), Red);
    EXPECT_EQ(PixelAt(s, 2, 2), White);

    // Same size again: the image is only cleared; copies and owners stay.
    s.SaveSlotPixels(pass, 2);
    s.PrepareSlotCanvas();
    EXPECT_EQ(PixelAt(s, 5, 5), White);
    EXPECT_EQ(s.GetSavedPixel(2, 5, 5), Red);

    // A paint box without area gives no canvas, and writes are ignored.
    f.box.size = QSize(0, 10);
    EXPECT_EQ(s.PrepareSlotCanvas(), nullptr);
    s.SetSlotPixel(pass, 0, 0, Black, 0);
    s.ShowSlot();
    EXPECT_EQ(f.box.shown, 0);
}

TEST(Dib, CanvasAndDirectWritesShareThePixels) {
    Fixture f(60, 24);
    DrawingSlot &s = *f.slot;
    // The size is unchanged, so this clears the image and hands out the painter. Painter calls and
    // direct writes are then mixed, and each must leave the other's pixels in place.
    QPainter *canvas = s.PrepareSlotCanvas();
    ASSERT_NE(canvas, nullptr);
    canvas->fillRect(QRect(0, 0, 10, 10), ToQColor(Red));
    s.SetSlotPixel(f.pass, 5, 5, Black, 0);
    canvas->setFont(QFont("DejaVu Sans", 10));
    canvas->setPen(Qt::black);
    canvas->drawText(QRect(12, 0, 48, 24), Qt::AlignCenter, "T,[K]");
    EXPECT_EQ(PixelAt(s, 1, 1), Red);
    EXPECT_EQ(PixelAt(s, 5, 5), Black);
    int dark = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 12; x < 60; ++x)
            dark += PixelAt(s, x, y) != White;
    // Glyph pixels vary with the font and its rendering, so only a lower bound is checked.
    EXPECT_GT(dark, 20);

    QImage picture(60, 24, QImage::Format_RGB32);
    picture.fill(Qt::white);
    s.CopySlotToPicture(picture);
    EXPECT_EQ(FromQColor(QColor(picture.pixel(5, 5))), Black);
    EXPECT_EQ(FromQColor(QColor(picture.pixel(1, 1))), Red);
}

TEST(Dib, SlotsBelongToTheirPaintBoxesAndNeverRunOut) {
    FakeBox boxes[6];
    DrawingSlot *taken[6];
    for (int i = 0; i < 6; ++i) {
        taken[i] = TakeDrawingSlot(boxes[i]);
        ASSERT_EQ(taken[i], &boxes[i].OwnSlot());
        // Numbers start at 1 and the lowest free one is given out, so this holds only if no slot
        // is still taken when the test begins.
        EXPECT_EQ(taken[i]->Number(), i + 1);
        EXPECT_EQ(taken[i]->SlotPass(), 0);
    }
    ReleaseDrawingSlot(taken[1]);
    EXPECT_EQ(taken[1], nullptr);
    EXPECT_FALSE(boxes[1].OwnSlot().InUse());
    ReleaseDrawingSlot(taken[1]);  // releasing none does nothing
    DrawingSlot *again = TakeDrawingSlot(boxes[1]);
    EXPECT_EQ(again->Number(), 2);  // lowest free number
    ReleaseDrawingSlot(again);
    // Releasing sets the caller's pointer to null, so the second entry, released above, is passed
    // over here.
    for (int i = 0; i < 6; ++i)
        ReleaseDrawingSlot(taken[i]);

    // A slot bound to another box takes that box's size and shows there.
    FakeBox small(4, 3), large(8, 6);
    DrawingSlot *slot = TakeDrawingSlot(small);
    slot->SetSlotPaintBox(large);
    slot->NewSlotPass();
    slot->PrepareSlotCanvas();
    EXPECT_EQ(slot->SlotBitmap().size(), QSize(8, 6));
    slot->ShowSlot();
    EXPECT_EQ(large.shown, 1);
    EXPECT_EQ(small.shown, 0);
    ReleaseDrawingSlot(slot);
}

TEST(Dib, PaintBoxShowsItsSlot) {
    SlotPaintBox box;
    box.resize(30, 20);
    DrawingSlot *slot = TakeDrawingSlot(box);
    const int pass = slot->NewSlotPass();
    slot->PrepareSlotCanvas();
    slot->DrawSlotGradientLine(pass, 0, 10, 29, 10, Red, Red, 1);
    int handled = 0;
    // The handler captures the slot pointer by reference, so the grab has to come before
    // ReleaseDrawingSlot sets it to null.
    box.SetPaintHandler([&] {
        ++handled;
        slot->ShowSlot();  // from inside the paint event: drawn once, no new request
    });
    // The grab paints the widget at once, which runs the handler inside the paint event; a count
    // above 1 would mean that ShowSlot caused a further paint.
    const QImage shown = box.grab().toImage();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(FromQColor(QColor(shown.pixel(15, 10))), Red);
    EXPECT_EQ(FromQColor(QColor(shown.pixel(15, 3))), White);
    ReleaseDrawingSlot(slot);
}

}  // namespace
}  // namespace viewer
