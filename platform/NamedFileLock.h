#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// An exclusive flock() on a file under a name, made when missing, with a line
// in it that names the holder for whoever finds it taken. Letting go removes
// the file while the lock is still held; a locker checks after locking that
// its file is still the one under the name (else it tries again on the new
// one), so two holders never hold one name through an old and a new file.
//
// The lock never writes into a file it did not make. A file found under the
// name is taken only when it is a plain file with one link (a holder's, or one
// a holder that crashed left); it is opened for writing where it may be (an
// NFS client locks no other file exclusively) and read-only where a
// colleague's file in a shared folder allows no more, and once locked it is
// removed and a fresh one made, so the line names this holder. A symbolic link, a folder, a
// pipe, a device or a file with further names (a hard link of the user's
// file) is never opened for writing, truncated or removed: the lock is
// Unavailable, with the cause in Cause(). Letting go removes only the file
// that was checked and locked.
//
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

    // Takes the lock of file (made with mode, less the umask, when missing)
    // and writes line and a line end into the file it made; a lock held before
    // is released first. HeldElsewhere leaves the holder's line in
    // HolderLine(). Unavailable, with the cause in Cause(), when the name is
    // no plain file of one link, the file cannot be made or opened, the file
    // system takes no lock (ENOLCK), or the name keeps being replaced.
    Result Acquire(const std::string &file, const std::string &line, mode_t mode);
    // Removes the file if it is still the one locked under the name, then lets go.
    void Release();
    bool Held() const { return descriptor >= 0; }
    // The held lock's descriptor, -1 when none.
    int Descriptor() const { return descriptor; }
    // The held lock's file, "" when none.
    const std::string &File() const { return file; }
    // The line the holder wrote, without its line end, after HeldElsewhere; ""
    // when it wrote none yet.
    const std::string &HolderLine() const { return holderLine; }
    // Why the lock is Unavailable ("it is a symbolic link", "No locks
    // available"); "" otherwise.
    const std::string &Cause() const { return cause; }

  private:
    int descriptor = -1;
    std::string file;
    std::string holderLine;
    std::string cause;
};

}  // namespace platform
