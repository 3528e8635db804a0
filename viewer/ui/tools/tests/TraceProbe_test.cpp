// The trace probe window on the example lamp's heat results, along the
// temperature gradient (dTdx, dTdy).

#include "viewer/model/Utils.h"
#include "viewer/ui/tools/TraceProbe.h"
#include "viewer/ui/tools/tests/LampView.h"

#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QTableWidget>

namespace viewer {
namespace {

// Boxes with their own buttons answer `button`.
class ButtonDialogs final : public DialogService {
  public:
    // Each object puts itself in place as the dialog service and holds on to the one it replaced,
    // which the destructor puts back. Nested objects must therefore end in the reverse order of
    // their creation. Copies are ruled out because the registered pointer is this very object.
    ButtonDialogs() : previous(SetDialogService(this)) {}
    ~ButtonDialogs() override { SetDialogService(previous); }
    ButtonDialogs(const ButtonDialogs &) = delete;
    ButtonDialogs &operator=(const ButtonDialogs &) = delete;

    // The box is recorded as one string, text then caption with " | " between them, so a test
    // compares the whole box at once.
    int ShowDialogBox(QWidget *, int, const QString &text, const QString &caption) override {
        shown.push_back(text.toStdString() + " | " + caption.toStdString());
        return answer;
    }
    // An input box counts as refused and the string passed in stays as it was.
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
    int AskWithButtons(QWidget *, const QString &text, const QStringList &buttons, int,
                       const QString &caption) override {
        shown.push_back(text.toStdString() + " | " + buttons.join('\\').toStdString() + " | " +
                        caption.toStdString());
        return button;
    }

    std::vector<std::string> shown;
    int answer = MrYes;
    // Buttons are numbered from 1 in the order of the list: with "Selected frame", "All frames",
    // "Cancel", a 3 answers "Cancel".
    int button = 0;

  private:
    DialogService *previous;
};

// Counts the progress the model reports.
class CountingProgress final : public ReadProgressSink {
  public:
    void ShowBar(float) override { ++bars; }
    void ShowTitle(const std::string &, int) override {}
    void RestoreTitle() override {}
    int bars = 0;
};

// Each test starts with the gradient pair active and the cells' magnitudes computed, so that
// AddProbe can place probes where the gradient is strong. Probe, pair and cell numbers count from
// 1, hence the "- 1" wherever one of them becomes an index.
class TraceProbeTest : public testing::LampViewTest {
  protected:
    void SetUp() override {
        LampViewTest::SetUp();
        // Only the first name of a pair is compared, and the last match wins. A pair still at 0
        // means none was found, which stops the test below.
        for (int p = 1; p <= int(view.vectorPairs.size()); ++p)
            if (view.vectorPairs[std::size_t(p - 1)].first == "dTdx")
                pair = p;
        ASSERT_GT(pair, 0);
        view.SetActivePair(pair);
        view.ComputeLengths();
        // The highest rank used is 40, in AddProbe(40), so more than 50 entries keep the lookups
        // in range.
        ASSERT_GT(view.magnitudes.size(), 50u);
    }
    // A probe at the cell of the k-th largest gradient.
    int AddProbe(std::size_t k) {
        const CellItemType &c = view.cells[std::size_t(view.magnitudes[k].cell - 1)];
        return view.AddTraceProbe(c.cx, c.cy);
    }
    TFormTraceProbe *Open() {
        auto *form = new TFormTraceProbe(view, Redraw());
        form->show();
        QApplication::processEvents();
        return form;
    }
    // The frame and the shown flag are required outputs of the call and are dropped here.
    bool HasTrace(int n) {
        bool hasPoints = false, shown = false;
        int frame = 0;
        view.GetTraceProbeState(n, hasPoints, frame, shown);
        return hasPoints;
    }

