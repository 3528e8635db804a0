/*
 * Tests the LED library from two sides: its exported entries, and its editor page, worked through
 * named controls. LED types reach the library from a "%LED" section or from the page, and they are
 * then read back as curve values, as a list or as saved text. The page keeps typed values to
 * itself until Apply, while Check evaluates them without storing, so many tests compare the change
 * counter before and after. One test also hands a saved section to the Beamcore solver, to show
 * that both sides read the same format.
 */
#include "outside/led/LEDExports.h"
#include "outside/tests/PageTesting.h"
#include "solver/run/BeamcoreExports.h"

#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace outside_testing;

// The pointers stay null until Load has run, and they are used only while `library` keeps the code
// loaded.
struct LedLibrary {
    platform::SharedLibrary library;
    LdShowEditorFn LdShowEditor = nullptr;
    LdOnShowPageFn LdOnShowPage = nullptr;
    LdOnLeavePageFn LdOnLeavePage = nullptr;
    LdCloseEditorFn LdCloseEditor = nullptr;
    LdClearFn LdClear = nullptr;
    LdReloadFormulasFn LdReloadFormulas = nullptr;
    LdLoadFromFileFn LdLoadFromFile = nullptr;
    LdSaveToFileFn LdSaveToFile = nullptr;
    LdGetNChangesFn LdGetNChanges = nullptr;
    LdGetLEDsListFn LdGetLEDsList = nullptr;
    LdGetDroppedNamesFn LdGetDroppedNames = nullptr;
    LdGetIndexByNameFn LdGetIndexByName = nullptr;
    LdCompileSpectraFn LdCompileSpectra = nullptr;
    LdGetWaveLengthFn LdGetWaveLength = nullptr;
    LdGetSpectrumFn LdGetSpectrum = nullptr;
    LdGetCharacteristicFn LdGetCharacteristic = nullptr;
    LdCheckCharacteristicFn LdCheckCharacteristic = nullptr;
    LdCheckMonotonIVCFn LdCheckMonotonIVC = nullptr;
    LdGetCurrentFn LdGetCurrent = nullptr;
    LdGetCurrentDerivativeFn LdGetCurrentDerivative = nullptr;
    LdLedEnergyFn LdLedEnergy = nullptr;
    LdGetDeltaTemperatureFn LdGetDeltaTemperature = nullptr;
    LdCreateRecordFn LdCreateRecord = nullptr;
    LdGetRecordFn LdGetRecord = nullptr;

    void Load() {
        LoadLibrary(library, "LED");
#define BIND(entry) entry = Entry<entry##Fn>(library, #entry)
        BIND(LdShowEditor);
        BIND(LdOnShowPage);
        BIND(LdOnLeavePage);
        BIND(LdCloseEditor);
        BIND(LdClear);
        BIND(LdReloadFormulas);
        BIND(LdLoadFromFile);
        BIND(LdSaveToFile);
        BIND(LdGetNChanges);
        BIND(LdGetLEDsList);
        BIND(LdGetDroppedNames);
        BIND(LdGetIndexByName);
        BIND(LdCompileSpectra);
        BIND(LdGetWaveLength);
        BIND(LdGetSpectrum);
        BIND(LdGetCharacteristic);
        BIND(LdCheckCharacteristic);
        BIND(LdCheckMonotonIVC);
        BIND(LdGetCurrent);
        BIND(LdGetCurrentDerivative);
        BIND(LdLedEnergy);
        BIND(LdGetDeltaTemperature);
        BIND(LdCreateRecord);
        BIND(LdGetRecord);
#undef BIND
    }
};

// The example's LED type name and parameter line, read from the tree (the name
// may change there).
struct ExampleType {
    std::string name;
    std::string parameters;
};

