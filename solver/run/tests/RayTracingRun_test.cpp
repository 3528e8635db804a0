// The ray-tracing run of the solver object on the small lamp project: the run
// from StartSolver to the results files, its energy balance, and the files.

#include "solver/run/RayTracingRun.h"

#include "platform/ProgramFolder.h"
#include "platform/Utf16.h"
#include "solver/model/SolverUtils.h"
#include "solver/run/Solver.h"
#include "solver/photometry/tests/IesReader.h"
#include "solver/rays/tests/LampFixtures.h"
#include "solver/run/tests/ResultFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace solver_testing;

namespace {

std::u16string U16(const std::string &text) { return platform::Utf8ToUtf16(text); }

double Sum(const TValue *column, int first, int last) {
    double s = 0;
    for (int i = first; column && i <= last && i < column->Count(); ++i)
        s += column->data[static_cast<std::size_t>(i)];
    return s;
}

// The small lamp with a blue LED whose spectrum is complete.
LampProject BlueLamp() {
    LampProject project;
    // A constant current (type 0) is the amplitude a.
    project.linking = ReplaceAll(project.linking, "c=15;a=0;", "c=0;a=15;");
    return project;
}

class RayTracingRunTest : public ::testing::Test {
  protected:
    // Starts a job on the project and sets the run parameters.
    std::u16string Start(const LampProject &project, int rays, int sectors = 1) {
        WriteBytes(path, project.Text());
        TSolver &solver = Solver();
        const std::u16string started =
            solver.StartSolver(U16(platform::ExecutableFolder() + "host"), U16(path), &Collect, sectors, 300);
        solver.SetParameter(U16("Nray=" + std::to_string(rays) + ";Nmesh=20;Imin=0.01;Radius=100;T=300;"
                                "RefInd=1;Distr=0;"),
                            1);
        solver.parameters.writeIes = true;
        solver.SetNumThread(3);
        return started;
    }

    static void Collect(const char16_t *line) { Lines().push_back(platform::Utf16ToUtf8(line)); }
    static std::vector<std::string> &Lines() {
        static std::vector<std::string> lines;
        return lines;
    }

    TempFolder folder;
    std::string path = folder.File("lamp.kvr");
};

}  // namespace

TEST_F(RayTracingRunTest, RunWritesBalancedResults) {
    const LampProject project = BlueLamp();
    Lines().clear();
    ASSERT_EQ(platform::Utf16ToUtf8(Start(project, 20000)), "");
    TSolver &solver = Solver();
    solver.parameters.runMode = 7;
    ASSERT_TRUE(solver.CheckDiceAndCircuit());
    ASSERT_TRUE(solver.AverageDicePowers());
    ASSERT_TRUE(solver.SetupFarField()) << ::testing::PrintToString(Lines());
    ASSERT_TRUE(solver.TraceRays(0));
    const TPassTallies t = solver.farField.tallies.pass;
    EXPECT_GT(solver.raysTraced, 15000);

    // Energy: what the dice emitted is what left the lamp plus what the lamp's
    // cells and bounds absorbed (converted photons lose their Stokes shift in
    // the cells), in watts.
    const double n = static_cast<double>(solver.raysTraced);
    const double emitted = solver.powerScale * t.emittedEnergy / n;
    const double left = solver.powerScale * t.energyOut / n;
    TGrid &lamp = solver.lampGrid;
    const TValue *intensity = lamp.cellValues.Get(u"I");
    const TValue *volume = lamp.cellValues.Get(u"Volume");
    ASSERT_TRUE(intensity && volume);
    double inCells = 0;
    for (int c = 1; c < intensity->Count(); ++c)
        inCells += intensity->data[static_cast<std::size_t>(c)] * volume->data[static_cast<std::size_t>(c)];
    double onBounds = 0;
    for (int b = 1; b <= lamp.bounds.Count(); ++b)
        onBounds += Sum(lamp.bounds.At(b).values.Get(u"W"), 1, 1 << 30);
    const std::vector<std::string> lines = Lines();
    const bool noneFailed =
        std::find(lines.begin(), lines.end(), " Failed rays:           0") != lines.end();
    ASSERT_TRUE(noneFailed) << ::testing::PrintToString(lines);
    EXPECT_GT(emitted, 0);
    EXPECT_NEAR(emitted, left + inCells + onBounds, 1e-9 * emitted);
    // The far field holds what left, by hemisphere.
    const double farField = (Sum(solver.farField.top.Get(u"W"), 1, 1 << 30) +
                             Sum(solver.farField.bottom.Get(u"W"), 1, 1 << 30)) / n;
    EXPECT_NEAR(farField, solver.powerScale * t.radiantOut / n, 1e-9 * farField);

    solver.ComputeColour();
    ASSERT_TRUE(solver.WriteResults(solver.outputNames[1]));
    solver.EndRun();

    std::vector<ResultFrame> frames;
    ASSERT_EQ(ReadResultFrames(ReadBytes(folder.File("lamp_rtr.cgs")), frames), "");
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[0].version, "5");  // the lamp
    EXPECT_EQ(frames[1].version, "5");  // the dice
    EXPECT_EQ(frames[frames.size() - 1].version, "7");  // surfaces last
    EXPECT_NE(std::find(frames[0].cellColumns.begin(), frames[0].cellColumns.end(), "Qvolume"),
              frames[0].cellColumns.end());
    int farFieldFrames = 0;
    for (const ResultFrame &frame : frames)
        farFieldFrames += frame.version == "50";
    EXPECT_EQ(farFieldFrames, 2);

    IesPhotometry ies;
    ASSERT_EQ(ies.Read(folder.File("lamp.ies")), "");
    EXPECT_EQ(ies.keywords["LAMP"], "lamp");
    EXPECT_GT(ies.lumensPerLamp, 0);
    EXPECT_NEAR(ies.SphereIntegral(), ies.lumensPerLamp, 0.05 * ies.lumensPerLamp);
    EXPECT_TRUE(std::filesystem::exists(folder.File("lamp.ffr")));
}

