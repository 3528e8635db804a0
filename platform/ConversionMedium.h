#pragma once

#include <string>
#include <vector>

namespace platform {

// The one rule for the conversion media that the lamp names, shared by the
// solver's optical set-up and the lamp geometry's Check, so that Check refuses
// and warns of what the run would, in its words. A block filled with a medium
// ("CM=Y;Conv=<name>;" among its parameters) or the conversion layer on the
// heterostructure (a bound with "OPTIC=Active;CM=Y;") uses it; a block is
// named by `blockName` and `id` (its ID), the layer by its bound's `id`.
struct MediumUser {
    bool layer = false;
    int id = 0;
    std::u16string blockName;
};
struct MediumUse {
    std::u16string medium;
    MediumUser user;
};
// What a held medium converts with. One without a phosphor, or whose
// phosphors all have concentration 0, converts nothing; the cure for the first
// differs when the project holds no phosphor to tick.
enum class MediumContent { Converting, NoPhosphor, NoPhosphorHeld, ZeroConcentration };
// A medium "%Conversion" holds, matched by name exactly as the run looks it up.
struct HeldMedium {
    std::u16string name;
    MediumContent content = MediumContent::Converting;
};
// The one character that carries a content across the library boundary.
char16_t MediumContentCode(MediumContent content);
MediumContent MediumContentOfCode(char16_t code);
// The uses are judged in one order, whatever order the file or the drawing
// lists them in: the blocks by ID, then the layers by bound ID. `refusal` is
// the first use of a medium that is not held, without "Error: "; else every
// use of a medium that converts nothing gives a warning, without "Warning: ".
struct MediaVerdict {
    std::u16string refusal;
    std::vector<std::u16string> warnings;
};
MediaVerdict JudgeMedia(std::vector<MediumUse> uses, const std::vector<HeldMedium> &media);

}  // namespace platform
