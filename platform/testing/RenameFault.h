#pragma once

#include "platform/ProgramFolder.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace platform::testing {

// Makes rename() fail as a disk can make it fail at the last step of a write:
// a rename onto a file of the given name (the last part of its path) fails
// with error (EIO, ENOSPC) once skip such renames went through; with a signal
// instead, the process raises it there (a program ended at that step; a
// negative signal is sent to the process, for whichever thread takes it). With
// onLink, link() of that file fails instead, as on a file system without
// links (EPERM); with onUnlink, unlink() or unlinkat() of that file (a step of
// a cleanup, where a signal comes inside it); with onPutBack, renameat() onto
// it (an earlier file put back by a signal's cleanup). A name ending in "*"
// stands for every name that begins as it does. With a gate (a path; started
// programs only), the first call the fault meets makes that file and waits
// until the test removes it: a slow disk, or a cleanup held at a step while
// the test looks. Later calls go on at once.

//
// In this process while a RenameFault lives (the test program links
// lucidra_rename_fault_here, whose rename() stands in for the C library's);
// in a program the test starts, with RenameFaultEnvironment() in its
// environment.
struct RenameFaultSettings {
    std::string name;
    int error = 0;
    int signal = 0;
    int skip = 0;
    bool onLink = false;
    bool onUnlink = false;
    bool onPutBack = false;
    std::string gate = std::string();
};

class RenameFault {
  public:
    explicit RenameFault(const RenameFaultSettings &settings);
    ~RenameFault();
    RenameFault(const RenameFault &) = delete;
    RenameFault &operator=(const RenameFault &) = delete;

    // The calls the fault met so far (failed or let through).
    static int Met();
};

// "LD_PRELOAD=<program folder>/liblucidra_rename_fault.so" and
// "LUCIDRA_RENAME_FAULT=<name>:<error>:<signal>:<skip>:<call>[:<gate>],..."
// (up to four faults; call 0 rename, 1 link, 2 unlink, 3 renameat), for a
// program's environment
// (a sanitizer's runtime then does not come first: it is told).
inline std::vector<std::string> RenameFaultEnvironment(const std::vector<RenameFaultSettings> &faults) {
    std::string listed;
    for (const RenameFaultSettings &fault : faults)
        listed += (listed.empty() ? "" : ",") + fault.name + ":" + std::to_string(fault.error) + ":" +
                  std::to_string(fault.signal) + ":" + std::to_string(fault.skip) + ":" +
                  (fault.onLink ? "1" : fault.onUnlink ? "2" : fault.onPutBack ? "3" : "0") +
                  (fault.gate.empty() ? "" : ":" + fault.gate);
    const char *asan = std::getenv("ASAN_OPTIONS");
    return {"LD_PRELOAD=" + platform::ExecutableFolder() + "liblucidra_rename_fault.so",
            "LUCIDRA_RENAME_FAULT=" + listed,
            std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
}

}  // namespace platform::testing
