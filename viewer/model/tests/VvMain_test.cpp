/*
 * Checks the base view's coordinate work and its own part of view files. The first tests need only
 * a created view: they set scale, offsets or clip box directly, call one transformation and
 * compare the numbers. The last one writes a view through the global Bs stream and reads the same
 * bytes back under two file versions, so it has to reset that stream before and after.
 */
#include "viewer/model/VvMain.h"

#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <limits>

namespace viewer {
namespace {

TEST(ViewMain, ObliqueProjectionRoundTrip) {
    ViewMain view;
    view.Create(false, nullptr);
    view.projection = 1;
    for (auto [x, y] : {std::pair{3.0, -7.5}, std::pair{-0.25, 1e3}}) {
        double u, v, bx, by;
        view.Project(x, y, u, v);
        view.Unproject(u, v, bx, by);
        // The error allowed grows with y: 0.01 for y = 1000, but only 0.000075 for y = -7.5.
        EXPECT_NEAR(bx, x, 1e-5 * std::abs(y) + 1e-9);
        EXPECT_NEAR(by, y, 1e-5 * std::abs(y) + 1e-9);
    }
}

TEST(ViewMain, ClipSegment) {
    ViewMain view;
    view.Create(false, nullptr);
    // The order is left, right, top, bottom: columns 0 to 100 and rows 0 to 50.
    std::int32_t box[4] = {0, 100, 0, 50};
    std::copy(box, box + 4, view.clipBox);
    // Both ends left of the box: rejected however long.
    std::int32_t x1 = -5, y1 = -1000, x2 = -1, y2 = 1000;
    EXPECT_FALSE(view.ClipSegment(x1, y1, x2, y2));
    // Corner to corner beyond the box: shortened onto it.
    x1 = -100, y1 = -50, x2 = 200, y2 = 100;
    // The segment falls one row for every two columns, so it enters at (0, 0) and leaves at (100,
    // 50).
    ASSERT_TRUE(view.ClipSegment(x1, y1, x2, y2));
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(x2, 100);
    EXPECT_EQ(y2, 50);
}

TEST(ViewMain, ZoomOnTheAxisKeepsTheOffsetAndPixelsSaturate) {
    ViewMain view;
    view.Create(false, nullptr);
    view.symmetric = true;
    view.scale = 10;
    view.xOffset = 200;
    view.yOffset = 30;
    view.axisPixel = 200;
    view.Zoom(200, 80, 2);
    EXPECT_EQ(view.scale, 20);
    EXPECT_EQ(view.xOffset, 200);
    // The model point under the mouse stays: (80 - 30) / 10 = 5, 20 * 5 + yOffset = 80.
    EXPECT_EQ(view.yOffset, -20);

    std::int32_t column, row;
    // At scale 20 these coordinates lie far outside 32 bits. They must end at the limits, since
    // converting such a double to an integer is undefined.
    view.WorldToScreen(1e30, -1e30, column, row);
    EXPECT_EQ(column, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(row, std::numeric_limits<std::int32_t>::min());
}

TEST(ViewMain, OlderViewFilesHaveNoProjection) {
    testing::ScratchFolder scratch;
    testing::RecordingDialogs dialogs;
    BsInit();
    const std::string file = scratch.Root() + "g.bin";
    ViewMain written;
    written.Create(false, nullptr);
    written.symmetric = true;
    written.projection = 1;
    written.scale = 2.5f;
    BsOpen(BsWrite, file);
    written.ReadWrite(ViewMain::KindCategory);
    BsClose();

    // The same bytes are read twice; 23 is the older of the two layouts that still holds the
    // projection, 22 has none.
    for (std::uint16_t version : {23, 22}) {
        ViewMain read;
        read.Create(false, nullptr);
        read.fileVersion = version;
        BsOpen(BsRead, file);
        read.ReadWrite(ViewMain::KindCategory);
        BsRelease();
        EXPECT_TRUE(read.symmetric);
        if (version == 23) {
            EXPECT_TRUE(BsOk());
            EXPECT_EQ(read.projection, 1);
            EXPECT_EQ(read.scale, 2.5f);
        } else {
            // The two projection bytes are taken for the scale: the layout is older.
            EXPECT_EQ(read.projection, 0);
        }
    }
    // The read as version 22 runs out of step with the bytes and may leave an error in the shared
    // stream state.
    BsInit();
}

}  // namespace
}  // namespace viewer
