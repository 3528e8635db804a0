// Zero-angle corners as a user draws them in the real casedeck: beside and inside
// the example lamp, typed in "New object", a half disc between tangent lines (its
// chord level and upright), a ball resting on a board split at its touch with
// the split tool, as Check's cure says, and a ball in a ball touching it inside,
// split at the touch and then as Check's cure for the cusp between them says;
// a lens whose return arc dips within the zero under its split floor, split
// where it crosses the floor again, as Check's cure says, and its sliver deleted.
// Check passes, every region is a block of
// its own that a click on the Blocks page gives its material alone, the blocks mesh, and
// beamrun runs the saved project without a failed ray. The rows run one after
// another in one window, and each in a window of its own.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "geometry/model/DwComplete.h"
#include "geometry/model/tests/DippingArcLens.h"
#include "geometry/model/tests/TurnedSplineLens.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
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

// One of Check's cures, followed with the split tool, or with the Delete button
// where it splits nothing (Check leaves the object to delete selected).
struct Cure {
    const char *start;                              // the start of Check's cure
    std::vector<std::pair<double, double>> splits;  // where the split tool is clicked, a few pixels off
    QPoint off = QPoint(3, -2);                     // how far off
    bool there = false;  // the status line says the last split landed on its point
    bool zoomIn = false;  // the drawing zoomed in all the way about the click first
};

struct Row {
    const char *name;
    std::vector<Object> objects;
    std::vector<Cure> cures;  // in the order Check gives them; none when it passes
    // A point inside each new region given silicone, and inside each given PMMA;
    // and the blocks of each material the saved lamp then holds.
    std::vector<std::pair<double, double>> silicone, pmma;
    int nSilicone, nPmma;
    double blocksZoom = 0;  // pixels a millimetre the Blocks page is zoomed to for the clicks (0: fitted)
};

// The example lamp holds five silicone blocks and the PMMA lens.
Row DippingLens(const lens_testing::DippingArcLens &lens, QPoint off);
Row CrossingWithinZero(const lens_testing::CrossingWithinZero &drawing, QPoint off);

const std::vector<Row> &Rows() {
    static std::vector<Row> rows = {
        {"a half disc inside the lens, its chord level between tangent sides",
         {{"Line", "X1=0.5 Y1=1.5 X2=0.7 Y2=1.5"},
          {"Arc", "Xc=0.6 Yc=1.5 R=0.1 A1=0 A2=180"},
          {"Line", "X1=0.7 Y1=1.5 X2=0.7 Y2=1.8"},
          {"Line", "X1=0.7 Y1=1.8 X2=0.5 Y2=1.8"},
          {"Line", "X1=0.5 Y1=1.8 X2=0.5 Y2=1.5"}},
         {},
         // The half disc silicone, the rest of the rectangle PMMA: one click each.
         {{0.6, 1.55}},
         {{0.6, 1.75}},
         6,
         2},
        {"a half disc inside the lens, its chord upright between tangent sides",
         {{"Line", "X1=0.5 Y1=1.5 X2=0.5 Y2=1.7"},
          {"Arc", "Xc=0.5 Yc=1.6 R=0.1 A1=-90 A2=90"},
          {"Line", "X1=0.5 Y1=1.7 X2=0.8 Y2=1.7"},
          {"Line", "X1=0.8 Y1=1.7 X2=0.8 Y2=1.5"},
          {"Line", "X1=0.8 Y1=1.5 X2=0.5 Y2=1.5"}},
         {},
         {{0.55, 1.6}},
         {{0.75, 1.6}},
         6,
         2},
        {"a ball resting on a board in a box beside the lamp, split at its touch",
         {{"Line", "X1=2 Y1=0 X2=3.6 Y2=0"},
          {"Line", "X1=3.6 Y1=0 X2=3.6 Y2=-0.5"},
          {"Line", "X1=3.6 Y1=-0.5 X2=2 Y2=-0.5"},
          {"Line", "X1=2 Y1=-0.5 X2=2 Y2=0"},
          {"Line", "X1=2 Y1=0 X2=2 Y2=1"},
          {"Line", "X1=2 Y1=1 X2=3.6 Y2=1"},
          {"Line", "X1=3.6 Y1=1 X2=3.6 Y2=0"},
          {"Circle", "Xc=2.8 Yc=0.4 R=0.4"}},
         {{"Circle Id=", {{2.8, 0}}}},
         // The board, the ball and the air round it.
         {{2.2, -0.25}, {2.1, 0.9}},
         {{2.8, 0.4}},
         7,
         2},
        {"a ball in a ball in a box beside the lamp, touching inside",
         {{"Line", "X1=2.4 Y1=0.3 X2=4 Y2=0.3"},
          {"Line", "X1=4 Y1=0.3 X2=4 Y2=1.7"},
          {"Line", "X1=4 Y1=1.7 X2=2.4 Y2=1.7"},
          {"Line", "X1=2.4 Y1=1.7 X2=2.4 Y2=0.3"},
          {"Circle", "Xc=3.2 Yc=1 R=0.6"},
          {"Circle", "Xc=3.5 Yc=1 R=0.3"}},
         // Both circles split at their touch; then the outer one again a
         // quarter of a turn on either side, where each horn of the crescent
         // between them meshes.
         {{"Circle Id=", {{3.8, 1}}}, {"Arc Id=", {{3.2, 1.6}}}, {"Arc Id=", {{3.2, 0.4}}}},
         // The crescent and the inner ball, and the box round them.
         {{2.75, 1}, {3.5, 1}},
         {{2.5, 0.4}},
         7,
         2},
    };
    // The lens whose return arc dips within the zero under its split floor, as
    // typed, mirrored, far out and turned; the tool clicked on the crossing
    // Check names, or a few pixels off.
    static const bool lenses = [] {
        using lens_testing::DippingArcLens;
        for (const auto &[lens, off] : {std::pair{DippingArcLens{2.55, 0.3, 0, false}, QPoint(0, 0)},
                                        std::pair{DippingArcLens{2.55, 0.3, 0, false}, QPoint(3, -2)},
                                        std::pair{DippingArcLens{2.55, 0.3, 0, true}, QPoint(3, -2)},
                                        std::pair{DippingArcLens{100.05, 0.3, 0, false}, QPoint(0, 0)},
                                        std::pair{DippingArcLens{2.55, 0.3, 23.7, false}, QPoint(3, -2)},
                                        std::pair{DippingArcLens{2.55, 0.3, -156.3, true}, QPoint(0, 0)}})
            rows.push_back(DippingLens(lens, off));
        // The lens's return arc crossing an arc floor within the zero, the floor
        // sagging 10, 0.2 and 0.05 um; and an arc crossing the floor within the
        // zero with no common end, also 100 mm out.
        using Drawing = lens_testing::CrossingWithinZero;
        for (const auto &[drawing, off] : {std::pair{Drawing{0, 0.01, 0.0095}, QPoint(0, 0)},
                                           std::pair{Drawing{23.7, 0.01, 0.0095}, QPoint(3, -2)},
                                           std::pair{Drawing{23.7, 0.0002}, QPoint(3, -2)},
                                           std::pair{Drawing{23.7, 0.00005}, QPoint(0, 0)},
                                           std::pair{Drawing{0, 0}, QPoint(3, -2)},
                                           std::pair{Drawing{33.7, 0}, QPoint(0, 0)},
                                           std::pair{Drawing{33.7, 0}, QPoint(3, -2)},
                                           std::pair{Drawing{0, 0, 0.0112, 100}, QPoint(0, 0)}})
            rows.push_back(CrossingWithinZero(drawing, off));
        return true;
    }();
    (void)lenses;
    return rows;
}

// The dipping lens as a row: the crossing split where Check's cure names it,
// then the sliver left under the floor deleted as the next cure says. The texts
// live as long as the rows.
Row DippingLens(const lens_testing::DippingArcLens &lens, QPoint off) {
    static std::deque<std::string> texts;
    char name[160];
    std::snprintf(name, sizeof name,
                  "a lens dipping within the zero under its split floor at %g mm%s, turned %g degrees, clicked %d px off",
                  lens.x, lens.mirrored ? ", mirrored" : "", lens.turn, std::abs(off.x()));
    texts.emplace_back(name);
    // The lens is 0.025 mm across.
    Row row{texts.back().c_str(), {}, {}, {lens.InLens(), lens.InBox()}, {}, 7, 1, 2000};
    for (const auto &[kind, typed] : lens.Objects()) {
        texts.push_back(typed);
        row.objects.push_back({kind == 'A' ? "Arc" : "Line", texts.back().c_str()});
    }
    row.cures = {{"where they meet.", {lens.Crossing()}, off, true}, {"stays within the drawing's zero of", {}}};
    return row;
}

// Two objects crossing within the zero, each crossing split where Check's cure
// names it. On an arc floor the lens's return arc crosses it once beyond their
// common end: both are split there, the halves between lie on each other within
// the zero and are one, and the drawing passes. Under an unsplit floor the
// second crossing is split next, and the sliver between them deleted.
Row CrossingWithinZero(const lens_testing::CrossingWithinZero &drawing, QPoint off) {
    static std::deque<std::string> texts;
    char name[160];
    std::snprintf(name, sizeof name,
                  "two objects crossing within the zero, %s%g um, %g mm out, turned %g degrees, clicked %d px off",
                  drawing.sag > 0 ? "on an arc floor sagging " : "with no common end, dipping ",
                  drawing.sag > 0 ? drawing.sag * 1000 : 0.6, drawing.out, drawing.turn, std::abs(off.x()));
    texts.emplace_back(name);
    Row row{texts.back().c_str(), {}, {}, {drawing.InLens(), drawing.InBox()}, {}, 7, 1, 2000};
    for (const auto &[kind, typed] : drawing.Objects()) {
        texts.push_back(typed);
        row.objects.push_back({kind == 'A' ? "Arc" : "Line", texts.back().c_str()});
    }
    // The crossings in the order Check names them, the nearer the box's left first.
    auto near = [&](double x) {
        const auto [px, py] = drawing.At(x, 0.3);
        std::pair<double, double> best = drawing.Crossings().front();
        for (const auto &c : drawing.Crossings())
            if (std::hypot(c.first - px, c.second - py) < std::hypot(best.first - px, best.second - py)) best = c;
        return best;
    };
    if (drawing.sag > 0)
        row.cures = {{"where they meet.", {near(2.561)}, off, true}};
    else
        // Two crossings 0.01 mm apart: the tool asks to zoom in where both lie within a pixel or two.
        row.cures = {{"where they meet.", {near(2.56)}, off, true, true},
                     {"where they meet.", {near(2.57)}, off, true, true},
                     {"stays within the drawing's zero of", {}}};
    return row;
}

// A number as typed into "New object".
using lens_testing::Typed;

// An arc typed by its centre, radius and angles, from three points on it.
using lens_testing::Arc;
constexpr auto &through = lens_testing::ArcThrough;

// The number after "name:" on a line of the run's output, NaN when missing.
double Figure(const std::string &output, const std::string &name) {
    const std::size_t at = output.find("\n " + name + ":");
    return at == std::string::npos ? std::nan("") : std::stod(output.substr(output.find(':', at) + 1));
}

