/*
 * Checks line handling on a small document whose model units map straight to pixels. Each test
 * builds points first, then lines on those point numbers, and reads the results back from the
 * public tables, where points and lines count from 1. Many of the expectations lean on order: a
 * line's number is its place in the table, so the order of adding decides which entry a later
 * check looks at. Frame, duplicate check and tolerances are document state, set just before the
 * calls that depend on them. The drawing tests compare the editor's bitmap with a copy taken
 * earlier.
 */
#include "geometry/model/tests/DocFixture.h"

#include <cmath>
#include <string>

class DwLines : public DocTest {
  public:
    // The base set-up has to run first, because the lines after it already write to doc. With
    // these values a model point (5, 0.5) lies at pixel (50, 5), which is how the pixel positions
    // in the tests are worked out.
    void SetUp() override {
        DocTest::SetUp();
        // 10 px per unit, origin at the top left, a plane drawing.
        doc->Scale = 10;
        doc->ViewOrigin = {0, 0};
        doc->AxisSym = false;
    }
};

// A line from a point to itself is dropped without an error, while a second line between the same
// two points is refused with a message, even when its ends are given in reverse.
TEST_F(DwLines, AddLineRefusesDuplicatesOfTheCurrentFrameOnly) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 1, 0);
    QString error;
    doc->AddLine(a, a, error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(doc->LineCount, 0);
    Line(*doc, a, b);
    doc->AddLine(b, a, error);
    EXPECT_EQ(error, QStringLiteral("This line already exists."));
    doc->Lines[1].Frame = 2;
    doc->AddLine(b, a, error);
    EXPECT_EQ(error, QString());
    doc->DuplicateCheck = false;
    doc->AddLine(b, a, error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(doc->LineCount, 3);
}

TEST_F(DwLines, TableCapacity) {
    // The loop below uses the pairs 1 + i % 200 and 2 + i % 200, so the highest point needed is
    // 201 (i = 199). At i = 200 the pair is 1 and 2 again; from there on the pairs repeat, hence
    // no duplicate check.
    for (int i = 0; i < 201; ++i) Point(*doc, float(i), 0);
    doc->DuplicateCheck = false;
    QString error;
    for (int i = 1; i <= MaxLines; ++i) doc->AddLine(1 + i % 200, 2 + i % 200, error);
    ASSERT_EQ(error, QString());
    doc->AddLine(1, 2, error);
    EXPECT_EQ(error, QStringLiteral("Too many lines."));
    // No point exists at (50, 50) or (60, 60). The count of 201 afterwards shows that a refused
    // line leaves no new end points behind.
    doc->AddLineByCoords(error, 50, 50, 60, 60);
    EXPECT_EQ(error, QStringLiteral("Too many lines."));
    EXPECT_EQ(doc->PointCount, 201);
}

TEST_F(DwLines, RectanglesByTheirSizeOnScreen) {
    struct Case {
        const char *name;
        float x2, y2;
        int lines, points;
    };
    // The sizes are in units, at 10 px each: 0.3 is 3 px and 0.05 is half a pixel. A side of 3 px
    // is too short to draw: one short direction leaves a single line, two leave nothing, and no
    // points remain from the corners left out.
    const Case cases[] = {
        {"full", 10, 5, 4, 4},
        {"3 px high, 100 px wide", 10, 0.3f, 1, 2},
        {"100 px high, 3 px wide", 0.3f, 10, 1, 2},
        {"3 px by 3 px", 0.3f, 0.3f, 0, 0},
        {"all corners on one point", 0.05f, 0.05f, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Scale and AxisSym are set again after each Clear, so that the pixel sizes in the table
        // hold for every case.
        doc->Clear(1);
        doc->Scale = 10;
        doc->AxisSym = false;
        QString error;
        doc->AddRectangle(error, 20, 20, 20 + c.x2, 20 + c.y2);
        EXPECT_EQ(error, QString());
        EXPECT_EQ(doc->LineCount, c.lines);
        EXPECT_EQ(doc->PointCount, c.points);
        // The duplicate check must be on again after the call, however many lines came out of it.
        EXPECT_TRUE(doc->DuplicateCheck);
    }
    // The single line joins the first two corners.
    doc->Clear(1);
    doc->Scale = 10;
    doc->AxisSym = false;
    QString error;
    // 100 px by 3 px. The height is dropped, not averaged: y2 must be exactly 20, not 20.3 or
    // 20.15.
    doc->AddRectangle(error, 20, 20, 30, 20.3f);
    float x1, y1, x2, y2;
    doc->GetLineCoords(1, x1, y1, x2, y2);
    EXPECT_EQ(x1, 20.0f);
    EXPECT_EQ(x2, 30.0f);
    EXPECT_EQ(y2, 20.0f);
}

TEST_F(DwLines, RubberBandMakesALineWhenLongEnough) {
    editor.bitmap.fill(Qt::white);
    const QImage before = editor.bitmap.copy();
    QString error;
    // This drag covers 3 px by 2 px, too short for a line. The later one of 60 px makes one, 6
    // units long.
    doc->TrackRubberBand(100, 100);
    doc->TrackRubberBand(103, 102);
    doc->FinishRubberBand(true, error);
    EXPECT_EQ(doc->LineCount, 0);
    EXPECT_EQ(editor.bitmap, before);  // the inverted band is gone again
    doc->TrackRubberBand(100, 100);
    doc->TrackRubberBand(160, 100);
    doc->FinishRubberBand(true, error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(doc->LineCount, 1);
}

// Point a is selected by itself first. Selecting the line takes that mark away and counts the
// point as used instead, so that it isn't selected twice over; unselecting the line brings the
// count back to 0.
TEST_F(DwLines, SelectingALineCountsTheUseOfItsPoints) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 1, 0);
    Line(*doc, a, b);
    doc->SelectPoint('Y', a);
    doc->SelectLine('Y', 1);
    EXPECT_FALSE(HasMark(doc->Points[a].Flags, Of::Selected));
    EXPECT_EQ(doc->Points[a].UseCount, 1);
    EXPECT_EQ(doc->SelectedPoints, QString());
    doc->SelectLine('N', 1);
    EXPECT_EQ(doc->Points[a].UseCount, 0);
}

TEST_F(DwLines, PointsArePickedBeforeLines) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 10, 0);
    Line(*doc, a, b);
    const int c = Point(*doc, 5, 0.5f);
    doc->Points[c].StandAlone = true;
    bool found = false;
    // The click at (52, 3) is 3 px from the line and about 2.8 px from point c at (50, 5), so both
    // are within reach. With points made unpickable, the same click falls through to the line.
    doc->SelectAtScreenPoint(QStringLiteral("*"), 0, found, 52, 3);
    EXPECT_TRUE(found);
    EXPECT_TRUE(HasMark(doc->Points[c].Flags, Of::Selected));
    EXPECT_FALSE(HasMark(doc->Lines[1].Flags, Of::Selected));
    doc->PointsPickable = false;
    doc->SelectAtScreenPoint(QStringLiteral("*"), 0, found, 52, 3);
    EXPECT_TRUE(HasMark(doc->Lines[1].Flags, Of::Selected));
}

