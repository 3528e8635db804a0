/*
 * Exercises the helpers for parameter strings, tokens, numbers, lists, bits, time, plane geometry
 * and text drawing, mostly by running a table of cases through one loop. Many helpers answer
 * through reference arguments, so these are often preloaded with a wrong value to expose one that
 * is left unwritten. Token walks, growing bounds and candidate scans keep their state in the
 * caller's variables between calls. The arc tests share SweepContains and CheckArc, and the
 * drawing test measures its pixels with InkBounds.
 */
#include "foundation/Utils.h"

#include "platform/Clock.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 2 * Pi;

// ---------------------------------------------------------------------------
// Parameter strings

TEST(Utils, SetParamStrCleansAndReplacesOrAppends) {
    // Both setters run on the same rows because they must produce the same text. A semicolon
    // inside a value would end the item early, so it is stored as a comma, and outer blanks are
    // dropped: " a;b " becomes "a,b".
    struct Case {
        const char *name, *before, *key, *value, *after;
    };
    // A replaced item keeps its place and the ending the text had: X=1;Name=old has no final
    // semicolon and gets none. An appended item does end with one.
    const Case cases[] = {
        {"append to empty", "", "Name", " a;b ", "Name=a,b;"},
        {"replace in the middle", "X=1;Name=old;Y=2;", "Name", " a;b ", "X=1;Name=a,b;Y=2;"},
        {"replace the last item", "X=1;Name=old", "Name", "new", "X=1;Name=new"},
        {"key inside another key is not it", "GridCoeff=2;", "Coeff", "3",
         "GridCoeff=2;Coeff=3;"},
        {"empty value", "A=5;", "A", "  ", "A=;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString text = c.before;
        SetParamStr(c.key, c.value, text);
        EXPECT_EQ(text, QString(c.after));
        // The first setter has already changed the text, so the second must start again from the
        // original.
        text = c.before;
        SetParam(c.key, c.value, text);
        EXPECT_EQ(text, QString(c.after));
    }
}

// A key that is present wins over the default even when its value is empty. Values come back as
// stored, so outer blanks survive reading although SetParamStr trims them on writing.
TEST(Utils, GetParamStrMatchesWholeKeys) {
    struct Case {
        const char *name, *key, *defaultValue, *text, *expected;
    };
    const Case cases[] = {
        {"present", "GridCoeff", "1", "GridDelone=Y;GridCoeff=1.25;", "1.25"},
        {"inside another key", "Coeff", "1.25", "GridCoeff=2;", "1.25"},
        {"empty value, not the default", "A", "d", "A=;", ""},
        {"last item without semicolon", "A", "d", "B=1;A=5", "5"},
        {"case-sensitive", "a", "d", "A=5;", "d"},
        {"value kept untrimmed", "A", "", "A= x ;", " x "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetParamStr(c.key, c.defaultValue, c.text), QString(c.expected));
    }
    // Without a default argument a missing key reads as empty. The comparison does not tell a null
    // QString from an empty one.
    EXPECT_EQ(GetParam("Missing", "A=1;"), QString());
}

// The default decides only when the key is absent. A stored value other than Y counts as false, so
// A=y; gives false although the default is true.
TEST(Utils, ParamFlagsAreExactlyY) {
    EXPECT_FALSE(GetParamFlag("A", true, "A=y;"));
    EXPECT_TRUE(GetParamFlag("A", false, "A=Y;"));
    EXPECT_TRUE(GetParamFlag("A", true, "B=N;"));
    EXPECT_FALSE(GetParamFlag("A", false, "B=Y;"));
    QString text;
    SetParamFlag("On", true, text);
    SetParamFlag("Off", false, text);
    EXPECT_EQ(text, QString("On=Y;Off=N;"));
    SetParamFlag("On", false, text);
    EXPECT_EQ(text, QString("On=N;Off=N;"));
}

// ---------------------------------------------------------------------------
// Tokens and text

TEST(Utils, NextTokenWalksTheText) {
    // Empty tokens at the start and in the middle are kept, but a trailing separator only closes
    // the last token: "a;b;" gives two tokens and ";" gives one empty one. An empty text gives
    // none.
    struct Case {
        const char *text;
        char separator;
        std::vector<const char *> tokens;
    };
    const Case cases[] = {
        {"a;;b", ';', {"a", "", "b"}},
        {"a;b;", ';', {"a", "b"}},
        {"a b", ' ', {"a", "b"}},
        {"", ';', {}},
        {";", ';', {""}},
        {";a", ';', {"", "a"}},
        {"slvLED|LED", '|', {"slvLED", "LED"}},
        {"one\ntwo\n", '\n', {"one", "two"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int position = 0;
        // For the empty text the loop body never runs, so this value shows that a failing call
        // clears the token.
        QString token = "stale";
        std::vector<QString> got;
        while (NextToken(position, c.text, QLatin1Char(c.separator), token))
            got.push_back(token);
        EXPECT_TRUE(token.isEmpty());
        // This must stop the test on a mismatch, because the loop below indexes the expected
        // tokens by the number received.
        ASSERT_EQ(got.size(), c.tokens.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], QString(c.tokens[i]));
        // A finished walk stays finished.
        EXPECT_FALSE(NextToken(position, c.text, QLatin1Char(c.separator), token));
    }
}

// After "ab" the position is 3, the separator's place counted from 1 and also the zero-based start
// of "cd". After the last token it is 5, the text length, which is where the next call finds
// nothing more.
TEST(Utils, NextTokenLeavesPositionOnTheSeparator) {
    int position = 0;
    QString token;
    ASSERT_TRUE(NextToken(position, "ab;cd", QLatin1Char(';'), token));
    EXPECT_EQ(position, 3);
    ASSERT_TRUE(NextToken(position, "ab;cd", QLatin1Char(';'), token));
    EXPECT_EQ(token, QString("cd"));
    EXPECT_EQ(position, 5);
}

// The split is at the first separator and later ones stay in the tail. Without a separator the
// whole text goes to the head and the tail is cleared, so nothing of the earlier "value=x" may
// remain.
TEST(Utils, TextHelpers) {
    QString head, tail;
    SplitAt("key=value=x", QLatin1Char('='), head, tail);
    EXPECT_EQ(head, QString("key"));
    EXPECT_EQ(tail, QString("value=x"));
    SplitAt("plain", QLatin1Char('='), head, tail);
    EXPECT_EQ(head, QString("plain"));
    EXPECT_TRUE(tail.isEmpty());
    // The source may be one of the outputs.
    QString same = "a|b";
    // Writing the head first would overwrite "a|b" before the tail had been cut from it, so the
    // parts must be taken before either output is assigned.
    SplitAt(same, QLatin1Char('|'), same, tail);
    EXPECT_EQ(same, QString("a"));
    EXPECT_EQ(tail, QString("b"));

    QString text = "a\tb\tc";
    TabsToBlanks(text);
    EXPECT_EQ(text, QString("a b c"));
    // Replacement is one for one and blanks are not merged: the b and its two neighbours become
    // three blanks.
    ReplaceCharBySpace(QLatin1Char('b'), text);
    EXPECT_EQ(text, QString("a   c"));
    EXPECT_EQ(RemoveSpaces(" a b  c "), QString("abc"));
}

// ---------------------------------------------------------------------------
// Number text

TEST(Utils, ParseCardinalAccumulatesModulo32Bits) {
    // A character that is not a digit clears ok but does not stop the scan, so 12a3 still yields
    // 123 and -1 yields 1. Overflow is no error: 4294967296 is 2^32 and wraps to 0 with ok true.
    struct Case {
        const char *text;
        std::uint32_t value;
        bool ok;
    };
    const Case cases[] = {
        {"123", 123, true},       {"", 0, true},
        {"12a3", 123, false},     {"4294967295", 4294967295u, true},
        {"4294967296", 0, true},  {"-1", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::uint32_t value = 99;
        // Starting from the opposite of the expected flag makes the row fail if ok is not written.
        bool ok = !c.ok;
        ParseCardinal(c.text, value, ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(ok, c.ok);
    }
    EXPECT_EQ(CardinalToStr(0), QString("0"));
    EXPECT_EQ(CardinalToStr(4294967295u), QString("4294967295"));
}

// The number of decimals is an upper limit: the value is rounded first, then zeros at the end of
// the fraction are cut, while those of 100 stay. A negative value that rounds to zero loses its
// sign, so -0.00002 gives "0". A negative number of decimals acts like 0, so 2.25 with -3 gives
// "2".
TEST(Utils, FloatToTextNCutsTrailingZeros) {
    struct Case {
        int decimals;
        double value;
        const char *text;
    };
    const Case cases[] = {
        {4, 2.5, "2.5"},          {4, 100, "100"},         {4, 0.000001, "0"},
        {0, 2.6, "3"},            {4, 1.23456789, "1.2346"}, {4, -0.5, "-0.5"},
        {2, 1e-5, "0"},           {2, 100.001, "100"},     {4, 12345.6789, "12345.6789"},
        {4, -0.00002, "0"},       {3, 1000000, "1000000"}, {0, -7.4, "-7"},
        {-3, 2.25, "2"},          {4, 1e-4, "0.0001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.decimals << " " << c.value);
        EXPECT_EQ(FloatToTextN(c.decimals, c.value), QString(c.text));
    }
    EXPECT_EQ(FloatToText(3.14159), QString("3.1416"));
}

TEST(Utils, TextToRealAcceptsCommaAndWholeTextOnly) {
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {" 1,5 ", true, 1.5},   {"1.5x", false, 0}, {"", false, 0},
        {"-2.5E-3", true, -0.0025}, {"1e3", true, 1000}, {"1 5", false, 0},
        {"nan", false, 0},      {"1,5,", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        double d = 99;
        bool ok = !c.ok;
        TextToDouble(c.text, d, ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_DOUBLE_EQ(d, c.value);
        float f = 99;
        TextToSingle(c.text, f, ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_FLOAT_EQ(f, float(c.value));
    }
    // A double that does not fit a single.
    float f = 1;
    bool ok = true;
    // The largest float is about 3.4e38, so 1e39 must be reported as a failure with 0 and not
    // passed on as infinity.
    TextToSingle("1e39", f, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(f, 0.0f);
    TryTextToSingle("", f, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(f, 0.0f);
    TryTextToSingle("2,25", f, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(f, 2.25f);
}

// After trimming, only digits are accepted, so -1 and +5 fail although both would fit. The range
// has to be tested before narrowing, since 32768 kept in 16 bits would turn into -32768. A refused
// text yields 0.
TEST(Utils, TextToSmallIntRefusesWhatDoesNotFit) {
    struct Case {
        const char *text;
        bool ok;
        std::int16_t value;
    };
    const Case cases[] = {
        {"-1", false, 0},   {"", false, 0},       {" 42 ", true, 42},
        {"+5", false, 0},   {"32767", true, 32767}, {"32768", false, 0},
        {"70000", false, 0},  // would be 4464 if only the low 16 bits were kept
        {"007", true, 7},   {"1 2", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::int16_t value = 99;
        bool ok = !c.ok;
        TextToSmallInt(c.text, value, ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(value, c.value);
    }
}

// Zeros at the end of the fraction go, and so do the plus sign and leading zeros of the exponent.
// The point goes too when no fraction is left: 1.000000000E-003 becomes 1E-3. Zeros that carry
// value must stay, as in 10E3 and E-300, and a zero exponent remains as E0.
TEST(Utils, NormalizeNumberText) {
    struct Case {
        const char *in, *out;
    };
    const Case cases[] = {
        {"1.500000000E+000", "1.5E0"},
        {"1.000000000E-003", "1E-3"},
        {"0.000000000E+000", "0E0"},
        {"  -1.234567890E+005 ", "-1.23456789E5"},
        {"2.500000000E+10", "2.5E10"},
        {"1,500000000E+000", "1.5E0"},
        {"1.000000000E-300", "1E-300"},
        {"1.5", "1.5"},
        {"1,5", "1.5"},
        // Already tidy texts stay as they are (no value change from mantissa zeros).
        {"0E0", "0E0"},
        {"10E3", "10E3"},
        {"1.5E0", "1.5E0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(NormalizeNumberText(c.in), QString(c.out));
    }
}

// ---------------------------------------------------------------------------
// Lists

TEST(Utils, CommaAndLineLists) {
    // A comma is added only where one is missing: an empty list gets none, and "a," already ends
    // with one, so adding b gives "a,b" with no empty item between.
    QString list;
    AddListItem(list, "a");
    AddListItem(list, "b");
    EXPECT_EQ(list, QString("a,b"));
    list = "a,";
    AddListItem(list, "b");
    EXPECT_EQ(list, QString("a,b"));

    // Items match as a whole, so "tw" is not found in a list holding "two". An empty item is not
    // found, and an empty list contains nothing.
    EXPECT_TRUE(InCommaList("b", "a,b,c"));
    EXPECT_TRUE(InCommaList("a", "a"));
    EXPECT_FALSE(InCommaList("a", ""));
    EXPECT_FALSE(InCommaList("ab", "a,b"));
    EXPECT_FALSE(InCommaList("", "a,b"));
    EXPECT_TRUE(InLineList("two", "one\ntwo"));
    EXPECT_FALSE(InLineList("tw", "one\ntwo"));
    EXPECT_TRUE(InSepList("x", QLatin1Char('|'), "w|x"));

    QString text;
    // The line break goes before the new line when there is earlier text, so the result has no
    // break at its end.
    AppendLine(text, "first");
    AppendLine(text, "second");
    EXPECT_EQ(text, QString("first\nsecond"));
}

// One neighbouring comma has to go with the item, or an empty item would stay behind. The match is
// on whole items: removing b from "ab,b" must take the second item and leave "ab" intact. An
// unknown item changes nothing.
TEST(Utils, RemoveFromCommaList) {
    struct Case {
        const char *list, *item, *after;
    };
    const Case cases[] = {
        {"a,b,c", "b", "a,c"}, {"a,b,c", "c", "a,b"}, {"a,b,c", "a", "b,c"},
        {"a", "a", ""},        {"a,b", "x", "a,b"},   {"ab,b", "b", "ab"},
        {"b,", "b", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.list << " - " << c.item);
        QString list = c.list;
        RemoveFromCommaList(c.item, list);
        EXPECT_EQ(list, QString(c.after));
    }
}

// ---------------------------------------------------------------------------
// Swaps, bits and time

TEST(Utils, SwapsAndBits) {
    QString s1 = "a", s2 = "b";
    SwapStrings(s1, s2);
    EXPECT_EQ(s1 + s2, QString("ba"));
    float f1 = 1, f2 = 2;
    SwapSingle(f1, f2);
    EXPECT_EQ(f1, 2.0f);

    // Bits are numbered from 1, so bit n is 1 shifted left by n - 1: 5 gives 16 and 32 gives the
    // top bit. Numbers outside 1 to 32 give 0 and need a test before the shift, because shifting a
    // 32-bit value by 32 or more is undefined.
    EXPECT_EQ(BitMask(0), 0u);
    EXPECT_EQ(BitMask(1), 1u);
    EXPECT_EQ(BitMask(5), 16u);
    EXPECT_EQ(BitMask(32), 0x80000000u);
    EXPECT_EQ(BitMask(33), 0u);
    EXPECT_EQ(BitMask(65535), 0u);
}

// In these rows 8 is cleared wherever it is set. 1 is cleared unless 2 is set as well, and then
// takes 4 with it: 1 | 4 becomes 0, while 4 alone stays and 1 | 2 | 4 | 8 loses just the 8. The
// unrelated bit 16 is kept.
TEST(Utils, ResetMarkFlags) {
    struct Case {
        std::uint32_t before, after;
        bool changed;
    };
    const Case cases[] = {
        {1, 0, true},     {1 | 4, 0, true},         {1 | 2, 1 | 2, false},
        {8, 0, true},     {0, 0, false},            {1 | 2 | 4 | 8, 1 | 2 | 4, true},
        {4, 4, false},    {1 | 16, 16, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        std::uint32_t flags = c.before;
        bool changed = false;
        ResetMarkFlags(flags, changed);
        EXPECT_EQ(flags, c.after);
        EXPECT_EQ(changed, c.changed);
    }
    // Because the flag is only ever raised, a caller can pass one variable through several calls
    // and learn at the end whether any of them changed something.
    std::uint32_t flags = 0;
    bool changed = true;
    ResetMarkFlags(flags, changed);
    EXPECT_TRUE(changed);  // never set back to false
}

// Copies one bit from the source to the target and returns whether the target changed. Bits are
// numbered from 0 here, unlike in BitMask, so bit 3 has the value 8. The source's other bits are
// ignored: 8 | 1 leaves the target at 8, not 9.
TEST(Utils, SyncFlagBit) {
    std::uint32_t target = 0;
    EXPECT_TRUE(SyncFlagBit(3, 8u | 1u, target));
    EXPECT_EQ(target, 8u);
    EXPECT_FALSE(SyncFlagBit(3, 8u, target));
    EXPECT_TRUE(SyncFlagBit(3, 0u, target));
    EXPECT_EQ(target, 0u);
    // Bit 16 is still accepted. 17 and -1 are refused: the call returns false and the target keeps
    // its value, although the source has those bits set.
    EXPECT_TRUE(SyncFlagBit(16, 0x10000u, target));
    EXPECT_FALSE(SyncFlagBit(17, 0x20000u, target));
    EXPECT_FALSE(SyncFlagBit(-1, 0xFFFFFFFFu, target));
    EXPECT_EQ(target, 0x10000u);
}

TEST(Utils, IntervalPassedAlsoAcrossTheWrap) {
    std::uint32_t now = 0;
    // The lambda holds a reference, so assigning now in the loop moves the clock without
    // installing a new source. The variable is declared first so that it outlives the clock that
    // reads it.
    platform::ScopedTickSource clock([&now] { return now; });
    struct Case {
        const char *name;
        std::uint32_t stored, now, interval;
        bool passed;
    };
    // The elapsed time is an unsigned difference, which stays right across the wrap: from
    // 0xFFFFFF00 to 0xF0 is 256 + 240 = 496 ticks, to 0x100 it is 512. The comparison is strict,
    // so exactly 500 has not passed yet.
    const Case cases[] = {
        {"right after storing", 1000, 1000, 500, false},
        {"exactly the interval", 1000, 1500, 500, false},
        {"more than the interval", 1000, 1501, 500, true},
        {"across the wrap, not yet", 0xFFFFFF00u, 0xF0u, 500, false},
        {"across the wrap, passed", 0xFFFFFF00u, 0x100u, 500, true},
        {"early after start", 0, 100, 500, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t stored = c.stored;
        now = c.now;
        EXPECT_EQ(IntervalPassed(stored, c.interval), c.passed);
    }
}

// ---------------------------------------------------------------------------
// Plane geometry

TEST(Utils, DistancesAndBounds) {
    EXPECT_EQ(DistSqr(0, 0, 3, 4), 25.0f);
    EXPECT_EQ(Dist(0, 0, 3, 4), 5.0f);
    float lo, hi;
    OrderPair(5, 2, lo, hi);
    EXPECT_EQ(lo, 2.0f);
    EXPECT_EQ(hi, 5.0f);

    // While started is false the box's contents are ignored, so the 99s disappear and the first
    // point sets the bounds. Later calls only widen them.
    bool started = false;
    BoundsType box{99, 99, 99, 99};
    ExtendBounds(started, box, 1, 2);
    EXPECT_TRUE(started);
    EXPECT_EQ(box.minX, 1.0f);
    EXPECT_EQ(box.maxY, 2.0f);
    ExtendBoundsBySegment(started, box, -1, 5, 3, -2);
    EXPECT_EQ(box.minX, -1.0f);
    EXPECT_EQ(box.maxX, 3.0f);
    EXPECT_EQ(box.minY, -2.0f);
    EXPECT_EQ(box.maxY, 5.0f);

    // The distance is measured to the circle line, not to the centre: (6, 8) is 10 from the centre
    // and 5 from the line, giving 25.
    EXPECT_FLOAT_EQ(CircleDistSqr(5, 0, 0, 3, 4), 0.0f);
    EXPECT_FLOAT_EQ(CircleDistSqr(5, 0, 0, 6, 8), 25.0f);
}

TEST(Utils, SegmentDistanceAndNearestPoint) {
    // The projection is clamped to the ends: (13, -4) lies 3 and 4 away from B, so the squared
    // distance is 25. A segment of almost no length is treated as the point A, which avoids
    // dividing by a squared length near zero.
    struct Case {
        const char *name;
        float px, py, ax, ay, bx, by, distSqr, nx, ny;
    };
    const Case cases[] = {
        {"projects inside", 5, 3, 0, 0, 10, 0, 9, 5, 0},
        {"before A", -3, 4, 0, 0, 10, 0, 25, 0, 0},
        {"beyond B", 13, -4, 0, 0, 10, 0, 25, 10, 0},
        {"on the segment", 2, 2, 0, 0, 4, 4, 0, 2, 2},
        {"degenerate segment is A", 3, 4, 0, 0, 1e-6f, 0, 25, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(SegmentDistSqr(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.distSqr, 1e-4);
        float x, y;
        NearestOnSegment(c.px, c.py, c.ax, c.ay, c.bx, c.by, x, y);
        EXPECT_NEAR(x, c.nx, 1e-3);
        EXPECT_NEAR(y, c.ny, 1e-3);
    }
}

TEST(Utils, LineCoefsAndIntersections) {
    const float lines[][4] = {{0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}, {2, 3, -4, 7}, {1, 1, 1.5f, 9}};
    for (const auto &l : lines) {
        SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " " << l[2] << "," << l[3]);
        float a, b, c;
        LineCoefs(l[0], l[1], l[2], l[3], a, b, c);
        EXPECT_NEAR(a * l[0] + b * l[1] + c, 0, 1e-5);
        EXPECT_NEAR(a * l[2] + b * l[3] + c, 0, 1e-5);
        // The coefficients of ax + by + c = 0 are scaled so that the larger of |a| and |b| is 1,
        // which makes residuals comparable for short and long segments. Apart from the sign, (2,
        // 3) to (-4, 7) gives a = 2/3, b = 1 and c = -13/3.
        EXPECT_FLOAT_EQ(std::max(std::fabs(a), std::fabs(b)), 1.0f);
    }
    float a, b, c;
    // Equal points give no direction, but the coefficients must still be defined.
    LineCoefs(1, 1, 1, 1, a, b, c);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0f);

    float x, y;
    ASSERT_TRUE(IntersectLinesByPoints(0, 0, 2, 2, 0, 2, 2, 0, x, y));
    EXPECT_FLOAT_EQ(x, 1);
    EXPECT_FLOAT_EQ(y, 1);
    ASSERT_TRUE(IntersectLinesByPoints(3, -5, 3, 5, -1, 2, 8, 2, x, y));  // vertical, horizontal
    EXPECT_FLOAT_EQ(x, 3);
    EXPECT_FLOAT_EQ(y, 2);
    // The lines are y = x / 10 and y = 5 - 10x, so x = 5 / 10.1 = 0.49505 and y is a tenth of it.
    ASSERT_TRUE(IntersectLinesByPoints(0, 0, 10, 1, 0, 5, 1, -5, x, y));
    EXPECT_NEAR(x, 0.49505f, 1e-4);
    EXPECT_NEAR(y, 0.049505f, 1e-4);
    EXPECT_FALSE(IntersectLinesByPoints(0, 0, 1, 1, 0, 1, 1, 2, x, y));    // parallel
    EXPECT_FALSE(IntersectLinesByPoints(0, 0, 1, 0, 5, 0, 9, 0, x, y));    // the same line
}

TEST(Utils, SegmentsCross) {
    // Only a crossing strictly inside both segments counts. The ends of each segment must lie on
    // opposite sides of the other, and an end exactly on the line is on neither side. Moving the
    // touching end of the T from 0 to -0.001 is enough to make it cross.
    struct Case {
        const char *name;
        float s[8];
        bool cross;
    };
    const Case cases[] = {
        {"proper crossing", {0, 0, 2, 2, 0, 2, 2, 0}, true},
        {"shared end point", {0, 0, 2, 2, 2, 2, 4, 0}, false},
        {"T touch", {0, 0, 4, 0, 2, 0, 2, 3}, false},
        {"collinear overlap", {0, 0, 4, 0, 2, 0, 6, 0}, false},
        {"parallel", {0, 0, 4, 0, 0, 1, 4, 1}, false},
        {"lines cross outside the segments", {0, 0, 1, 1, 3, 0, 2, 1}, false},
        {"nearly touching, still crossing", {0, 0, 4, 0, 2, -0.001f, 2, 3}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const float *s = c.s;
        EXPECT_EQ(SegmentsCross(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]), c.cross);
        // The answer must not depend on the order of the segments. In the T row (0, 0) and (4, 0)
        // do lie on opposite sides of the line x = 2, so a check of one segment alone would report
        // a crossing.
        EXPECT_EQ(SegmentsCross(s[4], s[5], s[6], s[7], s[0], s[1], s[2], s[3]), c.cross);
    }
}

TEST(Utils, PerpendicularFootAndNearSegment) {
    float x, y;
    ASSERT_TRUE(PerpendicularFoot(0, 0, 10, 0, 3, 5, x, y));
    EXPECT_FLOAT_EQ(x, 3);
    EXPECT_NEAR(y, 0, 1e-6);
    ASSERT_TRUE(PerpendicularFoot(0, 0, 4, 4, 0, 4, x, y));
    EXPECT_FLOAT_EQ(x, 2);
    EXPECT_FLOAT_EQ(y, 2);
    // The result only says whether the foot lies on the segment. The point is written even when
    // the foot is past the end, here with x = 12.
    EXPECT_FALSE(PerpendicularFoot(0, 0, 10, 0, 12, 5, x, y));  // beyond the end
    EXPECT_FLOAT_EQ(x, 12);
    EXPECT_FALSE(PerpendicularFoot(1, 1, 1, 1, 5, 5, x, y));    // degenerate

    struct Case {
        const char *name;
        float px, py;
        int result;
    };
    // The result is 0 for not near, 1 for near an end and 2 for near the part between. Ends take
    // precedence: (0.5, 0.5) is 0.5 from the segment but also 0.71 from an end, so it gives 1. A
    // distance equal to the tolerance is not near.
    const Case cases[] = {
        {"half a tolerance from the middle", 5, 0.5f, 2},
        {"at an end", 0.5f, 0.5f, 1},
        {"at the other end", 10, -0.9f, 1},
        {"two tolerances away", 5, 2, 0},
        {"outside the widened box", 20, 0, 0},
        {"exactly the tolerance away", 5, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NearSegment(1, c.px, c.py, 0, 0, 10, 0), c.result);
    }
    // In the widened box of a diagonal segment but far from it.
    EXPECT_EQ(NearSegment(1, 0, 10, 0, 0, 10, 10), 0);
}

TEST(Utils, Angles) {
    EXPECT_FLOAT_EQ(DirectionAngle(0, 5), float(Pi / 2));
    EXPECT_FLOAT_EQ(DirectionAngle(0, -5), float(-Pi / 2));
    // A zero vector has no direction and gets the same angle as one pointing along negative y.
    EXPECT_FLOAT_EQ(DirectionAngle(0, 0), float(-Pi / 2));
    EXPECT_FLOAT_EQ(DirectionAngle(1, 1), float(Pi / 4));
    EXPECT_FLOAT_EQ(DirectionAngle(-1, 0), float(Pi));
    // VectorAngle gives a direction below the x axis as a positive angle: (1, -1) is 7pi/4, not
    // -pi/4.
    EXPECT_FLOAT_EQ(VectorAngle(1, -1), float(7 * Pi / 4));
    EXPECT_FLOAT_EQ(VectorAngle(0, -5), float(3 * Pi / 2));
    EXPECT_FLOAT_EQ(NormalizeAngle(float(-Pi / 2)), float(3 * Pi / 2));
    EXPECT_NEAR(NormalizeAngle(float(7 * Pi)), float(Pi), 1e-5);
    EXPECT_EQ(NormalizeAngle(0), 0.0f);
    // This is about 159154 whole turns. A float 2pi is off by 1.7e-7, which over so many turns
    // would add up to nearly 0.03, so the reduction needs a double.
    EXPECT_NEAR(NormalizeAngle(1e6f), std::fmod(1e6, TwoPi), 1e-6);

    // The shoelace terms of a counterclockwise unit square sum to its area.
    const float square[][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float area = 0;
    // The index wraps so that the last side closes the square. Each term is already halved, since
    // the plain cross products of this square would sum to 2.
    for (int i = 0; i < 4; ++i)
        area += ShoelaceTerm(square[i][0], square[i][1], square[(i + 1) % 4][0],
                             square[(i + 1) % 4][1]);
    EXPECT_FLOAT_EQ(area, 1.0f);
}

TEST(Utils, CircleBy3Points) {
    float cx, cy, r;
    ASSERT_TRUE(CircleBy3Points(1, 0, 0, 1, -1, 0, cx, cy, r));
    EXPECT_NEAR(cx, 0, 1e-6);
    EXPECT_NEAR(cy, 0, 1e-6);
    EXPECT_FLOAT_EQ(r, 1);
    // Far from the origin: relative coordinates keep the centre accurate.
    ASSERT_TRUE(CircleBy3Points(10003, 5000, 10000, 5003, 9997, 5000, cx, cy, r));
    EXPECT_FLOAT_EQ(cx, 10000);
    EXPECT_FLOAT_EQ(cy, 5000);
    EXPECT_FLOAT_EQ(r, 3);
    // Points on one line, or two equal ones, define no unique circle, and solving for the centre
    // would divide by zero.
    EXPECT_FALSE(CircleBy3Points(0, 0, 1, 1, 2, 2, cx, cy, r));  // collinear
    EXPECT_FALSE(CircleBy3Points(0, 0, 0, 0, 2, 2, cx, cy, r));  // coincident
}

// Counterclockwise sweep from a to b (radians) contains m.
bool SweepContains(double a, double b, double m) {
    // fmod keeps the sign of its first argument, so a whole turn is added and the remainder taken
    // again to land in 0 to 2pi. From 3pi/2 to 0 the difference -3pi/2 becomes a sweep of pi/2.
    const double sweep = std::fmod(std::fmod(b - a, TwoPi) + TwoPi, TwoPi);
    const double offset = std::fmod(std::fmod(m - a, TwoPi) + TwoPi, TwoPi);
    return offset <= sweep + 1e-5;
}

// Everything an arc's users rely on: angles of the right points, within -2pi..2pi,
// a sweep below a whole turn that passes the middle, first/second in ccw order.
void CheckArc(float xs, float ys, float xm, float ym, float xe, float ye,
              const ArcGeometryType &arc) {
    // With y pointing down the vertical difference is taken as cy - y, so a point above the centre
    // gets a positive angle: (0, -1) around the origin gives pi/2.
    auto angleOf = [&](float x, float y) { return std::atan2(double(arc.cy) - y, double(x) - arc.cx); };
    // An error in the angle moves the point by that error times the radius, so the tolerance grows
    // with r but never drops below 1e-4.
    const double tol = 1e-4 * std::max(1.0, double(arc.r));
    EXPECT_NEAR(arc.cx + arc.r * std::cos(arc.angle1), xs, tol);
    EXPECT_NEAR(arc.cy - arc.r * std::sin(arc.angle1), ys, tol);
    EXPECT_NEAR(arc.cx + arc.r * std::cos(arc.angle2), xe, tol);
    EXPECT_NEAR(arc.cy - arc.r * std::sin(arc.angle2), ye, tol);
    EXPECT_GE(arc.angle1, -TwoPi - 1e-6);
    EXPECT_LE(arc.angle1, TwoPi + 1e-6);
    EXPECT_GE(arc.angle2, -TwoPi - 1e-6);
    EXPECT_LE(arc.angle2, TwoPi + 1e-6);
    EXPECT_LT(std::fabs(double(arc.angle2) - arc.angle1), TwoPi);
    // The middle lies within the swept interval itself.
    const double lo = std::min(arc.angle1, arc.angle2), hi = std::max(arc.angle1, arc.angle2);
    const double m = angleOf(xm, ym);
    // The interval may be negative while atan2 yields -pi to pi, which is why the comparison works
    // modulo a turn. For -3pi/2 to 0 with the middle at pi, the offset 5pi/2 reduces to pi/2,
    // within the sweep of 3pi/2.
    EXPECT_TRUE(SweepContains(lo, hi, m)) << "middle " << m << " not in " << lo << ".." << hi;
    // First and second must bound the arc by themselves, without the angles. Exchanged, they would
    // sweep the rest of the circle and miss the middle.
    EXPECT_TRUE(SweepContains(angleOf(arc.firstX, arc.firstY), angleOf(arc.secondX, arc.secondY), m));
    // The box is that of the whole circle, so it reaches cx - r even for an arc on the right half.
    EXPECT_FLOAT_EQ(arc.box.minX, arc.cx - arc.r);
    EXPECT_FLOAT_EQ(arc.box.maxY, arc.cy + arc.r);
}

TEST(Utils, ArcBy3Points) {
    // Model coordinates, y downwards: (0, -1) is above the centre.
    struct Case {
        const char *name;
        float xs, ys, xm, ym, xe, ye;
        double angle1, angle2;
        bool swapped;  // first is the end point
    };
    // The sign of angle2 - angle1 carries the direction: pi/2 down to -pi/2 is clockwise, and
    // first is then the end point. In the last row (0, -1) is given as -3pi/2 and not pi/2, so
    // that the interval rises through -pi, where the middle lies, up to 0.
    const Case cases[] = {
        {"upper half, counterclockwise", 1, 0, 0, -1, -1, 0, 0, Pi, false},
        {"right half, clockwise", 0, -1, 1, 0, 0, 1, Pi / 2, -Pi / 2, true},
        {"lower half, counterclockwise through -pi/2", -1, 0, 0, 1, 1, 0, -Pi, 0, false},
        {"three quarters through pi", 0, -1, -1, 0, 1, 0, -3 * Pi / 2, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ArcGeometryType arc;
        ASSERT_TRUE(ArcBy3Points(c.xs, c.ys, c.xm, c.ym, c.xe, c.ye, arc));
        EXPECT_NEAR(arc.r, 1, 1e-6);
        EXPECT_NEAR(arc.angle1, c.angle1, 1e-5);
        EXPECT_NEAR(arc.angle2, c.angle2, 1e-5);
        // First and second are the input points themselves, not recomputed from the angles, so
        // they are compared without a tolerance.
        EXPECT_EQ(arc.firstX, c.swapped ? c.xe : c.xs);
        EXPECT_EQ(arc.secondX, c.swapped ? c.xs : c.xe);
        CheckArc(c.xs, c.ys, c.xm, c.ym, c.xe, c.ye, arc);
    }
    ArcGeometryType arc;
    EXPECT_FALSE(ArcBy3Points(0, 0, 1, 1, 2, 2, arc));

    // Random arcs of every orientation and size.
    std::mt19937 random(20240601);
    std::uniform_real_distribution<float> coordinate(-100, 100), angle(0, float(TwoPi));
    std::uniform_real_distribution<float> radius(0.5f, 50);
    for (int i = 0; i < 500; ++i) {
        const float cx = coordinate(random), cy = coordinate(random), r = radius(random);
        float a[3] = {angle(random), angle(random), angle(random)};
        // Points this close make the circle badly determined, and a middle next to an end could
        // fall on either side of it by rounding alone.
        if (std::fabs(a[0] - a[1]) < 0.05f || std::fabs(a[1] - a[2]) < 0.05f ||
            std::fabs(a[0] - a[2]) < 0.05f)
            continue;
        float x[3], y[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = cx + r * std::cos(a[k]);
            y[k] = cy - r * std::sin(a[k]);
        }
        SCOPED_TRACE(i);
        ASSERT_TRUE(ArcBy3Points(x[0], y[0], x[1], y[1], x[2], y[2], arc));
        CheckArc(x[0], y[0], x[1], y[1], x[2], y[2], arc);
    }
}

TEST(Utils, TurnAngleCandidateKeepsTheTurnAndItsNearTies) {
    // One run is a scan over candidates whose state is have, taken, best and list, all of which
    // start afresh here. The reference angle is 0, so the given degrees are the turns themselves.
    auto run = [](int turn, const std::vector<std::pair<int, double>> &candidates,
                  float &best, QString &list) {
        bool have = false, taken = false;
        best = -1;
        list.clear();
        for (const auto &[id, degrees] : candidates)
            TurnAngleCandidate(id, turn, have, taken, best, list, float(degrees * Pi / 180),
                               0);
    };
    float best;
    QString list;
    // A far candidate that is not taken must not replace the tie list of the kept one.
    run(1, {{1, 10}, {3, 100}, {2, 11}}, best, list);
    EXPECT_NEAR(best, 10 * Pi / 180, 1e-6);
    EXPECT_EQ(list, QString("1,2"));
    // A better candidate that is not a near tie starts the list again: 10 degrees drops 1 and
    // leaves only -2.
    run(1, {{1, 100}, {-2, 10}}, best, list);
    EXPECT_NEAR(best, 10 * Pi / 180, 1e-6);
    EXPECT_EQ(list, QString("-2"));
    // Turn -1 looks for the largest angle. 350 replaces 10, and the later 200 is neither better
    // nor near enough to be listed.
    run(-1, {{1, 10}, {2, 350}, {3, 200}}, best, list);
    EXPECT_NEAR(best, 350 * Pi / 180, 1e-5);
    EXPECT_EQ(list, QString("2"));
    // An equal turn keeps the earlier candidate and is a tie.
    run(1, {{4, 30}, {5, 30}}, best, list);
    EXPECT_EQ(list, QString("4,5"));
    bool have = true, taken = true;
    best = 1;
    list = "4";
    // The angle equals the kept best, so it is no improvement and taken, preset to true, has to be
    // cleared.
    TurnAngleCandidate(5, 1, have, taken, best, list, 1, 0);
    EXPECT_FALSE(taken);
    // Angles below the reference are measured the long way round.
    have = false;
    // 0.5 lies 0.5 below the reference 1.0, so the turn is 2pi - 0.5, about 5.78. With have false
    // the candidate is accepted whatever best held before.
    TurnAngleCandidate(7, 1, have, taken, best, list, 0.5f, 1.0f);
    EXPECT_TRUE(taken);
    EXPECT_NEAR(best, TwoPi - 0.5, 1e-6);
}

TEST(Utils, PolyPointLists) {
    PolyPointsType list;
    // Count says how many entries are in use, while the vector grows in blocks of 101 and its size
    // includes spare ones. Each call returns the zero-based index of the new point.
    int count = 0;
    EXPECT_EQ(AddPolyPoint(3, 4, count, list), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list.size(), 101u);
    EXPECT_EQ(list[0], QPoint(3, 4));
    for (int i = 2; i <= 102; ++i)
        EXPECT_EQ(AddPolyPoint(i, -i, count, list), i - 1);
    // The 102nd point no longer fits the first block, so a second one was added.
    EXPECT_EQ(list.size(), 202u);
    EXPECT_EQ(list[101], QPoint(102, -102));

    PolyPointsType five = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    // The bounds are counted from 1 and both are included, so 2 to 4 turns the points 2, 3, 4 into
    // 4, 3, 2.
    ReversePolyPoints(2, 4, five);
    EXPECT_EQ(five, (PolyPointsType{{1, 0}, {4, 0}, {3, 0}, {2, 0}, {5, 0}}));
    ReversePolyPoints(4, 9, five);  // clipped to the list
    EXPECT_EQ(five, (PolyPointsType{{1, 0}, {4, 0}, {3, 0}, {5, 0}, {2, 0}}));
    // A start beyond the end leaves the list as it is.
    ReversePolyPoints(3, 2, five);
    EXPECT_EQ(five[2], QPoint(3, 0));
}

TEST(Utils, SolveQuadratic) {
    struct Case {
        const char *name;
        double a, b, c, lo, hi;
    };
    // Roots come out in ascending order even when a is negative, and a single root fills both
    // outputs. An a that is negligible beside b must count as zero: with 1e-20 the second root
    // would be near -2e20, but the linear answer 0.5 is expected.
    const Case cases[] = {
        {"plain", 1, -3, 2, 1, 2},
        {"cancellation", 1, -1e8, 1, 1e-8, 1e8},
        {"negative a", -1, 0, 4, -2, 2},
        {"double root", 1, -2, 1, 1, 1},
        {"zero roots", 1, 0, 0, 0, 0},
        {"linear", 0, 2, -1, 0.5, 0.5},
        {"negligible a is linear", 1e-20, 2, -1, 0.5, 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double lo = 0, hi = 0;
        ASSERT_TRUE(SolveQuadratic(c.a, c.b, c.c, &lo, &hi));
        // In the cancellation row the textbook formula subtracts two nearly equal numbers and
        // gives about 7.45e-9 for 1e-8, far outside this tolerance. Dividing c by a times the
        // large root avoids the loss.
        EXPECT_NEAR(lo, c.lo, 1e-12 * std::max(1.0, std::fabs(c.lo)));
        EXPECT_NEAR(hi, c.hi, 1e-12 * std::max(1.0, std::fabs(c.hi)));
    }
    double lo, hi;
    EXPECT_FALSE(SolveQuadratic(1, 0, 1, &lo, &hi));  // complex roots
    EXPECT_FALSE(SolveQuadratic(0, 0, 1, &lo, &hi));  // no equation
    EXPECT_FALSE(SolveQuadratic(0, 0, 0, &lo, &hi));
    // NaN makes every ordered comparison false, so a check for a negative discriminant alone would
    // let it through.
    EXPECT_FALSE(SolveQuadratic(1, NAN, 1, &lo, &hi));
}

// ---------------------------------------------------------------------------
// Drawing

// Columns and rows of the pixels that differ from the background.
QRect InkBounds(const QImage &image, QRgb background) {
    // The bounds start inverted so that the first differing pixel sets all four. If right is still
    // -1 at the end, nothing was drawn and a null rectangle is returned.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Both corners belong to the rectangle, so a single pixel has width and height 1.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST(Utils, DrawAlignedTextPlacesTheText) {
    const QRect rect(20, 10, 200, 40);
    const QRgb background = qRgb(255, 255, 0);
    struct Case {
        char alignment;
        const char *text;
    };
    // L and R keep a margin of one blank, C centres, and an unknown letter starts at the left edge
    // without a margin. The last text is meant to be wider than the rectangle.
    const Case cases[] = {{'L', "HHH"}, {'C', "HHH"}, {'R', "HHH"}, {'X', "HHH"},
                          {'R', "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alignment);
        // This format has no transparency, so its pixels compare directly with qRgb values, whose
        // alpha is 255.
        QImage image(260, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font("DejaVu Sans");
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setBrush(QColor(background));
        painter.setPen(Qt::black);
        DrawAlignedText(QLatin1Char(c.alignment), rect, painter, c.text);
        const QFontMetrics metrics(painter.font());
        painter.end();

        // The rectangle is filled and nothing is drawn outside it but the text.
        EXPECT_EQ(image.pixel(rect.left(), rect.top()), background);
        // Right and bottom are the last pixels inside, here (219, 49), so the fill must reach
        // them.
        EXPECT_EQ(image.pixel(rect.right(), rect.bottom()), background);
        EXPECT_EQ(image.pixel(rect.left() - 1, rect.top()), qRgb(255, 255, 255));

        // The copy makes ink positions relative to the rectangle and leaves out anything drawn
        // beyond it.
        const QImage inside = image.copy(rect);
        const QRect ink = InkBounds(inside, background);
        ASSERT_FALSE(ink.isNull());
        const int blank = metrics.horizontalAdvance(' ');
        const int width = metrics.horizontalAdvance(c.text);
        const int slack = 3;  // side bearings of the glyphs
        switch (c.alignment) {
        case 'L':
            EXPECT_NEAR(ink.left(), blank, slack);
            break;
        case 'C':
            EXPECT_NEAR(ink.left() + ink.width() / 2.0, rect.width() / 2.0, slack);
            break;
        case 'R':
            // The last ink column is included in the rectangle, hence the + 1 to get its edge.
            // When text and margin do not fit, right alignment gives way and the text starts at
            // the left edge, so its beginning is what shows.
            if (width + blank <= rect.width())
                EXPECT_NEAR(ink.right() + 1, rect.width() - blank, slack);
            else
                EXPECT_LE(ink.left(), slack);  // never left of the rectangle
            break;
        default:
            EXPECT_LE(ink.left(), slack);
        }
        // Vertically centred capitals.
        EXPECT_NEAR((ink.top() + ink.bottom()) / 2.0, rect.height() / 2.0,
                    metrics.height() / 4.0);
    }
}

}  // namespace
