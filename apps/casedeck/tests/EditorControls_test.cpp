// Every control of the geometry editor's main window, driven once as a user does
// in casedeck on a copy of the example lamp, one after another in one window:
// each changes what it names in the drawing, the cursor read-out, the selection
// or the saved project.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "geometry/model/DwComplete.h"

#include <QAction>
#include <QCheckBox>
#include <QStatusBar>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QWindow>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

using namespace shell_testing;

namespace {

int CountDifferent(const QImage &a, const QImage &b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// The fields after "=" of the saved record whose first field is the id, among
// the records of that key ("Line#", "Arc#") of the lamp's section.
std::vector<std::string> SavedRecord(const std::string &saved, const std::string &key, int id) {
    const std::size_t end = saved.find("%END");
    for (std::size_t at = saved.find("\n" + key); at < end; at = saved.find("\n" + key, at + 1)) {
        std::istringstream fields(saved.substr(saved.find('=', at) + 1, saved.find('\n', at + 1) - saved.find('=', at) - 1));
        std::vector<std::string> values;
        for (std::string v; fields >> v;) values.push_back(v);
        if (!values.empty() && values[0] == std::to_string(id)) return values;
    }
    ADD_FAILURE() << key << id << " not saved";
    return {};
}

// The value of a header key of the lamp's section ("Grid").
std::string SavedHeader(const std::string &saved, const std::string &key) {
    const std::size_t at = saved.find("\n" + key + "=");
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size() + 2;
    std::string value = saved.substr(from, saved.find('\n', from) - from);
    if (!value.empty() && value.back() == '\r') value.pop_back();
    return value;
}

class EditorControls : public ExampleOnLampEditor<> {
  protected:
    EditorControls() : ExampleOnLampEditor(0) {}

    QImage Grab() { return box->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The drawing once it differs from (or, with same, equals) an earlier grab.
    QImage GrabChanged(const QImage &before, bool same = false) {
        QImage image;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (CountDifferent(image = Grab(), before) == 0) == same; }, 10000))
            << (same ? "the drawing did not come back" : "the drawing did not change");
        return image;
    }
    DrawingView View() { return DrawingView(editor, box); }
    // The read-out at a point of the drawing given in user coordinates of the view as it was.
    QPointF ReadOut(const DrawingView &view, double x, double y) {
        return DrawingView::Read(editor, box, view.At(x, y));
    }
    std::string Saved() {
        EXPECT_TRUE(window.SaveProject()) << ::testing::PrintToString(dialogs.boxes)
                                          << ::testing::PrintToString(messages.boxes);
        return ReadFile(project);
    }
    // A click with the Shift key held down on the keyboard, as the editor asks the keyboard.
    void ShiftClick(const DrawingView &view, double x, double y) {
        QWindow *handle = box->window()->windowHandle();
        QTest::keyPress(handle, Qt::Key_Shift, Qt::ShiftModifier);
        view.Click(x, y, Qt::ShiftModifier);
        QTest::keyRelease(handle, Qt::Key_Shift, Qt::NoModifier);
    }
    // The boxes the libraries showed since the last call.
    std::vector<std::string> Boxes() {
        std::vector<std::string> shown;
        shown.swap(messages.boxes);
        return shown;
    }
    // The kind the coordinate box shows for the selection ("" for none).
    QString SelectedKind() {
        auto *kinds = Find<QTabBar>(editor, "TabControlEdit");
        if (kinds->currentIndex() != 0) return QStringLiteral("?");
        return Find<QLineEdit>(editor, "EditXY")->isEnabled() ? Find<QComboBox>(editor, "ComboBoxEdit")->currentText()
                                                              : QString();
    }
    // Space with the drawing in focus: nothing selected.
    void Space() {
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, box));
        KeyToFocus(Qt::Key_Space);
    }
    void SlideTo(const char *name, Qt::Key key) {
        auto *slider = Find<QSlider>(editor, name);
        ASSERT_TRUE(slider && slider->isEnabled()) << name;
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, slider));
        QTest::keyClick(slider, key);
    }
    // A click on a cell of the colour palette (cells 1..12, two rows of six).
    void ClickColour(int cell) {
        auto *palette = Find<QWidget>(editor, "PaintBoxColors");
        const int column = (cell - 1) / 2, row = (cell - 1) % 2;
        const int w = palette->width() / 6, h = palette->height() / 2;
        QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(column * w + w / 2, row * h + h / 2));
    }
};

// The die's left side (line 17, from (0, 0) to (0, 0.1)) and its top (line 19).
constexpr double DieTopX = 0.2, DieTopY = 0.1;

}  // namespace

