// beamrun: runs the solver library on a lamp project from the command line,
// as the outside solver front does: StartSolver with our own path, every
// parameter type, procedures, flags and the thread count, one run while
// another thread polls the progress, the LED temperatures, EndSolver; or
// CircuitSolver on the project's driving circuit. Then the lamp's figures and
// the files the run wrote.

#include "apps/beamrun/BeamrunOptions.h"
#include "apps/beamrun/CircuitTimes.h"
#include "apps/beamrun/MessageDisplay.h"
#include "apps/beamrun/ModuleOptions.h"
#include "apps/beamrun/ProjectFileCheck.h"
#include "apps/beamrun/ResultFiles.h"
#include "outside/solver/front/CircuitFile.h"
#include "outside/solver/front/LampFigures.h"
#include "outside/solver/front/RunDrive.h"
#include "outside/solver/front/RunEnd.h"
#include "outside/solver/front/RunHeat.h"
#include "outside/solver/front/RunRays.h"
#include "outside/solver/front/StopRequest.h"
#include "outside/solver/SolverSettings.h"
#include "platform/FileSizeSignal.h"
#include "platform/HeldTemporaries.h"
#include "platform/KeptPipes.h"
#include "platform/NumberText.h"
#include "platform/OpenMpWait.h"
#include "platform/ProgramFolder.h"
#include "platform/SectionText.h"
#include "platform/SharedLibrary.h"
#include "platform/Utf16.h"
#include "solver/run/BeamcoreExports.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The display is reached from the solver's callbacks, which carry no context.
TMessageDisplay *display = nullptr;

// The result files of the project, in fixed arrays that a signal's handler may read.
struct TResultName {
    char path[PATH_MAX] = {};
};
constexpr int MaxResults = 8;
TResultName resultNames[MaxResults];
int nResultNames = 0;
bool barAtSignal = false;

