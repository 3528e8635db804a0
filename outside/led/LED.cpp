// libLED.so: the LED types of a project, their page and the characteristics the
// circuit library asks for, computed with the solver model's LED builders. The
// exports run on the host's window thread or, for the characteristics, on one
// calculation thread at a time; one lock serialises them. Each ends in a
// catch-all.

#include "outside/led/LedPage.h"
#include "outside/led/LedSet.h"
#include "outside/pagekit/HostLink.h"
#include "platform/Export.h"
#include "platform/Utf16.h"
#include "solver/model/SolverChannel.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

// The one state behind the exports. The texts that exports return are kept here, so a returned
// pointer outlives the call; the next call of the same export overwrites its text.
struct Module {
    // Recursive, so a thread already inside an export can enter another one, for instance from a
    // callback that LdCheckData calls while it holds the lock.
    std::recursive_mutex mutex;
    LedSet set;
    pagekit::HostLink host;
    QPointer<TFormLED> page;
    // The page's type while the hub tries another project.
    std::u16string heldName;
    std::u16string namedList;
    std::u16string droppedNames;
    std::u16string compileText;
    std::u16string checkText;
    // A copy of one curve, filled by LdCreateRecord and read point by point by LdGetRecord. Being
    // a copy, it does not change when the type's current curve is rebuilt for another temperature.
    Ttivc record;
    // What each type's current curve and spectrum were last built for: the
    // circuit asks the same point again and again.
    struct BuiltFor {
        // The whole parameter text is kept and compared, so an edited type misses its entry and is
        // rebuilt without anyone reporting the edit. A changed user function does not show in this
        // text, which is why LdReloadFormulas has to call Forget.
        std::u16string parameters;
        double temperatureK = 0;
        double currentMa = 0;
    };
    // Keyed by the type's address. Whatever replaces or removes the types must call Forget
    // afterwards, or a new type at an old address could match an entry that was not made for it.
    std::map<const TLed *, BuiltFor> curves;
    std::map<const TLed *, BuiltFor> spectra;
    // Drops the notes of what was built, not the curves and spectra themselves: these stay in
    // their types until the next request finds no entry and builds them again.
    void Forget() {
        curves.clear();
        spectra.clear();
    }
};

// Made on the first call, not when the library is loaded.
Module &State() {
    static Module module;
    return module;
}

std::string Utf8(const char16_t *text) { return text ? platform::Utf16ToUtf8(text) : std::string(); }

void ShowStop(const std::u16string &text) { State().host.Stop(text, u"LED Characteristics"); }

// The type of number n (from 1), or nullptr.
TLed *TypeAt(std::int32_t n) {
    LedSet &set = State().set;
    // Callers count from 1 and the set from 0: with three types, n = 3 gives Type(2), while 0 and
    // 4 give nullptr.
    return n >= 1 && n <= set.Count() ? &set.Type(n - 1) : nullptr;
}

// The type's characteristic at T as its current curve; nullptr when there is none.
// Tabulated characteristics (IvDesc 2) keep their own blended curve; the curves
// of the model and of the user functions are remembered here.
const Ttivc *CurveAt(std::int32_t n, double temperatureK) {
    // The caller holds the lock. The result points into the type, so a later request for the same
    // type at another temperature overwrites it; whoever needs the curve longer copies it, as
    // LdCreateRecord does.
    TLed *type = TypeAt(n);
    if (!type)
        return nullptr;
    Module &m = State();
    int kind = 0;
    // A type without a readable "IvDesc" counts as not tabulated, so its curve is remembered.
    const bool tabulated = type->parameters.GetParamInt(u"IvDesc", kind) && kind == 2;
    auto built = m.curves.find(type);
    // The curve is reused while the parameter text is the same and the temperature differs by less
    // than the table's tolerance. The point count is tested too, so an entry whose curve has fewer
    // than two points leads to a new build.
    if (!tabulated && built != m.curves.end() && built->second.parameters == type->parameters.Str() &&
        std::abs(built->second.temperatureK - temperatureK) < TIvTable::DefaultTolerance && type->iv.current.N() >= 2)
        return &type->iv.current;
    // Erased before building, because the build may fail after it has touched the current curve.
    // With the entry left in place, the next call could take that remainder for a finished curve.
    m.curves.erase(type);
    BindUserFunctions();
    if (!type->BuildIvCurve(temperatureK))
        return nullptr;
    // Entered after a successful build only. The current has no part in a whole curve, hence the
    // 0.
    if (!tabulated)
        m.curves[type] = {type->parameters.Str(), temperatureK, 0};
    return &type->iv.current;
}

