#pragma once

#include "phosphor/model/Convers.h"
#include "phosphor/model/PhosphorList.h"
#include "solver/model/CellOverlap.h"
#include "solver/model/Dice.h"
#include "solver/model/DiceDrive.h"
#include "solver/model/GridModel.h"
#include "solver/model/LedTypes.h"
#include "solver/model/SolverChannel.h"
#include "solver/circuit/Circuit.h"
#include "solver/circuit/CircuitRun.h"
#include "solver/photometry/FarField.h"
#include "solver/heat/HeatRun.h"
#include "solver/rays/Scene.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class TElectroThermal;

// The host procedures of SetProcedure (slots 1 to 5).
using HeatIterationProc = void (*)(std::int32_t, double, double);  // slots 1, 2
using HeatTimeProc = void (*)(double, double, double);             // slots 3, 4
using PlainProc = void (*)();                                      // slot 5
// The progress callback of CircuitSolver: percent in, false to stop.
using CircuitProgressProc = bool (*)(std::int32_t);

// Run parameters: given their defaults once per process and kept from job to
// job (StartSolver does not reset them). A key missing from a SetParameter text
// keeps its value.
struct TRunParameters {
    // type 1
    std::int64_t nRays = 1000000;
    int nMesh = 50;
    double iMin = 0.01;
    double radius = 1000.0;
    double temperature = 300;  // "T", K
    double refractiveIndex = 1.0;
    int distribution = 0;
    // type 2
    double alpha = 100000.0;
    double t0 = 300;
    double residual = 0.001;
    int iterations = 10000;
    std::int64_t nRays1 = 100000;
    std::int64_t nRays2 = 100000;
    int steadyIterations = 100;
    double steadyRelaxation = 0.9;
    double steadyResidual = 0;
    int parallel = 0;
    // type 3
    double timeMax = 0;
    double saveStep = 1.0;
    double deltaMax = 1.0;
    double deltaMin = 0.1;
    double increaseStep = 1.2;
    double highStep = 5.0;
    bool limit = false;
    bool kvasi = false;
    // the others
    double ambientTemperature = 300;
    int sectors = 1;
    bool temperatureFile = false;
    std::u16string temperatureFileName;
    int runMode = 0;
    int lightHeat = 0;
    bool writeIes = false;
};

// The stop and mode flags: single bytes that another thread of the host may set
// during a run. A job starts with all of them clear: a stop of one job must not
// end the loops of the next.
struct TSolverFlags {
    void Clear();

    std::atomic<bool> stopComputations{false};
    std::atomic<bool> stopRayPass{false};
    std::atomic<bool> stopCoupling{false};
    std::atomic<bool> stopLoop{false};
    std::atomic<bool> callProcedure5{false};
    std::atomic<bool> localConversionTemperature{false};
};

// The one process-wide solver object. One job at a time: StartSolver, parameters,
// one run (which ends itself at stage 4 with the callback cleared), EndSolver.
// All texts are UTF-16; a returned text is empty on success, else the error line.
class TSolver {
  public:
    // Binds the outside libraries from the folder of the host path, stores the
    // callback and reports the project; then reads the project.
    std::u16string StartSolver(const std::u16string &hostPath, const std::u16string &project,
                               SolverMessageCallback callback, int sectors, double temperatureK);
    bool SetParameter(const std::u16string &text, int type);
    bool SetFlag(bool value, int type);
    // "T" of types 1 and 2: the ambient temperature and every die's.
    void SetAmbientTemperature(double temperatureK);
    int SetNumThread(int n);
    void SetProcedure(HeatIterationProc p1, HeatIterationProc p2, HeatTimeProc p3, HeatTimeProc p4,
                      PlainProc p5);
    bool RayTracing();
    bool HeatSolver(int mode);
    double GetLedTemperature(int die) const;
    // "" or the refusal, the LED types' warnings ("Warning: ..." lines) before it.
    std::u16string CircuitSolver(const std::u16string &hostPath, const std::u16string &file,
                                 CircuitProgressProc progress, double temperatureK, double fullTimeS,
                                 double timeStepS);

    // The steps of StartSolver (StartUp.cpp).
    std::u16string Start(SolverMessageCallback callback, const std::u16string &hostPath,
                         const std::u16string &project);
    std::u16string Setup(const std::u16string &project);
    // "%Functions", "%LED", "%Glowmix" and "%Conversion" (with phosphors) and
    // "%Electric" of a project or circuit file; "" or the error.
    std::u16string ReadProjectSections(const std::u16string &file, bool withPhosphors);
    // Both grids with their parameters, the materials and the dice; "" or the error.
    std::u16string ReadProject(const std::u16string &project);
    // The heterostructure bound, the dice grid placed on it and tied to the dice.
    std::u16string CheckHeterostructures();
    bool BuildCellOverlap(const TBound &heterostructure);
    // "" or the error naming the first die name that two die blocks of the
    // dice grid carry (a die cut in two); ledType[b] >= 0 for a die block b.
    std::u16string CutDie(const std::vector<int> &ledType) const;
    void BuildLedTypeNames();
    // Index of the LED type of that name (exact), -1 when none.
    int FindLedTypeName(const std::u16string &name) const;
    void Reset();
    // Ends a run: stage 4, run data released, callback cleared.
    void EndRun();

    // The dice against their drive before a run: false with the refusal said
    // (in circuit drive also kept in driveRefusal, without "Error: ").
    bool CheckDiceAndCircuit();
    // The files a run reads, which its results never replace: the project and
    // the temperature file given.
    std::vector<std::string> RunInputs() const;

