// The split tool as a user follows Check's cure with it in the real casedeck:
// outlines typed in "New object" beside the example lamp, Check's refusal, the
// tool clicked a few pixels off each point the cure names, Check again, the new
// blocks given a material and a grid, saved and ray-traced by beamrun. The split
// keeps every corner where it was and leaves the objects that do not pass through
// the point alone. The rows run one after another in one window, and each in a
// window of its own; Undo and Redo of the splits give back each drawing's verdict.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabBar>

#include <cmath>
#include <cstdio>
#include <deque>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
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
    const char *cure;                               // the start of the cure Check names
    std::vector<std::pair<double, double>> splits;  // where the tool is clicked, a few pixels off
    std::vector<std::pair<double, double>> corners;  // points the drawing keeps exactly
    int polylines;                                    // polylines after the splits
    std::vector<std::pair<double, double>> inside;    // a point inside each new block
};

Row Turned(const Row &row, double degrees, double cx, double cy, bool mirrored = false);

const std::vector<Row> &Rows() {
    static std::vector<Row> rows = {
        {"a closed polyline board with a die standing on its top",
         {{"PoliLine", "X1=2 Y1=-1 X2=5 Y2=-1 X3=5 Y3=0 X4=2 Y4=0 X5=2 Y5=-1"},
          {"Line", "X1=2.2 Y1=0 X2=2.2 Y2=0.4"},
          {"Line", "X1=2.2 Y1=0.4 X2=2.7 Y2=0.4"},
          {"Line", "X1=2.7 Y1=0.4 X2=2.7 Y2=0"}},
         "Split polyline Id=",
         // Both feet, and the board's far top corner.
         {{2.2, 0}, {2.7, 0}, {5, 0}},
         {{2, -1}, {5, -1}, {5, 0}, {2, 0}, {2.2, 0}, {2.7, 0}},
         4,
         {{3.5, -0.5}, {2.45, 0.2}}},
        {"a die whose foot stands a hair from the board's corner",
         {{"PoliLine", "X1=2 Y1=-1 X2=5 Y2=-1 X3=5 Y3=0 X4=2 Y4=0 X5=2 Y5=-1"},
          {"Line", "X1=2.2 Y1=0 X2=2.2 Y2=0.4"},
          {"Line", "X1=2.2 Y1=0.4 X2=4.99 Y2=0.4"},
          {"Line", "X1=4.99 Y1=0.4 X2=4.99 Y2=0"}},
         "Split polyline Id=",
         // The foot, not the corner within the snap beside it.
         {{2.2, 0}, {4.99, 0}},
         {{2, -1}, {5, -1}, {5, 0}, {2, 0}, {2.2, 0}, {4.99, 0}},
         3,
         {{3.5, -0.5}, {3.5, 0.2}}},
        // Its halves, which keep the curve within the zero, dip a hair across the
        // floor beside the node: no crossing of their own.
        {"a spline lens whose node rests on the floor of a box",
         {{"Line", "X1=5.5 Y1=1.5 X2=6.5 Y2=1.5"},
          {"Line", "X1=6.5 Y1=1.5 X2=6.5 Y2=1.2"},
          {"Line", "X1=6.5 Y1=1.2 X2=5.5 Y2=1.2"},
          {"Line", "X1=5.5 Y1=1.2 X2=5.5 Y2=1.5"},
          {"Splain", "X1=5.7 Y1=1.7 X2=6 Y2=1.5 X3=6.3 Y3=1.7"},
          {"Line", "X1=6.3 Y1=1.7 X2=5.7 Y2=1.7"}},
         "Split line Id=",
         {{6, 1.5}},
         // The box's corners (the halves take nodes of the curve beside their ends).
         {{5.5, 1.5}, {6.5, 1.5}, {6.5, 1.2}, {5.5, 1.2}},
         2,
         {{6, 1.6}, {6, 1.35}}},
        // The same lens resting on an arc's top: beside the node the halves run
        // within the zero of the arc, or dip a hair across it, for a stretch.
        {"a spline lens whose node rests on an arc floor",
         {{"Arc", "Xc=6 Yc=-0.5 R=2 A1=75.52248781 A2=104.4775122"},
          {"Line", "X1=6.5 Y1=1.436491673 X2=6.5 Y2=1.2"},
          {"Line", "X1=6.5 Y1=1.2 X2=5.5 Y2=1.2"},
          {"Line", "X1=5.5 Y1=1.2 X2=5.5 Y2=1.436491673"},
          {"Splain", "X1=5.7 Y1=1.7 X2=6 Y2=1.5 X3=6.3 Y3=1.7"},
          {"Line", "X1=6.3 Y1=1.7 X2=5.7 Y2=1.7"}},
         "Split arc Id=",
         {{6, 1.5}},
         {{6.5, 1.2}, {5.5, 1.2}},
         2,
         {{6, 1.6}, {6, 1.35}}},
        {"a closed polyline whose corner is the lens's corner",
         {{"PoliLine", "X1=1.7 Y1=1.1 X2=1.5 Y2=1.2 X3=1.7 Y3=1.4 X4=1.9 Y4=1.2 X5=1.7 Y5=1.1"}},
         "Split polyline Id=",
         {{1.5, 1.2}},
         {{1.7, 1.1}, {1.5, 1.2}, {1.7, 1.4}, {1.9, 1.2}},
         2,
         {{1.7, 1.25}}},
    };
    // The spline lens on its box turned about its node, its floor sloped or
    // upright; on the arc floor mirrored too.
    static const bool turned = [] {
        const Row lens = rows[2], onArc = rows[3];
        for (const double degrees : {23.7, -90.0, 141.3}) rows.push_back(Turned(lens, degrees, 6, 1.5));
        for (const double degrees : {31.9, -90.0, 167.3}) rows.push_back(Turned(onArc, degrees, 6, 1.5));
        rows.push_back(Turned(onArc, -58.1, 6, 1.5, true));
        return true;
    }();
    (void)turned;
    return rows;
}

