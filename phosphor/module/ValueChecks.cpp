#include "phosphor/module/ValueChecks.h"

#include "phosphor/model/Convers.h"
#include "phosphor/model/Phosphor.h"
#include "phosphor/model/PhosphorList.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Wstring.h"

#include <cmath>
#include <limits>

namespace {

constexpr double Endless = std::numeric_limits<double>::infinity();
constexpr int AnyProperty = -2;

// What may stand in a field's place besides a number: nothing, the name of a
// user function ("#Peak"), or a spectrum function with the argument list its
// list adds ("#Blue(wl,T)", "#Led(wl,T,J)"). A phosphor's field takes what the
// phosphor's builders read there.
enum class Function { None, Named, Spectrum, AsPhosphorReads };

// One field of a panel: its key, the panel's title and the field's caption, the
// description it belongs to (none: always), its range and the user function that
// may stand in its place.
struct Field {
    const char16_t *key;
    const char16_t *title;  // nullptr: the caption alone names it
    const char16_t *caption;
    int k;                  // property number, AnyProperty for every one
    const char16_t *typeKey;
    int typeIndex;
    double min, max;
    bool minExcluded;
    Function function = Function::AsPhosphorReads;
};

const Field PhosphorFields[] = {
    {u"Temperature", nullptr, u"T, K:", AnyProperty, nullptr, 0, 0, Endless, true},
    {u"Conc", u"Concentration", u"Np, 1/cm$179$:", 0, nullptr, 0, 0, Endless, false},
    {u"EmSpMax", u"Emission Spectrum", u"$955$max, nm:", 1, u"EmSpType", 0, 100, 1000, false},
    {u"EmSpD1", u"Emission Spectrum", u"$916$1, nm:", 1, u"EmSpType", 0, 1, 1000, false},
    {u"EmSpD2", u"Emission Spectrum", u"$916$2, nm:", 1, u"EmSpType", 0, 1, 1000, false},
    {u"QEffC", u"Quantum Efficiency", u"$951$, [0-1]:", 2, u"QEffType", 0, 0, 1, false},
    {u"QEffNu0", u"Quantum Efficiency", u"$951$o, [0-1]:", 2, u"QEffType", 1, -0.01, 1.01, false},
    {u"QEffT1", u"Quantum Efficiency", u"T1, K:", 2, u"QEffType", 1, 0, 100000, false},
    {u"QEffT2", u"Quantum Efficiency", u"T2, K:", 2, u"QEffType", 1, 1, 1000, false},
    {u"RIndMtC", u"Refractive Index of Matrix", u"n:", 7, u"RIndMtType", 0, 0.1, 100, false},
    {u"SDstrM", u"Size Distribution of Particles", u"ro, $181$m:", 8, u"SDstrType", 0, 0.001, 900, false},
    {u"SDstrW", u"Size Distribution of Particles", u"$963$, $181$m:", 8, u"SDstrType", 0, 0.001, 100, false},
    {u"RIndPhC", u"Refractive Index of Particles", u"n:", 9, u"RIndPhType", 0, 0.1, 100, false},
    {u"AbsCfMax", u"Absorption Coefficient of Particles", u"$955$max, nm:", 10, u"AbsCfType", 0, 100, 1000, false},
    {u"AbsCfD1", u"Absorption Coefficient of Particles", u"$916$1, nm:", 10, u"AbsCfType", 0, 1, 1000, false},
    {u"AbsCfD2", u"Absorption Coefficient of Particles", u"$916$2, nm:", 10, u"AbsCfType", 0, 1, 1000, false},
    {u"AbsCfC", u"Absorption Coefficient of Particles", u"$945$o, 1/cm:", 10, nullptr, 0, 0, Endless, false},
    {u"AbsCfWl", u"Absorption Coefficient of Particles", u"$955$o, nm:", 10, nullptr, 0, 0, Endless, true},
};

const Field TestFields[] = {
    {u"NRays", nullptr, u"Number of Rays:", AnyProperty, nullptr, 0, 10, 2147483647, false, Function::None},
    {u"Temp", nullptr, u"Temperature, K:", AnyProperty, nullptr, 0, 100, 800, false, Function::None},
    {u"Length", nullptr, u"Box Length, $181$m:", AnyProperty, nullptr, 0, 1e-6, Endless, false, Function::None},
    {u"AbsCoef", nullptr, u"Absorption Coefficient, 1/cm:", AnyProperty, nullptr, 0, 0, Endless, false, Function::None},
    {u"Spectrum", nullptr, u"Test Spectrum:", AnyProperty, nullptr, 0, 100, 1000, false, Function::Spectrum},
};
const Field CurrentField = {u"Current", nullptr, u"Current, mA:", AnyProperty, nullptr, 0, 0, Endless, false,
                            Function::None};

std::u16string FieldName(const Field &f) {
    Wbuffer caption(f.caption);
    caption.ReplaceCodes(u'$');
    std::u16string name = caption.Str();
    while (!name.empty() && (name.back() == u':' || name.back() == u' '))
        name.pop_back();
    return f.title ? std::u16string(f.title) + u", " + name : name;
}

std::u16string RangeText(const Field &f) {
    if (f.max == Endless)
        return f.minExcluded ? u"above " + FormatCompactText(f.min, 6) : FormatCompactText(f.min, 6) + u" or more";
    return u"between " + FormatCompactText(f.min, 6) + u" and " + FormatCompactText(f.max, 6);
}

// A name as the Functions library gives its functions: not empty, no blank at
// either end, no control character and none of the characters that would end or
// split a value of a parameter string or an argument list.
bool IsFunctionName(std::u16string_view name) {
    if (name.empty() || name.front() == u' ' || name.back() == u' ' || name.front() == u'#')
        return false;
    for (char16_t c : name)
        if (c < 0x20 || c == u';' || c == u'=' || c == u'(' || c == u')')
            return false;
    return true;
}

Function FunctionOf(const Field &f) {
    if (f.function != Function::AsPhosphorReads)
        return f.function;
    return TPhosphor::TakesUserFunction(f.key) ? Function::Named : Function::None;
}

// A reference to a user function of the kind the field takes, as a whole text.
bool IsFunctionReference(std::u16string_view text, Function kind) {
    if (kind == Function::None || text.empty() || text.front() != u'#')
        return false;
    text.remove_prefix(1);
    if (kind == Function::Spectrum) {
        bool suffixed = false;
        for (std::u16string_view arguments : {u"(wl,T)", u"(wl,T,J)"})
            if (!suffixed && text.size() > arguments.size() && text.ends_with(arguments)) {
                text.remove_suffix(arguments.size());
                suffixed = true;
            }
        if (!suffixed)
            return false;
    }
    return IsFunctionName(text);
}

// "" when the text may be the field's value, else the refusal naming the field.
std::u16string CheckText(const std::u16string &value, const Field &f) {
    const std::size_t first = value.find_first_not_of(u" \t");
    if (first == std::u16string::npos)
        return FieldName(f) + u": no value.";
    // The blanks around a value are not read, as around a number.
    const std::u16string_view trimmed =
        std::u16string_view(value).substr(first, value.find_last_not_of(u" \t") - first + 1);
    const Function function = FunctionOf(f);
    if (IsFunctionReference(trimmed, function))
        return u"";
    double x = 0;
    if (!TextToNumber(value, x))
        return FieldName(f) + u": \"" + value +
               (function != Function::None ? u"\" is neither a number nor a user function."
                                           : u"\" is not a number.");
    const bool below = f.minExcluded ? !(x > f.min) : !(x >= f.min);
    if (below || x > f.max)
        return FieldName(f) + u": " + std::u16string(trimmed) + u" is out of range (" + RangeText(f) + u").";
    return u"";
}

// "" when the stored value of the field is acceptable (a missing key is left to
// the builder, which names what is missing).
std::u16string CheckField(const Wstring_base &params, const Field &f) {
    std::u16string value;
    if (!params.GetParam(f.key, value))
        return u"";
    return CheckText(value, f);
}

bool Applies(const Wstring_base &params, const Field &f, int k) {
    if (f.k != AnyProperty && k != -1 && f.k != k)
        return false;
    if (!f.typeKey)
        return true;
    int type = -1;
    return GetDescriptionType(params, f.typeKey, type) && type == f.typeIndex;
}

std::u16string ParamText(const Wstring_base &params, const char16_t *key) {
    std::u16string value;
    params.GetParam(key, value);
    return value;
}

template <std::size_t N>
void CheckTyped(const Field (&fields)[N], const Wstring_base &stored, const TypedFields &typed,
                std::vector<FieldRefusal> &refusals) {
    for (const Field &f : fields) {
        const auto text = typed.find(f.key);
        if (text == typed.end() || text->second == ParamText(stored, f.key))
            continue;
        if (std::u16string refusal = CheckText(text->second, f); !refusal.empty())
            refusals.push_back({f.key, std::move(refusal)});
    }
}

}  // namespace

