#include "platform/ResultsLock.h"

#include "platform/HeldTemporaries.h"
#include "platform/ProgramFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// Whether fd's file is still the one the name leads to: a holder that let go
// unlinked it, and a new locker makes a fresh file under that name.
bool StillNamed(int fd, const std::string &file) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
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

std::string HolderNamedIn(int fd) {
    char text[512];
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, n > 0 ? std::size_t(n) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r'))
        holder.pop_back();
    return holder.empty() ? "another program" : holder;
}

}  // namespace

ResultsLock::Result ResultsLock::Acquire(const std::string &base) {
    Release();
    const std::string name = LockFileOf(base);
    // Each round opens the file the name leads to now; a round ends early only
    // when that file was unlinked meanwhile, which takes a holder letting go.
    for (int round = 0; round < 100; ++round) {
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return Result::Unavailable;
        int status;
        do
            status = ::flock(fd, LOCK_EX | LOCK_NB);
        while (status != 0 && errno == EINTR);
        const int lockError = errno;
        if (!StillNamed(fd, name)) {
            ::close(fd);
            continue;
        }
        if (status != 0) {
            if (lockError == EWOULDBLOCK)
                holder = HolderNamedIn(fd);
            ::close(fd);
            return lockError == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
        }
        // Ours from here: a signal that ends the run removes it.
        held = HoldTemporary(name);
        const std::string line = ThisRun() + "\n";
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(fd, line.data(), line.size(), 0);
        }
        descriptor = fd;
        file = name;
        holder.clear();
        return Result::Held;
    }
    return Result::Unavailable;
}

void ResultsLock::Release() {
    // Unlinked while still held: whoever opened the old file meanwhile finds
    // it gone once it gets the lock, and tries again on a new one.
    if (descriptor >= 0) {
        if (StillNamed(descriptor, file))
            ::unlink(file.c_str());
        ReleaseTemporary(held);
        ::close(descriptor);
    }
    descriptor = -1;
    held = -1;
    file.clear();
}

}  // namespace platform
