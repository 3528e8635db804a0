#pragma once

namespace platform {

// A write past the file-size limit (a shell's "ulimit -f") raises SIGXFSZ,
// whose default action ends the process at once: unsaved edits are lost and
// temporaries stay behind. Every program calls this first thing in main, so
// that such a write fails with "File too large" (EFBIG) like a full disk, and
// the writer says so and goes on. A library leaves its host's signal table
// alone: only a program's main calls this.
void IgnoreFileSizeSignal();

}  // namespace platform
