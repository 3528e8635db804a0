/*
 * Gives a ray its start. For LED dice EmitLedRay runs the whole sequence: SampleEmitterPosition
 * picks a block and, where the die has a pattern table, a cell and a point in it; then the
 * wavelength is drawn, and last the direction, which depends on that wavelength. Dice without such
 * a table take complete rays from their ray file. The Lambertian, isotropic and parallel samplers
 * stand apart from this and share one final step, the fold into a hemisphere and the turn into
 * scene coordinates.
 */
#include "solver/rays/RayEmission.h"

#include "solver/model/Dice.h"
#include "solver/model/LedTypes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double TwoPi = 2 * std::numbers::pi;

// Twice the signed area of the triangle (a, b, c) in the x-y plane.
double Cross2(const TPoint &a, const TPoint &b, const TPoint &c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// (1 - u1 - u2) b + u1 a + u2 c, the numbers folded into the triangle first:
// uniform over the triangle (a, b, c) for uniform u1, u2.
void TrianglePoint(const TPoint &a, const TPoint &b, const TPoint &c, double u1, double u2, TPoint &p) {
    // Pairs beyond the diagonal of the unit square are mirrored back: 0.8 and 0.6 become 0.2 and
    // 0.4, leaving b a weight of 0.4. Otherwise w would be negative and the point outside the
    // triangle.
    if (u1 + u2 > 1) {
        u1 = 1 - u1;
        u2 = 1 - u2;
    }
    const double w = 1 - u1 - u2;
    p.x = w * b.x + u1 * a.x + u2 * c.x;
    p.y = w * b.y + u1 * a.y + u2 * c.y;
    p.z = w * b.z + u1 * a.z + u2 * c.z;
}

// u in [0, 1) within the stretch [lo, lo + width) of the unit interval, stretched
// back to [0, 1).
double Rescale(double u, double lo, double width) {
    return width > 0 ? std::clamp((u - lo) / width, 0.0, 1.0) : 0.0;
}

// Expects a local direction with z >= 0. Mirroring has to precede ToGlobal, since z is the
// hemisphere axis only in the local frame. Only hemisphere 0 draws a random number here.
void FoldIntoHemisphere(TPoint &d, const TDirectionFrame &frame, TRandomStream &random) {
    if (frame.hemisphere == 0) {
        if (random.Next() < 0.5)
            d.z = -d.z;
    } else if (frame.hemisphere == -1) {
        d.z = -d.z;
    }
    frame.frame.ToGlobal(d);
}

}  // namespace

void AdvanceRay(TRayState &ray, double t) {
    ray.position.x += t * ray.direction.x;
    ray.position.y += t * ray.direction.y;
    ray.position.z += t * ray.direction.z;
}

// The axis takes the sign of the direction so that the two cannot cancel along it: axis (0, 0, 1)
// with direction (0, 0, -1) gives s = -1 and a shift of -2 steps in z.
void NudgeFromEmitter(TRayState &ray, const TEmitter &emitter) {
    const TPoint &a = emitter.axis;
    const TPoint &d = ray.direction;
    const double s = d.x * a.x + d.y * a.y + d.z * a.z < 0 ? -1.0 : 1.0;
    ray.position.x += (s * a.x + d.x) * emitter.step;
    ray.position.y += (s * a.y + d.y) * emitter.step;
    ray.position.z += (s * a.z + d.z) * emitter.step;
}

void SampleLambertian(TRayState &ray, const TDirectionFrame &frame, TRandomStream &random) {
    const double u1 = random.Next();
    const double u2 = random.Next();
    // With z the root of u1 the vector has unit length and its density follows the cosine: u1 =
    // 0.25 gives z = 0.5, and a quarter of the rays fall below that.
    const double s = std::sqrt(1 - u1);
    TPoint &d = ray.direction;
    d.x = s * std::cos(TwoPi * u2);
    d.y = s * std::sin(TwoPi * u2);
    d.z = std::sqrt(u1);
    FoldIntoHemisphere(d, frame, random);
}

void SampleIsotropic(TRayState &ray, const TDirectionFrame &frame, TRandomStream &random) {
    const double u1 = random.Next();
    const double u2 = random.Next();
    const double s2 = 1 - u2 * u2;
    const double s = s2 > 0 ? std::sqrt(s2) : 0;
    TPoint &d = ray.direction;
    d.x = s * std::cos(TwoPi * u1);
    d.y = s * std::sin(TwoPi * u1);
    d.z = u2;
    FoldIntoHemisphere(d, frame, random);
}

