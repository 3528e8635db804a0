/*
 * Tests the functions behind the floating frames: the drag offset, the bounds within the parent
 * and the title row. The state of a drag lives with the caller, in the start point and last tick
 * passed in by reference. Time comes from a counter the test advances.
 */
#include "viewer/ui/frames/FloatingFrame.h"

#include "platform/Clock.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace viewer::frames {
namespace {

TEST(FloatingFrame, DragMovesOnlyWithTheButtonAndWithinTheGap) {
    std::uint32_t now = 10000;
    platform::ScopedTickSource clock([&now] { return now; });
    QPoint start;
    std::uint32_t last = 0;
    // Hovering takes the drag start and moves nothing.
    EXPECT_EQ(FrameDragOffset(false, QPoint(5, 5), start, last), QPoint());
    EXPECT_EQ(start, QPoint(5, 5));
    EXPECT_EQ(last, now);
    now += 100;
    EXPECT_EQ(FrameDragOffset(true, QPoint(8, 9), start, last), QPoint(3, 4));
    EXPECT_EQ(start, QPoint(5, 5));  // the frame moved under the mouse, the start stays
    // A move after a pause longer than 1.5 s is stale and moves nothing.
    now += 1500;
    EXPECT_EQ(FrameDragOffset(true, QPoint(20, 20), start, last), QPoint());
    // The stale move renewed the last tick but left the start at (5,5). So 1499 ms later the same
    // point is in time again and gives 20 - 5 = 15 both ways.
    now += 1499;
    EXPECT_EQ(FrameDragOffset(true, QPoint(20, 20), start, last), QPoint(15, 15));
}

TEST(FloatingFrame, BoundsStayInTheParentAndTheTitleRowCloses) {
    QWidget picture;
    picture.resize(400, 300);
    QFrame frame(&picture);
    frame.setGeometry(350, 250, 100, 100);
    // The right edge, 350 + 100, is 50 past the width of 400 and the bottom 50 past 300, so both
    // coordinates go back by 50.
    EXPECT_EQ(FrameBoundsInParent(frame, QRect(350, 250, 100, 100)), QRect(300, 200, 100, 100));
    // Without a parent there is nothing to stay inside, and the bounds come back unchanged.
    QFrame orphan;
    EXPECT_EQ(FrameBoundsInParent(orphan, QRect(-50, -50, 10, 10)), QRect(-50, -50, 10, 10));
    frame.show();
    KeepFrameInParent(frame);
    EXPECT_EQ(frame.geometry(), QRect(300, 200, 100, 100));

    int closed = 0;
    QLabel *title = nullptr;
    QFrame *row = MakeFrameTitleRow(&frame, " Legend", [&closed] { ++closed; }, title);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->objectName(), "PanelTitle");
    EXPECT_EQ(title->text(), " Legend");
    EXPECT_EQ(row->objectName(), "PanelTitleRow");
    auto *close = row->findChild<QToolButton *>("SpeedButtonClose");
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace viewer::frames
