// The shipped example lamp: the committed project is the one its generator
// makes, and beamrun ray-traces it.

#include "apps/beamrun/tests/ExampleLamp.h"
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/beamrun/tests/ModelDrawing.h"
#include "phosphor/model/Phosphor.h"
#include "phosphor/services/Sectext.h"
#include "platform/ProgramFolder.h"
#include "solver/photometry/tests/IesReader.h"
#include "solver/run/tests/ResultFrames.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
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

// The output's lines that begin with "+": a step's closing shown on a line of its own.
std::vector<std::string> ClosingsOnTheirOwn(const std::string &output) {
    std::vector<std::string> found;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '+')
            found.push_back(line);
    return found;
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
    // The settings it used close the run; a plain ray-tracing run computes no
    // temperature and prints none.
    EXPECT_NE(run.output.find("\nSettings: ray tracing (default); from the command line: Nray=100000, Nmesh=30; the "
                              "rest at their defaults.\nEnd solver: Ok.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("LED 1: "), std::string::npos) << run.output;
    // Every step closes on its opening's line; the far-field set-up's closing
    // of no step is not shown after the drive.
    EXPECT_NE(run.output.find("\nWrite to \"" + File("blue_white_rtr.cgs") + "\" Ok.\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\nCalculation CRI ... Ok.\n"), std::string::npos) << run.output;
    EXPECT_EQ(ClosingsOnTheirOwn(run.output), std::vector<std::string>{}) << run.output;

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
        beamrun_testing::StartBeamrun({"--threads=2", beamrun_testing::StoppablePass, project});
    ASSERT_GT(started.pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!beamrun_testing::PassPastATenth(beamrun_testing::ReadText(started.log)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(started.pid, SIGINT);
    const beamrun_testing::Run run = beamrun_testing::Finish(started);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(Count(run.output, "Stop ray tracing."), 1) << run.output;
    EXPECT_NE(run.output.find("Stopped by the user; the results so far are kept."), std::string::npos);
    EXPECT_EQ(run.output.find("End solver: Ok."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Results:\n  " + File("blue_white_rtr.cgs")), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Correlated colour temperature:"), std::string::npos) << run.output;
    // Not said to have completed; the figures say how many rays they stand on,
    // as the solver's stop line does.
    EXPECT_EQ(run.output.find("Ray Tracing Completed."), std::string::npos) << run.output;
    const std::size_t stopLine = run.output.find("\nRay Tracing Stopped at ");
    ASSERT_NE(stopLine, std::string::npos) << run.output;
    const std::string percent = run.output.substr(stopLine + 24, run.output.find(" %", stopLine) - stopLine - 24);
    EXPECT_NE(run.output.find("\n Ray tracing:                        stopped at " + percent + " %: "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" of 1 M rays\n"), std::string::npos) << run.output;
}

// Figures without flux say why: a pass of 10 rays or fewer makes no
// photometry whatever the module option says, and its colour stands on next
// to no light, so each colour figure is none; with more rays, the option off
// is what to change.
TEST_F(ExampleLampRun, FiguresWithoutFluxSayWhy) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const char *const tiny = "a pass of 10 rays or fewer makes no photometry";
    const struct {
        const char *nRay, *photometric, *said;
        const char *colourNone;  // why each colour figure is none, or nullptr
    } cases[] = {
        {"--Nray=8", "--photometric-file=Y", " (no flux figures: a pass of 10 rays or fewer makes no photometry)\n",
         tiny},
        {"--Nray=10", "--photometric-file=N", " (no flux figures: a pass of 10 rays or fewer makes no photometry)\n",
         tiny},
        {"--Nray=2000", "--photometric-file=N",
         " (the flux figures come from the photometric file: --photometric-file=Y)\n", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.nRay) + " " + c.photometric);
        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nmesh=20", c.nRay, c.photometric, project});
        EXPECT_EQ(run.status, 0) << run.output;
        ASSERT_NE(run.output.find("Lamp figures:"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Luminous flux:"), std::string::npos) << run.output;
        for (const char *colour : {"Chromaticity x:", "Correlated colour temperature:", "Duv:",
                                   "Colour rendering index Ra:"}) {
            const std::size_t at = run.output.find(std::string("\n ") + colour);
            ASSERT_NE(at, std::string::npos) << colour << "\n" << run.output;
            // The values start in column 37 of their lines.
            const std::size_t from = at + 1 + 37;
            const std::string value = run.output.substr(from, run.output.find('\n', from) - from);
            if (c.colourNone)
                EXPECT_EQ(value, std::string("none: ") + c.colourNone) << colour;
            else
                EXPECT_EQ(value.find("none"), std::string::npos) << colour << " " << value;
        }
        const std::size_t said = run.output.find(c.said);
        ASSERT_NE(said, std::string::npos) << run.output;
        EXPECT_EQ(said + std::strlen(c.said), run.output.size()) << run.output;
    }
}

// The example with its lens of an opaque material.
std::string OpaqueLens(std::string text) {
    const std::string clear = "NAME=PMMA;COND=0.19;RHO=1180;CP=1470;RERFINDEX=1.49;ABSORINDEX=0.05;OPAQUE=N;";
    const std::size_t lens = text.find(clear);
    return lens == std::string::npos ? "" : text.replace(lens + clear.size() - 2, 1, "Y");
}

// The example with the lens's outer surface (its side, edge 31, and the
// dome's arcs, 34 to 58) a mirror that reflects nothing: a black surface, in
// the drawing and in the solver's copy of the bound parameters.
std::string BlackOuterSurface(std::string text) {
    const std::string black = "OPTIC=Mirror;R=0.0;T=0;D=0;";
    const auto replace = [&text](const std::string &from, const std::string &to, std::size_t at = 0) {
        at = text.find(from, at);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return at;
    };
    if (replace("Line#18=31 12 13 1 0 0 N 0\r", "Line#18=31 12 13 1 0 0 N 3\r") == std::string::npos)
        return "";
    for (int arc = 1; arc <= 9; ++arc) {
        // The arc's key is the last field of its line.
        const std::size_t at = text.find("Arc#" + std::to_string(arc) + "=");
        const std::size_t end = at == std::string::npos ? at : text.find('\r', at);
        if (end == std::string::npos || text.compare(end - 4, 4, " N 0") != 0)
            return "";
        text[end - 1] = '3';
    }
    const std::size_t table = replace("NBoundsParam=2\r\n", "NBoundsParam=3\r\n");
    const std::string mirror = "Param2=2 'OPTIC=Mirror;R=0.92;T=0;D=0;' \r\n";
    if (table == std::string::npos ||
        replace(mirror, mirror + "Param3=3 '" + black + "'\r\n", table) == std::string::npos)
        return "";
    const std::size_t solverCopy = text.find("\n%BOUNDSPARAMETERS");
    if (solverCopy == std::string::npos)
        return "";
    std::string item = "#PARAMETER3\r\n" + black + "\r\n";
    for (int edge : {31, 34, 37, 40, 43, 46, 49, 52, 55, 58})
        item += std::to_string(edge) + "\r\n";
    return text.insert(text.find("%END", solverCopy), item + "#END\r\n");
}

// A lamp whose light never leaves it (a lens of an opaque material, or a
// black outer surface, takes it all) runs to its end, and what has no value
// without light says so: the efficacy of the radiation, the colour in the
// summary the results frames keep, and every colour figure. The amounts stay
// numbers in their formats.
TEST_F(ExampleLampRun, FiguresOfALampWhoseLightNeverLeavesSayNone) {
    const struct {
        const char *name;
        std::string (*edit)(std::string);
    } cases[] = {{"opaque lens", OpaqueLens}, {"black outer surface", BlackOuterSurface}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.edit(beamrun_testing::ReadText(Example));
        ASSERT_FALSE(text.empty());
        const std::string project = File("dark.kvr");
        beamrun_testing::WriteText(project, text);
        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nmesh=20", "--Nray=20000", project});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Warning"), std::string::npos) << run.output;
        const std::string none = "none: no light left the lamp";
        for (const std::string &line : std::vector<std::string>{
                 " Rays to top hemisphere:         0.00%",
                 " Absorbed rays:                 100.00%",
                 " Energy to top hemisphere:       0.00%",
                 " Energy loss  :                 100.00%",
                 " Luminious Efficacy of Radiation:  " + none,
                 " Luminious Efficacy of a Source:     0.00 lm/W",
                 " Colour of the light out:          " + none,
                 "Calculation CRI ... " + none,
                 "End solver: Ok.",
                 " Luminous flux:                      0.00 lm",
                 " Radiant flux out:                   0.0000 W",
                 " Luminous efficacy per electrical W: 0.00 lm/W",
                 " Chromaticity x:                     " + none,
                 " Chromaticity y:                     " + none,
                 " Correlated colour temperature:      " + none,
                 " Duv:                                " + none,
             })
            EXPECT_NE(run.output.find("\n" + line + "\n"), std::string::npos) << line << "\n" << run.output;
        // The last line, and no colour figure as a number anywhere.
        const std::string last = " Colour rendering index Ra:          " + none + "\n";
        ASSERT_GE(run.output.size(), last.size());
        EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last) << run.output;
        EXPECT_EQ(run.output.find("0.0000\n"), std::string::npos) << run.output;
        // The results frames keep the summary's words, and no colour columns.
        const std::string rays = beamrun_testing::ReadText(File("dark_rtr.cgs"));
        EXPECT_NE(rays.find(" Colour of the light out:          " + none), std::string::npos);
        EXPECT_NE(rays.find(" Luminious Efficacy of Radiation:  " + none), std::string::npos);
        EXPECT_NE(rays.find("Far-Field Region"), std::string::npos);
        EXPECT_EQ(rays.find("Color_Temperature,K"), std::string::npos);
    }
}