// A row turned about (cx, cy), mirrored across the upright through it first
// where asked: its typed coordinates and points. The texts live as long as the rows.
Row Turned(const Row &row, double degrees, double cx, double cy, bool mirrored) {
    static std::deque<std::string> texts;
    const double a = degrees * 3.14159265358979323846 / 180;
    auto turn = [&](std::pair<double, double> p) {
        const double x = mirrored ? cx - p.first : p.first - cx, y = p.second - cy;
        return std::pair{cx + x * std::cos(a) - y * std::sin(a), cy + x * std::sin(a) + y * std::cos(a)};
    };
    Row out = row;
    texts.push_back(std::string(row.name) + (mirrored ? ", mirrored" : "") + ", turned " + std::to_string(degrees) +
                    " degrees");
    out.name = texts.back().c_str();
    for (Object &object : out.objects) {
        // "X1=5.7 Y1=1.7 X2=6 Y2=1.5": each X and Y pair turned; an arc's centre
        // too, and its angles with it ("Xc=6 Yc=-0.5 R=2 A1=75 A2=104").
        std::istringstream fields(object.text);
        std::vector<std::pair<std::string, double>> values;
        std::string field;
        while (fields >> field)
            values.emplace_back(field.substr(0, field.find('=') + 1), std::stod(field.substr(field.find('=') + 1)));
        if (values.size() == 5 && values[3].first == "A1=") {
            const double a1 = values[3].second, a2 = values[4].second;
            values[3].second = (mirrored ? 180 - a2 : a1) + degrees;
            values[4].second = (mirrored ? 180 - a1 : a2) + degrees;
        }
        std::string typed;
        for (std::size_t i = 0; i + 1 < values.size(); ++i)
            if (values[i].first[0] == 'X')
                std::tie(values[i].second, values[i + 1].second) = turn({values[i].second, values[i + 1].second});
        for (const auto &[name, value] : values) {
            char buffer[48];
            std::snprintf(buffer, sizeof buffer, "%s%.10g ", name.c_str(), value);
            typed += buffer;
        }
        typed.pop_back();
        texts.push_back(typed);
        object.text = texts.back().c_str();
    }
    for (auto *points : {&out.splits, &out.corners, &out.inside})
        for (auto &p : *points) p = turn(p);
    return out;
}

