/*
 * Picks the lamp's thermal resistance out of a run's message lines, asks the solver library for
 * the temperature of one die after another, and turns both into rows of name and value. The text
 * form is built from those rows, so the two agree in wording and order. The two sources meet in a
 * TRunHeat: Take fills in the resistance, while the temperatures get there only when the caller
 * hands them to SetDice.
 */
#include "outside/solver/front/RunHeat.h"

#include "platform/NumberText.h"

#include <cmath>
#include <cstdio>

namespace {

const std::string Resistance = "Lamp Thermal Resistance:";

std::string Printed(const char *format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

void TRunHeat::Take(const std::string &line) {
    if (line.rfind(Resistance, 0) != 0)
        return;
    std::string number = line.substr(Resistance.size());
    const std::size_t from = number.find_first_not_of(' ');
    const std::size_t unit = number.find(" K/W");
    // With the number missing, as in "   K/W", from is 3 and unit is 2, and the unsigned length
    // unit - from would wrap around.
    if (from == std::string::npos || unit == std::string::npos || unit < from)
        return;
    double value = 0;
    if (platform::ParseDouble(number.substr(from, unit - from), value) && std::isfinite(value)) {
        resistanceKPerW = value;
        resistanceKnown = true;
    }
}

std::vector<double> ReadDiceTemperatures(LedTemperatureFn ledTemperature) {
    std::vector<double> diceK;
    if (!ledTemperature)
        return diceK;
    // The bound keeps a broken library from holding the front.
    for (std::int32_t die = 1; die <= 100000; ++die) {
        const double t = ledTemperature(die);
        // Written as a negation so that a NaN ends the list too.
        if (!(t >= 0))
            break;
        diceK.push_back(t);
    }
    return diceK;
}

std::vector<TLampFigureRow> HeatFigureRows(const TRunHeat &heat) {
    std::vector<TLampFigureRow> rows;
    for (std::size_t i = 0; i < heat.DiceK().size(); ++i)
        rows.push_back({"LED " + std::to_string(i + 1), Printed("%.2f K", heat.DiceK()[i])});
    if (heat.ResistanceKnown())
        rows.push_back({"Lamp thermal resistance", Printed("%.2f K/W", heat.ResistanceKPerW())});
    return rows;
}

std::string FormatHeatFigures(const TRunHeat &heat) {
    std::string text;
    for (const TLampFigureRow &row : HeatFigureRows(heat))
        text += row.name + ": " + row.value + "\n";
    return text;
}
