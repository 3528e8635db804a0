// The hover search over the example lamp on the Blocks page: what lies under the
// mouse, the floating panel, the pauses around changes, and the thread running
// while the window thread clicks, applies and redraws (run under ThreadSanitizer).

#include "geometry/editor/EditUserParam.h"
#include "geometry/editor/InfBlocks.h"
#include "geometry/editor/tests/BlocksPageFixture.h"
#include "platform/Clock.h"

#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <mutex>

namespace {

class HoverTest : public BlocksPageTest {
  protected:
    void SetUp() override {
        BlocksPageTest::SetUp();
        hover = std::make_unique<HoverSearch>(*doc);
        services.hover = hover.get();
        adapter.PauseHoverSearch = [this] { return hover->Pause(); };
        adapter.ResumeHoverSearch = [this](bool on) { hover->Set(on); };
        page->SetHoverSearch(hover.get());
    }
    void TearDown() override {
        hover->Stop();
        services.hover = nullptr;
        BlocksPageTest::TearDown();
    }
    void Open() {
        UseLibrary("Blocktune.dll");
        LoadExample();
        ShowBlocksPage();
        doc->ShownInfo = 0x1F;
    }
    // A point inside a block, more than 3 pixels from every edge.
    std::pair<int, QPoint> Interior() {
        QWidget *box = page->PaintBoxTransport();
        for (int y = 2; y < box->height(); ++y)
            for (int x = 2; x < box->width(); ++x) {
                std::uint16_t key = 0;
                bool found = false;
                doc->FindBoundAtScreenPoint(x, y, key, found);
                if (const int b = doc->FindBlockAtScreenPoint(x, y); b && !found) return {b, QPoint(x, y)};
            }
        ADD_FAILURE() << "no block";
        return {};
    }
    // A point within 3 pixels of an edge that also lies inside a block.
    QPoint EdgeInsideBlock() {
        QWidget *box = page->PaintBoxTransport();
        for (int y = 2; y < box->height(); ++y)
            for (int x = 2; x < box->width(); ++x) {
                std::uint16_t key = 0;
                bool found = false;
                doc->FindBoundAtScreenPoint(x, y, key, found);
                if (found && doc->FindBlockAtScreenPoint(x, y) > 0) return {x, y};
            }
        ADD_FAILURE() << "no edge inside a block";
        return {};
    }
    // The search as the thread does it at a point, then the window thread's poll:
    // (changed, kind); the text stays in text.
    std::pair<bool, int> SearchAt(QPoint p, std::uint16_t mask, bool inside = true) {
        hover->StoreMouse(p.x(), p.y(), inside, mask);
        hover->SearchOnce();
        int kind = -1;
        const bool changed = hover->PollResult(kind, text);
        return {changed, kind};
    }
    QString Label(const char *name) { return Find<QLabel>(name)->text(); }

