/*
 * Checks ray emission by sampling many rays from fixed-seed random streams and comparing them with
 * exact geometry or known averages, so a result repeats from run to run. Points in a grid cell are
 * binned over triangles of known area and judged by chi-square. Directions are judged by their
 * moments and by the hemisphere they fall in. The LED tests share a small two-cell emitter and
 * follow rays through the choice of block and cell, the wavelength, the pattern and the ray
 * budget. The last test writes ray files to a temporary folder and emits from them.
 */
#include "solver/rays/RayEmission.h"

#include "solver/model/Dice.h"
#include "solver/model/LedTypes.h"
#include "solver/model/tests/SolverTesting.h"
#include "platform/Utf16.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using namespace solver_testing;

namespace {

TPoint P(double x, double y, double z = 0) {
    TPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// Sum over the bins of (observed - expected)^2 / expected.
double ChiSquare(const std::vector<int> &observed, const std::vector<double> &expected) {
    double chi = 0;
    // Both vectors need the same length, and no expected count may be zero because each term
    // divides by it.
    for (std::size_t i = 0; i < observed.size(); ++i)
        chi += (observed[i] - expected[i]) * (observed[i] - expected[i]) / expected[i];
    return chi;
}

// Works in the x-y plane only and accepts corners in either winding. For (0,0), (1,0), (0,1) the
// area is 0.5 * |1 * 1 - 0 * 0| = 0.5.
struct Triangle {
    TPoint a, b, c;
    double Area() const { return 0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)); }
    bool Contains(const TPoint &p) const {
        auto side = [](const TPoint &u, const TPoint &v, const TPoint &q) {
            return (v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x);
        };
        const double s1 = side(a, b, p), s2 = side(b, c, p), s3 = side(c, a, p);
        // A point on an edge shared by two triangles gives a side value that is zero up to
        // rounding. The margin lets both neighbours accept it, so that it does not fall between
        // them.
        const double eps = 1e-12;
        return (s1 >= -eps && s2 >= -eps && s3 >= -eps) || (s1 <= eps && s2 <= eps && s3 <= eps);
    }
};

TPoint Mid(const TPoint &a, const TPoint &b) { return P((a.x + b.x) / 2, (a.y + b.y) / 2); }

// Each triangle cut into four of a quarter of its area, levels times.
std::vector<Triangle> Subdivide(std::vector<Triangle> triangles, int levels) {
    for (int l = 0; l < levels; ++l) {
        std::vector<Triangle> finer;
        for (const Triangle &t : triangles) {
            // Joining the edge midpoints gives three corner triangles and a middle one, all equal
            // in area. After two levels one triangle has become 16 bins, and a pair has become 32.
            const TPoint ab = Mid(t.a, t.b), bc = Mid(t.b, t.c), ca = Mid(t.c, t.a);
            finer.push_back({t.a, ab, ca});
            finer.push_back({ab, t.b, bc});
            finer.push_back({ca, bc, t.c});
            finer.push_back({ab, bc, ca});
        }
        triangles = finer;
    }
    return triangles;
}

// A grid block of one cell with the given corners (counter-clockwise).
TGridBlock OneCell(const std::vector<TPoint> &corners) {
    TGridBlock grid;
    const int n = static_cast<int>(corners.size());
    // Nodes and cells are numbered from 1, hence the i - 1 when reading the corners. The geometry
    // is computed last, once the coordinates and the cell's node list are in place.
    grid.SetNodeCount(n);
    grid.SetCellCount(1);
    for (int i = 1; i <= n; ++i)
        grid.NodeAt(i) = corners[static_cast<std::size_t>(i - 1)];
    TCell &cell = grid.CellAt(1);
    cell.SetNodeCount(n);
    for (int k = 1; k <= n; ++k)
        cell.nodes[static_cast<std::size_t>(k)] = k;
    grid.ComputeCellGeometry();
    return grid;
}

