/*
 * Runs the solver library on a worker thread and hands what it says to the thread this object
 * lives on. Start binds the library, prepares the host folder, resets the state of the last run
 * and launches Work. The solver's callbacks and Work post events, which customEvent takes in turn,
 * while a timer polls the stage. The end event leads to Finish, which joins the worker before it
 * reads what the worker stored and reports the outcome. Abort ends a run without that report.
 */
#include "outside/solver/SolverRun.h"

#include "apps/beamrun/CircuitTimes.h"
#include "apps/beamrun/ResultFiles.h"
#include "outside/solver/front/CircuitFile.h"
#include "platform/HeldTemporaries.h"
#include "platform/PostedHandOver.h"
#include "platform/Utf16.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Registered on first use, not when the library is loaded.
QEvent::Type LineEventType() {
    // The static keeps the one number registered: a fresh registration at each call would give a
    // type that customEvent could not match.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
QEvent::Type EndEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
QEvent::Type ProgressEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Carries its own copy of the text, so the solver's buffer need not outlive the callback. Its
// separate type lets Stop and Poll deliver waiting lines alone, ahead of the other events.
struct LineEvent : QEvent {
    explicit LineEvent(std::string line) : QEvent(LineEventType()), line(std::move(line)) {}
    std::string line;
};

struct ProgressEvent : QEvent {
    explicit ProgressEvent(int percent) : QEvent(ProgressEventType()), percent(percent) {}
    int percent;
};

// The worker's last post. Qt delivers events of equal priority in order, so lines posted before it
// are taken before Finish runs.
struct EndEvent : QEvent {
    explicit EndEvent(bool ok) : QEvent(EndEventType()), ok(ok) {}
    bool ok;
};

// From the worker (or the solver's threads) to the GUI thread.
void Post(TSolverRun *run, QEvent *event) {
    // Counterpart of AfterPost in customEvent. The event must come from new, since postEvent takes
    // ownership and deletes it after delivery.
    platform::BeforePost(run);
    QCoreApplication::postEvent(run, event);
}

// The solver's callback carries no context; the library runs one job at a time.
std::atomic<TSolverRun *> activeRun{nullptr};

std::u16string U16(const std::string &text) { return platform::Utf8ToUtf16(text); }

// A file that cannot be opened reads as an empty text, with no error reported.
std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TSolverRun::TSolverRun(QObject *parent) : QObject(parent) {
    pollTimer.setInterval(100);
    QObject::connect(&pollTimer, &QTimer::timeout, this, [this] { Poll(); });
}

// A std::thread destroyed while still joinable terminates the program, so a run is ended and
// joined first.
TSolverRun::~TSolverRun() { Abort(); }

// The numbers are those GetProgressIndex stores, except CircuitStage, which customEvent passes for
// circuit progress. Anything else, such as the -1 that Poll starts from, reads as idle.
const char *TSolverRun::StageName(int stage) {
    switch (stage) {
    case 0: return "Starting";
    case 1: return "Reading the project";
    case 2: return "Ray tracing";
    case 3: return "Heat";
    case 4: return "Done";
    case 5: return "Colour";
    case 6: return "Writing results";
    case 7: return "Heat results";
    case 8: return "Emission set-up";
    case 9: return "Solving the driving circuit";
    case CircuitStage: return "Driving circuit";
    default: return "Idle";
    }
}

// Called by the solver during its loop; the answer false asks it to end. A negative percent posts
// nothing but still gets the stop answer.
bool TSolverRun::OnCircuitProgress(std::int32_t percent) {
    TSolverRun *run = activeRun.load();
    if (run && percent >= 0)
        Post(run, new ProgressEvent(percent));
    return run && !run->stopRequested;
}

void TSolverRun::OnSolverMessage(const char16_t *line) {
    if (TSolverRun *run = activeRun.load(); run && line)
        Post(run, new LineEvent(platform::Utf16ToUtf8(line)));
}

// Gives "" on success, else the text to show. Once the library is loaded, later calls return at
// once, whatever folder they name.
std::string TSolverRun::Bind(const std::string &folder) {
    if (library.IsLoaded())
        return "";
    const std::string file = platform::SharedLibraryFileName("Beamcore");
    std::error_code ec;
    // The error_code form does not throw: an unreadable or missing folder counts as not found.
    if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / file, ec)) {
        // Only the message loses the closing slash: "/opt/solver/" is shown as "/opt/solver",
        // while "/" alone stays.
        std::string shown = folder;
        if (shown.size() > 1 && shown.back() == '/')
            shown.pop_back();
        return file + " not found in " + shown + ".";
    }
    std::string error;
    if (!library.LoadFromFolder(folder, "Beamcore", &error))
        return "Error: " + error;
    struct Entry {
        const char *name;
        void **slot;
    };
    const Entry all[] = {
        {"StartSolver", reinterpret_cast<void **>(&entries.startSolver)},
        {"EndSolver", reinterpret_cast<void **>(&entries.endSolver)},
        {"GetProgressIndex", reinterpret_cast<void **>(&entries.getProgressIndex)},
        {"SetParameter", reinterpret_cast<void **>(&entries.setParameter)},
        {"SetFlag", reinterpret_cast<void **>(&entries.setFlag)},
        {"SetNumThread", reinterpret_cast<void **>(&entries.setNumThread)},
        {"RayTracing", reinterpret_cast<void **>(&entries.rayTracing)},
        {"HeatSolver", reinterpret_cast<void **>(&entries.heatSolver)},
        {"CircuitSolver", reinterpret_cast<void **>(&entries.circuitSolver)},
        {"GetLedTemperature", reinterpret_cast<void **>(&entries.getLedTemperature)},
    };
    for (const Entry &entry : all) {
        *entry.slot = library.Symbol(entry.name);
        // All entries or none: after a miss the library is unloaded and the pointers already
        // filled are cleared, so the next Bind starts afresh and no pointer into the unloaded
        // library remains.
        if (!*entry.slot) {
            const std::string path = library.Path();
            library.Unload();
            entries = Entries();
            return "Error: the solver library " + path + " has no entry " + entry.name + ".";
        }
    }
    return "";
}

