// The calculator and the watch window on the example lamp's heat results.

#include "viewer/model/Utils.h"
#include "viewer/ui/tools/VarsList.h"
#include "viewer/ui/tools/Watch.h"
#include "viewer/ui/tools/tests/LampView.h"
#include "viewer/ui/tools/tests/ScriptedDialogs.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace viewer {
namespace {

// Drives the calculator and the watch window over a real model and compares lists, dialogs and
// values. The calculator tests queue definitions in script.inputs, press a button, then read the
// boxes recorded in script.shown, which has to be cleared before the next step is counted. Values
// goes through all frames, because a recount must reach more than the loaded one. The watch tests
// close and reopen their window, since the choice of variables travels from one window to the next
// through the settings.
class VarsListTest : public testing::LampViewTest {
  protected:
    void SetUp() override {
        LampViewTest::SetUp();
        form = TFormVarsList::ShowFormVarsList(view, Redraw());
        QApplication::processEvents();
        list = form->findChild<QListWidget *>("ListBoxVariables");
    }
    // A click on a disabled button would do nothing without a sign, so the state is checked first.
    // A failed ASSERT leaves only this helper; the calling test goes on.
    void Press(const char *name) {
        auto *button = form->findChild<QPushButton *>(name);
        ASSERT_TRUE(button && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Meant for definitions that are accepted without any box, so script.shown must be empty
    // before the call. The text of shown[0] is read only when the assertion fails, and then that
    // entry exists.
    void Add(const std::string &definition) {
        script.inputs = {definition};
        Press("BitBtnNew");
        ASSERT_TRUE(script.shown.empty()) << script.shown[0].text;
    }
    // FindVariable counts from 0, the number returned here from 1.
    int Number(const std::string &name) { return view.FindVariable(name) + 1; }
    // The variable's value in the first cell of every frame.
    std::vector<double> Values(const std::string &name) {
        const int column = Number(name) - 1;
        std::vector<double> values;
        for (int f = 1; f <= int(view.frames.size()); ++f) {
            EXPECT_EQ(view.LoadFrame(f), "");
            // The cell is given by its number from 1, the column by its index from 0.
            values.push_back(view.CellValue(1, column));
        }
        // The loop moves the loaded frame, so a fixed one is set for whatever the test does next.
        EXPECT_EQ(view.LoadFrame(6), "");
        return values;
    }
    void Select(const std::string &name) {
        // The list holds only the user's variables, which come after those of the file. With 10
        // file variables, number 11 is in row 11 - 1 - 10 = 0.
        list->setCurrentRow(Number(name) - 1 - view.fileVariables);
    }

    testing::ScriptedDialogs script;
    TFormVarsList *form = nullptr;
    QListWidget *list = nullptr;
};

TEST_F(VarsListTest, NewVariableShowsInTheWatchWindow) {
    EXPECT_FALSE(form->findChild<QPushButton *>("BitBtnEdit")->isEnabled());
    EXPECT_FALSE(form->findChild<QPushButton *>("BitBtnDelete")->isEnabled());
    // A taken name, then a formula that does not compile: each is offered again.
    script.inputs = {"T = T * 3", "T2 = Q * 2", "T2 = T * 2"};
    Press("BitBtnNew");
    ASSERT_EQ(script.shown.size(), 2u);
    EXPECT_EQ(script.shown[0].text, "Name T already used.");
    EXPECT_EQ(script.shown[0].caption, "Variables");
    // The first box opens empty, and each refused definition comes back as the next box's text:
    // three boxes for two errors.
    EXPECT_EQ(script.offered, (std::vector<std::string>{"", "T = T * 3", "T2 = Q * 2"}));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "T2 = T * 2");
    EXPECT_EQ(view.activeVariable + 1, Number("T2"));
    // Only the accepted definition redraws; the two refused ones do not.
    EXPECT_EQ(redraws, 1);

    TFormWatch *watch = TFormWatch::ShowFormWatch(view, Redraw());
    QApplication::processEvents();
    const CellItemType &cell = view.cells[0];
    watch->DisplayVariables(0, cell.cx, cell.cy);
    int tRow = -1, t2Row = -1;
    for (int row = 0; row < watch->DataRows(); ++row) {
        // The comma ends the name, so "T," does not match the row of T2.
        if (watch->Cell(row, 0).startsWith("T,"))
            tRow = row;
        if (watch->Cell(row, 0).startsWith("T2"))
            t2Row = row;
    }
    ASSERT_GE(tRow, 0);
    ASSERT_GE(t2Row, 0);
    EXPECT_EQ(watch->Cell(0, 0), "Material");
    EXPECT_FALSE(watch->Cell(0, 1).isEmpty());
    const double t = watch->Cell(tRow, 1).toDouble(), t2 = watch->Cell(t2Row, 1).toDouble();
    EXPECT_GT(t, 0);
    // Both values are read back from displayed text, so the tolerance leaves room for rounding:
    // for T = 300, T2 may lie 3 either side of 600.
    EXPECT_NEAR(t2, 2 * t, 0.01 * t);
    // Outside every cell the values go, and come back.
    watch->DisplayVariables(0, 1e9, 1e9);
    EXPECT_TRUE(watch->Cell(t2Row, 1).isEmpty());
    watch->DisplayVariables(0, cell.cx, cell.cy);
    EXPECT_FALSE(watch->Cell(t2Row, 1).isEmpty());
}

TEST_F(VarsListTest, RenameAndDeleteAreRefusedWhileOthersDependOnIt) {
    Add("T2 = T * 2");
    Add("A = T2 + 1");
    Add("B = T2 * 3");
    Select("T2");
    script.inputs = {"T3 = T * 2"};
    Press("BitBtnEdit");
    ASSERT_EQ(script.shown.size(), 1u);
    // A and B both use T2 directly, which makes the two dependencies.
    EXPECT_EQ(script.shown[0].text, "Can not rename variable T2 to T3:\nthere are 2 dependencies.");
    EXPECT_EQ(script.offered.back(), "T3 = T * 2");  // offered again, then cancelled
    EXPECT_TRUE(view.VariableExists("T2"));

    script.shown.clear();
    Press("BitBtnDelete");
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].text, "Can not delete variable T2:\nthere are 2 dependencies.");

