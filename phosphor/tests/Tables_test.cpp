/*
 * Exercises the three table types Tarray_one, Tarray_two and Ttable through their text form and
 * their arithmetic. The tests built on TablesFile write blocks through a sectioned-text handle,
 * then compare the bytes or read the blocks back, so each handle is closed before the file is read
 * by path or opened in another mode. The plain TEST cases open no file and work on values set by
 * hand, with expected results that can be worked out on paper. A refused read is judged by its
 * return value, by IsOk and by the module log, which all tests of the process share.
 */
#include "phosphor/services/Tables.h"

#include "phosphor/services/LogMaster.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Sectext.h"
#include "phosphor/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace {

using phosphor_test::ReadFile;
using phosphor_test::TempFolder;
using phosphor_test::U16;
using phosphor_test::WriteFile;

// The last error of the module log as text.
std::u16string LastError() {
    // The log belongs to the module, not to a test, so ask for the text right after the call that
    // failed. Text() is taken only once FillCatalog() and Format() have run.
    TLogMaster &log = ModuleLog();
    log.FillCatalog();
    log.Format();
    return log.Text().Str();
}

// Splits at line feeds and drops one carriage return before each, so both kinds of line ending
// give the same lines. A final line end adds no empty entry, which lets lines.back() be the last
// written text.
std::vector<std::string> Lines(const std::string &bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        // The empty test has to come first, because back() on an empty string is undefined.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

class TablesFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The macro returns from SetUp when the library cannot be bound, leaving the paths empty;
        // GoogleTest then does not run the test body.
        REQUIRE_SECTEXT();
        path = TempFolder() + "tables.txt";
        path16 = U16(path);
    }
    // A handle above 0 is a success; the caller has to pass it to SectextClose.
    int Open(const char16_t *mode) { return SectextOpen(path16.c_str(), mode); }

    std::string path;
    std::u16string path16;
};

TEST_F(TablesFile, SpectrumBlockLayoutAndRoundTrip) {
    Tarray_one spectrum;
    spectrum.SetRange(100, 1000);
    // A size of 900 means 900 steps and 901 points, so loops over the values run to N inclusive.
    // The step is (1000 - 100) / 900 = 1, which puts the peak at 550 on index 450.
    ASSERT_TRUE(spectrum.SetSize(900));
    for (int i = 0; i <= 900; ++i)
        spectrum.values[i] = std::exp(-std::pow((spectrum.XAt(i) - 550) / 40, 2)) * 1.2345678;
    spectrum.IsOk = true;
    Ttable sizes;
    ASSERT_TRUE(sizes.SetSize(3));
    sizes.x = {0.1, 0.5, 1.25, 4};
    sizes.y = {0, 0.25, 1, 0.125};
    sizes.IsOk = true;
    Tarray_two pattern;
    pattern.SetXRange(0, std::numbers::pi);
    pattern.SetPRange(100, 1000);
    // SetSize takes the columns first (Nx = 180, Np = 2), while At takes the row first. Both
    // counts are steps, so there are 181 columns and 3 rows.
    ASSERT_TRUE(pattern.SetSize(180, 2));
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 180; ++c)
            pattern.At(r, c) = 1.0 / (1 + r + c);
    pattern.IsOk = true;

    int file = Open(u"w");
    ASSERT_GT(file, 0);
    // The last argument is the closing line of the record: empty writes none, and only the third
    // block ends the file with "#End".
    ASSERT_TRUE(spectrum.Write(file, u"#EmissSpectrum", u""));
    ASSERT_TRUE(sizes.Write(file, u"#SizeDistr", u""));
    ASSERT_TRUE(pattern.Write(file, u"#RadPattern", u"#End"));
    SectextClose(file);
    const std::string written = ReadFile(path);
    const std::vector<std::string> lines = Lines(written);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "#EmissSpectrum");
    EXPECT_EQ(lines[1], "Version=1;IsOk=Y;N=900;min=100;max=1000;");
    // 901 numbers on lines of a little more than 800 characters.
    int numbers = 0;
    // Declared outside the loop because it must end on the next heading; the checks after the loop
    // count their lines from there.
    std::size_t i = 2;
    for (; i < lines.size() && lines[i][0] != '#'; ++i) {
        std::istringstream words(lines[i]);
        for (std::string w; words >> w;)
            ++numbers;
        EXPECT_LE(lines[i].size(), 830u);
        // A line is broken after the number that carries it past 800 characters. The last line of
        // the block holds the remainder and may be short, so only a line followed by more numbers
        // has a lower limit.
        if (i + 1 < lines.size() && lines[i + 1][0] != '#') {
            EXPECT_GT(lines[i].size(), 800u);
        }
    }
    EXPECT_EQ(numbers, 901);
    EXPECT_EQ(lines[i], "#SizeDistr");
    EXPECT_EQ(lines[i + 1], "Version=1;IsOk=Y;N=3;");
    // One blank stands inside a pair and two after it, the last pair included, so the trailing
    // blanks are part of the format.
    EXPECT_EQ(lines[i + 2], "0.1 0  0.5 0.25  1.25 1  4 0.125  ");
    EXPECT_EQ(lines[i + 3], "#RadPattern");
    // Pi is 3.14159265..., so x_max is cut after seven decimals; rounding would give 3.1415927.
    EXPECT_EQ(lines[i + 4],
              "Version=1;IsOk=Y;Nx=180;Np=2;x_min=0;x_max=3.1415926;p_min=100;p_max=1000;");
    EXPECT_EQ(lines.back(), "#End");

    // Read back and write again: the same bytes.
    Tarray_one spectrum2;
    Ttable sizes2;
    Tarray_two pattern2;
    file = Open(u"r");
    ASSERT_TRUE(spectrum2.Read(file, u"#EmissSpectrum", u""));
    ASSERT_TRUE(sizes2.Read(file, u"#SizeDistr", u""));
    ASSERT_TRUE(pattern2.Read(file, u"#RadPattern", u""));
    SectextClose(file);
    EXPECT_TRUE(spectrum2.IsOk && sizes2.IsOk && pattern2.IsOk);
    // The text keeps a limited number of digits, hence a tolerance instead of equality.
    EXPECT_NEAR(spectrum2.Value(550), spectrum.Value(550), 1e-7);
    EXPECT_NEAR(pattern2.Value(0, 100), 1, 1e-12);
    // Opening with "w" replaces the old content. The values were already shortened by the first
    // write, so a second write has nothing more to lose.
    file = Open(u"w");
    spectrum2.Write(file, u"#EmissSpectrum", u"");
    sizes2.Write(file, u"#SizeDistr", u"");
    pattern2.Write(file, u"#RadPattern", u"#End");
    SectextClose(file);
    EXPECT_EQ(ReadFile(path), written);
}

