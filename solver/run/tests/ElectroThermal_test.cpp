// The electro-thermal loops: time-step control, saving and the stop requests on
// a heat model that stands in for the grids, the dice coupling on hand-made
// dice, a lumped transient of the real heat model against the exponential, and
// HeatSolver on the small lamp project in every mode, with the driving circuit,
// a loaded temperature field and the refusals of bad runs.

#include "solver/run/ElectroThermal.h"

#include "solver/model/DiceDrive.h"

#include "platform/Utf16.h"
#include "solver/model/tests/SolverTesting.h"
#include "solver/circuit/tests/CircuitFixtures.h"
#include "solver/heat/tests/HeatFixtures.h"
#include "solver/rays/tests/LampFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace solver_testing;

namespace {

// A heat model whose LED temperature ramps by rate x dt per step: the loops'
// control logic without a grid. It records every step and frame.
class RampModel : public THeatModel {
  public:
    struct Step {
        double dt, t;
    };

    bool SetupHeat(bool) override { return true; }
    double HeatStep(bool, int, double dt, double t, double) override {
        steps.push_back({dt, t});
        old = temperature;
        if (dt > 0)
            temperature = old + rate * dt;
        residual *= 0.5;
        stopped = stopAtStep > 0 && static_cast<int>(steps.size()) >= stopAtStep;
        return stopped ? 0 : temperature;
    }
    double HeatFirstStep() override { return temperature; }
    bool Stopped() const override { return stopped; }
    double HeatResidual() const override { return residual; }
    void FillTemperature(double t) override { temperature = old = t; }
    double TemperatureChange() override { return std::fabs(temperature - old); }
    double RelaxTemperature(double factor) override {
        temperature = old + factor * (temperature - old);
        return std::fabs(temperature - old);
    }
    void RestoreTemperature() override {
        temperature = old;
        ++restores;
    }
    double MeanLedTemperature() override { return temperature; }
    void CopyTemperatureToDice() override {}
    void UpdateDice() override {}
    void UpdateHeterostructureWall() override {}
    void MarkOutputValues(int, bool, bool) override {}
    void WriteFrames(const std::u16string &label) override {
        frames.push_back(platform::Utf16ToUtf8(label));
        written = framesThatFit < 0 || static_cast<int>(frames.size()) <= framesThatFit;
    }
    bool FramesWritten() const override { return written; }

    double rate = 0.01;  // K per ms
    double temperature = 300;
    double old = 300;
    double residual = 1;
    int stopAtStep = 0;
    bool stopped = false;
    int restores = 0;
    int framesThatFit = -1;  // frames the results file takes; -1 all
    bool written = true;
    std::vector<Step> steps;
    std::vector<std::string> frames;
};

// The loops over a ramp model without dice.
struct RampLoops {
    TRunParameters parameters;
    TSolverFlags flags;
    TDice dice;
    TCircuit circuit;
    TCircuitRun circuitRun{circuit};
    RampModel model;
    TElectroThermal loops{parameters, flags, dice, circuitRun, model};

    RampLoops() {
        parameters.timeMax = 10;
        parameters.deltaMin = 0.1;
        parameters.deltaMax = 1;
        parameters.increaseStep = 1.2;
        parameters.saveStep = 2;
    }
};

// Host procedures of the tests.
TSolverFlags *requestFlags = nullptr;
double stopLoopAt = -1, stopAllAt = -1;
std::vector<double> progressSeen;

void Procedure4(double t, double, double) {
    if (requestFlags && stopLoopAt >= 0 && t >= stopLoopAt)
        requestFlags->stopLoop = true;
    if (requestFlags && stopAllAt >= 0 && t >= stopAllAt)
        requestFlags->stopComputations = true;
}

void Procedure2(std::int32_t, double, double) { progressSeen.push_back(ProgressPercent()); }

std::vector<std::string> Tail(const std::vector<std::string> &lines, std::size_t n) {
    return std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())),
                                    lines.end());
}

}  // namespace

// Steps that change the temperature by less than DeltaMin grow by IncreaseStep;
// the last one ends on TimeMax.
TEST(ElectroThermal, StepsGrowAndTheLastEndsOnTimeMax) {
    RampLoops run;
    MessageCapture messages;
    ASSERT_TRUE(run.loops.RunUnsteady());
    const std::vector<double> ends = {1, 2.2, 3.64, 5.368, 7.4416, 9.92992, 10};
    ASSERT_EQ(run.model.steps.size(), ends.size() + 1);
    EXPECT_EQ(run.model.steps[0].dt, -1);  // the start step
    for (std::size_t k = 0; k < ends.size(); ++k)
        EXPECT_NEAR(run.model.steps[k + 1].t, ends[k], 1e-9) << k;
    EXPECT_NEAR(run.model.steps.back().dt, 10 - 9.92992, 1e-9);
    EXPECT_EQ(run.loops.steps, 7);
    const std::vector<std::string> lines = messages.Take();
    EXPECT_EQ(lines[0], " ");
    EXPECT_EQ(lines[1], "Mode: Manual Specification of Current in Each LED Chip.");
    EXPECT_EQ(lines[2], "Maximum Time: 10.00.");
    EXPECT_EQ(lines[3], "Starting Unsteady Calculations.");
    EXPECT_EQ(lines[4], " time =    0.000  T = 300.00");
    EXPECT_EQ(lines[5], " time =    1.000  T = 300.01");
}

// A change above DeltaMax takes the step back and makes it again with half the
// length, down to 0.00005 ms.
TEST(ElectroThermal, LargeChangesHalveTheStep) {
    {
        RampLoops run;
        run.model.rate = 3;
        ASSERT_TRUE(run.loops.RunUnsteady());
        // 1 ms -> 3 K, 0.5 ms -> 1.5 K, 0.25 ms -> 0.75 K: taken, and kept.
        ASSERT_GE(run.model.steps.size(), 5u);
        EXPECT_DOUBLE_EQ(run.model.steps[1].dt, 1);
        EXPECT_DOUBLE_EQ(run.model.steps[2].dt, 0.5);
        EXPECT_DOUBLE_EQ(run.model.steps[3].dt, 0.25);
        EXPECT_DOUBLE_EQ(run.model.steps[3].t, 0.25);
        EXPECT_DOUBLE_EQ(run.model.steps[4].t, 0.5);
        EXPECT_EQ(run.model.restores, 2);
        EXPECT_DOUBLE_EQ(run.loops.time, 10);
        EXPECT_NEAR(run.model.temperature, 330, 1e-6);
    }
    {
        RampLoops run;
        run.model.rate = 1e9;
        requestFlags = &run.flags;
        stopLoopAt = 1e-9;
        run.loops.procedure4 = &Procedure4;
        ASSERT_TRUE(run.loops.RunUnsteady());
        stopLoopAt = -1;
        const double taken = run.model.steps.back().dt;
        EXPECT_LE(taken, 0.00005);
        EXPECT_GT(taken, 0.000025);
        EXPECT_EQ(run.model.restores, 15);
    }
}