void SampleParallel(TRayState &ray, const TDirectionFrame &frame, TRandomStream &random) {
    TPoint &d = ray.direction;
    d.x = 0;
    d.y = 0;
    d.z = 1;
    FoldIntoHemisphere(d, frame, random);
}

void SampleCellPoint(const TGridBlock &grid, const TCell &cell, double u1, double u2, TPoint &point) {
    const int n = cell.n;
    auto node = [&](int k) -> const TPoint & { return grid.NodeAt(cell.Node(k)); };
    if (n == 3) {
        TrianglePoint(node(1), node(2), node(3), u1, u2, point);
        return;
    }
    if (n == 4) {
        // Split by the diagonal that lies inside the cell: the one whose two
        // triangles turn the same way (for a convex cell both diagonals do).
        const TPoint &p1 = node(1), &p2 = node(2), &p3 = node(3), &p4 = node(4);
        double a1 = Cross2(p1, p2, p3), a2 = Cross2(p1, p3, p4);
        const bool diagonal13 = (a1 >= 0 && a2 >= 0) || (a1 <= 0 && a2 <= 0);
        if (!diagonal13) {
            a1 = Cross2(p2, p3, p4);
            a2 = Cross2(p2, p4, p1);
        }
        a1 = std::fabs(a1);
        a2 = std::fabs(a2);
        const double total = a1 + a2;
        // Areas are taken in x-y, so an upright cell has none and yields its centre. The negated
        // test catches a NaN too.
        if (!(total > 0)) {
            point.x = cell.centre.x;
            point.y = cell.centre.y;
            point.z = cell.centre.z;
            return;
        }
        // Area decides the triangle and u1 is then reused. With areas 3 and 1, f is 0.75; u1 = 0.9
        // falls in the second triangle and is rescaled to (0.9 - 0.75) / 0.25 = 0.6.
        const double f = a1 / total;
        if (u1 < f) {
            const double v = Rescale(u1, 0, f);
            if (diagonal13)
                TrianglePoint(p1, p2, p3, v, u2, point);
            else
                TrianglePoint(p2, p3, p4, v, u2, point);
        } else {
            const double v = Rescale(u1, f, 1 - f);
            if (diagonal13)
                TrianglePoint(p1, p3, p4, v, u2, point);
            else
                TrianglePoint(p2, p4, p1, v, u2, point);
        }
        return;
    }
    // A fan of triangles about the mean of the nodes.
    TPoint c;
    if (n >= 3) {
        for (int k = 1; k <= n; ++k) {
            c.x += node(k).x / n;
            c.y += node(k).y / n;
            c.z += node(k).z / n;
        }
    }
    double total = 0;
    for (int k = 1; k <= n && n >= 3; ++k)
        total += std::fabs(Cross2(c, node(k), node(k + 1)));
    if (!(total > 0)) {
        point.x = cell.centre.x;
        point.y = cell.centre.y;
        point.z = cell.centre.z;
        return;
    }
    double lo = 0;
    for (int k = 1; k <= n; ++k) {
        const double width = std::fabs(Cross2(c, node(k), node(k + 1))) / total;
        // The widths add up to 1 only within rounding, so the last triangle takes what is left;
        // otherwise the loop could end with no point written.
        if (u1 < lo + width || k == n) {
            TrianglePoint(node(k), c, node(k + 1), Rescale(u1, lo, width), u2, point);
            return;
        }
        lo += width;
    }
}

