// The heat set-up and heat step over a two-block lamp with a heterostructure
// bound and a dice grid of two cells: bound kinds, the matrix check, the dice
// coupling and its balance, sectors, the step's stopping rules and frames, the
// surface-heat routines and the dice report.

#include "solver/heat/HeatRun.h"

#include "solver/model/tests/SolverTesting.h"
#include "solver/heat/tests/HeatFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

using namespace heat_testing;

namespace {

constexpr double Pi = 3.141592653589793;

// Lamp: a lower block (the LED block) and an upper block of one material
// meeting on line 3, the heterostructure bound; x from x0 to x0 + 2. Dice: one
// block of two cells, 1 mm x 0.1 mm, cell i lying over edge i of the bound.
struct Lamp {
    TGrid lamp;
    TGrid dice;
    THeatRun run{lamp, dice};

    void Make(int sectors, double x0 = 1, bool shareBoth = true) {
        MakeGrid(lamp,
                 {StructuredBlock{{x0, x0 + 1, x0 + 2}, {0, 0.5, 1}, {1, 2, 3, 4}},
                  StructuredBlock{{x0, x0 + 1, x0 + 2}, {1, 1.5, 2}, {3, 5, 6, 7}}},
                 sectors, 2);
        lamp.materials.Add(u"NAME=Metal;COND=50;RHO=2000;CP=500;");
        for (int b = 1; b <= lamp.NBlocks(); ++b)
            lamp.Block(b).materialIndex = 1;
        lamp.Block(1).features = u"slvLED";

        solver_testing::TempFolder folder;
        solver_testing::WriteBytes(folder.File("d.kvr"),
                                   solver_testing::ProjectText({StructuredBlock{{0, 0.5, 1}, {0, 0.1}, {1, 2, 3, 4}}}));
        ASSERT_EQ(platform::Utf16ToUtf8(dice.ReadGrid(folder.File("d.kvr"), u"%Geometry", 1)), "");
        ASSERT_TRUE(dice.Build());
        dice.Block(1).material = u"InGaN";
        dice.cellValues.SetCapacity(6);
        for (const char16_t *name : {u"T", u"Power", u"LightPower", u"Radius"})
            dice.cellValues.AddConst(name, name == std::u16string(u"T") ? 300 : 0, u"", dice.whole.NCells());
        dice.nodeValues.SetCapacity(2);
        dice.nodeValues.AddConst(u"T", 300, u"[K]", dice.whole.NNodes());

        run.heterostructure = BoundWithId(lamp, 3);
        run.shares.clear();
        for (int s = 1; s <= sectors; ++s)
            for (int cell = 1; cell <= (shareBoth ? 2 : 1); ++cell)
                run.shares.push_back({cell, cell, s, 0.05 / sectors});
        run.settings.alpha = 200;
        run.dies = {THeatDie{7, 1, 0.1, 0.5, 0.2, 700, 0}};
    }

    double Steady(int passes = 3) {
        double led = 0;
        for (int pass = 0; pass < passes; ++pass) {
            EXPECT_TRUE(run.SetupHeat(pass == 0));
            led = run.HeatStep(false, 200, -11, 1, 1e-10);
        }
        return led;
    }
};

TEST(HeatRun, DiceHeatLeavesThroughTheOuterBounds) {
    Lamp lamp;
    lamp.Make(1);
    ASSERT_TRUE(lamp.run.InitTemperatures());
    const double led = lamp.Steady();
    double flows = 0;
    for (int j = 1; j <= lamp.lamp.bounds.Count(); ++j)
        if (lamp.lamp.bounds.At(j).sides == 1)
            flows += lamp.lamp.bounds.At(j).heatFlow;
    // The die's 0.5 W, in the solver's units (x 1000), leaves the lamp.
    EXPECT_NEAR(-flows, 500, 1e-4 * 500);
    EXPECT_GT(led, 300);
    // The dice sit above the lamp cells they heat.
    lamp.run.CopyTemperatureToDice();
    lamp.run.UpdateDiceTemperatures();
    EXPECT_GT(lamp.run.dies[0].temperature, led);
    const TValue &power = Cells(lamp.dice, u"Power");
    EXPECT_DOUBLE_EQ(power.data[1], 5.0);
    EXPECT_DOUBLE_EQ(Cells(lamp.dice, u"LightPower").data[2], 2.0);
}

TEST(HeatRun, FourSectorsGiveTheFieldOfOne) {
    Lamp one, four;
    one.Make(1);
    four.Make(4);
    ASSERT_TRUE(one.run.InitTemperatures());
    ASSERT_TRUE(four.run.InitTemperatures());
    EXPECT_NEAR(four.Steady(), one.Steady(), 1e-6);
    const TValue &t1 = Cells(one.lamp, u"T");
    const TValue &t4 = Cells(four.lamp, u"T");
    const int cells = one.lamp.whole.NCells();
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= cells; ++j)
            EXPECT_NEAR(t4.data[static_cast<std::size_t>(j + (k - 1) * cells)], t1.data[static_cast<std::size_t>(j)],
                        1e-6);
    for (int i = 1; i <= 2; ++i)
        EXPECT_NEAR(t4.data[static_cast<std::size_t>(4 * cells + i)], t1.data[static_cast<std::size_t>(cells + i)],
                    1e-6);
}

