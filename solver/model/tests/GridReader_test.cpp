/*
 * Runs the lamp project file, and damaged copies of it, through the grid reader and compares the
 * blocks or the error text that come out. ReadGrid finds a section such as %Geometry, reads its
 * grids and block items, and returns an empty string on success or one full error message.
 * Parameter sections are read in a second step, after Build has filled the grid's bounds. The
 * damaged lamp files are made by replacing text in the good one, so each differs from a readable
 * file in a known place.
 */
#include "solver/model/GridModel.h"

#include "platform/TextCursor.h"
#include "platform/Utf16.h"
#include "solver/model/tests/SolverTesting.h"

#include <gtest/gtest.h>

using namespace solver_testing;

namespace {

// Converts to UTF-8 so that a failed comparison prints readable text.
std::string U8(const std::u16string &text) { return platform::Utf16ToUtf8(text); }

TEST(GridReader, ReadsTheTwoBlockLamp) {
    TGrid grid;
    // ASSERT rather than EXPECT, because the checks below index blocks that a failed read may not
    // have produced.
    ASSERT_EQ(U8(grid.ReadGrid(DataFile("lamp.kvr"), u"%Geometry", 1)), "");
    EXPECT_EQ(U8(grid.fileName), DataFile("lamp.kvr"));
    ASSERT_EQ(grid.NBlocks(), 2);

    const TGridBlock &base = grid.Block(1);
    EXPECT_EQ(U8(base.label), "%GRID1");
    EXPECT_EQ(base.blockId, 1);
    EXPECT_EQ(base.rectangles, 1);
    EXPECT_EQ(U8(base.material), "Copper");
    EXPECT_EQ(U8(base.name), "Base");
    EXPECT_EQ(U8(base.features), "-");
    ASSERT_EQ(base.NNodes(), 6);
    EXPECT_DOUBLE_EQ(base.NodeAt(6).x, 2.0);
    EXPECT_DOUBLE_EQ(base.NodeAt(6).y, 1.0);
    ASSERT_EQ(base.NCells(), 2);
    const TCell &cell2 = base.CellAt(2);
    EXPECT_EQ(cell2.n, 4);
    // Slot 0 is padding, so the comparison starts at slot 1. Neighbours run parallel to the edges:
    // edge k goes from node k to the next one, and the last edge goes back to the first node. A
    // negative entry names a boundary stretch, a positive one a cell. Here edges 2-3, 3-6 and 6-5
    // lie on stretches 1, 2 and 3, and edge 5-2 is shared with cell 1.
    EXPECT_EQ((std::vector<int>(cell2.nodes.begin() + 1, cell2.nodes.end())), (std::vector<int>{2, 3, 6, 5}));
    EXPECT_EQ((std::vector<int>(cell2.neighbours.begin() + 1, cell2.neighbours.end())),
              (std::vector<int>{-1, -2, -3, 1}));
    ASSERT_EQ(base.NBounds(), 4);
    EXPECT_EQ(base.BoundAt(3).m, 2);
    // Stretch 3 lists cell 2 before cell 1, and that order is kept. For each of its cells, codes
    // holds the negative stretch number that the cell gives for its edge.
    EXPECT_EQ(base.BoundAt(3).cells[1], 2);
    EXPECT_EQ(base.BoundAt(3).cells[2], 1);
    EXPECT_EQ(base.BoundAt(3).codes[2], -3);

    const TGridBlock &gel = grid.Block(2);
    EXPECT_EQ(gel.blockId, 2);
    EXPECT_EQ(U8(gel.material), "Silicone Gel");
    // The name given to a block whose item has no #NAME line or has "-" there.
    EXPECT_EQ(U8(gel.name), "No Name");
    EXPECT_EQ(U8(gel.features), "slvLENS");
    EXPECT_EQ(gel.NCells(), 3);
    // "#LINES  -3 5 6 7": line IDs are stored positive.
    EXPECT_EQ((std::vector<int>(gel.lineIds.begin() + 1, gel.lineIds.end())), (std::vector<int>{3, 5, 6, 7}));
}

TEST(GridReader, ReadsTheDiceInMillimetres) {
    TGrid grid;
    // The section name chooses the data: the same file gives one die here and two blocks under
    // %Geometry.
    ASSERT_EQ(U8(grid.ReadGrid(DataFile("lamp.kvr"), u"%ActiveGeometry", 0.001)), "");
    ASSERT_EQ(grid.NBlocks(), 1);
    const TGridBlock &die = grid.Block(1);
    EXPECT_EQ(die.rectangles, 0);
    EXPECT_EQ(U8(die.material), "LED1");
    EXPECT_EQ(U8(die.name), "Die 1");
    EXPECT_EQ(U8(die.features), "slvLED");
    ASSERT_EQ(die.NNodes(), 4);
    EXPECT_DOUBLE_EQ(die.NodeAt(3).x, 0.5);
    EXPECT_DOUBLE_EQ(die.NodeAt(3).y, 0.4);
    ASSERT_EQ(die.NCells(), 2);
    EXPECT_EQ(die.CellAt(2).n, 3);
    // The first edge of cell 2 is the one it shares with cell 1.
    EXPECT_EQ(die.CellAt(2).neighbours[1], 1);
    EXPECT_EQ((std::vector<int>(die.lineIds.begin() + 1, die.lineIds.end())), (std::vector<int>{11, 12, 13, 14}));
}

// Each corruption of the lamp section gives its error text, and nothing is
// written past an array.
TEST(GridReader, CorruptedFixturesGiveTheirErrors) {
    const std::string good = ReadBytes(DataFile("lamp.kvr"));
    // With an empty fixture the replacements below would have nothing to damage, so the test stops
    // here.
    ASSERT_FALSE(good.empty());
    struct Case {
        const char *name;
        std::string text;
        // The full error text. A missing token, a negative count and a count too big for the file
        // share one message. The 2000000000 used below still fits a 32-bit int, so a check for
        // overflow alone would not stop it.
        const char *expected;
    };
    // Both labels are renamed, but the read stops at the first, so the message names just %GRIDX.
    const std::string noGrids = ReplaceFirst(ReplaceFirst(good, "%GRID1\r\n", "%GRIDX\r\n"), "%GRID2\r\n", "%GRIDY\r\n");
    // Every grid taken out of "%GRIDS", the section itself kept.
    const std::size_t gridsAt = good.find("%GRID1\r\n");
    // Cuts from the first grid label up to the next %END, which leaves an empty %GRIDS section.
    // The block items are still there, so both blocks are reported as lacking a grid.
    const std::string allGridsDeleted = good.substr(0, gridsAt) + good.substr(good.find("%END", gridsAt));
    // Both items lose their #GRID line, and the error names the first of them, block 1.
    const std::string noItems = ReplaceFirst(ReplaceFirst(good, "#GRID #GR1", ""), "#GRID #GR2", "");
    const Case cases[] = {
        {"section missing", ReplaceFirst(good, "%Geometry\r\n", "%Geo\r\n"),
         "Error: Invalid project file. Section not found. Section %Geometry is not in the file."},
        {"blocks section missing", ReplaceAll(good, "%BLOCKS", "%BLOCKZ"),
         "Error: Invalid project file. Section %BLOCK not found. Section %Geometry: its %BLOCKS section is not in the "
         "file."},
        {"points token", ReplaceFirst(good, "points=6", "point=6"), "Error: Points not found. Section %GRIDS, line 7."},
        {"negative points", ReplaceFirst(good, "points=6", "points=-6"),
         "Error: Points not found. Section %GRIDS, line 7."},
        {"points beyond the file", ReplaceFirst(good, "points=6", "points=2000000000"),
         "Error: Points not found. Section %GRIDS, line 7."},
        {"cells token", ReplaceFirst(good, "cells=2", "cels=2"), "Error: Cells not found. Section %GRIDS, line 8."},
        {"cells beyond the file", ReplaceFirst(good, "cells=2", "cells=2000000000"),
         "Error: Cells not found. Section %GRIDS, line 8."},
        {"grid type", ReplaceFirst(good, "type=rectangle", "type=hexagon"),
         "Error: Grid type not found. Section %GRIDS, line 9."},
        {"point section end", ReplaceFirst(good, "\r\n%\r\n1 2 5 4", "\r\n#\r\n1 2 5 4"),
         "Error: Invalid end of point section. Section %GRIDS, line 11."},
        {"coordinate not a number", ReplaceFirst(good, "0.000000 0.000000 1.000000", "0.000000 abc 1.000000"),
         "Error: Invalid end of point section. Section %GRIDS, line 10."},
        {"cell section end", ReplaceFirst(good, "-3 1 \r\n%\r\n4", "-3 1 \r\nX\r\n4"),
         "Error: Invalid end of cell section. Section %GRIDS, line 13."},
        {"node beyond the block", ReplaceFirst(good, "1 2 5 4 -1", "1 2 9 4 -1"),
         "Error: Invalid end of cell section. Section %GRIDS, line 12."},
        {"node 0", ReplaceFirst(good, "1 2 5 4 -1", "1 0 5 4 -1"),
         "Error: Invalid end of cell section. Section %GRIDS, line 12."},
        {"neighbour beyond the block", ReplaceFirst(good, "1 2 5 4 -1 2 -3", "1 2 5 4 -1 7 -3"),
         "Error: Invalid end of cell section. Section %GRIDS, line 12."},
        {"no stretches", ReplaceFirst(good, "%\r\n4\r\n2\r\n 1 2", "%\r\n0\r\n2\r\n 1 2"),
         "Error: Invalid project file. Block without boundaries found. Section %GRIDS, line 14."},
        {"empty stretch", ReplaceFirst(good, "4\r\n2\r\n 1 2", "4\r\n0\r\n 1 2"),
         "Error: Ivalid project file. Boundary without cells found. Section %GRIDS, line 15."},
        {"cell 0 in a stretch", ReplaceFirst(good, " 1 2\r\n1\r\n 2", " 0 2\r\n1\r\n 2"),
         "Error: invalid cell in bound. Section %GRIDS, line 16."},
        {"cell beyond the block in a stretch", ReplaceFirst(good, " 1 2\r\n1\r\n 2", " 1 3\r\n1\r\n 2"),
         "Error: invalid cell in bound. Section %GRIDS, line 16."},
        {"code of no stretch", ReplaceFirst(good, "-1 2 -3 -4 2 3", "-1 2 -3 -9 2 3"),
         "Error: invalid cell in bound. Section %GRIDS, line 22."},
        {"block end", ReplaceFirst(good, "0\r\n%GRID2", "1\r\n%GRID2"),
         "Error: Invalid end of block section. Section %GRIDS, line 23."},
        // A count one off takes a cell for a count, which is not alone on its line.
        {"stretch count one low", ReplaceFirst(good, "%\r\n4\r\n2\r\n 1 2", "%\r\n4\r\n1\r\n 1 2"),
         "Error: Ivalid project file. Boundary without cells found. Section %GRIDS, line 16."},
        {"a stretch's cell without an edge on it", ReplaceFirst(good, "1\r\n 2\r\n2\r\n 2 1", "1\r\n 1\r\n2\r\n 2 1"),
         "Error: invalid cell in bound. Section %GRIDS, line 18."},
        {"stretch count one high", ReplaceFirst(good, "%\r\n4\r\n2\r\n 1 2", "%\r\n4\r\n3\r\n 1 2"),
         "Error: Ivalid project file. Boundary without cells found. Section %GRIDS, line 20."},
        // Cells beside each other name each other.
        {"neighbour that does not name the cell back", ReplaceFirst(good, "-1 -2 -3 1 \r\n%", "-1 -2 -3 2 \r\n%"),
         "Error: Invalid project file. Cell 1 (line 12) names cell 2 (line 12) as its neighbour, but that cell does "
         "not name it. Section %GRIDS, %GRID1."},
        {"neighbour edited away", ReplaceFirst(good, "1 2 5 4 -1 2 -3", "1 2 5 4 -1 0 -3"),
         "Error: Invalid project file. Cell 2 (line 12) names cell 1 (line 12) as its neighbour, but that cell does "
         "not name it. Section %GRIDS, %GRID1."},
        // Block items without "#GRID" are named, the first with its line.
        {"no block items", noItems,
         "Error: Section %BLOCKS cannot be read: line 44: Block ID=1 without grid found: the block has no \"#GRID\" "
         "line."},
        // Labels no block names are named at their line.
        {"no grids", noGrids,
         "Error: Invalid project file. Grid %GRIDX is named by no block of %BLOCKS. Section %GRIDS, line 6."},
        {"a block without grid", ReplaceFirst(good, "#GRID #GR2", "#GRID #GR2\r\n#BLOCK_3\r\n#GRID #GR3"),
         "Error: Grid in 1 block not found: \"No Name\" (ID=3). Mesh it on the Grids page of the lamp geometry."},
        {"named blocks without grid",
         ReplaceFirst(good, "#GRID #GR2",
                      "#GRID #GR2\r\n#BLOCK_3\r\n#NAME Lens cap\r\n#GRID #GR3\r\n#BLOCK_4\r\n#NAME -\r\n#GRID #GR4"),
         "Error: Grid in 2 blocks not found: \"Lens cap\" (ID=3), \"No Name\" (ID=4). Mesh them on the Grids page of "
         "the lamp geometry."},
        {"every grid deleted", allGridsDeleted,
         "Error: Grid in 2 blocks not found: \"Base\" (ID=1), \"No Name\" (ID=2). Mesh them on the Grids page of the "
         "lamp geometry."},
        {"more block items than grids", ReplaceFirst(good, "#GRID #GR2\r\n%END", "#GRID #GR2\r\n#BLOCK_9\r\n%END"),
         "Error: Section %BLOCKS cannot be read: line 56: Block ID=9 without grid found: the block has no \"#GRID\" "
         "line."},
    };
    TempFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.File("corrupt.kvr");
        WriteBytes(file, c.text);
        // A fresh grid for each case keeps the remains of an earlier failed read out of the
        // result, while the file on disk is rewritten under the same name.
        TGrid grid;
        EXPECT_EQ(U8(grid.ReadGrid(file, u"%Geometry", 1)), c.expected);
    }
    TGrid grid;
    const std::string missing = folder.File("missing.kvr");
    // With no file there is no section or line to cite, so the message gives the path.
    EXPECT_EQ(U8(grid.ReadGrid(missing, u"%Geometry", 1)), "Error: File \"" + missing + "\" not found.");
}

