#include "phosphor/tests/TestSupport.h"

#include "phosphor/Sectext.h"
#include "platform/ProgramFolder.h"
#include "platform/Utf16.h"

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace phosphor_test {

bool BindRealSectext() {
    return BindSectext(platform::ExecutableFolder() + "libSectext.so");
}

std::string TempFolder() {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("phosphor_") + (info ? info->test_suite_name() : "x") + "_" +
                       (info ? info->name() : "y") + "_" + std::to_string(::getpid());
    for (char &c : name)
        if (c == '/')
            c = '_';
    std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string() + "/";
}

std::string ReadFile(const std::string &path) {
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
