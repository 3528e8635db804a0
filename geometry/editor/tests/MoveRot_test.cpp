/*
 * Copies selected objects by step, rotation and flip, first through ExecuteCopy and then through
 * the window that fills the same kind of request. The fixture supplies a document with one
 * selected line, so each expected line count is one plus the copies made. ExecuteCopy returns its
 * refusal as text and hands back the number of copies through its last argument. Rotate and flip
 * also need marker 1 as their centre.
 */
#include "geometry/editor/MoveRot.h"
#include "geometry/editor/tests/DialogTesting.h"
#include "geometry/model/tests/DocFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <set>
#include <utility>

namespace {

class CopyTest : public DocTest {
  public:
    // One selected line from (0, 0) to (1, 0).
    void SetUp() override {
        DocTest::SetUp();
        Line(*doc, Point(*doc, 0, 0), Point(*doc, 1, 0));
        doc->SelectLine('Y', 1);
    }

    // The first end of every line, rounded.
    std::set<std::pair<long, long>> LineStarts() const {
        std::set<std::pair<long, long>> starts;
        for (int i = 1; i <= doc->LineCount; ++i) {
            const PointRecType &p = doc->Points[doc->Lines[i].P1];
            starts.insert({std::lround(p.X), std::lround(p.Y)});
        }
        return starts;
    }
};

CopyRequest CopyBy(int directions, const char *repeat, const char *step) {
    CopyRequest r;
    r.page = CopyPageCopy;
    r.directions = directions;
    r.repeatCopy = repeat;
    r.step = step;
    return r;
}

CopyRequest RotateBy(const char *angle, const char *repeat) {
    CopyRequest r;
    r.page = CopyPageRotate;
    r.angle = angle;
    r.repeatRotate = repeat;
    return r;
}

TEST_F(CopyTest, RepeatThreeAlongPlusXAndPlusYMakesSixCopies) {
    int copies = 0;
    EXPECT_EQ(ExecuteCopy(*doc, CopyBy(CopyUp | CopyRight, " 3 ", "2"), copies), "");
    // Counts repetitions, not lines: 3 repetitions in 2 directions add 6 lines, which with the
    // original makes 7.
    EXPECT_EQ(copies, 3);
    ASSERT_EQ(doc->LineCount, 7);
    // +Y on the user's screen is -Y in the document.
    const std::set<std::pair<long, long>> want{{0, 0},  {2, 0},  {4, 0}, {6, 0},
                                               {0, -2}, {0, -4}, {0, -6}};
    EXPECT_EQ(LineStarts(), want);
    EXPECT_EQ(doc->CountSelected("L"), 6);  // the copies, not the original
}

TEST_F(CopyTest, RefusedParametersCopyNothing) {
    // With a centre set, the rotate cases cannot be refused for lack of one and must fail on their
    // angle or repeat count.
    doc->SetMarker(1, 0, 0);
    // Two steps fit a float by themselves but their total shift does not: 999 times 1e36 is
    // 9.99e38 and 2 times 3e38 is 6e38, above the float limit of about 3.4e38. Repeat counts have
    // their own limit per page: 1000 is refused for copying, 100 already for rotating.
    const struct {
        CopyRequest request;
        const char *error;
    } cases[] = {
        {CopyBy(0, "1", "1"), "No direction selected."},
        {CopyBy(CopyLeft, "0", "1"), "Invalid number of repetitions."},
        {CopyBy(CopyLeft, "1000", "1"), "Invalid number of repetitions."},
        {CopyBy(CopyLeft, "2", "0"), "Invalid step."},
        {CopyBy(CopyLeft, "2", "-1"), "Invalid step."},
        {CopyBy(CopyDown, "999", "1e36"), "Invalid step."},
        {CopyBy(CopyRight, "2", "3e38"), "Invalid step."},
        {RotateBy("0", "1"), "Invalid angle."},
        {RotateBy("361", "1"), "Invalid angle."},
        {RotateBy("-361", "1"), "Invalid angle."},
        {RotateBy("90", "100"), "Invalid number of repetitions."},
        {RotateBy("x", "1"), "Invalid angle."},
    };
    for (const auto &c : cases) {
        int copies = 0;
        EXPECT_EQ(ExecuteCopy(*doc, c.request, copies).toStdString(), c.error);
        EXPECT_EQ(copies, 0);
        EXPECT_EQ(doc->LineCount, 1) << c.error;
    }
}

TEST_F(CopyTest, RotateAndFlipNeedTheCentreAndASelection) {
    int copies = 0;
    EXPECT_EQ(ExecuteCopy(*doc, RotateBy("90", "1"), copies), "Rotation center not selected.");
    CopyRequest flip;
    flip.page = CopyPageFlip;
    EXPECT_EQ(ExecuteCopy(*doc, flip, copies), "Flip center not selected.");

    doc->SetMarker(1, 0, 0);
    EXPECT_EQ(ExecuteCopy(*doc, RotateBy("45", "3"), copies), "");
    EXPECT_EQ(copies, 3);
    ASSERT_EQ(doc->LineCount, 4);
    const LineRecType &quarter = doc->Lines[3];  // 90 degrees: (0, 0) to (0, +-1)
    EXPECT_NEAR(doc->Points[quarter.P1].X + doc->Points[quarter.P2].X, 0, 1e-6);
    EXPECT_NEAR(std::fabs(doc->Points[quarter.P1].Y + doc->Points[quarter.P2].Y), 1, 1e-6);

    flip.flip = 1;  // horizontal: mirrored about x = 0
    // Only the original is selected again, so the flip adds exactly one line, 4 + 1 = 5.
    doc->UnselectAll(false);
    doc->SelectLine('Y', 1);
    EXPECT_EQ(ExecuteCopy(*doc, flip, copies), "");
    ASSERT_EQ(doc->LineCount, 5);
    const LineRecType &mirrored = doc->Lines[5];
    // The ends at x = 0 and 1 are mirrored to 0 and -1, whose sum is -1 in either order.
    EXPECT_FLOAT_EQ(doc->Points[mirrored.P1].X + doc->Points[mirrored.P2].X, -1);

    doc->UnselectAll(false);
    EXPECT_EQ(ExecuteCopy(*doc, CopyBy(CopyUp, "1", "1"), copies), "No object selected.");
}

TEST_F(CopyTest, WindowFollowsStagesAndReportsErrors) {
    ScriptedBoxes boxes;
    TFormCopyRotate form(nullptr, *doc, "mm");
    int lastStage = 0, userCloses = 0;
    form.StageChanged = [&](int n) { lastStage = n; };
    form.ClosedByUser = [&] { ++userCloses; };
    form.show();
    auto *step = form.findChild<QLineEdit *>("EditStepCopy");
    EXPECT_FALSE(step->isEnabled());
    // Jumps straight to stage 3, where the fields unlock; copying by step needs no centre, so that
    // button stays hidden.
    QTest::mouseClick(form.findChild<QPushButton *>("ButtonEnterParam"), Qt::LeftButton);
    EXPECT_EQ(lastStage, 3);
    EXPECT_TRUE(step->isEnabled());
    EXPECT_FALSE(form.findChild<QPushButton *>("ButtonSelectCenter")->isVisible());

    form.findChild<QLineEdit *>("EditRepeatCopy")->setText("2");
    step->setText("1,5");
    QTest::mouseClick(form.findChild<QPushButton *>("ButtonExecute"), Qt::LeftButton);
    // Each recorded box is its text and caption joined by a bar.
    EXPECT_EQ(boxes.boxes, std::vector<std::string>{"No direction selected.|Copy Objects"});
    // A refused request keeps the window at stage 3, so the entries can be corrected and executed
    // again.
    EXPECT_EQ(form.CopyStage(), 3);

    QTest::mouseClick(form.findChild<QCheckBox *>("CheckBoxLeft"), Qt::LeftButton);
    QTest::mouseClick(form.findChild<QPushButton *>("ButtonExecute"), Qt::LeftButton);
    // The original plus two copies to the left; success takes the window back to stage 1.
    EXPECT_EQ(doc->LineCount, 3);
    EXPECT_EQ(form.CopyStage(), 1);
    EXPECT_EQ(lastStage, 1);

    form.findChild<QTabWidget *>("PageControlCopy")->setCurrentIndex(CopyPageRotate);
    EXPECT_TRUE(form.findChild<QPushButton *>("ButtonSelectCenter")->isVisible());
    EXPECT_EQ(form.CopyStage(), 1);

    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(userCloses, 1);

    // The next window opens with what was entered.
    TFormCopyRotate again(nullptr, *doc, "mm");
    int againCloses = 0;
    again.ClosedByUser = [&] { ++againCloses; };
    // The first window is only hidden, not destroyed, so the entries are kept without relying on
    // its destructor.
    EXPECT_EQ(again.findChild<QTabWidget *>("PageControlCopy")->currentIndex(), CopyPageRotate);
    EXPECT_EQ(again.findChild<QLineEdit *>("EditStepCopy")->text(), "1,5");
    EXPECT_TRUE(again.findChild<QCheckBox *>("CheckBoxLeft")->isChecked());
    EXPECT_FALSE(again.findChild<QCheckBox *>("CheckBoxUp")->isChecked());
    again.show();
    // Closing from the mode must not call ClosedByUser, which is reserved for the user's own
    // closing, such as Escape above.
    again.CloseFromMode();
    EXPECT_EQ(againCloses, 0);
}

} // namespace
