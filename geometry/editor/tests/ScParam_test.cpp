/*
 * Tests the scaling entries twice: first through ReadScaleParams, which turns four texts and a
 * mode into a ScaleParams or an error text, then through the form that calls the check when its
 * accept button is clicked. Both depend on the reach, the box of the objects to be scaled, because
 * a factor is refused when the scaled coordinates would no longer fit a float. The form holds one
 * box for each mode, and message boxes are captured by ScriptedBoxes instead of being shown.
 */
#include "geometry/editor/ScParam.h"
#include "geometry/editor/tests/DialogTesting.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

ModelBox Box(float minX, float maxX, float minY, float maxY) {
    ModelBox box;
    box.Extend(minX, minY);
    box.Extend(maxX, maxY);
    return box;
}

struct ScaleCase {
    int mode;
    const char *xa, *xb, *ya, *yb;
    ModelBox reach;
    const char *error;
};

// In the overflow rows each number is fine alone: 1e38 * 1 + 3e38 is 4e38, above the float limit
// of about 3.4e38. Such a row reports the position text even when the size entry pushed the sum
// over.
TEST(Scale, ChecksEntriesInOrderAndRefusesOverflow) {
    const ModelBox none;
    const ScaleCase cases[] = {
        {0, "0.001", "0", "1", "0", none, ""},
        {1, "-1", "0", "1", "0", none, "Invalid X-position."},
        {1, "1", "0", "-1", "0", none, ""},
        {-1, "1", "0", "1", "0", none, "Scaling mode not selected."},
        {0, "0,0009", "0", "1", "0", none, "Invalid X-position."},
        {0, "1", "b", "1", "0", none, "Invalid X-size."},
        {0, "1", "0", "-0.0009", "0", none, "Invalid Y-position."},
        {0, "1", "0", "1", "", none, "Invalid Y-size."},
        {0, "1e30", "0", "1", "0", Box(-1e10f, 1e10f, 0, 1), "Invalid X-position."},
        {0, "1", "3e38", "1", "0", Box(0, 1e38f, 0, 1), "Invalid X-position."},
        {0, "1", "0", "-1e30", "0", Box(0, 1, -1e10f, 0), "Invalid Y-position."},
        {0, "1e30", "0", "1e30", "0", Box(-1, 1, -1, 1), ""},
    };
    for (const ScaleCase &c : cases) {
        ScaleParams p;
        const QString error = ReadScaleParams(c.mode, c.xa, c.xb, c.ya, c.yb, c.reach, p);
        EXPECT_EQ(error.toStdString(), c.error) << c.xa << " " << c.ya << " " << c.yb;
    }
    ScaleParams p;
    ASSERT_TRUE(ReadScaleParams(1, "2", "1,5", "-1", "3", ModelBox(), p).isEmpty());
    EXPECT_EQ(p.mode, 1);
    EXPECT_FLOAT_EQ(p.ax, 2);
    EXPECT_FLOAT_EQ(p.bx, 1.5f);
    EXPECT_FLOAT_EQ(p.ay, -1);
    EXPECT_FLOAT_EQ(p.by, 3);
}

TEST(Scale, FormChecksTheReachOfTheChosenMode) {
    // Must exist before the form is used, so that its messages land in the list checked below.
    ScriptedBoxes boxes;
    // Only the unselected objects lie far out.
    TFormScaleParam form(nullptr, "Scale picture", Box(0, 1, 0, 1), Box(0, 1e38f, 0, 1));
    form.show();
    form.findChild<QLineEdit *>("EditXa")->setText("10");
    form.findChild<QLineEdit *>("EditYa")->setText("1");
    QTest::mouseClick(form.findChild<QPushButton *>("BitBtnAccept"), Qt::LeftButton);
    EXPECT_EQ(boxes.boxes.back(), "Scaling mode not selected.|Scale picture");
    form.findChild<QRadioButton *>("RadioAll")->setChecked(true);
    QTest::mouseClick(form.findChild<QPushButton *>("BitBtnAccept"), Qt::LeftButton);
    EXPECT_EQ(boxes.boxes.back(), "Invalid X-position.|Scale picture");
    EXPECT_TRUE(form.isVisible());
    form.findChild<QRadioButton *>("RadioSelectedOnly")->setChecked(true);
    // With the selected objects the reach ends at 1, so 10 * 1 fits; with all of them 10 * 1e38
    // did not.
    QTest::mouseClick(form.findChild<QPushButton *>("BitBtnAccept"), Qt::LeftButton);
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Params().mode, 1);
    EXPECT_FLOAT_EQ(form.Params().ax, 10);
}

} // namespace
