#include "platform/SafeFileSet.h"

#include "platform/HeldTemporaries.h"

#include "platform/testing/FileSizeLimit.h"
#include "platform/testing/RenameFault.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SafeFileSetTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "SafeFileSetTest.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string File(const std::string &name) const { return folder + "/" + name; }
    static std::string Read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Put(const std::string &name, const std::string &bytes) const {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    // Every entry of the folder with its bytes (a link's by its target) and file id.
    struct Entry {
        std::string bytes;
        ino_t inode = 0;
        bool operator==(const Entry &) const = default;
    };
    std::map<std::string, Entry> Entries() const {
        std::map<std::string, Entry> entries;
        for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
            struct stat info {};
            ::lstat(entry.path().c_str(), &info);
            entries[entry.path().filename().string()] = {Read(entry.path().string()), info.st_ino};
        }
        return entries;
    }
    static std::string Listed(const std::map<std::string, Entry> &entries) {
        std::string names;
        for (const auto &[name, entry] : entries)
            names += name + " ";
        return names;
    }
    // a.txt, b.txt and c.txt written as a set with "new <name>", not committed yet.
    void WriteSet(platform::SafeFileSet &set) const {
        for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
            platform::SafeFile &file = set.Add();
            ASSERT_TRUE(file.Open(File(name))) << file.Error();
            ASSERT_TRUE(file.Write(std::string("new ") + name));
        }
    }

    // Arms the faults in a child made by fork (several at once, through the
    // environment the hook reads when none is armed in the process).
    static void ArmInThisChild(const std::vector<platform::testing::RenameFaultSettings> &faults) {
        const std::string setting = platform::testing::RenameFaultEnvironment(faults)[1];
        ::setenv("LUCIDRA_RENAME_FAULT", setting.substr(setting.find('=') + 1).c_str(), 1);
    }
    // What work returns, done in a child process that is gone afterwards.
    template <typename Work>
    static std::string InChild(Work work) {
        int fds[2];
        if (::pipe(fds) != 0)
            return "";
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            const std::string text = work();
            [[maybe_unused]] const ssize_t n = ::write(fds[1], text.data(), text.size());
            ::_exit(0);
        }
        ::close(fds[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, std::size_t(n));
        ::close(fds[0]);
        ::waitpid(child, nullptr, 0);
        return text;
    }

    std::string folder;
};

TEST_F(SafeFileSetTest, CommitsEveryFileAndKeepsNothingElse) {
    Put("a.txt", "earlier a");
    Put("c.txt", "earlier c");
    platform::SafeFileSet set;
    WriteSet(set);
    ASSERT_NE(set.Find(File("b.txt")), nullptr);
    EXPECT_EQ(set.Find(File("d.txt")), nullptr);
    ASSERT_TRUE(set.Commit()) << set.Error();
    const auto entries = Entries();
    EXPECT_EQ(Listed(entries), "a.txt b.txt c.txt ");
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_EQ(entries.at(name).bytes, std::string("new ") + name);
}

// A result name that leads to a file the run reads (the project, planted as a
// link while the run went): the commit refuses it, naming both, before it
// renames anything; the input stays byte for byte and the earlier set whole.
// A hard link, or a link made after the file was opened, is replaced under
// the result's own name, and the input stays all the same.
TEST_F(SafeFileSetTest, NoFileIsWrittenOverAnInputOfTheRun) {
    const struct {
        const char *shape;
        bool refused;
        bool plantedAfterOpen;
        const char *input;  // as the run names it
    } cases[] = {
        {"link", true, false, "p.kvr"},
        {"chain", true, false, "p.kvr"},
        {"linked folder", true, false, "p.kvr"},
        {"input named by a link", true, false, "q.kvr"},
        {"hard link", false, false, "p.kvr"},
        {"link", false, true, "p.kvr"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.shape) + (c.plantedAfterOpen ? ", planted after the open" : ""));
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            fs::remove_all(entry.path());
        Put("p.kvr", "the project");
        Put("a.txt", "earlier a");
        Put("b.txt", "earlier b");
        fs::create_symlink("p.kvr", File("q.kvr"));
        const auto plant = [&] {
            const std::string shape = c.shape;
            if (shape == "link" || shape == "input named by a link")
                fs::create_symlink("p.kvr", File("c.txt"));
            else if (shape == "chain") {
                fs::create_symlink("p.kvr", File("l1"));
                fs::create_symlink("l1", File("c.txt"));
            } else if (shape == "linked folder") {
                fs::create_directory_symlink(folder, File("here"));
                fs::create_symlink(File("here/p.kvr"), File("c.txt"));
            } else
                fs::create_hard_link(File("p.kvr"), File("c.txt"));
        };
        if (!c.plantedAfterOpen)
            plant();
        const auto before = Entries();
        platform::SafeFileSet set;
        WriteSet(set);
        if (c.plantedAfterOpen)
            plant();
        EXPECT_EQ(set.Commit({File(c.input)}), !c.refused);
        EXPECT_EQ(Read(File("p.kvr")), "the project");
        if (c.refused) {
            EXPECT_EQ(set.Error(), "Can not write file " + File("c.txt") + ": it leads to " + File(c.input) +
                                       ", which the run reads.");
            EXPECT_EQ(set.FailedPath(), File("c.txt"));
            EXPECT_EQ(Entries(), before);
        } else {
            EXPECT_EQ(Read(File("a.txt")), "new a.txt");
            EXPECT_EQ(Read(File("c.txt")), "new c.txt");
        }
    }
}

