#pragma once

#include "platform/Utf16.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace hub_testing {

// Project locks of this test process only: test processes run in parallel and
// open the same shipped example. Call before the first open.
inline void UsePrivateLockFolder() {
    static const bool set = [] {
        static const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("lucidra_locks_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        });
        return true;
    }();
    (void)set;
}

// A fresh folder per test with the call log of the fake libraries; tests run in
// parallel processes.
class TempFolder {
  public:
    TempFolder() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               (std::string("lucidra_hub_") + info->test_suite_name() + "_" + info->name() + "_" +
                std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        setenv("LUCIDRA_FAKE_LOG", Log().c_str(), 1);
        unsetenv("LUCIDRA_FAKE_FAIL");
        UsePrivateLockFolder();
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(path, error);
        for (const char *variable : {"LUCIDRA_FAKE_LOG", "LUCIDRA_FAKE_FAIL", "LUCIDRA_FAKE_ANSWER"})
            unsetenv(variable);
    }
    std::string File(const std::string &name) const { return (path / name).string(); }
    std::u16string File16(const std::string &name) const { return platform::Utf8ToUtf16(File(name)); }
    std::string Log() const { return File("calls.log"); }

    // The recorded calls since the last TakeLog, one per line.
    std::vector<std::string> TakeLog() const {
        std::vector<std::string> lines;
        std::ifstream in(Log());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::filesystem::remove(Log());
        return lines;
    }

    // A copy of the fake libraries without the named ones, in a sub-folder.
    std::string FakesWithout(const std::vector<std::string> &missing) const {
        const std::filesystem::path folder = path / "bin";
        std::filesystem::create_directories(folder);
        for (const auto &entry : std::filesystem::directory_iterator(HUB_FAKES_DIR)) {
            const std::string name = entry.path().filename().string();
            bool skip = false;
            for (const std::string &m : missing)
                skip = skip || name == "lib" + m + ".so";
            if (!skip && entry.path().extension() == ".so")
                std::filesystem::copy_file(entry.path(), folder / name);
        }
        return folder.string();
    }

  private:
    std::filesystem::path path;
};

inline std::string ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteBytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What a geometry library writes after its drawing, as the fake does.
inline const std::string SolverSections = "%GRIDS\n%END\n%BLOCKS\n%END\n%BLOCKSPARAMETERS\n%END\n%BOUNDSPARAMETERS\n%END\n";

// A whole project as the fakes save it: every part, with what each appends after its own.
inline const std::string WholeProject =
    "%Geometry\nGeometry data\n%END\n" + SolverSections + "%Functions\nFunctions data\n%END\n"
    "%Materials\nMaterials data\n%END\n%ActiveGeometry\nRotashape data\n%END\n" + SolverSections +
    "%LED\nLED data\n%END\n%Glowmix\nGlowmix data\n%END\n%Conversion\nmedia\n%END\n"
    "%Electric\nElectric data\n%END\n%LedLinking\nlinks\n%END\n%Solver\nSolver data\n%END\n";

}  // namespace hub_testing
