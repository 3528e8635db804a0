/*
 * Checks the conversions between numbers and text: formatting must give a decimal point under any
 * LC_NUMERIC setting, and parsing must take the whole text or report failure. The formatting test
 * changes the process-wide locale and puts it back at its end.
 */
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(NumberText, FormatsIgnoringTheLocale) {
    // A comma locale must not leak into files; the test is skipped where none exists.
    const char *restore = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, since a later setlocale call may overwrite the string it returned.
    std::string saved = restore ? restore : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(platform::FormatFixed(0.5, 10), "0.5000000000");
    // A tie goes to the even digit, so 2.5 gives 2.
    EXPECT_EQ(platform::FormatFixed(2.5, 0), "2");
    // The 10 counts significant digits here: one before the point and nine after.
    EXPECT_EQ(platform::FormatScientific(1.5, 10), "1.500000000E+00");
    EXPECT_EQ(platform::FormatShortest(0.1), "0.1");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumberText, ParsesWholeTextsOnly) {
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    const Case cases[] = {{"1.5", true, 1.5},  {"-2e3", true, -2000}, {"+.5", true, 0.5},
                          {"1,5", false, 0},   {" 1", false, 0},      {"1.5x", false, 0},
                          {"", false, 0},      {"inf", false, 0},     {"nan", false, 0},
                          {"1e999", false, 0}, {"+-1", false, 0},     {"1E-3", true, 0.001}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects -7, so a success that stores nothing shows up.
        double value = -7;
        EXPECT_EQ(platform::ParseDouble(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
}

TEST(NumberText, ParsesIntegersInRange) {
    std::int32_t v = 0;
    EXPECT_TRUE(platform::ParseInt32("-2147483648", v));
    EXPECT_EQ(v, INT32_MIN);
    EXPECT_TRUE(platform::ParseInt32("+17", v));
    EXPECT_EQ(v, 17);
    // One above INT32_MAX.
    EXPECT_FALSE(platform::ParseInt32("2147483648", v));
    EXPECT_FALSE(platform::ParseInt32("12a", v));
    EXPECT_FALSE(platform::ParseInt32("", v));
    EXPECT_FALSE(platform::ParseInt32("+", v));
}

}  // namespace
