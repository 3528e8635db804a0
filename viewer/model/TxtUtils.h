#pragma once

#include "foundation/ColorType.h"

#include <string>

class QPainter;

namespace viewer {

// Markup texts: codes in braces change the look of what follows, e.g.
// "{B+CR}Alarm{B-CB} ok". Items of a code (upper-cased first): B+/B-, I+/I-,
// U+/U-, C+/C- (strike-out), AL/AC/AR alignment, a colour code "CB".."CA",
// and a run of digits ending the code as the size in points.

enum : int { StyleBold = 1, StyleItalic = 2, StyleUnderline = 4, StyleStrikeOut = 8 };
enum : int { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };

// Applies one code's items; what does not occur stays. A size above 65,535 is ignored.
void ParseTextAttributes(const std::string &code, int &style, int &alignment, int &size,
                         TColor &color);

// Measures, and with draw also paints, a markup text from (left, top) in
// "Arial" scaled by zoom; right and bottom grow to the furthest extent reached.
void DrawMarkupText(bool draw, QPainter &canvas, const std::string &text, int &bottom, int &right,
                    int top, int left, double zoom);

}  // namespace viewer
