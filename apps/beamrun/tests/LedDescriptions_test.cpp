// Every way the LED page describes a type reaches the run: the example lamp
// with its die's radiation pattern, spectrum and characteristic given each
// other way (a number kind, a user function, a ray file, the physical model)
// runs through beamrun and its figures move as the description says; a
// description the run cannot use is refused with its cause.

#include "apps/beamrun/tests/BeamrunRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string Example = LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";
const std::string ExampleType = "PtDesc=0;SpDesc=0;IvDesc=2;WlMax=450;Delta1=12;Delta2=10;Gamma=1;GFunct=0.7;";

double Figure(const std::string &output, const std::string &label) {
    const std::size_t at = output.find("\n " + label + ":");
    if (at == std::string::npos)
        return std::nan("");
    return std::stod(output.substr(output.find(':', at) + 1));
}

// The example with the LED type's parameter line replaced and user functions
// ("Name=Body") added to the function groups, counted from 1 as the solver
// names them (2 wl;T, 3 fi;g, 7 I;T, 8 wl;T;I).
std::string ExampleWith(const std::string &type, const std::vector<std::pair<int, std::string>> &functions) {
    std::string text = beamrun_testing::ReadText(Example);
    const std::size_t line = text.find(ExampleType);
    if (line == std::string::npos)
        return "";
    text.replace(line, ExampleType.size(), type);
    std::size_t at = text.find("%Functions");
    for (int group = 1; group <= 8 && at != std::string::npos; ++group) {
        at = text.find("Functions=0;", at);
        if (at == std::string::npos)
            return "";
        std::string entries;
        int count = 0;
        for (const auto &[g, function] : functions)
            if (g == group) {
                const std::size_t eq = function.find('=');
                entries += "\r\n#FUNCTION\r\nName=" + function.substr(0, eq) + "\r\nBody=" + function.substr(eq + 1) +
                           "\r\n#END";
                ++count;
            }
        const std::string replacement = "Functions=" + std::to_string(count) + ";" + entries;
        text.replace(at, 12, replacement);
        at += replacement.size();
    }
    return text;
}

// A ray file of the outside ray tracer: a header of 1024 UTF-16 characters,
// then six little-endian floats per ray (x, y, z in um, theta and phi in
// degrees, flux). The rays leave a square of the given side, centred on the
// axis, straight up, each with the same flux.
void WriteRayFile(const std::string &path, double lxUm, double lyUm, int nRays, double sideUm, float flux = 1) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string header = "QUIRORAYFILE=1;Lx=" + std::to_string(lxUm) + ";Ly=" + std::to_string(lyUm) + ";Hz=1;";
    for (int i = 0; i < 1024; ++i) {
        const std::uint16_t c = i < static_cast<int>(header.size()) ? static_cast<unsigned char>(header[i]) : 0;
        const unsigned char bytes[2] = {static_cast<unsigned char>(c & 0xff), static_cast<unsigned char>(c >> 8)};
        out.write(reinterpret_cast<const char *>(bytes), 2);
    }
    const int perSide = static_cast<int>(std::sqrt(nRays));
    for (int i = 0; i < nRays; ++i) {
        const float record[6] = {static_cast<float>(sideUm * ((i % perSide) + 0.5) / perSide - sideUm / 2),
                                 static_cast<float>(sideUm * (((i / perSide) % perSide) + 0.5) / perSide - sideUm / 2),
                                 0.0f,
                                 0.0f,
                                 0.0f,
                                 flux};
        for (float value : record) {
            std::uint32_t bits;
            std::memcpy(&bits, &value, 4);
            const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                            static_cast<unsigned char>(bits >> 16),
                                            static_cast<unsigned char>(bits >> 24)};
            out.write(reinterpret_cast<const char *>(bytes), 4);
        }
    }
}

