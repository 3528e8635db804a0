/*
 * Checks the Ser functions, which pass values to and from a keyed text section or a binary stream,
 * so that one routine serves both saving and loading. SerOpen picks mode, target and section;
 * SerKey starts a text record; the value calls follow in a fixed order; SerClose writes or checks
 * the end. The open target and the first error are state shared by the calls, and the error stays
 * readable after closing. RWUtilsTest therefore begins a test in the closed state, with a
 * temporary folder and a dialog service that records boxes instead of showing them.
 */
#include "foundation/RWUtils.h"

#include "foundation/FDialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Answers every box and records it.
class RecordingDialogs final : public DialogService {
  public:
    struct Shown {
        int kind;
        QString text, caption;
    };
    std::vector<Shown> shown;
    int ShowDialogBox(QWidget *, int kind, const QString &text, const QString &caption) override {
        shown.push_back({kind, text, caption});
        return MrOk;
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
};

// Opened without text translation, so \r\n reaches the comparison unchanged. A file that cannot be
// opened gives an empty string, so a missing golden shows up as a mismatch.
std::string ReadBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::string();
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The assertions end only this helper: a caller goes on after a failed write, with the failure
// recorded.
void WriteBytes(const QString &path, const std::string &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// Goldens live in the source tree, whose path the build compiles in.
QString GoldenPath(const char *name) {
    return QStringLiteral(LUCIDRA_SOURCE_DIR "/foundation/tests/golden/") + QLatin1String(name);
}

// One value of every kind, exchanged by one symmetric routine as the layers do.
struct Sample {
    std::int32_t integer = 0;
    TColor color = 0;
    std::uint32_t cardinal = 0;
    std::uint8_t byte = 0;
    std::uint16_t word = 0;
    float single = 0;
    double real = 0;
    float x = 0, y = 0;
    bool flag = false;
    QChar letter;
    QString text, unicode;
    std::int32_t runtime = 0;
    std::uint32_t trailing = 0;
};

// The order of the calls is the format: reading needs the same keys and values in the same
// sequence as writing. Values after a SerKey share its line, so Small holds two numbers, 255 and
// 65535 for Filled. A new field has to be added here, in Filled and in ExpectSame, and it changes
// the golden.
void Exchange(Sample &v) {
    SerKey("Integer");
    SerInteger(v.integer);
    SerKey("Color");
    SerColor(v.color);
    SerKey("Cardinal");
    SerCardinal(v.cardinal);
    SerKey("Small");
    SerByte(v.byte);
    SerWord(v.word);
    SerKey("Reals");
    SerSingle(v.single);
    SerDouble(v.real);
    SerKey("Point");
    SerPoint(v.x, v.y);
    SerKey("Flag");
    SerBoolean(v.flag);
    SerChar(v.letter);
    SerKey("Text");
    SerString(v.text);
    SerString(v.unicode);
    // Absent from text, where the next token is already trailing, but present in a stream. A text
    // read that consumed a token here would take the 7 meant for trailing.
    SerRuntimeInt(v.runtime);
    SerCardinal(v.trailing);  // on the "Text" line, without a key of its own
}

Sample Filled() {
    Sample v;
    v.integer = -123456;
    v.color = 0x00FF8040;
    v.cardinal = 4000000000u;
    v.byte = 255;
    v.word = 65535;
    // Ten decimals, 0.1000000015, are enough to read back the same float.
    v.single = 0.1f;
    // Nine significant digits, within the ten that the text form keeps; pi would not come back
    // equal.
    v.real = -123456.789;
    v.x = 2;
    v.y = 3;
    v.flag = true;
    v.letter = QLatin1Char('S');
    v.text = "it's";
    // Non-ASCII text and a byte that is not UTF-8 (carried as U+DCE9) must survive.
    v.unicode = QString::fromUtf16(u"\u00B5m \u03A9") + QChar(0xDCE9);
    v.runtime = 77;
    v.trailing = 7;
    return v;
}

// The runtime field is left out because text does not carry it; the round-trip tests check it
// themselves. Floats are compared with ==, for which -0 equals 0, so the sign needs a check of its
// own.
void ExpectSame(const Sample &a, const Sample &b) {
    EXPECT_EQ(a.integer, b.integer);
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.cardinal, b.cardinal);
    EXPECT_EQ(a.byte, b.byte);
    EXPECT_EQ(a.word, b.word);
    EXPECT_EQ(a.single, b.single);
    EXPECT_EQ(a.real, b.real);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.letter, b.letter);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.unicode, b.unicode);
    EXPECT_EQ(a.trailing, b.trailing);
}

class RWUtilsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The fixture's service dies with the test, so the earlier one is kept and put back in
        // TearDown; otherwise a dangling pointer would stay installed.
        previous = SetDialogService(&dialogs);
        SerMarkClosed();
    }
    void TearDown() override { SetDialogService(previous); }

    QString Path(const char *name) const { return dir.filePath(name); }

    // Writes one section with the given body and returns the file's bytes.
    std::string WriteSection(const QString &section, const std::function<void()> &body) {
        const QString path = Path("write.kvr");
        // The result must hold this section alone, and text writing can append to an existing
        // file.
        QFile::remove(path);
        SerResetStreamSize();
        SerOpen(SerTextWrite, path, section, nullptr);
        body();
        SerClose();
        EXPECT_TRUE(SerOk()) << SerErrorText().toStdString();
        return ReadBytes(path);
    }

    // Opens a file of the given bytes for reading at the section.
    void OpenForReading(const std::string &bytes, const QString &section) {
        // Leaves the section open: the caller reads from it and then calls SerClose.
        const QString path = Path("read.kvr");
        WriteBytes(path, bytes);
        SerResetStreamSize();
        SerOpen(SerTextRead, path, section, nullptr);
    }

    QTemporaryDir dir;
    RecordingDialogs dialogs;
    DialogService *previous = nullptr;
};

// ---------------------------------------------------------------------------
// Text mode

TEST_F(RWUtilsTest, SectionRoundTripMatchesTheGolden) {
    Sample written = Filled();
    const std::string bytes = WriteSection("%Sample", [&] { Exchange(written); });
    // The apostrophe was replaced in the caller's own variable.
    EXPECT_EQ(written.text, QString("it\"s"));
    EXPECT_EQ(bytes, ReadBytes(GoldenPath("RWUtils_section.txt")));

    // Read it back from a file where other sections come first.
    OpenForReading("%Other\r\nA=1 \r\n%END\r\n" + bytes, "%Sample");
    Sample read;
    // Differs from both the default 0 and the written 77, so a store by the text reader would
    // show.
    read.runtime = 5;
    Exchange(read);
    SerClose();
    ASSERT_TRUE(SerOk()) << SerErrorText().toStdString();
    // Compared with written, not with Filled(), since writing turned the apostrophe in text into a
    // quotation mark.
    ExpectSame(read, written);
    EXPECT_EQ(read.runtime, 5);  // run-time fields are not in files
}

