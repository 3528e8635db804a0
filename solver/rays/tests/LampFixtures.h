#pragma once

#include "solver/model/tests/GridFixtures.h"
#include "solver/model/tests/OutsideFixtures.h"

#include "platform/TextCursor.h"
#include "platform/Utf16.h"
#include "solver/model/GridModel.h"

#include <sstream>
#include <string>

namespace solver_testing {

const std::string BlueIvBlock = "#Ivpc\nN=1;IsOk=Y;\nT=300;\n3\n0 0 0 0\n2.8 10 5.6 0.2\n3.0 20 18 0.3\n";

// A small lamp project with every section the solver reads. The lamp: a die
// block "Die" (x0..1 mm, y 0..0.5) under a dome "Dome" (x0..1, y 0.5..2.5),
// lines 1 to 4 around the die (3 is the top, the heterostructure), 5 to 7 around
// the dome; x0 = 0 puts lines 4 and 7 on the axis. The dice grid: one block of
// the LED type "Blue", a rectangle whose corners lie diceRadius mm from its
// centre (1.2 x 1.6 diceRadius). One die per block, currents given per die.
struct LampProject {
    double x0 = 0;
    std::string dieMaterial = "Chip";
    std::string domeMaterial = "Silicone";
    std::string dieFeatures = "slvLED";
    std::string domeFeatures = "-";
    std::string blockParameters;
    std::string boundParameters = "#PARAMETER1\nOPTIC=Active;\n3\n#END\n";
    std::string materials = "NAME=Chip;COND=150;RHO=2330;CP=700;RERFINDEX=2.4;ABSORINDEX=10;OPAQUE=N;\n"
                            "NAME=Silicone;COND=0.2;RHO=1100;CP=1300;RERFINDEX=1.41;ABSORINDEX=0.01;OPAQUE=N;\n";
    std::string materialsSection = "%Materials";
    bool parameterSections = true;
    double diceRadius = 1;
    std::string diceMaterial = "Blue";
    // The dice block's grid ("%GRID1" on) in place of the rectangle's one cell.
    std::string diceGrid;
    std::string leds = "%LED\nVersion=3;\nN=1;\nName=Blue;\nPtDesc=0;SpDesc=0;IvDesc=2;WlMax=450;Delta1=15;Delta2=15;Gamma=1;GFunct=0.7;\n" + BlueIvBlock +
                       "%END\n";
    std::string linking = "%LedLinking\nVersion=3;\nCurrentSettings=0;\nChartTime=1;\nMaxTime=10;\nTimeStep=1;\n"
                          "Nblock=1\nID=1;Led=Blue;Name=Die 1;N=0;C=0;|c=15;a=0;w=50;phi=0;r=50;type=0;abs=N;\n"
                          "%END\n";
    // The circuit of a new project as the editor saves it: its supply alone.
    std::string electric = "%Electric\nVersion=6\n2\n1 2.0000e-01 4.0000e-01 0\n2 2.0000e-01 6.0000e-01 0\n1\n"
                           "1 1 2  6 1 2 1 1 c=\nA=220 W=50 F= R=2\n0\n%END\n";
    FunctionGroups functions;

    static std::string Item(const StructuredBlock &block, int number, const std::string &name,
                            const std::string &features) {
        return ReplaceAll(ReplaceAll(block.Item(number), "#NAME -", "#NAME " + name), "#FEATURES -",
                          "#FEATURES " + features);
    }

    std::string Lamp() const {
        StructuredBlock die{{x0, 0.5, 1}, {0, 0.5}, {1, 2, 3, 4}, dieMaterial};
        StructuredBlock dome{{x0, 0.5, 1}, {0.5, 1.5, 2.5}, {3, 5, 6, 7}, domeMaterial};
        return "%Geometry\nVersion=12;\nAxisSym=Y;\n%END\n%GRIDS\n" + die.GridBody(1) + dome.GridBody(2) +
               "%END\n%BLOCKS\n" + Item(die, 1, "Die", dieFeatures) + Item(dome, 2, "Dome", domeFeatures) +
               "%END\n" +
               (parameterSections ? "%BLOCKSPARAMETERS\n" + blockParameters + "%END\n%BOUNDSPARAMETERS\n" +
                                        boundParameters + "%END\n"
                                  : std::string());
    }

    std::string Dice() const {
        StructuredBlock chip{{0, 1200 * diceRadius}, {0, 1600 * diceRadius}, {11, 12, 13, 14}, diceMaterial};
        return "%ActiveGeometry\nVersion=12;\n%END\n%GRIDS\n" + (diceGrid.empty() ? chip.GridBody(1) : diceGrid) +
               "%END\n%BLOCKS\n" +
               Item(chip, 1, "Die 1", "slvLED") + "%END\n";
    }

    std::string Materials() const {
        int n = 0;
        for (char c : materials)
            n += c == '\n';
        return materialsSection + "\n1 " + std::to_string(n) + "\n" + materials + "%END\n";
    }

    std::string Text() const {
        return Lamp() + functions.Section() + Materials() + Dice() + leds +
               "%Glowmix\nVersion=2;\nN=0;\n%END\n"
               "%Conversion\nVersion=2;\nN=0;\nSpectrum=400;Distr=Lambertian;NRays=1e5;Temp=300;Length=100;"
               "AbsCoef=0;Current=0\n%END\n" +
               electric + linking + "%Solver\n%END\n";
    }
};

// The lamp grid of a project read and built, with its parameter sections and
// materials (each block's material numbered by name); false on any failure.
inline bool BuildLampGrid(TGrid &grid, const LampProject &project) {
    TempFolder folder;
    const std::string path = folder.File("lamp.kvr");
    WriteBytes(path, project.Text());
    grid.Clear();
    if (!grid.ReadGrid(path, u"%Geometry", 1).empty() || !grid.Build())
        return false;
    TextCursor in;
    if (!in.Open(path) || !grid.ReadParameterSections(in.Text()).empty())
        return false;
    std::istringstream lines(project.materials);
    for (std::string line; std::getline(lines, line);)
        grid.materials.Add(platform::Utf8ToUtf16(line));
    for (int b = 1; b <= grid.NBlocks(); ++b) {
        for (int m = 1; m <= grid.materials.Count(); ++m) {
            std::u16string name;
            if (grid.GetMaterialName(m, name) && name == grid.Block(b).material)
                grid.Block(b).materialIndex = m;
        }
    }
    return true;
}

// The bound of the grid with the line ID, 0 when none.
inline int BoundIndex(const TGrid &grid, int id) {
    for (int i = 1; i <= grid.bounds.Count(); ++i)
        if (grid.bounds.At(i).id == id)
            return i;
    return 0;
}

}  // namespace solver_testing
