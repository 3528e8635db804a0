/*
 * Loads outside shared libraries at run time and turns calls on C++ objects into calls through
 * function addresses looked up by name. Each binder's Load hands a table of entry names to
 * LoadEntries, which fills the shared entry list; the wrappers then fetch an address through
 * Entry, cast it to the expected signature and call it, or fall back to a neutral result when it
 * is null. Load must therefore succeed before a wrapper has any effect. The user-function binder
 * adds a numeric evaluator on top, which sets variables, executes a function point by point and
 * returns its error text from one reused buffer, and a cached list of function names.
 */
#include "phosphor/services/Binders.h"

#include "phosphor/services/Module.h"
#include "platform/Utf16.h"

#include <dlfcn.h>

#include <cmath>
#include <string>

namespace {

// Entry signatures of the user-function library (texts zero-terminated UTF-16,
// flags as 32-bit integers, nonzero for true).
using FnCompileFn = std::int32_t (*)();
using FnGetFuncIndexFn = std::int32_t (*)(const char16_t *name);
using FnIsFuncCompiledFn = const char16_t *(*)(const char16_t *name);
using FnSetGlobalVarFn = std::int32_t (*)(std::int32_t group, const char16_t *name, double value);
using FnExecuteByIndexFn = double (*)(std::int32_t index);
using FnGetNChangesFn = std::int32_t (*)();
using FnFuncListByGroupFn = const char16_t *(*)(std::int32_t group);
using FnLoadFromFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
using FnGetLoadErrorFn = const char16_t *(*)();

// Dialog and Comm entries that the library calls.
using DlgBoxFn = std::int32_t (*)(void *owner, const char16_t *text, const char16_t *caption);
using DlgSetHandleMainFn = std::int32_t (*)(void *applicationWindow);
using CmRegWindowAsParentFitFn = std::int32_t (*)(void *window, void *parent);
using CmShowWaitPanelFn = std::int32_t (*)(const char16_t *text);
using CmSetWaitPanelProgressFn = std::int32_t (*)(std::int32_t percent);
using CmVoidFn = std::int32_t (*)();

}  // namespace

const char *LibraryPath(const char *fileName, const char *path) {
    // One buffer for the module (not per thread: a per-thread string would keep
    // the library loaded after its host has unloaded it).
    static std::string buffer;
    // Both arguments may point into the buffer of an earlier call: the new text is built
    // completely in temporaries before the buffer is replaced. A null path counts as empty, which
    // gives "/" and the file name.
    std::string p = path ? path : "";
    std::size_t slash = p.rfind('/');
    // For example, "Comm.so" with "/opt/host/main.so" gives "/opt/host/Comm.so".
    buffer = (slash == std::string::npos ? p : p.substr(0, slash)) + "/" + (fileName ? fileName : "");
    return buffer.c_str();
}

// ---- TVirtualLib ---------------------------------------------------------------

void TVirtualLib::Unload() {
    // The stored addresses point into the library, so they are dropped together with it. The state
    // and file name stay as the last load left them, so after an unload only the loaded flag tells
    // that nothing is bound.
    library.Unload();
    entries.clear();
    loaded = false;
}

void TVirtualLib::SetFileName(const std::string &path) {
    // "/opt/host/Comm.so" is kept as "Comm.so"; a path ending in "/" gives an empty name.
    std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    fileName.Assign(platform::Utf8ToUtf16(name).c_str());
}

void *TVirtualLib::Entry(const char *name) const {
    if (!loaded)
        return nullptr;
    // An optional entry that the library lacks is listed with a null address, so callers get the
    // same nullptr for it as for an unknown name and need only one test.
    for (const auto &[entryName, address] : entries)
        if (entryName == name)
            return address;
    return nullptr;
}

bool TVirtualLib::LoadEntries(const std::string &path, const EntrySpec *specs, std::size_t nSpecs) {
    // Any earlier library is released first, even if the new one then fails to load. This also
    // clears the loaded flag, which the failure returns below rely on.
    Unload();
    // Set before loading, so that a failed load can still be reported by file name.
    SetFileName(path);
    state = Bound;
    if (!library.Load(path)) {
        state = LoadFailed;
        return false;
    }
    for (std::size_t i = 0; i < nSpecs; ++i) {
        void *address = library.Symbol(specs[i].name);
        // Only a missing required entry rejects the library; a missing optional one is stored as
        // null below.
        if (!address && specs[i].required) {
            library.Unload();
            // Entries resolved before the missing one would otherwise keep addresses into a
            // library that has been released.
            entries.clear();
            state = EntryMissing;
            return false;
        }
        entries.emplace_back(specs[i].name, address);
    }
    // Set last, because Entry answers nullptr until the whole table has been accepted.
    loaded = true;
    return true;
}

