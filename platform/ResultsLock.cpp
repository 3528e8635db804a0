#include "platform/ResultsLock.h"

#include "platform/HeldTemporaries.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace platform {

namespace {

std::string FolderOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// ".<name>.results-lock", the name cut to the folder's limit (whole UTF-8 characters).
std::string LockFileOf(const std::string &base) {
    const std::size_t slash = base.rfind('/');
    const std::string folder = FolderOf(base);
    const std::string name = slash == std::string::npos ? base : base.substr(slash + 1);
    static const std::string Suffix = ".results-lock";
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    const std::size_t extra = 1 + Suffix.size();
    std::size_t keep = std::size_t(limit) > extra + 1 ? std::min(name.size(), std::size_t(limit) - extra) : 1;
    while (keep > 1 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return folder + "/." + name.substr(0, keep) + Suffix;
}

// "beamrun, process 4242 on lab1".
std::string ThisRun() {
    std::string program = ExecutablePath();
    program = program.substr(program.rfind('/') + 1);
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    std::string text = (program.empty() ? "a program" : program) + ", process " + std::to_string(::getpid());
    if (host[0] != '\0')
        text += " on " + std::string(host);
    return text;
}

// Whether this user may remove file from its folder: a folder it may write,
// and in a sticky one, a file or folder of its own.
bool MayRemove(const std::string &file, const struct stat &found) {
    const std::string folder = FolderOf(file);
    struct stat holder {};
    if (::access(folder.c_str(), W_OK | X_OK) != 0 || ::stat(folder.c_str(), &holder) != 0)
        return false;
    const uid_t self = ::geteuid();
    return (holder.st_mode & S_ISVTX) == 0 || self == 0 || self == found.st_uid || self == holder.st_uid;
}

// A name as a shell reads it back whole: in single quotes, each quote in it
// closed, escaped and opened again.
std::string ShellQuoted(const std::string &name) {
    std::string quoted = "'";
    for (const char c : name)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

ResultsLock::Result ResultsLock::Acquire(const std::string &base) {
    Release();
    name = LockFileOf(base);
    holder.clear();
    cause.clear();
    // Shared by the group of a shared folder (umask 002 gives 0664): a
    // colleague's run must be able to open it too.
    switch (lock.Acquire(name, ThisRun(), 0666)) {
    case NamedFileLock::Result::Held:
        // Ours from here: a signal that ends the run removes it, once the
        // earlier results are back.
        held = HoldLockFile(name, lock.Descriptor());
        return Result::Held;
    case NamedFileLock::Result::HeldElsewhere:
        holder = lock.HolderLine().empty() ? "another program" : lock.HolderLine();
        return Result::HeldElsewhere;
    case NamedFileLock::Result::Unavailable:
        break;
    }
    cause = lock.Cause();
    // Another user's file that this one may not open (their umask 077), or
    // not lock where it may only read it (NFS): most likely left behind by a
    // run of theirs that ended, which nothing here can tell apart from one
    // that still runs.
    const bool unopened = cause == std::strerror(EACCES) || cause.rfind("it may only be read here", 0) == 0;
    struct stat found {};
    if (unopened && ::lstat(name.c_str(), &found) == 0 && S_ISREG(found.st_mode) && found.st_nlink == 1 &&
        found.st_uid != ::geteuid()) {
        const std::string owner = UserNamed(found.st_uid);
        cause += ": it belongs to " + owner + ", and may be left behind by a run of theirs that ended; if no run " +
                 "of theirs is writing these results, " + (MayRemove(name, found) ? "remove it" : owner + " or the "
                 "folder's owner can remove it") + " (rm " + ShellQuoted(name) + ")";
    }
    return Result::Unavailable;
}

void ResultsLock::Release() {
    // The signal's removal goes first: once the file is unlinked, the name may
    // lead to the next holder's file.
    ReleaseTemporary(held);
    held = -1;
    lock.Release();
}

}  // namespace platform
