/*
 * Follows a view's data out to stream files and back: AddFrame parks the current mesh,
 * StoreCategory parks the view around its frames, and LoadCategory followed by LoadFrame restores
 * them. The fixture gives the view a work folder of its own and records message boxes. Further
 * tests cover which clearing deletes the files, a stream that has disappeared and the limit on
 * categories.
 */
#include "viewer/model/VvComplete.h"

#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace viewer {
namespace {

// A complete view over its own work folder.
class ViewCompleteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The work folder must be set before the view parks anything, and BsInit resets the stream
        // state shared between tests.
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        view.Create(false, nullptr);
    }
    void TearDown() override {
        view.Destroy();
        BsInit();
    }

    // One triangle cell, its corners moved right by shift.
    void FillMesh(float shift) {
        // Without this a second call would append to the first mesh instead of replacing it.
        view.ClearTables();
        view.materialList.push_back({1, "Glass"});
        for (auto [x, y] : {std::pair{0.f, 0.f}, std::pair{1.f, 0.f}, std::pair{0.f, -1.f}}) {
            PointItemType p;
            p.x = x + shift, p.y = y;
            view.points.push_back(p);
            view.pointValues.push_back(x + shift);
        }
        view.nPointValues = 1;
        BlockItemType block;
        block.material = 1, block.cellCount = 1, block.lastCell = 0;
        view.blocks.push_back(block);
        // Vertex numbers count from 1, while the block's cell range counts from 0.
        const std::int32_t corners[] = {1, 2, 3};
        view.AppendCell(0.3f + shift, -0.3f, corners, 3);
        view.nCellValues = 1;
        // The cell value repeats the shift, so a test can tell from it which frame is loaded.
        view.cellValues.push_back(shift);
        // The derived data comes last, because it is built from the points, cells and blocks
        // filled above.
        view.ComputeBlockBoxes();
        view.FindBorderEdges();
        view.BuildCellIndex();
        view.SortPointCells();
        view.SetAllBlocksOn();
    }

    // Members are destroyed in reverse order, so the folder and the recorder are still there when
    // the view goes.
    testing::ScratchFolder scratch;
    testing::RecordingDialogs dialogs;
    ViewComplete view;
};

TEST_F(ViewCompleteTest, FramesAreParkedAndLoadedBack) {
    view.AddCategory("Lamp");
    view.symmetric = true;
    view.radiationPattern = true;
    view.AddVariables("T,[K]");
    FillMesh(0);
    // Must be set before AddFrame, which ties the report to that frame; LoadFrame(1) hands it to
    // the callback later.
    view.pendingReport = "first\n";
    // An empty name becomes "Frame 0", counted from 0, although LoadFrame counts from 1. A given
    // name is trimmed.
    view.AddFrame("");
    FillMesh(0.02f);  // 2 % of the width
    view.AddFrame(" second ");
    EXPECT_TRUE(view.framesDiffer);
    view.StoreCategory(1);
    EXPECT_EQ(view.categories[0].flags, "ADF");
    EXPECT_EQ(view.frames[0].name, "Frame 0");
    EXPECT_EQ(view.frames[1].name, "second");

    std::string shown;
    view.reportCallback = [&](const std::string &text) { shown = text; };
    view.Clear(ViewMain::ClearData);
    // Reset by hand, so that the values checked below can only come from the stored category.
    view.symmetric = view.radiationPattern = false;
    EXPECT_EQ(view.categories.size(), 1u);
    ASSERT_EQ(view.LoadCategory(1), "");
    EXPECT_TRUE(view.symmetric);
    EXPECT_TRUE(view.radiationPattern);
    EXPECT_EQ(view.VariableName(1), "T,[K]");
    ASSERT_EQ(view.frames.size(), 2u);

    // Each frame keeps its own zoom while the frames differ.
    ASSERT_EQ(view.LoadFrame(1), "");
    EXPECT_EQ(view.cellValues, std::vector<double>{0});
    EXPECT_EQ(shown, "first\n");
    // Leaving a frame saves its scale: 7 stays with frame 1, and frame 2, not yet zoomed, starts
    // at -1. After 9 is set there, going back and forth must bring back 7 and then 9.
    view.scale = 7;
    ASSERT_EQ(view.LoadFrame(2), "");
    EXPECT_EQ(view.cellValues, std::vector<double>{double(0.02f)});
    EXPECT_EQ(view.scale, -1);
    view.scale = 9;
    ASSERT_EQ(view.LoadFrame(1), "");
    EXPECT_EQ(view.scale, 7);
    ASSERT_EQ(view.LoadFrame(2), "");
    EXPECT_EQ(view.scale, 9);
    EXPECT_EQ(view.points[1].x, 1.02f);
    EXPECT_EQ(view.NCells(), 1);
    EXPECT_EQ(view.cellIndex.size(), 1u);
}

TEST_F(ViewCompleteTest, ClearKeepsOrDeletesTheStreams) {
    view.AddCategory("");
    FillMesh(0);
    view.AddFrame("a");
    view.StoreCategory(1);
    // The names are taken now because ClearAll empties the lists that hold them.
    const std::string frameFile = TempFileName(view.frames[0].stream);
    const std::string viewFile = TempFileName(view.categories[0].viewStream);
    ASSERT_TRUE(std::filesystem::exists(frameFile));
    EXPECT_EQ(view.categoryKey, "|");

    view.Clear(ViewMain::ClearData);
    EXPECT_TRUE(std::filesystem::exists(frameFile));
    EXPECT_EQ(view.categories.size(), 1u);
    view.Clear(ViewMain::ClearAll);
    EXPECT_FALSE(std::filesystem::exists(frameFile));
    EXPECT_FALSE(std::filesystem::exists(viewFile));
    EXPECT_TRUE(view.categories.empty());
}

TEST_F(ViewCompleteTest, AVanishedStreamFailsTheLoadAndEmptiesTheView) {
    view.AddCategory("C");
    FillMesh(0);
    view.AddFrame("a");
    view.StoreCategory(1);
    const std::string frameFile = TempFileName(view.frames[0].stream);
    // The frame is still listed, but its file is gone.
    std::filesystem::remove(frameFile);
    // The message is both returned and shown in a single box. The view is then left empty, with
    // currentFrame 0 meaning none, since frames count from 1.
    EXPECT_EQ(view.LoadFrame(1), "Can't open file " + frameFile);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Can't open file " + frameFile);
    EXPECT_EQ(view.contentKind, ViewMain::ContentNone);
    EXPECT_EQ(view.NCells(), 0);
    EXPECT_EQ(view.currentFrame, 0);
    // The program goes on: the category is still there to load.
    EXPECT_EQ(view.LoadCategory(1), "");
}

TEST_F(ViewCompleteTest, ACategoryBeyondTheHundredthIsRefused) {
    for (int i = 0; i < ViewComplete::MaxCategories; ++i)
        view.AddCategory(std::to_string(i));
    // The refused call throws and leaves the list at 100 entries.
    EXPECT_THROW(view.AddCategory("one more"), std::length_error);
    EXPECT_EQ(view.categories.size(), 100u);
}

}  // namespace
}  // namespace viewer
