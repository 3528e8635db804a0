/*
 * Checks the lamp figures from three sides: the distance of a chromaticity from the Planckian
 * locus, the figures read from far-field and photometric text with the block printed from them,
 * and the reason given when the light out has no colour. The inputs are strings built here, so no
 * file is touched. The reading test fills one TLampFigures in steps, and their order matters: the
 * radiant flux it expects from the photometric text rests on the spectrum read before it.
 */
#include "outside/solver/front/LampFigures.h"

#include "solver/photometry/Colorimetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A far-field file of one cell whose output spectrum is the given sample line.
std::string FarField(const std::string &outputLine) {
    // The line before the inserted one has x=0.9000 and y=0.0500, which no test expects, so a
    // reader that took it for the output line would fail.
    return "%FarFieldResult\r\nVersion=2\r\nN=20\r\n1 \r\n#FarFieldGrid\r\n4 1\r\n"
           "0 0 1 0 1 1 0 1 \r\n4 1 2 3 4\r\n#FarFieldValue\r\n1 2 3 4\r\n#FarFieldGist\r\n"
           "step=1.00;I=1.000e+00;x=0.9000;y=0.0500;T=0.00;CRI=0.00; 0 0\r\n" +
           outputLine + "\r\n%END\r\n";
}

}  // namespace

TEST(LampFigures, DuvOfTheLocusAndOfD65) {
    for (double t : {2700.0, 4000.0, 6500.0}) {
        SCOPED_TRACE(t);
        double x = 0, y = 0;
        PlanckChromaticity(t, x, y);
        EXPECT_NEAR(PlanckianDuv(x, y), 0, 1e-6);
        // Moved 0.01 off the locus along its normal in (u, v), to the side above it.
        const auto uv = [](double x, double y, double &u, double &v) {
            // These are the CIE 1960 (u, v) coordinates, in which Duv is measured. For x = 0.31271
            // and y = 0.32902, c is 6.3228, which gives u = 0.1978 and v = 0.3122.
            const double c = 12 * y - 2 * x + 3;
            u = 4 * x / c;
            v = 6 * y / c;
        };
        double u = 0, v = 0, u2 = 0, v2 = 0, x2 = 0, y2 = 0;
        uv(x, y, u, v);
        // A second point on the locus, 0.1 % hotter (4004 K for 4000 K), gives the direction of
        // the curve as a small difference.
        PlanckChromaticity(t * 1.001, x2, y2);
        uv(x2, y2, u2, v2);
        const double n = std::hypot(u2 - u, v2 - v);
        // The direction turned by 90 degrees and divided by its length, so that the step of 0.01
        // below is a true distance.
        double nu = -(v2 - v) / n, nv = (u2 - u) / n;
        // The turn can point to either side of the locus; a positive v component picks the upper
        // one, where Duv counts as positive.
        if (nv < 0) {
            nu = -nu;
            nv = -nv;
        }
        const double uo = u + 0.01 * nu, vo = v + 0.01 * nv;
        // The inverse of uv above, back to the x and y that PlanckianDuv takes.
        const double d = 2 * uo - 8 * vo + 4;
        EXPECT_NEAR(PlanckianDuv(3 * uo / d, 2 * vo / d), 0.01, 2e-5);
    }
    // CIE D65 lies 0.0032 above the locus (CIE 015:2004).
    EXPECT_NEAR(PlanckianDuv(0.31271, 0.32902), 0.0032, 1e-4);
}

