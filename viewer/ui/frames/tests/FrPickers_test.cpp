/*
 * Tests the small grids that pick a colour, hatch, line width, size or direction. Cells of the
 * pickers are numbered from 1, and clicks go to the rectangle the frame reports for a cell, so the
 * tests do not depend on pixel positions. Each frame is sized and initialised before it is used. A
 * pick is reported through onPick, a move through onMove.
 */
#include "viewer/ui/frames/FrPickers.h"

#include "viewer/model/ClrUtils.h"
#include "viewer/model/FillHatch.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace viewer {
namespace {

void Click(QWidget &w, QPoint at) {
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, at);
}

TEST(FrameColor, KeepsTheExactColourAndShowsTheNearestCell) {
    TFrameColor frame;
    frame.resize(161, 41);
    frame.Init(0);
    frame.SetSelectedColor(0x0000FE);  // next to red, cell 3
    EXPECT_EQ(frame.GetSelectedColor(), 0x0000FE);
    EXPECT_EQ(frame.SelectedCell(), 3);
    int picks = 0;
    frame.onPick = [&] { ++picks; };
    Click(frame, frame.GetRectByNo(10).center());
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(frame.SelectedCell(), 10);
    // The click replaces the colour kept until now with the cell's own one.
    EXPECT_EQ(frame.GetSelectedColor(), BasicColor(10));
    // A border between two cells belongs to the later one.
    Click(frame, frame.GetRectByNo(1).topRight());
    EXPECT_EQ(frame.SelectedCell(), 2);
    frame.EnableColors(false);
    // A disabled frame ignores the click: the selection stays at cell 2 and the count at the two
    // picks made before.
    Click(frame, frame.GetRectByNo(5).center());
    EXPECT_EQ(frame.SelectedCell(), 2);
    EXPECT_EQ(picks, 2);
}

TEST(FrameColor, HatchesAllFitAndMatchByPattern) {
    TFrameColor frame;
    frame.resize(193, 41);
    frame.Init(2);
    EXPECT_LE(frame.GetRectByNo(32).right(), frame.width() - 1);
    EXPECT_LE(frame.GetRectByNo(32).bottom(), frame.height() - 1);
    frame.SetSelectedHatch(HatchPattern(20));
    EXPECT_EQ(frame.SelectedCell(), 20);
    // This text matches no pattern, so no cell is selected, which is 0.
    frame.SetSelectedHatch(std::string(64, '1') + "x");
    EXPECT_EQ(frame.SelectedCell(), 0);
    Click(frame, frame.GetRectByNo(31).center());
    EXPECT_EQ(frame.GetSelectedHatch(), HatchPattern(31));
}

TEST(FrameWidth, FirstCellIsTheThinnestLine) {
    TFrameWidth frame;
    frame.resize(120, 20);
    frame.Init(6, 1);
    int picks = 0;
    frame.onPick = [&] { ++picks; };
    // Cell 1 stands for width 0 and every later cell for its own number, so no cell gives a width
    // of 1.
    const int expected[] = {0, 2, 3, 4, 5, 6};
    // Goes from the last cell down so that each click changes the selection; a click on the
    // selected cell is not reported.
    for (int n = 6; n >= 1; --n) {
        Click(frame, frame.GetRectByNo(n).center());
        EXPECT_EQ(frame.GetSelectedWidth(), expected[n - 1]);
    }
    EXPECT_EQ(picks, 6);
    Click(frame, frame.GetRectByNo(1).center());  // already selected
    EXPECT_EQ(picks, 6);
    // A width beyond the last cell selects the widest one.
    frame.SetSelectedWidth(99);
    EXPECT_EQ(frame.GetSelectedWidth(), 6);
    frame.SetSelectedWidth(0);
    EXPECT_EQ(frame.GetSelectedWidth(), 0);

    TFrameWidth grid;
    grid.resize(90, 60);
    grid.Init(6, 2);
    // Six cells in two rows make three a row, so cell 4 lies right below cell 1.
    EXPECT_EQ(grid.GetRectByNo(4).top(), grid.GetRectByNo(1).bottom() + 1);
    Click(grid, grid.GetRectByNo(5).center());
    EXPECT_EQ(grid.GetSelectedWidth(), 5);
}

