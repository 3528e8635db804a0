#include "outside/solver/front/RunEnd.h"

#include <gtest/gtest.h>

TEST(RunEnd, OkOnlyForARunThatSucceeded) {
    struct Case {
        const char *name;
        TRunEnd end;
        const char *line;
    };
    const Case cases[] = {
        {"success", {true, 0, false, ""}, "End solver: Ok."},
        {"failed start", {false, 0, false, "Error: File /x/lamp.kvr not found."}, "The run failed: File /x/lamp.kvr not found."},
        {"error line in a run that returned", {true, 0, false, "Error: Too many lost rays."}, "The run failed: Too many lost rays."},
        {"failed without a word", {false, 0, false, ""}, "Error: The run failed."},
        {"stopped, results kept", {true, 1, true, "", true}, "Stopped by the user; the results so far are kept."},
        // A stop that ended no loop and came before the commit settled.
        {"stopped after the last loop", {true, 1, true, ""}, "Stopped by the user; the results so far are kept."},
        // The stop came once the run's commit had settled: nothing was left to stop.
        {"stopped after the results were written", {true, 1, true, "", false, true},
         "Stopped by the user after the results were written whole; they are kept."},
        {"stopped at once", {false, 2, false, ""}, "Stopped by the user."},
        // A stop flag the user did not set (another host's, or one left over).
        {"loop stopped, results kept", {true, 0, true, "", true},
         "A loop of the run was stopped; the results so far are kept."},
        {"loop stopped, nothing written", {true, 0, false, "", true}, "A loop of the run was stopped."},
        // The results the stop was to keep could not be written: the failure and its cause, last.
        {"stopped, the write failed", {false, 1, false, "Error: Can not write file /x/l_rtr.cgs: File too large."},
         "Stopped by the user; the run failed: Can not write file /x/l_rtr.cgs: File too large."},
        {"loop stopped, the write failed", {false, 0, false, "Error: Can not write file /x/l.ffr: No space left on device.", true},
         "A loop of the run was stopped; the run failed: Can not write file /x/l.ffr: No space left on device."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunEndLine(c.end, "End solver: Ok."), c.line);
    }
    // A circuit run has no EndSolver: its success needs no further line.
    EXPECT_EQ(RunEndLine({true, 0, false, ""}, ""), "");
    EXPECT_EQ(RunEndLine({true, 1, true, "", true}, ""), "Stopped by the user; the results so far are kept.");
}

TEST(RunEnd, TheSolversStopLines) {
    for (const char *line : {"Stop ray tracing.", "Stop steady-state calculations.", "Stop unsteady calculations.\r"})
        EXPECT_TRUE(IsLoopStopLine(line)) << line;
    for (const char *line : {"Stop computations.", "Unsteady Calculations Completed.", " Stop ray tracing."})
        EXPECT_FALSE(IsLoopStopLine(line)) << line;
}

// A stopped heat loop's completion line belongs to its stop line; the ray
// pass has none.
TEST(RunEnd, CompletionOfAStoppedLoop) {
    EXPECT_EQ(StopLineOfCompletion("Unsteady Calculations Completed.\r"), "Stop unsteady calculations.");
    EXPECT_EQ(StopLineOfCompletion("Steady-State Calculations Completed."), "Stop steady-state calculations.");
    for (const char *line : {"Stop unsteady calculations.", "Driving Circuit Completed.", ""})
        EXPECT_EQ(StopLineOfCompletion(line), "") << line;
}
