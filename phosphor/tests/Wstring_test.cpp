/*
 * Checks the text class on its parameter lines of key=value pairs, on number reading and writing,
 * and on replacing codes, splitting and taking tokens. Most tests run a table or a row of calls
 * against literal results. Operations such as SetParam, SplitFirst and NextToken change the text
 * in place, so table cases build a new buffer each, while the other tests depend on the order of
 * their calls. Output variables are often reused on purpose, to show that a failed call resets
 * them.
 */
#include "phosphor/services/Wstring.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Parses a new Wstring on each call, so no state carries over. The optional flag is what tells a
// key with an empty value, as in a=;, from a missing key.
std::u16string Value(const char16_t *text, const char16_t *key, bool *found = nullptr) {
    Wstring s(text);
    std::u16string v;
    bool ok = s.GetParam(key, v);
    if (found)
        *found = ok;
    return v;
}

TEST(Wstring, GetParamMatchesWholeKeysOnly) {
    bool found = false;
    // NRays begins with N but is another key, so the search must go on to the second pair.
    EXPECT_EQ(Value(u"NRays=5;N=3;", u"N", &found), u"3");
    EXPECT_TRUE(found);
    Value(u"AN=4;", u"N", &found);
    EXPECT_FALSE(found);
    // The last pair counts even without its closing semicolon.
    EXPECT_EQ(Value(u"a=5", u"a", &found), u"5");
    EXPECT_TRUE(found);
    EXPECT_EQ(Value(u"a=;b=1;", u"a", &found), u"");
    EXPECT_TRUE(found);
    Value(u"AbsTemp=3;", u"Temp", &found);
    EXPECT_FALSE(found);
}

TEST(Wstring, SetParamReplacesInPlaceOrAppends) {
    struct Case {
        const char16_t *before;
        const char16_t *after;
        // The expected return of SetParam: true when the key was already there, even with an empty
        // value, false when the pair was appended.
        bool replaced;
    };
    const Case cases[] = {
        {u"x=1;a=5;b=6;", u"x=1;a=7;b=6;", true},
        {u"x=1;a=;b=6;", u"x=1;a=7;b=6;", true},
        {u"x=1;", u"x=1;a=7;", false},
        {u"", u"a=7;", false},
        {u"a=5", u"a=7", true},
        // A last pair without its ";" must not swallow the new pair.
        {u"x=1", u"x=1;a=7;", false},
    };
    for (const Case &c : cases) {
        Wbuffer s(c.before);
        EXPECT_EQ(s.SetParam(u"a", u"7"), c.replaced);
        EXPECT_EQ(s.Str(), c.after);
    }
    Wstring t;
    // A true flag is written as Y, the one spelling that GetParamBool reads back as true.
    t.SetParamBool(u"IsOk", true);
    t.SetParamInt(u"N", -12);
    EXPECT_EQ(t.Str(), u"IsOk=Y;N=-12;");
}