class ZeroAngle : public ShownExampleCasedeck {
  protected:
    void TypeNewObject(const Object &object) { shell_testing::TypeNewObject(&window, editor, object.kind, object.text); }

    std::string Check() {
        const std::vector<std::string> boxes = CheckAll();
        return boxes.empty() ? std::string() : boxes.front();
    }

    // Every box Check shows, in order.
    std::vector<std::string> CheckAll() {
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        return messages.boxes;
    }

    std::string Saved() {
        EXPECT_TRUE(window.SaveProject());
        return ReadFile(window.FileName().toStdString());
    }

    // The split tool clicked three pixels right and two up of each point, as a
    // hand misses it (or off as asked); the tool ends with Esc.
    // asShown: on the drawing page as it is zoomed (clicking the page's tab fits it).
    void SplitWithTheTool(const std::vector<std::pair<double, double>> &at, QPoint off = QPoint(3, -2),
                          bool asShown = false) {
        QWidget *drawing = asShown ? Find<QWidget>(editor, "PaintBoxGeom") : EditorPageByClick(editor, 0);
        const DrawingView view(editor, drawing);
        Press(editor, "SpeedButtonBreak");
        for (const auto &[x, y] : at) {
            const QPoint p = view.At(x, y) + off;
            SendMouse(drawing, QEvent::MouseMove, p, Qt::NoButton);
            SendMouse(drawing, QEvent::MouseButtonPress, p, Qt::LeftButton);
            SendMouse(drawing, QEvent::MouseButtonRelease, p, Qt::NoButton);
            QApplication::processEvents();
        }
        note = Find<QLabel>(editor, "PanelStatus")->text().trimmed().toStdString();
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
        KeyToFocus(Qt::Key_Escape);
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
    }
    std::string note;  // the status line after the tool's last click

    void Key(Qt::Key k) {
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(editor, "PaintBoxGeom")));
        KeyToFocus(k, Qt::ControlModifier);
    }

    void OpenCopy() {
        dialogs.answer = MrNo;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(folder.ExampleCopy("zero_angle.kvr"))));
        editor = ShowPage(window, 1, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        EditorPageByClick(editor, 0);
    }

    // A fresh copy of the example in this window, the row typed, Check's cure (if
    // any) followed with the tool, and each new region given its material.
    void DrawAndCure(const Row &row) {
        ASSERT_NO_FATAL_FAILURE(OpenCopy());
        for (const Object &object : row.objects) ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
        const std::string noGrid = "These blocks have no grid: ";
        for (const Cure &cure : row.cures) {
            const std::string refusal = Check();
            EXPECT_NE(refusal.find(cure.start), std::string::npos) << refusal;
            messages.boxes.clear();
            if (cure.splits.empty()) {
                EditorPageByClick(editor, 0);
                Press(editor, "SpeedButtonDelete");
                continue;
            }
            if (cure.zoomIn) ZoomInAt(cure.splits.front().first, cure.splits.front().second);
            ASSERT_NO_FATAL_FAILURE(SplitWithTheTool(cure.splits, cure.off, cure.zoomIn));
            if (!cure.there) continue;
            // "Split 2 objects at X=2.5617 Y=0.3000."
            const std::size_t x = note.find(" at X="), y = note.find(" Y=");
            ASSERT_EQ(note.rfind("Split 2 objects", 0), 0u) << note;
            ASSERT_TRUE(x != std::string::npos && y != std::string::npos) << note;
            EXPECT_NEAR(std::stod(note.substr(x + 6)), cure.splits.back().first, 1e-4) << note;
            EXPECT_NEAR(std::stod(note.substr(y + 3)), cure.splits.back().second, 1e-4) << note;
        }
        const std::string verdict = Check();
        ASSERT_EQ(verdict.rfind(noGrid, 0), 0u) << verdict;
        GiveMaterials(row);
    }

    // Each new region of the row given its material on the Blocks page.
    void GiveMaterials(const Row &row) {
        QWidget *blocks = EditorPageByClick(editor, 1);
        // The wheel keeps the point under it in place, and new objects come into
        // view at the drawing's right: zoomed about the rightmost point clicked.
        if (row.blocksZoom > 0) {
            const auto right = *std::max_element(row.silicone.begin(), row.silicone.end());
            ZoomInAt(right.first, right.second, 1, row.blocksZoom);
        }
        const DrawingView blocksView(editor, blocks);
        PickItem(editor, "ListBoxMaterials", QStringLiteral("Silicone"));
        for (const auto &[x, y] : row.silicone) blocksView.Click(x, y);
        Press(editor, "BitBtnApplyMaterials");
        if (row.pmma.empty()) return;
        PickItem(editor, "ListBoxMaterials", QStringLiteral("PMMA"));
        for (const auto &[x, y] : row.pmma) blocksView.Click(x, y);
        Press(editor, "BitBtnApplyMaterials");
    }

    // Intervals for the edges of the Grids page's scope, picked with the lens's
    // bottom; the boxes the page shows for them.
    std::vector<std::string> GiveIntervals(const char *scope, const char *count, bool zoomed = false) {
        // Zoomed in on the lamp where other objects lie far beside it.
        if (zoomed) ZoomInAt(0.3, 1.0, 2, 100);
        const DrawingView gridsView(editor, zoomed ? Find<QWidget>(editor, "PaintBoxGrid")
                                                   : EditorPageByClick(editor, 2));
        gridsView.Click(0.3, 1.0);
        messages.boxes.clear();
        Press(editor, scope);
        Press(editor, count);
        const std::vector<std::string> boxes = messages.boxes;
        EditorPageByClick(editor, 0);
        return boxes;
    }

    // The row drawn and cured, every new edge given five intervals, saved,
    // checked and run.
    void Follow(const Row &row) {
        ASSERT_NO_FATAL_FAILURE(DrawAndCure(row));
        GiveIntervals("RadioButtonEdgesEmpty", "SpeedButtonNParts5");
        ASSERT_NO_FATAL_FAILURE(SaveCheckAndRun(row));
    }

    // A lamp beyond the far-field radius's default is refused by Check in the
    // run's words with the radius that holds it, as beamrun refuses it; that
    // radius typed on the Solver page and applied, Check passes and the saved
    // project runs.
    void SaveCheckAndRun(const Row &row, bool beyondTheFarField = false) {
        messages.boxes.clear();
        std::string meshed = Saved();
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        const std::vector<std::string> run = {"--no-progress", "--threads=2", "--Nray=20000", "--Nmesh=10",
                                              window.FileName().toStdString()};
        if (beyondTheFarField) {
            const std::string refusal = Check();
            EXPECT_EQ(refusal.rfind("Far-field radius (1000.000000 mm) is smaller than the lamp dimensions (", 0), 0u)
                << refusal;
            EXPECT_EQ(window.statusBar()->currentMessage(), "The project did not pass the check.");
            const beamrun_testing::Run refused = beamrun_testing::RunBeamrun(run);
            EXPECT_NE(refused.status, 0) << refused.output;
            EXPECT_NE(refused.output.find(refusal), std::string::npos) << refused.output << refusal;
            const std::string cure = "Give a far-field radius of at least ";
            const std::size_t at = refusal.find(cure);
            ASSERT_NE(at, std::string::npos) << refusal;
            QWidget *solver = ShowPage(window, 10, "SolverPage");
            ASSERT_NE(solver, nullptr);
            TypeInto(solver, "Radius", QString::number(std::stoi(refusal.substr(at + cure.size()))));
            ClickButton(solver, "ButtonApply");
            ShowPage(window, 1, "FormGeomMain");
            meshed = Saved();
        }
        EXPECT_EQ(Check(), std::string());
        EXPECT_EQ(window.statusBar()->currentMessage(), "The project passed the check.");
        // Each click gave its own region the material: no other block took it.
        auto count = [&](const std::string &what) {
            int n = 0;
            for (std::size_t at = meshed.find(what); at != std::string::npos; at = meshed.find(what, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("#WHAT Silicone"), row.nSilicone);
        EXPECT_EQ(count("#WHAT PMMA"), row.nPmma);
        // A circle split where it is touched is split on the touch itself: a point
        // lies there exactly, and none a hair beside it.
        const std::vector<std::pair<double, double>> points = SavedPoints(meshed);
        for (const Cure &cure : row.cures) {
            if (std::string(cure.start) != "Circle Id=") continue;
            for (const auto &[x, y] : cure.splits) {
                int exact = 0, near = 0;
                for (const auto &[px, py] : points) {
                    const double d = std::hypot(px - x, py - y);
                    exact += d < 1e-6;
                    near += d >= 1e-6 && d < 0.05;
                }
                EXPECT_GE(exact, 1) << x << ", " << y;
                EXPECT_EQ(near, 0) << x << ", " << y;
            }
        }

        const beamrun_testing::Run ran = beamrun_testing::RunBeamrun(run);
        EXPECT_EQ(ran.status, 0) << ran.output;
        EXPECT_GT(Figure(ran.output, "Luminous flux"), 1) << ran.output;
        EXPECT_EQ(Figure(ran.output, "Failed rays"), 0) << ran.output;
    }

    // The wheel zooms round the mouse, held over the place, on the editor's
    // page of that index (fitted first): 26 turns, or until the drawing shows
    // that many pixels a millimetre (or the wheel zooms no further).
    void ZoomInAt(double x, double y, int page = 0, double pixelsPerMm = 0) {
        QWidget *drawing = EditorPageByClick(editor, page);
        double was = 0;
        for (int i = 0; pixelsPerMm > 0 || i < 26; ++i) {
            // Aimed again at each step: a pixel at the fitted scale may be far
            // wider than the point zoomed on.
            const DrawingView view(editor, drawing);
            if (pixelsPerMm > 0) {
                if (view.Scale() >= 0.999 * pixelsPerMm || view.Scale() <= was) break;
                was = view.Scale();
            }
            WheelAt(drawing, view.At(x, y), -120);
        }
    }

    // The ball in a ball typed as two arcs per circle, split round from the
    // touch as the row says, each cure followed, the cusp cured, meshed and run.
    enum class Beside { Touch, OuterEnd, InnerEnd };
    struct BesideCure {
        const char *says;     // a part of Check's cure
        Beside where;         // where its tool is clicked
        bool ifSaid = false;  // followed only when Check asks for it
    };
    struct BesideRow {
        double outer, inner;  // how far round from the touch each circle's arcs meet, mm
        std::vector<BesideCure> cures;
        bool cusp = true;  // Check then asks to cure the crescent's horns
        double turn = 0;   // the whole drawing turned about the origin, degrees
        std::vector<Beside> tried = {};  // the split tool clicked there first, unasked
        bool finer = false;        // the passed lamp's edges then given up to 64 intervals
        bool pointOnTouch = true;  // the passed drawing has a point on the touch
    };
    void BallInABallSplitBesideItsTouch(const BesideRow &row);

    QWidget *editor = nullptr;
};

}  // namespace

TEST_F(ZeroAngle, RowsOneAfterAnotherInOneWindow) {
    for (const Row &row : Rows()) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(Follow(row));
    }
}

class ZeroAngleRow : public ZeroAngle, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ZeroAngleRow, EachRowInAWindowOfItsOwn) {
    const Row &row = Rows()[GetParam()];
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(Follow(row));
}

INSTANTIATE_TEST_SUITE_P(Rows, ZeroAngleRow, ::testing::Range<std::size_t>(0, Rows().size()));