// ---- TDialogLib ----------------------------------------------------------------

bool TDialogLib::Load(const std::string &path) {
    // Entries without a wrapper in this class are required as well: a library lacking one of them
    // is refused as a whole.
    static constexpr EntrySpec Specs[] = {
        {"DlgInformation", true},  {"DlgInformationAutoHide", true},
        {"DlgStop", true},         {"DlgExclamation", true},
        {"DlgYesNo", true},        {"DlgYesNoExclamation", true},
        {"DlgYesNoCancel", true},  {"DlgPrintYesNo", true},
        {"DlgTerminateYesNo", true}, {"DlgYesNoYesToAllNoToAll", true},
        {"DlgSetHandleMain", true}, {"IsRealInString", true}};
    return LoadEntries(path, Specs, std::size(Specs));
}

bool TDialogLib::ReportLoadState() const {
    // A load that succeeded and was later unloaded reports nothing here, yet still returns false.
    if (state == LoadFailed)
        ReportMessage("ER", u"#ER_LNF", fileName.Text(), u"");
    else if (state == EntryMissing)
        ReportMessage("ER", u"#ER_FLL", fileName.Text(), u"");
    return loaded;
}

void TDialogLib::Stop(const char16_t *text, const char16_t *caption) {
    // Null texts become empty ones, so the library receives a valid string in each case. The owner
    // is read at the time of the call, so a change of ownerWindow applies from the next box on.
    if (auto fn = reinterpret_cast<DlgBoxFn>(Entry("DlgStop")))
        fn(ownerWindow, text ? text : u"", caption ? caption : u"");
}

void TDialogLib::Exclamation(const char16_t *text, const char16_t *caption) {
    if (auto fn = reinterpret_cast<DlgBoxFn>(Entry("DlgExclamation")))
        fn(ownerWindow, text ? text : u"", caption ? caption : u"");
}

int TDialogLib::YesNoExclamation(const char16_t *text, const char16_t *caption) {
    auto fn = reinterpret_cast<DlgBoxFn>(Entry("DlgYesNoExclamation"));
    // NotBound is negative, so a caller testing for 0 or more does not take an unbound library for
    // a yes.
    return fn ? fn(ownerWindow, text ? text : u"", caption ? caption : u"") : NotBound;
}

// Passes the window to the library only; ownerWindow is separate and has to be set by the caller.
void TDialogLib::SetHandleMain(void *applicationWindow) {
    if (auto fn = reinterpret_cast<DlgSetHandleMainFn>(Entry("DlgSetHandleMain")))
        fn(applicationWindow);
}

// ---- TCommLib ------------------------------------------------------------------

bool TCommLib::Load(const std::string &path) {
    // The entries marked false may be absent without the load failing; Halt then quietly does
    // nothing.
    static constexpr EntrySpec Specs[] = {
        {"CmRegWindowAsParentFit", true}, {"CmRegWindowAsParent", true},
        {"CmUnRegWindow", true},          {"CmShowProgress", true},
        {"CmBeginCounts", true},          {"CmEndCounts", true},
        {"CmCanClose", true},             {"CmShowWaitPanel", true},
        {"CmHideWaitPanel", true},        {"CmAnimation", true},
        {"CmSetWaitPanelProgress", true}, {"CmIsWaitPanelVisible", true},
        {"CmAddProcOnMessage", true},     {"CmAddProcOnKeybord", true},
        {"CmHalt", false},                {"CmStoreMainHandle", true},
        {"CmStartComm", true},            {"CmStopComm", true},
        {"CmFitWindows", true},           {"CmProcessTimer", false},
        {"CmPaintCaptions", false}};
    return LoadEntries(path, Specs, std::size(Specs));
}

void TCommLib::RegWindowAsParentFit(void *window, void *parent) {
    if (auto fn = reinterpret_cast<CmRegWindowAsParentFitFn>(Entry("CmRegWindowAsParentFit")))
        fn(window, parent);
}

void TCommLib::ShowWaitPanel(const char16_t *text) {
    if (auto fn = reinterpret_cast<CmShowWaitPanelFn>(Entry("CmShowWaitPanel")))
        fn(text ? text : u"");
}

void TCommLib::SetWaitPanelProgress(int percent) {
    // The value is passed on as given, without clamping.
    if (auto fn = reinterpret_cast<CmSetWaitPanelProgressFn>(Entry("CmSetWaitPanelProgress")))
        fn(percent);
}

void TCommLib::HideWaitPanel() {
    if (auto fn = reinterpret_cast<CmVoidFn>(Entry("CmHideWaitPanel")))
        fn();
}

void TCommLib::BeginCounts() {
    if (auto fn = reinterpret_cast<CmVoidFn>(Entry("CmBeginCounts")))
        fn();
}

