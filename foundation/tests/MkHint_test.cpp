/*
 * Drives UpdateHint with a fake clock and a mouse position set by hand, on a form with two buttons
 * that carry tool tips. The hint appears after 1500 ms of rest on a control, but at once when it
 * was visible less than 200 ms before. A test moves the mouse first and then calls Update, which
 * sets the time and lets the hint react.
 */
#include "foundation/MkHint.h"

#include "foundation/MouseUtils.h"
#include "platform/Clock.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct HintFixture {
    std::uint32_t now = 10000;
    // The lambda reads now through this, so a fixture must stay where it was built.
    platform::ScopedTickSource clock{[this] { return now; }};
    QWidget form;
    QWidget *panel = new QWidget(&form);
    QPushButton *first = new QPushButton("1", panel);
    QPushButton *second = new QPushButton("2", panel);
    QLabel *hint = new QLabel(&form);

    HintFixture() {
        ResetHints();
        form.setGeometry(50, 40, 400, 300);
        panel->setGeometry(10, 10, 300, 100);
        first->setGeometry(0, 0, 50, 30);
        second->setGeometry(100, 0, 50, 30);
        first->setToolTip("First");
        second->setToolTip("Second");
        hint->hide();
        form.show();
    }
    QPoint Over(QWidget *w) { return w->mapToGlobal(QPoint(5, 5)); }
    void MoveTo(const QPoint &p) { SetMousePos(p.x(), p.y()); }
    void Update(std::uint32_t ms) {
        now = ms;
        UpdateHint(2, &form, {panel}, hint);
    }
};

TEST(MkHint, ShowsAfterRestAndAtOnceBetweenControls) {
    HintFixture f;
    f.MoveTo(f.Over(f.first));
    f.Update(10000);
    EXPECT_FALSE(f.hint->isVisible());
    f.Update(11499);
    EXPECT_FALSE(f.hint->isVisible());
    f.Update(11500);
    ASSERT_TRUE(f.hint->isVisible());
    EXPECT_EQ(f.hint->text(), " First ");
    // The label is a child of the form, so its position is in form coordinates, 16 pixels right of
    // and below the mouse.
    EXPECT_EQ(f.hint->pos(), f.form.mapFromGlobal(f.Over(f.first)) + QPoint(16, 16));

    // Straight onto the next control: the visible hint follows at once.
    f.MoveTo(f.Over(f.second));
    f.Update(11600);
    EXPECT_TRUE(f.hint->isVisible());
    EXPECT_EQ(f.hint->text(), " Second ");
    EXPECT_EQ(f.hint->pos(), f.form.mapFromGlobal(f.Over(f.second)) + QPoint(16, 16));

    // Across a gap of less than 200 ms the hint comes back at once.
    f.MoveTo(f.panel->mapToGlobal(QPoint(75, 50)));
    f.Update(11700);
    EXPECT_FALSE(f.hint->isVisible());
    f.MoveTo(f.Over(f.first));
    // 199 ms after the hint was hidden at 11700.
    f.Update(11899);
    EXPECT_TRUE(f.hint->isVisible());
    EXPECT_EQ(f.hint->text(), " First ");

    // A longer gap means resting again.
    f.MoveTo(f.panel->mapToGlobal(QPoint(75, 50)));
    f.Update(12000);
    f.MoveTo(f.Over(f.second));
    // Exactly 200 ms is already too long; the new rest starts at 12200 and ends at 13700.
    f.Update(12200);
    EXPECT_FALSE(f.hint->isVisible());
    f.Update(13700);
    EXPECT_TRUE(f.hint->isVisible());

    HideHint(2, f.hint);
    EXPECT_FALSE(f.hint->isVisible());
}

TEST(MkHint, SlotsAreSeparateAndBounded) {
    HintFixture f;
    f.MoveTo(f.Over(f.first));
    f.Update(10000);
    f.now = 12000;
    UpdateHint(3, &f.form, {f.panel}, f.hint);  // slot 3 only now sees the text
    EXPECT_FALSE(f.hint->isVisible());
    f.Update(12000);  // slot 2 has waited long enough
    EXPECT_TRUE(f.hint->isVisible());
    // Slots 0 and 11 are out of range: the calls are ignored and leave the label showing.
    UpdateHint(0, &f.form, {f.panel}, f.hint);
    UpdateHint(11, &f.form, {f.panel}, f.hint);
    HideHint(11, f.hint);
    EXPECT_TRUE(f.hint->isVisible());
}

}  // namespace
