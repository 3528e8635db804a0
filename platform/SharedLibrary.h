#pragma once

#include <string>

namespace platform {

// A shared library loaded by absolute path (never through the system search path),
// with RTLD_NOW | RTLD_LOCAL so that libraries exporting the same names keep their
// own state. Move-only; unloads on destruction. Failures are returned as texts.
class SharedLibrary {
  public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary &&other) noexcept;
    SharedLibrary &operator=(SharedLibrary &&other) noexcept;
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    // Loads the library at an absolute path. On failure returns false, stays
    // unloaded and sets *error (when given) to a text naming the file.
    bool Load(const std::string &absolutePath, std::string *error = nullptr);
    // Loads "lib<name>.so" (or <name> itself when it already ends in ".so")
    // from the given folder.
    bool LoadFromFolder(const std::string &folder, const std::string &name,
                        std::string *error = nullptr);
    void Unload();

    bool IsLoaded() const { return handle != nullptr; }
    const std::string &Path() const { return path; }

    // The address of an exported function or object, or nullptr with *error set.
    void *Symbol(const char *symbolName, std::string *error = nullptr) const;

    template <typename Fn>
    Fn Function(const char *symbolName, std::string *error = nullptr) const {
        return reinterpret_cast<Fn>(Symbol(symbolName, error));
    }

  private:
    void *handle = nullptr;
    std::string path;
};

// "lib<name>.so" for a library name as callers give it ("Sectext"),
// or the name itself when it already names a file ending in ".so".
std::string SharedLibraryFileName(const std::string &name);

}  // namespace platform