    // The formula alone may change: both dependants are recounted.
    script.shown.clear();
    Select("T2");
    // The name stays the same, so the formulas of A and B still find T2 and the edit is allowed.
    script.inputs = {"T2 = T * 4"};
    Press("BitBtnEdit");
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].kind, DlgInfo);
    EXPECT_EQ(script.shown[0].text,
              "Information:\rvariables A,B\rhave been recounted as depended ones.");
    const std::vector<double> t = Values("T"), a = Values("A");
    // A = T2 + 1 with the new T2 = T * 4: T = 300 gives 1201 in place of 601.
    for (std::size_t f = 0; f < t.size(); ++f)
        EXPECT_NEAR(a[f], 4 * t[f] + 1, 1e-9 * a[f]);

    // B is used by nobody: asked, refused once, then deleted.
    script.shown.clear();
    Select("B");
    script.answer = MrNo;
    Press("BitBtnDelete");
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].text, "Delete variable B ?");
    EXPECT_TRUE(view.VariableExists("B"));
    script.answer = MrYes;
    Press("BitBtnDelete");
    EXPECT_FALSE(view.VariableExists("B"));
    EXPECT_EQ(list->count(), 2);
    // B was the last of three rows; with it gone the selection falls back to the new last row.
    EXPECT_EQ(list->currentRow(), 1);
    // The values stored per cell have to shrink together with the list of variables.
    EXPECT_EQ(view.nCellValues, std::size_t(view.VariableCount()));
}

