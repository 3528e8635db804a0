/*
 * Checks the user-function engine through the C entries of two libraries, Functions and Curvebank,
 * without opening an editor. A typical test declares groups, writes a "%Functions" section to a
 * temporary folder, loads it, sets group variables and evaluates functions by index. Variables
 * belong to a library's group and keep their values between calls, so setting and evaluating form
 * one step that concurrent callers must lock together. The remaining tests cover the exact text of
 * saved sections, the refusal of malformed ones, and the errors of functions that do not compile.
 */
#include "outside/tests/OutsideTesting.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace outside_testing;

// One of the two user-function libraries as its binders see it.
struct FnLibrary {
    // Each FnLibrary has its own handle and its own pointers, so one test can hold Functions and
    // Curvebank side by side and compare their state.
    platform::SharedLibrary library;
    std::int32_t (*FnAddGroup)(const char16_t *, const char16_t *) = nullptr;
    std::int32_t (*FnGetNChanges)() = nullptr;
    std::int32_t (*FnCompile)() = nullptr;
    const char16_t *(*FnIsFuncCompiled)(const char16_t *) = nullptr;
    std::int32_t (*FnGetFuncIndex)(const char16_t *) = nullptr;
    std::int32_t (*FnSetGlobalVar)(std::int32_t, const char16_t *, double) = nullptr;
    double (*FnExecuteByIndex)(std::int32_t) = nullptr;
    const char16_t *(*FnFuncListByGroup)(std::int32_t) = nullptr;
    std::int32_t (*FnLoadFromFile)(const char16_t *, const char16_t *) = nullptr;
    std::int32_t (*FnSaveToFile)(const char16_t *, const char16_t *) = nullptr;
    std::int32_t (*FnClear)() = nullptr;
    std::int32_t (*FnStorePrjFileExt)(const char16_t *) = nullptr;
    std::int32_t (*FnSetActiveLayout)(std::int32_t) = nullptr;
    std::int32_t (*FnShowFuncEditor)(void *) = nullptr;
    std::int32_t (*FnShowFuncEditorModal)(void *) = nullptr;
    std::int32_t (*FnCloseFuncEditor)() = nullptr;

    void Load(const std::string &name) {
        LoadLibrary(library, name);
// The type comes from the member itself, so a signature is written once, at its declaration, and
// the entry name is taken from the member's name.
#define BIND(entry) entry = Entry<decltype(entry)>(library, #entry)
        BIND(FnAddGroup);
        BIND(FnGetNChanges);
        BIND(FnCompile);
        BIND(FnIsFuncCompiled);
        BIND(FnGetFuncIndex);
        BIND(FnSetGlobalVar);
        BIND(FnExecuteByIndex);
        BIND(FnFuncListByGroup);
        BIND(FnLoadFromFile);
        BIND(FnSaveToFile);
        BIND(FnClear);
        BIND(FnStorePrjFileExt);
        BIND(FnSetActiveLayout);
        BIND(FnShowFuncEditor);
        BIND(FnShowFuncEditorModal);
        BIND(FnCloseFuncEditor);
#undef BIND
    }

    // The eight groups in the hub's declaration order; group numbers 1..8 are
    // then: 1 x;y;T  2 wl;T  3 fi;g  4 fi;wl  5 T  6 r  7 I;T  8 wl;T;I.
    void DeclareHubGroups() {
        const char16_t *groups[][2] = {
            {u"2;Materials", u"x;y;T;"}, {u"0;Wavelength", u"wl;T;"}, {u"3;Diagram", u"fi;g;"},
            {u"4;Diagram", u"fi;wl;"},   {u"5;Temperature", u"T;"},  {u"6;Distribution", u"r;"},
            {u"1;Characteristic", u"I;T;"}, {u"7;Spectrum", u"wl;T;I;"}};
        // The returned number is the position in the order of declaration, not the id in front of
        // the semicolon: "2;Materials" becomes group 1 and "0;Wavelength" group 2. The expectation
        // holds for a library that has no groups yet.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(FnAddGroup(groups[i][0], groups[i][1]), i + 1);
    }