TEST(HeatRun, BoundKindsAfterTheStartAndTheSetUp) {
    Lamp lamp;
    lamp.Make(1, 0);
    ASSERT_TRUE(lamp.run.InitTemperatures());
    const TGrid &grid = lamp.lamp;
    EXPECT_EQ(grid.bounds.At(BoundWithId(grid, 4)).heatKind, -2);  // on the axis
    EXPECT_EQ(grid.bounds.At(BoundWithId(grid, 1)).heatKind, -1);
    EXPECT_EQ(grid.bounds.At(BoundWithId(grid, 3)).heatKind, 10);

    // An internal bound other than the heterostructure with kind 3, and an
    // external one with kind 4, are reset with their warnings.
    lamp.run.heterostructure = 0;
    lamp.run.shares.clear();
    lamp.lamp.bounds.At(BoundWithId(grid, 3)).heatKind = 3;
    lamp.lamp.bounds.At(BoundWithId(grid, 1)).heatKind = 4;
    // Without shares the dice rows stay empty.
    solver_testing::MessageCapture messages;
    EXPECT_FALSE(lamp.run.SetupHeat(true));
    EXPECT_TRUE(messages.Contains("Warning: Boundary conditional for intristic bound ID=3 was changed to default."));
    EXPECT_TRUE(messages.Contains("Warning: Boundary conditional for external bound ID=1 was changed to default."));
    EXPECT_EQ(grid.bounds.At(BoundWithId(grid, 3)).heatKind, 0);
    EXPECT_EQ(grid.bounds.At(BoundWithId(grid, 1)).heatKind, -1);
    // The empty dice rows fail the check (d = 0 cannot be preconditioned).
    EXPECT_TRUE(messages.Contains("Error: Invalid matrix of the heat transfer linear solver."));

    // The cells on the axis get no term from the axis bound: with every other
    // bound adiabatic their rows are pure conduction rows.
    Lamp axis;
    axis.Make(1, 0);
    ASSERT_TRUE(axis.run.InitTemperatures());
    for (int j = 1; j <= axis.lamp.bounds.Count(); ++j)
        if (axis.lamp.bounds.At(j).heatKind == -1)
            axis.lamp.bounds.At(j).heatKind = -2;
    ASSERT_TRUE(axis.run.SetupHeat(true));
    for (int u = 1; u <= axis.lamp.whole.NCells(); ++u) {
        const TSparseRow &row = axis.run.lampProblem.matrix.Row(u);
        double sum = 0;
        for (int i = 0; i < row.Count(); ++i)
            sum += row.Coefficient(i);
        EXPECT_NEAR(sum, -row.d, 1e-12 * std::fabs(row.d)) << u;
        EXPECT_EQ(row.c, 0) << u;
    }
}

TEST(HeatRun, EveryDiceRowIsCheckedWithSeveralSectors) {
    // Dice cell 2 is over no edge: its row is empty. With two sectors it lies
    // beyond the first C + D rows, where a check of those rows alone missed it.
    Lamp lamp;
    lamp.Make(2, 1, false);
    ASSERT_TRUE(lamp.run.InitTemperatures());
    solver_testing::MessageCapture messages;
    EXPECT_FALSE(lamp.run.SetupHeat(true));
    EXPECT_TRUE(messages.Contains("Error: Invalid matrix of the heat transfer linear solver."));
}

TEST(HeatRun, NegativeAreaFailsTheSetUp) {
    Lamp lamp;
    lamp.Make(1);
    ASSERT_TRUE(lamp.run.InitTemperatures());
    lamp.lamp.whole.CellAt(1).centre.x = 10;
    solver_testing::MessageCapture messages;
    EXPECT_FALSE(lamp.run.SetupHeat(true));
    EXPECT_TRUE(messages.Contains("Error: negative area."));
}

