// Blocks drawn in, across and against the example lamp's lens and its die,
// typed and edited in the real casedeck on the Lamp page and on the Dice page,
// checked and saved: a new block keeps the tags of the block it overlaps (both
// parts of a cut block, a moved or grown outline) and gets none when it lies
// outside every block; the blocks are meshed and beamrun counts the dice of
// the saved project. The rows run one after another in one window, and each in
// a window of its own.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace shell_testing;

namespace {

struct Edit {
    enum Kind { Type, Retype, Delete } kind;
    const char *object;  // the kind "New object" lists, for Type
    const char *text;    // the object's coordinates, for Type and Retype
    double x = 0, y = 0;  // a point on the object to select, for Retype and Delete
};

struct Row {
    const char *name;
    int page;  // 1 the Lamp page, 2 the Dice page
    std::vector<Edit> edits;
    // Every block of the page's saved section as "material|name|features", sorted.
    std::vector<std::string> blocks;
    // Places inside the page's new blocks without a material: made silicone for the run.
    std::vector<std::pair<double, double>> bare;
    int dice;  // the dice the run counts; 0 when the run refuses the dice drawing's outline
};

// A die cut in two keeps its name in both parts: the run refuses it.
constexpr int CutInTwo = -2;

const std::vector<std::string> LampBlocks = {"Chip|Die|slvLED",         "PMMA|Lens|slvLENS",
                                             "Silicone|Encapsulant|-", "Silicone|Encapsulant|-",
                                             "Silicone|Encapsulant|-", "Silicone|Encapsulant|-",
                                             "Silicone|Phosphor|-"};
const char *const Lens = "PMMA|Lens|slvLENS";
const char *const Die = "RoyalBlue|Die 1|slvLED";
const char *const Bare = "-|-|-";

std::vector<std::string> Lamp(std::vector<std::string> more) {
    more.insert(more.end(), LampBlocks.begin(), LampBlocks.end());
    std::sort(more.begin(), more.end());
    return more;
}

// The die is the square (0, 0) - (565.69, 565.69); its right side runs up x = 565.69.
#define DIE_X "565.6854248047"
#define DIE_MID "282.8427124"

// The dice drawing of a lamp is a disc round its dice, of the heterostructure's
// radius: four arcs ending on the die's corners, then the row's own edits.
std::vector<Edit> Disc(std::vector<Edit> more) {
    std::vector<Edit> edits = {{Edit::Type, "Arc", "Xc=" DIE_MID " Yc=" DIE_MID " R=400 A1=-45 A2=45"},
                               {Edit::Type, "Arc", "Xc=" DIE_MID " Yc=" DIE_MID " R=400 A1=45 A2=135"},
                               {Edit::Type, "Arc", "Xc=" DIE_MID " Yc=" DIE_MID " R=400 A1=135 A2=225"},
                               {Edit::Type, "Arc", "Xc=" DIE_MID " Yc=" DIE_MID " R=400 A1=225 A2=315"}};
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}

const std::vector<Row> &Rows() {
    static const std::vector<Row> rows = {
        {"lamp: a triangle against the lens's right side from outside",
         1,
         {{Edit::Type, "Line", "X1=1.5 Y1=1.0 X2=1.7 Y2=1.1"}, {Edit::Type, "Line", "X1=1.7 Y1=1.1 X2=1.5 Y2=1.2"}},
         Lamp({Bare}),
         {{1.58, 1.1}},
         1},
        {"lamp: an open polyline against the lens's right side from outside",
         1,
         {{Edit::Type, "PoliLine", "X1=1.5 Y1=1.0 X2=1.7 Y2=1.1 X3=1.5 Y3=1.2"}},
         Lamp({Bare}),
         {{1.58, 1.1}},
         1},
        {"lamp: a half disc against the lens's right side from outside",
         1,
         {{Edit::Type, "Arc", "Xc=1.5 Yc=1.1 R=0.1 A1=-90 A2=90"}},
         Lamp({Bare}),
         {{1.55, 1.1}},
         1},
        {"lamp: a triangle inside the lens against its right side",
         1,
         {{Edit::Type, "Line", "X1=1.5 Y1=1.0 X2=1.3 Y2=1.1"}, {Edit::Type, "Line", "X1=1.3 Y1=1.1 X2=1.5 Y2=1.2"}},
         Lamp({Lens}),
         {},
         1},
        {"lamp: a line across the lens",
         1,
         {{Edit::Type, "Line", "X1=0.5882353187 Y1=1.0 X2=1.4727338552 Y2=1.4277613163"}},
         Lamp({Lens}),
         {},
         1},
        {"lamp: the lens's right side moved",
         1,
         {{Edit::Retype, nullptr, "X1=1.5 Y1=1.0 X2=1.55 Y2=1.2", 1.5, 1.1}},
         Lamp({}),
         {},
         1},
        {"lamp: the lens's right side replaced by a wedge",
         1,
         {{Edit::Delete, nullptr, nullptr, 1.5, 1.1},
          {Edit::Type, "Line", "X1=1.5 Y1=1.0 X2=1.7 Y2=1.1"},
          {Edit::Type, "Line", "X1=1.7 Y1=1.1 X2=1.5 Y2=1.2"}},
         Lamp({}),
         {},
         1},
        {"dice: a disc of four arcs ending on the die's corners", 2, Disc({}), {Bare, Bare, Bare, Bare, Die}, {}, 1},
        {"dice: a triangle against the die's right side from outside",
         2,
         Disc({{Edit::Type, "Line", "X1=" DIE_X " Y1=0 X2=650 Y2=" DIE_MID},
               {Edit::Type, "Line", "X1=650 Y1=" DIE_MID " X2=" DIE_X " Y2=" DIE_X}}),
         {Bare, Bare, Bare, Bare, Bare, Die},
         {},
         1},
        {"dice: a triangle inside the die against its right side",
         2,
         Disc({{Edit::Type, "Line", "X1=" DIE_X " Y1=0 X2=300 Y2=" DIE_MID},
               {Edit::Type, "Line", "X1=300 Y1=" DIE_MID " X2=" DIE_X " Y2=" DIE_X}}),
         {Bare, Bare, Bare, Bare, Die, Die},
         {},
         CutInTwo},
        {"dice: a line across the die",
         2,
         Disc({{Edit::Type, "Line", "X1=0 Y1=0 X2=" DIE_X " Y2=" DIE_X}}),
         {Bare, Bare, Bare, Bare, Die, Die},
         {},
         CutInTwo},
        {"dice: the die's right side replaced by a wedge",
         2,
         Disc({{Edit::Delete, nullptr, nullptr, 565.6854248047, 282.8427124},
               {Edit::Type, "Line", "X1=" DIE_X " Y1=0 X2=650 Y2=" DIE_MID},
               {Edit::Type, "Line", "X1=650 Y1=" DIE_MID " X2=" DIE_X " Y2=" DIE_X}}),
         {Bare, Bare, Bare, Bare, Die},
         {},
         1},
        // Drawn beyond the heterostructure's circle, the die's outline is no
        // disc: the run refuses it whatever its tags.
        {"dice: a triangle against the die's right side reaching beyond the disc",
         2,
         {{Edit::Type, "Line", "X1=" DIE_X " Y1=0 X2=800 Y2=" DIE_MID},
          {Edit::Type, "Line", "X1=800 Y1=" DIE_MID " X2=" DIE_X " Y2=" DIE_X}},
         {Bare, Die},
         {},
         0},
        {"dice: the die's right side moved",
         2,
         {{Edit::Retype, nullptr, "X1=700 Y1=0 X2=700 Y2=" DIE_X, 565.6854248047, 282.8427124}},
         {Die},
         {},
         1},
    };
    return rows;
}

// The blocks of the saved section that starts with the label, as "material|name|features", sorted.
std::vector<std::string> SavedBlocks(const std::string &saved, const std::string &section) {
    std::vector<std::string> blocks;
    const std::size_t from = saved.find(section + "\r\n");
    if (from == std::string::npos) return blocks;
    const std::size_t begin = saved.find("%BLOCKS\r\n", from), end = saved.find("%END", begin);
    auto value = [&](const std::string &key, std::size_t at) {
        const std::size_t start = saved.find(key, at) + key.size();
        return saved.substr(start, saved.find('\r', start) - start);
    };
    for (std::size_t at = saved.find("#WHAT ", begin); at < end; at = saved.find("#WHAT ", at + 1))
        blocks.push_back(value("#WHAT ", at) + "|" + value("#NAME ", at) + "|" + value("#FEATURES ", at));
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

// The dice of the run: the rows of the lamp figures, each "type" - "name" ID=n,
// or the number of the dice drawing's a run refused for the circuit's, or
// CutInTwo where the run refused a die cut in two.
int RunDice(const std::string &output) {
    if (output.find("Error: Die \"Die 1\" is cut into two blocks (ID=") != std::string::npos)
        return CutInTwo;
    const std::string refused = "Different number of LEDs in \"Dice\" (";
    if (const std::size_t r = output.find(refused); r != std::string::npos)
        return std::atoi(output.c_str() + r + refused.size());
    const std::size_t at = output.find("Lamp figures:\n");
    if (at == std::string::npos) return -1;
    int dice = 0;
    for (std::size_t d = output.find("\" ID=", at); d != std::string::npos; d = output.find("\" ID=", d + 1)) ++dice;
    return dice;
}

class NewBlockTags : public ShownExampleCasedeck {
  protected:
    void TypeNewObject(const char *object, const char *text) {
        auto *kinds = Find<QTabBar>(editor, "TabControlEdit");
        QTest::mouseClick(kinds, Qt::LeftButton, {}, kinds->tabRect(1).center());
        auto *kind = Find<QComboBox>(editor, "ComboBoxEdit");
        kind->setFocus();
        QTest::keyClick(kind, Qt::Key_Home);
        while (kind->currentText() != QLatin1String(object) && kind->currentIndex() + 1 < kind->count())
            QTest::keyClick(kind, Qt::Key_Down);
        ASSERT_EQ(kind->currentText(), object);
        TypeInto(editor, "EditXY", QString::fromLatin1(text));
        QTest::keyClick(Find<QLineEdit>(editor, "EditXY"), Qt::Key_Return);
    }

    // The object under the place picked alone, as a click in the drawing picks it.
    void Pick(double x, double y) {
        QWidget *drawing = EditorPageByClick(editor, 0);
        const DrawingView view(editor, drawing);
        view.Click(x, y);
        ASSERT_EQ(Find<QTabBar>(editor, "TabControlEdit")->currentIndex(), 0);
        ASSERT_FALSE(Find<QLineEdit>(editor, "EditXY")->text().isEmpty());
    }

    void Apply(const Edit &edit) {
        switch (edit.kind) {
        case Edit::Type:
            return TypeNewObject(edit.object, edit.text);
        case Edit::Retype:
            ASSERT_NO_FATAL_FAILURE(Pick(edit.x, edit.y));
            TypeInto(editor, "EditXY", QString::fromLatin1(edit.text));
            QTest::keyClick(Find<QLineEdit>(editor, "EditXY"), Qt::Key_Return);
            return;
        case Edit::Delete:
            ASSERT_NO_FATAL_FAILURE(Pick(edit.x, edit.y));
            return Press(editor, "SpeedButtonDelete");
        }
    }

    // A fresh copy of the example opened in this window, the row's edits made on
    // its page, checked and saved as a new file: the page's saved blocks. Then the
    // bare lamp blocks made silicone, every new edge meshed, saved, and run.
    void Draw(const Row &row) {
        dialogs.answer = MrNo;
        const std::string copy = folder.ExampleCopy("tags.kvr");
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(copy)));
        editor = ShowPage(window, row.page, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        EditorPageByClick(editor, 0);
        for (const Edit &edit : row.edits) ASSERT_NO_FATAL_FAILURE(Apply(edit));
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        // The only boxes the check may show: the new blocks have no grid yet,
        // and a die cut in two, or a lamp block without a material, is named
        // as the run would name it.
        bool cutNamed = false;
        for (const std::string &box : messages.boxes) {
            const bool cut = box.find("is cut into two blocks") != std::string::npos;
            const bool bare = row.page == 1 && box.rfind("Material of block \"", 0) == 0;
            cutNamed = cutNamed || cut;
            EXPECT_TRUE(cut || bare || box.find("no grid") != std::string::npos) << box;
        }
        EXPECT_EQ(cutNamed, row.dice == CutInTwo);

        const std::string saved = folder.File("tags_saved.kvr");
        messages.boxes.clear();
        // The edits leave blocks of the opened file without their grids, so
        // the save asks first: answered Save.
        dialogs.buttonAnswer = 1;
        const bool savedAs = window.SaveProjectAs(QString::fromStdString(saved));
        dialogs.buttonAnswer = 0;
        ASSERT_TRUE(savedAs);
        const std::string section = row.page == 1 ? "%Geometry" : "%ActiveGeometry";
        EXPECT_EQ(SavedBlocks(ReadFile(saved), section), row.blocks);

        if (!row.bare.empty()) {
            QWidget *blocks = EditorPageByClick(editor, 1);
            const DrawingView blocksView(editor, blocks);
            PickItem(editor, "ListBoxMaterials", QStringLiteral("Silicone"));
            for (const auto &[x, y] : row.bare) blocksView.Click(x, y);
            Press(editor, "BitBtnApplyMaterials");
        }
        // Every new edge gets five intervals; a moved one keeps its own.
        if (std::any_of(row.edits.begin(), row.edits.end(), [](const Edit &e) { return e.kind == Edit::Type; })) {
            // An edge every row keeps, picked to show the edge settings: the lens's
            // bottom, the die's bottom.
            const DrawingView gridsView(editor, EditorPageByClick(editor, 2));
            if (row.page == 1)
                gridsView.Click(0.3, 1.0);
            else
                gridsView.Click(282.8427124, 0);
            Press(editor, "RadioButtonEdgesEmpty");
            Press(editor, "SpeedButtonNParts5");
        }
        EditorPageByClick(editor, 0);
        messages.boxes.clear();
        EXPECT_TRUE(window.SaveProject());
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=5000", "--Nmesh=10", saved});
        if (row.dice == 0) {
            EXPECT_NE(run.output.find("must match the diameter of the circle"), std::string::npos) << run.output;
            return;
        }
        EXPECT_EQ(RunDice(run.output), row.dice) << run.output;
    }

    QWidget *editor = nullptr;
};

}  // namespace

