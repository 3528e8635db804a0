// The probe tables: adding, selecting, shifting, hit tests, indexes outside
// the tables, and the frame part that holds the computed traces.

#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvProbes.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

// Scale 2 pixels per model unit: the 8-pixel tolerance is 4 units.
class ProbesTest : public ::testing::Test {
  protected:
    // Two vector pairs are set up so that a test can switch between them; activePair counts from
    // 1, and 0 means none.
    void SetUp() override {
        view.Create(false, nullptr);
        view.scale = view.fitScale = 2;
        view.AddVariable("Vx", "");
        view.AddVariable("Vy", "");
        view.AddVariable("Ux", "");
        view.AddVariable("Uy", "");
        view.AddVectorPair("Vx", "Vy");
        view.AddVectorPair("Ux", "Uy");
        view.activePair = 1;
        view.currentFrame = 1;
    }
    void TearDown() override { view.Destroy(); }
    ViewProbes view;
};

TEST_F(ProbesTest, PointProbeHitTestsKeepToTheHalfAndTheEightPixelTolerance) {
    view.symmetric = true;
    view.SetMouseSide(true);
    // Adding returns the probe's number, counted from 1, and selects the new probe.
    ASSERT_EQ(view.AddPointProbe(SideRight, 10, 10), 1);
    EXPECT_EQ(view.selectedPointProbe, 1);
    EXPECT_TRUE(view.modified);
    struct Case {
        bool right;
        double pixels;
        // The limit itself is outside: 7 pixels, at x = 13.5, is a hit, and 8 pixels, at x = 14,
        // is not. With the mouse on the left half a probe of the right half is not found at all.
        int found;
    } cases[] = {{true, 7, 1}, {false, 7, 0}, {true, 8, 0}, {true, 0, 1}};
    for (const Case &c : cases) {
        view.SetMouseSide(c.right);
        EXPECT_EQ(view.FindPointProbeAt(10 + c.pixels / 2, 10), c.found)
            << c.right << " " << c.pixels;
    }
    // Of two probes in reach the nearer wins; frame probes behave alike.
    view.SetMouseSide(true);
    view.AddPointProbe(SideRight, 12, 10);
    // Probe 1 is 3 pixels away, probe 2 only one.
    EXPECT_EQ(view.FindPointProbeAt(11.5, 10), 2);
    view.AddFrameProbe(SideRight, 10, 10);
    EXPECT_TRUE(view.FrameValuesDirty);
    EXPECT_EQ(view.FindFrameProbeAt(13, 10), 1);
    EXPECT_EQ(view.selectedPointProbe, 0) << "selecting one kind clears the others";
}

TEST_F(ProbesTest, ShiftOnTheMirroredHalfMovesTowardTheAxisAndStopsThere) {
    view.symmetric = true;
    view.AddPointProbe(SideLeft, 10, 10);
    // Shifts are given in pixels: 10 across is 5 units and 4 down is 2. On the left half x is the
    // distance from the axis, so moving right lowers it, from 10 to 5.
    view.ShiftPointProbe(1, 10, 4);
    float x, y;
    view.GetPointProbeXY(1, x, y);
    EXPECT_FLOAT_EQ(x, 5);
    EXPECT_FLOAT_EQ(y, 12);
    // 30 pixels would carry x from 5 to -10; it is held at 0, so the probe cannot cross to the
    // other half.
    view.ShiftPointProbe(1, 30, 0);
    view.GetPointProbeXY(1, x, y);
    EXPECT_FLOAT_EQ(x, 0);
    view.AddLineProbe(1, 1, 5, 5);
    // Only the second end moves, by 2 pixels or one unit, from 5 to 4.
    view.ShiftLineProbe(1, 2, -2, 0);
    float x1, y1, x2, y2;
    view.GetLineProbeEnds(1, x1, y1, x2, y2);
    EXPECT_FLOAT_EQ(x1, 1);
    EXPECT_FLOAT_EQ(x2, 4);
}

TEST_F(ProbesTest, LineProbeEndWinsOverANearerSegment) {
    view.SetMouseSide(true);
    // Probe 1 passes through the click; probe 2 ends 6 pixels from it.
    view.AddLineProbe(-20, 0, 20, 0);
    view.AddLineProbe(0, 3, 0, 40);
    // Probe 2 has its end at (0, 3), 3 units or 6 pixels away, and beats probe 1 although that one
    // is at distance 0. Otherwise an end lying close to another line could not be picked.
    EXPECT_EQ(view.FindLineProbeAt(0, 0), 2);
    EXPECT_EQ(view.FindLineProbeAt(-10, 0.5), 1);
    // 5 units are 10 pixels, beyond the tolerance.
    EXPECT_EQ(view.FindLineProbeAt(-10, 5), 0);
    view.SetMouseSide(false);
    EXPECT_EQ(view.FindLineProbeAt(-10, 0.5), 0);
    view.SelectLineProbe(2);
    // The target is next to the end at (0, 40), and only that end follows; the other stays at y =
    // 3.
    view.MoveSelectedLineProbeEnd(SideRight, 1, 41);
    float x1, y1, x2, y2;
    view.GetLineProbeEnds(2, x1, y1, x2, y2);
    EXPECT_FLOAT_EQ(y2, 41);
    EXPECT_FLOAT_EQ(y1, 3);
}

