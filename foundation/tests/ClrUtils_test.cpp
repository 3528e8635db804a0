#include "foundation/ClrUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(ClrUtils, ContrastTextColor) {
    struct Case {
        const char *name;
        TColor background, text;
    };
    const Case cases[] = {
        {"white", 0xFFFFFF, 0x000000},
        {"black", 0x000000, 0xFFFFFF},
        {"pure blue", 0xFF0000, 0xFFFFFF},
        {"yellow", 0x00FFFF, 0x000000},
        {"grey 808080", 0x808080, 0xFFFFFF},
        // Blue class 1 needs 8 G + R >= 55: G class 6 with R class 7 is 55.
        {"threshold met", 0x00A0B0, 0x000000},
        {"threshold missed", 0x00A0A0, 0xFFFFFF},
        // 8 G + R = 47: enough with blue class 8, not with blue class 1.
        {"blue class 8 bar", 0xFF80B0, 0x000000},
        {"blue class 1 bar", 0x0080B0, 0xFFFFFF},
        {"repeat of white after cache", 0xFFFFFF, 0x000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContrastTextColor(c.background), c.text);
        EXPECT_EQ(ContrastTextColor(c.background), c.text);  // cached answer
    }
}

TEST(ClrUtils, MixAndShade) {
    EXPECT_EQ(ShadeColor(0, 0xFFFFFF, 0x000000), 0x1A1A1A);
    EXPECT_EQ(ShadeColor(100, 0x123456, 0xFFFFFF), 0x123456);
    // Channels mix separately: red 0 -> 255, green 100 -> 0, blue stays 40.
    EXPECT_EQ(MixColors(0x286400, 0x2800FF, 0.5), 0x283280);
    EXPECT_EQ(MixColors(0x000000, 0xFFFFFF, 2.0), 0xFFFFFF);  // kept in range
    EXPECT_EQ(MixColors(0x0A0B0C, 0xFFFFFF, std::nan("")), 0x0A0B0C);
    EXPECT_EQ(InvertColor(0x123456), 0xEDCBA9);
    EXPECT_EQ(InvertColor(TColor(0xFF000000u)), 0xFFFFFF);
}

TEST(ClrUtils, DefaultMaterialColors) {
    EXPECT_EQ(DefaultMaterialColor(1), 0x8080FF);
    EXPECT_EQ(DefaultMaterialColor(25), 0x000080);
    EXPECT_EQ(DefaultMaterialColor(36), 0x515100);
    EXPECT_EQ(DefaultMaterialColor(47), 0x414141);
    EXPECT_EQ(DefaultMaterialColor(0), 0);
    EXPECT_EQ(DefaultMaterialColor(48), 0);
}

TEST(ClrUtils, HatchBitmapPixels) {
    QImage bitmap;
    // Pattern 11 is a diamond: row 1 is 0x28, pixels 2 and 4 set.
    HatchRows rows = HatchToBitmap(11, 0xFFFFFF, bitmap);
    EXPECT_EQ(rows[1], 0x28);
    ASSERT_EQ(bitmap.size(), QSize(8, 8));
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(bitmap.pixel(x, 1), (x == 2 || x == 4) ? black : white) << "x " << x;
    EXPECT_EQ(bitmap.pixel(4, 7), white);  // last row is empty

    // Pattern 3 is the falling diagonal; on black its pixels turn white, and the
    // image is reused.
    const uchar *before = bitmap.constBits();
    HatchToBitmap(3, 0x000000, bitmap);
    EXPECT_EQ(bitmap.constBits(), before);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(bitmap.pixel(x, y), x == y ? white : black);

    EXPECT_EQ(HatchPattern(35)[7], 0x10);
    HatchToBitmap(36, 0x0000FF, bitmap);  // no such pattern: plain colour
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 0, 0));
}

}  // namespace
