#include "solver/run/ElectroThermal.h"

#include "phosphor/services/Wstring.h"
#include "platform/TextCursor.h"
#include "platform/Utf16.h"
#include "solver/model/DiceDrive.h"
#include "solver/model/ResultGrid.h"
#include "solver/model/ResultOutput.h"
#include "solver/model/SolverChannel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

void Post(const std::u16string &line) { SendMessageText(line); }

const char16_t *const NoHeatResultLine =
    u"No heat result was made: the run was stopped before its heat calculations; the result files of earlier "
    u"runs are unchanged.";

// A step that shrinks when the temperature hardly changes never reaches the
// end time: the growth factor must not shrink it.
std::u16string UnsteadyGrowthError(double increaseStep) {
    if (increaseStep >= 1 && std::isfinite(increaseStep))
        return u"";
    return FormatPattern(u"Error: Invalid growth factor of the unsteady time step (IncreaseStep=%ls): it must be at "
                         u"least 1.",
                         {FormatCompactText(increaseStep, 6)});
}

// The progress of a steady loop: how far the residual has come from the first
// iteration's towards the target, on a logarithmic scale; without a usable
// target or residual, the share of the iterations made.
double SteadyProgress(double target, double residual, double first, int iteration, int iterations) {
    const double byCount = 100.0 * iteration / std::max(iterations, 1);
    if (!(target > 0) || !(residual > 0) || !(first > 0) || first == target)
        return byCount;
    const double percent = 100 * (1 - std::log(target / residual) / std::log(target / first));
    return std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : byCount;
}

std::int64_t Percent(double x) { return static_cast<std::int64_t>(std::clamp(x, 0.0, 100.0)); }

// target := x source in the same group, the column made when missing (kept
// out of the results files).
void StoreScaled(TValueGroup &group, const std::u16string &source, const std::u16string &target, double x) {
    const int from = group.IndexOf(source);
    if (from < 0)
        return;
    std::vector<double> values = group.Item(from).data;
    for (double &v : values)
        v *= x;
    const int to = group.IndexOf(target);
    if (to >= 0) {
        group.Item(to).data = std::move(values);
        return;
    }
    const TValue &column = group.Item(from);
    group.Add(target, target, column.unit, target, values.data(), static_cast<int>(values.size()));
}

// target := sum over the dice of x_i "W_%i" in the same group.
void SumScaled(TValueGroup &group, const std::vector<double> &x, double factor) {
    TValue *sum = group.IndexOf(u"W") >= 0 ? &group.Item(group.IndexOf(u"W")) : nullptr;
    if (!sum)
        return;
    std::fill(sum->data.begin(), sum->data.end(), 0.0);
    for (std::size_t i = 1; i < x.size(); ++i) {
        const int at = group.IndexOf(FormatPattern(u"W_%i", {static_cast<int>(i)}));
        if (at < 0)
            continue;
        const std::vector<double> &part = group.Item(at).data;
        for (std::size_t k = 1; k < sum->data.size() && k < part.size(); ++k)
            sum->data[k] += factor * x[i] * part[k];
    }
}

}  // namespace

// ---- the heat model of the grids -----------------------------------------------------

void TGridHeatModel::SyncDice() {
    heat.dies.resize(Ix(std::max(dice.Count(), 0)));
    for (int i = 1; i <= dice.Count(); ++i) {
        const TDie &die = dice.Die(i);
        THeatDie &entry = heat.dies[Ix(i - 1)];
        entry.id = die.id;
        entry.block = die.block;
        entry.area = die.area;
        entry.heatPower = die.meanHeat;
        entry.lightPower = die.meanLight;
        entry.current = die.meanCurrent;
        entry.temperature = die.T;
    }
    heat.diceLightValid = dice.lightValid;
}

bool TGridHeatModel::SetupHeat(bool firstTime) {
    SyncDice();
    return heat.SetupHeat(firstTime);
}

double TGridHeatModel::HeatStep(bool write, int innerIterations, double dt, double t, double tolerance) {
    SyncDice();
    return heat.HeatStep(write, innerIterations, dt, t, tolerance);
}

double TGridHeatModel::HeatFirstStep() {
    SyncDice();
    const double led = heat.HeatFirstStep();
    for (int i = 1; i <= dice.Count(); ++i)
        dice.Die(i).T = heat.dies[Ix(i - 1)].temperature;
    dice.BuildIvCurves();
    return led;
}

void TGridHeatModel::FillTemperature(double temperatureK) {
    const int i = heat.lamp.cellValues.IndexOf(u"T");
    if (i >= 0)
        std::fill(heat.lamp.cellValues.Item(i).data.begin(), heat.lamp.cellValues.Item(i).data.end(), temperatureK);
}

void TGridHeatModel::UpdateDice() {
    SyncDice();
    heat.UpdateDiceTemperatures();
    for (int i = 1; i <= dice.Count(); ++i)
        dice.Die(i).T = heat.dies[Ix(i - 1)].temperature;
    dice.BuildIvCurves();
}

void TGridHeatModel::MarkOutputValues(int runMode, bool unsteady, bool lightHeat) {
    heat.runMode = runMode;
    heat.MarkOutputValues();
    if (!unsteady)
        return;
    TGrid &lamp = heat.lamp;
    lamp.cellValues.MarkForOutput(u"T", 0);
    lamp.nodeValues.MarkForOutput(u"T", 0);
    lamp.cellValues.MarkForOutput(u"I", 0);
    lamp.cellValues.MarkForOutput(u"T_show", 1);
    lamp.nodeValues.MarkForOutput(u"T_show", 1);
    if (lightHeat)
        lamp.cellValues.MarkForOutput(u"I_show", 1);
}