// The Geometry page's strip and the view controls, each once, in one window.
TEST_F(EditorControls, EveryControlOfTheGeometryStripChangesWhatItNames) {
    const int changes = libraries.getNChanges();
    const QImage plain = Grab();

    {
        SCOPED_TRACE("Show Grid, Decrease and Increase Grid Step, Contrast");
        // The example's step of 4 mm is too coarse to be drawn at this zoom.
        Press(editor, "SpeedButtonGrid");
        EXPECT_EQ(libraries.getNChanges(), changes);
        // 4 lies nearest 5 in the table of steps: minus gives 2, then 1 and 0.5.
        for (const char *step : {"2.0", "1.0", "0.5"}) {
            Press(editor, "SpeedButtonGridMinus");
            EXPECT_EQ(SavedHeader(Saved(), "Grid").substr(0, 3), step);
        }
        Press(editor, "SpeedButtonGridPlus");
        EXPECT_EQ(SavedHeader(Saved(), "Grid").substr(0, 3), "1.0");
        Press(editor, "SpeedButtonGridMinus");
        const QImage grid = GrabChanged(plain);
        ASSERT_NO_FATAL_FAILURE(SlideTo("TrackBarGeomGridContrast", Qt::Key_Home));
        GrabChanged(grid);
        ASSERT_NO_FATAL_FAILURE(SlideTo("TrackBarGeomGridContrast", Qt::Key_End));
        GrabChanged(grid, true);
    }
    {
        SCOPED_TRACE("Draw Aligning To Grid");
        const DrawingView view = View();
        Press(editor, "SpeedButtonAlignToGrid");
        const QPointF snapped = ReadOut(view, 1.33, 0.77);
        EXPECT_EQ(QPointF(snapped.x(), snapped.y()), QPointF(1.5, 1)) << Find<QLabel>(editor, "LabelXY")->text().toStdString();
        Press(editor, "SpeedButtonAlignToGrid");
        EXPECT_NEAR(ReadOut(view, 1.33, 0.77).x(), 1.33, 0.02);
        Press(editor, "SpeedButtonGrid");
        GrabChanged(plain, true);
    }
    {
        SCOPED_TRACE("Show Points, Show Frame Around Close Points");
        // The example is saved with its points shown.
        ASSERT_TRUE(Find<QAbstractButton>(editor, "SpeedButtonShowPoints")->isChecked());
        Press(editor, "SpeedButtonShowPoints");
        GrabChanged(plain);
        Press(editor, "SpeedButtonShowPoints");
        const QImage points = GrabChanged(plain, true);
        // A point typed 1 µm beside the die's corner is close to it.
        ASSERT_NO_FATAL_FAILURE(TypeNewObject(&window, editor, "Point", "X=0.401 Y=0"));
        const QImage typed = GrabChanged(points);
        Press(editor, "SpeedButtonMarkNearPoints");
        GrabChanged(typed);
        Press(editor, "SpeedButtonMarkNearPoints");
        GrabChanged(typed, true);
        auto *kinds = Find<QTabBar>(editor, "TabControlEdit");
        QTest::mouseClick(kinds, Qt::LeftButton, {}, kinds->tabRect(0).center());
        Space();
    }
    {
        SCOPED_TRACE("Select Points Only, Select Lines,Arcs Only");
        const DrawingView view = View();
        Press(editor, "SpeedButtonSelPointsOnly");
        view.Click(DieTopX, DieTopY);
        EXPECT_EQ(SelectedKind(), QString());
        view.Click(0.4, 0.1);
        EXPECT_EQ(SelectedKind(), QStringLiteral("Point"));
        Space();
        Press(editor, "SpeedButtonSelLinesOnly");
        view.Click(0.4, 0.1);
        EXPECT_NE(SelectedKind(), QStringLiteral("Point"));
        Space();
        view.Click(DieTopX, DieTopY);
        EXPECT_EQ(SelectedKind(), QStringLiteral("Line"));
        Space();
        Press(editor, "SpeedButtonSelLinesOnly");
    }
    {
        SCOPED_TRACE("Show Axes, Move Origin, Reset Origin");
        const QImage before = Grab();
        Press(editor, "SpeedButtonAxis");
        GrabChanged(before);
        const DrawingView view = View();
        Press(editor, "SpeedButtonSetAxis");
        view.Click(0.4, 0.1);
        const QPointF moved = ReadOut(view, 0.4, 0.1);
        // Within the read-out's pixel.
        EXPECT_NEAR(moved.x(), 0, 5e-3);
        EXPECT_NEAR(moved.y(), 0, 5e-3);
        if (Find<QAbstractButton>(editor, "SpeedButtonSetAxis")->isChecked()) Press(editor, "SpeedButtonSetAxis");
        Press(editor, "SpeedButtonAxisZero");
        const QPointF reset = ReadOut(view, 0.4, 0.1);
        EXPECT_NEAR(reset.x(), 0.4, 5e-3);
        EXPECT_NEAR(reset.y(), 0.1, 5e-3);
        Press(editor, "SpeedButtonAxis");
        GrabChanged(before, true);
    }
    {
        SCOPED_TRACE("Analyze Geometry");
        Boxes();
        Press(editor, "SpeedButtonCheckGeom");
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Check geometry successful."});
    }
    {
        SCOPED_TRACE("Left side, Right side, Both sides");
        const QImage both = Grab();
        Press(editor, "SpeedButtonSideLeft");
        const QImage left = GrabChanged(both);
        Press(editor, "SpeedButtonSideRight");
        GrabChanged(left);
        Press(editor, "SpeedButtonSidesBoth");
        GrabChanged(both, true);
    }
    {
        SCOPED_TRACE("Points Id, Lines and Arcs Id");
        const QImage before = Grab();
        for (const char *ids : {"SpeedButtonPointId", "SpeedButtonObjId"}) {
            SCOPED_TRACE(ids);
            Press(editor, ids);
            GrabChanged(before);
            Press(editor, ids);
            GrabChanged(before, true);
        }
    }
    {
        SCOPED_TRACE("Find Object by Id, Draw Color, Pen Width");
        const double scale = View().Scale();
        WhenModal([](QWidget *input) {
            QApplication::setActiveWindow(input);
            auto *edit = Find<QLineEdit>(input, "EditInput");
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("17"));
            // A box takes no click in its first moments: pressed until it closes.
            QPointer<QWidget> box(input);
            EXPECT_TRUE(QTest::qWaitFor([&] {
                if (box && box->isVisible()) QTest::mouseClick(Find<QAbstractButton>(box, "BitBtnAccept"), Qt::LeftButton);
                return box.isNull() || !box->isVisible();
            }, 10000));
        });
        Press(editor, "SpeedButtonFindId");
        // The short side of the die found is brought into view.
        EXPECT_GT(View().Scale(), scale);
        Press(editor, "SpeedButtonShowAll");
        Space();
        View().Click(DieTopX, DieTopY);
        ASSERT_EQ(SelectedKind(), QStringLiteral("Line"));
        Press(editor, "SpeedButtonPenWidth3");
        // The pick mode keeps its button beside the pen's.
        EXPECT_TRUE(Find<QAbstractButton>(editor, "SpeedButtonPickOff")->isChecked());
        ClickColour(5);
        std::vector<std::string> line = SavedRecord(Saved(), "Line#", 19);
        ASSERT_EQ(line.size(), 8u);
        EXPECT_EQ(line[4], "5");
        EXPECT_EQ(line[5], "3");
        for (const auto &[pen, width] : {std::pair{"SpeedButtonPenWidth2", "2"}, {"SpeedButtonPenWidth0", "0"}}) {
            Space();
            View().Click(DieTopX, DieTopY);
            Press(editor, pen);
            EXPECT_EQ(SavedRecord(Saved(), "Line#", 19)[5], width) << pen;
        }
        Space();
    }
    {
        SCOPED_TRACE("Selected object: coordinates typed and applied");
        View().Click(0, 0.05);
        ASSERT_EQ(SelectedKind(), QStringLiteral("Line"));
        auto *edit = Find<QLineEdit>(editor, "EditXY");
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, edit));
        TypeInto(editor, "EditXY", QStringLiteral("X1=0 Y1=0 X2=0 Y2=0.1"));
        Press(editor, "BitBtnApplyEdit");
        EXPECT_EQ(dialogs.boxes, std::vector<std::string>{});
        Space();
    }
    {
        SCOPED_TRACE("Zoom In, Zoom Out, Show Page, Show All, Refresh");
        const double scale = View().Scale();
        Press(editor, "SpeedButtonZoomIn");
        EXPECT_NEAR(View().Scale() / scale, 1.2, 0.02);
        Press(editor, "SpeedButtonZoomOut");
        EXPECT_NEAR(View().Scale() / scale, 1.0, 0.02);
        Press(editor, "SpeedButtonShowBounds");
        const double page = View().Scale();
        EXPECT_GT(std::abs(page / scale - 1), 0.05);
        Press(editor, "SpeedButtonShowAll");
        EXPECT_NEAR(View().Scale() / scale, 1.0, 0.02);
        const QImage before = Grab();
        Press(editor, "SpeedButtonRefresh");
        GrabChanged(before, true);
    }
    {
        SCOPED_TRACE("Background");
        const QImage before = Grab();
        auto *schemes = Find<QComboBox>(editor, "ComboBoxBackground");
        const int scheme = schemes->currentIndex();
        ASSERT_NO_FATAL_FAILURE(Choose(editor, "ComboBoxBackground", QString::number(scheme == 1 ? 3 : 2)));
        const QImage other = GrabChanged(before);
        EXPECT_NE(other.pixel(2, 2), before.pixel(2, 2));
        ASSERT_NO_FATAL_FAILURE(Choose(editor, "ComboBoxBackground", QString::number(scheme + 1)));
        GrabChanged(before, true);
    }
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
}

