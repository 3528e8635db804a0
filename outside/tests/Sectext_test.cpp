/*
 * Drives the text-file library through functions looked up by name, and checks either the bytes it
 * wrote or what it reads from bytes laid down by the test. Files and lists are reached through
 * integer handles: opening in mode 1 (read), 2 (write) or 3 (append) gives a positive handle, or 0
 * on failure. An open handle has one reading position, shared by line reads, word reads, number
 * reads and section searches. The order of calls within a test is therefore part of what it
 * checks.
 */
#include "outside/tests/OutsideTesting.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace outside_testing;

// The library as its binders see it: entries looked up by name.
struct Sectext {
    platform::SharedLibrary library;
    std::int32_t (*RwOpenFile)(const char16_t *, std::int32_t) = nullptr;
    std::int32_t (*RwIsFileOpen)(std::int32_t) = nullptr;
    // The text comes back as a bare pointer. The tests copy it at once, so they do not depend on
    // how long it stays readable.
    const char16_t *(*RwRead)(std::int32_t) = nullptr;
    const char16_t *(*RwWord)(std::int32_t) = nullptr;
    std::int32_t (*RwInteger)(std::int32_t) = nullptr;
    double (*RwDouble)(std::int32_t) = nullptr;
    std::int32_t (*RwWrite)(const char16_t *, std::int32_t) = nullptr;
    std::int32_t (*RwWriteLn)(const char16_t *, std::int32_t) = nullptr;
    // The 1-based number of the line last read from, and 0 before the first read.
    std::int32_t (*RwLineIndex)(std::int32_t) = nullptr;
    std::int32_t (*RwGoToSection)(const char16_t *, std::int32_t) = nullptr;
    std::int32_t (*RwCloseFile)(std::int32_t) = nullptr;
    std::int32_t (*RwListOpen)(const char16_t *, std::int32_t) = nullptr;
    std::int32_t (*RwIsListOpen)(std::int32_t) = nullptr;
    std::int32_t (*RwListMode)(std::int32_t) = nullptr;
    std::int32_t (*RwListSeekToStart)(std::int32_t) = nullptr;
    std::int32_t (*RwListMaxIndex)(std::int32_t) = nullptr;
    std::int32_t (*RwListCurrentIndex)(std::int32_t) = nullptr;
    // Returns the 1-based index of the section's line, unlike RwGoToSection, which answers just 1
    // or 0.
    std::int32_t (*RwListIndexToSection)(const char16_t *, std::int32_t) = nullptr;
    const char16_t *(*RwListRead)(std::int32_t) = nullptr;
    const char16_t *(*RwListWord)(std::int32_t) = nullptr;
    std::int32_t (*RwListWrite)(const char16_t *, std::int32_t) = nullptr;
    std::int32_t (*RwListClose)(std::int32_t) = nullptr;

    void Load() {
        LoadLibrary(library, "Sectext");
// Both the function type and the looked-up name come from the member, so a member must be spelled
// exactly like the library's entry.
#define BIND(name) name = Entry<decltype(name)>(library, #name)
        BIND(RwOpenFile);
        BIND(RwIsFileOpen);
        BIND(RwRead);
        BIND(RwWord);
        BIND(RwInteger);
        BIND(RwDouble);
        BIND(RwWrite);
        BIND(RwWriteLn);
        BIND(RwLineIndex);
        BIND(RwGoToSection);
        BIND(RwCloseFile);
        BIND(RwListOpen);
        BIND(RwIsListOpen);
        BIND(RwListMode);
        BIND(RwListSeekToStart);
        BIND(RwListMaxIndex);
        BIND(RwListCurrentIndex);
        BIND(RwListIndexToSection);
        BIND(RwListRead);
        BIND(RwListWord);
        BIND(RwListWrite);
        BIND(RwListClose);
#undef BIND
    }

    // An unexpected end shows up as "<null>" in the failed comparison. Where the end itself is
    // expected, the tests call RwRead directly and compare with nullptr.
    std::string Read(std::int32_t file) { return Text(RwRead(file)); }
    std::string Word(std::int32_t file) { return Text(RwWord(file)); }
};

class SectextTest : public ::testing::Test {
  protected:
    // A fatal failure here makes the framework skip the test body, so no test runs without its
    // library.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(rw.Load()); }
    Sectext rw;
    TempFolder folder;
};

