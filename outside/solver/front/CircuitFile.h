#pragma once

#include "platform/SafeFileSet.h"

#include <string>
#include <vector>

// The file of a circuit run. CircuitSolver reads the project's sections from
// the file it is given and replaces them with its results, so it works on a
// copy of the project in a temporary beside the results file; the results
// replace the earlier file only after a run that succeeded. Until then, and
// after any failure, the earlier results file stays as it was. It is committed
// as a set of one, so the run knows it as its own (platform::SettledFile).
class TCircuitFile {
  public:
    // Copies the project beside results. "" or why not, as an error line.
    std::string Prepare(const std::string &project, const std::string &results);
    // The file to hand to CircuitSolver.
    std::string WorkPath() const { return file ? file->TemporaryPath() : std::string(); }
    // The end of the run, given CircuitSolver's answer: after a success the
    // results replace the earlier file, unless its name now leads to the
    // project (a link made while the run went), as a set's commit refuses.
    // "" or why the run failed, naming the results file where the solver
    // named the file it was given.
    std::string Finish(const std::string &answer);

  private:
    platform::SafeFileSet set;
    platform::SafeFile *file = nullptr;  // of set, until Finish empties it
    std::string project;
};

// What a circuit run's results file says beside its figures: the warning lines
// of its "#Report", and whether the solver wrote there that the user's stop
// ended the time loop before its full time (a stop the loop never heard, or
// heard at its last step, leaves the run whole).
struct TCircuitReport {
    std::vector<std::string> warnings;
    bool stopped = false;
};
TCircuitReport ReadCircuitReport(const std::string &results);
