/*
 * Holds one settings object, made at first use and shared by all callers; opening another path
 * acts on that same object, so references stay valid.
 */
#include "viewer/ui/ViewerIni.h"

#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

namespace viewer {

platform::IniFile &FieldscopeIni() {
    static platform::IniFile file;
    return file;
}

std::string DefaultFieldscopeIniPath() {
    return platform::SettingsFileLocation(platform::ExecutableFolder() + "fieldscope.ini",
                                          "fieldscope");
}

void OpenFieldscopeIni(const std::string &path) { FieldscopeIni().Open(path); }

}  // namespace viewer