std::vector<FieldRefusal> RefusedPhosphorFields(const Wstring_base &stored, const TypedFields &typed) {
    std::vector<FieldRefusal> refusals;
    CheckTyped(PhosphorFields, stored, typed, refusals);
    return refusals;
}

std::vector<FieldRefusal> RefusedTestFields(const Wstring_base &stored, const TypedFields &typed) {
    std::vector<FieldRefusal> refusals;
    CheckTyped(TestFields, stored, typed, refusals);
    const Field current[] = {CurrentField};
    CheckTyped(current, stored, typed, refusals);
    return refusals;
}

std::u16string CheckPhosphorFields(const Wstring_base &params, int k) {
    if (k == -1)
        if (std::u16string refusal = TPhosphor::DescriptionRefusal(params); !refusal.empty())
            return refusal;
    for (const Field &f : PhosphorFields) {
        // The concentration enters the volume fraction and the effective index.
        const bool concentration = f.k == 0 && (k == 11 || k == -1);
        if (!concentration && !Applies(params, f, k))
            continue;
        if (std::u16string refusal = CheckField(params, f); !refusal.empty())
            return refusal;
    }
    return u"";
}

std::u16string CheckTestSettings(const Wstring_base &settings) {
    for (const Field &f : TestFields)
        if (std::u16string refusal = CheckField(settings, f); !refusal.empty())
            return refusal;
    std::u16string spectrum;
    settings.GetParam(u"Spectrum", spectrum);
    const std::u16string ofCurrent = u"(wl,T,J)";
    if (spectrum.size() >= ofCurrent.size() && spectrum.compare(spectrum.size() - ofCurrent.size(), ofCurrent.size(),
                                                                ofCurrent) == 0)
        return CheckField(settings, CurrentField);
    return u"";
}

