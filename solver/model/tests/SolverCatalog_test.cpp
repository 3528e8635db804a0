/*
 * Checks the message catalog and the text that reaches the host callback. The fixture fills the
 * catalog of the module log, empties the shared line list and installs Capture, which appends each
 * line it receives; a test then reports something and compares the list. Capture takes the lock
 * because reports may come from several threads, while the tests read the list without it and so
 * must do that only when no thread is reporting.
 */
#include "solver/model/SolverCatalog.h"

#include "phosphor/services/LogMaster.h"
#include "phosphor/services/Module.h"
#include "solver/model/SolverChannel.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex linesLock;
std::vector<std::u16string> lines;

void Capture(const char16_t *line) {
    std::lock_guard<std::mutex> lock(linesLock);
    // Stores a copy of the text, so the pointer needs to be valid only during the call.
    lines.emplace_back(line);
}

class SolverCatalogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FillSolverCatalog(ModuleLog());
        lines.clear();
        SetMessageCallback(Capture);
    }
    // Takes the callback away so that later tests do not write into this list.
    void TearDown() override { SetMessageCallback(nullptr); }
};

TEST_F(SolverCatalogTest, ListsHoldTheCatalog) {
    const TLogMaster &log = ModuleLog();
    // Adding or removing a catalog entry means changing these counts too.
    EXPECT_EQ(log.messages.Count(), 32);
    // "#ER_NSL" has a "%lf" and is refused.
    EXPECT_EQ(log.errors.Count(), 106);
    EXPECT_LT(log.errors.IndexOf(u"#ER_NSL"), 0);
    EXPECT_EQ(log.warnings.Count(), 23);
    // Filling again starts over.
    FillSolverCatalog(ModuleLog());
    // Still 106 and not 212, so a second fill replaces the entries.
    EXPECT_EQ(log.errors.Count(), 106);
}

