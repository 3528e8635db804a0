#pragma once

#include "solver/heat/HeatProblem.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class TGrid;

// One LED die as the heat run sees it: its block in the dice grid, its area
// (mm^2) and the mean powers (W) and current (mA) of the last coupling
// interval, which the dice model fills in; the heat run writes back the
// temperature (K).
struct THeatDie {
    int id = 0;
    int block = 0;
    double area = 0;
    double heatPower = 0;
    double lightPower = 0;
    double current = 0;
    double temperature = 0;
};

// The run parameters of the heat runs, with their defaults.
struct THeatSettings {
    double ambientK = 300;      // "T"
    double alpha = 100000.0;    // "alpha", W/m^2/K, outer surfaces without a condition
    double residual = 0.001;    // "Residial", the inner-iteration tolerance
    int iterations = 10000;     // "Iter", inner iterations per heat step
};

// The heat set-up and the heat step over the lamp grid and the dice grid, and
// the coupling of the heat solution with the dice, the heterostructure bound
// and the result columns. The solver owns one, fills the dice, the overlap
// shares and the run state, and calls it from its runs.
//
// Bound conditions are read from the bounds: heatKind, and for kind 3 (and -1)
// heatValue1 = T0 (K), heatValue2 = ALPHA (W/m^2/K), heatValue3 = EPS; for
// kind 4 heatValue1 = the thermal resistance (m^2 K/W).
//
// Messages go to the host callback; failures return false (or 0 K from a
// stopped heat step, with stopped set).
class THeatRun {
  public:
    using IterationProc = void (*)(std::int32_t, double, double);

    THeatRun(TGrid &lampGrid, TGrid &diceGrid) : lamp(lampGrid), dice(diceGrid) {}

    // Start of a heat run: material properties at "T"; unconditioned bounds
    // become ambient (-1) or, on the axis, adiabatic (-2); the heterostructure
    // bound gets kind 10 and its nodes are marked again; LED temperature "T".
    bool InitTemperatures();
    // Builds the heat system (allocating it when first). False, with the
    // message posted, when the material parameters fail, an area is negative,
    // a resistance is invalid, the dice node rows fail or a row of the matrix
    // is not diagonally dominant with a non-zero diagonal.
    bool SetupHeat(bool firstTime);
    // One heat step: dt > 0 a time step in ms; -1 the start of an unsteady
    // run, -11 the steady loop (no heat capacity). Returns the LED temperature,
    // or 0 with stopped set when the stop-computations flag ended it: the
    // caller must test stopped before it uses the result or writes a frame.
    double HeatStep(bool write, int innerIterations, double dt, double t, double tolerance);
    // The start frame of an unsteady run whose temperatures were loaded.
    double HeatFirstStep();

    // "I_%i" per die on the lamp cells, zero.
    void AddDieSourceValues();
    // "I" = sum over the dice of light power x "I_%i".
    void SumDieSources();
    // The dice heat into the dice rows, and "Power" / "LightPower" of the
    // dice cells.
    void SetDiceHeatSources();
    // Every die's temperature: the mean over its block of the dice grid.
    void UpdateDiceTemperatures();
    // The dice temperatures carried to the heterostructure bound's walls and
    // nodes.
    void UpdateHeterostructureWall();
    // The dice grid's "T" from the dice unknowns of the lamp's "T".
    void CopyTemperatureToDice();

    // Surface-heat coupling of the grids: the dice power onto the
    // heterostructure bound's "W" (returns the sum of area x power), and the
    // power released on bounds into a lamp cell column (per area or per
    // volume), shared by kapa / area between the two cells of each edge. A
    // bound takes part when carriesPower is empty or says so (by bound index).
    double AddDicePowerToBound();
    void DistributeBoundPower(const std::u16string &name, bool perArea, const std::vector<bool> &carriesPower);
    // The grid part of the surface-heat coupling before results are written:
    // dice power onto the bound, "Qsurf1" and "Qsurf2", output marks. Returns
    // the power for the heterostructure surface.
    double ApplySurfaceHeat(const std::vector<bool> &carriesPower);
    // Output marks of the columns the result writers write, for the run mode.
    void MarkOutputValues();
    // The per-die report of the dice frames, in the report markup.
    const std::u16string &WriteDiceReport();

    TGrid &lamp;
    TGrid &dice;
    THeatProblem lampProblem{'Z'};
    THeatProblem diceProblem{'P'};
    THeatSettings settings;
    // Index of the heterostructure bound among the lamp's bounds, 0 for none.
    int heterostructure = 0;
    std::vector<TDiceShare> shares;
    std::vector<THeatDie> dies;
    int runMode = 1;
    int lightHeat = 0;
    bool diceLightValid = false;
    const std::atomic<bool> *stopComputations = nullptr;
    const std::atomic<bool> *stopCoupling = nullptr;
    IterationProc procedure1 = nullptr;
    // The unsteady results file the steps with write append their frames to.
    std::string unsteadyFile;

    double ledTemperature = 300;
    double heatResidual = 0;
    bool stopped = false;
    // Every frame of the unsteady results file since its start frame was
    // written (a failure is reported when it happens).
    bool framesWritten = true;
    double totalHeatPower = 0;
    double totalLightPower = 0;
    std::u16string report;

  private:
    void ReconstructFields();
    void WriteFrames(const std::u16string &label, bool start);
};
