/*
 * Tests the lamp form of Blocktune from the displayed text to the solver that reads the result. A
 * text goes in by Display, the user's keys and clicks change the controls, and Param gives the
 * text built from them; Bound spells out the expected text for a boundary. The fixture loads the
 * example project into the phosphor library before a form is opened, because the form's medium
 * lists come from there. The last test puts two built texts into a copy of the example project and
 * checks the optics that the solver's own reader makes of them.
 */
#include "block_params/tests/EpTesting.h"

#include "phosphor/model/Convers.h"
#include "phosphor/module/GlowmixExports.h"
#include "platform/TextCursor.h"
#include "solver/model/GridModel.h"
#include "solver/rays/Optics.h"

#include <QCheckBox>
#include <QRadioButton>

#include <map>
#include <sstream>
#include <vector>

namespace {

using namespace ep_testing;

// The phosphor library of the program folder, the one Blocktune lists its media
// from; loading it here gives the same library, so the same media.
struct Glowmix {
    platform::SharedLibrary library;
    LmLoadFromFileFn LmLoadFromFile = nullptr;
    LmClearFn LmClear = nullptr;
    LmGetNChangesFn LmGetNChanges = nullptr;

    // The entries are null until this has run, so it comes before LoadExample and LmClear.
    void Load() {
        LoadLibrary(library, "Glowmix");
        LmLoadFromFile = Entry<LmLoadFromFileFn>(library, "LmLoadFromFile");
        LmClear = Entry<LmClearFn>(library, "LmClear");
        LmGetNChanges = Entry<LmGetNChangesFn>(library, "LmGetNChanges");
    }
    // The ASSERT ends only this method. Callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop
    // the test as well.
    void LoadExample() {
        ASSERT_EQ(LmLoadFromFile(platform::Utf8ToUtf16(std::string(LUCIDRA_SOURCE_DIR) +
                                                       "/examples/lamp/blue_white.kvr")
                                     .c_str(),
                                 u"%Glowmix"),
                  1);
    }
};

// A bound text as the form builds it after a display: every key, in order, with
// the values a display leaves when the text does not give them.
std::string Bound(const std::map<std::string, std::string> &values) {
    // This array gives the order of the keys, since the map passed in is sorted by name.
    // Bound({{"HEAT", "1"}}) starts "HEAT=1;OPTIC=Smooth;R=0;". A key that is not listed here does
    // not get into the text.
    static const std::pair<const char *, const char *> Keys[] = {
        {"HEAT", "0"},  {"OPTIC", "Smooth"}, {"R", "0"},  {"T", "0"},   {"D", "0"},     {"CM", "N"},
        {"Conv", ""},   {"CD", ""},          {"REFIND", ""}, {"ABSCF", ""}, {"T0", ""}, {"ALPHA", ""},
        {"EPS", "0"},   {"TR", "N"},         {"COND", ""}, {"THICK", ""}, {"RES", ""}};
    std::string text;
    for (const auto &[key, fallback] : Keys) {
        const auto given = values.find(key);
        text += std::string(key) + "=" + (given == values.end() ? fallback : given->second) + ";";
    }
    return text;
}

// Gives each test the example's one medium, "Warm white", and a loaded Blocktune; the tests open
// their own forms in the mode they need.
class LampFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(glowmix.Load());
        ASSERT_NO_FATAL_FAILURE(glowmix.LoadExample());
        ASSERT_NO_FATAL_FAILURE(ep.Load("Blocktune"));
    }
    // The phosphor library's project is shared with the form, so it is emptied here and does not
    // carry over into the next test.
    void TearDown() override { glowmix.LmClear(); }

    // The texts as displayed, thus with the mark of an extra item. A list that is not found is
    // reported by Control and gives no items.
    static std::vector<std::string> Items(OpenForm &form, const char *combo) {
        std::vector<std::string> items;
        auto *list = form.Control<QComboBox>(combo);
        for (int i = 0; list && i < list->count(); ++i)
            items.push_back(list->itemText(i).toStdString());
        return items;
    }

    Glowmix glowmix;
    EpLibrary ep;
};

