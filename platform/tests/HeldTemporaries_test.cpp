#include "platform/HeldTemporaries.h"

#include "platform/ProgramFolder.h"
#include "platform/testing/RenameFault.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

class HeldTemporariesTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "HeldTemporariesTest.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::ofstream(folder + "/results.cgs", std::ios::binary) << "earlier results";
    }
    void TearDown() override {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        if (output)
            std::fclose(output);
        fs::remove_all(folder);
    }

    // The probe writing results and holding a work folder, with the signals at
    // their default actions, as a program starts; once it says it writes.
    void StartWriter(const char *interrupts, const std::vector<std::string> &environment = {}) {
        Start({"write", folder, interrupts}, environment);
        ASSERT_EQ(NextLine(), "writing");
    }
    // The probe with its arguments, its output on a pipe to the test, with
    // settings ("NAME=value") added to this process's environment.
    void Start(const std::vector<std::string> &arguments, const std::vector<std::string> &environment = {}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        const std::string program = platform::ExecutableFolder() + "PlatformChildProbe";
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> settings = environment;
        for (char **entry = environ; *entry; ++entry)
            settings.push_back(*entry);
        std::vector<char *> envp;
        for (std::string &setting : settings)
            envp.push_back(setting.data());
        envp.push_back(nullptr);
        const int failed = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(fds[1]);
        output = ::fdopen(fds[0], "r");
        ASSERT_EQ(failed, 0);
    }
    std::string NextLine() {
        char line[256];
        if (!std::fgets(line, sizeof line, output))
            return "";
        std::string text = line;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    // How the probe ended: the signal that ended it, or -1.
    int EndedBy() {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, 0);
        child = -1;
        return ended > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
    // The signal that ended the probe, or -1; 0 when it did not end within a
    // minute (it hangs: it is killed).
    int EndedWithin() {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        pid_t ended;
        while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            child = -1;
            return 0;
        }
        child = -1;
        return ended > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
    // The probe's exit code, or -1 when a signal ended it.
    int ExitCode() {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, 0);
        child = -1;
        return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void CloseOutput() {
        std::fclose(output);
        output = nullptr;
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Results() const {
        std::ifstream in(folder + "/results.cgs", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string folder;
    pid_t child = -1;
    FILE *output = nullptr;
};

// A signal that ends the program removes the safe writer's temporary and its
// work folder; the earlier file stays, and the program ends by the signal.
TEST_F(HeldTemporariesTest, EndingSignalsRemoveTheTemporaries) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        StartWriter("none");
        EXPECT_EQ(Entries().size(), 3u);
        ::kill(child, signal);
        EXPECT_EQ(EndedBy(), signal);
        std::fclose(output);
        output = nullptr;
        EXPECT_EQ(Entries(), std::vector<std::string>{"results.cgs"});
        EXPECT_EQ(Results(), "earlier results");
    }
}

// A signal that ends a holder of the results lock removes its lock file, and
// only that file: one put under the name meanwhile (the file was removed and
// another made there) stays as it is.
TEST_F(HeldTemporariesTest, EndingSignalsRemoveOnlyTheLockFileLocked) {
    const std::string lockFile = folder + "/.lamp.results-lock";
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "another file under the name" : "the lock's file");
        Start({"resultslock", folder + "/lamp"});
        ASSERT_EQ(NextLine(), "held");
        ASSERT_TRUE(fs::is_regular_file(lockFile));
        if (replaced) {
            std::ofstream(folder + "/other", std::ios::binary) << "someone else's";
            fs::rename(folder + "/other", lockFile);
        }
        ::kill(child, SIGTERM);
        EXPECT_EQ(EndedBy(), SIGTERM);
        CloseOutput();
        EXPECT_EQ(fs::exists(lockFile), replaced);
        if (replaced) {
            std::ifstream in(lockFile, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
            fs::remove(lockFile);
        }
        EXPECT_EQ(Entries(), std::vector<std::string>{"results.cgs"});
    }
}

// A program that handles Ctrl-C itself keeps it, whatever its handler's mask:
// the temporaries stay while it goes on, each Ctrl-C reaches it, and a signal
// that ends it removes them.
TEST_F(HeldTemporariesTest, AProgramsOwnInterruptStays) {
    for (const char *how : {"own", "full"}) {
        SCOPED_TRACE(how);
        StartWriter(how);
        for (int time = 1; time <= 2; ++time) {
            ::kill(child, SIGINT);
            EXPECT_EQ(NextLine(), "interrupted");
            EXPECT_EQ(Entries().size(), 3u);
        }
        ::kill(child, SIGTERM);
        EXPECT_EQ(EndedBy(), SIGTERM);
        CloseOutput();
        EXPECT_EQ(Entries(), std::vector<std::string>{"results.cgs"});
        EXPECT_EQ(Results(), "earlier results");
    }
}

