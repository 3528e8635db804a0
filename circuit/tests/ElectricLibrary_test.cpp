/*
 * Tests the circuit library from two sides: through the exported functions of a loaded
 * libElectric.so, and through ElectricModule objects built in the test itself. The exports work on
 * one circuit that stays in the library between calls, so what a load or clear leaves behind is
 * what the next save writes. Saved files are judged by reading them back with the solver's section
 * reader and the linking reader, not with the library's own load. The fixture loads the library
 * and binds Sectext once, before its first test runs.
 */
#include "circuit/ElectricExports.h"

#include "circuit/LedLinkingSection.h"
#include "circuit/tests/DialogCapture.h"
#include "circuit/ui/ElectricModule.h"
#include "phosphor/services/Sectext.h"
#include "platform/SharedLibrary.h"
#include "solver/circuit/Circuit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

const std::string BinDir = LUCIDRA_BIN_DIR;
// The empty u"" literal gives its prefix to the narrow literals joined to it, so the whole path
// becomes one char16_t string although the macro expands to a plain one.
const std::u16string Example = u"" LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";

// Only builds the path, the file itself is not created. The path is good as long as the
// QTemporaryDir lives, because its destructor removes the folder.
std::u16string In(const QTemporaryDir &folder, const char *name) {
    return QDir(folder.path()).filePath(name).toStdU16String();
}

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// with text that is not empty.
QByteArray Bytes(const std::u16string &path) {
    QFile file(QString::fromStdU16String(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The circuit section of a file as the solver's own reader takes it.
TCircuit SolverCircuit(const std::u16string &path) {
    TCircuit circuit;
    const int file = SectextOpen(path.c_str(), u"r");
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a circuit.
    EXPECT_GT(file, 0);
    EXPECT_EQ(ReadElectricSection(circuit, file), 0);
    SectextClose(file);
    return circuit;
}

// Counts are asserted first, since the loops index both circuits up to the counts of the first
// one. Nodes, elements and grounds are numbered from 1. A failed ASSERT leaves only this helper,
// the calling test goes on.
void ExpectSameCircuit(TCircuit &a, TCircuit &b) {
    ASSERT_EQ(a.NNodes(), b.NNodes());
    ASSERT_EQ(a.NElements(), b.NElements());
    ASSERT_EQ(a.NGrounds(), b.NGrounds());
    for (int i = 1; i <= a.NNodes(); ++i)
        EXPECT_EQ(a.Node(i).id, b.Node(i).id);
    for (int i = 1; i <= a.NElements(); ++i) {
        const TCircuitElement &x = a.Element(i);
        const TCircuitElement &y = b.Element(i);
        // The tuples hold references and compare field by field with ==, so the numbers in the
        // next check must also come back from the text exactly, without a tolerance.
        EXPECT_EQ(std::tie(x.id, x.node1, x.node2, x.type, x.state, x.waveform, x.count, x.linked),
                  std::tie(y.id, y.node1, y.node2, y.type, y.state, y.waveform, y.count, y.linked));
        EXPECT_EQ(std::tie(x.value, x.a, x.w, x.f, x.r), std::tie(y.value, y.a, y.w, y.f, y.r));
    }
    for (int i = 1; i <= a.NGrounds(); ++i)
        EXPECT_EQ(a.Ground(i), b.Ground(i));
}

// Parses the linking section and renders it to text again, so two files compare by what was read
// from them and not by their raw bytes.
std::u16string LinkingText(const std::u16string &path) {
    OLedLinc linc;
    FileSectionSource source(path);
    EXPECT_EQ(ReadLedLinking(linc, source, u"%LedLinking"), 0);
    return LedLinkingText(linc);
}

struct ElectricLibrary : ::testing::Test {
    static void SetUpTestSuite() {
        ASSERT_TRUE(library.Load(BinDir + "/libElectric.so"));
        ASSERT_TRUE(BindSectext(BinDir + "/libSectext.so"));
    }
    template <typename Fn>
    static Fn Get(const char *name) {
        // A lookup by name carries no type, so the caller names the signature. It must be the one
        // the export really has.
        return library.Function<Fn>(name);
    }
    // Static, so one load serves the whole suite and the circuit inside the library carries over
    // from test to test. Tests that depend on its content therefore start with a load of their
    // own. The folder below is new for each test.
    static platform::SharedLibrary library;
    QTemporaryDir folder;
};
platform::SharedLibrary ElectricLibrary::library;

}  // namespace

TEST_F(ElectricLibrary, ExportsByNameWithTheFixedStubResults) {
    for (const char *name : {"ElShowEditor", "ElOnShowPage", "ElGetNChanges", "ElClear", "ElLoadFromFile",
                             "ElSaveToFile", "ElCloseEditor", "ElHoldView", "ElReleaseView", "AboutDll",
                             "ElStartParameter", "ElEnabled", "ElSetTemperature", "ElRunSolver", "ElFixResult", "ElCurrentSettings",
                             "ElRestoreResults", "ElKvasiStationar", "ElNonStationar"})
        EXPECT_NE(library.Symbol(name), nullptr) << name;
    // These symbols are variables, not functions. The lookup gives the address of a form pointer:
    // that address must exist, while the pointer stored there is null as long as no form is open.
    for (const char *name : {"_FormTest", "_Form1", "_FormColor", "_FormElement", "_FormLink", "_FormSolver"}) {
        void *const *form = static_cast<void *const *>(library.Symbol(name));
        ASSERT_NE(form, nullptr) << name;
        EXPECT_EQ(*form, nullptr) << name << " while closed";
    }
    EXPECT_EQ(library.Symbol("ElectricModule"), nullptr);
    // Wrapping the returned pointer in a u16string compares the characters instead of the
    // addresses. The two blanks after "version" belong to the expected text.
    EXPECT_EQ(std::u16string(Get<ElCheckAllFn>("ElCheckAll")(7)), u"Invalid version  of Electric.dll");
    EXPECT_EQ(std::u16string(Get<ElNonStationarFn>("ElNonStationar")(1, 2, 3, 4, 5, 6, 7)),
              u"Invalid version  of Electric.dll");
    EXPECT_EQ(Get<ElPeriodFn>("ElPeriod")(), -1.0);
    EXPECT_EQ(Get<ElGetPowerFn>("ElGetPower")(1, 2, 3, 4), -1);
    EXPECT_EQ(Get<ElSetTemperatureFn>("ElSetTemperature")(1, 2, 3), 0);
    EXPECT_EQ(Get<ElCurrentSettingsFn>("ElCurrentSettings")(), -1);

    // AboutDll writes Electric.txt into the current folder, so the test moves into its temporary
    // one and back. The check between the two moves is an EXPECT, which lets the restore run even
    // when it fails.
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    EXPECT_EQ(Get<AboutDllFn>("AboutDll")(), 0);
    QDir::setCurrent(old);
    // Compared as raw bytes. The escapes keep the expected text independent of the encoding of
    // this source.
    EXPECT_EQ(Bytes(In(folder, "Electric.txt")),
              QByteArray("ElShowEditor        (HWND,HWND)             : void;     // "
                         "\xCF\xEE\xEA\xE0\xE7\xE0\xF2\xFC \xF4\xEE\xF0\xEC\xF3\n"));
}

// Without the page: the example's sections load, a save appends them to what the
// file holds, and the solver reads the same circuit from it.
TEST_F(ElectricLibrary, LoadsAndAppendsTheExampleCircuit) {
    const auto load = Get<ElLoadFromFileFn>("ElLoadFromFile");
    const auto save = Get<ElSaveToFileFn>("ElSaveToFile");
    ASSERT_EQ(load(Example.c_str(), u"%Electric"), 1);
    // A load counts as the unchanged state, not as an edit.
    EXPECT_EQ(Get<ElGetNChangesFn>("ElGetNChanges")(), 0);

    const std::u16string saved = In(folder, "saved.kvr");
    {
        QFile file(QString::fromStdU16String(saved));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A section of another kind stands in the file before the save, so overwriting would show
        // as its loss.
        file.write("%Glowmix\n%END\n");
    }
    ASSERT_EQ(save(saved.c_str(), u"%Electric"), 1);
    const QByteArray text = Bytes(saved);
    EXPECT_TRUE(text.startsWith("%Glowmix\n%END\n")) << "saves append";
    EXPECT_LT(text.indexOf("%Electric"), text.indexOf("%LedLinking"));

    TCircuit original = SolverCircuit(Example);
    TCircuit written = SolverCircuit(saved);
    // The built-in element alone would count as 1. More than one proves that the comparison below
    // does not run on two bare circuits.
    EXPECT_GT(original.NElements(), 1);
    ExpectSameCircuit(original, written);
    EXPECT_EQ(LinkingText(saved), LinkingText(Example));

    EXPECT_EQ(save(u"/nonexistent/folder/x.kvr", u"%Electric"), 0);
    EXPECT_EQ(save(nullptr, nullptr), 0);
}

// A project without the sections opens as the built-in element alone; a file that
// cannot be read, or a section too new, fails; a new project forgets the circuit.
TEST_F(ElectricLibrary, MissingSectionsDamageAndClear) {
    const auto load = Get<ElLoadFromFileFn>("ElLoadFromFile");
    const auto save = Get<ElSaveToFileFn>("ElSaveToFile");
    const std::u16string bare = In(folder, "bare.kvr");
    const std::u16string newer = In(folder, "newer.kvr");
    const std::u16string out = In(folder, "out.kvr");
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement, which leaves it empty.
    QFile(QString::fromStdU16String(bare)).open(QIODevice::WriteOnly);
    {
        QFile file(QString::fromStdU16String(newer));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%Electric\n7\n%END\n");
    }
    // Saves the library's current circuit and checks that only the built-in element and no linking
    // block is left. The old output is removed first because a save appends: on the second call
    // the sections of the first would still be in the file.
    const auto builtInOnly = [&] {
        QFile::remove(QString::fromStdU16String(out));
        EXPECT_EQ(save(out.c_str(), u"%Electric"), 1);
        TCircuit circuit = SolverCircuit(out);
        EXPECT_EQ(circuit.NElements(), 1);
        const std::u16string linking = LinkingText(out);
        EXPECT_NE(linking.find(u"CurrentSettings=0;"), std::u16string::npos);
        EXPECT_NE(linking.find(u"Nblock=0\n"), std::u16string::npos);
    };

    // The example goes in first, so the load of the empty file has a real circuit to replace.
    ASSERT_EQ(load(Example.c_str(), u"%Electric"), 1);
    EXPECT_EQ(load(bare.c_str(), u"%Electric"), 1);
    builtInOnly();
    {
        // The load says why, in a box the host gathers.
        DialogCapture capture;
        ASSERT_TRUE(capture.Ready());
        EXPECT_EQ(load(newer.c_str(), u"%Electric"), 0);
        // Asserted, because the next check indexes the first box.
        ASSERT_EQ(capture.boxes.size(), 1u);
        EXPECT_EQ(capture.boxes[0].text, u"Section %Electric cannot be read: line 2: the section does not "
                                         u"start with its Version line.");
    }
    EXPECT_EQ(load(u"/nonexistent/x.kvr", u"%Electric"), 0);
    EXPECT_EQ(load(nullptr, nullptr), 0);

    ASSERT_EQ(load(Example.c_str(), u"%Electric"), 1);
    Get<ElClearFn>("ElClear")();
    EXPECT_EQ(Get<ElGetNChangesFn>("ElGetNChanges")(), 0);
    builtInOnly();
    // Closing is accepted with no page ever opened, and the change count can still be asked for
    // afterwards.
    Get<ElCloseEditorFn>("ElCloseEditor")();
    EXPECT_EQ(Get<ElGetNChangesFn>("ElGetNChanges")(), 0) << "works without the page";
}

// The module itself: a load makes the dice geometry read again at the next page
// show, and a clear leaves no undo step back to the old circuit.
TEST(ElectricModule, LoadAndClearRestartHistoryAndDieList) {
    ElectricModule module(BinDir + "/casedeck");
    ASSERT_TRUE(module.LoadFromFile(Example, u"%Electric"));
    // Both a load and a clear must leave -1 here. The test later writes 5 into it, so that the -1
    // after Clear cannot be a leftover of the load.
    EXPECT_EQ(module.dw.changeCount, -1);
    EXPECT_GT(module.linc.Nblock(), 0);
    const int elements = module.net.NContacts();
    ASSERT_GT(elements, 1);
    // The loaded circuit is the only history entry, so there is nothing before it to step back to.
    EXPECT_EQ(module.canvas.HistorySize(), 1);

    module.IncChanges();
    EXPECT_EQ(module.NChanges(), 1);
    module.dw.changeCount = 5;
    module.Clear();
    EXPECT_EQ(module.NChanges(), 0);
    EXPECT_EQ(module.dw.changeCount, -1);
    EXPECT_EQ(module.net.NContacts(), 1);
    EXPECT_EQ(module.linc.Nblock(), 0);
    // StepHistory answers -1 when there is no state in that direction. The contact count checked
    // next shows that the refused step did not touch the circuit.
    EXPECT_EQ(module.canvas.StepHistory(-1), -1) << "no undo back to the loaded circuit";
    EXPECT_EQ(module.net.NContacts(), 1);
    // While suspended is above zero IncChanges does nothing, so the count stays at the 0 that
    // Clear left.
    ++module.suspended;
    module.IncChanges();
    EXPECT_EQ(module.NChanges(), 0) << "suspended";
}

// The run's full time and step travel with the project: read from the loaded
// project, written by a save.
TEST(ElectricModule, RunTimesTravelWithTheProject) {
    ElectricModule module(BinDir + "/casedeck");
    ASSERT_TRUE(module.LoadFromFile(Example, u"%Electric"));
    EXPECT_DOUBLE_EQ(module.canvas.run.fullTimeMs, 10);
    EXPECT_DOUBLE_EQ(module.canvas.run.timeStepMs, 1);
    // Both values differ from the 10 and 1 of the example, so a save that kept the old ones would
    // be noticed.
    module.canvas.run.fullTimeMs = 20;
    module.canvas.run.timeStepMs = 0.5;
    QTemporaryDir folder;
    const std::u16string saved = QDir(folder.path()).filePath("saved.kvr").toStdU16String();
    ASSERT_TRUE(module.SaveToFile(saved, u"%Electric"));
    // A second module shares no memory with the first, so the times it shows can only have come
    // through the file.
    ElectricModule reopened(BinDir + "/casedeck");
    ASSERT_TRUE(reopened.LoadFromFile(saved, u"%Electric"));
    EXPECT_DOUBLE_EQ(reopened.canvas.run.fullTimeMs, 20);
    EXPECT_DOUBLE_EQ(reopened.canvas.run.timeStepMs, 0.5);
}
