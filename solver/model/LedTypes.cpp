/*
 * Keeps LED types as parameter texts with optional measured tables, and builds from them the
 * spectrum, radiation pattern and current-voltage curve at an operating point. The builders store
 * their results in the type itself and take evaluationT and evaluationI from it, except for the
 * curve, whose temperature is an argument. The spectrum belongs before the pattern, because the
 * G-factor takes its wavelength range from a finished spectrum. Builders clear the shared error
 * text on entry, so a message has to be picked up before the next one runs. The list reads types
 * from a section in order and refuses a repeated name, and the closing functions supply the
 * current grid and describe what range a curve covers.
 */
#include "solver/model/LedTypes.h"

#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/SectionReader.h"
#include "phosphor/services/Sectext.h"
#include "solver/model/LedModel.h"
#include "solver/model/SolverCatalog.h"
#include "solver/model/TableOps.h"
#include "solver/model/UserFunctions.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Empty text counts as blank too, so a caller that has passed this check may look at the first
// character.
bool IsBlank(const std::u16string &text) { return text.find_first_not_of(u" \t") == std::u16string::npos; }

// Grid intervals for a wavelength span: the whole nm count (times a factor),
// multiplied by 10 until there are at least 100.
int GridIntervals(double span) {
    // A span of 45.7 gives 45 and then 450 intervals, while 900 stays 900. The negated comparison
    // also sends a negative span or NaN to 1, which ends as 100.
    double n = std::trunc(span);
    if (!(n >= 1))
        n = 1;
    // The cap keeps the conversion to int in range; the multiplication below cannot exceed it, as
    // it touches only values under 100.
    n = std::min(n, 1e7);
    while (n < 100)
        n *= 10;
    return static_cast<int>(n);
}

}  // namespace

// ---- TLed --------------------------------------------------------------------------

void TLed::Init() {
    error.clear();
    name.clear();
    parameters.Assign(DefaultParameters);
    text2.clear();
    text3.clear();
    usedLower = usedUpper = 0;
    // While this is false, BuildGFactor ignores the two limits above.
    usedRangeSet = false;
    tabulationLower = 100;
    tabulationUpper = 1000;
    evaluationT = 300;
    evaluationI = 0;
    pattern.Clear();
    spectrum.Clear();
    iv.Clear();
    rayFile.Clear();
}

// Returns the text so that the builders can end with it directly; the functions returning bool
// call it and then return false themselves.
std::u16string TLed::Fail(const std::u16string &text) {
    error = text;
    return error;
}

// Reads the name, the parameter line and the I-V block in that order. A failure leaves the parts
// already read in place, so the caller must drop or reset the type.
bool TLed::Read(SectionReader &reader, int version) {
    Wbuffer line;
    // Items of version 4 may hold lines of later writers around their parts:
    // they are left out, with a warning, as the type is saved without them.
    if (version >= 4 && !reader.SkipTo(u"#LED", u"#END"))
        return false;
    if (!reader.Keys(line, {u"Name"}))
        return false;
    std::u16string value;
    line.GetParam(u"Name", value);
    name = value;
    if (!reader.ParameterLine(line, u"the parameter line of " + value))
        return false;
    // Taken whole, as written: what the page shows and saves back unedited.
    parameters.Assign(line.Text());
    if (!iv.ReadBlock(reader, version))
        return false;
    // A later writer's part starts with its "#" line; a bare line there is a
    // point beyond the curve's count, or other damage, never left out.
    return version < 4 || reader.SkipTo(u"#END", u"#LED", true);
}

