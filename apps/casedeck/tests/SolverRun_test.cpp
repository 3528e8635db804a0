// Runs of the real solver from the Solver page inside the host shell, on copies
// of the example lamp: what the shell and the hub make of a run.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/beamrun/tests/OddDrawings.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/PageDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "phosphor/services/Sectext.h"
#include "platform/ProgramFolder.h"
#include "platform/SectionText.h"
#include "platform/testing/FileSizeLimit.h"
#include "platform/testing/RenameFault.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QStatusBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

using namespace shell_testing;
using Lines = std::vector<std::string>;

namespace {

const char *Running = "A computation is running. Stop it first.";
constexpr int RunTimeoutMs = 300000;
// What the page asks before running a project with unsaved changes.
const std::string SaveQuestion =
    "Save the project before the run?\nThe solver reads the project file: Yes saves the changes and runs them; "
    "No runs the file as it was last saved, without the changes the pages show.";

struct SolverPage {
    QWidget *page = nullptr;
    CasedeckWindow *window = nullptr;

    bool RunEnabled() const { return Find<QPushButton>(page, "ButtonRun")->isEnabled(); }
    std::string Log() const { return Find<QTextEdit>(page, "Log")->toPlainText().toStdString(); }
    std::string Status() const { return Find<QLabel>(page, "LabelStatus")->text().toStdString(); }
    // Settings typed in and applied, and the project saved with them, as a
    // user does before a run (else Run asks to save them).
    void Apply(const char *nRay, const char *threads) {
        TypeInto(page, "Nray", nRay);
        TypeInto(page, "threads", threads);
        ClickButton(page, "ButtonApply");
        ASSERT_TRUE(window->SaveProject());
    }
    // The run ends on the solver's worker; the page hears of it through its event queue.
    bool WaitForRunEnd() const {
        return QTest::qWaitFor([&] { return RunEnabled(); }, RunTimeoutMs);
    }
};

SolverPage OpenSolverPage(CasedeckWindow &window) { return {ShowPage(window, 10, "SolverPage"), &window}; }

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

// The log's lines that begin with "+": a step's closing shown on a line of its own.
Lines ClosingsOnTheirOwn(const std::string &log) {
    Lines found;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '+')
            found.push_back(line);
    return found;
}

// A list's items, in order.
QStringList Items(QListWidget *list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// The lamp figures the page shows, by name (without its colon).
std::map<std::string, std::string> ShownFigures(QWidget *page) {
    std::map<std::string, std::string> figures;
    for (QLabel *name : Find<QGroupBox>(page, "GroupLampFigures")->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (auto *value = qobject_cast<QLabel *>(name->buddy()))
            figures[name->text().chopped(1).toStdString()] = value->text().toStdString();
    return figures;
}

// The watts at the end of a figure ("350.00 mA, 3.200 V, 1.1200 W" gives 1.12).
double Watts(std::string figure) {
    if (figure.size() < 3 || figure.compare(figure.size() - 2, 2, " W") != 0)
        return std::nan("");
    figure.resize(figure.size() - 2);
    return std::stod(figure.substr(figure.rfind(' ') + 1));
}

// The temperature of the die in the run's closing report, 0 when none.
double DieTemperature(const std::string &log) {
    const std::size_t at = log.rfind("\n T=");
    return at == std::string::npos ? 0 : std::stod(log.substr(at + 4));
}

// The real casedeck on a copy of the example lamp; Open opens it there and
// shows the Solver page.
class SolverRunOnExample : public ExampleCasedeck {
  protected:
    void Open() {
        window.show();
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        solver = OpenSolverPage(window);
        ASSERT_NE(solver.page, nullptr);
    }

    // The settings typed in, applied and saved with the project.
    void Settings(int heatMode, const std::vector<std::pair<const char *, const char *>> &values) {
        Find<QComboBox>(solver.page, "heat")->setCurrentIndex(heatMode);
        for (const auto &[key, value] : values)
            TypeInto(solver.page, key, value);
        ClickButton(solver.page, "ButtonApply");
        ASSERT_TRUE(window.SaveProject());
    }
    // Run, and its end waited for.
    void Run() {
        ClickButton(solver.page, "ButtonRun");
        ASSERT_TRUE(solver.WaitForRunEnd());
    }

    SolverPage solver;
};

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

TEST_F(SolverRunOnExample, UnsavedEditsAreSavedThroughTheHubBeforeTheRun) {
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("20000", "2");
    ASSERT_NO_FATAL_FAILURE(SetRefractiveIndexOfPmma(window, "1.5"));
    ASSERT_TRUE(window.IsModified());
    solver = OpenSolverPage(window);
    ASSERT_NE(solver.page, nullptr);

    messages.answer = DlgResultYes;
    ClickButton(solver.page, "ButtonRun");
    EXPECT_EQ(messages.boxes, Lines{SaveQuestion});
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

// Stop ends the pass and keeps what it traced, as beamrun's first Ctrl-C does;
// the bar and the status then say the same.
// A Stop while the run's results are committed (the removal of the kept
// earlier ray file held until the Stop is pressed) finds nothing left to stop:
// the page says the results were written whole and lists them, and they are
// the new run's. Result files another process made meanwhile are not listed
// as the run's.
TEST_F(SolverRunOnExample, AStopWhileTheResultsAreCommittedSaysTheyAreWhole) {
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("10000", "2");
    ASSERT_TRUE(window.SaveProject());
    ASSERT_NO_FATAL_FAILURE(Run());
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    const std::string rays = folder.File("blue_white_rtr.cgs");
    const std::string earlierRays = ReadFile(rays);
    solver.Apply("12000", "2");
    ASSERT_TRUE(window.SaveProject());
    const std::string gate = folder.File("gate");
    platform::testing::RenameFaultSettings held = {"blue_white_rtr.cgs.earlier-*"};
    held.onUnlink = true;
    held.gate = gate;
    // The fault of the environment's form, read by this process's hook.
    const std::vector<std::string> environment = platform::testing::RenameFaultEnvironment({held});
    const std::string fault = environment[1].substr(environment[1].find('=') + 1);
    ASSERT_EQ(::setenv("LUCIDRA_RENAME_FAULT", fault.c_str(), 1), 0);
    ClickButton(solver.page, "ButtonRun");
    const bool reached = QTest::qWaitFor([&] { return std::filesystem::exists(gate); }, RunTimeoutMs);
    const std::string base = project.substr(0, project.size() - 4);
    const std::string others[] = {base + "_ht.cgs", base + "_nst.cgs", base + "_circuit.txt"};
    if (reached) {
        for (const std::string &other : others)
            std::ofstream(other) << "hi\n";
        ClickButton(solver.page, "ButtonStop");
        std::filesystem::remove(gate);
    }
    ASSERT_TRUE(solver.WaitForRunEnd());
    ::unsetenv("LUCIDRA_RENAME_FAULT");
    ASSERT_TRUE(reached) << solver.Log();
    EXPECT_EQ(platform::testing::RenameFault::Met(), 1);
    EXPECT_EQ(solver.Status(), "stopped after the results were written whole: they are kept");
    EXPECT_NE(solver.Log().find("\nStopped by the user after the results were written whole; they are kept."),
              std::string::npos)
        << solver.Log();
    QStringList listed;
    for (const char *suffix : {"_rtr.cgs", ".ffr", ".ies"})
        listed << QString::fromStdString(base + suffix);
    for (const std::string &other : others)
        listed << QString::fromStdString(other + " (from an earlier run)");
    EXPECT_EQ(Items(Find<QListWidget>(solver.page, "ResultFiles")), listed);
    for (const std::string &other : others)
        std::filesystem::remove(other);
    EXPECT_EQ(Find<QProgressBar>(solver.page, "ProgressBar")->value(), 100);
    ExpectResultFiles(project);
    EXPECT_NE(ReadFile(rays), earlierRays);
    for (const auto &entry : std::filesystem::directory_iterator(folder.File("")))
        EXPECT_EQ(entry.path().filename().string().find(".earlier-"), std::string::npos) << entry.path();
    EXPECT_TRUE(messages.boxes.empty());
    dialogs.answer = MrNo;
    EXPECT_TRUE(window.close());
}

TEST_F(SolverRunOnExample, ExitIsRefusedWhileARunGoesOnAndStopKeepsThePassSoFar) {
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("10000000", "2");
    ClickButton(solver.page, "ButtonRun");
    // Some rays traced, so that the photometric file has data.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Find<QLabel>(solver.page, "LabelStage")->text() == "Ray tracing" &&
                   Find<QProgressBar>(solver.page, "ProgressBar")->value() >= 1;
        },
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
    EXPECT_EQ(solver.Status(), "stopped: the results so far are kept");
    EXPECT_NE(log.find("\nStopped by the user; the results so far are kept."), std::string::npos) << log;
    EXPECT_EQ(log.find("End solver: Ok."), std::string::npos) << log;
    // The pass is not said to have completed, and its figures say how many of
    // its rays they stand on.
    EXPECT_EQ(log.find("Ray Tracing Completed."), std::string::npos) << log;
    const std::size_t stopLine = log.find("\nRay Tracing Stopped at ");
    ASSERT_NE(stopLine, std::string::npos) << log;
    const std::map<std::string, std::string> figures = ShownFigures(solver.page);
    ASSERT_EQ(figures.count("Ray tracing"), 1u) << log;
    const std::string percent = log.substr(stopLine + 24, log.find(" %", stopLine) - stopLine - 24);
    EXPECT_EQ(figures.at("Ray tracing").rfind("stopped at " + percent + " %: ", 0), 0u) << figures.at("Ray tracing");
    EXPECT_NE(figures.at("Ray tracing").find(" of 10 M rays"), std::string::npos) << figures.at("Ray tracing");
    EXPECT_EQ(figures.count("Luminous flux"), 1u);
    ExpectResultFiles(project);
    EXPECT_EQ(Find<QListWidget>(solver.page, "ResultFiles")->count(), 3);
    auto *bar = Find<QProgressBar>(solver.page, "ProgressBar");
    EXPECT_EQ(bar->text(), QString("stopped at %1%").arg(bar->value()));
    EXPECT_EQ(Find<QLabel>(solver.page, "LabelStage")->text(), "Stopped");
    EXPECT_TRUE(messages.boxes.empty());

    // The run's settings were saved before it: nothing is left to ask.
    dialogs.boxes.clear();
    dialogs.answer = MrNo;
    EXPECT_TRUE(window.close());
    EXPECT_EQ(dialogs.boxes, Lines{});
}

// The Circuit page's Run while the Solver page's run goes on is refused in a
// warning box before its temperature is asked; the solver run goes on.
TEST_F(SolverRunOnExample, TheCircuitPagesRunWaitsForTheSolversRun) {
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("10000000", "2");
    ClickButton(solver.page, "ButtonRun");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Find<QLabel>(solver.page, "LabelStage")->text() == "Ray tracing"; }, RunTimeoutMs))
        << solver.Log();
    QWidget *circuit = ShowPage(window, 9, "TFormTest");
    ASSERT_NE(circuit, nullptr);
    QTest::mouseClick(Find<QRadioButton>(circuit, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
    bool asked = false;
    QTimer temperature;
    QObject::connect(&temperature, &QTimer::timeout, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget(); dialog && dialog->objectName() == "FormSolver") {
            asked = true;
            ClickButton(dialog, "BitBtn1");
        }
    });
    temperature.start(0);
    ClickButton(circuit, "BitBtn10");
    temperature.stop();
    EXPECT_FALSE(asked);
    EXPECT_EQ(messages.boxes, Lines{"Computation are running."});
    EXPECT_FALSE(solver.RunEnabled()) << "the solver's run goes on";

    ClickButton(solver.page, "ButtonStop");
    ASSERT_TRUE(solver.WaitForRunEnd());
    CloseDiscarding();
}

// A project saved when the check still let a circle rest on a level line
// (its rays once walked for ever in the sliver between them): Run checks it
// first, refuses it with the way to mend it, and File > Exit then closes.
TEST_F(SolverRunOnExample, ATangentIslandSavedBeforeIsRefusedWithItsCureAndExitCloses) {
    const std::string path = folder.File("island.kvr");
    beamrun_testing::WriteText(path, odd_drawings::TangentIslandProject());
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(path)));
    solver = OpenSolverPage(window);
    ASSERT_NE(solver.page, nullptr);
    ClickButton(solver.page, "ButtonRun");
    const std::string shown = messages.boxes.empty() ? std::string() : messages.boxes.front();
    EXPECT_NE(shown.find("Crossing objects found."), std::string::npos) << shown;
    EXPECT_NE(shown.find("split the circle into arcs at the touching point"), std::string::npos) << shown;
    EXPECT_EQ(solver.Status(), "not run: the project did not pass the check");
    EXPECT_EQ(solver.Log().find("Starting Ray Tracing."), std::string::npos) << solver.Log();
    EXPECT_TRUE(solver.RunEnabled());

    dialogs.boxes.clear();
    dialogs.answer = MrNo;
    window.findChild<QAction *>("ActionExit")->trigger();
    EXPECT_FALSE(window.isVisible());
}

