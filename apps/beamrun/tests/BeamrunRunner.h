#pragma once

// Runs the beamrun of the build's program folder as a user does, with its
// output (standard output and error together) in a log file.

#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace beamrun_testing {

inline std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

struct Started {
    pid_t pid = -1;
    std::string log;
};

struct Run {
    int status = -1;
    std::string output;
};

// This process's environment with the settings ("NAME=value") in place of its own.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string> &settings) {
    std::vector<std::string> all;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const std::string &setting : settings)
            replaced |= text.substr(0, text.find('=') + 1) == setting.substr(0, setting.find('=') + 1);
        if (!replaced)
            all.push_back(text);
    }
    all.insert(all.end(), settings.begin(), settings.end());
    return all;
}

// A program started with its output in a log file, with environment settings
// ("NAME=value") in place of this process's own.
inline Started StartProgram(const std::string &program, const std::vector<std::string> &arguments,
                            const std::vector<std::string> &environment = {}) {
    static int counter = 0;
    Started started;
    started.log = (std::filesystem::temp_directory_path() /
                   ("beamrun_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".log"))
                      .string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, started.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = EnvironmentWith(environment);
    std::vector<char *> envp;
    for (std::string &setting : settings)
        envp.push_back(setting.data());
    envp.push_back(nullptr);
    if (posix_spawn(&started.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        started.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

// beamrun started with its output in a log file, with environment settings
// ("NAME=value") in place of this process's own.
inline Started StartBeamrun(const std::vector<std::string> &arguments,
                            const std::vector<std::string> &environment = {}) {
    return StartProgram(platform::ExecutableFolder() + "beamrun", arguments, environment);
}

// Whether the started program ends within bound (true where the kernel has
// no pidfd: waitpid alone then).
inline bool EndsWithin(pid_t pid, std::chrono::milliseconds bound) {
    const int ending = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (ending < 0)
        return true;
    pollfd ended = {ending, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int ready = 0;
    do {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        ready = ::poll(&ended, 1, static_cast<int>(std::max<long long>(0, left.count())));
    } while (ready < 0 && errno == EINTR);
    ::close(ending);
    return ready != 0;
}

inline Run Finish(const Started &started) {
    Run run;
    if (started.pid > 0) {
        // A program held forever is a fault: it fails with its log, never hangs the test.
        if (!EndsWithin(started.pid, std::chrono::minutes(2))) {
            ADD_FAILURE() << "The program (pid " << started.pid << ") did not end within 2 minutes; its log:\n"
                          << ReadText(started.log);
            ::kill(started.pid, SIGKILL);
        }
        int status = 0;
        waitpid(started.pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    run.output = ReadText(started.log);
    std::filesystem::remove(started.log);
    return run;
}

inline Run RunBeamrun(const std::vector<std::string> &arguments) { return Finish(StartBeamrun(arguments)); }

// A ray pass to stop midway, and whether beamrun's progress lines (without a
// terminal) show a tenth of it traced. "[ray tracing 0%]" shows before the
// first ray, so a stop then may keep nothing, or too few rays for photometry
// (10 or fewer); a tenth of this pass is plenty, and the rest still runs for
// seconds on a fast machine, while the slow ThreadSanitizer build reaches it
// within the waits.
inline const std::string StoppablePass = "--Nray=1000000";
inline bool PassPastATenth(const std::string &log) {
    for (char tenth = '1'; tenth <= '9'; ++tenth)
        if (log.find(std::string("[ray tracing ") + tenth + "0%]") != std::string::npos)
            return true;
    return false;
}

// The number after "label:" at the start of a line of a run's output (the lamp
// figures, the summary), NaN when missing.
inline double Figure(const std::string &output, const std::string &label) {
    const std::size_t at = output.find("\n " + label + ":");
    return at == std::string::npos ? std::nan("") : std::stod(output.substr(output.find(':', at) + 1));
}

// Runs beamrun with a terminal (a pseudo-terminal) as its output, as a user at
// a console sees it: with the progress bar.
inline Run RunBeamrunOnTerminal(const std::vector<std::string> &arguments) {
    Run run;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0)
            close(master);
        return run;
    }
    const std::string program = platform::ExecutableFolder() + "beamrun";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, ptsname(master), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // Read as it comes (a full terminal would hold the child); the read fails
    // once the child's side is closed.
    char buffer[4096];
    for (ssize_t n; started && (n = read(master, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
    if (started) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return run;
}

// The project with its lamp drawing ("%Geometry", the first) as version 10 (or
// 9) writes it: no tolerance, no parameter tables, and an empty text (nothing)
// where each line's, arc's and contour's key stands. Its parameter sections are
// the only copy of the parameters.
inline std::string WithDrawingOfVersion(const std::string &project, int version) {
    const std::size_t end = project.find("\n%END");
    std::istringstream in(project.substr(0, end + 1));
    std::string drawing, line;
    // Version 10 keeps an empty text where the key stands; older ones nothing.
    const std::string dropped = version == 10 ? "''" : "";
    while (std::getline(in, line)) {
        if (line.rfind("Version=", 0) == 0) {
            line = "Version=" + std::to_string(version) + "\r";
        } else if (line.rfind("GeomZero=", 0) == 0) {
            continue;
        } else if (line.rfind("NBlocksParam=", 0) == 0) {
            break;
        } else if (line.rfind("Line#", 0) == 0 || line.rfind("Arc#", 0) == 0 || line.rfind("Splain#", 0) == 0) {
            line = line.substr(0, line.rfind(' ') + (version == 10 ? 1 : 0)) + dropped + "\r";
        } else if (line.rfind("Contour#", 0) == 0) {
            const std::size_t key = line.find("' ", line.find('\'')) + 2;
            line.replace(key, line.find(' ', key) - key + (version == 10 ? 0 : 1), dropped);
            // Version 8 and older keep one more mark before the checksum.
            if (version <= 8) line.insert(line.rfind(' ') + 1, "N ");
        }
        drawing += line + "\n";
    }
    return drawing + project.substr(end + 1);
}

// A fresh folder per test for projects and their results.
class BeamrunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("beamrun_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string File(const std::string &name) const { return (folder / name).string(); }
    std::string Copy(const std::string &source, const std::string &name) const {
        std::filesystem::copy_file(source, folder / name, std::filesystem::copy_options::overwrite_existing);
        return File(name);
    }

    std::filesystem::path folder;
};

}  // namespace beamrun_testing
