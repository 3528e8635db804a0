#include "project_hub/ProjectLock.h"
#include "project_hub/tests/HubTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::vector<std::string> LockFiles() {
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(std::getenv("XDG_RUNTIME_DIR")))
        if (entry.path().filename().string().rfind("casedeck-project-", 0) == 0)
            files.push_back(entry.path().string());
    return files;
}

}  // namespace

// The lock file goes with its holder. A casedeck that opened the old file just
// before (and locks it only afterwards) holds nothing by that: the project is
// held through the file under the name, which the next holder makes anew.
TEST(ProjectLock, TheFileGoesWithItsHolderAndOneHolderAtATimeRemains) {
    hub_testing::UsePrivateLockFolder();
    const std::string project = "/projects/lamp.kvr";
    hub::ProjectLock first, second, third;
    ASSERT_EQ(first.Acquire(project), hub::ProjectLock::Result::Held);
    const std::vector<std::string> files = LockFiles();
    ASSERT_EQ(files.size(), 1u);
    const int late = ::open(files[0].c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(late, 0);
    EXPECT_EQ(second.Acquire(project), hub::ProjectLock::Result::HeldElsewhere);

    first.Release();
    EXPECT_TRUE(LockFiles().empty());
    // The late opener's lock is on a file that no longer guards anything.
    EXPECT_EQ(::flock(late, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(second.Acquire(project), hub::ProjectLock::Result::Held);
    EXPECT_EQ(third.Acquire(project), hub::ProjectLock::Result::HeldElsewhere);
    EXPECT_EQ(LockFiles().size(), 1u);
    ::close(late);

    // Handing the lock on keeps the file; the last holder's release removes it.
    hub::ProjectLock moved(std::move(second));
    EXPECT_EQ(LockFiles().size(), 1u);
    moved.Release();
    EXPECT_TRUE(LockFiles().empty());
}
