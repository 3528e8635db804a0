#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

extern char **environ;

namespace platform {

namespace {

constexpr int IdleNice = 19;

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    long fd = syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : int(fd);
#else
    (void)pid;
    return -1;
#endif
}

// Checks what posix_spawn could only report after the fork: a clear message
// before anything is started.
bool CheckProgram(const std::string &program, std::string &message) {
    struct stat st {};
    if (program.empty() || stat(program.c_str(), &st) != 0) {
        message = "Program not found: " + program;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        message = "Program is not a file: " + program;
        return false;
    }
    if (access(program.c_str(), X_OK) != 0) {
        message = "Program is not executable: " + program;
        return false;
    }
    return true;
}

bool CheckFolder(const std::string &folder, std::string &message) {
    struct stat st {};
    if (folder.empty() || (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return true;
    message = "Folder not found: " + folder;
    return false;
}

std::string AbsolutePath(const std::string &path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.string();
}

void ReapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // No thread to spare: the process entry stays until we exit.
    }
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (Started() && !exited && !Reap(false))
        Detach();
    Forget();
}

bool ChildProcess::Start(const std::string &program, const std::vector<std::string> &arguments,
                         ProcessPriority priority, std::string *error, const std::string &workingFolder) {
    if (Started() && !exited && !Reap(false))
        Detach();
    Forget();
    std::string message;
    if (!CheckProgram(program, message) || !CheckFolder(workingFolder, message)) {
        if (error)
            *error = message;
        return false;
    }
    // The child changes folder before it runs the program: a relative path is made ours.
    const std::string path = workingFolder.empty() || program[0] == '/' ? program : AbsolutePath(program);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    // A GUI may block or ignore signals; the child starts with the defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child = 0;
    // glibc reports a failed exec here (since 2.24), so a start that returns 0 ran the program.
    auto spawn = [&] {
        return posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
    };
    int rc = -1;
    bool idleSet = false;
    if (priority == ProcessPriority::Idle) {
        // On Linux the nice value and the scheduling policy belong to the thread,
        // and a child starts with those of the thread that made it: a helper
        // thread lowers its own and starts the child, which thus runs at idle
        // priority from its first instruction on. (glibc's spawn attributes
        // refuse SCHED_IDLE.)
        try {
            std::thread([&] {
                setpriority(PRIO_PROCESS, 0, IdleNice);
                struct sched_param param {};
                sched_setscheduler(0, SCHED_IDLE, &param);  // refused: nice 19 stays
                rc = spawn();
            }).join();
            idleSet = true;
        } catch (...) {
            // No thread to spare: start here and lower the child's priority after.
        }
    }
    if (!idleSet)
        rc = spawn();
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error)
            *error = "Can not start " + program + ": " + std::strerror(rc);
        return false;
    }
    pid = child;
    if (priority == ProcessPriority::Idle && !idleSet)
        setpriority(PRIO_PROCESS, id_t(pid), IdleNice);
    pidFd = OpenPidFd(pid);
    if (error)
        error->clear();
    return true;
}

bool ChildProcess::Reap(bool block) {
    int status = 0;
    pid_t r;
    do
        r = waitpid(pid, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    exited = true;
    if (r < 0)
        exitCode = -1;  // reaped by someone else (or SIGCHLD ignored): the status is gone
    else if (WIFEXITED(status))
        exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exitCode = 128 + WTERMSIG(status);
    if (pidFd >= 0) {
        close(pidFd);
        pidFd = -1;
    }
    return true;
}

bool ChildProcess::Running() {
    return Started() && !exited && !Reap(false);
}

bool ChildProcess::WaitFor(int timeoutMs) {
    if (!Started())
        return false;
    if (exited || Reap(false))
        return true;
    if (timeoutMs < 0)
        return Reap(true);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Reap(false);
        if (pidFd >= 0) {
            // The pidfd turns readable when the child exits.
            struct pollfd p {pidFd, POLLIN, 0};
            int r = poll(&p, 1, int(left.count()));
            if (r < 0 && errno != EINTR) {
                close(pidFd);
                pidFd = -1;
            }
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
        if (Reap(false))
            return true;
    }
}

void ChildProcess::Detach() {
    if (Started() && !exited)
        ReapInBackground(pid);
    Forget();
}

void ChildProcess::Forget() {
    if (pidFd >= 0)
        close(pidFd);
    pidFd = -1;
    pid = 0;
    exited = false;
    exitCode = -1;
}

bool WaitForChild(ChildProcess &child, int waitMode, const PollCallback &poll) {
    if (!child.Started())
        return false;
    switch (waitMode) {
    case 1:
        while (!child.WaitFor(200))
            if (poll)
                poll();
        return true;
    case 2:
        return child.WaitFor(-1);
    default:
        return !child.Running();
    }
}

}  // namespace platform