// Cuts the name and the line after it out of the section text. For "\nName=A;\nIvDesc=0;\n" the
// name search ends at 0 and the semicolon is at 7, so the name is the one character at 6; the line
// feeds at 8 and 18 enclose the parameters "IvDesc=0;". The 6 is the length of "\nName=".
ExampleType ExampleLedType() {
    const std::string section = SectionBytes(ExampleProject(), "%LED");
    const std::size_t name = section.find("\nName=");
    const std::size_t close = section.find(';', name);
    const std::size_t line = section.find('\n', close);
    return {section.substr(name + 6, close - name - 6), section.substr(line + 1, section.find('\n', line + 1) - line - 1)};
}

class LedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ld.Load());
        // Each test starts from an empty list, even if the library was already loaded and still
        // holds types.
        ld.LdClear();
    }
    // Closes the page before the members are destroyed, while both `host` and the library still
    // exist.
    void TearDown() override { ld.LdCloseEditor(); }

    bool Load(const std::string &file) { return ld.LdLoadFromFile(platform::Utf8ToUtf16(file).c_str(), u"%LED") == 1; }
    bool LoadText(const std::string &text) {
        // The text is set between two other sections that contain an "#Ivpc" block and a "Name="
        // line of their own. A reader that searched beyond "%LED" and its "%END" would pick these
        // up.
        WriteBytes(folder.File("in.kvr"), "%Other\n#Ivpc\nN=9;IsOk=Y;\n%END\n" + text + "%Next\nName=Z;\n%END\n");
        return Load(folder.File("in.kvr"));
    }
    std::string Saved() {
        // The old output is removed first, so the returned bytes come from this save alone. EXPECT
        // is used below because ASSERT cannot be used in a function that returns a value.
        std::remove(folder.File("out.kvr").c_str());
        EXPECT_EQ(ld.LdSaveToFile(folder.File16("out.kvr").c_str(), u"%LED"), 1);
        return ReadBytes(folder.File("out.kvr"));
    }
    std::string List() { return Text(ld.LdGetLEDsList()); }
    QWidget *OpenPage() {
        ld.LdShowEditor(&host, &host);
        return OpenedPage(host);
    }

    DialogCapture dialogs;
    LedLibrary ld;
    TempFolder folder;
    QWidget host;
};

// The expected text of the example after saving. A point row holds voltage in V, current in mA,
// light power in mW and wall-plug efficiency, so "2.95 200 206.5 0.35" means 200 mA at 2.95 V.
std::string ExampleAsVersion4(const ExampleType &type) {
    return "%LED\nVersion=4;\nN=1;\n#LED\nName=" + type.name + ";\n" + type.parameters +
           "\n#Ivpc\nN=1;IsOk=Y;\nT=300;\n4\n0 0 0 0\n2.75 50 57.75 0.42\n2.95 200 206.5 0.35\n3.05 350 341.6 0.32\n"
           "#END\n%END\n";
}

TEST_F(LedTest, ExampleVersion3SectionIsWrittenAsVersion4) {
    const ExampleType type = ExampleLedType();
    ASSERT_TRUE(Load(ExampleProject()));
    // An entry of the list gives the type's name twice, separated by "|" and closed by ";".
    EXPECT_EQ(List(), type.name + "|" + type.name + ";");
    const std::string saved = Saved();
    EXPECT_EQ(saved, ExampleAsVersion4(type));
    // Version 4 reads back to the same bytes.
    ASSERT_TRUE(Load(folder.File("out.kvr")));
    EXPECT_EQ(Saved(), saved);
    // Loading and saving do not count as edits.
    EXPECT_EQ(ld.LdGetNChanges(), 0);
}

// Takes the solver's output lines and drops them; the test looks only at the text that StartSolver
// returns.
void IgnoreLine(const char16_t *) {}

