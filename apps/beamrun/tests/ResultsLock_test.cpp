// The lock that keeps two beamruns from writing one project's results at once,
// on the roads a team meets: a folder shared by a group, a name already taken,
// a file system without locks, a run ended inside its commit. Either the lock
// holds, or the run is refused with the cause; the project stays byte for
// byte, and the folder ends with one run's whole set.

#include "apps/beamrun/tests/BeamrunRunner.h"
#include "platform/testing/NoLocks.h"
#include "platform/testing/RenameFault.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using beamrun_testing::ReadText;

const std::string Example = LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";

std::string HostName() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

// The entries of a folder: the bytes of each plain file, the kind of anything
// else (never opened: a pipe would wait for a writer).
std::map<std::string, std::string> Entries(const fs::path &folder) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        std::string &seen = entries[entry.path().filename().string()];
        if (fs::is_symlink(status))
            seen = "link to " + fs::read_symlink(entry.path()).string();
        else if (fs::is_regular_file(status))
            seen = ReadText(entry.path().string()) + " (" + std::to_string(entry.hard_link_count()) + " names)";
        else
            seen = "kind " + std::to_string(int(status.type()));
    }
    return entries;
}

// Waits until ready holds or two minutes went by.
bool WaitFor(const std::function<bool()> &ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string Refusal(const std::string &project, const std::string &lockFile, const std::string &cause) {
    return "Error: The results lock " + lockFile + " cannot be taken: " + cause +
           ".\nNothing was run: without it another run could write the results of " + project +
           " at the same time.\n";
}

std::string HeldBy(const std::string &project, pid_t holder) {
    return "Error: Another run is writing the results of " + project + ": beamrun, process " +
           std::to_string(holder) + " on " + HostName() +
           ".\nNothing was run: two runs must not write the results of one project at once.\n";
}

class ResultsLockRoads : public beamrun_testing::BeamrunTest {
  protected:
    std::string WholeSet(const std::string &base) const {
        return "Results:\n  " + base + "_rtr.cgs\n  " + base + ".ffr\n  " + base + ".ies\n";
    }

    // Users without an entry in the password file, taken through setpriv:
    // only root can. The reason to skip, or "" when they can be had.
    static std::string WhyNoUsers() {
        if (::geteuid() != 0)
            return "Two users need root to become them (setpriv); this runs as uid " + std::to_string(::geteuid()) +
                   ".";
        if (!fs::exists("/usr/bin/setpriv"))
            return "/usr/bin/setpriv is not installed (util-linux).";
        return "";
    }

    // A folder every user reaches, outside this test's private folder, with
    // a home of mode 1777 for each user's settings, caches and temporaries.
    struct SharedFolder {
        fs::path root, home;
        SharedFolder() {
            char pattern[] = "/tmp/beamrun-group-XXXXXX";
            if (!::mkdtemp(pattern))
                return;
            root = pattern;
            fs::permissions(root, fs::perms(0755));
            home = root / "home";
            fs::create_directory(home);
            ::chmod(home.c_str(), 01777);
        }
        ~SharedFolder() {
            if (!root.empty())
                fs::remove_all(root);
        }
        // A program of the program folder (or a full path) as the user, in
        // the group, with the umask given.
        beamrun_testing::Started StartAs(int uid, int group, mode_t umask, const std::string &program,
                                         const std::vector<std::string> &arguments,
                                         const std::vector<std::string> &more = {}) const {
            std::vector<std::string> all = {"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(group),
                                            "--clear-groups",
                                            program[0] == '/' ? program : platform::ExecutableFolder() + program};
            all.insert(all.end(), arguments.begin(), arguments.end());
            const mode_t earlier = ::umask(umask);
            std::vector<std::string> variables = {"HOME=" + home.string(), "TMPDIR=" + home.string(),
                                                  "XDG_CONFIG_HOME=" + home.string(),
                                                  "XDG_CACHE_HOME=" + home.string(),
                                                  "XDG_RUNTIME_DIR=" + home.string()};
            variables.insert(variables.end(), more.begin(), more.end());
            beamrun_testing::Started started = beamrun_testing::StartProgram("/usr/bin/setpriv", all, variables);
            ::umask(earlier);
            return started;
        }
    };
};

// A name taken at ".<name>.results-lock" (a symbolic link to the project, a
// folder, a hard link of the project, a named pipe), and a file system that
// takes no lock: each run is refused with the cause, one after another on one
// project, and nothing of the folder changes, the planted names included.
// Once the name is free, the next run writes its whole set and leaves no lock.
TEST_F(ResultsLockRoads, ATakenNameOrAFileSystemWithoutLocksIsRefusedWithTheCause) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::string lockFile = File(".blue_white.results-lock");
    const std::vector<std::string> rays = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
    const struct {
        const char *name;
        std::function<void()> plant;
        const char *cause;
        std::vector<std::string> environment;
    } cases[] = {
        {"a symbolic link to the project", [&] { fs::create_symlink(project, lockFile); }, "it is a symbolic link", {}},
        {"a folder", [&] { fs::create_directory(lockFile); }, "it is a folder", {}},
        {"a hard link of the project", [&] { fs::create_hard_link(project, lockFile); },
         "it is a file with 2 names (a hard link of another file)", {}},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0644), 0); }, "it is a named pipe", {}},
        {"a file system without locks", [] {}, "No locks available", platform::testing::NoLocksEnvironment()},
    };
    const std::string projectBytes = ReadText(project);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        const std::map<std::string, std::string> before = Entries(folder);
        const beamrun_testing::Run run =
            beamrun_testing::Finish(beamrun_testing::StartBeamrun(rays, c.environment));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.output, Refusal(project, lockFile, c.cause));
        EXPECT_TRUE(Entries(folder) == before) << "the folder changed\n" << run.output;
        EXPECT_EQ(ReadText(project), projectBytes);
        fs::remove(lockFile);
    }
    const beamrun_testing::Run run = beamrun_testing::RunBeamrun(rays);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(WholeSet(File("blue_white"))), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(fs::symlink_status(lockFile)));
    EXPECT_EQ(ReadText(project), projectBytes);
}

