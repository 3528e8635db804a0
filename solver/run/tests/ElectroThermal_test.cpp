// The electro-thermal loops: time-step control, saving and the stop requests on
// a heat model that stands in for the grids, the dice coupling on hand-made
// dice, a lumped transient of the real heat model against the exponential, and
// HeatSolver on the small lamp project in every mode, with the driving circuit,
// a loaded temperature field and the refusals of issue 17.

#include "solver/run/ElectroThermal.h"

#include "platform/Utf16.h"
#include "solver/model/tests/SolverTesting.h"
#include "solver/run/tests/CircuitFixtures.h"
#include "solver/run/tests/HeatFixtures.h"
#include "solver/run/tests/LampFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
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
    void WriteFrames(const std::u16string &label) override { frames.push_back(platform::Utf16ToUtf8(label)); }

    double rate = 0.01;  // K per ms
    double temperature = 300;
    double old = 300;
    double residual = 1;
    int stopAtStep = 0;
    bool stopped = false;
    int restores = 0;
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

// Regressions of issue 17: a steady run with "StResidial" 0 makes every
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
