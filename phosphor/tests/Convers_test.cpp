/*
 * Tests the ray tracing of conversion media, the lists that hold them and the project file section
 * that stores them. The slab tests link hand-made phosphor records to a medium, call RunTest with
 * a settings string and compare the key=value result line with analytic or conserved quantities.
 * The media tests follow the full path, in which Prepare creates records and links, BuildTables
 * fills them from the phosphors, and RunTest or Interact uses them. The section tests write and
 * read files and compare bytes or logged errors. Media hold plain pointers to the records, so a
 * record must outlive its use by the medium.
 */
#include "phosphor/model/Convers.h"

#include "phosphor/model/PhosphorList.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/LogMaster.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Numerics.h"
#include "phosphor/services/Sectext.h"
#include "phosphor/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using phosphor_test::ReadFile;
using phosphor_test::TempFolder;
using phosphor_test::U16;
using phosphor_test::U8;
using phosphor_test::WriteFile;

const std::string DataFolder = PHOSPHOR_TEST_DATA;
// Built from DataFolder, so it must stay below it: objects of one source file are initialised in
// the order of their definitions.
const std::string GoldenFolder = DataFolder + "/../golden/";

// The analytic Mie phosphor of the phosphor tests: YAG-like particles of 1 ± 0.3 µm
// in a resin, absorbing at 450 nm and emitting at 550 nm.
const char16_t *const Yellow =
    u"SDstrType=0;SDstrM=1;SDstrW=0.3;RIndMtType=0;RIndMtC=1.5;RIndPhType=0;RIndPhC=1.8;"
    u"AbsCfType=0;AbsCfC=10;AbsCfWl=450;AbsCfMax=450;AbsCfD1=30;AbsCfD2=30;AbsCfG=2;"
    u"EmSpType=0;EmSpMax=550;EmSpD1=40;EmSpD2=40;EmSpG=2;QEffType=1;QEffNu0=0.95;QEffT1=450;"
    u"QEffT2=30;GFctrType=1;GFctrF=0.7;SctSctType=1;AbsSctType=1;PtrnType=0;Conc=1e10;EffRefInd=1;";

// Makes a table with the same value over the whole range. Size 1 means one interval and so two
// stored values; a different number of values would break the table's N + 1 rule. IsOk is set by
// hand because no builder has run.
void Constant(Tarray_one &table, double lo, double hi, double value) {
    table.SetRange(lo, hi);
    table.SetSize(1);
    table.values = {value, value};
    table.IsOk = true;
}

// A simulation record of constant optics: cross-sections in µm², one emission
// wavelength, isotropic scattering (cos θ = 1 - 2u).
TPhosphorBase ConstantBase(double scattering, double absorption, double conc, double efficiency,
                           double emissionNm) {
    TPhosphorBase base;
    base.Conc = conc;
    Constant(base.scatteringCrossSection, 100, 1000, scattering);
    Constant(base.absorptionCrossSection, 100, 1000, absorption);
    Constant(base.quantumEfficiency, 100, 800, efficiency);
    Constant(base.emissionSampling, 0, 1, emissionNm);
    // One interval in x and a single row for all wavelengths. Between the end values 1 and -1 a
    // draw of 0.25 gives cos θ = 0.5. At takes the row first and the x index second.
    Tarray_two &angles = base.angleSampling;
    angles.SetXRange(0, 1);
    angles.SetPRange(100, 1000);
    angles.SetSize(1, 0);
    angles.At(0, 0) = 1;
    angles.At(0, 1) = -1;
    angles.IsOk = true;
    return base;
}

// The value starts as NaN, so a key absent from the result line fails the comparisons instead of
// passing as 0.
double ResultValue(const TConvers &medium, const char16_t *key) {
    double v = NAN;
    medium.resultLine.GetParamDouble(key, v);
    return v;
}

// A progress callback gets the percentage done and returns true to go on or false to stop the
// test.
const TestProgress GoOn = [](int) { return true; };

// Runs one test and returns its error text, empty on success. The generator comes from the caller,
// so a test decides by its seed whether two runs see the same draws.
std::u16string RunSlab(TConvers &medium, const std::u16string &settings, Trandom &random,
                   const TestProgress &progress = GoOn) {
    TrandomSource source(random);
    Wstring s(settings.c_str());
    return medium.RunTest(s, progress, source);
}

// E_1 by its series (Abramowitz and Stegun 5.1.11), E_n by the recurrence 5.1.14.
double ExpIntegral(int n, double x) {
    double e = -0.57721566490153286 - std::log(x);
    double term = 1;
    for (int k = 1; k <= 80; ++k) {
        term *= -x / k;
        e -= term / k;
    }
    for (int m = 1; m < n; ++m)
        e = (std::exp(-x) - x * e) / m;
    return e;
}

std::u16string LastLogText() {
    TLogMaster &log = ModuleLog();
    log.FillCatalog();
    log.Format();
    return log.Text().Str();
}