// The ball in a ball cured as Check says passes at five intervals, but its
// crescent's horns cross at 25 or 30: the Grids page names the block, the two
// arcs and what to do, Check then says it in the same words, and fewer
// intervals, as both say, mesh and run.
TEST_F(ZeroAngle, ABallInABallAtManyIntervalsIsToldWhatToDo) {
    const Row &row = Rows()[3];
    for (const char *many : {"SpeedButtonNParts25", "SpeedButtonNParts30"}) {
        SCOPED_TRACE(many);
        ASSERT_NO_FATAL_FAILURE(DrawAndCure(row));
        const std::vector<std::string> boxes = GiveIntervals("RadioButtonEdgesEmpty", many);
        const std::string sharp = "meet at too sharp an angle to be meshed";
        bool told = false;
        for (const std::string &box : boxes)
            told = told || (box.find("(ID=") != std::string::npos && box.find(sharp) != std::string::npos &&
                            box.find("fewer grid intervals") != std::string::npos);
        EXPECT_TRUE(told) << testing::PrintToString(boxes);
        const std::string refusal = Check();
        EXPECT_NE(refusal.find("(ID="), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(sharp), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("fewer grid intervals"), std::string::npos) << refusal;
        GiveIntervals("RadioButtonEdgesAll", "SpeedButtonNParts5");
        ASSERT_NO_FATAL_FAILURE(SaveCheckAndRun(row));
    }
}


// A ball 1.5 um in radius dipping under a box's floor beside the lamp: Check
// tells it smaller than the drawing's zero, with what to do, at once and again
// on the next Check, never a crossing cure that comes back after each split.
TEST_F(ZeroAngle, AFeatureOfTheZerosSizeIsToldSo) {
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    for (const Object &object : {Object{"Line", "X1=1.7 Y1=1.2 X2=1.8 Y2=1.2"}, Object{"Line", "X1=1.8 Y1=1.2 X2=1.8 Y2=1.3"},
                                 Object{"Line", "X1=1.8 Y1=1.3 X2=1.7 Y2=1.3"}, Object{"Line", "X1=1.7 Y1=1.3 X2=1.7 Y2=1.2"},
                                 Object{"Circle", "Xc=1.75 Yc=1.201 R=0.0015"}})
        ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const std::string refusal = Check();
        EXPECT_EQ(refusal.rfind("Objects smaller than the drawing's zero found.", 0), 0u) << refusal;
        EXPECT_NE(refusal.find("Circle Id="), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("draw it larger or delete it."), std::string::npos) << refusal;
        EXPECT_EQ(refusal.find("split"), std::string::npos) << refusal;
    }
}

// The ball in a ball far out, where float storage rounds the inner centre so
// that it cuts the outer circle by a hair: the split tool clicked on the touch
// splits both circles on it, not where the hair crosses, and Check then gives
// the cusp cure it gives at the origin.
TEST_F(ZeroAngle, ABallInABallFarOutIsSplitOnItsTouch) {
    for (const auto &[dx, dy] : {std::pair{2000.3, 0.0}, std::pair{1414.37, 1414.61}, std::pair{2000.3, 0.07}}) {
        SCOPED_TRACE(testing::Message() << dx << ", " << dy);
        ASSERT_NO_FATAL_FAILURE(OpenCopy());
        auto n = Typed;
        const double box[][2] = {{2.4, 0.3}, {4, 0.3}, {4, 1.7}, {2.4, 1.7}};
        std::vector<std::string> typed;
        for (int i = 0; i < 4; ++i)
            typed.push_back("X1=" + n(box[i][0] + dx) + " Y1=" + n(box[i][1] + dy) + " X2=" + n(box[(i + 1) % 4][0] + dx) +
                            " Y2=" + n(box[(i + 1) % 4][1] + dy));
        typed.push_back("Xc=" + n(3.2 + dx) + " Yc=" + n(1 + dy) + " R=0.6");
        typed.push_back("Xc=" + n(3.5 + dx) + " Yc=" + n(1 + dy) + " R=0.3");
        for (std::size_t i = 0; i < typed.size(); ++i)
            ASSERT_NO_FATAL_FAILURE(TypeNewObject({i < 4 ? "Line" : "Circle", typed[i].c_str()}));
        const std::string refusal = Check();
        ASSERT_NE(refusal.find("Circle Id="), std::string::npos) << refusal;
        const double tx = 3.8 + dx, ty = 1 + dy;
        messages.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(SplitWithTheTool({{tx, ty}}, QPoint(0, 0)));
        const std::string cusp = Check();
        EXPECT_NE(cusp.find("nearer their common point"), std::string::npos) << cusp;
        EXPECT_EQ(cusp.find("closes no contour"), std::string::npos) << cusp;
        int on = 0, beside = 0;
        for (const auto &[x, y] : SavedPoints(Saved())) {
            const double d = std::hypot(x - tx, y - ty);
            on += d < 3e-4;
            beside += d >= 3e-4 && d < 0.05;
        }
        EXPECT_GE(on, 1);
        EXPECT_EQ(beside, 0);
    }
}

// The cusp cure followed at the fitted scale: clicks exactly on the outer
// circle a little way round from where the inner one touches it split the
// outer arc where clicked, not at the inner circle's near approach.
TEST_F(ZeroAngle, TheCuspCureIsSplitWhereClicked) {
    const Row &row = Rows()[3];
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    for (const Object &object : row.objects) ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
    Check();
    messages.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(SplitWithTheTool({{3.8, 1}}));
    const std::string cusp = Check();
    ASSERT_NE(cusp.find("nearer their common point"), std::string::npos) << cusp;
    messages.boxes.clear();
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    auto *status = Find<QLabel>(editor, "PanelStatus");
    const double pixel = 1 / view.Scale(), pi = 3.14159265358979323846;
    Press(editor, "SpeedButtonBreak");
    std::vector<std::pair<double, double>> clicked;
    for (const double degrees : {20.0, 30.0, -30.0, 40.0}) {
        SCOPED_TRACE(degrees);
        const double x = 3.2 + 0.6 * std::cos(degrees * pi / 180), y = 1 + 0.6 * std::sin(degrees * pi / 180);
        const QPoint p = view.At(x, y);
        SendMouse(drawing, QEvent::MouseMove, p, Qt::NoButton);
        SendMouse(drawing, QEvent::MouseButtonPress, p, Qt::LeftButton);
        SendMouse(drawing, QEvent::MouseButtonRelease, p, Qt::NoButton);
        QApplication::processEvents();
        EXPECT_EQ(status->text().indexOf(QStringLiteral("Nothing split")), -1) << status->text().toStdString();
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        clicked.emplace_back(x, y);
    }
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
    KeyToFocus(Qt::Key_Escape);
    const std::vector<std::pair<double, double>> points = SavedPoints(Saved());
    for (const auto &[x, y] : clicked) {
        double nearest = 1e9;
        for (const auto &[px, py] : points) nearest = std::min(nearest, std::hypot(px - x, py - y));
        // Within the few pixels the view's read-out rounds to.
        EXPECT_LT(nearest, 3 * pixel) << x << ", " << y << " (a pixel is " << pixel << " mm)";
    }
}

