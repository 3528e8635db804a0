#pragma once

#include "platform/NamedFileLock.h"

#include <string>

namespace platform {

// Keeps two runs from writing the results of one project at once (two
// programs, or two computers on a shared folder): a run holds it from the
// check before the run to the end of its commit. The lock is a flock() on
// ".<name>.results-lock" beside the results ("<folder>/<name>" is the
// results' common base, the project's path without its extension), the name
// cut where the folder's limit needs it, made 0666 less the umask so that the
// group of a shared folder can lock it (platform/NamedFileLock.h: a file found
// there is never written unless this run made it). The file
// names its holder ("beamrun, process 4242 on lab1") for the run that is
// refused. The kernel drops the lock when the holder ends, so a crashed run
// frees it; Release, and a signal that ends the run (platform/HeldTemporaries.h,
// after the earlier results are put back), remove the file while it is still
// held, and a locker checks after locking that its file is still the one under
// the name. Two objects are two holders, also in one process.
class ResultsLock {
  public:
    enum class Result { Held, HeldElsewhere, Unavailable };

    ResultsLock() = default;
    ~ResultsLock() { Release(); }
    ResultsLock(const ResultsLock &) = delete;
    ResultsLock &operator=(const ResultsLock &) = delete;

    // Takes the lock of the results of base; a lock held before is released
    // first. HeldElsewhere names the holder in Holder(). Unavailable when no
    // lock can be taken (a folder that takes no new file, a symbolic link or a
    // folder under the name, a file system without locks): nothing is held,
    // and Cause() says why.
    Result Acquire(const std::string &base);
    void Release();
    bool Held() const { return lock.Held(); }
    // The run holding the lock, as its file names it ("another program" when
    // the file names none yet), after HeldElsewhere.
    const std::string &Holder() const { return holder; }
    // The lock's file, after any Acquire.
    const std::string &File() const { return name; }
    // Why no lock could be taken ("it is a symbolic link", "No locks
    // available"), after Unavailable. Another user's file that this user may
    // not open is named with its owner, as perhaps a dead run's, with how to
    // remove it.
    const std::string &Cause() const { return cause; }

  private:
    NamedFileLock lock;
    int held = -1;  // the file's ticket for its removal at a signal
    std::string name;
    std::string holder;
    std::string cause;
};

}  // namespace platform