// Gives "" when the run has started, else the reason it did not. The refusals come before any
// state of the last run is reset. The activeRun test also refuses when another TSolverRun object
// is at work.
std::string TSolverRun::Start(const Request &request) {
    if (Running() || activeRun.load())
        return "A run is going.";
    if (std::string error = Bind(request.folder); !error.empty())
        return error;
    std::string error;
    auto folder = std::make_unique<THostFolder>();
    Request prepared = request;
    prepared.hostPath = folder->Prepare(request.hostPath, request.photometricFile, request.lensFacets, error);
    if (prepared.hostPath.empty())
        return "Error: " + error;
    // Kept as a member because the worker uses the prepared path until it ends; Forget releases it
    // after the join.
    hostFolder = std::move(folder);
    results.emplace(request.project);
    stopRequested = false;
    stop = TStopRequest();
    firstError.clear();
    loopStopped = false;
    circuitLoopStopped = false;
    // Stop compares this count with the current one: a difference means a set of results was
    // settled since the start.
    settledAtStart = platform::SettledSets();
    stoppedAfterCommit = false;
    lastStopLine.clear();
    endSolverText.clear();
    circuitRun = request.circuit;
    circuitPercent = 0;
    drive = TRunDrive();
    rays = TRunRays();
    heat = TRunHeat();
    endDiceK.clear();
    // Set before the thread starts, as the callbacks drop their lines while it is null.
    activeRun = this;
    worker = std::thread([this, prepared] { Work(prepared); });
    pollTimer.start();
    // Shows the first stage now instead of after the first 100 ms.
    Poll();
    return "";
}

