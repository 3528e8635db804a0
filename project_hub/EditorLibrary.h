#pragma once

#include "platform/SharedLibrary.h"

#include <string>

namespace hub {

// One library of the program folder that the hub drives ("Geometry" is
// libGeometry.so). Loaded on its first use; when the file or an entry is missing
// the library is skipped, and MissingText says why in the user's words.
class EditorLibrary {
  public:
    EditorLibrary(const std::string &folder, const std::string &name);

    const std::string &FileName() const { return fileName; }
    bool IsLoaded();

    // The entry, or nullptr when the library or the entry is missing.
    template <typename Fn>
    Fn Entry(const char *entryName) {
        return reinterpret_cast<Fn>(Address(entryName));
    }

    // "libLED.so not found in <folder>." when the file is missing, otherwise
    // "<entry> not found in libLED.so."
    std::string MissingText(const char *entryName);

  private:
    void *Address(const char *entryName);

    std::string folder;
    std::string fileName;
    std::string loadError;
    platform::SharedLibrary library;
    bool tried = false;
};

}  // namespace hub
