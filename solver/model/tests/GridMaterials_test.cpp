/*
 * Checks how a grid looks up materials, creates its heat columns and computes fields on them. Most
 * tests follow one path: project text is written to a temporary folder, read and built, then
 * AddHeatValues creates the named columns that later calls read and write. Material lines go into
 * grid.materials and reach the cells through a block's materialIndex, which counts from 1. Cell
 * entries also count from 1, and in per-sector columns the sectors follow one another, so cell i
 * of the second sector is entry i plus the cell count. MessageCapture.Take empties the capture, so
 * a later check sees just the newer lines.
 */
#include "solver/model/GridModel.h"

#include "platform/Utf16.h"
#include "solver/model/tests/GridFixtures.h"
#include "solver/model/tests/OutsideFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace solver_testing;

namespace {

std::string U8(const std::u16string &text) { return platform::Utf16ToUtf8(text); }

// Two blocks of one row of cells each: a lower one (x 1..3, y 0..1, two cells)
// and an upper one (x 1..3, y 1..2) with the feature of an LED block.
void BuildTwoBlocks(TGrid &grid, const std::string &lowerMaterial = "Copper") {
    // Both blocks carry line ID 3, the lower one as its top side and the upper one as its bottom
    // side, so Build joins them there.
    StructuredBlock lower{{1, 2, 3}, {0, 1}, {1, 2, 3, 4}, lowerMaterial};
    StructuredBlock upper{{1, 2, 3}, {1, 2}, {3, 5, 6, 7}, "Gel"};
    std::string text = ProjectText({lower, upper});
    // StructuredBlock::Item writes "-" for the features, so the LED feature is put in afterwards.
    // The search text has to match Item's output exactly, including the two spaces after #LINES.
    text = ReplaceFirst(text, "#BLOCK_2\n#LINES  3 5 6 7\n#WHAT Gel\n#NAME -\n#FEATURES -",
                        "#BLOCK_2\n#LINES  3 5 6 7\n#WHAT Gel\n#NAME -\n#FEATURES slvLED");
    TempFolder folder;
    WriteBytes(folder.File("p.kvr"), text);
    // A failed ASSERT leaves just this helper, not the test that called it; the caller carries on
    // with whatever grid there is.
    ASSERT_EQ(U8(grid.ReadGrid(folder.File("p.kvr"), u"%Geometry", 1)), "");
    ASSERT_TRUE(grid.Build());
    ASSERT_EQ(grid.whole.NCells(), 4);
}

// The column must exist, because the result of IndexOf is used without a check. Entry 0 is a
// spare, so i is the cell number itself in the first sector.
double At(TGrid &grid, const char16_t *column, int i) {
    return grid.cellValues.Item(grid.cellValues.IndexOf(column)).data[static_cast<std::size_t>(i)];
}

void SetAt(TGrid &grid, const char16_t *column, int i, double x) { grid.cellValues.SetAt(column, i, x); }

TEST(GridMaterials, MaterialKeysAreReadFromClosedPairs) {
    TGrid grid;
    // The order of the Add calls gives the material numbers 1 to 5 used in the table below.
    grid.materials.Add(u"NAME=Copper;COND=1,2;OPAQUE=Y;");
    grid.materials.Add(u"NAME=Glass;COND=1,2");
    grid.materials.Add(u"COND=5;NAME=Late;OPAQUE=N;");
    grid.materials.Add(u"NAME=One;OPAQUE=1;RHO=-3;");
    grid.materials.Add(u"NAME=Yes;OPAQUE=yes;COND=7;COND=8;");

    struct Case {
        const char *name;
        int material;
        const char16_t *key;
        double value;
    };
    const Case cases[] = {
        {"comma number closed", 1, u"COND", 1.2},
        {"pair without its semicolon is not seen", 2, u"COND", -1},
        {"keys after a first pair that is not NAME", 3, u"COND", 5},
        {"negative number", 4, u"RHO", -3},
        {"first pair decides", 5, u"COND", 7},
        {"keys are case-sensitive", 1, u"cond", -1},
        {"material 0", 0, u"COND", -1},
        {"material past the end", 6, u"COND", -1},
        {"opaque Y", 1, u"OPAQUE", 1},
        {"opaque N", 3, u"OPAQUE", -1},
        {"opaque 1", 4, u"OPAQUE", 1},
        {"opaque yes", 5, u"OPAQUE", 1},
        {"opaque absent", 2, u"OPAQUE", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value the call should not return, so the check below proves that function is
        // set to -1 both for plain numbers and for keys that are not found.
        int function = 99;
        EXPECT_DOUBLE_EQ(grid.GetMaterialParam(c.material, c.key, function), c.value);
        EXPECT_EQ(function, -1);
    }
    // Opacity has two answers, 1 and -1; a material number past the end gives -1, the same as a
    // material marked N.
    EXPECT_EQ(grid.IsOpaqueMaterial(1), 1);
    EXPECT_EQ(grid.IsOpaqueMaterial(3), -1);
    EXPECT_EQ(grid.IsOpaqueMaterial(9), -1);

    std::u16string name;
    EXPECT_TRUE(grid.GetMaterialName(1, name));
    EXPECT_EQ(name, u"Copper");
    EXPECT_FALSE(grid.GetMaterialName(3, name));  // NAME is not the first pair
    EXPECT_FALSE(grid.GetMaterialName(0, name));
    EXPECT_FALSE(grid.GetMaterialName(6, name));
}

TEST(GridMaterials, HeatColumnsAndSectorVolumes) {
    TGrid grid;
    // One cell of area 0.5 mm^2 whose centroid lies 2 mm from the axis.
    StructuredBlock block{{1.75, 2.25}, {0, 1}, {1, 2, 3, 4}};
    TempFolder folder;
    WriteBytes(folder.File("p.kvr"), ProjectText({block}));
    ASSERT_EQ(U8(grid.ReadGrid(folder.File("p.kvr"), u"%Geometry", 1)), "");
    ASSERT_TRUE(grid.Build());
    // Three extra entries, four sectors and a starting temperature of 310. Per-sector columns then
    // hold 4 * c entries, and T and res hold the three extra ones after them.
    ASSERT_TRUE(grid.AddHeatValues(3, 4, 310));

    EXPECT_EQ(grid.sectors, 4);
    EXPECT_EQ(grid.cellValues.Count(), 26);
    EXPECT_EQ(grid.nodeValues.Count(), 2);
    const int c = 1, nNodes = grid.whole.NNodes();
    struct Column {
        const char16_t *name;
        int entries;
        double initial;
        const char16_t *defineName;
        const char16_t *unit;
    };
    const Column columns[] = {
        {u"T_show", c, 310, u"T", u"[K]"},         {u"T", 4 * c + 3, 310, u"T", u"[K]"},
        {u"I", 4 * c, 0, u"Qvolume", u"[W/mm^3]"}, {u"kapa", c, 1, u"HeatCond", u"[W/m/K]"},
        {u"res", 4 * c + 3, 0, u"res", u"[K]"},    {u"AbsCf", c, 0, u"AbsorptionCoefficient", u"[1/cm]"},
        {u"tau", c, 1, u"tau", u"[W*s/K/m^3]"},    {u"Qtotal", 4 * c, 0, u"Qtotal", u"[W/mm^3]"},
    };
    for (const Column &column : columns) {
        SCOPED_TRACE(U8(column.name));
        const int at = grid.cellValues.IndexOf(column.name);
        ASSERT_GE(at, 0);
        const TValue &v = grid.cellValues.Item(at);
        // The additional element is entry 0, which no cell uses. For T with one cell that makes 4
        // * 1 + 3 + 1 = 8.
        EXPECT_EQ(v.Count(), column.entries + 1);
        EXPECT_EQ(v.data.back(), column.initial);
        EXPECT_EQ(v.defineName, column.defineName);
        EXPECT_EQ(v.unit, column.unit);
    }
    EXPECT_EQ(grid.nodeValues.Item(grid.nodeValues.IndexOf(u"T")).Count(), 4 * nNodes + 1);
    EXPECT_EQ(grid.nodeValues.Item(grid.nodeValues.IndexOf(u"T_show")).defineName, u"T");

    EXPECT_DOUBLE_EQ(At(grid, u"S", 1), 0.5);
    EXPECT_DOUBLE_EQ(At(grid, u"cell", 1), 1);
    // A full turn of the cell sweeps 2 * pi * 2 * 0.5 = 2 * pi, and each of the four sectors takes
    // a quarter of it, pi / 2.
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(At(grid, u"Volume", k), std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(grid.cellValues.Item(grid.cellValues.IndexOf(u"Volume")).outputFlag, 1);
    EXPECT_EQ(grid.cellValues.Item(grid.cellValues.IndexOf(u"T")).outputFlag, 0);
    for (int b = 1; b <= grid.bounds.Count(); ++b)
        EXPECT_EQ(grid.bounds.At(b).values.Count(), 4);

    grid.ClearOutputMarks();
    EXPECT_EQ(grid.cellValues.Item(grid.cellValues.IndexOf(u"Volume")).outputFlag, 0);
}

TEST(GridMaterials, PropertiesFromNumbersAndOpacity) {
    TGrid grid;
    BuildTwoBlocks(grid);
    grid.materials.Add(u"NAME=Copper;COND=390;RHO=8900;CP=385;RERFINDEX=1,5;ABSORINDEX=2;OPAQUE=Y;");
    grid.materials.Add(u"NAME=Gel;COND=0,2;RHO=1000;CP=1500;RERFINDEX=1,41;ABSORINDEX=0,5;OPAQUE=N;");
    grid.Block(1).materialIndex = 1;
    grid.Block(2).materialIndex = 2;
    ASSERT_TRUE(grid.AddHeatValues(0, 1, 300));
    MessageCapture messages;
    ASSERT_TRUE(grid.UpdateMaterialProperties(300));
    EXPECT_TRUE(messages.Take().empty());
    // One cell is taken from each block, the first of block 1 and the second of block 2, so a
    // mistake in the block's cell offset would show.
    const int copper = grid.Block(1).cellOffset + 1, gel = grid.Block(2).cellOffset + 2;
    EXPECT_DOUBLE_EQ(At(grid, u"kapa", copper), 390);
    EXPECT_DOUBLE_EQ(At(grid, u"tau", copper), 8900.0 * 385);
    EXPECT_EQ(At(grid, u"RefInd", copper), 0);  // opaque: no optics
    EXPECT_EQ(At(grid, u"AbsCf", copper), 0);
    EXPECT_DOUBLE_EQ(At(grid, u"kapa", gel), 0.2);
    EXPECT_DOUBLE_EQ(At(grid, u"RefInd", gel), 1.41);
    EXPECT_DOUBLE_EQ(At(grid, u"AbsCf", gel), 0.5);
    EXPECT_EQ(grid.CheckMaterials(), u"");
}

TEST(GridMaterials, InvalidMaterialsFailWithTheirName) {
    struct Case {
        const char *name;
        const char16_t *line;
    };
    const Case cases[] = {
        {"negative COND", u"NAME=Copper;COND=-1;RHO=1;CP=1;"},
        {"COND without its semicolon", u"NAME=Copper;RHO=1;CP=1;COND=1"},
        {"zero CP", u"NAME=Copper;COND=1;RHO=1;CP=0;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TGrid grid;
        BuildTwoBlocks(grid);
        grid.materials.Add(c.line);
        grid.Block(1).materialIndex = 1;
        // Both blocks hold the faulty material, yet one message is expected: the update stops at
        // the first cell that fails.
        grid.Block(2).materialIndex = 1;
        ASSERT_TRUE(grid.AddHeatValues(0, 1, 300));
        MessageCapture messages;
        EXPECT_FALSE(grid.UpdateMaterialProperties(300));
        EXPECT_EQ(messages.Take(), std::vector<std::string>{"Error: Invalid parameter in material \"Copper\"."});
        // The cells after the failing one keep their old values.
        EXPECT_EQ(At(grid, u"kapa", grid.Block(1).cellOffset + 2), 1);
    }

    TGrid grid;
    BuildTwoBlocks(grid);
    grid.materials.Add(u"NAME=Copper;COND=1;RHO=1;CP=1;");
    // A block without a material is reported through the returned text, by its number, since there
    // is no name to give.
    grid.Block(1).materialIndex = 1;  // block 2 keeps material 0
    EXPECT_EQ(grid.CheckMaterials(), u"Material #0 not found.");
}

TEST(GridMaterials, PropertiesFromUserFunctions) {
    FunctionGroups groups;
    groups.material = {"KapaOfT=T/10", "RhoOfX=1000*x"};
    groups.wavelength = {"IndexOfT=1+T/1000+wl/1e6"};
    ASSERT_TRUE(LoadRealCurvebank(groups));

    TGrid grid;
    BuildTwoBlocks(grid);
    grid.materials.Add(u"NAME=Copper;COND=#KapaOfT;RHO=#RhoOfX;CP=2;RERFINDEX=#IndexOfT;ABSORINDEX=1;");
    grid.materials.Add(u"NAME=Gel;COND=#Missing;RHO=1;CP=1;");
    grid.materials.Add(u"NAME=Bad;COND=#KapaOfT;RHO=1;CP=1;ABSORINDEX=#NotThere;");
    grid.Block(1).materialIndex = 1;
    grid.Block(2).materialIndex = 1;
    ASSERT_TRUE(grid.AddHeatValues(0, 1, 300));
    // Gives the two cells of block 1 different temperatures, both unlike the 500 passed to the
    // update, so the results show which temperature each property used.
    SetAt(grid, u"T", grid.Block(1).cellOffset + 2, 400);

    ASSERT_TRUE(grid.UpdateMaterialProperties(500));
    const int first = grid.Block(1).cellOffset + 1, second = first + 1;
    EXPECT_DOUBLE_EQ(At(grid, u"kapa", first), 30);   // the cell's own temperature
    EXPECT_DOUBLE_EQ(At(grid, u"kapa", second), 40);
    // The second cell spans x from 2 to 3, so its centre is at 2.5 and the density comes to 2500.
    EXPECT_NEAR(At(grid, u"density", second), 1000 * grid.whole.CellAt(second).centre.x, 1e-9);
    EXPECT_NEAR(At(grid, u"RefInd", first), 1 + 0.5 + 400e-6, 1e-12);  // T of the call, wl = 400
    // The faults of materials no block holds are said, and pass.
    MessageCapture messages;
    EXPECT_EQ(grid.CheckMaterials(), u"");
    EXPECT_EQ(messages.Take(),
              (std::vector<std::string>{"Warning: Material Gel: Function with name #Missing not found. No block uses "
                                        "the material: the run leaves it out.",
                                        "Warning: Material Bad: Function with name #NotThere not found. No block "
                                        "uses the material: the run leaves it out."}));

    // A function that the library does not know has no value: the material fails.
    grid.Block(2).materialIndex = 2;
    // The same missing function that was just a warning while no block held Gel is an error now
    // that block 2 does.
    EXPECT_FALSE(grid.UpdateMaterialProperties(300));
    EXPECT_EQ(messages.Take(), std::vector<std::string>{"Error: Invalid parameter in material \"Gel\"."});

    // The check names the material once, in the words the run gives a missing
    // function, after the fault of the one no block holds.
    grid.Block(2).materialIndex = 3;
    // The fault of a material in use is the returned text, while that of an unused one goes to the
    // messages.
    EXPECT_EQ(grid.CheckMaterials(), u"Material Bad: Function with name #NotThere not found.");
    EXPECT_EQ(messages.Take(),
              std::vector<std::string>{"Warning: Material Gel: Function with name #Missing not found. No block uses "
                                       "the material: the run leaves it out."});
}

TEST(GridMaterials, FieldOperations) {
    TGrid grid;
    BuildTwoBlocks(grid);
    // With two extra entries and two sectors, the four cells give T 2 * 4 + 2 = 10 entries.
    ASSERT_TRUE(grid.AddHeatValues(2, 2, 300));
    const int c = grid.whole.NCells();

    // Norm over the first sector's lamp cells, divided by the entry count.
    for (int i = 1; i <= 2 * c + 2; ++i) {
        SetAt(grid, u"T", i, 300 + (i <= c ? 2 : 10));
        SetAt(grid, u"T_old", i, 300);
    }
    // The divisor also counts entry 0, so it is 11 and the norm is sqrt(4 * 2^2 / 11). Entries 5
    // to 10 differ by 10 and would raise the result if they were summed too.
    const double m = 2 * c + 2 + 1;
    EXPECT_NEAR(grid.TemperatureChange(), std::sqrt(c * 4.0 / m), 1e-12);
    // deltaT is filled for the extra entries as well, although the norm leaves them out.
    EXPECT_DOUBLE_EQ(At(grid, u"deltaT", 2 * c + 2), 10);
    // The returned norm is that of the full change, not the damped one. The new T is T_old plus
    // half the difference: 300 + 0.5 * 2 = 301, and 300 + 0.5 * 10 = 305 for an extra entry.
    EXPECT_NEAR(grid.RelaxTemperature(0.5), std::sqrt(c * 4.0 / m), 1e-12);
    EXPECT_DOUBLE_EQ(At(grid, u"T", 1), 301);
    EXPECT_DOUBLE_EQ(At(grid, u"T", 2 * c + 1), 305);

    // Sector means.
    SetAt(grid, u"T", 1, 300);
    SetAt(grid, u"T", 1 + c, 320);
    SetAt(grid, u"gradT", 1, 4);
    SetAt(grid, u"gradT", 1 + c, 8);
    // Entries 1 and 1 + c are the same cell in the two sectors. The mean temperature goes to
    // T_show, while the mean gradT, (4 + 8) / 2 = 6, replaces the first sector's entry.
    grid.AverageSectors();
    EXPECT_DOUBLE_EQ(At(grid, u"T_show", 1), 310);
    EXPECT_DOUBLE_EQ(At(grid, u"gradT", 1), 6);

    SetAt(grid, u"dTdx", 2, 3);
    SetAt(grid, u"dTdy", 2, 4);
    grid.ComputeGradT();
    EXPECT_DOUBLE_EQ(At(grid, u"gradT", 2), 5);

    // The LED block (block 2) by volume, a block by area.
    const int led = grid.Block(2).cellOffset;
    for (int k = 0; k < 2; ++k) {
        SetAt(grid, u"T", led + 1 + k * c, 330);
        SetAt(grid, u"T", led + 2 + k * c, 350);
    }
    const double v1 = At(grid, u"Volume", led + 1), v2 = At(grid, u"Volume", led + 2);
    // The cell centres lie at x = 1.5 and 2.5 with equal areas, so the volumes stand as 3 to 5 and
    // the mean is 342.5. Weighting by area gives 340 below, which tells the two methods apart.
    EXPECT_NEAR(grid.MeanLedTemperature(), (330 * v1 + 350 * v2) / (v1 + v2), 1e-9);
    EXPECT_DOUBLE_EQ(grid.BlockTemperature(2), 340);
    EXPECT_EQ(grid.BlockTemperature(0), -1);
    EXPECT_EQ(grid.BlockTemperature(3), -1);

    MessageCapture messages;
    for (int i = 1; i <= 2 * c; ++i)
        SetAt(grid, u"Volume", i, 0);
    // Without any volume to divide by, the mean is 0 with a warning, not a division by zero.
    EXPECT_EQ(grid.MeanLedTemperature(), 0);
    EXPECT_EQ(messages.Take(), std::vector<std::string>{"Warning: Total LED emitting area is zero."});

    SetAt(grid, u"W", 1, 2);
    grid.CopyValue(u"W", u"Power");
    EXPECT_EQ(At(grid, u"Power", 1), 2);
    // The target column is not named in the call: the scaled values are added to I, here 0 + 0.5 *
    // 2 = 1.
    grid.AddScaledValue(0.5, u"W");
    EXPECT_EQ(At(grid, u"I", 1), 1);
    grid.CopyValue(u"Nothing", u"Power");
    const std::vector<std::string> lines = messages.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Warning: value not found");

    // The given point becomes the new origin, so the offsets are subtracted: xMin goes from 1 to 0
    // and yMin from 0 to -2.
    grid.Translate(1, 2, 3);
    EXPECT_DOUBLE_EQ(grid.Block(1).xMin, 0);
    EXPECT_DOUBLE_EQ(grid.Block(1).yMin, -2);
    EXPECT_DOUBLE_EQ(grid.Block(1).NodeAt(1).z, -3);
}

TEST(GridMaterials, MissingTemperatureColumns) {
    TGrid grid;
    MessageCapture messages;
    EXPECT_EQ(grid.TemperatureChange(), -1);
    EXPECT_EQ(grid.RelaxTemperature(0.5), -1);
    EXPECT_EQ(grid.MeanLedTemperature(), 0);
    // One warning per call. The two temperature updates return -1, which no norm can be, while the
    // LED mean returns 0.
    EXPECT_EQ(messages.Take(), std::vector<std::string>(3, "Warning: Value not found"));
}

}  // namespace
