// Runs of the real solver from the Solver page inside the host shell, on copies
// of the example lamp: what the shell and the hub make of a run.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/PageDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QAction>
#include <QListWidget>
#include <QProgressBar>
#include <QTextEdit>

using namespace shell_testing;
using Lines = std::vector<std::string>;

namespace {

const char *Running = "A computation is running. Stop it first.";
constexpr int RunTimeoutMs = 300000;

struct SolverPage {
    QWidget *page = nullptr;

    bool RunEnabled() const { return Find<QPushButton>(page, "ButtonRun")->isEnabled(); }
    std::string Log() const { return Find<QTextEdit>(page, "Log")->toPlainText().toStdString(); }
    std::string Status() const { return Find<QLabel>(page, "LabelStatus")->text().toStdString(); }
    // Settings typed in and applied, as a user does before a run.
    void Apply(const char *nRay, const char *threads) {
        TypeInto(page, "Nray", nRay);
        TypeInto(page, "threads", threads);
        ClickButton(page, "ButtonApply");
    }
    // The run ends on the solver's worker; the page hears of it through its event queue.
    bool WaitForRunEnd() const {
        return QTest::qWaitFor([&] { return RunEnabled(); }, RunTimeoutMs);
    }
};

SolverPage OpenSolverPage(CasedeckWindow &window) { return {ShowPage(window, 10, "SolverPage")}; }

void SelectMaterial(QWidget *page, const QString &name) {
    auto *list = Find<QListWidget>(page, "ListMaterials");
    const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
    ASSERT_EQ(list->currentItem(), items[0]);
}

void SetRefractiveIndexOfPmma(CasedeckWindow &window, const char *index) {
    QWidget *materials = ShowPage(window, 4, "TFormMaterials");
    ASSERT_NE(materials, nullptr);
    ASSERT_NO_FATAL_FAILURE(SelectMaterial(materials, "PMMA"));
    TypeInto(materials, "RERFINDEX", index);
    ClickButton(materials, "ButtonApply");
}

bool HasPmmaIndex(const std::string &file, const std::string &index) {
    return ReadFile(file).find("\nNAME=PMMA;COND=0.19;RHO=1180;CP=1470;RERFINDEX=" + index + ";") !=
           std::string::npos;
}

void ExpectResultFiles(const std::string &project) {
    const std::string base = project.substr(0, project.size() - 4);
    for (const char *suffix : {"_rtr.cgs", ".ffr", ".ies"})
        EXPECT_TRUE(std::filesystem::is_regular_file(base + suffix)) << suffix;
}

// The lines of a beamrun output that describe the lamp: its summary block and
// its figures.
std::string LampLines(const std::string &output) {
    const std::size_t summary = output.find("Summary:");
    const std::size_t summaryEnd = output.find("-----", summary);
    const std::size_t figures = output.find("Lamp figures:");
    if (summary == std::string::npos || summaryEnd == std::string::npos || figures == std::string::npos)
        return "";
    return output.substr(summary, summaryEnd - summary) + output.substr(figures);
}

}  // namespace

TEST(SolverRun, EditSaveRunAndReopenAsAUserDoes) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    const std::string project = folder.ExampleCopy();
    {
        CasedeckWindow window(libraries);
        window.show();
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        ASSERT_NO_FATAL_FAILURE(SetRefractiveIndexOfPmma(window, "1.5"));
        SolverPage solver = OpenSolverPage(window);
        ASSERT_NE(solver.page, nullptr);
        solver.Apply("20000", "2");
        ASSERT_TRUE(window.SaveProject());
        EXPECT_TRUE(HasPmmaIndex(project, "1.5"));

        ClickButton(solver.page, "ButtonRun");
        EXPECT_FALSE(solver.RunEnabled());
        ASSERT_TRUE(solver.WaitForRunEnd());
        EXPECT_EQ(solver.Status(), "done") << solver.Log();
        EXPECT_EQ(Find<QProgressBar>(solver.page, "ProgressBar")->value(), 100);
        EXPECT_NE(solver.Log().find("Summary:"), std::string::npos) << solver.Log();
        ExpectResultFiles(project);
        EXPECT_EQ(Find<QListWidget>(solver.page, "ResultFiles")->count(), 3);
        EXPECT_TRUE(window.close());
    }
    EXPECT_TRUE(messages.boxes.empty());

    CasedeckWindow window(libraries);
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    QWidget *materials = ShowPage(window, 4, "TFormMaterials");
    ASSERT_NE(materials, nullptr);
    ASSERT_NO_FATAL_FAILURE(SelectMaterial(materials, "PMMA"));
    EXPECT_EQ(Find<QComboBox>(materials, "RERFINDEX")->currentText(), "1.5");
    EXPECT_EQ(Find<QLineEdit>(OpenSolverPage(window).page, "Nray")->text(), "20000");
    EXPECT_FALSE(window.IsModified());
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(messages.boxes.empty());
}

