// A block outlined by a polyline runs as the same outline drawn in lines: the
// example lamp with a silicone square in its lens, the square drawn as four
// lines, as one closed polyline (whose loop each side of the bound may start
// at another node) and as an open polyline round three of its sides. No ray
// is lost at the polyline's corners, and the flux and the heat run agree with
// the lines'.

#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/beamrun/tests/ExampleLamp.h"
#include "apps/beamrun/tests/ModelDrawing.h"
#include "phosphor/services/Sectext.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

namespace {

using example_lamp::LensSquare;

// The number after a line's label in a run's output, NaN when missing.
double After(const std::string &output, const std::string &label) {
    const std::size_t at = output.find("\n" + label);
    return at == std::string::npos ? std::nan("") : std::stod(output.substr(at + 1 + label.size()));
}

using beamrun_testing::Figure;

// A die (radius 0.4) with its phosphor layer under a silicone block whose
// outer side (x = 1.5) and top (y = 1.5) are one open polyline or two lines,
// eight intervals each: an outer bound with a corner, meshed in triangles.
// The example's other sections.
std::string OuterOutlineLamp(bool polyline, const std::string &scratch) {
    model_drawing::ModelDrawing g(true, 5, 4);
    const int a = g.Point(0, 0), b = g.Point(0.4, 0), c = g.Point(1.5, 0), d = g.Point(0, 0.1), e = g.Point(0.4, 0.1);
    const int f = g.Point(0, 0.2), h = g.Point(0.4, 0.2), corner = g.Point(1.5, 1.5), top = g.Point(0, 1.5);
    const std::int32_t dieFloor = g.Line(a, b, 4), dieSide = g.Line(b, e, 2), heterostructure = g.Line(d, e, 4);
    const std::int32_t dieAxis = g.Line(a, d, 2), layerSide = g.Line(e, h, 2), layerTop = g.Line(f, h, 4);
    const std::int32_t layerAxis = g.Line(d, f, 2), floor = g.Line(b, c, 5), axis = g.Line(top, f, 8);
    std::set<std::int32_t> outer{floor, dieSide, layerSide, layerTop, axis};
    if (polyline)
        outer.insert(g.OpenPolyline({c, corner, top}, 16));
    else
        outer.insert({g.Line(c, corner, 8), g.Line(corner, top, 8)});
    g.FindBlocks();
    g.Block({dieFloor, dieSide, heterostructure, dieAxis}, QStringLiteral("$M=Chip;$N=Die;$P=slvLED;"), true);
    const int layer =
        g.Block({heterostructure, layerSide, layerTop, layerAxis}, QStringLiteral("$M=Silicone;$N=Phosphor;"), true);
    g.Block(outer, QStringLiteral("$M=Silicone;$N=Encapsulant;"), true);
    g.Document().AddMaterialsFromList(QStringLiteral("Chip;Silicone;PMMA;"));
    g.MakeGrids();
    g.BlockParameter(layer, QStringLiteral("CM=Y;Conv=Warm white;"));
    g.BoundParameter({heterostructure}, QStringLiteral("OPTIC=Active;"));
    g.BoundParameter({dieFloor, floor}, QStringLiteral("OPTIC=Mirror;R=0.92;T=0;D=0;"));
    EXPECT_EQ(g.Error(), QString());
    const std::string lamp = g.Save(QStringLiteral("%Geometry"));
    const std::string phosphors = example_lamp::PhosphorSections(scratch);
    const std::string dice = example_lamp::DiceGeometry("RoyalBlue");
    if (lamp.empty() || phosphors.empty() || dice.empty())
        return "";
    return lamp + example_lamp::Functions() + example_lamp::Materials() + dice + example_lamp::Leds() + phosphors +
           example_lamp::Linking() + "%Solver\n%END\n";
}

class PolylineOutline : public beamrun_testing::BeamrunTest {
  protected:
    // The project with the square drawn so, saved in the test's folder.
    std::string Project(LensSquare square, const std::string &name) {
        const std::string text = example_lamp::ProjectText(File("scratch.txt"), square);
        EXPECT_FALSE(text.empty());
        beamrun_testing::WriteText(File(name), text);
        return File(name);
    }

