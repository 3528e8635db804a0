// Text labels, lines and their pickers through the drawing tools of the main
// window, on the example lamp's heat results.

#include "viewer/ui/frames/FrPickers.h"
#include "viewer/ui/frames/tests/ScriptedCommonDialogs.h"
#include "viewer/ui/tests/MainWindowFixture.h"
#include "viewer/ui/tests/PictureUser.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace viewer {
namespace {

const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";

class LabelsTest : public testing::MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window->OpenFileByExt(NstFile);
        ASSERT_TRUE(window->HasData()) << BoxTexts();
        ASSERT_GE(window->View().frames.size(), 3u);
        Tool("SpeedButtonDrawTools")->click();
    }
    QToolButton *Tool(const char *name) { return Find<QToolButton>(name); }
    QPoint Cell() { return testing::OverACell(*box, window->View(), box->rect().center()); }
    // The pixel where T is highest in the frame shown: the heat spreads from there.
    QPoint Hottest() { return testing::HighestSpot(*box, window->View(), "T"); }
    QPoint PointerPixel() {
        const ViewComplete &view = window->View();
        const TextsListType &t = view.texts.at(0);
        return {int(std::lround(t.pointerX * view.scale + view.xOffset)),
                int(std::lround(t.pointerY * view.scale + view.yOffset))};
    }
    // Label n's text box on the picture, in pixels.
    QRect LabelBox(int n) {
        const ViewComplete &view = window->View();
        const TextsListType &t = view.texts[std::size_t(n - 1)];
        const int x = int(std::lround(t.anchorX * view.scale + view.xOffset));
        const int y = int(std::lround(t.anchorY * view.scale + view.yOffset));
        return QRect(x, y - int(t.height * view.scale), int(t.width * view.scale), int(t.height * view.scale));
    }
    // The label's font size on the picture, in pixels.
    double ShownSize(int n) {
        const ViewComplete &view = window->View();
        const TextsListType &t = view.texts[std::size_t(n - 1)];
        return t.scaled ? t.size * view.scale : t.size;
    }
    // A note showing T with two decimals at a spot of the field.
    void AddValueNote(QPoint at) {
        testing::AnswerTextWindow(window->View(), [](QDialog &form) {
            testing::FillValuePage(form, "T=", "T", "F2", " K");
            QTest::mouseClick(testing::Control<QPushButton>(form, "BitBtnOk"), Qt::LeftButton);
        });
        Tool("SpeedButtonTextNote")->click();
        user.Click(at);
        ASSERT_EQ(window->View().texts.size(), 1u);
    }
    const std::string &Shown() { return window->View().texts.at(0).shownText; }
    void NextFrame() { QTest::mouseClick(Tool("SpeedButtonNextFrame"), Qt::LeftButton); }

    testing::PictureUser user{box, now};
    testing::ScriptedCommonDialogs files;
};

// A scaled label is exchanged with the text window in pixels: however often it
// is applied, enlarged or edited, it keeps the size the user sees.
TEST_F(LabelsTest, AScaledLabelKeepsItsSizeOverAppliesAndEdits) {
    ViewComplete &view = window->View();
    double applied = 0, enlarged = 0;
    testing::AnswerTextWindow(window->View(), [&](QDialog &form) {
        testing::Control<QLineEdit>(form, "EditPureText")->setText("Lamp");
        QTest::mouseClick(testing::Control<QPushButton>(form, "BitBtnApply"), Qt::LeftButton);
        applied = ShownSize(1);
        auto *more = testing::Control<QToolButton>(form, "SpeedButtonMore");
        if (!testing::Control<QWidget>(form, "PanelRight")->isVisible())
            QTest::mouseClick(more, Qt::LeftButton);
        QTest::mouseClick(testing::Control<QToolButton>(form, "SpeedButtonScaleTextsPlus"), Qt::LeftButton);
        enlarged = ShownSize(1);
        QTest::mouseClick(testing::Control<QPushButton>(form, "BitBtnOk"), Qt::LeftButton);
    });
    Tool("SpeedButtonTextNote")->click();
    user.Click(Cell());
    ASSERT_EQ(view.texts.size(), 1u);
    EXPECT_TRUE(view.texts[0].scaled);
    ASSERT_GT(applied, 2);
    EXPECT_NEAR(enlarged, applied * 1.1, 1e-3 * applied);
    EXPECT_NEAR(ShownSize(1), enlarged, 1e-3 * applied) << "OK applies once more";
    EXPECT_LT(LabelBox(1).height(), 3 * applied);

    // Edited: the window gets the pixels and gives them back.
    double edited = 0;
    testing::AnswerTextWindow(window->View(), [&](QDialog &form) {
        QTest::mouseClick(testing::Control<QToolButton>(form, "SpeedButtonScaleTextsMinus"), Qt::LeftButton);
        edited = ShownSize(1);
        QTest::mouseClick(testing::Control<QPushButton>(form, "BitBtnOk"), Qt::LeftButton);
    });
    Tool("SpeedButtonEditText")->click();
    view.Redraw();
    user.Click(LabelBox(1).center());
    EXPECT_NEAR(edited, applied, 1e-3 * applied);
    EXPECT_NEAR(ShownSize(1), applied, 1e-3 * applied);
    EXPECT_TRUE(view.modified);
}