    // True only for a return of exactly 1. The temporary path string lives until the call has
    // returned, so its pointer is valid throughout.
    bool Load(const TempFolder &folder, const std::string &file, const char16_t *section = u"%Functions") {
        return FnLoadFromFile(folder.File16(file).c_str(), section) == 1;
    }
    bool Save(const TempFolder &folder, const std::string &file, const char16_t *section = u"%Functions") {
        return FnSaveToFile(folder.File16(file).c_str(), section) == 1;
    }
    std::int32_t Index(const std::u16string &name) { return FnGetFuncIndex(name.c_str()); }
    // Empty for a function that compiled, otherwise the error message, also when no function has
    // the name.
    std::string CompileState(const std::u16string &name) { return Text(FnIsFuncCompiled(name.c_str())); }
};

// A section in the hub's groups: linear and quadratic functions of T, a
// wavelength function and a spectrum function.
const std::string HubSection =
    "%Functions\r\n"
    "Version=1;\r\n"
    "Groups=8;\r\n"
    "#GROUP\r\nText=2;Materials\r\nVariables=x;y;T;\r\nFunctions=0;\r\n#END\r\n"
    "#GROUP\r\nText=0;Wavelength\r\nVariables=wl;T;\r\nFunctions=1;\r\n"
    "#FUNCTION\r\nName=nGlass\r\nBody=1.5 + 4200/wl^2 + 1e-5*(T-300)\r\n#END\r\n#END\r\n"
    "#GROUP\r\nText=3;Diagram\r\nVariables=fi;g;\r\nFunctions=0;\r\n#END\r\n"
    "#GROUP\r\nText=4;Diagram\r\nVariables=fi;wl;\r\nFunctions=0;\r\n#END\r\n"
    "#GROUP\r\nText=5;Temperature\r\nVariables=T;\r\nFunctions=2;\r\n"
    "#FUNCTION\r\nName=Tlin\r\nBody=400-0.1*T\r\n#END\r\n"
    "#FUNCTION\r\nName=Tsq\r\nBody=T^2\r\n#END\r\n#END\r\n"
    "#GROUP\r\nText=6;Distribution\r\nVariables=r;\r\nFunctions=0;\r\n#END\r\n"
    "#GROUP\r\nText=1;Characteristic\r\nVariables=I;T;\r\nFunctions=0;\r\n#END\r\n"
    "#GROUP\r\nText=7;Spectrum\r\nVariables=wl;T;I;\r\nFunctions=1;\r\n"
    "#FUNCTION\r\nName=Spec\r\nBody=I*exp(-((wl-450)/20)^2)\r\n#END\r\n#END\r\n"
    "%END\r\n";

class FunctionsTest : public ::testing::Test {
  protected:
    // A fatal failure inside Load would end only Load; the macro carries it on to SetUp, so the
    // test body does not run with null pointers.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(fn.Load("Functions")); }
    FnLibrary fn;
    TempFolder folder;
};

TEST_F(FunctionsTest, EveryEntryTheBindersAndTheHubCallResolves) {
    const std::vector<const char *> names = {
        // the phosphor library's binding (all required)
        "FnShowFuncEditor", "FnAddGroup", "FnGetNChanges", "FnCompile", "FnIsFuncCompiled",
        "FnGetFuncIndex", "FnSetGlobalVar", "FnExecuteByIndex", "FnFuncListByGroup",
        "FnLoadFromFile", "FnSaveToFile", "FnSetActiveLayout", "FnShowFuncEditorModal",
        // and what the hub calls besides
        "FnClear", "FnStorePrjFileExt", "FnCloseFuncEditor"};
    // The names are looked up in both libraries, since a binder may be given either one and
    // expects the same entries.
    for (const char *library : {"Functions", "Curvebank"}) {
        platform::SharedLibrary lib;
        ASSERT_NO_FATAL_FAILURE(LoadLibrary(lib, library));
        for (const char *name : names)
            EXPECT_NE(lib.Symbol(name), nullptr) << library << " " << name;
    }
    // The editor comes with the GUI: these show nothing.
    EXPECT_EQ(fn.FnShowFuncEditor(nullptr), 0);
    EXPECT_EQ(fn.FnShowFuncEditorModal(nullptr), 0);
    EXPECT_EQ(fn.FnCloseFuncEditor(), 0);
    EXPECT_EQ(fn.FnSetActiveLayout(1), 1);
    EXPECT_EQ(fn.FnStorePrjFileExt(u"*.kvr"), 1);
}