TEST(FrameSize, CellsStandForSizesFromTwo) {
    TFrameSize frame;
    frame.resize(120, 20);
    frame.Init(6);
    EXPECT_EQ(frame.GetSelectedSize(), 2);
    frame.SetSelectedSize(5);
    EXPECT_EQ(frame.GetSelectedSize(), 5);
    // Cell n stands for size n + 1. A size without a cell falls back to the first, 2, whereas the
    // width frame goes to its last.
    frame.SetSelectedSize(99);
    EXPECT_EQ(frame.GetSelectedSize(), 2);
    Click(frame, frame.GetRectByNo(6).center());
    EXPECT_EQ(frame.GetSelectedSize(), 7);
}

class FrameMoveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pad.resize(60, 60);
        pad.Init();
        pad.findChild<QTimer *>("TimerRepeat")->stop();  // ticks are driven here
        pad.onMove = [this](int dx, int dy) { moves.emplace_back(dx, dy); };
    }
    TFrameMove pad;
    std::vector<std::pair<int, int>> moves;
};

TEST_F(FrameMoveTest, HoldingMovesAtThePressThenEvery500Ms) {
    const QPoint east = pad.GetRectByXY(1, 0).center();
    QTest::mousePress(&pad, Qt::LeftButton, Qt::NoModifier, east);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 0}}));
    // A tick is 100 ms, so every fifth one moves: 20 ticks give 4 moves, and with the one at the
    // press that makes 5.
    for (int tick = 0; tick < 20; ++tick)  // two seconds
        pad.TimerRepeatTimer();
    EXPECT_EQ(moves.size(), 5u);
    QTest::mouseRelease(&pad, Qt::LeftButton, Qt::NoModifier, east);
    // The release does not end the move at once: for four ticks the pad still counts as moving but
    // reports nothing.
    for (int tick = 0; tick < 4; ++tick)
        pad.TimerRepeatTimer();
    EXPECT_EQ(moves.size(), 5u);
    EXPECT_TRUE(pad.Moving());
    // The fifth tick after the release reports (0,0), which tells the listener that the move is
    // over; later ticks are silent.
    pad.TimerRepeatTimer();
    ASSERT_EQ(moves.size(), 6u);
    EXPECT_EQ(moves.back(), std::make_pair(0, 0));
    EXPECT_FALSE(pad.Moving());
    pad.TimerRepeatTimer();
    EXPECT_EQ(moves.size(), 6u);
}

TEST_F(FrameMoveTest, ADisabledPadIgnoresPressesAndShowsGreyArrows) {
    // Counts the pixels in the exact navy of the enabled arrows; a disabled pad must have none.
    auto navyPixels = [this] {
        const QImage image = pad.grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == qRgb(0, 0, 0x80);
        return n;
    };
    EXPECT_GT(navyPixels(), 0);
    pad.SetMoveEnabled(false);
    EXPECT_EQ(navyPixels(), 0);
    // Cells are addressed by their direction from the centre, here one left and one up, or down,
    // as the pad counts it.
    QTest::mousePress(&pad, Qt::LeftButton, Qt::NoModifier, pad.GetRectByXY(-1, -1).center());
    EXPECT_TRUE(moves.empty());
    // The centre cell is no direction.
    pad.SetMoveEnabled(true);
    QTest::mousePress(&pad, Qt::LeftButton, Qt::NoModifier, pad.GetRectByXY(0, 0).center());
    EXPECT_TRUE(moves.empty());
}

}  // namespace
}  // namespace viewer
