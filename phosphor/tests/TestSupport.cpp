#include "phosphor/tests/TestSupport.h"

#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Sectext.h"
#include "platform/ProgramFolder.h"
#include "platform/Utf16.h"

#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace phosphor_test {

bool BindRealSectext() {
    return BindSectext(platform::ExecutableFolder() + "libSectext.so");
}

bool LoadRealFunctions(const std::string &sectionText) {
    TFunctLib &functions = ModuleFunctLib();
    // The library is loaded once per process; later calls only read a new section.
    if (!functions.IsLoaded() && !functions.Load(platform::ExecutableFolder() + "libFunctions.so"))
        return false;
    // The process id keeps test programs running side by side from sharing the file.
    const std::string path = std::filesystem::temp_directory_path().string() + "/phosphor_functions_" +
                             std::to_string(::getpid()) + ".kvr";
    WriteFile(path, sectionText);
    // The result is kept so that the file is removed for a refused section too.
    const bool ok = functions.LoadFromFile(U16(path).c_str(), u"%Functions");
    std::filesystem::remove(path);
    functions.Compile();
    return ok;
}

// The number of group() calls has to match Groups=8. The groups are numbered 0 to 7 in the text
// and do not stand in numerical order.
std::string FunctionsSection(const std::vector<std::string> &wavelength,
                             const std::vector<std::string> &angleG,
                             const std::vector<std::string> &angleWavelength,
                             const std::vector<std::string> &temperature,
                             const std::vector<std::string> &radius,
                             const std::vector<std::string> &spectrum) {
    auto group = [](const std::string &text, const std::string &variables,
                    const std::vector<std::string> &functions) {
        std::string g = "#GROUP\r\nText=" + text + "\r\nVariables=" + variables +
                        "\r\nFunctions=" + std::to_string(functions.size()) + ";\r\n";
        for (const std::string &f : functions) {
            // Splits at the first '=', so a body may contain more of them. An entry without one
            // would serve whole as both name and body.
            const std::size_t eq = f.find('=');
            g += "#FUNCTION\r\nName=" + f.substr(0, eq) + "\r\nBody=" + f.substr(eq + 1) +
                 "\r\n#END\r\n";
        }
        return g + "#END\r\n";
    };
    return "%Functions\r\nVersion=1;\r\nGroups=8;\r\n" + group("2;Materials", "x;y;T;", {}) +
           group("0;Wavelength", "wl;T;", wavelength) + group("3;Diagram", "fi;g;", angleG) +
           group("4;Diagram", "fi;wl;", angleWavelength) + group("5;Temperature", "T;", temperature) +
           group("6;Distribution", "r;", radius) + group("1;Characteristic", "I;T;", {}) +
           group("7;Spectrum", "wl;T;I;", spectrum) + "%END\r\n";
}

bool FakeDialog::Load() {
    const std::string path = platform::ExecutableFolder() + "libPhosphorFakeDialog.so";
    // Both loads name the same file, so the counts read through controls are those of the module's
    // calls.
    return ModuleDialogLib().Load(path) && controls.Load(path);
}

void FakeDialog::Unload() {
    ModuleDialogLib().Unload();
    controls.Unload();
}

void FakeDialog::Reset(int answer) {
    if (auto fn = controls.Function<void (*)(std::int32_t)>("FakeDialogReset"))
        fn(answer);
}

int FakeDialog::Count(Kind kind) const {
    auto fn = controls.Function<std::int32_t (*)(std::int32_t)>("FakeDialogCount");
    return fn ? fn(kind) : -1;
}

std::u16string FakeDialog::LastText() const {
    auto fn = controls.Function<const char16_t *(*)()>("FakeDialogLastText");
    return fn ? fn() : u"";
}

std::u16string FakeDialog::LastCaption() const {
    auto fn = controls.Function<const char16_t *(*)()>("FakeDialogLastCaption");
    return fn ? fn() : u"";
}

void *FakeDialog::LastOwner() const {
    auto fn = controls.Function<void *(*)()>("FakeDialogLastOwner");
    return fn ? fn() : nullptr;
}

std::string TempFolder() {
    // There is no current test outside a running one, hence the fallback names.
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("phosphor_") + (info ? info->test_suite_name() : "x") + "_" +
                       (info ? info->name() : "y") + "_" + std::to_string(::getpid());
    // Names of parameterized tests contain '/', which would otherwise create nested folders.
    for (char &c : name)
        if (c == '/')
            c = '_';
    std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    // A second call within the same test empties the folder again, so keep the first result.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string() + "/";
}

std::string ReadFile(const std::string &path) {
    // A file that cannot be opened reads as an empty string, with no error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::u16string U16(const std::string &utf8) { return platform::Utf8ToUtf16(utf8); }
std::string U8(const std::u16string &text) { return platform::Utf16ToUtf8(text); }

}  // namespace phosphor_test