// A Stop belongs to the run it stopped: the next runs of the same casedeck go
// their whole way. The steady loop after a stopped ray pass warms the die and
// ends done; a heat run with ray tracing states one input for its dice, in the
// drive and in the figures, and says which files of the ray-tracing run it
// replaced.
TEST_F(SolverRunOnExample, AStoppedRunLeavesTheNextRunsWhole) {
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("10000000", "2");
    ASSERT_TRUE(window.SaveProject());
    ClickButton(solver.page, "ButtonRun");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Find<QLabel>(solver.page, "LabelStage")->text() == "Ray tracing" &&
                   Find<QProgressBar>(solver.page, "ProgressBar")->value() >= 1;
        },
        RunTimeoutMs))
        << solver.Log();
    ClickButton(solver.page, "ButtonStop");
    ASSERT_TRUE(solver.WaitForRunEnd());
    ASSERT_EQ(solver.Status(), "stopped: the results so far are kept") << solver.Log();
    ASSERT_EQ(ShownFigures(solver.page).count("Ray tracing"), 1u) << solver.Log();

    // The same ray tracing again goes its whole way, and its figures are whole.
    ASSERT_NO_FATAL_FAILURE(Settings(0, {{"Nray", "20000"}}));
    ASSERT_NO_FATAL_FAILURE(Run());
    EXPECT_EQ(solver.Status(), "done") << solver.Log();
    EXPECT_NE(solver.Log().find("\nRay Tracing Completed.\n"), std::string::npos) << solver.Log();
    EXPECT_EQ(solver.Log().find("Ray Tracing Stopped"), std::string::npos) << solver.Log();
    EXPECT_EQ(ShownFigures(solver.page).count("Ray tracing"), 0u);
    EXPECT_EQ(ShownFigures(solver.page).count("Luminous flux"), 1u);

    ASSERT_NO_FATAL_FAILURE(Settings(1, {{"StIter", "5"}, {"Iter", "300"}}));
    ASSERT_NO_FATAL_FAILURE(Run());
    std::string log = solver.Log();
    EXPECT_EQ(solver.Status(), "done") << log;
    EXPECT_EQ(log.find("Stop steady-state calculations."), std::string::npos) << log;
    EXPECT_NE(log.find("Steady-State Calculations Completed."), std::string::npos) << log;
    EXPECT_NE(log.find("\nEnd solver: Ok."), std::string::npos) << log;
    EXPECT_GT(DieTemperature(log), 301) << log;

    ASSERT_NO_FATAL_FAILURE(Settings(5, {{"Nray2", "20000"}}));
    ASSERT_NO_FATAL_FAILURE(Run());
    log = solver.Log();
    EXPECT_EQ(solver.Status(), "done") << log;
    EXPECT_GT(DieTemperature(log), 301) << log;
    const std::map<std::string, std::string> figures = ShownFigures(solver.page);
    const auto die = figures.find("\"RoyalBlue\" - \"Die 1\" ID=1");
    ASSERT_NE(die, figures.end());
    ASSERT_EQ(figures.count("Electrical input"), 1u);
    EXPECT_NEAR(Watts(die->second), Watts(figures.at("Electrical input")), 0.0001) << die->second;
    // The ray-tracing run's far field and photometric file are this run's now.
    std::vector<std::string> listed;
    auto *files = Find<QListWidget>(solver.page, "ResultFiles");
    for (int i = 0; i < files->count(); ++i)
        listed.push_back(files->item(i)->text().toStdString());
    const std::string base = project.substr(0, project.size() - 4);
    EXPECT_EQ(listed, (Lines{base + "_ht.cgs",
                             base + ".ffr (replaced the earlier far field: a heat run writes it under the "
                                    "ray-tracing run's name)",
                             base + "_first.ffr",
                             base + ".ies (replaced the earlier photometric file: a heat run writes it under the "
                                    "ray-tracing run's name)",
                             base + "_rtr.cgs (from an earlier run)"}));
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(messages.boxes.empty());
}

// The rest of the line after the first "\n" + label in a beamrun output; "" when none.
std::string FigureLine(const std::string &output, const std::string &label) {
    const std::size_t at = output.find("\n" + label);
    if (at == std::string::npos)
        return "";
    const std::size_t from = at + 1 + label.size();
    return output.substr(from, output.find('\n', from) - from);
}

// A heat run's figures on the page are the ones beamrun prints for the same
// run: each die's temperature and, after a steady loop, the lamp's thermal
// resistance. One run after another in one window; a ray-tracing run after
// them shows neither.
TEST_F(SolverRunOnExample, AHeatRunShowsTheFiguresBeamrunPrints) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const struct {
        const char *name;
        int mode;
        std::vector<std::pair<const char *, const char *>> settings;
        bool steady;
    } cases[] = {
        {"steady", 1, {{"StIter", "5"}, {"Iter", "300"}, {"threads", "2"}}, true},
        {"unsteady", 2, {{"TimeMax", "50"}, {"SaveStep", "50"}}, false},
    };
    std::vector<std::string> typed;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Settings(c.mode, c.settings));
        ASSERT_NO_FATAL_FAILURE(Run());
        ASSERT_EQ(solver.Status(), "done") << solver.Log();
        const std::map<std::string, std::string> figures = ShownFigures(solver.page);

        for (const auto &[key, value] : c.settings)
            typed.push_back(std::string("--") + key + "=" + value);
        std::vector<std::string> arguments = {"--no-progress", "--heat=" + std::to_string(c.mode)};
        arguments.insert(arguments.end(), typed.begin(), typed.end());
        arguments.push_back(project);
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string dieK = FigureLine(run.output, "LED 1: ");
        ASSERT_FALSE(dieK.empty()) << run.output;
        EXPECT_GT(std::stod(dieK), 300.01) << run.output;
        ASSERT_EQ(figures.count("LED 1"), 1u) << solver.Log();
        EXPECT_EQ(figures.at("LED 1"), dieK);
        const std::string resistance = FigureLine(run.output, "Lamp thermal resistance: ");
        EXPECT_EQ(resistance.empty(), !c.steady) << run.output;
        EXPECT_EQ(figures.count("Lamp thermal resistance"), c.steady ? 1u : 0u);
        if (c.steady && figures.count("Lamp thermal resistance") > 0) {
            EXPECT_EQ(figures.at("Lamp thermal resistance"), resistance);
        }
        // A heat run without rays writes no far field: these are all its figures.
        EXPECT_EQ(figures.size(), c.steady ? 2u : 1u);
    }
    ASSERT_NO_FATAL_FAILURE(Settings(0, {{"Nray", "20000"}}));
    ASSERT_NO_FATAL_FAILURE(Run());
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    const std::map<std::string, std::string> figures = ShownFigures(solver.page);
    EXPECT_EQ(figures.count("Luminous flux"), 1u);
    EXPECT_EQ(figures.count("LED 1"), 0u);
    EXPECT_EQ(figures.count("Lamp thermal resistance"), 0u);
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(messages.boxes.empty());
}

// Ray counts at and past their limits, one after another in one window: a
// pass of no rays and a final pass of 10 rays or fewer are refused as the field
// is left, the stored value shown again and nothing counted as a change; typed
// and run at once, the run refuses it and nothing is run. Below 10 rays per die
// the preliminary pass is skipped, which is no error. A pass of 8 rays runs, and
// its figures say it makes no photometry in place of flux and colour.
TEST_F(SolverRunOnExample, RayCountsPastTheirLimitsAreRefusedWhereTyped) {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Settings(0, {{"Nray", "20000"}, {"threads", "2"}}));
    ASSERT_NO_FATAL_FAILURE(Run());
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    const std::string base = project.substr(0, project.size() - 4);
    const std::string rays = ReadFile(base + "_rtr.cgs"), farField = ReadFile(base + ".ffr"),
                      saved = ReadFile(project);

    const struct {
        const char *key, *typed, *status, *stored;
    } refused[] = {
        {"Nray", "0", "Rays per pass: Nray takes a count of at least 1, not \"0\".", "20000"},
        {"Nray", "0.5", "Rays per pass: Nray takes a count of at least 1, not \"0.5\".", "20000"},
        {"Nray2", "10", "Rays of the final pass: Nray2 takes a count above 10, not \"10\".", "100000"},
        {"Nray", "-5", "Rays per pass: Nray takes a count of at least 1, not \"-5\".", "20000"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.typed);
        auto *field = Find<QLineEdit>(solver.page, c.key);
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        TypeInto(solver.page, c.key, c.typed);
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_FALSE(field->hasFocus());
        EXPECT_EQ(solver.Status(), c.status);
        EXPECT_EQ(field->text().toStdString(), c.stored);
        EXPECT_FALSE(window.IsModified());
    }
    // Return refuses it as well, the field keeping the keyboard.
    auto *nRay = Find<QLineEdit>(solver.page, "Nray");
    nRay->setFocus();
    TypeInto(solver.page, "Nray", "0");
    QTest::keyClick(nRay, Qt::Key_Return);
    EXPECT_EQ(solver.Status(), "Rays per pass: Nray takes a count of at least 1, not \"0\".");
    EXPECT_EQ(nRay->text(), "20000");
    EXPECT_TRUE(nRay->hasFocus());

    // Typed and run at once: the run refuses it, runs nothing and keeps the text
    // for the user to mend.
    TypeInto(solver.page, "Nray", "0");
    ClickButton(solver.page, "ButtonRun");
    EXPECT_TRUE(solver.RunEnabled());
    EXPECT_EQ(solver.Status(), "Rays per pass: Nray takes a count of at least 1, not \"0\".");
    EXPECT_EQ(nRay->text(), "0");
    EXPECT_TRUE(nRay->hasFocus());
    EXPECT_TRUE(window.IsModified()) << "the text waits for Apply";
    EXPECT_EQ(ReadFile(base + "_rtr.cgs"), rays);
    EXPECT_EQ(ReadFile(base + ".ffr"), farField);
    EXPECT_EQ(ReadFile(project), saved);

    // No preliminary pass is a choice.
    auto *nRay1 = Find<QLineEdit>(solver.page, "Nray1");
    nRay1->setFocus();
    TypeInto(solver.page, "Nray1", "5");
    QTest::keyClick(nRay1, Qt::Key_Tab);
    EXPECT_EQ(nRay1->text(), "5");

    ASSERT_NO_FATAL_FAILURE(Settings(0, {{"Nray", "8"}}));
    ASSERT_NO_FATAL_FAILURE(Run());
    EXPECT_EQ(solver.Status(), "done") << solver.Log();
    const std::map<std::string, std::string> figures = ShownFigures(solver.page);
    for (const char *colour : {"Chromaticity x", "Chromaticity y", "Correlated colour temperature", "Duv",
                               "Colour rendering index Ra"}) {
        ASSERT_EQ(figures.count(colour), 1u) << colour << "\n" << solver.Log();
        EXPECT_EQ(figures.at(colour), "none: a pass of 10 rays or fewer makes no photometry") << colour;
    }
    EXPECT_EQ(figures.at("Luminous flux"), "none: a pass of 10 rays or fewer makes no photometry");

    // And a whole pass after it has its colour again.
    ASSERT_NO_FATAL_FAILURE(Settings(0, {{"Nray", "20000"}}));
    ASSERT_NO_FATAL_FAILURE(Run());
    const std::string x = ShownFigures(solver.page)["Chromaticity x"];
    EXPECT_EQ(x.size(), 6u) << x;
    EXPECT_EQ(x.rfind("0.", 0), 0u) << x;
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(messages.boxes.empty());
}