TEST(Wstring, HandEditedParameterLinesReadAsMeantAndStoreKeepsThem) {
    // Blanks around keys and values and the case of keys are what a hand edit
    // adds; the values must read as written and a store must not erase them.
    const char16_t *const edits[] = {
        u"EmSpMax=560;Distr=Lambertian;",     u"EmSpMax = 560 ; Distr = Lambertian ; ",
        u"emspmax=560;distr=Lambertian;",     u"  EMSPMAX=560;\tDistr=\tLambertian\t;",
        u"EmSpMax= 560;Distr =Lambertian",
    };
    for (const char16_t *text : edits) {
        // Narrowing each unit to char loses nothing here, as the lines are plain ASCII.
        SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
        bool found = false;
        EXPECT_EQ(Value(text, u"EmSpMax", &found), u"560");
        EXPECT_TRUE(found);
        EXPECT_EQ(Value(text, u"Distr", &found), u"Lambertian");
        EXPECT_TRUE(found);
        double x = 0;
        EXPECT_TRUE(TextToNumber(Value(text, u"EmSpMax"), x));
        EXPECT_EQ(x, 560);
        // Storing what was read keeps the line as written.
        Wbuffer stored(text);
        EXPECT_TRUE(stored.SetParam(u"EmSpMax", u"560"));
        EXPECT_TRUE(stored.SetParam(u"Distr", u"Lambertian"));
        EXPECT_EQ(stored.Str(), text);
        // A new value may be stored with other blanks around it, so the line is now checked by
        // reading it back and not as a whole.
        EXPECT_TRUE(stored.SetParam(u"EmSpMax", u"600"));
        EXPECT_EQ(Value(stored.Text(), u"EmSpMax"), u"600");
        EXPECT_EQ(Value(stored.Text(), u"Distr"), u"Lambertian");
        // Guards against a store that empties the old pair and appends a second one for the same
        // key.
        EXPECT_EQ(stored.Str().find(u"EmSpMax=;"), std::u16string::npos);
    }
    // A key written exactly wins over one that differs only in case.
    EXPECT_EQ(Value(u"C=1;c=2;", u"c"), u"2");
    EXPECT_EQ(Value(u"c=2;C=1;", u"C"), u"1");
    // Blanks inside a key still make another key.
    bool found = true;
    Value(u"Em SpMax=560;", u"EmSpMax", &found);
    // The flag went in as true, so the false comes from this call.
    EXPECT_FALSE(found);
}

TEST(Wstring, TypedParameters) {
    Wstring s(u"b1=y;b2=yes;b3=1;b4=Y;d1=0,7;d2=1e5;d3=1,234.5;i1=1e5;i2=-42x;d4=abc;");
    bool b = true;
    // The spellings y, yes and 1 are found, hence the true return, but their value is false. Only
    // the capital Y of b4 gives true.
    for (const char16_t *key : {u"b1", u"b2", u"b3"}) {
        EXPECT_TRUE(s.GetParamBool(key, b));
        EXPECT_FALSE(b);
    }
    EXPECT_TRUE(s.GetParamBool(u"b4", b));
    EXPECT_TRUE(b);
    // A missing key also resets the output, which was still true from b4.
    EXPECT_FALSE(s.GetParamBool(u"none", b));
    EXPECT_FALSE(b);

    double d = -1;
    EXPECT_TRUE(s.GetParamDouble(u"d1", d));
    EXPECT_DOUBLE_EQ(d, 0.7);
    EXPECT_TRUE(s.GetParamDouble(u"d2", d));
    EXPECT_DOUBLE_EQ(d, 100000);
    // The comma is taken as the decimal sign and reading stops at the dot, so 1,234.5 becomes
    // 1.234 and not 1234.5.
    EXPECT_TRUE(s.GetParamDouble(u"d3", d));
    EXPECT_DOUBLE_EQ(d, 1.234);
    // The return value says that the key exists, not that its text is a number; abc gives 0.
    EXPECT_TRUE(s.GetParamDouble(u"d4", d));
    EXPECT_EQ(d, 0);
    EXPECT_FALSE(s.GetParamDouble(u"none", d));
    EXPECT_EQ(d, 0);

    int n = -1;
    // An integer ends at the first character that is no digit, so 1e5 is 1 here although the same
    // text read as a double is 100000.
    EXPECT_TRUE(s.GetParamInt(u"i1", n));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(s.GetParamInt(u"i2", n));
    EXPECT_EQ(n, -42);
    EXPECT_FALSE(s.GetParamInt(u"none", n));
    EXPECT_EQ(n, 0);
}

