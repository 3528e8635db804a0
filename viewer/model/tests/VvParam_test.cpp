/*
 * Checks how values become colours, how the material table is kept, how fonts and variables are
 * turned into text, and how integral quantities are collected into series. The parameter layer
 * gets its value range from a callback and its stored marks and materials from a settings file,
 * which Destroy writes the materials back to. The integral layer is fed point by point: NextPoint
 * opens a point, AddValue adds "name=number" texts to it, and ComputeDerived then adds a computed
 * series. Most tests also push a table or an input past its limits.
 */
#include "viewer/model/VvParam.h"

#include "platform/IniFile.h"
#include "viewer/model/FntUtils.h"
#include "viewer/model/VVInteg.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

// A parameter layer with one variable whose range is 0..100.
class ViewParamTest : public ::testing::Test {
  protected:
    // The range provider is in place before the variable is activated. A test that swaps the
    // provider later calls RefreshActiveScale to have the new range used.
    void SetUp() override {
        view.Create(false, nullptr);
        view.AddVariable("T,[K]", "");
        view.rangeProvider = [](bool, int, double &lo, double &hi) { lo = 0, hi = 100; };
        view.SetActiveVariable(1);
    }
    ParamItemType Item() const { return view.GetActiveParamItem(); }

    ViewParam view;
};

TEST_F(ViewParamTest, ValueColours) {
    EXPECT_EQ(view.ValueColor(0), 0xFF0000);     // blue
    EXPECT_EQ(view.ValueColor(100), 0x0000FF);   // red
    EXPECT_EQ(view.ValueColor(50), 0x00FF00);    // green in the middle
    // Slightly outside still counts as inside: with a range of 100, -0.05 gets the first palette
    // colour, while -0.2 gets the colour for values below the range.
    EXPECT_EQ(view.ValueColor(-0.05), view.palette[0]);
    EXPECT_EQ(view.ValueColor(-0.2), 0x800080);  // below range
    EXPECT_EQ(view.ValueColor(100.2), 0xFF00FF);  // above range

    ParamItemType stepped = Item();
    stepped.smooth = false;
    view.PutActiveParamItem(stepped);
    // Without smoothing the values fall into steps: 1 and 9 share one, 11 is in the next. The step
    // is drawn in the colour of its middle, here 5 of 100, hence the fraction 0.05.
    EXPECT_EQ(view.ValueColor(1), view.ValueColor(9));
    EXPECT_EQ(view.ValueColor(1), view.FractionColor(0.05));
    EXPECT_NE(view.ValueColor(9), view.ValueColor(11));

    // A range narrower than 1e-20 draws the middle of the palette.
    view.rangeProvider = [](bool, int, double &lo, double &hi) { lo = hi = 3; };
    view.RefreshActiveScale();
    // With no usable width the value itself no longer matters, so even -1e9 lands in the middle.
    EXPECT_EQ(view.RelativeValue(-1e9), 0.5);
}

TEST_F(ViewParamTest, ReversedGreyDrawsTheMinimumWhite) {
    ParamItemType grey = Item();
    grey.colored = false;
    grey.reversed = true;
    view.PutActiveParamItem(grey);
    EXPECT_EQ(view.ValueColor(0), 0xFFFFFF);
    EXPECT_EQ(view.ValueColor(100), 0);
    // Grey has no special colours for values outside the range; they take the shade of the nearer
    // end, which reversing has swapped.
    EXPECT_EQ(view.ValueColor(-50), 0xFFFFFF);
    EXPECT_EQ(view.ValueColor(150), 0);
}

TEST_F(ViewParamTest, EqualSuccessiveMarksDoNotDivideByZero) {
    // The first piece has no width: 0 to 0.
    double marks[15];
    // The first two marks are 0, the rest keep their even places: the third is 3/16, the last
    // 15/16.
    for (int i = 0; i < 15; ++i)
        marks[i] = i < 2 ? 0 : (i + 1) / 16.0;
    view.BuildPalette(true, marks);
    // The first mark normally stands at 1/16 of the palette, 1020 / 16 = 63.75, rounded to 64.
    // Moved to 0, it brings that colour to entry 0.
    EXPECT_EQ(view.palette[0], SpectrumBaseColor(true, 64));
    // Entries run from 0 to 1020 inclusive. A division by zero between equal marks would show up
    // as a colour outside 24 bits.
    for (int i = 0; i <= 1020; ++i) {
        TColor c = view.palette[std::size_t(i)];
        ASSERT_GE(c, 0) << i;
        ASSERT_LE(c, 0xFFFFFF) << i;
    }
    EXPECT_EQ(view.palette[1020], SpectrumBaseColor(true, 1020));
}

