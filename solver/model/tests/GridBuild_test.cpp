#include "solver/model/GridBuild.h"

#include "platform/Utf16.h"
#include "solver/model/tests/GridFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace solver_testing;

namespace {

// Reads and builds a grid from a project text; the build result goes to built.
void ReadAndBuild(TGrid &grid, const std::string &text, bool &built) {
    TempFolder folder;
    WriteBytes(folder.File("p.kvr"), text);
    ASSERT_EQ(platform::Utf16ToUtf8(grid.ReadGrid(folder.File("p.kvr"), u"%Geometry", 1)), "");
    built = grid.Build();
}

int BoundWithId(const TGrid &grid, int id) {
    for (int j = 1; j <= grid.bounds.Count(); ++j)
        if (grid.bounds.At(j).id == id)
            return j;
    return 0;
}

std::vector<double> ChainX(const TBound &bound) {
    std::vector<double> xs;
    for (int i = 1; i <= bound.N(); ++i)
        xs.push_back(bound.chain[static_cast<std::size_t>(i)].x);
    return xs;
}

// Nodes whose weights come from a well-posed fit reproduce a linear cell field
// exactly; returns how many nodes were checked.
int CheckLinearField(const TGrid &grid) {
    auto f = [](double x, double y) { return 3 * x - 2 * y + 1; };
    int checked = 0;
    for (int i = 1; i <= grid.whole.NNodes(); ++i) {
        const TPoint &node = grid.whole.NodeAt(i);
        const TNodeCells &record = grid.whole.nodeCells[static_cast<std::size_t>(i)];
        if (node.link || record.Count() < 3 || std::fabs(record.weightSum) <= 1e-5)
            continue;
        double sum = 0;
        for (int j = 1; j <= record.Count(); ++j) {
            const TPoint &c = grid.whole.CellAt(record.cells[static_cast<std::size_t>(j)]).centre;
            sum += record.weights[static_cast<std::size_t>(j)] * f(c.x, c.y);
        }
        EXPECT_NEAR(sum / record.weightSum, f(node.x, node.y), 1e-12) << "node " << i;
        ++checked;
    }
    return checked;
}

TEST(GridBuild, MatchedMeshesMeetNodeForNode) {
    StructuredBlock lower{{0, 1, 2}, {0, 1}, {1, 2, 3, 4}};
    StructuredBlock upper{{0, 1, 2}, {1, 2, 3}, {3, 5, 6, 7}};
    TGrid grid;
    bool built = false;
    ReadAndBuild(grid, ProjectText({lower, upper}), built);
    ASSERT_TRUE(built);
    EXPECT_EQ(grid.whole.NNodes(), 6 + 9);
    EXPECT_EQ(grid.whole.NCells(), 2 + 4);
    EXPECT_EQ(grid.whole.NExtra(), 0);
    ASSERT_EQ(grid.bounds.Count(), 7);

    const int shared = BoundWithId(grid, 3);
    const TBound &bound = grid.bounds.At(shared);
    EXPECT_EQ(bound.sides, 2);
    EXPECT_EQ(ChainX(bound), (std::vector<double>{2, 1, 0}));
    // The lower stretch runs right to left, the upper one left to right.
    EXPECT_EQ(CompareBoundSides(bound.side1, grid.whole, bound.side2), -1);

    // Top edges of the lower cells and bottom edges of the upper cells name the
    // cell across the line and lie on its bound.
    const TCell &lowerLeft = grid.whole.CellAt(1);
    EXPECT_EQ(lowerLeft.neighbours[3], 3);
    EXPECT_EQ(lowerLeft.edgeBounds[3], shared);
    const TCell &upperRight = grid.whole.CellAt(4);
    EXPECT_EQ(upperRight.neighbours[1], 2);
    EXPECT_EQ(upperRight.edgeBounds[1], shared);
    EXPECT_EQ(upperRight.edgeBounds[2], BoundWithId(grid, 5));

    // The upper block's copy of (1, 1) is linked to the lower block's node.
    const TPoint &upperMiddle = grid.whole.NodeAt(6 + 2);
    EXPECT_EQ(upperMiddle.link, 5);
    EXPECT_EQ(grid.whole.NodeAt(5).kind, 'I');
    EXPECT_EQ(grid.whole.NodeAt(1).kind, 'E');
    EXPECT_EQ(grid.whole.NodeAt(6 + 5).kind, 'N');  // (1, 2), inside the upper block
    EXPECT_EQ(grid.whole.nodeCells[6 + 5].closed, 1);

    EXPECT_GE(CheckLinearField(grid), 2);
}

// The two sides of a line match node for node whatever node each starts at
// and whichever way each runs round a closed loop (a polyline outline): a
// square loop of four segments, side 1 from its corner 0 forwards, side 2
// from the given corner in the given direction.
TEST(GridBuild, SidesOfAClosedLoopMatchFromAnyNode) {
    const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const struct {
        const char *name;
        int start, step;
        bool closed;  // false: the chains are open (three segments and back)
        double moved;  // side 2's corner 1 moved by this much in x
        int expected;
    } cases[] = {
        {"the same start, forwards", 0, 1, true, 0, 1},
        {"the same start, backwards", 0, -1, true, 0, -1},
        {"from corner 2, forwards", 2, 1, true, 0, 1},
        {"from corner 3, backwards", 3, -1, true, 0, -1},
        {"from corner 1, another loop", 1, 1, true, 0.1, 0},
        {"an open chain from corner 2", 2, 1, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TGridBlock whole;
        whole.SetNodeCount(8);
        whole.SetCellCount(8);
        whole.SetBoundCount(2);
        for (int k = 0; k < 4; ++k) {
            for (int side = 0; side < 2; ++side) {
                TPoint &p = whole.NodeAt(1 + k + 4 * side);
                p.x = corners[k][0] + (side == 1 && k == 1 ? c.moved : 0);
                p.y = corners[k][1];
            }
        }
        for (int cell = 1; cell <= 8; ++cell)
            whole.CellAt(cell).area = 0.5;
        for (int b = 1; b <= 2; ++b) {
            TBlockBound &bound = whole.BoundAt(b);
            bound.m = 4;
            bound.number = b;
            bound.cells = b == 1 ? std::vector<int>{0, 1, 2, 3, 4} : std::vector<int>{0, 5, 6, 7, 8};
            bound.nodes.clear();
            for (int i = 0; i <= 4; ++i) {
                const int k = b == 1 ? i % 4 : ((c.start + c.step * i) % 4 + 4) % 4;
                bound.nodes.push_back(1 + k + 4 * (b - 1));
            }
            if (!c.closed)
                bound.nodes[4] = bound.nodes[2];
            whole.lineIds[static_cast<std::size_t>(b)] = 7;
        }
        EXPECT_EQ(CompareBoundSides(1, whole, 2), c.expected);
        EXPECT_EQ(CompareBoundSides(2, whole, 1), c.expected);
    }
}

TEST(GridBuild, TwoCellsAgainstThreeGiveFiveChainNodes) {
    TGrid grid;
    ASSERT_EQ(platform::Utf16ToUtf8(grid.ReadGrid(DataFile("lamp.kvr"), u"%Geometry", 1)), "");
    MessageCapture messages;
    ASSERT_TRUE(grid.Build());
    EXPECT_TRUE(messages.Take().empty());
    const int shared = BoundWithId(grid, 3);
    const TBound &bound = grid.bounds.At(shared);
    EXPECT_EQ(bound.sides, 2);
    EXPECT_EQ(ChainX(bound), (std::vector<double>{2, 1.5, 1, 0.5, 0}));
    // Both lower cells get one node; the middle upper cell gets the node at x = 1.
    EXPECT_EQ(grid.whole.NExtra(), 3);
    EXPECT_EQ(grid.whole.CellAt(1).n, 5);
    EXPECT_EQ(grid.whole.CellAt(2).n, 5);
    EXPECT_EQ(grid.whole.CellAt(4).n, 5);
    EXPECT_EQ(grid.whole.CellAt(3).n, 4);
    // Every edge on the line names the cell across it.
    for (int c = 1; c <= grid.whole.NCells(); ++c) {
        const TCell &cell = grid.whole.CellAt(c);
        for (int e = 1; e <= cell.n; ++e) {
            if (cell.edgeBounds[static_cast<std::size_t>(e)] == shared) {
                EXPECT_GT(cell.neighbours[static_cast<std::size_t>(e)], 0) << "cell " << c << " edge " << e;
            }
        }
    }
    // The results file lists the inserted nodes as extra points 15 to 17.
    std::vector<int> numbers;
    for (int c : {1, 2, 4})
        for (int k = 1; k <= 5; ++k)
            if (grid.whole.CellAt(c).nodeNumbers[static_cast<std::size_t>(k)] > grid.whole.NNodes())
                numbers.push_back(grid.whole.CellAt(c).nodeNumbers[static_cast<std::size_t>(k)]);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{15, 16, 17}));
    EXPECT_EQ(grid.whole.NodeAt(5).kind, 'B');
    EXPECT_GE(CheckLinearField(grid), 3);
}

