// The variable tabs wrap into rows and keep the current row next to the picture.

#include "viewer/ui/VarTabStrip.h"

#include <gtest/gtest.h>

#include <QTest>

namespace viewer {
namespace {

TEST(VarTabStrip, TabsWrapIntoRowsAndAClickSelects) {
    VarTabStrip strip;
    QStringList names;
    for (int i = 1; i <= 12; ++i)
        names << QString("Variable number %1, W/m2").arg(i);
    strip.SetTabs(names, "NNNNNNNNNNYE");
    strip.resize(300, strip.heightForWidth(300));
    strip.show();
    EXPECT_GT(strip.RowCount(), 3);
    EXPECT_EQ(strip.currentIndex(), 0);

    // Every tab lies inside the strip, none overlaps another.
    for (int i = 0; i < strip.count(); ++i) {
        EXPECT_TRUE(strip.rect().contains(strip.tabRect(i))) << i;
        for (int j = i + 1; j < strip.count(); ++j)
            EXPECT_FALSE(strip.tabRect(i).intersects(strip.tabRect(j))) << i << " " << j;
    }

    int changed = -1;
    bool allowed = false;
    strip.Changing = [&] { return allowed; };
    strip.Changed = [&](int index) { changed = index; };
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.tabRect(7).center());
    EXPECT_EQ(strip.currentIndex(), 0) << "a refused change";
    allowed = true;
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.tabRect(7).center());
    EXPECT_EQ(strip.currentIndex(), 7);
    EXPECT_EQ(changed, 7);
    // The row of the current tab moves next to the picture.
    EXPECT_EQ(strip.tabRect(7).top(), 0);

    // Wider, fewer rows.
    strip.resize(2000, strip.heightForWidth(2000));
    EXPECT_LT(strip.RowCount(), 3);
}

}  // namespace
}  // namespace viewer
