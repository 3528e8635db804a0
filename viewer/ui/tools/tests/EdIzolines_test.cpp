// Contour levels: filled by a step or by intervals, and the contours window
// on the example lamp's heat results.

#include "viewer/ui/tools/ContourLevels.h"
#include "viewer/ui/tools/EdIzolines.h"
#include "viewer/ui/tools/tests/LampView.h"

#include "viewer/model/Utils.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace viewer {
namespace {

// Tests the two level generators on their own, then the contours window that uses them. The window
// tests type limits and a step or count, press the fill button and compare the list with what
// reaches the active variable's record and the view's selected contour. This helper turns levels
// into text with FormatG12, so that computed values compare without their last-digit noise.
std::vector<std::string> Texts(const std::vector<double> &levels) {
    std::vector<std::string> texts;
    for (double level : levels)
        texts.push_back(FormatG12(level));
    return texts;
}

TEST(ContourLevels, ByDeltaAndByIntervals) {
    using Texts_ = std::vector<std::string>;
    EXPECT_EQ(Texts(FillByDelta("0", "1", "0.25").levels), (Texts_{"0", "0.25", "0.5", "0.75", "1"}));
    // Repeated addition of 0.1 overshoots 1 and would lose the maximum.
    const ContourFill tenth = FillByDelta("0", "1", "0,1");
    ASSERT_EQ(tenth.levels.size(), 11u);
    EXPECT_EQ(tenth.levels.back(), 1.0);
    EXPECT_DOUBLE_EQ(tenth.levels[3], 0.3);

    // Each row breaks one rule: 0.004 would need 251 levels, a step of 0 never advances, two
    // limits are not numbers, and equal limits are refused like reversed ones. A refusal returns
    // no levels at all.
    const struct {
        const char *min, *max, *step, *error;
    } refused[] = {{"0", "1", "0.004", "Too many contours."},
                   {"0", "1", "0", "Invalid \"step\" value."},
                   {"a", "1", "0.1", "Invalid \"min\" value."},
                   {"0", "", "0.1", "Invalid \"max\" value."},
                   {"1", "1", "0.1", "Lower limit exceeds the upper one."}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.step);
        const ContourFill fill = FillByDelta(c.min, c.max, c.step);
        EXPECT_EQ(fill.error, c.error);
        EXPECT_TRUE(fill.levels.empty());
    }

    // With the last argument true and both limits beyond 1, levels are evenly spaced in the
    // logarithm: four intervals over four decades give one level per decade.
    EXPECT_EQ(Texts(FillByIntervals("1.000001", "10000", "4", true).levels),
              (Texts_{"1", "10", "100", "1000", "10000"}));
    // A range wholly below -1 is treated as the mirror image, still in ascending order.
    EXPECT_EQ(Texts(FillByIntervals("-10000", "-1.000001", "4", true).levels),
              (Texts_{"-10000", "-1000", "-100", "-10", "-1"}));
    // A limit of 1 itself keeps the levels linear.
    EXPECT_EQ(FillByIntervals("1", "10000", "4", true).levels[1], 2500.75);
    // Linear spacing: 9998.5 / 4 = 2499.625 per interval, so level 2 is 1.5 + 4999.25 = 5000.75.
    EXPECT_EQ(FillByIntervals("1.5", "10000", "4", false).levels[2], 5000.75);
    // Too many intervals are cut to 200, giving 201 levels, whereas too small a step in
    // FillByDelta is an error.
    const ContourFill many = FillByIntervals("0", "1", "250", false);
    EXPECT_EQ(many.intervals, 200);
    EXPECT_EQ(many.levels.size(), 201u);
    for (const char *bad : {"0", "x", "2.5", "-3"})
        EXPECT_EQ(FillByIntervals("0", "1", bad, false).error, "Invalid \"intervals\" value.") << bad;
}