// One bad mark discards the whole set: with 1.2 as the fifth, even the first mark goes back to its
// default of 1/16. Equal marks are allowed, and a decimal comma is read like a point.
TEST(ViewParamIni, SpectrumMarksAreTakenOnlyWhenAllAreValid) {
    const struct {
        const char *name;
        double fifth;
        bool taken;
    } cases[] = {{"non-decreasing", 0.5, true}, {"above one", 1.2, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::IniFile ini;
        ini.WriteInteger("Spectrum", "NParts", 15);
        for (int i = 1; i <= 15; ++i)
            ini.WriteString("Spectrum", "Part" + std::to_string(i), i == 5 ? "" : "0,5");
        ini.WriteFloat("Spectrum", "Part5", c.fifth);
        ViewParam view;
        view.Create(false, &ini);
        EXPECT_EQ(view.spectrumMarks[0], c.taken ? 0.5 : 1 / 16.0);
        EXPECT_EQ(view.spectrumMarks[14], c.taken ? 0.5 : 15 / 16.0);
    }
}

TEST(ViewParamIni, MaterialsLiveInTheSettingsFile) {
    platform::IniFile ini;
    ini.WriteInteger("Materials", "Number of materials", 3);
    // An entry is colour, day of last use and name. The name is everything after the second
    // semicolon, so it may contain semicolons itself.
    ini.WriteString("Materials", "MT#1", "255;45000;Copper;old");
    // This entry has no colour and the next one has a colour that is not a number; both are
    // skipped, which leaves one material of three.
    ini.WriteString("Materials", "MT#2", ";45000;NoColour");
    ini.WriteString("Materials", "MT#3", "x;1;Bad");
    ViewParam view;
    view.Create(false, &ini);
    ASSERT_EQ(view.materials.size(), 1u);
    EXPECT_EQ(view.materials[0].name, "Copper;old");
    view.today = 46000;
    view.AddMaterial("Glass");
    // Destroy writes the table back to the settings, so the settings object must outlive the view.
    // The entries are numbered anew, and Glass takes the place of the skipped MT#2.
    view.Destroy();
    EXPECT_EQ(ini.ReadInteger("Materials", "Number of materials", 0), 2);
    EXPECT_EQ(ini.ReadString("Materials", "MT#1", ""), "255;45000;Copper;old");
    EXPECT_EQ(ini.ReadString("Materials", "MT#2", "").substr(0, 0), "");
    EXPECT_NE(ini.ReadString("Materials", "MT#2", "").find(";46000;Glass"), std::string::npos);
}

// Eviction needs a full table of 200 and an entry not used since the last ClearAll. Each material
// gets its own day here, M7 1007 and M9 1009, so the order of eviction is fixed.
TEST(ViewParamMaterials, AFullTableEvictsOnlyEntriesNotInUse) {
    ViewParam view;
    view.Create(false, nullptr);
    for (int i = 1; i <= 200; ++i) {
        view.today = 1000 + i;
        view.AddMaterial("M" + std::to_string(i));
    }
    // The hatch is there to show that a reused entry does not inherit it from its former owner.
    view.SetMaterialHatch("M7", "1");
    view.Clear(ViewMain::ClearAll);  // a new file: nothing in use
    view.today = 5000;
    for (int i = 1; i <= 200; ++i)
        if (i != 7 && i != 9)
            view.AddMaterial("M" + std::to_string(i));
    // Of M7 and M9 the least recently used goes.
    int index = view.AddMaterial("New");
    // AddMaterial returns a number counted from 1, so 7 is materials[6]; 0 means there was no
    // room.
    EXPECT_EQ(index, 7);
    EXPECT_EQ(view.materials[6].name, "New");
    EXPECT_TRUE(view.materials[6].hatch.empty());
    // New is now in use itself, so the only entry left to evict is M9.
    EXPECT_EQ(view.AddMaterial("Newer"), 9);
    // Every entry in use: none is evicted, the material gets the default colour.
    EXPECT_EQ(view.AddMaterial("Newest"), 0);
    TColor color;
    std::string hatch;
    view.MaterialColor("Newest", color, hatch);
    EXPECT_EQ(color, 0);
    EXPECT_EQ(view.FindMaterial("M1"), 1);
}

// Colour 0 is what a material without an entry gets, so a colour chosen for a stored one must
// differ from 0 as well as from the others.
TEST(ViewParamMaterials, NewColoursKeepApart) {
    ViewParam view;
    view.Create(false, nullptr);
    view.AddMaterial("A");
    view.AddMaterial("B");
    TColor a, b;
    std::string hatch;
    view.MaterialColor("A", a, hatch);
    view.MaterialColor("B", b, hatch);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(a, b);
}

TEST(FntUtils, FontTexts) {
    FontSpec font;
    TextToFont("Courier;12;BI;0;255;", font);
    EXPECT_EQ(font.font.family(), "Courier");
    EXPECT_EQ(font.font.pointSize(), 12);
    EXPECT_TRUE(font.font.bold());
    EXPECT_TRUE(font.font.italic());
    EXPECT_FALSE(font.font.underline());
    EXPECT_EQ(font.color, 255);
    EXPECT_EQ(FontToText(font), "Courier;12;BI;0;255;");

    // A size that is no number, a fourth field above 255 and a text cut short. One bad field
    // replaces the whole font, not just that field, and nothing of the previous font is kept.
    for (const char *bad : {"Courier;big;BI;0;255;", "Courier;12;BI;300;255;", "Courier;12"}) {
        SCOPED_TRACE(bad);
        TextToFont(bad, font);
        EXPECT_EQ(FontToText(font), "Arial;10;-;204;0;");
    }
    // The default font is not the same as the fallback for unreadable texts.
    TextToFont(DefaultFontText(), font);
    EXPECT_EQ(FontToText(font), "MS Sans Serif;8;B;204;0;");
}

TEST(ViewParamVariables, NamesAndReport) {
    ViewParam view;
    view.Create(false, nullptr);
    view.AddVariables("T,[K]\nQ,[W]\n$hidden");
    view.AddVariable("D=T*2", "T");
    view.AddVariable("E=D+1", "D");
    // E uses T only by way of D, yet it must be listed as depending on T.
    EXPECT_EQ(view.FindVariable("Q"), 1);
    EXPECT_TRUE(view.IsUserVariable("D"));
    EXPECT_TRUE(ViewParam::IsHiddenVariable("$hidden"));
    // Variables are numbered from 1 here, so D and E are 4 and 5, whereas FindVariable above
    // counts from 0 and gives 1 for the second name.
    EXPECT_EQ(view.DependentVariables(1), "4,5");
    EXPECT_EQ(view.CompareVariableNames("T,[K]\nQ,[W]\n$hidden\nD=T*2\nE=D+1"), 0);
    // The result grades the difference: 0 for equal lists, 1 when only a unit differs, 2 when the
    // names themselves do not match.
    EXPECT_EQ(view.CompareVariableNames("T,[C]\nQ,[W]\n$hidden\nD=T*2\nE=D+1"), 1);
    EXPECT_EQ(view.CompareVariableNames("Q\nT"), 2);
    view.variables[0].isoMinimum = "1";
    // With only one of the two bounds set, the report leaves the contour range out.
    EXPECT_EQ(view.ParamsReport().substr(0, 20), "Variable T,[K]. \nVar");
    view.variables[0].isoMaximum = "2";
    EXPECT_EQ(view.ParamsReport().substr(0, 32), "Variable T,[K]. Countours:1 to 2");
}

TEST(ViewIntegral, SeriesAndDifferentialResistance) {
    ViewIntegral view;
    view.Create(false, nullptr);
    const double u[] = {2.0, 2.5, 2.9}, j[] = {0.1, 0.2, 0.3};
    for (int k = 0; k < 3; ++k) {
        view.NextPoint();
        // Gives "u = 2,000000": spaces around the sign, a decimal comma and a small letter must
        // all be understood.
        view.AddValue("u = " + std::to_string(u[k]).replace(1, 1, ","));
        view.AddValue("J=" + std::to_string(j[k]));
        if (k == 1)
            view.AddValue("P=7");
        view.AddValue("bad = x");
    }
    EXPECT_EQ(view.FindQuantity("U"), 1);
    // P first appears at the second point; the point before it reads as 0.
    EXPECT_EQ(view.Value(3, 1), 0);
    EXPECT_EQ(view.Value(3, 2), 7);
    EXPECT_TRUE(view.HasSeries());
    view.ComputeDerived();
    int rold = view.FindQuantity("rold");
    // U, J and P take 1 to 3, so 4 also shows that "bad = x" created no series.
    ASSERT_EQ(rold, 4);
    // The slopes dU/dJ are 0.5 / 0.1 = 5 and 0.4 / 0.1 = 4, and the results are 1000 times that.
    // An end point takes its only slope, the middle one the mean, 4.5.
    EXPECT_NEAR(view.Value(rold, 1), 5000, 1e-9);
    EXPECT_NEAR(view.Value(rold, 2), 4500, 1e-9);
    EXPECT_NEAR(view.Value(rold, 3), 4000, 1e-9);
}

TEST(ViewIntegral, EqualCurrentsAndFullTablesStayFinite) {
    ViewIntegral view;
    view.Create(false, nullptr);
    for (double jk : {0.1, 0.1, 0.3}) {
        view.NextPoint();
        view.AddValue("U=" + std::to_string(jk * 10));
        view.AddValue("J=" + std::to_string(jk));
    }
    view.ComputeDerived();
    int rold = view.FindQuantity("ROLD");
    EXPECT_EQ(view.Value(rold, 1), 0);          // only the undefined slope
    // U goes from 1 to 3 while J goes from 0.1 to 0.3, a slope of 10, which becomes 10000.
    EXPECT_NEAR(view.Value(rold, 2), 10000, 1e-6);  // the undefined slope left out
    EXPECT_FALSE(view.integralOverflow);

    view.Clear(ViewMain::ClearAll);
    // One point and one series more than the tables hold.
    for (int k = 1; k <= 501; ++k) {
        view.NextPoint();
        for (int s = 1; s <= 21; ++s)
            view.AddValue("S" + std::to_string(s) + "=" + std::to_string(k));
    }
    EXPECT_EQ(view.pointCount, 500);
    EXPECT_EQ(view.seriesCount, 20);
    // The surplus point must not overwrite the last one, which would then read 501.
    EXPECT_EQ(view.Value(20, 500), 500);
    EXPECT_TRUE(view.integralOverflow);
}

}  // namespace
}  // namespace viewer