// On a file system that locks only a file open for writing (an NFS client
// takes flock() so): a run holding the lock is named to the run refused, and
// once it is killed, the lock file it left is taken over by the next run,
// which writes its whole set and leaves no lock.
TEST_F(ResultsLockRoads, AFileSystemThatLocksOnlyWritableFilesTakesALeftoverOver) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::string lockFile = File(".blue_white.results-lock");
    const std::vector<std::string> rays = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
    const std::vector<std::string> nfs = platform::testing::NfsLocksEnvironment();
    // The run elsewhere: this test, holding the file that run made.
    beamrun_testing::WriteText(lockFile, "beamrun, process 1 on lab1\n");
    const int holder = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const std::map<std::string, std::string> before = Entries(folder);
    const beamrun_testing::Run refused = beamrun_testing::Finish(beamrun_testing::StartBeamrun(rays, nfs));
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_EQ(refused.output, "Error: Another run is writing the results of " + project +
                                  ": beamrun, process 1 on lab1.\nNothing was run: two runs must not write the "
                                  "results of one project at once.\n");
    EXPECT_TRUE(Entries(folder) == before) << "the folder changed\n" << refused.output;

    ::close(holder);
    const beamrun_testing::Run run = beamrun_testing::Finish(beamrun_testing::StartBeamrun(rays, nfs));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(WholeSet(File("blue_white"))), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(fs::symlink_status(lockFile)));
}

