// Run parameters that are stored with the project and handed to the solver but
// change no run: beamrun's figures on the example lamp are the same whatever
// their value, as their captions ("stored only") tell the user.

#include "apps/beamrun/tests/BeamrunRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string Example = LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";

class StoredOnlyParameters : public beamrun_testing::BeamrunTest {};

// The run's figures: everything from "Lamp figures:" on, but the settings line
// that names the value given.
std::string Figures(const std::string &output) {
    const std::size_t from = output.find("Lamp figures:");
    if (from == std::string::npos)
        return output;
    std::string figures = output.substr(from);
    const std::size_t settings = figures.find("\nSettings:");
    if (settings != std::string::npos)
        figures.erase(settings, figures.find('\n', settings + 1) - settings);
    return figures;
}

}  // namespace

TEST_F(StoredOnlyParameters, TheEmissionDistributionChangesNoFigure) {
    const std::string project = Copy(Example, "blue_white.kvr");
    std::string first;
    for (const char *distr : {"0", "1", "2", "-1"}) {
        SCOPED_TRACE(distr);
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(
            {"--no-progress", "--threads=2", "--Nray=3000", std::string("--Distr=") + distr, project});
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_NE(run.output.find(std::string("Distr=") + distr), std::string::npos) << run.output;
        if (first.empty())
            first = Figures(run.output);
        else
            EXPECT_EQ(Figures(run.output), first);
    }
    EXPECT_NE(first.find("Luminous flux:"), std::string::npos) << first;
}