// A table with IsOk false writes its heading and header but no values. Np = -1 stands for no rows
// at all, since Np = 0 already means one row.
TEST_F(TablesFile, UnbuiltAndEmptyTables) {
    Tarray_one unbuilt;
    unbuilt.SetRange(100, 500);
    ASSERT_TRUE(unbuilt.SetSize(40));
    Tarray_two noRows;
    noRows.SetXRange(0, 3);
    Ttable empty;
    int file = Open(u"w");
    unbuilt.Write(file, u"#QuantEff", u"");
    noRows.Write(file, u"#RadPattern", u"");
    empty.Write(file, u"#SizeDistr", u"");
    SectextClose(file);
    EXPECT_EQ(ReadFile(path),
              "#QuantEff\r\nVersion=1;IsOk=N;N=40;min=100;max=500;\r\n"
              "#RadPattern\r\nVersion=1;IsOk=N;Nx=0;Np=-1;x_min=0;x_max=3;p_min=0;p_max=0;\r\n"
              "#SizeDistr\r\nVersion=1;IsOk=N;N=0;\r\n");

    Tarray_one q;
    Tarray_two p;
    Ttable s;
    file = Open(u"r");
    ASSERT_TRUE(q.Read(file, u"#QuantEff", u""));
    ASSERT_TRUE(p.Read(file, u"#RadPattern", u""));
    ASSERT_TRUE(s.Read(file, u"#SizeDistr", u""));
    SectextClose(file);
    // Read() succeeds on such a block, so its result says the block was well formed and IsOk says
    // whether it holds a built table. The step is not in the file; it follows as (500 - 100) / 40
    // = 10.
    EXPECT_FALSE(q.IsOk);
    EXPECT_EQ(q.N, 40);
    EXPECT_EQ(q.min, 100);
    EXPECT_EQ(q.max, 500);
    EXPECT_EQ(q.step, 10);
    EXPECT_FALSE(p.IsOk);
    EXPECT_FALSE(p.HasRows());
    EXPECT_EQ(s.N, 0);
}

