// The dice drawing's rules that the run and the Dice page's Check share: the
// pieces of a cut die, a name given twice, and the heterostructure's circle.
#include "platform/DiceDrawing.h"
#include "platform/Utf16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using platform::DiceBlock;

// Blocks 1..n of a die strip cut by level lines: piece k shares edge 100 + k with piece k + 1.
TEST(DiceDrawing, EveryPieceOfACutDieIsNamed) {
    struct Case {
        const char *name;
        std::vector<DiceBlock> blocks;
        std::string said;
    };
    const std::vector<DiceBlock> three = {
        {1, u"Die 1", true, {1, 2, 101}}, {3, u"Die 1", true, {101, 5, 102}}, {4, u"Die 1", true, {102, 7, 8}}};
    std::vector<DiceBlock> split = three;
    split[1].name = u"Die 2";
    std::vector<DiceBlock> unnamed = three;
    for (DiceBlock &b : unnamed) b.name = u"-";
    std::vector<DiceBlock> apart = {{2, u"-", true, {1}}, {5, u"-", true, {2}}, {7, u"Die 9", true, {3}},
                                    {8, u"Die 9", true, {4}}};
    std::vector<DiceBlock> around = three;
    around.push_back({2, u"-", false, {1, 8, 9}});  // the ring round the die: no die, shares edges with each piece
    around[2].edges.push_back(9);
    const std::vector<Case> cases = {
        {"three pieces", three,
         "Die \"Die 1\" is cut into three blocks (ID=1, ID=3 and ID=4) on the Dice page: one die is one block. "
         "Delete the cuts, or give all of them but one a name of its own on the Blocks page to make each a die of "
         "its own."},
        {"the middle named apart: the ends are one name apart", split,
         "Die \"Die 1\" names two blocks (ID=1 and ID=4) on the Dice page: one die name belongs to one block. Give "
         "one of them a name of its own on the Blocks page."},
        {"unnamed pieces", unnamed,
         "Die \"No Name\" is cut into three blocks (ID=1, ID=3 and ID=4) on the Dice page: one die is one block. "
         "Delete the cuts, or give all of them but one a name of its own on the Blocks page to make each a die of "
         "its own."},
        {"two pieces", {three[0], three[1]},
         "Die \"Die 1\" is cut into two blocks (ID=1 and ID=3) on the Dice page: one die is one block. Delete the "
         "cut, or give one of them a name of its own on the Blocks page to make it a die of its own."},
        {"a block that is no die joins nothing", around,
         "Die \"Die 1\" is cut into three blocks (ID=1, ID=3 and ID=4) on the Dice page: one die is one block. "
         "Delete the cuts, or give all of them but one a name of its own on the Blocks page to make each a die of "
         "its own."},
        {"dice apart", apart,
         "Die \"Die 9\" names two blocks (ID=7 and ID=8) on the Dice page: one die name belongs to one block. Give "
         "one of them a name of its own on the Blocks page."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::Utf16ToUtf8(platform::DieNameRefusal(c.blocks)), c.said);
    }
    // "-", "No Name", a blank and a name with blanks round it read as the run reads them.
    std::vector<DiceBlock> spelt = {three[0], three[1]};
    spelt[0].name = u"-";
    spelt[1].name = u" No Name ";
    EXPECT_EQ(platform::Utf16ToUtf8(platform::DieNameRefusal(spelt)).rfind("Die \"No Name\" is cut into two blocks", 0),
              0u);
    spelt[0].name = u"Die 2 ";
    spelt[1].name = u"Die 2";
    EXPECT_EQ(platform::Utf16ToUtf8(platform::DieNameRefusal(spelt)).rfind("Die \"Die 2\" is cut into two blocks", 0),
              0u);
    EXPECT_EQ(platform::CutDiePieces(split, 1), std::vector<int>{});
    EXPECT_EQ(platform::CutDiePieces(three, 4), (std::vector<int>{1, 3, 4}));
}

