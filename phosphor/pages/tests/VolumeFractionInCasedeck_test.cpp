// A phosphor concentration that packs the particles beyond the whole volume, by
// the two roads a user has to it: typed on the Phosphor page of the real
// casedeck, and written into the project by hand and checked there. Both say
// what beamrun says when it refuses to run such a project.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "phosphor/pages/tests/PhosphorPageDriving.h"
#include "platform/SectionText.h"

#include <QAction>
#include <QComboBox>
#include <QStatusBar>
#include <qcustomplot.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace shell_testing;

namespace {

constexpr int PhosphorPageType = 7;
// The example's garnet (radii about 5 µm) fills the whole volume at about 1.68e9 particles per cm³.
const std::string Refusal = "Phosphor Garnet: Invalid volume fraction.";

std::size_t Count(const std::string &text, const std::string &part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

class VolumeFraction : public ExampleCasedeck {
  protected:
    void SetUp() override {
        window.resize(1300, 850);
        window.show();
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    }
    void TearDown() override {
        messages.Stop();
        dialogs.answer = MrNo;
        window.close();
    }
    static beamrun_testing::Run Run(const std::string &file) {
        return beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=2000", file});
    }
    // The project with user functions (name, body) in the list's group that the
    // heading ("Text=5;Temperature\r\nVariables=T;") opens, empty until now.
    static std::string WithFunctions(std::string text, const std::string &heading,
                                     const std::vector<std::pair<std::string, std::string>> &functions) {
        const std::string empty = heading + "\r\nFunctions=0;\r\n";
        const std::size_t group = text.find(empty);
        EXPECT_NE(group, std::string::npos) << heading;
        if (group == std::string::npos) return text;
        std::string list = heading + "\r\nFunctions=" + std::to_string(functions.size()) + ";\r\n";
        for (const auto &[name, body] : functions)
            list += "#FUNCTION\r\nName=" + name + "\r\nBody=" + body + "\r\n#END\r\n";
        return text.replace(group, empty.size(), list);
    }
    static std::string WithTemperatureFunctions(std::string text,
                                                const std::vector<std::pair<std::string, std::string>> &functions) {
        return WithFunctions(std::move(text), "Text=5;Temperature\r\nVariables=T;", functions);
    }
    // The project with a copy of its garnet named Spare, whose parameters have each
    // stored pair replaced by its edit; listed, the medium lists it beside Garnet.
    static std::string WithSpare(std::string text, const std::vector<std::pair<std::string, std::string>> &edits,
                                 bool listed) {
        const std::size_t from = text.find("#PHOSPHOR\r\n");
        const std::size_t to = text.find("#END\r\n", from) + 6;
        EXPECT_NE(from, std::string::npos);
        std::string spare = text.substr(from, to - from);
        for (const auto &[stored, edited] : edits) {
            EXPECT_NE(spare.find(stored), std::string::npos) << stored;
            if (spare.find(stored) != std::string::npos) spare.replace(spare.find(stored), stored.size(), edited);
        }
        spare.replace(spare.find("Name=Garnet;"), 12, "Name=Spare;");
        text.insert(to, spare);
        text.replace(text.find("%Glowmix\r\nVersion=2;\r\nN=1;"), 26, "%Glowmix\r\nVersion=2;\r\nN=2;");
        if (listed)
            text.replace(text.find("Name=Warm white;\r\nGarnet\r\n"), 26, "Name=Warm white;\r\nGarnet\r\nSpare\r\n");
        return text;
    }
    static std::string WithConcentration(const std::string &text, const std::string &conc) {
        std::string edited = text;
        const std::size_t at = edited.find("Conc=2e8;");
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos) edited.replace(at, 9, "Conc=" + conc + ";");
        return edited;
    }
};

}  // namespace