// Each row opens a new form, displays a text, types, perhaps disables, and then compares panels,
// one field, the counter and the built text.
TEST_F(LampFormTest, DisplayEditAndBuild) {
    using Typed = std::vector<std::pair<const char *, QString>>;
    struct Case {
        const char *name;
        int mode;
        std::u16string text;
        Typed typed;
        bool disable;
        // The list is complete: a detail panel that is not named here must be hidden.
        std::vector<const char *> panels;  // the detail panels shown
        const char *field;                 // EditA or EditTR, as shown
        const char *shown;
        // The counter's value itself, not a difference. It can be compared so because the count
        // starts again with a newly opened form.
        std::int32_t counter;
        std::string built;
    };
    const std::vector<const char *> mirror = {"PanelMirror"};
    // EditA shows 1 - R - T - D: R=0.9995 leaves 5.000E-4, and the rounding remainder of 0.7, 0.2
    // and 0.1 is shown as 0. The resistance is thickness * 1e-6 / conductivity, so 100 and 2 give
    // 5.000E-5. Typing "0,5" over the displayed "0" counts 4: one for the deletion and three for
    // the characters. A display counts nothing, except that a bare kind such as "Mirror" counts 1.
    // In mode 1 only CM and Conv are built.
    const Case cases[] = {
        {"a bare kind of an older file", 2, u"Mirror", {}, false, mirror, "EditA", "1", 1, Bound({{"OPTIC", "Mirror"}})},
        {"remainder below 1e-16", 2, u"OPTIC=Mirror;R=0.7;T=0.2;D=0.1;", {}, false, mirror, "EditA", "0", 0,
         Bound({{"OPTIC", "Mirror"}, {"R", "0.7"}, {"T", "0.2"}, {"D", "0.1"}})},
        {"small absorption in exponent form", 2, u"OPTIC=Mirror;R=0.9995;T=0;D=0;", {}, false, mirror, "EditA",
         "5.000E-4", 0, Bound({{"OPTIC", "Mirror"}, {"R", "0.9995"}})},
        {"decimal comma typed", 2, u"OPTIC=Mirror;", {{"EditR", "0,5"}}, false, mirror, "EditA", "0.5", 4,
         Bound({{"OPTIC", "Mirror"}, {"R", "0,5"}})},
        {"resistance from conductivity and thickness", 2, u"HEAT=2;", {{"EditTC", "2"}, {"EditThick", "100"}},
         false, {"PanelResistance"}, "EditTR", "5.000E-5", 9,
         Bound({{"HEAT", "2"}, {"COND", "2"}, {"THICK", "100"}, {"RES", "5.000E-5"}})},
        {"no conductivity", 2, u"HEAT=2;", {{"EditTC", "0"}, {"EditThick", "100"}}, false, {"PanelResistance"},
         "EditTR", "", 4, Bound({{"HEAT", "2"}, {"COND", "0"}, {"THICK", "100"}})},
        {"empty text on a fresh form", 2, u"", {}, false, {}, "EditA", "0.0", 0,
         Bound({{"R", "0.0"}, {"T", "0.0"}, {"D", "0.0"}, {"T0", "300"}, {"ALPHA", "50"}})},
        {"keys are case-sensitive", 2, u"optic=Mirror;R=0.5;", {}, false, {}, "EditA", "0.5", 0,
         Bound({{"R", "0.5"}})},
        {"CD is not D", 2, u"OPTIC=Mirror;CD=50;", {}, false, mirror, "EditA", "1", 0,
         Bound({{"OPTIC", "Mirror"}, {"CD", "50"}})},
        {"heat exchange", 2, u"HEAT=1;T0=310;ALPHA=12,5;EPS=;", {}, false, {"PanelHeat"}, "EditA", "1", 0,
         Bound({{"HEAT", "1"}, {"T0", "310"}, {"ALPHA", "12,5"}})},
        {"heat kind out of range", 2, u"HEAT=5;", {}, false, {}, "EditA", "1", 0, Bound({{"HEAT", "-1"}})},
        {"heat kind not whole", 2, u"HEAT=1.5;", {}, false, {}, "EditA", "1", 0, Bound({})},
        {"layer index and absorption count as edits", 2, u"OPTIC=Active;CM=Y;Conv=Warm white;CD=40;",
         {{"EditRefInd", "1.5"}, {"EditAbsCf", "2"}}, false, {"PanelConversion"}, "EditA", "1", 4,
         Bound({{"OPTIC", "Active"}, {"CM", "Y"}, {"Conv", "Warm white"}, {"CD", "40"}, {"REFIND", "1.5"},
                {"ABSCF", "2"}})},
        {"layer medium not in the list", 2, u"OPTIC=Active;CM=Y;Conv=Red;", {}, false, {"PanelConversion"}, "EditA",
         "1", 0, Bound({{"OPTIC", "Active"}, {"CM", "Y"}, {"Conv", "Red"}})},
        {"block medium", 1, u"CM=Y;Conv=Warm white;", {}, false, {}, "EditA", "0.0", 0, "CM=Y;Conv=Warm white;"},
        {"block medium not in the list", 1, u"CM=Y;Conv=Red;", {}, false, {}, "EditA", "0.0", 0,
         "CM=Y;Conv=Red;"},
        {"disabled: no kinds, no panels", 2, u"HEAT=1;OPTIC=Mirror;", {}, true, {}, "EditA", "1", 0,
         Bound({{"HEAT", "-1"}, {"OPTIC", ""}})},
    };
    const char *const allPanels[] = {"PanelMirror", "PanelConversion", "PanelHeat", "PanelResistance"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenForm form(ep, c.mode);
        ASSERT_TRUE(form.form);
        ep.EpEnable(1);
        form.Display(c.text);
        // Typing follows the display, since a display replaces the contents of the fields.
        for (const auto &[edit, text] : c.typed)
            form.Type(edit, text);
        // Disabling comes last, so it has a displayed heat and optic kind to take away: they are
        // then built as HEAT=-1 and an empty OPTIC.
        if (c.disable)
            ep.EpEnable(0);
        // The string_view makes find compare characters; two plain char pointers would be compared
        // by address.
        for (const char *panel : allPanels)
            EXPECT_EQ(form.Shown(panel), std::find(c.panels.begin(), c.panels.end(), std::string_view(panel)) !=
                                             c.panels.end())
                << panel;
        EXPECT_EQ(form.Control<QLineEdit>(c.field)->text().toStdString(), c.shown);
        EXPECT_EQ(ep.EpGetNChanges(), c.counter);
        EXPECT_EQ(form.Param(), c.built);
    }
}

