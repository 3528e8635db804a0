// beamrun over the good results of an earlier run when the disk refuses the
// new ones (a file-size limit, as a full quota): the earlier files stay byte
// for byte, no temporary is left, the reason is named and nothing claims success.

#include "apps/beamrun/tests/BeamrunRunner.h"
#include "platform/testing/FileSizeLimit.h"
#include "platform/testing/RenameFault.h"
#include "platform/testing/SealedFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using beamrun_testing::ReadText;

const std::string Example = LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";

class CutResults : public beamrun_testing::BeamrunTest {
  protected:
    // The files of the folder and their bytes.
    std::map<std::string, std::string> Contents() const {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] = ReadText(entry.path().string());
        return files;
    }

    // The size of each result file a run with these arguments writes, from a
    // run in a folder of its own.
    std::map<std::string, std::uintmax_t> SizesOfRun(const std::vector<std::string> &arguments) const {
        const fs::path scratch = folder / "sizes";
        fs::create_directory(scratch);
        const std::string project = (scratch / "blue_white.kvr").string();
        fs::copy_file(Example, project);
        std::vector<std::string> all = arguments;
        all.push_back(project);
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(all);
        EXPECT_EQ(run.status, 0) << run.output;
        std::map<std::string, std::uintmax_t> sizes;
        for (const fs::directory_entry &entry : fs::directory_iterator(scratch))
            sizes[entry.path().filename().string()] = entry.file_size();
        fs::remove_all(scratch);
        return sizes;
    }

    // A run under the file-size limit: it fails, names the cause and changes
    // nothing of the folder.
    beamrun_testing::Run ExpectRefused(const std::vector<std::string> &arguments, rlim_t limit,
                                       const std::string &cutFile) {
        const std::map<std::string, std::string> before = Contents();
        beamrun_testing::Run run;
        {
            platform::testing::FileSizeLimit cut(limit);
            run = beamrun_testing::RunBeamrun(arguments);
        }
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("Error: Can not write file " + File(cutFile) + ": File too large.\n"),
                  std::string::npos)
            << run.output;
        for (const char *claim : {"End solver: Ok.", "Results:", "Lamp figures:", "Failed to open file",
                                  "Driving Circuit Completed.", "\n+"})
            EXPECT_EQ(run.output.find(claim), std::string::npos) << claim << "\n" << run.output;
        EXPECT_TRUE(Contents() == before) << "the folder changed\n" << run.output;
        return run;
    }

    // The first entry of the folder whose name holds part, "" when none does.
    std::string EntryHolding(const std::string &part) const {
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().find(part) != std::string::npos)
                return entry.path().filename().string();
        return "";
    }

    // beamrun started on a long unsteady run, once its results are being
    // written (a temporary of the frames is there).
    beamrun_testing::Started StartWritingFrames(const std::string &project) {
        beamrun_testing::Started started = beamrun_testing::StartBeamrun(
            {"--no-progress", "--heat=2", "--TimeMax=1e6", "--IncreaseStep=1", "--SaveStep=5", "--Iter=300", project});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (started.pid > 0 && EntryHolding("blue_white_nst.cgs.saving-").empty() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return started;
    }

    // How a started beamrun ended (128 + the signal that ended it), or 0 when
    // it did not end within two minutes (it hangs: it is killed). Its log goes.
    static int EndedWithin(const beamrun_testing::Started &started, std::string *output = nullptr) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        pid_t ended;
        while ((ended = ::waitpid(started.pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ended == 0) {
            ::kill(started.pid, SIGKILL);
            ::waitpid(started.pid, &status, 0);
        }
        if (output)
            *output = ReadText(started.log);
        fs::remove(started.log);
        if (ended == 0)
            return 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // beamrun started on a long ray pass, once the pass shows.
    static beamrun_testing::Started StartLongPass(const std::vector<std::string> &arguments) {
        beamrun_testing::Started started = beamrun_testing::StartBeamrun(arguments);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (started.pid > 0 && ReadText(started.log).find("[ray tracing ") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return started;
    }

    // The private host folders of beamruns in this test's TMPDIR.
    static int HostFolders() {
        int n = 0;
        for (const fs::directory_entry &entry : fs::directory_iterator(fs::temp_directory_path()))
            n += entry.path().filename().string().rfind("beamrun-host-", 0) == 0;
        return n;
    }

    // beamrun with its output into a pipe that this test reads: its pid, and
    // the pipe's end to read (-1 when it could not start).
    static pid_t StartPiped(const std::vector<std::string> &arguments, int &reading) {
        int fds[2];
        reading = -1;
        if (::pipe(fds) != 0)
            return -1;
        const std::string program = platform::ExecutableFolder() + "beamrun";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::vector<std::string> all{program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (pid > 0)
            reading = fds[0];
        else
            ::close(fds[0]);
        return pid;
    }
};

// A ray-tracing run cut early and in the last piece of its results file, over
// the files of a run with other settings.
TEST_F(CutResults, RayTracingKeepsTheEarlierSet) {
    const std::vector<std::string> settings = {"--no-progress", "--Nray=20000", "--Nmesh=20", "--threads=2"};
    const std::map<std::string, std::uintmax_t> sizes = SizesOfRun(settings);
    ASSERT_GT(sizes.at("blue_white_rtr.cgs"), 65536u);
    const std::string project = Copy(Example, "blue_white.kvr");
    std::vector<std::string> earlier = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
    ASSERT_EQ(beamrun_testing::RunBeamrun(earlier).status, 0);

    std::vector<std::string> arguments = settings;
    arguments.push_back(project);
    const struct {
        const char *name;
        rlim_t limit;
    } cases[] = {{"early", 65536}, {"in its last piece", sizes.at("blue_white_rtr.cgs") - 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const beamrun_testing::Run run = ExpectRefused(arguments, c.limit, "blue_white_rtr.cgs");
        // The write's step ends in its outcome, also where the error line
        // came between its opening and its closing.
        EXPECT_NE(run.output.find("\nWrite to \"" + File("blue_white_rtr.cgs") + "\" Error.\n"), std::string::npos)
            << run.output;
    }
}

// An unsteady run stops at the first frame it cannot write: no step after it,
// no completion, and the earlier frames and heat results stay.
TEST_F(CutResults, UnsteadyRunStopsAtTheFirstFrameItCannotWrite) {
    const std::vector<std::string> settings = {"--no-progress", "--heat=2", "--TimeMax=40", "--SaveStep=10",
                                               "--Limit=Y", "--Iter=300", "--Nmesh=20"};
    const std::map<std::string, std::uintmax_t> sizes = SizesOfRun(settings);
    const std::string project = Copy(Example, "blue_white.kvr");
    std::vector<std::string> earlier = {"--no-progress", "--heat=2", "--TimeMax=20", "--SaveStep=10",
                                        "--Limit=Y",     "--Iter=300", project};
    ASSERT_EQ(beamrun_testing::RunBeamrun(earlier).status, 0);

    std::vector<std::string> arguments = settings;
    arguments.push_back(project);
    // Five pairs of frames (the start and one every 10 ms): the third passes
    // the later cut, the first the early one.
    const rlim_t pair = sizes.at("blue_white_nst.cgs") / 5;
    const rlim_t limit = pair * 5 / 2;
    ASSERT_GT(pair, 16384u);
    const struct {
        const char *name;
        rlim_t limit;
    } cases[] = {{"at the start frame", 16384}, {"at a later frame", limit}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(arguments, c.limit, "blue_white_nst.cgs");
    }
    platform::testing::FileSizeLimit cut(limit);
    const beamrun_testing::Run run = beamrun_testing::RunBeamrun(arguments);
    const std::size_t error = run.output.find("Error: Can not write file");
    ASSERT_NE(error, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(" time = ", error), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Unsteady Calculations Completed."), std::string::npos) << run.output;
}

// The unsteady results file removed while the run writes it: the run notices
// it and fails, naming the file.
TEST_F(CutResults, UnsteadyResultsRemovedDuringTheRunAreNoticed) {
    const std::string project = Copy(Example, "blue_white.kvr");
    beamrun_testing::Started started =
        // Some thousand steps with a frame every few: time enough to see the file.
        beamrun_testing::StartBeamrun({"--no-progress", "--heat=2", "--TimeMax=1000", "--IncreaseStep=1",
                                       "--SaveStep=5", "--Iter=300", project});
    ASSERT_GT(started.pid, 0);
    // The results file as it is being written, under whatever name it has
    // then, once the start frame is in it (not a name tried before the run).
    auto writing = [&] {
        if (ReadText(started.log).find(" time = ") == std::string::npos)
            return fs::path();
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().find("blue_white_nst.cgs") != std::string::npos)
                return entry.path();
        return fs::path();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    fs::path file;
    while ((file = writing()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (file.empty())
        ::kill(started.pid, SIGKILL);
    ASSERT_FALSE(file.empty());
    fs::remove(file);
    const beamrun_testing::Run run = beamrun_testing::Finish(started);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Error: Can not write file " + File("blue_white_nst.cgs") +
                              ": No such file or directory.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("End solver: Ok."), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(File("blue_white_nst.cgs")));
}

// The rename of a later result file fails at the commit (EIO, ENOSPC; over
// the set of an earlier run and where there was none; ray tracing and a heat
// run with light): the files already replaced go back, the run fails naming
// the file, and shows neither results nor figures. The next run writes its set.
TEST_F(CutResults, AFailedRenameLeavesTheEarlierSet) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::vector<std::string> rays = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
    const std::vector<std::string> heat = {"--no-progress", "--heat=5", "--StIter=5", "--Nray2=10000",
                                           "--Nmesh=20", project};
    using Fault = platform::testing::RenameFaultSettings;
    // Where no second link is taken (vfat), the earlier files are kept as copies.
    const Fault noLinks = {"blue_white_rtr.cgs", EPERM, 0, 0, true};
    const struct {
        const char *name;
        const std::vector<std::string> &arguments;
        const char *failing;
        int error;
        bool earlier;
        std::vector<Fault> more;
    } cases[] = {
        {"the photometric file, no earlier set", rays, "blue_white.ies", EIO, false, {}},
        {"the photometric file", rays, "blue_white.ies", EIO, true, {}},
        {"the far field", rays, "blue_white.ffr", ENOSPC, true, {}},
        {"the heat results after the first far field", heat, "blue_white_ht.cgs", EIO, true, {}},
        {"the photometric file, on a file system without links", rays, "blue_white.ies", EIO, true, {noLinks}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.earlier && !fs::exists(File("blue_white_ht.cgs"))) {
            ASSERT_EQ(beamrun_testing::RunBeamrun(heat).status, 0);
            ASSERT_EQ(beamrun_testing::RunBeamrun(rays).status, 0);
        }
        const std::map<std::string, std::string> before = Contents();
        std::vector<Fault> faults = c.more;
        faults.push_back({c.failing, c.error});
        const beamrun_testing::Run run = beamrun_testing::Finish(
            beamrun_testing::StartBeamrun(c.arguments, platform::testing::RenameFaultEnvironment(faults)));
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string failed = "Can not write file " + File(c.failing) + ": " + std::strerror(c.error) + ".";
        EXPECT_NE(run.output.find("\nError: " + failed + "\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("\nThe run failed: " + failed + "\n"), std::string::npos) << run.output;
        // The step line blames the file that failed, not the first of the set;
        // a message naming another file starts its own line.
        const std::size_t step = run.output.find("\nWrite to \"");
        ASSERT_NE(step, std::string::npos) << run.output;
        const std::size_t stepEnd = run.output.find('\n', step + 1);
        const std::string stepLine = run.output.substr(step + 1, stepEnd - step - 1);
        EXPECT_TRUE(stepLine == "Write to \"" + File(c.failing) + "\" Error." ||
                    (stepLine.ends_with("\"") &&
                     run.output.substr(stepEnd + 1).starts_with("Error: \"" + File(c.failing) +
                                                                 "\" could not be written.\n")))
            << stepLine << "\n" << run.output;
        for (const char *claim : {"End solver: Ok.", "Results:", "Lamp figures:"})
            EXPECT_EQ(run.output.find(claim), std::string::npos) << claim << "\n" << run.output;
        EXPECT_TRUE(Contents() == before) << "the folder changed\n" << run.output;
    }
    const beamrun_testing::Run again = beamrun_testing::RunBeamrun(rays);
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("Results:\n  " + File("blue_white_rtr.cgs") + "\n  " + File("blue_white.ffr") +
                                "\n  " + File("blue_white.ies") + "\n"),
              std::string::npos)
        << again.output;
    EXPECT_EQ(EntryHolding(".saving-"), "");
}

// beamrun ended by a signal at the rename of its last result file, after
// the ray file and the far field were replaced (SIGTERM, SIGHUP, a broken
// pipe; ray tracing on several threads): the earlier set is whole again and
// nothing else is left. Ended at the removal of a kept earlier file, after the
// last rename, it leaves the new set whole and no kept file, and says so with
// the list of the results before it ends by the signal. A Ctrl-C there finds
// nothing left to stop: the run says its results were written whole, lists
// them, and ends as a stopped run.
TEST_F(CutResults, ASignalDuringTheCommitLeavesOneWholeSetAndSaysWhich) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::vector<std::string> earlierRun = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
    ASSERT_EQ(beamrun_testing::RunBeamrun(earlierRun).status, 0);
    const std::map<std::string, std::string> before = Contents();
    for (const int signal : {SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        const platform::testing::RenameFaultSettings fault = {"blue_white.ies", 0, signal, 0};
        const beamrun_testing::Run run = beamrun_testing::Finish(beamrun_testing::StartBeamrun(
            {"--no-progress", "--threads=4", "--Nray=20000", "--Nmesh=20", project},
            platform::testing::RenameFaultEnvironment({fault})));
        EXPECT_EQ(run.status, 128 + signal) << run.output;
        EXPECT_EQ(run.output.find("Results:"), std::string::npos) << run.output;
        EXPECT_TRUE(Contents() == before) << "the folder changed\n" << run.output;
    }
    const auto waitFor = [](const std::function<bool()> &ready) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!ready() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ready();
    };
    // The signal sent to pid is no longer pending: a handler has it.
    const auto taken = [&](pid_t pid, int signal) {
        const std::string status = "/proc/" + std::to_string(pid) + "/status";
        return waitFor([&] {
            const std::string text = ReadText(status);
            const std::size_t at = text.find("\nShdPnd:\t");
            return at != std::string::npos &&
                   (std::stoull(text.substr(at + 9, 16), nullptr, 16) & (1ull << (signal - 1))) == 0;
        });
    };
    const std::string gate = (fs::temp_directory_path() / ("kept-gate-" + std::to_string(::getpid()))).string();
    // Another process makes or changes result files while the run goes; the
    // signal comes before the run's commit settled: nothing of the run is on
    // the disk, and no file is said to be its.
    const struct {
        const char *name;
        bool earlierSet;
        int signal;
    } foreign[] = {{"into an empty folder", false, SIGTERM}, {"over an earlier set", true, SIGHUP}};
    for (const auto &c : foreign) {
        SCOPED_TRACE(c.name);
        for (const auto &entry : fs::directory_iterator(folder))
            if (entry.path() != fs::path(project))
                fs::remove(entry.path());
        if (c.earlierSet) {
            ASSERT_EQ(beamrun_testing::RunBeamrun(earlierRun).status, 0);
        }
        platform::testing::RenameFaultSettings held = {"blue_white.ies"};
        held.gate = gate;
        const beamrun_testing::Started started = beamrun_testing::StartBeamrun(
            {"--no-progress", "--threads=4", "--Nray=20000", "--Nmesh=20", project},
            platform::testing::RenameFaultEnvironment({held}));
        ASSERT_GT(started.pid, 0);
        ASSERT_TRUE(waitFor([&] { return fs::exists(gate); })) << ReadText(started.log);
        std::ofstream(File("blue_white.ies")) << "x\n";
        std::ofstream(File("blue_white_ht.cgs")).flush();
        ::kill(started.pid, c.signal);
        const beamrun_testing::Run run = beamrun_testing::Finish(started);
        fs::remove(gate);
        fs::remove(File("blue_white_ht.cgs"));
        EXPECT_EQ(run.status, 128 + c.signal) << run.output;
        EXPECT_EQ(run.output.find("written whole"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Results:"), std::string::npos) << run.output;
    }
    const std::string names[] = {"blue_white_rtr.cgs", "blue_white.ffr", "blue_white.ies"};
    const std::string list = "Results:\n  " + File(names[0]) + "\n  " + File(names[1]) + "\n  " + File(names[2]) + "\n";
    for (const int signal : {SIGTERM, SIGHUP})
        for (const std::string &kept : names) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " at the removal of the kept " + kept);
            ASSERT_EQ(beamrun_testing::RunBeamrun(earlierRun).status, 0);
            const std::map<std::string, std::string> earlier = Contents();
            platform::testing::RenameFaultSettings fault = {kept + ".earlier-*", 0, signal};
            fault.onUnlink = true;
            const beamrun_testing::Run run = beamrun_testing::Finish(beamrun_testing::StartBeamrun(
                {"--no-progress", "--threads=4", "--Nray=20000", "--Nmesh=20", project},
                platform::testing::RenameFaultEnvironment({fault})));
            EXPECT_EQ(run.status, 128 + signal) << run.output;
            const std::string said = (signal == SIGTERM ? "Ended by SIGTERM" : "Ended by SIGHUP") +
                                     std::string(" after these results were written whole; they are kept.\n") + list;
            EXPECT_TRUE(run.output.ends_with(said)) << run.output;
            const std::map<std::string, std::string> now = Contents();
            EXPECT_EQ(now.size(), earlier.size()) << run.output;
            for (const std::string &name : names)
                EXPECT_NE(now.at(name), earlier.at(name)) << name;
            EXPECT_EQ(now.at("blue_white.kvr"), earlier.at("blue_white.kvr"));
        }
    // Another process makes other result files while the commit is held at
    // the removal of the kept ray file: the signal's list names only the
    // files this run's commit wrote.
    {
        SCOPED_TRACE("other result files made beside the commit");
        ASSERT_EQ(beamrun_testing::RunBeamrun(earlierRun).status, 0);
        platform::testing::RenameFaultSettings held = {names[0] + ".earlier-*"};
        held.onUnlink = true;
        held.gate = gate;
        const beamrun_testing::Started started = beamrun_testing::StartBeamrun(
            {"--no-progress", "--threads=4", "--Nray=20000", "--Nmesh=20", project},
            platform::testing::RenameFaultEnvironment({held}));
        ASSERT_GT(started.pid, 0);
        ASSERT_TRUE(waitFor([&] { return fs::exists(gate); })) << ReadText(started.log);
        const std::string others[] = {"blue_white_ht.cgs", "blue_white_nst.cgs", "blue_white_circuit.txt"};
        for (const std::string &other : others)
            std::ofstream(File(other)) << "hi\n";
        ::kill(started.pid, SIGTERM);
        EXPECT_TRUE(taken(started.pid, SIGTERM));
        fs::remove(gate);
        const beamrun_testing::Run run = beamrun_testing::Finish(started);
        for (const std::string &other : others)
            fs::remove(File(other));
        EXPECT_EQ(run.status, 128 + SIGTERM) << run.output;
        EXPECT_TRUE(run.output.ends_with("Ended by SIGTERM after these results were written whole; they are kept.\n" +
                                         list))
            << run.output;
    }
    // A signal once the run's own list is out says nothing more (here at the
    // removal of the results lock, the run's last step).
    {
        SCOPED_TRACE("SIGTERM after the list");
        platform::testing::RenameFaultSettings fault = {".blue_white.results-lock", 0, SIGTERM};
        fault.onUnlink = true;
        const beamrun_testing::Run run = beamrun_testing::Finish(beamrun_testing::StartBeamrun(
            {"--no-progress", "--threads=4", "--Nray=20000", "--Nmesh=20", project},
            platform::testing::RenameFaultEnvironment({fault})));
        fs::remove(File(".blue_white.results-lock"));
        EXPECT_EQ(run.status, 128 + SIGTERM) << run.output;
        const std::size_t first = run.output.find(list);
        ASSERT_NE(first, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Results:", first + 1), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("written whole"), std::string::npos) << run.output;
    }
    // Held at the removal of the kept ray file while another process makes
    // other result files: let go with no signal, or once beamrun has taken a
    // Ctrl-C (no longer pending), which finds nothing left to stop. Either
    // way the list names only the files this run's commit wrote.
    const std::string others[] = {"blue_white_ht.cgs", "blue_white_nst.cgs", "blue_white_circuit.txt"};
    for (const int signal : {0, SIGINT}) {
        SCOPED_TRACE(signal == 0 ? "let go" : "Ctrl-C");
        ASSERT_EQ(beamrun_testing::RunBeamrun(earlierRun).status, 0);
        const std::map<std::string, std::string> earlier = Contents();
        platform::testing::RenameFaultSettings held = {names[0] + ".earlier-*"};
        held.onUnlink = true;
        held.gate = gate;
        const beamrun_testing::Started started = beamrun_testing::StartBeamrun(
            {"--no-progress", "--threads=4", "--Nray=20000", "--Nmesh=20", project},
            platform::testing::RenameFaultEnvironment({held}));
        ASSERT_GT(started.pid, 0);
        ASSERT_TRUE(waitFor([&] { return fs::exists(gate); })) << ReadText(started.log);
        for (const std::string &other : others)
            std::ofstream(File(other)) << "hi\n";
        if (signal != 0) {
            ::kill(started.pid, signal);
            EXPECT_TRUE(taken(started.pid, signal));
        }
        fs::remove(gate);
        const beamrun_testing::Run run = beamrun_testing::Finish(started);
        for (const std::string &other : others) {
            EXPECT_EQ(run.output.find(other), std::string::npos) << run.output;
            fs::remove(File(other));
        }
        EXPECT_EQ(run.status, signal == 0 ? 0 : 1) << run.output;
        const std::string said = signal == 0 ? "\n" + list + "Lamp figures:"
                                             : "\nStopped by the user after the results were written whole; they "
                                               "are kept.\n" + list;
        EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
        const std::map<std::string, std::string> now = Contents();
        EXPECT_EQ(now.size(), earlier.size()) << run.output;
        for (const std::string &name : names)
            EXPECT_NE(now.at(name), earlier.at(name)) << name;
    }
}

// A Ctrl-C between the heat loop and the last ray pass stops nothing at once:
// it ends that pass as it starts, and the run says it was stopped, never that
// the stop came after its results were written.
TEST_F(CutResults, AStopBetweenTheHeatLoopAndTheLastPassEndsThePass) {
    const std::string project = Copy(Example, "blue_white.kvr");
    // Heat mode 5's steady loop is over before a poll sees it.
    const std::vector<std::string> modes[] = {{"--heat=3", "--StIter=3", "--Nray1=20000"}, {"--heat=5"}};
    for (const std::vector<std::string> &mode : modes) {
        SCOPED_TRACE(mode.front());
        std::vector<std::string> arguments = {"--no-progress", "--threads=2", "--Nray2=2000000", "--Nmesh=20", project};
        arguments.insert(arguments.begin() + 1, mode.begin(), mode.end());
        const beamrun_testing::Started started = beamrun_testing::StartBeamrun(arguments);
        ASSERT_GT(started.pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (ReadText(started.log).find("Steady-State Calculations Completed.") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ::kill(started.pid, SIGINT);
        const beamrun_testing::Run run = beamrun_testing::Finish(started);
        EXPECT_EQ(run.status, 1) << run.output;
        const std::size_t last = run.output.find("Steady-State Calculations Completed.");
        ASSERT_NE(last, std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Ray Tracing Stopped at ", last), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Ray Tracing Completed.", last), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("\nStopped by the user; the results so far are kept.\nResults:\n"), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("  " + File("blue_white_ht.cgs") + "\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("written whole"), std::string::npos) << run.output;
    }
}

// --circuit over the results of an earlier circuit run: a copy of the project
// cut early, or the solver's results cut, leaves the earlier results as they were.
TEST_F(CutResults, CircuitRunKeepsTheEarlierResults) {
    const std::string project = Copy(Example, "blue_white.kvr");
    ASSERT_EQ(beamrun_testing::RunBeamrun({"--no-progress", "--circuit", "--circuit-time=4", project}).status, 0);
    const std::map<std::string, std::uintmax_t> sizes = SizesOfRun({"--no-progress", "--circuit"});
    const std::uintmax_t results = sizes.at("blue_white_circuit.txt");
    ASSERT_LT(fs::file_size(project), results);
    const struct {
        const char *name;
        rlim_t limit;
    } cases[] = {{"the copy of the project", 4096}, {"the results in their last piece", results - 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused({"--no-progress", "--circuit", project}, c.limit, "blue_white_circuit.txt");
    }
}

// A Ctrl-C in the circuit's time loop ends it: the solver heads the report
// with its stop and beamrun says it beside the figures; a Ctrl-C once the loop
// is over (held at the commit of the results) stopped nothing: the report is
// a whole run's and beamrun says the stop found the results whole.
TEST_F(CutResults, ACtrlCIsSaidAsTheCircuitSolverSaysIt) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::string stopped =
        "Warning: The run was stopped before its full time: the results cover only the time computed.";
    const auto waitFor = [](const std::function<bool()> &ready) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!ready() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ready();
    };
    // The line after "#Report" in the results.
    const auto reportHead = [&] {
        std::istringstream text(ReadText(File("blue_white_circuit.txt")));
        bool next = false;
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (next)
                return line;
            next = line == "#Report";
        }
        return std::string();
    };

    // A million steps: the loop is long past the start line when it ends.
    beamrun_testing::Started started = beamrun_testing::StartBeamrun(
        {"--no-progress", "--circuit", "--circuit-time=1000", "--circuit-step=0.001", project});
    ASSERT_GT(started.pid, 0);
    ASSERT_TRUE(waitFor([&] { return ReadText(started.log).find("Driving circuit: ") != std::string::npos; }));
    ::kill(started.pid, SIGINT);
    beamrun_testing::Run run = beamrun_testing::Finish(started);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Driving Circuit Completed.\n" + stopped + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nStopped by the user; the results so far are kept.\nResults:\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(reportHead(), stopped);

    const std::string gate = (fs::temp_directory_path() / ("circuit-gate-" + std::to_string(::getpid()))).string();
    platform::testing::RenameFaultSettings held = {"blue_white_circuit.txt"};
    held.gate = gate;
    started = beamrun_testing::StartBeamrun({"--no-progress", "--circuit", "--circuit-time=4", project},
                                            platform::testing::RenameFaultEnvironment({held}));
    ASSERT_GT(started.pid, 0);
    ASSERT_TRUE(waitFor([&] { return fs::exists(gate); })) << ReadText(started.log);
    ::kill(started.pid, SIGINT);
    // The handler took it before the commit goes on.
    const std::string status = "/proc/" + std::to_string(started.pid) + "/status";
    EXPECT_TRUE(waitFor([&] {
        const std::string text = ReadText(status);
        const std::size_t at = text.find("\nShdPnd:\t");
        return at != std::string::npos && (std::stoull(text.substr(at + 9, 16), nullptr, 16) & (1ull << (SIGINT - 1))) == 0;
    }));
    fs::remove(gate);
    run = beamrun_testing::Finish(started);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output.find(stopped), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nStopped by the user after the results were written whole; they are kept.\nResults:\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(reportHead(), "Integral Result of Last Period:");
}

// The folder takes no new file (immutable, or read-only for a user) while
// the results of an earlier run can still be opened for writing: the run is
// refused before it starts, each results file named with the folder and the
// cause, and the earlier results stay.
TEST_F(CutResults, AFolderThatTakesNoNewFileIsRefusedBeforeTheRun) {
    const std::string project = Copy(Example, "blue_white.kvr");
    ASSERT_EQ(beamrun_testing::RunBeamrun({"--no-progress", "--Nray=10000", "--Nmesh=20", project}).status, 0);
    const std::map<std::string, std::string> before = Contents();
    platform::testing::SealedFolder sealed(folder.string());
    if (!sealed.Sealed())
        GTEST_SKIP() << sealed.Why();
    const beamrun_testing::Run run =
        beamrun_testing::RunBeamrun({"--no-progress", "--Nray=20000", "--Nmesh=20", project});
    sealed.Open();
    EXPECT_EQ(run.status, 1) << run.output;
    std::string refused;
    for (const char *name : {"blue_white_rtr.cgs", "blue_white.ffr", "blue_white.ies"})
        refused += "Error: Cannot write " + File(name) + ": the folder " + folder.string() +
                   " takes no new file: " + sealed.Cause() + ".\n";
    EXPECT_EQ(run.output, refused + "Nothing was run: the results cannot be written beside the project.\n");
    EXPECT_TRUE(Contents() == before) << "the folder changed\n" << run.output;
}

// A result named by a pipe that no process reads is refused before the run,
// with its cause, instead of a run that then waits for ever at its write; a
// pipe that is read gets the photometric file in place, after the check, and
// stays a pipe (twice: a refused run, then a read one, then a refused one).
TEST_F(CutResults, AResultPipeThatNoProcessReadsIsRefusedBeforeTheRun) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::string pipe = File("blue_white.ies");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::vector<std::string> arguments = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
    const std::string refused = "Error: Cannot write " + pipe +
                                ": no process reads the pipe.\nNothing was run: the results cannot be written "
                                "beside the project.\n";
    beamrun_testing::Run run = beamrun_testing::RunBeamrun(arguments);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, refused);

    // Read from before the run until beamrun closes its end.
    const int reading = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    std::string photometric;
    std::thread reader([&] {
        struct pollfd wait {reading, POLLIN, 0};
        while (::poll(&wait, 1, -1) < 0 && errno == EINTR) {
        }
        ::fcntl(reading, F_SETFL, ::fcntl(reading, F_GETFL) & ~O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = ::read(reading, buffer, sizeof buffer)) > 0;)
            photometric.append(buffer, std::size_t(n));
    });
    run = beamrun_testing::RunBeamrun(arguments);
    reader.join();
    ::close(reading);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Results:"), std::string::npos) << run.output;
    EXPECT_GT(photometric.size(), 100u);
    EXPECT_TRUE(fs::is_fifo(pipe));

    run = beamrun_testing::RunBeamrun(arguments);
    EXPECT_EQ(run.output, refused);
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(EntryHolding(".saving-"), "");
}

// A link to the project planted under the photometric file's name after the
// check before the run, while the run writes its far field (a pipe with a
// small buffer, which holds the run there until it is read): the commit
// refuses it, naming both files, the project stays byte for byte, and the
// earlier results stay whole.
TEST_F(CutResults, AResultLinkedToTheProjectDuringTheRunIsRefusedAtTheCommit) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::vector<std::string> arguments = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
    ASSERT_EQ(beamrun_testing::RunBeamrun(arguments).status, 0);
    const std::string farField = File("blue_white.ffr");
    const std::string photometric = File("blue_white.ies");
    ASSERT_GT(fs::file_size(farField), 3 * 4096u);
    fs::remove(farField);
    std::map<std::string, std::string> before = Contents();
    ASSERT_EQ(::mkfifo(farField.c_str(), 0644), 0);
    const int reading = ::open(farField.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    ASSERT_GT(::fcntl(reading, F_SETPIPE_SZ, 4096), 0);
    const beamrun_testing::Started started = beamrun_testing::StartBeamrun(arguments);
    // The far field's first bytes: the run is past its check and waits on the
    // pipe, the photometric file not yet opened.
    struct pollfd wait {reading, POLLIN, 0};
    while (::poll(&wait, 1, -1) < 0 && errno == EINTR) {
    }
    fs::remove(photometric);
    fs::create_symlink("blue_white.kvr", photometric);
    ::fcntl(reading, F_SETFL, ::fcntl(reading, F_GETFL) & ~O_NONBLOCK);
    std::string written;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reading, buffer, sizeof buffer)) > 0;)
        written.append(buffer, std::size_t(n));
    ::close(reading);
    const beamrun_testing::Run run = beamrun_testing::Finish(started);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Can not write file " + photometric + ": it leads to " + project +
                              ", which the run reads."),
              std::string::npos)
        << run.output;
    EXPECT_GT(written.size(), 3 * 4096u);
    EXPECT_TRUE(fs::is_symlink(photometric));
    EXPECT_TRUE(fs::is_fifo(farField));
    // The project and the earlier ray file as they were, and nothing left beside them.
    fs::remove(farField);
    fs::remove(photometric);
    before.erase("blue_white.ies");
    EXPECT_EQ(Contents(), before);
}

// Names up to the file system's limit: results whose names take all 255
// bytes are written (their temporaries' names are cut); a project whose
// results' names would pass the limit is refused before the run.
TEST_F(CutResults, NamesUpToTheLimitOfTheFileSystem) {
    const std::string fits(247, 'n');  // "_rtr.cgs" makes 255
    const std::string fitting = Copy(Example, fits + ".kvr");
    const beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", "--Nray=10000", "--Nmesh=20", fitting});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Results:\n  " + File(fits + "_rtr.cgs") + "\n"), std::string::npos) << run.output;
    EXPECT_EQ(EntryHolding(".saving-"), "");

    const std::string over(250, 'o');
    const std::string passing = Copy(Example, over + ".kvr");
    const beamrun_testing::Run refused = beamrun_testing::RunBeamrun({"--no-progress", "--Nray=10000", passing});
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_EQ(refused.output, "Error: Cannot write " + File(over + "_rtr.cgs") + ": the folder " + folder.string() +
                                  " takes no file of that name: File name too long.\n"
                                  "Nothing was run: the results cannot be written beside the project.\n");
}

