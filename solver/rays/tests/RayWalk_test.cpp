#include "solver/rays/RayWalk.h"

#include "phosphor/model/Convers.h"
#include "platform/TextCursor.h"
#include "platform/Utf16.h"
#include "solver/model/tests/GridFixtures.h"
#include "solver/model/tests/OutsideFixtures.h"
#include "solver/rays/Optics.h"
#include "solver/rays/RayEmission.h"
#include "solver/rays/RaySpectral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace solver_testing;

namespace {

constexpr double Pi = std::numbers::pi;

TPoint P(double x, double y, double z) {
    TPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

TPoint Unit(double x, double y, double z) {
    TPoint p = P(x, y, z);
    p.Normalize();
    return p;
}

// An axisymmetric lamp of two blocks: a base "Base" (radius 0..1 mm, height
// 0..0.5) with lines 1 (bottom), 2 (side), 3 (top, the heterostructure) and 4
// (axis), under a cylinder "Dome" (radius 0..1, height 0.5..1.5) with lines 3,
// 5 (side), 6 (top) and 7 (axis). Cells are 0.5 mm squares.
struct Lamp {
    std::string baseMaterial = "NAME=Base;COND=1;RHO=1;CP=1;RERFINDEX=1.5;ABSORINDEX=1;OPAQUE=Y;";
    std::string domeMaterial = "NAME=Dome;COND=1;RHO=1;CP=1;RERFINDEX=1.0;ABSORINDEX=10;OPAQUE=N;";
    std::string blockParameters;
    std::string boundParameters;
    int sectors = 1;
    // A lamp's sections from a file in place of the two blocks above, with
    // the material of each of its blocks in order.
    std::string gridFile;
    std::vector<std::string> blockMaterials;

    TGrid grid;
    TScene scene;
    TConversList media;
    TRayPass pass;
    TRandomStream random{2024};
    TRayThread thread;
    TSpectralTable table;

    // Reads and builds the grid, sets up the optics and the pass; false on failure.
    bool Build() {
        StructuredBlock base{{0, 0.5, 1}, {0, 0.5}, {1, 2, 3, 4}, "Base"};
        StructuredBlock dome{{0, 0.5, 1}, {0.5, 1.0, 1.5}, {3, 5, 6, 7}, "Dome"};
        const std::string text = "%Geometry\nVersion=12;\nAxisSym=Y;\n%END\n%GRIDS\n" + base.GridBody(1) +
                                 dome.GridBody(2) + "%END\n%BLOCKS\n" + base.Item(1) + dome.Item(2) +
                                 "%END\n%BLOCKSPARAMETERS\n" + blockParameters + "%END\n%BOUNDSPARAMETERS\n" +
                                 boundParameters + "%END\n";
        TempFolder folder;
        const std::string path = gridFile.empty() ? folder.File("lamp.kvr") : gridFile;
        if (gridFile.empty())
            WriteBytes(path, text);
        if (!grid.ReadGrid(path, u"%Geometry", 1).empty() || !grid.Build())
            return false;
        TextCursor in;
        if (!in.Open(path) || !grid.ReadParameterSections(in.Text()).empty())
            return false;
        const std::vector<std::string> materials =
            blockMaterials.empty() ? std::vector<std::string>{baseMaterial, domeMaterial} : blockMaterials;
        for (std::size_t b = 1; b <= materials.size(); ++b) {
            grid.materials.Add(platform::Utf8ToUtf16(materials[b - 1]));
            grid.Block(static_cast<int>(b)).materialIndex = static_cast<int>(b);
        }
        if (!grid.AddHeatValues(0, sectors, 300))
            return false;
        if (!SetupOptics(&grid, scene, media, TOpticsSettings()).empty())
            return false;
        scene.CreateValues();
        pass.scene = &scene;
        pass.media = &media;
        pass.iMin = 1e-6;
        PrepareRayPass(pass, &table);
        thread.pass = &pass;
        thread.random = &random;
        // The material copy a ray's trace makes, for walks called alone.
        thread.materials.assign(scene.materials.begin(), scene.materials.end());
        return true;
    }

    int Bound(int lineId) const {
        for (int i = 1; i <= grid.bounds.Count(); ++i)
            if (grid.bounds.At(i).id == lineId)
                return i;
        return 0;
    }

    // A ray at a point inside the dome, with its block and cell.
    TRayState RayAt(const TPoint &position, const TPoint &direction, double wavelength = 450) const {
        TRayState ray;
        ray.position = position;
        ray.direction = direction;
        ray.wavelength = wavelength;
        ray.flag = 0;
        TPoint profile;
        profile.x = std::hypot(position.x, position.y);
        profile.y = position.z;
        ray.cell = grid.FindCell(ray.block, profile);
        return ray;
    }

    double CellW(int cell, int sector = 1) const {
        return scene.cellW->data[static_cast<std::size_t>(cell + (sector - 1) * grid.whole.NCells())];
    }
    int CellAt(double r, double h) const {
        int block = 0;
        return grid.FindCell(block, P(r, h, 0));
    }
    // Everything the tallies hold: cells' W and the surfaces' absorbed energy.
    double Tallies() const {
        double sum = 0;
        for (double w : scene.cellW->data)
            sum += w;
        for (int s = 1; s <= scene.NSurfaces(); ++s)
            for (double a : scene.Surface(s).absorbed)
                sum += a;
        return sum;
    }
};

TEST(RayWalk, AbsorptionInABlockFollowsBeerLambertCellByCell) {
    // k = 10/cm: the ray loses exp(-1 s) over s mm; 0.4 mm in the lower cell,
    // 0.5 mm in the upper, then it leaves through the matched top.
    Lamp lamp;
    ASSERT_TRUE(lamp.Build());
    TRayState ray = lamp.RayAt(P(0.25, 0, 0.6), P(0, 0, 1));
    ASSERT_EQ(ray.block, 2);
    ASSERT_TRUE(TraceOneRay(ray, lamp.thread));
    EXPECT_EQ(lamp.thread.outcome, RayOutcome::Left);
    EXPECT_NEAR(ray.weight, std::exp(-0.9), 1e-12);
    const double e = RayPhotonEnergy(450);
    EXPECT_NEAR(lamp.CellW(lamp.CellAt(0.25, 0.75)), e * (1 - std::exp(-0.4)), 1e-12);
    EXPECT_NEAR(lamp.CellW(lamp.CellAt(0.25, 1.25)), e * (std::exp(-0.4) - std::exp(-0.9)), 1e-12);
    EXPECT_NEAR(lamp.Tallies() + ray.weight * e, e, 1e-12);
    EXPECT_NEAR(ray.position.z, 1.5, 1e-6);
}

TEST(RayWalk, ARayLeavesACellThroughTheEdgeItCameIn) {
    // Level at z = 0.75, 0.3 mm off the axis: the ray goes into the cells
    // under radius 0.5 at x = -0.4 and back out through the same cone at
    // x = 0.4, then leaves the dome's side at x = sqrt(0.91). k = 10/cm.
    Lamp lamp;
    ASSERT_TRUE(lamp.Build());
    TRayState ray = lamp.RayAt(P(-0.9, 0.3, 0.75), P(1, 0, 0));
    ASSERT_EQ(ray.block, 2);
    ASSERT_TRUE(TraceOneRay(ray, lamp.thread));
    EXPECT_EQ(lamp.thread.outcome, RayOutcome::Left);
    const double out = std::sqrt(0.91);
    const double e = RayPhotonEnergy(450);
    EXPECT_NEAR(ray.weight, std::exp(-(0.9 + out)), 1e-12);
    EXPECT_NEAR(lamp.CellW(lamp.CellAt(0.25, 0.75)), e * (std::exp(-0.5) - std::exp(-1.3)), 1e-12);
    EXPECT_NEAR(lamp.CellW(lamp.CellAt(0.75, 0.75)),
                e * (1 - std::exp(-0.5) + std::exp(-1.3) - std::exp(-(0.9 + out))), 1e-12);
    EXPECT_NEAR(lamp.Tallies() + ray.weight * e, e, 1e-12);
}

TEST(RayWalk, MirrorReflectsAndTheRayCrossesTheAxis) {
    Lamp lamp;
    lamp.domeMaterial = "NAME=Dome;COND=1;RHO=1;CP=1;RERFINDEX=1.0;ABSORINDEX=0.00001;OPAQUE=N;";
    lamp.boundParameters = "#PARAMETER1\nOPTIC=Mirror;R=1;T=0;D=0;\n5\n#END\n";
    ASSERT_TRUE(lamp.Build());
    ASSERT_EQ(lamp.scene.BoundOptics(lamp.Bound(5)).kind, OpticsMirror);
    // Off the wall at height 0.8875, back past the axis 0.05 mm from it, out of
    // the top at x = -0.36.
    const TPoint direction = Unit(1, 0, 0.45);
    TRayState ray = lamp.RayAt(P(0.25, 0.05, 0.55), direction);
    ASSERT_TRUE(TraceOneRay(ray, lamp.thread));
    EXPECT_EQ(lamp.thread.outcome, RayOutcome::Left);
    EXPECT_NEAR(ray.direction.z, direction.z, 1e-12);
    EXPECT_LT(ray.direction.x, -0.99 * direction.x);
    EXPECT_NEAR(ray.position.z, 1.5, 1e-6);
    EXPECT_NEAR(ray.position.x, -0.36, 0.01);
    EXPECT_NEAR(ray.weight, 1, 1e-5);
    for (double a : lamp.scene.Surface(lamp.Bound(5)).absorbed)
        EXPECT_EQ(a, 0);
    const double e = RayPhotonEnergy(450);
    EXPECT_NEAR(lamp.Tallies() + ray.weight * e, e, 1e-12);
}

TEST(RayWalk, AMirrorThatAbsorbsAllKeepsTheEnergyAtTheHitSegment) {
    Lamp lamp;
    lamp.sectors = 4;
    lamp.boundParameters = "#PARAMETER1\nOPTIC=Mirror;R=0;T=0;D=0;\n5\n#END\n";
    ASSERT_TRUE(lamp.Build());
    // Towards the wall in the second sector (azimuth 135 degrees), hitting it
    // at height 0.6 + 0.75 / 0.8 x 0.6 = 1.1625.
    const TPoint direction = P(-0.8 * std::sqrt(0.5), 0.8 * std::sqrt(0.5), 0.6);
    TRayState ray = lamp.RayAt(P(0, 0, 0.6), direction);
    ray.position.x = 0.25 * direction.x / 0.8;
    ray.position.y = 0.25 * direction.y / 0.8;
    ray.cell = lamp.CellAt(0.25, 0.6);
    ASSERT_TRUE(TraceOneRay(ray, lamp.thread));
    EXPECT_EQ(lamp.thread.outcome, RayOutcome::Absorbed);
    EXPECT_EQ(ray.weight, 0);
    const TSurface &wall = lamp.scene.Surface(lamp.Bound(5));
    int segment = 0;
    for (int s = 1; s <= wall.NSegments(); ++s)
        if (std::min(wall.Segment(s).z1, wall.Segment(s).z2) <= 1.1625 &&
            std::max(wall.Segment(s).z1, wall.Segment(s).z2) >= 1.1625)
            segment = s;
    ASSERT_GT(segment, 0);
    const double e = RayPhotonEnergy(450);
    const double before = e * std::exp(-1.0 * 0.75 / 0.8);  // kappa 1/mm over the path
    EXPECT_NEAR(wall.absorbed[static_cast<std::size_t>(segment + (wall.n - 1) * (2 - 1))], before, 1e-12);
    EXPECT_NEAR(lamp.Tallies(), e, 1e-12);
}

TEST(RayWalk, EnergyLostInACellIsSplitOverSectorsByPathLength) {
    Lamp lamp;
    lamp.sectors = 4;
    ASSERT_TRUE(lamp.Build());
    const int cell = lamp.CellAt(0.25, 0.75);
    struct Case {
        const char *name;
        TPoint start, direction;
        double path;
        double shares[4];
    };
    const double r2 = std::sqrt(2.0);
    const Case cases[] = {
        {"inside one sector", P(0.5, 0.2, 0.7), P(0, 1, 0), 0.4, {1, 0, 0, 0}},
        {"across one plane", P(0.2, 0.5, 0.7), P(-1, 0, 0), 0.4, {0.5, 0.5, 0, 0}},
        {"across two planes", P(0.1, 0.3, 0.7), Unit(-1, -1, 0), 0.5 * r2, {0.2, 0.4, 0.4, 0}},
        {"backwards across two", P(-0.4, -0.2, 0.7), Unit(1, 1, 0), 0.5 * r2, {0.2, 0.4, 0.4, 0}},
        {"rising while crossing", P(0.2, -0.2, 0.5), Unit(0, 1, 1), 0.4 * r2, {0.5, 0, 0, 0.5}},
        {"through the axis", P(0.3, 0, 0.7), P(-1, 0, 0), 0.6, {0.5, 0, 0.5, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(lamp.scene.cellW->data.begin(), lamp.scene.cellW->data.end(), 0.0);
        TPoint end = c.start;
        end.x += c.path * c.direction.x;
        end.y += c.path * c.direction.y;
        end.z += c.path * c.direction.z;
        SplitOverSectors(c.start, lamp.scene, end, c.direction, cell, 2.0, c.path);
        for (int k = 1; k <= 4; ++k)
            EXPECT_NEAR(lamp.CellW(cell, k), 2.0 * c.shares[k - 1], 1e-12) << k;
    }
    EXPECT_NEAR(SectorPlaneDistance(Pi / 2, P(-1, 0, 0), P(0.2, 0.5, 0)), 0.2, 1e-15);
    EXPECT_EQ(SectorPlaneDistance(0, P(1, 0, 0), P(0.2, 0.5, 0)), -1);
}

// A phosphor that scatters and converts 450 nm light into 550 nm (efficiency
// 0.8), with a cross-section that falls with wavelength.
struct Phosphor {
    Phosphor() {
        auto table = [](Tarray_one &t, double lo, double hi, double a, double b) {
            t.SetRange(lo, hi);
            t.SetSize(1);
            t.values = {a, b};
            t.IsOk = true;
        };
        base.Conc = 2e7;
        table(base.scatteringCrossSection, 400, 600, 300, 150);
        table(base.absorptionCrossSection, 400, 600, 400, 10);
        table(base.quantumEfficiency, 100, 800, 0.8, 0.8);
        table(base.emissionSampling, 0, 1, 500, 600);
        base.angleSampling.SetXRange(0, 1);
        base.angleSampling.SetPRange(400, 600);
        base.angleSampling.SetSize(1, 0);
        base.angleSampling.At(0, 0) = 1;
        base.angleSampling.At(0, 1) = -1;
        base.angleSampling.IsOk = true;
    }
    TPhosphorBase base;
};

// The lamp with conversion in the dome and in a layer on the heterostructure,
// a partly diffuse wall, a refracting top, absorption and four sectors.
bool BuildConvertingLamp(Lamp &lamp, Phosphor &phosphor) {
    lamp.sectors = 4;
    lamp.domeMaterial = "NAME=Dome;COND=1;RHO=1;CP=1;RERFINDEX=1.5;ABSORINDEX=2;OPAQUE=N;";
    lamp.blockParameters = "#PARAMETER1\nCM=Y;Conv=Yag;\n2\n#END\n";
    lamp.boundParameters = "#PARAMETER1\nOPTIC=Active;CM=Y;Conv=Yag;REFIND=1.6;ABSCF=5;CD=30;\n3\n#END\n"
                           "#PARAMETER2\nOPTIC=Mirror;R=0.5;T=0;D=0.4;\n5\n#END\n";
    TConvers &yag = lamp.media.Add();
    yag.Name.Assign(u"Yag");
    yag.links = {&phosphor.base};
    if (!lamp.Build())
        return false;
    const int h = lamp.Bound(3);
    lamp.scene.heterostructure = h;
    lamp.scene.BoundOptics(h).medium = 0;
    PrepareRayPass(lamp.pass, &lamp.table);
    return lamp.scene.BoundOptics(h).kind == OpticsLayer && lamp.pass.layerMedium == &yag;
}

// A ray of 450 nm from a point of the heterostructure, Lambertian upwards; its
// energy when emitted.
double StartOnHeterostructure(TRayState &ray, TRandomStream &random) {
    const double r = 0.95 * std::sqrt(random.Next()), phi = 2 * Pi * random.Next();
    ray.position = P(r * std::cos(phi), r * std::sin(phi), 0.5);
    ray.wavelength = 450;
    ray.weight = 1;
    ray.flag = 0;
    SampleLambertian(ray, TDirectionFrame(), random);
    return ray.weight * RayPhotonEnergy(ray.wavelength);
}

TEST(RayWalk, EveryRayKeepsItsEnergyBalance) {
    // Per ray, the energy emitted equals what it carries out plus what the
    // tallies gained.
    Phosphor phosphor;
    Lamp lamp;
    ASSERT_TRUE(BuildConvertingLamp(lamp, phosphor));
    int failed = 0, converted = 0;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        TRayState ray;
        const double emitted = StartOnHeterostructure(ray, lamp.random);
        const double before = lamp.Tallies();
        if (!EmitAtHeterostructure(ray, lamp.thread) || !TraceOneRay(ray, lamp.thread)) {
            ++failed;
            continue;
        }
        converted += ray.wavelength != 450;
        const double gained = lamp.Tallies() - before;
        ASSERT_NEAR(emitted, gained + ray.weight * RayPhotonEnergy(ray.wavelength), 1e-9) << "ray " << i;
    }
    EXPECT_LT(failed, n / 100);
    EXPECT_GT(converted, n / 10);
    // Some energy went to each kind of tally.
    double cells = 0, layer = 0, wall = 0;
    for (double w : lamp.scene.cellW->data)
        cells += w;
    for (double a : lamp.scene.Surface(lamp.Bound(3)).absorbed)
        layer += a;
    for (double a : lamp.scene.Surface(lamp.Bound(5)).absorbed)
        wall += a;
    EXPECT_GT(cells, 0);
    EXPECT_GT(layer, 0);
    EXPECT_GT(wall, 0);
}

// Rays of one thread: the energy emitted and carried out, and the failures.
struct ThreadTotals {
    double emitted = 0;
    double out = 0;
    int failed = 0;
};

// tallies: the thread's own tallies (null: straight into the scene's).
ThreadTotals TraceRays(TRayPass &pass, TRandomStream &random, int n, TRayTallies *tallies = nullptr) {
    TRayThread thread;
    thread.pass = &pass;
    thread.random = &random;
    thread.tallies = tallies;
    ThreadTotals totals;
    for (int i = 0; i < n; ++i) {
        TRayState ray;
        const double emitted = StartOnHeterostructure(ray, random);
        if (!EmitAtHeterostructure(ray, thread) || !TraceOneRay(ray, thread)) {
            ++totals.failed;
            continue;
        }
        totals.emitted += emitted;
        totals.out += ray.weight * RayPhotonEnergy(ray.wavelength);
    }
    return totals;
}

// Four threads at once, adding straight to the scene's tallies or keeping
// their own until they are done, as a ray pass does.
TEST(RayWalk, ThreadsWalkRaysAtOnceSharingOnlyTheTallies) {
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "own tallies" : "shared tallies");
        Phosphor phosphor;
        Lamp lamp;
        ASSERT_TRUE(BuildConvertingLamp(lamp, phosphor));
        const int nThreads = 4;
        TRandomStreams streams;
        streams.Begin(nThreads);
        std::vector<ThreadTotals> totals(nThreads);
        std::vector<TRayTallies> tallies(nThreads);
        for (TRayTallies &part : tallies)
            part.Begin(lamp.scene);
        std::vector<std::thread> threads;
        for (int t = 0; t < nThreads; ++t)
            threads.emplace_back([&, t] {
                const std::size_t i = static_cast<std::size_t>(t);
                TRandomStream stream = streams.Stream(t);
                totals[i] = TraceRays(lamp.pass, stream, 500, own ? &tallies[i] : nullptr);
                streams.AddDraws(stream.Draws());
            });
        for (std::thread &t : threads)
            t.join();
        streams.End();
        if (own)
            for (const TRayTallies &part : tallies)
                part.AddTo(lamp.scene);
        double emitted = 0, out = 0;
        for (const ThreadTotals &t : totals) {
            EXPECT_EQ(t.failed, 0);
            emitted += t.emitted;
            out += t.out;
        }
        EXPECT_NEAR(emitted, out + lamp.Tallies(), 1e-9 * emitted);
    }
}

// A thread that keeps its own tallies and adds them after its rays gives the
// scene the same values, bit for bit, as one that adds straight in: the grid's
// "W" per sector, and the surfaces' "W" and absorbed energy.
TEST(RayWalk, OwnTalliesAddUpToTheSameValuesAsSharedOnes) {
    std::vector<double> values[2];
    for (int run = 0; run < 2; ++run) {
        Phosphor phosphor;
        Lamp lamp;
        ASSERT_TRUE(BuildConvertingLamp(lamp, phosphor));
        TRayTallies own;
        own.Begin(lamp.scene);
        TRandomStream random(4242);
        EXPECT_EQ(TraceRays(lamp.pass, random, 400, run == 1 ? &own : nullptr).failed, 0);
        if (run == 1)
            own.AddTo(lamp.scene);
        values[run] = lamp.scene.cellW->data;
        for (int s = 1; s <= lamp.scene.NSurfaces(); ++s) {
            const TSurface &surface = lamp.scene.Surface(s);
            values[run].insert(values[run].end(), surface.absorbed.begin(), surface.absorbed.end());
            if (surface.w)
                values[run].insert(values[run].end(), surface.w->data.begin(), surface.w->data.end());
        }
    }
    ASSERT_EQ(values[0].size(), values[1].size());
    int nonZero = 0;
    for (std::size_t i = 0; i < values[0].size(); ++i) {
        EXPECT_EQ(values[0][i], values[1][i]) << "entry " << i;
        nonZero += values[0][i] != 0;
    }
    EXPECT_GT(nonZero, 20);
}

TEST(RayWalk, OneThreadFromTheSameSeedTracesTheSameRays) {
    double tallies[2], out[2];
    for (int run = 0; run < 2; ++run) {
        Phosphor phosphor;
        Lamp lamp;
        ASSERT_TRUE(BuildConvertingLamp(lamp, phosphor));
        TRandomStream random(777);
        out[run] = TraceRays(lamp.pass, random, 300).out;
        tallies[run] = lamp.Tallies();
    }
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(tallies[0], tallies[1]);
}

TEST(RayWalk, RaysEndAbsorbedInAMediumFadedOrLost) {
    {
        // A medium that absorbs without re-emission: the ray ends with weight 0
        // and all of its energy in the cells it crossed.
        Phosphor absorber;
        absorber.base.quantumEfficiency.values = {0, 0};
        Lamp lamp;
        lamp.blockParameters = "#PARAMETER1\nCM=Y;Conv=Yag;\n2\n#END\n";
        TConvers &yag = lamp.media.Add();
        yag.Name.Assign(u"Yag");
        yag.links = {&absorber.base};
        absorber.base.Conc = 1e9;  // free path 1.4 um
        ASSERT_TRUE(lamp.Build());
        TRayState ray = lamp.RayAt(P(0.25, 0, 0.6), P(0, 0, 1));
        ASSERT_TRUE(TraceOneRay(ray, lamp.thread));
        EXPECT_EQ(lamp.thread.outcome, RayOutcome::Absorbed);
        EXPECT_EQ(ray.weight, 0);
        EXPECT_NEAR(lamp.CellW(lamp.CellAt(0.25, 0.75)), RayPhotonEnergy(450), 1e-12);
    }
    {
        // Below the minimum intensity the walk ends normally where it is, and
        // what the ray still carries is absorbed there: the lamp keeps all of it
        // and none leaves.
        Lamp lamp;
        ASSERT_TRUE(lamp.Build());
        lamp.pass.iMin = 0.7;
        TRayState ray = lamp.RayAt(P(0.25, 0, 0.6), P(0, 0, 1));
        ASSERT_TRUE(TraceOneRay(ray, lamp.thread));
        EXPECT_EQ(lamp.thread.outcome, RayOutcome::Faded);
        EXPECT_EQ(ray.weight, 0);
        EXPECT_NEAR(ray.position.z, 1.0, 1e-12);
        EXPECT_NEAR(lamp.CellW(lamp.CellAt(0.25, 0.75)) + lamp.CellW(lamp.CellAt(0.25, 1.25)), RayPhotonEnergy(450),
                    1e-12);
    }
    {
        // A ray whose cell is nowhere near it finds no way out: lost, counted by nobody here.
        Lamp lamp;
        ASSERT_TRUE(lamp.Build());
        TRayState ray = lamp.RayAt(P(0.25, 0, 0.6), P(1, 0, 0));
        ray.position.z = -5;
        EXPECT_FALSE(TraceOneRay(ray, lamp.thread));
        EXPECT_EQ(lamp.thread.outcome, RayOutcome::Lost);
    }
}

// A medium that only scatters, with a free path of 1e-6 um in a dome 0.5 mm
// high: a ray would need some 1e17 events to cross it, so the walk's bound
// ends it, lost as scattered without end, not as a fault of the mesh, with the
// weight it still had and the cell walk's count spent.
TEST(RayWalk, ARayAMediumScattersWithoutEndIsLostAtTheWalksBound) {
    Phosphor dense;
    dense.base.absorptionCrossSection.values = {0, 0};
    dense.base.scatteringCrossSection.values = {1e6, 1e6};
    dense.base.Conc = 1e12;
    Lamp lamp;
    lamp.blockParameters = "#PARAMETER1\nCM=Y;Conv=Yag;\n2\n#END\n";
    TConvers &yag = lamp.media.Add();
    yag.Name.Assign(u"Yag");
    yag.links = {&dense.base};
    ASSERT_TRUE(lamp.Build());
    TRayState ray = lamp.RayAt(P(0.25, 0, 0.6), P(0, 0, 1));
    EXPECT_FALSE(TraceOneRay(ray, lamp.thread));
    EXPECT_EQ(lamp.thread.outcome, RayOutcome::EndlessScattering);
    EXPECT_EQ(lamp.thread.walkSteps, MaxWalkSteps + 1);
    EXPECT_GT(lamp.thread.mediumEvents, MaxWalkSteps / 2);
    // What the dome's own absorption left over a path of some 20 um.
    EXPECT_GT(ray.weight, 0.9);
    EXPECT_EQ(ray.wavelength, 450);
}

TEST(RayWalk, TheHeterostructurePlacesRaysInTheBlockAbove) {
    Lamp lamp;
    ASSERT_TRUE(lamp.Build());
    lamp.scene.heterostructure = lamp.Bound(3);
    TRayState ray;
    ray.position = P(0.2, 0.1, 0.5);
    ray.direction = P(0, 0, 1);
    ASSERT_TRUE(EmitAtHeterostructure(ray, lamp.thread));
    EXPECT_EQ(ray.block, 2);
    EXPECT_EQ(ray.startBlock, 2);
    EXPECT_EQ(ray.cell, lamp.CellAt(0.25, 0.75));
    EXPECT_GT(ray.position.z, 0.5);
    EXPECT_LT(ray.position.z, 0.5 + 1e-7);
    // The emitted ray is counted on the heterostructure's surface grid.
    double counted = 0;
    for (double w : lamp.scene.Surface(lamp.Bound(3)).w->data)
        counted += w;
    EXPECT_NEAR(counted, RayPhotonEnergy(400), 1e-12);
    // Outside the heterostructure there is nothing to place it on.
    TRayState outside;
    outside.position = P(1.5, 0, 0.5);
    EXPECT_FALSE(EmitAtHeterostructure(outside, lamp.thread));
}

TEST(RayWalk, ARayBouncingForeverIsDroppedAfterFiveHundredThousandInteractions) {
    // A vertical ray between the opaque base and a top mirror.
    Lamp lamp;
    lamp.domeMaterial = "NAME=Dome;COND=1;RHO=1;CP=1;RERFINDEX=1.0;ABSORINDEX=0.00001;OPAQUE=N;";
    lamp.boundParameters = "#PARAMETER1\nOPTIC=Mirror;R=1;T=0;D=0;\n6\n#END\n";
    ASSERT_TRUE(lamp.Build());
    TRayState ray = lamp.RayAt(P(0.25, 0.1, 0.7), P(0, 0, 1));
    EXPECT_FALSE(TraceOneRay(ray, lamp.thread));
    EXPECT_EQ(lamp.thread.outcome, RayOutcome::TooManyInteractions);
    EXPECT_EQ(ray.weight, 0);
    EXPECT_EQ(ray.interactions, 500001);
}

TEST(RayWalk, ASurfaceMetOutsideItsSegmentsFailsTheRayWithOneLinePerPass) {
    Lamp lamp;
    ASSERT_TRUE(lamp.Build());
    // A broken scene: the top's surface lost its segments.
    lamp.scene.Surface(lamp.Bound(6)).n = 1;
    MessageCapture messages;
    for (int i = 0; i < 3; ++i) {
        TRayState ray = lamp.RayAt(P(0.25, 0, 0.6), P(0, 0, 1));
        EXPECT_FALSE(TraceOneRay(ray, lamp.thread));
        EXPECT_EQ(lamp.thread.outcome, RayOutcome::InternalError);
    }
    const std::vector<std::string> lines = messages.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Error: Internal error", 0), 0u);
}

TEST(RayWalk, AStopRequestEndsTheRay) {
    Lamp lamp;
    ASSERT_TRUE(lamp.Build());
    std::atomic<bool> stop{true};
    lamp.pass.stopAll = &stop;
    TRayState ray = lamp.RayAt(P(0.25, 0, 0.6), P(0, 0, 1));
    EXPECT_FALSE(TraceOneRay(ray, lamp.thread));
    EXPECT_EQ(lamp.thread.outcome, RayOutcome::Stopped);
}

// Each stop (of the run, of the pass, of the loop) ends a ray in flight, in
// the cell walk as at a bound.
TEST(RayWalk, EveryStopEndsARayInTheCellWalk) {
    Lamp lamp;
    ASSERT_TRUE(lamp.Build());
    std::atomic<bool> stopAll{false}, stopRayPass{false}, stopLoop{false};
    lamp.pass.stopAll = &stopAll;
    lamp.pass.stopRayPass = &stopRayPass;
    lamp.pass.stopLoop = &stopLoop;
    const std::pair<const char *, std::atomic<bool> *> stops[] = {
        {"computations", &stopAll}, {"ray pass", &stopRayPass}, {"loop", &stopLoop}};
    for (const auto &[name, flag] : stops) {
        SCOPED_TRACE(name);
        flag->store(true);
        // Upwards through two cells of the dome to its top.
        TRayState walking = lamp.RayAt(P(0.25, 0, 0.6), P(0, 0, 1));
        EXPECT_EQ(WalkCells(walking, 0, lamp.thread), 0);
        EXPECT_EQ(lamp.thread.outcome, RayOutcome::Stopped);
        TRayState tracing = lamp.RayAt(P(0.25, 0, 0.6), P(0, 0, 1));
        EXPECT_FALSE(TraceOneRay(tracing, lamp.thread));
        EXPECT_EQ(lamp.thread.outcome, RayOutcome::Stopped);
        flag->store(false);
    }
    TRayState free = lamp.RayAt(P(0.25, 0, 0.6), P(0, 0, 1));
    EXPECT_EQ(WalkCells(free, 0, lamp.thread), lamp.Bound(6));
}

// The grid the mesher made of a lamp whose silicone block holds a small PMMA
// circle (r 0.02 mm, 27 intervals) touching the block's level top from below,
// as the drawing's check lets it through: a sliver 4e-5 mm thin lies between
// them. A ray there finds no exit from one cell, is pulled into it, steps a
// hair into its neighbour, finds no exit there either, is pulled back, and
// so on; it once went back and forth for ever. Such a ray is lost, and says
// that it stalled.
TEST(RayWalk, ARayGoingBackAndForthBetweenTwoCellsIsLostAsStalled) {
    Lamp lamp;
    lamp.gridFile = SOLVER_RAYS_TEST_DATA "/tangent_island_grid.txt";
    lamp.blockMaterials = {"NAME=Silicone;COND=0.2;RHO=1100;CP=1300;RERFINDEX=1.41;ABSORINDEX=0.02;OPAQUE=N;",
                           "NAME=Chip;COND=130;RHO=6150;CP=490;RERFINDEX=2.4;ABSORINDEX=5;OPAQUE=N;",
                           "NAME=PMMA;COND=0.19;RHO=1180;CP=1470;RERFINDEX=1.49;ABSORINDEX=0.05;OPAQUE=N;"};
    ASSERT_TRUE(lamp.Build());
    // Where the walk of a ray from the die went round, literally.
    TRayState ray;
    ray.position = P(-0x1.e936b0d2b2c26p-3, -0x1.a8df08dc1a8d5p-4, 0x1.140df8d9e1e5bp-1);
    ray.direction = P(-0x1.1976a821aa1cap-5, -0x1.e689fcb1c1038p-5, 0x1.fecb19568ef16p-1);
    ray.wavelength = 0x1.b8c28d6fbca2cp+8;
    ray.block = 1;
    ray.cell = 111;
    ray.previousCellMark = 112;
    EXPECT_EQ(WalkCells(ray, 0.002, lamp.thread), 0);
    EXPECT_EQ(lamp.thread.outcome, RayOutcome::Stalled);
    EXPECT_GT(ray.weight, 0.99);
}

TEST(RaySpectral, TablesGiveTheFunctionsValuesWithoutTheLock) {
    FunctionGroups groups;
    groups.wavelength = {"Cauchy=1.45+4000/(wl*wl)+0*T", "Absorb=0.5+wl/1000+T/1e4", "Fading=0.55-wl/1000+0*T"};
    ASSERT_TRUE(LoadRealCurvebank(groups));
    Lamp lamp;
    lamp.domeMaterial = "NAME=Dome;COND=1;RHO=1;CP=1;RERFINDEX=#Cauchy;ABSORINDEX=#Absorb;OPAQUE=N;";
    ASSERT_TRUE(lamp.Build());
    ASSERT_TRUE(lamp.scene.anyFunction);
    TSpectralTable table;
    table.Prepare(lamp.scene, 400, 700, 300);
    for (double wavelength : {400.0, 450.05, 523.37, 699.99, 700.0}) {
        SCOPED_TRACE(wavelength);
        ASSERT_TRUE(table.Covers(wavelength));
        std::vector<TMaterialOptics> copy = lamp.scene.materials;
        ASSERT_TRUE(table.Fill(copy, wavelength, lamp.scene, 1.0, 300));
        EXPECT_NEAR(copy[2].n, 1.45 + 4000 / (wavelength * wavelength), 1e-8);
        EXPECT_NEAR(copy[2].k, 0.5 + wavelength / 1000 + 0.03, 1e-12);
        EXPECT_NEAR(table.Refraction(2, wavelength, lamp.scene, 300), copy[2].n, 1e-15);
        EXPECT_NEAR(table.Absorption(2, wavelength, lamp.scene, 300), copy[2].k, 1e-15);
    }
    // Beyond the table the functions are evaluated as they are.
    EXPECT_FALSE(table.Covers(800));
    std::vector<TMaterialOptics> copy = lamp.scene.materials;
    ASSERT_TRUE(table.Fill(copy, 800, lamp.scene, 1.0, 300));
    EXPECT_DOUBLE_EQ(copy[2].n, 1.45 + 4000.0 / 640000);

    // The walk reads the table: Beer-Lambert with k(450 nm) = 0.98/cm, out
    // through a top matched to n(450 nm).
    lamp.pass.spectral = &table;
    lamp.pass.refractiveIndex = 1.45 + 4000.0 / (450 * 450);
    TRayState ray = lamp.RayAt(P(0.25, 0, 0.6), P(0, 0, 1), 450);
    ASSERT_TRUE(TraceOneRay(ray, lamp.thread));
    EXPECT_NEAR(ray.weight, std::exp(-0.1 * 0.98 * 0.9), 1e-12);

    // A value that is not positive is refused with the message of the locked path.
    Lamp fading;
    fading.domeMaterial = "NAME=Dome;COND=1;RHO=1;CP=1;RERFINDEX=1.4;ABSORINDEX=#Fading;OPAQUE=N;";
    ASSERT_TRUE(fading.Build());
    TSpectralTable fadingTable;
    fadingTable.Prepare(fading.scene, 400, 700, 300);
    MessageCapture messages;
    std::vector<TMaterialOptics> lockedCopy = fading.scene.materials, tableCopy = fading.scene.materials;
    EXPECT_FALSE(SpectralIndex(lockedCopy, 600, fading.scene, 1.0, 300));
    EXPECT_FALSE(fadingTable.Fill(tableCopy, 600, fading.scene, 1.0, 300));
    const std::vector<std::string> lines = messages.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_EQ(lines[0], "Error: Invalid absorption coefficient at wavelength of 600 nm (n = -0.050000) for material (Dome).");
}

}  // namespace
