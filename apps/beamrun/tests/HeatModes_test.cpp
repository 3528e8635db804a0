// beamrun runs every heat mode of the solver library on the example lamp: the
// heat results and, for the unsteady modes, the frames over time; the light
// modes trace rays after the loop (and per die before it in modes 3 and 4).

#include "apps/beamrun/tests/BeamrunRunner.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string Example = LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";

int Count(const std::string &text, const std::string &line) {
    int n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

class HeatModes : public beamrun_testing::BeamrunTest {};

}  // namespace

TEST_F(HeatModes, EveryModeOnTheExampleLamp) {
    for (int mode = 1; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        const std::string project = Copy(Example, "blue_white.kvr");
        for (const char *name : {"blue_white_ht.cgs", "blue_white_nst.cgs"})
            std::filesystem::remove(File(name));
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(
            {"--no-progress", "--heat", std::to_string(mode), "--StIter=5", "--Iter=300", "--TimeMax=40",
             "--SaveStep=10", "--Limit=Y", "--Nray1=20000", "--Nray2=20000", "--Nmesh=20", project});
        ASSERT_EQ(run.status, 0) << run.output;
        const bool unsteady = mode % 2 == 0;
        EXPECT_NE(run.output.find(unsteady ? "Unsteady Calculations Completed." : "Steady-State Calculations Completed."),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(Count(run.output, "Starting Preliminary Ray Tracing."), mode == 3 || mode == 4 ? 1 : 0);
        EXPECT_EQ(Count(run.output, "Starting Ray Tracing."), mode >= 3 ? 1 : 0);
        // The drive the loop ended at, before the final pass.
        const std::size_t drive =
            run.output.find("\nDrive of the LED dice: Manual Specification of Current in Each LED Chip.\n"
                            " \"RoyalBlue\" - \"Die 1\" ID=1: 350.00 mA, ");
        EXPECT_NE(drive, std::string::npos) << run.output;
        EXPECT_EQ(Count(run.output, "Drive of the LED dice: "), 1);
        if (mode >= 3) {
            EXPECT_LT(drive, run.output.find("Starting Ray Tracing."));
        }
        EXPECT_TRUE(std::filesystem::exists(File("blue_white_ht.cgs")));
        EXPECT_EQ(std::filesystem::exists(File("blue_white_nst.cgs")), unsteady);
        if (unsteady) {
            const std::string frames = beamrun_testing::ReadText(File("blue_white_nst.cgs"));
            // The start frame and one every 10 ms up to 40 ms, each of the lamp and of the dice.
            EXPECT_EQ(Count(frames, " Active Region "), 5) << mode;
            EXPECT_NE(frames.find(" A time = 40.0000 "), std::string::npos);
        }
        // The die ends warmer than the ambient 300 K.
        const std::size_t at = run.output.find("LED 1: ");
        ASSERT_NE(at, std::string::npos) << run.output;
        EXPECT_GT(std::stod(run.output.substr(at + 7)), 300.01);
    }
}

// On a terminal the progress bar carries what the heat loops report through
// their procedures: the steady iterations with their residuals, the unsteady
// steps with their times, the LED temperature.
TEST_F(HeatModes, LoopsReportOnTheProgressBar) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const beamrun_testing::Run steady = beamrun_testing::RunBeamrunOnTerminal(
        {"--heat=1", "--StIter=40", "--Iter=300", "--StResidial=1e-9", project});
    ASSERT_EQ(steady.status, 0) << steady.output;
    EXPECT_NE(steady.output.find("% heat: steady iteration "), std::string::npos) << steady.output;
    EXPECT_NE(steady.output.find("(target 1e-09)"), std::string::npos) << steady.output;
    const beamrun_testing::Run unsteady = beamrun_testing::RunBeamrunOnTerminal(
        {"--heat=2", "--TimeMax=400", "--SaveStep=100", "--Iter=300", project});
    ASSERT_EQ(unsteady.status, 0) << unsteady.output;
    EXPECT_NE(unsteady.output.find("% heat: step "), std::string::npos) << unsteady.output;
    EXPECT_NE(unsteady.output.find("% heat: LED "), std::string::npos) << unsteady.output;
}

