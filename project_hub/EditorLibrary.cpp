#include "project_hub/EditorLibrary.h"

#include "platform/ProgramFolder.h"

#include <cstdio>
#include <filesystem>

namespace hub {

EditorLibrary::EditorLibrary(const std::string &folder, const std::string &name)
    : folder(platform::AddSlash(folder)), fileName(platform::SharedLibraryFileName(name)) {}

bool EditorLibrary::IsLoaded() {
    if (!tried) {
        tried = true;
        // An absent file is shown on its page; a file that fails to load is
        // also worth a line for whoever looks at the terminal.
        std::error_code error;
        if (!library.LoadFromFolder(folder, fileName, &loadError) &&
            std::filesystem::exists(folder + fileName, error))
            std::fprintf(stderr, "%s\n", loadError.c_str());
    }
    return library.IsLoaded();
}

void *EditorLibrary::Address(const char *entryName) {
    if (!IsLoaded())
        return nullptr;
    return library.Symbol(entryName);
}

std::string EditorLibrary::MissingText(const char *entryName) {
    if (!IsLoaded()) {
        std::error_code error;
        if (std::filesystem::exists(folder + fileName, error))
            return loadError;
        std::string shown = folder;
        if (shown.size() > 1 && shown.back() == '/')
            shown.pop_back();
        return fileName + " not found in " + shown + ".";
    }
    return std::string(entryName) + " not found in " + fileName + ".";
}

}  // namespace hub
