/*
 * Forwards the colour comparison to ColorDistance, so both give the same number.
 */
#include "viewer/model/DifClrs.h"

#include "viewer/model/ClrUtils.h"

namespace viewer {

int ColorDifference(TColor a, TColor b) { return ColorDistance(a, b); }

}  // namespace viewer
