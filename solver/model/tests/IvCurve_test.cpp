/*
 * Checks diode current-voltage curves: lookup by current or voltage, validation of a single curve,
 * blending between temperatures, and reading blocks from files. Curves are built in memory, or
 * read into a table from a temporary file opened through Sectext. A table keeps its curves sorted
 * by temperature. CurveAt returns a number of points and leaves the curve itself in the table's
 * member current, which also serves as a cache for the next request.
 */
#include "solver/model/IvCurve.h"

#include "solver/model/tests/OutsideFixtures.h"

#include <gtest/gtest.h>

#include <array>

using namespace solver_testing;

namespace {

// The values come as I, V, P, WPE, whereas a line in a file starts with V and then I. The curve is
// marked valid without being checked.
Ttivc Curve(double temperatureK, std::initializer_list<std::array<double, 4>> points) {
    Ttivc c;
    c.T = temperatureK;
    for (const auto &p : points)
        c.Append(p[0], p[1], p[2], p[3]);  // I, V, P, WPE
    c.valid = true;
    return c;
}

// The example curve through (0 mA, 0 V), (10, 2.8), (20, 3.0).
Ttivc Example() { return Curve(300, {{0, 0, 0, 0}, {10, 2.8, 5.6, 0.2}, {20, 3.0, 18, 0.3}}); }

// Reads an I-V block from a file through the real Sectext.
class IvBlockFile {
  public:
    // Sectext is bound first because the file is opened through it. EXPECT is used because ASSERT
    // returns from its function, which does not compile in a constructor.
    explicit IvBlockFile(const std::string &text) {
        EXPECT_TRUE(BindRealSectext());
        file = OpenThroughSectext(folder.File("iv.kvr"), text);
        EXPECT_GT(file, 0);
    }
    // A destructor body runs before the members are destroyed, so the file is closed before its
    // folder goes.
    ~IvBlockFile() { SectextClose(file); }
    int file = 0;

