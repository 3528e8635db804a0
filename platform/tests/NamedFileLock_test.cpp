#include "platform/NamedFileLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Result = platform::NamedFileLock::Result;

class NamedFileLockTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "NamedFileLockTest.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        name = folder + "/.lamp.lock";
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string Text(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const std::string &path, const std::string &text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string folder, name;
};

// A crashed holder's longer line is replaced whole; the next locker reads the
// holder's line without its line end, and "" from a holder that wrote none yet.
TEST_F(NamedFileLockTest, TheHoldersLineIsReadAndALeftoverIsTakenOver) {
    Write(name, "a much longer line from a holder that crashed\r\n");
    platform::NamedFileLock first, second;
    ASSERT_EQ(first.Acquire(name, "tool, process 7", 0600), Result::Held);
    EXPECT_EQ(first.File(), name);
    EXPECT_EQ(Text(name), "tool, process 7\n");
    EXPECT_EQ(second.Acquire(name, "other", 0600), Result::HeldElsewhere);
    EXPECT_EQ(second.HolderLine(), "tool, process 7");
    EXPECT_FALSE(second.Held());
    first.Release();
    EXPECT_FALSE(fs::exists(name));

    // Locked by someone who has not written yet.
    const int silent = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(silent, 0);
    ASSERT_EQ(::flock(silent, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(second.Acquire(name, "other", 0600), Result::HeldElsewhere);
    EXPECT_EQ(second.HolderLine(), "");
    ::close(silent);
    EXPECT_EQ(second.Acquire(name, "other", 0600), Result::Held);
    EXPECT_EQ(second.HolderLine(), "");
}

// Letting go removes only the file the lock is on: a file put under the name
// meanwhile stays. A link under the name is never followed.
TEST_F(NamedFileLockTest, ReleaseRemovesOnlyItsOwnFileAndLinksAreRefused) {
    platform::NamedFileLock lock;
    ASSERT_EQ(lock.Acquire(name, "mine", 0600), Result::Held);
    ASSERT_TRUE(fs::remove(name));
    Write(name, "someone else's\n");
    platform::NamedFileLock moved(std::move(lock));
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(moved.Held());
    lock.Release();
    moved.Release();
    EXPECT_EQ(Text(name), "someone else's\n");
    ASSERT_TRUE(fs::remove(name));

    const std::string target = folder + "/target";
    Write(target, "kept\n");
    fs::create_symlink(target, name);
    EXPECT_EQ(lock.Acquire(name, "mine", 0600), Result::Unavailable);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(Text(target), "kept\n");
    EXPECT_TRUE(fs::is_symlink(name));
}

}  // namespace
