// A recording stand-in for every library the hub drives, built once per library
// name (FAKE_NAME) into a folder of its own. Each call appends a line
// "<library> <entry> <arguments>" to the file named by LUCIDRA_FAKE_LOG.
// LUCIDRA_FAKE_FAIL names a library whose saves and checks fail; a load fails
// on a section whose first line is "broken". The questions of the fake Dialog
// are answered Yes when LUCIDRA_FAKE_ANSWER is "yes", else No. Line breaks in
// the texts are logged as "\n".
#include "platform/Export.h"
#include "platform/Utf16.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Utf8(const char16_t *text) {
    return text ? platform::Utf16ToUtf8(std::u16string_view(text, platform::Utf16Length(text)))
                : std::string("<null>");
}

void Record(const std::string &line) {
    std::string oneLine;
    for (char c : line)
        oneLine += c == '\n' ? std::string("\\n") : std::string(1, c);
    if (const char *log = std::getenv("LUCIDRA_FAKE_LOG"))
        std::ofstream(log, std::ios::app) << FAKE_NAME << " " << oneLine << "\n";
}

bool Fails() {
    const char *fail = std::getenv("LUCIDRA_FAKE_FAIL");
    return fail && std::string(fail) == FAKE_NAME;
}

// Changes made "in the editor": the modal function editor adds one.
std::int32_t editorChanges = 0;

// Distinct per library, so a sum shows which counters were added.
std::int32_t Count() {
    static const char *const names[] = {"Geometry", "Functions", "Materials", "Rotashape",
                                        "LED",      "Glowmix",   "Electric",  "Solver"};
    for (int i = 0; i < 8; ++i)
        if (std::string(names[i]) == FAKE_NAME)
            return (1 << i) + editorChanges;
    return editorChanges;
}

std::int32_t Load(const char *entry, const char16_t *file, const char16_t *section) {
    Record(std::string(entry) + " " + Utf8(section));
    std::ifstream in(Utf8(file), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find(Utf8(section) + "\nbroken") == std::string::npos ? 1 : 0;
}

// Appends the section with one line of data and its end line, then the extra
// sections the real library writes after it; a failing library stops halfway.
std::int32_t Save(const char *entry, const char16_t *file, const char16_t *section,
                  const char *extra = nullptr) {
    Record(std::string(entry) + " " + Utf8(section));
    std::ofstream out(Utf8(file), std::ios::app);
    out << Utf8(section) << "\n" << FAKE_NAME << " data\n";
    if (Fails())
        return 0;
    out << "%END\n";
    if (extra)
        out << extra;
    return out ? 1 : 0;
}

}  // namespace

