// Two drawings of the example lamp in the real casedeck that Check passed and
// the run refused: a ring round the die on the Dice page a little wider than
// its corners, and the lamp's heterostructure line split on the Lamp page.
// Each saved project goes to the Solver page's Run and to beamrun: Check
// passes what the run takes, and refuses what it refuses in the run's words,
// with a cure that the test follows to a run.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "platform/testing/FileSizeLimit.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QTextEdit>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace shell_testing;

namespace {

// The die is the square (0, 0) - (565.69, 565.69): its corners lie 400 µm
// from its middle, the radius of the lamp's heterostructure.
constexpr double DieMid = 282.8427124;
constexpr int RunTimeoutMs = 300000;
const std::string Passed = "The project passed the check.";

// The first line of a run's output that is an error.
std::string FirstError(const std::string &output) {
    const std::size_t at = output.rfind("Error: ", 0) == 0 ? 0 : output.find("\nError: ");
    if (at == std::string::npos) return std::string();
    const std::size_t from = at == 0 ? 0 : at + 1;
    return output.substr(from, output.find('\n', from) - from);
}

class DieRing : public ShownExampleCasedeck {
  protected:
    // Project > Check: the boxes it showed.
    std::vector<std::string> Check() {
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        return messages.boxes;
    }
    std::string Status() const { return window.statusBar()->currentMessage().toStdString(); }

    // Every edge the scope names given that many intervals on the Grids page
    // (the edge at x, y clicked first), back on the drawing.
    void Intervals(double x, double y, const char *scope, const char *count) {
        const DrawingView gridsView(editor, EditorPageByClick(editor, 2));
        gridsView.Click(x, y);
        Press(editor, scope);
        Press(editor, count);
        EditorPageByClick(editor, 0);
    }

    // Saved, then Run on the Solver page: refused before it runs, with the box
    // Check showed. Returns that box.
    std::string RunOnTheSolverPageIsRefused() {
        messages.boxes.clear();
        EXPECT_TRUE(window.SaveProject());
        QWidget *page = ShowPage(window, 10, "SolverPage");
        messages.boxes.clear();
        ClickButton(page, "ButtonRun");
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return Find<QPushButton>(page, "ButtonRun")->isEnabled(); }, RunTimeoutMs));
        EXPECT_EQ(Find<QLabel>(page, "LabelStatus")->text().toStdString(),
                  "not run: the project did not pass the check");
        EXPECT_EQ(Find<QTextEdit>(page, "Log")->toPlainText().toStdString().find("Starting Ray Tracing."),
                  std::string::npos);
        EXPECT_EQ(messages.boxes.size(), 1u) << testing::PrintToString(messages.boxes);
        editor = ShowPage(window, 2, "FormGeomMain");
        return messages.boxes.empty() ? std::string() : messages.boxes[0];
    }

    beamrun_testing::Run Beamrun(const std::string &file) {
        return beamrun_testing::RunBeamrun({"--no-progress", "--Nray=2000", "--Nmesh=20", file});
    }

    QWidget *editor = nullptr;
};

// The example with its die (and the ring typed round it) mirrored to the
// left of the y axis: its points and its grid's nodes at -x.
std::string Mirrored(std::string text) {
    const std::size_t dice = text.find("%ActiveGeometry");
    for (const char *point : {"Point#2=2 ", "Point#3=3 "})
        text.insert(text.find(point, dice) + std::strlen(point), "-");
    const std::string nodes = "0.000000 565.685425 565.685425 565.685425 0.000000 0.000000 565.685425 0.000000";
    text.replace(text.find(nodes, dice), nodes.size(),
                 "0.000000 565.685425 -565.685425 565.685425 0.000000 0.000000 -565.685425 0.000000");
    return text;
}

// The four arcs of a circle round the die of radius r, typed on the Dice page.
void TypeRing(QWidget *window, QWidget *editor, double centre, double r) {
    for (const char *angles : {"A1=-45 A2=45", "A1=45 A2=135", "A1=135 A2=225", "A1=225 A2=315"}) {
        char arc[160];
        std::snprintf(arc, sizeof arc, "Xc=%.7f Yc=%.7f R=%.4f %s", centre, DieMid, r, angles);
        ASSERT_NO_FATAL_FAILURE(shell_testing::TypeNewObject(window, editor, "Arc", arc));
    }
}