  private:
    TempFolder folder;
};

TEST(IvCurve, ExampleCurveInsideAndBeyond) {
    const Ttivc c = Example();
    struct Case {
        const char *name;
        double current;
        int code;
        double voltage, slope;
    };
    // Voltage is linear between neighbouring points: 2.8 + 5 * 0.02 = 2.9 at 15 mA. At 10 mA the
    // slope is that of the interval up to 20, not the 0.28 below it. Past the end the last slope
    // goes on: 3.0 + 10 * 0.02 = 3.2. Below the first point the voltage stays at 0, and the answer
    // still counts as inside.
    const Case cases[] = {
        {"between points", 15, IvInside, 2.9, 0.02},
        {"an inner point belongs to the interval above", 10, IvInside, 2.8, 0.02},
        {"extrapolated", 30, IvExtrapolated, 3.2, 0.02},
        {"at the first point", 0, IvInside, 0, 0.28},
        {"below the first point", -1, IvInside, 0, 0.28},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        double v, wpe, p, slope;
        EXPECT_EQ(c.AtCurrent(k.current, v, wpe, p, slope), k.code);
        EXPECT_NEAR(v, k.voltage, 1e-12);
        EXPECT_NEAR(slope, k.slope, 1e-12);
    }
    double v, wpe, p, slope;
    c.AtCurrent(0, v, wpe, p, slope);
    EXPECT_EQ(wpe, 0);
    EXPECT_EQ(p, 0);
    // Above the curve the efficiency follows its last slope (clamped) and P = I V WPE.
    c.AtCurrent(30, v, wpe, p, slope);
    // 0.3 + 10 * 0.01 = 0.4. At 200 mA the same line would give 2.1, so the efficiency is cut to
    // 1.
    EXPECT_NEAR(wpe, 0.4, 1e-12);
    EXPECT_NEAR(p, 30 * 3.2 * 0.4, 1e-9);
    c.AtCurrent(200, v, wpe, p, slope);
    EXPECT_EQ(wpe, 1);

    Ttivc empty;
    EXPECT_EQ(empty.AtCurrent(5, v, wpe, p, slope), IvEmpty);
    // A curve of one point answers that point and reads nothing beyond it.
    const Ttivc single = Curve(300, {{10, 2.8, 5, 0.2}});
    // One point has no slope to follow, so its own voltage comes back with slope 0, marked as
    // extrapolated.
    EXPECT_EQ(single.AtCurrent(5, v, wpe, p, slope), IvExtrapolated);
    EXPECT_EQ(v, 2.8);
    EXPECT_EQ(slope, 0);
    double i = -1;
    EXPECT_EQ(single.CurrentAtVoltage(3, i), IvExtrapolated);

    // The inverse lookup: 10 + 0.1 / 0.02 = 15 mA at 2.9 V. A negative voltage gives current 0 and
    // is not treated as extrapolation.
    EXPECT_EQ(c.CurrentAtVoltage(-0.5, i), IvInside);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(c.CurrentAtVoltage(2.9, i), IvInside);
    EXPECT_NEAR(i, 15, 1e-12);
    EXPECT_EQ(c.CurrentAtVoltage(3.2, i), IvExtrapolated);
    EXPECT_NEAR(i, 30, 1e-9);
}

TEST(IvCurve, ZeroPointMonotonyAndValidation) {
    Ttivc shifted = Curve(300, {{0.5, 2.5, 1, 0.1}, {10, 2.9, 5, 0.2}});
    // Asking changes the curve: the missing (0, 0) is put in front, which is why N grows from 2 to
    // 3.
    EXPECT_TRUE(shifted.IsMonotonic());
    ASSERT_EQ(shifted.N(), 3);
    EXPECT_EQ(shifted.I[0], 0);
    EXPECT_EQ(shifted.I[1], 0.5);
    Ttivc lifted = Curve(300, {{0, 0.1, 0, 0}, {10, 2.9, 5, 0.2}});
    // A point at current 0 is already there, so its voltage is set to 0 and no second one is
    // added.
    lifted.EnsureZeroPoint();
    ASSERT_EQ(lifted.N(), 2);
    EXPECT_EQ(lifted.V[0], 0);
    Ttivc empty;
    empty.EnsureZeroPoint();
    EXPECT_EQ(empty.N(), 1);

    CatalogMessages messages;
    // An efficiency of exactly 1 still passes, while 1.0001 is over the limit.
    Ttivc full = Curve(300, {{0, 0, 0, 0}, {10, 2.9, 29, 1}});
    EXPECT_TRUE(full.Validate(u"D1"));
    Ttivc over = Curve(300, {{0, 0, 0, 0}, {10, 2.9, 29, 1.0001}});
    EXPECT_FALSE(over.Validate(u"D1"));
    Ttivc dark = Curve(300, {{0, 0, 0, 0}, {10, 2.9, -1, 0.5}});
    EXPECT_FALSE(dark.Validate(u"D1"));
    Ttivc falling = Curve(312.5, {{0, 0, 0, 0}, {10, 2.9, 1, 0.1}, {20, 2.8, 1, 0.1}});
    EXPECT_FALSE(falling.Validate(u"D1"));
    EXPECT_EQ(messages.Take(),
              (std::vector<std::string>{"Error: Invalid value for diod 'D1' wall-plug efficiency (WPE=1.0001).",
                                        "Error: Invalid value for diod 'D1' light power (Power=-1).",
                                        "Error: Diod 'D1' iv-characteristic is not monotonic for T=312.5."}));
}

TEST(IvCurve, BlendOverTemperature) {
    TIvTable table;
    // Light powers are I V WPE, as the extrapolation beyond the last point gives them.
    *table.AddCurve(350) = Curve(350, {{0, 0, 0, 0}, {10, 2.6, 3.9, 0.15}, {20, 2.8, 11.76, 0.21}});
    *table.AddCurve(300) = Curve(300, {{0, 0, 0, 0}, {10, 2.8, 5.6, 0.2}, {20, 3.0, 18, 0.3}});
    EXPECT_EQ(table.AddCurve(300.01), nullptr);  // the same temperature within 0.05 K
    ASSERT_EQ(table.Count(), 2);
    // The 350 K curve was added first, yet 300 K leads: curves are placed by temperature, and
    // index follows the place.
    EXPECT_EQ(table.Curve(0).T, 300);
    EXPECT_EQ(table.Curve(1).index, 1);
    // The points are assigned after AddCurve has handed out the slot, so the ranges are worked out
    // in a separate call.
    table.UpdateRanges();
    EXPECT_EQ(table.tMin, 300);
    EXPECT_EQ(table.tMax, 350);
    EXPECT_EQ(table.iCommonMax, 20);

    // d = 0.5 with identical currents: the average.
    ASSERT_EQ(table.CurveAt(325), 3);
    EXPECT_NEAR(table.current.V[1], 2.7, 1e-12);
    // (11.76 + 18) / 2 = 14.88, and for the efficiency (0.21 + 0.3) / 2 = 0.255.
    EXPECT_NEAR(table.current.P[2], 14.88, 1e-12);
    EXPECT_NEAR(table.current.WPE[2], 0.255, 1e-12);
    EXPECT_EQ(table.current.T, 325);

    // Within 0.05 K the same curve comes back unchanged.
    table.current.V[1] = 99;
    // The 99 planted in the cached curve would be lost if 325.04 K were blended anew. The request
    // for 350 K below does replace it.
    EXPECT_EQ(table.CurveAt(325.04), 3);
    EXPECT_EQ(table.current.V[1], 99);
    EXPECT_EQ(table.CurveAt(350), 3);
    EXPECT_EQ(table.current.V[1], 2.6);

    // Currents of both curves are merged.
    TIvTable mixed;
    *mixed.AddCurve(300) = Curve(300, {{0, 0, 0, 0}, {10, 2.8, 6, 0.2}, {20, 3.0, 18, 0.3}});
    *mixed.AddCurve(400) = Curve(400, {{0, 0, 0, 0}, {5, 2.5, 2, 0.16}, {20, 2.9, 12, 0.2}});
    // Each curve lacks one of the inner currents and is interpolated there. At 10 mA the 400 K
    // curve gives 2.5 + 0.4 * 5 / 15 = 2.633, so the blend with 2.8 is about 2.717.
    ASSERT_EQ(mixed.CurveAt(350), 4);
    EXPECT_EQ(mixed.current.I, (std::vector<double>{0, 5, 10, 20}));
    EXPECT_NEAR(mixed.current.V[2], 0.5 * 2.8 + 0.5 * (2.5 + 0.4 * 5 / 15), 1e-12);

    // A cleared table forgets its cached curve: asking again after a re-read
    // must not return the old (now empty) curve.
    mixed.Clear();
    EXPECT_EQ(mixed.CurveAt(350), 0);
    *mixed.AddCurve(300) = Curve(300, {{0, 0, 0, 0}, {10, 2.8, 6, 0.2}});
    *mixed.AddCurve(400) = Curve(400, {{0, 0, 0, 0}, {10, 2.6, 6, 0.2}});
    ASSERT_EQ(mixed.CurveAt(350), 2);
    EXPECT_NEAR(mixed.current.V[1], 2.7, 1e-12);
}

TEST(IvCurve, NewFormBlock) {
    // The columns are V, I, P, WPE. A decimal comma and a tab are accepted beside points and
    // spaces. The hotter curve comes first so that the sorting has work to do.
    IvBlockFile in("#Ivpc\nN=3;IsOk=Y;\nT=350;\n2\n2.6 10 4 0,15\n2.8\t20 12 0.21\nT=300;\n2\n2.8 10 6 0.2\n"
                   "3.0 20 18 0.3\nT=350.02;\n1\n9 9 9 0.5\n");
    TIvTable table;
    ASSERT_TRUE(table.ReadBlock(in.file, 4));
    EXPECT_TRUE(table.valid);
    // Sorted by temperature; the second curve of 350 K is dropped.
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Curve(0).T, 300);
    EXPECT_EQ(table.Curve(1).T, 350);
    EXPECT_EQ(table.Curve(1).I, (std::vector<double>{10, 20}));
    EXPECT_EQ(table.Curve(1).WPE[0], 0.15);
    EXPECT_EQ(table.tMax, 350);
}

