#include "outside/solver/front/StepLines.h"

#include "outside/solver/front/RunEnd.h"

TStepLines::Shown TStepLines::Take(const std::string &line) {
    if (!line.empty() && line.front() == '+') {
        const std::string outcome = line.substr(1);
        if (open) {
            const Show how = openLast ? Show::Closing : Show::Line;
            open = openLast = false;
            return {how, ClosedStepLine(opening, outcome)};
        }
        if (outcome.empty() || outcome == "Ok.")
            return {Show::Nothing, ""};
        return {Show::Line, outcome};
    }
    if (line.size() > 1 && line.back() == '+') {
        opening = line.substr(0, line.size() - 1);
        open = openLast = true;
        return {Show::Opening, opening};
    }
    openLast = false;
    return {Show::Line, line};
}