TEST(SlabTest, AbsorptionOnlyMatchesTheSlabTransmittance) {
    // Transmittance of a purely absorbing slab of optical thickness τ: exp(-τ) along
    // the normal, 2E3(τ) for a Lambertian and E2(τ) for an isotropic launch
    // (Chandrasekhar, Radiative Transfer, 1960, ch. I). The second moments give
    // the Monte Carlo error: 2E3(2τ) and E2(2τ) for the weights, T(1 - T) for events.
    struct Case {
        const char *name;
        const char16_t *distribution;
        bool byPhosphor;  // absorbed by particle events, else by the matrix weight
    };
    const Case cases[] = {{"normal, matrix", u"Unidirectional", false},
                          {"Lambertian, matrix", u"Lambertian", false},
                          {"isotropic, matrix", u"Isotropic", false},
                          {"normal, particles", u"Unidirectional", true},
                          {"Lambertian, particles", u"Lambertian", true},
                          {"isotropic, particles", u"Isotropic", true}};
    // The matrix cases give the same thickness as the particle cases: 70 per cm over 100 µm, which
    // is 0.01 cm, makes 0.7.
    const double tau = 0.7;
    const double n = 1e6;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Particles: σ_a·N = 0.7·10^10 per cm³·µm² gives 70 free paths per 10^4 µm.
        TPhosphorBase absorber = ConstantBase(0, 0.7, 1e10, 0, 500);
        TConvers medium;
        // Without links the medium holds no particles, and the matrix coefficient alone weakens
        // the rays.
        if (c.byPhosphor)
            medium.links = {&absorber};
        std::u16string settings = u"Spectrum=450;NRays=1e6;Temp=300;Length=100;Current=0;Distr=";
        settings += c.distribution;
        settings += c.byPhosphor ? u";AbsCoef=0;" : u";AbsCoef=70;";
        Trandom random;
        ASSERT_EQ(RunSlab(medium, settings, random), u"");
        double t = 0, t2 = 0;
        const std::u16string d = c.distribution;
        if (d == u"Unidirectional") {
            t = std::exp(-tau);
            t2 = std::exp(-2 * tau);
        } else if (d == u"Lambertian") {
            t = 2 * ExpIntegral(3, tau);
            t2 = 2 * ExpIntegral(3, 2 * tau);
        } else {
            t = ExpIntegral(2, tau);
            t2 = ExpIntegral(2, 2 * tau);
        }
        // A particle event takes the whole photon, so the outcome is yes or no with variance T(1 -
        // T). Matrix absorption lowers the weight, so the spread comes just from the different
        // path lengths.
        const double variance = c.byPhosphor ? t * (1 - t) : t2 - t * t;
        // Four standard errors in percent, plus 0.005 for the two printed decimals. For particles
        // along the normal T is 0.497, the standard error 0.0005 and the tolerance about 0.205. In
        // the matrix case along the normal all weights are equal; max keeps a tiny negative
        // variance from rounding out of the square root.
        const double tolerance = 100 * 4 * std::sqrt(std::max(variance, 0.0) / n) + 0.005;
        EXPECT_NEAR(ResultValue(medium, u"Itop"), 100 * t, tolerance);
        // Nothing scatters here, so no ray can turn back to the bottom.
        EXPECT_EQ(ResultValue(medium, u"Ibot"), 0);
        EXPECT_NEAR(ResultValue(medium, u"Iabs"), 100 * (1 - t), tolerance);
        // Each photon is absorbed once or passes: the mean count is a fraction, not 0.
        if (c.byPhosphor)
            EXPECT_NEAR(ResultValue(medium, u"Cont"), 1 - t, tolerance / 100 + 0.005);
        else
            EXPECT_EQ(ResultValue(medium, u"Cont"), 0);
    }
}

TEST(SlabTest, EmptyMediumLetsEveryPhotonThrough) {
    TConvers medium;
    Trandom random;
    ASSERT_EQ(RunSlab(medium, u"Spectrum=400;Distr=Unidirectional;NRays=1e3;Temp=300;Length=100;AbsCoef=0;", random),
              u"");
    EXPECT_EQ(medium.resultLine.Str(),
              u"Itop=100.00;Ibot=0.00;Iabs=0.00;Etop=100.00;Ebot=0.00;Eabs=0.00;Stock=0.00;Dist=100.00;"
              u"Cont=0.00;Conv=0.00;");
    EXPECT_TRUE(medium.topSpectrum.IsOk);
    double top = 0;
    for (double v : medium.topSpectrum.values)
        top += v;
    // Each of the 1000 rays carries 1239/400 = 3.0975, so the spectrum sums to 3097.5. The pattern
    // holds the same amount in its first value, because every ray leaves along the normal.
    EXPECT_NEAR(top, 1000 * 1239.0 / 400, 1e-6);
    EXPECT_NEAR(medium.pattern.values[0], 1000 * 1239.0 / 400, 1e-6);
    EXPECT_TRUE(medium.scatteringLength.IsOk);
    EXPECT_EQ(medium.scatteringLength.N, 900);
}

TEST(SlabTest, SpentPhotonsCountAsAbsorbed) {
    // Scattering every 10 µm in a strongly absorbing matrix 1 cm thick: no photon
    // can reach the top; those whose weight is spent inside leave nothing.
    TPhosphorBase scatterer = ConstantBase(1, 0, 1e11, 1, 500);
    TConvers medium;
    medium.links = {&scatterer};
    Trandom random;
    ASSERT_EQ(RunSlab(medium, u"Spectrum=450;Distr=Lambertian;NRays=2000;Temp=300;Length=10000;AbsCoef=100;", random),
              u"");
    // Crossing 1 cm at 100 per cm leaves a weight of at most exp(-100), far below the two printed
    // decimals.
    EXPECT_EQ(ResultValue(medium, u"Itop"), 0);
    EXPECT_EQ(ResultValue(medium, u"Etop"), 0);
    EXPECT_GT(ResultValue(medium, u"Iabs"), 10);
    // Three figures rounded to two decimals can each be off by 0.005, hence 0.015. The sum shows
    // that the weight of rays given up inside is booked as absorbed and not lost.
    EXPECT_NEAR(ResultValue(medium, u"Itop") + ResultValue(medium, u"Ibot") + ResultValue(medium, u"Iabs"), 100,
                0.015);
    EXPECT_GT(ResultValue(medium, u"Cont"), 1);
}

TEST(SlabTest, ConversionWithoutLossesKeepsEveryPhoton) {
    // Quantum efficiency 1 and no matrix absorption: photons change colour but
    // none is lost; the energy lost is the Stokes shift.
    TPhosphorBase converter = ConstantBase(0.5, 1, 1e10, 1, 550);
    TConvers medium;
    medium.links = {&converter};
    Trandom random;
    ASSERT_EQ(RunSlab(medium, u"Spectrum=450;Distr=Lambertian;NRays=20000;Temp=300;Length=200;AbsCoef=0;", random),
              u"");
    EXPECT_EQ(ResultValue(medium, u"Iabs"), 0);
    EXPECT_NEAR(ResultValue(medium, u"Itop") + ResultValue(medium, u"Ibot"), 100, 0.011);
    const double conv = ResultValue(medium, u"Conv");
    EXPECT_GT(conv, 50);
    // Energy lost = converted share × (1 - 450/550), also after repeated conversion.
    EXPECT_NEAR(ResultValue(medium, u"Stock"), conv * (1 - 450.0 / 550), 0.02);
    // No ray is absorbed, so the energy that fails to leave is the Stokes loss alone and both
    // figures agree up to rounding.
    EXPECT_NEAR(ResultValue(medium, u"Eabs"), ResultValue(medium, u"Stock"), 0.011);
    EXPECT_GT(medium.topSpectrum.Value(550), 0);
    EXPECT_GT(medium.bottomSpectrum.Value(550), 0);
}

