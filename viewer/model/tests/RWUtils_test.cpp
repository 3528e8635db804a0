/*
 * Exercises a binary stream layer whose Bs calls both write and read, depending on how the stream
 * was opened. Small fields gather in chunks with a four-byte length in front; long strings and
 * section headers stand between chunks, and closing writes an end mark. Damaged input latches a
 * status, after which reads give zeros, and it can be checked once at the end. Misuse and disk
 * failures throw FatalErrorException instead. Stream, status and selected channel are state shared
 * by the calls, so sections must be nested and read in the order they were written.
 */
#include "viewer/model/RWUtils.h"

#include "foundation/FDialogs.h"
#include "platform/testing/FileSizeLimit.h"
#include "viewer/model/DebugProc.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/resource.h>

namespace viewer {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::RecordingDialogs;

// Starts and leaves each test with the stream layer initialised, so that a stream or error left by
// one test, some of which end in a throw, does not reach the next.
class RWUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override { BsInit(); }
    void TearDown() override { BsInit(); }

    std::string File(const char *name) const { return scratch.Root() + name; }

    Bytes Contents(const std::string &path) const {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Bypasses the stream layer to plant damaged files. The temporary stream closes at the end of
    // the statement, so the bytes are on file before the reader opens it.
    void WriteBytes(const std::string &path, const Bytes &bytes) const {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }

    testing::ScratchFolder scratch;
    RecordingDialogs dialogs;
};

Bytes Le32(std::uint32_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}; }

Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The end mark is an ordinary short string: kind 1, length 4, then the characters, 6 bytes behind
// the chunk length.
const Bytes EndChunk = Le32(6) + Bytes{1, 4} + Text("$END");

TEST_F(RWUtilsTest, EmptyStreamIsOneEndChunk) {
    BsOpen(BsWrite, File("empty"));
    BsClose();
    EXPECT_EQ(Contents(File("empty")), EndChunk);
    BsOpen(BsRead, File("empty"));
    BsClose();
    EXPECT_TRUE(BsOk());
}

// Up to 255 characters the length takes one byte, up to 65535 two, and beyond that four. The 6 in
// the first two chunk lengths is the end mark, which shares their chunk.
TEST_F(RWUtilsTest, StringKindsByLength) {
    const struct {
        std::size_t length;
        Bytes layout;  // without the characters
    } cases[] = {{255, Le32(2 + 255 + 6) + Bytes{1, 255}},
                 {256, Le32(3 + 256 + 6) + Bytes{2, 0, 1}},
                 {65536, Le32(5) + Bytes{3, 0, 0, 1, 0}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'q');
        BsOpen(BsWrite, File("s"));
        BsString(text);
        BsClose();
        // A string of kind 3 puts only its 5-byte head in a chunk and the characters raw behind
        // it, so the end mark needs a chunk of its own.
        Bytes expected = c.layout + Text(text) + (c.length > 65535 ? EndChunk : Bytes{1, 4} + Text("$END"));
        EXPECT_EQ(Contents(File("s")), expected);

        std::string back;
        BsOpen(BsRead, File("s"));
        BsString(back);
        BsClose();
        EXPECT_TRUE(BsOk());
        EXPECT_EQ(back, text);

        // Skipping must stop exactly behind the characters, or the close would not find the end
        // mark.
        BsOpen(BsRead, File("s"));
        BsSkipString();
        BsClose();
        EXPECT_TRUE(BsOk());
    }
}

TEST_F(RWUtilsTest, ChunksHoldAtMost65533BytesOfSmallFields) {
    BsOpen(BsWrite, File("big"));
    for (int i = 0; i < 65534; ++i) {
        std::uint8_t b = std::uint8_t(i);
        BsByte(b);
    }
    BsClose();
    Bytes bytes = Contents(File("big"));
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), Le32(65533));
    BsOpen(BsRead, File("big"));
    bool same = true;
    for (int i = 0; i < 65534; ++i) {
        std::uint8_t b = 0;
        BsByte(b);
        same = same && b == std::uint8_t(i);
    }
    BsClose();
    EXPECT_TRUE(same);
    EXPECT_TRUE(BsOk());
}

