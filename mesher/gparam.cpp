#include "mesher/gparam.h"

#include <algorithm>
#include <cmath>

namespace trimora {

GParam::GParam(int /*dimension*/) { flat_eps = eps.val > 1e-20 ? eps.val : 1e-20; }

namespace {

// Every power of ten up to 10^22 is a double exactly.
constexpr double PowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int MaxDigits = 22;

// Dividing by the exact power of ten gives the double nearest to the decimal
// value; multiplying by the inexact 10^-d would turn 0.5 into 0.49999999999999994
// and make rounding a rounded point move it again. Negative digits round to
// tens, hundreds and so on, for regions too large for decimals.
double RoundTo(double c, int d) {
    if (d < 0)
        return std::floor(c / PowersOfTen[-d] + 0.5) * PowersOfTen[-d];
    return std::floor(c * PowersOfTen[d] + 0.5) / PowersOfTen[d];
}

}  // namespace

void scale_to_region(GParam &params, double size) {
    if (!(size > 0) || !std::isfinite(size))
        return;
    // Beyond 10^20 either way the decimals run out before the tolerances do.
    const int k = std::clamp(int(std::floor(std::log10(size))), -20, 20);
    if (k == 0)
        return;
    const double scale = std::pow(10.0, k);
    params.eps.val *= scale;
    params.flat_eps *= scale * scale;
    params.eps.digits -= k;
    params.contour_eps.digits -= k;
}

Vec3 round_point(const Vec3 &p, const Tolerance &t) {
    const int d = std::clamp(t.digits, -MaxDigits, MaxDigits);
    return {RoundTo(p.x, d), RoundTo(p.y, d), RoundTo(p.z, d)};
}

}  // namespace trimora