TEST(SlabTest, FixedSeedGivesIdenticalResults) {
    TPhosphorBase converter = ConstantBase(2, 1, 1e10, 0.8, 550);
    const std::u16string settings = u"Spectrum=450;Distr=Isotropic;NRays=5000;Temp=300;Length=300;AbsCoef=5;";
    TConvers first, second, third;
    first.links = second.links = third.links = {&converter};
    // The first two generators start from the same default seed and must give equal results down
    // to the last bit. The third has another seed and shows that the result does depend on the
    // draws.
    Trandom a, b, c(12345);
    ASSERT_EQ(RunSlab(first, settings, a), u"");
    ASSERT_EQ(RunSlab(second, settings, b), u"");
    ASSERT_EQ(RunSlab(third, settings, c), u"");
    EXPECT_EQ(first.resultLine.Str(), second.resultLine.Str());
    EXPECT_EQ(first.topSpectrum.values, second.topSpectrum.values);
    EXPECT_EQ(first.pattern.values, second.pattern.values);
    EXPECT_NE(first.resultLine.Str(), third.resultLine.Str());
}

TEST(SlabTest, SettingsAreChecked) {
    struct Case {
        const char16_t *settings;
        const char16_t *error;
    };
    // The rows cover missing keys first, then values outside their range. Ray counts of 9 and 9.5
    // differ in outcome, as a count rounded to the nearest whole number before a minimum of 10
    // would. The value 1e300 must be refused before it is turned into an integer.
    const Case cases[] = {
        {u"", u"Invalid parameter string."},
        {u"Spectrum=450;Distr=Lambertian;Temp=300;Length=100;AbsCoef=0;", u"Invalid parameter string."},
        {u"Spectrum=450;NRays=100;Temp=300;Length=100;AbsCoef=0;", u"Invalid parameter string."},
        {u"Distr=Lambertian;NRays=100;Temp=300;Length=100;AbsCoef=0;", u"Invalid parameter string."},
        {u"Spectrum=450;Distr=Lambertian;NRays=100;Temp=300;Length=0;AbsCoef=0;", u"Invalid length of box."},
        {u"Spectrum=450;Distr=Lambertian;NRays=100;Temp=300;Length=100;AbsCoef=-1;",
         u"Invalid absorption coefficient."},
        {u"Spectrum=450;Distr=Lambertian;NRays=9;Temp=300;Length=100;AbsCoef=0;", u"Invalid number of rays."},
        {u"Spectrum=450;Distr=Lambertian;NRays=9.5;Temp=300;Length=100;AbsCoef=0;", u""},
        {u"Spectrum=450;Distr=Lambertian;NRays=1e300;Temp=300;Length=100;AbsCoef=0;", u"Invalid number of rays."},
        {u"Spectrum=450;Distr=Lambertian;NRays=100;Temp=99;Length=100;AbsCoef=0;",
         u"Temperature out of range [100-800] K."},
        {u"Spectrum=99;Distr=Lambertian;NRays=100;Temp=300;Length=100;AbsCoef=0;",
         u"Test wavelengt out of range [100-1000] nm."},
        {u"Spectrum=#nothing(wl,T);Distr=Lambertian;NRays=100;Temp=300;Length=100;AbsCoef=0;",
         u"Function with name #nothing not found."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(U8(c.settings));
        TConvers medium;
        Trandom random;
        EXPECT_EQ(RunSlab(medium, c.settings, random), c.error);
        // The medium's own text holds the same message as the return value, so a caller may read
        // either.
        EXPECT_EQ(medium.Str(), c.error);
    }
}

// The wavelength at which a spectrum table is largest.
double PeakOf(const Tarray_one &table) {
    // Needs a table with at least one value. The strict comparison keeps the first of several
    // equal maxima.
    int best = 0;
    for (int i = 1; i <= table.N; ++i)
        if (table.values[static_cast<std::size_t>(i)] > table.values[static_cast<std::size_t>(best)])
            best = i;
    return table.XAt(best);
}

TEST(SlabTest, SpectrumFunctionsOfTwoAndThreeVariables) {
    REQUIRE_FUNCTIONS(phosphor_test::FunctionsSection({"Blue=exp(-((wl-600)/5)^2)"}, {}, {}, {}, {},
                                                      {"Drive=exp(-((wl-450-100*I)/5)^2)"}));
    struct Case {
        const char16_t *spectrum;
        double peak;
    };
    // "(wl,T)" is a function of group 2; "(wl,T,J)" of group 8, with I = "Current".
    const Case cases[] = {{u"#Blue(wl,T)", 600}, {u"#Drive(wl,T,J)", 500}};
    for (const Case &c : cases) {
        SCOPED_TRACE(U8(c.spectrum));
        TConvers medium;
        Trandom random;
        std::u16string settings = u"Distr=Unidirectional;NRays=20000;Temp=300;Length=10;AbsCoef=0;Current=0.5;";
        Wstring s(settings.c_str());
        s.SetParam(u"Spectrum", c.spectrum);
        ASSERT_EQ(RunSlab(medium, s.Str(), random), u"");
        // The slab is clear, so the spectrum at the top is the launched one. The 3 nm allow for
        // the noise of 20000 rays around a flat maximum.
        EXPECT_NEAR(PeakOf(medium.topSpectrum), c.peak, 3);
    }
    // Called as a group-2 function the group-8 spectrum never sees its wavelength.
    TConvers medium;
    Trandom random;
    EXPECT_EQ(RunSlab(medium, u"Spectrum=#Drive(wl,T);Distr=Lambertian;NRays=100;Temp=300;Length=10;AbsCoef=0;", random),
              u"Invalid function for test spectrum.");
    // The module's function library is shared, so it is unloaded here to keep later tests from
    // finding these functions.
    ModuleFunctLib().Unload();
}

TEST(SlabTest, StoppingKeepsWhatWasTraced) {
    TPhosphorBase scatterer = ConstantBase(1, 0.2, 1e10, 0.9, 550);
    const std::u16string settings = u"Spectrum=450;Distr=Lambertian;NRays=1000;Temp=300;Length=100;AbsCoef=1;";
    {
        // Stopped at the first report, before any photon: no division by zero.
        TConvers medium;
        medium.links = {&scatterer};
        Trandom random;
        // The callback is asked before the first ray, and its refusal leaves no traced rays to
        // divide the sums by. The run then ends with an error and an empty result line.
        EXPECT_EQ(RunSlab(medium, u"Spectrum=450;Distr=Lambertian;NRays=10;Temp=300;Length=100;AbsCoef=0;", random,
                      [](int) { return false; }),
                  u"Test stopped before the first ray: nothing traced.");
        EXPECT_EQ(medium.resultLine.Str(), u"");
    }
    TConvers medium;
    medium.links = {&scatterer};
    Trandom random;
    std::vector<int> reports;
    ASSERT_EQ(RunSlab(medium, settings, random,
                  [&](int percent) {
                      reports.push_back(percent);
                      return percent < 30;
                  }),
              u"");
    // Reports arrive once per percent from 1 on. The callback agrees to 1 through 29 and refuses
    // at 30, which makes 30 calls.
    ASSERT_EQ(reports.size(), 30u);
    EXPECT_EQ(reports.front(), 1);
    for (const char16_t *key : {u"Itop", u"Ibot", u"Iabs", u"Etop", u"Ebot", u"Eabs", u"Stock", u"Dist", u"Cont",
                                u"Conv"})
        EXPECT_TRUE(std::isfinite(ResultValue(medium, key))) << U8(key);
    // The shares still add up to 100 because they are taken over the rays traced and not over the
    // 1000 asked for.
    EXPECT_NEAR(ResultValue(medium, u"Itop") + ResultValue(medium, u"Ibot") + ResultValue(medium, u"Iabs"), 100,
                0.015);
}

// Draws that send a photon launched along the normal straight on through a
// scattering medium, 0.69 free paths an event, for `events` events each: one
// for the wavelength, then five an event (step, phosphor, scattered, cos θ = 1,
// azimuth).
class ForwardScattering final : public UniformSource {
  public:
    explicit ForwardScattering(long long events) : period(1 + 5 * events) {}
    double Uniform() override {
        // Position 0 of a period is the wavelength draw, and from 1 on the draws come in groups of
        // five. The fourth of each group, at positions 4, 9, 14 and so on, is the scattering
        // angle. The value 1e-12 there gives cos θ = 1 - 2e-12, while 0.5 elsewhere gives a step
        // of -ln 0.5 = 0.69 free paths.
        const long long at = draws++ % period;
        return at > 0 && (at - 1) % 5 == 3 ? 1e-12 : 0.5;
    }
    // Public so that a test can tell from the number of draws how far the tracing went.
    long long draws = 0;

  private:
    long long period;
};

// A medium that scatters too strongly for a photon to be followed to its end:
// the photons still scattered at the bound are left out of the figures and
// counted, the others make the figures; when none is left, the test says so.
TEST(SlabTest, PhotonsStillScatteredAtTheBoundAreLeftOutAndCounted) {
    // A free path of 1 µm in a clear slab 100 µm thick: photons that turn back
    // near the bottom leave within the bound, those that go deep do not.
    TPhosphorBase scatterer = ConstantBase(1, 0, 1e12, 1, 550);
    TConvers medium;
    medium.links = {&scatterer};
    Trandom random;
    TrandomSource source(random);
    Wstring settings(u"Spectrum=450;Distr=Lambertian;NRays=2000;Temp=300;Length=100;AbsCoef=0;");
    // The last argument replaces the default bound on the events of one photon. At 1000 events a
    // good part of the rays leaves while some are still inside.
    ASSERT_EQ(medium.RunTest(settings, GoOn, source, 1000), u"");
    // Rays tells how many were traced, Endless how many of them were left out. The percentages
    // below rest on the difference.
    EXPECT_EQ(ResultValue(medium, u"Rays"), 2000);
    const double endless = ResultValue(medium, u"Endless");
    EXPECT_GT(endless, 20);
    EXPECT_LT(endless, 1000);
    // Nothing absorbs: the photons the figures stand on all leave.
    EXPECT_EQ(ResultValue(medium, u"Iabs"), 0);
    EXPECT_NEAR(ResultValue(medium, u"Itop") + ResultValue(medium, u"Ibot"), 100, 0.011);
    EXPECT_NEAR(ResultValue(medium, u"Eabs"), 0, 0.011);
    // A photon counted in the figures left within the bound, so the mean number of events cannot
    // exceed it.
    EXPECT_LE(ResultValue(medium, u"Cont"), 1000);

    // Every photon at the bound: no figures, an error that says why.
    TPhosphorBase dense = ConstantBase(1e6, 0, 1e12, 1, 550);
    TConvers opaque;
    opaque.links = {&dense};
    // The period must match the bound of 1000 events given to RunTest. Otherwise the pattern would
    // slip for the second photon, and an angle value could fall on a step or wavelength draw.
    ForwardScattering forward(1000);
    Wstring ten(u"Spectrum=450;Distr=Unidirectional;NRays=10;Temp=300;Length=100;AbsCoef=0;");
    // The free path is 1e-6 µm, so 1000 forward steps of 0.69 free paths cover about 0.0007 µm of
    // the 100 µm. None of the ten rays can leave.
    EXPECT_EQ(opaque.RunTest(ten, GoOn, forward, 1000),
              u"Every ray was still scattered after 1000 events: the medium's phosphors scatter too strongly for a "
              u"ray to be followed to its end.");
    EXPECT_EQ(opaque.resultLine.Str(), u"");
    // A medium every photon leaves says nothing of the bound.
    TConvers clear;
    ASSERT_EQ(RunSlab(clear, u"Spectrum=400;Distr=Unidirectional;NRays=1e3;Temp=300;Length=100;AbsCoef=0;", random),
              u"");
    EXPECT_EQ(clear.resultLine.Str().find(u"Endless"), std::u16string::npos);
}

// Stop reaches a photon in the middle of its life: in a medium with a free
// path of 1e-6 µm one photon would take 20 million events, yet a Stop asked at
// the third report ends the test within a few look-ups' worth of draws.
TEST(SlabTest, StopIsSeenInsideAPhotonsLife) {
    TPhosphorBase dense = ConstantBase(1e6, 0, 1e12, 1, 550);
    TConvers medium;
    medium.links = {&dense};
    // The period is as long as the default bound, so the pattern cannot start over within the one
    // photon traced here.
    ForwardScattering source(MaxScatteringSteps);
    int reports = 0;
    Wstring settings(u"Spectrum=450;Distr=Unidirectional;NRays=10;Temp=300;Length=100;AbsCoef=0;");
    // The callback agrees to the first two reports and refuses the third, which comes inside the
    // first photon. That photon is unfinished and not counted, so the error is the one for nothing
    // traced.
    EXPECT_EQ(medium.RunTest(settings, [&](int) { return ++reports < 3; }, source),
              u"Test stopped before the first ray: nothing traced.");
    EXPECT_EQ(reports, 3);
    // The first look before the photon, the next two StopCheckEvents events apart.
    EXPECT_EQ(source.draws, 1 + 5 * 2 * StopCheckEvents);
    EXPECT_EQ(medium.resultLine.Str(), u"");
}

// The extinction a caller keeps between steps follows the medium and the
// wavelength: a clear medium after a dense one, and a wavelength where the
// dense one is clear, leave the photon alone.
TEST(ConversionMedia, KeptExtinctionFollowsMediumAndWavelength) {
    TPhosphorBase dense = ConstantBase(0, 10, 1e9, 0, 550);  // absorbs everything below 600 nm
    dense.absorptionCrossSection.SetRange(100, 1000);
    // Size 2 puts values at 100, 550 and 1000 nm. The cross-section stays at 10 up to 550 nm and
    // falls to 0 at 1000 nm, the wavelength at which the steps below expect no event.
    dense.absorptionCrossSection.SetSize(2);
    dense.absorptionCrossSection.values = {10, 10, 0};
    TPhosphorBase clear = ConstantBase(0, 0, 1e9, 0, 550);
    TConvers denseMedium, clearMedium;
    denseMedium.links = {&dense};
    clearMedium.links = {&clear};
    Trandom random;
    TrandomSource source(random);
    // One object serves all the steps on purpose. With a fresh one for each step, a stale
    // extinction could not show.
    TExtinction kept;
    struct Step {
        const TConvers *medium;
        double wavelength;
        int result;
    };
    // The second step changes the medium at the same wavelength, the fourth the wavelength in the
    // same medium. Each return to the dense medium at 450 nm checks that a kept zero is replaced
    // too.
    const Step steps[] = {{&denseMedium, 450, InteractAbsorbed}, {&clearMedium, 450, InteractNone},
                          {&denseMedium, 450, InteractAbsorbed}, {&denseMedium, 1000, InteractNone},
                          {&denseMedium, 450, InteractAbsorbed}};
    for (const Step &step : steps) {
        // The free path in the dense medium is 100 µm (10 µm² times 1e9 per cm³ is 100 per cm), so
        // a path of 1e6 µm makes an absorption practically certain. The variables are set anew
        // because Interact may change them.
        double path = 1e6, wavelength = step.wavelength, cosine = 1;
        EXPECT_EQ(step.medium->Interact(path, wavelength, cosine, 300, source, kept), step.result)
            << step.wavelength;
    }
}

TEST(ConversionMedia, NamesAndPhosphorLines) {
    TConversList list;
    EXPECT_EQ(list.settings.Str(), TConversList::DefaultSettings);
    EXPECT_EQ(std::u16string(list.NameList()), u"");
    // The reference is used again after the second Add, so media must keep their place in memory
    // while the list grows.
    TConvers &a = list.Add();
    a.Name.Assign(u"Warm");
    a.lines.Add(u"Yellow");
    a.lines.Add(u"Red");
    TConvers &b = list.Add();
    b.Name.Assign(u"Cold");
    b.lines.Add(u"Red");
    EXPECT_EQ(std::u16string(list.NameList()), u"Warm;Cold;");
    EXPECT_EQ(list.IndexOf(u"Cold"), 1);
    // Names are compared with regard to case.
    EXPECT_EQ(list.IndexOf(u"cold"), -1);
    // Renaming and removing work through the lines of all media, so no medium keeps the name of a
    // phosphor that is gone.
    list.RenamePhosphor(u"Red", u"Deep red");
    EXPECT_EQ(a.IndexOfLine(u"Deep red"), 1);
    EXPECT_EQ(b.IndexOfLine(u"Deep red"), 0);
    list.RemovePhosphor(u"Deep red");
    EXPECT_EQ(a.lines.Count(), 1);
    EXPECT_EQ(b.lines.Count(), 0);
    EXPECT_TRUE(list.Delete(0));
    // After the first deletion one medium is left, and index 1 is out of range.
    EXPECT_FALSE(list.Delete(1));
    EXPECT_EQ(std::u16string(list.NameList()), u"Cold;");
    list.Reset();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.settings.Str(), TConversList::DefaultSettings);
}