// Names of any length, with "%" and bytes that are not UTF-8, are kept whole.
TEST(GridReader, NamesAreKeptWhole) {
    // Long enough to be cut short by a fixed buffer of ordinary size.
    const std::string longMaterial(3000, 'm');
    // A lone \xE9 byte is not valid UTF-8, yet it has to survive the way into UTF-16 and back
    // through U8 unchanged. The escape ends at the t, which is no hex digit.
    const std::string oddName = "Lens 100% \xE9t\xE9";
    std::string text = ReplaceFirst(ReadBytes(DataFile("lamp.kvr")), "#WHAT Copper", "#WHAT " + longMaterial);
    text = ReplaceFirst(text, "#NAME Base", "#NAME " + oddName);
    TempFolder folder;
    WriteBytes(folder.File("long.kvr"), text);
    TGrid grid;
    ASSERT_EQ(U8(grid.ReadGrid(folder.File("long.kvr"), u"%Geometry", 1)), "");
    EXPECT_EQ(U8(grid.Block(1).material), longMaterial);
    EXPECT_EQ(U8(grid.Block(1).name), oddName);
}

TEST(GridReader, WarningsDoNotStopTheRead) {
    // "#GR" without a number; "%BLOCKS" before "%GRIDS" is read all the same.
    const std::string text =
        "%Geometry\n%BLOCKS\n#BLOCK_4\n#LINES 1\n#GRID #GR\n%END\n%GRIDS\n%GRID0\npoints=3\ncells=1\n"
        "type=triangle\n0 0 1 0 0 1\n%\n1 2 3 -1 -1 -1\n%\n1\n1\n 1\n0\n%END\n";
    // The text also uses plain line feeds where the lamp file has carriage returns as well. Its
    // one triangle has three edges on stretch 1 but is listed there once, and "#GR" without a
    // number still pairs with %GRID0.
    TempFolder folder;
    WriteBytes(folder.File("w.kvr"), text);
    // The capture starts before the read, since the warning goes to the message output while the
    // returned text stays empty.
    MessageCapture messages;
    TGrid grid;
    EXPECT_EQ(U8(grid.ReadGrid(folder.File("w.kvr"), u"%Geometry", 1)), "");
    EXPECT_EQ(messages.Take(), (std::vector<std::string>{"Warning: Invalid grid number."}));
    ASSERT_EQ(grid.NBlocks(), 1);
    EXPECT_EQ(grid.Block(1).NCells(), 1);
    EXPECT_EQ(grid.Block(1).blockId, 4);
}