void TCommLib::EndCounts() {
    if (auto fn = reinterpret_cast<CmVoidFn>(Entry("CmEndCounts")))
        fn();
}

void TCommLib::Halt() {
    if (auto fn = reinterpret_cast<CmVoidFn>(Entry("CmHalt")))
        fn();
}

// ---- TFunctLib -----------------------------------------------------------------

bool TFunctLib::Load(const std::string &path) {
    static constexpr EntrySpec Specs[] = {
        {"FnShowFuncEditor", true}, {"FnAddGroup", true},        {"FnGetNChanges", true},
        {"FnCompile", true},        {"FnIsFuncCompiled", true},  {"FnGetFuncIndex", true},
        {"FnSetGlobalVar", true},   {"FnExecuteByIndex", true},  {"FnFuncListByGroup", true},
        {"FnLoadFromFile", true},   {"FnSaveToFile", true},      {"FnSetActiveLayout", true},
        {"FnShowFuncEditorModal", true}, {"FnGetLoadError", false}};
    // Binding comes first because the call below finds the OpenMP runtime only once something has
    // loaded it. Its result is ignored, so a library that does not bring in that runtime still
    // counts as loaded.
    const bool ok = LoadEntries(path, Specs, std::size(Specs));
    // The expression engine of the user-function libraries brings in the OpenMP
    // runtime, which leaks and uses up static TLS when it is unloaded and loaded
    // again: the copy already loaded stays for the life of the process (NOLOAD
    // loads nothing).
    if (ok)
        dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return ok;
}

bool TFunctLib::Compile() {
    auto fn = reinterpret_cast<FnCompileFn>(Entry("FnCompile"));
    // False covers both an unbound library and a zero answer from it.
    return fn && fn() != 0;
}

int TFunctLib::FuncIndex(const char16_t *name) {
    auto fn = reinterpret_cast<FnGetFuncIndexFn>(Entry("FnGetFuncIndex"));
    return fn ? fn(name ? name : u"") : -1;
}

std::u16string TFunctLib::CompileState(const char16_t *name) {
    auto fn = reinterpret_cast<FnIsFuncCompiledFn>(Entry("FnIsFuncCompiled"));
    if (!fn)
        return u"Library not found.";
    const char16_t *state = fn(name ? name : u"");
    // The text is copied into the returned string, so the caller does not depend on the library's
    // own buffer.
    return state ? state : u"";
}

std::u16string TFunctLib::UseRefusal(const std::u16string &name) {
    // Valid indexes start at 1 here: 0 is refused as well as the -1 of an unbound library, which
    // is thus reported as a function not found.
    if (FuncIndex(name.c_str()) <= 0)
        return FormatPattern(u"Function with name %ls not found.", {name});
    // Any non-empty state refuses the function; the detailed reason is replaced by the general
    // message.
    if (!CompileState(name.c_str()).empty())
        return FormatPattern(u"Function %ls not compiled.", {name});
    return u"";
}

bool TFunctLib::SetGlobalVar(int group, const char16_t *name, double value) {
    auto fn = reinterpret_cast<FnSetGlobalVarFn>(Entry("FnSetGlobalVar"));
    return fn && fn(group, name ? name : u"", value) != 0;
}

double TFunctLib::Execute(int index) {
    auto fn = reinterpret_cast<FnExecuteByIndexFn>(Entry("FnExecuteByIndex"));
    return fn ? fn(index) : 0;
}

int TFunctLib::NChanges() {
    auto fn = reinterpret_cast<FnGetNChangesFn>(Entry("FnGetNChanges"));
    return fn ? fn() : 0;
}

bool TFunctLib::LoadFromFile(const char16_t *file, const char16_t *section) {
    auto fn = reinterpret_cast<FnLoadFromFileFn>(Entry("FnLoadFromFile"));
    // After false, LoadError may give the reason, if the library has that optional entry.
    return fn && fn(file ? file : u"", section ? section : u"") != 0;
}

std::u16string TFunctLib::LoadError() {
    auto fn = reinterpret_cast<FnGetLoadErrorFn>(Entry("FnGetLoadError"));
    const char16_t *text = fn ? fn() : nullptr;
    return text ? text : u"";
}

const char16_t *TFunctLib::EvaluateOnGrid(const Wstring_base &parameters, const char16_t *variables,
                                          double *values, int nValues) {
    // The null x is never read, since the grid flag makes the abscissae come from Xmin and Step.
    return Evaluate(parameters, variables, nullptr, values, nValues, true);
}

const char16_t *TFunctLib::EvaluateAt(const Wstring_base &parameters, const char16_t *variables,
                                      const double *x, double *values, int nValues) {
    return Evaluate(parameters, variables, x, values, nValues, false);
}