TEST_F(ProbesTest, DiagramProbesStayInAngleOrder) {
    view.AddDiagramProbe(90, 0, 0, 0, -50);
    view.AddDiagramProbe(-30, 0, 0, 43, 25);
    // The number returned is the place in angle order, between -30 and 90, not the order of
    // adding. Numbers of later probes therefore shift when one is inserted.
    EXPECT_EQ(view.AddDiagramProbe(45, 0, 0, 35, -35), 2);
    EXPECT_EQ(view.selectedDiagramProbe, 2);
    std::vector<int> angles;
    for (int n = 1; n <= view.GetDiagramProbesCount(); ++n)
        angles.push_back(view.GetDiagramProbeAngle(n));
    EXPECT_EQ(angles, (std::vector<int>{-30, 45, 90}));
    // An angle already present returns the existing probe's number and adds nothing.
    EXPECT_EQ(view.AddDiagramProbe(90, 0, 0, 1, 1), 3) << "an angle is held once";
    EXPECT_EQ(view.GetDiagramProbesCount(), 3);
    // The click is one unit from the first line given for 90 degrees, which ends at (0, -50), so
    // the repeated call has not replaced its ends.
    EXPECT_EQ(view.FindDiagramProbeAt(1, -30), 3);
    EXPECT_EQ(view.FindDiagramProbeAt(30, -10), 0);
}

TEST_F(ProbesTest, TraceProbesBelongToTheirPairAndFrame) {
    view.AddTraceProbe(1, 1);
    // Frame 0 means the probe belongs to every frame, which is how it is stored while
    // TraceAllFrames is on.
    EXPECT_EQ(view.traceProbes[0].frame, 0);
    EXPECT_EQ(view.newTraceProbe, 1);
    view.TraceAllFrames = false;
    view.currentFrame = 3;
    view.AddTraceProbe(20, 20);
    EXPECT_EQ(view.traceProbes[1].frame, 3);
    EXPECT_EQ(view.traceProbes[1].id, 2);
    EXPECT_EQ(view.GetVisibleTraceProbesList(), "1,2");
    view.currentFrame = 4;
    // Probe 2 was added for frame 3 alone, so on frame 4 it is neither listed nor found by a
    // click, while probe 1 still is.
    EXPECT_EQ(view.GetVisibleTraceProbesList(), "1");
    EXPECT_TRUE(view.HasTraceProbesOnOtherFrames());
    EXPECT_EQ(view.FindTraceProbeAt(20, 20), 0);
    EXPECT_EQ(view.FindTraceProbeAt(1.5, 1), 1);
    // Another pair hides both.
    view.activePair = 2;
    EXPECT_EQ(view.GetVisibleTraceProbesCount(), 0);
    EXPECT_EQ(view.FindTraceProbeAt(1, 1), 0);
    // Probes of another pair do not count here, even though one of them sits on frame 3.
    EXPECT_FALSE(view.HasTraceProbesOnOtherFrames());
    // A renamed component follows, and the probe wants a recount.
    view.activePair = 1;
    // A trace probe stores the names of its two components, so a rename has to reach the probe as
    // well as the pair; a stale name would no longer match any variable.
    view.RenameVariable("Vx", "W");
    EXPECT_EQ(view.traceProbes[0].vx, "W");
    EXPECT_TRUE(view.traceProbes[0].needsRecount);
    EXPECT_EQ(view.vectorPairs[0].first, "W");
    EXPECT_EQ(view.CheckTraceVectors(), 0);
    view.activePair = 0;
    // 0 means the vectors can be used; without an active pair the check gives 1 and no probe can
    // be added.
    EXPECT_EQ(view.CheckTraceVectors(), 1);
    EXPECT_EQ(view.AddTraceProbe(0, 0), 0) << "no active pair";
}

TEST_F(ProbesTest, IndexesOutsideTheTablesChangeNothing) {
    view.AddPointProbe(SideRight, 1, 2);
    view.AddLineProbe(0, 0, 1, 1);
    // Adding the probes set the modified flag; it is cleared so that the check after the loop sees
    // only what the loop did.
    view.ClearModified();
    // With one probe in each of the two tables filled here, 1 is the only valid number. These lie
    // just below, just above and far outside it.
    for (int n : {0, 2, -1, 70000}) {
        view.DeletePointProbe(n);
        view.SetPointProbeXY(n, 5, 5);
        view.ShiftPointProbe(n, 1, 1);
        view.DeleteLineProbe(n);
        view.SetLineProbePoints(n, 5);
        view.DeleteTraceProbe(n);
        view.ToggleTraceShown(n);
        view.DeleteDiagramProbe(n);
        view.DeleteTraceValues(n);
        float x, y;
        EXPECT_FALSE(view.GetPointProbeXY(n, x, y));
        EXPECT_EQ(view.GetLineProbeVariable(n), "");
        EXPECT_EQ(view.TraceValuesIndex(n), 0);
    }
    EXPECT_EQ(view.GetPointProbesCount(), 1);
    EXPECT_EQ(view.GetLineProbesCount(), 1);
    // A call that changes nothing must not mark the file as modified either.
    EXPECT_FALSE(view.modified);
    // A full table refuses one more.
    view.pointProbes.resize(ViewProbes::MaxProbes);
    EXPECT_EQ(view.AddPointProbe(SideRight, 0, 0), 0);
    EXPECT_EQ(view.GetPointProbesCount(), ViewProbes::MaxProbes);
}

