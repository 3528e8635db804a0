/*
 * Turns the text parameters of a phosphor into numeric tables over wavelength, radius, temperature
 * or scattering angle. A builder empties its table, reads the description type from params, fills
 * the table from a constant, a formula or a user function run by the shared function library, and
 * sets IsOk once the table is complete. The outcome is a text: empty for success, otherwise a
 * message that is also kept in the object itself. The current temperature and wavelength range
 * feed the tables, so both must be set before building. BuildPattern can read the asymmetry table,
 * which then has to be built first. DescriptionRefusal and UserFunctionRefusal check the
 * parameters without building anything.
 */
#include "phosphor/model/Phosphor.h"

#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// These count intervals, not points: a table of N intervals holds N + 1 values, both ends
// included, which is why the loops below run to i <= N.
constexpr int WavelengthIntervals = 900;
// 700 intervals over 100 to 800 make a step of exactly 1, and BuildQuantumEfficiency passes that
// step as a literal. Change the three temperature constants and that literal together.
constexpr int TemperatureIntervals = 700;
constexpr double TemperatureMin = 100;
constexpr double TemperatureMax = 800;
// One interval per degree, so the index of a pattern value is its angle in degrees.
constexpr int AngleIntervals = 180;

// Results are told apart by length alone: a text of two or more characters is an error, an empty
// or one-character text is not. A new error message must therefore have at least two characters.
bool IsError(const std::u16string &text) { return text.size() >= 2; }

// An empty text counts as blank too, since all_of holds for an empty range. Callers rely on this
// to read the first character without a length check.
bool IsBlankText(const std::u16string &text) {
    return std::all_of(text.begin(), text.end(),
                       [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; });
}

// Both ends belong to the range. NaN fails both comparisons and is therefore out of every range,
// which is how unusable numbers get refused by the builders.
bool InRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

// Integer power by repeated multiplication (alpha is small).
double IntPower(double base, int exponent) {
    // An exponent of zero or less skips the loop and gives 1.
    double result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= base;
    return result;
}

// The analytic peak of absorption and emission shapes.
double PeakShape(double wl, double peak, double d1, double d2, int alpha) {
    // The term with d1 shapes the fall above the peak and the term with d2 the rise below it. At
    // the peak both exponentials are 1 and the value is 0.5, so the caller has to normalize. With
    // peak 450, d1 = 50, d2 = 25 and alpha = 2, wavelength 500 gives v = 1 and 1 / (e + exp(-2)),
    // about 0.35.
    const double v = IntPower((wl - peak) / d1, alpha);
    // Beyond this the quotient is negligible, and leaving early keeps exp(v) well away from
    // overflow, which starts a little above 709.
    if (v > 500)
        return 0;
    // If the second exponential overflows to infinity, the quotient becomes 0, which is the right
    // limit far below the peak. The finite test then only has to catch values such as NaN.
    const double value = 1 / (std::exp(v) + std::exp((peak - wl) / d2));
    return std::isfinite(value) ? value : 0;
}

// The descriptions a type key offers (0 for any whole number), and the builder's
// words for a value that is none of them.
struct DescriptionKey {
    const char16_t *key;
    // Valid types run from 0 to nTypes - 1, so PtrnType accepts 0 to 4.
    int nTypes;
    const char16_t *invalid;
};

// The order matters when several types are wrong: DescriptionRefusal reports the first bad one in
// this list. The counts have to follow the type branches in the builders.
const DescriptionKey DescriptionKeys[] = {
    {u"SDstrType", 2, u"Invalid type of size distribution description."},
    {u"RIndMtType", 2, u"Invalid type of matrix refractive index description."},
    {u"RIndPhType", 2, u"Invalid type of phosphor refractive index description."},
    {u"AbsCfType", 2, u"Invalid type of phosphor absorption coefficient description."},
    {u"EmSpType", 2, u"Invalid type of emission spectrum description."},
    {u"QEffType", 3, u"Invalid type of quantum efficiency description."},
    {u"GFctrType", 2, u"Invalid type of asymmetry factor description."},
    {u"SctSctType", 3, u"Invalid type of scattering cross section description."},
    {u"AbsSctType", 3, u"Invalid type of absorption cross section description."},
    {u"PtrnType", 5, u"Invalid type of scattering pattern description."},
    {u"EffRefInd", 0, u"Invalid model for effective refractive index."},
};

}  // namespace

// Checks the type keys that are present and returns the message for the first bad one, or an empty
// text. A missing key passes here; it is the builder that complains about it.
std::u16string TPhosphor::DescriptionRefusal(const Wstring_base &params) {
    for (const DescriptionKey &d : DescriptionKeys) {
        int type = 0;
        if (!GetDescriptionType(params, d.key, type))
            continue;
        // The unreadable mark is tested on its own because a key with nTypes 0 has no range check
        // that could catch it.
        if (type == UnreadableType || (d.nTypes > 0 && (type < 0 || type >= d.nTypes)))
            return d.invalid;
    }
    return u"";
}