// The dice drawn against the die list, driven by hand or by the circuit: the
// run's words and the die a user mends.
TEST(DiceDrawing, DiceAgainstTheDieList) {
    using platform::LinkedDie;
    const std::vector<LinkedDie> drawn = {{1, u"Die 1"}, {3, u"Die 2"}};
    struct Case {
        const char *name;
        std::vector<LinkedDie> linking;
        bool circuit;
        int circuitLeds;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"a die not in the list, by hand", {{1, u"Die 1", false}}, false, 0,
         "Different number of LEDs in \"Dice\" (2) and \"Circuit\" (1) sheets. Give \"Die 2\" its current on the "
         "Circuit page."},
        {"a die not in the list, by the circuit", {{1, u"Die 1", true}}, true, 1,
         "Different number of LEDs in \"Dice\" (2) and \"Circuit\" (1) sheets. Link \"Die 2\" on the Circuit page."},
        {"listed, one not linked", {{1, u"Die 1", true}, {3, u"Die 2", false}}, true, 1,
         "Different number of LEDs in \"Dice\" (2) and \"Circuit\" (1) sheets. Link \"Die 2\" on the Circuit page."},
        {"listed by another ID", {{1, u"Die 1", false}, {2, u"Die 2", false}}, false, 0,
         "LED for block ID=3 not found in circuit. Section %LedLinking holds no block line with ID=3, the die's block "
         "in section %ActiveGeometry. Give \"Die 2\" its current on the Circuit page."},
        {"a die too many in the list", {{1, u"Die 1"}, {3, u"Die 2"}, {4, u"-"}}, false, 0,
         "Different number of LEDs in \"Dice\" (2) and \"Circuit\" (3) sheets. Show the Circuit page: its die list "
         "follows the Dice page."},
        {"by hand, links not counted", {{1, u"Die 1"}, {3, u"Die 2"}}, false, 0, ""},
        {"by the circuit, every die linked", {{1, u"Die 1", true}, {3, u"Die 2", true}}, true, 2, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::Utf16ToUtf8(platform::DiceLinkingRefusal(drawn, c.linking, c.circuit, c.circuitLeds)),
                  c.said);
    }
    EXPECT_EQ(platform::Utf16ToUtf8(platform::DieNameAsRead(u"  -\t")), "No Name");
    EXPECT_EQ(platform::Utf16ToUtf8(platform::DieNameAsRead(u" Die 2 ")), "Die 2");
}

// The circle rule at its limits, with the centre of an off-centre outline, and
// the radius Check takes without the lamp: one that passes whenever any could.
TEST(DiceDrawing, OutlineNodesOnTheHeterostructureCircle) {
    const double r = 400;
    std::vector<std::array<double, 2>> square;
    for (int k = 0; k < 4; ++k) {
        const double a = std::numbers::pi / 4 + k * std::numbers::pi / 2;
        square.push_back({1000 + r * std::cos(a), -300 + r * std::sin(a)});
    }
    const std::array<double, 2> centre = platform::EnclosingCircleCentre(square);
    EXPECT_NEAR(centre[0], 1000, 1e-9);
    EXPECT_NEAR(centre[1], -300, 1e-9);
    EXPECT_EQ(platform::NodeOffHeterostructureCircle(square, centre, r), -1);
    for (const auto &[scale, off] : std::vector<std::pair<double, int>>{{1.004, -1}, {1.006, 0}, {0.996, -1}, {0.994, 0}})
        EXPECT_EQ(platform::NodeOffHeterostructureCircle(square, centre, r * scale), off) << scale;
    // A node at 0.5 % is within, as drawn and as a saved file rounds it.
    for (const double off : {2.0, 2.0 + 1e-12, 2.0 + 2e-5, 2.0 - 2e-5}) {
        const std::vector<std::array<double, 2>> node{{centre[0] + r + off, centre[1]}};
        EXPECT_EQ(platform::NodeOffHeterostructureCircle(node, centre, r), -1) << off;
    }
    EXPECT_EQ(platform::NodeOffHeterostructureCircle({{centre[0] + r + 2.01, centre[1]}}, centre, r), 0);
    // A cut ending mid side: no circle through the outline.
    std::vector<std::array<double, 2>> cut = square;
    cut.push_back({(square[0][0] + square[1][0]) / 2, (square[0][1] + square[1][1]) / 2});
    EXPECT_EQ(platform::NodeOffHeterostructureCircle(cut, centre, platform::OutlineCircleRadius(cut, centre)), 4);
    // Nodes 0.8 % apart in radius: a radius between passes them all.
    std::vector<std::array<double, 2>> near = square;
    near[2] = {centre[0] + (near[2][0] - centre[0]) * 1.008, centre[1] + (near[2][1] - centre[1]) * 1.008};
    EXPECT_EQ(platform::NodeOffHeterostructureCircle(near, centre, platform::OutlineCircleRadius(near, centre)), -1);
}
