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
}

}  // namespace