// Typed: a concentration beyond the whole volume is refused when the field is
// left, the stored one comes back and Save keeps it; one within is taken, saved
// and run.
TEST_F(VolumeFraction, ThePhosphorPageRefusesWhatBeamrunRefuses) {
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    QWidget *phosphor = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(phosphor, nullptr);
    auto *parameters = Find<QListWidget>(phosphor, "ListBoxParameters");
    QTest::mouseClick(parameters->viewport(), Qt::LeftButton, {}, parameters->visualItemRect(parameters->item(0)).center());
    ASSERT_TRUE(window.SaveProject());
    const std::string shipped = ReadFile(project);

    for (const char *typed : {"4e9", "1,8e9"}) {
        SCOPED_TRACE(typed);
        messages.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(phosphor, "Conc")));
        TypeInto(phosphor, "Conc", typed);
        KeyToFocus(Qt::Key_Tab);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.boxes.empty(); }, 10000));
        EXPECT_NE(messages.boxes.front().find(Refusal), std::string::npos) << messages.boxes.front();
        EXPECT_EQ(Find<QLineEdit>(phosphor, "Conc")->text(), QStringLiteral("2e8"));
        EXPECT_FALSE(window.IsModified());
        EXPECT_TRUE(window.SaveProject());
        EXPECT_EQ(ReadFile(project), shipped);
    }

    messages.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(phosphor, "Conc")));
    TypeInto(phosphor, "Conc", "1e9");
    KeyToFocus(Qt::Key_Tab);
    EXPECT_TRUE(window.SaveProject());
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    EXPECT_EQ(ReadFile(project), WithConcentration(shipped, "1e9"));
    const beamrun_testing::Run taken = Run(project);
    EXPECT_EQ(taken.status, 0) << taken.output;
    EXPECT_EQ(taken.output.find("volume fraction"), std::string::npos) << taken.output;

    // beamrun's own words on the value the page refused.
    const std::string over = folder.File("over.kvr");
    beamrun_testing::WriteText(over, WithConcentration(shipped, "4e9"));
    const beamrun_testing::Run refused = Run(over);
    EXPECT_NE(refused.output.find("The run failed: " + Refusal), std::string::npos) << refused.output;
}

// By hand: the project opens (its phosphor as written), Project > Check names the
// phosphor in beamrun's words, and so does the run's check on the Solver road.
TEST_F(VolumeFraction, CheckNamesAHandEditedConcentrationAsBeamrunDoes) {
    const std::string over = folder.File("over.kvr");
    beamrun_testing::WriteText(over, WithConcentration(ReadFile(project), "4e9"));
    const beamrun_testing::Run refused = Run(over);
    EXPECT_NE(refused.output.find("The run failed: " + Refusal), std::string::npos) << refused.output;

    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(over)));
    messages.boxes.clear();
    auto *check = window.findChild<QAction *>("ActionCheck");
    ASSERT_NE(check, nullptr);
    check->trigger();
    ASSERT_FALSE(messages.boxes.empty());
    EXPECT_NE(messages.boxes.front().find(Refusal), std::string::npos) << messages.boxes.front();

    // Calculate All Properties stops at the same rule, and names the phosphor too.
    QWidget *phosphor = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(phosphor, nullptr);
    Navigate(phosphor, "ListBoxPhosphNames", 0);
    messages.boxes.clear();
    ClickButton(phosphor, "BitBtnApplyPhosphor");
    ASSERT_FALSE(messages.boxes.empty());
    EXPECT_EQ(messages.boxes.front(), Refusal);
}

