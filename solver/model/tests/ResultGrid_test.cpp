/*
 * Checks that grid results survive the way into a text file of frames and back. MakeLamp loads the
 * lamp grid and gives it known cell and node columns, WriteResult starts a file with "w" or
 * appends a frame with "a", and ReadResultFrame finds a frame again by category, version line and
 * frame line. One test compares the written bytes with a golden file, one reads the values back,
 * and one feeds a small handwritten frame with a single thing changed per case. The cursor keeps
 * its place between reads, so frames are asked for in file order.
 */
#include "solver/model/ResultGrid.h"

#include "phosphor/services/Module.h"
#include "platform/TextCursor.h"
#include "platform/Utf16.h"
#include "solver/model/SolverCatalog.h"
#include "solver/model/tests/SolverTesting.h"

#include <gtest/gtest.h>

using namespace solver_testing;

namespace {

std::string U8(const std::u16string &text) { return platform::Utf16ToUtf8(text); }

// The lamp of the fixture with a temperature field on cells and nodes.
void MakeLamp(TGrid &grid) {
    // The fatal assertions need a void function, and a failure here returns from the helper, not
    // from the calling test.
    ASSERT_EQ(U8(grid.ReadGrid(DataFile("lamp.kvr"), u"%Geometry", 1)), "");
    ASSERT_TRUE(grid.Build());
    const int nCells = grid.whole.NCells(), nNodes = grid.whole.NNodes();
    // Cells and nodes count from 1, so the arrays have one entry more and entry 0 stays 0.
    std::vector<double> t(static_cast<std::size_t>(nCells) + 1), source(static_cast<std::size_t>(nCells) + 1);
    for (int c = 1; c <= nCells; ++c) {
        // A linear rule lets a reader recompute the value from the cell number: cell 3 has 330.
        t[static_cast<std::size_t>(c)] = 300 + 10 * c;
        source[static_cast<std::size_t>(c)] = 1.5e-3 * c;
    }
    grid.cellValues.SetCapacity(3);
    grid.cellValues.Add(u"T_show", u"T_show", u"[K]", u"T", t.data(), nCells + 1);
    grid.cellValues.Add(u"Power", u"Power", u"[W/mm^3]", u"HeatSource", source.data(), nCells + 1);
    grid.cellValues.Add(u"Hidden", u"Hidden", u"[-]", u"Hidden", source.data(), nCells + 1);
    grid.cellValues.MarkForOutput(u"T_show", 1);
    grid.cellValues.MarkForOutput(u"Power", 1);
    grid.cellValues.MarkForOutput(u"Hidden", 2);  // only flag 1 is written
    std::vector<double> tn(static_cast<std::size_t>(nNodes) + 1);
    for (int i = 1; i <= nNodes; ++i)
        tn[static_cast<std::size_t>(i)] = 400 + i;
    grid.nodeValues.SetCapacity(1);
    grid.nodeValues.Add(u"T", u"T", u"[K]", u"T", tn.data(), nNodes + 1);
    grid.nodeValues.MarkForOutput(u"T", 1);
    grid.Block(2).material = u"   ";
}

// Writes a plain frame and an appended sector frame with a report text, then compares the whole
// file byte by byte. A change in spacing, number format or line ends therefore fails the test.
TEST(ResultGrid, FramesMatchTheGoldenFile) {
    TGrid grid;
    MakeLamp(grid);
    TempFolder folder;
    const std::string file = folder.File("lamp_ht.cgs");
    ASSERT_TRUE(grid.WriteResult(file, "w", 0, 'A', u"", u"Temperature", u""));
    // T_show and Power carry flag 1; Hidden has flag 2 and is not counted.
    EXPECT_EQ(grid.flaggedCellValues, 2);
    EXPECT_EQ(grid.flaggedNodeValues, 1);
    // Set after the first frame, so only the second one is written with two sectors.
    grid.sectors = 2;
    ASSERT_TRUE(grid.WriteResult(file, "a", 2, 'A', u"Angle=270", u"Temperature",
                                 u"{B+CN}{10}Report{B-CB}\n{9}line two{}"));
    // SOLVER_WRITE_GOLDEN=<file> keeps the frames for a deliberate review.
    if (const char *keep = std::getenv("SOLVER_WRITE_GOLDEN"))
        WriteBytes(keep, ReadBytes(file));
    const std::string golden = ReadBytes(std::string(SOLVER_TEST_GOLDEN) + "/lamp_ht.cgs");
    // ReadBytes gives an empty string for a file it can't open, so this tells a missing golden
    // file from a difference in content.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ReadBytes(file), golden);
}

TEST(ResultGrid, FramesReadBack) {
    TGrid grid;
    MakeLamp(grid);
    grid.sectors = 2;
    TempFolder folder;
    const std::string file = folder.File("lamp_ht.cgs");
    ASSERT_TRUE(grid.WriteResult(file, "w", 0, 'P', u"", u"Active Region", u""));
    ASSERT_TRUE(grid.WriteResult(file, "a", 1, 'A', u"Angle=90", u"Temperature", u""));
    ASSERT_TRUE(grid.WriteResult(file, "a", 2, 'A', u"Angle=270", u"Temperature", u""));

    TextCursor in;
    ASSERT_TRUE(in.Open(file));
    TGridBlock block;
    TValue t;
    // The plane frame with its geometry: the "T" column is the second one (T_show).
    ASSERT_EQ(U8(ReadResultFrame(u"Active Region", u"#version 5", in, u"P", &block, &t, true)), "");
    // The written frame has the extra nodes after the grid's own, so its point count is the sum of
    // both.
    ASSERT_EQ(block.NNodes(), grid.whole.NNodes() + grid.whole.NExtra());
    ASSERT_EQ(block.NCells(), grid.whole.NCells());
    EXPECT_EQ(block.CellAt(1).n, 5);
    EXPECT_DOUBLE_EQ(block.NodeAt(6).x, 2);
    // The value column comes back in the same layout, with entry 0 unused and cell c at index c.
    ASSERT_EQ(t.Count(), grid.whole.NCells() + 1);
    for (int c = 1; c <= grid.whole.NCells(); ++c)
        EXPECT_DOUBLE_EQ(t.data[static_cast<std::size_t>(c)], 300 + 10 * c);
    // Sector frames one after the other, without geometry.
    EXPECT_EQ(U8(ReadResultFrame(u"Temperature", u"#version 7", in, u"P Angle=90", &grid.whole, &t, false)), "");
    // Reads the geometry again, because the node positions in the frame depend on the angle: node
    // 6 with x = 2 in the plane is turned to y = -2 at 270 degrees.
    EXPECT_EQ(U8(ReadResultFrame(u"Temperature", u"#version 7", in, u"P Angle=270", &block, &t, true)), "");
    EXPECT_NEAR(block.NodeAt(6).y, -2, 1e-6);  // x sin(3 pi / 2)
    EXPECT_DOUBLE_EQ(block.NodeAt(6).z, 1);
    // Both version 7 frames lie behind the cursor by now. The search runs on from there and does
    // not start over, so no version line is found.
    EXPECT_EQ(U8(ReadResultFrame(u"Temperature", u"#version 7", in, u"P", &block, &t, true)),
              "Error: Version not found.");
}

TEST(ResultGrid, ReadErrors) {
    // The smallest useful frame: three points, one triangular cell, and a values table whose T
    // column holds 350 and whose T_show column holds 1.
    const std::string frame =
        "#version 5\r\n P  \r\n Active Zone \r\n \r\n #materials \r\n 1 \r\n1 none\r\n  #end \r\n#points \r\n3  \r\n"
        "0.0  0.0 \r\n1.0  0.0 \r\n0.0  1.0 \r\n#end \r\n#cells \r\n1  \r\n0.3  0.3  3  1  2  3 \r\n#end \r\n"
        "#cells_values \r\n 2 T_show,[K] T,[K] \r\n  1.0e+00  3.5e+02 \r\n#end \r\n";
    struct Case {
        const char *name;
        std::string text;
        const char16_t *version;
        const char16_t *line;
        // With true the points and cells are read into the block; with false the block's own cell
        // count, preset from blockCells, has to match the frame.
        bool geometry;
        int blockCells;
        const char *expected;
    };
    // Goes through ReplaceFirst, so a case whose text is no longer in the frame fails instead of
    // testing the undamaged frame.
    auto edit = [&](const std::string &from, const std::string &to) { return ReplaceFirst(frame, from, to); };
    // The case without a cells section replaces all matches, which renames the "#cells" and
    // "#cells_values" headings alike. The two cases with a changed node number sit just outside
    // the valid range of 1 to 3.
    const Case cases[] = {
        {"whole frame", frame, u"#version 5", u"P", true, 0, ""},
        {"\"Active Zone\" counts as \"Active Region\"", frame, u"#version 5", u"P", false, 1, ""},
        {"version", frame, u"#version 7", u"P", true, 0, "Error: Version not found."},
        {"frame line", frame, u"#version 5", u"Q", true, 0, "Error: Section not found."},
        {"category", edit("Active Zone", "Temperature"), u"#version 5", u"P", true, 0, "Error: Frame not found."},
        {"points section", edit("#points", "#pts"), u"#version 5", u"P", true, 0, "Error: Points section not found."},
        {"no points", edit("\r\n3  \r\n", "\r\n0  \r\n"), u"#version 5", u"P", true, 0, "Error: Points not found."},
        {"cells section", ReplaceAll(frame, "#cells", "#cel"), u"#version 5", u"P", false, 1,
         "Error: Cells section not found."},
        {"no cells", edit("#cells \r\n1", "#cells \r\n0"), u"#version 5", u"P", true, 0, "Error: Cells not found."},
        {"node beyond the points", edit("1  2  3 \r\n", "1  2  4 \r\n"), u"#version 5", u"P", true, 0,
         "Error: Reading cells failed."},
        {"node 0", edit("1  2  3 \r\n", "0  2  3 \r\n"), u"#version 5", u"P", true, 0, "Error: Reading cells failed."},
        {"other cell count", frame, u"#version 5", u"P", false, 2, "Error: Different number of cells."},
        {"no T column", edit("T,[K]", "U,[K]"), u"#version 5", u"P", true, 0,
         "Error: Value with define name not found."},
        {"values cut short", edit("  3.5e+02 \r\n#end \r\n", ""), u"#version 5", u"P", true, 0,
         "Error: Failed to read file."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextCursor in;
        in.OpenText(c.text);
        TGridBlock block;
        block.SetCellCount(c.blockCells);
        TValue t;
        EXPECT_EQ(U8(ReadResultFrame(u"Active Region", c.version, in, c.line, &block, &t, c.geometry)), c.expected);
        if (std::string(c.expected).empty()) {
            // Entry 0 is the unused one; 350 shows that the T column was taken and not T_show.
            EXPECT_EQ(t.data, (std::vector<double>{0, 350}));
        }
    }
    TextCursor in;
    in.OpenText(frame);
    // Without a block and a value to fill, the call has to return an error text instead of using
    // the null pointers.
    EXPECT_EQ(U8(ReadResultFrame(u"Active Region", u"#version 5", in, u"P", nullptr, nullptr, true)),
              "Error: Value not found.");
}

TEST(ResultGrid, UnwritableFileIsReported) {
    TGrid grid;
    MakeLamp(grid);
    FillSolverCatalog(ModuleLog());
    // Installed after the lamp is made, so that only lines from the write are collected.
    MessageCapture messages;
    // The parent folder does not exist, which gives the system's "No such file or directory" text
    // at the end of the message.
    const std::string file = "/nonexistent-folder/lamp_ht.cgs";
    EXPECT_FALSE(grid.WriteResult(file, "w", 0, 'A', u"", u"Temperature", u""));
    EXPECT_EQ(messages.Take(),
              (std::vector<std::string>{"Error: Can not write file " + file + ": No such file or directory."}));
}

}  // namespace
