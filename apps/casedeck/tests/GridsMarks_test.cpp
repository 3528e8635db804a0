// The Grids page's matching marks as one state: random sequences of what a user
// does with them (mark, unmark, Apply, Cancel, a sub-mode switch, the editor's
// tabs, the host's tabs, Save, Undo and Redo, the questions answered each way)
// run in the real casedeck on a copy of the example lamp, against a small
// reference model of the marks. After every step the file, the page and the
// change mark say what the model says, and Check finds a grid for every block.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QAction>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>

#include <array>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace shell_testing;

namespace {

// Edges shared by two blocks of the example lamp, by id, with a point on each (mm, y up):
// lens and encapsulant (two), two encapsulant blocks, encapsulant and phosphor.
struct SharedEdge {
    int id;
    double x, y;
};
constexpr std::array<SharedEdge, 4> Edges{{{29, 0.29, 1.0}, {30, 1.04, 1.0}, {27, 0.494, 0.6}, {24, 0.2, 0.2}}};

enum Answer { Apply = 1, Discard = 2, Cancel = 3 };
const char *MarksQuestion = "Matching marks on the Grids page wait for Apply.\n\nApply them? [Apply|Discard|Cancel]";

using Marks = std::set<int>;

std::string Section(const std::string &text, const std::string &name) {
    const std::size_t from = text.find(name + "\r\n");
    return from == std::string::npos ? std::string() : text.substr(from, text.find("%END", from) - from);
}

// The edges the file marks "Matched Grid Required" (the lamp's lines).
Marks FileMarks(const std::string &text) {
    Marks marks;
    static const std::regex line(R"(Line#\d+=(\d+) \d+ \d+ \d+ \d+ \d+ ([YN]))");
    const std::string geometry = Section(text, "%Geometry");
    for (auto it = std::sregex_iterator(geometry.begin(), geometry.end(), line); it != std::sregex_iterator(); ++it)
        if ((*it)[2] == "Y") marks.insert(std::stoi((*it)[1]));
    return marks;
}

// The lamp's blocks that the file's grids section leaves without a grid.
std::vector<std::string> BlocksWithoutGrid(const std::string &text) {
    std::vector<std::string> missing;
    const std::string blocks = Section(text, "%BLOCKS"), grids = Section(text, "%GRIDS");
    static const std::regex block(R"(#BLOCK_(\d+))");
    int n = 0;
    for (auto it = std::sregex_iterator(blocks.begin(), blocks.end(), block); it != std::sregex_iterator(); ++it, ++n)
        if (grids.find("%GRID" + (*it)[1].str() + "\r\n") == std::string::npos) missing.push_back((*it)[1]);
    if (n == 0) missing.push_back("no blocks");
    return missing;
}

std::string Text(const Marks &marks) {
    std::string text;
    for (int id : marks) text += std::to_string(id) + " ";
    return text;
}

// The marks as a user sees and keeps them.
struct Model {
    Marks applied, shown;
    bool waiting = false;  // the page's Apply and Cancel are enabled
    bool changed = false;  // changes since the last save
    Marks inFile;
    // The applied states Undo and Redo walk, with the cells each showed ("?":
    // not seen yet).
    std::vector<std::pair<Marks, std::string>> history;
    std::size_t at = 0;

