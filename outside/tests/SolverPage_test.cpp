// The Solver page over a host of fakes: what it asks, refuses and starts.

#include "outside/solver/SolverPage.h"
#include "outside/solver/SolverState.h"
#include "outside/solver/options/SolverOptions.h"
#include "outside/tests/OutsideTesting.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

using namespace outside_testing;
// What the page asks before running a project with unsaved changes.
const std::string SaveQuestion =
    "Save the project before the run?\nThe solver reads the project file: Yes saves the changes and runs them; "
    "No runs the file as it was last saved, without the changes the pages show.";

// The callbacks built in SetUp capture the fixture and look at this struct on each call. A test
// may therefore change a field, or assign a whole new FakeHost, after the page exists, and the
// next click sees it.
struct FakeHost {
    bool canClose = true;
    // The tests take an edit to be a count that differs from the one at the last load or save, not
    // a count above zero, so the start value is nonzero.
    int hubChanges = 5;
    TPageHost::Answer answer = TPageHost::Cancel;
    std::vector<std::string> warnings, questions, saves;
    int begun = 0, ended = 0;
};

class SolverPageFake : public ::testing::Test {
  protected:
    void SetUp() override {
        TPageHost host;
        // The folder is created but left empty, so a run that gets past the questions ends at the
        // library lookup and starts no solver.
        host.programFolder = folder.File("program") + "/";
        std::filesystem::create_directories(host.programFolder);
        host.hostPath = host.programFolder + "casedeck";
        host.canClose = [this] { return fake.canClose; };
        host.beginCounts = [this] { ++fake.begun; };
        host.endCounts = [this] { ++fake.ended; };
        host.warn = [this](const std::string &text, const std::string &caption) {
            fake.warnings.push_back(caption + ": " + text);
        };
        host.askYesNoCancel = [this](const std::string &text, const std::string &caption) {
            fake.questions.push_back(caption + ": " + text);
            return fake.answer;
        };
        // Changes on the other pages and in the solver settings add up, so an edit in either makes
        // the project edited. The lambda goes through the fixture's pointer, which is still null
        // while the TSolverState constructor runs, so it may be called only after that.
        host.projectChanges = [this] { return fake.hubChanges + state->Settings().NChanges(); };
        // Nothing is written to disk here. Telling the state that the file was saved is what makes
        // the present change count the new reference; without it the next run would ask again.
        host.saveProject = [this](const std::string &file) {
            // The hub appends every section to the file, the Solver page's last.
            fake.saves.push_back(file);
            state->Saved(file);
            return true;
        };
        state = std::make_unique<TSolverState>(std::move(host));
        page = std::make_unique<TSolverPage>(*state);
        WriteBytes(project, "%Solver\n%END\n");
    }

    void Load() { state->Loaded(project); }
    // Widgets are found by object name. Renaming one on the page makes findChild return null,
    // which these helpers dereference.
    std::string Log() const { return page->findChild<QTextEdit *>("Log")->toPlainText().toStdString(); }
    std::string Status() const { return page->findChild<QLabel *>("LabelStatus")->text().toStdString(); }
    void ClickRun() { QTest::mouseClick(page->findChild<QPushButton *>("ButtonRun"), Qt::LeftButton); }
    std::string NotFound() const { return "libBeamcore.so not found in " + folder.File("program") + "."; }

    TempFolder folder;
    // Declared after the folder because its initializer uses it, and members are initialized in
    // declaration order.
    const std::string project = folder.File("lamp.kvr");
    FakeHost fake;
    std::unique_ptr<TSolverState> state;
    // Declared after the state it is built on, so it is destroyed first.
    std::unique_ptr<TSolverPage> page;
};

TEST_F(SolverPageFake, ApplyRefusesAValueThatIsNoNumberNamingTheFieldAndStoresNothing) {
    auto *nray = page->findChild<QLineEdit *>("Nray");
    auto *imin = page->findChild<QLineEdit *>("Imin");
    ASSERT_TRUE(nray && imin);
    EXPECT_FALSE(nray->toolTip().isEmpty());
    // A good value goes in beside the bad one: Apply is all or nothing, so Imin must stay at 0.01
    // although "0,02" could be read.
    imin->setText("0,02");
    nray->setText("lots");
    QTest::mouseClick(page->findChild<QPushButton *>("ButtonApply"), Qt::LeftButton);
    EXPECT_EQ(Status(), "Rays per pass: Nray takes a count of at least 1, not \"lots\".");
    EXPECT_EQ(state->Settings().NChanges(), 0);
    EXPECT_EQ(state->Settings().Value(SolverOptionIndex("Imin")), "0.01");

    // Only Nray is corrected. The "0,02" still in the other field is now stored as 0.02 and shown
    // that way, and two changed settings raise the count from 0 to 2.
    nray->setText("20000");
    QTest::mouseClick(page->findChild<QPushButton *>("ButtonApply"), Qt::LeftButton);
    EXPECT_EQ(state->Settings().Value(SolverOptionIndex("Imin")), "0.02");
    EXPECT_EQ(imin->text(), "0.02");
    EXPECT_EQ(state->Settings().NChanges(), 2);
}

