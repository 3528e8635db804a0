/*
 * Starts real child processes through platform::ChildProcess and checks what reaches them and how
 * their end is reported. The child is mostly a probe program that writes what it sees to a file in
 * the test's temporary folder; a test waits for the child first and reads that file afterwards.
 * The refusals of Start, the wait modes, the exit codes and the collecting of a child that
 * outlives its object are covered too.
 */
#include "platform/ChildProcess.h"

#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

class ChildProcessTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ChildProcessTest.XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern then holds the name of the folder made;
        // the slash added below lets tests append file names directly.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string Probe() { return platform::ExecutableFolder() + "PlatformChildProbe"; }
    // Reads in binary, so bytes that are not valid UTF-8 compare unchanged. A file that cannot be
    // opened reads as an empty string.
    static std::string ReadFile(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string folder;
};

TEST_F(ChildProcessTest, PathWithBlanksAndArgumentsArriveIntact) {
    // The program lies in a folder with a blank and has one in its name.
    fs::create_directory(folder + "folder with blanks");
    const std::string program = folder + "folder with blanks/child probe";
    fs::copy_file(Probe(), program);
    const std::string report = folder + "report of args.txt";
    // The first two words choose the probe's mode and its report file; the others come back one
    // per line. The empty one must show as a blank line, and the quotes and shell characters must
    // arrive as written, which they would not if a shell split the command.
    const std::vector<std::string> arguments = {
        "report", report, "two words", "", "\"quoted\"", "$HOME;*|`x`", "a\xFF\xC3"};

    // A file of ours that is not closed on exec must not reach the child.
    int leak = open("/dev/null", O_RDONLY);
    platform::ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start(program, arguments, platform::ProcessPriority::Normal, &error)) << error;
    // Closed only after Start, so the descriptor is open at the moment the child is made and
    // "inherited=0" proves something.
    close(leak);
    EXPECT_TRUE(child.WaitFor(-1));
    EXPECT_EQ(child.ExitCode(), 0);
    // The child keeps our scheduling policy unless asked for idle priority.
    errno = 0;
    // Built from this process's own values, since the tests may themselves run niced or under the
    // idle policy.
    const std::string ours = std::string(sched_getscheduler(0) == SCHED_IDLE ? "idle" : "normal") +
                             " nice=" + std::to_string(getpriority(PRIO_PROCESS, 0));
    EXPECT_EQ(ReadFile(report),
              "policy=" + ours + "\ninherited=0\ntwo words\n\n\"quoted\"\n$HOME;*|`x`\na\xFF\xC3\n");

    platform::ChildProcess idle;
    ASSERT_TRUE(idle.Start(program, {"report", report}, platform::ProcessPriority::Idle, &error));
    // Mode 2 returns once the child has ended, so the report, which the probe writes anew, is
    // complete when it is read.
    EXPECT_TRUE(platform::WaitForChild(idle, 2));
    EXPECT_EQ(ReadFile(report), "policy=idle nice=19\ninherited=0\n");
}

TEST_F(ChildProcessTest, MissingProgramIsNotStarted) {
    std::ofstream(folder + "plain.txt") << "not a program";
    const struct {
        std::string program, message;
    } cases[] = {
        {folder + "no such program", "Program not found: " + folder + "no such program"},
        {"", "Program not found: "},
        {folder, "Program is not a file: " + folder},
        {folder + "plain.txt", "Program is not executable: " + folder + "plain.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        platform::ChildProcess child;
        std::string error;
        EXPECT_FALSE(child.Start(c.program, {"x"}, platform::ProcessPriority::Normal, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(child.Started());
        // With no child started, mode 1 must return false without calling the callback even once.
        bool polled = false;
        EXPECT_FALSE(platform::WaitForChild(child, 1, [&polled] { polled = true; }));
        EXPECT_FALSE(polled);
        EXPECT_EQ(child.ExitCode(), -1);
    }
}

TEST_F(ChildProcessTest, WorkingFolder) {
    const std::string work = folder + "work folder";
    fs::create_directory(work);
    const std::string report = folder + "where.txt";
    std::string error;
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start(Probe(), {"where", report}, platform::ProcessPriority::Idle, &error, work)) << error;
    EXPECT_TRUE(child.WaitFor(-1));
    EXPECT_EQ(child.ExitCode(), 0);
    // The probe reports getcwd, which has symbolic links resolved, so the expected path is made
    // canonical in case the temporary folder lies behind a link.
    EXPECT_EQ(ReadFile(report), fs::canonical(work).string());

    // Without one the child shares ours.
    ASSERT_TRUE(child.Start(Probe(), {"where", report}));
    EXPECT_TRUE(child.WaitFor(-1));
    EXPECT_EQ(ReadFile(report), fs::current_path().string());

    EXPECT_FALSE(child.Start(Probe(), {"exit", "0"}, platform::ProcessPriority::Normal, &error, folder + "gone"));
    EXPECT_EQ(error, "Folder not found: " + folder + "gone");
    // The object ran two children before; a refused start must not leave it reporting the earlier
    // one as started.
    EXPECT_FALSE(child.Started());
}

TEST_F(ChildProcessTest, WaitModesAndExitCodes) {
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start(Probe(), {"exit", "3"}));
    EXPECT_TRUE(platform::WaitForChild(child, 2));
    EXPECT_EQ(child.ExitCode(), 3);
    EXPECT_FALSE(child.Running());

    // Mode 1 keeps the caller alive between its 200 ms steps.
    int polls = 0;
    ASSERT_TRUE(child.Start(Probe(), {"sleep", "700", "5"}));
    EXPECT_TRUE(platform::WaitForChild(child, 1, [&polls] { ++polls; }));
    // A sleep of 700 ms spans about three steps, but one poll is enough here, so the test does not
    // depend on exact timing.
    EXPECT_GE(polls, 1);
    EXPECT_EQ(child.ExitCode(), 5);

    // A signal ends the child: 128 + the signal, as a shell reports it.
    ASSERT_TRUE(child.Start(Probe(), {"sleep", "60000", "0"}));
    // Mode 0 does not wait, and false means the child still runs; its sleep of a minute leaves
    // ample time for the checks before the signal.
    EXPECT_FALSE(platform::WaitForChild(child, 0));
    EXPECT_TRUE(child.Running());
    EXPECT_FALSE(child.WaitFor(0));
    kill(child.Pid(), SIGTERM);
    EXPECT_TRUE(child.WaitFor(-1));
    // SIGTERM is 15 on Linux, so the code is 143 and not the 0 the probe would have returned.
    EXPECT_EQ(child.ExitCode(), 128 + SIGTERM);
}

TEST_F(ChildProcessTest, ChildLeftRunningLeavesNoZombie) {
    // Kept outside the block, because the pid is needed after the ChildProcess object has gone
    // while its child still sleeps.
    pid_t pid = 0;
    {
        platform::ChildProcess child;
        ASSERT_TRUE(child.Start(Probe(), {"sleep", "100", "0"}));
        pid = child.Pid();
        EXPECT_FALSE(platform::WaitForChild(child, 0));  // returns at once
    }
    // The background reaper collects the exit; until then the pid names a zombie.
    bool gone = false;
    // Polls for at most about 5 s (500 times 10 ms) and stops as soon as the pid is gone.
    for (int i = 0; i < 500 && !gone; ++i) {
        // Signal 0 delivers nothing and only asks whether the pid exists; ESRCH rules out a
        // failure for another reason, such as missing permission.
        gone = kill(pid, 0) != 0 && errno == ESRCH;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
}

}  // namespace