// Every field the volume fraction depends on is held to the rule when it is
// left: a size that makes the stored concentration overfill is refused by name,
// the stored value comes back and Save writes the project as it was.
TEST_F(VolumeFraction, ASizeThatOverfillsTheStoredConcentrationIsRefused) {
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    QWidget *phosphor = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(phosphor, nullptr);
    Navigate(phosphor, "ListBoxParameters", 1);
    ASSERT_TRUE(window.SaveProject());
    const std::string shipped = ReadFile(project);

    struct Case {
        const char *field, *typed, *stored;
    };
    for (const Case &c : {Case{"SDstrM", "20", "5"}, Case{"SDstrW", "10", "1.5"}, Case{"Conc", "4e9", "2e8"}}) {
        SCOPED_TRACE(c.field);
        messages.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(phosphor, c.field)));
        TypeInto(phosphor, c.field, c.typed);
        KeyToFocus(Qt::Key_Tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.boxes.empty(); }, 10000));
        EXPECT_EQ(messages.boxes.front(), Refusal);
        EXPECT_EQ(Find<QLineEdit>(phosphor, c.field)->text(), QString(c.stored));
        EXPECT_FALSE(window.IsModified());
        EXPECT_TRUE(window.SaveProject());
        EXPECT_EQ(ReadFile(project), shipped);
    }

    // A new phosphor takes any concentration while it has no size; the size
    // that completes the distribution is the one refused.
    AnswerNameInput("Fresh");
    ClickButton(phosphor, "BitBtnPhosphNew");
    Navigate(phosphor, "ListBoxParameters", 1);
    messages.boxes.clear();
    for (const Case &c : {Case{"Conc", "4e9", ""}, Case{"SDstrM", "5", ""}}) {
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(phosphor, c.field)));
        TypeInto(phosphor, c.field, c.typed);
        KeyToFocus(Qt::Key_Tab);
    }
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(phosphor, "SDstrW")));
    const QString before = Find<QLineEdit>(phosphor, "SDstrW")->text();
    TypeInto(phosphor, "SDstrW", "1.5");
    KeyToFocus(Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.boxes.empty(); }, 10000));
    EXPECT_EQ(messages.boxes.front(), "Phosphor Fresh: Invalid volume fraction.");
    EXPECT_EQ(Find<QLineEdit>(phosphor, "SDstrW")->text(), before);
}

// A phosphor that no medium lists is read by no run: each kind of fault in it is
// said by Check and beside beamrun's figures in the same words, and stops
// neither. Listed by the medium, the same fault stops both; a user function the
// run cannot use is named in those words by Calculate All Properties as well.
TEST_F(VolumeFraction, AFaultInAPhosphorNoMediumListsIsSaidByBothRoadsAndStopsNeither) {
    // Two functions of the temperature: one sound, one whose body does not compile.
    const std::string shipped = WithTemperatureFunctions(ReadFile(project), {{"Peak", "560+0*T"}, {"Broken", "560+*T"}});
    const struct {
        const char *name, *stored, *edited, *fault;
        bool function;
    } cases[] = {
        {"an overfilling concentration", "Conc=2e8;", "Conc=4e9;", "Invalid volume fraction.", false},
        {"a concentration that is no number", "Conc=2e8;", "Conc=abc;",
         "Concentration, Np, 1/cm\u00b3: \"abc\" is not a number.", false},
        {"a value out of its range", "QEffNu0=0.95;", "QEffNu0=2;",
         "Quantum Efficiency, \u03b7o, [0-1]: 2 is out of range (between -0.01 and 1.01).", false},
        {"a user function the project lacks", "EmSpMax=560;", "EmSpMax=#Nowhere;",
         "Function with name #Nowhere not found.", true},
        {"a blank before the name", "EmSpMax=560;", "EmSpMax= #Nowhere;", "Function with name #Nowhere not found.",
         true},
        {"a blank after the name", "EmSpD1=50;", "EmSpD1=#Nowhere ;", "Function with name #Nowhere not found.",
         true},
        {"a name in another case", "EmSpMax=560;", "EmSpMax=#peak;", "Function with name #peak not found.", true},
        {"a function that does not compile", "EmSpMax=560;", "EmSpMax=#Broken;", "Function #Broken not compiled.",
         true},
        {"a function field naming a lacking function", "EmSpType=0;", "EmSpType=1;EmSpF=#Nowhere;",
         "Function with name #Nowhere not found.", true},
    };
    dialogs.answer = MrNo;  // Calculate changes the project the next case replaces
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.File("spare.kvr");
        beamrun_testing::WriteText(file, WithSpare(shipped, {{c.stored, c.edited}}, false));
        const std::string refusal = std::string("Phosphor Spare: ") + c.fault;

        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes.front(), "Warning: " + refusal);
        EXPECT_EQ(window.statusBar()->currentMessage(), "The project passed the check.");
        const beamrun_testing::Run run = Run(file);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Warning: " + refusal), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Luminous flux:"), std::string::npos) << run.output;

        // Listed by the medium beside Garnet, the spare stops both.
        const std::string listed = folder.File("listed.kvr");
        beamrun_testing::WriteText(listed, WithSpare(shipped, {{c.stored, c.edited}}, true));
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(listed)));
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes.front(), refusal);
        EXPECT_EQ(window.statusBar()->currentMessage(), "The project did not pass the check.");
        const beamrun_testing::Run stopped = Run(listed);
        EXPECT_NE(stopped.status, 0) << stopped.output;
        EXPECT_NE(stopped.output.find("The run failed: " + refusal), std::string::npos) << stopped.output;
        if (!c.function)
            continue;
        QWidget *phosphor = ShowPage(window, PhosphorPageType, "Form_Phosphor");
        ASSERT_NE(phosphor, nullptr);
        Navigate(phosphor, "ListBoxPhosphNames", 1);
        messages.boxes.clear();
        ClickButton(phosphor, "BitBtnApplyPhosphor");
        ASSERT_FALSE(messages.boxes.empty());
        EXPECT_EQ(messages.boxes.front(), refusal);
    }
}

