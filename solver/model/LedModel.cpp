/*
 * Evaluates a diode model at one temperature, with the numbers taken from a parameter text. Setup
 * comes first: it stores T before reading anything, because user functions and conversions depend
 * on it, and it goes through the keys in an order that lets Io use the Eg just derived.
 * DensityAtCurrent then inverts CurrentAt numerically, and Point turns the density found into
 * voltage, power and efficiency. An Eff given as a function is kept as an index and executed in
 * each Point call, so Point changes the object.
 */
#include "solver/model/LedModel.h"

#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Wstring.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsBlank(const std::u16string &text) { return text.find_first_not_of(u" \t") == std::u16string::npos; }

}  // namespace

bool TLedModel::Fail(const std::u16string &text) {
    error = text;
    return false;
}

// The first character of the text decides: with '#' it names a user function, which is executed at
// once with the stored T, otherwise it is read as a number.
bool TLedModel::Parameter(const Wstring_base &parameters, const char16_t *key, double &value, int &function) {
    error.clear();
    function = 0;
    std::u16string text;
    if (!parameters.GetParam(key, text))
        return Fail(FormatPattern(u"Parameter %ls not found.", {key}));
    if (IsBlank(text))
        return Fail(FormatPattern(u"Parameter %ls not specified.", {key}));
    if (text[0] != u'#') {
        value = TextToDouble(text);
        return std::isfinite(value) ? true : Fail(FormatPattern(u"Invalid parameter %ls.", {key}));
    }
    TFunctLib &functions = ModuleFunctLib();
    // Asked before the lookup, so that the reason of a refusal reaches the caller and function
    // stays 0.
    if (std::u16string refusal = functions.UseRefusal(text); !refusal.empty())
        return Fail(refusal);
    function = functions.FuncIndex(text.c_str());
    if (!functions.SetGlobalVar(5, u"T", T))
        return Fail(u"Variable T not found.");
    value = functions.Execute(function);
    if (!std::isfinite(value))
        return Fail(FormatPattern(u"Invalid parameter %ls.", {key}));
    return true;
}

// A function is not executed here, because it may also depend on the current, which is known only
// in Point. The value 0 stands until then.
bool TLedModel::Efficiency(const Wstring_base &parameters, double &value) {
    error.clear();
    effFunction = 0;
    std::u16string text;
    if (!parameters.GetParam(u"Eff", text))
        return Fail(u"Parameter Eff not found.");
    if (IsBlank(text))
        return Fail(u"Parameter Eff not specified.");
    if (text[0] != u'#') {
        value = TextToDouble(text);
        return std::isfinite(value) ? true : Fail(u"Invalid parameter Eff.");
    }
    TFunctLib &functions = ModuleFunctLib();
    if (std::u16string refusal = functions.UseRefusal(text); !refusal.empty())
        return Fail(refusal);
    const int index = functions.FuncIndex(text.c_str());
    if (!functions.SetGlobalVar(7, u"T", T))
        return Fail(u"Variable T not found.");
    effFunction = index;
    value = 0;
    return true;
}

std::u16string TLedModel::Setup(const Wstring_base &parameters, double temperatureK) {
    T = temperatureK;
    int function = 0;
    double egWl = 0;
    // Each check guards a division or a logarithm of the model.
    const struct {
        const char16_t *key;
        double *value;
    } keys[] = {{u"Thick", &Thick}, {u"Area", &Area}, {u"BRad", &BRad}, {u"CAu", &CAu}, {u"EgWl", &egWl},
                {u"Io", &Io},       {u"Tau", &Tau},   {u"Rs", &Rs},     {u"NiF", &NiF}};
    for (const auto &key : keys) {
        if (!Parameter(parameters, key.key, *key.value, function))
            return error;
        const std::u16string name = key.key;
        if (name == u"Area") {
            Area *= 0.01;
        } else if (name == u"BRad") {
            // A plain number is taken as the value at 298 K and scaled; a user function has
            // already seen T. At 350 K the factor is about 0.786.
            if (function == 0)
                BRad *= std::pow(298 / T, 1.5);
        } else if (name == u"EgWl") {
            if (!(egWl > 0)) {
                Fail(u"Invalid parameter EgWl.");
                return error;
            }
            // A wavelength of 450 gives about 2.753 eV.
            Eg = 1239 / egWl;
        } else if (name == u"Io") {
            // The exponent is 0 at 298 K and grows with T. It needs Eg, so EgWl must stay ahead of
            // Io in the table.
            if (function == 0)
                Io *= std::exp(Eg / k * (1 / 298.0 - 1 / T));
            if (!(Io > 0) || !std::isfinite(Io)) {
                Fail(u"Invalid parameter Io.");
                return error;
            }
        } else if (name == u"Tau") {
            if (Tau == 0) {
                Fail(u"Invalid parameter Tau.");
                return error;
            }
        } else if (name == u"NiF") {
            if (!(NiF > 0)) {
                Fail(u"Invalid parameter NiF.");
                return error;
            }
        }
    }
    if (!Efficiency(parameters, Eff))
        return error;
    error.clear();
    return error;
}