// Check's only word on a drawing it passes whose new blocks are not meshed yet.
bool NoGrid(const std::string &verdict) {
    return verdict.rfind("These blocks have no grid: ", 0) == 0 || verdict.rfind("This block has no grid: ", 0) == 0;
}

// The number after "name:" on a line of the run's output, NaN when missing.
double Figure(const std::string &output, const std::string &name) {
    const std::size_t at = output.find("\n " + name + ":");
    return at == std::string::npos ? std::nan("") : std::stod(output.substr(output.find(':', at) + 1));
}

// The lens's dome and sides as saved: its arcs and the lines of the lamp.
std::string Arcs(const std::string &saved) {
    std::string arcs;
    for (std::size_t at = saved.find("\nArc#"); at < saved.find("%END"); at = saved.find("\nArc#", at + 1))
        arcs += saved.substr(at, saved.find('\r', at) - at);
    return arcs;
}

class SplitTool : public ShownExampleCasedeck {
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

    std::string Check() {
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        return messages.boxes.empty() ? std::string() : messages.boxes.front();
    }

    std::string Saved() {
        EXPECT_TRUE(window.SaveProject());
        return ReadFile(window.FileName().toStdString());
    }

    // The split tool clicked three pixels right and two up of each point, as a
    // hand misses it; the tool ends with Esc.
    void SplitWithTheTool(const std::vector<std::pair<double, double>> &at) {
        QWidget *drawing = EditorPageByClick(editor, 0);
        const DrawingView view(editor, drawing);
        messages.boxes.clear();
        Press(editor, "SpeedButtonBreak");
        for (const auto &[x, y] : at) {
            const QPoint p = view.At(x, y) + QPoint(3, -2);
            SendMouse(drawing, QEvent::MouseMove, p, Qt::NoButton);
            SendMouse(drawing, QEvent::MouseButtonPress, p, Qt::LeftButton);
            SendMouse(drawing, QEvent::MouseButtonRelease, p, Qt::NoButton);
            QApplication::processEvents();
        }
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
        KeyToFocus(Qt::Key_Escape);
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
    }

