#pragma once

// Runs a test in a new process of a test program, started as a shell with
// "ulimit -f" starts a program: SIGXFSZ at its default action, so that the
// process lives past a write beyond the limit only if its own start-up
// ignores the signal, as every program's main does
// (platform/FileSizeSignal.h). There FileSizeLimit leaves the signal as the
// process set it. A test that runs itself so checks IsChildRun(): in the
// parent it starts the child and checks how it ended; in the child it does
// the work.

#include "platform/testing/FileSizeLimit.h"
#include "platform/testing/SpawnedOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace platform::testing {

inline bool IsChildRun() { return std::getenv(ChildRunVariable) != nullptr; }

struct ChildEnd {
    bool exited = false;  // else ended by a signal
    int status = -1;      // the exit status, or the signal
    std::string output;   // its standard output and error
};

// Starts the test program on one test ("Suite.Name") alone, with SIGXFSZ at
// its default, and waits for it.
inline ChildEnd RunTestInChild(std::string program, const std::string &test) {
    ChildEnd end;
    std::string filter = "--gtest_filter=" + test;
    char *argv[] = {program.data(), filter.data(), nullptr};
    std::vector<std::string> settings;
    for (char **entry = environ; *entry; ++entry)
        settings.emplace_back(*entry);
    settings.push_back(std::string(ChildRunVariable) + "=1");
    std::vector<char *> envp;
    for (std::string &setting : settings)
        envp.push_back(setting.data());
    envp.push_back(nullptr);

    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return end;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (started != 0) {
        ::close(pipe[0]);
        end.output = "cannot start " + program;
        return end;
    }
    const int status = ReadUntilClosedAndReap(pipe[0], pid, end.output);
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return end;
}

// The current test again in a process of this program.
inline ChildEnd RunCurrentTestInChild() {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    return RunTestInChild("/proc/self/exe", std::string(test->test_suite_name()) + "." + test->name());
}

// The parent's half of a test run in a child: the child must end of itself,
// its test passed.
inline void ExpectChildPassed(const ChildEnd &end) {
    EXPECT_TRUE(end.exited) << "ended by signal " << end.status << " (" << strsignal(end.status) << ")\n"
                            << end.output;
    if (end.exited) {
        EXPECT_EQ(end.status, 0) << end.output;
    }
}

}  // namespace platform::testing
