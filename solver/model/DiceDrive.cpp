/*
 * Puts the electrical state of the LED dice into words: report lines, notes about operation
 * outside the measured I-V data, and refusals of runs that cannot give a sensible result. The
 * functions read the mean current, heat, light, waveform and curve stored in the dice, so those
 * must be computed before a call. Coverage checks go through BelowData, which averages the
 * waveform afresh, and share a tolerance of half a printed digit. Notes and refusals about single
 * dice return an empty string when there is nothing to say. TakeIvWarning alone changes a die, by
 * marking it as reported.
 */
#include "solver/model/DiceDrive.h"

#include "phosphor/services/Wstring.h"
#include "solver/model/LedTypes.h"

#include <algorithm>
#include <cmath>

std::u16string DriveModeText(int currentSettings) {
    return currentSettings == 1 ? u"Simulation of the Driving Circuit."
                                : u"Manual Specification of Current in Each LED Chip.";
}

// Input is the sum of heat and light, since what a die takes up leaves it as one or the other.
// Dice count from 1 because entry 0 of the list is a placeholder; with no dice the result is 0.
double DiceInputPower(const TDice &dice) {
    double input = 0;
    for (int i = 1; i <= dice.Count(); ++i)
        input += dice.Die(i).meanHeat + dice.Die(i).meanLight;
    return input;
}

std::vector<std::u16string> DriveLines(const TDice &dice, double supplyPowerW) {
    std::vector<std::u16string> lines{u"Drive of the LED dice: " + DriveModeText(dice.currentSettings)};
    for (int i = 1; i <= dice.Count(); ++i) {
        const TDie &die = dice.Die(i);
        const double power = die.meanHeat + die.meanLight;
        // Watts over milliamperes need the factor 1000: 1.05 W at 350 mA gives 3 V. A die with
        // practically no current shows 0 V instead of a division by zero.
        const double voltage = die.meanCurrent > 1e-9 ? 1000 * power / die.meanCurrent : 0;
        lines.push_back(FormatPattern(u" \"%ls\" - \"%ls\" ID=%i: %1.2lf mA, %1.3lf V, %1.4lf W",
                                      {die.typeName, die.name, die.id, die.meanCurrent, voltage, power}));
    }
    const double input = DiceInputPower(dice);
    // The supply power has a meaning only with a simulated circuit; for currents set by hand
    // supplyPowerW is ignored.
    if (dice.currentSettings != 1) {
        lines.push_back(FormatPattern(u" Electrical input: %1.4lf W", {input}));
        return lines;
    }
    lines.push_back(FormatPattern(u" Electrical input of the dice: %1.4lf W", {input}));
    lines.push_back(FormatPattern(u" Supply power: %1.4lf W", {supplyPowerW}));
    return lines;
}

namespace {

// Half the last digit of the currents the lines print (%1.2lf mA): a current
// above the data by less is said as the data's own.
constexpr double PrintedCurrentMA = 0.005;

}  // namespace

// Compares with the last point of the curve, which relies on currents in ascending order. With
// data up to 1000 mA, 1000.004 mA still counts as covered and 1000.006 mA does not. An empty curve
// gives false.
bool OperatingPointExtrapolated(const TDie &die) {
    const int n = die.curve.N();
    return n > 0 && std::max(die.meanCurrent, die.waveform.PeakCurrent()) >
                        die.curve.I[static_cast<std::size_t>(n - 1)] + PrintedCurrentMA;
}

namespace {

// The share of the die's period below the lowest measured current of its
// type, and its mean current, heat and light there (mA, W).
struct TBelowData {
    double share = 0, current = 0, heat = 0, light = 0;
    double floorMA = 0;
};

// A die of the lamp by its block, one of a circuit run alone by its LED element.
std::u16string DieName(const TDie &die) {
    return die.id > 0 ? FormatPattern(u"\"%ls\" - \"%ls\" ID=%i", {die.typeName, die.name, die.id})
                      : FormatPattern(u"the LED element ID=%i (\"%ls\")", {die.n, die.typeName});
}

// Without an LED type there is no coverage to compare with, and all values stay 0.
TBelowData BelowData(const TDie &die) {
    TBelowData below;
    if (!die.led)
        return below;
    below.floorMA = IvCoverage(*die.led, die.curve).minCurrentMA;
    // The averages run over one whole period, while the share counts the time at currents above 0
    // and below the floor. The floor is lowered by the print tolerance, so a current that prints
    // as the lowest measured one is not counted.
    TDie::AveragePowers(die.curve, below.current, 0, die.waveform.period, die.waveform, below.heat, below.light,
                        &below.share, below.floorMA - PrintedCurrentMA);
    return below;
}

}  // namespace