// beamrun ended by SIGTERM while it writes the frames of an unsteady run
// removes its temporary: the folder is as the earlier run left it. One killed
// outright (SIGKILL) leaves it, and the next run removes it.
TEST_F(CutResults, EndedWhileWritingLeavesNoTemporary) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::vector<std::string> earlier = {"--no-progress", "--heat=2", "--TimeMax=20", "--SaveStep=10",
                                              "--Limit=Y", "--Iter=300", project};
    ASSERT_EQ(beamrun_testing::RunBeamrun(earlier).status, 0);
    const std::map<std::string, std::string> before = Contents();

    beamrun_testing::Started started = StartWritingFrames(project);
    ASSERT_GT(started.pid, 0);
    ASSERT_NE(EntryHolding(".saving-"), "");
    ::kill(started.pid, SIGTERM);
    const beamrun_testing::Run ended = beamrun_testing::Finish(started);
    EXPECT_EQ(ended.status, 128 + SIGTERM) << ended.output;
    EXPECT_TRUE(Contents() == before) << "the folder changed\n" << ended.output;

    started = StartWritingFrames(project);
    ASSERT_GT(started.pid, 0);
    ::kill(started.pid, SIGKILL);
    beamrun_testing::Finish(started);
    const std::string leftover = EntryHolding(".saving-");
    ASSERT_NE(leftover, "");
    EXPECT_EQ(beamrun_testing::RunBeamrun(earlier).status, 0);
    EXPECT_EQ(EntryHolding(".saving-"), "") << leftover;
}

