// The lamp of "A new lamp from nothing" in apps/casedeck/README.md, built page
// by page through the pages' own models from an empty project with the values
// the guide gives, saved in the hub's order of sections and ray-traced by
// beamrun. A step that the guide gets wrong fails here with the run's message.

#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/beamrun/tests/ModelDrawing.h"
#include "circuit/CircuitSections.h"
#include "circuit/LedLinkingSection.h"
#include "circuit/OLedLinc.h"
#include "foundation/RWUtils.h"
#include "geometry/editor/GenGrid.h"
#include "geometry/model/DwComplete.h"
#include "outside/functions/FunctionSet.h"
#include "outside/led/LedCheck.h"
#include "outside/led/LedSet.h"
#include "outside/materials/MaterialSet.h"
#include "phosphor/model/Convers.h"
#include "phosphor/model/PhosphorList.h"
#include "phosphor/services/Sectext.h"
#include "platform/ProgramFolder.h"
#include "platform/Utf16.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Page = model_drawing::ModelDrawing;

// Lamp page (mm): a metal-core board of 10 mm (radius 5, 1 thick), a die of radius 0.5 and
// height 0.15 on it, a phosphor layer of 0.5 on the die, air up to 5 mm; five
// intervals on every edge. The die's top is the heterostructure.
std::string LampPage() {
    Page g(true, 5, 4);
    const int a = g.Point(0, -1), b = g.Point(5, -1), c = g.Point(5, 0), d = g.Point(0.5, 0), e = g.Point(0, 0);
    const int f = g.Point(0.5, 0.15), gg = g.Point(0, 0.15), h = g.Point(0.5, 0.65), i = g.Point(0, 0.65);
    const int j = g.Point(5, 5), k = g.Point(0, 5);
    const std::int32_t boardBottom = g.Line(a, b, 5), boardSide = g.Line(b, c, 5), boardTop = g.Line(c, d, 5);
    const std::int32_t dieBottom = g.Line(d, e, 5), boardAxis = g.Line(e, a, 5);
    const std::int32_t dieSide = g.Line(d, f, 5), heterostructure = g.Line(f, gg, 5), dieAxis = g.Line(gg, e, 5);
    const std::int32_t layerSide = g.Line(f, h, 5), layerTop = g.Line(h, i, 5), layerAxis = g.Line(i, gg, 5);
    const std::int32_t airSide = g.Line(c, j, 5), airTop = g.Line(j, k, 5), airAxis = g.Line(k, i, 5);
    // Check Geometry after an edit: the contours are found anew.
    g.Document().GeometryChanged = true;
    g.FindBlocks();
    g.Block({boardBottom, boardSide, boardTop, dieBottom, boardAxis}, QStringLiteral("$M=Board;$N=Board;"), true);
    g.Block({dieBottom, dieSide, heterostructure, dieAxis}, QStringLiteral("$M=Chip;$N=Die;$P=slvLED;"), true);
    const int layer =
        g.Block({heterostructure, layerSide, layerTop, layerAxis}, QStringLiteral("$M=Silicone;$N=Phosphor;"), true);
    g.Block({boardTop, dieSide, layerSide, layerTop, airAxis, airTop, airSide}, QStringLiteral("$M=Air;$N=Air;"), true);
    g.Document().AddMaterialsFromList(QStringLiteral("Board;Chip;Silicone;Air;"));
    g.MakeGrids();
    g.BlockParameter(layer, QStringLiteral("CM=Y;Conv=Warm white;"));
    g.BoundParameter({heterostructure}, QStringLiteral("OPTIC=Active;"));
    EXPECT_EQ(g.Error(), QString());
    return g.Save(QStringLiteral("%Geometry"));
}