// The return value only says whether the key is present. A present but unusable value still
// returns true, with type set to UnreadableType, so callers must check type as well. A missing key
// leaves type at 0, which is also a valid type.
bool GetDescriptionType(const Wstring_base &params, const char16_t *key, int &type) {
    std::u16string text;
    type = 0;
    if (!params.GetParam(key, text))
        return false;
    double x = 0;
    // Only whole numbers pass: "2" gives 2, while "2.5" is unreadable. The bound of 1e9 keeps the
    // cast within the range of int, and NaN fails the comparison with its own truncation.
    const bool whole = TextToNumber(text, x) && x == std::trunc(x) && std::fabs(x) < 1e9;
    type = whole ? static_cast<int>(x) : UnreadableType;
    return true;
}

// No description type is among these defaults, so a builder run on a fresh object stops with its
// "not specified" message.
TPhosphor::TPhosphor() { params.Assign(u"EmDistr=0;GFunct=0.7;"); }

// Parameters, settings and finished tables are copied together, so the copy's tables still match
// its parameters and need no rebuilding. The last message and refusedKey are not taken over. A new
// data member has to be added here by hand.
void TPhosphor::CopyFrom(const TPhosphor &other) {
    Name = other.Name;
    params = other.params;
    wavelengthMin = other.wavelengthMin;
    wavelengthMax = other.wavelengthMax;
    temperature = other.temperature;
    usedByMedium = other.usedByMedium;
    needsMie = other.needsMie;
    needsRayleigh = other.needsRayleigh;
    patternUsesAsymmetry = other.patternUsesAsymmetry;
    sizeDistribution.CopyFrom(other.sizeDistribution);
    matrixIndex.CopyFrom(other.matrixIndex);
    phosphorIndex.CopyFrom(other.phosphorIndex);
    absorption.CopyFrom(other.absorption);
    emission.CopyFrom(other.emission);
    quantumEfficiency.CopyFrom(other.quantumEfficiency);
    asymmetry.CopyFrom(other.asymmetry);
    scatteringCrossSection.CopyFrom(other.scatteringCrossSection);
    absorptionCrossSection.CopyFrom(other.absorptionCrossSection);
    pattern.CopyFrom(other.pattern);
    effectiveIndex.CopyFrom(other.effectiveIndex);
}

// Sets the number that user functions see as T and the stored text in one step, so the two agree.
// Null counts as an empty text for the number. Tables already built keep the old temperature until
// they are built again.
void TPhosphor::SetTemperature(const char16_t *text) {
    temperature = TextToDouble(text ? text : u"");
    params.SetParam(u"Temperature", text);
}

// Keeps the message in the object and also hands it back, so a builder can leave with a single
// return statement.
std::u16string TPhosphor::Fail(const std::u16string &error) {
    Assign(error.c_str());
    return error;
}

// Clears the message of an earlier failure, which would otherwise outlive a successful build.
std::u16string TPhosphor::Succeed() {
    Assign(u"");
    return u"";
}

// Separates a missing key from a blank value, each with its own message. After true, value holds
// at least one visible character, so value[0] may be read. On false only error is meaningful, and
// the object's own message is untouched because the caller decides what to do with it.
bool TPhosphor::RequireText(const char16_t *key, std::u16string &value, const char16_t *notFound,
                            const char16_t *notSpecified, std::u16string &error) const {
    if (!params.GetParam(key, value)) {
        error = notFound;
        return false;
    }
    if (IsBlankText(value)) {
        error = notSpecified;
        return false;
    }
    return true;
}

// With compile false, or with no library loaded, the function library is used just as it stands.
void TPhosphor::CompileIfAsked(bool compile) {
    TFunctLib &functions = ModuleFunctLib();
    if (compile && functions.IsLoaded())
        functions.Compile();
}

// Reads a field that may hold a plain number or, after a leading "#", a user function evaluated at
// the current temperature. On false the reason is in the object's text, where BuildPeak and
// BuildQuantumEfficiency pick it up through Str().
bool TPhosphor::GetParamValue(const char16_t *key, double &result, double min, double max) {
    Assign(u"");
    // Set before the first check and cleared only on success, so after a failure it names the
    // field that caused it.
    refusedKey = key;
    std::u16string value;
    if (!params.GetParam(key, value)) {
        Assign(u"Parameter not found.");
        return false;
    }
    if (IsBlankText(value)) {
        Assign(u"Parameter not specified.");
        return false;
    }
    if (value[0] == u'#') {
        TFunctLib &functions = ModuleFunctLib();
        // The library is asked whether it accepts the function before the function is looked up
        // and run; its own words become the message.
        if (const std::u16string refusal = functions.UseRefusal(value); !refusal.empty()) {
            Assign(refusal.c_str());
            return false;
        }
        const int index = functions.FuncIndex(value.c_str());
        // T has to be set before Execute, since the function reads its temperature from this
        // variable. The number 5 is also the Group that BuildQuantumEfficiency gives for functions
        // of T.
        if (!functions.SetGlobalVar(5, u"T", temperature)) {
            Assign(u"Variable T not found.");
            return false;
        }
        result = functions.Execute(index);
    } else {
        result = TextToDouble(value);
    }
    // result has already been written when this check fails, so callers must not use it after
    // false. The limits apply equally to typed numbers and function results.
    if (!InRange(result, min, max)) {
        Assign(u"Invalid parameter.");
        return false;
    }
    refusedKey.clear();
    return true;
}