    void Key(Qt::Key k) {
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(editor, "PaintBoxGeom")));
        KeyToFocus(k, Qt::ControlModifier);
    }

    void OpenCopy() {
        dialogs.answer = MrNo;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(folder.ExampleCopy("split.kvr"))));
        editor = ShowPage(window, 1, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        EditorPageByClick(editor, 0);
    }

    // A fresh copy of the example in this window, the row typed, Check's cure
    // followed with the tool, the new blocks made silicone and meshed, saved and run.
    void Follow(const Row &row) {
        ASSERT_NO_FATAL_FAILURE(OpenCopy());
        const std::string lamp = Arcs(Saved());
        for (const Object &object : row.objects) ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
        const std::string refusal = Check();
        EXPECT_NE(refusal.find(row.cure), std::string::npos) << refusal;

        ASSERT_NO_FATAL_FAILURE(SplitWithTheTool(row.splits));
        const std::string verdict = Check();
        EXPECT_TRUE(NoGrid(verdict)) << verdict;
        const std::string split = Saved();
        // Every corner stays where it was typed, no point lies a hair beside one,
        // and the lamp's arcs are as they were.
        const std::vector<std::pair<double, double>> points = SavedPoints(split);
        for (const auto &[x, y] : row.corners) {
            SCOPED_TRACE("corner " + std::to_string(x) + ", " + std::to_string(y));
            int exact = 0, near = 0;
            for (const auto &[px, py] : points) {
                const double d = std::hypot(px - x, py - y);
                bool typed = false;  // another of the corners, typed beside this one
                for (const auto &[cx, cy] : row.corners) typed |= std::hypot(px - cx, py - cy) < 1e-6;
                exact += d < 1e-6;
                near += d >= 1e-6 && d < 0.05 && !typed;
            }
            EXPECT_GE(exact, 1);
            EXPECT_EQ(near, 0);
        }
        EXPECT_EQ(NumberOf(split, "splains"), row.polylines);
        EXPECT_EQ(Arcs(split).substr(0, lamp.size()), lamp);

        QWidget *blocks = EditorPageByClick(editor, 1);
        const DrawingView blocksView(editor, blocks);
        PickItem(editor, "ListBoxMaterials", QStringLiteral("Silicone"));
        for (const auto &[x, y] : row.inside) blocksView.Click(x, y);
        Press(editor, "BitBtnApplyMaterials");
        // The new edges take five intervals, picked with the lens's bottom.
        const DrawingView gridsView(editor, EditorPageByClick(editor, 2));
        gridsView.Click(0.3, 1.0);
        Press(editor, "RadioButtonEdgesEmpty");
        Press(editor, "SpeedButtonNParts5");
        EditorPageByClick(editor, 0);
        messages.boxes.clear();
        const std::string meshed = Saved();
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        EXPECT_EQ(Check(), std::string());
        EXPECT_EQ(window.statusBar()->currentMessage(), "The project passed the check.");
        // One silicone block for each new region.
        int silicone = 0;
        for (std::size_t at = meshed.find("#WHAT Silicone"); at != std::string::npos;
             at = meshed.find("#WHAT Silicone", at + 1))
            ++silicone;
        EXPECT_EQ(silicone, 5 + int(row.inside.size()));

        const beamrun_testing::Run run = beamrun_testing::RunBeamrun(
            {"--no-progress", "--threads=2", "--Nray=20000", "--Nmesh=10", window.FileName().toStdString()});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_GT(Figure(run.output, "Luminous flux"), 1) << run.output;
        EXPECT_EQ(Figure(run.output, "Failed rays"), 0) << run.output;
    }

    QWidget *editor = nullptr;
};

}  // namespace

TEST_F(SplitTool, RowsOneAfterAnotherInOneWindow) {
    for (const Row &row : Rows()) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(Follow(row));
    }
}

class SplitToolRow : public SplitTool, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SplitToolRow, EachRowInAWindowOfItsOwn) {
    const Row &row = Rows()[GetParam()];
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(Follow(row));
}

INSTANTIATE_TEST_SUITE_P(Rows, SplitToolRow, ::testing::Range<std::size_t>(0, Rows().size()));

// The board's splits undone one by one give back Check's refusal and the drawing
// as typed; redone, the drawing the splits made and Check's pass. Twice.
TEST_F(SplitTool, UndoAndRedoOfTheSplitsGiveBackEachVerdict) {
    const Row &row = Rows().front();
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    for (const Object &object : row.objects) ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
    const std::string refusal = Check(), typed = Saved();
    ASSERT_NE(refusal.find(row.cure), std::string::npos) << refusal;
    ASSERT_NO_FATAL_FAILURE(SplitWithTheTool(row.splits));
    const std::string passed = Check(), split = Saved();
    ASSERT_TRUE(NoGrid(passed)) << passed;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (std::size_t i = 0; i < row.splits.size(); ++i) ASSERT_NO_FATAL_FAILURE(Key(Qt::Key_Z));
        EXPECT_EQ(Check(), refusal);
        EXPECT_EQ(SavedPoints(Saved()), SavedPoints(typed));
        for (std::size_t i = 0; i < row.splits.size(); ++i) ASSERT_NO_FATAL_FAILURE(Key(Qt::Key_Y));
        EXPECT_EQ(Check(), passed);
        EXPECT_EQ(SavedPoints(Saved()), SavedPoints(split));
    }
}

