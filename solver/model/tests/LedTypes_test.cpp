/*
 * Checks TLed and TLedList from the section text to the finished tables. The first tests read %LED
 * sections in two layouts through the real Sectext library and compare both the types and the
 * messages. The others skip the file, hand a parameter text straight to a TLed and build its
 * radiation pattern, spectrum or current-voltage curve from it. Tests that name working user
 * functions must first load them into the module's function binder, which the tests in a process
 * share.
 */
#include "solver/model/LedTypes.h"

#include "solver/model/tests/OutsideFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace solver_testing;

namespace {

// One curve at 300 with the point count 3 ahead of its rows. The last column is the third divided
// by the product of the first two: 5.6 / (2.8 * 10) = 0.2 and 18 / (3.0 * 20) = 0.3.
const std::string IvBlock = "#Ivpc\nN=1;IsOk=Y;\nT=300;\n3\n0 0 0 0\n2.8 10 5.6 0.2\n3.0 20 18 0.3\n";

// Gives the same two types in either layout. Below version 4 they simply follow one another; from
// version 4 on each stands between #LED and #END, with foreign lines added before the first type
// and after its curve. Any number from 4 up gets the second layout, so LedSection(5) differs from
// a readable section only in its version.
std::string LedSection(int version) {
    const std::string blue = "Name=Blue;\nPtDesc=0;SpDesc=0;IvDesc=2;WlMax=450;Delta1=10;Delta2=10;Gamma=1;\n" + IvBlock;
    const std::string red = "Name=Red;\nPtDesc=1;SpDesc=0;IvDesc=2;WlMax=630;\n" + IvBlock;
    if (version >= 4)
        return "%LED\nVersion=" + std::to_string(version) + ";\nN=2;\nsomething first\n#LED\n" + blue +
               "#Extra\n1 2 3\n#END\n#LED\n" + red + "#END\n%END\n";
    return "%LED\nVersion=" + std::to_string(version) + ";\nN=2;\n" + blue + red + "%END\n";
}

// A type with the given parameter text.
std::unique_ptr<TLed> Type(const std::u16string &parameters) {
    // Only the text is set here; no table exists until the test calls a Build method. The caller
    // owns the type.
    auto led = std::make_unique<TLed>();
    led->Init();
    led->parameters.Assign(parameters.c_str());
    return led;
}

TEST(LedTypes, SectionVersionsThreeAndFour) {
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        ASSERT_TRUE(BindRealSectext());
        TempFolder folder;
        const int file = OpenThroughSectext(folder.File("p.kvr"), "%Geometry\n%END\n" + LedSection(version));
        TLedList list;
        CatalogMessages messages;
        ASSERT_TRUE(list.ReadSection(file));
        SectextClose(file);
        // What a later writer put around a type's parts is named as left out.
        const std::vector<std::string> leftOut{
            "Warning: Section %LED: line 6: the line means nothing here and is left out.",
            "Warning: Section %LED: lines 17 to 18: the lines mean nothing here and are left out."};
        EXPECT_EQ(messages.Take(), version == 3 ? std::vector<std::string>() : leftOut);
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Item(1).name, u"Red");
        EXPECT_EQ(list.Item(1).parameters.Str(), u"PtDesc=1;SpDesc=0;IvDesc=2;WlMax=630;");
        EXPECT_EQ(list.Item(0).iv.Count(), 1);
        EXPECT_EQ(list.Item(1).iv.Curve(0).N(), 3);
        EXPECT_EQ(list.NameList(), u"Blue;Red;");
        EXPECT_EQ(list.IndexOf(u"Red"), 1);
        // Names are compared with case, so "red" does not find "Red".
        EXPECT_EQ(list.IndexOf(u"red"), -1);
    }
    TLedList empty;
    EXPECT_EQ(empty.IndexOf(u"Blue"), -1);
    EXPECT_EQ(empty.NameList(), u"");
}

