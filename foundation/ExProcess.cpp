#include "foundation/ExProcess.h"

#include "platform/ChildProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QtGlobal>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int NProcessSlots = 100;

struct ProcessSlots {
    std::mutex mutex;
    std::array<std::unique_ptr<platform::ChildProcess>, NProcessSlots> slot;
};

// Never destroyed: a child still running at exit is left to the system rather
// than to a reaper thread started during static destruction.
ProcessSlots &TheSlots() {
    static ProcessSlots *table = new ProcessSlots;
    return *table;
}

struct PollState {
    std::mutex mutex;
    ProcessPoll poll;
};

PollState &ThePoll() {
    static PollState state;
    return state;
}

thread_local bool polling = false;

void ProcessPendingEvents() {
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

// Runs the installed poll, unless a poll further up the stack is already running
// (an event handler of the outer wait started another wait).
void KeepAlive() {
    if (polling)
        return;
    ProcessPoll poll;
    {
        std::lock_guard<std::mutex> hold(ThePoll().mutex);
        poll = ThePoll().poll;
    }
    struct Guard {
        Guard() { polling = true; }
        ~Guard() { polling = false; }
    } guard;
    if (poll)
        poll();
    else
        ProcessPendingEvents();
}

std::unique_ptr<platform::ChildProcess> Start(const QString &programPath,
                                              const QStringList &arguments, unsigned flags) {
    std::vector<std::string> list;
    list.reserve(size_t(arguments.size()));
    for (const QString &argument : arguments)
        list.push_back(QFile::encodeName(argument).toStdString());
    auto child = std::make_unique<platform::ChildProcess>();
    const auto priority = (flags & ProcessIdlePriority) ? platform::ProcessPriority::Idle
                                                        : platform::ProcessPriority::Normal;
    std::string error;
    if (!child->Start(QFile::encodeName(programPath).toStdString(), list, priority, &error)) {
        qWarning("%s", error.c_str());
        return nullptr;
    }
    return child;
}

// Keeps a child that nobody waits for in a free slot (or one whose child ended).
// With every slot busy the child is released at once; it is reaped all the same.
void Keep(std::unique_ptr<platform::ChildProcess> child) {
    ProcessSlots &table = TheSlots();
    std::lock_guard<std::mutex> hold(table.mutex);
    for (auto &slot : table.slot) {
        if (!slot || !slot->Running()) {
            slot = std::move(child);
            return;
        }
    }
}

}  // namespace

ProcessPoll SetProcessPoll(ProcessPoll poll) {
    std::lock_guard<std::mutex> hold(ThePoll().mutex);
    std::swap(ThePoll().poll, poll);
    return poll;
}

qint64 StartProcess(const QString &programPath, const QStringList &arguments,
                    unsigned creationFlags) {
    auto child = Start(programPath, arguments, creationFlags);
    if (!child)
        return 0;
    const qint64 pid = child->Pid();
    Keep(std::move(child));
    return pid;
}

int StartProcessAndWait(const QString &programPath, const QStringList &arguments, int waitMode,
                        bool &started, unsigned creationFlags) {
    auto child = Start(programPath, arguments, creationFlags);
    started = child != nullptr;
    if (!child)
        return -1;
    if (waitMode != 1 && waitMode != 2) {
        Keep(std::move(child));
        return -1;
    }
    platform::WaitForChild(*child, waitMode, KeepAlive);
    return child->ExitCode();
}

void ResetProcessSlots() {
    ProcessSlots &table = TheSlots();
    std::lock_guard<std::mutex> hold(table.mutex);
    for (auto &slot : table.slot)
        slot.reset();
}
