#pragma once

// ngspice as an independent reference for the circuit run: a netlist is run in
// batch mode and the vectors it writes with "wrdata" are read back. Tests that
// need it skip themselves when the program is not on the PATH.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace circuit_testing {

inline std::string FindNgspice() {
    const char *path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / "ngspice";
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return "";
}

// One curve of a transient run: times (s) and values.
struct Curve {
    std::vector<double> t;
    std::vector<double> v;

    // Linear interpolation, clamped to the ends.
    double At(double time) const {
        if (t.empty())
            return 0;
        if (time <= t.front())
            return v.front();
        if (time >= t.back())
            return v.back();
        std::size_t hi = 1;
        while (t[hi] < time)
            ++hi;
        const double w = (time - t[hi - 1]) / (t[hi] - t[hi - 1]);
        return (1 - w) * v[hi - 1] + w * v[hi];
    }
};

// Runs the netlist (its ".control" block must "wrdata" one vector into the
// file named by the placeholder OUT) and reads the curve; empty on failure.
inline Curve RunNgspice(const std::string &program, const std::string &folder, const std::string &netlist) {
    const std::string circuit = folder + "/reference.cir";
    const std::string output = folder + "/reference.txt";
    std::string text = netlist;
    const std::size_t at = text.find("OUT");
    if (at != std::string::npos)
        text.replace(at, 3, output);
    std::ofstream(circuit) << text;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder + "/ngspice.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<std::string> arguments = {program, "-b", circuit};
    std::vector<char *> argv;
    for (std::string &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Curve curve;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return curve;
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(output);
    double t = 0, v = 0;
    while (in >> t >> v) {
        curve.t.push_back(t);
        curve.v.push_back(v);
    }
    return curve;
}

}  // namespace circuit_testing
