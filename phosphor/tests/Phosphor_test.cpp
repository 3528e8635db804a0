/*
 * Checks how TPhosphor turns the "key=value;" text in its params into tables over radius,
 * wavelength, angle and temperature. Single builders make one table, BuildMie and BuildRayleigh
 * make those that follow from a theory, and Build runs the steps in order; they return an error
 * text that is empty on success. Later steps rest on earlier tables: the theories need the size
 * distribution and the indices, and a pattern made from the asymmetry factor needs that factor
 * first. Many tests start from the Analytic text and change single keys, then compare with closed
 * formulas, hand-worked numbers or a direct Mie calculation.
 */
#include "phosphor/model/Phosphor.h"

#include "phosphor/model/MieTheory.h"
#include "phosphor/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr double Pi = std::numbers::pi;

// An analytic phosphor of small particles (gaussian 1 ± 0.3 µm) in a resin,
// cross-sections and asymmetry by Mie theory, Henyey-Greenstein pattern.
const char16_t *const Analytic =
    u"SDstrType=0;SDstrM=1;SDstrW=0.3;RIndMtType=0;RIndMtC=1.5;RIndPhType=0;RIndPhC=1.8;"
    u"AbsCfType=0;AbsCfC=10;AbsCfWl=450;AbsCfMax=450;AbsCfD1=30;AbsCfD2=30;AbsCfG=2;"
    u"EmSpType=0;EmSpMax=550;EmSpD1=40;EmSpD2=40;EmSpG=2;QEffType=1;QEffNu0=0.95;QEffT1=450;"
    u"QEffT2=30;GFctrType=1;GFctrF=0.7;SctSctType=1;AbsSctType=1;PtrnType=0;Conc=1e10;EffRefInd=1;";

using Builder = std::u16string (TPhosphor::*)(bool);

// A new phosphor holds two parameters and no type for its size distribution. Build gives the same
// text as BuildSizeDistribution because that is its first step, and Str() keeps the last error.
TEST(Phosphor, FreshPhosphorHasNoDescription) {
    TPhosphor p;
    EXPECT_EQ(p.params.Str(), u"EmDistr=0;GFunct=0.7;");
    EXPECT_EQ(p.BuildSizeDistribution(false), u"Type of size distribution description not specified.");
    EXPECT_EQ(p.Build(false), u"Type of size distribution description not specified.");
    EXPECT_EQ(p.Str(), u"Type of size distribution description not specified.");
}

