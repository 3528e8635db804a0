#include "platform/HeldTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace platform {

namespace {

// The states of a slot. A slot moves Free -> Filling -> a held kind under the
// holder and back to Free at release. A handler takes File/Folder/PutBack to
// Removing while it does its duty and then to Removed, which the release frees.
// Removing is the negative id of the thread doing the duty, taken in the same
// step, so a cleanup knows the slots its own thread left half done.
// A group only carries the decision of its put-backs.
enum SlotState : int {
    Free = 0,
    Filling = 1,
    HeldFile = 2,
    HeldFolder = 3,
    Removed = 5,
    HeldGroup = 6,
    HeldPutBack = 7,
    HeldLock = 8,
};

bool IsRemoving(int state) { return state < 0; }

// A group's decision, taken once: by the handler (put the earlier files
// back) or by the committer (the new files stay).
enum Decision : int { Undecided = 0, Undo = 1, Settled = 2 };

struct Slot {
    std::atomic<int> state{Free};
    int kind = Free;                       // the held kind, for a duty done again
    std::atomic<int> decision{Undecided};  // of a group
    int group = -1;                        // of a put-back
    char path[PATH_MAX];                   // a put-back's earlier file; empty: there was none
    char target[PATH_MAX];                 // a put-back's target
    dev_t device = 0;                      // a lock file's, as it was locked
    ino_t inode = 0;
};

// One table for the whole process: every library holds its temporaries here.
constexpr int SlotCount = 256;
Slot slots[SlotCount];

const int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The files of a folder (one level: the work folders hold files), then the
// folder, with system calls only.
void RemoveFolder(const char *path) {
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        alignas(8) char buffer[4096];
        // Entries removed while listing may hide others from the listing: list again.
        for (int pass = 0; pass < 8; ++pass) {
            bool removed = false;
            ::lseek(folder, 0, SEEK_SET);
            for (ssize_t n; (n = ::getdents64(folder, buffer, sizeof buffer)) > 0;)
                for (ssize_t at = 0; at < n;) {
                    const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + at);
                    at += entry->d_reclen;
                    const char *name = entry->d_name;
                    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                        continue;
                    removed |= ::unlinkat(folder, name, 0) == 0;
                }
            if (!removed)
                break;
        }
        ::close(folder);
    }
    ::rmdir(path);
}

// A file of a set being committed. Until the set is settled the earlier file
// goes back over the target (renameat: a no-op while both are links of one
// file, which then only drops the spare link), or a target that was not there
// goes; once settled only the spare earlier file goes. The first put-back of a
// group decides for all of them, so the folder never mixes two sets.
void PutBack(const Slot &slot) {
    int decision = Undecided;
    slots[slot.group].decision.compare_exchange_strong(decision, Undo, std::memory_order_acq_rel);
    if (decision == Settled) {
        if (slot.path[0] != '\0')
            ::unlink(slot.path);
    } else if (slot.path[0] == '\0') {
        ::unlink(slot.target);
    } else if (::renameat(AT_FDCWD, slot.path, AT_FDCWD, slot.target) == 0) {
        ::unlink(slot.path);
    }
}

// A lock file goes only while its name still leads to the file locked.
void RemoveLock(const Slot &slot) {
    struct stat named {};
    if (::lstat(slot.path, &named) == 0 && named.st_dev == slot.device && named.st_ino == slot.inode)
        ::unlink(slot.path);
}

// Every duty can be done twice: a second unlink or rename finds nothing.
void DoDuty(const Slot &slot, int kind) {
    if (kind == HeldFile)
        ::unlink(slot.path);
    else if (kind == HeldFolder)
        RemoveFolder(slot.path);
    else if (kind == HeldLock)
        RemoveLock(slot);
    else
        PutBack(slot);
}

// Does the duties of the slots held as one of kinds, then waits until those
// that handlers on other threads are doing are done too. A slot this thread
// left half done (a cleanup interrupted by a signal that nothing blocked) is
// done here again, never waited for: its own thread cannot finish it meanwhile.
template <typename Kinds>
void DoDuties(int removing, Kinds kinds) {
    for (Slot &slot : slots) {
        int state = slot.state.load(std::memory_order_acquire);
        if (kinds(state) && slot.state.compare_exchange_strong(state, removing, std::memory_order_acq_rel)) {
            DoDuty(slot, state);
            slot.state.store(Removed, std::memory_order_release);
        }
    }
    for (Slot &slot : slots)
        for (int state; IsRemoving(state = slot.state.load(std::memory_order_acquire));) {
            if (state == removing) {
                DoDuty(slot, slot.kind);
                break;
            }
            ::sched_yield();
        }
}