// A circle round the die of radius r in four arcs, typed on the Dice page,
// each edge of its blocks meshed at 5 intervals, saved: Check and the run
// give one verdict, in the run's words. A ring a little wider than the
// corners passes the circle rule, but the grid generator takes each corner
// and the ring's end beside it for one node: the grid is off the die's edges,
// and Check names it as the run does, with the cure that works. Where a
// count the Grids page gives parts them, Check names the fewest; where none
// does (ends a hundredth of a micrometre apart), it names the ring drawn
// through the corners themselves. Each cure is followed to a run, whose
// cells just beyond the heterostructure's radius go to its last ring. An
// outline off the circle is refused for that first, as no count cures it.
// The rows run one after another in one window.
TEST_F(DieRing, CheckAndTheRunGiveOneVerdict) {
    enum Verdict { Runs, OffItsEdges, OffTheCircle, Crossing };
    struct Row {
        const char *name;
        bool mirrored;
        double r;
        Verdict verdict;
        int intervals;  // the cure's count; 0: the ends drawn as one point
    };
    const Row rows[] = {
        {"on the corners", false, 400, Runs, 0},
        {"a little wider", false, 401, OffItsEdges, 15},
        {"a hundredth wider", false, 400.01, OffItsEdges, 0},
        {"a tenth wider", false, 400.1, OffItsEdges, 0},
        {"a half wider", false, 400.5, OffItsEdges, 25},
        {"at the circle rule's limit", false, 402, OffItsEdges, 10},
        {"much wider", false, 410, OffTheCircle, 0},
        {"narrower", false, 399, Crossing, 0},
        {"mirrored, a little wider", true, 401, OffItsEdges, 15},
        {"mirrored, on the corners", true, 400, Runs, 0},
    };
    const std::string mirrored = folder.File("mirrored.kvr");
    beamrun_testing::WriteText(mirrored, Mirrored(ReadFile(project)));
    const std::string circle = "Boundary with \"Heterostructure\" type must match the diameter of the circle "
                               "assigned in Active Region tab.";
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        dialogs.answer = MrNo;
        messages.boxes.clear();
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(row.mirrored ? mirrored : project)));
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        editor = ShowPage(window, 2, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        EditorPageByClick(editor, 0);
        const double centre = row.mirrored ? -DieMid : DieMid;
        ASSERT_NO_FATAL_FAILURE(TypeRing(&window, editor, centre, row.r));
        std::vector<std::string> boxes = Check();
        ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
        if (row.verdict == Crossing) {
            EXPECT_EQ(boxes[0].rfind("Crossing objects found.", 0), 0u) << boxes[0];
            EXPECT_NE(Status(), Passed);
            // Saved as it is (a save does not ask for Check): the ring is
            // loose arcs of no block, the die's block and grid are as they
            // were and fit, and the run takes the die alone, as the blocks give it.
            const std::string saved = folder.File("ring" + std::to_string(++n) + ".kvr");
            ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
            const std::string dice = ReadFile(saved).substr(ReadFile(saved).find("%ActiveGeometry"));
            EXPECT_EQ(NumberOf(dice, "arcs"), 4);
            const beamrun_testing::Run run = Beamrun(saved);
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
            continue;
        }
        EXPECT_NE(boxes[0].find(" no grid: "), std::string::npos) << boxes[0];
        ASSERT_NO_FATAL_FAILURE(Intervals(centre + row.r, DieMid, "RadioButtonEdgesEmpty", "SpeedButtonNParts5"));
        boxes = Check();
        const std::string saved = folder.File("ring" + std::to_string(++n) + ".kvr");
        if (row.verdict == Runs) {
            EXPECT_EQ(boxes, std::vector<std::string>{});
            EXPECT_EQ(Status(), Passed);
        } else {
            ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
            EXPECT_NE(Status(), Passed);
            messages.boxes.clear();
            ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
            EXPECT_EQ(RunOnTheSolverPageIsRefused(), boxes[0]);
            const beamrun_testing::Run run = Beamrun(saved);
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_EQ(run.output.find("Results:"), std::string::npos) << run.output;
            if (row.verdict == OffTheCircle) {
                // Where the grid is also off the die's edges, the run names
                // the circle first too, measured on the drawing: no count of
                // intervals cures it.
                EXPECT_EQ(boxes[0].rfind(circle, 0), 0u) << boxes[0];
                EXPECT_EQ(FirstError(run.output), "Error: " + circle) << run.output;
                EXPECT_EQ(run.output.find(" does not fit the block: "), std::string::npos) << run.output;
                continue;
            }
            // "The grid of "No Name" (ID=2) does not fit the block: its boundary
            // stretch 5 runs between (a) and (b), but edge 8 runs between (c)
            // and (d).", which the run says with the file's lines.
            const std::string fit = " does not fit the block: its boundary stretch ";
            const std::size_t at = boxes[0].find(fit), edge = boxes[0].find(", but edge ");
            ASSERT_NE(at, std::string::npos) << boxes[0];
            ASSERT_NE(edge, std::string::npos) << boxes[0];
            const std::size_t edgeEnd = boxes[0].find(' ', edge + 11);
            const std::string stretch = boxes[0].substr(at, edgeEnd - at);
            const std::string ends = boxes[0].substr(edgeEnd, boxes[0].find('\n') - edgeEnd);
            EXPECT_NE(run.output.find(stretch + ", which \"#LINES\" gives it"), std::string::npos)
                << stretch << "\n" << run.output;
            EXPECT_NE(run.output.find(ends), std::string::npos) << ends << "\n" << run.output;
            EXPECT_NE(FirstError(run.output).find(stretch), std::string::npos) << run.output;
            if (row.intervals > 0) {
                const std::string cure = "On the Grids page click the block's shortest edge, Id=";
                const std::string count = ", and give it " + std::to_string(row.intervals) +
                                          " intervals or more with Apply to All";
                EXPECT_NE(boxes[0].find(cure), std::string::npos) << boxes[0];
                EXPECT_NE(boxes[0].find(count), std::string::npos) << boxes[0];
                // The cure: that count on a side of the die (the four are
                // alike), scaled to every other edge.
                ASSERT_NO_FATAL_FAILURE(Intervals(0, DieMid, "RadioButtonEdgesAll",
                                                  ("SpeedButtonNParts" + std::to_string(row.intervals)).c_str()));
            } else {
                EXPECT_NE(boxes[0].find("No interval count the Grids page gives parts them: draw the two ends as "
                                        "one point (a ring round a die through the die's corners themselves)"),
                          std::string::npos)
                    << boxes[0];
                // The cure: the intervals and the ring taken back, the ring
                // drawn again through the corners, and meshed.
                for (int undo = 0; undo < 5; ++undo) Press(editor, "SpeedButtonUndo");
                ASSERT_NO_FATAL_FAILURE(TypeRing(&window, editor, centre, 400));
                ASSERT_NO_FATAL_FAILURE(Intervals(centre + 400, DieMid, "RadioButtonEdgesEmpty", "SpeedButtonNParts5"));
            }
            EXPECT_EQ(Check(), std::vector<std::string>{});
            EXPECT_EQ(Status(), Passed);
        }
        messages.boxes.clear();
        ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        const beamrun_testing::Run run = Beamrun(saved);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Warning: Area mismatch"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("End solver: Ok."), std::string::npos) << run.output;
    }
}

