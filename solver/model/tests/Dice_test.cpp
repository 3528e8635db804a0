#include "solver/model/Dice.h"

#include "solver/model/LedTypes.h"
#include "solver/model/tests/OutsideFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace solver_testing;

namespace {

// A curve whose light power is known at every current: V = 2.5 + I / 100,
// WPE 0.2, P = I V WPE.
Ttivc LinearCurve() {
    Ttivc c;
    c.T = 300;
    for (double i : {0.0, 5.0, 10.0, 15.0, 20.0, 40.0}) {
        const double v = i == 0 ? 0 : 2.5 + i / 100;
        c.Append(i, v, i * v * 0.2, i == 0 ? 0 : 0.2);
    }
    c.valid = true;
    return c;
}

double LightAt(const Ttivc &curve, double current) {
    double v, p;
    curve.VoltageAndPower(current, v, p);
    return p;
}

TDieCurrent Waveform(const std::u16string &settings) {
    TDieCurrent w;
    EXPECT_TRUE(w.Parse(settings));
    std::u16string message;
    EXPECT_TRUE(w.Check(message));
    return w;
}

// Reads a "%LedLinking" section through the real Sectext.
int ReadLinking(TDice &dice, const std::string &text) {
    EXPECT_TRUE(BindRealSectext());
    TempFolder folder;
    WriteBytes(folder.File("p.kvr"), text);
    return dice.ReadFromFile(platform::Utf8ToUtf16(folder.File("p.kvr")));
}

TEST(Dice, SettingsTexts) {
    TDieCurrent w;
    ASSERT_TRUE(w.Parse(u"c=1;a=2;w=50;phi=90;r=50;type=2;"));
    EXPECT_FALSE(w.absFlag);
    EXPECT_DOUBLE_EQ(w.q, 2);
    EXPECT_DOUBLE_EQ(w.phi, std::numbers::pi / 2);
    std::u16string message;
    ASSERT_TRUE(w.Check(message));
    EXPECT_DOUBLE_EQ(w.pulseWidth, std::numbers::pi);
    EXPECT_DOUBLE_EQ(w.period, 20);
    EXPECT_DOUBLE_EQ(w.omega, 100 * std::numbers::pi);

    TDieCurrent partial;
    EXPECT_FALSE(partial.Parse(u"c=1;a=2;w=50;phi=0;r=50;abs=Y;"));  // no type
    EXPECT_EQ(partial.c, 1);
    EXPECT_TRUE(partial.absFlag);

    struct Case {
        const char16_t *settings;
        const char16_t *message;
    };
    const Case cases[] = {
        {u"c=0;a=1;w=50;phi=0;r=0,005;type=2;", u"Error: Invalid duty cycle."},
        {u"c=0;a=1;w=0;phi=0;r=50;type=2;", u"Error: Invalid frequency."},
        {u"c=0;a=1;w=1e-7;phi=0;r=50;type=1;", u"Error: Invalid frequency."},
        {u"c=0;a=1;w=0;phi=0;r=50;type=0;", u""},
    };
    for (const Case &c : cases) {
        TDieCurrent k;
        ASSERT_TRUE(k.Parse(c.settings));
        const bool ok = k.Check(message);
        EXPECT_EQ(ok, message.empty());
        EXPECT_EQ(message, c.message);
    }

    std::u16string old = u"c=1;a=2;w=50;phi=1.5707963;r=2;type=2;abs=N;";
    UpgradeDieSettings(old);
    EXPECT_EQ(old, u"c=1;a=2;w=50;phi=90;r=50;type=2;abs=N;");
    std::u16string sparse = u"c=1;a=2;w=50;type=2;";
    UpgradeDieSettings(sparse);
    EXPECT_EQ(sparse, u"c=1;a=2;w=50;type=2;phi=0;r=50;");
}

TEST(Dice, LinkingSection) {
    TDice dice;
    ASSERT_EQ(ReadLinking(dice, "%Functions\n%END\n%LedLinking\nVersion=3;\nCurrentSettings=1\nChartTime=5\n"
                                "MaxTime = 12,5\nTimeStep=0.5\nNblock=2\n"
                                "ID=4;Led=Blue;Name=Die 1;N=1;C=2;|c=5;a=0;w=50;phi=0;r=50;type=0;abs=N;\n"
                                "ID=7;Led=Red;Name=Die|2;N=3;C=4;|\n%END\n"),
              0);
    ASSERT_EQ(dice.Count(), 2);
    EXPECT_EQ(dice.currentSettings, 1);
    EXPECT_EQ(dice.maxTime, 12.5);
    EXPECT_EQ(dice.timeStep, 0.5);
    EXPECT_EQ(dice.circuitPeriod, -1);
    EXPECT_EQ(dice.Die(1).id, 4);
    EXPECT_EQ(dice.Die(1).typeName, u"Blue");
    EXPECT_EQ(dice.Die(1).name, u"Die 1");
    EXPECT_EQ(dice.Die(1).c, 2);
    EXPECT_EQ(dice.Die(1).settings, u"c=5;a=0;w=50;phi=0;r=50;type=0;abs=N;");
    EXPECT_EQ(dice.Die(2).n, 3);
    EXPECT_EQ(dice.Die(2).name, u"Die|2");  // split at the last "|"
    EXPECT_EQ(dice.Die(2).settings, TDieCurrent::DefaultSettings);

    // Version 2: phase in radians and the period-to-pulse ratio are upgraded.
    ASSERT_EQ(ReadLinking(dice, "%LedLinking\nVersion=2;\nNblock=1\n"
                                "ID=1;Led=Blue;Name=A;N=1;C=1;|c=0;a=10;w=50;phi=1.5707963;r=2;type=2;abs=N;\n%END\n"),
              0);
    EXPECT_EQ(dice.Die(1).settings, u"c=0;a=10;w=50;phi=90;r=50;type=2;abs=N;");
    // The mode of the previous reading does not carry over.
    EXPECT_EQ(dice.currentSettings, 0);

    ASSERT_EQ(ReadLinking(dice, "%LedLinking\nVersion=1;\nNblock=1\nID=1;Led=Blue;Name=A;N=1;C=1;|c=9;\n%END\n"), 0);
    EXPECT_EQ(dice.Die(1).settings, TDieCurrent::DefaultSettings);

    struct Case {
        const char *name;
        std::string text;
        int code;
    };
    const Case cases[] = {
        {"no section", "%LED\n%END\n", 2},
        {"no version", "%LedLinking\nNblock=1\n%END\n", 3},
        {"newer version", "%LedLinking\nVersion=4;\nNblock=0\n%END\n", 4},
        {"no Nblock", "%LedLinking\nVersion=3;\nMaxTime=1\n%END\n%Other\nNblock=1\nx\n", 3},
        {"negative Nblock", "%LedLinking\nVersion=3;\nNblock=-2\n%END\n", 3},
        {"missing die line", "%LedLinking\nVersion=3;\nNblock=2\nID=1;|\n%END\n", 5},
        {"no %END", "%LedLinking\nVersion=3;\nNblock=1\nID=1;|\n", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadLinking(dice, c.text), c.code);
    }
    EXPECT_EQ(dice.ReadSection(0), 1);
    EXPECT_EQ(dice.Count(), 0);
}

TEST(Dice, AveragedPowers) {
    const Ttivc curve = LinearCurve();
    double current, heat, light;

    TDie::AveragePowers(curve, current, 0, 10, Waveform(u"c=0;a=15;w=50;phi=0;r=50;type=0;"), heat, light);
    EXPECT_EQ(current, 15);
    EXPECT_NEAR(light, 0.001 * LightAt(curve, 15), 1e-15);
    EXPECT_NEAR(heat, 0.001 * (15 * (2.5 + 0.15)) - light, 1e-15);

    // A pulse of 25 % duty over exactly one period.
    const TDieCurrent pulse = Waveform(u"c=5;a=10;w=1000;phi=0;r=25;type=2;");
    TDie::AveragePowers(curve, current, 0, 1, pulse, heat, light);
    EXPECT_NEAR(light, 0.001 * (LightAt(curve, 15) + 3 * LightAt(curve, 5)) / 4, 1e-12);
    EXPECT_NEAR(current, (15 + 3 * 5) / 4.0, 1e-9);
    // A zero-length interval takes the current of that instant.
    TDie::AveragePowers(curve, current, 0.5, 0.5, pulse, heat, light);
    EXPECT_EQ(current, 5);
    EXPECT_TRUE(std::isfinite(light));

    // A sine without abs: the negative half gives 0 mA.
    const TDieCurrent sine = Waveform(u"c=0;a=10;w=50;phi=0;r=50;type=1;");
    TDie::AveragePowers(curve, current, 0, 20, sine, heat, light);
    // 101 samples at the middles of equal steps over the 20 ms (a hundredth of
    // the period each, plus one).
    const int m = 101;
    const double h = 20.0 / 2 / m;
    double expectedLight = 0, expectedCurrent = 0;
    for (int k = 1; k <= 2 * m - 1; k += 2) {
        const double i = std::max(10 * std::sin(2 * std::numbers::pi * 50 * 0.001 * k * h), 0.0);
        expectedLight += LightAt(curve, i) / m;
        expectedCurrent += i / m;
    }
    EXPECT_NEAR(expectedCurrent, 10 / std::numbers::pi, 0.01);  // the mean of the positive half-wave
    EXPECT_NEAR(current, expectedCurrent, 1e-12);
    EXPECT_NEAR(light, 0.001 * expectedLight, 1e-15);

    // A table: every interval at its mean current, weighted by its length.
    TDieCurrent table;
    const double amps[] = {0.01, 0.03, 0.01};
    const double times[] = {0, 1, 3};
    ASSERT_TRUE(table.SetTable(amps, times, 0, 2));
    TDie::AveragePowers(curve, current, 0, 0, table, heat, light);
    EXPECT_NEAR(current, 20, 1e-12);
    EXPECT_NEAR(light, 0.001 * LightAt(curve, 20), 1e-15);
    // A table of one point has no length: its current.
    ASSERT_TRUE(table.SetTable(amps, times, 1, 1));
    TDie::AveragePowers(curve, current, 0, 5, table, heat, light);
    EXPECT_NEAR(current, 30, 1e-12);
    TDieCurrent empty;
    empty.type = 3;
    TDie::AveragePowers(curve, current, 0, 5, empty, heat, light);
    EXPECT_EQ(light, 0);
}

TEST(Dice, TimeSteps) {
    TDice dice;
    dice.Resize(1);
    dice.Die(1).waveform = Waveform(u"c=0;a=10;w=1000;phi=0;r=50;type=1;");
    EXPECT_DOUBLE_EQ(dice.TimeStep(10, false), 0.125);
    EXPECT_DOUBLE_EQ(dice.TimeStep(10, true), 1);

    // Full duty: the pause has no length and sets no limit.
    dice.Die(1).waveform = Waveform(u"c=0;a=10;w=100;phi=0;r=100;type=2;");
    EXPECT_DOUBLE_EQ(dice.TimeStep(10, false), 5);
    dice.Die(1).waveform = Waveform(u"c=0;a=10;w=100;phi=0;r=25;type=2;");
    EXPECT_DOUBLE_EQ(dice.TimeStep(10, false), 1.25);
    double step = 0;
    dice.Die(1).waveform.NextStep(0, step);
    EXPECT_NEAR(step, 2.5, 1e-12);  // to the end of the pulse
    dice.Die(1).waveform.NextStep(5, step);
    EXPECT_NEAR(step, 5, 1e-12);  // to the next pulse

    dice.Die(1).waveform = Waveform(u"c=5;a=0;w=50;phi=0;r=50;type=0;");
    EXPECT_DOUBLE_EQ(dice.TimeStep(10, true), 0);  // a constant die has period 0

    dice.currentSettings = 1;
    EXPECT_EQ(dice.TimeStep(10, false), 10);
    dice.circuitPeriod = 40;
    EXPECT_EQ(dice.TimeStep(10, false), 2);
    EXPECT_EQ(dice.TimeStep(10, true), 40);
}

TEST(Dice, CurvesAndEmission) {
    FunctionGroups groups;
    groups.characteristic = {"WlOfI=450+I+0*T"};
    ASSERT_TRUE(LoadRealCurvebank(groups));
    TLed led;
    led.Init();
    led.name = u"Blue";
    led.parameters.Assign(u"PtDesc=0;SpDesc=0;IvDesc=2;WlMax=#WlOfI;Delta1=10;Delta2=10;Gamma=1;GFunct=0.7;");
    *led.iv.AddCurve(300) = LinearCurve();
    led.iv.UpdateRanges();

    TDice dice;
    dice.Resize(2);
    for (int i = 1; i <= 2; ++i) {
        TDie &die = dice.Die(i);
        die.led = &led;
        die.typeName = u"Blue";
        die.id = i;
        die.T = 320;
    }
    dice.Die(1).waveform = Waveform(u"c=0;a=10;w=50;phi=0;r=50;type=0;");
    dice.Die(2).waveform = Waveform(u"c=0;a=40;w=50;phi=0;r=50;type=0;");
    CatalogMessages messages;
    ASSERT_TRUE(dice.BuildIvCurves());
    EXPECT_EQ(dice.Die(1).curve.T, 320);
    EXPECT_EQ(dice.Die(1).curve.N(), 6);

    ASSERT_EQ(dice.PrepareEmission(), u"");
    EXPECT_TRUE(messages.Take().empty());
    // One used range covers the spectra peaking at 460 and 490 nm.
    ASSERT_TRUE(led.usedRangeSet);
    EXPECT_LT(led.usedLower, 460 - 50);
    EXPECT_GT(led.usedUpper, 490 + 50);
    EXPECT_LT(led.usedUpper, 700);
    for (int i = 1; i <= 2; ++i) {
        const TDie &die = dice.Die(i);
        EXPECT_EQ(die.spectrum.N, 10000);
        EXPECT_NEAR(die.photonEnergy, 1239.0 / (i == 1 ? 460 : 490), 0.01);
        EXPECT_NEAR(die.spectrum.Value(0.5), i == 1 ? 460 : 490, 1.0);  // the median photon
    }
    EXPECT_TRUE(led.pattern.IsOk);
    EXPECT_EQ(led.pattern.Nx, 1000);

    // A falling curve fails validation; a type without curves cannot be built.
    led.iv.Curve(0).V[3] = 1;
    EXPECT_FALSE(dice.BuildIvCurves());
    TLed bare;
    bare.Init();
    bare.parameters.Assign(u"IvDesc=2;");
    dice.Die(1).led = &bare;
    EXPECT_FALSE(dice.BuildIvCurves());
    const std::vector<std::string> said = messages.Take();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "Error: Diod 'Blue' iv-characteristic is not monotonic for T=320.");
    // The type and its die are named with the section to mend.
    EXPECT_EQ(said[1].rfind("Error: Failed to create iv-characteristic. Section %LED: the LED type \"", 0), 0u) << said[1];