// The Grids page picks edges alone while it is in front; back on the drawing, by
// whichever pages, a click picks what the filter and point buttons show, one
// case after another in one window.
TEST_F(EditorControls, BackFromTheGridsPageAClickPicksAsTheFilterButtonsShow) {
    const struct {
        const char *name, *button;
        bool pointPicked, linePicked;
    } filters[] = {
        {"no filter", nullptr, true, true},
        {"Select Points Only", "SpeedButtonSelPointsOnly", true, false},
        {"Select Lines,Arcs Only", "SpeedButtonSelLinesOnly", false, true},
        {"points hidden", "SpeedButtonShowPoints", false, true},
    };
    const struct {
        const char *name;
        std::vector<int> pages;
    } roads[] = {{"Grids and back", {2, 0}}, {"Grids, Blocks and back", {2, 1, 0}}};
    for (const auto &f : filters) {
        for (const auto &r : roads) {
            SCOPED_TRACE(std::string(f.name) + ", " + r.name);
            if (f.button) Press(editor, f.button);
            for (int page : r.pages) box = EditorPageByClick(editor, page);
            ASSERT_EQ(Find<QTabWidget>(editor, "PageControl")->currentIndex(), 0);
            for (const char *name : {"SpeedButtonSelPointsOnly", "SpeedButtonSelLinesOnly"})
                EXPECT_EQ(Find<QAbstractButton>(editor, name)->isChecked(), f.button && std::string(f.button) == name)
                    << name;
            const DrawingView view = View();
            ASSERT_NO_FATAL_FAILURE(Space());
            view.Click(0.4, 0.1);
            EXPECT_EQ(SelectedKind() == QLatin1String("Point"), f.pointPicked) << SelectedKind().toStdString();
            ASSERT_NO_FATAL_FAILURE(Space());
            view.Click(DieTopX, DieTopY);
            EXPECT_EQ(SelectedKind() == QLatin1String("Line"), f.linePicked) << SelectedKind().toStdString();
            ASSERT_NO_FATAL_FAILURE(Space());
            if (f.button) Press(editor, f.button);
        }
    }
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
}

