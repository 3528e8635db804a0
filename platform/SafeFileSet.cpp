#include "platform/SafeFileSet.h"

#include "platform/HeldTemporaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// A copy of from, made new as to and flushed to the disk: 0 or the errno.
int CopyWhole(const std::string &from, const std::string &to, unsigned mode) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int failed = errno;
        ::close(in);
        return failed;
    }
    int failure = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t at = 0; failure == 0 && at < n;) {
            const ssize_t written = ::write(out, buffer.data() + at, std::size_t(n - at));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                failure = written < 0 ? errno : ENOSPC;
            else
                at += written;
        }
        if (failure != 0)
            break;
    }
    if (failure == 0 && ::fchmod(out, mode) != 0)
        failure = errno;
    if (failure == 0 && ::fsync(out) != 0)
        failure = errno;
    if (::close(out) != 0 && failure == 0)
        failure = errno;
    ::close(in);
    if (failure != 0)
        ::unlink(to.c_str());
    return failure;
}

void SyncFolderOf(const std::string &file) {
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

}  // namespace

SafeFile *SafeFileSet::Find(const std::string &path) const {
    for (const auto &file : files)
        if (file->Path() == path)
            return file.get();
    return nullptr;
}

SafeFile &SafeFileSet::Add() {
    files.push_back(std::make_unique<SafeFile>());
    return *files.back();
}

void SafeFileSet::Cancel() {
    for (const auto &file : files)
        file->Cancel();
    files.clear();
}

bool SafeFileSet::Keep(const SafeFile &file, int group, Kept &kept, std::string &cause) const {
    // Written in place: no rename, nothing to put back.
    if (file.TemporaryPath().empty() || file.InPlace())
        return true;
    const std::string &target = file.Target();
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) {
        kept.absent = errno == ENOENT;
        if (!kept.absent) {
            cause = std::strerror(errno);
            return false;
        }
        // A signal after its rename removes the new file.
        kept.putBack = HoldPutBack("", target, group);
        return true;
    }
    if (!S_ISREG(old.st_mode))
        return true;
    const std::string stem = TemporaryStemOf(target);
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate = stem + std::to_string(n);
        // Held before it exists, as a temporary: a signal while it is made removes it.
        const int making = HoldTemporary(candidate);
        int failed = ::link(target.c_str(), candidate.c_str()) == 0 ? 0 : errno;
        // A file system without links, or a file that takes no further one.
        if (failed != 0 && failed != EEXIST)
            failed = CopyWhole(target, candidate, old.st_mode & 07777);
        if (failed == 0) {
            kept.name = candidate;
            // Whole now: from here a signal puts it back over the target.
            kept.putBack = HoldPutBack(candidate, target, group);
            ReleaseTemporary(making);
            return true;
        }
        ReleaseTemporary(making);
        if (failed != EEXIST) {
            cause = std::strerror(failed);
            return false;
        }
    }
    cause = std::strerror(EEXIST);
    return false;
}

void SafeFileSet::PutBack(const SafeFile &file, Kept &kept) {
    const std::string &target = file.Target();
    if (kept.name.empty() && !kept.absent)
        return;
    int failed = 0;
    if (!kept.name.empty())
        failed = ::rename(kept.name.c_str(), target.c_str()) == 0 ? 0 : errno;
    else if (::unlink(target.c_str()) != 0 && errno != ENOENT)
        failed = errno;
    SyncFolderOf(target);
    if (failed != 0) {
        if (!kept.name.empty())
            error += " The earlier file " + file.Path() + " could not be put back (" + std::strerror(failed) +
                     "): it is kept as " + kept.name + ".";
        else
            error += " The new file " + file.Path() + " could not be removed again: " + std::strerror(failed) + ".";
    }
    // Put back, or the only copy of the earlier file now: no signal touches it.
    ReleaseTemporary(kept.putBack);
    kept = Kept();
}

void SafeFileSet::Drop(Kept &kept) {
    if (!kept.name.empty())
        ::unlink(kept.name.c_str());
    ReleaseTemporary(kept.putBack);
    kept = Kept();
}

bool SafeFileSet::Commit() {
    error.clear();
    failedPath.clear();
    for (const auto &file : files)
        if (!file->Flush()) {
            error = file->Error();
            failedPath = file->Path();
            Cancel();
            return false;
        }
    // Every earlier file is kept, the last one too: a signal up to the end of
    // the commit puts the whole earlier set back.
    const int group = HoldGroup();
    std::vector<Kept> kept(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string cause;
        if (!Keep(*files[i], group, kept[i], cause)) {
            error = "Can not write file " + files[i]->Path() + ": " + cause + ".";
            failedPath = files[i]->Path();
            for (Kept &earlier : kept)
                Drop(earlier);
            ReleaseTemporary(group);
            Cancel();
            return false;
        }
    }
    std::size_t renamed = 0;
    while (renamed < files.size() && files[renamed]->Commit())
        ++renamed;
    bool whole = renamed == files.size();
    if (whole && !SettleGroup(group)) {
        // A signal's handler on another thread is putting the earlier set
        // back and ends the process: its holds stay for it.
        error = "Can not write file " + files.back()->Path() + ": " + std::strerror(EINTR) + ".";
        failedPath = files.back()->Path();
        Cancel();
        return false;
    }
    if (!whole) {
        error = files[renamed]->Error();
        failedPath = files[renamed]->Path();
        for (std::size_t i = renamed; i-- > 0;)
            PutBack(*files[i], kept[i]);
    }
    for (Kept &earlier : kept)
        Drop(earlier);
    ReleaseTemporary(group);
    Cancel();
    return whole;
}

}  // namespace platform