std::atomic<int> innerSolutions{0};
void CountInner(std::int32_t, double, double) { ++innerSolutions; }

TEST(HeatRun, SolvedStepMakesOneInnerIterationAndStartsTheFile) {
    Lamp lamp;
    lamp.Make(1);
    // Made after the grids, which use a folder of the same name while read.
    solver_testing::TempFolder folder;
    lamp.run.dies.clear();
    // At 0 K without heat the system is solved to the last bit.
    lamp.run.settings.ambientK = 0;
    lamp.run.procedure1 = CountInner;
    lamp.run.unsteadyFile = folder.File("lamp_nst.cgs");
    ASSERT_TRUE(lamp.run.InitTemperatures());
    ASSERT_TRUE(lamp.run.SetupHeat(true));
    // The rows start from the ambient temperature: already solved.
    innerSolutions = 0;
    EXPECT_EQ(lamp.run.HeatStep(true, 50, -1, 1, 1e-3), 0);
    EXPECT_EQ(innerSolutions, 1);
    EXPECT_EQ(lamp.run.heatResidual, 0);
    const std::string text = solver_testing::ReadBytes(lamp.run.unsteadyFile);
    EXPECT_NE(text.find("time=0"), std::string::npos);
    EXPECT_NE(text.find("Active Region"), std::string::npos);
    const std::size_t size = text.size();
    // A time step appends.
    EXPECT_EQ(lamp.run.HeatStep(true, 50, 0.5, 1, 1e-3), 0);
    EXPECT_GT(solver_testing::ReadBytes(lamp.run.unsteadyFile).size(), size);
}

TEST(HeatRun, StopFlagEndsTheStepWithNothingWritten) {
    Lamp lamp;
    lamp.Make(1);
    solver_testing::TempFolder folder;
    std::atomic<bool> stop{true};
    lamp.run.stopComputations = &stop;
    lamp.run.unsteadyFile = folder.File("lamp_nst.cgs");
    ASSERT_TRUE(lamp.run.InitTemperatures());
    ASSERT_TRUE(lamp.run.SetupHeat(true));
    EXPECT_EQ(lamp.run.HeatStep(true, 50, 1, 1, 1e-3), 0);
    EXPECT_TRUE(lamp.run.stopped);
    EXPECT_FALSE(std::filesystem::exists(lamp.run.unsteadyFile));
    stop = false;
    EXPECT_GT(lamp.run.HeatStep(false, 50, 1, 1, 1e-3), 300);
    EXPECT_FALSE(lamp.run.stopped);
}

TEST(HeatRun, TransientStepsWarmTheLampTowardsTheSteadyState) {
    Lamp steady, transient;
    steady.Make(1);
    transient.Make(1);
    ASSERT_TRUE(steady.run.InitTemperatures());
    ASSERT_TRUE(transient.run.InitTemperatures());
    const double target = steady.Steady();
    ASSERT_TRUE(transient.run.SetupHeat(true));
    double previous = transient.run.HeatStep(false, 100, -1, 1, 1e-9);
    for (int step = 0; step < 40; ++step) {
        ASSERT_TRUE(transient.run.SetupHeat(false));
        const double led = transient.run.HeatStep(false, 100, 1000, step * 1000.0, 1e-9);
        EXPECT_GE(led, previous - 1e-9);
        EXPECT_LE(led, target + 1e-6);
        previous = led;
    }
    EXPECT_GT(previous, 300 + 0.5 * (target - 300));
}