// A new casedeck window's editor starts with the switches a new drawing has,
// whatever the last editor over the same geometry library left: each button and
// box shows what a drawing made afresh holds, and a click picks as it says.
TEST_F(EditorControls, ANewWindowsEditorStartsAsANewDrawingHasIt) {
    for (const char *name : {"SpeedButtonMarkNearPoints", "SpeedButtonPointId", "SpeedButtonObjId",
                             "SpeedButtonSelPointsOnly", "SpeedButtonShowPoints"})
        Press(editor, name);
    ASSERT_FALSE(Find<QAbstractButton>(editor, "SpeedButtonShowPoints")->isChecked());
    box = EditorPageByClick(editor, 2);
    auto *material = Find<QCheckBox>(editor, "CheckBoxMaterialInGrids");
    QTest::mouseClick(material, Qt::LeftButton, {}, QPoint(6, material->height() / 2));
    ASSERT_TRUE(material->isChecked());
    CloseDiscarding();

    CasedeckWindow second{libraries};
    second.resize(1200, 800);
    second.show();
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&second));
    ASSERT_TRUE(second.OpenProjectFile(QString::fromStdString(project)));
    editor = ShowPage(second, 1, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    box = EditorPageByClick(editor, 0);
    const auto fresh = std::make_unique<DwgComplete>(nullptr, nullptr);
    const struct {
        const char *name;
        bool on;
    } shown[] = {{"SpeedButtonShowPoints", fresh->ShowPoints},      {"SpeedButtonMarkNearPoints", fresh->MarkNearPoints},
                 {"SpeedButtonPointId", fresh->ShowPointIds},      {"SpeedButtonObjId", fresh->ShowObjectIds},
                 {"SpeedButtonSelPointsOnly", !fresh->ObjectsPickable}, {"SpeedButtonSelLinesOnly", !fresh->PointsPickable}};
    for (const auto &b : shown) EXPECT_EQ(Find<QAbstractButton>(editor, b.name)->isChecked(), b.on) << b.name;
    EXPECT_EQ(Find<QCheckBox>(editor, "CheckBoxMaterialInGrids")->isChecked(), fresh->ColourGridsByMaterial);
    View().Click(0.4, 0.1);
    EXPECT_EQ(SelectedKind(), QStringLiteral("Point"));
    second.close();
}

// The hint check boxes of the Blocks page's strip choose the lines of the hint
// that follows the mouse over a block.
TEST_F(EditorControls, TheHintBoxesChooseTheLinesOfTheBlocksHint) {
    box = EditorPageByClick(editor, 1);
    const DrawingView view = View();
    auto *hint = Find<QLabel>(editor, "LabelInfoMoving");
    // The hint over the phosphor block (material Silicone, name Phosphor, a parameter).
    auto hintOver = [&] { return HintOver(editor, view, 0.3, 0.15); };
    Press(editor, "SpeedButtonInfoAll");
    QString all = hintOver();
    for (const char *part : {"Silicone", "Phosphor", "Warm white"}) EXPECT_TRUE(all.contains(part)) << part;

    struct Case {
        const char *box;
        const char *part;
    };
    const Case cases[] = {{"CheckBoxInfMaterials", "Silicone"}, {"CheckBoxInfBlocksNames", "Phosphor"},
                          {"CheckBoxInfParameters", "Warm white"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        auto *check = Find<QCheckBox>(editor, c.box);
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
        ASSERT_FALSE(check->isChecked());
        view.Move(3, 3);
        EXPECT_FALSE(hintOver().contains(c.part));
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
        view.Move(3, 3);
        EXPECT_TRUE(hintOver().contains(c.part));
    }
    Press(editor, "SpeedButtonInfoNone");
    view.Move(0.3, 0.15);
    for (const char *name : {"CheckBoxInfMaterials", "CheckBoxInfBlocksNames", "CheckBoxInfFeatures",
                             "CheckBoxInfParameters", "CheckBoxInfBounds"})
        EXPECT_FALSE(Find<QCheckBox>(editor, name)->isChecked()) << name;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        view.Move(0.3, 0.15);
        return !hint->isVisible();
    }, 10000));
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
}

// The Grids page's strip: the automatic matching marks and the material colours.
TEST_F(EditorControls, TheGridsStripShowsTheAutomaticMarksAndTheMaterials) {
    box = EditorPageByClick(editor, 2);
    const QImage plain = Grab();
    Press(editor, "SpeedButtonShowCoinsAuto");
    EXPECT_TRUE(Find<QSlider>(editor, "TrackBarCoinsMarkSize")->isEnabled());
    Press(editor, "SpeedButtonShowCoinsAuto");
    EXPECT_FALSE(Find<QSlider>(editor, "TrackBarCoinsMarkSize")->isEnabled());
    auto *material = Find<QCheckBox>(editor, "CheckBoxMaterialInGrids");
    QTest::mouseClick(material, Qt::LeftButton, {}, QPoint(6, material->height() / 2));
    const QImage coloured = GrabChanged(plain);
    // The lens is filled in its material's colour (PMMA, 0x00FF80 as stored).
    auto pmma = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == qRgb(0x80, 0xFF, 0x00);
        return n;
    };
    EXPECT_GT(pmma(coloured), pmma(plain) + 1000);
    QTest::mouseClick(material, Qt::LeftButton, {}, QPoint(6, material->height() / 2));
    GrabChanged(plain, true);
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
}

