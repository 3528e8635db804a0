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

    // Returned true, was not stopped and no error line came.
    bool Succeeded() const { return returned && stops == 0 && !loopStopped && firstError.empty(); }
};

// One of the solver's lines that say a loop ended at a stop request.
bool IsLoopStopLine(const std::string &line);

// The line that ends the run's messages. The solver's EndSolver text ("End
// solver: Ok.", which it gives in every state) only for a run that succeeded
// ("" for a run without EndSolver, as the circuit's); a stopped run says so and
// whether its results were kept (a loop the user did not stop says that it
// was stopped all the same); a failed one says it failed for its first
// error's reason ("The run failed: Section %LED not found.", not an error line
// of its own: the error was shown when it came), or, when the solver gave no
// reason, "Error: The run failed.".
std::string RunEndLine(const TRunEnd &end, const std::string &endSolverText);
