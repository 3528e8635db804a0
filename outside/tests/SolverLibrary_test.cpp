// The real libSolver.so in a plain host widget, running the real solver library
// on a copy of the example lamp.

#include "outside/comm/CommExports.h"
#include "project_hub/CasedeckExports.h"
#include "outside/dialog/DialogExports.h"
#include "outside/solver/SolverExports.h"
#include "outside/tests/OutsideTesting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <filesystem>
#include <functional>
#include <set>

namespace {

using namespace outside_testing;

struct SolverEntries {
    RtShowQuiroFn RtShowQuiro = nullptr;
    RtGetHandleFn RtGetHandle = nullptr;
    RtOnShowPageFn RtOnShowPage = nullptr;
    RtCloseFn RtClose = nullptr;
    RtLoadFromFileFn RtLoadFromFile = nullptr;
    RtSaveToFileFn RtSaveToFile = nullptr;
    RtGetNChangesFn RtGetNChanges = nullptr;

    void Bind(const platform::SharedLibrary &library) {
#define BIND(entry) entry = Entry<entry##Fn>(library, #entry)
        BIND(RtShowQuiro);
        BIND(RtGetHandle);
        BIND(RtOnShowPage);
        BIND(RtClose);
        BIND(RtLoadFromFile);
        BIND(RtSaveToFile);
        BIND(RtGetNChanges);
#undef BIND
    }
};

// Boxes of the Dialog library beside the page are captured, never shown.
std::int32_t CaptureBox(void *context, const char16_t *, const char16_t *text, const char16_t *) {
    static_cast<std::vector<std::string> *>(context)->push_back(Text(text));
    return DlgResultCancel;
}

class SolverLibrary : public ::testing::Test {
  protected:
    // Loads libSolver.so from the folder and opens its page with the example's copy.
    void Open(const std::string &libraryFolder) {
        std::string error;
        ASSERT_TRUE(library.LoadFromFolder(libraryFolder, "Solver", &error)) << error;
        rt.Bind(library);
        if (dialog.LoadFromFolder(platform::ExecutableFolder(), "Dialog"))
            if (auto setCapture = dialog.Function<DlgSetCaptureFn>("DlgSetCapture"))
                setCapture(&CaptureBox, &boxes);
        std::filesystem::copy_file(EXAMPLE_LAMP, project);
        // The page asks casedeck's hub what blocks the run: in casedeck the hub
        // holds the project the page shows.
        if (libraryFolder == platform::ExecutableFolder()) {
            ASSERT_TRUE(hub.LoadFromFolder(libraryFolder, "Casedeck", &error)) << error;
            auto load = hub.Function<PrjCfgLoadFromFileFn>("PrjCfgLoadFromFile");
            ASSERT_NE(load, nullptr);
            ASSERT_EQ(load(platform::Utf8ToUtf16(project).c_str()), 1);
        }
        ASSERT_EQ(rt.RtLoadFromFile(platform::Utf8ToUtf16(project).c_str(), u"%Solver"), 1);
        host.resize(900, 600);
        rt.RtShowQuiro(&host, &host);
        page = static_cast<QWidget *>(rt.RtGetHandle());
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override {
        if (rt.RtClose)
            rt.RtClose();
        if (auto clear = hub.Function<PrjCfgCreateNewFn>("PrjCfgCreateNew"))
            clear();
        if (auto setCapture = dialog.Function<DlgSetCaptureFn>("DlgSetCapture"))
            setCapture(nullptr, nullptr);
    }

    template <typename W>
    W *Find(const char *name) const {
        W *widget = page->findChild<W *>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void Set(const char *field, const char *text) { Find<QLineEdit>(field)->setText(text); }
    void Click(const char *button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    // The settings typed applied and saved as the hub saves a project (the
    // page's section appended last), then Run: the settings are the project's,
    // and a run of unsaved ones first asks to save them.
    // The file's other sections may be edited by hand first, as a user may.
    void ApplySaveAndRun(const std::function<void(std::string &)> &handEdit = {}) {
        Click("ButtonApply");
        std::string text = ReadBytes(project);
        const std::size_t section = text.rfind("%Solver");
        ASSERT_NE(section, std::string::npos);
        text.erase(section, text.find('\n', text.find("%END", section)) + 1 - section);
        if (handEdit)
            handEdit(text);
        WriteBytes(project, text);
        ASSERT_EQ(rt.RtSaveToFile(platform::Utf8ToUtf16(project).c_str(), u"%Solver"), 1);
        Click("ButtonRun");
    }
    bool RunEnabled() const { return page->findChild<QPushButton *>("ButtonRun")->isEnabled(); }
    // The run ends on its worker; the page learns it through its event queue.
    bool WaitForRunEnd() {
        return QTest::qWaitFor([&] { return RunEnabled(); }, 300000);
    }
    std::string Log() const { return Find<QTextEdit>("Log")->toPlainText().toStdString(); }
    std::string Status() const { return Find<QLabel>("LabelStatus")->text().toStdString(); }
    std::string Base() const { return folder.File("blue_white"); }
    // The value of a lamp figure the page shows, "" when none.
    std::string Figure(const char *name) const {
        for (QLabel *label : Find<QGroupBox>("GroupLampFigures")->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (label->text() == QString(name) + ":")
                if (auto *value = qobject_cast<QLabel *>(label->buddy()))
                    return value->text().toStdString();
        return "";
    }

    TempFolder folder;
    const std::string project = folder.File("blue_white.kvr");
    platform::SharedLibrary dialog;
    platform::SharedLibrary hub;
    platform::SharedLibrary library;
    SolverEntries rt;
    std::vector<std::string> boxes;
    QWidget host;
    QWidget *page = nullptr;
};

TEST_F(SolverLibrary, RunTracesTheLampAndListsItsResultFiles) {
    ASSERT_NO_FATAL_FAILURE(Open(platform::ExecutableFolder()));
    Set("Nray", "20000");
    Set("threads", "2");
    ASSERT_NO_FATAL_FAILURE(ApplySaveAndRun());
    EXPECT_FALSE(RunEnabled());
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Status(), "done") << Log();
    EXPECT_EQ(Find<QProgressBar>("ProgressBar")->value(), 100);
    EXPECT_NE(Log().find("Summary:"), std::string::npos) << Log();
    EXPECT_NE(Log().find("\nEnd solver: Ok."), std::string::npos) << Log();
    // Every step's closing on its opening's line; none shown on its own.
    EXPECT_NE(Log().find("\nWrite to \"" + Base() + "_rtr.cgs\" Ok.\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("\nReading File:Ok.\n"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("\n+"), std::string::npos) << Log();
    for (const char *suffix : {"_rtr.cgs", ".ffr", ".ies"}) {
        SCOPED_TRACE(suffix);
        EXPECT_TRUE(std::filesystem::is_regular_file(Base() + suffix));
        EXPECT_EQ(Find<QListWidget>("ResultFiles")->findItems(QString::fromStdString(Base() + suffix), Qt::MatchExactly).size(), 1);
    }
    EXPECT_TRUE(boxes.empty());
    // The applied settings are the project's "%Solver" section now.
    const std::string saved = folder.File("saved.kvr");
    ASSERT_EQ(rt.RtSaveToFile(platform::Utf8ToUtf16(saved).c_str(), u"%Solver"), 1);
    EXPECT_NE(ReadBytes(saved).find("\nNray=20000;\nNmesh=50;\n"), std::string::npos);
    EXPECT_GT(rt.RtGetNChanges(), 0);
}

TEST_F(SolverLibrary, ModuleOptionOfThePageReachesTheSolver) {
    ASSERT_NO_FATAL_FAILURE(Open(platform::ExecutableFolder()));
    // The program folder's options.mod switches the photometric file on.
    auto *photometric = Find<QComboBox>("photometric-file");
    ASSERT_NE(photometric, nullptr);
    photometric->setCurrentText("N");
    Set("Nray", "20000");
    Set("threads", "2");
    ASSERT_NO_FATAL_FAILURE(ApplySaveAndRun());
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Status(), "done") << Log();
    EXPECT_TRUE(std::filesystem::is_regular_file(Base() + "_rtr.cgs"));
    EXPECT_FALSE(std::filesystem::exists(Base() + ".ies"));
    EXPECT_EQ(Figure("Luminous flux"), "none: no photometric file");

    // A pass of 10 rays or fewer makes no photometry, whatever the option says.
    photometric->setCurrentText("Y");
    Set("Nray", "8");
    ASSERT_NO_FATAL_FAILURE(ApplySaveAndRun());
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_FALSE(std::filesystem::exists(Base() + ".ies"));
    EXPECT_EQ(Figure("Luminous flux"), "none: a pass of 10 rays or fewer makes no photometry") << Log();
    // Its colour stands on next to no light: no colour figure has a value, and each says why.
    for (const char *colour : {"Chromaticity x", "Chromaticity y", "Correlated colour temperature", "Duv",
                               "Colour rendering index Ra"})
        EXPECT_EQ(Figure(colour), "none: a pass of 10 rays or fewer makes no photometry") << colour;
}

// Stop works as beamrun's Ctrl-C: the first press ends the pass and keeps what
// it traced, a second stops at once and nothing is written.
TEST_F(SolverLibrary, StopKeepsThePassSoFarAndASecondStopsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Open(platform::ExecutableFolder()));
    platform::SharedLibrary comm;
    ASSERT_TRUE(comm.LoadFromFolder(platform::ExecutableFolder(), "Comm"));
    auto canClose = comm.Function<CmCanCloseFn>("CmCanClose");
    ASSERT_NE(canClose, nullptr);
    for (int presses : {1, 2}) {
        SCOPED_TRACE(presses);
        for (const char *suffix : {"_rtr.cgs", ".ffr", ".ies"})
            std::filesystem::remove(Base() + suffix);
        Set("Nray", "10000000");
        Set("threads", "2");
        ASSERT_NO_FATAL_FAILURE(ApplySaveAndRun());
        // Some rays traced, so that the photometric file has data.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return Find<QLabel>("LabelStage")->text() == "Ray tracing" &&
                       Find<QProgressBar>("ProgressBar")->value() >= 1;
            },
            120000))
            << Log();
        // While it runs only Stop can be used, and the shell refuses to exit.
        EXPECT_FALSE(Find<QLineEdit>("Nray")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>("ButtonApply")->isEnabled());
        EXPECT_EQ(canClose(), 0);
        for (int i = 0; i < presses; ++i) {
            ASSERT_TRUE(Find<QPushButton>("ButtonStop")->isEnabled());
            Click("ButtonStop");
        }
        // One press leaves the second for a stop at once.
        EXPECT_EQ(Find<QPushButton>("ButtonStop")->isEnabled(), presses == 1);
        if (presses == 1) {
            EXPECT_EQ(Status(),
                      "stopping: the current loop ends and its results are kept; Stop again stops at once");
        }
        ASSERT_TRUE(WaitForRunEnd());
        EXPECT_EQ(canClose(), 1);
        const std::string log = Log();
        const std::size_t first = log.find("Stop ray tracing.");
        ASSERT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find("Stop ray tracing.", first + 1), std::string::npos) << log;
        EXPECT_EQ(log.find("End solver: Ok."), std::string::npos) << log;
        auto *bar = Find<QProgressBar>("ProgressBar");
        EXPECT_EQ(Find<QLabel>("LabelStage")->text(), "Stopped");
        EXPECT_FALSE(Find<QPushButton>("ButtonStop")->isEnabled());
        if (presses == 1) {
            EXPECT_EQ(Status(), "stopped: the results so far are kept");
            EXPECT_NE(log.find("\nStopped by the user; the results so far are kept."), std::string::npos) << log;
            EXPECT_NE(log.find("Summary:"), std::string::npos) << log;
            for (const char *suffix : {"_rtr.cgs", ".ffr", ".ies"}) {
                SCOPED_TRACE(suffix);
                EXPECT_EQ(Find<QListWidget>("ResultFiles")
                              ->findItems(QString::fromStdString(Base() + suffix), Qt::MatchExactly)
                              .size(),
                          1);
            }
            EXPECT_LT(bar->value(), 100);
            // What was traced so far gives the lamp's figures.
            EXPECT_FALSE(Find<QGroupBox>("GroupLampFigures")->isHidden());
            // The drive and the die's current, the electric input, how far the
            // pass came, the flux, colour figures.
            EXPECT_EQ(qobject_cast<QFormLayout *>(Find<QGroupBox>("GroupLampFigures")->layout())->rowCount(), 12);
            EXPECT_EQ(log.find("Ray Tracing Completed."), std::string::npos) << log;
            EXPECT_NE(log.find("\nRay Tracing Stopped at "), std::string::npos) << log;
            EXPECT_EQ(bar->text(), QString("stopped at %1%").arg(bar->value()));
        } else {
            EXPECT_EQ(Status(), "stopped");
            EXPECT_NE(log.find("\nStopped by the user."), std::string::npos) << log;
            EXPECT_FALSE(std::filesystem::exists(Base() + "_rtr.cgs"));
            EXPECT_EQ(Find<QListWidget>("ResultFiles")->count(), 0);
            EXPECT_EQ(bar->text(), "stopped");
            EXPECT_TRUE(Find<QGroupBox>("GroupLampFigures")->isHidden());
            EXPECT_EQ(qobject_cast<QFormLayout *>(Find<QGroupBox>("GroupLampFigures")->layout())->rowCount(), 0);
        }
    }
}

