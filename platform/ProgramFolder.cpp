/*
 * Finds the folders a program works with: where its executable or a loaded module lies, and the
 * user's configuration and cache folders. The module lookup falls back to the executable's folder,
 * and that to "./", so a caller gets a folder ending in a slash even on failure. No answer is kept
 * between calls.
 */
#include "ProgramFolder.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

std::string FolderOf(const std::string &path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string XdgFolder(const char *variable, const char *fallback, const std::string &program) {
    std::string base;
    // A relative value is passed over: with "conf" set and HOME=/home/u, program "beamrun" gets
    // /home/u/.config/beamrun/.
    if (const char *value = std::getenv(variable); value && *value == '/')
        base = value;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::string(home) + fallback;
    else
        base = "/tmp";
    std::string folder = AddSlash(base) + program + "/";
    std::error_code ignored;
    // A failure here shows only when the caller uses the folder.
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

}  // namespace

std::string ExecutablePath() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

std::string ExecutableFolder() {
    std::string path = ExecutablePath();
    return path.empty() ? std::string("./") : FolderOf(path);
}

std::string ModuleFolder(const void *addressInModule) {
    Dl_info info{};
    // dladdr returns 0 on failure, unlike most system calls.
    if (dladdr(addressInModule, &info) == 0 || !info.dli_fname)
        return ExecutableFolder();
    std::error_code ec;
    // Resolves links, so the folder is that of the real file.
    auto canonical = std::filesystem::weakly_canonical(info.dli_fname, ec);
    return FolderOf(ec ? std::string(info.dli_fname) : canonical.string());
}

std::string AddSlash(const std::string &folder) {
    if (!folder.empty() && folder.back() == '/')
        return folder;
    return folder + "/";
}

bool IsFolderWritable(const std::string &folder) {
    return !folder.empty() && access(folder.c_str(), W_OK | X_OK) == 0;
}

bool MayWriteBesidePrograms(const std::string &folder) {
    if (!IsFolderWritable(folder))
        return false;
    const char *readOnly = std::getenv(ProgramFolderReadOnlyVariable);
    if (readOnly == nullptr || *readOnly == '\0')
        return true;
    std::error_code unknown;
    // Compares the folders themselves, not their spelling, so a link to the program folder also
    // counts as read-only.
    return !std::filesystem::equivalent(folder, ExecutableFolder(), unknown);
}

std::string UserConfigFolder(const std::string &program) {
    return XdgFolder("XDG_CONFIG_HOME", "/.config", program);
}

std::string UserCacheFolder(const std::string &program) {
    return XdgFolder("XDG_CACHE_HOME", "/.cache", program);
}

}  // namespace platform