TEST_F(RWUtilsTest, TokensAsWritten) {
    struct Case {
        const char *name;
        std::function<void()> write;
        const char *token;
    };
    // Singles have ten decimals and no exponent, doubles up to ten significant digits and an
    // exponent, so 0.001 becomes 1E-3. Infinity and NaN are written as zero. A point's y is
    // written negated: 3 gives -3.0000000000, while 0 and 1e-12 give 0.0000000000 with no minus
    // sign. Strings stand between apostrophes, so an apostrophe inside becomes a quotation mark,
    // and \r and \n become a blank each, which gives two blanks between a and b. In the last case
    // the run-time field leaves no token, only the integer after it.
    const Case cases[] = {
        {"single 0.1 exactly", [] { float v = 0.1f; SerSingle(v); }, "0.1000000015"},
        {"single 0.5", [] { float v = 0.5f; SerSingle(v); }, "0.5000000000"},
        {"single -3", [] { float v = -3; SerSingle(v); }, "-3.0000000000"},
        {"single -0", [] { float v = -0.0f; SerSingle(v); }, "0.0000000000"},
        // Read back as 0, it would be written without the sign.
        {"single rounding to -0", [] { float v = -1e-12f; SerSingle(v); }, "0.0000000000"},
        {"point just above the axis", [] { float x = 1, y = 1e-12f; SerPoint(x, y); }, "1.0000000000 0.0000000000"},
        {"single infinite", [] { float v = INFINITY; SerSingle(v); }, "0.0000000000"},
        {"single max", [] { float v = std::numeric_limits<float>::max(); SerSingle(v); },
         "340282346638528859811704183484516925440.0000000000"},
        {"double 0", [] { double v = 0; SerDouble(v); }, "0E0"},
        {"double 1.5", [] { double v = 1.5; SerDouble(v); }, "1.5E0"},
        {"double 0.001", [] { double v = 0.001; SerDouble(v); }, "1E-3"},
        {"double -123456.789", [] { double v = -123456.789; SerDouble(v); }, "-1.23456789E5"},
        {"double 1e300", [] { double v = 1e300; SerDouble(v); }, "1E300"},
        {"double pi to ten digits", [] { double v = std::numbers::pi; SerDouble(v); }, "3.141592654E0"},
        {"double NaN", [] { double v = NAN; SerDouble(v); }, "0E0"},
        {"point", [] { float x = 2, y = 3; SerPoint(x, y); }, "2.0000000000 -3.0000000000"},
        {"point on the axis", [] { float x = 1, y = 0; SerPoint(x, y); }, "1.0000000000 0.0000000000"},
        {"integer", [] { std::int32_t v = std::numeric_limits<std::int32_t>::min(); SerInteger(v); },
         "-2147483648"},
        {"cardinal", [] { std::uint32_t v = 4294967295u; SerCardinal(v); }, "4294967295"},
        {"byte", [] { std::uint8_t v = 255; SerByte(v); }, "255"},
        {"word", [] { std::uint16_t v = 65535; SerWord(v); }, "65535"},
        {"booleans", [] { bool t = true, f = false; SerBoolean(t); SerBoolean(f); }, "Y N"},
        {"char", [] { QChar c('U'); SerChar(c); }, "U"},
        {"string", [] { QString s = "a'b"; SerString(s); }, "'a\"b'"},
        {"empty string", [] { QString s; SerString(s); }, "''"},
        {"string with a line break", [] { QString s = "a\r\nb"; SerString(s); }, "'a  b'"},
        {"run-time field", [] { std::int32_t v = 9; SerRuntimeInt(v); SerInteger(v); }, "9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = WriteSection("%T", [&] {
            SerKey("K");
            c.write();
        });
        // The only record is the last one: it keeps its trailing blank.
        EXPECT_EQ(bytes, std::string("%T\r\nK=") + c.token + " \r\n%END\r\n");
    }
}

