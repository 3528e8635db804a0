/*
 * Converts a font to a semicolon text and back, with charset and colour carried in the FontSpec.
 * TextToFont splits and checks the whole text before it touches the spec, so a bad text never
 * leaves a mixed font.
 */
#include "viewer/model/FntUtils.h"

#include "viewer/model/RdData.h"

#include <vector>

namespace viewer {

std::string FontToText(const FontSpec &spec) {
    const QFont &f = spec.font;
    std::string styles;
    if (f.bold())
        styles += 'B';
    if (f.italic())
        styles += 'I';
    if (f.underline())
        styles += 'U';
    if (f.strikeOut())
        styles += 'S';
    if (styles.empty())
        styles = "-";
    return f.family().toStdString() + ";" + std::to_string(f.pointSize()) + ";" + styles + ";" +
           std::to_string(spec.charset) + ";" + std::to_string(spec.color) + ";";
}

void TextToFont(const std::string &text, FontSpec &spec) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A closing semicolon adds no empty part, since start then equals the text size; an empty part
    // in the middle is kept.
    while (start < text.size() && parts.size() < 5) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::int32_t size = 0, charset = 0, color = 0;
    bool valid = parts.size() == 5 && !parts[0].empty() && TokenToInt(parts[1], size) &&
                 size > 0 && TokenToInt(parts[3], charset) && charset >= 0 && charset <= 255 &&
                 TokenToInt(parts[4], color);
    if (!valid) {
        spec.font = QFont(QStringLiteral("Arial"));
        spec.font.setPointSize(10);
        spec.charset = 204;
        spec.color = 0;
        return;
    }
    // The font is changed in place, so properties the text does not name stay as they were.
    spec.font.setFamily(QString::fromStdString(parts[0]));
    if (spec.font.pointSize() != size)
        spec.font.setPointSize(size);
    const std::string &styles = parts[2];
    // Letters are searched anywhere in the part, so their order does not matter and "-" sets none.
    spec.font.setBold(styles.find('B') != std::string::npos);
    spec.font.setItalic(styles.find('I') != std::string::npos);
    spec.font.setUnderline(styles.find('U') != std::string::npos);
    spec.font.setStrikeOut(styles.find('S') != std::string::npos);
    spec.charset = charset;
    spec.color = color;
}

std::string DefaultFontText() { return "MS Sans Serif;8;B;204;0;"; }

}  // namespace viewer
