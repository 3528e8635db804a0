#pragma once

#include <string>

namespace platform {

// The temporary files and private work folders this process holds, removed
// when SIGINT, SIGTERM or SIGHUP ends it: the handler removes them and ends
// the process with the signal's default action. The handler is installed at
// the first HoldTemporary, only for the signals still at their default action:
// a program that handles a signal itself (beamrun's Ctrl-C) or ignores it
// (nohup) keeps it so.
//
// The table is a fixed array that the handler reads without locks, so holding
// and releasing are safe from any thread. A full table or an over-long path
// holds nothing (-1): such a temporary is left to RemoveLeftovers. Each
// shared library that links this code holds its own table; their handlers
// call each other in a chain, so one signal removes the temporaries of all.

// Holds a file, or a folder of files (its files are removed with it); a
// relative path counts from the current folder now. The ticket for
// ReleaseTemporary, or -1.
int HoldTemporary(const std::string &path, bool folder = false);
// The temporary is gone or kept (renamed, removed): nothing to remove at a
// signal any more. -1 is ignored.
void ReleaseTemporary(int ticket);

// Makes the signal remove the held temporaries and end the process.
// Async-signal-safe: a program's own handler may call it to hand a signal on
// (beamrun gives its third Ctrl-C back).
void EndWithCleanupOn(int signal);

// Removes the leftovers of processes that are gone: the entries of folder
// named "<stem><pid>-<n>" whose pid names no running process. A leftover of a
// running process (this one included) stays.
void RemoveLeftovers(const std::string &folder, const std::string &stem);

}  // namespace platform
