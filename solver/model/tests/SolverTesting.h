/*
 * Helpers for the solver tests: fixture paths, whole-file reads and writes, text edits, a
 * temporary folder and a collector for host messages. The folder and the collector work by
 * lifetime, set up in the constructor and undone in the destructor, so a test keeps them as local
 * variables. The collector's list is shared by the whole program, so only one may live at a time.
 */
#pragma once

#include "platform/Utf16.h"
#include "solver/model/SolverChannel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace solver_testing {

inline std::string DataFile(const std::string &name) { return std::string(SOLVER_TEST_DATA) + "/" + name; }

// Binary mode keeps "\r\n" as it is, which byte comparisons rely on. A file that can't be opened
// gives an empty string.
inline std::string ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteBytes(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Replaces the first occurrence; the test fails when the text is not there.
inline std::string ReplaceFirst(std::string text, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "fixture text not found: " << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

inline std::string ReplaceAll(std::string text, const std::string &from, const std::string &to) {
    // Goes on behind the inserted text, so a replacement that contains the search text is not
    // replaced again: "a" to "aa" turns "aba" into "aabaa". The search text must not be empty, or
    // the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A fresh folder per test, removed afterwards.
class TempFolder {
  public:
    TempFolder() {
        // Null outside a running test, so the folder has to be created inside a test body or
        // fixture.
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               (std::string("lucidra_solver_") + info->test_suite_name() + "_" + info->name() + "_" +
                std::to_string(::getpid()));
        // Clears leftovers under the same name. Two folders in one test would share this path, and
        // the second would wipe the first.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        // The overload with an error code does not throw, which a destructor must not do.
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string File(const std::string &name) const { return (path / name).string(); }

  private:
    std::filesystem::path path;
};

// Collects the lines sent to the host callback while it lives.
class MessageCapture {
  public:
    MessageCapture() {
        Lines().clear();
        SetMessageCallback(&MessageCapture::Receive);
    }
    ~MessageCapture() { SetMessageCallback(nullptr); }
    // Swaps the list out under the lock, so the next call returns only lines that came later.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(Lock());
        std::vector<std::string> taken;
        taken.swap(Lines());
        return taken;
    }
    bool Contains(const std::string &line) {
        std::lock_guard<std::mutex> lock(Lock());
        for (const std::string &l : Lines())
            if (l == line)
                return true;
        return false;
    }

  private:
    // The callback is a plain function without a user pointer, so the lock and the list have to be
    // static.
    static std::mutex &Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string> &Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Receive(const char16_t *line) {
        std::lock_guard<std::mutex> lock(Lock());
        Lines().push_back(platform::Utf16ToUtf8(line));
    }
};

}  // namespace solver_testing