TEST(HeatRun, SurfaceHeatOfTheDiceAndOfBounds) {
    Lamp lamp;
    lamp.Make(2);
    TValue &power = Cells(lamp.dice, u"Power");
    power.data[1] = 4;
    power.data[2] = 6;
    // 0.025 mm^2 of each cell in each sector: 0.05 (4 + 6).
    EXPECT_NEAR(lamp.run.AddDicePowerToBound(), 0.5, 1e-12);
    const TBound &hetero = lamp.lamp.bounds.At(lamp.run.heterostructure);
    const TValue &w = hetero.values.Item(hetero.values.IndexOf(u"W"));
    EXPECT_NEAR(w.data[1], 0.025 * 4 * 0.001, 1e-15);
    EXPECT_NEAR(w.data[2 + 2], 0.025 * 6 * 0.001, 1e-15);

    // The two cells of every edge have equal kapa and area: half and half.
    TValue &q = Cells(lamp.lamp, u"Qsurf2");
    std::fill(q.data.begin(), q.data.end(), 0.0);
    std::vector<bool> only(static_cast<std::size_t>(lamp.lamp.bounds.Count()) + 1, false);
    only[static_cast<std::size_t>(lamp.run.heterostructure)] = true;
    lamp.run.DistributeBoundPower(u"Qsurf2", true, only);
    const int e = 1;
    const int c1 = hetero.SideCell(1, e), c2 = hetero.SideCell(2, e);
    const TPoint &a = hetero.chain[1];
    const TPoint &b = hetero.chain[2];
    const double face = std::hypot(b.x - a.x, b.y - a.y) * Pi * (a.x + b.x) / 2;
    EXPECT_NEAR(q.data[static_cast<std::size_t>(c1)], 0.5 * w.data[e] / face, 1e-15);
    EXPECT_NEAR(q.data[static_cast<std::size_t>(c2)], 0.5 * w.data[e] / face, 1e-15);

    // Per volume with the cells' own volumes.
    TValue &qv = Cells(lamp.lamp, u"Qsurf1");
    std::fill(qv.data.begin(), qv.data.end(), 0.0);
    lamp.run.DistributeBoundPower(u"Qsurf1", false, only);
    const TValue &volume = Cells(lamp.lamp, u"Volume");
    EXPECT_NEAR(qv.data[static_cast<std::size_t>(c1)], 0.5 * w.data[e] / volume.data[static_cast<std::size_t>(c1)],
                1e-15);
}

TEST(HeatRun, DiceReportForRayTracingAndHeatRuns) {
    Lamp lamp;
    lamp.Make(1);
    lamp.run.dies = {THeatDie{7, 1, 0.1, 0.5, 0.2, 700, 351.25}, THeatDie{9, 1, 0.1, 0.25, 0, 350, 340}};
    lamp.run.runMode = 7;
    EXPECT_EQ(platform::Utf16ToUtf8(lamp.run.WriteDiceReport()),
              "{B+CN}{10}ID=7: InGaN;{B-CB}\n"
              "{9} Area=0.1, [mm^2];\n"
              "{9} Light Power=0.2, [W];\n"
              "{B+CN}{10}ID=9: InGaN;{B-CB}\n"
              "{9} Area=0.1, [mm^2];\n"
              "{9} Light Power=0, [W];\n"
              "{B+CN}{10}Summary:{B-CB}\n"
              "{9} Light Power=0.2, [W];\n");
    lamp.run.runMode = 1;
    EXPECT_EQ(platform::Utf16ToUtf8(lamp.run.WriteDiceReport()),
              "{B+CN}{10}ID=7: InGaN;{B-CB}\n"
              "{9} Area=0.1, [mm^2];\n"
              "{9} Heat Power=0.5, [W];\n"
              "{9} Current=700, [mA];\n"
              "{9} Temperature=351.25, [K];\n"
              "{9} Light Power=0.2, [W];\n"
              "{B+CN}{10}ID=9: InGaN;{B-CB}\n"
              "{9} Area=0.1, [mm^2];\n"
              "{9} Heat Power=0.25, [W];\n"
              "{9} Current=350, [mA];\n"
              "{9} Temperature=340, [K];\n"
              "{9} Light Power=0, [W];\n"
              "{B+CN}{10}Summary:{B-CB}\n"
              "{9} Heat Power=0.75, [W];\n"
              "{9} Light Power=0.2, [W];\n");
    EXPECT_DOUBLE_EQ(lamp.run.totalHeatPower, 0.75);
}

TEST(HeatRun, OutputMarksFollowTheRunMode) {
    Lamp lamp;
    lamp.Make(1);
    lamp.run.runMode = 7;
    lamp.run.MarkOutputValues();
    EXPECT_EQ(Cells(lamp.lamp, u"T").outputFlag, 0);
    EXPECT_EQ(Cells(lamp.lamp, u"I").outputFlag, 1);
    EXPECT_EQ(Cells(lamp.dice, u"LightPower").outputFlag, 1);
    EXPECT_EQ(Cells(lamp.dice, u"Power").outputFlag, 0);
    lamp.run.runMode = 1;
    lamp.run.MarkOutputValues();
    EXPECT_EQ(Cells(lamp.lamp, u"T").outputFlag, 1);
    EXPECT_EQ(Nodes(lamp.lamp, u"T").outputFlag, 1);
    EXPECT_EQ(Cells(lamp.lamp, u"gradT").outputFlag, 1);
    EXPECT_EQ(Cells(lamp.lamp, u"I").outputFlag, 0);
    EXPECT_EQ(Cells(lamp.dice, u"Power").outputFlag, 1);
}

}  // namespace
