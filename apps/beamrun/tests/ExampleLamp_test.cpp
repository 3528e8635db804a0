// The shipped example lamp: the committed project is the one its generator
// makes, and beamrun ray-traces it.

#include "apps/beamrun/tests/ExampleLamp.h"
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "phosphor/Sectext.h"
#include "platform/ProgramFolder.h"
#include "solver/run/tests/IesReader.h"
#include "solver/run/tests/ResultFrames.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

const std::string Example = LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";

// The summary block of a run's output: from "Summary:" to the closing dashes.
std::string SummaryOf(const std::string &output) {
    const std::size_t start = output.find("Summary:");
    if (start == std::string::npos)
        return "";
    const std::size_t end = output.find("-----------------------------------------------", start);
    return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

double PercentAfter(const std::string &output, const std::string &label) {
    const std::size_t at = output.find(label);
    return at == std::string::npos ? -1 : std::stod(output.substr(at + label.size()));
}

int Count(const std::string &text, const std::string &line) {
    int n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(ExampleLamp, ProjectIsTheGeneratorsOutput) {
    ASSERT_TRUE(BindSectext(platform::ExecutableFolder() + "libSectext.so"));
    const std::string scratch = (std::filesystem::temp_directory_path() /
                                 ("example_lamp_" + std::to_string(::getpid()) + ".txt"))
                                    .string();
    const std::string text = example_lamp::ProjectText(scratch);
    ASSERT_FALSE(text.empty());
    if (!std::filesystem::exists(Example)) {
        std::filesystem::create_directories(std::filesystem::path(Example).parent_path());
        beamrun_testing::WriteText(Example, text);
        FAIL() << "example written, review it: " << Example;
    }
    EXPECT_EQ(beamrun_testing::ReadText(Example), text) << "the example differs from its generator";
}

class ExampleLampRun : public beamrun_testing::BeamrunTest {};

TEST_F(ExampleLampRun, RayTracesAndWritesItsFiles) {
    const std::string project = Copy(Example, "blue_white.kvr");
    beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", "--Nray=100000", "--Nmesh=30", project});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Ray Tracing Completed."), std::string::npos);
    // The walk loses a ray now and then (a cell left without an exit); rarely.
    EXPECT_LT(PercentAfter(run.output, " Failed rays:           "), 50) << run.output;
    // What left and what was lost make up what the dice emitted.
    const double top = PercentAfter(run.output, " Energy to top hemisphere:      ");
    const double bottom = PercentAfter(run.output, " Energy to bottom hemisphere:   ");
    const double loss = PercentAfter(run.output, " Energy loss  :                 ");
    EXPECT_GT(top, 30);
    EXPECT_NEAR(top + bottom + loss, 100, 0.02);
    EXPECT_NE(run.output.find("LED 1: 300.00 K"), std::string::npos);

    std::vector<ResultFrame> frames;
    ASSERT_EQ(ReadResultFrames(beamrun_testing::ReadText(File("blue_white_rtr.cgs")), frames), "");
    EXPECT_GE(frames.size(), 5u);
    IesPhotometry ies;
    ASSERT_EQ(ies.Read(File("blue_white.ies")), "") << run.output;
    EXPECT_EQ(ies.keywords["LAMP"], "blue_white");
    EXPECT_GT(ies.lumensPerLamp, 1);
    EXPECT_NEAR(ies.SphereIntegral(), ies.lumensPerLamp, 0.05 * ies.lumensPerLamp);
    EXPECT_TRUE(std::filesystem::exists(File("blue_white.ffr")));
}

// One thread from the same start gives the same summary.
TEST_F(ExampleLampRun, OneThreadRepeats) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::vector<std::string> arguments{"--no-progress", "--threads=1", "--Nray=20000", "--Nmesh=20", project};
    const beamrun_testing::Run first = beamrun_testing::RunBeamrun(arguments);
    const beamrun_testing::Run second = beamrun_testing::RunBeamrun(arguments);
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_FALSE(SummaryOf(first.output).empty());
    EXPECT_EQ(SummaryOf(first.output), SummaryOf(second.output));
}

// Ctrl-C during the pass ends it once and keeps what it traced: the results
// are written and listed, and beamrun says it was stopped.
TEST_F(ExampleLampRun, InterruptEndsThePassAndKeepsItsResults) {
    const std::string project = Copy(Example, "blue_white.kvr");
    beamrun_testing::Started started =
        beamrun_testing::StartBeamrun({"--no-progress", "--threads=2", "--Nray=200000000", project});
    ASSERT_GT(started.pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (beamrun_testing::ReadText(started.log).find("Starting Ray Tracing.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(started.pid, SIGINT);
    const beamrun_testing::Run run = beamrun_testing::Finish(started);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(Count(run.output, "Stop ray tracing."), 1) << run.output;
    EXPECT_NE(run.output.find("Stopped by the user; the results so far are kept."), std::string::npos);
    EXPECT_NE(run.output.find("Results:\n  " + File("blue_white_rtr.cgs")), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Correlated colour temperature:"), std::string::npos) << run.output;
}