// The surface heat of a plain run: the die's heat lands on the heterostructure
// bound's "W" by the die's overlap with each ring, on top of the light the
// bound absorbed, and becomes the power of the heterostructure's surface. The
// die (1.2 x 1.6 mm, corners on the 1 mm rim) lies wholly on the bound, so the
// bound takes all of it: 0.001 x the die's heat power.
TEST_F(RayTracingRunTest, DiceHeatOnTheHeterostructure) {
    Lines().clear();
    ASSERT_EQ(platform::Utf16ToUtf8(Start(BlueLamp(), 5000)), "");
    TSolver &solver = Solver();
    solver.parameters.runMode = 7;
    ASSERT_TRUE(solver.CheckDiceAndCircuit());
    ASSERT_TRUE(solver.AverageDicePowers());
    ASSERT_TRUE(solver.SetupFarField()) << ::testing::PrintToString(Lines());
    ASSERT_TRUE(solver.TraceRays(0));
    ASSERT_EQ(solver.dice.Count(), 1);
    const TDie &die = solver.dice.Die(1);
    ASSERT_GT(die.meanHeat, 0);
    ASSERT_GT(die.area, 0);
    TGrid &lamp = solver.lampGrid;
    const int h = solver.heterostructureIndex;
    ASSERT_EQ(h, BoundIndex(lamp, 3));
    ASSERT_EQ(solver.scene.heterostructure, h);
    TBound &bound = lamp.bounds.At(h);
    const int edges = bound.N() - 1;
    const TValue *w = bound.values.Get(u"W");
    ASSERT_TRUE(w && w->Count() > edges);
    const std::vector<double> absorbed(w->data.begin(), w->data.end());
    double onBounds = 0;
    for (int b = 1; b <= lamp.bounds.Count(); ++b)
        onBounds += Sum(lamp.bounds.At(b).values.Get(u"W"), 1, 1 << 30);

    solver.ApplySurfaceHeat();
    // Per ring: the die's heat per area times its cells' overlap with the ring.
    const double q = die.meanHeat / die.area;
    std::vector<double> ringArea(static_cast<std::size_t>(edges) + 1, 0.0);
    double overlapArea = 0;
    for (int i = 1; i <= solver.overlap.NCells(); ++i) {
        const TCellOverlapEntry &entry = solver.overlap.Entry(i);
        for (int k = 0; k < entry.count; ++k) {
            ringArea[static_cast<std::size_t>(entry.rings[static_cast<std::size_t>(k)])] +=
                entry.areas[static_cast<std::size_t>(k)];
            overlapArea += entry.areas[static_cast<std::size_t>(k)];
        }
    }
    EXPECT_NEAR(overlapArea, die.area, 1e-6 * die.area);
    double added = 0;
    for (int e = 1; e <= edges; ++e) {
        const double rise = w->data[static_cast<std::size_t>(e)] - absorbed[static_cast<std::size_t>(e)];
        EXPECT_NEAR(rise, 0.001 * q * ringArea[static_cast<std::size_t>(e)], 1e-9 * die.meanHeat) << "ring " << e;
        added += rise;
    }
    EXPECT_NEAR(added, 0.001 * die.meanHeat, 1e-9 * die.meanHeat);
    EXPECT_NEAR(solver.scene.Surface(h).power, die.meanHeat, 1e-6 * die.meanHeat);

    // The light still balances: the bounds hold what they absorbed plus the heat.
    const TPassTallies t = solver.farField.tallies.pass;
    const double n = static_cast<double>(solver.raysTraced);
    const double emitted = solver.powerScale * t.emittedEnergy / n;
    const double left = solver.powerScale * t.energyOut / n;
    const TValue *intensity = lamp.cellValues.Get(u"I");
    const TValue *volume = lamp.cellValues.Get(u"Volume");
    ASSERT_TRUE(intensity && volume);
    double inCells = 0;
    for (int c = 1; c < intensity->Count(); ++c)
        inCells += intensity->data[static_cast<std::size_t>(c)] * volume->data[static_cast<std::size_t>(c)];
    double onBoundsAfter = 0;
    for (int b = 1; b <= lamp.bounds.Count(); ++b)
        onBoundsAfter += Sum(lamp.bounds.At(b).values.Get(u"W"), 1, 1 << 30);
    EXPECT_NEAR(onBoundsAfter - onBounds, 0.001 * die.meanHeat, 1e-9 * die.meanHeat);
    EXPECT_GT(emitted, 0);
    EXPECT_NEAR(emitted, left + inCells + onBoundsAfter - 0.001 * die.meanHeat, 1e-9 * emitted);
    solver.EndRun();
}