// Points of the cell binned over a partition of it into triangles; the
// chi-square against areas and whether every point lay in the partition.
double CellChiSquare(const std::vector<TPoint> &corners, const std::vector<Triangle> &partition, int n,
                     bool &allInside) {
    const TGridBlock grid = OneCell(corners);
    double total = 0;
    for (const Triangle &t : partition)
        total += t.Area();
    std::vector<int> observed(partition.size(), 0);
    std::vector<double> expected;
    // Uniform points fall in proportion to area. The trapezoid's two halves have areas 1 and 2, so
    // with 64000 points their 16 bins each expect about 1333 and 2667.
    for (const Triangle &t : partition)
        expected.push_back(n * t.Area() / total);
    TRandomStream random(4242);
    allInside = true;
    for (int i = 0; i < n; ++i) {
        // Drawn in two statements because C++ leaves the evaluation order of function arguments
        // open; as arguments, the two numbers could swap between compilers.
        const double u1 = random.Next();
        const double u2 = random.Next();
        TPoint p;
        SampleCellPoint(grid, grid.CellAt(1), u1, u2, p);
        bool found = false;
        // The search stops at the first triangle that accepts the point, so a point on a shared
        // edge is counted once and the bins add up to n when every point is inside.
        for (std::size_t k = 0; k < partition.size() && !found; ++k)
            if (partition[k].Contains(p)) {
                ++observed[k];
                found = true;
            }
        allInside = allInside && found;
    }
    return ChiSquare(observed, expected);
}

// Critical values of chi-square at p = 0.001 (Abramowitz and Stegun, table 26.8).
constexpr double Chi2Df15 = 37.70;
// Degrees of freedom are the bins less one, since the counts must add up to n: 16 bins give 15 and
// 32 give 31. A correct sampler would exceed the limit for about one seed in a thousand.
constexpr double Chi2Df31 = 61.10;

TEST(RayEmission, CellPointsAreUniformOverTrianglesAndFourNodeCells) {
    const int n = 64000;
    bool inside = false;
    {
        SCOPED_TRACE("triangle");
        const std::vector<TPoint> c = {P(0, 0), P(3, 0.5), P(1, 2)};
        // The call also sets inside, so the check of that flag has to come after it.
        EXPECT_LT(CellChiSquare(c, Subdivide({{c[0], c[1], c[2]}}, 2), n, inside), Chi2Df15);
        EXPECT_TRUE(inside);
    }
    {
        // Binned over the triangles of the other diagonal than the one sampled.
        SCOPED_TRACE("trapezoid");
        const std::vector<TPoint> c = {P(0, 0), P(4, 0), P(3, 1), P(1, 1)};
        EXPECT_LT(CellChiSquare(c, Subdivide({{c[1], c[2], c[3]}, {c[1], c[3], c[0]}}, 2), n, inside),
                  Chi2Df31);
        EXPECT_TRUE(inside);
    }
    {
        SCOPED_TRACE("rectangle");
        const std::vector<TPoint> c = {P(1, 1), P(3, 1), P(3, 2), P(1, 2)};
        EXPECT_LT(CellChiSquare(c, Subdivide({{c[1], c[2], c[3]}, {c[1], c[3], c[0]}}, 2), n, inside),
                  Chi2Df31);
        EXPECT_TRUE(inside);
    }
    {
        // A dart: the diagonal 1-3 lies outside, so the cell is split along 2-4.
        SCOPED_TRACE("non-convex");
        // Node 2 at (2,1) is the inward corner. Both partition triangles start from it and have
        // area 2, so each of the 32 bins expects 2000 points.
        const std::vector<TPoint> c = {P(0, 0), P(2, 1), P(4, 0), P(2, 3)};
        EXPECT_LT(CellChiSquare(c, Subdivide({{c[1], c[2], c[3]}, {c[1], c[3], c[0]}}, 2), n, inside),
                  Chi2Df31);
        EXPECT_TRUE(inside);
    }
    {
        SCOPED_TRACE("hexagon");
        std::vector<TPoint> c;
        for (int k = 0; k < 6; ++k)
            c.push_back(P(std::cos(k * M_PI / 3), std::sin(k * M_PI / 3)));
        // The fan meets at the centre, which is not a node of the cell. The modulo closes the
        // sixth triangle back to corner 0, and one subdivision makes 6 * 4 = 24 bins.
        std::vector<Triangle> fan;
        for (int k = 0; k < 6; ++k)
            fan.push_back({P(0, 0), c[static_cast<std::size_t>(k)], c[static_cast<std::size_t>((k + 1) % 6)]});
        EXPECT_LT(CellChiSquare(c, Subdivide(fan, 1), n, inside), 53.0);  // df 23
        EXPECT_TRUE(inside);
    }
}

