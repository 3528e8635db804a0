#include "platform/SharedLibrary.h"

#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(incB(), 1);
}

TEST(SharedLibrary, FailuresAreReportedAsText) {
    platform::SharedLibrary lib;
    std::string error;
    EXPECT_FALSE(lib.Load("libPlatformProbeA.so", &error));
    EXPECT_EQ(error, "Library path is not absolute: libPlatformProbeA.so");
    EXPECT_FALSE(lib.LoadFromFolder(platform::ExecutableFolder(), "NoSuchLibrary", &error));
    EXPECT_NE(error.find("Can not load library "), std::string::npos);
    EXPECT_NE(error.find("libNoSuchLibrary.so"), std::string::npos);

    ASSERT_TRUE(lib.LoadFromFolder(platform::ExecutableFolder(), "PlatformProbeA", &error));
    EXPECT_EQ(lib.Symbol("NoSuchFunction", &error), nullptr);
    EXPECT_EQ(error.rfind("Function NoSuchFunction not found in ", 0), 0u);
}

TEST(SharedLibrary, FileNames) {
    EXPECT_EQ(platform::SharedLibraryFileName("Sectext"), "libSectext.so");
    EXPECT_EQ(platform::SharedLibraryFileName("libX.so"), "libX.so");
}

}  // namespace