TEST_F(DwLines, RemoveBadObjectsDropsDegenerateAndDuplicateLines) {
    doc->GeomZero = 0.01f;  // the clean-up tolerance is 0.001 at most
    const int a = Point(*doc, 0, 0), b = Point(*doc, 0.0005f, 0.0005f);
    // c and d differ by 0.005 in x and in y: less than GeomZero but more than 0.001, so this line
    // shows which of the two limits the clean-up goes by.
    const int c = Point(*doc, 5, 0), d = Point(*doc, 5.005f, 0.005f);
    doc->DuplicateCheck = false;
    Line(*doc, a, b);  // degenerate: removed
    Line(*doc, c, d);  // 0.005 apart: kept
    Line(*doc, a, c);
    Line(*doc, c, a);  // duplicate of the earlier one: removed
    const std::int32_t keptId = doc->Lines[3].Id;
    bool changed = false;
    doc->RemoveBadObjects(changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(doc->LineCount, 2);
    EXPECT_EQ(doc->Lines[2].Id, keptId);
}

TEST_F(DwLines, OverlapsAndAxisChecks) {
    doc->GeomZero = 0.001f;
    const int a = Point(*doc, 0, 0), b = Point(*doc, 4, 0);
    const int c = Point(*doc, 2, 0), d = Point(*doc, 6, 0);
    Line(*doc, a, b);
    Line(*doc, c, d);  // one end inside line 1, one outside
    EXPECT_TRUE(doc->FindOverlaps(1));
    EXPECT_TRUE(HasMark(doc->Lines[1].Flags, Of::Faulty));
    doc->ClearErrorFlags();
    // Whichever line is drawn first: one lying on another overlaps it (also a short one
    // under a longer one, or one within GeomZero of it); one only ending on another's
    // middle, or meeting it end to end, does not.
    struct Case {
        const char *name;
        float a[4], b[4];
        bool overlap;
    };
    // In the sloped case the short line lies 0.0005 above y = x, about 0.00035 measured square to
    // it.
    const Case cases[] = {
        {"a shorter line under a longer one", {2, 0, 3, 0}, {0, 0, 6, 0}, true},
        {"a shorter line 0.0005 beside a sloped one", {2, 2.0005f, 3, 3.0005f}, {0, 0, 6, 6}, true},
        {"a line ending on another's middle", {2, 0, 2, 3}, {0, 0, 6, 0}, false},
        {"a line ending 0.0005 from another's middle", {2, 0.0005f, 2, 3}, {0, 0, 6, 0}, false},
        {"two lines end to end in a row", {0, 0, 3, 0}, {3, 0, 6, 0}, false},
        {"a line of no length at another's end", {3, 0, 3, 0.0005f}, {0, 0, 3, 0}, true},
        {"two lines forming an X", {0, 0, 6, 6}, {0, 6, 6, 0}, false},
    };
    for (const Case &c : cases)
        for (bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (swapped ? ", drawn the other way round" : ""));
            // Each order gets a document of its own, so that no line of an earlier case can cause
            // an overlap.
            auto e = MakeDoc();
            const float *first = swapped ? c.b : c.a, *second = swapped ? c.a : c.b;
            Line(*e, Point(*e, first[0], first[1]), Point(*e, first[2], first[3]));
            Line(*e, Point(*e, second[0], second[1]), Point(*e, second[2], second[3]));
            EXPECT_EQ(e->FindOverlaps(1), c.overlap);
        }

    auto f = MakeDoc();
    const int u = Point(*f, -1e-11f, 0), v = Point(*f, 1, 1), w = Point(*f, -0.001f, 2);
    Line(*f, u, v);
    bool any = false;
    f->MarkLeftOfAxis(any);
    EXPECT_FALSE(any);
    Line(*f, v, w);
    f->MarkLeftOfAxis(any);
    EXPECT_TRUE(any);
    EXPECT_TRUE(HasMark(f->Lines[2].Flags, Of::Faulty));
}