// The frame part through a temporary stream: the traces of deleted probes are
// dropped when written, and a list longer than a trace can be is damage.
class ProbeStreamTest : public ::testing::Test {
  protected:
    // The work directory is set to the scratch folder and the shared stream state is reset before
    // a temporary stream is opened.
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        view.Create(false, nullptr);
        view.AddVariable("Vx", "");
        view.AddVariable("Vy", "");
        view.AddVectorPair("Vx", "Vy");
        view.activePair = 1;
    }
    void TearDown() override {
        view.Destroy();
        BsInit();
    }
    // Writes the part and reads it back into the same view, so tables that were not replaced on
    // reading would show doubled entries. The stream's status can still be asked for after the
    // close.
    void RoundTrip(int kind) {
        BsOpenTemp(BsWrite, 7);
        view.ReadWrite(kind);
        BsClose();
        // The read is told the layout that is current, the one just written.
        view.fileVersion = ViewMain::CurrentFileVersion;
        BsOpenTemp(BsRead, 7);
        view.ReadWrite(kind);
        BsClose();
    }
    testing::ScratchFolder scratch;
    testing::RecordingDialogs dialogs;
    ViewProbes view;
};

TEST_F(ProbeStreamTest, TracesOfDeletedProbesAreDroppedAndLongListsRefused) {
    view.AddTraceProbe(1, 1);
    view.AddTraceProbe(20, 20);
    for (std::int32_t id : {1, 2}) {
        TraceValuesType t;
        t.probeId = id;
        // The first of the four numbers is the speed, checked again after the reading.
        t.forward.assign(3, {2.5, 1, 1, 0});
        view.traceValues.push_back(t);
    }
    // The trace values were added while both probes existed. Of the two lists only the one for id
    // 2 may come back, since its probe is still there.
    view.DeleteTraceProbe(1);
    RoundTrip(ViewMain::KindFrame);
    ASSERT_TRUE(BsOk());
    ASSERT_EQ(view.traceValues.size(), 1u);
    EXPECT_EQ(view.traceValues[0].probeId, 2);
    EXPECT_EQ(view.traceValues[0].forward.size(), 3u);
    EXPECT_DOUBLE_EQ(view.traceValues[0].forward[2].speed, 2.5);

    // One point above the limit. The list is written as it is, and it is the reading that refuses
    // it and leaves no traces behind.
    view.traceValues[0].forward.assign(ViewProbes::MaxTracePoints + 1, {});
    RoundTrip(ViewMain::KindFrame);
    EXPECT_EQ(BsStatus(), BsBadFormat);
    EXPECT_TRUE(view.traceValues.empty());
}

TEST_F(ProbeStreamTest, CategoryPartKeepsEveryTable) {
    view.AddPointProbe(SideLeft, 1, 2);
    view.AddTraceProbe(3, 4);
    view.AddFrameProbe(SideRight, 5, 6);
    view.AddLineProbe(7, 8, 9, 10);
    view.SetLineProbeVariable(1, "Vx");
    view.AddDiagramProbe(45, 0, 0, 1, 1);
    view.TraceColorMode = 2;
    // Switched off only after the trace probe was added; the flag must come back as false.
    view.TraceAllFrames = false;
    RoundTrip(ViewMain::KindCategory);
    ASSERT_TRUE(BsOk());
    ASSERT_EQ(view.GetPointProbesCount(), 1);
    EXPECT_EQ(view.pointProbes[0].side, SideLeft);
    ASSERT_EQ(view.traceProbes.size(), 1u);
    EXPECT_EQ(view.traceProbes[0].vy, "Vy");
    // The counter is stored along with the probes, so that the ids given out after loading go on
    // from it rather than repeat one in use.
    EXPECT_EQ(view.TraceIdCounter, 1);
    EXPECT_EQ(view.GetFrameProbesCount(), 1);
    EXPECT_EQ(view.GetLineProbeVariable(1), "Vx");
    EXPECT_EQ(view.GetDiagramProbeAngle(1), 45);
    EXPECT_EQ(view.TraceColorMode, 2);
    EXPECT_FALSE(view.TraceAllFrames);
}

}  // namespace
}  // namespace viewer