std::u16string CheckPhosphor(const TPhosphor &p) {
    std::u16string refusal = CheckPhosphorFields(p.params, -1);
    // Without the library there is no list to look the names up in.
    if (refusal.empty() && ModuleFunctLib().IsLoaded())
        refusal = p.UserFunctionRefusal();
    // A concentration is needed by every medium the phosphor is in, and the
    // run refuses one that packs the particles beyond the whole volume.
    double conc = 0;
    if (refusal.empty())
        refusal = p.GetConcentration(conc);
    if (refusal.empty())
        refusal = p.ConcentrationRefusal(conc);
    return refusal.empty() ? refusal : u"Phosphor " + p.Name.Str() + u": " + refusal;
}

std::u16string CheckPhosphors(const TPhosphorList &phosphors, const TConversList &media,
                              std::vector<std::u16string> *warnings) {
    for (int i = 0; i < phosphors.Count(); ++i) {
        const TPhosphor &p = phosphors.Item(i);
        const std::u16string refusal = CheckPhosphor(p);
        bool listed = false;
        for (int m = 0; m < media.Count() && !listed; ++m)
            listed = media.Item(m).IndexOfLine(p.Name.Text()) >= 0;
        if (refusal.empty()) {
            // A description outside its theory's range runs, but its figures are not the particles'.
            if (listed && warnings)
                if (const std::u16string range = p.RayleighRangeWarning(); !range.empty())
                    warnings->push_back(u"Phosphor " + p.Name.Str() + u": " + range);
            continue;
        }
        if (listed)
            return refusal;
        if (warnings)
            warnings->push_back(refusal);
    }
    return u"";
}

std::u16string CheckSets(const TPhosphorList &phosphors, const TConversList &media,
                         std::vector<std::u16string> *warnings) {
    if (std::u16string refusal = CheckPhosphors(phosphors, media, warnings); !refusal.empty())
        return refusal;
    if (media.Count() > 0)
        if (std::u16string refusal = CheckTestSettings(media.settings); !refusal.empty())
            return u"Diagnostic of Conversion Medium: " + refusal;
    for (int i = 0; i < media.Count(); ++i) {
        const TConvers &m = media.Item(i);
        for (int j = 0; j < m.lines.Count(); ++j)
            if (phosphors.IndexOf(m.lines.Text(j)) < 0)
                return u"Conversion medium " + m.Name.Str() + u": phosphor " + std::u16string(m.lines.Text(j)) +
                       u" is not in the list of phosphors.";
    }
    return u"";
}
