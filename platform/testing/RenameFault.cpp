/*
 * Hands the settings to a hook that holds one armed fault per process, so a second live object
 * replaces the first.
 */
#include "platform/testing/RenameFault.h"

extern "C" void lucidra_rename_fault_arm(const char *name, int error, int signal, int skip, int onLink);
extern "C" int lucidra_rename_fault_met();

namespace platform::testing {

RenameFault::RenameFault(const RenameFaultSettings &settings) {
    lucidra_rename_fault_arm(settings.name.c_str(), settings.error, settings.signal, settings.skip,
                              settings.onLink ? 1 : settings.onUnlink ? 2 : settings.onPutBack ? 3 : 0);
}

// A null name disarms the hook and also clears the count Met() reads.
RenameFault::~RenameFault() { lucidra_rename_fault_arm(nullptr, 0, 0, 0, 0); }

int RenameFault::Met() { return lucidra_rename_fault_met(); }

}  // namespace platform::testing