// A box typed 6 000 mm out beside the lamp on its axis: Check tells the box too
// far from the rest for the zero, marks the box alone and never tells a move of
// the whole drawing, which would take the lamp off its axis.
TEST_F(ZeroAngle, FarObjectsBesideTheLampAreToldTooFarFromTheRest) {
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    for (const Object &object : {Object{"Line", "X1=6000 Y1=0 X2=6004 Y2=0"}, Object{"Line", "X1=6004 Y1=0 X2=6004 Y2=4"},
                                 Object{"Line", "X1=6004 Y1=4 X2=6000 Y2=4"}, Object{"Line", "X1=6000 Y1=4 X2=6000 Y2=0"}})
        ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
    const std::string refusal = Check();
    EXPECT_NE(refusal.find("lies so far from the origin"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("move the marked objects nearer the rest (every point within 4096 of the origin) or delete "
                           "them, or give the drawing a larger zero."),
              std::string::npos)
        << refusal;
    EXPECT_EQ(refusal.find("dX="), std::string::npos) << refusal;
    // The four lines of the box are marked, and nothing of the lamp.
    const std::size_t marked = refusal.find("See the marked objects: ");
    ASSERT_NE(marked, std::string::npos) << refusal;
    const std::string names = refusal.substr(marked, refusal.find('\n', marked) - marked);
    int lines = 0;
    for (std::size_t at = names.find("line Id="); at != std::string::npos; at = names.find("line Id=", at + 1)) ++lines;
    EXPECT_EQ(lines, 4) << names;
    EXPECT_EQ(names.find("arc"), std::string::npos) << names;
}

// A 4 mm box holding a ball, and a lens of a spline over a polyline beside it,
// turned 17.3 degrees and placed ten metres out beside the lamp. Check marks
// them too far from the rest, where no rectangle round them can be dragged at
// the fitted scale, and leaves them selected, which is no change to the
// project. "Move Selected Objects by Explicit Shift", typed in its dialog,
// moves them whole next to the lamp: every point of theirs by the shift (the
// ball keeps its radius, the curves their nodes' places relative to each
// other), no other point; Undo and Redo take the shift back and again. Check
// then passes but for the grids; the new regions are given materials and
// meshed, and the saved project reads back as saved and runs in beamrun.
// Delete after Check takes them alone, the lamp passes again, and Undo brings
// them back as they were.
TEST_F(ZeroAngle, FarObjectsAreLeftSelectedForTheToolsTheCureNames) {
    const double turn = 17.3 * 3.14159265358979323846 / 180, out = 10000, shift = -9997;
    auto at = [&](double x, double y) {
        return std::pair{x * std::cos(turn) - y * std::sin(turn) + out, x * std::sin(turn) + y * std::cos(turn)};
    };
    auto xy = [&](int i, double x, double y) {
        const auto [ax, ay] = at(x, y);
        const std::string n = std::to_string(i);
        return "X" + n + "=" + Typed(ax) + " Y" + n + "=" + Typed(ay);
    };
    auto line = [&](double x1, double y1, double x2, double y2) { return xy(1, x1, y1) + " " + xy(2, x2, y2); };
    const auto [xc, yc] = at(2, 2);
    // The ball first: its centre is the first point the shift moves.
    const std::vector<std::pair<const char *, std::string>> typed = {
        {"Circle", "Xc=" + Typed(xc) + " Yc=" + Typed(yc) + " R=1"},
        {"Line", line(0, 0, 4, 0)},
        {"Line", line(4, 0, 4, 4)},
        {"Line", line(4, 4, 0, 4)},
        {"Line", line(0, 4, 0, 0)},
        {"Splain", xy(1, 5, 0) + " " + xy(2, 6, 1) + " " + xy(3, 7, 0)},
        {"PoliLine", xy(1, 7, 0) + " " + xy(2, 6, -0.6) + " " + xy(3, 5, 0)}};
    auto far = [](const std::pair<double, double> &p) { return std::max(std::fabs(p.first), std::fabs(p.second)) > 4096; };
    auto shifted = [&](double x, double y) { return std::pair{at(x, y).first + shift, at(x, y).second}; };
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "moved");
        ASSERT_NO_FATAL_FAILURE(OpenCopy());
        const std::vector<std::pair<double, double>> lamp = SavedPoints(Saved());
        for (const auto &[kind, text] : typed) ASSERT_NO_FATAL_FAILURE(TypeNewObject({kind, text.c_str()}));
        // Their label, put above the box with the text tool.
        const auto [tx, ty] = at(2, 6);
        QWidget *drawing = EditorPageByClick(editor, 0);
        const DrawingView fitted(editor, drawing);
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
        AnswerTextInput(QStringLiteral("Ball"));
        Press(editor, "SpeedButtonText");
        fitted.Click(tx, ty);
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
        KeyToFocus(Qt::Key_Escape);
        Press(editor, "SpeedButtonSelect");
        const std::vector<std::pair<double, double>> before = SavedPoints(Saved());
        ASSERT_EQ(std::count_if(before.begin(), before.end(), far), 4 + 2 + 3 + 1);
        const auto label = [&] { return SavedRecords(Saved(), "Text#"); };
        const std::vector<std::vector<double>> labelled = label();
        ASSERT_EQ(labelled.size(), 1u);
        // Where the click put it, to a pixel of the fitted drawing.
        EXPECT_NEAR(labelled[0][0], tx, 2 / fitted.Scale());
        EXPECT_NEAR(labelled[0][1], ty, 2 / fitted.Scale());
        // The label saved as typed but for its X, shifted by dx.
        const auto labelShifted = [&](double dx) {
            const std::vector<std::vector<double>> now = label();
            ASSERT_EQ(now.size(), 1u);
            ASSERT_EQ(now[0].size(), labelled[0].size());
            EXPECT_NEAR(now[0][0], labelled[0][0] + dx, 1e-3);
            for (std::size_t k = 1; k < now[0].size(); ++k) {
                if (!std::isnan(labelled[0][k])) {
                    EXPECT_EQ(now[0][k], labelled[0][k]) << k;
                }
            }
        };
        ASSERT_FALSE(window.IsModified());
        const std::string refusal = Check();
        EXPECT_NE(refusal.find("move the marked objects nearer the rest (every point within 4096 of the origin) or "
                               "delete them"),
                  std::string::npos)
            << refusal;
        EXPECT_FALSE(window.IsModified());
        messages.boxes.clear();
        EditorPageByClick(editor, 0);
        if (deleted) {
            Press(editor, "SpeedButtonDelete");
            EXPECT_EQ(messages.boxes, std::vector<std::string>{});
            EXPECT_TRUE(window.IsModified());
            // The lamp as it was, and nothing of the far objects nor their label.
            EXPECT_EQ(SavedPoints(Saved()), lamp);
            EXPECT_EQ(label().size(), 0u);
            EXPECT_EQ(Check(), std::string());
            EXPECT_EQ(window.statusBar()->currentMessage(), "The project passed the check.");
            messages.boxes.clear();
            Press(editor, "SpeedButtonUndo");
            EXPECT_EQ(messages.boxes, std::vector<std::string>{});
            EXPECT_EQ(SavedPoints(Saved()), before);
            labelShifted(0);
            EXPECT_EQ(Check(), refusal);
            continue;
        }
        WhenModal([&](QWidget *box) {
            TypeInto(box, "EditDx", QString::number(shift));
            TypeInto(box, "EditDy", QStringLiteral("0"));
            QTest::mouseClick(Find<QPushButton>(box, "BitBtnOk"), Qt::LeftButton);
        });
        Press(editor, "SpeedButtonMoveDxDy");
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        EXPECT_TRUE(window.IsModified());
        // Each far point moved by the shift, every other one where it was.
        const std::vector<std::pair<double, double>> after = SavedPoints(Saved());
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            const double dx = far(before[i]) ? shift : 0;
            EXPECT_NEAR(after[i].first, before[i].first + dx, 1e-6) << i;
            EXPECT_NEAR(after[i].second, before[i].second, 1e-6) << i;
        }
        // The label went with them.
        labelShifted(shift);
        Press(editor, "SpeedButtonUndo");
        EXPECT_EQ(SavedPoints(Saved()), before);
        labelShifted(0);
        Press(editor, "SpeedButtonRedo");
        EXPECT_EQ(SavedPoints(Saved()), after);
        labelShifted(shift);
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});

        // The box round the ball and the lens silicone, the ball PMMA: the
        // example's five silicone blocks and its PMMA lens beside them.
        const Row row = {"moved home", {}, {}, {shifted(0.5, 0.5), shifted(6, 0.2)}, {shifted(2, 2)}, 7, 2};
        const std::string verdict = Check();
        ASSERT_EQ(verdict.rfind("These blocks have no grid: ", 0), 0u) << verdict;
        GiveMaterials(row);
        GiveIntervals("RadioButtonEdgesEmpty", "SpeedButtonNParts5");
        ASSERT_NO_FATAL_FAILURE(SaveCheckAndRun(row));
        // Read back as saved.
        const std::string saved = ReadFile(window.FileName().toStdString());
        dialogs.answer = MrNo;
        ASSERT_TRUE(window.OpenProjectFile(window.FileName()));
        EXPECT_EQ(SavedPoints(Saved()), SavedPoints(saved));
        labelShifted(shift);
        EXPECT_EQ(Check(), std::string());
    }
}

// The far field's verdict is one on every road: Check in the window, the
// Solver page's Run and beamrun on the saved project agree at the lamp's size
// and a hair either side. A block beside the lamp whose farthest grid node is a
// corner, (1200, 500) making 1300 mm; and a circle far up, whose grid's size is
// not whole: where the drawing reaches beyond the grid's nodes, a radius between
// the two holds the lamp the run takes, and Check passes it too.
TEST_F(ZeroAngle, TheFarFieldIsJudgedAlikeByCheckThePageAndBeamrunAtItsLimit) {
    struct Limit {
        const char *name;
        std::vector<Object> objects;
        std::pair<double, double> inside;  // clicked to give the block its material
        double drawnSize;                  // the farthest corner of the drawing's own box, mm
        bool gridShort = false;            // its nodes fall short of the drawing's box
    };
    const Limit limits[] = {
        {"a box whose corner is a node",
         {{"Line", "X1=1199 Y1=499 X2=1200 Y2=499"},
          {"Line", "X1=1200 Y1=499 X2=1200 Y2=500"},
          {"Line", "X1=1200 Y1=500 X2=1199 Y2=500"},
          {"Line", "X1=1199 Y1=500 X2=1199 Y2=499"}},
         {1199.5, 499.5},
         1300,
         false},
        {"a circle whose top lies between nodes", {{"Circle", "Xc=1000 Yc=300 R=5"}}, {1000, 300}, std::hypot(1005, 305), true},
    };
    const std::string start = "Far-field radius (";
    for (const Limit &limit : limits) {
        SCOPED_TRACE(limit.name);
        ASSERT_NO_FATAL_FAILURE(OpenCopy());
        for (const Object &object : limit.objects) ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
        QWidget *blocks = EditorPageByClick(editor, 1);
        PickItem(editor, "ListBoxMaterials", QStringLiteral("Silicone"));
        DrawingView(editor, blocks).Click(limit.inside.first, limit.inside.second);
        Press(editor, "BitBtnApplyMaterials");
        GiveIntervals("RadioButtonEdgesEmpty", "SpeedButtonNParts5");
        QWidget *solver = ShowPage(window, 10, "SolverPage");
        ASSERT_NE(solver, nullptr);
        TypeInto(solver, "Nray", "2000");
        TypeInto(solver, "threads", "2");
        // The radius typed and applied, the project saved; Check's box, the
        // page's refusal and beamrun's, "" for each that passes.
        const auto verdicts = [&](const std::string &radius) {
            TypeInto(solver, "Radius", QString::fromStdString(radius));
            ClickButton(solver, "ButtonApply");
            EXPECT_TRUE(window.SaveProject());
            std::vector<std::string> said;
            const std::string check = Check();
            said.push_back(check.rfind(start, 0) == 0 || check.empty() ? check : "unexpected: " + check);
            messages.boxes.clear();
            ClickButton(solver, "ButtonRun");
            EXPECT_TRUE(QTest::qWaitFor([&] { return Find<QPushButton>(solver, "ButtonRun")->isEnabled(); }, 300000));
            const std::string log = Find<QTextEdit>(solver, "Log")->toPlainText().toStdString();
            const std::string status = Find<QLabel>(solver, "LabelStatus")->text().toStdString();
            if (status == "not run: the far-field radius is smaller than the lamp") {
                const std::size_t at = log.find(start);
                said.push_back(at == std::string::npos ? log : log.substr(at, log.find(" Nothing was run.", at) - at));
            } else {
                EXPECT_NE(log.find("End solver: Ok."), std::string::npos) << log;
                said.push_back(status == "done" ? "" : status);
            }
            const beamrun_testing::Run run =
                beamrun_testing::RunBeamrun({"--no-progress", "--Nmesh=10", window.FileName().toStdString()});
            const std::size_t at = run.output.find("Error: " + start);
            said.push_back(at == std::string::npos ? (run.status == 0 ? "" : run.output)
                                                   : run.output.substr(at + 7, run.output.find('\n', at) - at - 7));
            return said;
        };
        // The default radius gives the lamp's size as the run measures it.
        const std::vector<std::string> first = verdicts("1000");
        ASSERT_EQ(first, std::vector<std::string>(3, first[0]));
        const std::string size = first[0].substr(first[0].find("lamp dimensions (") + 17);
        const double lamp = std::stod(size);
        // The circle's nodes at its top and side lie a hair inside the drawn
        // circle, so the grid's size falls short of the drawing's.
        if (limit.gridShort)
            EXPECT_LT(lamp, limit.drawnSize - 2e-6);
        else
            EXPECT_NEAR(lamp, limit.drawnSize, 1e-6);
        const auto text = [](double v) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.6f", v);
            return std::string(buffer);
        };
        struct Case {
            std::string radius;
            bool holds;
        };
        std::vector<Case> cases = {{text(lamp - 1e-6), false}, {text(lamp + 1e-6), true}};
        // Exactly the size, where it is whole; else between the grid's size
        // and the drawing's: every road judges the grid, so it holds.
        if (lamp == std::floor(lamp))
            cases.push_back({text(lamp), true});
        if (limit.gridShort)
            cases.push_back({text((lamp + limit.drawnSize) / 2), true});
        EXPECT_EQ(lamp == std::floor(lamp), limit.objects.size() > 1);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.radius);
            const std::vector<std::string> said = verdicts(c.radius);
            EXPECT_EQ(said, std::vector<std::string>(3, said[0]));
            EXPECT_EQ(said[0].empty(), c.holds) << said[0];
        }
    }
}