TEST_F(SectextTest, EveryEntryTheBindersRequireResolves) {
    // Required by the phosphor library's binding (21) and used by its writers.
    const std::vector<const char *> phosphor = {
        "RwOpenFile", "RwRead", "RwListCurrentIndex", "RwWrite", "RwInteger", "RwDouble",
        "RwGoToSection", "RwWord", "RwListMaxIndex", "RwIsListOpen", "RwCloseFile",
        "RwListSeekToStart", "RwListOpen", "RwListRead", "RwListIndexToSection", "RwListWord",
        "RwListWrite", "RwListClose", "RwIsFileOpen", "RwLineIndex", "RwListMode", "RwWriteLn"};
    // Required by the circuit library's binding.
    const std::vector<const char *> circuit = {
        "RwIsFileOpen", "RwOpenFile", "RwRead", "RwWord", "RwWriteLn", "RwCloseFile", "RwInteger",
        "RwDouble", "RwLineIndex", "RwGoToSection", "RwIsListOpen", "RwListMode",
        "RwListSeekToStart", "RwListMaxIndex", "RwListCurrentIndex", "RwListOpen",
        "RwListIndexToSection", "RwListRead", "RwListWord", "RwListWrite", "RwListClose"};
    // The names are looked up afresh instead of testing the members of rw, so the lists stand on
    // their own as the record of what the binders ask for.
    for (const auto *list : {&phosphor, &circuit})
        for (const char *name : *list)
            EXPECT_NE(rw.library.Symbol(name), nullptr) << name;
}

TEST_F(SectextTest, WriteThenReadSectionsWordsAndLineIndices) {
    const std::u16string path = folder.File16("project.kvr");
    std::int32_t out = rw.RwOpenFile(path.c_str(), 2);
    ASSERT_GT(out, 0);
    EXPECT_EQ(rw.RwIsFileOpen(out), 1);
    for (const char16_t *line : {u"%Geometry", u"Version=3;", u"%END", u"%Electric", u"Version=6;",
                                 u"2", u"  17 0,5 -3", u"\tA=1  W=2", u"", u"last one", u"%END"})
        EXPECT_EQ(rw.RwWriteLn(line, out), 1);
    // RwWrite adds no line end, so this text and the " tail" after it form one line, which
    // RwWriteLn closes.
    EXPECT_EQ(rw.RwWrite(u"Ü", out), 1);
    EXPECT_EQ(rw.RwWriteLn(u" tail", out), 1);
    EXPECT_EQ(rw.RwCloseFile(out), 1);
    EXPECT_EQ(rw.RwIsFileOpen(out), 0);
    // The raw bytes show what reading back would hide: CR LF ends, blanks kept as given, and "Ü"
    // stored as the two UTF-8 bytes C3 9C.
    EXPECT_EQ(ReadBytes(folder.File("project.kvr")),
              "%Geometry\r\nVersion=3;\r\n%END\r\n%Electric\r\nVersion=6;\r\n2\r\n  17 0,5 -3\r\n"
              "\tA=1  W=2\r\n\r\nlast one\r\n%END\r\n\xC3\x9C tail\r\n");

    // The line numbers expected below count the lines just written: %Electric is 4, "2" is 6, the
    // line with 17 is 7, the empty line is 9, "last one" is 10 and the line with "tail" is 12.
    std::int32_t in = rw.RwOpenFile(path.c_str(), 1);
    ASSERT_GT(in, 0);
    // If the number were given out again, a late call with the closed handle would reach the new
    // file.
    EXPECT_NE(in, out) << "handles are not reused";
    EXPECT_EQ(rw.RwLineIndex(in), 0);
    // The search stops just behind the section's line, so the next read gives the first line under
    // it.
    ASSERT_EQ(rw.RwGoToSection(u"%Electric", in), 1);
    EXPECT_EQ(rw.RwLineIndex(in), 4);
    EXPECT_EQ(rw.Read(in), "Version=6;");
    EXPECT_EQ(rw.RwInteger(in), 2);
    EXPECT_EQ(rw.RwLineIndex(in), 6);
    EXPECT_EQ(rw.RwInteger(in), 17);
    EXPECT_DOUBLE_EQ(rw.RwDouble(in), 0.5);  // a comma is the decimal point
    EXPECT_EQ(rw.RwLineIndex(in), 7);
    // A line read after some of its words gives the rest of it.
    EXPECT_EQ(rw.Read(in), "-3");
    // Words run across line ends and skip empty lines.
    EXPECT_EQ(rw.Word(in), "A=1");
    EXPECT_EQ(rw.Word(in), "W=2");
    EXPECT_EQ(rw.Word(in), "last");
    EXPECT_EQ(rw.RwLineIndex(in), 10);
    EXPECT_EQ(rw.Word(in), "one");
    // Nothing but blanks left: the next line.
    EXPECT_EQ(rw.Read(in), "%END");
    EXPECT_EQ(rw.Read(in), "\xC3\x9C tail");
    EXPECT_EQ(rw.RwRead(in), nullptr);
    EXPECT_EQ(rw.RwWord(in), nullptr);
    // Reads that fail at the end do not push the index past the last line.
    EXPECT_EQ(rw.RwLineIndex(in), 12);
    EXPECT_EQ(rw.RwCloseFile(in), 1);
}

