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
// them. A pass that a stop (or too many lost rays) ended says so before its
// summary, in place of "Ray Tracing Completed.":
//
//   Ray Tracing Stopped at 45 %: 9100000 of 20000000 rays.
//
// and its figures stand on the rays it traced, which they then say. A pass
// whose failed rays include rays a conversion medium scattered without end
// says how many after its summary:
//
//   Warning: 3 rays were ended in conversion medium Warm white, which scattered them without end ...
//
// and of its traced rays, those a conversion layer let go at its bound:
//
//   Warning: 512 rays left a layer of conversion medium Warm white still scattered after 10000 events ...
//
// which the figures say too. A later pass (a heat run's final one) replaces an
// earlier one's counts.
class TRunRays {
  public:
    // The next message line of the run.
    void Take(const std::string &line);

    // Both lines of a pass were seen.
    bool Known() const { return total >= 0 && failed >= 0; }
    std::int64_t Total() const { return total; }
    std::int64_t Failed() const { return failed; }
    // Of the failed rays, those a conversion medium scattered without end.
    std::int64_t Endless() const { return endless; }
    // Of the traced rays, those taken to a conversion layer's face at its bound.
    std::int64_t LayerBound() const { return layerBound; }
    // "conversion medium Warm white" (or "conversion media A, B") of each.
    const std::string &EndlessMedia() const { return endlessMedia; }
    const std::string &LayerBoundMedia() const { return layerBoundMedia; }
    // The last pass ended before its last ray; Planned() is the count it was to trace.
    bool Stopped() const { return planned >= 0; }
    std::int64_t Planned() const { return planned; }
    // "stopped at 45 %: 9.1 M of 20 M rays"; "" for a pass that was not stopped.
    std::string StoppedText() const;

  private:
    std::int64_t total = -1, failed = -1, endless = 0, layerBound = 0;
    std::string endlessMedia, layerBoundMedia;
    std::int64_t planned = -1;
    // The stop line of the pass whose summary comes next.
    std::int64_t plannedNext = -1;
};
