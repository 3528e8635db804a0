// Blocks drawn inside the example lamp's lens in the real casedeck, given a
// material and an interval count on the Grids page, and meshed by the real
// trimoraw when the project is saved: each saved grid fills its drawn region
// and nothing else, every side is made of grid edges with the count the page
// shows, the angles stay good, and the lens loses exactly the drawn regions.
// The grids are judged by an independent computational-geometry library.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "mesher/tests/MeshJudge.h"

#include <QAction>
#include <QLineEdit>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace shell_testing;
using trimora::testing::Curve;
using trimora::testing::MeshFile;

namespace {

// The triangle grids of a saved project by block id, as mesh files: such a grid
// section holds the mesh file's numbers with its counts named and its parts
// ended by "%". (A block of four sides with matching counts has a grid of
// rectangles of the editor's own.)
std::map<int, MeshFile> SavedGrids(const std::string &saved) {
    std::map<int, MeshFile> grids;
    const std::size_t begin = saved.find("%GRIDS\r\n"), end = saved.find("%END", begin);
    for (std::size_t at = saved.find("%GRID", begin + 6); at < end; ) {
        const int id = std::stoi(saved.substr(at + 5));
        const std::size_t next = std::min(saved.find("%GRID", at + 5), end);
        const std::string section = saved.substr(at, next - at);
        at = next;
        if (section.find("type=triangle\r\n") == std::string::npos)
            continue;
        const auto value = [&](const char *key) {
            const std::size_t k = section.find(key) + std::string(key).size();
            return section.substr(k, section.find('\r', k) - k);
        };
        const std::size_t nodes = section.find('\n', section.find("type=")) + 1;
        const std::size_t cells = section.find("%\r\n", nodes);
        const std::size_t groups = section.find("%\r\n", cells + 3);
        MeshFile mesh(value("points=") + "\n" + section.substr(nodes, cells - nodes) + value("cells=") + "\n" +
                      section.substr(cells + 3, groups - cells - 3) + section.substr(groups + 3));
        // The editor keeps neighbour k across the side from node k to node k + 1,
        // where the mesh file has it across the side opposite node k; the
        // boundary groups name the drawing's edges, which the judge does not know.
        for (auto &t : mesh.triangles)
            std::rotate(t.begin() + 3, t.begin() + 4, t.end());
        mesh.groups[0].clear();
        mesh.groups[1].clear();
        grids.emplace(id, mesh);
    }
    return grids;
}

// The grid of the saved project one of whose triangles holds p, with its id.
std::pair<int, const MeshFile *> GridAt(const std::map<int, MeshFile> &grids, mesh_reference::Point p) {
    for (const auto &[id, mesh] : grids)
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
            mesh_reference::Ring ring;
            for (int k = 0; k < 3; ++k) {
                const auto &[x, y] = mesh.nodes[std::size_t(mesh.triangles[t][std::size_t(k)] - 1)];
                ring.push_back({x, y});
            }
            if (mesh_reference::StrictlyInside({ring}, p))
                return {id, &mesh};
        }
    return {0, nullptr};
}

double Area(const MeshFile &mesh) {
    double sum = 0;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
        sum += std::fabs(mesh.area(t));
    return sum;
}

struct Shape {
    const char *name;
    std::vector<std::pair<const char *, const char *>> objects;  // as "New object" takes them
    std::vector<Curve> curves;                                    // the same sides, for the judge
    mesh_reference::Ring ring;
    mesh_reference::Point inside;
    double areaTolerance;
};

class GridsMesh : public ExampleOnLampEditor<> {
  protected:
    GridsMesh() : ExampleOnLampEditor(0) {}
};

}  // namespace

