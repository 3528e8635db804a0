// The example lamp's die cut in two on the Dice page of the real casedeck: a
// line across it, both T's split as Check says, the new blocks meshed and the
// project saved. What Check, the Circuit page, the Solver page's Run and
// beamrun say of it; the cure followed (one half named a die of its own, at
// 0 mA until its current is set); then every run kind on that lamp with a die
// switched off and with an error in a step, each with one outcome; and the
// Solver page and beamrun without options running the same settings.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace shell_testing;

namespace {

// The die is the square (0, 0) - (565.69, 565.69); the line across it runs at mid height.
#define DIE_X "565.6854248047"
#define DIE_MID "282.8427124"
constexpr double DieX = 565.6854248047, DieMid = 282.8427124;
constexpr int RunTimeoutMs = 300000;

int Count(const std::string &text, const std::string &part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The lines of a text that contain a part, in order.
std::vector<std::string> LinesWith(const std::string &text, const std::string &part) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(from, end - from);
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

std::string ReplacedOnce(std::string text, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class CutDie : public ShownExampleCasedeck {
  protected:
    void TypeNewObject(const char *object, const char *text) {
        shell_testing::TypeNewObject(&window, editor, object, text);
    }

    // Project > Check: the boxes it showed, the hub's and the editors'.
    std::vector<std::string> Check() {
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        return messages.boxes;
    }

    // The example opened, its die cut in two by a level line across it inside a
    // disc of the heterostructure's radius, both T's split as Check says, the
    // new edges meshed, and saved as `saved`.
    void CutTheDie(const std::string &saved) {
        ASSERT_NO_FATAL_FAILURE(CutWithoutGrids());
        // Every new edge gets five intervals.
        const DrawingView gridsView(editor, EditorPageByClick(editor, 2));
        gridsView.Click(DieMid, 0);
        Press(editor, "RadioButtonEdgesEmpty");
        Press(editor, "SpeedButtonNParts5");
        EditorPageByClick(editor, 0);
        messages.boxes.clear();
        ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        EXPECT_EQ(Count(ReadFile(saved), "#NAME Die 1\r\n"), 2);
    }

    // The example opened and its die cut as above, the new edges not meshed:
    // Check names the blocks without a grid.
    void CutWithoutGrids() {
        dialogs.answer = MrNo;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        editor = ShowPage(window, 2, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        EditorPageByClick(editor, 0);
        for (const char *arc : {"Xc=" DIE_MID " Yc=" DIE_MID " R=400 A1=-45 A2=45",
                                "Xc=" DIE_MID " Yc=" DIE_MID " R=400 A1=45 A2=135",
                                "Xc=" DIE_MID " Yc=" DIE_MID " R=400 A1=135 A2=225",
                                "Xc=" DIE_MID " Yc=" DIE_MID " R=400 A1=225 A2=315"})
            ASSERT_NO_FATAL_FAILURE(TypeNewObject("Arc", arc));
        ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=0 Y1=" DIE_MID " X2=" DIE_X " Y2=" DIE_MID));

        // Check names a side the line ends on; each is split where it does.
        std::vector<std::string> boxes = Check();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("where line Id="), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(" ends on it."), std::string::npos) << boxes[0];
        QWidget *drawing = EditorPageByClick(editor, 0);
        for (double x : {0.0, DieX}) {
            Press(editor, "SpeedButtonBreak");
            DrawingView(editor, drawing).Click(x, DieMid);
        }
        // The new blocks want grids, and the die is cut.
        boxes = Check();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NE(boxes[0].find("no grid"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[1].find("is cut into two blocks"), std::string::npos) << boxes[1];
    }

    // The cure: the upper half named a die of its own on the Blocks page, saved.
    void NameTheUpperHalf(const std::string &name) {
        ASSERT_NO_FATAL_FAILURE(RenameTheUpperHalf(name));
        messages.boxes.clear();
        ASSERT_TRUE(window.SaveProject());
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
    }

    // The upper half (or the piece at x, y) named a die of its own on the
    // Blocks page, not yet saved.
    void RenameTheUpperHalf(const std::string &name, double x = DieMid, double y = 0.8 * DieX) {
        ASSERT_NO_FATAL_FAILURE(RenameDiceBlock(window, x, y, "Die 1", name));
        editor = ShowPage(window, 2, "FormGeomMain");
    }

    // The Circuit page's dice, and the steady current of each (its "Steady
    // Component" and "Amplitude" in mA).
    std::vector<std::string> CircuitDice() {
        QWidget *circuit = ShowPage(window, 9, "TFormTest");
        auto *dice = Find<QListWidget>(circuit, "ListBoxBlocks");
        std::vector<std::string> listed;
        for (int i = 0; i < dice->count(); ++i) {
            QTest::mouseClick(dice->viewport(), Qt::LeftButton, {}, dice->visualItemRect(dice->item(i)).center());
            listed.push_back(dice->item(i)->text().toStdString() + " c=" +
                             Find<QLineEdit>(circuit, "Edit1")->text().toStdString() +
                             " a=" + Find<QLineEdit>(circuit, "Edit2")->text().toStdString());
        }
        return listed;
    }

    // The Circuit page shown, which takes the dice of the Dice page (the new
    // one at 0 mA), and the project saved.
    void LinkTheDice() {
        const std::vector<std::string> dice = CircuitDice();
        ASSERT_EQ(dice.size(), 2u);
        EXPECT_NE(dice[1].find(" c=0 a=0"), std::string::npos) << dice[1];
        messages.boxes.clear();
        ASSERT_TRUE(window.SaveProject());
    }

    // The example opened, the lines typed on the Dice page (inside a disc of
    // the heterostructure's radius when `circle`), the T's split where they
    // end as Check says, the new edges meshed, and saved as `saved`.
    void CutAndSave(const std::vector<std::string> &lines, const std::vector<std::array<double, 2>> &ends,
                    const std::string &saved, bool circle) {
        dialogs.answer = MrNo;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        editor = ShowPage(window, 2, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        QWidget *drawing = EditorPageByClick(editor, 0);
        if (circle) {
            for (const char *angles : {"A1=-45 A2=45", "A1=45 A2=135", "A1=135 A2=225", "A1=225 A2=315"})
                ASSERT_NO_FATAL_FAILURE(
                    TypeNewObject("Arc", (std::string("Xc=" DIE_MID " Yc=" DIE_MID " R=400 ") + angles).c_str()));
        }
        for (const std::string &line : lines)
            ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", line.c_str()));
        std::vector<std::string> boxes = Check();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(" ends on it."), std::string::npos) << boxes[0];
        for (const auto &end : ends) {
            Press(editor, "SpeedButtonBreak");
            DrawingView(editor, drawing).Click(end[0], end[1]);
        }
        const DrawingView gridsView(editor, EditorPageByClick(editor, 2));
        gridsView.Click((ends[0][0] + ends[1][0]) / 2, (ends[0][1] + ends[1][1]) / 2);
        Press(editor, "RadioButtonEdgesEmpty");
        Press(editor, "SpeedButtonNParts5");
        EditorPageByClick(editor, 0);
        messages.boxes.clear();
        ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
    }

    // The Dice page's own Check button: the boxes it showed.
    std::vector<std::string> CheckTheDicePage() {
        editor = ShowPage(window, 2, "FormGeomMain");
        EditorPageByClick(editor, 0);
        messages.boxes.clear();
        Press(editor, "SpeedButtonCheckGeom");
        return messages.boxes;
    }

    QWidget *SolverPage() { return ShowPage(window, 10, "SolverPage"); }
    std::string Status(QWidget *page) { return Find<QLabel>(page, "LabelStatus")->text().toStdString(); }
    std::string Log(QWidget *page) { return Find<QTextEdit>(page, "Log")->toPlainText().toStdString(); }

    // Run on the Solver page, to its end.
    void RunOnThePage(QWidget *page) {
        ClickButton(page, "ButtonRun");
        ASSERT_TRUE(QTest::qWaitFor([&] { return Find<QPushButton>(page, "ButtonRun")->isEnabled(); }, RunTimeoutMs));
    }

    QWidget *editor = nullptr;
};

// Check, the Circuit page and the runs of the window and of beamrun on the
// saved project: the cut die is named with its cure, and nothing is written.
// The cure followed: the new die at 0 mA is switched off, and a heat run with
// a preliminary pass skips it with a word and succeeds.
TEST_F(CutDie, CheckCircuitPageAndRunsSayIt) {
    const std::string saved = folder.File("cut.kvr");
    ASSERT_NO_FATAL_FAILURE(CutTheDie(saved));
    // Both halves keep the die's type and name; the Circuit page lists the
    // second at 0 mA, and each with the cut as Check names it.
    const std::vector<std::string> dice = CircuitDice();
    ASSERT_EQ(dice.size(), 2u);
    EXPECT_EQ(dice[0].substr(0, dice[0].find("(ID")), "\"RoyalBlue\"-\"Die 1\"");
    EXPECT_EQ(dice[1].substr(0, dice[1].find("(ID")), "\"RoyalBlue\"-\"Die 1\"");
    const std::size_t cut = dice[0].find(" - cut into two blocks (ID=");
    ASSERT_NE(cut, std::string::npos) << dice[0];
    const std::string pair = dice[0].substr(cut, dice[0].find(" on the Dice page: one die is one block c=") - cut);
    EXPECT_NE(dice[1].find(pair + " on the Dice page: one die is one block c="), std::string::npos) << dice[1];
    EXPECT_NE(dice[0].find(" a=350"), std::string::npos) << dice[0];
    EXPECT_NE(dice[1].find(" c=0 a=0"), std::string::npos) << dice[1];
    messages.boxes.clear();
    EXPECT_TRUE(window.SaveProject());

    const std::string cure = "on the Dice page: one die is one block. Delete the cut, or give one of them a name of "
                             "its own on the Blocks page to make it a die of its own.";
    // Check refuses it first, with the run's words and cure.
    const std::vector<std::string> checked = Check();
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_NE(checked[0].find("Die \"Die 1\" is cut into two blocks (ID="), std::string::npos) << checked[0];
    // The Circuit page named the same blocks.
    EXPECT_NE(checked[0].find(pair.substr(std::strlen(" - cut into two blocks"))), std::string::npos)
        << checked[0] << "\n" << pair;
    EXPECT_NE(checked[0].find(cure), std::string::npos) << checked[0];
    EXPECT_NE(window.statusBar()->currentMessage().toStdString(), "The project passed the check.");
    // The Solver page's Run checks first: the check names it with the cure, and nothing runs.
    QWidget *page = SolverPage();
    messages.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(RunOnThePage(page));
    EXPECT_NE(Status(page).find("the project did not pass the check"), std::string::npos) << Status(page);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_NE(messages.boxes[0].find(cure), std::string::npos) << messages.boxes[0];
    EXPECT_FALSE(std::filesystem::exists(folder.File("cut_rtr.cgs")));

    // So does beamrun on the saved project.
    beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", "--Nray=2000", "--Nmesh=10", saved});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Error: Die \"Die 1\" is cut into two blocks (ID="), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(cure), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Results:"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder.File("cut_rtr.cgs")));

    // The cure followed: a die of its own, which the Circuit page lists at 0 mA.
    ASSERT_NO_FATAL_FAILURE(NameTheUpperHalf("Die 2"));
    const std::vector<std::string> named = CircuitDice();
    ASSERT_EQ(named.size(), 2u);
    EXPECT_NE(named[1].find("\"RoyalBlue\"-\"Die 2\""), std::string::npos) << named[1];
    for (const std::string &die : named)
        EXPECT_EQ(die.find(" - "), std::string::npos) << die;
    EXPECT_NE(named[1].find(" c=0 a=0"), std::string::npos) << named[1];
    EXPECT_EQ(Check(), std::vector<std::string>{});
    messages.boxes.clear();
    EXPECT_TRUE(window.SaveProject());
    run = beamrun_testing::RunBeamrun({"--no-progress", "--heat=3", "--Nray1=2000", "--Nray2=2000", "--Nmesh=10",
                                       "--StIter=3", "--Iter=200", saved});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Ray Tracing for Die \"RoyalBlue\" - \"Die 2\" ID="), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" skipped: the die is switched off (0 mA)."), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Error:"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("failed"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("End solver: Ok."), std::string::npos) << run.output;
}

// Run on the cut die before its new edges are meshed: Yes to the save before
// the run meets the question of the grids the save drops. Cancel leaves the
// file byte for byte; Save writes it without them, and the run is not begun.
TEST_F(CutDie, RunAsksBeforeItsSaveDropsTheGrids) {
    ASSERT_NO_FATAL_FAILURE(CutWithoutGrids());
    // Cured, and the new die taken by the Circuit page, so that Check leaves
    // only the blocks without a grid to the run.
    ASSERT_NO_FATAL_FAILURE(RenameTheUpperHalf("Die 2"));
    ASSERT_EQ(CircuitDice().size(), 2u);
    const std::string before = ReadFile(project);
    QWidget *page = SolverPage();
    const std::string saveFirst = "Save the project before the run?";
    for (int button : {2, 1}) {
        SCOPED_TRACE(button == 1 ? "Save" : "Cancel");
        messages.boxes.clear();
        messages.answer = DlgResultYes;
        dialogs.boxes.clear();
        dialogs.buttonAnswer = button;
        ASSERT_NO_FATAL_FAILURE(RunOnThePage(page));
        // Check's box of the blocks without a grid, then the save question.
        ASSERT_EQ(messages.boxes.size(), 2u) << testing::PrintToString(messages.boxes);
        EXPECT_NE(messages.boxes[0].find(" no grid: "), std::string::npos) << messages.boxes[0];
        EXPECT_EQ(messages.boxes[1].rfind(saveFirst, 0), 0u) << messages.boxes[1];
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].rfind("Save without the grid", 0), 0u) << dialogs.boxes[0];
        EXPECT_NE(dialogs.boxes[0].find("\" (ID="), std::string::npos) << dialogs.boxes[0];
        EXPECT_NE(dialogs.boxes[0].find("[Save|Cancel]"), std::string::npos) << dialogs.boxes[0];
        EXPECT_EQ(Log(page).find("Starting Ray Tracing."), std::string::npos) << Log(page);
        EXPECT_FALSE(std::filesystem::exists(folder.File("blue_white_rtr.cgs")));
        if (button == 2) {
            EXPECT_EQ(ReadFile(project), before);
            EXPECT_EQ(Status(page), "not run: the project was not saved");
            EXPECT_TRUE(window.IsModified());
        } else {
            EXPECT_NE(ReadFile(project), before);
            EXPECT_FALSE(window.IsModified());
            EXPECT_EQ(Status(page), "not run: blocks have no grid");
            EXPECT_NE(Log(page).find(" not found: \""), std::string::npos) << Log(page);
        }
    }
    // Saved: the next Run asks nothing and refuses the same way.
    messages.boxes.clear();
    dialogs.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(RunOnThePage(page));
    EXPECT_EQ(messages.boxes.size(), 1u) << testing::PrintToString(messages.boxes);
    EXPECT_EQ(dialogs.boxes, std::vector<std::string>{});
    EXPECT_EQ(Status(page), "not run: blocks have no grid");

    // A setting typed, and No to the save before the run: the file as saved
    // runs, and it has no grid of the die, so the page refuses it before any
    // run (whichever refusal comes first).
    TypeInto(page, "Nray", "3000");
    messages.boxes.clear();
    messages.answer = DlgResultNo;
    ASSERT_NO_FATAL_FAILURE(RunOnThePage(page));
    EXPECT_EQ(Status(page).rfind("not run: ", 0), 0u) << Status(page) << Log(page);
    EXPECT_EQ(Log(page).find("Starting Ray Tracing."), std::string::npos) << Log(page);
    EXPECT_EQ(Log(page).find("Error: Grid"), std::string::npos) << Log(page);
    EXPECT_FALSE(std::filesystem::exists(folder.File("blue_white_rtr.cgs")));
    messages.answer = DlgResultOk;
}

