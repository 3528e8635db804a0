// A phosphor concentration that packs the particles beyond the whole volume, by
// the two roads a user has to it: typed on the Phosphor page of the real
// casedeck, and written into the project by hand and checked there. Both say
// what beamrun says when it refuses to run such a project.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "phosphor/pages/tests/PhosphorPageDriving.h"

#include <QAction>
#include <QStatusBar>

#include <string>

using namespace shell_testing;

namespace {

constexpr int PhosphorPageType = 7;
// The example's garnet (radii about 5 µm) fills the whole volume at about 1.68e9 particles per cm³.
const std::string Refusal = "Phosphor Garnet: Invalid volume fraction.";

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
    std::string shipped = ReadFile(project);
    // Two functions of the temperature: one sound, one whose body does not compile.
    const std::size_t group = shipped.find("Text=5;Temperature\r\nVariables=T;\r\nFunctions=0;\r\n");
    ASSERT_NE(group, std::string::npos);
    shipped.replace(group, 48,
                    "Text=5;Temperature\r\nVariables=T;\r\nFunctions=2;\r\n#FUNCTION\r\nName=Peak\r\n"
                    "Body=560+0*T\r\n#END\r\n#FUNCTION\r\nName=Broken\r\nBody=560+*T\r\n#END\r\n");
    const std::size_t from = shipped.find("#PHOSPHOR\r\n");
    const std::size_t to = shipped.find("#END\r\n", from) + 6;
    ASSERT_NE(from, std::string::npos);
    const std::string garnet = shipped.substr(from, to - from);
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
        std::string spare = garnet;
        ASSERT_NE(spare.find(c.stored), std::string::npos);
        spare.replace(spare.find(c.stored), std::string(c.stored).size(), c.edited);
        spare.replace(spare.find("Name=Garnet;"), 12, "Name=Spare;");
        std::string text = shipped;
        text.insert(to, spare);
        text.replace(text.find("%Glowmix\r\nVersion=2;\r\nN=1;"), 26, "%Glowmix\r\nVersion=2;\r\nN=2;");
        const std::string file = folder.File("spare.kvr");
        beamrun_testing::WriteText(file, text);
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
        std::string both = text;
        both.replace(both.find("Name=Warm white;\r\nGarnet\r\n"), 26, "Name=Warm white;\r\nGarnet\r\nSpare\r\n");
        beamrun_testing::WriteText(listed, both);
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