TEST(IvCurve, DamagedNewFormBlocks) {
    struct Case {
        const char *name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"no block", "N=1;IsOk=Y;\n", "Error: Invalid file format. Line 1."},
        {"no IsOk", "#Ivpc\nN=1;\n", "Error: Invalid file format. Line 2."},
        {"no T", "#Ivpc\nN=1;IsOk=Y;\nX=1;\n", "Error: Invalid file format. Line 3."},
        {"count not a number", "#Ivpc\nN=1;IsOk=Y;\nT=300;\nmany\n", "Error: Invalid file format. Line 4."},
        {"three numbers", "#Ivpc\nN=1;IsOk=Y;\nT=300;\n2\n1 2 3 4\n1 2 3\n", "Error: Invalid file format. Line 6."},
        {"file ends", "#Ivpc\nN=1;IsOk=Y;\nT=300;\n2\n1 2 3 4\n", "Error: Invalid file format. Line 5."},
        {"negative curve count", "#Ivpc\nN=-2;IsOk=Y;\n", "Error: Failed to allocate memory for array N=-2 of Ttivc."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IvBlockFile in(c.text);
        TIvTable table;
        // The capture starts after the file has been opened, so the comparison covers the messages
        // of ReadBlock.
        CatalogMessages messages;
        EXPECT_FALSE(table.ReadBlock(in.file, 3));
        EXPECT_FALSE(table.valid);
        EXPECT_EQ(messages.Take(), std::vector<std::string>{c.message});
    }
}