// An empty text hides the panels but leaves the edits as they were: a panel
// opened afterwards shows the previous values, and the text built carries them.
TEST_F(LampFormTest, EmptyTextKeepsTheEditsPreviousTexts) {
    OpenForm form(ep, 2);
    ep.EpEnable(1);
    form.Display(u"OPTIC=Mirror;R=0.6;T=0.1;D=0.2;");
    form.Display(u"");
    EXPECT_FALSE(form.Shown("PanelMirror"));
    ASSERT_NO_FATAL_FAILURE(form.Pick("ComboBoxOptic", "Mirror"));
    EXPECT_TRUE(form.Shown("PanelMirror"));
    EXPECT_EQ(form.Control<QLineEdit>("EditR")->text(), "0.6");
    // T0 and ALPHA are expected empty, not 300 and 50 as on a fresh form: the first display
    // cleared them and the empty text does not bring them back.
    EXPECT_EQ(form.Param(), Bound({{"OPTIC", "Mirror"}, {"R", "0.6"}, {"T", "0.1"}, {"D", "0.2"}}));
}

// Follows the lists through three states of the project: loaded, cleared and loaded again. The
// form stays open throughout, so the lists have to be renewed by a display.
TEST_F(LampFormTest, MediumListsFollowTheProjectsMedia) {
    OpenForm form(ep, 1);
    form.Display(u"CM=Y;Conv=Warm white;");
    EXPECT_TRUE(form.Shown("ComboBoxConvMed"));
    EXPECT_EQ(Items(form, "ComboBoxConvMed"), std::vector<std::string>{"Warm white"});
    // The list of the other page is filled too, although the form is in mode 1.
    EXPECT_EQ(Items(form, "ComboBoxConverse"), std::vector<std::string>{"Warm white"});

    // A cleared project leaves the phosphor pages' count where it was: the
    // changed list alone reloads, and the name asked for is kept, marked.
    const std::int32_t count = glowmix.LmGetNChanges();
    glowmix.LmClear();
    // Makes sure of the premise: with the count unchanged, only the changed list of names can tell
    // the form to reload.
    ASSERT_EQ(glowmix.LmGetNChanges(), count);
    form.Display(u"CM=Y;Conv=Warm white;");
    EXPECT_EQ(Items(form, "ComboBoxConvMed"), std::vector<std::string>{"Warm white (not in the list)"});
    EXPECT_EQ(form.Param(), "CM=Y;Conv=Warm white;");

    ASSERT_NO_FATAL_FAILURE(glowmix.LoadExample());
    form.Display(u"CM=N;Conv=;");
    EXPECT_FALSE(form.Shown("ComboBoxConvMed"));
    // The marked extra item is gone and the medium is there once, although the displayed text
    // names none.
    EXPECT_EQ(Items(form, "ComboBoxConvMed"), std::vector<std::string>{"Warm white"});
    EXPECT_EQ(form.Param(), "CM=N;Conv=;");

    // The user ticks the box and picks the medium.
    form.Click("CheckBoxConvMed");
    ASSERT_NO_FATAL_FAILURE(form.Pick("ComboBoxConvMed", "Warm white"));
    // One for the tick and one for the pick; the three displays before them added nothing.
    EXPECT_EQ(ep.EpGetNChanges(), 2);
    EXPECT_EQ(form.Param(), "CM=Y;Conv=Warm white;");
}