TEST(Phosphor, BuilderErrorTexts) {
    struct Case {
        Builder builder;
        const char16_t *params;
        const char16_t *error;
    };
    // Within a group the parameters grow one at a time, so that a case passes the earlier checks
    // and fails at the next one. A key holding just blanks or a tab counts as not specified. "Mie
    // theory" and "Rayleigh theory" come back from a single builder when the table is left to
    // BuildMie or BuildRayleigh. At 150 nm a peak at 450 nm of width 10 is practically 0, so the
    // curve cannot be scaled to pass through AbsCfC there. Texts are compared letter for letter,
    // so rewording a message means changing it here too.
    const Case cases[] = {
        {&TPhosphor::BuildSizeDistribution, u"SDstrType=0;", u"Center of gaussian size distrubution not found."},
        {&TPhosphor::BuildSizeDistribution, u"SDstrType=0;SDstrM= ;", u"Center of gaussian size distribution not specified."},
        {&TPhosphor::BuildSizeDistribution, u"SDstrType=0;SDstrM=1000;", u"Invalid center of gaussian size distrubution."},
        {&TPhosphor::BuildSizeDistribution, u"SDstrType=0;SDstrM=1;", u"Width of gaussian size distrubution not found."},
        {&TPhosphor::BuildSizeDistribution, u"SDstrType=0;SDstrM=1;SDstrW=;", u"Width of gaussian size distribution not specified."},
        {&TPhosphor::BuildSizeDistribution, u"SDstrType=0;SDstrM=1;SDstrW=0;", u"Invalid width of gaussian size distrubution."},
        {&TPhosphor::BuildSizeDistribution, u"SDstrType=1;", u"Function of size distribution not found."},
        {&TPhosphor::BuildSizeDistribution, u"SDstrType=1;SDstrF=\t;", u"Function of size distribution not specified."},
        {&TPhosphor::BuildSizeDistribution, u"SDstrType=1;SDstrF=#nofunc;", u"Function with name #nofunc not found."},
        {&TPhosphor::BuildSizeDistribution, u"SDstrType=2;", u"Invalid type of size distribution description."},
        {&TPhosphor::BuildMatrixIndex, u"", u"Type of matrix refractive index description not specified."},
        {&TPhosphor::BuildMatrixIndex, u"RIndMtType=0;", u"Matrix refractive index not found."},
        {&TPhosphor::BuildMatrixIndex, u"RIndMtType=0;RIndMtC=;", u"Matrix refractive index not specified."},
        {&TPhosphor::BuildMatrixIndex, u"RIndMtType=0;RIndMtC=0,05;", u"Invalid matrix refractive index."},
        {&TPhosphor::BuildMatrixIndex, u"RIndMtType=1;", u"Function of matrix refractive index not found."},
        {&TPhosphor::BuildMatrixIndex, u"RIndMtType=1;RIndMtF=;", u"Function of matrix refractive index not specified."},
        {&TPhosphor::BuildMatrixIndex, u"RIndMtType=3;", u"Invalid type of matrix refractive index description."},
        {&TPhosphor::BuildPhosphorIndex, u"", u"Type of phosphor refractive index description not specified."},
        {&TPhosphor::BuildPhosphorIndex, u"RIndPhType=0;RIndPhC=101;", u"Invalid phosphor refractive index."},
        {&TPhosphor::BuildPhosphorIndex, u"RIndPhType=1;RIndPhF= ;", u"Function of phosphor refractive index not specified."},
        {&TPhosphor::BuildAbsorption, u"", u"Type of phosphor absorption coefficient description not specified."},
        {&TPhosphor::BuildAbsorption, u"AbsCfType=0;", u"Phosphor absorption coefficient not specified."},
        {&TPhosphor::BuildAbsorption, u"AbsCfType=0;AbsCfC=1;", u"Wavelength for phosphor absorption coefficient not specified."},
        {&TPhosphor::BuildAbsorption, u"AbsCfType=0;AbsCfC=-0,5;AbsCfWl=450;", u"Invalid phosphor absorption coefficient."},
        {&TPhosphor::BuildAbsorption, u"AbsCfType=0;AbsCfC=1;AbsCfWl=450;", u"Parameter not found."},
        {&TPhosphor::BuildAbsorption, u"AbsCfType=0;AbsCfC=1;AbsCfWl=450;AbsCfMax=;", u"Parameter not specified."},
        {&TPhosphor::BuildAbsorption, u"AbsCfType=0;AbsCfC=1;AbsCfWl=450;AbsCfMax=50;", u"Invalid parameter."},
        {&TPhosphor::BuildAbsorption, u"AbsCfType=0;AbsCfC=1;AbsCfWl=450;AbsCfMax=450;AbsCfD1=10;AbsCfD2=2000;", u"Invalid parameter."},
        {&TPhosphor::BuildAbsorption, u"AbsCfType=0;AbsCfC=1;AbsCfWl=450;AbsCfMax=450;AbsCfD1=10;AbsCfD2=10;",
         u"Parameter alpha for absorption coefficient not specified."},
        {&TPhosphor::BuildAbsorption, u"AbsCfType=0;AbsCfC=1;AbsCfWl=450;AbsCfMax=#f;", u"Function with name #f not found."},
        {&TPhosphor::BuildAbsorption, u"AbsCfType=0;AbsCfC=1;AbsCfWl=150;AbsCfMax=450;AbsCfD1=10;AbsCfD2=10;AbsCfG=2;",
         u"Too small value (0) of excitation spectrum for wavelength 150."},
        {&TPhosphor::BuildAbsorption, u"AbsCfType=1;AbsCfC=1;AbsCfWl=450;", u"Function of phosphor absorption coefficient not found."},
        {&TPhosphor::BuildAbsorption, u"AbsCfType=7;AbsCfC=1;AbsCfWl=450;", u"Invalid type of phosphor absorption coefficient description."},
        {&TPhosphor::BuildEmission, u"", u"Type of emission spectrum description not specified."},
        {&TPhosphor::BuildEmission, u"EmSpType=0;EmSpMax=500;EmSpD1=10;EmSpD2=10;", u"Parameter alpha for emission spectrum not specified."},
        {&TPhosphor::BuildEmission, u"EmSpType=1;EmSpF=;", u"Function of emission spectrum not specified."},
        {&TPhosphor::BuildEmission, u"EmSpType=2;", u"Invalid type of emission spectrum description."},
        {&TPhosphor::BuildQuantumEfficiency, u"", u"Type of quantum efficiency description not specified."},
        {&TPhosphor::BuildQuantumEfficiency, u"QEffType=0;", u"Quantum efficiency not found."},
        {&TPhosphor::BuildQuantumEfficiency, u"QEffType=0;QEffC= ;", u"Quantum efficiency not specified."},
        {&TPhosphor::BuildQuantumEfficiency, u"QEffType=0;QEffC=1.5;", u"Invalid quantum efficiency."},
        {&TPhosphor::BuildQuantumEfficiency, u"QEffType=1;QEffNu0=2;", u"Invalid parameter."},
        {&TPhosphor::BuildQuantumEfficiency, u"QEffType=2;", u"Function of quantum efficiency not found."},
        {&TPhosphor::BuildQuantumEfficiency, u"QEffType=3;", u"Invalid type of quantum efficiency description."},
        {&TPhosphor::BuildAsymmetry, u"", u"Type of asymmetry factor description not specified."},
        {&TPhosphor::BuildAsymmetry, u"GFctrType=1;", u"Mie theory"},
        {&TPhosphor::BuildAsymmetry, u"GFctrType=0;", u"Function of asymmetry factor not found."},
        {&TPhosphor::BuildAsymmetry, u"GFctrType=0;GFctrF=;", u"Function of asymmetry factor not specified."},
        {&TPhosphor::BuildAsymmetry, u"GFctrType=2;", u"Invalid type of asymmetry factor description."},
        {&TPhosphor::BuildScatteringCrossSection, u"", u"Type of scattering cross section description not specified."},
        {&TPhosphor::BuildScatteringCrossSection, u"SctSctType=1;", u"Mie theory"},
        {&TPhosphor::BuildScatteringCrossSection, u"SctSctType=2;", u"Rayleigh theory"},
        {&TPhosphor::BuildScatteringCrossSection, u"SctSctType=0;", u"Function of scattering cross section not found."},
        {&TPhosphor::BuildAbsorptionCrossSection, u"AbsSctType=0;AbsSctF= ;", u"Function of absorption cross section not specified."},
        {&TPhosphor::BuildAbsorptionCrossSection, u"AbsSctType=5;", u"Invalid type of absorption cross section description."},
        {&TPhosphor::BuildPattern, u"", u"Type of scattering pattern description not specified."},
        {&TPhosphor::BuildPattern, u"PtrnType=0;", u"Asymmetry factor is not constructed."},
        {&TPhosphor::BuildPattern, u"PtrnType=3;", u"Mie theory"},
        {&TPhosphor::BuildPattern, u"PtrnType=4;", u"Rayleigh theory"},
        {&TPhosphor::BuildPattern, u"PtrnType=2;", u"Function of scattering pattern not found."},
        {&TPhosphor::BuildPattern, u"PtrnType=9;", u"Invalid type of scattering pattern description."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(phosphor_test::U8(c.params));
        // A new phosphor for each case, so no table is left over from the one before. "Asymmetry
        // factor is not constructed." depends on that.
        TPhosphor p;
        p.params.Assign(c.params);
        EXPECT_EQ((p.*c.builder)(false), c.error);
        // The returned text must also be the one the phosphor keeps.
        EXPECT_EQ(p.Str(), c.error);
    }
}

// A description type is a whole number naming one of the key's descriptions; a
// hand edit's "x" or "1x" is not read by its leading digits as another one.
TEST(Phosphor, DescriptionTypesAreWholeNumbersOfTheirChoices) {
    const struct {
        const char16_t *params;
        int type;  // of SctSctType
        const char16_t *refusal;
    } cases[] = {
        {u"SctSctType=1;", 1, u""},
        {u"SctSctType= 2 ;", 2, u""},
        {u"SctSctType=1.0;", 1, u""},
        {u"SctSctType=2x;", UnreadableType, u"Invalid type of scattering cross section description."},
        {u"SctSctType=;", UnreadableType, u"Invalid type of scattering cross section description."},
        {u"SctSctType=3;", 3, u"Invalid type of scattering cross section description."},
        {u"SctSctType=-1;", -1, u"Invalid type of scattering cross section description."},
        {u"SctSctType=0;EffRefInd=7;", 0, u""},
        {u"SctSctType=0;EffRefInd=one;", 0, u"Invalid model for effective refractive index."},
    };
    // Reading and judging are separate: GetDescriptionType returns true whenever the key is there,
    // even if its value is unreadable, and hands 3 or -1 through as numbers. DescriptionRefusal
    // then turns down what is not among the choices, and looks at EffRefInd as well.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::u16string(c.params).size());
        Wstring params(c.params);
        int type = 0;
        EXPECT_TRUE(GetDescriptionType(params, u"SctSctType", type));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(TPhosphor::DescriptionRefusal(params), c.refusal);
    }
    Wstring none(u"Conc=1;");
    int type = 5;
    // An absent key gives false and no refusal. The builder is what reports it, as a type that is
    // not specified.
    EXPECT_FALSE(GetDescriptionType(none, u"SctSctType", type));
    EXPECT_EQ(TPhosphor::DescriptionRefusal(none), u"");

    // The build refuses what Check refuses, at the step that reads the key.
    TPhosphor p;
    p.params.Assign(Analytic);
    // SetParam replaces one value in a complete description, so the build gets through the steps
    // before this key and stops at it.
    p.params.SetParam(u"SctSctType", u"2x");
    EXPECT_EQ(p.Build(false), u"Invalid type of scattering cross section description.");
    p.params.Assign(Analytic);
    p.params.SetParam(u"EffRefInd", u"one");
    EXPECT_EQ(p.Build(false), u"Invalid model for effective refractive index.");
}

