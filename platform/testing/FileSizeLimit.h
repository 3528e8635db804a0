#pragma once

#include "platform/ThreadSanitized.h"

#include <sys/resource.h>

#include <csignal>

namespace platform::testing {

// Set in a test process started with SIGXFSZ at its default
// (platform/testing/ChildRun.h): there FileSizeLimit leaves the signal alone.
inline constexpr const char *ChildRunVariable = "LUCIDRA_CHILD_RUN";

// ThreadSanitizer's runtime, before a program's first line, writes half a
// megabyte into a file of its own in TMPDIR (the shadow of its read-only
// data). Started under a limit of 0 bytes, that write raises SIGXFSZ while the
// signal is still at its default, and the program ends before it could ignore
// it; no option of the runtime leaves the file out. A smaller limit above 0
// only shortens that write.
#ifdef LUCIDRA_TSAN
inline constexpr bool RuntimeWritesBeforeMain = true;
#else
inline constexpr bool RuntimeWritesBeforeMain = false;
#endif

// Makes this process (and the programs it starts) fail writes past a size as a
// full quota does: write() past the limit fails with "File too large", since
// SIGXFSZ is ignored meanwhile. With SignalAsItIs, and always in a process
// ChildRun started, the signal keeps the action the process gave it: there a
// write past the limit ends the process unless its start-up ignored the
// signal. The earlier limit and signal action come back when the object goes.
class FileSizeLimit {
  public:
    enum Signal { IgnoreSignal, SignalAsItIs };
    explicit FileSizeLimit(rlim_t bytes, Signal signal = IgnoreSignal);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

  private:
    struct rlimit earlier {};
    struct sigaction earlierAction {};
};

}  // namespace platform::testing
