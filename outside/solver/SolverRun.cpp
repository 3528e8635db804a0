#include "outside/solver/SolverRun.h"

#include "platform/Utf16.h"

#include <QCoreApplication>
#include <QEvent>

#include <filesystem>

namespace {

const QEvent::Type LineEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type EndEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct LineEvent : QEvent {
    explicit LineEvent(std::string line) : QEvent(LineEventType), line(std::move(line)) {}
    std::string line;
};

struct EndEvent : QEvent {
    explicit EndEvent(bool ok) : QEvent(EndEventType), ok(ok) {}
    bool ok;
};

// The solver's callback carries no context; the library runs one job at a time.
std::atomic<TSolverRun *> activeRun{nullptr};

std::u16string U16(const std::string &text) { return platform::Utf8ToUtf16(text); }

}  // namespace

TSolverRun::TSolverRun(QObject *parent) : QObject(parent) {
    pollTimer.setInterval(100);
    QObject::connect(&pollTimer, &QTimer::timeout, this, [this] { Poll(); });
}

TSolverRun::~TSolverRun() { Abort(); }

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
    default: return "Idle";
    }
}

void TSolverRun::OnSolverMessage(const char16_t *line) {
    if (TSolverRun *run = activeRun.load(); run && line)
        QCoreApplication::postEvent(run, new LineEvent(platform::Utf16ToUtf8(line)));
}

std::string TSolverRun::Bind(const std::string &folder) {
    if (library.IsLoaded())
        return "";
    const std::string file = platform::SharedLibraryFileName("Beamcore");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / file, ec)) {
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
    };
    for (const Entry &entry : all) {
        *entry.slot = library.Symbol(entry.name);
        if (!*entry.slot) {
            const std::string path = library.Path();
            library.Unload();
            entries = Entries();
            return "Error: the solver library " + path + " has no entry " + entry.name + ".";
        }
    }
    return "";
}

bool TSolverRun::Start(const Request &request) {
    if (Running() || activeRun.load())
        return false;
    if (const std::string error = Bind(request.folder); !error.empty()) {
        if (onMessage)
            onMessage(error);
        return false;
    }
    stopRequested = false;
    errorSeen = false;
    activeRun = this;
    worker = std::thread([this, request] { Work(request); });
    pollTimer.start();
    Poll();
    return true;
}

void TSolverRun::Work(Request request) {
    bool ok = false;
    try {
        const char16_t *started =
            entries.startSolver(U16(request.hostPath).c_str(), U16(request.project).c_str(), OnSolverMessage,
                                request.sectors, request.temperatureK);
        const std::string startError = started ? platform::Utf16ToUtf8(started) : "Error: no answer from StartSolver.";
        if (!startError.empty()) {
            OnSolverMessage(U16(startError).c_str());
        } else {
            // StartSolver clears the stop flag: a Stop that came before it is repeated.
            if (stopRequested)
                entries.setFlag(1, 0);
            bool parametersOk = true;
            for (int type = 1; type <= 3; ++type)
                parametersOk &= entries.setParameter(U16(request.parameters[type - 1]).c_str(), type);
            // Type 2 switches the temperature file off, so type 4 comes last.
            if (!request.temperatureFile.empty())
                parametersOk &= entries.setParameter(U16(request.temperatureFile).c_str(), 4);
            entries.setNumThread(request.threads);
            if (!parametersOk)
                OnSolverMessage(u"Error: the run parameters were not taken.");
            else if (!stopRequested)
                ok = request.heatMode == 0 ? entries.rayTracing() : entries.heatSolver(request.heatMode);
        }
        if (const char16_t *ended = entries.endSolver())
            OnSolverMessage(ended);
    } catch (...) {
        OnSolverMessage(u"Error: Exception.");
        ok = false;
    }
    QCoreApplication::postEvent(this, new EndEvent(ok));
}

void TSolverRun::Stop() {
    if (!Running())
        return;
    stopRequested = true;
    entries.setFlag(1, 0);
}

void TSolverRun::Poll() {
    if (!library.IsLoaded())
        return;
    std::int32_t stage = -1;
    const std::int32_t percent = entries.getProgressIndex(&stage);
    if (onProgress)
        onProgress(stage, percent);
}

void TSolverRun::Finish(bool ok) {
    if (worker.joinable())
        worker.join();
    pollTimer.stop();
    activeRun = nullptr;
    Poll();
    if (onFinished)
        onFinished(ok && !errorSeen && !stopRequested);
}

void TSolverRun::Abort() {
    if (!Running())
        return;
    Stop();
    worker.join();
    pollTimer.stop();
    activeRun = nullptr;
    QCoreApplication::removePostedEvents(this);
}

void TSolverRun::customEvent(QEvent *event) {
    if (event->type() == LineEventType) {
        const std::string &line = static_cast<LineEvent *>(event)->line;
        if (line.rfind("Error:", 0) == 0)
            errorSeen = true;
        if (onMessage)
            onMessage(line);
    } else if (event->type() == EndEventType) {
        Finish(static_cast<EndEvent *>(event)->ok);
    }
}