TEST(Phosphor, GaussianSizeDistribution) {
    TPhosphor p;
    p.params.Assign(u"SDstrType=0;SDstrM=1;SDstrW=1;");
    ASSERT_EQ(p.BuildSizeDistribution(false), u"");
    const Ttable &t = p.sizeDistribution;
    EXPECT_TRUE(t.IsOk);
    // lo = max(1 - 3, 0.1), hi = 4, 3.9/0.1 + 1 falls just below 40: 39 intervals.
    EXPECT_EQ(t.N, 39);
    EXPECT_DOUBLE_EQ(t.x.front(), 0.1);
    EXPECT_DOUBLE_EQ(t.x.back(), 4);
    // The weight is exp(-((x - M) / W)^2) without a factor of 1/2: at x = 4 with M = 1 and W = 1
    // that is exp(-9). The 39 intervals of 0.1 from 0.1 end at this x.
    EXPECT_DOUBLE_EQ(t.y.back(), std::exp(-9.0));
}

// Builds everything from one description in which the asymmetry and both cross sections come from
// Mie theory, and checks the grid and scale of each table.
TEST(Phosphor, AnalyticPhosphorBuildsAllItsTables) {
    TPhosphor p;
    p.params.Assign(Analytic);
    ASSERT_EQ(p.Build(false), u"");
    EXPECT_EQ(p.Str(), u"");
    EXPECT_TRUE(p.needsMie);
    EXPECT_FALSE(p.needsRayleigh);
    const Tarray_one *wavelengthTables[] = {&p.matrixIndex, &p.phosphorIndex, &p.absorption, &p.emission,
                                            &p.effectiveIndex};
    for (const Tarray_one *t : wavelengthTables) {
        EXPECT_TRUE(t->IsOk);
        // 900 intervals from 100 to 1000 nm, that is 901 values 1 nm apart.
        EXPECT_EQ(t->N, 900);
        EXPECT_EQ(t->min, 100);
        EXPECT_EQ(t->max, 1000);
    }
    // The tables from Mie theory are coarser, with 300 intervals, or 3 nm over the same range.
    for (const Tarray_one *t : {&p.asymmetry, &p.scatteringCrossSection, &p.absorptionCrossSection}) {
        EXPECT_TRUE(t->IsOk);
        EXPECT_EQ(t->N, 300);
        for (double v : t->values)
            EXPECT_TRUE(std::isfinite(v));
    }
    EXPECT_TRUE(p.quantumEfficiency.IsOk);
    EXPECT_EQ(p.quantumEfficiency.N, 700);
    // This table runs over temperature. At T = QEffT1 = 450 the efficiency has dropped to half of
    // QEffNu0: 0.95 / 2 = 0.475.
    EXPECT_NEAR(p.quantumEfficiency.Value(450), 0.475, 1e-12);
    EXPECT_TRUE(p.sizeDistribution.IsOk);
    ASSERT_TRUE(p.pattern.IsOk);
    // g by Mie varies with the wavelength: 10 rows of 181 angles, each with a maximum of 1.
    EXPECT_EQ(p.pattern.Np, 9);
    EXPECT_EQ(p.pattern.Nx, 180);
    for (int row = 0; row <= 9; ++row)
        EXPECT_DOUBLE_EQ(*std::max_element(p.pattern.Row(row), p.pattern.Row(row) + 181), 1);
    // The absorption table passes through AbsCfC at AbsCfWl.
    EXPECT_NEAR(p.absorption.Value(450), 10, 1e-9);
    // The emission is scaled to a peak of 1, whereas the absorption keeps the absolute size given
    // by AbsCfC.
    EXPECT_DOUBLE_EQ(*std::max_element(p.emission.values.begin(), p.emission.values.end()), 1);
    // Small, weakly absorbing spheres: scattering dominates and g is forward.
    EXPECT_GT(p.scatteringCrossSection.Value(450), p.absorptionCrossSection.Value(450));
    EXPECT_GT(p.asymmetry.Value(450), 0.3);
    EXPECT_LT(p.asymmetry.Value(450), 1);
    // The effective index lies between the matrix and particle indices.
    EXPECT_GT(p.effectiveIndex.Value(500), 1.5);
    EXPECT_LT(p.effectiveIndex.Value(500), 1.8);

    TPhosphor copy;
    copy.CopyFrom(p);
    // CopyFrom takes the tables along with the text, so the copy answers without a build of its
    // own. The values are compared for equality because nothing is computed again.
    EXPECT_EQ(copy.params.Str(), p.params.Str());
    EXPECT_EQ(copy.pattern.Value(1, 500), p.pattern.Value(1, 500));
}