TEST_F(DwLines, SplitLeavesOtherFramesAndLinesEndingThereAlone) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 10, 0), m = Point(*doc, 5, 0);
    const int c = Point(*doc, 0, 5);
    Line(*doc, a, b);
    // This line already ends at m, so there is nothing to split, although it carries the work mark
    // like the others.
    Line(*doc, m, c);
    doc->CurrentFrame = 2;
    Line(*doc, a, b);
    doc->CurrentFrame = 1;
    doc->Lines[1].BoundKey = 4;
    for (int i = 1; i <= 3; ++i) IncludeMark(doc->Lines[i].Flags, Of::WorkMark);
    QString error;
    // The qualified name runs the version in DwgLines itself, whatever a derived class declares
    // under the same name.
    doc->DwgLines::SplitAtPoint(Of::WorkMark, m, error);
    EXPECT_EQ(error, QString());
    ASSERT_EQ(doc->LineCount, 5);
    EXPECT_TRUE(HasMark(doc->Lines[1].Flags, Of::WorkMark));
    EXPECT_FALSE(HasMark(doc->Lines[2].Flags, Of::WorkMark));
    EXPECT_FALSE(HasMark(doc->Lines[3].Flags, Of::WorkMark));
    EXPECT_EQ(doc->Lines[4].P2, m);
    EXPECT_EQ(doc->Lines[5].BoundKey, 4);
}

TEST_F(DwLines, ContourStepsByIndex) {
    const int c = Point(*doc, 0, 0), a = Point(*doc, 1, 0), b = Point(*doc, 0, 1);
    Line(*doc, c, a);
    Line(*doc, b, c);
    const struct {
        int index;
        bool found;
        std::int32_t id;
        int next;
    } cases[] = {{1, true, 1, 2}, {2, true, -2, 3}, {3, false, 0, 0}};
    for (const auto &k : cases) {
        ContourStepState state;
        bool found = false;
        std::int32_t id = 0;
        int next = 0;
        float angle = 0;
        doc->NextContourEdge(0, c, 0, QString(), 0, 0, state, k.index, found, id, next, angle);
        EXPECT_EQ(found, k.found) << k.index;
        EXPECT_EQ(id, k.found ? (k.id > 0 ? doc->Lines[1].Id : -doc->Lines[2].Id) : 0);
        EXPECT_EQ(next, k.next);
    }
}

TEST_F(DwLines, IdLabelThatFitsNowhereIsNotDrawn) {
    doc->ShowObjectIds = true;
    const int a = Point(*doc, -50, 5), b = Point(*doc, -10, 5);
    Line(*doc, a, b);
    doc->Redraw();
    const QImage before = editor.bitmap.copy();
    doc->DrawLineLabel(1);
    EXPECT_EQ(editor.bitmap, before);
    const int c = Point(*doc, 10, 10), d = Point(*doc, 20, 10);
    Line(*doc, c, d);
    doc->DrawLineLabel(2);
    EXPECT_NE(editor.bitmap, before);
}