TEST_F(VarsListTest, AFailedRecountZeroesOnlyWhatDependsOnIt) {
    Add("T2 = T * 2");
    Add("A = 1 / T2");
    Add("B = T2 + 1");
    Add("C = A + 1");
    Select("T2");
    // T2 becomes 0 everywhere, so A = 1 / T2 fails and takes C = A + 1 with it, while B = T2 + 1
    // still comes out as 1.
    script.inputs = {"T2 = T * 0"};
    Press("BitBtnEdit");
    ASSERT_EQ(script.shown.size(), 1u);
    const std::string &report = script.shown[0].text;
    EXPECT_EQ(script.shown[0].kind, DlgError);
    // A result of 0 from rfind with start 0 means that the report begins with this text.
    EXPECT_EQ(report.rfind("Recounting variable A failed.\r", 0), 0u) << report;
    EXPECT_NE(report.find("variable B has been recounted as depended one."), std::string::npos);
    EXPECT_NE(report.find("Some variables were set to zero due to computational errors.\rA,C"),
              std::string::npos)
        << report;
    for (double b : Values("B"))
        EXPECT_EQ(b, 1.0);
    for (double c : Values("C"))
        EXPECT_EQ(c, 0.0);
    // The flag tells a computed value from a failed one: C reads as 0 but is not valid.
    EXPECT_TRUE(view.VariableValid("B"));
    EXPECT_FALSE(view.VariableValid("A"));
    EXPECT_FALSE(view.VariableValid("C"));
}

TEST_F(VarsListTest, NoNewVariableBeyondTheHundredth) {
    // The count in the name keeps each one unique, and adding straight to the model skips the
    // dialogs.
    while (view.VariableCount() < ViewComplete::MaxValueColumns)
        view.AddVariable("V" + std::to_string(view.VariableCount()) + " = T", "T");
    script.inputs = {"T2 = T * 2"};
    Press("BitBtnNew");
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].text, "Too many variables.");
    // The limit is checked before the input box opens, so nothing was offered and the scripted
    // input stays unused.
    EXPECT_TRUE(script.offered.empty());
}

class WatchTest : public testing::LampViewTest {};

TEST_F(WatchTest, ChoiceIsKeptAndRewrittenOnlyWhenChanged) {
    // A foreign key in the section serves as a marker: it survives a close that writes nothing and
    // disappears when the section is written afresh.
    settings.WriteString("Watch Vars", "Kept", "1");
    TFormWatch *watch = TFormWatch::ShowFormWatch(view, Redraw());
    QApplication::processEvents();
    // No names stored: every entry is chosen.
    EXPECT_TRUE(watch->Chosen(0));
    EXPECT_TRUE(watch->Chosen(1));
    watch->close();
    QApplication::processEvents();
    EXPECT_TRUE(settings.ValueExists("Watch Vars", "Kept"));
    EXPECT_TRUE(settings.ValueExists("Watch", "Window-W"));

    watch = TFormWatch::ShowFormWatch(view, Redraw());
    QApplication::processEvents();
    auto *list = watch->findChild<QListWidget *>("ListBoxVariables");
    // Entry 0 is "Material". FillVariables then builds the rows from the entries still checked.
    list->item(0)->setCheckState(Qt::Unchecked);
    watch->FillVariables();
    // Without "Material" the first variable is in the first row.
    EXPECT_EQ(watch->Cell(0, 0), list->item(1)->text());
    watch->close();
    QApplication::processEvents();
    EXPECT_FALSE(settings.ValueExists("Watch Vars", "Kept"));
    // What is stored are the names left out, not the chosen ones, so an empty section means that
    // everything is chosen.
    EXPECT_EQ(settings.ReadInteger("Watch Vars", "NVars", 0), 1);
    EXPECT_EQ(settings.ReadString("Watch Vars", "Var1", ""), "Material");

    // Nothing chosen: the red panel and one empty row.
    watch = TFormWatch::ShowFormWatch(view, Redraw());
    QApplication::processEvents();
    // The new window has read the stored name and leaves "Material" unchecked.
    EXPECT_FALSE(watch->Chosen(0));
    QTest::mouseClick(watch->findChild<QAbstractButton *>("SpeedButtonUnselectAll"), Qt::LeftButton);
    watch->FillVariables();
    EXPECT_TRUE(watch->findChild<QWidget *>("PanelNoVars")->isVisible());
    EXPECT_EQ(watch->DataRows(), 1);
}

}  // namespace
}  // namespace viewer
