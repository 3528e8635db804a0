// "Flood options" on the example lamp's heat results: what OK applies, the
// entries it refuses, and the spectrum marks under the mouse.

#include "viewer/ui/tools/Params.h"
#include "viewer/ui/frames/FrPickers.h"
#include "viewer/ui/tools/Pickers.h"
#include "viewer/ui/tools/tests/LampView.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace viewer {
namespace {

// Works the flood options form with simulated clicks and keys and then reads what reached the
// view: the active variable's parameter item, the geometry line width and the value range. Entries
// stay in the form until OK, Apply or ApplyParam() hands them over together; a refused entry
// brings one message and leaves the view as it was. The redraw count and the recorded dialogs,
// which come from the base fixture, show whether anything was applied or reported.
class ParamsTest : public testing::LampViewTest {
  protected:
    // While a form is open, ShowFormParams() returns that same form instead of a second one, so a
    // test that wants untouched fields must get rid of the old form first.
    TFormParams *Open() {
        TFormParams *form = TFormParams::ShowFormParams(view, Redraw());
        QApplication::processEvents();
        return form;
    }
    // ASSERT macros work only in functions returning void, so a missing control is reported here
    // by name and the null pointer goes back to the caller.
    template <class T> T *Find(QWidget *form, const char *name) {
        T *control = form->findChild<T *>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // The keys are sent one by one, so the field's validator and its edit signals act as they do
    // for a user; setText() would bypass the validator.
    void Type(QWidget *form, const char *name, const QString &text) {
        auto *edit = Find<QLineEdit>(form, name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
};

TEST_F(ParamsTest, WithoutActiveVariableOnlyTheGeometryWidthApplies) {
    view.ShowMaterials();
    TFormParams *form = Open();
    // A second request while the form is open must not build another one.
    EXPECT_EQ(TFormParams::ShowFormParams(view, Redraw()), form);
    for (const char *name : {"RadioGroupColorKind", "RadioButtonFillByStep", "EditMainStep",
                             "EditValueMin", "EditNPartsLegend", "ComboBoxNDigits",
                             "CheckBoxLegendArrow", "SpeedButtonLegendFont"})
        EXPECT_FALSE(Find<QWidget>(form, name)->isEnabled()) << name;
    auto *width = Find<TFrameWidth>(form, "FrameGeomWidth");
    // Cell 3 of the width frame stands for a width of 3, which is the value expected in
    // geometryLineWidth after OK.
    QTest::mouseClick(width, Qt::LeftButton, {}, width->GetRectByNo(3).center());
    auto *ok = Find<QPushButton>(form, "BitBtnOk");
    ASSERT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(view.geometryLineWidth, 3);
    // OK applies and closes, yet the picture is redrawn just once.
    EXPECT_EQ(redraws, 1);
    QApplication::processEvents();
    EXPECT_EQ(TFormParams::Instance(), nullptr);
    // The bounds went to the window's own section.
    EXPECT_TRUE(settings.ValueExists("Flood param", "Window-H"));
}

TEST_F(ParamsTest, ManualRangeWithADecimalCommaIsApplied) {
    TFormParams *form = Open();
    EXPECT_EQ(form->windowTitle(), "Flood options");
    EXPECT_EQ(Find<QGroupBox>(form, "GroupBoxParam")->title(),
              "Flood options for variable \"" + QString::fromStdString(view.ActiveShortName()) +
                  "\"");
    QTest::mouseClick(Find<QRadioButton>(form, "RadioButtonRangeManual"), Qt::LeftButton);
    ASSERT_TRUE(Find<QLineEdit>(form, "EditValueMin")->isEnabled());
    Type(form, "EditValueMin", "1,5");
    Type(form, "EditValueMax", "1.5");  // equal limits pass
    QTest::mouseClick(Find<QPushButton>(form, "BitBtnApply"), Qt::LeftButton);
    // The text after << is evaluated only when the check fails, and then the list has an entry, so
    // shown[0] is valid there.
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    const ParamItemType item = view.GetActiveParamItem();
    EXPECT_EQ(item.rangeMode, 2);
    // The limit is kept as the user typed it, comma included; only the numeric range read below
    // turns "1,5" into 1.5.
    EXPECT_EQ(item.manualMinimum, "1,5");
    double minimum = 0, maximum = 0;
    view.ActiveValueRange(minimum, maximum);
    EXPECT_DOUBLE_EQ(minimum, 1.5);
    // After a successful Apply the form counts as unchanged, and the button stays disabled until
    // there is something new to apply.
    EXPECT_FALSE(form->Changed());
    EXPECT_FALSE(Find<QPushButton>(form, "BitBtnApply")->isEnabled());
}

TEST_F(ParamsTest, RefusedEntriesChangeNothing) {
    const struct {
        const char *name, *edit, *text, *message;
    } cases[] = {
        {"parts zero", "EditMainStep", "0", "Invalid \"steps\" value."},
        {"parts negative", "EditMainStep", "-2", "Invalid \"steps\" value."},
        {"intervals zero", "EditNPartsLegend", "0", "Invalid \"Range steps\" value."},
        {"intervals letters", "EditNPartsLegend", "ten", "Invalid \"Range steps\" value."},
        // A 16-bit cut would read these as 0 and 1.
        {"intervals 65536", "EditNPartsLegend", "65536", "Invalid \"Range steps\" value."},
        {"intervals 65537", "EditNPartsLegend", "65537", "Invalid \"Range steps\" value."},
        {"min above max", "EditValueMin", "1e9", "Lower limit exceeds the upper one."},
        {"min letters", "EditValueMin", "low", "Invalid \"min\" value."},
    };
    // Taken once for all cases: as no case may change the item, the same copy serves as the
    // reference for each of them.
    const ParamItemType before = view.GetActiveParamItem();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFormParams *form = Open();
        QTest::mouseClick(Find<QRadioButton>(form, "RadioButtonFillByStep"), Qt::LeftButton);
        QTest::mouseClick(Find<QRadioButton>(form, "RadioButtonRangeManual"), Qt::LeftButton);
        // Valid limits go in first, so the entry typed from the table is the only wrong one. "1e9"
        // is a proper number and is refused only because it exceeds the 100 typed as the upper
        // limit.
        Type(form, "EditValueMin", "0");
        Type(form, "EditValueMax", "100");
        // This valid choice is made along with the wrong entry; a form applied piece by piece
        // could let it through before the refusal.
        QTest::mouseClick(Find<QRadioButton>(form, "RadioGroupScaleKind_1"), Qt::LeftButton);
        Type(form, c.edit, c.text);
        dialogs.shown.clear();
        EXPECT_FALSE(form->ApplyParam());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, c.message);
        EXPECT_EQ(dialogs.shown[0].caption, "Flood options");
        const ParamItemType after = view.GetActiveParamItem();
        EXPECT_EQ(after.logScale, before.logScale);
        EXPECT_EQ(after.rangeMode, before.rangeMode);
        EXPECT_EQ(after.legendIntervals, before.legendIntervals);
        EXPECT_EQ(redraws, 0);
        // The form stays open after a refusal, so the user can correct the entry.
        EXPECT_TRUE(form->isVisible());
        // Deleted at once, so that the next Open() builds a new form without this case's entries.
        delete form;
    }
    TFormParams *form = Open();
    // The largest count accepted, 2^16 - 1, one below the first value refused above.
    Type(form, "EditNPartsLegend", "65535");
    EXPECT_TRUE(form->ApplyParam());
    EXPECT_EQ(view.GetActiveParamItem().legendIntervals, 65535);
}

TEST_F(ParamsTest, SpectrumMarksKeepTheirDistanceAndShiftDeselects) {
    TFormParams *form = Open();
    QTest::mouseClick(Find<QToolButton>(form, "SpeedButtonSpectr"), Qt::LeftButton);
    QApplication::processEvents();
    QWidget *box = Find<QWidget>(form, "PaintBoxSpectr");
    ASSERT_TRUE(box->isVisible());
    // Rows grow downwards while mark values grow upwards, so mark 2 has the smaller row.
    const int row1 = form->MarkRow(1), row2 = form->MarkRow(2);
    // Without more than 8 pixels between the marks, the drag to a distance of 4 would hardly move
    // mark 2.
    ASSERT_GT(row1 - row2, 8);
    // One pixel beside the mark's row still hits it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, row2 + 1));
    ASSERT_TRUE(form->MarkSelected(2));
    // Dragged down onto mark 1 and beyond: it stops 4 pixels above it.
    QMouseEvent drag(QEvent::MouseMove, QPointF(5, row1 + 20), box->mapToGlobal(QPointF(5, row1 + 20)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &drag);
    // With mark 1 at row 100, for example, the pointer goes to row 120, but mark 2 stops at row
    // 96. The order of the marks is kept, and mark 1 is not pushed along.
    EXPECT_EQ(form->MarkRow(2), row1 - 4);
    EXPECT_EQ(form->MarkRow(1), row1);
    EXPECT_TRUE(form->Changed());
    EXPECT_LT(form->Mark(2) - form->Mark(1), 0.1);
    EXPECT_GT(form->Mark(2), form->Mark(1));

    QTest::mouseClick(box, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, form->MarkRow(2)));
    EXPECT_FALSE(form->MarkSelected(2));
    // A plain click selects the mark it hits, where the one with Shift has just taken a mark out
    // of the selection.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, form->MarkRow(3)));
    EXPECT_TRUE(form->MarkSelected(3));
    // Above the top mark nothing is hit: the selection empties.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 0));
    for (int k = 1; k <= 15; ++k)
        EXPECT_FALSE(form->MarkSelected(k)) << k;
}

}  // namespace
}  // namespace viewer
