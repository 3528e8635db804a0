#pragma once

// ThreadSanitizer cannot see the lock of Qt's event queue (Qt is not built
// with it), so data a thread hands to another through a posted event or a
// queued call looks raced. The poster calls BeforePost with the receiver
// just before it posts, and the receiver AfterPost with itself when it takes
// the event: the sanitizer then orders the two as the queue's lock does. The
// receiver's address is the same in every library of the process. Nothing in
// other builds.
#include "platform/ThreadSanitized.h"

#ifdef LUCIDRA_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {

inline void BeforePost([[maybe_unused]] const void *receiver) {
#ifdef LUCIDRA_TSAN
    __tsan_release(const_cast<void *>(receiver));
#endif
}

inline void AfterPost([[maybe_unused]] const void *receiver) {
#ifdef LUCIDRA_TSAN
    __tsan_acquire(const_cast<void *>(receiver));
#endif
}

}  // namespace platform