// A first Ctrl-C ends the ray pass to keep its results, and their write is
// cut: beamrun ends with the failed write and its cause, and the earlier
// results stay.
TEST_F(CutResults, StoppedRunWhoseResultsCannotBeWrittenSaysWhy) {
    const std::string project = Copy(Example, "blue_white.kvr");
    ASSERT_EQ(beamrun_testing::RunBeamrun({"--no-progress", "--Nray=10000", "--Nmesh=20", project}).status, 0);
    const std::map<std::string, std::string> before = Contents();
    beamrun_testing::Started started;
    {
        platform::testing::FileSizeLimit cut(65536);
        started = beamrun_testing::StartBeamrun(
            {"--threads=2", beamrun_testing::StoppablePass, "--Nmesh=20", project});
    }
    ASSERT_GT(started.pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!beamrun_testing::PassPastATenth(ReadText(started.log)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(started.pid, SIGINT);
    const beamrun_testing::Run run = beamrun_testing::Finish(started);
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string rays = File("blue_white_rtr.cgs");
    EXPECT_NE(run.output.find("Stop ray tracing.\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Write to \"" + rays + "\" Error.\n"), std::string::npos) << run.output;
    const std::string last = "\nStopped by the user; the run failed: Can not write file " + rays + ": File too large.\n";
    ASSERT_GE(run.output.size(), last.size());
    EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last) << run.output;
    EXPECT_TRUE(Contents() == before) << "the folder changed\n" << run.output;
}

// beamrun with a private host folder (--photometric-file, --lens-facets)
// ended by SIGTERM or SIGHUP once its ray pass shows removes the folder, as
// it removes the temporaries of its results.
TEST_F(CutResults, AnEndedRunLeavesNoHostFolder) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const struct {
        int signal;
        const char *option;
    } cases[] = {{SIGTERM, "--photometric-file=Y"}, {SIGHUP, "--lens-facets=4"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(HostFolders(), 0);
        beamrun_testing::Started started =
            beamrun_testing::StartBeamrun({"--threads=2", "--Nray=200000000", "--Nmesh=20", c.option, project});
        ASSERT_GT(started.pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ReadText(started.log).find("[ray tracing ") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(HostFolders(), 1);
        ::kill(started.pid, c.signal);
        const beamrun_testing::Run run = beamrun_testing::Finish(started);
        EXPECT_EQ(run.status, 128 + c.signal) << run.output;
        EXPECT_EQ(HostFolders(), 0);
        EXPECT_EQ(EntryHolding(".saving-"), "");
    }
}

// beamrun whose reader goes away (beamrun ... | head) while it writes the
// frames of an unsteady run ends by SIGPIPE, as at the other ending signals:
// no temporary of the frames, no host folder, the earlier results stay.
TEST_F(CutResults, AReaderThatGoesAwayLeavesNoTemporary) {
    const std::string project = Copy(Example, "blue_white.kvr");
    ASSERT_EQ(beamrun_testing::RunBeamrun({"--no-progress", "--heat=2", "--TimeMax=20", "--SaveStep=10", "--Limit=Y",
                                           "--Iter=300", project})
                  .status,
              0);
    const std::map<std::string, std::string> before = Contents();
    int reading = -1;
    const pid_t pid = StartPiped({"--no-progress", "--photometric-file=N", "--heat=2", "--TimeMax=1e6",
                                 "--IncreaseStep=1", "--SaveStep=5", "--Iter=300", project},
                                reading);
    ASSERT_GT(pid, 0);
    // Read as head does, until the frames are being written.
    std::string output;
    char buffer[4096];
    for (ssize_t n; EntryHolding("blue_white_nst.cgs.saving-").empty() &&
                    (n = ::read(reading, buffer, sizeof buffer)) != 0;)
        if (n > 0)
            output.append(buffer, std::size_t(n));
        else if (errno != EINTR)
            break;
    EXPECT_EQ(HostFolders(), 1) << output;
    ::close(reading);
    int status = 0;
    // Its next line meets the closed pipe; a beamrun that went on would be stopped here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << output;
    EXPECT_EQ(WTERMSIG(status), SIGPIPE) << output;
    EXPECT_EQ(HostFolders(), 0);
    EXPECT_TRUE(Contents() == before) << "the folder changed\n" << output;
}

// A second ending signal inside the cleanup of the first, for every pair of
// the signals that end beamrun with its cleanup (SIGTERM, SIGHUP, a broken
// pipe, the third Ctrl-C): the first comes at the rename of the photometric
// file, after the ray file and the far field were replaced, the second from
// inside the cleanup, as it puts the earlier ray file back or removes the
// private host folder. beamrun ends, by one of the two (a Ctrl-C is its own
// to count), with the earlier set whole and no host folder.
TEST_F(CutResults, ASecondSignalInsideTheCleanupEndsTheRun) {
    const std::string project = Copy(Example, "blue_white.kvr");
    ASSERT_EQ(beamrun_testing::RunBeamrun({"--no-progress", "--Nray=10000", "--Nmesh=20", project}).status, 0);
    const std::map<std::string, std::string> before = Contents();
    using Fault = platform::testing::RenameFaultSettings;
    const int signals[] = {SIGTERM, SIGHUP, SIGPIPE, SIGINT};
    const struct {
        const char *name;
        const char *removing;
    } steps[] = {{"at the put-back", "blue_white_rtr.cgs.earlier-*"}, {"in the host folder", "options.mod"}};
    for (const int first : signals)
        for (const int second : signals)
            for (const auto &step : steps) {
                // The host folder with every first signal, for the broken pipe only.
                if (std::string(step.removing) == "options.mod" && second != SIGPIPE)
                    continue;
                SCOPED_TRACE(std::string(sigabbrev_np(first)) + " then " + sigabbrev_np(second) + " " + step.name);
                std::vector<Fault> faults;
                // A Ctrl-C ends beamrun with its cleanup the third time.
                if (first == SIGINT)
                    for (const char *name : {"blue_white_rtr.cgs", "blue_white.ffr"})
                        faults.push_back({name, 0, SIGINT});
                faults.push_back({"blue_white.ies", 0, first});
                Fault inside{step.removing, 0, second};
                inside.onUnlink = true;
                faults.push_back(inside);
                std::string output;
                const int status = EndedWithin(
                    beamrun_testing::StartBeamrun({"--no-progress", "--threads=2", "--photometric-file=Y",
                                                   "--Nray=20000", "--Nmesh=20", project},
                                                  platform::testing::RenameFaultEnvironment(faults)),
                    &output);
                EXPECT_TRUE(status == 128 + first || (status == 128 + second && second != SIGINT))
                    << (status == 0 ? "it hangs\n" : "") << status << "\n" << output;
                EXPECT_EQ(output.find("Results:"), std::string::npos) << output;
                EXPECT_TRUE(Contents() == before) << "the folder changed\n" << output;
                EXPECT_EQ(HostFolders(), 0);
            }
}

// The same pairs sent from outside a moment apart while beamrun traces its
// rays with a private host folder: it ends by one of them, leaving no folder.
TEST_F(CutResults, TwoEndingSignalsAMomentApartEndTheRun) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::pair<int, int> pairs[] = {{SIGTERM, SIGPIPE}, {SIGHUP, SIGPIPE}, {SIGPIPE, SIGTERM}, {SIGTERM, SIGHUP}};
    for (const auto &[first, second] : pairs)
        for (const int delayUs : {0, 100, 1000}) {
            SCOPED_TRACE(std::string(sigabbrev_np(first)) + " then " + sigabbrev_np(second) + " " +
                         std::to_string(delayUs) + " us apart");
            const beamrun_testing::Started started = StartLongPass(
                {"--threads=2", "--photometric-file=Y", "--Nray=200000000", "--Nmesh=20", project});
            ASSERT_GT(started.pid, 0);
            ::kill(started.pid, first);
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            ::kill(started.pid, second);
            std::string output;
            const int status = EndedWithin(started, &output);
            EXPECT_TRUE(status == 128 + first || status == 128 + second)
                << (status == 0 ? "it hangs\n" : "") << status << "\n" << output;
            EXPECT_EQ(HostFolders(), 0);
            EXPECT_EQ(EntryHolding(".saving-"), "");
        }
}

// An earlier result that could not be put back (the rename of the photometric
// file fails, and the ray file's put-back too), and the earlier results a
// SIGKILL between two renames leaves: each is kept under a name shown beside
// the results and said, and the next run warns of the mixed set and names
// them, leaving them as they are; the run after it, over the whole set the
// last one wrote, still names them but calls that set whole, with the earlier
// photometric file that the cut run never replaced beside them.
TEST_F(CutResults, AnEarlierResultThatCannotGoBackIsKeptForTheUser) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::vector<std::string> rays = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
    using Fault = platform::testing::RenameFaultSettings;
    const struct {
        const char *name;
        std::vector<Fault> faults;
        std::vector<std::string> kept;  // of these results
    } cases[] = {
        {"a put-back that fails", {{"blue_white.ies", EIO}, {"blue_white_rtr.cgs", EIO, 0, 1}}, {"_rtr.cgs"}},
        {"killed between two renames", {{"blue_white.ies", 0, SIGKILL}}, {"_rtr.cgs", ".ffr"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "blue_white.kvr")
                fs::remove(entry.path());
        ASSERT_EQ(beamrun_testing::RunBeamrun(rays).status, 0);
        const std::map<std::string, std::string> earlier = Contents();
        const beamrun_testing::Started started =
            beamrun_testing::StartBeamrun(rays, platform::testing::RenameFaultEnvironment(c.faults));
        const beamrun_testing::Run cut = beamrun_testing::Finish(started);
        EXPECT_NE(cut.status, 0) << cut.output;
        EXPECT_EQ(cut.output.find("Results:"), std::string::npos) << cut.output;
        std::string warning = "Warning: a run that was cut while it replaced these results left them a mixed set of "
                              "two runs; the earlier files it kept are still there:";
        std::string whole = "Warning: a run that was cut while it replaced these results kept earlier files; the "
                            "results were written whole since, and the kept files are still there:";
        std::map<std::string, std::string> keptFiles;
        for (const std::string &suffix : c.kept) {
            const std::string name = "blue_white" + suffix;
            const std::string kept = File(name + ".earlier-" + std::to_string(started.pid) + "-0");
            EXPECT_EQ(ReadText(kept), earlier.at(name)) << kept;
            keptFiles[kept] = earlier.at(name);
            if (c.faults.size() > 1) {
                EXPECT_NE(cut.output.find("The earlier file " + File(name) + " could not be put back (" +
                                          std::strerror(EIO) + "): it is kept as " + kept + "."),
                          std::string::npos)
                    << cut.output;
            }
            warning += "\n  " + kept + " (the earlier " + File(name) + ")";
            whole += "\n  " + kept + " (the earlier " + File(name) + ")";
        }
        // The photometric file's link marked its rename not done; the next
        // run replaced the file, whose earlier bytes the link then holds.
        const std::string marked = File("blue_white.ies.earlier-" + std::to_string(started.pid) + "-0");
        EXPECT_EQ(ReadText(marked), earlier.at("blue_white.ies"));
        keptFiles[marked] = earlier.at("blue_white.ies");
        whole += "\n  " + marked + " (the earlier " + File("blue_white.ies") + ")";
        for (int run = 1; run <= 2; ++run) {
            const beamrun_testing::Run next = beamrun_testing::RunBeamrun(rays);
            EXPECT_EQ(next.status, 0) << next.output;
            EXPECT_NE(next.output.find((run == 1 ? warning : whole) + "\n"), std::string::npos) << next.output;
            EXPECT_EQ(next.output.find(run == 1 ? "written whole since" : "mixed set"), std::string::npos)
                << next.output;
            for (const auto &[kept, bytes] : keptFiles)
                EXPECT_TRUE(ReadText(kept) == bytes) << kept;
        }
        EXPECT_EQ(EntryHolding(".saving-"), "");
    }
}

// SIGKILL at each step of the commit of a ray-tracing set (the link that
// keeps each earlier file, each rename, the removal of each kept file), on a
// file system with links and on one without, where the earlier files are
// moved aside instead: the next run's warning agrees with the files on disk,
// which this test reads for itself. No warning where every file is the
// earlier one; "mixed" exactly where the folder holds files of both runs;
// "missing" where a result is gone and its earlier file kept; whole where the
// folder holds the new set beside kept earlier files. Without links the
// commit moves every earlier file aside before its first rename, and a result
// new to the set (the photometric file, deleted before the cut run) is
// renamed in first: each kill leaves on disk what it did not do. So does the
// project's first run, which keeps no earlier file: its new results' marks.
TEST_F(CutResults, TheWarningAfterAKillAtEachCommitStepAgreesWithTheDisk) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::vector<std::string> earlierRun = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
    const std::vector<std::string> cutRun = {"--no-progress", "--Nray=12000", "--Nmesh=20", project};
    const std::vector<std::string> names = {"blue_white_rtr.cgs", "blue_white.ffr", "blue_white.ies"};
    using Fault = platform::testing::RenameFaultSettings;
    std::vector<Fault> noLinks;
    for (const std::string &name : names)
        noLinks.push_back({name, EPERM, 0, 0, true});
    struct Step {
        std::string name;
        Fault kill;
        bool links;
        bool newIes = false;    // the earlier set has no photometric file
        bool firstRun = false;  // there is no earlier set: every result is new
    };
    std::vector<Step> steps;
    for (const bool links : {true, false}) {
        const std::string where = links ? "" : ", without links";
        for (const std::string &name : names)
            if (links)
                steps.push_back({"link of " + name, {name, 0, SIGKILL, 0, true}, links});
            else
                steps.push_back({"move aside of " + name + where, {name + ".earlier-*", 0, SIGKILL}, links});
        for (const std::string &name : names) {
            steps.push_back({"rename onto " + name + where, {name, 0, SIGKILL}, links});
            steps.push_back({"rename onto " + name + where + ", the photometric file new", {name, 0, SIGKILL}, links,
                             true});
        }
        for (const std::string &name : names)
            steps.push_back(
                {"removal of the kept " + name + where, {name + ".earlier-*", 0, SIGKILL, 0, false, true}, links});
    }
    // The project's first run cut: no earlier file to keep, links or not.
    for (const std::string &name : names)
        steps.push_back({"rename onto " + name + ", the first run", {name, 0, SIGKILL}, true, false, true});
    const std::string mixed = "left them a mixed set of two runs";
    const std::string missing = "left some of them missing";
    const std::string whole = "the results were written whole since";
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "blue_white.kvr")
                fs::remove(entry.path());
        ASSERT_EQ(beamrun_testing::RunBeamrun(earlierRun).status, 0);
        const std::map<std::string, std::string> earlier = Contents();
        if (step.newIes || step.firstRun)
            fs::remove(File("blue_white.ies"));
        if (step.firstRun)
            for (const std::string &name : names)
                fs::remove(File(name));
        std::vector<Fault> faults = step.links ? std::vector<Fault>() : noLinks;
        faults.push_back(step.kill);
        const beamrun_testing::Run cut = beamrun_testing::Finish(
            beamrun_testing::StartBeamrun(cutRun, platform::testing::RenameFaultEnvironment(faults)));
        ASSERT_EQ(cut.status, 128 + SIGKILL) << cut.output;
        // What the disk holds: which results are still the earlier ones, which
        // are gone, and which earlier files stand beside them, apart from the
        // file itself.
        int fromEarlier = 0, gone = 0;
        std::vector<std::string> keptApart;
        for (const std::string &name : names) {
            // A result the earlier set did not have is of it while it is not there.
            const bool notInEarlier = step.firstRun || (step.newIes && name == "blue_white.ies");
            gone += !fs::exists(File(name)) && !notInEarlier;
            fromEarlier += fs::exists(File(name)) ? ReadText(File(name)) == earlier.at(name) : notInEarlier;
            for (const fs::directory_entry &entry : fs::directory_iterator(folder))
                if (entry.path().filename().string().rfind(name + ".earlier-", 0) == 0 &&
                    (!fs::exists(File(name)) || !fs::equivalent(entry.path(), File(name))))
                    keptApart.push_back(entry.path().string());
        }
        const bool ofBothRuns = fromEarlier > 0 && fromEarlier + gone < int(names.size());
        // The first run cut leaves no earlier file: an incomplete set, naming what it lacks.
        std::string lacking;
        for (const std::string &name : names)
            if (step.firstRun && ofBothRuns && !fs::exists(File(name)))
                lacking += (lacking.empty() ? "" : ", ") + File(name);
        const beamrun_testing::Run next = beamrun_testing::RunBeamrun(earlierRun);
        EXPECT_EQ(next.status, 0) << next.output;
        EXPECT_EQ(next.output.find(missing) != std::string::npos, gone > 0) << next.output;
        EXPECT_EQ(next.output.find(mixed) != std::string::npos, ofBothRuns && gone == 0 && !step.firstRun)
            << next.output;
        if (!lacking.empty()) {
            EXPECT_NE(next.output.find("Warning: a run that was cut while it wrote these results left them an "
                                       "incomplete set: " + lacking + (lacking.find(", ") == std::string::npos
                                                                           ? " is"
                                                                           : " are") + " missing.\n"),
                      std::string::npos)
                << next.output;
        }
        EXPECT_EQ(next.output.find("incomplete set") != std::string::npos, !lacking.empty()) << next.output;
        // The run that replaced the set took the dead run's marks away.
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos) << entry.path();
        EXPECT_EQ(next.output.find(whole) != std::string::npos, !ofBothRuns && gone == 0 && !keptApart.empty())
            << next.output;
        for (const std::string &kept : keptApart)
            EXPECT_NE(next.output.find("\n  " + kept + " (the earlier "), std::string::npos) << kept << next.output;
    }
}

