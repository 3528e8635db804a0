// A user variable counted over every frame of the example lamp's heat results.

#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

// Each test gets its own scratch folder as the work directory and a created view. The members are
// built before SetUp runs, so scratch.Root() already exists when InitWorkDirAt needs it.
class LampUserVariablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        view.Create(false, nullptr);
    }
    void TearDown() override {
        view.Destroy();
        BsInit();
    }

    testing::ScratchFolder scratch;
    testing::RecordingDialogs dialogs;
    ViewComplete view;
};

TEST_F(LampUserVariablesTest, TwiceTInEveryCellOfEveryFrame) {
    std::string error;
    view.ReadResultsFile(std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs", "", error, false);
    ASSERT_EQ(error, "");
    ASSERT_EQ(view.LoadCategory(1), "");
    ASSERT_EQ(view.LoadFrame(4), "");
    // Variable numbers start at 1 but value columns at 0, so this variable's values are read from
    // column 0 below.
    ASSERT_EQ(view.VariableName(1), "T,[K]");
    // Counted before the addition: the new variable must land behind the existing columns, at
    // exactly this zero-based index.
    const std::size_t columns = view.nCellValues;
    ASSERT_GE(view.nPointValues, 1u);

    ASSERT_EQ(view.AddUserVariable("T2 = T * 2"), "");
    // Adding a variable must leave the frame loaded before it as the current one.
    EXPECT_EQ(view.currentFrame, 4);
    ASSERT_EQ(view.frames.size(), 6u);
    for (int f = 1; f <= 6; ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(view.LoadFrame(f), "");
        ASSERT_EQ(view.nCellValues, columns + 1);
        ASSERT_GT(view.NCells(), 0);
        for (std::int32_t c = 1; c <= view.NCells(); ++c) {
            // T's value at a cell: the mean over its distinct vertices.
            const int n = view.cells[std::size_t(c - 1)].n;
            double sum = 0;
            for (int k = 1; k <= n; ++k)
                sum += view.PointValue(view.CellVertex(c, k), 0);
            // With three vertices at 300, 310 and 320 the sum is 930 and the expected value 2 *
            // 930 / 3 = 620; the tolerance grows with the sum.
            ASSERT_NEAR(view.CellValue(c, int(columns)), 2 * sum / n, 1e-9 * std::abs(sum)) << c;
        }
    }
}

}  // namespace
}  // namespace viewer
