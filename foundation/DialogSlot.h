#pragma once

#include <atomic>

class DialogService;

// The functions below live in libDialogSlot.so, one copy per process.
#define LUCIDRA_DIALOG_SLOT_API __attribute__((visibility("default")))

// The dialog service of the process. The foundation is a static library linked
// into the host and into every library it loads, so a slot of its own would give
// each library a service that the host never fills: a library's question would
// then be answered unseen. Every copy of the foundation reads and writes this one
// slot instead (FDialogs.h), so the service the host installs answers the boxes of
// every library. The service is not owned; whoever installs it removes it before
// its code goes away.
struct DialogSlot {
    std::atomic<DialogService *> service{nullptr};
    // Boxes that no service could show, said on stderr and answered with their
    // default (FDialogs.h BoxesSaidOnStderr).
    std::atomic<int> saidOnStderr{0};
};

LUCIDRA_DIALOG_SLOT_API DialogSlot &ProcessDialogSlot();