TEST_F(RWUtilsTest, TokensAsRead) {
    struct Case {
        const char *name;
        const char *line;
        std::function<double()> read;  // the value read, as a double
        int state;
        double value;
    };
    // A refused number is stored as 0 over the starting 9, while a refused char keeps its Q. Some
    // cases pack two results into one: 2.0 -3.0 reads as x = 2 and y = 3, the sign of y being
    // turned back, and 2 * 10 + 3 is 23. An integer, byte or word refuses what does not fit, but a
    // cardinal wraps: 4294967297 - 4294967296 = 1. Blanks separate tokens and a tab does not, so
    // 1, tab, 2 is a single bad token.
    const Case cases[] = {
        {"single with decimal comma", "K=1,5", [] { float v = 9; SerSingle(v); return double(v); }, 3, 0},
        {"single scientific", "K=1e3 ", [] { float v = 9; SerSingle(v); return double(v); }, 0, 1000},
        {"single beyond its range", "K=1e39", [] { float v = 9; SerSingle(v); return double(v); }, 3, 0},
        {"double plain", "K=-2.5", [] { double v = 9; SerDouble(v); return v; }, 0, -2.5},
        {"point negates y", "K=2.0 -3.0", [] { float x = 9, y = 9; SerPoint(x, y); return double(x * 10 + y); }, 0, 23},
        {"point missing y", "K=2.0", [] { float x = 9, y = 9; SerPoint(x, y); return double(x + y); }, 3, 0},
        {"byte 256", "K=256", [] { std::uint8_t v = 9; SerByte(v); return double(v); }, 3, 0},
        {"byte -1", "K=-1", [] { std::uint8_t v = 9; SerByte(v); return double(v); }, 3, 0},
        {"word 65535", "K=65535", [] { std::uint16_t v = 9; SerWord(v); return double(v); }, 0, 65535},
        {"word 65536", "K=65536", [] { std::uint16_t v = 9; SerWord(v); return double(v); }, 3, 0},
        {"integer overflow", "K=2147483648", [] { std::int32_t v = 9; SerInteger(v); return double(v); }, 3, 0},
        {"integer with plus", "K=+12", [] { std::int32_t v = 9; SerInteger(v); return double(v); }, 0, 12},
        {"cardinal wraps", "K=4294967297", [] { std::uint32_t v = 9; SerCardinal(v); return double(v); }, 0, 1},
        {"cardinal with a sign", "K=-1", [] { std::uint32_t v = 9; SerCardinal(v); return double(v); }, 3, 0},
        {"boolean lower case", "K=y", [] { bool v = true; SerBoolean(v); return double(v); }, 3, 0},
        {"boolean N", "K=N", [] { bool v = true; SerBoolean(v); return double(v); }, 0, 0},
        {"char too long keeps value", "K=UU", [] { QChar c('Q'); SerChar(c); return double(c.unicode()); }, 3, 'Q'},
        {"char", "K=F", [] { QChar c('Q'); SerChar(c); return double(c.unicode()); }, 0, 'F'},
        {"tab does not separate", "K=1\t2", [] { std::int32_t v = 9; SerInteger(v); return double(v); }, 3, 0},
        {"missing token", "K=  ", [] { std::int32_t v = 9; SerInteger(v); return double(v); }, 3, 0},
        {"two tokens, blanks between", "K=  4   5", [] { std::int32_t a = 0, b = 0; SerInteger(a); SerInteger(b); return double(a * 10 + b); }, 0, 45},
        {"string skips to the apostrophe", "K=xx 'a b' 3", [] {
             // The text before the opening apostrophe is passed over and the blank inside the
             // quotes is kept, so 3 is left for SerInteger; -1 would report a wrong string.
             QString s; std::int32_t v = 0; SerString(s); SerInteger(v);
             return s == "a b" ? double(v) : -1.0; }, 0, 3},
        {"string without closing apostrophe", "K='abc", [] { QString s = "x"; SerString(s); return double(s.size()); }, 3, 0},
        {"string at the end of the line", "K='' 'z'", [] { QString a = "x", b; SerString(a); SerString(b); return double(a.size() * 10 + b.size()); }, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenForReading(std::string("%T\r\n") + c.line + "\r\n%END\r\n", "%T");
        SerKey("K");
        const double value = c.read();
        SerClose();
        EXPECT_EQ(SerErrorState(), c.state) << SerErrorText().toStdString();
        EXPECT_EQ(value, c.value);
        if (c.state == SerInvalidFormat) {
            EXPECT_EQ(SerErrorText(), QString("Invalid file format (line 2)"));
        }
    }
}

TEST_F(RWUtilsTest, ErrorsAndTheirMessages) {
    SerOpen(SerTextRead, Path("missing.kvr"), "%Geometry", nullptr);
    EXPECT_EQ(SerErrorState(), SerIoError);  // takes precedence over "not found"
    SerClose();
    EXPECT_EQ(SerErrorText(), QString("I/O error."));

    OpenForReading("%Other\r\n%END\r\n", "%Geometry");
    SerClose();
    EXPECT_EQ(SerErrorText(), QString("Section %Geometry not found."));

    // Only a whole, exactly equal line is the section line; blanks around the
    // name and a byte-order mark before it do not count, as for every reader.
    OpenForReading("%Geometry2\r\n# %Geometry\r\n%geometry\r\n", "%Geometry");
    EXPECT_EQ(SerErrorState(), SerSectionMissing);
    SerClose();
    OpenForReading("\xEF\xBB\xBF %Geometry  \r\nA=1 \r\n%END\r\n", "%Geometry");
    // Asked before closing, because A=1 is left unread and SerClose looks for leftover records in
    // a named section.
    EXPECT_EQ(SerErrorState(), SerNoError);
    SerClose();

    // A key that does not match, after lines before the section.
    OpenForReading("junk\r\n%G\r\nA=1 \r\nB=2 \r\n%END\r\n", "%G");
    std::int32_t a = 0, b = 0;
    SerKey("A");
    SerInteger(a);
    // Takes the line B=2 and finds the wrong key. Line numbers count from the top of the file, so
    // junk is 1, %G is 2, A is 3 and B is 4.
    SerKey("C");
    SerInteger(b);
    SerClose();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(SerErrorText(), QString("Invalid file format (line 4)"));

    // A line without "=".
    OpenForReading("%G\r\nA 1\r\n", "%G");
    SerKey("A");
    EXPECT_EQ(SerErrorText(), QString("Invalid file format (line 2)"));
    SerClose();

    // Reading past the end of the file.
    OpenForReading("%G\r\nA=1 \r\n", "%G");
    SerKey("A");
    SerInteger(a);
    // The file has two lines, and the error names the third, where B was expected.
    SerKey("B");
    SerClose();
    EXPECT_EQ(SerErrorText(), QString("Invalid file format (line 3)"));

    // A record after the last one read would be lost by the next save: refused
    // naming its line. Blank lines before "%END" and a file cut there are not.
    const struct {
        const char *text;
        const char *error;
    } tails[] = {
        {"%G\r\nA=1 \r\nParam3=3 'x' \r\n%END\r\n", "Invalid file format (line 3)"},
        {"%G\r\nA=1 \r\n\r\nFoo=1\r\n%END\r\n", "Invalid file format (line 4)"},
        {"%G\r\nA=1 \r\n\r\n %END \r\nB=2\r\n", ""},
        {"%G\r\nA=1 \r\n", ""},
    };
    for (const auto &tail : tails) {
        SCOPED_TRACE(tail.text);
        OpenForReading(tail.text, "%G");
        SerKey("A");
        SerInteger(a);
        // No further key is requested, so closing is the step that has to look at the remaining
        // lines.
        SerClose();
        EXPECT_EQ(SerErrorText(), QString(tail.error));
    }

    // Version too new: latched by the caller; the first error wins.
    OpenForReading("%G\r\nA=1 \r\n", "%G");
    SerSetError(SerInvalidVersion);
    SerSetError(SerInvalidFormat);
    SerClose();
    EXPECT_EQ(SerErrorText(), QString("Invalid program version."));

    // Writing into a folder that does not exist.
    SerOpen(SerTextWrite, Path("no/such/folder.kvr"), "%G", nullptr);
    // A key after a failed open keeps the latched error, so a routine can run through without
    // checking the open.
    SerKey("A");
    SerClose();
    EXPECT_EQ(SerErrorText(), QString("I/O error."));
}

TEST_F(RWUtilsTest, AfterTheFirstErrorEverythingReadsAsZero) {
    OpenForReading("%G\r\nA=1 x 5 \r\nB=7 2.5 'text' Y 1 2 U\r\n%END\r\n", "%G");
    std::int32_t a = 0, bad = 9, later = 9;
    float single = 9, x = 9, y = 9;
    QString text = "keep?";
    bool flag = true;
    QChar letter('Q');
    SerKey("A");
    SerInteger(a);
    SerInteger(bad);  // "x"
    SerKey("B");
    SerInteger(later);
    SerSingle(single);
    SerString(text);
    SerBoolean(flag);
    SerPoint(x, y);
    SerChar(letter);
    SerClose();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(single, 0.0f);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(flag);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(letter, QChar('Q'));  // a char keeps its value
    EXPECT_EQ(SerErrorText(), QString("Invalid file format (line 2)"));
}

TEST_F(RWUtilsTest, ShowErrorUsesAnErrorBoxWithoutCaption) {
    // A section without records closes without error, so no box appears.
    OpenForReading("%G\r\n", "%G");
    SerClose();
    SerShowError(nullptr);
    EXPECT_TRUE(dialogs.shown.empty());

    OpenForReading("%X\r\n", "%G");
    SerClose();
    SerShowError(nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, DlgError);
    EXPECT_EQ(dialogs.shown[0].text, QString("Section %G not found."));
    EXPECT_TRUE(dialogs.shown[0].caption.isEmpty());
}

TEST_F(RWUtilsTest, FragmentsAppendAndReadFromTheFirstLine) {
    const QString path = Path("fragment.txt");
    for (std::int32_t value : {11, 22}) {
        SerOpen(SerTextWrite, path, QString(), nullptr);
        SerKey("Count");
        SerInteger(value);
        SerKey("Next");
        SerInteger(value);
        SerClose();
        ASSERT_TRUE(SerOk());
    }
    // A record loses the blank after its last token when the next SerKey starts, and the record
    // before %END keeps it: Count=11 has none, Next=11 has one. The second open added to the file
    // instead of replacing it.
    EXPECT_EQ(ReadBytes(path), "Count=11\r\nNext=11 \r\n%END\r\nCount=22\r\nNext=22 \r\n%END\r\n");

    SerOpen(SerTextRead, path, QString(), nullptr);
    std::int32_t count = 0;
    SerKey("Count");
    SerInteger(count);
    // Next=11 is left unread, which closing accepts in a fragment, unlike in a named section.
    SerClose();
    EXPECT_TRUE(SerOk());
    EXPECT_EQ(count, 11);
}

TEST_F(RWUtilsTest, LineFeedOnlyFilesRead) {
    // Sections are written with \r\n, but \n alone is also taken as a line end; the line named
    // first is passed over to find %G.
    OpenForReading("first\n%G\nA=4 'x y'\n%END\n", "%G");
    std::int32_t a = 0;
    QString s;
    SerKey("A");
    SerInteger(a);
    SerString(s);
    SerClose();
    EXPECT_TRUE(SerOk());
    EXPECT_EQ(a, 4);
    EXPECT_EQ(s, QString("x y"));
}

// No line-length limit: a line of another writer longer than 65,535 characters reads,
// and a long string written here reads back.
TEST_F(RWUtilsTest, LinesLongerThan64KRead) {
    std::string line = "Data=";
    const int n = 40000;
    for (int i = 0; i < n; ++i)
        line += std::to_string(i % 10) + " ";
    line += "'tail' 42";
    // Each number takes two characters, so the length is 5 + 2 * 40000 + 9 = 80014.
    ASSERT_GT(line.size(), 80000u);
    OpenForReading("%Big\r\n" + line + "\r\nNext=1\r\n%END\r\n", "%Big");
    SerKey("Data");
    // Collects 40000 comparisons into one result, so a fault does not flood the report.
    bool allRight = true;
    for (int i = 0; i < n; ++i) {
        std::int32_t v = -1;
        SerInteger(v);
        allRight = allRight && v == i % 10;
    }
    QString tail;
    std::int32_t last = 0, next = 0;
    SerString(tail);
    SerInteger(last);
    // Reading the next record shows that the long line was consumed to its end and no further.
    SerKey("Next");
    SerInteger(next);
    SerClose();
    ASSERT_TRUE(SerOk()) << SerErrorText().toStdString();
    EXPECT_TRUE(allRight);
    EXPECT_EQ(tail, QString("tail"));
    EXPECT_EQ(last, 42);
    EXPECT_EQ(next, 1);

    QString longText(100000, QLatin1Char('w'));
    // SerString works on the caller's variable and may alter it when writing, so longText stays
    // apart as the expected value.
    QString copy = longText;
    const std::string bytes = WriteSection("%L", [&] {
        SerKey("S");
        SerString(copy);
    });
    OpenForReading(bytes, "%L");
    QString read;
    SerKey("S");
    SerString(read);
    SerClose();
    EXPECT_TRUE(SerOk());
    EXPECT_EQ(read, longText);
}

// ---------------------------------------------------------------------------
// Stream mode

TEST_F(RWUtilsTest, StreamRoundTripKeepsEveryValueAndRunTimeField) {
    MemoryStream stream;
    Sample written = Filled();
    // Text writes -0 as 0, so the kept sign is particular to streams.
    written.single = -0.0f;
    written.real = std::numeric_limits<double>::denorm_min();
    SerResetStreamSize();
    SerOpen(SerStreamWrite, QString(), QString(), &stream);
    EXPECT_EQ(SerMode(), SerStreamWrite);
    Exchange(written);
    SerClose();
    ASSERT_TRUE(SerOk());
    EXPECT_EQ(written.text, QString("it's"));  // no apostrophe replacement in streams
    EXPECT_GE(stream.Size(), 4096u);           // grown ahead at the keys

    Sample read;
    // Opening for reading starts from the front without SetPosition, and reading stops at the end
    // mark, so the space grown ahead behind it is no error.
    SerOpen(SerStreamRead, QString(), QString(), &stream);
    Exchange(read);
    SerClose();
    ASSERT_TRUE(SerOk()) << SerErrorText().toStdString();
    ExpectSame(read, written);
    EXPECT_TRUE(std::signbit(read.single));
    EXPECT_EQ(read.runtime, 77);
}

TEST_F(RWUtilsTest, StreamLayoutIsLittleEndianFieldByField) {
    MemoryStream stream;
    stream.Write("old content", 11);
    SerOpen(SerStreamWrite, QString(), QString(), &stream);  // cut to 0
    std::int32_t i = 0x01020304;
    std::uint16_t w = 0xA1B2;
    float f = 1.0f;
    bool t = true;
    QChar c(0x03A9);
    QString s = "ab";
    float x = 2, y = 3;
    SerInteger(i);
    SerWord(w);
    SerSingle(f);
    SerBoolean(t);
    SerChar(c);
    SerString(s);
    SerPoint(x, y);
    SerClose();
    // In order: 0x01020304 gives 04 03 02 01, and 1.0f is 0x3F800000, which gives 00 00 80 3F. A
    // string is a 16-bit count of UTF-16 units followed by the units, so ab is 02 00 and four more
    // bytes. A point's y keeps its sign here, unlike in text. SerClose adds the end mark as a
    // string of four units, which makes 37 bytes in all.
    const std::vector<std::uint8_t> expected = {
        0x04, 0x03, 0x02, 0x01, 0xB2, 0xA1, 0x00, 0x00, 0x80, 0x3F, 0x01, 0xA9, 0x03,
        0x02, 0x00, 'a',  0x00, 'b',  0x00,                          // "ab"
        0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,              // 2, 3 (y as is)
        0x04, 0x00, '$',  0x00, 'E',  0x00, 'N',  0x00, 'D', 0x00};  // "$END"
    ASSERT_EQ(stream.Size(), expected.size());  // no key, so not grown ahead
    EXPECT_EQ(std::vector<std::uint8_t>(stream.Data(), stream.Data() + stream.Size()), expected);
}

TEST_F(RWUtilsTest, StreamThatDoesNotEndOnEndMarkIsAnErrorNotAnAbort) {
    MemoryStream stream;
    SerOpen(SerStreamWrite, QString(), QString(), &stream);
    std::int32_t a = 1, b = 2;
    SerKey("A");
    SerInteger(a);
    SerInteger(b);
    SerClose();

    SerOpen(SerStreamRead, QString(), QString(), &stream);
    SerKey("A");
    SerInteger(a);  // one value short of what was written
    // SerClose expects the end mark where the bytes of b still stand, so it reports the error.
    SerClose();
    EXPECT_EQ(SerErrorState(), SerInvalidFormat);

    // Reading past the end of a stream.
    MemoryStream shortStream;
    shortStream.Write("\x01\x00", 2);
    SerOpen(SerStreamRead, QString(), QString(), &shortStream);
    SerInteger(a);
    SerClose();
    EXPECT_EQ(SerErrorState(), SerInvalidFormat);

    // A string length that runs past the end does not allocate or read out of bounds.
    MemoryStream badString;
    // Little-endian 0xFFFE announces 65534 characters, or 131068 bytes, and none follow.
    badString.Write("\xFE\xFF", 2);
    SerOpen(SerStreamRead, QString(), QString(), &badString);
    QString s;
    SerString(s);
    SerClose();
    EXPECT_EQ(SerErrorState(), SerInvalidFormat);
}

TEST_F(RWUtilsTest, StreamStringsLongerThan64KRoundTrip) {
    MemoryStream stream;
    QString text(70000, QLatin1Char('q'));
    text[69999] = QChar(0xD83D);  // a lone surrogate survives in streams
    // A 16-bit count reaches 65535 at most, so 70000 characters need another form, and 65535 is
    // the border value. With mark read after text, a wrong length of the first would also spoil
    // the second.
    QString mark = QString(65535, QLatin1Char('m'));  // exactly the old limit
    SerOpen(SerStreamWrite, QString(), QString(), &stream);
    SerString(text);
    SerString(mark);
    SerClose();

    QString readText, readMark;
    SerOpen(SerStreamRead, QString(), QString(), &stream);
    SerString(readText);
    SerString(readMark);
    SerClose();
    ASSERT_TRUE(SerOk());
    EXPECT_EQ(readText, text);
    EXPECT_EQ(readMark, mark);
}

TEST(MemoryStream, ReadsStopAtTheSize) {
    MemoryStream stream;
    stream.WriteU32(0xDEADBEEF);
    stream.SetPosition(0);
    std::uint32_t v = 0;
    ASSERT_TRUE(stream.ReadU32(v));
    EXPECT_EQ(v, 0xDEADBEEFu);
    // Nothing is left at position 4, and the refused read does not move it.
    EXPECT_FALSE(stream.ReadU32(v));
    EXPECT_EQ(stream.Position(), 4u);
    stream.SetPosition(10);  // past the end: writing fills the gap
    stream.WriteU8(7);
    // Four old bytes, six zero bytes as the gap and the new one at index 10 make 11; index 9 is
    // the last of the gap.
    EXPECT_EQ(stream.Size(), 11u);
    EXPECT_EQ(stream.Data()[9], 0);
    stream.SetPosition(100);
    std::uint8_t b = 0;
    EXPECT_FALSE(stream.ReadU8(b));
}

}  // namespace