// Both bounds are inclusive. The value is assigned before the range test, so after a range failure
// it holds the rejected number and must not be used.
bool TLed::ParameterInRange(const char16_t *key, double &value, double min, double max) {
    error.clear();
    std::u16string text;
    if (!parameters.GetParam(key, text)) {
        Fail(FormatPattern(u"Parameter %ls not found.", {key}));
        return false;
    }
    if (IsBlank(text)) {
        Fail(FormatPattern(u"Parameter %ls not specified.", {key}));
        return false;
    }
    if (text[0] == u'#') {
        TFunctLib &functions = ModuleFunctLib();
        if (std::u16string refusal = functions.UseRefusal(text); !refusal.empty()) {
            Fail(refusal);
            return false;
        }
        const int index = functions.FuncIndex(text.c_str());
        // Functions of group 7 may depend on temperature and current, so both variables are set
        // before the function is executed.
        if (!functions.SetGlobalVar(7, u"T", evaluationT)) {
            Fail(u"Variable T not found.");
            return false;
        }
        if (!functions.SetGlobalVar(7, u"I", evaluationI)) {
            Fail(u"Variable I not found.");
            return false;
        }
        value = functions.Execute(index);
    } else {
        value = TextToDouble(text);
    }
    // Written so that a value that is not a number is out of range as well.
    if (!(value >= min && value <= max)) {
        Fail(FormatPattern(u"Invalid parameter %ls.", {key}));
        return false;
    }
    return true;
}

// PtDesc chooses the source: 0 to 2 are closed forms, 3 is a user function of angle and g, and 4
// is a ray file.
std::u16string TLed::BuildRadiationPattern() {
    error.clear();
    int kind = 0;
    if (!parameters.GetParamInt(u"PtDesc", kind))
        return Fail(u"Emission distrinbution type not specified.");
    const double pi = 3.141592653589793;
    switch (kind) {
    case 0:
    case 1:
    case 2: {
        pattern.Clear();
        pattern.SetXRange(0, 90);
        pattern.SetPRange(-1, 1);
        // The sizes are highest indices, not counts: 900 and 0 stand for 901 angles in steps of
        // 0.1 degree and a single row.
        if (!pattern.SetSize(900, 0))
            return Fail(u"Invalid type of directional pattern description.");
        for (int j = 0; j <= 900; ++j) {
            const double angle = j * 0.1 * pi / 180;
            // Kind 0 follows the cosine, so j = 600 is 60 degrees and gives 0.5. Kind 1 is the
            // same in every direction, and kind 2 is nonzero only at angle 0.
            pattern.At(0, j) = kind == 0 ? std::fabs(std::cos(angle)) : kind == 1 ? 1.0 : (j == 0 ? 1.0 : 0.0);
        }
        pattern.IsOk = true;
        return error;
    }
    case 3: {
        std::u16string function;
        if (!parameters.GetParam(u"PFunct", function) || IsBlank(function))
            return Fail(u"Function of emission distributioin not specified.");
        Tarray_one g;
        // The function is tabulated for the g values that occur, so the G-factor has to be known
        // before the number of rows can be chosen.
        const std::u16string gError = BuildGFactor(g, evaluationT);
        if (!gError.empty())
            return Fail(gError);
        double gMin = 0, gMax = 0;
        g.MinMax(gMin, gMax);
        // A constant g needs one row, computed at the middle value. Otherwise ten rows span the
        // range in nine equal steps: from -1 to 0.8 they lie 0.2 apart.
        const int rows = gMax - gMin < 1e-16 ? 1 : 10;
        pattern.Clear();
        pattern.SetXRange(0, 90);
        pattern.SetPRange(g.min, g.max);
        if (!pattern.SetSize(900, rows - 1))
            return Fail(u"Invalid type of directional pattern description.");
        Wstring grid(FormatPattern(u"Group=%i;Funct=%ls;N=%i;Xmin=0.0;Step=%lf;Var=fi;", {3, function, 900, 0.1})
                         .c_str());
        TFunctLib &functions = ModuleFunctLib();
        for (int i = 0; i < rows; ++i) {
            const double gi = rows == 1 ? (gMin + gMax) / 2 : gMin + i * (gMax - gMin) / 9;
            const std::u16string variables = FormatPattern(u"g=%lf;", {gi});
            const char16_t *evaluation = functions.EvaluateOnGrid(grid, variables.c_str(), pattern.Row(i), 901);
            // A null pointer and an empty text both mean that the evaluation succeeded.
            if (evaluation && evaluation[0])
                return Fail(evaluation);
            double *row = pattern.Row(i);
            // Negative function values are folded to positive ones before the row is normalized.
            for (int j = 0; j <= 900; ++j)
                row[j] = std::fabs(row[j]);
            if (!pattern.NormalizeRow(i))
                return Fail(FormatPattern(u"Radiation pattern for g=%lf not specified.", {gi}));
        }
        pattern.IsOk = true;
        return error;
    }
    case 4: {
        std::u16string path, sideText;
        if (!parameters.GetParam(u"QuiroFile", path))
            return Fail(u"Quiro ray-file not specified.");
        if (!parameters.GetParam(u"QuiroSide", sideText))
            return Fail(u"Quiro side not specified.");
        // The table stays cleared in this case, since the directions come from the opened ray
        // file. Any QuiroSide other than exactly Y passes false.
        pattern.Clear();
        if (!rayFile.Open(path, sideText == u"Y"))
            return Fail(u"Failed to use QUIRO ray-file.");
        return error;
    }
    default:
        return Fail(u"Invalid type of directional pattern description.");
    }
}

