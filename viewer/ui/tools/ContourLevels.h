#pragma once

#include <string>
#include <vector>

namespace viewer {

// Contour levels between min and max, either every step apart ("delta") or
// as a number of equal intervals, the intervals logarithmic for a log-scaled
// variable whose limits are both above 1 or both below -1. Level i is
// computed as min + i x step, never by repeated addition, so the maximum is
// kept when it lies within a millionth of a step. The error is one of the
// window's messages, empty on success; intervals above 200 become 200.
struct ContourFill {
    std::string error;
    std::vector<double> levels;
    int intervals = 0;  // the count used (after the limit)
};

ContourFill FillByDelta(const std::string &minText, const std::string &maxText,
                        const std::string &stepText);
ContourFill FillByIntervals(const std::string &minText, const std::string &maxText,
                            const std::string &intervalsText, bool logScale);

}  // namespace viewer
