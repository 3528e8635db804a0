// Clicks on the main window's picture that select a boundary's data, or the
// block and material of the cell under the mouse, in the open tool windows.

#include "viewer/ui/tests/MainWindowFixture.h"

#include "foundation/KbdUtils.h"
#include "viewer/ui/Dib.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/tools/RegisterTools.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QToolButton>

#include <set>

namespace viewer {
namespace {

// Sends mouse events straight to the picture's widget and checks which boundary, block, material
// or frame the view ends up with. The fixture loads example results; ModelAt() turns a pixel into
// a model point, so that curves can be laid where a click will land, and OnePixelPerBlock() goes
// the other way and finds pixels that lie over different blocks. Selections are read both from the
// view and from the lists of the open tool windows, which have to agree.
class PictureClicksTest : public testing::MainWindowTest {
  protected:
    // The base class has to set up the main window first, and the tool windows are registered
    // before a test asks for one. A failed ASSERT here makes the test body be skipped, though
    // TearDown() still runs.
    void SetUp() override {
        MainWindowTest::SetUp();
        RegisterToolsWindows();
        window->OpenFileByExt(testing::RtrFile);
        ASSERT_TRUE(window->HasData()) << BoxTexts();
        Ticks(5);
    }
    // The tool windows are closed, and their pending events handled, before the base class takes
    // down the main window they belong to. All three are named whichever of them the test opened.
    void TearDown() override {
        for (ViewerTool tool : {ViewerTool::BoundaryValues, ViewerTool::BlocksList,
                                ViewerTool::MaterialColors})
            CloseToolWindow(tool);
        QApplication::processEvents();
        MainWindowTest::TearDown();
    }
    // "button" is the one that changed and "buttons" those held after the event, so a release
    // passes the left button and then none.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, box->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(box, &event);
    }
    // Send() puts no modifiers into its events; Shift is reported by the keyboard source replaced
    // here, which must stay in place until the release is sent. The move comes first, so that the
    // pointer is already at the spot when the button goes down.
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ScopedModifierSource keys([modifiers] { return modifiers; });
        Send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    // Qt delivers a double click as press, release, double click, release: the second press is
    // replaced by the double click event.
    void DoubleClick(QPoint at) {
        Click(at);
        Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    // The model point under a pixel right of the mirror axis.
    void ModelAt(QPoint at, double &x, double &y) {
        ViewComplete &view = window->View();
        double u = 0, v = 0;
        // The horizontal distance is counted from the mirror axis: with the axis at pixel 300,
        // pixel 420 goes in as 120.
        view.ScreenToPicture(at.x() - view.axisPixel, at.y(), u, v);
        view.Unproject(u, v, x, y);
    }
    // Pixels of the right half over cells of as many blocks as there are.
    std::vector<QPoint> OnePixelPerBlock() {
        ViewComplete &view = window->View();
        std::set<int> seen;
        std::vector<QPoint> pixels;
        // The picture is sampled every 9 pixels, 10 away from its edges. That is enough to meet
        // the larger blocks, while one that falls between the samples is left out.
        for (int y = 10; y < box->height() - 10; y += 9)
            for (int x = view.axisPixel + 10; x < box->width() - 10; x += 9) {
                std::int32_t cell = view.Slot()->GetSlotOwner(x, y);
                view.CheckCellNumber(cell);
                // Cells are numbered from 1, so cell 1 is cells[0], and the test for a positive
                // number must come before the index is formed. insert() reports true only for a
                // block not met before, which keeps one pixel per block.
                if (cell > 0 && seen.insert(view.cells[std::size_t(cell - 1)].block).second)
                    pixels.emplace_back(x, y);
            }
        return pixels;
    }
    // Moved 120 pixels to the right of the middle, as ModelAt() takes pixels right of the axis.
    QPoint Centre() const { return box->rect().center() + QPoint(120, 0); }
};

// A boundary curve through the model point under the centre, written the way
// results carry it: x and y columns, y physical (stored negated).
BoundsDataItemType CurveThrough(double x, double y, double step) {
    BoundsDataItemType curve;
    curve.name = "Lens";
    curve.columns = 3;
    curve.rows = 3;
    curve.columnNames = {"X", "Y", "T"};
    // Gives three points on a horizontal line, stored row by row: x - step with 299, x with 300
    // and x + step with 301.
    for (int r = -1; r <= 1; ++r)
        curve.values.insert(curve.values.end(), {x + r * step, -y, 300.0 + r});
    return curve;
}

TEST_F(PictureClicksTest, WithBoundsDownAClickNearABoundaryShowsItsData) {
    ViewComplete &view = window->View();
    double x = 0, y = 0;
    ModelAt(Centre(), x, y);
    // Dividing by the scale turns pixels into model units: the curve reaches 40 pixels to either
    // side of the centre, and the second one lies 50 pixels higher on the screen. The offset {-20,
    // -47} is thus 3 pixels from the second curve, {10, 6} is 6 from the first, and {0, 25} is 25
    // from the nearer one.
    view.boundsData.push_back(CurveThrough(x, y, 40 / view.scale));
    view.boundsData.push_back(CurveThrough(x, y - 50 / view.scale, 40 / view.scale));
    auto *bounds = Find<QToolButton>("SpeedButtonBounds");

    const struct {
        const char *name;
        bool pressed;
        QPoint offset;
        int selected;
    } cases[] = {
        {"up", false, {0, 5}, 0},
        {"far from both", true, {0, 25}, 0},
        {"near the first", true, {10, 6}, 1},
        {"near the second", true, {-20, -47}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Selection and window are cleared, so that a result left from the previous case cannot
        // pass for this one's.
        view.selectedBoundsData = 0;
        CloseToolWindow(ViewerTool::BoundaryValues);
        QApplication::processEvents();
        // The button toggles, so it is clicked only when its state differs from the one wanted;
        // both halves of the picture must follow it.
        if (bounds->isChecked() != c.pressed)
            bounds->click();
        EXPECT_EQ(view.halfItems[0].bounds, c.pressed);
        EXPECT_EQ(view.halfItems[1].bounds, c.pressed);
        Ticks(3);
        Click(Centre() + c.offset);
        EXPECT_EQ(view.selectedBoundsData, c.selected);
        EXPECT_EQ(OpenedToolWindow(ViewerTool::BoundaryValues) != nullptr, c.selected > 0);
    }
}

TEST_F(PictureClicksTest, ShiftClickSelectsTheCellsBlockAndMaterialInTheOpenWindows) {
    ViewComplete &view = window->View();
    const std::vector<QPoint> pixels = OnePixelPerBlock();
    // With one block only, the plain click at the end could not be told from one that selects.
    ASSERT_GE(pixels.size(), 2u);
    ShowToolWindow(ViewerTool::BlocksList, *window);
    ShowToolWindow(ViewerTool::MaterialColors, *window);
    QApplication::processEvents();
    auto *blocks =
        OpenedToolWindow(ViewerTool::BlocksList)->findChild<QListWidget *>("CheckListBoxBlocks");
    auto *materials =
        OpenedToolWindow(ViewerTool::MaterialColors)->findChild<QListWidget *>("ListBoxMaterials");
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(materials, nullptr);

    auto blockAt = [&view](QPoint at) {
        // The owner is read again at the time of the click, as opening the tool windows may have
        // redrawn the picture since the pixels were collected.
        const std::int32_t cell = view.Slot()->GetSlotOwner(at.x(), at.y());
        return view.cells[std::size_t(cell - 1)].block;
    };
    for (const QPoint &at : pixels) {
        Click(at, Qt::ShiftModifier);
        EXPECT_EQ(blocks->currentRow(), blockAt(at));
        EXPECT_EQ(view.selectedBlock, blockAt(at));
        const int row = materials->currentRow();
        ASSERT_GE(row, 0);
        // A row of the material list is used as an index into materialList, so the two must keep
        // the same order.
        EXPECT_EQ(view.materialList[std::size_t(row)].name,
                  view.GetCellMaterialName(view.Slot()->GetSlotOwner(at.x(), at.y())));
    }
    // A plain click selects nothing.
    Click(pixels[0]);
    // The first pixel lies over another block than the last one, so a row still on the last block
    // shows that the click without Shift left the list alone.
    EXPECT_EQ(blocks->currentRow(), blockAt(pixels.back()));
}

// A count over all frames can leave the shown frame's data pending; a double
// click reads it back.
TEST_F(PictureClicksTest, ADoubleClickReadsBackThePendingFrame) {
    const std::string records = testing::SmallRecord("F1") + testing::SmallRecord("F2", "5");
    window->OpenFileByExt(WriteFile("two.cgs", records));
    Ticks(5);
    ViewComplete &view = window->View();
    ASSERT_EQ(view.frames.size(), 2u) << BoxTexts();
    // LoadFrame() takes frame numbers from 1 and returns an empty text on success.
    ASSERT_TRUE(view.LoadFrame(1).empty());
    // Sets up by hand the state a count leaves: frame 1 is loaded while frame 2 waits to be read.
    // Zero means that nothing is pending.
    view.pendingFrame = 2;
    DoubleClick(Centre());
    EXPECT_EQ(view.pendingFrame, 0);
    EXPECT_EQ(view.currentFrame, 2);
}

}  // namespace
}  // namespace viewer