// The type's spectrum at (T, I); nullptr when it cannot be built.
const Tarray_one *SpectrumAt(std::int32_t n, double temperatureK, double currentMa) {
    // Works like CurveAt: the caller holds the lock, and the result points into the type and is
    // overwritten when another operating point is asked for.
    TLed *type = TypeAt(n);
    if (!type)
        return nullptr;
    Module &m = State();
    auto built = m.spectra.find(type);
    // Temperature and current must match exactly here, with no tolerance as for the curves: after
    // a request at 300 K, one at 300.001 K builds the spectrum again.
    if (built != m.spectra.end() && built->second.parameters == type->parameters.Str() &&
        built->second.temperatureK == temperatureK && built->second.currentMa == currentMa && type->spectrum.IsOk)
        return &type->spectrum;
    m.spectra.erase(type);
    BindUserFunctions();
    // BuildSpectrum takes no arguments, so the operating point is handed over in the type and must
    // be set before the call.
    type->evaluationT = temperatureK;
    type->evaluationI = currentMa;
    // A text that is not empty means failure. It is dropped here, and the exports on top of this
    // turn the nullptr into 0.
    if (!type->BuildSpectrum().empty())
        return nullptr;
    m.spectra[type] = {type->parameters.Str(), temperatureK, currentMa};
    return &type->spectrum;
}

// Builds the spectrum and radiation pattern of every type at its own "Temp" and
// "Curr", as a run builds them; the first type that fails and why, else null.
std::pair<const TLed *, std::u16string> FirstSpectrumRefusal() {
    Module &m = State();
    BindUserFunctions();
    // The builds below overwrite the types' spectra with those of their own points, so entries
    // made for other points would no longer be true.
    m.spectra.clear();
    for (int i = 0; i < m.set.Count(); ++i) {
        TLed &type = m.set.Type(i);
        // The first failure ends the loop, so the types after it are not built by this call.
        if (std::u16string error = type.OwnPointFault(); !error.empty())
            return {&type, error};
    }
    return {nullptr, u""};
}

// Reports of the solver's checks land here while a check runs.
std::u16string *checkReport = nullptr;
// Has to be a plain function to serve as the solver's message callback, so it finds its target
// through checkReport. The first line is kept and later ones are ignored, as the report is then no
// longer empty; outside a check the pointer is null and nothing is stored.
void CaptureCheck(const char16_t *line) {
    if (checkReport && checkReport->empty() && line)
        *checkReport = line;
}

}  // namespace

// ---- page and project ------------------------------------------------------------

LUCIDRA_EXPORT void LdShowEditor(void *applicationWindow, void *parentWindow) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        m.host.SetApplicationWindow(applicationWindow);
        // QPointer turns null when Qt destroys the page, for instance together with its parent
        // widget, so a new page is made then instead of docking a dead one.
        if (!m.page)
            m.page = new TFormLED(m.set, ShowStop);
        m.host.Dock(m.page, static_cast<QWidget *>(parentWindow));
    } catch (...) {
    }
}

