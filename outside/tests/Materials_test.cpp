/*
 * Drives the Materials library the way a host program would, through its exported functions and
 * through the widgets of its editor page, and checks the lists, change counts, messages and saved
 * bytes that come back. A typical test loads section text from a temporary file, opens the page
 * inside a host widget, types and clicks, then saves and compares the text. The library holds the
 * materials, the change count and the dropped names between calls, so the fixture clears them
 * before a test and closes the page after it. Edits reach the stored materials when a button is
 * clicked, not while typing.
 */
#include "outside/materials/MaterialsExports.h"
#include "outside/tests/PageTesting.h"

#include <QCheckBox>
#include <QListWidget>

namespace {

using namespace outside_testing;

// The pointers are null until Load() has run. They point into `library`, so they may be called
// only while it stays loaded.
struct MaterialsLibrary {
    platform::SharedLibrary library;
    MtShowMaterialsEditorFn MtShowMaterialsEditor = nullptr;
    MtOnShowPageFn MtOnShowPage = nullptr;
    MtCloseMaterialsEditorFn MtCloseMaterialsEditor = nullptr;
    MtClearFn MtClear = nullptr;
    MtLoadFromFileFn MtLoadFromFile = nullptr;
    MtSaveToFileFn MtSaveToFile = nullptr;
    MtGetNChangesFn MtGetNChanges = nullptr;
    MtGetMaterialsListFn MtGetMaterialsList = nullptr;
    MtGetDroppedNamesFn MtGetDroppedNames = nullptr;

    // A fatal failure in a helper leaves just the function it happens in, so the caller has to
    // wrap this call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Load() {
        LoadLibrary(library, "Materials");
// One token gives the member, its type and the exported name: BIND(MtClear) becomes MtClear =
// Entry<MtClearFn>(library, "MtClear"). A new entry therefore needs all three spelled alike.
#define BIND(entry) entry = Entry<entry##Fn>(library, #entry)
        BIND(MtShowMaterialsEditor);
        BIND(MtOnShowPage);
        BIND(MtCloseMaterialsEditor);
        BIND(MtClear);
        BIND(MtLoadFromFile);
        BIND(MtSaveToFile);
        BIND(MtGetNChanges);
        BIND(MtGetMaterialsList);
        BIND(MtGetDroppedNames);
#undef BIND
    }
};

class MaterialsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Leaves SetUp() on a failed load, before MtClear could be called through an unbound
        // pointer. GoogleTest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(mt.Load());
        // Some tests open the page without loading anything and count on an empty list.
        mt.MtClear();
    }
    // Runs before the fixture's members are destroyed, so the page closes while `host` and the
    // library still exist. Several tests open no page, so closing has to work without one.
    void TearDown() override { mt.MtCloseMaterialsEditor(); }

    bool Load(const std::string &file) { return mt.MtLoadFromFile(platform::Utf8ToUtf16(file).c_str(), u"%Materials") == 1; }
    // Puts the text between two foreign sections, so a reader that starts too early or runs past
    // %END meets lines that are not its own; the last section even holds a material Z. The text
    // has to bring its own %Materials and %END lines.
    bool LoadText(const std::string &text) {
        WriteBytes(folder.File("in.kvr"), "%Other\nx\n%END\n" + text + "%Next\n1 1\nNAME=Z;\n%END\n");
        return Load(folder.File("in.kvr"));
    }
    // Saving appends to an existing file, so the old output is removed first and the returned
    // bytes are the one section just written. The check is an EXPECT because ASSERT macros cannot
    // be used in a function that returns a value.
    std::string Saved() {
        std::remove(folder.File("out.kvr").c_str());
        EXPECT_EQ(mt.MtSaveToFile(folder.File16("out.kvr").c_str(), u"%Materials"), 1);
        return ReadBytes(folder.File("out.kvr"));
    }
    std::string List() { return Text(mt.MtGetMaterialsList()); }
    QWidget *OpenPage() {
        mt.MtShowMaterialsEditor(&host, &host);
        return OpenedPage(host);
    }

    DialogCapture dialogs;
    MaterialsLibrary mt;
    TempFolder folder;
    // Declared after `mt` and so destroyed before it: widgets still inside the host go while the
    // library object exists.
    QWidget host;
};