TEST_F(NewBlockTags, RowsOneAfterAnotherInOneWindow) {
    for (const Row &row : Rows()) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(Draw(row));
    }
}

class NewBlockTagsRow : public NewBlockTags, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(NewBlockTagsRow, EachRowInAWindowOfItsOwn) {
    const Row &row = Rows()[GetParam()];
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(Draw(row));
}

INSTANTIATE_TEST_SUITE_P(Rows, NewBlockTagsRow, ::testing::Range<std::size_t>(0, Rows().size()));

// The triangle against the lens from outside drawn, checked, undone and redone
// twice, each step checked: saved, the lens alone is PMMA and the triangle is
// bare, as the first check left them.
TEST_F(NewBlockTags, UndoAndRedoOfABlockAgainstTheLensKeepItBare) {
    dialogs.answer = MrNo;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    editor = ShowPage(window, 1, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    EditorPageByClick(editor, 0);
    const Row &row = Rows().front();
    for (const Edit &edit : row.edits) ASSERT_NO_FATAL_FAILURE(Apply(edit));
    auto check = [&] {
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
    };
    auto key = [&](Qt::Key k) {
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(editor, "PaintBoxGeom")));
        KeyToFocus(k, Qt::ControlModifier);
    };
    check();
    const std::string saved = folder.File("undo_saved.kvr");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Z));
        check();
        ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
        EXPECT_EQ(SavedBlocks(ReadFile(saved), "%Geometry"), Lamp({}));
        ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Y));
        check();
        ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
        EXPECT_EQ(SavedBlocks(ReadFile(saved), "%Geometry"), row.blocks);
    }
}
