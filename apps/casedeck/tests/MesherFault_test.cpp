// A mesh generator that fails in the real casedeck: this program's folder holds
// a stand-in for it that ends as the environment says (a signal, an exit status,
// words on its standard error), while every library is the real one. Every box
// that speaks of the failed grid gives the generator's reason, and intervals
// applied before the failed grid are the document's, not an edit that waits.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <cstdlib>
#include <string>
#include <vector>

using namespace shell_testing;

namespace {

// An edge between the lens and the encapsulant of the example lamp (mm, y up).
constexpr double EdgeX = 0.29, EdgeY = 1.0;
const char *IntervalsQuestion =
    "Grid parameters typed on the Grids page wait for Apply.\n\nApply them? [Apply|Discard|Cancel]";

// How the stand-in ends, set for one scope.
class MesherEnds {
  public:
    MesherEnds(const char *variable, const char *value, const char *said = nullptr) : variable(variable) {
        ::setenv(variable, value, 1);
        if (said)
            ::setenv("FAKE_MESHER_STDERR", said, 1);
    }
    ~MesherEnds() {
        ::unsetenv(variable);
        ::unsetenv("FAKE_MESHER_STDERR");
    }

  private:
    const char *variable;
};

class MesherFault : public ExampleOnLampEditor<> {
  protected:

    QLineEdit *Intervals() { return Find<QLineEdit>(editor, "EditNParts"); }
    // The edge selected on "Grid by Edges" and a count typed for it.
    void TypeIntervals(const char *count) {
        EditorPageByClick(editor, 2);
        Press(editor, "TabGridByEdges");
        DrawingView(editor, Find<QWidget>(editor, "PaintBoxGrid")).Click(EdgeX, EdgeY);
        ASSERT_FALSE(Intervals()->text().isEmpty());
        Intervals()->setFocus();
        Intervals()->selectAll();
        QTest::keyClicks(Intervals(), count);
    }

    // Intervals that the generator cannot mesh, saved without the lens's grid
    // as the question offers, and the project opened again.
    void SaveWithoutTheLensGridAndReopen() {
        const MesherEnds ends("FAKE_MESHER_SIGNAL", "9");
        ASSERT_NO_FATAL_FAILURE(TypeIntervals("7"));
        Press(editor, "BitBtnApply");
        dialogs.buttonAnswer = 1;
        ASSERT_TRUE(window.SaveProject());
        dialogs.buttonAnswer = 2;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        ASSERT_FALSE(window.IsModified());
        ASSERT_FALSE(window.isWindowModified());
    }
};

// The reason the launch gives reaches the Grids page's two boxes, Check's
// "Grids" box and the save's question, for each way the generator can end;
// the cases run one after another in one window.
TEST_F(MesherFault, EveryBoxOfAFailedGridGivesTheGeneratorsReason) {
    struct Case {
        const char *name, *variable, *value, *said, *count;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a signal", "FAKE_MESHER_SIGNAL", "9", nullptr, "7", "the grid generator was ended by signal 9."},
        {"an exit status", "FAKE_MESHER_STATUS", "3", nullptr, "8", "the grid generator ended with exit status 3."},
        {"its own words", "FAKE_MESHER_STATUS", "1", "trimoraw: out of memory\n", "9",
         "the grid generator says: out of memory"},
    };
    const std::string file = ReadFile(project);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MesherEnds ends(c.variable, c.value, c.said);
        ASSERT_NO_FATAL_FAILURE(TypeIntervals(c.count));
        messages.boxes.clear();
        Press(editor, "BitBtnApply");
        // The launch's box, then the page's.
        ASSERT_EQ(messages.boxes.size(), 2u) << testing::PrintToString(messages.boxes);
        std::string launch = c.reason;
        launch[0] = 'T';
        EXPECT_EQ(messages.boxes[0], "Can not create grid.\n" + launch);
        EXPECT_NE(messages.boxes[1].find("grid creation failed.\n"), std::string::npos) << messages.boxes[1];
        EXPECT_NE(messages.boxes[1].find("): " + c.reason), std::string::npos) << messages.boxes[1];

        // Check meshes again, as does the save; each says why once more.
        for (int i = 0; i < 2; ++i) {
            messages.boxes.clear();
            window.findChild<QAction *>("ActionCheck")->trigger();
            ASSERT_EQ(messages.boxes.size(), 1u) << testing::PrintToString(messages.boxes);
            EXPECT_NE(messages.boxes[0].find("): " + c.reason), std::string::npos) << messages.boxes[0];
            EXPECT_NE(messages.boxes[0].find(" no grid: "), std::string::npos) << messages.boxes[0];
        }
        dialogs.boxes.clear();
        dialogs.buttonAnswer = 2;
        EXPECT_FALSE(window.SaveProject());
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].rfind("Save without the grid", 0), 0u) << dialogs.boxes[0];
        EXPECT_NE(dialogs.boxes[0].find("): " + c.reason), std::string::npos) << dialogs.boxes[0];
        EXPECT_NE(dialogs.boxes[0].find("[Save|Cancel]"), std::string::npos) << dialogs.boxes[0];
        EXPECT_EQ(dialogs.boxes[0].find("gave no grid it could use"), std::string::npos) << dialogs.boxes[0];
        EXPECT_EQ(ReadFile(project), file);
    }
}

