#pragma once

#include "foundation/ColorType.h"

#include <string>

namespace viewer {

// Colour tables and small colour arithmetic of the viewer. Colours are
// 0x00BBGGRR; the black-or-white text colour is foundation's ContrastTextColor.

// The picker tables: n = 2..16 and 2..29; any other n gives black.
TColor BasicColor(int n);
TColor ChoiceColor(int n);
// Two-letter codes "CB" (black) to "CA" (aqua), case-insensitive; an unknown
// code gives black and found false.
void ColorFromCode(const std::string &code, TColor &color, bool &found);
// Sum of the absolute channel differences.
int ColorDistance(TColor a, TColor b);
// alpha/256 of colour 1 over colour 2, per channel truncated; colour 1 from 256 up.
TColor BlendColor(int alpha, TColor color1, TColor color2);
// Crossed diagonal highlight: black and white dashes every 8 pixels, else the colour.
TColor CrossHatchPixel(TColor color, int x, int y);
void ColorToRGBReals(TColor color, double &red, double &green, double &blue);

}  // namespace viewer
