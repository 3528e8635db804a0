#pragma once

#include "platform/SafeFile.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Files that belong together (the result files of one run), replaced all or
// none. Each is a SafeFile of the set, written by the caller; Commit first
// makes every one whole on the disk, then renames them over their targets in
// the order they were added, those that replace no earlier file first. Until the last rename is done the earlier files
// are kept beside them as "<name>.earlier-<pid>-<n>" (a second link; where the
// file system takes no link, the earlier file itself, moved aside by a rename,
// which needs no room on the disk: all of them before the first new file is
// renamed in, so that a free name marks a rename not done). A file that
// replaces no earlier one has a hidden mark of its own beside it
// (".<name>.new-<pid>-<n>") from before the first rename to the end: a name
// still free beside its mark is a rename not done, also in a set that kept no
// earlier file.
// A rename that fails puts back the files already replaced (a file that was
// not there before goes again): the folder holds the earlier set whole, and
// Error() names the file that failed, "Can not write file <path>: <cause>.".
// Should an earlier file not go back, Error() says so and names the kept file,
// which no cleanup removes (KeptEarlierFilesOfSet finds it, and the links
// left of the files not replaced show the set mixed). Another user's file in
// a sticky folder, which no rename may replace, fails the commit before
// anything is kept or renamed (StickyFolderRefusal), and so does a file
// whose target is one of the inputs Commit is given, the files the run read
// (InputReplacedBy): a symbolic link made under a result's name while the run
// went leads there.
//
// A signal that ends the process (SIGINT, SIGTERM, SIGHUP, or one handed on
// with EndWithCleanupOn) at any step of the commit, on any thread, leaves the
// earlier set whole: its handler renames the kept files back and removes the
// new files that had no earlier one (platform/HeldTemporaries.h), in one
// decision for the whole set; once the last rename is settled, it leaves the
// new set. SIGKILL cannot be handled: between the first and the last rename
// (microseconds) it leaves the files renamed so far new, and their kept
// earlier files beside them, for KeptEarlierFilesOfSet to find.
//
// The set owns its files; Cancel (or the set going) removes every temporary
// and leaves the earlier files as they are.
class SafeFileSet {
  public:
    SafeFileSet() = default;
    ~SafeFileSet() { Cancel(); }
    SafeFileSet(const SafeFileSet &) = delete;
    SafeFileSet &operator=(const SafeFileSet &) = delete;

    // The file of the set that the caller named path, or null.
    SafeFile *Find(const std::string &path) const;
    // A new file of the set, for the caller to Open and write.
    SafeFile &Add();

    // False with the reason in Error() when a file failed before or fails
    // now; the set is empty afterwards either way. No file is written over
    // one of inputs.
    bool Commit(const std::vector<std::string> &inputs = {});
    void Cancel();

    const std::string &Error() const { return error; }
    // The path of the file that failed, as the caller named it; empty when none did.
    const std::string &FailedPath() const { return failedPath; }

  private:
    // An earlier file kept beside its target while the set is committed.
    struct Kept {
        std::string name;     // empty: nothing kept
        int putBack = -1;     // its ticket for the put-back at a signal
        bool absent = false;  // no file was there: putting back removes the new one
        bool aside = false;   // to be moved aside as name at the rename (no link)
        bool moved = false;   // moved aside: the target is gone until the rename
        std::string newMark;  // of a file with no earlier one (NewMarkStemOf)
        int markHeld = -1;    // its ticket for removal at a signal
    };
    // Marks the target free until its rename (a hidden empty file); none
    // where the folder takes no file, and the set goes on.
    static void MarkNew(const std::string &target, Kept &kept);
    static void DropMark(Kept &kept);
    bool Keep(const SafeFile &file, int group, Kept &kept, std::string &cause) const;
    // Moves the earlier file aside where no link was made; false (the file
    // failed with the cause) when it cannot be moved.
    static bool MoveAside(SafeFile &file, int group, Kept &kept);
    // Makes the target as it was before: the earlier file back, or no file;
    // false when it could not.
    bool PutBack(const SafeFile &file, Kept &kept);
    static void Drop(Kept &kept);

    std::vector<std::unique_ptr<SafeFile>> files;  // in the order added
    std::string error;
    std::string failedPath;
};

}  // namespace platform