TEST(SolverRun, UnsavedEditsAreSavedThroughTheHubBeforeTheRun) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    const std::string project = folder.ExampleCopy();
    CasedeckWindow window(libraries);
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    ASSERT_NO_FATAL_FAILURE(SetRefractiveIndexOfPmma(window, "1.5"));
    ASSERT_TRUE(window.IsModified());
    SolverPage solver = OpenSolverPage(window);
    ASSERT_NE(solver.page, nullptr);
    solver.Apply("20000", "2");

    messages.answer = DlgResultYes;
    ClickButton(solver.page, "ButtonRun");
    EXPECT_EQ(messages.boxes, Lines{"Save the project before the run?"});
    // Saved before the solver read the file.
    EXPECT_TRUE(HasPmmaIndex(project, "1.5"));
    ASSERT_TRUE(solver.WaitForRunEnd());
    EXPECT_EQ(solver.Status(), "done") << solver.Log();
    ExpectResultFiles(project);

    // The project on disk is the one shown: nothing to ask at the end.
    EXPECT_FALSE(window.IsModified());
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(SolverRun, ExitIsRefusedWhileARunGoesOnAndStopEndsItOnce) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    CasedeckWindow window(libraries);
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(folder.ExampleCopy())));
    SolverPage solver = OpenSolverPage(window);
    ASSERT_NE(solver.page, nullptr);
    solver.Apply("10000000", "2");
    ClickButton(solver.page, "ButtonRun");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find<QLabel>(solver.page, "LabelStage")->text() == "Ray tracing"; },
                                RunTimeoutMs))
        << solver.Log();

    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(dialogs.boxes, Lines{Running});

    ClickButton(solver.page, "ButtonStop");
    ASSERT_TRUE(solver.WaitForRunEnd());
    const std::string log = solver.Log();
    const std::size_t first = log.find("Stop ray tracing.");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("Stop ray tracing.", first + 1), std::string::npos) << log;
    EXPECT_EQ(solver.Status(), "stopped");
    EXPECT_TRUE(messages.boxes.empty());

    // The run's settings are an unsaved change of the project.
    dialogs.boxes.clear();
    dialogs.answer = MrNo;
    EXPECT_TRUE(window.close());
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

// The shell's save of an unedited project is a project the solver reads as the
// shipped one.
TEST(SolverRun, ACopySavedWithoutEditsRunsAsTheShippedExample) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    const std::string shipped = folder.ExampleCopy("shipped.kvr");
    const std::string saved = folder.File("saved.kvr");
    {
        CasedeckWindow window(libraries);
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(shipped)));
        ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
        EXPECT_TRUE(window.close());
    }
    EXPECT_TRUE(messages.boxes.empty());

    const auto run = [](const std::string &project) {
        beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--Nray=20000", "--threads=1", project});
        EXPECT_EQ(run.status, 0) << run.output;
        return LampLines(run.output);
    };
    const std::string expected = run(shipped);
    ASSERT_NE(expected, "");
    EXPECT_EQ(run(saved), expected);
}

// A name that is not UTF-8 (one Latin-1 byte) is kept by every section of a save,
// so the saved lamp still runs: LEDs, circuit and geometry agree on it.
TEST(SolverRun, ANameThatIsNotUtf8SurvivesASaveAndTheRun) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    std::string text = ReadFile(folder.ExampleCopy());
    const std::string latin1 = "R\xF6yalBlue";
    std::size_t names = 0;
    for (std::size_t at = text.find("RoyalBlue"); at != std::string::npos; at = text.find("RoyalBlue", at)) {
        text.replace(at, 9, latin1);
        ++names;
    }
    ASSERT_GE(names, 5u);
    const std::string original = folder.File("original.kvr");
    const std::string project = folder.File("latin1.kvr");
    beamrun_testing::WriteText(original, text);
    beamrun_testing::WriteText(project, text);
    {
        CasedeckWindow window(libraries);
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        window.findChild<QAction *>("ActionSave")->trigger();
        EXPECT_TRUE(window.close());
    }
    EXPECT_TRUE(messages.boxes.empty());

    const std::string saved = ReadFile(project);
    std::size_t kept = 0;
    for (std::size_t at = saved.find(latin1); at != std::string::npos; at = saved.find(latin1, at + 1))
        ++kept;
    EXPECT_EQ(kept, names);
    EXPECT_EQ(saved.find("R?yalBlue"), std::string::npos);

    const auto run = [](const std::string &file) {
        beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", "--Nray=20000", "--threads=1", file});
        EXPECT_EQ(run.status, 0) << run.output;
        return LampLines(run.output);
    };
    const std::string expected = run(original);
    ASSERT_NE(expected, "");
    EXPECT_EQ(run(project), expected);
}