    // As a member it is built after the base class and destroyed before it, so it answers during
    // SetUp and the whole test body.
    ButtonDialogs dialogs;
    int pair = 0;
};

TEST_F(TraceProbeTest, AnEditedStartRecountsOnlyItsOwnTrace) {
    const int first = AddProbe(0), second = AddProbe(40);
    ASSERT_TRUE(view.CountTraceProbe(first, false));
    ASSERT_TRUE(view.CountTraceProbe(second, false));
    ASSERT_TRUE(HasTrace(first));
    TFormTraceProbe *form = Open();
    ASSERT_EQ(form->ProbesGrid().rowCount(), 2);

    // A mark on the first trace shows whether it is counted again.
    TraceValuesType &kept = view.traceValues[std::size_t(view.TraceValuesIndex(first) - 1)];
    // One forward point and no backward ones is a state a recount would overwrite, so finding it
    // again at the end proves that this trace was left alone.
    kept.forward.resize(1);
    kept.backward.clear();
    float x0 = 0, y0 = 0;
    view.GetTraceProbeXY(second, x0, y0);

    form->EditXY();
    // Row 1 is the second probe; column 1 holds X and column 2 holds Y.
    form->ProbesGrid().item(1, 2)->setText("north");
    EXPECT_FALSE(form->ApplyEdit());
    EXPECT_EQ(dialogs.shown.back(), "Invalid \"Y\" value. | Probes");
    // The refused row stays current, ready for correction, and the model still holds the old
    // start.
    EXPECT_EQ(form->ProbesGrid().currentRow(), 1);
    float x = 0, y = 0;
    view.GetTraceProbeXY(second, x, y);
    EXPECT_EQ(y, y0);

    CountingProgress progress;
    // The model keeps a pointer to a local object, so it has to be cleared before the test ends.
    view.progress = &progress;
    const CellItemType &c = view.cells[std::size_t(view.magnitudes[20].cell - 1)];
    form->ProbesGrid().item(1, 1)->setText(QString::number(c.cx, 'g', 9));
    // Y is typed with the sign opposite to the cell's cy, while X goes in unchanged. Nine
    // significant digits are enough to bring a float back from text.
    form->ProbesGrid().item(1, 2)->setText(QString::number(-c.cy, 'g', 9));
    EXPECT_TRUE(form->ApplyEdit());
    view.progress = nullptr;
    // Counted over the six frames, its progress passed on to the main window.
    EXPECT_EQ(progress.bars, int(view.frames.size()));
    view.GetTraceProbeXY(second, x, y);
    EXPECT_FLOAT_EQ(x, float(c.cx));
    EXPECT_TRUE(HasTrace(second));
    // The entry is looked up again because a reference taken before the recount need not still be
    // valid after it.
    const TraceValuesType &marked = view.traceValues[std::size_t(view.TraceValuesIndex(first) - 1)];
    EXPECT_EQ(marked.forward.size(), 1u);
    EXPECT_TRUE(marked.backward.empty());
    EXPECT_FALSE(form->Busy());
    EXPECT_FALSE(form->findChild<QWidget *>("PanelWorking")->isVisible());
}

TEST_F(TraceProbeTest, ThePadMovesTheStartAndItsReleaseRecountsTheTrace) {
    view.Redraw();  // the scale that turns pixels into a shift
    const int n = AddProbe(0);
    ASSERT_TRUE(view.CountTraceProbe(n, false));
    TFormTraceProbe *form = Open();
    // Looking the entry up on every call avoids holding a reference across a recount.
    const auto trace = [this, n]() -> TraceValuesType & {
        return view.traceValues[std::size_t(view.TraceValuesIndex(n) - 1)];
    };
    trace().forward.resize(1);
    trace().backward.clear();
    float x0 = 0, y0 = 0, x = 0, y = 0;
    view.GetTraceProbeXY(n, x0, y0);

    form->ApplyMoveProc(4, 0);
    view.GetTraceProbeXY(n, x, y);
    EXPECT_GT(x, x0);
    EXPECT_EQ(form->ProbesGrid().item(0, 1)->text(), QString::fromStdString(FormatFloatG(2, x)));
    EXPECT_EQ(trace().forward.size(), 1u);  // dragging only moves the start

    // A zero move stands for the release. The mark left 1 + 0 points, so a sum above 1 can only
    // come from a new count.
    form->ApplyMoveProc(0, 0);
    EXPECT_GT(trace().forward.size() + trace().backward.size(), 1u);
}

TEST_F(TraceProbeTest, DeleteAllAsksWhichFramesWhenOthersHoldProbes) {
    // With this off the grid lists the loaded frame's probes only: frame 5 gets one and frame 6
    // two, hence two rows while the model holds three.
    view.TraceAllFrames = false;
    ASSERT_EQ(view.LoadFrame(5), "");
    AddProbe(0);
    ASSERT_EQ(view.LoadFrame(6), "");
    AddProbe(1);
    AddProbe(2);
    TFormTraceProbe *form = Open();
    EXPECT_EQ(form->ProbesGrid().rowCount(), 2);

    dialogs.button = 3;  // "Cancel"
    form->DeleteAll();
    EXPECT_EQ(dialogs.shown.back(),
              "Delete traces visible for... | Selected frame\\All frames\\Cancel | Probes");
    EXPECT_EQ(view.traceProbes.size(), 3u);

    // Frame 6 is the loaded one, so its two probes go and the one of frame 5 remains.
    dialogs.button = 1;  // "Selected frame"
    form->DeleteAll();
    ASSERT_EQ(view.traceProbes.size(), 1u);
    EXPECT_EQ(view.traceProbes[0].frame, 5);
    // The grid keeps one row even when it has no probe to list; the disabled delete button tells
    // the two cases apart.
    EXPECT_EQ(form->ProbesGrid().rowCount(), 1);
    EXPECT_FALSE(form->findChild<QWidget *>("SpeedButtonDelete")->isEnabled());

    // With every probe visible the plain question is asked.
    view.DeleteTraceProbes(true);
    view.TraceAllFrames = true;
    AddProbe(3);
    // The probe went straight into the model, so the window has to read the list again before it
    // can act on it.
    form->ReloadProbesList();
    form->DeleteAll();
    EXPECT_EQ(dialogs.shown.back(), "Delete all traces ? | Probes");
    EXPECT_TRUE(view.traceProbes.empty());
}

TEST_F(TraceProbeTest, PairChoiceAndDrawingControls) {
    AddProbe(0);
    TFormTraceProbe *form = Open();
    // Opening the window claims the probe mode and switches traces on; closing it at the end of
    // the test gives the mode back.
    EXPECT_EQ(view.ActiveProbeKind, ViewProbes::ProbeTrace);
    EXPECT_TRUE(view.halfItems[1].traces);
    auto *noTraces = form->findChild<QLabel *>("PanelNoTraces");

    // Without a pair the list is empty; the probe stays in the model.
    form->ChooseVectPair(0);
    EXPECT_EQ(noTraces->text(), "No active vectors - can't draw traces.");
    EXPECT_FALSE(noTraces->isHidden());
    EXPECT_EQ(form->CurrentRow(), 0);
    EXPECT_EQ(view.traceProbes.size(), 1u);
    form->ChooseVectPair(pair);
    EXPECT_TRUE(noTraces->isHidden());
    EXPECT_EQ(form->ProbesGrid().item(0, 0)->text(), "1");

    // The track bars are merged: applied on the sixth tick after the last move.
    form->findChild<QSlider *>("TrackBarArrowDist")->setValue(600);
    for (int tick = 0; tick < 5; ++tick)
        form->TimerApplyParamTick();
    EXPECT_NE(view.TraceArrowStep, 0);
    form->TimerApplyParamTick();
    // Five ticks left the step alone, and the sixth turns the slider's 600 into a step of 0.
    EXPECT_EQ(view.TraceArrowStep, 0);

    form->ToggleTrace(1);
    EXPECT_FALSE(view.traceProbes[0].shown);
    form->close();
    // The window's closing work may wait in the event queue, so it is run before the mode and the
    // stored position are read.
    QApplication::processEvents();
    EXPECT_EQ(view.ActiveProbeKind, ViewProbes::ProbeNone);
    EXPECT_TRUE(settings.ValueExists("TraceProbe", "Window-X"));
}

}  // namespace
}  // namespace viewer
