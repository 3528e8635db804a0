#pragma once

#include <string>
#include <vector>

// The functions below live in libHeldTemporaries.so, one copy per process.
#define LUCIDRA_HELD_API __attribute__((visibility("default")))

namespace platform {

// The temporary files and private work folders this process holds, removed
// when SIGINT, SIGTERM or SIGHUP ends it: the handler removes them and ends
// the process with the signal's default action. The handler is installed at
// the first HoldTemporary, only for the signals still at their default action:
// a program that handles a signal itself (beamrun's Ctrl-C) or ignores it
// (nohup) keeps it so, whatever its handler's mask. While the handler runs
// every other signal waits, so no cleanup ever runs inside another.
//
// The table lives in one shared library, libHeldTemporaries.so, that every
// library and program linking this code loads, so one process has one table
// and one handler, and a handler found installed is known by its address: no
// program's handler is ever taken for ours. The table is a fixed array that
// the handler reads without locks, so holding and releasing are safe from any
// thread. A full table or an over-long path holds nothing (-1): such a
// temporary is left to RemoveLeftovers.
//
// Hold a temporary's name before the file exists (and release it when the
// file cannot be made): a signal between making it and holding it would leave
// it behind.

// Holds a file, or a folder of files (its files are removed with it); a
// relative path counts from the current folder now. The ticket for
// ReleaseTemporary, or -1.
LUCIDRA_HELD_API int HoldTemporary(const std::string &path, bool folder = false);
// The temporary is gone or kept (renamed, removed): nothing to remove at a
// signal any more. -1 is ignored. It waits only while a signal's handler on
// another thread is removing this very temporary, never for the process to end.
LUCIDRA_HELD_API void ReleaseTemporary(int ticket);

// Holds the lock file under path that descriptor has open and locked (a
// results lock): a signal removes it after every other duty of the table,
// the earlier sets put back first, since the name going frees the lock for
// the next run; and only while path still leads to that very file. -1 when
// nothing is held.
LUCIDRA_HELD_API int HoldLockFile(const std::string &path, int descriptor);

// Makes a new private folder (mode 0700) "<parent>/<prefix>" and six random
// letters or digits, never a folder that exists, its name held as a folder
// before mkdir makes it: no signal finds it made and not held. A name found
// taken is never held, so a signal removes no folder of another; a failed
// mkdir releases the name. Its path, with the ticket in *ticket (-1 when
// nothing could be held: the folder is made all the same), or "" with errno
// when no folder can be made. The caller removes it and releases the ticket.
LUCIDRA_HELD_API std::string MakeHeldFolder(const std::string &parent, const std::string &prefix, int *ticket);

// A result set being committed (platform/SafeFileSet.h): its files are put
// back at a signal together or not at all. HoldGroup's ticket is released
// last, after those of its put-backs; -1 when the table is full.
LUCIDRA_HELD_API int HoldGroup();
// A file of the group: at a signal before the group is settled, earlier (a
// second link or a whole copy of the file target had) is renamed back over
// target, or target is removed when earlier is "" (no file was there); once
// settled, only earlier is removed. -1 when nothing is held.
LUCIDRA_HELD_API int HoldPutBack(const std::string &earlier, const std::string &target, int group);
// Every file of the group is new: a signal from now leaves them. False when a
// signal's handler is putting the earlier files back already: the process is
// ending, and the group's tickets must stay held. files are the set's files,
// in place now, noted (as the regular files they lead to) for SettledFile.
LUCIDRA_HELD_API bool SettleGroup(int group, const std::vector<std::string> &files = {});
// How many result sets this process has settled so far (SettleGroup said
// true): a program compares it with the count at its run's start to know
// whether its own commit replaced the set. Async-signal-safe; a signal's
// handler on the settling thread finds the count and the decision together.
LUCIDRA_HELD_API unsigned SettledSets();
// Whether path leads to a regular file that a set settled after the first
// since sets (SettledSets) put in place: a program names exactly the files its
// own commit wrote, never one another process made (nor a pipe it wrote
// through). Async-signal-safe.
LUCIDRA_HELD_API bool SettledFile(const char *path, unsigned since);

// Makes the signal remove the held temporaries and end the process.
// Async-signal-safe: a program's own handler may call it to hand a signal on
// (beamrun gives its third Ctrl-C back).
LUCIDRA_HELD_API void EndWithCleanupOn(int signal);

// A function the handler of an ending signal calls after its duties, just
// before the process ends by the signal: the program's last word, once every
// result set is back or left new. It must be async-signal-safe (stat, write).
// nullptr: none.
LUCIDRA_HELD_API void SetLastWordAtSignal(void (*say)(int signal));

// Removes the leftovers of processes that are gone: the entries of folder
// named "<stem><pid>-<n>" whose pid names no running process. A leftover of a
// running process (this one included) stays.
LUCIDRA_HELD_API void RemoveLeftovers(const std::string &folder, const std::string &stem);

}  // namespace platform
