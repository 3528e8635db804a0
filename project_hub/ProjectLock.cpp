/*
 * Guards a project by a lock file named after a hash of its path, and records a file's state so
 * that a later change can be noticed. CanonicalPath gives the form of path that Acquire expects,
 * so that different spellings of one path lead to one lock name. Fnv1a serves both the lock name
 * and the checksum of the contents.
 */
#include "project_hub/ProjectLock.h"

#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace hub {

namespace {

// FNV-1a, 64 bits: the lock file's name and the checksum of a project file.
constexpr std::uint64_t FnvOffset = 14695981039346656037ull;
constexpr std::uint64_t FnvPrime = 1099511628211ull;

// Passing the last result as hash continues the sum, so a file read in chunks gives the same value
// as in one piece.
std::uint64_t Fnv1a(const char *bytes, std::size_t n, std::uint64_t hash = FnvOffset) {
    for (std::size_t i = 0; i < n; ++i) {
        // The cast matters where char is signed: a byte such as 0xE9 would otherwise be
        // sign-extended and change the upper bits too.
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= FnvPrime;
    }
    return hash;
}

std::string Hex(std::uint64_t value) {
    // 16 digits and the closing zero. Leading zeros are kept, so 255 reads 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

ProjectLock::ProjectLock(ProjectLock &&other) noexcept
    : lock(std::move(other.lock)), path(std::exchange(other.path, std::string())) {}

ProjectLock &ProjectLock::operator=(ProjectLock &&other) noexcept {
    // Without this check, moving an object to itself would release its own lock.
    if (this != &other) {
        Release();
        lock = std::move(other.lock);
        path = std::exchange(other.path, std::string());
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
    // The project's path in the file tells a person which project it guards.
    switch (lock.Acquire(file, canonicalPath, 0600)) {
    case platform::NamedFileLock::Result::Held:
        path = canonicalPath;
        return Result::Held;
    case platform::NamedFileLock::Result::HeldElsewhere:
        return Result::HeldElsewhere;
    case platform::NamedFileLock::Result::Unavailable:
        break;
    }
    return Result::Unavailable;
}

void ProjectLock::Release() {
    lock.Release();
    path.clear();
}

FileFingerprint FileFingerprint::Of(const std::string &path) {
    FileFingerprint print;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return print;
    struct stat info {};
    // Asked of the open descriptor, so size and time belong to the file whose bytes are read, even
    // if another is renamed over the path meanwhile.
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
            // A new object, as print already holds the size and time of a file that could not be
            // read to its end.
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
    // Two missing files are the same. The time counts too, so a rewrite with equal bytes but a new
    // time is a change.
    return !exists || (size == other.size && modified.tv_sec == other.modified.tv_sec &&
                       modified.tv_nsec == other.modified.tv_nsec && checksum == other.checksum);
}

std::string CanonicalPath(const std::string &path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path, error).lexically_normal().string() : canonical.string();
}

}  // namespace hub