namespace {

// A key a builder reads a user function from, for the description type that
// reads it. A number field names one only by a leading "#"; a function field
// is a name whatever it starts with.
struct FunctionKey {
    const char16_t *typeKey;
    // The entry applies only while typeKey has this value; under another type the field is
    // ignored, even if it is filled in.
    int type;
    const char16_t *key;
    bool hashOnly;
};

// This list has to mirror what the builders read: a function key missing here would escape
// UserFunctionRefusal. With QEffType = 1, for example, a QEffNu0 that starts with "#" is checked,
// a QEffNu0 of 0.9 is not, and QEffF is skipped because it belongs to type 2.
const FunctionKey FunctionKeys[] = {
    {u"SDstrType", 1, u"SDstrF", false},    {u"RIndMtType", 1, u"RIndMtF", false},
    {u"RIndPhType", 1, u"RIndPhF", false},  {u"AbsCfType", 0, u"AbsCfMax", true},
    {u"AbsCfType", 0, u"AbsCfD1", true},    {u"AbsCfType", 0, u"AbsCfD2", true},
    {u"AbsCfType", 1, u"AbsCfF", false},    {u"EmSpType", 0, u"EmSpMax", true},
    {u"EmSpType", 0, u"EmSpD1", true},      {u"EmSpType", 0, u"EmSpD2", true},
    {u"EmSpType", 1, u"EmSpF", false},      {u"QEffType", 1, u"QEffNu0", true},
    {u"QEffType", 1, u"QEffT1", true},      {u"QEffType", 1, u"QEffT2", true},
    {u"QEffType", 2, u"QEffF", false},      {u"GFctrType", 0, u"GFctrF", true},
    {u"SctSctType", 0, u"SctSctF", false},  {u"AbsSctType", 0, u"AbsSctF", false},
    {u"PtrnType", 1, u"PtrnFg", false},     {u"PtrnType", 2, u"PtrnFwl", false},
};

}  // namespace

// True only for fields that take either a number or a "#" function. A pure function field such as
// SDstrF gives false, although it does name a function.
bool TPhosphor::TakesUserFunction(std::u16string_view key) {
    return std::any_of(std::begin(FunctionKeys), std::end(FunctionKeys),
                       [key](const FunctionKey &f) { return f.hashOnly && key == f.key; });
}

// Asks the library about the functions that the chosen description types would use and returns its
// first refusal, or an empty text if there is none.
std::u16string TPhosphor::UserFunctionRefusal() const {
    TFunctLib &functions = ModuleFunctLib();
    for (const FunctionKey &f : FunctionKeys) {
        int type = -1;
        std::u16string name;
        // The blank test has to come before name[0], which needs a character to look at. Blank or
        // missing names are passed over here because the builder has its own message for them.
        if (!GetDescriptionType(params, f.typeKey, type) || type != f.type || !params.GetParam(f.key, name) ||
            IsBlankText(name) || (f.hashOnly && name[0] != u'#'))
            continue;
        if (std::u16string refusal = functions.UseRefusal(name); !refusal.empty())
            return refusal;
    }
    return u"";
}

// Fills the table with the function's values at evenly spaced wavelengths and returns the
// library's text. It neither clears the table on an error nor sets IsOk; both are left to the
// caller, which may still have to check or scale the values.
std::u16string TPhosphor::EvaluateOnWavelengths(const std::u16string &function, Tarray_one &table) {
    table.SetRange(wavelengthMin, wavelengthMax);
    if (!table.SetSize(WavelengthIntervals))
        return u"Out of memory.";
    Wbuffer call;
    call.SetParamInt(u"Group", 2);
    call.SetParam(u"Funct", function.c_str());
    call.SetParam(u"Var", u"wl");
    call.SetParamInt(u"N", WavelengthIntervals);
    call.AppendFormat(u"Xmin=%lf;", wavelengthMin);
    // For a range of 300 to 1200 the step is 900 / 900 = 1, and the last of the 901 points falls
    // on the upper end.
    call.AppendFormat(u"Step=%lf;", (wavelengthMax - wavelengthMin) / WavelengthIntervals);
    // Lets a function of wl depend on temperature too. The value is fixed for the whole table.
    const std::u16string further = FormatPattern(u"T=%lf;", {temperature});
    return ModuleFunctLib().EvaluateOnGrid(call, further.c_str(), table.values.data(),
                                           static_cast<int>(table.values.size()));
}

// ---- Size distribution ---------------------------------------------------------

