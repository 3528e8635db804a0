#pragma once

#include "solver/model/Dice.h"

#include <string>
#include <vector>

// How the dice of a run are driven, in the lines a run posts before its
// figures: a line with the current mode, one line per die with its mean
// current (mA), voltage (V) and electric power (W) over the last averaging
// interval, and the electric input of all dice (W). Driven by the circuit, the
// dice take only part of what the supply gives (its resistors take the rest),
// so the dice's input is named as theirs and the supply's power follows:
//
//   Drive of the LED dice: Simulation of the Driving Circuit.
//    "RoyalBlue" - "Die 1" ID=1: 348.21 mA, 3.049 V, 1.0617 W
//    Electrical input of the dice: 1.0617 W
//    Supply power: 2.0000 W
//
// The voltage is the electric power over the mean current: the die's voltage
// when its current is constant, the current-weighted mean voltage otherwise.
// supplyPowerW is the circuit's mean power over its last period (circuit mode).
std::vector<std::u16string> DriveLines(const TDice &dice, double supplyPowerW);

// The electric input of all dice (W): the sum of their mean heat and light
// powers, as the drive lines state it.
double DiceInputPower(const TDice &dice);

// The words of the current mode (CurrentSettings 0 or 1), as the mode lines of
// the heat loops say them after "Mode: ".
std::u16string DriveModeText(int currentSettings);

// The die's current, at its mean or at the peak of its waveform, lies above
// the largest current of its I-V table: its operating point was extrapolated.
bool OperatingPointExtrapolated(const TDie &die);

// The line that says the die's operating point lies outside what its type's
// I-V data cover (its temperature outside the measured curves' temperatures,
// its current above the curve at its mean or at the peak of its waveform, or
// a lit die below the lowest measured current for 1 % of its period or more),
// "" when it lies inside, as the numbers the line prints compare. The fronts
// put it beside the lamp figures, which are then an extrapolation:
//
//   Warning: Extrapolated beyond the I-V data: "RoyalBlue" - "Die 1" ID=1 at
//   360.00 K and 500.00 mA; the data cover 300 K, 50 to 350 mA.
//   Warning: Extrapolated beyond the I-V data: "RoyalBlue" - "Die 1" ID=1 at
//   300.00 K and 700.00 mA at its peak (350.00 mA on average); the data cover
//   300 K, 50 to 350 mA.
//   Warning: Extrapolated beyond the I-V data: "RoyalBlue" - "Die 1" ID=1 at
//   300.00 K and 24.75 mA, below the lowest measured current; the data cover
//   300 K, 50 to 350 mA.
//
// (one line each).
std::u16string ExtrapolationLine(const TDie &die);

// A value in its unit with three significant digits and the prefix that
// keeps it at 1 or more: 0.0165 A is "16.5 mA", 4.76e-5 V "47.6 uV" (with
// the micro sign); 0 is "0 A".
std::u16string ScaledText(double value, const char16_t *unit);
// A current (mA) and a voltage (V) as the drive lines print them ("16.50 mA",
// "0.908 V"), or scaled where those would print no digit ("825 uA", "45.4 mV").
std::u16string CurrentText(double currentMA);
std::u16string VoltageText(double voltageV);

// Why no run can give figures that hold: a lit die whose I-V data give it
// more light than electrical input over its waveform (a wall-plug efficiency
// above 1), which breaks energy and makes the lamp's efficacy and thermal
// resistance impossible; "" when every die keeps to it. Without "Error: ":
//
//   The I-V data give "RoyalBlue" - "Die 1" ID=1 more light than electrical
//   input: 19.1 mW of light from 15 mW at 16.50 mA and 0.908 V. Below 50 mA,
//   the lowest current measured, the data run straight to 0 mA, which no diode
//   does. Drive the die within its I-V data, or give the LED type "RoyalBlue"
//   measured points at lower currents.
std::u16string ImpossibleDriveRefusal(const TDice &dice);
// What the refusal begins with.
inline constexpr const char16_t *ImpossibleDriveStart = u"The I-V data give ";
// What the editor's check of the drive begins with when it did not solve the
// circuit (a run held the solver, or the period takes too many steps): a note
// that the run decides, not a refusal.
inline constexpr const char16_t *DriveNotCheckedStart = u"The driving circuit could not be checked";
// What the line begins with.
inline constexpr const char16_t *ExtrapolationLineStart = u"Warning: Extrapolated beyond the I-V data: ";

// Why a die driven by the circuit gives no light over the period: its LED
// element stands in reverse, no voltage reaches it, or its forward voltage
// is too low to light it.
enum class DarkCause { Lit, Reverse, NoCurrent, TooLittle };
struct TDarkDie {
    const TDie *die = nullptr;
    DarkCause cause = DarkCause::Lit;
    double forwardV = 0;  // the highest over the period, per diode of its element
    bool byHand = false;  // its current set by hand, not by the circuit
};

// A die's light at or below this (W) is no light: the lamp's figures owe it
// nothing, and a run's figures and heat balance would be noise.
inline constexpr double DarkDieLightW = 1e-6;
// The one test of darkness, for the circuit's first solve and the rays alike.
inline bool DieIsDark(const TDie &die) { return !(die.meanLight > DarkDieLightW); }

// Why no run can make light when every die of the driving circuit is dark,
// naming each die, its LED element and the cause; without "Error: ". Both the
// run and the editor's check say it (for currents set by hand, without the
// element and with their own advice):
//
//   No LED die gets current from the driving circuit: "RoyalBlue" - "Die 1"
//   ID=1 (LED element ID=3): reverse voltage. The lamp gives no light and no
//   heat, so there is nothing to run. On the Circuit page, drive each die's
//   LED element forward from a live source, above its forward voltage.
std::u16string DarkDiceRefusal(const std::vector<TDarkDie> &dark);
// The warning of a run where only some dice are dark, put beside its figures:
//
//   Warning: Dark LED dice, no light from them in the figures: "RoyalBlue" -
//   "Die 2" ID=2 (LED element ID=4): no current.
std::u16string DarkDiceLine(const std::vector<TDarkDie> &dark);
// What the warning begins with.
inline constexpr const char16_t *DarkDiceLineStart = u"Warning: Dark LED dice, no light from them in the figures: ";

// The lines of the die's extrapolation warning the first time it is asked
// for, none after that (the die's warning byte remembers).
std::vector<std::u16string> TakeIvWarning(TDie &die);
