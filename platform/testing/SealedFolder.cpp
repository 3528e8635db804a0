/*
 * Keeps new files out of a folder while an object lives. The constructor picks the means by the
 * effective user ID and records which one took hold; Open(), called by hand or by the destructor,
 * undoes that one. When sealing fails, sealed stays false and Open() leaves the folder alone.
 */
#include "platform/testing/SealedFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::testing {

namespace {

// Sets or clears the folder's immutable flag; 0 or the errno.
int SetImmutable(const std::string &folder, bool on) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int flags = 0;
    int result = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    if (result == 0) {
        // The flags are read first and one bit changed, so the folder's other attributes survive
        // the write back.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        result = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 ? 0 : errno;
    }
    ::close(fd);
    return result;
}

}  // namespace

SealedFolder::SealedFolder(const std::string &folder_) : folder(folder_) {
    if (::geteuid() == 0) {
        const int failed = SetImmutable(folder, true);
        if (failed != 0) {
            why = "root writes into read-only folders, and the folder cannot be made immutable here: " +
                  std::string(std::strerror(failed));
            return;
        }
        immutable = sealed = true;
        return;
    }
    struct stat info {};
    // The mask drops the three write bits and keeps the rest: 0755 becomes 0555.
    if (::stat(folder.c_str(), &info) != 0 || ::chmod(folder.c_str(), info.st_mode & 07555) != 0) {
        why = "the folder cannot be made read-only: " + std::string(std::strerror(errno));
        return;
    }
    // info was filled before the chmod, so this is the original mode, which Open() puts back.
    mode = info.st_mode & 07777;
    sealed = true;
}

SealedFolder::~SealedFolder() { Open(); }

void SealedFolder::Open() {
    if (!sealed)
        return;
    if (immutable)
        SetImmutable(folder, false);
    else
        ::chmod(folder.c_str(), mode);
    sealed = false;
}

std::string SealedFolder::Cause() const { return std::strerror(immutable ? EPERM : EACCES); }

}  // namespace platform::testing