TEST_F(SectextTest, SectionSearchFindsEverySectionWhereverItStandsAndIsExact) {
    WriteBytes(folder.File("s.txt"), "%A\r\na1\r\n%BLOCKSPARAMETERS\r\n  %BLOCKS \t\r\nb1\r\n%C\r\nc1\r\n");
    const std::u16string path = folder.File16("s.txt");
    std::int32_t in = rw.RwOpenFile(path.c_str(), 1);
    ASSERT_GT(in, 0);
    // "%BLOCKS" is the line that holds exactly that name (blanks around it aside).
    ASSERT_EQ(rw.RwGoToSection(u"%BLOCKS", in), 1);
    EXPECT_EQ(rw.RwLineIndex(in), 4);
    EXPECT_EQ(rw.Read(in), "b1");
    // Missing: not found, and the position is kept.
    EXPECT_EQ(rw.RwGoToSection(u"%Missing", in), 0);
    // An empty name counts as not found and leaves the position alone too.
    EXPECT_EQ(rw.RwGoToSection(u"", in), 0);
    // Still 5, the line of "b1" read before the two failed searches.
    EXPECT_EQ(rw.RwLineIndex(in), 5);
    // Behind us (a section moved by a hand edit): found all the same, with the
    // file's line numbers; then the sections after it as before.
    ASSERT_EQ(rw.RwGoToSection(u"%A", in), 1);
    EXPECT_EQ(rw.RwLineIndex(in), 1);
    EXPECT_EQ(rw.Read(in), "a1");
    ASSERT_EQ(rw.RwGoToSection(u"%C", in), 1);
    EXPECT_EQ(rw.RwLineIndex(in), 6);
    ASSERT_EQ(rw.RwGoToSection(u"%BLOCKSPARAMETERS", in), 1);
    EXPECT_EQ(rw.RwLineIndex(in), 3);
    EXPECT_EQ(rw.RwCloseFile(in), 1);

    // A failed search in the middle of a line keeps the rest of that line too.
    WriteBytes(folder.File("w.txt"), "1 2 3\n%S\n");
    const std::u16string words = folder.File16("w.txt");
    in = rw.RwOpenFile(words.c_str(), 1);
    // Leaves "2 3" of the first line unread, which is the state the failed search has to preserve.
    EXPECT_EQ(rw.Word(in), "1");
    EXPECT_EQ(rw.RwGoToSection(u"%T", in), 0);
    EXPECT_EQ(rw.Word(in), "2");
    // A search that succeeds drops the unread "3". As %S is the last line, the read after it finds
    // the end.
    EXPECT_EQ(rw.RwGoToSection(u"%S", in), 1);
    EXPECT_EQ(rw.RwRead(in), nullptr);
    rw.RwCloseFile(in);
}

TEST_F(SectextTest, LineEndsLongLinesAndForeignBytes) {
    // Long enough to show up a line buffer of fixed size, which would cut or split the line.
    const std::string longLine(200000, 'x');
    // LF and CR LF alike, a byte-order mark dropped, a last line without its end,
    // and a byte that is not UTF-8 kept.
    WriteBytes(folder.File("in.txt"), "\xEF\xBB\xBF%S\ncrlf\r\nlf\n" + longLine + "\nbad\xFF" "byte\nno end");
    const std::u16string inPath = folder.File16("in.txt");
    std::int32_t in = rw.RwOpenFile(inPath.c_str(), 1);
    ASSERT_GT(in, 0);
    // Had the byte-order mark stayed on the first line, this exact search would not find %S.
    EXPECT_EQ(rw.RwGoToSection(u"%S", in), 1);
    // Holds copies, because the lines are still needed after the file is closed.
    std::vector<std::u16string> lines;
    // Only null ends the loop; an empty line would come back as an empty text and go on.
    while (const char16_t *line = rw.RwRead(in))
        lines.emplace_back(line);
    rw.RwCloseFile(in);
    // The search used up the %S line, which leaves crlf, lf, the long line, the one with the
    // foreign byte and the one without an end.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(Text(lines[0].c_str()), "crlf");
    EXPECT_EQ(Text(lines[1].c_str()), "lf");
    EXPECT_EQ(Text(lines[2].c_str()), longLine);
    EXPECT_EQ(Text(lines[4].c_str()), "no end");

    const std::u16string outPath = folder.File16("out.txt");
    std::int32_t out = rw.RwOpenFile(outPath.c_str(), 2);
    // The line with the foreign byte is checked by a round trip: FF must come out as the same
    // single byte, while the line's LF end becomes CR LF.
    EXPECT_EQ(rw.RwWriteLn(lines[3].c_str(), out), 1);
    EXPECT_EQ(rw.RwCloseFile(out), 1);
    EXPECT_EQ(ReadBytes(folder.File("out.txt")), "bad\xFF" "byte\r\n");
}

