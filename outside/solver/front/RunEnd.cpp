#include "outside/solver/front/RunEnd.h"

std::string RunEndLine(const TRunEnd &end, const std::string &endSolverText) {
    if (end.Succeeded())
        return endSolverText;
    if (end.stops > 0)
        return end.resultsKept ? "Stopped by the user; the results so far are kept." : "Stopped by the user.";
    if (!end.firstError.empty())
        return end.firstError;
    return "Error: The run failed.";
}
