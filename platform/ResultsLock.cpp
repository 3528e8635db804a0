#include "platform/ResultsLock.h"

#include "platform/HeldTemporaries.h"
#include "platform/ProgramFolder.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

namespace platform {

namespace {

// ".<name>.results-lock", the name cut to the folder's limit (whole UTF-8 characters).
std::string LockFileOf(const std::string &base) {
    const std::size_t slash = base.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : base.substr(0, slash);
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