std::u16string TPhosphor::BuildSizeDistribution(bool compile) {
    // Emptied before anything is checked, so a refusal further down cannot leave the previous
    // distribution in place.
    sizeDistribution.Clear();
    int type = 0;
    if (!GetDescriptionType(params, u"SDstrType", type))
        return Fail(u"Type of size distribution description not specified.");
    std::u16string error, value;
    if (type == 0) {
        if (!RequireText(u"SDstrM", value, u"Center of gaussian size distrubution not found.",
                         u"Center of gaussian size distribution not specified.", error))
            return Fail(error);
        const double m = TextToDouble(value);
        if (!InRange(m, 0.001, 900))
            return Fail(u"Invalid center of gaussian size distrubution.");
        if (!RequireText(u"SDstrW", value, u"Width of gaussian size distrubution not found.",
                         u"Width of gaussian size distribution not specified.", error))
            return Fail(error);
        const double w = TextToDouble(value);
        if (!InRange(w, 0.001, 100))
            return Fail(u"Invalid width of gaussian size distrubution.");
        // The table covers three widths on each side of the center, but starts no lower than a
        // tenth of the width, which keeps the radii positive. For M = W = 1 it runs from 0.1, not
        // from -2, up to 4.
        const double dr = 0.1 * w;
        const double lo = std::max(m - 3 * w, dr);
        const double hi = m + 3 * w;
        // The counts are truncated in extended precision, as the tables of stored
        // projects were made (for M = W = 1, 3.9/0.1 + 1 falls just below 40).
        const long double span = static_cast<long double>(hi) - lo;
        // The second count aims at steps of a tenth of the width; the first limits it so that
        // steps do not get much finer than 0.001, or than the lowest radius if that is smaller.
        // For M = W = 1 the first gives about 3900 and the second 39, so 39 is used. The first one
        // wins only for very narrow distributions.
        const int count = std::min(static_cast<int>(span / std::min(lo + 1e-9, 0.001)) + 1,
                                   static_cast<int>(span / dr + 1));
        if (!sizeDistribution.SetSize(count))
            return Fail(u"Invalid width of gaussian size distrubution.");
        for (int i = 0; i <= count; ++i) {
            const double r = lo + i * (hi - lo) / count;
            sizeDistribution.x[i] = r;
            // The top is 1 at r = m, so no normalizing follows. Three widths away the value is
            // exp(-9), about 0.0001, so little is lost by ending the table there.
            sizeDistribution.y[i] = std::exp(-std::pow((r - m) / w, 2));
        }
        sizeDistribution.IsOk = true;
        return Succeed();
    }
    if (type != 1)
        return Fail(u"Invalid type of size distribution description.");

    std::u16string function;
    if (!RequireText(u"SDstrF", function, u"Function of size distribution not found.",
                     u"Function of size distribution not specified.", error))
        return Fail(error);
    CompileIfAsked(compile);
    // First pass on 0.001..1 µm (logarithmic) and 1..1000 µm (1 µm apart).
    Ttable &t = sizeDistribution;
    // 1014 intervals are 1015 radii: indices 0 to 15 form the logarithmic part and 16 to 1014 the
    // even part.
    if (!t.SetSize(1014))
        return Fail(u"Invalid function for size distribution.");
    // Both formulas give 1 at i = 15, so the parts join without a gap or a repeated radius; i = 16
    // gives 2 and i = 1014 gives 1000.
    for (int i = 0; i <= 1014; ++i)
        t.x[i] = i <= 15 ? 0.001 * std::pow(10.0, 0.2 * i) : i - 14.0;
    Wbuffer call;
    call.SetParamInt(u"Group", 6);
    call.SetParam(u"Funct", function.c_str());
    call.SetParam(u"Var", u"r");
    call.SetParamInt(u"N", 1014);
    // EvaluateAt takes the radii themselves, because this spacing is uneven and cannot be
    // described by a start and a step.
    std::u16string evaluated =
        ModuleFunctLib().EvaluateAt(call, u"", t.x.data(), t.y.data(), static_cast<int>(t.y.size()));
    if (IsError(evaluated)) {
        t.Clear();
        return Fail(evaluated);
    }
    int lo = 0, hi = 0;
    // Normalizing comes first so that the threshold of 0.00001 is relative to the largest value
    // and does not depend on the scale of the user's function.
    if (!t.NormalizeMax() || t.FindRange(0.00001, lo, hi) < 0) {
        t.Clear();
        return Fail(u"Invalid function for size distribution.");
    }
    // Second pass on the part that matters.
    const double rLo = t.x[lo], rHi = t.x[hi];
    // Takes at least 50 intervals, or as many as the first pass had in this part, again limited by
    // the step of about 0.001. If the part runs from 2 to 10, the first pass had 8 intervals
    // there, so 50 are used with a step of 0.16.
    const int count = std::min(static_cast<int>((rHi - rLo) / std::min(rLo + 1e-9, 0.001)) + 1,
                               std::max(50, hi - lo));
    // Written as a negation so that NaN is refused along with a part that has shrunk to a single
    // radius.
    if (!(rHi > rLo) || !t.SetSize(count)) {
        t.Clear();
        return Fail(u"Invalid function for size distribution.");
    }
    for (int i = 0; i <= count; ++i)
        t.x[i] = rLo + i * (rHi - rLo) / count;
    // Only the number of intervals changes; group, function and variable carry over from the first
    // pass.
    call.SetParamInt(u"N", count);
    evaluated =
        ModuleFunctLib().EvaluateAt(call, u"", t.x.data(), t.y.data(), static_cast<int>(t.y.size()));
    if (IsError(evaluated)) {
        t.Clear();
        return Fail(evaluated);
    }
    // The finer radii can hit a higher value than the first pass did, so the largest value has to
    // be brought back to 1.
    if (!t.NormalizeMax()) {
        t.Clear();
        return Fail(u"Invalid function for size distribution.");
    }
    t.IsOk = true;
    return Succeed();
}

// ---- Refractive indices ----------------------------------------------------------