// Intervals applied and then not meshed are the document's: nothing waits for
// Apply, the save keeps them, and a Discard of a later typing shows them again.
TEST_F(MesherFault, IntervalsOfAFailedGridAreNoEditThatWaits) {
    const MesherEnds ends("FAKE_MESHER_STATUS", "3");
    ASSERT_NO_FATAL_FAILURE(TypeIntervals("7"));
    Press(editor, "BitBtnApply");
    ASSERT_EQ(messages.boxes.size(), 2u) << testing::PrintToString(messages.boxes);
    EXPECT_EQ(Intervals()->text(), "7");
    EXPECT_TRUE(window.IsModified());
    // Another page asks nothing: the count is applied.
    dialogs.boxes.clear();
    EditorPageByClick(editor, 0);
    EXPECT_EQ(dialogs.boxes, std::vector<std::string>{});

    // Saved without the grids, as the question offers: the file holds the count.
    dialogs.buttonAnswer = 1;
    messages.boxes.clear();
    ASSERT_TRUE(window.SaveProject());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].rfind("Save without the grid", 0), 0u) << dialogs.boxes[0];
    EXPECT_NE(ReadFile(project).find(" 29 7 1.0000000000 S 7 1.0000000000 S "), std::string::npos);
    EXPECT_FALSE(window.IsModified());

    // A later typing discarded: the count the document holds comes back.
    ASSERT_NO_FATAL_FAILURE(TypeIntervals("9"));
    dialogs.boxes.clear();
    dialogs.buttonAnswer = 2;
    EditorPageByClick(editor, 0);
    EXPECT_EQ(dialogs.boxes, std::vector<std::string>{IntervalsQuestion});
    EXPECT_FALSE(window.IsModified());
    EditorPageByClick(editor, 2);
    Press(editor, "TabGridByEdges");
    DrawingView(editor, Find<QWidget>(editor, "PaintBoxGrid")).Click(EdgeX, EdgeY);
    EXPECT_EQ(Intervals()->text(), "7");
}

// Check on a project saved without a failed grid is no change: no mark, and
// Run asks no save first (it refuses the blocks without a grid at once).
TEST_F(MesherFault, CheckOfAFailedGridIsNoChange) {
    ASSERT_NO_FATAL_FAILURE(SaveWithoutTheLensGridAndReopen());
    const std::string file = ReadFile(project);
    const MesherEnds ends("FAKE_MESHER_SIGNAL", "9");
    for (int i = 0; i < 2; ++i) {
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        ASSERT_EQ(messages.boxes.size(), 1u) << testing::PrintToString(messages.boxes);
        EXPECT_NE(messages.boxes[0].find(" no grid: "), std::string::npos) << messages.boxes[0];
        EXPECT_FALSE(window.IsModified());
        EXPECT_FALSE(window.isWindowModified());
    }
    QWidget *page = ShowPage(window, 10, "SolverPage");
    messages.boxes.clear();
    ClickButton(page, "ButtonRun");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find<QPushButton>(page, "ButtonRun")->isEnabled(); }));
    for (const std::string &box : messages.boxes)
        EXPECT_EQ(box.find("Save the project before the run?"), std::string::npos) << box;
    EXPECT_EQ(Find<QLabel>(page, "LabelStatus")->text().toStdString(), "not run: blocks have no grid");
    EXPECT_FALSE(window.IsModified());
    EXPECT_EQ(ReadFile(project), file);
}