// "Options": each field of the dialog, set and accepted with OK, reaches the
// drawing, the cursor read-out or the saved project; one change is counted.
TEST_F(EditorControls, EveryFieldOfTheOptionsReachesTheDrawingOrTheSavedProject) {
    Press(editor, "SpeedButtonShowPoints");
    const QImage before = Grab();
    const int changes = libraries.getNChanges();
    WhenModal([](QWidget *options) {
        EXPECT_EQ(options->windowTitle(), QStringLiteral("Options"));
        TypeInto(options, "EditXSize", QStringLiteral("7"));
        TypeInto(options, "EditYSizeMin", QStringLiteral("-1"));
        TypeInto(options, "EditYSizeMax", QStringLiteral("6"));
        TypeInto(options, "EditGeomZero", QStringLiteral("0.002"));
        TypeInto(options, "EditScaleByY", QStringLiteral("2"));
        Choose(options, "ComboBoxNDigits", QStringLiteral("2"));
        Choose(options, "ComboBoxPointSize", QStringLiteral("5"));
        Choose(options, "ComboBoxPointShape", QStringLiteral("rectangle"));
        Choose(options, "ComboBoxPointWidth", QStringLiteral("thick"));
        QTest::mouseClick(Find<QPushButton>(options, "BitBtnOk"), Qt::LeftButton);
    });
    Press(editor, "SpeedButtonOptions");
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    EXPECT_EQ(libraries.getNChanges(), changes + 1);
    // The points drawn larger and square, the view stretched in y.
    GrabChanged(before);
    // Two digits in the read-out.
    DrawingView::Read(editor, box, QPoint(box->width() * 6 / 10, box->height() / 2));
    static const QRegularExpression twoDigits(QStringLiteral("X=-?[0-9]+\\.[0-9]{2} "));
    EXPECT_TRUE(twoDigits.match(Find<QLabel>(editor, "LabelXY")->text()).hasMatch())
        << Find<QLabel>(editor, "LabelXY")->text().toStdString();
    const std::string saved = Saved();
    EXPECT_EQ(SavedHeader(saved, "XY Page Size").substr(0, 4), "7.00");
    EXPECT_NE(SavedHeader(saved, "XY Page Size").find(" -1.00"), std::string::npos);
    EXPECT_NE(SavedHeader(saved, "XY Page Size").find(" 6.00"), std::string::npos);
    EXPECT_EQ(SavedHeader(saved, "NDigitsXY"), "2");
    EXPECT_EQ(SavedHeader(saved, "GeomZero").substr(0, 5), "0.002");
    EXPECT_EQ(dialogs.boxes, std::vector<std::string>{});
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
}

