/*
 * Holds open descriptors in one list, looked up by device and inode under one mutex. The list owns
 * a descriptor from the call that hands it in until it is taken out or closed with the rest.
 */
#include "platform/KeptPipes.h"

#include <unistd.h>

#include <mutex>
#include <vector>

namespace platform {

namespace {

struct KeptEnd {
    dev_t device;
    ino_t inode;
    int descriptor;
};

std::mutex keptLock;
std::vector<KeptEnd> kept;

}  // namespace

void KeepPipeEnd(dev_t device, ino_t inode, int descriptor) {
    const std::lock_guard lock(keptLock);
    for (const KeptEnd &end : kept)
        if (end.device == device && end.inode == inode) {
            ::close(descriptor);
            return;
        }
    kept.push_back({device, inode, descriptor});
}

int TakePipeEnd(dev_t device, ino_t inode) {
    const std::lock_guard lock(keptLock);
    for (auto end = kept.begin(); end != kept.end(); ++end)
        if (end->device == device && end->inode == inode) {
            const int descriptor = end->descriptor;
            kept.erase(end);
            return descriptor;
        }
    return -1;
}

void CloseKeptPipeEnds() {
    std::vector<KeptEnd> ends;
    {
        // Only the swap needs the lock; the closes run after it, so other threads do not wait for
        // them.
        const std::lock_guard lock(keptLock);
        ends.swap(kept);
    }
    for (const KeptEnd &end : ends)
        ::close(end.descriptor);
}

}  // namespace platform