// Works in a fixed order: parse, check the bounds, check the function, set the further variables,
// then run the points. Every outcome is written to the shared work buffer, so a caller that needs
// the text longer must copy it. Variables already set in the library are not restored on return,
// whether it succeeds or fails.
const char16_t *TFunctLib::Evaluate(const Wstring_base &parameters, const char16_t *variables,
                                    const double *x, double *values, int nValues, bool onGrid) {
    int group = 0, n = 0;
    double step = 0, xMin = 0;
    std::u16string funct, var;
    bool ok = parameters.GetParamInt(u"Group", group) && parameters.GetParam(u"Funct", funct) &&
              parameters.GetParamInt(u"N", n);
    // Step and Xmin are required only on a grid; at given abscissae they may be missing from the
    // text.
    if (ok && onGrid)
        ok = parameters.GetParamDouble(u"Step", step) && parameters.GetParamDouble(u"Xmin", xMin);
    ok = ok && parameters.GetParam(u"Var", var);
    // N must fit the caller's array: the text may come from a file.
    if (!ok || n < 0 || n >= nValues || !values || (!onGrid && !x)) {
        work.Assign(u"Invalid parametr string.");
        return work.Text();
    }
    if (const std::u16string refusal = UseRefusal(funct); !refusal.empty()) {
        work.Assign(refusal.c_str());
        return work.Text();
    }
    const int index = FuncIndex(funct.c_str());
    // Further variables: each "name=value;" pair in turn; a last pair without its
    // ";" is not set.
    std::u16string_view rest(variables ? variables : u"");
    // With "A=2;B;C=3", A is set to 2, B has no "=" and is set to 0, and C is skipped for want of
    // a closing ";". Names are used as written, spaces included.
    for (std::size_t close = rest.find(u';'); close != std::u16string_view::npos;
         close = rest.find(u';')) {
        std::u16string_view pair = rest.substr(0, close);
        rest.remove_prefix(close + 1);
        std::size_t eq = pair.find(u'=');
        std::u16string name(pair.substr(0, eq));
        double value = eq == std::u16string_view::npos ? 0 : TextToDouble(pair.substr(eq + 1));
        if (!SetGlobalVar(group, name.c_str(), value)) {
            work.Assign(FormatPattern(u"Variable %ls not found.", {name}).c_str());
            return work.Text();
        }
    }
    // Setting the first abscissa once up front checks that the running variable exists, so the
    // loop can ignore the result of each later set. Index 0 is valid because N is at least 0.
    const double first = onGrid ? xMin : x[0];
    if (!SetGlobalVar(group, var.c_str(), first)) {
        work.Assign(FormatPattern(u"Variable %ls not found.", {var}).c_str());
        return work.Text();
    }
    // N = 0 still evaluates one point.
    for (int i = 0; i <= n; ++i) {
        // Each abscissa is computed from i rather than by repeated addition, so rounding errors do
        // not build up: Xmin = 1, Step = 0.5, N = 2 gives 1, 1.5 and 2. Being set after the
        // further variables, it overrides a pair of the same name.
        SetGlobalVar(group, var.c_str(), onGrid ? xMin + i * step : x[i]);
        const double v = Execute(index);
        // The run stops at the first infinity or NaN; earlier values stay written and the rest of
        // the array is untouched.
        if (!std::isfinite(v)) {
            work.Assign(FormatPattern(u"Invalid value of function %ls.", {funct}).c_str());
            return work.Text();
        }
        values[i] = v;
    }
    work.Assign(u"");
    return work.Text();
}

int TFunctLib::FunctionList(int group) {
    auto fn = reinterpret_cast<FnFuncListByGroupFn>(Entry("FnFuncListByGroup"));
    // The names from an earlier call stay in place when the library is unbound.
    if (!fn)
        return 0;
    const int changes = NChanges();
    // Both the change counter and the group must match, since one list serves whichever group was
    // asked for last. ResetNameCache sets the group to -1, so the next request for a group
    // numbered 0 or more rebuilds the list.
    if (changes == cachedChanges && group == cachedGroup)
        return 0;
    cachedChanges = changes;
    cachedGroup = group;
    names.Clear();
    const char16_t *list = fn(group);
    std::u16string_view rest(list ? list : u"");
    for (std::size_t close = rest.find(u';'); close != std::u16string_view::npos;
         close = rest.find(u';')) {
        std::u16string name = u"#";
        name += rest.substr(0, close);
        rest.remove_prefix(close + 1);
        // A size of 1 is the bare "#" of an empty name, which is dropped. "Peak;;Line;Tail" gives
        // "#Peak" and "#Line"; Tail is left out because no ";" closes it.
        if (name.size() > 1)
            names.Add(name.c_str());
    }
    // Returned for an empty list too: 1 means that the names were read again, not that there are
    // any.
    return 1;
}