using DieGrid = DieRing;

// The example's die drawn on the heterostructure's circle, its grid moved off
// the die's edges by hand (a corner node moved along an edge, or off it): the
// grid is not the outline, so no road measures the circle on it: the
// file's grid is refused by beamrun for that, and nothing is said of the
// circle; casedeck, whose Check meshes the die anew, saves a project that runs.
TEST_F(DieGrid, AGridOffTheDieIsNamedBeforeTheCircle) {
    const std::string corner = "565.685425 0.000000 \r\n%\r\n1 2 4 3";
    const struct {
        const char *name, *node;
    } rows[] = {{"along its edge", "500.000000 0.000000"}, {"off its edge", "565.685425 30.000000"}};
    const std::string text = ReadFile(project);
    const std::size_t at = text.find(corner, text.find("%GRID1", text.find("%ActiveGeometry")));
    ASSERT_NE(at, std::string::npos);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::string moved = text;
        moved.replace(at, 19, row.node);
        const std::string file = folder.File(std::string("die-") + std::to_string(&row - rows) + ".kvr");
        beamrun_testing::WriteText(file, moved);

        const beamrun_testing::Run run = Beamrun(file);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(FirstError(run.output).find("the grid %GRID1 of block ID="), std::string::npos) << run.output;
        EXPECT_NE(FirstError(run.output).find(" does not fit the block: "), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Heterostructure"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Results:"), std::string::npos) << run.output;

        // In casedeck the die's grid is the editor's own: Check meshes it
        // anew, and the saved project runs.
        dialogs.answer = MrNo;
        messages.boxes.clear();
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        editor = ShowPage(window, 2, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Check(), std::vector<std::string>{});
        EXPECT_EQ(Status(), Passed);
        ASSERT_TRUE(window.SaveProject());
        const beamrun_testing::Run cured = Beamrun(file);
        EXPECT_EQ(cured.status, 0) << cured.output;
        EXPECT_NE(cured.output.find("End solver: Ok."), std::string::npos) << cured.output;
    }
}

