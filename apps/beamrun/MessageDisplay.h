#pragma once

#include "outside/solver/front/StepLines.h"

#include <cstdio>
#include <mutex>
#include <string>

// What beamrun shows: the solver's message lines and, on a terminal, a
// progress bar under them. Lines may come from any thread of the solver; every
// call takes one lock.
//
// A line ending in "+" opens a step that a later line beginning with "+"
// closes on the same display line ("Reading File:" + "Ok.", TStepLines of the
// solver's fronts); the opening text is held until then, so the progress bar
// never splits it. Any other line first prints a held opening as it is; a
// closing after it then shows the step's text again with its outcome.
class TMessageDisplay {
  public:
    // out receives everything; withBar draws the progress bar (a terminal).
    TMessageDisplay(std::FILE *out, bool withBar) : out(out), withBar(withBar) {}

    void Line(const std::string &line);
    // The stage and percentage of the run (GetProgressIndex, or CircuitStage).
    void Progress(int stage, int percent);
    // What the current loop reports of itself (iteration, residual, time),
    // shown after the stage on the bar; a new stage clears it.
    void Detail(const std::string &text);
    // Prints a held opening and removes the bar; call before the last lines.
    void Finish();
    // True once a line beginning with "Error:" was shown.
    bool ErrorSeen() const;
    // The first line beginning with "Error:", "" when none came.
    std::string FirstError() const;
    // The first "Error:" line of a file the run could not write, wherever it
    // came among the errors; "" when every write held.
    std::string WriteError() const;

    // The words for a stage of GetProgressIndex.
    static const char *StageName(int stage);
    // Our own stage for the time loop of CircuitSolver, which has none.
    static constexpr int CircuitStage = 9;

  private:
    void ClearBar();
    void DrawBar();
    void Print(const std::string &text);

    mutable std::mutex lock;
    std::FILE *out;
    bool withBar;
    bool barShown = false;
    std::string firstError;
    std::string writeError;
    TStepLines steps;
    bool holding = false;
    std::string held;
    std::string detail;
    int stage = -1;
    int percent = 0;
    int lastPlainStage = -2;
    int lastPlainDecile = -1;
};
