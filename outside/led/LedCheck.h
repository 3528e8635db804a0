#pragma once

#include <string>

class TLed;

// An LED type checked as a ray-tracing run takes it, at one temperature (K) and
// one current (mA): its spectrum, its radiation pattern and its I-V curve are
// built, the curve is validated as the run validates a die's curve, and the
// operating point at the current is read off the curve.
//
// ok is true when the run would take the type. text is "OK: " and the operating
// point, or "Extrapolated: ", the operating point and what the type's I-V data
// cover where T or I lies beyond them (ok and extrapolated), or the operating
// point followed by the run's own message where the curve is refused, or the
// builder's message where a characteristic cannot be built (voltage, power and
// efficiency then 0).
struct LedCheckReport {
    bool ok = false;
    bool extrapolated = false;
    std::u16string text;
    double voltageV = 0;
    double powerMW = 0;
    double wpe = 0;
};

// The type's built tables change; its parameters and measured data do not.
LedCheckReport CheckLedType(TLed &type, double temperatureK, double currentMA);