// Tabulates the G-factor over wavelength. The range starts as the tabulation limits, is replaced
// by the significant part of a finished spectrum, and gives way to the used range when one is set.
std::u16string TLed::BuildGFactor(Tarray_one &target, double temperatureK) {
    error.clear();
    double lower = tabulationLower, upper = tabulationUpper;
    if (spectrum.IsOk && spectrum.HasValues()) {
        int first = 0, last = 0;
        LevelRange(1e-6, spectrum, first, last);
        // Indices become wavelengths: with a minimum of 100 and a step of 0.2, index 1500 is 400
        // nm.
        lower = spectrum.min + first * spectrum.step;
        upper = spectrum.min + last * spectrum.step;
    }
    if (usedRangeSet) {
        lower = usedLower;
        upper = usedUpper;
    }
    const int n = GridIntervals(upper - lower);
    target.Clear();
    std::u16string value;
    if (!parameters.GetParam(u"GFunct", value) || IsBlank(value))
        return Fail(u"G-factor not specified.");
    target.SetRange(lower, upper);
    if (!target.SetSize(n))
        return Fail(u"G-factor not specified.");
    if (value[0] == u'#') {
        // N is the last index, so n + 1 values are written, matching the count passed with the
        // buffer.
        Wstring grid(FormatPattern(u"Group=%i;Funct=%ls;N=%i;Xmin=%lf;Step=%lf;Var=wl;",
                                   {2, value, n, lower, (upper - lower) / n})
                         .c_str());
        const std::u16string variables = FormatPattern(u"T=%lf;", {temperatureK});
        const char16_t *evaluation =
            ModuleFunctLib().EvaluateOnGrid(grid, variables.c_str(), target.values.data(), n + 1);
        if (evaluation && evaluation[0])
            return Fail(evaluation);
    } else {
        // A plain number gives a G-factor constant over wavelength, for which
        // BuildRadiationPattern makes a single row.
        std::fill(target.values.begin(), target.values.end(), TextToDouble(value));
    }
    target.IsOk = true;
    return error;
}