// With "Limit" a step that would pass the next save time ends on it, so the
// frames fall on the multiples of SaveStep.
TEST(ElectroThermal, LimitPutsFramesOnTheSaveTimes) {
    RampLoops run;
    run.parameters.limit = true;
    ASSERT_TRUE(run.loops.RunUnsteady());
    EXPECT_EQ(run.model.frames, (std::vector<std::string>{"time = 2.0000", "time = 4.0000", "time = 6.0000",
                                                          "time = 8.0000", "time = 10.0000"}));
    for (const RampModel::Step &step : run.model.steps) {
        if (step.dt <= 0)
            continue;
        const double from = step.t - step.dt;
        EXPECT_LE(std::floor(step.t / 2 - 1e-9), std::floor(from / 2 + 1e-9)) << step.t;
    }
    // Without "Limit" a frame follows each step that passes a save time.
    RampLoops free;
    ASSERT_TRUE(free.loops.RunUnsteady());
    EXPECT_EQ(free.model.frames, (std::vector<std::string>{"time = 2.2000", "time = 5.3680", "time = 7.4416",
                                                           "time = 9.9299", "time = 10.0000"}));
}

// A stop-loop request ends the loop after its stop message and goes on with
// the completion; stop-computations returns at once; so does a stop inside a
// heat step.
// The first frame that cannot be written ends the loop: no step is made after
// it, and the loop does not say it completed.
TEST(ElectroThermal, UnwritableFrameEndsTheUnsteadyLoop) {
    RampLoops run;
    run.model.framesThatFit = 1;
    MessageCapture messages;
    EXPECT_FALSE(run.loops.RunUnsteady());
    ASSERT_EQ(run.model.frames.size(), 2u);
    EXPECT_NEAR(run.model.steps.back().t, 5.368, 1e-9);
    const std::vector<std::string> lines = messages.Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Unsteady Calculations Completed."), 0);
}

TEST(ElectroThermal, StopRequests) {
    for (bool unsteady : {true, false}) {
        SCOPED_TRACE(unsteady ? "unsteady" : "steady");
        const std::string stop = unsteady ? "Stop unsteady calculations." : "Stop steady-state calculations.";
        const std::string completed =
            unsteady ? "Unsteady Calculations Completed." : "Steady-State Calculations Completed.";
        {
            RampLoops run;
            requestFlags = &run.flags;
            stopLoopAt = 2;
            run.loops.procedure4 = &Procedure4;
            MessageCapture messages;
            ASSERT_TRUE(unsteady ? run.loops.RunUnsteady() : run.loops.RunSteady());
            stopLoopAt = -1;
            const std::string dashes(47, '-');
            std::vector<std::string> expected = {stop, completed};
            if (!unsteady)
                expected.push_back("Lamp Thermal Resistance:    0.00 K/W");
            for (const char *line : {"", "Dice Temperatures:", ""})
                expected.push_back(*line ? line : dashes);
            EXPECT_EQ(Tail(messages.Take(), expected.size()), expected);
            EXPECT_EQ(GetStage(), StageHeatDone);
        }
        {
            RampLoops run;
            requestFlags = &run.flags;
            stopAllAt = 2;
            run.loops.procedure4 = &Procedure4;
            MessageCapture messages;
            EXPECT_FALSE(unsteady ? run.loops.RunUnsteady() : run.loops.RunSteady());
            stopAllAt = -1;
            EXPECT_EQ(Tail(messages.Take(), 1), std::vector<std::string>{stop});
        }
        {
            RampLoops run;
            run.model.stopAtStep = 3;
            MessageCapture messages;
            EXPECT_FALSE(unsteady ? run.loops.RunUnsteady() : run.loops.RunSteady());
            EXPECT_EQ(Tail(messages.Take(), 1), std::vector<std::string>{stop});
        }
    }
    requestFlags = nullptr;
}

// Regressions: a steady run with "StResidial" 0 makes every
// iteration with a progress that stays a number in 0..100; an unsteady run
// with "TimeMax" 0 is refused.
TEST(ElectroThermal, Issue17ProgressGuards) {
    RampLoops run;
    run.parameters.steadyIterations = 10;
    run.parameters.steadyResidual = 0;
    run.loops.procedure2 = &Procedure2;
    progressSeen.clear();
    ASSERT_TRUE(run.loops.RunSteady());
    EXPECT_EQ(run.model.steps.size(), 10u);
    EXPECT_EQ(progressSeen, (std::vector<double>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));

    // A target above the first residual (0.5): one iteration.
    run.parameters.steadyResidual = 0.6;
    run.model.steps.clear();
    run.model.residual = 1;
    ASSERT_TRUE(run.loops.RunSteady());
    EXPECT_EQ(run.model.steps.size(), 1u);

    for (double timeMax : {0.0, -5.0}) {
        RampLoops refused;
        refused.parameters.timeMax = timeMax;
        MessageCapture messages;
        EXPECT_FALSE(refused.loops.RunUnsteady());
        EXPECT_TRUE(refused.model.steps.empty());
        EXPECT_EQ(messages.Take(),
                  std::vector<std::string>{"Error: Invalid maximum time of unsteady calculations (TimeMax=" +
                                           std::string(timeMax < 0 ? "-5" : "0") + ")."});
    }
    // A growth factor below 1 shrinks the steps of a lamp that hardly changes
    // until the end time is never reached: refused before the first step.
    for (const auto &[growth, text] : std::vector<std::pair<double, std::string>>{
             {0.0, "0"}, {0.5, "0.5"}, {-1.2, "-1.2"}, {std::nan(""), "nan"}}) {
        RampLoops refused;
        refused.parameters.timeMax = 10;
        refused.parameters.increaseStep = growth;
        MessageCapture messages;
        EXPECT_FALSE(refused.loops.RunUnsteady());
        EXPECT_TRUE(refused.model.steps.empty());
        EXPECT_EQ(messages.Take(), std::vector<std::string>{"Error: Invalid growth factor of the unsteady time step "
                                                            "(IncreaseStep=" + text + "): it must be at least 1."});
    }
}

