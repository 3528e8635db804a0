// Probes placed, moved and selected by clicks on the main window's picture.

#include "viewer/ui/tools/tests/ToolsMainWindow.h"

#include "foundation/KbdUtils.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/model/Utils.h"
#include "viewer/ui/tools/FrChart.h"
#include "viewer/ui/tools/FrameProbe.h"
#include "viewer/ui/tools/LinProbe.h"
#include "viewer/ui/tools/PointProbe.h"
#include "viewer/ui/tools/ProbeTable.h"
#include "viewer/ui/tools/RegisterTools.h"
#include "viewer/ui/tools/TraceProbe.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <tuple>

namespace viewer {
namespace {

const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";

class ProbeClicksTest : public testing::ToolsMainWindowTest {
  protected:
    // The picture pixel of a model point on the right half.
    QPoint ScreenOf(double x, double y) {
        ViewComplete &view = window->View();
        double u = 0, v = 0;
        view.Project(x, y, u, v);
        std::int32_t column = 0, row = 0;
        view.WorldToScreen(u, v, column, row);
        return {view.axisPixel + column, row};
    }
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { ClickPicture(at, modifiers); }
    void DoubleClick(QPoint at, Qt::KeyboardModifiers modifiers) {
        Click(at, modifiers);
        ScopedModifierSource keys([modifiers] { return modifiers; });
        SendToPicture(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        SendToPicture(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    // The model point under a picture pixel.
    void ModelAt(QPoint at, float &x, float &y) {
        ViewComplete &view = window->View();
        double u = 0, v = 0, mx = 0, my = 0;
        const int a = view.axisPixel;
        const bool left = view.LeftHalfShown() && (!view.RightHalfShown() || at.x() <= a);
        view.ScreenToPicture(left ? a - at.x() : at.x() - a, at.y(), u, v);
        view.Unproject(u, v, mx, my);
        x = float(mx);
        y = float(my);
    }
    void ExpectAt(float x, float y, QPoint at) {
        float ex = 0, ey = 0;
        ModelAt(at, ex, ey);
        const double pixel = 1.5 / window->View().scale;
        EXPECT_NEAR(x, ex, pixel);
        EXPECT_NEAR(y, ey, pixel);
    }
    // Right of the mirror axis, away from it.
    QPoint Centre() const { return box->rect().center() + QPoint(120, 0); }
};

// Point and frame probes behave alike: Shift adds and selects, Alt moves the
// selected one, a plain click selects within 8 pixels and nothing farther.
struct KindCase {
    const char *name;
    std::uint8_t kind;
    std::function<int(ViewComplete &)> count, selected;
    std::function<bool(ViewComplete &, int, float &, float &)> xy;
};

TEST_F(ProbeClicksTest, PointAndFrameProbesAreAddedMovedAndSelected) {
    Open(testing::RtrFile);
    const KindCase kinds[] = {
        {"point", ViewProbes::ProbePoint, [](ViewComplete &v) { return v.GetPointProbesCount(); },
         [](ViewComplete &v) { return int(v.selectedPointProbe); },
         [](ViewComplete &v, int n, float &x, float &y) { return v.GetPointProbeXY(n, x, y); }},
        {"frame", ViewProbes::ProbeFrame, [](ViewComplete &v) { return v.GetFrameProbesCount(); },
         [](ViewComplete &v) { return int(v.selectedFrameProbe); },
         [](ViewComplete &v, int n, float &x, float &y) { return v.GetFrameProbeXY(n, x, y); }},
    };
    ViewComplete &view = window->View();
    const QPoint first = Centre(), second = Centre() + QPoint(60, 30),
                 moved = Centre() + QPoint(-50, 40);
    for (const KindCase &k : kinds) {
        SCOPED_TRACE(k.name);
        view.ActiveProbeKind = k.kind;
        Click(first, Qt::ShiftModifier);
        Click(second, Qt::ShiftModifier);
        ASSERT_EQ(k.count(view), 2);
        EXPECT_EQ(k.selected(view), 2);
        float x = 0, y = 0;
        ASSERT_TRUE(k.xy(view, 1, x, y));
        ExpectAt(x, y, first);

        Click(moved, Qt::AltModifier);
        EXPECT_EQ(k.count(view), 2);
        EXPECT_EQ(k.selected(view), 2);
        ASSERT_TRUE(k.xy(view, 2, x, y));
        ExpectAt(x, y, moved);

        const struct {
            QPoint at;
            int selected;
        } clicks[] = {{first + QPoint(5, 0), 1}, {moved + QPoint(0, -6), 2},
                      {first + QPoint(12, 0), 0}};
        for (const auto &c : clicks) {
            Click(c.at);
            EXPECT_EQ(k.selected(view), c.selected) << c.at.x() - first.x();
        }
    }
}

TEST_F(ProbeClicksTest, ThePointProbeWindowFollowsTheClicks) {
    Open(testing::RtrFile);
    auto *form = static_cast<TFormPointProbe *>(ShowToolWindow(ViewerTool::PointProbe, *window));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(window->View().ActiveProbeKind, ViewProbes::ProbePoint);
    const QPoint first = Centre(), second = Centre() + QPoint(40, 0);
    Click(first, Qt::ShiftModifier);
    Click(second, Qt::ShiftModifier);
    EXPECT_EQ(form->ProbesGrid().rowCount(), 2);
    EXPECT_EQ(form->CurrentRow(), 2);
    Click(first + QPoint(3, 3));
    EXPECT_EQ(form->CurrentRow(), 1);
    // Moving the first keeps it selected, in the window too.
    Click(first + QPoint(0, 30), Qt::AltModifier);
    EXPECT_EQ(window->View().selectedPointProbe, 1);
    EXPECT_EQ(form->CurrentRow(), 1);
    form->close();
}

// The line probe window opened by "Probe" > "Line probe" lists, charts and
// follows the probes placed, picked and moved on the picture.
TEST_F(ProbeClicksTest, TheLineProbeWindowFollowsTheClicks) {
    Open(testing::RtrFile);
    ViewComplete &view = window->View();
    auto open = [this] { return dynamic_cast<TFormLinProbe *>(Command("MenuItemLineProbe", ViewerTool::LineProbe)); };
    TFormLinProbe *form = open();
    ASSERT_NE(form, nullptr);
    auto *status = form->findChild<QLabel *>("PanelStatus");
    ASSERT_NE(status, nullptr);
    // The first end of each charted sample row: "X", "Y" of the table.
    auto chartedStart = [&form] { return form->TableLines().value(1).section('\t', 0, 1); };
    auto startOf = [&view](int n) {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        view.GetLineProbeEnds(n, x1, y1, x2, y2);
        return QString::fromStdString(FormatG12(x1) + "\t" + FormatG12(-y1));
    };

    const QPoint a = Centre(), b = Centre() + QPoint(80, 0);
    EXPECT_EQ(status->text(), " Shift+Click picture to add first point.");
    Click(a, Qt::ShiftModifier);
    EXPECT_EQ(status->text(), " Shift+Click picture to add second point (Esc-cancel).");
    Click(b, Qt::ShiftModifier);
    EXPECT_EQ(status->text(), " Shift+Click picture to add first point; Alt+Click to move point.");
    ASSERT_EQ(view.GetLineProbesCount(), 1);
    ASSERT_NE(form->ProbesGrid().item(0, 1), nullptr);
    EXPECT_EQ(form->CurrentRow(), 1);
    for (const char *name : {"SpeedButtonDelete", "SpeedButtonDeleteAll", "SpeedButtonSwapEnds"})
        EXPECT_TRUE(form->findChild<QToolButton *>(name)->isEnabled()) << name;
    EXPECT_TRUE(form->findChild<QCheckBox *>("CheckBoxRefine")->isEnabled());
    EXPECT_TRUE(form->findChild<QTabWidget *>("PageControlChartTable")->isEnabled());
    EXPECT_TRUE(form->Chart().isVisible());
    EXPECT_GE(form->Chart().Points().size(), 2u);
    EXPECT_EQ(chartedStart(), startOf(1));

    // Esc drops a pending first end, and the status says so.
    Click(a + QPoint(0, 60), Qt::ShiftModifier);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(status->text(), " Shift+Click picture to add first point; Alt+Click to move point.");
    const QPoint c = a + QPoint(0, 60), d = b + QPoint(0, 60);
    Click(c, Qt::ShiftModifier);
    Click(d, Qt::ShiftModifier);
    ASSERT_EQ(view.GetLineProbesCount(), 2);
    EXPECT_EQ(form->CurrentRow(), 2);
    EXPECT_EQ(chartedStart(), startOf(2));

    // Reopened, the window follows the picks.
    form->findChild<QPushButton *>("BitBtnClose")->click();
    QApplication::processEvents();
    form = open();
    ASSERT_NE(form, nullptr);
    Click(d + QPoint(-40, 2));
    EXPECT_EQ(form->CurrentRow(), 2);
    EXPECT_EQ(chartedStart(), startOf(2));
    Click(b + QPoint(-40, 2));
    EXPECT_EQ(view.selectedLineProbe, 1);
    EXPECT_EQ(form->CurrentRow(), 1);
    EXPECT_EQ(chartedStart(), startOf(1));

    // Alt moves the nearer end of probe 1; the list shows the new X2 and keeps the row.
    Click(b + QPoint(20, 20), Qt::AltModifier);
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(view.GetLineProbeEnds(1, x1, y1, x2, y2));
    ExpectAt(x2, y2, b + QPoint(20, 20));
    EXPECT_EQ(form->CurrentRow(), 1);
    EXPECT_EQ(form->ProbesGrid().item(0, 3)->text(), CoordinateText(x2));
    EXPECT_EQ(form->ProbesGrid().item(0, 4)->text(), CoordinateText(-y2));
    form->close();
}

TEST_F(ProbeClicksTest, AShiftDoubleClickIsOneClick) {
    Open(testing::RtrFile);
    ViewComplete &view = window->View();
    view.ActiveProbeKind = ViewProbes::ProbePoint;
    DoubleClick(Centre(), Qt::ShiftModifier);
    EXPECT_EQ(view.GetPointProbesCount(), 1);
    // A line probe is not ended at its own start.
    view.ActiveProbeKind = ViewProbes::ProbeLine;
    DoubleClick(Centre(), Qt::ShiftModifier);
    EXPECT_EQ(view.LinePlacing, 1);
    EXPECT_EQ(view.GetLineProbesCount(), 0);
}

TEST_F(ProbeClicksTest, ALineProbeTakesTwoShiftClicksAndEscDropsTheStart) {
    Open(testing::RtrFile);
    ViewComplete &view = window->View();
    view.ActiveProbeKind = ViewProbes::ProbeLine;
    const QPoint a = Centre(), b = Centre() + QPoint(80, 20);

    Click(a, Qt::ShiftModifier);
    EXPECT_EQ(view.LinePlacing, 1);
    EXPECT_EQ(view.GetLineProbesCount(), 0);
    Click(b, Qt::ShiftModifier);
    EXPECT_EQ(view.LinePlacing, 0);
    ASSERT_EQ(view.GetLineProbesCount(), 1);
    EXPECT_EQ(view.selectedLineProbe, 1);
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(view.GetLineProbeEnds(1, x1, y1, x2, y2));
    ExpectAt(x1, y1, a);
    ExpectAt(x2, y2, b);

    // Alt moves the nearer end.
    const QPoint c = b + QPoint(10, 30);
    Click(c, Qt::AltModifier);
    ASSERT_TRUE(view.GetLineProbeEnds(1, x1, y1, x2, y2));
    ExpectAt(x1, y1, a);
    ExpectAt(x2, y2, c);

    // Esc between the two clicks drops the start: the next Shift+click starts anew.
    Click(a + QPoint(0, 50), Qt::ShiftModifier);
    EXPECT_EQ(view.LinePlacing, 1);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(view.LinePlacing, 0);
    Click(b + QPoint(0, 50), Qt::ShiftModifier);
    EXPECT_EQ(view.LinePlacing, 1);
    EXPECT_EQ(view.GetLineProbesCount(), 1);
}

// A line probe lies on one half of a symmetric picture: a second end picked on
// the other half is refused with the reason and the first end waits, so no
// probe collapses onto the mirror of its start; one end may lie on the axis.
TEST_F(ProbeClicksTest, ALineProbeAcrossTheAxisIsRefusedWithItsReason) {
    Open(testing::RtrFile);
    ViewComplete &view = window->View();
    ASSERT_TRUE(view.LeftHalfShown() && view.RightHalfShown());
    ASSERT_NE(Command("MenuItemLineProbe", ViewerTool::LineProbe), nullptr);
    const int axis = view.axisPixel;
    const int y = box->rect().center().y();
    // The same distance from the axis on both halves: the mirrored start and
    // the end would be one point.
    const QPoint left(axis - 60, y), right(axis + 60, y), leftLower(axis - 100, y + 40);
    const std::string refusal = "A line probe can not cross the axis: both its ends lie on one half of the picture.";

    Click(left, Qt::ShiftModifier);
    ASSERT_EQ(view.LinePlacing, 1);
    Click(right, Qt::ShiftModifier);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text.rfind(refusal, 0), 0u) << BoxTexts();
    EXPECT_EQ(dialogs.shown[0].caption, "Probes");
    EXPECT_EQ(view.GetLineProbesCount(), 0);
    EXPECT_EQ(view.LinePlacing, 1);

    // The second end on the start's half makes the probe as drawn.
    Click(leftLower, Qt::ShiftModifier);
    ASSERT_EQ(view.GetLineProbesCount(), 1);
    EXPECT_EQ(view.lineProbes[0].side, SideLeft);
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(view.GetLineProbeEnds(1, x1, y1, x2, y2));
    ExpectAt(x1, y1, left);
    ExpectAt(x2, y2, leftLower);
    EXPECT_GT(std::hypot(x2 - x1, y2 - y1), 10 / view.scale);

    // Alt+click on the other half would move one end across: refused, the probe stays.
    Click(right + QPoint(0, 2), Qt::AltModifier);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].text, refusal);
    float a1 = 0, b1 = 0, a2 = 0, b2 = 0;
    ASSERT_TRUE(view.GetLineProbeEnds(1, a1, b1, a2, b2));
    EXPECT_EQ(std::tie(a1, b1, a2, b2), std::tie(x1, y1, x2, y2));
    EXPECT_EQ(view.lineProbes[0].side, SideLeft);