// A run ended by a signal at the last rename of its commit, its cleanup held
// (as on a slow network folder) at the put-back of the first earlier file: a
// run started meanwhile is refused, naming the ending run, since the lock
// stays until the earlier set is back. The ended run leaves the earlier set
// whole and no lock; the next run writes its own whole set.
TEST_F(ResultsLockRoads, ARunEndedInItsCommitHoldsTheLockUntilTheEarlierSetIsBack) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::vector<std::string> rays = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
    ASSERT_EQ(beamrun_testing::RunBeamrun(rays).status, 0);
    const std::map<std::string, std::string> before = Entries(folder);
    // Outside the results' folder: the folder is compared whole.
    const std::string gate = (fs::temp_directory_path() / ("put-back-gate-" + std::to_string(::getpid()))).string();
    using Fault = platform::testing::RenameFaultSettings;
    Fault putBack{"blue_white_rtr.cgs"};
    putBack.onPutBack = true;
    putBack.gate = gate;
    const beamrun_testing::Started ending = beamrun_testing::StartBeamrun(
        {"--no-progress", "--Nray=20000", "--Nmesh=20", project},
        platform::testing::RenameFaultEnvironment({{"blue_white.ies", 0, SIGTERM}, putBack}));
    ASSERT_GT(ending.pid, 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(gate); })) << ReadText(ending.log);

    const beamrun_testing::Run meanwhile = beamrun_testing::RunBeamrun(rays);
    EXPECT_EQ(meanwhile.status, 1) << meanwhile.output;
    EXPECT_EQ(meanwhile.output, HeldBy(project, ending.pid));

    fs::remove(gate);
    const beamrun_testing::Run ended = beamrun_testing::Finish(ending);
    EXPECT_EQ(ended.status, 128 + SIGTERM) << ended.output;
    EXPECT_EQ(ended.output.find("Results:"), std::string::npos) << ended.output;
    EXPECT_TRUE(Entries(folder) == before) << "the folder is not the earlier set\n" << ended.output;

    const beamrun_testing::Run next = beamrun_testing::RunBeamrun(rays);
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find(WholeSet(File("blue_white"))), std::string::npos) << next.output;
    EXPECT_FALSE(fs::exists(File(".blue_white.results-lock")));
}

