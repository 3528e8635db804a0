/*
 * Asks OpenMP threads to wait passively, running the program again when libgomp is already loaded,
 * since it reads the variable at load.
 */
#include "platform/OpenMpWait.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

void PreferPassiveOpenMpWait(char **argv) {
    // Also ends the second run's call here, as the variable set below survives execv.
    if (std::getenv("OMP_WAIT_POLICY"))
        return;
    if (setenv("OMP_WAIT_POLICY", "passive", 0) != 0)
        return;
    void *runtime = dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!runtime)
        return;
    dlclose(runtime);
    execv("/proc/self/exe", argv);
}

}  // namespace platform
