#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The suite's CRC-32: the reflected table of the IEEE 802.3 polynomial 0xEDB88320,
// with no initial value and no final inversion. The caller starts the running value
// (callers start at 0) and uses the register as it stands, so "abc" gives
// 0xCA6598D0, not the zlib value. Used to detect geometry changes and to turn names
// into numeric keys.

// crc := table[(crc ^ b) & 0xFF] ^ (crc >> 8) for each byte; length <= 0 changes nothing.
void CrcUpdate(const void *bytes, std::ptrdiff_t length, std::uint32_t &crc);
// Over the text's UTF-16 code units, two bytes each, low byte first.
void CrcOfString(const QString &text, std::uint32_t &crc);
// CrcOfString of the name from 0, masked to a non-negative 31-bit key.
std::int32_t NameCrcKey(const QString &name);
