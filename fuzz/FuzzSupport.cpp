/*
 * Gives the fuzz targets scratch files and the entry points of shared libraries. WriteFile() puts
 * its files in Folder(), created on first use, and Entry() looks symbols up through Library(),
 * which loads on demand. A missing folder, library or symbol ends the process through Fail().
 */
#include "fuzz/FuzzSupport.h"

#include "platform/ProgramFolder.h"
#include "platform/SharedLibrary.h"
#include "platform/Utf16.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace fuzz {

namespace {

struct TempFolder {
    std::string path;
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lucidra_fuzz_XXXXXX").string();
        // mkdtemp replaces the X's in place, so the pattern must be a writable string.
        if (!mkdtemp(pattern.data()))
            Fail("no temporary folder");
        // Callers append bare file names, hence the trailing slash.
        path = pattern + "/";
    }
    // Runs on normal exit only: abort() in Fail() skips it and the folder stays.
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::string &Folder() {
    static TempFolder folder;
    return folder.path;
}

std::string WriteFile(const std::string &name, const std::string &bytes) {
    const std::string path = Folder() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        Fail("cannot write " + path);
    return path;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

platform::SharedLibrary &Library(const std::string &name) {
    static std::map<std::string, std::unique_ptr<platform::SharedLibrary>> loaded;
    // A new name inserts a null pointer, so only its first request loads.
    auto &library = loaded[name];
    if (!library) {
        library = std::make_unique<platform::SharedLibrary>();
        std::string error;
        if (!library->LoadFromFolder(platform::ExecutableFolder(), name, &error))
            Fail("cannot load " + name + ": " + error);
    }
    return *library;
}

void *Entry(const std::string &library, const char *name) {
    void *entry = Library(library).Symbol(name);
    if (!entry)
        Fail(std::string("no export ") + name + " in " + library);
    return entry;
}

std::u16string U16(const std::string &text) { return platform::Utf8ToUtf16(text); }

std::string U8(const char16_t *text) { return text ? platform::Utf16ToUtf8(text) : std::string("<null>"); }

}  // namespace fuzz