TEST(GridReader, ParameterSectionsAfterTheBuild) {
    TGrid grid;
    ASSERT_EQ(U8(grid.ReadGrid(DataFile("lamp.kvr"), u"%Geometry", 1)), "");
    // Build runs between the two reads and fills the bounds counted on the next line: 7 for the
    // two blocks.
    ASSERT_TRUE(grid.Build());
    ASSERT_EQ(grid.bounds.Count(), 7);
    // The parameter sections are parsed from text in memory, so the file is loaded again here.
    TextCursor in;
    ASSERT_TRUE(in.Open(DataFile("lamp.kvr")));
    EXPECT_EQ(U8(grid.ReadParameterSections(in.Text())), "");
    ASSERT_EQ(grid.NBlockParameters(), 1);
    EXPECT_EQ(U8(grid.BlockParameter(1).text), "HEAT=1;T0=300;");
    EXPECT_EQ(grid.BlockParameter(1).Count(), 2);
    // There is room for 7 IDs although 2 are used. The next test overruns this with 8.
    EXPECT_EQ(grid.BlockParameter(1).capacity, 7);
    ASSERT_EQ(grid.NBoundParameters(), 2);
    std::u16string value;
    EXPECT_TRUE(FindParamValue(value, grid.BoundParameter(1), u"OPTIC"));
    EXPECT_EQ(U8(value), "Active");
    const TParameter &second = grid.BoundParameter(2);
    ASSERT_EQ(second.Count(), 2);
    EXPECT_EQ(second.Id(1), 1);
    // The list jumps from 1 to 6, so IDs are stored as listed and not counted up.
    EXPECT_EQ(second.Id(2), 6);
}

