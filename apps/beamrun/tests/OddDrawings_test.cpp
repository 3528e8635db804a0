// Every drawing that the geometry model's check lets through runs to its end:
// generated lamps with shapes that touch, nearly touch or are tangent to the
// lamp's sides are each refused by the check, or meshed and run by beamrun to
// the end of their rays with their failed rays stated. A run that does not end
// is killed by a watchdog and fails the test. And Ctrl-C reaches a run on
// such a drawing.

#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/beamrun/tests/OddDrawings.h"
#include "phosphor/services/Sectext.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Far beyond what a run of these drawings takes on a loaded machine: a bound
// that turns a run that does not end into a failure, not a measure of speed.
constexpr auto Watchdog = std::chrono::seconds(90);

// The exit of a started beamrun; a run still going at the deadline is killed
// and said to hang (status -2).
beamrun_testing::Run FinishWithin(const beamrun_testing::Started &started,
                                  std::chrono::steady_clock::time_point deadline) {
    beamrun_testing::Run run;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(started.pid, &status, WNOHANG);
        if (done == started.pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (done < 0)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(started.pid, SIGKILL);
            ::waitpid(started.pid, &status, 0);
            run.status = -2;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.output = beamrun_testing::ReadText(started.log);
    std::filesystem::remove(started.log);
    return run;
}

// The failed rays the run's summary stated, -1 when it stated none.
long FailedRays(const std::string &output) {
    const std::string label = "\n Failed rays:           ";
    const std::size_t at = output.rfind(label);
    return at == std::string::npos ? -1 : std::strtol(output.c_str() + at + label.size(), nullptr, 10);
}

class OddDrawings : public beamrun_testing::BeamrunTest {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(BindSectext(platform::ExecutableFolder() + "libSectext.so")); }
    std::string Phosphors() {
        const std::string text = example_lamp::PhosphorSections(File("scratch.txt"));
        EXPECT_FALSE(text.empty());
        return text;
    }
    std::string Save(const odd_drawings::Drawing &drawing, const std::string &name) {
        EXPECT_FALSE(drawing.project.empty()) << drawing.refusal;
        return SaveText(drawing.project, name);
    }
    std::string SaveText(const std::string &project, const std::string &name) {
        EXPECT_FALSE(project.empty());
        beamrun_testing::WriteText(File(name), project);
        return File(name);
    }
};

// The seeds in blocks, one test each, so that ctest runs them side by side.
constexpr int DrawingsPerBlock = 50;

