#include "apps/beamrun/ResultFiles.h"

#include <sys/stat.h>

#include <filesystem>

TResultFiles::TResultFiles(const std::string &project) {
    std::filesystem::path path(project);
    path.replace_extension();
    base = path.string();
    for (const std::string &suffix : Suffixes())
        before.push_back(StateOf(Path(suffix)));
}

const std::vector<std::string> &TResultFiles::Suffixes() {
    static const std::vector<std::string> suffixes = {"_rtr.cgs", "_ht.cgs", "_nst.cgs", ".ffr",
                                                      "_first.ffr", ".ies", "_circuit.txt"};
    return suffixes;
}

std::string TResultFiles::Path(const std::string &suffix) const { return base + suffix; }

TResultFiles::TState TResultFiles::StateOf(const std::string &path) {
    TState state;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return state;
    state.exists = true;
    state.size = static_cast<unsigned long long>(st.st_size);
    state.inode = static_cast<unsigned long long>(st.st_ino);
    state.device = static_cast<unsigned long long>(st.st_dev);
    state.seconds = static_cast<long long>(st.st_mtim.tv_sec);
    state.nanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
    return state;
}

bool TResultFiles::Written(const std::string &suffix) const {
    const auto &suffixes = Suffixes();
    for (std::size_t i = 0; i < suffixes.size(); ++i)
        if (suffixes[i] == suffix) {
            const TState now = StateOf(Path(suffix));
            return now.exists && !(now == before[i]);
        }
    return false;
}

std::vector<std::string> TResultFiles::WrittenFiles() const {
    std::vector<std::string> files;
    for (const std::string &suffix : Suffixes())
        if (Written(suffix))
            files.push_back(Path(suffix));
    return files;
}