    static void SetUpTestSuite() { ASSERT_TRUE(BindSectext(platform::ExecutableFolder() + "libSectext.so")); }
};

}  // namespace

TEST_F(PolylineOutline, RaysAsThroughTheSameOutlineInLines) {
    const std::string lines = Project(LensSquare::Lines, "lines.kvr");
    const beamrun_testing::Run reference =
        beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=100000", "--Nmesh=20", lines});
    ASSERT_EQ(reference.status, 0) << reference.output;
    ASSERT_EQ(After(reference.output, " Failed rays:           "), 0) << reference.output;
    const double flux = Figure(reference.output, "Luminous flux");
    ASSERT_GT(flux, 1) << reference.output;

    for (const auto &[square, name] : {std::pair{LensSquare::ClosedPolyline, "closed.kvr"},
                                       std::pair{LensSquare::OpenPolyline, "open.kvr"}}) {
        SCOPED_TRACE(name);
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(
            {"--no-progress", "--threads=2", "--Nray=100000", "--Nmesh=20", Project(square, name)});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(After(run.output, " Failed rays:           "), 0) << run.output;
        EXPECT_NEAR(Figure(run.output, "Luminous flux"), flux, 0.005 * flux) << run.output;
    }
}

// A steady heat run with rays before and after the loop: no pass loses a ray,
// and the die ends at the temperature the lines give.
TEST_F(PolylineOutline, HeatRunAsWithLines) {
    double dieK[2] = {0, 0};
    int k = 0;
    for (const auto &[square, name] : {std::pair{LensSquare::Lines, "lines.kvr"},
                                       std::pair{LensSquare::ClosedPolyline, "closed.kvr"}}) {
        SCOPED_TRACE(name);
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(
            {"--no-progress", "--threads=2", "--heat=3", "--StIter=5", "--Iter=300", "--Nray1=20000",
             "--Nray2=20000", "--Nmesh=20", Project(square, name)});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Steady-State Calculations Completed."), std::string::npos) << run.output;
        // Each pass states its failed rays.
        int passes = 0;
        for (std::size_t at = run.output.find("\n Failed rays:"); at != std::string::npos;
             at = run.output.find("\n Failed rays:", at + 1), ++passes)
            EXPECT_EQ(std::stod(run.output.substr(run.output.find(':', at) + 1)), 0) << run.output;
        EXPECT_GE(passes, 2) << run.output;
        const std::size_t at = run.output.find("LED 1: ");
        ASSERT_NE(at, std::string::npos) << run.output;
        dieK[k++] = std::stod(run.output.substr(at + 7));
    }
    EXPECT_GT(dieK[0], 300.01);
    EXPECT_NEAR(dieK[1], dieK[0], 0.01 * (dieK[0] - 300));
}

// The outer bound's corner loses no ray either.
TEST_F(PolylineOutline, OuterBoundAsWithLines) {
    double flux[2] = {0, 0};
    for (bool polyline : {false, true}) {
        SCOPED_TRACE(polyline ? "polyline" : "lines");
        const std::string text = OuterOutlineLamp(polyline, File("scratch.txt"));
        ASSERT_FALSE(text.empty());
        beamrun_testing::WriteText(File("outer.kvr"), text);
        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=100000", "--Nmesh=20", File("outer.kvr")});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(After(run.output, " Failed rays:           "), 0) << run.output;
        flux[polyline] = Figure(run.output, "Luminous flux");
    }
    EXPECT_GT(flux[0], 1);
    EXPECT_NEAR(flux[1], flux[0], 0.005 * flux[0]);
}
