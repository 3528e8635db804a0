/*
 * Gives tests a private folder on disk, byte-exact file access and functions looked up by name in
 * a shared library. A test lays down input with WriteBytes, hands File16 paths to the library it
 * tests, and compares ReadBytes with the bytes it expects.
 */
#pragma once

#include "platform/ProgramFolder.h"
#include "platform/SharedLibrary.h"
#include "platform/Utf16.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace outside_testing {

// A fresh folder per test, removed afterwards; tests run in parallel processes.
class TempFolder {
  public:
    TempFolder() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel runs of the same test apart. current_test_info() is null
        // outside a running test, so create a TempFolder only within one.
        std::string name = std::string("lucidra_outside_") + info->test_suite_name() + "_" +
                           info->name() + "_" + std::to_string(::getpid());
        path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        // With an error_code a failed removal is ignored instead of throwing out of a destructor.
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string File(const std::string &name) const { return (path / name).string(); }
    std::u16string File16(const std::string &name) const { return platform::Utf8ToUtf16(File(name)); }

  private:
    std::filesystem::path path;
};

inline std::string ReadBytes(const std::string &path) {
    // A file that cannot be opened reads as "", just like an empty one.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteBytes(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string Text(const char16_t *text) {
    return text ? platform::Utf16ToUtf8(text) : std::string("<null>");
}

// Loads lib<name>.so from the program folder, as the suite's binders do.
inline void LoadLibrary(platform::SharedLibrary &library, const std::string &name) {
    std::string error;
    // A failed ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(library.LoadFromFolder(platform::ExecutableFolder(), name, &error)) << error;
}

template <typename Fn>
Fn Entry(const platform::SharedLibrary &library, const char *name) {
    std::string error;
    Fn fn = library.Function<Fn>(name, &error);
    EXPECT_NE(fn, nullptr) << error;
    return fn;
}

}  // namespace outside_testing
