#pragma once

#include <cstdint>
#include <string>

// The rays of a run's last ray pass as the solver states them in its summary
// lines:
//
//    Total rays:            400000
//    Failed rays:           9746
//
// The fronts hand every line of a run to a TRunRays, as to a TRunDrive, and
// show the failed rays with the lamp figures: the figures count a failed ray
// as light that never left the lamp, so a run that lost rays says so beside
// them. A later pass (a heat run's final one) replaces an earlier one's count.
class TRunRays {
  public:
    // The next message line of the run.
    void Take(const std::string &line);

    // Both lines of a pass were seen.
    bool Known() const { return total >= 0 && failed >= 0; }
    std::int64_t Total() const { return total; }
    std::int64_t Failed() const { return failed; }

  private:
    std::int64_t total = -1, failed = -1;
};