// A heat loop the Stop ended keeps its results but is not said to have
// completed, as in beamrun.
TEST_F(SolverRunOnExample, AStoppedHeatLoopIsNotSaidToHaveCompleted) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(
        Settings(2, {{"TimeMax", "1e6"}, {"IncreaseStep", "1"}, {"SaveStep", "1e5"}, {"Iter", "300"}}));
    ClickButton(solver.page, "ButtonRun");
    ASSERT_TRUE(QTest::qWaitFor([&] { return solver.Log().find(" time = ") != std::string::npos; }, RunTimeoutMs))
        << solver.Log();
    ClickButton(solver.page, "ButtonStop");
    ASSERT_TRUE(solver.WaitForRunEnd());
    const std::string log = solver.Log();
    EXPECT_NE(log.find("Stop unsteady calculations."), std::string::npos) << log;
    EXPECT_EQ(log.find("Unsteady Calculations Completed."), std::string::npos) << log;
    EXPECT_EQ(solver.Status(), "stopped: the results so far are kept") << log;
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A Stop between the heat loop and the final pass ends that pass as it starts:
// the page says the run was stopped, never that the Stop came after its
// results were written.
TEST_F(SolverRunOnExample, AStopBetweenTheHeatLoopAndTheLastPassEndsThePass) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // Heat mode 5's steady loop is over before a poll sees it.
    const struct {
        int mode;
        std::vector<std::pair<const char *, const char *>> values;
    } cases[] = {{3, {{"Nray1", "20000"}, {"Nray2", "2000000"}, {"StIter", "3"}, {"threads", "2"}}},
                 {5, {{"Nray2", "2000000"}, {"threads", "2"}}}};
    for (const auto &c : cases) {
        SCOPED_TRACE("heat mode " + std::to_string(c.mode));
        ASSERT_NO_FATAL_FAILURE(Settings(c.mode, c.values));
        // Run starts from an empty log.
        ClickButton(solver.page, "ButtonRun");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return solver.Log().find("Steady-State Calculations Completed.") != std::string::npos; },
            RunTimeoutMs))
            << solver.Log();
        ClickButton(solver.page, "ButtonStop");
        ASSERT_TRUE(solver.WaitForRunEnd());
        const std::string log = solver.Log();
        const std::size_t loop = log.find("Steady-State Calculations Completed.");
        EXPECT_NE(log.find("Ray Tracing Stopped at ", loop), std::string::npos) << log;
        EXPECT_EQ(log.find("Ray Tracing Completed.", loop), std::string::npos) << log;
        EXPECT_NE(log.find("\nStopped by the user; the results so far are kept.", loop), std::string::npos) << log;
        EXPECT_EQ(log.find("written whole"), std::string::npos) << log;
        EXPECT_EQ(solver.Status(), "stopped: the results so far are kept") << log;
    }
    EXPECT_TRUE(messages.boxes.empty());
    dialogs.answer = MrNo;
    EXPECT_TRUE(window.close());
}

// Stop in the preliminary pass of a steady heat run with rays ends the run
// without a heat result: the loop never ran, so the page shows no figure of
// it, and the files of the earlier run stay as they were.
TEST_F(SolverRunOnExample, StopInThePreliminaryPassLeavesTheEarlierResults) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string base = project.substr(0, project.size() - 4);
    const std::vector<std::string> earlier{base + "_ht.cgs", base + ".ffr", base + "_first.ffr", base + ".ies"};
    for (const std::string &file : earlier)
        beamrun_testing::WriteText(file, "earlier " + file + "\n");
    ASSERT_NO_FATAL_FAILURE(Settings(3, {{"Nray1", "200000000"}, {"Nray2", "20000"}, {"threads", "2"}}));
    ClickButton(solver.page, "ButtonRun");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Find<QLabel>(solver.page, "LabelStage")->text() == "Ray tracing" &&
                   solver.Log().find("Ray Tracing for Die") != std::string::npos;
        },
        RunTimeoutMs))
        << solver.Log();
    ClickButton(solver.page, "ButtonStop");
    ASSERT_TRUE(solver.WaitForRunEnd());
    const std::string log = solver.Log();
    EXPECT_NE(log.find("\nNo heat result was made: the run was stopped before its heat calculations; the result "
                       "files of earlier runs are unchanged.\n"),
              std::string::npos)
        << log;
    for (const char *line : {" iteration = ", "Steady-State Calculations Completed.", "Starting Ray Tracing.",
                             "Ray Tracing Completed.", "the results so far are kept"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(solver.Status(), "stopped");
    // The list shows what lies beside the project: the earlier run's files.
    QStringList listed;
    for (const std::string &file : earlier)
        listed << QString::fromStdString(file + " (from an earlier run)");
    EXPECT_EQ(Items(Find<QListWidget>(solver.page, "ResultFiles")), listed);
    EXPECT_TRUE(ShownFigures(solver.page).empty());
    for (const std::string &file : earlier)
        EXPECT_EQ(ReadFile(file), "earlier " + file + "\n");
    EXPECT_TRUE(messages.boxes.empty());
    dialogs.answer = MrNo;
    EXPECT_TRUE(window.close());
}

// The lines of a run's output that state its unsteady frames (" time = ...").
std::string FrameLines(const std::string &output) {
    std::string frames;
    for (std::size_t at = output.find(" time = "); at != std::string::npos; at = output.find(" time = ", at + 1))
        frames += output.substr(at, output.find('\n', at) - at) + "\n";
    return frames;
}

// "Coarse heat steps" from the page cuts the heat steps as beamrun's
// --skip-ray-pass does: the same frames as beamrun's with it, others than
// beamrun's without it.
TEST_F(SolverRunOnExample, CoarseHeatStepsCutTheStepsAsInBeamrun) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string copy = folder.File("copy.kvr");
    std::filesystem::copy_file(project, copy);
    Find<QCheckBox>(solver.page, "skip-ray-pass")->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(Settings(2, {{"TimeMax", "50"}, {"SaveStep", "50"}, {"threads", "2"}}));
    ASSERT_NO_FATAL_FAILURE(Run());
    const std::string log = solver.Log();
    ASSERT_EQ(solver.Status(), "done") << log;
    const std::string shown = FrameLines(log);
    ASSERT_FALSE(shown.empty()) << log;

    auto frames = [&](const char *option) {
        std::vector<std::string> arguments{"--no-progress", "--heat=2", "--TimeMax=50", "--SaveStep=50",
                                           "--threads=2", copy};
        if (*option)
            arguments.insert(arguments.begin(), option);
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(arguments);
        EXPECT_EQ(run.status, 0) << run.output;
        return FrameLines(run.output);
    };
    EXPECT_EQ(shown, frames("--skip-ray-pass"));
    EXPECT_NE(shown, frames(""));
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(messages.boxes.empty());
}

// The unsteady run's two limits of the temperature change per step say what
// they are, with their unit, in their labels and tooltips.
TEST_F(SolverRunOnExample, TheStepLimitsAreTemperatureChanges) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const struct {
        const char *key, *label, *tip;
    } cases[] = {
        {"DeltaMax", "Largest ΔT per time step, K:",
         "DeltaMax: largest temperature change in K that one time step of an unsteady run may make"},
        {"DeltaMin", "Smallest ΔT per time step, K:",
         "DeltaMin: smallest temperature change in K per time step of an unsteady run"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        auto *field = Find<QWidget>(solver.page, c.key);
        ASSERT_NE(field, nullptr);
        QLabel *label = nullptr;
        for (QLabel *candidate : solver.page->findChildren<QLabel *>())
            if (candidate->buddy() == field)
                label = candidate;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), c.label);
        EXPECT_TRUE(field->toolTip().startsWith(c.tip)) << field->toolTip().toStdString();
        EXPECT_FALSE(field->toolTip().contains("ms")) << field->toolTip().toStdString();
    }
    EXPECT_TRUE(window.close());
}

// No to a damaged project keeps the one shown as it was: the Solver page keeps
// its last run, and runs the kept project's file, asking first to save the edit
// made before the open; the Materials and LED pages stay on the entry they showed.
TEST_F(SolverRunOnExample, NoToADamagedProjectLeavesThePagesAsTheyWere) {
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("2000", "2");
    ASSERT_TRUE(window.SaveProject());
    ClickButton(solver.page, "ButtonRun");
    ASSERT_TRUE(solver.WaitForRunEnd());
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    const std::string log = solver.Log();
    auto *files = Find<QListWidget>(solver.page, "ResultFiles");
    auto *figures = Find<QGroupBox>(solver.page, "GroupLampFigures");
    const int nFiles = files->count();
    ASSERT_GT(nFiles, 0);
    ASSERT_TRUE(figures->isVisible());

    QWidget *leds = ShowPage(window, 6, "TFormLED");
    TypeInto(leds, "EditName", "Amber");
    ClickButton(leds, "ButtonNew");
    ASSERT_EQ(Find<QListWidget>(leds, "ListTypes")->currentItem()->text(), "Amber");
    ASSERT_NO_FATAL_FAILURE(SetRefractiveIndexOfPmma(window, "1.5"));
    const std::string text = ReadFile(project);
    const std::string damaged = folder.File("damaged.kvr");
    std::ofstream(damaged, std::ios::binary) << text.substr(0, text.find("#RefIndMatrix"));
    dialogs.answer = MrNo;
    messages.answer = DlgResultNo;
    EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(damaged)));
    ASSERT_EQ(messages.boxes.size(), 1u);
    dialogs.boxes.clear();

    solver = OpenSolverPage(window);
    EXPECT_EQ(solver.Log(), log);
    EXPECT_EQ(files->count(), nFiles);
    EXPECT_TRUE(figures->isVisible());
    EXPECT_EQ(solver.Status(), "done");
    EXPECT_EQ(Find<QProgressBar>(solver.page, "ProgressBar")->value(), 100);
    EXPECT_TRUE(window.IsModified());
    QWidget *materials = ShowPage(window, 4, "TFormMaterials");
    EXPECT_EQ(Find<QListWidget>(materials, "ListMaterials")->currentItem()->text(), "PMMA");
    EXPECT_EQ(Find<QComboBox>(materials, "RERFINDEX")->currentText(), "1.5");
    EXPECT_EQ(Find<QListWidget>(ShowPage(window, 6, "TFormLED"), "ListTypes")->currentItem()->text(), "Amber");
    solver = OpenSolverPage(window);

    messages.boxes.clear();
    messages.answer = DlgResultYes;
    ClickButton(solver.page, "ButtonRun");
    EXPECT_EQ(messages.boxes, Lines{SaveQuestion});
    EXPECT_TRUE(HasPmmaIndex(project, "1.5"));
    ASSERT_TRUE(solver.WaitForRunEnd());
    EXPECT_EQ(solver.Status(), "done") << solver.Log();
    EXPECT_FALSE(window.IsModified());
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A run whose results could not be written is not started: the box names the
// file in the way and the status says the run was not run, and the project's
// folder is left as it was. A result name that is a symbolic link to the
// project under another of its names says the link's own target and that it
// is the project.
TEST_F(SolverRunOnExample, ResultsThatCannotBeWrittenStopTheRunBeforeItStarts) {
    const std::string rays = folder.File("blue_white_rtr.cgs");
    std::filesystem::create_directory(folder.File("real"));
    const std::string sameFile = folder.File("real/lamp.kvr");
    const struct {
        const char *name;
        std::string inTheWay;
        std::function<void()> plant;
        std::string cause;
    } cases[] = {
        // Root writes into a read-only folder: a folder in the file's way stops anyone.
        {"a folder", folder.File("blue_white.ffr"),
         [&] { std::filesystem::create_directory(folder.File("blue_white.ffr")); }, "Is a directory"},
        {"a symbolic link to the project's other name", rays,
         [&] {
             std::filesystem::create_hard_link(project, sameFile);
             std::filesystem::create_symlink("real/lamp.kvr", rays);
         },
         "it is a symbolic link to real/lamp.kvr, which is the project " + project},
    };
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string projectBytes = ReadFile(project);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        messages.boxes.clear();
        ClickButton(solver.page, "ButtonRun");
        EXPECT_EQ(messages.boxes, Lines{"The results cannot be written beside the project, so nothing was run:\n" +
                                        c.inTheWay + ": " + c.cause});
        EXPECT_EQ(solver.Status(), "not run: the results cannot be written");
        EXPECT_TRUE(solver.RunEnabled());
        EXPECT_EQ(solver.Log().find("Project Filename:"), std::string::npos) << solver.Log();
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(c.inTheWay)));
        EXPECT_EQ(ReadFile(project), projectBytes);
        EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(rays)));
        std::filesystem::remove(c.inTheWay);
    }
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Two runs on one project's results, a beamrun and the Solver page: while
// beamrun traces its rays, Run is refused with a box naming it, and nothing is
// run; while the page's run goes, a beamrun is refused naming the page's
// program. Once the run ends (stopped here), beamrun writes the results.
TEST_F(SolverRunOnExample, TwoRunsOfOneProjectAreKeptApart) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string refusal = "Another run is writing the results of " + project + ": ";
    const std::string nothingRun = ".\nNothing was run: two runs must not write the results of one project at once.";
    ASSERT_NO_FATAL_FAILURE(Open());
    const beamrun_testing::Started beamrun =
        beamrun_testing::StartBeamrun({"--threads=2", "--Nray=200000000", "--Nmesh=20", project});
    ASSERT_GT(beamrun.pid, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return beamrun_testing::ReadText(beamrun.log).find("[ray tracing ") != std::string::npos; },
        RunTimeoutMs));
    ClickButton(solver.page, "ButtonRun");
    EXPECT_EQ(messages.boxes,
              Lines{refusal + "beamrun, process " + std::to_string(beamrun.pid) + " on " + host + nothingRun});
    EXPECT_EQ(solver.Status(), "not run: another run is writing the results");
    EXPECT_TRUE(solver.RunEnabled());
    EXPECT_EQ(solver.Log().find("Project Filename:"), std::string::npos) << solver.Log();
    ::kill(beamrun.pid, SIGTERM);
    EXPECT_EQ(beamrun_testing::Finish(beamrun).status, 128 + SIGTERM);

    messages.boxes.clear();
    solver.Apply("200000000", "2");
    ASSERT_TRUE(window.SaveProject());
    ClickButton(solver.page, "ButtonRun");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find<QLabel>(solver.page, "LabelStage")->text() == "Ray tracing"; },
                                RunTimeoutMs))
        << solver.Log();
    const std::vector<std::string> rays = {"--no-progress", "--Nray=10000", "--Nmesh=20", project};
    const beamrun_testing::Run refused = beamrun_testing::RunBeamrun(rays);
    EXPECT_EQ(refused.status, 1) << refused.output;
    const std::string program = platform::ExecutablePath().substr(platform::ExecutablePath().rfind('/') + 1);
    EXPECT_EQ(refused.output, "Error: " + refusal + program + ", process " + std::to_string(::getpid()) + " on " +
                                  host + nothingRun + "\n");
    // Twice: at once.
    for (int press = 1; press <= 2; ++press)
        ClickButton(solver.page, "ButtonStop");
    ASSERT_TRUE(solver.WaitForRunEnd());
    const beamrun_testing::Run next = beamrun_testing::RunBeamrun(rays);
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_TRUE(messages.boxes.empty());
    dialogs.answer = MrNo;
    EXPECT_TRUE(window.close());
}

