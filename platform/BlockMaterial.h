#pragma once

#include <string>
#include <string_view>

namespace platform {

// The one rule for a lamp block without a material, shared by the solver's
// start and the geometry editor's Check, so that Check refuses what the run
// would. `material` and `name` are the block's "#WHAT" and "#NAME" tags as
// "%BLOCKS" holds them ("-" for none; blanks around them are a hand edit's).
// Returns "" when the block has a material, else the run's words without its
// "Error: " ("Material of block "No Name" is not assigned.").
std::u16string UnassignedMaterialRefusal(std::u16string_view material, std::u16string_view name);

}  // namespace platform
