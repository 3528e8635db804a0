#pragma once

#include <string>

namespace platform {
class IniFile;
}

namespace viewer {

// The viewer's one settings file, "fieldscope.ini": beside the program when
// that folder is writable, else in $XDG_CONFIG_HOME/fieldscope/. Every window
// of the viewer reads and writes its own section in it.

platform::IniFile &FieldscopeIni();
// Where the file lives for the running program.
std::string DefaultFieldscopeIniPath();
// Opens the file at the path (tests give each their own); unsaved changes of
// the previous one are written first.
void OpenFieldscopeIni(const std::string &path);

}  // namespace viewer