// A transient run with ray tracing, stopped in its time loop: the loop ends,
// the final pass still traces all its rays, and the bar stays where the stop
// ended the loop (the time it reached over the end time), not where the final
// pass got to. Steps of 1 % of the end time, never halved.
TEST_F(SolverLibrary, AStoppedTransientRunShowsWhereItsLoopStopped) {
    ASSERT_NO_FATAL_FAILURE(Open(platform::ExecutableFolder()));
    Find<QComboBox>("heat")->setCurrentIndex(6);
    Set("TimeMax", "10000000");
    Set("SaveStep", "100000");
    Find<QCheckBox>("Limit")->setChecked(true);
    Set("IncreaseStep", "1");
    Set("DeltaMax", "1e9");
    Set("Iter", "300");
    Set("Nmesh", "20");
    Set("Nray2", "300000");
    Set("threads", "2");
    ASSERT_NO_FATAL_FAILURE(ApplySaveAndRun());
    auto *bar = Find<QProgressBar>("ProgressBar");
    // Any point inside the loop will do: a loaded machine may show the bar
    // first far into it, and the stage leaves "Heat" only when the loop ends.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Find<QLabel>("LabelStage")->text() == "Heat" && bar->value() >= 1; }, 120000))
        << Log();
    const int atStop = bar->value();
    Click("ButtonStop");
    ASSERT_TRUE(WaitForRunEnd());
    const std::string log = Log();
    EXPECT_EQ(Status(), "stopped: the results so far are kept") << log;
    const std::size_t stopped = log.find("Stop unsteady calculations.");
    ASSERT_NE(stopped, std::string::npos) << log;
    EXPECT_NE(log.find("Starting Ray Tracing.", stopped), std::string::npos) << log;
    // The last time the loop reached.
    const std::size_t last = log.rfind(" time = ", stopped);
    ASSERT_NE(last, std::string::npos) << log;
    const int reached = static_cast<int>(100 * std::stod(log.substr(last + 8)) / 1e7);
    EXPECT_GE(bar->value(), atStop);
    EXPECT_LE(bar->value(), reached);
    // A step may have begun after the last poll before the press.
    EXPECT_GE(bar->value(), reached - 1);
    EXPECT_EQ(bar->text(), QString("stopped at %1%").arg(bar->value()));
}