TEST(LampFormAlone, WithoutThePhosphorLibraryTheListsStayEmpty) {
    // A copy of the library in a folder of its own: no libGlowmix.so beside it.
    TempFolder folder;
    // The copy keeps its file name, but its folder holds nothing else, so a search beside the
    // library finds no phosphor library.
    const std::string copy = folder.File("libBlocktune.so");
    std::filesystem::copy_file(std::string(LUCIDRA_BIN_DIR) + "/libBlocktune.so", copy);
    EpLibrary ep;
    std::string error;
    // Loaded by its full path, because EpLibrary::Load takes a library from the program folder,
    // where the phosphor library is present.
    ASSERT_TRUE(ep.library.Load(copy, &error)) << error;
    // Only the entries used by OpenForm and this test are bound. EpEnable and EpGetNChanges stay
    // null here and must not be called.
    ep.EpOpen = Entry<EpOpenFn>(ep.library, "EpOpen");
    ep.EpClose = Entry<EpCloseFn>(ep.library, "EpClose");
    ep.EpSetMode = Entry<EpSetModeFn>(ep.library, "EpSetMode");
    ep.EpDisplayParam = Entry<EpDisplayParamFn>(ep.library, "EpDisplayParam");
    ep.EpGetParam = Entry<EpGetParamFn>(ep.library, "EpGetParam");
    OpenForm form(ep, 1);
    form.Display(u"CM=Y;Conv=Warm white;");
    auto *list = form.Control<QComboBox>("ComboBoxConvMed");
    // The single item is the extra one made for the name in the text; nothing was listed before
    // it.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), "Warm white (not in the list)");
    EXPECT_EQ(form.Param(), "CM=Y;Conv=Warm white;");
}

