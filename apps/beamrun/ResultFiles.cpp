#include "apps/beamrun/ResultFiles.h"

#include "platform/HeldTemporaries.h"
#include "platform/SafeFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

TResultFiles::TResultFiles(const std::string &project) : project(project) {
    std::filesystem::path path(project);
    path.replace_extension();
    base = path.string();
    settledBefore = platform::SettledSets();
    std::error_code failed;
    for (const std::string &suffix : Suffixes())
        existedBefore.push_back(std::filesystem::is_regular_file(Path(suffix), failed));
}

const std::vector<std::string> &TResultFiles::Suffixes() {
    static const std::vector<std::string> suffixes = {"_rtr.cgs", "_ht.cgs", "_nst.cgs", ".ffr",
                                                      "_first.ffr", ".ies", "_circuit.txt"};
    return suffixes;
}

std::string TResultFiles::Path(const std::string &suffix) const { return base + suffix; }

bool TResultFiles::Written(const std::string &suffix) const {
    const auto &suffixes = Suffixes();
    return std::find(suffixes.begin(), suffixes.end(), suffix) != suffixes.end() &&
           platform::SettledFile(Path(suffix).c_str(), settledBefore);
}

std::vector<std::string> TResultFiles::WrittenFiles() const {
    std::vector<std::string> files;
    for (const std::string &suffix : Suffixes())
        if (Written(suffix))
            files.push_back(Path(suffix));
    return files;
}