TEST_F(SolverCatalogTest, ReportsReachTheCallbackExactly) {
    // Selects the function under test. Plain passes kind and text, Texts adds two text arguments
    // for the slots, and Number passes a line number and no kind, so its result is an error
    // whatever the row says.
    enum Route { Plain, Texts, Number };
    struct Case {
        const char *name;
        Route route;
        const char *kind;
        const char16_t *text;
        const char16_t *arg1;
        const char16_t *arg2;
        int number;
        const char16_t *expected;
    };
    // A code here is "#" plus six characters, such as "#ER_IFV", and is looked up only in the list
    // of its kind. An unknown code is still reported by name, and other text goes out as it stands
    // apart from its %ls slots. The kinds ER and WR put "Error: " or "Warning: " in front; MS adds
    // nothing.
    const Case cases[] = {
        {"error code", Plain, "ER", u"#ER_IFV", nullptr, nullptr, 0, u"Error: Invalid file version."},
        {"file argument", Texts, "ER", u"#ER_FOF", u"f.txt", u"", 0, u"Error: Failed to open file f.txt."},
        {"line number", Number, "ER", u"#ER_IFF", nullptr, u"", 12, u"Error: Invalid file format. Line 12."},
        {"closing line", Plain, "MS", u"#ST_+OK", nullptr, nullptr, 0, u"+Ok."},
        {"light power, not efficiency", Texts, "ER", u"#IV0307", u"d1", u"5", 0,
         u"Error: Invalid value for diod 'd1' light power (Power=5)."},
        {"two arguments", Texts, "MS", u"#ST0083", u"3", u"4", 0, u"Number of elements: 3, 4."},
        {"warning list", Texts, "WR", u"#PH1647", u"Conv1", u"", 0,
         u"Warning: Different refractive index of matrix for conversion medium Conv1."},
        {"quotes kept", Plain, "ER", u"#VF1784", nullptr, nullptr, 0, u"Error: Invalid \"Distance Ratio\" parameter."},
        {"plain text", Plain, "ER", u"Failed to create iv-characteristic.", nullptr, nullptr, 0,
         u"Error: Failed to create iv-characteristic."},
        {"unknown code", Plain, "ER", u"#ER_FNF", nullptr, nullptr, 0, u"Error: Error #ER_FNF."},
        {"refused entry", Plain, "ER", u"#ER_NSL", nullptr, nullptr, 0, u"Error: Error #ER_NSL."},
        {"code of another list", Plain, "WR", u"#ER_IFV", nullptr, nullptr, 0, u"Warning: Warning #ER_IFV."},
        {"message list name", Plain, "MS", u"#XX_YYY", nullptr, nullptr, 0, u"Message #XX_YYY."},
        {"nine characters are no code", Plain, "ER", u"#ER_IFVXX", nullptr, nullptr, 0, u"Error: #ER_IFVXX"},
        {"percent signs are text", Plain, "ER", u"Lamp 100%d %s %n %ls.kvr", nullptr, nullptr, 0,
         u"Error: Lamp 100%d %s %n %ls.kvr"},
        {"only %ls slots take arguments", Texts, "WR", u"%ls at 50%% of %s", u"x", u"y", 0,
         u"Warning: x at 50%% of %s"},
        {"slot without argument text", Plain, "ER", u"#ER_SNF", nullptr, nullptr, 0, u"Error: Section  not found."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        if (c.route == Plain)
            SolverReport(c.kind, c.text);
        else if (c.route == Texts)
            SolverReportTexts(c.arg1, c.kind, c.text, c.arg2);
        else
            SolverReportError(c.number, c.text, c.arg2);
        // Fatal, because the next line reads the first entry.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.expected);
    }
}

TEST_F(SolverCatalogTest, ReportsOfTheSharedCodeReachTheHost) {
    // ReportMessage takes either a text or a number as first argument; the number 12 ends up as
    // "N=12" in the second line.
    ReportMessage("WR", u"#PH1647", u"Conv1", u"");
    ReportMessage("ER", u"#ER_OOM", 12, u"double");
    EXPECT_EQ(lines, (std::vector<std::u16string>{
                         u"Warning: Different refractive index of matrix for conversion medium Conv1.",
                         u"Error: Failed to allocate memory for array N=12 of double."}));
}

TEST_F(SolverCatalogTest, UnknownKindAndMissingCallbackSendNothing) {
    // An unknown kind and a null kind are both dropped without a line, even though the code itself
    // exists.
    SolverReport("XX", u"#ER_IFV");
    SolverReport(nullptr, u"#ER_IFV");
    EXPECT_TRUE(lines.empty());
    // From here on there is no receiver, and reporting must simply do nothing.
    SetMessageCallback(nullptr);
    SolverReportTexts(u"a", "ER", u"#ER_FOF", u"b");
    SendMessageText(u"line");
    EXPECT_TRUE(lines.empty());
}

// Ray threads report at the same time: every line is whole and carries its own
// arguments.
TEST_F(SolverCatalogTest, ConcurrentReportsStayWhole) {
    const int nThreads = 8, nReports = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < nReports; ++i) {
                // Gives the names fileA to fileH, one per thread, so a line with another thread's
                // argument or a torn text can be noticed.
                const std::u16string name = u"file" + std::u16string(1, static_cast<char16_t>(u'A' + t));
                SolverReportTexts(name.c_str(), "ER", u"#ER_FOF", u"");
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    // Joining the threads first makes the unlocked reads valid. 8 threads with 200 reports each
    // must give 1600 lines, none lost.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(nThreads * nReports));
    std::set<std::u16string> distinct(lines.begin(), lines.end());
    // A mixed-up line would add a further distinct text to the eight expected ones.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(nThreads));
    // The first 31 characters are the same for all threads; what follows is the thread's letter
    // and the full stop.
    for (const std::u16string &line : distinct)
        EXPECT_EQ(line.substr(0, 31), u"Error: Failed to open file file");
}

}  // namespace