// A second ending signal while the first one's cleanup runs, for every pair of
// the signals that end a program with its cleanup (a broken pipe handed on to
// it, as beamrun does): sent by the program itself at a step of the cleanup
// (the removal of the write's temporary, of a file of the work folder), and
// sent by the test a moment after the first. The program ends, by one of the
// two, and leaves the earlier file and nothing else.
TEST_F(HeldTemporariesTest, ASecondSignalInsideTheCleanup) {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    const struct {
        const char *name;
        const char *removing;
    } steps[] = {{"at the temporary", ".results.cgs.saving-*"}, {"in the work folder", "Grid_In.$$$"}};
    for (const int first : signals)
        for (const int second : signals) {
            const std::string pair = std::string(sigabbrev_np(first)) + " then " + sigabbrev_np(second);
            for (const auto &step : steps) {
                SCOPED_TRACE(pair + " " + step.name);
                platform::testing::RenameFaultSettings atStep{step.removing, 0, second};
                atStep.onUnlink = true;
                ASSERT_NO_FATAL_FAILURE(StartWriter("pipe", platform::testing::RenameFaultEnvironment({atStep})));
                ::kill(child, first);
                const int ended = EndedWithin();
                EXPECT_TRUE(ended == first || ended == second) << (ended == 0 ? "it hangs" : strsignal(ended));
                CloseOutput();
                EXPECT_EQ(Entries(), std::vector<std::string>{"results.cgs"});
                EXPECT_EQ(Results(), "earlier results");
            }
            for (const int delayUs : {0, 100, 1000}) {
                SCOPED_TRACE(pair + " " + std::to_string(delayUs) + " us apart");
                ASSERT_NO_FATAL_FAILURE(StartWriter("pipe"));
                ::kill(child, first);
                std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
                ::kill(child, second);
                const int ended = EndedWithin();
                EXPECT_TRUE(ended == first || ended == second) << (ended == 0 ? "it hangs" : strsignal(ended));
                CloseOutput();
                EXPECT_EQ(Entries(), std::vector<std::string>{"results.cgs"});
                EXPECT_EQ(Results(), "earlier results");
            }
        }
}

// A signal at each step of a write, sent by the writer itself at that very
// step: one that ends the program leaves the earlier file (or, once renamed,
// the new one) and no temporary; the program's own Ctrl-C lets the write go
// on to its end, as if no signal had come.
TEST_F(HeldTemporariesTest, ASignalAtEachStepOfAWrite) {
    struct Case {
        int signal;
        const char *interrupts;
        bool ends;
    };
    const Case cases[] = {{SIGTERM, "none", true}, {SIGINT, "none", true}, {SIGTERM, "full", true},
                          {SIGINT, "full", false}, {SIGINT, "own", false}};
    for (const Case &c : cases)
        for (const char *step : {"before", "made", "written", "rename", "renamed"}) {
            SCOPED_TRACE(std::string(strsignal(c.signal)) + " " + c.interrupts + " " + step);
            std::ofstream(folder + "/results.cgs", std::ios::binary) << "earlier results";
            Start({"steps", folder, std::to_string(c.signal), step, c.interrupts});
            if (c.ends) {
                EXPECT_EQ(NextLine(), "");
                EXPECT_EQ(EndedBy(), c.signal);
                EXPECT_EQ(Results(), std::string(step) == "renamed" ? "new results" : "earlier results");
            } else {
                EXPECT_EQ(NextLine(), "interrupted");
                EXPECT_EQ(NextLine(), "done");
                EXPECT_EQ(ExitCode(), 0);
                EXPECT_EQ(Results(), "new results");
            }
            CloseOutput();
            EXPECT_EQ(Entries(), std::vector<std::string>{"results.cgs"});
        }
}

// A signal at each step of making a private folder, the first hold of the
// process among them: one that ends the program leaves no folder; the
// program's own Ctrl-C lets it go on, and it removes its folder itself.
TEST_F(HeldTemporariesTest, ASignalAtEachStepOfMakingAFolder) {
    struct Case {
        int signal;
        const char *interrupts;
        bool ends;
    };
    const Case cases[] = {{SIGTERM, "none", true}, {SIGHUP, "none", true}, {SIGINT, "none", true},
                          {SIGTERM, "full", true}, {SIGINT, "own", false}};
    for (const Case &c : cases)
        for (const char *step : {"mkdir", "folder made", "filled"}) {
            SCOPED_TRACE(std::string(strsignal(c.signal)) + " " + c.interrupts + " " + step);
            Start({"folder", folder, std::to_string(c.signal), step, c.interrupts});
            if (c.ends) {
                EXPECT_EQ(NextLine(), "");
                EXPECT_EQ(EndedBy(), c.signal);
            } else {
                EXPECT_EQ(NextLine(), "interrupted");
                EXPECT_EQ(NextLine(), "done");
                EXPECT_EQ(ExitCode(), 0);
            }
            CloseOutput();
            EXPECT_EQ(Entries(), std::vector<std::string>{"results.cgs"});
        }
}

// Each private folder is new, 0700 and named by the prefix and six random
// letters; a folder that cannot be made holds nothing, however often it fails.
TEST_F(HeldTemporariesTest, MakeHeldFolder) {
    const mode_t umask = ::umask(022);
    int first = -1, second = -1;
    const std::string one = platform::MakeHeldFolder(folder, "work-", &first);
    const std::string two = platform::MakeHeldFolder(folder, "work-", &second);
    ::umask(umask);
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    EXPECT_NE(one, two);
    EXPECT_GE(first, 0);
    EXPECT_GE(second, 0);
    for (const std::string &made : {one, two}) {
        const std::string name = fs::path(made).filename().string();
        EXPECT_EQ(fs::path(made).parent_path(), fs::path(folder));
        EXPECT_EQ(name.rfind("work-", 0), 0u) << name;
        EXPECT_EQ(name.size(), 11u) << name;
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << name;
    }
    fs::remove(one);
    fs::remove(two);
    platform::ReleaseTemporary(first);
    platform::ReleaseTemporary(second);

    // More failures than the table has places: each releases its name.
    for (int attempt = 1; attempt <= 300; ++attempt) {
        int ticket = 7;
        errno = 0;
        ASSERT_EQ(platform::MakeHeldFolder(folder + "/missing", "work-", &ticket), "");
        ASSERT_EQ(errno, ENOENT);
        ASSERT_EQ(ticket, -1);
    }
    int ticket = -1;
    const std::string made = platform::MakeHeldFolder(folder, "work-", &ticket);
    EXPECT_GE(ticket, 0);
    fs::remove(made);
    platform::ReleaseTemporary(ticket);
}

}  // namespace
