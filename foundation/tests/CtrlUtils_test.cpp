#include "foundation/CtrlUtils.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(CtrlUtils, SafeSetFocusNeedsAVisibleEnabledChain) {
    QWidget form;
    auto *panel = new QWidget(&form);
    auto *edit = new QLineEdit(panel);
    auto *other = new QLineEdit(&form);
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    other->setFocus();
    ASSERT_TRUE(other->hasFocus());

    panel->setEnabled(false);
    SafeSetFocus(edit);
    EXPECT_TRUE(other->hasFocus());
    panel->setEnabled(true);
    panel->hide();
    SafeSetFocus(edit);
    EXPECT_TRUE(other->hasFocus());
    panel->show();
    SafeSetFocus(edit);
    EXPECT_TRUE(edit->hasFocus());
    SafeSetFocus(nullptr);
}

TEST(CtrlUtils, StackGroupBoxes) {
    QWidget form;
    QGroupBox *boxes[3];
    for (QGroupBox *&box : boxes) {
        box = new QGroupBox(&form);
        box->setGeometry(0, 500, 100, 40);
    }
    int top = 10;
    StackGroupBox(top, boxes[0], true);
    StackGroupBox(top, boxes[1], false);
    StackGroupBox(top, boxes[2], true);
    EXPECT_EQ(top, 90);
    EXPECT_EQ(boxes[0]->y(), 10);
    EXPECT_EQ(boxes[1]->y(), 50);
    EXPECT_TRUE(boxes[1]->isHidden());
    EXPECT_EQ(boxes[2]->y(), 50);
    EXPECT_FALSE(boxes[2]->isHidden());
}

}  // namespace