class OddDrawingSeeds : public OddDrawings, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(OddDrawingSeeds, EachIsRefusedByCheckOrRunsToItsEnd) {
    const std::uint32_t first = std::uint32_t(GetParam() * DrawingsPerBlock + 1);
    const std::string phosphors = Phosphors();
    // Two runs of one thread at a time beside the making of the next drawing.
    constexpr std::size_t AtOnce = 2;
    struct Going {
        beamrun_testing::Started started;
        std::string description;
        std::chrono::steady_clock::time_point deadline;
    };
    std::deque<Going> going;
    std::map<std::string, int> refusals;
    int runs = 0, withFailedRays = 0;
    auto finishOne = [&] {
        const Going g = going.front();
        going.pop_front();
        const beamrun_testing::Run run = FinishWithin(g.started, g.deadline);
        SCOPED_TRACE(g.description);
        ASSERT_NE(run.status, -2) << "the run did not end:\n" << run.output;
        EXPECT_TRUE(run.status == 0 || run.status == 1) << run.output;
        const long failed = FailedRays(run.output);
        EXPECT_GE(failed, 0) << "no failed rays stated:\n" << run.output;
        // A run whose rays all end completes; one that loses rays says how many
        // beside its figures.
        if (failed == 0) {
            EXPECT_NE(run.output.find("Ray Tracing Completed."), std::string::npos) << run.output;
        } else if (run.status == 0) {
            EXPECT_NE(run.output.find("\n Failed rays:                        " + std::to_string(failed) + " of "),
                      std::string::npos)
                << run.output;
        }
        ++runs;
        withFailedRays += failed > 0;
    };
    for (std::uint32_t seed = first; seed < first + DrawingsPerBlock; ++seed) {
        const odd_drawings::Drawing drawing = odd_drawings::Make(seed, phosphors);
        if (drawing.project.empty()) {
            EXPECT_FALSE(drawing.refusal.empty()) << drawing.description;
            ++refusals[drawing.refusal];
            continue;
        }
        // Each run in a folder of its own, for its results beside the project.
        const std::filesystem::path own = folder / std::to_string(seed);
        std::filesystem::create_directories(own);
        const std::string project = (own / "odd.kvr").string();
        beamrun_testing::WriteText(project, drawing.project);
        going.push_back({beamrun_testing::StartBeamrun(
                             {"--no-progress", "--threads=1", "--Nray=10000", "--Nmesh=10", project}),
                         drawing.description, std::chrono::steady_clock::now() + Watchdog});
        if (going.size() >= AtOnce)
            finishOne();
    }
    while (!going.empty())
        finishOne();
    std::string refused;
    for (const auto &[message, count] : refusals)
        refused += "\n  " + std::to_string(count) + " x " + message.substr(0, message.find('\n'));
    std::printf("%d drawings run (%d with failed rays), refused:%s\n", runs, withFailedRays, refused.c_str());
    // The generator makes both kinds: most touches within the zero are
    // refused, so about a third of the drawings run.
    EXPECT_GE(runs, DrawingsPerBlock / 10);
    EXPECT_FALSE(refusals.empty());
}

// 300 drawings; a longer run sets LUCIDRA_ODD_DRAWING_BLOCKS (blocks of 50
// seeds) when the tests are listed and run.
int DrawingBlocks() {
    const char *blocks = std::getenv("LUCIDRA_ODD_DRAWING_BLOCKS");
    return blocks && std::atoi(blocks) > 0 ? std::atoi(blocks) : 6;
}
INSTANTIATE_TEST_SUITE_P(Blocks, OddDrawingSeeds, ::testing::Range(0, DrawingBlocks()));

// The island tangent to the block's top: its rays end, the few that stall
// in the sliver are stated as failed, in the summary and beside the figures.
TEST_F(OddDrawings, ATangentIslandRunsToItsEndWithItsFailedRaysStated) {
    const std::string project = SaveText(odd_drawings::TangentIslandProject(), "island.kvr");
    const beamrun_testing::Run run = FinishWithin(
        beamrun_testing::StartBeamrun({"--no-progress", "--threads=2", "--Nray=100000", "--Nmesh=10", project}),
        std::chrono::steady_clock::now() + Watchdog);
    ASSERT_NE(run.status, -2) << "the run did not end:\n" << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    const long failed = FailedRays(run.output);
    EXPECT_GT(failed, 0) << run.output;
    EXPECT_LT(failed, 100) << run.output;
    EXPECT_NE(run.output.find("\n Failed rays:                        " + std::to_string(failed) + " of 100000"),
              std::string::npos)
        << run.output;
}

// Ctrl-C during the pass on the tangent island ends the run, which keeps what
// it traced.
TEST_F(OddDrawings, CtrlCEndsARunOfATangentIsland) {
    const std::string project = SaveText(odd_drawings::TangentIslandProject(), "island.kvr");
    const beamrun_testing::Started started =
        beamrun_testing::StartBeamrun({"--no-progress", "--threads=2", "--Nray=200000000", "--Nmesh=10", project});
    ASSERT_GT(started.pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + Watchdog;
    while (beamrun_testing::ReadText(started.log).find("Starting Ray Tracing.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(started.pid, SIGINT);
    const beamrun_testing::Run run = FinishWithin(started, deadline);
    ASSERT_NE(run.status, -2) << "the run did not end:\n" << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Stop ray tracing."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Stopped by the user"), std::string::npos) << run.output;
    EXPECT_GE(FailedRays(run.output), 0) << run.output;
}
