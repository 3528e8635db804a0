/*
 * Tests the results reader end to end: a text is built in memory, written to a scratch file and
 * read into a ViewComplete, and the outcome is checked through the returned message and the tables
 * it filled. Faults are made by replacing single lines of one valid record, so an expected line
 * number follows from the numbering of that record. Blocks behind the record, view files, reloads
 * and progress reports are tested on the same base. A reading starts from a cleared view unless
 * one-frame mode is asked for, so a test may read many files in turn.
 */
#include "viewer/model/VvComplete.h"

#include "platform/Clock.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace viewer {
namespace {

// One small record; lines are replaced by number (1-based) to inject faults.
const std::vector<std::string> BaseRecord = {
    "#version 5", "A f1", "Cat", "#materials", "1", "1 Glass", "#end",          // 1-7
    "#points", "3", "0 0", "1 0", "0 1", "#end",                                 // 8-13
    "#blocks", "1", "ID=1 B1 kind=1 mat=1 NCells=1", "#end",                    // 14-17
    "#boundaries", "1", "1 2", "#end",                                           // 18-21
    "#cuvette' boundaries", "0", "#end",                                         // 22-24
    "#cells", "1", "0.3 0.3 3 1 2 3", "#end",                                    // 25-28
    "#points_values", "1 T,[K]", "1", "2", "3", "#end",                          // 29-34
    "#cells_values", "0", "#end",                                                // 35-37
    "#BOUNDARIES", "0", "#end",                                                  // 38-40
    "#vectors", "1 x #end",                                                      // 41-42
    "#TEXT", "{B+CR}Alarm{B-CB} ok", "#end"};                                    // 43-45

std::string Record(std::vector<std::pair<int, std::string>> changes = {}, const std::string &tail = "") {
    std::vector<std::string> lines = BaseRecord;
    for (const auto &[line, text] : changes)
        lines[std::size_t(line - 1)] = text;
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text + tail;
}

// Members are built in the order they are declared, and file calls scratch.Root(), so scratch has
// to stay above it. The view comes last and is therefore destroyed first, while the folder and the
// dialogs still exist.
class ReadResultsTest : public ::testing::Test {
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
    // Returns the reader's message, empty on success. The text is written in binary mode, so its
    // line ends reach the reader as given, and the unnamed stream is closed at the end of its
    // statement, before the reader opens the file. Clearing first makes a call independent of the
    // one before; one-frame mode leaves that out, so that the frames of successive files add up in
    // the same view.
    std::string Read(const std::string &text, const std::string &fixedName = "", bool oneFrame = false) {
        std::ofstream(file, std::ios::binary) << text;
        if (!oneFrame)
            view.Clear(ViewMain::ClearAll);
        std::string error;
        view.ReadResultsFile(file, fixedName, error, oneFrame);
        return error;
    }