// A line crossing the board a hair from its corner: the click at the crossing
// splits both there, not the board alone at the corner within the snap.
TEST_F(SplitTool, ACrossingBesideACornerIsSplitWhereTheyMeet) {
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    for (const Object &object : {Object{"PoliLine", "X1=2 Y1=-1 X2=5 Y2=-1 X3=5 Y3=0 X4=2 Y4=0 X5=2 Y5=-1"},
                                 Object{"Line", "X1=4.99 Y1=0.4 X2=4.99 Y2=-0.4"}})
        ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
    const std::string refusal = Check();
    ASSERT_NE(refusal.find("where they meet."), std::string::npos) << refusal;
    ASSERT_NO_FATAL_FAILURE(SplitWithTheTool({{4.99, 0}}));
    const std::string verdict = Check();
    EXPECT_EQ(verdict.find("where they meet."), std::string::npos) << verdict;
    const std::string split = Saved();
    EXPECT_EQ(NumberOf(split, "splains"), 2);
    int atCrossing = 0, atCorner = 0;
    for (const auto &[x, y] : SavedPoints(split)) {
        atCrossing += std::hypot(x - 4.99, y) < 0.001;
        atCorner += std::hypot(x - 5, y) < 1e-6;
    }
    EXPECT_EQ(atCrossing, 1);
    EXPECT_EQ(atCorner, 1);
}

// A split click that lands away from where it was clicked, or splits nothing,
// says so on the editor's status line: a crossing beside a corner of a box of
// lines, the corner itself, and empty space, one after another in one window.
// Where the line says it split, the saved drawing holds a point.
TEST_F(SplitTool, AClickThatSplitsElsewhereOrNothingSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    for (const Object &object : {Object{"Line", "X1=2 Y1=-1 X2=5 Y2=-1"}, Object{"Line", "X1=5 Y1=-1 X2=5 Y2=0"},
                                 Object{"Line", "X1=5 Y1=0 X2=2 Y2=0"}, Object{"Line", "X1=2 Y1=0 X2=2 Y2=-1"},
                                 Object{"Line", "X1=4.99 Y1=0.4 X2=4.99 Y2=-0.4"}})
        ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    auto *status = Find<QLabel>(editor, "PanelStatus");
    Press(editor, "SpeedButtonBreak");
    const QString prompt = status->text();
    auto click = [&](double x, double y) {
        const QPoint p = view.At(x, y) + QPoint(3, -2);
        SendMouse(drawing, QEvent::MouseMove, p, Qt::NoButton);
        SendMouse(drawing, QEvent::MouseButtonPress, p, Qt::LeftButton);
        SendMouse(drawing, QEvent::MouseButtonRelease, p, Qt::NoButton);
        QApplication::processEvents();
        return status->text().trimmed().toStdString();
    };
    const struct {
        const char *name;
        double x, y;
        const char *start;  // of the status line after the click
    } clicks[] = {{"the crossing beside the corner", 4.99, 0, "Split 2 objects at X=4.99"},
                  {"empty space inside the box", 3.5, -0.5, "Nothing split: no object near the click."}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.name);
        messages.boxes.clear();
        const std::string said = click(c.x, c.y);
        EXPECT_EQ(said.rfind(c.start, 0), 0u) << said;
        EXPECT_NE(QString::fromStdString(said), prompt.trimmed());
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
    }
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
    KeyToFocus(Qt::Key_Escape);
    int atCrossing = 0;
    for (const auto &[x, y] : SavedPoints(Saved())) atCrossing += std::hypot(x - 4.99, y) < 1e-4;
    EXPECT_EQ(atCrossing, 1);
}

