// The line probe window on the example lamp's heat results.

#include "viewer/ui/tools/FrChart.h"
#include "viewer/ui/tools/LinProbe.h"
#include "viewer/ui/tools/tests/CutSaves.h"
#include "viewer/ui/tools/tests/LampView.h"
#include "viewer/ui/tools/tests/ScriptedDialogs.h"

#include <QCheckBox>
#include <QFile>
#include <QTabBar>
#include <QTableWidget>

namespace viewer {
namespace {

// Samples results along a line between two ends and checks what the line probe window charts,
// tabulates, edits and saves. Probes are added to the view before the window opens, and the window
// then works on the current one, the first unless another is chosen. The view's drawing pass count
// acts as a lock that tests set by hand: while it is not zero, deleting and closing are refused.
// Closing also writes the window's settings, which the tests read back.
class LinProbeTest : public testing::LampViewTest {
  protected:
    TFormLinProbe *Open() {
        auto *form = new TFormLinProbe(view, Redraw());
        form->show();
        QApplication::processEvents();
        return form;
    }
    // A probe from the first cell's centre, 9 units along x, with 10 points.
    void AddProbe(double dy = 0) {
        const CellItemType &cell = view.cells[0];
        view.AddLineProbe(cell.cx, cell.cy + dy, cell.cx + 9, cell.cy + dy);
        // The new probe is the last one, so the count is also its number. Ten points over 9 units
        // lie 1 unit apart.
        view.SetLineProbePoints(view.GetLineProbesCount(), 10);
    }

    testing::ScriptedDialogs script;
};

TEST_F(LinProbeTest, SamplesAreEvenAndDenserNearTheEndsWhenRefined) {
    AddProbe();
    TFormLinProbe *form = Open();
    EXPECT_EQ(view.ActiveProbeKind, ViewProbes::ProbeLine);
    const std::vector<ChartXYListType> &even = form->Chart().Points();
    ASSERT_EQ(even.size(), 10u);
    for (std::size_t k = 0; k < even.size(); ++k)
        EXPECT_NEAR(even[k].x, double(k), 1e-4) << k;
    EXPECT_TRUE(even.front().valid);
    EXPECT_GT(even.front().size, 0);
    EXPECT_EQ(form->TableLines().size(), 11);
    EXPECT_TRUE(form->TableLines()[0].startsWith("X\tY\t"));

    form->findChild<QCheckBox *>("CheckBoxRefine")->click();
    const std::vector<ChartXYListType> &refined = form->Chart().Points();
    // Twentieth steps up to t = 0.2 and from t = 0.8, whole steps between.
    ASSERT_EQ(refined.size(), 67u);
    // A whole step is 1/9 of the line and a twentieth is 1/180. Points 0 to 37 take twentieths,
    // since point 36 sits exactly at t = 0.2 and still takes a short step. Whole steps then lead
    // to 57, 77, 97, 117, 137 and 157, the first past 0.8 (144), and 23 twentieths reach 180: 38 +
    // 6 + 23 = 67.
    EXPECT_NEAR(refined[1].x, 9.0 / 180, 1e-4);
    EXPECT_NEAR(refined[37].x, 9.0 * 37 / 180, 1e-4);
    EXPECT_NEAR(refined[38].x, 9.0 * 57 / 180, 1e-4);
    EXPECT_NEAR(refined.back().x, 9, 1e-4);
}

TEST_F(LinProbeTest, AnEndOutsideTheMeshKeepsItsPlaceUnfound) {
    const CellItemType &cell = view.cells[0];
    view.AddLineProbe(cell.cx, cell.cy, cell.cx + 1e6, cell.cy);
    TFormLinProbe *form = Open();
    const std::vector<ChartXYListType> &points = form->Chart().Points();
    ASSERT_FALSE(points.empty());
    EXPECT_TRUE(points.front().valid);
    // A sample that finds no cell stays in the list marked invalid, so the chart's x range still
    // covers the whole line.
    EXPECT_FALSE(points.back().valid);
    EXPECT_NEAR(points.back().x, 1e6, 1);
}

TEST_F(LinProbeTest, TableIsSavedWithCrLfAndAFailedWriteLeavesNoFile) {
    AddProbe();
    TFormLinProbe *form = Open();
    const QString file = QString::fromStdString(scratch.Root() + "line.txt");
    ASSERT_TRUE(form->SaveTable(file));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Splitting at LF leaves the CR on each piece and adds an empty piece after the last line end,
    // hence 12 pieces for 11 lines.
    const QList<QByteArray> lines = written.readAll().split('\n');
    EXPECT_EQ(lines.size(), 12);  // 11 lines, each ended by CR LF
    EXPECT_TRUE(lines[0].startsWith("X\tY\t"));
    EXPECT_TRUE(lines[1].endsWith('\r'));

    // The folder does not exist, so the file cannot even be created; the box must still name the
    // path.
    const QString bad = QString::fromStdString(scratch.Root() + "no folder/line.txt");
    EXPECT_FALSE(form->SaveTable(bad));
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_NE(script.shown[0].text.find("no folder/line.txt"), std::string::npos);
    EXPECT_FALSE(QFile::exists(bad));
}

TEST_F(LinProbeTest, EditedEndsAreAllCheckedBeforeAnyIsWritten) {
    AddProbe();
    AddProbe(1);
    TFormLinProbe *form = Open();
    form->EditXY();
    QTableWidget &grid = form->ProbesGrid();
    // Columns 3 and 4 hold X2 and Y2. The first row gets a good value with a decimal comma, the
    // second a bad one.
    grid.item(0, 3)->setText("7,5");
    grid.item(1, 4)->setText("up");
    EXPECT_FALSE(form->ApplyEdit());
    EXPECT_EQ(script.shown.back().text, "Invalid \"Y2\" value.");
    // The refused cell becomes the current one, so the user lands on what has to be corrected.
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.currentColumn(), 4);
    float x1, y1, x2, y2;
    view.GetLineProbeEnds(1, x1, y1, x2, y2);
    EXPECT_FLOAT_EQ(x2, float(view.cells[0].cx + 9));

