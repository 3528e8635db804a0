// beamrun as a user runs it: the program of the build's program folder on
// copies of the solver's test projects.

#include "apps/beamrun/tests/BeamrunRunner.h"

#include <gtest/gtest.h>

#include <string>

using beamrun_testing::BeamrunTest;
using beamrun_testing::RunBeamrun;
using BeamrunRun = beamrun_testing::Run;

TEST_F(BeamrunTest, HelpAndUsage) {
    BeamrunRun help = RunBeamrun({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: beamrun [options] PROJECT.kvr"), std::string::npos);
    EXPECT_NE(help.output.find("--Nray="), std::string::npos);

    BeamrunRun bad = RunBeamrun({"--Nray=x", "a.kvr"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("beamrun: --Nray takes a count, not x"), std::string::npos);
}

// A failed run never ends in the solver's "End solver: Ok.": its last line is
// its own first error.
TEST_F(BeamrunTest, MissingProjectFails) {
    BeamrunRun run = RunBeamrun({"--no-progress", File("missing.kvr")});
    EXPECT_EQ(run.status, 1) << run.output;
    const std::size_t error = run.output.find("Error:");
    ASSERT_NE(error, std::string::npos) << run.output;
    const std::string line = run.output.substr(error, run.output.find('\n', error) + 1 - error);
    EXPECT_EQ(run.output.find("End solver: Ok."), std::string::npos) << run.output;
    EXPECT_EQ(run.output.substr(run.output.size() - line.size()), line) << run.output;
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