// A lamp beyond the far field with a block not yet meshed: the run stops at the
// missing grid before its far field, so Check, the page and beamrun all name the
// grid and none the far field; meshed, all three refuse the far field alike.
TEST_F(ZeroAngle, AFarBlockWithoutItsGridIsToldTheGridFirstOnEveryRoad) {
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    for (const Object &object : std::vector<Object>{{"Line", "X1=1199 Y1=499 X2=1200 Y2=499"},
                                                    {"Line", "X1=1200 Y1=499 X2=1200 Y2=500"},
                                                    {"Line", "X1=1200 Y1=500 X2=1199 Y2=500"},
                                                    {"Line", "X1=1199 Y1=500 X2=1199 Y2=499"}})
        ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
    QWidget *blocks = EditorPageByClick(editor, 1);
    PickItem(editor, "ListBoxMaterials", QStringLiteral("Silicone"));
    DrawingView(editor, blocks).Click(1199.5, 499.5);
    Press(editor, "BitBtnApplyMaterials");
    QWidget *solver = ShowPage(window, 10, "SolverPage");
    ASSERT_NE(solver, nullptr);
    TypeInto(solver, "Nray", "2000");
    TypeInto(solver, "threads", "2");
    TypeInto(solver, "Radius", "1000");
    ClickButton(solver, "ButtonApply");
    const std::string far = "Far-field radius (";
    const auto roads = [&] {
        EXPECT_TRUE(window.SaveProject());
        std::vector<std::string> said;
        std::string boxes;
        for (const std::string &box : CheckAll()) boxes += box + "\n";
        said.push_back(boxes + window.statusBar()->currentMessage().toStdString());
        ClickButton(solver, "ButtonRun");
        EXPECT_TRUE(QTest::qWaitFor([&] { return Find<QPushButton>(solver, "ButtonRun")->isEnabled(); }, 300000));
        said.push_back(Find<QTextEdit>(solver, "Log")->toPlainText().toStdString() + "\n" +
                       Find<QLabel>(solver, "LabelStatus")->text().toStdString());
        said.push_back(
            beamrun_testing::RunBeamrun({"--no-progress", "--Nmesh=10", window.FileName().toStdString()}).output);
        return said;
    };
    for (const std::string &said : roads()) {
        EXPECT_NE(said.find("Grid in 1 block not found"), std::string::npos) << said;
        EXPECT_EQ(said.find(far), std::string::npos) << said;
    }
    // Meshed, the far field is the first refusal on every road, with one size.
    ShowPage(window, 1, "FormGeomMain");
    GiveIntervals("RadioButtonEdgesEmpty", "SpeedButtonNParts5");
    const std::string size = "smaller than the lamp dimensions (1300.000000 mm)";
    for (const std::string &said : roads()) EXPECT_NE(said.find(size), std::string::npos) << said;
}

// A spline lens whose node rests on the floor of a box, a line's or an arc's,
// typed far out beside the lamp, turned about its node (upright too) and
// mirrored, where the spline's bend beside its node is no larger than the
// rounding of stored points. Where points are stored finely enough for the
// zero, Check asks for the split at the node, and zoomed in as far as the
// wheel goes, a click on it (or a few pixels off) splits the floor and the
// spline there. Farther out, Check and the split tool both tell the box too far
// from the rest; moved nearer as told, it takes the split. Check passes, the
// two new regions mesh, and the saved lamp runs. One after another in one window.
TEST_F(ZeroAngle, ASplineLensFarOutIsSplitAtItsNode) {
    const QPoint on(0, 0), off(3, -2);  // where the tool is clicked: on the node, or a few pixels off
    const struct {
        bool arc;       // the floor an arc (else a line)
        double turn;    // the lens turned about its node, degrees
        bool mirrored;  // across the upright through its node, before the turn
        double out;     // how far out beside the lamp, mm
        QPoint click;
    } lenses[] = {{false, 0, false, 500, on},     {false, 0, false, 500, off},    {true, 0, false, 500, on},
                  {true, 0, false, 500, off},     {true, 45, false, 500, on},     {true, 45, false, 500, off},
                  {true, 120, false, 500, on},    {true, 120, false, 500, off},   {false, 90, false, 500, on},
                  {true, 97.3, true, 500, off},   {false, 90, false, 2000, on},   {true, 90, false, 2000, off},
                  {false, 75, false, 2000, off},  {true, 97.3, false, 2000, on},  {false, 97.3, true, 2000, off},
                  {true, 105, true, 2000, on},    {false, 75, true, 2000, on},    {true, 97.3, true, 4000, off},
                  {false, 90, false, 5000, off},  {true, 97.3, true, 5000, on}};
    for (const auto &row : lenses) {
        // Named, not bound: clang 14 lets no lambda capture a structured binding.
        const bool arc = row.arc, mirrored = row.mirrored;
        const double turn = row.turn, out = row.out;
        const QPoint click = row.click;
        const char *cure = arc ? "Split arc Id=" : "Split line Id=";
        SCOPED_TRACE(testing::Message() << cure << " turned " << turn << (mirrored ? " mirrored" : "") << " at "
                                        << out << " mm, clicked " << click.x() << ", " << click.y());
        const lens_testing::TurnedSplineLens shape{arc, turn, mirrored};
        // Where a point given beside the node lies, the node at (out + 6, 1.5).
        double nodeX = out + 6;
        auto at = [&](double x, double y) { return shape.At(nodeX, x, y); };
        ASSERT_NO_FATAL_FAILURE(OpenCopy());
        for (const auto &[kind, typed] : shape.Objects(nodeX))
            ASSERT_NO_FATAL_FAILURE(
                TypeNewObject({kind == 'A' ? "Arc" : kind == 'S' ? "Splain" : "Line", typed.c_str()}));
        QWidget *drawing = Find<QWidget>(editor, "PaintBoxGeom");
        // The split tool clicked on the node zoomed in as far as it goes: what it says.
        auto splitAtTheNode = [&] {
            ZoomInAt(nodeX, 1.5, 0, MaxScale);
            const DrawingView zoomed(editor, drawing);
            EXPECT_GT(zoomed.Scale(), 0.98 * MaxScale);
            Press(editor, "SpeedButtonBreak");
            const QPoint p = zoomed.At(nodeX, 1.5) + click;
            SendMouse(drawing, QEvent::MouseMove, p, Qt::NoButton);
            SendMouse(drawing, QEvent::MouseButtonPress, p, Qt::LeftButton);
            SendMouse(drawing, QEvent::MouseButtonRelease, p, Qt::NoButton);
            QApplication::processEvents();
            const std::string said = Find<QLabel>(editor, "PanelStatus")->text().trimmed().toStdString();
            EXPECT_EQ(said.find("Zoom in"), std::string::npos) << said;
            EXPECT_EQ(said.find("zoom in"), std::string::npos) << said;
            EXPECT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
            KeyToFocus(Qt::Key_Escape);
            EXPECT_EQ(messages.boxes, std::vector<std::string>{});
            return said;
        };
        if (DwgKontur::StoredStep(out + 7) > 0.25e-3) {
            const std::string far = Check();
            EXPECT_NE(far.find("lies so far from the origin"), std::string::npos) << far;
            EXPECT_NE(far.find("move the marked objects nearer the rest"), std::string::npos) << far;
            messages.boxes.clear();
            const std::vector<std::pair<double, double>> before = SavedPoints(Saved());
            const std::string said = splitAtTheNode();
            EXPECT_EQ(said.rfind("Nothing split: ", 0), 0u) << said;
            EXPECT_NE(said.find(far.substr(far.find("lies so far"), far.find('\n') - far.find("lies so far"))),
                      std::string::npos)
                << said << "\n" << far;
            EXPECT_EQ(SavedPoints(Saved()), before);
            EXPECT_EQ(Check(), far);
            // The box and lens caught in the selection rectangle at the fitted
            // scale, where the lamp lies far from them, and moved beside it.
            const DrawingView fitted(editor, EditorPageByClick(editor, 0));
            Press(editor, "SpeedButtonSelectRect");
            const QPoint corner = fitted.At(nodeX, 1.5) + QPoint(17, 17);
            SendMouse(drawing, QEvent::MouseMove, corner, Qt::NoButton);
            SendMouse(drawing, QEvent::MouseButtonDblClick, corner, Qt::LeftButton);
            SendMouse(drawing, QEvent::MouseButtonRelease, corner, Qt::NoButton);
            QApplication::processEvents();
            ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
            KeyToFocus(Qt::Key_Escape);
            WhenModal([&](QWidget *box) {
                TypeInto(box, "EditDx", QString::number(-out));
                TypeInto(box, "EditDy", QStringLiteral("0"));
                QTest::mouseClick(Find<QPushButton>(box, "BitBtnOk"), Qt::LeftButton);
            });
            Press(editor, "SpeedButtonMoveDxDy");
            ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
            nodeX -= out;
        }
        const std::string refusal = Check();
        ASSERT_NE(refusal.find(cure), std::string::npos) << refusal;
        messages.boxes.clear();
        const std::string said = splitAtTheNode();
        EXPECT_EQ(said.rfind("Split 2 objects", 0), 0u) << said;
        const std::string verdict = Check();
        EXPECT_EQ(verdict.rfind("These blocks have no grid: ", 0), 0u) << verdict;
        int atNode = 0;
        for (const auto &[x, y] : SavedPoints(Saved())) atNode += std::hypot(x - nodeX, y - 1.5) < 1e-6;
        EXPECT_EQ(atNode, 1);

        // The lens and the box below its floor given silicone, meshed, saved and run.
        ZoomInAt(nodeX, 1.5, 1, 200);
        const DrawingView blocksView(editor, Find<QWidget>(editor, "PaintBoxTransport"));
        PickItem(editor, "ListBoxMaterials", QStringLiteral("Silicone"));
        Row lens = {"lens", {}, {}, {at(0, 0.05), at(0, -0.05)}, {}, 7, 1};
        for (const auto &[x, y] : lens.silicone) blocksView.Click(x, y);
        Press(editor, "BitBtnApplyMaterials");
        EXPECT_EQ(GiveIntervals("RadioButtonEdgesEmpty", "SpeedButtonNParts5", true), std::vector<std::string>{});
        ASSERT_NO_FATAL_FAILURE(SaveCheckAndRun(lens, nodeX > 900));
    }
}

// A ball 3 um in radius dipping under a box's floor: at the fitted scale its two
// crossings with the floor lie within a pixel, and a click there splits nothing
// and says to zoom in; zoomed in with the wheel, a click on each crossing splits
// there and Check's cure does not come back.
TEST_F(ZeroAngle, CrossingsWithinAPixelAreSplitOnceZoomedIn) {
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    for (const Object &object : {Object{"Line", "X1=1.7 Y1=1.2 X2=1.8 Y2=1.2"}, Object{"Line", "X1=1.8 Y1=1.2 X2=1.8 Y2=1.3"},
                                 Object{"Line", "X1=1.8 Y1=1.3 X2=1.7 Y2=1.3"}, Object{"Line", "X1=1.7 Y1=1.3 X2=1.7 Y2=1.2"},
                                 Object{"Circle", "Xc=1.75 Yc=1.201 R=0.003"}})
        ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
    const std::string refusal = Check();
    ASSERT_NE(refusal.find("Circle Id="), std::string::npos) << refusal;
    messages.boxes.clear();
    const double h = std::sqrt(0.003 * 0.003 - 0.001 * 0.001);
    const std::vector<std::pair<double, double>> crossings = {{1.75 - h, 1.2}, {1.75 + h, 1.2}};
    QWidget *drawing = EditorPageByClick(editor, 0);
    auto *status = Find<QLabel>(editor, "PanelStatus");
    auto click = [&](const DrawingView &view, double x, double y) {
        const QPoint p = view.At(x, y);
        SendMouse(drawing, QEvent::MouseMove, p, Qt::NoButton);
        SendMouse(drawing, QEvent::MouseButtonPress, p, Qt::LeftButton);
        SendMouse(drawing, QEvent::MouseButtonRelease, p, Qt::NoButton);
        QApplication::processEvents();
        return status->text().trimmed().toStdString();
    };
    const std::string before = Saved();
    {
        const DrawingView view(editor, drawing);
        Press(editor, "SpeedButtonBreak");
        const std::string said = click(view, crossings[0].first, crossings[0].second);
        EXPECT_NE(said.find("Zoom in"), std::string::npos) << said;
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
        KeyToFocus(Qt::Key_Escape);
        EXPECT_EQ(Saved(), before);
    }
    ZoomInAt(1.75, 1.2);
    const DrawingView zoomed(editor, drawing);
    ASSERT_GT(zoomed.Scale(), 5000);
    Press(editor, "SpeedButtonBreak");
    for (const auto &[x, y] : crossings) {
        const std::string said = click(zoomed, x, y);
        EXPECT_EQ(said.find("Nothing split"), std::string::npos) << said;
    }
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
    KeyToFocus(Qt::Key_Escape);
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
    const std::vector<std::pair<double, double>> points = SavedPoints(Saved());
    for (const auto &[x, y] : crossings) {
        double nearest = 1e9;
        for (const auto &[px, py] : points) nearest = std::min(nearest, std::hypot(px - x, py - y));
        EXPECT_LT(nearest, 1e-4) << x << ", " << y;
    }
    const std::string after = Check();
    EXPECT_EQ(after.find("Circle Id="), std::string::npos) << after;
    EXPECT_EQ(after.find("ends on it"), std::string::npos) << after;
}

