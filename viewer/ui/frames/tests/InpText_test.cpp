/*
 * Drives the label input window as a user would, finding its widgets by object name and clicking
 * them. The window hands its result to an apply step; the fixture's step stores each call, so
 * tests can check how often it ran and with which parameters. Message boxes go to a recording
 * service for the length of a test. The flags given to the constructor decide which pages and
 * controls appear, and moves made on the arrow pad go straight to the view instead of through the
 * apply step.
 */
#include "viewer/ui/frames/InpText.h"

#include "foundation/FDialogs.h"
#include "viewer/model/VvComplete.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace viewer {
namespace {

struct Applied {
    int count;
    bool redraw;
    TextParamType params;
};

class TextWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitTextInput();
        view.Create(false, nullptr);
        // There is one variable per line, each with its unit in brackets. They are counted from
        // one, so variable 2 is Q.
        view.AddVariables("T,[K]\nQ,[W]");
        view.SetActiveVariable(2);
        // The former service is kept and put back in TearDown, before boxes is destroyed, so no
        // dangling pointer stays installed.
        previous = SetDialogService(&boxes);
    }
    void TearDown() override {
        SetDialogService(previous);
        view.Destroy();
    }
    TextApplyStep Recorder() {
        return [this](int count, bool redraw, const TextParamType &p) {
            // The parameters are copied, so each record keeps the state of its own call.
            applied.push_back({count, redraw, p});
        };
    }
    template <class T> static T *Find(QWidget &w, const char *name) {
        T *child = w.findChild<T *>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    struct Boxes final : DialogService {
        int ShowDialogBox(QWidget *, int, const QString &text, const QString &caption) override {
            shown.push_back(caption + ": " + text);
            return MrOk;
        }
        bool InputText(QWidget *, const QString &, const QString &, QString &) override {
            return false;
        }
        QStringList shown;
    } boxes;
    DialogService *previous = nullptr;
    ViewComplete view;
    std::vector<Applied> applied;
};

