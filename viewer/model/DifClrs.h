#pragma once

#include "foundation/ColorType.h"

namespace viewer {

// Sum of the absolute red, green and blue differences (as ColorDistance).
int ColorDifference(TColor a, TColor b);

}  // namespace viewer