TEST_F(LedTest, SolverReadsTheWrittenSectionAsTheSameType) {
    platform::SharedLibrary beamcore;
    ASSERT_NO_FATAL_FAILURE(LoadLibrary(beamcore, "Beamcore"));
    auto start = Entry<StartSolverFn>(beamcore, "StartSolver");
    ASSERT_TRUE(Load(ExampleProject()));
    const std::string project = ReadBytes(ExampleProject());
    const std::string oldSection = SectionBytes(ExampleProject(), "%LED");
    // The position and length of the old section are taken from the unchanged project. They stay
    // valid for each call of `startOn`, because that works on a fresh copy.
    const std::size_t at = project.find(oldSection);
    ASSERT_NE(at, std::string::npos);
    const std::string saved = Saved();
    ASSERT_NE(saved.find("Version=4;"), std::string::npos);

    const std::string host = platform::ExecutablePath();
    // Puts the given section in place of the old one, writes the project out and starts the solver
    // on it. An empty result means that the solver accepted the project.
    auto startOn = [&](const std::string &section) {
        std::string copy = project;
        copy.replace(at, oldSection.size(), section);
        WriteBytes(folder.File("lamp.kvr"), copy);
        return Text(start(platform::Utf8ToUtf16(host).c_str(), folder.File16("lamp.kvr").c_str(), IgnoreLine, 1, 300));
    };
    EXPECT_EQ(startOn(saved), "");
    // The dice find their type by name: another name is not the same type.
    const ExampleType type = ExampleLedType();
    std::string renamed = saved;
    // The 5 is the length of "Name=", so the replacement covers the key and the whole old name.
    // The rest of the section stays valid, which leaves the missing name as the only reason for a
    // refusal.
    renamed.replace(renamed.find("Name=" + type.name), 5 + type.name.size(), "Name=Other");
    EXPECT_NE(startOn(renamed), "");
}

TEST_F(LedTest, EntriesOnTheExampleCurve) {
    ASSERT_TRUE(Load(ExampleProject()));
    const ExampleType type = ExampleLedType();
    EXPECT_EQ(ld.LdGetIndexByName(platform::Utf8ToUtf16(type.name).c_str()), 1);
    EXPECT_EQ(ld.LdGetIndexByName(u"No such LED"), -1);
    EXPECT_EQ(ld.LdGetIndexByName(nullptr), -1);

    EXPECT_NEAR(ld.LdGetCurrent(1, 2.95, 300), 200, 1e-9);
    // 2.85 V lies halfway between the points at 2.75 V (50 mA) and 2.95 V (200 mA), so linear
    // interpolation gives 125 mA.
    EXPECT_NEAR(ld.LdGetCurrent(1, 2.85, 300), 125, 1e-9);
    EXPECT_EQ(ld.LdGetCurrent(1, -1, 300), 0);
    // Type numbers start at 1. The example has one type, so 2 is unknown and gives -1, which
    // differs from the 0 mA returned for a negative voltage.
    EXPECT_EQ(ld.LdGetCurrent(2, 2.95, 300), -1);
    // The slope of the same segment: (200 - 50) mA over (2.95 - 2.75) V = 750 mA/V.
    EXPECT_NEAR(ld.LdGetCurrentDerivative(1, 2.9, 300), 150 / 0.2, 1e-6);

    double v = 0, p = 0, wpe = 0;
    EXPECT_EQ(ld.LdGetCharacteristic(1, 200, 300, &v, &p, &wpe), 0);
    EXPECT_NEAR(v, 2.95, 1e-12);
    EXPECT_NEAR(p, 206.5, 1e-9);
    EXPECT_NEAR(wpe, 0.35, 1e-12);
    // The table ends at 350 mA, and a current above it is refused rather than extrapolated, with
    // another code than an unknown type gets.
    EXPECT_EQ(ld.LdGetCharacteristic(1, 400, 300, &v, &p, &wpe), -12);
    EXPECT_EQ(ld.LdGetCharacteristic(0, 200, 300, &v, &p, &wpe), -1);
    // A failed call leaves no earlier result in the outputs: `v` was 2.95 after the first call.
    EXPECT_EQ(v, 0);
    EXPECT_NEAR(ld.LdLedEnergy(1, 350, 300), 341.6, 1e-9);
    // (2.95 V x 200 mA - 206.5 mW) x 10 K/W.
    EXPECT_NEAR(ld.LdGetDeltaTemperature(1, 200, 300, 10), 3.835, 1e-9);

    EXPECT_EQ(ld.LdCheckMonotonIVC(1), 1);
    EXPECT_EQ(Text(ld.LdCheckCharacteristic(1, 300)), "");
    // LdCreateRecord comes first: it prepares the rows and returns their number, and LdGetRecord
    // then reads them by an index from 0. Index 2 is therefore the third row, and 4 is one past
    // the end.
    ASSERT_EQ(ld.LdCreateRecord(1, 300), 4);
    double i = 0;
    ASSERT_EQ(ld.LdGetRecord(2, &i, &v, &p, &wpe), 1);
    EXPECT_EQ(i, 200);
    EXPECT_EQ(v, 2.95);
    EXPECT_EQ(ld.LdGetRecord(4, &i, &v, &p, &wpe), 0);

    EXPECT_EQ(Text(ld.LdCompileSpectra()), "");
    // The spectra are compiled before they are queried. The peak is near 450 nm, where the
    // spectrum is close to 1; far away, at 50 nm, it is exactly 0.
    EXPECT_NEAR(ld.LdGetWaveLength(1, 300, 200), 450, 0.2);
    EXPECT_NEAR(ld.LdGetSpectrum(1, 450, 300, 200), 1, 1e-3);
    EXPECT_EQ(ld.LdGetSpectrum(1, 50, 300, 200), 0);
}

