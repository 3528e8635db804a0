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

// The same with "liblucidra_nfs_locks.so": flock() as an NFS client takes it,
// an exclusive lock only on a descriptor open for writing (EBADF otherwise).
inline std::vector<std::string> NfsLocksEnvironment() {
    std::vector<std::string> environment = NoLocksEnvironment();
    environment[0] = "LD_PRELOAD=" + platform::ExecutableFolder() + "liblucidra_nfs_locks.so";
    return environment;
}

}  // namespace platform::testing
