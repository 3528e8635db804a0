#include "outside/solver/ProjectFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

bool Identity(const std::string &path, dev_t &device, ino_t &inode) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    device = info.st_dev;
    inode = info.st_ino;
    return true;
}

// The file a safe writer's temporary ".<name>.saving-<pid>-<n>" stands for,
// "" when path is no such temporary.
std::string TargetOfTemporary(const std::string &path) {
    const std::filesystem::path file(path);
    const std::string name = file.filename().string();
    const std::size_t saving = name.rfind(".saving-");
    if (name.size() < 2 || name[0] != '.' || saving == std::string::npos || saving < 2)
        return "";
    return (file.parent_path() / name.substr(1, saving - 1)).string();
}

}  // namespace

void TProjectFile::Remember(const std::string &file) {
    if (Identity(file, device, inode))
        path = file;
    else
        Forget();
}

void TProjectFile::Forget() {
    path.clear();
    device = 0;
    inode = 0;
}

std::string TProjectFile::Current() const {
    if (path.empty())
        return "";
    dev_t d = 0;
    ino_t i = 0;
    if (Identity(path, d, i) && d == device && i == inode)
        return path;
    // The name the saved temporary was renamed to, before any other name of
    // the file: a hard link of the project (at the results lock's name, say).
    if (const std::string target = TargetOfTemporary(path);
        !target.empty() && Identity(target, d, i) && d == device && i == inode)
        return target;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    for (const auto &entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string candidate = entry.path().string();
        // A symbolic link to the project is no name of it.
        if (entry.is_symlink(error))
            continue;
        if (Identity(candidate, d, i) && d == device && i == inode)
            return candidate;
    }
    // Replaced under the same name by another program: still the project.
    return Identity(path, d, i) ? path : "";
}