    void Settle(Answer answer, const std::string &cellsAfter) {
        if (!waiting || answer == Cancel) return;
        if (answer == Apply) ApplyShown(cellsAfter);
        shown = applied;
        waiting = false;
    }
    void ApplyShown(const std::string &cellsAfter) {
        applied = shown;
        waiting = false;
        changed = true;
        history.resize(at + 1);
        history.emplace_back(applied, cellsAfter);
        ++at;
    }
};

class GridsMarksTest : public ExampleOnLampEditor<> {
  protected:
    // The Grids page on "Mismatched Edges", fitted; nothing selected.
    void ToMismatchedEdges() {
        EditorPageByClick(editor, 2);
        Press(editor, "TabMismatchedEdges");
        QTest::mouseClick(Find<QAbstractButton>(editor, "SpeedButtonShowAll"), Qt::LeftButton);
    }
    DrawingView View() { return DrawingView(editor, Find<QWidget>(editor, "PaintBoxGrid")); }
    int EditorTab() { return Find<QTabWidget>(editor, "PageControl")->currentIndex(); }
    QString Cells() { return Find<QLabel>(editor, "LabelTotalCells")->text(); }
    bool Waits() { return Find<QAbstractButton>(editor, "BitBtnApplyMatching")->isEnabled(); }
    // The mark shown on an edge: clicked once to select it, once to let it go.
    bool ShownMark(const SharedEdge &edge) {
        const DrawingView view = View();
        view.Click(edge.x, edge.y);
        auto *required = Find<QRadioButton>(editor, "RadioButtonMatchedRequired");
        auto *allowed = Find<QRadioButton>(editor, "RadioButtonMismatchedAllowed");
        EXPECT_TRUE(required->isEnabled()) << "edge " << edge.id << " selected";
        EXPECT_NE(required->isChecked(), allowed->isChecked()) << "edge " << edge.id;
        const bool marked = required->isChecked();
        view.Click(edge.x, edge.y);
        EXPECT_FALSE(required->isEnabled()) << "edge " << edge.id << " let go";
        return marked;
    }
    void SetMark(const SharedEdge &edge, bool required) {
        const DrawingView view = View();
        view.Click(edge.x, edge.y);
        Press(editor, required ? "RadioButtonMatchedRequired" : "RadioButtonMismatchedAllowed");
        view.Click(edge.x, edge.y);
    }
    int HostTab(int pageType) {
        for (int i = 0; i < window.Tabs()->count(); ++i)
            if (CasedeckWindow::PageTypes[i] == pageType) return i;
        return -1;
    }
    void ClickHostTab(int pageType) {
        QTabBar *bar = window.Tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(HostTab(pageType)).center());
        QApplication::processEvents();
    }
    // What the page, the file and Check say, against the model.
    void Compare(const Model &model, const std::string &fileBefore, bool saved) {
        EXPECT_EQ(EditorTab(), 2);
        Marks shown;
        for (const SharedEdge &edge : Edges)
            if (ShownMark(edge)) shown.insert(edge.id);
        EXPECT_EQ(Text(shown), Text(model.shown)) << "the marks shown";
        EXPECT_EQ(Waits(), model.waiting);
        EXPECT_EQ(window.IsModified(), model.changed || model.waiting) << "the change mark";
        EXPECT_FALSE(Cells().isEmpty());

        const std::string file = ReadFile(project);
        if (!saved) {
            EXPECT_TRUE(file == fileBefore) << "the file changed without a save";
        }
        EXPECT_EQ(Text(FileMarks(file)), Text(model.inFile)) << "the file's marks";
        EXPECT_EQ(BlocksWithoutGrid(file), std::vector<std::string>{}) << "the file's grids";

        // The page's grids are the applied marks' grids: Check finds every block meshed.
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), "The project passed the check.");
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
    }

    // Runs the steps of the seed on the window and the model as they are.
    void RunSequence(Model &model, unsigned seed, int nSteps);
    // The model of the project as opened, the page on "Mismatched Edges".
    Model Start() {
        ToMismatchedEdges();
        Model model;
        model.inFile = FileMarks(ReadFile(project));
        model.applied = model.shown = model.inFile;
        model.history.emplace_back(model.applied, Cells().toStdString());
        Compare(model, ReadFile(project), false);
        return model;
    }
};