namespace {

using Xy = std::pair<double, double>;

// Uniform Catmull-Rom through the nodes, the end nodes repeated, as points along it.
std::vector<Xy> SplineCurve(const std::vector<Xy> &nodes, int perSegment) {
    std::vector<Xy> e{nodes.front()};
    e.insert(e.end(), nodes.begin(), nodes.end());
    e.push_back(nodes.back());
    std::vector<Xy> out;
    for (std::size_t k = 1; k + 2 < e.size(); ++k)
        for (int i = 0; i <= perSegment; ++i) {
            const double t = double(i) / perSegment;
            auto c = [t](double p0, double p1, double p2, double p3) {
                return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                              (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
            };
            out.emplace_back(c(e[k - 1].first, e[k].first, e[k + 1].first, e[k + 2].first),
                             c(e[k - 1].second, e[k].second, e[k + 1].second, e[k + 2].second));
        }
    return out;
}

double DistanceToChain(const Xy &p, const std::vector<Xy> &chain) {
    double best = 1e300;
    for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
        const double dx = chain[k + 1].first - chain[k].first, dy = chain[k + 1].second - chain[k].second;
        const double l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((p.first - chain[k].first) * dx + (p.second - chain[k].second) * dy) / l2,
                                             0.0, 1.0)
                                : 0.0;
        best = std::min(best, std::hypot(p.first - chain[k].first - t * dx, p.second - chain[k].second - t * dy));
    }
    return best;
}

// The smooth splines of a saved drawing, as their nodes (user coordinates).
std::vector<std::vector<Xy>> SavedSplines(const std::string &saved) {
    const std::vector<Xy> points = SavedPoints(saved);
    std::vector<std::vector<Xy>> splines;
    const std::size_t end = saved.find("%END");
    for (std::size_t at = saved.find("\nSplain#"); at < end; at = saved.find("\nSplain#", at + 1)) {
        std::istringstream fields(saved.substr(saved.find('=', at) + 1, saved.find('\r', at) - saved.find('=', at) - 1));
        std::string id, kind;
        int n = 0;
        fields >> id >> kind >> n;
        if (kind != "N") continue;
        std::vector<Xy> nodes;
        for (int i = 0, p = 0; i < n && fields >> p; ++i) nodes.push_back(points.at(std::size_t(p - 1)));
        splines.push_back(nodes);
    }
    return splines;
}

}  // namespace

