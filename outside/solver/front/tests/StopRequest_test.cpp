#include "outside/solver/front/StopRequest.h"

#include <gtest/gtest.h>

#include <vector>

// Stages of GetProgressIndex: 0 starting, 1 reading, 2 ray pass, 3 heat loop,
// 5 colour, 6 writing, 8 emission set-up.
TEST(StopRequest, FirstEndsTheLoopSecondStopsAtOnce) {
    struct Case {
        const char *name;
        std::vector<int> polled;  // stages seen before the first press
        int stage;                // the stage at the first press
        int firstType;
        bool keeps;
    };
    const Case cases[] = {
        {"during the ray pass", {0, 1, 8, 2}, 2, 2, true},
        {"during a heat loop", {1, 3}, 3, 2, true},
        {"while reading the project", {0, 1}, 1, 0, false},
        {"in the emission set-up before any pass", {1, 8}, 8, 0, false},
        {"a pass the polls missed", {1}, 2, 2, true},
        {"while writing what the pass traced", {2, 5}, 6, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TStopRequest stop;
        for (int stage : c.polled)
            EXPECT_FALSE(stop.Hold(stage, false));
        EXPECT_EQ(stop.Press(c.stage), c.firstType);
        EXPECT_EQ(stop.KeepsResults(), c.keeps);
        EXPECT_EQ(stop.CanPressAgain(), c.keeps);
        EXPECT_EQ(stop.Press(c.stage), c.keeps ? 0 : -1);
        EXPECT_FALSE(stop.KeepsResults());
        EXPECT_FALSE(stop.CanPressAgain());
        EXPECT_EQ(stop.Press(c.stage), -1);
        EXPECT_EQ(stop.Presses(), c.keeps ? 2 : 1);
    }
}

// A pass clears the stop-loop flag just after its stage shows: the flag is set
// again while that stage lasts, and never for a later pass of the run.
TEST(StopRequest, HoldsTheFlagForThePassItStopped) {
    TStopRequest stop;
    stop.Hold(2, false);
    ASSERT_EQ(stop.Press(2), 2);
    EXPECT_TRUE(stop.Hold(2, false));
    EXPECT_TRUE(stop.Hold(2, true));
    EXPECT_FALSE(stop.Hold(5, true));
    EXPECT_FALSE(stop.Hold(2, true));

    TStopRequest twice;
    twice.Press(2);
    twice.Press(2);
    EXPECT_FALSE(twice.Hold(2, false));
}

// A first request that ended no loop ends the next loop as it starts (the
// final pass after a heat loop that had finished), and only that one.
TEST(StopRequest, AStopBetweenLoopsEndsTheNextLoop) {
    struct Case {
        const char *name;
        std::vector<int> before;  // stages polled before the press
        int stage;                // at the press
        std::vector<int> after;   // stages polled after it, no loop stopped
        std::vector<bool> held;   // the flag set again at each
    };
    const Case cases[] = {
        {"after the heat loop completed", {1, 2, 3}, 7, {7, 8, 2, 2}, {false, false, true, true}},
        {"in the heat loop's last step", {1, 2, 3}, 3, {3, 7, 8, 2}, {true, false, false, true}},
        {"a pass that ran to its end", {1, 8, 2}, 2, {5, 3, 3}, {false, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TStopRequest stop;
        for (int stage : c.before)
            stop.Hold(stage, false);
        ASSERT_EQ(stop.Press(c.stage), 2);
        for (std::size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(stop.Hold(c.after[i], false), c.held[i]) << "poll " << i;
    }
    // Once a loop said it stopped, no later loop is ended.
    TStopRequest stop;
    stop.Hold(3, false);
    ASSERT_EQ(stop.Press(3), 2);
    EXPECT_TRUE(stop.Hold(3, false));
    EXPECT_FALSE(stop.Hold(7, true));
    EXPECT_FALSE(stop.Hold(2, true));
}

// The bar of a stopped run shows where the stop ended the loop: a transient
// run with ray tracing stopped at 58 % of its time loop still traces its
// final pass, whose percentages do not count.
TEST(StopRequest, TheLoopPercentIsWhereTheStopEndedTheLoop) {
    struct Poll {
        int stage, percent;
    };
    struct Case {
        const char *name;
        std::vector<Poll> before;  // polls before the first press
        int stage;                 // the stage at the press
        std::vector<Poll> after;
        int percent;
    };
    const Case cases[] = {
        {"heat loop, then the final pass", {{1, 0}, {3, 0}, {3, 40}, {3, 57}}, 3,
         {{3, 58}, {7, 100}, {8, 0}, {2, 50}, {2, 96}, {5, 100}, {4, 100}}, 58},
        {"ray pass", {{8, 100}, {2, 10}, {2, 30}}, 2, {{2, 31}, {5, 100}, {6, 100}}, 31},
        {"the stage changed before the next poll", {{3, 20}}, 3, {{2, 70}}, 20},
        {"no stop: the last loop polled", {{3, 40}, {3, 100}, {2, 96}}, -1, {{5, 100}, {4, 100}}, 96},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TStopRequest stop;
        for (const Poll &poll : c.before)
            stop.Saw(poll.stage, poll.percent);
        if (c.stage >= 0) {
            ASSERT_EQ(stop.Press(c.stage), 2);
        }
        for (const Poll &poll : c.after)
            stop.Saw(poll.stage, poll.percent);
        EXPECT_EQ(stop.LoopPercent(), c.percent);
    }
}
