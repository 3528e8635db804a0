#include "outside/solver/front/LampFigures.h"
#include "outside/solver/front/RunRays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TRunRays Taken(const std::vector<std::string> &lines) {
    TRunRays rays;
    for (const std::string &line : lines)
        rays.Take(line);
    return rays;
}

}  // namespace

// The summary lines of the last pass count; a pass without its failed line,
// or with no number, is not known.
TEST(RunRays, TheLastPassOfARun) {
    const struct {
        const char *name;
        std::vector<std::string> lines;
        bool known;
        long long total, failed;
    } cases[] = {
        {"one pass", {"Ray Tracing Completed.", "Summary:", " Total rays:            400000",
                      " Failed rays:           9746\r", " Rays to top hemisphere:        61.20 %"}, true, 400000, 9746},
        {"a heat run's preliminary and final pass",
         {" Total rays:            50000", " Failed rays:           12", "Steady iteration 1", "Summary:",
          " Total rays:            400000", " Failed rays:           0"}, true, 400000, 0},
        {"the final pass stopped before its summary", {" Total rays:            50000", " Failed rays:           12",
                                                       " Total rays:            400000"}, false, 400000, -1},
        {"no number", {" Total rays:            400000", " Failed rays:           many"}, false, 400000, -1},
        {"no pass", {"Starting Ray Tracing."}, false, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TRunRays rays = Taken(c.lines);
        EXPECT_EQ(rays.Known(), c.known);
        EXPECT_EQ(rays.Total(), c.total);
        EXPECT_EQ(rays.Failed(), c.failed);
    }
}

// Failed rays stand in the lamp figures before the flux they lowered, with
// their share; a run that lost none shows no such row.
TEST(RunRays, FailedRaysStandBesideTheFlux) {
    TLampFigures figures;
    figures.colour = true;
    figures.flux = true;
    figures.luminousLm = 140.06;
    figures.rays = Taken({" Total rays:            400000", " Failed rays:           9746"});
    const std::string text = FormatLampFigures(figures);
    EXPECT_NE(text.find("Lamp figures:\n"
                        " Electrical input:                   0.0000 W\n"
                        " Failed rays:                        9746 of 400000 (2.44 %)\n"
                        " Luminous flux:                      140.06 lm\n"),
              std::string::npos)
        << text;
    figures.rays = Taken({" Total rays:            1000000", " Failed rays:           1"});
    EXPECT_NE(FormatLampFigures(figures).find("\n Failed rays:                        1 of 1000000 (< 0.01 %)\n"),
              std::string::npos);
    figures.rays = Taken({" Total rays:            400000", " Failed rays:           0"});
    EXPECT_EQ(FormatLampFigures(figures).find("Failed rays"), std::string::npos);
}