TEST(GridReader, ParameterSectionsRefuseWhatDoesNotFit) {
    TGrid grid;
    ASSERT_EQ(U8(grid.ReadGrid(DataFile("lamp.kvr"), u"%Geometry", 1)), "");
    ASSERT_TRUE(grid.Build());
    // Eight IDs, 1 to 8, one more than a record holds for this lamp.
    std::string ids;
    for (int i = 1; i <= 8; ++i)
        ids += std::to_string(i) + "\n";
    struct Case {
        const char *name;
        std::string text;
        // True reads %BLOCKSPARAMETERS, false %BOUNDSPARAMETERS.
        bool blocks;
        const char *error;
    };
    const Case cases[] = {
        {"too many IDs", "%BLOCKSPARAMETERS\n#PARAMETER1\nT0=1;\n" + ids + "#END\n%END\n", true,
         "Error: Invalid project file. Too many IDs in parameter 1 of section %BLOCKSPARAMETERS."},
        {"section missing", "%Geometry\n%BLOCKS\n%END\n", false,
         "Error: Section %BOUNDSPARAMETERS not found in file. Section %Geometry: its %BOUNDSPARAMETERS section is "
         "not in the file."},
        {"an item absorbs the next", "%X\n%BOUNDSPARAMETERS\n#PARAMETER1\nR=0;\n3\n#PARAMETER2\nR=1;\n4\n#END\n%END\n",
         false,
         "Error: Invalid project file. Section %BOUNDSPARAMETERS, line 6: the item \"#PARAMETER1\" of line 3 has no "
         "#END line before this one."},
        {"the last item runs into the next section",
         "%BOUNDSPARAMETERS\n#PARAMETER1\nR=0;\n3\n%END\n%Functions\n%END\n", false,
         "Error: Invalid project file. Section %BOUNDSPARAMETERS, line 2: the item \"#PARAMETER1\" of line 2 has "
         "no #END line before %END."},
        {"no ID", "%BLOCKSPARAMETERS\n#PARAMETER1\nT0=1;\nx\n#END\n%END\n", true,
         "Error: Invalid project file. Section %BLOCKSPARAMETERS, line 4: \"x\" in the item \"#PARAMETER1\" of "
         "line 2 is no ID."},
        {"an ID twice", "%BLOCKSPARAMETERS\n#PARAMETER1\nT0=1;\n1\n#END\n#PARAMETER2\nT0=2;\n1\n#END\n%END\n",
         true, "Error: Invalid project file. Section %BLOCKSPARAMETERS, line 8: ID 1 is listed again (line 4)."},
        {"no end of the section", "%BLOCKSPARAMETERS\n#PARAMETER1\nT0=1;\n1\n#END\n%BOUNDSPARAMETERS\n%END\n",
         true, "Error: Invalid project file. Section %BLOCKSPARAMETERS, line 5: the section has no %END line."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One built grid serves all the cases, so each call has to report its own error whatever
        // the earlier ones left behind.
        EXPECT_EQ(U8(grid.ReadParameterSection(c.text, c.text, c.blocks)), c.error);
    }
}

}  // namespace