void GridsMarksTest::RunSequence(Model &model, unsigned seed, int nSteps) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };

    enum Step { Mark, Unmark, ApplyButton, CancelButton, SubMode, EditorTabs, HostTabs, Save, UndoStep, RedoStep };
    const char *names[] = {"mark", "unmark", "Apply", "Cancel", "sub-mode", "editor's tab", "host's tab", "Save",
                           "Undo", "Redo"};
    const int weights[] = {5, 3, 2, 1, 2, 2, 2, 2, 1, 1};
    std::vector<Step> deck;
    for (int s = 0; s < 10; ++s)
        for (int k = 0; k < weights[s]; ++k) deck.push_back(Step(s));

    for (int n = 0; n < nSteps; ++n) {
        const Step step = deck[std::size_t(pick(int(deck.size())))];
        const SharedEdge &edge = Edges[std::size_t(pick(int(Edges.size())))];
        const Answer answer = Answer(pick(3) + 1);
        std::ostringstream trace;
        trace << "seed " << seed << ", step " << n << ": " << names[step];
        if (step == Mark || step == Unmark) trace << " " << edge.id;
        if (model.waiting && step >= EditorTabs && step <= UndoStep) trace << ", answer " << answer;
        SCOPED_TRACE(trace.str());
        const std::string fileBefore = ReadFile(project);
        const std::string cellsBefore = Cells().toStdString();
        dialogs.boxes.clear();
        messages.boxes.clear();
        dialogs.buttonAnswer = answer;
        std::vector<std::string> asked;
        if (model.waiting && step >= EditorTabs && step <= RedoStep) asked.push_back(MarksQuestion);
        bool saved = false;

        switch (step) {
        case Mark:
        case Unmark:
            SetMark(edge, step == Mark);
            if (step == Mark)
                model.shown.insert(edge.id);
            else
                model.shown.erase(edge.id);
            model.waiting = true;
            break;
        case ApplyButton:
            if (!model.waiting) continue;
            Press(editor, "BitBtnApplyMatching");
            model.ApplyShown(Cells().toStdString());
            break;
        case CancelButton:
            if (!model.waiting) continue;
            Press(editor, "BitBtnCancelMatching");
            model.shown = model.applied;
            model.waiting = false;
            break;
        case SubMode:
            Press(editor, "TabGridByEdges");
            Press(editor, "TabMismatchedEdges");
            model.shown = model.applied;
            model.waiting = false;
            break;
        case EditorTabs:
        case UndoStep:
        case RedoStep: {
            // The editor's Geometry tab, where Undo and Redo are, and back.
            EditorPageByClick(editor, 0);
            const bool left = EditorTab() == 0;
            EXPECT_EQ(left, !model.waiting || answer != Cancel);
            if (left) model.Settle(answer, "?");
            if (left && step != EditorTabs) {
                auto *button = Find<QAbstractButton>(editor, step == UndoStep ? "SpeedButtonUndo" : "SpeedButtonRedo");
                const bool can = step == UndoStep ? model.at > 0 : model.at + 1 < model.history.size();
                EXPECT_EQ(button->isEnabled(), can);
                if (can && button->isEnabled()) {
                    Press(editor, step == UndoStep ? "SpeedButtonUndo" : "SpeedButtonRedo");
                    model.at = step == UndoStep ? model.at - 1 : model.at + 1;
                    model.applied = model.shown = model.history[model.at].first;
                    model.changed = true;
                }
            }
            if (left) ToMismatchedEdges();
            break;
        }
        case HostTabs: {
            ClickHostTab(4);
            const bool left = window.Tabs()->currentIndex() != HostTab(1);
            EXPECT_EQ(left, !model.waiting || answer != Cancel);
            if (left) {
                ClickHostTab(1);
                model.Settle(answer, "?");
            }
            break;
        }
        case Save:
            window.findChild<QAction *>("ActionSave")->trigger();
            if (model.waiting && answer == Cancel) break;
            model.Settle(answer, "?");
            model.inFile = model.applied;
            model.changed = false;
            saved = true;
            break;
        }
        QApplication::processEvents();
        EXPECT_EQ(dialogs.boxes, asked);
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        // The cells shown: those of the applied state; unknown ones are learnt now.
        std::string &cells = model.history[model.at].second;
        if (cells == "?") cells = Cells().toStdString();
        if (step != ApplyButton) {
            EXPECT_EQ(Cells().toStdString(), cells) << "cells before: " << cellsBefore;
        }
        ASSERT_NO_FATAL_FAILURE(Compare(model, fileBefore, saved));
        if (HasFailure()) return;
    }
}

}  // namespace