TEST_F(FunctionsTest, EvaluatesByIndexWithGlobalVariables) {
    fn.DeclareHubGroups();
    WriteBytes(folder.File("p.kvr"), HubSection);
    ASSERT_TRUE(fn.Load(folder, "p.kvr"));
    EXPECT_EQ(fn.FnCompile(), 1);

    // Names are passed as parameter strings hold them, with their "#".
    const std::int32_t tlin = fn.Index(u"#Tlin");
    ASSERT_GT(tlin, 0);
    // The leading "#" is optional in a lookup: both spellings give the same index.
    EXPECT_EQ(fn.Index(u"Tlin"), tlin);
    EXPECT_EQ(fn.CompileState(u"#Tlin"), "");
    EXPECT_EQ(fn.FnSetGlobalVar(5, u"T", 300.0), 1);
    // 400 - 0.1*300 = 370.
    EXPECT_DOUBLE_EQ(fn.FnExecuteByIndex(tlin), 370.0);
    EXPECT_DOUBLE_EQ(fn.FnExecuteByIndex(fn.Index(u"#Tsq")), 90000.0);

    // Each group has its own variables: T of group 2 is not T of group 5.
    const std::int32_t glass = fn.Index(u"#nGlass");
    EXPECT_EQ(fn.FnSetGlobalVar(2, u"wl", 600.0), 1);
    EXPECT_EQ(fn.FnSetGlobalVar(2, u"T", 400.0), 1);
    // With wl = 600 and T = 400 the terms are 1.5, 4200/360000 = 0.011667 and 1e-5*100 = 0.001,
    // about 1.512667 in all. The expected value is written in the order of the body's terms.
    EXPECT_DOUBLE_EQ(fn.FnExecuteByIndex(glass), 1.5 + 4200.0 / 360000.0 + 1e-5 * 100.0);
    // Group 2 now has T = 400; Tlin would give 360 if the two groups shared the variable.
    EXPECT_DOUBLE_EQ(fn.FnExecuteByIndex(tlin), 370.0);

    // The spectrum group with the current I (group 8, as the conversion test uses it).
    EXPECT_EQ(fn.FnSetGlobalVar(8, u"wl", 450.0), 1);
    EXPECT_EQ(fn.FnSetGlobalVar(8, u"I", 0.35), 1);
    EXPECT_DOUBLE_EQ(fn.FnExecuteByIndex(fn.Index(u"#Spec")), 0.35);

    // Names come in the order of the file, each closed by a semicolon; an empty group and a number
    // past the last group both give an empty text.
    EXPECT_EQ(Text(fn.FnFuncListByGroup(5)), "Tlin;Tsq;");
    EXPECT_EQ(Text(fn.FnFuncListByGroup(1)), "");
    EXPECT_EQ(Text(fn.FnFuncListByGroup(9)), "");

    // Refused variables and groups.
    EXPECT_EQ(fn.FnSetGlobalVar(5, u"wl", 1.0), 0);
    EXPECT_EQ(fn.FnSetGlobalVar(0, u"T", 1.0), 0);
    EXPECT_EQ(fn.FnSetGlobalVar(9, u"T", 1.0), 0);
    EXPECT_EQ(fn.FnSetGlobalVar(5, nullptr, 1.0), 0);
}