LUCIDRA_EXPORT void LdOnShowPage() {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        if (m.page)
            m.page->RefreshFunctions();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void LdOnLeavePage() {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        if (m.page)
            m.page->StorePending();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void LdCloseEditor() {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        if (!m.page)
            return;
        // Taken out of the host before it is deleted. The deletion sets the QPointer to null, so
        // the next LdShowEditor makes a new page over the same set.
        m.host.Undock(m.page);
        delete m.page;
    } catch (...) {
    }
}

LUCIDRA_EXPORT void LdClear() {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        // The order matters: the notes hold addresses of the types just removed, and the page must
        // reload from the set once it is empty.
        m.set.Clear();
        m.Forget();
        if (m.page)
            m.page->Reload();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void LdReloadFormulas() {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        // The notes compare parameter texts, which stay the same when the body of a user function
        // changes. Without this, the old curves and spectra would still count as current.
        m.Forget();
        for (int i = 0; i < m.set.Count(); ++i) {
            m.set.Type(i).spectrum.Clear();
            m.set.Type(i).pattern.Clear();
        }
        if (m.page)
            m.page->RefreshFunctions();
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t LdLoadFromFile(const char16_t *file, const char16_t *section) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        std::u16string error;
        std::u16string warnings;
        bool blocked = false;
        // A failed load returns before the notes are dropped and the page is reloaded, so both
        // stay as they are. Warnings are different: they are shown, and the load still counts as a
        // success.
        if (!m.set.Load(Utf8(file), Utf8(section), error, &blocked, &warnings)) {
            ShowStop(error);
            // -1: the section could not be read here and now; nothing says the file is damaged.
            return blocked ? -1 : 0;
        }
        if (!warnings.empty())
            m.host.Warn(warnings, u"LED Characteristics");
        // After the load, since the entries belong to the types as they were before it; the page
        // then reloads from the new set.
        m.Forget();
        if (m.page)
            m.page->Reload();
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT void LdHoldView() {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        // The selection is held by name and not by number, as the same type may have another
        // number after a load. Without a page the name is empty.
        m.heldName = m.page ? m.page->SelectedName() : std::u16string();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void LdReleaseView(std::int32_t kept) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        // With kept equal to 0 the selection is left alone. The held name is dropped in both
        // cases, so it cannot carry over to a later release.
        if (kept && m.page)
            m.page->SelectName(m.heldName);
        m.heldName.clear();
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t LdSaveToFile(const char16_t *file, const char16_t *section) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        // What is typed on the page is saved as if applied.
        if (m.page)
            m.page->StorePending();
        // The caller says what failed: the file may be its temporary, no name for the user.
        std::u16string error;
        return m.set.Save(Utf8(file), Utf8(section), error) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Private, for the project hub: typing on the page, stored without asking.
LUCIDRA_EXPORT const char16_t *LdGetPendingEdit(std::int32_t *asks) {
    // Static, so the returned pointer stays valid after the call, until the next call replaces the
    // text. Without a page the text is empty.
    static std::u16string text;
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        if (asks)
            *asks = 0;
        text = m.page ? m.page->PendingText() : std::u16string();
        return text.c_str();
    } catch (...) {
        return u"";
    }
}

// The answer passed in is not used: typing is stored whatever it says, in keeping with
// LdGetPendingEdit, which sets asks to 0.
LUCIDRA_EXPORT void LdSettlePendingEdit(std::int32_t) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        if (m.page)
            m.page->StorePending();
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t LdGetNChanges() {
    // Pending typing adds one, however much was typed: three stored changes and an unfinished
    // field give 4.
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        // Typing not yet stored is a change too: Exit asks about it.
        return m.set.NChanges() + (m.page && m.page->HasPending() ? 1 : 0);
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT const char16_t *LdGetLEDsList() {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        m.namedList = m.set.NamedList();
        return m.namedList.c_str();
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT const char16_t *LdGetDroppedNames(std::int32_t change) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        m.droppedNames = m.set.DroppedSince(change);
        return m.droppedNames.c_str();
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT std::int32_t LdGetIndexByName(const char16_t *name) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        const int i = name ? m.set.IndexOf(name) : -1;
        // The set's index from 0 becomes a number from 1, so index 0 gives 1. A missing name gives
        // -1, not 0.
        return i < 0 ? -1 : i + 1;
    } catch (...) {
        return -1;
    }
}

// ---- characteristics -------------------------------------------------------------

LUCIDRA_EXPORT const char16_t *LdCompileSpectra() {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        m.compileText.clear();
        // The pair's pointer decides, not its text: a null type means that all were built, and the
        // cleared compileText is returned as "". A failure reads like "name: reason".
        if (const auto [type, error] = FirstSpectrumRefusal(); type)
            m.compileText = type->name + u": " + error;
        return m.compileText.c_str();
    } catch (...) {
        return u"Failed to build the spectra.";
    }
}

LUCIDRA_EXPORT std::int32_t LdCheckData(std::int32_t (*isUsed)(const char16_t *name),
                                        std::int32_t (*diodeOf)(const char16_t *name, std::int32_t *id)) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        if (m.page)
            m.page->StorePending();
        BindUserFunctions();
        // The weighing rebuilds each type's spectrum and curve at its own point.
        m.spectra.clear();
        // Entries left from before would describe spectra and curves that the check has replaced,
        // and later requests would be answered with values for the wrong point.
        m.curves.clear();
        // As the run: a type neither a die nor a diode uses is left out, its
        // fault said and passed.
        std::vector<TLed *> types;
        // The pointers are collected in the set's order, so index i means the same type in this
        // list, in diodes and in the set. The two lambdas below rely on that.
        for (int i = 0; i < m.set.Count(); ++i)
            types.push_back(&m.set.Type(i));
        // The circuit answers 1 when it drives the dice (its run uses the
        // type), 2 when only its own run does.
        std::vector<std::optional<int>> diodes(types.size());
        bool circuitRuns = false;
        for (std::size_t i = 0; i < types.size(); ++i) {
            std::int32_t id = 0;
            // Without the callback each type counts as not used by a diode. The id is recorded for
            // any answer other than 0, so both 1 and 2 mark the type as a diode's.
            const std::int32_t answer = diodeOf ? diodeOf(types[i]->name.c_str(), &id) : 0;
            if (answer != 0)
                diodes[i] = id;
            // One answer of 1 is enough for the whole circuit: answers 2, 1, 0 give true, while 2,
            // 2, 0 give false.
            circuitRuns = circuitRuns || answer == 1;
        }
        // Without isUsed every type counts as used, so none is passed over for being unused by a
        // die.
        const LedTypeFaults faults = FindLedTypeFaults(
            types, [&](int i) { return !isUsed || isUsed(m.set.Type(i).name.c_str()) != 0; },
            [&](int i) { return diodes[static_cast<std::size_t>(i)]; }, circuitRuns);
        std::u16string warnings;
        for (const std::u16string &warning : faults.warnings)
            warnings += (warnings.empty() ? u"" : u"\n") + warning;
        // Warnings come before the refusal, so the user sees them even when the check ends with 0.
        // All of them share one box, one to a line.
        if (!warnings.empty())
            m.host.Warn(warnings, u"LED Characteristics");
        if (!faults.refusal.empty()) {
            ShowStop(faults.refusal);
            return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT double LdGetWaveLength(std::int32_t type, double temperatureK, double currentMa) {
    try {
        std::lock_guard lock(State().mutex);
        const Tarray_one *spectrum = SpectrumAt(type, temperatureK, currentMa);
        // 0 stands for "no spectrum", whether the type is unknown, the build failed or there are
        // no values. It also keeps max_element from running on an empty range, whose end must not
        // be used as a peak.
        if (!spectrum || !spectrum->HasValues())
            return 0;
        // Among equal maxima the first one is taken, thus the one with the lowest index; XAt then
        // turns the index into its position on the axis.
        const auto peak = std::max_element(spectrum->values.begin(), spectrum->values.end());
        return spectrum->XAt(static_cast<int>(peak - spectrum->values.begin()));
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT double LdGetSpectrum(std::int32_t type, double wavelengthNm, double temperatureK, double currentMa) {
    try {
        std::lock_guard lock(State().mutex);
        const Tarray_one *spectrum = SpectrumAt(type, temperatureK, currentMa);
        // Written as a negated range test so that a NaN wavelength also gives 0. Outside the
        // spectrum's limits the answer is 0 and nothing is extrapolated.
        if (!spectrum || !(wavelengthNm >= spectrum->min && wavelengthNm <= spectrum->max))
            return 0;
        return spectrum->Value(wavelengthNm);
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t LdGetCharacteristic(std::int32_t type, double currentMa, double temperatureK,
                                                double *voltage, double *powerMw, double *wpe) {
    try {
        std::lock_guard lock(State().mutex);
        double v = 0, p = 0, e = 0, slope = 0;
        // The code tells the failures apart: -1 for an unknown type, IvEmpty when the type has no
        // curve at this temperature, otherwise whatever AtCurrent reports.
        std::int32_t code = -1;
        if (TypeAt(type)) {
            const Ttivc *curve = CurveAt(type, temperatureK);
            // AtCurrent fills voltage, efficiency, power and slope in this order, which differs
            // from the order of this export's own parameters. The slope is not passed on.
            code = curve ? curve->AtCurrent(currentMa, v, e, p, slope) : IvEmpty;
        }
        // Each output may be null. For an unknown type or a missing curve the outputs are still
        // written, as zeros, so a caller has to look at the code to tell such a zero from a real
        // one.
        if (voltage)
            *voltage = v;
        if (powerMw)
            *powerMw = p;
        if (wpe)
            *wpe = e;
        return code;
    } catch (...) {
        return -1;
    }
}

LUCIDRA_EXPORT const char16_t *LdCheckCharacteristic(std::int32_t type, double temperatureK) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        m.checkText.clear();
        TLed *led = TypeAt(type);
        if (!led)
            return m.checkText.assign(u"LED type not found.").c_str();
        const Ttivc *curve = CurveAt(type, temperatureK);
        // The reason comes from the type itself, because CurveAt reports a failed build by nullptr
        // alone.
        if (!curve)
            return m.checkText.assign(led->error).c_str();
        FillCatalogOnce();
        Ttivc copy;
        // Validate works on a copy, so nothing it may change reaches the curve that CurveAt
        // remembers and later requests reuse.
        copy.CopyFrom(*curve);
        std::u16string report;
        checkReport = &report;
        // The message callback is shared by the whole solver model, so the one in force is kept
        // and put back right after the check. Until then, messages go to CaptureCheck and into the
        // local report.
        const SolverMessageCallback previous = MessageCallback();
        SetMessageCallback(CaptureCheck);
        const bool valid = copy.Validate(led->name);
        SetMessageCallback(previous);
        checkReport = nullptr;
        // The first message explains the refusal; the fixed text stands in when Validate said
        // nothing. A valid curve leaves checkText empty, even if messages came in.
        if (!valid)
            m.checkText = report.empty() ? u"Invalid characteristic." : report;
        return m.checkText.c_str();
    } catch (...) {
        return u"Failed to check the characteristic.";
    }
}

LUCIDRA_EXPORT std::int32_t LdCheckMonotonIVC(std::int32_t type) {
    try {
        std::lock_guard lock(State().mutex);
        TLed *led = TypeAt(type);
        if (!led)
            return 0;
        int kind = 0;
        led->parameters.GetParamInt(u"IvDesc", kind);
        Ttivc copy;
        // For tabulated characteristics each stored curve is tested, and one that is not monotonic
        // is enough for 0. The blended curve of a single temperature would not show which of its
        // sources fails. A table without curves gives 0 as well.
        if (kind == 2) {
            if (led->iv.Count() == 0)
                return 0;
            for (int c = 0; c < led->iv.Count(); ++c) {
                copy.CopyFrom(led->iv.Curve(c));
                if (!copy.IsMonotonic())
                    return 0;
            }
            return 1;
        }
        double t = 300;
        // Set again after a failed read, so the fallback of 300 K holds whatever the call left in
        // t.
        if (!led->parameters.GetParamDouble(u"Temp", t))
            t = 300;
        const Ttivc *curve = CurveAt(type, t);
        if (!curve)
            return 0;
        copy.CopyFrom(*curve);
        return copy.IsMonotonic() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT double LdGetCurrent(std::int32_t type, double voltage, double temperatureK) {
    try {
        std::lock_guard lock(State().mutex);
        const Ttivc *curve = CurveAt(type, temperatureK);
        double current = 0;
        // Failure is -1, because 0 is a possible current. An unknown type ends here too, as
        // CurveAt returns nullptr for it.
        if (!curve || curve->CurrentAtVoltage(voltage, current) == IvEmpty)
            return -1;
        return current;
    } catch (...) {
        return -1;
    }
}

LUCIDRA_EXPORT double LdGetCurrentDerivative(std::int32_t type, double voltage, double temperatureK) {
    try {
        std::lock_guard lock(State().mutex);
        const Ttivc *curve = CurveAt(type, temperatureK);
        if (!curve || curve->N() < 2)
            return 0;
        // The interval holding U; the end intervals reach beyond the curve.
        int k = 1;
        // With V = 2, 3, 4 a voltage of 3.5 moves k from 1 to 2 and selects the interval from 3 to
        // 4. Exactly 3 selects it as well, since a point belongs to the interval above it. A
        // voltage of 9 also stops at k = 2, so the last slope goes on beyond the curve.
        while (k < curve->N() - 1 && voltage >= curve->V[static_cast<std::size_t>(k)])
            ++k;
        const auto hi = static_cast<std::size_t>(k), lo = hi - 1;
        const double dv = curve->V[hi] - curve->V[lo];
        // At or below the first point the derivative is 0, so the first interval's slope is not
        // continued downwards.
        if (voltage <= curve->V[0])
            return 0;
        // The result is in mA per volt: a rise from 10 to 30 mA between 3 and 4 V gives 20. Points
        // with equal or falling voltage give 0, which avoids a division by zero.
        return dv > 1e-16 ? (curve->I[hi] - curve->I[lo]) / dv : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT double LdLedEnergy(std::int32_t type, double currentMa, double temperatureK) {
    try {
        double v = 0, p = 0, e = 0;
        // No lock is taken here, as LdGetCharacteristic takes it for its whole run and the results
        // land in local variables.
        const std::int32_t code = LdGetCharacteristic(type, currentMa, temperatureK, &v, &p, &e);
        return code == -1 || code == IvEmpty ? 0 : p;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT double LdGetDeltaTemperature(std::int32_t type, double currentMa, double temperatureK,
                                            double thermalResistanceKPerW) {
    try {
        // The electrical power less the emitted light is the heat: 3 V at 350 mA is 1050 mW, and
        // with 450 mW of light 600 mW remain. That is 0.6 W, which at 10 K/W makes a rise of 6 K.
        double v = 0, p = 0, e = 0;
        const std::int32_t code = LdGetCharacteristic(type, currentMa, temperatureK, &v, &p, &e);
        if (code == -1 || code == IvEmpty)
            return 0;
        // mW to W.
        return (v * currentMa - p) * 1e-3 * thermalResistanceKPerW;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t LdCreateRecord(std::int32_t type, double temperatureK) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        // Cleared first, so that after a failure the record is empty and LdGetRecord refuses every
        // index instead of giving points of an earlier type.
        m.record.Clear();
        const Ttivc *curve = CurveAt(type, temperatureK);
        if (!curve)
            return 0;
        m.record.CopyFrom(*curve);
        // The number of points is the upper bound for the reading loop: LdGetRecord is then called
        // with k from 0 to this number less one.
        return m.record.N();
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t LdGetRecord(std::int32_t k, double *currentMa, double *voltage, double *powerMw,
                                        double *wpe) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        // Points count from 0, unlike the types: a record of five points takes k from 0 to 4. A
        // refused index leaves the outputs untouched.
        if (k < 0 || k >= m.record.N())
            return 0;
        const auto at = static_cast<std::size_t>(k);
        if (currentMa)
            *currentMa = m.record.I[at];
        if (voltage)
            *voltage = m.record.V[at];
        if (powerMw)
            *powerMw = m.record.P[at];
        if (wpe)
            *wpe = m.record.WPE[at];
        return 1;
    } catch (...) {
        return 0;
    }
}
