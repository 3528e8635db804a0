// Blocks, material colours and contrast on the example lamp's heat results.

#include "viewer/ui/frames/FrPickers.h"
#include "viewer/ui/tools/Blocks.h"
#include "viewer/ui/tools/tests/LampView.h"

#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace viewer {
namespace {

// Drives the block list, material colour and contrast windows through their own widgets and
// handlers, then checks the view's state and the number of redraws instead of pixels. The fixture
// supplies the loaded view, the settings and the `redraws` counter that the callback from Redraw()
// feeds. Each test shows its window and runs the event queue before it looks up child widgets by
// object name.
class BlocksTest : public testing::LampViewTest {};

TEST_F(BlocksTest, EveryBlockOffLeavesLimitsOfZero) {
    auto *form = new TFormBlocksList(view, Redraw());
    form->show();
    QApplication::processEvents();
    auto *list = form->findChild<QListWidget *>("CheckListBoxBlocks");
    ASSERT_EQ(list->count(), view.NBlocks());
    ASSERT_GT(list->count(), 1);
    QTest::mouseClick(form->findChild<QToolButton *>("SpeedButtonNoneSel"), Qt::LeftButton);
    for (int b = 0; b < view.NBlocks(); ++b)
        EXPECT_FALSE(view.IsBlockOn(b)) << b;
    // The button switches off several blocks but asks for a single redraw, so the picture is not
    // drawn once per block.
    EXPECT_EQ(redraws, 1);
    // Starting from -1 proves that the call writes the zeros itself when no block is left to take
    // limits from.
    double minimum = -1, maximum = -1;
    view.GetVariableLimits(false, view.activeVariable + 1, minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 0);

    list->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(view.IsBlockOn(0));
    EXPECT_EQ(redraws, 2);
    form->close();
    QApplication::processEvents();
    EXPECT_EQ(view.selectedBlock, -1);
    EXPECT_TRUE(settings.ValueExists("Blocks", "Hatch selected"));
}

TEST_F(BlocksTest, CancelRestoresTheColoursOfTheOpening) {
    view.ShowMaterials();
    ASSERT_FALSE(view.materialList.empty());
    const std::string opening = view.MaterialColorsText();
    auto *form = new TFormMaterials(view, Redraw());
    form->show();
    QApplication::processEvents();
    auto *frame = form->findChild<TFrameColor *>("FrameColorMaterials");
    auto *cancel = form->findChild<QPushButton *>("BitBtnCancelEdit");
    EXPECT_FALSE(cancel->isEnabled());
    // Two colours are applied so that Cancel has to go back to the opening text; undoing just the
    // last step would leave 0x0000FF.
    for (TColor color : {TColor(0x0000FF), TColor(0x00FF00)}) {
        frame->SetSelectedColor(color);
        form->ApplyColor();
    }
    TColor color = 0;
    std::string hatch;
    view.MaterialColor(view.materialList[0].name, color, hatch);
    EXPECT_EQ(color, 0x00FF00u);
    ASSERT_TRUE(cancel->isEnabled());
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(view.MaterialColorsText(), opening);
    EXPECT_FALSE(cancel->isEnabled());
}

TEST_F(BlocksTest, AQuickContrastDragRedrawsOnceSixTicksLater) {
    auto *form = new TFormColorsInt(view, Redraw());
    form->show();
    QApplication::processEvents();
    auto *grid = form->findChild<QSlider *>("TrackBarGrid");
    // Each change restarts the countdown. The tick after 140 is its first, ticks 2 to 5 pass
    // quietly and the sixth redraws. Without the restart the sixth tick overall would already
    // redraw inside the loop below.
    for (int value : {100, 120, 140}) {
        grid->setValue(value);
        form->TimerRepaintTick();
    }
    EXPECT_EQ(view.gridIntensity, 140);
    EXPECT_TRUE(form->CountdownRunning());
    // Closing waits for the redraw.
    EXPECT_FALSE(form->close());
    for (int tick = 2; tick <= 5; ++tick)
        form->TimerRepaintTick();
    EXPECT_EQ(redraws, 0);
    form->TimerRepaintTick();
    EXPECT_EQ(redraws, 1);
    EXPECT_FALSE(form->CountdownRunning());
    form->TimerRepaintTick();
    EXPECT_EQ(redraws, 1);
}

}  // namespace
}  // namespace viewer
