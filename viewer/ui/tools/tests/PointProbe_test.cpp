// The point probe window on the example lamp's heat results.

#include "viewer/ui/tools/PointProbe.h"
#include "viewer/ui/tools/tests/LampView.h"
#include "viewer/ui/tools/tests/ScriptedDialogs.h"

#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace viewer {
namespace {

// Opens the point probe window on the lamp's results and follows probes between the view, which
// holds them, and the window's grid, which lists and edits them. Probes added to the view directly
// show up after ReloadProbesList(), while edits made in the grid reach the view only through
// ApplyEdit(), all together or not at all. Probe numbers and the current row count from 1, but the
// grid's own row indexes count from 0.
class PointProbeTest : public testing::LampViewTest {
  protected:
    TFormPointProbe *Open() {
        auto *form = new TFormPointProbe(view, Redraw());
        form->show();
        QApplication::processEvents();
        return form;
    }
    void SetCell(TFormPointProbe *form, int row, int column, const QString &text) {
        form->ProbesGrid().item(row, column)->setText(text);
    }

    testing::ScriptedDialogs script;
};

TEST_F(PointProbeTest, EmptyListAndAProbeOutsideTheMesh) {
    TFormPointProbe *form = Open();
    EXPECT_EQ(view.ActiveProbeKind, ViewProbes::ProbePoint);
    // With no probes the grid still keeps one row, though there is nothing to delete and no values
    // are shown.
    EXPECT_EQ(form->ProbesGrid().rowCount(), 1);
    EXPECT_FALSE(form->findChild<QWidget *>("GroupBoxValues")->isVisible());
    EXPECT_FALSE(form->findChild<QToolButton *>("SpeedButtonDelete")->isEnabled());

    // The first cell's own centre point serves as a place inside the mesh, whatever the model's
    // size; the second probe, at 1e6, lies far outside it.
    const CellItemType &cell = view.cells[0];
    view.AddPointProbe(SideRight, cell.cx, cell.cy);
    view.AddPointProbe(SideRight, 1e6, 1e6);
    form->ReloadProbesList();
    // After a reload the last probe is the current one, here the one outside the mesh.
    EXPECT_EQ(form->CurrentRow(), 2);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(form->ValueText(row), "Not available.") << row;
    form->PositionList(1);
    EXPECT_NE(form->ValueText(0), "Not available.");
    EXPECT_TRUE(form->findChild<QWidget *>("GroupBoxValues")->isVisible());
}

TEST_F(PointProbeTest, EditedRowsAreAllCheckedBeforeAnyIsWritten) {
    // The refusal of a negative X further down holds only for a symmetric picture.
    ASSERT_TRUE(view.symmetric);
    for (int i = 1; i <= 3; ++i)
        view.AddPointProbe(SideRight, 0.001 * i, -0.001 * i);
    TFormPointProbe *form = Open();
    form->EditXY();
    // Column 1 holds X and column 2 holds Y. This entry is valid and stands before the wrong one,
    // so it would be written if rows were applied as they are checked.
    SetCell(form, 0, 1, "0,002");
    SetCell(form, 1, 2, "high");
    EXPECT_FALSE(form->ApplyEdit());
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].text, "Invalid \"Y\" value.");
    EXPECT_EQ(script.shown[0].caption, "Probes");
    // The grid moves to the refused cell, so the user sees which entry to correct.
    EXPECT_EQ(form->ProbesGrid().currentRow(), 1);
    EXPECT_EQ(form->ProbesGrid().currentColumn(), 2);
    float x = 0, y = 0;
    view.GetPointProbeXY(1, x, y);
    // Probe 1 still has its old 0.001, although its new 0.002 was acceptable.
    EXPECT_FLOAT_EQ(x, 0.001f);

    SetCell(form, 1, 2, "0.5");
    SetCell(form, 2, 1, "-1");  // left of the axis of a symmetric picture
    EXPECT_FALSE(form->ApplyEdit());
    EXPECT_EQ(script.shown.back().text, "Invalid \"X\" value.");

    SetCell(form, 2, 1, "0.004");
    EXPECT_TRUE(form->ApplyEdit());
    view.GetPointProbeXY(1, x, y);
    EXPECT_FLOAT_EQ(x, 0.002f);
    view.GetPointProbeXY(2, x, y);
    EXPECT_FLOAT_EQ(y, -0.5f);  // the physical y, stored negated
}

TEST_F(PointProbeTest, DeletingKeepsANeighbourCurrent) {
    for (int i = 1; i <= 3; ++i)
        view.AddPointProbe(SideRight, 0.001 * i, 0);
    TFormPointProbe *form = Open();
    form->PositionList(1);
    // With probe 1 of 3 deleted, the next one moves up and becomes the current number 1. Deleting
    // the last, number 2 of 2, has no successor, so the current row steps back to 1.
    form->DeleteCurrent();
    EXPECT_EQ(view.GetPointProbesCount(), 2);
    EXPECT_EQ(form->CurrentRow(), 1);
    form->PositionList(2);
    form->DeleteCurrent();
    EXPECT_EQ(form->CurrentRow(), 1);

    // Deleting all probes asks first; the scripted answer is the user's Yes.
    script.answer = MrYes;
    form->DeleteAll();
    EXPECT_EQ(script.shown.back().text, "Delete all probes ?");
    EXPECT_EQ(view.GetPointProbesCount(), 0);
    form->close();
    QApplication::processEvents();
    // Closing the window takes back the probe kind that opening it had set.
    EXPECT_EQ(view.ActiveProbeKind, ViewProbes::ProbeNone);
    EXPECT_TRUE(settings.ValueExists("PointProbe", "Window-X"));
}

}  // namespace
}  // namespace viewer