void RemoveHeld() {
    const int removing = -int(::gettid());
    DoDuties(removing, [](int state) { return state == HeldFile || state == HeldFolder || state == HeldPutBack; });
    // The locks last: while a lock's file is named no other run starts, and
    // the earlier sets are whole again by now. The kernel drops the locks
    // themselves when the process ends.
    DoDuties(removing, [](int state) { return state == HeldLock; });
}

std::atomic<void (*)(int)> lastWord{nullptr};
std::atomic<unsigned> settledSets{0};

// The files of the settled sets, each with the count of sets settled before
// its own, in a ring: a long session's newest sets are the ones asked about.
// Entries past settledFileCount are being filled by a committer.
struct SettledEntry {
    unsigned set = 0;
    dev_t device = 0;
    ino_t inode = 0;
};
constexpr int SettledFileCount = 256;
SettledEntry settledFiles[SettledFileCount];
std::atomic<int> settledFileCount{0};
std::mutex settling;

void OnEndingSignal(int signal) {
    const int saved = errno;
    RemoveHeld();
    // The sets are settled one way or the other by now: the program may say which.
    if (void (*say)(int) = lastWord.load(std::memory_order_acquire))
        say(signal);
    struct sigaction ending {};
    ending.sa_handler = SIG_DFL;
    sigemptyset(&ending.sa_mask);
    ::sigaction(signal, &ending, nullptr);
    // Blocked while this handler runs: the default action comes when it returns.
    ::raise(signal);
    errno = saved;
}

void Install(int signal) {
    struct sigaction cleanup {};
    cleanup.sa_handler = OnEndingSignal;
    // Every signal waits while this one removes the temporaries: one handed on
    // by a program's handler (a broken pipe) would else run a cleanup inside it.
    sigfillset(&cleanup.sa_mask);
    cleanup.sa_flags = SA_RESTART;
    ::sigaction(signal, &cleanup, nullptr);
}

// Only a signal at its default action is ours to take; a program's handler,
// whatever its mask, and an ignored signal stay as they are.
void InstallHandlers() {
    for (const int signal : EndingSignals) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 &&
            now.sa_handler == SIG_DFL)
            Install(signal);
    }
}

}  // namespace

void EndWithCleanupOn(int signal) { Install(signal); }

void SetLastWordAtSignal(void (*say)(int signal)) { lastWord.store(say, std::memory_order_release); }

namespace {

// An absolute path that fits a slot into to; "" stays "". False when it does not fit.
bool Absolute(const std::string &path, char *to) {
    if (path.empty()) {
        to[0] = '\0';
        return true;
    }
    std::error_code failed;
    const std::string absolute = std::filesystem::absolute(path, failed).string();
    if (failed || absolute.size() >= PATH_MAX)
        return false;
    std::memcpy(to, absolute.c_str(), absolute.size() + 1);
    return true;
}

// A free slot filled by fill and then held as kind, or -1.
template <typename Fill>
int Hold(SlotState kind, Fill fill) {
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);
    for (int i = 0; i < SlotCount; ++i) {
        int expected = Free;
        if (!slots[i].state.compare_exchange_strong(expected, Filling, std::memory_order_acq_rel))
            continue;
        if (!fill(slots[i])) {
            slots[i].state.store(Free, std::memory_order_release);
            return -1;
        }
        slots[i].kind = kind;
        slots[i].state.store(kind, std::memory_order_release);
        return i;
    }
    return -1;
}

}  // namespace

int HoldTemporary(const std::string &path, bool folder) {
    return Hold(folder ? HeldFolder : HeldFile, [&](Slot &slot) {
        std::error_code failed;
        const std::string absolute = std::filesystem::absolute(path, failed).string();
        if (failed || absolute.size() >= PATH_MAX)
            return false;
        std::memcpy(slot.path, absolute.c_str(), absolute.size() + 1);
        return true;
    });
}

int HoldLockFile(const std::string &path, int descriptor) {
    struct stat locked {};
    if (::fstat(descriptor, &locked) != 0)
        return -1;
    return Hold(HeldLock, [&](Slot &slot) {
        slot.device = locked.st_dev;
        slot.inode = locked.st_ino;
        return !path.empty() && Absolute(path, slot.path);
    });
}

int HoldGroup() {
    return Hold(HeldGroup, [](Slot &slot) {
        slot.decision.store(Undecided, std::memory_order_relaxed);
        return true;
    });
}

int HoldPutBack(const std::string &earlier, const std::string &target, int group) {
    if (group < 0 || group >= SlotCount)
        return -1;
    return Hold(HeldPutBack, [&](Slot &slot) {
        slot.group = group;
        return Absolute(earlier, slot.path) && !target.empty() && Absolute(target, slot.target);
    });
}

