#pragma once

// Small lamp drawings with odd contacts, made from a seed: a die under a
// silicone block (optionally with a sloped top corner) and one or two shapes
// against it - circles, rectangles, a closed polyline, an arc closed by a
// line, a circle resting on a circle - that touch it, nearly touch it (within
// and beyond the drawing's zero, 0.001 mm), overlap it a little or are tangent
// to its level, upright and sloped sides, at several sizes. Each drawing is
// either refused by the geometry model's check or meshed and saved as a whole
// project the solver can run.

#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/beamrun/tests/ExampleLamp.h"
#include "apps/beamrun/tests/ModelDrawing.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace odd_drawings {

constexpr double Pi = 3.14159265358979323846;
// The geometry model's zero in the drawing's units (mm).
constexpr double GeomZero = 0.001;

struct Drawing {
    std::string description;  // what was drawn, for a failure's trace
    std::string project;      // the project text; empty when refused
    std::string refusal;      // the model's message when refused
};

namespace detail {

class Generator {
  public:
    explicit Generator(std::uint32_t seed) : random(seed) {}

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }
    int Integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
    template <typename T, std::size_t N>
    T Pick(const T (&values)[N]) {
        return values[static_cast<std::size_t>(Integer(0, int(N) - 1))];
    }
    // A gap between two shapes: exactly touching, within the zero, just
    // beyond it, clearly apart, or overlapping a little.
    double Gap() {
        // As many beyond the zero as within it: a touch within it is refused.
        const double gaps[] = {0,     0,    0.2 * GeomZero, 0.5 * GeomZero, 0.9 * GeomZero, -0.5 * GeomZero,
                               1e-6,  1e-5, -1e-6,          1.1 * GeomZero, 1.5 * GeomZero, 2 * GeomZero,
                               3 * GeomZero, 5 * GeomZero, -3 * GeomZero,   0.02,           0.02};
        return Pick(gaps);
    }
    double Radius() {
        const double radii[] = {0.003, 0.02, 0.05, 0.1, 0.25, 0.5, 1.0, 2.0};
        return Pick(radii) * Uniform(0.9, 1.1);
    }

  private:
    std::mt19937 random;
};

}  // namespace detail

// The block: x 0..w, y 0..h, the die (radius 0.4, 0.1 high) in its corner at
// the axis; its top right corner cut by a sloped side of the given length at
// the given angle (radians) when that is above 0.
struct Block {
    double w = 1.5, h = 1.0, chamfer = 0, cut = 0;
    // The sloped side's run and rise.
    double Sx() const { return chamfer > 0 ? cut * std::cos(chamfer) : 0; }
    double Sy() const { return chamfer > 0 ? cut * std::sin(chamfer) : 0; }
};

// The block drawn, then shapes(g) against it, checked, meshed and saved with
// the phosphor sections given (example_lamp::PhosphorSections).
template <typename Shapes>
Drawing Draw(const Block &block, Shapes &&shapes, const std::string &description, const std::string &phosphors) {
    Drawing out;
    out.description = description;
    const double w = block.w, h = block.h, sx = block.Sx(), sy = block.Sy();
    model_drawing::ModelDrawing g(true, 12, 6);
    const int a = g.Point(0, 0), b = g.Point(0.4, 0), c = g.Point(w, 0), d = g.Point(0, 0.1), e = g.Point(0.4, 0.1);
    const int top = g.Point(0, h);
    const int right = g.Point(w, h - sy);
    const int left = block.chamfer > 0 ? g.Point(w - sx, h) : right;
    const std::int32_t dieFloor = g.Line(a, b, 4), dieSide = g.Line(b, e, 2), heterostructure = g.Line(d, e, 4);
    const std::int32_t dieAxis = g.Line(a, d, 2), floor = g.Line(b, c, 6), side = g.Line(c, right, 6);
    const std::int32_t axis = g.Line(top, d, 6);
    g.Line(left, top, 8);
    if (block.chamfer > 0)
        g.Line(right, left, 4);
    shapes(g);
    g.FindBlocks();
    if (!g.Error().isEmpty()) {
        out.refusal = g.Error().toStdString();
        return out;
    }
    DwgComplete &doc = g.Document();
    // The die, its block above, and every other block of silicone or PMMA.
    const int die = g.Block({dieFloor, dieSide, heterostructure, dieAxis}, QStringLiteral("$M=Chip;$N=Die;$P=slvLED;"),
                            true);
    int shape = 0;
    for (int n = 1; n <= doc.ContourCount; ++n) {
        if (!doc.IsBlock(n) || n == die)
            continue;
        std::set<std::int32_t> edges;
        for (const KonturObjectRecType &object : doc.Contours[n].Objects)
            edges.insert(std::abs(object.EdgeId));
        const bool lamp = edges.count(floor) && edges.count(side) && edges.count(axis);
        doc.Contours[n].Description = lamp ? QStringLiteral("$M=Silicone;$N=Encapsulant;")
                                           : QStringLiteral("$M=PMMA;$N=Shape %1;").arg(++shape);
        doc.SetBlockGridOptions(n, false, true, QStringLiteral("1.25"));
    }
    doc.AddMaterialsFromList(QStringLiteral("Chip;Silicone;PMMA;"));
    g.MakeGrids();
    g.BoundParameter({heterostructure}, QStringLiteral("OPTIC=Active;"));
    g.BoundParameter({dieFloor, floor}, QStringLiteral("OPTIC=Mirror;R=0.92;T=0;D=0;"));
    if (!g.Error().isEmpty()) {
        out.refusal = g.Error().toStdString();
        return out;
    }
    const std::string lamp = g.Save(QStringLiteral("%Geometry"));
    const std::string dice = example_lamp::DiceGeometry("RoyalBlue");
    if (lamp.empty() || dice.empty()) {
        out.refusal = "the drawing could not be saved";
        return out;
    }
    out.project = lamp + example_lamp::Functions() + example_lamp::Materials() + dice + example_lamp::Leds() +
                  phosphors + example_lamp::Linking() + "%Solver\n%END\n";
    return out;
}

