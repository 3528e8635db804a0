// beamrun on hand-edited copies of a project's circuit sections: it refuses a
// damaged section with status 1, naming it, or runs as on the unedited project,
// to the same figures at the same seed.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "circuit/tests/HandEdits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string Example = LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";

// The lamp figures and the summary before them: what a run computed.
std::string FiguresOf(const std::string &output) {
    const std::size_t start = output.find("Summary:");
    return start == std::string::npos ? std::string() : output.substr(start);
}

std::string Replaced(std::string text, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The example driven by its circuit, so that both sections count.
std::string ExampleOnItsCircuit() {
    return Replaced(beamrun_testing::ReadText(Example), "\nCurrentSettings=0;\n", "\nCurrentSettings=1;\n");
}

// The example with its circuit sections replaced by a circuit of two LED
// chains, three dice and two node sources.
std::string SeveralSourcesAndDice() {
    const std::string example = beamrun_testing::ReadText(Example);
    const std::size_t begin = example.find("%Electric\n");
    const std::size_t end = example.find("%END\n", example.find("%LedLinking\n")) + 5;
    return example.substr(0, begin) +
           beamrun_testing::ReadText(LUCIDRA_SOURCE_DIR "/circuit/tests/data/two_chains.kvr") + example.substr(end);
}

class HandEditsRun : public beamrun_testing::BeamrunTest {
  protected:
    // beamrun on each edit of the project: the output of each run, as a
    // meaning-keeping edit must give it.
    void Walk(const std::string &original, const std::vector<std::string> &arguments,
              const std::function<std::string(const beamrun_testing::Run &)> &figures) {
        const auto run = [&](const std::string &text) {
            const std::string project = File("lamp.kvr");
            beamrun_testing::WriteText(project, text);
            std::filesystem::remove(File("lamp_circuit.txt"));
            std::vector<std::string> all = arguments;
            all.push_back(project);
            return beamrun_testing::RunBeamrun(all);
        };
        const beamrun_testing::Run unedited = run(original);
        ASSERT_EQ(unedited.status, 0) << unedited.output;
        const std::string expected = figures(unedited);
        ASSERT_FALSE(expected.empty()) << unedited.output;
        for (const hand_edits::Edit &edit : hand_edits::EditsOf(original)) {
            SCOPED_TRACE(edit.name);
            const beamrun_testing::Run edited = run(edit.text);
            if (!edit.refused.empty()) {
                EXPECT_EQ(edited.status, 1) << edited.output;
                EXPECT_NE(edited.output.find("Section " + edit.refused + " cannot be read: line "),
                          std::string::npos)
                    << edited.output;
            } else if (edit.savedFrom.empty()) {
                EXPECT_EQ(edited.status, 0) << edited.output;
                EXPECT_EQ(figures(edited), expected) << edited.output;
            } else {
                // A name kept as written: the run says what it makes of it.
                EXPECT_TRUE(edited.status == 0 || edited.output.find("Error: ") != std::string::npos)
                    << edited.output;
            }
        }
    }
};

}  // namespace

// The circuit run: the same results file.
TEST_F(HandEditsRun, CircuitRuns) {
    const auto results = [this](const beamrun_testing::Run &) { return beamrun_testing::ReadText(File("lamp_circuit.txt")); };
    for (const auto &[name, project] :
         {std::pair{"the example", ExampleOnItsCircuit()}, std::pair{"several sources and dice", SeveralSourcesAndDice()}}) {
        SCOPED_TRACE(name);
        Walk(project, {"--no-progress", "--circuit"}, results);
    }
}

// A ray-tracing run of the example driven by its circuit: the same figures.
TEST_F(HandEditsRun, RayTracingOfTheExample) {
    Walk(ExampleOnItsCircuit(), {"--no-progress", "--threads=1", "--Nray=2000", "--Nmesh=10"},
         [](const beamrun_testing::Run &run) { return FiguresOf(run.output); });
}

// The lamp drawing's points rounded to three decimals by another program:
// each moves less than the drawing's zero, so the file's grids still fit their
// blocks and the run takes them, to the figures of the unrounded file.
TEST_F(HandEditsRun, DrawingRoundedWithinItsZeroRuns) {
    const std::string example = beamrun_testing::ReadText(Example);
    std::string rounded = example;
    const std::size_t end = rounded.find("%ActiveGeometry");
    for (std::size_t at = rounded.find("Point#"); at < end; at = rounded.find("Point#", at + 1)) {
        const std::size_t x = rounded.find(' ', at) + 1, y = rounded.find(' ', x) + 1, after = rounded.find(' ', y);
        char text[64];
        std::snprintf(text, sizeof text, "%.3f %.3f", std::stod(rounded.substr(x)), std::stod(rounded.substr(y)));
        rounded.replace(x, after - x, text);
    }
    ASSERT_NE(rounded, example);
    const std::vector<std::string> arguments = {"--no-progress", "--threads=1", "--Nray=2000", "--Nmesh=10"};
    std::vector<std::string> figures;
    for (const std::string &text : {example, rounded}) {
        const std::string project = File("lamp.kvr");
        beamrun_testing::WriteText(project, text);
        std::vector<std::string> all = arguments;
        all.push_back(project);
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(all);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
        figures.push_back(FiguresOf(run.output));
    }
    EXPECT_FALSE(figures[0].empty());
    EXPECT_EQ(figures[1], figures[0]);
}
