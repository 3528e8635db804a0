#pragma once

#include "platform/NamedFileLock.h"

#include <string>

namespace platform {

// Keeps two runs from writing the results of one project at once (two
// programs, or two computers on a shared folder): a run holds it from the
// check before the run to the end of its commit. The lock is a flock() on
// ".<name>.results-lock" beside the results ("<folder>/<name>" is the
// results' common base, the project's path without its extension), the name
// cut where the folder's limit needs it. The file names its holder ("beamrun,
// process 4242 on lab1") for the run that is refused. The kernel drops the
// lock when the holder ends, so a crashed run frees it; Release, and a signal
// that ends the run (platform/HeldTemporaries.h), remove the file while it is
// still held, and a locker checks after locking that its file is still the one
// under the name. Two objects are two holders, also in one process.
class ResultsLock {
  public:
    enum class Result { Held, HeldElsewhere, Unavailable };

    ResultsLock() = default;
    ~ResultsLock() { Release(); }
    ResultsLock(const ResultsLock &) = delete;
    ResultsLock &operator=(const ResultsLock &) = delete;

    // Takes the lock of the results of base; a lock held before is released
    // first. HeldElsewhere names the holder in Holder(). Unavailable when no
    // lock file can be made there (a folder that takes no new file): nothing
    // is held, and the check of the results says why they cannot be written.
    Result Acquire(const std::string &base);
    void Release();
    bool Held() const { return lock.Held(); }
    // The run holding the lock, as its file names it ("another program" when
    // the file names none yet), after HeldElsewhere.
    const std::string &Holder() const { return holder; }

  private:
    NamedFileLock lock;
    int held = -1;  // the file's ticket for its removal at a signal
    std::string holder;
};

}  // namespace platform
