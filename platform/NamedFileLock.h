#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// An exclusive flock() on the file a name leads to, made when missing, with a
// line in it that names the holder for whoever finds it taken. Letting go
// removes the file while the lock is still held; a locker checks after locking
// that its file is still the one under the name (else it tries again on the
// new one), so two holders never hold one name through an old and a new file.
// The kernel drops the lock when the holder ends; a file left behind then is
// taken over by the next locker. The object owns its descriptor and the file
// while held; the caller owns the name and what it guards. Two objects are two
// holders, also in one process. Nothing here throws: a lock that cannot be
// taken is a Result, with nothing held.
class NamedFileLock {
  public:
    enum class Result { Held, HeldElsewhere, Unavailable };

    NamedFileLock() = default;
    ~NamedFileLock() { Release(); }
    NamedFileLock(const NamedFileLock &) = delete;
    NamedFileLock &operator=(const NamedFileLock &) = delete;
    NamedFileLock(NamedFileLock &&other) noexcept;
    NamedFileLock &operator=(NamedFileLock &&other) noexcept;

    // Takes the lock of file (made with mode when missing, never through a
    // link) and writes line and a line end into it; a lock held before is
    // released first. HeldElsewhere leaves the holder's line in HolderLine().
    // Unavailable when the file cannot be opened or locked, or keeps being
    // replaced under the name.
    Result Acquire(const std::string &file, const std::string &line, mode_t mode);
    // Removes the file if it is still under the name, then lets go.
    void Release();
    bool Held() const { return descriptor >= 0; }
    // The held lock's file, "" when none.
    const std::string &File() const { return file; }
    // The line the holder wrote, without its line end, after HeldElsewhere; ""
    // when it wrote none yet.
    const std::string &HolderLine() const { return holderLine; }

  private:
    int descriptor = -1;
    std::string file;
    std::string holderLine;
};

}  // namespace platform