// A run that fails says why in red, on the bar and in the status, and never
// ends in the solver's "End solver: Ok.".
TEST_F(SolverLibrary, AFailedRunSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(Open(platform::ExecutableFolder()));
    Set("Nray", "2000");
    // The file run holds no heterostructure: its OPTIC edited by hand.
    ASSERT_NO_FATAL_FAILURE(ApplySaveAndRun([](std::string &text) {
        const std::string active = "OPTIC=Active;";
        ASSERT_NE(text.find(active), std::string::npos);
        for (std::size_t at = text.find(active); at != std::string::npos; at = text.find(active, at))
            text.replace(at, active.size(), "OPTIC=Mirror;R=0.92;T=0;D=0;");
    }));
    ASSERT_TRUE(WaitForRunEnd());
    const std::string log = Log();
    const std::size_t error = log.find("\nError: Bound with \"Heterostructure\" type not found.");
    ASSERT_NE(error, std::string::npos) << log;
    const std::string line = log.substr(error + 1, log.find('\n', error + 1) - error - 1);
    EXPECT_EQ(Status(), "failed: " + line.substr(7));
    // The last line says the run failed and why; the error itself shows once.
    EXPECT_EQ(log.find(line, error + 2), std::string::npos) << log;
    const std::string last = "\nThe run failed: " + line.substr(7);
    EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
    EXPECT_EQ(log.find("End solver: Ok."), std::string::npos) << log;
    EXPECT_EQ(Find<QLabel>("LabelStage")->text(), "Failed");
    EXPECT_EQ(Find<QProgressBar>("ProgressBar")->text(), "failed");
    EXPECT_NE(Find<QTextEdit>("Log")->toHtml().indexOf("color:#c00000"), -1);
    EXPECT_EQ(Find<QListWidget>("ResultFiles")->count(), 0);
    EXPECT_TRUE(RunEnabled());
}

