#pragma once

#include <QString>

#include <cstdint>

namespace platform {
class IniFile;
}

// Running-instance numbering, the program folder and the host paths with the
// settings file of the geometry editor. Nothing is computed at library load:
// each value is made by the first call that needs it.

// ---------------------------------------------------------------------------
// Running copies of the suite, numbered by lock files (platform/InstanceLock.h)
// in $XDG_RUNTIME_DIR or /tmp/<user>: "<prefix>_0" is held by every running
// copy, "<prefix>_<n>" by copy n. A copy that ends, or crashes, frees its number.

// Set by RegisterInstance: no other copy was running.
extern bool FirstInstance;
// Set by RegisterInstance: this copy's number, 1 for the first; 0 before.
extern std::uint16_t InstanceNumber;

// Takes the lowest free number for the prefix ("Lucidra2"; the viewer passes
// "Fieldscope"). Reports no failure: when the lock folder cannot be used a
// warning is logged, FirstInstance is false (nobody may then clear shared work
// folders) and InstanceNumber is 1. Registering again releases the old number.
void RegisterInstance();
void RegisterInstance(const QString &prefix);
// Frees this copy's number (called at exit).
void ReleaseInstance();

// ---------------------------------------------------------------------------
// Program folder.

// Folder of the running process's executable (not of a library), with a
// trailing "/"; found on the first call.
QString ProgramDir();
// Finds the folder again.
void InitProgramDir();
QString GetProgramDir();
// The path with the path separator ("/" here) appended unless it already ends
// with one; an empty path becomes "/".
QString AddBackslash(const QString &path);

// ---------------------------------------------------------------------------
// Host program of the geometry editor, set when the host opens the editor.

extern QString HostExePath;       // full path of the host program's executable
extern QString HostExeDir;        // its folder, with a trailing "/"
extern QString SettingsFileName;  // the settings file, see SetHostExePath

// Fills HostExePath, HostExeDir and SettingsFileName from the host's executable
// and opens SettingsFile() on it. The settings file is the executable's path
// with its extension (if any) replaced by ".ini"; when the program folder is not
// writable it lives under the same name in $XDG_CONFIG_HOME/<program>/.
void SetHostExePath(const QString &hostExePath);

// The editor's settings file (empty, without a name, until SetHostExePath).
// Changes are written by UpdateFile, and at the latest when the program ends.
platform::IniFile &SettingsFile();