// The dice coupling on hand-made dice: powers over the interval, the step that
// the waveforms allow (dice that carry next to nothing do not count), and the
// selection of emitting dice.
TEST(ElectroThermal, DiceCoupling) {
    RampLoops run;
    TDice &dice = run.dice;
    dice.Resize(2);
    for (int i = 1; i <= 2; ++i) {
        TDie &die = dice.Die(i);
        die.curve.Append(0, 0, 0, 0);
        die.curve.Append(100, 3, 60, 0.2);  // 100 mA at 3 V: 300 mW in, 60 mW of light
        die.curve.UpdateRanges();
    }
    std::u16string message;
    ASSERT_TRUE(dice.Die(1).waveform.Parse(u"c=50;a=0;w=1000;phi=0;r=50;type=0;"));
    ASSERT_TRUE(dice.Die(1).waveform.Check(message));
    ASSERT_TRUE(dice.Die(2).waveform.Parse(u"c=0;a=40;w=100;phi=0;r=25;type=2;"));
    ASSERT_TRUE(dice.Die(2).waveform.Check(message));
    run.loops.peakCurrent = 50;

    EXPECT_DOUBLE_EQ(run.loops.CoupleCircuit(-1, -1), run.parameters.timeMax);
    // Die 1 is constant: a = 0 mA; die 2 a pulse of 40 mA a quarter of the time.
    EXPECT_DOUBLE_EQ(dice.Die(1).meanCurrent, 0);
    EXPECT_NEAR(dice.Die(2).meanCurrent, 10, 1e-9);
    EXPECT_NEAR(dice.Die(2).meanLight, 0.25 * 40 * 0.6 * 0.001, 1e-12);
    EXPECT_NEAR(dice.totalHeat, 0.25 * 40 * 0.6 * 0.001, 1e-12);
    EXPECT_TRUE(dice.lightValid);
    // The pulse of 10 ms is on for 2.5 ms: from 1 ms the next switching is 1.5 ms away.
    EXPECT_NEAR(run.loops.CurrentTimeStep(1), 1.5, 1e-9);
    EXPECT_NEAR(run.loops.CurrentTimeStep(3), 7, 1e-9);
    // A peak below a hundredth of the largest does not set the pace.
    run.loops.peakCurrent = 5000;
    EXPECT_DOUBLE_EQ(run.loops.CurrentTimeStep(1), run.parameters.timeMax);
    EXPECT_DOUBLE_EQ(run.loops.CurrentTimeStep(-1), run.parameters.timeMax);

    EXPECT_EQ(run.loops.SelectEmitting(-1), 0);
    EXPECT_EQ(dice.Die(1).meanLight, 1);
    EXPECT_EQ(dice.Die(2).meanLight, 1);
    EXPECT_NEAR(run.loops.SelectEmitting(2), 0.25 * 40 * 0.6 * 0.001, 1e-12);
    EXPECT_EQ(dice.Die(1).meanLight, 0);
    // Without light the dice are not light-valid.
    dice.Die(2).waveform.a = 0;
    run.loops.CoupleCircuit(0, 1);
    EXPECT_FALSE(dice.lightValid);
}

namespace {

std::vector<std::vector<double>> ledSeen;

void RecordLed(double t, double led, double change) { ledSeen.push_back({t, led, change}); }

// A folder of its own per object (the test's TempFolder is one per test and
// the grid helpers make and remove it too).
class OwnFolder {
  public:
    OwnFolder() {
        static int count = 0;
        path = std::filesystem::temp_directory_path() /
               ("lucidra_electrothermal_" + std::to_string(::getpid()) + "_" + std::to_string(++count));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~OwnFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string File(const std::string &name) const { return (path / name).string(); }

  private:
    std::filesystem::path path;
};

// The two-block ring of the heat-run tests (x 1..3 mm, y 0..2 mm, one metal,
// 200 W/m^2/K on every outer surface) with a die of 0.5 W heat under the
// heterostructure, through the real heat model.
struct LumpedLamp {
    TGrid lamp;
    TGrid diceGrid;
    THeatRun heat{lamp, diceGrid};
    TDice dice;
    TLedList leds;
    TRunParameters parameters;
    TSolverFlags flags;
    TCircuit circuit;
    TCircuitRun circuitRun{circuit};
    TGridHeatModel model{heat, dice};
    TElectroThermal loops{parameters, flags, dice, circuitRun, model};
    OwnFolder folder;

    void Make() {
        using heat_testing::MakeGrid;
        MakeGrid(lamp,
                 {StructuredBlock{{1, 2, 3}, {0, 0.5, 1}, {1, 2, 3, 4}},
                  StructuredBlock{{1, 2, 3}, {1, 1.5, 2}, {3, 5, 6, 7}}},
                 1, 2);
        lamp.materials.Add(u"NAME=Metal;COND=50;RHO=2000;CP=500;");
        for (int b = 1; b <= lamp.NBlocks(); ++b)
            lamp.Block(b).materialIndex = 1;
        lamp.Block(1).features = u"slvLED";
        WriteBytes(folder.File("d.kvr"), ProjectText({StructuredBlock{{0, 0.5, 1}, {0, 0.1}, {1, 2, 3, 4}}}));
        ASSERT_EQ(platform::Utf16ToUtf8(diceGrid.ReadGrid(folder.File("d.kvr"), u"%Geometry", 1)), "");
        ASSERT_TRUE(diceGrid.Build());
        diceGrid.Block(1).material = u"Heater";
        diceGrid.cellValues.SetCapacity(6);
        for (const char16_t *name : {u"T", u"Power", u"LightPower", u"Radius"})
            diceGrid.cellValues.AddConst(name, name == std::u16string(u"T") ? 300 : 0, u"", diceGrid.whole.NCells());
        diceGrid.nodeValues.SetCapacity(2);
        diceGrid.nodeValues.AddConst(u"T", 300, u"[K]", diceGrid.whole.NNodes());
        heat.heterostructure = heat_testing::BoundWithId(lamp, 3);
        for (int cell = 1; cell <= 2; ++cell)
            heat.shares.push_back({cell, cell, 1, 0.05});
        heat.settings.alpha = 200;
        heat.unsteadyFile = folder.File("lamp_nst.cgs");

        // 1 A at 0.5 V, no light: 0.5 W of heat.
        ASSERT_TRUE(BindRealSectext());
        const int file = OpenThroughSectext(folder.File("l.kvr"),
                                            "%LED\nVersion=3;\nN=1;\nName=Heater;\nPtDesc=0;SpDesc=0;IvDesc=2;\n"
                                            "#Ivpc\nN=1;IsOk=Y;\nT=300;\n3\n0 0 0 0\n0.5 1000 0 0\n1 2000 0 0\n%END\n");
        ASSERT_TRUE(leds.ReadSection(file));
        SectextClose(file);
        dice.Resize(1);
        TDie &die = dice.Die(1);
        die.id = 7;
        die.block = 1;
        die.area = 0.1;
        die.led = &leds.Item(0);
        die.typeName = die.name = u"Heater";
        ASSERT_TRUE(die.waveform.Parse(u"c=0;a=1000;w=50;phi=0;r=50;type=0;"));
        ASSERT_TRUE(dice.BuildIvCurves());

        parameters.iterations = 200;
        parameters.residual = 1e-9;
        parameters.steadyIterations = 30;
        loops.procedure4 = &RecordLed;
        ASSERT_TRUE(heat.InitTemperatures());
        ASSERT_TRUE(model.SetupHeat(true));
    }

