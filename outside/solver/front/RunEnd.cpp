/*
 * Words the end of a run for its front and sorts the solver's lines about stopped and completed
 * loops. The line functions compare whole lines, less a trailing carriage return, so a longer line
 * with the same words does not match. RunEndLine goes from success through stops to failure, and
 * the first case that fits wins.
 */
#include "outside/solver/front/RunEnd.h"

namespace {

std::string WithoutCr(const std::string &line) {
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

}  // namespace

bool IsLoopStopLine(const std::string &line) {
    const std::string text = WithoutCr(line);
    return text == "Stop ray tracing." || text == "Stop steady-state calculations." ||
           text == "Stop unsteady calculations.";
}

std::string StopLineOfCompletion(const std::string &line) {
    const std::string text = WithoutCr(line);
    if (text == "Unsteady Calculations Completed.")
        return "Stop unsteady calculations.";
    if (text == "Steady-State Calculations Completed.")
        return "Stop steady-state calculations.";
    return "";
}

std::string ClosedStepLine(const std::string &opening, const std::string &closing) {
    // An empty opening counts as joined, so the closing then gets no blank before it.
    const bool joined = opening.empty() || opening.back() == ':' || opening.back() == ' ';
    return opening + (joined ? "" : " ") + closing;
}

std::string RunEndLine(const TRunEnd &end, const std::string &endSolverText) {
    if (end.Succeeded())
        return endSolverText;
    // The error was shown when it came: said again, it would read as a second one.
    std::string reason;
    if (!end.firstError.empty()) {
        const std::string prefix = "Error:";
        reason = end.firstError.rfind(prefix, 0) == 0 ? end.firstError.substr(prefix.size()) : end.firstError;
        // A reason of blanks alone becomes empty here, and the run then counts as one without a
        // reason.
        reason.erase(0, reason.find_first_not_of(' '));
    }
    // Must come before the next test, which a stop after the commit would also meet.
    if (end.StoppedAfterTheResults())
        return "Stopped by the user after the results were written whole; they are kept.";
    if (end.stops > 0 || end.loopStopped) {
        const std::string stopped = end.stops > 0 ? "Stopped by the user" : "A loop of the run was stopped";
        if (!reason.empty())
            return stopped + "; the run failed: " + reason;
        return stopped + (end.resultsKept ? "; the results so far are kept." : ".");
    }
    if (!reason.empty())
        return "The run failed: " + reason;
    return "Error: The run failed.";
}