TEST(Phosphor, ConstantAsymmetryGivesOnePatternRow) {
    TPhosphor p;
    p.params.Assign(Analytic);
    // Type 0 takes g from GFctrF, here the plain number 0.7. With both cross sections moved to
    // Rayleigh theory as well, nothing is left that needs Mie theory.
    p.params.SetParam(u"GFctrType", u"0");
    p.params.SetParam(u"SctSctType", u"2");
    p.params.SetParam(u"AbsSctType", u"2");
    ASSERT_EQ(p.Build(false), u"");
    EXPECT_FALSE(p.needsMie);
    EXPECT_TRUE(p.needsRayleigh);
    // Np counts the intervals between rows, so 0 means a single row, which is enough when g does
    // not change with the wavelength.
    EXPECT_EQ(p.pattern.Np, 0);
    // Henyey-Greenstein with g = 0.7, normalised to 1 in the forward direction.
    const double g = 0.7;
    // The function is (1 - g^2) / (1 + g^2 - 2g cos)^1.5. Its denominator is (1 + g)^3 backward
    // and (1 - g)^3 forward, so the ratio is (0.3 / 1.7)^3, about 0.0055.
    const double hg180 = (1 - g * g) / std::pow(1 + g, 3) / ((1 - g * g) / std::pow(1 - g, 3));
    EXPECT_NEAR(p.pattern.At(0, 180), hg180, 1e-12);
    EXPECT_EQ(p.scatteringCrossSection.N, 300);
}

TEST(Phosphor, RequiredKeysOfTheRayleighStep) {
    struct Case {
        const char16_t *remove;
        const char16_t *error;
    };
    // Analytic takes no table from Rayleigh theory, yet both keys are required: the step also
    // makes the effective index, which depends on the concentration and the model.
    for (const Case &c : {Case{u"Conc", u"Concentration not found."},
                          Case{u"EffRefInd", u"Model for effective refractive index not found."}}) {
        std::u16string text = Analytic;
        const std::size_t at = text.find(std::u16string(c.remove) + u"=");
        // Removes the key with its value and the semicolon after it; without the + 1 a lone ";"
        // would be left in the text.
        text.erase(at, text.find(u';', at) - at + 1);
        TPhosphor p;
        p.params.Assign(text.c_str());
        EXPECT_EQ(p.Build(false), c.error);
        // The Mie tables were built before the Rayleigh step stopped the build.
        EXPECT_TRUE(p.scatteringCrossSection.IsOk);
        // The emission comes after the Rayleigh step, so it was not reached.
        EXPECT_FALSE(p.emission.IsOk);
    }
}

TEST(Phosphor, MieFlagsAndMatrixText) {
    struct Case {
        const char16_t *params;
        bool mie, rayleigh;
    };
    // Mie asymmetry counts toward NeedsMie when the pattern uses g: with PtrnType=2 it does not,
    // with PtrnType=0 it does. A pattern of type 3 needs Mie theory by itself and one of type 4
    // Rayleigh theory, and both flags can be set at once.
    const Case cases[] = {
        {u"GFctrType=1;PtrnType=2;SctSctType=0;AbsSctType=0;", false, false},
        {u"GFctrType=1;PtrnType=0;SctSctType=0;AbsSctType=0;", true, false},
        {u"GFctrType=0;PtrnType=3;SctSctType=0;AbsSctType=0;", true, false},
        {u"GFctrType=0;PtrnType=2;SctSctType=2;AbsSctType=0;", false, true},
        {u"GFctrType=0;PtrnType=4;SctSctType=1;AbsSctType=0;", true, true},
    };
    for (const Case &c : cases) {
        TPhosphor p;
        p.params.Assign(c.params);
        EXPECT_EQ(p.NeedsMie(), c.mie);
        EXPECT_EQ(p.NeedsRayleigh(), c.rayleigh);
        // The text gives both a constant and a function. RIndMtType=1 selects the function, so
        // "#Resin" is expected and not 1.5.
        p.params.Append(u"RIndMtType=1;RIndMtC=1.5;RIndMtF=#Resin;");
        std::u16string matrix;
        // The matrix index is handed out when one of the theories needs it; otherwise the call
        // returns false and the text is not looked at.
        EXPECT_EQ(p.MatrixIndexText(matrix), c.mie || c.rayleigh);
        if (c.mie || c.rayleigh) {
            EXPECT_EQ(matrix, u"#Resin");
        }
    }
    // g by Mie with a pattern from a function of angle and wavelength: g is still
    // computed by Mie theory during the build.
    TPhosphor p;
    p.params.Assign(Analytic);
    p.params.SetParam(u"SctSctType", u"2");
    p.params.SetParam(u"AbsSctType", u"2");
    p.params.SetParam(u"PtrnType", u"2");
    EXPECT_FALSE(p.NeedsMie());
    // Analytic has no function for a pattern of type 2, so the build stops there. By then the Mie
    // step has run, which is why the asymmetry table is ok although NeedsMie is false.
    EXPECT_EQ(p.Build(false), u"Function of scattering pattern not found.");
    EXPECT_TRUE(p.asymmetry.IsOk);
    EXPECT_EQ(p.asymmetry.N, 300);
}

// Builds size distribution, indices and absorption of the analytic phosphor
// with a concentration giving the volume fraction f.
TPhosphor WithVolumeFraction(double f, int model) {
    TPhosphor p;
    p.params.Assign(Analytic);
    p.params.SetParamInt(u"EffRefInd", model);
    EXPECT_EQ(p.BuildSizeDistribution(false), u"");
    // The volume fraction is proportional to the concentration, so f divided by the fraction at
    // concentration 1 gives the value to set. The size distribution has to be built first, as
    // VolumeFraction returns -1 without it.
    const double perConc = p.VolumeFraction(1);
    // Seventeen significant digits carry a double through text unchanged. With fewer, the fraction
    // read back could miss f by more than the 1e-12 the tests allow.
    p.params.SetParam(u"Conc", FormatPattern(u"%.17g", {f / perConc}).c_str());
    // The rest is built step by step and not by Build, which would refuse a fraction above the
    // limit before a test can call the step it is after.
    EXPECT_EQ(p.BuildMatrixIndex(false), u"");
    EXPECT_EQ(p.BuildPhosphorIndex(false), u"");
    EXPECT_EQ(p.BuildAbsorption(false), u"");
    return p;
}