TEST(LedTypes, RefusedSections) {
    ASSERT_TRUE(BindRealSectext());
    struct Case {
        const char *name;
        std::string text;
        std::string message;
        // Counts the entry at which reading stopped as well, since a type is in the list before
        // its first line is accepted. That is why a body that ends right after N=99999 still
        // leaves 1.
        int typesRead;
    };
    // The first curve's point count one lower: its last point is left over.
    const auto pointLeftOver = [](int version) {
        // The search text includes the origin row and finds only Blue's curve, so Red stays
        // intact. The foreign line, 16 characters with its line break, is taken out first so that
        // its warning does not join the one expected error.
        std::string text = LedSection(version);
        if (const std::size_t at = text.find("something first\n"); at != std::string::npos)
            text.erase(at, 16);
        return text.replace(text.find("\n3\n0 0 0 0"), 3, "\n2\n");
    };
    const Case cases[] = {
        {"version 5", LedSection(5), "Error: Invalid file version.", 0},
        {"point count too low, version 3", pointLeftOver(3),
         "Error: Section %LED cannot be read: line 12: \"3.0 20 18 0.3\" where \"Name=...;\" was expected.", 2},
        {"point count too low, version 4", pointLeftOver(4),
         "Error: Section %LED cannot be read: line 13: \"3.0 20 18 0.3\" where \"#END\" was expected.", 1},
        {"no section", "%Glowmix\n%END\n", "Error: Section %LED not found.", 0},
        {"no N", "%LED\nVersion=4;\nM=2;\n",
         "Error: Section %LED cannot be read: line 3: \"M=2;\" where \"N=...;\" was expected.", 0},
        {"no #LED before #END", "%LED\nVersion=4;\nN=1;\n#END\n#LED\nName=A;\nx\n" + IvBlock + "#END\n%END\n",
         "Error: Section %LED cannot be read: line 4: \"#END\" where \"#LED\" was expected.", 1},
        {"no Name", "%LED\nVersion=3;\nN=1;\nNome=A;\n",
         "Error: Section %LED cannot be read: line 4: \"Nome=A;\" where \"Name=...;\" was expected.", 1},
        {"negative count", "%LED\nVersion=3;\nN=-1;\n", "Error: Section %LED cannot be read: line 3: the count N=-1 is below 0.", 0},
        // Nothing is made from a count: the body ends where the first type was expected.
        {"count the body does not hold", "%LED\nVersion=4;\nN=99999;\n%END\n",
         "Error: Section %LED cannot be read: line 4: the section ends where \"#LED\" was expected.", 1},
        {"absurd count", "%LED\nVersion=4;\nN=1000000000;\n%END\n",
         "Error: Section %LED cannot be read: line 3: the count N=1000000000 is above 100000.", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const int file = OpenThroughSectext(folder.File("p.kvr"), c.text);
        TLedList list;
        CatalogMessages messages;
        // A refusal must produce exactly one message, and the types read up to that point stay in
        // the list.
        EXPECT_FALSE(list.ReadSection(file));
        SectextClose(file);
        EXPECT_EQ(messages.Take(), std::vector<std::string>{c.message});
        EXPECT_EQ(list.Count(), c.typesRead);
    }
}

TEST(LedTypes, PatternsOfTheFixedKinds) {
    auto lambertian = Type(u"PtDesc=0;");
    ASSERT_EQ(lambertian->BuildRadiationPattern(), u"");
    EXPECT_TRUE(lambertian->pattern.IsOk);
    EXPECT_EQ(lambertian->pattern.Np, 0);
    // The second index counts tenths of a degree: 450 is 45 degrees, where the cosine is
    // sqrt(0.5), and 900 is 90 degrees, where it is 0.
    EXPECT_NEAR(lambertian->pattern.At(0, 450), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(lambertian->pattern.At(0, 900), 0, 1e-15);
    auto axis = Type(u"PtDesc=2;");
    ASSERT_EQ(axis->BuildRadiationPattern(), u"");
    // All of this pattern sits in the first angle entry; one step further it is already 0.
    EXPECT_EQ(axis->pattern.At(0, 0), 1);
    EXPECT_EQ(axis->pattern.At(0, 1), 0);

    struct Case {
        const char16_t *parameters;
        const char16_t *error;
    };
    // The order of the checks shows in the texts: the function is asked for before the G-factor,
    // and the ray-file name before its side. The file itself is tried only when both are given.
    const Case cases[] = {
        {u"SpDesc=0;", u"Emission distrinbution type not specified."},
        {u"PtDesc=3;", u"Function of emission distributioin not specified."},
        {u"PtDesc=3;PFunct= ;", u"Function of emission distributioin not specified."},
        {u"PtDesc=3;PFunct=#P;", u"G-factor not specified."},
        {u"PtDesc=4;QuiroSide=Y;", u"Quiro ray-file not specified."},
        {u"PtDesc=4;QuiroFile=/nowhere.ray;", u"Quiro side not specified."},
        {u"PtDesc=4;QuiroFile=/nowhere/x.ray;QuiroSide=Y;", u"Failed to use QUIRO ray-file."},
        {u"PtDesc=7;", u"Invalid type of directional pattern description."},
    };
    CatalogMessages messages;
    for (const Case &c : cases) {
        auto led = Type(c.parameters);
        EXPECT_EQ(led->BuildRadiationPattern(), c.error);
        EXPECT_EQ(led->error, c.error);
    }
}

TEST(LedTypes, PatternAndSpectrumFromUserFunctions) {
    FunctionGroups groups;
    groups.wavelength = {"GOfWl=0.3+wl/10000+0*T", "Peak=exp(-((wl-500)/20)^2)+0*T"};
    groups.angleG = {"Pat=1-fi/90*g"};
    groups.spectrum = {"PeakI=exp(-((wl-500-I)/20)^2)+0*T"};
    ASSERT_TRUE(LoadRealCurvebank(groups));

    auto constant = Type(u"PtDesc=3;PFunct=#Pat;GFunct=0.7;");
    ASSERT_EQ(constant->BuildRadiationPattern(), u"");
    // Np is the highest row index, so 0 means a single row. At 90 degrees the function gives 1 -
    // 90/90 * 0.7 = 0.3.
    EXPECT_EQ(constant->pattern.Np, 0);  // one row when g does not vary
    EXPECT_NEAR(constant->pattern.At(0, 900), 0.3, 1e-12);

    auto varying = Type(u"PtDesc=3;PFunct=#Pat;GFunct=#GOfWl;");
    ASSERT_EQ(varying->BuildRadiationPattern(), u"");
    // Ten rows, 0 to 9, cover 100 to 1000 nm. GOfWl gives 0.3 + 100/10000 = 0.31 at the lower end
    // and 0.3 + 1000/10000 = 0.4 at the upper.
    EXPECT_EQ(varying->pattern.Np, 9);
    EXPECT_EQ(varying->pattern.p_min, 100);
    EXPECT_EQ(varying->pattern.p_max, 1000);
    EXPECT_NEAR(varying->pattern.At(0, 900), 1 - 0.31, 1e-9);  // g min at 100 nm
    EXPECT_NEAR(varying->pattern.At(9, 900), 1 - 0.4, 1e-9);   // g max at 1000 nm

    auto byFunction = Type(u"SpDesc=1;SFunct=#Peak;GFunct=0.7;");
    ASSERT_EQ(byFunction->BuildSpectrum(), u"");
    EXPECT_EQ(byFunction->spectrum.N, 4500);
    EXPECT_NEAR(byFunction->spectrum.Value(500), 1, 1e-12);
    EXPECT_FALSE(byFunction->SpectrumDependsOnCurrent());

    auto byCurrent = Type(u"SpDesc=2;CSFunct=#PeakI;");
    // The current has to be set before the build, because the function is evaluated with it: 20
    // moves the peak from 500 to 520.
    byCurrent->evaluationI = 20;
    ASSERT_EQ(byCurrent->BuildSpectrum(), u"");
    EXPECT_NEAR(byCurrent->spectrum.Value(520), 1, 1e-12);
    EXPECT_TRUE(byCurrent->SpectrumDependsOnCurrent());

    // With the spectrum built, g is tabulated only where the spectrum is.
    Tarray_one g;
    // This needs the spectrum built above. At 300 and 700 the peak has fallen to exp(-100), about
    // 4e-44, so the table must end inside these limits and still have at least 100 intervals.
    ASSERT_EQ(byFunction->BuildGFactor(g, 300), u"");
    EXPECT_GT(g.min, 300);
    EXPECT_LT(g.max, 700);
    EXPECT_GE(g.N, 100);

    auto missing = Type(u"SpDesc=0;WlMax=#Nope;Delta1=10;Delta2=10;Gamma=1;");
    EXPECT_EQ(missing->BuildSpectrum(), u"Function with name #Nope not found.");
}

TEST(LedTypes, AnalyticSpectrum) {
    auto led = Type(u"SpDesc=0;WlMax=450;Delta1=10;Delta2=10;Gamma=1;");
    ASSERT_EQ(led->BuildSpectrum(), u"");
    EXPECT_TRUE(led->spectrum.IsOk);
    EXPECT_EQ(led->spectrum.N, 4500);
    EXPECT_DOUBLE_EQ(led->spectrum.Value(450), 1);
    // 1 / cosh(x / 10) falls to one half at x = 10 ln(2 + sqrt 3).
    const double half = 10 * std::log(2 + std::sqrt(3.0));
    EXPECT_NEAR(led->spectrum.Value(450 + half), 0.5, 1e-4);
    EXPECT_NEAR(led->spectrum.Value(450 - half), 0.5, 1e-4);

    struct Case {
        const char16_t *parameters;
        const char16_t *error;
    };
    // For the numeric parameters a missing name is "not found" and an empty value "not specified".
    // The limits are tried just outside, with 1001 for WlMax and 4.02 for Gamma.
    const Case cases[] = {
        {u"SpDesc=0;WlMax=1001;Delta1=10;Delta2=10;Gamma=1;", u"Invalid parameter WlMax."},
        {u"SpDesc=0;WlMax=450;Delta1=10;Delta2=10;Gamma=4.02;", u"Invalid parameter Gamma."},
        {u"SpDesc=0;WlMax=450;Delta2=10;Gamma=1;", u"Parameter Delta1 not found."},
        {u"SpDesc=0;WlMax=;Delta1=10;Delta2=10;Gamma=1;", u"Parameter WlMax not specified."},
        {u"PtDesc=0;", u"Type of emission spectrum description not specified."},
        {u"SpDesc=1;", u"Function of emission spectrum not found."},
        {u"SpDesc=2;CSFunct=;", u"Function of emission spectrum not specified."},
        {u"SpDesc=3;", u"Invalid type of emission spectrum description."},
    };
    for (const Case &c : cases) {
        auto failing = Type(c.parameters);
        EXPECT_EQ(failing->BuildSpectrum(), c.error);
    }

    struct Dependence {
        const char16_t *parameters;
        bool depends;
    };
    // Nothing is built here and no test loads a function F or G, so the answer comes from the text
    // alone. In the analytic form a function for WlMax or Delta2 makes the spectrum depend on
    // current, while one for Gamma does not. Without Delta1 the answer is false even though Delta2
    // names a function, and for SpDesc=1 the WlMax entry has no effect.
    const Dependence dependences[] = {
        {u"SpDesc=0;WlMax=#F;Delta1=10;Delta2=10;", true},
        {u"SpDesc=0;WlMax=450;Delta1=10;Delta2=10;Gamma=#G;", false},
        {u"SpDesc=0;WlMax=450;Delta1=10;Delta2=#F;", true},
        {u"SpDesc=0;WlMax=450;Delta2=#F;", false},
        {u"SpDesc=1;WlMax=#F;", false},
        {u"SpDesc=2;", true},
        {u"PtDesc=0;", false},
    };
    for (const Dependence &d : dependences)
        EXPECT_EQ(Type(d.parameters)->SpectrumDependsOnCurrent(), d.depends) << platform::Utf16ToUtf8(d.parameters);
}

TEST(LedTypes, CurrentGridAndModelCurves) {
    std::vector<double> currents;
    // The checked values fit a zero followed by five steps per decade from 1e-4, so index 6 is
    // 1e-3 and index 31 is 100. From there the step is 100: index 32 is 200 and index 130 is 100 +
    // 99 * 100 = 10000.
    ASSERT_EQ(IvCurrentGrid(currents), 131);
    ASSERT_EQ(currents.size(), 131u);
    EXPECT_EQ(currents[0], 0);
    EXPECT_EQ(currents[1], 1e-4);
    EXPECT_NEAR(currents[6], 1e-3, 1e-15);
    EXPECT_NEAR(currents[31], 100, 1e-9);
    EXPECT_EQ(currents[32], 200);
    EXPECT_EQ(currents[130], 10000);

    auto model = Type(u"IvDesc=0;Thick=0,003;Area=1;BRad=1e-10;CAu=1e-30;EgWl=450;Io=1e-18;Tau=100;Rs=2;NiF=2;Eff=0.8;");
    ASSERT_TRUE(model->BuildIvCurve(300));
    const Ttivc &curve = model->iv.current;
    ASSERT_EQ(curve.N(), 131);
    EXPECT_EQ(curve.I[0], 0);
    EXPECT_EQ(curve.V[0], 0);
    // The currents come back from a density search, so they match the grid only within its
    // tolerance; the origin is exact.
    for (int k = 1; k < 131; ++k)
        EXPECT_NEAR(curve.I[static_cast<std::size_t>(k)], currents[static_cast<std::size_t>(k)], 1e-9);
    EXPECT_EQ(curve.T, 300);

    auto broken = Type(u"IvDesc=0;Thick=1;");
    EXPECT_FALSE(broken->BuildIvCurve(300));
    // BuildIvCurve returns only true or false, so the reason has to be read from error. Thick is
    // present, which makes Area the first parameter missed.
    EXPECT_EQ(broken->error, u"Parameter Area not found.");

    // Tabulated: the curve at the temperature; an empty table is a failure.
    auto table = Type(u"IvDesc=2;");
    EXPECT_FALSE(table->BuildIvCurve(300));
    EXPECT_EQ(table->error, u"Failed to create iv-characteristic.");
    Ttivc *c300 = table->iv.AddCurve(300);
    // A single point is not yet a curve; the second one makes the same call succeed.
    c300->Append(0, 0, 0, 0);
    EXPECT_FALSE(table->BuildIvCurve(300));  // one point only
    c300->Append(10, 2.8, 5.6, 0.2);
    EXPECT_TRUE(table->BuildIvCurve(300));

    EXPECT_FALSE(Type(u"PtDesc=0;")->BuildIvCurve(300));
    auto other = Type(u"IvDesc=5;");
    EXPECT_FALSE(other->BuildIvCurve(300));
    EXPECT_EQ(other->error, u"Invalid type of characteristic description.");
}

TEST(LedTypes, CurvesFromUserFunctions) {
    FunctionGroups groups;
    groups.characteristic = {"Volt=2.5+I/100+0*T", "Light=2*I+0*T", "Wpe=0.25+0*I+0*T"};
    ASSERT_TRUE(LoadRealCurvebank(groups));
    const std::vector<double> currents = {0, 10, 100};

    auto byLight = Type(u"IvDesc=1;IVFunc=#Volt;LPFunc=#Light;");
    ASSERT_TRUE(byLight->BuildIvFromModel(currents, 300));
    const Ttivc &a = byLight->iv.current;
    ASSERT_EQ(a.N(), 3);
    EXPECT_DOUBLE_EQ(a.V[2], 3.5);
    EXPECT_DOUBLE_EQ(a.P[1], 20);
    // The voltage at 10 is 2.5 + 10/100 = 2.6, so the efficiency is 20 / 26, about 0.77. At zero
    // current this quotient would be 0/0, and the entry is set to 0 instead.
    EXPECT_DOUBLE_EQ(a.WPE[1], 20 / (2.6 * 10));
    EXPECT_EQ(a.WPE[0], 0);

    auto byEfficiency = Type(u"IvDesc=1;LPFMode=1;IVFunc=#Volt;IEFunc=#Wpe;");
    ASSERT_TRUE(byEfficiency->BuildIvFromModel(currents, 300));
    // Here the efficiency is given and the power follows from it: 0.25 * 3.5 * 100 = 87.5. Without
    // LPFMode, as above, the power function is used and the efficiency is derived.
    EXPECT_DOUBLE_EQ(byEfficiency->iv.current.P[2], 0.25 * 3.5 * 100);

    struct Case {
        const char16_t *parameters;
        const char16_t *error;
    };
    // The voltage function is checked before the light function. LPFMode=2 asks for the efficiency
    // function just as 1 does.
    const Case cases[] = {
        {u"IvDesc=1;LPFunc=#Light;", u"Function of iv-characteristic not found."},
        {u"IvDesc=1;IVFunc=;LPFunc=#Light;", u"Function of iv-characteristic not specified."},
        {u"IvDesc=1;IVFunc=#Volt;", u"Function of light power not found."},
        {u"IvDesc=1;IVFunc=#Volt;LPFunc= ;", u"Function of light power not specified."},
        {u"IvDesc=1;LPFMode=2;IVFunc=#Volt;", u"Function of WPE not found."},
        {u"IvDesc=1;LPFMode=2;IVFunc=#Volt;IEFunc=;", u"Function of WPE power not specified."},
        {u"IvDesc=1;IVFunc=#Nope;LPFunc=#Light;", u"Function with name #Nope not found."},
        {u"PtDesc=0;", u"Type of characteristic description not specified."},
    };
    for (const Case &c : cases) {
        auto led = Type(c.parameters);
        EXPECT_FALSE(led->BuildIvFromModel(currents, 300));
        EXPECT_EQ(led->error, c.error);
    }
}

}  // namespace
