#include "foundation/CrcSum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(CrcSum, ReferenceValuesWithoutInversion) {
    std::uint32_t crc = 0;
    CrcUpdate("abc", 3, crc);
    EXPECT_EQ(crc, 0xCA6598D0u);

    crc = 0;
    CrcOfString(QStringLiteral("abc"), crc);
    EXPECT_EQ(crc, 0x1C57DB13u);
    EXPECT_EQ(NameCrcKey(QStringLiteral("abc")), 0x1C57DB13);
    EXPECT_EQ(NameCrcKey(QString()), 0);
}

// The table is the standard reflected one: with the usual start value and final
// inversion it must give the published check value of "123456789".
TEST(CrcSum, TableGivesTheStandardCheckValue) {
    std::uint32_t crc = 0xFFFFFFFFu;
    CrcUpdate("123456789", 9, crc);
    EXPECT_EQ(~crc, 0xCBF43926u);
}

TEST(CrcSum, RunningValueAndEmptyInputs) {
    std::uint32_t whole = 0, parts = 0;
    CrcOfString(QStringLiteral("Lamp body"), whole);
    CrcOfString(QStringLiteral("Lamp"), parts);
    CrcOfString(QStringLiteral(" body"), parts);
    EXPECT_EQ(whole, parts);

    std::uint32_t crc = 0x12345678u;
    CrcUpdate("x", 0, crc);
    CrcUpdate("x", -5, crc);
    CrcOfString(QString(), crc);
    EXPECT_EQ(crc, 0x12345678u);

    // Code units low byte first: the same as the explicit UTF-16LE bytes.
    const unsigned char bytes[] = {0xB5, 0x00, 0xA9, 0x03};  // "µΩ"
    std::uint32_t fromBytes = 0, fromText = 0;
    CrcUpdate(bytes, sizeof bytes, fromBytes);
    CrcOfString(QString::fromUtf16(u"\u00B5\u03A9"), fromText);
    EXPECT_EQ(fromBytes, fromText);
}

TEST(CrcSum, NameKeyIsNonNegative) {
    // Find a name whose register has the top bit set and check that it is masked.
    bool sawHighBit = false;
    for (int i = 0; i < 64 && !sawHighBit; ++i) {
        const QString name = QStringLiteral("Material %1").arg(i);
        std::uint32_t crc = 0;
        CrcOfString(name, crc);
        EXPECT_EQ(std::uint32_t(NameCrcKey(name)), crc & 0x7FFFFFFFu);
        EXPECT_GE(NameCrcKey(name), 0);
        sawHighBit = (crc & 0x80000000u) != 0;
    }
    EXPECT_TRUE(sawHighBit);
}

}  // namespace