TEST_F(RWUtilsTest, FieldsAndNestedSectionsRoundTrip) {
    std::int32_t i = -7;
    std::uint32_t c = 0xFEDCBA98;
    std::uint16_t w = 0xBEEF;
    std::uint8_t b = 200;
    bool flag = true;
    char ch = 'x';
    float f = -1.5f;
    double d = 1e-300;
    std::string s = "line\rnext";
    // The explicit length 9 keeps the zero byte and what follows it; a plain C string would end
    // after rich.
    QByteArray blob("rich\0text", 9);
    BsOpen(BsWrite, File("rt"));
    BsBeginSection("Outer");
    BsInteger(i);
    BsBeginSection("Skipped");
    BsDouble(d);
    BsString(s);
    BsEndSection();
    BsMark("Light");
    BsCardinal(c);
    BsWord(w);
    BsByte(b);
    BsBoolean(flag);
    BsChar(ch);
    BsSingle(f);
    BsBlob(blob);
    BsString(s);
    BsEndSection();
    BsClose();

    std::int32_t i2 = 0;
    std::uint32_t c2 = 0;
    std::uint16_t w2 = 0;
    std::uint8_t b2 = 0;
    bool flag2 = false;
    char ch2 = 0;
    float f2 = 0;
    std::string s2;
    QByteArray blob2;
    BsOpen(BsRead, File("rt"));
    BsBeginSection("Outer");
    BsInteger(i2);
    BsBeginSection("Skipped");
    // Jumps over the double and the string by the end kept in the section header. The section is
    // still open afterwards and must be ended.
    BsSkipSection();
    BsEndSection();
    BsMark("Light");
    BsCardinal(c2);
    BsWord(w2);
    BsByte(b2);
    BsBoolean(flag2);
    BsChar(ch2);
    BsSingle(f2);
    BsBlob(blob2);
    BsString(s2);
    BsEndSection();
    BsClose();
    EXPECT_TRUE(BsOk());
    EXPECT_EQ(i2, i);
    EXPECT_EQ(c2, c);
    EXPECT_EQ(w2, w);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(flag2, flag);
    EXPECT_EQ(ch2, ch);
    EXPECT_EQ(f2, f);
    EXPECT_EQ(blob2, blob);
    EXPECT_EQ(s2, s);
}

// A reader that takes less of a section than was written (a model reading a
// view file's frames, an older reader) still finds what follows it.
TEST_F(RWUtilsTest, EndingASectionLeavesTheReaderAtItsEndWhateverWasRead) {
    std::string big(70000, 'x');
    BsOpen(BsWrite, File("partial"));
    for (int n = 1; n <= 3; ++n) {
        BsBeginSection("Part");
        std::int32_t v = n;
        BsInteger(v);
        BsString(big);
        BsBeginSection("Inner");
        BsInteger(v);
        BsEndSection();
        BsInteger(v);
        BsEndSection();
    }
    std::int32_t last = 99;
    BsInteger(last);
    BsClose();

    struct Case {
        const char *name;
        int fieldsRead;  // 0 nothing, 1 the first integer, 2 and the long string
    } cases[] = {{"nothing read", 0}, {"part of a chunk", 1}, {"past a raw block", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BsOpen(BsRead, File("partial"));
        for (int n = 1; n <= 3; ++n) {
            BsBeginSection("Part");
            std::int32_t v = 0;
            std::string s;
            if (c.fieldsRead >= 1)
                BsInteger(v);
            if (c.fieldsRead >= 2)
                BsString(s);
            // Ending moves to the recorded end, dropping whatever is left of a chunk, so the next
            // Part starts in the right place even when nothing was read.
            BsEndSection();
            if (c.fieldsRead >= 1) {
                EXPECT_EQ(v, n);
            }
        }
        std::int32_t end = 0;
        BsInteger(end);
        BsClose();
        EXPECT_TRUE(BsOk()) << BsErrorText();
        EXPECT_EQ(end, 99);
    }

    // A reader that takes more than the section holds reads the next item as
    // its own: the file is not what it expects.
    BsOpen(BsRead, File("partial"));
    BsBeginSection("Part");
    std::int32_t v = 0;
    std::string s;
    BsInteger(v);
    BsString(s);
    BsBeginSection("Inner");
    BsInteger(v);
    BsInteger(v);
    BsEndSection();
    // Part is still open, so the stream is released, not closed; the error text can still be read
    // afterwards.
    BsRelease();
    EXPECT_EQ(BsErrorText(), "Invalid file format.");
}

TEST_F(RWUtilsTest, SectionHeaderFollowsThePendingChunkAndItsEndIsPatched) {
    BsOpen(BsWrite, File("sec"));
    // 25 integers leave 100 bytes pending. They must reach the file before the header, which is
    // not part of a chunk.
    for (int k = 0; k < 25; ++k) {
        std::int32_t v = k;
        BsInteger(v);
    }
    BsBeginSection("S");
    std::uint8_t b = 9;
    BsByte(b);
    BsEndSection();
    BsClose();
    Bytes bytes = Contents(File("sec"));
    // A chunk of 4 + 100, the header of name length, name and 8-byte end, a chunk of 4 + 1, then
    // the end mark: 129 bytes.
    ASSERT_EQ(bytes.size(), 4 + 100 + 1 + 1 + 8 + 5 + EndChunk.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), Le32(100));
    EXPECT_EQ(bytes[104], 1);
    EXPECT_EQ(bytes[105], 'S');
    // The end field holds the file size reached when the section ended.
    EXPECT_EQ(Bytes(bytes.begin() + 106, bytes.begin() + 114), Le32(119) + Le32(0));
}