// Two media over three phosphors. "Single" holds one phosphor, while "Mix" holds two whose matrix
// indices, 1.5 and 1.4, disagree. "Unused" belongs to no medium and shows that Prepare leaves it
// alone.
class MediaWithPhosphors : public ::testing::Test {
  protected:
    void SetUp() override {
        TPhosphor &yellow = phosphors.Add();
        yellow.Name.Assign(u"Yellow");
        yellow.params.Assign(Yellow);
        TPhosphor &other = phosphors.Add();
        other.Name.Assign(u"Other matrix");
        other.params.Assign(Yellow);
        other.params.SetParam(u"RIndMtC", u"1.4");
        phosphors.Add().Name.Assign(u"Unused");
        TConvers &single = media.Add();
        single.Name.Assign(u"Single");
        single.lines.Add(u"Yellow");
        TConvers &mix = media.Add();
        mix.Name.Assign(u"Mix");
        mix.lines.Add(u"Yellow");
        mix.lines.Add(u"Other matrix");
    }
    TPhosphorList phosphors;
    TConversList media;
};

TEST_F(MediaWithPhosphors, PrepareLinksOnlyTheMediaUnderTest) {
    media.Item(1).used = true;
    // Clearing the log ensures that the warning checked below comes from this Prepare.
    ModuleLog().SetMessage(u"", 0);
    // Differing matrix indices give a warning, not a failure: Prepare returns true and the links
    // are made.
    ASSERT_TRUE(media.Prepare(phosphors));
    EXPECT_EQ(ModuleLog().Type(), LogTypeWarning);
    EXPECT_EQ(LastLogText(), u"Different refractive index of matrix for conversion medium Mix.");
    // One record is made for each phosphor needed by a medium under test. "Single" is not marked
    // as used and gets no links, although its phosphor has a record.
    ASSERT_EQ(media.BaseCount(), 2);
    EXPECT_EQ(media.Base(0).index, 0);
    EXPECT_EQ(media.Base(1).name.Str(), u"Other matrix");
    EXPECT_TRUE(media.Item(0).links.empty());
    ASSERT_EQ(media.Item(1).links.size(), 2u);
    EXPECT_EQ(media.Item(1).links[1], &media.Base(1));
    EXPECT_TRUE(phosphors.Item(1).usedByMedium);
    EXPECT_FALSE(phosphors.Item(2).usedByMedium);

    // A line naming no phosphor fails, and no medium keeps links to freed records.
    media.Item(0).used = true;
    media.Item(0).lines.Add(u"Missing");
    EXPECT_FALSE(media.Prepare(phosphors));
    // The links point into records owned by the list, which Prepare replaces. "Mix" had valid
    // links before, so a failed Prepare must clear them as well or they would dangle.
    EXPECT_TRUE(media.Item(1).links.empty());
}

