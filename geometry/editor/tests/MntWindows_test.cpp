/*
 * Registers two pages with a main window and a docking panel, switches between them, and compares
 * the messages they receive with an expected string. Every RecordingWindow appends to the
 * fixture's one log, so the order across windows is checked too. The page functions keep state
 * that outlives a test, hence the setup and clean-up around each one. The last test covers the
 * start page record separately.
 */
#include "geometry/editor/ChkRun.h"
#include "geometry/editor/MntWindows.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

// A page (or main window) that records the messages it gets, e.g. "1:3 1:4 2:3".
class RecordingWindow final : public QWidget {
  public:
    RecordingWindow(std::string &log, int number, QWidget *parent = nullptr)
        : QWidget(parent), log(log), number(number) {}
    // Both message types are consumed here; other events go on to QWidget.
    bool event(QEvent *e) override {
        if (e->type() == PageMessage::Type()) {
            log += std::to_string(number) + ":" +
                   std::to_string(static_cast<PageMessage *>(e)->PageEventCode()) + " ";
            return true;
        }
        if (e->type() == ShowPageMessage::Type()) {
            log += "show" + std::to_string(static_cast<ShowPageMessage *>(e)->Page()) + " ";
            return true;
        }
        return QWidget::event(e);
    }

  private:
    std::string &log;
    int number;
};

class PageWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitPageWindows();
        SetMainWindow(&main, &panel);
        RegisterPage(1, QStringLiteral("GEOM"), &geom);
        RegisterPage(2, QStringLiteral("TRANSPORT"), &transport);
    }
    // The registry must not keep pointers to main and panel, which are destroyed with the fixture.
    void TearDown() override { SetMainWindow(nullptr, nullptr); }

    // Declared before the windows because they hold a reference to it. The pages come last so that
    // they are destroyed first: a docked page is a child of panel, which would otherwise try to
    // delete it.
    std::string log;
    RecordingWindow main{log, 0};
    QWidget panel{&main};
    RecordingWindow geom{log, 1};
    RecordingWindow transport{log, 2};
};

TEST_F(PageWindowsTest, ShowingPagesSendsLeftAndShownAndDocksIntoThePanel) {
    EXPECT_EQ(geom.parentWidget(), &panel);
    EXPECT_FALSE(RegisterPage(11, QStringLiteral("X"), &geom));
    EXPECT_FALSE(RegisterPage(0, QStringLiteral("X"), &geom));

    ShowPage(1);
    ShowPage(2);
    // The current page again: no event 4, but event 3 again.
    ShowPage(2);
    // ShowPage(1) logs 1:3, ShowPage(2) logs 1:4 and 2:3, and the repeat logs 2:3.
    EXPECT_EQ(log, "1:3 1:4 2:3 2:3 ");
    EXPECT_EQ(CurrentPageNumber(), 2);
    EXPECT_EQ(CurrentPageWindow(), &transport);
    EXPECT_TRUE(IsCurrentPageWindow(&transport));
    EXPECT_FALSE(IsCurrentPageWindow(&geom));
    EXPECT_TRUE(geom.isHidden());

    log.clear();
    BroadcastPageMessage(PeNewDocument);
    SendPageMessage(PeOptionsChanged);
    ShowPageByName(QStringLiteral("GEOM"));
    ShowPageByName(QStringLiteral("geom"));  // names match exactly
    // The broadcast reaches both pages, the single message only the current page 2.
    EXPECT_EQ(log, "1:1 2:1 2:5 show1 ");
}

TEST_F(PageWindowsTest, AfterClosingAllPagesNothingIsSent) {
    ShowPage(1);
    bool disabled = false;
    SetPageSwitchHooks({}, [&] { disabled = true; });
    CloseAllPages();
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(IsClosing());
    EXPECT_TRUE(IsClosed());
    log.clear();
    ShowPage(1);
    SendPageMessage(PePageShown);
    BroadcastPageMessage(PeNewDocument);
    ShowPageByName(QStringLiteral("GEOM"));
    EXPECT_EQ(log, "");
    EXPECT_EQ(CurrentPageWindow(), &main);
    // The hook refers to the local variable disabled, so it must go before the test returns.
    SetPageSwitchHooks({}, {});
    InitPageWindows();
    EXPECT_FALSE(IsClosing());
}

TEST(StartPageRecord, FrameOnlyForTheRequestedPage) {
    ClearCheckOnRunInfo();
    EXPECT_EQ(StartFrameFor(QStringLiteral("TR")), 0);
    CheckOnRunInfo().StartPage = QStringLiteral("GR");
    CheckOnRunInfo().Frame = QStringLiteral("3");
    EXPECT_EQ(StartFrameFor(QStringLiteral("GR")), 3);
    EXPECT_EQ(StartFrameFor(QStringLiteral("TR")), 0);
    // The page matches, but a frame that is not a number gives 0.
    CheckOnRunInfo().Frame = QStringLiteral("x");
    EXPECT_EQ(StartFrameFor(QStringLiteral("GR")), 0);
    ClearCheckOnRunInfo();
    EXPECT_TRUE(CheckOnRunInfo().StartPage.isEmpty());
}

}  // namespace
