// flock() as an NFS client does it: a byte-range lock on the whole file, so
// an exclusive one only on a descriptor open for writing (EBADF otherwise).
// Preloaded into a program a test starts (platform/testing/NoLocks.h).

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

extern "C" __attribute__((visibility("default"))) int flock(int fd, int operation) noexcept {
    using FlockFn = int (*)(int, int);
    static const FlockFn real = reinterpret_cast<FlockFn>(::dlsym(RTLD_NEXT, "flock"));
    const int mode = ::fcntl(fd, F_GETFL);
    if ((operation & LOCK_EX) != 0 && mode >= 0 && (mode & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return real(fd, operation);
}
