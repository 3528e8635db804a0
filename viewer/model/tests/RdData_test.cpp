/*
 * Exercises a token reader whose state is shared across the program: OpenDataFile starts a file,
 * ReadToken and the related reads move one common position through it, and CloseDataFile ends it.
 * The fixture writes the bytes of a case to a scratch file and opens that, so line ends and odd
 * bytes reach the reader unchanged. The same error string is passed from call to call, and the
 * tests fix both its wording and what later reads do to it.
 */
#include "viewer/model/RdData.h"

#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace viewer {
namespace {

class RdDataTest : public ::testing::Test {
  protected:
    // ASSERT_TRUE can stand only in a function returning void, so Open cannot hand back a result.
    void Open(const std::string &content) {
        std::string path = scratch.Root() + "data.cgs";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // OpenDataFile reads the file. Binary mode keeps CR LF as written.
        std::ofstream(path, std::ios::binary) << content;
        ASSERT_TRUE(OpenDataFile(path));
    }
    // Runs also after tests that closed the file themselves, so CloseDataFile has to accept a
    // second call.
    void TearDown() override { CloseDataFile(); }

    testing::ScratchFolder scratch;
};

TEST_F(RdDataTest, TokensAreCheckedByKind) {
    const struct {
        const char *line, *kind, *token, *error;
    } cases[] = {
        {"12,5", "R", "12.5", ""},
        {"12,5", "I", "12.5", "Line 1, positions 1 - 5.\rInteger value expected."},
        {"007", "I", "7", ""},
        {"0000000001", "I", "1", ""},
        {"000", "I", "0", ""},
        {"1234567890", "I", "1234567890", "Line 1, positions 1 - 11.\rInteger value expected."},
        {"-3", "I", "-3", "Line 1, positions 1 - 3.\rInteger value expected."},
        {"-3", "R", "-3", ""},
        {"1E-5", "R", "1E-5", ""},
        {"2.5e+3", "R", "2.5e+3", ""},
        {"1-2", "R", "1-2", "Line 1, positions 1 - 4.\rReal value expected."},
        {"1.2.3", "R", "1.2.3", "Line 1, positions 1 - 6.\rReal value expected."},
        {"  word  ", "A", "word", ""},
        {"#MATERIALS", "#materials", "#MATERIALS", ""},
        {"cells", "#points|#cells", "cells", "Line 1, positions 1 - 6.\r\"#points\" or \"#cells\" expected."},
        {"\tx\ty", "x", "x", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.line) + " as " + c.kind);
        Open(std::string(c.line) + "\n");
        std::string token, error;
        ReadToken(c.kind, token, error);
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(error, c.error);
        CloseDataFile();
    }
}

// A NaN or infinity is no error: the token becomes "0", the error text stays empty and NanFound is
// the one trace of it.
TEST_F(RdDataTest, NanAndInfReadAsZeroAndSetTheFlag) {
    Open("1 nan -INF\n");
    std::string token, error;
    ReadToken("R", token, error);
    EXPECT_FALSE(NanFound());
    ReadToken("R", token, error);
    EXPECT_EQ(token, "0");
    EXPECT_TRUE(NanFound());
    ReadToken("R", token, error);
    EXPECT_EQ(token, "0");
    EXPECT_EQ(error, "");
}

TEST_F(RdDataTest, EqualsSeparatorAndComments) {
    // The 6 behind "!" must never come back as a token, and the last line has no line end but
    // still counts. Reading past it empties the token as well as setting the error.
    Open("ID=12 block\n5 ! comment 6\r\n\n   \nlast");
    std::string a, b, c, d, e, error;
    ReadToken("ID=", a, error);
    ReadToken("I", b, error);
    ReadToken("A", c, error);
    ReadToken("I", d, error);
    ReadToken("A", e, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(a + "|" + b + "|" + c + "|" + d + "|" + e, "ID|12|block|5|last");
    ReadToken("A", e, error);
    EXPECT_EQ(error, "Unexpected end of file.");
    EXPECT_EQ(e, "");
    EXPECT_TRUE(DataEof());
}

TEST_F(RdDataTest, ErrorsCarryTheLastSectionName) {
    Open("#points\n#end\nmirror side\n");
    std::string token, error;
    ReadToken("A", token, error);
    ReadToken("A", token, error);
    // Without the "=" the rest of the line is returned, blank included: 11 characters, hence
    // positions 1 - 12.
    ReadToken("mirror=", token, error);
    EXPECT_EQ(token, "mirror side");
    ReadToken("A", token, error);  // the first error stays
    EXPECT_EQ(error, "Section  #points\rLine 3, positions 1 - 12.\r\"mirror\"= expected.");
    EXPECT_EQ(LinePrefix(), "Line 3.\r");
}

TEST_F(RdDataTest, QuotedAndBracketTexts) {
    // The opening quote must be the next thing after the blanks, so an "x" before it fails. Inner
    // blanks at both ends are trimmed, a nested bracket is refused, and a failed read leaves the
    // text empty.
    const struct {
        const char *line;
        bool quoted;
        const char *text, *error;
    } cases[] = {
        {"k \" a b \" rest", true, "a b", ""},
        {"k x \"a\"", true, "", "Line 1. Quatered text expected."},
        {"k \"open", true, "", "Line 1. Quatered text expected."},
        {"k ( Temperature, K )", false, "Temperature, K", ""},
        {"k (a (b) c)", false, "", "Line 1. Text in brackets expected."},
        {"k", false, "", "Line 1. Text in brackets expected."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        Open(std::string(c.line) + "\n");
        std::string key, text, error;
        ReadToken("A", key, error);
        if (c.quoted)
            ReadQuotedText(text, error);
        else
            ReadBracketText(text, error);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(error, c.error);
        CloseDataFile();
    }
}

TEST_F(RdDataTest, LinesOfAnyLengthKeepTheirBytes) {
    std::string longLine(200000, 'x');
    Open("a\r\n" + longLine + " \xE9\xFF tail\r\nplain\n");
    std::string token, error, line;
    ReadToken("A", token, error);
    ReadToken("A", token, error);
    EXPECT_EQ(token, longLine);
    ReadToken("A", token, error);
    EXPECT_EQ(token, "\xE9\xFF");
    EXPECT_TRUE(MoreOnLine());
    ReadToken("A", token, error);
    EXPECT_FALSE(MoreOnLine());
    ReadWholeLine(line);
    EXPECT_EQ(line, "plain");
    EXPECT_EQ(error, "");
    EXPECT_EQ(LineCount(), 3);
    // CR LF found at the start: every line counts two line-end bytes, the
    // last one too, though it ends in LF alone.
    EXPECT_EQ(ReadProgress(), float(double(3 + 200010 + 7) / double(3 + 200010 + 6)));
}

TEST_F(RdDataTest, NumberTexts) {
    double value = 0;
    EXPECT_TRUE(TokenToDouble("12,5", value));
    EXPECT_EQ(value, 12.5);
    EXPECT_TRUE(TokenToDouble("+1E-5", value));
    EXPECT_EQ(value, 1e-5);
    EXPECT_FALSE(TokenToDouble("1e", value));
    EXPECT_FALSE(TokenToDouble("", value));
    // A sign is accepted here, unlike in a token of kind I, and a number beyond 32 bits is refused
    // rather than wrapped.
    std::int32_t n = 0;
    EXPECT_TRUE(TokenToInt("-42", n));
    EXPECT_EQ(n, -42);
    EXPECT_FALSE(TokenToInt("99999999999", n));
}

}  // namespace
}  // namespace viewer
