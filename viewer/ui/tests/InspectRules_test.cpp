// The control states of the main window against the states of the view.

#include "viewer/ui/InspectRules.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

// One normal set of inputs and four copies, each with a single field changed, so a difference
// between rows comes from that field alone.
TEST(InspectRules, StatesAgainstControls) {
    InspectInputs loaded;
    loaded.state = 1;
    loaded.hasData = true;
    loaded.frameCount = 5;
    loaded.reloadAllowed = true;

    // The expected values stand in the order of these fields, so a new field needs a value at the
    // same place in each row.
    struct Case {
        const char *name;
        InspectInputs in;
        bool frameTools, dataMenus, sideButtons, contours, rightSide, dataControls, reload,
            polylines, clearTabs;
    };
    InspectInputs loading = loaded, empty = loaded, polyline = loaded, recording = loaded;
    loading.state = 0;
    empty.hasData = false;
    polyline.polyline = true;
    recording.state = 2;
    // Loading and recording both switch the polylines off, while missing data leaves them on.
    // Reload stays off while recording although reloadAllowed is set, and only a chosen polyline
    // clears the tabs.
    const Case cases[] = {
        {"normal", loaded, true, true, true, true, true, true, true, true, false},
        {"loading", loading, false, false, false, false, true, false, false, false, false},
        {"no data", empty, false, false, false, false, true, false, false, true, false},
        {"polyline", polyline, false, true, true, false, false, true, true, true, true},
        {"recording", recording, true, true, true, true, true, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ControlStates s = InspectRules(c.in);
        EXPECT_EQ(s.frameTools, c.frameTools);
        EXPECT_EQ(s.dataMenus, c.dataMenus);
        EXPECT_EQ(s.sideButtons, c.sideButtons);
        EXPECT_EQ(s.contours, c.contours);
        EXPECT_EQ(s.rightSideVisible, c.rightSide);
        EXPECT_EQ(s.dataControls, c.dataControls);
        EXPECT_EQ(s.reload, c.reload);
        EXPECT_EQ(s.polylines, c.polylines);
        EXPECT_EQ(s.clearTabs, c.clearTabs);
    }
}

TEST(InspectRules, FlagsOfTheDataEnableTheirCommands) {
    InspectInputs in;
    in.state = 1;
    in.hasData = true;
    in.frameCount = 1;
    // With one frame and none of the flags set, the optional commands are off and a single side
    // remains, captioned "Modes".
    ControlStates s = InspectRules(in);
    EXPECT_FALSE(s.radiationPattern);
    EXPECT_FALSE(s.frameProbe);
    EXPECT_FALSE(s.integral);
    EXPECT_FALSE(s.autoReloadVisible);
    EXPECT_TRUE(s.plane);
    EXPECT_FALSE(s.leftSideVisible);
    EXPECT_EQ(s.rightCaption, "Modes");

    // All flags go up together with a second frame, so this shows that the commands come on, not
    // which input brings on which.
    in.radiationPattern = in.integralSeries = in.resultsDat = in.symmetric = true;
    in.frameCount = 2;
    s = InspectRules(in);
    EXPECT_TRUE(s.radiationPattern);
    EXPECT_TRUE(s.frameProbe);
    EXPECT_TRUE(s.integral);
    EXPECT_TRUE(s.autoReloadVisible);
    // A symmetric picture has two sides and no projection choice.
    EXPECT_FALSE(s.plane);
    EXPECT_TRUE(s.leftSideVisible);
    EXPECT_EQ(s.leftCaption, "Left side");
    EXPECT_EQ(s.rightCaption, "Right side");
}

}  // namespace
}  // namespace viewer
