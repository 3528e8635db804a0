// beamrun: runs the solver library on a lamp project from the command line,
// as the outside solver front does: StartSolver with our own path, every
// parameter type, the thread count, one run while another thread polls the
// progress, the LED temperatures, EndSolver.

#include "apps/beamrun/BeamrunOptions.h"
#include "apps/beamrun/MessageDisplay.h"
#include "platform/NumberText.h"
#include "platform/ProgramFolder.h"
#include "platform/SharedLibrary.h"
#include "platform/Utf16.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using MessageFn = void (*)(const char16_t *);
using StartSolverFn = const char16_t *(*)(const char16_t *, const char16_t *, MessageFn, std::int32_t, double);
using EndSolverFn = const char16_t *(*)();
using GetProgressIndexFn = std::int32_t (*)(std::int32_t *);
using SetParameterFn = bool (*)(const char16_t *, std::int32_t);
using SetFlagFn = bool (*)(std::int32_t, std::int32_t);
using SetNumThreadFn = std::int32_t (*)(std::int32_t);
using RayTracingFn = bool (*)();
using HeatSolverFn = bool (*)(std::int32_t);
using GetLedTemperatureFn = double (*)(std::int32_t);

// The display is reached from the solver's callback, which carries no context.
TMessageDisplay *display = nullptr;

void OnMessage(const char16_t *line) {
    if (display && line)
        display->Line(platform::Utf16ToUtf8(line));
}

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
    interrupted = 1;
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

struct TSolverEntries {
    StartSolverFn startSolver = nullptr;
    EndSolverFn endSolver = nullptr;
    GetProgressIndexFn getProgressIndex = nullptr;
    SetParameterFn setParameter = nullptr;
    SetFlagFn setFlag = nullptr;
    SetNumThreadFn setNumThread = nullptr;
    RayTracingFn rayTracing = nullptr;
    HeatSolverFn heatSolver = nullptr;
    GetLedTemperatureFn getLedTemperature = nullptr;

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
            {"SetFlag", reinterpret_cast<void **>(&setFlag)},
            {"SetNumThread", reinterpret_cast<void **>(&setNumThread)},
            {"RayTracing", reinterpret_cast<void **>(&rayTracing)},
            {"HeatSolver", reinterpret_cast<void **>(&heatSolver)},
            {"GetLedTemperature", reinterpret_cast<void **>(&getLedTemperature)},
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

// The result files the solver names after the project: the project path
// without its extension, with the suffixes of the output names.
void PrintResultFiles(const std::string &project) {
    std::filesystem::path base(project);
    base.replace_extension();
    bool any = false;
    for (const char *suffix : {"_rtr.cgs", "_ht.cgs", "_nst.cgs", ".ffr", "_first.ffr", ".ies"}) {
        const std::string file = base.string() + suffix;
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            if (!any)
                std::printf("Results:\n");
            any = true;
            std::printf("  %s\n", file.c_str());
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    const unsigned cores = std::thread::hardware_concurrency();
    const int threadsDefault = cores > 0 ? static_cast<int>(cores) : 1;
    TBeamrunOptions options;
    const std::string usageError =
        ParseBeamrunOptions(std::vector<std::string>(argv + 1, argv + argc), threadsDefault, options);
    if (options.help) {
        std::fputs(BeamrunHelp(threadsDefault).c_str(), stdout);
        return 0;
    }
    if (!usageError.empty()) {
        std::fprintf(stderr, "beamrun: %s\nTry beamrun --help.\n", usageError.c_str());
        return 2;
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

    TMessageDisplay shown(stdout, options.progress && ::isatty(STDOUT_FILENO));
    display = &shown;
    std::signal(SIGINT, OnInterrupt);

    // The poller: progress, and Ctrl-C turned into the stop flag.
    std::atomic<bool> running{true};
    std::thread poller([&] {
        bool stopSent = false;
        while (running) {
            if (interrupted && !stopSent) {
                solver.setFlag(1, 0);
                stopSent = true;
            }
            if (options.progress) {
                std::int32_t stage = -1;
                const std::int32_t percent = solver.getProgressIndex(&stage);
                shown.Progress(stage, percent);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    bool ok = false;
    double temperatureK = 300;
    platform::ParseDouble(options.Value("T"), temperatureK);
    const char16_t *started =
        solver.startSolver(U16(platform::ExecutablePath()).c_str(), U16(options.project).c_str(), OnMessage,
                           options.sectors, temperatureK);
    const std::string startError = started ? platform::Utf16ToUtf8(started) : "Error: no answer from StartSolver.";
    if (startError.empty() && !interrupted) {
        bool parametersOk = true;
        for (int type = 1; type <= 3; ++type)
            parametersOk &= solver.setParameter(U16(options.ParameterText(type)).c_str(), type);
        if (!options.temperatureFile.empty())
            parametersOk &= solver.setParameter(U16(options.temperatureFile).c_str(), 4);
        solver.setNumThread(options.threads);
        if (!parametersOk)
            shown.Line("Error: the run parameters were not taken.");
        else
            ok = options.heatMode == 0 ? solver.rayTracing() : solver.heatSolver(options.heatMode);
    } else if (!startError.empty()) {
        shown.Line(startError);
    }
    running = false;
    poller.join();
    shown.Finish();
    display = nullptr;

    std::fflush(stdout);
    if (startError.empty()) {
        for (std::int32_t die = 1; die <= 100000; ++die) {
            const double t = solver.getLedTemperature(die);
            if (t < 0)
                break;
            std::printf("LED %d: %.2f K\n", die, t);
        }
    }
    const char16_t *ended = solver.endSolver();
    if (ended)
        std::printf("%s\n", platform::Utf16ToUtf8(ended).c_str());
    if (interrupted)
        std::printf("Stopped by the user.\n");
    PrintResultFiles(options.project);
    std::fflush(stdout);
    return ok && !interrupted && !shown.ErrorSeen() ? 0 : 1;
}