// Goes through the choices the way a user does, checking after each one which controls appear.
// Nothing is displayed after the first text, so the built text comes from the clicks and keys.
TEST_F(LampFormTest, UserChoicesShowTheirPanelsAndCount) {
    OpenForm form(ep, 2);
    form.Display(u"OPTIC=Smooth;");
    ASSERT_NO_FATAL_FAILURE(form.Pick("ComboBoxOptic", "Heterostructure"));
    EXPECT_TRUE(form.Shown("PanelConversion"));
    // The medium list stays hidden until the conversion box is ticked, even though its panel is
    // open.
    EXPECT_FALSE(form.Shown("ComboBoxConverse"));
    form.Click("CheckBoxConverse");
    EXPECT_TRUE(form.Shown("ComboBoxConverse"));
    EXPECT_TRUE(form.Shown("EditConvThick"));

    ASSERT_NO_FATAL_FAILURE(form.Pick("ComboBoxHeat", "Thermal Resistance (internal boundaries only)"));
    EXPECT_TRUE(form.Shown("PanelResistance"));
    // The resistance is computed from conductivity and thickness at first, so it cannot be typed
    // until the radio button below chooses direct input.
    EXPECT_TRUE(form.Control<QLineEdit>("EditTR")->isReadOnly());
    const std::int32_t before = ep.EpGetNChanges();
    form.Click("RadioButtonRes");
    EXPECT_GT(ep.EpGetNChanges(), before);
    EXPECT_FALSE(form.Shown("EditTC"));
    EXPECT_FALSE(form.Shown("EditThick"));
    EXPECT_FALSE(form.Control<QLineEdit>("EditTR")->isReadOnly());
    form.Type("EditTR", "0.002");
    // The item "Heterostructure" is built as OPTIC=Active, and the radio button as TR=Y. COND and
    // THICK stay empty because the resistance was typed.
    EXPECT_EQ(form.Param(), Bound({{"HEAT", "2"}, {"OPTIC", "Active"}, {"CM", "Y"}, {"TR", "Y"}, {"RES", "0.002"}}));
    // ";" would end the value and start a key of its own.
    form.Type("EditR", "0.5;T=1");
    // Only the ";" is refused; the characters after it are still taken, as part of the same value.
    EXPECT_EQ(form.Control<QLineEdit>("EditR")->text(), "0.5T=1");
}

// The example as saved with the given texts in place of its first two bound
// parameter sets, read back by the solver: its lamp grid, parameter sets and
// materials, and the optical set-up over one medium "Warm white".
std::u16string SetUpExampleOptics(const std::string &layerText, const std::string &mirrorText, TGrid &grid,
                                  TScene &scene) {
    // Read as bytes, so that the CR LF line ends searched for below are still there.
    std::string project = ReadBytes(std::string(LUCIDRA_SOURCE_DIR) + "/examples/lamp/blue_white.kvr");
    // Replaces the first occurrence. A text that is not found is reported as a failure, but the
    // set-up goes on with the project as it is.
    auto replace = [&project](const std::string &from, const std::string &to) {
        const std::size_t at = project.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            project.replace(at, from.size(), to);
    };
    // The example is stored with CR LF line ends.
    replace("#PARAMETER1\r\nOPTIC=Active;\r\n", "#PARAMETER1\r\n" + layerText + "\r\n");
    replace("#PARAMETER2\r\nOPTIC=Mirror;R=0.92;T=0;D=0;\r\n", "#PARAMETER2\r\n" + mirrorText + "\r\n");
    // The drawing's own table is the copy the solver runs; the sections above
    // must agree with it.
    replace("Param1=1 'OPTIC=Active;'", "Param1=1 '" + layerText + "'");
    replace("Param2=2 'OPTIC=Mirror;R=0.92;T=0;D=0;'", "Param2=2 '" + mirrorText + "'");
    TempFolder folder;
    const std::string path = folder.File("lamp.kvr");
    WriteBytes(path, project);

    // A failing step returns its message at once; an empty result means that the optics were set
    // up.
    if (std::u16string error = grid.ReadGrid(path, u"%Geometry", 1); !error.empty())
        return error;
    if (!grid.Build())
        return u"grid not built";
    // The parameter sections are read from the whole text. FindLineWith then moves the cursor to
    // the materials, where the reading below goes on.
    TextCursor in;
    if (!in.Open(path) || !grid.ReadParameterSections(in.Text()).empty() || !in.FindLineWith("%Materials"))
        return u"parameter sets not read";
    std::string line;
    in.ReadLine(line);  // version and count
    // The materials are the unbroken run of NAME= lines; the first other line ends them.
    while (in.ReadLine(line) && line.rfind("NAME=", 0) == 0)
        grid.materials.Add(platform::Utf8ToUtf16(line));
    // Blocks name their material, so the name is looked up here to set the index. Both counts
    // start at 1, and a block whose name matches nothing keeps the index it had.
    for (int b = 1; b <= grid.NBlocks(); ++b)
        for (int m = 1; m <= grid.materials.Count(); ++m)
            if (std::u16string name; grid.GetMaterialName(m, name) && name == grid.Block(b).material)
                grid.Block(b).materialIndex = m;
    // The media list holds a name and nothing more, which is enough for the layer to refer to its
    // medium.
    TConversList media;
    media.Add().Name.Assign(u"Warm white");
    return SetupOptics(&grid, scene, media, {1.0, 0});
}

