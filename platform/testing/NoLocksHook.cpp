// flock() as on a file system that takes no locks (some network ones): every
// call fails with ENOLCK. Preloaded into a program a test starts
// (platform/testing/NoLocks.h).

#include <cerrno>

extern "C" __attribute__((visibility("default"))) int flock(int, int) noexcept {
    errno = ENOLCK;
    return -1;
}