using ActiveLine = DieRing;

// The lamp's heterostructure line split at its middle on the Lamp page, as a
// user splits a line for its nodes, and the blocks beside it meshed: the run
// takes one edge for the heterostructure and refuses two; Check, the Solver
// page's Run and beamrun say so in one text with the cure. The cure followed:
// two Undos (the intervals, the split) give back the line, and the lamp runs.
TEST_F(ActiveLine, SplitIsRefusedAsTheRunRefusesItAndUndoCuresIt) {
    dialogs.answer = MrNo;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    editor = ShowPage(window, 1, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    QWidget *drawing = EditorPageByClick(editor, 0);
    Press(editor, "SpeedButtonBreak");
    DrawingView(editor, drawing).Click(0.2, 0.1);

    const std::string notFound = "Bound with \"Heterostructure\" type not found.\n";
    const std::string cure = "; the heterostructure is one edge. Take the split of that line back (Undo on the Lamp "
                             "page), or delete its pieces and draw it again as one line from the axis and give it "
                             "OPTIC=Active; more nodes on it come from its intervals on the Grids page, not from "
                             "splits.";
    std::vector<std::string> boxes = Check();
    ASSERT_EQ(boxes.size(), 2u) << testing::PrintToString(boxes);
    EXPECT_NE(boxes[0].find(" no grid: "), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[1].rfind(notFound + "The item with OPTIC=Active gives edges ", 0), 0u) << boxes[1];
    ASSERT_NO_FATAL_FAILURE(Intervals(0.1, 0.1, "RadioButtonEdgesEmpty", "SpeedButtonNParts5"));
    boxes = Check();
    ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0].rfind(notFound + "The item with OPTIC=Active gives edges ", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find(cure), std::string::npos) << boxes[0];
    EXPECT_NE(Status(), Passed);
    const std::string edges = boxes[0].substr(notFound.size() + 1);

    EXPECT_EQ(RunOnTheSolverPageIsRefused(), boxes[0]);
    editor = ShowPage(window, 1, "FormGeomMain");
    beamrun_testing::Run run = Beamrun(project);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Error: " + notFound.substr(0, notFound.size() - 1) +
                              " Section %BOUNDSPARAMETERS, line "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(": t" + edges), std::string::npos) << edges << "\n" << run.output;
    EXPECT_EQ(run.output.find("Results:"), std::string::npos) << run.output;

    // The cure: the line as it was, one edge with OPTIC=Active.
    EditorPageByClick(editor, 0);
    Press(editor, "SpeedButtonUndo");
    Press(editor, "SpeedButtonUndo");
    EXPECT_EQ(Check(), std::vector<std::string>{});
    EXPECT_EQ(Status(), Passed);
    messages.boxes.clear();
    ASSERT_TRUE(window.SaveProject());
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
    EXPECT_NE(ReadFile(project).find("#PARAMETER1\r\nOPTIC=Active;\r\n19\r\n#END\r\n"), std::string::npos);
    run = Beamrun(project);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End solver: Ok."), std::string::npos) << run.output;
}

}  // namespace