// Every field a run reads as a number or, beginning with "#", as a user function
// of the temperature takes one by each road: typed on the Phosphor page and
// calculated, saved and run; written by hand (blanks around the name too) and
// checked, calculated and run. A function the list lacks is named by all three in
// one wording, whichever field names it.
TEST_F(VolumeFraction, EachFieldTheRunReadsAsANumberOrAFunctionTakesOneOnEveryRoad) {
    const struct {
        const char *key, *stored;
        int panel;  // row of "Optical Properties"
    } fields[] = {{"EmSpMax", "560", 0}, {"EmSpD1", "50", 0},  {"EmSpD2", "50", 0},
                  {"AbsCfMax", "450", 1}, {"AbsCfD1", "30", 1}, {"AbsCfD2", "30", 1},
                  {"QEffNu0", "0.95", 2}, {"QEffT1", "450", 2}, {"QEffT2", "30", 2}};
    // A function per field, of the field's own value.
    std::vector<std::pair<std::string, std::string>> functions;
    for (const auto &f : fields) functions.emplace_back(std::string("Known") + f.key, std::string(f.stored) + "+0*T");
    const std::string base = WithTemperatureFunctions(ReadFile(project), functions);
    const std::string file = folder.File("functions.kvr");
    beamrun_testing::WriteText(file, base);
    dialogs.answer = MrNo;  // Calculate changes the project the next one replaces
    auto check = [&](const std::string &said) {
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        EXPECT_EQ(messages.boxes, said.empty() ? std::vector<std::string>{} : std::vector<std::string>{said});
        EXPECT_EQ(window.statusBar()->currentMessage(),
                  said.empty() ? "The project passed the check." : "The project did not pass the check.");
    };
    auto calculate = [&](QWidget *phosphor, int row, const std::string &said) {
        Navigate(phosphor, "ListBoxPhosphNames", row);
        messages.boxes.clear();
        ClickButton(phosphor, "BitBtnApplyPhosphor");
        EXPECT_EQ(messages.boxes, said.empty() ? std::vector<std::string>{} : std::vector<std::string>{said});
    };
    auto run = [&](const std::string &path, const std::string &refusal) {
        const beamrun_testing::Run r = Run(path);
        if (refusal.empty()) {
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_EQ(r.output.find("Warning"), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("Luminous flux:"), std::string::npos) << r.output;
        } else {
            EXPECT_NE(r.status, 0) << r.output;
            EXPECT_NE(r.output.find("The run failed: " + refusal), std::string::npos) << r.output;
        }
    };

    // Typed: each field takes its function's name when it is left.
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
    QWidget *phosphor = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(phosphor, nullptr);
    Navigate(phosphor, "ListBoxPhosphNames", 0);
    for (const auto &f : fields) {
        SCOPED_TRACE(f.key);
        Navigate(phosphor, "ListBoxOptical", f.panel);
        messages.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(phosphor, f.key)));
        TypeInto(phosphor, f.key, QString("#Known") + f.key);
        KeyToFocus(Qt::Key_Tab);
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        // The peaks and widths are lists of functions that take typing, the quenching formula's fields edits.
        auto *combo = phosphor->findChild<QComboBox *>(f.key);
        const QLineEdit *edit = combo ? combo->lineEdit() : phosphor->findChild<QLineEdit *>(f.key);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toStdString(), std::string("#Known") + f.key);
    }
    calculate(phosphor, 0, "");
    // The functions read the temperature: a new one leaves the three tables out of date.
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(phosphor, "Temperature")));
    TypeInto(phosphor, "Temperature", "350");
    KeyToFocus(Qt::Key_Tab);
    for (const char *chart : {"ChartEmissSpectrum", "ChartAbsIndPart", "ChartQuantEff"})
        EXPECT_EQ(Find<QCustomPlot>(phosphor, chart)->graph(0)->pen().color(), QColor(0xC0, 0xC0, 0xC0)) << chart;
    calculate(phosphor, 0, "");
    ASSERT_TRUE(window.SaveProject());
    const std::string saved = ReadFile(file);
    for (const auto &f : fields)
        EXPECT_NE(saved.find(std::string(f.key) + "=#Known" + f.key + ";"), std::string::npos) << f.key;
    check("");
    run(file, "");

    // A listed name typed in another case is kept as typed in every field, and
    // Calculate and Check refuse it as the run does: names match exactly.
    for (const auto &f : fields) {
        SCOPED_TRACE(f.key);
        const std::string typed = std::string("#known") + f.key;
        Navigate(phosphor, "ListBoxOptical", f.panel);
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(phosphor, f.key)));
        TypeInto(phosphor, f.key, QString::fromStdString(typed));
        KeyToFocus(Qt::Key_Tab);
        auto *combo = phosphor->findChild<QComboBox *>(f.key);
        const QLineEdit *edit = combo ? combo->lineEdit() : phosphor->findChild<QLineEdit *>(f.key);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toStdString(), typed);
        const std::string refusal = "Phosphor Garnet: Function with name " + typed + " not found.";
        calculate(phosphor, 0, refusal);
        check(refusal);
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(phosphor, f.key)));
        TypeInto(phosphor, f.key, QString("#Known") + f.key);
        KeyToFocus(Qt::Key_Tab);
    }

    // By hand, in a phosphor the medium lists: every field names its function,
    // with blanks around the name or without.
    for (const char *around : {"", " "}) {
        SCOPED_TRACE(std::string("blanks: \"") + around + "\"");
        std::vector<std::pair<std::string, std::string>> edits;
        for (const auto &f : fields)
            edits.emplace_back(std::string(f.key) + "=" + f.stored + ";",
                               std::string(f.key) + "=" + around + "#Known" + f.key + around + ";");
        beamrun_testing::WriteText(file, WithSpare(base, edits, true));
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        check("");
        calculate(ShowPage(window, PhosphorPageType, "Form_Phosphor"), 1, "");
        run(file, "");
    }
    // A function the list lacks, in any one of the fields.
    const std::string lacking = "Phosphor Spare: Function with name #Nowhere not found.";
    for (const auto &f : fields) {
        SCOPED_TRACE(f.key);
        beamrun_testing::WriteText(
            file, WithSpare(base, {{std::string(f.key) + "=" + f.stored + ";", std::string(f.key) + "=#Nowhere;"}}, true));
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        check(lacking);
        calculate(ShowPage(window, PhosphorPageType, "Form_Phosphor"), 1, lacking);
        run(file, lacking);
    }
}