TEST(LampFigures, ReadFromTheFiles) {
    TLampFigures figures;
    // Two lines: 555 nm (V = 1) and 600 nm, equal power.
    ASSERT_EQ(ReadFarFieldColour(FarField("step=1.00;I=2.000e+00;x=0.4000;y=0.4100;T=3800.00;CRI=21.50; 2 555 1 600 1 0"),
                                 figures),
              "");
    EXPECT_TRUE(figures.colour);
    EXPECT_DOUBLE_EQ(figures.x, 0.4);
    EXPECT_DOUBLE_EQ(figures.y, 0.41);
    EXPECT_DOUBLE_EQ(figures.cctK, 3800);
    EXPECT_DOUBLE_EQ(figures.cri, 21.5);
    EXPECT_NEAR(figures.duv, PlanckianDuv(0.4, 0.41), 1e-12);
    // Lumens per radiant watt are the maximum efficacy times the mean of V weighted by power, a
    // plain mean here as both samples have power 1. V is taken half a nanometre above each stated
    // wavelength, and the tolerance of 1e-12 below holds only if the reader does the same.
    const double efficacy = LuminousEfficacyMax * (PhotopicEfficiency(555.5) + PhotopicEfficiency(600.5)) / 2;

    // The header announces 45 by 37 angles, but the text breaks off after two numbers of them and
    // must still read without error: the flux stands in the line after TILT=NONE and the electric
    // power last in the next one.
    const std::string ies = "IESNA:LM-63-1995\r\n[LAMP] lamp\r\nTILT=NONE\r\n1 120.5 1 45 37 1 2 -0.003 0 0\r\n"
                            "1 1 1.25\r\n0 4 \r\n";
    ASSERT_EQ(ReadPhotometricFlux(ies, figures), "");
    EXPECT_DOUBLE_EQ(figures.electricalW, 1.25);
    EXPECT_DOUBLE_EQ(figures.luminousLm, 120.5);
    EXPECT_NEAR(figures.radiantW, 120.5 / efficacy, 1e-12);
    EXPECT_DOUBLE_EQ(figures.efficacyLmPerW, 120.5 / 1.25);
    // The drive first, then the electric input and the efficacy per electric
    // watt; driven by the circuit, the dice's input and efficacy beside the
    // supply's.
    const struct {
        const char *name;
        std::vector<std::string> drive;
        std::string flux;
        // Searched for one by one, since these lines come after the radiant flux, where the
        // compared block ends. The 120.5 lm give 96.40 lm/W over the dice's 1.25 W and 50.00 lm/W
        // over the supply's 2.41 W.
        std::vector<std::string> efficacies;
    } cases[] = {
        {"by hand",
         {"Drive of the LED dice: Manual Specification of Current in Each LED Chip.",
          " \"RoyalBlue\" - \"Die 1\" ID=1: 350.00 mA, 3.571 V, 1.2500 W", " Electrical input: 1.2500 W"},
         " Drive:                              Manual Specification of Current in Each LED Chip\n"
         " \"RoyalBlue\" - \"Die 1\" ID=1:         350.00 mA, 3.571 V, 1.2500 W\n"
         " Electrical input:                   1.2500 W\n"
         " Luminous flux:                      120.50 lm\n",
         {" Luminous efficacy per electrical W: 96.40 lm/W\n"}},
        {"by the circuit",
         {"Drive of the LED dice: Simulation of the Driving Circuit.",
          " \"RoyalBlue\" - \"Die 1\" ID=1: 508.21 mA, 2.460 V, 1.2500 W", " Electrical input of the dice: 1.2500 W",
          " Supply power: 2.4100 W"},
         " Drive:                              Simulation of the Driving Circuit\n"
         " \"RoyalBlue\" - \"Die 1\" ID=1:         508.21 mA, 2.460 V, 1.2500 W\n"
         " Electrical input of the dice:       1.2500 W\n"
         " Supply power:                       2.4100 W\n"
         " Luminous flux:                      120.50 lm\n",
         {" Luminous efficacy per dice W:       96.40 lm/W\n", " Luminous efficacy per supply W:     50.00 lm/W\n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the drive changes from case to case; the colour and flux read above stay.
        figures.drive = TRunDrive();
        for (const std::string &line : c.drive)
            figures.drive.Take(line);
        const std::string text = FormatLampFigures(figures);
        // Compares everything up to the radiant flux exactly, so an extra, missing or reordered
        // line fails. Without a radiant flux line, find gives npos and the whole text is compared,
        // which fails too.
        EXPECT_EQ(text.substr(0, text.find(" Radiant flux out:")), "Lamp figures:\n" + c.flux);
        std::vector<std::string> lines = c.efficacies;
        lines.push_back(" Correlated colour temperature:      3800 K\n");
        lines.push_back(" Colour rendering index Ra:          21.5\n");
        for (const std::string &line : lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }

    // One object takes all three failed reads, so the checks after them show that none left a
    // colour or anything to print.
    TLampFigures none;
    EXPECT_EQ(ReadFarFieldColour("%FarFieldResult\r\n", none), "no far-field grid");
    EXPECT_EQ(ReadFarFieldColour(FarField("step=1.00;I=1;x=0.4;y=0.4;"), none), "no output spectrum");
    EXPECT_EQ(ReadFarFieldColour(FarField("step=1.00;I=1;x=0.4;y=0.4;T=1;CRI=1; 2 555 x 0"), none),
              "a broken output spectrum");
    EXPECT_FALSE(none.colour);
    EXPECT_EQ(FormatLampFigures(none), "");
    EXPECT_EQ(ReadPhotometricFlux("IESNA:LM-63-1995\r\nTILT=NONE\r\n1 x", figures), "no lamp line");
}

// Whether the light out has a colour comes from the output line: none left,
// only light outside the colour-matching window, or a line of an older file
// without its total, whose "CRI=" holds no energy however low it is.
TEST(LampFigures, ColourOfTheLightOutFromTheOutputLine) {
    // An empty reason means that the light has a colour. The last two cases both have x and y of 0
    // but need different reasons: one has a total of 0, the other a total of 2 with its only
    // sample at 950 nm.
    const struct {
        const char *line, *why;
    } cases[] = {
        {"step=1.00;I=2.000e+00;x=0.4000;y=0.4100;T=3800.00;CRI=21.50; 2 555 1 600 1 0", ""},
        {"step=1.00;x=0.4000;y=0.4100;T=3800.00;CRI=-3.00; 2 555 1 600 1 0", ""},
        {"step=1.00;I=0.000e+00;x=0.0000;y=0.0000;T=0.00;CRI=0.00; 0 0", "no light left the lamp"},
        {"step=1.00;I=2.000e+00;x=0.0000;y=0.0000;T=0.00;CRI=0.00; 1 950 2 0", "no visible light left the lamp"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        TLampFigures figures;
        // Light without a colour is no read error; the reason is asked for separately.
        ASSERT_EQ(ReadFarFieldColour(FarField(c.line), figures), "");
        EXPECT_EQ(MissingColourReason(figures), c.why);
    }
}
