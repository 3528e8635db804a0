#pragma once

#include <vector>

namespace trimora {

// Largest interval count of one contour: a bound on the work a contour file can ask for.
constexpr int MaxIntervals = 1000000;

// The interval distribution of a contour: a count of equal intervals, or an
// interval length from which the count follows. Only the uniform law exists.
class Linear {
public:
    // Fails with an internal error unless number > 0.
    static Linear by_number(int number);
    // Fails with an internal error unless length > 0.0.
    static Linear by_length(double length);

    int law() const { return law_; }
    int number() const { return number_; }
    double length() const { return length_; }

    // Parameters in [0, 1] of the cut points along a curve of length curveLength,
    // with at least smallestCount intervals; first 0.0, last 1.0. More than
    // MaxIntervals is bad contour data.
    std::vector<double> parameters(double curveLength, int smallestCount) const;

private:
    Linear() = default;
    int law_ = 1;
    int number_ = -1;
    double length_ = 0;
    double exponent_ = 0;
};

}  // namespace trimora