    // The heat capacity of the lamp, J/K ("Volume" in mm^3 times "tau").
    double Capacity() {
        const TValue &volume = heat_testing::Cells(lamp, u"Volume");
        const TValue &tau = heat_testing::Cells(lamp, u"tau");
        double c = 0;
        for (int i = 1; i <= lamp.whole.NCells(); ++i)
            c += volume.data[static_cast<std::size_t>(i)] * 1e-9 * tau.data[static_cast<std::size_t>(i)];
        return c;
    }
};

}  // namespace

// A lamp whose inside conducts far better than its surface passes heat on
// (Biot number 0.008) warms as one body: T = Ta + P R (1 - exp(-t / (R C))),
// with R from the steady state and C = rho cp V. The steady temperature rise
// is also the surface's: P / (alpha A).
TEST(ElectroThermal, LumpedTransientFollowsTheExponential) {
    LumpedLamp steady;
    steady.Make();
    MessageCapture messages;
    ASSERT_TRUE(steady.loops.RunSteady());
    const double rise = steady.loops.ledTemperature - 300;
    const double outerArea = 2 * 3.141592653589793 * (9 - 1) + 2 * 3.141592653589793 * (3 + 1) * 2;  // mm^2
    EXPECT_NEAR(rise, 0.5 / (200 * outerArea * 1e-6), 0.02 * rise);
    EXPECT_GT(steady.dice.Die(1).T, steady.loops.ledTemperature);
    const double resistance = rise / 0.5;
    const double tauMs = resistance * steady.Capacity() * 1000;
    ASSERT_GT(tauMs, 1000);

    LumpedLamp transient;
    transient.Make();
    transient.parameters.timeMax = 3 * tauMs;
    transient.parameters.deltaMax = 0.5;
    transient.parameters.deltaMin = 0.05;
    transient.parameters.saveStep = tauMs / 4;
    ledSeen.clear();
    ASSERT_TRUE(transient.loops.RunUnsteady());
    ASSERT_GT(ledSeen.size(), 20u);
    EXPECT_DOUBLE_EQ(ledSeen.back()[0], 3 * tauMs);
    for (const std::vector<double> &seen : ledSeen) {
        const double expected = 300 + rise * (1 - std::exp(-seen[0] / tauMs));
        EXPECT_NEAR(seen[1], expected, 0.01 * rise) << "t=" << seen[0];
        EXPECT_LE(seen[2], 0.5 + 1e-9);
    }
    // Frames of every save interval after the start frame.
    const std::string frames = ReadBytes(transient.folder.File("lamp_nst.cgs"));
    EXPECT_EQ(frames.find("#version 5\r\n A time=0 \r\n Temperature"), 0u);
    const std::string last = " A " + platform::Utf16ToUtf8(FormatPattern(u"time = %1.4lf", {3 * tauMs})) + " \r\n";
    EXPECT_NE(frames.find(last), std::string::npos) << last;
    std::size_t count = 0;
    for (std::size_t at = frames.find("Active Region"); at != std::string::npos;
         at = frames.find("Active Region", at + 1))
        ++count;
    EXPECT_GE(count, 12u);
}

namespace {

// The small lamp project with a blue LED whose spectrum is complete, 15 mA
// constant (or, with circuit set, a 3 V source straight over the LED).
LampProject BlueLamp(bool circuit = false) {
    LampProject project;
    project.linking = ReplaceAll(project.linking, "c=15;a=0;", "c=0;a=15;");
    if (circuit) {
        project.linking = ReplaceFirst(ReplaceFirst(project.linking, "CurrentSettings=0;", "CurrentSettings=1;"),
                                       "N=0;C=0;", "N=9;C=0;");
        // The chain's second node is its anode, wired to the source's.
        project.electric = "%Electric\nVersion=6\n3\n1 0 0 0\n2 0 0 0\n3 0 0 0\n3\n7 1 2  6 1 1 0 1 c=\nA=3 W= F= R=\n"
                           "9 1 3  3 1 1 1 1 c=Blue\nA= W= F= R=\n4 2 3  0 1 1 0 1 c=\nA= W= F= R=\n1\n"
                           "5 1 0 A=0 F=0 R=0 T=0\n%END\n";
    }
    return project;
}

// The host's callback: kept in a list that outlives the end of each run (which
// clears the solver's callback).
std::vector<std::string> hostLines;
void CollectLine(const char16_t *line) { hostLines.push_back(platform::Utf16ToUtf8(line)); }
std::vector<std::string> TakeHostLines() {
    std::vector<std::string> taken;
    taken.swap(hostLines);
    return taken;
}

TSolver *procedureSolver = nullptr;
double stopSolverAt = -1;

void StopSolver(double t, double, double) {
    if (procedureSolver && stopSolverAt >= 0 && t >= stopSolverAt)
        procedureSolver->flags.stopComputations = true;
}

// A job on the project in a folder of its own, with the real outside libraries
// beside a host path there, and small run parameters.
class HeatJob {
  public:
    explicit HeatJob(const LampProject &project) {
        for (const char *name : {"libSectext.so", "libCurvebank.so"})
            std::filesystem::create_symlink(platform::ExecutableFolder() + name, folder.File(name));
        WriteBytes(folder.File("lamp.kvr"), project.Text());
    }