// Light that leaves but has nothing visible (an infrared die, unconverted)
// has flux, 0 lm of it, and no colour: every colour figure says none, the
// efficacy of the radiation stays 0.00 lm/W, and the photometric file that
// was written gives the flux figures without advice to turn it on.
TEST_F(ExampleLampRun, AnInfraredDieHasNoColourButItsFlux) {
    std::string text = beamrun_testing::ReadText(Example);
    const std::size_t die = text.find("WlMax=450;");
    ASSERT_NE(die, std::string::npos);
    text.replace(die, 10, "WlMax=950;");
    const std::string project = File("infrared.kvr");
    beamrun_testing::WriteText(project, text);
    const beamrun_testing::Run run =
        beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nmesh=20", "--Nray=20000", project});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string none = "none: no visible light left the lamp";
    for (const std::string &line : std::vector<std::string>{
             " Luminious Efficacy of Radiation:    0.00 lm/W",
             " Colour of the light out:          " + none,
             "Calculation CRI ... " + none,
             "End solver: Ok.",
             " Electrical input:                   1.0675 W",
             " Luminous flux:                      0.00 lm",
             " Radiant flux out:                   not known: no visible light left the lamp",
             " Luminous efficacy per electrical W: 0.00 lm/W",
             " Chromaticity x:                     " + none,
             " Chromaticity y:                     " + none,
             " Correlated colour temperature:      " + none,
             " Duv:                                " + none,
         })
        EXPECT_NE(run.output.find("\n" + line + "\n"), std::string::npos) << line << "\n" << run.output;
    EXPECT_EQ(run.output.find("--photometric-file"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Duv: -"), std::string::npos) << run.output;
    const std::string last = " Colour rendering index Ra:          " + none + "\n";
    ASSERT_GE(run.output.size(), last.size());
    EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last) << run.output;
}

// Ray counts past their limits are refused on the command line, before
// anything runs: the earlier results stay as they were.
TEST_F(ExampleLampRun, RayCountsPastTheirLimitsAreRefused) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const beamrun_testing::Run first =
        beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nmesh=20", "--Nray=2000", project});
    ASSERT_EQ(first.status, 0) << first.output;
    std::map<std::string, std::string> before;
    for (const char *suffix : {"_rtr.cgs", ".ffr", ".ies"})
        before[suffix] = beamrun_testing::ReadText(File(std::string("blue_white") + suffix));
    const struct {
        std::vector<std::string> arguments;
        const char *said;
    } cases[] = {
        {{"--Nray=0"}, "beamrun: --Nray takes a count of at least 1, not 0"},
        {{"--Nray=0.9"}, "beamrun: --Nray takes a count of at least 1, not 0.9"},
        {{"--Nray", "-5"}, "beamrun: --Nray takes a count of at least 1, not -5"},
        {{"--heat=5", "--Nray2=10"}, "beamrun: --Nray2 takes a count above 10, not 10"},
        {{"--heat=3", "--Nray2=0"}, "beamrun: --Nray2 takes a count above 10, not 0"},
        {{"--heat=3", "--Nray1=-1"}, "beamrun: --Nray1 takes a count, not -1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> arguments = {"--no-progress", "--threads=2"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back(project);
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Ray Tracing"), std::string::npos) << run.output;
        for (const auto &[suffix, text] : before)
            EXPECT_EQ(beamrun_testing::ReadText(File(std::string("blue_white") + suffix)), text) << suffix;
    }
    // A ray-tracing run never reads the final pass's rays: any count there runs.
    const beamrun_testing::Run unread = beamrun_testing::RunBeamrun(
        {"--no-progress", "--threads=2", "--Nmesh=20", "--Nray=2000", "--Nray2=5", project});
    EXPECT_EQ(unread.status, 0) << unread.output;
    EXPECT_NE(unread.output.find("Ray Tracing Completed."), std::string::npos) << unread.output;
}

// A Ctrl-C at each stage of a ray-tracing run: before the first ray (the
// project being read) nothing is run or written and no figure is shown; at
// the write the pass had completed, so its figures are whole. No stage says
// "Completed" of a pass that did not complete.
TEST_F(ExampleLampRun, InterruptAtEachStage) {
    const struct {
        const char *name;
        const char *when;  // the output that shows the stage
        const char *nRay;
    } cases[] = {{"before the first ray", "Project Filename:", "--Nray=200000000"},
                 {"at the write", "[writing results ", "--Nray=300000"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string project = Copy(Example, "blue_white.kvr");
        for (const char *suffix : {"_rtr.cgs", ".ffr", ".ies"})
            std::filesystem::remove(File(std::string("blue_white") + suffix));
        beamrun_testing::Started started = beamrun_testing::StartBeamrun({"--threads=2", c.nRay, project});
        ASSERT_GT(started.pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // A short write may pass between two polls: then the run ends first.
        auto reached = [&] {
            const std::string log = beamrun_testing::ReadText(started.log);
            return log.find(c.when) != std::string::npos || log.find("Results:") != std::string::npos;
        };
        while (!reached() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ::kill(started.pid, SIGINT);
        const beamrun_testing::Run run = beamrun_testing::Finish(started);
        EXPECT_EQ(run.output.find("Ray Tracing Stopped"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("\n Ray tracing:"), std::string::npos) << run.output;
        EXPECT_EQ(ClosingsOnTheirOwn(run.output), std::vector<std::string>{}) << run.output;
        if (std::string(c.name) == "before the first ray") {
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_EQ(run.output.find("Starting Ray Tracing."), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("Lamp figures:"), std::string::npos) << run.output;
            EXPECT_FALSE(std::filesystem::exists(File("blue_white_rtr.cgs")));
            EXPECT_NE(run.output.find("\nStopped by the user.\n"), std::string::npos) << run.output;
        } else {
            // The pass was whole before the signal came (or the run ended first).
            EXPECT_NE(run.output.find("\nRay Tracing Completed.\n"), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("\n Luminous flux:"), std::string::npos) << run.output;
        }
    }
}

// A Ctrl-C in the final ray pass of a heat run with rays: the heat loop had
// ended, so the results are written, and the figures of the final pass say
// how many of its rays they stand on, as those of a ray-tracing run do.
TEST_F(ExampleLampRun, InterruptInTheFinalPassOfAHeatRunMarksItsFigures) {
    const std::string project = Copy(Example, "blue_white.kvr");
    beamrun_testing::Started started = beamrun_testing::StartBeamrun(
        {"--no-progress", "--threads=2", "--heat=5", "--StIter=2", "--Iter=300", "--Nray2=200000000", project});
    ASSERT_GT(started.pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (beamrun_testing::ReadText(started.log).find("Starting Ray Tracing.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(started.pid, SIGINT);
    const beamrun_testing::Run run = beamrun_testing::Finish(started);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output.find("Ray Tracing Completed."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nRay Tracing Stopped at "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nStopped by the user; the results so far are kept.\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" of 200 M rays\n"), std::string::npos) << run.output;
    EXPECT_LT(run.output.find("\n Ray tracing:                        stopped at "),
              run.output.find("\n Luminous flux:"))
        << run.output;
    EXPECT_EQ(ClosingsOnTheirOwn(run.output), std::vector<std::string>{}) << run.output;
}

// The phosphor layer is a dispersion a lamp engineer recognises: particles of
// 5 um radius filling 5 to 20 % of the silicone.
TEST(ExampleLamp, PhosphorVolumeFraction) {
    TPhosphor garnet;
    garnet.params.Assign(example_lamp::GarnetParameters());
    ASSERT_EQ(garnet.BuildSizeDistribution(false), u"");
    double fraction = 0;
    ASSERT_EQ(garnet.GetVolumeFraction(fraction), u"");
    EXPECT_GT(fraction, 0.05);
    EXPECT_LT(fraction, 0.20);
}

using beamrun_testing::Figure;

// A white lamp: between 3000 and 6500 K, within 0.01 of the Planckian locus;
// and the figures agree with the solver's own summary.
TEST_F(ExampleLampRun, WhitePointAndFigures) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const beamrun_testing::Run run =
        beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=200000", "--Nmesh=20", project});
    ASSERT_EQ(run.status, 0) << run.output;
    const double cct = Figure(run.output, "Correlated colour temperature");
    EXPECT_GT(cct, 3000) << run.output;
    EXPECT_LT(cct, 6500) << run.output;
    EXPECT_LT(std::fabs(Figure(run.output, "Duv")), 0.01) << run.output;
    EXPECT_GT(Figure(run.output, "Colour rendering index Ra"), 40);
    const double lumens = Figure(run.output, "Luminous flux");
    const double watts = Figure(run.output, "Radiant flux out");
    EXPECT_NEAR(lumens / watts, PercentAfter(run.output, " Luminious Efficacy of Radiation:  "), 0.005 * lumens / watts);
    EXPECT_NEAR(Figure(run.output, "Luminous efficacy per electrical W"),
                PercentAfter(run.output, " Luminious Efficacy of a Source:   "), 0.05);
    EXPECT_NEAR(Figure(run.output, "Luminous efficacy per electrical W"),
                lumens / Figure(run.output, "Electrical input"), 0.005 * lumens / Figure(run.output, "Electrical input"));
    // The figures come last, after the summary and the file list.
    EXPECT_LT(run.output.find("Summary:"), run.output.find("Results:"));
    EXPECT_LT(run.output.find("Results:"), run.output.find("Lamp figures:"));
    EXPECT_EQ(run.output.rfind("\n Colour rendering index Ra:"), run.output.rfind('\n', run.output.size() - 2));
}

// A ray that fades to the minimum intensity ("Imin") inside the lamp is
// absorbed where it ends: the higher the minimum, the less light leaves, never
// more, and what leaves and what is lost still make up what the dice emitted.
TEST_F(ExampleLampRun, RaysFadedInsideTheLampLeaveNoLight) {
    const std::string project = Copy(Example, "blue_white.kvr");
    double lastOut = 101;
    for (const char *minimum : {"--Imin=0.01", "--Imin=0.5", "--Imin=0.9"}) {
        SCOPED_TRACE(minimum);
        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=20000", "--Nmesh=20", minimum, project});
        ASSERT_EQ(run.status, 0) << run.output;
        const double top = PercentAfter(run.output, " Energy to top hemisphere:      ");
        const double bottom = PercentAfter(run.output, " Energy to bottom hemisphere:   ");
        const double loss = PercentAfter(run.output, " Energy loss  :                 ");
        EXPECT_NEAR(top + bottom + loss, 100, 0.02) << run.output;
        EXPECT_LE(top + bottom, lastOut) << run.output;
        lastOut = top + bottom;
    }
    // Most rays fade in the phosphor before 0.9: most of the light stays.
    EXPECT_LT(lastOut, 55);
}

// Every run says which current drove the die before its figures. The example
// sets the die's current by hand (350 mA); in circuit mode with its supply
// raised to 6 V the circuit's operating point, about 508 mA, drives it: beyond
// the LED's measured I-V table, which the run warns of. There the dice take
// only part of what the supply gives (its resistor takes the rest): their
// input is named as theirs, beside the supply's power and the efficacy per
// supply watt.
TEST_F(ExampleLampRun, TheFiguresSayWhichDriveTheRunUsed) {
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> edits;  // the project's lines, changed
        const char *mode;
        double currentMa;
        bool extrapolated;
        const char *input;  // the figure of the dice's electrical input
        double supplyW;     // 0: no supply figure
    };
    const Case cases[] = {
        {"as shipped: by hand", {}, "Manual Specification of Current in Each LED Chip", 350, false,
         "Electrical input", 0},
        // The source's 6 V times the current.
        {"the driving circuit at 6 V",
         {{"\nCurrentSettings=0;\n", "\nCurrentSettings=1;\n"}, {"\nA=5 W=50 F= R=2\n", "\nA=6 W=50 F= R=2\n"}},
         "Simulation of the Driving Circuit",
         508,
         true,
         "Electrical input of the dice",
         6 * 0.508},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = beamrun_testing::ReadText(Example);
        for (const auto &[from, to] : c.edits) {
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        const std::string project = File("lamp.kvr");
        beamrun_testing::WriteText(project, text);
        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=20000", "--Nmesh=20", project});
        ASSERT_EQ(run.status, 0) << run.output;
        // The solver's lines, before the rays.
        const std::size_t drive = run.output.find(std::string("\nDrive of the LED dice: ") + c.mode + ".\n");
        ASSERT_NE(drive, std::string::npos) << run.output;
        EXPECT_LT(drive, run.output.find("Starting Ray Tracing."));
        EXPECT_EQ(Count(run.output, "Warning: In final solution I-V characteristic of LED <Die 1> ID=1,"),
                  c.extrapolated ? 1 : 0)
            << run.output;
        // The figures end the output, the drive first.
        const std::string figures = run.output.substr(run.output.find("Lamp figures:\n"));
        ASSERT_EQ(figures.find(std::string("Lamp figures:\n Drive:                              ") + c.mode + "\n"), 0u)
            << figures;
        const std::string die = " \"RoyalBlue\" - \"Die 1\" ID=1:         ";
        const std::size_t at = figures.find(die);
        ASSERT_NE(at, std::string::npos) << figures;
        std::istringstream values(figures.substr(at + die.size()));
        double milliamperes = 0, volts = 0, watts = 0;
        std::string mA, V;
        values >> milliamperes >> mA >> volts >> V >> watts;
        EXPECT_NEAR(milliamperes, c.currentMa, 2) << figures;
        EXPECT_NEAR(watts, milliamperes * volts / 1000, 0.001) << figures;
        EXPECT_NEAR(Figure(figures, c.input), watts, 0.0001) << figures;
        const double lumens = Figure(figures, "Luminous flux");
        if (c.supplyW == 0) {
            EXPECT_TRUE(std::isnan(Figure(figures, "Supply power"))) << figures;
            EXPECT_NEAR(Figure(figures, "Luminous efficacy per electrical W"), lumens / watts, 0.01) << figures;
            continue;
        }
        const double supply = Figure(figures, "Supply power");
        EXPECT_NEAR(supply, c.supplyW, 0.02 * c.supplyW) << figures;
        EXPECT_NEAR(Figure(figures, "Luminous efficacy per dice W"), lumens / watts, 0.01) << figures;
        EXPECT_NEAR(Figure(figures, "Luminous efficacy per supply W"), lumens / supply, 0.01) << figures;
        EXPECT_TRUE(std::isnan(Figure(figures, "Electrical input"))) << figures;
        // The solver's drive block says the same.
        EXPECT_NE(run.output.find(" Supply power: "), std::string::npos) << run.output;
    }
}

// The example's README states what beamrun prints at 10^6 rays: every row of
// its table as the lamp figures give it, and the circuit mode's figures.
TEST_F(ExampleLampRun, TheReadmeStatesWhatTheRunPrints) {
    const std::string readme = beamrun_testing::ReadText(LUCIDRA_SOURCE_DIR "/examples/lamp/README.md");
    ASSERT_FALSE(readme.empty());
    auto figuresOf = [&](const std::string &project) {
        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--threads=4", "--Nray=1000000", project});
        EXPECT_EQ(run.status, 0) << run.output;
        const std::size_t at = run.output.find("Lamp figures:\n");
        return at == std::string::npos ? std::string() : run.output.substr(at);
    };
    // The value of a figure's row.
    auto value = [](const std::string &figures, const std::string &label) {
        const std::size_t at = figures.find("\n " + label + ":");
        if (at == std::string::npos)
            return std::string("(none)");
        const std::size_t from = figures.find_first_not_of(' ', at + label.size() + 3);
        return figures.substr(from, figures.find('\n', from) - from);
    };
    const std::string manual = figuresOf(Copy(Example, "blue_white.kvr"));
    ASSERT_FALSE(manual.empty());
    const std::pair<const char *, std::string> rows[] = {
        {"drive", value(manual, "Drive")},
        {"die \"Die 1\"", value(manual, "\"RoyalBlue\" - \"Die 1\" ID=1")},
        {"electrical input", value(manual, "Electrical input")},
        {"failed rays", value(manual, "Failed rays")},
        {"luminous flux", value(manual, "Luminous flux")},
        {"radiant flux out", value(manual, "Radiant flux out")},
        {"luminous efficacy per electrical W", value(manual, "Luminous efficacy per electrical W")},
        {"x, y", value(manual, "Chromaticity x") + ", " + value(manual, "Chromaticity y")},
        {"correlated colour temperature", value(manual, "Correlated colour temperature")},
        {"Duv", value(manual, "Duv")},
        {"colour rendering index Ra", value(manual, "Colour rendering index Ra")},
    };
    std::string table = "| figure | value |\n|---|---|\n";
    for (const auto &[name, shown] : rows)
        table += "| " + std::string(name) + " | " + shown + " |\n";
    EXPECT_NE(readme.find(table), std::string::npos) << table << "\n" << manual;

    std::string text = beamrun_testing::ReadText(Example);
    const std::size_t mode = text.find("\nCurrentSettings=0;\n");
    ASSERT_NE(mode, std::string::npos);
    text.replace(mode, 20, "\nCurrentSettings=1;\n");
    beamrun_testing::WriteText(File("circuit.kvr"), text);
    const std::string circuit = figuresOf(File("circuit.kvr"));
    ASSERT_FALSE(circuit.empty());
    // The README's lines are wrapped: compare with runs of blanks as one.
    std::string flat;
    for (char c : readme)
        if (!(std::isspace(static_cast<unsigned char>(c)) && !flat.empty() && flat.back() == ' '))
            flat += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
    const std::string said = "the figures barely move: " + value(circuit, "Luminous flux") + ", " +
                             value(circuit, "Luminous efficacy per dice W") + " per watt of the dice (" +
                             value(circuit, "Luminous efficacy per supply W") + " per watt of the supply's " +
                             value(circuit, "Supply power") + "), the same colour.";
    EXPECT_NE(flat.find(said), std::string::npos) << said << "\n" << circuit;
    const std::string die = value(circuit, "\"RoyalBlue\" - \"Die 1\" ID=1");
    EXPECT_NE(flat.find(die.substr(0, die.find(',')) + " at " + die.substr(die.find(", ") + 2, 7)),
              std::string::npos)
        << die;
}

// After a ray-tracing run, a heat run with ray tracing writes its far field
// and photometric file under the same names, and its list of results says so.
// With no steady iteration it emits at the dice's operating point at the start
// temperature, the one the ray-tracing run states, and its figures agree with
// its drive.
TEST_F(ExampleLampRun, AHeatRunWithRaysAfterRayTracing) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const beamrun_testing::Run rays =
        beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=20000", "--Nmesh=20", project});
    ASSERT_EQ(rays.status, 0) << rays.output;
    const beamrun_testing::Run heat = beamrun_testing::RunBeamrun(
        {"--no-progress", "--threads=2", "--heat=5", "--StIter=0", "--Nray2=20000", "--Nmesh=20", project});
    ASSERT_EQ(heat.status, 0) << heat.output;
    const auto dieLine = [](const std::string &output) {
        const std::size_t at = output.find("\n \"RoyalBlue\" - \"Die 1\" ID=1: ");
        return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at + 1) - at);
    };
    ASSERT_NE(dieLine(rays.output), "");
    EXPECT_EQ(dieLine(heat.output), dieLine(rays.output));
    const std::string row = dieLine(heat.output);
    EXPECT_NEAR(Figure(heat.output, "Electrical input"), std::stod(row.substr(row.rfind(", ") + 2)), 0.0001)
        << heat.output;

    const std::size_t from = heat.output.find("Results:\n");
    ASSERT_NE(from, std::string::npos) << heat.output;
    const std::string results = heat.output.substr(from, heat.output.find("Lamp figures:") - from);
    EXPECT_EQ(results, "Results:\n  " + File("blue_white_ht.cgs") + "\n  " + File("blue_white.ffr") +
                           " (replaced the earlier far field: a heat run writes it under the ray-tracing run's name)\n  " +
                           File("blue_white_first.ffr") + "\n  " + File("blue_white.ies") +
                           " (replaced the earlier photometric file: a heat run writes it under the ray-tracing run's "
                           "name)\n");
}

// A project whose grid section lacks a block's grid does not run; the error
// names the block and the cure.
TEST_F(ExampleLampRun, AMissingGridIsNamed) {
    std::string text = beamrun_testing::ReadText(Example);
    const std::size_t from = text.find("%GRID3\r\n");
    const std::size_t to = text.find("%GRID4\r\n");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
    text.erase(from, to - from);
    const std::string project = File("lamp.kvr");
    beamrun_testing::WriteText(project, text);
    const beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", project});
    EXPECT_EQ(run.status, 1);
    // Said where the user reads first, the run's last line.
    const std::string cure = "Grid in 1 block not found: \"Encapsulant\" (ID=3). Mesh it on the Grids page of the "
                             "lamp geometry.";
    EXPECT_NE(run.output.find("\nError: " + cure + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nThe run failed: " + cure + "\n"), std::string::npos) << run.output;
}

// The dice plane as a disc round the die: the circle of the heterostructure's
// radius (400 um) with any interval count the Grids page takes, the die a
// square inside it. The circle's nodes all lie on it, none in the middle of a
// chord, and an odd count is centred on the circle, not on its box, so the run
// takes the plane; a count whose chords cut the die gets no grid, and the
// grid message says why and what to do.
TEST_F(ExampleLampRun, ADiscRoundTheDiceRunsWithAnyIntervalCount) {
    ASSERT_TRUE(BindSectext(platform::ExecutableFolder() + "libSectext.so"));
    auto dice = [](int intervals, std::string *gridMessage) {
        model_drawing::ModelDrawing g(false, 1000, 3);
        const int a = g.Point(-260, -260), b = g.Point(260, -260), c = g.Point(260, 260), d = g.Point(-260, 260);
        const std::set<std::int32_t> die{g.Line(a, b, 1), g.Line(b, c, 1), g.Line(c, d, 1), g.Line(d, a, 1)};
        const std::int32_t disc = g.Circle(0, 0, 400, intervals);
        g.FindBlocks();
        g.Block(die, QStringLiteral("$M=RoyalBlue;$N=Die 1;$P=slvLED;"), true);
        // The disc's own contour is its circle; the die is its hole.
        g.Block({disc}, QStringLiteral("$M=Sapphire;$N=Disc;"), false);
        g.Document().AddMaterialsFromList(QStringLiteral("RoyalBlue;Sapphire;"));
        g.MakeGrids();
        *gridMessage = g.Error().toStdString();
        return g.Save(QStringLiteral("%ActiveGeometry"));
    };
    std::string text = beamrun_testing::ReadText(Example);
    // The die is the disc's hole, block 2 of the plane.
    const std::string linked = "\nID=1;Led=RoyalBlue;Name=Die 1;";
    ASSERT_NE(text.find(linked), std::string::npos);
    text.replace(text.find(linked), linked.size(), "\nID=2;Led=RoyalBlue;Name=Die 1;");
    const std::size_t from = text.find("%ActiveGeometry"), to = text.find("\n%LED", from) + 1;
    ASSERT_TRUE(from != std::string::npos && to > from);
    for (int intervals : {24, 9, 48}) {
        SCOPED_TRACE(intervals);
        std::string gridMessage;
        const std::string plane = dice(intervals, &gridMessage);
        ASSERT_EQ(gridMessage, "");
        const std::string project = File("disc.kvr");
        beamrun_testing::WriteText(project, text.substr(0, from) + plane + text.substr(to));
        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=20000", "--Nmesh=10", project});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Error:"), std::string::npos) << run.output;
    }
    // Three chords cut the die's corners: no grid, and why.
    std::string gridMessage;
    dice(3, &gridMessage);
    EXPECT_EQ(gridMessage, "1 block grid creation failed.\n\"Disc\" (ID=1): its curved edges, cut into straight pieces "
                           "at their grid nodes, cross its other edges: give the curved edges more intervals.");
}

// "Results:" names only what this run wrote: a run without the photometric
// file leaves an earlier run's ".ies" out, and its figures lack the flux.
TEST_F(ExampleLampRun, ResultsListOnlyThisRunsFiles) {
    const std::string project = Copy(Example, "blue_white.kvr");
    beamrun_testing::WriteText(File("blue_white.ies"), "an earlier run's");
    beamrun_testing::WriteText(File("blue_white_ht.cgs"), "an earlier run's");
    const beamrun_testing::Run run = beamrun_testing::RunBeamrun(
        {"--no-progress", "--photometric-file=N", "--Nray=20000", "--Nmesh=20", project});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string results = run.output.substr(run.output.find("Results:"));
    EXPECT_EQ(results.substr(0, results.find("Lamp figures:")),
              "Results:\n  " + File("blue_white_rtr.cgs") + "\n  " + File("blue_white.ffr") + "\n");
    EXPECT_EQ(beamrun_testing::ReadText(File("blue_white.ies")), "an earlier run's");
    EXPECT_TRUE(std::isnan(Figure(run.output, "Luminous flux")));
    EXPECT_FALSE(std::isnan(Figure(run.output, "Duv")));
}

// --circuit runs the example's driving circuit (5 V, 5.6 ohm, the LED) and
// writes its results beside the project, which it leaves as it was.
TEST_F(ExampleLampRun, CircuitRunWritesItsResults) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", "--circuit", project});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Driving circuit: full time 10 ms, time step 1 ms."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Results:\n  " + File("blue_white_circuit.txt") + "\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(beamrun_testing::ReadText(project), beamrun_testing::ReadText(Example));
    std::string results = beamrun_testing::ReadText(File("blue_white_circuit.txt"));
    std::erase(results, '\r');
    ASSERT_EQ(results.rfind("#TimeDependency\n", 0), 0u) << results.substr(0, 200);
    EXPECT_NE(results.find("\n#Report\n"), std::string::npos);
    EXPECT_NE(results.find("Light Power: "), std::string::npos);
    EXPECT_NE(results.find("\n#Spectrum\n"), std::string::npos);
    // The last row: t = 10 ms, nodes 0, 5 V and the LED's voltage, then the currents.
    const std::size_t end = results.find("\n#End");
    std::istringstream last(results.substr(results.rfind('\n', end - 1) + 1, end));
    double t = 0, v1 = 0, v2 = 0, v3 = 0, current = 0;
    last >> t >> v1 >> v2 >> v3 >> current;
    EXPECT_DOUBLE_EQ(t, 10);
    EXPECT_NEAR(v2, 5, 1e-9);
    EXPECT_NEAR(current, (v2 - v3) / 5.6, 1e-6);
    EXPECT_NEAR(current, 0.35, 0.01);

    // Our own times, and a project without a circuit: an error, no results.
    const beamrun_testing::Run timed = beamrun_testing::RunBeamrun(
        {"--no-progress", "--circuit", "--circuit-time=4", "--circuit-step", "0.5", project});
    EXPECT_EQ(timed.status, 0) << timed.output;
    EXPECT_EQ(beamrun_testing::ReadText(File("blue_white_circuit.txt")).rfind("#TimeDependency\r\n9\r\n", 0), 0u);
    const std::string bare = Copy(SOLVER_TEST_DATA "/lamp.kvr", "bare.kvr");
    const beamrun_testing::Run failed = beamrun_testing::RunBeamrun({"--no-progress", "--circuit", bare});
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_NE(failed.output.find("Error: "), std::string::npos) << failed.output;
    EXPECT_FALSE(std::filesystem::exists(File("bare_circuit.txt")));
}

// The ambient temperature reaches the dice of a ray-tracing run. The example's
// I-V data are one table at 300 K: at 400 K the run says, in its messages and
// beside its figures, that they are an extrapolation; at 300 K it says nothing.
TEST_F(ExampleLampRun, AmbientTemperatureReachesTheDice) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::string beyond = "Extrapolated beyond the I-V data:";
    const beamrun_testing::Run run =
        beamrun_testing::RunBeamrun({"--no-progress", "--T=400", "--Nray=20000", "--Nmesh=20", project});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("LED 1: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nWarning: " + beyond + " \"RoyalBlue\" - \"Die 1\" ID=1 at 400.00 K and 350.00 mA; "
                              "the data cover 300 K, 50 to 350 mA.\n"),
              std::string::npos)
        << run.output;
    const std::size_t figures = run.output.find("Lamp figures:\n");
    ASSERT_NE(figures, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n " + beyond + "   \"RoyalBlue\" - \"Die 1\" ID=1 at 400.00 K and 350.00 mA; the "
                              "data cover 300 K, 50 to 350 mA\n",
                              figures),
              std::string::npos)
        << run.output;

    const beamrun_testing::Run inside =
        beamrun_testing::RunBeamrun({"--no-progress", "--T=300", "--Nray=20000", "--Nmesh=20", project});
    ASSERT_EQ(inside.status, 0) << inside.output;
    EXPECT_EQ(inside.output.find(beyond), std::string::npos) << inside.output;
}

// The die's drive as the run meets it. Every die at 0 mA, and a driving
// circuit whose source stands at 0 V, is refused before anything runs, in ray
// tracing and in a heat run with its preliminary pass, and writes nothing. A pulse or a sine whose mean lies within the example's
// I-V data (50 to 350 mA) but whose peak does not is warned of at its peak,
// with numbers that say why.
TEST_F(ExampleLampRun, TheDiceDriveIsCheckedBeforeAndAtItsPeak) {
    const std::string shipped = "|c=0;a=350;w=50;phi=0;r=50;type=0;abs=N;";
    const std::string beyond = "\nWarning: Extrapolated beyond the I-V data: \"RoyalBlue\" - \"Die 1\" ID=1 at 300.00 K "
                               "and 700.00 mA at its peak (";
    const char *diceOff = "Every LED die is switched off (0 mA): the lamp gives no light and no heat, so there is "
                          "nothing to run. Give a die a current.";
    const char *supplyOff = "The voltage source of the driving circuit (ID=1) is at 0 V: no current reaches the LED "
                            "dice, so the lamp gives no light and no heat and there is nothing to run. Give the "
                            "source a voltage (A) on the Circuit page.";
    const struct {
        const char *name;
        const char *drive;  // the die's settings, "" as shipped
        std::vector<std::string> arguments;
        const char *refusal;  // nullptr: runs
        std::vector<std::pair<std::string, std::string>> circuit = {};
        const char *below = "";  // how long the drive runs below the data
    } cases[] = {
        {"every die off, ray tracing", "|c=0;a=0;w=50;phi=0;r=50;type=0;abs=N;", {}, diceOff},
        {"every die off, a heat run with light", "|c=0;a=0;w=50;phi=0;r=50;type=0;abs=N;",
         {"--heat=3", "--StIter=3", "--Iter=300", "--Nray1=2000"}, diceOff},
        {"the circuit's source at 0 V", "", {}, supplyOff, {{"\nA=5 W=50 F= R=2\n", "\nA=0 W=50 F= R=2\n"}}},
        {"the circuit's source at 0 V, a heat run with light", "",
         {"--heat=3", "--StIter=3", "--Iter=300", "--Nray1=2000"}, supplyOff,
         {{"\nA=5 W=50 F= R=2\n", "\nA=0,0 W=50 F= R=2\n"}}},
        {"a 700 mA pulse at 50 % duty", "|c=0;a=700;w=50;phi=0;r=50;type=2;abs=N;", {}, nullptr},
        // Near its troughs a sine runs below the data's lowest point, 50 mA:
        // acos(1 - 50/350) / pi of its period.
        {"a sine of 350 +- 350 mA", "|c=350;a=350;w=50;phi=0;r=50;type=1;abs=N;", {}, nullptr, {},
         ", below 50 mA for 17 % of its period"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = beamrun_testing::ReadText(Example);
        if (*c.drive) {
            const std::size_t at = text.find(shipped);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, shipped.size(), c.drive);
        }
        // The circuit's cases run the lamp by its driving circuit.
        std::vector<std::pair<std::string, std::string>> edits = c.circuit;
        if (!edits.empty())
            edits.emplace_back("\nCurrentSettings=0;\n", "\nCurrentSettings=1;\n");
        for (const auto &[from, to] : edits) {
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        for (const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(folder))
            std::filesystem::remove_all(entry.path());
        const std::string project = File("lamp.kvr");
        beamrun_testing::WriteText(project, text);
        std::vector<std::string> arguments = {"--no-progress", "--Nray=20000", "--Nmesh=20"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back(project);
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(arguments);
        if (c.refusal) {
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find(std::string("\nError: ") + c.refusal + "\n"), std::string::npos) << run.output;
            for (const char *step : {"Ray Tracing", "Steady", "Thermal Resistance", "Far-Field", "Results:"})
                EXPECT_EQ(run.output.find(step), std::string::npos) << step << "\n" << run.output;
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.output;
        const std::size_t warned = run.output.find(beyond);
        ASSERT_NE(warned, std::string::npos) << run.output;
        // The mean that the line names is the one the drive lines state.
        const double mean = std::stod(run.output.substr(warned + beyond.size()));
        EXPECT_NEAR(mean, 350, 1) << run.output;
        EXPECT_NE(run.output.find(std::string(" mA on average)") + c.below + "; the data cover 300 K, 50 to 350 mA.\n",
                                  warned),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(Count(run.output, "Warning: In final solution I-V characteristic of LED <Die 1> ID=1,"), 1)
            << run.output;
    }
}

// The same project at 1 and 8 threads gives the same summary and the same
// files, byte for byte.
TEST_F(ExampleLampRun, OneAndEightThreadsGiveTheSameFiles) {
    std::map<std::string, std::string> first;
    std::string firstSummary;
    for (const char *threads : {"--threads=1", "--threads=8"}) {
        SCOPED_TRACE(threads);
        const std::string project = Copy(Example, "blue_white.kvr");
        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", threads, "--Nray=50000", "--Nmesh=20", project});
        ASSERT_EQ(run.status, 0) << run.output;
        if (firstSummary.empty()) {
            firstSummary = SummaryOf(run.output);
            for (const char *name : {"blue_white_rtr.cgs", "blue_white.ffr", "blue_white.ies"})
                first[name] = beamrun_testing::ReadText(File(name));
            continue;
        }
        EXPECT_EQ(SummaryOf(run.output), firstSummary);
        for (const auto &[name, text] : first)
            EXPECT_TRUE(beamrun_testing::ReadText(File(name)) == text) << name << " differs";
    }
}

// The lens is a faceted-lens block: round unless a facet count is asked for,
// which --lens-facets hands to the solver in place of options.mod's.
TEST_F(ExampleLampRun, LensFacetsReachTheSolver) {
    const std::string project = Copy(Example, "blue_white.kvr");
    auto summary = [&](const std::string &option) {
        std::vector<std::string> arguments{"--no-progress", "--threads=1", "--Nray=10000", "--Nmesh=20", project};
        if (!option.empty())
            arguments.insert(arguments.begin(), option);
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(arguments);
        EXPECT_EQ(run.status, 0) << run.output;
        return SummaryOf(run.output);
    };
    const std::string round = summary("");
    ASSERT_FALSE(round.empty());
    EXPECT_EQ(summary("--lens-facets=0"), round);
    EXPECT_NE(summary("--lens-facets=5"), round);
}

namespace {

// The example's circuit as it is shipped: its supply (element 1, ideal, 5 V)
// over the resistor (2) and the die's LED element (3).
const std::string ShippedCircuit = "3\n1 2.0000e-01 4.0000e-01 0\n2 2.0000e-01 6.0000e-01 0\n3 8.0000e-01 6.0000e-01 "
                                   "0\n3\n1 1 2  6 1 1 0 1 c=\nA=5 W=50 F= R=2\n2 2 3  1 1 2 0 1 c=5.6\nA= W= F= R=\n"
                                   "3 1 3  3 1 2 1 1 c=RoyalBlue\nA= W= F= R=\n1\n1 1 0 A=0.0 F=50 R=2 T=0.0\n";

// Six nodes, two loops grounded at nodes 1 and 4: elements 1 to 3 in the
// first, 4 to 6 in the second.
std::string TwoLoops(const std::string &elements) {
    return "6\n1 2.0000e-01 4.0000e-01 0\n2 2.0000e-01 6.0000e-01 0\n3 8.0000e-01 6.0000e-01 0\n"
           "4 1.4000e+00 4.0000e-01 0\n5 1.4000e+00 6.0000e-01 0\n6 2.0000e+00 6.0000e-01 0\n6\n" +
           elements + "2\n1 1 0 A=0.0 F=50 R=2 T=0.0\n2 4 0 A=0.0 F=50 R=2 T=0.0\n";
}

// The example in circuit mode with its circuit replaced.
std::string ExampleDrivenBy(const std::string &circuit) {
    std::string text = beamrun_testing::ReadText(Example);
    for (const auto &[from, to] : std::vector<std::pair<std::string, std::string>>{
             {"\nCurrentSettings=0;\n", "\nCurrentSettings=1;\n"}, {"\n" + ShippedCircuit, "\n" + circuit}}) {
        const std::size_t at = text.find(from);
        if (at == std::string::npos)
            return "";
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

// Live sources that send no current forward through the die: the run refuses
// the circuit at its first solve, before any pass or heat loop, naming the die
// and why, and writes nothing; ray tracing and the heat modes alike.
TEST_F(ExampleLampRun, ACircuitThatSendsNoCurrentThroughTheDieIsRefusedAtItsFirstSolve) {
    const std::string refused = "Error: No LED die gets current from the driving circuit: \"RoyalBlue\" - \"Die 1\" "
                                "ID=1 (LED element ID=3): ";
    const std::string cure = ". The lamp gives no light and no heat, so there is nothing to run. On the Circuit "
                             "page, drive each die's LED element forward from a live source, above its forward "
                             "voltage.\n";
    const struct {
        const char *name;
        std::string circuit;
        const char *cause;
    } cases[] = {
        {"the only source at -5 V",
         "3\n1 2.0000e-01 4.0000e-01 0\n2 2.0000e-01 6.0000e-01 0\n3 8.0000e-01 6.0000e-01 0\n3\n"
         "1 1 2  6 1 1 0 1 c=\nA=-5 W=50 F= R=2\n2 2 3  1 1 2 0 1 c=5.6\nA= W= F= R=\n"
         "3 1 3  3 1 2 1 1 c=RoyalBlue\nA= W= F= R=\n1\n1 1 0 A=0.0 F=50 R=2 T=0.0\n",
         "reverse voltage"},
        // Too weak for any ray: named dark here, not left to the ray set-up.
        {"the only source at 0.1 uV",
         "3\n1 2.0000e-01 4.0000e-01 0\n2 2.0000e-01 6.0000e-01 0\n3 8.0000e-01 6.0000e-01 0\n3\n"
         "1 1 2  6 1 1 0 1 c=\nA=1e-7 W=50 F= R=2\n2 2 3  1 1 2 0 1 c=5.6\nA= W= F= R=\n"
         "3 1 3  3 1 2 1 1 c=RoyalBlue\nA= W= F= R=\n1\n1 1 0 A=0.0 F=50 R=2 T=0.0\n",
         "no current"},
        {"a live source beside a dead one, driving only a resistor",
         TwoLoops("1 1 2  6 1 1 0 1 c=\nA=0 W=50 F= R=2\n2 2 3  1 1 2 0 1 c=5.6\nA= W= F= R=\n"
                  "3 1 3  3 1 2 1 1 c=RoyalBlue\nA= W= F= R=\n4 4 5  5 1 1 0 1 c=1\nA=5 W=50 F= R=2\n"
                  "5 5 6  1 1 2 0 1 c=10\nA= W= F= R=\n6 4 6  1 1 2 0 1 c=10\nA= W= F= R=\n"),
         "no current"},
        {"the die's element in a loop no current reaches",
         TwoLoops("1 1 2  6 1 1 0 1 c=\nA=5 W=50 F= R=2\n2 2 3  1 1 2 0 1 c=5.6\nA= W= F= R=\n"
                  "3 4 5  3 1 2 1 1 c=RoyalBlue\nA= W= F= R=\n4 1 3  1 1 2 0 1 c=10\nA= W= F= R=\n"
                  "5 5 6  1 1 2 0 1 c=10\nA= W= F= R=\n6 4 6  1 1 2 0 1 c=10\nA= W= F= R=\n"),
         "no current"},
    };
    const std::string project = File("lamp.kvr");
    for (const auto &c : cases) {
        const std::string text = ExampleDrivenBy(c.circuit);
        ASSERT_FALSE(text.empty()) << c.name;
        beamrun_testing::WriteText(project, text);
        beamrun_testing::WriteText(File("lamp_rtr.cgs"), "earlier results\n");
        for (const char *mode : {"--heat=0", "--heat=3", "--heat=2", "--heat=5"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + mode);
            const beamrun_testing::Run run =
                beamrun_testing::RunBeamrun({"--no-progress", "--Nray=20000", "--TimeMax=2", mode, project});
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find("\n" + refused + c.cause + cure), std::string::npos) << run.output;
            for (const char *begun : {"Starting Ray Tracing.", "Starting Preliminary Ray Tracing.",
                                      "Starting Steady-State Calculations.", "Starting Unsteady Calculations.",
                                      "Total light power"})
                EXPECT_EQ(run.output.find(begun), std::string::npos) << begun << "\n" << run.output;
            EXPECT_EQ(beamrun_testing::ReadText(project), text);
            EXPECT_EQ(beamrun_testing::ReadText(File("lamp_rtr.cgs")), "earlier results\n");
            for (const char *suffix : {"_ht.cgs", "_nst.cgs", ".ffr", ".ies"})
                EXPECT_FALSE(std::filesystem::exists(File(std::string("lamp") + suffix))) << suffix;
        }
    }
}

// An unsteady run with rays whose drive lights the die half of each 20 ms
// period: the final pass emits the light of the loop's last step, so a run
// that ends in the drive's off half (a sine's negative half, a pulse's pause,
// both from 10 to 20 ms of each period) is refused with its end time and the
// cure, writes nothing, and the same lamp ended in its on half runs.
TEST_F(ExampleLampRun, AnUnsteadyRunThatEndsWhereTheDriveIsOffSaysSo) {
    const std::string shippedDrive = "|c=0;a=350;w=50;phi=0;r=50;type=0;";
    const auto circuitOf = [](const char *kind) {
        std::string circuit = ShippedCircuit;
        circuit.replace(circuit.find("1 1 2  6 1 1 0 1 c="), 19, std::string("1 1 2  6 1 ") + kind + " 0 1 c=");
        return ExampleDrivenBy(circuit);
    };
    const auto byHand = [&](const char *type) {
        std::string text = beamrun_testing::ReadText(Example);
        text.replace(text.find(shippedDrive), shippedDrive.size(),
                     std::string("|c=0;a=350;w=50;phi=0;r=50;type=") + type + ";");
        return text;
    };
    const struct {
        const char *name;
        std::string text;
        const char *mode;
        double end;  // ms
        bool dark;
    } cases[] = {
        {"circuit sine", circuitOf("2"), "--heat=4", 20, true},
        {"circuit sine", circuitOf("2"), "--heat=6", 15, true},
        {"circuit pulse", circuitOf("3"), "--heat=6", 19.5, true},
        {"sine by hand", byHand("1"), "--heat=6", 15, true},
        {"pulse by hand", byHand("2"), "--heat=4", 19.5, true},
        {"circuit sine", circuitOf("2"), "--heat=6", 5, false},
        {"circuit pulse", circuitOf("3"), "--heat=4", 25, false},
        {"sine by hand", byHand("1"), "--heat=6", 5, false},
    };
    const std::string project = File("lamp.kvr");
    const std::string dark = "\nError: The LED dice are dark at the end of the unsteady run, ";
    const std::string cure = " ms, and the final ray tracing emits the light the dice give there. The lamp does "
                             "light in each period of its drive: set the end time (TimeMax) where the drive is on, "
                             "or run heat mode 2 for the temperatures alone.\n";
    for (const auto &c : cases) {
        char end[16];
        std::snprintf(end, sizeof end, "%g", c.end);
        SCOPED_TRACE(std::string(c.name) + ", " + c.mode + ", TimeMax=" + end);
        ASSERT_FALSE(c.text.empty());
        for (const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(folder))
            std::filesystem::remove_all(entry.path());
        beamrun_testing::WriteText(project, c.text);
        beamrun_testing::WriteText(File("lamp_ht.cgs"), "earlier results\n");
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(
            {"--no-progress", "--threads=2", "--Nray1=2000", "--Nray2=20000", "--Nmesh=20", "--Iter=300",
             std::string("--TimeMax=") + end, c.mode, project});
        EXPECT_EQ(run.output.find("Total light power"), std::string::npos) << run.output;
        EXPECT_EQ(beamrun_testing::ReadText(project), c.text);
        if (!c.dark) {
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.output.find("\n Luminous flux: "), std::string::npos) << run.output;
            continue;
        }
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string said = dark + end + " ms: their drive is off from ";
        const std::size_t at = run.output.find(said);
        ASSERT_NE(at, std::string::npos) << run.output;
        // The interval named holds the end and lies in the off half of a period.
        double from = 0, to = 0;
        ASSERT_EQ(std::sscanf(run.output.c_str() + at + said.size(), "%lf to %lf", &from, &to), 2) << run.output;
        EXPECT_LT(from, c.end);
        EXPECT_GE(to, c.end);
        EXPECT_GE(std::fmod(from, 20.0), 10.0) << from;
        EXPECT_NE(run.output.find(cure, at), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Lamp figures:"), std::string::npos) << run.output;
        EXPECT_EQ(beamrun_testing::ReadText(File("lamp_ht.cgs")), "earlier results\n");
        for (const char *suffix : {"_nst.cgs", ".ffr", "_first.ffr", ".ies"})
            EXPECT_FALSE(std::filesystem::exists(File(std::string("lamp") + suffix))) << suffix;
    }
}

// The example's driving circuit swept from a supply too weak to light the die
// up to its own 5 V. Below its lowest measured point (50 mA) the example's
// I-V data run straight to 0 mA, so at low currents they give the die more
// light than electrical input. No run may pass such figures: light above the
// input is refused with its cause in every run kind, and a lit run below the
// data says so beside its figures. The reference is energy itself: no lamp
// gives more than 683 lm per watt, and a lamp cannot be colder than the air.
TEST_F(ExampleLampRun, AWeakSupplyGivesNoFigureThatBreaksEnergy) {
    // The die's operating point, from the example's data (V, mA): 0.055 V/mA
    // below 50 mA, in series with 5.6 ohm (above 50 mA the current is larger
    // than this gives). Below 21 mA its light (1.155 mW/mA) is above its input.
    const auto current = [](double supplyV) { return supplyV / (0.055 + 0.0056); };
    // A lamp run names the die, a circuit run alone its LED element.
    const std::string breaks = "Error: The I-V data give \"RoyalBlue\" - \"Die 1\" ID=1 more light than electrical "
                               "input: ";
    const std::string breaksInCircuit = "Error: The I-V data give the LED element ID=3 (\"RoyalBlue\") more light than "
                                        "electrical input: ";
    const std::string why = " Below 50 mA, the lowest current measured, the data run straight to 0 mA, which no "
                            "diode does. Drive the die within its I-V data, or give the LED type \"RoyalBlue\" "
                            "measured points at lower currents.\n";
    const std::string dark = "Error: No LED die gets current from the driving circuit: \"RoyalBlue\" - \"Die 1\" ID=1 "
                             "(LED element ID=3): too little current for light: ";
    const std::string below = "Warning: Extrapolated beyond the I-V data: \"RoyalBlue\" - \"Die 1\" ID=1 at ";
    const std::string project = File("lamp.kvr");
    const struct {
        double supplyV;
        std::vector<const char *> modes;
    } cases[] = {
        {4e-5, {"--heat=0"}},  // dark: below a microwatt of light
        {1e-4, {"--heat=0", "--heat=3", "--heat=2", "--heat=5", "--circuit"}},
        {0.01, {"--heat=0"}},
        {0.5, {"--heat=0"}},
        {1.0, {"--heat=0", "--heat=3", "--circuit"}},
        {1.2, {"--heat=0"}},
        {1.3, {"--heat=0"}},
        {1.5, {"--heat=0", "--heat=3", "--heat=2", "--heat=5", "--circuit"}},
        {2.0, {"--heat=0"}},
        {3.0, {"--heat=0"}},
        {3.1, {"--heat=0"}},
        {5.0, {"--heat=0", "--heat=3"}},
        {7.0, {"--circuit"}},
    };
    for (const auto &c : cases) {
        char supply[32];
        std::snprintf(supply, sizeof supply, "\nA=%g W=50 F= R=2\n", c.supplyV);
        const std::string text = ExampleDrivenBy(ShippedCircuit);
        std::string driven = text;
        driven.replace(driven.find("\nA=5 W=50 F= R=2\n"), 17, supply);
        beamrun_testing::WriteText(project, driven);
        const double ma = current(c.supplyV);
        for (const char *mode : c.modes) {
            SCOPED_TRACE(std::to_string(c.supplyV) + " V, " + mode + ", about " + std::to_string(ma) + " mA");
            for (const char *suffix : {"_rtr.cgs", "_ht.cgs", "_nst.cgs", ".ffr", ".ies", "_circuit.txt"})
                std::filesystem::remove(File(std::string("lamp") + suffix));
            const beamrun_testing::Run run =
                beamrun_testing::RunBeamrun({"--no-progress", "--Nray=20000", "--Nmesh=20", "--TimeMax=2",
                                             "--StIter=3", "--Iter=300", "--Nray1=2000", mode, project});
            EXPECT_EQ(beamrun_testing::ReadText(project), driven);
            if (ma * 1.155e-3 < 1e-6) {
                EXPECT_EQ(run.status, 1) << run.output;
                EXPECT_NE(run.output.find(dark), std::string::npos) << run.output;
                continue;
            }
            if (ma < 21) {
                EXPECT_EQ(run.status, 1) << run.output;
                const std::size_t at =
                    run.output.find("\n" + (std::string(mode) == "--circuit" ? breaksInCircuit : breaks));
                ASSERT_NE(at, std::string::npos) << run.output;
                EXPECT_NE(run.output.find(why, at), std::string::npos) << run.output;
                for (const char *begun : {"Starting Ray Tracing.", "Starting Preliminary Ray Tracing.",
                                          "Starting Steady-State Calculations.", "Starting Unsteady Calculations.",
                                          "Lamp figures:"})
                    EXPECT_EQ(run.output.find(begun), std::string::npos) << begun << "\n" << run.output;
                EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << run.output;
                continue;
            }
            ASSERT_EQ(run.status, 0) << run.output;
            if (std::string(mode) == "--circuit") {
                // Below or above the data, said on the screen and in the report beside the light power.
                const std::string warned = "Warning: Extrapolated beyond the I-V data: the LED element ID=3 "
                                           "(\"RoyalBlue\") at 300.00 K and ";
                // (The line above models only the currents below the data: 7 V drives about 670 mA.)
                const bool outside = ma < 50 || c.supplyV >= 7;
                EXPECT_EQ(run.output.find("\n" + warned) != std::string::npos, outside) << run.output;
                const std::string report = beamrun_testing::ReadText(File("lamp_circuit.txt"));
                const std::size_t light = report.find("\nLight Power: ");
                ASSERT_NE(light, std::string::npos) << report;
                EXPECT_EQ(report.find("\n" + warned, light) < report.find("\n#End", light), outside) << report;
                continue;
            }
            // A heat run without light (mode 2) lists no lamp figures.
            const std::size_t listed = run.output.find("Lamp figures:\n");
            ASSERT_EQ(listed == std::string::npos, std::string(mode) == "--heat=2") << run.output;
            const std::string figures = listed == std::string::npos ? "" : run.output.substr(listed);
            for (const char *efficacy : {"Luminous efficacy per dice W", "Luminous efficacy per supply W"}) {
                if (const double lmPerW = Figure(figures, efficacy); !std::isnan(lmPerW)) {
                    EXPECT_LE(lmPerW, 683) << efficacy << "\n" << figures;
                }
            }
            if (const double radiant = Figure(figures, "Radiant flux out"); !std::isnan(radiant)) {
                EXPECT_LE(radiant, Figure(figures, "Electrical input of the dice")) << figures;
            }
            if (const double resistance = Figure(figures, "Lamp thermal resistance"); !std::isnan(resistance)) {
                EXPECT_GT(resistance, 0) << figures;
            }
            // Below the data, said beside the figures, as a warning and as a row.
            // (A heat run may warn of the die's temperature as well.)
            const bool extrapolated = ma < 50;
            const std::string cover = " mA, below the lowest measured current; the data cover 300 K, 50 to 350 mA";
            EXPECT_EQ(run.output.find(cover + ".\n") != std::string::npos, extrapolated) << run.output;
            if (!extrapolated)
                continue;
            EXPECT_NE(run.output.find("\n" + below), std::string::npos) << run.output;
            if (!figures.empty()) {
                EXPECT_NE(figures.find("\n Extrapolated beyond the I-V data:   \"RoyalBlue\" - \"Die 1\" ID=1 at "),
                          std::string::npos)
                    << figures;
                EXPECT_NE(figures.find(cover + "\n"), std::string::npos) << figures;
            }
        }
    }

    // A pulse at half its period, its on-steps below the data: half the
    // period is below, the switching steps counted once.
    {
        std::string text = ExampleDrivenBy(ShippedCircuit);
        text.replace(text.find("\nA=5 W=50 F= R=2\n"), 17, "\nA=2 W=50 F= R=2\n");
        text.replace(text.find("\n1 1 2  6 1 1 0 1 c=\n"), 21, "\n1 1 2  6 1 3 0 1 c=\n");
        beamrun_testing::WriteText(project, text);
        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--Nray=20000", "--Nmesh=20", project});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(" ID=1 at 300.00 K and 33.00 mA at its peak (16.50 mA on average), below 50 mA for "
                                  "50 % of its period;"),
                  std::string::npos)
            << run.output;
    }

    // Currents set by hand weigh alike, before anything runs in every run kind:
    // 10 mA breaks energy, 30 mA runs below the data, 100 nA is dark and -30 mA
    // is a reverse current.
    const std::string darkByHand = "Error: No LED die gets a current that lights it: \"RoyalBlue\" - \"Die 1\" ID=1: ";
    const struct {
        const char *current;
        std::vector<const char *> modes;
        std::string refusal;  // "" when it runs
    } byHand[] = {
        {"10", {"--heat=0"}, breaks},
        {"30", {"--heat=0"}, ""},
        {"0.0001", {"--heat=0", "--heat=3", "--heat=5"}, darkByHand + "too little current for light: 100 nA on average, "},
        {"-30", {"--heat=0", "--heat=5"}, darkByHand + "a reverse current (-30.00 mA at the lowest)."},
    };
    for (const auto &c : byHand) {
        std::string text = beamrun_testing::ReadText(Example);
        const std::string shipped = "|c=0;a=350;w=50;phi=0;r=50;type=0;abs=N;";
        text.replace(text.find(shipped), shipped.size(), std::string("|c=0;a=") + c.current + ";w=50;phi=0;r=50;type=0;abs=N;");
        beamrun_testing::WriteText(project, text);
        for (const char *mode : c.modes) {
            SCOPED_TRACE(std::string(c.current) + " mA by hand, " + mode);
            const beamrun_testing::Run run = beamrun_testing::RunBeamrun(
                {"--no-progress", "--Nray=20000", "--Nmesh=20", "--TimeMax=2", "--StIter=3", "--Iter=300",
                 "--Nray1=2000", mode, project});
            const bool refused = !c.refusal.empty();
            EXPECT_EQ(run.status, refused ? 1 : 0) << run.output;
            if (refused) {
                EXPECT_NE(run.output.find("\n" + c.refusal), std::string::npos) << run.output;
            }
            EXPECT_EQ(run.output.find(" mA, below the lowest measured current; the data cover 300 K, 50 to 350 mA.\n") !=
                          std::string::npos,
                      !refused)
                << run.output;
            if (!refused)
                continue;
            for (const char *begun : {"Starting Ray Tracing.", "Starting Preliminary Ray Tracing.",
                                      "Starting Steady-State Calculations.", "Starting Unsteady Calculations."})
                EXPECT_EQ(run.output.find(begun), std::string::npos) << begun << "\n" << run.output;
        }
    }
}

// The driving circuit's solve before a run can take long (a sine of millions
// of steps a period): the progress shows it, and Ctrl-C ends it between its
// steps, with nothing written and the earlier results kept.
TEST_F(ExampleLampRun, TheCircuitsSolveBeforeTheRunIsShownAndEndsAtCtrlC) {
    std::string text = ExampleDrivenBy(ShippedCircuit);
    for (const auto &[from, to] : std::vector<std::pair<std::string, std::string>>{
             {"\n1 1 2  6 1 1 0 1 c=\n", "\n1 1 2  6 1 2 0 1 c=\n"},
             {"\nA=5 W=50 F= R=2\n", "\nA=5 W=2 F= R=2\n"},
             {"\nTimeStep=1;\n", "\nTimeStep=0.0002;\n"}}) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    const std::string project = File("lamp.kvr");
    beamrun_testing::WriteText(project, text);
    beamrun_testing::WriteText(File("lamp_rtr.cgs"), "earlier results\n");
    beamrun_testing::Started started = beamrun_testing::StartBeamrun({"--Nray=20000", "--Nmesh=20", project});
    ASSERT_GT(started.pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    auto solving = [&] {
        return beamrun_testing::ReadText(started.log).find("[driving circuit ") != std::string::npos;
    };
    while (!solving() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(started.pid, SIGINT);
    const beamrun_testing::Run run = beamrun_testing::Finish(started);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("\nNo result was made: the run was stopped while it solved the driving circuit; the "
                              "result files of earlier runs are unchanged.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Error:"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Starting Ray Tracing."), std::string::npos) << run.output;
    EXPECT_EQ(beamrun_testing::ReadText(File("lamp_rtr.cgs")), "earlier results\n");
    EXPECT_EQ(beamrun_testing::ReadText(project), text);
    for (const char *suffix : {".ffr", ".ies"})
        EXPECT_FALSE(std::filesystem::exists(File(std::string("lamp") + suffix))) << suffix;
}
