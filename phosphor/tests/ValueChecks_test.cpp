/*
 * Holds the checks of typed parameter values to their exact refusal texts, where an empty text
 * means accepted. Most cases start from one valid garnet string, change a key or two and compare
 * the answer. CheckPhosphorFields and CheckTestSettings judge one parameter string, CheckSets
 * judges phosphors, media and settings together, and the Refused functions compare typed texts
 * with stored ones. One test runs the phosphor's own build functions beside the check, so a change
 * to either side of that pair has to be made in both.
 */
#include "phosphor/module/ValueChecks.h"

#include "phosphor/model/Convers.h"
#include "phosphor/model/Phosphor.h"
#include "phosphor/model/PhosphorList.h"
#include "phosphor/services/Wstring.h"
#include "phosphor/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using phosphor_test::U8;

// The example lamp's garnet (examples/lamp/blue_white.kvr).
const char16_t *const Garnet =
    u"SDstrType=0;SDstrM=5;SDstrW=1.5;RIndMtType=0;RIndMtC=1.41;RIndPhType=0;RIndPhC=1.83;AbsCfType=0;"
    u"AbsCfC=1000;AbsCfWl=450;AbsCfMax=450;AbsCfD1=30;AbsCfD2=30;AbsCfG=2;EmSpType=0;EmSpMax=560;EmSpD1=50;"
    u"EmSpD2=50;EmSpG=2;QEffType=1;QEffNu0=0.95;QEffT1=450;QEffT2=30;GFctrType=1;SctSctType=1;AbsSctType=1;"
    u"PtrnType=3;Conc=2e8;EffRefInd=1;Temperature=300;";

