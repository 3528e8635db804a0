#include "platform/GridBody.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One square cell with its four edges on four stretches, as the editor writes it.
std::string Square(const std::string &label, const std::string &cell = "1 2 4 3 -2 -3 -4 -1 ") {
    return label + "\r\npoints=4\r\ncells=1\r\ntype=rectangle\r\n0 1 1 1 0 0 1 0 \r\n%\r\n" + cell +
           "\r\n%\r\n4\r\n1\r\n 1\r\n1\r\n 1\r\n1\r\n 1\r\n1\r\n 1\r\n0\r\n";
}

std::string Project(const std::string &grids) {
    return "%Geometry\r\n%END\r\n%GRIDS\r\n" + grids + "%END\r\n%BLOCKS\r\n%END\r\n";
}

// Every damaged mesh is named, not only the first, each with its own line;
// meshes of labels not asked for are not read.
TEST(GridBody, EveryDamagedMeshIsNamedWithItsLine) {
    const std::string text =
        Project(Square("%GRID1") + Square("%GRID2", "1 2 5 3 -2 -3 -4 -1 ") + Square("%GRID3") +
                Square("%GRID4", "1 2 4 3 -2 -3 -5 -1 ") + Square("%GRID9", "x"));
    const std::vector<platform::GridFault> faults =
        platform::CheckGridsSection(text, "%Geometry", {"%GRID1", "%GRID2", "%GRID3", "%GRID4"});
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].label, "%GRID2");
    // The cell line of the second mesh: 3 lines before it, 18 per mesh, 7th of its mesh.
    EXPECT_EQ(faults[0].error, "Error: Invalid end of cell section. Section %GRIDS, line 28.");
    EXPECT_EQ(faults[1].label, "%GRID4");
    // Stretch 4 names the cell, which no longer lies on it.
    EXPECT_EQ(faults[1].error, "Error: invalid cell in bound. Section %GRIDS, line 74.");
    EXPECT_TRUE(platform::CheckGridsSection(text, "%Geometry", {"%GRID1", "%GRID3"}).empty());
    EXPECT_TRUE(platform::CheckGridsSection(text, "%ActiveGeometry", {"%GRID2"}).empty());

    // Meshes that read whole are held against the drawing's edges that their
    // block's "#LINES" gives each stretch: the square's left, top, right and
    // bottom are lines 11 to 14 (stretches 1 to 4 of Square's cell).
    const std::string drawing = "%Geometry\r\nNumber of points=4\r\nPoint#1=1 0.0 0.0 N 1\r\n"
                                "Point#2=2 1.0 0.0 N 1\r\nPoint#3=3 1.0 1.0 N 1\r\nPoint#4=4 0.0 1.0 N 1\r\n"
                                "Number of lines=4\r\nLine#1=11 1 4 1 0 0 N 0\r\nLine#2=12 4 3 1 0 0 N 0\r\n"
                                "Line#3=13 3 2 1 0 0 N 0\r\nLine#4=14 2 1 1 0 0 N 0\r\n%END\r\n%GRIDS\r\n";
    const auto fits = [&](const std::string &lines, const std::string &grid = Square("%GRID1"),
                          const std::string &more = "") {
        return platform::CheckGridsSection(
            drawing + grid + "%END\r\n%BLOCKS\r\n#BLOCK_1\r\n#LINES " + lines + "\r\n#NAME Lens\r\n#GRID #GR1\r\n" +
                more + "%END\r\n",
            "%Geometry", {});
    };
    EXPECT_TRUE(fits("11 12 13 14").empty());
    EXPECT_TRUE(fits("-11 12 -13 14").empty()) << "the sign of an ID is the edge's direction";
    const struct {
        const char *name;
        std::vector<platform::GridFault> faults;
        std::vector<platform::GridFault> expected;
    } cases[] = {
        {"lines turned round", fits("12 13 14 11"),
         {{"%GRID1", "Error: Section %GRIDS cannot be read: line 23: the grid %GRID1 of block ID=1 does not fit the "
                     "block: its boundary stretch 1 runs between (0, 1) and (0, 0), but edge 12, which \"#LINES\" "
                     "gives it (section %BLOCKS, line 35), runs between (0, 1) and (1, 1)."}}},
        {"an edge of no drawing", fits("11 12 13 99"),
         {{"%GRID1", "Error: Section %GRIDS cannot be read: line 29: the grid %GRID1 of block ID=1 does not fit the "
                     "block: its boundary stretch 4 is edge 99, which \"#LINES\" gives it (section %BLOCKS, line "
                     "35), but the drawing (%Geometry) holds no line, arc or spline of that ID."}}},
        {"a corner moved", fits("11 12 13 14", Square("%GRID1").replace(Square("%GRID1").find("0 1 1 1 0 0"), 11,
                                                                        "0 1 1 1 0.5 0")),
         {{"%GRID1", "Error: Section %GRIDS cannot be read: line 23: the grid %GRID1 of block ID=1 does not fit the "
                     "block: its boundary stretch 1 runs between (0, 1) and (0.5, 0), but edge 11, which \"#LINES\" "
                     "gives it (section %BLOCKS, line 35), runs between (0, 0) and (0, 1)."}}},
        // Blocks without a grid: the block item without "#GRID", and a grid
        // the section does not hold, named with the solver's words.
        {"blocks without grids", fits("11 12 13 14", Square("%GRID1"), "#BLOCK_2\r\n#BLOCK_3\r\n#GRID #GR3\r\n"),
         {{"%GRID2", "Error: Section %BLOCKS cannot be read: line 38: Block ID=2 without grid found: the block has no "
                     "\"#GRID\" line."},
          {"%GRID3", "Error: Grid in 1 block not found: \"No Name\" (ID=3). Mesh it on the Grids page of the lamp "
                     "geometry.",
           true}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.faults.size(), c.expected.size());
        for (std::size_t i = 0; i < c.faults.size(); ++i) {
            EXPECT_EQ(c.faults[i].label, c.expected[i].label);
            EXPECT_EQ(c.faults[i].error, c.expected[i].error);
            EXPECT_EQ(c.faults[i].missing, c.expected[i].missing);
        }
    }
}

}  // namespace