// A spline dome on a board with a box standing through it: the cure's splits at
// the two crossings leave the dome where it was typed, within the drawing's zero,
// every typed node in place.
TEST_F(SplitTool, ASplineDomeSplitByTheCureKeepsItsCurve) {
    const std::vector<Xy> dome = {{2, 0}, {2.6, 0.7}, {3.4, 0.8}, {4, 0}};
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    for (const Object &object : {Object{"Splain", "X1=2 Y1=0 X2=2.6 Y2=0.7 X3=3.4 Y3=0.8 X4=4 Y4=0"},
                                 Object{"Line", "X1=2 Y1=0 X2=4 Y2=0"},
                                 Object{"PoliLine", "X1=2.8 Y1=0.5 X2=2.8 Y2=1.2 X3=3.3 Y3=1.2 X4=3.3 Y4=0.5 X5=2.8 Y5=0.5"}})
        ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
    const std::string refusal = Check();
    ASSERT_NE(refusal.find("where they meet."), std::string::npos) << refusal;
    // Where the box's sides cross the dome.
    const std::vector<Xy> curve = SplineCurve(dome, 400);
    std::vector<Xy> crossings;
    for (double x : {2.8, 3.3})
        for (std::size_t k = 0; k + 1 < curve.size(); ++k)
            if ((curve[k].first - x) * (curve[k + 1].first - x) <= 0 && curve[k].first != curve[k + 1].first) {
                const double t = (x - curve[k].first) / (curve[k + 1].first - curve[k].first);
                crossings.emplace_back(x, curve[k].second + t * (curve[k + 1].second - curve[k].second));
                break;
            }
    ASSERT_EQ(crossings.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(SplitWithTheTool(crossings));
    const std::string verdict = Check();
    EXPECT_TRUE(NoGrid(verdict)) << verdict;

    const std::vector<std::vector<Xy>> pieces = SavedSplines(Saved());
    ASSERT_EQ(pieces.size(), 3u);
    double worst = 0;
    for (const std::vector<Xy> &piece : pieces)
        for (const Xy &p : SplineCurve(piece, 64)) worst = std::max(worst, DistanceToChain(p, curve));
    EXPECT_LE(worst, 0.001);
    for (const Xy &node : dome) {
        bool kept = false;
        for (const std::vector<Xy> &piece : pieces)
            for (const Xy &q : piece) kept |= std::hypot(q.first - node.first, q.second - node.second) < 1e-6;
        EXPECT_TRUE(kept) << node.first << ", " << node.second;
    }
}

// Clicks of the split tool one after another in one window, each of which either
// splits and says what, or splits nothing and says why on the status line: a
// floor a few pixels below the loose ends of upright lines, a corner of a box of
// lines, and objects resting on others (a ball in a ball, a ball on a polyline
// board, a spline's end and a spline's node on a floor) split at their touch and
// clicked there again, where the objects run within the zero of each other for a
// few pixels. Where
// nothing is split the saved drawing is unchanged and leaves no step to undo:
// Undo takes back the splits alone, to the drawing as typed.
TEST_F(SplitTool, EveryClickSplitsOrSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    for (const Object &object :
         {Object{"Line", "X1=2 Y1=-1 X2=5 Y2=-1"}, Object{"Line", "X1=5 Y1=-1 X2=5 Y2=0"},
          Object{"Line", "X1=5 Y1=0 X2=2 Y2=0"}, Object{"Line", "X1=2 Y1=0 X2=2 Y2=-1"},
          Object{"Line", "X1=3.5 Y1=0.25 X2=3.5 Y2=0.0377"}, Object{"Line", "X1=2.6 Y1=0.25 X2=2.6 Y2=0.02"},
          Object{"Line", "X1=4.4 Y1=0.25 X2=4.4 Y2=0.05"},
          Object{"Line", "X1=2.4 Y1=0.3 X2=4 Y2=0.3"}, Object{"Line", "X1=4 Y1=0.3 X2=4 Y2=1.7"},
          Object{"Line", "X1=4 Y1=1.7 X2=2.4 Y2=1.7"}, Object{"Line", "X1=2.4 Y1=1.7 X2=2.4 Y2=0.3"},
          Object{"Circle", "Xc=3.2 Yc=1 R=0.6"}, Object{"Circle", "Xc=3.5 Yc=1 R=0.3"},
          Object{"PoliLine", "X1=5.5 Y1=-1 X2=6.5 Y2=-1 X3=6.5 Y3=0 X4=5.5 Y4=0 X5=5.5 Y5=-1"},
          Object{"Circle", "Xc=6 Yc=0.3 R=0.3"},
          Object{"Line", "X1=5.5 Y1=1 X2=6.5 Y2=1"}, Object{"Splain", "X1=5.6 Y1=1.4 X2=5.8 Y2=1.1 X3=6 Y3=1"},
          Object{"Line", "X1=5.5 Y1=1.5 X2=6.5 Y2=1.5"}, Object{"Splain", "X1=5.7 Y1=1.7 X2=6 Y2=1.5 X3=6.3 Y3=1.7"}})
        ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
    const std::string typed = Saved();
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    auto *status = Find<QLabel>(editor, "PanelStatus");
    Press(editor, "SpeedButtonBreak");
    const struct {
        const char *name;
        double x, y;
        QPoint off;
        const char *start;  // of the status line after the click
        const char *then;   // and a part of it
        const char *end = "";  // and of its end
    } clicks[] = {
        {"the floor below a loose end 0.0377 mm up", 3.5, 0, {0, 0}, "Nothing split: the click snapped to the end of line Id=",
         " at X=3.5000 Y=0.0377, which lies on no other object. Click farther from that end, or zoom in."},
        {"the floor below a loose end 0.02 mm up", 2.6, 0, {0, 0}, "Nothing split: the click snapped to the end of line Id=",
         " at X=2.6000 Y=0.0200, which lies on no other object."},
        {"the floor below a loose end 0.05 mm up", 4.4, 0, {0, 0}, "Nothing split: the click snapped to the end of line Id=",
         " at X=4.4000 Y=0.0500, which lies on no other object."},
        {"4 px off the box's corner", 5, 0, {3, -3}, "Nothing split: line Id=", " and line Id=", " already end at X=5.0000 Y=0"},
        {"the balls' touch", 3.8, 1, {3, -2}, "Split 2 objects at X=3.8000 Y=1.0000", ""},
        {"the balls' touch again", 3.8, 1, {3, -2}, "Nothing split: arc Id=", ", arc Id=",
         " already end at X=3.8000 Y=1.0000. The click snapped to that point: to split elsewhere, click farther from "
         "it, or zoom in."},
        {"the ball's touch on the board", 6, 0, {3, -2}, "Split 2 objects at X=6.0000 Y=0", ""},
        {"the ball's touch on the board again", 6, 0, {3, -2}, "Nothing split: arc Id=", " and polyline Id=",
         " already end at X=6.0000 Y=0"},
        {"the spline's end on the floor", 6, 1, {3, -2}, "Split 1 object at the point X=6.0000 Y=1.0000", ""},
        {"the spline's end on the floor again", 6, 1, {3, -2}, "Nothing split: line Id=",
         " and spline Id=", " already end at X=6.0000 Y=1.0000."},
        {"the spline's node resting on a floor", 6, 1.5, {-3, 2}, "Split 2 objects at the point X=6.0000 Y=1.5000", ""},
        // Its halves dip a hair across the floor beside the node, within the zero
        // all the way from it: they meet at the node alone, as Check says.
        {"the spline's node on the floor again", 6, 1.5, {3, -2}, "Nothing split: line Id=", " and spline Id=",
         " already end at X=6.0000 Y=1.5000."},
    };
    int splits = 0;
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.name);
        messages.boxes.clear();
        const std::string before = Saved();
        const QPoint p = view.At(c.x, c.y) + c.off;
        SendMouse(drawing, QEvent::MouseMove, p, Qt::NoButton);
        SendMouse(drawing, QEvent::MouseButtonPress, p, Qt::LeftButton);
        SendMouse(drawing, QEvent::MouseButtonRelease, p, Qt::NoButton);
        QApplication::processEvents();
        const std::string said = status->text().trimmed().toStdString();
        EXPECT_EQ(said.rfind(c.start, 0), 0u) << said;
        EXPECT_NE(said.find(c.then), std::string::npos) << said;
        EXPECT_NE(said.find(c.end), std::string::npos) << said;
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        const bool split = said.rfind("Split ", 0) == 0;
        splits += split;
        if (split)
            EXPECT_NE(Saved(), before);
        else
            EXPECT_EQ(Saved(), before);
    }
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
    KeyToFocus(Qt::Key_Escape);
    for (int i = 0; i < splits; ++i) ASSERT_NO_FATAL_FAILURE(Key(Qt::Key_Z));
    // The drawing as typed, whatever the view.
    auto drawn = [](std::string saved) {
        const std::size_t view = saved.find("XY Offset=");
        return saved.erase(view, saved.find('\n', view) - view);
    };
    EXPECT_EQ(drawn(Saved()), drawn(typed));
}


