/*
 * Tests how shared libraries are loaded and bound, and what the wrappers return with and without a
 * library behind them. The loading tests take small fake libraries from the program's folder and
 * check the load state, the entries and the logged message. The section and catalog tests write
 * temporary files with exact bytes and read them back through the sectioned-text wrappers. The
 * function tests use the module's function library, prepared by a fixture from a generated
 * section. The message log, the sectioned-text binding and that function library outlive a single
 * test, so tests set the state they depend on first.
 */
#include "phosphor/services/Binders.h"

#include "phosphor/services/LogMaster.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Sectext.h"
#include "phosphor/tests/TestSupport.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using phosphor_test::ReadFile;
using phosphor_test::TempFolder;
using phosphor_test::U16;
using phosphor_test::WriteFile;

std::string InProgramFolder(const std::string &file) { return platform::ExecutableFolder() + file; }

// The log holds a message that becomes text in Format, after the catalog is filled. The result is
// a copy and tells of the latest message, so call this right after the step under test.
std::u16string LastError() {
    TLogMaster &log = ModuleLog();
    log.FillCatalog();
    log.Format();
    return log.Text().Str();
}

TEST(Binders, LibraryPath) {
    // The part after the last slash of the second argument is replaced by the library name;
    // without a slash the whole argument serves as the folder.
    EXPECT_STREQ(LibraryPath("libDialog.so", "/opt/lucidra/casedeck"), "/opt/lucidra/libDialog.so");
    EXPECT_STREQ(LibraryPath("libDialog.so", "casedeck"), "casedeck/libDialog.so");
    // Both calls return the same pointer, so a later call replaces the earlier result. A caller
    // that needs two paths must copy the first.
    const char *first = LibraryPath("a", "/x/y");
    EXPECT_EQ(first, LibraryPath("b", "/x/y"));
}

TEST(Binders, RequiredEntries) {
    TCommLib comm;
    EXPECT_TRUE(comm.Load(InProgramFolder("libPhosphorFakeComm.so")));
    EXPECT_EQ(comm.LoadState(), TVirtualLib::Bound);
    EXPECT_EQ(comm.FileName().Str(), u"libPhosphorFakeComm.so");
    EXPECT_NE(comm.Entry("CmShowWaitPanel"), nullptr);
    EXPECT_EQ(comm.Entry("CmHalt"), nullptr);  // optional and absent: still bound

    // A missing required entry undoes the whole load: IsLoaded is false and Entry gives null, so
    // no half-bound library can be called.
    TCommLib noWait;
    EXPECT_FALSE(noWait.Load(InProgramFolder("libPhosphorFakeCommNoWait.so")));
    EXPECT_EQ(noWait.LoadState(), TVirtualLib::EntryMissing);
    EXPECT_FALSE(noWait.IsLoaded());
    EXPECT_EQ(noWait.Entry("CmHideWaitPanel"), nullptr);

    TDialogLib dialog;
    EXPECT_TRUE(dialog.Load(InProgramFolder("libPhosphorFakeDialog.so")));
    EXPECT_TRUE(dialog.ReportLoadState());

    TDialogLib missing;
    EXPECT_FALSE(missing.Load(InProgramFolder("libNoSuchDialog.so")));
    EXPECT_EQ(missing.LoadState(), TVirtualLib::LoadFailed);
    EXPECT_FALSE(missing.ReportLoadState());
    EXPECT_EQ(LastError(), u"Library libNoSuchDialog.so not found.");

    // The file exists but lacks the dialog entries. The state is EntryMissing rather than
    // LoadFailed, and the message differs from the one for a file that was not found.
    TDialogLib wrong;
    EXPECT_FALSE(wrong.Load(InProgramFolder("libPhosphorFakeComm.so")));
    EXPECT_EQ(wrong.LoadState(), TVirtualLib::EntryMissing);
    EXPECT_FALSE(wrong.ReportLoadState());
    EXPECT_EQ(LastError(), u"Failed to load library libPhosphorFakeComm.so.");

    TFunctLib notFunctions;
    EXPECT_FALSE(notFunctions.Load(InProgramFolder("libPhosphorFakeDialog.so")));
    EXPECT_EQ(notFunctions.LoadState(), TVirtualLib::EntryMissing);
}

