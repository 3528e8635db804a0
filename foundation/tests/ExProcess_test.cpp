/*
 * Starts real child processes through /bin/sh and checks what the caller gets back: the started
 * flag, the exit code, the pid, the poll that runs during a wait, and the reaping of children
 * nobody waits for. The wait mode is the number after the argument list: 0 returns at once, 1 runs
 * the installed poll while it waits, and 2 waits for the exit code. Files go to a temporary folder
 * made and removed for each test.
 */
#include "foundation/ExProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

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

const QString Shell = QStringLiteral("/bin/sh");

// Installs a poll for the lifetime of the object.
class ScopedPoll {
  public:
    // SetProcessPoll hands back the poll it replaces, so nested objects unwind in reverse order to
    // the one installed first.
    explicit ScopedPoll(ProcessPoll poll) : previous(SetProcessPoll(std::move(poll))) {}
    ~ScopedPoll() { SetProcessPoll(std::move(previous)); }

  private:
    ProcessPoll previous;
};

class ExProcessTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ExProcessTest.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
    }
    void TearDown() override { fs::remove_all(folder); }
    static std::string ReadFile(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    QString Path(const std::string &name) const { return QString::fromStdString(folder + name); }
    std::string folder;
};

TEST_F(ExProcessTest, PathWithBlanksAndArgumentList) {
    fs::create_directory(folder + "folder with blanks");
    fs::copy_file("/bin/sh", folder + "folder with blanks/my shell");
    const QString out = Path("out file.txt");
    bool started = false;
    // sh -c script $0 $1 $2: the script writes its arguments, each closed by "|".
    int code = StartProcessAndWait(Path("folder with blanks/my shell"),
                                   {"-c", "printf '%s|' \"$@\" > \"$0\"; exit 7", out,
                                    "two words", "a\"b c", ""},
                                   2, started);
    EXPECT_TRUE(started);
    EXPECT_EQ(code, 7);
    // printf repeats its format for each argument, so an argument split at a blank or lost would
    // change the number of bars; the empty last one shows as a bare "|".
    EXPECT_EQ(ReadFile(out.toStdString()), "two words|a\"b c||");

    // Idle priority is the child's from its start on.
    code = StartProcessAndWait(Shell, {"-c", "chrt -p $$ > \"$0\"", out}, 2, started,
                               ProcessIdlePriority);
    EXPECT_TRUE(started);
    EXPECT_EQ(code, 0);
    EXPECT_NE(ReadFile(out.toStdString()).find("SCHED_IDLE"), std::string::npos);
}

TEST_F(ExProcessTest, MissingProgramIsNotStarted) {
    int polls = 0;
    ScopedPoll poll([&polls] { ++polls; });
    // Starts true so that the call is seen to clear it.
    bool started = true;
    EXPECT_EQ(StartProcessAndWait(Path("no such program"), {"x"}, 1, started), -1);
    EXPECT_FALSE(started);
    EXPECT_EQ(polls, 0);
    EXPECT_EQ(StartProcess(Path("no such program"), {}), 0);
}

TEST_F(ExProcessTest, WaitModeOneRunsThePollBetweenSteps) {
    int polls = 0;
    {
        ScopedPoll poll([&polls] { ++polls; });
        bool started = false;
        EXPECT_EQ(StartProcessAndWait(Shell, {"-c", "sleep 0.7; exit 3"}, 1, started), 3);
        EXPECT_TRUE(started);
    }
    EXPECT_GE(polls, 2);
}

TEST_F(ExProcessTest, DefaultPollProcessesEventsButNotInsideANestedWait) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    bool outerHandled = false, innerHandled = false, innerHandledDuringNestedWait = false;
    // The outer wait polls and delivers this timer, whose handler queues another one and waits
    // again. The 0.5 s wait inside must leave the queued one alone.
    QTimer::singleShot(0, [&] {
        outerHandled = true;
        QTimer::singleShot(0, [&] { innerHandled = true; });
        bool nestedStarted = false;
        StartProcessAndWait(Shell, {"-c", "sleep 0.5"}, 1, nestedStarted);
        innerHandledDuringNestedWait = innerHandled;
    });
    bool started = false;
    StartProcessAndWait(Shell, {"-c", "sleep 0.3"}, 1, started);
    EXPECT_TRUE(started);
    EXPECT_TRUE(outerHandled);
    EXPECT_FALSE(innerHandledDuringNestedWait);
    // The outer child is done after 0.3 s, before the nested wait ends, so the outer wait may
    // return without another poll; this delivers the inner timer in that case.
    QCoreApplication::processEvents();
    EXPECT_TRUE(innerHandled);
}

TEST_F(ExProcessTest, ChildrenNotWaitedForAreReaped) {
    bool started = false;
    EXPECT_EQ(StartProcessAndWait(Shell, {"-c", "exit 0"}, 0, started), -1);
    EXPECT_TRUE(started);
    const qint64 pid = StartProcess(Shell, {"-c", "sleep 0.1"});
    ASSERT_GT(pid, 0);
    ResetProcessSlots();
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        // Signal 0 sends nothing and only tests the pid. It still succeeds on a zombie, so ESRCH
        // proves that the child was reaped and not merely finished. The loop allows 500 x 10 ms,
        // about 5 s.
        gone = kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
}

}  // namespace
