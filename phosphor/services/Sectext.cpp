/*
 * Loads the sectioned-text library at run time and wraps its entries in functions that can be
 * called whether or not it is loaded. BindSectext fills one shared binding, and each wrapper that
 * calls an entry checks its bound flag first. Null texts are replaced by empty ones before they
 * reach the library. On top of the wrappers, FindSection scans forward line by line for a key.
 */
#include "phosphor/services/Sectext.h"

#include "phosphor/services/Wstring.h"
#include "platform/SharedLibrary.h"

#include <cstdint>

namespace {

// Entry signatures of the sectioned-text library (texts are zero-terminated UTF-16,
// a file is a 32-bit number). Flags come back as 32-bit integers, nonzero for true.
using OpenFileFn = std::int32_t (*)(const char16_t *path, std::int32_t mode);
using ReadFn = const char16_t *(*)(std::int32_t file);
using WriteFn = std::int32_t (*)(const char16_t *text, std::int32_t file);
using FileFn = std::int32_t (*)(std::int32_t file);
using GoToSectionFn = std::int32_t (*)(const char16_t *name, std::int32_t file);

// A missing entry stops the binding only when it is marked required; the others may be absent.
struct EntryName {
    const char *name;
    bool required;
};

// Every entry the binding resolves; "required" ones must exist. RwWriteLn is
// required too: the writers depend on it.
constexpr EntryName Entries[] = {
    {"RwGetFileSize", false},     {"RwFileCreationTime", false}, {"RwGetVersion", false},
    {"RwIsFileOpen", true},       {"RwOpenFile", true},          {"RwRead", true},
    {"RwWord", true},             {"RwWrite", true},             {"RwWriteLn", true},
    {"RwCloseFile", true},        {"RwInteger", true},           {"RwDouble", true},
    {"RwLineIndex", true},        {"RwGoToSection", true},       {"RwIsListOpen", true},
    {"RwListMode", true},         {"RwListSeekToStart", true},   {"RwListMaxIndex", true},
    {"RwListCurrentIndex", true}, {"RwListOpen", true},          {"RwListIndexToSection", true},
    {"RwListRead", true},         {"RwListWord", true},          {"RwListWrite", true},
    {"RwListClose", true},        {"RwCompressFile", false},     {"RwDecompressFile", false},
    {"RwOpenForCompress", false}, {"RwOpenForDecompress", false}, {"RwWriteCompress", false},
    {"RwReadCompress", false},    {"RwGoToCompressLabel", false}, {"RwClearCompressSteam", false},
    {"RwCompressLineIndex", false}};

// The bound flag vouches for all the pointers: the wrappers test only the flag, so it must not be
// true while a pointer is null.
struct SectextBinding {
    platform::SharedLibrary library;
    bool bound = false;
    OpenFileFn openFile = nullptr;
    ReadFn read = nullptr;
    ReadFn word = nullptr;
    WriteFn write = nullptr;
    WriteFn writeLn = nullptr;
    FileFn closeFile = nullptr;
    FileFn lineIndex = nullptr;
    GoToSectionFn goToSection = nullptr;
};

SectextBinding &Binding() {
    static SectextBinding binding;
    return binding;
}

}  // namespace

bool BindSectext(const std::string &libraryPath) {
    SectextBinding &b = Binding();
    // While a library is bound, a call with another path changes nothing and still returns true;
    // SectextUnbind has to come first.
    if (b.bound)
        return true;
    if (!b.library.Load(libraryPath))
        return false;
    // Checked before any pointer is stored, so a failed attempt leaves the binding unbound with
    // its pointers still null, and a later call can try another path.
    for (const EntryName &entry : Entries) {
        if (entry.required && !b.library.Symbol(entry.name)) {
            b.library.Unload();
            return false;
        }
    }
    // The eight entries fetched here are all marked required, so the loop above has already found
    // them.
    b.openFile = b.library.Function<OpenFileFn>("RwOpenFile");
    b.read = b.library.Function<ReadFn>("RwRead");
    b.word = b.library.Function<ReadFn>("RwWord");
    b.write = b.library.Function<WriteFn>("RwWrite");
    b.writeLn = b.library.Function<WriteFn>("RwWriteLn");
    b.closeFile = b.library.Function<FileFn>("RwCloseFile");
    b.lineIndex = b.library.Function<FileFn>("RwLineIndex");
    b.goToSection = b.library.Function<GoToSectionFn>("RwGoToSection");
    // Set last, once every pointer is in place.
    b.bound = true;
    return true;
}

