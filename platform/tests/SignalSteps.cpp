// The child probe's own open, rename and mkdir, which stand in for the C
// library's everywhere in the probe: at the step of a safe write or of making
// a private folder that the test names, they send the process a signal, so a
// test meets each step exactly, without waiting for a time.
#include "platform/tests/SignalSteps.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

namespace {

using OpenFn = int (*)(const char *, int, ...);
using RenameFn = int (*)(const char *, const char *);
using MkdirFn = int (*)(const char *, mode_t);

OpenFn realOpen = nullptr;
RenameFn realRename = nullptr;
MkdirFn realMkdir = nullptr;
const char *signalStep = "";
int stepSignal = 0;

bool IsTemporary(const char *path) { return path && strstr(path, ".saving-") != nullptr; }

void SignalAt(const char *step) {
    if (stepSignal != 0 && strcmp(signalStep, step) == 0)
        ::raise(stepSignal);
}

}  // namespace

void SignalAtStep(const char *step, int signal) {
    realOpen = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
    realRename = reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "rename"));
    realMkdir = reinterpret_cast<MkdirFn>(dlsym(RTLD_NEXT, "mkdir"));
    signalStep = step;
    stepSignal = signal;
}

void SignalAtThisStep(const char *step) { SignalAt(step); }

extern "C" int open(const char *path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    if (!realOpen)
        realOpen = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
    const bool temporary = (flags & O_CREAT) != 0 && IsTemporary(path);
    if (temporary)
        SignalAt("before");
    const int opened = realOpen(path, flags, mode);
    if (temporary && opened >= 0)
        SignalAt("made");
    return opened;
}

extern "C" int rename(const char *from, const char *to) noexcept {
    if (!realRename)
        realRename = reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "rename"));
    const bool temporary = IsTemporary(from);
    if (temporary)
        SignalAt("rename");
    const int renamed = realRename(from, to);
    if (temporary && renamed == 0)
        SignalAt("renamed");
    return renamed;
}

// Seen by the libraries too: the private folders are made in libHeldTemporaries.so.
extern "C" __attribute__((visibility("default"))) int mkdir(const char *path, mode_t mode) noexcept {
    if (!realMkdir)
        realMkdir = reinterpret_cast<MkdirFn>(dlsym(RTLD_NEXT, "mkdir"));
    SignalAt("mkdir");
    const int made = realMkdir(path, mode);
    if (made == 0)
        SignalAt("folder made");
    return made;
}
