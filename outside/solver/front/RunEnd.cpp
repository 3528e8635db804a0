#include "outside/solver/front/RunEnd.h"

bool IsLoopStopLine(const std::string &line) {
    std::string text = line;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text == "Stop ray tracing." || text == "Stop steady-state calculations." ||
           text == "Stop unsteady calculations.";
}

std::string RunEndLine(const TRunEnd &end, const std::string &endSolverText) {
    if (end.Succeeded())
        return endSolverText;
    if (end.stops > 0)
        return end.resultsKept ? "Stopped by the user; the results so far are kept." : "Stopped by the user.";
    if (end.loopStopped)
        return end.resultsKept ? "A loop of the run was stopped; the results so far are kept."
                               : "A loop of the run was stopped.";
    // The error was shown when it came: said again, it would read as a second one.
    if (!end.firstError.empty()) {
        const std::string prefix = "Error:";
        std::string reason = end.firstError.rfind(prefix, 0) == 0 ? end.firstError.substr(prefix.size())
                                                                   : end.firstError;
        reason.erase(0, reason.find_first_not_of(' '));
        return "The run failed: " + reason;
    }
    return "Error: The run failed.";
}