TEST_F(TablesFile, DamagedBlocksAreReported) {
    struct Case {
        const char *name;
        std::string text;
        const char16_t *error;
    };
    const Case cases[] = {
        {"values stop early before the next block",
         "#GFactor\nVersion=1;IsOk=Y;N=4;min=0;max=4;\n1 2 3\n#SctCrSect\nVersion=1;IsOk=N;N=0;min=0;max=0;\n",
         u"Invalid file format. Line 4."},
        {"values stop at the end of the file", "#GFactor\nVersion=1;IsOk=Y;N=4;min=0;max=4;\n1 2\n3 4\n",
         u"Invalid file format. Line 4."},
        {"missing key", "#GFactor\nVersion=1;IsOk=Y;N=4;max=4;\n", u"Invalid file format. Line 2."},
        {"no header", "#GFactor\n", u"Invalid file format. Line 1."},
        {"negative count", "#GFactor\nVersion=1;IsOk=Y;N=-3;min=0;max=4;\n", u"Invalid file format. Line 2."},
        {"huge count", "#GFactor\nVersion=1;IsOk=Y;N=2000000000;min=0;max=4;\n",
         u"Invalid file format. Line 2."},
        {"block missing before the record end", "#Other\nx\n#END\n#GFactor\nVersion=1;IsOk=N;N=0;min=0;max=0;\n",
         u"Invalid file format. Line 1."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.text);
        Tarray_one table;
        const int file = Open(u"r");
        ASSERT_GT(file, 0);
        EXPECT_FALSE(table.Read(file, u"#GFactor", u"#END"));
        SectextClose(file);
        EXPECT_FALSE(table.IsOk);
        EXPECT_EQ(LastError(), c.error);
    }
    // A decimal comma is read.
    WriteFile(path, "#G\nVersion=1;IsOk=Y;N=1;min=0;max=1;\n0,5 1,25\n");
    // Blanks separate numbers, so the comma can belong to one: N = 1 needs two values, here 0.5
    // and 1.25.
    Tarray_one table;
    int file = Open(u"r");
    EXPECT_TRUE(table.Read(file, u"#G", u""));
    SectextClose(file);
    EXPECT_EQ(table.values[1], 1.25);
    // A handle of -1 is refused with a message that names the wanted block, not the path.
    EXPECT_FALSE(table.Read(-1, u"#G", u""));
    EXPECT_EQ(LastError(), u"Failed to open file #G.");
}

TEST(Tables, LookupsClampAndNeverFail) {
    Tarray_one t;
    t.SetRange(10, 20);
    EXPECT_EQ(t.Value(15), 0);  // no values
    // The grid is 10, 11, ... 20 with the squares of the index as values. Value(12.5) lies halfway
    // between 4 and 9, giving 6.5.
    ASSERT_TRUE(t.SetSize(10));
    for (int i = 0; i <= 10; ++i)
        t.values[i] = i * i;
    EXPECT_EQ(t.Value(5), 0);
    EXPECT_EQ(t.Value(9.5), 0);  // just below min: clamped, not extrapolated
    EXPECT_EQ(t.Value(25), 100);
    EXPECT_DOUBLE_EQ(t.Value(12.5), 6.5);
    EXPECT_EQ(t.Value(std::nan("")), 0);
    // The whole weight goes to index 2, raising 4 to 5. InverseValue(7) below depends on it: 7 is
    // halfway between 5 and the untouched 9, so the answer is 12.5.
    EXPECT_TRUE(t.AddAt(12.2, 1));
    EXPECT_EQ(t.values[2], 5);
    EXPECT_FALSE(t.AddAt(31, 1));
    EXPECT_FALSE(t.AddAt(8.5, 1));
    EXPECT_DOUBLE_EQ(t.InverseValue(7), 12.5);
    EXPECT_EQ(t.InverseValue(-1), 10);
    EXPECT_EQ(t.InverseValue(200), 20);

    // A table of zero width must not divide by zero.
    Tarray_one flat;
    flat.SetRange(5, 5);
    ASSERT_TRUE(flat.SetSize(4));
    flat.values = {3, 4, 5, 6, 7};
    EXPECT_EQ(flat.Value(5), 3);
    EXPECT_FALSE(flat.AddAt(5, 1));

    Tarray_two two;
    two.SetXRange(0, 10);
    two.SetPRange(0, 1);
    // Np = 0 is a single row, and p then plays no part.
    ASSERT_TRUE(two.SetSize(10, 0));
    for (int c = 0; c <= 10; ++c)
        two.At(0, c) = c;
    EXPECT_EQ(two.Value(5, 0), 0);  // not built
    two.IsOk = true;
    EXPECT_DOUBLE_EQ(two.Value(4.5, 123), 4.5);  // Np = 0 ignores p
    EXPECT_EQ(two.Value(-3, 0), 0);
    EXPECT_EQ(two.Value(13, 0), 10);
    ASSERT_TRUE(two.SetSize(10, 2));
    two.IsOk = true;
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 10; ++c)
            two.At(r, c) = c + 100 * r;
    // p = 0.25 is half a row step of 0.5, so the result is midway between 2.5 in row 0 and 102.5
    // in row 1.
    EXPECT_DOUBLE_EQ(two.Value(2.5, 0.25), 52.5);
    EXPECT_DOUBLE_EQ(two.Value(20, 5), 210);
    EXPECT_DOUBLE_EQ(two.Value(-1, -1), 0);
    // The largest entry, 210, becomes 1. A row of zeros has no maximum to divide by and is
    // refused.
    EXPECT_TRUE(two.NormalizeRow(2));
    EXPECT_DOUBLE_EQ(two.At(2, 10), 1);
    std::fill(two.Row(1), two.Row(1) + 11, 0.0);
    EXPECT_FALSE(two.NormalizeRow(1));
}

