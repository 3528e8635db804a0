// beamrun as a user runs it: the program of the build's program folder on
// copies of the solver's test projects.

#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct BeamrunRun {
    int status = -1;
    std::string output;
};

// Runs beamrun with the arguments; stdout and stderr go to one text.
BeamrunRun RunBeamrun(const std::vector<std::string> &arguments) {
    const std::string program = platform::ExecutableFolder() + "beamrun";
    const std::string log = (std::filesystem::temp_directory_path() /
                             ("beamrun_test_" + std::to_string(::getpid()) + ".log"))
                                .string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    BeamrunRun run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    run.output = text.str();
    std::filesystem::remove(log);
    return run;
}

class BeamrunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("beamrun_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Copy(const std::string &source, const std::string &name) {
        const std::filesystem::path target = folder / name;
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
        return target.string();
    }

    std::filesystem::path folder;
};

}  // namespace

TEST_F(BeamrunTest, HelpAndUsage) {
    BeamrunRun help = RunBeamrun({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: beamrun [options] PROJECT.kvr"), std::string::npos);
    EXPECT_NE(help.output.find("--Nray="), std::string::npos);

    BeamrunRun bad = RunBeamrun({"--Nray=x", "a.kvr"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("beamrun: --Nray takes a count, not x"), std::string::npos);
}

TEST_F(BeamrunTest, MissingProjectFails) {
    BeamrunRun run = RunBeamrun({"--no-progress", (folder / "missing.kvr").string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Error:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("End solver: Ok."), std::string::npos) << run.output;
}

// The solver's own test project (geometry only, no LED dice): the start or the
// run fails with the solver's error line, and beamrun says so by its status.
TEST_F(BeamrunTest, SolverFixture) {
    const std::string project = Copy(SOLVER_TEST_DATA "/lamp.kvr", "lamp.kvr");
    BeamrunRun run = RunBeamrun({"--no-progress", "--Nray=1000", project});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Project Filename: " + project + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nError: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("End solver: Ok."), std::string::npos) << run.output;
}
