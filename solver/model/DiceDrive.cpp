#include "solver/model/DiceDrive.h"

#include "phosphor/services/Wstring.h"
#include "solver/model/LedTypes.h"

#include <algorithm>

std::u16string DriveModeText(int currentSettings) {
    return currentSettings == 1 ? u"Simulation of the Driving Circuit."
                                : u"Manual Specification of Current in Each LED Chip.";
}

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
        const double voltage = die.meanCurrent > 1e-9 ? 1000 * power / die.meanCurrent : 0;
        lines.push_back(FormatPattern(u" \"%ls\" - \"%ls\" ID=%i: %1.2lf mA, %1.3lf V, %1.4lf W",
                                      {die.typeName, die.name, die.id, die.meanCurrent, voltage, power}));
    }
    const double input = DiceInputPower(dice);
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

bool OperatingPointExtrapolated(const TDie &die) {
    const int n = die.curve.N();
    return n > 0 && std::max(die.meanCurrent, die.waveform.PeakCurrent()) >
                        die.curve.I[static_cast<std::size_t>(n - 1)] + PrintedCurrentMA;
}

std::u16string ExtrapolationLine(const TDie &die) {
    if (!die.led)
        return u"";
    const TIvCoverage coverage = IvCoverage(*die.led, die.curve);
    // A pulse or a sine reaches above its mean: the peak is what the data must cover.
    const double peak = std::max(die.meanCurrent, die.waveform.PeakCurrent());
    if (coverage.CoversTemperature(die.T) && coverage.CoversCurrent(peak - PrintedCurrentMA))
        return u"";
    const std::u16string current =
        peak - die.meanCurrent < PrintedCurrentMA
            ? FormatPattern(u"%1.2lf mA", {die.meanCurrent})
            : FormatPattern(u"%1.2lf mA at its peak (%1.2lf mA on average)", {peak, die.meanCurrent});
    return ExtrapolationLineStart + FormatPattern(u"\"%ls\" - \"%ls\" ID=%i at %1.2lf K and %ls; the data cover %ls.",
                                                  {die.typeName, die.name, die.id, die.T, current, coverage.Text()});
}

std::vector<std::u16string> TakeIvWarning(TDie &die) {
    std::vector<std::u16string> lines;
    if (die.flag1 != 0)
        return lines;
    std::u16string line;
    for (int k = 0; k < 10 && die.FormatIvWarning(k, line); ++k)
        lines.push_back(line);
    die.flag1 = 1;
    return lines;
}

namespace {

std::u16string DarkDiceList(const std::vector<TDarkDie> &dark) {
    std::u16string list;
    for (const TDarkDie &d : dark) {
        const TDie &die = *d.die;
        std::u16string cause;
        switch (d.cause) {
        case DarkCause::Reverse:
            cause = u"reverse voltage";
            break;
        case DarkCause::NoCurrent:
            cause = u"no current";
            break;
        default:
            cause = FormatPattern(u"no light at %1.2lf mA and %1.3lf V", {die.meanCurrent, d.forwardV});
            break;
        }
        // A circuit run alone has no die blocks: its dice are their LED elements.
        const std::u16string named =
            die.id == 0 ? FormatPattern(u"\"%ls\"", {die.typeName})
                        : FormatPattern(u"\"%ls\" - \"%ls\" ID=%i", {die.typeName, die.name, die.id});
        list += (list.empty() ? u"" : u"; ") + FormatPattern(u"%ls (LED element ID=%i): %ls", {named, die.n, cause});
    }
    return list;
}

}  // namespace

std::u16string DarkDiceRefusal(const std::vector<TDarkDie> &dark) {
    return u"No LED die gets current from the driving circuit: " + DarkDiceList(dark) +
           u". The lamp gives no light and no heat, so there is nothing to run. On the Circuit page, drive each "
           u"die's LED element forward from a live source, above its forward voltage.";
}

std::u16string DarkDiceLine(const std::vector<TDarkDie> &dark) {
    return DarkDiceLineStart + DarkDiceList(dark) + u".";
}