TEST_F(RayTracingRunTest, RayTracingExport) {
    const LampProject project = BlueLamp();
    Lines().clear();
    ASSERT_EQ(platform::Utf16ToUtf8(Start(project, 5000)), "");
    EXPECT_TRUE(Solver().RayTracing());
    EXPECT_EQ(GetStage(), StageEnded);
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Ray Tracing Completed."), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Calculation CRI ...+"), lines.end());
    for (const char *name : {"lamp_rtr.cgs", "lamp.ffr", "lamp.ies"})
        EXPECT_TRUE(std::filesystem::exists(folder.File(name))) << name;

    // The results cannot be written: the run fails and says why.
    Lines().clear();
    ASSERT_EQ(platform::Utf16ToUtf8(Start(project, 2000)), "");
    const std::string blocked = folder.File("lamp_rtr.cgs.blocked");
    std::filesystem::create_directory(blocked);
    Solver().outputNames[1] = U16(blocked);
    EXPECT_FALSE(Solver().RayTracing());
    const std::vector<std::string> failed = Lines();
    EXPECT_NE(std::find(failed.begin(), failed.end(), "Error: Can not write file " + blocked + ": Is a directory."),
              failed.end())
        << ::testing::PrintToString(failed);
}

// A ray-tracing run states the drive of its dice before the rays: the mode, and
// each die's current, voltage and electric power; a die driven beyond its I-V
// table is warned of once, as in the heat runs.
TEST_F(RayTracingRunTest, TheRunStatesItsDriveAndWarnsOfAnExtrapolatedDie) {
    struct Case {
        const char *current;  // the die's settings; its I-V table ends at 20 mA
        const char *shown;
        double amperes;
        std::size_t warnings;
    };
    const Case cases[] = {{"a=15;", "15.00 mA, ", 0.015, 0}, {"a=30;", "30.00 mA, ", 0.03, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current);
        LampProject project = BlueLamp();
        project.linking = ReplaceAll(project.linking, "a=15;", c.current);
        Lines().clear();
        ASSERT_EQ(platform::Utf16ToUtf8(Start(project, 2000)), "");
        ASSERT_TRUE(Solver().RayTracing());
        const std::vector<std::string> lines = Lines();
        const auto drive = std::find(lines.begin(), lines.end(),
                                     "Drive of the LED dice: Manual Specification of Current in Each LED Chip.");
        ASSERT_LT(drive + 2, lines.end()) << ::testing::PrintToString(lines);
        EXPECT_LT(drive, std::find(lines.begin(), lines.end(), "Starting Ray Tracing."));
        // Current, voltage and power of the die: the power is their product.
        const std::string die = drive[1];
        const std::string name = std::string(" \"Blue\" - \"Die 1\" ID=1: ") + c.shown;
        ASSERT_EQ(die.rfind(name, 0), 0u) << die;
        std::istringstream values(die.substr(name.size()));
        double volts = 0, watts = 0;
        std::string unit;
        values >> volts >> unit >> watts;
        EXPECT_EQ(unit, "V,");
        EXPECT_GT(volts, 2.8);
        EXPECT_NEAR(watts, volts * c.amperes, 0.0001) << die;
        EXPECT_EQ(drive[2], " Electrical input: " + die.substr(die.rfind(", ") + 2));
        const auto warnings = std::count(lines.begin(), lines.end(),
                                         "Warning: In final solution I-V characteristic of LED <Die 1> ID=1,");
        EXPECT_EQ(static_cast<std::size_t>(warnings), c.warnings) << ::testing::PrintToString(lines);
    }
}

