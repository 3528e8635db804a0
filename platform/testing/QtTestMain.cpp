// GoogleTest main for tests that need a QApplication (widgets, off-screen drawing).
// The tests run on the offscreen platform unless the caller chose another, in
// folders of their own.
#include "platform/FileSizeSignal.h"
#include "platform/testing/PrivateFolders.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char **argv) {
    platform::IgnoreFileSizeSignal();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::testing::UsePrivateFolders();
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