// Two engineers share a group's folder (mode 2775, umask 002). The first one's
// lock file is 0644 where that user's umask is 022 (or an older build made
// it), 0664 where it is 002: either way the colleague's run is refused while
// the first one's traces its rays, naming it, and changes nothing. Once the
// first run ends (ended by a signal, or killed and its lock file left
// behind), the colleague's run writes its whole set and leaves no lock. The
// project stays byte for byte. The users are uids without an entry in the
// password file, taken through setpriv: only root can.
TEST_F(ResultsLockRoads, TwoUsersOfAGroupFolderAreKeptApart) {
    if (const std::string why = WhyNoUsers(); !why.empty())
        GTEST_SKIP() << why;
    constexpr int First = 47201, Colleague = 47202, Group = 47200;
    const SharedFolder shared;
    ASSERT_FALSE(shared.root.empty());
    const fs::path group = shared.root / "lamps";
    fs::create_directory(group);
    ASSERT_EQ(::chown(group.c_str(), 0, Group), 0);
    ASSERT_EQ(::chmod(group.c_str(), 02775), 0);
    const std::string project = (group / "blue_white.kvr").string();
    fs::copy_file(Example, project);
    ASSERT_EQ(::chown(project.c_str(), First, Group), 0);
    ASSERT_EQ(::chmod(project.c_str(), 0664), 0);
    const std::string projectBytes = ReadText(project);
    const std::string lockFile = (group / ".blue_white.results-lock").string();
    // beamrun as the user, with the umask given.
    const auto startAs = [&](int uid, mode_t umask, const std::vector<std::string> &arguments,
                             const std::vector<std::string> &more = {}) {
        return shared.StartAs(uid, Group, umask, "beamrun", arguments, more);
    };
    const std::vector<std::string> rays = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
    const struct {
        const char *name;
        mode_t firstUmask;
        int ending;
    } cases[] = {
        {"umask 022, ended by a signal", 022, SIGTERM},
        {"umask 002, ended by a signal", 002, SIGTERM},
        {"umask 022, killed", 022, SIGKILL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const beamrun_testing::Started first =
            startAs(First, c.firstUmask, {"--threads=2", "--Nray=200000000", "--Nmesh=20", project});
        ASSERT_GT(first.pid, 0);
        ASSERT_TRUE(WaitFor([&] { return ReadText(first.log).find("[ray tracing ") != std::string::npos; }))
            << ReadText(first.log);
        struct stat lock {};
        ASSERT_EQ(::lstat(lockFile.c_str(), &lock), 0);
        EXPECT_EQ(lock.st_uid, uid_t(First));
        EXPECT_EQ(lock.st_mode & 07777, 0666 & ~c.firstUmask);
        const std::map<std::string, std::string> before = Entries(group);
        const beamrun_testing::Run refused = beamrun_testing::Finish(startAs(Colleague, 002, rays));
        EXPECT_EQ(refused.status, 1) << refused.output;
        EXPECT_EQ(refused.output, HeldBy(project, first.pid));
        EXPECT_TRUE(Entries(group) == before) << "the folder changed\n" << refused.output;

        ::kill(first.pid, c.ending);
        EXPECT_EQ(beamrun_testing::Finish(first).status, 128 + c.ending);
        EXPECT_EQ(fs::exists(fs::symlink_status(lockFile)), c.ending == SIGKILL);
        const beamrun_testing::Run next = beamrun_testing::Finish(startAs(Colleague, 002, rays));
        EXPECT_EQ(next.status, 0) << next.output;
        const std::string base = (group / "blue_white").string();
        EXPECT_NE(next.output.find(WholeSet(base)), std::string::npos) << next.output;
        std::string names;
        for (const auto &[name, seen] : Entries(group))
            names += name + " ";
        EXPECT_EQ(names, "blue_white.ffr blue_white.ies blue_white.kvr blue_white_rtr.cgs ");
        EXPECT_EQ(ReadText(project), projectBytes);
        for (const char *suffix : {"_rtr.cgs", ".ffr", ".ies"})
            fs::remove(base + suffix);
    }
    // A lock file left by the first user that only that user may open (a
    // umask of 077): the colleague is refused with the cause, whose file it
    // is and how to remove it, and the file stays as it was.
    const std::string whose = ": it belongs to uid " + std::to_string(First) +
                              ", and may be left behind by a run of theirs that ended; if no run of theirs is "
                              "writing these results, remove it (rm '" +
                              lockFile + "')";
    beamrun_testing::WriteText(lockFile, "beamrun, process 1 on lab1\n");
    ASSERT_EQ(::chown(lockFile.c_str(), First, Group), 0);
    ASSERT_EQ(::chmod(lockFile.c_str(), 0600), 0);
    const std::map<std::string, std::string> before = Entries(group);
    const beamrun_testing::Run refused = beamrun_testing::Finish(startAs(Colleague, 002, rays));
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_EQ(refused.output, Refusal(project, lockFile, std::strerror(EACCES) + whose));
    EXPECT_TRUE(Entries(group) == before) << "the folder changed\n" << refused.output;
    // One the colleague may only read, where the file system locks only a file
    // open for writing (NFS): refused with that cause, the file as it was.
    ASSERT_EQ(::chmod(lockFile.c_str(), 0644), 0);
    const std::map<std::string, std::string> readable = Entries(group);
    const beamrun_testing::Run unlockable =
        beamrun_testing::Finish(startAs(Colleague, 002, rays, platform::testing::NfsLocksEnvironment()));
    EXPECT_EQ(unlockable.status, 1) << unlockable.output;
    EXPECT_EQ(unlockable.output,
              Refusal(project, lockFile,
                      "it may only be read here, and this file system locks only a file open for writing" + whose));
    EXPECT_TRUE(Entries(group) == readable) << "the folder changed\n" << unlockable.output;
    // A project name with a quote in it: the shell, given the word as said,
    // removes that lock file and no other.
    const std::string quoted = (group / "it's.kvr").string();
    const std::string quotedLock = (group / ".it's.results-lock").string();
    fs::copy_file(project, quoted);
    ASSERT_EQ(::chown(quoted.c_str(), First, Group), 0);
    beamrun_testing::WriteText(quotedLock, "beamrun, process 1 on lab1\n");
    ASSERT_EQ(::chown(quotedLock.c_str(), First, Group), 0);
    ASSERT_EQ(::chmod(quotedLock.c_str(), 0600), 0);
    const beamrun_testing::Run quotedRun =
        beamrun_testing::Finish(startAs(Colleague, 002, {"--no-progress", "--Nray=10000", "--Nmesh=20", quoted}));
    EXPECT_EQ(quotedRun.status, 1) << quotedRun.output;
    const std::size_t from = quotedRun.output.find("(rm ");
    const std::size_t to = quotedRun.output.find(").\n", from);
    ASSERT_NE(to, std::string::npos) << quotedRun.output;
    const std::string word = quotedRun.output.substr(from + 1, to - from - 1);
    EXPECT_EQ(beamrun_testing::Finish(shared.StartAs(Colleague, Group, 002, "/bin/sh", {"-c", word})).status, 0)
        << word;
    EXPECT_FALSE(fs::exists(fs::symlink_status(quotedLock))) << word;
    EXPECT_TRUE(fs::exists(lockFile));
    fs::remove(quoted);
    // The colleague follows the word: removes the file, and runs.
    EXPECT_EQ(beamrun_testing::Finish(shared.StartAs(Colleague, Group, 002, "/bin/rm", {lockFile})).status, 0);
    const beamrun_testing::Run next = beamrun_testing::Finish(startAs(Colleague, 002, rays));
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find(WholeSet((group / "blue_white").string())), std::string::npos) << next.output;
    EXPECT_EQ(ReadText(project), projectBytes);
}

