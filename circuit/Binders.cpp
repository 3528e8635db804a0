/*
 * Loads the program's shared libraries at run time and turns calls with C++ strings into calls of
 * their C entries. A binder names its entries in Entries; Load resolves them into one table, and
 * the wrapper methods look them up by name and cast them with As. When a library or entry is
 * absent, the address is null and the wrapper does nothing or returns a fixed answer, so callers
 * need no check of their own. CircuitLibs::Bind loads the binders from the host program's folder
 * and has to run before they can do anything.
 */
#include "circuit/Binders.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

using BoxFn = std::int32_t (*)(void *owner, const char16_t *text, const char16_t *caption);
using WindowFn = std::int32_t (*)(void *window);
using TwoWindowsFn = std::int32_t (*)(void *window, void *parent);
using IntFn = std::int32_t (*)();
using TextFn = std::int32_t (*)(const char16_t *text);
using FileSectionFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
using ListFn = const char16_t *(*)();
using RwOpenFileFn = std::int32_t (*)(const char16_t *file, std::int32_t mode);
using RwFileFn = std::int32_t (*)(std::int32_t file);
using RwTextFn = const char16_t *(*)(std::int32_t file);
using RwGoToSectionFn = std::int32_t (*)(const char16_t *section, std::int32_t file);
using RwWriteLnFn = std::int32_t (*)(const char16_t *text, std::int32_t file);

// Only a regular file counts; a folder of that name, or a path that cannot be queried, does not.
bool FileExists(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A null address stays null, which the wrappers test before calling. The cast does not check the
// signature: Fn has to match the entry as the library defines it.
template <class Fn> Fn As(void *address) { return reinterpret_cast<Fn>(address); }

}  // namespace