std::u16string TPhosphor::BuildMatrixIndex(bool compile) { return BuildIndex(compile, true); }

std::u16string TPhosphor::BuildPhosphorIndex(bool compile) { return BuildIndex(compile, false); }

// One routine serves both materials: the flag picks the table, the parameter keys and the
// messages, while the steps are the same. A change here affects both indices.
std::u16string TPhosphor::BuildIndex(bool compile, bool matrix) {
    Tarray_one &table = matrix ? matrixIndex : phosphorIndex;
    table.Clear();
    const char16_t *typeKey = matrix ? u"RIndMtType" : u"RIndPhType";
    const char16_t *constKey = matrix ? u"RIndMtC" : u"RIndPhC";
    const char16_t *functionKey = matrix ? u"RIndMtF" : u"RIndPhF";
    const char16_t *invalid = matrix ? u"Invalid matrix refractive index." : u"Invalid phosphor refractive index.";
    int type = 0;
    if (!GetDescriptionType(params, typeKey, type))
        return Fail(matrix ? u"Type of matrix refractive index description not specified."
                           : u"Type of phosphor refractive index description not specified.");
    std::u16string value, error;
    if (type == 0) {
        if (!RequireText(constKey, value,
                         matrix ? u"Matrix refractive index not found." : u"Phosphor refractive index not found.",
                         matrix ? u"Matrix refractive index not specified."
                                : u"Phosphor refractive index not specified.",
                         error))
            return Fail(error);
        const double n = TextToDouble(value);
        if (!InRange(n, 0.1, 100))
            return Fail(invalid);
        table.SetRange(wavelengthMin, wavelengthMax);
        if (!table.SetSize(WavelengthIntervals))
            return Fail(invalid);
        // A constant still fills the whole table, so code that looks up an index by wavelength
        // need not know how it was described.
        std::fill(table.values.begin(), table.values.end(), n);
        table.IsOk = true;
        return Succeed();
    }
    if (type != 1)
        return Fail(matrix ? u"Invalid type of matrix refractive index description."
                           : u"Invalid type of phosphor refractive index description.");
    if (!RequireText(functionKey, value,
                     matrix ? u"Function of matrix refractive index not found."
                            : u"Function of phosphor refractive index not found.",
                     matrix ? u"Function of matrix refractive index not specified."
                            : u"Function of phosphor refractive index not specified.",
                     error))
        return Fail(error);
    CompileIfAsked(compile);
    const std::u16string evaluated = EvaluateOnWavelengths(value, table);
    if (IsError(evaluated)) {
        table.Clear();
        return Fail(evaluated);
    }
    // A single value out of range, NaN included, discards the whole table. The lower limit here is
    // 0.01, while a typed constant has to be at least 0.1.
    for (double v : table.values)
        if (!InRange(v, 0.01, 100)) {
            table.Clear();
            return Fail(invalid);
        }
    table.IsOk = true;
    return Succeed();
}

// ---- Absorption and emission shapes ----------------------------------------------

std::u16string TPhosphor::BuildPeak(bool compile, bool absorptionShape) {
    // Fills the absorption or emission table with the analytic peak, scaled to a largest value of
    // 1. IsOk is left unset for the calling builder, which may still have work to do on the table.
    Tarray_one &table = absorptionShape ? absorption : emission;
    const char16_t *maxKey = absorptionShape ? u"AbsCfMax" : u"EmSpMax";
    const char16_t *d1Key = absorptionShape ? u"AbsCfD1" : u"EmSpD1";
    const char16_t *d2Key = absorptionShape ? u"AbsCfD2" : u"EmSpD2";
    const char16_t *gKey = absorptionShape ? u"AbsCfG" : u"EmSpG";
    // Has to come before the three reads below, since each of those fields may name a user
    // function.
    CompileIfAsked(compile);
    double peak = 0, d1 = 0, d2 = 0;
    // The reads stop at the first failure, so the message and refusedKey belong to the first bad
    // field. The lower limit of 1 for both widths also keeps PeakShape from dividing by zero.
    if (!GetParamValue(maxKey, peak, 100, 1000) || !GetParamValue(d1Key, d1, 1, 1000) ||
        !GetParamValue(d2Key, d2, 1, 1000)) {
        table.Clear();
        return Str();
    }
    std::u16string g;
    if (!params.GetParam(gKey, g) || IsBlankText(g))
        return Fail(absorptionShape ? u"Parameter alpha for absorption coefficient not specified."
                                    : u"Parameter alpha for emission spectrum not specified.");
    // alpha is a small integer; absurd values are capped to keep the loop short.
    const int alpha = std::clamp(TextToInt(g), 1, 1000);
    table.SetRange(wavelengthMin, wavelengthMax);
    if (!table.SetSize(WavelengthIntervals))
        return Fail(u"Out of memory.");
    for (int i = 0; i <= WavelengthIntervals; ++i)
        table.values[i] = PeakShape(table.XAt(i), peak, d1, d2, alpha);
    if (!table.NormalizeMax()) {
        table.Clear();
        return Fail(absorptionShape ? u"Invalid approximation for shape of phosphor absorption coefficient."
                                    : u"Invalid emission spectrum.");
    }
    return u"";
}