namespace {

using ScratchCopy = DieRing;

// Check reads the grids from a copy written in the process's own exchange
// folder; with that folder gone (a cleaner of the temporary folder took it)
// Check says the grids could not be checked and does not pass, and nothing
// is written anywhere else. With the folder back it passes again.
TEST_F(ScratchCopy, UnwritableCopyRefusesInsteadOfPassing) {
    dialogs.answer = MrNo;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    editor = ShowPage(window, 1, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(Check(), std::vector<std::string>{});
    QDir temporary(QDir::tempPath());
    // The editor and the window's own code each hold one.
    const QStringList own = temporary.entryList({QStringLiteral("lucidra-mesh-*")}, QDir::Dirs);
    ASSERT_FALSE(own.isEmpty());
    const QStringList here = QDir::current().entryList(QDir::Files);
    for (const QString &folder : own) ASSERT_TRUE(temporary.rename(folder, folder + QStringLiteral(".away")));
    const std::vector<std::string> boxes = Check();
    for (const QString &folder : own) ASSERT_TRUE(temporary.rename(folder + QStringLiteral(".away"), folder));
    ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0].rfind("The grids could not be checked as the run reads them: Can not write file ", 0), 0u)
        << boxes[0];
    EXPECT_NE(Status(), Passed);
    EXPECT_EQ(QDir::current().entryList(QDir::Files), here);
    EXPECT_EQ(Check(), std::vector<std::string>{});
    EXPECT_EQ(Status(), Passed);
}

// The exchange folders of this process's editors as they are now (the
// test's temporary folder is its own).
QStringList ExchangeFolders(const QString &pattern = QStringLiteral("lucidra-mesh-*")) {
    const QDir temporary(QDir::tempPath());
    QStringList folders;
    for (const QString &name : temporary.entryList({pattern}, QDir::Dirs)) folders << temporary.filePath(name);
    return folders;
}

// The circuit's exchange folders, where it dumped the dice for itself.
QStringList CircuitFolders() { return ExchangeFolders(QStringLiteral("lucidra-circuit-*")); }

// The copies of a drawing Check writes, seen as the kernel sees the files
// made in every folder they may go to: the geometry libraries' scratch
// copies in their exchange folders, and the circuit's dump of the dice
// ("<program>.in", or its temporary) in its own. The events are queued by the
// time Check returns, so nothing is waited for.
class ScratchWatch {
  public:
    ScratchWatch() : descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        const auto watch = [&](const QStringList &list, const std::string &name) {
            for (const QString &folder : list) {
                const int wd = inotify_add_watch(descriptor, QFile::encodeName(folder).constData(), IN_CREATE);
                folders[wd] = {folder.toStdString(), name};
            }
        };
        watch(ExchangeFolders(), ".Check.$$$.");
        dumpsWatched = !CircuitFolders().isEmpty();
        watch(CircuitFolders(),
              QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString() + ".in");
    }
    ~ScratchWatch() { ::close(descriptor); }
    ScratchWatch(const ScratchWatch &) = delete;
    ScratchWatch &operator=(const ScratchWatch &) = delete;
    bool Watching() const { return descriptor >= 0 && dumpsWatched && !folders.empty() && !folders.count(-1); }

    // The copies made in each folder since the last call, and the folders in
    // the order their first copy came.
    std::map<std::string, int> Made(std::vector<std::string> *order = nullptr) {
        std::map<std::string, int> made;
        alignas(inotify_event) char buffer[16384];
        for (ssize_t n; (n = ::read(descriptor, buffer, sizeof buffer)) > 0;)
            for (char *at = buffer; at < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                const auto &[folder, name] = folders[event->wd];
                if (event->len > 0 && std::strstr(event->name, name.c_str()) != nullptr && !made[folder]++ && order)
                    order->push_back(folder);
                at += sizeof(inotify_event) + event->len;
            }
        return made;
    }

  private:
    int descriptor;
    bool dumpsWatched = false;
    // Each watch's folder and the part of a copy's name made there.
    std::map<int, std::pair<std::string, std::string>> folders;
};

// No scratch copy is left in the exchange folders.
std::vector<std::string> LeftCopies() {
    std::vector<std::string> left;
    for (const QString &folder : ExchangeFolders())
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*Check.$$$*")},
                                                          QDir::Files | QDir::Hidden | QDir::System))
            left.push_back(QDir(folder).filePath(name).toStdString());
    return left;
}

