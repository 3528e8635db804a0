#include "mesher/linear.h"

#include "mesher/errors.h"

#include <algorithm>
#include <cmath>

namespace trimora {

Linear Linear::by_number(int number) {
    TRIMORA_ASSERT(number > 0, "interval_number > 0");
    Linear l;
    l.number_ = number;
    return l;
}

Linear Linear::by_length(double length) {
    TRIMORA_ASSERT(length > 0.0, "interval_length > 0.0");
    Linear l;
    l.length_ = length;
    return l;
}

std::vector<double> Linear::parameters(double curveLength, int smallestCount) const {
    double count = number_ > 0 ? number_ : std::trunc(curveLength / length_ + 0.5);
    if (!(count <= MaxIntervals))
        throw input_error("bad contour data - too many intervals", " ");
    int n = std::max(int(count), smallestCount);
    std::vector<double> t;
    t.reserve(size_t(n) + 1);
    t.push_back(0.0);
    // The inner parameters are accumulated, not computed as i / n: the cut points
    // of existing meshes depend on it.
    double dt = 1.0 / n, s = dt;
    for (int i = 1; i < n; ++i, s += dt)
        t.push_back(s);
    t.push_back(1.0);
    return t;
}

}  // namespace trimora