void TGridHeatModel::WriteFrames(const std::u16string &label) {
    if (heat.unsteadyFile.empty())
        return;
    SyncDice();
    heat.lamp.AverageSectors();
    const std::u16string report = heat.WriteDiceReport();
    heat.framesWritten = heat.framesWritten &&
                         heat.lamp.WriteResult(heat.unsteadyFile, "a", 0, 'A', label, u"Temperature", u"") &&
                         heat.dice.WriteResult(heat.unsteadyFile, "a", 0, 'P', label, u"Active Region", report);
}

// ---- coupling with the dice ------------------------------------------------------------

namespace {

// The run's stop reaches the circuit between its time steps, and the host sees
// the circuit solved (a period of millions of steps takes minutes).
const TSolverFlags *circuitFlags = nullptr;

bool OnCircuitStep(std::int32_t percent) {
    if (percent >= 0)
        SetProgress(std::min(percent, 100), 100);
    return !(circuitFlags && circuitFlags->stopComputations);
}

}  // namespace

std::vector<double> TElectroThermal::CircuitInputs(const TDice &dice) {
    std::vector<double> inputs;
    for (int i = 1; i <= dice.Count(); ++i) {
        inputs.push_back(dice.Die(i).T);
        inputs.push_back(dice.Die(i).curve.T);
    }
    return inputs;
}

double TElectroThermal::CoupleCircuit(double t0, double t1) {
    double end = t1;
    const bool held = circuitStarted == TCircuitRun::Fresh && t0 < 0 && t1 < 0 && !heldPeriodSolve.empty() &&
                      SameBits(heldPeriodSolve, CircuitInputs(dice));
    heldPeriodSolve.clear();
    if (dice.currentSettings == 1 && held) {
        circuitStarted = TCircuitRun::Restore;
    } else if (dice.currentSettings == 1) {
        const int stage = GetStage();
        const std::int64_t done = ProgressDone(), total = ProgressTotal();
        SetStage(StageCircuit);
        SetProgress(0, 100);
        circuitFlags = &flags;
        const bool solved =
            circuit.Run(circuitStarted, false, OnCircuitStep, nullptr, t1 * 0.001, dice.timeStep * 0.001);
        circuitFlags = nullptr;
        SetStage(stage);
        SetProgress(done, total);
        // Stopped: the run ends at its stop flag, with no failure to say.
        if (circuit.stopped) {
            flags.stopCoupling = true;
            return parameters.timeMax;
        }
        if (!solved) {
            circuitFailed = true;
            flags.stopCoupling = true;
            return parameters.timeMax;
        }
        circuitStarted = 1;
    } else if (t1 > 0 && t0 < t1) {
        end = 2 * t1 - t0;
    }
    dice.totalLight = dice.totalHeat = 0;
    dice.lightValid = true;
    const bool wholePeriod = t0 < 0 && t1 < 0;
    if (!wholePeriod) {
        averagedFrom = t0;
        averagedTo = end;
    }
    for (int i = 1; i <= dice.Count(); ++i) {
        TDie &die = dice.Die(i);
        TDie::AveragePowers(die.curve, die.meanCurrent, wholePeriod ? 0 : t0, wholePeriod ? die.waveform.period : end,
                            die.waveform, die.meanHeat, die.meanLight);
        dice.totalLight += die.meanLight;
        dice.totalHeat += die.meanHeat;
    }
    if (dice.totalLight < 1e-6)
        dice.lightValid = false;
    powersCoupled = true;
    return CurrentTimeStep(t1);
}

double TElectroThermal::CurrentTimeStep(double t) const {
    const double timeMax = parameters.timeMax;
    if (t < 0)
        return timeMax;
    if (dice.currentSettings == 1)
        return dice.circuitPeriod > 0 ? dice.circuitPeriod / 20 : timeMax;
    double step = timeMax;
    for (int i = 1; i <= dice.Count(); ++i) {
        const TDieCurrent &w = dice.Die(i).waveform;
        // Dice that carry next to nothing do not set the pace.
        if (std::max(std::fabs(w.c + w.a), std::fabs(w.c - w.a)) < 0.01 * peakCurrent)
            continue;
        double next = timeMax;
        w.NextStep(t, next);
        step = std::min(step, next);
    }
    return step;
}

double TElectroThermal::SelectEmitting(int j) {
    CoupleCircuit(-1, -1);
    powersCoupled = false;
    if (j == -1) {
        for (int i = 1; i <= dice.Count(); ++i)
            dice.Die(i).meanLight = 1;
        return 0;
    }
    if (j < 1 || j > dice.Count())
        return 0;
    for (int i = 1; i <= dice.Count(); ++i)
        if (i != j)
            dice.Die(i).meanLight = 0;
    return dice.Die(j).meanLight;
}

// ---- reports ---------------------------------------------------------------------------------

