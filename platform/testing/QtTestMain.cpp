// GoogleTest main for tests that need a QApplication (widgets, off-screen drawing).
// The tests run on the offscreen platform unless the caller chose another, in
// folders of their own.
#include "platform/FileSizeSignal.h"
#include "platform/testing/PrivateFolders.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
// The leak check crashes in the runtime itself when it scans the thread storage
// of Qt's plugins, loaded at run time; without that scan it can only report
// more. Only here: elsewhere the scan must stay, as OpenMP keeps its thread pool
// in the main thread's storage to the end.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_options() { return "use_tls=0"; }
#endif

int main(int argc, char **argv) {
    platform::IgnoreFileSizeSignal();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::testing::UsePrivateFolders();
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