std::u16string TPhosphor::BuildAbsorption(bool compile) {
    absorption.Clear();
    int type = 0;
    if (!GetDescriptionType(params, u"AbsCfType", type))
        return Fail(u"Type of phosphor absorption coefficient description not specified.");
    std::u16string value, error;
    // The coefficient and its wavelength are needed for both types, so they are read before the
    // type is judged; a missing coefficient is reported ahead of an invalid type.
    if (!RequireText(u"AbsCfC", value, u"Phosphor absorption coefficient not specified.",
                     u"Phosphor absorption coefficient not specified.", error))
        return Fail(error);
    const double coefficient = TextToDouble(value);
    // A negative coefficient would make the phosphor emit where it should absorb.
    if (!(coefficient >= 0) || !std::isfinite(coefficient))
        return Fail(u"Invalid phosphor absorption coefficient.");
    if (!RequireText(u"AbsCfWl", value, u"Wavelength for phosphor absorption coefficient not specified.",
                     u"Wavelength for phosphor absorption coefficient not specified.", error))
        return Fail(error);
    // Not range-checked here. Whether the wavelength is usable is decided below by the value the
    // finished shape has there.
    const double atWavelength = TextToDouble(value);
    if (type == 0) {
        const std::u16string shape = BuildPeak(compile, true);
        if (IsError(shape))
            return Fail(shape);
    } else if (type == 1) {
        if (!RequireText(u"AbsCfF", value, u"Function of phosphor absorption coefficient not found.",
                         u"Function of phosphor absorption coefficient not specified.", error))
            return Fail(error);
        CompileIfAsked(compile);
        const std::u16string evaluated = EvaluateOnWavelengths(value, absorption);
        if (IsError(evaluated)) {
            absorption.Clear();
            return Fail(evaluated);
        }
        if (!absorption.NormalizeMax()) {
            absorption.Clear();
            return Fail(u"Invalid function for shape of phosphor absorption coefficient.");
        }
    } else {
        return Fail(u"Invalid type of phosphor absorption coefficient description.");
    }
    // Scaled so that the table passes through AbsCfC at AbsCfWl.
    const double v = absorption.Value(atWavelength);
    // The value is about to become a divisor, so one near zero would blow up the whole table. The
    // negated comparison refuses NaN as well.
    if (!(v >= 1e-8)) {
        std::u16string text = u"Too small value ";
        text += FormatPattern(u"(%ls) of excitation spectrum for", {FormatCompactText(v, 5)});
        text += FormatPattern(u" wavelength %ls.", {FormatCompactText(atWavelength, 5)});
        absorption.Clear();
        return Fail(text);
    }
    // With AbsCfC = 4 and a shape value of 0.5 at AbsCfWl, everything is multiplied by 8: the
    // table reads 4 at that wavelength and 8 at its peak. A coefficient of 0 is allowed and gives
    // a table of zeros.
    for (double &a : absorption.values)
        a *= coefficient / v;
    absorption.IsOk = true;
    return Succeed();
}

// Works like BuildAbsorption without the final scaling: the spectrum stays relative, with its
// largest value at 1.
std::u16string TPhosphor::BuildEmission(bool compile) {
    emission.Clear();
    int type = 0;
    if (!GetDescriptionType(params, u"EmSpType", type))
        return Fail(u"Type of emission spectrum description not specified.");
    std::u16string value, error;
    if (type == 0) {
        const std::u16string shape = BuildPeak(compile, false);
        if (IsError(shape))
            return Fail(shape);
    } else if (type == 1) {
        if (!RequireText(u"EmSpF", value, u"Function of emission spectrum not found.",
                         u"Function of emission spectrum not specified.", error))
            return Fail(error);
        CompileIfAsked(compile);
        const std::u16string evaluated = EvaluateOnWavelengths(value, emission);
        if (IsError(evaluated)) {
            emission.Clear();
            return Fail(evaluated);
        }
        if (!emission.NormalizeMax()) {
            emission.Clear();
            return Fail(u"Invalid function for emission spectrum.");
        }
    } else {
        return Fail(u"Invalid type of emission spectrum description.");
    }
    emission.IsOk = true;
    return Succeed();
}

// ---- Quantum efficiency ----------------------------------------------------------