TEST_F(LedTest, FallingTableIsRefusedByTheChecks) {
    // The current rises from 50 to 200 while the voltage falls from 3.0 to 2.8, so a voltage in
    // between has no single current.
    ASSERT_TRUE(LoadText("%LED\nVersion=4;\nN=1;\n#LED\nName=Falling;\nPtDesc=0;SpDesc=0;IvDesc=2;\n"
                         "#Ivpc\nN=1;IsOk=Y;\nT=300;\n3\n0 0 0 0\n3.0 50 50 0.3\n2.8 200 150 0.3\n#END\n%END\n"));
    EXPECT_EQ(ld.LdCheckMonotonIVC(1), 0);
    EXPECT_NE(Text(ld.LdCheckCharacteristic(1, 300)).find("not monotonic"), std::string::npos);
}

// A carriage return before a NUL ends the parameters there; saved and read, it
// stays where it was.
TEST_F(LedTest, ACarriageReturnAtTheEndOfTheParametersSurvivesSaveAndRead) {
    // The NUL is added as a one-character std::string, because inside the literal it would end the
    // text when that is converted.
    ASSERT_TRUE(LoadText("%LED\nVersion=4;\nN=1;\n#LED\nName=A;\nIvDesc=0;\r" + std::string(1, '\0') +
                         "\n#Ivpc\nN=0;IsOk=N;\n#END\n%END\n"));
    const std::string first = Saved();
    // The saved line has two carriage returns before the line feed and no NUL. Reading this form
    // must give the same parameters, so that the second save matches the first byte for byte.
    EXPECT_NE(first.find("\nIvDesc=0;\r\r\n#Ivpc\n"), std::string::npos) << first;
    ASSERT_TRUE(Load(folder.File("out.kvr")));
    EXPECT_EQ(Saved(), first);
}

