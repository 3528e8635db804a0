#pragma once

#include "foundation/ColorType.h"

#include <QImage>

#include <array>
#include <cstdint>

// Colour arithmetic, readable text colours, the default material colours and the
// 8 x 8 hatch patterns of materials. Colours are 0x00BBGGRR (TColor); only the
// low 24 bits count.

// Each channel moves from `from` toward `to` by t (0 gives from, 1 gives to),
// rounded half to even and kept within 0..255. A non-finite t gives `from`.
TColor MixColors(TColor from, TColor to, double t);

// Shades base toward `toward`: t = 0.1 + 0.9 (percent / 100)^2, so 100 gives
// toward and 0 a tenth of the way.
TColor ShadeColor(double percent, TColor toward, TColor base);

// Black (0x000000) or white (0xFFFFFF): whichever reads better on the background.
TColor ContrastTextColor(TColor background);

// Default colour of material n = 1..47; black for any other n.
TColor DefaultMaterialColor(int n);

// The complement within 24 bits.
TColor InvertColor(TColor color);

constexpr int HatchPatternCount = 36;

// One hatch pattern: eight rows from the top, the leftmost pixel in the highest bit.
using HatchRows = std::array<std::uint8_t, 8>;

// Rows of pattern 0..35; an empty pattern (no set pixels) for any other number.
HatchRows HatchPattern(int pattern);

// Makes bitmap an 8 x 8 Format_RGB32 image (reallocated only when needed) filled
// with color, the set pixels of the pattern in ContrastTextColor(color); returns
// the pattern's rows.
HatchRows HatchToBitmap(int pattern, TColor color, QImage &bitmap);
