#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The one rule for a lamp block without a material, shared by the solver's
// start and the geometry editor's Check, so that Check refuses what the run
// would. `material` and `name` are the block's "#WHAT" and "#NAME" tags as
// "%BLOCKS" holds them ("-" for none; blanks around them are a hand edit's).
// Returns "" when the block has a material, else the run's words without its
// "Error: " ("Material of block "No Name" is not assigned.").
std::u16string UnassignedMaterialRefusal(std::u16string_view material, std::u16string_view name);

// A block's material has two copies: the "$M" tag of its description in the
// drawing ("%Geometry") and the "#WHAT" tag of "%BLOCKS". The drawing's is the
// project's, as for the blocks' parameters: the geometry editor shows it and
// its save writes "#WHAT" from it, and the solver runs it.

// The "$M" value of a block's description ("$M=Silicone;$N=Lens;"), trimmed;
// "" when the tag is missing or empty.
std::string DrawingMaterial(std::string_view description);

// Each "#WHAT" of the body of "%BLOCKS" (its name on line nameLine of the
// file) with the block it follows ("#BLOCK_<id>") and its line.
// Its "#NAME" and line too, when one follows.
struct BlockWhat {
    int id = 0;
    std::string what;
    int line = 0;
    bool named = false;
    std::string name;
    int nameLine = 0;
};
std::vector<BlockWhat> ReadBlockMaterials(std::string_view body, int nameLine);

// The warning when a "#WHAT" (on line whatLine of "%BLOCKS") disagrees with
// the drawing's material of block blockId; "" when they agree. "-", blanks and
// a missing tag all mean no material; names compare exactly. `section` is the
// drawing's ("%Geometry", or "%ActiveGeometry" for the dice, whose blocks'
// material is their LED type).
std::string MaterialDisagreement(int blockId, std::string_view what, int whatLine, std::string_view drawing,
                                 std::string_view section = "%Geometry");

// The names of the materials the project text's "%Materials" holds, as the
// solver reads them; false when the section is missing or cannot be read
// (its reader names that).
bool HeldMaterialNames(std::string_view text, std::vector<std::string> *names);

// The names of the LED types the project text's "%LED" holds, in their order;
// false when the section is missing, has no "%END" or no version line (its
// reader names that).
bool HeldLedTypeNames(std::string_view text, std::vector<std::string> *names);

// The one rule and wording for a block whose material names none of the
// project's materials (`materials`: the names "%Materials" holds for a lamp
// block, the LED types of "%LED" for a die of the dice drawing), for the
// solver's start, the geometry editor's open and its Check. Names match
// exactly; blanks around them are a hand edit's. The block is named by its
// "$N" (`name`) and id, the material's copy by its section and line (no line
// when `line` is 0); `die` says the block is a die, its material an LED type.
// Returns "" when the block has a held material (or, not being a die, none),
// else the run's words without its "Error: "; a die without an LED type is
// refused as not assigned.
std::string UnheldMaterialRefusal(std::string_view material, std::string_view name, int blockId,
                                  std::string_view section, int line, const std::vector<std::string> &materials,
                                  bool die = false);

// The one rule for a die's "%LedLinking" line against its die, shared by the
// solver's start and the host's Check: the link's LED type (`linked`, its line
// `line` in the file, 0 when not known) must be the type of the die's block in
// the dice drawing (`die`, the drawing's copy; `number` its place in "%LED",
// counted from 1). "" when they agree, else the run's words without its
// "Error: " and what to do.
std::u16string DieTypeRefusal(int blockId, int number, int line, std::u16string_view linked, std::u16string_view die);

}  // namespace platform
