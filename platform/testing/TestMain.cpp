// GoogleTest main for tests without Qt: the process works in folders of its own.
#include "platform/FileSizeSignal.h"
#include "platform/testing/PrivateFolders.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    platform::IgnoreFileSizeSignal();
    platform::testing::UsePrivateFolders();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