// The shipped example lamp (die, phosphor layer, mirror cup, lens): the same
// balance, up to the few rays the walk loses.
TEST_F(RayTracingRunTest, ExampleLampBalance) {
    Lines().clear();
    const std::string example = LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";
    TSolver &solver = Solver();
    ASSERT_EQ(platform::Utf16ToUtf8(solver.StartSolver(U16(platform::ExecutableFolder() + "host"), U16(example),
                                                       &Collect, 1, 300)),
              "");
    solver.SetParameter(u"Nray=50000;Nmesh=30;Imin=0.01;Radius=1000;T=300;RefInd=1;Distr=0;", 1);
    solver.SetNumThread(4);
    solver.parameters.runMode = 7;
    ASSERT_TRUE(solver.CheckDiceAndCircuit() && solver.AverageDicePowers() && solver.SetupFarField())
        << ::testing::PrintToString(Lines());
    ASSERT_TRUE(solver.TraceRays(0));
    const TPassTallies t = solver.farField.tallies.pass;
    const double n = static_cast<double>(solver.raysTraced);
    TGrid &lamp = solver.lampGrid;
    const TValue *intensity = lamp.cellValues.Get(u"I");
    const TValue *volume = lamp.cellValues.Get(u"Volume");
    ASSERT_TRUE(intensity && volume);
    double absorbed = 0;
    for (int c = 1; c < intensity->Count(); ++c)
        absorbed += intensity->data[static_cast<std::size_t>(c)] * volume->data[static_cast<std::size_t>(c)];
    for (int b = 1; b <= lamp.bounds.Count(); ++b)
        absorbed += Sum(lamp.bounds.At(b).values.Get(u"W"), 1, 1 << 30);
    const double emitted = solver.powerScale * t.emittedEnergy / n;
    const double left = solver.powerScale * t.energyOut / n;
    EXPECT_GT(t.withoutConversion, 0.05 * n);   // blue passes the layer
    EXPECT_LT(t.withoutConversion, 0.5 * n);    // and much of it is converted
    EXPECT_NEAR(emitted, left + absorbed, 1e-3 * emitted);
    solver.EndRun();
}

