#include "mesher/gparam.h"

#include <algorithm>
#include <cmath>

namespace trimora {

GParam::GParam(int /*dimension*/) { flat_eps = eps.val > 1e-20 ? eps.val : 1e-20; }

namespace {

constexpr double PowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Dividing by the exact power of ten gives the double nearest to the decimal
// value; multiplying by the inexact 10^-d would turn 0.5 into 0.49999999999999994
// and make rounding a rounded point move it again.
double RoundTo(double c, int d) { return std::floor(c * PowersOfTen[d] + 0.5) / PowersOfTen[d]; }

}  // namespace

Vec3 round_point(const Vec3 &p, const Tolerance &t) {
    int d = std::clamp(t.digits, 0, 15);
    return {RoundTo(p.x, d), RoundTo(p.y, d), RoundTo(p.z, d)};
}

}  // namespace trimora
