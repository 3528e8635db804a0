#pragma once

#include <string>

// How a run of the solver library ended, as its front saw it.
struct TRunEnd {
    bool returned = false;  // the run (or CircuitSolver) reported success
    int stops = 0;          // the user's stop requests during the run
    bool resultsKept = false;  // a stopped run still wrote result files
    std::string firstError;    // the first solver line beginning with "Error:"
    // The solver said it stopped a loop (a ray pass, a heat loop), whoever
    // asked it to.
    bool loopStopped = false;
    // The first stop came once the run's own commit of its results had
    // settled (platform::SettledSets), not merely after its last loop.
    bool stoppedAfterCommit = false;

    // Returned true, was not stopped and no error line came.
    bool Succeeded() const { return returned && stops == 0 && !loopStopped && firstError.empty(); }
    // A stop that came when nothing was left to stop: the run's results were
    // committed whole before it, no loop was stopped and no error came.
    bool StoppedAfterTheResults() const {
        return stops > 0 && stoppedAfterCommit && returned && !loopStopped && firstError.empty() && resultsKept;
    }
};

// One of the solver's lines that say a loop ended at a stop request.
bool IsLoopStopLine(const std::string &line);

// The solver posts a heat loop's completion line also after a stop ended the
// loop ("Stop unsteady calculations.", then "Unsteady Calculations
// Completed."): for such a line, the stop line of its loop, so that a front
// can leave out the completion of a loop that did not complete; "" for any
// other line.
std::string StopLineOfCompletion(const std::string &line);

// A step's closing on its opening's line: the opening without its "+" and the
// closing without its "+". "Reading File:" and "Ok." give "Reading File:Ok.";
// an opening that ends in other than a colon or a blank keeps a blank before
// the closing ("Write to "x_rtr.cgs" Error.").
std::string ClosedStepLine(const std::string &opening, const std::string &closing);

// The line that ends the run's messages. The solver's EndSolver text ("End
// solver: Ok.", which it gives in every state) only for a run that succeeded
// ("" for a run without EndSolver, as the circuit's); a stopped run says so and
// whether its results were kept (a loop the user did not stop says that it
// was stopped all the same; a stop after the results were written whole says
// so); a failed one says it failed for its first
// error's reason ("The run failed: Section %LED not found.", not an error line
// of its own: the error was shown when it came), or, when the solver gave no
// reason, "Error: The run failed.". A stopped run that then failed (the write
// of the results it was to keep) says both, the reason last: "Stopped by the
// user; the run failed: Can not write file X: File too large.".
std::string RunEndLine(const TRunEnd &end, const std::string &endSolverText);