// The example lamp's die split into four triangles by a node at its centre,
// with eight sectors, each side on the stretch of the square's same side: the
// start-up refused it ("Grid compare failed."). It
// starts, every triangle emits its share of the rays, and the pass balances.
TEST_F(RayTracingRunTest, ExampleLampWithAFourTriangleDie) {
    Lines().clear();
    const std::string square = "points=4\r\ncells=1\r\ntype=rectangle\r\n0.000000 565.685425 565.685425 565.685425 "
                               "0.000000 0.000000 565.685425 0.000000 \r\n%\r\n1 2 4 3 -2 -3 -4 -1 \r\n%\r\n4\r\n1\r\n"
                               " 1\r\n1\r\n 1\r\n1\r\n 1\r\n1\r\n 1\r\n0\r\n";
    const std::string triangles = "points=5\ncells=4\ntype=triangle\n0.000000 0.000000 565.685425 0.000000 "
                                  "565.685425 565.685425 0.000000 565.685425 282.842712 282.842712 \n%\n"
                                  "1 2 5 -4 2 4 \n2 3 5 -3 3 1 \n3 4 5 -2 4 2 \n4 1 5 -1 1 3 \n%\n"
                                  "4\n1\n 4\n1\n 3\n1\n 2\n1\n 1\n0\n";
    const std::string example = ReadBytes(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr");
    ASSERT_NE(example.find(square), std::string::npos);
    WriteBytes(path, ReplaceFirst(example, square, triangles));
    TSolver &solver = Solver();
    ASSERT_EQ(platform::Utf16ToUtf8(
                  solver.StartSolver(U16(platform::ExecutableFolder() + "host"), U16(path), &Collect, 8, 300)),
              "")
        << ::testing::PrintToString(Lines());
    ASSERT_EQ(solver.diceGrid.whole.NCells(), 4);
    for (int c = 1; c <= 4; ++c) {
        const TCellOverlapEntry &entry = solver.overlap.Entry(c);
        double sum = 0;
        for (int k = 0; k < entry.count; ++k)
            sum += entry.areas[static_cast<std::size_t>(k)];
        EXPECT_NEAR(sum, 0.08, 1e-9) << "cell " << c;  // a quarter of the 0.32 mm^2 die
    }

    solver.SetParameter(u"Nray=8000;Nmesh=30;Imin=0.01;Radius=1000;T=300;RefInd=1;Distr=0;", 1);
    solver.SetNumThread(4);
    solver.parameters.runMode = 7;
    ASSERT_TRUE(solver.CheckDiceAndCircuit() && solver.AverageDicePowers() && solver.SetupFarField())
        << ::testing::PrintToString(Lines());
    ASSERT_TRUE(solver.TraceRays(0));
    const TValue *rays = solver.diceGrid.cellValues.Get(u"Ray");
    ASSERT_NE(rays, nullptr);
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(rays->data[static_cast<std::size_t>(c)], 2000) << "cell " << c;
    EXPECT_EQ(solver.raysTraced, 8000);
    const TPassTallies t = solver.farField.tallies.pass;
    const double n = static_cast<double>(solver.raysTraced);
    TGrid &lamp = solver.lampGrid;
    const TValue *intensity = lamp.cellValues.Get(u"I");
    const TValue *volume = lamp.cellValues.Get(u"Volume");
    ASSERT_TRUE(intensity && volume);
    double absorbed = 0;
    for (int c = 1; c < intensity->Count(); ++c)
        absorbed += intensity->data[static_cast<std::size_t>(c)] * volume->data[static_cast<std::size_t>(c)];
    for (int b = 1; b <= lamp.bounds.Count(); ++b)
        absorbed += Sum(lamp.bounds.At(b).values.Get(u"W"), 1, 1 << 30);
    const double emitted = solver.powerScale * t.emittedEnergy / n;
    EXPECT_NEAR(emitted, solver.powerScale * t.energyOut / n + absorbed, 1e-3 * emitted);
    solver.EndRun();
}

// The tallies that every ray adds to are kept per thread and added after the
// pass: a one-thread pass from the same seed repeats bit for bit (the lamp
// grid's "I", the surfaces' "W" and absorbed energy, the far field and the
// pass sums), and a four-thread pass keeps the energy balance.
TEST_F(RayTracingRunTest, ExampleLampPassesRepeatAndBalance) {
    struct Pass {
        std::vector<double> values;
        TPassTallies tallies;
        double emitted = 0, left = 0, absorbed = 0;
    };
    auto trace = [&](int threads) {
        Pass pass;
        Lines().clear();
        TSolver &solver = Solver();
        EXPECT_EQ(platform::Utf16ToUtf8(solver.StartSolver(U16(platform::ExecutableFolder() + "host"),
                                                           U16(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr"),
                                                           &Collect, 3, 300)),
                  "");
        solver.SetParameter(u"Nray=20000;Nmesh=30;Imin=0.01;Radius=1000;T=300;RefInd=1;Distr=0;", 1);
        solver.SetNumThread(threads);
        solver.parameters.runMode = 7;
        SetRandomSeed(28);
        EXPECT_TRUE(solver.CheckDiceAndCircuit() && solver.AverageDicePowers() && solver.SetupFarField() &&
                    solver.TraceRays(0))
            << ::testing::PrintToString(Lines());
        TGrid &lamp = solver.lampGrid;
        const TValue *intensity = lamp.cellValues.Get(u"I");
        const TValue *volume = lamp.cellValues.Get(u"Volume");
        if (intensity && volume) {
            pass.values = intensity->data;
            for (int c = 1; c < intensity->Count(); ++c)
                pass.absorbed += intensity->data[static_cast<std::size_t>(c)] * volume->data[static_cast<std::size_t>(c)];
        }
        for (int b = 1; b <= lamp.bounds.Count(); ++b)
            pass.absorbed += Sum(lamp.bounds.At(b).values.Get(u"W"), 1, 1 << 30);
        for (int s = 1; s <= solver.scene.NSurfaces(); ++s) {
            const TSurface &surface = solver.scene.Surface(s);
            pass.values.insert(pass.values.end(), surface.absorbed.begin(), surface.absorbed.end());
            if (surface.w)
                pass.values.insert(pass.values.end(), surface.w->data.begin(), surface.w->data.end());
        }
        for (TValueGroup *group : {&solver.farField.top, &solver.farField.bottom})
            for (const char16_t *name : {u"W", u"L", u"W0"})
                if (const TValue *column = group->Get(name))
                    pass.values.insert(pass.values.end(), column->data.begin(), column->data.end());
        pass.tallies = solver.farField.tallies.pass;
        const double n = static_cast<double>(solver.raysTraced);
        pass.emitted = solver.powerScale * pass.tallies.emittedEnergy / n;
        pass.left = solver.powerScale * pass.tallies.energyOut / n;
        solver.EndRun();
        return pass;
    };
    const Pass first = trace(1), second = trace(1);
    ASSERT_EQ(first.values.size(), second.values.size());
    int differing = 0;
    for (std::size_t i = 0; i < first.values.size(); ++i)
        differing += first.values[i] != second.values[i];
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(first.tallies.emittedEnergy, second.tallies.emittedEnergy);
    EXPECT_EQ(first.tallies.energyOut, second.tallies.energyOut);
    EXPECT_EQ(first.tallies.withoutConversion, second.tallies.withoutConversion);

    const Pass four = trace(4);
    EXPECT_NEAR(four.emitted, four.left + four.absorbed, 1e-3 * four.emitted);
    EXPECT_NEAR(four.left, first.left, 0.02 * first.left);
}

// Five sectors on surfaces of 48 divisions: each division takes the values of
// the sector that holds its middle azimuth, none beyond the last sector.
TEST_F(RayTracingRunTest, SurfaceValuesWithSectorsThatDoNotDivideTheDivisions) {
    Lines().clear();
    ASSERT_EQ(platform::Utf16ToUtf8(Start(BlueLamp(), 1000, 5)), "");
    TSolver &solver = Solver();
    ASSERT_EQ(solver.lampGrid.sectors, 5);
    int checked = 0;
    for (int i = 1; i <= solver.scene.NSurfaces(); ++i) {
        TSurface &surface = solver.scene.Surface(i);
        TBound &bound = solver.lampGrid.bounds.At(i);
        if (surface.side == 'A')
            continue;
        ASSERT_EQ(surface.p, 48);
        TValue *wall = bound.values.Get(u"Tw");
        ASSERT_NE(wall, nullptr);
        const int nEdges = surface.NSegments();
        for (int s = 1; s <= 5; ++s)
            for (int e = 1; e <= nEdges; ++e)
                wall->data[static_cast<std::size_t>(e + nEdges * (s - 1))] = 1000 * s + e;
        ASSERT_TRUE(FillSurfaceValues(surface, bound, 5, false));
        const TValue *t = surface.values.Get(u"T");
        for (int e = 1; e <= nEdges; ++e)
            for (int k = 1; k <= 48; ++k) {
                const int sector = 1 + static_cast<int>((k - 0.5) * 5 / 48);
                EXPECT_EQ(t->data[static_cast<std::size_t>(k + 48 * (e - 1))], 1000 * sector + e);
            }
        ++checked;
    }
    EXPECT_GT(checked, 0);
    solver.EndRun();
}