// A name taken where the results lock goes (a symbolic link to the project,
// a folder, a hard link of the project, a named pipe): Run is refused with a
// box that names the cause, one case after another in one window; nothing
// runs, and neither the planted name nor the project changes. Once the name is
// free, the run writes its results and leaves no lock.
TEST_F(SolverRunOnExample, ATakenResultsLockNameIsRefusedWithTheCause) {
    const std::string lockFile = folder.File(".blue_white.results-lock");
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("10000", "2");
    ASSERT_TRUE(window.SaveProject());
    const std::string projectBytes = ReadFile(project);
    const struct {
        const char *name;
        std::function<void()> plant;
        const char *cause;
    } cases[] = {
        {"a symbolic link to the project", [&] { std::filesystem::create_symlink(project, lockFile); },
         "it is a symbolic link"},
        {"a folder", [&] { std::filesystem::create_directory(lockFile); }, "it is a folder"},
        {"a hard link of the project", [&] { std::filesystem::create_hard_link(project, lockFile); },
         "it is a file with 2 names (a hard link of another file)"},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0644), 0); }, "it is a named pipe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        struct stat before {};
        ASSERT_EQ(::lstat(lockFile.c_str(), &before), 0);
        messages.boxes.clear();
        ClickButton(solver.page, "ButtonRun");
        EXPECT_EQ(messages.boxes, Lines{"The results lock " + lockFile + " cannot be taken: " + c.cause +
                                        ".\nNothing was run: without it another run could write the results of " +
                                        project + " at the same time."})
            << solver.Log();
        EXPECT_EQ(solver.Status(), "not run: the results lock cannot be taken");
        EXPECT_TRUE(solver.RunEnabled());
        EXPECT_EQ(solver.Log().find("Project Filename:"), std::string::npos) << solver.Log();
        struct stat after {};
        ASSERT_EQ(::lstat(lockFile.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(ReadFile(project), projectBytes);
        EXPECT_FALSE(std::filesystem::exists(folder.File("blue_white_rtr.cgs")));
        std::filesystem::remove(lockFile);
    }
    messages.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(Run());
    EXPECT_EQ(solver.Status(), "done") << solver.Log();
    ExpectResultFiles(project);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(lockFile)));
    EXPECT_EQ(ReadFile(project), projectBytes);
    EXPECT_TRUE(messages.boxes.empty());
    dialogs.answer = MrNo;
    EXPECT_TRUE(window.close());
}

// An unsteady run's heat result named by a symbolic link to the temperature
// file the run starts from: Run is refused with a box that names both, and
// nothing runs; the link and the temperature file stay as they were.
TEST_F(SolverRunOnExample, AResultLinkedToTheTemperatureFileIsRefused) {
    const std::string start = folder.File("start_ht.cgs");
    std::ofstream(start) << "earlier temperatures";
    const std::string result = folder.File("blue_white_ht.cgs");
    std::filesystem::create_symlink(start, result);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(
        Settings(2, {{"TimeMax", "2"}, {"SaveStep", "1"}, {"threads", "2"}, {"temperature-file", start.c_str()}}));
    ClickButton(solver.page, "ButtonRun");
    EXPECT_EQ(messages.boxes, Lines{"The results cannot be written beside the project, so nothing was run:\n" +
                                    result + ": it is a symbolic link to " + start + ", which the run reads"})
        << solver.Log();
    EXPECT_EQ(solver.Status(), "not run: the results cannot be written");
    EXPECT_EQ(solver.Log().find("Project Filename:"), std::string::npos) << solver.Log();
    EXPECT_TRUE(std::filesystem::is_symlink(result));
    EXPECT_EQ(ReadFile(start), "earlier temperatures");
    dialogs.answer = MrNo;
    EXPECT_TRUE(window.close());
}

// An earlier result this window's last run could not put back is kept beside
// the results under its own name, and the link it kept of a file it did not
// replace marks that rename not done: the next run from the same window warns
// of the mixed set and names the file, which stays as it was; the run after
// it, over the whole set the last one wrote, still names it but calls the set
// whole.
TEST_F(SolverRunOnExample, ThisWindowsNextRunsWarnOfAnEarlierFileItKept) {
    const std::string stem = ".earlier-" + std::to_string(::getpid()) + "-0";
    const std::string kept = folder.File("blue_white_rtr.cgs" + stem);
    std::ofstream(folder.File("blue_white_rtr.cgs")) << "new results";
    std::ofstream(folder.File("blue_white.ffr")) << "earlier far field";
    ASSERT_EQ(::link(folder.File("blue_white.ffr").c_str(), folder.File("blue_white.ffr" + stem).c_str()), 0);
    std::ofstream(kept) << "earlier results";
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("10000", "2");
    ASSERT_TRUE(window.SaveProject());
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_NO_FATAL_FAILURE(Run());
        EXPECT_EQ(solver.Status(), "done") << solver.Log();
        EXPECT_EQ(solver.Log().find("left them a mixed set of two runs") != std::string::npos, run == 1)
            << solver.Log();
        EXPECT_EQ(solver.Log().find("the results were written whole since") != std::string::npos, run == 2)
            << solver.Log();
        EXPECT_NE(solver.Log().find("\n  " + kept + " (the earlier "), std::string::npos) << solver.Log();
        EXPECT_EQ(beamrun_testing::ReadText(kept), "earlier results");
    }
    dialogs.answer = MrNo;
    EXPECT_TRUE(window.close());
}

// A result named by a pipe that a process reads: the check before the run
// keeps a write end open for the solver library's write, and the reader sees
// the end of its input when the run ends, done (the solver wrote it), failed
// or stopped (the write never came), one run after another in one window.
TEST_F(SolverRunOnExample, AResultPipeSeesItsEndWhenTheRunEnds) {
    const std::string pipe = folder.File("blue_white.ies");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const int reading = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    std::string photometric;
    // What the pipe holds now; true when it is at its end (no writer left).
    const auto drained = [&] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(reading, buffer, sizeof buffer);
            if (n > 0)
                photometric.append(buffer, std::size_t(n));
            else
                return n == 0;
        }
    };
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("10000", "2");
    ASSERT_TRUE(window.SaveProject());
    const struct {
        const char *name;
        rlim_t limit;  // 0: none
        bool stop;
        const char *status;
    } cases[] = {
        {"done", 0, false, "done"},
        {"failed", 65536, false, "failed: "},
        {"stopped", 0, true, "stopped"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        photometric.clear();
        {
            std::optional<platform::testing::FileSizeLimit> cut;
            if (c.limit > 0)
                cut.emplace(c.limit);
            ClickButton(solver.page, "ButtonRun");
            // Twice: at once, before anything is written.
            for (int press = 1; c.stop && press <= 2; ++press)
                ClickButton(solver.page, "ButtonStop");
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    drained();
                    return solver.RunEnabled();
                },
                RunTimeoutMs));
        }
        EXPECT_EQ(solver.Status().rfind(c.status, 0), 0u) << solver.Status() << "\n" << solver.Log();
        EXPECT_TRUE(drained()) << "the pipe has a writer still";
        EXPECT_EQ(photometric.empty(), std::string(c.name) != "done") << photometric.size();
        EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    }
    ::close(reading);
    EXPECT_TRUE(messages.boxes.empty());
    dialogs.answer = MrNo;
    EXPECT_TRUE(window.close());
}

// A run whose results the disk refuses (a file-size limit, as a full quota),
// cut early and in the last piece of its results file: the earlier run's files
// stay byte for byte, the page lists no result file and shows no figures, and
// its status names the cause.
TEST_F(SolverRunOnExample, ResultsTheDiskRefusesLeaveTheEarlierRunsFiles) {
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("20000", "2");
    ASSERT_TRUE(window.SaveProject());
    ClickButton(solver.page, "ButtonRun");
    ASSERT_TRUE(solver.WaitForRunEnd());
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    const std::string results = folder.File("blue_white_rtr.cgs");
    // Every step closes on its opening's line; the far-field set-up's closing
    // of no step is not shown after the drive.
    EXPECT_NE(solver.Log().find("\nWrite to \"" + results + "\" Ok.\n"), std::string::npos) << solver.Log();
    EXPECT_NE(solver.Log().find("\nCalculation CRI ... Ok.\n"), std::string::npos) << solver.Log();
    EXPECT_EQ(ClosingsOnTheirOwn(solver.Log()), Lines{}) << solver.Log();
    auto contents = [&] {
        std::map<std::string, std::string> files;
        for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(results).parent_path()))
            files[entry.path().filename().string()] = ReadFile(entry.path().string());
        return files;
    };
    const std::map<std::string, std::string> before = contents();
    const struct {
        const char *name;
        rlim_t limit;
    } cases[] = {{"early", 65536}, {"in its last piece", std::filesystem::file_size(results) - 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            platform::testing::FileSizeLimit cut(c.limit);
            ClickButton(solver.page, "ButtonRun");
            ASSERT_TRUE(solver.WaitForRunEnd());
        }
        EXPECT_EQ(solver.Status(), "failed: Can not write file " + results + ": File too large.") << solver.Log();
        EXPECT_EQ(solver.Log().find("End solver: Ok."), std::string::npos) << solver.Log();
        // The write's error line came between its opening and its closing:
        // the step is said again with its outcome.
        EXPECT_NE(solver.Log().find("\nWrite to \"" + results + "\" Error.\n"), std::string::npos) << solver.Log();
        EXPECT_EQ(ClosingsOnTheirOwn(solver.Log()), Lines{}) << solver.Log();
        // The earlier run's files, which stay.
        const std::string base = results.substr(0, results.size() - 8);
        EXPECT_EQ(Items(Find<QListWidget>(solver.page, "ResultFiles")),
                  (QStringList{QString::fromStdString(base + "_rtr.cgs (from an earlier run)"),
                               QString::fromStdString(base + ".ffr (from an earlier run)"),
                               QString::fromStdString(base + ".ies (from an earlier run)")}));
        EXPECT_FALSE(Find<QGroupBox>(solver.page, "GroupLampFigures")->isVisible());
        EXPECT_TRUE(contents() == before);
    }
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(messages.boxes.empty());
}

