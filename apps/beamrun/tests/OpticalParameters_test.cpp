// The optical parameters of the example lamp's blocks, bounds and materials,
// each changed as the block-parameter forms and the Materials page store it,
// reach beamrun's figures: the floor mirror's fractions, a smooth floor, the
// phosphor filling or a conversion layer on the die, materials whose indices
// are user functions of the wavelength. Values the run cannot use are refused
// before the rays with the solver's words.

#include "apps/beamrun/tests/BeamrunRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string Example = LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";

double Figure(const std::string &output, const std::string &label) {
    const std::size_t at = output.find("\n " + label + ":");
    if (at == std::string::npos)
        return std::nan("");
    return std::stod(output.substr(output.find(':', at) + 1));
}

using Edits = std::vector<std::pair<std::string, std::string>>;

// The example with every occurrence of each text replaced: a parameter text
// is stored with the drawing and again in the solver's sections.
std::string ExampleWith(const Edits &edits) {
    std::string text = beamrun_testing::ReadText(Example);
    for (const auto &[from, to] : edits) {
        std::size_t at = text.find(from);
        if (at == std::string::npos)
            return "";
        for (; at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

const std::string Mirror = "OPTIC=Mirror;R=0.92;T=0;D=0;";
const std::string Filled = "CM=Y;Conv=Warm white;";
const std::string Heterostructure = "OPTIC=Active;";

class OpticalParameters : public beamrun_testing::BeamrunTest {
  protected:
    beamrun_testing::Run RunWith(const Edits &edits) {
        const std::string text = ExampleWith(edits);
        EXPECT_FALSE(text.empty());
        const std::string project = File("lamp.kvr");
        beamrun_testing::WriteText(project, text);
        return beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=40000", "--Nmesh=20", project});
    }
};

}  // namespace

// Each parameter moves the figure it decides out of the example's band into
// its own. The example gives about 3 % of the light to the bottom hemisphere,
// 23 % of its rays leave unconverted, 32 % of the energy is lost and 84 lm leave.
TEST_F(OpticalParameters, EachParameterMovesTheFigureItDecides) {
    const beamrun_testing::Run example = RunWith({});
    ASSERT_EQ(example.status, 0) << example.output;
    struct Case {
        const char *name;
        Edits edits;
        const char *figure;
        double low, high;  // of the figure
        bool moves;        // the example's figure lies outside them
        const char *said;  // a line the run says, or ""
    };
    const Case cases[] = {
        {"the example", {}, "Energy to bottom hemisphere", 1, 5, false, ""},
        {"a floor mirror of half the reflection", {{Mirror, "OPTIC=Mirror;R=0.5;T=0;D=0;"}}, "Luminous flux", 35, 70, true,
         ""},
        {"a floor mirror that lets light through", {{Mirror, "OPTIC=Mirror;R=0.5;T=0.42;D=0;"}},
         "Energy to bottom hemisphere", 8, 18, true, ""},
        // Diffuse scattering from a floor with light on both sides goes both ways.
        {"a floor that scatters diffusely", {{Mirror, "OPTIC=Mirror;R=0.02;T=0;D=0.9;"}},
         "Energy to bottom hemisphere", 18, 40, true, ""},
        {"a smooth floor", {{Mirror, "OPTIC=Smooth;"}}, "Energy to bottom hemisphere", 14, 30, true, ""},
        {"the cup without phosphor", {{Filled, "CM=N;"}}, "Ray without conversion", 85, 100, true,
         "\n Correlated colour temperature:      none (|Duv| "},
        // A clear medium in the cup converts nothing, and the run says so.
        {"the cup filled with a medium without phosphor", {{"Name=Warm white;\r\nGarnet\r\n", "Name=Warm white;\r\n"}},
         "Ray without conversion", 85, 100, true,
         "\nWarning: Conversion medium Warm white holds no phosphor: it converts nothing. Section %BLOCKSPARAMETERS: "
         "block \"Phosphor\" (ID=8) is filled with the conversion medium \"Warm white\", which section %Conversion "
         "holds without a phosphor, so the light passes it unconverted. Tick the medium's phosphors on the Conversion "
         "page if it is to convert.\n"},
        {"the cup filled with a medium whose phosphor has concentration 0", {{"Conc=2e8;", "Conc=0;"}},
         "Ray without conversion", 85, 100, true,
         "\nWarning: Conversion medium Warm white holds no phosphor with a concentration above 0: it converts "
         "nothing. Section %BLOCKSPARAMETERS: block \"Phosphor\" (ID=8) is filled with the conversion medium \"Warm "
         "white\", whose phosphors in section %Conversion all have concentration 0 (Conc in section %Glowmix), so the "
         "light passes it unconverted. Give its phosphors a concentration above 0 on the Phosphor page if it is to "
         "convert.\n"},
        // The phosphor as a thin layer on the die in place of the filling.
        {"a conversion layer on the die",
         {{Filled, "CM=N;"}, {Heterostructure, "OPTIC=Active;CM=Y;Conv=Warm white;REFIND=1.41;ABSCF=0.02;CD=20;"}},
         "Ray without conversion", 45, 80, true, ""},
        {"a conversion layer on the die without phosphor",
         {{Filled, "CM=N;"}, {Heterostructure, "OPTIC=Active;CM=Y;Conv=Warm white;REFIND=1.41;ABSCF=0.02;CD=20;"},
          {"Name=Warm white;\r\nGarnet\r\n", "Name=Warm white;\r\n"}},
         "Ray without conversion", 85, 100, true,
         "\nWarning: Conversion medium Warm white holds no phosphor: it converts nothing. Section %BOUNDSPARAMETERS: "
         "the conversion layer on the heterostructure (bound ID=19) is made of the conversion medium \"Warm white\", "
         "which section %Conversion holds without a phosphor, so the light passes it unconverted. Tick the medium's "
         "phosphors on the Conversion page if it is to convert.\n"},
        // A lens that takes the blue below 500 nm: more is lost.
        {"a lens material of user functions of the wavelength",
         {{"RERFINDEX=1.49;ABSORINDEX=0.05;", "RERFINDEX=#nPmma;ABSORINDEX=#kPmma;"},
          {"Text=0;Wavelength\r\nVariables=wl;T;\r\nFunctions=0;",
           "Text=0;Wavelength\r\nVariables=wl;T;\r\nFunctions=2;\r\n#FUNCTION\r\nName=nPmma\r\n"
           "Body=1.49+0*wl+0*T\r\n#END\r\n#FUNCTION\r\nName=kPmma\r\nBody=0.05+5*(wl<500)+0*T\r\n#END"}},
         "Energy loss  ", 38, 55, true, ""},
        {"a lens of next to no absorption", {{"ABSORINDEX=0.05;", "ABSORINDEX=0.00005;"}}, "Luminous flux", 75, 95,
         false, "\nWarning: Material \"PMMA\" has zero absorbtion coefficient.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const beamrun_testing::Run run = c.edits.empty() ? example : RunWith(c.edits);
        ASSERT_EQ(run.status, 0) << run.output;
        const double figure = Figure(run.output, c.figure);
        EXPECT_GE(figure, c.low) << run.output;
        EXPECT_LE(figure, c.high) << run.output;
        if (c.moves) {
            const double before = Figure(example.output, c.figure);
            EXPECT_TRUE(before < c.low || before > c.high) << before;
        }
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    }
}

// The example's garnet with Rayleigh theory for its scattering cross section
// (5 µm particles, size parameter near 100, where the theory needs it well
// below 1): its cross section of some 9e8 µm² gives a free path of 5.5e-6 µm,
// 1.8e7 free paths across the 0.1 mm filling. Diffusion theory lets through
// about (4/3) l / L of such a slab (Ishimaru 1978, "Wave Propagation and
// Scattering in Random Media", ch. 9), 7e-8: the filling reflects all the blue
// back into the cup and none of it leaves the top, which is what the run
// gives. A ray that the medium still scatters at the walk's bound is lost and
// said; a run of few rays ends, warning of the theory's range first and saying
// both beside the figures, naming the medium. In a layer on the die, a ray
// still scattered after the layer's bound of events goes straight to a face:
// the run ends, and says how many rays did so beside its figures.
TEST_F(OpticalParameters, ARayleighGarnetRunsToItsEndSayingWhatItsFiguresStandOn) {
    const Edits rayleigh = {{"SctSctType=1;AbsSctType=1;", "SctSctType=2;AbsSctType=1;"}};
    const std::string range =
        "\nWarning: Phosphor Garnet: Rayleigh theory is chosen for its scattering cross section, but the theory "
        "holds only for particles much smaller than the wavelength (size parameter x = 2\u03C0\u00B7n\u00B7r/\u03BB "
        "well below 1), and its particles of up to 8.82 \u00B5m radius have x = 78.2 even at 1000 nm. Its "
        "scattering cross section is then many times what the particles scatter: light scatters millions of times "
        "in a medium of it, so a run is very slow and its figures are not those of these particles. Choose Mie "
        "Theory for particles of this size on the Phosphor page.\n";
    const std::string text = ExampleWith(rayleigh);
    ASSERT_FALSE(text.empty());
    const std::string project = File("rayleigh.kvr");
    beamrun_testing::WriteText(project, text);
    const beamrun_testing::Run run =
        beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=30", project});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(range), std::string::npos) << run.output;
    EXPECT_LT(run.output.find(range), run.output.find("Starting Ray Tracing.")) << run.output;
    EXPECT_NE(run.output.find("\nRay Tracing Completed.\n"), std::string::npos) << run.output;
    EXPECT_LT(Figure(run.output, "Rays to top hemisphere"), 1) << run.output;
    const double failed = Figure(run.output, "Failed rays");
    ASSERT_GE(failed, 1) << run.output;
    const std::string endless = "\nWarning: " + std::to_string(static_cast<int>(failed)) +
                                (failed == 1 ? " ray was" : " rays were") +
                                " ended in conversion medium Warm white, which scattered ";
    EXPECT_NE(run.output.find(endless), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n Outside its theory's range:         Rayleigh theory of phosphor Garnet: see the "
                              "warning above\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\n Scattered without end:              " +
                              std::to_string(static_cast<int>(failed)) +
                              " of the failed rays, in conversion medium Warm white: see the warning above\n"),
              std::string::npos)
        << run.output;

    Edits layer = rayleigh;
    layer.push_back({Filled, "CM=N;"});
    layer.push_back({Heterostructure, "OPTIC=Active;CM=Y;Conv=Warm white;REFIND=1.41;ABSCF=0.02;CD=20;"});
    const beamrun_testing::Run onTheDie = RunWith(layer);
    ASSERT_EQ(onTheDie.status, 0) << onTheDie.output;
    EXPECT_NE(onTheDie.output.find(range), std::string::npos) << onTheDie.output;
    EXPECT_NE(onTheDie.output.find("\nRay Tracing Completed.\n"), std::string::npos) << onTheDie.output;
    const double bound = Figure(onTheDie.output, "Left a layer at its bound");
    ASSERT_GE(bound, 1) << onTheDie.output;
    const std::string count = std::to_string(static_cast<int>(bound));
    EXPECT_NE(onTheDie.output.find("\nWarning: " + count + (bound == 1 ? " ray" : " rays") +
                                   " left a layer of conversion medium Warm white still scattered after 10000 "
                                   "events in one crossing: "),
              std::string::npos)
        << onTheDie.output;
    EXPECT_NE(onTheDie.output.find("\n Left a layer at its bound:          " + count +
                                   " of the traced rays, in a layer of conversion medium Warm white: see the "
                                   "warning above\n"),
              std::string::npos)
        << onTheDie.output;
    EXPECT_EQ(onTheDie.output.find("Too many lost rays"), std::string::npos) << onTheDie.output;
}

// Blue light alone lies far from the Planckian locus: its colour temperature
// and rendering index are said to be none, not 0 K and 0.
TEST_F(OpticalParameters, LightFarFromWhiteHasNoColourTemperature) {
    const beamrun_testing::Run run = RunWith({{Filled, "CM=N;"}});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string figures = run.output.substr(run.output.find("Lamp figures:\n"));
    const double duv = Figure(figures, "Duv");
    EXPECT_LT(duv, -0.05) << figures;
    char distance[32];
    std::snprintf(distance, sizeof distance, "%.4f", -duv);
    EXPECT_NE(figures.find("\n Correlated colour temperature:      none (|Duv| " + std::string(distance) +
                           " > 0.05: too far from white)\n"),
              std::string::npos)
        << figures;
    EXPECT_NE(figures.find("\n Colour rendering index Ra:          none (no colour temperature)\n"),
              std::string::npos)
        << figures;
    EXPECT_GT(Figure(figures, "Luminous flux"), 0) << figures;
}

// Values the run cannot use end it before the rays, in the solver's words,
// and leave no results.
TEST_F(OpticalParameters, ValuesTheRunCannotUseAreRefused) {
    struct Case {
        const char *name;
        Edits edits;
        const char *said;
    };
    const Case cases[] = {
        {"mirror fractions over 1", {{Mirror, "OPTIC=Mirror;R=0.6;T=0.3;D=0.2;"}},
         "Error: Invalid parameters for mirror surface on  boundary ID 14."},
        {"a conversion medium the project lacks", {{"Conv=Warm white;", "Conv=Cold white;"}},
         "Error: Invalid conversion medium Cold white. Section %BLOCKSPARAMETERS: block \"Phosphor\" (ID=8) is filled "
         "with the conversion medium \"Cold white\", which section %Conversion does not hold (it holds \"Warm white\"). "
         "Choose a held medium for the block with Blocks Param on the Blocks And Bounds tab of the lamp's Blocks page, "
         "or add \"Cold white\" with its phosphors on the Conversion page."},
        {"a conversion layer of a medium the project lacks",
         {{Heterostructure, "OPTIC=Active;CM=Y;Conv=Cold white;REFIND=1.41;ABSCF=0.02;CD=2;"}},
         "Error: Invalid conversion medium Cold white in layer on heterostructure. Section %BOUNDSPARAMETERS: the "
         "conversion layer on the heterostructure (bound ID=19) is made of the conversion medium \"Cold white\", which "
         "section %Conversion does not hold (it holds \"Warm white\"). Choose a held medium for the layer with Bounds "
         "Param on the Blocks And Bounds tab of the lamp's Blocks page, or add \"Cold white\" with its phosphors on the "
         "Conversion page."},
        {"a conversion layer that absorbs nothing",
         {{Heterostructure, "OPTIC=Active;CM=Y;Conv=Warm white;REFIND=1.41;ABSCF=0;CD=20;"}},
         "Error: Invalid absorption coefficient  (k = 0) of conversion layer on  boundary ID 19."},
        // 50 um on a die of 0.4 mm radius: more than a hundredth of it.
        {"a conversion layer that is not thin",
         {{Heterostructure, "OPTIC=Active;CM=Y;Conv=Warm white;REFIND=1.41;ABSCF=0.02;CD=50;"}},
         "Error: Conversion layer isn't thin on active surfase."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const beamrun_testing::Run run = RunWith(c.edits);
        EXPECT_NE(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("\n" + std::string(c.said) + "\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Ray Tracing Completed."), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(File("lamp_rtr.cgs")));
    }
}
