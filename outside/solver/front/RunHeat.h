#pragma once

#include "outside/solver/front/LampFigures.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The heat figures of a run, as both fronts show them: the temperature each
// die ended at (the solver's GetLedTemperature for die 1 up, read after the
// run and before EndSolver) and the lamp's thermal resistance, which a steady
// heat loop states in its message lines:
//
//   Lamp Thermal Resistance:   12.34 K/W
//
// The fronts hand every line of a run to a TRunHeat, as to a TRunDrive; a run
// that states it again is known by the last line.
class TRunHeat {
  public:
    // The next message line of the run.
    void Take(const std::string &line);
    // The temperatures (K) of die 1 up that the run ended with.
    void SetDice(std::vector<double> temperaturesK) { diceK = std::move(temperaturesK); }

    const std::vector<double> &DiceK() const { return diceK; }
    bool ResistanceKnown() const { return resistanceKnown; }
    double ResistanceKPerW() const { return resistanceKPerW; }

  private:
    std::vector<double> diceK;
    bool resistanceKnown = false;
    double resistanceKPerW = 0;
};

// The solver library's GetLedTemperature: a die's temperature in K, below 0
// past the last die.
using LedTemperatureFn = double (*)(std::int32_t die);
// The dice's temperatures from the solver library, after the run and before
// EndSolver.
std::vector<double> ReadDiceTemperatures(LedTemperatureFn ledTemperature);

// {"LED 1", "345.12 K"} for each die, then {"Lamp thermal resistance",
// "12.34 K/W"} when the run stated it.
std::vector<TLampFigureRow> HeatFigureRows(const TRunHeat &heat);

// The rows as "LED 1: 345.12 K", one a line.
std::string FormatHeatFigures(const TRunHeat &heat);