// With positive coefficients the current rises with n from 0 at n = 0; the bracketing in
// DensityAtCurrent relies on this.
double TLedModel::CurrentAt(double n) const {
    const double f = Thick * 1e-4 * Area * q;
    return (n * 1e9 / Tau + BRad * n * n + CAu * n * n * n) * f;
}

void TLedModel::Point(double n, double &current, double &voltage, double &power, double &wpe) {
    current = CurrentAt(n);
    // The added 1 makes the logarithm 0 at zero current. The factor 0.001 turns mA into A for the
    // resistance term.
    voltage = NiF * k * T * std::log(current / Io + 1) + Rs * current * 0.001;
    if (effFunction != 0) {
        TFunctLib &functions = ModuleFunctLib();
        if (functions.IsLoaded()) {
            functions.SetGlobalVar(7, u"I", current);
            Eff = functions.Execute(effFunction);
        } else {
            Eff = 0;
        }
    }
    // This is the radiative share of CurrentAt times Eg and Eff, so mA times V gives mW.
    power = n * n * Eff * 1e-4 * q * Eg * Area * Thick * BRad;
    const double electrical = current * voltage;
    wpe = electrical > 1e-16 ? power / electrical : 0;
}

double TLedModel::DensityAtCurrent(double previous, double target, double tolerance) const {
    if (target < 0)
        return 0;
    // Doubling cannot leave 0, hence the smallest start of 0.1.
    double n = std::max(previous, 0.1);
    double lo = 0, iLo = 0;
    double iHi = CurrentAt(n);
    int doublings = 0;
    // A start of 1e15 with the root at 5e15 ends with the bracket from 4e15 to 8e15.
    while (iHi < target) {
        if (++doublings > 100 || !std::isfinite(iHi))
            return 0;
        lo = n;
        iLo = iHi;
        n *= 2;
        iHi = CurrentAt(n);
    }
    double hi = n;
    // Regula falsi with a bisection point in every step: the bracket [lo, hi]
    // always holds the root and shrinks at least by half.
    for (int step = 0; step < 10000; ++step) {
        const double mid = 0.5 * (lo + hi);
        if (std::fabs(iHi - iLo) < tolerance)
            return mid;
        const double x = iHi > iLo ? std::clamp(lo + (target - iLo) * (hi - lo) / (iHi - iLo), lo, hi) : mid;
        const double iX = CurrentAt(x);
        if (std::fabs(iX - target) < tolerance / 4)
            return x;
        const double iMid = CurrentAt(mid);
        // The smallest of the sub-brackets between lo, x, mid and hi that holds the target.
        double points[4] = {lo, x, mid, hi};
        double currents[4] = {iLo, iX, iMid, iHi};
        // The interpolated point may fall on either side of the middle; sorting makes neighbours
        // in the arrays true sub-brackets.
        if (x > mid) {
            std::swap(points[1], points[2]);
            std::swap(currents[1], currents[2]);
        }
        for (int j = 0; j < 3; ++j) {
            if (currents[j] <= target && target <= currents[j + 1]) {
                lo = points[j];
                iLo = currents[j];
                hi = points[j + 1];
                iHi = currents[j + 1];
                break;
            }
        }
        if (hi - lo <= 0)
            return lo;
    }
    return 0.5 * (lo + hi);
}