namespace {

// The setting in the contour's direction of an edge of the saved contour record
// k ("Contour#k"): intervals, ratio, law letter.
struct EdgeSetting {
    int n = -1;
    double ratio = 0;
    std::string law;
};
EdgeSetting SavedEdge(const std::string &saved, int k, int edgeId) {
    const std::size_t at = saved.find("\nContour#" + std::to_string(k) + "=");
    const std::size_t objects = saved.find("\nObjects=", at);
    if (at == std::string::npos || objects == std::string::npos) {
        ADD_FAILURE() << "no contour " << k;
        return {};
    }
    std::istringstream fields(saved.substr(objects + 9, saved.find('\n', objects + 1) - objects - 9));
    for (int id; fields >> id;) {
        EdgeSetting fwd, back;
        fields >> fwd.n >> fwd.ratio >> fwd.law >> back.n >> back.ratio >> back.law;
        if (std::abs(id) == edgeId) return fwd;
    }
    ADD_FAILURE() << "no edge " << edgeId << " in contour " << k;
    return {};
}

// The Delaunay flag and the coefficient of the saved contour record k.
std::string SavedTGrid(const std::string &saved, int k) {
    const std::size_t at = saved.find("\nContour#" + std::to_string(k) + "=");
    std::string line = saved.substr(at + 1, saved.find('\n', at + 1) - at - 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    static const std::regex tail(R"( ([YN]) '([^']*)' \d+$)");
    std::smatch m;
    if (!std::regex_search(line, m, tail)) return "?";
    return m[1].str() + " " + m[2].str();
}

}  // namespace

// Every control of the Grids page's panels, once, on the example in one window:
// each interval, power, law, mesh kind, scope and copy control reaches the
// edge settings and block options of the saved project.
TEST_F(EditorControls, EveryControlOfTheGridsPanelReachesTheSavedSettings) {
    // Contours of the example: 2 the lens (triangles), 3 and 4 the encapsulant
    // quadrilaterals beside the phosphor (8) and the die.
    constexpr int Lens = 2, RightQuad = 3, LeftQuad = 4, Phosphor = 8;
    box = EditorPageByClick(editor, 2);
    const DrawingView view = View();
    auto *nParts = Find<QLineEdit>(editor, "EditNParts");
    auto press = [&](const char *name) { ASSERT_NO_FATAL_FAILURE(Press(editor, name)); };

    {
        SCOPED_TRACE("Grid by Block: the lens's edge 31");
        press("TabGridByBlock");
        view.Click(0.3, 1.8);
        ASSERT_TRUE(Find<QAbstractButton>(editor, "SpeedButtonSelectEdges")->isChecked());
        view.Click(1.5, 1.1);
        EXPECT_EQ(nParts->text(), QStringLiteral("6"));
        press("SpeedButtonNParts10");
        EXPECT_EQ(SavedEdge(Saved(), Lens, 31).n, 10);
        press("SpeedButtonNPartsUp");
        EXPECT_EQ(nParts->text(), QStringLiteral("11"));
        press("BitBtnApply");
        EXPECT_EQ(SavedEdge(Saved(), Lens, 31).n, 11);
        press("SpeedButtonNPartsDown");
        EXPECT_EQ(nParts->text(), QStringLiteral("10"));
        press("BitBtnApply");

        press("SpeedButtonPowerPlus1");
        EXPECT_NEAR(SavedEdge(Saved(), Lens, 31).ratio, 2.0, 1e-6);
        press("SpeedButtonPowerMinus01");
        EXPECT_NEAR(SavedEdge(Saved(), Lens, 31).ratio, 1.9, 1e-6);
        press("SpeedButtonPowerPlus01");
        press("SpeedButtonPowerMinus1");
        EXPECT_NEAR(SavedEdge(Saved(), Lens, 31).ratio, 1.0, 1e-6);
        press("SpeedButtonPowerPlus1");
        for (const auto &[radio, letter] : {std::pair{"RadioButtonForward", "F"}, {"RadioButtonBack", "B"},
                                            {"RadioButtonSymmetry", "S"}}) {
            press(radio);
            EXPECT_EQ(SavedEdge(Saved(), Lens, 31).law, letter) << radio;
        }

        press("RadioButtonAdvFront");
        EXPECT_EQ(SavedTGrid(Saved(), Lens), "N 1.25");
        EXPECT_FALSE(Find<QWidget>(editor, "EditCoeff")->isVisible());
        press("RadioButtonDelauney");
        press("SpeedButtonCoeffPlus01");
        press("SpeedButtonCoeffMinus001");
        EXPECT_EQ(Find<QLineEdit>(editor, "EditCoeff")->text(), QStringLiteral("1.34"));
        press("SpeedButtonCoeffPlus001");
        press("SpeedButtonCoeffPlus01");
        press("SpeedButtonCoeffMinus01");
        press("BitBtnApply");
        EXPECT_EQ(SavedTGrid(Saved(), Lens), "Y 1.35");

        press("RadioButtonAllTGrids");
        press("BitBtnApply");
        EXPECT_NE(Saved().find("StructAllowed=N;"), std::string::npos);
        press("RadioButtonTryQGrids");
        press("BitBtnApply");
        EXPECT_NE(Saved().find("StructAllowed=Y;"), std::string::npos);

        // "All" scales the lens's other edges by their length against edge 31's.
        const int axisBefore = SavedEdge(Saved(), Lens, 59).n;
        press("RadioButtonBlockAll");
        press("SpeedButtonNParts2");
        EXPECT_EQ(SavedEdge(Saved(), Lens, 31).n, 2);
        EXPECT_NE(SavedEdge(Saved(), Lens, 59).n, axisBefore);
        press("RadioButtonBlockSelected");
        press("SpeedButtonNParts5");
        press("BitBtnStore");
        EXPECT_FALSE(nParts->isEnabled());
        QTest::keyClick(box, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(Find<QAbstractButton>(editor, "SpeedButtonSelectBlock")->isChecked());
    }
    {
        SCOPED_TRACE("Copy Grids: the left quadrilateral's intervals onto the right one");
        press("TabCopyGrids");
        press("RadioButtonCopyIntervals");
        view.Click(0.2, 0.6);
        ASSERT_TRUE(Find<QAbstractButton>(editor, "SpeedButtonSelectDestination")->isChecked());
        view.Click(1.0, 0.6);
        // Its level sides take the source's 4 intervals.
        const std::string saved = Saved();
        EXPECT_EQ(SavedEdge(saved, RightQuad, 30).n, 4);
        EXPECT_EQ(SavedEdge(saved, RightQuad, 25).n, 4);
        press("SpeedButtonSelectSource");
        press("RadioButtonCopyRanges");
        view.Click(0.2, 0.6);
        view.Click(1.0, 0.6);
        // The right block's level sides are longer: more intervals.
        EXPECT_GT(SavedEdge(Saved(), RightQuad, 30).n, 4);
        press("RadioButtonCopyIntervals");
    }
    {
        SCOPED_TRACE("Auto Grid By Blocks: the phosphor's top from the base edge");
        press("TabAutoGridByBlocks");
        view.Click(0.2, 0.15);
        press("SpeedButtonSelectBaseEdge");
        view.Click(0.2, 0.2);
        press("SpeedButtonNParts15");
        EXPECT_EQ(SavedEdge(Saved(), Phosphor, 24).n, 15);
    }
    {
        SCOPED_TRACE("Auto Grid: every edge from the clicked one");
        press("TabAutoGrid");
        view.Click(0.2, 0.2);
        press("SpeedButtonNParts20");
        const std::string saved = Saved();
        EXPECT_EQ(SavedEdge(saved, Phosphor, 24).n, 20);
        // The die's top, as long, too.
        EXPECT_EQ(SavedEdge(saved, Phosphor, 19).n, 20);
    }
    {
        SCOPED_TRACE("Grid by Edges: Selected, Empty, All");
        press("TabGridByEdges");
        view.Click(0.2, 0.2);
        press("RadioButtonEdgesSelected");
        press("SpeedButtonNParts25");
        EXPECT_EQ(SavedEdge(Saved(), LeftQuad, 24).n, 25);
        EXPECT_EQ(SavedEdge(Saved(), Phosphor, 24).n, 25);
        Boxes();
        press("RadioButtonEdgesEmpty");
        press("BitBtnApply");
        EXPECT_EQ(Boxes(), std::vector<std::string>{"No empty edges found."});
        press("RadioButtonEdgesAll");
        press("SpeedButtonNParts30");
        EXPECT_EQ(SavedEdge(Saved(), LeftQuad, 24).n, 30);
        press("RadioButtonEdgesSelected");
    }
    {
        SCOPED_TRACE("Points: a file of two points drawn on the grids");
        const std::string file = folder.File("points.txt");
        std::ofstream(file) << "0.7 0.5\n0.8;0.6\n";
        const QImage before = Grab();
        EXPECT_TRUE(AnsweringFileDialog([&] { press("BitBtnPoints"); }, file));
        GrabChanged(before);
        EXPECT_EQ(dialogs.boxes, std::vector<std::string>{});
    }
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
}

namespace {

// The blocks of the saved "%BLOCKS" with a line of that tag ("#NAME", "#FEATURES").
std::map<int, std::string> SavedTags(const std::string &saved, const std::string &tag) {
    std::map<int, std::string> tags;
    const std::size_t from = saved.find("%BLOCKS\r\n"), to = saved.find("%END", from);
    std::istringstream in(saved.substr(from, to - from));
    int block = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("#BLOCK_", 0) == 0) block = std::stoi(line.substr(7));
        if (line.rfind(tag + " ", 0) == 0) tags[block] = line.substr(tag.size() + 1);
    }
    return tags;
}

// The ids listed under the saved bound parameter whose text holds `part`.
std::vector<int> SavedBoundIds(const std::string &saved, const std::string &part) {
    std::vector<int> ids;
    const std::size_t from = saved.find("%BOUNDSPARAMETERS"), to = saved.find("%END", from);
    std::istringstream in(saved.substr(from, to - from));
    bool inItem = false, mine = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("#PARAMETER", 0) == 0) {
            inItem = true;
            std::getline(in, line);
            mine = line.find(part) != std::string::npos;
        } else if (line == "#END") {
            inItem = false;
        } else if (inItem && mine) {
            ids.push_back(std::stoi(line));
        }
    }
    return ids;
}

}  // namespace

