#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A file written whole or not at all. The bytes go to a temporary beside the
// target (beside the file a symbolic link names, so the link stays a link);
// every write is checked, and Commit flushes the temporary to the disk and
// renames it over the target. Until then the earlier file stays byte for byte;
// a failure removes the temporary and leaves the reason in Error(), as
// "Can not write file <path>: <cause>." with the path the caller gave.
//
// The new file keeps the earlier file's mode; a file made new gets 0666 less
// the umask. A read-only file is refused ("Permission denied"), for root too,
// and so is another user's file in a sticky folder (StickyFolderRefusal),
// which the rename could not replace.
// The temporary is ".<name>.saving-<pid>-<n>", the name cut where the file
// system's name limit needs it. A signal that ends the process (SIGINT,
// SIGTERM, SIGHUP) removes it (platform/HeldTemporaries.h), and the
// temporaries of this file that a process now gone left behind are removed at
// the next Open.
//
// A target that exists and is not a regular file is never replaced: a named
// pipe, a terminal or a character device (/dev/null) is written in place, its
// bytes going to it as they come (there is nothing to keep whole), and stays
// what it was. A pipe that no process reads is refused ("no process reads the
// pipe") instead of waiting for ever, and a reader gone fails the write
// ("Broken pipe") instead of ending the process. A block device is refused
// ("Is a block device"). A descriptor's name (/dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N) is written through the descriptor the process
// holds, as the shell set it up (">>" appends), even where a regular file is
// behind it. Then TemporaryPath() is the target itself and Commit renames
// nothing.
//
// A writer that must hand a file name to another library (an image or video
// encoder) lets it write TemporaryPath() in place and checks that library's
// own result before Commit. An uncommitted SafeFile removes its temporary when
// it goes.
class SafeFile {
  public:
    SafeFile() = default;
    ~SafeFile();
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    bool Open(const std::string &path);
    bool Write(std::string_view bytes);
    // Makes the temporary whole on the disk (flushed, closed, checked) without
    // replacing the target yet: a writer of several files flushes them all
    // before it commits any. Commit does this itself when it was not done.
    bool Flush();
    bool Commit();
    // Gives up: removes the temporary, the earlier file stays.
    void Cancel();
    // Fails the file with a cause found by the caller (an encoder's error, say).
    void Fail(const std::string &cause);

    bool IsOpen() const { return descriptor >= 0; }
    bool Failed() const { return !error.empty(); }
    const std::string &Error() const { return error; }
    // The reason alone ("File too large"), for writers with a message of their own.
    const std::string &Cause() const { return cause; }
    const std::string &Path() const { return path; }
    // The file Commit replaces: Path() itself, or the file its links lead to.
    const std::string &Target() const { return target; }
    const std::string &TemporaryPath() const { return temporary; }
    // The target is a pipe or a device written in place: no earlier file to
    // keep, nothing renamed at Commit.
    bool InPlace() const { return inPlace; }

    // Why a write to path would fail now, found by trying what Open and
    // Commit will do, without changing anything: the file's own checks, a
    // temporary made beside it and removed again (its name holds the file's),
    // and the file's name against the folder's limit. "" when the write can
    // go ahead, else the cause; where the folder refuses, the cause names it:
    // "the folder /x takes no new file: Permission denied", "the folder /x
    // takes no file of that name: File name too long". A named pipe that a
    // process reads keeps the write end this check opened for the write that
    // follows (closing it would end the reader's input), in the one table of
    // the process (platform/KeptPipes.h), whichever library writes; the run
    // that checked closes what it did not write with CloseKeptPipeEnds. One no
    // process reads is refused.
    static std::string Refusal(const std::string &path);

  private:
    // The target found and checked, nothing made or opened yet.
    bool Prepare(const std::string &path);
    bool CreateTemporary();
    bool OpenInPlace();
    bool FailWith(int code);

    std::string path;       // as the caller named it
    std::string target;     // the file that is replaced: a link's target
    std::string temporary;  // empty when none is held; the target when written in place
    std::string error;
    std::string cause;
    int descriptor = -1;
    bool flushed = false;
    unsigned mode = 0;      // of the earlier file, 0 when there was none
    int held = -1;          // the temporary's ticket for removal at a signal
    bool folderRefused = false;  // the temporary could not be made
    bool inPlace = false;        // a pipe or a device, written as it is
    int inherited = -1;          // the process's descriptor a name like /dev/stdout names
};

// The descriptor a name such as /dev/stdout, /dev/fd/3 or /proc/self/fd/3
// names, or -1 for any other name.
int DescriptorNamed(const std::string &path);

