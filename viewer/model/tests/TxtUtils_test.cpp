/*
 * Covers text with markup codes in braces, first the parser for a single code and then the
 * drawing. Drawing is checked on a QImage through the returned extents and by counting coloured
 * pixels, not by comparing pictures, since glyph shapes depend on the installed fonts. Qt needs a
 * QGuiApplication before text can be painted.
 */
#include "viewer/model/TxtUtils.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace viewer {
namespace {

TEST(TxtUtils, ParseTextAttributes) {
    // Colours are stored with red in the lowest byte: CR gives 0x0000FF and CU gives 0xFF0000. The
    // character after C decides its meaning, a colour letter or the "+" of strike-out. Letters and
    // a size can share one code in either order, as "B+12" and "12B+" show.
    const struct {
        const char *code;
        int style, alignment, size;
        TColor color;
    } cases[] = {
        {"b+", StyleBold, AlignLeft, 12, 0},
        {"B+CR", StyleBold, AlignLeft, 12, 0x0000FF},
        {"B+12", StyleBold, AlignLeft, 12, 0},
        {"24", 0, AlignLeft, 24, 0},
        {"12B+", StyleBold, AlignLeft, 12, 0},
        {"C+U+I+", StyleStrikeOut | StyleUnderline | StyleItalic, AlignLeft, 12, 0},
        {"AC", 0, AlignCenter, 12, 0},
        {"AR", 0, AlignRight, 12, 0},
        {"99999", 0, AlignLeft, 12, 0},  // too large: ignored
        {"CU9", 0, AlignLeft, 9, 0xFF0000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        int style = 0, alignment = AlignLeft, size = 12;
        TColor color = 0;
        ParseTextAttributes(c.code, style, alignment, size, color);
        EXPECT_EQ(style, c.style);
        EXPECT_EQ(alignment, c.alignment);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(color, c.color);
    }
    // The arguments are both input and output: "B-" clears the bold bit alone, and italic and the
    // colour keep their values.
    int style = StyleBold | StyleItalic, alignment = 0, size = 10;
    TColor color = 0x00FF00;
    ParseTextAttributes("B-", style, alignment, size, color);
    EXPECT_EQ(style, StyleItalic);
    EXPECT_EQ(color, 0x00FF00);
}

struct Ink {
    int red = 0, black = 0;
};

// Counts over the full height and the columns from x0 up to but not including x1. Pixels of a
// middle tone, such as smoothed glyph edges, fall in neither count.
Ink InkIn(const QImage &image, int x0, int x1) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = x0; x < x1; ++x) {
            QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
                ++ink.red;
            else if (c.red() < 80 && c.green() < 80 && c.blue() < 80)
                ++ink.black;
        }
    return ink;
}

TEST(TxtUtils, MarkupDrawsEachRunInItsColour) {
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    int bottom = 0, right = 0;
    // The 10 is the top and the 5 the left edge, hence the comparisons below. The right edge of
    // "Alarm" alone later splits the picture into a red and a black zone.
    DrawMarkupText(false, painter, "{B+CR}Alarm", bottom, right, 10, 5, 1.0);
    int alarmRight = right;
    ASSERT_GT(alarmRight, 5);
    bottom = right = 0;
    DrawMarkupText(true, painter, "{B+CR}Alarm{B-CB} ok", bottom, right, 10, 5, 1.0);
    // Painting has to be finished before the pixels are read.
    painter.end();
    EXPECT_GT(right, alarmRight);
    EXPECT_GT(bottom, 10);

    Ink alarm = InkIn(image, 0, alarmRight), rest = InkIn(image, alarmRight, image.width());
    EXPECT_GT(alarm.red, 20);
    EXPECT_EQ(alarm.black, 0);
    EXPECT_GT(rest.black, 5);
    EXPECT_EQ(rest.red, 0);
    EXPECT_EQ(InkIn(image, right + 1, image.width()).black, 0);
}

TEST(TxtUtils, LinesMoveDownByTheirHeight) {
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    int oneBottom = 0, right = 0;
    DrawMarkupText(false, painter, "x", oneBottom, right, 0, 0, 1.0);
    // If "x" were 16 high, the second line would start at 17.6, rounded to 18, and the total would
    // have to exceed 18 + 16.
    int twoBottom = 0;
    DrawMarkupText(false, painter, "x\n{24}y", twoBottom, right, 0, 0, 1.0);
    // The second line starts 1.1 line heights down and is taller (24 points).
    EXPECT_GT(twoBottom - int(std::nearbyint(1.1 * oneBottom)), oneBottom);
    int zoomed = 0;
    DrawMarkupText(false, painter, "x", zoomed, right, 0, 0, 2.0);
    EXPECT_GT(zoomed, oneBottom);
}

}  // namespace
}  // namespace viewer