void TElectroThermal::PrintDiceTemperatures() const {
    const std::u16string dashes(47, u'-');
    Post(dashes);
    Post(u"Dice Temperatures:");
    for (int i = 1; i <= dice.Count(); ++i) {
        const TDie &die = dice.Die(i);
        Post(FormatPattern(u" T=%1.3lf    \"%ls\" - \"%ls\" ID=%i", {die.T, die.typeName, die.name, die.id}));
    }
    Post(dashes);
}

void TElectroThermal::PrintThermalResistance() const {
    // (area-weighted mean die temperature - ambient) / electric power of the dice.
    double areaSum = 0, weighted = 0;
    for (int i = 1; i <= dice.Count(); ++i) {
        areaSum += dice.Die(i).area;
        weighted += dice.Die(i).area * dice.Die(i).T;
    }
    const double power = dice.totalLight + dice.totalHeat;
    const double resistance =
        areaSum > 0 && power > 1e-16 ? (weighted / areaSum - parameters.ambientTemperature) / power : 0;
    Post(FormatPattern(u"Lamp Thermal Resistance:  %6.2lf K/W", {resistance}));
}

void TElectroThermal::PostModeLine() const {
    Post(u" ");
    Post(u"Mode: " + DriveModeText(dice.currentSettings));
}

bool TElectroThermal::CallProcedure5() {
    if (!flags.callProcedure5)
        return false;
    flags.callProcedure5 = false;
    if (procedure5)
        procedure5();
    return true;
}

// ---- the loops ------------------------------------------------------------------------------------

bool TElectroThermal::RunSteady() {
    TRunParameters &p = parameters;
    SetProgress(0, 100);
    p.runMode = 2 * p.lightHeat + 1;
    heat.MarkOutputValues(p.runMode, false, p.lightHeat != 0);
    heat.FillTemperature(p.ambientTemperature);
    ledTemperature = p.ambientTemperature;
    for (int i = 1; i <= dice.Count(); ++i)
        dice.Die(i).T = p.ambientTemperature;
    PostModeLine();
    Post(u"Starting Steady-State Calculations.");

    double percent = 0, firstResidual = 0;
    for (int i = 1; i <= p.steadyIterations; ++i) {
        CallProcedure5();
        if (flags.stopComputations) {
            Post(u"Stop steady-state calculations.");
            return false;
        }
        if (flags.stopLoop) {
            Post(u"Stop steady-state calculations.");
            // Before the first iteration the temperatures are the ambient's
            // still: no figure of the loop may be presented from them.
            if (i == 1) {
                noHeatResult = true;
                Post(NoHeatResultLine);
                return false;
            }
            break;
        }
        if (!heat.SetupHeat(false))
            return false;
        CoupleCircuit(-1, -1);
        SetStage(StageHeat);
        SetProgress(Percent(percent), 100);
        heat.HeatStep(false, p.iterations, -11, 1, p.residual);
        if (heat.Stopped()) {
            Post(u"Stop steady-state calculations.");
            return false;
        }
        const double change = i == 1 ? heat.TemperatureChange() : heat.RelaxTemperature(p.steadyRelaxation);
        ledTemperature = heat.MeanLedTemperature();
        heat.CopyTemperatureToDice();
        heat.UpdateDice();
        const double residual = heat.HeatResidual();
        if (procedure4)
            procedure4(i, ledTemperature, change);
        if (procedure2)
            procedure2(i, residual, p.steadyResidual);
        Post(FormatPattern(u" iteration = %3.1i  T = %6.2lf", {i, ledTemperature}));
        if (i == 1)
            firstResidual = residual;
        percent = SteadyProgress(p.steadyResidual, residual, firstResidual, i, p.steadyIterations);
        if (p.steadyResidual > residual)
            break;
    }
    heat.CopyTemperatureToDice();
    heat.UpdateHeterostructureWall();
    Post(u"Steady-State Calculations Completed.");
    PrintThermalResistance();
    PrintDiceTemperatures();
    SetStage(StageHeatDone);
    SetProgress(1, 1);
    return true;
}