// A rename the disk refuses (the middle file, the last one; over earlier
// files, beside a file that was not there, through a link): the files already
// replaced go back, the earlier ones byte for byte and as the same files, and
// the error names the file that failed.
TEST_F(SafeFileSetTest, AFailedRenamePutsBackTheEarlierSet) {
    const struct {
        const char *name;
        const char *failing;
        int error;
        bool aWasThere;
        bool aIsALink;
    } cases[] = {
        {"the middle file, EIO", "b.txt", EIO, true, false},
        {"the last file, ENOSPC", "c.txt", ENOSPC, true, false},
        {"a first file that was not there", "c.txt", EIO, false, false},
        {"a first file behind a link", "b.txt", EIO, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directory(folder);
        if (c.aIsALink) {
            Put("real-a.txt", "earlier a");
            fs::create_symlink("real-a.txt", File("a.txt"));
        } else if (c.aWasThere) {
            Put("a.txt", "earlier a");
        }
        Put("b.txt", "earlier b");
        Put("c.txt", "earlier c");
        const auto before = Entries();
        platform::SafeFileSet set;
        WriteSet(set);
        platform::testing::RenameFault fault({c.failing, c.error});
        EXPECT_FALSE(set.Commit());
        EXPECT_EQ(set.Error(), "Can not write file " + File(c.failing) + ": " + std::strerror(c.error) + ".");
        EXPECT_EQ(platform::testing::RenameFault::Met(), 1);
        const auto after = Entries();
        EXPECT_TRUE(after == before) << Listed(after);
        EXPECT_EQ(fs::is_symlink(File("a.txt")), c.aIsALink);
    }
}

// A double fault: the commit fails at a folder put in the way of c.txt, and
// a.txt then cannot go back (where it was linked, and where it was moved aside
// for want of links). The earlier a.txt is not lost: the error names where it
// is kept, under a name shown in the folder that no cleanup removes, and the
// next writer finds it there once the process is gone.
TEST_F(SafeFileSetTest, AnEarlierFileThatCannotGoBackIsKeptAndNamed) {
    using Fault = platform::testing::RenameFaultSettings;
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "links" : "no links");
        fs::remove_all(folder);
        fs::create_directory(folder);
        Put("a.txt", "earlier a");
        std::vector<Fault> faults = {{"a.txt", EIO, 0, 1}};
        if (!links)
            faults.push_back({"a.txt", EPERM, 0, 0, true});
        const std::string error = InChild([&] {
            ArmInThisChild(faults);
            platform::SafeFileSet set;
            WriteSet(set);
            fs::create_directories(File("c.txt/in the way"));
            set.Commit();
            return set.Error();
        });
        const std::string failed = "Can not write file " + File("c.txt") + ": " + std::strerror(EISDIR) + ".";
        const std::string notBack = " The earlier file " + File("a.txt") + " could not be put back (" +
                                    std::strerror(EIO) + "): it is kept as ";
        ASSERT_EQ(error.rfind(failed + notBack, 0), 0u) << error;
        std::string kept = error.substr(failed.size() + notBack.size());
        ASSERT_FALSE(kept.empty());
        kept.pop_back();
        EXPECT_EQ(kept.rfind(File("a.txt.earlier-"), 0), 0u) << kept;
        EXPECT_EQ(Read(kept), "earlier a");
        EXPECT_EQ(Read(File("a.txt")), "new a.txt");
        EXPECT_FALSE(fs::exists(File("b.txt"))) << "a file that was not there stays away";
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            platform::RemoveLeftoversOf(File(name));
        EXPECT_EQ(platform::KeptEarlierFilesOf(File("a.txt")), std::vector<std::string>{kept});
        EXPECT_EQ(Read(kept), "earlier a");
    }
}