// A material's properties and an LED type's spectrum are read by the run as a
// number or, beginning with "#", as a user function: written by hand, each is
// taken by Check as the run takes it, and a function the list lacks (a name in
// another case too) or cannot compile is named by both in one wording, with the
// material or the type, once.
TEST_F(VolumeFraction, AMaterialsOrAnLedsFunctionIsTakenByCheckAsTheRunTakesIt) {
    const std::string shipped = ReadFile(project);
    const std::string materials = "Text=2;Materials\r\nVariables=x;y;T;";
    const std::string spectrum = "Text=7;Spectrum\r\nVariables=wl;T;I;";
    const struct {
        const char *stored, *edited;
        const std::string &group;
        const char *function, *body, *refusal;
    } cases[] = {
        {"RERFINDEX=1.41;", "RERFINDEX=#N;", materials, "N", "1.41+0*T", ""},
        {"RERFINDEX=1.41;", "RERFINDEX=#Nowhere;", materials, "N", "1.41+0*T",
         "Material Silicone: Function with name #Nowhere not found."},
        {"RERFINDEX=1.41;", "RERFINDEX=#n;", materials, "N", "1.41+0*T",
         "Material Silicone: Function with name #n not found."},
        {"RERFINDEX=1.41;", "RERFINDEX=#N;", materials, "N", "1.41+*T", "Material Silicone: Function #N not compiled."},
        {"WlMax=450;", "WlMax=#W;", spectrum, "W", "450+0*T", ""},
        {"WlMax=450;", "WlMax=#Nowhere;", spectrum, "W", "450+0*T",
         "LED RoyalBlue: Function with name #Nowhere not found."},
        {"WlMax=450;", "WlMax=#w;", spectrum, "W", "450+0*T", "LED RoyalBlue: Function with name #w not found."},
        {"WlMax=450;", "WlMax=#W;", spectrum, "W", "450+*T", "LED RoyalBlue: Function #W not compiled."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.edited) + " with " + c.function + "=" + c.body);
        std::string text = WithFunctions(shipped, c.group, {{c.function, c.body}});
        const std::size_t at = text.find(c.stored);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.stored).size(), c.edited);
        const std::string file = folder.File("edited.kvr");
        beamrun_testing::WriteText(file, text);
        const std::string refusal = c.refusal;

        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        EXPECT_EQ(messages.boxes, refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{refusal});
        EXPECT_EQ(window.statusBar()->currentMessage(),
                  refusal.empty() ? "The project passed the check." : "The project did not pass the check.");

        const beamrun_testing::Run run = Run(file);
        if (refusal.empty()) {
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.output.find("Luminous flux:"), std::string::npos) << run.output;
            continue;
        }
        EXPECT_NE(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("The run failed: " + refusal), std::string::npos) << run.output;
        // Said once, not once per block or per field.
        int said = 0;
        for (std::size_t from = run.output.find("Error: " + refusal); from != std::string::npos;
             from = run.output.find("Error: " + refusal, from + 1))
            ++said;
        EXPECT_LE(said, 1) << run.output;
    }
}

