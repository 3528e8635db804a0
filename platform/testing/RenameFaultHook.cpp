// The rename(), link(), unlink() and renameat() that platform/testing/RenameFault.h arms:
// in a test program (linked in) or preloaded into a program a test starts.
// Anything but the armed call goes to the C library's own.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
    char name[256] = {};
    int error = 0;
    int signal = 0;
    int skip = 0;
    int onLink = 0;  // the call: 0 rename, 1 link, 2 unlink, 3 renameat
    char gate[256] = {};  // made when met; the call waits until it is gone
};

constexpr int MaxFaults = 4;

Fault armed;                 // in this process, by lucidra_rename_fault_arm
// Read by any thread (a signal's cleanup on another one): armed is filled
// before this says so, and this is taken back before armed is cleared.
std::atomic<bool> armedHere{false};
std::atomic<int> met[MaxFaults];
// A gate holds the first call that meets it, no other: a later call (a
// signal's cleanup removing the same file) would make it again after the test
// let it go, and wait for a test that waits no more.
std::atomic<bool> gated[MaxFaults];

// LUCIDRA_RENAME_FAULT="<name>:<error>:<signal>:<skip>:<onLink>[:<gate>]",
// several separated by ",", as a started program gets them. The number of
// faults read.
int FromEnvironment(Fault *faults) {
    const char *text = std::getenv("LUCIDRA_RENAME_FAULT");
    int n = 0;
    while (text && *text && n < MaxFaults) {
        const char *end = std::strchr(text, ',');
        const std::size_t size = end ? std::size_t(end - text) : std::strlen(text);
        const char *colon = std::strchr(text, ':');
        if (colon && colon > text + size)
            colon = nullptr;
        const std::size_t length = colon ? std::size_t(colon - text) : size;
        Fault &fault = faults[n];
        fault = Fault();
        if (length > 0 && length < sizeof fault.name) {
            std::memcpy(fault.name, text, length);
            fault.name[length] = '\0';
            if (colon)
                std::sscanf(colon + 1, "%d:%d:%d:%d", &fault.error, &fault.signal, &fault.skip, &fault.onLink);
            // The gate, after the fifth colon of this fault.
            const char *field = colon;
            for (int n = 0; field && n < 4; ++n) {
                field = std::strchr(field + 1, ':');
                if (field && field >= text + size)
                    field = nullptr;
            }
            if (field && std::size_t(text + size - field - 1) < sizeof fault.gate) {
                std::memcpy(fault.gate, field + 1, std::size_t(text + size - field - 1));
                fault.gate[text + size - field - 1] = '\0';
            }
            ++n;
        }
        text = end ? end + 1 : nullptr;
    }
    return n;
}

bool Meets(const Fault &fault, const char *file) {
    const char *slash = file ? std::strrchr(file, '/') : nullptr;
    const char *name = slash ? slash + 1 : file;
    if (!name)
        return false;
    const std::size_t n = std::strlen(fault.name);
    if (n > 0 && fault.name[n - 1] == '*')
        return std::strncmp(name, fault.name, n - 1) == 0;
    return std::strcmp(name, fault.name) == 0;
}

// The armed fault, if any, of a call of the kind onLink on file: true when
// the call fails (errno set).
bool Faulted(int onLink, const char *file) {
    Fault faults[MaxFaults];
    int n = 0;
    if (armedHere.load(std::memory_order_acquire))
        faults[n++] = armed;
    else
        n = FromEnvironment(faults);
    for (int i = 0; i < n; ++i) {
        const Fault &fault = faults[i];
        if (fault.onLink != onLink || !Meets(fault, file) || met[i]++ < fault.skip)
            continue;
        // Held here (a slow disk, a step of a cleanup) until the test lets
        // the call go on by removing the gate it finds made; system calls
        // only, as inside a signal's handler. Ten minutes at most.
        if (fault.gate[0] != '\0' && !gated[i].exchange(true)) {
            const int made = ::open(fault.gate, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (made >= 0)
                ::close(made);
            const struct timespec tick = {0, 1000000};
            for (int n = 0; n < 600000 && ::access(fault.gate, F_OK) == 0; ++n)
                ::nanosleep(&tick, nullptr);
        }
        // A negative signal goes to the process: any thread that takes it.
        if (fault.signal > 0)
            ::raise(fault.signal);
        else if (fault.signal < 0)
            ::kill(::getpid(), -fault.signal);
        if (fault.error == 0)
            return false;
        errno = fault.error;
        return true;
    }
    return false;
}

// Found at load: a cleanup calls them inside a signal's handler, where dlsym
// must not run.
using UnlinkFn = int (*)(const char *);
using UnlinkatFn = int (*)(int, const char *, int);
using RenameatFn = int (*)(int, const char *, int, const char *);
UnlinkFn realUnlink = nullptr;
UnlinkatFn realUnlinkat = nullptr;
RenameatFn realRenameat = nullptr;

__attribute__((constructor)) void FindRealCalls() {
    realUnlink = reinterpret_cast<UnlinkFn>(::dlsym(RTLD_NEXT, "unlink"));
    realUnlinkat = reinterpret_cast<UnlinkatFn>(::dlsym(RTLD_NEXT, "unlinkat"));
    realRenameat = reinterpret_cast<RenameatFn>(::dlsym(RTLD_NEXT, "renameat"));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void lucidra_rename_fault_arm(const char *name, int error, int signal,
                                                                     int skip, int onLink) {
    armedHere.store(false, std::memory_order_release);
    armed = Fault();
    if (name)
        std::snprintf(armed.name, sizeof armed.name, "%s", name);
    armed.error = error;
    armed.signal = signal;
    armed.skip = skip;
    armed.onLink = onLink;
    for (std::atomic<int> &count : met)
        count = 0;
    armedHere.store(name != nullptr, std::memory_order_release);
}

__attribute__((visibility("default"))) int lucidra_rename_fault_met() { return met[0]; }

// A rename onto the file of the fault's name.
__attribute__((visibility("default"))) int rename(const char *from, const char *to) noexcept {
    using Rename = int (*)(const char *, const char *);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    return Faulted(0, to) ? -1 : real(from, to);
}

// A further link to the file of the fault's name (a file system without links).
__attribute__((visibility("default"))) int link(const char *from, const char *to) noexcept {
    using Link = int (*)(const char *, const char *);
    static const Link real = reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "link"));
    return Faulted(1, from) ? -1 : real(from, to);
}

// The removal of the file of the fault's name (a step of a cleanup).
__attribute__((visibility("default"))) int unlink(const char *file) noexcept {
    return Faulted(2, file) ? -1 : realUnlink(file);
}

__attribute__((visibility("default"))) int unlinkat(int folder, const char *file, int flags) noexcept {
    return Faulted(2, file) ? -1 : realUnlinkat(folder, file, flags);
}

// A rename onto the file of the fault's name by renameat (an earlier file put
// back by a signal's cleanup).
__attribute__((visibility("default"))) int renameat(int fromFolder, const char *from, int toFolder,
                                                    const char *to) noexcept {
    return Faulted(3, to) ? -1 : realRenameat(fromFolder, from, toFolder, to);
}

}  // extern "C"
