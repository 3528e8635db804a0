#include "platform/NamedFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// Whether fd's file is still the one under the name (never through a link):
// a holder that let go unlinked it, and a new locker makes a fresh file there.
bool StillNamed(int fd, const std::string &file) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Unlinks the name only while it still leads to fd's file.
bool RemoveIfNamed(int fd, const std::string &file) { return StillNamed(fd, file) && ::unlink(file.c_str()) == 0; }

// Why a file found under the name is no lock file, "" when it may be one: a
// plain file that no other name shares.
std::string NotALockFile(const struct stat &found) {
    if (S_ISDIR(found.st_mode))
        return "it is a folder";
    if (S_ISFIFO(found.st_mode))
        return "it is a named pipe";
    if (!S_ISREG(found.st_mode))
        return "it is not a plain file";
    if (found.st_nlink != 1)
        return "it is a file with " + std::to_string(found.st_nlink) + " names (a hard link of another file)";
    return "";
}

std::string LineIn(int fd) {
    char text[512];
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string line(text, n > 0 ? std::size_t(n) : 0);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

}  // namespace

NamedFileLock::NamedFileLock(NamedFileLock &&other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)), file(std::exchange(other.file, std::string())),
      holderLine(std::exchange(other.holderLine, std::string())), cause(std::exchange(other.cause, std::string())) {}

NamedFileLock &NamedFileLock::operator=(NamedFileLock &&other) noexcept {
    if (this != &other) {
        Release();
        descriptor = std::exchange(other.descriptor, -1);
        file = std::exchange(other.file, std::string());
        holderLine = std::exchange(other.holderLine, std::string());
        cause = std::exchange(other.cause, std::string());
    }
    return *this;
}

NamedFileLock::Result NamedFileLock::Acquire(const std::string &name, const std::string &line, mode_t mode) {
    Release();
    holderLine.clear();
    cause.clear();
    // Each round makes a new file under the name or opens the one there now; a
    // round ends early only when that file was unlinked meanwhile, which takes
    // a holder letting go or a leftover taken over.
    for (int round = 0; round < 100; ++round) {
        bool made = true;
        bool writable = true;
        int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            // Anything but a plain file is refused unopened: opening a pipe or
            // a device does something of its own.
            struct stat named {};
            if (::lstat(name.c_str(), &named) != 0) {
                if (errno == ENOENT)
                    continue;
                cause = std::strerror(errno);
                return Result::Unavailable;
            }
            if (std::string wrong = S_ISLNK(named.st_mode) ? "it is a symbolic link" : NotALockFile(named);
                !wrong.empty()) {
                cause = std::move(wrong);
                return Result::Unavailable;
            }
            // Opened for writing where it may be (never written): a file
            // system that emulates flock() with byte-range locks (NFS) locks
            // only such a file exclusively. Read-only where a colleague's file
            // allows no more.
            constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
            fd = ::open(name.c_str(), O_RDWR | Flags);
            if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
                writable = false;
                fd = ::open(name.c_str(), O_RDONLY | Flags);
            }
            if (fd < 0 && errno == ENOENT)
                continue;
        }
        if (fd < 0) {
            cause = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
            return Result::Unavailable;
        }
        struct stat found {};
        if (::fstat(fd, &found) != 0) {
            cause = std::strerror(errno);
            ::close(fd);
            return Result::Unavailable;
        }
        if (!made) {
            if (std::string wrong = NotALockFile(found); !wrong.empty()) {
                ::close(fd);
                cause = std::move(wrong);
                return Result::Unavailable;
            }
        }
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
            if (lockError == EWOULDBLOCK) {
                holderLine = LineIn(fd);
                ::close(fd);
                return Result::HeldElsewhere;
            }
            // No lock on this file system: the file made for it goes again.
            if (made)
                RemoveIfNamed(fd, name);
            ::close(fd);
            cause = lockError == EBADF && !writable
                        ? "it may only be read here, and this file system locks only a file open for writing"
                        : std::strerror(lockError);
            return Result::Unavailable;
        }
        if (!made) {
            // A leftover of a holder that ended: removed under its lock, so
            // that the next round makes a fresh file that names this holder.
            // Where the folder lets no one but its owner remove it (sticky),
            // it is held as it is.
            if (RemoveIfNamed(fd, name)) {
                ::close(fd);
                continue;
            }
        } else {
            const std::string text = line + "\n";
            [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
        }
        descriptor = fd;
        file = name;
        return Result::Held;
    }
    cause = "its name keeps being replaced";
    return Result::Unavailable;
}

void NamedFileLock::Release() {
    // Unlinked while still held: whoever opened the old file meanwhile finds
    // it gone once it gets the lock, and tries again on a new one.
    if (descriptor >= 0) {
        RemoveIfNamed(descriptor, file);
        ::close(descriptor);
    }
    descriptor = -1;
    file.clear();
}

}  // namespace platform