TEST_F(FunctionsTest, GridEvaluationMatchesPointEvaluations) {
    fn.DeclareHubGroups();
    WriteBytes(folder.File("p.kvr"), HubSection);
    ASSERT_TRUE(fn.Load(folder, "p.kvr"));
    const std::int32_t glass = fn.Index(u"#nGlass");
    ASSERT_GT(glass, 0);

    // The binders' grid evaluation: further variables first, then the running
    // variable over Xmin + i*Step, i = 0..N.
    const int n = 900;
    // The grid runs from wl = 100 to wl = 1000 in 901 points, both ends included, hence the n + 1
    // elements.
    const double xMin = 100.0, step = 1.0;
    ASSERT_EQ(fn.FnSetGlobalVar(2, u"T", 350.0), 1);
    std::vector<double> grid(n + 1);
    for (int i = 0; i <= n; ++i) {
        fn.FnSetGlobalVar(2, u"wl", xMin + i * step);
        grid[i] = fn.FnExecuteByIndex(glass);
    }
    // Point by point in the other order, and against the closed form.
    for (int i = n; i >= 0; --i) {
        const double wl = xMin + i * step;
        fn.FnSetGlobalVar(2, u"wl", wl);
        // Compared for exact equality: the same variables must give the same bits whatever was
        // evaluated before, so a value left over from the neighbouring point would show. The
        // closed form below needs a tolerance, because its operations may round differently; its
        // 50 is T - 300 = 350 - 300.
        ASSERT_EQ(fn.FnExecuteByIndex(glass), grid[i]) << wl;
        EXPECT_NEAR(grid[i], 1.5 + 4200.0 / (wl * wl) + 1e-5 * 50.0, 1e-14);
    }

    // The same grid from several threads at once, each holding the caller's lock
    // around setting and evaluating (as the solver's ray loop does), while other
    // threads evaluate a function whose variable nobody changes.
    ASSERT_EQ(fn.FnSetGlobalVar(5, u"T", 300.0), 1);
    const std::int32_t tlin = fn.Index(u"#Tlin");
    std::mutex callerLock;
    // Sized in full beforehand, one row for each thread. A thread writes only its own row and its
    // own counter, so these need no lock.
    std::vector<std::vector<double>> results(4, std::vector<double>(n + 1));
    std::vector<int> wrongTlin(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop goes on changing `t` after the
        // thread has started.
        threads.emplace_back([&, t] {
            for (int i = 0; i <= n; ++i) {
                {
                    // The lock covers both calls. If it were released between them, another thread
                    // could set wl to its own point and this evaluation would return the value for
                    // the wrong wavelength.
                    std::lock_guard lock(callerLock);
                    fn.FnSetGlobalVar(2, u"wl", xMin + i * step);
                    results[t][i] = fn.FnExecuteByIndex(glass);
                }
                // Mismatches are counted and judged after the join, which gives one report for a
                // thread instead of up to 901.
                wrongTlin[t] += fn.FnExecuteByIndex(tlin) != 370.0;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(results[t], grid) << "thread " << t;
        EXPECT_EQ(wrongTlin[t], 0) << "thread " << t;
    }
}

TEST_F(FunctionsTest, SectionRoundTripsExactly) {
    // Two groups; texts with the escaped characters: a percent sign, a backslash
    // and a line break inside a body, blanks at the ends of a body.
    const std::string section =
        "%Functions\r\n"
        "Version=1;\r\n"
        "Groups=2;\r\n"
        "#GROUP\r\nText=5;Temperature\r\nVariables=T;\r\nFunctions=2;\r\n"
        "#FUNCTION\r\nName=Tlin\r\nBody=400-0.1*T\r\n#END\r\n"
        "#FUNCTION\r\nName=Odd name \xC3\xA4\r\nBody= T\\n+ 1 \\p\\\\ \r\n#END\r\n#END\r\n"
        "#GROUP\r\nText=6;Distribution \\p\r\nVariables=r;\r\nFunctions=1;\r\n"
        "#FUNCTION\r\nName=Gauss\r\nBody=exp(-(r-2)^2)\r\n#END\r\n#END\r\n"
        "%END\r\n";
    // Sections before and after the wanted one show that the reader finds it by name and stops at
    // its own "%END".
    WriteBytes(folder.File("in.kvr"), "%Geometry\r\nstuff\r\n%END\r\n" + section + "%Materials\r\n%END\r\n");

    // Into a library without declared groups: the file's groups are taken as they are.
    FnLibrary curvebank;
    ASSERT_NO_FATAL_FAILURE(curvebank.Load("Curvebank"));
    ASSERT_TRUE(curvebank.Load(folder, "in.kvr"));
    EXPECT_EQ(Text(curvebank.FnFuncListByGroup(1)), "Tlin;Odd name \xC3\xA4;");
    EXPECT_EQ(Text(curvebank.FnFuncListByGroup(2)), "Gauss;");
    WriteBytes(folder.File("out.kvr"), "%Geometry\r\n%END\r\n");
    ASSERT_TRUE(curvebank.Save(folder, "out.kvr"));
    // The target had another section and no functions: that section stays as it was and the new
    // one follows it.
    EXPECT_EQ(ReadBytes(folder.File("out.kvr")), "%Geometry\r\n%END\r\n" + section);

    // Loading what was saved gives the same functions and the same text again.
    ASSERT_TRUE(curvebank.Load(folder, "out.kvr"));
    ASSERT_TRUE(curvebank.Save(folder, "again.kvr"));
    // again.kvr did not exist before the save, so it holds the section and nothing else.
    EXPECT_EQ(ReadBytes(folder.File("again.kvr")), section);

    // With the hub's groups declared, the file's groups land in theirs by id.
    fn.DeclareHubGroups();
    ASSERT_TRUE(fn.Load(folder, "in.kvr"));
    EXPECT_EQ(Text(fn.FnFuncListByGroup(5)), "Tlin;Odd name \xC3\xA4;");
    EXPECT_EQ(Text(fn.FnFuncListByGroup(6)), "Gauss;");
    // The lookup passes the name as UTF-16 with \xE4, while the file holds the same letter in
    // UTF-8 as \xC3\xA4; a message is expected here because the body does not compile.
    EXPECT_NE(fn.CompileState(u"#Odd name \xE4"), "");  // loaded, though no expression
    fn.FnSetGlobalVar(5, u"T", 2.0);
    EXPECT_DOUBLE_EQ(fn.FnExecuteByIndex(fn.Index(u"#Tlin")), 399.8);

    // The hub's whole section round-trips too.
    WriteBytes(folder.File("hub.kvr"), HubSection);
    ASSERT_TRUE(fn.Load(folder, "hub.kvr"));
    ASSERT_TRUE(fn.Save(folder, "hub2.kvr"));
    // The load replaces the functions of in.kvr: had "Odd name" or "Gauss" stayed in its group,
    // the bytes would differ. Groups without functions are written too, in the order in which they
    // were declared.
    EXPECT_EQ(ReadBytes(folder.File("hub2.kvr")), HubSection);
}

TEST_F(FunctionsTest, MalformedSectionsChangeNothing) {
    fn.DeclareHubGroups();
    WriteBytes(folder.File("good.kvr"), HubSection);
    ASSERT_TRUE(fn.Load(folder, "good.kvr"));
    // Opens a section with one group and stops before its variables, so that each case below can
    // add its own fault. The cases that go wrong earlier, or need two groups, spell out the whole
    // text.
    const std::string head = "%Functions\r\nVersion=1;\r\nGroups=1;\r\n#GROUP\r\nText=5;Temperature\r\n";
    const std::string function = "#FUNCTION\r\nName=F\r\nBody=T\r\n#END\r\n";
    struct Case {
        const char *name;
        std::string text;
    };
    // Each text differs from a valid section in one respect, named by its label. In "count too
    // high", for example, Functions=2 is followed by a single function, so the reader meets "#END"
    // where a second "#FUNCTION" is due.
    const Case cases[] = {
        {"no end", head + "Variables=T;\r\nFunctions=1;\r\n" + function + "#END\r\n"},
        {"count too high", head + "Variables=T;\r\nFunctions=2;\r\n" + function + "#END\r\n%END\r\n"},
        {"count not a number", head + "Variables=T;\r\nFunctions=x;\r\n#END\r\n%END\r\n"},
        {"negative count", head + "Variables=T;\r\nFunctions=-1;\r\n#END\r\n%END\r\n"},
        {"newer version", "%Functions\r\nVersion=2;\r\nGroups=0;\r\n%END\r\n"},
        {"bad escape", head + "Variables=T;\r\nFunctions=1;\r\n#FUNCTION\r\nName=F\r\nBody=\\x\r\n#END\r\n#END\r\n%END\r\n"},
        {"name with #", head + "Variables=T;\r\nFunctions=1;\r\n#FUNCTION\r\nName=#F\r\nBody=T\r\n#END\r\n#END\r\n%END\r\n"},
        {"name twice", head + "Variables=T;\r\nFunctions=2;\r\n" + function + function + "#END\r\n%END\r\n"},
        {"bad variable", head + "Variables=2T;\r\nFunctions=0;\r\n#END\r\n%END\r\n"},
        {"group twice", "%Functions\r\nVersion=1;\r\nGroups=2;\r\n"
                        "#GROUP\r\nText=5;A\r\nVariables=T;\r\nFunctions=0;\r\n#END\r\n"
                        "#GROUP\r\nText=5;B\r\nVariables=T;\r\nFunctions=0;\r\n#END\r\n%END\r\n"},
        {"empty section", "%Functions\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(folder.File("bad.kvr"), c.text);
        EXPECT_FALSE(fn.Load(folder, "bad.kvr"));
        // A section is taken whole or not at all. The functions of good.kvr must still be listed
        // and must still evaluate after each refusal, also where the fault comes after parts that
        // could be read, as with the second group in "group twice".
        EXPECT_EQ(Text(fn.FnFuncListByGroup(5)), "Tlin;Tsq;");
        fn.FnSetGlobalVar(5, u"T", 300.0);
        EXPECT_DOUBLE_EQ(fn.FnExecuteByIndex(fn.Index(u"#Tlin")), 370.0);
    }
    // A file that cannot be opened is a failure, as are a null path and an empty section name. A
    // readable file without the section, tested below, counts as a successful load of nothing.
    EXPECT_FALSE(fn.Load(folder, "missing.kvr"));
    EXPECT_EQ(fn.FnLoadFromFile(nullptr, u"%Functions"), 0);
    EXPECT_EQ(fn.FnLoadFromFile(folder.File16("good.kvr").c_str(), u""), 0);
    EXPECT_EQ(Text(fn.FnFuncListByGroup(5)), "Tlin;Tsq;");

    // A project without the section has no user functions.
    WriteBytes(folder.File("none.kvr"), "%Geometry\r\n%END\r\n");
    EXPECT_TRUE(fn.Load(folder, "none.kvr"));
    EXPECT_EQ(fn.Index(u"#Tlin"), 0);
    // The load removed the functions, yet it does not count as an edit.
    EXPECT_EQ(fn.FnGetNChanges(), 0);
}

TEST_F(FunctionsTest, FailedCompilationsAndEvaluationsGiveNoNumber) {
    fn.DeclareHubGroups();
    // Two of the bodies cannot compile: "400-0.1*" lacks an operand, and z is not a variable of
    // the group. The other three compile and differ only in what their evaluation does.
    const std::string section =
        "%Functions\r\nVersion=1;\r\nGroups=1;\r\n"
        "#GROUP\r\nText=5;Temperature\r\nVariables=T;\r\nFunctions=5;\r\n"
        "#FUNCTION\r\nName=Broken\r\nBody=400-0.1*\r\n#END\r\n"
        "#FUNCTION\r\nName=Unknown\r\nBody=z*T\r\n#END\r\n"
        "#FUNCTION\r\nName=Inverse\r\nBody=1/T\r\n#END\r\n"
        "#FUNCTION\r\nName=Root\r\nBody=sqrt(T)\r\n#END\r\n"
        "#FUNCTION\r\nName=Assign\r\nBody=T=T+1\r\n#END\r\n#END\r\n%END\r\n";
    WriteBytes(folder.File("f.kvr"), section);
    // T is not set again before Inverse is evaluated, so that evaluation works out 1/0.
    fn.FnSetGlobalVar(5, u"T", 0.0);
    ASSERT_TRUE(fn.Load(folder, "f.kvr"));  // loaded, with their errors
    // One function that fails is enough for 0, even though the other three compile.
    EXPECT_EQ(fn.FnCompile(), 0);

    for (const char16_t *name : {u"#Broken", u"#Unknown"}) {
        const std::string state = fn.CompileState(name);
        // rfind with position 0 tests for a prefix; `name + 1` skips the "#", which the message
        // leaves out. For "#Broken" the state must begin with "Function Broken: ".
        EXPECT_EQ(state.rfind("Function " + Text(name + 1) + ": ", 0), 0u) << state;
        const std::int32_t index = fn.Index(name);
        // A function that did not compile still has an index, so a positive index alone does not
        // mean that a number will come back.
        EXPECT_GT(index, 0);
        EXPECT_TRUE(std::isnan(fn.FnExecuteByIndex(index)));
    }
    EXPECT_EQ(fn.CompileState(u"#Nothing"), "Function Nothing not found.");
    EXPECT_EQ(fn.Index(u"#Nothing"), 0);
    // Five functions are loaded, so valid indices are 1 to 5, and 6 is the first one past the end.
    for (std::int32_t index : {0, -1, 6, 1000})
        EXPECT_TRUE(std::isnan(fn.FnExecuteByIndex(index))) << index;

    // Results that are not finite come back as they are, for the caller to test.
    EXPECT_TRUE(std::isinf(fn.FnExecuteByIndex(fn.Index(u"#Inverse"))));
    fn.FnSetGlobalVar(5, u"T", -1.0);
    EXPECT_TRUE(std::isnan(fn.FnExecuteByIndex(fn.Index(u"#Root"))));

    // Compiling evaluates nothing that could change a variable; evaluating does.
    fn.FnSetGlobalVar(5, u"T", 300.0);
    // The order matters. Had compiling run "T=T+1", T would be 301 and the next line would give
    // 1/301. Then Assign returns 301 and leaves that value in T, which the last evaluation shows.
    fn.FnCompile();
    EXPECT_DOUBLE_EQ(fn.FnExecuteByIndex(fn.Index(u"#Inverse")), 1.0 / 300.0);
    EXPECT_DOUBLE_EQ(fn.FnExecuteByIndex(fn.Index(u"#Assign")), 301.0);
    EXPECT_DOUBLE_EQ(fn.FnExecuteByIndex(fn.Index(u"#Inverse")), 1.0 / 301.0);
}

TEST_F(FunctionsTest, GroupsAndClearing) {
    EXPECT_EQ(fn.FnAddGroup(u"5;Temperature", u"T;"), 1);
    EXPECT_EQ(fn.FnAddGroup(u"", u"T;"), 0);
    EXPECT_EQ(fn.FnAddGroup(nullptr, u"T;"), 0);
    EXPECT_EQ(fn.FnAddGroup(u"8;Bad", u"1x;"), 0);
    EXPECT_EQ(fn.FnAddGroup(u"8;Twice", u"a;a;"), 0);
    // The refused declarations above used up no number, so this second accepted group is 2.
    EXPECT_EQ(fn.FnAddGroup(u"6;Distribution", u""), 2);  // a group may have no variables

    const std::string section =
        "%Functions\r\nVersion=1;\r\nGroups=1;\r\n"
        "#GROUP\r\nText=5;Temperature\r\nVariables=T;\r\nFunctions=1;\r\n"
        "#FUNCTION\r\nName=F\r\nBody=a+T\r\n#END\r\n#END\r\n%END\r\n";
    WriteBytes(folder.File("f.kvr"), section);
    ASSERT_TRUE(fn.Load(folder, "f.kvr"));
    EXPECT_NE(fn.CompileState(u"#F"), "");  // "a" is no variable of the group

    // Declaring the group again, with another variable, keeps its number and
    // compiles its functions for the new variables.
    EXPECT_EQ(fn.FnAddGroup(u"5;Temperature", u"T;a;"), 1);
    EXPECT_EQ(fn.CompileState(u"#F"), "");
    fn.FnSetGlobalVar(1, u"T", 1.0);
    fn.FnSetGlobalVar(1, u"a", 2.0);
    // The body a+T with a = 2 and T = 1 gives 3. Before the group was declared again the same body
    // failed, because "a" was unknown.
    EXPECT_DOUBLE_EQ(fn.FnExecuteByIndex(fn.Index(u"#F")), 3.0);

    // Neither declaring groups nor loading counts as a change.
    EXPECT_EQ(fn.FnGetNChanges(), 0);
    EXPECT_EQ(fn.FnClear(), 1);
    EXPECT_EQ(fn.FnGetNChanges(), 0);
    EXPECT_EQ(fn.Index(u"#F"), 0);
    EXPECT_EQ(Text(fn.FnFuncListByGroup(1)), "");
    EXPECT_EQ(fn.FnSetGlobalVar(1, u"a", 5.0), 1);  // the groups stay

    // An empty set still saves its groups, and loads back.
    ASSERT_TRUE(fn.Save(folder, "empty.kvr"));
    // The first group is written with the variables of its second declaration. The group without
    // variables keeps an empty "Variables=" line, which the load below must accept.
    EXPECT_EQ(ReadBytes(folder.File("empty.kvr")),
              "%Functions\r\nVersion=1;\r\nGroups=2;\r\n"
              "#GROUP\r\nText=5;Temperature\r\nVariables=T;a;\r\nFunctions=0;\r\n#END\r\n"
              "#GROUP\r\nText=6;Distribution\r\nVariables=\r\nFunctions=0;\r\n#END\r\n%END\r\n");
    EXPECT_TRUE(fn.Load(folder, "empty.kvr"));
    // Saving does not create folders, so a path through a missing one fails.
    EXPECT_FALSE(fn.Save(folder, "no/such/folder.kvr"));
}

TEST_F(FunctionsTest, FunctionsAndCurvebankKeepSeparateState) {
    FnLibrary curvebank;
    ASSERT_NO_FATAL_FAILURE(curvebank.Load("Curvebank"));
    fn.DeclareHubGroups();
    curvebank.DeclareHubGroups();

    WriteBytes(folder.File("a.kvr"), HubSection);
    // Uses the name Tlin again with another body, so that a state shared by the two libraries
    // would give a wrong number and not merely a missing function.
    WriteBytes(folder.File("b.kvr"),
               "%Functions\r\nVersion=1;\r\nGroups=1;\r\n"
               "#GROUP\r\nText=5;Temperature\r\nVariables=T;\r\nFunctions=1;\r\n"
               "#FUNCTION\r\nName=Tlin\r\nBody=2*T\r\n#END\r\n#END\r\n%END\r\n");
    ASSERT_TRUE(fn.Load(folder, "a.kvr"));
    ASSERT_TRUE(curvebank.Load(folder, "b.kvr"));

    fn.FnSetGlobalVar(5, u"T", 300.0);
    curvebank.FnSetGlobalVar(5, u"T", 10.0);
    EXPECT_DOUBLE_EQ(fn.FnExecuteByIndex(fn.Index(u"#Tlin")), 370.0);
    // 2*10 = 20; with the other library's body, or with its T, the result would be different.
    EXPECT_DOUBLE_EQ(curvebank.FnExecuteByIndex(curvebank.Index(u"#Tlin")), 20.0);
    EXPECT_EQ(Text(fn.FnFuncListByGroup(5)), "Tlin;Tsq;");
    EXPECT_EQ(Text(curvebank.FnFuncListByGroup(5)), "Tlin;");
    EXPECT_EQ(curvebank.Index(u"#nGlass"), 0);

    curvebank.FnClear();
    EXPECT_EQ(curvebank.Index(u"#Tlin"), 0);
    // Clearing one library must leave the functions of the other in place.
    EXPECT_GT(fn.Index(u"#Tlin"), 0);
}

}  // namespace