// A box beside the lamp, its floor split, and a lens of two arcs on it whose
// return arc's circle cuts the floor a tenth of a micrometre deep. Check's
// crossing cure is followed with the split tool; the graze cure then names an
// arc that lies within a pixel of the floor at every zoom, where a click picks
// the floor: Check leaves that arc selected, and the Delete button removes it
// alone. Check passes, and the saved lamp runs.
TEST_F(ZeroAngle, AGrazingArcIsDeletedAsTheCureSays) {
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    const double ox = 2.5, oy = 0.5;
    auto n = Typed;
    const Arc up = through(ox + 0.05, oy, ox + 0.055, oy + 0.02, ox + 0.075, oy + 0.025);
    const Arc back = through(ox + 0.075, oy + 0.025, ox + 0.0683753, oy + 0.0066247, ox + 0.05, oy);
    std::vector<std::string> typed;
    const double box[][2] = {{0, 0}, {0.05, 0}, {0.1, 0}, {0.1, 0.075}, {0, 0.075}};
    for (int i = 0; i < 5; ++i)
        typed.push_back("X1=" + n(ox + box[i][0]) + " Y1=" + n(oy + box[i][1]) + " X2=" + n(ox + box[(i + 1) % 5][0]) +
                        " Y2=" + n(oy + box[(i + 1) % 5][1]));
    for (const Arc &a : {up, back})
        typed.push_back("Xc=" + n(a.xc) + " Yc=" + n(a.yc) + " R=" + n(a.r) + " A1=" + n(a.a1) + " A2=" + n(a.a2));
    for (std::size_t i = 0; i < typed.size(); ++i)
        ASSERT_NO_FATAL_FAILURE(TypeNewObject({i < 5 ? "Line" : "Arc", typed[i].c_str()}));

    // A click on the first arc's middle point picks the point, which goes only
    // with its arc: Delete says so and changes nothing.
    {
        // The drawing's objects, without the view it is saved with.
        auto objects = [&] {
            const std::string saved = Saved();
            const std::size_t from = saved.find("Number of points=");
            return saved.substr(from, saved.find("Number of contours=") - from);
        };
        const std::string drawn = objects();
        const DrawingView view(editor, EditorPageByClick(editor, 0));
        Press(editor, "SpeedButtonSelect");
        view.Click(ox + 0.055, oy + 0.02);
        Press(editor, "SpeedButtonDelete");
        const std::string said = Find<QLabel>(editor, "PanelStatus")->text().toStdString();
        EXPECT_NE(said.find("Nothing deleted: the selected points belong to objects."), std::string::npos) << said;
        EXPECT_EQ(objects(), drawn);
    }

    const std::string crossing = Check();
    ASSERT_NE(crossing.find("where they meet."), std::string::npos) << crossing;
    // Where the return arc's circle meets the floor again.
    const double meet = 2 * back.xc - (ox + 0.05);
    messages.boxes.clear();
    // S and the crossing lie 4 um apart: zoomed in to tell them apart.
    ZoomInAt(meet, oy);
    {
        QWidget *drawing = Find<QWidget>(editor, "PaintBoxGeom");
        const DrawingView zoomed(editor, drawing);
        ASSERT_GT(zoomed.Scale(), 5000);
        Press(editor, "SpeedButtonBreak");
        const QPoint p = zoomed.At(meet, oy);
        SendMouse(drawing, QEvent::MouseMove, p, Qt::NoButton);
        SendMouse(drawing, QEvent::MouseButtonPress, p, Qt::LeftButton);
        SendMouse(drawing, QEvent::MouseButtonRelease, p, Qt::NoButton);
        QApplication::processEvents();
        const std::string said = Find<QLabel>(editor, "PanelStatus")->text().toStdString();
        EXPECT_EQ(said.find("Nothing split"), std::string::npos) << said;
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
        KeyToFocus(Qt::Key_Escape);
    }
    const std::string graze = Check();
    const std::size_t named = graze.find("stays within the drawing's zero of");
    ASSERT_NE(named, std::string::npos) << crossing << "\n" << meet << "\n" << graze;
    const std::size_t del = graze.find(": delete arc Id=", named);
    ASSERT_NE(del, std::string::npos) << graze;
    // The named arc alone is selected: Delete takes it and nothing else.
    EditorPageByClick(editor, 0);
    Press(editor, "SpeedButtonDelete");
    const std::string passed = Check();
    ASSERT_EQ(passed.rfind("These blocks have no grid: ", 0), 0u) << passed;

    QWidget *blocks = EditorPageByClick(editor, 1);
    const DrawingView blocksView(editor, blocks);
    PickItem(editor, "ListBoxMaterials", QStringLiteral("Silicone"));
    // The lens and the rest of the box.
    blocksView.Click(ox + 0.06, oy + 0.01);
    blocksView.Click(ox + 0.02, oy + 0.05);
    Press(editor, "BitBtnApplyMaterials");
    GiveIntervals("RadioButtonEdgesEmpty", "SpeedButtonNParts5");
    const Row row{"a lens on a split floor", {}, {}, {}, {}, 7, 1};
    ASSERT_NO_FATAL_FAILURE(SaveCheckAndRun(row));
}

// The ball in a ball split on its touch, the point both circles' arcs share
// there then moved along the inner circle by a fraction of the zero in the saved
// file: Check gives the horns the verdict it gives them on the touch itself.
TEST_F(ZeroAngle, ABallInABallWhoseTouchIsMovedWithinTheZeroKeepsItsVerdict) {
    const Row &row = Rows()[3];
    for (const double shift : {0.0, 0.26e-3, 0.52e-3, 0.79e-3}) {
        SCOPED_TRACE(shift);
        ASSERT_NO_FATAL_FAILURE(OpenCopy());
        for (const Object &object : row.objects) ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
        Check();
        messages.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(SplitWithTheTool({{3.8, 1}}, QPoint(0, 0)));
        std::string saved = Saved();
        const std::string name = window.FileName().toStdString();
        // The touch's point, as the file holds it, moved along the inner circle.
        const std::size_t end = saved.find("Number of lines=");
        std::size_t at = saved.find("\nPoint#");
        for (; at < end; at = saved.find("\nPoint#", at + 1)) {
            const std::size_t values = saved.find(' ', saved.find('=', at)) + 1;
            const std::size_t second = saved.find(' ', values) + 1;
            if (std::hypot(std::stod(saved.substr(values)) - 3.8, std::stod(saved.substr(second)) - 1) > 1e-6) continue;
            char moved[64];
            std::snprintf(moved, sizeof moved, "%.10f %.10f", 3.5 + 0.3 * std::cos(shift / 0.3),
                          1 + 0.3 * std::sin(shift / 0.3));
            saved.replace(values, saved.find(' ', second) - values, moved);
            break;
        }
        ASSERT_LT(at, end);
        {
            std::FILE *file = std::fopen(name.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fwrite(saved.data(), 1, saved.size(), file);
            std::fclose(file);
        }
        dialogs.answer = MrNo;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(name)));
        editor = ShowPage(window, 1, "FormGeomMain");
        const std::string cusp = Check();
        EXPECT_NE(cusp.find("meet at too sharp an angle to be meshed"), std::string::npos) << cusp;
    }
}