// "<folder>/.<name>.saving-<pid>-": the names this process gives the
// temporaries of a file (its target, behind links), with a number added.
std::string TemporaryStemOf(const std::string &target);

// "<folder>/<name>.earlier-<pid>-": the names this process gives the earlier
// files a set keeps beside their targets while it commits, with a number
// added (platform/SafeFileSet.h). Shown, and no leftover: one a commit could
// not put back may be the only copy of the earlier file.
std::string KeptStemOf(const std::string &target);

// "<folder>/.<name>.new-<pid>-": the hidden marks this process leaves, with a
// number added, beside a target a set brings in new (it had no earlier file)
// while the set commits: should the commit be cut, a mark whose target is
// still free tells a rename not done (platform/SafeFileSet.h).
std::string NewMarkStemOf(const std::string &target);

// What commits of sets cut short (a put-back that failed, SIGKILL between two
// renames) left beside the files of paths, the files of one set: the earlier
// files they kept, for the caller to report, and whether the files are now a
// mixed set of two runs. Those of this process count too (a window's earlier
// run), so call it where this process commits none of the set.
//
// A kept file that is still the file under its target's name, or one whose
// target's name is free (moved aside where no link could be made; a commit
// moves every such file aside before its first rename), marks a rename the
// commit did not do. Where the same commit renamed another file of the set
// (its kept file's target not written since, or a file with no earlier one
// changed after the commit began to keep), the set is mixed, and the marks stay
// (they take no room): once a later run replaces their files, they are the
// earlier files of them. Marks of a commit that renamed nothing it kept, or
// whose renamed files were all written again since, hold nothing else: those
// of a process gone are removed (an earlier file moved aside stays: it is its
// only copy). Files kept with no mark beside them (a SIGKILL after the last
// rename) are of a set that was replaced whole. A new file's mark (NewMarkStemOf)
// whose target is free marks a rename not done, and one whose target was made
// since it a rename done, also where the set kept no earlier file at all (its
// first run cut); marks are never listed, and go with the marks above or
// when the set is next committed whole.
struct KeptEarlierFiles {
    struct File {
        std::string kept;      // "<folder>/<name>.earlier-<pid>-<n>"
        std::string path;      // the path of paths it is the earlier file of
        bool missing = false;  // no file is under path now
    };
    std::vector<File> files;  // by path, each path's sorted
    bool mixed = false;
    // Where the cut commit left free only names of files new to the set (its
    // first run, say): the set is incomplete rather than mixed, without these.
    std::vector<std::string> notWritten;
};
KeptEarlierFiles KeptEarlierFilesOfSet(const std::vector<std::string> &paths);

// Removes the new files' marks (NewMarkStemOf) of path that processes now
// gone left: a set that has just replaced path whole owes them nothing.
void RemoveNewMarksOfGone(const std::string &path);

// The kept earlier files of path alone (KeptEarlierFilesOfSet), sorted.
std::vector<std::string> KeptEarlierFilesOf(const std::string &path);

// Removes the temporaries of path that processes now gone left behind, as the
// next Open of path does.
void RemoveLeftoversOf(const std::string &path);

// "alice (uid 1001)", or "uid 1001" for a user without a name here.
std::string UserNamed(uid_t uid);

// Why this process may not rename a file over target, an existing file, in a
// folder with the sticky bit (a team's drop folder, mode 1777), where only the
// file's owner, the folder's owner or root may: "the folder /x lets only a
// file's owner replace it, and <name> belongs to alice (uid 1001)". "" where it may,
// or where the folder is not sticky.
std::string StickyFolderRefusal(const std::string &target);

// Why replacing target (a SafeFile's Target()) would write over one of
// inputs, the files a run reads: target is the very file an input names,
// through its links: "it leads to <input>, which the run reads". "" when it
// is none of them. A hard link of an input under another name is replaced
// under its own name only, and the input stays: it is no refusal.
std::string InputReplacedBy(const std::string &target, const std::vector<std::string> &inputs);

// Writes bytes to a file whole or not at all; false with the reason in *error.
bool WriteFileWhole(const std::string &path, std::string_view bytes, std::string *error);

// The file a write to path replaces: path itself, or the file its symbolic
// links lead to.
std::string FileBehindLinks(const std::string &path);

// Why a write to file failed, for a writer that got no reason (a library that
// answers only yes or no), as the file and its disk tell it: "File too large"
// when the file reached this process's file-size limit, "No space left on
// device" when its file system has no block left; "" when neither.
std::string WriteFailureCause(const std::string &file);

}  // namespace platform