// Kinds 1 and 2 set the position yet return 0, which EmitLedRay treats as failure; only kind 4
// returns a block number.
int SampleEmitterPosition(const TEmitter &emitter, std::vector<double> &remaining, TRayState &ray, int &cell,
                          TRandomStream &random) {
    TPoint &p = ray.position;
    switch (emitter.kind) {
    case 4: {
        const double u = random.Next();
        int b = 0;
        int lastPositive = 0;
        double sum = 0;
        for (int i = 1; i <= emitter.NBlocks(); ++i) {
            const double share = emitter.blocks[static_cast<std::size_t>(i)].share;
            if (share > 0)
                lastPositive = i;
            sum += share;
            // Shares 0.5, 0.3 and 0.2 with u = 0.6 stop at block 2, where the sum is 0.8. The
            // strict comparison never picks a block of share 0.
            if (sum > u) {
                b = i;
                break;
            }
        }
        // Shares that add up to a little less than 1 leave the top of [0, 1)
        // to no block: it belongs to the last block that emits at all.
        if (b == 0)
            b = lastPositive;
        if (b == 0)
            return 0;
        const TEmitterBlock &block = emitter.blocks[static_cast<std::size_t>(b)];
        if (!block.die || !block.die->led || !block.die->led->pattern.IsOk) {
            cell = -1;
            return b;
        }
        const TGridBlock *grid = emitter.cells;
        const int count = block.cellCount;
        const int first = block.firstCell + 1;
        const int last = block.firstCell + count;
        // Cells count from 1, so remaining needs one slot more than the last cell number. A
        // firstCell of 10 with 4 cells means cells 11 to 14.
        if (!grid || count < 1 || first < 1 || last > grid->NCells() || last >= static_cast<int>(remaining.size()))
            return 0;
        const double v = random.Next();
        int c = static_cast<int>(v * (count - 1)) + first;
        // Wraps from last to first for at most count steps. If no cell has a whole ray left, the
        // walk is back at its starting cell, which then emits all the same.
        for (int tries = 0; tries < count && remaining[static_cast<std::size_t>(c)] < 1; ++tries)
            c = c >= last ? first : c + 1;
        remaining[static_cast<std::size_t>(c)] -= 1;
        cell = c;
        const TCell &target = grid->CellAt(c);
        if (target.n == 3 || target.n == 4 || target.equivalentRadius >= 1e-16) {
            const double u1 = random.Next();
            const double u2 = random.Next();
            SampleCellPoint(*grid, target, u1, u2, p);
        } else {
            p.x = target.centre.x;
            p.y = target.centre.y;
            p.z = target.centre.z;
        }
        return b;
    }
    case 1:
        p.x += emitter.centre.x;
        p.y += emitter.centre.y;
        p.z += emitter.centre.z;
        return 0;
    case 2: {
        const double u1 = random.Next();
        const double u2 = random.Next();
        // The root spreads points evenly over the disc: u2 = 0.25 gives half the radius, which
        // encloses a quarter of the area.
        const double r = std::sqrt(u2) * emitter.radius;
        TPoint q;
        q.x = r * std::cos(TwoPi * u1);
        q.y = r * std::sin(TwoPi * u1);
        emitter.frame.ToGlobal(q);
        p.x = q.x + emitter.centre.x;
        p.y = q.y + emitter.centre.y;
        p.z = q.z + emitter.centre.z;
        return 0;
    }
    default:
        return 0;
    }
}

void SampleDieDirection(const TDie &die, double wavelengthNm, TPoint &direction, TRandomStream &random) {
    const double a = random.Next();
    const double b = random.Next();
    const double c = die.led ? die.led->pattern.Value(b, wavelengthNm) : 1;
    // Should the table give a cosine beyond 1 in size, s becomes 0 instead of NaN.
    const double s = 1 - c * c > 0 ? std::sqrt(1 - c * c) : 0;
    direction.x = s * std::cos(TwoPi * a);
    direction.y = s * std::sin(TwoPi * a);
    direction.z = c;
}

bool EmitLedRay(TRayState &ray, const TEmitter &emitter, std::vector<double> &remaining, TRandomStream &random) {
    ray.weight = 1.0;
    ray.flag = 0;
    ray.startBlock = 0;
    // This may already take a ray from the chosen cell. A later return of false does not give it
    // back, and leaves the ray only partly filled.
    const int b = SampleEmitterPosition(emitter, remaining, ray, ray.emittingCell, random);
    if (b < 1 || b > emitter.NBlocks())
        return false;
    TDie *die = emitter.blocks[static_cast<std::size_t>(b)].die;
    if (!die || !die->led)
        return false;
    const double wavelength = die->spectrum.Value(random.Next());
    if (!(wavelength >= 1))
        return false;
    ray.wavelength = wavelength;
    if (die->led->pattern.IsOk) {
        SampleDieDirection(*die, wavelength, ray.direction, random);
        return true;
    }
    for (int tries = 0; tries < MaxRayFileTries; ++tries) {
        double x, y, z, dx, dy, dz, flux;
        if (!die->led->rayFile.NextRay(x, y, z, dx, dy, dz, flux))
            return false;
        x += die->offsetX;
        y += die->offsetY;
        // A ray heading down from below or close to the file's own z = 0 is turned upwards. The
        // test needs the height as the file gives it, so it comes before the emitter's height is
        // added.
        if (dz < 0 && z < 1e-4)
            dz = -dz;
        z += emitter.centre.z;
        if (std::sqrt(x * x + y * y) < emitter.radius) {
            ray.position.x = x;
            ray.position.y = y;
            ray.position.z = z;
            ray.direction.x = dx;
            ray.direction.y = dy;
            ray.direction.z = dz;
            ray.weight = flux;
            return true;
        }
    }
    return false;
}