// A geometry that fails Project > Check is not run: Run checks first, as the
// menu does, and says so; the solver never sees the project.
TEST_F(SolverRunOnExample, RunChecksTheProjectFirst) {
    // The phosphor layer's top brought down onto its bottom: a layer of zero thickness.
    std::string text = ReadFile(project);
    for (const char *point : {"Point#7=7 0.0000000000 ", "Point#8=8 0.4000000060 ", "Point#9=9 1.0199999809 "}) {
        const std::size_t at = text.find(point);
        ASSERT_NE(at, std::string::npos) << point;
        text.replace(at + std::strlen(point), 12, "0.1000000015");
    }
    std::ofstream(project, std::ios::binary | std::ios::trunc) << text;

    ASSERT_NO_FATAL_FAILURE(Open());
    auto *check = window.findChild<QAction *>("ActionCheck");
    ASSERT_NE(check, nullptr);
    check->trigger();
    const Lines checkBoxes = messages.boxes;
    ASSERT_FALSE(checkBoxes.empty());
    EXPECT_EQ(window.statusBar()->currentMessage(), "The project did not pass the check.");

    // The check shows the faulty geometry; back to the Solver page.
    messages.boxes.clear();
    solver = OpenSolverPage(window);
    ClickButton(solver.page, "ButtonRun");
    EXPECT_EQ(messages.boxes, checkBoxes);
    EXPECT_TRUE(solver.RunEnabled());
    EXPECT_EQ(solver.Status(), "not run: the project did not pass the check");
    EXPECT_NE(solver.Log().find("The project did not pass the check; nothing was run."), std::string::npos);
    EXPECT_EQ(solver.Log().find("Project Filename:"), std::string::npos) << solver.Log();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The page shows the run of the project shown: after File > Open of another
// project or File > New, the last run's log, result files and bar are gone.
TEST(SolverRun, AnotherProjectClearsTheLastRun) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    const std::string project = folder.ExampleCopy();
    const std::string other = folder.ExampleCopy("other.kvr");
    for (const char *replacement : {"File > Open", "File > New"}) {
        SCOPED_TRACE(replacement);
        CasedeckWindow window(libraries);
        window.show();
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        SolverPage solver = OpenSolverPage(window);
        ASSERT_NE(solver.page, nullptr);
        solver.Apply("2000", "2");
        ASSERT_TRUE(window.SaveProject());
        ClickButton(solver.page, "ButtonRun");
        ASSERT_TRUE(solver.WaitForRunEnd());
        ASSERT_EQ(solver.Status(), "done") << solver.Log();
        ASSERT_GT(Find<QListWidget>(solver.page, "ResultFiles")->count(), 0);
        ASSERT_TRUE(Find<QGroupBox>(solver.page, "GroupLampFigures")->isVisible());

        if (std::string(replacement) == "File > Open")
            ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(other)));
        else
            window.findChild<QAction *>("ActionNew")->trigger();
        EXPECT_EQ(solver.Log(), "");
        EXPECT_EQ(Find<QListWidget>(solver.page, "ResultFiles")->count(), 0);
        EXPECT_EQ(Find<QProgressBar>(solver.page, "ProgressBar")->value(), 0);
        EXPECT_EQ(Find<QLabel>(solver.page, "LabelStage")->text(), "");
        EXPECT_FALSE(Find<QGroupBox>(solver.page, "GroupLampFigures")->isVisible());
        EXPECT_EQ(solver.Status(), "ready");
        EXPECT_FALSE(window.IsModified());
        EXPECT_TRUE(window.close());
    }
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(messages.boxes.empty());
}

// File > Save as or Open answered in its file dialog.
bool ThroughFileDialog(CasedeckWindow &window, const char *action, const std::string &file) {
    bool asked = false;
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (!QTest::qWaitFor([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); }, 2000))
            return;
        asked = true;
        ChooseInFileDialog(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()), QString::fromStdString(file));
    });
    answer.start(0);
    window.findChild<QAction *>(action)->trigger();
    return asked;
}


// The page shows the project that is open. Saved under another name, the
// project is another one: the run of the earlier name and its figures go, and
// the list shows the result files beside the new name (none). Opened, a
// project lists the result files that lie beside it; saved under its own name
// it keeps its run. New starts from empty.
TEST_F(SolverRunOnExample, ThePageFollowsTheProjectThroughSaveAsAndOpen) {
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("2000", "2");
    ASSERT_TRUE(window.SaveProject());
    Run();
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    auto *files = Find<QListWidget>(solver.page, "ResultFiles");
    auto *figures = Find<QGroupBox>(solver.page, "GroupLampFigures");
    const QStringList written = Items(files);
    ASSERT_EQ(written.size(), 3);
    ASSERT_TRUE(figures->isVisible());

    // Saved under its own name: the same project, the same run.
    window.findChild<QAction *>("ActionSave")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Items(files), written);
    EXPECT_TRUE(figures->isVisible());
    EXPECT_EQ(solver.Status(), "done");

    const std::string copy = folder.File("variant.kvr");
    ASSERT_TRUE(ThroughFileDialog(window, "ActionSaveAs", copy));
    ASSERT_EQ(window.FileName().toStdString(), copy);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !figures->isVisible(); }, 5000));
    EXPECT_EQ(files->count(), 0);
    EXPECT_EQ(solver.Log(), "");
    EXPECT_EQ(solver.Status(), "ready");
    EXPECT_EQ(Find<QProgressBar>(solver.page, "ProgressBar")->value(), 0);

    // Opened again, the first project lists the files its run left beside it.
    ASSERT_TRUE(ThroughFileDialog(window, "ActionOpen", project));
    ASSERT_EQ(window.FileName().toStdString(), project);
    solver = OpenSolverPage(window);
    const std::string base = project.substr(0, project.size() - 4);
    EXPECT_EQ(Items(files), (QStringList{QString::fromStdString(base + "_rtr.cgs"),
                                         QString::fromStdString(base + ".ffr"),
                                         QString::fromStdString(base + ".ies")}));
    EXPECT_FALSE(figures->isVisible());
    EXPECT_EQ(solver.Status(), "ready");
    // The copy has none, and New nothing at all.
    ASSERT_TRUE(ThroughFileDialog(window, "ActionOpen", copy));
    EXPECT_EQ(files->count(), 0);
    ASSERT_TRUE(ThroughFileDialog(window, "ActionOpen", project));
    EXPECT_EQ(files->count(), 3);
    window.findChild<QAction *>("ActionNew")->trigger();
    EXPECT_EQ(files->count(), 0);
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(messages.boxes.empty());
}

// The figures of the lamp that beamrun prints at the end of a run, on the page
// after the same run, each with its unit.
TEST_F(SolverRunOnExample, ThePageShowsTheLampFiguresBeamrunPrints) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto *figures = Find<QGroupBox>(solver.page, "GroupLampFigures");
    EXPECT_FALSE(figures->isVisible());
    solver.Apply("20000", "2");
    ASSERT_TRUE(window.SaveProject());
    ClickButton(solver.page, "ButtonRun");
    ASSERT_TRUE(solver.WaitForRunEnd());
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    EXPECT_TRUE(figures->isVisible());
    // Each figure's name has its value as buddy; in the order they were made.
    std::string shown = "Lamp figures:\n";
    for (QLabel *name : figures->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        auto *value = qobject_cast<QLabel *>(name->buddy());
        if (!value)
            continue;
        std::string line = " " + name->text().toStdString();
        line.resize(37, ' ');
        shown += line + value->text().toStdString() + "\n";
    }
    // The drive first: the log's and the figures'.
    EXPECT_NE(solver.Log().find("\nDrive of the LED dice: Manual Specification of Current in Each LED Chip.\n"
                                " \"RoyalBlue\" - \"Die 1\" ID=1: 350.00 mA, "),
              std::string::npos)
        << solver.Log();
    EXPECT_EQ(shown.rfind("Lamp figures:\n"
                          " Drive:                              Manual Specification of Current in Each LED Chip\n"
                          " \"RoyalBlue\" - \"Die 1\" ID=1:         350.00 mA, ",
                          0),
              0u)
        << shown;
    EXPECT_NE(shown.find(" Electrical input:                   "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" Luminous flux:                      "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" lm\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" Luminous efficacy per electrical W: "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" Correlated colour temperature:      "), std::string::npos) << shown;

    const std::string copy = folder.File("copy.kvr");
    std::filesystem::copy_file(project, copy);
    const beamrun_testing::Run run =
        beamrun_testing::RunBeamrun({"--no-progress", "--Nray=20000", "--threads=2", copy});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::size_t printed = run.output.find("Lamp figures:\n");
    ASSERT_NE(printed, std::string::npos) << run.output;
    EXPECT_EQ(shown, run.output.substr(printed));
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(messages.boxes.empty());
}

// A value of the solver's copy of the bound parameters edited by hand, and
// the project opened and run from the Solver page without a save: the run
// takes the drawing's copy, says so in its log, and shows the unedited
// project's figures.
TEST_F(SolverRunOnExample, AHandEditedParameterCopyRunsAsTheDrawingsCopy) {
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("2000", "1");
    Run();
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    const std::map<std::string, std::string> unedited = ShownFigures(solver.page);
    ASSERT_FALSE(unedited.empty());
    EXPECT_EQ(solver.Log().find("Warning: Section %B"), std::string::npos) << solver.Log();

    std::string text = ReadFile(project);
    const std::size_t at = text.find("R=0.92;", text.find("\n%BOUNDSPARAMETERS"));
    ASSERT_NE(at, std::string::npos);
    hub_testing::WriteBytes(project, text.replace(at, 7, "R=0.5;"));
    messages.boxes.clear();
    dialogs.boxes.clear();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    solver = OpenSolverPage(window);
    ASSERT_NE(solver.page, nullptr);
    ASSERT_FALSE(window.IsModified());
    Run();
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    EXPECT_NE(solver.Log().find("Warning: Section %BOUNDSPARAMETERS, line " +
                                std::to_string(platform::LineNumberAt(text, at) - 1) +
                                ": the item gives edges 14, 15, 18, 23, 28 \"OPTIC=Mirror;R=0.5;T=0;D=0;\", the "
                                "drawing (%Geometry) \"OPTIC=Mirror;R=0.92;T=0;D=0;\"; %Geometry is taken over "
                                "%BOUNDSPARAMETERS, and the next save writes the drawing's parameters here."),
              std::string::npos)
        << solver.Log();
    // Beside the figures, where the run passed over the edited section.
    std::map<std::string, std::string> shown = ShownFigures(solver.page);
    EXPECT_EQ(shown["Parameters"], "the drawing's (%Geometry), not those of %BOUNDSPARAMETERS, line " +
                                       std::to_string(platform::LineNumberAt(text, at) - 1) +
                                       ": see the warning above");
    shown.erase("Parameters");
    EXPECT_EQ(shown, unedited);
    EXPECT_EQ(ReadFile(project), text);
    EXPECT_TRUE(window.close());
}

// Blue light alone (the cup without its phosphor) lies far from the Planckian
// locus: the page says it has no colour temperature and no Ra, as beamrun does,
// in place of 0 K and 0.
TEST_F(SolverRunOnExample, LightFarFromWhiteShowsNoColourTemperature) {
    std::string text = ReadFile(project);
    const std::string filled = "CM=Y;Conv=Warm white;";
    ASSERT_NE(text.find(filled), std::string::npos);
    for (std::size_t at = text.find(filled); at != std::string::npos; at = text.find(filled, at))
        text.replace(at, filled.size(), "CM=N;");
    beamrun_testing::WriteText(project, text);
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("20000", "2");
    ASSERT_TRUE(window.SaveProject());
    ASSERT_NO_FATAL_FAILURE(Run());
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    std::map<std::string, std::string> shown;
    for (QLabel *name : Find<QGroupBox>(solver.page, "GroupLampFigures")->findChildren<QLabel *>())
        if (auto *value = qobject_cast<QLabel *>(name->buddy()))
            shown[name->text().toStdString()] = value->text().toStdString();
    EXPECT_EQ(shown["Correlated colour temperature:"].rfind("none (|Duv| 0.", 0), 0u) << shown.size();
    EXPECT_EQ(shown["Colour rendering index Ra:"], "none (no colour temperature)");
    EXPECT_EQ(shown["Luminous flux:"].find(" lm"), shown["Luminous flux:"].size() - 3);
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A lens made opaque on the Materials page takes all the light: the run ends
// well, its amounts are 0 in their formats, and every figure that has no value
// without light says so, in the log's summary as in the figures, as beamrun
// prints them. The lens made clear again, the next run has its colour back.
TEST_F(SolverRunOnExample, ALampWhoseLightNeverLeavesShowsNoneForItsColour) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto opaqueLens = [&](bool opaque) {
        QWidget *materials = ShowPage(window, 4, "TFormMaterials");
        ASSERT_NE(materials, nullptr);
        ASSERT_NO_FATAL_FAILURE(SelectMaterial(materials, "PMMA"));
        auto *box = Find<QCheckBox>(materials, "OPAQUE");
        ASSERT_EQ(box->isChecked(), !opaque);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        ASSERT_EQ(box->isChecked(), opaque);
        ClickButton(materials, "ButtonApply");
        solver = OpenSolverPage(window);
        ASSERT_NE(solver.page, nullptr);
    };
    ASSERT_NO_FATAL_FAILURE(opaqueLens(true));
    ASSERT_NO_FATAL_FAILURE(Settings(0, {{"Nray", "20000"}, {"threads", "2"}}));
    ASSERT_NE(ReadFile(project).find("\nNAME=PMMA;COND=0.19;RHO=1180;CP=1470;RERFINDEX=1.49;ABSORINDEX=0.05;OPAQUE=Y;"),
              std::string::npos);
    ASSERT_NO_FATAL_FAILURE(Run());
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    const std::string none = "none: no light left the lamp";
    EXPECT_NE(solver.Log().find("\n Absorbed rays:                 100.00%\n"), std::string::npos) << solver.Log();
    EXPECT_NE(solver.Log().find("\n Luminious Efficacy of Radiation:  " + none + "\n"), std::string::npos)
        << solver.Log();
    EXPECT_NE(solver.Log().find("\n Colour of the light out:          " + none + "\n"), std::string::npos)
        << solver.Log();
    EXPECT_NE(solver.Log().find("\nCalculation CRI ... " + none + "\n"), std::string::npos) << solver.Log();
    std::map<std::string, std::string> figures = ShownFigures(solver.page);
    EXPECT_EQ(figures["Luminous flux"], "0.00 lm");
    EXPECT_EQ(figures["Radiant flux out"], "0.0000 W");
    EXPECT_EQ(figures["Luminous efficacy per electrical W"], "0.00 lm/W");
    for (const char *colour : {"Chromaticity x", "Chromaticity y", "Correlated colour temperature", "Duv",
                               "Colour rendering index Ra"})
        EXPECT_EQ(figures[colour], none) << colour;

    // beamrun on the same project prints the same figures.
    const beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", "--Nray=20000", "--threads=2",
                                                                  project});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const auto &[name, value] : figures) {
        std::string line = " " + name + ":";
        line.resize(37, ' ');
        EXPECT_NE(run.output.find("\n" + line + value + "\n"), std::string::npos) << name << "\n" << run.output;
    }

    ASSERT_NO_FATAL_FAILURE(opaqueLens(false));
    ASSERT_NO_FATAL_FAILURE(Settings(0, {}));
    ASSERT_NO_FATAL_FAILURE(Run());
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    figures = ShownFigures(solver.page);
    EXPECT_EQ(figures["Chromaticity x"].rfind("0.3", 0), 0u) << figures["Chromaticity x"];
    EXPECT_EQ(figures["Correlated colour temperature"].find(" K"), 4u) << figures["Correlated colour temperature"];
    EXPECT_EQ(figures["Luminous flux"].find("0.00 lm"), std::string::npos);
    EXPECT_EQ(solver.Log().find("none: "), std::string::npos) << solver.Log();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(messages.boxes.empty());
}

