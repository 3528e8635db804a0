/*
 * Checks that UTF-8 text survives the way to UTF-16 and back, and that a null text has length 0.
 */
#include "platform/Utf16.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16, RoundTripsValidText) {
    const std::string text = "Lm \xC2\xB5m \xE2\x82\xAC \xF0\x9F\x92\xA1";  // µ, €, a bulb
    std::u16string wide = platform::Utf8ToUtf16(text);
    EXPECT_EQ(wide, u"Lm \u00B5m \u20AC \U0001F4A1");
    EXPECT_EQ(platform::Utf16ToUtf8(wide), text);
}

TEST(Utf16, KeepsInvalidBytes) {
    // In order: a byte UTF-8 never uses, a cut sequence, an overlong form, an encoded surrogate
    // and a stray continuation byte.
    const std::string cases[] = {"\xFF", "a\xC3", "\xC0\xAF", "\xED\xA0\x80", "x\x80y"};
    for (const std::string &bytes : cases)
        EXPECT_EQ(platform::Utf16ToUtf8(platform::Utf8ToUtf16(bytes)), bytes);
}

TEST(Utf16, Length) {
    EXPECT_EQ(platform::Utf16Length(nullptr), 0u);
    EXPECT_EQ(platform::Utf16Length(u"abc"), 3u);
}

}  // namespace
