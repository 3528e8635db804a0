/*
 * Checks how a translation typed as two texts becomes a pair of floats, first through the reading
 * function alone and then through the dialog around it. The function also gets the box of what is
 * to be moved, because a valid number may still push a coordinate out of the float range. The
 * dialog shows the returned error and stays open, or accepts and keeps the texts for the next
 * time.
 */
#include "geometry/editor/FDxDy.h"
#include "geometry/editor/tests/DialogTesting.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

ModelBox Box(float minX, float maxX, float minY, float maxY) {
    ModelBox box;
    box.Extend(minX, minY);
    box.Extend(maxX, maxY);
    return box;
}

struct TranslationCase {
    const char *dx, *dy;
    ModelBox reach;
    const char *error;
    float wantDx, wantDy;
};

TEST(Translation, ReadsEmptyAsZeroCommaAsPointAndRefusesOverflow) {
    const ModelBox none;
    // Close to the float limit of about 3.4e38: moving it by 1e38 would reach 4e38, though 1e38 by
    // itself is a valid float.
    const ModelBox wide = Box(-3e38f, 3e38f, -3e38f, 3e38f);
    const TranslationCase cases[] = {
        {"", "", none, "", 0, 0},
        {" 1,5 ", "-2", none, "", 1.5f, -2},
        {"abc", "", none, "Invalid translation along X.", 0, 0},
        {"1", "2y", none, "Invalid translation along Y.", 0, 0},
        {"1e39", "", none, "Invalid translation along X.", 0, 0},
        {"1e38", "", wide, "Invalid translation along X.", 0, 0},
        // The document's Y is down: dy = 1e38 moves the lowest point to -4e38.
        {"", "1e38", Box(0, 0, -3e38f, 0), "Invalid translation along Y.", 0, 0},
        {"", "-1e38", Box(0, 0, -3e38f, 0), "", 0, -1e38f},
    };
    for (const TranslationCase &c : cases) {
        // Start values no case expects, so a zero after an error proves that it was written. For
        // "1" and "2y" even the valid dx comes back as 0.
        float dx = 9, dy = 9;
        const QString error = ReadTranslation(QString::fromLatin1(c.dx), QString::fromLatin1(c.dy),
                                              c.reach, dx, dy);
        EXPECT_EQ(error.toStdString(), c.error) << c.dx << " " << c.dy;
        EXPECT_FLOAT_EQ(dx, c.wantDx) << c.dx;
        EXPECT_FLOAT_EQ(dy, c.wantDy) << c.dy;
    }
}

TEST(Translation, FormKeepsOpenOnErrorAndRemembersTexts) {
    ScriptedBoxes boxes;
    {
        TFormDxDy form(nullptr, Box(0, 10, 0, 10));
        form.show();
        form.findChild<QLineEdit *>("EditDx")->setText("x");
        form.findChild<QLineEdit *>("EditDy")->setText("3");
        QTest::mouseClick(form.findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
        // Nothing follows the bar because this box has no caption.
        ASSERT_EQ(boxes.boxes, std::vector<std::string>{"Invalid translation along X.|"});
        EXPECT_TRUE(form.isVisible());
        form.findChild<QLineEdit *>("EditDx")->setText(" 2 ");
        QTest::mouseClick(form.findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_FLOAT_EQ(form.Dx(), 2);
        EXPECT_FLOAT_EQ(form.Dy(), 3);
    }
    // The first form is already destroyed, so the texts must be kept outside it; " 2 " returns
    // without its blanks.
    TFormDxDy again(nullptr, ModelBox());
    EXPECT_EQ(again.findChild<QLineEdit *>("EditDx")->text(), "2");
    EXPECT_EQ(again.findChild<QLineEdit *>("EditDy")->text(), "3");
    EXPECT_EQ(again.windowTitle(), "Translation");
}

} // namespace