// Judges by the parameter text without building anything. A function in one of the keys tested
// counts as depending on the current, even if it uses only T.
bool TLed::SpectrumDependsOnCurrent() const {
    int kind = 0;
    if (!parameters.GetParamInt(u"SpDesc", kind) || kind == 1)
        return false;
    if (kind == 2)
        return true;
    if (kind != 0)
        return false;
    auto isFunction = [this](const char16_t *key, bool &present) {
        std::u16string value;
        present = parameters.GetParam(key, value);
        return present && !value.empty() && value[0] == u'#';
    };
    bool wlPresent = false, d1Present = false, d2Present = false;
    if (isFunction(u"WlMax", wlPresent))
        return true;
    if (isFunction(u"Delta1", d1Present))
        return true;
    const bool d2Function = isFunction(u"Delta2", d2Present);
    // Delta2 matters only when Delta1 is present as well, since BuildSpectrum fails without
    // Delta1.
    return d1Present && d2Present && d2Function;
}

std::u16string TLed::BuildSpectrum() {
    error.clear();
    spectrum.Clear();
    const double lower = tabulationLower, upper = tabulationUpper;
    // The factor 5 makes the grid finer than 1 nm: the default limits 100 and 1000 give 4500
    // intervals of 0.2 nm.
    const int n = GridIntervals((upper - lower) * 5);
    int kind = 0;
    if (!parameters.GetParamInt(u"SpDesc", kind))
        return Fail(u"Type of emission spectrum description not specified.");
    spectrum.SetRange(lower, upper);
    if (kind == 0) {
        double wlMax = 0, delta1 = 0, delta2 = 0, gamma = 0;
        // The lower limit of 1 on both widths keeps the divisions below away from zero. The first
        // failing key has already set the error that is returned.
        if (!ParameterInRange(u"WlMax", wlMax, 100, 1000) || !ParameterInRange(u"Delta1", delta1, 1, 1000) ||
            !ParameterInRange(u"Delta2", delta2, 1, 1000) || !ParameterInRange(u"Gamma", gamma, 0.99, 4.01))
            return error;
        if (!spectrum.SetSize(n))
            return Fail(u"Invalid emission spectrum.");
        for (int i = 0; i <= n; ++i) {
            const double wl = lower + i * (upper - lower) / n;
            // The peak lies at WlMax, with Delta1 shaping the long-wave side and Delta2 the
            // short-wave side. Equal widths give 0.5 at the peak before normalization. Far from it
            // an exponential may overflow to infinity, and the value becomes 0.
            spectrum.values[static_cast<std::size_t>(i)] =
                1 / (std::exp((wl - wlMax) / delta1) + delta2 / delta1 * std::exp((wlMax - wl) / delta2));
        }
        if (!spectrum.NormalizeMax()) {
            spectrum.Clear();
            return Fail(u"Invalid emission spectrum.");
        }
        // The power follows the normalization because a peak of 1 stays 1 whatever gamma is; gamma
        // then changes only the width of the line.
        for (double &v : spectrum.values)
            v = std::pow(v, gamma);
    } else if (kind == 1 || kind == 2) {
        std::u16string function;
        if (!parameters.GetParam(kind == 1 ? u"SFunct" : u"CSFunct", function))
            return Fail(u"Function of emission spectrum not found.");
        if (IsBlank(function))
            return Fail(u"Function of emission spectrum not specified.");
        if (!spectrum.SetSize(n))
            return Fail(u"Invalid function for emission spectrum.");
        Wstring grid;
        // The group fixes the variables a function gets: group 2 is given T alone, group 8 also
        // the current.
        grid.SetParamInt(u"Group", kind == 1 ? 2 : 8);
        grid.SetParam(u"Funct", function.c_str());
        grid.SetParam(u"Var", u"wl");
        grid.SetParamInt(u"N", n);
        grid.Append(FormatPattern(u"Xmin=%lf;", {lower}).c_str());
        grid.Append(FormatPattern(u"Step=%lf;", {(upper - lower) / n}).c_str());
        std::u16string variables = FormatPattern(u"T=%lf;", {evaluationT});
        if (kind == 2)
            variables += FormatPattern(u"I=%lf;", {evaluationI});
        const std::u16string evaluation =
            ModuleFunctLib().EvaluateOnGrid(grid, variables.c_str(), spectrum.values.data(), n + 1);
        if (evaluation.size() >= 2) {
            spectrum.Clear();
            return Fail(evaluation);
        }
        if (!spectrum.NormalizeMax()) {
            spectrum.Clear();
            return Fail(u"Invalid function for emission spectrum.");
        }
    } else {
        return Fail(u"Invalid type of emission spectrum description.");
    }
    // Set last, because BuildGFactor takes its range from the spectrum only when this is true.
    spectrum.IsOk = true;
    return error;
}

