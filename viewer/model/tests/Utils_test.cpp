/*
 * Checks a timeout test on a 31-bit tick counter, the formatting of numbers as short text and the
 * splitting of name and value texts. The clock is replaced by a variable, so time moves only when
 * the test assigns it.
 */
#include "viewer/model/Utils.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

TEST(ViewerUtils, TicksPassedRestartsAfterTheCounterWrapped) {
    std::uint32_t now = 5000;
    // The lambda captures now by reference, so each assignment below changes what GetTicks
    // returns.
    platform::ScopedTickSource clock([&] { return now; });
    std::int32_t stored = GetTicks();
    EXPECT_FALSE(TicksPassed(stored, 100));
    // 5101 - 5000 = 101 ticks, just over the limit of 100.
    now = 5101;
    EXPECT_TRUE(TicksPassed(stored, 100));
    // The 31-bit counter wrapped: the stored tick restarts, nothing has passed yet.
    stored = 0x7FFFFF00;
    now = 0x80000010;  // top bit cleared: 16
    EXPECT_FALSE(TicksPassed(stored, 100));
    // TicksPassed writes to its first argument: 16 lies below the stored tick, so it becomes the
    // new start.
    EXPECT_EQ(stored, 16);
}

TEST(ViewerUtils, NumberTexts) {
    // Exponents lose their plus sign and leading zeros, and a decimal comma becomes a point.
    // FormatFloatG counts significant digits, so 123456 with 4 gives 1.235E5, while FormatFloat4
    // keeps four decimals.
    const struct {
        std::string got, expected;
    } cases[] = {
        {TidyFloatText("1.5E-005"), "1.5E-5"},
        {TidyFloatText("1E+000"), "1E0"},
        {TidyFloatText("2,5E+010"), "2.5E10"},
        {FormatFloatG(4, 2.5), "2.5"},
        {FormatFloatG(4, 3), "3"},
        {FormatFloatG(4, -0.125), "-0.125"},
        {FormatFloatG(4, 0.001), "0.001"},
        {FormatFloatG(4, 0), "0"},
        {FormatFloatG(4, 123456), "1.235E5"},
        {FormatFloatG(2, 1e-7), "1E-7"},
        {FormatFloat4(1234.56789), "1234.5679"},
        {FormatG12(1.5e-5), "1.5E-5"},
        {FormatG12(300), "300"},
        {FormatE30(1), "1.00000000E0"},
        {FormatE30(-2.5e-12), "-2.50000000E-12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(ViewerUtils, TextSplitting) {
    std::string a, b, c;
    // The split is at the first separator; without one both parts are empty.
    SplitPair("key=value=x", '=', a, b);
    EXPECT_EQ(a + "|" + b, "key|value=x");
    SplitPair("none", '=', a, b);
    EXPECT_EQ(a + "|" + b, "|");
    // With the second separator missing, b is dropped, not stored as the second part. Surplus
    // separators stay in the third.
    SplitThree("a,b", ',', a, b, c);
    EXPECT_EQ(a + "|" + b + "|" + c, "a||");
    SplitThree("a,b,c,d", ',', a, b, c);
    EXPECT_EQ(a + "|" + b + "|" + c, "a|b|c,d");

    std::string list;
    AppendListItem(list, "1");
    AppendListItem(list, "2");
    EXPECT_EQ(list, "1,2");
    EXPECT_TRUE(SameTextUpper("Temperature", "TEMPERATURE"));
    // Nested pairs of quotes are removed together, but a lone quote has no partner and stays.
    EXPECT_EQ(StripQuotes("\"'x'\""), "x");
    EXPECT_EQ(StripQuotes("\""), "\"");
    EXPECT_EQ(NameOfPair(" T = 5"), "T");
    EXPECT_EQ(LeadingName("T2 = T*2 ; comment"), "T2");
    EXPECT_EQ(LeadingName("a,b;c"), "a");
    EXPECT_TRUE(SameLeadingName("T2=T*2", "T2 ; other"));
}

}  // namespace
}  // namespace viewer
