#pragma once

#include <string>

namespace platform {

// The folder of the instance lock files: $XDG_RUNTIME_DIR when it is set to an
// existing folder, else /tmp/<user>/ (made with mode 0700 and refused when it
// belongs to another user). Empty, with the reason in error, when neither works.
std::string InstanceLockFolder(std::string *error = nullptr);

// Numbers the running copies of a program with one lock file per number:
// "<prefix>_<n>" in the lock folder, held with flock() while this copy runs.
// The lowest number whose file nobody holds is ours. "<prefix>_0" is held
// shared by every running copy; a copy that finds nobody holding it is the
// first one. The kernel drops the locks when a process ends, so a crashed copy
// frees its number by itself. The files themselves stay (removing a lock file
// that another copy is opening would let two copies hold one number).
// "<prefix>.guard" serialises registrations, so two copies starting at the same
// moment cannot both count as first.
//
// Each object is one instance: two objects in one process hold separate
// numbers, as two processes would.
class InstanceLock {
  public:
    InstanceLock() = default;
    ~InstanceLock() { Release(); }
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lowest free number (from 1) for the prefix; an empty folder means
    // InstanceLockFolder(). A registered object is released first. False, with the
    // reason in error, when the lock files cannot be used.
    bool Register(const std::string &prefix, const std::string &folder = std::string(),
                  std::string *error = nullptr);
    // Frees the number (and this copy's share of "<prefix>_0").
    void Release();

    bool Registered() const { return number > 0; }
    // No other copy was running when this one registered.
    bool FirstInstance() const { return first; }
    // 1 for the first copy; 0 when not registered.
    int Number() const { return number; }

  private:
    int runningFd = -1;  // shared lock on "<prefix>_0"
    int numberFd = -1;   // exclusive lock on "<prefix>_<n>"
    int number = 0;
    bool first = false;
};

}  // namespace platform