    std::string Start(TSolver &solver) {
        const std::string result = platform::Utf16ToUtf8(solver.StartSolver(
            platform::Utf8ToUtf16(folder.File("beamrun")), platform::Utf8ToUtf16(folder.File("lamp.kvr")),
            &CollectLine, 1, 300));
        solver.SetParameter(u"Nray=3000;Nmesh=20;Imin=0.01;Radius=100;T=300;RefInd=1;Distr=0;", 1);
        solver.SetParameter(u"alpha=100;T0=300;Residial=1e-6;Iter=200;Nray1=3000;Nray2=3000;StIter=15;"
                            u"StRelax=0.9;StResidial=0;",
                            2);
        solver.SetParameter(u"TimeMax=40;SaveStep=10;DeltaMax=1;DeltaMin=0.1;IncreaseStep=1.2;HighStep=5;"
                            u"Limit=Y;Kvasi=N;",
                            3);
        solver.SetNumThread(2);
        return result;
    }
    std::string File(const std::string &name) const { return folder.File(name); }

  private:
    OwnFolder folder;
};

bool Contains(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

// Every mode of HeatSolver on the small lamp: the steady modes write the heat
// results, the unsteady ones their frames too; the light modes trace rays
// before (modes 3 and 4) and after the loop; the dice end warmer than the
// ambient. Modes 5 and 6 look up no per-die columns.
TEST(HeatSolver, EveryModeOnTheSmallLamp) {
    for (int mode = 1; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        TSolver solver;
        HeatJob job(BlueLamp());
        ASSERT_EQ(job.Start(solver), "");
        TakeHostLines();
        EXPECT_TRUE(solver.HeatSolver(mode));
        EXPECT_EQ(GetStage(), StageEnded);
        const std::vector<std::string> lines = TakeHostLines();
        for (const std::string &line : lines) {
            EXPECT_EQ(line.rfind("Error", 0), std::string::npos) << line;
            EXPECT_EQ(line.find("not found"), std::string::npos) << line;
        }
        EXPECT_TRUE(std::filesystem::exists(job.File("lamp_ht.cgs")));
        EXPECT_EQ(std::filesystem::exists(job.File("lamp_nst.cgs")), mode % 2 == 0);
        EXPECT_EQ(Contains(lines, "Starting Preliminary Ray Tracing."), mode == 3 || mode == 4);
        EXPECT_EQ(Contains(lines, "Starting Ray Tracing."), mode >= 3);
        EXPECT_TRUE(Contains(lines, mode % 2 ? "Steady-State Calculations Completed."
                                             : "Unsteady Calculations Completed."));
        EXPECT_GT(solver.GetLedTemperature(1), 300.001);
        if (mode % 2 == 0) {
            const std::string frames = ReadBytes(job.File("lamp_nst.cgs"));
            for (const char *label : {" A time=0 ", " A time = 10.0000 ", " A time = 40.0000 "})
                EXPECT_NE(frames.find(label), std::string::npos) << label;
        }
    }
}

// The editor's check of the drive solves the circuit file as a run's first
// solve: two dice on two chains over a 3 V source (each wired to it through a
// node of its own), each forward or turned
// round. Dark dice are named with their cause; only when every die is dark
// is there a refusal, the run's own words.
TEST(HeatSolver, TheCircuitsFirstSolveNamesTheDarkDice) {
    const auto circuitFile = [](int direction9, int direction10) {
        LampProject project = BlueLamp(true);
        return project.leds +
               "%Electric\nVersion=6\n4\n1 0 0 0\n2 0 0 0\n3 0 0 0\n4 0 0 0\n5\n7 1 2  6 1 1 0 1 c=\nA=3 W= F= R=\n"
               "9 1 3  3 " + std::to_string(direction9) + " 1 1 1 c=Blue\nA= W= F= R=\n"
               "10 1 4  3 " + std::to_string(direction10) + " 1 1 1 c=Blue\nA= W= F= R=\n"
               "11 2 3  0 1 1 0 1 c=\nA= W= F= R=\n12 2 4  0 1 1 0 1 c=\nA= W= F= R=\n"
               "1\n5 1 0 A=0 F=0 R=0 T=0\n%END\n"
               "%LedLinking\nVersion=3;\nCurrentSettings=1;\nChartTime=1;\nMaxTime=10;\nTimeStep=1;\nNblock=2\n"
               "ID=1;Led=Blue;Name=Die 1;N=9;C=0;|c=0;a=15;w=50;phi=0;r=50;type=0;abs=N;\n"
               "ID=2;Led=Blue;Name=Die 2;N=10;C=0;|c=0;a=15;w=50;phi=0;r=50;type=0;abs=N;\n%END\n";
    };
    const std::string one = "\"Blue\" - \"Die 1\" ID=1 (LED element ID=9): reverse voltage";
    const std::string two = "\"Blue\" - \"Die 2\" ID=2 (LED element ID=10): reverse voltage";
    const struct {
        const char *name;
        int direction9, direction10;
        std::string dark;     // the dice named dark
        std::string refusal;  // "" runs
    } cases[] = {
        {"both forward", 1, 1, "", ""},
        {"the second turned round", 1, -1, two, ""},
        {"both turned round", -1, -1, one + "; " + two,
         "No LED die gets current from the driving circuit: " + one + "; " + two +
             ". The lamp gives no light and no heat, so there is nothing to run. On the Circuit page, drive each die's "
             "LED element forward from a live source, above its forward voltage."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HeatJob job(BlueLamp(true));
        WriteBytes(job.File("circuit.in"), circuitFile(c.direction9, c.direction10));
        TSolver solver;
        // A host takes the lines, as in a run.
        ASSERT_EQ(job.Start(solver), "");
        EXPECT_EQ(platform::Utf16ToUtf8(solver.CircuitDriveRefusal(platform::Utf8ToUtf16(job.File("beamrun")),
                                                                   platform::Utf8ToUtf16(job.File("circuit.in")),
                                                                   300)),
                  c.refusal);
        const std::vector<TDarkDie> dark = solver.DarkDice();
        // A lit die carries the curve's 20 mA at 3 V.
        for (int i = 1; i <= solver.dice.Count(); ++i) {
            const auto isDark = [&](const TDarkDie &d) { return d.die == &solver.dice.Die(i); };
            if (std::none_of(dark.begin(), dark.end(), isDark)) {
                EXPECT_NEAR(solver.dice.Die(i).meanCurrent, 20, 0.5) << i;
            }
        }
        // The drive a run posts before its figures names the dark dice.
        TakeHostLines();
        solver.PostDrive();
        const std::vector<std::string> lines = TakeHostLines();
        const std::string warning = "Warning: Dark LED dice, no light from them in the figures: " + c.dark + ".";
        EXPECT_EQ(Contains(lines, warning), !c.dark.empty()) << warning;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string &line) { return line.rfind("Warning: Dark", 0) == 0; }),
                  c.dark.empty() ? 0 : 1);
    }
}

// The dice currents from the driving circuit (3 V over the LED, constant or
// pulsed at 50 Hz with half the period on) in a steady and an unsteady run,
// and in a ray-tracing run.
TEST(HeatSolver, CircuitDrivenDice) {
    for (int mode : {1, 2, -1, -2}) {
        SCOPED_TRACE(mode);
        const bool pulsed = mode < 0;
        LampProject project = BlueLamp(true);
        if (pulsed)
            project.electric = ReplaceFirst(project.electric, "6 1 1 0 1 c=\nA=3 W= F= R=", "6 1 3 0 1 c=\nA=3 W=50 F=0 R=2");
        TSolver solver;
        HeatJob job(project);
        ASSERT_EQ(job.Start(solver), "");
        EXPECT_TRUE(solver.HeatSolver(std::abs(mode)));
        const std::vector<std::string> lines = TakeHostLines();
        EXPECT_TRUE(Contains(lines, "Mode: Simulation of the Driving Circuit."));
        for (const std::string &line : lines)
            EXPECT_EQ(line.rfind("Error", 0), std::string::npos) << line;
        EXPECT_GT(solver.GetLedTemperature(1), 300.001);
        // 3 V over the curve: 20 mA, of which 18 mW light and 42 mW heat; pulsed,
        // half of it over a period (an unsteady step sees a part of one).
        const double current = solver.dice.Die(1).meanCurrent;
        if (mode == -2) {
            EXPECT_GE(current, 0);
            EXPECT_LE(current, 20.5);
        } else {
            EXPECT_NEAR(current, pulsed ? 10 : 20, pulsed ? 1 : 0.5);
        }
    }
    TSolver solver;
    HeatJob job(BlueLamp(true));
    ASSERT_EQ(job.Start(solver), "");
    EXPECT_TRUE(solver.RayTracing());
    EXPECT_NEAR(solver.dice.totalLight, 0.018, 0.001);
}

// A heat run's loops take the driving circuit's first solve for their own
// fresh solve over the period: it is bit for bit the solve from scratch that
// they made before (history, dice powers, supply power), and only while the
// dice are where that solve found them. A coupling that solves is stopped at
// its first step by the stop flag, which shows whether one solved.
TEST(HeatSolver, TheLoopsTakeTheFirstSolveAsASolveFromScratchGivesIt) {
    for (const bool pulsed : {false, true}) {
        SCOPED_TRACE(pulsed ? "pulsed" : "steady");
        LampProject project = BlueLamp(true);
        if (pulsed)
            project.electric = ReplaceFirst(project.electric, "6 1 1 0 1 c=\nA=3 W= F= R=", "6 1 3 0 1 c=\nA=3 W=50 F=0 R=2");
        TSolver solver;
        HeatJob job(project);
        ASSERT_EQ(job.Start(solver), "");
        ASSERT_TRUE(solver.CheckDiceAndCircuit());
        ASSERT_TRUE(solver.CoupleDiceOverPeriod());
        const TCircuitHistory first = solver.circuit.history;
        const double firstSupply = solver.circuitRun.supplyPowerW;
        const auto powers = [&solver] {
            std::vector<double> values;
            for (int i = 1; i <= solver.dice.Count(); ++i) {
                const TDie &die = solver.dice.Die(i);
                values.insert(values.end(), {die.meanCurrent, die.meanLight, die.meanHeat});
            }
            return values;
        };
        TGridHeatModel model(solver.heat, solver.dice);

        TElectroThermal held(solver.parameters, solver.flags, solver.dice, solver.circuitRun, model);
        held.heldPeriodSolve = TElectroThermal::CircuitInputs(solver.dice);
        solver.flags.stopComputations = true;
        held.CoupleCircuit(-1, -1);
        solver.flags.stopComputations = false;
        EXPECT_FALSE(solver.circuitRun.stopped);
        EXPECT_FALSE(held.circuitFailed);
        EXPECT_FALSE(solver.flags.stopCoupling);
        EXPECT_EQ(held.circuitStarted, TCircuitRun::Restore);
        const std::vector<double> heldPowers = powers();

        TElectroThermal scratch(solver.parameters, solver.flags, solver.dice, solver.circuitRun, model);
        scratch.CoupleCircuit(-1, -1);
        ASSERT_FALSE(scratch.circuitFailed);
        const TCircuitHistory &again = solver.circuit.history;
        ASSERT_EQ(again.column, first.column);
        ASSERT_EQ(again.nodeSeries.size(), first.nodeSeries.size());
        for (std::size_t s = 0; s < first.nodeSeries.size(); ++s)
            EXPECT_TRUE(SameBits(again.nodeSeries[s], first.nodeSeries[s])) << "node " << s;
        ASSERT_EQ(again.elementSeries.size(), first.elementSeries.size());
        for (std::size_t s = 0; s < first.elementSeries.size(); ++s)
            EXPECT_TRUE(SameBits(again.elementSeries[s], first.elementSeries[s])) << "element " << s;
        EXPECT_TRUE(SameBits(powers(), heldPowers));
        EXPECT_TRUE(SameBits({solver.circuitRun.supplyPowerW}, {firstSupply}));

        // A die warmer than at the first solve: solved again (and here stopped).
        TElectroThermal warmer(solver.parameters, solver.flags, solver.dice, solver.circuitRun, model);
        warmer.heldPeriodSolve = TElectroThermal::CircuitInputs(solver.dice);
        solver.dice.Die(1).T += 1;
        solver.flags.stopComputations = true;
        warmer.CoupleCircuit(-1, -1);
        solver.flags.stopComputations = false;
        EXPECT_TRUE(solver.circuitRun.stopped);
    }
    // The whole road: a steady run with light on the pulsed lamp.
    LampProject project = BlueLamp(true);
    project.electric = ReplaceFirst(project.electric, "6 1 1 0 1 c=\nA=3 W= F= R=", "6 1 3 0 1 c=\nA=3 W=50 F=0 R=2");
    TSolver solver;
    HeatJob job(project);
    ASSERT_EQ(job.Start(solver), "");
    EXPECT_TRUE(solver.HeatSolver(3));
    EXPECT_NEAR(solver.dice.Die(1).meanCurrent, 10, 1);
}

// An unsteady run from the temperatures of a steady run's results file starts
// where that run ended.
TEST(HeatSolver, UnsteadyRunFromALoadedTemperatureField) {
    TSolver solver;
    HeatJob job(BlueLamp());
    ASSERT_EQ(job.Start(solver), "");
    TakeHostLines();
    ASSERT_TRUE(solver.HeatSolver(1));
    const double steady = solver.GetLedTemperature(1);
    // The LED temperature of the last steady iteration: " iteration = 15  T = ...".
    std::string lastIteration;
    for (const std::string &line : TakeHostLines())
        if (line.rfind(" iteration = ", 0) == 0)
            lastIteration = line;
    ASSERT_FALSE(lastIteration.empty());
    std::filesystem::copy_file(job.File("lamp_ht.cgs"), job.File("start.cgs"));

    ASSERT_EQ(job.Start(solver), "");
    ASSERT_TRUE(solver.SetParameter(platform::Utf8ToUtf16(job.File("start.cgs")), 4));
    TakeHostLines();
    ASSERT_TRUE(solver.HeatSolver(2));
    const std::vector<std::string> lines = TakeHostLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Loading temperature from file:+");
    EXPECT_EQ(lines[1], "+Ok.");
    // The run starts from the steady field, and the die keeps its temperature.
    EXPECT_TRUE(Contains(lines, " time =    0.000  T = " + lastIteration.substr(lastIteration.size() - 6)))
        << lastIteration;
    EXPECT_NEAR(solver.GetLedTemperature(1), steady, 0.05 * (steady - 300));

    ASSERT_EQ(job.Start(solver), "");
    ASSERT_TRUE(solver.SetParameter(platform::Utf8ToUtf16(job.File("missing.cgs")), 4));
    TakeHostLines();
    EXPECT_FALSE(solver.HeatSolver(2));
    EXPECT_EQ(TakeHostLines(), (std::vector<std::string>{"Loading temperature from file:+", "+file not file.",
                                                         "Error: Failed to load temperature from file '" +
                                                             job.File("missing.cgs") + "'."}));
}

// Regressions: HeatSolver refuses modes outside 1..6, a run
// without a job and a TimeMax of 0 for the unsteady modes with an "Error:"
// line; it returns false after a stop and after a failed final pass (whose
// results are written all the same).
TEST(HeatSolver, Issue17RefusalsAndFailures) {
    TSolver solver;
    for (int mode : {0, 7, -1}) {
        SetMessageCallback(&CollectLine);
        EXPECT_FALSE(solver.HeatSolver(mode));
        EXPECT_EQ(TakeHostLines(), std::vector<std::string>{"Error: Invalid mode of heat solver (" +
                                                            std::to_string(mode) + ")."});
    }
    SetMessageCallback(&CollectLine);
    EXPECT_FALSE(solver.HeatSolver(1));
    EXPECT_EQ(TakeHostLines(), std::vector<std::string>{"Error: Heat solver needs a project read by StartSolver first."});

    HeatJob job(BlueLamp());
    ASSERT_EQ(job.Start(solver), "");
    solver.parameters.timeMax = 0;
    TakeHostLines();
    EXPECT_FALSE(solver.HeatSolver(2));
    EXPECT_EQ(TakeHostLines(),
              std::vector<std::string>{"Error: Invalid maximum time of unsteady calculations (TimeMax=0)."});
    EXPECT_EQ(GetStage(), StageEnded);

    // Stop computations during the loop.
    ASSERT_EQ(job.Start(solver), "");
    procedureSolver = &solver;
    stopSolverAt = 2;
    solver.SetProcedure(nullptr, nullptr, nullptr, &StopSolver, nullptr);
    TakeHostLines();
    EXPECT_FALSE(solver.HeatSolver(1));
    EXPECT_TRUE(Contains(TakeHostLines(), "Stop steady-state calculations."));
    solver.SetProcedure(nullptr, nullptr, nullptr, nullptr, nullptr);
    stopSolverAt = -1;
    procedureSolver = nullptr;

    // No rays for the final pass: the run ends before any result is written.
    ASSERT_EQ(job.Start(solver), "");
    solver.parameters.nRays2 = 5;
    std::filesystem::remove(job.File("lamp_ht.cgs"));
    TakeHostLines();
    EXPECT_FALSE(solver.HeatSolver(5));
    const std::vector<std::string> lines = TakeHostLines();
    EXPECT_TRUE(Contains(lines, "Error: The final ray tracing needs more than 10 rays (Nray2=5)."));
    EXPECT_TRUE(Contains(lines, "Error: Final ray tracing failed."));
    EXPECT_FALSE(std::filesystem::exists(job.File("lamp_ht.cgs")));
    EXPECT_FALSE(std::filesystem::exists(job.File("lamp_first.ffr")));
}

// Every die at 0 mA: no run of any kind has light or heat to compute, so each
// is refused before anything runs (no preliminary pass, no heat loop, no
// thermal resistance of 0 K/W), and the earlier results stay. A pulse or a
// sine that never rises above 0 mA is off too; one that does runs.
TEST(HeatSolver, EveryDieSwitchedOffIsRefusedBeforeAnythingRuns) {
    const std::string off = "Error: Every LED die is switched off (0 mA): the lamp gives no light and no heat, so "
                            "there is nothing to run. Give a die a current.";
    // A reverse current is no switching off: it is named as what it is.
    const std::string reverse = "Error: No LED die gets a current that lights it: ";
    const struct {
        const char *drive;
        std::string refusal;  // the line's start, "" when it runs
        std::string cause;
    } drives[] = {
        {"c=0;a=0;w=50;phi=0;r=50;type=0;abs=N;", off, ""},
        {"c=0;a=-5;w=50;phi=0;r=50;type=2;abs=N;", reverse, ": a reverse current (-5.00 mA at the lowest)."},
        {"c=-5;a=5;w=50;phi=0;r=50;type=1;abs=N;", reverse, ": a reverse current (-10.00 mA at the lowest)."},
        {"c=-5;a=5;w=50;phi=0;r=50;type=1;abs=Y;", "", ""},
    };
    for (const auto &d : drives)
        for (const int mode : d.refusal.empty() ? std::vector<int>{1} : std::vector<int>{0, 1, 3}) {
            SCOPED_TRACE(std::string(d.drive) + " mode " + std::to_string(mode));
            LampProject project = BlueLamp();
            project.linking = ReplaceAll(project.linking, "c=0;a=15;w=50;phi=0;r=50;type=0;abs=N;", d.drive);
            TSolver solver;
            HeatJob job(project);
            ASSERT_EQ(job.Start(solver), "");
            WriteBytes(job.File("lamp_ht.cgs"), "earlier\n");
            TakeHostLines();
            SetMessageCallback(&CollectLine);
            const bool ran = mode == 0 ? solver.RayTracing() : solver.HeatSolver(mode);
            const std::vector<std::string> lines = TakeHostLines();
            const auto said = std::find_if(lines.begin(), lines.end(), [&](const std::string &line) {
                return !d.refusal.empty() && line.rfind(d.refusal, 0) == 0 && line.find(d.cause) != std::string::npos;
            });
            EXPECT_EQ(said != lines.end(), !d.refusal.empty()) << ::testing::PrintToString(lines);
            EXPECT_FALSE(Contains(lines, off) && d.refusal != off) << ::testing::PrintToString(lines);
            if (d.refusal.empty())
                continue;
            EXPECT_FALSE(ran);
            for (const std::string &line : lines)
                for (const char *step : {"Ray Tracing", "Steady", "Thermal Resistance", "Far-Field", "Write to"})
                    EXPECT_EQ(line.find(step), std::string::npos) << line;
            EXPECT_EQ(ReadBytes(job.File("lamp_ht.cgs")), "earlier\n");
            EXPECT_EQ(GetStage(), StageEnded);
        }
}

// A die driven above the last point of its I-V table gets the extrapolation
// warning once, with the drive the loop ended at.
TEST(HeatSolver, ExtrapolatedDieIsWarnedOnce) {
    LampProject project = BlueLamp();
    project.linking = ReplaceAll(project.linking, "c=0;a=15;", "c=0;a=30;");
    TSolver solver;
    HeatJob job(project);
    ASSERT_EQ(job.Start(solver), "");
    TakeHostLines();
    ASSERT_TRUE(solver.HeatSolver(1));
    const std::vector<std::string> lines = TakeHostLines();
    const std::vector<std::string> warning = {
        "Warning: In final solution I-V characteristic of LED <Die 1> ID=1,",
        "         type \"Blue\" was extrapolated outside the range specified in the input",
        "         I-V data. It is recommended update I-V characteristics for this LED to cover",
        "         a wider range and run simulations again."};
    const auto at = std::search(lines.begin(), lines.end(), warning.begin(), warning.end());
    ASSERT_NE(at, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), warning[0]), 1);
    // Once: the die is marked.
    EXPECT_TRUE(TakeIvWarning(solver.dice.Die(1)).empty());
}