bool TElectroThermal::RunUnsteady() {
    TRunParameters &p = parameters;
    const double timeMax = p.timeMax;
    if (!(timeMax > 0) || !std::isfinite(timeMax)) {
        Post(FormatPattern(u"Error: Invalid maximum time of unsteady calculations (TimeMax=%ls).",
                           {FormatCompactText(timeMax, 6)}));
        return false;
    }
    if (const std::u16string growth = UnsteadyGrowthError(p.increaseStep); !growth.empty()) {
        Post(growth);
        return false;
    }
    SetProgress(0, 100);
    p.runMode = 2 * p.lightHeat + 2;
    heat.MarkOutputValues(p.runMode, true, p.lightHeat != 0);
    flags.callProcedure5 = false;
    if (procedure5)
        procedure5();
    bool q = p.kvasi;

    // The first step: what the dice's waveforms allow, within a save interval.
    double dt = dice.TimeStep(timeMax / 10, q);
    if (p.limit)
        dt = std::min(dt, p.saveStep);
    const double a = q ? timeMax : CurrentTimeStep(1e-7);
    if (a > 1e-6 && a <= dt)
        dt = a;
    // A list of constant dice has no period: a whole-period step of 0 would never end.
    if (!(dt > 0))
        dt = p.limit && p.saveStep > 0 ? std::min(timeMax / 10, p.saveStep) : timeMax / 10;
    double t = 0, saved = 0;

    for (int i = 1; i <= dice.Count(); ++i)
        dice.Die(i).meanHeat = dice.Die(i).meanLight = 0;
    dice.totalLight = dice.totalHeat = 0;
    dice.lightValid = false;
    powersCoupled = false;

    PostModeLine();
    Post(FormatPattern(u"Maximum Time: %1.2lf.", {timeMax}));
    Post(u"Starting Unsteady Calculations.");
    ledTemperature = p.temperatureFile ? heat.HeatFirstStep() : heat.HeatStep(true, p.iterations, -1, 1, p.residual);
    if (heat.Stopped()) {
        Post(u"Stop unsteady calculations.");
        return false;
    }
    // A frame that cannot be written ends the run: the frames after it would be lost.
    if (!heat.FramesWritten())
        return false;
    if (procedure4)
        procedure4(0, ledTemperature, 0);
    Post(FormatPattern(u" time = %8.3lf  T = %6.2lf", {0.0, ledTemperature}));
    circuitStarted = 0;

    steps = 0;
    time = 0;
    bool last = false;
    while (!last) {
        ++steps;
        CallProcedure5();
        if (p.kvasi && !q)
            dt = std::max(dt, dice.TimeStep(dt, true));
        q = p.kvasi;
        if (flags.stopComputations) {
            Post(u"Stop unsteady calculations.");
            return false;
        }
        if (flags.stopLoop) {
            Post(u"Stop unsteady calculations.");
            break;
        }

        const double kept = dt;
        bool clipped = false;
        double t1 = t + dt;
        // A step that reaches the end time within rounding is the last one.
        if (t1 >= timeMax * (1 - 1e-12)) {
            dt = timeMax - t;
            t1 = timeMax;
            clipped = true;
        }
        if (p.limit && t1 > saved + p.saveStep) {
            dt = std::max(saved + p.saveStep - t, 0.00005);
            t1 = t + dt;
            clipped = true;
        }
        last = t1 >= timeMax;

        if (!heat.SetupHeat(false))
            return false;
        double allowed = CoupleCircuit(t, t1);
        if (q)
            allowed = timeMax;
        SetStage(StageHeat);
        SetProgress(Percent(100 * t1 / timeMax), 100);
        double led = heat.HeatStep(false, p.iterations, dt, t1, p.residual);
        if (heat.Stopped()) {
            Post(u"Stop unsteady calculations.");
            return false;
        }
        double change = std::max(heat.TemperatureChange(), std::fabs(led - ledTemperature));
        if (change < p.deltaMin && dt < 1e8)
            dt *= p.increaseStep;
        // Too large a change: the step is taken back and made again with half the length.
        while (change > p.deltaMax && dt > 0.00005 && !flags.stopCoupling) {
            clipped = false;
            heat.RestoreTemperature();
            dt /= 2;
            t1 = t + dt;
            last = false;
            allowed = CoupleCircuit(t, t1);
            if (q)
                allowed = timeMax;
            led = heat.HeatStep(false, p.iterations, dt, t1, p.residual);
            if (heat.Stopped()) {
                Post(u"Stop unsteady calculations.");
                return false;
            }
            change = std::max(heat.TemperatureChange(), std::fabs(led - ledTemperature));
        }
        if (procedure3)
            procedure3(steps, dt, t1);
        if (clipped)
            dt = kept;
        if (dt > allowed) {
            if (allowed > 1e-6) {
                dt = allowed - 1e-7;
            } else {
                const double next = CurrentTimeStep(t1 + 0.00001);
                if (next > 2e-6 && next < dt)
                    dt = next / 2;
            }
        }

        t = t1;
        time = t;
        circuitStarted = 2;
        Post(FormatPattern(u" time = %8.3lf  T = %6.2lf", {t, led}));
        ledTemperature = led;
        heat.CopyTemperatureToDice();
        heat.UpdateDice();
        heat.UpdateHeterostructureWall();
        if (t + 0.00005 > saved + p.saveStep || clipped) {
            saved += p.saveStep;
            // A step past a save time starts the intervals again from the step.
            if (t > saved + 0.001 * p.saveStep)
                saved = t;
            heat.WriteFrames(FormatPattern(u"time = %1.4lf", {t}));
            if (!heat.FramesWritten())
                return false;
        }
        if (procedure4)
            procedure4(t, ledTemperature, change);
    }
    Post(u"Unsteady Calculations Completed.");
    PrintDiceTemperatures();
    SetStage(StageHeatDone);
    SetProgress(1, 1);
    return true;
}

// ---- the solver's heat and circuit runs ----------------------------------------------------

std::u16string TSolver::CircuitSolver(const std::u16string &hostPath, const std::u16string &file,
                                      CircuitProgressProc progress, double temperatureK, double fullTimeS,
                                      double timeStepS) {
    // The circuit file replaces the LED types and the circuit that a started
    // job's dice refer to: that job cannot run any more.
    jobReady = false;
    std::u16string error = LoadLibraries(hostPath);
    if (error.empty())
        error = ReadProjectSections(file, false);
    if (error.empty())
        error = CircuitLedTypeRefusal();
    // A circuit whose every source is at 0 V or has a free end is refused
    // before its elements' check, as the drive refuses it: it would run to a
    // success of no power.
    if (error.empty())
        error = CircuitSupplyRefusal(circuit);
    if (error.empty())
        error = BuildCircuitDiodes(circuit, false, leds, temperatureK);
    if (error.empty())
        error = CheckCircuit(circuit);
    if (!error.empty()) {
        // The LED types' warnings are said before the refusal, as the lamp's run says them.
        std::u16string said;
        for (const std::u16string &warning : circuitRun.reportWarnings)
            said += u"Warning: " + warning + u"\n";
        circuitRun.reportWarnings.clear();
        return said + error;
    }
    const bool ran = circuitRun.Run(TCircuitRun::Fresh, false, progress, &file, fullTimeS, timeStepS);
    circuitRun.reportWarnings.clear();
    if (!ran)
        return circuitRun.error.empty() ? u"Error: Circuit solver has been crashed." : circuitRun.error;
    return u"";
}