// Every result name planted as a symbolic link: to the project (by its own
// name, or by another name of the same file: the refusal says the link's own
// target and that it is the project), to another result of the project, to a
// folder, and, in an unsteady run, to its temperature file. Each run is
// refused before it runs, naming the cause, and
// the project, the planted links and what they lead to stay byte for byte. A
// hard link of the project at a result's name is only a name: the run writes
// its results, and the project stays.
TEST_F(CutResults, AResultNameLinkedToAFileTheRunReadsIsRefusedBeforeTheRun) {
    const std::string project = Copy(Example, "blue_white.kvr");
    ASSERT_EQ(beamrun_testing::RunBeamrun({"--no-progress", "--heat=1", "--StIter=3", "--Iter=300", project}).status,
              0);
    const std::string start = File("start_ht.cgs");
    fs::rename(File("blue_white_ht.cgs"), start);
    const std::vector<std::string> rays = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
    const std::vector<std::string> unsteady = {"--no-progress", "--heat=2", "--TimeMax=2", "--SaveStep=1",
                                               "--Iter=300", "--temperature-file=" + start, project};
    fs::create_directory(File("a folder"));
    // The project under another name: the link names it so, and the refusal
    // says that name and that it is the project.
    fs::create_directory(File("real"));
    fs::create_hard_link(project, File("real/lamp.kvr"));
    const std::string leadsTo = "it is a symbolic link to ";
    const struct {
        const char *name;
        std::vector<std::string> arguments;
        std::vector<std::string> results;
        std::string to;
        std::string cause;
    } cases[] = {
        {"the project", rays, {"_rtr.cgs", ".ffr", ".ies"}, project, leadsTo + project + ", which the run reads"},
        {"the project's other name", rays, {"_rtr.cgs", ".ies"}, "real/lamp.kvr",
         leadsTo + "real/lamp.kvr, which is the project " + project},
        {"another result", rays, {".ies"}, File("blue_white_rtr.cgs"),
         leadsTo + File("blue_white_rtr.cgs") + ", another result of the project"},
        {"a result the run does not write", rays, {".ffr"}, File("blue_white_ht.cgs"),
         leadsTo + File("blue_white_ht.cgs") + ", another result of the project"},
        {"a folder", rays, {"_rtr.cgs"}, File("a folder"), std::strerror(EISDIR)},
        {"the temperature file", unsteady, {"_ht.cgs", "_nst.cgs"}, start, leadsTo + start + ", which the run reads"},
    };
    for (const auto &c : cases)
        for (const std::string &suffix : c.results) {
            SCOPED_TRACE(std::string(c.name) + " at " + suffix);
            const std::string result = File("blue_white" + suffix);
            fs::remove(result);
            fs::create_symlink(c.to, result);
            const std::map<std::string, std::string> before = Contents();
            const beamrun_testing::Run run = beamrun_testing::RunBeamrun(c.arguments);
            EXPECT_EQ(run.status, 1) << run.output;
            const std::string &cause = c.cause;
            EXPECT_NE(run.output.find("Error: Cannot write " + result + ": " + cause + ".\n"), std::string::npos)
                << run.output;
            EXPECT_NE(run.output.find("Nothing was run: the results cannot be written beside the project.\n"),
                      std::string::npos)
                << run.output;
            EXPECT_TRUE(Contents() == before) << "the folder changed\n" << run.output;
            fs::remove(result);
        }
    const std::string projectBytes = ReadText(project);
    fs::create_hard_link(project, File("blue_white.ies"));
    const beamrun_testing::Run run = beamrun_testing::RunBeamrun(rays);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadText(project), projectBytes);
    EXPECT_NE(ReadText(File("blue_white.ies")), projectBytes);
}