class EdIzolinesTest : public testing::LampViewTest {
  protected:
    // The base class must run first, since it prepares the view that the window opens on.
    void SetUp() override {
        LampViewTest::SetUp();
        form = TFormIzolines::ShowFormIzolines(view, Redraw());
        QApplication::processEvents();
        list = form->findChild<QListWidget *>("CheckListBoxValues");
        ASSERT_NE(list, nullptr);
    }
    // Real key presses are sent because QLineEdit does not emit textEdited for setText. A failed
    // ASSERT here leaves only this helper, and the test goes on.
    void Type(const char *name, const QString &text) {
        auto *edit = form->findChild<QLineEdit *>(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void Click(const char *name) {
        auto *button = form->findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // EditStep holds a step or a number of intervals, depending on the radio button, so the mode
    // must be clicked before this call.
    void Fill(const char *min, const char *max, const char *step) {
        Type("EditValueMin", min);
        Type("EditValueMax", max);
        Type("EditStep", step);
        Click("BitBtnFillValues");
    }

    TFormIzolines *form = nullptr;
    QListWidget *list = nullptr;
};

TEST_F(EdIzolinesTest, FillInsertAndTheRecord) {
    EXPECT_EQ(form->windowTitle(), "Contours for variable \"" +
                                       QString::fromStdString(view.ActiveShortName()) + "\"");
    // The range of the picture is offered at the first opening.
    EXPECT_FALSE(form->findChild<QLineEdit *>("EditValueMin")->text().isEmpty());

    Click("RadioButtonDelta");
    Fill("0", "1", "0.25");
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    EXPECT_EQ(form->LevelTexts(), (QStringList{"0", "0.25", "0.5", "0.75", "1"}));
    // The record holds one line per level, with the level's text before the bar and its colour
    // after it. The -1 is what ColorText gives for a level without its own colour.
    EXPECT_EQ(view.GetActiveParamItem().isoValues, "Y0|-1\nY0.25|-1\nY0.5|-1\nY0.75|-1\nY1|-1");
    EXPECT_TRUE(view.halfItems[0].isolines && view.halfItems[1].isolines);
    EXPECT_GT(redraws, 0);

    // A refused fill shows one box and leaves the five earlier levels in the list.
    Fill("0", "1", "0.004");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Too many contours.");
    EXPECT_EQ(dialogs.shown[0].caption, "Contours");
    EXPECT_EQ(list->count(), 5);

    // An inserted duplicate is kept once; a new level goes in order.
    for (const char *value : {"0.5", "0,6"}) {
        Type("EditOneValue", value);
        Click("BitBtnAddOneValue");
    }
    // The inserted level keeps its text as typed, comma included, but is placed by its value
    // between 0.5 and 0.75.
    EXPECT_EQ(form->LevelTexts(), (QStringList{"0", "0.25", "0.5", "0,6", "0.75", "1"}));

    Click("RadioButtonIntervals");
    Fill("0", "1", "250");
    // The window writes the reduced count back into the field, so the user sees what was used.
    EXPECT_EQ(form->findChild<QLineEdit *>("EditStep")->text(), "200");
    EXPECT_EQ(list->count(), 201);
}

TEST_F(EdIzolinesTest, OwnColoursComeBackAndUncheckedCurrentSelectsNone) {
    Click("RadioButtonDelta");
    Fill("0", "1", "0.5");
    ASSERT_EQ(list->count(), 3);
    // Rows count from 0 and the view's contours from 1, so row 1 selects contour 2.
    list->setCurrentRow(1);
    EXPECT_EQ(view.selectedContour, 2);
    // The colour is stored as text in the item's user data; ApplyParam then takes it over from
    // there.
    list->item(1)->setData(Qt::UserRole, "255");
    form->ApplyParam();

    Fill("0", "2", "1");  // 0.5 is gone
    EXPECT_FALSE(form->LevelTexts().contains("0.5"));
    Fill("0", "1", "0.5");  // and back with its colour
    // Own colours are remembered by level value and not by row: 0.5 was missing from the fill 0,
    // 1, 2 and still returns with 255.
    ASSERT_EQ(form->LevelTexts(), (QStringList{"0", "0.5", "1"}));
    EXPECT_EQ(form->ColorText(1), "255");
    EXPECT_EQ(form->ColorText(0), "-1");

    list->setCurrentRow(2);
    EXPECT_EQ(view.selectedContour, 3);
    list->item(2)->setCheckState(Qt::Unchecked);
    // The row is still current, but an unchecked level is not drawn, so the view must have no
    // selected contour.
    form->SetSelectedIzoline(false);
    EXPECT_EQ(view.selectedContour, -1);

    form->close();
    QApplication::processEvents();
    EXPECT_EQ(TFormIzolines::Instance(), nullptr);
    // The default of -1 differs from the expected 0, so a key that was not written fails the test.
    EXPECT_EQ(settings.ReadInteger("Izolines", "Index", -1), 0);
    EXPECT_TRUE(settings.ValueExists("Izolines", "Window-X"));
    EXPECT_EQ(view.GetActiveParamItem().isoStep, "0.5");
}

}  // namespace
}  // namespace viewer