std::u16string TSolver::CircuitLedTypeRefusal() {
    // The LED types weighed as the lamp's run and the project's check weigh
    // them: a fault of a type a diode of the circuit names refuses the run, one
    // of a type none names is said and left out; else the run would end with no
    // spectrum and no word. The circuit runs alone: no die holds a type.
    std::vector<TLed *> types;
    for (int i = 0; i < leds.Count(); ++i)
        types.push_back(&leds.Item(i));
    const circuit_text::LedTypeDiodes diodes = circuit.DiodesByLedType();
    const LedTypeFaults faults = FindLedTypeFaults(
        types, nullptr,
        [&](int i) -> std::optional<int> {
            const auto diode = diodes.find(leds.Item(i).name);
            return diode == diodes.end() ? std::nullopt : std::optional<int>(diode->second);
        },
        true);
    circuitRun.reportWarnings = faults.warnings;
    return faults.refusal.empty() ? u"" : u"Error: " + faults.refusal;
}

std::u16string TSolver::CircuitDriveRefusal(const std::u16string &hostPath, const std::u16string &file,
                                            double temperatureK) {
    // The circuit file replaces the LED types, the circuit and the dice of a
    // started job: that job cannot run any more.
    jobReady = false;
    driveRefusal.clear();
    if (!LoadLibraries(hostPath).empty() || !ReadProjectSections(file, false).empty())
        return u"";
    BuildLedTypeNames();
    if (dice.ReadFromFile(file) != 0 || dice.Count() < 1)
        return u"";
    for (int i = 1; i <= dice.Count(); ++i) {
        TDie &die = dice.Die(i);
        const int type = FindLedTypeName(die.typeName);
        if (type < 0)
            return u"";
        die.led = &leds.Item(type);
        die.T = temperatureK;
    }
    // Currents set by hand: their operating points on the I-V data at once.
    if (dice.currentSettings != 1) {
        for (int i = 1; i <= dice.Count(); ++i) {
            std::u16string message;
            TDie &die = dice.Die(i);
            if (!die.waveform.Parse(die.settings) || !die.waveform.Check(message))
                return u"";
        }
        return dice.BuildIvCurves() && !HandDriveHolds() ? driveRefusal : u"";
    }
    if (!CheckDiceAndCircuit())
        return driveRefusal;
    // The check answers at once: a period of very many steps is left to the
    // run's own first solve, and the check says it did not look.
    const double period = CircuitSourcePeriod(circuit);
    const double steps = period > 0 && dice.timeStep > 0 ? period / (dice.timeStep * 0.001) : 0;
    if (steps > CheckedCircuitSteps)
        return DriveNotCheckedStart +
               FormatPattern(u": its period takes %1.0lf time steps, more than the check solves (%i). The run solves "
                             u"it first and refuses it there if no LED die gets current or the I-V data break energy.",
                             {std::trunc(steps), static_cast<int>(CheckedCircuitSteps)});
    // The run's own first solve.
    if (!CoupleDiceOverPeriod())
        return driveRefusal;
    return u"";
}

bool TSolver::CoupleDiceOverPeriod() {
    driveRefusal.clear();
    TGridHeatModel model(heat, dice);
    TElectroThermal loops(parameters, flags, dice, circuitRun, model);
    loops.peakCurrent = peakCurrent;
    loops.CoupleCircuit(-1, -1);
    if (circuitRun.stopped) {
        SendMessageText(u"No result was made: the run was stopped while it solved the driving circuit; the result "
                        u"files of earlier runs are unchanged.");
        return false;
    }
    if (loops.circuitFailed && circuitRun.error.empty())
        SendMessageText(u"Error: Circuit solver has been crashed.");
    if (loops.circuitFailed)
        return false;
    // A circuit whose sources send no current forward through any die makes
    // nothing to run: said at its first solve, before any pass or loop.
    return DriveHolds();
}

bool TSolver::HandDriveHolds() {
    driveRefusal.clear();
    AverageHandPowers();
    return DriveHolds();
}

bool TSolver::DriveHolds() {
    const std::vector<TDarkDie> dark = DarkDice();
    if (dice.Count() > 0 && static_cast<int>(dark.size()) == dice.Count()) {
        driveRefusal = DarkDiceRefusal(dark);
        SendMessageText(u"Error: " + driveRefusal);
        return false;
    }
    return KeepsEnergy();
}

bool TSolver::KeepsEnergy() {
    driveRefusal = ImpossibleDriveRefusal(dice);
    if (driveRefusal.empty())
        return true;
    SendMessageText(u"Error: " + driveRefusal);
    return false;
}

