#pragma once

// Runs an outside tool the tests read files back with (ffprobe, ffmpeg), found
// in PATH and started with an argument list, and hands back its standard
// output. Its standard input is /dev/null; its standard error is ours.
// Started with posix_spawn rather than QProcess: QProcess starts its child with
// a clone that shares the address space, which ThreadSanitizer's runtime takes
// for a fork and ends the test program on.

#include "platform/testing/SpawnedOutput.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char **environ;

namespace platform::testing {

struct ToolEnd {
    int status = -1;     // the exit status; -1 when it did not start or a signal ended it
    std::string output;  // its standard output
};

inline ToolEnd RunTool(const std::string &tool, const std::vector<std::string> &arguments) {
    ToolEnd end;
    std::vector<std::string> words = {tool};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return end;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int started = ::posix_spawnp(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (started != 0) {
        ::close(pipe[0]);
        return end;
    }
    const int status = ReadUntilClosedAndReap(pipe[0], pid, end.output);
    if (WIFEXITED(status))
        end.status = WEXITSTATUS(status);
    return end;
}

}  // namespace platform::testing