TEST_F(RWUtilsTest, WrongSectionNameLatchesInvalidFormat) {
    BsOpen(BsWrite, File("w"));
    BsBeginSection("Frame");
    std::int32_t v = 5;
    BsInteger(v);
    BsEndSection();
    BsClose();

    BsOpen(BsRead, File("w"));
    BsBeginSection("Category");
    // Start values other than the expected 0, empty and blank show that failed reads overwrite
    // their targets.
    std::int32_t back = 99;
    std::string text = "kept?";
    char ch = 'x';
    BsInteger(back);
    BsString(text);
    BsChar(ch);
    // The section counts as open although its name did not match, so the pair stays balanced and
    // nothing throws.
    BsEndSection();
    BsClose();
    EXPECT_FALSE(BsOk());
    EXPECT_EQ(back, 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(ch, ' ');
    EXPECT_EQ(BsErrorText(), "Invalid file format.");
    BsShowError();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Invalid file format.");
}

// Damaged streams: status 2, zeros, nothing read past the end, no allocation
// from a length the file holds.
TEST_F(RWUtilsTest, DamagedStreamsReadAsInvalidFormat) {
    const struct {
        const char *name;
        Bytes bytes;
    } cases[] = {
        {"chunk length 0", Le32(0) + Bytes{1, 2, 3, 4}},
        {"chunk length 65536", Le32(65536) + Bytes(10, 0)},
        {"negative chunk length", Le32(0xFFFFFFFF) + Bytes(10, 0)},
        {"chunk ends early", Le32(8) + Bytes{1, 0}},
        {"string longer than the file", Le32(5) + Bytes{3, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"negative string length", Le32(5) + Bytes{3, 0, 0, 0, 0x80}},
        {"string kind 4", Le32(2) + Bytes{4, 0}},
        {"value straddles chunks", Le32(2) + Bytes{1, 2} + Le32(2) + Bytes{3, 4}},
        {"no end mark", Le32(4) + Bytes{7, 0, 0, 0}},
        {"empty file", Bytes{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(File("bad"), c.bytes);
        BsOpen(BsRead, File("bad"));
        // Reads may go on after the first failure, so one look at the status after the close is
        // enough. An integer split over two chunks is refused, because a value must lie whole in
        // one chunk.
        std::int32_t v = 1;
        BsInteger(v);
        std::string s = "x";
        BsString(s);
        BsClose();
        EXPECT_EQ(BsStatus(), BsBadFormat);
        EXPECT_EQ(s, "");
    }
}

TEST_F(RWUtilsTest, DamagedSectionHeadersReadAsInvalidFormat) {
    const struct {
        const char *name;
        // A header for S takes 10 bytes, so an end of 2 lies inside it and 10 means an empty
        // section. In the last case the blob claims 100000 bytes that the file does not have.
        Bytes bytes;
    } cases[] = {
        {"end beyond the file", Bytes{1, 'S'} + Le32(1000) + Le32(0) + EndChunk},
        {"end before the header", Bytes{1, 'S'} + Le32(2) + Le32(0) + EndChunk},
        {"header cut", Bytes{9, 'S'}},
        {"blob longer than the file", Bytes{1, 'S'} + Le32(10) + Le32(0) + Le32(100000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(File("bad"), c.bytes);
        BsOpen(BsRead, File("bad"));
        BsBeginSection("S");
        QByteArray blob("x");
        BsBlob(blob);
        BsSkipSection();
        BsEndSection();
        BsClose();
        EXPECT_EQ(BsStatus(), BsBadFormat);
    }
}

// Writes or reads the same fields: one routine serves both directions.
void FrameLike(std::string &name, std::int32_t &count, QByteArray &blob) {
    BsBeginSection("Frame");
    BsString(name);
    BsInteger(count);
    BsBeginSection("Values");
    for (int k = 0; k < 50; ++k) {
        double v = k * 0.5;
        BsDouble(v);
    }
    BsEndSection();
    BsMark("Blob");
    BsBlob(blob);
    BsEndSection();
}

TEST_F(RWUtilsTest, FlippedBytesNeverCrashTheReader) {
    std::string name(300, 'n');
    std::int32_t count = 7;
    QByteArray blob(1000, 'b');
    BsOpen(BsWrite, File("good"));
    FrameLike(name, count, blob);
    BsClose();
    const Bytes good = Contents(File("good"));

    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 2000; ++round) {
        Bytes bad = good;
        // One to three bytes change; the XOR value runs from 1 to 255, since 0 would leave the
        // byte as it was.
        for (int flips = 1 + int(next() % 3); flips > 0; --flips)
            bad[next() % bad.size()] ^= std::uint8_t(1 + next() % 255);
        // Every tenth round also cuts the file, by at least one byte and perhaps down to nothing,
        // as the remainder is below the size.
        if (round % 10 == 0)
            bad.resize(next() % bad.size());
        WriteBytes(File("bad"), bad);
        BsOpen(BsRead, File("bad"));
        std::string n;
        std::int32_t c = 0;
        QByteArray b;
        try {
            FrameLike(n, c, b);
            BsClose();
        } catch (const FatalErrorException &) {
            // An end without a section is a caller bug, not reachable from data.
            ADD_FAILURE() << "round " << round;
        }
        // A cut file must fail for want of its end. Flips alone may only alter a value, such as a
        // double, and pass unnoticed, so nothing is asserted for them.
        if (round % 10 == 0) {
            EXPECT_FALSE(BsOk()) << "cut stream read as whole, round " << round;
        }
    }
}

TEST_F(RWUtilsTest, ChannelsWorkIndependently) {
    BsOpen(BsWrite, File("one"));
    // Calls act on the selected channel only, so stream one stays open with its position while two
    // is written.
    BsSelectChannel(2);
    BsOpen(BsWrite, File("two"));
    std::int32_t two = 2;
    BsInteger(two);
    BsClose();
    BsSelectChannel(1);
    std::int32_t one = 1;
    BsInteger(one);
    BsClose();

    BsOpen(BsRead, File("one"));
    BsSelectChannel(2);
    BsOpen(BsRead, File("two"));
    std::int32_t v = 0;
    BsInteger(v);
    EXPECT_EQ(v, 2);
    BsClose();
    BsSelectChannel(1);
    BsInteger(v);
    EXPECT_EQ(v, 1);
    BsClose();
    EXPECT_TRUE(BsOk());
}

TEST_F(RWUtilsTest, UnbalancedSectionsAbortTheOperation) {
    BsOpen(BsWrite, File("open"));
    BsBeginSection("S");
    try {
        BsClose();
        FAIL() << "no error";
    } catch (const FatalErrorException &e) {
        EXPECT_STREQ(e.what(), "Invalig global sect on close.");
    }
    // A stream closed with a section open is not whole: no file is made.
    EXPECT_FALSE(std::filesystem::exists(File("open")));
    BsOpen(BsWrite, File("closed"));
    BsClose();
    BsOpen(BsRead, File("closed"));
    // No section is open, so this is a caller's error and throws, unlike damaged data, which only
    // sets the status. The next open works although this stream was never closed.
    EXPECT_THROW(BsSkipSection(), FatalErrorException);
    BsOpen(BsWrite, File("none"));
    EXPECT_THROW(BsEndSection(), FatalErrorException);
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[1].text, "Invalig global sect on skip.");
    EXPECT_EQ(dialogs.shown[0].caption, "");
}

TEST_F(RWUtilsTest, VanishedTemporaryStreamFailsTheOperation) {
    InitWorkDirAt(scratch.Root(), 1);
    try {
        // Stream 7 was never written. A missing temporary stream is fatal, and does not wait in
        // the status as damaged content does.
        BsOpenTemp(BsRead, 7);
        FAIL() << "no error";
    } catch (const FatalErrorException &e) {
        EXPECT_EQ(std::string(e.what()), "Can't open file " + TempFileName(7));
    }
}

// Going over the file size limit normally ends the process by SIGXFSZ; ignored, it lets the write
// fail with an error that the stream layer can report.
TEST_F(RWUtilsTest, WriteThatMissesTheDiskFailsAndDeletesThePartialFile) {
    // A file size limit makes the disk refuse bytes part-way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // Only the soft limit is lowered, so the old one can be put back without privileges. The
    // 100000 doubles need 800000 bytes and hit it part-way.
    limit.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string error;
    BsOpen(BsWrite, File("full"));
    try {
        for (int k = 0; k < 100000; ++k) {
            double v = k;
            BsDouble(v);
        }
        BsClose();
    } catch (const FatalErrorException &e) {
        error = e.what();
    }
    // Restored before the checks, so that later file writing in this process is not cut as well.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(error, "Stream write error.\nCan not write file " + File("full") + ": File too large.");
    EXPECT_FALSE(std::filesystem::exists(File("full")));
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(File("full")).parent_path()));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, DlgError);
}

// A temporary stream the disk refuses to park again keeps the one parked
// before, whether the cut comes early or in the last piece written on close.
TEST_F(RWUtilsTest, AFailedParkKeepsTheStreamParkedBefore) {
    InitWorkDirAt(scratch.Root(), 1);
    // 100000 doubles overrun the limit while values are still being written. 60 doubles are 480
    // bytes, which fit in one chunk and so reach the disk only on close, over the limit of 300.
    const struct {
        const char *name;
        int values;
        rlim_t limit;
    } cases[] = {{"early", 100000, 1000}, {"on close", 60, 300}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BsOpenTemp(BsWrite, 3);
        std::int32_t parked = 42;
        BsInteger(parked);
        BsClose();
        const Bytes before = Contents(TempFileName(3));
        {
            platform::testing::FileSizeLimit limit(c.limit);
            BsOpenTemp(BsWrite, 3);
            EXPECT_THROW(
                {
                    for (int k = 0; k < c.values; ++k) {
                        double v = k;
                        BsDouble(v);
                    }
                    BsClose();
                },
                FatalErrorException);
        }
        EXPECT_EQ(Contents(TempFileName(3)), before);
        BsOpenTemp(BsRead, 3);
        std::int32_t back = 0;
        BsInteger(back);
        BsClose();
        EXPECT_TRUE(BsOk());
        EXPECT_EQ(back, 42);
        EXPECT_FALSE(std::filesystem::exists(TempFileName(3) + ".new"));
    }
}

TEST_F(RWUtilsTest, WholeArraysHaveTheBytesOfSingleFields) {
    // Enough values to cross several chunks, after an odd lead-in.
    std::vector<double> doubles(30000);
    std::vector<std::int32_t> integers(25000);
    for (std::size_t i = 0; i < doubles.size(); ++i)
        doubles[i] = 0.5 * double(i) - 7;
    for (std::size_t i = 0; i < integers.size(); ++i)
        integers[i] = std::int32_t(i * 7919) - 100000;
    // The lead byte shifts the doubles: 65532 bytes remain in the first chunk, room for 8191 whole
    // doubles and 4 bytes over. No value is split, so the bulk calls must end chunks at the same
    // places as single fields.
    std::uint8_t lead = 3;
    BsOpen(BsWrite, File("single"));
    BsByte(lead);
    for (double &d : doubles)
        BsDouble(d);
    for (std::int32_t &v : integers)
        BsInteger(v);
    BsClose();
    BsOpen(BsWrite, File("bulk"));
    BsByte(lead);
    BsDoubles(doubles.data(), doubles.size());
    BsIntegers(integers.data(), integers.size());
    BsClose();
    ASSERT_EQ(Contents(File("single")), Contents(File("bulk")));

    std::vector<double> doublesBack(doubles.size());
    std::vector<std::int32_t> integersBack(integers.size());
    // The file written field by field is read back in bulk, so the two ways can be mixed.
    BsOpen(BsRead, File("single"));
    BsByte(lead);
    BsDoubles(doublesBack.data(), doublesBack.size());
    BsIntegers(integersBack.data(), integersBack.size());
    BsClose();
    EXPECT_TRUE(BsOk());
    EXPECT_EQ(doublesBack, doubles);
    EXPECT_EQ(integersBack, integers);

    // Past the end of a short file: the status is set and the rest reads 0.
    Bytes shortFile = Contents(File("single"));
    // Half of some 340000 bytes ends within the 240000 of doubles, so no integer is left. The
    // arrays still hold good values from the read above, and the last integer must be overwritten
    // with 0.
    shortFile.resize(shortFile.size() / 2);
    WriteBytes(File("short"), shortFile);
    BsOpen(BsRead, File("short"));
    BsByte(lead);
    BsDoubles(doublesBack.data(), doublesBack.size());
    BsIntegers(integersBack.data(), integersBack.size());
    EXPECT_EQ(BsStatus(), BsBadFormat);
    BsRelease();
    EXPECT_EQ(integersBack.back(), 0);
}

}  // namespace
}  // namespace viewer
