#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The one rule for a conversion medium that the lamp names, shared by the
// solver's optical set-up and the lamp geometry's Check, so that Check refuses
// what the run would. A block filled with a medium ("CM=Y;Conv=<name>;" among
// its parameters) or the conversion layer on the heterostructure (a bound with
// "OPTIC=Active;CM=Y;") names it; `media` are the names that "%Conversion"
// holds, matched exactly as the run looks them up. The user is named by
// `blockName` and `id` (a block's ID), or for the layer by its bound's `id`.
// Returns "" when the medium is held, else the run's words without "Error: ",
// naming the block or bound, the section and what to do.
struct MediumUser {
    bool layer = false;
    int id = 0;
    std::u16string_view blockName;
};
std::u16string UnheldMediumRefusal(std::u16string_view medium, const MediumUser &user,
                                   const std::vector<std::u16string> &media);

}  // namespace platform