// The Blocks page's controls not walked by the other window tests: the features'
// Cancel and Apply, the names list and a Shift-click over blocks of one
// material, the parameters list window, and a Shift-click over the edges of one
// bound parameter; each reaches the saved project.
TEST_F(EditorControls, TheBlocksPagesListsAndShiftClicksReachTheSavedProject) {
    box = EditorPageByClick(editor, 1);
    const DrawingView view = View();
    auto *tabs = Find<QTabWidget>(editor, "PageControlMode");
    {
        SCOPED_TRACE("Features: Cancel drops, Apply keeps");
        tabs->setCurrentIndex(1);
        QApplication::processEvents();
        PickItem(editor, "ListBoxFeatures", QStringLiteral("Lens"));
        view.Click(1.0, 0.6);
        Press(editor, "BitBtnCancelFeatures");
        EXPECT_EQ(SavedTags(Saved(), "#FEATURES")[3], "-");
        view.Click(1.0, 0.6);
        Press(editor, "BitBtnApplyFeatures");
        EXPECT_EQ(SavedTags(Saved(), "#FEATURES")[3], "slvLENS");
    }
    {
        SCOPED_TRACE("Blocks Names: the list selects a name's blocks; Shift spreads over one material");
        tabs->setCurrentIndex(2);
        QApplication::processEvents();
        PickItem(editor, "ListBoxBlocksNames", QStringLiteral("Encapsulant"));
        TypeInto(editor, "EditBlocksName", QStringLiteral("Fill"));
        Press(editor, "BitBtnApplyBlocksNames");
        std::map<int, std::string> names = SavedTags(Saved(), "#NAME");
        for (int block : {3, 4, 5, 6}) EXPECT_EQ(names[block], "Fill") << block;
        EXPECT_EQ(names[8], "Phosphor");
        // The phosphor block is silicone too, and touches the encapsulant blocks.
        ShiftClick(view, 1.0, 0.6);
        TypeInto(editor, "EditBlocksName", QStringLiteral("Glue"));
        Press(editor, "BitBtnApplyBlocksNames");
        names = SavedTags(Saved(), "#NAME");
        for (int block : {3, 4, 5, 6, 8}) EXPECT_EQ(names[block], "Glue") << block;
        EXPECT_EQ(names[7], "Die");
        EXPECT_EQ(names[2], "Lens");
    }
    {
        SCOPED_TRACE("Blocks And Bounds: the list window and a Shift-click select a bound's edges");
        tabs->setCurrentIndex(3);
        QApplication::processEvents();
        Press(editor, "SpeedButtonParamBounds");
        Press(editor, "BitBtnShowAllParams");
        QWidget *list = ShownTopLevel("FormShowParams");
        ASSERT_NE(list, nullptr);
        auto *params = Find<QListWidget>(list, "ListBoxParams");
        QListWidgetItem *mirror = nullptr;
        for (int i = 0; i < params->count(); ++i)
            if (params->item(i)->text().contains("OPTIC=Mirror")) mirror = params->item(i);
        ASSERT_NE(mirror, nullptr);
        QTest::mouseClick(params->viewport(), Qt::LeftButton, {}, params->visualItemRect(mirror).center());
        QWidget *dialog = ShownTopLevel("FormEditUserParam");
        ASSERT_NE(dialog, nullptr);
        TypeInto(dialog, "EditR", QStringLiteral("0.5"));
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return Find<QAbstractButton>(dialog, "BitBtnApply")->isEnabled(); }, 5000));
        Press(dialog, "BitBtnApply");
        EXPECT_EQ(SavedBoundIds(Saved(), "R=0.5;"), (std::vector<int>{14, 15, 18, 23, 28}));

        // A Shift-click on one of them (the encapsulant's slanted side, line 28) picks all five again.
        Space();
        ShiftClick(view, 1.26, 0.6);
        TypeInto(dialog, "EditR", QStringLiteral("0.6"));
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return Find<QAbstractButton>(dialog, "BitBtnApply")->isEnabled(); }, 5000));
        Press(dialog, "BitBtnApply");
        EXPECT_EQ(SavedBoundIds(Saved(), "R=0.6;"), (std::vector<int>{14, 15, 18, 23, 28}));
    }
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
}