// Each case changes one key of the garnet and checks it for the property k, where -1 does not
// narrow the check to one property. The same bad concentration is refused for k = 0 and 11 and
// passes for k = 1, because only fields the property uses are looked at. The temperature is
// refused even for k = 1.
TEST(ValueChecks, PanelFieldsTakeNumbersInRangeOrAUserFunction) {
    struct Case {
        const char *name;
        const char16_t *key, *value;
        int k;
        const char16_t *refusal;
    };
    // The refusal wording depends on the field: "is not a number" where only a number may stand,
    // "neither a number nor a user function" where a name is allowed too. A blank field counts as
    // no value. QEffC passes with letters in it because the garnet's QEffType selects a
    // description that does not use it.
    const Case cases[] = {
        {"the example as it is", u"Conc", u"2e8", -1, u""},
        {"a decimal comma", u"SDstrW", u"1,5", 8, u""},
        {"letters as the concentration", u"Conc", u"abc", 0,
         u"Concentration, Np, 1/cm\u00b3: \"abc\" is not a number."},
        {"a negative concentration", u"Conc", u"-2e8", -1,
         u"Concentration, Np, 1/cm\u00b3: -2e8 is out of range (0 or more)."},
        {"the concentration enters the effective index", u"Conc", u"abc", 11,
         u"Concentration, Np, 1/cm\u00b3: \"abc\" is not a number."},
        {"the concentration is no part of the emission", u"Conc", u"abc", 1, u""},
        {"a number with text after it", u"SDstrM", u"5um", 8,
         u"Size Distribution of Particles, ro, \u00b5m: \"5um\" is not a number."},
        {"an empty field", u"RIndMtC", u" ", 7, u"Refractive Index of Matrix, n: no value."},
        {"a user function where one may stand", u"EmSpMax", u"#Peak", 1, u""},
        {"letters where a function may stand", u"EmSpMax", u"abc", 1,
         u"Emission Spectrum, \u03bbmax, nm: \"abc\" is neither a number nor a user function."},
        {"below the model's range", u"AbsCfD1", u"0.5", 10,
         u"Absorption Coefficient of Particles, \u03941, nm: 0.5 is out of range (between 1 and 1000)."},
        {"a zero wavelength", u"AbsCfWl", u"0", 10,
         u"Absorption Coefficient of Particles, \u03bbo, nm: 0 is out of range (above 0)."},
        {"the temperature with every property", u"Temperature", u"-3", 1, u"T, K: -3 is out of range (above 0)."},
        {"a field of another description", u"QEffC", u"abc", 2, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so no change carries over to the next.
        Wstring params(Garnet);
        params.SetParam(c.key, c.value);
        EXPECT_EQ(U8(CheckPhosphorFields(params, c.k).c_str()), U8(c.refusal));
    }
}

// Each field of the panels takes a user function exactly where the phosphor's
// builders read one: "#Nowhere" in a field is accepted by the check when a
// build names it as a lacking function, and refused as no number where the
// build reads the field as a number.
TEST(ValueChecks, AFieldTakesAUserFunctionWhereTheBuildReadsOne) {
    const Wstring garnet(Garnet);
    int checked = 0, functions = 0;
    // Walks the "key=value;" entries of the string. Each entry, the last included, must end with
    // ';': without it find() returns npos, the + 1 wraps to 0, nothing is removed and the loop
    // does not end.
    for (std::u16string_view rest = Garnet; !rest.empty();) {
        const std::u16string key(rest.substr(0, rest.find(u'=')));
        rest.remove_prefix(rest.find(u';') + 1);
        Wstring params(Garnet);
        // Letters are neither a number nor a function name, so a field that the check looks at has
        // to refuse them. A key that passes here is left out of the comparison.
        params.SetParam(key.c_str(), u"abc");
        if (CheckPhosphorFields(params, -1).empty() || !TPhosphor::DescriptionRefusal(params).empty())
            continue;  // no panel field, or a description's choice
        SCOPED_TRACE(U8(key.c_str()));
        ++checked;
        params.SetParam(key.c_str(), u"#Nowhere");
        TPhosphor p;
        p.params.Assign(params.Text());
        std::u16string built;
        // The builders' messages are joined into one text, because it does not matter which of
        // them reads the field. Other complaints in that text are ignored; only the one about the
        // lacking function counts.
        for (auto build : {&TPhosphor::BuildSizeDistribution, &TPhosphor::BuildMatrixIndex,
                           &TPhosphor::BuildPhosphorIndex, &TPhosphor::BuildAbsorption, &TPhosphor::BuildEmission,
                           &TPhosphor::BuildQuantumEfficiency})
            built += (p.*build)(false);
        const bool readAsFunction = built.find(u"Function with name #Nowhere not found.") != std::u16string::npos;
        functions += readAsFunction;
        // The comparison works both ways: a name the check accepts but the build cannot use fails,
        // and so does one the check refuses although the build would look it up.
        EXPECT_EQ(CheckPhosphorFields(params, -1).empty(), readAsFunction) << U8(built.c_str());
    }
    // Every field of the garnet's descriptions (QEffC belongs to another one); the
    // peaks' and widths' of both shapes and the quenching formula's read functions.
    EXPECT_EQ(checked, 17);
    EXPECT_EQ(functions, 9);
}

// The first part checks settings strings alone, the second the whole sets. Distr and Current may
// be absent: the second case has neither and passes. In the last case the spectrum takes J, and
// the text in Current is refused.
TEST(ValueChecks, TestSettingsAndTheSetsAsACheckSeesThem) {
    const struct {
        const char *name;
        const char16_t *settings, *refusal;
    } cases[] = {
        {"the example's settings", u"Spectrum=400;Distr=Lambertian;NRays=1e5;Temp=300;Length=100;AbsCoef=0;Current=0",
         u""},
        {"a spectrum function", u"Spectrum=#Blue(wl,T);NRays=1e5;Temp=300;Length=100;AbsCoef=0;", u""},
        {"letters as the rays", u"Spectrum=400;NRays=many;Temp=300;Length=100;AbsCoef=0;",
         u"Number of Rays: \"many\" is not a number."},
        {"a negative absorption", u"Spectrum=400;NRays=1e5;Temp=300;Length=100;AbsCoef=-1;",
         u"Absorption Coefficient, 1/cm: -1 is out of range (0 or more)."},
        {"the current of a current spectrum", u"Spectrum=#Led(wl,T,J);NRays=1e5;Temp=300;Length=100;AbsCoef=0;"
                                              u"Current=x",
         u"Current, mA: \"x\" is not a number."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(U8(CheckTestSettings(Wstring(c.settings)).c_str()), U8(c.refusal));
    }

    // One phosphor, one medium and one settings string are valid together at first. Each fault is
    // undone before the next is made, so that each expected text has a single cause.
    TPhosphorList phosphors;
    TConversList media;
    TPhosphor &garnet = phosphors.Add();
    garnet.Name.Assign(u"Garnet");
    garnet.params.Assign(Garnet);
    TConvers &warm = media.Add();
    warm.Name.Assign(u"Warm white");
    // A medium refers to its phosphors by name, so this text has to equal the Name given above.
    warm.lines.Add(u"Garnet");
    media.settings.Assign(u"Spectrum=400;Distr=Lambertian;NRays=1e5;Temp=300;Length=100;AbsCoef=0;");
    EXPECT_EQ(U8(CheckSets(phosphors, media).c_str()), "");
    garnet.params.SetParam(u"Conc", u"abc");
    EXPECT_EQ(U8(CheckSets(phosphors, media).c_str()),
              "Phosphor Garnet: Concentration, Np, 1/cm\u00b3: \"abc\" is not a number.");
    garnet.params.Assign(Garnet);
    media.settings.SetParam(u"Length", u"0");
    EXPECT_EQ(U8(CheckSets(phosphors, media).c_str()),
              "Diagnostic of Conversion Medium: Box Length, \u00b5m: 0 is out of range (1e-6 or more).");
    media.settings.SetParam(u"Length", u"100");
    // The unknown phosphor comes last because nothing takes it out of the medium again.
    warm.lines.Add(u"Nitride");
    EXPECT_EQ(U8(CheckSets(phosphors, media).c_str()),
              "Conversion medium Warm white: phosphor Nitride is not in the list of phosphors.");
}

// A description a medium's phosphor uses outside its theory's range passes,
// with a warning that names the phosphor; one no medium lists, no run reads.
TEST(ValueChecks, ARayleighDescriptionOutOfRangeIsSaidNotRefused) {
    // The same garnet is checked three times: listed by no medium, listed with Rayleigh
    // scattering, and listed with Mie scattering. Only the second run adds a warning, and the
    // returned refusal stays empty in each, so a caller that wants warnings has to pass the
    // vector.
    TPhosphorList phosphors;
    TConversList media;
    TPhosphor &garnet = phosphors.Add();
    garnet.Name.Assign(u"Garnet");
    garnet.params.Assign(Garnet);
    // Particles of 5 ± 1.5 µm radius, scattering by Rayleigh theory.
    garnet.params.SetParam(u"SctSctType", u"2");
    TConvers &warm = media.Add();
    warm.Name.Assign(u"Warm white");
    media.settings.Assign(u"Spectrum=400;Distr=Lambertian;NRays=1e5;Temp=300;Length=100;AbsCoef=0;");
    std::vector<std::u16string> warnings;
    // The medium has no lines yet, so the garnet's description is not looked at although it is
    // already out of range.
    EXPECT_EQ(U8(CheckSets(phosphors, media, &warnings).c_str()), "");
    EXPECT_TRUE(warnings.empty());
    warm.lines.Add(u"Garnet");
    EXPECT_EQ(U8(CheckSets(phosphors, media, &warnings).c_str()), "");
    // Asserted rather than expected, because warnings[0] is read next.
    ASSERT_EQ(warnings.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // warning and leaves the rest of the sentence free.
    EXPECT_EQ(U8(warnings[0].c_str()).rfind("Phosphor Garnet: Rayleigh theory is chosen for its scattering cross "
                                            "section, but ",
                                            0),
              0u)
        << U8(warnings[0].c_str());
    // Mie theory for the same particles: nothing to say.
    warnings.clear();
    garnet.params.SetParam(u"SctSctType", u"1");
    EXPECT_EQ(U8(CheckSets(phosphors, media, &warnings).c_str()), "");
    EXPECT_TRUE(warnings.empty());
}

// Only what the user changed is checked before it is stored, as the whole text
// typed: a stored value the page would refuse stays as it is.
TEST(ValueChecks, TypedFieldsAreCheckedWholeWhereTheyDifferFromTheStoredValue) {
    // The stored radius is made invalid on purpose. The same "-1" is typed below and must not be
    // reported, because it does not differ from what is stored.
    Wstring stored(Garnet);
    stored.SetParam(u"SDstrM", u"-1");
    // Of the six texts, SDstrM and SDstrW equal their stored values and are skipped, while EmSpMax
    // and EmSpG are changed and accepted. That leaves Conc and QEffC, reported in the order typed.
    // QEffC is not in the garnet string at all, so it counts as changed, and it is checked here
    // although the garnet's description does not use it.
    const TypedFields typed = {{u"Conc", u"abc"},   {u"EmSpMax", u"#Peak"}, {u"QEffC", u"2"},
                               {u"SDstrM", u"-1"},  {u"SDstrW", u"1.5"},    {u"EmSpG", u"9"}};
    const std::vector<FieldRefusal> refusals = RefusedPhosphorFields(stored, typed);
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(U8(refusals[0].key.c_str()), "Conc");
    EXPECT_EQ(U8(refusals[0].text.c_str()), "Concentration, Np, 1/cm\u00b3: \"abc\" is not a number.");
    EXPECT_EQ(U8(refusals[1].key.c_str()), "QEffC");

    const Wstring settings(u"Spectrum=400;NRays=1e5;Temp=300;Current=0;");
    const std::vector<FieldRefusal> testRefusals =
        RefusedTestFields(settings, {{u"Spectrum", u"blue"}, {u"NRays", u"1e5"}, {u"Current", u"-3"}});
    // "1e5" equals the stored number of rays, so the two refusals are those of the spectrum and
    // the current. The current is refused here even though a spectrum of 400 does not depend on
    // it.
    ASSERT_EQ(testRefusals.size(), 2u);
    EXPECT_EQ(U8(testRefusals[1].text.c_str()), "Current, mA: -3 is out of range (0 or more).");
}

// A field that may name a user function takes a name as the Functions library
// gives them, and nothing more: a text that would add keys to the parameter
// string is refused naming the field it was typed into.
TEST(ValueChecks, FunctionFieldsTakeOneFunctionNameAndNothingMore) {
    // A typed text ends up inside a "key=value;" string, so ';' and '=' in it would be read as
    // structure. "#Peak;EmSpG=9" would set a second key, which is why the refusal quotes the text
    // whole instead of accepting the part before the ';'.
    const Wstring stored(Garnet);
    const Wstring settings(u"Spectrum=400;NRays=1e5;Temp=300;Current=0;");
    const std::u16string peak = u"Emission Spectrum, \u03bbmax, nm: \"";
    const std::u16string spectrum = u"Test Spectrum: \"";
    const std::u16string neither = u"\" is neither a number nor a user function.";
    // A name starts directly after the hash and may hold blanks inside; blanks around the whole
    // text are ignored. The two kinds of field differ in the argument list: a phosphor field must
    // not have one, while Spectrum needs exactly (wl,T) or (wl,T,J).
    const struct {
        const char *name;
        const char16_t *key, *typed;
        std::u16string refusal;
    } cases[] = {
        {"a function", u"EmSpMax", u"#Peak", u""},
        {"a name with a blank inside", u"EmSpMax", u"#Blue peak", u""},
        {"another key after the name", u"EmSpMax", u"#Peak;EmSpG=9", peak + u"#Peak;EmSpG=9" + neither},
        {"another field's key", u"EmSpMax", u"#Peak;Conc=-5", peak + u"#Peak;Conc=-5" + neither},
        {"an equals sign", u"EmSpMax", u"#Peak=1", peak + u"#Peak=1" + neither},
        {"a blank after the hash", u"EmSpMax", u"# Peak", peak + u"# Peak" + neither},
        {"blanks around the name, which the build does not read", u"EmSpMax", u" #Peak ", u""},
        {"a function in the quenching formula", u"QEffT2", u"#Slope", u""},
        {"a hash alone", u"EmSpMax", u"#", peak + u"#" + neither},
        {"an argument list where none belongs", u"EmSpMax", u"#Peak(wl,T)", peak + u"#Peak(wl,T)" + neither},
        {"a spectrum of wavelength and temperature", u"Spectrum", u"#Blue(wl,T)", u""},
        {"a spectrum of the current too", u"Spectrum", u"#Led(wl,T,J)", u""},
        {"a spectrum without its arguments", u"Spectrum", u"#Blue", spectrum + u"#Blue" + neither},
        {"a spectrum with other arguments", u"Spectrum", u"#Blue(x)", spectrum + u"#Blue(x)" + neither},
        {"another setting after the spectrum", u"Spectrum", u"#Blue(wl,T);NRays=20",
         spectrum + u"#Blue(wl,T);NRays=20" + neither},
        {"a number with another setting", u"NRays", u"1e5;Temp=900",
         u"Number of Rays: \"1e5;Temp=900\" is not a number."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TypedFields typed = {{c.key, c.typed}};
        // The key decides which check runs, so a case for another test setting has to be added to
        // this condition. The keys are wrapped in a string because comparing the bare pointers
        // would compare addresses, not text.
        const std::vector<FieldRefusal> refusals =
            c.key != std::u16string(u"Spectrum") && c.key != std::u16string(u"NRays")
                ? RefusedPhosphorFields(stored, typed)
                : RefusedTestFields(settings, typed);
        EXPECT_EQ(U8(refusals.empty() ? u"" : refusals[0].text.c_str()), U8(c.refusal.c_str()));
        // One typed field may give one refusal at most, even when its text contains a second key.
        EXPECT_LE(refusals.size(), 1u);
    }
}

}  // namespace
