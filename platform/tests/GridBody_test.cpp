#include "platform/GridBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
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
                     "\"#GRID\" line.",
           false, "%BLOCKS"},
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
            EXPECT_EQ(c.faults[i].section, c.expected[i].section);
        }
    }

    // Within the drawing's zero (here 0.002, read from the drawing) a node lies
    // on its edge, beyond it not: a node inside a straight edge, an arc's end
    // and a node inside a short sloped edge, on a small block of two cells
    // (left line 11, top line 12, right arc 13, bottom line 14 from (0.02,
    // 0.01) to (0, 0)), whose stretches are shorter than a hundred zeros.
    const auto small = [&](const double movedX[7], const double movedY[7], const char *zero, double factor = 1) {
        const double x[7] = {0, 0, 0.01, 0.02, 0, 0.01, 0.02}, y[7] = {0, 0.03, 0.03, 0.03, 0, 0.005, 0.01};
        const double px[6] = {0, 0, 0, 0.02, 0.02, 0.04}, py[6] = {0, 0, 0.03, 0.03, 0.01, 0.02};
        std::ostringstream nodes, points;
        nodes.precision(10);
        points.precision(10);
        for (int n = 1; n <= 6; ++n)
            nodes << x[n] * factor + movedX[n] << ' ' << y[n] * factor + movedY[n] << ' ';
        for (int n = 1; n <= 5; ++n)
            points << "Point#" << n << '=' << n << ' ' << px[n] * factor << ' ' << py[n] * factor << " N 1\r\n";
        const std::string drawn = "%Geometry\r\n" + std::string(zero) + "Number of points=5\r\n" + points.str() +
                                  "Number of lines=3\r\nLine#1=11 1 2 1 0 0 N 0\r\nLine#2=12 2 3 1 0 0 N 0\r\n"
                                  "Line#3=14 4 1 1 0 0 N 0\r\nNumber of arcs=1\r\nArc#1=13 3 5 4 1 0 0 N 0\r\n%END\r\n";
        const std::string grid = "%GRID1\r\npoints=6\r\ncells=2\r\ntype=rectangle\r\n" + nodes.str() +
                                 "\r\n%\r\n1 2 5 4 -2 2 -4 -1 2 3 6 5 -2 -3 -4 1 \r\n%\r\n4\r\n1\r\n 1\r\n2\r\n "
                                 "1 2\r\n1\r\n 2\r\n2\r\n 2 1\r\n0\r\n";
        return platform::CheckGridsSection(drawn + "%GRIDS\r\n" + grid +
                                               "%END\r\n%BLOCKS\r\n#BLOCK_1\r\n#LINES 11 12 13 14\r\n#GRID "
                                               "#GR1\r\n%END\r\n",
                                           "%Geometry", {});
    };
    const char *const zero = "GeomZero=0.0020000000\r\n";
    {
        double none[7] = {}, alsoNone[7] = {};
        EXPECT_TRUE(small(none, alsoNone, zero).empty());
    }
    const struct {
        const char *name;
        int node;
        double dx, dy;  // the direction moved, a unit
        const char *edge;
    } moves[] = {
        {"a node inside a straight edge", 2, 0, 1, "lies off edge 12"},
        {"an arc's end", 6, 1, 0, "edge 13, which"},
        {"a node inside a short sloped edge", 5, -0.4472135955, 0.894427191, "lies off edge 14"},
    };
    for (const auto &move : moves)
        for (const double zeros : {0.5, 0.9, 1.5, 5.0}) {
            SCOPED_TRACE(std::string(move.name) + " moved by " + std::to_string(zeros) + " zeros");
            double movedX[7] = {}, movedY[7] = {};
            movedX[move.node] = zeros * 0.002 * move.dx;
            movedY[move.node] = zeros * 0.002 * move.dy;
            const std::vector<platform::GridFault> faults = small(movedX, movedY, zero);
            if (zeros < 1) {
                EXPECT_TRUE(faults.empty()) << faults.front().error;
                continue;
            }
            ASSERT_EQ(faults.size(), 1u);
            EXPECT_NE(faults[0].error.find(move.edge), std::string::npos) << faults[0].error;
        }
    // Without the drawing's own zero, the drawing's least (0.001) holds.
    {
        double movedX[7] = {}, movedY[7] = {};
        movedY[2] = 0.0015;
        EXPECT_EQ(small(movedX, movedY, "").size(), 1u);
        movedY[2] = 0.0009;
        EXPECT_TRUE(small(movedX, movedY, "").empty());
    }
    // The same block drawn larger by an odd factor, its nodes rounded to 3
    // decimals by another program: they fit.
    {
        const double factor = 1.2345678, x[7] = {0, 0, 0.01, 0.02, 0, 0.01, 0.02},
                     y[7] = {0, 0.03, 0.03, 0.03, 0, 0.005, 0.01};
        double movedX[7] = {}, movedY[7] = {};
        for (int n = 1; n <= 6; ++n) {
            movedX[n] = std::round(x[n] * factor * 1000) / 1000 - x[n] * factor;
            movedY[n] = std::round(y[n] * factor * 1000) / 1000 - y[n] * factor;
        }
        ASSERT_GT(std::abs(movedY[5]), 1e-4) << "the rounding moves the sloped edge's node";
        const std::vector<platform::GridFault> faults = small(movedX, movedY, "", factor);
        EXPECT_TRUE(faults.empty()) << faults.front().error;
    }
}

}  // namespace
