/*
 * Checks the reader and writer of the LED linking section against small texts built in memory and
 * files in a temporary folder. Sections are parsed into an OLedLinc, whose fields are checked
 * directly or turned back into text and compared. The cases cover the current version 3, the
 * upgrade of versions 1 and 2, names holding raw bytes, and the result code of each kind of failed
 * read.
 */
#include "circuit/LedLinkingSection.h"

#include "circuit/WText.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

int Read(OLedLinc &linc, const std::u16string &text) {
    TextSectionSource source(text);
    return ReadLedLinking(linc, source, u"%LedLinking");
}

// The count n is passed apart from the block lines, so the caller must keep the two in step. An
// empty %Electric section comes first, so the reader has to search for its own. TimeStep has a
// decimal comma: 1,5e-02 must read as 0.015.
std::u16string Version(int v, const std::u16string &blocks, int n) {
    return u"%Electric\n%END\n%LedLinking\nVersion=" + ToU16(std::to_string(v)) +
           u"\nCurrentSettings=1;\nChartTime=2.0000e+01;\nOther=3;\nMaxTime=5.0000e+02;\nTimeStep=1,5e-02;\nNblock=" +
           ToU16(std::to_string(n)) + u"\n" + blocks + u"%END\n";
}

}  // namespace

TEST(LedLinkingSection, BlockLineAndRoundTrip) {
    OLedLinc linc;
    ASSERT_EQ(Read(linc, Version(3, u"ID=3;Led=W1;Name=-;N=7;C=2;|c=1;a=20;\nID=4;Led=W1;Name=die;N=0;C=0;|  \n", 2)),
              0);
    EXPECT_EQ(linc.CurrentSettings, 1);
    EXPECT_DOUBLE_EQ(linc.ChartTime, 20);
    EXPECT_DOUBLE_EQ(linc.MaxTime, 500);
    EXPECT_DOUBLE_EQ(linc.TimeStep, 0.015);
    ASSERT_EQ(linc.Nblock(), 2);
    const OBlockLed &b = linc.Block(1);
    EXPECT_EQ(b.id, 3);
    EXPECT_EQ(b.ledTypeName, u"W1");
    EXPECT_EQ(b.name, u"-");
    EXPECT_EQ(b.N, 7);
    EXPECT_EQ(b.C, 2);
    EXPECT_EQ(b.settings, u"c=1;a=20;");
    EXPECT_EQ(linc.Block(2).name, u"die");
    EXPECT_EQ(linc.Block(2).settings, OBlockLed::DefaultSettings) << "blank settings";

    const std::u16string text = LedLinkingText(linc);
    OLedLinc back;
    ASSERT_EQ(Read(back, text), 0);
    EXPECT_EQ(LedLinkingText(back), text);

    QTemporaryDir folder;
    const std::u16string path = (folder.path() + "/p.kvr").toStdU16String();
    ASSERT_TRUE(WriteLedLinking(linc, path, u"%LedLinking"));
    // The same object is read into again, so blocks left over from the earlier read would show up
    // in the text compared.
    FileSectionSource file(path);
    ASSERT_EQ(ReadLedLinking(back, file, u"%LedLinking"), 0);
    EXPECT_EQ(LedLinkingText(back), text);
    EXPECT_FALSE(WriteLedLinking(linc, u"/nonexistent/p.kvr", u"%LedLinking"));
}

// Names read from bytes that are not UTF-8 ("R" 0xF6 "yalBlue") are saved as those bytes.
TEST(LedLinkingSection, NamesThatAreNotUtf8KeepTheirBytesOnSave) {
    OLedLinc linc;
    // A byte that is not valid UTF-8 is held as the lone surrogate 0xDC00 plus the byte, so 0xF6
    // becomes 0xDCF6.
    ASSERT_EQ(Read(linc, Version(3, u"ID=3;Led=R\xDCF6yalBlue;Name=D\xDCE9;N=1;C=0;|c=0;\n", 1)), 0);
    QTemporaryDir folder;
    const QString path = folder.path() + "/p.kvr";
    ASSERT_TRUE(WriteLedLinking(linc, path.toStdU16String(), u"%LedLinking"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("ID=3;Led=R\xF6yalBlue;Name=D\xE9;N=1;"));
    OLedLinc back;
    FileSectionSource source(path.toStdU16String());
    ASSERT_EQ(ReadLedLinking(back, source, u"%LedLinking"), 0);
    EXPECT_EQ(back.Block(1).ledTypeName, u"R\xDCF6yalBlue");
    EXPECT_EQ(back.Block(1).name, u"D\xDCE9");
}

TEST(LedLinkingSection, Version2SettingsUpgrade) {
    struct Case {
        const char16_t *settings;
        double phi, r;
    };
    // Version 2 holds phi in radians: 1.5708 * 180 / pi = 90.0002. An r of 2 or 4 becomes 100 / r,
    // giving 50 and 25, while 0.5 and a missing r both give 50.
    const Case cases[] = {{u"c=0;phi=1.5708;r=2;", 90.0002, 50},
                          {u"phi=0;r=0.5;", 0, 50},
                          {u"r=4;", 0, 25},
                          {u"c=0;a=3;", 0, 50}};
    for (const Case &c : cases) {
        SCOPED_TRACE(ToU8(c.settings));
        OLedLinc linc;
        ASSERT_EQ(Read(linc, Version(2, u"ID=1;Led=W;Name=-;N=0;C=0;|" + std::u16string(c.settings) + u"\n", 1)), 0);
        double phi = -1, r = -1;
        EXPECT_TRUE(GetParamDouble(linc.Block(1).settings, u"phi", phi));
        EXPECT_TRUE(GetParamDouble(linc.Block(1).settings, u"r", r));
        EXPECT_NEAR(phi, c.phi, 1e-3);
        EXPECT_DOUBLE_EQ(r, c.r);
    }
    // A version 1 block line ends without a bar or settings, so the block takes the defaults.
    OLedLinc v1;
    ASSERT_EQ(Read(v1, Version(1, u"ID=1;Led=W;Name=-;N=2;C=0;\n", 1)), 0);
    EXPECT_EQ(v1.Block(1).settings, OBlockLed::DefaultSettings);
    EXPECT_EQ(v1.Block(1).N, 2);
}

TEST(LedLinkingSection, FailuresLeaveNoBlocks) {
    struct Case {
        const char *name;
        std::u16string text;
        int result;
    };
    // The count of 2000000000 still fits an int, so it is refused for exceeding the lines present,
    // not for overflowing.
    const Case cases[] = {
        {"no section", u"%Electric\n%END\n", 2},
        {"no version", u"%LedLinking\nNblock=1\n", 3},
        {"version 4", u"%LedLinking\nVersion=4\nNblock=0\n%END\n", 4},
        {"no Nblock line", u"%LedLinking\nVersion=3\nMaxTime=1;\n", 3},
        {"count beyond the lines", u"%LedLinking\nVersion=3\nNblock=2000000000\nID=1;|c=0;\n%END\n", 5},
        {"no %END", u"%LedLinking\nVersion=3\nNblock=1\nID=1;|c=0;\n", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OLedLinc linc;
        // Blocks made beforehand prove that a failed read clears the object.
        linc.MakeBlocks(2);
        EXPECT_EQ(Read(linc, c.text), c.result);
        EXPECT_EQ(linc.Nblock(), 0);
    }
    OLedLinc linc;
    FileSectionSource missing(u"/nonexistent/p.kvr");
    EXPECT_EQ(ReadLedLinking(linc, missing, u"%LedLinking"), 1);
}