// Where no second link can be made (vfat, many network file systems), the
// earlier results are moved aside, which needs no room: a run whose files fit
// a nearly full disk (a file-size limit below the earlier ray file's size)
// writes them, and nothing of the earlier set stays behind.
TEST_F(CutResults, WithoutLinksANearlyFullDiskTakesResultsThatFit) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::vector<std::string> small = {"--no-progress", "--Nray=10000", "--Nmesh=20"};
    std::uintmax_t largest = 0;
    for (const auto &[name, size] : SizesOfRun(small))
        if (name != "blue_white.kvr")
            largest = std::max(largest, size);
    ASSERT_EQ(beamrun_testing::RunBeamrun({"--no-progress", "--Nray=40000", "--Nmesh=40", project}).status, 0);
    const rlim_t limit = largest + 4096;
    ASSERT_GT(fs::file_size(File("blue_white_rtr.cgs")), limit);
    using Fault = platform::testing::RenameFaultSettings;
    std::vector<Fault> noLinks;
    for (const char *name : {"blue_white_rtr.cgs", "blue_white.ffr", "blue_white.ies"})
        noLinks.push_back({name, EPERM, 0, 0, true});
    std::vector<std::string> arguments = small;
    arguments.push_back(project);
    beamrun_testing::Run run;
    {
        platform::testing::FileSizeLimit nearlyFull(limit);
        run = beamrun_testing::Finish(
            beamrun_testing::StartBeamrun(arguments, platform::testing::RenameFaultEnvironment(noLinks)));
    }
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Results:\n  " + File("blue_white_rtr.cgs") + "\n  " + File("blue_white.ffr") +
                              "\n  " + File("blue_white.ies") + "\n"),
              std::string::npos)
        << run.output;
    std::string names;
    for (const auto &[name, bytes] : Contents())
        names += name + " ";
    EXPECT_EQ(names, "blue_white.ffr blue_white.ies blue_white.kvr blue_white_rtr.cgs ");
}

