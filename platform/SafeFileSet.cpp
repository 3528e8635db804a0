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
        MarkNew(target, kept);
        return true;
    }
    if (!S_ISREG(old.st_mode))
        return true;
    // The rename would be refused, and a link made here could not be removed
    // again: nothing is kept nor renamed.
    if (cause = StickyFolderRefusal(target); !cause.empty())
        return false;
    const std::string stem = KeptStemOf(target);
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate = stem + std::to_string(n);
        struct stat taken {};
        if (::lstat(candidate.c_str(), &taken) == 0)
            continue;
        // Held before it exists, as a temporary: a signal while it is made removes it.
        const int making = HoldTemporary(candidate);
        const int failed = ::link(target.c_str(), candidate.c_str()) == 0 ? 0 : errno;
        if (failed == 0) {
            kept.name = candidate;
            // Whole now: from here a signal puts it back over the target.
            kept.putBack = HoldPutBack(candidate, target, group);
            ReleaseTemporary(making);
            return true;
        }
        ReleaseTemporary(making);
        if (failed == EEXIST)
            continue;
        // A file system without links (vfat, many network ones), or a file
        // that takes no further one: the earlier file is moved aside at its
        // rename, which needs no room on the disk.
        kept.name = candidate;
        kept.aside = true;
        return true;
    }
    cause = std::strerror(EEXIST);
    return false;
}

void SafeFileSet::MarkNew(const std::string &target, Kept &kept) {
    const std::string stem = NewMarkStemOf(target);
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate = stem + std::to_string(n);
        // Held before it exists: a signal while it is made removes it.
        const int held = HoldTemporary(candidate);
        const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            ::close(descriptor);
            kept.newMark = candidate;
            kept.markHeld = held;
            return;
        }
        const int failed = errno;
        ReleaseTemporary(held);
        if (failed != EEXIST)
            return;
    }
}

void SafeFileSet::DropMark(Kept &kept) {
    if (!kept.newMark.empty())
        ::unlink(kept.newMark.c_str());
    ReleaseTemporary(kept.markHeld);
    kept.newMark.clear();
    kept.markHeld = -1;
}

bool SafeFileSet::MoveAside(SafeFile &file, int group, Kept &kept) {
    if (!kept.aside)
        return true;
    // Held first: a signal before the move finds nothing to put back.
    kept.putBack = HoldPutBack(kept.name, file.Target(), group);
    if (::rename(file.Target().c_str(), kept.name.c_str()) != 0) {
        const int failed = errno;
        ReleaseTemporary(kept.putBack);
        kept = Kept();
        file.Fail(std::strerror(failed));
        return false;
    }
    kept.aside = false;
    kept.moved = true;
    return true;
}

bool SafeFileSet::PutBack(const SafeFile &file, Kept &kept) {
    const std::string &target = file.Target();
    if (kept.name.empty() && !kept.absent)
        return true;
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
    DropMark(kept);
    kept = Kept();
    return failed == 0;
}

void SafeFileSet::Drop(Kept &kept) {
    // Its failure leaves a file that the next run names (KeptEarlierFilesOfSet).
    if (!kept.name.empty() && !kept.aside)
        ::unlink(kept.name.c_str());
    ReleaseTemporary(kept.putBack);
    DropMark(kept);
    kept = Kept();
}

bool SafeFileSet::Commit(const std::vector<std::string> &inputs) {
    error.clear();
    failedPath.clear();
    for (const auto &file : files) {
        // Links are followed where each file was opened: checked now, after the
        // last write, on the targets the renames replace.
        const std::string read = file->InPlace() ? "" : InputReplacedBy(file->Target(), inputs);
        if (!read.empty())
            file->Fail(read);
        if (!file->Flush()) {
            error = file->Error();
            failedPath = file->Path();
            Cancel();
            return false;
        }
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
    // Every earlier file that takes no link is moved aside before the first
    // new file is renamed in, and the files that had no earlier one are
    // renamed in first: should the process be killed, the names left free and
    // the links still in place mark on the disk the renames not done, beside
    // any that were (KeptEarlierFilesOfSet).
    std::size_t moved = 0;
    while (moved < files.size() && MoveAside(*files[moved], group, kept[moved]))
        ++moved;
    std::vector<std::size_t> order;
    for (const bool absent : {true, false})
        for (std::size_t i = 0; i < files.size(); ++i)
            if (kept[i].absent == absent)
                order.push_back(i);
    std::size_t renamed = 0;
    while (moved == files.size() && renamed < order.size() && files[order[renamed]]->Commit())
        ++renamed;
    bool whole = renamed == files.size();
    std::vector<std::string> targets;
    for (const auto &file : files)
        targets.push_back(file->Target());
    if (whole && !SettleGroup(group, targets)) {
        // A signal's handler on another thread is putting the earlier set
        // back and ends the process: its holds stay for it.
        error = "Can not write file " + files.back()->Path() + ": " + std::strerror(EINTR) + ".";
        failedPath = files.back()->Path();
        Cancel();
        return false;
    }
    if (!whole) {
        const std::size_t failed = moved < files.size() ? moved : order[renamed];
        error = files[failed]->Error();
        failedPath = files[failed]->Path();
        // The files moved aside and not replaced go back first, then the replaced ones.
        bool back = true;
        for (std::size_t k = order.size(); k-- > renamed;)
            if (kept[order[k]].moved)
                back &= PutBack(*files[order[k]], kept[order[k]]);
        for (std::size_t k = renamed; k-- > 0;)
            back &= PutBack(*files[order[k]], kept[order[k]]);
        // A set left mixed keeps the links of the files it did not replace:
        // they mark the renames not done (KeptEarlierFilesOfSet).
        if (!back)
            for (std::size_t k = renamed; k < order.size(); ++k)
                if (Kept &left = kept[order[k]]; !left.name.empty() && !left.aside) {
                    ReleaseTemporary(left.putBack);
                    left = Kept();
                }
    }
    for (Kept &earlier : kept)
        Drop(earlier);
    ReleaseTemporary(group);
    // A dead commit's marks of new files speak of a set that is now replaced.
    if (whole)
        for (const auto &file : files)
            RemoveNewMarksOfGone(file->Target());
    Cancel();
    return whole;
}

}  // namespace platform