// Every run kind on the lamp with a die switched off, and with an error in a
// step: either status 0 and no word of failure, or no result written and the
// earlier results as they were, byte for byte.
TEST_F(CutDie, EveryRunKindHasOneOutcome) {
    const std::string saved = folder.File("kinds.kvr");
    ASSERT_NO_FATAL_FAILURE(CutTheDie(saved));
    ASSERT_NO_FATAL_FAILURE(NameTheUpperHalf("Die 2"));
    ASSERT_NO_FATAL_FAILURE(LinkTheDice());
    const std::string off = ReadFile(saved);
    ASSERT_NE(off.find("Name=Die 2;N=0;C=0;|c=0;a=0;"), std::string::npos);
    // The error in a heat step: the die's material conducts only up to
    // 300.01 K, so the loop's second set-up refuses it.
    const std::string newline = off.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::string failing =
        ReplacedOnce(off, "Text=2;Materials" + newline + "Variables=x;y;T;" + newline + "Functions=0;" + newline,
                     "Text=2;Materials" + newline + "Variables=x;y;T;" + newline + "Functions=1;" + newline +
                         "#FUNCTION" + newline + "Name=Cooling" + newline +
                         "Body=(T<300.01)*150-(T>=300.01)+0*x+0*y" + newline + "#END" + newline);
    failing = ReplacedOnce(failing, "NAME=Chip;COND=130;", "NAME=Chip;COND=#Cooling;");

    const std::vector<std::string> small = {"--no-progress", "--threads=2", "--Nray=2000", "--Nray1=2000",
                                            "--Nray2=2000",  "--Nmesh=10",  "--StIter=3",  "--Iter=200",
                                            "--TimeMax=4",   "--SaveStep=2"};
    struct Kind {
        const char *name;
        std::vector<std::string> run;    // the kind's options
        std::vector<std::string> error;  // what makes a step of it fail
        bool heatStepError;              // the failing material does
    };
    const std::vector<Kind> kinds = {
        {"ray tracing", {}, {"--Radius=0.5"}, false},
        {"heat 1", {"--heat=1"}, {}, true},
        {"heat 2", {"--heat=2"}, {}, true},
        {"heat 3", {"--heat=3"}, {}, true},
        {"heat 4", {"--heat=4"}, {}, true},
        {"heat 5", {"--heat=5"}, {}, true},
        {"heat 6", {"--heat=6"}, {}, true},
        {"heat 3, far field", {"--heat=3"}, {"--Radius=0.5"}, false},
        {"circuit", {"--circuit"}, {"--circuit-time=1e9", "--circuit-step=1e-6"}, false},
    };
    const std::vector<std::string> suffixes = {"_rtr.cgs", "_ht.cgs", "_nst.cgs", ".ffr",
                                               "_first.ffr", ".ies", "_circuit.txt"};
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        // A die at 0 mA: switched off, and the run succeeds.
        std::vector<std::string> arguments = small;
        arguments.insert(arguments.end(), kind.run.begin(), kind.run.end());
        if (kind.name != std::string("heat 3, far field")) {
            const std::string project = folder.File("off.kvr");
            beamrun_testing::WriteText(project, off);
            std::vector<std::string> switchedOff = arguments;
            switchedOff.push_back(project);
            const beamrun_testing::Run run = beamrun_testing::RunBeamrun(switchedOff);
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(run.output.find("failed"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("Error:"), std::string::npos) << run.output;
            EXPECT_EQ(Count(run.output, " skipped: the die is switched off (0 mA)."),
                      kind.run == std::vector<std::string>{"--heat=3"} || kind.run == std::vector<std::string>{"--heat=4"}
                          ? 1
                          : 0)
                << run.output;
        }
        // An error in a step: nothing written, the earlier results stay.
        const std::string project = folder.File("failing.kvr");
        beamrun_testing::WriteText(project, kind.heatStepError ? failing : off);
        std::map<std::string, std::string> earlier;
        for (const std::string &suffix : suffixes) {
            earlier[suffix] = "earlier " + suffix + "\n";
            beamrun_testing::WriteText(folder.File("failing" + suffix), earlier[suffix]);
        }
        arguments.insert(arguments.end(), kind.error.begin(), kind.error.end());
        arguments.push_back(project);
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(arguments);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("The run failed: "), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Results:"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Lamp figures:"), std::string::npos) << run.output;
        for (const std::string &suffix : suffixes)
            EXPECT_EQ(ReadFile(folder.File("failing" + suffix)), earlier[suffix]) << suffix;
        std::size_t files = 0;
        for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(saved).parent_path()))
            files += entry.path().filename().string().rfind("failing", 0) == 0 ||
                     entry.path().filename().string().rfind(".failing", 0) == 0;
        EXPECT_EQ(files, suffixes.size() + 1) << "a temporary or lock was left";
    }
}