    // The refused edit is still open with its texts, so correcting this one cell is enough for the
    // earlier 7,5 to be written too.
    grid.item(1, 4)->setText("2");
    EXPECT_TRUE(form->ApplyEdit());
    view.GetLineProbeEnds(1, x1, y1, x2, y2);
    EXPECT_FLOAT_EQ(x2, 7.5f);
    view.GetLineProbeEnds(2, x1, y1, x2, y2);
    // The grid shows Y with the opposite sign to the view's: 2 typed is stored as -2.
    EXPECT_FLOAT_EQ(y2, -2.f);
}

TEST_F(LinProbeTest, TabsChooseTheProbesVariableAndDeletingWaitsForDrawing) {
    AddProbe();
    AddProbe(1);
    TFormLinProbe *form = Open();
    QTabBar &tabs = form->VariableTabs();
    ASSERT_GE(tabs.count(), 2);
    // The tab sets the variable of the current probe alone, here probe 1; probe 2 keeps its own.
    tabs.setCurrentIndex(1);
    EXPECT_EQ(view.GetLineProbeVariable(1), tabs.tabText(1).toStdString());
    EXPECT_EQ(view.GetLineProbeVariable(2), "");

    // A count above zero stands for a drawing pass in progress. Both deletions must leave the
    // probes alone and show one box each.
    view.drawPassCount = 1;
    form->DeleteCurrent();
    form->DeleteAll();
    view.drawPassCount = 0;
    ASSERT_EQ(script.shown.size(), 2u);
    EXPECT_EQ(script.shown[0].text, "Program in busy.");
    EXPECT_EQ(view.GetLineProbesCount(), 2);

    form->DeleteCurrent();
    EXPECT_EQ(view.GetLineProbesCount(), 1);
    // Closing waits silently for a drawing pass.
    view.drawPassCount = 1;
    // close() returns false when the window refuses to close, and the count of boxes stays at 2.
    EXPECT_FALSE(form->close());
    view.drawPassCount = 0;
    EXPECT_EQ(script.shown.size(), 2u);
    form->close();
    QApplication::processEvents();
    EXPECT_EQ(view.ActiveProbeKind, ViewProbes::ProbeNone);
    EXPECT_TRUE(settings.ValueExists("LinProbe", "HideBottom"));
}

TEST_F(LinProbeTest, TheListHidesWhenTheMouseGoesUpAndComesBackAtTheStatusLine) {
    AddProbe();
    TFormLinProbe *form = Open();
    QWidget *list = form->findChild<QWidget *>("PanelBottom");
    QWidget *chartPanel = form->findChild<QWidget *>("PanelTop");
    const int height = form->height();
    // The tick takes the mouse position as an argument, so the test needs no real cursor. The
    // point is in screen coordinates, taken while the window has its full height.
    const QPoint inChart = chartPanel->mapToGlobal(QPoint(20, 20));
    form->TimerAutohideTick(inChart);
    EXPECT_TRUE(list->isVisible()) << "only with the box checked";

    form->findChild<QCheckBox *>("CheckBoxAutohide")->setChecked(true);
    form->TimerAutohideTick(list->mapToGlobal(QPoint(20, 20)));
    EXPECT_TRUE(list->isVisible());
    // Hiding the list also takes its height off the window; showing it again must restore exactly
    // the old height.
    form->TimerAutohideTick(inChart);
    EXPECT_FALSE(list->isVisible());
    EXPECT_LT(form->height(), height);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(form->findChild<QWidget *>("PanelStatus"), &enter);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(form->height(), height);

    form->close();
    QApplication::processEvents();
    // The list was visible at closing, so the stored value follows the check box, not the list's
    // state. The default of false makes a missing key fail here.
    EXPECT_TRUE(settings.ReadBool("LinProbe", "HideBottom", false));
}


TEST_F(LinProbeTest, ACutTableKeepsTheEarlierOne) {
    AddProbe();
    TFormLinProbe *form = Open();
    // The helper receives the save as a call taking a file name, and a second call giving the
    // number of boxes shown so far.
    testing::ExpectCutSavesKeepTheEarlierFile(
        QString::fromStdString(scratch.Root()) + "tables", [form](const QString &file) { return form->SaveTable(file); },
        [this] { return script.shown.size(); });
}

}  // namespace
}  // namespace viewer
