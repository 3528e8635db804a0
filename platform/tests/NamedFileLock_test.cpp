#include "platform/NamedFileLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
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

// Whatever else is found under the name is refused with its cause and never
// written, truncated or removed: a symbolic link (also one that leads
// nowhere), a folder, a hard link of the user's file, a named pipe (no one
// writes into it: the lock must not wait for a writer). A file the lock makes
// is shared as the umask allows (0666 less 002 in a group's folder).
TEST_F(NamedFileLockTest, ANameTakenByAnythingButALockFileIsRefusedWithItsCause) {
    const std::string project = folder + "/lamp.kvr";
    Write(project, "%Project\nholder of the user's work\n");
    const struct {
        const char *name;
        std::function<void()> plant;
        const char *cause;
    } cases[] = {
        {"a symbolic link", [&] { fs::create_symlink(project, name); }, "it is a symbolic link"},
        {"a link that leads nowhere", [&] { fs::create_symlink(folder + "/none", name); }, "it is a symbolic link"},
        {"a folder", [&] { fs::create_directory(name); }, "it is a folder"},
        {"a hard link of the project", [&] { fs::create_hard_link(project, name); },
         "it is a file with 2 names (a hard link of another file)"},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); }, "it is a named pipe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        struct stat before {};
        ASSERT_EQ(::lstat(name.c_str(), &before), 0);
        platform::NamedFileLock lock;
        EXPECT_EQ(lock.Acquire(name, "mine", 0666), Result::Unavailable);
        EXPECT_EQ(lock.Cause(), c.cause);
        EXPECT_FALSE(lock.Held());
        lock.Release();
        struct stat after {};
        ASSERT_EQ(::lstat(name.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(Text(project), "%Project\nholder of the user's work\n");
        fs::remove(name);
    }
    EXPECT_FALSE(fs::exists(folder + "/none"));

    const mode_t earlier = ::umask(002);
    platform::NamedFileLock lock;
    const Result result = lock.Acquire(name, "mine", 0666);
    ::umask(earlier);
    ASSERT_EQ(result, Result::Held);
    EXPECT_EQ(lock.Cause(), "");
    EXPECT_EQ(fs::status(name).permissions(), fs::perms(0664));
}

// Two users of a group's folder (mode 2775): the first one's lock file is
// 0644 (made under umask 022), so the colleague may only read it. The
// colleague's lock is refused naming the holder while it is held, and takes
// the file over once the holder is gone: a fresh file of its own, 0664 under
// umask 002, that names it and goes at its release. The users are uids with
// no entry in the password file; only root can become them.
TEST_F(NamedFileLockTest, AColleaguesReadOnlyLockFileInAGroupFolderIsLockedAndTakenOver) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "Two users need root to become them; this runs as uid " << ::geteuid() << ".";
    constexpr uid_t First = 47101, Colleague = 47102;
    constexpr gid_t Group = 47100;
    // A folder every user reaches, outside this test's private one.
    char pattern[] = "/tmp/NamedFileLockGroup.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string shared = pattern;
    ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
    const std::string group = shared + "/group";
    ASSERT_EQ(::mkdir(group.c_str(), 0775), 0);
    ASSERT_EQ(::chown(group.c_str(), 0, Group), 0);
    ASSERT_EQ(::chmod(group.c_str(), 02775), 0);
    const std::string file = group + "/.lamp.results-lock";
    // The first user's run holds it.
    const int held = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::fchown(held, First, Group), 0);
    ASSERT_EQ(::pwrite(held, "beamrun, process 1 on lab1\n", 27, 0), 27);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    // The colleague's try, in a child of that uid: 0 held elsewhere naming the
    // holder, 1 held (the file its own and 0664), else what went wrong.
    const auto colleagueTries = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            ::umask(002);
            if (::setgroups(0, nullptr) != 0 || ::setresgid(Group, Group, Group) != 0 ||
                ::setresuid(Colleague, Colleague, Colleague) != 0)
                ::_exit(10);
            platform::NamedFileLock lock;
            const Result result = lock.Acquire(file, "colleague", 0666);
            if (result == Result::HeldElsewhere)
                ::_exit(lock.HolderLine() == "beamrun, process 1 on lab1" ? 0 : 11);
            if (result != Result::Held)
                ::_exit(12);
            struct stat own {};
            if (::lstat(file.c_str(), &own) != 0 || own.st_uid != Colleague || (own.st_mode & 07777) != 0664 ||
                Text(file) != "colleague\n")
                ::_exit(13);
            lock.Release();
            ::_exit(::access(file.c_str(), F_OK) != 0 ? 1 : 14);
        }
        int status = -1;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    };
    EXPECT_EQ(colleagueTries(), 0);
    // The first run ended without letting go: its file is left over.
    ::close(held);
    EXPECT_EQ(colleagueTries(), 1);
    fs::remove_all(shared);
}

}  // namespace