// Close open files before this call: afterwards SectextClose does nothing and their numbers can no
// longer reach the library.
void SectextUnbind() {
    SectextBinding &b = Binding();
    b = SectextBinding();
}

bool SectextIsBound() { return Binding().bound; }

int SectextOpen(const char16_t *path, const char16_t *mode) {
    std::u16string_view m(mode ? mode : u"");
    // The mode is judged before the binding, so a wrong mode gives -1 even while no library is
    // bound; a null mode counts as wrong.
    int code = m == u"r" ? 1 : m == u"w" ? 2 : m == u"a" ? 3 : -1;
    if (code < 0)
        return -1;
    SectextBinding &b = Binding();
    if (!b.bound)
        return 0;
    return b.openFile(path ? path : u"", code);
}

void SectextClose(int file) {
    SectextBinding &b = Binding();
    if (b.bound)
        b.closeFile(file);
}

// False also when no library is bound, so a writer cannot take an unbound close for a successful
// save.
bool SectextCloseChecked(int file) {
    SectextBinding &b = Binding();
    return b.bound && b.closeFile(file) != 0;
}

bool SectextReadLine(Wstring_base &text, int file) {
    SectextBinding &b = Binding();
    if (!b.bound)
        return false;
    const char16_t *line = b.read(file);
    // Null means there is no further line; text then keeps its former content.
    if (!line)
        return false;
    text.Assign(line);
    return true;
}

bool SectextReadWord(Wstring_base &text, int file) {
    SectextBinding &b = Binding();
    if (!b.bound)
        return false;
    const char16_t *word = b.word(file);
    // As with lines, text is left as it was when no word comes back.
    if (!word)
        return false;
    text.Assign(word);
    return true;
}

void SectextWrite(const char16_t *text, int file) {
    SectextBinding &b = Binding();
    if (b.bound)
        b.write(text ? text : u"", file);
}

void SectextWriteLine(const char16_t *text, int file) {
    SectextBinding &b = Binding();
    if (b.bound)
        b.writeLn(text ? text : u"", file);
}

int SectextLineIndex(int file) {
    SectextBinding &b = Binding();
    return b.bound ? b.lineIndex(file) : 0;
}

bool SectextGoToSection(const char16_t *name, int file) {
    SectextBinding &b = Binding();
    return b.bound && b.goToSection(name ? name : u"", file) != 0;
}

bool SectextClearFile(const char16_t *path) {
    int file = SectextOpen(path, u"w");
    // Covers both the 0 of an unbound library and a negative result, so nothing is written or
    // closed without an open file.
    if (file <= 0)
        return false;
    SectextWrite(u"", file);
    SectextClose(file);
    return true;
}

bool SectextReadLineIfOpen(Wstring_base &text, int file) {
    return file > 0 && SectextReadLine(text, file);
}

void SectextWriteLineIfOpen(const char16_t *text, int file) {
    if (file > 0)
        SectextWriteLine(text, file);
}

// Every line read is consumed, and buffer keeps the last one, so the caller can look at the line
// that matched or the one that ended the search.
bool FindSection(Wbuffer &buffer, int file, const char16_t *key, const char16_t *stop) {
    std::u16string_view k(key ? key : u"");
    // An empty key succeeds before the file is even checked, and no line is read.
    if (k.empty())
        return true;
    if (file <= 0 || !SectextIsBound())
        return false;
    const char16_t *stopText = stop ? stop : u"";
    // A stop text of a single character, such as "]", is ignored.
    const bool useStop = TextLength(stopText) > 1;
    while (SectextReadLine(buffer, file)) {
        // The key is tested first, so a line holding both key and stop counts as found, and "%END"
        // itself can be searched for.
        if (buffer.Contains(key))
            return true;
        if (buffer.Contains(u"%END"))
            return false;
        if (useStop && buffer.Contains(stopText))
            return false;
    }
    return false;
}