// Refused whole, a section leaves no type of the project before it.
TEST_F(LedTest, BrokenSectionIsRefusedWholeAndLeavesNoOldTypes) {
    const struct {
        const char *name;
        const char *section;
    } cases[] = {
        {"version above 4", "%LED\nVersion=5;\nN=0;\n%END\n"},
        {"fewer types than the count",
         "%LED\nVersion=4;\nN=2;\n#LED\nName=A;\nIvDesc=0;\n#Ivpc\nN=0;IsOk=N;\n#END\n%END\n"},
        {"version 3 without its I-V block", "%LED\nVersion=3;\nN=1;\nName=A;\nIvDesc=0;\n%END\n"},
        {"points cut short", "%LED\nVersion=3;\nN=1;\nName=A;\nIvDesc=2;\n#Ivpc\nN=1;IsOk=Y;\nT=300;\n3\n0 0 0 0\n%END\n"},
        {"no count", "%LED\nVersion=4;\n%END\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The example is loaded anew in each round, so there is a type that the refused load has
        // to remove. An empty list before the load would prove nothing.
        ASSERT_TRUE(Load(ExampleProject()));
        ASSERT_NE(List(), "");
        EXPECT_FALSE(LoadText(c.section));
        EXPECT_EQ(List(), "");
    }
    WriteBytes(folder.File("none.kvr"), "%Other\n%END\n");
    // A project without the section is valid and has no LED types: the load succeeds and still
    // clears the list.
    EXPECT_TRUE(Load(folder.File("none.kvr")));
    EXPECT_EQ(List(), "");
}

TEST_F(LedTest, PageChecksTheTypeFromItsFields) {
    QWidget *page = OpenPage();
    ASSERT_NE(page, nullptr);
    Type(page, "EditName", "Blue");
    Click(page, "ButtonNew");
    EXPECT_EQ(List(), "Blue|Blue;");
    // New stores the type at once and counts as the first change, without Apply.
    EXPECT_EQ(ld.LdGetNChanges(), 1);

    Type(page, "WlMax", "455");
    Click(page, "ButtonCheck");
    EXPECT_EQ(LabelText(page, "LabelCheck").rfind("OK: ", 0), 0u);
    Type(page, "WlMax", "50");
    Click(page, "ButtonCheck");
    // The value 50 is a number, but it is refused for this field; the message names the field.
    EXPECT_EQ(LabelText(page, "LabelCheck"), "Invalid parameter WlMax.");
    // Check stores nothing; Apply does.
    EXPECT_EQ(ld.LdGetNChanges(), 1);
    // A decimal comma is accepted in the field and stored as a point, as the saved "WlMax=455.5;"
    // shows.
    Type(page, "WlMax", "455,5");
    Click(page, "ButtonApply");
    EXPECT_EQ(ld.LdGetNChanges(), 2);
    EXPECT_NE(Saved().find("WlMax=455.5;"), std::string::npos);
    EXPECT_NEAR(ld.LdGetWaveLength(1, 300, 350), 455.5, 0.2);

    Type(page, "Delta1", "wide");
    Click(page, "ButtonApply");
    EXPECT_NE(LabelText(page, "LabelMessage").find("Delta1"), std::string::npos);
    // One bad field makes Apply store nothing, so the counter stays at 2.
    EXPECT_EQ(ld.LdGetNChanges(), 2);
}

TEST_F(LedTest, PhysicalModelTypeFollowsTheAppliedParameters) {
    QWidget *page = OpenPage();
    ASSERT_NE(page, nullptr);
    Type(page, "EditName", "Model");
    Click(page, "ButtonNew");
    Click(page, "ButtonCheck");
    EXPECT_EQ(LabelText(page, "LabelCheck").rfind("OK: ", 0), 0u);
    double v1 = 0, v2 = 0, p = 0, wpe = 0;
    // Before Rs is changed this gives the voltage at 350 mA, the reference for the comparison
    // below.
    ASSERT_EQ(ld.LdGetCharacteristic(1, 350, 300, &v1, &p, &wpe), 0);
    EXPECT_GT(v1, 0);
    EXPECT_EQ(ld.LdCheckMonotonIVC(1), 1);
    // A larger series resistance: 350 mA x 1 ohm more voltage.
    Type(page, "Rs", "2");
    Click(page, "ButtonApply");
    ASSERT_EQ(ld.LdGetCharacteristic(1, 350, 300, &v2, &p, &wpe), 0);
    // The type starts with 1 ohm. With 2 ohm the same 0.35 A drops a further 0.35 V, and the
    // current is kept fixed so that nothing else in the voltage moves.
    EXPECT_NEAR(v2 - v1, 0.35, 1e-3);
    // The way back: the voltage found for 350 mA must lead to about 350 mA again. The tolerance is
    // wider here, since a small error in voltage makes a larger one in current.
    const double current = ld.LdGetCurrent(1, v2, 300);
    EXPECT_NEAR(current, 350, 1);

    // An empty field is reported as missing, in other words than a value that is out of range.
    Type(page, "Rs", "");
    Click(page, "ButtonCheck");
    EXPECT_EQ(LabelText(page, "LabelCheck"), "Parameter Rs not specified.");
}

// A new type's physical model runs as it comes, over the temperatures a lamp
// meets; Check tells the operating point at the temperature and current typed.
TEST_F(LedTest, NewTypeDefaultsPassTheRunsChecks) {
    QWidget *page = OpenPage();
    ASSERT_NE(page, nullptr);
    Type(page, "EditName", "Blue450");
    Click(page, "ButtonNew");
    Click(page, "ButtonApply");
    for (const char *temperature : {"250", "300", "350", "400", "450"}) {
        SCOPED_TRACE(temperature);
        Type(page, "Temp", temperature);
        Type(page, "Curr", "350");
        Click(page, "ButtonCheck");
        double voltage = 0, power = 0, wpe = 0;
        // The page's Check and the exported entry must agree to four significant digits. The entry
        // uses the applied parameters, which is why Apply comes before the loop; the temperature
        // and current typed in the loop are only the point to evaluate.
        ASSERT_EQ(ld.LdGetCharacteristic(1, 350, std::atof(temperature), &voltage, &power, &wpe), 0);
        EXPECT_GT(voltage, 2.5);
        EXPECT_LT(voltage, 3.6);
        EXPECT_GT(wpe, 0.2);
        EXPECT_LT(wpe, 0.6);
        char expected[160];
        // The temperature is printed as the string that was typed, and the other values with the
        // format the label uses, so the whole text can be compared at once.
        std::snprintf(expected, sizeof expected, "OK: U = %.4g V, P = %.4g mW, WPE = %.4g at T = %s K, I = 350 mA.",
                      voltage, power, wpe, temperature);
        EXPECT_EQ(LabelText(page, "LabelCheck"), expected);
    }
}

// Where the run would refuse a type, Check says so in the run's words, after the
// operating point; the parameters stay as typed.
TEST_F(LedTest, CheckSaysWhatTheRunRefuses) {
    QWidget *page = OpenPage();
    ASSERT_NE(page, nullptr);
    Type(page, "EditName", "Blue450");
    Click(page, "ButtonNew");
    const struct {
        const char *name;
        // The fields to change from the defaults. The first case needs three together, the others
        // only Eff.
        std::vector<std::pair<const char *, const char *>> fields;
        const char *runSays;
    } cases[] = {
        // Below the band gap the model gives more light than power.
        {"a low diode voltage", {{"Io", "1e-18"}, {"Rs", "2"}, {"NiF", "2"}},
         "Error: Invalid value for diod 'Blue450' wall-plug efficiency (WPE="},
        {"more light than power", {{"Eff", "2"}}, "Error: Invalid value for diod 'Blue450' wall-plug efficiency (WPE="},
        {"negative light", {{"Eff", "-0.5"}}, "Error: Invalid value for diod 'Blue450' wall-plug efficiency (WPE="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[field, value] : c.fields)
            Type(page, field, value);
        Type(page, "Temp", "300");
        Type(page, "Curr", "350");
        Click(page, "ButtonCheck");
        const std::string text = LabelText(page, "LabelCheck");
        // An accepted type would begin with "OK: ". Here the operating point comes first without
        // that prefix, and the refusal follows on a new line.
        EXPECT_EQ(text.rfind("U = ", 0), 0u) << text;
        EXPECT_NE(text.find(std::string("at T = 300 K, I = 350 mA.\n") + c.runSays), std::string::npos) << text;
        // Back to the type's defaults.
        Control<QListWidget>(page, "ListTypes")->setCurrentRow(-1);
        Control<QListWidget>(page, "ListTypes")->setCurrentRow(0);
    }
}

TEST_F(LedTest, LeavingThePageWithoutEditsChangesNothing) {
    // The values use forms that a rewrite would alter: decimal commas, a blank after "Delta1=" and
    // "300,0". If the page wrote its fields back on leaving, the text would change and the counter
    // would rise.
    const std::string section = "%LED\nVersion=4;\nN=1;\n#LED\nName=Comma;\nPtDesc=0;SpDesc=0;IvDesc=2;WlMax=450,5;"
                                "Delta1= 12;Delta2=10;Gamma=1;Temp=300,0;\n#Ivpc\nN=1;IsOk=N;\nT=300;\n2\n"
                                "0 0 0 0\n3,0 100 100 0,33\n#END\n%END\n";
    ASSERT_TRUE(LoadText(section));
    ASSERT_NE(OpenPage(), nullptr);
    ld.LdOnShowPage();
    ld.LdOnLeavePage();
    EXPECT_EQ(ld.LdGetNChanges(), 0);
    const std::string saved = Saved();
    // Parameters are kept as text, so comma and blank survive. The points are kept as numbers and
    // come out in one form: "3,0" as 3 and "0,33" as 0.33.
    EXPECT_NE(saved.find("WlMax=450,5;Delta1= 12;"), std::string::npos);
    EXPECT_NE(saved.find("N=1;IsOk=N;\nT=300;\n2\n0 0 0 0\n3 100 100 0.33\n"), std::string::npos);
}

// The dice drawing drops a type the project's list held and lost: Delete and
// Rename say it, counted where their edits count, until a read or a clear.
TEST_F(LedTest, TypesTakenOutOfTheListAreReportedSinceAChange) {
    const std::string example = ExampleLedType().name;
    ASSERT_TRUE(Load(ExampleProject()));
    QWidget *page = OpenPage();
    ASSERT_NE(page, nullptr);
    auto *list = Control<QListWidget>(page, "ListTypes");
    // Gives the names that were dropped at the given change number or later, so 0 asks for the
    // whole record.
    const auto dropped = [this](int change) { return Text(ld.LdGetDroppedNames(change)); };
    EXPECT_EQ(dropped(0), "");
    Type(page, "EditName", "Amber");
    Click(page, "ButtonNew");
    Click(page, "ButtonDelete");
    ASSERT_EQ(ld.LdGetNChanges(), 2);
    // New was change 1 and Delete change 2, so asking from 2 includes Amber and asking from 3 does
    // not.
    EXPECT_EQ(dropped(2), "Amber;");
    EXPECT_EQ(dropped(3), "");
    list->setCurrentRow(0);
    Type(page, "EditName", "Blue2");
    Click(page, "ButtonRename");
    EXPECT_EQ(List(), "Blue2|Blue2;");
    // The rename is change 3. It drops the old name, because a project that refers to that name no
    // longer finds it; the names stand in the order in which they were lost.
    EXPECT_EQ(dropped(0), "Amber;" + example + ";");
    EXPECT_EQ(dropped(3), example + ";");
    ASSERT_TRUE(Load(ExampleProject()));
    // Reading a project starts a new record, so the names lost before it are gone.
    EXPECT_EQ(dropped(0), "");
    list->setCurrentRow(0);
    Click(page, "ButtonDelete");
    EXPECT_EQ(dropped(0), example + ";");
    ld.LdClear();
    EXPECT_EQ(dropped(0), "");
}

TEST_F(LedTest, PageRefusesNamesThatBreakTheLists) {
    ASSERT_TRUE(LoadText("%LED\nVersion=4;\nN=1;\n#LED\nName=Royal Blue;\nIvDesc=0;\n#Ivpc\nN=0;IsOk=N;\n#END\n%END\n"));
    QWidget *page = OpenPage();
    ASSERT_NE(page, nullptr);
    // Kept from the file, but marked.
    auto *list = Control<QListWidget>(page, "ListTypes");
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().contains("invalid name"));
    // Blanks and the separators would split a name in the lists or in the file's "Name=" line. A
    // leading "#" or "%" is refused as well, because these characters begin the block and section
    // lines; the message is the same for them.
    for (const char *name : {"Gl ass", "A;B", "A|B", "A=B", "#A", "%A"}) {
        SCOPED_TRACE(name);
        Control<QLineEdit>(page, "EditName")->setText(name);
        Click(page, "ButtonNew");
        Click(page, "ButtonRename");
        EXPECT_EQ(LabelText(page, "LabelMessage"), "Name must not contain blanks or ; | = characters.");
        // The dialog text can be checked only where the capture is bound; the label is checked in
        // either case.
        if (dialogs.Bound()) {
            ASSERT_FALSE(dialogs.boxes.empty());
            EXPECT_EQ(dialogs.boxes.back(), "DlgStop: Name must not contain blanks or ; | = characters.");
        }
    }
    // Neither New nor Rename has touched the list in the six rounds.
    EXPECT_EQ(List(), "Royal Blue|Royal Blue;");
    Type(page, "EditName", "RoyalBlue");
    Click(page, "ButtonRename");
    EXPECT_EQ(List(), "RoyalBlue|RoyalBlue;");
    EXPECT_FALSE(list->item(0)->text().contains("invalid name"));
}

