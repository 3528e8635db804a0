#include "platform/HeldTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace platform {

namespace {

// The states of a slot. A slot moves Free -> Filling -> File/Folder under the
// holder, back to Free at release; the handler takes File/Folder to Removing,
// so that a release meanwhile waits for the end of the process.
enum SlotState : int { Free = 0, Filling = 1, HeldFile = 2, HeldFolder = 3, Removing = 4 };

struct Slot {
    std::atomic<int> state{Free};
    char path[PATH_MAX];
};

constexpr int SlotCount = 64;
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

void RemoveHeld() {
    for (Slot &slot : slots) {
        int state = slot.state.load(std::memory_order_acquire);
        if ((state == HeldFile || state == HeldFolder) &&
            slot.state.compare_exchange_strong(state, Removing, std::memory_order_acq_rel)) {
            if (state == HeldFile)
                ::unlink(slot.path);
            else
                RemoveFolder(slot.path);
        }
    }
}

// Every shared library that links this code has a table and a handler of its
// own. The handlers make a chain: each removes its table's temporaries and
// calls the handler it found installed, the last one ends the process. A
// handler of the chain is known by its mask, which no program's handler has.
void (*nextHandler)(int) = nullptr;
volatile std::sig_atomic_t removing = 0;

void ChainMask(sigset_t *mask) {
    sigemptyset(mask);
    for (const int signal : EndingSignals)
        sigaddset(mask, signal);
    sigaddset(mask, SIGRTMAX);
}

bool OfTheChain(const struct sigaction &action) {
    if ((action.sa_flags & SA_SIGINFO) != 0 || action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN)
        return false;
    for (const int signal : EndingSignals)
        if (sigismember(&action.sa_mask, signal) != 1)
            return false;
    return sigismember(&action.sa_mask, SIGRTMAX) == 1;
}

void OnEndingSignal(int signal) {
    if (removing)
        return;
    removing = 1;
    const int saved = errno;
    RemoveHeld();
    if (nextHandler) {
        nextHandler(signal);
    } else {
        struct sigaction ending {};
        ending.sa_handler = SIG_DFL;
        sigemptyset(&ending.sa_mask);
        ::sigaction(signal, &ending, nullptr);
        // Blocked while this handler runs: the default action comes when it returns.
        ::raise(signal);
    }
    errno = saved;
}

void Install(int signal, void (*handler)(int)) {
    struct sigaction cleanup {};
    cleanup.sa_handler = handler;
    // Every ending signal waits while another one removes the temporaries.
    ChainMask(&cleanup.sa_mask);
    cleanup.sa_flags = SA_RESTART;
    ::sigaction(signal, &cleanup, nullptr);
}

// The first handler of the chain installed for an ending signal, or null.
void (*ChainHandler())(int) {
    for (const int signal : EndingSignals) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) == 0 && OfTheChain(now))
            return now.sa_handler;
    }
    return nullptr;
}

void InstallHandlers() {
    nextHandler = ChainHandler();
    for (const int signal : EndingSignals) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0)
            continue;
        const bool free = (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL;
        if (free || OfTheChain(now))
            Install(signal, OnEndingSignal);
    }
}

}  // namespace

void EndWithCleanupOn(int signal) {
    // The whole chain, from the handler last installed.
    void (*first)(int) = ChainHandler();
    Install(signal, first ? first : OnEndingSignal);
}

int HoldTemporary(const std::string &path, bool folder) {
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);
    std::error_code failed;
    const std::string absolute = std::filesystem::absolute(path, failed).string();
    if (failed || absolute.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < SlotCount; ++i) {
        int expected = Free;
        if (!slots[i].state.compare_exchange_strong(expected, Filling, std::memory_order_acq_rel))
            continue;
        std::memcpy(slots[i].path, absolute.c_str(), absolute.size() + 1);
        slots[i].state.store(folder ? HeldFolder : HeldFile, std::memory_order_release);
        return i;
    }
    return -1;
}

void ReleaseTemporary(int ticket) {
    if (ticket < 0 || ticket >= SlotCount)
        return;
    std::atomic<int> &state = slots[ticket].state;
    for (;;) {
        int held = state.load(std::memory_order_acquire);
        if (held == Removing) {
            // The process is ending at a signal: its handler removes the file.
            ::pause();
            continue;
        }
        if (state.compare_exchange_weak(held, Free, std::memory_order_acq_rel))
            return;
    }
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