TEST_F(MaterialsTest, ExampleSectionLoadsAndSavesToTheSameBytes) {
    ASSERT_TRUE(Load(ExampleProject()));
    EXPECT_EQ(List(), "Chip|Chip;Silicone|Silicone;PMMA|PMMA;");
    EXPECT_EQ(mt.MtGetNChanges(), 0);
    EXPECT_EQ(Saved(), SectionBytes(ExampleProject(), "%Materials"));
}

TEST_F(MaterialsTest, SaveAppendsAndAFileWithoutTheSectionGivesNoMaterials) {
    ASSERT_TRUE(LoadText("%Materials\n1 1\nNAME=A;COND=1;\n%END\n"));
    // Written by hand and saved to directly, since Saved() would delete the file and with it the
    // section that must survive.
    WriteBytes(folder.File("out.kvr"), "%Before\n%END\n");
    ASSERT_EQ(mt.MtSaveToFile(folder.File16("out.kvr").c_str(), u"%Materials"), 1);
    EXPECT_EQ(ReadBytes(folder.File("out.kvr")), "%Before\n%END\n%Materials\n1 1\nNAME=A;COND=1;\n%END\n");

    WriteBytes(folder.File("none.kvr"), "%Other\n%END\n");
    // A missing section counts as a successful load of nothing, unlike a broken one, which fails.
    // Material A was loaded before, so the empty list also shows that the old materials were
    // replaced.
    EXPECT_TRUE(Load(folder.File("none.kvr")));
    EXPECT_EQ(List(), "");
}

// A carriage return of a material's own, before the CR LF that ends its line,
// is kept by every save and read.
TEST_F(MaterialsTest, ACarriageReturnBeforeTheLineEndSurvivesSaveAndRead) {
    ASSERT_TRUE(LoadText("%Materials\n1 1\nNAME=Glass;COND=1;\r\r\n%END\n"));
    const std::string first = Saved();
    EXPECT_EQ(first, "%Materials\n1 1\nNAME=Glass;COND=1;\r\r\n%END\n");
    // Reads back the file that Saved() has just written, so a carriage return gained or lost on a
    // second pass would show in the next comparison.
    ASSERT_TRUE(Load(folder.File("out.kvr")));
    EXPECT_EQ(Saved(), first);
}