// A value label reads its variable in the frame shown and at its pointer, also
// after the pointer is dragged and in a view file saved on a later frame.
TEST_F(LabelsTest, AValueLabelShowsTheValueOfTheFrameAndSpotShown) {
    ViewComplete &view = window->View();
    auto *frames = Find<QListWidget>("ListBoxFrames");
    frames->setCurrentRow(frames->count() - 1);
    const QPoint spot = Hottest();
    ASSERT_GE(spot.x(), 0);
    frames->setCurrentRow(0);
    AddValueNote(spot);
    const std::string first = Shown();
    EXPECT_EQ(first.rfind("T=", 0), 0u) << first;
    EXPECT_NE(first.find(" K"), std::string::npos) << first;
    NextFrame();
    NextFrame();
    ASSERT_EQ(view.currentFrame, 3);
    const std::string third = Shown();
    EXPECT_NE(third, first);

    // Only the pointer is dragged: the value follows once the drag has ended.
    view.Redraw();
    Tool("SpeedButtonMove")->click();
    const QPoint pointer = PointerPixel();
    user.Click(pointer);
    ASSERT_TRUE(view.texts[0].pointerSelected);
    const QPoint elsewhere = Cell();
    ASSERT_GE(elsewhere.x(), 0);
    user.Drag(pointer, elsewhere);
    Ticks(5);
    EXPECT_FALSE(view.texts[0].valueStale);
    const std::string moved = Shown();
    EXPECT_NE(moved, third);

    // Saved on frame 3 and opened again: frame 3's value at the new spot.
    files.fileNames << QString::fromStdString(scratch.Root() + "labels");
    Find<QAction>("MenuItemSaveViewFile")->trigger();
    window->OpenFileByExt(scratch.Root() + "labels.vf");
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    ASSERT_EQ(view.currentFrame, 3);
    ASSERT_EQ(view.texts.size(), 1u);
    EXPECT_EQ(Shown(), moved);
}

// The colour and width pickers of the drawing tools act on the object just
// added and on the selected ones, labels included.
TEST_F(LabelsTest, ThePickersReachTheLineJustDrawnAndTheSelectedLabel) {
    ViewComplete &view = window->View();
    auto *colors = Find<TFrameColor>("FrameColorMain");
    auto *widths = Find<TFrameWidth>("FrameWidthMain");
    auto pickColor = [&](int cell) {
        QTest::mouseClick(colors, Qt::LeftButton, {}, colors->GetRectByNo(cell).center());
        return colors->GetSelectedColor();
    };
    auto pickWidth = [&](int cell) {
        QTest::mouseClick(widths, Qt::LeftButton, {}, widths->GetRectByNo(cell).center());
        return std::uint16_t(widths->GetSelectedWidth());
    };
    Tool("SpeedButtonLine")->click();
    const QPoint a = box->rect().center();
    user.Click(a);
    user.Click(a + QPoint(80, 0));
    ASSERT_EQ(view.lines.size(), 1u);
    view.ClearModified();
    const TColor lineColor = pickColor(5);
    EXPECT_EQ(view.lines[0].color, lineColor);
    const std::uint16_t lineWidth = pickWidth(4);
    EXPECT_EQ(view.lines[0].width, lineWidth);
    EXPECT_TRUE(view.modified);

    testing::AnswerTextWindow(view, [](QDialog &form) {
        testing::Control<QLineEdit>(form, "EditPureText")->setText("Die");
        QTest::mouseClick(testing::Control<QPushButton>(form, "BitBtnOk"), Qt::LeftButton);
    });
    Tool("SpeedButtonTextNote")->click();
    user.Click(a + QPoint(0, 60));
    ASSERT_EQ(view.texts.size(), 1u);
    Tool("SpeedButtonSelect")->click();
    view.Redraw();
    user.Click(LabelBox(1).center());
    ASSERT_TRUE(view.texts[0].selected);
    const TColor labelColor = pickColor(9);
    ASSERT_NE(labelColor, lineColor);
    EXPECT_EQ(view.texts[0].color, labelColor);
    EXPECT_EQ(view.lines[0].color, lineColor) << "the line is neither new nor selected";
    const std::uint16_t leaderWidth = pickWidth(2);
    EXPECT_EQ(view.texts[0].lineWidth, leaderWidth);
}

}  // namespace
}  // namespace viewer
