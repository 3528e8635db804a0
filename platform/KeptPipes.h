#pragma once

#include <sys/types.h>

// The functions below live in libHeldTemporaries.so, one copy per process.
#define LUCIDRA_KEPT_API __attribute__((visibility("default")))

namespace platform {

// The write ends of named pipes that the check before a write opened and found
// read (platform/SafeFile.h, Refusal), kept for the write that follows: closing
// one would end its reader's input before the write begins. One table per
// process, whichever library checks and whichever writes. Safe from any thread.

// Keeps the end for the pipe (its device and file id); where one is kept
// already, this one is closed (the reader does not see it go).
LUCIDRA_KEPT_API void KeepPipeEnd(dev_t device, ino_t inode, int descriptor);
// The end kept for the pipe, now the caller's to close; -1 when none.
LUCIDRA_KEPT_API int TakePipeEnd(dev_t device, ino_t inode);
// Closes every end still kept: a run that ends (done, failed or stopped)
// without writing a pipe it checked leaves its reader no writer.
LUCIDRA_KEPT_API void CloseKeptPipeEnds();

}  // namespace platform
