// A minimal library for the loader tests: a counter that lives in the library,
// and the platform state it sees, which must be the process's own.
#include "platform/Clock.h"
#include "platform/Export.h"
#include "platform/KeptPipes.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
int counter = 0;
}

LUCIDRA_EXPORT int ProbeIncrement() { return ++counter; }

// The tick counter as this library reads it.
LUCIDRA_EXPORT unsigned ProbeTicks() { return platform::TickCountMs(); }

// Takes and closes the write end kept for the pipe at path: true when there was one.
LUCIDRA_EXPORT bool ProbeTakesPipeEnd(const char *path) {
    struct stat pipe {};
    if (::stat(path, &pipe) != 0)
        return false;
    const int end = platform::TakePipeEnd(pipe.st_dev, pipe.st_ino);
    if (end < 0)
        return false;
    ::close(end);
    return true;
}
