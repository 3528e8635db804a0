#include "platform/NamedFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

namespace {

// Whether fd's file is still the one the name leads to: a holder that let go
// unlinked it, and a new locker makes a fresh file under that name.
bool StillNamed(int fd, const std::string &file) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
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
      holderLine(std::exchange(other.holderLine, std::string())) {}

NamedFileLock &NamedFileLock::operator=(NamedFileLock &&other) noexcept {
    if (this != &other) {
        Release();
        descriptor = std::exchange(other.descriptor, -1);
        file = std::exchange(other.file, std::string());
        holderLine = std::exchange(other.holderLine, std::string());
    }
    return *this;
}

NamedFileLock::Result NamedFileLock::Acquire(const std::string &name, const std::string &line, mode_t mode) {
    Release();
    holderLine.clear();
    // Each round opens the file the name leads to now; a round ends early only
    // when that file was unlinked meanwhile, which takes a holder letting go.
    for (int round = 0; round < 100; ++round) {
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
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
                holderLine = LineIn(fd);
            ::close(fd);
            return lockError == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
        }
        if (::ftruncate(fd, 0) == 0) {
            const std::string text = line + "\n";
            [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
        }
        descriptor = fd;
        file = name;
        return Result::Held;
    }
    return Result::Unavailable;
}

void NamedFileLock::Release() {
    // Unlinked while still held: whoever opened the old file meanwhile finds
    // it gone once it gets the lock, and tries again on a new one.
    if (descriptor >= 0) {
        if (StillNamed(descriptor, file))
            ::unlink(file.c_str());
        ::close(descriptor);
    }
    descriptor = -1;
    file.clear();
}

}  // namespace platform
