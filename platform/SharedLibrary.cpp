/*
 * Wraps a dlopen handle in an object that owns it alone. Loading closes what was held before, then
 * stores handle and path together, and Symbol looks names up in that handle. Addresses it returned
 * must not be used after Unload, a new Load, or destruction of the owner.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

SharedLibrary::~SharedLibrary() { Unload(); }

// Taking the handle out of `other` leaves one owner, so the library is closed once.
SharedLibrary::SharedLibrary(SharedLibrary &&other) noexcept
    : handle(std::exchange(other.handle, nullptr)), path(std::move(other.path)) {}

SharedLibrary &SharedLibrary::operator=(SharedLibrary &&other) noexcept {
    if (this != &other) {
        Unload();
        handle = std::exchange(other.handle, nullptr);
        path = std::move(other.path);
    }
    return *this;
}

bool SharedLibrary::Load(const std::string &absolutePath, std::string *error) {
    // Runs before the path is checked, so even a refused path leaves the object unloaded.
    Unload();
    if (absolutePath.empty() || absolutePath.front() != '/') {
        if (error)
            *error = "Library path is not absolute: " + absolutePath;
        return false;
    }
    // Clears an older error, so that the text read after a failure belongs to this dlopen.
    dlerror();
    handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char *why = dlerror();
            *error = "Can not load library " + absolutePath + (why ? std::string(": ") + why : "");
        }
        return false;
    }
    path = absolutePath;
    return true;
}

bool SharedLibrary::LoadFromFolder(const std::string &folder, const std::string &name,
                                   std::string *error) {
    std::string full = folder;
    if (!full.empty() && full.back() != '/')
        full += '/';
    return Load(full + SharedLibraryFileName(name), error);
}

void SharedLibrary::Unload() {
    if (handle)
        dlclose(handle);
    handle = nullptr;
    path.clear();
}

void *SharedLibrary::Symbol(const char *symbolName, std::string *error) const {
    if (!handle) {
        if (error)
            *error = std::string("Library not loaded; can not find ") + symbolName;
        return nullptr;
    }
    dlerror();
    void *address = dlsym(handle, symbolName);
    if (!address && error)
        *error = "Function " + std::string(symbolName) + " not found in " + path;
    return address;
}

std::string SharedLibraryFileName(const std::string &name) {
    // A bare ".so" has no name before the ending and is treated as a name.
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
        return name;
    return "lib" + name + ".so";
}

}  // namespace platform