std::u16string TPhosphor::BuildQuantumEfficiency(bool compile) {
    // This table runs over temperature, not wavelength, so a constant or a QEffF function does not
    // depend on the phosphor's current temperature. The type 1 fields can, because GetParamValue
    // evaluates their "#" functions at that temperature.
    Tarray_one &table = quantumEfficiency;
    table.Clear();
    int type = 0;
    if (!GetDescriptionType(params, u"QEffType", type))
        return Fail(u"Type of quantum efficiency description not specified.");
    // Checked up front, so the last branch below can only mean type 2.
    if (type < 0 || type > 2)
        return Fail(u"Invalid type of quantum efficiency description.");
    std::u16string value, error;
    if (type == 0) {
        if (!RequireText(u"QEffC", value, u"Quantum efficiency not found.",
                         u"Quantum efficiency not specified.", error))
            return Fail(error);
        const double q = TextToDouble(value);
        if (!InRange(q, 0, 1))
            return Fail(u"Invalid quantum efficiency.");
        table.SetRange(TemperatureMin, TemperatureMax);
        if (!table.SetSize(TemperatureIntervals))
            return Fail(u"Invalid quantum efficiency.");
        std::fill(table.values.begin(), table.values.end(), q);
    } else if (type == 1) {
        double nu0 = 0, t1 = 0, t2 = 0;
        // GetParamValue has already stored the message, and the table was emptied at the start, so
        // returning Str() is enough. The limit of 1 for QEffT2 prevents a division by zero. With
        // 0.9, 500 and 50 for the three fields, the efficiency is 0.45 at 500 and about 0.11 at
        // 600.
        if (!GetParamValue(u"QEffNu0", nu0, -0.01, 1.01) || !GetParamValue(u"QEffT1", t1, 0, 100000) ||
            !GetParamValue(u"QEffT2", t2, 1, 1000))
            return Str();
        table.SetRange(TemperatureMin, TemperatureMax);
        if (!table.SetSize(TemperatureIntervals))
            return Fail(u"Invalid quantum efficiency.");
        // Thermal quenching: a Fermi-like fall around T1 over the width T2.
        for (int i = 0; i <= TemperatureIntervals; ++i)
            table.values[i] = nu0 / (std::exp((table.XAt(i) - t1) / t2) + 1);
    } else {
        if (!RequireText(u"QEffF", value, u"Function of quantum efficiency not found.",
                         u"Function of quantum efficiency not specified.", error))
            return Fail(error);
        CompileIfAsked(compile);
        table.SetRange(TemperatureMin, TemperatureMax);
        if (!table.SetSize(TemperatureIntervals))
            return Fail(u"Invalid quantum efficiency.");
        Wbuffer call;
        call.SetParamInt(u"Group", 5);
        call.SetParam(u"Funct", value.c_str());
        call.SetParam(u"Var", u"T");
        call.SetParamInt(u"N", TemperatureIntervals);
        call.AppendFormat(u"Xmin=%lf;", TemperatureMin);
        call.AppendFormat(u"Step=%lf;", 1.0);
        const std::u16string evaluated = ModuleFunctLib().EvaluateOnGrid(
            call, u"", table.values.data(), static_cast<int>(table.values.size()));
        if (IsError(evaluated)) {
            table.Clear();
            return Fail(evaluated);
        }
    }
    table.IsOk = true;
    return Succeed();
}

// ---- Asymmetry factor and cross-sections -----------------------------------------

std::u16string TPhosphor::BuildAsymmetry(bool compile) {
    asymmetry.Clear();
    int type = 0;
    if (!GetDescriptionType(params, u"GFctrType", type))
        return Fail(u"Type of asymmetry factor description not specified.");
    // Not a mistake in the input, but it is returned the way errors are: the table stays empty
    // with IsOk unset, and the text tells the caller which theory applies instead of a function.
    if (type == 1)
        return Fail(u"Mie theory");
    if (type != 0)
        return Fail(u"Invalid type of asymmetry factor description.");
    std::u16string value, error;
    if (!RequireText(u"GFctrF", value, u"Function of asymmetry factor not found.",
                     u"Function of asymmetry factor not specified.", error))
        return Fail(error);
    // A leading "#" means a function of wavelength; other text is read as one number for the whole
    // range. Reading value[0] is fine because RequireText has refused blank values.
    if (value[0] == u'#') {
        CompileIfAsked(compile);
        const std::u16string evaluated = EvaluateOnWavelengths(value, asymmetry);
        if (IsError(evaluated)) {
            asymmetry.Clear();
            return Fail(evaluated);
        }
    } else {
        asymmetry.SetRange(wavelengthMin, wavelengthMax);
        if (!asymmetry.SetSize(WavelengthIntervals))
            return Fail(u"Out of memory.");
        std::fill(asymmetry.values.begin(), asymmetry.values.end(), TextToDouble(value));
    }
    asymmetry.IsOk = true;
    return Succeed();
}

// Shared by the scattering and absorption cross-sections, which differ only in table, keys and the
// word put into the messages. Types 1 and 2 leave the table empty and return the name of a theory,
// as BuildAsymmetry does.
std::u16string TPhosphor::BuildWavelengthFunction(bool compile, Tarray_one &table, const char16_t *typeKey,
                                                  const char16_t *functionKey, const char16_t *what) {
    table.Clear();
    const std::u16string w = what;
    int type = 0;
    if (!GetDescriptionType(params, typeKey, type))
        return Fail(u"Type of " + w + u" cross section description not specified.");
    if (type == 1)
        return Fail(u"Mie theory");
    if (type == 2)
        return Fail(u"Rayleigh theory");
    if (type != 0)
        return Fail(u"Invalid type of " + w + u" cross section description.");
    std::u16string value, error;
    const std::u16string notFound = u"Function of " + w + u" cross section not found.";
    const std::u16string notSpecified = u"Function of " + w + u" cross section not specified.";
    if (!RequireText(functionKey, value, notFound.c_str(), notSpecified.c_str(), error))
        return Fail(error);
    CompileIfAsked(compile);
    const std::u16string evaluated = EvaluateOnWavelengths(value, table);
    if (IsError(evaluated)) {
        table.Clear();
        return Fail(evaluated);
    }
    table.IsOk = true;
    return Succeed();
}

