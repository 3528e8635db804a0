/*
 * Looks up fixed colours by number or two-letter code and computes with the three channels of a
 * colour. The functions share no changing state, and those that need single channels take them
 * through Channel, with shift 0 for red, 8 for green and 16 for blue.
 */
#include "viewer/model/ClrUtils.h"

#include <cstdint>
#include <cstdlib>

namespace viewer {

namespace {

int Channel(TColor color, int shift) { return int((std::uint32_t(color) >> shift) & 0xFF); }

struct CodeColor {
    const char *code;
    TColor color;
};

const CodeColor CodeColors[] = {
    {"CB", 0x000000}, {"CM", 0x000080}, {"CG", 0x008000}, {"CO", 0x008080}, {"CN", 0x800000},
    {"CP", 0x800080}, {"CT", 0x808000}, {"CR", 0x0000FF}, {"CL", 0x00FF00}, {"CY", 0x00FFFF},
    {"CU", 0xFF0000}, {"CF", 0xFF00FF}, {"CA", 0xFFFF00}};

}  // namespace

TColor BasicColor(int n) {
    static const TColor table[] = {0x000080, 0x0000FF, 0x008080, 0x00FFFF, 0x008000,
                                   0x00FF00, 0x808000, 0xFFFF00, 0x800000, 0xFF0000,
                                   0xFF00FF, 0x800080, 0xC0C0C0, 0x808080, 0xC0DCC0};
    // The table has 15 entries for n = 2..16; a new entry must move the upper bound along with it.
    return n >= 2 && n <= 16 ? table[n - 2] : 0;
}

TColor ChoiceColor(int n) {
    static const TColor table[] = {
        0x5F5F5F, 0xFFFFFF, 0x000080, 0x008080, 0x008000, 0x808000, 0x800000,
        0x800080, 0x408080, 0x404000, 0xFF8000, 0x804000, 0xFF0040, 0x808080,
        0xC0C0C0, 0xE0E0E0, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000,
        0xFF00FF, 0x80FFFF, 0x80FF00, 0xFFFF80, 0xFF8080, 0x8000FF, 0x4080FF};
    // The 28 entries serve n = 2..29, so n = 29 reads the last one, index 27.
    return n >= 2 && n <= 29 ? table[n - 2] : 0;
}

void ColorFromCode(const std::string &code, TColor &color, bool &found) {
    std::string upper = code;
    // The table holds capitals, so "cr" is raised to "CR" before the search.
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    for (const CodeColor &entry : CodeColors) {
        if (upper == entry.code) {
            color = entry.color;
            found = true;
            return;
        }
    }
    color = 0;
    found = false;
}

// Ranges from 0 for equal colours to 3 * 255 = 765 for black against white.
int ColorDistance(TColor a, TColor b) {
    int sum = 0;
    for (int shift : {0, 8, 16})
        sum += std::abs(Channel(a, shift) - Channel(b, shift));
    return sum;
}

TColor BlendColor(int alpha, TColor color1, TColor color2) {
    if (alpha >= 256)
        return color1;
    std::uint32_t result = 0;
    for (int shift : {0, 8, 16}) {
        int c1 = Channel(color1, shift), c2 = Channel(color2, shift);
        // The division drops the fraction towards zero, so the result leans to colour 2. With
        // alpha 128, 255 over 0 gives 127, while 0 over 255 gives 255 - 127 = 128.
        result |= std::uint32_t(c2 + (c1 - c2) * alpha / 256) << shift;
    }
    return TColor(result);
}

TColor CrossHatchPixel(TColor color, int x, int y) {
    // A pixel on neither diagonal keeps its colour. (3, 3) lies on one and turns black as 3 % 4 =
    // 3; (4, 4) turns white.
    if ((x - y) % 8 != 0 && (x + y) % 8 != 0)
        return color;
    int r = x % 4;
    return r == 2 || r == 3 ? 0x000000 : 0xFFFFFF;
}

void ColorToRGBReals(TColor color, double &red, double &green, double &blue) {
    red = Channel(color, 0) / 255.0;
    green = Channel(color, 8) / 255.0;
    blue = Channel(color, 16) / 255.0;
}

}  // namespace viewer
