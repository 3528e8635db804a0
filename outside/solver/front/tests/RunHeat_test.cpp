/*
 * Checks that TRunHeat picks the lamp's thermal resistance out of solver output lines and that it,
 * together with the dice temperatures, comes out as figure rows and as text. Lines go in through
 * Take and dice through SetDice, fed by a reader called per die number. The two are kept apart, so
 * setting one leaves the other as it was.
 */
#include "outside/solver/front/RunHeat.h"

#include <gtest/gtest.h>

namespace {

// A negative temperature stands for no such die, which ends the list after LED 3. 349.995 is there
// to show rounding to two decimals: it is expected as 350.00.
double ThreeDice(std::int32_t die) { return die == 1 ? 351.234 : die == 2 ? 349.995 : die == 3 ? 300 : -1; }

}  // namespace

// The resistance as the steady loop states it ("%6.2lf" pads short numbers),
// the last statement winning; other lines and broken numbers leave it.
TEST(RunHeat, TakesTheStatedResistance) {
    const struct {
        const char *name;
        std::vector<std::string> lines;
        bool known;
        double value;
    } cases[] = {
        {"padded", {"Lamp Thermal Resistance:    1.50 K/W"}, true, 1.5},
        {"wide", {"Lamp Thermal Resistance:  1234.56 K/W\r"}, true, 1234.56},
        {"last wins", {"Lamp Thermal Resistance:   9.00 K/W", "Lamp Thermal Resistance:   4.25 K/W"}, true, 4.25},
        {"none", {"Dice Temperatures:", " T=350.000    \"RoyalBlue\" - \"Die 1\" ID=1"}, false, 0},
        {"no number", {"Lamp Thermal Resistance:   nan K/W", "Lamp Thermal Resistance: K/W"}, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TRunHeat heat;
        for (const std::string &line : c.lines)
            heat.Take(line);
        EXPECT_EQ(heat.ResistanceKnown(), c.known);
        EXPECT_DOUBLE_EQ(heat.ResistanceKPerW(), c.value);
    }
}

TEST(RunHeat, RowsAndLines) {
    TRunHeat heat;
    EXPECT_TRUE(HeatFigureRows(heat).empty());
    EXPECT_EQ(FormatHeatFigures(heat), "");
    heat.SetDice(ReadDiceTemperatures(ThreeDice));
    EXPECT_EQ(FormatHeatFigures(heat), "LED 1: 351.23 K\nLED 2: 350.00 K\nLED 3: 300.00 K\n");
    heat.Take("Lamp Thermal Resistance:   12.34 K/W");
    const std::vector<TLampFigureRow> rows = HeatFigureRows(heat);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].name, "Lamp thermal resistance");
    EXPECT_EQ(rows[3].value, "12.34 K/W");
    // Each of the three dice lines is 16 characters with its newline, so the resistance line
    // starts at 48.
    EXPECT_EQ(FormatHeatFigures(heat).substr(48), "Lamp thermal resistance: 12.34 K/W\n");
    // Read again, the dice are this run's only.
    heat.SetDice(ReadDiceTemperatures([](std::int32_t) { return -1.0; }));
    // The dice rows are gone because the second reader has no die at all, while the resistance
    // taken earlier stays.
    EXPECT_EQ(FormatHeatFigures(heat), "Lamp thermal resistance: 12.34 K/W\n");
}
