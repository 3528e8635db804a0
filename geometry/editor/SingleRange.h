#pragma once

#include <cfloat>
#include <cmath>

// A coordinate computed in double precision that the document can still store:
// finite and within the range of a 32-bit float.
inline bool FitsSingle(double value) { return std::isfinite(value) && std::fabs(value) <= FLT_MAX; }

// Both ends of a coordinate span mapped by value := a * value + b stay storable.
inline bool SpanFitsSingle(double low, double high, double a, double b) {
    return FitsSingle(a * low + b) && FitsSingle(a * high + b);
}
