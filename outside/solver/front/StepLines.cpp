#include "outside/solver/front/StepLines.h"

#include "outside/solver/front/RunEnd.h"

TStepLines::Shown TStepLines::Take(const std::string &line) {
    if (!line.empty() && line.front() == '+') {
        const std::string outcome = line.substr(1);
        // An error message of its own ("+Error: "x.ies" could not be
        // written.") ends the step without joining it: the opening stays as it
        // was, and the message starts its own line.
        if (outcome.rfind("Error:", 0) == 0) {
            open = openLast = false;
            return {Show::Line, outcome};
        }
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
