#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The rules of the dice drawing that the solver's start refuses, shared with
// the dice page's Check so that both say the same of one drawing.

// A die's name as the run reads it: trimmed, "-" and "" read as "No Name".
std::u16string DieNameAsRead(const std::u16string &name);

// A block's name has two copies: the "$N" tag of its description in the
// drawing and the "#NAME" tag of "%BLOCKS". The drawing's is the project's,
// as for the material: the save writes "#NAME" from it, and the run takes it.

// The "$N" value of a block's description (UTF-8) as the run reads a name;
// nothing when the tag is missing.
std::optional<std::u16string> DrawingName(std::string_view description);

// The warning when a "#NAME" (on line nameLine of "%BLOCKS") disagrees with the
// drawing's name of block blockId, as the run reads both; "" when they agree.
std::u16string NameDisagreement(int blockId, const std::u16string &name, int nameLine, const std::u16string &drawing,
                                std::u16string_view section);

// One block of the dice drawing: its ID, its name ("#NAME" / "$N"), whether it
// is a die (it has an LED type) and the IDs of its edges.
struct DiceBlock {
    int id = 0;
    std::u16string name;
    bool die = false;
    std::vector<int> edges;
};

// Dice that carry one name: those that share edges with each other are one
// die cut into pieces; two apart are one name given twice. Returns the first
// fault in block order, in the run's words without its "Error: ", naming
// every piece and the cure; "" when every die is a block of its own name
// (unnamed dice apart are dice of their own).
std::u16string DieNameRefusal(const std::vector<DiceBlock> &blocks);

// The IDs of the pieces of the cut die that block `id` belongs to, in order
// (empty when that die is not cut).
std::vector<int> CutDiePieces(const std::vector<DiceBlock> &blocks, int id);

// "two blocks (ID=1 and ID=3)", "three blocks (ID=1, ID=3 and ID=4)".
std::u16string PiecesText(const std::vector<int> &ids);

// The centre of the smallest circle round the points; the first point for
// one, (0, 0) for none.
std::array<double, 2> EnclosingCircleCentre(const std::vector<std::array<double, 2>> &points);

// The heterostructure rule: every node of the dice's outer edges lies on the
// circle of radius `radius` round their centre, within 0.5 % of it. Returns
// the index of the first node that does not, or -1.
int NodeOffHeterostructureCircle(const std::vector<std::array<double, 2>> &nodes, std::array<double, 2> centre,
                                 double radius);

// The radius a check without the lamp takes: the one every node could share
// when some radius could pass, else the outline's largest; 0 for no nodes.
double OutlineCircleRadius(const std::vector<std::array<double, 2>> &nodes, std::array<double, 2> centre);

// A die as the run links it: its block ID, its name, and (for a line of
// "%LedLinking") whether a LED of the circuit drives it.
struct LinkedDie {
    int id = 0;
    std::u16string name;
    bool linked = false;
};

// The run's rules between the dice drawing's dice and "%LedLinking": as many
// dice on both sides (and, driven by the circuit, as many LEDs of the circuit
// linked: `circuitLeds`), each die's block found there. Returns the run's words
// without its "Error: " and the cure naming the die; "" when they agree.
std::u16string DiceLinkingRefusal(const std::vector<LinkedDie> &drawn, const std::vector<LinkedDie> &linking,
                                  bool circuitDrive, int circuitLeds);

// What a user does about a node off the heterostructure's circle.
std::u16string HeterostructureCircleCure();

// The heterostructure is one edge: the first bound parameter with OPTIC=Active
// gives exactly one. For the IDs it gives, what is wrong in the run's words
// ("the item with OPTIC=Active gives edges 3, 6; the heterostructure is one
// edge.") followed by the cure; "" for one ID.
std::u16string HeterostructureEdgesFault(const std::vector<int> &ids);

// The rules of the dice drawing in the one order that Check, the Solver page
// and the run refuse them. The outline comes before the grids: no interval
// count brings a ring off the heterostructure's circle onto it, and the ring
// drawn again on the circle is meshed anew, so a user sent to the Grids page
// first would mesh for nothing. A die's LED type comes last: it is chosen on
// the Blocks page of whatever drawing passes.
enum class DiceRule { CutOrNamedTwice, OffTheCircle, GridOffItsEdges, UnheldLedType };

// Asks refusalOf for each rule in that order until one refuses; returns its
// refusal, "" when every rule passes. Each caller judges the rules on what it
// holds (the editor's drawing, the run's grids) in its own words.
std::u16string FirstDiceRefusal(const std::function<std::u16string(DiceRule)> &refusalOf);

}  // namespace platform