// The files of the circuit's exchange folders.
std::vector<std::string> CircuitFiles() {
    std::vector<std::string> files;
    for (const QString &folder : CircuitFolders())
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            files.push_back(QDir(folder).filePath(name).toStdString());
    return files;
}

// Check judges the lamp's grids and its size against the far field on one
// copy written as a save writes it, and the dice's rules and the circuit's
// judgements of the dice (the linking, the dice's LED types, and Check's
// status after) on one of the dice: each drawing is written once per Check,
// in its geometry library's folder and nowhere else (the circuit's folder
// gets no dump of the dice), again at the next Check, also after an edit of
// the dice, and gone when Check ends. Passed, checked again, after an edit of
// the dice, refused for the far field (a radius of 1 mm applied on the Solver
// page), and a project just opened that passes with a block without a grid,
// one after another in one window.
TEST_F(ScratchCopy, EachGeometryLibraryWritesItsScratchCopyOncePerCheck) {
    dialogs.answer = MrNo;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    editor = ShowPage(window, 1, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    // The first makes the exchange folders.
    ASSERT_EQ(Check(), std::vector<std::string>{});
    ScratchWatch watch;
    ASSERT_TRUE(watch.Watching());
    const std::vector<std::string> circuitFiles = CircuitFiles();
    const auto onceEach = [&] {
        const std::map<std::string, int> made = watch.Made();
        // The lamp's and the dice's, each in its library's own folder.
        ASSERT_EQ(made.size(), 2u) << testing::PrintToString(made);
        for (const auto &[folder, copies] : made) {
            EXPECT_EQ(copies, 1) << folder;
            EXPECT_TRUE(ExchangeFolders().contains(QString::fromStdString(folder))) << folder;
        }
        EXPECT_EQ(LeftCopies(), std::vector<std::string>{});
        EXPECT_EQ(CircuitFiles(), circuitFiles);
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Check(), std::vector<std::string>{});
        EXPECT_EQ(Status(), Passed);
        ASSERT_NO_FATAL_FAILURE(onceEach());
    }
    // The dice edited (a ring of arcs typed and taken back): the circuit follows them
    // on Check's copy.
    QWidget *dice = ShowPage(window, 2, "FormGeomMain");
    ASSERT_NE(dice, nullptr);
    EditorPageByClick(dice, 0);
    ASSERT_NO_FATAL_FAILURE(TypeRing(&window, dice, DieMid, 500));
    for (int i = 0; i < 4; ++i) Press(dice, "SpeedButtonUndo");
    watch.Made();
    EXPECT_EQ(Check(), std::vector<std::string>{});
    EXPECT_EQ(Status(), Passed);
    ASSERT_NO_FATAL_FAILURE(onceEach());
    QWidget *solver = ShowPage(window, 10, "SolverPage");
    ASSERT_NE(solver, nullptr);
    TypeInto(solver, "Radius", "1");
    ClickButton(solver, "ButtonApply");
    editor = ShowPage(window, 1, "FormGeomMain");
    watch.Made();
    const std::vector<std::string> boxes = Check();
    ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0].rfind("Far-field radius (1.000000 mm) is smaller than the lamp dimensions (", 0), 0u)
        << boxes[0];
    EXPECT_EQ(Status(), "The project did not pass the check.");
    ASSERT_NO_FATAL_FAILURE(onceEach());
    // A project just opened whose lamp has a block without a grid: Check
    // passes with the run's note, and its status reads the dice as Check read
    // them, on the same copy.
    std::string text = ReadFile(project);
    ASSERT_TRUE(StripEncapsulantGrid(text));
    const std::string ungridded = folder.File("ungridded.kvr");
    beamrun_testing::WriteText(ungridded, text);
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(ungridded)));
    editor = ShowPage(window, 1, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    watch.Made();
    EXPECT_EQ(Check(), std::vector<std::string>{"This block has no grid: \"Encapsulant\" (ID=3).\nMesh it on "
                                                "the Grids page: the solver needs the grid of every block."});
    EXPECT_EQ(Status(),
              "Grid in 1 block not found: \"Encapsulant\" (ID=3). Mesh it on the Grids page of the lamp geometry.");
    ASSERT_NO_FATAL_FAILURE(onceEach());
}

