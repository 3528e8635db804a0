#pragma once

#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Sectext.h"
#include "platform/ProgramFolder.h"
#include "phosphor/services/LogMaster.h"
#include "platform/Utf16.h"
#include "solver/model/SolverCatalog.h"
#include "solver/model/tests/SolverTesting.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace solver_testing {

// The real outside libraries of the program folder, as the solver binds them.
inline bool BindRealSectext() { return BindSectext(platform::ExecutableFolder() + "libSectext.so"); }

// The hub's eight function groups as the solver numbers them: 1 (x, y, T),
// 2 (wl, T), 3 (fi, g), 4 (fi, wl), 5 (T), 6 (r), 7 (I, T), 8 (wl, T, I); each
// function is "Name=Body".
struct FunctionGroups {
    std::vector<std::string> material, wavelength, angleG, angleWavelength, temperature, radius,
        characteristic, spectrum;

    std::string Section() const {
        auto group = [](const std::string &text, const std::string &variables,
                        const std::vector<std::string> &functions) {
            std::string g = "#GROUP\r\nText=" + text + "\r\nVariables=" + variables +
                            "\r\nFunctions=" + std::to_string(functions.size()) + ";\r\n";
            for (const std::string &f : functions) {
                const std::size_t eq = f.find('=');
                g += "#FUNCTION\r\nName=" + f.substr(0, eq) + "\r\nBody=" + f.substr(eq + 1) + "\r\n#END\r\n";
            }
            return g + "#END\r\n";
        };
        return "%Functions\r\nVersion=1;\r\nGroups=8;\r\n" + group("2;Materials", "x;y;T;", material) +
               group("0;Wavelength", "wl;T;", wavelength) + group("3;Diagram", "fi;g;", angleG) +
               group("4;Diagram", "fi;wl;", angleWavelength) + group("5;Temperature", "T;", temperature) +
               group("6;Distribution", "r;", radius) + group("1;Characteristic", "I;T;", characteristic) +
               group("7;Spectrum", "wl;T;I;", spectrum) + "%END\r\n";
    }
};

// Loads the real libCurvebank.so into the module's function binder with the
// given functions, compiled; false when the library or the section is refused.
inline bool LoadRealCurvebank(const FunctionGroups &groups) {
    TFunctLib &functions = ModuleFunctLib();
    if (!functions.IsLoaded() && !functions.Load(platform::ExecutableFolder() + "libCurvebank.so"))
        return false;
    const std::string path = std::filesystem::temp_directory_path().string() + "/solver_functions_" +
                             std::to_string(::getpid()) + ".kvr";
    WriteBytes(path, groups.Section());
    const bool ok = functions.LoadFromFile(platform::Utf8ToUtf16(path).c_str(), u"%Functions");
    std::filesystem::remove(path);
    functions.Compile();
    return ok;
}

// Collects the host lines with the solver's catalog filled, so that coded
// reports arrive as their texts.
class CatalogMessages : public MessageCapture {
  public:
    CatalogMessages() { FillSolverCatalog(ModuleLog()); }
};

// Opens a project text through the bound Sectext for reading; the handle or <= 0.
inline int OpenThroughSectext(const std::string &path, const std::string &text) {
    WriteBytes(path, text);
    return SectextOpen(platform::Utf8ToUtf16(path).c_str(), u"r");
}

}  // namespace solver_testing
