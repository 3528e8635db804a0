/*
 * Finds the signs of two determinants, first in plain doubles and, where rounding could have
 * changed the sign, again without rounding. The exact path splits each sum and product into a
 * rounded result and its error, gathers these in expansions, and reads the sign off the largest
 * component. It relies on IEEE double arithmetic rounded to nearest and evaluated as written: a
 * compiler allowed to reorder sums would cancel the error terms. Overflow and underflow also break
 * the exactness, so coordinates must stay in a moderate range.
 */
#include "mesher/predicates.h"

#include <cmath>
#include <vector>

namespace trimora {

namespace {

// Half an ulp of 1.0 and the filter bounds of Shewchuk (1997), section 4.
constexpr double Epsilon = 1.1102230246251565e-16;  // 2^-53
constexpr double CcwErrBoundA = (3.0 + 16.0 * Epsilon) * Epsilon;
constexpr double IccErrBoundA = (10.0 + 96.0 * Epsilon) * Epsilon;

// A nonoverlapping expansion: components of increasing magnitude, zeros removed;
// its sign is the sign of its last component.
using Expansion = std::vector<double>;

// x is the rounded sum and y what rounding lost, so x + y equals a + b exactly, whichever is
// larger. For a = 2^53 and b = 1, x is 2^53 and y is 1.
void TwoSum(double a, double b, double &x, double &y) {
    x = a + b;
    double bv = x - a;
    double av = x - bv;
    y = (a - av) + (b - bv);
}

void TwoProduct(double a, double b, double &x, double &y) {
    x = a * b;
    // fma rounds only once, so it returns the exact error of the product x.
    y = std::fma(a, b, -x);
}

// e + b (Grow-Expansion with zero elimination).
Expansion Grow(const Expansion &e, double b) {
    Expansion h;
    h.reserve(e.size() + 1);
    double q = b;
    // Runs from the smallest component to the largest, carrying the rounded sum and storing each
    // error, which keeps the order. Adding -1 to {1} leaves nothing, and an empty expansion stands
    // for zero.
    for (double c : e) {
        double sum, err;
        TwoSum(q, c, sum, err);
        if (err != 0)
            h.push_back(err);
        q = sum;
    }
    if (q != 0)
        h.push_back(q);
    return h;
}

Expansion Sum(const Expansion &e, const Expansion &f) {
    Expansion h = e;
    for (double c : f)
        h = Grow(h, c);
    return h;
}

Expansion Scale(const Expansion &e, double b) {
    Expansion h;
    for (double c : e) {
        double p, q;
        TwoProduct(c, b, p, q);
        h = Grow(Grow(h, q), p);
    }
    return h;
}

Expansion Negate(Expansion e) {
    for (double &c : e)
        c = -c;
    return e;
}

int Sign(const Expansion &e) { return e.empty() ? 0 : (e.back() > 0 ? 1 : -1); }

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// p.x * q.y - q.x * p.y, exactly.
Expansion Cross(const Vec3 &p, const Vec3 &q) {
    double a, b, c, d;
    TwoProduct(p.x, q.y, a, b);
    TwoProduct(q.x, p.y, c, d);
    // The error goes first, as the smaller component. A zero in the braces does no harm, since
    // Grow drops it.
    return Sum(Expansion{b, a}, Expansion{-d, -c});
}

// (x^2 + y^2) * m, exactly.
Expansion Lift(const Vec3 &p, const Expansion &m) {
    return Sum(Scale(Scale(m, p.x), p.x), Scale(Scale(m, p.y), p.y));
}

}  // namespace

int orient_2d_exact(const Vec3 &a, const Vec3 &b, const Vec3 &c) {
    // a x b + b x c + c x a: twice the signed area, without rounded differences.
    return Sign(Sum(Sum(Cross(a, b), Cross(b, c)), Cross(c, a)));
}

int orient_2d(const Vec3 &a, const Vec3 &b, const Vec3 &c) {
    double detLeft = (a.x - c.x) * (b.y - c.y);
    double detRight = (a.y - c.y) * (b.x - c.x);
    double det = detLeft - detRight;
    double detSum;
    if (detLeft > 0) {
        // The terms have opposite signs or the right one is zero, so nothing cancels and the
        // rounded sign holds.
        if (detRight <= 0)
            return Sign(det);
        detSum = detLeft + detRight;
    } else if (detLeft < 0) {
        if (detRight >= 0)
            return Sign(det);
        detSum = -detLeft - detRight;
    } else {
        return Sign(det);
    }
    // With terms 6 and 4, det is 2 and the bound about 3.3e-15, so the quick answer stands. Only
    // nearly equal terms get past this test.
    double bound = CcwErrBoundA * detSum;
    if (det >= bound || -det >= bound)
        return Sign(det);
    return orient_2d_exact(a, b, c);
}

int in_circle_exact(const Vec3 &a, const Vec3 &b, const Vec3 &c, const Vec3 &d) {
    // Cofactor expansion of the lifted 4x4 determinant along the lifted column.
    Expansion ab = Cross(a, b), bc = Cross(b, c), cd = Cross(c, d), da = Cross(d, a);
    Expansion ac = Cross(a, c), bd = Cross(b, d);
    // Each of these is twice the signed area of the triangle it is named after; ac and bd are
    // negated where the cycle runs the other way.
    Expansion cda = Sum(Sum(cd, da), ac);
    Expansion dab = Sum(Sum(da, ab), bd);
    Expansion abc = Sum(Sum(ab, bc), Negate(ac));
    Expansion bcd = Sum(Sum(bc, cd), Negate(bd));
    Expansion det = Sum(Sum(Lift(a, bcd), Negate(Lift(b, cda))),
                        Sum(Lift(c, dab), Negate(Lift(d, abc))));
    return Sign(det);
}

int in_circle(const Vec3 &a, const Vec3 &b, const Vec3 &c, const Vec3 &d) {
    // Moving d to the origin reduces the determinant to three rows; the bound covers the rounding
    // of these differences.
    double adx = a.x - d.x, bdx = b.x - d.x, cdx = c.x - d.x;
    double ady = a.y - d.y, bdy = b.y - d.y, cdy = c.y - d.y;

    double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    double alift = adx * adx + ady * ady;
    double cdxady = cdx * ady, adxcdy = adx * cdy;
    double blift = bdx * bdx + bdy * bdy;
    double adxbdy = adx * bdy, bdxady = bdx * ady;
    double clift = cdx * cdx + cdy * cdy;

    double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    // The same sum with absolute values, which measures how large the rounding error can be. For
    // (1, 0), (0, 1), (-1, 0) and d at the origin, det and permanent are both 2, so the answer is
    // +1.
    double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                       (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                       (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    double bound = IccErrBoundA * permanent;
    // The comparison is strict, so a det and bound that are both zero go on to the exact form.
    if (det > bound || -det > bound)
        return Sign(det);
    return in_circle_exact(a, b, c, d);
}

}  // namespace trimora
