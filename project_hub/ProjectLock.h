#pragma once

#include "platform/NamedFileLock.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace hub {

// Marks a project file as open in this casedeck, so that another casedeck of the
// same user can tell. The lock is a flock() on a file named after the project's
// path in the instance lock folder ($XDG_RUNTIME_DIR or /tmp/<user>): saving
// renames a new file over the project, which keeps the path, not the inode. The
// kernel drops the lock when the process ends, so a crashed casedeck frees it.
// Letting the project go removes the file while the lock is still held; a locker
// checks after locking that its file is still the one under the name, so two
// casedecks never hold the same project through an old and a new file.
// Two objects are two holders, also in one process.
class ProjectLock {
  public:
    enum class Result { Held, HeldElsewhere, Unavailable };

    ProjectLock() = default;
    ~ProjectLock() { Release(); }
    ProjectLock(const ProjectLock &) = delete;
    ProjectLock &operator=(const ProjectLock &) = delete;
    ProjectLock(ProjectLock &&other) noexcept;
    ProjectLock &operator=(ProjectLock &&other) noexcept;

    // Takes the lock of the file (an absolute, canonical path); a lock held
    // before is released first. Unavailable when the lock folder cannot be used:
    // nothing is held then, and nothing tells other copies.
    Result Acquire(const std::string &canonicalPath);
    void Release();
    bool Held() const { return lock.Held(); }
    // The path of the held lock, "" when none.
    const std::string &Path() const { return path; }

  private:
    platform::NamedFileLock lock;
    std::string path;
};

// What a project file was when it was last read or written, to notice that
// someone else replaced it since.
struct FileFingerprint {
    bool exists = false;
    std::int64_t size = 0;
    std::timespec modified{};
    std::uint64_t checksum = 0;

    // The file as it is now (exists false when it cannot be read).
    static FileFingerprint Of(const std::string &path);
    bool SameAs(const FileFingerprint &other) const;
};

// The path with links, "." and ".." resolved as far as the file exists.
std::string CanonicalPath(const std::string &path);

}  // namespace hub
