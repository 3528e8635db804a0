/*
 * Gives each running copy of a program its own number, using flock on files in a per-user folder.
 * Register takes a guard lock, uses "_0" to learn whether another copy is running, then claims the
 * lowest free "_n". The locks last as long as their descriptors stay open, so Release, or the end
 * of the process, frees them without deleting files. A lock file that merely exists therefore
 * means nothing.
 */
#include "InstanceLock.h"

#include "platform/ProgramFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The highest number handed out: the number is an unsigned 16-bit value.
constexpr int MaxInstanceNumber = 65535;

// The name becomes one path component under /tmp, so a name containing a slash is replaced by the
// numeric user id, as is a failed lookup.
std::string UserName() {
    struct passwd entry {};
    struct passwd *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_name && *found->pw_name && std::strchr(found->pw_name, '/') == nullptr)
        return found->pw_name;
    return std::to_string(getuid());
}

// lstat looks at the entry itself, so a symbolic link to a folder is refused even if its target
// belongs to this user.
bool IsOwnFolder(const std::string &folder) {
    struct stat st {};
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

int OpenLockFile(const std::string &path) {
    // O_CLOEXEC keeps programs started by exec from inheriting the descriptor, which would hold
    // the lock after this copy has ended.
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int Flock(int fd, int operation) {
    int result;
    do
        result = flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

void CloseFd(int &fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

}  // namespace

std::string InstanceLockFolder(std::string *error) {
    // Only an absolute path is taken; a relative one would give copies started in different
    // folders separate lock files.
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        struct stat st {};
        if (stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
            return AddSlash(runtime);
    }
    // Another user could have made the folder first and could then take our
    // numbers: use it only when it is our own, not a link, and closed to others.
    std::string folder = "/tmp/" + UserName();
    // An existing folder is no error here; the ownership check below decides whether it is used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "Can not create folder " + folder + ": " + std::strerror(errno);
        return std::string();
    }
    if (!IsOwnFolder(folder)) {
        if (error)
            *error = "Folder " + folder + " does not belong to this user.";
        return std::string();
    }
    return folder + "/";
}

bool InstanceLock::Register(const std::string &prefix, const std::string &folderIn,
                            std::string *error) {
    // Separate opens of one file conflict under flock even within a process, so locks kept from an
    // earlier call would look like another copy.
    Release();
    auto fail = [error](const std::string &message) {
        if (error)
            *error = message;
        return false;
    };
    std::string folder = folderIn.empty() ? InstanceLockFolder(error) : AddSlash(folderIn);
    // InstanceLockFolder has already filled in the error.
    if (folder.empty())
        return false;
    const std::string base = folder + prefix;

    int guard = OpenLockFile(base + ".guard");
    if (guard < 0 || Flock(guard, LOCK_EX) != 0) {
        std::string message = "Can not lock " + base + ".guard: " + std::strerror(errno);
        if (guard >= 0)
            close(guard);
        return fail(message);
    }
    // Under the guard nobody else converts a lock on "_0", so the exclusive test
    // and the change to a shared lock cannot interleave with another copy's.
    runningFd = OpenLockFile(base + "_0");
    bool ok = runningFd >= 0;
    if (ok) {
        // The exclusive lock succeeds only when no copy holds "_0" shared. The shared lock then
        // replaces it, so later copies can see this one and still join.
        first = Flock(runningFd, LOCK_EX | LOCK_NB) == 0;
        ok = Flock(runningFd, LOCK_SH) == 0;
    }
    std::string message;
    if (!ok) {
        message = "Can not lock " + base + "_0: " + std::strerror(errno);
    } else {
        // With 1 and 3 taken, a new copy gets 2. Number 1 can be free again while copy 2 still
        // runs, so first is decided by "_0" and not by the number.
        for (int n = 1; n <= MaxInstanceNumber && number == 0; ++n) {
            int fd = OpenLockFile(base + "_" + std::to_string(n));
            if (fd < 0) {
                message = "Can not open " + base + "_" + std::to_string(n) + ": " + std::strerror(errno);
                break;
            }
            if (Flock(fd, LOCK_EX | LOCK_NB) == 0) {
                numberFd = fd;
                number = n;
            } else {
                close(fd);
            }
        }
        // Keeps the message of a failed open, which also leaves number at 0.
        if (number == 0 && message.empty())
            message = "No free instance number for " + base + ".";
    }
    // Closing the descriptor drops the guard, letting the next waiting copy go on.
    close(guard);
    if (number == 0) {
        // Gives up the shared lock on "_0" too, so a failed registration does not count as a
        // running copy.
        Release();
        return fail(message);
    }
    return true;
}

void InstanceLock::Release() {
    CloseFd(numberFd);
    CloseFd(runningFd);
    number = 0;
    first = false;
}

}  // namespace platform