struct DirectionStats {
    // Each sample adds its value already divided by n, so these are finished averages when the
    // loop ends. A direction with z exactly 0 counts neither as below nor as above.
    double meanX = 0, meanY = 0, meanZ = 0, meanZ2 = 0;
    double below = 0;  // share with z < 0
    double above = 0;  // share with z > 0
};

// Takes any callable with the arguments (ray, frame, random). The stream restarts from the same
// seed on each call, so one sampler's result does not depend on which ran before it.
template <typename Sampler>
DirectionStats Sample(Sampler sampler, const TDirectionFrame &frame, int n) {
    TRandomStream random(777);
    DirectionStats s;
    TRayState ray;
    for (int i = 0; i < n; ++i) {
        sampler(ray, frame, random);
        const TPoint &d = ray.direction;
        EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0, 1e-12);
        s.meanX += d.x / n;
        s.meanY += d.y / n;
        s.meanZ += d.z / n;
        s.meanZ2 += d.z * d.z / n;
        s.below += d.z < 0 ? 1.0 / n : 0;
        s.above += d.z > 0 ? 1.0 / n : 0;
    }
    return s;
}

TEST(RayEmission, DirectionSamplersHaveTheirMomentsAndHemispheres) {
    const int n = 200000;
    TDirectionFrame upper;
    // Cosine-weighted: E[cos] = 2/3, E[cos^2] = 1/2; isotropic: E[cos] = 1/2, E[cos^2] = 1/3.
    const DirectionStats lambert = Sample(SampleLambertian, upper, n);
    // The cosine has variance 1/2 - 4/9 = 1/18, so the mean of 200000 samples has a standard error
    // near 0.0005. The tolerance is more than five times that.
    EXPECT_NEAR(lambert.meanZ, 2.0 / 3, 3e-3);
    EXPECT_NEAR(lambert.meanZ2, 0.5, 3e-3);
    EXPECT_NEAR(lambert.meanX, 0, 3e-3);
    EXPECT_EQ(lambert.below, 0);
    const DirectionStats iso = Sample(SampleIsotropic, upper, n);
    EXPECT_NEAR(iso.meanZ, 0.5, 3e-3);
    EXPECT_NEAR(iso.meanZ2, 1.0 / 3, 3e-3);
    EXPECT_EQ(iso.below, 0);

    TDirectionFrame both;
    // Hemisphere 0 emits to both sides, so the means of +2/3 and -2/3 cancel, while -1 keeps only
    // the lower side.
    both.hemisphere = 0;
    const DirectionStats twoSided = Sample(SampleLambertian, both, n);
    EXPECT_NEAR(twoSided.below, 0.5, 5e-3);
    EXPECT_NEAR(twoSided.meanZ, 0, 5e-3);
    TDirectionFrame lower;
    lower.hemisphere = -1;
    EXPECT_EQ(Sample(SampleIsotropic, lower, 10000).above, 0);
    // Ten additions of -0.1 need not give exactly -1 in binary, hence the comparison within a few
    // units in the last place.
    const DirectionStats down = Sample(SampleParallel, lower, 10);
    EXPECT_DOUBLE_EQ(down.meanZ, -1);

    // The frame turns the samples about its axis: here the x axis.
    TDirectionFrame sideways;
    // With x as the axis, the mean of 2/3 moves from z to x, and z becomes a sideways component
    // that averages to zero.
    sideways.frame.Build(P(1, 0, 0), P(0, 1, 0));
    const DirectionStats turned = Sample(SampleLambertian, sideways, n);
    EXPECT_NEAR(turned.meanX, 2.0 / 3, 3e-3);
    EXPECT_NEAR(turned.meanZ, 0, 3e-3);
}