// A lamp whose die shines in the infrared lets light out, none of it
// visible: the page's rows say why it has no colour, keep its 0 lm and give no
// advice to turn on a photometric file that was written, as beamrun does.
TEST_F(SolverRunOnExample, ALampOfAnInfraredDieShowsNoneForItsColour) {
    std::string text = ReadFile(project);
    const std::size_t die = text.find("WlMax=450;");
    ASSERT_NE(die, std::string::npos);
    beamrun_testing::WriteText(project, text.replace(die, 10, "WlMax=950;"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Settings(0, {{"Nray", "20000"}, {"threads", "2"}}));
    ASSERT_NO_FATAL_FAILURE(Run());
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    const std::string none = "none: no visible light left the lamp";
    for (const std::string &line : std::vector<std::string>{" Luminious Efficacy of Radiation:    0.00 lm/W",
                                   " Colour of the light out:          " + none, "Calculation CRI ... " + none})
        EXPECT_NE(solver.Log().find("\n" + line + "\n"), std::string::npos) << line << "\n" << solver.Log();
    std::map<std::string, std::string> figures = ShownFigures(solver.page);
    EXPECT_EQ(figures["Luminous flux"], "0.00 lm");
    EXPECT_EQ(figures["Radiant flux out"], "not known: no visible light left the lamp");
    EXPECT_EQ(figures["Luminous efficacy per electrical W"], "0.00 lm/W");
    for (const char *colour : {"Chromaticity x", "Chromaticity y", "Correlated colour temperature", "Duv",
                               "Colour rendering index Ra"})
        EXPECT_EQ(figures[colour], none) << colour;
    for (const auto &[name, value] : figures)
        EXPECT_EQ(value.find("photometric"), std::string::npos) << name << ": " << value;
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(messages.boxes.empty());
}

// On a smaller screen the lamp figures make room for themselves in their
// column: the settings and the right column do not overlap, and every figure
// is whole inside its box.
TEST_F(SolverRunOnExample, TheLampFiguresFitASmallerWindow) {
    window.resize(1024, 768);
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("20000", "2");
    ASSERT_TRUE(window.SaveProject());
    ASSERT_NO_FATAL_FAILURE(Run());
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    auto *figures = Find<QGroupBox>(solver.page, "GroupLampFigures");
    ASSERT_TRUE(figures->isVisible());
    QApplication::processEvents();
    ASSERT_LE(window.width(), 1024);

    const auto inPage = [&](QWidget *widget) {
        return QRect(widget->mapTo(solver.page, QPoint(0, 0)), widget->size());
    };
    const QRect settings = inPage(Find<QWidget>(solver.page, "SettingsArea"));
    for (const char *name : {"ProgressBar", "Log", "ResultFiles", "GroupLampFigures"}) {
        SCOPED_TRACE(name);
        const QRect box = inPage(Find<QWidget>(solver.page, name));
        EXPECT_GT(box.left(), settings.right());
        EXPECT_TRUE(solver.page->rect().contains(box));
    }
    for (QLabel *label : figures->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_TRUE(figures->contentsRect().contains(label->geometry()));
        const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                      : label->minimumSizeHint().height();
        EXPECT_GE(label->height(), needed);
        EXPECT_GE(label->width(), label->minimumSizeHint().width());
    }
    EXPECT_TRUE(window.close());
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
    EXPECT_TRUE(messages.boxes.empty()) << (messages.boxes.empty() ? std::string() : messages.boxes.front());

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

// Saved as another project while a run goes on: when the run ends, the page
// says whose figures and files it shows; the next save under the new name
// leaves them.
TEST_F(SolverRunOnExample, ARunThatEndsAfterASaveAsSaysWhoseResultsItShows) {
    ASSERT_NO_FATAL_FAILURE(Open());
    solver.Apply("3000000", "2");
    ClickButton(solver.page, "ButtonRun");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Find<QLabel>(solver.page, "LabelStage")->text() == "Ray tracing" &&
                   Find<QProgressBar>(solver.page, "ProgressBar")->value() >= 1;
        },
        RunTimeoutMs))
        << solver.Log();
    const std::string during = folder.File("during.kvr");
    ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(during)));
    ClickButton(solver.page, "ButtonStop");
    ASSERT_TRUE(solver.WaitForRunEnd());

    EXPECT_EQ(solver.Status(),
              "stopped: the results so far are kept (the results of blue_white.kvr, not of during.kvr)");
    EXPECT_NE(solver.Log().find("\nThe project was saved as " + during +
                                " during the run: these are the results of " + project + "."),
              std::string::npos)
        << solver.Log();
    auto *files = Find<QListWidget>(solver.page, "ResultFiles");
    const std::string base = project.substr(0, project.size() - 4);
    ASSERT_EQ(files->count(), 3);
    for (int i = 0; i < files->count(); ++i)
        EXPECT_EQ(files->item(i)->text().toStdString().rfind(base, 0), 0u) << files->item(i)->text().toStdString();
    EXPECT_TRUE(Find<QGroupBox>(solver.page, "GroupLampFigures")->isVisible());

    // Saved again, the page is the new project's, which has no results yet.
    ASSERT_TRUE(window.SaveProject());
    EXPECT_TRUE(QTest::qWaitFor([&] { return solver.Status() == "ready"; }, 5000)) << solver.Status();
    EXPECT_EQ(files->count(), 0);
    EXPECT_FALSE(Find<QGroupBox>(solver.page, "GroupLampFigures")->isVisible());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A run the page refuses before it begins writes nothing: the list shows the
// earlier run's files, which still lie beside the project as they were.
TEST_F(SolverRunOnExample, ARunRefusedAtItsSetUpKeepsTheListAndTheResultsOnDisk) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Settings(0, {{"Nray", "2000"}, {"threads", "2"}}));
    Run();
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    const std::string base = project.substr(0, project.size() - 4);
    const std::vector<std::string> written = {base + "_rtr.cgs", base + ".ffr", base + ".ies"};
    std::vector<std::string> before;
    for (const std::string &file : written)
        before.push_back(ReadFile(file));
    const auto listed = [&] {
        Lines items;
        for (const QString &item : Items(Find<QListWidget>(solver.page, "ResultFiles")))
            items.push_back(item.toStdString());
        return items;
    };
    const Lines listedBefore = listed();

    // A far field inside the lamp: the page runs nothing, so the last run's
    // list and files stand as they were.
    ASSERT_NO_FATAL_FAILURE(Settings(0, {{"Radius", "0.5"}}));
    Run();
    ASSERT_EQ(solver.Status().rfind("not run: ", 0), 0u) << solver.Status();
    EXPECT_EQ(listed(), listedBefore);
    EXPECT_EQ(listedBefore, written);
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(ReadFile(written[i]), before[i]) << written[i];
}

// The page's settings are the project's: typed and run, they are asked about
// as any edit is, saved with Yes, and beamrun without options then runs the
// same kind with the same rays; No runs the settings the file holds.
TEST_F(SolverRunOnExample, TypedSettingsAreSavedBeforeTheRunAndBeamrunRunsThemAlike) {
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Case {
        const char *name;
        int heatMode;
        std::vector<std::pair<const char *, const char *>> typed;
        const char *stored;  // a line of the saved section
    };
    const auto rays = [](const std::string &text) {
        Lines lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.find(" Total rays:") != std::string::npos)
                lines.push_back(line);
        return lines;
    };
    const std::vector<Case> cases = {
        {"ray tracing", 0, {{"Nray", "50000"}, {"Nmesh", "20"}}, "Nray=50000;"},
        {"heat mode 3", 3, {{"Nray1", "3000"}, {"Nray2", "4000"}, {"StIter", "3"}, {"Iter", "200"}}, "heat=3;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Chosen and typed as a user does, not applied.
        auto *kind = Find<QComboBox>(solver.page, "heat");
        kind->setFocus();
        QTest::keyClick(kind, Qt::Key_Home);
        for (int i = 0; i < c.heatMode; ++i)
            QTest::keyClick(kind, Qt::Key_Down);
        ASSERT_EQ(kind->currentIndex(), c.heatMode);
        for (const auto &[key, value] : c.typed)
            TypeInto(solver.page, key, value);
        ASSERT_TRUE(window.IsModified());
        messages.boxes.clear();
        messages.answer = DlgResultYes;
        Run();
        EXPECT_EQ(messages.boxes, Lines{SaveQuestion});
        EXPECT_EQ(solver.Status(), "done") << solver.Log();
        EXPECT_FALSE(window.IsModified());
        const std::string saved = ReadFile(project);
        EXPECT_NE(saved.find(std::string("\n") + c.stored), std::string::npos) << saved.substr(saved.rfind("%Solver"));
        for (const auto &[key, value] : c.typed)
            EXPECT_NE(saved.find(std::string("\n") + key + "=" + value + ";"), std::string::npos) << key;

        const beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", project});
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_FALSE(rays(run.output).empty()) << run.output;
        EXPECT_EQ(rays(solver.Log()), rays(run.output)) << run.output;
        for (const char *line : {"Starting Preliminary Ray Tracing.", "Starting Steady-State Calculations."})
            EXPECT_EQ(solver.Log().find(line) != std::string::npos, run.output.find(line) != std::string::npos)
                << line;
    }

    // No runs the file as it was last saved, its settings included; the
    // typed ones stay an edit of the project.
    const std::string log = solver.Log();
    TypeInto(solver.page, "Nray2", "5000");
    messages.boxes.clear();
    messages.answer = DlgResultNo;
    Run();
    EXPECT_EQ(messages.boxes, Lines{SaveQuestion});
    EXPECT_EQ(solver.Status(), "done") << solver.Log();
    EXPECT_EQ(rays(solver.Log()), rays(log));
    EXPECT_TRUE(window.IsModified());
    EXPECT_EQ(ReadFile(project).find("Nray2=5000;"), std::string::npos);
    messages.answer = DlgResultOk;
}