    testing::ScratchFolder scratch;
    testing::RecordingDialogs dialogs;
    // The name is appended straight to Root(), so Root() has to end with a separator for the file
    // to lie inside the folder.
    std::string file = scratch.Root() + "r.cgs";
    ViewComplete view;
};

TEST_F(ReadResultsTest, ASmallRecord) {
    ASSERT_EQ(Read(Record()), "");
    ASSERT_EQ(view.categories.size(), 1u);
    EXPECT_EQ(view.categories[0].name, "Cat");
    EXPECT_EQ(view.categories[0].flags, "A");
    ASSERT_EQ(view.frames.size(), 1u);
    EXPECT_EQ(view.frames[0].name, "f1");
    EXPECT_EQ(view.points[2].y, -1);  // y stored negated
    // Cell values are the mean of the vertices' point values.
    EXPECT_EQ(view.cellValues, std::vector<double>{2});
    EXPECT_EQ(view.VariableName(1), "T,[K]");
    // The vectors pair "1" stands for U, V.
    ASSERT_EQ(view.vectorPairs.size(), 1u);
    EXPECT_EQ(view.vectorPairs[0].first, "U");
    EXPECT_EQ(view.vectorPairs[0].second, "V");
    // The marks in braces stay in the text as written; only the line end changes, from CR LF to
    // LF.
    EXPECT_EQ(view.pendingReport, "{B+CR}Alarm{B-CB} ok\n");
    EXPECT_EQ(view.cellIndex.size(), 1u);
}

TEST_F(ReadResultsTest, ReaderMessages) {
    const std::string hatch63(63, '1');
    // The count and the list agree on 101 names, so the number of variables is all that is wrong
    // with the line.
    std::string manyNames = "101";
    for (int i = 1; i <= 101; ++i)
        manyNames += " v" + std::to_string(i);
    const std::string polyline = "#POLYLINES Plot\r\nmirror=Left\r\n";
    const struct {
        const char *name;
        std::string text;
        std::string message;
    } cases[] = {
        {"header", Record({{1, "#versio 5"}}), "Line 1.\r\"#version\" expected."},
        {"version", Record({{1, "#version five"}}), "Line 1.\rInteger value expected."},
        {"colour", Record({{6, "1 Glass C=red"}}), "Line 6.\rInvalid color value."},
        {"hatch", Record({{6, "1 Glass H=" + hatch63}}), "Line 6.\rInvalid hatch value."},
        {"option", Record({{6, "1 Glass X=1"}}), "Line 6.\r\"C=\" or \"H=\" expected."},
        {"point count", Record({{9, "three"}}), "Invalid file version"},
        {"material", Record({{16, "ID=1 B1 kind=1 mat=2 NCells=1"}}),
         "Line 16.\r\rBlock B1\rMaterial not found."},
        {"16-bit id", Record({{16, "ID=70000 B1 kind=1 mat=1 NCells=1"}}), "Line 16.\rInvalid value."},
        {"boundary point", Record({{20, "1 9"}}), "Line 20.\rInvalid point number."},
        {"cell count", Record({{26, "2"}}),
         "Line 26.\rNumber of cells and number of cells in blocks are different."},
        {"vertex beyond", Record({{27, "0.3 0.3 3 1 2 4"}}), "Line 27.\rInvalid point number."},
        {"vertex 0", Record({{27, "0.3 0.3 3 0 2 3"}}), "Line 27.\rInvalid point number."},
        {"no vertices", Record({{27, "0.3 0.3 0"}}), "Line 27.\rInvalid value."},
        {"101 vertices", Record({{27, "0.3 0.3 101 1 2 3"}}), "Line 27.\rInvalid value."},
        {"value", Record({{32, "x"}}), "Line 32.\rInvalid value."},
        {"real beyond a double", Record({{11, "1e400 0"}}), "Line 11.\rInvalid value."},
        {"cell centre beyond a double", Record({{27, "0.3 -1e400 3 1 2 3"}}), "Line 27.\rInvalid value."},
        {"boundary tables", Record({{39, "70000"}}), "Line 39.\rInvalid value."},
        // Counts beyond the file read on until the file says otherwise.
        {"point count", Record({{9, "2000000000"}}),
         "Section  #points\rLine 13, positions 1 - 5.\rReal value expected."},
        {"cell count", Record({{16, "ID=1 B1 kind=1 mat=1 NCells=999999999"}, {26, "999999999"}}),
         "Section  #cells\rLine 28, positions 1 - 5.\rReal value expected."},
        {"hidden first", Record({{36, "2 $h T 1 2"}}), "Line 36.\rHidden variables should be last ones."},
        {"name with =", Record({{36, "1 a=b 1"}}), "Line 36.\rInvalid char in variable name: \"a=b\"."},
        {"too many variables", Record({{36, manyNames}}), "Too many variables."},
        {"#ADD without end", Record({}, "#ADDTHIS\r\nx\r\n"), "Unexpected end of file."},
        {"marking count", Record({}, "#RPOINTS\r\nx\r\n"), "Line 47.\rInvalid number of marking points."},
        {"marking code", Record({}, "#RPOINTS\r\n1\r\n0 0 5 CR\r\n#END\r\n"), "Line 48.\rInvalid marking code."},
        {"marking colour", Record({}, "#RPOINTS\r\n1\r\n0 0 1 ZZ\r\n#END\r\n"), "Line 48.\rInvalid color value."},
        {"trace end", Record({}, "#TRACE\r\n2\r\n2 0 0 0 1 1 1\r\nxx\r\n"), "#end expected."},
        {"trace total", Record({}, "#TRACE\r\n2\r\n3 0 0 0\r\n"), "Line 48.\rInvalid value."},
        {"3-D points end", Record({}, "#3DPOINT\r\n1\r\n0 0 0 a\r\nzz\r\n"), "#end expected."},
        {"text position", Record({}, polyline + "$text justify=Left position=(1 2)\r\n"),
         "Line 48.\rInvalid text position."},
        {"polyline colour",
         Record({}, polyline + "$polyline \"p\" style=solid width=1 color=ZZ\r\n"),
         "Line 48.\rInvalid color value."},
        {"polyline value",
         Record({}, polyline + "$polyline \"p\" style=dash width=1 color=CR spline=no Title=\"t\" t=0\r\n"
                               "1 2\r\n1 x\r\n$end\r\n"),
         "Line 50.\rInvalid value."},
        {"ruler position",
         Record({}, polyline + "$ruler style=left position=(1,2,3) min=0 max=1 N=5 format=\"6.2F\"\r\n$end\r\n"),
         "Line 48.\rInvalid ruler position."},
        {"ruler format",
         Record({}, polyline + "$ruler style=top position=(1,2,3,4) min=0 max=1 N=5 format=\"3.3F\" $end\r\n"),
         "Line 48.\rInvalid ruler \"format\" value."},
    };
    for (const auto &c : cases) {
        // The names "point count" and "cell count" each stand for two rows, so a failure there is
        // told apart by its message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text), c.message);
    }
    // Points past 10000 in one polyline.
    std::string points;
    for (int i = 0; i <= 10000; ++i)
        points += std::to_string(i) + " 1\r\n";
    EXPECT_EQ(Read(Record({}, polyline + "$polyline \"p\" style=dotted width=1 color=CR spline=yes "
                                         "Title=\"t\" t=0\r\n" + points + "$end\r\n")),
              "Line 10049.\rToo many XY pairs.");
    // Faults come back through the returned message alone: none of the readings above may open a
    // dialog.
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ReadResultsTest, CategoriesAndFrames) {
    // Same category twice, then another; the third's header carries no frame name.
    std::string text = Record() + Record({{2, "A f2"}}) + Record({{2, "P"}, {3, "Other"}}) +
                       Record({{1, "#version 50"}, {2, "P"}, {3, "Other"}});
    // Four records give two categories of two frames each. "#version 50" opens a record just as
    // "#version 5" does.
    ASSERT_EQ(Read(text), "");
    ASSERT_EQ(view.categories.size(), 2u);
    // The flag "P" of the file is held as "D", whereas "A" is kept as it is.
    EXPECT_EQ(view.categories[1].flags, "D");
    // The reader leaves the last category current, so these are the frames of "Other". Without a
    // name in the header they are named by their number, counted from 0.
    EXPECT_EQ(view.frames.size(), 2u);
    EXPECT_EQ(view.frames[0].name, "Frame 0");
    EXPECT_EQ(view.frames[1].name, "Frame 1");
    // LoadCategory counts from 1 while the vectors count from 0. Loading swaps the frame list for
    // that of "Cat", where the second record's own name is found again.
    ASSERT_EQ(view.LoadCategory(1), "");
    EXPECT_EQ(view.frames[1].name, "f2");
    EXPECT_EQ(view.categories[0].flags, "A");

    // A second record must list the same variables.
    EXPECT_EQ(Read(Record() + Record({{36, "1 Q 5"}})), "Line 80.\rVariables list mismatch.");
    // A header in upper case is not a new record: its lines go to the tail.
    ASSERT_EQ(Read(Record() + "#VERSION 5\r\n"), "");
    EXPECT_EQ(view.frames.size(), 1u);
    // "#version" anywhere in a line ends a record, report text included.
    EXPECT_EQ(Read(Record({}, "#TEXT\r\nsee #version 5\r\n")), "Line 47.\r\"#version\" expected.");
    // A material's own colour.
    ASSERT_EQ(Read(Record({{6, "1 Glass C=255"}})), "");
    TColor color;
    std::string hatch;
    view.MaterialColor("Glass", color, hatch);
    EXPECT_EQ(color, 255);
    // "#ADD_GEOM" ends at its "#END" token or at the end of the file.
    EXPECT_EQ(Read(Record({}, "#ADD_GEOM a b\r\nc #END\r\n#TEXT\r\nlater\r\n#ADD_GEOM x")), "");
    // The "#TEXT" block between the two is still read, so the first "#ADD_GEOM" did stop at the
    // "#END" in the middle of its second line. The last one runs into the end of the file without
    // a message, unlike "#ADDTHIS" in the test above.
    EXPECT_EQ(view.pendingReport, "{B+CR}Alarm{B-CB} ok\nlater\n");
}

// Plane and three-dimensional records in one category, in either order: every
// frame reads back; the plane one has no place in space.
TEST_F(ReadResultsTest, PlaneAndThreeDimensionalRecordsShareACategory) {
    const std::string plane = Record({{2, "A plane"}});
    // The point lines carry five numbers here, the place in the plane and then the place in space:
    // "1 0 4 5 6" gives x = 1, X = 4 and, negated like y in the plane, Z = -6.
    const std::string solid = Record({{1, "#version 7"}, {2, "P solid"}, {10, "0 0 1 2 3"},
                                      {11, "1 0 4 5 6"}, {12, "0 1 7 8 9"}});
    // The mixes put the solid record last, first and in the middle, so threeD has to hold for the
    // category whichever record opens or closes it.
    for (const std::string &text : {plane + solid, solid + plane, plane + plane + solid + plane}) {
        ASSERT_EQ(Read(text), "");
        ASSERT_EQ(view.categories.size(), 1u);
        EXPECT_TRUE(view.threeD);
        for (int f = 1; f <= int(view.frames.size()); ++f) {
            SCOPED_TRACE(view.frames[std::size_t(f - 1)].name);
            ASSERT_EQ(view.LoadCategory(1), "");
            ASSERT_EQ(view.LoadFrame(f), "");
            ASSERT_EQ(view.points.size(), 3u);
            EXPECT_EQ(view.points[1].x, 1);
            const bool solidFrame = view.frames[std::size_t(f - 1)].name == "solid";
            // A plane frame has to answer 0 here, not a place left over from a solid frame that
            // was loaded before it.
            EXPECT_EQ(view.points[1].X, solidFrame ? 4 : 0);
            EXPECT_EQ(view.points[1].Z, solidFrame ? -6 : 0);
            EXPECT_EQ(view.cellValues.size(), 1u);
        }
    }
    // Plane records alone stay plane.
    ASSERT_EQ(Read(plane + plane), "");
    EXPECT_FALSE(view.threeD);
}

// The second record has 7 instead of 1 as its first point value, which makes its cell value (7 + 2
// + 3) / 3 = 4 against 2 in the first. The two numbers tell whether the group behind the second
// record has spoiled the frame before it.
TEST_F(ReadResultsTest, AGroupInTheTailLeavesTheEarlierFrameAlone) {
    const std::string group = "#POLYLINES G\r\nmirror=No\r\n#end\r\n";
    ASSERT_EQ(Read(Record() + Record({{2, "A f2"}, {31, "7"}}, group)), "");
    ASSERT_EQ(view.frames.size(), 2u);
    ASSERT_EQ(view.LoadFrame(1), "");
    EXPECT_EQ(view.cellValues, std::vector<double>{2});
    ASSERT_EQ(view.LoadFrame(2), "");
    EXPECT_EQ(view.cellValues, std::vector<double>{4});

    // With a fixed frame name the file gives one frame, holding its last record.
    ASSERT_EQ(Read(Record() + Record({{31, "7"}}, group), "run", false), "");
    ASSERT_EQ(view.frames.size(), 1u);
    ASSERT_EQ(view.LoadFrame(1), "");
    EXPECT_EQ(view.cellValues, std::vector<double>{4});
}

// One-frame mode turns a whole file into one frame: each of the two files holds two records, yet
// gives a single frame under the name passed in. The integral values are not merged in that way.
// Every record adds a point, 2 files x 2 records = 4.
TEST_F(ReadResultsTest, OneFrameModeAndIntegralValues) {
    const std::string integral = "#INTEGRAL\r\nU = 2,5\r\nJ=0.1\r\n#END\r\n";
    const std::string text = Record({}, integral) + Record({{2, "A later"}}, integral);
    // Read does not clear the view in one-frame mode, so the test empties it once, before the
    // first file.
    view.Clear(ViewMain::ClearAll);
    for (const char *name : {"run1", "run2"}) {
        ASSERT_EQ(Read(text, name, true), "");
    }
    ASSERT_EQ(view.categories.size(), 1u);
    ASSERT_EQ(view.frames.size(), 2u);
    EXPECT_EQ(view.frames[0].name, "run1");
    EXPECT_EQ(view.frames[1].name, "run2");
    EXPECT_EQ(view.pointCount, 4);
    // The line "U = 2,5" is read with blanks around its sign and with a decimal comma, and the
    // name is found in small letters too. Point 4 comes from the last record of the second file.
    EXPECT_EQ(view.Value(view.FindQuantity("u"), 4), 2.5);
}

// An empty record of six lines in the category named.
std::string EmptyRecord(const std::string &category) {
    return "#version 5\nP\n" + category +
           "\n#materials 0 #end #points\n0\n#end #blocks 0 #end #boundaries 0 #end "
           "#cuvette' boundaries 0 #end #cells 0 #end #points_values 0 #end #cells_values 0 #end "
           "#boundaries 0 #end #vectors #end\n";
}

TEST_F(ReadResultsTest, TooManyFramesOrCategories) {
    std::string text;
    for (int i = 0; i <= ViewComplete::MaxFrames; ++i)
        text += EmptyRecord("C");
    EXPECT_EQ(Read(text), "Line 30006.\rToo many frames.");
    EXPECT_EQ(view.frames.size(), 5000u);

    text.clear();
    for (int i = 0; i <= ViewComplete::MaxCategories; ++i)
        text += EmptyRecord("C" + std::to_string(i));
    // A surplus category is refused at its name, before the rest of the record: 100 records take
    // 600 lines, and the name is the third line of the next one, 603. The categories read until
    // then can still be loaded.
    EXPECT_EQ(Read(text), "Line 603.\rToo many categories.");
    EXPECT_EQ(view.categories.size(), 100u);
    EXPECT_EQ(view.LoadCategory(100), "");
    EXPECT_EQ(view.frames.size(), 1u);
}

// Too many integral values do not fail the reading: the returned message stays empty and the
// notice goes to readWarning. Each of the 501 blocks adds one point, so exactly one is too many.
TEST_F(ReadResultsTest, IntegralValuesBeyondTheTablesWarnOnce) {
    std::string blocks;
    for (int i = 1; i <= 501; ++i)
        blocks += "#INTEGRAL\r\nU=" + std::to_string(i) + "\r\n#END\r\n";
    ASSERT_EQ(Read(Record({}, blocks)), "");
    EXPECT_EQ(view.readWarning, "Too many integral values: only 500 points and 20 series are kept.");
    // Points are kept from the front: block 500 set U to 500, and block 501 is the one left out.
    EXPECT_EQ(view.Value(1, 500), 500);
    // A later reading without surplus has to empty the warning, or the notice of the old file
    // would stand for the new one.
    ASSERT_EQ(Read(Record()), "");
    EXPECT_EQ(view.readWarning, "");
}

// Data blocks may sit inside a "#TEXT" block. Their data go to tables of their own, while their
// header lines stay in the report and mark the place, and the report goes on with "after" once the
// inner blocks have ended. Both "#end" and "#END" close a block.
TEST_F(ReadResultsTest, BlocksOfTheTail) {
    const std::string tail =
        "#TEXT\r\nbefore\r\n"
        "#RPOINTS\r\n2\r\n1 2 1 CR\r\n3 4 4 cu\r\n#END\r\n"
        "#TRACE\r\n3\r\n2 0 0 0 1 1 1\r\n1 5 5 5\r\n#end\r\n"
        "#3DPOINT\r\n1\r\n1 2 3 x\r\n#END\r\n"
        "after\r\n#END\r\n"
        "#3D\r\n0 1 2 3 0.5 2\r\n1\r\n255 0 0 1 0 0 1 3 4 1 0 16\r\n#END\r\n"
        "#POLYLINES Plot one\r\nmirror=Up\r\n"
        "$text justify=Right position=(10, 20)\r\nline 1\r\n line 2\r\n$END\r\n"
        "$polyline \"p\" style=dash width=2 color=CG spline=yes Title=\"T\" t=0.5\r\n0 0\r\n3 4\r\n$end\r\n"
        "$ruler style=bottom position=(0,0,10,0) min=0 max=1 N=5 format=\"6.2F\" $end\r\n"
        "#end\r\n";
    ASSERT_EQ(Read(Record({}, tail)), "");
    EXPECT_EQ(view.pendingReport, "{B+CR}Alarm{B-CB} ok\nbefore\n#RPOINTS\n#TRACE\n#3DPOINT\nafter\n");
    ASSERT_EQ(view.markPoints.size(), 2u);
    // The second marking line is "3 4 4 cu": y is negated to -4, the code is 4, and the letters of
    // the colour may be small.
    EXPECT_EQ(view.markPoints[1].y, -4);
    EXPECT_EQ(view.markPoints[1].code, 4);
    EXPECT_EQ(view.markPoints[1].color, 0xFF0000);
    ASSERT_EQ(view.tracePoints.size(), 3u);
    // The first trace line holds two points and the second one, 3 in all as the block announces.
    // lineEnd is set on the last point of each line, which keeps (1, 1, 1) and (5, 5, 5) from
    // being joined.
    EXPECT_FALSE(view.tracePoints[0].lineEnd);
    EXPECT_TRUE(view.tracePoints[1].lineEnd);
    EXPECT_TRUE(view.tracePoints[2].lineEnd);
    ASSERT_EQ(view.spacePoints.size(), 1u);
    // A count line with the prism count alone: no frusta.
    ASSERT_EQ(view.prisms.size(), 1u);
    EXPECT_TRUE(view.pyramids.empty());
    // The prism's line begins with its colour, 255, and its last number, 16, lands in the third
    // side.
    EXPECT_EQ(view.prisms[0].color, 255);
    EXPECT_EQ(view.prisms[0].sides[2], 16);
    EXPECT_EQ(view.zFactor, 2);
    EXPECT_TRUE(view.Has3dData());

    // The group sits in its own stream; showing it brings its objects back.
    ASSERT_EQ(view.groups.size(), 1u);
    EXPECT_EQ(view.groups[0].title, "Plot one");
    EXPECT_EQ(view.groups[0].mirror, 'U');
    // The objects are emptied first, so those checked below can only have come from the stream of
    // the group.
    view.ClearObjects();
    ASSERT_EQ(view.LoadPolyline(1), "");
    EXPECT_EQ(view.contentKind, ViewMain::ContentPolylines);
    ASSERT_EQ(view.objects.size(), 3u);
    // The lines of a text are joined by LF, and the leading blank of the second one is kept.
    EXPECT_EQ(view.objects[0].text, "line 1\n line 2");
    EXPECT_EQ(view.objects[0].points[0].y, -20);
    EXPECT_NEAR(view.objects[1].length, 5, 1e-5);  // measured along the (straight) spline
    EXPECT_EQ(view.objects[1].color, 0x008000);
    // For a ruler the text field holds the number format.
    EXPECT_EQ(view.objects[2].text, "6.2F");
    // Back to the results.
    ASSERT_EQ(view.LoadCategory(1), "");
    ASSERT_EQ(view.LoadFrame(1), "");
    EXPECT_EQ(view.NCells(), 1);
    EXPECT_EQ(view.markPoints.size(), 2u);
}

// Groups of drawing objects: a quoted title, the extents of texts, and every
// style through a view file.
TEST_F(ReadResultsTest, DrawingObjectGroupsThroughAViewFile) {
    const std::string tail =
        "#POLYLINES \"My plot\"\r\nmirror=No\r\n"
        "$text justify=Center position=(10, 20)\r\nWide label text\r\n$END\r\n"
        "$text justify=Right position=(10, 30)\r\nx\r\n$END\r\n"
        "#end\r\n"
        "#POLYLINES Mixed\r\nmirror=Left\r\n"
        "$text justify=Right position=(1, 2)\r\nlabel\r\n$END\r\n"
        "$polyline \"p\" style=dotted width=3 color=CG spline=no Title=\"T\" t=0.25\r\n0 0\r\n3 4\r\n6 0\r\n$end\r\n"
        "$ruler style=top position=(0,0,10,0) min=-1 max=2.5 N=7 format=\"6.2F\" $end\r\n"
        "#end\r\n";
    ASSERT_EQ(Read(Record({}, tail)), "");
    ASSERT_EQ(view.groups.size(), 2u);
    EXPECT_EQ(view.groups[0].title, "My plot");

    // Texts alone have the size of their boxes around their places.
    ASSERT_EQ(view.LoadPolyline(1), "");
    view.ComputeExtents();
    // extents holds the least x and y, then the greatest x and y. Both texts stand at x = 10, and
    // at y = -20 and -30 in the model, so the extents of the bare places would fail all four
    // checks; the boxes of the texts have to be counted in.
    EXPECT_LT(view.extents[0], 10 - 20);
    EXPECT_GT(view.extents[2], 10 + 20);
    EXPECT_LT(view.extents[1], -30);
    EXPECT_GT(view.extents[3], -20);

    // The second group is on display when the view file is written, so the file has to bring back
    // both the list of groups and the objects shown.
    ASSERT_EQ(view.LoadPolyline(2), "");
    const std::vector<PolyObjectType> shown = view.objects;
    const std::string viewFile = scratch.Root() + "groups.vf";
    ASSERT_EQ(view.ReadWriteViewFile('W', false, viewFile), "");
    // A second view proves that everything compared below came out of the file. It does not belong
    // to the fixture, so the test destroys it itself.
    ViewComplete back;
    back.Create(false, nullptr);
    ASSERT_EQ(back.ReadWriteViewFile('R', false, viewFile), "");
    ASSERT_EQ(back.contentKind, ViewMain::ContentPolylines);
    ASSERT_EQ(back.groups.size(), 2u);
    EXPECT_EQ(back.groups[1].mirror, 'L');
    ASSERT_EQ(back.objects.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        const PolyObjectType &a = shown[i], &b = back.objects[i];
        EXPECT_EQ(b.kind, a.kind);
        EXPECT_EQ(b.style, a.style);
        EXPECT_EQ(b.width, a.width);
        EXPECT_EQ(b.color, a.color);
        EXPECT_EQ(b.text, a.text);
        EXPECT_EQ(b.title, a.title);
        // t and length are compared in single precision, while the other numbers have to match
        // exactly.
        EXPECT_FLOAT_EQ(float(b.t), float(a.t));
        EXPECT_FLOAT_EQ(float(b.length), float(a.length));
        EXPECT_EQ(b.minimum, a.minimum);
        EXPECT_EQ(b.maximum, a.maximum);
        EXPECT_EQ(b.intervals, a.intervals);
        ASSERT_EQ(b.points.size(), a.points.size());
        for (std::size_t k = 0; k < a.points.size(); ++k) {
            EXPECT_EQ(b.points[k].x, a.points[k].x);
            EXPECT_EQ(b.points[k].y, a.points[k].y);
        }
    }
    back.Destroy();
}

TEST_F(ReadResultsTest, ReloadKeepsTheDisplaySettingsThroughApplyModel) {
    const std::string text = Record() + Record({{2, "A f2"}});
    ASSERT_EQ(Read(text), "");
    ASSERT_EQ(view.LoadFrame(1), "");
    view.variables[0].colored = false;
    view.scale = 5;
    view.SetBlockOn(0, false);
    // ApplyModel works from the stored state, so the changes above have to be stored before the
    // reload clears the view.
    view.StoreCurrent();

    // What the main window does on a reload.
    auto reload = [&] {
        view.DeleteCategoryStreams();
        view.Clear(ViewMain::ClearAll);
        std::string error;
        view.ReadResultsFile(file, "", error, false);
        EXPECT_EQ(error, "");
        // After the reading the flag is back at its default, so the false found after a reload can
        // only come from ApplyModel.
        EXPECT_TRUE(view.variables[0].colored);
        return view.ApplyModel();
    };
    ASSERT_EQ(reload(), "");
    EXPECT_EQ(GetReleasedTempNumbers(), "");
    EXPECT_EQ(view.currentFrame, 2);  // as the reader left it
    EXPECT_FALSE(view.variables[0].colored);
    EXPECT_EQ(view.scale, 5);
    EXPECT_FALSE(view.IsBlockOn(0));

    // A model's user variables are counted again in the reloaded frames; one
    // that no longer compiles is named.
    view.AddVariable("D=T*2", "T");
    view.variables[1].colored = false;
    view.StoreCurrent();
    EXPECT_EQ(reload(), "");
    ASSERT_EQ(view.VariableName(2), "D=T*2");
    EXPECT_FALSE(view.variables[1].colored);
    // The variable was added once, with a single frame loaded, yet it has to be present in both
    // frames of the reloaded file.
    for (int f = 1; f <= 2; ++f) {
        ASSERT_EQ(view.LoadFrame(f), "");
        ASSERT_EQ(view.nCellValues, 2u);
        EXPECT_DOUBLE_EQ(view.CellValue(1, 1), 4);  // twice the mean of 1, 2 and 3
    }
    // The file has no quantity Q, so E cannot be counted. Only E is lost: T and D remain, and the
    // display settings are applied although a message is returned.
    view.AddVariable("E=Q*2", "Q");
    view.StoreCurrent();
    EXPECT_EQ(reload(), "Can't recount variable \"E\".");
    EXPECT_EQ(view.VariableCount(), 2);
    EXPECT_FALSE(view.variables[0].colored);

    // No category of the same key: nothing applies, nothing is left behind.
    view.StoreCurrent();
    view.DeleteCategoryStreams();
    ASSERT_EQ(Read(Record({{3, "Another"}})), "");
    EXPECT_EQ(view.ApplyModel(), "Can't apply model.");
    EXPECT_EQ(GetReleasedTempNumbers(), "");
}

// Counts what the reader shows.
class CountingProgress final : public ReadProgressSink {
  public:
    void ShowBar(float fraction) override { bars.push_back(fraction); }
    void ShowTitle(const std::string &base, int) override {
        ++titles;
        lastBase = base;
    }
    void RestoreTitle() override { ++restored; }
    std::vector<float> bars;
    int titles = 0, restored = 0;
    std::string lastBase;
};

// The reader sees time only through the tick source, so the throttling is tested by moving a
// number and without waiting.
TEST_F(ReadResultsTest, ProgressIsThrottledByTheClock) {
    std::uint32_t now = 1000;
    platform::ScopedTickSource clock([&] { return now; });
    CountingProgress progress;
    view.progress = &progress;
    const std::string text = Record() + Record() + Record();
    ASSERT_EQ(Read(text), "");
    // The clock stood still: only the final full bar.
    EXPECT_EQ(progress.bars, std::vector<float>{1});
    EXPECT_EQ(progress.titles, 0);
    EXPECT_EQ(progress.restored, 1);

    // Every step 150 ms later: bars each time, the title every other time at most.
    CountingProgress moving;
    view.progress = &moving;
    // Each question for the time moves the clock on by 75, so the reader sees time pass during the
    // reading. This source is nested in the first one and ends before it.
    platform::ScopedTickSource ticking([&] { return now += 75; });
    ASSERT_EQ(Read(text), "");
    EXPECT_GT(moving.bars.size(), 3u);
    EXPECT_GT(moving.titles, 0);
    EXPECT_LT(std::size_t(moving.titles), moving.bars.size());
    EXPECT_EQ(moving.lastBase, "View");
    // moving ends with this test, while TearDown still works on the view, so the view must not
    // keep its address.
    view.progress = nullptr;
}

// Cuts a complete file after each of its lines and reads every piece, so the end of the file is
// met at every line of the format. A piece may read with or without a message, but none may open a
// dialog, and at least one has to be refused.
TEST_F(ReadResultsTest, EveryPrefixOfASolverFileReads) {
    std::ifstream in(LUCIDRA_SOURCE_DIR "/solver/model/tests/golden/lamp_ht.cgs", std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    ASSERT_EQ(Read(text), "");
    EXPECT_EQ(view.categories.size(), 1u);
    int messages = 0;
    // end is the position of a LF, so a piece of end + 1 characters includes it. Each piece is
    // written and read from its beginning, so the time grows with the square of the number of
    // lines.
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1))
        messages += Read(text.substr(0, end + 1)).empty() ? 0 : 1;
    EXPECT_GT(messages, 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace viewer