TEST(Binders, UnboundFunctionLibraryDoesNothing) {
    TFunctLib functions;
    EXPECT_EQ(functions.FuncIndex(u"#f"), -1);
    EXPECT_EQ(functions.CompileState(u"#f"), u"Library not found.");
    EXPECT_FALSE(functions.SetGlobalVar(2, u"wl", 1));
    EXPECT_EQ(functions.Execute(1), 0);
    EXPECT_EQ(functions.FunctionList(2), 0);
    // The call string is complete, so the error comes from looking up the function and not from
    // parsing.
    Wstring call(u"Group=2;Funct=#f;N=2;Step=1;Xmin=0;Var=wl;");
    double values[3] = {};
    EXPECT_EQ(std::u16string(functions.EvaluateOnGrid(call, u"", values, 3)),
              u"Function with name #f not found.");
}

TEST(Binders, SectextBindingAndWrappers) {
    // Unbinding first makes the following checks independent of a binding left by an earlier test.
    SectextUnbind();
    EXPECT_FALSE(SectextIsBound());
    // Without a library a valid mode gives 0, while an unknown mode gives -1 with or without one.
    // Callers therefore test for a handle above 0.
    EXPECT_EQ(SectextOpen(u"/tmp/x", u"r"), 0);
    EXPECT_EQ(SectextOpen(u"/tmp/x", u"x"), -1);
    Wbuffer line;
    EXPECT_FALSE(SectextReadLine(line, 1));
    EXPECT_FALSE(FindSection(line, 1, u"#A", u""));
    // An empty section name counts as found without reading a line, which lets ReadBlock start at
    // the current line.
    EXPECT_TRUE(FindSection(line, 1, u"", u""));
    EXPECT_EQ(SectextLineIndex(1), 0);
    // A library without the sectioned-text entries is not bound.
    EXPECT_FALSE(BindSectext(InProgramFolder("libPhosphorFakeComm.so")));
    EXPECT_FALSE(SectextIsBound());
    REQUIRE_SECTEXT();
    EXPECT_TRUE(SectextIsBound());
    // A second bind keeps the library.
    EXPECT_TRUE(BindSectext("/no/such/library.so"));
    EXPECT_EQ(SectextOpen(u"/tmp/x", u"x"), -1);

    const std::string path = TempFolder() + "lines.txt";
    WriteFile(path, "first\r\n%Data\r\none\r\n  two  \r\n#End\r\nafter\r\n%END\r\n");
    int file = SectextOpen(U16(path).c_str(), u"r");
    ASSERT_GT(file, 0);
    Wstrings lines;
    EXPECT_TRUE(lines.ReadBlock(file, u"%Data", u"#End"));
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(std::u16string(lines.Text(1)), u"  two  ");
    // ReadBlock has consumed "#End", so the search goes on from the next line and finds "after".
    // The search for "never" then runs to the end of the file.
    EXPECT_TRUE(FindSection(line, file, u"after", u""));
    EXPECT_FALSE(FindSection(line, file, u"never", u""));
    SectextClose(file);
    EXPECT_FALSE(lines.ReadBlock(0, u"", u""));
    // A block whose end line is missing is cut short.
    Wstrings cut;
    file = SectextOpen(U16(path).c_str(), u"r");
    EXPECT_FALSE(cut.ReadBlock(file, u"%Data", u"#Missing"));
    SectextClose(file);
    // The lines read before the failure stay in the list: "one", "  two  ", "#End", "after" and
    // "%END" make 5.
    EXPECT_EQ(cut.Count(), 5);
    file = SectextOpen(U16(path).c_str(), u"r");
    EXPECT_FALSE(cut.ReadBlock(file, u"%Nothing", u""));
    SectextClose(file);

    file = SectextOpen(U16(path).c_str(), u"w");
    EXPECT_TRUE(lines.WriteBlock(file, u"%Block", u"%END"));
    SectextClose(file);
    EXPECT_EQ(ReadFile(path), "%Block\r\none\r\n  two  \r\n%END\r\n");
    EXPECT_TRUE(SectextClearFile(U16(path).c_str()));
    EXPECT_EQ(ReadFile(path), "");

    // A FindSection gives up at a stop text of 2+ characters.
    WriteFile(path, "a\r\n#END\r\n#Wanted\r\n");
    file = SectextOpen(U16(path).c_str(), u"r");
    // The first search stops at "#END" and fails. The stop line is consumed, so the same search
    // repeated starts behind it and succeeds.
    EXPECT_FALSE(FindSection(line, file, u"#Wanted", u"#END"));
    EXPECT_TRUE(FindSection(line, file, u"#Wanted", u"#END"));
    SectextClose(file);
}

