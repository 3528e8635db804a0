#include "outside/solver/front/LampFigures.h"
#include "outside/solver/front/RunRays.h"
#include "solver/photometry/Colorimetry.h"

#include <gtest/gtest.h>

#include <cmath>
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

// A pass a stop ended says so before its summary; its figures then say how
// many of its rays they stand on. A later whole pass (a heat run's final one
// after a stopped loop pass) is whole again.
TEST(RunRays, AStoppedPassMarksItsFigures) {
    const std::vector<std::string> stopped{"Stop ray tracing.",
                                           "Ray Tracing Stopped at 45 %: 9100000 of 20000000 rays.",
                                           "-----------------------------------------------",
                                           "Summary:",
                                           " Total rays:            9100000",
                                           " Failed rays:           0"};
    TRunRays rays = Taken(stopped);
    ASSERT_TRUE(rays.Known());
    EXPECT_TRUE(rays.Stopped());
    EXPECT_EQ(rays.Planned(), 20000000);
    EXPECT_EQ(rays.StoppedText(), "stopped at 45 %: 9.1 M of 20 M rays");

    TLampFigures figures;
    figures.colour = true;
    figures.flux = true;
    figures.luminousLm = 83.7;
    figures.rays = rays;
    EXPECT_NE(FormatLampFigures(figures).find(" Electrical input:                   0.0000 W\n"
                                              " Ray tracing:                        stopped at 45 %: 9.1 M of 20 M rays\n"
                                              " Luminous flux:                      83.70 lm\n"),
              std::string::npos)
        << FormatLampFigures(figures);

    std::vector<std::string> again = stopped;
    for (const char *line : {"Ray Tracing Completed.", " Total rays:            400000", " Failed rays:           0"})
        again.push_back(line);
    rays = Taken(again);
    EXPECT_FALSE(rays.Stopped());
    EXPECT_EQ(rays.StoppedText(), "");
    figures.rays = rays;
    EXPECT_EQ(FormatLampFigures(figures).find("Ray tracing"), std::string::npos);

    const struct {
        long long done, planned;
        const char *text;
    } counts[] = {{0, 1000000, "stopped at 0 %: 0 M of 1 M rays"},
                  {4500, 10000, "stopped at 45 %: 4500 of 10000 rays"},
                  // Both counts in one format, never shown further on than reached.
                  {999999, 1000000, "stopped at 99 %: 0.99 M of 1 M rays"},
                  {952547, 20000000, "stopped at 4 %: 0.95 M of 20 M rays"},
                  {3071, 20000000, "stopped at 0 %: 0.003 M of 20 M rays"},
                  {19999999, 20000000, "stopped at 99 %: 19.9 M of 20 M rays"},
                  {12345678, 100000000, "stopped at 12 %: 12.3 M of 100 M rays"}};
    for (const auto &c : counts) {
        SCOPED_TRACE(c.text);
        const TRunRays r = Taken({"Ray Tracing Stopped at 1 %: " + std::to_string(c.done) + " of " +
                                      std::to_string(c.planned) + " rays.",
                                  " Total rays:            " + std::to_string(c.done), " Failed rays:           0"});
        EXPECT_EQ(r.StoppedText(), c.text);
    }
}

// Figures without flux say why: a tiny pass makes no photometry, whatever the
// module option says; otherwise the photometric file was switched off.
TEST(RunRays, WhyFiguresHaveNoFlux) {
    TLampFigures figures;
    figures.colour = true;
    figures.rays = Taken({" Total rays:            8", " Failed rays:           0"});
    EXPECT_EQ(MissingFluxReason(figures), "a pass of 10 rays or fewer makes no photometry");
    figures.rays = Taken({" Total rays:            11", " Failed rays:           0"});
    EXPECT_EQ(MissingFluxReason(figures), "no photometric file");
    figures.flux = true;
    EXPECT_EQ(MissingFluxReason(figures), "");
}

