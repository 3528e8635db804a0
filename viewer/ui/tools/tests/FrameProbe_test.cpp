// The frame probe window on the example lamp's heat results (six frames).

#include "viewer/model/Utils.h"
#include "viewer/ui/tools/FrChart.h"
#include "viewer/ui/tools/FrameProbe.h"
#include "viewer/ui/tools/tests/CutSaves.h"
#include "viewer/ui/tools/tests/LampView.h"
#include "viewer/ui/tools/tests/ScriptedDialogs.h"

#include <QFile>
#include <QTableWidget>

#include <csignal>
#include <sys/resource.h>

namespace viewer {
namespace {

// Puts probes into a view of six loaded frames, opens the frame probe window on it and reads back
// the chart, the table lines and the grid. Probes go in before the window opens, which makes the
// frame probe the active kind and leaves the values of each frame counted. Tests leave their
// windows open, because the base fixture's teardown deletes them before the view.
class FrameProbeTest : public testing::LampViewTest {
  protected:
    TFormFrameProbe *Open() {
        auto *form = new TFormFrameProbe(view, Redraw());
        form->show();
        QApplication::processEvents();
        return form;
    }
    // The cell is counted from 0, while the probes this adds are numbered from 1 in the view and
    // the window.
    void AddProbe(int cell) {
        view.AddFrameProbe(SideRight, view.cells[std::size_t(cell)].cx, view.cells[std::size_t(cell)].cy);
    }

    testing::ScriptedDialogs script;
};

TEST_F(FrameProbeTest, EveryFrameIsChartedAndAMissingValueReadsNA) {
    ASSERT_EQ(view.frames.size(), 6u);
    AddProbe(0);
    TFormFrameProbe *form = Open();
    EXPECT_EQ(view.ActiveProbeKind, ViewProbes::ProbeFrame);
    EXPECT_FALSE(view.FrameValuesDirty);
    const std::vector<ChartXYListType> &points = form->Chart().Points();
    ASSERT_EQ(points.size(), 6u);
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(points[std::size_t(f)].x, f + 1);
        EXPECT_TRUE(points[std::size_t(f)].valid);
    }
    ASSERT_EQ(form->TableLines().size(), 7);
    EXPECT_FALSE(form->TableLines()[3].contains("N/A"));

    // Outside the mesh in the third frame only.
    FrameProbeType &probe = view.frameProbes[0];
    // Frames, variables and the returned index all count from 1, hence the subtraction. Every
    // variable is cleared so that the whole row reads N/A.
    for (int v = 1; v <= view.VariableCount(); ++v)
        probe.values[std::size_t(view.FrameValueIndex(3, v) - 1)].found = false;
    // The values are not dirty, so choosing the probe shows the altered flags; a new count would
    // overwrite them.
    form->PositionList(1);
    EXPECT_FALSE(form->Chart().Points()[2].valid);
    const QStringList third = form->TableLines()[3].split('\t');
    EXPECT_EQ(third.count("N/A"), third.size());
    EXPECT_FALSE(form->TableLines()[4].contains("N/A"));
}

TEST_F(FrameProbeTest, ValuesAreCountedOnlyAfterAProbeChanged) {
    AddProbe(0);
    AddProbe(1);
    TFormFrameProbe *form = Open();
    ASSERT_FALSE(view.FrameValuesDirty);
    // A mark in the counted values survives choosing another probe.
    view.frameProbes[1].values[std::size_t(view.FrameValueIndex(1, 1) - 1)].value = 12345;
    form->PositionList(2);
    const QString mark = QString::fromStdString(FormatE30(12345));
    EXPECT_TRUE(form->TableLines()[1].startsWith(mark));

    // A new probe makes the counted values stale, so probe 2 loses its mark of 12345 once they are
    // counted again.
    AddProbe(2);
    form->ReloadProbesList();
    EXPECT_EQ(form->CurrentRow(), 3);
    form->PositionList(2);
    EXPECT_FALSE(form->TableLines()[1].startsWith(mark));
}

TEST_F(FrameProbeTest, EditedRowsAreCheckedAndClosingSavesTheBounds) {
    AddProbe(0);
    AddProbe(1);
    TFormFrameProbe *form = Open();
    form->EditXY();
    form->ProbesGrid().item(0, 2)->setText("0,001");
    form->ProbesGrid().item(1, 1)->setText("x");
    EXPECT_FALSE(form->ApplyEdit());
    EXPECT_EQ(script.shown.back().text, "Invalid \"X\" value.");
    EXPECT_EQ(script.shown.back().caption, "Probes");
    float x = 0, y = 0;
    view.GetFrameProbeXY(1, x, y);
    // Row 0 held an acceptable Y, yet probe 1 keeps its old one: a single bad cell stops the whole
    // edit.
    EXPECT_FLOAT_EQ(y, float(view.cells[0].cy));
    form->CancelEdit();
    form->close();
    QApplication::processEvents();
    EXPECT_EQ(view.ActiveProbeKind, ViewProbes::ProbeNone);
    EXPECT_TRUE(settings.ValueExists("FrameProbe", "Window-X"));
}

TEST_F(FrameProbeTest, ATableWriteThatFillsTheDiskLeavesNoFile) {
    AddProbe(0);
    TFormFrameProbe *form = Open();
    const QString file = QString::fromStdString(scratch.Root() + "frames.txt");
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // The default action of SIGXFSZ ends the process; ignored, it lets the write fail with an
    // error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops, so it can be raised again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = form->SaveTable(file);
    // The limit holds for the whole process, so it is lifted before the results are checked.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_NE(script.shown[0].text.find("frames.txt"), std::string::npos);

    ASSERT_TRUE(form->SaveTable(file));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().count("\r\n"), 7);
}


TEST_F(FrameProbeTest, ACutTableKeepsTheEarlierOne) {
    AddProbe(0);
    TFormFrameProbe *form = Open();
    testing::ExpectCutSavesKeepTheEarlierFile(
        QString::fromStdString(scratch.Root()) + "tables", [form](const QString &file) { return form->SaveTable(file); },
        [this] { return script.shown.size(); });
}

}  // namespace
}  // namespace viewer
