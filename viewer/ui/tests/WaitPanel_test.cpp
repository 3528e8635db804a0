// The wait panel of long operations and the percentage in the title.

#include "viewer/ui/WaitPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QWidget>

namespace viewer {
namespace {

TEST(WaitPanel, OnePanelAtATimeCentredOnItsParent) {
    QWidget parent;
    parent.resize(600, 400);
    ShowWaitPanel(&parent, "Loading...");
    // The second call replaces the first panel, so one child named PanelWait is left and it
    // carries the later text.
    ShowWaitPanel(&parent, "Saving view file...");
    EXPECT_EQ(parent.findChildren<QFrame *>("PanelWait").size(), 1);
    EXPECT_EQ(WaitPanelText(), "Saving view file...");
    const QFrame *panel = parent.findChild<QFrame *>("PanelWait");
    ASSERT_NE(panel, nullptr);
    // Integer division rounds the place down: 355 / 2 gives x = 177 and 345 / 2 gives y = 172.
    EXPECT_EQ(panel->geometry(), QRect((600 - 245) / 2, (400 - 55) / 2, 245, 55));
    HideWaitPanel();
    EXPECT_FALSE(WaitPanelShown());
    // No events run in between, so hiding must remove the panel from its parent at once.
    EXPECT_TRUE(parent.findChildren<QFrame *>("PanelWait").isEmpty());
}

TEST(WaitPanel, PercentInTheTitle) {
    ShowPercentInTitle(45);
    EXPECT_EQ(QApplication::applicationDisplayName(), "45% ");
    // Repeating a figure must leave the title as it is, without adding a second percentage.
    ShowPercentInTitle(45);
    EXPECT_EQ(QApplication::applicationDisplayName(), "45% ");
}

}  // namespace
}  // namespace viewer