void WriteOut(const char *text) {
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t n = ::write(STDOUT_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

// The result sets settled in this process when the run began: one more
// means the run's own commit replaced its results.
unsigned settledBefore = 0;

bool OwnResultsSettled() { return platform::SettledSets() != settledBefore; }

// The last word of a run ended by a signal. Its results, once this run's
// commit settled (whether or not its kept earlier files are gone yet), stay:
// the files that commit put in place are listed as a stopped run lists them.
// Before that nothing of the run is on the disk (a set the signal put back is
// the earlier one), and a file another process made is never ours.
// Async-signal-safe.
void SayResultsAtSignal(int signal) {
    if (signal == SIGPIPE || !OwnResultsSettled())
        return;
    bool said = false;
    for (int i = 0; i < nResultNames; ++i) {
        const char *path = resultNames[i].path;
        if (!platform::SettledFile(path, settledBefore))
            continue;
        if (!said) {
            if (barAtSignal)
                WriteOut("\r\033[K");
            WriteOut(signal == SIGINT    ? "Stopped by the user"
                     : signal == SIGTERM ? "Ended by SIGTERM"
                     : signal == SIGHUP  ? "Ended by SIGHUP"
                                         : "Ended by a signal");
            WriteOut(" after these results were written whole; they are kept.\nResults:\n");
            said = true;
        }
        WriteOut("  ");
        WriteOut(path);
        WriteOut("\n");
    }
}

// Notes the result files of the project for SayResultsAtSignal.
void NoteResultsForSignals(const TResultFiles &files, bool bar) {
    for (const std::string &suffix : TResultFiles::Suffixes()) {
        const std::string path = files.Path(suffix);
        if (nResultNames == MaxResults || path.size() >= PATH_MAX)
            return;
        std::memcpy(resultNames[nResultNames++].path, path.c_str(), path.size() + 1);
    }
    barAtSignal = bar;
    settledBefore = platform::SettledSets();
    platform::SetLastWordAtSignal(SayResultsAtSignal);
}
// The drive the run states, for the lamp figures; the solver's message lock
// keeps its lines in order.
TRunDrive runDrive;
// The rays of the run's last pass, for the lamp figures.
TRunRays runRays;
// The thermal resistance the run states, with the dice's temperatures.
TRunHeat runHeat;
// The solver said it stopped a loop; the last such line. Read by the poller.
std::atomic<bool> loopStopped{false};
std::string lastStopLine;
// A heat loop completed, perhaps too quickly for the poller to see its stage.
std::atomic<bool> loopCompleted{false};
GetProgressIndexFn progressIndex = nullptr;
bool showProgress = true;

void OnMessage(const char16_t *line) {
    if (!display || !line)
        return;
    const std::string text = platform::Utf16ToUtf8(line);
    runDrive.Take(text);
    runRays.Take(text);
    runHeat.Take(text);
    if (!StopLineOfCompletion(text).empty())
        loopCompleted = true;
    if (IsLoopStopLine(text)) {
        loopStopped = true;
        lastStopLine = text.substr(0, text.find('\r'));
    } else if (!lastStopLine.empty() && StopLineOfCompletion(text) == lastStopLine) {
        // The loop the stop ended did not complete.
        lastStopLine.clear();
        return;
    }
    display->Line(text);
}

// Numbers into a line; the formats are ours, so printf's checks are not needed.
template <typename... Values>
std::string Printed(const char *format, Values... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// What a heat loop reports of its step, on the progress bar with the stage
// the loop is in (the poller may not have seen it yet in a short run).
void ShowLoop(const std::string &detail) {
    if (!display)
        return;
    if (progressIndex && showProgress) {
        std::int32_t stage = -1;
        const std::int32_t percent = progressIndex(&stage);
        display->Progress(stage, percent);
    }
    display->Detail(detail);
}

// The heat loops' procedures.
void OnHeatStepIteration(std::int32_t iteration, double residual, double tolerance) {
    ShowLoop("heat step iteration " + std::to_string(iteration) +
             Printed(", residual %.3g (tolerance %.3g)", residual, tolerance));
}

void OnSteadyIteration(std::int32_t iteration, double residual, double target) {
    ShowLoop("steady iteration " + std::to_string(iteration) + Printed(", residual %.3g (target %.3g)", residual, target));
}

void OnUnsteadyStep(double step, double stepMs, double timeMs) {
    ShowLoop(Printed("step %.0f, t = %.4g ms, dt = %.3g ms", step, timeMs, stepMs));
}

void OnLedTemperature(double, double temperatureK, double change) {
    ShowLoop(Printed("LED %.2f K, change %.3g K", temperatureK, change));
}

// Written by the handler on whichever thread takes the signal and read by the
// poller and the main thread: atomics (lock-free, so the handler may use them),
// where a volatile would be a data race.
std::atomic<int> interrupts{0};
// The first Ctrl-C came once the run's commit had settled: nothing was left to stop.
std::atomic<bool> stoppedAfterCommit{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int) {
    if (interrupts == 0 && OwnResultsSettled())
        stoppedAfterCommit = true;
    // A third Ctrl-C ends the program at once, removing the temporaries of
    // the results it was writing.
    if (interrupts.fetch_add(1) + 1 >= 2)
        platform::EndWithCleanupOn(SIGINT);
}

// The reader of beamrun's output went away (beamrun ... | head): beamrun ends
// as at SIGTERM, removing the temporaries of the results it was writing (and
// putting back a result set it was committing).
void OnBrokenPipe(int) {
    platform::EndWithCleanupOn(SIGPIPE);
    ::raise(SIGPIPE);
}

// The time loop of the circuit runs on our thread: its callback draws the
// progress and stops the loop at a Ctrl-C (the results so far are written).
bool OnCircuitProgress(std::int32_t step) {
    if (display && step >= 0)
        display->Progress(TMessageDisplay::CircuitStage, step);
    return interrupts == 0;
}

struct TSolverEntries {
    StartSolverFn startSolver = nullptr;
    EndSolverFn endSolver = nullptr;
    GetProgressIndexFn getProgressIndex = nullptr;
    SetParameterFn setParameter = nullptr;
    SetProcedureFn setProcedure = nullptr;
    SetFlagFn setFlag = nullptr;
    SetNumThreadFn setNumThread = nullptr;
    RayTracingFn rayTracing = nullptr;
    HeatSolverFn heatSolver = nullptr;
    GetLedTemperatureFn getLedTemperature = nullptr;
    CircuitSolverFn circuitSolver = nullptr;

    // "" or the name of the first entry that is missing.
    std::string Bind(const platform::SharedLibrary &library) {
        struct Entry {
            const char *name;
            void **slot;
        };
        const Entry entries[] = {
            {"StartSolver", reinterpret_cast<void **>(&startSolver)},
            {"EndSolver", reinterpret_cast<void **>(&endSolver)},
            {"GetProgressIndex", reinterpret_cast<void **>(&getProgressIndex)},
            {"SetParameter", reinterpret_cast<void **>(&setParameter)},
            {"SetProcedure", reinterpret_cast<void **>(&setProcedure)},
            {"SetFlag", reinterpret_cast<void **>(&setFlag)},
            {"SetNumThread", reinterpret_cast<void **>(&setNumThread)},
            {"RayTracing", reinterpret_cast<void **>(&rayTracing)},
            {"HeatSolver", reinterpret_cast<void **>(&heatSolver)},
            {"GetLedTemperature", reinterpret_cast<void **>(&getLedTemperature)},
            {"CircuitSolver", reinterpret_cast<void **>(&circuitSolver)},
        };
        for (const Entry &entry : entries) {
            *entry.slot = library.Symbol(entry.name);
            if (!*entry.slot)
                return entry.name;
        }
        return "";
    }
};

std::u16string U16(const std::string &text) { return platform::Utf8ToUtf16(text); }

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The circuit run, on a copy of the project that becomes the results file
// only when the run succeeded.
bool RunCircuit(const TSolverEntries &solver, const std::string &hostPath, const TBeamrunOptions &options,
                const TResultFiles &files, double temperatureK) {
    double fullTimeMs = 100, timeStepMs = 0.01;
    if (const std::string damaged = ReadCircuitTimes(ReadText(options.project), fullTimeMs, timeStepMs);
        !damaged.empty()) {
        display->Line(damaged);
        return false;
    }
    if (options.circuitTimeMs > 0)
        fullTimeMs = options.circuitTimeMs;
    if (options.circuitStepMs > 0)
        timeStepMs = options.circuitStepMs;
    const std::string results = files.Path("_circuit.txt");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(options.project, ec)) {
        display->Line("Error: File " + options.project + " not found.");
        return false;
    }
    TCircuitFile file;
    if (const std::string error = file.Prepare(options.project, results); !error.empty()) {
        display->Line(error);
        return false;
    }
    display->Line(Printed("Driving circuit: full time %.6g ms, time step %.6g ms.", fullTimeMs, timeStepMs));
    display->Progress(TMessageDisplay::CircuitStage, 0);
    const char16_t *answer = solver.circuitSolver(U16(hostPath).c_str(), U16(file.WorkPath()).c_str(),
                                                  OnCircuitProgress, temperatureK, fullTimeMs * 0.001,
                                                  timeStepMs * 0.001);
    const std::string error =
        file.Finish(answer ? platform::Utf16ToUtf8(answer) : "Error: no answer from CircuitSolver.");
    if (!error.empty()) {
        // The LED types' warnings come on lines of their own before the refusal.
        std::istringstream lines(error);
        for (std::string line; std::getline(lines, line);)
            display->Line(line);
        return false;
    }
    display->Line("Driving Circuit Completed.");
    // The report's warnings (dark dice, a die outside its I-V data, a stop
    // before the full time) go beside its figures on the screen too: the
    // circuit run has no message channel of its own.
    const TCircuitReport report = ReadCircuitReport(results);
    for (const std::string &line : report.warnings)
        display->Line(line);
    // The solver alone knows whether the stop ended its loop early.
    loopStopped = report.stopped;
    return true;
}

// The run of a job: parameters, procedures, flags, threads, then the run.
bool RunJob(const TSolverEntries &solver, const TBeamrunOptions &options) {
    bool parametersOk = true;
    for (int type = 1; type <= 3; ++type)
        parametersOk &= solver.setParameter(U16(options.ParameterText(type)).c_str(), type);
    if (!options.temperatureFile.empty())
        parametersOk &= solver.setParameter(U16(options.temperatureFile).c_str(), 4);
    solver.setProcedure(OnHeatStepIteration, OnSteadyIteration, OnUnsteadyStep, OnLedTemperature, nullptr);
    for (int type : options.flags)
        solver.setFlag(1, type);
    solver.setNumThread(options.threads);
    if (!parametersOk) {
        display->Line("Error: the run parameters were not taken.");
        return false;
    }
    return options.heatMode == 0 ? solver.rayTracing() : solver.heatSolver(options.heatMode);
}

// The lamp figures from the far-field and photometric files this run wrote,
// after the drive the run stated, with the rays its last pass lost.
void PrintLampFigures(const TResultFiles &files) {
    TLampFigures figures;
    if (!files.Written(".ffr") || !ReadLampFigures(files.Path(".ffr"), files.Written(".ies") ? files.Path(".ies") : "",
                                                   runDrive, runRays, figures))
        return;
    std::fputs(FormatLampFigures(figures).c_str(), stdout);
    // The colour rows say themselves why they have none.
    const std::string missing = MissingFluxReason(figures);
    if (missing == "no photometric file")
        std::printf(" (the flux figures come from the photometric file: --photometric-file=Y)\n");
    else if (!missing.empty())
        std::printf(" (no flux figures: %s)\n", missing.c_str());
}

}  // namespace

int main(int argc, char **argv) {
    platform::IgnoreFileSizeSignal();
    platform::PreferPassiveOpenMpWait(argv);
    const unsigned cores = std::thread::hardware_concurrency();
    const int threadsDefault = cores > 0 ? static_cast<int>(cores) : 1;
    TBeamrunOptions options;
    // The run settings the project holds, as the Solver page saved them, are
    // the defaults of this run; a setting the page would not take keeps the
    // solver's default, with a word.
    std::vector<std::string> settingsWarnings;
    std::string settingsUnread, settingsRefusal;
    const auto readProject = [&settingsWarnings, &settingsUnread, &settingsRefusal](const std::string &project) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(project, ec) || !IsProjectFile(project))
            return std::vector<std::string>();
        TSolverSettings stored;
        if (!LoadSolverSection(stored, project, "%Solver", &settingsWarnings, &settingsRefusal))
            return std::vector<std::string>();
        // Held only under a name in another case, the settings are not the run's: said, as the open says it.
        const std::string text = ReadText(project);
        if (const std::string note = platform::OtherCaseNote(text, "%Solver", text); !note.empty()) {
            settingsWarnings.push_back(note.substr(1) + " Its settings are not read: the run takes the defaults.");
            settingsUnread = note.substr(1);
        }
        return stored.Values();
    };
    const std::string usageError =
        ParseBeamrunOptions(std::vector<std::string>(argv + 1, argv + argc), threadsDefault, options, readProject);
    if (options.help) {
        std::fputs(BeamrunHelp(threadsDefault).c_str(), stdout);
        return 0;
    }
    if (!usageError.empty()) {
        std::fprintf(stderr, "beamrun: %s\nTry beamrun --help.\n", usageError.c_str());
        return 2;
    }
    // A setting the project gives twice with different values: neither is run.
    if (!settingsRefusal.empty()) {
        for (const std::string &warning : settingsWarnings)
            std::printf("Warning: The project's run settings: %s\n", warning.c_str());
        std::printf("Error: %s%s\n", settingsRefusal.c_str(), SettingsRefusalEnd);
        return 1;
    }

    platform::SharedLibrary library;
    std::string error;
    if (!library.LoadFromFolder(platform::ExecutableFolder(), "Beamcore", &error)) {
        std::fprintf(stderr, "beamrun: %s\n", error.c_str());
        return 3;
    }
    TSolverEntries solver;
    if (const std::string missing = solver.Bind(library); !missing.empty()) {
        std::fprintf(stderr, "beamrun: the solver library %s has no entry %s\n", library.Path().c_str(),
                     missing.c_str());
        return 3;
    }
    progressIndex = solver.getProgressIndex;
    showProgress = options.progress;
    // Where the caller ignores SIGPIPE, the output lost is all beamrun loses.
    if (struct sigaction pipe {}; ::sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, OnBrokenPipe);
    THostFolder hostFolder;
    const std::string hostPath =
        hostFolder.Prepare(platform::ExecutablePath(), options.photometricFile, options.lensFacets, error);
    if (hostPath.empty()) {
        std::fprintf(stderr, "beamrun: %s\n", error.c_str());
        return 1;
    }

    const TResultFiles files(options.project);
    // A long run must not end in results that cannot be written. A missing
    // project is the solver's to report; a file that is no project at all
    // (a picture) is ours, as the shell's.
    std::error_code projectError;
    if (std::filesystem::is_regular_file(options.project, projectError) && !IsProjectFile(options.project)) {
        std::printf("Error: %s is not a project file.\n", options.project.c_str());
        return 1;
    }
    const std::vector<std::string> suffixes = TResultFiles::SuffixesOfRun(
        options.heatMode, options.circuit,
        SavesPhotometricFile(ReadText(platform::ExecutableFolder() + "options.mod"), options.photometricFile));
    // Held from the check to the end of the run and its commit: another run
    // of the project's results is refused meanwhile.
    platform::ResultsLock resultsLock;
    if (const std::string refusal = files.Lock(resultsLock, suffixes); !refusal.empty()) {
        std::printf("Error: %s\n", refusal.c_str());
        return 1;
    }
    const std::vector<std::string> unwritable = !std::filesystem::is_regular_file(options.project, projectError)
                                                    ? std::vector<std::string>()
                                                    : files.Unwritable(suffixes, {options.temperatureFile});
    if (!unwritable.empty()) {
        for (const std::string &file : unwritable)
            std::printf("Error: Cannot write %s.\n", file.c_str());
        std::printf("Nothing was run: the results cannot be written beside the project.\n");
        return 1;
    }
    if (const std::string warning = files.KeptEarlierWarning(); !warning.empty())
        std::printf("%s\n", warning.c_str());
    for (const std::string &warning : settingsWarnings)
        std::printf("Warning: The project's run settings: %s\n", warning.c_str());
    TMessageDisplay shown(stdout, options.progress && ::isatty(STDOUT_FILENO));
    display = &shown;
    NoteResultsForSignals(files, options.progress && ::isatty(STDOUT_FILENO));
    std::signal(SIGINT, OnInterrupt);

    double temperatureK = 300;
    platform::ParseDouble(options.Value("T"), temperatureK);
    TStopRequest stop;
    bool ok = false;
    std::string startError;
    if (options.circuit) {
        ok = RunCircuit(solver, hostPath, options, files, temperatureK);
    } else {
        // The poller: progress, and Ctrl-C turned into the stop flags: the first
        // ends the current loop (its results are kept), the second stops at once.
        std::atomic<bool> running{true};
        std::thread poller([&] {
            int sent = 0;
            while (running) {
                std::int32_t stage = -1;
                const std::int32_t percent = solver.getProgressIndex(&stage);
                if (stop.Hold(stage, loopStopped))
                    solver.setFlag(1, 2);
                if (loopCompleted)
                    stop.LoopRan();
                for (const int seen = std::min(interrupts.load(), 2); sent < seen; ++sent)
                    if (const int type = stop.Press(stage); type >= 0)
                        solver.setFlag(1, type);
                if (options.progress)
                    shown.Progress(stage, percent);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        const char16_t *started = solver.startSolver(U16(hostPath).c_str(), U16(options.project).c_str(), OnMessage,
                                                     options.sectors, temperatureK);
        startError = started ? platform::Utf16ToUtf8(started) : "Error: no answer from StartSolver.";
        if (!startError.empty())
            shown.Line(startError);
        else if (interrupts == 0)
            ok = RunJob(solver, options);
        running = false;
        poller.join();
    }
    shown.Finish();
    display = nullptr;
    // A pipe the check kept open for results this run did not write.
    platform::CloseKeptPipeEnds();

    std::fflush(stdout);
    // A failed write leaves the earlier results, put back where the commit had
    // replaced them: none is this run's, even where a copy (a new file) went back.
    const bool writeFailed = !shown.WriteError().empty();
    const std::vector<std::string> written = writeFailed ? std::vector<std::string>() : files.WrittenFiles();
    std::printf("%s\n", BeamrunSettingsLine(options, settingsUnread).c_str());
    // A run that wrote nothing computed no temperature either (a stop before
    // its heat loop): the dice's start temperatures are no figures; nor does
    // a plain ray-tracing run compute one.
    if (!options.circuit && options.heatMode > 0 && startError.empty() && (ok || !written.empty())) {
        runHeat.SetDice(ReadDiceTemperatures(solver.getLedTemperature));
        std::fputs(FormatHeatFigures(runHeat).c_str(), stdout);
    }
    std::string endSolverText;
    if (!options.circuit) {
        if (const char16_t *ended = solver.endSolver())
            endSolverText = platform::Utf16ToUtf8(ended);
    }
    TRunEnd end;
    end.returned = ok;
    end.stops = interrupts;
    end.resultsKept = !written.empty();
    end.firstError = shown.FirstError();
    end.loopStopped = loopStopped;
    // A Ctrl-C the circuit's loop did not end left its results whole.
    end.stoppedAfterCommit = stoppedAfterCommit || (options.circuit && ok && !loopStopped);
    if (const std::string last = RunEndLine(end, endSolverText); !last.empty())
        std::printf("%s\n", last.c_str());
    if (!written.empty()) {
        std::printf("Results:\n");
        for (const std::string &line : files.WrittenFilesListed(options.heatMode))
            std::printf("  %s\n", line.c_str());
    }
    // The list is out: a signal from now says it no more.
    std::fflush(stdout);
    platform::SetLastWordAtSignal(nullptr);
    // Last, where a script's reader looks first.
    if (!writeFailed)
        PrintLampFigures(files);
    std::fflush(stdout);
    return end.Succeeded() ? 0 : 1;
}