    // An end on the axis belongs to both halves: the probe lies on the half
    // of its other end, whichever end is picked first or moved there.
    Click(QPoint(axis, y + 80), Qt::ShiftModifier);
    Click(right + QPoint(0, 80), Qt::ShiftModifier);
    ASSERT_EQ(view.GetLineProbesCount(), 2);
    EXPECT_EQ(view.lineProbes[1].side, SideRight);
    Click(right + QPoint(0, 120), Qt::ShiftModifier);
    Click(QPoint(axis, y + 160), Qt::ShiftModifier);
    ASSERT_EQ(view.GetLineProbesCount(), 3);
    EXPECT_EQ(view.lineProbes[2].side, SideRight);
    ASSERT_TRUE(view.GetLineProbeEnds(3, a1, b1, a2, b2));
    ExpectAt(a1, b1, right + QPoint(0, 120));
    Click(right + QPoint(0, 200), Qt::ShiftModifier);
    Click(right + QPoint(40, 240), Qt::ShiftModifier);
    ASSERT_EQ(view.GetLineProbesCount(), 4);
    Click(QPoint(axis, y + 200), Qt::AltModifier);
    EXPECT_EQ(view.lineProbes[3].side, SideRight);
    ASSERT_TRUE(view.GetLineProbeEnds(4, a1, b1, a2, b2));
    ExpectAt(a1, b1, QPoint(axis, y + 200));
    ExpectAt(a2, b2, right + QPoint(40, 240));
    EXPECT_EQ(dialogs.shown.size(), 2u) << BoxTexts();
}

// The frame probe window opened by "Probe" > "Frame probe" on the six frames
// of the heat results lists and charts the probes placed on the picture.
TEST_F(ProbeClicksTest, TheFrameProbeWindowFollowsTheClicks) {
    Open(NstFile);
    ViewComplete &view = window->View();
    ASSERT_EQ(view.frames.size(), 6u);
    auto *form = dynamic_cast<TFormFrameProbe *>(Command("MenuItemFrameProbe", ViewerTool::FrameProbe));
    ASSERT_NE(form, nullptr);
    const QPoint first = Centre(), second = Centre() + QPoint(40, 20);
    Click(first, Qt::ShiftModifier);
    Click(second, Qt::ShiftModifier);
    ASSERT_EQ(view.GetFrameProbesCount(), 2);
    ASSERT_NE(form->ProbesGrid().item(1, 1), nullptr);
    EXPECT_EQ(form->CurrentRow(), 2);
    EXPECT_TRUE(form->Chart().isVisible());
    EXPECT_EQ(form->Chart().Points().size(), 6u);
    EXPECT_TRUE(form->findChild<QToolButton *>("SpeedButtonDelete")->isEnabled());
    EXPECT_EQ(form->findChild<QLabel *>("PanelStatus")->text(),
              " Shift+Click picture to add point; Alt+Click to move point.");

    Click(first + QPoint(3, 3));
    EXPECT_EQ(form->CurrentRow(), 1);
    const QString tableOfFirst = form->TableLines().join('\n');
    // Moved, probe 1 stays current and is counted and listed anew.
    const QPoint moved = first + QPoint(-30, 30);
    Click(moved, Qt::AltModifier);
    float x = 0, y = 0;
    ASSERT_TRUE(view.GetFrameProbeXY(1, x, y));
    ExpectAt(x, y, moved);
    EXPECT_EQ(form->CurrentRow(), 1);
    EXPECT_EQ(form->ProbesGrid().item(0, 1)->text(), CoordinateText(x));
    EXPECT_EQ(form->ProbesGrid().item(0, 2)->text(), CoordinateText(-y));
    EXPECT_NE(form->TableLines().join('\n'), tableOfFirst);
    form->close();
}

// After "Reload" an open point or line probe window still takes the
// Shift+clicks on the picture.
TEST_F(ProbeClicksTest, AnOpenProbeWindowTakesClicksAfterAReload) {
    Open(testing::RtrFile);
    ViewComplete &view = window->View();
    const struct {
        const char *item;
        ViewerTool which;
        std::function<int()> count;
    } probes[] = {
        {"MenuItemPointProbe", ViewerTool::PointProbe, [&view] { return view.GetPointProbesCount(); }},
        {"MenuItemLineProbe", ViewerTool::LineProbe, [&view] { return view.GetLineProbesCount(); }},
    };
    for (const auto &p : probes) {
        SCOPED_TRACE(p.item);
        QWidget *form = Command(p.item, p.which);
        ASSERT_NE(form, nullptr);
        QTest::mouseClick(Find<QToolButton>("SpeedButtonReload"), Qt::LeftButton);
        ASSERT_TRUE(window->HasData()) << BoxTexts();
        ASSERT_EQ(OpenedToolWindow(p.which), form);
        const int before = p.count();
        Click(Centre(), Qt::ShiftModifier);
        Click(Centre() + QPoint(60, 20), Qt::ShiftModifier);
        EXPECT_EQ(p.count(), before + (p.which == ViewerTool::LineProbe ? 1 : 2));
        EXPECT_EQ(form->findChild<QTableWidget *>("StringGridProbes")->rowCount(), p.count());
        form->close();
        QApplication::processEvents();
    }
}

// Trace probes on the heat results along the temperature gradient.
class TraceClicksTest : public ProbeClicksTest {
  protected:
    void SetUp() override {
        ProbeClicksTest::SetUp();
        Open(NstFile);
        ViewComplete &view = window->View();
        ASSERT_GT(view.frames.size(), 1u);
        for (int p = 1; p <= int(view.vectorPairs.size()); ++p)
            if (view.vectorPairs[std::size_t(p - 1)].first == "dTdx")
                pair = p;
        ASSERT_GT(pair, 0);
        ASSERT_TRUE(view.AddVectorPair("dTdx", "NULL"));
        nullPair = int(view.vectorPairs.size());
        view.SetActivePair(pair);
        form = static_cast<TFormTraceProbe *>(ShowToolWindow(ViewerTool::TraceProbe, *window));
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(view.ActiveProbeKind, ViewProbes::ProbeTrace);
        view.ComputeLengths();
        ASSERT_GT(view.magnitudes.size(), 20u);
    }
    void TearDown() override {
        if (form)
            form->close();
        ProbeClicksTest::TearDown();
    }
    // The pixel of the cell of the k-th largest gradient.
    QPoint GradientCell(std::size_t k) {
        ViewComplete &view = window->View();
        const CellItemType &c = view.cells[std::size_t(view.magnitudes[k].cell - 1)];
        return ScreenOf(c.cx, c.cy);
    }
    // Whether probe n has a trace in the shown frame starting at the pixel.
    bool TracedFrom(int n, QPoint start) {
        ViewComplete &view = window->View();
        float sx = 0, sy = 0;
        ModelAt(start, sx, sy);
        const int index = view.TraceValuesIndex(n);
        if (index < 1 || view.traceValues[std::size_t(index - 1)].forward.empty())
            return false;
        const TracePointType &first = view.traceValues[std::size_t(index - 1)].forward.front();
        const double pixel = 1.5 / view.scale;
        return std::abs(first.x - sx) < pixel && std::abs(first.y - sy) < pixel;
    }
    // Clicks with a sink that counts the frames the count went through.
    int CountedFrames(QPoint at, Qt::KeyboardModifiers modifiers) {
        struct Frames final : ReadProgressSink {
            void ShowBar(float) override { ++bars; }
            void ShowTitle(const std::string &, int) override {}
            void RestoreTitle() override {}
            int bars = 0;
        } frames;
        ViewComplete &view = window->View();
        ReadProgressSink *previous = view.progress;
        view.progress = &frames;
        Click(at, modifiers);
        view.progress = previous;
        return frames.bars;
    }