std::vector<std::string> TResultFiles::WrittenFilesListed(int heatMode) const {
    const auto &suffixes = Suffixes();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < suffixes.size(); ++i) {
        if (!Written(suffixes[i]))
            continue;
        std::string line = Path(suffixes[i]);
        if (heatMode != 0 && existedBefore[i]) {
            if (suffixes[i] == ".ffr")
                line += " (replaced the earlier far field: a heat run writes it under the ray-tracing run's name)";
            else if (suffixes[i] == ".ies")
                line += " (replaced the earlier photometric file: a heat run writes it under the ray-tracing run's "
                        "name)";
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> TResultFiles::SuffixesOfRun(int heatMode, bool circuit, bool photometric) {
    if (circuit)
        return {"_circuit.txt"};
    std::vector<std::string> suffixes;
    if (heatMode == 0) {
        suffixes = {"_rtr.cgs", ".ffr"};
    } else {
        suffixes = {"_ht.cgs"};
        if (heatMode % 2 == 0)
            suffixes.push_back("_nst.cgs");
        if (heatMode > 2) {
            suffixes.push_back(".ffr");
            suffixes.push_back("_first.ffr");
        }
    }
    if (photometric && (heatMode == 0 || heatMode > 2))
        suffixes.push_back(".ies");
    return suffixes;
}

namespace {

// Whether two names lead to one file: the same file on the disk, or, where
// none is there yet, the same path.
bool SameFile(const std::string &a, const std::string &b) {
    struct stat one {}, two {};
    if (::stat(a.c_str(), &one) == 0 && ::stat(b.c_str(), &two) == 0)
        return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
    std::error_code failed;
    const std::filesystem::path x = std::filesystem::weakly_canonical(platform::FileBehindLinks(a), failed);
    const std::filesystem::path y = std::filesystem::weakly_canonical(platform::FileBehindLinks(b), failed);
    return !failed && x == y;
}

}  // namespace

std::string TResultFiles::LinkRefusal(const std::string &suffix, const std::vector<std::string> &inputs) const {
    const std::string path = Path(suffix);
    std::error_code failed;
    // A hard link is only replaced under its own name; a symbolic link has the
    // write go through it.
    if (!std::filesystem::is_symlink(path, failed))
        return "";
    // The link's own target, as ls shows it; where it names the file by
    // another name (a hard link of it, a link of links), that file is said too.
    const std::filesystem::path target = std::filesystem::read_symlink(path, failed);
    const auto leadsTo = [&](const std::string &file, const std::string &tail, const std::string &which) {
        const std::filesystem::path named = std::filesystem::path(path).parent_path() / target;
        if (target.empty() || target == file ||
            named.lexically_normal() == std::filesystem::path(file).lexically_normal())
            return "it is a symbolic link to " + file + tail;
        return "it is a symbolic link to " + target.string() + ", which is " + which;
    };
    for (const std::string &input : inputs)
        if (!input.empty() && SameFile(path, input))
            return leadsTo(input, ", which the run reads",
                           input == project ? "the project " + project : input + ", a file the run reads");
    for (const std::string &other : Suffixes())
        if (other != suffix && SameFile(path, Path(other)))
            return leadsTo(Path(other), ", another result of the project",
                           Path(other) + ", another result of the project");
    return "";
}

std::vector<std::string> TResultFiles::Unwritable(const std::vector<std::string> &suffixes,
                                                  const std::vector<std::string> &inputs) const {
    for (const std::string &suffix : Suffixes())
        platform::RemoveLeftoversOf(Path(suffix));
    std::vector<std::string> read = inputs;
    read.insert(read.begin(), project);
    std::vector<std::string> refused;
    for (const std::string &suffix : suffixes) {
        const std::string path = Path(suffix);
        // What the results' writer will do: a temporary beside the file, renamed over it.
        std::string cause = LinkRefusal(suffix, read);
        if (cause.empty())
            cause = platform::SafeFile::Refusal(path);
        if (!cause.empty())
            refused.push_back(path + ": " + cause);
    }
    return refused;
}

std::string TResultFiles::Lock(platform::ResultsLock &lock, const std::vector<std::string> &suffixes) const {
    switch (lock.Acquire(base)) {
    case platform::ResultsLock::Result::Held:
        return "";
    case platform::ResultsLock::Result::HeldElsewhere:
        return "Another run is writing the results of " + project + ": " + lock.Holder() +
               ".\nNothing was run: two runs must not write the results of one project at once.";
    case platform::ResultsLock::Result::Unavailable:
        break;
    }
    // A folder that takes no file at all: the check of the files names them.
    if (!Unwritable(suffixes).empty())
        return "";
    return "The results lock " + lock.File() + " cannot be taken: " + lock.Cause() +
           ".\nNothing was run: without it another run could write the results of " + project + " at the same time.";
}

std::string TResultFiles::KeptEarlierWarning() const {
    std::vector<std::string> paths;
    for (const std::string &suffix : Suffixes())
        paths.push_back(Path(suffix));
    const platform::KeptEarlierFiles found = platform::KeptEarlierFilesOfSet(paths);
    std::string kept;
    bool missing = false;
    for (const platform::KeptEarlierFiles::File &file : found.files) {
        kept += "\n  " + file.kept + " (the earlier " + file.path + ")";
        missing |= file.missing;
    }
    // Marks alone (a result new to the set renamed in, the rest not yet
    // replaced) keep no earlier file apart, but the set is mixed all the same;
    // or, where the names left free were all new to the set, incomplete.
    if (kept.empty() && !found.notWritten.empty()) {
        std::string names;
        for (const std::string &path : found.notWritten)
            names += (names.empty() ? "" : ", ") + path;
        return "Warning: a run that was cut while it wrote these results left them an incomplete set: " + names +
               (found.notWritten.size() == 1 ? " is" : " are") + " missing.";
    }
    if (kept.empty())
        return found.mixed ? "Warning: a run that was cut while it replaced these results left them a mixed set of "
                             "two runs."
                           : "";
    // A missing result is said first: the earlier file beside it is what to look at.
    if (missing)
        return "Warning: a run that was cut while it replaced these results left some of them missing; their "
               "earlier files are kept:" +
               kept;
    if (!found.mixed)
        return "Warning: a run that was cut while it replaced these results kept earlier files; the results were "
               "written whole since, and the kept files are still there:" +
               kept;
    return "Warning: a run that was cut while it replaced these results left them a mixed set of two runs; the "
           "earlier files it kept are still there:" +
           kept;
}
