/*
 * Feeds the message lines of made-up runs to a TRunDrive and checks what it keeps: the drive mode,
 * the text of each die, the supply power and the dark dice. The order of the lines matters as much
 * as their content, since a heading starts a block and replaces what an earlier one left, and
 * lines that look like a die's count only inside a block.
 */
#include "outside/solver/front/RunDrive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Starts from a fresh TRunDrive for each list, so nothing carries over from one case to the next.
TRunDrive Taken(const std::vector<std::string> &lines) {
    TRunDrive drive;
    for (const std::string &line : lines)
        drive.Take(line);
    return drive;
}

}  // namespace

TEST(RunDrive, TheDriveBlockOfARun) {
    // The second die has a colon and a space inside its quoted name, so cutting at the first ": "
    // would split the name, and its line ends in a carriage return that must not reach the drive
    // text. The ID=3 line has the shape of a die's but follows the block.
    const TRunDrive drive = Taken({"Far-Field Grid Generation:Ok.", " ",
                                   "Drive of the LED dice: Simulation of the Driving Circuit.",
                                   " \"RoyalBlue\" - \"Die 1\" ID=1: 508.21 mA, 3.155 V, 1.6034 W",
                                   " \"RoyalBlue\" - \"Die: 2\" ID=2: 0.00 mA, 0.000 V, 0.0000 W\r",
                                   " Electrical input: 1.6034 W",
                                   "Warning: In final solution I-V characteristic of LED <Die 1> ID=1,",
                                   " \"Not\" - \"a die\" ID=3: 1 mA", "Starting Ray Tracing."});
    ASSERT_TRUE(drive.Known());
    EXPECT_EQ(drive.Mode(), "Simulation of the Driving Circuit");
    ASSERT_EQ(drive.Dice().size(), 2u);
    EXPECT_EQ(drive.Dice()[0].die, "\"RoyalBlue\" - \"Die 1\" ID=1");
    EXPECT_EQ(drive.Dice()[0].drive, "508.21 mA, 3.155 V, 1.6034 W");
    EXPECT_EQ(drive.Dice()[1].die, "\"RoyalBlue\" - \"Die: 2\" ID=2");
    EXPECT_EQ(drive.Dice()[1].drive, "0.00 mA, 0.000 V, 0.0000 W");
    EXPECT_FALSE(drive.SupplyKnown());

    // Driven by the circuit, the block ends with the supply's power.
    const TRunDrive supplied = Taken({"Drive of the LED dice: Simulation of the Driving Circuit.",
                                      " \"RoyalBlue\" - \"Die 1\" ID=1: 508.21 mA, 3.155 V, 1.6034 W",
                                      " Electrical input of the dice: 1.6034 W", " Supply power: 3.0490 W\r",
                                      " \"Not\" - \"a die\" ID=3: 1 mA"});
    ASSERT_EQ(supplied.Dice().size(), 1u);
    ASSERT_TRUE(supplied.SupplyKnown());
    EXPECT_DOUBLE_EQ(supplied.SupplyPowerW(), 3.049);

    // A run that stated no drive (it failed before) has none; a later block replaces an earlier one.
    EXPECT_FALSE(Taken({"Project Filename: a.kvr", "Error: Section %LED not found."}).Known());
    // The second heading comes while the first block is still open, and the die has the same name
    // in both: one die must remain, with the later figures.
    const TRunDrive again = Taken({"Drive of the LED dice: Simulation of the Driving Circuit.",
                                   " \"A\" - \"B\" ID=1: 1.00 mA, 2.000 V, 0.0020 W",
                                   "Drive of the LED dice: Manual Specification of Current in Each LED Chip.",
                                   " \"A\" - \"B\" ID=1: 2.00 mA, 2.000 V, 0.0040 W", " Electrical input: 0.0040 W"});
    EXPECT_EQ(again.Mode(), "Manual Specification of Current in Each LED Chip");
    ASSERT_EQ(again.Dice().size(), 1u);
    EXPECT_EQ(again.Dice()[0].drive, "2.00 mA, 2.000 V, 0.0040 W");
    // A later block without a supply forgets the earlier one's.
    const TRunDrive manual = Taken({"Drive of the LED dice: Simulation of the Driving Circuit.", " Supply power: 3 W",
                                    "Drive of the LED dice: Manual Specification of Current in Each LED Chip."});
    EXPECT_FALSE(manual.SupplyKnown());

    // The dice the circuit left dark are kept for the figures, of the last block only.
    const std::string dark = "\"RoyalBlue\" - \"Die 2\" ID=2 (LED element ID=4): no current";
    // The warning comes after the supply line and must still be read, without its closing full
    // stop and carriage return. The dark die also stays in the list of dice with its zeros, hence
    // two of them.
    const TRunDrive darkened = Taken({"Drive of the LED dice: Simulation of the Driving Circuit.",
                                      " \"RoyalBlue\" - \"Die 1\" ID=1: 508.21 mA, 3.155 V, 1.6034 W",
                                      " \"RoyalBlue\" - \"Die 2\" ID=2: 0.00 mA, 0.000 V, 0.0000 W",
                                      " Electrical input of the dice: 1.6034 W", " Supply power: 3.0490 W",
                                      "Warning: Dark LED dice, no light from them in the figures: " + dark + ".\r"});
    EXPECT_EQ(darkened.DarkDice(), dark);
    EXPECT_EQ(darkened.Dice().size(), 2u);
    // The heading alone must clear the dark dice, before any other line of the new block.
    TRunDrive later = darkened;
    later.Take("Drive of the LED dice: Simulation of the Driving Circuit.");
    EXPECT_EQ(later.DarkDice(), "");
}
