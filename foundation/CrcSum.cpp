/*
 * Computes a running CRC-32 one byte at a time through a table built at compile time. The caller
 * owns the register, so data fed in several pieces gives the same result as in one.
 */
#include "foundation/CrcSum.h"

#include <array>

namespace {

// Each entry is its index after eight single-bit steps, which lets CrcByte take a whole byte at
// once.
constexpr std::array<std::uint32_t, 256> BuildCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t entry = i;
        for (int bit = 0; bit < 8; ++bit)
            entry = (entry & 1u) ? (entry >> 1) ^ 0xEDB88320u : entry >> 1;
        table[i] = entry;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> CrcTable = BuildCrcTable();

inline void CrcByte(std::uint8_t b, std::uint32_t &crc) {
    crc = CrcTable[(crc ^ b) & 0xFFu] ^ (crc >> 8);
}

}  // namespace

void CrcUpdate(const void *bytes, std::ptrdiff_t length, std::uint32_t &crc) {
    if (bytes == nullptr || length <= 0)
        return;
    const auto *p = static_cast<const std::uint8_t *>(bytes);
    for (std::ptrdiff_t i = 0; i < length; ++i)
        CrcByte(p[i], crc);
}

void CrcOfString(const QString &text, std::uint32_t &crc) {
    // Byte by byte in a fixed order, whatever the machine's byte order.
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        CrcByte(std::uint8_t(unit & 0xFF), crc);
        CrcByte(std::uint8_t(unit >> 8), crc);
    }
}

std::int32_t NameCrcKey(const QString &name) {
    std::uint32_t crc = 0;
    CrcOfString(name, crc);
    // Clearing the top bit keeps the key non-negative. An empty name gives 0, and different names
    // can share a key.
    return std::int32_t(crc & 0x7FFFFFFFu);
}
