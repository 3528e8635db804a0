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

// The warning when a "#WHAT" (on line whatLine of "%BLOCKS") disagrees with
// the drawing's material of block blockId; "" when they agree. "-", blanks and
// a missing tag all mean no material; names compare exactly.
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

std::string MaterialDisagreement(int blockId, std::string_view what, int whatLine, std::string_view drawing);

}  // namespace platform