TEST(Phosphor, EffectiveIndexAndVolumeFraction) {
    // Both mixing models must agree at the ends: without particles the index is that of the
    // matrix, 1.5, and at a fraction of 1 that of the particles, 1.8.
    for (int model : {1, 2}) {
        SCOPED_TRACE(model);
        TPhosphor empty = WithVolumeFraction(0, model);
        ASSERT_EQ(empty.BuildEffectiveIndex(), u"");
        EXPECT_NEAR(empty.effectiveIndex.Value(500), 1.5, 1e-12);
        TPhosphor full = WithVolumeFraction(1, model);
        ASSERT_EQ(full.BuildEffectiveIndex(), u"");
        EXPECT_NEAR(full.effectiveIndex.Value(500), 1.8, 1e-9);
        // A fraction slightly above 1 is accepted and counts as 1. Mixed in proportion, 1.000005
        // would give 1.8 + 0.3 * 0.000005 = 1.8000015, outside the tolerance of 1e-9.
        TPhosphor nearlyFull = WithVolumeFraction(1.000005, model);
        EXPECT_EQ(nearlyFull.BuildEffectiveIndex(), u"");
        EXPECT_NEAR(nearlyFull.effectiveIndex.Value(500), 1.8, 1e-9);
        TPhosphor overfull = WithVolumeFraction(1.0001, model);
        EXPECT_EQ(overfull.BuildEffectiveIndex(), u"Invalid volume fraction.");
        // The Rayleigh step applies the same limit as the effective index.
        EXPECT_EQ(overfull.BuildRayleigh(true, true, true), u"Invalid volume fraction.");
    }
    TPhosphor p = WithVolumeFraction(0.2, 1);
    double f = 0;
    EXPECT_EQ(p.GetVolumeFraction(f), u"");
    EXPECT_NEAR(f, 0.2, 1e-12);
    TPhosphor none;
    // The concentration is looked up before the size distribution, so a phosphor lacking both is
    // told about the concentration.
    EXPECT_EQ(none.GetVolumeFraction(f), u"Concentration not found.");
    none.params.Assign(u"Conc=1;");
    EXPECT_EQ(none.GetVolumeFraction(f), u"Size distribution is not constructed.");
    // Without a size distribution the result is -1, a value no real fraction can have.
    EXPECT_EQ(none.VolumeFraction(1), -1);
}

// The rule the pages and Check hold a concentration to is the one the run's
// build applies: around the whole volume, both refuse exactly the same values,
// whether or not the stored size distribution was built.
TEST(Phosphor, TheConcentrationRuleIsTheBuildsRule) {
    TPhosphor sized;
    sized.params.Assign(Analytic);
    ASSERT_EQ(sized.BuildSizeDistribution(false), u"");
    const double perConc = sized.VolumeFraction(1);
    // Five fractions up to 1.000005 are accepted and three from 1.0001 upward are refused, so the
    // limit is pinned between those two values.
    for (double f : {0.0, 0.5, 0.99, 1.0, 1.000005, 1.0001, 1.2, 3.0}) {
        SCOPED_TRACE(f);
        const double conc = f / perConc;
        TPhosphor p;
        p.params.Assign(Analytic);
        p.params.SetParam(u"Conc", FormatPattern(u"%.17g", {conc}).c_str());
        // Asked before p has built anything, so the size distribution must be worked out from the
        // parameters.
        const std::u16string rule = p.ConcentrationRefusal(conc);
        EXPECT_EQ(rule, f <= 1.000005 ? u"" : u"Invalid volume fraction.");
        const std::u16string built = p.Build(false);
        // A build may end with some other text. That is turned into "" here, so that the
        // comparison is about the volume fraction alone.
        EXPECT_EQ(built == u"Invalid volume fraction." ? built : u"", rule);
        // Asked again after Build, when the size distribution is in place; the answer must be the
        // same.
        EXPECT_EQ(p.VolumeFractionRefusal(conc), rule);
    }
    // Nothing built from the parameters, nothing to say: the build names that.
    TPhosphor broken;
    broken.params.Assign(u"SDstrType=0;SDstrM=0;SDstrW=1;Conc=1e30;");
    EXPECT_EQ(broken.ConcentrationRefusal(1e30), u"");
}

TEST(Phosphor, RayleighTables) {
    TPhosphor p = WithVolumeFraction(0.1, 1);
    // The three flags ask for the scattering cross section, the absorption cross section and the
    // pattern.
    ASSERT_EQ(p.BuildRayleigh(true, true, true), u"");
    EXPECT_TRUE(p.scatteringCrossSection.IsOk && p.absorptionCrossSection.IsOk && p.pattern.IsOk);
    // Np = 1 means two rows.
    EXPECT_EQ(p.pattern.Np, 1);
    // The pattern is 3/8 * (1 + cos^2): 0.75 forward and 0.375 at 90 degrees. It is scaled so that
    // its integral over the cosine is 1, not to a maximum of 1 like the rows in the
    // Henyey-Greenstein tests.
    EXPECT_DOUBLE_EQ(p.pattern.At(1, 0), 0.75);
    EXPECT_DOUBLE_EQ(p.pattern.At(0, 90), 0.375);
    // Rayleigh scattering falls as λ⁻⁴ where the particles do not absorb.
    const double ratio = p.scatteringCrossSection.Value(601) / p.scatteringCrossSection.Value(901);
    // 601 and 901 nm are points of the 3 nm grid, 100 + 167 * 3 and 100 + 267 * 3. The values are
    // therefore not interpolated, and the ratio can be held to 1e-9.
    EXPECT_NEAR(ratio, std::pow(901.0 / 601.0, 4), 1e-9);

    TPhosphor bare;
    bare.params.Assign(u"Conc=1;EffRefInd=1;");
    // With no table asked for, neither index nor size distribution is required. As soon as one is,
    // the missing matrix index is the first thing reported.
    EXPECT_EQ(bare.BuildRayleigh(false, false, false), u"");
    EXPECT_EQ(bare.BuildRayleigh(true, false, false), u"Matrix refractive index is not constructed.");
    EXPECT_EQ(bare.BuildMie(false, true, false, false), u"Matrix refractive index is not constructed.");
}