TEST_F(SectextTest, AppendAddsAndWriteReplaces) {
    WriteBytes(folder.File("a.txt"), "old\r\nunfinished");
    const std::u16string path = folder.File16("a.txt");
    // The old last line has no end. Append must close it first, or "unfinished%Glowmix" would
    // become one line and the section could not be found by its name.
    std::int32_t out = rw.RwOpenFile(path.c_str(), 3);
    ASSERT_GT(out, 0);
    EXPECT_EQ(rw.RwWriteLn(u"%Glowmix", out), 1);
    EXPECT_EQ(rw.RwCloseFile(out), 1);
    EXPECT_EQ(ReadBytes(folder.File("a.txt")), "old\r\nunfinished\r\n%Glowmix\r\n");

    const std::u16string fresh = folder.File16("new.txt");
    out = rw.RwOpenFile(fresh.c_str(), 3);  // append creates a missing file
    EXPECT_EQ(rw.RwWriteLn(u"one", out), 1);
    EXPECT_EQ(rw.RwCloseFile(out), 1);
    EXPECT_EQ(ReadBytes(folder.File("new.txt")), "one\r\n");

    // Mode 2 drops the old content at once, so one empty line leaves a file of just two bytes, CR
    // and LF.
    out = rw.RwOpenFile(path.c_str(), 2);
    EXPECT_EQ(rw.RwWriteLn(u"", out), 1);  // what the phosphor library's file clearing does
    EXPECT_EQ(rw.RwCloseFile(out), 1);
    EXPECT_EQ(ReadBytes(folder.File("a.txt")), "\r\n");
}

TEST_F(SectextTest, BadCallsFailWithoutHarm) {
    const std::u16string missing = folder.File16("missing.txt");
    // On Linux a directory can be opened for reading and fails only when read, so the refusal has
    // to come at the open.
    const std::u16string dir = platform::Utf8ToUtf16(folder.File(""));
    const std::u16string noFolder = folder.File16("no/such/folder.txt");
    EXPECT_EQ(rw.RwOpenFile(missing.c_str(), 1), 0);
    EXPECT_EQ(rw.RwOpenFile(dir.c_str(), 1), 0);
    // Writing creates a missing file but not the folders above it.
    EXPECT_EQ(rw.RwOpenFile(noFolder.c_str(), 2), 0);
    // 0 and 4 are the nearest values outside the modes 1 to 3.
    EXPECT_EQ(rw.RwOpenFile(missing.c_str(), 0), 0);
    EXPECT_EQ(rw.RwOpenFile(missing.c_str(), 4), 0);
    EXPECT_EQ(rw.RwOpenFile(nullptr, 1), 0);
    EXPECT_EQ(rw.RwOpenFile(u"", 2), 0);
    // 0 is what a failed open returns, so a caller that goes on without checking it gets null or 0
    // from these calls. The other two values were not handed out here.
    for (std::int32_t handle : {0, -1, 12345}) {
        EXPECT_EQ(rw.RwRead(handle), nullptr);
        EXPECT_EQ(rw.RwWord(handle), nullptr);
        EXPECT_EQ(rw.RwWriteLn(u"x", handle), 0);
        EXPECT_EQ(rw.RwGoToSection(u"%A", handle), 0);
        EXPECT_EQ(rw.RwLineIndex(handle), 0);
        EXPECT_EQ(rw.RwCloseFile(handle), 0);
        EXPECT_EQ(rw.RwListRead(handle), nullptr);
        EXPECT_EQ(rw.RwListClose(handle), 0);
    }

    const std::u16string path = folder.File16("f.txt");
    std::int32_t out = rw.RwOpenFile(path.c_str(), 2);
    EXPECT_EQ(rw.RwRead(out), nullptr);  // a file open for writing is not read
    EXPECT_EQ(rw.RwGoToSection(u"%A", out), 0);
    EXPECT_EQ(rw.RwWriteLn(nullptr, out), 1);  // no text: an empty line
    EXPECT_EQ(rw.RwCloseFile(out), 1);
    // The first close retired the handle, so a second one reports failure.
    EXPECT_EQ(rw.RwCloseFile(out), 0);

    WriteBytes(folder.File("n.txt"), "abc\n");
    const std::u16string numbers = folder.File16("n.txt");
    std::int32_t in = rw.RwOpenFile(numbers.c_str(), 1);
    EXPECT_EQ(rw.RwWriteLn(u"x", in), 0);  // nor is one open for reading written
    EXPECT_EQ(rw.RwGoToSection(nullptr, in), 0);
    // The failed conversion still uses up the word, so the double below meets the end of the file
    // and not "abc" again. A 0 from either call can mean a stored zero, a bad word or the end.
    EXPECT_EQ(rw.RwInteger(in), 0);  // "abc" is no number
    EXPECT_EQ(rw.RwDouble(in), 0.0);  // and nothing is left
    rw.RwCloseFile(in);
}

