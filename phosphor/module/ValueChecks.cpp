#include "phosphor/module/ValueChecks.h"

#include "phosphor/model/Convers.h"
#include "phosphor/model/PhosphorList.h"
#include "phosphor/services/Wstring.h"

#include <cmath>
#include <limits>

namespace {

constexpr double Endless = std::numeric_limits<double>::infinity();
constexpr int AnyProperty = -2;

// One field of a panel: its key, the panel's title and the field's caption, the
// description it belongs to (none: always), its range and whether a user
// function may stand in its place.
struct Field {
    const char16_t *key;
    const char16_t *title;  // nullptr: the caption alone names it
    const char16_t *caption;
    int k;                  // property number, AnyProperty for every one
    const char16_t *typeKey;
    int typeIndex;
    double min, max;
    bool minExcluded;
    bool function;
};

const Field PhosphorFields[] = {
    {u"Temperature", nullptr, u"T, K:", AnyProperty, nullptr, 0, 0, Endless, true, false},
    {u"Conc", u"Concentration", u"Np, 1/cm$179$:", 0, nullptr, 0, 0, Endless, false, false},
    {u"EmSpMax", u"Emission Spectrum", u"$955$max, nm:", 1, u"EmSpType", 0, 100, 1000, false, true},
    {u"EmSpD1", u"Emission Spectrum", u"$916$1, nm:", 1, u"EmSpType", 0, 1, 1000, false, true},
    {u"EmSpD2", u"Emission Spectrum", u"$916$2, nm:", 1, u"EmSpType", 0, 1, 1000, false, true},
    {u"QEffC", u"Quantum Efficiency", u"$951$, [0-1]:", 2, u"QEffType", 0, 0, 1, false, false},
    {u"QEffNu0", u"Quantum Efficiency", u"$951$o, [0-1]:", 2, u"QEffType", 1, -0.01, 1.01, false, false},
    {u"QEffT1", u"Quantum Efficiency", u"T1, K:", 2, u"QEffType", 1, 0, 100000, false, false},
    {u"QEffT2", u"Quantum Efficiency", u"T2, K:", 2, u"QEffType", 1, 1, 1000, false, false},
    {u"RIndMtC", u"Refractive Index of Matrix", u"n:", 7, u"RIndMtType", 0, 0.1, 100, false, false},
    {u"SDstrM", u"Size Distribution of Particles", u"ro, $181$m:", 8, u"SDstrType", 0, 0.001, 900, false, false},
    {u"SDstrW", u"Size Distribution of Particles", u"$963$, $181$m:", 8, u"SDstrType", 0, 0.001, 100, false, false},
    {u"RIndPhC", u"Refractive Index of Particles", u"n:", 9, u"RIndPhType", 0, 0.1, 100, false, false},
    {u"AbsCfMax", u"Absorption Coefficient of Particles", u"$955$max, nm:", 10, u"AbsCfType", 0, 100, 1000, false,
     true},
    {u"AbsCfD1", u"Absorption Coefficient of Particles", u"$916$1, nm:", 10, u"AbsCfType", 0, 1, 1000, false, true},
    {u"AbsCfD2", u"Absorption Coefficient of Particles", u"$916$2, nm:", 10, u"AbsCfType", 0, 1, 1000, false, true},
    {u"AbsCfC", u"Absorption Coefficient of Particles", u"$945$o, 1/cm:", 10, nullptr, 0, 0, Endless, false, false},
    {u"AbsCfWl", u"Absorption Coefficient of Particles", u"$955$o, nm:", 10, nullptr, 0, 0, Endless, true, false},
};

const Field TestFields[] = {
    {u"NRays", nullptr, u"Number of Rays:", AnyProperty, nullptr, 0, 10, 2147483647, false, false},
    {u"Temp", nullptr, u"Temperature, K:", AnyProperty, nullptr, 0, 100, 800, false, false},
    {u"Length", nullptr, u"Box Length, $181$m:", AnyProperty, nullptr, 0, 1e-6, Endless, false, false},
    {u"AbsCoef", nullptr, u"Absorption Coefficient, 1/cm:", AnyProperty, nullptr, 0, 0, Endless, false, false},
    {u"Spectrum", nullptr, u"Test Spectrum:", AnyProperty, nullptr, 0, 100, 1000, false, true},
};
const Field CurrentField = {u"Current", nullptr, u"Current, mA:", AnyProperty, nullptr, 0, 0, Endless, false, false};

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

// "" when the stored value of the field is acceptable (a missing key is left to
// the builder, which names what is missing).
std::u16string CheckField(const Wstring_base &params, const Field &f) {
    std::u16string value;
    if (!params.GetParam(f.key, value))
        return u"";
    const std::size_t first = value.find_first_not_of(u" \t");
    if (first == std::u16string::npos)
        return FieldName(f) + u": no value.";
    if (f.function && value[first] == u'#')
        return u"";
    double x = 0;
    if (!TextToNumber(value, x))
        return FieldName(f) + u": \"" + value + (f.function ? u"\" is neither a number nor a user function."
                                                            : u"\" is not a number.");
    const bool below = f.minExcluded ? !(x > f.min) : !(x >= f.min);
    if (below || x > f.max)
        return FieldName(f) + u": " + value.substr(first, value.find_last_not_of(u" \t") - first + 1) +
               u" is out of range (" + RangeText(f) + u").";
    return u"";
}

bool Applies(const Wstring_base &params, const Field &f, int k) {
    if (f.k != AnyProperty && k != -1 && f.k != k)
        return false;
    if (!f.typeKey)
        return true;
    int type = -1;
    return params.GetParamInt(f.typeKey, type) && type == f.typeIndex;
}

std::u16string ParamText(const Wstring_base &params, const char16_t *key) {
    std::u16string value;
    params.GetParam(key, value);
    return value;
}

template <std::size_t N>
void KeepRefused(const Field (&fields)[N], const Wstring_base &stored, Wstring_base &edited,
                 std::vector<FieldRefusal> &refusals) {
    for (const Field &f : fields) {
        const std::u16string before = ParamText(stored, f.key);
        if (ParamText(edited, f.key) == before)
            continue;
        if (std::u16string refusal = CheckField(edited, f); !refusal.empty()) {
            refusals.push_back({f.key, std::move(refusal)});
            edited.SetParam(f.key, before.c_str());
        }
    }
}

}  // namespace

std::vector<FieldRefusal> KeepRefusedPhosphorFields(const Wstring_base &stored, Wstring_base &edited) {
    std::vector<FieldRefusal> refusals;
    KeepRefused(PhosphorFields, stored, edited, refusals);
    return refusals;
}

std::vector<FieldRefusal> KeepRefusedTestFields(const Wstring_base &stored, Wstring_base &edited) {
    std::vector<FieldRefusal> refusals;
    KeepRefused(TestFields, stored, edited, refusals);
    const Field current[] = {CurrentField};
    KeepRefused(current, stored, edited, refusals);
    return refusals;
}

std::u16string CheckPhosphorFields(const Wstring_base &params, int k) {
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

std::u16string CheckSets(const TPhosphorList &phosphors, const TConversList &media) {
    for (int i = 0; i < phosphors.Count(); ++i) {
        const TPhosphor &p = phosphors.Item(i);
        std::u16string refusal = CheckPhosphorFields(p.params, -1);
        // A concentration is needed by every medium the phosphor is in.
        double conc = 0;
        if (refusal.empty())
            refusal = p.GetConcentration(conc);
        if (!refusal.empty())
            return u"Phosphor " + p.Name.Str() + u": " + refusal;
    }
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