// Leaves the curve in iv.current whichever way it was made: blended from the measured table for
// IvDesc 2, otherwise computed on the fixed current grid.
bool TLed::BuildIvCurve(double temperatureK) {
    error.clear();
    int kind = 0;
    if (!parameters.GetParamInt(u"IvDesc", kind))
        return false;
    bool built = false;
    if (kind == 2) {
        built = iv.CurveAt(temperatureK) > 0;
    } else {
        std::vector<double> currents;
        IvCurrentGrid(currents);
        built = BuildIvFromModel(currents, temperatureK);
    }
    // A curve of fewer than two points has no slope to interpolate with.
    if (built && iv.current.N() < 2)
        built = false;
    // The general message is used only when the builder gave no reason of its own, as with a table
    // that yields no points.
    if (!built && error.empty())
        error = u"Failed to create iv-characteristic.";
    return built;
}

// The comparison is by text, so the message here must stay identical to the one BuildIvCurve sets.
std::u16string TLed::BuildErrorCause() const {
    // The I-V builder's own fallback says no more than the caller's line.
    return error == u"Failed to create iv-characteristic." ? u"" : error;
}

// Builds everything at the type's own temperature and current and returns the first fault, or an
// empty text. It overwrites the evaluation point, spectrum, pattern and current curve, so a caller
// needing another operating point has to build again afterwards.
std::u16string TLed::OwnPointFault() {
    // The open keeps a type by its name alone when "%LED" cannot be read: its
    // first missing datum would not tell the user what happened.
    if (IsBlank(parameters.Str()) && iv.Count() == 0)
        return Named(u"the type holds its name alone, without data, as the open keeps a type when section %LED "
                     u"cannot be read. Describe its radiation pattern, spectrum and I-V characteristic on the LED "
                     u"page, or mend its item in section %LED and open the project again.");
    double t = 300, current = 0;
    // A missing or unreadable temperature falls back to 300 K, and the current below to 0.
    if (!parameters.GetParamDouble(u"Temp", t))
        t = 300;
    if (!parameters.GetParamDouble(u"Curr", current))
        current = 0;
    evaluationT = t;
    evaluationI = current;
    std::u16string fault = BuildSpectrum();
    if (fault.empty())
        fault = BuildRadiationPattern();
    if (!fault.empty())
        return Named(fault);
    if (!BuildIvCurve(t))
        return Named(error);
    // The run's own check of a die's curve, which names the type itself.
    Ttivc curve;
    // The check may put the origin in front of the points, so it works on a copy and leaves
    // iv.current as built.
    curve.CopyFrom(iv.current);
    curve.T = t;
    return curve.Fault(name);
}

std::u16string TLed::Named(const std::u16string &refusal) const { return u"LED " + name + u": " + refusal; }