    // The ray-tracing run (RayTracingRun.cpp). The dice's mean powers over
    // their own periods (a run without the driving circuit).
    bool AverageDicePowers();
    // The same for currents set by hand, at the dice's temperatures.
    void AverageHandPowers();
    // Far-field grid, heterostructure check and emission set-up.
    bool SetupFarField();
    // Phosphor tables and the emitter over the dice grid's cells: the power
    // scale and the rays of the next pass.
    bool InitEmission();
    // One pass: 0 main, 1 and 2 in the heat loops (2 adds to the previous
    // pass), 3 one die of the preliminary pass. False when stopped.
    bool TraceRays(int mode);
    // Colours of the far field and its derived columns.
    void ComputeColour();
    // Surface heat, output marks and surface values before results are written.
    void ApplySurfaceHeat();
    std::u16string WriteDiceReport();
    // Every results file of the run; false, with the error line, when one
    // cannot be written.
    bool WriteResults(const std::u16string &file);
    // The final pass after a heat loop with ray tracing ("Nray2" rays), from
    // clear far-field tallies once the coupled passes' far field is written.
    bool FinalRayTracing();

    // The electro-thermal runs and the circuit run (ElectroThermal.cpp): the
    // start of a heat run (a temperature field loaded for unsteady modes), the
    // per-die passes before the loops, and the dice powers over one period,
    // from the driving circuit in circuit mode.
    bool InitTemperatures();
    bool LoadTemperature();
    bool PreliminaryRayTracing(TElectroThermal &loops);
    // The surfaces' "W" and the bounds' "W" from the per-die columns "W_%i"
    // that the preliminary pass leaves (per watt of each die's light), with
    // the dice's light powers lights[i].
    void SumSurfaceDieValues(const std::vector<double> &lights);
    // The dice's powers over one period of the driving circuit, at the dice's
    // temperatures; false, with the error said, when the circuit failed,
    // leaves every die dark or drives one where its data break energy
    // (driveRefusal then holds why, without "Error: ").
    bool CoupleDiceOverPeriod();
    // False, with the refusal said and kept, when a die's I-V data give it
    // more light than electrical input: no figure would hold.
    bool KeepsEnergy();
    // Currents set by hand, weighed at once: false, with the refusal said and
    // kept, when every die is dark or one breaks energy.
    bool HandDriveHolds();
    // The dice's powers as the drive left them, solved or set by hand: false,
    // with the refusal said and kept, when every die is dark or one breaks energy.
    bool DriveHolds();
    // The dice the driving circuit leaves dark after its last run, with why;
    // none without the circuit.
    std::vector<TDarkDie> DarkDice() const;
    // "" or the circuit run's refusal of its LED types (FindLedTypeFaults, a
    // type used when a diode of the circuit names it); the warnings go to the
    // run's report.
    std::u16string CircuitLedTypeRefusal();
    // The editor's check of the driving circuit: the circuit file (functions,
    // LED types, circuit and LED linking) read and solved once over its period
    // at temperatureK, as a run's first solve; "" when light reaches a die or
    // the file cannot be read as the run reads it, else the run's refusal
    // (the circuit's own check included). Dice driven by hand are only
    // weighed on their I-V data (ImpossibleDriveRefusal).
    // A circuit whose period takes more than CheckedCircuitSteps steps is not
    // solved: the answer then says so.
    std::u16string CircuitDriveRefusal(const std::u16string &hostPath, const std::u16string &file,
                                       double temperatureK);
    static constexpr double CheckedCircuitSteps = 20000;
    // The dice's drive as the run computed it (mode, and each die's current,
    // voltage and power), then the warning of every die whose operating point
    // lies beyond its I-V table; every run posts it before its figures.
    void PostDrive();

    TRunParameters parameters;
    TSolverFlags flags;
    HeatIterationProc procedure1 = nullptr;
    HeatIterationProc procedure2 = nullptr;
    HeatTimeProc procedure3 = nullptr;
    HeatTimeProc procedure4 = nullptr;
    PlainProc procedure5 = nullptr;
    int nThreads = 50;
    std::u16string optionsPath;
    std::u16string projectFile;
    // heat, ray tracing, unsteady, far field, first far field, photometric file
    std::u16string outputNames[6];
    int heterostructureId = -1;
    // Where the heterostructure was looked for, named when it is not found.
    std::u16string heterostructurePlace;
    int heterostructureIndex = 0;  // among the lamp grid's bounds, 0 none
    int lensFacets = 0;            // of a faceted lens, 0 none
    double peakCurrent = 0;        // largest die current of the waveforms, mA
    bool jobReady = false;
    std::u16string driveRefusal;
    TGrid lampGrid;
    TGrid diceGrid;
    TDice dice;
    TLedList leds;
    std::vector<std::u16string> ledTypeNames;
    TPhosphorList phosphors;
    TConversList media;
    TCircuit circuit;
    TScene scene;
    TCellOverlap overlap;
    // The heat set-up and step over the two grids, and the circuit's time loop.
    THeatRun heat{lampGrid, diceGrid};
    TCircuitRun circuitRun{circuit};
    // Far field, photometric tallies and the state of the last ray pass.
    TFarField farField;
    TIesTallies ies;
    double powerScale = 1.0;     // W per unit of ray weight x eV
    std::int64_t passRays = 0;   // rays of the next pass (from the emission set-up)
    std::int64_t raysTraced = 0; // rays traced by the last pass
    bool passStopped = false;    // the last pass ended early
    bool passLost = false;       // the last pass ended on too many lost rays

    static constexpr int MaxThreads = 256;
};

// The process-wide solver (made on first use).
TSolver &Solver();

// Binds Sectext and Curvebank from the folder of the host path and fills the
// message catalog; "" or the error line.
std::u16string LoadLibraries(const std::u16string &hostPath);
// The six result names after the project path without the extension of its
// file name.
void MakeOutputNames(const std::u16string &project, std::u16string (&names)[6]);