TEST_F(MediaWithPhosphors, TablesFromBuiltPhosphorsAndATest) {
    media.Item(0).used = true;
    // Prepare must come first, since BuildTables fills the records that it creates.
    ASSERT_TRUE(media.Prepare(phosphors));
    std::u16string error;
    ASSERT_TRUE(media.BuildTables(350, phosphors, error)) << U8(error);
    const TPhosphorBase &base = media.Base(0);
    // BuildTables brings the phosphors themselves to the test temperature before it takes their
    // tables.
    EXPECT_DOUBLE_EQ(phosphors.Item(0).temperature, 350);
    EXPECT_EQ(base.Conc, 1e10);
    EXPECT_EQ(base.emissionSampling.N, 10000);
    // Halfway through the sampling table lies the median emitted wavelength, close to the peak at
    // 550 nm for this symmetric band.
    EXPECT_NEAR(base.emissionSampling.Value(0.5), 550, 15);
    EXPECT_EQ(base.angleSampling.Nx, 1000);
    EXPECT_EQ(base.angleSampling.Np, phosphors.Item(0).pattern.Np);
    // The row maps a draw to a cosine, from 1 at the first of its 1001 points to -1 at the last.
    // This is the same layout as in ConstantBase.
    EXPECT_DOUBLE_EQ(base.angleSampling.At(0, 0), 1);
    EXPECT_DOUBLE_EQ(base.angleSampling.At(0, 1000), -1);

    TConvers &medium = media.Item(0);
    Trandom random;
    Wstring settings(u"Spectrum=450;Distr=Lambertian;NRays=20000;Temp=350;Length=100;AbsCoef=0;Current=0");
    TrandomSource source(random);
    ASSERT_EQ(medium.RunTest(settings, GoOn, source), u"");
    EXPECT_NEAR(ResultValue(medium, u"Itop") + ResultValue(medium, u"Ibot") + ResultValue(medium, u"Iabs"), 100,
                0.015);
    EXPECT_GT(ResultValue(medium, u"Conv"), 1);
    EXPECT_GT(ResultValue(medium, u"Stock"), 0);
    EXPECT_GT(medium.topSpectrum.Value(550), 0);
    EXPECT_NEAR(1e12 / medium.scatteringLength.Value(450),
                1e12 / (phosphors.Item(0).scatteringCrossSection.Value(450) * 1e10), 1e-6);

    // A concentration that is no number is refused, never run as no phosphor;
    // the error names the phosphor, as a medium may hold several.
    const struct {
        const char16_t *conc, *error;
    } concentrations[] = {{u"abc", u"Phosphor Yellow: Invalid concentration."},
                          {u"-1e8", u"Phosphor Yellow: Invalid concentration."},
                          {u"", u"Phosphor Yellow: Concentration not found."}};
    for (const auto &c : concentrations) {
        SCOPED_TRACE(U8(c.conc));
        phosphors.Item(0).params.SetParam(u"Conc", c.conc);
        EXPECT_FALSE(media.BuildTables(300, phosphors, error));
        EXPECT_EQ(error, c.error);
    }
    // The concentration is put right again so that the next error can come from the size
    // distribution alone.
    phosphors.Item(0).params.SetParam(u"Conc", u"1e10");
    phosphors.Item(0).params.SetParam(u"SDstrType", u"7");
    EXPECT_FALSE(media.BuildTables(300, phosphors, error));
    EXPECT_EQ(error, u"Phosphor Yellow: Invalid type of size distribution description.");
}

