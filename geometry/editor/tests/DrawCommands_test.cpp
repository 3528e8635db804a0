/*
 * Tests the drawing commands in two ways: the pure helpers through tables of input and expected
 * result, and the commands that act on a document through the changes they leave in it. Commands
 * taking typed text report failure by a returned message, with an empty string for success. For a
 * refused text the tests also check that the document's points stayed as they were.
 */
#include "geometry/editor/DrawCommands.h"
#include "geometry/editor/tests/DrawingHost.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

namespace {

TEST(GridStep, FollowsTheTableAndDoublesOrHalvesBeyondIt) {
    struct Case {
        float step;
        bool plus;
        float want;
    };
    // The input need not be a step of the table: 3 goes up to 5, not to 6. Beyond the ends the
    // step is doubled or halved, so 400 goes up to 800 and 0.001 down to 0.0005.
    const Case cases[] = {
        {1, true, 2},         {1, false, 0.5f},   {3, true, 5},         {0.001f, false, 0.0005f},
        {250, true, 500},     {1000, false, 500}, {0.0125f, false, 0.001f}, {0.01f, true, 0.025f},
        {0.0005f, true, 0.001f}, {400, true, 800},
    };
    for (const Case &c : cases) EXPECT_FLOAT_EQ(NextGridStep(c.step, c.plus), c.want) << c.step << " " << c.plus;
}

TEST(IdList, DigitsSeparatedByBlanksCommasAndSemicolons) {
    struct Case {
        const char *text;
        bool valid;
        const char *list;
    };
    // Nine digits are the longest number accepted. Repeated separators leave no empty entries, an
    // empty text is valid, and a refused text leaves the list empty.
    const Case cases[] = {
        {"12 345;7", true, "12,345,7"},
        {" 1,,2 ;", true, "1,2"},
        {"123456789", true, "123456789"},
        {"1234567890", false, ""},
        {"12a", false, ""},
        {"-3", false, ""},
        {"", true, ""},
    };
    for (const Case &c : cases) {
        QString list;
        EXPECT_EQ(ParseIdList(QString::fromLatin1(c.text), list), c.valid) << c.text;
        EXPECT_EQ(list.toStdString(), c.list) << c.text;
    }
}

class CommandsTest : public DrawingTest {};

TEST_F(CommandsTest, GridStepCommandFirstShowsTheGridThenSteps) {
    doc->GridStep = 1;
    doc->GridShown = false;
    const std::int32_t changes = doc->ChangeCount;
    // With the grid hidden the first call only shows it and the step stays 1; the second call
    // takes it to 2.
    ChangeGridStep(*doc, true);
    EXPECT_TRUE(doc->GridShown);
    EXPECT_FLOAT_EQ(doc->GridStep, 1);
    ChangeGridStep(*doc, true);
    EXPECT_FLOAT_EQ(doc->GridStep, 2);
    EXPECT_GT(doc->ChangeCount, changes);
    // The drawing's popup runs the same command.
    page->GridStepCommand = [this](bool plus) { ChangeGridStep(*doc, plus); };
    page->PopupMenuDraw()->findChild<QAction *>(QStringLiteral("PopUpMenuGridMinus"))->trigger();
    EXPECT_FLOAT_EQ(doc->GridStep, 1);
}

TEST_F(CommandsTest, FindByIdSelectsAndReportsWhatItCannotShow) {
    QString error;
    doc->AddLineByCoords(error, 0, 0, 5, 0);
    const std::int32_t id = doc->Lines[1].Id;
    EXPECT_EQ(FindObjectsById(*doc, QStringLiteral("12a")), QStringLiteral("Invalid value."));
    EXPECT_EQ(FindObjectsById(*doc, QString::number(id)), QString());
    EXPECT_TRUE(doc->ShowObjectIds);
    // The missing numbers come back joined by commas, although they were typed with a blank
    // between them.
    EXPECT_EQ(FindObjectsById(*doc, QStringLiteral("99991 99992")), QStringLiteral("Id 99991,99992 not found."));
}

TEST_F(CommandsTest, CoordinateBoxAddsAndEditsAndRefusesHugeResults) {
    EXPECT_EQ(CoordTemplate(CkLine), QStringLiteral("X1= Y1= X2= Y2="));
    // Kind -1 names no kind of object, so the text is refused before it can add anything.
    EXPECT_EQ(ApplyCoordinateText(*doc, true, -1, QStringLiteral("X=1 Y=1")),
              QStringLiteral("No object (point, line) selected for editing."));
    EXPECT_EQ(ApplyCoordinateText(*doc, true, CkLine, QStringLiteral(" X1=0 Y1=0 X2=1 Y2=1 ")), QString());
    ASSERT_EQ(doc->LineCount, 1);
    EXPECT_NEAR(LineEnd(1, 2).x(), 1, 1e-6);
    EXPECT_NEAR(LineEnd(1, 2).y(), 1, 1e-6);

    // The origin moved: a value that fits a float alone leaves the range once placed.
    doc->AxisOrigin = {3e38f, 0};
    doc->AxisOriginSet = true;
    struct Case {
        bool newObject;
        int kind;
        const char *text;
        const char *error;
    };
    // With the origin at X = 3e38, a typed 3e38 lands at 6e38, beyond the float limit of about
    // 3.4e38. Y has no offset, so 1e39 is too large by itself. The last row edits the selected
    // line instead of adding an object.
    const Case cases[] = {
        {true, CkPoint, "X=300000000000000000000000000000000000000 Y=0", "Parameter X - invalid value."},
        {true, CkPoint, "X=0 Y=1e39", "Parameter Y - invalid value."},
        {true, CkCircle, "Xc=0 Yc=0 R=3.3e38", "Parameter R - invalid value."},
        {false, 0, "X1=0 Y1=0 X2=3e38 Y2=1", "Parameter X2 - invalid value."},
    };
    doc->SelectLine('Y', 1);
    // The point count shows whether a refused text added points, and the X of point 2 whether it
    // moved the line's second end.
    const QByteArray before = QByteArray::number(doc->PointCount) + ' ' + QByteArray::number(doc->Points[2].X);
    for (const Case &c : cases) {
        EXPECT_EQ(ApplyCoordinateText(*doc, c.newObject, c.kind, QString::fromLatin1(c.text)).toStdString(), c.error)
            << c.text;
        EXPECT_EQ(QByteArray::number(doc->PointCount) + ' ' + QByteArray::number(doc->Points[2].X), before) << c.text;
    }
}

TEST_F(CommandsTest, LinesFilterDropsSelectedPointsAndKeepsLines) {
    QString error;
    doc->AddLineByCoords(error, 0, 0, 5, 0);
    doc->AddFreePoint(error, 9, -9);
    doc->SelectLine('Y', 1);
    // The line's ends are points 1 and 2, so the free point is number 3.
    doc->SelectPoint('Y', 3);
    ApplySelectFilter(*doc, false, true);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("P")), 0);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 1);
    EXPECT_FALSE(doc->PointsPickable);
    // Points only: anything but points drops the whole selection.
    doc->SelectPoint('Y', 3);
    // The line is still selected next to the point, so the whole selection goes. Repeated with the
    // point alone, the same filter keeps it.
    ApplySelectFilter(*doc, true, false);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("*")), 0);
    doc->SelectPoint('Y', 3);
    ApplySelectFilter(*doc, true, false);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("P")), 1);
    // With neither filter on, both points and objects can be picked again.
    ApplySelectFilter(*doc, false, false);
    EXPECT_TRUE(doc->PointsPickable && doc->ObjectsPickable);
}

}  // namespace
