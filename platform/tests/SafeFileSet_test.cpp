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
// a.txt then cannot go back. The earlier a.txt is not lost: the error says
// where it is kept, and no signal removes it.
TEST_F(SafeFileSetTest, AnEarlierFileThatCannotGoBackIsKeptAndNamed) {
    Put("a.txt", "earlier a");
    platform::SafeFileSet set;
    WriteSet(set);
    fs::create_directories(File("c.txt/in the way"));
    platform::testing::RenameFault fault({"a.txt", EIO, 0, 1});
    EXPECT_FALSE(set.Commit());
    const std::string failed = "Can not write file " + File("c.txt") + ": " + std::strerror(EISDIR) + ".";
    const std::string notBack =
        " The earlier file " + File("a.txt") + " could not be put back (" + std::strerror(EIO) + "): it is kept as ";
    ASSERT_EQ(set.Error().rfind(failed + notBack, 0), 0u) << set.Error();
    std::string kept = set.Error().substr(failed.size() + notBack.size());
    ASSERT_FALSE(kept.empty());
    kept.pop_back();
    EXPECT_EQ(Read(kept), "earlier a");
    EXPECT_EQ(Read(File("a.txt")), "new a.txt");
    EXPECT_FALSE(fs::exists(File("b.txt"))) << "a file that was not there stays away";
}

// A file system that takes no second link (vfat, say): the earlier file is
// kept as a copy, which goes back with the file's mode. A copy the disk
// refuses fails the commit before anything is replaced.
TEST_F(SafeFileSetTest, WithoutLinksTheEarlierFileIsKeptAsACopy) {
    const std::string big(100000, 'e');
    Put("a.txt", big);
    ASSERT_EQ(::chmod(File("a.txt").c_str(), 0640), 0);
    Put("b.txt", "earlier b");
    const auto before = Entries();
    {
        platform::SafeFileSet set;
        WriteSet(set);
        platform::testing::RenameFault noLinks({"a.txt", EPERM, 0, 0, true});
        platform::testing::FileSizeLimit full(50000);
        EXPECT_FALSE(set.Commit());
        EXPECT_EQ(set.Error(), "Can not write file " + File("a.txt") + ": " + std::strerror(EFBIG) + ".");
        EXPECT_GT(platform::testing::RenameFault::Met(), 0);
    }
    EXPECT_TRUE(Entries() == before) << Listed(Entries());

    platform::SafeFileSet set;
    WriteSet(set);
    fs::create_directories(File("c.txt/in the way"));
    platform::testing::RenameFault noLinks({"a.txt", EPERM, 0, 0, true});
    EXPECT_FALSE(set.Commit());
    EXPECT_EQ(set.Error(), "Can not write file " + File("c.txt") + ": " + std::strerror(EISDIR) + ".");
    EXPECT_GT(platform::testing::RenameFault::Met(), 0);
    fs::remove_all(File("c.txt"));
    auto after = Entries();
    EXPECT_EQ(Listed(after), "a.txt b.txt ");
    EXPECT_EQ(after["a.txt"].bytes, big);
    EXPECT_EQ(after["b.txt"], before.at("b.txt"));
    struct stat info {};
    ASSERT_EQ(::stat(File("a.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// The earlier files kept during the commit are temporaries: a signal that
// ends the process at the first rename removes them with the temporaries, and
// those a killed process left are leftovers of the file.
TEST_F(SafeFileSetTest, KeptFilesAreHeldAndLeftAsLeftovers) {
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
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
            platform::testing::RenameFault fault({"a.txt", 0, signal});
            set.Commit();
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        if (signal == SIGKILL) {
            // Three temporaries and the earlier a.txt and b.txt.
            const std::string stem = ".a.txt.saving-" + std::to_string(child) + "-";
            int left = 0;
            for (const auto &[name, entry] : Entries()) {
                left += name.find(".saving-" + std::to_string(child) + "-") != std::string::npos;
                if (name.rfind(stem, 0) == 0 && entry.inode == before.at("a.txt").inode) {
                    EXPECT_EQ(entry.bytes, "earlier a");
                }
            }
            EXPECT_EQ(left, 5) << Listed(Entries());
            for (const char *name : {"a.txt", "b.txt", "c.txt"})
                platform::RemoveLeftoversOf(File(name));
        }
        const auto after = Entries();
        EXPECT_TRUE(after == before) << Listed(after);
    }
}

// A signal that ends the process at each step of the commit leaves the
// earlier set whole and nothing else: at the first rename, after one or two
// files were replaced (the earlier a.txt and b.txt go back, the new c.txt,
// which had no earlier file, goes), and while a failed commit puts files back.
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
    for (const int signal : {SIGTERM, SIGHUP, SIGPIPE})
        for (const auto &step : steps) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " " + step.name);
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
                platform::testing::RenameFaultSettings fault = step.fault;
                fault.signal = signal;
                platform::testing::RenameFault armed(fault);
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
