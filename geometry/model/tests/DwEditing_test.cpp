/*
 * Runs selection and editing operations on small drawings and checks the point, line and selection
 * state they leave. A test adds points and joins them by number, selects objects, calls an
 * operation that takes its objects from that selection, then reads the document's 1-based arrays
 * or the returned error text. Selections add up until they are cleared, so the order of select,
 * operate and unselect calls matters. Mouse-like operations take pixels and the others take
 * drawing units, which is why the fixture fixes the scale and origin. The last test runs five
 * editing tools over five kinds of curve and line, comparing saved text rather than single fields.
 */
#include "geometry/model/tests/DocFixture.h"

#include "foundation/FDialogs.h"
#include "foundation/KbdUtils.h"

#include <cmath>

namespace {

// Records the boxes the document shows.
class RecordingDialogs : public DialogService {
  public:
    // Answers at once with MrOk, so an operation that reports a problem runs on without a user and
    // the test can read the message afterwards.
    int ShowDialogBox(QWidget *, int kind, const QString &text, const QString &) override {
        kinds.push_back(kind);
        texts.push_back(text);
        return MrOk;
    }
    // Returns false and leaves the output string untouched, as if the user had cancelled the
    // input.
    bool InputText(QWidget *, const QString &, const QString &, QString &) override {
        return false;
    }
    std::vector<int> kinds;
    QStringList texts;
};

}  // namespace

// Selection and editing operations of the document, on a plane drawing at 10 px per unit.
class DwEditing : public DocTest {
  public:
    // The base set-up comes first because it provides doc. With this scale and origin a pixel
    // position is ten times the stored coordinate: (5, 5) lies at pixel (50, 50).
    void SetUp() override {
        DocTest::SetUp();
        doc->Scale = 10;
        doc->ViewOrigin = {0, 0};
        doc->AxisSym = false;
    }
};

TEST_F(DwEditing, DeletingALineKeepsOnlyPointsStillNeeded) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 10, 0), c = Point(*doc, 10, 10);
    const int lone = Point(*doc, 20, 20);
    // A stand-alone point may exist without a line, so losing or lacking lines is no reason to
    // remove it.
    doc->Points[lone].StandAlone = true;
    const int picked = Point(*doc, 25, 25);
    doc->Points[picked].StandAlone = true;
    Line(*doc, a, b);
    Line(*doc, b, c);
    doc->SelectLine('Y', 1);
    doc->SelectPoint('Y', picked);
    doc->DeleteSelected(0);
    // a went with its line; b stays for line 2; the lone point stays, the selected one goes.
    ASSERT_EQ(doc->PointCount, 3);
    // Numbers close up after a delete. With a and picked gone, b moves from 2 to 1, c from 3 to 2
    // and lone from 4 to 3, so point numbers held from before the call no longer apply.
    EXPECT_EQ(doc->Points[1].X, 10.0f);
    EXPECT_EQ(doc->Points[3].X, 20.0f);
    ASSERT_EQ(doc->LineCount, 1);
    // Line ends are stored as point numbers, so they have to be renumbered together with the
    // points: the old ends 2 and 3 become 1 and 2.
    EXPECT_EQ(doc->Lines[1].P1, 1);
    EXPECT_EQ(doc->Lines[1].P2, 2);
    // The count is 0 here although the remaining line still ends at this point, so after a delete
    // it cannot be read as the number of lines using it.
    EXPECT_EQ(doc->Points[1].UseCount, 0);
}

