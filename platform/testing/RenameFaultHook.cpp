// The rename() and link() that platform/testing/RenameFault.h arms: in a test
// program (linked in) or preloaded into a program a test starts. Anything but
// the armed call goes to the C library's own.

#include <dlfcn.h>
#include <signal.h>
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
    int onLink = 0;
};

Fault armed;                 // in this process, by lucidra_rename_fault_arm
bool armedHere = false;
std::atomic<int> met{0};

// LUCIDRA_RENAME_FAULT="<name>:<error>:<signal>:<skip>", as a started program gets it.
bool FromEnvironment(Fault &fault) {
    const char *text = std::getenv("LUCIDRA_RENAME_FAULT");
    if (!text || !*text)
        return false;
    const char *colon = std::strchr(text, ':');
    const std::size_t length = colon ? std::size_t(colon - text) : std::strlen(text);
    if (length == 0 || length >= sizeof fault.name)
        return false;
    std::memcpy(fault.name, text, length);
    fault.name[length] = '\0';
    if (colon)
        std::sscanf(colon + 1, "%d:%d:%d:%d", &fault.error, &fault.signal, &fault.skip, &fault.onLink);
    return true;
}

bool Meets(const Fault &fault, const char *file) {
    const char *slash = file ? std::strrchr(file, '/') : nullptr;
    const char *name = slash ? slash + 1 : file;
    return name && std::strcmp(name, fault.name) == 0;
}

// The armed fault, if any, of a call of the kind onLink on file: true when
// the call fails (errno set).
bool Faulted(int onLink, const char *file) {
    Fault fault;
    if (armedHere)
        fault = armed;
    const bool active = armedHere || FromEnvironment(fault);
    if (!active || fault.onLink != onLink || !Meets(fault, file) || met++ < fault.skip)
        return false;
    if (fault.signal != 0)
        ::raise(fault.signal);
    if (fault.error == 0)
        return false;
    errno = fault.error;
    return true;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void lucidra_rename_fault_arm(const char *name, int error, int signal,
                                                                     int skip, int onLink) {
    armedHere = name != nullptr;
    armed = Fault();
    if (name)
        std::snprintf(armed.name, sizeof armed.name, "%s", name);
    armed.error = error;
    armed.signal = signal;
    armed.skip = skip;
    armed.onLink = onLink;
    met = 0;
}

__attribute__((visibility("default"))) int lucidra_rename_fault_met() { return met; }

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

}  // extern "C"