std::u16string TPhosphor::BuildScatteringCrossSection(bool compile) {
    return BuildWavelengthFunction(compile, scatteringCrossSection, u"SctSctType", u"SctSctF", u"scattering");
}

std::u16string TPhosphor::BuildAbsorptionCrossSection(bool compile) {
    return BuildWavelengthFunction(compile, absorptionCrossSection, u"AbsSctType", u"AbsSctF", u"absorption");
}

// ---- Scattering pattern ----------------------------------------------------------

std::u16string TPhosphor::BuildPattern(bool compile) {
    pattern.Clear();
    int type = 0;
    if (!GetDescriptionType(params, u"PtrnType", type))
        return Fail(u"Type of scattering pattern description not specified.");
    if (type == 3)
        return Fail(u"Mie theory");
    if (type == 4)
        return Fail(u"Rayleigh theory");
    if (type < 0 || type > 4)
        return Fail(u"Invalid type of scattering pattern description.");
    // Types 0 and 1 take g from the asymmetry table at each row's wavelength, so BuildAsymmetry
    // must have succeeded before. Type 2 works from the wavelength alone and does not need it.
    if ((type == 0 || type == 1) && !asymmetry.IsOk)
        return Fail(u"Asymmetry factor is not constructed.");
    std::u16string function, error;
    if (type == 1 || type == 2) {
        const char16_t *key = type == 1 ? u"PtrnFg" : u"PtrnFwl";
        if (!RequireText(key, function, u"Function of scattering pattern not found.",
                         u"Function of scattering pattern not specified.", error))
            return Fail(error);
        CompileIfAsked(compile);
    }
    // np counts the intervals between wavelength rows, so 9 means ten rows. If the asymmetry
    // factor varies by less than 1e-6, all rows would be alike and a single one is kept. A type 2
    // pattern keeps its ten rows.
    int np = 9;
    if (type == 0 || type == 1) {
        double gLo = 0, gHi = 0;
        asymmetry.MinMax(gLo, gHi);
        if (gHi - gLo < 1e-6)
            np = 0;
    }
    pattern.SetXRange(0, std::numbers::pi);
    pattern.SetPRange(wavelengthMin, wavelengthMax);
    if (!pattern.SetSize(AngleIntervals, np))
        return Fail(u"Out of memory.");
    for (int row = 0; row <= np; ++row) {
        // A single row stands for the middle of the range, which also avoids dividing by np = 0.
        // With ten rows over 300 to 1200, they lie 100 apart and include both ends.
        const double wl = np == 0 ? (wavelengthMin + wavelengthMax) / 2
                                  : wavelengthMin + row * (wavelengthMax - wavelengthMin) / np;
        double *values = pattern.Row(row);
        if (type == 0) {
            // Henyey and Greenstein, Astrophys. J. 93 (1941) 70.
            const double g = asymmetry.Value(wl);
            for (int j = 0; j <= AngleIntervals; ++j) {
                // For g = 0 this is 1 at each angle and the pattern is even. For g = 0.5 it is
                // 0.25 straight ahead and 2.25 straight back, which gives values of 6 and about
                // 0.22.
                const double o = g * g + 1 - 2 * g * std::cos(j * std::numbers::pi / AngleIntervals);
                // At g = 1 and angle 0 the denominator vanishes, so a large finite value stands in
                // for the infinite peak.
                values[j] = o >= 1e-16 ? (1 - g * g) / std::pow(o, 1.5) : 1e16;
            }
            // These rows skip NormalizeRow: for g between -1 and 1 the formula already averages to
            // 1 over the sphere.
            continue;
        }
        Wbuffer call;
        // The group goes with the extra variable passed below: 3 for functions of the angle and g,
        // 4 for functions of the angle and wl. Change them together.
        call.SetParamInt(u"Group", type == 1 ? 3 : 4);
        call.SetParam(u"Funct", function.c_str());
        call.SetParam(u"Var", u"fi");
        call.SetParamInt(u"N", AngleIntervals);
        call.AppendFormat(u"Xmin=%lf;", 0.0);
        // User functions get fi in degrees, 0 to 180 in steps of 1, while the pattern's own axis
        // runs from 0 to pi. Both use the same index, so no conversion is needed.
        call.AppendFormat(u"Step=%lf;", 1.0);
        const std::u16string further = type == 1 ? FormatPattern(u"g=%lf;", {asymmetry.Value(wl)})
                                                 : FormatPattern(u"wl=%lf;", {wl});
        const std::u16string evaluated =
            ModuleFunctLib().EvaluateOnGrid(call, further.c_str(), values, AngleIntervals + 1);
        // One failing row discards the whole pattern, including rows already finished.
        if (IsError(evaluated)) {
            pattern.Clear();
            return Fail(evaluated);
        }
        // Negative results are turned positive before normalizing, so that they add to the row's
        // total instead of cancelling part of it.
        for (int j = 0; j <= AngleIntervals; ++j)
            values[j] = std::fabs(values[j]);
        if (!pattern.NormalizeRow(row)) {
            pattern.Clear();
            return Fail(u"Invalid function for scattering pattern.");
        }
    }
    pattern.IsOk = true;
    return Succeed();
}
