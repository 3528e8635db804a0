#pragma once

#include <QImage>

#include <string>

namespace viewer {

// Hatch patterns of material fills: 64 characters "0"/"1", eight rows of eight
// from the top, "1" a black pixel.

// Pattern n = 0..32 (0 is empty); any other n gives an empty text.
std::string HatchPattern(int n);
// An 8 x 8 picture of the pattern.
void HatchBitmap(const std::string &pattern, QImage &bitmap);
bool IsValidHatch(const std::string &text);

}  // namespace viewer