    std::u16string line;
    dice.Die(2).name = u"Die 2";
    ASSERT_TRUE(dice.Die(2).FormatIvWarning(0, line));
    EXPECT_EQ(line, u"Warning: In final solution I-V characteristic of LED <Die 2> ID=2,");
}

// Watts become photons through the power over the photon count: two equal
// lines at 400 and 800 nm (3.0975 and 1.54875 eV) carry 1 W as
// 0.5/3.0975 + 0.5/1.54875 photons per eV, a mean of 2.065 eV, where the
// power-weighted mean (2.323 eV) would count 11 % too few photons.
TEST(Dice, PhotonEnergyOfABroadSpectrum) {
    TDie die;
    die.spectrum.SetRange(300, 900);
    ASSERT_TRUE(die.spectrum.SetSize(600));
    die.spectrum.values[100] = 1;  // 400 nm
    die.spectrum.values[500] = 1;  // 800 nm
    die.UpdatePhotonEnergy();
    const double expected = 1.0 / (0.5 * 400 / 1239 + 0.5 * 800 / 1239);
    EXPECT_NEAR(die.photonEnergy, expected, 1e-12);

    die.spectrum.values.assign(die.spectrum.values.size(), 0.0);
    die.UpdatePhotonEnergy();
    EXPECT_EQ(die.photonEnergy, 0);
}

TEST(Dice, EmissionFailuresNameTheType) {
    TLed led;
    led.Init();
    led.name = u"Blue";
    led.parameters.Assign(u"PtDesc=0;SpDesc=0;IvDesc=2;WlMax=1200;Delta1=10;Delta2=10;Gamma=1;");
    TDice dice;
    dice.Resize(1);
    dice.Die(1).led = &led;
    dice.Die(1).typeName = u"Blue";
    dice.Die(1).id = 3;
    dice.Die(1).curve = LinearCurve();
    EXPECT_EQ(dice.PrepareEmission(), u"Error: Failed to create spectrum for LED Blue (ID=3).");

    led.parameters.Assign(u"PtDesc=9;SpDesc=0;IvDesc=2;WlMax=450;Delta1=10;Delta2=10;Gamma=1;");
    EXPECT_EQ(dice.PrepareEmission(), u"Error: LED Blue: Invalid type of directional pattern description.");
}

}  // namespace
