/*
 * Checks how a lamp project's text becomes the optical model of a scene: the optics of bounds and
 * materials, the lens marks, the emitting surface and values that depend on wavelength. A test
 * edits the text of a LampProject, has BuildLampGrid write, read and build it, and then runs the
 * setup or a check on the resulting grid. The scene is filled from the grid by SetupOptics, so
 * CheckHeterostructure and SpectralIndex come after it, while CheckLensBlocks needs just the built
 * grid. Problems come back in two ways, as a returned error text and as captured messages, and the
 * tests compare both.
 */
#include "solver/rays/Optics.h"

#include "phosphor/model/Convers.h"
#include "solver/rays/tests/LampFixtures.h"

#include <gtest/gtest.h>

using namespace solver_testing;

namespace {

// Stands first in the materials text, so BuildLampGrid numbers it 1 and Silicone 2. The blocks Die
// and Dome have the same numbers, so index 1 or 2 below fits block and material alike.
const std::string Chip = "NAME=Chip;COND=150;RHO=2330;CP=700;RERFINDEX=2.4;ABSORINDEX=10;OPAQUE=N;\n";

// The keys go in ahead of OPAQUE=N and must end with a semicolon. A case that passes OPAQUE=Y
// yields a line with both values and relies on the first one counting.
std::string Silicone(const std::string &keys) {
    return "NAME=Silicone;COND=0.2;RHO=1100;CP=1300;" + keys + "OPAQUE=N;\n";
}

// One medium "Garnet" in the list.
void OneMedium(TConversList &media) {
    media.Clear();
    // A name is enough here, because blocks and layers refer to a medium by name. Its position in
    // the list, 0, is what BoundKinds expects in the dome's material.
    media.Add().Name.Assign(u"Garnet");
}

// Holds both channels of a setup: the returned error, empty on success, and the messages reported
// on the way. A warning can come without an error, so neither stands in for the other.
struct SetupResult {
    std::string error;
    std::vector<std::string> messages;
};

SetupResult SetUpOptics(const LampProject &project, TGrid &grid, TScene &scene, TConversList &media,
                  double refractiveIndex = 1.0) {
    // EXPECT rather than ASSERT, since a gtest ASSERT can't be used in a function that returns a
    // value. After a failed build the setup still runs, and its results then mean little.
    EXPECT_TRUE(BuildLampGrid(grid, project));
    // Capturing starts after the grid is built, so the list holds the messages of the setup and
    // none from reading the project.
    MessageCapture messages;
    SetupResult result;
    result.error = platform::Utf16ToUtf8(SetupOptics(&grid, scene, media, {refractiveIndex, 0}));
    result.messages = messages.Take();
    return result;
}

TEST(Optics, SetupRefusals) {
    struct Case {
        const char *name;
        std::string boundParameters;
        std::string blockParameters;
        std::string silicone;
        std::string error;
        std::vector<std::string> messages;
    };
    const std::string active = "#PARAMETER1\nOPTIC=Active;\n3\n#END\n";
    const std::string clear = "RERFINDEX=1.41;ABSORINDEX=0.01;";
    // Mirror shares are checked singly as well as by their sum: 0.6 + 0.3 + 0.2 = 1.1 is too much,
    // but 1.2 + 0 - 0.2 = 1 is refused too. With bounds 5 and 6 in one group the error names the
    // first. An absorption of 0.00005 draws just the warning, while 0 draws the warning and the
    // error. An opaque material needs neither index nor absorption, and with CM=N an unknown
    // medium name doesn't matter.
    const Case cases[] = {
        {"sound", active, "", clear, "", {}},
        {"mirror taking more than all", active + "#PARAMETER2\nOPTIC=Mirror;R=0.6;T=0.3;D=0.2;\n5\n6\n#END\n", "",
         clear, "Error: Invalid parameters for mirror surface on  boundary ID 5.", {}},
        {"mirror with a negative share", active + "#PARAMETER2\nOPTIC=Mirror;R=1.2;T=0;D=-0.2;\n6\n#END\n", "",
         clear, "Error: Invalid parameters for mirror surface on  boundary ID 6.", {}},
        {"mirror transmitting more than all", active + "#PARAMETER2\nOPTIC=Mirror;R=0;T=1,5;D=-0,5;\n6\n#END\n", "",
         clear, "Error: Invalid parameters for mirror surface on  boundary ID 6.", {}},
        {"layer without absorption", "#PARAMETER1\nOPTIC=Active;CM=Y;Conv=Garnet;REFIND=1.5;ABSCF=0;CD=50;\n3\n#END\n",
         "", clear, "Error: Invalid absorption coefficient  (k = 0) of conversion layer on  boundary ID 3.", {}},
        {"layer without index", "#PARAMETER1\nOPTIC=Active;CM=Y;Conv=Garnet;ABSCF=2;CD=50;\n3\n#END\n", "", clear,
         "Error: Invalid refractive index (n = 0) of conversion layer on  boundary ID 3.", {}},
        {"layer index 1e-20", "#PARAMETER1\nOPTIC=Active;CM=Y;REFIND=1e-20;ABSCF=2;CD=50;\n3\n#END\n", "", clear,
         "Error: Invalid refractive index (n = 1.000e-20) of conversion layer on  boundary ID 3.", {}},
        {"medium missing", active, "#PARAMETER1\nCM=Y;Conv=Missing;\n2\n#END\n", clear,
         "Error: Invalid conversion medium Missing. Section %BLOCKSPARAMETERS: block \"Dome\" (ID=2) is filled with the "
         "conversion medium \"Missing\", which section %Conversion does not hold (it holds \"Garnet\"). Choose a held "
         "medium for the block with Blocks Param on the Blocks And Bounds tab of the lamp's Blocks page, or add "
         "\"Missing\" with its phosphors on the Conversion page.",
         {}},
        {"medium not asked for", active, "#PARAMETER1\nCM=N;Conv=Missing;\n2\n#END\n", clear, "", {}},
        {"weak absorption", active, "", "RERFINDEX=1.41;ABSORINDEX=0.00005;", "",
         {"Warning: Material \"Silicone\" has zero absorbtion coefficient."}},
        {"no absorption", active, "", "RERFINDEX=1.41;ABSORINDEX=0;",
         "Error: Invalid absorption coefficient of material (Silicone).",
         {"Warning: Material \"Silicone\" has zero absorbtion coefficient."}},
        {"no refractive index", active, "", "ABSORINDEX=0.01;", "Error: Invalid refractive index of material (Silicone).",
         {}},
        {"opaque", active, "", "OPAQUE=Y;", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LampProject project;
        project.boundParameters = c.boundParameters;
        project.blockParameters = c.blockParameters;
        project.materials = Chip + Silicone(c.silicone);
        TGrid grid;
        TScene scene;
        TConversList media;
        OneMedium(media);
        const SetupResult result = SetUpOptics(project, grid, scene, media);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.messages, c.messages);
    }
    TScene scene;
    TConversList media;
    EXPECT_EQ(SetupOptics(nullptr, scene, media, {}), u"Error: Invalid address of grid.");
}

TEST(Optics, BoundKinds) {
    LampProject project;
    project.materials = Chip + Silicone("RERFINDEX=1.41;ABSORINDEX=0.01;");
    // The index is written with a decimal comma, and the layer must still get 1.6.
    project.boundParameters = "#PARAMETER1\nOPTIC=Active;CM=Y;Conv=Garnet;REFIND=1,6;ABSCF=2;CD=50;\n3\n#END\n"
                              "#PARAMETER2\nOPTIC=Mirror;R=1;T=0;D=0;\n1\n#END\n#PARAMETER3\nOPTIC=Smooth;\n2\n#END\n";
    project.blockParameters = "#PARAMETER1\nCM=Y;Conv=Garnet;\n2\n#END\n";
    TGrid grid;
    TScene scene;
    TConversList media;
    OneMedium(media);
    // The surroundings get 1.41, the dome's own index, which is what makes its outer bound 6
    // matched below.
    ASSERT_EQ(SetUpOptics(project, grid, scene, media, 1.41).error, "");

    const TBoundOptics &layer = scene.BoundOptics(BoundIndex(grid, 3));
    EXPECT_EQ(layer.kind, OpticsLayer);
    EXPECT_EQ(layer.mediumName, u"Garnet");
    EXPECT_EQ(layer.thickness, 50);
    EXPECT_EQ(layer.layerN, 1.6);
    EXPECT_EQ(layer.layerK, 2);
    const TBoundOptics &mirror = scene.BoundOptics(BoundIndex(grid, 1));
    EXPECT_EQ(mirror.kind, OpticsMirror);
    EXPECT_EQ(mirror.R, 1);
    // The text gives no A; 0 agrees with what R = 1, T = 0 and D = 0 leave over.
    EXPECT_EQ(mirror.A, 0);
    EXPECT_EQ(scene.BoundOptics(BoundIndex(grid, 2)).kind, OpticsSmooth);
    // The dome's outer bounds meet a surrounding space of the same index.
    EXPECT_EQ(scene.BoundOptics(BoundIndex(grid, 6)).kind, OpticsMatched);
    // Compares addresses: the surface must point at the scene's own entry, not at a copy with
    // equal values.
    EXPECT_EQ(scene.Surface(BoundIndex(grid, 6)).optics, &scene.BoundOptics(BoundIndex(grid, 6)));

    EXPECT_EQ(scene.Material(0).n, 1.41);
    EXPECT_EQ(scene.Material(1).n, 2.4);
    EXPECT_EQ(scene.Material(2).k, 0.01);
    EXPECT_EQ(scene.Material(2).medium, 0);
    // -1 marks a material without a conversion medium, since 0 is already a valid position in the
    // list.
    EXPECT_EQ(scene.Material(1).medium, -1);
    EXPECT_TRUE(media.Item(0).used);
    EXPECT_FALSE(scene.anyFunction);

    // Two blocks of the same index: their common bound is matched, unless a
    // parameter names it.
    project.materials = Chip + "NAME=Silicone;COND=0.2;RHO=1100;CP=1300;RERFINDEX=2.4;ABSORINDEX=0.01;OPAQUE=N;\n";
    // OPTIC=Active does name bound 3 but sets no optical kind, so the equal indices of 2.4 still
    // make it matched. The Mirror group further down does override them.
    project.boundParameters = "#PARAMETER1\nOPTIC=Active;\n3\n#END\n";
    project.blockParameters.clear();
    ASSERT_EQ(SetUpOptics(project, grid, scene, media).error, "");
    EXPECT_EQ(scene.BoundOptics(BoundIndex(grid, 3)).kind, OpticsMatched);
    // This setup uses the default outside index of 1.0, so the dome's top, 2.4 against 1.0, is
    // smooth and no longer matched.
    EXPECT_EQ(scene.BoundOptics(BoundIndex(grid, 6)).kind, OpticsSmooth);
    project.boundParameters = "#PARAMETER1\nOPTIC=Mirror;R=0.5;T=0.5;\n3\n#END\n";
    ASSERT_EQ(SetUpOptics(project, grid, scene, media).error, "");
    EXPECT_EQ(scene.BoundOptics(BoundIndex(grid, 3)).kind, OpticsMirror);
}

TEST(Optics, LensBlocks) {
    LampProject project;
    project.domeFeatures = "slvLENS";
    TGrid grid;
    ASSERT_TRUE(BuildLampGrid(grid, project));
    ASSERT_EQ(CheckLensBlocks(grid), u"");
    EXPECT_EQ(grid.bounds.At(BoundIndex(grid, 3)).lensKind, 1);
    EXPECT_EQ(grid.bounds.At(BoundIndex(grid, 6)).lensKind, 2);
    EXPECT_EQ(grid.bounds.At(BoundIndex(grid, 1)).lensKind, 0);
    project.dieFeatures = "slvLED,slvLENS";
    ASSERT_TRUE(BuildLampGrid(grid, project));
    ASSERT_EQ(CheckLensBlocks(grid), u"");
    EXPECT_EQ(grid.bounds.At(BoundIndex(grid, 3)).lensKind, 2);

    // A lens block beside another block: their bound runs along the axis.
    StructuredBlock left{{0, 1}, {0, 1}, {1, 2, 3, 4}, "Chip"};
    StructuredBlock right{{1, 2}, {0, 1}, {5, 6, 7, 2}, "Chip"};
    const std::string text = "%Geometry\n%END\n%GRIDS\n" + left.GridBody(1) + right.GridBody(2) + "%END\n%BLOCKS\n" +
                             LampProject::Item(left, 1, "Left", "slvLENS") + LampProject::Item(right, 2, "Right", "-") +
                             "%END\n";
    TempFolder folder;
    WriteBytes(folder.File("side.kvr"), text);
    TGrid side;
    ASSERT_EQ(side.ReadGrid(folder.File("side.kvr"), u"%Geometry", 1), u"");
    ASSERT_TRUE(side.Build());
    EXPECT_EQ(CheckLensBlocks(side), u"Error: Invalid bound ID=2 for lens-modificated block (Left)");
}

TEST(Optics, Heterostructure) {
    struct Case {
        const char *name;
        std::string dieFeatures, domeFeatures, silicone, layer;
        int id;
        double tilt;
        bool usable;
        std::vector<std::string> messages;
    };
    const std::string clear = "RERFINDEX=1.41;ABSORINDEX=0.01;";
    // The pairs bracket the limits: a tilt of 0.00005 passes and 0.0002 doesn't, a layer of 100
    // passes and 100.5 doesn't. An unknown bound ID is refused without a message, whereas a
    // missing LED gives a warning and the surface stays usable.
    const Case cases[] = {
        {"sound", "slvLED", "-", clear, "", 3, 0, true, {}},
        {"no such bound", "slvLED", "-", clear, "", 99, 0, false, {}},
        {"external", "slvLED", "-", clear, "", 6, 0, false, {"Error: Heterostructure must be internal surface."}},
        {"sloping", "slvLED", "-", clear, "", 3, 0.0002, false,
         {"Error: Boundary with \"Heterostructure\" type must be horizontal."}},
        {"nearly level", "slvLED", "-", clear, "", 3, 0.00005, true, {}},
        {"LED above it", "-", "slvLED", clear, "", 3, 0, false, {"Error: Heterostructure must be top surface of LED."}},
        {"opaque cover", "slvLED", "-", "OPAQUE=Y;", "", 3, 0, false,
         {"Error: Heterostructure is covered with an opaque material. No light emission is possible."}},
        {"no LED", "-", "-", clear, "", 3, 0, true, {"Warning: Heterostructure didn't contact with LED."}},
        {"thin layer", "slvLED", "-", clear, "CM=Y;Conv=Garnet;REFIND=1.5;ABSCF=2;CD=100;", 3, 0, true, {}},
        {"thick layer", "slvLED", "-", clear, "CM=Y;Conv=Garnet;REFIND=1.5;ABSCF=2;CD=100.5;", 3, 0, false,
         {"Error: Conversion layer isn't thin on active surfase."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LampProject project;
        project.dieFeatures = c.dieFeatures;
        project.domeFeatures = c.domeFeatures;
        project.materials = Chip + Silicone(c.silicone);
        project.boundParameters = "#PARAMETER1\nOPTIC=Active;" + c.layer + "\n3\n#END\n";
        TGrid grid;
        ASSERT_TRUE(BuildLampGrid(grid, project));
        TBound &heterostructure = grid.bounds.At(BoundIndex(grid, 3));
        // Lifts one point of the built line before the setup reads the grid, as the project text
        // can only describe a level one.
        heterostructure.chain[2].y += c.tilt;
        TScene scene;
        TConversList media;
        OneMedium(media);
        MessageCapture messages;
        // The setup accepts even the unusable cases, so a refusal comes from CheckHeterostructure
        // alone.
        ASSERT_EQ(SetupOptics(&grid, scene, media, {}), u"");
        EXPECT_EQ(CheckHeterostructure(scene, c.id, 1), c.usable);
        EXPECT_EQ(messages.Take(), c.messages);
        if (c.usable) {
            EXPECT_EQ(scene.heterostructure, BoundIndex(grid, 3));
            EXPECT_EQ(scene.emitter.radius, 1);
            // The centre lies at the mean height of the line's three points. Lifting one by
            // 0.00005 raises it by a third of that, to about 0.5000167. The grid's y is the
            // scene's z.
            EXPECT_NEAR(scene.emitter.centre.z, 0.5 + c.tilt / 3, 1e-12);
            EXPECT_EQ(scene.emitter.axis.z, 1);
            EXPECT_EQ(scene.emitter.distribution, 2);
        }
    }
}

TEST(Optics, SpectralIndexWithFunctions) {
    FunctionGroups groups;
    groups.wavelength = {"nSil=1.4+wl/10000", "kSil=wl/100-4", "nBad=0"};
    // The functions are loaded before the setup, because the Silicone line refers to them by name
    // with #.
    ASSERT_TRUE(LoadRealCurvebank(groups));
    LampProject project;
    project.materials = Chip + Silicone("RERFINDEX=#nSil;ABSORINDEX=#kSil;");
    TGrid grid;
    TScene scene;
    TConversList media;
    ASSERT_EQ(SetUpOptics(project, grid, scene, media).error, "");
    EXPECT_TRUE(scene.anyFunction);
    // SpectralIndex writes the values for one wavelength into this copy, and the scene's own list
    // remains the source for other wavelengths.
    std::vector<TMaterialOptics> copy = scene.materials;
    MessageCapture messages;
    ASSERT_TRUE(SpectralIndex(copy, 500, scene, 1.2, 300));
    EXPECT_DOUBLE_EQ(copy[0].n, 1.2);
    // 1.4 + 500/10000 = 1.45, and for the absorption 500/100 - 4 = 1. The chip has plain numbers
    // and keeps its 2.4.
    EXPECT_DOUBLE_EQ(copy[2].n, 1.45);
    EXPECT_DOUBLE_EQ(copy[2].k, 1);
    EXPECT_DOUBLE_EQ(copy[1].n, 2.4);
    // Worked out from the scene for 600 nm, 1.4 + 0.06 = 1.46, regardless of the copy filled for
    // 500 nm.
    EXPECT_DOUBLE_EQ(MaterialRefraction(2, 600, scene, 300), 1.46);
    EXPECT_DOUBLE_EQ(MaterialAbsorption(2, 600, scene, 300), 2);
    EXPECT_DOUBLE_EQ(MaterialAbsorption(1, 600, scene, 300), 10);
    EXPECT_TRUE(messages.Take().empty());

    // Below 400 nm the absorption function turns negative.
    EXPECT_FALSE(SpectralIndex(copy, 350.7, scene, 1.0, 300));
    EXPECT_EQ(messages.Take(), std::vector<std::string>{"Error: Invalid absorption coefficient at wavelength of 350 nm "
                                                        "(n = -0.493000) for material (Silicone)."});
}

}  // namespace