std::u16string ExtrapolationLine(const TDie &die) {
    if (!die.led)
        return u"";
    const TIvCoverage coverage = IvCoverage(*die.led, die.curve);
    // A pulse or a sine reaches above its mean: the peak is what the data must cover.
    const double peak = std::max(die.meanCurrent, die.waveform.PeakCurrent());
    const bool above = peak > coverage.maxCurrentMA + PrintedCurrentMA;
    // A dark die gives the figures nothing, extrapolated or not.
    const double share = DieIsDark(die) ? 0 : BelowData(die).share;
    // Less than 1 % of the period below the data is too little to mention, so the brief passage of
    // a steep waveform through low currents raises no note.
    const bool below = share >= 0.01;
    if (coverage.CoversTemperature(die.T) && !above && !below)
        return u"";
    std::u16string current =
        peak - die.meanCurrent < PrintedCurrentMA
            ? FormatPattern(u"%1.2lf mA", {die.meanCurrent})
            : FormatPattern(u"%1.2lf mA at its peak (%1.2lf mA on average)", {peak, die.meanCurrent});
    // A die below the data practically all the time gets its mean through CurrentText, because a
    // tiny current would print as "0.00 mA" with two decimals. Otherwise the share is appended:
    // 0.25 becomes "for 25 % of its period".
    if (below && !above && share > 0.99)
        current = CurrentText(die.meanCurrent) + u", below the lowest measured current";
    else if (below)
        current += FormatPattern(u", below %1.6g mA for %1.0lf %% of its period", {coverage.minCurrentMA, 100 * share});
    return ExtrapolationLineStart + FormatPattern(u"%ls at %1.2lf K and %ls; the data cover %ls.",
                                                  {DieName(die), die.T, current, coverage.Text()});
}

// Steps down by factors of 1000 until the number reaches about 1: 0.0005 W becomes 0.5, then 500,
// and prints as "500 µW". The limit of four steps keeps k inside the prefix table, so smaller
// values stay in "p"; zero keeps the bare unit.
std::u16string ScaledText(double value, const char16_t *unit) {
    static const char16_t *const prefixes[] = {u"", u"m", u"\u00b5", u"n", u"p"};
    int k = 0;
    double scaled = value;
    // As rounded to three digits: 0.9996 mA is "1 mA", not "1e+03 uA".
    while (k < 4 && scaled != 0 && std::fabs(scaled) < 0.9995) {
        scaled *= 1000;
        ++k;
    }
    return FormatPattern(u"%1.3g ", {scaled}) + prefixes[k] + unit;
}

// From 0.995 mA up, two decimals still show three digits ("1.00 mA"); below that the value goes to
// amperes and gets a prefix, so 0.5 mA reads "500 µA".
std::u16string CurrentText(double currentMA) {
    return std::fabs(currentMA) >= 0.995 ? FormatPattern(u"%1.2lf mA", {currentMA})
                                         : ScaledText(currentMA * 0.001, u"A");
}

// The same idea with three decimals: 0.0996 V prints as "0.100 V", 0.05 V as "50 mV".
std::u16string VoltageText(double voltageV) {
    return std::fabs(voltageV) >= 0.0995 ? FormatPattern(u"%1.3lf V", {voltageV}) : ScaledText(voltageV, u"V");
}