// A window runs again in the same process: the earlier file its last commit
// could not put back is found by the next run, which reports it; one that is
// only a second link of the file itself is left alone, never reported.
TEST_F(SafeFileSetTest, ThisProcessFindsTheEarlierFileItKeptBefore) {
    Put("a.txt", "earlier a");
    std::string error;
    {
        platform::testing::RenameFault fault({"a.txt", EIO, 0, 1});
        platform::SafeFileSet set;
        WriteSet(set);
        fs::create_directories(File("c.txt/in the way"));
        EXPECT_FALSE(set.Commit());
        error = set.Error();
    }
    const std::string kept = File("a.txt.earlier-" + std::to_string(::getpid()) + "-0");
    ASSERT_NE(error.find("it is kept as " + kept + "."), std::string::npos) << error;
    fs::remove_all(File("c.txt"));
    ASSERT_EQ(::link(File("a.txt").c_str(), (kept.substr(0, kept.size() - 1) + "1").c_str()), 0);
    EXPECT_EQ(platform::KeptEarlierFilesOf(File("a.txt")), std::vector<std::string>{kept});
    EXPECT_EQ(Read(kept), "earlier a");
    EXPECT_TRUE(fs::exists(kept.substr(0, kept.size() - 1) + "1"));
}

// A file system that takes no second link (vfat, say): the earlier file is
// moved aside at its rename, which needs no room, so a disk too full for a
// copy of it still takes the new set; a commit that fails puts it back as the
// very file it was, with its mode.
TEST_F(SafeFileSetTest, WithoutLinksTheEarlierFileIsMovedAside) {
    const std::string big(100000, 'e');
    const auto putEarlier = [&] {
        Put("a.txt", big);
        ASSERT_EQ(::chmod(File("a.txt").c_str(), 0640), 0);
        Put("b.txt", "earlier b");
    };
    putEarlier();
    {
        platform::SafeFileSet set;
        WriteSet(set);
        platform::testing::RenameFault noLinks({"a.txt", EPERM, 0, 0, true});
        platform::testing::FileSizeLimit full(50000);
        EXPECT_TRUE(set.Commit()) << set.Error();
        EXPECT_GT(platform::testing::RenameFault::Met(), 0);
    }
    auto after = Entries();
    EXPECT_EQ(Listed(after), "a.txt b.txt c.txt ");
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_EQ(after[name].bytes, std::string("new ") + name);

    fs::remove(File("c.txt"));
    putEarlier();
    const auto before = Entries();
    platform::SafeFileSet set;
    WriteSet(set);
    fs::create_directories(File("c.txt/in the way"));
    platform::testing::RenameFault noLinks({"a.txt", EPERM, 0, 0, true});
    EXPECT_FALSE(set.Commit());
    EXPECT_EQ(set.Error(), "Can not write file " + File("c.txt") + ": " + std::strerror(EISDIR) + ".");
    EXPECT_GT(platform::testing::RenameFault::Met(), 0);
    fs::remove_all(File("c.txt"));
    after = Entries();
    EXPECT_TRUE(after == before) << Listed(after);
    struct stat info {};
    ASSERT_EQ(::stat(File("a.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// SIGKILL between two renames (at the rename of b.txt, after the new c.txt,
// which had no earlier file, and a.txt were renamed in), with links and
// without: the set is found mixed; the temporaries are leftovers that the
// next writer removes; the earlier a.txt, now its only copy, stays beside it
// under its shown name and is found; a kept file that is only a second link
// of the earlier b.txt, still in place, goes once b.txt is looked at alone,
// and so does the mark of the new c.txt.
TEST_F(SafeFileSetTest, AKilledCommitLeavesTheEarlierFilesShown) {
    using Fault = platform::testing::RenameFaultSettings;
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "links" : "no links");
        fs::remove_all(folder);
        fs::create_directory(folder);
        Put("a.txt", "earlier a");
        Put("b.txt", "earlier b");
        std::vector<Fault> faults = {{"b.txt", 0, SIGKILL}};
        if (!links) {
            faults.push_back({"a.txt", EPERM, 0, 0, true});
            faults.push_back({"b.txt", EPERM, 0, 0, true});
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ArmInThisChild(faults);
            platform::SafeFileSet set;
            WriteSet(set);
            set.Commit();
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            platform::RemoveLeftoversOf(File(name));
        const std::string keptA = File("a.txt.earlier-" + std::to_string(child) + "-0");
        const std::string keptB = File("b.txt.earlier-" + std::to_string(child) + "-0");
        EXPECT_TRUE(platform::KeptEarlierFilesOfSet({File("a.txt"), File("b.txt"), File("c.txt")}).mixed);
        EXPECT_EQ(platform::KeptEarlierFilesOf(File("a.txt")), std::vector<std::string>{keptA});
        EXPECT_EQ(platform::KeptEarlierFilesOf(File("b.txt")),
                  links ? std::vector<std::string>{} : std::vector<std::string>{keptB});
        // The hidden mark of the new c.txt likewise, and it is never listed.
        EXPECT_EQ(platform::KeptEarlierFilesOf(File("c.txt")), std::vector<std::string>{});
        const auto after = Entries();
        const std::string shown = "a.txt " + fs::path(keptA).filename().string() + " " +
                                  (links ? std::string("b.txt") : fs::path(keptB).filename().string()) + " c.txt ";
        EXPECT_EQ(Listed(after), shown);
        EXPECT_EQ(Read(File("a.txt")), "new a.txt");
        EXPECT_EQ(Read(keptA), "earlier a");
        EXPECT_EQ(Read(links ? File("b.txt") : keptB), "earlier b");
    }
}

// SIGKILL at every rename of a commit, with links and where the file system
// takes none (the earlier files then moved aside): the next look at the set
// says it mixed exactly where its files are, some new and some not (an
// earlier file, or none where the set makes one). The new c.txt had no
// earlier file; in the set's first commit none had, and nothing was kept.
TEST_F(SafeFileSetTest, AKilledCommitIsSaidMixedAsTheFilesAre) {
    using Fault = platform::testing::RenameFaultSettings;
    const std::vector<std::string> set = {File("a.txt"), File("b.txt"), File("c.txt")};
    for (const bool first : {false, true})
    for (const bool links : {true, false})
        for (const char *at : {"a.txt.earlier-*", "b.txt.earlier-*", "a.txt", "b.txt", "c.txt"}) {
            const bool movedAside = std::string(at).back() == '*';
            // Without earlier files nothing is linked nor moved aside.
            if ((links && movedAside) || (first && (movedAside || !links)))
                continue;
            SCOPED_TRACE(std::string(at) + (links ? "" : ", no links") + (first ? ", the first commit" : ""));
            fs::remove_all(folder);
            fs::create_directory(folder);
            if (!first) {
                Put("a.txt", "earlier a");
                Put("b.txt", "earlier b");
            }
            std::vector<Fault> faults = {{at, 0, SIGKILL}};
            if (!links)
                for (const char *name : {"a.txt", "b.txt"})
                    faults.push_back({name, EPERM, 0, 0, true});
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ArmInThisChild(faults);
                platform::SafeFileSet files;
                WriteSet(files);
                files.Commit();
                ::_exit(3);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status));
            ASSERT_EQ(WTERMSIG(status), SIGKILL);
            // The reference: the bytes under the set's names.
            bool someNew = false, someNot = false;
            for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
                const std::string bytes = fs::exists(File(name)) ? Read(File(name)) : "";
                someNew |= bytes.rfind("new ", 0) == 0;
                someNot |= bytes.rfind("new ", 0) != 0;
            }
            // A first commit cut leaves no file of an earlier run: the set is
            // incomplete, naming the files it lacks, not mixed.
            std::vector<std::string> lacking;
            for (const char *name : {"a.txt", "b.txt", "c.txt"})
                if (first && someNew && !fs::exists(File(name)))
                    lacking.push_back(File(name));
            for (int ask = 0; ask < 2; ++ask) {
                // Asked again, as the run after the next would: the same word.
                const platform::KeptEarlierFiles found = platform::KeptEarlierFilesOfSet(set);
                EXPECT_EQ(found.mixed, someNew && someNot && !first);
                EXPECT_EQ(found.notWritten, lacking);
            }
            // The set written whole since: its commit removes the dead marks,
            // which then say nothing more.
            {
                platform::SafeFileSet again;
                WriteSet(again);
                ASSERT_TRUE(again.Commit()) << again.Error();
            }
            for (const auto &entry : fs::directory_iterator(folder))
                EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos) << entry.path();
            const platform::KeptEarlierFiles since = platform::KeptEarlierFilesOfSet(set);
            EXPECT_FALSE(since.mixed);
            EXPECT_TRUE(since.notWritten.empty());
        }
}

