// Outlines inside the example lamp's lens that touch other objects, typed in
// "New object" of the real casedeck as lines, as closed polylines starting at
// each corner and as open polylines: the blocks, Check's verdict and beamrun's
// figures on the saved project agree with the same outline drawn in lines. A
// polyline meets other objects only at its ends; drawn from another corner,
// Check refuses it and names the objects it marked. The rows run one after
// another in one window.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace shell_testing;

namespace {

struct Object {
    const char *kind;  // as "New object" lists it
    const char *text;
};

struct Row {
    const char *name;
    std::vector<Object> objects;
    bool clean;  // Check passes; else the refusal with the marked objects
    const char *refusal = "Crossing objects found.";
    const char *touched = nullptr;  // an object the refusal marks besides the row's own
};

struct Drawing {
    const char *name;
    std::vector<Row> rows;  // the first in lines, the reference when it passes
    std::vector<std::pair<double, double>> inside;  // a point inside each new block
};

// The triangle of the issue, its first corner on the lens's corner where the
// dome meets the side (1.5, 1.2).
const Object TriangleSides[] = {{"Line", "X1=1.5 Y1=1.2 X2=1.3 Y2=1.2"},
                                {"Line", "X1=1.3 Y1=1.2 X2=1.3 Y2=1.4"},
                                {"Line", "X1=1.3 Y1=1.4 X2=1.5 Y2=1.2"}};
// Two squares sharing the corner (0.7, 1.8), inside the lens.
const Object LeftSquareSides[] = {{"Line", "X1=0.7 Y1=1.8 X2=0.4 Y2=1.8"},
                                  {"Line", "X1=0.4 Y1=1.8 X2=0.4 Y2=1.5"},
                                  {"Line", "X1=0.4 Y1=1.5 X2=0.7 Y2=1.5"},
                                  {"Line", "X1=0.7 Y1=1.5 X2=0.7 Y2=1.8"}};
const Object RightSquareSides[] = {{"Line", "X1=0.7 Y1=1.8 X2=1.0 Y2=1.8"},
                                   {"Line", "X1=1.0 Y1=1.8 X2=1.0 Y2=2.0"},
                                   {"Line", "X1=1.0 Y1=2.0 X2=0.7 Y2=2.0"},
                                   {"Line", "X1=0.7 Y1=2.0 X2=0.7 Y2=1.8"}};
const Object LeftSquare = {"PoliLine", "X1=0.7 Y1=1.8 X2=0.4 Y2=1.8 X3=0.4 Y3=1.5 X4=0.7 Y4=1.5 X5=0.7 Y5=1.8"};
const Object RightSquare = {"PoliLine", "X1=0.7 Y1=1.8 X2=1.0 Y2=1.8 X3=1.0 Y3=2.0 X4=0.7 Y4=2.0 X5=0.7 Y5=1.8"};
// A half disc right of the shared corner: its arc over the top and its chord.
const Object HalfDisc[] = {{"Arc", "Xc=0.85 Yc=1.8 R=0.15 A1=0 A2=180"}, {"Line", "X1=0.7 Y1=1.8 X2=1.0 Y2=1.8"}};

std::vector<Object> Join(std::initializer_list<std::vector<Object>> parts) {
    std::vector<Object> all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
template <std::size_t N>
std::vector<Object> All(const Object (&objects)[N]) {
    return std::vector<Object>(objects, objects + N);
}

const std::vector<Drawing> &Drawings() {
    static const std::vector<Drawing> drawings = {
        {"a triangle on the lens's corner",
         {{"in lines", All(TriangleSides), true},
          {"one closed polyline from the lens's corner",
           {{"PoliLine", "X1=1.5 Y1=1.2 X2=1.3 Y2=1.2 X3=1.3 Y3=1.4 X4=1.5 Y4=1.2"}}, true},
          {"one closed polyline from its second corner",
           {{"PoliLine", "X1=1.3 Y1=1.2 X2=1.3 Y2=1.4 X3=1.5 Y3=1.2 X4=1.3 Y4=1.2"}}, false},
          {"one closed polyline from its third corner",
           {{"PoliLine", "X1=1.3 Y1=1.4 X2=1.5 Y2=1.2 X3=1.3 Y3=1.2 X4=1.3 Y4=1.4"}}, false},
          {"an open polyline from the lens's corner and a line",
           {{"PoliLine", "X1=1.5 Y1=1.2 X2=1.3 Y2=1.2 X3=1.3 Y3=1.4"}, TriangleSides[2]}, true}},
         {{1.37, 1.26}}},
        {"two squares sharing a corner",
         {{"in lines", Join({All(LeftSquareSides), All(RightSquareSides)}), true},
          {"two closed polylines sharing their end corner", {LeftSquare, RightSquare}, true},
          {"a closed polyline and a square of lines at its end corner", Join({{LeftSquare}, All(RightSquareSides)}),
           true},
          {"two open polylines each", Join({{{"PoliLine", "X1=0.7 Y1=1.8 X2=0.4 Y2=1.8 X3=0.4 Y3=1.5"},
                                             {"PoliLine", "X1=0.4 Y1=1.5 X2=0.7 Y2=1.5 X3=0.7 Y3=1.8"},
                                             {"PoliLine", "X1=0.7 Y1=1.8 X2=1.0 Y2=1.8 X3=1.0 Y3=2.0"},
                                             {"PoliLine", "X1=1.0 Y1=2.0 X2=0.7 Y2=2.0 X3=0.7 Y3=1.8"}}}),
           true},
          {"a closed polyline from another corner and a square of lines",
           Join({{{"PoliLine", "X1=0.4 Y1=1.8 X2=0.4 Y2=1.5 X3=0.7 Y3=1.5 X4=0.7 Y4=1.8 X5=0.4 Y5=1.8"}},
                 All(RightSquareSides)}),
           false}},
         {{0.55, 1.65}, {0.85, 1.9}}},
        {"a square and a half disc sharing a corner",
         {{"in lines", Join({All(LeftSquareSides), All(HalfDisc)}), true},
          {"a closed polyline touched by an arc at its end corner", Join({{LeftSquare}, All(HalfDisc)}), true}},
         {{0.55, 1.65}, {0.85, 1.85}}},
        // Its first corner lies on the middle of the lens's bottom line (Id 29).
        {"a triangle on the middle of the lens's bottom line",
         {{"in lines",
           {{"Line", "X1=0.3 Y1=1.0 X2=0.5 Y2=1.2"},
            {"Line", "X1=0.5 Y1=1.2 X2=0.3 Y2=1.3"},
            {"Line", "X1=0.3 Y1=1.3 X2=0.3 Y2=1.0"}},
           false,
           "Crossing objects found.",
           "line Id=29"},
          {"one closed polyline from that corner",
           {{"PoliLine", "X1=0.3 Y1=1.0 X2=0.5 Y2=1.2 X3=0.3 Y3=1.3 X4=0.3 Y4=1.0"}},
           false,
           "Crossing objects found.",
           "line Id=29,"},
          {"one closed polyline through that corner",
           {{"PoliLine", "X1=0.5 Y1=1.2 X2=0.3 Y2=1.3 X3=0.3 Y3=1.0 X4=0.5 Y4=1.2"}},
           false,
           "Crossing objects found.",
           "line Id=29,"},
          {"two open polylines ending at that corner",
           {{"PoliLine", "X1=0.3 Y1=1.0 X2=0.5 Y2=1.2 X3=0.3 Y3=1.3"}, {"PoliLine", "X1=0.3 Y1=1.3 X2=0.3 Y2=1.0"}},
           false,
           "Crossing objects found.",
           "line Id=29,"}},
         {{0.35, 1.15}}},
        {"a square alone",
         {{"in lines", All(LeftSquareSides), true},
          {"a closed polyline from its third corner",
           {{"PoliLine", "X1=0.4 Y1=1.5 X2=0.7 Y2=1.5 X3=0.7 Y3=1.8 X4=0.4 Y4=1.8 X5=0.4 Y5=1.5"}}, true}},
         {{0.55, 1.65}}},
    };
    return drawings;
}

using beamrun_testing::Figure;

// The materials of the saved blocks section, each with its count.
std::map<std::string, int> BlockMaterials(const std::string &saved) {
    std::map<std::string, int> materials;
    const std::size_t begin = saved.find("%BLOCKS\r\n"), end = saved.find("%END", begin);
    for (std::size_t at = saved.find("#WHAT ", begin); at < end; at = saved.find("#WHAT ", at + 1))
        ++materials[saved.substr(at + 6, saved.find('\r', at) - at - 6)];
    return materials;
}

// A box without the blocks' table positions, which depend on the order of drawing.
std::string WithoutIds(const std::string &text) {
    static const QRegularExpression id(QStringLiteral("\\(ID=[0-9]+\\)"));
    return QString::fromStdString(text).replace(id, QStringLiteral("(ID=)")).toStdString();
}

struct Outcome {
    std::string verdict;  // Check's box
    std::map<std::string, int> materials;
    double flux = 0;
    double failed = -1;
};

class PolylineTouch : public ShownExampleCasedeck {
  protected:
    void TypeNewObject(const Object &object) {
        auto *kinds = Find<QTabBar>(editor, "TabControlEdit");
        QTest::mouseClick(kinds, Qt::LeftButton, {}, kinds->tabRect(1).center());
        auto *kind = Find<QComboBox>(editor, "ComboBoxEdit");
        kind->setFocus();
        QTest::keyClick(kind, Qt::Key_Home);
        while (kind->currentText() != QLatin1String(object.kind) && kind->currentIndex() + 1 < kind->count())
            QTest::keyClick(kind, Qt::Key_Down);
        ASSERT_EQ(kind->currentText(), object.kind);
        TypeInto(editor, "EditXY", QString::fromLatin1(object.text));
        QTest::keyClick(Find<QLineEdit>(editor, "EditXY"), Qt::Key_Return);
    }

    // A fresh copy of the example opened in the same window, the row typed, checked;
    // when clean, the new blocks made silicone, their edges meshed, saved and run.
    Outcome Draw(const Row &row, const std::vector<std::pair<double, double>> &inside) {
        Outcome outcome;
        // A refused row leaves its drawing unsaved: it is dropped.
        dialogs.answer = MrNo;
        const std::string copy = folder.ExampleCopy("touch.kvr");
        if (!window.OpenProjectFile(QString::fromStdString(copy))) {
            ADD_FAILURE() << "not opened";
            return outcome;
        }
        editor = ShowPage(window, 1, "FormGeomMain");
        if (!editor) return outcome;
        EditorPageByClick(editor, 0);
        for (const Object &object : row.objects) {
            TypeNewObject(object);
            if (::testing::Test::HasFatalFailure()) return outcome;
        }
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        outcome.verdict = messages.boxes.empty() ? std::string() : messages.boxes.front();
        if (!row.clean) return outcome;

        QWidget *blocks = EditorPageByClick(editor, 1);
        const DrawingView blocksView(editor, blocks);
        PickItem(editor, "ListBoxMaterials", QStringLiteral("Silicone"));
        for (const auto &[x, y] : inside) blocksView.Click(x, y);
        Press(editor, "BitBtnApplyMaterials");
        // The new edges take the spacing of the lens's side (0.2 mm, 5 intervals).
        QWidget *grids = EditorPageByClick(editor, 2);
        const DrawingView gridsView(editor, grids);
        gridsView.Click(1.5, 1.1);
        Press(editor, "RadioButtonEdgesEmpty");
        Press(editor, "SpeedButtonNParts5");
        EditorPageByClick(editor, 0);
        messages.boxes.clear();
        EXPECT_TRUE(window.SaveProject());
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        const std::string saved = ReadFile(copy);
        outcome.materials = BlockMaterials(saved);

        // Read back, the project is the same: its blocks keep their grids and pass.
        EXPECT_TRUE(window.OpenProjectFile(QString::fromStdString(copy)));
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        EXPECT_EQ(window.statusBar()->currentMessage(), "The project passed the check.");
        EXPECT_FALSE(window.IsModified());

        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=20000", "--Nmesh=10", copy});
        EXPECT_EQ(run.status, 0) << run.output;
        outcome.flux = Figure(run.output, "Luminous flux");
        const std::size_t at = run.output.find("\n Failed rays:");
        if (at != std::string::npos) outcome.failed = std::stod(run.output.substr(run.output.find(':', at) + 1));
        return outcome;
    }

    QWidget *editor = nullptr;
};

}  // namespace

TEST_F(PolylineTouch, TheSameOutlineInLinesAndPolylinesGivesTheSameBlocksCheckAndRun) {
    for (const Drawing &drawing : Drawings()) {
        SCOPED_TRACE(drawing.name);
        Outcome reference;
        for (const Row &row : drawing.rows) {
            SCOPED_TRACE(row.name);
            const Outcome outcome = Draw(row, drawing.inside);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            if (&row == &drawing.rows.front() && row.clean) {
                reference = outcome;
                // The lens keeps its PMMA; each new block is silicone.
                EXPECT_EQ(reference.materials["PMMA"], 1);
                EXPECT_EQ(reference.materials["Silicone"], 5 + int(drawing.inside.size()));
                EXPECT_EQ(reference.failed, 0);
                EXPECT_GT(reference.flux, 1);
            }
            if (!row.clean) {
                // The rule holds: the check refuses, and says which objects it marked.
                const std::string refusal = std::string(row.refusal) + "\nSee the marked objects: ";
                EXPECT_EQ(outcome.verdict.rfind(refusal, 0), 0u) << outcome.verdict;
                bool polylines = false;
                for (const Object &object : row.objects) polylines |= std::string(object.kind) == "PoliLine";
                if (polylines) {
                    EXPECT_NE(outcome.verdict.find("polyline Id="), std::string::npos) << outcome.verdict;
                }
                if (row.touched) {
                    EXPECT_NE(outcome.verdict.find(row.touched), std::string::npos) << outcome.verdict;
                }
                continue;
            }
            EXPECT_EQ(WithoutIds(outcome.verdict), WithoutIds(reference.verdict));
            EXPECT_EQ(outcome.materials, reference.materials);
            EXPECT_EQ(outcome.failed, 0);
            EXPECT_NEAR(outcome.flux, reference.flux, 0.01 * reference.flux);
        }
    }
}

// Undo and Redo of a polyline drawn from the lens's corner, each followed by the
// check: the lamp's blocks come back as they were, and the redone polyline's
// blocks are those its first check found.
TEST_F(PolylineTouch, UndoAndRedoOfATouchingPolylineKeepTheBlocks) {
    dialogs.answer = MrNo;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    editor = ShowPage(window, 1, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    EditorPageByClick(editor, 0);
    auto check = [&] {
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        return messages.boxes;
    };
    auto key = [&](Qt::Key k) {
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(editor, "PaintBoxGeom")));
        KeyToFocus(k, Qt::ControlModifier);
    };
    ASSERT_EQ(check(), std::vector<std::string>{});
    ASSERT_NO_FATAL_FAILURE(TypeNewObject({"PoliLine", "X1=1.5 Y1=1.2 X2=1.3 Y2=1.2 X3=1.3 Y3=1.4 X4=1.5 Y4=1.2"}));
    const std::vector<std::string> drawn = check();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(WithoutIds(drawn[0]), "These blocks have no grid: \"Lens\" (ID=), \"No Name\" (ID=).\nMesh them on the "
                                    "Grids page: the solver needs the grid of every block.");
    // The new block has no material yet, which the run would refuse.
    EXPECT_EQ(drawn[1].rfind("Material of block \"No Name\" is not assigned.\n", 0), 0u) << drawn[1];
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Z));
        EXPECT_EQ(check(), std::vector<std::string>{});
        ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Y));
        EXPECT_EQ(check(), drawn);
    }
}