// Sorts faulty types into one refusal and a list of warnings. A type held by a die refuses the
// run, and so does one used by a circuit diode when the circuit runs; any other fault is a
// warning. Only the first refusal is kept, while warnings are collected for all types. An empty
// dieHolds or diodeOf counts as no use.
LedTypeFaults FindLedTypeFaults(const std::vector<TLed *> &types, const std::function<bool(int)> &dieHolds,
                                const std::function<std::optional<int>(int)> &diodeOf, bool circuitRuns) {
    LedTypeFaults faults;
    for (int i = 0; i < static_cast<int>(types.size()); ++i) {
        const std::u16string fault = types[static_cast<std::size_t>(i)]->OwnPointFault();
        if (fault.empty())
            continue;
        const bool held = dieHolds && dieHolds(i);
        // The circuit is asked only when no die holds the type, as a die alone settles the matter.
        const std::optional<int> diode = held || !diodeOf ? std::nullopt : diodeOf(i);
        if (!held && !(diode && circuitRuns))
            faults.warnings.push_back(diode ? CircuitOnlyLedTypeWarning(fault, *diode) : UnusedLedTypeWarning(fault));
        else if (faults.refusal.empty())
            faults.refusal = held ? fault : DiodeLedTypeRefusal(fault, *diode);
    }
    return faults;
}

// Says nothing when the cause is empty, which includes the general I-V message.
void TLed::ReportBuildError() const {
    if (const std::u16string cause = BuildErrorCause(); !cause.empty())
        SolverReport("ER", Named(cause).c_str());
}

// Computes iv.current at the given currents, from the physical model for IvDesc 0 or from user
// functions for 1. The curve is cleared first and marked valid only at the end, so a failure never
// leaves the previous curve behind.
bool TLed::BuildIvFromModel(const std::vector<double> &currents, double temperatureK) {
    error.clear();
    Ttivc &curve = iv.current;
    curve.Clear();
    const int count = static_cast<int>(currents.size());
    int kind = 0;
    if (!parameters.GetParamInt(u"IvDesc", kind)) {
        Fail(u"Type of characteristic description not specified.");
        return false;
    }
    if (kind == 0) {
        TLedModel model;
        const std::u16string setup = model.Setup(parameters, temperatureK);
        if (!setup.empty()) {
            Fail(setup);
            return false;
        }
        double n = 1e15;
        for (double target : currents) {
            // Each search starts from the density of the previous current, which is close when the
            // currents ascend. After a density of 0 it starts from 0.1, and 100 doublings reach
            // about 1.3e29.
            n = model.DensityAtCurrent(n, target, 1e-9);
            double current, voltage, power, wpe;
            model.Point(n, current, voltage, power, wpe);
            // The stored current is recomputed from the density, so it may differ from the target
            // by the search tolerance.
            curve.Append(current, voltage, power, wpe);
        }
    } else if (kind == 1) {
        int mode = 0;
        parameters.GetParamInt(u"LPFMode", mode);
        std::u16string voltageFunction, lightFunction;
        if (!parameters.GetParam(u"IVFunc", voltageFunction)) {
            Fail(u"Function of iv-characteristic not found.");
            return false;
        }
        if (IsBlank(voltageFunction)) {
            Fail(u"Function of iv-characteristic not specified.");
            return false;
        }
        // LPFMode 0 takes the light power from LPFunc, any other value the efficiency from IEFunc.
        // The quantity not given is derived from the other one below.
        if (mode == 0) {
            if (!parameters.GetParam(u"LPFunc", lightFunction)) {
                Fail(u"Function of light power not found.");
                return false;
            }
            if (IsBlank(lightFunction)) {
                Fail(u"Function of light power not specified.");
                return false;
            }
        } else {
            if (!parameters.GetParam(u"IEFunc", lightFunction)) {
                Fail(u"Function of WPE not found.");
                return false;
            }
            if (IsBlank(lightFunction)) {
                Fail(u"Function of WPE power not specified.");
                return false;
            }
        }
        // No currents make an empty but valid curve here; BuildIvCurve refuses it later for having
        // fewer than two points. Leaving now also keeps N below from becoming -1.
        if (count < 1) {
            curve.valid = true;
            return true;
        }
        std::vector<double> voltages(currents.size()), light(currents.size());
        const std::u16string variables = FormatPattern(u"T=%lf;", {temperatureK});
        TFunctLib &functions = ModuleFunctLib();
        // The first pass fills the voltages and the second the light values, both at the same
        // currents, so that equal indices belong to one point.
        for (int pass = 0; pass < 2; ++pass) {
            Wstring at;
            at.SetParamInt(u"Group", 7);
            at.SetParam(u"Funct", (pass == 0 ? voltageFunction : lightFunction).c_str());
            at.SetParam(u"Var", u"I");
            at.SetParamInt(u"N", count - 1);
            const std::u16string evaluation = functions.EvaluateAt(
                at, variables.c_str(), currents.data(), (pass == 0 ? voltages : light).data(), count);
            if (!evaluation.empty()) {
                Fail(evaluation);
                return false;
            }
        }
        for (int k = 0; k < count; ++k) {
            const double current = currents[static_cast<std::size_t>(k)];
            const double voltage = voltages[static_cast<std::size_t>(k)];
            const double u = voltage * current;
            double power = 0, wpe = 0;
            if (mode == 0) {
                power = light[static_cast<std::size_t>(k)];
                // The product of V and mA is in mW: 3 V at 350 mA is 1050 mW, and 420 mW of light
                // make an efficiency of 0.4. The threshold avoids dividing by zero at zero
                // current.
                wpe = u > 1e-16 ? power / u : 0;
            } else {
                wpe = light[static_cast<std::size_t>(k)];
                power = u * wpe;
            }
            curve.Append(current, voltage, power, wpe);
        }
    } else {
        Fail(u"Invalid type of characteristic description.");
        return false;
    }
    curve.T = temperatureK;
    curve.valid = true;
    // The ranges are derived from the stored points, so this has to follow the last Append.
    curve.UpdateRanges();
    return true;
}