// A boundary edge of no stretch (code 0) stays 0 in the merged grid instead of
// naming a stretch of the block before.
TEST(GridBuild, CodeZeroIsNoStretch) {
    const std::string text = ReplaceFirst(ReadBytes(DataFile("lamp.kvr")), "1 2 6 5 -1 2 -3 -4", "1 2 6 5 -1 2 -3 0");
    TempFolder folder;
    WriteBytes(folder.File("zero.kvr"), text);
    TGrid grid;
    ASSERT_EQ(platform::Utf16ToUtf8(grid.ReadGrid(folder.File("zero.kvr"), u"%Geometry", 1)), "");
    ASSERT_TRUE(grid.MergeBlocks());
    const TCell &cell = grid.whole.CellAt(3);  // the first cell of the second block
    EXPECT_EQ(cell.neighbours[4], 0);
    EXPECT_EQ(cell.neighbours[1], -5);  // its bottom stretch, after the first block's four
    EXPECT_EQ(cell.neighbours[2], 4);
}

TEST(GridBuild, BoundsOnTheAxisAndStraightBounds) {
    TGrid grid;
    ASSERT_EQ(platform::Utf16ToUtf8(grid.ReadGrid(DataFile("lamp.kvr"), u"%Geometry", 1)), "");
    ASSERT_TRUE(grid.Build());
    EXPECT_TRUE(grid.bounds.At(BoundWithId(grid, 4)).IsOnAxis());
    EXPECT_TRUE(grid.bounds.At(BoundWithId(grid, 7)).IsOnAxis());
    EXPECT_FALSE(grid.bounds.At(BoundWithId(grid, 2)).IsOnAxis());
    EXPECT_FALSE(grid.bounds.At(BoundWithId(grid, 3)).IsOnAxis());  // internal
    TBound &shared = grid.bounds.At(BoundWithId(grid, 3));
    EXPECT_TRUE(shared.CheckStraight());
    EXPECT_EQ(shared.parallelX, 1);

    StructuredBlock shifted{{1e-3, 1}, {0, 10}, {1, 2, 3, 4}};
    TGrid other;
    bool built = false;
    ReadAndBuild(other, ProjectText({shifted}), built);
    ASSERT_TRUE(built);
    EXPECT_FALSE(other.bounds.At(BoundWithId(other, 4)).IsOnAxis());
}