// The project's stored settings are what the page shows and runs: heat=0 is
// ray tracing, as beamrun reads it, with no word at the open; a stored value
// the page refuses is said in its log once it opens, and the default kept. A
// setting changed and changed back is no change. Every run starts its random
// numbers anew, so the first and the second run in the window write the bytes
// beamrun writes for the same file.
TEST_F(SolverRunOnExample, StoredSettingsRunTwiceAsBeamrunRunsThemOnce) {
    std::string text = ReadFile(project);
    const std::string empty = "%Solver\n%END";
    const std::size_t at = text.find(empty);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, empty.size(), "%Solver\nheat=0;\nNray=20000;\nNmesh=20;\nthreads=2;\nImin=abc;\n%END");
    std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
    ASSERT_NO_FATAL_FAILURE(Open());
    // Only the refused value is named at the open, with its section and line.
    const std::string refused = "Imin takes a real, not \"abc\". The default is kept.";
    ASSERT_EQ(messages.boxes.size(), 1u) << ::testing::PrintToString(messages.boxes);
    EXPECT_NE(messages.boxes[0].find("Section %Solver, line"), std::string::npos) << messages.boxes[0];
    EXPECT_NE(messages.boxes[0].find(refused), std::string::npos) << messages.boxes[0];
    EXPECT_EQ(Find<QComboBox>(solver.page, "heat")->currentIndex(), 0);
    EXPECT_EQ(Find<QLineEdit>(solver.page, "Nray")->text(), "20000");
    EXPECT_EQ(Find<QLineEdit>(solver.page, "Imin")->text(), "0.01");
    EXPECT_NE(solver.Log().find(refused), std::string::npos) << solver.Log();
    EXPECT_FALSE(window.IsModified());

    // Typed and applied, then typed back: the title's mark follows the value.
    const struct {
        const char *key;
        const char *changed, *back;
    } edits[] = {{"Nray", "30000", "20000"}, {"Nmesh", "25", "20"}};
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.key);
        TypeInto(solver.page, edit.key, edit.changed);
        ClickButton(solver.page, "ButtonApply");
        EXPECT_TRUE(window.IsModified());
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isWindowModified(); }));
        TypeInto(solver.page, edit.key, edit.back);
        ClickButton(solver.page, "ButtonApply");
        EXPECT_FALSE(window.IsModified());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isWindowModified(); }));
    }
    auto *kind = Find<QComboBox>(solver.page, "heat");
    kind->setCurrentIndex(3);
    ClickButton(solver.page, "ButtonApply");
    EXPECT_TRUE(window.IsModified());
    kind->setCurrentIndex(0);
    ClickButton(solver.page, "ButtonApply");
    EXPECT_FALSE(window.IsModified());

    const std::string base = project.substr(0, project.size() - 4);
    const auto results = [&] {
        std::vector<std::string> bytes;
        for (const char *suffix : {"_rtr.cgs", ".ffr", "_first.ffr", ".ies"})
            bytes.push_back(ReadFile(base + suffix));
        return bytes;
    };
    messages.boxes.clear();
    Run();
    EXPECT_TRUE(messages.boxes.empty());
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    const std::vector<std::string> first = results();
    ASSERT_FALSE(first[0].empty());
    Run();
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    EXPECT_TRUE(results() == first) << "the second run differs from the first";
    EXPECT_EQ(ReadFile(project), text);

    const beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", project});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\nSettings: ray tracing (default); from the project: threads=2, Nray=20000, Nmesh=20; "
                              "the rest at their defaults."),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(results() == first) << "beamrun's run differs from the window's";
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A stored run kind the page cannot show is said with what it takes, ray
// tracing included, and ray tracing is kept.
TEST_F(SolverRunOnExample, AStoredRunKindOutOfRangeNamesWhatIsTaken) {
    const std::string original = ReadFile(project);
    window.show();
    for (const char *stored : {"0.0", "7", "abc"}) {
        SCOPED_TRACE(stored);
        std::string text = original;
        const std::string empty = "%Solver\n%END";
        const std::size_t at = text.find(empty);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, empty.size(), std::string("%Solver\nheat=") + stored + ";\n%END");
        std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        solver = OpenSolverPage(window);
        ASSERT_NE(solver.page, nullptr);
        // Named with its section and line, as every refused stored value is.
        EXPECT_NE(solver.Log().find("Warning: Section %Solver, line "), std::string::npos) << solver.Log();
        EXPECT_NE(solver.Log().find(std::string("heat takes 0 (ray tracing) or a mode from 1 to 6, not \"") + stored +
                                    "\". The default is kept."),
                  std::string::npos)
            << solver.Log();
        EXPECT_EQ(Find<QComboBox>(solver.page, "heat")->currentIndex(), 0);
    }
}

// File > Save after the settings were changed, or changed and changed back,
// leaves nothing to save: Run asks only when the settings moved since.
TEST_F(SolverRunOnExample, RunAsksToSaveOnlySettingsChangedSinceTheSave) {
    std::string text = ReadFile(project);
    const std::string empty = "%Solver\n%END";
    const std::size_t at = text.find(empty);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, empty.size(), "%Solver\nNray=20000;\nNmesh=20;\n%END");
    std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
    ASSERT_NO_FATAL_FAILURE(Open());
    auto *save = window.findChild<QAction *>("ActionSave");
    ASSERT_NE(save, nullptr);
    const struct {
        const char *name;
        std::vector<const char *> typed;  // Nray, each typed and applied in turn
        bool saved;
    } cases[] = {
        {"changed and back, saved", {"30000", "20000"}, true},
        {"changed, saved", {"25000"}, true},
        {"changed, not saved", {"30000"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *value : c.typed) {
            TypeInto(solver.page, "Nray", value);
            ClickButton(solver.page, "ButtonApply");
        }
        if (c.saved) {
            save->trigger();
            EXPECT_FALSE(window.IsModified());
        }
        messages.boxes.clear();
        messages.answer = DlgResultCancel;
        Run();
        EXPECT_EQ(messages.boxes, c.saved ? Lines{} : Lines{SaveQuestion});
        if (c.saved) {
            EXPECT_EQ(solver.Status(), "done") << solver.Log();
        }
    }
    messages.answer = DlgResultOk;
    EXPECT_NE(ReadFile(project).find("\nNray=25000;"), std::string::npos);
}

// A lamp driven by its circuit whose one source stands at 0 V makes no light:
// Project > Check names the source, Run on the page refuses it before anything
// runs, and beamrun refuses it alike; the earlier results stay. The far field
// is too small for the lamp too, but the run stops at the drive first, and so
// does every road.
TEST_F(SolverRunOnExample, ACircuitAtZeroVoltsIsRefusedBeforeTheRun) {
    const std::string refusal = "The voltage source of the driving circuit (ID=1) is at 0 V: no current reaches the "
                                "LED dice, so the lamp gives no light and no heat and there is nothing to run. Give "
                                "the source a voltage (A) on the Circuit page.";
    std::string text = ReadFile(project);
    for (const auto &[from, to] : std::vector<std::pair<std::string, std::string>>{
             {"\nCurrentSettings=0;\n", "\nCurrentSettings=1;\n"},
             {"\nA=5 W=50 F= R=2\n", "\nA=0 W=50 F= R=2\n"},
             {"\n%Solver\n", "\n%Solver\nRadius=1;\n"}}) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
    const std::string base = project.substr(0, project.size() - 4);
    std::ofstream(base + "_rtr.cgs", std::ios::binary) << "earlier results\n";

    ASSERT_NO_FATAL_FAILURE(Open());
    messages.boxes.clear();
    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), refusal);
    for (const std::string &box : messages.boxes) EXPECT_EQ(box.find("Far-field"), std::string::npos) << box;
    solver = OpenSolverPage(window);
    messages.boxes.clear();
    ClickButton(solver.page, "ButtonRun");
    EXPECT_TRUE(solver.RunEnabled());
    EXPECT_EQ(solver.Status(), "not run: the lamp makes no light");
    EXPECT_NE(solver.Log().find(refusal + " Nothing was run."), std::string::npos) << solver.Log();
    EXPECT_EQ(solver.Log().find("Project Filename:"), std::string::npos) << solver.Log();

    const beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", "--Nray=20000", project});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("\nError: " + refusal + "\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Starting Ray Tracing."), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(base + "_rtr.cgs"), "earlier results\n");
    EXPECT_EQ(ReadFile(project), text);
    EXPECT_TRUE(window.close());
}

// A lamp whose one source is live but drives the die backwards makes no
// light: Project > Check names the die and why, as the solver's first solve
// of the circuit finds it; Run on the page refuses it before anything runs,
// and beamrun alike; the earlier results stay. Turned round, the same window
// passes the check.
TEST_F(SolverRunOnExample, ACircuitThatSendsNoCurrentThroughTheDieIsRefusedBeforeTheRun) {
    const std::string refusal = "No LED die gets current from the driving circuit: \"RoyalBlue\" - \"Die 1\" ID=1 "
                                "(LED element ID=3): reverse voltage. The lamp gives no light and no heat, so there "
                                "is nothing to run. On the Circuit page, drive each die's LED element forward "
                                "from a live source, above its forward voltage.";
    const std::string original = ReadFile(project);
    const auto driven = [&](const std::string &supply) {
        std::string text = original;
        for (const auto &[from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"\nCurrentSettings=0;\n", "\nCurrentSettings=1;\n"}, {"\nA=5 W=50 F= R=2\n", "\n" + supply + "\n"}}) {
            const std::size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                text.replace(at, from.size(), to);
        }
        return text;
    };
    const std::string text = driven("A=-5 W=50 F= R=2");
    std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
    const std::string base = project.substr(0, project.size() - 4);
    std::ofstream(base + "_rtr.cgs", std::ios::binary) << "earlier results\n";

    ASSERT_NO_FATAL_FAILURE(Open());
    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), refusal);
    solver = OpenSolverPage(window);
    messages.boxes.clear();
    ClickButton(solver.page, "ButtonRun");
    EXPECT_TRUE(solver.RunEnabled());
    EXPECT_EQ(solver.Status(), "not run: the lamp makes no light");
    EXPECT_NE(solver.Log().find(refusal + " Nothing was run."), std::string::npos) << solver.Log();
    EXPECT_EQ(solver.Log().find("Project Filename:"), std::string::npos) << solver.Log();
    EXPECT_TRUE(messages.boxes.empty());

    const beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", "--Nray=20000", project});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("\nError: " + refusal + "\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Starting Ray Tracing."), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(base + "_rtr.cgs"), "earlier results\n");
    EXPECT_EQ(ReadFile(project), text);

    // The supply turned round: the same window's check passes it.
    std::ofstream(project, std::ios::binary | std::ios::trunc) << driven("A=5 W=50 F= R=2");
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), "The project passed the check.");

    // While a run holds the solver the drive is not looked at, and Check says so.
    solver = OpenSolverPage(window);
    solver.Apply("10000000", "2");
    ClickButton(solver.page, "ButtonRun");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find<QLabel>(solver.page, "LabelStage")->text() == "Ray tracing"; },
                                RunTimeoutMs))
        << solver.Log();
    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(),
              "The driving circuit could not be checked while a run is going: check the project again when the run "
              "has ended.");
    ClickButton(solver.page, "ButtonStop");
    ASSERT_TRUE(solver.WaitForRunEnd());
    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), "The project passed the check.");

    // A pulse of a million steps a period is left to the run, and Check says so
    // without solving it.
    std::string pulsed = driven("A=5 W=1 F= R=2");
    for (const auto &[from, to] : std::vector<std::pair<std::string, std::string>>{
             {"\n1 1 2  6 1 1 0 1 c=\n", "\n1 1 2  6 1 3 0 1 c=\n"}, {"\nTimeStep=1;\n", "\nTimeStep=0.001;\n"}}) {
        const std::size_t at = pulsed.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        pulsed.replace(at, from.size(), to);
    }
    std::ofstream(project, std::ios::binary | std::ios::trunc) << pulsed;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(),
              "The driving circuit could not be checked: its period takes 1000000 time steps, more than the check "
              "solves (20000). The run solves it first and refuses it there if no LED die gets current or the I-V data "
              "break energy.");
    EXPECT_EQ(ReadFile(project), pulsed);
    EXPECT_TRUE(window.close());
}