TEST_F(DwEditing, MergingPoints) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 1, 0), c = Point(*doc, 1.2f, 0.1f);
    const int d = Point(*doc, 5, 5);
    Line(*doc, a, b);
    Line(*doc, c, d);
    // Starts at a value that is none of the three answers, 0, 1 or 2, so the first check proves
    // the call wrote it.
    int result = -1;
    doc->SelectPoint('Y', a);
    doc->SelectPoint('Y', b);
    doc->CheckPointsToMerge(result);
    EXPECT_EQ(result, 2);  // one line uses both
    // Without this the next two points would join the pair already selected.
    doc->UnselectAll(false);
    doc->SelectPoint('Y', a);
    doc->SelectPoint('Y', d);
    doc->CheckPointsToMerge(result);
    EXPECT_EQ(result, 1);  // 70 px apart
    doc->UnselectAll(false);
    // c has a higher number than b but is selected first, which shows that selection order, not
    // numbering, decides which point survives. The two are about 0.22 units apart, roughly 2 px,
    // and no line joins them.
    doc->SelectPoint('Y', c);  // kept: the first selected
    doc->SelectPoint('Y', b);
    doc->CheckPointsToMerge(result);
    EXPECT_EQ(result, 0);
    doc->MergeSelectedPoints();
    ASSERT_EQ(doc->PointCount, 3);
    // Both lines now name the same point, and its X of 1.2 shows that it stayed at c's place
    // instead of moving to b or halfway between.
    EXPECT_EQ(doc->Lines[1].P2, doc->Lines[2].P1);
    EXPECT_EQ(doc->Points[doc->Lines[1].P2].X, 1.2f);
    // Merging also clears the selection, so the surviving point is not left selected for the next
    // operation.
    EXPECT_EQ(doc->CountSelected(QStringLiteral("*")), 0);
}

TEST_F(DwEditing, UnlinkAtCommonPoint) {
    const int c = Point(*doc, 5, 5), a = Point(*doc, 0, 0), b = Point(*doc, 10, 0);
    const int e = Point(*doc, 20, 20), f = Point(*doc, 30, 20);
    Line(*doc, c, a);
    Line(*doc, c, b);
    Line(*doc, e, f);
    QString error;
    doc->SelectLine('Y', 1);
    doc->UnlinkAtCommonPoint(error);
    EXPECT_EQ(error, QStringLiteral("Select two or more objects with common point before using this tool."));
    doc->SelectLine('Y', 3);
    doc->UnlinkAtCommonPoint(error);
    EXPECT_EQ(error, QStringLiteral("All objects selected must have one common point."));
    doc->UnselectAll(false);
    doc->SelectLine('Y', 1);
    doc->SelectLine('Y', 2);
    doc->UnlinkAtCommonPoint(error);
    // The string still held the previous message before this call, so success has to clear it.
    EXPECT_EQ(error, QString());
    // Five points become six: the two lines shared one point at (5, 5) and now need one each.
    EXPECT_EQ(doc->PointCount, 6);
    EXPECT_NE(doc->Lines[1].P1, doc->Lines[2].P1);
}

TEST_F(DwEditing, SplitAtAPointOnTheSelectedLine) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 10, 0);
    Line(*doc, a, b);
    doc->SelectLine('Y', 1);
    QString error;
    // The position is in drawing units, not pixels: 4 is 4 units along the 10-unit line. No point
    // exists there, so the split adds the third one.
    doc->SplitAtPoint(0, error, 4, 0);
    EXPECT_EQ(error, QString());
    ASSERT_EQ(doc->LineCount, 2);
    EXPECT_EQ(doc->PointCount, 3);
    float x1, y1, x2, y2;
    doc->GetLineCoords(1, x1, y1, x2, y2);
    EXPECT_EQ(x2, 4.0f);
    EXPECT_TRUE(doc->DuplicateCheck);
}

TEST_F(DwEditing, BreakPointOfCrossingLines) {
    Line(*doc, Point(*doc, 0, 0), Point(*doc, 10, 10));
    Line(*doc, Point(*doc, 0, 10), Point(*doc, 10, 0));
    bool found = false;
    float x = 0, y = 0;
    // The position is in pixels, the result in drawing units. Pixel (52, 49) is (5.2, 4.9), close
    // to the crossing at (5, 5), and the result is the exact crossing rather than the place
    // clicked.
    doc->BreakObjectsAt(52, 49, found, x, y);
    EXPECT_TRUE(found);
    EXPECT_NEAR(x, 5, 0.01);
    EXPECT_NEAR(y, 5, 0.01);
    // One line: the foot of the perpendicular.
    auto one = MakeDoc();
    // A document from MakeDoc does not pass through this fixture's SetUp, so the view is set again
    // before pixels are used.
    one->Scale = 10;
    one->AxisSym = false;
    one->ViewOrigin = {0, 0};
    Line(*one, Point(*one, 0, 0), Point(*one, 10, 0));
    // Pixel (30, 4) is (3, 0.4); dropped at right angles onto the horizontal line it gives (3, 0).
    one->BreakObjectsAt(30, 4, found, x, y);
    EXPECT_TRUE(found);
    EXPECT_FLOAT_EQ(x, 3);
    EXPECT_FLOAT_EQ(y, 0);
}