TEST(GridBuild, FindsTheCellOfAPoint) {
    TGrid grid;
    ASSERT_EQ(platform::Utf16ToUtf8(grid.ReadGrid(DataFile("lamp.kvr"), u"%Geometry", 1)), "");
    ASSERT_TRUE(grid.Build());
    struct Case {
        double x, y;
        int cell, block;
    };
    const Case cases[] = {{0.25, 0.5, 1, 1}, {1.75, 0.25, 2, 1}, {1.0, 1.5, 4, 2}, {1.9, 1.9, 5, 2}, {2.5, 0.5, 0, 0}};
    for (const Case &c : cases) {
        TPoint p;
        p.x = c.x;
        p.y = c.y;
        int block = -1;
        EXPECT_EQ(grid.FindCell(block, p), c.cell) << c.x << " " << c.y;
        EXPECT_EQ(block, c.block);
    }
}

TEST(GridBuild, ThirdStretchOfOneLineFailsTheBuild) {
    StructuredBlock a{{0, 1}, {0, 1}, {1, 2, 3, 4}};
    StructuredBlock b{{0, 1}, {1, 2}, {3, 5, 6, 7}};
    StructuredBlock c{{1, 2}, {1, 2}, {3, 8, 9, 10}};  // claims line 3 as well
    TGrid grid;
    MessageCapture messages;
    bool built = true;
    ReadAndBuild(grid, ProjectText({a, b, c}), built);
    EXPECT_FALSE(built);
    EXPECT_TRUE(messages.Contains("Error: ID corresponding more then two bounds."));
}

// A stretch that lists a cell without an edge on it (code 0) fails its bound,
// which is named with the blocks it lies on: its ID alone names only an edge.
TEST(GridBuild, AFailedBoundIsNamedWithItsBlocks) {
    StructuredBlock lower{{0, 0.5, 1}, {0, 1}, {1, 2, 3, 4}};
    StructuredBlock upper{{0, 1}, {1, 2}, {3, 5, 6, 7}};
    const std::string text = ReplaceFirst(ProjectText({lower, upper}), "2 3 6 5 -1 -2 -3 1", "2 3 6 5 -1 -2 0 1");
    TGrid grid;
    MessageCapture messages;
    bool built = true;
    ReadAndBuild(grid, text, built);
    EXPECT_FALSE(built);
    std::string all;
    for (const std::string &line : messages.Take())
        all += line + "\n";
    EXPECT_NE(all.find("Error: failed to tranform bound ID=3.\nError: Bound ID=3 lies on block \"No Name\" (ID=1) and "
                       "block \"No Name\" (ID=2).\n"),
              std::string::npos)
        << all;
}

