// beamrun as a user runs it: the program of the build's program folder on
// copies of the solver's test projects.

#include "apps/beamrun/tests/BeamrunRunner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using beamrun_testing::BeamrunTest;
using beamrun_testing::RunBeamrun;
using BeamrunRun = beamrun_testing::Run;

TEST_F(BeamrunTest, HelpAndUsage) {
    BeamrunRun help = RunBeamrun({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: beamrun [options] PROJECT.kvr"), std::string::npos);
    EXPECT_NE(help.output.find("--Nray="), std::string::npos);
    // The unsteady run's step limits are changes of temperature, in K.
    for (const char *key : {"--DeltaMax=X", "--DeltaMin=X"}) {
        const std::size_t at = help.output.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        const std::string entry = help.output.substr(at, help.output.find("\n  --", at) - at);
        EXPECT_NE(entry.find("temperature change in K"), std::string::npos) << entry;
        EXPECT_EQ(entry.find(" ms"), std::string::npos) << entry;
    }

    BeamrunRun bad = RunBeamrun({"--Nray=x", "a.kvr"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("beamrun: --Nray takes a count of at least 1, not x"), std::string::npos);
}

// A failed run never ends in the solver's "End solver: Ok.": its last line
// says it failed, for its first error's reason, and every error line shows
// once.
TEST_F(BeamrunTest, MissingProjectFails) {
    BeamrunRun run = RunBeamrun({"--no-progress", File("missing.kvr")});
    EXPECT_EQ(run.status, 1) << run.output;
    const std::size_t error = run.output.find("Error: ");
    ASSERT_NE(error, std::string::npos) << run.output;
    const std::string reason = run.output.substr(error + 7, run.output.find('\n', error) + 1 - error - 7);
    EXPECT_EQ(run.output.find("Error: " + reason, error + 1), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("End solver: Ok."), std::string::npos) << run.output;
    const std::string last = "\nThe run failed: " + reason;
    EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last) << run.output;
}

// A picture named as a project: beamrun says the file is not a project file,
// as the shell does, runs nothing and leaves the file as it was. A text file
// whose sections are not the solver's runs and fails, each error line once.
TEST_F(BeamrunTest, AFileThatIsNoProject) {
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20);
    const std::string picture = File("lamp.kvr");
    beamrun_testing::WriteText(picture, png);
    for (const std::vector<std::string> &options :
         {std::vector<std::string>{"--no-progress"}, {"--no-progress", "--circuit"}, {"--heat=1"}}) {
        std::vector<std::string> arguments = options;
        arguments.push_back(picture);
        BeamrunRun run = RunBeamrun(arguments);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.output, "Error: " + picture + " is not a project file.\n");
    }
    // No results beside it.
    EXPECT_EQ(beamrun_testing::ReadText(picture), png);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    const std::string other = File("notes.kvr");
    beamrun_testing::WriteText(other, "%Notes\nnot a lamp\n");
    BeamrunRun run = RunBeamrun({"--no-progress", other});
    EXPECT_EQ(run.status, 1) << run.output;
    std::istringstream lines(run.output);
    std::vector<std::string> errors;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Error:", 0) == 0) {
            EXPECT_EQ(std::count(errors.begin(), errors.end(), line), 0) << run.output;
            errors.push_back(line);
        }
    ASSERT_FALSE(errors.empty()) << run.output;
    EXPECT_EQ(run.output.substr(run.output.rfind('\n', run.output.size() - 2) + 1),
              "The run failed: " + errors.front().substr(7) + "\n");
}

// The solver's own test project (geometry only, no LED dice): the start or the
// run fails with the solver's error line, and beamrun says so by its status.
TEST_F(BeamrunTest, SolverFixture) {
    const std::string project = Copy(SOLVER_TEST_DATA "/lamp.kvr", "lamp.kvr");
    BeamrunRun run = RunBeamrun({"--no-progress", "--Nray=1000", project});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Project Filename: " + project + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nError: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("End solver: Ok."), std::string::npos) << run.output;
}

// Results that cannot be written beside the project stop beamrun before the
// run, naming each file, so that no long run ends in nothing.
TEST_F(BeamrunTest, UnwritableResultsStopBeforeTheRun) {
    const std::string project = Copy(SOLVER_TEST_DATA "/lamp.kvr", "lamp.kvr");
    // A folder in the way: root writes into a read-only folder all the same.
    std::filesystem::create_directory(File("lamp_rtr.cgs"));
    BeamrunRun run = RunBeamrun({"--no-progress", "--Nray=1000", project});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, "Error: Cannot write " + File("lamp_rtr.cgs") +
                              ": Is a directory.\nNothing was run: the results cannot be written beside the project.\n");
    std::filesystem::remove(File("lamp_rtr.cgs"));

    // The heat results only for a heat run.
    std::filesystem::create_directory(File("lamp_ht.cgs"));
    run = RunBeamrun({"--no-progress", "--heat=1", project});
    EXPECT_NE(run.output.find("Error: Cannot write " + File("lamp_ht.cgs") + ": Is a directory.\n"), std::string::npos)
        << run.output;
    run = RunBeamrun({"--no-progress", "--Nray=1000", project});
    EXPECT_EQ(run.output.find("Cannot write"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Project Filename:"), std::string::npos) << run.output;
    std::filesystem::remove(File("lamp_ht.cgs"));

    if (::geteuid() == 0)
        return;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    run = RunBeamrun({"--no-progress", "--Nray=1000", project});
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_NE(run.output.find("Error: Cannot write " + File("lamp_rtr.cgs") + ": Permission denied.\n"),
              std::string::npos)
        << run.output;
}
