#pragma once

#include <QColor>

#include <cstdint>

// A colour as the models and files keep it: 0x00BBGGRR, red in the low byte,
// stored signed as files write it. Converted to Qt's colours only at drawing time.
using TColor = std::int32_t;

inline QColor ToQColor(TColor color) {
    auto c = static_cast<std::uint32_t>(color);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline QRgb ToQRgb(TColor color) { return ToQColor(color).rgb(); }

inline TColor FromQColor(const QColor &color) {
    return TColor(std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8) |
                  (std::uint32_t(color.blue()) << 16));
}