TEST_F(GridsMesh, DrawnBlocksAreMeshedOverTheirWholeRegion) {
    using trimora::testing::Arc;
    using trimora::testing::Line;
    const std::vector<Shape> shapes = {
        {"an L",
         {{"Line", "X1=0.4 Y1=1.5 X2=0.7 Y2=1.5"}, {"Line", "X1=0.7 Y1=1.5 X2=0.7 Y2=1.65"},
          {"Line", "X1=0.7 Y1=1.65 X2=0.55 Y2=1.65"}, {"Line", "X1=0.55 Y1=1.65 X2=0.55 Y2=1.8"},
          {"Line", "X1=0.55 Y1=1.8 X2=0.4 Y2=1.8"}, {"Line", "X1=0.4 Y1=1.8 X2=0.4 Y2=1.5"}},
         {Line({0.4, 1.5}, {0.7, 1.5}, 1, 0), Line({0.7, 1.5}, {0.7, 1.65}, 1, 0),
          Line({0.7, 1.65}, {0.55, 1.65}, 1, 0), Line({0.55, 1.65}, {0.55, 1.8}, 1, 0),
          Line({0.55, 1.8}, {0.4, 1.8}, 1, 0), Line({0.4, 1.8}, {0.4, 1.5}, 1, 0)},
         {{0.4, 1.5}, {0.7, 1.5}, {0.7, 1.65}, {0.55, 1.65}, {0.55, 1.8}, {0.4, 1.8}},
         {0.47, 1.6},
         1e-4},
        {"a triangle",
         {{"Line", "X1=0.3 Y1=1.15 X2=0.6 Y2=1.15"}, {"Line", "X1=0.6 Y1=1.15 X2=0.3 Y2=1.35"},
          {"Line", "X1=0.3 Y1=1.35 X2=0.3 Y2=1.15"}},
         {Line({0.3, 1.15}, {0.6, 1.15}, 1, 0), Line({0.6, 1.15}, {0.3, 1.35}, 1, 0), Line({0.3, 1.35}, {0.3, 1.15}, 1, 0)},
         {{0.3, 1.15}, {0.6, 1.15}, {0.3, 1.35}},
         {0.38, 1.2},
         1e-4},
        {"a half disc",
         {{"Arc", "Xc=1.0 Yc=1.3 R=0.15 A1=0 A2=180"}, {"Line", "X1=0.85 Y1=1.3 X2=1.15 Y2=1.3"}},
         {Arc({1.0, 1.3}, 0.15, 0, 180, 1, 0), Line({0.85, 1.3}, {1.15, 1.3}, 1, 0)},
         {},
         {1.0, 1.35},
         2e-2},
    };
    // The lens's area before, by its grid in the example as shipped.
    const mesh_reference::Point inLens{1.3, 1.3};
    const auto before = SavedGrids(ReadFile(project));
    const auto [lensId, lensBefore] = GridAt(before, inLens);
    ASSERT_NE(lensBefore, nullptr);

    for (const Shape &shape : shapes)
        for (const auto &[kind, text] : shape.objects)
            ASSERT_NO_FATAL_FAILURE(TypeNewObject(&window, editor, kind, text));
    messages.boxes.clear();
    window.findChild<QAction *>("ActionCheck")->trigger();
    // Three new blocks, not yet meshed and of no material.
    ASSERT_FALSE(messages.boxes.empty());
    EXPECT_EQ(messages.boxes[0].rfind("These blocks have no grid: ", 0), 0u) << messages.boxes[0];
    EXPECT_NE(messages.boxes.back().find("(ID=9), \"No Name\" (ID=10), \"No Name\" (ID=11)"), std::string::npos)
        << messages.boxes.back();

    QWidget *blocks = EditorPageByClick(editor, 1);
    const DrawingView blocksView(editor, blocks);
    PickItem(editor, "ListBoxMaterials", QStringLiteral("Silicone"));
    for (const Shape &shape : shapes) blocksView.Click(shape.inside.x, shape.inside.y);
    Press(editor, "BitBtnApplyMaterials");
    // The new edges take the spacing of the lens's side.
    QWidget *grids = EditorPageByClick(editor, 2);
    const DrawingView gridsView(editor, grids);
    gridsView.Click(1.5, 1.1);
    Press(editor, "RadioButtonEdgesEmpty");
    Press(editor, "SpeedButtonNParts5");
    // The count the page shows for the L's bottom side.
    Press(editor, "TabGridByEdges");
    gridsView.Click(0.55, 1.5);
    const int bottomSide = Find<QLineEdit>(editor, "EditNParts")->text().toInt();
    EXPECT_GT(bottomSide, 1);
    EditorPageByClick(editor, 0);
    messages.boxes.clear();
    ASSERT_TRUE(window.SaveProject());
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});

    const auto after = SavedGrids(ReadFile(project));
    double drawn = 0;
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        const auto [id, grid] = GridAt(after, shape.inside);
        ASSERT_NE(grid, nullptr);
        EXPECT_NE(id, lensId);
        mesh_reference::Ring ring = shape.ring;
        if (ring.empty()) {
            // The half disc as a many-sided polygon just outside its arc.
            for (int k = 0; k <= 180; ++k) {
                const double a = M_PI * k / 180, r = 0.15 / std::cos(M_PI / 360);
                ring.push_back({1.0 + r * std::cos(a), 1.3 + r * std::sin(a)});
            }
        }
        // The file keeps six decimals.
        const trimora::testing::Figures fig = trimora::testing::Judge(*grid, shape.curves, {ring}, shape.areaTolerance, 5e-6);
        EXPECT_GE(fig.minAngle, 25);
        EXPECT_LE(fig.maxAngle, 120);
        EXPECT_EQ(fig.fewCells, 0);
        drawn += Area(*grid);
        if (std::string(shape.name) == "an L") {
            int onBottom = 0;
            for (const auto &[x, y] : grid->nodes) onBottom += std::fabs(y - 1.5) < 1e-6;
            EXPECT_EQ(onBottom, bottomSide + 1);
        }
    }
    // The lens keeps its id and loses the drawn regions, no more.
    const auto [lensAfterId, lensAfter] = GridAt(after, inLens);
    ASSERT_NE(lensAfter, nullptr);
    EXPECT_EQ(lensAfterId, lensId);
    EXPECT_NEAR(Area(*lensAfter), Area(*lensBefore) - drawn, 1e-3 * Area(*lensBefore));
}