// Objects touching beside the lamp, typed in "New object" and checked with
// Project > Check, one drawing after another in one window: a T-junction gets one
// verdict whichever line is drawn first, a circle resting on a level line is
// refused exactly on it and within GeomZero of it, and each refusal says how to
// proceed; the drawing mended as it says passes.
TEST_F(PolylineTouch, ATouchIsRefusedWithItsCureWhateverTheOrderOfDrawing) {
    auto check = [&](const std::vector<Object> &objects) {
        dialogs.answer = MrNo;
        const std::string copy = folder.ExampleCopy("touch.kvr");
        if (!window.OpenProjectFile(QString::fromStdString(copy))) {
            ADD_FAILURE() << "not opened";
            return std::string();
        }
        editor = ShowPage(window, 1, "FormGeomMain");
        if (!editor) return std::string();
        EditorPageByClick(editor, 0);
        for (const Object &object : objects) {
            TypeNewObject(object);
            if (::testing::Test::HasFatalFailure()) return std::string();
        }
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        return messages.boxes.empty() ? std::string() : messages.boxes.front();
    };
    // The ids a text names, in order.
    auto ids = [](const std::string &text) {
        static const QRegularExpression id(QStringLiteral("Id=([0-9]+)"));
        std::vector<int> found;
        for (auto it = id.globalMatch(QString::fromStdString(text)); it.hasNext();)
            found.push_back(it.next().captured(1).toInt());
        return found;
    };
    const std::string noGrid = "These blocks have no grid: ";

    // A square beside the lamp, its bottom split at (3.5, 0.5), and a line from there
    // up to the middle of its top.
    const Object top = {"Line", "X1=3 Y1=1.5 X2=4 Y2=1.5"};
    const std::vector<Object> sides = {{"Line", "X1=4 Y1=1.5 X2=4 Y2=0.5"},
                                       {"Line", "X1=4 Y1=0.5 X2=3.5 Y2=0.5"},
                                       {"Line", "X1=3.5 Y1=0.5 X2=3 Y2=0.5"},
                                       {"Line", "X1=3 Y1=0.5 X2=3 Y2=1.5"}};
    const Object stem = {"Line", "X1=3.5 Y1=0.5 X2=3.5 Y2=1.5"};
    for (bool stemFirst : {false, true}) {
        SCOPED_TRACE(stemFirst ? "the stem drawn first" : "the stem drawn last");
        std::vector<Object> objects = Join({{top}, sides});
        objects.insert(stemFirst ? objects.begin() : objects.end(), stem);
        const std::string box = check(objects);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        static const QRegularExpression form(
            QStringLiteral("^Crossing objects found\\.\nSee the marked objects: line Id=[0-9]+, line Id=[0-9]+\\.\n"
                           "Split line Id=[0-9]+ where line Id=[0-9]+ ends on it\\.$"));
        ASSERT_TRUE(form.match(QString::fromStdString(box)).hasMatch()) << box;
        // The cure names the two marked lines: the top to split, the stem that ends on it
        // (ids are handed out in the order of drawing).
        const std::vector<int> id = ids(box);
        EXPECT_EQ(std::set<int>({id[0], id[1]}), std::set<int>({id[2], id[3]}));
        EXPECT_EQ(id[2] > id[3], stemFirst) << box;
    }
    // Mended as the cure says: the top split where the stem ends on it.
    EXPECT_EQ(check(Join({{{"Line", "X1=3 Y1=1.5 X2=3.5 Y2=1.5"}, {"Line", "X1=3.5 Y1=1.5 X2=4 Y2=1.5"}}, sides,
                          {stem}}))
                  .rfind(noGrid, 0),
              0u);

    // A circle resting on the square's top, exactly, within GeomZero and beyond it.
    const std::vector<Object> square = Join({{top}, {{"Line", "X1=4 Y1=1.5 X2=4 Y2=0.5"},
                                                      {"Line", "X1=4 Y1=0.5 X2=3 Y2=0.5"},
                                                      {"Line", "X1=3 Y1=0.5 X2=3 Y2=1.5"}}});
    for (const char *centre : {"Yc=1.75", "Yc=1.7505", "Yc=1.752"}) {
        SCOPED_TRACE(centre);
        const std::string box =
            check(Join({square, {{"Circle", (std::string("Xc=3.5 ") + centre + " R=0.25").c_str()}}}));
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        if (std::string(centre) == "Yc=1.752") {
            EXPECT_EQ(box.rfind(noGrid, 0), 0u) << box;
            continue;
        }
        static const QRegularExpression form(QStringLiteral(
            "^Crossing objects found\\.\nSee the marked objects: line Id=([0-9]+), circle Id=([0-9]+)\\.\n"
            "Circle Id=([0-9]+) is touched by line Id=([0-9]+): split the circle into arcs at the touching "
            "point, and split line Id=([0-9]+) there\\.$"));
        const QRegularExpressionMatch match = form.match(QString::fromStdString(box));
        ASSERT_TRUE(match.hasMatch()) << box;
        EXPECT_EQ(match.captured(3), match.captured(2));
        EXPECT_EQ(match.captured(4), match.captured(1));
        EXPECT_EQ(match.captured(5), match.captured(1));
    }
    // Mended as the cure says: the circle as two arcs and the top split where they touch.
    EXPECT_EQ(check(Join({{{"Line", "X1=3 Y1=1.5 X2=3.5 Y2=1.5"}, {"Line", "X1=3.5 Y1=1.5 X2=4 Y2=1.5"}},
                          std::vector<Object>(square.begin() + 1, square.end()),
                          {{"Arc", "Xc=3.5 Yc=1.75 R=0.25 A1=-90 A2=90"}, {"Arc", "Xc=3.5 Yc=1.75 R=0.25 A1=90 A2=270"}}}))
                  .rfind(noGrid, 0),
              0u);
}