TEST(Wstring, NumbersIgnoreTheLocale) {
    // A null argument only queries the locale. The answer is copied because a later setlocale call
    // may overwrite the returned string.
    const char *current = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = current ? current : "C";
    // German number format has a decimal comma, so code that followed the locale would write
    // 300,500000 and read 2.5 as 2.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(FormatPattern(u"T=%lf;", {300.5}), u"T=300.500000;");
    EXPECT_DOUBLE_EQ(TextToDouble(u"2.5"), 2.5);
    EXPECT_EQ(FormatCompactText(1.5, 8), u"1.5");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Wstring, FormatCompact) {
    struct Case {
        double x;
        int n;
        const char16_t *text;
    };
    const Case cases[] = {
        {123456.789, 8, u"1.234568e5"}, {0.0001, 8, u"1e-4"},     {0, 8, u"0"},
        {1.5, 8, u"1.5"},               {12345.6789, 4, u"12345.6"}, {-0.0005, 8, u"-5e-4"},
        {0.001, 8, u"0.001"},           {99999, 8, u"99999"},     {100, 8, u"100"},
        {-2.5e-10, 8, u"-2.5e-10"},     {1e100, 8, u"1e100"},     {0.00123456789, 8, u"0.0012345"},
    };
    // Plain notation covers 0.001 and 99999, while 0.0001 and 123456.789 get an exponent, without
    // plus sign or leading zeros. Plain digits are cut, not rounded: 12345.6789 gives 12345.6. The
    // mantissa is rounded: 1.23456789 gives 1.234568.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(FormatCompactText(c.x, c.n), c.text);
    }
    // One buffer that the next call overwrites.
    const char16_t *first = FormatCompact(1, 8);
    // From here on the first pointer reads as 2 as well, so a caller that needs both texts copies
    // the first before the second call.
    const char16_t *second = FormatCompact(2, 8);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::u16string(second), u"2");
}

TEST(Wstring, FormatPattern) {
    EXPECT_EQ(FormatPattern(u"%ls=%ls;", {u"Key", u"Value"}), u"Key=Value;");
    EXPECT_EQ(FormatPattern(u"%ls=%i;", {u"Charts", 13}), u"Charts=13;");
    // The exponent keeps its sign and two digits, e+05, unlike the e5 of FormatCompact.
    EXPECT_EQ(FormatPattern(u"%8.6e", {123456.789}), u"1.234568e+05");
    EXPECT_EQ(FormatPattern(u"%5i|%-3i|%03i", {7, 8, 9}), u"    7|8  |009");
    // Arguments that were not given read as empty text or 0.
    EXPECT_EQ(FormatPattern(u"100%% %ls %i", {}), u"100%  0");
    // An unknown conversion and a lone percent sign at the end are copied as they stand.
    EXPECT_EQ(FormatPattern(u"%q %", {1}), u"%q %");
}

TEST(Wstring, ReplaceCodes) {
    struct Case {
        const char16_t *in;
        const char16_t *out;
        int count;
    };
    const Case cases[] = {
        {u"A$10$B", u"A\nB", 1}, {u"$0$", u"$0$", 0},       {u"$x$", u"$x$", 0},
        {u"$65$$66$", u"AB", 2}, {u"no markers", u"no markers", 0},
    };
    for (const Case &c : cases) {
        Wbuffer s(c.in);
        // The count covers only codes that were replaced: $10$ becomes a line feed, while $0$ and
        // $x$ stay in the text and count nothing.
        EXPECT_EQ(s.ReplaceCodes(u'$'), c.count);
        EXPECT_EQ(s.Str(), c.out);
    }
    // Markers 255 or more apart are forgotten.
    std::u16string far = u"$" + std::u16string(260, u'1') + u"$";
    Wbuffer s(far.c_str());
    EXPECT_EQ(s.ReplaceCodes(u'$'), 0);
    EXPECT_EQ(s.Str(), far);
}

