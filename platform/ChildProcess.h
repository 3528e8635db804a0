#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class ProcessPriority {
    Normal,
    // SCHED_IDLE and nice 19 from the child's first instruction on: it gets the
    // processor when normal processes leave it free (the scheduler still gives it
    // a small share, so it is never starved for good). Where the system refuses
    // the policy, nice 19 alone.
    Idle
};

// One child program, started with an argument list (never through a shell).
// The child inherits the environment and, unless given a working folder, the
// current folder; its standard
// input is /dev/null, its output and error streams are ours, and it gets no
// other open file of ours.
//
// The object owns the child's process entry: it reaps the child when it sees it
// exit. Destroying the object (or Detach) while the child runs leaves the child
// running and hands its reaping to a background thread, so no zombie remains.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts the program (a path, not searched in PATH) with the arguments;
    // argv[0] is the path. A non-empty workingFolder becomes the child's current
    // folder (a relative program path still means one below ours). False, with
    // the reason in error, when the file is not an executable regular file, the
    // folder is not one, or the start failed; nothing runs then.
    bool Start(const std::string &program, const std::vector<std::string> &arguments,
               ProcessPriority priority = ProcessPriority::Normal, std::string *error = nullptr,
               const std::string &workingFolder = std::string());

    // The next Start sends the child's standard error to this file (made or
    // emptied, mode 0600, a link there refused) instead of ours; empty: ours.
    void SetErrorFile(const std::string &path) { errorFile = path; }

    bool Started() const { return pid > 0; }
    pid_t Pid() const { return pid; }
    // True while the started child has not exited.
    bool Running();
    // Waits until the child exits or the time is up (-1: no limit); true when it exited.
    bool WaitFor(int timeoutMs);
    // The exit status; 128 + the signal number when a signal ended it; -1 while
    // running, when not started, or when the status was lost (reaped elsewhere).
    int ExitCode() const { return exitCode; }
    // Gives up the child: it keeps running and is reaped in the background.
    void Detach();

  private:
    bool Reap(bool block);
    void Forget();

    pid_t pid = 0;
    int pidFd = -1;  // pidfd of the child when the kernel offers it: a wait that wakes on exit
    bool exited = false;
    int exitCode = -1;
    std::string errorFile;
};

// Called between the steps of wait mode 1, e.g. to keep a window responsive.
using PollCallback = std::function<void()>;

// Waits for a started child by the wait mode: 1 waits in steps of 200 ms and
// calls poll (when set) after every step that ended without the child exiting;
// 2 waits without limit; any other mode returns at once. True when the child
// has exited.
bool WaitForChild(ChildProcess &child, int waitMode, const PollCallback &poll = PollCallback());

}  // namespace platform