// A lit pulse whose period takes more steps than Check solves: Check says it
// left the drive to the run, the Solver page says so in its log and runs, and
// the run's own first solve gives the figures of the pulse (350 mA on, half
// the time). A weak supply where the die's I-V data give it more light than
// it takes is refused by Check and by the page alike, before anything runs.
TEST_F(SolverRunOnExample, ADriveLeftToTheRunRunsAndOneThatBreaksEnergyDoesNot) {
    const std::string original = ReadFile(project);
    const auto driven = [&](const std::vector<std::pair<std::string, std::string>> &edits) {
        std::string text = original;
        for (const auto &[from, to] : edits) {
            const std::size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                text.replace(at, from.size(), to);
        }
        return text;
    };
    const std::string pulsed = driven({{"\nCurrentSettings=0;\n", "\nCurrentSettings=1;\n"},
                                       {"\n1 1 2  6 1 1 0 1 c=\n", "\n1 1 2  6 1 3 0 1 c=\n"},
                                       {"\nTimeStep=1;\n", "\nTimeStep=0.0005;\n"}});
    std::ofstream(project, std::ios::binary | std::ios::trunc) << pulsed;
    const std::string note = "The driving circuit could not be checked: its period takes 40000 time steps, more than "
                             "the check solves (20000). The run solves it first and refuses it there if no LED die "
                             "gets current or the I-V data break energy.";
    ASSERT_NO_FATAL_FAILURE(Open());
    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), note);
    ASSERT_NO_FATAL_FAILURE(solver.Apply("20000", "2"));
    messages.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(Run());
    const std::string log = solver.Log();
    EXPECT_EQ(solver.Status(), "done") << log;
    EXPECT_NE(log.find(note + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(note + " Nothing was run."), std::string::npos) << log;
    EXPECT_LT(log.find(note), log.find("Project Filename:")) << log;
    const std::map<std::string, std::string> figures = ShownFigures(solver.page);
    ASSERT_EQ(figures.count("\"RoyalBlue\" - \"Die 1\" ID=1"), 1u) << log;
    EXPECT_NEAR(std::stod(figures.at("\"RoyalBlue\" - \"Die 1\" ID=1")), 175, 3) << log;
    ASSERT_EQ(figures.count("Luminous flux"), 1u) << log;
    EXPECT_GT(std::stod(figures.at("Luminous flux")), 30) << log;
    EXPECT_EQ(figures.count("Extrapolated beyond the I-V data"), 0u) << log;
    ExpectResultFiles(project);
    EXPECT_TRUE(messages.boxes.empty());

    // 1 V: about 16.5 mA, below the data's lowest point of 50 mA.
    const std::string weak = driven({{"\nCurrentSettings=0;\n", "\nCurrentSettings=1;\n"},
                                     {"\nA=5 W=50 F= R=2\n", "\nA=1 W=50 F= R=2\n"}});
    std::ofstream(project, std::ios::binary | std::ios::trunc) << weak;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    const std::string refusal = "The I-V data give \"RoyalBlue\" - \"Die 1\" ID=1 more light than electrical input: "
                                "19.1 mW of light from 15 mW at 16.50 mA and 0.908 V. Below 50 mA, the lowest current "
                                "measured, the data run straight to 0 mA, which no diode does. Drive the die within "
                                "its I-V data, or give the LED type \"RoyalBlue\" measured points at lower currents.";
    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), refusal);
    solver = OpenSolverPage(window);
    const std::string base = project.substr(0, project.size() - 4);
    const std::string kept = ReadFile(base + "_rtr.cgs");
    ClickButton(solver.page, "ButtonRun");
    EXPECT_TRUE(solver.RunEnabled());
    EXPECT_EQ(solver.Status(), "not run: the I-V data break energy");
    EXPECT_EQ(solver.Log(), refusal + " Nothing was run.");
    // Run again: the log starts from empty, so the refusal is said once.
    ClickButton(solver.page, "ButtonRun");
    EXPECT_EQ(solver.Log(), refusal + " Nothing was run.");
    EXPECT_EQ(ReadFile(base + "_rtr.cgs"), kept);
    EXPECT_EQ(ReadFile(project), weak);
    EXPECT_TRUE(messages.boxes.empty());

    // The same pulse past the steps Check solves: the run's first solve refuses
    // it, with the status Check's refusal gives.
    const std::string weakPulse = driven({{"\nCurrentSettings=0;\n", "\nCurrentSettings=1;\n"},
                                          {"\n1 1 2  6 1 1 0 1 c=\n", "\n1 1 2  6 1 3 0 1 c=\n"},
                                          {"\nTimeStep=1;\n", "\nTimeStep=0.0005;\n"},
                                          {"\nA=5 W=50 F= R=2\n", "\nA=1 W=50 F= R=2\n"}});
    std::ofstream(project, std::ios::binary | std::ios::trunc) << weakPulse;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), note);
    solver = OpenSolverPage(window);
    ClickButton(solver.page, "ButtonRun");
    ASSERT_TRUE(solver.WaitForRunEnd());
    EXPECT_EQ(solver.Status(), "not run: the I-V data break energy");
    EXPECT_NE(solver.Log().find("\nError: The I-V data give \"RoyalBlue\" - \"Die 1\" ID=1 more light than electrical "
                                "input: "),
              std::string::npos)
        << solver.Log();
    EXPECT_EQ(ReadFile(base + "_rtr.cgs"), kept);
    EXPECT_EQ(ReadFile(project), weakPulse);
    EXPECT_TRUE(messages.boxes.empty());

    // A current set by hand on its I-V data alike: 10 mA.
    const std::string byHand =
        driven({{"|c=0;a=350;w=50;phi=0;r=50;type=0;abs=N;", "|c=0;a=10;w=50;phi=0;r=50;type=0;abs=N;"}});
    std::ofstream(project, std::ios::binary | std::ios::trunc) << byHand;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(),
              "The I-V data give \"RoyalBlue\" - \"Die 1\" ID=1 more light than electrical input: 11.6 mW of light "
              "from 5.5 mW at 10.00 mA and 0.550 V. Below 50 mA, the lowest current measured, the data run straight to "
              "0 mA, which no diode does. Drive the die within its I-V data, or give the LED type \"RoyalBlue\" "
              "measured points at lower currents.");

    // Dark by hand, as the circuit's dice are dark: 100 nA, and a reverse current.
    for (const auto &[current, cause] : std::vector<std::pair<std::string, std::string>>{
             {"0.0001", "too little current for light: 100 nA on average, 5.5 \u00b5V at most"},
             {"-30", "a reverse current (-30.00 mA at the lowest)"}}) {
        SCOPED_TRACE(current + " mA by hand");
        const std::string dark = driven(
            {{"|c=0;a=350;w=50;phi=0;r=50;type=0;abs=N;", "|c=0;a=" + current + ";w=50;phi=0;r=50;type=0;abs=N;"}});
        std::ofstream(project, std::ios::binary | std::ios::trunc) << dark;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        const std::string darkRefusal = "No LED die gets a current that lights it: \"RoyalBlue\" - \"Die 1\" ID=1: " +
                                        cause +
                                        ". The lamp gives no light and no heat, so there is nothing to run. Give a die "
                                        "a forward current within its I-V data.";
        window.findChild<QAction *>("ActionCheck")->trigger();
        EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), darkRefusal);
        solver = OpenSolverPage(window);
        ClickButton(solver.page, "ButtonRun");
        EXPECT_EQ(solver.Status(), "not run: the lamp makes no light");
        EXPECT_EQ(solver.Log(), darkRefusal + " Nothing was run.");
        EXPECT_EQ(ReadFile(base + "_rtr.cgs"), kept);
        EXPECT_EQ(ReadFile(project), dark);
    }
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_TRUE(window.close());
}

// The driving circuit's solve before the run shows as its own stage, and
// Stop ends it between its steps: nothing is written, the earlier results stay.
TEST_F(SolverRunOnExample, StopEndsTheCircuitsSolveBeforeTheRun) {
    std::string text = ReadFile(project);
    for (const auto &[from, to] : std::vector<std::pair<std::string, std::string>>{
             {"\nCurrentSettings=0;\n", "\nCurrentSettings=1;\n"},
             {"\n1 1 2  6 1 1 0 1 c=\n", "\n1 1 2  6 1 2 0 1 c=\n"},
             {"\nA=5 W=50 F= R=2\n", "\nA=5 W=2 F= R=2\n"},
             {"\nTimeStep=1;\n", "\nTimeStep=0.0002;\n"}}) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
    const std::string base = project.substr(0, project.size() - 4);
    std::ofstream(base + "_rtr.cgs", std::ios::binary) << "earlier results\n";
    ASSERT_NO_FATAL_FAILURE(Open());
    messages.boxes.clear();
    ClickButton(solver.page, "ButtonRun");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Find<QLabel>(solver.page, "LabelStage")->text() == "Solving the driving circuit"; }, RunTimeoutMs))
        << solver.Log();
    ClickButton(solver.page, "ButtonStop");
    ASSERT_TRUE(solver.WaitForRunEnd());
    EXPECT_NE(solver.Log().find("No result was made: the run was stopped while it solved the driving circuit; the "
                                "result files of earlier runs are unchanged."),
              std::string::npos)
        << solver.Log();
    EXPECT_EQ(solver.Log().find("Error:"), std::string::npos) << solver.Log();
    EXPECT_EQ(ReadFile(base + "_rtr.cgs"), "earlier results\n");
    EXPECT_EQ(ReadFile(project), text);
    EXPECT_TRUE(window.close());
}

// Check and the run weigh the circuit's sources by one rule: an ideal source
// with no waveform stands at A, a source with resistance at its A (none given
// is 0 V), and a source with a free end (the built-in one the editor adds to a
// file without it) drives nothing.
TEST_F(SolverRunOnExample, CheckAndTheRunAgreeOnTheCircuitsSources) {
    const std::string supplyOff = "The voltage source of the driving circuit (ID=1) is at 0 V: no current reaches the "
                                  "LED dice, so the lamp gives no light and no heat and there is nothing to run. Give "
                                  "the source a voltage (A) on the Circuit page.";
    // A project opened without its supply counts as changed: the next open
    // and the close leave it unsaved.
    dialogs.answer = MrNo;
    const std::string original = ReadFile(project);
    const struct {
        const char *name;
        const char *element;  // element 1 and its supply texts
        bool refused;
    } cases[] = {
        {"ideal, no waveform, at 0 V", "1 1 2  6 1 0 0 1 c=\nA=0 W=50 F= R=2", true},
        {"ideal, no waveform, direction 1", "1 1 2  6 1 0 0 1 c=\nA=5 W=50 F= R=2", false},
        {"with resistance at 0 V", "1 1 2  5 1 1 0 1 c=1\nA=0 W=50 F= R=2", true},
        {"with resistance, no voltage", "1 1 2  5 1 1 0 1 c=1\nA= W=50 F= R=2", true},
        {"with resistance at 5 V, no waveform", "1 1 2  5 1 0 0 1 c=1\nA=5 W=50 F= R=2", false},
    };
    window.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = original;
        for (const auto &[from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"\nCurrentSettings=0;\n", "\nCurrentSettings=1;\n"},
                 {"\n1 1 2  6 1 1 0 1 c=\nA=5 W=50 F= R=2\n", std::string("\n") + c.element + "\n"}}) {
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
        // A source in place of the supply leaves the file without one: the
        // open adds one joined to nothing, the source drives the dice or not,
        // and both programs name the missing supply beside a refusal.
        const bool supplyless = std::string(c.element).find(" 6 1 ") == std::string::npos;
        const std::string refusal =
            supplyOff + (supplyless ? " Section %Electric, line " +
                                          std::to_string(platform::LineNumberAt(text, text.find("\n%Electric") + 1)) +
                                          ": the circuit has no supply (an element of kind 6)."
                                    : "");
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        window.findChild<QAction *>("ActionCheck")->trigger();
        const std::string checked = window.statusBar()->currentMessage().toStdString();
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", "--Nray=20000", project});
        EXPECT_EQ(checked, c.refused ? refusal : "The project passed the check.");
        EXPECT_EQ(run.status, c.refused ? 1 : 0) << run.output;
        EXPECT_EQ(run.output.find("\nError: " + refusal + "\n") != std::string::npos, c.refused) << run.output;
        EXPECT_EQ(ReadFile(project), text);
    }
    EXPECT_TRUE(window.close());
}

// The example driven by a 50 Hz sine supply, lit in the first half of each
// period: an unsteady run with rays ended in the negative half is refused on
// the page with its end time and the cure, as beamrun refuses it, and leaves
// no result; ended in the positive half it runs and shows its figures.
TEST_F(SolverRunOnExample, AnUnsteadyRunEndedWhereTheSineIsOffSaysSo) {
    std::string text = ReadFile(project);
    for (const auto &[from, to] : std::vector<std::pair<std::string, std::string>>{
             {"\nCurrentSettings=0;\n", "\nCurrentSettings=1;\n"},
             {"\n1 1 2  6 1 1 0 1 c=\nA=5 W=50 F= R=2\n", "\n1 1 2  6 1 2 0 1 c=\nA=5 W=50 F= R=2\n"}}) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
    const std::string dark = "The LED dice are dark at the end of the unsteady run, 15 ms: their drive is off from ";
    const std::string cure = " ms, and the final ray tracing emits the light the dice give there. The lamp does "
                             "light in each period of its drive: set the end time (TimeMax) where the drive is on, "
                             "or run heat mode 2 for the temperatures alone.";

    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(
        Settings(6, {{"TimeMax", "15"}, {"Nray2", "20000"}, {"Iter", "300"}, {"threads", "2"}}));
    ASSERT_NO_FATAL_FAILURE(Run());
    const std::string status = solver.Status();
    EXPECT_EQ(status.rfind("failed: " + dark, 0), 0u) << status;
    EXPECT_NE(status.find(cure), std::string::npos) << status;
    EXPECT_NE(solver.Log().find("Error: " + dark), std::string::npos) << solver.Log();
    EXPECT_EQ(solver.Log().find("Total light power"), std::string::npos) << solver.Log();
    EXPECT_EQ(Find<QListWidget>(solver.page, "ResultFiles")->count(), 0);
    EXPECT_EQ(ShownFigures(solver.page).count("Luminous flux"), 0u);
    const std::string base = project.substr(0, project.size() - 4);
    for (const char *suffix : {"_ht.cgs", "_nst.cgs", ".ffr", ".ies"})
        EXPECT_FALSE(std::filesystem::exists(base + suffix)) << suffix;

    ASSERT_NO_FATAL_FAILURE(Settings(6, {{"TimeMax", "5"}}));
    ASSERT_NO_FATAL_FAILURE(Run());
    ASSERT_EQ(solver.Status(), "done") << solver.Log();
    EXPECT_EQ(ShownFigures(solver.page).count("Luminous flux"), 1u);
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(messages.boxes.empty());
}