// Two runs on one project's results: while one traces its rays, another
// beamrun is refused before it runs, with a word naming the run that holds
// them, and changes nothing. A holder that ends by a signal or is killed
// outright frees them: the next run writes its set, and leaves no lock behind.
TEST_F(CutResults, TwoRunsOfOneProjectAreKeptApart) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const std::vector<std::string> rays = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
    ASSERT_EQ(beamrun_testing::RunBeamrun(rays).status, 0);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    for (const int ending : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(ending));
        const beamrun_testing::Started holder =
            StartLongPass({"--threads=2", "--Nray=200000000", "--Nmesh=20", project});
        ASSERT_GT(holder.pid, 0);
        const std::map<std::string, std::string> before = Contents();
        const beamrun_testing::Run refused = beamrun_testing::RunBeamrun(rays);
        EXPECT_EQ(refused.status, 1) << refused.output;
        EXPECT_EQ(refused.output, "Error: Another run is writing the results of " + project + ": beamrun, process " +
                                      std::to_string(holder.pid) + " on " + host +
                                      ".\nNothing was run: two runs must not write the results of one project at "
                                      "once.\n");
        EXPECT_TRUE(Contents() == before) << "the folder changed\n" << refused.output;
        ::kill(holder.pid, ending);
        EXPECT_EQ(EndedWithin(holder), 128 + ending);
        const beamrun_testing::Run next = beamrun_testing::RunBeamrun(rays);
        EXPECT_EQ(next.status, 0) << next.output;
        EXPECT_NE(next.output.find("Results:"), std::string::npos) << next.output;
        EXPECT_EQ(EntryHolding("results-lock"), "");
    }
}

// The check before a run removes the temporaries that runs now gone left
// beside every result file of the project, not only of the files this run
// writes.
TEST_F(CutResults, TheCheckBeforeARunRemovesEveryLeftover) {
    const std::string project = Copy(Example, "blue_white.kvr");
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::vector<std::string> names = {"blue_white_rtr.cgs", "blue_white_ht.cgs",  "blue_white_nst.cgs",
                                            "blue_white.ffr",     "blue_white_first.ffr", "blue_white.ies",
                                            "blue_white_circuit.txt"};
    for (const std::string &name : names)
        beamrun_testing::WriteText(File("." + name + ".saving-" + std::to_string(gone) + "-0"), "left over");
    const beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", "--circuit", "--circuit-time=4", project});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(EntryHolding(".saving-"), "");
}

}  // namespace