// The lens on a split floor at 1.2 times its size: the return arc dips
// 1.04 um under the floor. Check's crossing cure is followed with the split
// tool, which leaves a sliver under the floor thinner than twice the zero, so
// no click lands inside it at any zoom. Check names it as the run would, and
// says how to pick it: a click on its edge on the Blocks page gives it its
// material. Check then passes, and the saved lamp runs.
TEST_F(ZeroAngle, ASliverTheCrossingCureLeavesIsNamedAndPickedByItsEdge) {
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    const double ox = 2.5, oy = 0.5, k = 1.2;
    const Arc up = through(ox + k * 0.05, oy, ox + k * 0.055, oy + k * 0.02, ox + k * 0.075, oy + k * 0.025);
    const Arc back = through(ox + k * 0.075, oy + k * 0.025, ox + k * 0.07, oy + k * 0.005, ox + k * 0.05, oy);
    std::vector<std::string> typed;
    const double box[][2] = {{0, 0}, {0.05, 0}, {0.1, 0}, {0.1, 0.075}, {0, 0.075}};
    for (int i = 0; i < 5; ++i)
        typed.push_back("X1=" + Typed(ox + k * box[i][0]) + " Y1=" + Typed(oy + k * box[i][1]) +
                        " X2=" + Typed(ox + k * box[(i + 1) % 5][0]) + " Y2=" + Typed(oy + k * box[(i + 1) % 5][1]));
    for (const Arc &a : {up, back})
        typed.push_back("Xc=" + Typed(a.xc) + " Yc=" + Typed(a.yc) + " R=" + Typed(a.r) + " A1=" + Typed(a.a1) +
                        " A2=" + Typed(a.a2));
    for (std::size_t i = 0; i < typed.size(); ++i)
        ASSERT_NO_FATAL_FAILURE(TypeNewObject({i < 5 ? "Line" : "Arc", typed[i].c_str()}));
    // The return arc's lowest point, and where its circle meets the floor again.
    const double low = back.yc - back.r, meet = 2 * back.xc - (ox + k * 0.05);
    ASSERT_NEAR(oy - low, 1.04e-3, 0.01e-3);

    const std::string crossing = Check();
    ASSERT_NE(crossing.find("where they meet."), std::string::npos) << crossing;
    messages.boxes.clear();
    ZoomInAt(meet, oy);
    {
        QWidget *drawing = Find<QWidget>(editor, "PaintBoxGeom");
        const DrawingView zoomed(editor, drawing);
        Press(editor, "SpeedButtonBreak");
        const QPoint p = zoomed.At(meet, oy);
        SendMouse(drawing, QEvent::MouseMove, p, Qt::NoButton);
        SendMouse(drawing, QEvent::MouseButtonPress, p, Qt::LeftButton);
        SendMouse(drawing, QEvent::MouseButtonRelease, p, Qt::NoButton);
        QApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
        KeyToFocus(Qt::Key_Escape);
    }
    // The drawing passes; the sliver has no material, and the run's words say so.
    std::vector<std::string> boxes = CheckAll();
    EXPECT_EQ(window.statusBar()->currentMessage(), "The project did not pass the check.");
    ASSERT_FALSE(boxes.empty());
    const std::string named = boxes.back();
    EXPECT_EQ(named.rfind("Material of block \"No Name\" is not assigned.\n", 0), 0u) << named;
    EXPECT_NE(named.find("on its edge"), std::string::npos) << named;

    QWidget *blocks = EditorPageByClick(editor, 1);
    {
        const DrawingView blocksView(editor, blocks);
        PickItem(editor, "ListBoxMaterials", QStringLiteral("Silicone"));
        // The lens and the rest of the box.
        blocksView.Click(ox + k * 0.075, oy + k * 0.015);
        blocksView.Click(ox + k * 0.02, oy + k * 0.06);
        Press(editor, "BitBtnApplyMaterials");
    }
    // The sliver alone is left.
    const std::string left = CheckAll().back();
    EXPECT_EQ(left.rfind("Material of block \"No Name\" is not assigned.\nSee block \"No Name\" (ID=", 0), 0u)
        << left;
    // Zoomed in on the sliver: a click two pixels under its lowest edge.
    ZoomInAt(back.xc, low, 1);
    {
        const DrawingView zoomed(editor, blocks);
        ASSERT_GT(zoomed.Scale(), 5000);
        PickItem(editor, "ListBoxMaterials", QStringLiteral("PMMA"));
        const QPoint p = zoomed.At(back.xc, low) + QPoint(0, 2);
        SendMouse(blocks, QEvent::MouseMove, p, Qt::NoButton);
        SendMouse(blocks, QEvent::MouseButtonPress, p, Qt::LeftButton);
        SendMouse(blocks, QEvent::MouseButtonRelease, p, Qt::NoButton);
        QApplication::processEvents();
        Press(editor, "BitBtnApplyMaterials");
    }
    boxes = CheckAll();
    ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
    EXPECT_EQ(boxes.front().rfind("These blocks have no grid: ", 0), 0u) << boxes.front();
    GiveIntervals("RadioButtonEdgesEmpty", "SpeedButtonNParts5");
    // The lens and the box's rest silicone beside the lamp's five; the sliver PMMA beside the lens.
    const Row row{"a sliver under a split floor", {}, {}, {}, {}, 7, 2};
    ASSERT_NO_FATAL_FAILURE(SaveCheckAndRun(row));
}

// The ball in a ball split on its touch and saved; then, by a hand edit of the
// file, the inner circle's arcs end on a point of their own, 0.3 or 0.8 um
// along the inner circle from the outer one's (within the zero). Check's first
// cure joins the two ends; "Merge All Points in the Rectangle" clicked there
// does it, the usual cusp cure then follows, and the lamp meshes, saves and runs.
TEST_F(ZeroAngle, ABallInABallWhoseArcsEndBesideTheTouchIsJoinedAndCured) {
    const Row &row = Rows()[3];
    for (const double along : {0.3e-3, -0.8e-3}) {
        SCOPED_TRACE(along);
        ASSERT_NO_FATAL_FAILURE(OpenCopy());
        for (const Object &object : row.objects) ASSERT_NO_FATAL_FAILURE(TypeNewObject(object));
        Check();
        messages.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(SplitWithTheTool({{3.8, 1}}, QPoint(0, 0)));
        std::string saved = Saved();
        const std::string name = window.FileName().toStdString();
        // The lamp drawing's tables: points, then arcs.
        const std::size_t pointsAt = saved.find("Number of points=");
        const std::size_t arcsAt = saved.find("Number of arcs=", pointsAt);
        const std::size_t arcsEnd = saved.find("Number of splains=", arcsAt);
        ASSERT_LT(arcsEnd, saved.find("Number of contours="));
        const int count = std::stoi(saved.substr(pointsAt + 17));
        int touch = 0, highestId = 0;
        std::string tail;  // the touch point's marks and frame, which the new point shares
        std::vector<std::pair<double, double>> points(1);
        for (std::size_t at = saved.find("\nPoint#", pointsAt); at < arcsAt; at = saved.find("\nPoint#", at + 1)) {
            const std::size_t value = saved.find('=', at) + 1, x = saved.find(' ', value) + 1, y = saved.find(' ', x) + 1;
            highestId = std::max(highestId, std::stoi(saved.substr(value)));
            points.emplace_back(std::stod(saved.substr(x)), std::stod(saved.substr(y)));
            if (std::hypot(points.back().first - 3.8, points.back().second - 1) < 1e-6) {
                touch = int(points.size()) - 1;
                const std::size_t marks = saved.find(' ', y) + 1;
                tail = saved.substr(marks, saved.find('\n', marks) - marks);
            }
        }
        ASSERT_EQ(int(points.size()) - 1, count);
        ASSERT_NE(touch, 0);
        // The new point, after the last one.
        char record[128];
        std::snprintf(record, sizeof record, "Point#%d=%d %.10f %.10f %s\n", count + 1, highestId + 1,
                      3.5 + 0.3 * std::cos(along / 0.3), 1 + 0.3 * std::sin(along / 0.3), tail.c_str());
        // The inner circle's arcs (their middle points on it) end on it instead.
        int moved = 0;
        std::string arcs = saved.substr(arcsAt, arcsEnd - arcsAt);
        for (std::size_t at = arcs.find("\nArc#"); at != std::string::npos; at = arcs.find("\nArc#", at + 1)) {
            const std::size_t value = arcs.find('=', at) + 1, line = arcs.find('\n', at + 1);
            std::istringstream fields(arcs.substr(value, line - value));
            int id = 0, start = 0, middle = 0, end = 0;
            fields >> id >> start >> middle >> end;
            std::string rest;
            std::getline(fields, rest);
            const auto [mx, my] = points[std::size_t(middle)];
            if (std::fabs(std::hypot(mx - 3.5, my - 1) - 0.3) > 1e-4) continue;
            if (start == touch) start = count + 1, ++moved;
            if (end == touch) end = count + 1, ++moved;
            arcs.replace(value, line - value,
                         std::to_string(id) + " " + std::to_string(start) + " " + std::to_string(middle) + " " +
                             std::to_string(end) + rest);
        }
        ASSERT_GE(moved, 1);
        saved.replace(arcsAt, arcsEnd - arcsAt, arcs);
        saved.insert(saved.find("Number of lines=", pointsAt), record);
        saved.replace(pointsAt, saved.find('\n', pointsAt) - pointsAt, "Number of points=" + std::to_string(count + 1));
        {
            std::FILE *file = std::fopen(name.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fwrite(saved.data(), 1, saved.size(), file);
            std::fclose(file);
        }
        dialogs.answer = MrNo;
        messages.boxes.clear();
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(name)));
        editor = ShowPage(window, 1, "FormGeomMain");
        ASSERT_NE(editor, nullptr);

        const std::string join = Check();
        EXPECT_NE(join.find("meet at too sharp an angle to be meshed"), std::string::npos) << join;
        EXPECT_NE(join.find("into one point with \"Merge All Points in the Rectangle\""), std::string::npos) << join;
        // The tool, clicked on the touch: the two points there become one.
        {
            QWidget *drawing = EditorPageByClick(editor, 0);
            const DrawingView view(editor, drawing);
            Press(editor, "SpeedButtonLinkRect");
            const QPoint p = view.At(3.8, 1);
            SendMouse(drawing, QEvent::MouseMove, p, Qt::NoButton);
            SendMouse(drawing, QEvent::MouseButtonPress, p, Qt::LeftButton);
            SendMouse(drawing, QEvent::MouseButtonRelease, p, Qt::NoButton);
            QApplication::processEvents();
            ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
            KeyToFocus(Qt::Key_Escape);
        }
        const std::string cusp = Check();
        EXPECT_NE(cusp.find("nearer their common point"), std::string::npos) << cusp;
        EXPECT_EQ(cusp.find("closes no contour"), std::string::npos) << cusp;
        // The usual cure: the outer circle split again a quarter turn either side.
        messages.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(SplitWithTheTool(row.cures[1].splits));
        ASSERT_NO_FATAL_FAILURE(SplitWithTheTool(row.cures[2].splits));
        const std::string passed = Check();
        ASSERT_EQ(passed.rfind("These blocks have no grid: ", 0), 0u) << passed;

        QWidget *blocks = EditorPageByClick(editor, 1);
        const DrawingView blocksView(editor, blocks);
        PickItem(editor, "ListBoxMaterials", QStringLiteral("Silicone"));
        for (const auto &[x, y] : row.silicone) blocksView.Click(x, y);
        Press(editor, "BitBtnApplyMaterials");
        PickItem(editor, "ListBoxMaterials", QStringLiteral("PMMA"));
        for (const auto &[x, y] : row.pmma) blocksView.Click(x, y);
        Press(editor, "BitBtnApplyMaterials");
        EXPECT_EQ(GiveIntervals("RadioButtonEdgesEmpty", "SpeedButtonNParts5"), std::vector<std::string>{});
        // Saved and run; the tool kept the point nearer the click, so one point
        // is left within the zero of the touch and none beside it.
        Row joined = row;
        joined.cures.clear();
        ASSERT_NO_FATAL_FAILURE(SaveCheckAndRun(joined));
        int on = 0, beside = 0;
        for (const auto &[x, y] : SavedPoints(ReadFile(name))) {
            const double d = std::hypot(x - 3.8, y - 1);
            on += d < 1e-3;
            beside += d >= 1e-3 && d < 0.05;
        }
        EXPECT_EQ(on, 1);
        EXPECT_EQ(beside, 0);
    }
}