// The example lamp's garnet (examples/lamp/blue_white.kvr) converting blue
// light: 10^6 emitted wavelengths lie where its emission is at least 1e-6 of
// the peak and follow the photon distribution of its spectrum (chi^2 over 1 nm
// bins). The sampling table spread its first 1/10^4 of photons evenly from the
// spectrum's end at 100 nm, so conversion emitted down to about 115 nm.
TEST(ConversionMedia, ExampleGarnetEmitsWithinItsSpectrum) {
    TPhosphorList phosphors;
    TPhosphor &garnet = phosphors.Add();
    garnet.Name.Assign(u"Garnet");
    garnet.params.Assign(
        u"SDstrType=0;SDstrM=5;SDstrW=1.5;RIndMtType=0;RIndMtC=1.41;RIndPhType=0;RIndPhC=1.83;AbsCfType=0;"
        u"AbsCfC=100;AbsCfWl=450;AbsCfMax=450;AbsCfD1=30;AbsCfD2=30;AbsCfG=2;EmSpType=0;EmSpMax=560;EmSpD1=50;"
        u"EmSpD2=50;EmSpG=2;QEffType=1;QEffNu0=0.95;QEffT1=450;QEffT2=30;GFctrType=1;SctSctType=1;AbsSctType=1;"
        u"PtrnType=3;Conc=1e9;EffRefInd=1;");
    TConversList media;
    TConvers &layer = media.Add();
    layer.Name.Assign(u"Layer");
    layer.lines.Add(u"Garnet");
    layer.used = true;
    ASSERT_TRUE(media.Prepare(phosphors));
    std::u16string error;
    ASSERT_TRUE(media.BuildTables(300, phosphors, error)) << U8(error);

    // Every event a conversion: the garnet's tables without scattering and
    // with a quantum efficiency of 1.
    TPhosphorBase converting = media.Base(0);
    Constant(converting.scatteringCrossSection, 100, 1000, 0);
    Constant(converting.quantumEfficiency, 100, 800, 1);
    TConvers medium;
    medium.links = {&converting};

    const Tarray_one &emission = phosphors.Item(0).emission;
    ASSERT_EQ(emission.N, 900);
    // The limits start crossed, lo at the upper end and hi at the lower one, so the first point
    // above the threshold sets both.
    double lo = emission.max, hi = emission.min;
    for (int i = 0; i <= emission.N; ++i)
        if (emission.values[static_cast<std::size_t>(i)] >= 1e-6) {
            lo = std::min(lo, emission.XAt(i));
            hi = std::max(hi, emission.XAt(i));
        }
    // Photons per 1 nm interval of the spectrum: power times wavelength.
    std::vector<double> expected(static_cast<std::size_t>(emission.N));
    double total = 0;
    for (int i = 1; i <= emission.N; ++i) {
        // The mean of the two ends of the interval. Power is weighted by wavelength because a
        // photon's energy falls as 1/λ, so equal power at a longer wavelength means more photons.
        const double photons = (emission.values[static_cast<std::size_t>(i) - 1] * emission.XAt(i - 1) +
                                emission.values[static_cast<std::size_t>(i)] * emission.XAt(i)) / 2;
        expected[static_cast<std::size_t>(i) - 1] = photons;
        total += photons;
    }

    const int n = 1000000;
    std::vector<double> observed(expected.size(), 0);
    Trandom random;
    TrandomSource source(random);
    double shortest = 1e300, longest = 0;
    TExtinction extinction;
    for (int k = 0; k < n; ++k) {
        // Interact changes these in place, so each round starts again at 450 nm. The path of 1e9
        // µm is long enough for an event in every round, and the assertion ends the test if one
        // fails to happen.
        double path = 1e9, wavelength = 450, cosine = 1;
        ASSERT_EQ(medium.Interact(path, wavelength, cosine, 300, source, extinction), InteractConverted);
        shortest = std::min(shortest, wavelength);
        longest = std::max(longest, wavelength);
        // Bins are 1 nm wide from the table's lower end, so 560.4 nm falls in bin 460 for a
        // minimum of 100. The clamp keeps a wavelength exactly at the upper end, which would give
        // 900, in the last bin.
        const int bin = std::clamp(static_cast<int>(wavelength - emission.min), 0, emission.N - 1);
        observed[static_cast<std::size_t>(bin)] += 1;
    }
    EXPECT_GE(shortest, lo);
    EXPECT_LE(longest, hi);

    // Neighbouring intervals pooled until each expects at least 20 photons.
    double chi2 = 0, e = 0, o = 0;
    int bins = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        e += n * expected[i] / total;
        o += observed[i];
        // The last interval closes its pool whatever it holds, so no expected or observed photons
        // are dropped from the sum.
        if (e >= 20 || i + 1 == expected.size()) {
            chi2 += (o - e) * (o - e) / e;
            ++bins;
            e = o = 0;
        }
    }
    // One degree of freedom is lost because the expected counts are scaled to the n photons drawn.
    // Chi-squared then has mean dof and variance 2 dof, and the limit lies four standard
    // deviations up: for dof = 100 it is about 156.6.
    const double dof = bins - 1;
    EXPECT_LT(chi2, dof + 4 * std::sqrt(2 * dof)) << bins << " bins, " << shortest << " to " << longest << " nm";
}