TEST_F(SectextTest, ListsHoldLinesInMemory) {
    const std::u16string path = folder.File16("list.txt");
    std::int32_t list = rw.RwListOpen(path.c_str(), 2);
    ASSERT_GT(list, 0);
    EXPECT_EQ(rw.RwIsListOpen(list), 1);
    EXPECT_EQ(rw.RwListMode(list), 2);
    for (const char16_t *line : {u"%A", u"1 2", u"%B", u"three"})
        EXPECT_EQ(rw.RwListWrite(line, list), 1);
    // Indices start at 1, so the highest index is also the number of lines held.
    EXPECT_EQ(rw.RwListMaxIndex(list), 4);
    EXPECT_EQ(rw.RwListClose(list), 1);
    EXPECT_EQ(rw.RwIsListOpen(list), 0);
    // Compared after the close, by which time the lines must have reached the file.
    EXPECT_EQ(ReadBytes(folder.File("list.txt")), "%A\r\n1 2\r\n%B\r\nthree\r\n");

    list = rw.RwListOpen(path.c_str(), 1);
    ASSERT_GT(list, 0);
    EXPECT_EQ(rw.RwListMode(list), 1);
    EXPECT_EQ(rw.RwListMaxIndex(list), 4);
    // Opening to read loads all four lines but stands before the first, hence 0.
    EXPECT_EQ(rw.RwListCurrentIndex(list), 0);
    EXPECT_EQ(rw.RwListIndexToSection(u"%B", list), 3);
    EXPECT_EQ(Text(rw.RwListRead(list)), "three");
    EXPECT_EQ(rw.RwListRead(list), nullptr);
    EXPECT_EQ(rw.RwListIndexToSection(u"%A", list), 1);  // behind us, found all the same
    EXPECT_EQ(rw.RwListSeekToStart(list), 1);
    EXPECT_EQ(rw.RwListIndexToSection(u"%A", list), 1);
    EXPECT_EQ(Text(rw.RwListWord(list)), "1");
    EXPECT_EQ(Text(rw.RwListWord(list)), "2");
    // Both words came from "1 2", so the current index is that line's, 2.
    EXPECT_EQ(rw.RwListCurrentIndex(list), 2);
    EXPECT_EQ(rw.RwListWrite(u"x", list), 0);  // read mode
    EXPECT_EQ(rw.RwListClose(list), 1);

    list = rw.RwListOpen(path.c_str(), 3);
    // In append mode the lines already in the file count from the start, before anything is
    // written.
    EXPECT_EQ(rw.RwListMaxIndex(list), 4);
    EXPECT_EQ(rw.RwListWrite(u"four", list), 1);
    EXPECT_EQ(rw.RwListClose(list), 1);
    // The four old lines appear once, with the new one behind them: closing must neither drop nor
    // repeat what was loaded.
    EXPECT_EQ(ReadBytes(folder.File("list.txt")), "%A\r\n1 2\r\n%B\r\nthree\r\nfour\r\n");

    const std::u16string missing = folder.File16("missing.txt");
    EXPECT_EQ(rw.RwListOpen(missing.c_str(), 1), 0);
    // The file exists, so only the mode can be the reason for the refusal.
    EXPECT_EQ(rw.RwListOpen(path.c_str(), 7), 0);
}

}  // namespace