TEST(Binders, CatalogListsAsBlocks) {
    REQUIRE_SECTEXT();
    WStringParams charts;
    charts.SetName(0, u"Charts");
    charts.Reset(2);
    // The code ends at the first "=", so "A=x=1;" is stored as code "A" with text "x=1;".
    charts.Add(u"A=x=1;");
    charts.Add(u"B=y=2;");
    const std::string path = TempFolder() + "charts.txt";
    int file = SectextOpen(U16(path).c_str(), u"w");
    EXPECT_TRUE(charts.Write(file, u"#ChartSett", u"#End"));
    SectextClose(file);
    EXPECT_EQ(ReadFile(path), "#ChartSett\r\nCharts=2;\r\nA=x=1;\r\nB=y=2;\r\n#End\r\n");

    // "bad line" has no "=" and "C=%d" has a "%" outside "%ls", which makes the 2 ignored lines of
    // the report. The comment line is not counted, and B moves up to index 1 because refused lines
    // leave no gap.
    WriteFile(path, "#ChartSett\r\n// a comment\r\nCharts=3;\r\nA=x=1;\r\nbad line\r\nC=%d\r\nB=y=2;\r\n#End\r\n");
    WStringParams read;
    read.SetName(0, u"Charts");
    Wstring report;
    file = SectextOpen(U16(path).c_str(), u"r");
    EXPECT_TRUE(read.Read(file, u"#ChartSett", u"#End", report));
    SectextClose(file);
    EXPECT_EQ(report.Str(), u"Charts: capacity=3, items=2, ignored=2.");
    EXPECT_EQ(read.IndexOf(u"B"), 1);

    EXPECT_FALSE(read.Read(0, u"#ChartSett", u"#End", report));
    EXPECT_EQ(report.Str(), u"Charts: failed to open file.");
    WStringParams unnamed;
    EXPECT_FALSE(unnamed.Read(1, u"", u"", report));
    EXPECT_EQ(report.Str(), u"Name not specified.");
}

class FunctionLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        // The lists go to function groups by position: the first to group 2, the fourth to group
        // 5. "Broken" does not compile and "NanF" compiles but has no valid value, for the error
        // cases below.
        std::string section = phosphor_test::FunctionsSection(
            {"Lin=2*wl + T", "NanF=sqrt(-1)", "Broken=wl+"}, {}, {}, {"Quench=T/1000"}, {});
        // Group 8 (wl, T, I) gets a function of its own.
        section.replace(section.find("Variables=wl;T;I;\r\nFunctions=0;\r\n"),
                        std::string("Variables=wl;T;I;\r\nFunctions=0;\r\n").size(),
                        "Variables=wl;T;I;\r\nFunctions=1;\r\n#FUNCTION\r\nName=Spec\r\nBody=1000*I+T\r\n#END\r\n");
        REQUIRE_FUNCTIONS(section);
    }
};

