// The Grids page's panel without its window: the checks of the entries, the step
// buttons, applying a setting to the two-block lamp and the debug points file.

#include "geometry/model/GridPanel.h"
#include "geometry/model/tests/LampFixture.h"

namespace {

// Each row fills a fresh entry with the typed texts and compares the error CheckGridParam returns
// letter by letter, an empty text meaning accepted. The rows walk along the limits: 65535 passes
// and 65536 does not, a coefficient of 2.0 passes and 2.01 does not.
TEST(GridPanel, EntriesCheckedInOrder) {
    struct Case {
        const char *name;
        int subMode;
        const char *intervals, *power, *coefficient;
        bool delaunay;
        const char *error;
        // n, ratio, shown and note are compared for accepted rows alone; a row with an error text
        // leaves the loop body before them.
        int n;
        float ratio;
        // shown is the corrected power as text, "5" for a typed 7; it stays empty when the power
        // was taken as typed.
        const char *shown, *note;
    };
    const char *lower = "Refinement parameter lower than 1; is assigned equal to 1.";
    const char *high = "Refinement parameter is too high; reduced to 5.";
    const char *delaunay = "Invalid Delaney grid parameter;\nShould be from 1.0 to 2.0";
    const Case cases[] = {
        {"no intervals", 4, " ", "1", "1.25", true, "Specify the number of intervals.", 0, 1, "", ""},
        {"zero intervals", 4, "0", "1", "1.25", true, "Invalid number of intervals.", 0, 1, "", ""},
        {"65536 does not fit the field", 4, "65536", "1", "1.25", true, "Invalid number of intervals.", 0, 1, "", ""},
        {"a sign", 4, "+5", "1", "1.25", true, "Invalid number of intervals.", 0, 1, "", ""},
        {"65535 fits", 4, "65535", "1", "1.25", true, "", 65535, 1, "", ""},
        {"power read in Grid by Block only", 4, "10", "x", "1.25", true, "", 10, 1, "", ""},
        {"power 0.5 raised to 1", 1, "10", "0.5", "1.25", true, "", 10, 1, "1", lower},
        {"power 7 reduced to 5", 1, "10", "7", "1.25", true, "", 10, 5, "5", high},
        {"power 1,5 with a comma", 1, "10", "1,5", "1.25", true, "", 10, 1.5f, "", ""},
        {"empty power is 1", 1, "10", "", "1.25", true, "", 10, 1, "", ""},
        {"power no number", 1, "10", "x", "1.25", true, "Error in the refinement parameter.", 0, 1, "", ""},
        {"coefficient 2.0", 4, "10", "", "2.0", true, "", 10, 1, "", ""},
        {"coefficient 1,5", 4, "10", "", "1,5", true, "", 10, 1, "", ""},
        {"coefficient 2.01", 4, "10", "", "2.01", true, delaunay, 0, 1, "", ""},
        {"coefficient 0.99", 4, "10", "", "0.99", true, delaunay, 0, 1, "", ""},
        {"coefficient unread without Delaunay", 4, "10", "", "9", false, "", 10, 1, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GridPanelEntry e;
        e.subMode = c.subMode;
        e.intervals = c.intervals;
        e.power = c.power;
        e.coefficient = c.coefficient;
        e.delaunay = c.delaunay;
        e.law = 1;
        EdgeGridRecType s;
        QString note, shown;
        EXPECT_EQ(CheckGridParam(e, s, note, shown), QString::fromLatin1(c.error));
        if (*c.error) continue;
        EXPECT_EQ(s.Intervals, c.n);
        EXPECT_FLOAT_EQ(s.Ratio, c.ratio);
        // Every row enters law 1, but the result keeps it only for sub-mode 1; the rows with
        // sub-mode 4 expect law 3 instead.
        EXPECT_EQ(s.Law, c.subMode == 1 ? 1 : 3);
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        EXPECT_EQ(note, QString::fromLatin1(c.note));
    }
}

// The step is added to the typed number and the sum held within the field's range: 4.95 + 0.1 =
// 5.05 gives "5.0" and 1.5 - 1 = 0.5 gives "1.0". Text that is no number yields the lower limit.
TEST(GridPanel, StepButtonsKeepTheirRanges) {
    EXPECT_EQ(StepIntervals("1", -1), "1");
    EXPECT_EQ(StepIntervals("0", -1), "1");
    EXPECT_EQ(StepIntervals("x", 1), "1");
    EXPECT_EQ(StepIntervals("7", 1), "8");
    EXPECT_EQ(StepIntervals("65535", 1), "65535");
    // A number too large for the field is treated like unreadable text: the answer is 1, not the
    // upper limit 65535.
    EXPECT_EQ(StepIntervals("999999", 1), "1");
    EXPECT_EQ(StepPower("4.95", 0.1), "5.0");
    EXPECT_EQ(StepPower("1,5", -1), "1.0");
    EXPECT_EQ(StepPower("x", 1), "1.0");
    EXPECT_EQ(StepCoefficient("1.99", 0.1), "2.00");
    EXPECT_EQ(StepCoefficient("1.25", -0.01), "1.24");
    EXPECT_EQ(StepCoefficient("", 0.1), "1.00");
}

class GridPanelLamp : public LampTest {
  public:
    // Returns a copy of the edge's setting as the given block holds it, so call it again after
    // each change. An edge shared by two blocks can be asked for from either side.
    EdgeGridRecType Setting(int block, std::int32_t edge) {
        EdgeGridRecType s;
        doc->GetEdgeGridParam(block, edge, s);
        return s;
    }
};

// Applying a setting also runs the mesher, so the fake program has to be in place before
// ApplyGridParam is called.
TEST_F(GridPanelLamp, GridByEdgesAppliesAndRegenerates) {
    UseFakeMesher(UpperBlockMesh());
    const LampBlocks lamp = BuildLamp(*doc);
    GridPanelEntry e;
    e.intervals = "10";
    e.coefficient = "1,5";
    // Clearing first makes the bottom edge the whole selection that the setting is applied to.
    doc->UnselectAll(false);
    doc->SelectById('Y', lamp.bottom);
    const GridApplyOutcome out = ApplyGridParam(*doc, e, 0);
    EXPECT_EQ(out.error, QString());
    EXPECT_EQ(Setting(lamp.lower, lamp.bottom).Intervals, 10);
    // The coefficient is kept in the grid options as typed, with its comma, and not rewritten as
    // 1.5.
    EXPECT_EQ(GetParam("GridCoeff", doc->GridOptions), "1,5");
    EXPECT_TRUE(editor.mainWindowEnabled);
    EXPECT_FALSE(editor.waitPanel);
    EXPECT_TRUE(doc->BlockHasGrid(lamp.lower));
}

// A refusal must leave the saved document byte for byte as it was, which is why the three rows can
// share one lamp and one saved copy.
TEST_F(GridPanelLamp, RefusalsChangeNothing) {
    const LampBlocks lamp = BuildLamp(*doc);
    doc->UnselectAll(false);
    // Saved after the selection is cleared, so that this call cannot count as a difference.
    const QByteArray before = Save(*doc);
    struct Case {
        const char *name;
        int scope;
        const char *intervals;
        const char *error;
    };
    const Case cases[] = {
        {"nothing selected", 0, "10", "No object selected."},
        {"no empty edges", 1, "10", "No empty edges found."},
        {"65536", 2, "65536", "Invalid number of intervals."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GridPanelEntry e;
        e.intervals = c.intervals;
        e.edgeScope = c.scope;
        const GridApplyOutcome out = ApplyGridParam(*doc, e, 0);
        EXPECT_EQ(out.error, QString::fromLatin1(c.error));
        EXPECT_FALSE(out.scopeBackToSelected);
        EXPECT_EQ(Save(*doc), before);
    }
    // With an empty edge, "Empty" fills it and the scope returns to "Selected".
    for (KonturObjectRecType &o : doc->Contours[lamp.upper].Objects)
        if (std::abs(o.EdgeId) != lamp.shared) o.GridFwd = o.GridBack = EdgeGridRecType{0, 1, 3};
    // The upper block's own three edges now have 0 intervals, while the other edges keep the
    // counts BuildLamp gave them.
    GridPanelEntry e;
    e.intervals = "4";
    e.edgeScope = 1;
    const GridApplyOutcome out = ApplyGridParam(*doc, e, 0);
    EXPECT_TRUE(out.scopeBackToSelected);
    for (const KonturObjectRecType &o : doc->Contours[lamp.upper].Objects)
        if (std::abs(o.EdgeId) != lamp.shared) {
            EXPECT_EQ(o.GridFwd.Intervals, 4);
        }
    // The bottom edge had 2 intervals and so was not empty; it must not take the 4.
    EXPECT_EQ(Setting(lamp.lower, lamp.bottom).Intervals, 2);
}

TEST_F(GridPanelLamp, DebugPointsFileReadOnce) {
    struct Case {
        const char *name;
        QByteArray text;
        const char *error;
        std::size_t n;
    };
    const Case cases[] = {
        {"three numbers on line 3", "1 2\n\n1 2 3\n", "Invalid line 3", 0},
        {"beyond a float", "1e39 0\n", "Invalid line 1", 0},
        {"good points, blank lines skipped", "1 2\r\n\r\n3;4\r\n", "", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("points.txt"), c.text);
        std::vector<ModelPoint> points{{9, 9}};
        EXPECT_EQ(ReadDebugPoints(Path("points.txt"), points), QString::fromLatin1(c.error));
        EXPECT_EQ(points.size(), c.n);
    }
    std::vector<ModelPoint> points;
    // Here the comma parts two numbers, so "3,4" is a point, unlike the panel's fields, where 1,5
    // means 1.5.
    WriteAll(Path("points.txt"), "1 2\n3,4\n");
    ReadDebugPoints(Path("points.txt"), points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[1].X, 3);
    // Y changes sign on the way in, from the file's 4 to -4.
    EXPECT_FLOAT_EQ(points[1].Y, -4);
}

}  // namespace

namespace {

// Follows a mark on the shared edge through cancelling, dropping and applying, then through Undo
// and Redo. The steps share one document, so their order matters: each new mark starts from the
// unmarked state checked just before.
TEST_F(GridPanelLamp, MatchingAppliedCancelledOrDroppedOnLeaving) {
    UseFakeMesher(UpperBlockMesh());
    const LampBlocks lamp = BuildLamp(*doc);
    doc->SaveCoinsideMarks();
    auto marked = [&] {
        bool m = false;
        doc->GetCoinside(lamp.shared, m);
        return m;
    };
    doc->UnselectAll(false);
    doc->SelectById('Y', lamp.shared);
    SetSelectedMatching(*doc, true);
    CancelMatching(*doc);
    EXPECT_FALSE(marked());

    // Dropped with the grids as they were: made for the marks that stay.
    QString message;
    doc->GenerateGrids(0, message);
    // Taken after generating and before marking, as the state that leaving without applying must
    // bring back.
    const QStringList without = doc->BlocksWithoutGrid();
    const bool lowerUpToDate = doc->GridUpToDate(lamp.lower);
    SetSelectedMatching(*doc, true);
    EXPECT_EQ(LeaveSubMode(*doc, true), QString());
    EXPECT_FALSE(marked());
    EXPECT_TRUE(doc->BlockHasGrid(lamp.lower));
    EXPECT_EQ(doc->GridUpToDate(lamp.lower), lowerUpToDate);
    EXPECT_EQ(doc->BlocksWithoutGrid(), without);

    SetSelectedMatching(*doc, true);
    EXPECT_EQ(ApplyMatching(*doc), QString());
    EXPECT_EQ(LeaveSubMode(*doc, false), QString());
    EXPECT_TRUE(marked());
    // BuildLamp gave the shared edge 2 intervals in the lower block and 1 in the upper; matched,
    // both sides must carry 2.
    EXPECT_EQ(Setting(lamp.upper, lamp.shared).Intervals, 2);
    EXPECT_EQ(Setting(lamp.lower, lamp.shared).Intervals, 2);

    // Undo takes the applied mark back, Redo brings it again.
    ASSERT_TRUE(doc->Undo());
    EXPECT_FALSE(marked());
    ASSERT_TRUE(doc->Redo());
    EXPECT_TRUE(marked());
}

TEST_F(GridPanelLamp, CopyNeedsASourceWithAGrid) {
    UseFakeMesher(UpperBlockMesh());
    const LampBlocks lamp = BuildLamp(*doc);
    EXPECT_EQ(CheckCopySource(*doc, lamp.lower), QStringLiteral("No grid has been created in this block."));
    QString message;
    doc->GenerateGrids(0, message);
    ASSERT_EQ(message, QString());
    EXPECT_EQ(CheckCopySource(*doc, lamp.lower), QString());
    EXPECT_EQ(CopyGrid(*doc, lamp.lower, lamp.upper), QString());
    // The source has 2 + 1 + 2 + 1 = 6 intervals. BuildLamp gave the target 1 on each of its four
    // edges, 4 in all, so a sum of 6 shows that the copy took place.
    int total = 0;
    for (const KonturObjectRecType &o : doc->Contours[lamp.upper].Objects) total += o.GridFwd.Intervals;
    EXPECT_EQ(total, 6);
    EXPECT_FALSE(editor.waitPanel);
}

}  // namespace

namespace {

TEST_F(GridPanelLamp, EachSubModeAppliesFromItsEdge) {
    struct Case {
        const char *name;
        int subMode;
        const char *intervals, *power;
        int law;
        bool selectRightToo, baseEdge;
        int lowerTotal;  // intervals over the lower block's four edges
        EdgeGridRecType bottom;
    };
    // The lower block is 2 wide and 1 high, so 4 intervals on the bottom scale to 2 on each side:
    // 4 + 2 + 4 + 2 = 12. Grid by Block sets the bottom and the edge facing it to 3 and leaves the
    // sides at their 1.
    const Case cases[] = {
        // Every edge, scaled by its length against the first selected one.
        {"Auto Grid", GsmAutoGrid, "4", "", 3, false, false, 12, {4, 1, 3}},
        // The selected edge of the current block, with its refinement.
        {"Grid by Block", GsmByBlock, "3", "2", 1, false, false, 3 + 1 + 3 + 1, {3, 2, 1}},
        // The selected edges, scaled against the base edge.
        {"Auto Grid By Blocks", GsmAutoByBlocks, "6", "", 3, true, true, 6 + 3 + 6 + 3, {6, 1, 3}},
    };
    UseFakeMesher(UpperBlockMesh());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a new document, since the totals build on BuildLamp's counts. The scale
        // is set again because SetUp did so for the first document only.
        doc = MakeDoc();
        doc->Scale = 20;
        const LampBlocks lamp = BuildLamp(*doc);
        doc->UnselectAll(false);
        doc->SelectById('Y', lamp.bottom);
        std::int32_t right = 0;
        for (const KonturObjectRecType &o : doc->Contours[lamp.lower].Objects) {
            const std::int32_t id = std::abs(o.EdgeId);
            // BuildLamp draws the bottom line from x = 2 as well, so the test on P1 alone would
            // not tell it from the right edge.
            if (id != lamp.bottom && id != lamp.shared && doc->Points[doc->Lines[doc->FindLineById(id)].P1].X == 2)
                right = id;
        }
        ASSERT_NE(right, 0);
        if (c.selectRightToo) doc->SelectById('Y', right);
        if (c.baseEdge) IncludeMark(doc->Lines[doc->FindLineById(lamp.bottom)].Flags, Of::BaseEdge);
        GridPanelEntry e;
        e.subMode = c.subMode;
        e.intervals = c.intervals;
        e.power = c.power;
        e.law = c.law;
        const GridApplyOutcome out = ApplyGridParam(*doc, e, lamp.lower);
        EXPECT_EQ(out.error, QString());
        EXPECT_EQ(Setting(lamp.lower, lamp.bottom), c.bottom);
        int total = 0;
        for (const KonturObjectRecType &o : doc->Contours[lamp.lower].Objects) total += o.GridFwd.Intervals;
        EXPECT_EQ(total, c.lowerTotal);
    }
}

}  // namespace
