#include "mesher/gparam.h"

#include <algorithm>
#include <cmath>

namespace trimora {

GParam::GParam(int /*dimension*/) { flat_eps = eps.val > 1e-20 ? eps.val : 1e-20; }

namespace {

constexpr double PowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr double InversePowersOfTen[16] = {1e0,  1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                           1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};

double RoundTo(double c, int d) { return std::floor(c * PowersOfTen[d] + 0.5) * InversePowersOfTen[d]; }

}  // namespace

Vec3 round_point(const Vec3 &p, const Tolerance &t) {
    int d = std::clamp(t.digits, 0, 15);
    return {RoundTo(p.x, d), RoundTo(p.y, d), RoundTo(p.z, d)};
}

}  // namespace trimora