// A material no block holds and an LED type no die holds are left out of the
// run: a broken function in one is a warning, in one wording, for Check and for
// beamrun, and stops neither; beside a fault of a used one, that one refuses and
// the spares' warnings are still said, by both, in the same order, wherever the
// spare stands in its list.
TEST_F(VolumeFraction, AFaultOfAMaterialOrAnLedTypeNoneUsesIsAWarning) {
    const std::string shipped = ReadFile(project);
    // The project with a spare material and a spare LED type, each with its value edited.
    const auto withSpares = [&shipped](const std::string &material, const std::string &led, bool ledSpareFirst) {
        std::string text = shipped;
        const std::size_t list = text.find("%Materials\n1 3\n");
        EXPECT_NE(list, std::string::npos);
        if (list == std::string::npos) return text;
        text.replace(list, 15, "%Materials\n1 4\n");
        text.insert(text.find("%END", list),
                    "NAME=Spare;COND=0.2;RHO=1100;CP=1300;RERFINDEX=" + material + ";ABSORINDEX=0.02;OPAQUE=N;\n");
        const std::size_t types = text.find("%LED\nVersion=3;\nN=1;\n");
        EXPECT_NE(types, std::string::npos);
        if (types == std::string::npos) return text;
        text.replace(types, 20, "%LED\nVersion=3;\nN=2;\n");
        const std::size_t from = text.find("Name=RoyalBlue;", types), to = text.find("%END", types);
        std::string spare = text.substr(from, to - from);
        spare.replace(0, 15, "Name=Spare;");
        spare.replace(spare.find("WlMax=450;"), 10, "WlMax=" + led + ";");
        text.insert(ledSpareFirst ? from : to, spare);
        return text;
    };
    const std::string silicone = "Material Silicone: Function with name #Nowhere not found.";
    const std::string royalBlue = "LED RoyalBlue: Function with name #Nowhere not found.";
    const std::string spareMaterial = "Material Spare: Function with name #Gone not found. No block uses the "
                                      "material: the run leaves it out.";
    const std::string spareLed = "LED Spare: Function with name #Gone not found. No die uses the LED type: the run "
                                 "leaves it out.";
    const struct {
        const char *name;
        const char *stored, *edited;
        std::string material, led;
        bool ledSpareFirst;
        std::vector<std::string> warnings;
        std::string refusal;
    } cases[] = {
        {"sound spares", "", "", "1.5", "460", false, {}, ""},
        {"spare material", "", "", "#Gone", "460", false, {spareMaterial}, ""},
        {"spare LED type", "", "", "1.5", "#Gone", false, {spareLed}, ""},
        {"spare LED type first", "", "", "1.5", "#Gone", true, {spareLed}, ""},
        // The dice's LED types are weighed first; a refused one stops before the materials.
        {"both spares", "", "", "#Gone", "#Gone", false, {spareLed, spareMaterial}, ""},
        {"a used material too", "RERFINDEX=1.41;", "RERFINDEX=#Nowhere;", "#Gone", "#Gone", false,
         {spareLed, spareMaterial}, silicone},
        {"a used LED type too", "WlMax=450;", "WlMax=#Nowhere;", "#Gone", "#Gone", false, {spareLed}, royalBlue},
        {"a used LED type after the spare", "WlMax=450;", "WlMax=#Nowhere;", "1.5", "#Gone", true, {spareLed},
         royalBlue},
        // The used type's I-V is built at its own point as the run builds it.
        {"a used LED type of an unknown I-V description", "IvDesc=2;", "IvDesc=9;", "1.5", "#Gone", false,
         {spareLed}, "LED RoyalBlue: Invalid type of characteristic description."},
        {"a used LED type of a non-monotone I-V table", "2.95 200 206.5 0.35", "2.95 20 206.5 0.35", "1.5", "#Gone",
         true, {spareLed}, "Diod 'RoyalBlue' iv-characteristic is not monotonic for T=300."},
    };
    const std::string file = folder.File("spares.kvr");
    // The spare material joins the lamp drawing's list at open: the next open drops that change.
    dialogs.answer = MrNo;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = withSpares(c.material, c.led, c.ledSpareFirst);
        if (*c.stored) {
            // The used type's own record, wherever the spare stands.
            const std::size_t at = text.find(c.stored, c.ledSpareFirst ? text.find("Name=RoyalBlue;") : 0);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, std::string(c.stored).size(), c.edited);
        }
        beamrun_testing::WriteText(file, text);
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        std::vector<std::string> boxes = c.warnings;
        if (!c.refusal.empty())
            boxes.push_back(c.refusal);
        // Twice: a second Check says the same.
        for (int round = 1; round <= 2; ++round) {
            messages.boxes.clear();
            window.findChild<QAction *>("ActionCheck")->trigger();
            EXPECT_EQ(messages.boxes, boxes) << "Check " << round;
            EXPECT_EQ(window.statusBar()->currentMessage(),
                      c.refusal.empty() ? "The project passed the check." : "The project did not pass the check.");
        }

        // The run says the spares' warnings as Check does, in its order, before its outcome.
        const beamrun_testing::Run run = Run(file);
        std::vector<std::pair<std::size_t, std::string>> said;
        for (const std::string &warning : {spareMaterial, spareLed})
            if (const std::size_t at = run.output.find("Warning: " + warning); at != std::string::npos)
                said.emplace_back(at, warning);
        std::sort(said.begin(), said.end());
        std::vector<std::string> warnings;
        for (const auto &[at, warning] : said)
            warnings.push_back(warning);
        EXPECT_EQ(warnings, c.warnings) << run.output;
        // The driving circuit's run alone weighs the LED types its diodes name
        // alike, naming the diode: a spare's fault is said before a used type's
        // refusal, or in the report beside the figures.
        const beamrun_testing::Run circuit = beamrun_testing::RunBeamrun({"--no-progress", "--circuit", file});
        const bool ledRefused = !c.refusal.empty() && c.refusal != silicone;
        const std::size_t spareSaid = circuit.output.find("Warning: " + spareLed);
        EXPECT_EQ(spareSaid != std::string::npos,
                  std::find(c.warnings.begin(), c.warnings.end(), spareLed) != c.warnings.end())
            << circuit.output;
        EXPECT_EQ(circuit.status, ledRefused ? 1 : 0) << circuit.output;
        if (ledRefused) {
            const std::size_t failed = circuit.output.find(
                "\nThe run failed: " + c.refusal + " The diode (ID=3) of the driving circuit uses the LED type.\n");
            EXPECT_NE(failed, std::string::npos) << circuit.output;
            EXPECT_TRUE(spareSaid == std::string::npos || spareSaid < failed) << circuit.output;
            EXPECT_EQ(Count(circuit.output, "Error: "), 1u) << circuit.output;
        }
        if (!c.refusal.empty()) {
            EXPECT_NE(run.status, 0) << run.output;
            const std::size_t failed = run.output.find("The run failed: " + c.refusal);
            EXPECT_NE(failed, std::string::npos) << run.output;
            EXPECT_TRUE(said.empty() || said.back().first < failed) << run.output;
            // One refusal line: the builder's words are not followed by a second Error line.
            EXPECT_EQ(Count(run.output, "Error: "), 1u) << run.output;
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Luminous flux:"), std::string::npos) << run.output;
    }

    // A spare of a used material's name is no spare: which of the two a block
    // takes is undecided, so the open and the run refuse it alike, as a second LED type.
    std::string text = withSpares("1.5", "460", false);
    const std::size_t spare = text.find("NAME=Spare;");
    text.replace(spare, 11, "NAME=Silicone;");
    const std::size_t first = text.find("RERFINDEX=1.41;");
    ASSERT_LT(first, spare);
    text.replace(first, 15, "RERFINDEX=#Gone;");
    beamrun_testing::WriteText(file, text);
    const std::string second = "Section %Materials cannot be read: line " +
                               std::to_string(platform::LineNumberAt(text, text.find("NAME=Silicone;", first))) +
                               ": a second material named Silicone.";
    messages.boxes.clear();
    messages.answer = DlgResultNo;
    EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(file)));
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_NE(messages.boxes[0].find(second), std::string::npos) << messages.boxes[0];
    const beamrun_testing::Run run = Run(file);
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("The run failed: " + second), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("No block uses the material"), std::string::npos) << run.output;
}