std::vector<TDarkDie> TSolver::DarkDice() const {
    std::vector<TDarkDie> dark;
    // Set by hand: the same rule on the current's own operating point.
    if (dice.currentSettings != 1) {
        for (int i = 1; i <= dice.Count(); ++i) {
            const TDie &die = dice.Die(i);
            if (!DieIsDark(die))
                continue;
            const double peak = die.waveform.PeakCurrent();
            double v = 0, p = 0;
            if (peak > 0)
                die.curve.VoltageAndPower(peak, v, p);
            dark.push_back({&die,
                            die.waveform.Reversed() ? DarkCause::Reverse
                            : peak > 0              ? DarkCause::TooLittle
                                                    : DarkCause::NoCurrent,
                            v, true});
        }
        return dark;
    }
    for (int i = 1; i <= dice.Count(); ++i) {
        const TDie &die = dice.Die(i);
        if (!DieIsDark(die))
            continue;
        const TCircuitElement *chain = nullptr;
        for (int e = 1; e <= circuit.NElements() && !chain; ++e)
            if (circuit.Element(e).id == die.n && circuit.Element(e).type == ElementDiodeChain)
                chain = &circuit.Element(e);
        dark.push_back(circuitRun.DarkDie(die, chain));
    }
    return dark;
}

void TSolver::PostDrive() {
    SendMessageText(u" ");
    for (const std::u16string &line : DriveLines(dice, circuitRun.supplyPowerW))
        SendMessageText(line);
    // Dice the circuit leaves dark add nothing to the figures: said beside them.
    // A die switched off by hand is meant to be dark: no warning for it.
    std::vector<TDarkDie> dark = DarkDice();
    std::erase_if(dark, [](const TDarkDie &d) { return d.byHand && d.cause == DarkCause::NoCurrent; });
    if (!dark.empty())
        SendMessageText(DarkDiceLine(dark));
    for (int i = 1; i <= dice.Count(); ++i)
        if (OperatingPointExtrapolated(dice.Die(i)))
            for (const std::u16string &line : TakeIvWarning(dice.Die(i)))
                SendMessageText(line);
    // Beside the figures too: a die outside its I-V data makes them an extrapolation.
    for (int i = 1; i <= dice.Count(); ++i)
        if (const std::u16string line = ExtrapolationLine(dice.Die(i)); !line.empty())
            SendMessageText(line);
}

bool TSolver::InitTemperatures() {
    if (dice.currentSettings == 1) {
        const double period = CircuitSourcePeriod(circuit);
        dice.circuitPeriod = period > 0 ? period * 1000 : -1000;
    }
    THeatRun &h = heat;
    h.settings.ambientK = parameters.ambientTemperature;
    h.settings.alpha = parameters.alpha;
    h.settings.residual = parameters.residual;
    h.settings.iterations = parameters.iterations;
    h.heterostructure = heterostructureIndex;
    h.shares.clear();
    for (int i = 1; i <= overlap.NCells(); ++i) {
        const TCellOverlapEntry &entry = overlap.Entry(i);
        for (int k = 0; k < entry.count; ++k)
            h.shares.push_back({i, entry.rings[Ix(k)], entry.sectors[Ix(k)], entry.areas[Ix(k)]});
    }
    h.runMode = parameters.runMode;
    h.lightHeat = 0;
    h.stopComputations = &flags.stopComputations;
    h.stopCoupling = &flags.stopCoupling;
    h.procedure1 = procedure1;
    h.unsteadyFile = platform::Utf16ToUtf8(outputNames[2]);
    if (parameters.temperatureFile && parameters.runMode % 2 == 0 && !LoadTemperature()) {
        SendMessageText(FormatPattern(u"Error: Failed to load temperature from file '%ls'.",
                                      {parameters.temperatureFileName}));
        return false;
    }
    return h.InitTemperatures();
}

bool TSolver::LoadTemperature() {
    SendMessageText(u"Loading temperature from file:+");
    TextCursor in;
    if (!in.Open(platform::Utf16ToUtf8(parameters.temperatureFileName))) {
        SendMessageText(u"+file not file.");
        return false;
    }
    const int cells = lampGrid.whole.NCells();
    const int diceCells = diceGrid.whole.NCells();
    const int sectors = std::max(lampGrid.sectors, 1);
    TValue *lampT = lampGrid.cellValues.Get(u"T");
    TValue *diceT = diceGrid.cellValues.Get(u"T");
    auto holds = [](const TValue *column, long long entries) { return column && column->Count() > entries; };
    bool ok = holds(lampT, static_cast<long long>(sectors) * cells + diceCells) && holds(diceT, diceCells);
    TValue frame;
    // The dice temperatures first, into the dice grid and behind the lamp cells.
    ok = ok && ReadResultFrame(u"Active Region", u"#version 5", in, u"P", &diceGrid.whole, &frame, false).empty() &&
         frame.Count() > diceCells;
    if (ok) {
        for (int i = 1; i <= diceCells; ++i) {
            diceT->data[Ix(i)] = frame.data[Ix(i)];
            lampT->data[Ix(sectors * cells + i)] = frame.data[Ix(i)];
        }
    }
    for (int s = 1; ok && s <= sectors; ++s) {
        const std::u16string version = sectors > 1 ? u"#version 7" : u"#version 5";
        const std::u16string line =
            sectors > 1 ? FormatPattern(u"P Angle=%i", {static_cast<int>((s - 0.5) * 360 / sectors)}) : u"A";
        ok = ReadResultFrame(u"Temperature", version, in, line, &lampGrid.whole, &frame, false).empty() &&
             frame.Count() > cells;
        for (int j = 1; ok && j <= cells; ++j)
            lampT->data[Ix((s - 1) * cells + j)] = frame.data[Ix(j)];
    }
    SendMessageText(ok ? u"+Ok." : u"+Error.");
    return ok;
}