// Dice page (um): the die's plan as one closed polyline, a square whose corners
// lie on the heterostructure's circle (radius 0.5 mm = 500 um), one interval.
std::string DicePage(const QString &ledType) {
    Page g(false, 1000, 3);
    const double side = 500 * std::sqrt(2.0);
    const int a = g.Point(0, 0), b = g.Point(side, 0), c = g.Point(side, side), d = g.Point(0, side);
    const std::int32_t outline = g.ClosedPolyline({a, b, c, d}, 1);
    // Check Geometry after an edit: the contours are found anew.
    g.Document().GeometryChanged = true;
    g.FindBlocks();
    g.Block({outline}, QStringLiteral("$M=") + ledType + QStringLiteral(";$N=Die 1;$P=slvLED;"), true);
    g.Document().AddMaterialsFromList(ledType + QLatin1Char(';'));
    g.MakeGrids();
    EXPECT_EQ(g.Error(), QString());
    return g.Save(QStringLiteral("%ActiveGeometry"));
}

// Tools > Functions: the hub's groups, no function.
std::string FunctionsSection() {
    functions::FunctionSet set;
    const char *groups[8][2] = {{"2;Materials", "x;y;T"},  {"0;Wavelength", "wl;T"},    {"3;Diagram", "fi;g"},
                                {"4;Diagram", "fi;wl"},    {"5;Temperature", "T"},      {"6;Distribution", "r"},
                                {"1;Characteristic", "I;T"}, {"7;Spectrum", "wl;T;I"}};
    for (const auto &group : groups) set.AddGroup(group[0], group[1]);
    return set.SectionText("%Functions");
}

// Materials page: New, the values typed, Apply.
std::string MaterialsPage() {
    MaterialSet materials;
    const struct {
        const char16_t *name;
        std::vector<std::pair<std::string, std::u16string>> values;
    } entries[] = {
        {u"Board", {{"COND", u"200"}, {"RHO", u"2700"}, {"CP", u"900"}, {"RERFINDEX", u"1.5"}, {"ABSORINDEX", u"0"},
                    {"OPAQUE", u"Y"}}},
        {u"Chip", {{"COND", u"130"}, {"RHO", u"6150"}, {"CP", u"490"}, {"RERFINDEX", u"2.4"}, {"ABSORINDEX", u"5"}}},
        {u"Silicone", {{"COND", u"0.2"}, {"RHO", u"1100"}, {"CP", u"1300"}, {"RERFINDEX", u"1.41"},
                       {"ABSORINDEX", u"0.02"}}},
        {u"Air", {{"COND", u"0.026"}, {"RHO", u"1.2"}, {"CP", u"1005"}, {"RERFINDEX", u"1"}, {"ABSORINDEX", u"1e-4"}}},
    };
    for (const auto &entry : entries) {
        std::u16string error;
        EXPECT_TRUE(materials.Add(entry.name, error)) << platform::Utf16ToUtf8(error);
        EXPECT_TRUE(materials.SetValues(materials.Count() - 1, entry.values, error)) << platform::Utf16ToUtf8(error);
    }
    return materials.SectionText("%Materials");
}

// LED Characteristics page: New "Blue450" with its defaults, checked at the T
// and I typed below (300 K, 350 mA).
std::string LedPage() {
    LedSet leds;
    std::u16string error;
    EXPECT_TRUE(leds.Add(u"Blue450", error));
    const LedCheckReport check = CheckLedType(leds.Type(0), 300, 350);
    EXPECT_TRUE(check.ok) << platform::Utf16ToUtf8(check.text);
    return leds.SectionText("%LED");
}

// Phosphor and Conversion pages: a garnet in silicone, the medium "Warm white"
// that holds it.
std::string PhosphorPages(const std::string &scratch) {
    TPhosphorList phosphors;
    TPhosphor &garnet = phosphors.Add();
    garnet.Name.Assign(u"Garnet");
    garnet.params.Assign(
        u"SDstrType=0;SDstrM=5;SDstrW=1.5;RIndMtType=0;RIndMtC=1.41;RIndPhType=0;RIndPhC=1.83;"
        u"AbsCfType=0;AbsCfC=1000;AbsCfWl=450;AbsCfMax=450;AbsCfD1=30;AbsCfD2=30;AbsCfG=2;"
        u"EmSpType=0;EmSpMax=560;EmSpD1=50;EmSpD2=50;EmSpG=2;QEffType=1;QEffNu0=0.95;QEffT1=450;QEffT2=30;"
        u"GFctrType=1;SctSctType=1;AbsSctType=1;PtrnType=3;Conc=2e8;EffRefInd=1;");
    TConversList media;
    TConvers &medium = media.Add();
    medium.Name.Assign(u"Warm white");
    medium.lines.Add(u"Garnet");
    const int file = SectextOpen(platform::Utf8ToUtf16(scratch).c_str(), u"w");
    if (file < 1) return "";
    bool ok = phosphors.Write(file, u"%Glowmix") && media.Write(file, u"%Conversion");
    ok = SectextCloseChecked(file) && ok;
    const std::string text = beamrun_testing::ReadText(scratch);
    std::remove(scratch.c_str());
    return ok ? text : "";
}