// CircuitSolver writes its results into the file it is given, so it works on a
// copy of the project that becomes the results file only after a run that succeeded.
bool TSolverRun::RunCircuit(const Request &request) {
    // These stand unless the project's text or the request replaces them. A request value of zero
    // or less counts as not given.
    double fullTimeMs = 100, timeStepMs = 0.01;
    ReadCircuitTimes(ReadText(request.project), fullTimeMs, timeStepMs);
    if (request.circuitFullTimeMs > 0)
        fullTimeMs = request.circuitFullTimeMs;
    if (request.circuitTimeStepMs > 0)
        timeStepMs = request.circuitTimeStepMs;
    const std::string results = TResultFiles(request.project).Path("_circuit.txt");
    TCircuitFile file;
    if (const std::string error = file.Prepare(request.project, results); !error.empty()) {
        OnSolverMessage(U16(error).c_str());
        return false;
    }
    char line[160];
    std::snprintf(line, sizeof line, "Driving circuit: full time %.6g ms, time step %.6g ms.", fullTimeMs, timeStepMs);
    OnSolverMessage(U16(line).c_str());
    // Blocks until the circuit is solved. The times go over in seconds: 100 ms becomes 0.1 and
    // 0.01 ms becomes 0.00001. A null answer is turned into an error text, so Finish does not take
    // it for success.
    const char16_t *answer = entries.circuitSolver(U16(request.hostPath).c_str(), U16(file.WorkPath()).c_str(),
                                                   OnCircuitProgress, request.temperatureK, fullTimeMs * 0.001,
                                                   timeStepMs * 0.001);
    const std::string error =
        file.Finish(answer ? platform::Utf16ToUtf8(answer) : "Error: no answer from CircuitSolver.");
    if (!error.empty()) {
        OnSolverMessage(U16(error).c_str());
        return false;
    }
    OnSolverMessage(u"Driving Circuit Completed.");
    // The solver alone knows whether the Stop ended its loop early.
    const TCircuitReport report = ReadCircuitReport(results);
    for (const std::string &warning : report.warnings)
        OnSolverMessage(U16(warning).c_str());
    // Stored by the worker and read by Finish only after the join, so it needs no lock.
    circuitLoopStopped = report.stopped;
    return true;
}

// The worker's body. Each path out, an exception included, posts one EndEvent, without which
// Finish would not run.
void TSolverRun::Work(Request request) {
    bool ok = false;
    try {
        if (request.circuit) {
            ok = RunCircuit(request);
            Post(this, new EndEvent(ok));
            return;
        }
        const char16_t *started =
            entries.startSolver(U16(request.hostPath).c_str(), U16(request.project).c_str(), OnSolverMessage,
                                request.sectors, request.temperatureK);
        // An empty text is success here; a null pointer is not, and gets an error text of its own.
        const std::string startError = started ? platform::Utf16ToUtf8(started) : "Error: no answer from StartSolver.";
        if (!startError.empty()) {
            OnSolverMessage(U16(startError).c_str());
        } else {
            // StartSolver clears the stop flag: a Stop that came before it is repeated.
            if (stopRequested)
                entries.setFlag(1, 0);
            // The &= does not short-circuit, so the remaining parameter sets are still passed
            // after one is refused. parameters[0] goes as type 1, parameters[2] as type 3.
            bool parametersOk = true;
            for (int type = 1; type <= 3; ++type)
                parametersOk &= entries.setParameter(U16(request.parameters[type - 1]).c_str(), type);
            // Type 2 switches the temperature file off, so type 4 comes last.
            if (!request.temperatureFile.empty())
                parametersOk &= entries.setParameter(U16(request.temperatureFile).c_str(), 4);
            for (int type : request.flags)
                entries.setFlag(1, type);
            entries.setNumThread(request.threads);
            // A Stop that came during the set-up skips the solving, and ok stays false.
            if (!parametersOk)
                OnSolverMessage(u"Error: the run parameters were not taken.");
            else if (!stopRequested)
                ok = request.heatMode == 0 ? entries.rayTracing() : entries.heatSolver(request.heatMode);
            // Read before EndSolver is called, and also after a solve that failed or was skipped.
            endDiceK = ReadDiceTemperatures(entries.getLedTemperature);
        }
        // Said by the front only for a run that succeeded: EndSolver gives it in every state.
        if (const char16_t *ended = entries.endSolver())
            endSolverText = platform::Utf16ToUtf8(ended);
    } catch (...) {
        OnSolverMessage(u"Error: Exception.");
        ok = false;
    }
    Post(this, new EndEvent(ok));
}

// Asks the run to end and returns without waiting; the end arrives later as an EndEvent.
void TSolverRun::Stop() {
    if (!CanStop())
        return;
    // The circuit's loop ends at its next report, and its results are written.
    if (!circuitRun) {
        // A heat loop that completed before this is known by its line.
        QCoreApplication::sendPostedEvents(this, LineEventType());
        // Press picks the flag from the stage of this moment; a negative result sets none.
        std::int32_t stage = -1;
        entries.getProgressIndex(&stage);
        if (const int type = stop.Press(stage); type >= 0)
            entries.setFlag(1, type);
    }
    // Judged at the first press only, since stopRequested is set right after it.
    if (!stopRequested && platform::SettledSets() != settledAtStart)
        stoppedAfterCommit = true;
    stopRequested = true;
}