// The lens meshed again with each kind of triangle grid its Grids page offers:
// the advancing front alone, and with cells growing away from the boundary by
// the coefficient typed. Each grid fills the same region (the lens's edges
// keep their nodes); a larger coefficient gives fewer nodes.
TEST_F(GridsMesh, TheLensCoefficientReachesItsGrid) {
    const mesh_reference::Point inLens{1.3, 1.3};
    const auto shipped = SavedGrids(ReadFile(project));
    const auto [lensId, lensShipped] = GridAt(shipped, inLens);
    ASSERT_NE(lensShipped, nullptr);
    const double area = Area(*lensShipped);

    QWidget *grids = EditorPageByClick(editor, 2);
    const DrawingView view(editor, grids);
    // The lens picked, then one of its edges, as its options ask.
    Press(editor, "TabGridByBlock");
    view.Click(0.3, 1.8);
    view.Click(1.5, 1.1);
    struct Step {
        const char *name;
        std::vector<const char *> presses;
        const char *coefficient;  // shown in EditCoeff, or null when hidden
    };
    const std::vector<Step> steps = {
        {"advancing front alone", {"RadioButtonAdvFront"}, nullptr},
        {"growing by 1.25", {"RadioButtonDelauney"}, "1.25"},
        {"growing by 1.65", {"SpeedButtonCoeffPlus01", "SpeedButtonCoeffPlus01", "SpeedButtonCoeffPlus01",
                             "SpeedButtonCoeffPlus01"}, "1.65"},
    };
    std::vector<std::size_t> nodes;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        for (const char *name : step.presses) ASSERT_NO_FATAL_FAILURE(Press(editor, name));
        if (step.coefficient) {
            EXPECT_EQ(Find<QLineEdit>(editor, "EditCoeff")->text().toStdString(), step.coefficient);
        }
        Press(editor, "BitBtnApply");
        messages.boxes.clear();
        ASSERT_TRUE(window.SaveProject());
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        const auto saved = SavedGrids(ReadFile(project));
        const auto [id, lens] = GridAt(saved, inLens);
        ASSERT_NE(lens, nullptr);
        EXPECT_EQ(id, lensId);
        EXPECT_NEAR(Area(*lens), area, 1e-5 * area);
        nodes.push_back(lens->nodes.size());
    }
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_GT(nodes[0], nodes[1]);
    EXPECT_GT(nodes[1], nodes[2]);
}
