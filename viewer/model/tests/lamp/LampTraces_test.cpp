// A trace probe of all frames on the example lamp's heat results, along the
// temperature gradient (dTdx, dTdy).

#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

TEST(LampTraces, AProbeOfAllFramesIsCountedInEveryFrame) {
    testing::ScratchFolder scratch;
    testing::RecordingDialogs dialogs;
    InitWorkDirAt(scratch.Root(), 1);
    BsInit();
    ViewComplete view;
    view.Create(false, nullptr);
    std::string error;
    view.ReadResultsFile(std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs", "", error, false);
    ASSERT_EQ(error, "");
    // The category whose frames carry the gradient.
    int category = 0;
    for (int c = 1; c <= int(view.categories.size()) && category == 0; ++c) {
        ASSERT_EQ(view.LoadCategory(c), "");
        if (view.FindVariable("dTdx") >= 0 && view.FindVariable("dTdy") >= 0)
            category = c;
    }
    ASSERT_GT(category, 0);
    ASSERT_GT(view.frames.size(), 1u);
    ASSERT_EQ(view.LoadFrame(1), "");
    int pair = 0;
    for (int p = 1; p <= int(view.vectorPairs.size()); ++p)
        if (view.vectorPairs[std::size_t(p - 1)].first == "dTdx")
            pair = p;
    ASSERT_GT(pair, 0);
    view.SetActivePair(pair);
    view.ComputeLengths();
    const double firstLargest = view.largestMagnitude;
    // Start at the cell where the gradient is largest in the last frame.
    ASSERT_EQ(view.LoadFrame(int(view.frames.size())), "");
    // Another frame's magnitudes are not this one's: loading a frame makes them stale.
    EXPECT_TRUE(view.vectorLengthsStale);
    view.ComputeLengths();
    EXPECT_NE(view.largestMagnitude, firstLargest);
    const CellItemType &start = view.cells[std::size_t(view.magnitudes.front().cell - 1)];
    const int n = view.AddTraceProbe(start.cx, start.cy);
    ASSERT_GT(n, 0);
    EXPECT_EQ(view.traceProbes[std::size_t(n - 1)].frame, 0);

    EXPECT_TRUE(view.CountTraceProbe(n, false));
    EXPECT_EQ(view.currentFrame, view.frames.size());
    int counted = 0;
    for (int f = 1; f <= int(view.frames.size()); ++f) {
        ASSERT_EQ(view.LoadFrame(f), "");
        bool hasPoints, shown;
        int frame;
        view.GetTraceProbeState(n, hasPoints, frame, shown);
        counted += hasPoints ? 1 : 0;
    }
    // The first frame is the uniform start temperature: no gradient to follow.
    EXPECT_GE(counted, int(view.frames.size()) - 1);
    view.Destroy();
    BsInit();
}

}  // namespace
}  // namespace viewer