bool SettleGroup(int group, const std::vector<std::string> &files) {
    if (group < 0 || group >= SlotCount)
        return true;
    const std::lock_guard<std::mutex> one(settling);
    // No signal on this thread between the decision and the count: its last
    // word would find the set new and not counted.
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    // The set's files, noted before the decision and counted only with it.
    int noted = settledFileCount.load(std::memory_order_relaxed);
    for (const std::string &file : files) {
        struct stat now {};
        // A pipe or a device under a result's name holds no result to read back.
        if (::stat(file.c_str(), &now) == 0 && S_ISREG(now.st_mode))
            settledFiles[noted++ % SettledFileCount] = {settledSets.load(std::memory_order_relaxed), now.st_dev,
                                                        now.st_ino};
    }
    int decision = Undecided;
    const bool settled =
        slots[group].decision.compare_exchange_strong(decision, Settled, std::memory_order_acq_rel);
    if (settled) {
        settledFileCount.store(noted, std::memory_order_release);
        settledSets.fetch_add(1, std::memory_order_acq_rel);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return settled || decision == Settled;
}

unsigned SettledSets() { return settledSets.load(std::memory_order_acquire); }

bool SettledFile(const char *path, unsigned since) {
    struct stat now {};
    if (::stat(path, &now) != 0)
        return false;
    const int count = settledFileCount.load(std::memory_order_acquire);
    for (int i = std::max(0, count - SettledFileCount); i < count; ++i)
        if (const SettledEntry &entry = settledFiles[i % SettledFileCount];
            entry.set >= since && entry.device == now.st_dev && entry.inode == now.st_ino)
            return true;
    return false;
}

void ReleaseTemporary(int ticket) {
    if (ticket < 0 || ticket >= SlotCount)
        return;
    std::atomic<int> &state = slots[ticket].state;
    for (;;) {
        int held = state.load(std::memory_order_acquire);
        // A handler on another thread is removing it now; a handler never
        // holds a slot longer than its removal takes.
        if (IsRemoving(held)) {
            ::sched_yield();
            continue;
        }
        if (held == Free || state.compare_exchange_weak(held, Free, std::memory_order_acq_rel))
            return;
    }
}

std::string MakeHeldFolder(const std::string &parent, const std::string &prefix, int *ticket) {
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    *ticket = -1;
    int failure = EEXIST;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
            // No entropy yet (early boot): the clock, the pid and the attempt,
            // mixed (splitmix64); mkdir still refuses a name that exists.
            std::uint64_t mixed = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                  (std::uint64_t(::getpid()) << 32) ^ std::uint64_t(attempt);
            mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9ULL;
            mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebULL;
            mixed ^= mixed >> 31;
            for (unsigned char &r : random) {
                r = static_cast<unsigned char>(mixed);
                mixed >>= 8;
            }
        }
        std::string path = parent + "/" + prefix;
        for (const unsigned char r : random)
            path += Letters[r % (sizeof Letters - 1)];
        // A name already taken is another's: never held, so no signal removes it.
        struct stat taken;
        if (::lstat(path.c_str(), &taken) == 0)
            continue;
        if (errno != ENOENT) {
            failure = errno;
            break;
        }
        // Held before it exists; the first hold also installs the handlers.
        const int held = HoldTemporary(path, true);
        if (::mkdir(path.c_str(), 0700) == 0) {
            *ticket = held;
            return path;
        }
        failure = errno;
        ReleaseTemporary(held);
        if (failure != EEXIST)
            break;
    }
    errno = failure;
    return "";
}

void RemoveLeftovers(const std::string &folder, const std::string &stem) {
    DIR *listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    const pid_t self = ::getpid();
    while (const struct dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (std::strncmp(name, stem.c_str(), stem.size()) != 0)
            continue;
        // "<pid>-<n>" and nothing else.
        const char *rest = name + stem.size();
        long long pid = 0;
        const char *at = rest;
        for (; *at >= '0' && *at <= '9' && at - rest < 10; ++at)
            pid = pid * 10 + (*at - '0');
        if (at == rest || *at != '-' || pid <= 0 || pid > INT_MAX)
            continue;
        const char *count = ++at;
        while (*at >= '0' && *at <= '9')
            ++at;
        if (at == count || *at != '\0' || pid_t(pid) == self)
            continue;
        // Only a process that is gone: one of another user answers EPERM.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        ::unlinkat(::dirfd(listing), name, 0);
    }
    ::closedir(listing);
}

}  // namespace platform