// Refused whole, a section leaves no material of the project before it.
TEST_F(MaterialsTest, BrokenSectionIsRefusedWholeAndLeavesNoOldMaterials) {
    // The second line of a section holds the version and the number of materials: "1 3" followed
    // by two NAME= lines is cut short, and "5 1" has a version above 4.
    const struct {
        const char *name;
        const char *section;
    } cases[] = {
        {"cut short", "%Materials\n1 3\nNAME=A;COND=1;\nNAME=B;COND=2;\n%END\n"},
        {"cut short at the end of the file", "%Materials\n1 2\nNAME=A;COND=1;\n"},
        {"line without NAME=", "%Materials\n1 2\nNAME=A;COND=1;\nCOND=2;NAME=B;\n%END\n"},
        {"version above 4", "%Materials\n5 1\nNAME=A;COND=1;\n%END\n"},
        {"no count", "%Materials\n1\nNAME=A;\n%END\n"},
        {"more materials than the count", "%Materials\n1 1\nNAME=A;COND=1;\nNAME=A;COND=1;\n%END\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fills the list again in each round; otherwise the empty list expected below would
        // already be there from the round before.
        ASSERT_TRUE(Load(ExampleProject()));
        // Written without LoadText(), whose following section would put more lines after the text
        // that has to stop at the end of the file.
        WriteBytes(folder.File("bad.kvr"), c.section);
        EXPECT_FALSE(Load(folder.File("bad.kvr")));
        EXPECT_EQ(List(), "");
    }
}

TEST_F(MaterialsTest, PageEditsKeepKeysItDoesNotShow) {
    ASSERT_TRUE(LoadText("%Materials\n1 1\nNAME=Resin;COND=0.2;SPECTRAL=#n;RHO=1100;CP=1300;RERFINDEX=1.5;"
                         "ABSORINDEX=0.1;OPAQUE=N;NOTE=kept;\n%END\n"));
    QWidget *page = OpenPage();
    ASSERT_NE(page, nullptr);
    // A decimal comma is accepted when typed and stored as a point: "0,25" is saved as 0.25.
    // SPECTRAL and NOTE must come through the same Apply unchanged and in their places.
    Type(page, "COND", "0,25");
    Click(page, "ButtonApply");
    EXPECT_EQ(mt.MtGetNChanges(), 1);
    EXPECT_EQ(Saved(), "%Materials\n1 1\nNAME=Resin;COND=0.25;SPECTRAL=#n;RHO=1100;CP=1300;RERFINDEX=1.5;"
                       "ABSORINDEX=0.1;OPAQUE=N;NOTE=kept;\n%END\n");
}

// Blanks around keys, values and the record, and keys in small letters, are
// what a hand edit leaves: read as meant and saved in the program's form.
TEST_F(MaterialsTest, HandEditedBlanksAndCaseAreReadAsMeant) {
    // Blanks are dropped around a value but kept inside it: " Glass " becomes "Glass", while "A B"
    // stays as it is.
    ASSERT_TRUE(LoadText("%Materials\n1 2\n name = Glass ;COND= 1;\t\nNAME=A B;Cond =2;  \n%END\n"));
    EXPECT_EQ(Saved(), "%Materials\n1 2\nNAME=Glass;COND=1;\nNAME=A B;COND=2;\n%END\n");
}

TEST_F(MaterialsTest, ApplyWithoutEditsKeepsTheStoredText) {
    // COND=0,2 has a comma that an edited value would lose, and OPAQUE is missing. Apply must
    // neither rewrite the one nor add the other when no field was changed.
    const std::string section =
        "%Materials\n1 1\nNAME=Resin;COND=0,2;RHO=1100;CP=1300;RERFINDEX=1.5;ABSORINDEX=0;\n%END\n";
    ASSERT_TRUE(LoadText(section));
    QWidget *page = OpenPage();
    ASSERT_NE(page, nullptr);
    Click(page, "ButtonApply");
    EXPECT_EQ(mt.MtGetNChanges(), 0);
    EXPECT_EQ(Saved(), section);
}

TEST_F(MaterialsTest, NewMaterialAppliedAndSaved) {
    QWidget *page = OpenPage();
    ASSERT_NE(page, nullptr);
    Type(page, "EditName", "Glass");
    Click(page, "ButtonNew");
    EXPECT_EQ(List(), "Glass|Glass;");
    // Taken after ButtonNew, because adding a material is itself a counted change; the checks
    // below measure Apply alone.
    const int before = mt.MtGetNChanges();
    Type(page, "COND", "1,1");
    Control<QCheckBox>(page, "OPAQUE")->setChecked(false);
    Click(page, "ButtonApply");
    EXPECT_EQ(mt.MtGetNChanges(), before + 1);
    // Applying the same values again is no edit.
    Click(page, "ButtonApply");
    EXPECT_EQ(mt.MtGetNChanges(), before + 1);
    // COND comes from the typed "1,1" and OPAQUE from the box; the other values are the defaults
    // of a new material. The leading line break ties the match to the start of a record.
    EXPECT_NE(Saved().find("\nNAME=Glass;COND=1.1;RHO=1;CP=1;RERFINDEX=1;ABSORINDEX=1e-4;OPAQUE=N;\n"), std::string::npos);

    Control<QCheckBox>(page, "OPAQUE")->setChecked(true);
    Click(page, "ButtonApply");
    EXPECT_NE(Saved().find("OPAQUE=Y;"), std::string::npos);
}

TEST_F(MaterialsTest, ValueThatIsNoNumberNorFunctionIsRefusedAtApply) {
    ASSERT_TRUE(Load(ExampleProject()));
    QWidget *page = OpenPage();
    ASSERT_NE(page, nullptr);
    Type(page, "COND", "#kappaOfT");
    // Starts with a valid number, so a parser that stops at the first bad character would wrongly
    // take it as 12.
    Type(page, "RHO", "12x");
    Click(page, "ButtonApply");
    EXPECT_NE(LabelText(page, "LabelMessage").find("RHO"), std::string::npos);
    // Apply stores all fields or none: COND was valid, yet it is not saved while RHO is refused.
    EXPECT_EQ(mt.MtGetNChanges(), 0);
    EXPECT_EQ(Saved(), SectionBytes(ExampleProject(), "%Materials"));

    // COND is not typed again. The refused Apply left its text on the page, so correcting RHO is
    // enough to store both.
    Type(page, "RHO", "6150");
    Click(page, "ButtonApply");
    EXPECT_NE(Saved().find("NAME=Chip;COND=#kappaOfT;RHO=6150;"), std::string::npos);
}

// The ray tracer refuses a material that is not opaque with a constant n or k
// below 1e-16; the page does not store one.
TEST_F(MaterialsTest, OpticalConstantsTheRunRefusesAreNotStored) {
    const std::string section = "%Materials\n1 2\nNAME=Air;COND=0.026;RHO=1.2;CP=1005;RERFINDEX=1;ABSORINDEX=1e-4;"
                                "OPAQUE=N;\nNAME=Board;COND=0.3;RHO=1850;CP=1100;RERFINDEX=1.5;ABSORINDEX=0;OPAQUE=Y;\n"
                                "%END\n";
    // `refusedField` may differ from the edited `field`. In the last case COND keeps its value 0.3
    // and clearing OPAQUE is the real edit, which makes the stored k = 0 unacceptable, so the
    // message names ABSORINDEX. The bound itself is allowed: 9e-17 is refused and 1e-16 stored.
    const struct {
        const char *name;
        int row;
        const char *field;
        const char *value;
        bool opaque;
        const char *refusedField;  // nullptr: stored
    } cases[] = {
        {"air without absorption", 0, "ABSORINDEX", "0", false, "ABSORINDEX"},
        {"absorption just below the bound", 0, "ABSORINDEX", "9e-17", false, "ABSORINDEX"},
        {"negative absorption", 0, "ABSORINDEX", "-1", false, "ABSORINDEX"},
        {"absorption at the bound", 0, "ABSORINDEX", "1e-16", false, nullptr},
        {"absorption given by a function", 0, "ABSORINDEX", "#kOfWl", false, nullptr},
        {"no refractive index", 0, "RERFINDEX", "0", false, "RERFINDEX"},
        {"refractive index in commas", 0, "RERFINDEX", "1,0003", false, nullptr},
        {"an opaque board keeps k = 0", 1, "COND", "0.35", true, nullptr},
        {"the board made transparent with k = 0", 1, "COND", "0.3", false, "ABSORINDEX"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Loading also sets the change count back to 0, so the 0 or 1 expected below belongs to
        // this case alone.
        ASSERT_TRUE(LoadText(section));
        QWidget *page = OpenPage();
        ASSERT_NE(page, nullptr);
        Control<QListWidget>(page, "ListMaterials")->setCurrentRow(c.row);
        Type(page, c.field, c.value);
        Control<QCheckBox>(page, "OPAQUE")->setChecked(c.opaque);
        Click(page, "ButtonApply");
        const std::string message = LabelText(page, "LabelMessage");
        if (c.refusedField) {
            // rfind() with position 0 can match only at the start, so this tests that the message
            // begins with the text.
            EXPECT_EQ(message.rfind(std::string("Invalid value of ") + c.refusedField, 0), 0u) << message;
            EXPECT_NE(message.find("1e-16"), std::string::npos) << message;
            EXPECT_EQ(mt.MtGetNChanges(), 0);
            EXPECT_EQ(Saved(), section);
        } else {
            EXPECT_EQ(message, "");
            EXPECT_EQ(mt.MtGetNChanges(), 1);
        }
        // The next round opens its own page, so no typed value or message carries over. After the
        // last round TearDown() closes once more with no page open.
        mt.MtCloseMaterialsEditor();
    }
}

TEST_F(MaterialsTest, TheRefusalOfAirWithoutAbsorptionSuggestsASmallOne) {
    QWidget *page = OpenPage();
    ASSERT_NE(page, nullptr);
    Type(page, "EditName", "Air");
    Click(page, "ButtonNew");
    Type(page, "ABSORINDEX", "0");
    Click(page, "ButtonApply");
    EXPECT_NE(LabelText(page, "LabelMessage").find("e.g. 1e-4"), std::string::npos);
    // The defaults of a new material are what the run takes.
    Type(page, "ABSORINDEX", "1e-4");
    // The accepted Apply must also clear the message left by the refused one.
    Click(page, "ButtonApply");
    EXPECT_EQ(LabelText(page, "LabelMessage"), "");
    EXPECT_NE(Saved().find("NAME=Air;COND=1;RHO=1;CP=1;RERFINDEX=1;ABSORINDEX=1e-4;OPAQUE=N;"), std::string::npos);
}

TEST_F(MaterialsTest, NamesThatBreakTheListsAreRefused) {
    ASSERT_TRUE(Load(ExampleProject()));
    QWidget *page = OpenPage();
    ASSERT_NE(page, nullptr);
    // Besides the separators of the lists and records, a leading # (which marks a function in a
    // value), a leading % (which starts a section line) and an empty name are refused, all with
    // the same message.
    const char *names[] = {"Gl ass", "Gl;ass", "Gl|ass", "Gl=ass", "Gl\tass", "#Glass", "%Glass", ""};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        Control<QLineEdit>(page, "EditName")->setText(name);
        Click(page, "ButtonNew");
        // The label shows the outcome of this last click; that ButtonNew added nothing either is
        // seen from the unchanged list after the loop.
        Click(page, "ButtonRename");
        EXPECT_EQ(LabelText(page, "LabelMessage"), "Name must not contain blanks or ; | = characters.");
        if (dialogs.Bound()) {
            ASSERT_FALSE(dialogs.boxes.empty());
            EXPECT_EQ(dialogs.boxes.back(), "DlgStop: Name must not contain blanks or ; | = characters.");
        }
    }
    EXPECT_EQ(List(), "Chip|Chip;Silicone|Silicone;PMMA|PMMA;");
    EXPECT_EQ(mt.MtGetNChanges(), 0);

    Type(page, "EditName", "Glass");
    // No row was selected by the test, so the rename applies to the first material, Chip.
    Click(page, "ButtonRename");
    EXPECT_EQ(List(), "Glass|Glass;Silicone|Silicone;PMMA|PMMA;");
    Type(page, "EditName", "PMMA");
    Click(page, "ButtonCopy");
    EXPECT_NE(LabelText(page, "LabelMessage").find("already exists"), std::string::npos);
}

TEST_F(MaterialsTest, BadNamesFromAFileAreKeptAndMarked) {
    // The blank would be refused if typed on the page, but loading accepts it, so a project with
    // such a name still opens.
    ASSERT_TRUE(LoadText("%Materials\n1 2\nNAME=Gl ass;COND=1;\nNAME=Ok;COND=1;\n%END\n"));
    EXPECT_EQ(List(), "Gl ass|Gl ass;Ok|Ok;");
    QWidget *page = OpenPage();
    auto *list = Control<QListWidget>(page, "ListMaterials");
    ASSERT_EQ(list->count(), 2);
    // The mark belongs to the page's row text; the exported list above gives the bare name.
    EXPECT_TRUE(list->item(0)->text().contains("invalid name"));
    EXPECT_FALSE(list->item(1)->text().contains("invalid name"));
}

TEST_F(MaterialsTest, CopyAndDelete) {
    ASSERT_TRUE(Load(ExampleProject()));
    QWidget *page = OpenPage();
    Control<QListWidget>(page, "ListMaterials")->setCurrentRow(1);
    Type(page, "EditName", "Silicone2");
    Click(page, "ButtonCopy");
    // The copy goes directly behind its source, row 1, and not to the end of the list.
    EXPECT_EQ(List(), "Chip|Chip;Silicone|Silicone;Silicone2|Silicone2;PMMA|PMMA;");
    EXPECT_NE(Saved().find("NAME=Silicone2;COND=0.2;RHO=1100;"), std::string::npos);
    // Deletes the copy without selecting it first, so the copy must have become the current row.
    Click(page, "ButtonDelete");
    EXPECT_EQ(List(), "Chip|Chip;Silicone|Silicone;PMMA|PMMA;");
    EXPECT_EQ(mt.MtGetNChanges(), 2);
}

// The geometry editor drops from its drawing a name the project's list held
// and lost: Delete and Rename say it, each counted where its edit counts.
TEST_F(MaterialsTest, NamesTakenOutOfTheListAreReportedSinceAChange) {
    ASSERT_TRUE(Load(ExampleProject()));
    QWidget *page = OpenPage();
    auto *list = Control<QListWidget>(page, "ListMaterials");
    // Returns the names dropped by change number `change` or a later one. Glass is added by change
    // 1 and deleted by change 2, so 0 and 2 report it and 3 does not.
    const auto dropped = [this](int change) { return Text(mt.MtGetDroppedNames(change)); };
    // Returns nothing, so ASSERT_EQ may be used inside, but a failure leaves just the lambda;
    // callers wrap it to end the test. The exact match keeps a name from finding a longer one that
    // contains it.
    const auto select = [list](const char *name) {
        const auto items = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name;
        list->setCurrentItem(items.front());
    };
    EXPECT_EQ(dropped(0), "");
    Type(page, "EditName", "Glass");
    Click(page, "ButtonNew");
    Click(page, "ButtonDelete");
    ASSERT_EQ(mt.MtGetNChanges(), 2);
    EXPECT_EQ(dropped(0), "Glass;");
    EXPECT_EQ(dropped(2), "Glass;");
    EXPECT_EQ(dropped(3), "");
    // Renamed away, and renamed to its own name (no drop).
    ASSERT_NO_FATAL_FAILURE(select("Silicone"));
    Type(page, "EditName", "Gel");
    Click(page, "ButtonRename");
    Click(page, "ButtonRename");
    EXPECT_EQ(List(), "Chip|Chip;Gel|Gel;PMMA|PMMA;");
    // The rename to Gel is change 3, and it reports the old name. Glass, dropped by change 2, is
    // left out.
    EXPECT_EQ(dropped(3), "Silicone;");
    // Added, deleted and added again: said once, though the list holds it.
    Type(page, "EditName", "Glass");
    Click(page, "ButtonNew");
    Click(page, "ButtonDelete");
    Type(page, "EditName", "Glass");
    Click(page, "ButtonNew");
    EXPECT_EQ(dropped(0), "Glass;Silicone;");
    EXPECT_NE(List().find("Glass|Glass;"), std::string::npos);
    // A project read or cleared starts afresh.
    ASSERT_TRUE(Load(ExampleProject()));
    EXPECT_EQ(dropped(0), "");
    ASSERT_NO_FATAL_FAILURE(select("PMMA"));
    Click(page, "ButtonDelete");
    EXPECT_EQ(dropped(0), "PMMA;");
    mt.MtClear();
    EXPECT_EQ(dropped(0), "");
}

TEST_F(MaterialsTest, FunctionsOfTheMaterialsGroupAreOffered) {
    platform::SharedLibrary functions;
    ASSERT_NO_FATAL_FAILURE(LoadLibrary(functions, "Functions"));
    auto load = Entry<std::int32_t (*)(const char16_t *, const char16_t *)>(functions, "FnLoadFromFile");
    // Two groups with one function each: kGlass under Materials and nOfWl under Wavelength. The
    // single choice expected below shows that the other group is not offered.
    WriteBytes(folder.File("fn.kvr"),
               "%Functions\nVersion=1;\nGroups=2;\n"
               "#GROUP\nText=2;Materials\nVariables=x;y;T;\nFunctions=1;\n"
               "#FUNCTION\nName=kGlass\nBody=1+0.001*T\n#END\n#END\n"
               "#GROUP\nText=0;Wavelength\nVariables=wl;T;\nFunctions=1;\n"
               "#FUNCTION\nName=nOfWl\nBody=1.5\n#END\n#END\n%END\n");
    ASSERT_TRUE(Load(ExampleProject()));
    QWidget *page = OpenPage();
    // Loaded after the page was opened, so the choices cannot come from opening it; MtOnShowPage()
    // has to fetch them.
    ASSERT_EQ(load(folder.File16("fn.kvr").c_str(), u"%Functions"), 1);
    mt.MtOnShowPage();
    auto *cond = Control<QComboBox>(page, "COND");
    ASSERT_EQ(cond->count(), 1);
    EXPECT_EQ(cond->itemText(0).toStdString(), "#kGlass");
    // Refilling the choices must not replace the material's own value, which is not among them.
    EXPECT_EQ(cond->currentText().toStdString(), "130");
}

}  // namespace