// A team's drop folder (mode 1777) holds the first engineer's results, open
// to the group (0664): the colleague's run is refused before it runs, naming
// the folder and the owner, as the rename of the commit would be; nothing is
// left behind, and the first one's results stay byte for byte. In a group's
// folder (2775) the same results are the colleague's to replace; results the
// colleague may not write (0644) are refused before the run there too.
TEST_F(ResultsLockRoads, AnotherUsersResultsAreRefusedBeforeTheRun) {
    if (const std::string why = WhyNoUsers(); !why.empty())
        GTEST_SKIP() << why;
    constexpr int First = 47211, Colleague = 47212, Group = 47210;
    const SharedFolder shared;
    ASSERT_FALSE(shared.root.empty());
    const struct {
        const char *name;
        mode_t folderMode, resultsMode;
        bool refused;
    } cases[] = {
        {"a sticky folder", 01777, 0664, true},
        {"a group's folder", 02775, 0664, false},
        {"a group's folder, results the group may not write", 02775, 0644, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path drop = shared.root / "drop";
        fs::create_directory(drop);
        ASSERT_EQ(::chown(drop.c_str(), 0, Group), 0);
        ASSERT_EQ(::chmod(drop.c_str(), c.folderMode), 0);
        const std::string project = (drop / "blue_white.kvr").string();
        fs::copy_file(Example, project);
        ASSERT_EQ(::chown(project.c_str(), First, Group), 0);
        ASSERT_EQ(::chmod(project.c_str(), 0664), 0);
        const std::vector<std::string> rays = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
        const mode_t umask = c.resultsMode == 0664 ? 002 : 022;
        ASSERT_EQ(beamrun_testing::Finish(shared.StartAs(First, Group, umask, "beamrun", rays)).status, 0);
        const std::map<std::string, std::string> before = Entries(drop);
        const beamrun_testing::Run run =
            beamrun_testing::Finish(shared.StartAs(Colleague, Group, 002, "beamrun", rays));
        const std::string base = (drop / "blue_white").string();
        if (!c.refused) {
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.output.find(WholeSet(base)), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.status, 1) << run.output;
            std::string expected;
            for (const char *suffix : {"_rtr.cgs", ".ffr", ".ies"}) {
                const std::string name = std::string("blue_white") + suffix;
                expected += "Error: Cannot write " + base + suffix + ": " +
                            (c.folderMode & S_ISVTX ? "the folder " + drop.string() +
                                                          " lets only a file's owner replace it, and " + name +
                                                          " belongs to uid " + std::to_string(First)
                                                    : std::string(std::strerror(EACCES))) +
                            ".\n";
            }
            EXPECT_EQ(run.output, expected + "Nothing was run: the results cannot be written beside the project.\n");
            EXPECT_TRUE(Entries(drop) == before) << "the folder changed\n" << run.output;
        }
        fs::remove_all(drop);
    }
}