// A signal that ends the process at each step of the commit leaves the
// earlier set whole and nothing else: at the first rename, after one or two
// files were replaced (the earlier a.txt and b.txt go back, the new c.txt,
// which had no earlier file, goes), and while a failed commit puts files back;
// with links, and with the earlier files moved aside where no link is made.
TEST_F(SafeFileSetTest, ASignalAtAnyRenameLeavesTheEarlierSetWhole) {
    const struct {
        const char *name;
        platform::testing::RenameFaultSettings fault;
        bool cInTheWay;
    } steps[] = {
        {"at the first rename", {"a.txt", 0, 0, 0}, false},
        {"at the middle rename", {"b.txt", 0, 0, 0}, false},
        {"at the last rename", {"c.txt", 0, 0, 0}, false},
        {"at the put-back of b.txt", {"b.txt", 0, 0, 1}, true},
    };
    for (const bool links : {true, false})
    for (const int signal : {SIGTERM, SIGHUP, SIGPIPE})
        for (const auto &step : steps) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " " + step.name + (links ? "" : ", no links"));
            fs::remove_all(folder);
            fs::create_directory(folder);
            Put("a.txt", "earlier a");
            Put("b.txt", "earlier b");
            const auto before = Entries();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // As beamrun hands a broken pipe on.
                if (signal == SIGPIPE)
                    platform::EndWithCleanupOn(SIGPIPE);
                platform::SafeFileSet set;
                WriteSet(set);
                // The commit fails at c.txt and puts b.txt and a.txt back.
                if (step.cInTheWay)
                    fs::create_directories(File("c.txt/in the way"));
                std::vector<platform::testing::RenameFaultSettings> faults = {step.fault};
                faults[0].signal = signal;
                if (!links)
                    for (const char *name : {"a.txt", "b.txt"})
                        faults.push_back({name, EPERM, 0, 0, true});
                ArmInThisChild(faults);
                set.Commit();
                ::_exit(3);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), signal);
            if (step.cInTheWay) {
                EXPECT_TRUE(fs::is_directory(File("c.txt/in the way")));
                fs::remove_all(File("c.txt"));
            }
            const auto after = Entries();
            EXPECT_TRUE(after == before) << Listed(after);
        }
}

