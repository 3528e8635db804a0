#pragma once

#include <QFont>

#include <string>

namespace viewer {

// Fonts as one-line texts: name; size; styles; charset; colour; with the
// styles "B", "I", "U", "S" in that order or "-" for none. Qt fonts carry no
// charset or colour, so those two travel beside the font.
struct FontSpec {
    QFont font;
    int charset = 204;
    std::int32_t color = 0;
};

std::string FontToText(const FontSpec &font);
// A text whose five parts are not all valid gives Arial 10, no style, colour 0,
// charset 204. Parts after the fifth are ignored.
void TextToFont(const std::string &text, FontSpec &font);
std::string DefaultFontText();

}  // namespace viewer