TEST(Tables, TtableHelpers) {
    Ttable t;
    ASSERT_TRUE(t.SetSize(5));
    EXPECT_EQ(t.x[3], 3);
    t.y = {0, 0, 2, 4, 0, 0};
    int lo = 0, hi = 0;
    // Entries 2 and 3 carry the peak; the range 1 to 4 takes in one more point on each side. A
    // table of zeros gives a negative result instead.
    EXPECT_EQ(t.FindRange(0.5, lo, hi), 3);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 4);
    t.y = {0, 0, 0, 0, 0, 0};
    EXPECT_LT(t.FindRange(0.5, lo, hi), 0);
    EXPECT_FALSE(t.NormalizeMax());
    t.y = {0, 1, 2, 3, 4, 8};
    EXPECT_DOUBLE_EQ(t.InverseValue(2.5), 2.5);
    // Above the largest y the answer is 0, unlike Tarray_one, which clamps to its end.
    EXPECT_EQ(t.InverseValue(9), 0);
    EXPECT_TRUE(t.NormalizeMax());
    EXPECT_EQ(t.y[5], 1);
    EXPECT_FALSE(t.DivideY(0));
}

TEST(Tables, SamplingBuilders) {
    Tarray_one spectrum;
    spectrum.SetRange(400, 500);
    ASSERT_TRUE(spectrum.SetSize(100));
    Tarray_one photons;
    // IsOk is not set before either build, so it is the missing values that make this one fail.
    EXPECT_FALSE(BuildPhotonSamplingTable(spectrum, photons, 1000));
    std::fill(spectrum.values.begin(), spectrum.values.end(), 1.0);
    ASSERT_TRUE(BuildPhotonSamplingTable(spectrum, photons, 1000));
    EXPECT_EQ(photons.N, 1000);
    EXPECT_EQ(photons.values[0], 400);
    EXPECT_EQ(photons.values[1000], 500);
    // Photon number grows with λ: half of the photons lie below sqrt((400²+500²)/2).
    EXPECT_NEAR(photons.values[500], std::sqrt((400.0 * 400 + 500.0 * 500) / 2), 0.01);

    // Isotropic pattern: the cosine is uniform in the cumulative fraction.
    std::vector<double> row(181, 1.0), cosines(1001);
    // The caller supplies room for n + 1 cosines, here 1001. Without the flag they run from 1 to
    // -1; with it the median moves from 0 to 0.5, as for cosines spread evenly between 0 and 1.
    ASSERT_TRUE(BuildAngleSamplingTable(row.data(), 180, cosines.data(), 1000, false));
    for (int i = 0; i <= 1000; i += 100)
        EXPECT_NEAR(cosines[i], 1 - 2.0 * i / 1000, 1e-4);
    ASSERT_TRUE(BuildAngleSamplingTable(row.data(), 180, cosines.data(), 1000, true));
    EXPECT_NEAR(cosines[500], 0.5, 1e-4);
    std::fill(row.begin(), row.end(), 0.0);
    EXPECT_FALSE(BuildAngleSamplingTable(row.data(), 180, cosines.data(), 1000, false));

    Tarray_one perSolidAngle;
    perSolidAngle.SetRange(0, std::numbers::pi);
    // Four bins of 45 degrees. The first covers 1 - cos 45° = 0.293 of solid angle and the second
    // 0.707, so after scaling the maximum to 1 the second value is 0.414. The fifth value starts
    // no bin and keeps its 7.
    ASSERT_TRUE(perSolidAngle.SetSize(4));
    perSolidAngle.values = {1, 1, 1, 1, 7};
    ASSERT_TRUE(PatternPerSolidAngle(perSolidAngle));
    // Equal power per bin: the narrow bins at the poles have the most per solid angle.
    EXPECT_DOUBLE_EQ(perSolidAngle.values[0], 1);
    EXPECT_NEAR(perSolidAngle.values[1], (1 - std::cos(std::numbers::pi / 4)) / std::cos(std::numbers::pi / 4), 1e-12);
    EXPECT_EQ(perSolidAngle.values[4], 7);
}

}  // namespace
