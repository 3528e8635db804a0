// User variables counted over every frame of a small generated results file.

#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace viewer {
namespace {

// One triangle cell (centre 0.3, 0.3) with point values of T at its corners.
std::string Frame(int number, double t1, double t2, double t3) {
    std::string text = "#version 5\r\nA f" + std::to_string(number) + "\r\nCat\r\n";
    text += "#materials\r\n1\r\n1 Glass\r\n#end\r\n";
    text += "#points\r\n3\r\n0 0\r\n1 0\r\n0 1\r\n#end\r\n";
    text += "#blocks\r\n1\r\nID=1 B1 kind=1 mat=1 NCells=1\r\n#end\r\n";
    text += "#boundaries\r\n0\r\n#end\r\n#cuvette' boundaries\r\n0\r\n#end\r\n";
    // The cell's centre is x 0.3, y 0.25, followed by three vertices: points 1, 2 and 3, counted
    // from one. The unequal coordinates let a formula show which of them it used.
    text += "#cells\r\n1\r\n0.3 0.25 3 1 2 3\r\n#end\r\n";
    text += "#points_values\r\n1 T,[K]\r\n" + std::to_string(t1) + "\r\n" + std::to_string(t2) +
            "\r\n" + std::to_string(t3) + "\r\n#end\r\n";
    // The file has no cell values, so a cell's T is made from its corners: 1, 2 and 3 give 2.
    text += "#cells_values\r\n0\r\n#end\r\n#BOUNDARIES\r\n0\r\n#end\r\n";
    return text + "#vectors\r\n1 x #end\r\n#TEXT\r\nok\r\n#end\r\n";
}

// Writes the five-frame file into a scratch folder, reads it and leaves frame 2 displayed; several
// tests check that work over all frames returns there. Variable numbers start at 1 with T, while
// the variables list and the value columns start at 0, so the first user variable is number 2,
// variables[1] and column 1.
class UserVariablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        view.Create(false, nullptr);
        // Five frames; the third has T = 5 at every corner.
        std::string text;
        for (int f = 1; f <= 5; ++f)
            text += f == 3 ? Frame(f, 5, 5, 5) : Frame(f, 1, 2, 3);
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before it is read.
        std::ofstream(file, std::ios::binary) << text;
        std::string error;
        view.ReadResultsFile(file, "", error, false);
        EXPECT_EQ(error, "");
        EXPECT_EQ(view.LoadCategory(1), "");
        EXPECT_EQ(view.LoadFrame(2), "");
    }
    void TearDown() override {
        view.Destroy();
        BsInit();
    }
    // The last value column of the one cell in each frame.
    std::vector<double> LastValues(int column) {
        // Loads every frame in turn and reads the given column of cell 1, so the last frame is the
        // displayed one afterwards.
        std::vector<double> values;
        for (int f = 1; f <= int(view.frames.size()); ++f) {
            EXPECT_EQ(view.LoadFrame(f), "");
            values.push_back(view.CellValue(1, column));
        }
        return values;
    }

    // The folder has to stand before the path made from it, because members are initialised in the
    // order of declaration.
    testing::ScratchFolder scratch;
    testing::RecordingDialogs dialogs;
    std::string file = scratch.Root() + "r.cgs";
    ViewComplete view;
};

TEST_F(UserVariablesTest, AddedInEveryFrameFromTheDistinctVerticesAndTheCentre) {
    // T of "T,[K]" is usable; its value is the mean of the three corners, not
    // of the closed list of four.
    ASSERT_EQ(view.AddUserVariable("T2 = T * 2"), "");
    ASSERT_EQ(view.AddUserVariable("P = x + 10 * y"), "");
    EXPECT_EQ(view.currentFrame, 2);
    EXPECT_EQ(view.nCellValues, 3u);
    EXPECT_EQ(view.VariableName(2), "T2 = T * 2");
    EXPECT_EQ(view.variables[1].usedNames, "T");
    // The mean 2 doubled is 4, and 5 gives 10 in the third frame. Counting the first corner twice
    // would give (1 + 2 + 3 + 1) / 4 = 1.75 and so 3.5.
    EXPECT_EQ(LastValues(1), (std::vector<double>{4, 4, 10, 4, 4}));
    // The physical y: the file's 0.25, whatever the sign kept inside.
    for (double p : LastValues(2))
        EXPECT_NEAR(p, 0.3 + 2.5, 1e-6);
    // The definitions survive a switch of category.
    ASSERT_EQ(view.LoadCategory(1), "");
    EXPECT_EQ(view.VariableCount(), 3);
}