// The same project run from the Solver page and by beamrun without options:
// the run settings the page saved are beamrun's, so both run the same mode
// with the same rays.
TEST_F(CutDie, SolverPageAndBeamrunRunTheSavedSettings) {
    const std::string saved = folder.File("same.kvr");
    ASSERT_NO_FATAL_FAILURE(CutTheDie(saved));
    ASSERT_NO_FATAL_FAILURE(NameTheUpperHalf("Die 2"));
    ASSERT_NO_FATAL_FAILURE(LinkTheDice());
    QWidget *page = SolverPage();
    auto *kind = Find<QComboBox>(page, "heat");
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Home);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(kind, Qt::Key_Down);
    ASSERT_EQ(kind->currentIndex(), 3);
    for (const auto &[key, value] : std::vector<std::pair<const char *, const char *>>{
             {"Nray1", "3000"}, {"Nray2", "4000"}, {"Nmesh", "10"}, {"StIter", "3"}, {"Iter", "200"}})
        TypeInto(page, key, value);
    ClickButton(page, "ButtonApply");
    messages.boxes.clear();
    ASSERT_TRUE(window.SaveProject());
    EXPECT_NE(ReadFile(saved).find("heat=3;"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(RunOnThePage(page));
    const std::string log = Log(page);
    EXPECT_EQ(Status(page), "done") << log;

    const beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", saved});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Settings: heat mode 3 (project); from the project: "), std::string::npos)
        << run.output;
    for (const char *line : {"Starting Preliminary Ray Tracing.", "Starting Steady-State Calculations.",
                             "Starting Ray Tracing."}) {
        EXPECT_EQ(Count(log, line), 1) << line;
        EXPECT_EQ(Count(run.output, line), 1) << line;
    }
    // One preliminary pass (Die 2 is switched off) and the final pass, each
    // with the same rays.
    const std::vector<std::string> rays = LinesWith(run.output, " Total rays:");
    EXPECT_EQ(rays.size(), 2u) << run.output;
    EXPECT_EQ(LinesWith(log, " Total rays:"), rays) << log;
}

}  // namespace

