#pragma once

#include <string>

namespace platform {

// Folders are returned with a trailing "/" (the Linux form of the trailing backslash).

// Folder of the running process's executable ("the program folder").
std::string ExecutableFolder();
// Full path of the running process's executable.
std::string ExecutablePath();
// Folder of the shared object (library or executable) that contains the address.
std::string ModuleFolder(const void *addressInModule);
// Appends "/" unless the text already ends with one; an empty text becomes "/".
std::string AddSlash(const std::string &folder);
// True when a file can be created in the folder.
bool IsFolderWritable(const std::string &folder);
// Set (to any text) in the environment, the program folder counts as read-only
// for settings and work files, which then go to the user's folders below. The
// tests set it, so that a run leaves the program folder as it was built.
inline constexpr const char *ProgramFolderReadOnlyVariable = "LUCIDRA_PROGRAM_FOLDER_READ_ONLY";
// True when settings or work files may be kept in the folder beside a program:
// it is writable and not a program folder counted as read-only.
bool MayWriteBesidePrograms(const std::string &folder);
// $XDG_CONFIG_HOME/<program>/ or $XDG_CACHE_HOME/<program>/ (created on demand).
std::string UserConfigFolder(const std::string &program);
std::string UserCacheFolder(const std::string &program);

}  // namespace platform
