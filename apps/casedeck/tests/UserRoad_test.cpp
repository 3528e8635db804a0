// A user's road through casedeck on a copy of the example: a new lamp drawing
// imported from a text outline and checked, its blocks and bounds tagged on the
// Blocks page (parameters through the parameter dialog), meshed on the Grids page, saved through the hub and ray-traced by beamrun.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "foundation/RWUtils.h"
#include "geometry/editor/GeometryExports.h"

#include <QFileDialog>
#include <QListWidget>
#include <QTimer>

using namespace shell_testing;

namespace {

// The lamp, in millimetres (y up, the axis at x = 0): a die of radius 0.4 and
// height 0.1, a phosphor layer of 0.1 on it, and silicone filling a cup of radius
// 1.2 up to its rim at 1.0. The die and the layer are structured; the silicone,
// seven-sided, is meshed by the mesh generator.
const char *Outline =
    "* a die, its phosphor layer and the cup\n"
    "0 0 0.4 0\n0.4 0 1.2 0\n0.4 0 0.4 0.1\n0 0 0 0.1\n0 0.1 0.4 0.1\n0 0.1 0 0.2\n"
    "0.4 0.1 0.4 0.2\n0 0.2 0.4 0.2\n0 0.2 0 1\n1.2 0 1.2 1\n1.2 1 0 1\n";

QWidget *EditorPage(QWidget *editor, int index) {
    Find<QTabWidget>(editor, "PageControl")->setCurrentIndex(index);
    QApplication::processEvents();
    EXPECT_EQ(Find<QTabWidget>(editor, "PageControl")->currentIndex(), index);
    QTest::mouseClick(Find<QAbstractButton>(editor, "SpeedButtonShowAll"), Qt::LeftButton);
    const char *boxes[] = {"PaintBoxGeom", "PaintBoxTransport", "PaintBoxGrid"};
    return Find<QWidget>(editor, boxes[index]);
}

// The import window on the outline, through the drawing's popup menu and the file dialog.
void ImportOutline(QWidget *editor, const QString &file) {
    QAction *import = nullptr;
    for (QAction *a : editor->findChildren<QAction *>())
        if (a->objectName() == "PopUpMenuImport") import = a;
    ASSERT_NE(import, nullptr);
    QTimer::singleShot(0, [file] {
        if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000)) return;
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            ChooseInFileDialog(dialog, file);
        }
    });
    import->trigger();
    QWidget *window = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "FormImpGeom" && w->isVisible()) window = w;
        return window && Find<QAbstractButton>(window, "BitBtnSelectAll")->isEnabled();
    }, 10000));
    Press(window, "BitBtnSelectAll");
    Press(window, "BitBtnImport");
    Press(window, "BitBtnClose");
}

// The editor's floating window of that name, once shown.
QWidget *ShownWindow(const char *name) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    ADD_FAILURE() << "no window " << name;
    return nullptr;
}

// "Ok" of the parameter dialog, enabled once its timer has seen the form's edit.
void ApplyAndClose(QWidget *dialog) {
    auto *ok = Find<QAbstractButton>(dialog, "BitBtnOk");
    ASSERT_TRUE(QTest::qWaitFor([ok] { return ok->isEnabled(); }, 5000));
    Press(dialog, "BitBtnOk");
}

// The parameters as a user gives them on the tab "Blocks And Bounds": the layer's
// conversion medium, then the die's top a heterostructure and the cup's wall and
// floor mirrors, each in the parameter dialog with the lamp form docked in it.
void TagParameters(QWidget *editor, const DrawingView &view) {
    Find<QTabWidget>(editor, "PageControlMode")->setCurrentIndex(3);
    QApplication::processEvents();
    Press(editor, "SpeedButtonParamBlocks");
    view.Click(0.2, 0.15);
    QWidget *dialog = ShownWindow("FormEditUserParam");
    ASSERT_NE(dialog, nullptr);
    Press(dialog, "CheckBoxConvMed");
    ASSERT_NO_FATAL_FAILURE(Choose(dialog, "ComboBoxConvMed", QStringLiteral("Warm white")));
    ASSERT_NO_FATAL_FAILURE(ApplyAndClose(dialog));

    Press(editor, "SpeedButtonParamBounds");
    view.Click(0.2, 0.1);
    ASSERT_NO_FATAL_FAILURE(Choose(dialog, "ComboBoxOptic", QStringLiteral("Heterostructure")));
    ASSERT_NO_FATAL_FAILURE(ApplyAndClose(dialog));
    view.Click(1.2, 0.5);
    view.Click(0.8, 0);
    ASSERT_NO_FATAL_FAILURE(Choose(dialog, "ComboBoxOptic", QStringLiteral("Mirror")));
    TypeInto(dialog, "EditR", QStringLiteral("0.92"));
    ASSERT_NO_FATAL_FAILURE(ApplyAndClose(dialog));
}

}  // namespace