// Rayleigh theory holds for size parameters x = 2π·n·r/λ well below 1; a
// description of particles whose largest (counted) radius has x above 1 even
// at 1000 nm is said, naming the tables chosen, the radius and x.
TEST(Phosphor, ARayleighDescriptionOfParticlesTooLargeForItIsSaid) {
    // The example's garnet: a gaussian of 5 ± 1.5 µm is 60 intervals of 0.15 µm
    // from 0.5 µm; the last whose mean weight reaches 0.001 is 8.75..8.9 µm
    // (weights e^-6.25 and e^-6.76, mean 0.0015; the next one's is 0.0009), so
    // r = 8.825 µm and in the matrix of 1.41 x = 2π·1.41·8.825/1 µm = 78.2.
    const std::u16string garnet =
        u"SDstrType=0;SDstrM=5;SDstrW=1.5;RIndMtType=0;RIndMtC=1.41;RIndPhType=0;RIndPhC=1.83;"
        u"AbsCfType=0;AbsCfC=1000;AbsCfWl=450;AbsCfMax=450;AbsCfD1=30;AbsCfD2=30;AbsCfG=2;"
        u"EmSpType=0;EmSpMax=560;EmSpD1=50;EmSpD2=50;EmSpG=2;QEffType=1;QEffNu0=0.95;QEffT1=450;QEffT2=30;"
        u"GFctrType=1;Conc=2e8;EffRefInd=1;";
    // The message is put together from pieces, so that each case states just what differs: the
    // tables named, the radius and x.
    const std::string range = "but the theory holds only for particles much smaller than the wavelength (size "
                              "parameter x = 2\u03C0\u00B7n\u00B7r/\u03BB well below 1), and its particles of up to ";
    const std::string speed = " Its scattering cross section is then many times what the particles scatter";
    const std::string cure = " Choose Mie Theory for particles of this size on the Phosphor page.";
    // The types are appended to the garnet's text, while the sizes replace its values. An empty
    // said means no message at all; otherwise it is a part of the message to look for. The flag
    // slow tells whether the sentence about a cross section many times too large is expected,
    // which takes a scattering cross section by Rayleigh theory and an x far above 1. "x = 1."
    // accepts 1 to just below 2, while "x = 1" also matches a two-digit value.
    const struct Case {
        const char *name;
        const char16_t *types;
        const char16_t *sizes;  // "" the garnet's
        std::string said;       // "" nothing
        bool slow;
    } cases[] = {
        {"the pair of the issue", u"SctSctType=2;AbsSctType=1;PtrnType=3;", u"",
         "Rayleigh theory is chosen for its scattering cross section, " + range +
             "8.82 \u00B5m radius have x = 78.2 even at 1000 nm.", true},
        {"absorption alone", u"SctSctType=1;AbsSctType=2;PtrnType=3;", u"",
         "Rayleigh theory is chosen for its absorption cross section, " + range +
             "8.82 \u00B5m radius have x = 78.2 even at 1000 nm.", false},
        {"all three", u"SctSctType=2;AbsSctType=2;PtrnType=4;", u"",
         "Rayleigh theory is chosen for its scattering cross section, absorption cross section and scattering "
         "pattern, " + range + "8.82 \u00B5m radius have x = 78.2 even at 1000 nm.", true},
        {"Mie theory", u"SctSctType=1;AbsSctType=1;PtrnType=3;", u"", "", false},
        // 10 ± 2 nm: the largest radius counted is about 17 nm, x = 0.15.
        {"particles small enough", u"SctSctType=2;AbsSctType=2;PtrnType=4;", u"SDstrM=0.01;SDstrW=0.002;", "",
         false},
        // 150 ± 20 nm: x above 1 even at 1000 nm, where at 450 nm it is 3.
        {"particles just too large", u"SctSctType=2;AbsSctType=2;PtrnType=4;", u"SDstrM=0.15;SDstrW=0.02;",
         "x = 1.", false},
        // 1 ± 0.1 µm: x near 10, where the cross section is thousands of times too large.
        {"particles ten times too large", u"SctSctType=2;AbsSctType=1;PtrnType=3;", u"SDstrM=1;SDstrW=0.1;",
         "x = 1", true},
        // No size distribution to judge: the build says what is wrong.
        {"no size distribution", u"SctSctType=2;", u"SDstrType=7;", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPhosphor p;
        p.params.Assign((garnet + c.types).c_str());
        Wstring sizes;
        sizes.Assign(c.sizes);
        // Copies the keys that the case gives, so an empty text leaves the garnet's sizes as they
        // are.
        for (const char16_t *key : {u"SDstrType", u"SDstrM", u"SDstrW"})
            if (std::u16string value; sizes.GetParam(key, value))
                p.params.SetParam(key, value.c_str());
        // Called without any build before it: the message is worked out from the parameters.
        const std::string said = phosphor_test::U8(p.RayleighRangeWarning());
        if (c.said.empty()) {
            EXPECT_EQ(said, "");
            // Without a message there is no closing advice to look for, so the checks below do not
            // apply.
            continue;
        }
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find(speed) != std::string::npos, c.slow) << said;
        // A scattering cross section out of range is said either way, the slowness only where it is so.
        EXPECT_EQ(said.find(" Its scattering cross section is then more than the particles scatter") !=
                      std::string::npos,
                  !c.slow && said.find("scattering cross section,") != std::string::npos)
            << said;
        // Holds when the advice is the very last part of the message.
        EXPECT_EQ(said.size() - said.rfind(cure), cure.size()) << said;
    }
}

