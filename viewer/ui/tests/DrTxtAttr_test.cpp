// The status line's style codes and separators.

#include "viewer/ui/DrTxtAttr.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace viewer {
namespace {

struct Line {
    QImage image{400, 20, QImage::Format_RGB32};
    int end = 0;
    explicit Line(const QString &text) {
        QPainter painter(&image);
        end = DrawAttributedLine(painter, image.rect(), text);
    }
    QRgb At(int x) const { return image.pixel(x, 10); }
};

TEST(DrTxtAttrTest, SeparatorIsEngravedBetweenTheTexts) {
    const QFontMetrics metrics(QApplication::font());
    const int a = metrics.horizontalAdvance("a");
    const Line line("a{S}b");
    EXPECT_EQ(line.At(a + 8), qRgb(255, 255, 255));
    EXPECT_EQ(line.At(a + 11), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(line.end, a + 19 + metrics.horizontalAdvance("b"));
    // Nothing drawn yet: no separator in front.
    EXPECT_EQ(Line("{S}b").end, metrics.horizontalAdvance("b"));
}

TEST(DrTxtAttrTest, CodesSwitchStylesAndAnOpenBraceIsText) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics plain(QApplication::font()), heavy(bold);
    EXPECT_EQ(Line("x{B+}WWW{B-}x").end,
              2 * plain.horizontalAdvance("x") + heavy.horizontalAdvance("WWW"));
    // A code that never ends: the rest is drawn as it stands.
    EXPECT_EQ(Line("ab{B+ cd").end, plain.horizontalAdvance("ab{B+ cd"));
    EXPECT_EQ(Line("}{").end, plain.horizontalAdvance("}{"));
}

}  // namespace
}  // namespace viewer