class ConversionSection : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_SECTEXT();
        path = TempFolder() + "project.kvr";
    }
    // Stores both sections in one file, phosphors first, in the order in which Read takes them.
    // The media are not written if the phosphors fail, and the file is closed in either case.
    bool Write(const TPhosphorList &phosphors, const TConversList &media) {
        const int file = SectextOpen(U16(path).c_str(), u"w");
        if (file <= 0)
            return false;
        const bool ok = phosphors.Write(file, u"%Glowmix") && media.Write(file, u"%Conversion");
        SectextClose(file);
        return ok;
    }
    // Both sections are read through one handle, so the search for the media starts where the
    // phosphors' reading stopped.
    bool Read(TPhosphorList &phosphors, TConversList &media, const std::string &from) {
        const int file = SectextOpen(U16(from).c_str(), u"r");
        if (file <= 0)
            return false;
        const bool ok = phosphors.Read(file, u"%Glowmix") && media.Read(file, u"%Conversion");
        SectextClose(file);
        return ok;
    }
    // Reads the media alone from the start of the file; a phosphor section in front of them is
    // skipped by the search.
    bool ReadMedia(TConversList &media, const std::string &from) {
        const int file = SectextOpen(U16(from).c_str(), u"r");
        if (file <= 0)
            return false;
        const bool ok = media.Read(file, u"%Conversion");
        SectextClose(file);
        return ok;
    }
    std::string path;
};

TEST_F(ConversionSection, EmptyListSection) {
    TConversList media;
    const int file = SectextOpen(U16(path).c_str(), u"w");
    ASSERT_GT(file, 0);
    ASSERT_TRUE(media.Write(file, u"%Conversion"));
    SectextClose(file);
    // The comparison is byte for byte, so line ends and blank lines are part of the format.
    EXPECT_EQ(ReadFile(path), ReadFile(GoldenFolder + "conversion_empty.kvr"));
}

TEST_F(ConversionSection, TestedMediaRoundTripToTheSameBytes) {
    TPhosphorList phosphors;
    TPhosphor &yellow = phosphors.Add();
    yellow.Name.Assign(u"Yellow");
    yellow.params.Assign(Yellow);
    TConversList media;
    // These settings are stored but not run. The test below gets a string of its own, which shows
    // that running a medium leaves the list's settings as they are.
    media.settings.Assign(u"Spectrum=#Blue(wl,T,J);Distr=Isotropic;NRays=1e4;Temp=320;Length=80;AbsCoef=0.5;Current=0.35");
    TConvers &tested = media.Add();
    tested.Name.Assign(u"Warm \u00e9t\u00e9");
    tested.lines.Add(u"Yellow");
    tested.used = true;
    TConvers &empty = media.Add();
    empty.Name.Assign(u"Empty");
    ASSERT_TRUE(media.Prepare(phosphors));
    std::u16string error;
    ASSERT_TRUE(media.BuildTables(320, phosphors, error)) << U8(error);
    Trandom random;
    TrandomSource source(random);
    Wstring settings(u"Spectrum=450;Distr=Lambertian;NRays=2000;Temp=320;Length=80;AbsCoef=0.5;");
    ASSERT_EQ(tested.RunTest(settings, GoOn, source), u"");
    // Extra pairs added to the result line must come back from the file unchanged.
    tested.resultLine.Append(u"Date=2024-05-01;Time=10:20:30;");

    ASSERT_TRUE(Write(phosphors, media));
    const std::string first = ReadFile(path);
    EXPECT_NE(first.find("#CONVERSION\r\nName=Empty;\r\n#End\r\n\r\n#TopSpectrum\r\n"), std::string::npos);

    TPhosphorList phosphorsAgain;
    TConversList again;
    ASSERT_TRUE(Read(phosphorsAgain, again, path));
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(again.settings.Str(), media.settings.Str());
    EXPECT_EQ(again.Item(0).Name.Str(), u"Warm \u00e9t\u00e9");
    EXPECT_EQ(again.Item(0).lines.Count(), 1);
    EXPECT_EQ(again.Item(0).resultLine.Str(), tested.resultLine.Str());
    EXPECT_TRUE(again.Item(0).absorptionLength.IsOk);
    EXPECT_EQ(again.Item(1).lines.Count(), 0);
    // The empty medium was never tested, so its tables are written as not valid and must be read
    // back that way.
    EXPECT_FALSE(again.Item(1).topSpectrum.IsOk);
    // Writing what was read must give the first file again. This also catches a loss of digits or
    // fields that the single checks above do not look at.
    ASSERT_TRUE(Write(phosphorsAgain, again));
    EXPECT_EQ(ReadFile(path), first);
}