#define FAKE_NOTIFY(entry) \
    LUCIDRA_EXPORT void entry() { Record(#entry); }
#define FAKE_NOTIFY_INT(entry) \
    LUCIDRA_EXPORT std::int32_t entry() { Record(#entry); return 1; }
#define FAKE_SHOW(entry) \
    LUCIDRA_EXPORT void entry(void *, void *) { Record(#entry); }
#define FAKE_COUNT(entry) \
    LUCIDRA_EXPORT std::int32_t entry() { Record(#entry); return Count(); }
#define FAKE_LOAD(entry) \
    LUCIDRA_EXPORT std::int32_t entry(const char16_t *f, const char16_t *s) { return Load(#entry, f, s); }
#define FAKE_SAVE(entry, extra) \
    LUCIDRA_EXPORT std::int32_t entry(const char16_t *f, const char16_t *s) { return Save(#entry, f, s, extra); }

LUCIDRA_EXPORT void GmOpenGeometryEditor(void *, void *, std::int32_t axisymmetric,
                                         const char16_t *blockLibrary, const char16_t *unit,
                                         std::int32_t width, std::int32_t height, std::int32_t digits,
                                         const char16_t *name) {
    Record("GmOpenGeometryEditor " + std::to_string(axisymmetric) + " " + Utf8(blockLibrary) + " " +
           Utf8(unit) + " " + std::to_string(width) + " " + std::to_string(height) + " " +
           std::to_string(digits) + " " + Utf8(name));
}
FAKE_NOTIFY(GmCloseGeometryEditor)
FAKE_NOTIFY(GmMakeNewGeometry)
FAKE_COUNT(GmGetNChanges)
FAKE_NOTIFY(GmOnShowPage)
FAKE_NOTIFY(GmOnShowPageLed)
FAKE_LOAD(GmLoadFromFile)
FAKE_SAVE(GmSaveToFile, "%GRIDS\n%END\n%BLOCKS\n%END\n%BLOCKSPARAMETERS\n%END\n%BOUNDSPARAMETERS\n%END\n")
// The save question of LUCIDRA_FAKE_LOST_GRIDS, unrecorded: only the hub's save asks for it.
LUCIDRA_EXPORT const char16_t *GmGetGridsLostBySave() {
    static std::u16string text;
    const char *lost = std::getenv("LUCIDRA_FAKE_LOST_GRIDS");
    text = lost ? platform::Utf8ToUtf16(lost) : std::u16string();
    return text.c_str();
}
LUCIDRA_EXPORT std::int32_t GmCheckData() {
    Record("GmCheckData");
    return Fails() ? 0 : 1;
}

FAKE_NOTIFY_INT(FnCloseFuncEditor)
FAKE_NOTIFY_INT(FnClear)
FAKE_LOAD(FnLoadFromFile)
FAKE_SAVE(FnSaveToFile, nullptr)
FAKE_COUNT(FnGetNChanges)
LUCIDRA_EXPORT std::int32_t FnStorePrjFileExt(const char16_t *extension) {
    Record("FnStorePrjFileExt " + Utf8(extension));
    return 1;
}
LUCIDRA_EXPORT std::int32_t FnAddGroup(const char16_t *group, const char16_t *variables) {
    Record("FnAddGroup " + Utf8(group) + " " + Utf8(variables));
    return 1;
}
LUCIDRA_EXPORT std::int32_t FnShowFuncEditorModal(void *) {
    Record("FnShowFuncEditorModal");
    ++editorChanges;
    return 1;
}

FAKE_SHOW(MtShowMaterialsEditor)
FAKE_NOTIFY(MtOnShowPage)
FAKE_NOTIFY(MtCloseMaterialsEditor)
FAKE_NOTIFY(MtClear)
FAKE_LOAD(MtLoadFromFile)
FAKE_SAVE(MtSaveToFile, nullptr)
FAKE_COUNT(MtGetNChanges)

FAKE_SHOW(LdShowEditor)
FAKE_NOTIFY(LdOnShowPage)
FAKE_NOTIFY(LdOnLeavePage)
FAKE_NOTIFY(LdCloseEditor)
FAKE_NOTIFY(LdClear)
FAKE_NOTIFY(LdReloadFormulas)
FAKE_LOAD(LdLoadFromFile)
FAKE_SAVE(LdSaveToFile, nullptr)
FAKE_COUNT(LdGetNChanges)

FAKE_SHOW(LmShowPhosphor)
FAKE_SHOW(LmShowConversion)
FAKE_NOTIFY(LmOnShowPhosphorPage)
FAKE_NOTIFY(LmOnShowConversionPage)
FAKE_NOTIFY(LmOnLeavePhosphorPage)
FAKE_NOTIFY(LmOnLeaveConversionPage)
FAKE_NOTIFY(LmReloadFormulas)
FAKE_NOTIFY(LmClear)
FAKE_NOTIFY(LmCloseEditors)
FAKE_LOAD(LmLoadFromFile)
FAKE_SAVE(LmSaveToFile, "%Conversion\nmedia\n%END\n")
FAKE_COUNT(LmGetNChanges)

FAKE_SHOW(ElShowEditor)
FAKE_NOTIFY(ElOnShowPage)
FAKE_NOTIFY(ElCloseEditor)
FAKE_NOTIFY(ElClear)
FAKE_LOAD(ElLoadFromFile)
FAKE_SAVE(ElSaveToFile, "%LedLinking\nlinks\n%END\n")
FAKE_COUNT(ElGetNChanges)

FAKE_SHOW(RtShowQuiro)
LUCIDRA_EXPORT void *RtGetHandle() {
    Record("RtGetHandle");
    return nullptr;
}
FAKE_NOTIFY(RtOnShowPage)
FAKE_NOTIFY(RtClose)
FAKE_NOTIFY(RtClear)
FAKE_LOAD(RtLoadFromFile)
FAKE_SAVE(RtSaveToFile, nullptr)
FAKE_COUNT(RtGetNChanges)

LUCIDRA_EXPORT std::int32_t CmAddMenuItem(const char16_t *path, const char16_t *shortcut) {
    Record("CmAddMenuItem " + Utf8(path) + " " + Utf8(shortcut));
    return 1;
}

LUCIDRA_EXPORT std::int32_t DlgStop(void *, const char16_t *text, const char16_t *caption) {
    Record("DlgStop " + Utf8(caption) + ": " + Utf8(text));
    return 0;
}

std::int32_t Question(const char *entry, const char16_t *text, const char16_t *caption) {
    Record(std::string(entry) + " " + Utf8(caption) + ": " + Utf8(text));
    const char *answer = std::getenv("LUCIDRA_FAKE_ANSWER");
    return answer && std::string(answer) == "yes" ? 1 : -1;
}

LUCIDRA_EXPORT std::int32_t DlgYesNo(void *, const char16_t *text, const char16_t *caption) {
    return Question("DlgYesNo", text, caption);
}

LUCIDRA_EXPORT std::int32_t DlgYesNoExclamation(void *, const char16_t *text, const char16_t *caption) {
    return Question("DlgYesNoExclamation", text, caption);
}
