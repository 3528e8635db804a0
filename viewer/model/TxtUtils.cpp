/*
 * Lays out and paints texts whose look is switched by codes in braces. DrawMarkupText cuts each
 * line into plain pieces and codes, measures each piece with the font in force, and passes each
 * code to ParseTextAttributes, which changes the running style, size and colour. These carry over
 * from piece to piece and from line to line.
 */
#include "viewer/model/TxtUtils.h"

#include "viewer/model/ClrUtils.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace viewer {

void ParseTextAttributes(const std::string &code, int &style, int &alignment, int &size,
                         TColor &color) {
    std::string upper = code;
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    // Items are searched for anywhere in the code, whatever their order or neighbours.
    auto has = [&](const char *item) { return upper.find(item) != std::string::npos; };
    const struct {
        const char *on, *off;
        int bit;
    } styles[] = {{"B+", "B-", StyleBold},
                  {"I+", "I-", StyleItalic},
                  {"U+", "U-", StyleUnderline},
                  {"C+", "C-", StyleStrikeOut}};
    for (const auto &s : styles) {
        if (has(s.on))
            style |= s.bit;
        // The off item is tested second, so it wins when a code holds both.
        if (has(s.off))
            style &= ~s.bit;
    }
    if (has("AL"))
        alignment = AlignLeft;
    if (has("AC"))
        alignment = AlignCenter;
    if (has("AR"))
        alignment = AlignRight;
    // Pairs are tried at every position, overlapping ones included, and the first one
    // ColorFromCode accepts is taken.
    for (std::size_t i = 0; i + 1 < upper.size(); ++i) {
        TColor found = 0;
        bool ok = false;
        ColorFromCode(upper.substr(i, 2), found, ok);
        if (ok) {
            color = found;
            break;
        }
    }
    std::size_t digits = upper.size();
    while (digits > 0 && upper[digits - 1] >= '0' && upper[digits - 1] <= '9')
        --digits;
    // The digit limit keeps std::stoi from overflowing. "B+14" sets size 14, while "14B+" sets
    // none because the digits do not end the code.
    if (digits < upper.size() && upper.size() - digits <= 5) {
        int value = std::stoi(upper.substr(digits));
        if (value <= 65535)
            size = value;
    }
}

void DrawMarkupText(bool draw, QPainter &canvas, const std::string &text, int &bottom, int &right,
                    int top, int left, double zoom) {
    int style = 0, alignment = AlignLeft, size = 12;
    TColor color = 0;
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        std::string rest = text.substr(lineStart, lineEnd - lineStart);
        int x = left, lineHeight = 0;
        while (!rest.empty()) {
            std::size_t open = rest.find('{');
            // An opening brace without a closing one is no code: the rest of the line, brace
            // included, is drawn as text.
            std::size_t close = open == std::string::npos ? open : rest.find('}', open);
            std::string part = close == std::string::npos ? rest : rest.substr(0, open);
            if (!part.empty()) {
                QFont font("Arial");
                font.setPointSize(std::max(1, int(std::nearbyint(size * zoom))));
                font.setBold(style & StyleBold);
                font.setItalic(style & StyleItalic);
                font.setUnderline(style & StyleUnderline);
                font.setStrikeOut(style & StyleStrikeOut);
                QString piece = QString::fromLocal8Bit(part.data(), qsizetype(part.size()));
                QFontMetrics metrics(font, canvas.device());
                int width = metrics.horizontalAdvance(piece), height = metrics.height();
                if (draw) {
                    canvas.setFont(font);
                    canvas.setPen(ToQColor(color));
                    // QPainter places text by its baseline, so the ascent is added to the top of
                    // the line.
                    canvas.drawText(x, top + metrics.ascent(), piece);
                }
                x += width;
                lineHeight = std::max(lineHeight, height);
                right = std::max(right, x);
                bottom = std::max(bottom, top + height);
            }
            if (close == std::string::npos)
                break;
            ParseTextAttributes(rest.substr(open + 1, close - open - 1), style, alignment, size,
                                color);
            rest.erase(0, close + 1);
        }
        // The tallest piece sets the step: a height of 18 moves down by 20. A line without any
        // drawn piece has height 0 and does not move down.
        top += int(std::nearbyint(1.1 * lineHeight));
        if (lineEnd == text.size())
            break;
        // A text that ends in a line feed gets one more, empty pass, which then leaves the loop.
        lineStart = lineEnd + 1;
    }
}

}  // namespace viewer