// The count goes up with each apply, so the step can add the label at 1 and change it at 2 and 3.
// After the first apply the window treats the label as existing and enables the move controls. OK
// applies once more, without a redraw, and closes.
TEST_F(TextWindowTest, ThreeAppliesOnANewLabelAddOnceAndChangeTwice) {
    TFormInputText form(nullptr, view, TextInputValuePage, TextParamType{}, Recorder());
    form.show();
    EXPECT_TRUE(form.NewLabel());
    EXPECT_FALSE(Find<QGroupBox>(form, "GroupBoxMove")->isEnabled());
    Find<QLineEdit>(form, "EditPureText")->setText("  Lens  ");
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(Find<QPushButton>(form, "BitBtnApply"), Qt::LeftButton);
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_EQ(applied[0].count, 1);  // the step adds on the first count
    EXPECT_EQ(applied[2].count, 3);
    EXPECT_TRUE(applied[0].redraw);
    // The blanks around "  Lens  " are trimmed before the text reaches the apply step.
    EXPECT_EQ(applied[0].params.textTemplate, "Lens");
    EXPECT_FALSE(form.NewLabel());
    EXPECT_TRUE(Find<QGroupBox>(form, "GroupBoxMove")->isEnabled());
    QTest::mouseClick(Find<QPushButton>(form, "BitBtnOk"), Qt::LeftButton);
    EXPECT_FALSE(applied.back().redraw);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(TextWindowTest, EmptyTextIsRefusedButAnEmptyValueFormIsNot) {
    TFormInputText form(nullptr, view, TextInputValuePage, TextParamType{}, Recorder());
    form.show();
    QTest::mouseClick(Find<QPushButton>(form, "BitBtnOk"), Qt::LeftButton);
    EXPECT_EQ(boxes.shown, QStringList{"Text: No text entered."});
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(applied.empty());
    Find<QTabWidget>(form, "PageControlText")->setCurrentIndex(1);
    // An index of -1 clears a combo box, so both the variable and the format are empty.
    Find<QComboBox>(form, "ComboBoxVarName")->setCurrentIndex(-1);
    Find<QComboBox>(form, "ComboBoxFormat")->setCurrentIndex(-1);
    QTest::mouseClick(Find<QPushButton>(form, "BitBtnApply"), Qt::LeftButton);
    ASSERT_EQ(applied.size(), 1u);
    // A value label is the text before, the variable, the format and the text after, divided by
    // three \x05 characters. With all four empty, just the dividers remain, and that is accepted.
    EXPECT_EQ(applied[0].params.textTemplate, "\x05\x05\x05");
}

TEST_F(TextWindowTest, APlainTextWindowHasNoValuePageMovesOrWidths) {
    TFormInputText form(nullptr, view, 0, TextParamType{}, Recorder());
    form.show();
    EXPECT_FALSE(Find<QTabWidget>(form, "PageControlText")->isTabVisible(1));
    EXPECT_FALSE(Find<QRadioButton>(form, "RadioButtonMoveMiddlePoint")->isVisible());
    EXPECT_FALSE(Find<QGroupBox>(form, "GroupBoxLinesWidth")->isVisible());
    EXPECT_TRUE(Find<QWidget>(form, "PanelRight")->isHidden());
    // The right-hand panel starts hidden and is opened by this button.
    QTest::mouseClick(Find<QWidget>(form, "SpeedButtonMore"), Qt::LeftButton);
    EXPECT_FALSE(Find<QWidget>(form, "PanelRight")->isHidden());
    EXPECT_EQ(Find<QWidget>(form, "SpeedButtonMore")->property("text").toString(), "<< More");
}

TEST_F(TextWindowTest, ALabelOfAVanishedVariableOpensOnTheActiveOne) {
    TextParamType label;
    // The literal is split before "F2" because a hex escape takes all hex digits that follow;
    // unsplit, F and 2 would become part of the character code.
    label.textTemplate = "T = \x05Gone\x05" "F2\x05 K";
    label.visibleFor = "Q";
    label.leader = true;
    TFormInputText form(nullptr, view, TextInputValuePage | TextInputLeader, label, Recorder());
    form.show();
    EXPECT_EQ(Find<QTabWidget>(form, "PageControlText")->currentIndex(), 1);
    EXPECT_EQ(Find<QLineEdit>(form, "EditTextBefore")->text(), "T = ");
    EXPECT_EQ(Find<QLineEdit>(form, "EditTextAfter")->text(), " K");
    EXPECT_EQ(Find<QComboBox>(form, "ComboBoxVarName")->currentText(), "Q");
    auto *format = Find<QComboBox>(form, "ComboBoxFormat");
    // The stored format is kept and shown, but cannot be changed while the label's variable is
    // missing.
    EXPECT_EQ(format->currentText(), "F2");
    EXPECT_FALSE(format->isEnabled());
    EXPECT_EQ(form.SampleText(0), "Undefined");
    auto *visible = Find<QCheckBox>(form, "CheckBoxVisibleFor");
    EXPECT_EQ(visible->text(), "Visible only for variable \"Q\"");
    EXPECT_TRUE(visible->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(form, "RadioButtonMoveEndPoint")->isHidden());
}

// At scale 2, a press near the pad's right edge moves one pixel, which is 0.5 units. The selected
// radio button decides which part moves: first the anchor, then the elbow while the anchor stays
// at 0.5. The second press is not released, so the move has to happen on the press.
TEST_F(TextWindowTest, TheArrowPadMovesTheChosenPartOfAnExistingLabel) {
    TextsListType shown;
    shown.textTemplate = "Lens";
    shown.leader = true;
    view.texts.push_back(shown);
    // The current text is counted from one, so 1 means texts[0].
    view.currentText = 1;
    view.scale = 2;  // two pixels a unit
    TextParamType label;
    label.textTemplate = "Lens";
    TFormInputText form(nullptr, view, TextInputLeader, label, Recorder());
    int redraws = 0;
    form.redrawView = [&] { ++redraws; };
    form.show();
    auto *pad = Find<QWidget>(form, "FrameMoveOnInputText");
    const QPoint east(pad->width() - 5, pad->height() / 2);
    QTest::mousePress(pad, Qt::LeftButton, Qt::NoModifier, east);
    QTest::mouseRelease(pad, Qt::LeftButton, Qt::NoModifier, east);
    EXPECT_FLOAT_EQ(view.texts[0].anchorX, 0.5f);
    Find<QRadioButton>(form, "RadioButtonMoveMiddlePoint")->setChecked(true);
    QTest::mousePress(pad, Qt::LeftButton, Qt::NoModifier, east);
    EXPECT_FLOAT_EQ(view.texts[0].elbowX, 0.5f);
    EXPECT_FLOAT_EQ(view.texts[0].anchorX, 0.5f);
    EXPECT_EQ(redraws, 2);
    EXPECT_TRUE(applied.empty());  // moves are not applies
}

}  // namespace
}  // namespace viewer
