/*
 * Runs CenterWindow over a table of owner rectangles, each with the position the window must take
 * while its size stays unchanged. The rows cover no owner, an owner well inside the screen, and
 * owners near or past an edge, where the window is pulled back so that it stays fully visible.
 */
#include "foundation/CentWnd.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(CentWnd, CentresAndKeepsOnScreen) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    struct Case {
        const char *name;
        QRect owner;  // empty: no owner
        QPoint expected;
    };
    const int w = 201, h = 101;  // odd sizes: halves truncate
    // In the bottom-edge row the owner's centre is x = 10 + 20 = 30; less half the width, 100,
    // that is -70, so x is raised to 0.
    const Case cases[] = {
        {"over the screen", QRect(), QPoint(screen.width() / 2 - w / 2, screen.height() / 2 - h / 2)},
        {"over an owner", QRect(100, 50, 301, 201), QPoint((100 + 401) / 2 - w / 2, (50 + 251) / 2 - h / 2)},
        {"owner at the right edge", QRect(screen.width() - 60, 100, 100, 100),
         QPoint(screen.width() - w, 150 - h / 2)},
        {"owner at the bottom edge", QRect(10, screen.height() - 20, 40, 40),
         QPoint(0, screen.height() - h)},
        {"owner above the top left", QRect(-300, -300, 50, 50), QPoint(0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        owner.setGeometry(c.owner);
        QWidget window;
        window.resize(w, h);
        CenterWindow(c.owner.isNull() ? nullptr : &owner, &window);
        EXPECT_EQ(window.pos(), c.expected);
        EXPECT_EQ(window.size(), QSize(w, h));
    }
    CenterWindow(nullptr, nullptr);  // nothing to move
}

}  // namespace