TEST(IvCurve, OldFormBlock) {
    // The old form has no counts: a T= line starts a curve, and end_tivc closes the block. The
    // blank line is skipped.
    IvBlockFile in("T=350;\n2.6 10 4 0.15\n2.8 20 12 0.21\nT=300;\n2.8 10 6 0.2\n\nT=350;\n1 1 1 1\nend_tivc\n");
    TIvTable table;
    ASSERT_TRUE(table.ReadBlock(in.file, 2));
    EXPECT_TRUE(table.valid);
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Curve(0).T, 300);
    EXPECT_EQ(table.Curve(0).N(), 1);
    EXPECT_EQ(table.Curve(1).V, (std::vector<double>{2.6, 2.8}));  // the first 350 K curve kept

    IvBlockFile ended("T=300;\n2.8 10 6 0.2\n%END\n");
    // %END also ends the block without an error, but valid is then false. The table still holds
    // the earlier read, so its old true has to be replaced.
    ASSERT_TRUE(table.ReadBlock(ended.file, 1));
    EXPECT_FALSE(table.valid);

    CatalogMessages messages;
    IvBlockFile bad("T=300;\n2.8 10 6\nend_tivc\n");
    // Three failures, in the order of the messages below: a point with three numbers, a file that
    // ends before end_tivc, and a handle of -1, for which the message has no file name.
    EXPECT_FALSE(table.ReadBlock(bad.file, 1));
    IvBlockFile cut("T=300;\n2.8 10 6 0.2\n");
    EXPECT_FALSE(table.ReadBlock(cut.file, 2));
    EXPECT_FALSE(table.ReadBlock(-1, 2));
    EXPECT_EQ(messages.Take(), (std::vector<std::string>{"Error: Failed to read I-V characteristic.",
                                                         "Error: Invalid file format. Line 2.",
                                                         "Error: Failed to open file ."}));
}

TEST(IvCurve, ExtrapolationWarningLines) {
    std::u16string line;
    const char16_t *expected[] = {
        u"Warning: In final solution I-V characteristic of LED <Die 1> ID=7,",
        u"         type \"Blue\" was extrapolated outside the range specified in the input",
        u"         I-V data. It is recommended update I-V characteristics for this LED to cover",
        u"         a wider range and run simulations again.",
    };
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(FormatIvWarning(k, u"Die 1", 7, u"Blue", line));
        EXPECT_EQ(line, expected[k]);
    }
    EXPECT_FALSE(FormatIvWarning(4, u"Die 1", 7, u"Blue", line));
}

}  // namespace