TEST(RayEmission, NudgeMovesAlongTheAxisSideOfTheDirection) {
    TEmitter emitter;
    emitter.step = 1e-3;
    TRayState ray;
    // The nudge is one step along the ray plus one step along the axis on the ray's side: z =
    // -0.8e-3 - 1e-3 = -1.8e-3. A ray with z = 0 counts as going up, so the flat one below ends at
    // z = +1e-3.
    ray.direction = P(0, 0.6, -0.8);
    NudgeFromEmitter(ray, emitter);
    EXPECT_NEAR(ray.position.y, 0.6e-3, 1e-15);
    EXPECT_NEAR(ray.position.z, -1.8e-3, 1e-15);
    TRayState flat;
    flat.direction = P(1, 0, 0);
    NudgeFromEmitter(flat, emitter);
    EXPECT_NEAR(flat.position.z, 1e-3, 1e-15);
    AdvanceRay(flat, 2);
    EXPECT_NEAR(flat.position.x, 2.001, 1e-12);
}

// A dice grid of two cells (a triangle and a square) in two blocks, each with
// a die of one LED type whose pattern table gives cos = 1 - b (uniform polar
// cosine) and whose photon sampling table maps u to 450 + 10 u nm.
struct DiceFixture {
    DiceFixture() {
        grid.SetNodeCount(7);
        const TPoint nodes[] = {P(0, 0), P(1, 0), P(0, 1), P(2, 0), P(3, 0), P(3, 1), P(2, 1)};
        for (int i = 1; i <= 7; ++i)
            grid.NodeAt(i) = nodes[i - 1];
        grid.SetCellCount(2);
        const std::vector<std::vector<int>> cells = {{1, 2, 3}, {4, 5, 6, 7}};
        for (int c = 1; c <= 2; ++c) {
            TCell &cell = grid.CellAt(c);
            const auto &ids = cells[static_cast<std::size_t>(c - 1)];
            cell.SetNodeCount(static_cast<int>(ids.size()));
            for (std::size_t k = 0; k < ids.size(); ++k)
                cell.nodes[k + 1] = ids[k];
        }
        grid.ComputeCellGeometry();

        led.pattern.SetXRange(0, 1);
        led.pattern.SetPRange(100, 1000);
        led.pattern.SetSize(1, 0);
        led.pattern.At(0, 0) = 1;
        led.pattern.At(0, 1) = 0;
        led.pattern.IsOk = true;
        // The dies, blocks and emitter hold addresses of this fixture's own members, so a copy of
        // the fixture would still point into the original.
        for (TDie *die : {&die1, &die2}) {
            die->led = &led;
            die->spectrum.SetRange(0, 1);
            die->spectrum.SetSize(1);
            die->spectrum.values = {450, 460};
            die->spectrum.IsOk = true;
        }
        emitter.kind = 4;
        emitter.cells = &grid;
        emitter.nCells = 2;
        // Entry 0 is unused. The budgets are far above the number of rays drawn, so neither cell
        // runs out unless a test lowers them.
        emitter.cellRays = {0, 1e9, 1e9};
        emitter.SetBlockCount(2);
        // A block holds its die, its share of the rays, its number of cells and the number of
        // cells before them. Block 2 therefore owns cell 2 alone, and cell and block numbers
        // agree.
        emitter.blocks[1] = {&die1, 0.5, 1, 0};
        emitter.blocks[2] = {&die2, 0.5, 1, 1};
    }

