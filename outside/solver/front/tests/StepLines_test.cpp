#include "outside/solver/front/StepLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines a display shows for the solver's lines: an opening stays the last
// line until a closing completes it.
std::vector<std::string> Shown(const std::vector<std::string> &lines) {
    TStepLines steps;
    std::vector<std::string> shown;
    for (const std::string &line : lines) {
        const TStepLines::Shown s = steps.Take(line);
        switch (s.how) {
        case TStepLines::Show::Closing:
            shown.back() = s.text;
            break;
        case TStepLines::Show::Line:
        case TStepLines::Show::Opening:
            shown.push_back(s.text);
            break;
        case TStepLines::Show::Nothing:
            break;
        }
    }
    return shown;
}

}  // namespace

// Every closing but an error message of its own joins the step it closes;
// none is shown beginning with "+".
TEST(StepLines, EveryClosingJoinsItsStep) {
    using Lines = std::vector<std::string>;
    const struct {
        const char *name;
        Lines lines, shown;
    } cases[] = {
        {"closed at once", {"Reading File:+", "+Ok.", "Lamp Grid Generation:+", "+Ok."},
         {"Reading File:Ok.", "Lamp Grid Generation:Ok."}},
        // The write's error line came between: the step is said again with its outcome.
        {"a write that fails late",
         {"Write to \"x_rtr.cgs\"+", "Error: Can not write file x.ffr: File too large.", "+Error."},
         {"Write to \"x_rtr.cgs\"", "Error: Can not write file x.ffr: File too large.", "Write to \"x_rtr.cgs\" Error."}},
        {"a blank line between", {"Calculation CRI ...+", " ", "+Ok."},
         {"Calculation CRI ...", " ", "Calculation CRI ... Ok."}},
        // The far-field set-up closes a step it never opened, after the drive lines.
        {"a closing of no step",
         {" Electrical input: 1.0675 W", "+Ok.", "Far-Field Grid Generation:+", "+Ok."},
         {" Electrical input: 1.0675 W", "Far-Field Grid Generation:Ok."}},
        {"a closed step is not closed twice", {"Reading File:+", "+Ok.", "x", "+Ok."}, {"Reading File:Ok.", "x"}},
        {"another outcome of no step", {"x", "+Error."}, {"x", "Error."}},
        // An error message of its own is never glued to the step it ends.
        {"an error message as the closing",
         {"Write to \"x_rtr.cgs\"+", "+Error: \"x.ies\" could not be written.", "+Ok."},
         {"Write to \"x_rtr.cgs\"", "Error: \"x.ies\" could not be written."}},
        {"an error message after other lines",
         {"Write to \"x_rtr.cgs\"+", "x", "+Error: \"x.ies\" could not be written."},
         {"Write to \"x_rtr.cgs\"", "x", "Error: \"x.ies\" could not be written."}},
        {"a short closing", {"Loading temperature from file:+", "+file not file."},
         {"Loading temperature from file:file not file."}},
        {"an opening left open by the next", {"A:+", "B:+", "+Ok."}, {"A:", "B:Ok."}},
        {"a lone plus is a line", {"+"}, {}},
        {"plus inside a line", {"1+1", "C++ is fine"}, {"1+1", "C++ is fine"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Lines shown = Shown(c.lines);
        EXPECT_EQ(shown, c.shown);
        for (const std::string &line : shown)
            EXPECT_NE(line.rfind('+', 0), 0u) << line;
    }
}