// ---- TLedList -----------------------------------------------------------------------

bool TLedList::Resize(int n) {
    // Gives n types with default contents or none at all: a refused count or a failed allocation
    // leaves the list empty.
    Clear();
    if (n < 0 || n > MaxCount) {
        SolverReportError(n, u"#ER_OOM", u"TLed");
        return false;
    }
    try {
        for (int i = 0; i < n; ++i) {
            items.push_back(std::make_unique<TLed>());
            items.back()->Init();
        }
    } catch (const std::bad_alloc &) {
        Clear();
        SolverReportError(n, u"#ER_OOM", u"TLed");
        return false;
    }
    return true;
}

// Replaces the list by the types of a section. On failure the types read so far, including an
// incomplete last one, remain in the list, so it must not be used after false.
bool TLedList::ReadSection(int file, const char16_t *section) {
    Clear();
    if (file < 0) {
        SolverReport("ER", u"#ER_FNF");
        return false;
    }
    SectionReader reader(file, section);
    if (!SectextIsBound() || !SectextGoToSection(section, file)) {
        SolverReportTexts(section, "ER", u"#ER_SNF", u"");
        return false;
    }
    Wbuffer line;
    int version = 0, n = 0;
    if (!reader.Keys(line, {u"Version"}))
        return false;
    line.GetParamInt(u"Version", version);
    // Checked before any item is read, because the version decides how Read treats the lines of an
    // item.
    if (version > HighestVersion) {
        SolverReport("ER", u"#ER_IFV");
        return false;
    }
    if (!reader.Keys(line, {u"N"}))
        return false;
    line.GetParamInt(u"N", n);
    // The count is checked before the loop allocates anything for it.
    if (!reader.Count(n, MaxCount, u"N"))
        return false;
    Clear();
    for (int i = 0; i < n; ++i) {
        // Kept so that a repeated name is reported at the start of its item and not at the line
        // where reading stopped.
        const int start = reader.Line() + 1;
        items.push_back(std::make_unique<TLed>());
        items.back()->Init();
        if (!Item(i).Read(reader, version))
            return false;
        // The new item is already in the list, so IndexOf finds at least i; a smaller index means
        // an earlier type has the same name.
        if (IndexOf(Item(i).name) < i)
            return reader.FailAt(start, u"a second LED type named " + Item(i).name + u".");
    }
    return reader.End(FormatPattern(u"N=%i or a point count is lower than what the section holds, or a line does "
                                    u"not belong here",
                                    {n}));
}