// The first Ctrl-C ends the unsteady loop after its step and keeps what it
// computed: its results are written and listed, and the loop is not said to
// have completed.
TEST_F(HeatModes, InterruptEndsTheLoopAndKeepsItsResults) {
    const std::string project = Copy(Example, "blue_white.kvr");
    beamrun_testing::Started started = beamrun_testing::StartBeamrun(
        {"--no-progress", "--heat=2", "--TimeMax=1e6", "--IncreaseStep=1", "--SaveStep=1e5", "--Iter=300", project});
    ASSERT_GT(started.pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (beamrun_testing::ReadText(started.log).find(" time = ") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(started.pid, SIGINT);
    const beamrun_testing::Run run = beamrun_testing::Finish(started);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(Count(run.output, "Stop unsteady calculations."), 1) << run.output;
    EXPECT_EQ(run.output.find("Unsteady Calculations Completed."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Stopped by the user; the results so far are kept."), std::string::npos);
    EXPECT_NE(run.output.find("Results:\n  " + File("blue_white_ht.cgs") + "\n  " + File("blue_white_nst.cgs")),
              std::string::npos)
        << run.output;
}

// The first Ctrl-C in the preliminary pass of a steady heat run with rays ends
// the run without a heat result: the loop never ran, so no temperature, drive
// or lamp figure is given, and the files of an earlier run stay as they were.
// The progress lines end where the pass stopped, not at 100 %.
TEST_F(HeatModes, InterruptInThePreliminaryPassLeavesTheEarlierResults) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::vector<std::string> earlier{"blue_white_ht.cgs", "blue_white.ffr", "blue_white_first.ffr",
                                           "blue_white.ies"};
    for (const std::string &name : earlier)
        beamrun_testing::WriteText(File(name), "earlier " + name + "\n");
    beamrun_testing::Started started = beamrun_testing::StartBeamrun(
        {"--heat=3", "--threads=2", "--Nray1=200000000", "--Nray2=20000", project});
    ASSERT_GT(started.pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (beamrun_testing::ReadText(started.log).find("Ray Tracing for Die") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(started.pid, SIGINT);
    const beamrun_testing::Run run = beamrun_testing::Finish(started);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(Count(run.output, "Stop ray tracing."), 1) << run.output;
    EXPECT_NE(run.output.find("\nNo heat result was made: the run was stopped before its heat calculations; the "
                              "result files of earlier runs are unchanged.\n"),
              std::string::npos)
        << run.output;
    for (const char *line : {" iteration = ", "Steady-State Calculations Completed.", "Lamp Thermal Resistance",
                             "Starting Ray Tracing.", "Drive of the LED dice: ", "Results:", "Lamp figures:",
                             "the results so far are kept"})
        EXPECT_EQ(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_NE(run.output.find("\nStopped by the user.\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[ray tracing 100%]"), std::string::npos) << run.output;
    for (const std::string &name : earlier)
        EXPECT_EQ(beamrun_testing::ReadText(File(name)), "earlier " + name + "\n");
}

// --skip-ray-pass leaves the stop-coupling flag set in the heat loop: its
// steps stop their inner iterations after the third, so the temperatures over
// time come out (a little) otherwise.
TEST_F(HeatModes, SkipRayPassCutsTheHeatSteps) {
    const std::string project = Copy(Example, "blue_white.kvr");
    auto frames = [&](const std::string &option) {
        std::vector<std::string> arguments{"--no-progress", "--heat=2", "--TimeMax=50", "--SaveStep=50", project};
        if (!option.empty())
            arguments.insert(arguments.begin(), option);
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(arguments);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Unsteady Calculations Completed."), std::string::npos) << run.output;
        std::string times;
        for (std::size_t at = run.output.find(" time = "); at != std::string::npos; at = run.output.find(" time = ", at + 1))
            times += run.output.substr(at, run.output.find('\n', at) - at) + "\n";
        return times;
    };
    const std::string full = frames("");
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(frames(""), full);
    EXPECT_NE(frames("--skip-ray-pass"), full);
}

// The settings are used as the summary says them. A far-field grid outside its
// limits is said with the size used, by the solver and in the summary; a
// temperature file that a steady run never reads is not listed as used; a
// project stored in a heat mode is ray-traced with --heat=0, as --help says.
TEST_F(HeatModes, SettingsAreUsedAsSaid) {
    std::string text = beamrun_testing::ReadText(Example);
    const std::string solver = "%Solver\n%END";
    const std::size_t at = text.find(solver);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, solver.size(), "%Solver\nheat=3;\nNray1=2000;\n%END");
    const std::string project = File("blue_white.kvr");
    beamrun_testing::WriteText(project, text);
    const std::string start = File("start.cgs");
    beamrun_testing::WriteText(start, "no temperatures here\n");

    const beamrun_testing::Run rays =
        beamrun_testing::RunBeamrun({"--no-progress", "--heat=0", "--Nray=20000", "--Nmesh=5",
                                     "--temperature-file=" + start, project});
    ASSERT_EQ(rays.status, 0) << rays.output;
    EXPECT_NE(rays.output.find("\nWarning: Nmesh=5 is outside the far-field grid's range 20..1000: the grid has "
                               "20 x 20 squares.\n"),
              std::string::npos)
        << rays.output;
    // Nor the project's rays of a preliminary pass, which ray tracing does not make.
    EXPECT_NE(rays.output.find("\nSettings: ray tracing (command line); from the command line: Nray=20000, "
                               "Nmesh=5 (20 used); not read by this run: temperature-file=" +
                               start +
                               " (only an unsteady heat run starts from a temperature file), Nray1=2000 (only heat "
                               "modes 3 and 4 make a preliminary pass); the rest at their defaults.\n"),
              std::string::npos)
        << rays.output;
    EXPECT_EQ(Count(rays.output, "Starting Ray Tracing."), 1);
    EXPECT_EQ(rays.output.find("Preliminary"), std::string::npos) << rays.output;
    EXPECT_TRUE(std::filesystem::exists(File("blue_white_rtr.cgs")));
    EXPECT_FALSE(std::filesystem::exists(File("blue_white_ht.cgs")));

    // The project's own heat mode, steady, with the file: not read there either.
    const beamrun_testing::Run steady = beamrun_testing::RunBeamrun(
        {"--no-progress", "--StIter=3", "--Iter=300", "--Nray2=20000", "--Nmesh=20", "--temperature-file=" + start,
         project});
    ASSERT_EQ(steady.status, 0) << steady.output;
    EXPECT_NE(steady.output.find("\nSettings: heat mode 3 (project); from the command line: Nmesh=20, Iter=300, "
                                 "Nray2=20000, StIter=3; from the project: Nray1=2000; not read by this run: "
                                 "temperature-file=" +
                                 start),
              std::string::npos)
        << steady.output;
    EXPECT_EQ(steady.output.find("Loading temperature"), std::string::npos) << steady.output;

    const std::string help = beamrun_testing::RunBeamrun({"--help"}).output;
    EXPECT_NE(help.find("(--heat=0 ray-traces a project stored in a heat mode)"), std::string::npos) << help;
    EXPECT_NE(help.find("A lamp that\ncannot make light is refused before anything runs: every die at 0 mA, or,\n"
                        "driven by its circuit, every voltage source at 0 V"),
              std::string::npos)
        << help;
}

// The heat parameters of a bound, as the lamp's block-parameter form stores
// them, reach the die's temperature in a steady run: the cup's floor and walls
// held at 330 K lift the die by about the 30 K; a weak heat exchange there
// leaves the small lamp hot, and radiation beside it cools it somewhat. A
// resistance layer without a conductivity is refused with its bound.
TEST_F(HeatModes, BoundHeatParametersReachTheDieTemperature) {
    const std::string cup = "OPTIC=Mirror;R=0.92;T=0;D=0;";
    const auto steady = [&](const std::string &from, const std::string &to) {
        std::string text = beamrun_testing::ReadText(Example);
        // The parameter text is stored with the drawing and in the solver's section.
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        const std::string project = File("lamp.kvr");
        beamrun_testing::WriteText(project, text);
        return beamrun_testing::RunBeamrun({"--no-progress", "--heat=1", "--StIter=30", project});
    };
    const auto ledK = [](const beamrun_testing::Run &run) {
        const std::size_t at = run.output.find("\nLED 1: ");
        return at == std::string::npos ? 0.0 : std::stod(run.output.substr(at + 8));
    };
    const beamrun_testing::Run example = steady(cup, cup);
    ASSERT_EQ(example.status, 0) << example.output;
    const double exampleK = ledK(example);
    EXPECT_GT(exampleK, 305) << example.output;
    EXPECT_LT(exampleK, 330) << example.output;

    const beamrun_testing::Run held = steady(cup, "HEAT=1;T0=330;ALPHA=100000;EPS=0;" + cup);
    ASSERT_EQ(held.status, 0) << held.output;
    EXPECT_NEAR(ledK(held), exampleK + 30, 1) << held.output;

    const beamrun_testing::Run weak = steady(cup, "HEAT=1;T0=300;ALPHA=5;EPS=0;" + cup);
    const beamrun_testing::Run radiating = steady(cup, "HEAT=1;T0=300;ALPHA=5;EPS=1;" + cup);
    ASSERT_EQ(weak.status, 0) << weak.output;
    ASSERT_EQ(radiating.status, 0) << radiating.output;
    EXPECT_GT(ledK(weak), exampleK + 100) << weak.output;
    EXPECT_LT(ledK(radiating), ledK(weak) - 100) << radiating.output;
    EXPECT_GT(ledK(radiating), exampleK + 100) << radiating.output;

    std::filesystem::remove(File("lamp_ht.cgs"));
    const beamrun_testing::Run refused = steady("OPTIC=Active;", "HEAT=2;COND=0;THICK=100;OPTIC=Active;");
    EXPECT_NE(refused.status, 0) << refused.output;
    EXPECT_NE(refused.output.find("\nError: Invalid thermal conductivity of thermal resistance layer (Boundary ID 19): "
                                  "k = 0 \u2013 k must be greater than 1e-16.\n"),
              std::string::npos)
        << refused.output;
    EXPECT_FALSE(std::filesystem::exists(File("lamp_ht.cgs")));
}

// --sectors cuts the axisymmetric lamp into azimuthal sectors: the heat
// results hold one three-dimensional frame per sector, named by its middle
// angle, and a lamp the same all round keeps the die's temperature.
TEST_F(HeatModes, SectorsSplitTheResultsAndKeepASymmetricLamp) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const auto ledK = [](const beamrun_testing::Run &run) {
        const std::size_t at = run.output.find("\nLED 1: ");
        return at == std::string::npos ? 0.0 : std::stod(run.output.substr(at + 8));
    };
    const beamrun_testing::Run whole = beamrun_testing::RunBeamrun({"--no-progress", "--heat=1", "--StIter=5", project});
    ASSERT_EQ(whole.status, 0) << whole.output;
    EXPECT_EQ(Count(beamrun_testing::ReadText(File("blue_white_ht.cgs")), "Angle="), 0);
    const beamrun_testing::Run cut =
        beamrun_testing::RunBeamrun({"--no-progress", "--heat=1", "--StIter=5", "--sectors=4", project});
    ASSERT_EQ(cut.status, 0) << cut.output;
    EXPECT_NEAR(ledK(cut), ledK(whole), 0.01) << cut.output;
    EXPECT_GT(ledK(whole), 300.01) << whole.output;
    const std::string frames = beamrun_testing::ReadText(File("blue_white_ht.cgs"));
    for (const char *sector : {"P Angle=45 ", "P Angle=135 ", "P Angle=225 ", "P Angle=315 "})
        EXPECT_EQ(Count(frames, sector), 1) << sector;
}

// What a run kind does not read is said so, and changes none of its bytes:
// ray settings in a heat run without rays, lamp settings in the circuit run.
TEST_F(HeatModes, SettingsARunDoesNotReadAreSaidSo) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const struct {
        const char *name;
        std::vector<std::string> kind, unread;
        const char *result;
        const char *said;
    } cases[] = {
        {"heat mode 1",
         {"--heat=1", "--StIter=5", "--Iter=300"},
         {"--Nmesh=20", "--Imin=0.3", "--RefInd=1.5", "--Radius=10", "--Distr=1"},
         "blue_white_ht.cgs",
         "; not read by this run: Nmesh=20 (heat modes 1 and 2 trace no rays), Imin=0.3 (heat modes 1 and 2 trace "
         "no rays), Radius=10 (heat modes 1 and 2 trace no rays), RefInd=1.5 (heat modes 1 and 2 trace no rays), "
         "Distr=1 (heat modes 1 and 2 trace no rays); the rest"},
        {"the circuit",
         {"--circuit", "--circuit-time=5"},
         {"--Nray=5000", "--Nmesh=20", "--Imin=0.3"},
         "blue_white_circuit.txt",
         "; not read by this run: Nray=5000 (the circuit run reads only T and its times), Nmesh=20 (the circuit run "
         "reads only T and its times), Imin=0.3 (the circuit run reads only T and its times); the rest"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> plain = {"--no-progress"};
        plain.insert(plain.end(), c.kind.begin(), c.kind.end());
        std::vector<std::string> given = plain;
        given.insert(given.end(), c.unread.begin(), c.unread.end());
        plain.push_back(project);
        given.push_back(project);
        const beamrun_testing::Run without = beamrun_testing::RunBeamrun(plain);
        ASSERT_EQ(without.status, 0) << without.output;
        const std::string bytes = beamrun_testing::ReadText(File(c.result));
        ASSERT_FALSE(bytes.empty());
        const beamrun_testing::Run with = beamrun_testing::RunBeamrun(given);
        ASSERT_EQ(with.status, 0) << with.output;
        EXPECT_NE(with.output.find(c.said), std::string::npos) << with.output;
        EXPECT_EQ(beamrun_testing::ReadText(File(c.result)), bytes);
    }
}