// A scratch copy that cannot be written is said once, in one box that names
// the file and the cause, and Check does not pass: the exchange folders
// taken away, and a file-size limit that cuts the copy. Once the cause is
// gone, the same window's Check passes again.
TEST_F(ScratchCopy, AFailedCopyIsSaidOnceWithItsFileAndCause) {
    dialogs.answer = MrNo;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    editor = ShowPage(window, 1, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(Check(), std::vector<std::string>{});
    const QStringList folders = ExchangeFolders();
    ASSERT_FALSE(folders.isEmpty());
    struct Cause {
        const char *name;
        const char *cause;
        // What makes the write fail while it lives.
        std::function<std::shared_ptr<void>()> make;
    };
    const Cause causes[] = {
        {"the exchange folders taken away", "No such file or directory",
         [&] {
             for (const QString &folder : folders) EXPECT_TRUE(QDir().rename(folder, folder + ".away"));
             return std::shared_ptr<void>(nullptr, [&](void *) {
                 for (const QString &folder : folders) EXPECT_TRUE(QDir().rename(folder + ".away", folder));
             });
         }},
        {"a file-size limit", "File too large",
         [] { return std::make_shared<platform::testing::FileSizeLimit>(1024); }},
    };
    for (const Cause &cause : causes) {
        SCOPED_TRACE(cause.name);
        std::vector<std::string> boxes;
        {
            const std::shared_ptr<void> failing = cause.make();
            boxes = Check();
        }
        ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
        std::vector<std::string> said;
        for (const QString &folder : folders)
            said.push_back("The grids could not be checked as the run reads them: Can not write file " +
                           QDir(folder).filePath(QStringLiteral("Check.$$$")).toStdString() + ": " + cause.cause +
                           ".");
        EXPECT_NE(std::find(said.begin(), said.end(), boxes[0]), said.end()) << boxes[0];
        EXPECT_EQ(Status(), "The project did not pass the check.");
        EXPECT_EQ(LeftCopies(), std::vector<std::string>{});
        EXPECT_EQ(Check(), std::vector<std::string>{});
        EXPECT_EQ(Status(), Passed);
    }
}

}  // namespace

namespace {

// The copy of the dice drawing that Check's dice rules and the circuit's
// linking and drive judgements all read is the dice library's: its folder
// taken away, the failed copy is said once, in one box with its file and
// cause, and Check does not pass; the circuit's folder taken away changes
// nothing, as nothing of Check goes there. With the folder back, the same
// window's Check passes again.
TEST_F(ScratchCopy, AFailedDiceCopyIsTheDiceLibrarysSaidOnceAndDoesNotPass) {
    dialogs.answer = MrNo;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    editor = ShowPage(window, 1, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(Check(), std::vector<std::string>{});
    std::string diceFolder;
    {
        ScratchWatch watch;
        ASSERT_TRUE(watch.Watching());
        ASSERT_EQ(Check(), std::vector<std::string>{});
        ASSERT_EQ(Status(), Passed);
        // The lamp's copy first, then the dice's.
        std::vector<std::string> order;
        watch.Made(&order);
        ASSERT_EQ(order.size(), 2u) << testing::PrintToString(order);
        diceFolder = order[1];
    }
    // Taken away while it lives.
    const auto away = [](const QStringList &folders) {
        for (const QString &folder : folders) EXPECT_TRUE(QDir().rename(folder, folder + ".away"));
        return std::shared_ptr<void>(nullptr, [folders](void *) {
            for (const QString &folder : folders) EXPECT_TRUE(QDir().rename(folder + ".away", folder));
        });
    };
    {
        const std::shared_ptr<void> gone = away(CircuitFolders());
        EXPECT_EQ(Check(), std::vector<std::string>{});
        EXPECT_EQ(Status(), Passed);
    }
    std::vector<std::string> boxes;
    {
        const std::shared_ptr<void> gone = away({QString::fromStdString(diceFolder)});
        boxes = Check();
        EXPECT_EQ(Status(), "The project did not pass the check.");
    }
    ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0], "The grids could not be checked as the run reads them: Can not write file " + diceFolder +
                            "/Check.$$$: No such file or directory.");
    EXPECT_EQ(LeftCopies(), std::vector<std::string>{});
    EXPECT_EQ(Check(), std::vector<std::string>{});
    EXPECT_EQ(Status(), Passed);
}

}  // namespace