// The die cut by lines alone, with no circle round it, on the user's road in
// one window: the lines typed, the T's split as Check says, the new edges
// meshed and saved. Check names the cut with every piece and the cure, and
// beamrun on the saved file refuses it in the same words. A vertical cut
// cured by naming its right half: the pieces' outline then leaves the
// heterostructure's circle, and Check and beamrun both say so with the cure.
// Then, a fault a row: halves named "-" and "No Name" (one name to the run);
// the cure inside the circle before the Circuit page takes the new die; and
// "#NAME" edited by hand apart from the drawing. Each through Check, the Dice
// page's own Check, the Circuit page, Save and beamrun on the saved file.
TEST_F(CutDie, WithoutACircleCheckAndBeamrunAgree) {
    struct Row {
        const char *name;
        std::vector<std::string> lines;
        std::vector<std::array<double, 2>> ends;  // where the lines end on the die's sides
        const char *pieces;                       // "two blocks (ID=", "three blocks (ID="
        int ids;                                  // the pieces named
        std::array<double, 2> piece;              // a point inside the piece the cure names, or none
    };
    const std::vector<Row> rows = {
        {"vertical cut", {"X1=" DIE_MID " Y1=0 X2=" DIE_MID " Y2=" DIE_X}, {{DieMid, 0}, {DieMid, DieX}},
         "two blocks (ID=", 2, {0.8 * DieX, DieMid}},
        {"two level cuts",
         {"X1=0 Y1=150 X2=" DIE_X " Y2=150", "X1=0 Y1=400 X2=" DIE_X " Y2=400"},
         {{0, 150}, {DieX, 150}, {0, 400}, {DieX, 400}},
         "three blocks (ID=", 3, {-1, -1}},
    };
    const std::string circle = "Boundary with \"Heterostructure\" type must match the diameter of the circle "
                               "assigned in Active Region tab.";
    const std::string circleCure = "draw that circle round the dice and mesh the block between";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string saved = folder.File(std::string("cut ") + row.name + ".kvr");
        ASSERT_NO_FATAL_FAILURE(CutAndSave(row.lines, row.ends, saved, false));

        // Check names the cut with every piece and its cure.
        std::vector<std::string> boxes = Check();
        ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
        const std::string said = boxes[0];
        EXPECT_EQ(said.rfind(std::string("Die \"Die 1\" is cut into ") + row.pieces, 0), 0u) << said;
        EXPECT_EQ(Count(said.substr(0, said.find(')')), "ID="), row.ids) << said;
        EXPECT_NE(said.find(" on the Dice page: one die is one block. Delete the cut"), std::string::npos) << said;
        EXPECT_NE(window.statusBar()->currentMessage().toStdString(), "The project passed the check.");
        // beamrun refuses the saved file with the same words, not the circle's.
        beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", "--Nray=2000", "--Nmesh=10", saved});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("Error: " + said), std::string::npos) << run.output << "\n" << said;
        EXPECT_EQ(run.output.find(circle), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Results:"), std::string::npos) << run.output;
        if (row.piece[0] < 0)
            continue;

        // The cure followed: the right half a die of its own. Its outline now
        // has the cut's ends off the circle through the die's corners.
        ASSERT_NO_FATAL_FAILURE(RenameTheUpperHalf("Die 2", row.piece[0], row.piece[1]));
        boxes = Check();
        ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
        EXPECT_EQ(boxes[0].rfind(circle, 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find(circleCure), std::string::npos) << boxes[0];
        EXPECT_EQ(boxes[0].find("is cut into"), std::string::npos) << boxes[0];
        messages.boxes.clear();
        ASSERT_TRUE(window.SaveProject());
        run = beamrun_testing::RunBeamrun({"--no-progress", "--Nray=2000", "--Nmesh=10", saved});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("Error: " + circle), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(circleCure), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("is cut into"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Results:"), std::string::npos) << run.output;
    }

    const std::string vertical = "X1=" DIE_MID " Y1=0 X2=" DIE_MID " Y2=" DIE_X;
    const std::vector<std::array<double, 2>> verticalEnds = {{DieMid, 0}, {DieMid, DieX}};
    {
        SCOPED_TRACE("halves named \"-\" and \"No Name\"");
        // Both are no name to the run, so the die is still cut: Check, the
        // Dice page's button, the Circuit page and beamrun all say so.
        const std::string saved = folder.File("unnamed halves.kvr");
        ASSERT_NO_FATAL_FAILURE(CutAndSave({vertical}, verticalEnds, saved, false));
        ASSERT_NO_FATAL_FAILURE(RenameTheUpperHalf("-", 0.2 * DieX, DieMid));
        ASSERT_NO_FATAL_FAILURE(RenameTheUpperHalf("No Name", 0.8 * DieX, DieMid));
        const std::vector<std::string> boxes = Check();
        ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
        const std::string said = boxes[0];
        EXPECT_EQ(said.rfind("Die \"No Name\" is cut into two blocks (ID=", 0), 0u) << said;
        EXPECT_EQ(CheckTheDicePage(), boxes);
        for (const std::string &die : CircuitDice()) {
            EXPECT_NE(die.find("<No Name>"), std::string::npos) << die;
            EXPECT_NE(die.find(" - cut into two blocks (ID="), std::string::npos) << die;
        }
        messages.boxes.clear();
        ASSERT_TRUE(window.SaveProject());
        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--Nray=2000", "--Nmesh=10", saved});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("Error: " + said), std::string::npos) << run.output << "\n" << said;
    }
    {
        SCOPED_TRACE("cured inside the circle, the Circuit page not shown");
        // The right half named a die of its own: the rename is the edit, and
        // the die list follows it for Check, the save and the run alike; the
        // Circuit page shown afterwards changes nothing.
        const std::string saved = folder.File("cured in circle.kvr");
        ASSERT_NO_FATAL_FAILURE(CutAndSave({vertical}, verticalEnds, saved, true));
        ASSERT_NO_FATAL_FAILURE(RenameTheUpperHalf("Die 2", 0.8 * DieX, DieMid));
        EXPECT_TRUE(window.IsModified());
        EXPECT_EQ(CheckTheDicePage(), std::vector<std::string>{"Check geometry successful. The outline of the dice is "
                                                              "measured against the lamp's heterostructure by the "
                                                              "project's Check."});
        EXPECT_EQ(Check(), std::vector<std::string>{});
        EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), "The project passed the check.");
        messages.boxes.clear();
        ASSERT_TRUE(window.SaveProject());
        EXPECT_FALSE(window.IsModified());
        const std::string written = ReadFile(saved);
        EXPECT_NE(written.find("\nNblock=2"), std::string::npos) << written;
        EXPECT_NE(written.find("Name=Die 2;"), std::string::npos) << written;
        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--Nray=2000", "--Nmesh=10", saved});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Different number of LEDs"), std::string::npos) << run.output;
        const std::vector<std::string> dice = CircuitDice();
        ASSERT_EQ(dice.size(), 2u);
        EXPECT_NE(dice[1].find("\"Die 2\""), std::string::npos) << dice[1];
        EXPECT_FALSE(window.IsModified());
        EXPECT_EQ(Check(), std::vector<std::string>{});
        messages.boxes.clear();
        ASSERT_TRUE(window.SaveProject());
        EXPECT_EQ(ReadFile(saved), written);

        // "#NAME" edited by hand apart from the drawing's name: the window and
        // beamrun both say so with its line and take the drawing's; a trailing
        // blank is the same name to both.
        const std::string &text = written;
        const std::size_t at = text.find("#NAME Die 2");
        ASSERT_NE(at, std::string::npos);
        const std::string line = std::to_string(1 + Count(text.substr(0, at), "\n"));
        for (const auto &[edit, said] : std::vector<std::pair<std::string, std::string>>{
                 {"#NAME Die 3", "Section %BLOCKS, line " + line + ": #NAME gives block 3 \"Die 3\", the drawing "
                                 "(%ActiveGeometry) \"Die 2\"; %ActiveGeometry is taken over %BLOCKS, and the next "
                                 "save writes the drawing's name here."},
                 {"#NAME Die 2 ", ""}}) {
            SCOPED_TRACE(edit);
            const std::string edited = folder.File("hand named.kvr");
            beamrun_testing::WriteText(edited, ReplacedOnce(text, "#NAME Die 2", edit));
            messages.boxes.clear();
            ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(edited)));
            std::string opened;
            for (const std::string &box : messages.boxes)
                opened += box + "\n";
            if (said.empty())
                EXPECT_EQ(opened.find("#NAME"), std::string::npos) << opened;
            else
                EXPECT_NE(opened.find(said), std::string::npos) << opened;
            EXPECT_EQ(Check(), std::vector<std::string>{});
            const beamrun_testing::Run run =
                beamrun_testing::RunBeamrun({"--no-progress", "--Nray=2000", "--Nmesh=10", edited});
            EXPECT_EQ(run.status, 0) << run.output;
            if (said.empty())
                EXPECT_EQ(run.output.find("#NAME"), std::string::npos) << run.output;
            else
                EXPECT_NE(run.output.find("Warning: " + said), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("Differnent name"), std::string::npos) << run.output;
        }
    }
}

