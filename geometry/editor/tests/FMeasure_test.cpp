/*
 * Takes a measure window through showing text, a user's close and a close for good, checking its
 * visibility and the UserClosed count after each.
 */
#include "geometry/editor/FMeasure.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(Measure, UserCloseOnlyHidesEditorCloseEnds) {
    TFormMeasure form(nullptr);
    int userCloses = 0;
    form.UserClosed = [&] { ++userCloses; };
    form.DisplayMeasureInfo("L = 12.5");
    EXPECT_TRUE(form.isVisible());
    auto *label = form.findChild<QLabel *>("LabelMeasure");
    EXPECT_EQ(label->text(), "L = 12.5");
    EXPECT_EQ(form.width(), label->width() + 8);
    form.DisplayMeasureInfo("");
    EXPECT_FALSE(form.isVisible());

    form.DisplayMeasureInfo("d");
    // close() returns false because the window hides instead of closing, so the same form can show
    // text again.
    EXPECT_FALSE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(userCloses, 1);

    form.DisplayMeasureInfo("d");
    form.CloseForGood();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(userCloses, 1);
}

} // namespace