    TGridBlock grid;
    TLed led;
    TDie die1, die2;
    TEmitter emitter;
};

TEST(RayEmission, LedRaysStartInTheirCellsWithTheDiesWavelengthAndPattern) {
    DiceFixture f;
    TRandomStream random(5);
    int inBlock[3] = {0, 0, 0};
    double meanWavelength = 0, meanZ = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        TRayState ray;
        ASSERT_TRUE(EmitLedRay(ray, f.emitter, f.emitter.cellRays, random));
        EXPECT_EQ(ray.weight, 1.0);
        EXPECT_EQ(ray.flag, 0);
        const int cell = ray.emittingCell;
        ASSERT_TRUE(cell == 1 || cell == 2);
        ++inBlock[cell];
        const TPoint &p = ray.position;
        if (cell == 1)
            EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.y <= 1 + 1e-12);
        else
            EXPECT_TRUE(p.x >= 2 && p.x <= 3 && p.y >= 0 && p.y <= 1);
        meanWavelength += ray.wavelength / n;
        meanZ += ray.direction.z / n;
        EXPECT_GE(ray.direction.z, 0);
    }
    EXPECT_NEAR(inBlock[1] / double(n), 0.5, 0.02);
    // The sampling table spreads wavelengths evenly from 450 to 460, so their mean is 455.
    EXPECT_NEAR(meanWavelength, 455, 0.1);
    EXPECT_NEAR(meanZ, 0.5, 0.01);
    // Each emitted ray takes one from the budget of its cell; a tolerance of half a ray would show
    // a single miscount.
    EXPECT_NEAR(f.emitter.cellRays[2], 1e9 - inBlock[2], 0.5);
}

TEST(RayEmission, ShareRoundingFallsToTheLastEmittingBlock) {
    // Shares adding up to 0.7: draws above 0.7 belong to block 2, never to none.
    DiceFixture f;
    f.emitter.SetBlockCount(3);
    f.emitter.blocks[1] = {&f.die1, 0.5, 1, 0};
    f.emitter.blocks[2] = {&f.die2, 0.2, 1, 1};
    // An empty block after the last emitting one shows that leftover draws go to the last block
    // with a share, not simply to the last block. A draw of 0.9 goes to block 2, whose fraction
    // becomes 0.2 + 0.3 = 0.5.
    f.emitter.blocks[3] = {nullptr, 0, 0, 0};
    TRandomStream random(11);
    int count[4] = {0, 0, 0, 0};
    const int n = 10000;
    for (int i = 0; i < n; ++i) {
        TRayState ray;
        int cell = 0;
        const int b = SampleEmitterPosition(f.emitter, f.emitter.cellRays, ray, cell, random);
        ASSERT_TRUE(b == 1 || b == 2) << b;
        ++count[b];
    }
    EXPECT_NEAR(count[2] / double(n), 0.5, 0.02);
}

TEST(RayEmission, ABlockWithoutRaysLeftStillEmitsFromItsLastCellTried) {
    DiceFixture f;
    // Neither cell has a whole ray left, yet one is still emitted and charged in full: 0.5 - 1 =
    // -0.5.
    f.emitter.cellRays = {0, 0.5, 0.5};
    f.emitter.blocks[1] = {&f.die1, 1.0, 2, 0};
    f.emitter.SetBlockCount(1);
    f.emitter.blocks[1] = {&f.die1, 1.0, 2, 0};
    TRandomStream random(3);
    TRayState ray;
    int cell = 0;
    EXPECT_EQ(SampleEmitterPosition(f.emitter, f.emitter.cellRays, ray, cell, random), 1);
    ASSERT_TRUE(cell == 1 || cell == 2);
    EXPECT_EQ(f.emitter.cellRays[static_cast<std::size_t>(cell)], -0.5);
}

