// fieldscope's writers under a file-size limit as a shell's "ulimit -f" sets
// it: each case, a test of the real main window offscreen that cuts a write
// and checks the box (the file's name and "File too large") and the earlier
// file byte for byte, runs again in a process started with SIGXFSZ at its
// default. It passes only where the process goes on past the cut write.
#include "platform/testing/ChildRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WritersUnderLimit, FieldscopesWritersGoOnWithTheSignalAtItsDefault) {
    const std::string window = VIEWER_WINDOW_TESTS, tools = VIEWER_TOOLS_LAMP_TESTS, media = "/proc/self/exe";
    const struct {
        const char *writer;
        const std::string &program;
        const char *test;
    } cases[] = {
        {"work streams, results opened before any other write", window, "SettledSettingsTest.ResultsOpenedUnderALimitLeaveNothingBesideThem"},
        {"work streams, other results opened", window,
         "MainWindowTest.AWorkFolderThatRefusesTheReadToldOnceKeepsTheShownResults"},
        {"work streams, the automatic reload", window,
         "AutoReloadTest.AWorkFolderThatRefusesTheReloadToldOnceKeepsTheResults"},
        {"work streams, a category chosen", window, "ViewFilesTest.AWorkFolderThatRefusesAStreamKeepsWhatIsShown"},
        {"view and model files", window, "ViewFilesTest.SavingAViewOrAModelKeepsLinksModesAndTheGoodFile"},
        {"reports", window, "MainWindowTest.TheReportsPrintAndSaveKeepTheGoodFileWhenCut"},
        {"pictures", media, "MainAnimation.ACutPictureKeepsTheEarlierOne"},
        {"AVI", media, "MainAnimation.AnAbortedRecordingKeepsTheEarlierAnimation"},
        {"value lists", tools, "Probe2dTest.ACutValuesListKeepsTheEarlierList"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.writer);
        const platform::testing::ChildEnd end = platform::testing::RunTestInChild(c.program, c.test);
        platform::testing::ExpectChildPassed(end);
        // The filter named a test that ran.
        EXPECT_NE(end.output.find("[  PASSED  ] 1 test"), std::string::npos) << end.output;
    }
}

}  // namespace