TEST(Wstring, SplitsTrimAndTests) {
    Wbuffer s(u"  a=b=c \t");
    s.Trim();
    EXPECT_EQ(s.Str(), u"a=b=c");
    Wstring rest;
    // Returns the position of the separator, which ends up in neither part; later separators stay
    // in the rest.
    EXPECT_EQ(s.SplitFirst(u'=', rest), 1);
    EXPECT_EQ(s.Str(), u"a");
    EXPECT_EQ(rest.Str(), u"b=c");
    Wbuffer t(u"x|y|z");
    EXPECT_EQ(t.SplitLast(u'|', rest), 3);
    EXPECT_EQ(t.Str(), u"x|y");
    EXPECT_EQ(rest.Str(), u"z");
    // Without the separator the text is left alone, but the rest is cleared, so the z from the
    // split before is gone.
    EXPECT_EQ(t.SplitFirst(u'#', rest), -1);
    EXPECT_EQ(rest.Str(), u"");
    EXPECT_EQ(t.Str(), u"x|y");

    Wbuffer q(u"say \"hi\" now");
    Wstring between;
    // The result is the position of the closing quote. Both quotes turn into blanks and hi stays
    // in the text, so its length does not change.
    EXPECT_EQ(q.ExtractBetween(between, u'"'), 7);
    EXPECT_EQ(between.Str(), u"hi");
    EXPECT_EQ(q.Str(), u"say  hi  now");
    Wbuffer empty(u"\"\"");
    EXPECT_EQ(empty.ExtractBetween(between, u'"'), -1);

    // The two slashes alone are no comment; something has to follow them.
    EXPECT_FALSE(Wbuffer(u"//").IsComment());
    EXPECT_TRUE(Wbuffer(u" //a").IsComment());
    EXPECT_TRUE(Wbuffer(u" \t\n").IsBlank());
    EXPECT_TRUE(Wbuffer(u"").IsBlank());
    EXPECT_FALSE(Wbuffer(u" x").IsBlank());

    Wstring w(u"abc");
    // Cutting at or beyond the current length, or at a negative one, changes nothing and gives -1.
    EXPECT_EQ(w.Truncate(3), -1);
    EXPECT_EQ(w.Truncate(-1), -1);
    EXPECT_EQ(w.Truncate(1), 1);
    EXPECT_EQ(w.Str(), u"a");
    EXPECT_EQ(w.CharAt(5), 0);
    // Matches do not overlap: those at 0 and 4 count, the one at 2 shares letters with the first.
    EXPECT_EQ(Wstring(u"abababa").CountSubstring(u"aba"), 2);
}

TEST(Wstring, NextTokenBlanksWhatItConsumed) {
    Wbuffer s(u"  12 \t3.5  x");
    Wstring token;
    int position = 0;
    // Returns the token's length, 2, and moves the position just past it, from 0 to 4. The token
    // is overwritten with blanks of equal number, so later positions stay valid.
    EXPECT_EQ(s.NextToken(token, position), 2);
    EXPECT_EQ(token.Str(), u"12");
    EXPECT_EQ(position, 4);
    EXPECT_EQ(s.Str(), u"     \t3.5  x");
    EXPECT_EQ(s.NextToken(token, position), 3);
    EXPECT_EQ(token.Str(), u"3.5");
    EXPECT_EQ(s.NextToken(token, position), 1);
    EXPECT_EQ(token.Str(), u"x");
    EXPECT_EQ(s.NextToken(token, position), -1);
    EXPECT_EQ(token.Str(), u"");
    // A consumed part is never read twice, even from position 0.
    position = 0;
    EXPECT_EQ(s.NextToken(token, position), -1);
}

TEST(Wstring, BufferKeepsCapacityAndTokenPosition) {
    Wbuffer b(1024);
    EXPECT_EQ(b.Capacity(), 1024);
    EXPECT_EQ(b.Str(), u"");
    b.Assign(u"a b");
    Wstring token;
    int dummy = 0;
    // Blanks out the a, which is why the text below starts with two spaces before the b.
    b.NextToken(token, dummy);
    b.AppendFormat2(u"%ls-%i", u"x", 5);
    EXPECT_EQ(b.Str(), u"  bx-5");
    b.AssignInt(-7);
    EXPECT_EQ(b.ToInt(), -7);
    EXPECT_EQ(b.TokenPosition(), 0);
    b.Assign(u"");
    EXPECT_EQ(b.ToDouble(), 0);
}

}  // namespace