bool TSolver::PreliminaryRayTracing(TElectroThermal &loops) {
    if (parameters.nRays1 < 10) {
        parameters.lightHeat = 0;
        return true;
    }
    const std::int64_t savedRays = parameters.nRays;
    parameters.nRays = parameters.nRays1;
    SendMessageText(u" ");
    SendMessageText(u"Starting Preliminary Ray Tracing.");
    SendMessageText(std::u16string(47, u'-'));
    double scales = 0;
    std::int64_t traced = 0;
    std::vector<double> lights(Ix(dice.Count()) + 1, 0.0);
    // A stop in this pass ends the run: the heat loop needs the whole pass,
    // and what a loop that never ran would give is no result.
    auto stopped = [&] {
        if (!flags.stopComputations && !flags.stopLoop)
            return false;
        parameters.nRays = savedRays;
        if (!flags.stopComputations) {
            loops.noHeatResult = true;
            SendMessageText(NoHeatResultLine);
        }
        return true;
    };
    for (int i = 1; i <= dice.Count(); ++i) {
        if (stopped())
            return false;
        const double light = loops.SelectEmitting(i);
        const TDie &die = dice.Die(i);
        const std::u16string name = FormatPattern(u"I_%i", {i});
        const std::u16string perDie = FormatPattern(u"W_%i", {i});
        if (!(light > 1e-16)) {
            // A die switched off gives the lamp no light: its columns stay zero,
            // so that the heat steps find them.
            SendMessageText(std::fabs(die.meanCurrent) < 1e-6
                                ? FormatPattern(u"Ray Tracing for Die \"%ls\" - \"%ls\" ID=%i skipped: the die is "
                                                u"switched off (0 mA).",
                                                {die.typeName, die.name, die.id})
                                : FormatPattern(u"Ray Tracing for Die \"%ls\" - \"%ls\" ID=%i skipped: the die gives "
                                                u"no light at %ls.",
                                                {die.typeName, die.name, die.id,
                                                 CurrentText(die.meanCurrent)}));
            StoreScaled(lampGrid.cellValues, u"I", name, 0);
            for (int j = 1; j <= scene.NSurfaces(); ++j)
                StoreScaled(scene.Surface(j).values, u"W", perDie, 0);
            for (int j = 1; j <= lampGrid.bounds.Count(); ++j)
                StoreScaled(lampGrid.bounds.At(j).values, u"W", perDie, 0);
            continue;
        }
        // An emission that cannot be set up for a die that gives light ends the
        // run: the heat loop would go on without that die's light.
        if (!InitEmission()) {
            parameters.nRays = savedRays;
            return false;
        }
        scales += powerScale;
        SendMessageText(
            FormatPattern(u"Ray Tracing for Die \"%ls\" - \"%ls\" ID=%i", {die.typeName, die.name, die.id}));
        // The surfaces take this die's light alone.
        scene.ScaleSurfaceW(0);
        if (!TraceRays(3) || passLost) {
            parameters.nRays = savedRays;
            return false;
        }
        traced += raysTraced;
        // The heat that the light of die i alone leaves in the lamp, per watt of it.
        lampGrid.CopyValue(u"I", name);
        const double perWatt = 1 / light;
        lampGrid.cellValues.Scale(name, name, perWatt);
        // And what it brings to the surfaces and leaves on the bounds, per watt.
        lights[Ix(i)] = light;
        const double perRay = raysTraced > 0 ? 1 / static_cast<double>(raysTraced) : 0;
        for (int j = 1; j <= scene.NSurfaces(); ++j)
            StoreScaled(scene.Surface(j).values, u"W", perDie, perRay * perWatt);
        for (int j = 1; j <= lampGrid.bounds.Count(); ++j)
            StoreScaled(lampGrid.bounds.At(j).values, u"W", perDie, perWatt);
    }
    if (stopped())
        return false;
    parameters.nRays = savedRays;
    SendMessageText(u"Ray Tracing Completed.");
    powerScale = scales;
    SumSurfaceDieValues(lights);
    if (traced == 0)
        parameters.lightHeat = 0;
    return true;
}

void TSolver::SumSurfaceDieValues(const std::vector<double> &lights) {
    // The surfaces' "W" is a sum over the rays, finished with 1 / the rays of
    // the last pass when the results are written.
    const double rays = raysTraced > 0 ? static_cast<double>(raysTraced) : 1.0;
    for (int j = 1; j <= scene.NSurfaces(); ++j)
        SumScaled(scene.Surface(j).values, lights, rays);
    for (int j = 1; j <= lampGrid.bounds.Count(); ++j)
        SumScaled(lampGrid.bounds.At(j).values, lights, 1.0);
}