// A pass that makes no photometry has no colour figures either: its spectrum
// stands on next to no light (none at all for a stop before the first ray);
// nor has a pass from which no light left. Each colour row says why.
TEST(RunRays, NoColourFiguresFromAPassWithoutPhotometryOrLight) {
    const std::vector<std::string> colour{"Chromaticity x", "Chromaticity y", "Correlated colour temperature", "Duv",
                                          "Colour rendering index Ra"};
    const std::string tiny = "a pass of 10 rays or fewer makes no photometry";
    const struct {
        const char *name;
        std::vector<std::string> lines;
        double outputEnergy, visible;  // the light out, and its X + Y + Z
        std::vector<std::string> before;  // rows before the colour rows
        std::string why;                  // why the colour is none, "" when it is not
    } cases[] = {
        {"no rays", {" Total rays:            0", " Failed rays:           0"}, 0, 0, {}, tiny},
        {"8 rays", {" Total rays:            8", " Failed rays:           0"}, 3, 3, {}, tiny},
        {"stopped before the first ray",
         {"Ray Tracing Stopped at 0 %: 0 of 1000000 rays.", " Total rays:            0", " Failed rays:           0"},
         0,
         0,
         {"Ray tracing"},
         tiny},
        {"11 rays, no light out", {" Total rays:            11", " Failed rays:           0"}, 0, 0, {}, NoLightReason},
        {"11 rays, a NaN of light out", {" Total rays:            11", " Failed rays:           0"}, std::nan(""), 1,
         {}, NoLightReason},
        {"11 rays, only infrared out", {" Total rays:            11", " Failed rays:           0"}, 1, 0, {},
         NoVisibleLightReason},
        {"11 rays", {" Total rays:            11", " Failed rays:           0"}, 1e-30, 1e-16, {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TLampFigures figures;
        figures.colour = true;
        figures.x = 0.3;
        figures.y = 0.3;
        figures.outputEnergy = c.outputEnergy;
        figures.tristimulusOut = c.visible;
        figures.rays = Taken(c.lines);
        const std::vector<TLampFigureRow> rows = LampFigureRows(figures);
        ASSERT_EQ(rows.size(), c.before.size() + colour.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].name, i < c.before.size() ? c.before[i] : colour[i - c.before.size()]);
            if (i >= c.before.size())
                EXPECT_EQ(rows[i].value.rfind("none: ", 0) == 0 && rows[i].value == "none: " + c.why, !c.why.empty())
                    << rows[i].value;
        }
        EXPECT_EQ(MissingColourReason(figures), c.why);
        EXPECT_EQ(FormatLampFigures(figures).rfind("Lamp figures:\n", 0), 0u);
    }
}

// Failed rays a conversion medium scattered without end, and traced rays a
// layer let go at its bound, are said beside the failed rays with their media,
// for the last pass only; the phosphors whose Rayleigh
// description is far outside its range are said beside the figures, once each.
TEST(RunRays, RaysScatteredWithoutEndAndTheoriesOutOfRangeStandBesideTheFigures) {
    const std::string endless3 = "Warning: 3 rays were ended in conversion medium Warm white, which scattered them "
                                 "without end (20000000 steps of the ray walk): ...";
    const std::string endless1 = "Warning: 1 ray was ended in conversion media A, B, which scattered it without end (...";
    const std::string bound5 = "Warning: 5 rays left a layer of conversion medium Warm white still scattered after "
                               "10000 events in one crossing: ...";
    const std::string bound1 = "Warning: 1 ray left a layer of conversion medium Glow, Green still scattered after "
                               "10000 events in one crossing: ...";
    const std::string rayleigh = "Warning: Phosphor Garnet: Rayleigh theory is chosen for its scattering cross "
                                 "section, but the theory holds only for ...";
    const struct {
        const char *name;
        std::vector<std::string> lines;
        long long endless;
        const char *endlessMedia;
        long long bound;
        const char *boundMedia;
    } cases[] = {
        {"after the summary",
         {" Total rays:            100", " Failed rays:           3", "-----", endless3, bound5},
         3, "conversion medium Warm white", 5, "conversion medium Warm white"},
        {"one ray", {" Total rays:            100", " Failed rays:           1", endless1 + "\r", bound1}, 1,
         "conversion media A, B", 1, "conversion medium Glow, Green"},
        {"an earlier pass's", {" Total rays:            100", " Failed rays:           3", endless3, bound5,
                               " Total rays:            400", " Failed rays:           0"}, 0, "", 0, ""},
        {"no pass yet", {endless3, bound5}, 0, "", 0, ""},
        {"another warning", {" Total rays:            100", " Failed rays:           3",
                             "Warning: 3 rays were lost."}, 0, "", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TRunRays rays = Taken(c.lines);
        EXPECT_EQ(rays.Endless(), c.endless);
        EXPECT_EQ(rays.EndlessMedia(), c.endlessMedia);
        EXPECT_EQ(rays.LayerBound(), c.bound);
        EXPECT_EQ(rays.LayerBoundMedia(), c.boundMedia);
    }

    TLampFigures figures;
    figures.colour = true;
    figures.flux = true;
    for (const std::string &line : {rayleigh, std::string("Drive of the LED dice: Manual."), rayleigh})
        figures.drive.Take(line);
    figures.rays = Taken({" Total rays:            100", " Failed rays:           3", endless3, bound5});
    const std::string text = FormatLampFigures(figures);
    EXPECT_NE(text.find(" Outside its theory's range:         Rayleigh theory of phosphor Garnet: see the warning "
                        "above\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" Failed rays:                        3 of 100 (3.00 %)\n"
                        " Scattered without end:              3 of the failed rays, in conversion medium Warm white: "
                        "see the warning above\n"
                        " Left a layer at its bound:          5 of the traced rays, in a layer of conversion medium "
                        "Warm white: see the warning above\n"),
              std::string::npos)
        << text;
    figures.rays = Taken({" Total rays:            100", " Failed rays:           3"});
    EXPECT_EQ(FormatLampFigures(figures).find("Scattered without end"), std::string::npos);
    EXPECT_EQ(FormatLampFigures(figures).find("Left a layer"), std::string::npos);
    // A layer's rays are traced rays: said with no failed ray too.
    figures.rays = Taken({" Total rays:            100", " Failed rays:           0", bound5});
    EXPECT_NE(FormatLampFigures(figures).find("\n Left a layer at its bound:          5 of the traced rays"),
              std::string::npos)
        << FormatLampFigures(figures);
}