    std::unique_ptr<HoverSearch> hover;
    QString text;
};

TEST_F(HoverTest, WhatLiesUnderTheMouseByMask) {
    Open();
    const QPoint edgeInBlock = EdgeInsideBlock();
    const QPoint plainEdge = EdgeWithKey(0);
    const auto [block, inBlock] = Interior();
    struct Case {
        const char *what;
        QPoint at;
        std::uint16_t mask;
        int kind;
    };
    const Case cases[] = {
        {"an edge within 3 pixels wins over the block", edgeInBlock, 0x1F, HoverSearch::KindBound},
        {"without 0x10 edges are ignored", edgeInBlock, 0x0F, HoverSearch::KindBlock},
        {"only 0x10: the block is not searched", inBlock, 0x10, HoverSearch::KindNone},
        {"only 0x10 over an edge", plainEdge, 0x10, HoverSearch::KindBound},
        {"one block bit is enough", inBlock, 0x02, HoverSearch::KindBlock},
    };
    for (const Case &c : cases) {
        hover->Reset();
        int kind = HoverSearch::KindNone;
        if (const auto [changed, k] = SearchAt(c.at, c.mask); changed) kind = k;
        EXPECT_EQ(kind, c.kind) << c.what;
    }
    // The edge without parameters and the block's hint text.
    hover->Reset();
    EXPECT_EQ(SearchAt(plainEdge, 0x1F), std::make_pair(true, int(HoverSearch::KindBound)));
    EXPECT_EQ(text, QStringLiteral("<No Parameters>"));
    EXPECT_EQ(SearchAt(inBlock, 0x1F), std::make_pair(true, int(HoverSearch::KindBlock)));
    EXPECT_EQ(text, doc->GetBlockInfoText(block));
    EXPECT_FALSE(SearchAt(inBlock, 0x1F).first);  // a resting mouse: nothing new
}

TEST_F(HoverTest, LeavingTheAreaDisablingAndABusySearchAsPolled) {
    Open();
    const QPoint inBlock = Interior().second;
    EXPECT_EQ(SearchAt(inBlock, 0x1F), std::make_pair(true, int(HoverSearch::KindBlock)));
    // Out of the active area: the next poll reports the change to nothing.
    EXPECT_EQ(SearchAt(inBlock, 0x1F, false), std::make_pair(true, int(HoverSearch::KindNone)));
    EXPECT_EQ(SearchAt(inBlock, 0x1F), std::make_pair(true, int(HoverSearch::KindBlock)));

    // A search holding the lock: the poll returns at once with no change, and
    // the change pending is reported once the lock is free.
    hover->Reset();
    int kind = 7;
    {
        const std::lock_guard<std::mutex> running(hover->SearchLock());
        EXPECT_FALSE(hover->PollResult(kind, text));
        EXPECT_EQ(kind, 7);
    }
    EXPECT_TRUE(hover->PollResult(kind, text));
    EXPECT_EQ(kind, int(HoverSearch::KindBlock));

    // Disabling: the next poll reports the change to nothing, once.
    hover->Pause();
    EXPECT_TRUE(hover->PollResult(kind, text));
    EXPECT_EQ(kind, int(HoverSearch::KindNone));
    EXPECT_FALSE(hover->PollResult(kind, text));
}

TEST_F(HoverTest, PausesNestARedrawInsideAClickLeavesTheSearchOff) {
    Open();
    // Redraws alone switch nothing on or off.
    doc->Redraw();
    EXPECT_TRUE(hover->Pause());
    doc->Redraw();  // inside a paused command
    EXPECT_FALSE(hover->Pause());
    hover->Set(true);

    // A click on a block pauses the search for the whole mode event, redraws included.
    static HoverSearch *seen = nullptr;
    static bool onDuringClick = true;
    seen = hover.get();
    onDuringClick = true;
    ModeProcedure = [](std::uint8_t event) {
        if (event != MeClick) return;
        onDuringClick = seen->Pause();  // probe, then put back
        seen->Set(onDuringClick);
    };
    Click(at.begin()->first);
    EXPECT_FALSE(onDuringClick);
    EXPECT_TRUE(hover->Pause());  // and on again afterwards
}

TEST_F(HoverTest, FloatingPanelShowsBlockOrBoundWithTheFormattedText) {
    Open();
    const auto [block, inBlock] = Interior();
    QWidget *panel = Find<QWidget>("PanelInfoMoving");
    Move(inBlock);      // stores the mouse; the search runs on the thread's next poll
    hover->SearchOnce();
    SendModeEvent(MeTick);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(Label("LabelInfoWhat"), QStringLiteral("Block"));
    const QString hint = QString::fromUtf16(
        Libraries().Ep().FormatParam(1, reinterpret_cast<const char16_t *>(doc->GetBlockInfoText(block).utf16())));
    EXPECT_EQ(Label("LabelInfoMoving"), QString(hint).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    EXPECT_GE(panel->x(), inBlock.x() - panel->width());

    const QPoint wall = EdgeWithKey(2);
    Move(wall);
    hover->SearchOnce();
    SendModeEvent(MeTick);
    EXPECT_EQ(Label("LabelInfoWhat"), QStringLiteral("Bound"));
    EXPECT_TRUE(Label("LabelInfoMoving").contains(QStringLiteral("0.92"))) << Label("LabelInfoMoving").toStdString();

    // Nothing to show: the panel hides.
    doc->ShownInfo = 0;
    SendModeEvent(MeTick);
    EXPECT_FALSE(panel->isVisible());
}

// The thread searches while the window thread moves the mouse, clicks, applies
// parameters, zooms, pans, redraws and switches pages. Run under ThreadSanitizer this
// shows any value the thread reads changing outside the lock.
TEST_F(HoverTest, StressWhileTheThreadSearches) {
    Open();
    std::uint32_t now = 1000;
    const platform::ScopedTickSource clock([&now] { return now; });
    // A right-button drag held past the pan delay moves the view.
    auto pan = [&](QPoint from, QPoint to) {
        QWidget *box = page->PaintBoxTransport();
        auto send = [box](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(p), QPointF(box->mapToGlobal(p)), Qt::RightButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &e);
        };
        Move(from);
        send(QEvent::MouseButtonPress, from, Qt::RightButton);
        now += 300;
        send(QEvent::MouseMove, to, Qt::RightButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    };
    hover->Start();
    const std::vector<std::pair<int, QPoint>> blocks(at.begin(), at.end());
    const QPoint wall = EdgeWithKey(2);
    for (int round = 0; round < 40; ++round) {
        for (const auto &[b, p] : blocks) {
            Move(p);
            SendModeEvent(MeTick);
        }
        Tab(round % 4);
        if (round % 4 == 0) {
            Click(blocks[std::size_t(round) % blocks.size()].first);
            SendModeEvent(round % 8 ? MeEnterKey : MeEsc);
        } else if (round % 4 == 3) {
            TFormEditUserParam *dialog = page->EditParamDialog();
            ASSERT_TRUE(dialog);
            Click(blocks[std::size_t(round) % blocks.size()].first);
            Click(blocks[std::size_t(round + 1) % blocks.size()].first);
            dialog->ApplyOrStoreParam(round % 8 == 3);
            Move(wall);
        }
        adapter.WheelZoom(round % 2 == 1);
        if (round % 5 == 2) {
            const int x = doc->ViewOrigin.X;
            pan(wall, wall + QPoint(6, 4));
            EXPECT_EQ(doc->ViewOrigin.X, x + 6);
            pan(wall + QPoint(6, 4), wall);
        }
        doc->Redraw();
        if (round % 10 == 9) {
            ShowPage(1);
            doc->Redraw();
            ShowPage(2);
        }
        int kind = 0;
        hover->PollResult(kind, text);
    }
    hover->Stop();
    EXPECT_FALSE(hover->Running());
}

}  // namespace
