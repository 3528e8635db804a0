/*
 * Covers the arc parameters, the reading of a geometry dump into a DwSystem and the update of an
 * OLedLinc from the same dump. Both reading tests write Dump to a temporary folder and pass its
 * path on. Each also feeds a dump without usable content and checks that the earlier data stays.
 */
#include "circuit/DwSystem.h"

#include "circuit/WText.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <numbers>

namespace {

// A missing key fails the expectation, which prints the whole text, but the test goes on.
double Param(const std::u16string &text, const char16_t *key) {
    double value = -99;
    EXPECT_TRUE(GetParamDouble(text, key, value)) << ToU8(text);
    return value;
}

// Clears the caller's points first, so numbering starts at 1 on every call. Three points are the
// start, a point on the way and the end; two are the centre and a point of a full circle.
DwLine Arc(std::vector<DwPoint> &points, std::initializer_list<std::pair<double, double>> at) {
    points.clear();
    DwLine arc;
    arc.kind = 1;
    for (auto [x, y] : at) {
        points.push_back({static_cast<int>(points.size()) + 1, 0, x, y});
        arc.points.push_back(static_cast<int>(points.size()));
    }
    ComputeArc(arc, points);
    return arc;
}

// A dump as the hub writes it: a 1 x 0.5 rectangle of four lines, a full circle of
// radius 2 around (3, 0), two dice of type W and one block without a tag.
const char *Dump = "%ActiveGeometry\nVersion=3;\nNumber of points=5\n"
                   "Point#1=11 0 0\nPoint#2=12 1 0\nPoint#3=13 1 0.5\nPoint#4=14 0 0.5\nPoint#5=15 3 0\n"
                   "Number of lines=4\nLine#1=21 1 2\nLine#2=22 2 3\nLine#3=23 3 4\nLine#4=24 4 99\n"
                   "Number of arcs=1\nArc#1=31 0 5 2\nNumber of splains=0\n%END\n"
                   "%BLOCKS\n#BLOCK_4\n#LINES 21 -22\n 23\n#WHAT W\n#NAME left die \n#FEATURES\n#GRID #GR4\n"
                   "#BLOCK_9\n#LINES 24\n#WHAT -\n#NAME -\n#FEATURES\n#GRID #GR9\n"
                   "#BLOCK_2\n#LINES 31 77\n#WHAT W\n#NAME -\n#FEATURES\n#GRID #GR2\n%END\n";

// The file is closed when the function returns, so its text is complete on disk before the caller
// opens the path.
std::u16string WriteFile(QTemporaryDir &folder, const char *name, const QByteArray &text) {
    QFile file(folder.path() + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return QFileInfo(file).absoluteFilePath().toStdU16String();
}

}  // namespace

TEST(DwSystem, Arcs) {
    std::vector<DwPoint> points;
    DwLine half = Arc(points, {{1, 0}, {0, 1}, {-1, 0}});
    EXPECT_NEAR(Param(half.param, u"xc"), 0, 1e-12);
    EXPECT_NEAR(Param(half.param, u"yc"), 0, 1e-12);
    EXPECT_NEAR(Param(half.param, u"r"), 1, 1e-12);
    EXPECT_NEAR(Param(half.param, u"fi"), 0, 1e-12);
    // The angle is kept with four decimals, as the text dfi=-4.7124 below shows, hence the wider
    // tolerance than for centre and radius.
    EXPECT_NEAR(Param(half.param, u"dfi"), std::numbers::pi, 1e-4);

    // From (1, 0) down through (0, -1) and on to (0, 1) is a clockwise turn of 270 degrees: -3 *
    // pi / 2 = -4.7124. The middle point decides the direction; the short way would be +90
    // degrees.
    DwLine around = Arc(points, {{1, 0}, {0, -1}, {0, 1}});
    EXPECT_NE(around.param.find(u"dfi=-4.7124;"), std::u16string::npos) << ToU8(around.param);
    DwLine quarter = Arc(points, {{1, 0}, {0.7071, 0.7071}, {0, 1}});
    EXPECT_NEAR(Param(quarter.param, u"dfi"), std::numbers::pi / 2, 1e-4);
    DwLine circle = Arc(points, {{0, 0}, {2, 0}});
    EXPECT_NEAR(Param(circle.param, u"r"), 2, 1e-12);
    EXPECT_NEAR(Param(circle.param, u"dfi"), 2 * std::numbers::pi, 1e-4);
    EXPECT_TRUE(Arc(points, {{0, 0}, {1, 1}, {2, 2}}).param.empty()) << "collinear";
}

TEST(DwSystem, OutlineOfADump) {
    QTemporaryDir folder;
    DwSystem dw;
    ASSERT_EQ(dw.ReadDiceOutline(WriteFile(folder, "a.in", Dump)), u"");
    ASSERT_EQ(dw.NPoints(), 5);
    EXPECT_EQ(dw.points[4].id, 15);
    ASSERT_EQ(dw.curves.size(), 5u);
    EXPECT_EQ(dw.curves[3].points.size(), 1u) << "point 99 ends the record";
    EXPECT_EQ(dw.curves[4].kind, 1);
    ASSERT_EQ(dw.blocks.size(), 3u);
    // Block 9 has "-" for its type: it stays in the list but is not counted as a LED.
    EXPECT_EQ(dw.nLedBlocks, 2);
    // Blocks name curves by id, and the reader turns these into 1-based positions: 21, -22 and 23
    // become 1, 2 and 3. The minus is dropped, and the list runs on over the line break.
    EXPECT_EQ(dw.blocks[0].curves, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(dw.blocks[2].curves, (std::vector<int>{5})) << "unknown curve 77 dropped";
    std::u16string name;
    EXPECT_TRUE(GetParamValue(dw.blocks[0].param, u"NAME", name));
    EXPECT_EQ(name, u"left die") << "a name keeps its blanks";
    // Takes the id from the dump and returns the 1-based position, here the second block.
    EXPECT_EQ(dw.FindDwBlock(9), 2);
    // The circle around (3, 0) through (1, 0) widens the box of the points.
    EXPECT_DOUBLE_EQ(dw.xMin, 0);
    // Centre 3 plus radius 2 gives 5, while the points alone end at x = 3.
    EXPECT_NEAR(dw.xMax, 5, 1e-9);
    EXPECT_NEAR(dw.yMin, -2, 1e-9);
    EXPECT_NEAR(dw.yMax, 2, 1e-9);

    EXPECT_EQ(dw.ReadDiceOutline(WriteFile(folder, "b.in", "%ActiveGeometry\nNumber of points=0\n%END\n")),
              u"Error: Section not found.");
    EXPECT_EQ(dw.blocks.size(), 3u) << "kept";
    EXPECT_EQ(dw.ReadDiceOutline(u"/nonexistent/a.in"), u"Error: File not found.");
}

TEST(DwSystem, BlockListMatchesDiceById) {
    QTemporaryDir folder;
    OLedLinc linc;
    // Added in the order 2, 4, while the dump lists 4 before 2, so matching by position would swap
    // the settings. Settings and N are derived from the id to show whose they are.
    for (int id : {2, 4}) {
        OBlockLed b;
        b.id = id;
        b.ledTypeName = u"W";
        b.settings = u"a=" + ToU16(std::to_string(id)) + u";";
        b.N = 10 + id;
        linc.AddBlock(b);
    }
    ASSERT_TRUE(ReadBlockList(WriteFile(folder, "a.in", Dump), linc));
    // The dump's order wins and block 9, which has no type, is left out. Die 4 comes first with
    // its own N of 10 + 4 = 14 and takes its name from the dump.
    ASSERT_EQ(linc.Nblock(), 2);
    EXPECT_EQ(linc.Block(1).id, 4);
    EXPECT_EQ(linc.Block(1).name, u"left die");
    EXPECT_EQ(linc.Block(1).settings, u"a=4;") << "renumbered dice keep their own currents";
    EXPECT_EQ(linc.Block(1).N, 14);
    EXPECT_EQ(linc.Block(2).id, 2);
    EXPECT_EQ(linc.Block(2).settings, u"a=2;");
    // A dump without blocks returns false and leaves the two dice in place.
    EXPECT_FALSE(ReadBlockList(WriteFile(folder, "b.in", "%ActiveGeometry\n%END\n"), linc));
    EXPECT_EQ(linc.Nblock(), 2);
}
