/*
 * Checks three helpers on real Qt widgets: one that moves focus only when the target can take it,
 * one that stacks group boxes down a form, and one that places a label beside its control. Each
 * test builds its own form, calls the helper and reads the widgets' state back. Child widgets made
 * with new belong to their parent and go with it.
 */
#include "foundation/CtrlUtils.h"

#include <QApplication>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(CtrlUtils, SafeSetFocusNeedsAVisibleEnabledChain) {
    QWidget form;
    auto *panel = new QWidget(&form);
    auto *edit = new QLineEdit(panel);
    auto *other = new QLineEdit(&form);
    form.show();
    form.activateWindow();
    // hasFocus() is true only in the active window, so the form is activated first; the ASSERT
    // below then makes sure that focus starts on the other edit.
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
    // The hidden box is still put at the current top but adds no height: top goes 10, 50, 50, 90
    // with boxes 40 high, so the third box lands on the same y as the second.
    StackGroupBox(top, boxes[1], false);
    StackGroupBox(top, boxes[2], true);
    EXPECT_EQ(top, 90);
    EXPECT_EQ(boxes[0]->y(), 10);
    EXPECT_EQ(boxes[1]->y(), 50);
    // The form is never shown, so isVisible() would be false for all three; isHidden() tells each
    // box's own state.
    EXPECT_TRUE(boxes[1]->isHidden());
    EXPECT_EQ(boxes[2]->y(), 50);
    EXPECT_FALSE(boxes[2]->isHidden());
}

// A label goes left of its control, sized to its caption whole in its own font
// (9, 13 and 18 points): beside it and centred on it in the same parent, else
// at the right edge of its own parent; never left of 1; a gap of 4 or less
// counts as 5.
TEST(CtrlUtils, PlaceLabelBesideItsControl) {
    QWidget form;
    auto *edit = new QLineEdit(&form);
    edit->setGeometry(300, 40, 120, 24);
    auto *panel = new QWidget(&form);
    panel->setGeometry(10, 200, 150, 30);
    struct Case {
        const char *name;
        bool inPanel;
        const char *caption;
        int gap;
        int panelWidth;
    };
    const Case cases[] = {{"beside", false, "Phase, degree", 10, 150},
                          {"small gap", false, "Phase, degree", 2, 150},
                          {"past the left edge", false, "A caption far too long to fit left of the edit at all", 10, 150},
                          {"another parent", true, "Concentration:", 2, 150},
                          {"another parent, too narrow", true, "Concentration:", 10, 50}};
    for (const int points : {9, 13, 18})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << points << " pt");
            panel->resize(c.panelWidth, 30);
            QLabel label(c.caption, c.inPanel ? panel : &form);
            QFont font = label.font();
            font.setPointSize(points);
            label.setFont(font);
            // A label left unmoved must fail the x check, as x is at least 1, and the 7 must
            // survive when the label has another parent.
            label.move(0, 7);
            PlaceLabel(edit, &label, c.gap);
            const QSize whole = label.sizeHint();
            const int width = whole.width();
            const int gap = std::max(c.gap, 5);
            EXPECT_EQ(label.size(), whole);
            EXPECT_GE(width, label.fontMetrics().horizontalAdvance(label.text()));
            EXPECT_GE(label.height(), label.fontMetrics().height());
            // A label 80 wide beside the edit ends up at x 300 - 10 - 80 = 210, or at 215 with gap
            // 2, which is taken as 5.
            const int left = c.inPanel ? 10 + c.panelWidth - gap - width : 300 - gap - width;
            EXPECT_EQ(label.x(), std::max(left, 1));
            if (c.inPanel)
                EXPECT_EQ(label.y(), 7) << "its row kept";
            else
                EXPECT_EQ(label.y(), 40 + (24 - label.height()) / 2);
        }

    // A label of a layout stays where the layout puts it; none without both.
    QWidget laidOut;
    auto *rows = new QFormLayout(&laidOut);
    auto *field = new QLineEdit;
    auto *caption = new QLabel("T, K:");
    rows->addRow(caption, field);
    // Showing the form runs the layout, so the geometry taken next is the settled one.
    laidOut.show();
    const QRect given = caption->geometry();
    PlaceLabel(field, caption, 10);
    EXPECT_EQ(caption->geometry(), given);
    PlaceLabel(nullptr, caption, 10);
    PlaceLabel(field, nullptr, 10);
    EXPECT_EQ(caption->geometry(), given);
}

}  // namespace