TEST_F(DwEditing, BreakRefusesMoreThanAHundredObjects) {
    RecordingDialogs dialogs;
    // The recorder is a local object, so the earlier service is kept and has to be put back before
    // the recorder is destroyed.
    DialogService *old = SetDialogService(&dialogs);
    const int hub = Point(*doc, 5, 5);
    // Makes 101 spokes, one more than the limit, from a shared hub to distinct points on a circle
    // of radius 20. All of them pass through the hub at pixel (50, 50), where the break is asked
    // for.
    for (int i = 0; i < 101; ++i) {
        const double a = i * 2 * M_PI / 101;
        Line(*doc, hub, Point(*doc, float(5 + 20 * std::cos(a)), float(5 + 20 * std::sin(a))));
    }
    // Starts true so that the later false shows the refusal set it.
    bool found = true;
    float x, y;
    doc->BreakObjectsAt(50, 50, found, x, y);
    // Restored before the checks, because a failing ASSERT leaves the test at once and would skip
    // it.
    SetDialogService(old);
    EXPECT_FALSE(found);
    ASSERT_EQ(dialogs.texts.size(), 1);
    EXPECT_EQ(dialogs.texts[0], QStringLiteral("Too many objects to break."));
    EXPECT_EQ(dialogs.kinds[0], DlgError);
}

TEST_F(DwEditing, ShiftPickSelectsTheConnectedChain) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 10, 0), c = Point(*doc, 10, 10);
    const int d = Point(*doc, 20, 10), e = Point(*doc, 30, 30), f = Point(*doc, 40, 30);
    Line(*doc, a, b);
    Line(*doc, b, c);
    Line(*doc, c, d);
    Line(*doc, e, f);
    // Makes Shift appear held while this object is in scope, so no real keyboard state is
    // involved.
    ScopedModifierSource shift([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
    bool found = false;
    doc->SelectAtScreenPoint(QStringLiteral("*"), 0, found, 50, 2);
    EXPECT_TRUE(found);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 3);
    EXPECT_FALSE(HasMark(doc->Lines[4].Flags, Of::Selected));
}

TEST_F(DwEditing, RectangleSelectionOnAxisymmetricViews) {
    doc->AxisSym = true;
    // Puts the axis at pixel 200. The line from X 1 to 3 is then at pixels 210 to 230, and its
    // mirror image at 170 to 190.
    doc->ViewOrigin = {200, 0};
    const int a = Point(*doc, 1, 1), b = Point(*doc, 3, 1);
    Line(*doc, a, b);
    doc->ShowLeftSide = false;
    // Wholly left of the axis while only the right side is shown: nothing.
    doc->SelectInScreenRect(QStringLiteral("*"), 'Y', 100, 0, 195, 50);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("*")), 0);
    // This rectangle crosses the axis and holds the line's right-hand image, so it selects even
    // with the left side hidden.
    doc->SelectInScreenRect(QStringLiteral("*"), 'Y', 150, 0, 250, 50);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 1);
    // Both sides shown: a rectangle on the mirrored side finds the same line.
    doc->UnselectAll(false);
    doc->ShowLeftSide = true;
    doc->SelectInScreenRect(QStringLiteral("*"), 'Y', 160, 0, 195, 50);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 1);
}

