// Every control of the geometry editor's main window, driven once as a user does
// in casedeck on a copy of the example lamp, one after another in one window:
// each changes what it names in the drawing, the cursor read-out, the selection
// or the saved project.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>

#include <cmath>
#include <functional>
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

class EditorControls : public ExampleCasedeck {
  protected:
    void SetUp() override {
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        editor = ShowPage(window, 1, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        box = EditorPageByClick(editor, 0);
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override {
        messages.Stop();
        dialogs.answer = MrNo;
        dialogs.buttonAnswer = 2;  // Discard
        window.close();
    }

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
        EXPECT_TRUE(window.SaveProject());
        return ReadFile(project);
    }
    // The kind the coordinate box shows for the selection ("" for none).
    QString SelectedKind() {
        auto *kinds = Find<QTabBar>(editor, "TabControlEdit");
        if (kinds->currentIndex() != 0) return QStringLiteral("?");
        return Find<QLineEdit>(editor, "EditXY")->isEnabled() ? Find<QComboBox>(editor, "ComboBoxEdit")->currentText()
                                                              : QString();
    }
    void Space() {
        QTest::keyClick(box, Qt::Key_Space);
        QApplication::processEvents();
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

    QWidget *editor = nullptr;
    QWidget *box = nullptr;
};

// The die's left side (line 17, from (0, 0) to (0, 0.1)) and its top (line 19).
constexpr double DieTopX = 0.2, DieTopY = 0.1;

}  // namespace

// The Geometry page's strip and the view controls, each once, in one window.
TEST_F(EditorControls, EveryControlOfTheGeometryStripChangesWhatItNames) {
    const int changes = libraries.getNChanges();
    const QImage plain = Grab();

    {
        SCOPED_TRACE("Show Grid, Contrast");
        Press(editor, "SpeedButtonGrid");
        const QImage grid = GrabChanged(plain);
        ASSERT_NO_FATAL_FAILURE(SlideTo("TrackBarGeomGridContrast", Qt::Key_Home));
        GrabChanged(grid);
        ASSERT_NO_FATAL_FAILURE(SlideTo("TrackBarGeomGridContrast", Qt::Key_End));
        GrabChanged(grid, true);
    }
    {
        SCOPED_TRACE("Increase and Decrease Grid Step");
        // The step 4 lies nearest 5 in the table of steps: plus gives 10, minus 5, then 2 and 1.
        Press(editor, "SpeedButtonGridPlus");
        EXPECT_EQ(libraries.getNChanges(), changes + 1);
        EXPECT_EQ(SavedHeader(Saved(), "Grid").substr(0, 3), "10.");
        for (const char *step : {"5.0", "2.0", "1.0"}) {
            Press(editor, "SpeedButtonGridMinus");
            EXPECT_EQ(SavedHeader(Saved(), "Grid").substr(0, 3), step);
        }
    }
    {
        SCOPED_TRACE("Draw Aligning To Grid");
        const DrawingView view = View();
        Press(editor, "SpeedButtonAlignToGrid");
        const QPointF snapped = ReadOut(view, 0.33, 0.77);
        EXPECT_DOUBLE_EQ(snapped.x(), 0);
        EXPECT_DOUBLE_EQ(snapped.y(), 1);
        Press(editor, "SpeedButtonAlignToGrid");
        EXPECT_NEAR(ReadOut(view, 0.33, 0.77).x(), 0.33, 0.02);
        Press(editor, "SpeedButtonGrid");
        GrabChanged(plain, true);
    }
    {
        SCOPED_TRACE("Show Points, Show Frame Around Close Points");
        Press(editor, "SpeedButtonShowPoints");
        const QImage points = GrabChanged(plain);
        // A point typed 1 µm beside the die's corner is close to it.
        ASSERT_NO_FATAL_FAILURE(TypeNewObject(&window, editor, "Point", "X=0.401 Y=0"));
        const QImage typed = GrabChanged(points);
        Press(editor, "SpeedButtonMarkNearPoints");
        GrabChanged(typed);
        Press(editor, "SpeedButtonMarkNearPoints");
        GrabChanged(typed, true);
        Press(editor, "SpeedButtonShowPoints");
        Space();
    }
    {
        SCOPED_TRACE("Select Points Only, Select Lines,Arcs Only");
        const DrawingView view = View();
        Press(editor, "SpeedButtonShowPoints");
        Press(editor, "SpeedButtonSelPointsOnly");
        view.Click(DieTopX, DieTopY);
        EXPECT_EQ(SelectedKind(), QString());
        view.Click(0.4, 0.1);
        EXPECT_EQ(SelectedKind(), QStringLiteral("Point"));
        Space();
        Press(editor, "SpeedButtonSelLinesOnly");
        view.Click(0.4, 0.1);
        EXPECT_EQ(SelectedKind(), QString());
        view.Click(DieTopX, DieTopY);
        EXPECT_EQ(SelectedKind(), QStringLiteral("Line"));
        Space();
        Press(editor, "SpeedButtonSelLinesOnly");
        Press(editor, "SpeedButtonShowPoints");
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
        EXPECT_NEAR(moved.x(), 0, 1e-3);
        EXPECT_NEAR(moved.y(), 0, 1e-3);
        if (Find<QAbstractButton>(editor, "SpeedButtonSetAxis")->isChecked()) Press(editor, "SpeedButtonSetAxis");
        view.Click(0.4, 0.1);
        Press(editor, "SpeedButtonAxisZero");
        const QPointF reset = ReadOut(view, 0.4, 0.1);
        EXPECT_NEAR(reset.x(), 0.4, 1e-3);
        EXPECT_NEAR(reset.y(), 0.1, 1e-3);
        Press(editor, "SpeedButtonAxis");
        GrabChanged(before, true);
    }
    {
        SCOPED_TRACE("Analyze Geometry");
        dialogs.boxes.clear();
        Press(editor, "SpeedButtonCheckGeom");
        EXPECT_EQ(dialogs.boxes, std::vector<std::string>{"Check geometry successful."});
        dialogs.boxes.clear();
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
        WhenModal([](QWidget *input) {
            auto *edit = input->findChild<QLineEdit *>();
            ASSERT_NE(edit, nullptr);
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("17"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        Press(editor, "SpeedButtonFindId");
        ASSERT_EQ(SelectedKind(), QStringLiteral("Line"));
        EXPECT_EQ(Find<QLineEdit>(editor, "EditXY")->text().count(QLatin1Char('=')), 4);
        ClickColour(5);
        Press(editor, "SpeedButtonPenWidth3");
        std::vector<std::string> line = SavedRecord(Saved(), "Line#", 17);
        ASSERT_EQ(line.size(), 8u);
        EXPECT_EQ(line[4], "5");
        EXPECT_EQ(line[5], "3");
        Press(editor, "SpeedButtonPenWidth2");
        EXPECT_EQ(SavedRecord(Saved(), "Line#", 17)[5], "2");
        Press(editor, "SpeedButtonPenWidth0");
        EXPECT_EQ(SavedRecord(Saved(), "Line#", 17)[5], "0");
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

// The hint check boxes of the Blocks page's strip choose the lines of the hint
// that follows the mouse over a block.
TEST_F(EditorControls, TheHintBoxesChooseTheLinesOfTheBlocksHint) {
    box = EditorPageByClick(editor, 1);
    const DrawingView view = View();
    auto *hint = Find<QLabel>(editor, "LabelInfoMoving");
    // The hint over the phosphor block (material Silicone, name Phosphor, a parameter).
    auto hintOver = [&]() {
        QString text;
        view.Move(0.3, 0.12);
        view.Move(0.31, 0.15);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            view.Move(0.3, 0.15);
            text = hint->isVisible() ? hint->text() : QString();
            return !text.isEmpty();
        }, 10000));
        return text;
    };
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