TEST(GridBuild, ZeroAreaCellFailsAndIsNamed) {
    const std::string text =
        "%Geometry\n%END\n%GRIDS\n%GRID1\npoints=4\ncells=2\ntype=triangle\n0 0 1 0 1 1 2 2\n%\n"
        "1 2 3 -1 -1 2  1 3 4 1 -1 -1\n%\n1\n2\n 1 2\n0\n%END\n%BLOCKS\n#BLOCK_1\n#LINES 1\n#GRID #GR1\n%END\n";
    // The file's reading refuses it, naming the cell's line, before any build.
    TempFolder folder;
    WriteBytes(folder.File("p.kvr"), text);
    TGrid grid;
    EXPECT_EQ(platform::Utf16ToUtf8(grid.ReadGrid(folder.File("p.kvr"), u"%Geometry", 1)),
              "Error: Invalid project file. Cell 2 (line 10) has zero area. Section %GRIDS, %GRID1.");
}

TEST(GridBuild, ClockwiseCellsTurnCounterClockwise) {
    TGridBlock block;
    block.SetNodeCount(3);
    block.NodeAt(2).x = 1;
    block.NodeAt(3).y = 1;
    block.SetCellCount(1);
    TCell &cell = block.CellAt(1);
    cell.SetNodeCount(3);
    cell.nodes = {0, 1, 3, 2};  // clockwise
    cell.neighbours = {0, -7, -8, -9};
    block.ComputeCellGeometry();
    EXPECT_DOUBLE_EQ(cell.area, 0.5);
    EXPECT_EQ(cell.nodes, (std::vector<int>{0, 1, 2, 3}));
    // Each code stays on its edge: 1-3 was -7, now edge 3 (3 to 1).
    EXPECT_EQ(cell.neighbours, (std::vector<int>{0, -9, -8, -7}));
    EXPECT_NEAR(cell.equivalentRadius, std::sqrt(0.5 / M_PI), 1e-15);
}

TEST(GridBuild, CellGeometryInThreeDimensions) {
    // A unit square tilted about the x axis by 90 degrees: the plane y = 2.
    TGridBlock block;
    block.SetNodeCount(4);
    const double coords[4][3] = {{0, 2, 0}, {1, 2, 0}, {1, 2, 1}, {0, 2, 1}};
    for (int i = 1; i <= 4; ++i) {
        block.NodeAt(i).x = coords[i - 1][0];
        block.NodeAt(i).y = coords[i - 1][1];
        block.NodeAt(i).z = coords[i - 1][2];
    }
    block.SetCellCount(2);
    block.CellAt(1).SetNodeCount(4);
    block.CellAt(1).nodes = {0, 1, 2, 3, 4};
    block.CellAt(2).SetNodeCount(3);
    block.CellAt(2).nodes = {0, 1, 2, 3};
    block.ComputeCellGeometry3D();
    for (int c = 1; c <= 2; ++c) {
        const TCell &cell = block.CellAt(c);
        EXPECT_NEAR(std::fabs(cell.normal.y), 1, 1e-12);
        EXPECT_NEAR(cell.normal.x, 0, 1e-12);
        EXPECT_NEAR(cell.area, c == 1 ? 1 : 0.5, 1e-12);
        EXPECT_NEAR(cell.centre.y, 2, 1e-12);
    }
    // Least-squares plane: offset -1/|(a, b, c)| = -2 with normal (0, 1, 0).
    EXPECT_NEAR(block.CellAt(1).normal.y * block.CellAt(1).planeOffset, -2, 1e-12);
}

TEST(GridBuild, LocalFrameIsRightHanded) {
    TPoint z, y;
    z.x = 1;
    z.y = 1;
    z.z = 1;
    y.y = 1;
    TLocalFrame frame;
    ASSERT_TRUE(frame.Build(z, y));
    TPoint v = z;
    frame.ToLocal(v);
    EXPECT_NEAR(v.x, 0, 1e-12);
    EXPECT_NEAR(v.y, 0, 1e-12);
    EXPECT_NEAR(v.z, std::sqrt(3.0), 1e-12);
    TPoint w;
    w.x = 0.3;
    w.y = -2;
    w.z = 5;
    TPoint back = w;
    frame.ToLocal(back);
    frame.ToGlobal(back);
    EXPECT_NEAR(back.x, w.x, 1e-12);
    EXPECT_NEAR(back.y, w.y, 1e-12);
    EXPECT_NEAR(back.z, w.z, 1e-12);
    // z parallel to the hint: a perpendicular is chosen.
    TLocalFrame parallel;
    ASSERT_TRUE(parallel.Build(y, y));
    EXPECT_NEAR(parallel.y.x * y.x + parallel.y.y * y.y + parallel.y.z * y.z, 0, 1e-12);
}

}  // namespace