TEST_F(DwEditing, ObjectsByText) {
    QString error;
    doc->AddObjectByText('P', QStringLiteral("X=1 Y=2"), error);
    EXPECT_EQ(error, QString());
    ASSERT_EQ(doc->PointCount, 1);
    // Typed Y points up while stored Y points down, so Y=2 is stored as -2. Text read back from
    // the document has the sign turned again.
    EXPECT_EQ(doc->Points[1].Y, -2.0f);
    EXPECT_TRUE(doc->Points[1].StandAlone);
    doc->AddObjectByText('L', QStringLiteral("X1=1 Y1=2 X2=5 Y2=2"), error);
    EXPECT_EQ(error, QString());
    ASSERT_EQ(doc->LineCount, 1);
    EXPECT_EQ(doc->Lines[1].P1, 1);  // the existing point, found exactly
    // The same two ends in reverse order still count as the same line.
    doc->AddObjectByText('L', QStringLiteral("X1=5 Y1=2 X2=1 Y2=2"), error);
    EXPECT_EQ(error, QStringLiteral("Object based on these points already exists."));
    doc->AddObjectByText('L', QStringLiteral("X1=5 Y1=2 X2=1"), error);
    EXPECT_EQ(error, QStringLiteral("Parameter Y2 not found."));

    char kind = ' ';
    QString text;
    doc->SelectLine('Y', 1);
    doc->GetSelectedCoordsText(kind, text);
    EXPECT_EQ(kind, 'L');
    // The text has four decimals and the typed sign of Y, in the same form that the add and edit
    // calls accept.
    EXPECT_EQ(text, QStringLiteral("X1=1.0000 Y1=2.0000 X2=5.0000 Y2=2.0000"));
    doc->EditSelectedByText(QStringLiteral("X1=0 Y1=0 X2=5 Y2=2"), error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(doc->Points[1].X, 0.0f);
    // Adds a point to the selected line; for such a mixed selection there is no single object to
    // describe, and the kind is '-'.
    doc->SelectPoint('Y', doc->PointCount);
    doc->GetSelectedCoordsText(kind, text);
    EXPECT_EQ(kind, '-');
}

TEST_F(DwEditing, ClassifyIdList) {
    Point(*doc, 0, 0);
    // A new point belongs to the current frame, so the second one goes to frame 2 before frame 1
    // is made current again.
    doc->CurrentFrame = 2;
    Point(*doc, 1, 0);
    doc->CurrentFrame = 1;
    QString notFound, otherFrame, outside;
    // Id 1 is in the current frame and gets marked, id 2 is in the other frame, and 9 has no
    // object. The entry x is not a number, but it is reported with the ids not found instead of
    // stopping the list.
    doc->ClassifyIdList(QStringLiteral("1,2,9,x"), notFound, otherFrame, outside);
    EXPECT_EQ(notFound, QStringLiteral("9,x"));
    EXPECT_EQ(otherFrame, QStringLiteral("2"));
    EXPECT_EQ(outside, QString());
    EXPECT_TRUE(HasMark(doc->Points[1].Flags, Of::FoundById));
    doc->ViewMode = 1;
    // The point has not changed; with ViewMode at 1 the same id is now reported as outside.
    doc->ClassifyIdList(QStringLiteral("1"), notFound, otherFrame, outside);
    EXPECT_EQ(outside, QStringLiteral("1"));
}

TEST_F(DwEditing, MovingAndCopying) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 2, 0);
    Line(*doc, a, b);
    doc->SelectLine('Y', 1);
    doc->MoveSelectedByPixels(0, 0);
    EXPECT_EQ(doc->Points[a].X, 0.0f);
    // At 10 px per unit this is a move by (1, 2). Both ends move with the selected line although
    // neither point was selected.
    doc->MoveSelectedByPixels(10, 20);
    EXPECT_EQ(doc->Points[a].X, 1.0f);
    EXPECT_EQ(doc->Points[b].Y, 2.0f);
    QString error;
    // Turns a copy by 90 degrees about (1, 2), the line's own start. The other end goes from (3,
    // 2) to (1, 4), so a positive angle turns X towards increasing stored Y.
    doc->CopySelected('R', error, 90, 1, 2, 0, 0);
    EXPECT_EQ(error, QString());
    ASSERT_EQ(doc->LineCount, 2);
    float x1, y1, x2, y2;
    doc->GetLineCoords(2, x1, y1, x2, y2);
    // Compared with a tolerance because the sine and cosine of 90 degrees are not exact in
    // floating point.
    EXPECT_NEAR(x2, 1, 1e-5);
    EXPECT_NEAR(y2, 4, 1e-5);
    // Copying onto itself adds nothing.
    doc->UnselectAll(false);
    doc->SelectLine('Y', 1);
    doc->CopySelected('C', error, 0, 0, 0, 0, 0);
    EXPECT_EQ(doc->LineCount, 2);
}