TEST_F(LedTest, PageEditsTheMeasuredTable) {
    ASSERT_TRUE(Load(ExampleProject()));
    QWidget *page = OpenPage();
    ASSERT_NE(page, nullptr);
    auto *tables = Control<QTabWidget>(page, "TabIvTables");
    ASSERT_EQ(tables->count(), 1);
    auto *table = qobject_cast<QTableWidget *>(tables->widget(0));
    ASSERT_EQ(table->rowCount(), 4);
    // Row 2 is the point 2.95 V, 200 mA. The comma form must be stored as 2.9, which the saved
    // text and the current at 2.9 V confirm.
    table->item(2, 0)->setText("2,9");
    Type(page, "EditCurveT", "350");
    Click(page, "ButtonAddCurve");
    ASSERT_EQ(tables->count(), 2);
    auto *hot = qobject_cast<QTableWidget *>(tables->widget(1));
    hot->setRowCount(2);
    const char *rows[2][4] = {{"2.6", "50", "50", "0.38"}, {"2.8", "200", "180", "0.32"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            hot->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    Click(page, "ButtonApply");
    // The edited cell, the new curve and its rows are stored together by one Apply and count as
    // one change.
    EXPECT_EQ(ld.LdGetNChanges(), 1);
    const std::string saved = Saved();
    EXPECT_NE(saved.find("N=2;IsOk=Y;\nT=300;\n4\n0 0 0 0\n2.75 50 57.75 0.42\n2.9 200 206.5 0.35\n"), std::string::npos);
    EXPECT_NE(saved.find("T=350;\n2\n2.6 50 50 0.38\n2.8 200 180 0.32\n"), std::string::npos);
    EXPECT_NEAR(ld.LdGetCurrent(1, 2.9, 300), 200, 1e-9);

    hot->setItem(0, 2, new QTableWidgetItem("lots"));
    Click(page, "ButtonApply");
    // The message counts rows from 1, so table row 0 is reported as "row 1".
    EXPECT_NE(LabelText(page, "LabelMessage").find("row 1"), std::string::npos);
    // Refused, the text stays in the table and counts as a change until the save
    // refuses it too: then the table shows the stored points again.
    EXPECT_EQ(ld.LdGetNChanges(), 2);
    // The call to Saved is itself a step of the test: it writes the stored 50 instead of "lots"
    // and gives up the pending edit, which brings the counter back from 2 to 1 on the next line.
    EXPECT_NE(Saved().find("T=350;\n2\n2.6 50 50 0.38\n"), std::string::npos);
    EXPECT_EQ(ld.LdGetNChanges(), 1);
    // The table is fetched again instead of through `hot`, because showing the stored points may
    // have replaced the widget.
    auto *shown = qobject_cast<QTableWidget *>(tables->widget(1));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->item(0, 2)->text(), "50");
}

}  // namespace
