#pragma once

#include <string>

class Wstring_base;

// The physical model of an LED's active layer at one temperature: a carrier
// density n gives the current through Shockley-Read-Hall, radiative and Auger
// recombination, I = (n / tau + B n^2 + C n^3) q d A, the voltage through the
// diode law with a series resistance, V = NiF k T ln(I / Io + 1) + Rs I, and the
// light power through the radiative part and the extraction efficiency
// (E. F. Schubert, Light-Emitting Diodes, 2nd ed., ch. 2 and 4).
//
// The parameters come from an LED type's parameter text (numbers or user
// functions of T, group 5; "Eff" of I and T, group 7). Failures are returned as
// the error text (also kept in error); nothing is reported.
class TLedModel {
  public:
    // Reads Thick, Area, BRad, CAu, EgWl, Io, Tau, Rs, NiF and Eff in this order
    // with their temperature conversions; "" or the first error text.
    std::u16string Setup(const Wstring_base &parameters, double temperatureK);
    // One key: a number, or the value of the user function it names (its index
    // returned in function, 0 for a number).
    bool Parameter(const Wstring_base &parameters, const char16_t *key, double &value, int &function);
    // "Eff": a number, or a user function bound for evaluation at every point.
    bool Efficiency(const Wstring_base &parameters, double &value);

    double CurrentAt(double density) const;
    // The density n >= 0 whose current is the target within tolerance, searched
    // from the previous density; 0 for a negative target or when doubling the
    // density 100 times does not reach it.
    double DensityAtCurrent(double previous, double target, double tolerance) const;
    // Current, voltage, light power and wall-plug efficiency at density n.
    void Point(double density, double &current, double &voltage, double &power, double &wpe);

    std::u16string error;
    double k = 8.617e-5;  // eV/K
    double q = 1.6e-19;   // C
    double T = 300;
    double Thick = 0;
    double Area = 0;
    double BRad = 0;
    double Eg = 0;
    double Tau = 0;
    double CAu = 0;
    double Rs = 0;
    double Io = 0;
    double NiF = 0;
    double Eff = 0;
    int effFunction = 0;

  private:
    bool Fail(const std::u16string &text);
};