// Called by the timer, by Start, and once more by Finish after the join, so that the final stage
// is shown too.
void TSolverRun::Poll() {
    // The circuit run reports through its callback instead.
    if (!library.IsLoaded() || circuitRun)
        return;
    std::int32_t stage = -1;
    const std::int32_t percent = entries.getProgressIndex(&stage);
    if (Running()) {
        // The lines the solver sent before this stage are taken first: a loop
        // stopped before it is known when the next loop starts.
        QCoreApplication::sendPostedEvents(this, LineEventType());
        if (stop.Hold(stage, loopStopped))
            entries.setFlag(1, 2);
        stop.Saw(stage, percent);
    }
    if (onProgress)
        onProgress(stage, percent);
}

// Both callers join the worker first: the host folder goes here, and clearing activeRun lets the
// next Start through.
void TSolverRun::Forget() {
    pollTimer.stop();
    activeRun = nullptr;
    hostFolder.reset();
}

void TSolverRun::Finish(bool ok) {
    // The worker has little left to do after posting its end, so this wait is short. What it
    // stored may be read from here on.
    if (worker.joinable())
        worker.join();
    heat.SetDice(endDiceK);
    if (circuitRun)
        loopStopped = circuitLoopStopped;
    // Comes before onFinished, so a handler there finds activeRun already cleared.
    Forget();
    Poll();
    TRunEnd end;
    end.returned = ok;
    // A circuit run counts one stop however often it was pressed; other runs count the presses.
    end.stops = circuitRun ? (stopRequested ? 1 : 0) : stop.Presses();
    end.resultsKept = results && !results->WrittenFiles().empty();
    end.firstError = firstError;
    end.loopStopped = loopStopped;
    // A Stop the circuit's loop did not end left its results whole.
    end.stoppedAfterCommit = stoppedAfterCommit || (circuitRun && ok && !loopStopped);
    if (const std::string last = RunEndLine(end, endSolverText); !last.empty() && onMessage)
        onMessage(last);
    if (onFinished)
        onFinished(end);
}

// Blocks the caller until the worker has ended. For a circuit run, stopRequested alone ends the
// loop, through the answer of OnCircuitProgress.
void TSolverRun::Abort() {
    if (!Running())
        return;
    // At once: nothing waits for the results.
    stopRequested = true;
    if (!circuitRun)
        entries.setFlag(1, 0);
    worker.join();
    Forget();
    // The worker's EndEvent may already be waiting; left in the queue it would call Finish for a
    // run that was given up.
    QCoreApplication::removePostedEvents(this);
}

void TSolverRun::customEvent(QEvent *event) {
    platform::AfterPost(this);
    if (event->type() == LineEventType()) {
        const std::string &line = static_cast<LineEvent *>(event)->line;
        // Matches the prefix at position 0 only, and the first such line is kept as the cause of
        // the failure.
        if (line.rfind("Error:", 0) == 0 && firstError.empty())
            firstError = line;
        if (!StopLineOfCompletion(line).empty())
            stop.LoopRan();
        if (IsLoopStopLine(line)) {
            loopStopped = true;
            // Cut at the carriage return, if there is one, so that it can equal the text
            // StopLineOfCompletion gives for the same loop.
            lastStopLine = line.substr(0, line.find('\r'));
        } else if (!lastStopLine.empty() && StopLineOfCompletion(line) == lastStopLine) {
            // The loop the stop ended did not complete.
            lastStopLine.clear();
            return;
        }
        // Reached by each line except the completion dropped above, so the figures do not take a
        // stopped loop for a completed one.
        drive.Take(line);
        rays.Take(line);
        heat.Take(line);
        if (onMessage)
            onMessage(line);
    } else if (event->type() == ProgressEventType()) {
        circuitPercent = static_cast<ProgressEvent *>(event)->percent;
        if (onProgress)
            onProgress(CircuitStage, circuitPercent);
    } else if (event->type() == EndEventType()) {
        Finish(static_cast<EndEvent *>(event)->ok);
    }
}