// The Csca-weighted pattern of the size distribution at one wavelength, computed
// directly (Mie theory per size interval).
std::vector<double> DirectPatternRow(const TPhosphor &p, double wl) {
    // Takes the indices and the absorption from the phosphor's own tables, so those and the size
    // distribution must have been built.
    TMieTheory mie;
    mie.wavelengthNm = wl;
    mie.particleIndex = p.phosphorIndex.Value(wl);
    mie.matrixIndex = p.matrixIndex.Value(wl);
    mie.absorptionPerCm = p.absorption.Value(wl);
    std::vector<double> row(181, 0.0);
    double ss = 0;
    const Ttable &t = p.sizeDistribution;
    for (int i = t.N - 1; i >= 0; --i) {
        // An interval counts with the mean weight of its two ends and is left out below 0.001. The
        // builder must use the same cut, or the rows would differ by more than rounding. Ends of
        // 0.0019 and 0.0012, for example, give 0.0015 and are kept.
        const double w = (t.y[i] + t.y[i + 1]) / 2;
        if (w < 0.001)
            continue;
        // The particles of an interval are represented by its middle radius.
        mie.radiusUm = (t.x[i] + t.x[i + 1]) / 2;
        EXPECT_EQ(mie.Compute(true), TMieTheory::Status::Ok);
        const double dr = t.x[i + 1] - t.x[i];
        // Each interval adds its pattern weighted by number, width and scattering cross section.
        // The same weights without the pattern add up in ss, and dividing by it at the end gives
        // the mean pattern. The particles have to scatter, since ss would otherwise be 0.
        for (int k = 0; k <= 180; ++k)
            row[k] += w * mie.pattern.values[k] * dr * mie.Csca;
        ss += w * mie.Csca * dr;
    }
    for (double &v : row)
        v /= ss;
    return row;
}

TEST(Phosphor, MiePatternRowsLieAtTheirWavelengths) {
    TPhosphor p = WithVolumeFraction(0.1, 1);
    // The last flag alone asks for the pattern, which comes out without the cross sections or the
    // asymmetry being requested.
    ASSERT_EQ(p.BuildMie(false, false, false, true), u"");
    ASSERT_EQ(p.pattern.Np, 9);
    // Row r belongs to 100 + 100 * r nm, so rows 0 to 9 span 100 to 1000 nm. The shifted
    // wavelengths are 1, 5 and 9 nm lower for these rows; row 0 could not tell the two apart, as
    // both give 100 nm.
    for (int row : {1, 5, 9}) {
        SCOPED_TRACE(row);
        const std::vector<double> expected = DirectPatternRow(p, 100 + 100.0 * row);
        const std::vector<double> shifted = DirectPatternRow(p, 100 + 99.0 * row);
        double errorAtRow = 0, errorShifted = 0;
        for (int k = 0; k <= 180; ++k) {
            // Errors are measured against the forward value, so that directions with very little
            // light do not inflate them.
            errorAtRow = std::max(errorAtRow, std::fabs(p.pattern.At(row, k) - expected[k]) / expected[0]);
            errorShifted = std::max(errorShifted, std::fabs(p.pattern.At(row, k) - shifted[k]) / shifted[0]);
        }
        EXPECT_LT(errorAtRow, 1e-12);
        // Shows that the test is sharp enough: a row computed for a wavelength a few nm off would
        // be noticed.
        EXPECT_GT(errorShifted, 1e-4);
    }
}

TEST(Phosphor, NonScatteringParticlesGiveIsotropicRows) {
    // Particles of the matrix's index that do not absorb: Csca = 0 everywhere.
    TPhosphor p = WithVolumeFraction(0.1, 1);
    p.params.SetParam(u"RIndPhC", u"1.5");
    p.params.SetParam(u"AbsCfC", u"0");
    // The helper built both tables from the old values, 1.8 and 10, so they have to be built again
    // before the Mie step can see the change.
    ASSERT_EQ(p.BuildPhosphorIndex(false), u"");
    ASSERT_EQ(p.BuildAbsorption(false), u"");
    ASSERT_EQ(p.BuildMie(true, true, true, true), u"");
    // The mean g is weighted by scattering, which would be 0 / 0 here. It is set to 0, and the
    // pattern to 0.5 in every direction, whose integral over the cosine from -1 to 1 is 1.
    for (double g : p.asymmetry.values)
        EXPECT_EQ(g, 0);
    for (double c : p.scatteringCrossSection.values)
        EXPECT_EQ(c, 0);
    for (int row = 0; row <= 9; ++row)
        for (int k = 0; k <= 180; ++k)
            EXPECT_EQ(p.pattern.At(row, k), 0.5);
}

TEST(Phosphor, TooLargeParticlesAreRefusedAtOnce) {
    TPhosphor p;
    p.params.Assign(Analytic);
    // Radius and indices are within what the earlier steps accept, so the refusal comes from the
    // Mie step. At 100 nm the size parameter is about 2 * pi * 100 * 900 / 0.1, more than five
    // million.
    p.params.SetParam(u"SDstrM", u"900");
    p.params.SetParam(u"SDstrW", u"100");
    p.params.SetParam(u"RIndMtC", u"100");
    p.params.SetParam(u"RIndPhC", u"90");
    EXPECT_EQ(p.Build(false), u"Particles too large for Mie theory.");
    // Refused before a table was finished, so neither may be marked ok.
    EXPECT_FALSE(p.scatteringCrossSection.IsOk);
    EXPECT_FALSE(p.asymmetry.IsOk);
}

TEST(Phosphor, TemperatureIsStoredInTheParameters) {
    TPhosphor p;
    // A decimal comma is understood for the number, while the parameter keeps the text as it was
    // typed.
    p.SetTemperature(u"350,5");
    EXPECT_EQ(p.temperature, 350.5);
    std::u16string value;
    EXPECT_TRUE(p.params.GetParam(u"Temperature", value));
    EXPECT_EQ(value, u"350,5");
}

// Loads user functions for the "#name" parameters. The five lists differ in the variables their
// functions may use: wavelength, angle with g, angle with wavelength, temperature, and radius.
// "Bad" names an unknown variable and "Huge" exceeds the range of an index, both for the error
// cases; "Zero" gives a size distribution without any weight.
class PhosphorFunctions : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_FUNCTIONS(phosphor_test::FunctionsSection(
            {"Resin=1.5 + 0.00001*(T-300)", "Yag=1.8 + 20000/wl^2", "AbsShape=exp(-((wl-450)/25)^2)",
             "Emission=exp(-((wl-560)/50)^2)", "G=0.6 + 0.0001*wl", "Sct=0.001*wl", "AbsCs=0.5",
             "Bad=1.5*unknownvar", "Huge=1000"},
            {"HgLike=(1-g^2)/(1+g^2-2*g*cos(fi*_pi/180))^1.5"},
            {"PatWl=1 + cos(fi*_pi/180)^2 + wl*0"},
            {"Quench=0.9/(exp((T-500)/40)+1)", "Peak=400 + 0.1*T"},
            {"Radius=exp(-((r-3)/0.5)^2)", "Zero=0"}));
    }
};

