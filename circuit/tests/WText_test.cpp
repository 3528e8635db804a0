/*
 * Pins down the text helpers of the circuit code: lenient and strict number reading, items of the
 * form key=value; in one string, splitting into words, and short number output. The lenient
 * readers take a leading number and fall back to 0, while IsTypedNumber accepts a text only as a
 * whole. Output parameters are preset before several calls to show what a failure leaves in them.
 */
#include "circuit/WText.h"

#include <gtest/gtest.h>

TEST(WText, NumbersAcceptCommaAndStopAtOtherCharacters) {
    EXPECT_DOUBLE_EQ(WTextToDouble(u"1,5"), 1.5);
    EXPECT_DOUBLE_EQ(WTextToDouble(u"2.0000e+02;"), 200);
    EXPECT_DOUBLE_EQ(WTextToDouble(u"  -3.5x"), -3.5);
    EXPECT_DOUBLE_EQ(WTextToDouble(u"abc"), 0);
    EXPECT_DOUBLE_EQ(WTextToDouble(u"nan"), 0);
    EXPECT_EQ(WTextToInt(u"   12;"), 12);
    EXPECT_EQ(WTextToInt(u"-7x"), -7);
    EXPECT_EQ(WTextToInt(u"x7"), 0);
    // Too many digits for an int give the largest int instead of wrapping round.
    EXPECT_EQ(WTextToInt(u"99999999999999999999"), 2147483647);
}

// A field's text is a number only as a whole: what WTextToDouble would read as
// 0 or as a leading part is refused.
TEST(WText, TypedNumbersAreWholeNumbers) {
    struct Case {
        const char16_t *text;
        bool accepted;
        double value;
    };
    // 1e999 is well formed but exceeds the range of a double. The last text is a Unicode digit
    // outside ASCII, which doesn't count as a digit here.
    const Case cases[] = {{u"50", true, 50},      {u" 1,5 ", true, 1.5},  {u"-2.5e-3", true, -2.5e-3},
                          {u"+7", true, 7},       {u"abc", false, 0},     {u"", false, 0},
                          {u"  ", false, 0},      {u"12mA", false, 0},    {u"1e", false, 0},
                          {u"inf", false, 0},     {u"nan", false, 0},     {u"0x10", false, 0},
                          {u"1e999", false, 0},   {u"1 2", false, 0},     {u"+-1", false, 0},
                          {u"\u0661", false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(ToU8(c.text));
        // The odd start value shows that a refused text leaves the caller's number untouched.
        double value = -99;
        EXPECT_EQ(IsTypedNumber(c.text, value), c.accepted);
        EXPECT_DOUBLE_EQ(value, c.accepted ? c.value : -99);
    }
}

TEST(WText, ParameterItems) {
    const std::u16string items = u"c=0;a=10;w=50;";
    std::u16string out = u"kept";
    EXPECT_TRUE(GetParamValue(items, u"a", out));
    EXPECT_EQ(out, u"10");
    out = u"kept";
    EXPECT_FALSE(GetParamValue(items, u"x", out));
    EXPECT_EQ(out, u"kept");
    // An item counts only with its closing semicolon, so the unfinished a=10 is not found.
    EXPECT_FALSE(GetParamValue(u"c=0;a=10", u"a", out));

    double r = 2.0;
    EXPECT_FALSE(GetParamDouble(items, u"r", r));
    EXPECT_EQ(r, 2.0);
    bool flag = false;
    EXPECT_TRUE(GetParamBool(u"abs=Y;", u"abs", flag));
    EXPECT_TRUE(flag);

    std::u16string text = u"c=0;phi=1.5;r=2;";
    EXPECT_TRUE(SetParamValue(text, u"phi", u"90"));
    EXPECT_EQ(text, u"c=0;phi=90;r=2;");
    // False means the key was absent, not that nothing happened: the item is appended at the end.
    EXPECT_FALSE(SetParamValue(text, u"abs", u"N"));
    EXPECT_EQ(text, u"c=0;phi=90;r=2;abs=N;");
}

TEST(WText, WordsAndBlanks) {
    std::u16string word;
    // The result is the index just after the word: b stands at 4, so 5. If there is no such word,
    // it is 0 and the output is emptied.
    EXPECT_EQ(GetWord(u"  a\tb c", word, 2, 0), 5);
    EXPECT_EQ(word, u"b");
    EXPECT_EQ(GetWord(u"a", word, 2, 0), 0);
    EXPECT_TRUE(word.empty());
    EXPECT_TRUE(IsBlank(u""));
    EXPECT_TRUE(IsBlank(u"  "));
    EXPECT_FALSE(IsBlank(u" a"));
}

TEST(WText, CompactNumberFormat) {
    struct Case {
        double x;
        const char16_t *text;
    };
    // Very small and large values switch to an exponent with three decimals and no padding zeros,
    // so -123456 rounds to -1.235e+5.
    const Case cases[] = {{0, u"0"},          {0.01, u"0.01"},      {90.0000000001, u"90"},
                          {0.0005, u"5.000e-4"}, {10000, u"1.000e+4"}, {-123456, u"-1.235e+5"}};
    for (const Case &c : cases)
        EXPECT_EQ(FormatCircuitNumber(c.x), c.text) << c.x;
}