// Heat modes 3 and 4: the preliminary pass keeps what each die's
// light alone leaves on every bound (and brings to every surface) per watt of
// it, and the bounds carry the sum over the dice at their powers.
TEST(HeatSolver, PreliminaryPassKeepsEachDiesShareOfTheSurfaces) {
    TSolver solver;
    HeatJob job(BlueLamp());
    ASSERT_EQ(job.Start(solver), "");
    solver.parameters.runMode = 3;
    solver.parameters.lightHeat = 1;
    TGridHeatModel model(solver.heat, solver.dice);
    TElectroThermal loops(solver.parameters, solver.flags, solver.dice, solver.circuitRun, model);
    ASSERT_TRUE(solver.CheckDiceAndCircuit() && solver.InitTemperatures() && model.SetupHeat(true));
    loops.SelectEmitting(-1);
    ASSERT_TRUE(solver.SetupFarField()) << ::testing::PrintToString(TakeHostLines());
    solver.heat.AddDieSourceValues();
    ASSERT_TRUE(solver.PreliminaryRayTracing(loops));
    const double light = solver.dice.Die(1).meanLight;
    ASSERT_GT(light, 0);

    // Every bound and surface has the die's share; the surfaces' power (a sum
    // over the rays of the last pass) is the sum of the shares at the dice's
    // powers.
    for (int j = 1; j <= solver.lampGrid.bounds.Count(); ++j)
        EXPECT_GE(solver.lampGrid.bounds.At(j).values.IndexOf(u"W_1"), 0) << "bound " << j;
    double reaching = 0, perWatt = 0;
    for (int j = 1; j <= solver.scene.NSurfaces(); ++j) {
        TValueGroup &values = solver.scene.Surface(j).values;
        const int at = values.IndexOf(u"W_1");
        ASSERT_GE(at, 0) << "surface " << j;
        const TValue *w = values.Get(u"W");
        ASSERT_NE(w, nullptr);
        for (std::size_t k = 1; k < w->data.size(); ++k) {
            reaching += w->data[k];
            perWatt += values.Item(at).data[k];
        }
    }
    EXPECT_GT(perWatt, 0);
    EXPECT_NEAR(reaching, static_cast<double>(solver.raysTraced) * light * perWatt, 1e-9 * reaching);
    solver.EndRun();
}

// The end of a run frees the grids, the scene and the dice's run data; the
// dice themselves stay for their temperatures.
TEST(HeatSolver, EndOfRunFreesTheRunData) {
    TSolver solver;
    HeatJob job(BlueLamp());
    ASSERT_EQ(job.Start(solver), "");
    ASSERT_TRUE(solver.HeatSolver(3));
    EXPECT_EQ(solver.lampGrid.whole.NCells(), 0);
    EXPECT_EQ(solver.diceGrid.whole.NCells(), 0);
    EXPECT_EQ(solver.scene.NSurfaces(), 0);
    EXPECT_EQ(solver.heat.lampProblem.matrix.Count(), 0);
    ASSERT_EQ(solver.dice.Count(), 1);
    EXPECT_EQ(solver.dice.Die(1).curve.N(), 0);
    EXPECT_FALSE(solver.dice.Die(1).spectrum.HasValues());
    EXPECT_GT(solver.GetLedTemperature(1), 300.001);
}