// The signal may come to another thread than the committing one (a solver's
// worker) while the commit goes on: the set is whole, earlier or new.
TEST_F(SafeFileSetTest, ASignalOnAnotherThreadLeavesOneSetWhole) {
    for (const char *at : {"a.txt", "b.txt", "c.txt"}) {
        SCOPED_TRACE(at);
        fs::remove_all(folder);
        fs::create_directory(folder);
        Put("a.txt", "earlier a");
        Put("b.txt", "earlier b");
        const auto before = Entries();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::SafeFileSet set;
            WriteSet(set);
            // Only the worker takes SIGTERM.
            sigset_t ending;
            sigemptyset(&ending);
            sigaddset(&ending, SIGTERM);
            pthread_sigmask(SIG_BLOCK, &ending, nullptr);
            std::thread worker([ending] {
                pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
                for (;;)
                    ::pause();
            });
            platform::testing::RenameFault armed({at, 0, -SIGTERM});
            set.Commit();
            for (;;)
                ::pause();
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        const auto after = Entries();
        const bool earlier = after == before;
        const bool fresh = Listed(after) == "a.txt b.txt c.txt " && after.at("a.txt").bytes == "new a.txt" &&
                           after.at("b.txt").bytes == "new b.txt" && after.at("c.txt").bytes == "new c.txt";
        EXPECT_TRUE(earlier || fresh) << Listed(after);
    }
}

}  // namespace