TEST(RayEmission, AWavelengthBelowOneNanometreFailsTheEmission) {
    DiceFixture f;
    // Equal end values give 0.5 nm for every draw, and both dies are changed because either block
    // may be chosen.
    f.die1.spectrum.values = {0.5, 0.5};
    f.die2.spectrum.values = {0.5, 0.5};
    TRandomStream random(3);
    TRayState ray;
    EXPECT_FALSE(EmitLedRay(ray, f.emitter, f.emitter.cellRays, random));
}

// Writes the low byte first whatever the machine's byte order: 1.0f has the bits 0x3F800000 and
// becomes 00 00 80 3F.
void PutFloat(std::string &bytes, float v) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((bits >> (8 * i)) & 0xff);
}

// A ray file of n records (x + i micrometres for record i, y 0, z, theta and phi
// 0 in degrees, flux 1).
void WriteRayFile(const std::string &path, int n, float x, float z, float theta) {
    // The header is a fixed 2048 bytes filled with zeros. Putting each ASCII character at an even
    // offset makes the text little-endian UTF-16, and the six-float records of 24 bytes follow it.
    std::string bytes(2048, '\0');
    const std::string header = "QUIRORAYFILE=1;Lx=1000;Ly=1000;Hz=0;";
    for (std::size_t i = 0; i < header.size(); ++i)
        bytes[2 * i] = header[i];
    for (int i = 0; i < n; ++i)
        for (float v : {x + static_cast<float>(i), 0.f, z, theta, 0.f, 1.f})
            PutFloat(bytes, v);
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // test opens it. Binary mode keeps newline-valued bytes from being translated.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(RayEmission, RayFileDiceTakeTheirRaysFromTheFile) {
    TempFolder folder;
    DiceFixture f;
    // With the pattern table marked unusable, the die draws its rays from the ray file.
    f.led.pattern.IsOk = false;
    f.emitter.SetBlockCount(1);
    f.emitter.blocks[1] = {&f.die1, 1.0, 1, 0};
    f.emitter.radius = 1;
    f.emitter.centre.z = 0.25;
    f.die1.offsetX = 0.1;
    TRandomStream random(8);
    {
        // Downwards from the die's surface: turned up, lifted to the emitter centre.
        const std::string path = folder.File("down.ray");
        // The record's x of 200 micrometres is 0.2 mm, and the die offset of 0.1 makes 0.3. Theta
        // 120 has cosine -0.5, which is turned up to +0.5.
        WriteRayFile(path, 200, 200, 0, 120);
        ASSERT_TRUE(f.led.rayFile.Open(platform::Utf8ToUtf16(path), true));
        TRayState ray;
        ASSERT_TRUE(EmitLedRay(ray, f.emitter, f.emitter.cellRays, random));
        EXPECT_EQ(ray.emittingCell, -1);
        EXPECT_NEAR(ray.position.x, 0.3, 1e-6);
        EXPECT_NEAR(ray.position.z, 0.25, 1e-12);
        EXPECT_NEAR(ray.direction.z, 0.5, 1e-6);
        EXPECT_NEAR(ray.weight, 1.0, 1e-12);
    }
    {
        // Every ray outside the emitter radius: 100 tries, then the emission
        // fails; the next one starts at the 101st record.
        const std::string path = folder.File("wide.ray");
        // Records start at 5 mm, well outside the radius of 1. The 101st has x = 5000 + 100
        // micrometres, or 5.1 mm before the die offset, and 250 records leave enough to reach it
        // without running out.
        WriteRayFile(path, 250, 5000, 0, 0);
        ASSERT_TRUE(f.led.rayFile.Open(platform::Utf8ToUtf16(path), true));
        TRayState ray;
        EXPECT_FALSE(EmitLedRay(ray, f.emitter, f.emitter.cellRays, random));
        f.emitter.radius = 100;
        ASSERT_TRUE(EmitLedRay(ray, f.emitter, f.emitter.cellRays, random));
        EXPECT_NEAR(ray.position.x, 5.1 + 0.1, 1e-6);
    }
}

}  // namespace
