#include "platform/SafeFile.h"
#include "platform/testing/FileSizeLimit.h"
#include "platform/testing/SealedFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SafeFileTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "SafeFileTest.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }
    static std::string Read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Put(const std::string &path, const std::string &bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Everything written to a pipe until its last writer closes it. The pipe
    // is open for reading from the start (a write no longer waits for a
    // reader); a thread of its own waits for the first bytes or a writer gone.
    struct PipeReader {
        explicit PipeReader(const std::string &pipe)
            : fd(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), thread([this] {
                  struct pollfd wait {fd, POLLIN, 0};
                  while (fd >= 0 && ::poll(&wait, 1, -1) < 0 && errno == EINTR) {
                  }
                  if (fd >= 0)
                      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                  char buffer[4096];
                  for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                      bytes.append(buffer, std::size_t(n));
              }) {}
        std::string Bytes() {
            thread.join();
            if (fd >= 0)
                ::close(fd);
            return bytes;
        }
        int fd;
        std::string bytes;
        std::thread thread;
    };
    static mode_t KindOf(const std::string &path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
    }
    int EntriesInFolder() const {
        return int(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    std::string folder;
};

TEST_F(SafeFileTest, ReplacesTheFileWholeAndKeepsItsMode) {
    const std::string path = folder + "/a.txt";
    Put(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(platform::WriteFileWhole(path, "new text", &error)) << error;
    EXPECT_EQ(Read(path), "new text");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(EntriesInFolder(), 1);
}

// A write cut early or in its last piece leaves the earlier file as it was,
// names the cause and leaves no temporary behind.
TEST_F(SafeFileTest, CutWriteKeepsTheEarlierFile) {
    const std::string path = folder + "/results.txt";
    const std::string good(50000, 'g');
    const struct {
        const char *name;
        rlim_t limit;
    } cases[] = {{"early", 100}, {"last piece", 99999}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Put(path, good);
        platform::SafeFile file;
        {
            platform::testing::FileSizeLimit limit(c.limit);
            ASSERT_TRUE(file.Open(path));
            const bool written = file.Write(std::string(60000, 'a')) && file.Write(std::string(40001, 'b'));
            EXPECT_FALSE(written && file.Commit());
        }
        EXPECT_EQ(file.Error(), "Can not write file " + path + ": File too large.");
        EXPECT_EQ(file.Cause(), "File too large");
        EXPECT_EQ(Read(path), good);
        EXPECT_EQ(EntriesInFolder(), 1);
    }
}

TEST_F(SafeFileTest, WritesThroughALinkAndKeepsIt) {
    fs::create_directory(folder + "/shared");
    const std::string shared = folder + "/shared/lamp.kvr";
    const std::string link = folder + "/lamp.kvr";
    Put(shared, "old");
    fs::create_symlink(shared, link);
    std::string error;
    ASSERT_TRUE(platform::WriteFileWhole(link, "new", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(shared), "new");
    EXPECT_EQ(platform::FileBehindLinks(link), fs::canonical(shared).string());

    // A dangling link, relative, names the file the write makes.
    const std::string dangling = folder + "/new.kvr";
    fs::create_symlink("shared/new.kvr", dangling);
    ASSERT_TRUE(platform::WriteFileWhole(dangling, "made", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(Read(folder + "/shared/new.kvr"), "made");
    // Links in a circle name no file.
    fs::create_symlink("b.kvr", folder + "/a.kvr");
    fs::create_symlink("a.kvr", folder + "/b.kvr");
    EXPECT_FALSE(platform::WriteFileWhole(folder + "/a.kvr", "x", &error));
    EXPECT_EQ(error, "Can not write file " + folder + "/a.kvr: Too many levels of symbolic links.");
    EXPECT_TRUE(fs::is_symlink(folder + "/a.kvr"));
}

// A new file gets 0666 less the umask, a file written again keeps its mode,
// and a read-only file is refused with the cause and left as it was, also
// when root writes it.
TEST_F(SafeFileTest, ModesAndReadOnlyFiles) {
    const struct {
        const char *name;
        mode_t umask, earlier, after;  // earlier 0: no file before
    } cases[] = {{"new, umask 027", 027, 0, 0640},
                 {"new, umask 077", 077, 0, 0600},
                 {"private file", 022, 0600, 0600},
                 {"group-writable file", 077, 0664, 0664}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/view.vf";
        fs::remove(path);
        if (c.earlier != 0) {
            Put(path, "old");
            ASSERT_EQ(::chmod(path.c_str(), c.earlier), 0);
        }
        const mode_t earlierMask = ::umask(c.umask);
        std::string error;
        const bool written = platform::WriteFileWhole(path, "new", &error);
        ::umask(earlierMask);
        ASSERT_TRUE(written) << error;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.after);
    }
    const std::string readOnly = folder + "/project.kvr";
    Put(readOnly, "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    std::string error;
    EXPECT_FALSE(platform::WriteFileWhole(readOnly, "new", &error));
    EXPECT_EQ(error, "Can not write file " + readOnly + ": Permission denied.");
    EXPECT_EQ(Read(readOnly), "old");
    EXPECT_EQ(platform::SafeFile::Refusal(readOnly), "Permission denied");
}

// The temporary's name is cut to the file system's limit: every name the
// folder takes can be written, up to 255 bytes, in several bytes a character
// too. A longer name is refused for its length.
TEST_F(SafeFileTest, NamesUpToTheLimitOfTheFileSystem) {
    std::string accented = "x";  // then two bytes a character, cut within none
    for (int i = 0; i < 127; ++i)
        accented += "\xc3\xa9";
    for (const std::string &name : {std::string(240, 'a'), std::string(255, 'b'), accented}) {
        SCOPED_TRACE(name.size());
        const std::string path = folder + "/" + name;
        std::string error;
        ASSERT_TRUE(platform::WriteFileWhole(path, "first", &error)) << error;
        ASSERT_TRUE(platform::WriteFileWhole(path, "second", &error)) << error;
        EXPECT_EQ(Read(path), "second");
        EXPECT_EQ(EntriesInFolder(), 1);
        fs::remove(path);
    }
    // The cut keeps whole characters.
    platform::SafeFile open;
    ASSERT_TRUE(open.Open(folder + "/" + accented));
    const std::string temporary = fs::path(open.TemporaryPath()).filename().string();
    EXPECT_LE(temporary.size(), 255u);
    const std::string cut = temporary.substr(1, temporary.find(".saving-") - 1);
    EXPECT_LT(cut.size(), accented.size());
    EXPECT_EQ(accented.rfind(cut, 0), 0u) << cut;
    EXPECT_EQ(cut.back(), '\xa9');
    open.Cancel();

    const std::string tooLong = folder + "/" + std::string(256, 'd');
    EXPECT_EQ(platform::SafeFile::Refusal(tooLong),
              "the folder " + folder + " takes no file of that name: File name too long");
    std::string error;
    EXPECT_FALSE(platform::WriteFileWhole(tooLong, "x", &error));
    EXPECT_EQ(error, "Can not write file " + tooLong + ": File name too long.");
    EXPECT_EQ(EntriesInFolder(), 0);
}

// The temporaries a writer that was killed left behind go at the next write
// of the same file; those of a running process, and of other files, stay.
TEST_F(SafeFileTest, LeftoversOfProcessesThatAreGone) {
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string ofGone = ".a.txt.saving-" + std::to_string(gone) + "-0";
    // A long name's temporary has the name cut.
    const std::string longName(250, 'l');
    const std::string ofGoneLong = "." + std::string(232, 'l') + ".saving-" + std::to_string(gone) + "-3";
    const std::vector<std::string> kept = {".a.txt.saving-" + std::to_string(::getppid()) + "-0",
                                           ".b.txt.saving-" + std::to_string(gone) + "-0",
                                           ".a.txt.saving-" + std::to_string(gone) + "-0.mine", "a.txt"};
    for (const std::string &name : kept)
        Put(folder + "/" + name, "x");
    Put(folder + "/" + ofGone, "half");
    Put(folder + "/" + ofGoneLong, "half");
    std::string error;
    ASSERT_TRUE(platform::WriteFileWhole(folder + "/a.txt", "new", &error)) << error;
    ASSERT_TRUE(platform::WriteFileWhole(folder + "/" + longName, "new", &error)) << error;
    std::vector<std::string> left;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    expected.push_back(longName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// What the write will do, tried before a long run: a folder that takes no
// new file is named with the cause, also where the file is there already and
// could be opened for writing; a file and a folder in the way are refused.
TEST_F(SafeFileTest, RefusalTriesWhatTheWriteWillDo) {
    const std::string results = folder + "/lamp_rtr.cgs";
    Put(results, "earlier results");
    EXPECT_EQ(platform::SafeFile::Refusal(results), "");
    EXPECT_EQ(platform::SafeFile::Refusal(folder + "/new.cgs"), "");
    Put(folder + "/notes.txt", "a file, not a folder");
    fs::create_symlink(folder + "/notes.txt/lamp.ffr", folder + "/lamp.ffr");
    EXPECT_EQ(platform::SafeFile::Refusal(folder + "/lamp.ffr"),
              "the folder " + folder + "/notes.txt takes no new file: Not a directory");
    fs::create_directory(folder + "/lamp.ies");
    EXPECT_EQ(platform::SafeFile::Refusal(folder + "/lamp.ies"), "Is a directory");
    EXPECT_EQ(EntriesInFolder(), 4);

    platform::testing::SealedFolder sealed(folder);
    if (!sealed.Sealed())
        GTEST_SKIP() << sealed.Why();
    for (const std::string &path : {results, folder + "/new.cgs"})
        EXPECT_EQ(platform::SafeFile::Refusal(path), "the folder " + folder + " takes no new file: " + sealed.Cause());
    sealed.Open();
    EXPECT_EQ(Read(results), "earlier results");
    EXPECT_EQ(EntriesInFolder(), 4);
}

TEST_F(SafeFileTest, RefusesWhatItCannotReplace) {
    std::string error;
    fs::create_directory(folder + "/sub");
    EXPECT_FALSE(platform::WriteFileWhole(folder + "/sub", "x", &error));
    EXPECT_EQ(error, "Can not write file " + folder + "/sub: Is a directory.");
    EXPECT_FALSE(platform::WriteFileWhole(folder + "/missing/a.txt", "x", &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST_F(SafeFileTest, CancelledOrDroppedFileLeavesTheEarlierOne) {
    const std::string path = folder + "/a.txt";
    Put(path, "old");
    {
        platform::SafeFile dropped;
        ASSERT_TRUE(dropped.Open(path));
        ASSERT_TRUE(dropped.Write("half"));
    }
    platform::SafeFile failed;
    ASSERT_TRUE(failed.Open(path));
    failed.Fail("Encoder refused the frame");
    EXPECT_FALSE(failed.Commit());
    EXPECT_EQ(failed.Error(), "Can not write file " + path + ": Encoder refused the frame.");
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(EntriesInFolder(), 1);
}

// Several files made whole before any replaces its earlier one: Flush leaves
// the target as it was, Commit then only renames.
TEST_F(SafeFileTest, FlushedFileReplacesTheTargetOnlyAtCommit) {
    const std::string path = folder + "/a.txt";
    Put(path, "old");
    platform::SafeFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Write("new"));
    ASSERT_TRUE(file.Flush());
    EXPECT_EQ(Read(path), "old");
    EXPECT_FALSE(file.Write("more"));
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(EntriesInFolder(), 1);
}

// A named pipe or a character device has nothing to keep whole: it is written
// in place, through links too, and stays what it was, write after write. A
// writer that hands the path on (the hub's libraries) writes it the same way.
TEST_F(SafeFileTest, APipeOrADeviceIsWrittenInPlace) {
    const std::string pipe = folder + "/pipe.mesh";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    fs::create_symlink("pipe.mesh", folder + "/link.mesh");
    for (const std::string &path : {pipe, pipe, folder + "/link.mesh"}) {
        SCOPED_TRACE(path);
        PipeReader reader(pipe);
        platform::SafeFile file;
        ASSERT_TRUE(file.Open(path)) << file.Error();
        EXPECT_TRUE(file.InPlace());
        EXPECT_EQ(file.TemporaryPath(), pipe);
        EXPECT_TRUE(file.Write("a mesh ") && file.Write("in two pieces"));
        EXPECT_TRUE(file.Commit()) << file.Error();
        EXPECT_EQ(reader.Bytes(), "a mesh in two pieces");
        EXPECT_EQ(KindOf(pipe), S_IFIFO);
        EXPECT_EQ(KindOf(folder + "/link.mesh"), S_IFLNK);
        EXPECT_EQ(EntriesInFolder(), 2);
    }
    {
        PipeReader reader(pipe);
        platform::SafeFile file;
        ASSERT_TRUE(file.Open(pipe));
        std::ofstream(file.TemporaryPath(), std::ios::binary) << "sections";
        EXPECT_TRUE(file.Commit());
        EXPECT_EQ(reader.Bytes(), "sections");
    }
    // A set: the pipe and a file flushed, then committed, as the results are.
    Put(folder + "/a.ies", "earlier");
    {
        PipeReader reader(pipe);
        platform::SafeFile piped, file;
        ASSERT_TRUE(piped.Open(pipe) && file.Open(folder + "/a.ies"));
        EXPECT_TRUE(piped.Write("frames") && file.Write("figures"));
        EXPECT_TRUE(piped.Flush() && file.Flush());
        EXPECT_TRUE(piped.Commit() && file.Commit());
        EXPECT_EQ(reader.Bytes(), "frames");
        EXPECT_EQ(Read(folder + "/a.ies"), "figures");
        EXPECT_EQ(KindOf(pipe), S_IFIFO);
        EXPECT_EQ(EntriesInFolder(), 3);
    }
    // A character device (the null device's numbers), where this user may make one.
    const std::string device = folder + "/null.mesh";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        std::string error;
        EXPECT_TRUE(platform::WriteFileWhole(device, "gone", &error)) << error;
        EXPECT_EQ(KindOf(device), S_IFCHR);
        EXPECT_EQ(EntriesInFolder(), 4);
    }
}

// What cannot be written in place is refused with its cause, and never
// replaced: a read-only pipe (for root too), a block device.
TEST_F(SafeFileTest, APipeOrADeviceThatCannotBeWritten) {
    const std::string pipe = folder + "/pipe.mesh";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(pipe.c_str(), 0444), 0);
    EXPECT_EQ(platform::SafeFile::Refusal(pipe), "Permission denied");
    std::string error;
    EXPECT_FALSE(platform::WriteFileWhole(pipe, "x", &error));
    EXPECT_EQ(error, "Can not write file " + pipe + ": Permission denied.");
    EXPECT_EQ(KindOf(pipe), S_IFIFO);

    const std::string disk = folder + "/disk.mesh";
    if (::mknod(disk.c_str(), S_IFBLK | 0600, makedev(7, 250)) == 0) {
        EXPECT_EQ(platform::SafeFile::Refusal(disk), "Is a block device");
        EXPECT_FALSE(platform::WriteFileWhole(disk, "x", &error));
        EXPECT_EQ(error, "Can not write file " + disk + ": Is a block device.");
        EXPECT_EQ(KindOf(disk), S_IFBLK);
    }
    EXPECT_EQ(EntriesInFolder(), fs::exists(disk) ? 2 : 1);
}

// A pipe that no process reads is refused at once, by the check before a
// write and by the write, instead of waiting for ever; a pipe that is read
// passes the check, and the check's open end is kept for the write, so the
// reader's input does not end in between (again: the second round takes the
// end the first left).
TEST_F(SafeFileTest, APipeNoProcessReadsIsRefusedAtOnce) {
    const std::string pipe = folder + "/pipe.mesh";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    fs::create_symlink("pipe.mesh", folder + "/link.mesh");
    for (const std::string &path : {pipe, folder + "/link.mesh"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(platform::SafeFile::Refusal(path), "no process reads the pipe");
        platform::SafeFile file;
        EXPECT_FALSE(file.Open(path));
        EXPECT_EQ(file.Error(), "Can not write file " + path + ": no process reads the pipe.");
        EXPECT_EQ(KindOf(pipe), S_IFIFO);
    }
    for (int round = 0; round < 2; ++round) {
        PipeReader reader(pipe);
        EXPECT_EQ(platform::SafeFile::Refusal(pipe), "");
        EXPECT_EQ(platform::SafeFile::Refusal(folder + "/link.mesh"), "");
        std::string error;
        EXPECT_TRUE(platform::WriteFileWhole(pipe, "results after the run", &error)) << error;
        EXPECT_EQ(reader.Bytes(), "results after the run");
    }
    EXPECT_EQ(EntriesInFolder(), 2);
}

// /dev/stdout, /dev/fd/N and /proc/self/fd/N are written through the
// descriptor as the shell opened it: ">>" appends to the file behind it and
// ">" goes on where the descriptor stands; that file is never replaced nor
// opened anew from its start. A link to such a name is the same; a descriptor
// not open for writing is refused.
TEST_F(SafeFileTest, ADescriptorsNameIsWrittenThroughTheDescriptor) {
    const std::string log = folder + "/log.txt";
    Put(log, "first line of log\n");
    struct stat before {};
    ASSERT_EQ(::stat(log.c_str(), &before), 0);
    const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(appending, 0);
    const std::string number = std::to_string(appending);
    fs::create_symlink("/dev/fd/" + number, folder + "/out.mesh");
    for (const std::string &path : {"/dev/fd/" + number, "/proc/self/fd/" + number, folder + "/out.mesh",
                                    "/dev/fd/" + number}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(platform::SafeFile::Refusal(path), "");
        platform::SafeFile file;
        ASSERT_TRUE(file.Open(path)) << file.Error();
        EXPECT_TRUE(file.InPlace());
        EXPECT_TRUE(file.Write("mesh\n") && file.Commit()) << file.Error();
    }
    // The program's own output, sent to the file for a moment.
    for (int out : {STDOUT_FILENO, STDERR_FILENO}) {
        const int kept = ::dup(out);
        ASSERT_GE(kept, 0);
        std::fflush(nullptr);
        ASSERT_EQ(::dup2(appending, out), out);
        std::string error;
        const bool written =
            platform::WriteFileWhole(out == STDOUT_FILENO ? "/dev/stdout" : "/dev/stderr", "stream\n", &error);
        ::dup2(kept, out);
        ::close(kept);
        EXPECT_TRUE(written) << error;
    }
    ::close(appending);
    EXPECT_EQ(Read(log), "first line of log\nmesh\nmesh\nmesh\nmesh\nstream\nstream\n");
    struct stat after {};
    ASSERT_EQ(::stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    // ">": on from where the descriptor stands.
    const int truncating = ::open(log.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(truncating, 0);
    ASSERT_EQ(::write(truncating, "head\n", 5), 5);
    std::string error;
    EXPECT_TRUE(platform::WriteFileWhole("/dev/fd/" + std::to_string(truncating), "tail\n", &error)) << error;
    ::close(truncating);
    EXPECT_EQ(Read(log), "head\ntail\n");

    const int reading = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    const std::string readOnly = "/proc/self/fd/" + std::to_string(reading);
    EXPECT_EQ(platform::SafeFile::Refusal(readOnly), "Bad file descriptor");
    EXPECT_FALSE(platform::WriteFileWhole(readOnly, "x", &error));
    EXPECT_EQ(error, "Can not write file " + readOnly + ": Bad file descriptor.");
    ::close(reading);
    EXPECT_EQ(platform::SafeFile::Refusal(readOnly), "Bad file descriptor");
    EXPECT_EQ(Read(log), "head\ntail\n");
    EXPECT_EQ(EntriesInFolder(), 2);
}

// A reader that goes away fails the write with its cause; the process goes on
// and no SIGPIPE is left pending for it.
TEST_F(SafeFileTest, APipeWhoseReaderIsGone) {
    const std::string pipe = folder + "/pipe.mesh";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    platform::SafeFile file;
    ASSERT_TRUE(file.Open(pipe)) << file.Error();
    ::close(reader);
    EXPECT_FALSE(file.Write("a mesh nobody reads"));
    EXPECT_EQ(file.Error(), "Can not write file " + pipe + ": Broken pipe.");
    EXPECT_FALSE(file.Commit());
    sigset_t pending;
    ASSERT_EQ(::sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    EXPECT_EQ(KindOf(pipe), S_IFIFO);
    EXPECT_EQ(EntriesInFolder(), 1);
}

// A writer that got no reason learns it from the file: at the file-size limit
// it is "File too large"; below it, nothing the file shows.
TEST_F(SafeFileTest, WriteFailureCauseOfAFileAtTheLimit) {
    const std::string path = folder + "/a.txt";
    Put(path, std::string(1000, 'a'));
    EXPECT_EQ(platform::WriteFailureCause(path), "");
    platform::testing::FileSizeLimit limit(1000);
    EXPECT_EQ(platform::WriteFailureCause(path), "File too large");
}

}  // namespace
