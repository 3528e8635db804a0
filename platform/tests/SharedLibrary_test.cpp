/*
 * Loads two probe libraries from the test program's own folder and calls their exports through
 * typed function pointers, to show which state each library has for itself and which the whole
 * process shares. A named pipe, its reading end held open here, shows whether a writer is left.
 * The other tests check the error texts and the file names made from library names.
 */
#include "platform/SharedLibrary.h"

#include "platform/Clock.h"
#include "platform/KeptPipes.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

using IncrementFn = int (*)();

TEST(SharedLibrary, SameExportsKeepSeparateState) {
    const std::string folder = platform::ExecutableFolder();
    platform::SharedLibrary a, b;
    std::string error;
    ASSERT_TRUE(a.LoadFromFolder(folder, "PlatformProbeA", &error)) << error;
    ASSERT_TRUE(b.LoadFromFolder(folder, "PlatformProbeB", &error)) << error;
    auto incA = a.Function<IncrementFn>("ProbeIncrement", &error);
    auto incB = b.Function<IncrementFn>("ProbeIncrement", &error);
    ASSERT_TRUE(incA && incB) << error;
    EXPECT_EQ(incA(), 1);
    EXPECT_EQ(incA(), 2);
    // Were both names bound to one counter, this third call would return 3.
    EXPECT_EQ(incB(), 1);
}

// The platform code is linked into every library, yet what must be one per
// process is: a tick source installed here is the clock of both libraries,
// and the write end that a check here keeps for a pipe is the one a library's
// write takes, in whichever library; what a run did not take it closes.
TEST(SharedLibrary, PlatformStateIsOnePerProcess) {
    const std::string folder = platform::ExecutableFolder();
    platform::SharedLibrary a, b;
    std::string error;
    ASSERT_TRUE(a.LoadFromFolder(folder, "PlatformProbeA", &error)) << error;
    ASSERT_TRUE(b.LoadFromFolder(folder, "PlatformProbeB", &error)) << error;
    using TicksFn = unsigned (*)();
    using TakesFn = bool (*)(const char *);
    auto ticksA = a.Function<TicksFn>("ProbeTicks", &error);
    auto ticksB = b.Function<TicksFn>("ProbeTicks", &error);
    auto takesA = a.Function<TakesFn>("ProbeTakesPipeEnd", &error);
    auto takesB = b.Function<TakesFn>("ProbeTakesPipeEnd", &error);
    ASSERT_TRUE(ticksA && ticksB && takesA && takesB) << error;
    {
        platform::ScopedTickSource fixed([] { return 4242u; });
        EXPECT_EQ(ticksA(), 4242u);
        EXPECT_EQ(ticksB(), 4242u);
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "KeptPipe.XXXXXX").string();
    // mkdtemp writes the folder's final name over the X letters, so the pattern must be a writable
    // string.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string pipe = pattern + "/results.ies";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // Without O_NONBLOCK this open would wait for a writer. It also makes the reads below tell two
    // states apart: -1 while a writer is open but has sent nothing, 0 when none is.
    const int reading = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    char byte;
    // Each library in turn must take an end that this program's own check kept, and must have
    // closed it when the call returns.
    for (auto *takes : {takesA, takesB}) {
        ASSERT_EQ(platform::SafeFile::Refusal(pipe), "");
        EXPECT_EQ(::read(reading, &byte, 1), -1) << "the checked end is kept open";
        EXPECT_TRUE(takes(pipe.c_str()));
        EXPECT_EQ(::read(reading, &byte, 1), 0) << "no writer left";
    }
    // This time no library takes the end, so closing the kept ends must drop the last writer and
    // leave takesA nothing to find.
    ASSERT_EQ(platform::SafeFile::Refusal(pipe), "");
    platform::CloseKeptPipeEnds();
    EXPECT_EQ(::read(reading, &byte, 1), 0) << "no writer left";
    EXPECT_FALSE(takesA(pipe.c_str()));
    ::close(reading);
    std::filesystem::remove_all(pattern);
}

TEST(SharedLibrary, FailuresAreReportedAsText) {
    platform::SharedLibrary lib;
    std::string error;
    // The dynamic loader would look up a bare file name in its search path, so only absolute paths
    // are accepted.
    EXPECT_FALSE(lib.Load("libPlatformProbeA.so", &error));
    EXPECT_EQ(error, "Library path is not absolute: libPlatformProbeA.so");
    EXPECT_FALSE(lib.LoadFromFolder(platform::ExecutableFolder(), "NoSuchLibrary", &error));
    EXPECT_NE(error.find("Can not load library "), std::string::npos);
    EXPECT_NE(error.find("libNoSuchLibrary.so"), std::string::npos);

    ASSERT_TRUE(lib.LoadFromFolder(platform::ExecutableFolder(), "PlatformProbeA", &error));
    EXPECT_EQ(lib.Symbol("NoSuchFunction", &error), nullptr);
    // Finding the text at position 0 tests the beginning only; the library's path after it depends
    // on the build folder.
    EXPECT_EQ(error.rfind("Function NoSuchFunction not found in ", 0), 0u);
}

TEST(SharedLibrary, FileNames) {
    EXPECT_EQ(platform::SharedLibraryFileName("Sectext"), "libSectext.so");
    EXPECT_EQ(platform::SharedLibraryFileName("libX.so"), "libX.so");
}

}  // namespace