TEST_F(FunctionLibrary, EvaluatesOnGridsAndAtAbscissae) {
    TFunctLib &functions = ModuleFunctLib();
    double values[5] = {};
    // N counts steps, so N=4 writes 5 values, at 1, 1.5, 2, 2.5 and 3. With T=10 the ends are
    // 2*1+10=12 and 2*3+10=16. The step also shows that a decimal comma is accepted.
    Wbuffer call(u"Group=2;Funct=#Lin;N=4;Step=0,5;Xmin=1;Var=wl;");
    EXPECT_EQ(std::u16string(functions.EvaluateOnGrid(call, u"T=10;", values, 5)), u"");
    EXPECT_DOUBLE_EQ(values[0], 12);
    EXPECT_DOUBLE_EQ(values[4], 16);

    const double x[3] = {5, 7, 100};
    Wbuffer at(u"Group=2;Funct=#Lin;N=2;Var=wl;");
    EXPECT_EQ(std::u16string(functions.EvaluateAt(at, u"T=0;", x, values, 3)), u"");
    EXPECT_DOUBLE_EQ(values[2], 200);

    // Further variables: each closed pair is set; a last pair without ";" is not.
    Wbuffer spec(u"Group=8;Funct=#Spec;N=0;Step=1;Xmin=450;Var=wl;");
    EXPECT_EQ(std::u16string(functions.EvaluateOnGrid(spec, u"T=300;I=0.35;", values, 1)), u"");
    EXPECT_DOUBLE_EQ(values[0], 650);
    EXPECT_EQ(std::u16string(functions.EvaluateOnGrid(spec, u"T=300;I=0.5", values, 1)), u"");
    EXPECT_DOUBLE_EQ(values[0], 650);

    struct Case {
        const char16_t *call;
        const char16_t *variables;
        const char16_t *error;
    };
    // The first three rows fail on the call string: no Step, N=40 needing 41 values where 5 fit,
    // and a negative N. The others pass that check and fail on the function, its compilation, a
    // variable or the value.
    const Case cases[] = {
        {u"Group=2;Funct=#Lin;N=4;Xmin=1;Var=wl;", u"", u"Invalid parametr string."},
        {u"Group=2;Funct=#Lin;N=40;Step=1;Xmin=1;Var=wl;", u"", u"Invalid parametr string."},
        {u"Group=2;Funct=#Lin;N=-1;Step=1;Xmin=1;Var=wl;", u"", u"Invalid parametr string."},
        {u"Group=2;Funct=#None;N=4;Step=1;Xmin=1;Var=wl;", u"", u"Function with name #None not found."},
        {u"Group=2;Funct=#Broken;N=4;Step=1;Xmin=1;Var=wl;", u"", u"Function #Broken not compiled."},
        {u"Group=2;Funct=#Lin;N=4;Step=1;Xmin=1;Var=r;", u"", u"Variable r not found."},
        {u"Group=2;Funct=#Lin;N=4;Step=1;Xmin=1;Var=wl;", u"T=1;q=2;", u"Variable q not found."},
        {u"Group=2;Funct=#NanF;N=4;Step=1;Xmin=1;Var=wl;", u"", u"Invalid value of function #NanF."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(phosphor_test::U8(c.call));
        Wbuffer p(c.call);
        EXPECT_EQ(std::u16string(functions.EvaluateOnGrid(p, c.variables, values, 5)), c.error);
    }
}

TEST_F(FunctionLibrary, NameListIsCachedByGroupAndChanges) {
    TFunctLib &functions = ModuleFunctLib();
    // Clearing the cache makes the first FunctionList call refill the list whatever an earlier
    // test asked for.
    functions.ResetNameCache();
    EXPECT_EQ(functions.FunctionList(2), 1);
    ASSERT_EQ(functions.Names().Count(), 3);
    EXPECT_EQ(std::u16string(functions.Names().Text(0)), u"#Lin");
    // A result of 1 means that the names were read anew and 0 that the cached ones still hold.
    // Another group forces a new reading that replaces the list.
    EXPECT_EQ(functions.FunctionList(2), 0);
    EXPECT_EQ(functions.FunctionList(5), 1);
    ASSERT_EQ(functions.Names().Count(), 1);
    EXPECT_EQ(std::u16string(functions.Names().Text(0)), u"#Quench");
}

TEST(Binders, CurvebankHasTheSameEntries) {
#if defined(PHOSPHOR_HAVE_CURVEBANK)
    TFunctLib curvebank;
    EXPECT_TRUE(curvebank.Load(InProgramFolder("libCurvebank.so")));
    EXPECT_EQ(curvebank.LoadState(), TVirtualLib::Bound);
    // A bound library answers 0 for an unknown function, unlike the -1 of an unbound one.
    EXPECT_EQ(curvebank.FuncIndex(u"#Nothing"), 0);
    EXPECT_EQ(curvebank.NChanges(), 0);
#else
    GTEST_SKIP() << "libCurvebank.so is not built";
#endif
}

}  // namespace