TEST_F(PhosphorFunctions, UserFunctionDescriptions) {
    TPhosphor p;
    // The expected indices depend on this: Resin is 1.5 + 0.00001 * (T - 300), which is 1.5 at T =
    // 300. The number stays in force although the next statement replaces the parameter text.
    p.SetTemperature(u"300");
    p.params.Assign(
        u"SDstrType=1;SDstrF=#Radius;RIndMtType=1;RIndMtF=#Resin;RIndPhType=1;RIndPhF=#Yag;"
        u"AbsCfType=1;AbsCfF=#AbsShape;AbsCfC=5;AbsCfWl=450;EmSpType=1;EmSpF=#Emission;"
        u"QEffType=2;QEffF=#Quench;GFctrType=0;GFctrF=#G;SctSctType=0;SctSctF=#Sct;"
        u"AbsSctType=0;AbsSctF=#AbsCs;PtrnType=1;PtrnFg=#HgLike;Conc=1e8;EffRefInd=2;");
    ASSERT_EQ(p.Build(true), u"");
    const Ttable &sizes = p.sizeDistribution;
    EXPECT_GE(sizes.N, 50);
    // The second pass spans the part where the weight exceeds 1e-5.
    EXPECT_LT(sizes.x.front(), 1.5);
    // The weight exp(-((r - 3) / 0.5)^2) falls to 1e-5 at 3.39 widths from the centre, so the
    // table should reach from about 1.3 to 4.7.
    EXPECT_GT(sizes.x.back(), 4.5);
    EXPECT_NEAR(p.matrixIndex.Value(500), 1.5, 1e-12);
    EXPECT_NEAR(p.phosphorIndex.Value(500), 1.8 + 20000.0 / 250000, 1e-12);
    // The shape is 1 at 450 nm and is scaled to AbsCfC = 5 there.
    EXPECT_NEAR(p.absorption.Value(450), 5, 1e-9);
    EXPECT_NEAR(p.emission.Value(560), 1, 1e-9);
    // At T = 500 the exponential is 1, which gives 0.9 / 2.
    EXPECT_NEAR(p.quantumEfficiency.Value(500), 0.45, 1e-12);
    EXPECT_NEAR(p.asymmetry.Value(500), 0.65, 1e-12);
    EXPECT_NEAR(p.scatteringCrossSection.Value(500), 0.5, 1e-12);
    // g varies: 10 rows, each the function of angle for the row's g, normalised.
    ASSERT_EQ(p.pattern.Np, 9);
    // Row 0 belongs to 100 nm, where g = 0.6 + 0.0001 * 100 = 0.61. Divided by the forward value,
    // the backward one is (0.39 / 1.61)^3, about 0.014.
    const double g = p.asymmetry.Value(100);
    const double back = (1 - g * g) / std::pow(1 + g, 3) / ((1 - g * g) / std::pow(1 - g, 3));
    EXPECT_NEAR(p.pattern.At(0, 180), back, 1e-9);

    p.params.SetParam(u"PtrnType", u"2");
    p.params.SetParam(u"PtrnFwl", u"#PatWl");
    // Only the pattern is built again; the tables from the build above stay in use.
    ASSERT_EQ(p.BuildPattern(false), u"");
    EXPECT_EQ(p.pattern.Np, 9);
    // The function gives 1 at 90 degrees and 2 forward, and scaling to a maximum of 1 makes that
    // 0.5.
    EXPECT_NEAR(p.pattern.At(4, 90), 0.5, 1e-12);

    // A "#" parameter of the analytic shapes sees the temperature as T of group 5.
    p.params.Assign(u"EmSpType=0;EmSpMax=#Peak;EmSpD1=20;EmSpD2=20;EmSpG=2;");
    // Peak = 400 + 0.1 * 500 = 450, the constant used for comparison below. Set after Assign,
    // because SetTemperature also writes a parameter into the text.
    p.SetTemperature(u"500");
    ASSERT_EQ(p.BuildEmission(false), u"");
    TPhosphor constant;
    constant.params.Assign(u"EmSpType=0;EmSpMax=450;EmSpD1=20;EmSpD2=20;EmSpG=2;");
    ASSERT_EQ(constant.BuildEmission(false), u"");
    // Compared for equality: the same peak has to lead to the same numbers throughout the table.
    EXPECT_EQ(p.emission.values, constant.emission.values);
}

TEST_F(PhosphorFunctions, UserFunctionErrors) {
    struct Case {
        Builder builder;
        const char16_t *params;
        const char16_t *error;
    };
    // The failures are an unknown name, a value out of range, a function that did not compile and
    // a size distribution of zero weight. The last two cases must succeed: a constant is a valid
    // emission function, and the efficiency needs no temperature set beforehand, since T is the
    // variable of its table.
    const Case cases[] = {
        {&TPhosphor::BuildMatrixIndex, u"RIndMtType=1;RIndMtF=#Nothing;", u"Function with name #Nothing not found."},
        {&TPhosphor::BuildMatrixIndex, u"RIndMtType=1;RIndMtF=#Huge;", u"Invalid matrix refractive index."},
        {&TPhosphor::BuildPhosphorIndex, u"RIndPhType=1;RIndPhF=#Bad;", u"Function #Bad not compiled."},
        {&TPhosphor::BuildSizeDistribution, u"SDstrType=1;SDstrF=#Zero;", u"Invalid function for size distribution."},
        {&TPhosphor::BuildEmission, u"EmSpType=1;EmSpF=#AbsCs;", u""},
        {&TPhosphor::BuildQuantumEfficiency, u"QEffType=2;QEffF=#Quench;", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(phosphor_test::U8(c.params));
        TPhosphor p;
        p.params.Assign(c.params);
        EXPECT_EQ((p.*c.builder)(true), c.error);
    }
}

}  // namespace