TEST_F(DwEditing, ZoomToBoxFitsAndCentres) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 40, 30);
    Line(*doc, a, b);
    doc->ShowAll();
    // 400 x 300 px: 0.95 times the 10 px per unit that fits.
    EXPECT_FLOAT_EQ(doc->Scale, 9.5f);
    int sx, sy;
    // The middle of the 40 by 30 box has to fall on the middle of the 400 by 300 px view.
    doc->ModelToScreen(20, 15, sx, sy);
    EXPECT_EQ(sx, 200);
    EXPECT_EQ(sy, 150);
    ModelBox point;
    point.Extend(3, 3);
    const float before = doc->Scale;
    doc->ZoomToBox(point);  // no extent: nothing changes
    EXPECT_EQ(doc->Scale, before);
}

TEST_F(DwEditing, PointMarksFollowTheLines) {
    // c is 0.1 unit from b, only 1 px at this scale, and a line joins the two.
    const int a = Point(*doc, 0, 0), b = Point(*doc, 10, 0), c = Point(*doc, 10, 0.1f);
    Line(*doc, a, b);
    Line(*doc, b, c);
    doc->MarkNearPoints = true;
    doc->UpdatePointMarks(false);
    EXPECT_TRUE(HasMark(doc->Points[a].Flags, Of::FreeEnd));
    EXPECT_FALSE(HasMark(doc->Points[b].Flags, Of::FreeEnd));
    // One point of a close pair carries the mark, here b and not c, so the count is of pairs found
    // and not of points involved.
    EXPECT_TRUE(HasMark(doc->Points[b].Flags, Of::NearPoint));
    EXPECT_FALSE(HasMark(doc->Points[c].Flags, Of::NearPoint));
    EXPECT_EQ(doc->NearPointsCount, 1);
    doc->MarkNearPoints = false;
    doc->UpdatePointMarks(false);
    // -1 means that near points were not looked for, as distinct from 0 for none found. Turning
    // the option off also has to remove marks set earlier.
    EXPECT_EQ(doc->NearPointsCount, -1);
    EXPECT_FALSE(HasMark(doc->Points[b].Flags, Of::NearPoint));
}

TEST_F(DwEditing, ObjectsPlacedByTextAreBroughtIntoView) {
    Point(*doc, 10, 10);
    QString error;
    // The new point is stored at (100, 20), pixel (1000, 200) in the starting view and well beyond
    // its 400 px width, so the view has to change.
    doc->AddObjectByText('P', QStringLiteral("X=100 Y=-20"), error);
    ASSERT_EQ(error, QString());
    int sx, sy;
    doc->PointScreenXY(doc->PointCount, sx, sy);
    EXPECT_GE(sx, 0);
    EXPECT_LT(sx, editor.width);
    EXPECT_GE(sy, 0);
    EXPECT_LT(sy, editor.height);
    // The earlier point has to stay visible too: the view widens to hold both instead of jumping
    // to the new one.
    doc->PointScreenXY(1, sx, sy);
    EXPECT_GE(sx, 0);
    EXPECT_LT(sx, editor.width);
    // Inside the view: the view stays.
    const float scale = doc->Scale;
    doc->AddObjectByText('P', QStringLiteral("X=50 Y=-20"), error);
    EXPECT_EQ(doc->Scale, scale);
}

TEST_F(DwEditing, RectangleAcrossTheAxisTakesObjectsOnIt) {
    doc->AxisSym = true;
    doc->ViewOrigin = {200, 0};
    const int a = Point(*doc, 0, 1), b = Point(*doc, 0, 3);
    Line(*doc, a, b);  // on the axis
    // The axis is at pixel 200, inside the rectangle. A line on the axis coincides with its own
    // mirror image, and it must be neither missed nor counted twice.
    doc->SelectInScreenRect(QStringLiteral("*"), 'Y', 190, 0, 260, 50);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 1);
}