namespace electric {

std::string HostLibraryPath(const std::string &hostPath, const std::string &fileName) {
    // The program's own file name is cut off and the library's put in its place: "/a/b/prog" with
    // "libLED.so" gives "/a/b/libLED.so".
    const std::size_t slash = hostPath.rfind('/');
    return (slash == std::string::npos ? std::string() : hostPath.substr(0, slash)) + "/" + fileName;
}

// ---- TCircuitLib -------------------------------------------------------------

bool TCircuitLib::Load(const std::string &path) {
    // Addresses from an earlier load must not stay in the table beside the new ones.
    Unload();
    if (!FileExists(path) || !library.Load(path)) {
        // A file that is there but cannot be loaded gets this state as well.
        state = FileMissing;
        return false;
    }
    for (const EntrySpec &spec : Entries()) {
        void *address = library.Symbol(spec.name);
        // One required entry that cannot be found makes the whole library unusable. The state is
        // set after Unload, which leaves it alone.
        if (!address && spec.required) {
            Unload();
            state = EntryMissing;
            return false;
        }
        // An optional entry is stored even with a null address; Entry then returns null, as it
        // does for an unknown name.
        entries.emplace_back(spec.name, address);
    }
    // Set only when the table is complete, since Entry answers null until then.
    loaded = true;
    state = Usable;
    return true;
}

void TCircuitLib::Unload() {
    library.Unload();
    // The addresses point into the library just released, so they go with it.
    entries.clear();
    loaded = false;
}

void *TCircuitLib::Entry(const char *name) const {
    if (!loaded)
        return nullptr;
    // Compared by characters, because the same name written in two places need not have the same
    // address.
    for (const auto &[entry, address] : entries)
        if (std::string_view(entry) == name)
            return address;
    return nullptr;
}

// ---- Dialog ------------------------------------------------------------------

std::span<const TCircuitLib::EntrySpec> TDialogLib::Entries() const {
    // Static, because the returned span only points to the array and would otherwise refer to
    // storage that ended with the call. The second value tells whether Load fails without the
    // entry.
    static constexpr EntrySpec Specs[] = {
        {"DlgInformation", true},    {"DlgInformationAutoHide", true},  {"DlgStop", true},
        {"DlgExclamation", true},    {"DlgYesNo", true},                {"DlgYesNoExclamation", true},
        {"DlgYesNoCancel", true},    {"DlgPrintYesNo", true},           {"DlgTerminateYesNo", true},
        {"DlgYesNoYesToAllNoToAll", true}, {"DlgSetHandleMain", true}};
    return Specs;
}

void TDialogLib::Box(const char *entry, const std::u16string &text, const std::u16string &caption) {
    // The box's answer is dropped, so this suits only boxes that tell something, not those that
    // ask. Without the library the message is not displayed.
    if (auto fn = As<BoxFn>(Entry(entry)))
        fn(ownerWindow, text.c_str(), caption.c_str());
}

void TDialogLib::Stop(const std::u16string &text, const std::u16string &caption) { Box("DlgStop", text, caption); }

void TDialogLib::Exclamation(const std::u16string &text, const std::u16string &caption) {
    Box("DlgExclamation", text, caption);
}

void TDialogLib::Information(const std::u16string &text, const std::u16string &caption) {
    Box("DlgInformation", text, caption);
}

void TDialogLib::SetHandleMain(void *applicationWindow) {
    if (auto fn = As<WindowFn>(Entry("DlgSetHandleMain")))
        fn(applicationWindow);
}

// ---- Functions ---------------------------------------------------------------

bool TFunctLib::Load(const std::string &path) { return loaded || TCircuitLib::Load(path); }

std::span<const TCircuitLib::EntrySpec> TFunctLib::Entries() const {
    // The last two entries are optional: a library without them still loads.
    static constexpr EntrySpec Specs[] = {
        {"FnShowFuncEditor", true}, {"FnAddGroup", true},        {"FnGetNChanges", true},
        {"FnCompile", true},        {"FnGetFuncIndex", true},    {"FnSetGlobalVar", true},
        {"FnExecuteByIndex", true}, {"FnFuncListByGroup", true}, {"FnLoadFromFile", true},
        {"FnSaveToFile", true},     {"FnIsFuncCompiled", false}, {"FnSetActiveLayout", false}};
    return Specs;
}

bool TFunctLib::SaveToFile(const std::u16string &file, const std::u16string &section) {
    auto fn = As<FileSectionFn>(Entry("FnSaveToFile"));
    // False covers both a library that is not loaded and a save that the library itself reports as
    // failed.
    return fn && fn(file.c_str(), section.c_str()) != 0;
}

// ---- Comm --------------------------------------------------------------------

std::span<const TCircuitLib::EntrySpec> TCommLib::Entries() const {
    static constexpr EntrySpec Specs[] = {
        {"CmRegWindowAsParentFit", true}, {"CmRegWindowAsParent", true}, {"CmUnRegWindow", true},
        {"CmShowProgress", true},         {"CmBeginCounts", true},       {"CmEndCounts", true},
        {"CmCanClose", true},             {"CmShowWaitPanel", true},     {"CmHideWaitPanel", true},
        {"CmAnimation", true},            {"CmSetWaitPanelProgress", true}, {"CmIsWaitPanelVisible", true},
        {"CmHalt", false}};
    return Specs;
}

void TCommLib::RegWindowAsParentFit(void *window, void *page) {
    if (auto fn = As<TwoWindowsFn>(Entry("CmRegWindowAsParentFit")))
        fn(window, page);
}

void TCommLib::RegWindowAsParent(void *window, void *parent) {
    if (auto fn = As<TwoWindowsFn>(Entry("CmRegWindowAsParent")))
        fn(window, parent);
}

void TCommLib::UnRegWindow(void *window) {
    if (auto fn = As<WindowFn>(Entry("CmUnRegWindow")))
        fn(window);
}

bool TCommLib::CanClose() {
    auto fn = As<IntFn>(Entry("CmCanClose"));
    // Without the library the answer is yes, so that its absence cannot keep a window from
    // closing.
    return !fn || fn() != 0;
}

void TCommLib::BeginCounts() {
    if (auto fn = As<IntFn>(Entry("CmBeginCounts")))
        fn();
}

void TCommLib::EndCounts() {
    if (auto fn = As<IntFn>(Entry("CmEndCounts")))
        fn();
}

void TCommLib::ShowWaitPanel(const std::u16string &text) {
    if (auto fn = As<TextFn>(Entry("CmShowWaitPanel")))
        fn(text.c_str());
}

void TCommLib::HideWaitPanel() {
    if (auto fn = As<IntFn>(Entry("CmHideWaitPanel")))
        fn();
}

// ---- hub ---------------------------------------------------------------------

std::span<const TCircuitLib::EntrySpec> TPrgLib::Entries() const {
    static constexpr EntrySpec Specs[] = {
        {"PrjCfgSaveToFile", true},         {"PrjCfgGetNChanges", true},
        {"PrgCfgDefaultFileExt", true},     {"PrjCfgCheckData", true},
        {"PrjCfgSaveActiveGeometry", true}, {"PrjCfgSaveFunctAndLED", true},
        {"PrjCfgVerInfo", true},            {"PrjCfgGetNChangesActiveGeometry", true},
        {"PrjCfgGetActiveGeometryCheckCopy", false}};
    return Specs;
}

int TPrgLib::GetNChangesActiveGeometry() {
    auto fn = As<IntFn>(Entry("PrjCfgGetNChangesActiveGeometry"));
    // Without the entry the count is 0, the same as for a geometry with no edits.
    return fn ? fn() : 0;
}

bool TPrgLib::SaveActiveGeometry(const std::u16string &file) {
    auto fn = As<TextFn>(Entry("PrjCfgSaveActiveGeometry"));
    return fn && fn(file.c_str()) != 0;
}

int TPrgLib::ActiveGeometryCheckCopy(std::u16string &text) {
    using CopyFn = std::int32_t (*)(const char16_t **text);
    // Emptied first, so the caller does not see an old text when the entry is absent or hands none
    // over.
    text.clear();
    auto fn = As<CopyFn>(Entry("PrjCfgGetActiveGeometryCheckCopy"));
    const char16_t *said = nullptr;
    // -1 stands for an absent entry; otherwise the library's own number is passed on unchanged.
    const int held = fn ? fn(&said) : -1;
    // Assigning a null pointer to a string is undefined, so the text is copied only when the
    // library has set the pointer.
    if (said)
        text = said;
    return held;
}

// ---- LED ---------------------------------------------------------------------

std::span<const TCircuitLib::EntrySpec> TLEDLib::Entries() const {
    static constexpr EntrySpec Specs[] = {
        {"LdCompileSpectra", true},      {"LdGetWaveLength", true},        {"LdGetCharacteristic", true},
        {"LdCheckCharacteristic", true}, {"LdGetLEDsList", true},          {"LdGetIndexByName", true},
        {"LdLoadFromFile", true},        {"LdSaveToFile", true},           {"LdLedEnergy", true},
        {"LdCheckMonotonIVC", true},     {"LdGetCurrent", true},           {"LdGetCurrentDerivative", true},
        {"LdGetSpectrum", true},         {"LdGetDeltaTemperature", true},  {"LdCreateRecord", true},
        {"LdGetRecord", true},           {"LdGetNChanges", false},         {"LdOnShowPage", false}};
    return Specs;
}

bool TLEDLib::SaveToFile(const std::u16string &file, const std::u16string &section) {
    auto fn = As<FileSectionFn>(Entry("LdSaveToFile"));
    return fn && fn(file.c_str(), section.c_str()) != 0;
}

bool TLEDLib::LoadFromFile(const std::u16string &file, const std::u16string &section) {
    auto fn = As<FileSectionFn>(Entry("LdLoadFromFile"));
    // A load succeeds only with a positive result, so a negative code counts as a failure here,
    // while SaveToFile accepts anything but 0.
    return fn && fn(file.c_str(), section.c_str()) > 0;
}

void TLEDLib::OnShowPage() {
    // This entry returns nothing, so it is cast to a type of its own and not to IntFn.
    if (auto fn = As<void (*)()>(Entry("LdOnShowPage")))
        fn();
}

std::u16string TLEDLib::GetLEDsList() {
    auto fn = As<ListFn>(Entry("LdGetLEDsList"));
    const char16_t *list = fn ? fn() : nullptr;
    // A null list becomes an empty text, so the caller can go through it without a check.
    return list ? list : u"";
}

int TLEDLib::GetIndexByName(const std::u16string &name) {
    auto fn = As<TextFn>(Entry("LdGetIndexByName"));
    // -1 when the library cannot be asked, because 0 could be taken for an index.
    return fn ? fn(name.c_str()) : -1;
}

// ---- Sectext -----------------------------------------------------------------

std::span<const TCircuitLib::EntrySpec> TRwLib::Entries() const {
    static constexpr EntrySpec Specs[] = {
        {"RwIsFileOpen", true},       {"RwOpenFile", true},         {"RwRead", true},
        {"RwWord", true},             {"RwWriteLn", true},          {"RwCloseFile", true},
        {"RwInteger", true},          {"RwDouble", true},           {"RwLineIndex", true},
        {"RwGoToSection", true},      {"RwIsListOpen", true},       {"RwListMode", true},
        {"RwListSeekToStart", true},  {"RwListMaxIndex", true},     {"RwListCurrentIndex", true},
        {"RwListOpen", true},         {"RwListIndexToSection", true}, {"RwListRead", true},
        {"RwListWord", true},         {"RwListWrite", true},        {"RwListClose", true}};
    return Specs;
}

int TRwLib::Open(const std::u16string &file, const std::u16string &mode) {
    // The mode has to be exactly one letter: "r" gives 1, "w" 2 and "a" 3. Something like "rw"
    // gives 0, and the library is then not called.
    const int code = mode == u"r" ? 1 : mode == u"w" ? 2 : mode == u"a" ? 3 : 0;
    auto fn = As<RwOpenFileFn>(Entry("RwOpenFile"));
    if (!fn || code == 0)
        return 0;
    const int number = fn(file.c_str(), code);
    // Negative results become 0, so callers have one value for "not open". The other methods here
    // refuse a file number that is not positive.
    return number > 0 ? number : 0;
}

bool TRwLib::Close(int file) {
    auto fn = As<RwFileFn>(Entry("RwCloseFile"));
    // True only when the library confirms the close with a positive result.
    return fn && file > 0 && fn(file) > 0;
}

bool TRwLib::GoToSection(const std::u16string &section, int file) {
    auto fn = As<RwGoToSectionFn>(Entry("RwGoToSection"));
    return fn && file > 0 && fn(section.c_str(), file) != 0;
}

bool TRwLib::Word(std::u16string &out, int file) {
    auto fn = As<RwTextFn>(Entry("RwWord"));
    const char16_t *word = fn && file > 0 ? fn(file) : nullptr;
    // A null word means there is none to give; out then keeps what it held. Otherwise the
    // characters are copied, so out does not depend on the library's pointer.
    if (!word)
        return false;
    out = word;
    return true;
}

bool TRwLib::Line(std::u16string &out, int file) {
    auto fn = As<RwTextFn>(Entry("RwRead"));
    // The same contract as Word, for a whole line: an empty line is still a line and returns true,
    // and only null returns false.
    const char16_t *line = fn && file > 0 ? fn(file) : nullptr;
    if (!line)
        return false;
    out = line;
    return true;
}

int TRwLib::LineIndex(int file) {
    auto fn = As<RwFileFn>(Entry("RwLineIndex"));
    // A negative answer is raised to 0, which is also the result for a file that is not open.
    return fn && file > 0 ? std::max(fn(file), 0) : 0;
}

int TRwLib::WriteLine(const std::u16string &text, int file) {
    auto fn = As<RwWriteLnFn>(Entry("RwWriteLn"));
    // The library's result is passed on as it is; 0 also means that nothing was called.
    return fn && file > 0 ? fn(text.c_str(), file) : 0;
}

// ---- Beamcore ----------------------------------------------------------------

bool TBeamcoreLib::Load(const std::string &path) { return loaded || TCircuitLib::Load(path); }

std::span<const TCircuitLib::EntrySpec> TBeamcoreLib::Entries() const {
    // Both entries are required, so a library with only one of them is refused as a whole.
    static constexpr EntrySpec Specs[] = {{"CircuitSolver", true}, {"CircuitDriveRefusal", true}};
    return Specs;
}

// ---- all binders -------------------------------------------------------------

void CircuitLibs::Bind(const std::string &hostProgramPath) {
    // Set before the first Load, because LibraryPath is given only the file name.
    hostPath = hostProgramPath;
    // The results are not looked at: a library that fails to load leaves its own binder without
    // entries, and the next ones are still tried. On a second Bind, functions keeps the library it
    // has already loaded. TBeamcoreLib is not among those loaded here.
    dialog.Load(LibraryPath("libDialog.so"));
    functions.Load(LibraryPath("libFunctions.so"));
    comm.Load(LibraryPath("libComm.so"));
    hub.Load(LibraryPath("libCasedeck.so"));
    led.Load(LibraryPath("libLED.so"));
    rw.Load(LibraryPath("libSectext.so"));
}

}  // namespace electric