// The first engineer's photometric file appears in the drop folder while the
// colleague's run traces its rays: the run's commit is refused, and every
// message of it starts its own line, none glued to the step of the write.
// The first one's file stays as it was, and nothing else is left.
TEST_F(ResultsLockRoads, AnotherUsersResultMadeDuringTheRunIsSaidOnItsOwnLine) {
    if (const std::string why = WhyNoUsers(); !why.empty())
        GTEST_SKIP() << why;
    constexpr int First = 47221, Colleague = 47222, Group = 47220;
    const SharedFolder shared;
    ASSERT_FALSE(shared.root.empty());
    const fs::path drop = shared.root / "drop";
    fs::create_directory(drop);
    ASSERT_EQ(::chmod(drop.c_str(), 01777), 0);
    const std::string project = (drop / "blue_white.kvr").string();
    fs::copy_file(Example, project);
    ASSERT_EQ(::chown(project.c_str(), Colleague, Group), 0);
    ASSERT_EQ(::chmod(project.c_str(), 0664), 0);
    const beamrun_testing::Started run = shared.StartAs(
        Colleague, Group, 002, "beamrun", {"--threads=2", beamrun_testing::StoppablePass, "--Nmesh=20", project});
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(WaitFor([&] { return beamrun_testing::PassPastATenth(ReadText(run.log)); })) << ReadText(run.log);
    const std::string photometric = (drop / "blue_white.ies").string();
    ASSERT_EQ(beamrun_testing::Finish(shared.StartAs(First, Group, 002, "/bin/sh",
                                                     {"-c", "echo first > '" + photometric + "'"}))
                  .status,
              0);
    // A first Ctrl-C ends the pass and keeps its results: the commit comes.
    ::kill(run.pid, SIGINT);
    const beamrun_testing::Run ended = beamrun_testing::Finish(run);
    EXPECT_EQ(ended.status, 1) << ended.output;
    EXPECT_NE(ended.output.find("\nError: Can not write file " + photometric + ": the folder " + drop.string() +
                                " lets only a file's owner replace it, and blue_white.ies belongs to uid " +
                                std::to_string(First) + ".\n"),
              std::string::npos)
        << ended.output;
    for (std::size_t at = ended.output.find("Error:"); at != std::string::npos;
         at = ended.output.find("Error:", at + 1))
        EXPECT_TRUE(at == 0 || ended.output[at - 1] == '\n' || ended.output.compare(at - 2, 2, ": ") == 0)
            << ended.output.substr(ended.output.rfind('\n', at) + 1, 120);
    std::string names;
    for (const auto &[name, seen] : Entries(drop))
        names += name + " ";
    EXPECT_EQ(names, "blue_white.ies blue_white.kvr ") << ended.output;
    EXPECT_EQ(ReadText(photometric), "first\n");
}

}  // namespace
