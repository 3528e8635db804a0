#include "platform/SafeFile.h"
#include "platform/testing/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