bool TSolver::HeatSolver(int mode) {
    if (mode < 1 || mode > 6) {
        SendMessageText(FormatPattern(u"Error: Invalid mode of heat solver (%i).", {mode}));
        EndRun();
        return false;
    }
    if (!jobReady) {
        SendMessageText(u"Error: Heat solver needs a project read by StartSolver first.");
        EndRun();
        return false;
    }
    const bool unsteady = mode % 2 == 0;
    if (unsteady && !(parameters.timeMax > 0 && std::isfinite(parameters.timeMax))) {
        SendMessageText(FormatPattern(u"Error: Invalid maximum time of unsteady calculations (TimeMax=%ls).",
                                      {FormatCompactText(parameters.timeMax, 6)}));
        EndRun();
        return false;
    }
    if (const std::u16string growth = UnsteadyGrowthError(parameters.increaseStep); unsteady && !growth.empty()) {
        SendMessageText(growth);
        EndRun();
        return false;
    }
    parameters.runMode = mode;
    parameters.lightHeat = mode >= 3 ? 1 : 0;
    ResultOutput().Begin(RunInputs());
    TGridHeatModel model(heat, dice);
    TElectroThermal loops(parameters, flags, dice, circuitRun, model);
    loops.procedure2 = procedure2;
    loops.procedure3 = procedure3;
    loops.procedure4 = procedure4;
    loops.procedure5 = procedure5;
    loops.peakCurrent = peakCurrent;
    loops.circuitStarted = 0;
    auto finish = [this](bool result) {
        heat.lampProblem.Destroy();
        heat.diceProblem.Destroy();
        EndRun();
        return result;
    };

    // The driving circuit's first solve says whether any die gets current,
    // before a temperature file is read or a pass is begun; the loops take it
    // for their own first solve while the dice are where it found them.
    bool ready = CheckDiceAndCircuit() && (dice.currentSettings != 1 || CoupleDiceOverPeriod());
    if (ready && dice.currentSettings == 1)
        loops.heldPeriodSolve = TElectroThermal::CircuitInputs(dice);
    ready = ready && InitTemperatures() && model.SetupHeat(true);
    if (ready && mode > 2) {
        loops.SelectEmitting(-1);
        ready = SetupFarField();
        if (ready && mode <= 4) {
            heat.AddDieSourceValues();
            ready = PreliminaryRayTracing(loops);
        }
        if (ready)
            flags.localConversionTemperature = true;
    }
    if (!ready)
        return finish(false);
    // Only the preliminary pass makes the per-die heat columns: without them
    // (modes 5 and 6) the light heats the lamp through nothing but the dice.
    heat.lightHeat = mode <= 4 && parameters.lightHeat ? 1 : 0;

    const bool looped = unsteady ? loops.RunUnsteady() : loops.RunSteady();
    // A run has one outcome: a loop that failed, a driving circuit that failed
    // in it, or results that could not all be written end the run before any
    // result is written, and the earlier results stay. A stop has said its word.
    if (!looped || loops.circuitFailed || ResultOutput().Failed()) {
        if (!ResultOutput().Failed() && !flags.stopComputations && !loops.noHeatResult) {
            if (loops.circuitFailed && circuitRun.error.empty())
                SendMessageText(u"Error: Circuit solver has been crashed.");
            else if (!looped)
                SendMessageText(u"Error: Heat calculations failed.");
        }
        return finish(false);
    }
    // A loop that ended before its first coupled step (no steady iterations,
    // or stopped at once) leaves the dice at the start temperatures: their
    // operating point there, not the light the emitting selection set.
    if (!loops.powersCoupled)
        loops.CoupleCircuit(-1, -1);
    // The final pass emits the light of the loop's last step. A drive that is
    // off there (a sine's negative half, a pulse's pause) leaves nothing to
    // trace, though the lamp lights in every period (checked before the run).
    bool darkAtEnd = unsteady && mode > 2 && loops.powersCoupled && dice.Count() > 0;
    for (int i = 1; i <= dice.Count() && darkAtEnd; ++i)
        darkAtEnd = DieIsDark(dice.Die(i));
    if (darkAtEnd) {
        SendMessageText(FormatPattern(
            u"Error: The LED dice are dark at the end of the unsteady run, %ls ms: their drive is off from %ls to %ls "
            u"ms, and the final ray tracing emits the light the dice give there. The lamp does light in each period "
            u"of its drive: set the end time (TimeMax) where the drive is on, or run heat mode 2 for the "
            u"temperatures alone.",
            {FormatCompactText(loops.time, 6), FormatCompactText(loops.averagedFrom, 6),
             FormatCompactText(loops.averagedTo, 6)}));
        return finish(false);
    }
    // The operating point the loop ended at, which the final pass emits with.
    // Its temperatures may have moved the dice where their data break energy.
    PostDrive();
    if (!KeepsEnergy())
        return finish(false);
    // The surfaces' share of the light at the powers the loop ended with, for
    // the results when no final pass replaces it.
    if (mode == 3 || mode == 4) {
        std::vector<double> lights(Ix(dice.Count()) + 1, 0.0);
        for (int i = 1; i <= dice.Count(); ++i)
            lights[Ix(i)] = dice.Die(i).meanLight;
        SumSurfaceDieValues(lights);
    }
    if (mode > 2 && !FinalRayTracing()) {
        if (!ResultOutput().Failed() && !flags.stopComputations)
            SendMessageText(u"Error: Final ray tracing failed.");
        return finish(false);
    }
    if (mode > 2)
        ComputeColour();
    const bool written = WriteResults(outputNames[0]);
    return finish(written);
}