// A far field inside the lamp would fail the run at its set-up: the project's
// Check refuses it, and the page runs nothing and says it in the run's words,
// with the radius that holds the lamp; given that radius, the run traces the
// lamp. The heat alone needs no far field.
TEST_F(SolverLibrary, AFarFieldInsideTheLampIsRefusedWithTheRadiusThatHoldsIt) {
    ASSERT_NO_FATAL_FAILURE(Open(platform::ExecutableFolder()));
    Set("Radius", "1");
    Set("Nray", "2000");
    ASSERT_NO_FATAL_FAILURE(ApplySaveAndRun());
    ASSERT_TRUE(WaitForRunEnd());
    const std::string log = Log();
    const std::string refusal = "Far-field radius (1.000000 mm) is smaller than the lamp dimensions (";
    const std::size_t at = log.find(refusal);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 18), ". Nothing was run.") << log;
    EXPECT_EQ(Status(), "not run: the far-field radius is smaller than the lamp");
    EXPECT_EQ(log.find("Reading File"), std::string::npos) << log;
    EXPECT_EQ(Find<QListWidget>("ResultFiles")->count(), 0);
    const std::string cure = "Give a far-field radius of at least ";
    const std::size_t named = log.find(cure, at);
    ASSERT_NE(named, std::string::npos) << log;
    const double size = std::stod(log.substr(at + refusal.size()));
    const int enough = std::stoi(log.substr(named + cure.size()));
    EXPECT_GE(enough, size);
    EXPECT_LT(enough, size + 1);
    EXPECT_NE(log.find(" mm (\"Far-field radius, mm\" on the Solver page, or beamrun's --Radius)."), std::string::npos)
        << log;
    // The project's Check, which the run asks first, refused it in the same words.
    EXPECT_EQ(boxes, std::vector<std::string>{log.substr(at, log.size() - 17 - at)});
    // The heat alone sets up no far field: Check passes the same lamp.
    const auto check = hub.Function<PrjCfgCheckDataFn>("PrjCfgCheckData");
    ASSERT_NE(check, nullptr);
    for (const int heatAlone : {1, 2}) {
        Find<QComboBox>("heat")->setCurrentIndex(heatAlone);
        Click("ButtonApply");
        boxes.clear();
        EXPECT_EQ(check(), 1) << heatAlone;
        EXPECT_EQ(boxes, std::vector<std::string>{}) << heatAlone;
    }
    Find<QComboBox>("heat")->setCurrentIndex(0);

    Set("Radius", std::to_string(enough).c_str());
    ASSERT_NO_FATAL_FAILURE(ApplySaveAndRun());
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_NE(Log().find("End solver: Ok."), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Far-field radius ("), std::string::npos) << Log();
    EXPECT_GT(Find<QListWidget>("ResultFiles")->count(), 0);
}

// Results that could not be written would end a long run in nothing: the run
// does not start, and the box names every file in the way. (A read-only
// folder stops nobody who runs as root, so a folder stands in the file's way.)
TEST_F(SolverLibrary, ResultsThatCannotBeWrittenStopTheRunBeforeItStarts) {
    ASSERT_NO_FATAL_FAILURE(Open(platform::ExecutableFolder()));
    struct Case {
        const char *name;
        std::vector<std::string> inTheWay;
        const char *photometric;
        bool refused;
    };
    const Case cases[] = {
        {"the ray-tracing results", {"_rtr.cgs", ".ffr"}, "as options.mod says", true},
        {"the photometric file", {".ies"}, "as options.mod says", true},
        {"a photometric file the run does not write", {".ies"}, "N", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        for (const std::string &suffix : c.inTheWay)
            std::filesystem::create_directory(Base() + suffix);
        const auto listing = [&] {
            std::set<std::string> names;
            for (const auto &entry : std::filesystem::directory_iterator(folder.File("")))
                names.insert(entry.path().filename().string());
            return names;
        };
        const std::set<std::string> before = listing();
        Find<QComboBox>("photometric-file")->setCurrentText(c.photometric);
        Set("Nray", "2000");
        ASSERT_NO_FATAL_FAILURE(ApplySaveAndRun());
        if (c.refused) {
            std::string expected = "The results cannot be written beside the project, so nothing was run:";
            for (const std::string &suffix : c.inTheWay)
                expected += "\n" + Base() + suffix + ": Is a directory";
            EXPECT_EQ(boxes, std::vector<std::string>{expected});
            EXPECT_TRUE(RunEnabled());
            EXPECT_EQ(Log().find("Project Filename:"), std::string::npos) << Log();
            EXPECT_EQ(listing(), before);
        } else {
            EXPECT_TRUE(boxes.empty());
            ASSERT_TRUE(WaitForRunEnd());
            EXPECT_EQ(Status(), "done") << Log();
        }
        for (const std::string &suffix : c.inTheWay)
            std::filesystem::remove(Base() + suffix);
    }
}

TEST_F(SolverLibrary, RunIsRefusedWhileAnotherComputationRuns) {
    ASSERT_NO_FATAL_FAILURE(Open(platform::ExecutableFolder()));
    // The circuit page's run, as Comm counts it.
    platform::SharedLibrary comm;
    ASSERT_TRUE(comm.LoadFromFolder(platform::ExecutableFolder(), "Comm"));
    comm.Function<CmBeginCountsFn>("CmBeginCounts")();
    Click("ButtonRun");
    comm.Function<CmEndCountsFn>("CmEndCounts")();
    EXPECT_EQ(boxes, std::vector<std::string>{"Computation are running."});
    EXPECT_NE(Log().find("Computation are running."), std::string::npos);
    EXPECT_TRUE(RunEnabled());
    EXPECT_EQ(Status(), "not run: another computation is running");
}

TEST_F(SolverLibrary, PageShowKeepsEditsNotYetAppliedAndALoadReplacesThem) {
    ASSERT_NO_FATAL_FAILURE(Open(platform::ExecutableFolder()));
    Set("Nray", "123");
    rt.RtOnShowPage();
    EXPECT_EQ(Find<QLineEdit>("Nray")->text(), "123");
    WriteBytes(folder.File("other.kvr"), "%Solver\nNray=5000;\n%END\n");
    ASSERT_EQ(rt.RtLoadFromFile(platform::Utf8ToUtf16(folder.File("other.kvr")).c_str(), u"%Solver"), 1);
    EXPECT_EQ(Find<QLineEdit>("Nray")->text(), "5000");
}

TEST_F(SolverLibrary, ProgramFolderWithoutTheSolverLibraryGivesAMessage) {
    const std::string lonely = folder.File("program");
    std::filesystem::create_directory(lonely);
    std::filesystem::copy_file(platform::ExecutableFolder() + "libSolver.so", lonely + "/libSolver.so");
    ASSERT_NO_FATAL_FAILURE(Open(lonely));
    Click("ButtonRun");
    EXPECT_NE(Log().find("libBeamcore.so not found in " + lonely + "."), std::string::npos) << Log();
    EXPECT_EQ(Status(), "failed: libBeamcore.so not found in " + lonely + ".");
    EXPECT_EQ(Find<QLabel>("LabelStage")->text(), "Failed");
    EXPECT_TRUE(RunEnabled());
}

}  // namespace