    int pair = 0, nullPair = 0;
    TFormTraceProbe *form = nullptr;
};

TEST_F(TraceClicksTest, AShiftClickCountsTheTraceOverTheFramesOnlyForAPairThatAllowsIt) {
    ViewComplete &view = window->View();
    const QPoint at = GradientCell(10);
    const struct {
        const char *name;
        int pair;
        int probes;
    } cases[] = {
        {"no active pair", 0, 0}, {"a NULL component", nullPair, 0}, {"dTdx dTdy", pair, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view.SetActivePair(c.pair);
        const int counted = CountedFrames(at, Qt::ShiftModifier);
        EXPECT_EQ(int(view.traceProbes.size()), c.probes);
        EXPECT_EQ(counted, c.probes * int(view.frames.size()));
    }
    ASSERT_EQ(view.traceProbes.size(), 1u);
    EXPECT_TRUE(TracedFrom(1, at));
    EXPECT_EQ(form->CurrentRow(), 1);
    EXPECT_FALSE(form->Busy());
    EXPECT_TRUE(PopUpsEnabled());
}

TEST_F(TraceClicksTest, EscDuringTheCountDropsTheNewProbe) {
    ViewComplete &view = window->View();
    // The first frame's progress presses Esc; the count stops at the next one.
    struct EscOnProgress final : ReadProgressSink {
        QWidget *target = nullptr;
        void ShowBar(float) override {
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape,
                                                              Qt::NoModifier));
        }
        void ShowTitle(const std::string &, int) override {}
        void RestoreTitle() override {}
    } esc;
    esc.target = window.get();
    ReadProgressSink *previous = view.progress;
    view.progress = &esc;
    Click(GradientCell(3), Qt::ShiftModifier);
    view.progress = previous;
    EXPECT_TRUE(view.traceProbes.empty());
    EXPECT_FALSE(form->Busy());
}

TEST_F(TraceClicksTest, AltMovesAndRecountsOverTheFramesCtrlTogglesTheTrace) {
    ViewComplete &view = window->View();
    const QPoint first = GradientCell(3), second = GradientCell(10);
    Click(first, Qt::ShiftModifier);
    ASSERT_EQ(view.traceProbes.size(), 1u);
    EXPECT_EQ(CountedFrames(second, Qt::AltModifier), int(view.frames.size()));
    EXPECT_EQ(view.traceProbes.size(), 1u);
    EXPECT_TRUE(TracedFrom(1, second));

    Click(second, Qt::ControlModifier);
    EXPECT_EQ(view.GetSelectedTraceProbe(), 1);
    EXPECT_EQ(view.GetPointedTraceProbe(), 1);
    EXPECT_FALSE(view.traceProbes[0].shown);
    Click(second);
    EXPECT_FALSE(view.traceProbes[0].shown);
}

}  // namespace
}  // namespace viewer