// "Load..." on the Blocks page: a materials file replaces the materials, the
// features and the coinciding categories as one change, and the edges between
// blocks of coinciding categories are marked; a faulty file is named by its
// line and changes nothing.
TEST_F(EditorControls, AMaterialsFileReplacesTheListsOrNamesItsFaultyLine) {
    box = EditorPageByClick(editor, 1);
    auto load = [&](const std::string &text) {
        const std::string file = folder.File("materials.txt");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        EXPECT_TRUE(AnsweringFileDialog([&] { Press(editor, "BitBtnLoadMaterials"); }, file));
    };
    const int changes = libraries.getNChanges();
    ASSERT_NO_FATAL_FAILURE(load("NameSolver=Glass;NameUser=Glass;Categoria=glass;\n"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error in line 1: Section %Materials missed."});
    EXPECT_EQ(libraries.getNChanges(), changes);

    ASSERT_NO_FATAL_FAILURE(load("* the example's materials and a glass\r\n"
                                 "%MATERIALS\r\n"
                                 "NameSolver=Chip;NameUser=Chip;Categoria=semi;\r\n"
                                 "NameSolver=Silicone;NameUser=Silicone;Categoria=resin;\r\n"
                                 "NameSolver=PMMA;NameUser=PMMA;Categoria=resin;\r\n"
                                 "NameSolver=Glass;NameUser=Glass;Categoria=glass;\r\n"
                                 "%coinside\r\n"
                                 "resin , resin\r\n"
                                 "%PARAM\r\n"
                                 "NameSolver=slvLED;NameUser=LED;Categoria=1;Params=;\r\n"
                                 "NameSolver=slvLENS;NameUser=Lens;Categoria=2;Params=;\r\n"));
    EXPECT_EQ(dialogs.boxes, std::vector<std::string>{});
    // One change of the drawing, and Glass one of the project's materials.
    EXPECT_EQ(libraries.getNChanges(), changes + 2);
    auto *list = Find<QListWidget>(editor, "ListBoxMaterials");
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
    EXPECT_TRUE(shown.join('|').contains(QStringLiteral("Glass"))) << shown.join('|').toStdString();
    const std::string saved = Saved();
    EXPECT_EQ(SavedHeader(saved, "NMaterials"), "4");
    EXPECT_EQ(SavedHeader(saved, "NCatsCoinside"), "1 'resin,resin'");
    // The blocks on either side of a new mark are meshed again: the save keeps every grid.
    for (int block = 2; block <= 8; ++block)
        EXPECT_NE(saved.find("%GRID" + std::to_string(block) + "\r\n"), std::string::npos) << block;

    // The lens made glass on the page: its floor is no longer marked, and again
    // every grid follows.
    const DrawingView view = View();
    PickItem(editor, "ListBoxMaterials", QStringLiteral("Glass"));
    view.Click(0.3, 1.8);
    Press(editor, "BitBtnApplyMaterials");
    const std::string glass = Saved();
    EXPECT_NE(glass.find("#WHAT Glass"), std::string::npos);
    for (int block = 2; block <= 8; ++block)
        EXPECT_NE(glass.find("%GRID" + std::to_string(block) + "\r\n"), std::string::npos) << block;

    // The Grids page shows the automatic marks on the lens's floor and between
    // the encapsulant blocks, all resin.
    box = EditorPageByClick(editor, 2);
    const QImage before = Grab();
    Press(editor, "SpeedButtonShowCoinsAuto");
    GrabChanged(before);
    Press(editor, "SpeedButtonShowCoinsAuto");
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
}

// A materials file loaded on the Blocks page gives the project one list: its
// materials join the Materials page, the project's that it lacks stay on the
// Blocks page, and the hover, Check and the saved file all hold the file's
// material given to a block; the project opened again shows the same list.
TEST_F(EditorControls, AMaterialsFileJoinsTheProjectsMaterials) {
    box = EditorPageByClick(editor, 1);
    const std::string file = folder.File("materials.txt");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "%MATERIALS\n"
                                                                "NameSolver=Chip;NameUser=Chip;Categoria=semi;\n"
                                                                "NameSolver=Silicone;NameUser=Silicone;Categoria=resin;\n"
                                                                "NameSolver=Glass;NameUser=Glass;Categoria=glass;\n";
    EXPECT_TRUE(AnsweringFileDialog([&] { Press(editor, "BitBtnLoadMaterials"); }, file));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    const auto listed = [&] {
        auto *list = Find<QListWidget>(editor, "ListBoxMaterials");
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
        return shown.join('|').toStdString();
    };
    EXPECT_EQ(listed(), "Chip|Silicone|Glass (not used)|PMMA");

    // The lens made glass.
    const DrawingView view = View();
    PickItem(editor, "ListBoxMaterials", QStringLiteral("Glass"));
    view.Click(0.3, 1.8);
    Press(editor, "BitBtnApplyMaterials");
    Press(editor, "SpeedButtonInfoAll");
    EXPECT_TRUE(HintOver(editor, view, 0.3, 1.8).contains(QStringLiteral("Glass")));

    QWidget *materials = ShowPage(window, 4, "TFormMaterials");
    ASSERT_NE(materials, nullptr);
    auto *projectList = Find<QListWidget>(materials, "ListMaterials");
    QStringList names;
    for (int i = 0; i < projectList->count(); ++i) names << projectList->item(i)->text();
    EXPECT_EQ(names.join('|').toStdString(), "Chip|Silicone|PMMA|Glass");

    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), "The project passed the check.");
    const std::string saved = Saved();
    EXPECT_NE(saved.find("\nNAME=Glass;"), std::string::npos);
    EXPECT_NE(saved.find("#WHAT Glass"), std::string::npos);
    EXPECT_EQ(SavedHeader(saved, "NMaterials"), "4");
    EXPECT_FALSE(window.IsModified());

    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    EXPECT_FALSE(window.IsModified());
    editor = ShowPage(window, 1, "FormGeomMain");
    box = EditorPageByClick(editor, 1);
    EXPECT_EQ(listed(), "Chip|Silicone|Glass|PMMA (not used)");
    EXPECT_FALSE(window.IsModified());
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}