TEST_F(DwEditing, MarkerArrowDrawnTwiceRestoresTheImage) {
    doc->Markers[1] = {true, 5, 5};
    doc->Markers[2] = {true, 20, 12};
    // The bitmap has to hold the finished drawing before it is copied, otherwise the comparison
    // would also see the drawing itself appear.
    doc->Redraw();
    const QImage before = editor.bitmap.copy();
    // Works as a toggle: one call paints the arrow and sets the flag, the next puts the pixels
    // back and clears it. The calls therefore have to be paired over an unchanged image.
    doc->DrawMarkerArrow();
    EXPECT_TRUE(doc->MarkerArrowShown);
    EXPECT_NE(editor.bitmap, before);
    doc->DrawMarkerArrow();
    EXPECT_FALSE(doc->MarkerArrowShown);
    EXPECT_EQ(editor.bitmap, before);
}

// Each object kind ten metres out, selected by id (as Check leaves the far
// objects it marks), by a click or in a rectangle while Check's marks are still
// shown, is moved whole by the explicit shift and by a drag: the drawing is the
// one typed at the shifted place. Delete takes the object alone; a copy and a
// paste lay the typed one beside it (a paste leaves curves out, saying so).
// Undo and Redo give back each drawing. The far coordinates are exact in float
// at both places.
TEST_F(DwEditing, AnObjectSelectedByIdOrClickIsMovedWholeWhileChecksMarksShow) {
    // Takes X = 10000 to 10, with Y left alone.
    constexpr float Dx = -9990;
    // Click Y values are stored ones, so typed heights appear negated. For the arc, 45 degrees on
    // radius 1.5 adds 1.06 each way to the centre (10001, 2), giving 10002.06 and -3.06. The
    // polyline's click is the middle of its first segment; the spline bulges past that chord,
    // hence -3.6.
    const struct {
        const char *name;
        char kind;                // as AddObjectByText takes it
        const char *far, *near;  // the object typed out there, and where the shift takes it
        float clickX, clickY;     // a model point on it away from its points, for the click
    } kinds[] = {
        {"line", 'L', "X1=10000 Y1=2 X2=10003 Y2=2.5", "X1=10 Y1=2 X2=13 Y2=2.5", 10001.5f, -2.25f},
        {"arc", 'A', "Xc=10001 Yc=2 R=1.5 A1=0 A2=180", "Xc=11 Yc=2 R=1.5 A1=0 A2=180", 10002.06f, -3.06f},
        {"circle", 'C', "Xc=10001 Yc=2 R=1", "Xc=11 Yc=2 R=1", 10001, -3},
        {"spline", 'S', "X1=10000 Y1=2 X2=10003 Y2=4.5 X3=10006 Y3=2", "X1=10 Y1=2 X2=13 Y2=4.5 X3=16 Y3=2",
         10001.5f, -3.6f},
        {"polyline", 'E', "X1=10000 Y1=2 X2=10003 Y2=4.5 X3=10006 Y3=2", "X1=10 Y1=2 X2=13 Y2=4.5 X3=16 Y3=2",
         10001.5f, -3.25f},
    };
    enum Route { ById, ByClick, InRectangle };
    // Builds each drawing the same way, with the fixed line first, so the saved texts can be
    // compared whole and the object under test has a known place in its array.
    auto drawing = [&](char kind, std::initializer_list<const char *> objects) {
        auto d = MakeDoc();
        d->Scale = 10;
        d->ViewOrigin = {0, 0};
        d->AxisSym = false;
        QString error;
        // Something near the origin that stays where it is.
        d->AddObjectByText('L', QStringLiteral("X1=0 Y1=0 X2=4 Y2=0"), error);
        EXPECT_EQ(error, QString());
        for (const char *text : objects) {
            d->AddObjectByText(kind, QString::fromLatin1(text), error);
            EXPECT_EQ(error, QString()) << text;
        }
        // Each new object was brought into view: back to the view of the clicks.
        d->Scale = 10;
        d->ViewOrigin = {0, 0};
        return d;
    };
    // The saved drawing less the view it was saved in.
    auto saved = [&](DwgComplete &d) {
        // The view lines are dropped because an operation may move the view, which is no
        // difference in the drawing.
        std::string text;
        for (const QByteArray &line : Save(d).split('\n'))
            if (!line.startsWith("Scale=") && !line.startsWith("XY Offset=")) text += line.toStdString() + '\n';
        return text;
    };
    for (const auto &k : kinds) {
        // The expected results are typed in rather than computed: near after a move, both after a
        // copy or paste, and lamp, the fixed line alone, after a delete. In both, the far object
        // comes first because a copy is added after its original.
        const std::string near = saved(*drawing(k.kind, {k.near}));
        const std::string both = saved(*drawing(k.kind, {k.far, k.near}));
        const std::string lamp = saved(*drawing(k.kind, {}));
        for (const Route route : {ById, ByClick, InRectangle})
            for (const char *tool : {"shift", "drag", "delete", "copy", "paste"}) {
                SCOPED_TRACE(testing::Message() << k.name << ", " << tool << ", "
                                                << (route == ById ? "by id" : route == ByClick ? "by a click" : "in a rectangle"));
                auto d = drawing(k.kind, {k.far});
                const std::string before = saved(*d);
                // Check's marks shown: the first change redraws, and each arc's
                // cache is refreshed from its points as they are then.
                d->ErrorsShown = true;
                // The hook refers to the local d, so it is usable only within this pass of the
                // loop.
                d->HookRedraw = [&d] { d->Redraw(); };
                // The line is number 2 because the fixed line is number 1. Circles share the arc
                // array, and polylines the spline array.
                const std::int32_t id = k.kind == 'L' ? d->Lines[2].Id
                                        : k.kind == 'A' || k.kind == 'C' ? d->Arcs[1].Id
                                                                         : d->Splines[1].Id;
                int sx = 0, sy = 0;
                d->ModelToScreen(k.clickX, k.clickY, sx, sy);
                bool found = false;
                // The rectangle reaches 60 px, 6 units, each way from the click point: enough to
                // hold any of the objects whole, while the fixed line is thousands of units away.
                if (route == ById)
                    d->SelectById('Y', id);
                else if (route == ByClick)
                    d->SelectAtScreenPoint(QStringLiteral("*"), 0, found, sx, sy);
                else
                    d->SelectInScreenRect(QStringLiteral("*"), 'Y', sx - 60, sy - 60, sx + 60, sy + 60);
                // Points are left out of the count, since a rectangle may take an object's points
                // along with it.
                ASSERT_EQ(d->CountSelected(QStringLiteral("L,A,S")), 1);
                // The state is stored before the change, so the single Undo below leads back to
                // the drawing in before.
                d->StoreUndo();
                QString error;
                // Held as a string so that the comparisons below are by content and not by
                // pointer.
                const std::string t = tool;
                if (t == "shift")
                    d->MoveSelected(Dx, 0);
                else if (t == "drag")
                    d->MoveSelectedByPixels(int(Dx * d->Scale), 0);
                else if (t == "delete")
                    d->DeleteSelected(0);
                else if (t == "copy")
                    d->CopySelected('C', error, 0, 0, 0, Dx, 0);
                else {
                    // The copy has to come first because it fills PasteBox. The target is that
                    // box's minimum corner shifted by Dx, so the pasted object lands where the
                    // typed one is.
                    d->CopyToPasteBuffer();
                    d->PasteFromBuffer(error, d->PasteBox.minX + Dx, d->PasteBox.minY);
                }
                const std::string after = saved(*d);
                if (t == "paste" && (k.kind == 'S' || k.kind == 'E')) {
                    // Curves are left out of the buffer, and the user told so.
                    EXPECT_NE(error, QString());
                    EXPECT_EQ(after, before);
                    // Nothing was pasted, so there is no change for Undo and Redo to step over.
                    continue;
                }
                EXPECT_EQ(error, QString());
                EXPECT_EQ(after, t == "delete" ? lamp : t == "copy" || t == "paste" ? both : near);
                ASSERT_TRUE(d->Undo());
                EXPECT_EQ(saved(*d), before);
                // Redo has to give the same text as the operation itself, so everything the
                // operation changed in the saved drawing must be restored, not just the object's
                // position.
                ASSERT_TRUE(d->Redo());
                EXPECT_EQ(saved(*d), after);
            }
    }
}