TEST_F(GridsMarksTest, RandomSequencesKeepTheMarksTheGridsAndTheFileOne) {
    Model model = Start();
    ASSERT_FALSE(HasFailure());
    // Seeds one after another in one window: each meets the state the last left.
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        ASSERT_NO_FATAL_FAILURE(RunSequence(model, seed, 40));
        if (HasFailure()) return;
    }
}

// A seed on the project as opened, alone.
TEST_F(GridsMarksTest, ASequenceOnTheProjectAsOpened) {
    Model model = Start();
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(RunSequence(model, 7, 40));
}

// The sequence the fault was found by: a mark left waiting and dropped by a
// sub-mode switch kept the grids made for it, so Check found none for the lens
// and the encapsulant beside it, and the save wrote none.
TEST_F(GridsMarksTest, AMarkDroppedByASubModeSwitchKeepsTheGrids) {
    ASSERT_NO_FATAL_FAILURE(ToMismatchedEdges());
    const std::string before = ReadFile(project);
    const QString cells = Cells();
    SetMark(Edges[0], true);
    Press(editor, "TabGridByEdges");
    EXPECT_EQ(Cells().toStdString(), cells.toStdString());
    Press(editor, "TabMismatchedEdges");
    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), "The project passed the check.");
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
    EXPECT_FALSE(window.IsModified());
    EXPECT_FALSE(ShownMark(Edges[0]));
    ASSERT_TRUE(window.SaveProject());
    EXPECT_EQ(BlocksWithoutGrid(ReadFile(project)), std::vector<std::string>{});
    EXPECT_EQ(FileMarks(ReadFile(project)), FileMarks(before));
}

// Intervals typed on the Grids page and not applied meet the editor's own tabs
// as they meet the host's: the question, and the answer kept (Cancel keeps the
// page and the typing, Discard shows the held count again, Apply applies it).
TEST_F(GridsMarksTest, IntervalsTypedAreSettledByTheEditorsTabs) {
    const char *question = "Grid parameters typed on the Grids page wait for Apply.\n\nApply them? [Apply|Discard|Cancel]";
    const auto intervals = [&] { return Find<QLineEdit>(editor, "EditNParts"); };
    const std::string token = " 29 7 1.0000000000 S 7 1.0000000000 S ";
    for (Answer answer : {Cancel, Discard, Apply}) {
        SCOPED_TRACE(answer);
        EditorPageByClick(editor, 2);
        Press(editor, "TabGridByEdges");
        View().Click(Edges[0].x, Edges[0].y);
        const QString held = intervals()->text();
        ASSERT_FALSE(held.isEmpty());
        ASSERT_NE(held, "7");
        intervals()->setFocus();
        intervals()->selectAll();
        QTest::keyClicks(intervals(), "7");
        ASSERT_TRUE(window.IsModified());
        dialogs.boxes.clear();
        dialogs.buttonAnswer = answer;
        EditorPageByClick(editor, 0);
        EXPECT_EQ(dialogs.boxes, std::vector<std::string>{question});
        EXPECT_EQ(EditorTab(), answer == Cancel ? 2 : 0);
        EXPECT_EQ(window.IsModified(), answer != Discard);
        if (answer == Cancel) {
            EXPECT_EQ(intervals()->text(), "7");
            // Dropped as the page's own edit is: the value held comes back.
            libraries.settlePendingEdit(0);
            EXPECT_EQ(intervals()->text(), held);
            EXPECT_FALSE(window.IsModified());
            continue;
        }
        ASSERT_TRUE(window.SaveProject());
        EXPECT_EQ(ReadFile(project).find(token) != std::string::npos, answer == Apply);
        EXPECT_EQ(BlocksWithoutGrid(ReadFile(project)), std::vector<std::string>{});
    }
}
