#pragma once

#include "phosphor/services/Tables.h"
#include "solver/circuit/Circuit.h"
#include "solver/heat/BiCGStab.h"
#include "solver/heat/SparseMatrix.h"
#include "solver/model/DiceDrive.h"

#include <cstdint>
#include <string>
#include <vector>

// The progress callback of a circuit run: the percent of the history's columns
// recorded (1 to 99 inside the loop, 100 at its last step, 0 before it, -1
// after it); false stops the run. A run so ended before its full time heads its "#Report" with
// circuit_text::StoppedRunLine.
using CircuitProgress = bool (*)(std::int32_t);

// The time loop of the driving circuit: at every step a damped Newton iteration
// finds the node potentials (capacitors and inductors as backward-Euler
// companion conductances, diode chains by their LED curves, ideal sources and
// ground nodes held fixed), switches change state at their times, and the
// potentials and currents go into the circuit's history. Afterwards the diode
// chains' dice get their current tables and, when a file is given, the result
// sections "#TimeDependency", "#Report" and "#Spectrum" are written.
//
// Units: circuit time in seconds, history time in ms, volts, amperes. The run
// keeps the circuit's state (time, potentials, currents, history) so that the
// electro-thermal runs can continue it. Failures return false with the reason
// posted to the host where there is one; a Newton iteration that does not
// converge keeps its last potentials and the run goes on.
class TCircuitRun {
  public:
    // Runs of mode 0 start afresh at t = 0; mode 1 goes back to the last
    // accepted state; any other mode accepts the present state and goes on.
    enum Mode : int { Fresh = 0, Restore = 1, Continue = 2 };

    // History limits: more columns, or more recorded values, are refused.
    static constexpr long long MaxColumns = 10000000;
    static constexpr long long MaxValues = 100000000;
    // A periodic run that reaches no periodic state ends after this many periods.
    static constexpr int MaxPeriods = 1000;

    explicit TCircuitRun(TCircuit &circuit) : circuit(circuit) {}
    TCircuitRun(const TCircuitRun &) = delete;
    TCircuitRun &operator=(const TCircuitRun &) = delete;

    // Steps the circuit to the end time h (s) with the step d (s): full-time
    // mode when h is not before the present time and periodic is clear, else
    // until a periodic steady state. True when the dice current tables (and
    // the result file, when one is given) were made.
    bool Run(int mode, bool periodic, CircuitProgress progress, const std::u16string *file, double h, double d);

    // The Newton iteration at the present time; the Newton steps used go to
    // steps (1000 when it did not converge).
    void SolveTime(double tolerance, double second, int &steps);
    // One Newton step: assembles and solves the linearised node equations;
    // returns the root mean square change of the potentials.
    double SolveStep();
    // With the solution: V moves 0.99 of the way to it and dV/dt follows;
    // then ground nodes and ideal sources are set. Returns the largest change.
    // Without: outputTolerance = 0.85 of the largest change, at least 1e-6.
    double UpdatePotentials(bool withSolution, double *outputTolerance = nullptr);

    // Switches whose time lies in (t - dt, t] flip; the nodes are renumbered.
    void ToggleSwitches();
    // The latest switch time (s) inside (from, to), -1 when none.
    double LastSwitchTime(double from, double to) const;
    void AcceptStep();
    void RestoreStep();
    // Node potentials, derivatives, currents and voltages zeroed, t = 0,
    // switches in their initial states; the matrix and work made for the nodes.
    bool AllocateState();
    // Node series get V, element series the currents (kept as previous
    // currents), the time series t in ms.
    void RecordColumn(int column);
    // Every diode chain's dice get the chain's current over the columns as
    // their current table; false at the first failure.
    bool FillDieCurrents(int first, int last);
    // The three result sections over the last f columns.
    bool WriteResults(const std::u16string &file, int f);
    // Why die, dark, gives no light: from the forward voltage of its chain (the
    // die's LED element, or none) over the columns the last run recorded.
    TDarkDie DarkDie(const TDie &die, const TCircuitElement *chain) const;
    // error := why file could not be written; false.
    bool CannotWrite(const std::u16string &file);
    // The mean power (W) of every element (entry e) over the last f recorded
    // columns; with fewer columns, over those there are.
    std::vector<double> MeanElementPowers(int f) const;

    TCircuit &circuit;
    TSparseMatrix matrix;
    TSolveWork work;
    // Of the last run: steps per period, completed periods, the last period
    // changes, Newton steps of the last time step and the fewest and most of
    // any step, and whether the progress callback ended it before its end (a
    // stop answered at the last step leaves the run whole: not stopped).
    int stepsPerPeriod = 1;
    int periods = 0;
    double elementChange = 1;
    double nodeChange = 1;
    // The reason the last run failed, when it gave one.
    std::u16string error;
    // Said beside the report's figures after "Warning: " (set by the caller
    // for one run: the circuit run alone has no message channel).
    std::vector<std::u16string> reportWarnings;
    int newtonSteps = 0;
    int fewestNewtonSteps = 0;
    int mostNewtonSteps = 0;
    bool stopped = false;
    // What the circuit's resistors, capacitors, diode chains and inductors
    // take over the last period of the last run (W): the power its sources
    // give.
    double supplyPowerW = 0;

  private:
    bool AllocateHistory(int columns);
    // What a solve starts from and leaves (potentials, currents, the start of
    // the linear solve, the chains' operating points), to compare bit for bit.
    void SolveState(std::vector<double> &state) const;
    bool stop = false;
};

// 1/"W" (s) of the last ideal source with a sine or pulse waveform, -1 when none.
double CircuitSourcePeriod(const TCircuit &circuit);

// Equal bit for bit: a zero's sign and a NaN count, as they would in the figures.
bool SameBits(const std::vector<double> &a, const std::vector<double> &b);

// The trapezoidal mean over the columns first..last against the time series
// replaces column 0 of every element (node) series; returns the largest change
// of a column 0.
double ElementPeriodChange(TCircuitHistory &history, int first, int last);
double NodePeriodChange(TCircuitHistory &history, int first, int last);

// The sum of the spectra, each times its weight, on one wavelength grid that
// covers them all with the finest of their steps (0 outside a spectrum's own
// range); the spectra themselves are not changed. An empty table when none has
// values.
struct TWeightedSpectrum {
    const Tarray_one *spectrum;
    double weight;
};
void SumSpectra(const std::vector<TWeightedSpectrum> &parts, Tarray_one &sum);
