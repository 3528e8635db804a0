#include "project_hub/ProjectLock.h"

#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace hub {

namespace {

// FNV-1a, 64 bits: the lock file's name and the checksum of a project file.
constexpr std::uint64_t FnvOffset = 14695981039346656037ull;
constexpr std::uint64_t FnvPrime = 1099511628211ull;

std::uint64_t Fnv1a(const char *bytes, std::size_t n, std::uint64_t hash = FnvOffset) {
    for (std::size_t i = 0; i < n; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= FnvPrime;
    }
    return hash;
}

std::string Hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Whether fd's file is still the one the name leads to: a holder that let the
// project go unlinked it, and a new locker makes a fresh file under that name.
bool StillNamed(int fd, const std::string &file) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

ProjectLock::ProjectLock(ProjectLock &&other) noexcept
    : fd(std::exchange(other.fd, -1)), path(std::move(other.path)), lockFile(std::move(other.lockFile)) {
    other.path.clear();
    other.lockFile.clear();
}

ProjectLock &ProjectLock::operator=(ProjectLock &&other) noexcept {
    if (this != &other) {
        Release();
        fd = std::exchange(other.fd, -1);
        path = std::move(other.path);
        lockFile = std::move(other.lockFile);
        other.path.clear();
        other.lockFile.clear();
    }
    return *this;
}

ProjectLock::Result ProjectLock::Acquire(const std::string &canonicalPath) {
    Release();
    const std::string folder = platform::InstanceLockFolder();
    if (folder.empty())
        return Result::Unavailable;
    const std::string file =
        folder + "casedeck-project-" + Hex(Fnv1a(canonicalPath.data(), canonicalPath.size())) + ".lock";
    // Each round opens the file the name leads to now; a round ends early only
    // when that file was unlinked meanwhile, which takes a holder letting go.
    for (int round = 0; round < 100; ++round) {
        const int lockFd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd < 0)
            return Result::Unavailable;
        int status;
        do
            status = ::flock(lockFd, LOCK_EX | LOCK_NB);
        while (status != 0 && errno == EINTR);
        const int lockError = errno;
        const bool current = StillNamed(lockFd, file);
        if (!current) {
            ::close(lockFd);
            continue;
        }
        if (status != 0) {
            ::close(lockFd);
            return lockError == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
        }
        // The project's path in the file tells a person which project it guards.
        if (::ftruncate(lockFd, 0) == 0) {
            const std::string line = canonicalPath + "\n";
            [[maybe_unused]] const ssize_t written = ::write(lockFd, line.data(), line.size());
        }
        fd = lockFd;
        path = canonicalPath;
        lockFile = file;
        return Result::Held;
    }
    return Result::Unavailable;
}

void ProjectLock::Release() {
    // Unlinked while still held: whoever opened the old file meanwhile finds it
    // gone once it gets the lock, and tries again on a new one.
    if (fd >= 0) {
        if (StillNamed(fd, lockFile))
            ::unlink(lockFile.c_str());
        ::close(fd);
    }
    fd = -1;
    path.clear();
    lockFile.clear();
}

FileFingerprint FileFingerprint::Of(const std::string &path) {
    FileFingerprint print;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return print;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return print;
    }
    print.size = info.st_size;
    print.modified = info.st_mtim;
    std::uint64_t hash = FnvOffset;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return FileFingerprint();
        }
        if (n == 0)
            break;
        hash = Fnv1a(buffer, static_cast<std::size_t>(n), hash);
    }
    ::close(fd);
    print.checksum = hash;
    print.exists = true;
    return print;
}

bool FileFingerprint::SameAs(const FileFingerprint &other) const {
    if (exists != other.exists)
        return false;
    return !exists || (size == other.size && modified.tv_sec == other.modified.tv_sec &&
                       modified.tv_nsec == other.modified.tv_nsec && checksum == other.checksum);
}

std::string CanonicalPath(const std::string &path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path, error).lexically_normal().string() : canonical.string();
}

}  // namespace hub