TEST_F(UserVariablesTest, NamesThatAreRefused) {
    ASSERT_EQ(view.AddUserVariable("D = T"), "");
    // x and y are reserved in either case, but other names are told apart by case, so t is
    // accepted beside T.
    const struct {
        const char *definition, *error;
    } cases[] = {
        {"x = 1", "Name x already used."}, {"y = 1", "Name y already used."},
        {"X = 1", "Name X already used."}, {"Y = 1", "Name Y already used."},
        {"T = 1", "Name T already used."}, {"D=2", "Name D already used."},
        {"t = 1", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(view.AddUserVariable(c.definition), c.error) << c.definition;
    // A definition cannot use the variable it redefines.
    EXPECT_NE(view.EditUserVariable(true, 2, "D = D + 1"), "");
    EXPECT_EQ(view.VariableName(2), "D = T");
}

TEST_F(UserVariablesTest, ARunErrorWhileAddingRemovesTheColumnEverywhere) {
    // T is 2 outside the third frame, so LN(T - 2) fails as LN(0) does. Both calls remove their
    // column, so E is free again whichever of them is evaluated first.
    EXPECT_EQ(view.AddUserVariable("E = LN(T - 2)"), view.AddUserVariable("E = LN(0)"));
    // Only the third frame divides by zero here; the frames that give 1 / (2 - 5) have to lose the
    // column too.
    EXPECT_NE(view.AddUserVariable("E = 1 / (T - 5)"), "");
    EXPECT_EQ(view.VariableCount(), 1);
    for (int f = 1; f <= 5; ++f) {
        ASSERT_EQ(view.LoadFrame(f), "");
        EXPECT_EQ(view.nCellValues, 1u) << f;
    }
}

TEST_F(UserVariablesTest, AnEditFailingInTheThirdFrameLeavesZerosAndTheInvalidFlag) {
    ASSERT_EQ(view.AddUserVariable("D = T * 2"), "");
    ASSERT_NE(view.EditUserVariable(true, 2, "D = 1 / (T - 5)"), "");
    // Unlike a failed addition, a failed edit keeps the new definition. The column stays, with 0
    // even in the frames where the count would succeed.
    EXPECT_EQ(view.VariableName(2), "D = 1 / (T - 5)");
    EXPECT_FALSE(view.variables[1].valuesValid);
    EXPECT_EQ(LastValues(1), (std::vector<double>(5, 0)));
    // A good edit counts it again and makes it valid.
    ASSERT_EQ(view.EditUserVariable(true, 2, "D = T + 1"), "");
    EXPECT_TRUE(view.variables[1].valuesValid);
    EXPECT_EQ(LastValues(1), (std::vector<double>{3, 3, 6, 3, 3}));
    // A new name follows into the vector pairs of every frame, also when the
    // count fails.
    view.vectorPairs = {{"D", "T"}};
    ASSERT_EQ(view.EditUserVariable(true, 2, "F = T + 1"), "");
    ASSERT_NE(view.EditUserVariable(true, 2, "G = 1 / (T - 5)"), "");
    for (int f = 1; f <= 5; ++f) {
        ASSERT_EQ(view.LoadFrame(f), "");
        ASSERT_EQ(view.vectorPairs.size(), 1u);
        EXPECT_EQ(view.vectorPairs[0], (std::pair<std::string, std::string>{"G", "T"})) << f;
    }
    ASSERT_EQ(view.EditUserVariable(true, 2, "D = T + 1"), "");
    // Without recount only the definition is checked.
    EXPECT_EQ(view.EditUserVariable(false, 2, "D = T"), "");
    EXPECT_EQ(view.VariableName(2), "D = T + 1");
}

TEST_F(UserVariablesTest, A101stValueColumnIsRefusedBeforeAnythingChanges) {
    for (int i = 2; i <= ViewComplete::MaxValueColumns; ++i)
        view.AddVariable("V" + std::to_string(i), "");
    // T and the loop fill the list to its limit. AddVariable adds no value column here, so
    // nCellValues is still 1 afterwards.
    EXPECT_EQ(view.AddUserVariable("W = T"), "Too many variables.");
    EXPECT_EQ(view.VariableCount(), ViewComplete::MaxValueColumns);
    EXPECT_EQ(view.nCellValues, 1u);
}

TEST_F(UserVariablesTest, DeletedFromEveryFrameWithThePairsAndTraceProbesUsingIt) {
    ASSERT_EQ(view.AddUserVariable("A = T + 1"), "");
    ASSERT_EQ(view.AddUserVariable("B = T * 3"), "");
    // A trace probe takes the pair that is active when it is added, so the first follows (A, B)
    // and the second (B, B).
    view.AddVectorPair("A", "B");
    view.SetActivePair(int(view.vectorPairs.size()));
    view.AddTraceProbe(0.2, -0.2);
    view.AddVectorPair("B", "B");
    view.SetActivePair(int(view.vectorPairs.size()));
    view.AddTraceProbe(0.2, -0.2);
    EXPECT_EQ(view.DeleteUserVariable(1), "Invalid variable number.");
    // B moves down from number 3 to 2 and from column 2 to 1, and its values 2 * 3 and 5 * 3 move
    // with it.
    ASSERT_EQ(view.DeleteUserVariable(2), "");
    EXPECT_EQ(view.currentFrame, 2);
    ASSERT_EQ(view.VariableCount(), 2);
    EXPECT_EQ(view.VariableName(2), "B = T * 3");
    for (const auto &[vx, vy] : view.vectorPairs)
        EXPECT_TRUE(vx != "A" && vy != "A");
    EXPECT_EQ(view.vectorPairs.back(), std::make_pair(std::string("B"), std::string("B")));
    ASSERT_EQ(view.traceProbes.size(), 1u);
    EXPECT_EQ(view.traceProbes[0].vx, "B");
    EXPECT_TRUE(view.FrameValuesDirty);
    EXPECT_EQ(LastValues(1), (std::vector<double>{6, 6, 15, 6, 6}));
    EXPECT_EQ(view.nCellValues, 2u);
}

TEST_F(UserVariablesTest, FrameProbeValuesOfEveryVariableInEveryFrame) {
    ASSERT_EQ(view.AddUserVariable("T2 = T * 2"), "");
    // y is passed with its sign turned: -0.2 here is 0.2 in the file, which gives 1 + 0.2 + 2 *
    // 0.2 = 1.6 below.
    for (int p = 0; p < 3; ++p)
        view.AddFrameProbe(SideRight, 0.2, -0.2);
    view.AddFrameProbe(SideRight, 5, 5);
    view.CountFrameProbeValues();
    EXPECT_FALSE(view.FrameValuesDirty);
    EXPECT_EQ(view.currentFrame, 2);
    EXPECT_DOUBLE_EQ(view.CellValue(1, 0), 2);
    // Two variables times five frames; the probe at (5, 5), outside the triangle, has its places
    // as well but finds nothing.
    for (const FrameProbeType &p : view.frameProbes)
        ASSERT_EQ(p.values.size(), 2u * 5u);
    // The probe counts from 0, frame and variable from 1, and FrameValueIndex also counts from 1,
    // hence the 1 taken off.
    auto at = [&](int probe, int frame, int variable) {
        return view.frameProbes[std::size_t(probe)]
            .values[std::size_t(view.FrameValueIndex(frame, variable) - 1)];
    };
    // T = 1 + x + 2 y at the corners' values 1, 2, 3; 5 everywhere in frame 3.
    EXPECT_NEAR(at(0, 1, 1).value, 1.6, 1e-6);
    EXPECT_NEAR(at(0, 3, 1).value, 5, 1e-9);
    EXPECT_NEAR(at(1, 3, 2).value, 10, 1e-9);
    EXPECT_TRUE(at(2, 5, 2).found);
    EXPECT_FALSE(at(3, 4, 1).found);
}

}  // namespace
}  // namespace viewer
