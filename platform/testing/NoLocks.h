#pragma once

#include "platform/ProgramFolder.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace platform::testing {

// "LD_PRELOAD=<program folder>/liblucidra_no_locks.so", for the environment of
// a program a test starts: its flock() fails with ENOLCK, as on a file system
// that takes no locks (a sanitizer's runtime then does not come first: it is told).
inline std::vector<std::string> NoLocksEnvironment() {
    const char *asan = std::getenv("ASAN_OPTIONS");
    return {"LD_PRELOAD=" + platform::ExecutableFolder() + "liblucidra_no_locks.so",
            std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
}

}  // namespace platform::testing
