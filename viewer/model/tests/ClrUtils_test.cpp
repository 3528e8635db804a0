/*
 * Pins colour lookups, colour arithmetic and 8x8 fill hatches to fixed values. Colours are
 * 0x00BBGGRR integers, so red is the low byte. A hatch is a text of 64 cells, from which the
 * bitmap is drawn.
 */
#include "viewer/model/ClrUtils.h"

#include "viewer/model/DifClrs.h"
#include "viewer/model/FillHatch.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

TEST(ViewerClrUtils, TablesAndCodes) {
    EXPECT_EQ(BasicColor(2), 0x000080);
    EXPECT_EQ(BasicColor(16), 0xC0DCC0);
    EXPECT_EQ(BasicColor(17), 0);
    EXPECT_EQ(ChoiceColor(3), 0xFFFFFF);
    EXPECT_EQ(ChoiceColor(29), 0x4080FF);
    EXPECT_EQ(ChoiceColor(1), 0);

    TColor color = 1;
    bool found = false;
    ColorFromCode("cr", color, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(color, 0x0000FF);
    ColorFromCode("CA", color, found);
    EXPECT_EQ(color, 0xFFFF00);
    // An unknown code clears the colour as well as the flag; it still held 0xFFFF00 from the call
    // before.
    ColorFromCode("CX", color, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(color, 0);
}

TEST(ViewerClrUtils, Arithmetic) {
    // The weight counts 256ths of the first colour: 255*128/256 = 127.5 is cut to 0x7F, and 256
    // returns that colour unchanged.
    EXPECT_EQ(BlendColor(128, 0xFFFFFF, 0x000000), 0x7F7F7F);
    EXPECT_EQ(BlendColor(256, 0x123456, 0x654321), 0x123456);
    EXPECT_EQ(BlendColor(64, 0x000000, 0x0000FF), 0x0000C0);  // 255 - 255*64/256 truncated
    // Channel differences are summed: 2 + 0 + 2 = 4.
    EXPECT_EQ(ColorDistance(0x010203, 0x030201), 4);
    EXPECT_EQ(ColorDifference(0xFF0000, 0x00FF00), 510);
    EXPECT_EQ(CrossHatchPixel(0x123456, 8, 0), 0xFFFFFF);
    EXPECT_EQ(CrossHatchPixel(0x123456, 2, 2), 0x000000);
    EXPECT_EQ(CrossHatchPixel(0x123456, 1, 0), 0x123456);
    double r, g, b;
    // The low byte 0x33 is 51, and 51/255 is 0.2.
    ColorToRGBReals(0x00FF33, r, g, b);
    EXPECT_DOUBLE_EQ(r, 0.2);
    EXPECT_DOUBLE_EQ(g, 1.0);
    EXPECT_DOUBLE_EQ(b, 0.0);
}

TEST(FillHatch, PatternsAndBitmaps) {
    for (int n = 0; n <= 32; ++n)
        EXPECT_TRUE(IsValidHatch(HatchPattern(n))) << n;
    EXPECT_EQ(HatchPattern(33), "");
    EXPECT_EQ(HatchPattern(0), std::string(64, '0'));
    EXPECT_FALSE(IsValidHatch(std::string(63, '0')));
    EXPECT_FALSE(IsValidHatch(std::string(63, '0') + "2"));

    QImage bitmap;
    HatchBitmap(HatchPattern(2), bitmap);  // a diagonal and a bottom row
    ASSERT_EQ(bitmap.size(), QSize(8, 8));
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(bitmap.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.pixel(0, 7), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.pixel(6, 6), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.pixel(7, 6), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace viewer