// Run on a file saved without a grid, after an edit, answered No (the file as
// saved is run): refused by the page, as the shown drawings are, whatever the
// drawings in memory hold; nothing is begun and nothing written.
TEST_F(MesherFault, RunOfTheFileAsSavedRefusesItsBlocksWithoutAGrid) {
    ASSERT_NO_FATAL_FAILURE(SaveWithoutTheLensGridAndReopen());
    const std::string file = ReadFile(project);
    QWidget *page = ShowPage(window, 10, "SolverPage");
    TypeInto(page, "Nray", "3000");
    messages.boxes.clear();
    messages.answer = DlgResultNo;
    ClickButton(page, "ButtonRun");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find<QPushButton>(page, "ButtonRun")->isEnabled(); }));
    messages.answer = DlgResultOk;
    // Whatever box comes first, the save question was answered No and the
    // page refused the file's blocks without a grid.
    bool asked = false;
    for (const std::string &box : messages.boxes)
        asked = asked || box.rfind("Save the project before the run?", 0) == 0;
    EXPECT_TRUE(asked) << testing::PrintToString(messages.boxes);
    const std::string log = Find<QTextEdit>(page, "Log")->toPlainText().toStdString();
    EXPECT_EQ(Find<QLabel>(page, "LabelStatus")->text().toStdString(), "not run: blocks have no grid") << log;
    EXPECT_NE(log.find("Grid in 1 block not found: \"Lens\" (ID="), std::string::npos) << log;
    EXPECT_EQ(log.find("Error: Grid"), std::string::npos) << log;
    EXPECT_EQ(log.find("Starting Ray Tracing."), std::string::npos) << log;
    EXPECT_EQ(ReadFile(project), file);
    EXPECT_TRUE(window.IsModified());
}

// A grid in "%GRIDS" damaged by hand, opened while the generator cannot mesh
// the block again: the open names the damage, and the save asks before it
// goes without the grid the file held, with the generator's reason. Cancel
// leaves the file as it is; Save writes the project without the lens's grid.
TEST_F(MesherFault, ADamagedGridThatCannotBeMeshedAgainIsAskedForAtSave) {
    const std::string example = ReadFile(project);
    const std::string count = "%GRID2\r\npoints=81\r\n";
    const std::size_t at = example.find(count);
    ASSERT_NE(at, std::string::npos);
    std::string damaged = example;
    damaged.replace(at, count.size(), "%GRID2\r\npoints=82\r\n");
    const std::string file = folder.File("damaged grid.kvr");
    hub_testing::WriteBytes(file, damaged);

    const MesherEnds ends("FAKE_MESHER_STATUS", "3");
    messages.boxes.clear();
    dialogs.boxes.clear();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
    ASSERT_EQ(messages.boxes.size(), 1u) << testing::PrintToString(messages.boxes);
    EXPECT_NE(messages.boxes[0].find("Invalid end of point section. Section %GRIDS, line "), std::string::npos)
        << messages.boxes[0];
    EXPECT_NE(messages.boxes[0].find("The grid of \"Lens\" (ID=2) is taken as missing"), std::string::npos)
        << messages.boxes[0];
    EXPECT_FALSE(window.IsModified());

    for (const int answer : {2, 1}) {
        SCOPED_TRACE(answer == 2 ? "Cancel" : "Save");
        messages.boxes.clear();
        dialogs.boxes.clear();
        dialogs.buttonAnswer = answer;
        EXPECT_EQ(window.SaveProject(), answer == 1);
        ASSERT_EQ(dialogs.boxes.size(), 1u) << testing::PrintToString(dialogs.boxes);
        EXPECT_EQ(dialogs.boxes[0].rfind("Save without the grid of 1 block?\n\"Lens\" (ID=2).\n", 0), 0u)
            << dialogs.boxes[0];
        EXPECT_NE(dialogs.boxes[0].find("the grid generator ended with exit status 3."), std::string::npos)
            << dialogs.boxes[0];
        if (answer == 2) {
            EXPECT_TRUE(ReadFile(file) == damaged);
        }
    }
    const std::string saved = ReadFile(file);
    EXPECT_EQ(saved.find("%GRID2\r\n"), std::string::npos);
    EXPECT_NE(saved.find("%GRID3\r\n"), std::string::npos);
    EXPECT_FALSE(window.IsModified());
}

}  // namespace
