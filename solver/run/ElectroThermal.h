#pragma once

#include "solver/circuit/CircuitRun.h"
#include "solver/heat/HeatRun.h"
#include "solver/run/Solver.h"

#include <string>

// What the electro-thermal loops need of the heat model: the set-up and the
// step of the heat problem, the temperature change between steps, the coupling
// of the solution with the dice and the heterostructure, and the frames of the
// unsteady results file. TGridHeatModel answers for the solver's grids; tests
// put a model of their own in. Temperatures in K, times in ms.
class THeatModel {
  public:
    virtual ~THeatModel() = default;

    virtual bool SetupHeat(bool firstTime) = 0;
    // One heat step; the LED temperature after it, or 0 with Stopped() set
    // when the stop-computations flag ended it.
    virtual double HeatStep(bool write, int innerIterations, double dt, double t, double tolerance) = 0;
    // The start frame of an unsteady run whose temperatures were loaded.
    virtual double HeatFirstStep() = 0;
    virtual bool Stopped() const = 0;
    // The start residual of the first inner solution of the last step.
    virtual double HeatResidual() const = 0;
    // Every entry of the lamp's "T" := T.
    virtual void FillTemperature(double temperatureK) = 0;
    // The norm of "T" - "T_old"; with relaxation "T" moves only the factor of
    // the way from "T_old" first.
    virtual double TemperatureChange() = 0;
    virtual double RelaxTemperature(double factor) = 0;
    // "T" := "T_old": the step is taken back.
    virtual void RestoreTemperature() = 0;
    virtual double MeanLedTemperature() = 0;
    virtual void CopyTemperatureToDice() = 0;
    // Every die's temperature from its block of the dice grid, and its I-V
    // curve at it.
    virtual void UpdateDice() = 0;
    virtual void UpdateHeterostructureWall() = 0;
    // The result columns of the run mode; unsteady runs write the "_show"
    // columns (and "I_show" with light heat) in place of the fields.
    virtual void MarkOutputValues(int runMode, bool unsteady, bool lightHeat) = 0;
    // Sectors averaged, dice report, and a lamp and a dice frame named label
    // appended to the unsteady results file.
    virtual void WriteFrames(const std::u16string &label) = 0;
    // Every frame of the unsteady results file so far was written; a failure
    // was reported when it came.
    virtual bool FramesWritten() const = 0;
};

// The heat model over the solver's lamp and dice grids and its THeatRun: it
// hands the dice's powers to the heat run before each step and takes the
// temperatures back.
class TGridHeatModel : public THeatModel {
  public:
    TGridHeatModel(THeatRun &heat, TDice &dice) : heat(heat), dice(dice) {}

    bool SetupHeat(bool firstTime) override;
    double HeatStep(bool write, int innerIterations, double dt, double t, double tolerance) override;
    double HeatFirstStep() override;
    bool Stopped() const override { return heat.stopped; }
    double HeatResidual() const override { return heat.heatResidual; }
    void FillTemperature(double temperatureK) override;
    double TemperatureChange() override { return heat.lamp.TemperatureChange(); }
    double RelaxTemperature(double factor) override { return heat.lamp.RelaxTemperature(factor); }
    void RestoreTemperature() override { heat.lamp.CopyValue(u"T_old", u"T"); }
    double MeanLedTemperature() override { return heat.lamp.MeanLedTemperature(); }
    void CopyTemperatureToDice() override { heat.CopyTemperatureToDice(); }
    void UpdateDice() override;
    void UpdateHeterostructureWall() override { heat.UpdateHeterostructureWall(); }
    void MarkOutputValues(int runMode, bool unsteady, bool lightHeat) override;
    void WriteFrames(const std::u16string &label) override;
    bool FramesWritten() const override { return heat.framesWritten; }

    // The dice's powers, areas and temperatures into the heat run's list.
    void SyncDice();

    THeatRun &heat;
    TDice &dice;
};

// The steady and unsteady electro-thermal loops: heat steps alternate with the
// coupling of the dice to their currents (their own waveforms, or the driving
// circuit run over the step), the dice temperatures follow the solution and
// change the dice powers again. Times in ms (the circuit runs in s); the host
// procedures and flags are the solver's. A loop returns false when the
// stop-computations flag (or a failed heat set-up) ended it, or a stop-loop
// request came before the steady loop's first iteration (noHeatResult); its
// message is posted.
class TElectroThermal {
  public:
    TElectroThermal(TRunParameters &parameters, TSolverFlags &flags, TDice &dice, TCircuitRun &circuit,
                    THeatModel &heat)
        : parameters(parameters), flags(flags), dice(dice), circuit(circuit), heat(heat) {}

    bool RunSteady();
    bool RunUnsteady();

    // The dice powers over [t0, t1] (ms; both negative: over a whole period);
    // returns the time step that the dice allow.
    double CoupleCircuit(double t0, double t1);
    double CurrentTimeStep(double t) const;
    // What a solve of the driving circuit reads of the dice: their
    // temperatures and those their I-V curves were built at.
    static std::vector<double> CircuitInputs(const TDice &dice);
    // j = -1: every die emits with light power 1 (result 0); j = 1..n: only die
    // j, whose light power is returned.
    double SelectEmitting(int j);
    void PrintDiceTemperatures() const;
    void PrintThermalResistance() const;

    TRunParameters &parameters;
    TSolverFlags &flags;
    TDice &dice;
    TCircuitRun &circuit;
    THeatModel &heat;
    HeatIterationProc procedure2 = nullptr;
    HeatTimeProc procedure3 = nullptr;
    HeatTimeProc procedure4 = nullptr;
    PlainProc procedure5 = nullptr;
    // The largest peak current max(|c + a|, |c - a|) of the dice (mA).
    double peakCurrent = 0;
    double ledTemperature = 300;
    // 0 before the first circuit run of a loop, 1 after a successful one, 2
    // after every finished unsteady step: how the next circuit run starts.
    int circuitStarted = 0;
    // The dice inputs of the whole-period solve from a fresh start that the
    // circuit holds (the run's first solve), empty when none: the first fresh
    // whole-period coupling at the same inputs takes it instead of solving again.
    std::vector<double> heldPeriodSolve;
    // A circuit run of the coupling failed (the stop-coupling flag is set too).
    bool circuitFailed = false;
    // The dice carry the powers of their last coupling, not the light of the
    // emitting selection nor the zeros an unsteady loop starts from.
    bool powersCoupled = false;
    // A stop request ended the run before its loop computed anything: there is
    // no heat result to write.
    bool noHeatResult = false;
    // Of the last unsteady run: its steps and end time.
    int steps = 0;
    double time = 0;
    // The interval (ms) the dice powers were last averaged over, in a loop.
    double averagedFrom = 0, averagedTo = 0;

  private:
    void PostModeLine() const;
    bool CallProcedure5();
};