// The drawing of a seed: the block and one or two shapes against it.
inline Drawing Make(std::uint32_t seed, const std::string &phosphors) {
    detail::Generator gen(seed);
    std::ostringstream said;
    said.precision(17);
    Block block;
    block.w = gen.Uniform(0.8, 2.0);
    block.h = gen.Uniform(0.5, 1.5);
    const double chamferAngles[] = {0.0, 0.0, 17.0, 30.0, 45.0, 60.0, 80.0};
    block.chamfer = gen.Pick(chamferAngles) * Pi / 180;
    block.cut = block.chamfer > 0 ? gen.Uniform(0.2, 0.35) : 0;
    const double w = block.w, h = block.h, chamfer = block.chamfer, sx = block.Sx(), sy = block.Sy();
    said << "seed " << seed << ": block " << w << " x " << h << ", chamfer " << chamfer * 180 / Pi << " deg";

    // A point on a side of the block and its outward normal, margin from the
    // side's ends where the side is long enough.
    struct Spot {
        double x, y, nx, ny;
    };
    auto within = [&](double lo, double hi, double margin) {
        return lo + margin < hi - margin ? gen.Uniform(lo + margin, hi - margin) : gen.Uniform(lo, hi);
    };
    auto spotOn = [&](int which, double margin) -> Spot {
        switch (which) {
        case 0:  // the level top
            return {within(0, w - sx, std::max(margin, 0.02)), h, 0, 1};
        case 1:  // the upright side
            return {w, within(0, h - sy, std::max(margin, 0.02)), 1, 0};
        case 2:  // the top's corner or end
            return chamfer > 0 ? Spot{w - sx, h, 0, 1} : Spot{w, h, 0, 1};
        default: {  // the sloped side, else the top
            if (chamfer <= 0)
                return {within(0, w, std::max(margin, 0.02)), h, 0, 1};
            const double t = within(0, 1, std::min(0.45, margin / block.cut));
            return {w - t * sx, h - (1 - t) * sy, std::sin(chamfer), std::cos(chamfer)};
        }
        }
    };

    // The shapes are chosen first and drawn after the block.
    std::vector<std::function<void(model_drawing::ModelDrawing &)>> drawn;
    using model_drawing::ModelDrawing;
    auto turned = [](const Spot &at, double angle, double &nx, double &ny) {
        nx = at.nx * std::cos(angle) - at.ny * std::sin(angle);
        ny = at.nx * std::sin(angle) + at.ny * std::cos(angle);
    };
    const int nShapes = gen.Integer(1, 4) == 4 ? 2 : 1;
    for (int k = 0; k < nShapes; ++k) {
        const int kind = gen.Integer(0, 6);
        const double gap = gen.Gap();
        const double r = gen.Radius();
        const int intervals = gen.Integer(6, 40);
        const double size = gen.Uniform(0.02, 0.5), across = gen.Uniform(0.02, 0.8);
        const double extent = kind == 2 ? across / 2 : (kind == 3 || kind == 4) ? size : r;
        const Spot at = spotOn(gen.Integer(0, 3), extent);
        // Tangent at the spot, outside the block (inside for kind 6).
        const double sign = kind == 6 ? -1 : 1;
        const double cx = at.x + sign * at.nx * (r + gap), cy = at.y + sign * at.ny * (r + gap);
        switch (kind) {
        case 0:
        case 6:
            said << "; circle r " << r << " at (" << cx << ", " << cy << ")" << (kind == 6 ? " inside" : "")
                 << ", gap " << gap << ", " << intervals << " intervals";
            drawn.push_back([=](ModelDrawing &g) { g.Circle(cx, cy, r, intervals); });
            break;
        case 1: {  // a circle on a circle on the block
            const double r2 = gen.Radius(), gap2 = gen.Gap();
            const int intervals2 = gen.Integer(6, 40);
            double nx, ny;
            turned(at, gen.Uniform(-1.2, 1.2), nx, ny);
            const double c2x = cx + nx * (r + r2 + gap2), c2y = cy + ny * (r + r2 + gap2);
            said << "; circle r " << r << " at (" << cx << ", " << cy << "), gap " << gap << ", under a circle r "
                 << r2 << " at (" << c2x << ", " << c2y << "), gap " << gap2;
            drawn.push_back([=](ModelDrawing &g) {
                g.Circle(cx, cy, r, intervals);
                g.Circle(c2x, c2y, r2, intervals2);
            });
            break;
        }
        case 2: {  // a rectangle resting on its bottom
            const double up = gen.Uniform(0.01, 0.5);
            const double tx = -at.ny, ty = at.nx;  // along the side
            const double x0 = at.x + at.nx * gap - tx * across / 2, y0 = at.y + at.ny * gap - ty * across / 2;
            said << "; rectangle " << across << " x " << up << " at (" << x0 << ", " << y0 << "), gap " << gap;
            drawn.push_back([=](ModelDrawing &g) {
                const int p1 = g.Point(x0, y0), p2 = g.Point(x0 + tx * across, y0 + ty * across);
                const int p3 = g.Point(x0 + tx * across + at.nx * up, y0 + ty * across + at.ny * up);
                const int p4 = g.Point(x0 + at.nx * up, y0 + at.ny * up);
                g.Line(p1, p2, 4);
                g.Line(p2, p3, 3);
                g.Line(p3, p4, 4);
                g.Line(p4, p1, 3);
            });
            break;
        }
        case 3: {  // a closed polyline with a corner towards the spot
            const double turn = gen.Uniform(-0.6, 0.6);
            const double vx = at.x + at.nx * gap, vy = at.y + at.ny * gap;
            double n1x, n1y, n2x, n2y;
            turned(at, turn + 0.5, n1x, n1y);
            turned(at, turn - 0.5, n2x, n2y);
            said << "; polyline corner at (" << vx << ", " << vy << "), size " << size << ", gap " << gap;
            drawn.push_back([=](ModelDrawing &g) {
                g.ClosedPolyline({g.Point(vx, vy), g.Point(vx + n1x * size, vy + n1y * size),
                                  g.Point(vx + n2x * size, vy + n2y * size)},
                                 intervals);
            });
            break;
        }
        case 4: {  // an arc bulging towards the spot, closed by a line
            const double half = size, depth = gen.Uniform(0.01, half);
            const double tx = -at.ny, ty = at.nx;
            const double mx = at.x + at.nx * gap, my = at.y + at.ny * gap;
            const double bx = mx + at.nx * depth, by = my + at.ny * depth;
            said << "; arc through (" << mx << ", " << my << "), half chord " << half << ", depth " << depth
                 << ", gap " << gap;
            drawn.push_back([=](ModelDrawing &g) {
                const int p1 = g.Point(bx - tx * half, by - ty * half), p2 = g.Point(bx + tx * half, by + ty * half);
                g.Arc(p1, mx, my, p2, intervals);
                g.Line(p2, p1, 6);
            });
            break;
        }
        default: {  // a circle touching the spot off its tangent: the touch at an angle
            double nx, ny;
            turned(at, gen.Uniform(-0.7, 0.7), nx, ny);
            const double ox = at.x + nx * (r + gap), oy = at.y + ny * (r + gap);
            said << "; circle r " << r << " at (" << ox << ", " << oy << ") touching off its tangent, gap " << gap;
            drawn.push_back([=](ModelDrawing &g) { g.Circle(ox, oy, r, intervals); });
            break;
        }
        }
    }
    return Draw(
        block,
        [&](ModelDrawing &g) {
            for (const auto &draw : drawn)
                draw(g);
        },
        said.str(), phosphors);
}

// A circle inside the block touching its level top from below, saved
// meshed when the check still let such a touch through: its mesh leaves a
// sliver 4e-5 mm thin between them, where a ray once walked for ever. The
// check refuses the drawing now, but a project saved before must still run
// to its end, so the project is kept as it was saved.
inline std::string TangentIslandProject() {
    return beamrun_testing::ReadText(std::string(BEAMRUN_TEST_DATA) + "/tangent_island.kvr");
}

}  // namespace odd_drawings