// Finds the bound by the id of its line in the drawing. Its position in grid.bounds, counted from
// 1, is also its index in the scene.
const TBoundOptics &OpticsOfLine(const TGrid &grid, TScene &scene, int id) {
    for (int i = 1; i <= grid.bounds.Count(); ++i)
        if (grid.bounds.At(i).id == id)
            return scene.BoundOptics(i);
    ADD_FAILURE() << "no bound of line " << id;
    // Static, because a reference to it is returned. The failure above does not stop the test, so
    // the caller still needs an object to read.
    static const TBoundOptics none;
    return none;
}

// Closes the circle: what the form writes must mean the same to the solver, including a decimal
// comma and the values of a conversion layer.
TEST_F(LampFormTest, SolverReadsTheTextsTheFormBuilds) {
    std::string layerText, mirrorText;
    {
        OpenForm form(ep, 2);
        ep.EpEnable(1);
        form.Display(u"OPTIC=Mirror;R=0.92;T=0;D=0;");
        // The comma stays in the built text, and the solver has to read it as 0.9.
        form.Type("EditR", "0,9");
        form.Type("EditD", "0.05");
        mirrorText = form.Param();

        // The same form is used again, so this display also has to put the mirror's values back to
        // their defaults before the layer is entered.
        form.Display(u"OPTIC=Active;");
        form.Click("CheckBoxConverse");
        ASSERT_NO_FATAL_FAILURE(form.Pick("ComboBoxConverse", "Warm white"));
        form.Type("EditConvThick", "50");
        form.Type("EditRefInd", "1.5");
        form.Type("EditAbsCf", "20");
        layerText = form.Param();
    }
    TGrid grid;
    TScene scene;
    // Compared as UTF-8 so that a failure prints the message of the step that stopped.
    ASSERT_EQ(platform::Utf16ToUtf8(SetUpExampleOptics(layerText, mirrorText, grid, scene)), "");

    // The cup's wall (line 14) and the die's top (line 19).
    const TBoundOptics &mirror = OpticsOfLine(grid, scene, 14);
    EXPECT_EQ(mirror.kind, OpticsMirror);
    EXPECT_DOUBLE_EQ(mirror.R, 0.9);
    EXPECT_DOUBLE_EQ(mirror.T, 0);
    EXPECT_DOUBLE_EQ(mirror.D, 0.05);
    // The absorption is what remains of 1 - 0.9 - 0 - 0.05. The subtractions leave a rounding
    // error, so this one check has a tolerance.
    EXPECT_NEAR(mirror.A, 0.05, 1e-15);
    const TBoundOptics &layer = OpticsOfLine(grid, scene, 19);
    EXPECT_EQ(layer.kind, OpticsLayer);
    EXPECT_EQ(layer.mediumName, u"Warm white");
    EXPECT_DOUBLE_EQ(layer.thickness, 50);
    EXPECT_DOUBLE_EQ(layer.layerN, 1.5);
    EXPECT_DOUBLE_EQ(layer.layerK, 20);
}

}  // namespace