// A ball in a ball whose circles are typed as two arcs each, split round from
// their touch by up to 10 µm, each circle by its own amount: both beside the
// touch, on one side or on either, or one of them on the touch itself. Each of
// Check's cures is followed with the tool it names, clicked where it names:
// the split tool on the end or the touch (at the fitted scale, where the two
// lie within a pixel), Delete on the arc Check leaves selected, "Merge All
// Points in the Rectangle" on ends nearer than a split may cut, "Move Selected
// Objects by Explicit Shift" on a common end beside the touch. Then the cusp
// cure, and the lamp meshes, saves and runs. Each split click splits and says
// so, or says why and leaves the saved drawing byte for byte. The rows run one
// after another in one window.
TEST_F(ZeroAngle, ABallInABallSplitBesideItsTouchIsCuredOnIt) {
    const Beside T = Beside::Touch, O = Beside::OuterEnd, I = Beside::InnerEnd;
    const char *meet = " where they meet.", *endsOn = " ends on it.", *graze = "beyond their common end: delete arc Id=",
               *join = "\"Merge All Points in the Rectangle\"", *shift = "move it onto where they meet by dX=";
    const BesideRow rows[] = {
        {0.01, 0.01, {{meet, T}}},
        {0.0015, 0.0015, {{shift, O}}},
        {0, 0.01, {{endsOn, I}, {graze, I}, {endsOn, T}}},
        {0, -0.01, {{endsOn, I}, {graze, I}, {endsOn, T}}},
        {0.01, 0, {{endsOn, O}, {graze, O}, {endsOn, T}}, false},
        {-0.01, 0, {{endsOn, O}, {graze, O}, {endsOn, T}}, false},
        {0.01, -0.01, {{endsOn, O}, {graze, O}, {endsOn, I}}, false},
        // The merge keeps the point nearest the click, which may be the end
        // beside the touch: Check then tells the shift onto it.
        {0, 0.0015, {{join, T}, {shift, I, true}}},
        {0, -0.0015, {{join, T}, {shift, I, true}}},
        {0.0015, 0, {{join, T}, {shift, O, true}}},
        {-0.0015, 0, {{join, T}, {shift, O, true}}},
        // Turned, the piece a split would cut is too short for its stored
        // points to bend: Check joins the ends instead.
        {0.01, 0, {{join, T}}, true, 30},
        // There the tool clicked on the touch first splits nothing: the cure
        // is the join.
        {0.01, 0, {{join, T}}, true, 30, {T}},
        // Clicked on the touch before any cure, where the first cure splits at
        // an end 10 um from it (within a pixel): the tool splits there, and the
        // cures go on as they would.
        {0.01, 0, {{graze, O}, {endsOn, T}}, false, 0, {T}},
        {0, 0.01, {{graze, I}, {endsOn, T}}, true, 0, {T}},
        // Split 12 um or more round on one side, the ends joined as one point
        // bend the inner arc through the outer: Check names the crossing that
        // makes, and the circles share the piece between it and the ends. The
        // horns then have an angle, and the crescent meshes at up to 64
        // intervals with no cusp cure.
        {0.012, 0.012, {{meet, T}}, false, 0, {}, true, false},
        {0.02, 0.02, {{meet, T}}, false, 0, {}, true, false},
        {0.012, 0.012, {{meet, T}}, false, 23.7, {}, true, false},
        {0.02, 0.02, {{meet, T}}, false, 23.7, {}, true, false},
    };
    for (const BesideRow &row : rows) {
        SCOPED_TRACE(testing::Message() << "outer " << row.outer << ", inner " << row.inner << ", turned " << row.turn);
        ASSERT_NO_FATAL_FAILURE(BallInABallSplitBesideItsTouch(row));
    }
}

void ZeroAngle::BallInABallSplitBesideItsTouch(const BesideRow &besideRow) {
    const Row &row = Rows()[3];
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    const double degrees = 180 / 3.14159265358979323846;
    const double c = std::cos(besideRow.turn / degrees), s = std::sin(besideRow.turn / degrees);
    auto turned = [&](std::pair<double, double> p) {
        return std::pair{p.first * c - p.second * s, p.first * s + p.second * c};
    };
    auto allTurned = [&](std::vector<std::pair<double, double>> points) {
        for (auto &p : points) p = turned(p);
        return points;
    };
    const std::pair<double, double> box[] = {{2.4, 0.3}, {4, 0.3}, {4, 1.7}, {2.4, 1.7}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [x1, y1] = turned(box[i]);
        const auto [x2, y2] = turned(box[(i + 1) % 4]);
        const std::string line = "X1=" + Typed(x1) + " Y1=" + Typed(y1) + " X2=" + Typed(x2) + " Y2=" + Typed(y2);
        ASSERT_NO_FATAL_FAILURE(TypeNewObject({"Line", line.c_str()}));
    }
    std::vector<std::string> arcs;
    for (const auto &[xc, r, along] : {std::tuple{3.2, 0.6, besideRow.outer}, std::tuple{3.5, 0.3, besideRow.inner}}) {
        const double from = along / r * degrees + besideRow.turn;
        const auto [x, y] = turned({xc, 1});
        for (const double a1 : {from, from + 180})
            arcs.push_back("Xc=" + Typed(x) + " Yc=" + Typed(y) + " R=" + Typed(r) + " A1=" + Typed(a1) +
                           " A2=" + Typed(a1 + 180));
    }
    for (const std::string &arc : arcs) ASSERT_NO_FATAL_FAILURE(TypeNewObject({"Arc", arc.c_str()}));
    const auto touch = turned({3.8, 1});
    // Where each circle's arcs meet.
    auto place = [&](Beside where) {
        if (where == Beside::Touch) return touch;
        const bool outer = where == Beside::OuterEnd;
        const double r = outer ? 0.6 : 0.3, along = outer ? besideRow.outer : besideRow.inner;
        return turned({(outer ? 3.2 : 3.5) + r * std::cos(along / r), 1 + r * std::sin(along / r)});
    };
    // The click splits and says so, or says why not and leaves the drawing as
    // it was.
    auto splitAt = [&](std::pair<double, double> at, QPoint off) {
        const std::string before = Saved();
        ASSERT_NO_FATAL_FAILURE(SplitWithTheTool({at}, off));
        const std::string after = Saved();
        if (note.rfind("Nothing split", 0) == 0)
            EXPECT_EQ(before, after) << note;
        else
            EXPECT_NE(before, after) << note;
    };
    QWidget *drawing = EditorPageByClick(editor, 0);
    for (const Beside where : besideRow.tried) {
        ASSERT_NO_FATAL_FAILURE(splitAt(place(where), QPoint(0, 0)));
        // Where Check's first cure is a join, a click on its place names the join.
        if (!besideRow.cures.empty() && std::string(besideRow.cures.front().says).find("Merge") != std::string::npos) {
            EXPECT_EQ(note.rfind("Nothing split: Check mends the touch there by a join", 0), 0u) << note;
        }
    }
    for (const BesideCure &cure : besideRow.cures) {
        SCOPED_TRACE(cure.says);
        const std::string said = Check();
        if (cure.ifSaid && said.find(cure.says) == std::string::npos) continue;
        ASSERT_NE(said.find(cure.says), std::string::npos) << said;
        messages.boxes.clear();
        const auto [x, y] = place(cure.where);
        if (std::string(cure.says).find("split") != std::string::npos || said.find("Split ") != std::string::npos) {
            ASSERT_NO_FATAL_FAILURE(splitAt({x, y}, QPoint(0, 0)));
        } else if (std::string(cure.says).find("delete") != std::string::npos) {
            // Check leaves the arc it names selected.
            EditorPageByClick(editor, 0);
            Press(editor, "SpeedButtonDelete");
        } else if (std::string(cure.says).find("Merge") != std::string::npos) {
            const DrawingView view(editor, drawing);
            Press(editor, "SpeedButtonLinkRect");
            const QPoint p = view.At(x, y);
            SendMouse(drawing, QEvent::MouseMove, p, Qt::NoButton);
            SendMouse(drawing, QEvent::MouseButtonPress, p, Qt::LeftButton);
            SendMouse(drawing, QEvent::MouseButtonRelease, p, Qt::NoButton);
            QApplication::processEvents();
            ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
            KeyToFocus(Qt::Key_Escape);
        } else {
            const std::size_t by = said.find(cure.says), dy = said.find(" dY=", by);
            ASSERT_NE(dy, std::string::npos) << said;
            EXPECT_NE(said.find("\"Move Selected Objects by Explicit Shift\""), std::string::npos) << said;
            const std::size_t from = by + std::string(cure.says).size();
            const std::string dX = said.substr(from, dy - from);
            const std::string dY = said.substr(dy + 4, said.find(' ', dy + 4) - dy - 4);
            // Onto the touch.
            EXPECT_NEAR(std::stod(dX), touch.first - x, 1e-5) << said;
            EXPECT_NEAR(std::stod(dY), touch.second - y, 1e-5) << said;
            // Their common end picked alone, then shifted as the cure says.
            const DrawingView view(editor, drawing);
            ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
            KeyToFocus(Qt::Key_Space);
            const QPoint at = view.At(x, y);
            const std::string shown = "Y=" + QString::number(y, 'f', 4).toStdString();
            ASSERT_NO_FATAL_FAILURE(HoverPoint(editor, drawing, at, shown.c_str()));
            SendMouse(drawing, QEvent::MouseButtonPress, at, Qt::LeftButton);
            SendMouse(drawing, QEvent::MouseButtonRelease, at, Qt::NoButton);
            QApplication::processEvents();
            WhenModal([&](QWidget *box) {
                TypeInto(box, "EditDx", QString::fromStdString(dX));
                TypeInto(box, "EditDy", QString::fromStdString(dY));
                QTest::mouseClick(Find<QPushButton>(box, "BitBtnOk"), Qt::LeftButton);
            });
            Press(editor, "SpeedButtonMoveDxDy");
            ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
        }
    }
    // The usual cure for the crescent's horns, where Check asks for it.
    const std::string cusp = Check();
    if (besideRow.cusp) {
        EXPECT_NE(cusp.find("nearer their common point"), std::string::npos) << cusp;
        messages.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(splitAt(turned(row.cures[1].splits.front()), QPoint(3, -2)));
        ASSERT_NO_FATAL_FAILURE(splitAt(turned(row.cures[2].splits.front()), QPoint(3, -2)));
    }
    const std::vector<std::string> passed = CheckAll();
    ASSERT_FALSE(passed.empty());
    ASSERT_EQ(passed.front().rfind("These blocks have no grid: ", 0), 0u) << testing::PrintToString(passed);

    QWidget *blocks = EditorPageByClick(editor, 1);
    const DrawingView blocksView(editor, blocks);
    PickItem(editor, "ListBoxMaterials", QStringLiteral("Silicone"));
    for (const auto &[x, y] : allTurned(row.silicone)) blocksView.Click(x, y);
    Press(editor, "BitBtnApplyMaterials");
    PickItem(editor, "ListBoxMaterials", QStringLiteral("PMMA"));
    for (const auto &[x, y] : allTurned(row.pmma)) blocksView.Click(x, y);
    Press(editor, "BitBtnApplyMaterials");
    EXPECT_EQ(GiveIntervals("RadioButtonEdgesEmpty", "SpeedButtonNParts5"), std::vector<std::string>{});
    // Every edge given more intervals, up to 64: the crescent meshes at each
    // with nothing to tell, and the lamp then runs at the finest.
    if (besideRow.finer) {
        for (const char *many : {"10", "20", "30", "64"}) {
            SCOPED_TRACE(many);
            const DrawingView gridsView(editor, EditorPageByClick(editor, 2));
            gridsView.Click(0.3, 1.0);
            Press(editor, "RadioButtonEdgesAll");
            messages.boxes.clear();
            TypeInto(editor, "EditNParts", QString::fromLatin1(many));
            Press(editor, "BitBtnApply");
            EXPECT_EQ(messages.boxes, std::vector<std::string>{});
            EditorPageByClick(editor, 0);
            EXPECT_EQ(Check(), std::string());
        }
    }
    Row split = row;
    split.cures.clear();
    ASSERT_NO_FATAL_FAILURE(SaveCheckAndRun(split));
    // A point on the touch itself.
    int on = 0;
    for (const auto &[x, y] : SavedPoints(ReadFile(window.FileName().toStdString())))
        on += std::hypot(x - touch.first, y - touch.second) < 1e-4;
    EXPECT_EQ(on, besideRow.pointOnTouch ? 1 : 0);
}