// Reports the first die whose light exceeds its electrical input, and an empty string when there
// is none.
std::u16string ImpossibleDriveRefusal(const TDice &dice) {
    for (int i = 1; i <= dice.Count(); ++i) {
        const TDie &die = dice.Die(i);
        // Negative heat means more light out than power in. The margin of 1e-9 of the light keeps
        // rounding errors from refusing a die.
        const TBelowData d = BelowData(die);
        // Light of a dark die counts nowhere; a lit one may not exceed what it takes.
        if (!(d.light > DarkDieLightW) || !(d.heat < -1e-9 * d.light))
            continue;
        // With 0.5 W of light and -0.1 W of heat the input is 0.4 W, and at 100 mA the message
        // gives 4 V.
        const double input = d.light + d.heat;
        const std::u16string name = DieName(die);
        const std::u16string point =
            ImpossibleDriveStart +
            FormatPattern(u"%ls more light than electrical input: %ls of light from %ls at %ls and %ls.",
                          {name, ScaledText(d.light, u"W"), ScaledText(input, u"W"),
                           CurrentText(d.current), VoltageText(d.current > 0 ? input / (d.current * 0.001) : 0)});
        // Any time spent below the measured currents puts the blame on the extrapolation to 0 mA;
        // otherwise the measured data themselves are at fault, and the advice differs accordingly.
        if (d.share > 0)
            return point + FormatPattern(u" Below %1.6g mA, the lowest current measured, the data run straight to 0 "
                                         u"mA, which no diode does. Drive the die within its I-V data, or give the "
                                         u"LED type \"%ls\" measured points at lower currents.",
                                         {d.floorMA, die.typeName});
        return point + FormatPattern(u" Its data give a wall-plug efficiency above 1 there. Correct the I-V data of "
                                     u"the LED type \"%ls\".",
                                     {die.typeName});
    }
    return u"";
}

// Hands out a die's curve warnings once: flag1 is set even if there were none, and later calls
// return an empty list until it is cleared.
std::vector<std::u16string> TakeIvWarning(TDie &die) {
    std::vector<std::u16string> lines;
    if (die.flag1 != 0)
        return lines;
    std::u16string line;
    // FormatIvWarning returns false when it has no line for k; at most ten lines are taken.
    for (int k = 0; k < 10 && die.FormatIvWarning(k, line); ++k)
        lines.push_back(line);
    die.flag1 = 1;
    return lines;
}

namespace {

// The lowest current the settings ask for, before the waveform cuts it to 0.
double LowestSet(const TDieCurrent &w) {
    // A constant current is a alone. A sine swings by |a| around c, so c=100 and a=150 reach -50
    // mA. A pulse switches between c and c+a, and a may be negative: c=20 and a=-50 give -30 mA.
    switch (w.type) {
    case 0: return w.a;
    case 1: return w.c - std::fabs(w.a);
    default: return std::min(w.c, w.c + w.a);
    }
}

std::u16string DarkDiceList(const std::vector<TDarkDie> &dark) {
    std::u16string list;
    for (const TDarkDie &d : dark) {
        const TDie &die = *d.die;
        std::u16string cause;
        switch (d.cause) {
        case DarkCause::Reverse:
            cause = d.byHand ? FormatPattern(u"a reverse current (%ls at the lowest)",
                                             {CurrentText(LowestSet(die.waveform))})
                             : u"reverse voltage";
            break;
        case DarkCause::NoCurrent:
            cause = d.byHand ? u"switched off (0 mA)" : u"no current";
            break;
        default:
            cause = FormatPattern(u"too little current for light: %ls on average, %ls at most",
                                  {CurrentText(die.meanCurrent), VoltageText(d.forwardV)});
            break;
        }
        // A circuit run alone has no die blocks: its dice are their LED elements.
        const std::u16string named =
            die.id == 0 ? FormatPattern(u"\"%ls\"", {die.typeName})
                        : FormatPattern(u"\"%ls\" - \"%ls\" ID=%i", {die.typeName, die.name, die.id});
        // Dice driven by the circuit also get their LED element's number, by which the user can
        // find them in the circuit.
        list += (list.empty() ? u"" : u"; ") +
                (d.byHand ? FormatPattern(u"%ls: %ls", {named, cause})
                          : FormatPattern(u"%ls (LED element ID=%i): %ls", {named, die.n, cause}));
    }
    return list;
}

}  // namespace

// The first entry decides the wording for the whole list, so dice set by hand and dice of a
// circuit should not be mixed. An empty list gets the circuit text.
std::u16string DarkDiceRefusal(const std::vector<TDarkDie> &dark) {
    if (!dark.empty() && dark.front().byHand)
        return u"No LED die gets a current that lights it: " + DarkDiceList(dark) +
               u". The lamp gives no light and no heat, so there is nothing to run. Give a die a forward current "
               u"within its I-V data.";
    return u"No LED die gets current from the driving circuit: " + DarkDiceList(dark) +
           u". The lamp gives no light and no heat, so there is nothing to run. On the Circuit page, drive each "
           u"die's LED element forward from a live source, above its forward voltage.";
}

std::u16string DarkDiceLine(const std::vector<TDarkDie> &dark) {
    return DarkDiceLineStart + DarkDiceList(dark) + u".";
}