// The die inside a ring whose outer circle is 5 % wider than the lamp's
// heterostructure: the Dice page cannot see the lamp, but the project's Check
// measures the outline against the lamp's radius as beamrun does, and both
// refuse it; at the heterostructure's radius both pass it.
TEST_F(CutDie, TheOutlineIsMeasuredAgainstTheLampsHeterostructure) {
    for (const char *radius : {"420", "400"}) {
        SCOPED_TRACE(radius);
        const bool wide = std::string(radius) == "420";
        const std::string saved = folder.File(std::string("ring ") + radius + ".kvr");
        dialogs.answer = MrNo;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        editor = ShowPage(window, 2, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        EditorPageByClick(editor, 0);
        for (const char *angles : {"A1=-45 A2=45", "A1=45 A2=135", "A1=135 A2=225", "A1=225 A2=315"})
            ASSERT_NO_FATAL_FAILURE(TypeNewObject(
                "Arc", (std::string("Xc=" DIE_MID " Yc=" DIE_MID " R=") + radius + " " + angles).c_str()));
        const DrawingView gridsView(editor, EditorPageByClick(editor, 2));
        gridsView.Click(DieMid, 0);
        Press(editor, "RadioButtonEdgesEmpty");
        Press(editor, "SpeedButtonNParts5");
        EditorPageByClick(editor, 0);
        messages.boxes.clear();
        ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));

        const std::vector<std::string> boxes = Check();
        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--Nray=2000", "--Nmesh=10", saved});
        const std::string circle = "Boundary with \"Heterostructure\" type must match the diameter of the circle "
                                   "assigned in Active Region tab.";
        if (wide) {
            ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
            EXPECT_EQ(boxes[0].rfind(circle, 0), 0u) << boxes[0];
            EXPECT_NE(boxes[0].find(" lies 420 from the centre of the dice, off the circle of radius 400, the lamp's "
                                    "heterostructure's."),
                      std::string::npos)
                << boxes[0];
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find("Error: " + circle), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{});
            EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), "The project passed the check.");
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(run.output.find(circle), std::string::npos) << run.output;
        }
    }
}