TEST_F(ConversionSection, VersionOneIsUpgraded) {
    TConversList media;
    ASSERT_TRUE(ReadMedia(media, DataFolder + "/conversion_v1.kvr"));
    // The old section is upgraded while it is read, so the settings arrive in the present wording.
    EXPECT_EQ(media.settings.Str(), u"Spectrum=#spec(wl,T);Distr=Unidirectional;NRays=1000;Temp=300;Length=50;AbsCoef=0;");
    ASSERT_EQ(media.Count(), 2);
    EXPECT_EQ(media.Item(1).Name.Str(), u"Second");
    EXPECT_EQ(media.Item(1).lines.Count(), 2);
    EXPECT_EQ(media.Item(1).resultLine.Str(), u"Itop=50.00;");
    EXPECT_EQ(media.Item(1).scatteringLength.N, 2);
    EXPECT_FALSE(media.Item(1).scatteringLength.IsOk);
    EXPECT_FALSE(media.Item(1).absorptionLength.IsOk);
    EXPECT_TRUE(media.Item(1).topSpectrum.IsOk);

    struct Case {
        const char16_t *before;
        const char16_t *after;
    };
    // A spectrum function that does not end in an argument list gets "(wl,T)", even after a stray
    // or unfinished bracket, while a complete one stays. Two old names of distributions are
    // replaced, a plain wavelength is left alone, and a missing distribution becomes Lambertian.
    const Case cases[] = {
        {u"Spectrum=#spec;Distr=Parallel;", u"Spectrum=#spec(wl,T);Distr=Unidirectional;"},
        {u"Spectrum=#spec(wl,T);Distr=Lambert;", u"Spectrum=#spec(wl,T);Distr=Lambertian;"},
        {u"Spectrum=#spec(wl;Distr=Isotropic;", u"Spectrum=#spec(wl(wl,T);Distr=Isotropic;"},
        {u"Spectrum=#spec(a)b;Distr=Isotropic;", u"Spectrum=#spec(a)b(wl,T);Distr=Isotropic;"},
        {u"Spectrum=450;", u"Spectrum=450;Distr=Lambertian;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(U8(c.before));
        Wstring s(c.before);
        UpgradeConversionSettings(s);
        EXPECT_EQ(s.Str(), c.after);
    }
}

TEST_F(ConversionSection, RefusedAndDamagedSections) {
    TConversList stored;
    stored.Add().Name.Assign(u"Stored");
    TPhosphorList phosphors;
    ASSERT_TRUE(Write(phosphors, stored));
    const std::string good = ReadFile(path);

    std::string text = good;
    // The search text includes the section name, so the version line of the phosphor section in
    // front is left alone. The name and its line end take 13 characters, and "Version=2;" the next
    // 10.
    const std::size_t at = text.find("%Conversion\r\nVersion=2;");
    text.replace(at + 13, 10, "Version=3;");
    WriteFile(path, text);
    TConversList media;
    // A list with content of its own shows whether a refused file destroys what the user already
    // has.
    media.Add().Name.Assign(u"Mine");
    EXPECT_FALSE(ReadMedia(media, path));
    const std::u16string error = LastLogText();
    // rfind with position 0 tests for a prefix. The line number behind it is left open here.
    EXPECT_EQ(error.rfind(u"Section %Conversion cannot be read: line ", 0), 0u);
    EXPECT_NE(error.find(u": Invalid file version."), std::u16string::npos);
    ASSERT_EQ(media.Count(), 1);
    EXPECT_EQ(media.Item(0).Name.Str(), u"Mine");

    text = good;
    // Searching from the section's start finds the media count and not that of the phosphors. The
    // count is refused by its limit, so the reader does not try to make two thousand million
    // media.
    text.replace(text.find("N=1;", at), 4, "N=2000000000;");
    WriteFile(path, text);
    EXPECT_FALSE(ReadMedia(media, path));
    EXPECT_EQ(LastLogText(), u"Section %Conversion cannot be read: line 23: the count N=2000000000 is above 100000.");

    // Phosphor lines that never reach "#End" stop at the section's end.
    text = good;
    // Removes the first "#End" line behind the section's start, which closes the phosphor lines of
    // the only medium.
    text.replace(text.find("#End\r\n", at), 6, "");
    WriteFile(path, text);
    EXPECT_FALSE(ReadMedia(media, path));
    EXPECT_EQ(LastLogText().rfind(u"Section %Conversion cannot be read: line ", 0), 0u);

    WriteFile(path, "%Glowmix\r\n%END\r\n");
    EXPECT_FALSE(ReadMedia(media, path));
    EXPECT_EQ(LastLogText(), u"Section %Conversion not found.");
}

TEST_F(ConversionSection, MissingChartBlockStaysInsideThePhosphorSection) {
    // A phosphor set without its chart block, followed by a section that has one:
    // the media after it are still read.
    WriteFile(path,
              "%Glowmix\r\nVersion=2;\r\nN=0;\r\n%END\r\n"
              "%Conversion\r\nVersion=2;\r\nN=1;\r\nSpectrum=400;Distr=Lambertian;\r\n#CONVERSION\r\nName=Only;\r\n"
              "#End\r\n\r\n#TopSpectrum\r\nVersion=1;IsOk=N;N=0;min=0;max=0;\r\n#BotSpectrum\r\n"
              "Version=1;IsOk=N;N=0;min=0;max=0;\r\n#Pattern\r\nVersion=1;IsOk=N;N=0;min=0;max=0;\r\n"
              "#SctLength\r\nVersion=1;IsOk=N;N=0;min=0;max=0;\r\n#AbsLength\r\nVersion=1;IsOk=N;N=0;min=0;max=0;\r\n"
              "#END\r\n%END\r\n"
              "%Other\r\n#ChartSett\r\nCharts=1;\r\nX=Y\r\n#End\r\n%END\r\n");
    TPhosphorList phosphors;
    TConversList media;
    ASSERT_TRUE(Read(phosphors, media, path));
    // The set keeps its own 13 charts although the section has no chart block. The entry "X"
    // belongs to the section "%Other"; finding it would mean that the search had run past "%END"
    // and over the media.
    EXPECT_EQ(phosphors.charts.Count(), 13);
    EXPECT_EQ(phosphors.charts.IndexOf(u"X"), -1);
    ASSERT_EQ(media.Count(), 1);
    EXPECT_EQ(media.Item(0).Name.Str(), u"Only");
}

}  // namespace