// A field is labelled in a lamp engineer's words with its unit; its tooltip
// keeps the option's key, the name in the project file and in beamrun.
TEST_F(SolverPageFake, FieldsAreLabelledWithTheirUnitsAndKeepTheKeyInTheTooltip) {
    const struct {
        const char *key, *label;
    } cases[] = {{"Nray", "Rays per pass:"},
                 {"Residial", "Heat step tolerance:"},
                 {"alpha", "Heat transfer coefficient, W/(m²·K):"},
                 {"Radius", "Far-field radius, mm:"},
                 {"circuit-time", "Full time, ms:"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        auto *field = page->findChild<QWidget *>(c.key);
        ASSERT_NE(field, nullptr);
        QLabel *label = nullptr;
        // A label belongs to a field through its buddy, not its position in the layout.
        for (QLabel *candidate : page->findChildren<QLabel *>())
            if (candidate->buddy() == field)
                label = candidate;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), c.label);
        EXPECT_TRUE(field->toolTip().startsWith(QString(c.key) + ": ")) << field->toolTip().toStdString();
        EXPECT_EQ(label->toolTip(), field->toolTip());
    }
    // Every field has its label.
    for (const TSolverOption &option : SolverOptions()) {
        QWidget *field = page->findChild<QWidget *>(option.key);
        ASSERT_NE(field, nullptr) << option.key;
        // Each match adds 1, so 0 means a missing label or a wrong caption and 2 means a
        // duplicate.
        int labels = 0;
        for (QLabel *candidate : page->findChildren<QLabel *>())
            labels += candidate->buddy() == field && candidate->text() == QString(option.caption) + ":";
        EXPECT_EQ(labels, 1) << option.key;
    }
}

TEST_F(SolverPageFake, RunIsRefusedWhileAComputationRunsOrTheProjectWasNeverSaved) {
    // No project has been loaded yet, so this click meets the refusal for a missing file. The next
    // one has a file and meets the running computation; two refused clicks leave two warnings.
    ClickRun();
    EXPECT_NE(Log().find("save it before the run"), std::string::npos) << Log();
    Load();
    fake.canClose = false;
    ClickRun();
    ASSERT_EQ(fake.warnings.size(), 2u);
    EXPECT_EQ(fake.warnings[1], "Warning: Computation are running.");
    EXPECT_EQ(fake.begun, 0);
    EXPECT_TRUE(page->findChild<QPushButton *>("ButtonRun")->isEnabled());
}

TEST_F(SolverPageFake, EditedProjectAsksToSaveFirst) {
    struct Case {
        const char *name;
        TPageHost::Answer answer;
        bool saved, runs;
    };
    // The order matters. Cancel comes first because it expects "ready" and no library message,
    // which an earlier run could have left behind. Yes comes last because the check after the loop
    // relies on its save.
    const Case cases[] = {{"Cancel runs nothing", TPageHost::Cancel, false, false},
                          {"No runs the file as saved", TPageHost::No, false, true},
                          {"Yes saves through the hub, then runs", TPageHost::Yes, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake = FakeHost();
        fake.answer = c.answer;
        // Load follows the reset, so the reference is taken at 5 and the 6 set next counts as an
        // edit.
        Load();
        fake.hubChanges = 6;  // an edit in another page
        ClickRun();
        ASSERT_EQ(fake.questions.size(), 1u);
        EXPECT_EQ(fake.questions[0], "Solver: " + SaveQuestion);
        EXPECT_EQ(fake.saves.size(), c.saved ? 1u : 0u);
        // Here the program folder has no solver library, so a run ends at once.
        EXPECT_EQ(fake.begun, c.runs ? 1 : 0);
        // The counts must be closed even when the run fails at once.
        EXPECT_EQ(fake.ended, fake.begun);
        EXPECT_EQ(Log().find(NotFound()) != std::string::npos, c.runs) << Log();
        EXPECT_EQ(Status(), c.runs ? "failed: " + NotFound() : "ready");
        EXPECT_TRUE(page->findChild<QPushButton *>("ButtonRun")->isEnabled());
    }

    // After the save nothing is asked.
    fake = FakeHost();
    // The same count as at the save in the Yes case, 6 against 6, so there is no edit to ask
    // about.
    fake.hubChanges = 6;
    ClickRun();
    EXPECT_TRUE(fake.questions.empty());
    EXPECT_EQ(fake.begun, 1);
}

// The page's settings are the project's "%Solver" section: a typed one is
// asked about as any edit is, and No runs the settings the file holds.
TEST_F(SolverPageFake, TypedSettingsAreAskedAboutAndNoRunsTheFilesOwn) {
    WriteBytes(project, "%Solver\nNray=30000;\n%END\n");
    std::vector<std::string> warnings;
    // The section is read before Load, so changes counted by the reading fall before the reference
    // and are not taken for the user's edits.
    ASSERT_TRUE(LoadSolverSection(state->Settings(), project, "%Solver", &warnings));
    Load();
    // The page was built while the settings held their defaults; its fields must show the file's
    // values before one is typed over.
    page->ShowSettings();
    // Apply is not clicked: Run itself takes over the typed value. The hub's count stays at 5, so
    // the question comes from this setting alone.
    page->findChild<QLineEdit *>("Nray")->setText("20000");
    fake.answer = TPageHost::No;
    ClickRun();
    ASSERT_EQ(fake.questions.size(), 1u);
    EXPECT_EQ(fake.questions[0], "Solver: " + SaveQuestion);
    EXPECT_EQ(fake.begun, 1);
    // Stored on the page, and still an edit the file lacks.
    EXPECT_EQ(state->Settings().Value(SolverOptionIndex("Nray")), "20000");
    // Answering No neither saves the edit nor drops it, so the project still counts as edited
    // after the run.
    EXPECT_TRUE(state->ProjectEditedSinceSave());
}

}  // namespace