// Circuit page, "Manual Specification of Current for Each LED Chip": the die of
// the Dice page (block 1) at 350 mA; the circuit itself stays empty.
std::string CircuitPage() {
    OLedLinc linking;
    OBlockLed die;
    die.id = 1;
    die.name = u"Die 1";
    die.ledTypeName = u"Blue450";
    die.settings = u"c=0;a=350;w=50;phi=0;r=50;type=0;abs=N;";
    linking.AddBlock(die);
    linking.CurrentSettings = 0;
    return platform::Utf16ToUtf8(CircuitSectionText(ONet(), u"%Electric") + LedLinkingText(linking));
}

using beamrun_testing::Figure;

class NewLampGuide : public beamrun_testing::BeamrunTest {};

TEST_F(NewLampGuide, TheGuidesLampRunsToLampFigures) {
    ASSERT_TRUE(BindSectext(platform::ExecutableFolder() + "libSectext.so"));
    const std::string lamp = LampPage(), dice = DicePage(QStringLiteral("Blue450"));
    const std::string phosphors = PhosphorPages(File("phosphors.txt"));
    ASSERT_FALSE(lamp.empty());
    ASSERT_FALSE(dice.empty());
    ASSERT_FALSE(phosphors.empty());
    // The die's polyline is meshed on its four corners (and the centres of the
    // two corner triangles, split so that none has two sides on the outline).
    EXPECT_NE(dice.find("%GRID1\r\npoints=6\r\ncells=6\r\ntype=triangle"), std::string::npos) << dice;

    const std::string project = File("new_lamp.kvr");
    beamrun_testing::WriteText(project, lamp + FunctionsSection() + MaterialsPage() + dice + LedPage() + phosphors +
                                            CircuitPage() + "%Solver\n%END\n");
    const beamrun_testing::Run run =
        beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=20000", "--Nmesh=10", project});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Error:"), std::string::npos) << run.output;
    EXPECT_GT(Figure(run.output, "Luminous flux"), 0) << run.output;
    EXPECT_GT(Figure(run.output, "Correlated colour temperature"), 0) << run.output;
    // The viewer's file.
    EXPECT_EQ(beamrun_testing::ReadText(File("new_lamp_rtr.cgs")).rfind("#version", 0), 0u);

    // The steady heat run with rays: on its metal-core board the die stays a few
    // kelvin above the 300 K around the lamp (about 303.5 K), and the lamp gives
    // about the light of the ray-tracing run at 300 K.
    const beamrun_testing::Run heat =
        beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--heat=3", "--Nray1=20000", "--Nray2=20000",
                                     "--Nmesh=10", "--StIter=20", "--StResidial=1e-4", project});
    ASSERT_EQ(heat.status, 0) << heat.output;
    EXPECT_EQ(heat.output.find("Error:"), std::string::npos) << heat.output;
    EXPECT_NE(heat.output.find("Steady-State Calculations Completed."), std::string::npos) << heat.output;
    const std::size_t led = heat.output.find("\nLED 1: ");
    ASSERT_NE(led, std::string::npos) << heat.output;
    const double dieK = std::stod(heat.output.substr(led + 8));
    EXPECT_GT(dieK, 301) << heat.output;
    EXPECT_LT(dieK, 310) << heat.output;
    EXPECT_GT(Figure(heat.output, "Luminous flux"), 0.8 * Figure(run.output, "Luminous flux")) << heat.output;
}

}  // namespace