class LedDescriptions : public beamrun_testing::BeamrunTest {
  protected:
    beamrun_testing::Run RunWith(const std::string &type, const std::vector<std::pair<int, std::string>> &functions,
                                 const std::string &kind = "--Nray=40000") {
        const std::string text = ExampleWith(type, functions);
        EXPECT_FALSE(text.empty());
        const std::string project = File("lamp.kvr");
        beamrun_testing::WriteText(project, text);
        return beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", kind, "--Nmesh=20", project});
    }
};

// The die's own figures: current (mA), voltage (V) and electrical power (W).
struct DieFigures {
    double milliamperes = 0, volts = 0, watts = 0;
};

DieFigures DieOf(const std::string &output) {
    DieFigures die;
    const std::string label = " \"RoyalBlue\" - \"Die 1\" ID=1:         ";
    const std::size_t at = output.find(label);
    if (at == std::string::npos)
        return die;
    std::istringstream values(output.substr(at + label.size()));
    std::string mA, V;
    values >> die.milliamperes >> mA >> die.volts >> V >> die.watts;
    return die;
}

}  // namespace

// Each way of giving the pattern, the spectrum and the characteristic against
// the example's own (Lambertian, an analytic 450 nm spectrum, measured tables):
// the figure that the description decides moves the way it must.
TEST_F(LedDescriptions, EveryDescriptionReachesTheFigures) {
    const beamrun_testing::Run example = RunWith(ExampleType, {});
    ASSERT_EQ(example.status, 0) << example.output;
    ASSERT_GT(Figure(example.output, "Luminous flux"), 0) << example.output;
    ASSERT_NEAR(DieOf(example.output).volts, 3.05, 0.002) << example.output;

    const std::string rays = File("die.ray");
    // The die's bounding box is 400 sqrt(2) um square; its rays leave the
    // middle 400 um of it.
    WriteRayFile(rays, 400 * std::sqrt(2.0), 400 * std::sqrt(2.0), 10000, 400);

    const std::string spectrumKeys = "SpDesc=0;WlMax=450;Delta1=12;Delta2=10;Gamma=1;";
    const std::string pattern = "SpDesc=0;IvDesc=2;WlMax=450;Delta1=12;Delta2=10;Gamma=1;GFunct=0.7;";
    enum Moves { Less, More, Differs };
    struct Case {
        const char *name;
        std::string type;
        std::vector<std::pair<int, std::string>> functions;
        const char *figure;  // the figure the description decides
        Moves moves;
        double by;      // by at least this factor (Less, More) or this share (Differs)
        double volts = 3.05;  // the die's voltage at 350 mA
    };
    const Case cases[] = {
        // Straight up, more of the light leaves through the lens at the top.
        {"pattern along the axis", "PtDesc=2;" + pattern, {}, "Energy to top hemisphere", More, 1.02},
        {"pattern isotropic", "PtDesc=1;" + pattern, {}, "Energy to top hemisphere", Less, 1.02},
        // A narrow beam made by a user function of the angle and g.
        {"pattern of a user function",
         "PtDesc=3;PFunct=#Beam;" + pattern,
         {{3, "Beam=cos(fi/57.29578)^(20*g)"}},
         "Energy to top hemisphere",
         More,
         1.02},
        // The rays of a ray file, straight up from the die.
        {"ray file",
         "PtDesc=4;QuiroFile=" + rays + ";QuiroSide=Y;" + pattern,
         {},
         "Energy to top hemisphere",
         More,
         1.02},
        // A spectrum of a user function, peaking at 470 nm, where the eye sees
        // more of the blue than at 450 nm.
        {"spectrum of a user function of wl and T",
         "PtDesc=0;SpDesc=1;SFunct=#Peak;IvDesc=2;GFunct=0.7;",
         {{2, "Peak=exp(-((wl-470)/12)^2)+0*T"}},
         "Luminous flux",
         More,
         1.04},
        {"spectrum of a user function of wl, T and I",
         "PtDesc=0;SpDesc=2;CSFunct=#PeakI;IvDesc=2;GFunct=0.7;",
         {{8, "PeakI=exp(-((wl-470+0*I)/12)^2)+0*T"}},
         "Luminous flux",
         More,
         1.04},
        // The characteristic from user functions: 2 V + 2 ohm at 350 mA gives
        // 2.7 V, and a third of the table's light power.
        {"characteristic of user functions",
         "PtDesc=0;" + spectrumKeys + "IvDesc=1;IVFunc=#Volt;LPFunc=#Light;GFunct=0.7;",
         {{7, "Volt=2+0.002*I+0*T"}, {7, "Light=0.33*I+0*T"}},
         "Luminous flux",
         Less,
         2.0,
         2.7},
        // The physical model of the active layer.
        {"characteristic of the physical model",
         "PtDesc=0;" + spectrumKeys +
             "IvDesc=0;Thick=0,003;Area=1;BRad=1e-10;CAu=1e-30;EgWl=450;Io=1e-30;Tau=100;Rs=2;NiF=2;Eff=0.5;"
             "GFunct=0.7;",
         {},
         "Luminous flux",
         Differs,
         0.05,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const beamrun_testing::Run run = RunWith(c.type, c.functions);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
        const double before = Figure(example.output, c.figure), after = Figure(run.output, c.figure);
        ASSERT_FALSE(std::isnan(after)) << run.output;
        if (c.moves == More)
            EXPECT_GT(after, before * c.by) << run.output;
        else if (c.moves == Less)
            EXPECT_LT(after * c.by, before) << run.output;
        else
            EXPECT_GT(std::fabs(after - before), c.by * before) << run.output;
        const DieFigures driven = DieOf(run.output);
        EXPECT_NEAR(driven.milliamperes, 350, 1) << run.output;
        if (c.volts > 0)
            EXPECT_NEAR(driven.volts, c.volts, 0.002) << run.output;
        else
            EXPECT_GT(driven.volts, 0) << run.output;
    }
}

// A ray file of rays straight up lights the lamp as the pattern "along the
// axis only" does: the same figures within the noise of the rays. The rays'
// fluxes count relative to their mean: a dim file is warned of and runs alike.
TEST_F(LedDescriptions, ARayFileStraightUpRunsAsThePatternAlongTheAxis) {
    const std::string rest = "SpDesc=0;IvDesc=2;WlMax=450;Delta1=12;Delta2=10;Gamma=1;GFunct=0.7;";
    const beamrun_testing::Run axis = RunWith("PtDesc=2;" + rest, {});
    ASSERT_EQ(axis.status, 0) << axis.output;
    for (const float flux : {1.0f, 0.02f}) {
        SCOPED_TRACE(flux);
        const std::string rays = File("die.ray");
        WriteRayFile(rays, 400 * std::sqrt(2.0), 400 * std::sqrt(2.0), 10000, 400, flux);
        const beamrun_testing::Run file = RunWith("PtDesc=4;QuiroFile=" + rays + ";QuiroSide=Y;" + rest, {});
        ASSERT_EQ(file.status, 0) << file.output;
        EXPECT_EQ(file.output.find("\nWarning: Small average intensity in ray-file \"" + rays + "\".\n") !=
                      std::string::npos,
                  flux < 0.05)
            << file.output;
        for (const char *figure : {"Energy to top hemisphere", "Luminous flux"}) {
            SCOPED_TRACE(figure);
            EXPECT_NEAR(Figure(file.output, figure), Figure(axis.output, figure), 0.03 * Figure(axis.output, figure))
                << file.output;
        }
    }
}

// A description the run cannot use ends it before the rays, and the output
// says why in the words of the LED type's builder (a spectrum, pattern or I-V
// at the type's own point as Check says it) on one line, else then what could
// not be built; no results are written.
TEST_F(LedDescriptions, ADescriptionTheRunCannotUseIsRefusedWithItsCause) {
    const std::string rays = File("small.ray");
    WriteRayFile(rays, 500, 500, 400, 400);
    const std::string dark = File("dark.ray");
    WriteRayFile(dark, 400 * std::sqrt(2.0), 400 * std::sqrt(2.0), 400, 400, 0);
    const std::string spectrum = "SpDesc=0;WlMax=450;Delta1=12;Delta2=10;Gamma=1;";
    struct Case {
        const char *name;
        std::string type;
        std::vector<std::pair<int, std::string>> functions;
        std::vector<std::string> lines;  // in this order
    };
    const Case cases[] = {
        {"peak wavelength beyond its range",
         "PtDesc=0;SpDesc=0;IvDesc=2;WlMax=1001;Delta1=12;Delta2=10;Gamma=1;GFunct=0.7;",
         {},
         {"Error: LED RoyalBlue: Invalid parameter WlMax."}},
        {"spectrum function that does not exist",
         "PtDesc=0;SpDesc=1;SFunct=#Nope;IvDesc=2;GFunct=0.7;",
         {},
         {"Error: LED RoyalBlue: Function with name #Nope not found."}},
        {"characteristic without its voltage function",
         "PtDesc=0;" + spectrum + "IvDesc=1;LPFunc=#Light;GFunct=0.7;",
         {{7, "Light=0.33*I+0*T"}},
         {"Error: LED RoyalBlue: Function of iv-characteristic not found."}},
        {"physical model without its keys",
         "PtDesc=0;" + spectrum + "IvDesc=0;Thick=0,003;GFunct=0.7;",
         {},
         {"Error: LED RoyalBlue: Parameter Area not found."}},
        {"pattern function that does not exist",
         "PtDesc=3;PFunct=#Nowhere;" + spectrum + "IvDesc=2;GFunct=0.7;",
         {},
         {"Error: LED RoyalBlue: Function with name #Nowhere not found."}},
        {"ray file that is not there",
         "PtDesc=4;QuiroFile=" + File("none.ray") + ";QuiroSide=Y;" + spectrum + "IvDesc=2;GFunct=0.7;",
         {},
         {"Error: Failed open QUIRO ray-file \"" + File("none.ray") + "\".", "Error: LED RoyalBlue: Failed to use QUIRO ray-file."}},
        {"ray file without light",
         "PtDesc=4;QuiroFile=" + dark + ";QuiroSide=Y;" + spectrum + "IvDesc=2;GFunct=0.7;",
         {},
         {"Error: Average intensity too small in ray-file \"" + dark + "\".", "Error: LED RoyalBlue: Failed to use QUIRO ray-file."}},
        {"ray file of another die",
         "PtDesc=4;QuiroFile=" + rays + ";QuiroSide=Y;" + spectrum + "IvDesc=2;GFunct=0.7;",
         {},
         {"Error: Different x-size of RoyalBlue in ray-file and dice (500!=565.685, block ID=1).",
          "Error: Failed to use ray-file."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const beamrun_testing::Run run = RunWith(c.type, c.functions);
        EXPECT_NE(run.status, 0) << run.output;
        std::size_t at = 0;
        for (const std::string &line : c.lines) {
            at = run.output.find("\n" + line + "\n", at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << run.output;
        }
        EXPECT_EQ(run.output.find("\nError: ", at + 1), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Starting Ray Tracing."), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(File("lamp_rtr.cgs")));
    }
    // The driving circuit's run alone says it in the same words, naming the diode.
    const beamrun_testing::Run circuit =
        RunWith("PtDesc=0;" + spectrum + "IvDesc=1;LPFunc=#Light;GFunct=0.7;", {{7, "Light=0.33*I+0*T"}}, "--circuit");
    EXPECT_NE(circuit.status, 0) << circuit.output;
    EXPECT_NE(circuit.output.find("\nError: LED RoyalBlue: Function of iv-characteristic not found. The diode (ID=3) "
                                  "of the driving circuit uses the LED type.\n"),
              std::string::npos)
        << circuit.output;
    EXPECT_FALSE(std::filesystem::exists(File("lamp_circuit.txt")));
}
