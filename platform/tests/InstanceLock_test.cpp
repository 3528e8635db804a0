#include "platform/InstanceLock.h"

#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

extern char **environ;

namespace {

namespace fs = std::filesystem;

class InstanceLockTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "InstanceLockTest.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
    }
    void TearDown() override {
        for (pid_t pid : holders) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        fs::remove_all(folder);
    }

    // Another running copy: a separate process that takes a number and keeps it
    // until it is killed. Returns its pid; number and first are what it got.
    pid_t StartHolder(const std::string &prefix, int &number, int &first) {
        int fds[2];
        if (pipe(fds) != 0)
            return 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string program = platform::ExecutableFolder() + "PlatformChildProbe";
        const char *argv[] = {program.c_str(), "hold", prefix.c_str(), folder.c_str(), nullptr};
        pid_t pid = 0;
        int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char **>(argv),
                             environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            return 0;
        }
        holders.push_back(pid);
        FILE *in = fdopen(fds[0], "r");
        number = first = -1;
        if (std::fscanf(in, "%d %d", &number, &first) != 2)
            number = first = -1;
        std::fclose(in);
        return pid;
    }

    void Kill(pid_t pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::erase(holders, pid);
    }

    std::string folder;
    std::vector<pid_t> holders;
};

TEST_F(InstanceLockTest, LowestFreeNumberAndFirstInstance) {
    platform::InstanceLock a, b, c, d, other;
    std::string error;
    ASSERT_TRUE(a.Register("Lucidra2", folder, &error)) << error;
    EXPECT_EQ(a.Number(), 1);
    EXPECT_TRUE(a.FirstInstance());
    ASSERT_TRUE(b.Register("Lucidra2", folder, &error)) << error;
    EXPECT_EQ(b.Number(), 2);
    EXPECT_FALSE(b.FirstInstance());

    // The first copy exits: the third one gets 1, but is not the first running copy.
    a.Release();
    EXPECT_EQ(a.Number(), 0);
    ASSERT_TRUE(c.Register("Lucidra2", folder, &error)) << error;
    EXPECT_EQ(c.Number(), 1);
    EXPECT_FALSE(c.FirstInstance());

    // Nobody runs any more: first again.
    b.Release();
    c.Release();
    ASSERT_TRUE(d.Register("Lucidra2", folder, &error)) << error;
    EXPECT_EQ(d.Number(), 1);
    EXPECT_TRUE(d.FirstInstance());

    // Another prefix counts on its own.
    ASSERT_TRUE(other.Register("Fieldscope", folder, &error)) << error;
    EXPECT_EQ(other.Number(), 1);
    EXPECT_TRUE(other.FirstInstance());
    EXPECT_TRUE(fs::exists(folder + "Fieldscope_1"));
}

TEST_F(InstanceLockTest, CrashedCopyFreesItsNumber) {
    int number = 0, first = 0;
    pid_t holder = StartHolder("Lucidra2", number, first);
    ASSERT_GT(holder, 0);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(first, 1);

    platform::InstanceLock a, b;
    ASSERT_TRUE(a.Register("Lucidra2", folder));
    EXPECT_EQ(a.Number(), 2);
    EXPECT_FALSE(a.FirstInstance());

    Kill(holder);
    ASSERT_TRUE(b.Register("Lucidra2", folder));
    EXPECT_EQ(b.Number(), 1);
    EXPECT_FALSE(b.FirstInstance());

    // A copy started while two run takes the next number in another process too.
    pid_t third = StartHolder("Lucidra2", number, first);
    ASSERT_GT(third, 0);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(first, 0);
}

TEST_F(InstanceLockTest, FolderOfTheLocks) {
    platform::InstanceLock lock;
    std::string error;
    EXPECT_FALSE(lock.Register("Lucidra2", folder + "missing/", &error));
    EXPECT_EQ(error, "Can not lock " + folder + "missing/Lucidra2.guard: No such file or directory");
    EXPECT_FALSE(lock.Registered());

    const char *old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    EXPECT_EQ(platform::InstanceLockFolder(), folder);
    ASSERT_TRUE(lock.Register("Lucidra2", "", &error)) << error;
    EXPECT_TRUE(fs::exists(folder + "Lucidra2_0"));
    // Without a runtime folder the locks go to a private folder of the user in /tmp.
    setenv("XDG_RUNTIME_DIR", (folder + "missing").c_str(), 1);
    std::string fallback = platform::InstanceLockFolder(&error);
    EXPECT_EQ(fallback.rfind("/tmp/", 0), 0u) << error;
    EXPECT_EQ(fs::status(fallback).permissions() & fs::perms::all, fs::perms::owner_all);
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// A test process numbers its instances in its own folder, which goes with it: no
// lock file stays in /tmp/<user>, and no number is shared with a running program.
TEST_F(InstanceLockTest, ATestProcessKeepsItsLocksInItsOwnFolder) {
    const char *root = std::getenv("LUCIDRA_TEST_FOLDER");
    ASSERT_NE(root, nullptr);
    const std::string folderOfLocks = platform::InstanceLockFolder();
    EXPECT_EQ(folderOfLocks.rfind(std::string(root) + "/", 0), 0u) << folderOfLocks;
    EXPECT_EQ(fs::status(folderOfLocks).permissions() & fs::perms::all, fs::perms::owner_all);
    platform::InstanceLock lock;
    std::string error;
    ASSERT_TRUE(lock.Register("Lucidra2", "", &error)) << error;
    EXPECT_EQ(lock.Number(), 1);
    EXPECT_TRUE(fs::exists(folderOfLocks + "Lucidra2.guard"));
}

}  // namespace
