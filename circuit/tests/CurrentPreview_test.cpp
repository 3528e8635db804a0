/*
 * Checks the sampled waveform that CurrentPreview returns for a CurrentWave: the number of points,
 * the times at the ends and the current at chosen samples. One test runs a table of cases through
 * a single loop; the other picks samples by index, which works because the samples are evenly
 * spaced.
 */
#include "circuit/CurrentPreview.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The numbers are positional and all double, so two swapped arguments still compile and only
// change the wave.
CurrentWave Wave(int type, double c, double a, double f, double phase, double duty, double time, bool rect = false) {
    CurrentWave w;
    w.type = type;
    w.c = c;
    w.a = a;
    w.f = f;
    w.phaseDeg = phase;
    w.dutyPercent = duty;
    w.timeMs = time;
    w.rectifier = rect;
    return w;
}

}  // namespace

TEST(CurrentPreview, FlatLinesAndIntervalCounts) {
    struct Case {
        const char *name;
        CurrentWave wave;
        std::size_t points;
    };
    // A count is the intervals plus one: 100 ms / 0.1 ms = 1000 intervals, 1001 points. At that
    // step 1 ms would get only 10 intervals, so the minimum of 50 applies and gives 51.
    const Case cases[] = {
        {"DC ignores c, f and phase", Wave(0, 20, 350, 50, 30, 2, 100), 2},
        {"AC at 0 Hz", Wave(1, 0, 350, 0, 0, 2, 100), 2},
        {"AC 50 Hz over 100 ms: 0.1 ms steps", Wave(1, 0, 100, 50, 0, 2, 100), 1001},
        {"AC over 1 ms: at least 50 intervals", Wave(1, 0, 100, 50, 0, 2, 1), 51},
        {"pulse 1 kHz, 25 %, 10 ms: 0.005 ms steps", Wave(2, 0, 100, 1000, 0, 25, 10), 2001},
        {"pulse without duty", Wave(2, 10, 100, 1000, 0, 0, 10), 2},
        {"a huge f T is capped", Wave(1, 0, 100, 1e9, 0, 2, 1e6), MaxPreviewIntervals + 1},
        {"no time", Wave(1, 0, 100, 50, 0, 2, 0), 0},
        {"time not a number", Wave(1, 0, 100, 50, 0, 2, std::nan("")), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto points = CurrentPreview(c.wave);
        ASSERT_EQ(points.size(), c.points);
        if (c.points == 2) {
            EXPECT_EQ(points[0].t, 0);
            EXPECT_EQ(points[1].t, c.wave.timeMs);
            EXPECT_EQ(points[0].i, points[1].i);
        }
        // The cases without a usable time return no points, and back() on an empty vector is
        // undefined.
        if (!points.empty()) {
            EXPECT_DOUBLE_EQ(points.back().t, c.wave.timeMs);
        }
    }
    EXPECT_EQ(CurrentPreview(Wave(0, 20, 350, 50, 30, 2, 100))[0].i, 350);
    EXPECT_EQ(CurrentPreview(Wave(2, 10, 100, 1000, 0, 0, 10))[0].i, 10) << "the steady level";
}

TEST(CurrentPreview, RectifierAndPulsePhases) {
    // 50 Hz over 20 ms: t = 15 ms is the bottom of the wave.
    const auto cut = CurrentPreview(Wave(1, 0, 100, 50, 0, 2, 20));
    const auto mirrored = CurrentPreview(Wave(1, 0, 100, 50, 0, 2, 20, true));
    // 20 ms in 0.1 ms steps: index 50 is 5 ms, the crest, and index 150 is 15 ms.
    ASSERT_EQ(cut.size(), 201u);
    EXPECT_NEAR(cut[50].i, 100, 1e-9);
    EXPECT_EQ(cut[150].i, 0);
    EXPECT_NEAR(mirrored[150].i, 100, 1e-9);

    // Steps are 0.005 ms and 25 % of the 1 ms period is high, so the level is 5 + 100 = 105 up to
    // 0.25 ms and 5 after it.
    const auto pulse = CurrentPreview(Wave(2, 5, 100, 1000, 0, 25, 10));
    EXPECT_EQ(pulse[10].i, 105) << "t = 0.05 ms: the first quarter";
    EXPECT_EQ(pulse[100].i, 5) << "t = 0.5 ms";
    EXPECT_EQ(pulse[210].i, 105) << "t = 1.05 ms: the next period";
    // A phase of -90 degrees starts in the last quarter of the previous period.
    EXPECT_EQ(CurrentPreview(Wave(2, 5, 100, 1000, -90, 25, 10))[0].i, 5);
}