// The comparison is exact, including case and blanks; -1 means that no type has the name.
int TLedList::IndexOf(const std::u16string &typeName) const {
    for (int i = 0; i < Count(); ++i)
        if (Item(i).name == typeName)
            return i;
    return -1;
}

// Each name is followed by a semicolon, the last one too, as in "A;B;". The reference points to a
// member that the next call rebuilds, so a caller keeping the text must copy it.
const std::u16string &TLedList::NameList() {
    nameList.clear();
    for (const auto &led : items)
        nameList += led->name + u";";
    return nameList;
}

// Fills 131 ascending currents in mA: a zero, 31 values in geometric steps and 99 in linear steps.
// Small currents are resolved by decades, large ones evenly.
int IvCurrentGrid(std::vector<double> &target) {
    target.assign(131, 0.0);
    double current = 1e-4;
    for (int k = 1; k <= 31; ++k) {
        target[static_cast<std::size_t>(k)] = current;
        // The factor is the fifth root of 10, five steps per decade, so 30 steps lead from 1e-4 to
        // 100 at index 31.
        current *= 1.5848931924611134;
    }
    for (int m = 0; m <= 98; ++m)
        target[static_cast<std::size_t>(32 + m)] = 100.0 * (m + 2);
    return 131;
}

// A curve that is not tabulated covers any temperature. For a table both ends are widened by the
// tolerance: with 300 to 350 K and 0.05, 350.04 is covered and 350.1 is not.
bool TIvCoverage::CoversTemperature(double temperatureK) const {
    return !tabulated || (temperatureK >= lowK - toleranceK && temperatureK <= highK + toleranceK);
}

std::u16string TIvCoverage::Text() const {
    std::u16string text;
    // Ends no further apart than the tolerance are written as a single temperature. A table may
    // read "300 to 350 K, 1 to 1000 mA", a computed curve "up to 10000 mA".
    if (tabulated)
        text = (highK - lowK > toleranceK ? FormatPattern(u"%1.6g to %1.6g K", {lowK, highK})
                                          : FormatPattern(u"%1.6g K", {lowK})) +
               u", ";
    return text + (minCurrentMA > 0 ? FormatPattern(u"%1.6g to %1.6g mA", {minCurrentMA, maxCurrentMA})
                                    : FormatPattern(u"up to %1.6g mA", {maxCurrentMA}));
}

// Temperature limits come from the type's table, current limits from the curve passed in, which
// should therefore be the one built from this type.
TIvCoverage IvCoverage(const TLed &type, const Ttivc &curve) {
    TIvCoverage coverage;
    int kind = 0;
    // Requiring at least one curve keeps the access to the first and last curve valid; they are
    // the temperature limits because the table is in ascending order.
    coverage.tabulated = type.parameters.GetParamInt(u"IvDesc", kind) && kind == 2 && type.iv.Count() > 0;
    if (coverage.tabulated) {
        coverage.lowK = type.iv.Curve(0).T;
        coverage.highK = type.iv.Curve(type.iv.Count() - 1).T;
        coverage.toleranceK = type.iv.tolerance;
    }
    if (curve.N() > 0)
        coverage.maxCurrentMA = curve.I[static_cast<std::size_t>(curve.N() - 1)];
    // The lower limit is the first current above 1e-6 mA, so an origin point at the front does not
    // pass as a measured one. For a computed curve the loop does not run.
    for (int k = 0; coverage.tabulated && k < curve.N(); ++k)
        if (curve.I[static_cast<std::size_t>(k)] > 1e-6) {
            coverage.minCurrentMA = curve.I[static_cast<std::size_t>(k)];
            break;
        }
    return coverage;
}