TEST(UserRoad, ImportTagMeshSaveAndRayTraceANewLamp) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    const QString project = QString::fromStdString(folder.ExampleCopy("road.kvr"));
    const QString outline = QString::fromStdString(folder.File("outline.txt"));
    beamrun_testing::WriteText(outline.toStdString(), Outline);

    CasedeckWindow window(libraries);
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(project));
    QWidget *editor = ShowPage(window, 1, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    platform::SharedLibrary geometry;
    ASSERT_TRUE(geometry.LoadFromFolder(LUCIDRA_BIN_DIR, "Geometry"));

    // A new lamp drawing, its outline imported and checked.
    geometry.Function<GmMakeNewGeometryFn>("GmMakeNewGeometry")();
    // Back on the page, the editor takes the project's materials again.
    ShowPage(window, 4, "TFormMaterials");
    editor = ShowPage(window, 1, "FormGeomMain");
    ASSERT_NO_FATAL_FAILURE(ImportOutline(editor, outline));
    EditorPage(editor, 0);
    Press(editor, "SpeedButtonCheckGeom");
    ASSERT_EQ(messages.boxes, (std::vector<std::string>{"Import Ok.\n\nAdded:\nPoints: 0\nLines: 11",
                                                         "Check geometry successful."}));
    messages.boxes.clear();

    // Materials, then the die's LED feature.
    QWidget *blocks = EditorPage(editor, 1);
    const DrawingView blocksView(editor, blocks);
    const struct {
        const char *material;
        double x, y;
    } tags[] = {{"Chip", 0.2, 0.05}, {"Silicone", 0.2, 0.15}, {"Silicone", 0.8, 0.5}};
    for (const auto &tag : tags) {
        PickItem(editor, "ListBoxMaterials", QLatin1String(tag.material));
        blocksView.Click(tag.x, tag.y);
    }
    Press(editor, "BitBtnApplyMaterials");
    Find<QTabWidget>(editor, "PageControlMode")->setCurrentIndex(1);
    PickItem(editor, "ListBoxFeatures", QStringLiteral("LED"));
    blocksView.Click(0.2, 0.05);
    Press(editor, "BitBtnApplyFeatures");
    ASSERT_NO_FATAL_FAILURE(TagParameters(editor, blocksView));

    // Five intervals on every edge: the die and the layer are structured, the
    // silicone goes to the mesh generator.
    QWidget *grids = EditorPage(editor, 2);
    const DrawingView gridsView(editor, grids);
    gridsView.Click(1.2, 0.5);
    Press(editor, "RadioButtonEdgesAll");
    Press(editor, "SpeedButtonNParts5");
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_TRUE(Find<QLabel>(editor, "LabelTotalCells")->text().startsWith("Total grid cells: "));
    EditorPage(editor, 0);
    ASSERT_TRUE(window.SaveProject());

    const std::string saved = ReadFile(project.toStdString());
    // The texts as the lamp form builds them (every bound key, from HEAT on).
    for (const char *text : {"HEAT=0;OPTIC=Active;", "HEAT=0;OPTIC=Mirror;R=0.92;", "\nCM=Y;Conv=Warm white;"})
        EXPECT_NE(saved.find(text), std::string::npos) << text;
    EXPECT_NE(saved.find("#FEATURES slvLED"), std::string::npos);
    EXPECT_NE(saved.find("#WHAT Chip"), std::string::npos);
    // Three blocks, three grids.
    for (const char *grid : {"%GRID2", "%GRID3", "%GRID4"}) EXPECT_NE(saved.find(grid), std::string::npos) << grid;

    const beamrun_testing::Run run = beamrun_testing::RunBeamrun(
        {"--no-progress", "--Nray=10000", "--threads=1", project.toStdString()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Error:"), std::string::npos) << run.output;
    EXPECT_TRUE(window.close());
}
