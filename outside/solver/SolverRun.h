#pragma once

#include "apps/beamrun/ModuleOptions.h"
#include "apps/beamrun/ResultFiles.h"
#include "outside/solver/front/RunDrive.h"
#include "outside/solver/front/RunEnd.h"
#include "outside/solver/front/RunHeat.h"
#include "outside/solver/front/RunRays.h"
#include "outside/solver/front/StopRequest.h"
#include "platform/SharedLibrary.h"
#include "solver/run/BeamcoreExports.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One run of the solver library libBeamcore.so at a time, driven from the GUI
// thread: StartSolver, every parameter, the flags, the thread count and the run
// itself on a worker thread, EndSolver at its end (or CircuitSolver alone on a
// copy of the project for a circuit run). Module options that differ from the
// program folder's "options.mod" reach the solver through a private host
// folder, as beamrun does. A 100 ms timer polls the stage and the
// progress. The solver's message lines, which come from its threads, are posted
// to this object and handed on in the GUI thread, as are the progress and the
// end of the run; nothing here touches a widget. Stop works as beamrun's
// Ctrl-C: the first ends the current loop and keeps what the run computed,
// the second stops at once. The last line of a run says how it ended; the
// solver's "End solver: Ok." only comes after a run that succeeded.
class TSolverRun : public QObject {
  public:
    struct Request {
        std::string folder;    // the program folder holding libBeamcore.so
        std::string hostPath;  // StartSolver's host path (its folder is `folder`)
        std::string project;
        std::string parameters[3];    // SetParameter texts of types 1, 2 and 3
        std::string temperatureFile;  // SetParameter type 4 when not empty
        int threads = 1;
        int sectors = 1;
        double temperatureK = 300;
        int heatMode = 0;  // 0: RayTracing, 1..6: HeatSolver of that mode
        std::vector<int> flags;  // SetFlag types set on before the run
        std::string photometricFile;  // "", "Y" or "N": the module option SaveIES
        int lensFacets = -1;          // -1 as options.mod says, 0 round, 3..20 facets
        bool circuit = false;         // CircuitSolver in place of a run
        double circuitFullTimeMs = 0;  // 0: the project's own
        double circuitTimeStepMs = 0;
    };

    std::function<void(const std::string &line)> onMessage;
    std::function<void(int stage, int percent)> onProgress;
    // After the run's last line went to onMessage.
    std::function<void(const TRunEnd &end)> onFinished;

    explicit TSolverRun(QObject *parent = nullptr);
    // A running job is stopped and waited for.
    ~TSolverRun() override;

    // Starts the run: "" when it started, else why not (the library cannot be
    // loaded or bound, the private host folder cannot be made, a run is going).
    std::string Start(const Request &request);
    // A stop request of the user (see the class comment).
    void Stop();
    bool Running() const { return worker.joinable(); }
    bool StopRequested() const { return stopRequested; }
    // The stop requested so far keeps the results the run computed.
    bool StopKeepsResults() const { return circuitRun ? stopRequested.load() : stop.KeepsResults(); }
    // How far the loop of the run came: after a Stop that keeps the results,
    // where that Stop ended its loop.
    int LoopPercent() const { return circuitRun ? circuitPercent : stop.LoopPercent(); }
    // The drive the run stated for its dice, from its message lines.
    const TRunDrive &Drive() const { return drive; }
    // The rays of the run's last pass, from its summary lines.
    const TRunRays &Rays() const { return rays; }
    // The dice's temperatures at the run's end (once it has ended) and the
    // thermal resistance it stated.
    const TRunHeat &Heat() const { return heat; }
    // A further Stop would change something.
    bool CanStop() const { return Running() && (circuitRun ? !stopRequested : stop.CanPressAgain()); }
    // Stops a running job and waits for its end (its events are dropped).
    void Abort();

    // The stage shown while the driving circuit runs (not one of the solver's).
    static constexpr int CircuitStage = 100;
    // The words for a stage of GetProgressIndex.
    static const char *StageName(int stage);

  protected:
    void customEvent(QEvent *event) override;

  private:
    struct Entries {
        StartSolverFn startSolver = nullptr;
        EndSolverFn endSolver = nullptr;
        GetProgressIndexFn getProgressIndex = nullptr;
        SetParameterFn setParameter = nullptr;
        SetFlagFn setFlag = nullptr;
        SetNumThreadFn setNumThread = nullptr;
        RayTracingFn rayTracing = nullptr;
        HeatSolverFn heatSolver = nullptr;
        CircuitSolverFn circuitSolver = nullptr;
        GetLedTemperatureFn getLedTemperature = nullptr;
    };

    static void OnSolverMessage(const char16_t *line);
    static bool OnCircuitProgress(std::int32_t percent);
    bool RunCircuit(const Request &request);
    std::string Bind(const std::string &folder);
    void Work(Request request);
    void Poll();
    void Finish(bool ok);
    void Forget();

    platform::SharedLibrary library;
    Entries entries;
    std::thread worker;
    std::atomic<bool> stopRequested{false};
    TStopRequest stop;  // the GUI thread's only
    std::string firstError;
    bool loopStopped = false;  // the solver said it stopped a loop
    // The circuit solver's own word on it, written by the worker alone and
    // read after the join, so the GUI thread never shares it mid-run.
    bool circuitLoopStopped = false;
    unsigned settledAtStart = 0;      // platform::SettledSets when the run began
    bool stoppedAfterCommit = false;  // the first Stop came once its results were committed
    std::string lastStopLine;  // the last such line, to leave out its loop's completion
    // EndSolver's text, set by the worker before it posts the end.
    std::string endSolverText;
    QTimer pollTimer;
    std::unique_ptr<THostFolder> hostFolder;
    std::optional<TResultFiles> results;  // as they were before the run
    bool circuitRun = false;
    int circuitPercent = 0;
    TRunDrive drive;
    TRunRays rays;
    TRunHeat heat;
    // Read by the worker before EndSolver, taken into heat once it has ended.
    std::vector<double> endDiceK;
};
