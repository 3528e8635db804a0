// What the probes recount while the user works on the main picture: the line
// probe's chart only when what it shows has changed, the traces of a model
// under the wait panel.

#include "viewer/ui/WaitPanel.h"
#include "viewer/ui/frames/tests/ScriptedCommonDialogs.h"
#include "viewer/ui/tests/PictureUser.h"
#include "viewer/ui/tools/FrChart.h"
#include "viewer/ui/tools/LinProbe.h"
#include "viewer/ui/tools/tests/ToolsMainWindow.h"

#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace viewer {
namespace {

const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";

class ProbeRecountsTest : public testing::ToolsMainWindowTest {
  protected:
    QToolButton *Tool(const char *name) { return Find<QToolButton>(name); }
    // Right of the mirror axis, over the mesh.
    QPoint OverMesh(QPoint offset) {
        return testing::OverACell(*box, window->View(), box->rect().center() + offset);
    }
    testing::PictureUser user{box, now};
};

// A chart of a refined line probe takes long: zooms and pans of the picture
// keep it, a step to the next frame computes it again.
TEST_F(ProbeRecountsTest, TheLineProbeChartIsComputedForANewFrameNotForAZoomOrPan) {
    Open(NstFile);
    ViewComplete &view = window->View();
    ASSERT_GT(view.frames.size(), 1u);
    auto *form = dynamic_cast<TFormLinProbe *>(Command("MenuItemLineProbe", ViewerTool::LineProbe));
    ASSERT_NE(form, nullptr);
    const QPoint a = OverMesh({120, 0});
    ClickPicture(a, Qt::ShiftModifier);
    ClickPicture(a + QPoint(60, 0), Qt::ShiftModifier);
    ASSERT_EQ(view.GetLineProbesCount(), 1);
    form->findChild<QCheckBox *>("CheckBoxRefine")->click();

    // Charts begun since the last look; a look takes an attempt of its own.
    TFrameChart &chart = form->Chart();
    std::int32_t seen = chart.GetDrawAttempt();
    const auto begun = [&] {
        const std::int32_t attempt = chart.GetDrawAttempt();
        const int n = attempt - seen - 1;
        seen = attempt;
        return n;
    };
    int redraws = 0;
    const std::function<void()> refresh = view.refreshCallbacks;
    view.refreshCallbacks = [&] {
        ++redraws;
        refresh();
    };
    Tool("SpeedButtonZoomIn")->click();
    Ticks(5);
    const QPoint free = a + QPoint(0, 50);
    user.Drag(free, free + QPoint(30, -20));
    Ticks(5);
    Tool("SpeedButtonZoomOut")->click();
    Ticks(5);
    EXPECT_GE(redraws, 3);
    EXPECT_EQ(begun(), 0);

    const QStringList table = form->TableLines();
    QTest::mouseClick(Tool("SpeedButtonNextFrame"), Qt::LeftButton);
    Ticks(5);
    EXPECT_EQ(view.currentFrame, 2);
    EXPECT_EQ(begun(), 1);
    EXPECT_NE(form->TableLines(), table);
    view.refreshCallbacks = refresh;
    form->close();
}

// A model with a trace probe: the first drawing after it is applied counts
// the trace, and says so in the wait panel.
TEST_F(ProbeRecountsTest, TheTracesOfAModelAreCountedUnderTheWaitPanel) {
    Open(NstFile);
    ViewComplete &view = window->View();
    int pair = 0;
    for (int p = 1; p <= int(view.vectorPairs.size()); ++p)
        if (view.vectorPairs[std::size_t(p - 1)].first == "dTdx")
            pair = p;
    ASSERT_GT(pair, 0);
    view.SetActivePair(pair);
    QWidget *traces = Command("MenuItemTraceProbe", ViewerTool::TraceProbe);
    ASSERT_NE(traces, nullptr);
    ClickPicture(OverMesh({120, 0}), Qt::ShiftModifier);
    ASSERT_EQ(view.traceProbes.size(), 1u);
    traces->close();
    testing::ScriptedCommonDialogs files;
    files.fileNames << QString::fromStdString(scratch.Root() + "traced");
    Find<QAction>("MenuItemSaveModelAs")->trigger();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(scratch.Root() + "traced.mvf")));

    window->OpenFileByExt(NstFile);
    ASSERT_TRUE(view.traceProbes.empty());
    QStringList texts;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&texts] {
        if (WaitPanelShown() && !texts.contains(WaitPanelText()))
            texts << WaitPanelText();
    });
    watch.start();
    QAction *load = Find<QAction>("MenuItemLoadModelAs");
    ASSERT_TRUE(load->isVisible());
    load->trigger();
    Ticks(5);
    watch.stop();
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    ASSERT_EQ(view.traceProbes.size(), 1u);
    EXPECT_FALSE(view.traceProbes[0].needsRecount);
    EXPECT_TRUE(texts.contains("Counting traces...")) << texts.join('|').toStdString();
    EXPECT_FALSE(WaitPanelShown());
}

}  // namespace
}  // namespace viewer
